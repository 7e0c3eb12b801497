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
#include "Services/Math/Matrix.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int kBuiltinPerDrawMatrixCount = 6;
constexpr int kBuiltinVectorCount = 116;
constexpr int kBuiltinMatrixCount = 17;
constexpr int kBuiltinTextureCount = 24;

constexpr uint32_t kBuiltinVectorBits = 0x40000000u;
constexpr uint32_t kBuiltinMatrixBits = 0x80000000u;
constexpr uint32_t kBuiltinTextureBits = 0xC0000000u;
constexpr uint32_t kBuiltinKindMask = 0xC0000000u;

// Primary names of the vectors, matrices and textures, index = position; the look-ups' aliases
// are the .cpp's own.
inline constexpr const char* kBuiltinVectorNames[kBuiltinVectorCount] = {
    "olvex_LightColor0", "olvex_LightColor1", "olvex_LightColor2", "olvex_LightColor3", "olvex_LightColor4",
    "olvex_LightColor5", "olvex_LightColor6", "olvex_LightColor7", "olvex_LightPosition0", "olvex_LightPosition1",
    "olvex_LightPosition2", "olvex_LightPosition3", "olvex_LightPosition4", "olvex_LightPosition5",
    "olvex_LightPosition6", "olvex_LightPosition7", "olvex_SpotDirection0", "olvex_SpotDirection1",
    "olvex_SpotDirection2", "olvex_SpotDirection3", "olvex_SpotDirection4", "olvex_SpotDirection5",
    "olvex_SpotDirection6", "olvex_SpotDirection7", "olvex_LightAtten0", "olvex_LightAtten1", "olvex_LightAtten2",
    "olvex_LightAtten3", "olvex_LightAtten4", "olvex_LightAtten5", "olvex_LightAtten6", "olvex_LightAtten7",
    "olvex_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "olvex_WorldTransformParams", "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
    "olvex_OrthoParams", "_LightPositionRange", "olvex_Ambient", "olvex_LightmapFade", "_ShadowOffsets0",
    "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData", "olvex_LightShadowBias",
    "_LightSplitsNear", "_LightSplitsFar", "olvex_ShadowSplitSpheres0", "olvex_ShadowSplitSpheres1",
    "olvex_ShadowSplitSpheres2", "olvex_ShadowSplitSpheres3", "olvex_ShadowSplitSqRadii",
    "olvex_ShadowCascadeScales", "olvex_ShadowFadeCenterAndType", "olvex_LODFade", "olvex_LightmapST",
    "olvex_DynamicLightmapST", "olvex_SHAr", "olvex_SHAg", "olvex_SHAb", "olvex_SHBr", "olvex_SHBg", "olvex_SHBb",
    "olvex_SHC", "_Time", "_SinTime", "_CosTime", "_PiTime", "olvex_DeltaTime", "olvex_4LightPosX0",
    "olvex_4LightPosY0", "olvex_4LightPosZ0", "olvex_4LightAtten0", "olvex_FogStart", "olvex_FogEnd",
    "olvex_FogDensity", "olvex_FogColor", "olvex_FogParams", "olvex_ColorSpaceGrey", "olvex_ColorSpaceDouble",
    "olvex_ColorSpaceLuminance", "olvex_LightGammaCorrectionConsts", "olvex_NPOTScale",
    "olvex_CameraWorldClipPlanes0", "olvex_CameraWorldClipPlanes1", "olvex_CameraWorldClipPlanes2",
    "olvex_CameraWorldClipPlanes3", "olvex_CameraWorldClipPlanes4", "olvex_CameraWorldClipPlanes5",
    "olvex_AmbientSky", "olvex_AmbientEquator", "olvex_AmbientGround", "olvex_ColorSpaceDielectricSpec",
    "_PlanarReflection0", "_PlanarReflection1", "_PlanarReflection2", "_PlanarReflectionTangent0",
    "_PlanarReflectionTangent1", "_PlanarReflectionTangent2", "_PlanarReflectionBiTangent0",
    "_PlanarReflectionBiTangent1", "_PlanarReflectionBiTangent2", "olvex_SpecCube0_HDR", "olvex_SpecCube0_BoxMax",
    "olvex_SpecCube0_BoxMin", "olvex_SpecCube0_ProbePosition", "olvex_SpecCube1_HDR", "olvex_SpecCube1_BoxMax",
    "olvex_SpecCube1_BoxMin", "olvex_SpecCube1_ProbePosition",
};
inline constexpr const char* kBuiltinTextureNames[kBuiltinTextureCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube", "lightmap",
    "olvex_Lightmap", "olvex_LightmapInd", "olvex_DynamicLightmap", "olvex_DynamicDirectionality",
    "olvex_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D", "olvex_RandomRotation16", "olvex_NHxRoughness",
    "olvex_SpecCube0", "olvex_SpecCube1", "_PlanarReflectionTex0", "_PlanarReflectionTex1", "_PlanarReflectionTex2",
};
inline constexpr const char* kBuiltinMatrixNames[kBuiltinMatrixCount] = {
    "olvex_MatrixV", "glstate_matrix_projection", "olvex_MatrixVP", "_WorldToCamera", "_CameraToWorld",
    "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "olvex_LightmapMatrix", "_Projector",
    "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0", "olvex_CameraProjection",
    "olvex_CameraInvProjection",
};

// The index of a primary name, found while compiling, for writers that run every frame: they
// skip the look-up by name, and a name that is none does not compile.
consteval int BuiltinVectorSlotOf(std::string_view name)
{
    for (int i = 0; i < kBuiltinVectorCount; ++i)
        if (name == kBuiltinVectorNames[i])
            return i;
    throw "not a built-in vector";
}
consteval int BuiltinMatrixSlotOf(std::string_view name)
{
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        if (name == kBuiltinMatrixNames[i])
            return i;
    throw "not a built-in matrix";
}
consteval int BuiltinTextureSlotOf(std::string_view name)
{
    for (int i = 0; i < kBuiltinTextureCount; ++i)
        if (name == kBuiltinTextureNames[i])
            return i;
    throw "not a built-in texture";
}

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
static_assert(BuiltinVectorSlotOf("olvex_LightPosition0") == kBuiltinVectorLightPosition0);
static_assert(BuiltinVectorSlotOf("_ProjectionParams") == kBuiltinVectorProjectionParams);
static_assert(BuiltinVectorSlotOf("olvex_LODFade") == kBuiltinVectorLODFade);
static_assert(BuiltinVectorSlotOf("olvex_CameraWorldClipPlanes0") == kBuiltinVectorCameraWorldClipPlanes0);
static_assert(BuiltinMatrixSlotOf("olvex_MatrixV") == kBuiltinMatrixView);
static_assert(BuiltinMatrixSlotOf("glstate_matrix_projection") == kBuiltinMatrixProjection);
static_assert(BuiltinMatrixSlotOf("olvex_MatrixVP") == kBuiltinMatrixViewProjection);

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
// Writes a built-in vector by name (nothing for a name that is none), or by its slot
// (`BuiltinVectorSlotOf`).
void SetBuiltinVector(BuiltinParamValues& values, const char* name, float x, float y, float z, float w);
void SetBuiltinVector(BuiltinParamValues& values, int slot, float x, float y, float z, float w);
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
