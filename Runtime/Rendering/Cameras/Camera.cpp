/*
 * Builds a camera's view, projection and clip matrices on demand and uses them for screen,
 * viewport and world conversions, culling and rendering. Setters and transform changes only raise
 * dirty flags; the matrix getters rebuild what is stale, unless a matrix was set explicitly, in
 * which case the stored one is used as it stands. Target size and viewport determine the pixel
 * rectangle, which in turn feeds the aspect and the conversions. Culling and drawing go through
 * file-wide hooks shared by the cameras, guarded by per-camera flags against re-entry. A change of
 * depth or target takes a registered camera out of the registry and adds it again, so that its
 * place follows the new values.
 */
#include "Runtime/Rendering/Cameras/Camera.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Cameras/CameraUtils.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Scripting/LODGroupManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Services/Logging/Logging.h"

#include <cmath>

namespace
{
// Both tables start zeroed, so their function pointers are null until installed; callers here test
// a pointer before calling through it.
CameraTargetHooks s_TargetHooks{};
CameraHooks s_CameraHooks{};
int (*s_DisplayCount)() = nullptr;

constexpr float kMinPerspectiveNear = 0.01f;
constexpr float kMinClipRange = 0.01f;
// Smallest clip-space w, by absolute value, that the conversions will divide by; at or below it
// they report failure or return a fallback.
constexpr float kProjectEpsilon = 1e-7f;

// The cast is unchecked and relies on InitializeClass registering this handler under the Camera
// class ID alone.
void HandleTransformChanged(Object* receiver, int32_t, MessageData&) { static_cast<Camera*>(receiver)->OnTransformChanged(); }

// Null when the camera has no game object or no transform is found, so callers need a fallback.
Transform* TransformOf(const Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.MakeIdentity();
    return m;
}

// Treats the point as a column vector: Get takes row then column, and column 3 holds the
// translation, which w = 1 applies and w = 0 would drop.
Vector4f Multiply(const Matrix4x4f& m, float x, float y, float z, float w)
{
    return Vector4f(m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) * z + m.Get(0, 3) * w,
                    m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) * z + m.Get(1, 3) * w,
                    m.Get(2, 0) * x + m.Get(2, 1) * y + m.Get(2, 2) * z + m.Get(2, 3) * w,
                    m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 2) * z + m.Get(3, 3) * w);
}

// The camera looks along negative z in view space, so its world forward is the negated third
// column of the camera-to-world matrix.
Vector3f Forward(const Matrix4x4f& cameraToWorld)
{
    return Vector3f(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
}

Rectf ToRectf(const GfxRect& r)
{
    return Rectf{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                 static_cast<float>(r.height)};
}

// The point in pixels; false (and (0, 0, 0)) when it lies in the camera plane.
bool ProjectToScreen(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                     const Vector3f& cameraPosition, const Rectf& rect, Vector3f& out)
{
    const Vector4f c = Multiply(worldToClip, p.x, p.y, p.z, 1.0f);
    if (std::fabs(c.w) <= kProjectEpsilon)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    // Maps -1..1 onto the rectangle: with rect.x = 100 and rect.width = 800, a c.x / c.w of 0
    // gives 100 + 1 * 800 * 0.5 = 500.
    out.x = rect.x + (c.x / c.w + 1.0f) * rect.width * 0.5f;
    out.y = rect.y + (c.y / c.w + 1.0f) * rect.height * 0.5f;
    // Depth is the world distance along the forward axis, not the clip-space z. A point behind the
    // camera still gets a pixel position, and the negative z is what tells the caller so.
    out.z = Dot(p - cameraPosition, Forward(cameraToWorld));
    return true;
}

bool UnprojectFromScreen(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                         const Vector3f& cameraPosition, const Rectf& rect, Vector3f& out)
{
    out = Vector3f(0.0f, 0.0f, 0.0f);
    const float nx = (s.x - rect.x) * 2.0f / rect.width - 1.0f;
    const float ny = (s.y - rect.y) * 2.0f / rect.height - 1.0f;
    // The depth 0.95 is just a helper: any usable point on the pixel's line will do, because the
    // code below moves it to the requested distance.
    const Vector4f q = Multiply(clipToWorld, nx, ny, 0.95f, 1.0f);
    if (std::fabs(q.w) <= kProjectEpsilon)
        return false;
    const Vector3f p(q.x / q.w, q.y / q.w, q.z / q.w);
    const Vector3f forward = Forward(cameraToWorld);
    const Vector3f toPoint = p - cameraPosition;
    const float d = Dot(toPoint, forward);
    if (std::fabs(d) < 1e-6f)
        return false;
    // A bottom row of (0, 0, 0, 1) means the inverse has no perspective divide, so the view lines
    // run parallel.
    const bool orthographic = clipToWorld.Get(3, 0) == 0.0f && clipToWorld.Get(3, 1) == 0.0f &&
                              clipToWorld.Get(3, 2) == 0.0f && clipToWorld.Get(3, 3) == 1.0f;
    // Parallel lines slide the point along forward; perspective scales it from the camera
    // position. With d = 10 and s.z = 5, the first steps back 5 units and the second halves
    // toPoint, and both end at depth 5.
    out = orthographic ? p - forward * (d - s.z) : cameraPosition + toPoint * (s.z / d);
    return true;
}
// The near (sign 1) or far (sign -1) plane distance of a projection whose upper-left 3x3 block
// has nothing off the diagonal: -sign (m33 + sign m23) / |row3 + sign row2|.
bool PlaneOfDiagonalProjection(const Matrix4x4f& m, float sign, float& distance)
{
    // Off-centre and oblique projections are turned down here, which makes ProjectionNear and
    // ProjectionFar fall back to the stored clip distances.
    if (m.Get(0, 1) != 0.0f || m.Get(0, 2) != 0.0f || m.Get(1, 0) != 0.0f || m.Get(1, 2) != 0.0f ||
        m.Get(2, 0) != 0.0f || m.Get(2, 1) != 0.0f)
        return false;
    const Vector3f row(m.Get(3, 0) + sign * m.Get(2, 0), m.Get(3, 1) + sign * m.Get(2, 1),
                       m.Get(3, 2) + sign * m.Get(2, 2));
    // For a perspective matrix with near 1 and far 3, m22 = -2, m23 = -3, m32 = -1 and m33 = 0.
    // Sign 1 gives row z = -3 and 3 / 3 = 1; sign -1 gives row z = 1 and 3 / 1 = 3.
    distance = -sign * (m.Get(3, 3) + sign * m.Get(2, 3)) / Magnitude(row);
    return true;
}
} // namespace

CameraTargetHooks& GetCameraTargetHooks() { return s_TargetHooks; }
CameraHooks& GetCameraHooks() { return s_CameraHooks; }
void SetDisplayCountSource(int (*source)()) { s_DisplayCount = source; }
int ActiveDisplayCount() { return s_DisplayCount != nullptr ? s_DisplayCount() : 1; }

OLVEX_IMPLEMENT_SERIALIZE(Camera)

Camera::Camera(int memoryLabel, ObjectCreationMode mode) : Behaviour(memoryLabel, mode)
{
    m_NormalizedViewPortRect.width = 1.0f;
    m_NormalizedViewPortRect.height = 1.0f;
    // Placeholder values: the dirty flags start out true, so the implicit matrices are rebuilt on
    // first request.
    m_WorldToCamera = m_Projection = m_WorldToClip = m_CullingProjection = Identity();
    if (HasGfxDevice())
    {
        GfxDevice& device = CurrentGfxDevice();
        // The back buffer is stored as an ordinary surface pointer, which is why TargetSize has to
        // compare against it to recognise a camera that draws to the screen.
        m_ColorSurfaces[0] = device.DefaultColorSurfaceHolder();
        m_DepthSurface = device.DefaultDepthSurfaceHolder();
    }
}

// The pointer is still null here if GetRenderLoop was never called.
Camera::~Camera() { RenderLoop::Destroy(m_RenderLoop); }

RenderLoop& Camera::GetRenderLoop()
{
    if (m_RenderLoop == nullptr)
        m_RenderLoop = RenderLoop::Create(*this);
    return *m_RenderLoop;
}

void Camera::AddImageFilter(const ImageFilter& filter) { GetRenderLoop().imageFilters.Add(filter); }

// Goes through GetRenderLoop, so removing a filter from a camera that never had one still creates
// its render loop.
void Camera::RemoveImageFilter(InstanceID receiver, ImageFilterCallback callback)
{
    GetRenderLoop().imageFilters.Remove(receiver, callback);
}

void Camera::InitializeClass()
{
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, 0);
}

void Camera::ReleaseOnMainThread()
{
    // The texture's surfaces are released, not the texture itself; a reference that no longer
    // resolves is passed over.
    if (HasLiveTargetTexture() && s_TargetHooks.release != nullptr)
        s_TargetHooks.release(m_TargetTexture.GetInstanceID());
    if (LODGroupManager* lod = LODGroupManagerInstance())
        LODGroupManager::RemoveCamera(*lod, this);
}

void Camera::AwakeAfterLoad(int awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Loading may have changed the depth or target the registry sorts by, so a camera already
    // registered is placed again.
    if ((awakeMode & 1) == 0 && IsAddedToManager())
        ResortInRegistry();
    m_DirtyProjection = m_DirtyWorldToCamera = m_DirtyWorldToClip = true;
    // The loaded viewport or target can change the pixel rectangle, and an implicit aspect has to
    // follow it.
    RecomputeAspectIfImplicit();
}

// Brings stored values into range. The near plane is settled first because the far limit is
// derived from it: a perspective camera with near 0 and far 0 ends with 0.01 and 0.02.
// Orthographic cameras may keep a near plane of zero or below. The setters do not clamp, so
// IsValidToRender still has to check.
void Camera::CheckConsistency()
{
    if (m_RenderingPath < kRenderPathFromSettings)
        m_RenderingPath = kRenderPathFromSettings;
    if (m_RenderingPath > kRenderPathDeferredShading)
        m_RenderingPath = kRenderPathDeferredShading;
    if (!m_Orthographic && m_NearClip < kMinPerspectiveNear)
        m_NearClip = kMinPerspectiveNear;
    if (m_FarClip < m_NearClip + kMinClipRange)
        m_FarClip = m_NearClip + kMinClipRange;
}

// These values repeat the field initialisers in Camera.h and the viewport set in the constructor,
// so a changed default has to be changed in both places.
void Camera::ResetToDefaults()
{
    m_NormalizedViewPortRect.x = m_NormalizedViewPortRect.y = 0.0f;
    m_NormalizedViewPortRect.width = m_NormalizedViewPortRect.height = 1.0f;
    m_BackGroundColor = ColorRGBA(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathFromSettings;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_OpaqueSortMode = m_TransparencySortMode = 0;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = 1;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = true;
}

void Camera::AddToManager()
{
    if (CameraRegistry* registry = CameraRegistry::Instance())
        registry->AddCamera(*this);
    RecomputeAspectIfImplicit();
    // Starting from the current position keeps the first UpdateVelocity from reporting a jump from
    // the world origin.
    m_LastPosition = Position();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // Only the displays the platform drives can show a camera.
    if (static_cast<int>(m_TargetDisplay) >= ActiveDisplayCount())
        ApplyEnabled(false);
}

void Camera::RemoveFromManager()
{
    if (CameraRegistry* registry = CameraRegistry::Instance())
        registry->RemoveCamera(*this);
}

// The kept inverse needs no reset here: WorldToCameraMatrix drops it when it rebuilds the view.
void Camera::OnTransformChanged()
{
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

// An explicitly set projection is unaffected, since its getter ignores the flag; the new field
// values show once the projection is implicit again.
void Camera::MarkProjectionDirty()
{
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
    m_DirtyCullingProjection = true;
}

void Camera::MarkViewDirty()
{
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

void Camera::SetFieldOfView(float value)
{
    m_FieldOfView = value;
    MarkProjectionDirty();
}

void Camera::SetNear(float value)
{
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

// Clearing the implicit flag is what stops later viewport, target or load changes from overwriting
// this value.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    MarkProjectionDirty();
    m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    const Rectf rect = PixelRect();
    // The viewport counts, not just the target: half the width of a 1920 x 1080 target gives 960 /
    // 1080, about 0.89.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionDirty();
    m_ImplicitAspect = true;
}

void Camera::RecomputeAspectIfImplicit()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetViewportRect(const Rectf& rect)
{
    // The parameter is a plain Rectf, so the assignment goes to the base part of the serialized
    // rectangle.
    static_cast<Rectf&>(m_NormalizedViewPortRect) = rect;
    RecomputeAspectIfImplicit();
}

// Removing and adding again makes the registry place the camera by its present values. AddCamera
// runs unconditionally, so callers must first make sure the camera belongs in the registry.
void Camera::ResortInRegistry()
{
    CameraRegistry* registry = CameraRegistry::Instance();
    if (registry == nullptr)
        return;
    registry->RemoveCamera(*this);
    registry->AddCamera(*this);
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    GameObject* go = GetGameObjectPtr();
    // Without this test, changing the depth of an inactive or disabled camera would add it to the
    // registry.
    if (go != nullptr && go->IsActiveInHierarchy() && GetEnabled())
        ResortInRegistry();
}

// The width and height are discarded; the hook's return value is the test for a live texture.
bool Camera::HasLiveTargetTexture() const
{
    const InstanceID id = m_TargetTexture.GetInstanceID();
    int width = 0, height = 0;
    return id != 0 && s_TargetHooks.size != nullptr && s_TargetHooks.size(id, &width, &height);
}

void Camera::SetTargetBuffers(InstanceID texture, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth)
{
    if (count > kMaxCameraColorSurfaces)
        count = kMaxCameraColorSurfaces;
    if (count < 0)
        count = 0;
    // For the same non-zero texture the call ends without looking at the surfaces. ID 0 covers the
    // back buffer as well as loose surfaces, so there the count and pointers decide whether
    // anything changed.
    if (texture == m_TargetTexture.GetInstanceID())
    {
        if (texture != 0)
            return;
        bool same = count == m_ColorSurfaceCount && depth == m_DepthSurface;
        for (int i = 0; same && i < count; ++i)
            same = colors[i] == m_ColorSurfaces[i];
        if (same)
            return;
    }
    CameraRegistry* registry = CameraRegistry::Instance();
    // Has to be read before the new texture is stored and before the registry is touched, as both
    // affect the answer.
    const bool wasCurrentWithTarget = registry != nullptr && registry->GetCurrentCamera() == GetInstanceID() &&
                                      m_TargetTexture.GetInstanceID() != 0;
    m_TargetTexture.SetInstanceID(texture);
    for (int i = 0; i < kMaxCameraColorSurfaces; ++i)
    {
        // Slots past the count are emptied so that no pointer from the previous target stays
        // behind: with a count of 2, slots 2 to 7 become null.
        m_ColorSurfaces[i] = i < count ? colors[i] : nullptr;
        m_TargetTextures[i] = i < count ? texture : 0;
    }
    m_ColorSurfaceCount = count;
    m_DepthSurface = depth;
    // Must follow the assignments above, because the pixel rectangle is computed from the new
    // texture and first colour surface.
    RecomputeAspectIfImplicit();
    if (IsAddedToManager())
        ResortInRegistry();
    // Re-sorting takes the camera out of the registry for a moment, so its role as current camera
    // is set again, provided both the old and the new target are textures.
    if (registry != nullptr && wasCurrentWithTarget && texture != 0)
        registry->SetCurrentCamera(GetInstanceID());
}

void Camera::ResetTargetBuffers(InstanceID texture)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != 0)
    {
        color = s_TargetHooks.colorSurface != nullptr ? s_TargetHooks.colorSurface(texture) : nullptr;
        depth = s_TargetHooks.depthSurface != nullptr ? s_TargetHooks.depthSurface(texture) : nullptr;
    }
    else if (HasGfxDevice())
    {
        GfxDevice& device = CurrentGfxDevice();
        color = device.DefaultColorSurfaceHolder();
        depth = device.DefaultDepthSurfaceHolder();
    }
    // The count is 1 even when no surface was found; slot 0 is then null, and TargetSize moves on
    // to the screen if the texture gives no size either.
    SetTargetBuffers(texture, 1, &color, depth);
}

// ---------------------------------------------------------------- matrices

const Matrix4x4f& Camera::WorldToCameraMatrix()
{
    if (m_ImplicitWorldToCamera && m_DirtyWorldToCamera)
    {
        // The flip turns the transform's positive z into the view's negative z, so a point 5 units
        // ahead gets view z = -5. Without a transform the flip alone is the view.
        m_WorldToCamera.MakeScale(Vector3f(1.0f, 1.0f, -1.0f));
        if (Transform* transform = TransformOf(*this))
            m_WorldToCamera.MultiplyAssign(transform->GetWorldToLocalMatrix());
        m_DirtyWorldToCamera = false;
        // The inverse belongs to the previous view and must not outlive it.
        m_CameraToWorldKept = false;
    }
    return m_WorldToCamera;
}

const Matrix4x4f& Camera::ProjectionMatrix()
{
    if (m_ImplicitProjection && m_DirtyProjection)
    {
        m_Projection = ProjectionWithNearFar(m_NearClip, m_FarClip);
        m_DirtyProjection = false;
    }
    return m_Projection;
}

const Matrix4x4f& Camera::WorldToClipMatrix()
{
    // The view and projection flags are not looked at here, so whatever dirties either of them
    // must also set m_DirtyWorldToClip, or the old product is returned.
    if (m_DirtyWorldToClip)
    {
        m_WorldToClip = ProjectionMatrix();
        m_WorldToClip.MultiplyAssign(WorldToCameraMatrix());
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClip;
}

Matrix4x4f Camera::CameraToWorldMatrix()
{
    // Culling, the shadow set-up and the billboards each ask for it every frame.
    const Matrix4x4f& view = WorldToCameraMatrix();
    // Test this only after the WorldToCameraMatrix call above, since a rebuild there clears the
    // flag.
    if (!m_CameraToWorldKept)
    {
        InvertMatrix4x4General(&view, &m_CameraToWorld);
        m_CameraToWorldKept = true;
    }
    return m_CameraToWorld;
}

// From here on the view stops following the transform, until the implicit flag is set again, as
// RestoreMatrices can do.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& m)
{
    m_WorldToCamera = m;
    m_CameraToWorldKept = false;
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToClip = true;
}

// An oblique matrix changes what is drawn but leaves the earlier culling projection and its
// implicit flag in place.
void Camera::SetProjectionMatrix(const Matrix4x4f& m)
{
    m_Projection = m;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
    // Only a projection without an oblique near plane can stand for culling.
    if (m.Get(2, 0) == 0.0f && m.Get(2, 1) == 0.0f)
    {
        m_CullingProjection = m;
        m_ImplicitCullingProjection = false;
    }
}

// An implicit projection is built from m_NearClip, so the field is the answer; an explicit one is
// read back from the matrix where its form allows.
float Camera::ProjectionNear()
{
    float distance = 0.0f;
    return !m_ImplicitProjection && PlaneOfDiagonalProjection(m_Projection, 1.0f, distance) ? distance : m_NearClip;
}

float Camera::ProjectionFar()
{
    float distance = 0.0f;
    return !m_ImplicitProjection && PlaneOfDiagonalProjection(m_Projection, -1.0f, distance) ? distance : m_FarClip;
}

// Reads the fields but touches no cached matrix or flag, so it can be asked for any pair of
// planes. The orthographic size is half the height: size 5 with aspect 2 spans -10..10 by -5..5.
Matrix4x4f Camera::ProjectionWithNearFar(float nearPlane, float farPlane) const
{
    Matrix4x4f m;
    if (m_Orthographic)
        m.MakeOrthographic(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                           m_OrthographicSize, nearPlane, farPlane);
    else
        m.MakePerspective(m_FieldOfView, m_Aspect, nearPlane, farPlane);
    return m;
}

Matrix4x4f Camera::ProjectionWithNear(float nearPlane)
{
    if (m_ImplicitCullingProjection)
    {
        if (m_DirtyCullingProjection)
        {
            // The stored matrix keeps the camera's own planes; the one returned below is built
            // separately with the requested near plane.
            m_CullingProjection = ProjectionWithNearFar(m_NearClip, m_FarClip);
            m_DirtyCullingProjection = false;
        }
        return ProjectionWithNearFar(nearPlane, m_FarClip);
    }
    const Matrix4x4f& c = m_CullingProjection;
    // Recovers the frustum's edges from the explicit matrix and scales them to the new near plane,
    // so the field of view is kept. With m_NearClip = 0.3, nearPlane = 0.6, c00 = 1 and c02 = 0, s
    // is 2, the width at the old plane is 0.6, and left and right become -0.6 and 0.6.
    const float s = nearPlane / m_NearClip;
    const float left = s * (2.0f * m_NearClip / c.Get(0, 0)) * ((c.Get(0, 2) + 1.0f) / 2.0f - 1.0f);
    const float right = s * (2.0f * m_NearClip / c.Get(0, 0)) * ((c.Get(0, 2) + 1.0f) / 2.0f);
    const float bottom = s * (2.0f * m_NearClip / c.Get(1, 1)) * ((c.Get(1, 2) + 1.0f) / 2.0f - 1.0f);
    const float top = s * (2.0f * m_NearClip / c.Get(1, 1)) * ((c.Get(1, 2) + 1.0f) / 2.0f);
    Matrix4x4f m;
    m.MakeFrustum(left, right, top, bottom, nearPlane, m_FarClip);
    return m;
}

// Copies the fields without rebuilding them, so an implicit matrix may be saved stale;
// RestoreMatrices marks everything dirty, and it is then rebuilt on next use.
void Camera::SaveMatrices(CameraMatricesState& state)
{
    state.worldToCamera = m_WorldToCamera;
    state.projection = m_Projection;
    state.cullingProjection = m_CullingProjection;
    state.implicitWorldToCamera = m_ImplicitWorldToCamera;
    state.implicitProjection = m_ImplicitProjection;
    state.implicitCullingProjection = m_ImplicitCullingProjection;
}

void Camera::RestoreMatrices(const CameraMatricesState& state)
{
    m_WorldToCamera = state.worldToCamera;
    // Needed here because an explicit view is never rebuilt, so WorldToCameraMatrix would not drop
    // the old inverse.
    m_CameraToWorldKept = false;
    m_Projection = state.projection;
    m_CullingProjection = state.cullingProjection;
    m_ImplicitWorldToCamera = state.implicitWorldToCamera;
    m_ImplicitProjection = state.implicitProjection;
    m_ImplicitCullingProjection = state.implicitCullingProjection;
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtyCullingProjection = true;
}

// ---------------------------------------------------------------- geometry

void Camera::TargetSize(float& width, float& height) const
{
    int w = 0, h = 0;
    const InstanceID texture = m_TargetTexture.GetInstanceID();
    if (texture != 0 && s_TargetHooks.size != nullptr && s_TargetHooks.size(texture, &w, &h))
    {
        width = static_cast<float>(w);
        height = static_cast<float>(h);
        return;
    }
    // A first colour surface other than the back buffer has its own size; the back buffer is the
    // screen's.
    const RenderSurfaceBase* first = m_ColorSurfaces[0];
    const RenderSurfaceBase* backBuffer = HasGfxDevice() ? CurrentGfxDevice().DefaultColorSurfaceHolder() : nullptr;
    if (first != nullptr && first != backBuffer)
    {
        width = static_cast<float>(first->width);
        height = static_cast<float>(first->height);
        return;
    }
    const ScreenManager* screen = ScreenManagerInstanceOrNull();
    // Without a screen manager the size is 0 x 0, which gives an empty pixel rectangle and an
    // implicit aspect of 1.
    width = screen != nullptr ? static_cast<float>(screen->Width()) : 0.0f;
    height = screen != nullptr ? static_cast<float>(screen->Height()) : 0.0f;
}

Rectf Camera::NormalizedToPixels(float w, float h) const
{
    const Rectf& v = m_NormalizedViewPortRect;
    const float x = v.x * w, y = v.y * h, width = v.width * w, height = v.height * h;
    Rectf r;
    r.x = x > 0.0f ? x : 0.0f;
    r.y = y > 0.0f ? y : 0.0f;
    // The far edges come from the unclipped origin, so the part outside the target is cut off
    // rather than shifted inwards. With v.x = -0.25, v.width = 1 and w = 800, the edge is -200 +
    // 800 = 600, giving x = 0 and width 600.
    const float right = x + width < w ? x + width : w;
    const float top = y + height < h ? y + height : h;
    r.width = right - r.x > 0.0f ? right - r.x : 0.0f;
    r.height = top - r.y > 0.0f ? top - r.y : 0.0f;
    return r;
}

Rectf Camera::PixelRect() const
{
    float w = 0.0f, h = 0.0f;
    TargetSize(w, h);
    return NormalizedToPixels(w, h);
}

GfxRect Camera::PixelRectInt() const { return RectToPixelRect(PixelRect()); }

Rectf Camera::TargetRect() const
{
    int w = 0, h = 0;
    // While drawing goes to a live texture other than the camera's own target, the viewport does
    // not apply and the whole texture is covered.
    if (m_CurrentTarget != 0 && m_CurrentTarget != m_TargetTexture.GetInstanceID() && s_TargetHooks.size != nullptr &&
        s_TargetHooks.size(m_CurrentTarget, &w, &h))
        return Rectf{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    return PixelRect();
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (v.width <= 1e-5f || v.height <= 1e-5f)
        return false;
    // Refuses a viewport that misses the target altogether; touching the border is not enough, so
    // x = -0.5 with width 0.5 ends at 0 and is rejected.
    if (v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f || v.y + v.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    // Perspective needs a near plane in front of the camera, a limit the orthographic case above
    // does not have.
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

// Read from the transform, not the view matrix, so SetWorldToCameraMatrix does not move it.
Vector3f Camera::Position() const
{
    Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->GetWorldPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& p)
{
    Vector3f out;
    ProjectToScreen(p, CameraToWorldMatrix(), WorldToClipMatrix(), Position(), ToRectf(PixelRectInt()), out);
    return out;
}

// s.z is the wanted distance in front of the camera, not a depth-buffer value. The result stays
// (0, 0, 0) when the unprojection fails.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& s)
{
    Matrix4x4f clipToWorld;
    InvertMatrix4x4General(&WorldToClipMatrix(), &clipToWorld);
    Vector3f out;
    UnprojectFromScreen(s, CameraToWorldMatrix(), clipToWorld, Position(), ToRectf(PixelRectInt()), out);
    return out;
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    const Rectf r = PixelRect();
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

// The inverse of ScreenToViewportPoint, with z passed through: for a pixel rectangle starting at
// 400 and 400 wide, v.x = 0.5 gives pixel 600.
Vector3f Camera::ViewportToScreenPoint(const Vector3f& v) const
{
    const Rectf r = PixelRect();
    return Vector3f(r.x + v.x * r.width, r.y + v.y * r.height, v.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) { return ScreenToViewportPoint(WorldToScreenPoint(p)); }

Vector3f Camera::ViewportToWorldPoint(const Vector3f& v) { return ScreenToWorldPoint(ViewportToScreenPoint(v)); }

Ray3f Camera::ScreenPointToRay(float x, float y)
{
    const Matrix4x4f cameraToWorld = CameraToWorldMatrix();
    Matrix4x4f clipToWorld;
    InvertMatrix4x4General(&WorldToClipMatrix(), &clipToWorld);
    const Vector3f position = Position();
    const Rectf rect = ToRectf(PixelRectInt());
    const Ray3f fallback{position, Vector3f(0.0f, 0.0f, 1.0f)};
    Ray3f ray;
    if (!UnprojectFromScreen(Vector3f(x, y, m_NearClip), cameraToWorld, clipToWorld, position, rect, ray.origin))
        return fallback;
    // Orthographic rays share one direction and differ in origin, so a second point is not needed.
    if (m_Orthographic)
    {
        const Vector3f forward = Forward(cameraToWorld);
        ray.direction = forward * (1.0f / Magnitude(forward));
        return ray;
    }
    Vector3f far;
    // A second point on the same pixel 1000 units deeper gives the perspective direction; near 0.3
    // puts it at depth 1000.3.
    if (!UnprojectFromScreen(Vector3f(x, y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld, position, rect, far))
        return fallback;
    const Vector3f d = far - ray.origin;
    ray.direction = d * (1.0f / Magnitude(d));
    return ray;
}

// Viewport 0..1 becomes clip -1..1, so (0.5, 0.5) is the centre. Only x and y come from the
// inverse projection; z is handed back as given.
Vector3f Camera::ViewportToCameraPoint(float x, float y, float z)
{
    Matrix4x4f inverse;
    InvertMatrix4x4General(&ProjectionMatrix(), &inverse);
    const Vector4f q =
        Multiply(inverse, 2.0f * x - 1.0f, 2.0f * y - 1.0f, 2.0f * ((z - m_NearClip) / m_FarClip) - 1.0f, 1.0f);
    if (std::fabs(q.w) <= kProjectEpsilon)
        return Vector3f(0.0f, 0.0f, z);
    return Vector3f(q.x / q.w, q.y / q.w, z);
}

// ---------------------------------------------------------------- frame steps

void Camera::UpdateVelocity(float inverseDeltaTime)
{
    const Vector3f position = Position();
    // The argument is one over the frame time: a move of 0.5 units at 60 frames per second gives
    // 0.5 * 60 = 30 units per second.
    m_Velocity = (position - m_LastPosition) * inverseDeltaTime;
    m_LastPosition = position;
}

template <class Step>
void Camera::PerformCull(Step step)
{
    // The flag stays set while the step runs, so a hook that culls this camera again ends here
    // with an error. A refused cull leaves the caller's output untouched.
    if (m_IsCulling)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Recursive culling with the same camera is not possible.");
        return;
    }
    if (!IsValidToRender())
        return;
    m_IsCulling = true;
    step();
    m_IsCulling = false;
}

void Camera::Cull(void* cullOutput)
{
    if (s_CameraHooks.cull != nullptr)
        PerformCull([&] { s_CameraHooks.cull(*this, cullOutput); });
}

void Camera::CullWithReplacement(void* cullOutput, Shader* replacement, const std::string& tag)
{
    if (s_CameraHooks.cullWithReplacement != nullptr)
        PerformCull([&] { s_CameraHooks.cullWithReplacement(*this, cullOutput, replacement, tag); });
}

void Camera::Render(void* cullOutput, int renderFlags)
{
    if (s_CameraHooks.render == nullptr || !IsValidToRender())
        return;
    if (m_IsRendering)
    {
        OLVEX_WARNING_OBJECT(GetInstanceID(), "Attempting to render from a camera that is currently rendering. Create a "
                                              "copy of the camera (Camera.CopyFrom) if you wish to do this.");
        return;
    }
    // Set before the pre-render callbacks, so that a callback rendering this same camera is
    // refused with the warning instead of recursing.
    m_IsRendering = true;
    EngineEventHooks::Instance().cameraPreRender.Invoke(*this);
    s_CameraHooks.render(*this, cullOutput, renderFlags);
    m_IsRendering = false;
}

void PublishCameraClass()
{
    // InitializeClass is handed over as a callback, not called here; the field rename and
    // transform handler exist once it has run.
    PublishClassCallbacks(kClassID_Camera, &ProduceObject<Camera>, sizeof(Camera), &Camera::InitializeClass, nullptr,
                          nullptr);
}
