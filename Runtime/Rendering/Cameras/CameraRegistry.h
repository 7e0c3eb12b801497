#pragma once
// CameraRegistry: the render manager. It knows every active camera, keeps the on-screen and the
// off-screen ones each in ascending depth (equal depths in the order they were last added),
// renders them once per frame (off-screen first), remembers the camera rendering right now, and
// holds the extra renderables drawn at fixed queues and the behaviours that want a call after
// each camera's scene.
//
// Owns: lists of camera instance ids (a destroyed camera's id resolves to none and is passed over).
// Created by the graphics settings' class post-initialise callback, destroyed by its clean-up;
// the halo manager (a renderable at queue 3000) comes and goes with it.
// Threads: main thread only, no lock. While a pass walks its list, additions and removals are
// queued and applied when it ends, so script callbacks cannot change the list under the walk.
// Failures: a released render texture still targeted by a camera is reported and the camera
// falls back to the screen.

#include "Runtime/Objects/BaseObject.h"

#include <list>
#include <map>
#include <vector>

class Behaviour;
class Camera;
struct RenderSurfaceBase;

// An extra draw placed in the queue order of the forward and vertex-lit loops.
class Renderable
{
public:
    virtual ~Renderable() = default;
    virtual void RenderRenderable(Camera& camera) = 0;
};

// The frame work of other subsystems around each camera. The culling and rendering work installs
// them; a null entry is skipped (a null cull output is handed to the camera's steps).
struct CameraRegistryHooks
{
    void* (*newCullOutput)();
    // Waits for the cull output's remaining jobs, then destroys it.
    void (*finishCullOutput)(void* cullOutput);
    // Renderer registry: removals queued while a screen camera culled and rendered, after it;
    // moved bounds in paused frames. (The registry keeps no static entries, so there is no
    // structural change to apply before a camera.)
    void (*processPendingRemovals)();
    void (*applyPendingBounds)();
    void (*reflectionProbesUpdate)();
    void (*clearIntermediateRenderers)(Camera& camera);
    // The behaviour's "OnRenderObject", without arguments.
    void (*invokeOnRenderObject)(Behaviour& behaviour);
};
CameraRegistryHooks& GetCameraRegistryHooks();

class CameraRegistry
{
public:
    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static CameraRegistry* Instance();

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    void RenderOffscreenCameras();
    void RenderCameras();
    void ApplyPendingChanges();
    // Every on-screen camera with an implicit aspect takes the new screen shape.
    void ScreenSizeChanged();
    // A render texture is about to release this surface.
    void ReleasingRenderSurface(const RenderSurfaceBase* surface);
    void RegisterRenderable(Renderable* renderable, int queue);
    void UnregisterRenderable(Renderable* renderable);
    const std::multimap<int, Renderable*>& Renderables() const { return m_Renderables; }
    void AddObjectRenderBehaviour(Behaviour& behaviour);
    void RemoveObjectRenderBehaviour(Behaviour& behaviour);
    void CallOnRenderObject();
    void DiscardIntermediateRenderers();

    InstanceID GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(InstanceID camera) { m_CurrentCamera = camera; }
    bool IsInsideRendering() const { return m_InsideRendering; }
    // The ids of both lists, on-screen first, as they stand (pending changes not included).
    const std::list<InstanceID>& OnScreenCameras() const { return m_OnScreen; }
    const std::list<InstanceID>& OffScreenCameras() const { return m_OffScreen; }
    int AllCamerasCount() const { return static_cast<int>(m_OnScreen.size() + m_OffScreen.size()); }

private:
    void RenderList(std::list<InstanceID>& cameras, bool screenPass);

    InstanceID m_CurrentCamera = 0;
    std::list<InstanceID> m_OnScreen;
    std::list<InstanceID> m_OffScreen;
    std::list<InstanceID> m_PendingAdditions;
    std::list<InstanceID> m_PendingRemovals;
    bool m_InsideRendering = false;
    std::multimap<int, Renderable*> m_Renderables;
    std::list<InstanceID> m_ObjectRenderBehaviours;
    std::list<InstanceID> m_ObjectRenderWalk;
};

// The live camera with this id, or null.
Camera* ResolveCamera(InstanceID id);
