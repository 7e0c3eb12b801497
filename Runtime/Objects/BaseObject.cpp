/*
 * Keeps the table from instance id to live object, and makes, registers, resolves and deletes
 * objects through it. Creation runs a class's factory, stamps id and class bits on the result and,
 * except for loading-thread shells with a given id, enters it into the map. Deletion undoes this
 * in a fixed order: listeners, map entry, id, managed wrapper, then memory. One mutex guards the
 * map and the runtime id counter; functions that insert without locking rely on the caller holding
 * it. What is not in memory is asked of the persistent manager bridge, and without one the answer
 * is null, zero or false.
 */
#include "Runtime/Objects/BaseObject.h"

#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Object.h"
#include "Runtime/Objects/PersistentBridge.h"
#include "Services/Containers/BlockPool.h"
#include "Services/Logging/Logging.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/StartupShutdown.h"

#include <atomic>

namespace
{
// The lock is a static object: it exists before the hooks run and after they are undone.
Mutex s_ObjectMapLock;
// Null outside the span between CreateObjectModelTables and DestroyObjectModelTables. Lookup and
// erase allow for that, but an insert needs the map to exist.
InstanceIDToObjectMap* s_ObjectMap = nullptr;
// Runtime ids count down by 2 from here; the first object gets -12.
InstanceID s_RuntimeIDCounter = -10;
BlockPool* s_EventManager = nullptr;
// Only stored and reported here: the destroy functions below run whatever it holds, so a caller
// that must respect it asks first.
std::atomic<bool> s_ImmediateDestroyForbidden{false};
// Borrowed, never deleted here. Null is a normal state, and each use tests for it.
PersistentManagerBridge* s_Persistent = nullptr;


void CreateObjectMapHook(void*) { CreateObjectModelTables(); }
void DestroyObjectMapHook(void*) { DestroyObjectModelTables(); }
StartupShutdownHook s_ObjectMapHook(&CreateObjectMapHook, &DestroyObjectMapHook, 0);

void CreateEventManagerHook(void*)
{
    // A repeated start keeps the existing pool, since live listener nodes point into it.
    if (s_EventManager == nullptr)
        s_EventManager = OLVEX_NEW(BlockPool, kMemManager)(0, "EventManager", 24, 4096, kMemPoolAlloc, 8);
}
void DestroyEventManagerHook(void*)
{
    OLVEX_DELETE(s_EventManager, kMemManager);
    s_EventManager = nullptr;
}
StartupShutdownHook s_EventManagerHook(&CreateEventManagerHook, &DestroyEventManagerHook, 0);

// A present id keeps its first object. classID: what the object reports, if already asked.
void InsertUnlocked(Object* object, int classID = -1)
{
    // The caller holds the object-map lock, and the object already has its final id, because the
    // id is the key. A classID of -1 means the class has not been asked for.
    s_ObjectMap->insert(object->GetInstanceID(), object, classID);
}
} // namespace

void CreateObjectModelTables()
{
    CreateClassRegistryTables();
    // A second call leaves the existing map and its entries alone.
    if (s_ObjectMap == nullptr)
        s_ObjectMap = OLVEX_NEW(InstanceIDToObjectMap, kMemBaseObject)(InstanceIDToObjectMap::kUseDirectIndex);
}

// Undoes the creation in reverse: the index and the map go before the class registry they were
// made after.
void DestroyObjectModelTables()
{
    InstanceIDTable::Reset(); // also when the map was never made
    OLVEX_DELETE(s_ObjectMap, kMemBaseObject);
    s_ObjectMap = nullptr;
    DestroyClassRegistryTables();
}

// --- Object record ---------------------------------------------------------------------------

Object::~Object() = default;

void Object::ApplyHideFlags(int flags)
{
    // Only the low six bits of flags are kept, so 0x41 is stored as 1 and cannot spill into the
    // neighbouring bits of m_Bits.
    m_Bits = (m_Bits & ~kHideFlagsMask) | ((static_cast<uint32_t>(flags) & 0x3Fu) << kHideFlagsShift);
}

// A wrapper binds, null unbinds. Binding does not set the wrapper's m_CachedPtr, while unbinding
// clears it.
void Object::BindManagedObject(OlvexEngine::Object* wrapper)
{
    if (wrapper != nullptr)
    {
        m_ScriptHandle = rt::NewHandle(wrapper);
        // Published last: a reader that sees the wrapper without the object lock sees it bound.
        __atomic_store_n(&m_ManagedWrapper, wrapper, __ATOMIC_RELEASE);
        return;
    }
    // Unbinding twice does nothing the second time, so the handle is freed once.
    if (m_ManagedWrapper == nullptr)
        return;
    // The wrapper's way back to the object is cut while m_ManagedWrapper still leads to it; the
    // pointer itself is cleared last.
    m_ManagedWrapper->m_CachedPtr = nullptr;
    rt::FreeHandle(m_ScriptHandle);
    m_ScriptHandle = 0;
    __atomic_store_n(&m_ManagedWrapper, static_cast<OlvexEngine::Object*>(nullptr), __ATOMIC_RELEASE);
}

// Goes by the class bits stored in the object, whereas GetSerializedClassName asks the instance
// and replaces a null name with "Object".
const char* Object::GetClassName(const Object* object)
{
    return GetClassNameOfID(object->GetClassID());
}

const char* Object::GetSerializedClassName() const
{
    const char* name = GetClassNameOfID(ClassIDOfInstance());
    return name != nullptr ? name : "Object";
}

// Takes the lock itself, so it is not for callers that already hold it; CreateAnyObjectOfClass
// repeats these steps for them. Counter, id and insert stay under one lock so that two threads
// cannot draw the same id.
Object* Object::AssignNewInstanceID(Object* object)
{
    ScopedMutexLock lock(s_ObjectMapLock);
    s_RuntimeIDCounter -= 2;
    object->m_InstanceID = s_RuntimeIDCounter;
    const int classID = object->ClassIDOfInstance();
    object->SetClassIDBits(classID);
    InsertUnlocked(object, classID);
    return object;
}

// --- Object map ------------------------------------------------------------------------------

InstanceIDToObjectMap* GetInstanceIDToObjectMap() { return s_ObjectMap; }
void LockInstanceIDToObjectMap() { s_ObjectMapLock.Lock(); }
void UnlockInstanceIDToObjectMap() { s_ObjectMapLock.Unlock(); }
void AddToInstanceIDMap(Object* object) { InsertUnlocked(object); }

void AddToInstanceIDMapLocked(Object* object)
{
    ScopedMutexLock lock(s_ObjectMapLock);
    InsertUnlocked(object);
}

// The caller holds the lock. The class is asked of the instance once and serves both the object's
// bits and the map entry.
void SetClassIDAndAddToInstanceIDMap(Object* object)
{
    const int classID = object->ClassIDOfInstance();
    object->SetClassIDBits(classID);
    InsertUnlocked(object, classID);
}

void ReserveRuntimeInstanceIDs()
{
    ScopedMutexLock lock(s_ObjectMapLock);
    // The counter only ever moves down, so no id is handed out twice. At -500 it jumps to -10000
    // and the next object gets -10002; at -12000 it stays.
    if (s_RuntimeIDCounter >= -9999)
        s_RuntimeIDCounter = -10000;
}

// Zeroes the ids whose objects are in memory and leaves the rest in place; the array is not
// compacted.
void ClearLoadedInstanceIDs(InstanceID* ids, int count)
{
    for (int i = 0; i < count; ++i)
        if (FindLoadedObject(ids[i]) != nullptr)
            ids[i] = 0;
}

Object* FindLoadedObjectInHashMap(InstanceID id)
{
    return s_ObjectMap != nullptr ? s_ObjectMap->FindObject(id) : nullptr;
}

bool IsObjectAvailable(InstanceID id)
{
    if (FindLoadedObject(id) != nullptr)
        return true;
    return s_Persistent != nullptr && s_Persistent->IsInstanceIDLoadable(id);
}

// --- Creation ----------------------------------------------------------------------------------

namespace
{
// ProduceObject has written what the object answers; another factory may have left 0.
__attribute__((noinline)) Object* AskClassOfMadeObject(Object* object)
{
    object->SetClassIDBits(object->ClassIDOfInstance());
    return object;
}

inline Object* SetIDAndClassOfMadeObject(Object* object, InstanceID id)
{
    object->SetInstanceID(id);
    // Class bits of 0 mean the factory did not write them, so the instance is asked instead.
    if (object->GetClassID() == 0) [[unlikely]]
        return AskClassOfMadeObject(object);
    return object;
}

// With an id, the default mode locks and inserts, the map-locked mode inserts under the caller's
// lock, and the loading-thread mode does not insert. With id 0 a runtime id is drawn and the
// object is entered in every mode, a loading-thread one included.
__attribute__((noinline)) Object* CreateAnyObjectOfClass(int classID, InstanceID id, int memoryLabel,
                                                         ObjectCreationMode mode)
{
    const ClassRegistration* record = FindClassRegistration(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(memoryLabel, mode);
    if (object == nullptr)
        return nullptr;
    if (id != 0)
    {
        // A shell for the loading thread is entered into the map by the loader later.
        SetIDAndClassOfMadeObject(object, id);
        if (mode == kCreateObjectDefault)
            AddToInstanceIDMapLocked(object);
        else if (mode == kCreateObjectMapLocked)
            AddToInstanceIDMap(object);
        return object;
    }
    if (mode == kCreateObjectMapLocked)
    {
        // The same steps as AssignNewInstanceID, but without locking, as this mode says the caller
        // holds the lock.
        s_RuntimeIDCounter -= 2;
        object->SetInstanceID(s_RuntimeIDCounter);
        SetClassIDAndAddToInstanceIDMap(object);
        return object;
    }
    return Object::AssignNewInstanceID(object);
}
} // namespace

// A file's load makes each of its objects here as a loading-thread shell of a table class: that
// case keeps only the id across the factory's call and needs no frame; every other case is one
// jump away.
Object* CreateObjectOfClass(int classID, InstanceID id, int memoryLabel, ObjectCreationMode mode)
{
    // The unsigned comparison covers both ends of the table: a classID of -1 becomes 4294967295
    // and takes the general path instead of indexing before the array.
    if (mode != kCreateObjectFromLoadingThread || id == 0 ||
        static_cast<unsigned>(classID) >= static_cast<unsigned>(kClassIDCount)) [[unlikely]]
        return CreateAnyObjectOfClass(classID, id, memoryLabel, mode);
    const ClassRegistration* record = g_TableClassRegistrations[classID];
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(memoryLabel, kCreateObjectFromLoadingThread);
    if (object == nullptr)
        return nullptr;
    return SetIDAndClassOfMadeObject(object, id);
}

// --- Deletion ----------------------------------------------------------------------------------

void Object::CleanupBeforeDelete(Object* object)
{
    if (object->m_Listeners != nullptr)
    {
        // Listeners run first, while the object still has its id, map entry and wrapper. Through
        // DestroyObjectNow they run with the object-map lock held.
        InvokeEventListeners(object, kObjectWillBeDestroyed);
        for (ObjectEventListener* node = object->m_Listeners; node != nullptr;)
        {
            ObjectEventListener* next = node->next;
            s_EventManager->Free(node);
            node = next;
        }
        object->m_Listeners = nullptr;
    }
    // Erased before the id is zeroed below, since the id is the key. The map may already be gone
    // at shutdown.
    if (s_ObjectMap != nullptr)
        s_ObjectMap->erase(object->m_InstanceID);
    object->ReleaseOnMainThread();
    object->m_InstanceID = 0;
    if (object->m_ManagedWrapper != nullptr)
    {
        // Must precede the unbinding, which clears m_ManagedWrapper and with it the way to the
        // wrapper.
        object->m_ManagedWrapper->m_InstanceID = 0;
        object->BindManagedObject(nullptr);
    }
}

void DeleteObjectMemory(Object* object)
{
    // Read before the destructor runs, because the label comes from the object and is needed to
    // free its memory.
    const int label = object->MemoryLabelOf();
    object->~Object();
    LabelFree(object, label);
}

// The caller holds the object-map lock. Null is ignored.
void Object::DeleteUnlocked(Object* object)
{
    if (object == nullptr)
        return;
    CleanupBeforeDelete(object);
    DeleteObjectMemory(object);
}

void DestroyObjectNow(Object* object)
{
    if (object == nullptr)
        return;
    // Done before the deletion, which zeroes the id, and before the lock is taken, so the bridge
    // is not called under it.
    if (object->IsPersistent() && s_Persistent != nullptr)
        s_Persistent->ForgetInstanceID(object->GetInstanceID(), kForgetWithStreamEntry);
    ScopedMutexLock lock(s_ObjectMapLock);
    Object::DeleteUnlocked(object);
}

void DestroyObjectByInstanceID(InstanceID id)
{
    // The file mapping is forgotten even when no object with this id is loaded; in that case
    // nothing else happens.
    if (s_Persistent != nullptr)
        s_Persistent->ForgetInstanceID(id, kForgetFileMappingOnly);
    Object* object = FindLoadedObject(id);
    if (object == nullptr)
        return;
    ScopedMutexLock lock(s_ObjectMapLock);
    Object::DeleteUnlocked(object);
}

void SetImmediateDestroyForbidden(bool forbidden) { s_ImmediateDestroyForbidden = forbidden; }
bool IsImmediateDestroyForbidden() { return s_ImmediateDestroyForbidden; }

// --- Listeners ---------------------------------------------------------------------------------

void Object::AddEventListener(Object* object, ObjectEventCallback callback, void* userData)
{
    void* block = s_EventManager->AllocateBlock();
    if (block == nullptr)
        return; // the pool has reported it
    ObjectEventListener* node = static_cast<ObjectEventListener*>(block);
    *node = ObjectEventListener{userData, object->m_Listeners, callback};
    // New nodes go to the front, so listeners added as A, B are called as B, A. The same pair
    // added twice is called twice.
    object->m_Listeners = node;
}

void Object::RemoveEventListener(Object* object, ObjectEventCallback callback, void* userData)
{
    // Walks the links rather than the nodes, so removing the head needs no special case. Only the
    // first match goes, which is the newest of any duplicates.
    for (ObjectEventListener** link = &object->m_Listeners; *link != nullptr; link = &(*link)->next)
    {
        ObjectEventListener* node = *link;
        if (node->callback == callback && node->userData == userData)
        {
            *link = node->next;
            s_EventManager->Free(node);
            return;
        }
    }
}

bool Object::HasEventListener(const Object* object, ObjectEventCallback callback, void* userData)
{
    for (const ObjectEventListener* node = object->m_Listeners; node != nullptr; node = node->next)
        if (node->callback == callback && node->userData == userData)
            return true;
    return false;
}

// A listener added by a callback lands in front of the walk and is not called for this event.
void Object::InvokeEventListeners(Object* object, int eventKind)
{
    for (ObjectEventListener* node = object->m_Listeners; node != nullptr;)
    {
        ObjectEventListener* next = node->next; // the callback may remove its own node
        node->callback(node->userData, object, eventKind);
        node = next;
    }
}

// --- Identifier bridges ------------------------------------------------------------------------

void SetPersistentManagerBridge(PersistentManagerBridge* bridge) { s_Persistent = bridge; }
PersistentManagerBridge* GetPersistentManagerBridge() { return s_Persistent; }

void InstanceIDToLocalIdentifier(InstanceID id, LocalSerializedObjectIdentifier& out)
{
    // Id 0, or having no bridge, yields {0, 0} rather than leaving the caller's old value.
    out = LocalSerializedObjectIdentifier{0, 0};
    if (id != 0 && s_Persistent != nullptr)
        out = s_Persistent->InstanceIDToLocalIdentifier(id);
}

// The reference hook: the bridge's answer handed straight back, so every reference read from a
// file goes to the bridge in one jump.
static InstanceID TranslateLocalIdentifier(const LocalSerializedObjectIdentifier& local)
{
    return s_Persistent != nullptr ? s_Persistent->LocalIdentifierToInstanceID(local) : 0;
}

void LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local, InstanceID& out)
{
    out = TranslateLocalIdentifier(local);
}

// The window the bridge answers by arithmetic in; none without a bridge.
static bool LocalIdentifierWindowOfBridge(LocalIdentifierWindow& out)
{
    return s_Persistent != nullptr && s_Persistent->LocalIdentifierWindowOfReads(out);
}

// The transfer code builds below the object model and reaches class names and the identifier
// bridges through this table, filled as soon as the object model is linked in.
static const bool s_ObjectReferenceHooksSet = [] {
    // The hooks read s_Persistent when called, so they can be installed before a bridge is set.
    SetObjectReferenceHooks({&GetClassNameOfID, &InstanceIDToLocalIdentifier, &TranslateLocalIdentifier,
                             &LocalIdentifierWindowOfBridge});
    return true;
}();

Object* DereferenceInstanceID(InstanceID id)
{
    // Runtime ids are negative, such as -12, and exist only in the map, so the bridge is asked to
    // load positive ids only.
    if (id <= 0 || s_Persistent == nullptr)
        return nullptr;
    return s_Persistent->LoadInstanceID(id);
}

// The main-thread dereference of a reference: the map first, then the persistent manager.
static Object* DereferenceOnMainThread(InstanceID id)
{
    if (id == 0)
        return nullptr;
    if (Object* object = FindLoadedObject(id))
        return object;
    return DereferenceInstanceID(id);
}

Object* ResolveLoadedReference(InstanceID id, bool threaded)
{
    int classID = -1;
    return ResolveLoadedReference(id, threaded, classID);
}

Object* ResolveLoadedReference(InstanceID id, bool threaded, int& classID)
{
    // Stays -1 on the main-thread path; only the bridge's threaded call can fill it in.
    classID = -1;
    if (!threaded)
        return DereferenceOnMainThread(id);
    return s_Persistent != nullptr ? s_Persistent->FindOrCreateForThreadedLoadWithClass(id, classID) : nullptr;
}

Object* DereferenceInstanceIDOnThread(InstanceID id, int flags)
{
    // Bit 0 of flags selects the threaded path: 2 goes the main-thread way, 3 does not.
    if ((flags & 1) == 0)
        return DereferenceOnMainThread(id);
    {
        // The inner scope releases the lock before the bridge is asked.
        ScopedMutexLock lock(s_ObjectMapLock);
        if (Object* object = FindLoadedObject(id))
            return object;
    }
    return s_Persistent != nullptr ? s_Persistent->ObjectBeingLoaded(id) : nullptr;
}
