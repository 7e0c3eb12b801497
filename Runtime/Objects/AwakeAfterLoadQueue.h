#pragma once
// AwakeAfterLoadQueue: objects that become live together, awakened together after the pass
// that gathered them. Here the queue keeps the order in which objects were added; the class
// buckets of loading order arrive with the loading code.
// Threads: main thread only.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Services/Containers/DynamicArray.h"

class AwakeAfterLoadQueue
{
public:
    explicit AwakeAfterLoadQueue(MemoryLabel label) : m_Objects(label) {}

    // Objects are held by id: one destroyed while others awaken is skipped.
    void Add(Object* object) { m_Objects.push_back(object->GetInstanceID()); }
    size_t size() const { return m_Objects.size(); }
    // Calls AwakeAfterLoad(awakeMode) on every queued object that is still live.
    void AwakeAll(int awakeMode);

private:
    dynamic_array<InstanceID> m_Objects;
};
