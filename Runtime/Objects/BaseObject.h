#pragma once
// Object: the base of every engine object (game objects, components, assets, managers), its
// instance ids, the process-wide object map, creation by class id, the deletion sequence and
// the per-object event listeners.
//
// Owns: the object map (InstanceID -> Object*, label BaseObject: the direct index of
// InstanceIDTable.h and, for ids it cannot hold, a hash map with buckets under STL) and its
// recursive lock; the runtime id counter; the EventManager
// pool of listener nodes.
// Threads: the map is written only under the object-map lock; main-thread readers read it
// without the lock; the loading thread reads it through DereferenceInstanceIDOnThread and
// ResolveLoadedReference. Deletion, listeners and managed-wrapper binding are main-thread only.
// Failures: an unknown class, a class without a factory, or a factory that returns null gives
// a null object; deleting null and removing a listener that is not there do nothing.
//
// Bit field of every object:
//   bits 0-11  memory label the object was allocated and is freed under
//   bits 14-19 hide flags
//   bit  20    persistent (the object belongs to a file known to the persistent manager)
//   bits 21-31 class id
//
// Serialized state: every class describes its persistent fields once, in a member template
// `template <class TransferFunction> void Transfer(TransferFunction& transfer)` that first calls
// its base class's Transfer, then transfers its own fields. The six Serialize operations run
// that body for each serializer kind; a class gets them with OLVEX_DECLARE_SERIALIZE in its
// body and OLVEX_IMPLEMENT_SERIALIZE(Class) in its .cpp. A class without fields of its own
// declares neither and keeps its base's.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InstanceIDTable.h"

#include <cstdint>

namespace OlvexEngine
{
class Object;
}

// The serializer kinds (Runtime/Serialize/TransferFunctions.h and ConvertingRead.h).
class TypeTreeSerializer;
class ConvertingReadSerializer;
class DirectWriteSerializer;
class ReferenceRemapSerializer;
template <bool kSwap>
class StreamedReadSerializer;
using DirectReadSerializer = StreamedReadSerializer<false>;
using SwappedReadSerializer = StreamedReadSerializer<true>;
typedef uint32_t ScriptObjectHandle;

// Kinds passed to object event listeners.
enum ObjectEventKind : int
{
    kObjectBecameVisible = 0,
    kObjectBecameInvisible = 1,
    kObjectWillBeDestroyed = 2,
    kObjectAnimatorReleasedBindings = 3,
};
typedef void (*ObjectEventCallback)(void* userData, Object* object, int eventKind);

struct ObjectEventListener
{
    void* userData;
    ObjectEventListener* next;
    ObjectEventCallback callback;
};
static_assert(sizeof(ObjectEventListener) == 24, "listener nodes are 24-byte pool blocks");

class Object
{
public:
    static constexpr int kClassID = kClassID_Object;
    static constexpr uint32_t kLabelMask = 0xFFFu;
    static constexpr int kHideFlagsShift = 14;
    static constexpr uint32_t kHideFlagsMask = 0x3Fu << kHideFlagsShift;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr int kClassIDShift = 21;

    // Inline: every made object runs it. The class id bits are written by ProduceObject or once the object gets its id
    // (CreateObjectOfClass, AssignNewInstanceID); a constructor never reads them.
    explicit Object(int memoryLabel)
        : m_InstanceID(0), m_Bits(static_cast<uint32_t>(memoryLabel) & kLabelMask), m_Listeners(nullptr),
          m_ScriptHandle(0), m_ManagedWrapper(nullptr)
    {
    }
    virtual ~Object();

    // Virtual operations, in slot order.
    virtual void ReleaseOnMainThread() {}
    virtual void AwakeAfterLoad(int awakeMode) { (void)awakeMode; }
    virtual void PrepareOnLoadingThread() {}
    virtual void CheckConsistency() {}
    virtual void ResetToDefaults() {}
    virtual void ResetWithScriptCallback() {}
    virtual const char* GetObjectName() const { return ""; }
    virtual void SetObjectName(const char* name) { (void)name; }
    virtual bool IsIgnoredByUnusedAssetCollector() const { return false; }
    virtual void ApplyHideFlags(int flags);
    virtual int GetReportedMemorySize() const { return 0; }
    virtual int ClassIDOfInstance() const { return kClassID; }
    virtual void BindManagedObject(OlvexEngine::Object* wrapper);
    virtual bool IsScriptInstance() const { return false; }
    // Object itself stores no field: its six operations do nothing.
    virtual void SerializeDirectWrite(DirectWriteSerializer& transfer) { (void)transfer; }
    virtual void SerializeDirectRead(DirectReadSerializer& transfer) { (void)transfer; }
    virtual void SerializeReferenceRemap(ReferenceRemapSerializer& transfer) { (void)transfer; }
    virtual void SerializeTypeTree(TypeTreeSerializer& transfer) { (void)transfer; }
    virtual void SerializeSwappedRead(SwappedReadSerializer& transfer) { (void)transfer; }
    virtual void SerializeConvertingRead(ConvertingReadSerializer& transfer) { (void)transfer; }
    virtual void ReservedHook() {}

    // The body every class's Transfer runs first; Object's transfers nothing.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        (void)transfer;
    }
    // The name of the "Base" node of this object's tree: its class's registered name.
    const char* GetSerializedClassName() const;

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    int MemoryLabelOf() const { return static_cast<int>(m_Bits & kLabelMask); }
    int GetClassID() const { return static_cast<int>(m_Bits >> kClassIDShift); }
    void SetClassIDBits(int classID)
    {
        m_Bits = (m_Bits & ((1u << kClassIDShift) - 1u)) | (static_cast<uint32_t>(classID) << kClassIDShift);
    }
    int GetHideFlags() const { return static_cast<int>((m_Bits & kHideFlagsMask) >> kHideFlagsShift); }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent) { m_Bits = persistent ? m_Bits | kPersistentBit : m_Bits & ~kPersistentBit; }
    uint32_t GetBits() const { return m_Bits; }

    ScriptObjectHandle GetScriptHandle() const { return m_ScriptHandle; }
    OlvexEngine::Object* GetManagedWrapper() const { return m_ManagedWrapper; }
    // For a thread that may race the binding (the wrapper lookup before it takes the object lock).
    OlvexEngine::Object* GetManagedWrapperAcquire() const { return __atomic_load_n(&m_ManagedWrapper, __ATOMIC_ACQUIRE); }
    bool HasEventListeners() const { return m_Listeners != nullptr; }

    static const char* GetClassName(const Object* object);
    static Object* AssignNewInstanceID(Object* object);
    static void DeleteUnlocked(Object* object);
    static void CleanupBeforeDelete(Object* object);

    static void AddEventListener(Object* object, ObjectEventCallback callback, void* userData);
    static void RemoveEventListener(Object* object, ObjectEventCallback callback, void* userData);
    static bool HasEventListener(const Object* object, ObjectEventCallback callback, void* userData);
    static void InvokeEventListeners(Object* object, int eventKind);

private:
    InstanceID m_InstanceID;
    uint32_t m_Bits;
    ObjectEventListener* m_Listeners;
    ScriptObjectHandle m_ScriptHandle;
    OlvexEngine::Object* m_ManagedWrapper;
};

// EditorExtension: the base of GameObject, Component and NamedObject; adds nothing.
class EditorExtension : public Object
{
public:
    static constexpr int kClassID = kClassID_EditorExtension;
    EditorExtension(int memoryLabel, ObjectCreationMode) : Object(memoryLabel) {}
    int ClassIDOfInstance() const override { return kClassID; }
};

// The six serialize operations of a class, declared in its body ...
#define OLVEX_DECLARE_SERIALIZE                                                         \
    void SerializeDirectWrite(DirectWriteSerializer& transfer) override;               \
    void SerializeDirectRead(DirectReadSerializer& transfer) override;                 \
    void SerializeReferenceRemap(ReferenceRemapSerializer& transfer) override;         \
    void SerializeTypeTree(TypeTreeSerializer& transfer) override;                     \
    void SerializeSwappedRead(SwappedReadSerializer& transfer) override;               \
    void SerializeConvertingRead(ConvertingReadSerializer& transfer) override;

// ... and defined in its .cpp, which includes Runtime/Serialize/ConvertingRead.h. The type tree
// and the converting read open the "Base" node, typed with the class name, around the body.
#define OLVEX_IMPLEMENT_SERIALIZE(Class)                                                                              \
    void Class::SerializeDirectWrite(DirectWriteSerializer& transfer) { transfer.TransferRoot(*this, nullptr); }       \
    void Class::SerializeDirectRead(DirectReadSerializer& transfer) { transfer.TransferRoot(*this, nullptr); }         \
    void Class::SerializeReferenceRemap(ReferenceRemapSerializer& transfer) { transfer.TransferRoot(*this, nullptr); } \
    void Class::SerializeTypeTree(TypeTreeSerializer& transfer)                                                       \
    {                                                                                                                 \
        transfer.TransferRoot(*this, GetSerializedClassName());                                                       \
    }                                                                                                                 \
    void Class::SerializeSwappedRead(SwappedReadSerializer& transfer) { transfer.TransferRoot(*this, nullptr); }       \
    void Class::SerializeConvertingRead(ConvertingReadSerializer& transfer)                                           \
    {                                                                                                                 \
        transfer.TransferRoot(*this, GetSerializedClassName());                                                       \
    }

// The factory every constructible class registers: T is built in a block of its own size
// under the label, 16-byte aligned, and its class id bits hold what T answers, asked without
// a virtual call (T is the object's own class). A factory that wraps this one and then changes
// what its object answers must write the bits again (SetClassIDBits).
template <class T>
Object* ProduceObject(int memoryLabel, ObjectCreationMode mode)
{
    static constexpr AllocationSite kSite = {__FILE__, __LINE__};
    void* memory = LabelAlloc16(sizeof(T), memoryLabel, &kSite);
    if (memory == nullptr)
        return nullptr;
    T* object = new (memory) T(memoryLabel, mode);
    object->SetClassIDBits(object->T::ClassIDOfInstance());
    return object;
}

// Object map.
InstanceIDToObjectMap* GetInstanceIDToObjectMap();
void LockInstanceIDToObjectMap();
void UnlockInstanceIDToObjectMap();
void AddToInstanceIDMap(Object* object);
void AddToInstanceIDMapLocked(Object* object);
void SetClassIDAndAddToInstanceIDMap(Object* object);
void ReserveRuntimeInstanceIDs();
void ClearLoadedInstanceIDs(InstanceID* ids, int count);
bool IsObjectAvailable(InstanceID id);
// The object the map holds for the id, without the lock and without loading; null if none.
// Most ids are answered by the direct index inline; this asks the whole map.
Object* FindLoadedObjectInHashMap(InstanceID id);
inline Object* FindLoadedObject(InstanceID id)
{
    const InstanceIDTable::Lookup lookup = InstanceIDTable::Find(id);
    if (lookup.known) [[likely]]
        return lookup.object;
    return FindLoadedObjectInHashMap(id);
}

// Creation and deletion.
Object* CreateObjectOfClass(int classID, InstanceID id, int memoryLabel, ObjectCreationMode mode);
void DestroyObjectNow(Object* object);
void DestroyObjectByInstanceID(InstanceID id);
void DeleteObjectMemory(Object* object);
void SetImmediateDestroyForbidden(bool forbidden);
bool IsImmediateDestroyForbidden();

// Lifetime of the object map, the class registry tables and the listener pool; the order-0
// start-up hooks call them.
void CreateObjectModelTables();
void DestroyObjectModelTables();
