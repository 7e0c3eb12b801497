#pragma once
// AwakeAfterLoadQueue: objects that become live together (read from files, cloned, or
// activated with their game object), awakened bucket by bucket in an order that lets each rely
// on the others: managers, assets, then scene objects with physics bodies before colliders,
// transforms before what hangs on them (child transforms before root transforms), animators,
// and script behaviours last in their script execution order.
//
// Owns: eleven buckets of {object, id, class id} under the label given at construction.
// Threads: main thread only. RegisterAllInObjectMap takes the object-map lock once.
// Failures: an entry whose id no longer resolves when its turn comes is skipped.

#include "Runtime/Objects/BaseObject.h"
#include "Services/Containers/DynamicArray.h"

// The script execution order of a script behaviour (0 for anything else). The scripting layer
// installs it; until then every behaviour has order 0.
typedef int (*ScriptExecutionOrderFunction)(Object* behaviour);
void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function);

// Awake modes passed to Object::AwakeAfterLoad by the queue's callers.
enum AwakeMode : int
{
    kAwakeLoadedFromFile = 3,
    kAwakeCloned = 4,
    kAwakeActivated = 8,
};

class AwakeAfterLoadQueue
{
public:
    static constexpr int kBucketCount = 11;
    enum Bucket : int
    {
        kManagerBucket = 0,
        kAssetBucket = 1,
        kBucket223 = 2,
        kRectTransformBucket = 3,
        kRigidbodyBucket = 4,
        kCollider2DBucket = 5,
        kSceneObjectBucket = 6, // game objects, components, transforms with a parent
        kRootTransformBucket = 7,
        kAnimatorBucket = 8,
        kBucket156 = 9,
        kScriptBehaviourBucket = 10,
    };
    struct Entry
    {
        Object* object;
        InstanceID instanceID;
        int classID;
    };

    explicit AwakeAfterLoadQueue(MemoryLabel label);
    AwakeAfterLoadQueue(const AwakeAfterLoadQueue&) = delete;
    AwakeAfterLoadQueue& operator=(const AwakeAfterLoadQueue&) = delete;

    static int BucketOf(Object* object);

    void Reserve(size_t count);
    void Add(Object* object);
    // The same for an object whose id and class id (as its class bits hold it) the caller knows:
    // the objects of a run are queued without being read.
    [[gnu::always_inline]] inline void Add(Object* object, InstanceID id, int classID)
    {
        // Objects come in runs of one class, and only a transform's bucket depends on the object
        // (on its parent): every other class's bucket is worked out once per run. The next object
        // of a run, not below its bucket's last id, into a bucket with room, is an append and no
        // more (the room test is the append's own, so its growth is never inlined here).
        if (classID == m_LastClassID && m_RunLastID <= id) [[likely]]
        {
            dynamic_array<Entry>& bucket = *m_Run;
            if (bucket.size() + 1 <= bucket.capacity()) [[likely]]
            {
                m_RunLastID = id;
                bucket.push_back(Entry{object, id, classID});
                return;
            }
        }
        AddOutOfRun(object, id, classID);
    }
    size_t size() const;
    const dynamic_array<Entry>& GetBucket(int index) const { return m_Buckets[index]; }

    // Enters every queued object into the object map, under its lock.
    void RegisterAllInObjectMap();
    // Mode 3, each bucket by ascending id.
    void AwakeAllSortedByID();
    // Buckets in order; only script behaviours are sorted (execution order, then larger id first).
    void AwakeAll(int awakeMode);

    void ClearBucket(int index);
    void Clear();

private:
    void AddOutOfRun(Object* object, InstanceID id, int classID);
    void AwakeBucket(const dynamic_array<Entry>& bucket, int awakeMode);

    static constexpr int kNoClass = -1;

    MemoryLabel m_Label;
    dynamic_array<Entry> m_Buckets[kBucketCount];
    // The class of the last object added whose bucket follows from its class alone, that bucket
    // and the id last added to it (the bucket's last entry's, kept while the class is). Anything
    // that reorders or empties a bucket forgets the class.
    int m_LastClassID = kNoClass;
    InstanceID m_RunLastID = 0;
    dynamic_array<Entry>* m_Run = &m_Buckets[kAssetBucket];
    // Bit i: bucket i may not be in ascending id order (an add went below its last id, or it was
    // reordered), so the awake pass by id must check it.
    uint32_t m_MaybeUnsorted = 0;
};
