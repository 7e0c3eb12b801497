#pragma once
// Drawing a deferred light's shape with the pass the caller has set: the quad over a viewport
// rectangle whose corners carry view rays (the light and reflection shaders rebuild positions
// from them and the depth), or a light-volume mesh (a point light's sphere, a spot light's
// pyramid) from the built-in meshes; and the states that limit a light or probe to its pixels:
// the marking of a volume in the stencil's scratch bit and the states of its passes.
//
// Threads: main thread (the current device). Failures: a missing mesh draws nothing.

#include "Runtime/Rendering/Loops/DeferredLights.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/Vector.h"

class Camera;
class Mesh;
struct ChannelBindingMask;

// The volume meshes, looked up by name among the built-in resources on first use and kept by
// instance id for the life of the process; null members where a mesh cannot be found.
struct LightVolumeMeshes
{
    Mesh* icosahedron = nullptr;
    Mesh* icosphere = nullptr;
    Mesh* pyramid = nullptr;
};
LightVolumeMeshes LoadLightVolumeMeshes();

// One quad over the viewport rectangle [x0, x1] x [y0, y1] under an orthographic projection of
// 0..1 (near 0, far the camera's far plane) and an identity view, without half-pixel offset. Each
// corner's normal is the camera-space point of its viewport position at `depth`
// (`Camera::ViewportToCameraPoint`). The device's view and projection are restored after.
void DrawViewportQuadWithRays(Camera& camera, const ChannelBindingMask* pass, float x0, float x1, float y0, float y1,
                              float depth);

// A light's shape (`DeferredLightPlan::shape`): the quad over its screen rectangle at depth
// near x 1.001; the pyramid under its local-to-world matrix without scale, widened to the cone;
// the sphere at its position, scaled by its range.
void DrawLightShape(Camera& camera, const ActiveLight& light, int shape, const Matrix4x4f& localToWorld,
                    float spotCotangent, const LightVolumeMeshes& meshes, const ChannelBindingMask* pass);

// Sets pass 0 of the default material, then the marking states: no colour writes (One / Zero),
// cull off, LessEqual without depth writes and the marking stencil (`MarkVolumeStencilDescription`)
// with reference testBits | baseRef. The volume's shape is drawn with the answer (null when the
// pass cannot be set).
const ChannelBindingMask* MarkVolumeStencil(int testBits, int baseRef);
// After a marking: all four channels written again, One / Zero.
void EnableColorWritesAfterMark();
// A light or probe pass's own states, applied after its material pass is set: its cull, its
// depth test without depth writes, and the Equal stencil test of its masks and operation.
void ApplyDeferredPassStates(const DeferredLightPass& pass);

struct DeferredProbePlan;
class Material;
// One reflection probe's volume, the box mesh under `box`: marked in the stencil's scratch bit
// when it crosses neither clip plane, then drawn with pass 0 of the material's subshader (set
// after the marking): a viewport quad at near x 1.001 when it crosses both planes; else the box
// with the probe's stencil test, its back faces with Greater when it holds the near plane and
// the pass's own cull and depth states otherwise. Nothing is drawn when the pass cannot be set.
void DrawDeferredProbeVolume(Camera& camera, const DeferredProbePlan& plan, Material& material, int subShader,
                             Mesh* cube, const Matrix4x4f& box, float nearPlane);
