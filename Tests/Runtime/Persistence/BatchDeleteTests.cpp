#include "Runtime/Objects/BatchDelete.h"

#include "Runtime/Objects/PersistentBridge.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Services/Threads/ThreadedRingBuffer.h"
#include "Tests/Runtime/Persistence/ComponentStandIns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// One record as it lies in the ring.
struct Record
{
    uint32_t count;
    std::vector<Object*> slots;
};

// Walks the records committed to a fresh ring, from its start.
std::vector<Record> RecordsInRing(size_t records)
{
    const uint8_t* base = static_cast<const uint8_t*>(GetBatchDeleteRing()->GetBuffer());
    std::vector<Record> out;
    size_t at = 0;
    for (size_t r = 0; r < records; ++r)
    {
        Record record;
        std::memcpy(&record.count, base + at, 4);
        at = (at + 4 + 7) / 8 * 8;
        record.slots.resize(record.count);
        std::memcpy(record.slots.data(), base + at, record.count * sizeof(Object*));
        at += record.count * sizeof(Object*);
        out.push_back(record);
    }
    return out;
}

std::vector<Object*> NonNull(const std::vector<Object*>& slots)
{
    std::vector<Object*> out;
    for (Object* object : slots)
        if (object != nullptr)
            out.push_back(object);
    return out;
}

Object* NewCamera()
{
    return CreateObjectOfClass(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault);
}

// A root with `children` game objects below it, each holding only its transform; `objects` gets
// them in the order a destroy of the root hands them over.
GameObject& NewHierarchy(int children, std::vector<Object*>& objects)
{
    GameObject& root = NewActiveGameObject("root");
    for (int i = 0; i < children; ++i)
    {
        GameObject& child = NewActiveGameObject("child", static_cast<Transform*>(root.FindTransform()));
        objects.push_back(child.FindTransform());
        objects.push_back(&child);
    }
    objects.push_back(root.FindTransform());
    objects.push_back(&root);
    return root;
}

class BatchDeleteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureLifecycleRuntime();
        ClearDestructorThreads();
        StartBatchDeleteThread();
    }
    void TearDown() override { StopBatchDeleteThread(); }
};

// The persistent manager's side, as far as deletion asks it.
struct ForgetRecorder : PersistentManagerBridge
{
    std::vector<std::pair<InstanceID, int>> forgotten;
    void ForgetInstanceID(InstanceID id, PersistentForgetMode mode) override { forgotten.push_back({id, mode}); }
    bool IsInstanceIDLoadable(InstanceID) override { return false; }
    Object* LoadInstanceID(InstanceID) override { return nullptr; }
    Object* FindOrCreateForThreadedLoad(InstanceID) override { return nullptr; }
    Object* ObjectBeingLoaded(InstanceID) override { return nullptr; }
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID) override { return {0, 0}; }
    InstanceID LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier&) override { return 0; }
};
} // namespace

TEST_F(BatchDeleteTest, FullBatchesAreCommittedAsTheyFill)
{
    std::vector<Object*> objects;
    BatchDelete batch;
    BeginBatchDelete(batch, 1000);
    EXPECT_EQ(256u, batch.capacity);
    for (int i = 0; i < 1000; ++i)
    {
        objects.push_back(NewCamera());
        AddObjectToBatchDelete(objects.back(), batch);
    }
    CommitBatchDelete(batch);

    const std::vector<Record> records = RecordsInRing(4);
    const size_t filled[] = {256, 256, 256, 232};
    size_t first = 0;
    for (size_t r = 0; r < 4; ++r)
    {
        EXPECT_EQ(256u, records[r].count) << r;
        const std::vector<Object*> expected(objects.begin() + first, objects.begin() + first + filled[r]);
        EXPECT_EQ(expected, NonNull(records[r].slots)) << r;
        EXPECT_EQ(expected, std::vector<Object*>(records[r].slots.begin(), records[r].slots.begin() + filled[r]));
        first += filled[r];
    }
    StopBatchDeleteThread();
    EXPECT_EQ(1000u, DestructorThreads().size());
}

// 150 game objects holding only their transform: 300 objects, a record of 256 and one of 44
// whose remaining slots are null.
TEST_F(BatchDeleteTest, HierarchyOf150GameObjectsTakesTwoRecords)
{
    std::vector<Object*> expected;
    GameObject& root = NewHierarchy(149, expected);
    const InstanceID rootID = root.GetInstanceID();

    DestroyObjectImmediateChecked(&root, 0);
    EXPECT_EQ(nullptr, FindLoadedObject(rootID)) << "cleaned up on the main thread";

    const std::vector<Record> records = RecordsInRing(2);
    EXPECT_EQ(256u, records[0].count);
    EXPECT_EQ(256u, records[1].count);
    std::vector<Object*> slots = records[0].slots;
    slots.insert(slots.end(), records[1].slots.begin(), records[1].slots.begin() + 44);
    EXPECT_EQ(expected, slots);
    EXPECT_EQ(std::vector<Object*>(212, nullptr), std::vector<Object*>(records[1].slots.begin() + 44,
                                                                       records[1].slots.end()));
}

TEST_F(BatchDeleteTest, DestructorsRunOnTheDeletionThread)
{
    GameObject& go = NewActiveGameObject("go");
    AddComponent(go, kClassID_Camera, nullptr, nullptr);
    AddComponent(go, kClassID_AudioSource, nullptr, nullptr);
    DestroyObjectImmediateChecked(&go, 0);
    StopBatchDeleteThread();
    // Linux keeps the first 15 characters of a thread name.
    EXPECT_EQ((std::vector<std::string>{"BatchDeleteObje", "BatchDeleteObje"}), DestructorThreads());
}

// A count word of 0 would stop the deletion thread: an empty batch is a record of one null slot.
TEST_F(BatchDeleteTest, EmptyBatchDoesNotStopTheThread)
{
    BatchDelete empty;
    BeginBatchDelete(empty, 0);
    EXPECT_EQ(1u, empty.capacity);
    CommitBatchDelete(empty);
    BatchDelete batch;
    BeginBatchDelete(batch, 1);
    AddObjectToBatchDelete(NewCamera(), batch);
    CommitBatchDelete(batch);
    const std::vector<Record> records = RecordsInRing(2);
    EXPECT_EQ(1u, records[0].count);
    EXPECT_EQ(std::vector<Object*>{nullptr}, records[0].slots);
    // The thread was still there to delete the object of the second record.
    StopBatchDeleteThread();
    EXPECT_EQ(std::vector<std::string>{"BatchDeleteObje"}, DestructorThreads());
}

TEST_F(BatchDeleteTest, StoppingProcessesEveryCommittedRecord)
{
    for (int record = 0; record < 50; ++record)
    {
        BatchDelete batch;
        BeginBatchDelete(batch, 7);
        for (int i = 0; i < 7; ++i)
            AddObjectToBatchDelete(NewCamera(), batch);
        CommitBatchDelete(batch);
    }
    StopBatchDeleteThread();
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(350u, DestructorThreads().size());
}

// Records of 256 slots holding one or two objects: the 1 MiB ring wraps twice while the deletion
// thread consumes, and the main thread waits when it runs a lap ahead.
TEST_F(BatchDeleteTest, RingWrapsWithoutLosingARecord)
{
    size_t objects = 0;
    for (int record = 0; record < 1200; ++record)
    {
        BatchDelete batch;
        BeginBatchDelete(batch, kBatchDeleteMaxObjects);
        for (int i = 0; i <= record % 2; ++i, ++objects)
            AddObjectToBatchDelete(NewCamera(), batch);
        CommitBatchDelete(batch);
    }
    StopBatchDeleteThread();
    const std::vector<std::string> threads = DestructorThreads();
    EXPECT_EQ(objects, threads.size());
    EXPECT_EQ(threads.size(), size_t(std::count(threads.begin(), threads.end(), "BatchDeleteObje")));
}

TEST_F(BatchDeleteTest, InstanceIDsThatAreNotLoadedAreSkipped)
{
    Object* first = NewCamera();
    Object* second = NewCamera();
    const InstanceID ids[] = {first->GetInstanceID(), 123456, second->GetInstanceID(), 0};
    BatchDeleteInstanceIDs(ids, 4);
    EXPECT_EQ(nullptr, FindLoadedObject(ids[0]));
    EXPECT_EQ(nullptr, FindLoadedObject(ids[2]));
    const std::vector<Record> records = RecordsInRing(1);
    EXPECT_EQ(4u, records[0].count);
    EXPECT_EQ((std::vector<Object*>{first, nullptr, second, nullptr}), records[0].slots);
    StopBatchDeleteThread();
    EXPECT_EQ(2u, DestructorThreads().size());

    // More ids than one record holds.
    StartBatchDeleteThread();
    std::vector<InstanceID> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(NewCamera()->GetInstanceID());
    BatchDeleteInstanceIDs(many.data(), 300);
    const std::vector<Record> two = RecordsInRing(2);
    EXPECT_EQ(256u, two[0].count);
    EXPECT_EQ(44u, two[1].count);
}

TEST_F(BatchDeleteTest, PersistentObjectsAreForgottenFirst)
{
    ForgetRecorder recorder;
    PersistentManagerBridge* previous = GetPersistentManagerBridge();
    SetPersistentManagerBridge(&recorder);
    Object* persistent = NewCamera();
    persistent->SetIsPersistent(true);
    const InstanceID persistentID = persistent->GetInstanceID();
    Object* runtime = NewCamera();
    BatchDelete batch;
    BeginBatchDelete(batch, 2);
    AddObjectToBatchDelete(persistent, batch);
    AddObjectToBatchDelete(runtime, batch);
    CommitBatchDelete(batch);
    SetPersistentManagerBridge(previous);
    ASSERT_EQ(1u, recorder.forgotten.size());
    EXPECT_EQ(persistentID, recorder.forgotten[0].first);
    EXPECT_EQ(kForgetWithStreamEntry, recorder.forgotten[0].second);
}

TEST_F(BatchDeleteTest, WithoutTheThreadBatchesAreDeletedByTheCaller)
{
    StopBatchDeleteThread();
    BatchDelete batch;
    BeginBatchDelete(batch, 3);
    Object* object = NewCamera();
    const InstanceID id = object->GetInstanceID();
    AddObjectToBatchDelete(object, batch);
    CommitBatchDelete(batch);
    EXPECT_EQ(nullptr, FindLoadedObject(id));
    ASSERT_EQ(1u, DestructorThreads().size());
    EXPECT_NE("BatchDeleteObje", DestructorThreads()[0]);
}

// A scene torn down root by root inside the scope: each hierarchy is cleaned up at once, and the
// memory of all of them is handed to the deletion thread only when the scope closes, highest
// address first, so the heap gives the blocks out again in address order.
TEST_F(BatchDeleteTest, AddressOrderedScopeHandsOverEveryHierarchyHighestAddressFirst)
{
    std::vector<Object*> objects;
    std::vector<InstanceID> rootIDs;
    {
        ScopedBatchDeleteInAddressOrder addressOrder;
        for (int r = 0; r < 3; ++r)
        {
            GameObject& root = NewHierarchy(60, objects);
            rootIDs.push_back(root.GetInstanceID());
            DestroyObjectImmediateChecked(&root, 0);
            EXPECT_EQ(nullptr, FindLoadedObject(rootIDs.back())) << "cleaned up before the scope closes";
        }
    }
    // 366 objects: one full record and one of 110, the first records the ring ever took.
    std::sort(objects.begin(), objects.end(), [](Object* a, Object* b) { return a > b; });
    const std::vector<Record> records = RecordsInRing(2);
    ASSERT_EQ(256u, records[0].count);
    ASSERT_EQ(110u, records[1].count);
    std::vector<Object*> slots = records[0].slots;
    slots.insert(slots.end(), records[1].slots.begin(), records[1].slots.end());
    EXPECT_EQ(objects, slots);
}

// Without the thread the caller frees the memory, also only when the outermost scope closes.
TEST_F(BatchDeleteTest, AddressOrderedScopeWithoutTheThreadDeletesWhenTheOutermostCloses)
{
    StopBatchDeleteThread();
    std::vector<InstanceID> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(NewCamera()->GetInstanceID());
    {
        ScopedBatchDeleteInAddressOrder outer;
        {
            ScopedBatchDeleteInAddressOrder inner;
            BatchDeleteInstanceIDs(ids.data(), 3);
        }
        EXPECT_EQ(nullptr, FindLoadedObject(ids[0]));
        EXPECT_TRUE(DestructorThreads().empty()) << "an inner scope does not free";
        BatchDeleteInstanceIDs(ids.data() + 3, 2);
        EXPECT_TRUE(DestructorThreads().empty());
    }
    EXPECT_EQ(5u, DestructorThreads().size());
    for (InstanceID id : ids)
        EXPECT_EQ(nullptr, FindLoadedObject(id));
}
