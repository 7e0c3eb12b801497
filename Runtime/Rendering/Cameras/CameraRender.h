#pragma once
// The camera's cull and render steps of a frame: the cull step describes the camera in a
// CullingParameters record and runs scene culling; the render step binds the camera's target,
// clears it, writes the camera's built-in shader values and hands the visible renderers to the
// render loop. InstallCameraRenderSteps fills CameraHooks, the registry's cull-output hooks and
// the player loop's camera pass with these.
//
// Threads: main thread only. Failures: an invalid camera or an output that was not culled renders
// nothing without a message; re-entry is reported by Camera::Cull and Camera::Render.

#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"

class Camera;
class RenderLoop;
class CullOutput;
struct CullingParameters;

// Render flags handed to Camera::Render.
enum CameraRenderFlags
{
    kRenderExplicit = 1,
    kRenderSetupTarget = 2,
    kRenderPrepareFilters = 4,
    kRenderNoStateSave = 8,
    kRenderIntoSecondFilterTexture = 16,
    kRenderWithReplacement = 32,
    kRenderKeepIntermediates = 64,
};

// What the rendering-path decision reads.
struct RenderPathQuery
{
    int cameraSetting = -1;      // -1: the player settings' path
    int playerSetting = 1;
    bool deviceHasLegacyDeferred = false;
    bool deviceHasDeferredShading = false;
    bool orthographic = false;
    bool canCreateRenderTextures = true;
    bool obliqueProjection = false;
};
// The path actually used, 0-3: deferred paths fall back to forward (1) whenever one need is missing.
int ResolveRenderingPath(const RenderPathQuery& query);
// The resolved path of a live camera; a deferred path needs the device's capability for it
// (`hasLegacyDeferred`, `hasDeferredShading`). The frame's
// render step warns once (per install of the steps, so once per engine run) when a camera that
// asks for one is drawn forward for that reason alone.
int CameraRenderingPath(Camera& camera);

// What the HDR decision reads.
struct HdrQuery
{
    bool cameraHdr = false;
    bool deviceHasHdrRenderTexture = false;
    bool deviceHdrWithDeferredShading = false;
    int renderingPath = 1; // resolved
    int qualityAntiAliasing = 0;
};
// HDR needs the camera's switch, an HDR render-texture format, and no quality anti-aliasing on
// the forward and vertex-lit paths (deferred ones resolve their own).
bool CameraUsesHdr(const HdrQuery& query);
bool CameraUsesHdr(Camera& camera);

// Image-filter decisions. Filters need the camera's image in a texture before the transparent
// stage on the deferred paths and when opaque-stage filters exist.
bool CameraImageFiltersNeedTexture(Camera& camera);
// The filter temporaries' sample count: the target texture's, else 1.
int CameraImageFilterAntiAliasing(Camera& camera);
// Whether the camera draws straight into the back buffer even though it has filters (their
// source is then copied from the back buffer).
bool CameraRendersDirectlyToBackBuffer(Camera& camera, bool filtersNeedTexture);
// Runs the camera's filters of one point: the opaque point (before transparent objects) or the
// end, writing into `targetTexture` (0: the back buffer).
void RenderCameraImageFilters(RenderLoop& loop, int32_t targetTexture, bool opaquePoint);

// Depth texture modes: bit 0 the depth texture, bit 1 the depth-and-normals texture.
enum DepthTextureModeBits
{
    kDepthTextureDepth = 1,
    kDepthTextureDepthNormals = 2,
};
// What the depth-texture decision reads.
struct DepthTextureQuery
{
    int cameraMode = 0;
    int renderingPath = 1; // resolved
    bool deviceSamplesDeferredDepth = false;
    bool screenSpaceShadows = false; // a directional light shadows this render's receivers
};
// The textures a render makes: the camera's mode, plus the depth texture on a deferred path whose
// depth buffer cannot be sampled; a deferred path provides the depth-normals texture (and a
// sampleable depth buffer the depth texture) itself; forward screen-space shadows need the depth
// texture.
int CameraDepthTextureMode(const DepthTextureQuery& query);
// Before the camera's set-up: clears "SOFTPARTICLES_ON", renders the depth and depth-normals
// textures the camera's mode asks for (setting "SOFTPARTICLES_ON" with soft particles on a
// perspective camera) and binds the camera's current target again. Answers whether a texture was
// rendered.
bool UpdateCameraDepthTextures(Camera& camera, CullOutput& output);
// Draws the opaque visible renderers' shadow-caster passes into a pooled depth texture of the
// camera's pixel size named "Camera DepthTexture", cleared to depth 1, and publishes it as
// "_CameraDepthTexture"; the camera's loop keeps it until the render ends. False (silently)
// without a temporary texture.
bool RenderCameraDepthTexture(Camera& camera, CullOutput& output);
// The shader the depth-normals texture is drawn with, found by name in the script mapper.
inline constexpr const char* kDepthNormalsShaderName = "Hidden/Camera-DepthNormalTexture";
// Draws every visible renderer whose "RenderType" the depth-normals shader has a subshader for
// into a pooled ARGB32 texture of the camera's pixel size named "Camera DepthNormalsTexture",
// cleared to (0.5, 0.5, 1, 1), and publishes it as "_CameraDepthNormalsTexture"; the camera's
// loop keeps it until the render ends. False (silently) without the shader (or a device that cannot run it)
// or a temporary texture.
bool RenderCameraDepthNormalsTexture(Camera& camera, CullOutput& output);

// Buffer mask cleared for the clear flags (1 colour, 2 depth, 4 stencil).
int CameraClearMask(int clearFlags, bool colorOnly);
// The background colour as written to a target in the given colour space (alpha unchanged).
ColorRGBA CameraClearColor(const ColorRGBA& background, bool linearColorSpace);
// "_ZBufferParams" for the projection's near and far planes.
Vector4f CameraZBufferParams(float nearPlane, float farPlane);

// Describes the camera for scene culling with the request flags (CullRequestFlags).
void FillCullingParameters(Camera& camera, int requestFlags, CullingParameters& parameters);

// The render loop a camera's visible renderers go to (it clears the camera itself); null
// restores the render-loop dispatch.
typedef void (*CameraRenderLoopEntry)(Camera& camera, CullOutput& output, int renderingPath);
void SetCameraRenderLoopEntry(CameraRenderLoopEntry entry);

// Draws the camera's GUI layer after its scene (the text module installs it; none: no GUI layer).
typedef void (*CameraGUILayerStep)(Camera& camera);
void SetCameraGUILayerStep(CameraGUILayerStep step);

// Draws the lens flares a camera shows after its scene (the lighting area installs it; none: no
// flares). Cameras rendering with a replacement shader skip it.
typedef void (*CameraFlareStep)(Camera& camera);
void SetCameraFlareStep(CameraFlareStep step);
// After a camera's picture (and its flares), for an explicit render or a camera that draws the
// debug views (Camera::GetDrawDebugViews): the lighting area's debug views.
typedef void (*CameraDebugViewStep)(Camera& camera);
void SetCameraDebugViewStep(CameraDebugViewStep step);

// Clears the camera's pixel rectangle as its clear flags ask.
void ClearCamera(Camera& camera, bool colorOnly);
// Decides the camera's current target (an image-filter temporary or its target texture), binds it
// with kRenderSetupTarget, loads the camera's matrices and writes its built-in values.
void SetupCameraRender(Camera& camera, int renderFlags);

// The six faces' view rotations (rows) for a cube render.
extern const float kCubeFaceRotations[6][3][3];
// Renders the faces selected by `faceMask` from the camera's position into a readable ARGB32 or
// RGB24 cubemap (read back into its images) or a cube render texture (each face blitted from a
// temporary); false (with the message for a bad target) when it cannot. Mask 0 renders nothing
// and succeeds.
bool RenderCameraToCubemap(Camera& camera, int cubemapInstanceID, int faceMask);

void InstallCameraRenderSteps();
void RemoveCameraRenderSteps();
