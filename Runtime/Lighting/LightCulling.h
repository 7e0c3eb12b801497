#pragma once
// Light culling and the per-object light lists of one camera.
//
// Culling turns the light manager's list into the camera's ActiveLights: the directional lights
// (the main one first), the spot and point lights whose spheres reach the view with their screen
// rectangles, and the lights just outside it with a distance fade. The per-object lists then give
// every visible renderer the lights that touch it, scored and sorted best first. Both run their
// per-light and per-renderer work as job ranges joined in range order, so the results do not
// depend on the number of workers.
//
// Threads: the functions below run on the main thread; the visibility and list jobs read the
// lights, renderers and camera data and write only their own range's output. The list job may
// still run when CullLightsForCamera returns (CullOutput::WaitForObjectLights joins it).
// Failures: "Unsupported light type" for a listed light of another kind than 0, 1 or 2 when
// gathering (the light is skipped).

#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Cameras/ShadowCulling.h"
#include "Runtime/Rendering/Environment/LightManager.h"

#include <cstdint>
#include <vector>

// What culling reads of the camera.
struct LightCullingCamera
{
    const Plane* planes = nullptr; // the culling planes (inside: signed distance >= 0)
    int planeCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Matrix4x4f worldToClip;
    Vector3f position;
    Vector3f viewDirection{0, 0, -1};
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 0.0f;
    bool shadowSphereEnabled = false;
    Sphere shadowSphere{};
    const CameraShadowCullInfo* shadowInfo = nullptr; // for ReceivesShadowsInRange; may be null
};

// The lights gathered for one camera, in light-list order.
struct LightCullingInput
{
    std::vector<Light*> directional;
    std::vector<Light*> positional;
    std::vector<Sphere> spheres;        // per positional light: position, range (x secant for spots)
    std::vector<int32_t> shadowFlags;   // per positional light: 1 when it casts shadows
    std::vector<Matrix4x4f> lightToWorld; // per positional light, without scale
};

// Per positional light, what the visibility jobs found.
struct LightCullingResult
{
    std::vector<int32_t> visible;          // indices into the positional list, in list order
    std::vector<Rectf> rectangles;         // per positional light
    std::vector<uint8_t> rectangleValid;   // per positional light
    std::vector<int32_t> nearLights;       // just outside: indices ...
    std::vector<float> nearFades;          // ... and their fades
};

LightCullingCamera LightCullingCameraOf(const CullOutput& output);

void GatherLightsForCulling(LightCullingInput& input, const LightCullingCamera& camera);
void AddDirectionalLights(const std::vector<Light*>& directional, ActiveLights& out);
// The visibility of every positional light, in jobs of at least 16 lights when a job scheduler
// exists (else on the calling thread); joined before it returns.
void CullPositionalLights(const LightCullingInput& input, const LightCullingCamera& camera, LightCullingResult& out);
void AddPositionalLights(const LightCullingInput& input, const LightCullingCamera& camera,
                         const LightCullingResult& result, ActiveLights& out);
// The rectangle in viewport units of a light's bounding polygons clipped by the camera's near
// plane; false when nothing of it is in front of the camera.
bool ComputeLightScreenRect(const Light& light, const Matrix4x4f& lightToWorld, const LightCullingCamera& camera,
                            Rectf& out);

// The per-object candidate lists of the output's visible renderers (nothing without renderers or
// lights): fills objectLightHits, objectLightOffsets and objectOffScreenLights through a job
// (joined by CullOutput::WaitForObjectLights). Mode: the camera's rendering path; 0 and 1 give
// every renderer its lights.
void BuildPerObjectLightLists(CullOutput& output, int mode);

// What caster culling reads of a light.
ShadowLight ShadowLightOf(const Light& light);
// The shadow caster sets of the output's culled lights that may cast shadows this frame, linked
// to their records, with their caster jobs started; none unless the device and the culling's
// quality allow shadows.
void CullShadowCastersOfLights(CullOutput& output, const ShadowDeviceSupport& device);

// The whole light culling of one camera (the culling step, SetLightCullingStep).
void CullLightsForCamera(CullOutput& output);
void InstallLightCulling();
