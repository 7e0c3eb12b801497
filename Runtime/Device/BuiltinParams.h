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

#include <cstddef>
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
    kBuiltinVectorCameraWorldClipPlanes0 = 89, // six in a row: left, right, bottom, top, near, far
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
// The index of a built-in vector or matrix by name; -1 when it is none.
int BuiltinVectorSlot(const char* name);
int BuiltinMatrixSlot(const char* name);
struct BuiltinParamValues;
// Writes a built-in vector by name (nothing for a name that is none).
void SetBuiltinVector(BuiltinParamValues& values, const char* name, float x, float y, float z, float w);
// The primary name at an index; null outside the table.
const char* BuiltinPerDrawMatrixName(int index);
const char* BuiltinMatrixName(int index);
const char* BuiltinVectorName(int index);
const char* BuiltinTextureName(int index);

// "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1".."TEXCOORD3", "TANGENT" compared without
// ASCII case; -1 for any other name.
int ShaderChannelFromName(const char* name);

class Texture;
namespace Tintlore
{
class PropertySheet;

// The record behind a texture property, and the device's built-in texture record: the texture
// bound and its dimension, the dimension the property requires (5 accepts all), the texture that
// stands in when none is assigned, and the scale and offset of the property's "_ST" vector
// (scale * uvScale, offset). A record inside a sheet writes that sheet's "_ST" vector.
// Layout pinned (56 bytes): the device keeps an array of them for its built-in textures. The
// operations are the rendering area's (Runtime/Rendering/Textures/TextureEnv.cpp); the device itself
// only resets records and reads their fields. Threads: main thread.
struct TextureEnv
{
    uint32_t dimension = 0;
    int32_t declaredDimension = 5;
    TextureID assignedTexture = 0;
    TextureID textureID = 0;
    PropertySheet* owner = nullptr;
    int32_t stOffset = -1;
    float uvScale[2] = {1, 1};
    float scale[2] = {1, 1};
    float offset[2] = {0, 0};
    int32_t defaultTextureName = -1;

    TextureEnv() = default;
    // dimension is both the current and the declared one; defaultName is interned (may be null).
    TextureEnv(int dimension, const char* defaultName);
    // Copies are free-standing until a sheet attaches them.
    TextureEnv(const TextureEnv& other);
    TextureEnv& operator=(const TextureEnv&) = default;

    // A built-in record with no texture: dimension and declared dimension "any".
    void Reset() { *this = TextureEnv(), dimension = 5; }

    // Assigns a texture id; 0 takes the substitute named by defaultTextureName. A texture of another
    // dimension than the declared one is reported and assigned all the same.
    void SetTexture(TextureID id, int newDimension, const ::Texture* texture, int newStOffset);
    // Values within 1e-6 of 1 (scale) or 0 (offset) store exactly 1 or 0.
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    // 0 scale.x, 1 scale.y, 2 offset.x, 3 offset.y.
    void SetScaleOffsetComponent(int index, float value);
    // Sets the texture's own UV scale and rewrites the owner's "_ST" vector when it has one.
    void SetUVScale(float x, float y);
    // Sets the id and the UV scale only; the caller writes the "_ST" vector itself.
    void SetTextureWithUVScale(TextureID id, float x, float y);
    // The texture's id and dimension; its texel-size and decode vectors go to the outs when given
    // and into the current device's built-in vectors at the slots when not -1.
    void SetFromTexture(const ::Texture* texture, float* texelSizeOut, int texelSizeSlot, float* decodeOut,
                        int decodeSlot);
    // (scale * uvScale, offset).
    void ScaleOffsetVector(float out[4]) const;
    // The binding handed to the device; no texture binds the declared dimension's default.
    void MakeBinding(int textureIndex, int samplerIndex, TextureBindingRecord* out);
};
static_assert(sizeof(TextureEnv) == 56 && offsetof(TextureEnv, owner) == 16 &&
              offsetof(TextureEnv, defaultTextureName) == 52);
} // namespace Tintlore

struct BuiltinVector
{
    float x, y, z, w;
};

struct BuiltinParamValues
{
    BuiltinVector vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    Tintlore::TextureEnv textures[kBuiltinTextureCount];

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
