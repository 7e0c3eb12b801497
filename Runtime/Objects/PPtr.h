#pragma once
// PPtr<T>: a typed reference to an engine object that holds only the target's InstanceID, its
// dereference, checked down-casts by the derivation bits, and creation of objects from code.
// Threads: dereference is a main-thread operation (it reads the object map without its lock
// and may load the target from its file); the loading thread uses DereferenceInstanceIDOnThread.
// Failures: a null reference, a destroyed runtime object or a target that cannot be loaded
// dereference to null, and so does a target whose class does not derive from T; a cast to a
// class the object does not derive from gives null.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/PersistentBridge.h"

template <class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(InstanceID id) : m_InstanceID(id) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }

    operator T*() const
    {
        if (m_InstanceID == 0)
            return nullptr;
        return Resolve();
    }
    T* operator->() const { return Resolve(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

private:
    // The class is checked: a reference read from a damaged file may name an object of another
    // class, which must not come back as a T. Objects read on the loading thread get their class
    // bits only when they enter the object map, so the instance's own class id is asked; the
    // direct index keeps the one each object reported when it entered, so a live target is
    // checked without touching it. A refusal is asked again of the object itself.
    T* Resolve() const
    {
        const InstanceIDTable::Lookup lookup = InstanceIDTable::Find(m_InstanceID);
        if (lookup.object != nullptr && IsDerivedFromClassID(static_cast<int>(lookup.classID), T::kClassID)) [[likely]]
            return static_cast<T*>(lookup.object);
        return ResolveSlow(lookup.known ? lookup.object : FindLoadedObjectInHashMap(m_InstanceID));
    }

    T* ResolveSlow(Object* object) const
    {
        if (object == nullptr)
            object = DereferenceInstanceID(m_InstanceID);
        if (object == nullptr || !IsDerivedFromClassID(object->ClassIDOfInstance(), T::kClassID))
            return nullptr;
        return static_cast<T*>(object);
    }

    InstanceID m_InstanceID = 0;
};
static_assert(sizeof(PPtr<Object>) == 4, "a reference is one instance id");

template <class T>
T* DynamicObjectCast(Object* object)
{
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), T::kClassID))
        return nullptr;
    return static_cast<T*>(object);
}

// Creates an engine object from code: a new runtime id, reset to defaults, then awakened.
template <class T>
T* NewEngineObject(int awakeMode, int memoryLabel)
{
    void* memory = LabelAlloc(sizeof(T), memoryLabel, 0, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    T* object = new (memory) T(memoryLabel, kCreateObjectDefault);
    Object::AssignNewInstanceID(object);
    object->ResetToDefaults();
    object->AwakeAfterLoad(awakeMode);
    return object;
}
