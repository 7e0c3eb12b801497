#pragma once
// Scene activation: the main-thread part of a scene load. A single-mode load destroys the objects
// of the scenes loaded before (keeping the ones marked to survive), then registers the new
// objects, installs the level managers, wakes everything up in bucket order, runs the post-load
// clean-ups and tells every active game object which level was loaded. An additive load only
// registers and wakes the new objects; the first scene at start-up replaces the level managers.
//
// Owns: nothing; it works on the load operation's awake queue and the scene manager's records.
// Threads: main thread, inside the preload manager's integration.
// Failures: a missing physics manager, audio module or other subsystem skips its step.

#include "Runtime/Objects/BaseObject.h"
#include "Services/Containers/DynamicArray.h"

// Work of subsystems built later (or in areas linked after this one) that the activation calls at
// fixed points. Each entry stays null (the step does nothing) until its owner installs it.
struct SceneActivationHooks
{
    void (*hideOnScreenKeyboard)();
    // The audio module's scene change, before the previous scene unloads (the module's create hook
    // installs it).
    void (*audioSceneChange)();
    void (*applyQualitySettings)();
    void (*renderManagerPostLoadStep)();
    void (*garbageCollectTemporaryTextures)();
    void (*forgetGraphicsDeviceState)();
    void (*collectScriptGarbage)();
    void (*timeManagerDidLoadLevel)();
};
SceneActivationHooks& GetSceneActivationHooks();

// The game objects a single-mode load destroys: neither persistent nor carrying hide flag 4.
void CollectSceneGameObjectIDs(dynamic_array<InstanceID>& out);
// Destroys every scene game object without a father, with its hierarchy; `sceneObjects` gets the
// ids of the scene's game objects as they were before.
void DestroySceneRootGameObjects(dynamic_array<InstanceID>& sceneObjects);
// Destroys the objects of the scenes loaded before; logs "UnloadTime: %f ms\n".
void UnloadPreviousSceneObjects();
void PostSceneLoadCleanup();
