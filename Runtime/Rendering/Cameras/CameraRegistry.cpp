/*
 * Keeps the cameras in two depth-sorted lists, on-screen and off-screen, and runs each list
 * through culling and rendering. Objects are held by instance id and resolved at each use, so a
 * destroyed one shows up as null instead of a dangling pointer. While a pass runs,
 * m_InsideRendering diverts additions and removals into pending lists, which ApplyPendingChanges
 * replays once the pass ends. Work that belongs to other modules is reached through a shared table
 * of optional hooks, each tested before it is called.
 */
#include "Runtime/Rendering/Cameras/CameraRegistry.h"

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Environment/HaloManager.h"
#include "Services/Logging/Logging.h"

#include <algorithm>

namespace
{
CameraRegistry* s_Registry = nullptr;
CameraRegistryHooks s_Hooks{};

constexpr int kRenderFlagsFramePass = 2;

// Drops every match and does nothing when the id is absent, so callers need not test first. The id
// is taken by value, so it stays valid even if it was read from the list being edited.
void RemoveAll(std::list<InstanceID>& list, InstanceID id) { list.remove(id); }

Behaviour* ResolveBehaviour(InstanceID id) { return DynamicObjectCast<Behaviour>(FindLoadedObject(id)); }
} // namespace

// Hands out the table itself for other code to fill. It is separate from the registry object, so
// Create and Destroy leave the hooks as they are.
CameraRegistryHooks& GetCameraRegistryHooks() { return s_Hooks; }

Camera* ResolveCamera(InstanceID id) { return id != 0 ? DynamicObjectCast<Camera>(FindLoadedObject(id)) : nullptr; }

void CameraRegistry::Create()
{
    if (s_Registry != nullptr)
        return;
    s_Registry = new CameraRegistry();
    // Runs after s_Registry is set, and Destroy undoes the steps in reverse: the halo manager is
    // given a live registry both times.
    CreateHaloManager(*s_Registry);
}

void CameraRegistry::Destroy()
{
    if (s_Registry != nullptr)
        DestroyHaloManager(*s_Registry);
    delete s_Registry;
    s_Registry = nullptr;
}

CameraRegistry* CameraRegistry::Instance() { return s_Registry; }

void CameraRegistry::AddCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    if (m_InsideRendering)
    {
        // An addition cancels a queued removal of the same camera, and RemoveCamera does the
        // opposite, so an id waits in at most one of the two pending lists and the latest request
        // wins.
        RemoveAll(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    RemoveAll(m_PendingAdditions, id);
    RemoveAll(m_PendingRemovals, id);
    RemoveAll(m_OnScreen, id);
    RemoveAll(m_OffScreen, id);

    // List and position are settled at this moment only. A camera whose target or depth changes
    // later must be added again to move.
    std::list<InstanceID>& target = camera.HasLiveTargetTexture() ? m_OffScreen : m_OnScreen;
    const float depth = camera.GetDepth();
    auto it = target.begin();
    for (; it != target.end(); ++it)
    {
        const Camera* other = ResolveCamera(*it);
        // The strict comparison puts a camera behind those of equal depth: adding depth 0 to -1,
        // 0, 5 gives -1, 0, 0, 5 with the new one third. Ids that no longer resolve are stepped
        // over.
        if (other != nullptr && other->GetDepth() > depth)
            break;
    }
    target.insert(it, id);
}

void CameraRegistry::RemoveCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    RemoveAll(m_PendingAdditions, id);
    RemoveAll(m_PendingRemovals, id);
    // During a pass the id stays in its list, because RenderList is iterating over it and erasing
    // the current element would invalidate the iterator.
    if (m_InsideRendering)
        m_PendingRemovals.push_back(id);
    else
    {
        RemoveAll(m_OnScreen, id);
        RemoveAll(m_OffScreen, id);
    }
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnScreen.empty() ? 0 : m_OnScreen.front();
}

void CameraRegistry::RenderList(std::list<InstanceID>& cameras, bool screenPass)
{
    for (const InstanceID id : cameras)
    {
        Camera* camera = ResolveCamera(id);
        // Only display 0 shows anything on this platform.
        if (screenPass && camera != nullptr && camera->GetTargetDisplay() >= ActiveDisplayCount())
            continue;
        // Fetched after the display test, so a skipped camera has nothing to hand back. From here
        // on the finish hook runs even if the camera is gone or disabled.
        void* cullOutput = s_Hooks.newCullOutput != nullptr ? s_Hooks.newCullOutput() : nullptr;
        if (camera != nullptr)
        {
            m_CurrentCamera = id;
            if (camera->GetEnabled())
            {
                camera->Cull(cullOutput);
                // A script may have disabled the camera while it culled.
                if (camera->GetEnabled())
                    camera->Render(cullOutput, kRenderFlagsFramePass);
            }
        }
        else
            m_CurrentCamera = 0;
        if (s_Hooks.finishCullOutput != nullptr)
            s_Hooks.finishCullOutput(cullOutput);
        if (screenPass && s_Hooks.processPendingRemovals != nullptr)
            s_Hooks.processPendingRemovals();
    }
}

void CameraRegistry::RenderOffscreenCameras()
{
    m_InsideRendering = true;
    RenderList(m_OffScreen, false);
    // Still inside the rendering flag, so cameras added or removed by the probe update are queued
    // as well.
    if (s_Hooks.reflectionProbesUpdate != nullptr)
        s_Hooks.reflectionProbesUpdate();
    m_InsideRendering = false;
    ApplyPendingChanges();
}

void CameraRegistry::RenderCameras()
{
    m_InsideRendering = true;
    RenderList(m_OnScreen, true);
    // Must be cleared before the pending changes are applied, or AddCamera and RemoveCamera would
    // just queue them again.
    m_InsideRendering = false;
    ApplyPendingChanges();
}

void CameraRegistry::ApplyPendingChanges()
{
    std::list<InstanceID> removals;
    // Swapped into a local list because RemoveCamera edits the pending lists while this loop runs.
    removals.swap(m_PendingRemovals);
    for (const InstanceID id : removals)
    {
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(*camera);
        else
        {
            // A destroyed camera cannot be passed to RemoveCamera, so its id is taken out
            // directly.
            RemoveAll(m_OnScreen, id);
            RemoveAll(m_OffScreen, id);
        }
    }
    std::list<InstanceID> additions;
    additions.swap(m_PendingAdditions);
    for (const InstanceID id : additions)
        if (Camera* camera = ResolveCamera(id))
            AddCamera(*camera);
}

void CameraRegistry::ScreenSizeChanged()
{
    for (const InstanceID id : m_OnScreen)
        if (Camera* camera = ResolveCamera(id))
            camera->RecomputeAspectIfImplicit();
}

void CameraRegistry::ReleasingRenderSurface(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // Resetting a target re-sorts the camera: walk a snapshot.
    const std::vector<InstanceID> offScreen(m_OffScreen.begin(), m_OffScreen.end());
    for (const InstanceID id : offScreen)
    {
        Camera* camera = ResolveCamera(id);
        if (camera == nullptr || (camera->GetColorSurface(0) != surface && camera->GetDepthSurface() != surface))
            continue;
        OLVEX_ERROR_OBJECT(id, "Releasing render texture that is set as Camera.targetTexture!");
        camera->ResetTargetBuffers(0);
    }
}

void CameraRegistry::RegisterRenderable(Renderable* renderable, int queue)
{
    m_Renderables.emplace(queue, renderable);
}

void CameraRegistry::UnregisterRenderable(Renderable* renderable)
{
    // Entries are keyed by queue, so finding a renderable takes a full walk, which removes it from
    // every queue it is in.
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

void CameraRegistry::AddObjectRenderBehaviour(Behaviour& behaviour)
{
    const InstanceID id = behaviour.GetInstanceID();
    // During a walk an id sits in either list, so both are searched to prevent a second call.
    if (std::find(m_ObjectRenderBehaviours.begin(), m_ObjectRenderBehaviours.end(), id) != m_ObjectRenderBehaviours.end() ||
        std::find(m_ObjectRenderWalk.begin(), m_ObjectRenderWalk.end(), id) != m_ObjectRenderWalk.end())
        return;
    m_ObjectRenderBehaviours.push_back(id);
}

void CameraRegistry::RemoveObjectRenderBehaviour(Behaviour& behaviour)
{
    // Also out of a walk in progress: a behaviour unlinked during the calls is not called again.
    RemoveAll(m_ObjectRenderBehaviours, behaviour.GetInstanceID());
    RemoveAll(m_ObjectRenderWalk, behaviour.GetInstanceID());
}

void CameraRegistry::CallOnRenderObject()
{
    // Moves all ids into the walk list, and each returns as its turn comes. A behaviour added
    // during the calls joins the other list and first runs in the next walk.
    m_ObjectRenderWalk.splice(m_ObjectRenderWalk.end(), m_ObjectRenderBehaviours);
    while (!m_ObjectRenderWalk.empty())
    {
        const InstanceID id = m_ObjectRenderWalk.front();
        m_ObjectRenderWalk.pop_front();
        // Linked back first, so the order is kept whatever the call does to the list.
        m_ObjectRenderBehaviours.push_back(id);
        Behaviour* behaviour = ResolveBehaviour(id);
        GameObject* go = behaviour != nullptr ? behaviour->GetGameObjectPtr() : nullptr;
        if (go != nullptr && go->IsActiveInHierarchy() && s_Hooks.invokeOnRenderObject != nullptr)
            s_Hooks.invokeOnRenderObject(*behaviour);
    }
}

void CameraRegistry::DiscardIntermediateRenderers()
{
    // Pending bounds are applied even when there is no hook to clear the renderers, hence the
    // early return only after this.
    if (s_Hooks.applyPendingBounds != nullptr)
        s_Hooks.applyPendingBounds();
    if (s_Hooks.clearIntermediateRenderers == nullptr)
        return;
    for (std::list<InstanceID>* list : {&m_OffScreen, &m_OnScreen})
        for (const InstanceID id : *list)
            if (Camera* camera = ResolveCamera(id))
                s_Hooks.clearIntermediateRenderers(*camera);
}
