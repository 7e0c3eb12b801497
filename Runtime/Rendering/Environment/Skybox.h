#pragma once
// Drawing the sky behind a camera's scene with a skybox material: the camera's own skybox
// component's when it has one, else the render settings'. A material of exactly six passes gets
// one cube face per pass (face i: +z, -z, +x, -x, +y, -y) unless its shader forbids it (tag
// "ForceNoSixSided"); any other material draws a tessellated unit sphere once per normal pass. The geometry is centred on the camera, scaled
// to ten times its far plane and projected so that every point lands just in front of the far
// plane: the sky's passes (depth test less-equal, no depth write) fill only what the opaque
// objects left at the cleared depth. The sky sees the sun's light built-ins (the lighting area's
// sun:
// direction towards it and its final colour; without one (0, 0, -1) and black), no vertex lights
// and a zero ambient probe.
//
// The cube and sphere are hidden meshes made on first use and kept until ReleaseSkyboxBuffers.
//
// Threads: main thread (the current device). Failures: a null material, a material whose shader
// has no runtime form or passes that fail to set up draw nothing, without a message.

#include "Services/Math/Matrix.h"
#include "Services/Math/Vector.h"

#include <cstddef>
#include <vector>

class Camera;
class GfxDevice;
class Material;
struct ColorRGBA;

// The sun's light as the sky sees it: its direction towards the light and its final colour; false
// without a sun. The lighting area installs it (the render settings' sun is one of its lights).
using SkyboxSunSource = bool (*)(Vector3f& towardsLight, ColorRGBA& colour);
void SetSkyboxSunSource(SkyboxSunSource source);
// "_WorldSpaceLightPos0" (towards the sun, w 0) and "_LightColor0", no vertex lights, a zero
// ambient probe.
void SetupSkyboxLighting(GfxDevice& device);

// The skybox component is not among this build's classes: whoever supplies one installs how a
// camera's enabled component gives its material (null when it has none).
using SkyboxComponentLookup = Material* (*)(Camera& camera);
void SetSkyboxComponentLookup(SkyboxComponentLookup lookup);
// The camera's skybox component's material, else the render settings' skybox material (or null).
Material* GetCameraSkyboxMaterial(Camera& camera);

// Draws the material's sky around the camera with the camera's view; the device's matrices are
// the same afterwards as before.
void RenderSkybox(Material* material, Camera& camera);
// The same with the given matrices (the sky's mesh placed by `world`); onlyPass 0-5 draws that face
// alone of a six-sided sky (-1: every face), as a capture of one cube face does.
void RenderSkyboxWithMatrices(Material* material, const Matrix4x4f& projection, const Matrix4x4f& view,
                              const Matrix4x4f& world, int onlyPass);
// Destroys both meshes (graphics shutdown; tests before the device goes).
void ReleaseSkyboxBuffers();

// The projection the sky is drawn with: the camera's perspective (identity in x and y for an
// orthographic camera) at near 0.01 × near, with the depth rows (0, 0, -0.999999, -1.999999 n)
// and (0, 0, -1, 0), so depth ends just short of 1 at any distance.
Matrix4x4f SkyboxProjection(bool orthographic, float fieldOfView, float aspect, float nearPlane);

// The sphere's triangle list (three vertices per triangle, on the unit sphere): an octahedron
// split three times evenly and twice more where triangles are near the horizon.
void BuildSkyboxSphere(std::vector<Vector3f>& vertices);
// The cube's 36 corners, six per face in the face order above.
extern const float kSkyboxCubeCorners[36][3];
