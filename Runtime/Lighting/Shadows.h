#pragma once
// Shadow maps of the shadowed lights: how large a light's map is and which render-texture
// format it takes, how a directional light's shadow distance is split into cascades, the
// matrices of the light cameras (the spot camera, the six cube faces of a point light, one
// fitted orthographic camera per cascade, close fit or stable fit with texel snapping), the
// draw order of the casters, and the receiver parameters the lit passes sample with.
//
// Everything here is a pure function of its inputs, so the map planning runs on the main thread
// and the matrix fitting on the caster job's worker without sharing state.
// Failures: a light that cannot get a map (no cube render textures, no usable format, a map of 4
// pixels or less after the memory budget) is answered with false; the light is then drawn
// unshadowed. Nothing is logged.

#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Services/Math/Matrix.h"
#include "Runtime/Services/Math/Quaternion.h"
#include "Runtime/Services/Math/Vector.h"

#include <cstdint>

struct QualitySetting;

// ---- map size and format ----

// What the map choices read of the device.
struct ShadowMapDevice
{
    float videoMemoryMB = 512.0f;
    int32_t maxRenderTextureSize = 4096;
    int32_t maxCubemapSize = 4096;
    bool cascades = true;            // the device can sample cascaded maps
    bool cubeRenderTextures = true;
    bool pointShadowsInARGB32 = false; // point maps render into format 0 instead of a float format
    bool nativeShadowMaps = true;      // format 3 (depth compared while sampling)
    uint32_t supportedFormats = ~0u;   // bit f: render-texture format f can be rendered
    int64_t textureBytesInUse = 0;     // textures and render textures the device holds
    int64_t renderTextureBytesInUse = 0;
};
// The device of this process (graphics capabilities and frame statistics).
ShadowMapDevice CurrentShadowMapDevice();

// The smallest power of two >= x (1 for x <= 1).
int NextPowerOfTwo(int x);

// The side of a light's map before the format and budget steps. shift = 3 - the light's shadow
// resolution; projectedExtent: a spot or point light's largest screen extent in pixels.
int ShadowMapSize(int lightType, int screenWidth, int screenHeight, float projectedExtent, int shift,
                  const ShadowMapDevice& device);

// The cascade split distances and fractions: count of cascades (1, 2 or 4) from the near plane to
// the shadow distance; entries past the count continue at 1.01 x the entry before.
struct ShadowSplits
{
    int32_t count = 1;
    float distances[5] = {};
    float fractions[5] = {};
};
ShadowSplits ComputeShadowSplits(int lightType, bool orthographicCamera, bool deviceCascades, float nearClip,
                                 float shadowDistance, const QualitySetting& quality);

// The map a light gets: size, format, cube flag, grid of cascade tiles.
struct ShadowMapPlan
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 3;
    bool cube = false;
    int32_t cascadeCount = 1;
};
// Format and shape: false when the device cannot hold the light's map.
bool ChooseShadowMapFormat(int lightType, int cascadeCount, const ShadowMapDevice& device, ShadowMapPlan& plan);
// Halves the map while it does not fit 30 % of the free video memory (stopping by the 10-pixel
// rule); false when it ends at 4 pixels or less on a side.
bool FitShadowMapToBudget(const ShadowMapDevice& device, ShadowMapPlan& plan);
// The whole choice for one light; false: no map (the light draws unshadowed).
bool PlanShadowMap(int lightType, int shadowResolution, int screenWidth, int screenHeight, float projectedExtent,
                   int cascadeCount, const ShadowMapDevice& device, ShadowMapPlan& plan);

// The pixel rectangle a cascade draws into: its grid tile, inset by one pixel on every side when
// the map holds one cascade.
struct ShadowTileRect
{
    int32_t x, y, width, height;
};
ShadowTileRect ShadowCascadeViewport(int cascade, int cascadeCount, int mapWidth, int mapHeight);

// ---- light cameras ----

// Clip space to texture space: scale 0.5, offset 0.5 in x, y and z.
Matrix4x4f ClipToTextureMatrix();

struct SpotShadowMatrices
{
    Matrix4x4f view, projection, worldToShadow;
};
SpotShadowMatrices ComputeSpotShadowMatrices(const Matrix4x4f& worldToLocalNoScale, float spotAngle, float range);

struct PointShadowMatrices
{
    Matrix4x4f views[6];
    Matrix4x4f projection;
    Vector3f faceDirections[6]; // +X, -X, +Y, -Y, +Z, -Z
    float nearPlane;
};
PointShadowMatrices ComputePointShadowMatrices(const Vector3f& lightPosition, float range);

// One cascade's fitted light camera.
struct ShadowCascadeFit
{
    Matrix4x4f lightMatrix;   // world transform of the light camera
    Matrix4x4f projection;    // orthographic
    Matrix4x4f worldToShadow; // texture x projection x view, before the atlas step
    Vector3f lightPosition;
    float texelWidth = 0.0f;
    float texelHeight = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    float depthNear = 0.0f; // the cascade's range along the camera
    float depthFar = 0.0f;
    Sphere sphere{Vector3f(), -1e9f};
    bool valid = false;
};

// What the cascade fitting reads of the camera, the light, the bounds and the quality level.
struct CascadeFitInput
{
    Quaternionf lightRotation = Quaternionf::Identity();
    MinMaxAABB casterBounds;   // empty: min above max
    MinMaxAABB receiverBounds;
    Matrix4x4f cameraToWorld;
    bool orthographic = false;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float orthographicSize = 5.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 150.0f;
    int32_t shadowProjection = 1; // 0 close fit, 1 stable fit
    float shadowNearPlaneOffset = 2.0f;
    int32_t mapWidth = 1024;
    int32_t mapHeight = 1024;
    ShadowSplits splits;
};

struct CascadeFitOutput
{
    ShadowCascadeFit cascades[4];
    Matrix4x4f worldToShadow[4]; // after the atlas step; slots without a valid cascade take the first valid one
    Vector4f splitSpheres[4];    // centre and radius squared
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
};
void FitShadowCascades(const CascadeFitInput& input, CascadeFitOutput& out);

// ---- caster order ----

// From the top bit: two-sided caster, 31 bits of the material's state hash, 16 bits of the
// renderer's class id, 2 zero bits, 14 bits of the depth (0 to 1) x 16383.
uint64_t ShadowCasterSortKey(bool twoSided, uint32_t materialHash, int classID, float depth);

// ---- receivers ----

struct ShaderKeywordSet;
namespace Tintlore
{
class RuntimeShader;
}

// A directional light's cascades as the receivers and the screen-space collection read them.
struct CascadeShadowParams
{
    Matrix4x4f worldToShadow[4];
    int32_t count = 1;
    float distances[5] = {};
    Vector4f splitSpheres[4]; // centre and radius squared
};
// "_World2Shadow1" to "_World2Shadow3", the split distances and spheres, the cascade scales and
// "SHADOWS_SINGLE_CASCADE" (on below two cascades). The first matrix is the light's own
// "_World2Shadow" and is left to SetupLightShadowParameters.
void SetupCascadeShadowParams(const CascadeShadowParams& params, ShaderKeywordSet& keywords);

// The collection shader's subshader: 0, except for soft shadows (type 2) when soft shadows are
// allowed and the device's shader level is 30 or more: then the first subshader tagged
// "ShadowmapFilter" = "PCF_5x5" when its index is 1 or more.
int ChooseCollectSubShader(const Tintlore::RuntimeShader& shader, int shadowType, bool softShadows, int shaderLevel);
