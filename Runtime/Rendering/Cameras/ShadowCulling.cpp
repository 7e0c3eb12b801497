/*
 * Finds, for each shadow-casting light, the renderers whose shadows can fall into the camera's
 * view, and computes the fit, fade, cascade and keyword values that shadow drawing needs.
 * CreateCameraShadowCullInfo first derives the frustum out to the shadow distance;
 * CreateShadowCasterSet extends that volume toward one light, and CullShadowCasters filters every
 * renderer list against it in jobs. Each set points at the shared camera info, which must outlive
 * it, and its lists are final only after WaitForShadowCasterSet. The remaining functions read
 * quality, build and device limits and turn them into shader keywords.
 */
#include "Runtime/Rendering/Cameras/ShadowCulling.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Cameras/CullingJobs.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Startup/BuildSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace
{
Vector3f NormalizeOrZero(const Vector3f& v, float minimum)
{
    float length = Magnitude(v);
    return length > minimum ? v / length : Vector3f();
}

// The outward clip-space axis of each camera plane.
Vector3f PlaneAxis(int plane)
{
    static const Vector3f kAxes[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    return kAxes[plane];
}

// Neighbours in this order share a frustum edge, and the loops wrap from top back to left. Plain
// index order would pair left with right, which have no common edge.
constexpr int kSideOrder[4] = {0, 2, 1, 3}; // left, bottom, right, top
} // namespace

// Gives the share of the shadow distance by which the fit sphere's centre moves forward from the
// camera: 0.4 for a very narrow view, falling linearly to 0 at 180 degrees. A field of view of 60
// gives 0.4 * (1 - 60 / 180), about 0.267.
float FitSphereShiftFraction(bool orthographic, float fieldOfView)
{
    if (orthographic)
        return 0.4f;
    float c = 1.0f - fieldOfView / 180.0f;
    if (c < 0.0f)
        return 0.0f;
    if (c > 1.0f)
        return 0.4f;
    return 0.4f * c;
}

// Places the sphere so that its front always touches the shadow distance on the view axis. With a
// field of view of 60 and a distance of 150, the centre lies 40 ahead of the camera and the radius
// is 110, together 150. On false the outputs are left untouched, so the caller must set them
// beforehand.
bool ComputeShadowFitSphere(const CullingParameters& camera, Vector3f& center, float& distance)
{
    if (camera.shadowQuality.shadowProjection == 0)
        return false;
    float d = std::min(camera.farClip, camera.shadowQuality.shadowDistance);
    float f = FitSphereShiftFraction(camera.orthographic, camera.fieldOfView);
    // The camera's third axis is -view direction.
    Vector3f z = -camera.viewDirection;
    center = camera.position - z * (f * d);
    distance = (1.0f - f) * d;
    return true;
}

Vector4f ComputeShadowFadeParams(float farClip, float strength, float shadowDistance, float fadeDistance)
{
    float s = shadowDistance;
    float r = fadeDistance;
    // Without a fade distance the ramp is constant: scale 0 and offset 1. This also avoids
    // dividing by a zero shadow distance when both distances are 0.
    if (r <= 0.0f)
        return Vector4f(1.0f - strength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
    // The last two components form a linear ramp, distance * z + w, that rises over a band one
    // fifth of the shadow distance wide and ends at the fade distance. With both distances at 150
    // the band is 30, z is 1/30 and w is -4, which gives 0 at 120 and 1 at 150.
    float band = 0.2f * s;
    return Vector4f(1.0f - strength, farClip / s, 1.0f / band, -(r - band) / band);
}

// The result keeps a pointer to the input, so the input must stay in place as long as the info is
// used. Release it with DestroyCameraShadowCullInfo, which matches the placement new and the
// allocation label.
CameraShadowCullInfo* CreateCameraShadowCullInfo(const CullingParameters& camera, const SceneCullInput& input)
{
    void* memory = LabelAllocEx(sizeof(CameraShadowCullInfo), alignof(CameraShadowCullInfo), kMemTempAlloc, 0,
                                __FILE__, __LINE__);
    CameraShadowCullInfo* info = new (memory) CameraShadowCullInfo();
    info->camera = camera.camera;
    info->viewPosition = camera.position;
    info->shadowDistance = std::min(camera.farClip, camera.shadowQuality.shadowDistance);
    info->viewDirection = NormalizeOrZero(camera.viewDirection, 1e-5f);
    info->nearClip = camera.nearClip;
    info->farClip = camera.farClip;
    info->distanceRatio = info->shadowDistance / camera.farClip;
    info->targetWidth = camera.targetWidth;
    info->targetHeight = camera.targetHeight;
    info->orthographic = camera.orthographic ? 1 : 0;

    info->cameraCullMatrix = camera.worldToClip;
    info->shadowCullMatrix = camera.worldToClip;
    InvertMatrix4x4General(&info->cameraCullMatrix, &info->clipToWorld);

    // Frustum edges that miss the camera position (orthographic, or a projection set by hand)
    // cannot be pulled toward it: cull with the camera's standard projection instead.
    Vector3f corners[8];
    FrustumCorners(info->clipToWorld, corners);
    bool edgesMeetAtCamera = true;
    for (int i = 0; i < 4; ++i)
    {
        // In a perspective view a far corner is its near corner scaled from the camera position by
        // far / near. A miss of more than a tenth of the edge length (0.01 when squared) counts as
        // a mismatch.
        Vector3f predicted = camera.position + (corners[i] - camera.position) * (camera.farClip / camera.nearClip);
        if (SqrMagnitude(predicted - corners[i + 4]) > 0.01f * SqrMagnitude(corners[i + 4] - corners[i]))
            edgesMeetAtCamera = false;
    }
    if (!edgesMeetAtCamera)
    {
        Matrix4x4f projection;
        if (camera.orthographic)
        {
            float halfWidth = camera.orthographicSize * camera.aspect;
            projection.MakeOrthographic(-halfWidth, halfWidth, -camera.orthographicSize, camera.orthographicSize,
                                        camera.nearClip, camera.farClip);
        }
        else
            projection.MakePerspective(camera.fieldOfView, camera.aspect, camera.nearClip, camera.farClip);
        info->shadowCullMatrix = projection;
        info->shadowCullMatrix.MultiplyAssign(camera.worldToCamera);
        // The inverse has to follow the replaced matrix, because ComputeSilhouettePlane takes its
        // corners from clipToWorld and they must lie on the planes extracted below.
        InvertMatrix4x4General(&info->shadowCullMatrix, &info->clipToWorld);
    }

    ClipMatrixPlanes(info->shadowCullMatrix, info->shadowPlanes);
    const Vector3f& f = info->viewDirection;
    // Near and far planes are rebuilt from the view direction, with normals pointing into the
    // view. If the camera sits at 10 along that direction, with a near clip of 0.3 and a shadow
    // distance of 150, they lie at 10.3 and 160. The full-range copy differs only in its far
    // plane, which stays at the far clip.
    info->farPlaneOffset = Dot(camera.position, f);
    info->shadowPlanes[4] = Plane{f, -info->farPlaneOffset - camera.nearClip};
    info->shadowPlanes[5] = Plane{-f, info->farPlaneOffset + info->shadowDistance};
    std::copy(info->shadowPlanes, info->shadowPlanes + 6, info->fullRangePlanes);
    info->fullRangePlanes[5].distance = info->farPlaneOffset + camera.farClip;

    // These values stand when no sphere is fitted: the radius is huge, yet its square, 1e30, still
    // fits in a float.
    info->fitSphereCenter = Vector3f();
    info->fitSphereRadius = 1e15f;
    info->sphereFit = ComputeShadowFitSphere(camera, info->fitSphereCenter, info->fitSphereRadius) ? 1 : 0;
    info->fitSphereRadiusSqr = info->fitSphereRadius * info->fitSphereRadius;

    std::copy(camera.layerCullDistances, camera.layerCullDistances + kCullLayerCount, info->layerCullDistances);
    info->spherical = camera.layerCullSpherical ? 1 : 0;
    info->cullInput = &input;
    return info;
}

void DestroyCameraShadowCullInfo(CameraShadowCullInfo* info)
{
    if (info == nullptr)
        return;
    info->~CameraShadowCullInfo();
    LabelFree(info, kMemTempAlloc);
}

// Builds the plane through the light and the frustum edge shared by planes i and j; k names the
// axis along which that edge runs from corner a to corner b. For a directional light the plane
// contains the light's direction instead of its position. Returns false, leaving out unset, when
// that direction is nearly parallel to the edge, since no stable plane exists then.
bool ComputeSilhouettePlane(const CameraShadowCullInfo& info, const Plane* planes, int i, int j, int k,
                            bool directional, const Vector3f& lightVector, float nearFraction, float farFraction,
                            Plane& out)
{
    // Adding the axes gives clip-space corners: left, bottom and far (0, 2, 5) yield (-1, -1, -1)
    // and (-1, -1, 1), the lower left edge from near to far.
    Vector3f clipA = PlaneAxis(i) + PlaneAxis(j) - PlaneAxis(k);
    Vector3f clipB = PlaneAxis(i) + PlaneAxis(j) + PlaneAxis(k);
    Vector3f a = TransformPointProjected(info.clipToWorld, clipA);
    Vector3f b = TransformPointProjected(info.clipToWorld, clipB);
    if (info.orthographic == 0)
    {
        // Perspective edges run through the camera position, so scaling a corner from there slides
        // it along its own edge. A far fraction of 0.15 moves a corner at far clip 1000 to depth
        // 150.
        const Vector3f& v = info.viewPosition;
        a = v + (a - v) * (clipA.z < 0.0f ? nearFraction : farFraction);
        b = v + (b - v) * (clipB.z < 0.0f ? nearFraction : farFraction);
    }
    Vector3f e = b - a;
    Vector3f normal;
    if (directional)
    {
        e = NormalizeOrZero(e, 1e-5f);
        normal = Cross(e, lightVector);
        if (Magnitude(normal) < 0.001f)
            return false;
        normal = Normalize(normal);
    }
    else
        normal = Normalize(Cross(e, lightVector - a));
    float distance = -Dot(normal, a);
    // The camera planes' normals point inward, so the new normal is turned to agree with their
    // sum. Otherwise the plane would keep the outside and reject the view itself.
    if (Dot(normal, planes[i].normal + planes[j].normal) < 0.0f)
    {
        normal = -normal;
        distance = -distance;
    }
    out = Plane{normal, distance};
    return true;
}

// Builds the volume that can hold casters: the view extended toward the light. Planes through
// which light enters are dropped, because a caster beyond them can still shadow the view, and
// silhouette planes close the gap between kept and dropped ones. For light going straight down,
// the bottom plane stays and the top one goes. The array out needs room for kMaxCullingPlanes;
// stopping at that limit only loosens the volume, so it can keep too many casters but lose none.
int ComputeCasterPlanes(const CameraShadowCullInfo& info, const Plane* cameraPlanes, bool directional,
                        const Vector3f& lightVector, const bool* skip, float nearFraction, float farFraction,
                        Plane* out)
{
    Plane planes[6];
    std::copy(cameraPlanes, cameraPlanes + 6, planes);
    bool facing[6] = {};
    bool usable[6] = {};
    auto skipped = [&](int i) { return skip != nullptr && skip[i]; };
    int count = 0;

    for (int i = 0; i < 6; ++i)
    {
        const Vector3f& n = planes[i].normal;
        if (directional)
        {
            // A negative product means the light travels out through this plane, so whatever lies
            // beyond it throws its shadow away from the view.
            facing[i] = Dot(n, lightVector) < 0.0f;
            usable[i] = true;
            if (!facing[i] || skipped(i))
                continue;
        }
        else
        {
            // The light's signed distance from the plane, positive on the inner side.
            float t = Dot(n, lightVector) + planes[i].distance;
            if (t <= -0.01f)
            {
                // The light lies behind this plane: nothing behind it can shadow the view.
                facing[i] = false;
                usable[i] = true;
                continue;
            }
            facing[i] = true;
            // Within 0.01 of the plane the light counts as inside, but the plane forms no
            // silhouette edges: a plane through the light and one of its edges would nearly
            // coincide with it. If the light is slightly outside, the plane is moved out until it
            // passes through the light.
            usable[i] = t >= 0.01f;
            if (t < 0.0f)
                planes[i].distance -= t;
            if (skipped(i))
                continue;
        }
        out[count++] = planes[i];
        if (count == kMaxCullingPlanes)
            return count;
    }

    for (int s = 0; s < 4; ++s)
    {
        int i = kSideOrder[s];
        int j = kSideOrder[(s + 1) % 4];
        // An edge lies on the silhouette only if exactly one of its two planes is kept. The test
        // for skipping looks at i alone, so a caller that wants no side edges must skip all four
        // sides, as ComputeCascadeMasks does.
        if (skipped(i) || facing[i] == facing[j] || !usable[i] || !usable[j])
            continue;
        if (ComputeSilhouettePlane(info, planes, i, j, 5, directional, lightVector, nearFraction, farFraction, out[count]))
            if (++count == kMaxCullingPlanes)
                return count;
    }

    // The same for the edges of the near and far planes: each meets side j, and the next side k in
    // the ring gives the direction along that edge.
    for (int i = 4; i < 6; ++i)
    {
        if (skipped(i))
            continue;
        for (int s = 0; s < 4; ++s)
        {
            int j = kSideOrder[s];
            int k = kSideOrder[(s + 1) % 4];
            if (facing[i] == facing[j] || !usable[i] || !usable[j])
                continue;
            if (ComputeSilhouettePlane(info, planes, i, j, k, directional, lightVector, nearFraction, farFraction,
                                       out[count]))
                if (++count == kMaxCullingPlanes)
                    return count;
        }
    }
    return count;
}

// The tests that do not depend on the light's shape, shared by the three filters. The light index
// and planes play no part here; layer distances are measured from the camera, so a caster
// disappears by the same limits as the layer's own setting.
bool ShadowCasterPasses(const RendererEntry& entry, const AABB& bounds, const ShadowCasterSet& set)
{
    const BaseRenderer* renderer = entry.renderer;
    if (renderer == nullptr || renderer->m_CastShadows == 0)
        return false;
    if (set.excludeLightmapped && renderer->m_LightmapIndex != 0xFFFF)
        return false;
    // The mask keeps the shift within 0 to 31.
    uint32_t layer = uint32_t(entry.layer) & 31u;
    if ((set.casterMask & (1u << layer)) == 0)
        return false;
    const CameraShadowCullInfo& info = *set.info;
    float v = info.layerCullDistances[layer];
    // Zero means that the layer has no distance limit of its own.
    if (v == 0.0f)
        return true;
    if (info.spherical)
        return !(SqrMagnitude(bounds.m_Center - info.viewPosition) > v * v);
    // The shadow far plane's normal is reused with the layer's distance in place of the shadow
    // distance, and the box is rejected only when it lies wholly beyond. With the camera at 10, a
    // limit of 50 and a box reaching 5 along the view, a centre at 64 gives -64 + 60 + 5 = 1 and
    // passes, while 70 gives -5 and fails.
    const Plane& farPlane = info.shadowPlanes[5];
    Vector3f absN(std::fabs(farPlane.normal.x), std::fabs(farPlane.normal.y), std::fabs(farPlane.normal.z));
    return !(Dot(farPlane.normal, bounds.m_Center) + (v + info.farPlaneOffset) + Dot(absN, bounds.m_Extent) < 0.0f);
}

namespace
{
template <class Keep>
void KeepInPlace(VisibleIndexList& view, Keep keep)
{
    uint64_t kept = 0;
    for (uint64_t i = 0; i < view.count; ++i)
        if (keep(view.indices[i]))
            view.indices[kept++] = view.indices[i];
    view.count = kept;
}

// One payload per renderer list, shared by all its range jobs and released by JoinCasterRanges.
// Each range job writes only its own range and its own slice of the index array, so they need no
// lock.
struct ShadowCasterJob
{
    ShadowCasterSet* set;
    int listIndex;
    JobRange ranges[kMaxCullJobRanges];
    int rangeCount;
};

void CullCasterRange(void* payload, unsigned rangeIndex)
{
    ShadowCasterJob& job = *static_cast<ShadowCasterJob*>(payload);
    ShadowCasterSet& set = *job.set;
    const RendererList& list = set.casterInput.rendererLists[job.listIndex];
    JobRange& range = job.ranges[rangeIndex];
    // The view starts empty over this range's slice of the list's array, with the range's length
    // as capacity; the frustum filter fills it and the later filters shrink it in place.
    VisibleIndexList view{set.casterLists[job.listIndex].indices + range.start, 0, range.count};
    FilterRangeByFrustum(view, list, range.start, range.start + range.count, set.casterInput);
    FilterByLayerAndDistance(view, list, set.casterInput);
    if (set.light.type == kShadowLightPoint)
        FilterPointLightCasters(view, list, set);
    else if (set.light.type == kShadowLightSpot)
        FilterSpotLightCasters(view, list, set);
    else
        FilterShadowCasters(view, list, set);
    // From here on the count means survivors rather than entries tested, which is what the join
    // needs to close the gaps between slices.
    range.count = view.count;
}

void JoinCasterRanges(void* payload)
{
    ShadowCasterJob* job = static_cast<ShadowCasterJob*>(payload);
    VisibleIndexList& list = job->set->casterLists[job->listIndex];
    list.count = JoinRanges(list.indices, job->ranges, job->rangeCount);
    // The payload is destroyed here, so nothing may touch it after the join; the set itself stays
    // alive because DestroyShadowCasterSet waits for the jobs.
    job->~ShadowCasterJob();
    LabelFree(job, kMemTempJobAlloc);
}
} // namespace

void FilterShadowCasters(VisibleIndexList& view, const RendererList& list, const ShadowCasterSet& set)
{
    KeepInPlace(view, [&](int32_t i) { return ShadowCasterPasses(list.entries[i], list.bounds[i], set); });
}

void FilterPointLightCasters(VisibleIndexList& view, const RendererList& list, const ShadowCasterSet& set)
{
    // Squared distances avoid a root, and a box that only touches the range is dropped.
    float rangeSqr = set.light.range * set.light.range;
    KeepInPlace(view, [&](int32_t i) {
        return ShadowCasterPasses(list.entries[i], list.bounds[i], set) &&
               SqrDistancePointAABB(set.light.position, list.bounds[i]) < rangeSqr;
    });
}

void FilterSpotLightCasters(VisibleIndexList& view, const RendererList& list, const ShadowCasterSet& set)
{
    KeepInPlace(view, [&](int32_t i) {
        // The cheap tests on the world box come first. AABBOutsidePlanes answers true when the box
        // is outside none of the planes, so the negation rejects.
        if (!ShadowCasterPasses(list.entries[i], list.bounds[i], set) || !AABBOutsidePlanes(list.bounds[i], set.spotPlanes, 6))
            return false;
        // The renderer's own box against the spot volume seen from the renderer's space.
        const TransformInfo& info = list.entries[i].renderer->GetTransformInfo();
        // The product takes renderer space straight to the spot's clip space, so the extracted
        // planes are in renderer space. A long object turned by 45 degrees has a loose world box
        // that may touch the cone although its own box does not.
        Matrix4x4f toSpot = set.spotMatrix;
        toSpot.MultiplyAssign(info.worldMatrix);
        Plane local[6];
        ClipMatrixPlanes(toSpot, local);
        return AABBOutsidePlanes(info.localAABB, local, 6);
    });
}

// Writes one byte per caster, in which bit k says that it may cast into cascade k. For a count
// outside 1 to 8, or a single cascade with plain fit, the masks are left untouched, so the caller
// must have filled them. Bits of disabled cascades stay set.
void ComputeCascadeMasks(const AABB* casterBounds, int casterCount, uint8_t* masks, const ShadowCascade* cascades,
                         int cascadeCount, const Quaternionf& lightRotation, const Vector3f& lightDirection,
                         const CameraShadowCullInfo& info, int shadowProjection)
{
    if (cascadeCount <= 0 || cascadeCount > 8)
        return;
    if (cascadeCount == 1 && shadowProjection == 0)
        return;
    Matrix4x4f rotation;
    rotation.MakeTranslationRotation(Vector3f(), lightRotation);
    const Vector3f axisX(rotation[0], rotation[1], rotation[2]);
    const Vector3f axisY(rotation[4], rotation[5], rotation[6]);
    const bool sphereFit = shadowProjection != 0;

    Plane cascadePlanes[8][kMaxCullingPlanes];
    int cascadePlaneCounts[8] = {};
    Vector3f circleCenters[8];
    for (int k = 0; k < cascadeCount; ++k)
    {
        const ShadowCascade& cascade = cascades[k];
        if (!cascade.enabled)
            continue;
        // Projecting onto the light's x and y axes drops the position along the light, so a caster
        // far up the light still matches the cascade it shadows.
        circleCenters[k] = Vector3f(Dot(axisX, cascade.sphere.center), Dot(axisY, cascade.sphere.center), 0.0f);
        if (cascadeCount == 1)
            continue;
        Plane planes[6];
        std::copy(info.shadowPlanes, info.shadowPlanes + 6, planes);
        // Moves the planes from the whole shadow range to this cascade's slice: for one from 20 to
        // 50, the near plane ends at depth 20 and the far plane at 50. The fractions passed below
        // pull the frustum corners to the same depths.
        planes[4].distance -= cascade.nearDistance - info.nearClip;
        planes[5].distance += cascade.farDistance - info.shadowDistance;
        // The sides are left out, and so are the near plane of the first cascade and the far plane
        // of the last; only the cuts between cascades remain to be tested.
        const bool skip[6] = {true, true, true, true, k == 0, k == cascadeCount - 1};
        cascadePlaneCounts[k] = ComputeCasterPlanes(info, planes, true, lightDirection, skip,
                                                    cascade.nearDistance / info.nearClip,
                                                    cascade.farDistance / info.farClip, cascadePlanes[k]);
    }

    // Four cascades give 0x0F, eight give 0xFF.
    const uint8_t all = uint8_t((1u << cascadeCount) - 1u);
    for (int c = 0; c < casterCount; ++c)
    {
        const AABB& box = casterBounds[c];
        uint8_t mask = all;
        for (int k = 0; k < cascadeCount; ++k)
        {
            const ShadowCascade& cascade = cascades[k];
            if (!cascade.enabled)
                continue;
            const uint8_t bit = uint8_t(1u << k);
            if (sphereFit)
            {
                float dx = Dot(axisX, box.m_Center) - circleCenters[k].x;
                float dy = Dot(axisY, box.m_Center) - circleCenters[k].y;
                // The box is treated as a circle around its centre with its half diagonal as
                // radius, so the test may keep a caster that misses but does not drop one that
                // overlaps.
                float reach = Magnitude(box.m_Extent) + cascade.sphere.radius;
                if (dx * dx + dy * dy > reach * reach)
                    mask &= uint8_t(~bit);
            }
            if (cascadeCount > 1 && (mask & bit) != 0 && !AABBOutsidePlanes(box, cascadePlanes[k], cascadePlaneCounts[k]))
                mask &= uint8_t(~bit);
        }
        masks[c] = mask;
    }
}

// Returns null for a light without shadows. The caller owns the set and must release it with
// DestroyShadowCasterSet; creation starts no jobs.
ShadowCasterSet* CreateShadowCasterSet(int lightIndex, const ShadowLight& light, const CameraShadowCullInfo& info,
                                       const SceneCullInput& cameraInput)
{
    if (light.shadowType == 0)
        return nullptr;
    void* memory = LabelAllocEx(sizeof(ShadowCasterSet), alignof(ShadowCasterSet), kMemTempAlloc, 0, __FILE__, __LINE__);
    ShadowCasterSet* set = new (memory) ShadowCasterSet();
    set->lightIndex = lightIndex;
    set->light = light;
    set->info = &info;
    set->casterMask = light.cullingMask & cameraInput.layerMask;
    set->excludeLightmapped =
        light.type != kShadowLightArea && light.actuallyLightmapped && light.lightmapping == 1 && cameraInput.forwardPath;

    // The copy brings along the renderer lists and layer mask, then the caster volume replaces the
    // camera's planes. Near corners stay where they are and far corners are pulled in by
    // distanceRatio, for example 150 / 1000 = 0.15, to meet the shortened far plane. The distance
    // mode is switched off because ShadowCasterPasses applies the layer distances.
    set->casterInput = cameraInput;
    bool directional = light.type == kShadowLightDirectional;
    Vector3f lightVector = directional ? light.forward : light.position;
    Plane planes[kMaxCullingPlanes];
    int count = ComputeCasterPlanes(info, info.shadowPlanes, directional, lightVector, nullptr, 1.0f,
                                    info.distanceRatio, planes);
    SetCullingPlanes(set->casterInput, planes, count);
    set->casterInput.distanceMode = kCullDistanceNone;
    if (directional)
        set->casterInput.lightDirection = -light.forward;
    if (light.type == kShadowLightSpot)
    {
        // Read from right to left: world to light space, then a mirrored z, then the perspective.
        // Changing the order of these calls changes the volume.
        set->spotMatrix.MakePerspectiveFromCotangent(light.spotCotangent, 1e-4f, light.range);
        set->spotMatrix.Scale(Vector3f(1, 1, -1));
        set->spotMatrix.MultiplyAssign(light.worldToLocalNoScale);
        ClipMatrixPlanes(set->spotMatrix, set->spotPlanes);
    }

    for (int k = 0; k < kRendererListCount; ++k)
    {
        // Room for the whole list, since every entry may survive and each range job writes at its
        // own start offset. Empty lists keep a null array.
        uint64_t capacity = cameraInput.rendererLists[k].count;
        set->casterLists[k] = VisibleIndexList{nullptr, 0, capacity};
        if (capacity != 0)
            set->casterLists[k].indices = static_cast<int32_t*>(
                LabelAllocEx(size_t(capacity) * sizeof(int32_t), alignof(int32_t), kMemTempAlloc, 0, __FILE__, __LINE__));
    }
    return set;
}

// Starts the jobs and returns without waiting. With rendering path 0, or with no renderers,
// nothing is started and the lists keep their count of 0.
void CullShadowCasters(ShadowCasterSet& set, int renderingPath)
{
    if (renderingPath == 0)
        return;
    // The batch is told its number of groups up front, so the loop below must add exactly one per
    // non-empty list.
    int groups = CountNonEmptyLists(set.casterInput.rendererLists);
    if (groups == 0)
        return;
    JobBatch::Begin(set.casterJobs, groups);
    for (int k = 0; k < kRendererListCount; ++k)
    {
        uint64_t n = set.casterInput.rendererLists[k].count;
        if (n == 0)
            continue;
        void* memory = LabelAllocEx(sizeof(ShadowCasterJob), alignof(ShadowCasterJob), kMemTempJobAlloc, 0, __FILE__,
                                    __LINE__);
        ShadowCasterJob* job = new (memory) ShadowCasterJob();
        job->set = &set;
        job->listIndex = k;
        job->rangeCount = SplitJobRanges(job->ranges, int(n), kMinimumCastersPerJob);
        JobBatch::AddParallel(set.casterJobs, &CullCasterRange, job, job->rangeCount, JobGroupHandle(),
                              &JoinCasterRanges);
    }
    JobBatch::Submit(set.casterJobs);
}

void WaitForShadowCasterSet(ShadowCasterSet& set) { WaitForJobGroup(set.casterJobs); }

void DestroyShadowCasterSet(ShadowCasterSet* set)
{
    if (set == nullptr)
        return;
    // The jobs write into the index arrays and read the set, so they must be joined before
    // anything is freed.
    WaitForShadowCasterSet(*set);
    for (VisibleIndexList& list : set->casterLists)
        if (list.indices != nullptr)
            LabelFree(list.indices, kMemTempAlloc);
    set->~ShadowCasterSet();
    LabelFree(set, kMemTempAlloc);
}

void CreateAndCullShadowCasterSets(CullOutput& output, const ShadowLight* lights, int lightCount,
                                   const ShadowQuality& quality)
{
    if (output.shadowInfo == nullptr)
        return;
    const int path = output.cullInput.renderingPath;
    // Only non-directional lights depend on this. A directional light still gets its set on path
    // 0, but CullShadowCasters then leaves it empty.
    const bool localShadows = quality.shadows != 0 && path != 0;
    for (int i = 0; i < lightCount; ++i)
    {
        const bool directional = lights[i].type == kShadowLightDirectional;
        if (!directional && !localShadows)
            continue;
        if (lights[i].type == kShadowLightArea)
            continue;
        ShadowCasterSet* set = CreateShadowCasterSet(i, lights[i], *output.shadowInfo, output.cullInput);
        if (set == nullptr)
            continue;
        // The set is recorded in the output before its jobs start; its lightIndex is the position
        // in the lights array given here.
        output.shadowCasterSets.push_back(set);
        CullShadowCasters(*set, path);
    }
}

bool ReceivesShadowsInRange(const CameraShadowCullInfo& info, const AABB& bounds)
{
    if (info.sphereFit == 0)
        return AABBOutsidePlanes(bounds, &info.shadowPlanes[5], 1); // true: outside none of them
    // A box whose centre is inside the sphere certainly overlaps it, which saves the full sphere
    // and box test.
    if (SqrMagnitude(bounds.m_Center - info.fitSphereCenter) < info.fitSphereRadiusSqr)
        return true;
    return SphereOverlapsAABB(bounds, Sphere{info.fitSphereCenter, info.fitSphereRadius});
}

// Without quality settings the defaults of ShadowQuality apply. Build limits come last, so they
// can only lower the level: 2 becomes 1 without soft shadows, and 0 stays 0.
ShadowQuality CurrentShadowQuality()
{
    ShadowQuality quality;
    if (const QualitySettings* settings = QualitySettingsInstance())
    {
        const QualitySetting& level = settings->GetCurrent();
        quality.shadows = level.shadows;
        quality.shadowProjection = level.shadowProjection;
        quality.shadowDistance = level.shadowDistance;
    }
    // A build without shadows draws none; one without soft shadows draws them hard.
    if (!BuildHasShadows())
        quality.shadows = 0;
    else if (!BuildHasSoftShadows())
        quality.shadows = std::min(quality.shadows, 1);
    return quality;
}

ShadowDeviceSupport CurrentShadowDeviceSupport()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ShadowDeviceSupport support;
    support.renderTextures = caps.gles.hasRenderTextures && caps.gles.hasDepthTextures && BuildHasRenderTextures();
    support.nativeShadowMaps = caps.gles.hasShadowSamplers;
    support.lowerApiLevel = caps.gles.isES2;
    return support;
}

bool ShadowsAvailable(int flags, const ShadowDeviceSupport& device, const ShadowQuality& quality)
{
    if (!device.renderTextures)
        return false;
    if (quality.shadows == 0)
        return false;
    // Bit 0 of the flags asks for a positive shadow distance as well; without it the distance is
    // ignored.
    return (flags & 1) == 0 || quality.shadowDistance > 0.0f;
}

bool SoftShadowsAvailable(const ShadowDeviceSupport& device, const ShadowQuality& quality)
{
    if (device.softShadowsOff)
        return false;
    return quality.shadows > 1 && quality.shadowDistance > 0.0f;
}

// Leaves exactly one of SHADOWS_SCREEN, SHADOWS_CUBE and SHADOWS_DEPTH enabled. Screen space takes
// precedence over the light type, so a directional light drawn that way gets SCREEN and otherwise
// DEPTH.
void SelectShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, bool screenSpace,
                          bool softAllowed, const ShadowDeviceSupport& device, const ShadowQuality& quality)
{
    const ShaderKeyword off = ShaderKeywordMap::Create("SHADOWS_OFF");
    const ShaderKeyword depth = ShaderKeywordMap::Create("SHADOWS_DEPTH");
    const ShaderKeyword screen = ShaderKeywordMap::Create("SHADOWS_SCREEN");
    const ShaderKeyword cube = ShaderKeywordMap::Create("SHADOWS_CUBE");
    const ShaderKeyword soft = ShaderKeywordMap::Create("SHADOWS_SOFT");
    const ShaderKeyword splitSpheres = ShaderKeywordMap::Create("SHADOWS_SPLIT_SPHERES");
    const ShaderKeyword native = ShaderKeywordMap::Create("SHADOWS_NATIVE");

    keywords.Disable(off);
    keywords.Disable(soft);
    keywords.Disable(native);
    if (shadowType == 2 && softAllowed)
        keywords.Enable(soft);

    if (lightType == kShadowLightDirectional && shadowType != 0 && quality.shadowProjection == 1)
        keywords.Enable(splitSpheres);
    else
    {
        keywords.Disable(splitSpheres);
        keywords.Disable(native);
        keywords.Disable(off);
    }

    // SOFT and SPLIT_SPHERES keep what was decided above; everything else is cleared, so the
    // branches below only have to enable.
    keywords.Disable(off);
    keywords.Disable(depth);
    keywords.Disable(screen);
    keywords.Disable(cube);
    keywords.Disable(native);
    if (screenSpace)
    {
        keywords.Enable(screen);
        // Native sampling in screen space also needs the higher API level, while the depth case
        // below needs only the shadow samplers.
        if (device.nativeShadowMaps && !device.lowerApiLevel)
            keywords.Enable(native);
    }
    else if (lightType == kShadowLightPoint)
        keywords.Enable(cube);
    else
    {
        keywords.Enable(depth);
        if (device.nativeShadowMaps)
            keywords.Enable(native);
    }
}

void ResetShadowKeywords(ShaderKeywordSet& keywords)
{
    // The keywords are looked up once, on the first call, and reused afterwards.
    static const ShaderKeyword kOff = ShaderKeywordMap::Create("SHADOWS_OFF");
    static const ShaderKeyword kOthers[] = {
        ShaderKeywordMap::Create("SHADOWS_DEPTH"),         ShaderKeywordMap::Create("SHADOWS_SCREEN"),
        ShaderKeywordMap::Create("SHADOWS_CUBE"),          ShaderKeywordMap::Create("SHADOWS_SOFT"),
        ShaderKeywordMap::Create("SHADOWS_SPLIT_SPHERES"), ShaderKeywordMap::Create("SHADOWS_NATIVE"),
        ShaderKeywordMap::Create("SHADOWS_SINGLE_CASCADE")};
    keywords.Enable(kOff);
    for (ShaderKeyword keyword : kOthers)
        keywords.Disable(keyword);
}
