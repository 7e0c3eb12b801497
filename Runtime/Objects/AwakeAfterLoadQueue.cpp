#include "Runtime/Objects/AwakeAfterLoadQueue.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <vector>

namespace
{
ScriptExecutionOrderFunction s_ExecutionOrder = nullptr;

int ExecutionOrderOf(InstanceID id)
{
    Object* object = PPtr<Object>(id);
    if (object == nullptr || s_ExecutionOrder == nullptr ||
        !IsDerivedFromClassID(object->GetClassID(), kClassID_ScriptBehaviour))
        return 0;
    return s_ExecutionOrder(object);
}
} // namespace

void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function) { s_ExecutionOrder = function; }

AwakeAfterLoadQueue::AwakeAfterLoadQueue(MemoryLabel label) : m_Label(label)
{
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket = dynamic_array<Entry>(label);
}

int AwakeAfterLoadQueue::BucketOf(Object* object)
{
    const int classID = object->GetClassID();
    if (classID == kClassID_Animator)
        return kAnimatorBucket;
    if (classID == kClassID_ScriptBehaviour)
        return kScriptBehaviourBucket;
    if (classID == 156)
        return kBucket156;
    if (classID == kClassID_Rigidbody2D || classID == kClassID_Rigidbody)
        return kRigidbodyBucket;
    if (IsDerivedFromClassID(classID, kClassID_Collider2D))
        return kCollider2DBucket;
    if (classID == 223)
        return kBucket223;
    if (classID == kClassID_RectTransform)
        return kRectTransformBucket;
    if (IsDerivedFromClassID(classID, kClassID_Transform) && static_cast<Transform*>(object)->GetParent() == nullptr)
        return kRootTransformBucket;
    if (classID == kClassID_GameObject || IsDerivedFromClassID(classID, kClassID_Component))
        return kSceneObjectBucket;
    if (IsDerivedFromClassID(classID, kClassID_GameManager))
        return kManagerBucket;
    return kAssetBucket;
}

void AwakeAfterLoadQueue::Reserve(size_t count)
{
    // A hint only: most of what becomes live together are assets or scene objects.
    m_Buckets[kAssetBucket].reserve(count);
    m_Buckets[kSceneObjectBucket].reserve(count);
}

namespace
{
// Everything of an add but the next object of a run into a bucket with room: a new run's bucket,
// or a bucket that grows. Out of line, so the common case saves no registers.
[[gnu::noinline]] void AddOutOfRun(dynamic_array<AwakeAfterLoadQueue::Entry>& bucket, Object* object, InstanceID id,
                                   int classID)
{
    bucket.push_back(AwakeAfterLoadQueue::Entry{object, id, classID});
}
} // namespace

void AwakeAfterLoadQueue::Add(Object* object) { Add(object, object->GetInstanceID(), object->GetClassID()); }

void AwakeAfterLoadQueue::Add(Object* object, InstanceID id, int classID)
{
    // Objects come in runs of one class, and only a transform's bucket depends on the object
    // (on its parent): every other class's bucket is worked out once per run.
    if (classID != m_LastClassID) [[unlikely]]
    {
        const int bucket = BucketOf(object);
        const bool ofTheClass = !IsDerivedFromClassID(classID, kClassID_Transform);
        m_LastClassID = ofTheClass ? classID : kNoClass;
        m_LastBucket = bucket;
        AddOutOfRun(m_Buckets[bucket], object, id, classID);
        return;
    }
    dynamic_array<Entry>& bucket = m_Buckets[m_LastBucket];
    // The same test as the append's own, so the append below never grows.
    if (bucket.size() + 1 > bucket.capacity()) [[unlikely]]
    {
        AddOutOfRun(bucket, object, id, classID);
        return;
    }
    bucket.push_back(Entry{object, id, classID});
}

size_t AwakeAfterLoadQueue::size() const
{
    size_t count = 0;
    for (const dynamic_array<Entry>& bucket : m_Buckets)
        count += bucket.size();
    return count;
}

void AwakeAfterLoadQueue::RegisterAllInObjectMap()
{
    LockInstanceIDToObjectMap();
    for (dynamic_array<Entry>& bucket : m_Buckets)
        for (Entry& entry : bucket)
            SetClassIDAndAddToInstanceIDMap(entry.object);
    UnlockInstanceIDToObjectMap();
}

void AwakeAfterLoadQueue::AwakeBucket(const dynamic_array<Entry>& bucket, int awakeMode)
{
    // The objects of a load lie scattered, and each call first waits on the object's line: the
    // line of one a few entries on is fetched meanwhile. The pointer is only a hint (the object
    // may be gone by then); what is awakened is still looked up by id.
    constexpr size_t kAhead = 8;
    const size_t count = bucket.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kAhead < count)
            __builtin_prefetch(bucket[i + kAhead].object);
        if (Object* object = PPtr<Object>(bucket[i].instanceID))
            object->AwakeAfterLoad(awakeMode);
    }
}

void AwakeAfterLoadQueue::AwakeAllSortedByID()
{
    ScopedLoadedTransformChecks checks;
    auto byID = [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; };
    for (dynamic_array<Entry>& bucket : m_Buckets)
    {
        // A scene's objects usually arrive in file order, which is id order: one pass says so.
        if (!std::is_sorted(bucket.begin(), bucket.end(), byID))
            std::sort(bucket.begin(), bucket.end(), byID);
        AwakeBucket(bucket, kAwakeLoadedFromFile);
    }
}

void AwakeAfterLoadQueue::AwakeAll(int awakeMode)
{
    for (int index = 0; index < kBucketCount; ++index)
    {
        dynamic_array<Entry>& bucket = m_Buckets[index];
        if (index == kScriptBehaviourBucket)
        {
            // Orders are looked up once, not in every comparison.
            std::vector<std::pair<int, Entry>> keyed;
            keyed.reserve(bucket.size());
            for (const Entry& entry : bucket)
                keyed.emplace_back(ExecutionOrderOf(entry.instanceID), entry);
            std::sort(keyed.begin(), keyed.end(),
                      [](const std::pair<int, Entry>& a, const std::pair<int, Entry>& b)
                      {
                          if (a.first != b.first)
                              return a.first < b.first;
                          return a.second.instanceID > b.second.instanceID;
                      });
            for (size_t i = 0; i < keyed.size(); ++i)
                bucket[i] = keyed[i].second;
        }
        AwakeBucket(bucket, awakeMode);
    }
}

void AwakeAfterLoadQueue::ClearBucket(int index)
{
    m_Buckets[index] = dynamic_array<Entry>(m_Label);
}

void AwakeAfterLoadQueue::Clear()
{
    for (int index = 0; index < kBucketCount; ++index)
        ClearBucket(index);
}
