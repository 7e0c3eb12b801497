#pragma once
// Camera: the component that turns a scene into pixels. It owns its view and projection (cached,
// rebuilt only when marked dirty), the part of its target it draws into, what it clears, which
// layers it sees and its rendering path, and answers the screen/world conversions the UI's event
// system asks for on every touch. The camera registry (CameraRegistry.h) keeps every enabled
// camera in drawing order and runs its cull and render steps each frame.
//
// Owns: its matrices and target surfaces; the render-texture target is held by reference and
// reached through CameraTargetHooks, so a camera without one draws to the screen.
// Threads: main thread only. Failures: conversions never fail loudly (see each one); a camera
// that IsValidToRender refuses is skipped by culling and rendering without a message.

#include "Runtime/Device/GfxDeviceTypes.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Serialize/BitField.h"
#include "Services/Math/Color.h"
#include "Services/Math/Matrix.h"

#include <cstdint>
#include <string>

struct RenderSurfaceBase;
struct ImageFilter;
class RenderLoop;
class RenderTexture;
class Shader;
typedef void (*ImageFilterCallback)(Object* receiver, RenderTexture* source, RenderTexture* destination);

// The class a camera's target names in its stored form. Render textures own the class itself;
// the camera only keeps the reference and asks CameraTargetHooks about it.
struct RenderTextureReference
{
    static constexpr int kClassID = kClassID_RenderTexture;
};

// What the camera needs of a render texture; InstallRenderTargetLinks (RenderTargetLinks.h) fills
// them with the render textures' own answers. While they are null every target counts as missing
// and the camera draws to the screen.
struct CameraTargetHooks
{
    // Width and height of the live render texture with this id; false when there is none.
    bool (*size)(InstanceID texture, int* width, int* height);
    // Its colour and depth surfaces (made when needed).
    RenderSurfaceBase* (*colorSurface)(InstanceID texture);
    RenderSurfaceBase* (*depthSurface)(InstanceID texture);
    // Releases its surfaces (they are made again on next use).
    void (*release)(InstanceID texture);
};
CameraTargetHooks& GetCameraTargetHooks();

// How many displays the platform drives; the shell installs it (one display without it).
void SetDisplayCountSource(int (*source)());
int ActiveDisplayCount();

// The stored viewport rectangle ("Rectf" with x, y, width, height).
struct SerializedRectf : Rectf
{
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

struct Ray3f
{
    Vector3f origin;
    Vector3f direction;
};

// The matrices a shadow render swaps in and puts back.
struct CameraMatricesState
{
    Matrix4x4f worldToCamera, projection, cullingProjection;
    bool implicitWorldToCamera, implicitProjection, implicitCullingProjection;
};

// Rendering paths: -1 from the player settings, 0 vertex-lit, 1 forward, 2 legacy deferred
// lighting, 3 deferred shading.
constexpr int kRenderPathFromSettings = -1;
constexpr int kRenderPathDeferredShading = 3;
constexpr int kCameraEventCount = 23;
constexpr int kMaxCameraColorSurfaces = 8;

class Camera : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_Camera;
    Camera(int memoryLabel, ObjectCreationMode mode);
    ~Camera() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Camera"; }
    // Old data stores "orthographic" as "is ortho graphic"; transform changes dirty the view.
    static void InitializeClass();

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Object and Behaviour operations.
    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void OnTransformChanged();

    // Properties; each setter marks what depends on it.
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value);
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    float GetAspect() const { return m_Aspect; }
    bool IsAspectImplicit() const { return m_ImplicitAspect; }
    // Makes the aspect explicit.
    void SetAspect(float aspect);
    // Back to the pixel rect's width / height (1 for a height of 0), implicit again.
    void ResetAspect();
    // ResetAspect unless the aspect was set explicitly.
    void RecomputeAspectIfImplicit();
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetViewportRect(const Rectf& rect);
    float GetDepth() const { return m_Depth; }
    // Re-sorts the camera among the registered ones when it is active and enabled.
    void SetDepth(float depth);
    int GetClearFlags() const { return static_cast<int>(m_ClearFlags); }
    void SetClearFlags(int flags) { m_ClearFlags = static_cast<uint32_t>(flags); }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_BackGroundColor = color; }
    int GetCullingMask() const { return static_cast<int>(m_CullingMask.m_Bits); }
    void SetCullingMask(int mask) { m_CullingMask.m_Bits = static_cast<uint32_t>(mask); }
    int GetEventMask() const { return m_EventMask; }
    void SetEventMask(int mask) { m_EventMask = mask; }
    // 0: distance sorting decided by the device's hidden-surface removal, 1: sorted by distance,
    // anything else: no distance sorting of opaque objects.
    int GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    void SetOpaqueSortMode(int mode) { m_OpaqueSortMode = mode; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    int GetRenderingPathSetting() const { return m_RenderingPath; }
    void SetRenderingPathSetting(int path) { m_RenderingPath = path; }
    int GetTargetDisplay() const { return static_cast<int>(m_TargetDisplay); }
    void SetTargetDisplay(int display) { m_TargetDisplay = static_cast<uint32_t>(display); }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool IsRendering() const { return m_IsRendering; }
    // Not stored: whether this camera draws the engine's debug views (the GI debug view) after its
    // picture.
    bool GetDrawDebugViews() const { return m_DrawDebugViews; }
    void SetDrawDebugViews(bool draw) { m_DrawDebugViews = draw; }
    bool IsStereo() const { return false; }
    bool IsCulling() const { return m_IsCulling; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool on) { m_OcclusionCulling = on; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // Velocity from the move since the last render; the last position becomes the current one.
    void UpdateVelocity(float inverseDeltaTime);

    // Targets. The texture reference, the colour surfaces (at most 8) and the depth surface.
    InstanceID GetTargetTexture() const { return m_TargetTexture.GetInstanceID(); }
    // True when the target reference resolves to a live render texture.
    bool HasLiveTargetTexture() const;
    void SetTargetTexture(InstanceID texture) { ResetTargetBuffers(texture); }
    void SetTargetBuffers(InstanceID texture, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth);
    // The texture's own surfaces, or the device's back buffer without a texture (0).
    void ResetTargetBuffers(InstanceID texture);
    RenderSurfaceBase* GetColorSurface(int index) const { return m_ColorSurfaces[index]; }
    int GetColorSurfaceCount() const { return m_ColorSurfaceCount; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    // Where the camera draws right now (0 = back buffer).
    InstanceID GetCurrentTarget() const { return m_CurrentTarget; }
    void SetCurrentTarget(InstanceID texture) { m_CurrentTarget = texture; }

    // Matrices (rebuilt when implicit and dirty).
    const Matrix4x4f& WorldToCameraMatrix();
    const Matrix4x4f& ProjectionMatrix();
    const Matrix4x4f& WorldToClipMatrix();
    Matrix4x4f CameraToWorldMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& m);
    void SetProjectionMatrix(const Matrix4x4f& m);
    bool IsProjectionImplicit() const { return m_ImplicitProjection; }
    bool IsCullingProjectionImplicit() const { return m_ImplicitCullingProjection; }
    float ProjectionNear();
    float ProjectionFar();
    Matrix4x4f ProjectionWithNear(float nearPlane);
    Matrix4x4f ProjectionWithNearFar(float nearPlane, float farPlane) const;
    void SaveMatrices(CameraMatricesState& state);
    void RestoreMatrices(const CameraMatricesState& state);

    // Geometry and conversions.
    Rectf PixelRect() const;
    GfxRect PixelRectInt() const;
    Rectf TargetRect() const;
    // Width and height of what the camera draws into: its render texture, else its own colour
    // surface, else the screen.
    void TargetSize(float& width, float& height) const;
    bool IsValidToRender() const;
    Vector3f Position() const;
    // Pixel x, pixel y and the distance in front of the camera; (0, 0, 0) in the camera plane.
    Vector3f WorldToScreenPoint(const Vector3f& p);
    Vector3f ScreenToWorldPoint(const Vector3f& s);
    Vector3f WorldToViewportPoint(const Vector3f& p);
    Vector3f ScreenToViewportPoint(const Vector3f& s) const;
    Vector3f ViewportToWorldPoint(const Vector3f& v);
    Vector3f ViewportToScreenPoint(const Vector3f& v) const;
    // Falls back to (position, (0, 0, 1)) when an unprojection fails.
    Ray3f ScreenPointToRay(float x, float y);
    Vector3f ViewportToCameraPoint(float x, float y, float z);

    // The frame's two steps, filled by the culling and forward-rendering work (CameraHooks).
    void Cull(void* cullOutput);
    // An explicit cull, also of a disabled camera, with a replacement shader (null: the camera's).
    void CullWithReplacement(void* cullOutput, Shader* replacement, const std::string& tag);
    void Render(void* cullOutput, int renderFlags);

    // The camera's own render-loop record, made on first use and destroyed with the camera.
    RenderLoop& GetRenderLoop();
    // A render outside the frame's pass (explicit, so a disabled camera renders too), with a
    // replacement shader whose subshaders are picked by `tag` (empty: the first), or none. Unless
    // renderFlags has kRenderNoStateSave, the device's target, viewport, matrices, sRGB writes and
    // the current camera are restored afterwards. Defined with the render steps.
    void StandaloneRender(int renderFlags, Shader* replacement, const std::string& tag);
    // The replacement this camera renders with when a cull brings none (0: none).
    void SetReplacementShader(InstanceID shader, const std::string& tag)
    {
        m_ReplacementShader = shader;
        m_ReplacementTag = tag;
    }
    void ResetReplacementShader() { SetReplacementShader(0, std::string()); }
    InstanceID GetReplacementShader() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }

    // Post-processing callbacks of this camera, kept by its render loop's image filters.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(InstanceID receiver, ImageFilterCallback callback);

    // Per-layer far distances (0 = the far plane).
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }

private:
    // Refuses re-entry and invalid cameras, then runs the hook.
    template <class Step>
    void PerformCull(Step step);
    void MarkProjectionDirty();
    void MarkViewDirty();
    void ResortInRegistry();
    Rectf NormalizedToPixels(float targetWidth, float targetHeight) const;

    // Stored fields, in file order.
    uint32_t m_ClearFlags = 1;
    ColorRGBA m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f};
    SerializedRectf m_NormalizedViewPortRect;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_FieldOfView = 60.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    float m_Depth = 0.0f;
    BitField m_CullingMask;
    int32_t m_RenderingPath = kRenderPathFromSettings;
    PPtr<RenderTextureReference> m_TargetTexture;
    uint32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    bool m_HDR = false;
    bool m_OcclusionCulling = true;
    float m_StereoConvergence = 10.0f;
    float m_StereoSeparation = 0.022f;
    bool m_StereoMirrorMode = false;

    // Runtime state.
    Matrix4x4f m_WorldToCamera, m_Projection, m_WorldToClip, m_CullingProjection;
    // The inverse of m_WorldToCamera, kept while m_CameraToWorldKept; every writer of the view clears it.
    Matrix4x4f m_CameraToWorld;
    RenderSurfaceBase* m_ColorSurfaces[kMaxCameraColorSurfaces] = {};
    InstanceID m_TargetTextures[kMaxCameraColorSurfaces] = {};
    int m_ColorSurfaceCount = 1;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    InstanceID m_CurrentTarget = 0;
    int32_t m_EventMask = -1;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    float m_Aspect = 1.0f;
    int32_t m_OpaqueSortMode = 0;
    InstanceID m_ReplacementShader = 0;
    std::string m_ReplacementTag;
    int32_t m_TransparencySortMode = 0;
    int32_t m_DepthTextureMode = 0;
    float m_LayerCullDistances[32] = {};
    bool m_LayerCullSpherical = false;
    bool m_DirtyWorldToCamera = true, m_DirtyProjection = true, m_DirtyWorldToClip = true,
         m_DirtyCullingProjection = true;
    bool m_ImplicitWorldToCamera = true, m_ImplicitProjection = true, m_ImplicitCullingProjection = true,
         m_ImplicitAspect = true;
    bool m_CameraToWorldKept = false;
    bool m_UsingHDR = false;
    bool m_IsRendering = false, m_IsCulling = false;
    bool m_DrawDebugViews = false;
    RenderLoop* m_RenderLoop = nullptr;
};

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 2048);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 2048);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 2048);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
    transfer.Align();
}

// Where the frame's cull and render of a camera go. The culling and forward-rendering work
// installs them; while they are null a camera is culled and rendered to nothing.
struct CameraHooks
{
    void (*cull)(Camera& camera, void* cullOutput);
    void (*render)(Camera& camera, void* cullOutput, int renderFlags);
    // An explicit cull (the camera may be disabled) with a replacement shader or none.
    void (*cullWithReplacement)(Camera& camera, void* cullOutput, Shader* replacement, const std::string& tag);
};
CameraHooks& GetCameraHooks();

void PublishCameraClass();
