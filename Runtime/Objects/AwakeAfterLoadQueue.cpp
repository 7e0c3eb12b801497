#include "Runtime/Objects/AwakeAfterLoadQueue.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/Transform.h"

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

void AwakeAfterLoadQueue::Add(Object* object) { Add(object, object->GetInstanceID(), object->GetClassID()); }

// Everything of an add but the next object of a run: a new run's bucket (also after a bucket was
// reordered or emptied), a transform, an id below the run's last. Out of line, so the common case
// stays small where it is inlined.
[[gnu::noinline]] void AwakeAfterLoadQueue::AddOutOfRun(Object* object, InstanceID id, int classID)
{
    if (classID != m_LastClassID)
    {
        m_Run = &m_Buckets[BucketOf(object)];
        m_LastClassID = IsDerivedFromClassID(classID, kClassID_Transform) ? kNoClass : classID;
    }
    dynamic_array<Entry>& bucket = *m_Run;
    if (!bucket.empty() && id < bucket.back().instanceID)
        m_MaybeUnsorted |= 1u << (m_Run - m_Buckets);
    bucket.push_back(Entry{object, id, classID});
    m_RunLastID = id;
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
    // Each entry's object is read for its class: the line of one a few entries on is fetched
    // meanwhile, as the objects of a large load lie past the caches.
    constexpr size_t kAhead = 8;
    LockInstanceIDToObjectMap();
    for (dynamic_array<Entry>& bucket : m_Buckets)
    {
        const size_t count = bucket.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (i + kAhead < count)
                __builtin_prefetch(bucket.begin()[i + kAhead].object, 1);
            SetClassIDAndAddToInstanceIDMap(bucket.begin()[i].object);
        }
    }
    UnlockInstanceIDToObjectMap();
}

namespace
{
// An entry's object when the index cannot vouch for it alone: the typed reference's whole answer
// (the hash map, a load, the instance's own class). classOfObject: a class the index holds that
// is now known to be an object's, else left as it is.
[[gnu::noinline]] Object* ResolveForAwake(InstanceID id, uint64_t slot, uint32_t& classOfObject)
{
    const uint32_t classID = InstanceIDTable::ClassOfSlot(slot);
    if (slot != 0 && IsDerivedFromClassID(static_cast<int>(classID), Object::kClassID))
    {
        // An empty slot reads as class 0: that class is never remembered, so the pass need not
        // test for an empty slot before it compares.
        if (classID != 0)
            classOfObject = classID;
        return InstanceIDTable::ObjectOfSlot(slot);
    }
    return PPtr<Object>(id);
}
} // namespace

void AwakeAfterLoadQueue::AwakeBucket(const dynamic_array<Entry>& bucket, int awakeMode)
{
    // What is awakened is looked up by id when its turn comes, as PPtr<Object> does: a live
    // object's slot in the index gives it with the class it entered with, and a run of one class
    // asks the class table once.
    constexpr uint32_t kNoClassAsked = ~0u;
    uint32_t classOfObject = kNoClassAsked;
    auto awake = [&](InstanceID id) __attribute__((always_inline))
    {
        const uint64_t slot = InstanceIDTable::FindSlot(id);
        if (InstanceIDTable::ClassOfSlot(slot) == classOfObject) [[likely]]
            InstanceIDTable::ObjectOfSlot(slot)->AwakeAfterLoad(awakeMode);
        else if (Object* object = ResolveForAwake(id, slot, classOfObject))
            object->AwakeAfterLoad(awakeMode);
    };
    // The objects of a load lie scattered, and each call first waits on the object's line: the
    // line of one a few entries on is fetched meanwhile. The pointer is only a hint (the object
    // may be gone by then). The entries are read afresh each time: an awake may add to a queue.
    constexpr size_t kAhead = 8;
    const size_t count = bucket.size();
    size_t i = 0;
    for (; i + kAhead < count; ++i)
    {
        const Entry* entry = bucket.begin() + i;
        __builtin_prefetch(entry[kAhead].object);
        awake(entry->instanceID);
    }
    for (; i < count; ++i)
        awake(bucket.begin()[i].instanceID);
}

void AwakeAfterLoadQueue::AwakeAllSortedByID()
{
    ScopedLoadedTransformChecks checks;
    auto byID = [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; };
    for (int index = 0; index < kBucketCount; ++index)
    {
        dynamic_array<Entry>& bucket = m_Buckets[index];
        // A scene's objects usually arrive in file order, which is id order: the adds say so.
        if ((m_MaybeUnsorted >> index & 1u) != 0 && !std::is_sorted(bucket.begin(), bucket.end(), byID))
        {
            std::sort(bucket.begin(), bucket.end(), byID);
            m_LastClassID = kNoClass;
        }
        m_MaybeUnsorted &= ~(1u << index);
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
            m_MaybeUnsorted |= 1u << index;
            m_LastClassID = kNoClass;
        }
        AwakeBucket(bucket, awakeMode);
    }
}

void AwakeAfterLoadQueue::ClearBucket(int index)
{
    m_Buckets[index] = dynamic_array<Entry>(m_Label);
    m_MaybeUnsorted &= ~(1u << index);
    m_LastClassID = kNoClass;
}

void AwakeAfterLoadQueue::Clear()
{
    for (int index = 0; index < kBucketCount; ++index)
        ClearBucket(index);
}
