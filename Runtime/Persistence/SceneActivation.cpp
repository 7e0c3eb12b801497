/*
 * Turns a finished scene load into live objects on the main thread. IntegrateMainThread opens the
 * integration in the scene manager, picks the activation for the load mode, then records the
 * scene's root transforms and closes the integration. The activations share one core: register the
 * queued objects in the object map, then wake them between two engine events. A single-mode load
 * first shields the kept objects with a hide flag and destroys the previous scene, so the order of
 * its steps matters throughout. Optional subsystems are reached through a table of function
 * pointers that may be null.
 */
#include "Runtime/Persistence/SceneActivation.h"

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Services/Logging/Logging.h"
#include "Services/Platform/Platform.h"

#include <set>

namespace
{
// Zero-initialised, so a hook that nobody installed is null and Run skips it.
SceneActivationHooks s_ActivationHooks = {};

constexpr int kPhysicsManagerSlot = 9;
constexpr int kHideFlagDontDestroy = 4;
constexpr int kAwakeFromCode = 0;

void Run(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

void AwakePhysicsManager()
{
    if (Object* physics = GetGameManagerIfExists(kPhysicsManagerSlot))
        physics->AwakeAfterLoad(kAwakeFromCode);
}

// The delayed calls due after a load.
void RunDelayedCallsAfterLoad()
{
    constexpr int kAfterLoadMask = 16;
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->Update(kAfterLoadMask);
}

bool HasHideFlag(const Object& object, int flag)
{
    return (object.GetHideFlags() & flag) != 0;
}
} // namespace

SceneActivationHooks& GetSceneActivationHooks()
{
    return s_ActivationHooks;
}

void CollectSceneGameObjectIDs(dynamic_array<InstanceID>& out)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClass(kClassID_GameObject, objects, false);
    for (Object* object : objects)
        if (!object->IsPersistent() && !HasHideFlag(*object, kHideFlagDontDestroy))
            out.push_back(object->GetInstanceID());
}

void DestroySceneRootGameObjects(dynamic_array<InstanceID>& sceneObjects)
{
    // The IDs are taken before anything is destroyed, so the caller also gets those of objects
    // that disappear below.
    CollectSceneGameObjectIDs(sceneObjects);
    ScopedBatchDeleteInAddressOrder addressOrder;
    // Roots first: each takes its whole hierarchy with it.
    for (InstanceID id : sceneObjects)
    {
        // Looked up by ID because an earlier root may have taken this object along: with root 5
        // and its child 6 in the list, destroying 5 makes the lookup of 6 give null.
        GameObject* go = static_cast<GameObject*>(FindLoadedObject(id));
        if (go == nullptr)
            continue;
        Transform* transform = static_cast<Transform*>(go->FindTransform());
        // A game object without a transform has no parent to take it along, so it counts as a
        // root.
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectImmediateChecked(go, 0);
    }
}

void UnloadPreviousSceneObjects()
{
    const uint64_t start = PlatformAbsoluteTicks();
    // The record being activated is still marked as not loaded until EndIntegration, so it
    // survives this call.
    GetSceneManager().UnloadLoadedScenes();

    dynamic_array<InstanceID> ids(kMemTempAlloc);
    DestroySceneRootGameObjects(ids);
    // Goes over the same IDs again, for game objects that the root pass left behind; each is
    // looked up afresh because most pointers would be stale by now.
    for (InstanceID id : ids)
        DestroyObjectImmediateChecked(FindLoadedObject(id), 0);

    dynamic_array<InstanceID> managers(kMemTempAlloc);
    CollectLevelGameManagerIDs(managers);
    for (InstanceID id : managers)
        DestroyObjectImmediateChecked(FindLoadedObject(id), 0);

    EngineEventHooks::Instance().didUnloadSceneObjects.Invoke();
    ConsolePrintf("UnloadTime: %f ms\n", static_cast<float>(MillisecondsSince(start)));
}

// Runs once the new objects are awake. The steps have a fixed order: caches and script garbage go
// first, then the physics manager wakes, the delayed calls run, and the quality settings come
// last.
void PostSceneLoadCleanup()
{
    EngineEventHooks::Instance().afterSceneLoadCleanup.Invoke();
    Run(s_ActivationHooks.garbageCollectTemporaryTextures);
    Run(s_ActivationHooks.forgetGraphicsDeviceState);
    ClearReportedOnceMessages();
    Run(s_ActivationHooks.collectScriptGarbage);
    Run(s_ActivationHooks.renderManagerPostLoadStep);
    AwakePhysicsManager();
    RunDelayedCallsAfterLoad();
    Run(s_ActivationHooks.applyQualitySettings);
}

// ---------------------------------------------------------------------------------------------

void LoadSceneOperation::IntegrateMainThread()
{
    SceneManager& scenes = GetSceneManager();
    if (m_LoadFailed)
    {
        // Activating an empty scene would destroy the current one for nothing.
        LoadOperation::IntegrateMainThread();
        scenes.DiscardScene(m_Record);
        // DiscardScene has freed the record, so the operation must not keep the pointer.
        m_Record = nullptr;
        ReleaseLoadData();
        return;
    }
    scenes.BeginIntegration(m_Record);
    LoadOperation::IntegrateMainThread();
    switch (m_LoadMode)
    {
        case kSceneLoadSingle: ActivateSingle(); break;
        case kSceneLoadAdditive: ActivateAdditive(); break;
        case kSceneLoadFirstScene: ActivateFirstScene(); break;
        default: break;
    }
    // Read from the queue before ReleaseLoadData. These are transform IDs, which UnloadScene later
    // resolves to reach the game objects; an entry without an object is stored as 0.
    for (const AwakeAfterLoadQueue::Entry& entry : m_AwakeQueue.GetBucket(AwakeAfterLoadQueue::kRootTransformBucket))
        m_Record->roots.push_back(entry.object != nullptr ? entry.instanceID : 0);
    scenes.EndIntegration();
    ReleaseLoadData();
}

void LoadSceneOperation::AwakeSceneObjects()
{
    EngineEventHooks& hooks = EngineEventHooks::Instance();
    // Listeners on both sides get the same queue, first with the objects registered but not yet
    // awake, then with them awake.
    hooks.beforeSceneAwake.Invoke(m_Record->handle, m_AwakeQueue, m_LoadMode);
    m_AwakeQueue.AwakeAllSortedByID();
    hooks.afterSceneAwake.Invoke(m_Record->handle, m_AwakeQueue, m_LoadMode);
}

void LoadSceneOperation::ActivateAdditive()
{
    // No level managers are installed here: those of the running scene stay in charge.
    m_AwakeQueue.RegisterAllInObjectMap();
    AwakeSceneObjects();
}

void LoadSceneOperation::ActivateFirstScene()
{
    // The existing level managers must go before RegisterLoadedGameManagers puts the loaded ones
    // in their place. No scene objects are unloaded in this mode.
    DestroyLevelGameManagers();
    m_AwakeQueue.RegisterAllInObjectMap();
    RegisterLoadedGameManagers(m_AwakeQueue);
    AwakeSceneObjects();
    AwakePhysicsManager();
    RunDelayedCallsAfterLoad();
    Run(s_ActivationHooks.applyQualitySettings);
    Run(s_ActivationHooks.renderManagerPostLoadStep);
}

void LoadSceneOperation::InstallAndAwakeScene()
{
    m_AwakeQueue.RegisterAllInObjectMap();
    RegisterLoadedGameManagers(m_AwakeQueue);
    AwakeSceneObjects();
    PostSceneLoadCleanup();
}

void LoadSceneOperation::ActivateSingle()
{
    SceneManager& scenes = GetSceneManager();
    Run(s_ActivationHooks.hideOnScreenKeyboard);

    std::set<InstanceID> survivors;
    // Has to run before the unloading, because it walks the live hierarchies of the kept objects.
    scenes.CollectKeepAlive(survivors);
    // Hide flag 4 shields the survivors from the unloading; flags they carried before stay.
    dynamic_array<InstanceID> shielded(kMemTempAlloc);
    for (InstanceID id : survivors)
    {
        Object* object = FindLoadedObject(id);
        // An object that already has the flag is not listed, so the loop after the unloading
        // cannot strip it: flags 1 become 5 and return to 1, while flags 4 stay 4.
        if (object == nullptr || HasHideFlag(*object, kHideFlagDontDestroy))
            continue;
        shielded.push_back(id);
        object->ApplyHideFlags(object->GetHideFlags() | kHideFlagDontDestroy);
    }
    Run(s_ActivationHooks.audioSceneChange);
    UnloadPreviousSceneObjects();
    for (InstanceID id : shielded)
        if (Object* object = FindLoadedObject(id))
            object->ApplyHideFlags(object->GetHideFlags() & ~kHideFlagDontDestroy);

    // The loaded-level fields are written before the awake, so code that runs while objects wake
    // already sees the new level.
    scenes.loadedLevelIndex = m_Record->buildIndex;
    // A negative index marks a scene from an asset bundle. ResolveScene left its name in
    // currentBundleScene, which is moved over here and emptied.
    if (m_Record->buildIndex < 0)
    {
        scenes.loadedBundleScene = true;
        scenes.loadedBundleSceneName = scenes.currentBundleScene;
        scenes.currentBundleScene.clear();
    }
    else
    {
        // The bundle scene name keeps its earlier value, so it only has meaning while this flag is
        // true.
        scenes.loadedBundleScene = false;
    }

    InstallAndAwakeScene();
    // Sent after the awake and the clean-up, so receivers are the new scene's objects and the
    // survivors; a bundle scene reports its negative index.
    MessageData data;
    data.type = kOnLevelWasLoaded.parameterType;
    data.intValue = m_Record->buildIndex;
    BroadcastToActiveGameObjects(kOnLevelWasLoaded, data);
    EngineEventHooks::Instance().afterSingleSceneLoad.Invoke();
    Run(s_ActivationHooks.timeManagerDidLoadLevel);
}
