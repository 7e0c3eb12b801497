#pragma once
// The object model's view of the persistent manager: the few questions it asks about ids of
// objects that belong to files. The persistent manager implements this interface and installs
// itself when it is created; until then ids of files are unknown (nothing loads, every
// translation answers "no file").
// Threads: each method may be called from the threads its caller runs on; the implementation
// takes its own locks (in the order: its table lock, its loading lock, then the object-map lock).

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/ObjectReferenceHooks.h"

#include <cstdint>

enum PersistentForgetMode : int
{
    kForgetFileMappingOnly = 0,
    kForgetWithStreamEntry = 1,
};

class PersistentManagerBridge
{
public:
    virtual ~PersistentManagerBridge() = default;
    virtual void ForgetInstanceID(InstanceID id, PersistentForgetMode mode) = 0;
    virtual bool IsInstanceIDLoadable(InstanceID id) = 0;
    // Main thread: the loaded object, or one read from its file now; null when it cannot be.
    virtual Object* LoadInstanceID(InstanceID id) = 0;
    // Loading thread: the map, an object being loaded, or a new shell from the file entry.
    virtual Object* FindOrCreateForThreadedLoad(InstanceID id) = 0;
    // The same, and into classID the object's ClassIDOfInstance when the bridge knows it without
    // reading the object, else -1: the references a load reads land on objects far from the cache.
    virtual Object* FindOrCreateForThreadedLoadWithClass(InstanceID id, int& classID)
    {
        classID = -1;
        return FindOrCreateForThreadedLoad(id);
    }
    // The object being read under that id right now, or null; never reads from disk.
    virtual Object* ObjectBeingLoaded(InstanceID id) = 0;
    virtual LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID id) = 0;
    virtual InstanceID LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local) = 0;
    // The window in which LocalIdentifierToInstanceID answers by arithmetic for the reads the
    // calling thread makes next, as long as it stays in the state it is in now; false when there
    // is none, as for a bridge that does not say.
    virtual bool LocalIdentifierWindowOfReads(LocalIdentifierWindow& out) { return false; }
    // Once the global managers are loaded: ids of files continue from at least 10002 and
    // runtime ids from at most -10002.
    virtual void ReserveLowInstanceIDs() { ReserveRuntimeInstanceIDs(); }
};

void SetPersistentManagerBridge(PersistentManagerBridge* bridge);
PersistentManagerBridge* GetPersistentManagerBridge();

// Identifier bridges.
void InstanceIDToLocalIdentifier(InstanceID id, LocalSerializedObjectIdentifier& out);
void LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local, InstanceID& out);
Object* DereferenceInstanceID(InstanceID id);
Object* ResolveLoadedReference(InstanceID id, bool threaded);
// classID: the object's ClassIDOfInstance when known without reading the object, else -1.
Object* ResolveLoadedReference(InstanceID id, bool threaded, int& classID);
Object* DereferenceInstanceIDOnThread(InstanceID id, int flags);
// The bridge's ReserveLowInstanceIDs, or only the runtime ids when no bridge is installed.
void ReserveLowInstanceIDsOfFiles();
