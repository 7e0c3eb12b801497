// Light culling and the per-object light lists of one camera (see LightCulling.h).
//
// Sections: gathering; directional lights; positional visibility (jobs); positional records;
// per-object light lists (job); the culling step.

#include "Runtime/Lighting/LightCulling.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Rendering/Environment/LightFalloff.h"
#include "Services/Logging/Logging.h"
#include "Services/Threads/JobScheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Lower bound on lights per range, so a handful of lights stays in one range, which RunRanges runs
// on the calling thread.
constexpr int kMinLightsPerCullingJob = 16;
// Sizes the fixed per-range arrays in both job structs, so SplitJobRanges must not return more
// ranges than this.
constexpr int kMaxJobRanges = 16;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Runs function(data, i) for each range: as one job group when there are workers and more than
// one range, else here. Every range is done when it returns.
void RunRanges(JobForEachFunc* function, void* data, int rangeCount)
{
    // Waiting on the group before returning lets the caller read the ranges' results, and free
    // data, right after the call.
    if (rangeCount > 1 && HasJobScheduler())
    {
        JobGroupHandle handle;
        SubmitParallelJob(handle, function, data, rangeCount, nullptr);
        WaitForJobGroup(handle);
        return;
    }
    for (int i = 0; i < rangeCount; ++i)
        function(data, static_cast<unsigned>(i));
}

// Signed distance along the view direction, positive in front. With direction (0,0,-1), the camera
// at z = 5 and p at z = -5, it is 5 - (-5) = 10.
float ViewDepth(const LightCullingCamera& camera, const Vector3f& p)
{
    return Dot(camera.viewDirection, p) - Dot(camera.viewDirection, camera.position);
}
} // namespace

// The result borrows the culling planes and the shadow info by pointer, so the output must outlive
// it, including while the visibility jobs run.
LightCullingCamera LightCullingCameraOf(const CullOutput& output)
{
    LightCullingCamera camera;
    camera.planes = output.cullInput.cullingPlanes;
    camera.planeCount = output.cullInput.planeCount;
    camera.cullingMask = output.cullInput.layerMask;
    camera.worldToClip = output.cullInput.cullMatrix;
    camera.position = output.cullInput.viewPosition;
    // Without shadow info the struct's defaults stay. Its shadow distance of 0 is below its near
    // clip, so PositionalRecord then gives no light shadows.
    if (const CameraShadowCullInfo* info = output.shadowInfo)
    {
        camera.viewDirection = info->viewDirection;
        camera.nearClip = info->nearClip;
        camera.farClip = info->farClip;
        camera.shadowDistance = info->shadowDistance;
        camera.shadowSphereEnabled = info->sphereFit != 0;
        camera.shadowSphere = Sphere{info->fitSphereCenter, info->fitSphereRadius};
        camera.shadowInfo = info;
    }
    return camera;
}

// ---- gathering ----

void GatherLightsForCulling(LightCullingInput& input, const LightCullingCamera& camera)
{
    for (Light* light : LightManager::Get().Lights())
    {
        if (!light->PassesCullingTest(camera.cullingMask))
            continue;
        switch (light->GetType())
        {
        case kLightDirectional:
            input.directional.push_back(light);
            break;
        case kLightSpot:
        case kLightPoint:
        {
            // The sphere is centred on the light itself, so a spot needs more than its range to
            // take in the wide end of its cone: range 10 with secant 1.25 gives radius 12.5.
            const float radius = light->GetType() == kLightSpot ? light->GetRange() * light->GetSpotSecant()
                                                                : light->GetRange();
            input.positional.push_back(light);
            input.spheres.push_back(Sphere{light->GetWorldPosition(), radius});
            input.shadowFlags.push_back(light->GetDrawnShadowType() != 0 ? 1 : 0);
            Matrix4x4f lightToWorld;
            // A matrix that cannot be inverted is replaced by the identity, because skipping the
            // push would shift the matrices of all later lights.
            if (!InvertAffineMatrix4x4(&light->GetWorldToLightMatrix(), &lightToWorld))
                lightToWorld.MakeIdentity();
            input.lightToWorld.push_back(lightToWorld);
            break;
        }
        default:
            OLVEX_ERROR_OBJECT(light->GetInstanceID(), "Unsupported light type");
            break;
        }
    }
}

// ---- directional lights ----

namespace
{
// Value 1 has effects later: such a light is skipped for lightmapped renderers, and its positional
// record goes off screen unless it has shadows. Value 2 marks the other baked cases and 0 a light
// that is not lightmapped.
int32_t BakeTypeOf(const Light& light)
{
    if (light.GetType() == kLightBakeOnly)
        return 2;
    if (light.IsActuallyLightmapped())
        return light.GetLightmapping() == 1 ? 1 : 2;
    return 0;
}

// Fills what directional and positional records share. Bounds, the screen rectangle and the shadow
// and visibility flags are left to the callers.
ActiveLight RecordOf(Light& light)
{
    ActiveLight record{};
    record.light = &light;
    record.shadowCasterSet = nullptr;
    record.bakeType = BakeTypeOf(light);
    record.cullingMask = light.GetCullingMask();
    // A cookie ID that no longer resolves to an object counts as no cookie.
    record.hasCookie = light.GetCookie() != 0 && static_cast<Object*>(PPtr<Object>(light.GetCookie())) != nullptr;
    record.renderMode = light.GetRenderMode();
    record.type = light.GetType();
    record.importance = light.GetImportance();
    // Full strength by default; AddPositionalLights replaces it for off-screen lights.
    record.fade = 1.0f;
    record.shadowType = light.GetDrawnShadowType();
    record.shadowStrength = light.GetShadows().m_Strength;
    record.instanceID = light.GetInstanceID();
    return record;
}
} // namespace

// Picks the main light by importance and appends it before the others. CullLightsForCamera calls
// this on an empty list, so the main light becomes record 0. If every light has render mode 2
// there is no main light, and all are added in list order.
void AddDirectionalLights(const std::vector<Light*>& directional, ActiveLights& out)
{
    Light* main = nullptr;
    float best = -1.0f;
    for (Light* light : directional)
    {
        if (light->GetRenderMode() == 2)
            continue;
        // Casting shadows outweighs a moderate lead in importance: a shadowed light of importance
        // 1 scores 16 and beats an unshadowed one of importance 8.
        const float importance = light->GetImportance() * (light->GetDrawnShadowType() != 0 ? 16.0f : 1.0f);
        // The strict comparison keeps the earliest light on a tie, and starting from -1 lets a
        // light of importance 0 win.
        if (importance > best)
        {
            best = importance;
            main = light;
        }
    }
    auto add = [&out](Light& light) {
        ActiveLight record = RecordOf(light);
        record.shadows = true;
        record.onScreen = true;
        // A directional light has no extent, so it gets infinite bounds and, below, the whole
        // viewport as its rectangle.
        record.bounds = AABB{Vector3f(0, 0, 0), Vector3f(kInfinity, kInfinity, kInfinity)};
        record.screenRect = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
        out.lights.push_back(record);
        ++out.directionalCount;
        if (light.GetDrawnShadowType() != 0)
            out.anyDirectionalShadows = true;
    };
    if (main != nullptr)
    {
        add(*main);
        out.hasMainLight = true;
    }
    // The main light is already in the list, so it is skipped here to avoid a second record.
    for (Light* light : directional)
        if (light != main)
            add(*light);
}

// ---- positional visibility ----

bool ComputeLightScreenRect(const Light& light, const Matrix4x4f& lightToWorld, const LightCullingCamera& camera,
                            Rectf& out)
{
    // A point light is bounded by the six faces of a cube, a spot by the base and four sides of a
    // pyramid. The vertex arrays sit outside both branches because the polygons refer to them
    // until the clipping call.
    const float range = light.GetRange();
    Vector3f points[8];
    ClipPolygon polygons[6];
    int polygonCount = 0;
    Vector3f faces[6][4];
    Vector3f triangles[4][3];
    if (light.GetType() == kLightPoint)
    {
        const Vector3f c = light.GetWorldPosition();
        for (int i = 0; i < 8; ++i)
            points[i] = c + Vector3f((i & 1) ? range : -range, (i & 2) ? range : -range, (i & 4) ? range : -range);
        // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z.
        static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                faces[f][k] = points[kFaces[f][k]];
            polygons[polygonCount++] = ClipPolygon{faces[f], 4};
        }
    }
    else
    {
        // Point 0 is the apex shared by the four side triangles, and points 1 to 4 are the base
        // corners.
        SpotPyramidPoints(lightToWorld, range, light.GetSpotCotangent(), points);
        for (int k = 0; k < 4; ++k)
            faces[0][k] = points[1 + k];
        polygons[polygonCount++] = ClipPolygon{faces[0], 4};
        for (int side = 0; side < 4; ++side)
        {
            triangles[side][0] = points[0];
            triangles[side][1] = points[1 + side];
            // The remainder closes the ring: side 3 joins base corner 4 to corner 1.
            triangles[side][2] = points[1 + (side + 1) % 4];
            polygons[polygonCount++] = ClipPolygon{triangles[side], 3};
        }
    }
    const Vector3f& n = camera.viewDirection;
    const float b = Dot(n, camera.position) + camera.nearClip;
    // The clip plane lies slightly beyond the near plane, by an amount that grows with the
    // coordinates so that rounding cannot swallow it. With the camera at the origin, near clip 0.3
    // and range 10, b is 0.3 and the offset is 0.0001 * 10.3 = 0.00103.
    const Plane nearPlane{n, -(b + 1e-4f * (range + std::fabs(b)))};
    // Starting inverted lets the first point set both bounds. If clipping leaves no point, minimum
    // stays above maximum and the function returns false.
    Vector3f minimum(kInfinity, kInfinity, kInfinity), maximum(-kInfinity, -kInfinity, -kInfinity);
    ClippedPolygonsClipBounds(polygons, polygonCount, nearPlane, camera.worldToClip, minimum, maximum);
    // Maps clip coordinates from -1..1 to 0..1: x from -0.5 to 0.5 becomes a left edge of 0.25 and
    // a width of 0.5.
    out = Rectf{(minimum.x + 1.0f) * 0.5f, (minimum.y + 1.0f) * 0.5f, (maximum.x - minimum.x) * 0.5f,
                (maximum.y - minimum.y) * 0.5f};
    // One positive extent is enough to be valid, so a light seen edge-on is not taken for one
    // behind the camera. AddPositionalLights then drops it for having a rectangle without area.
    return minimum.x < maximum.x || minimum.y < maximum.y;
}

namespace
{
// Shared by all ranges of one culling pass. Each range appends to the vectors at its own index, so
// the workers need no lock.
struct VisibilityJob
{
    const LightCullingInput* input;
    const LightCullingCamera* camera;
    LightCullingResult* result;
    JobRange ranges[kMaxJobRanges];
    std::vector<int32_t> visible[kMaxJobRanges];
    std::vector<int32_t> nearLights[kMaxJobRanges];
    std::vector<float> nearFades[kMaxJobRanges];
};

void CullVisibilityRange(void* data, unsigned index)
{
    VisibilityJob& job = *static_cast<VisibilityJob*>(data);
    const LightCullingCamera& camera = *job.camera;
    const JobRange& range = job.ranges[index];
    for (uint64_t i = range.start; i < range.start + range.count; ++i)
    {
        const Sphere& sphere = job.input->spheres[i];
        const float d = PointOutsideDistance(sphere.center, camera.planes, camera.planeCount);
        const float r = sphere.radius;
        // Sorts a light by how far its centre lies outside the planes. For radius 10, distance 4
        // is visible, 15 is a near light, and 20 or more is dropped.
        if (r > d)
        {
            job.visible[index].push_back(static_cast<int32_t>(i));
            Rectf rect;
            const bool valid = ComputeLightScreenRect(*job.input->positional[i], job.input->lightToWorld[i], camera, rect);
            // Ranges do not overlap and both arrays were sized beforehand, so workers write
            // separate elements and nothing reallocates under them.
            job.result->rectangles[i] = rect;
            job.result->rectangleValid[i] = valid ? 1 : 0;
        }
        else if (d < 2.0f * r)
        {
            job.nearLights[index].push_back(static_cast<int32_t>(i));
            // Falls from 1 where the sphere just touches the view towards 0 one radius further
            // out: radius 10 at distance 15 gives 1 - 5 / 10 = 0.5. A zero radius cannot get here,
            // since no distance is both at least r and below 2r.
            job.nearFades[index].push_back(1.0f - (d - r) / r);
        }
    }
}
} // namespace

void CullPositionalLights(const LightCullingInput& input, const LightCullingCamera& camera, LightCullingResult& out)
{
    const int count = static_cast<int>(input.positional.size());
    out.visible.clear();
    out.nearLights.clear();
    out.nearFades.clear();
    // Both arrays must have their full size before the jobs start, because the workers write by
    // light index.
    out.rectangles.assign(count, Rectf{});
    out.rectangleValid.assign(count, 0);
    if (count == 0)
        return;
    VisibilityJob* job = new VisibilityJob();
    job->input = &input;
    job->camera = &camera;
    job->result = &out;
    const int ranges = SplitJobRanges(job->ranges, count, kMinLightsPerCullingJob);
    RunRanges(&CullVisibilityRange, job, ranges);
    // Joined in range order, so the lists do not depend on how the lights were split.
    for (int r = 0; r < ranges; ++r)
    {
        out.visible.insert(out.visible.end(), job->visible[r].begin(), job->visible[r].end());
        out.nearLights.insert(out.nearLights.end(), job->nearLights[r].begin(), job->nearLights[r].end());
        out.nearFades.insert(out.nearFades.end(), job->nearFades[r].begin(), job->nearFades[r].end());
    }
    // RunRanges has waited for every range, so no worker still uses the job.
    delete job;
}

// ---- positional records ----

namespace
{
// The record of positional light i, on screen with its rectangle when given one, unless the rules
// below move it out of the view.
ActiveLight PositionalRecord(const LightCullingInput& input, int i, const LightCullingCamera& camera,
                             const Rectf* rect)
{
    Light& light = *input.positional[i];
    const Sphere& sphere = input.spheres[i];
    ActiveLight record = RecordOf(light);
    if (rect != nullptr)
    {
        record.onScreen = true;
        record.screenRect = *rect;
    }
    record.lightIndex = i;
    record.position = light.GetWorldPosition();
    record.range = light.GetRange();
    const float u = ViewDepth(camera, sphere.center);
    // Smallest depth the sphere can reach. It is compared with the shadow distance below, after
    // spots have tightened it.
    float nearest = u - sphere.radius;
    bool beyondFar = false;
    if (light.GetType() == kLightPoint)
    {
        // The factors all lean towards reporting an intersection. With near clip 0.3, radius 10
        // and centre depth 12, the sphere starts at depth 2, yet 12 - 12.7 = -0.7 still counts as
        // touching the near plane.
        record.intersectsNear = camera.nearClip * 1.001f >= u - 1.27f * sphere.radius;
        record.intersectsFar = camera.farClip * 0.999f <= u + 1.27f * sphere.radius;
        record.bounds = AABB{sphere.center, Vector3f(sphere.radius, sphere.radius, sphere.radius)};
    }
    else
    {
        Vector3f points[5];
        SpotPyramidPoints(input.lightToWorld[i], light.GetRange(), light.GetSpotCotangent(), points);
        float low = kInfinity, high = -kInfinity;
        Vector3f boxMin = points[0], boxMax = points[0];
        // One pass over the five pyramid points gives both the spot's depth interval and its
        // world-space box.
        for (const Vector3f& p : points)
        {
            const float depth = ViewDepth(camera, p);
            low = std::min(low, depth);
            high = std::max(high, depth);
            for (int a = 0; a < 3; ++a)
            {
                boxMin[a] = std::min(boxMin[a], p[a]);
                boxMax[a] = std::max(boxMax[a], p[a]);
            }
        }
        record.intersectsNear = camera.nearClip * 1.001f >= low;
        record.intersectsFar = camera.farClip * 0.999f <= high;
        // Both values are lower bounds on the spot's depth, so the larger is the tighter. A spot
        // pointing away from the camera with its apex at depth 20 and sphere radius 12 starts at
        // 20, not at 8.
        nearest = std::max(low, u - sphere.radius);
        beyondFar = camera.farClip < nearest;
        record.bounds = AABB{(boxMin + boxMax) * 0.5f, (boxMax - boxMin) * 0.5f};
    }
    // A light needs shadows only if some of it may lie within the shadow distance, and that
    // distance must itself reach past the near plane.
    bool shadows = input.shadowFlags[i] != 0 && nearest < camera.shadowDistance && camera.shadowDistance > camera.nearClip;
    if (shadows && camera.shadowSphereEnabled)
    {
        const float reach = sphere.radius + camera.shadowSphere.radius;
        // Compares squared distances to avoid a root: radii 10 and 50 touch up to a squared
        // distance of 3600. The finer range test runs only after this passes, and is skipped when
        // there is no shadow info.
        shadows = SqrMagnitude(sphere.center - camera.shadowSphere.center) <= reach * reach &&
                  (camera.shadowInfo == nullptr || ReceivesShadowsInRange(*camera.shadowInfo, record.bounds));
    }
    record.shadows = shadows;
    // Only the flag and the rectangle change here. AddPositionalLights still appends the record to
    // the on-screen section and counts it there, so the section counts keep matching the list
    // layout.
    if (beyondFar || (record.bakeType == 1 && !shadows))
    {
        record.onScreen = false;
        record.screenRect = Rectf{};
    }
    return record;
}

void CountRecord(ActiveLights& out, int type, bool offScreen)
{
    if (type == kLightSpot)
        ++(offScreen ? out.offScreenSpotCount : out.onScreenSpotCount);
    else
        ++(offScreen ? out.offScreenPointCount : out.onScreenPointCount);
}
} // namespace

// Appends on-screen spots, on-screen points, off-screen spots and off-screen points, in that
// order, after the directional lights. The counts mark the section borders, and
// BuildPerObjectLightLists computes its off-screen start from them.
void AddPositionalLights(const LightCullingInput& input, const LightCullingCamera& camera,
                         const LightCullingResult& result, ActiveLights& out)
{
    out.lights.reserve(out.lights.size() + input.positional.size());
    // Copies, because visible lights without a valid rectangle are appended below while the result
    // stays const. The two vectors must grow together.
    std::vector<int32_t> offScreen(result.nearLights);
    std::vector<float> offScreenFades(result.nearFades);
    for (const int type : {kLightSpot, kLightPoint})
    {
        for (const int32_t i : result.visible)
        {
            if (input.positional[i]->GetType() != type)
                continue;
            if (!result.rectangleValid[i])
            {
                // The sphere reaches the view but nothing of the light lies in front of the near
                // plane. It can still light visible objects, so it is kept off screen at full
                // fade.
                offScreen.push_back(i);
                offScreenFades.push_back(1.0f);
                continue;
            }
            const Rectf& rect = result.rectangles[i];
            // The negated form also rejects NaN extents. Such a light gets no record at all, not
            // even an off-screen one.
            if (!(rect.width > 1e-5f && rect.height > 1e-5f))
                continue;
            out.lights.push_back(PositionalRecord(input, i, camera, &rect));
            CountRecord(out, type, false);
        }
    }
    for (const int type : {kLightSpot, kLightPoint})
    {
        for (size_t k = 0; k < offScreen.size(); ++k)
        {
            const int32_t i = offScreen[k];
            if (input.positional[i]->GetType() != type)
                continue;
            ActiveLight record = PositionalRecord(input, i, camera, nullptr);
            record.offScreen = true;
            record.fade = offScreenFades[k];
            out.lights.push_back(record);
            CountRecord(out, type, true);
        }
    }
}

// ---- per-object light lists ----

namespace
{
constexpr int kPairsPerListJob = 500;
// Only a guess for reserving memory; a range with more hits grows its vector.
constexpr int kHitsPerRenderer = 5;

// Allocated by BuildPerObjectLightLists and deleted by CompleteObjectLists. It points into the
// CullOutput, so the output's renderers and light records must stay in place until the job is
// joined.
struct ObjectListJob
{
    const VisibleRendererRecord* renderers;
    int rendererCount;
    const ActiveLights* lights;
    int offScreenStart; // records from here on are off-screen
    int mode;
    int rangeCount;
    JobRange ranges[kMaxJobRanges];
    std::vector<ObjectLightHit> hits[kMaxJobRanges];
    std::vector<int32_t> offsets; // per renderer: its first hit within its range's list
    std::vector<uint8_t> selected; // per renderer: it gets lights (read on the workers)
    CullOutput* output;
};

// On the deferred paths the loops light what they draw themselves; only what they leave to the
// forward loop needs candidate lights: a transparent queue, or a shader without the path's pass.
bool TakesForwardLights(const BaseRenderer& renderer, int mode)
{
    if (mode < 2)
        return true;
    const int path = mode == 2 ? Tintlore::kRenderPathLightPrepass : Tintlore::kRenderPathDeferred;
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        Material* material = PPtr<Material>(renderer.GetMaterial(i));
        // An empty material slot is judged by the default material; if that is missing too, the
        // slot is ignored.
        if (material == nullptr)
            material = Material::DefaultMaterialInstance();
        if (material == nullptr)
            continue;
        // Queue 2501 and above takes forward lights whatever its shader offers, while 2500 still
        // depends on the pass lookup below.
        if (material->RenderQueue() > 2500)
            return true;
        const Shader* shader = material->ShaderOrDefault();
        const Tintlore::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime->pathSubShader[path] < 0)
            return true;
    }
    // Every material is handled by the path itself. A renderer without materials also ends here
    // and gets no lights.
    return false;
}

// Orders one renderer's hits, best first. Both branches are stable, so equal scores keep the
// record order and the result does not vary with the length of the list.
void SortByScore(ObjectLightHit* hits, int count)
{
    auto better = [](const ObjectLightHit& a, const ObjectLightHit& b) { return a.score > b.score; };
    if (count <= 16)
    {
        for (int i = 1; i < count; ++i)
        {
            const ObjectLightHit value = hits[i];
            int j = i;
            for (; j > 0 && better(value, hits[j - 1]); --j)
                hits[j] = hits[j - 1];
            hits[j] = value;
        }
        return;
    }
    std::stable_sort(hits, hits + count, better);
}

// Rejects on world boxes first, then tests the renderer's local box against the planes of the
// spot's frustum.
bool SpotTouchesRenderer(const ActiveLight& record, const TransformInfo& transform)
{
    if (!AABBsOverlap(transform.worldAABB, record.bounds))
        return false;
    const Light& light = *record.light;
    Matrix4x4f projection;
    // The near distance scales with the range but never falls below 0.0001, as a perspective
    // matrix needs it above zero: range 100 gives 0.001, range 5 gives 0.0001.
    projection.MakePerspective(light.GetSpotAngle(), 1.0f, std::max(light.GetRange() * 0.00001f, 0.0001f),
                               light.GetRange());
    Matrix4x4f view;
    view.MakeScale(Vector3f(1.0f, 1.0f, -1.0f));
    view.MultiplyAssign(light.GetWorldToLightMatrix());
    projection.MultiplyAssign(view);
    // With the renderer's world matrix multiplied in last, the extracted planes are in its local
    // space, so the local box is tested without being transformed.
    projection.MultiplyAssign(transform.worldMatrix);
    Plane planes[6];
    ClipMatrixPlanes(projection, planes);
    return AABBOutsidePlanes(transform.localAABB, planes, 6); // true: outside none of them
}

// The world box test is the cheaper filter; the second test uses the local box with its matrix,
// which follows a rotated renderer more closely.
bool PointTouchesRenderer(const ActiveLight& record, const TransformInfo& transform)
{
    const Sphere sphere{record.position, record.range};
    return SphereOverlapsAABB(transform.worldAABB, sphere) &&
           SphereOverlapsTransformedAABB(transform.localAABB, transform.worldMatrix, transform.transformType, sphere);
}

void BuildObjectListRange(void* data, unsigned index)
{
    ObjectListJob& job = *static_cast<ObjectListJob*>(data);
    const JobRange& range = job.ranges[index];
    std::vector<ObjectLightHit>& hits = job.hits[index];
    hits.reserve(range.count * kHitsPerRenderer);
    const ActiveLights& lights = *job.lights;
    const int lightCount = static_cast<int>(lights.Count());
    for (uint64_t r = range.start; r < range.start + range.count; ++r)
    {
        // Set before any skip, so a renderer without lights still has a valid, empty span. The
        // offset counts from the start of this range's hits until CompleteObjectLists shifts it.
        job.offsets[r] = static_cast<int32_t>(hits.size());
        const VisibleRendererRecord& node = job.renderers[r];
        const BaseRenderer* renderer = node.renderer;
        uint8_t& offScreenFlag = job.output->objectOffScreenLights[r];
        offScreenFlag = 0;
        if (renderer == nullptr || job.selected[r] == 0)
            continue;
        const uint32_t layerBit = 1u << renderer->GetLayer();
        // Indices 0xFFFE and 0xFFFF mean that the renderer has no lightmap.
        const bool lightmapped = renderer->m_LightmapIndex < 0xFFFE;
        const size_t first = hits.size();
        for (int i = 0; i < lightCount; ++i)
        {
            const ActiveLight& record = lights.lights[i];
            // Lights with bake type 1 are left out for lightmapped renderers but still light the
            // others.
            if ((layerBit & record.cullingMask) == 0 || (lightmapped && record.bakeType == 1))
                continue;
            float score = record.importance;
            if (record.type == kLightDirectional)
            {
                if (record.light->GetDrawnShadowType() != 0)
                    score *= 16.0f;
            }
            else
            {
                const bool touches = record.type == kLightSpot ? SpotTouchesRenderer(record, node.transform)
                                                               : PointTouchesRenderer(record, node.transform);
                if (!touches)
                    continue;
                // Uses the distance to the centre of the renderer's box, so a large renderer
                // touched at its edge scores the light low but keeps it.
                score *= record.light->AttenuateApprox(SqrMagnitude(record.position - node.transform.worldAABB.m_Center));
            }
            // Added after the scaling, so neither distance nor shadows change the render mode's
            // share. The clamp keeps the mode within 0 to 2.
            score += LightConstant(std::clamp(record.renderMode, 0, 2));
            hits.push_back(ObjectLightHit{i, score});
            if (i >= job.offScreenStart)
                offScreenFlag = 1;
        }
        // Sorts just this renderer's slice. The pointer is taken only now because push_back may
        // have moved the storage.
        SortByScore(hits.data() + first, static_cast<int>(hits.size() - first));
    }
}

// Joins the ranges in order into the output and frees the job.
void CompleteObjectLists(void* data)
{
    ObjectListJob* job = static_cast<ObjectListJob*>(data);
    CullOutput& output = *job->output;
    size_t total = 0;
    for (int r = 0; r < job->rangeCount; ++r)
        total += job->hits[r].size();
    // Elements start uninitialized, which holds because the loops below write every hit and every
    // offset.
    output.objectLightHits.resize_uninitialized(total);
    output.objectLightOffsets.resize_uninitialized(static_cast<size_t>(job->rendererCount) + 1);
    size_t copied = 0;
    for (int r = 0; r < job->rangeCount; ++r)
    {
        const JobRange& range = job->ranges[r];
        for (uint64_t i = range.start; i < range.start + range.count; ++i)
            output.objectLightOffsets[i] = job->offsets[i] + static_cast<int32_t>(copied);
        std::copy(job->hits[r].begin(), job->hits[r].end(), output.objectLightHits.begin() + copied);
        copied += job->hits[r].size();
    }
    // The extra last entry closes the final span, so the hits of renderer i run from offset i up
    // to offset i + 1 for every i.
    output.objectLightOffsets[job->rendererCount] = static_cast<int32_t>(total);
    delete job;
}

void BuildObjectListsInJob(void* data, unsigned index) { BuildObjectListRange(data, index); }
} // namespace

void BuildPerObjectLightLists(CullOutput& output, int mode)
{
    const int rendererCount = static_cast<int>(output.visibleRenderers.size());
    const int lightCount = static_cast<int>(output.activeLights.Count());
    if (rendererCount == 0 || lightCount == 0)
        return;
    ObjectListJob* job = new ObjectListJob();
    job->renderers = output.visibleRenderers.data();
    job->rendererCount = rendererCount;
    job->lights = &output.activeLights;
    const ActiveLights& lights = output.activeLights;
    job->offScreenStart = lights.directionalCount + lights.onScreenSpotCount + lights.onScreenPointCount;
    job->mode = mode;
    job->output = &output;
    job->offsets.resize(rendererCount);
    // Materials and shaders are read here, on the main thread, never on the workers.
    job->selected.resize(rendererCount);
    for (int r = 0; r < rendererCount; ++r)
    {
        const BaseRenderer* renderer = output.visibleRenderers[r].renderer;
        job->selected[r] = renderer != nullptr && TakesForwardLights(*renderer, mode) ? 1 : 0;
    }
    // Sized before submission, since the workers write one flag per renderer.
    output.objectOffScreenLights.resize_uninitialized(rendererCount);
    // About 500 light-renderer pairs per job.
    const int c = static_cast<int>((static_cast<int64_t>(lightCount) * rendererCount + kPairsPerListJob - 1) /
                                   kPairsPerListJob);
    // With more jobs than renderers the division gives 0, so at least one renderer per job is
    // enforced: 2000 lights and 3 renderers give 3 / 12 = 0, raised to 1.
    const int perJob = std::max(1, c != 0 ? rendererCount / c : 0);
    job->rangeCount = SplitJobRanges(job->ranges, rendererCount, perJob);
    if (HasJobScheduler())
    {
        // From here on the job belongs to the scheduler and CompleteObjectLists frees it, so it
        // must not be touched after this call.
        SubmitParallelJob(output.objectLightsJob, &BuildObjectListsInJob, job, job->rangeCount, &CompleteObjectLists);
        return;
    }
    // Without a scheduler the same range and completion functions run in turn, and the lists are
    // ready on return.
    for (int r = 0; r < job->rangeCount; ++r)
        BuildObjectListRange(job, static_cast<unsigned>(r));
    CompleteObjectLists(job);
}

// ---- shadow casters ----

ShadowLight ShadowLightOf(const Light& light)
{
    ShadowLight out;
    out.type = light.GetType();
    out.position = light.GetWorldPosition();
    out.forward = light.GetWorldForward();
    out.range = light.GetRange();
    out.cullingMask = light.GetCullingMask();
    out.shadowType = light.GetDrawnShadowType();
    out.lightmapping = light.GetLightmapping();
    out.actuallyLightmapped = light.IsActuallyLightmapped();
    out.spotCotangent = light.GetSpotCotangent();
    out.worldToLocalNoScale = light.GetWorldToLightMatrix();
    return out;
}

void CullShadowCastersOfLights(CullOutput& output, const ShadowDeviceSupport& device)
{
    if (output.shadowInfo == nullptr || !ShadowsAvailable(0, device, output.shadowQuality))
        return;
    // One entry per culled light, so a set's light index is the light's record index; lights that
    // cannot shadow this frame get shadow type 0 and no set.
    ActiveLights& lights = output.activeLights;
    std::vector<ShadowLight> shadowLights(lights.Count());
    for (size_t i = 0; i < lights.Count(); ++i)
    {
        const ActiveLight& record = lights.lights[i];
        shadowLights[i] = ShadowLightOf(*record.light);
        // The entry is disabled, not removed, because removing it would shift the indices of the
        // lights behind it.
        if (!record.shadows || record.offScreen)
            shadowLights[i].shadowType = 0;
    }
    // Remembers where the new sets begin, so sets already in the output are not linked to this
    // camera's records.
    const size_t first = output.shadowCasterSets.size();
    CreateAndCullShadowCasterSets(output, shadowLights.data(), static_cast<int>(shadowLights.size()),
                                  output.shadowQuality);
    for (size_t i = first; i < output.shadowCasterSets.size(); ++i)
        lights.lights[output.shadowCasterSets[i]->lightIndex].shadowCasterSet = output.shadowCasterSets[i];
}

// ---- the culling step ----

void CullLightsForCamera(CullOutput& output)
{
    ActiveLights& lights = output.activeLights;
    // Clearing comes before the early return, so a camera without shadow info ends up with no
    // lights instead of those from an earlier run.
    lights.Clear();
    if (output.shadowInfo == nullptr)
        return;
    const LightCullingCamera camera = LightCullingCameraOf(output);
    LightCullingInput input;
    GatherLightsForCulling(input, camera);
    lights.lights.reserve(input.directional.size() + input.positional.size());
    AddDirectionalLights(input.directional, lights);
    LightCullingResult result;
    CullPositionalLights(input, camera, result);
    // Must follow the directional lights, since the record sections are found by position in the
    // list.
    AddPositionalLights(input, camera, result, lights);
    // Links the caster sets into the records, so it has to finish before the list job starts
    // reading them.
    CullShadowCastersOfLights(output, CurrentShadowDeviceSupport());
    // Comes last because its workers may still read the light records after this function returns;
    // nothing may change them until the job is joined.
    BuildPerObjectLightLists(output, output.cullInput.renderingPath);
}

void InstallLightCulling() { SetLightCullingStep(&CullLightsForCamera); }
