/*
 * Plans, fits and describes the shadow map of one light. PlanShadowMap chains size, format and
 * memory budget, each step working on the plan the step before left, and answers false when no map
 * is possible. The matrix functions then build the light cameras, where FitShadowCascades needs
 * the splits of ComputeShadowSplits and the final map size, because its texel snapping depends on
 * the tile size. CascadeGrid is shared by fitting and ShadowCascadeViewport, so the area drawn and
 * the area sampled agree. SetupCascadeShadowParams finally writes cascade data into the device's
 * builtin values. Apart from that function and CurrentShadowMapDevice, the planning and fitting
 * code works on its arguments alone.
 */
#include "Runtime/Lighting/Shadows.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Services/Math/Rotation.h"
#include "Runtime/Tintlore/ShaderKeywords.h"

#include <algorithm>
#include <cmath>
#include <limits>

// ---- map size and format ----

ShadowMapDevice CurrentShadowMapDevice()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ShadowMapDevice device;
    device.videoMemoryMB = caps.videoMemoryMB;
    // A renderbuffer limit of 0 or less counts as not reported, and the texture limit stands in
    // for it.
    device.maxRenderTextureSize = caps.maxRenderbufferSize > 0 ? caps.maxRenderbufferSize : caps.maxTextureSize;
    device.maxCubemapSize = caps.maxCubemapSize;
    device.cascades = caps.shaderLevel >= 30;
    device.shaderLevel = caps.shaderLevel;
    device.softShadows = !CurrentShadowDeviceSupport().softShadowsOff;
    device.cubeRenderTextures = caps.gles.hasCubeRenderTextures;
    // The first GLES level's collection compares plain depth itself: it gets no native maps.
    device.nativeShadowMaps = caps.gles.hasShadowSamplers && !caps.gles.isES2;
    // One bit per format in a 32-bit mask; the loop also stops at 32 because a larger shift would
    // be undefined.
    device.supportedFormats = 0;
    for (int f = 0; f < kRenderTextureFormatCount && f < 32; ++f)
        if (caps.supportsRenderTextureFormat[f])
            device.supportedFormats |= 1u << f;
    // Texture memory has no counter of its own here: render textures are what shadow maps compete with.
    device.renderTextureBytesInUse = CurrentGfxDevice().GetFrameStats().renderTextureMemory;
    return device;
}

float ShadowNormalBiasScale(int shadowType, const ShadowMapDevice& device, const QualitySetting& quality)
{
    const bool soft = shadowType == 2 && device.softShadows && quality.shadows > 1 && quality.shadowDistance > 0.0f;
    // For a device filled by CurrentShadowMapDevice the two conditions coincide, since cascades is
    // itself set from shader level 30.
    return soft && device.shaderLevel >= 30 && device.cascades ? 2.5f : 1.0f;
}

int NextPowerOfTwo(int x)
{
    int p = 1;
    // The second condition ends the doubling at 2^30, the largest power of two a 32-bit int holds;
    // without it a larger x would overflow p. 600 gives 1024, while 0 and negative values give 1.
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}

int ShadowMapSize(int lightType, int screenWidth, int screenHeight, float projectedExtent, int shift,
                  const ShadowMapDevice& device)
{
    // Selects the larger of two upper limits for each light type below.
    const bool bigMemory = device.videoMemoryMB >= 480.0f;
    // Shifting by a negative count or by the full width of an int is undefined, so a shadow
    // resolution above 3 simply acts like 3.
    shift = std::clamp(shift, 0, 30);
    switch (lightType)
    {
    case kLightDirectional:
    {
        // At 1920 x 1080 the longer side gives 1920 * 3.8 = 7296, rounded up to 8192. Shift 0 is
        // then capped to 4096 with big memory, and shift 2 gives 2048.
        const int s = NextPowerOfTwo(int(float(int(std::max(screenWidth, screenHeight))) * 3.8f)) >> shift;
        return s < 32 ? 32 : std::min({s, bigMemory ? 4096 : 2048, device.maxRenderTextureSize});
    }
    case kLightSpot:
    {
        // A spot extent of 300 pixels doubles to 600 and rounds up to 1024 before the shift. The
        // point light case below does not double, so the same extent gives 512 for each cube face.
        const int s = NextPowerOfTwo(int(2.0f * projectedExtent)) >> shift;
        return s < 16 ? 16 : std::min({s, bigMemory ? 2048 : 1024, device.maxRenderTextureSize});
    }
    case kLightPoint:
    {
        const int s = NextPowerOfTwo(int(projectedExtent)) >> shift;
        return s < 16 ? 16 : std::min({s, bigMemory ? 1024 : 512, device.maxCubemapSize});
    }
    default: return 128;
    }
}

ShadowSplits ComputeShadowSplits(int lightType, bool orthographicCamera, bool deviceCascades, float nearClip,
                                 float shadowDistance, const QualitySetting& quality)
{
    ShadowSplits splits;
    int n = 1;
    // A cascade count in the quality level other than 2 or 4 falls back to one cascade, which
    // keeps n within what CascadeGrid can lay out.
    if (lightType == kLightDirectional && !orthographicCamera && deviceCascades)
        n = quality.shadowCascades == 2 || quality.shadowCascades == 4 ? quality.shadowCascades : 1;
    splits.count = n;
    // The two ends are set before the inner splits. With n = 1 they are the whole result, apart
    // from the padding at the end.
    splits.distances[0] = nearClip;
    splits.distances[n] = shadowDistance;
    splits.fractions[0] = 0.0f;
    splits.fractions[n] = 1.0f;
    if (n == 2)
        splits.fractions[1] = quality.shadowCascade2Split;
    else if (n == 4)
    {
        splits.fractions[1] = quality.shadowCascade4Split.x;
        splits.fractions[2] = quality.shadowCascade4Split.y;
        splits.fractions[3] = quality.shadowCascade4Split.z;
    }
    // Fractions run from the near plane, not from the camera: near 0.3, distance 150 and fraction
    // 0.2 give 0.3 + 149.7 * 0.2 = 30.24.
    for (int k = 1; k < n; ++k)
        splits.distances[k] = nearClip + (shadowDistance - nearClip) * splits.fractions[k];
    // Padding past the count keeps the entries rising instead of dropping to zero. With two
    // cascades ending at 150, the next distances are 151.5 and about 153.
    for (int k = n + 1; k <= 4; ++k)
    {
        splits.distances[k] = 1.01f * splits.distances[k - 1];
        splits.fractions[k] = 1.01f * splits.fractions[k - 1];
    }
    return splits;
}

// Expects width and height to be set already, because the two-cascade case changes the height.
bool ChooseShadowMapFormat(int lightType, int cascadeCount, const ShadowMapDevice& device, ShadowMapPlan& plan)
{
    auto supported = [&](int format) { return (device.supportedFormats & (1u << format)) != 0; };
    plan.cascadeCount = cascadeCount;
    if (lightType == kLightPoint)
    {
        if (!device.cubeRenderTextures)
            return false;
        plan.cube = true;
        if (device.pointShadowsInARGB32)
        {
            plan.format = kRTFormatARGB32;
            return supported(kRTFormatARGB32);
        }
        // Tried in order of preference; the first format the device supports wins, and with none
        // of them the light gets no map.
        for (int format : {kRTFormatRFloat, kRTFormatRGFloat, kRTFormatRHalf})
            if (supported(format))
            {
                plan.format = format;
                return true;
            }
        return false;
    }
    plan.cube = false;
    // CascadeGrid puts two cascades side by side, so half the height keeps the tiles square: 2048
    // x 2048 becomes 2048 x 1024 with two tiles of 1024 x 1024.
    if (cascadeCount == 2)
        plan.height /= 2;
    plan.format = device.nativeShadowMaps ? kRTFormatShadowMap : kRTFormatDepth;
    return true;
}

bool FitShadowMapToBudget(const ShadowMapDevice& device, ShadowMapPlan& plan)
{
    // Both terms are in kilobytes. With 512 MB and nothing in use the budget is 0.3 * 524288,
    // about 157286 KB. When more is in use than the device has, the budget is negative, no size
    // fits and the function ends with false.
    const double budgetKB =
        0.3 * (double(device.videoMemoryMB) * 1024.0 -
               double(device.textureBytesInUse + device.renderTextureBytesInUse) / 1024.0);
    for (;;)
    {
        const int64_t bytes = RenderTexture::EstimateMemorySize(plan.width, plan.height, 1, plan.format, 1,
                                                                plan.cube ? kTexDimCube : kTexDim2D);
        if (double(bytes) / 1024.0 < budgetKB)
            break;
        // The test below uses the sizes from before the halving. A side under 10 has just become 4
        // or less, so leaving by that exit always means false, and a true result always fits the
        // budget. For example 16 halves to 8 and goes on, then 8 halves to 4 and stops.
        const int width = plan.width, height = plan.height;
        plan.width /= 2;
        plan.height /= 2;
        if (height < 10 || width <= 9)
            break;
    }
    return plan.width > 4 && plan.height > 4;
}

bool PlanShadowMap(int lightType, int shadowResolution, int screenWidth, int screenHeight, float projectedExtent,
                   int cascadeCount, const ShadowMapDevice& device, ShadowMapPlan& plan)
{
    plan = ShadowMapPlan{};
    // Resolution 3 keeps the full size and each step below it halves the side, down to an eighth
    // at 0. The budget check has to come last, since it needs the format and the height that
    // ChooseShadowMapFormat settles.
    const int size = ShadowMapSize(lightType, screenWidth, screenHeight, projectedExtent, 3 - shadowResolution, device);
    plan.width = plan.height = size;
    if (!ChooseShadowMapFormat(lightType, cascadeCount, device, plan))
        return false;
    return FitShadowMapToBudget(device, plan);
}

namespace
{
// Gives 1 x 1 for one cascade, 2 x 1 for two and 2 x 2 for four.
void CascadeGrid(int cascadeCount, int& columns, int& rows)
{
    columns = cascadeCount == 4 || cascadeCount == 2 ? 2 : 1;
    rows = cascadeCount == 4 ? 2 : 1;
}
} // namespace

ShadowTileRect ShadowCascadeViewport(int cascade, int cascadeCount, int mapWidth, int mapHeight)
{
    int columns, rows;
    CascadeGrid(cascadeCount, columns, rows);
    const int w = mapWidth / columns, h = mapHeight / rows;
    // Tiles fill row by row: cascade 3 of 4 in a 2048 x 2048 map lies at (1024, 1024) with 1024 x
    // 1024 pixels. The atlas step in FitShadowCascades must use the same order.
    ShadowTileRect tile{(cascade % columns) * w, (cascade / columns) * h, w, h};
    // A lone cascade keeps a border texel, so clamped lookups past the edge read the cleared depth.
    if (cascadeCount == 1)
        tile = ShadowTileRect{tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2};
    return tile;
}

// ---- light cameras ----

namespace
{
// Leaves out the bottom row and the divide by w, so it suits affine matrices such as cameraToWorld
// but not projections.
Vector3f MultiplyPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// The product a * b applies b to a point first, so the chains below read from right to left.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f m = a;
    m.MultiplyAssign(b);
    return m;
}

bool BoundsEmpty(const MinMaxAABB& b)
{
    // A box with min equal to max is a single point or a flat box and does not count as empty.
    return b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z;
}

void BoundsCorners(const MinMaxAABB& b, Vector3f out[8])
{
    // Bits 0, 1 and 2 of the index pick max over min on x, y and z: corner 5 is (max.x, min.y,
    // max.z).
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
}

// Gives a skipped cascade finite placeholder matrices. The flag is what matters: the atlas step
// passes over the cascade and its slot takes another matrix.
void MarkInvalid(ShadowCascadeFit& cascade)
{
    cascade.lightMatrix.MakeIdentity();
    cascade.projection.MakeOrthographic(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    cascade.worldToShadow.MakeIdentity();
    cascade.valid = false;
}

// The share of the shadow distance a stable-fit cascade grid covers, so that the slice's bounding
// sphere stays inside the shadow distance.
float CoverageFactor(const CascadeFitInput& in, const Matrix4x4f& projection)
{
    if (in.shadowProjection != 1)
        return 1.0f;
    Matrix4x4f inverse;
    InvertMatrix4x4General(&projection, &inverse);
    // k is the distance to a far corner relative to the far clip distance: at 90 degrees and
    // aspect 1 it is the square root of 3.
    const float k = Magnitude(TransformPointProjected(inverse, Vector3f(1, 1, 1))) / in.camera.farClip;
    const float v = in.camera.orthographic ? 0.4f : 0.4f * std::clamp(1.0f - in.camera.fieldOfView / 180.0f, 0.0f, 1.0f);
    const float k2 = k * k;
    // In units of the shadow distance, take a sphere centred at depth v with radius 1 - v, which
    // touches the shadow distance on the view axis. The result is the depth f at which a
    // perspective frustum's corners lie on that sphere, the positive root of (f - v)^2 + f^2 *
    // (k^2 - 1) = (1 - v)^2. At 90 degrees and aspect 1, v is 0.2 and f is about 0.52.
    return (v + std::sqrt(v * v + k2 * (1.0f - v) * (1.0f - v) - k2 * v * v)) / k2;
}
} // namespace

Matrix4x4f ClipToTextureMatrix()
{
    Matrix4x4f t;
    t.MakeIdentity();
    for (int i = 0; i < 3; ++i)
    {
        t.Get(i, i) = 0.5f;
        t.Get(i, 3) = 0.5f;
    }
    return t;
}

SpotShadowMatrices ComputeSpotShadowMatrices(const Matrix4x4f& worldToLocalNoScale, float spotAngle, float range)
{
    SpotShadowMatrices m;
    // The light shines along its local +Z while the projection looks down -Z, so z is flipped
    // after the transform into light space.
    m.view.MakeScale(Vector3f(1, 1, -1));
    m.view.MultiplyAssign(worldToLocalNoScale);
    // The near plane is 4 % of the range, so a range of 10 starts at 0.4; tying it to the range
    // keeps the ratio of far to near at 25.
    m.projection.MakePerspective(spotAngle, 1.0f, 0.04f * range, range);
    m.worldToShadow = Multiply(Multiply(ClipToTextureMatrix(), m.projection), m.view);
    return m;
}

PointShadowMatrices ComputePointShadowMatrices(const Vector3f& lightPosition, float range)
{
    // Each entry holds the rows of one face's view rotation. The third row is the opposite of the
    // viewing direction, since the camera looks down -Z, so (-1, 0, 0) belongs to the +X face.
    static const Vector3f kRows[6][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    PointShadowMatrices m;
    // Stays at 0.01 for ranges of 1 and more and shrinks below that: a range of 0.5 gives 0.005,
    // which keeps the near plane well in front of the far one.
    m.nearPlane = std::min(0.01f, 0.01f * range);
    m.projection.MakePerspective(90.0f, 1.0f, m.nearPlane, 1.01f * range);
    Matrix4x4f toLight;
    toLight.MakeTranslation(-lightPosition);
    for (int i = 0; i < 6; ++i)
    {
        m.views[i].MakeFromRows(kRows[i][0], kRows[i][1], kRows[i][2]);
        // The translation is multiplied on the right, so a point is first made relative to the
        // light and then rotated.
        m.views[i].MultiplyAssign(toLight);
        m.faceDirections[i] = -kRows[i][2];
    }
    return m;
}

void FitShadowCascades(const CascadeFitInput& in, CascadeFitOutput& out)
{
    out = CascadeFitOutput{};
    // At most four cascades keeps k + 1 inside the five split entries and k inside the output
    // arrays.
    const int n = std::clamp(in.splits.count, 1, 4);
    CascadeGrid(n, out.columns, out.rows);
    out.tileWidth = in.mapWidth / out.columns;
    out.tileHeight = in.mapHeight / out.rows;

    Matrix4x4f rotation;
    QuaternionToMatrix(in.lightRotation, &rotation);
    // The columns of the rotation are the light's axes in world space; axisZ is the direction in
    // which the light shines.
    const Vector3f axisX(rotation.Get(0, 0), rotation.Get(1, 0), rotation.Get(2, 0));
    const Vector3f axisY(rotation.Get(0, 1), rotation.Get(1, 1), rotation.Get(2, 1));
    const Vector3f axisZ(rotation.Get(0, 2), rotation.Get(1, 2), rotation.Get(2, 2));

    // The camera's frustum in its own space, so a moved camera gives the very same slice spheres.
    Matrix4x4f projection;
    if (in.camera.orthographic)
    {
        const float halfWidth = in.camera.orthographicSize * in.camera.aspect;
        projection.MakeOrthographic(-halfWidth, halfWidth, -in.camera.orthographicSize, in.camera.orthographicSize, in.camera.nearClip,
                                    in.camera.farClip);
    }
    else
        projection.MakePerspective(in.camera.fieldOfView, in.camera.aspect, in.camera.nearClip, in.camera.farClip);
    Matrix4x4f clipToCamera;
    InvertMatrix4x4General(&projection, &clipToCamera);
    Vector3f cameraCorners[8];
    FrustumCorners(clipToCamera, cameraCorners);

    const float f = CoverageFactor(in, projection);
    const float range = in.camera.farClip - in.camera.nearClip;
    // w is the share of the camera's near-to-far range that gets shadows: with near 0.3, far 1000,
    // distance 150 and f = 1 it is 149.7 / 999.7, about 0.15. It drops to zero or below when the
    // covered distance ends before the near plane, and then no cascade is valid.
    const float w = (in.shadowDistance * f - in.camera.nearClip) / range;
    const bool casters = !BoundsEmpty(in.casterBounds);

    Vector3f unionCorners[8];
    MinMaxAABB united = in.casterBounds;
    if (!BoundsEmpty(in.receiverBounds))
    {
        united.min = Vector3f(std::min(united.min.x, in.receiverBounds.min.x), std::min(united.min.y, in.receiverBounds.min.y),
                              std::min(united.min.z, in.receiverBounds.min.z));
        united.max = Vector3f(std::max(united.max.x, in.receiverBounds.max.x), std::max(united.max.y, in.receiverBounds.max.y),
                              std::max(united.max.z, in.receiverBounds.max.z));
    }
    BoundsCorners(united, unionCorners);
    // Without casters these values mean nothing, but the loop then marks each cascade invalid
    // before using them.
    const Vector3f casterCenter = (in.casterBounds.min + in.casterBounds.max) * 0.5f;
    const float halfDiagonal = Magnitude(in.casterBounds.max - in.casterBounds.min) * 0.5f;
    // Only a reference point for the measurements along the light's axes. It is subtracted when
    // measuring and added back when the camera is placed, so its exact position cancels out.
    const Vector3f origin = casterCenter - axisZ * (1.2f * halfDiagonal);
    float depthMin = std::numeric_limits<float>::infinity(), depthMax = -depthMin;
    for (const Vector3f& c : unionCorners)
    {
        const float d = Dot(c - origin, axisZ);
        depthMin = std::min(depthMin, d);
        depthMax = std::max(depthMax, d);
    }
    const float depthCenter = (depthMin + depthMax) * 0.5f;
    // The depth range comes from casters and receivers together and is the same for all cascades;
    // only the extent across the light differs.
    const float h = (depthMax - depthMin) * 0.5f;

    for (int k = 0; k < n; ++k)
    {
        ShadowCascadeFit& cascade = out.cascades[k];
        const int tileSize[2] = {out.tileWidth, out.tileHeight};
        if (!casters || w <= 0.00001f)
        {
            MarkInvalid(cascade);
            continue;
        }
        // The split fractions divide the covered share w, not the whole camera range. With 149.7
        // units covered from near 0.3, a split at 0.25 ends the first cascade at about 37.7.
        const float nearFraction = w * in.splits.fractions[k], farFraction = w * in.splits.fractions[k + 1];
        cascade.depthNear = in.camera.nearClip + range * nearFraction;
        cascade.depthFar = in.camera.nearClip + range * farFraction;
        Vector3f sliceCamera[8], slice[8];
        SliceFrustumCorners(cameraCorners, nearFraction, farFraction, sliceCamera);
        for (int i = 0; i < 8; ++i)
            slice[i] = MultiplyPoint(in.camera.cameraToWorld, sliceCamera[i]);

        float extent[2], center[2];
        // Close fit bounds only the part of the slice the clipping against the receivers returns.
        // The map is used more tightly, but the extent, and with it the texel size, changes as the
        // camera moves.
        if (in.shadowProjection == 0)
        {
            Vector3f clipped[256];
            const int count = ClipFrustumToBoxAndExtrude(slice, axisZ, in.receiverBounds, clipped, 256);
            if (count == 0)
            {
                MarkInvalid(cascade);
                continue;
            }
            float lo[2] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
            float hi[2] = {-lo[0], -lo[1]};
            for (int i = 0; i < count; ++i)
            {
                const float p[2] = {Dot(clipped[i] - origin, axisX), Dot(clipped[i] - origin, axisY)};
                for (int a = 0; a < 2; ++a)
                {
                    lo[a] = std::min(lo[a], p[a]);
                    hi[a] = std::max(hi[a], p[a]);
                }
            }
            for (int a = 0; a < 2; ++a)
            {
                extent[a] = hi[a] - lo[a];
                center[a] = (lo[a] + hi[a]) * 0.5f;
            }
        }
        else
        {
            // A sphere has the same width from every direction, so the extent and the texel size
            // stay constant while the camera moves or turns, which the snapping below relies on.
            const Sphere local = FrustumSliceBoundingSphere(sliceCamera);
            cascade.sphere = Sphere{MultiplyPoint(in.camera.cameraToWorld, local.center), local.radius};
            // The sphere reaches beyond its slice, so the range is extended to its far end on the
            // view axis. The camera looks down -Z, hence the absolute value: centre -60 and radius
            // 50 give 110, unless the shadow distance is smaller.
            cascade.depthFar = std::min(std::fabs(local.center.z) + local.radius, in.shadowDistance);
            const Vector3f c = cascade.sphere.center - origin;
            center[0] = Dot(c, axisX);
            center[1] = Dot(c, axisY);
            extent[0] = extent[1] = 2.0f * local.radius;
        }
        for (int a = 0; a < 2; ++a)
            if (n >= 2)
                extent[a] += extent[a] / float(tileSize[a]) * 10.0f;
        // Must follow the widening, because snapping needs the texel size the projection really
        // has.
        cascade.texelWidth = extent[0] / float(out.tileWidth);
        cascade.texelHeight = extent[1] / float(out.tileHeight);

        // Whole texels along X and Y: the map's texels then stay put on the world while the camera moves.
        Vector3f world = origin + axisX * center[0] + axisY * center[1] + axisZ * depthCenter;
        // The remainder is taken of the world position, not relative to origin, since origin moves
        // with the casters. With texels of 0.1, 10.37 becomes 10.3, so the shift stays below one
        // texel.
        world = world - axisX * std::fmod(Dot(world, axisX), cascade.texelWidth) -
                axisY * std::fmod(Dot(world, axisY), cascade.texelHeight);
        // Standing 1.1 h before the centre puts casters and receivers between 0.1 h and 2.1 h,
        // inside the planes below. For h = 50 they span 5 to 105, and an offset of 2 gives planes
        // at 3 and 110.
        cascade.lightPosition = world - axisZ * (1.1f * h);

        // A large offset can make this negative, which an orthographic projection allows; a
        // negative offset is ignored.
        cascade.nearPlane = 0.1f * h - std::max(in.shadowNearPlaneOffset, 0.0f);
        cascade.farPlane = 2.2f * h;
        cascade.projection.MakeOrthographic(-extent[0] / 2, extent[0] / 2, -extent[1] / 2, extent[1] / 2,
                                            cascade.nearPlane, cascade.farPlane);
        // The camera looks down its own -Z, so its z axis is the reverse of the light's direction.
        cascade.lightMatrix.MakePositionAndAxes(cascade.lightPosition, axisX, axisY, -axisZ);
        Matrix4x4f view;
        InvertMatrix4x4General(&cascade.lightMatrix, &view);
        cascade.worldToShadow = Multiply(Multiply(ClipToTextureMatrix(), cascade.projection), view);
        cascade.valid = true;
        out.splitSpheres[k] = Vector4f(cascade.sphere.center.x, cascade.sphere.center.y, cascade.sphere.center.z,
                                       cascade.sphere.radius * cascade.sphere.radius);
    }

    int firstValid = -1;
    for (int k = 0; k < n; ++k)
    {
        const ShadowCascadeFit& cascade = out.cascades[k];
        if (!cascade.valid)
            continue;
        // Shrinks texture space to the cascade's tile and moves it there: cascade 3 of 4 gets
        // scale 0.5 and offset (0.5, 0.5). It is applied last because the offset is in texture
        // units, and the cascade's own matrix stays without it.
        Matrix4x4f atlas;
        atlas.MakeIdentity();
        atlas.Get(0, 0) = 1.0f / float(out.columns);
        atlas.Get(1, 1) = 1.0f / float(out.rows);
        atlas.Get(0, 3) = float(k % out.columns) / float(out.columns);
        atlas.Get(1, 3) = float(k / out.columns) / float(out.rows);
        out.worldToShadow[k] = Multiply(atlas, cascade.worldToShadow);
        if (firstValid < 0)
            firstValid = k;
    }
    // Runs as a separate pass because a slot before the first valid cascade also needs its matrix.
    // With no valid cascade at all, the slots become zero matrices.
    for (int k = 0; k < 4; ++k)
    {
        if (k < n && out.cascades[k].valid)
            continue;
        if (firstValid >= 0)
            out.worldToShadow[k] = out.worldToShadow[firstValid];
        else
            std::fill(out.worldToShadow[k].GetPtr(), out.worldToShadow[k].GetPtr() + 16, 0.0f);
    }
}

uint64_t ShadowCasterSortKey(bool twoSided, uint32_t materialHash, int classID, float depth)
{
    // Clamping first keeps the scaled depth within 14 bits: 0.5 gives 8191 and anything from 1 up
    // gives 16383.
    const uint64_t d = uint64_t(int(std::clamp(depth, 0.0f, 1.0f) * 16383.0f)) & 0x3FFFu;
    // The hash loses its top bit so that it cannot touch the two-sided flag. In ascending order
    // one-sided casters come first and equal materials lie next to each other; depth only decides
    // between casters equal in everything above it.
    return (uint64_t(twoSided ? 1u : 0u) << 63) | (uint64_t(materialHash & 0x7FFFFFFFu) << 32) |
           (uint64_t(uint32_t(classID) & 0xFFFFu) << 16) | d;
}

// ---- receivers ----

void SetupCascadeShadowParams(const CascadeShadowParams& params, ShaderKeywordSet& keywords)
{
    BuiltinParamValues& values = CurrentGfxDevice().GetBuiltinParamValues();
    // Looked up by name once, on the first call, and kept for the later ones.
    static const int matrices[3] = {BuiltinMatrixSlot("_World2Shadow1"), BuiltinMatrixSlot("_World2Shadow2"),
                                    BuiltinMatrixSlot("_World2Shadow3")};
    for (int k = 0; k < 3; ++k)
        values.Matrix(matrices[k]) = params.worldToShadow[k + 1];
    const float* d = params.distances;
    // The same five distances shifted by one entry: cascade k runs from d[k] to d[k + 1].
    SetBuiltinVector(values, "_LightSplitsNear", d[0], d[1], d[2], d[3]);
    SetBuiltinVector(values, "_LightSplitsFar", d[1], d[2], d[3], d[4]);
    static const char* const kSpheres[4] = {"olvex_ShadowSplitSpheres0", "olvex_ShadowSplitSpheres1",
                                            "olvex_ShadowSplitSpheres2", "olvex_ShadowSplitSpheres3"};
    const Vector4f* s = params.splitSpheres;
    for (int k = 0; k < 4; ++k)
        SetBuiltinVector(values, kSpheres[k], s[k].x, s[k].y, s[k].z, s[k].w);
    SetBuiltinVector(values, "olvex_ShadowSplitSqRadii", s[0].w, s[1].w, s[2].w, s[3].w);
    // The first column's length is each cascade's world-to-texture scale; the epsilon keeps an
    // empty matrix from dividing by zero.
    float lengths[4];
    for (int k = 0; k < 4; ++k)
    {
        const Matrix4x4f& m = params.worldToShadow[k];
        lengths[k] = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) + 0.000001f;
    }
    // Scales relative to the first cascade: lengths of 0.02 and 0.005 give 4, meaning the second
    // cascade's map spans four times the world distance.
    SetBuiltinVector(values, "olvex_ShadowCascadeScales", 1.0f, lengths[0] / lengths[1], lengths[0] / lengths[2],
                     lengths[0] / lengths[3]);
    static const ShaderKeyword singleCascade = ShaderKeywordMap::Create("SHADOWS_SINGLE_CASCADE");
    // Both branches set the keyword, so a state left by an earlier light does not carry over.
    if (params.count < 2)
        keywords.Enable(singleCascade);
    else
        keywords.Disable(singleCascade);
}

int ChooseCollectSubShader(const Tintlore::RuntimeShader& shader, int shadowType, bool softShadows, int shaderLevel)
{
    if (shadowType != 2 || !softShadows || shaderLevel < 30)
        return 0;
    const ShaderTagID filter = ShaderTagMap::Intern("ShadowmapFilter");
    const ShaderTagID pcf = ShaderTagMap::Intern("PCF_5x5");
    for (size_t i = 0; i < shader.subShaders.size(); ++i)
    {
        const Tintlore::ShaderTags& tags = shader.subShaders[i]->tags;
        const auto it = tags.find(filter);
        // The first tagged subshader ends the search; a match at index 0 gives the same answer as
        // no match.
        if (it != tags.end() && it->second == pcf)
            return i >= 1 ? int(i) : 0;
    }
    return 0;
}
