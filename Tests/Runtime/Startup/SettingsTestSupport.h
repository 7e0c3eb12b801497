#pragma once
// The settings managers as start-up registers them, once per test process: start-up hooks,
// the settings classes' factories, the class table and the class callbacks (key names, field
// renames). Managers are created through their factories, as loading creates them, and read
// through their own serialize operations.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Services/Containers/DynamicArray.h"

#include <memory>

void EnsureSettingsClasses();

struct DestroyManager
{
    void operator()(Object* object) const { DestroyObjectNow(object); }
};
template <class T>
using ManagerHandle = std::unique_ptr<T, DestroyManager>;

// A manager made by its class factory with a new runtime id, as the loader makes one.
template <class T>
ManagerHandle<T> NewManager()
{
    EnsureSettingsClasses();
    return ManagerHandle<T>(static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
}

// The reader's path for data of another layout: reset to defaults, then the converting read of
// the bytes stored under `stored`.
void ReadStoredLayout(Object& object, const TypeTree& stored, const dynamic_array<uint8_t>& bytes);

// Written by the engine's writer and read back by its reader into a new manager.
template <class T>
ManagerHandle<T> StoredAndLoaded(T& stored)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(stored, bytes, 0);
    ManagerHandle<T> loaded = NewManager<T>();
    ReadObjectFromVector(*loaded, bytes, 0);
    return loaded;
}
