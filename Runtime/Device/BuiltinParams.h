#pragma once
// Built-in shader parameters: the names shaders use for engine-provided values, their indices,
// the flat block of values the device keeps, and the vertex-channel binding record.
//
// Name tables (index = position of the primary name; aliases carry the index they stand for):
//   per-draw matrices 6, vectors 116 (+16 aliases), matrices 17 (+5 aliases), textures 24.
// Interned identifiers: vector 0x40000000 + index, matrix 0x80000000 + index, texture
// 0xC0000000 + index; per-draw matrices are never interned as built-ins.
//
// Threads: the tables are built and freed on the main thread by the property-name hooks;
// look-ups in between may come from any thread. Values belong to the device's thread.

#include "Runtime/Device/GfxDeviceTypes.h"
#include "Runtime/Services/Math/Matrix.h"

#include <cstdint>

constexpr int kBuiltinPerDrawMatrixCount = 6;
constexpr int kBuiltinVectorCount = 116;
constexpr int kBuiltinMatrixCount = 17;
constexpr int kBuiltinTextureCount = 24;

constexpr uint32_t kBuiltinVectorBits = 0x40000000u;
constexpr uint32_t kBuiltinMatrixBits = 0x80000000u;
constexpr uint32_t kBuiltinTextureBits = 0xC0000000u;
constexpr uint32_t kBuiltinKindMask = 0xC0000000u;

// Indices the device itself writes.
enum BuiltinVectorIndex
{
    kBuiltinVectorLightPosition0 = 8,
    kBuiltinVectorProjectionParams = 38,
    kBuiltinVectorLODFade = 60,
};
enum BuiltinMatrixIndex
{
    kBuiltinMatrixView = 0,
    kBuiltinMatrixProjection = 1,
    kBuiltinMatrixViewProjection = 2,
};

namespace BuiltinParamNames
{
// Once per process; a second call does nothing until Cleanup.
void Init();
void Cleanup();
bool IsBuilt();
} // namespace BuiltinParamNames

// Exact, case-sensitive look-ups; false when the tables are not built. `index` may be null.
bool IsBuiltinPerDrawMatrix(const char* name, int* index);
bool IsBuiltinVector(const char* name, int* index);
bool IsBuiltinMatrix(const char* name, int* index);
bool IsBuiltinTexture(const char* name, int* index);
// The primary name at an index; null outside the table.
const char* BuiltinPerDrawMatrixName(int index);
const char* BuiltinMatrixName(int index);
const char* BuiltinVectorName(int index);
const char* BuiltinTextureName(int index);

// "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1".."TEXCOORD3", "TANGENT" compared without
// ASCII case; -1 for any other name.
int ShaderChannelFromName(const char* name);

// The texture entry of built-in and material textures.
struct ShaderTextureRecord
{
    TextureID textureId;
    int32_t dimension;
    uint64_t nativeSampler;
    uint64_t userData;
    int32_t samplerIndex;
    float texelSize[4];
    int32_t defaultKind;
    int32_t flags;
    int32_t bindingIndex;

    void Reset();
};
static_assert(sizeof(ShaderTextureRecord) == 56);

struct BuiltinVector
{
    float x, y, z, w;
};

struct BuiltinParamValues
{
    BuiltinVector vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    ShaderTextureRecord textures[kBuiltinTextureCount];

    // Everything zero except x of the eight light positions (1) and the texture defaults.
    void Reset();
    BuiltinVector& Vector(int index) { return vectors[index]; }
    Matrix4x4f& Matrix(int index) { return matrices[index]; }
};

// Which vertex channel feeds each program input slot; slots 12-27 are generic attributes.
struct ChannelBindingMask
{
    uint32_t slotMask;
    uint32_t channelMask;
    int8_t channelForSlot[28];

    void Reset();
    void Add(int channel, int slot);
};
static_assert(sizeof(ChannelBindingMask) == 36);
