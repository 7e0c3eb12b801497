#pragma once
// Unused-asset collection: a mark-and-sweep over every engine object that frees loaded assets and
// loose runtime objects that nothing alive refers to. Roots are the non-persistent components,
// the game managers, objects with hide flag 32 and (when scanning scripts) what the script heap
// reaches. References are followed by class-specific fast paths or, in general, by running the
// object's reference-remap body with a functor that marks instead of remapping. Unreached objects
// are deleted in batches and a summary with timings is printed.
//
// Owns: nothing beyond one call (object list, root list, mapping, collector, id lists).
// Threads: main thread only; no object may be loaded while it runs.
// Failures: when objects were loaded while marking, the error is reported and nothing is deleted
// (deleting what the new objects refer to would corrupt the scene).

#include "Runtime/Objects/BaseObject.h"

class UnusedAssetCollector;

// Marks a reference found while searching an object: nothing for 0, an id not loaded at the start
// or one already marked; otherwise the object is kept and searched in its turn.
void MarkInstanceID(InstanceID id, UnusedAssetCollector& collector);
// The same, queued as a root.
void MarkRootInstanceID(InstanceID id, UnusedAssetCollector& collector);

// Fast path of one class: marks the object's references with MarkInstanceID. The subsystems of
// materials (class 21), mesh renderers and mesh filters (23, 33) and box colliders (65) install
// theirs from their class callbacks (this system has no class 64); a class without one is
// searched through its reference-remap body.
typedef void (*MarkDependenciesFunction)(Object& object, UnusedAssetCollector& collector);
void SetMarkDependenciesFunction(int classID, MarkDependenciesFunction function);

// What the collection asks of the scripting bridge when it scans the script heap; installed by
// the bridge. Without it, script components are searched like any other class.
struct UnusedAssetScriptScan
{
    // Starts a liveness scan whose callback marks the engine object of every live script
    // object; then scans from the script classes' static data.
    void (*begin)(UnusedAssetCollector& collector, size_t objectCount);
    // The script asset of a script component, the component's script object and its coroutines.
    void (*scanComponent)(Object& component, UnusedAssetCollector& collector);
    void (*end)(UnusedAssetCollector& collector);
    // Gives an unreached script component its clean-up call before it is deleted.
    void (*prepareForUnload)(Object& component);
};
void SetUnusedAssetScriptScan(const UnusedAssetScriptScan* scan);

// Timings of the last collection, in milliseconds, and what it deleted.
struct UnusedAssetReport
{
    int unloaded = 0;
    int loadedNow = 0;
    bool aborted = false; // objects were loaded while marking: nothing was deleted
    int genericSearches = 0; // objects searched through their reference-remap body (no fast path)
    float total = 0, findLiveObjects = 0, createObjectMapping = 0, markObjects = 0, deleteObjects = 0;
};

UnusedAssetReport UnloadUnusedAssets(bool scanScripts);
