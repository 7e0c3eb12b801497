// Reading objects through the persistent manager: dereference on the main thread, batches and
// whole files as the loading thread reads them, object shells for references, and integration.

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Tests/Runtime/Persistence/PersistentManagerTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <atomic>
#include <iterator>
#include <thread>

namespace
{
// Stores probes in in-memory files, loads them through the persistent manager, and checks what is
// read, under which id, and when it wakes. ProduceProbe makes the objects, WriteProbeFile stores
// them, and the tests load them by dereferencing a PPtr, as a batch, or as a whole file. The two
// threaded loads leave objects in the loading table; integration moves them into the object map
// and wakes them. Every wake adds a line to this shared journal, which SetUp clears, so a test
// must track its ids for TearDown to destroy the objects.
std::vector<std::string>& AwakeJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Runs inside every probe's AwakeAfterLoad when set.
void (*s_OnAwake)() = nullptr;
// Runs inside every probe's read when set.
void (*s_OnRead)() = nullptr;

// Whether another thread can take the loading lock right now.
bool LoadingLockIsFree()
{
    // The calling thread may hold the lock itself, so the question has to be asked from a second
    // one. Joining it before the result is read makes a plain bool enough.
    bool free = false;
    std::thread other([&] {
        free = GetPersistentManager().TryLockLoading();
        // A lock taken by the trial is given back on the same thread, so asking leaves the lock's
        // state as it was.
        if (free)
            GetPersistentManager().UnlockLoading();
    });
    other.join();
    return free;
}

// The stored fields of every probe: a value, a reference resolved as the reading thread
// resolves references, and a reference dereferenced in the middle of the read.
template <class Base>
class Probe : public Base
{
public:
    Probe(int label, ObjectCreationMode mode) : Base(label, mode) {}
    // ProduceProbe sets the field right after construction, which lets one C++ type stand for
    // several class ids. Until then the answer is 0.
    int ClassIDOfInstance() const override { return classID; }
    void AwakeAfterLoad(int mode) override
    {
        // The line holds the value at the moment of waking, as in "v11:awake3", so an object woken
        // before its fields were read would show up as v0.
        AwakeJournal().push_back("v" + std::to_string(value) + ":awake" + std::to_string(mode));
        if (s_OnAwake != nullptr)
            s_OnAwake();
    }
    void PrepareOnLoadingThread() override { ++prepared; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order of the bytes in the file. Writing and reading
        // share this body, so they cannot drift apart.
        Base::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(ref, "m_Ref");
        transfer.Transfer(peek, "m_Peek");
        // The same body also runs when a probe is written, and then there is nothing to resolve
        // and no hook to call.
        if (transfer.IsReading())
        {
            if (s_OnRead != nullptr)
                s_OnRead();
            // The flag tells the resolver which thread is reading. The result may be an object
            // whose own fields have not been read yet, so only the pointer is kept here.
            resolved = ResolveLoadedReference(ref.GetInstanceID(), (transfer.GetFlags() & kLoadModeThreaded) != 0);
            // The assignment converts the PPtr to a pointer and so dereferences it in the middle
            // of a read. It is skipped for 0, which keeps the refusal message out of tests that do
            // not ask for it.
            if (peek.GetInstanceID() != 0)
                peeked = peek;
        }
    }

    int classID = 0;
    int32_t value = 0;
    PPtr<Object> ref;
    PPtr<Object> peek;
    Object* resolved = nullptr;
    Object* peeked = nullptr;
    int prepared = 0;
};

// The three probe types differ only in their base, and the base decides the order of waking:
// managers first, then assets, then components.
class ProbeAsset : public Probe<EditorExtension>
{
public:
    using Probe::Probe;
    OLVEX_DECLARE_SERIALIZE
};
class ProbeManager : public Probe<GlobalGameManager>
{
public:
    using Probe::Probe;
    OLVEX_DECLARE_SERIALIZE
};
class ProbeComponent : public Probe<Component>
{
public:
    using Probe::Probe;
    OLVEX_DECLARE_SERIALIZE
};
} // namespace

OLVEX_IMPLEMENT_SERIALIZE(ProbeAsset)
OLVEX_IMPLEMENT_SERIALIZE(ProbeManager)
OLVEX_IMPLEMENT_SERIALIZE(ProbeComponent)

namespace
{
template <class T, int ID>
Object* ProduceProbe(int label, ObjectCreationMode mode)
{
    // The memory comes from the labelled allocator and the object is built in place, under the
    // same label that its constructor receives.
    void* memory = LabelAlloc(sizeof(T), label, 0, 16, __FILE__, __LINE__);
    T* probe = new (memory) T(label, mode);
    probe->classID = ID;
    return probe;
}

// Before main, so the registration list of the test environment finds the factories.
const bool s_ProbesPublished = [] {
    // The size passed must be that of the type the factory builds. Material and Mesh share
    // ProbeAsset, so a file can hold two classes of asset without a further type.
    PublishClassCallbacks(kClassID_Material, &ProduceProbe<ProbeAsset, kClassID_Material>, sizeof(ProbeAsset),
                          nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_Mesh, &ProduceProbe<ProbeAsset, kClassID_Mesh>, sizeof(ProbeAsset), nullptr,
                          nullptr, nullptr);
    PublishClassCallbacks(kClassID_MasterServerInterface,
                          &ProduceProbe<ProbeManager, kClassID_MasterServerInterface>, sizeof(ProbeManager), nullptr,
                          nullptr, nullptr);
    PublishClassCallbacks(kClassID_GUILayer, &ProduceProbe<ProbeComponent, kClassID_GUILayer>, sizeof(ProbeComponent),
                          nullptr, nullptr, nullptr);
    // The value has no meaning; initialising a constant from the lambda is what makes the calls
    // run during static initialisation.
    return true;
}();

template <class T>
T* As(Object* object)
{
    return dynamic_cast<T*>(object);
}
// Tries the three probe types in turn. A null pointer fails every cast and gives -1, which the
// tests do not store as a value, so a missing object shows up as a plain mismatch.
int ValueOf(Object* object)
{
    if (auto* asset = As<ProbeAsset>(object))
        return asset->value;
    if (auto* manager = As<ProbeManager>(object))
        return manager->value;
    if (auto* component = As<ProbeComponent>(object))
        return component->value;
    return -1;
}

// One object to be written. The references are instance ids and default to 0, so an entry such as
// {1, kClassID_Mesh, 1} refers to nothing.
struct StoredProbe
{
    int64_t pathID;
    uint16_t classID;
    int32_t value;
    InstanceID ref = 0;
    InstanceID peek = 0;
};

class LoadingTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        AwakeJournal().clear();
    }
    void TearDown() override
    {
        // Whatever was read but never integrated is freed with the table's help.
        pm().IntegrateAllThreadedObjects();
        // An id may be listed twice or name something that was not loaded. The lookup then finds
        // nothing, so no object is destroyed a second time.
        for (InstanceID id : m_Loaded)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectNow(object);
        PersistentManagerTest::TearDown();
    }

    // The file "mem:/<name>" holding the probes, references written relative to it (external
    // files in the order given).
    std::string WriteProbeFile(const std::string& name, const std::vector<StoredProbe>& probes,
                               const std::vector<std::string>& externals = {})
    {
        const std::string path = "mem:/" + name;
        // The file needs its index before any probe is written, since references to its own
        // objects are stored relative to it.
        const int fileIndex = pm().InsertPathName(path, true);
        for (const std::string& external : externals)
            pm().InsertPathName(external, true);
        SerializedFileLayout layout;
        layout.engineVersion = kEngineVersionString;
        // The order must be kept: a reference into another file is stored as a position in this
        // list.
        for (const std::string& external : externals)
            layout.externals.push_back(ExternalTo(external));
        // While this index is set, written references are relative to the file. It goes back to -1
        // after the loop, so that later writes are not taken as part of this file.
        pm().SetActiveWriteFileIndex(fileIndex);
        for (const StoredProbe& stored : probes)
        {
            // Made with id 0 as a plain runtime object, used only for its bytes, and destroyed in
            // the same round; loads later create objects of their own.
            Object* probe = CreateObjectOfClass(stored.classID, 0, kMemBaseObject, kCreateObjectDefault);
            EXPECT_NE(probe, nullptr) << stored.classID;
            if (auto* asset = As<ProbeAsset>(probe))
                Fill(*asset, stored);
            else if (auto* manager = As<ProbeManager>(probe))
                Fill(*manager, stored);
            else if (auto* component = As<ProbeComponent>(probe))
                Fill(*component, stored);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            // With this flag a reference is stored as file and path id rather than as the bare
            // instance id.
            WriteObjectToVector(*probe, bytes, kFileReferences);
            DestroyObjectNow(probe);
            layout.objects.push_back(MakeObject(stored.pathID, stored.classID, ToVector(bytes)));
        }
        pm().SetActiveWriteFileIndex(-1);
        return PublishLayout(name, layout);
    }
    template <class T>
    static void Fill(T& probe, const StoredProbe& stored)
    {
        probe.value = stored.value;
        probe.ref.SetInstanceID(stored.ref);
        probe.peek.SetInstanceID(stored.peek);
    }
    static WrittenObject MakeObject(int64_t pathID, uint16_t classID, std::vector<uint8_t> data)
    {
        WrittenObject object;
        object.pathID = pathID;
        object.classID = classID;
        object.typeID = classID;
        object.data = std::move(data);
        return object;
    }
    // Asks the manager for the object's id and notes it for TearDown. New ids are handed out in
    // rising order, so the order in which a test calls this also settles the order of waking
    // within a bucket.
    InstanceID ID(const std::string& path, int64_t local)
    {
        const InstanceID id = pm().GetInstanceIDFromPathAndFileID(path, local);
        m_Loaded.push_back(id);
        return id;
    }
    void Track(InstanceID id) { m_Loaded.push_back(id); }

    std::vector<InstanceID> m_Loaded;
};
} // namespace

TEST_F(LoadingTest, DereferencingLoadsTheObjectAndWhatItReferencesThenWakesThem)
{
    const std::string shared = "mem:/shared";
    const std::string path = "mem:/assets";
    // Asking in this order makes the ids rise from first to second to across, which gives the
    // expected waking order 11, 22, 55.
    const InstanceID first = ID(path, 1);
    const InstanceID second = ID(path, 2);
    const InstanceID across = ID(shared, 5);
    WriteProbeFile("shared", {{5, kClassID_Mesh, 55}});
    WriteProbeFile("assets", {{1, kClassID_Material, 11, second}, {2, kClassID_Mesh, 22, across}}, {shared});

    // Converting the PPtr to a pointer is what starts the load; when it returns, the object and
    // what it refers to have been read and integrated.
    ProbeAsset* object = As<ProbeAsset>(PPtr<Object>(first));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->value, 11);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->prepared, 1);
    EXPECT_EQ(FindLoadedObject(first), object);

    // The referenced objects were shells while the first was read, then read and integrated.
    Object* referenced = FindLoadedObject(second);
    ASSERT_NE(referenced, nullptr);
    // The pointer found during the read must be the final object: the shell was filled in place,
    // not replaced.
    EXPECT_EQ(object->resolved, referenced);
    EXPECT_EQ(object->ref.GetInstanceID(), second);
    EXPECT_EQ(ValueOf(referenced), 22);
    ASSERT_NE(FindLoadedObject(across), nullptr);
    EXPECT_EQ(ValueOf(FindLoadedObject(across)), 55);
    EXPECT_EQ(pm().LoadingObjectCount(), 0u);

    // Each woke once, by ascending id within the asset bucket.
    EXPECT_EQ(AwakeJournal(), (std::vector<std::string>{"v11:awake3", "v22:awake3", "v55:awake3"}));

    // A loaded object is answered from the map without another read.
    object->value = 99;
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(first)), object);
    EXPECT_EQ(object->value, 99);
}

TEST_F(LoadingTest, DereferencingWhileReadingIsRefusedWithAMessage)
{
    const std::string path = "mem:/nested";
    const InstanceID other = ID(path, 2);
    // Object 1 has no ordinary reference but peeks at object 2, so its read tries to load another
    // object halfway through.
    WriteProbeFile("nested", {{1, kClassID_Material, 1, 0, other}, {2, kClassID_Mesh, 2}});
    LogCapture log;
    ProbeAsset* object = As<ProbeAsset>(PPtr<Object>(ID(path, 1)));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->peeked, nullptr);
    EXPECT_NE(log.All().find("Recursive Serialization is not supported. You can't dereference a PPtr while loading."),
              std::string::npos);
    // The refused object is still there to load afterwards.
    EXPECT_EQ(ValueOf(PPtr<Object>(other)), 2);
}

TEST_F(LoadingTest, SceneFileGetsABlockOfIDsAboveTheHighest)
{
    // Ids go up in steps of two, so fifty new ones bring the highest to 100.
    for (int i = 1; i <= 50; ++i)
        pm().GetInstanceIDFromPathAndFileID("mem:/elsewhere", i);
    ASSERT_EQ(pm().GetHighestInstanceID(), 100);
    const std::string path = "mem:/level0";
    // References inside the scene are written as file-local ids.
    const int fileIndex = pm().InsertPathName(path, true);
    (void)fileIndex;
    WriteProbeFile("level0", {{1, kClassID_GUILayer, 1}, {5, kClassID_Material, 5}, {9, kClassID_Mesh, 9}});

    std::vector<int64_t> locals;
    std::vector<InstanceID> ids;
    // The progress object publishes through the atomic: the load sets the total to the number of
    // objects, and the fraction reaches 1 when the last one is done.
    LoadProgress progress;
    std::atomic<float> output{0.0f};
    progress.output = &output;
    // With -1 and empty lists the load takes every object in the file and fills both lists. It
    // returns true on failure, hence the check for false.
    ASSERT_FALSE(pm().LoadFileCompletelyThreaded(path, locals, ids, -1, 1, &progress));
    EXPECT_EQ(locals, (std::vector<int64_t>{1, 5, 9}));
    // The block has a base of 102, and each object gets the base plus twice its local id: 102 +
    // 2*1 = 104, 102 + 2*5 = 112, 102 + 2*9 = 120. The gaps between local ids stay as unused ids.
    EXPECT_EQ(ids, (std::vector<InstanceID>{104, 112, 120}));
    EXPECT_EQ(pm().GetHighestInstanceID(), 120);
    EXPECT_EQ(progress.total, 3.0f);
    EXPECT_EQ(output, 1.0f);
    for (InstanceID id : ids)
    {
        Track(id);
        Object* object = pm().FindInLoadingTable(id, true);
        ASSERT_NE(object, nullptr);
        EXPECT_FALSE(object->IsPersistent()) << "scene objects do not stay tied to their file";
        EXPECT_EQ(FindLoadedObject(id), nullptr) << "not integrated yet";
    }
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(pm().InstanceIDToSerializedObjectIdentifier(104, identifier)) << "the block is closed";
    // The next id comes after the end of the block, 120 + 2, even though not every id inside it
    // was used.
    EXPECT_EQ(pm().GetInstanceIDFromPathAndFileID("mem:/elsewhere", 99), 122);

    pm().IntegrateAllThreadedObjects();
    EXPECT_EQ(ValueOf(FindLoadedObject(112)), 5);
    // Assets before scene objects.
    EXPECT_EQ(AwakeJournal(), (std::vector<std::string>{"v5:awake3", "v9:awake3", "v1:awake3"}));
}

TEST_F(LoadingTest, SceneReferencesWithinTheFileResolveToBlockIDs)
{
    pm().ReserveLowInstanceIDs();
    const std::string path = "mem:/level1";
    // While writing, the scene's objects have ordinary ids; the file stores local ids only.
    const InstanceID target = pm().GetInstanceIDFromPathAndFileID(path, 7);
    WriteProbeFile("level1", {{3, kClassID_Material, 3, target}, {7, kClassID_Mesh, 7}});
    // Only object 3 is asked for, with a count of 1. Object 7 must arrive through the reference.
    std::vector<int64_t> locals = {3};
    std::vector<InstanceID> ids(1, 0);
    ASSERT_FALSE(pm().LoadFileCompletelyThreaded(path, locals, ids, 1, 1, nullptr));
    // Undoes the numbering rule: the id is the base plus twice the local id, so taking off 2 * 3
    // gives the base.
    const InstanceID base = ids[0] - 2 * 3;
    Track(ids[0]);
    Track(base + 2 * 7);
    ProbeAsset* object = As<ProbeAsset>(pm().FindInLoadingTable(ids[0], true));
    ASSERT_NE(object, nullptr);
    // The reference now holds the block's id for object 7, not the ordinary id that target had
    // while the file was written.
    EXPECT_EQ(object->ref.GetInstanceID(), base + 2 * 7);
    // The object it references was not listed but was read as a shell before the block closed.
    EXPECT_EQ(ValueOf(pm().FindInLoadingTable(base + 2 * 7, true)), 7);
}

// A caller's list may name ids past the file's highest: the block spans them too.
TEST_F(LoadingTest, ASceneBlockSpansListedIDsPastTheFilesHighest)
{
    pm().ReserveLowInstanceIDs();
    const std::string path = "mem:/level3";
    WriteProbeFile("level3", {{3, kClassID_Material, 3}, {7, kClassID_Mesh, 7}});
    std::vector<int64_t> locals = {3, 50};
    std::vector<InstanceID> ids(2, 0);
    ASSERT_FALSE(pm().LoadFileCompletelyThreaded(path, locals, ids, 2, 1, nullptr));
    Track(ids[0]);
    const InstanceID base = ids[0] - 2 * 3;
    // No object 50 exists, but the listed id still gets its place in the block, 100 above the
    // base.
    EXPECT_EQ(ids[1], base + 2 * 50);
    // The highest id must cover that place too, or a later object could be given the same id.
    EXPECT_GE(pm().GetHighestInstanceID(), base + 2 * 50);
}

TEST_F(LoadingTest, SceneObjectsAndReferencesOutsideTheBlockGetIDsOfTheirOwn)
{
    pm().ReserveLowInstanceIDs();
    const std::string path = "mem:/level2";
    // A reference to an object the file does not hold, and an object with a negative local id.
    const InstanceID dangling = ID(path, 20);
    for (int i = 1; i <= 4; ++i)
        ID("mem:/elsewhere", i);
    const InstanceID highestBefore = pm().GetHighestInstanceID();
    WriteProbeFile("level2", {{-4, kClassID_Mesh, 44}, {3, kClassID_Material, 3, dangling}, {7, kClassID_Mesh, 7}});

    std::vector<int64_t> locals;
    std::vector<InstanceID> ids;
    ASSERT_FALSE(pm().LoadFileCompletelyThreaded(path, locals, ids, -1, 1, nullptr));
    ASSERT_EQ(locals, (std::vector<int64_t>{-4, 3, 7}));
    for (InstanceID id : ids)
    {
        Track(id);
        EXPECT_GT(id, highestBefore) << "a scene object took the id of an object named before it";
    }
    // Local id -4 would fall below the block's base by the usual formula, so this object gets an
    // id outside it and is still read correctly.
    EXPECT_EQ(ValueOf(pm().FindInLoadingTable(ids[0], true)), 44);
    ProbeAsset* object = As<ProbeAsset>(pm().FindInLoadingTable(ids[1], true));
    ASSERT_NE(object, nullptr);
    const InstanceID referenced = object->ref.GetInstanceID();
    // Ids handed out after the load must not make the dangling reference point somewhere.
    for (int i = 5; i <= 40; ++i)
        EXPECT_NE(ID("mem:/elsewhere", i), referenced) << i;
}

// Inside a whole-file load, a reference of each kind is answered as the manager answers it
// outside one: no object, an object of the file's block written under an id of its own, an object
// past the file's highest and an object of another file.
TEST_F(LoadingTest, SceneReferencesOfEachKindResolveAsOutsideTheLoad)
{
    pm().ReserveLowInstanceIDs();
    const std::string path = "mem:/level4";
    const std::string shared = "mem:/shared4";
    // All three are ordinary ids given out before the load. After it, only the reference to object
    // 7 should have changed, to the block's id; the other two must come back as they are.
    const InstanceID inside = ID(path, 7);
    const InstanceID past = ID(path, 30);
    const InstanceID across = ID(shared, 5);
    WriteProbeFile("shared4", {{5, kClassID_Mesh, 55}});
    WriteProbeFile("level4",
                   {{1, kClassID_Material, 1, 0}, {2, kClassID_Material, 2, inside}, {3, kClassID_Material, 3, past},
                    {4, kClassID_Material, 4, across}, {7, kClassID_Mesh, 7}},
                   {shared});

    std::vector<int64_t> locals;
    std::vector<InstanceID> ids;
    ASSERT_FALSE(pm().LoadFileCompletelyThreaded(path, locals, ids, -1, 1, nullptr));
    ASSERT_EQ(locals, (std::vector<int64_t>{1, 2, 3, 4, 7}));
    for (InstanceID id : ids)
        Track(id);
    // The first object has local id 1 and therefore sits 2 above the base.
    const InstanceID base = ids[0] - 2;
    ASSERT_EQ(ids[4], base + 2 * 7);
    const struct
    {
        size_t index;
        InstanceID expected;
        const char* kind;
    } cases[] = {{0, 0, "no object"},
                 {1, base + 2 * 7, "an object of the block"},
                 {2, past, "past the file's highest"},
                 {3, across, "another file's object"}};
    for (const auto& c : cases)
    {
        ProbeAsset* object = As<ProbeAsset>(pm().FindInLoadingTable(ids[c.index], true));
        ASSERT_NE(object, nullptr) << c.kind;
        EXPECT_EQ(object->ref.GetInstanceID(), c.expected) << c.kind;
    }
}

TEST_F(LoadingTest, ScenesLoadedBackToBackAreAllIntegratedWhateverTheirNumbering)
{
    // A second scene read before the first is integrated, and a file numbered too sparsely for
    // one slot per local id.
    WriteProbeFile("first", {{1, kClassID_Material, 11, 0}, {2, kClassID_GUILayer, 12}, {4, kClassID_Mesh, 14}});
    WriteProbeFile("second", {{1, kClassID_Mesh, 21}, {3, kClassID_GUILayer, 23}});
    WriteProbeFile("sparse", {{2, kClassID_Mesh, 31}, {100000, kClassID_GUILayer, 32}});
    struct Load
    {
        const char* path;
        std::vector<int> values;
        std::vector<int64_t> locals;
        std::vector<InstanceID> ids;
    };
    Load loads[] = {{"mem:/first", {11, 12, 14}, {}, {}},
                    {"mem:/second", {21, 23}, {}, {}},
                    {"mem:/sparse", {31, 32}, {}, {}}};
    size_t total = 0;
    for (Load& load : loads)
    {
        ASSERT_FALSE(pm().LoadFileCompletelyThreaded(load.path, load.locals, load.ids, -1, 1, nullptr)) << load.path;
        ASSERT_EQ(load.ids.size(), load.values.size()) << load.path;
        total += load.ids.size();
        for (InstanceID id : load.ids)
            Track(id);
    }
    // Nothing has been integrated yet, so all seven objects of the three scenes must be waiting
    // together; a later load must not push out an earlier one.
    EXPECT_EQ(pm().LoadingObjectCount(), total);
    for (const Load& load : loads)
        for (size_t i = 0; i < load.ids.size(); ++i)
            EXPECT_EQ(ValueOf(pm().FindInLoadingTable(load.ids[i], true)), load.values[i]) << load.path << " " << i;

    pm().IntegrateAllThreadedObjects();
    EXPECT_EQ(pm().LoadingObjectCount(), 0u);
    // One wake for each object, whichever way its scene was numbered.
    EXPECT_EQ(AwakeJournal().size(), total);
    for (const Load& load : loads)
        for (size_t i = 0; i < load.ids.size(); ++i)
            EXPECT_EQ(ValueOf(FindLoadedObject(load.ids[i])), load.values[i]) << load.path << " " << i;
}

// Integration enters each object into the map with the class its shell reported when it was
// made, without asking the object again: from a scene's slots, from slots a later scene moved
// aside, and from a batch that had no slots at all.
TEST_F(LoadingTest, IntegratedObjectsCarryTheClassTheyReportIntoTheMap)
{
    WriteProbeFile("classesA", {{1, kClassID_Material, 1}, {2, kClassID_GUILayer, 2}, {3, kClassID_Mesh, 3}});
    WriteProbeFile("classesB", {{1, kClassID_GUILayer, 4}, {2, kClassID_MasterServerInterface, 5}});
    const std::string batchPath = "mem:/classesC";
    // These ids are given out by path beforehand, and the file is read as a batch, so its objects
    // lie outside any scene block.
    const InstanceID batch[] = {ID(batchPath, 1), ID(batchPath, 2)};
    WriteProbeFile("classesC", {{1, kClassID_Mesh, 6}, {2, kClassID_GUILayer, 7}});

    std::vector<InstanceID> all;
    for (const char* path : {"mem:/classesA", "mem:/classesB"})
    {
        std::vector<int64_t> locals;
        std::vector<InstanceID> ids;
        ASSERT_FALSE(pm().LoadFileCompletelyThreaded(path, locals, ids, -1, 1, nullptr)) << path;
        all.insert(all.end(), ids.begin(), ids.end());
    }
    pm().LoadObjectsThreaded(batch, 2, nullptr);
    all.insert(all.end(), std::begin(batch), std::end(batch));
    for (InstanceID id : all)
        Track(id);
    pm().IntegrateAllThreadedObjects();

    // The classes in load order: three from the first scene, two from the second, two from the
    // batch.
    const int expected[] = {kClassID_Material, kClassID_GUILayer, kClassID_Mesh, kClassID_GUILayer,
                            kClassID_MasterServerInterface, kClassID_Mesh, kClassID_GUILayer};
    ASSERT_EQ(all.size(), std::size(expected));
    for (size_t i = 0; i < all.size(); ++i)
    {
        Object* object = FindLoadedObject(all[i]);
        ASSERT_NE(object, nullptr) << i;
        EXPECT_EQ(object->ClassIDOfInstance(), expected[i]) << i;
        EXPECT_EQ(object->GetClassID(), expected[i]) << i;
        EXPECT_EQ(InstanceIDTable::Find(all[i]).classID, static_cast<uint32_t>(expected[i])) << i;
        // A typed reference checks the class the map recorded.
        EXPECT_EQ(static_cast<Component*>(PPtr<Component>(all[i])) != nullptr, expected[i] == kClassID_GUILayer) << i;
    }
    EXPECT_EQ(AwakeJournal().size(), all.size());
}

TEST_F(LoadingTest, ASceneFileWhoseIDsCannotFitIsRefusedWithAMessage)
{
    const std::string path = "mem:/level3";
    // Twice 2^40 is far beyond a 32-bit instance id, so no block could hold this file's numbering.
    WriteProbeFile("level3", {{1, kClassID_Mesh, 1}, {int64_t(1) << 40, kClassID_Mesh, 2}});
    const InstanceID highestBefore = pm().GetHighestInstanceID();
    LogCapture log;
    std::vector<int64_t> locals;
    std::vector<InstanceID> ids;
    EXPECT_TRUE(pm().LoadFileCompletelyThreaded(path, locals, ids, -1, 1, nullptr));
    EXPECT_NE(log.All().find("Failed to load 'mem:/level3'"), std::string::npos) << log.All();
    // The refusal comes before anything is taken: no ids are used up, and object 1, which would
    // have fitted, is not left waiting either.
    EXPECT_EQ(pm().GetHighestInstanceID(), highestBefore);
    EXPECT_EQ(pm().LoadingObjectCount(), 0u);
}

TEST_F(LoadingTest, AThreadedBatchReadsReferencedShellsAndSkipsWhatIsLoaded)
{
    const std::string path = "mem:/batch";
    // Four starting states: already in the map, read but not integrated, not read at all, and
    // reached only through a reference.
    const InstanceID live = ID(path, 1);
    const InstanceID pending = ID(path, 2);
    const InstanceID fresh = ID(path, 3);
    const InstanceID shell = ID(path, 4);
    WriteProbeFile("batch", {{1, kClassID_Material, 1},
                             {2, kClassID_Material, 2},
                             {3, kClassID_Material, 3, shell},
                             {4, kClassID_Mesh, 4}});
    ProbeAsset* liveObject = As<ProbeAsset>(PPtr<Object>(live));
    ASSERT_NE(liveObject, nullptr);
    // Marked in memory, like the pending object below, so that a second read from the file would
    // show up as the stored value.
    liveObject->value = 100;
    pm().LoadObjectsThreaded(&pending, 1, nullptr);
    ProbeAsset* pendingObject = As<ProbeAsset>(pm().FindInLoadingTable(pending, true));
    ASSERT_NE(pendingObject, nullptr);
    pendingObject->value = 200;

    std::vector<Object*> reported;
    LoadProgress progress;
    // The caller of a batch sets the total itself.
    progress.total = 4;
    // A lambda without captures can serve as the callback, so the list it fills is passed along as
    // the user pointer.
    progress.callbacks.push_back({[](Object* object, void* user)
                                  { static_cast<std::vector<Object*>*>(user)->push_back(object); },
                                  &reported});
    const InstanceID batch[] = {live, pending, fresh, 0};
    pm().LoadObjectsThreaded(batch, 4, &progress);
    EXPECT_EQ(progress.done, 4.0f) << "skipped ids still count";
    // Of the four entries only the fresh one is read and reported. The zero and the two known
    // objects are passed over, and the shell is read without being reported.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(ValueOf(reported[0]), 3);
    EXPECT_EQ(liveObject->value, 100) << "not read again";
    EXPECT_EQ(pendingObject->value, 200) << "not read again";

    // The shell the fresh object referenced was read before the batch returned.
    Object* shellObject = pm().FindInLoadingTable(shell, true);
    ASSERT_NE(shellObject, nullptr);
    EXPECT_EQ(ValueOf(shellObject), 4);
    EXPECT_EQ(As<ProbeAsset>(reported[0])->resolved, shellObject);

    // The main thread's dereference integrates a completely read object at once.
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(fresh)), reported[0]);
    EXPECT_EQ(FindLoadedObject(fresh), reported[0]);
    // Integration moves the object: once it is in the map it must be gone from the loading table.
    EXPECT_EQ(pm().FindInLoadingTable(fresh, false), nullptr);
}

TEST_F(LoadingTest, IntegrationWakesManagersThenAssetsThenSceneObjectsEachByAscendingID)
{
    const std::string path = "mem:/mixed";
    const InstanceID component = ID(path, 1);
    const InstanceID laterAsset = ID(path, 2);
    const InstanceID manager = ID(path, 3);
    const InstanceID earlierAsset = ID(path, 4);
    // The ids rise in the order they were asked for, so the manager's is higher than the first
    // asset's and the component's is the lowest. Sorting by id alone would wake the component
    // first.
    ASSERT_GT(laterAsset, component);
    WriteProbeFile("mixed", {{1, kClassID_GUILayer, 1},
                             {2, kClassID_Material, 2},
                             {3, kClassID_MasterServerInterface, 3},
                             {4, kClassID_Mesh, 4}});
    // The batch order differs from both the id order and the expected waking order, so neither can
    // come about by chance.
    const InstanceID batch[] = {earlierAsset, component, manager, laterAsset};
    pm().LoadObjectsThreaded(batch, 4, nullptr);
    EXPECT_TRUE(AwakeJournal().empty()) << "nothing wakes on the loading thread";
    EXPECT_EQ(pm().LoadingObjectCount(), 4u);

    pm().IntegrateAllThreadedObjects();
    // The manager wakes first, then the two assets by id, and last the component in spite of its
    // lowest id.
    EXPECT_EQ(AwakeJournal(), (std::vector<std::string>{"v3:awake3", "v2:awake3", "v4:awake3", "v1:awake3"}));
    EXPECT_EQ(pm().LoadingObjectCount(), 0u);
    for (InstanceID id : batch)
        EXPECT_NE(FindLoadedObject(id), nullptr);
}

TEST_F(LoadingTest, ExtractAwakeQueueAndCopyLoadingIDsSplitTheLoadingTable)
{
    const std::string path = "mem:/split";
    const InstanceID kept = ID(path, 1);
    const InstanceID queued = ID(path, 2);
    WriteProbeFile("split", {{1, kClassID_Material, 1}, {2, kClassID_GUILayer, 2}});
    const InstanceID batch[] = {kept, queued};
    pm().LoadObjectsThreaded(batch, 2, nullptr);

    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // Takes the listed object out of the loading table and puts it in the queue, in the bucket
    // that fits its kind. The other one stays behind.
    pm().ExtractAwakeQueue(&queued, 1, queue);
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.GetBucket(AwakeAfterLoadQueue::kSceneObjectBucket).size(), 1u);
    EXPECT_EQ(pm().FindInLoadingTable(queued, false), nullptr);

    AwakeInstanceIDQueue ids(kMemTempAlloc);
    // Only ids still in the loading table are copied, so the queue holds one entry and the second
    // Pop fails.
    pm().CopyLoadingIDsToQueue(ids);
    InstanceID popped = 0;
    ASSERT_TRUE(ids.Pop(popped));
    EXPECT_EQ(popped, kept);
    EXPECT_FALSE(ids.Pop(popped));
    ids.FreeBlocks();

    // Registering comes before waking, so an object can already be found by its id while its
    // AwakeAfterLoad runs. It also lets TearDown find the object.
    queue.RegisterAllInObjectMap();
    queue.AwakeAll(kAwakeLoadedFromFile);
    EXPECT_EQ(AwakeJournal(), (std::vector<std::string>{"v2:awake3"}));
}

TEST_F(LoadingTest, ObjectsThatCannotBeMadeOrFoundLoadAsNull)
{
    const std::string path = "mem:/gaps";
    const InstanceID absent = ID(path, 2);
    // The file skips path id 2, which object 1 refers to, so the id is valid but has no object
    // behind it.
    WriteProbeFile("gaps", {{1, kClassID_Material, 1, absent}, {3, kClassID_Mesh, 3}});
    LogCapture log;
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(absent)), nullptr) << "not in the file";
    ProbeAsset* referring = As<ProbeAsset>(PPtr<Object>(ID(path, 1)));
    ASSERT_NE(referring, nullptr);
    EXPECT_EQ(referring->resolved, nullptr) << "no shell for an object the file lacks";
    EXPECT_TRUE(log.All().empty()) << "a missing object is not an error";

    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(ID("mem:/no-such-file", 1))), nullptr);

    // Destroyed while loaded: not read back from its file.
    const InstanceID destroyed = ID(path, 3);
    Object* object = PPtr<Object>(destroyed);
    ASSERT_NE(object, nullptr);
    DestroyObjectNow(object);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(destroyed)), nullptr);
    // Destroying the object also makes its id unavailable, although the file still holds the data.
    EXPECT_FALSE(pm().IsObjectAvailable(destroyed));
}

TEST_F(LoadingTest, AClassWithoutFactoryIsReportedAndSkipped)
{
    const std::string path = "mem:/texture";
    SerializedFileLayout layout;
    layout.engineVersion = kEngineVersionString;
    layout.objects.push_back(MakeObject(1, kClassID_Texture2D, {0, 0, 0, 0}));
    PublishLayout("texture", layout);
    const InstanceID id = ID(path, 1);
    LogCapture log;
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(id)), nullptr);
    EXPECT_NE(log.All().find("Could not produce class with ID 28"), std::string::npos);
    // The failed object leaves no entry behind that a later integration would stumble over.
    EXPECT_EQ(pm().LoadingObjectCount(), 0u);
}

TEST_F(LoadingTest, ReloadReadsTheFileAgainIntoTheSameObject)
{
    const std::string path = "mem:/reload";
    WriteProbeFile("reload", {{1, kClassID_Material, 41}});
    ProbeAsset* object = As<ProbeAsset>(PPtr<Object>(ID(path, 1)));
    ASSERT_NE(object, nullptr);
    // Overwritten in memory, so that the stored 41 can only come back from the file. The journal
    // is cleared as well, to count just the wake caused by the reload.
    object->value = 0;
    AwakeJournal().clear();
    EXPECT_TRUE(pm().ReloadFromDisk(object));
    EXPECT_EQ(object->value, 41);
    EXPECT_EQ(AwakeJournal(), (std::vector<std::string>{"v41:awake3"}));

    Object* runtime = CreateObjectOfClass(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault);
    // An id of the file whose object the file does not hold.
    Object* orphan = CreateObjectOfClass(kClassID_Material, ID(path, 99), kMemBaseObject, kCreateObjectDefault);
    LogCapture log;
    EXPECT_FALSE(pm().ReloadFromDisk(runtime));
    EXPECT_NE(log.All().find("Trying to reload asset from disk that is not stored on disk"), std::string::npos);
    EXPECT_FALSE(pm().ReloadFromDisk(orphan));
    EXPECT_NE(log.All().find("Trying to reload asset but can't find object on disk"), std::string::npos);
    // This object has a runtime id that was not tracked, so it is destroyed here; the orphan's id
    // went through ID and is left to TearDown.
    DestroyObjectNow(runtime);
}

TEST_F(LoadingTest, ALoadingThreadAndTheMainThreadShareTheManagerWithoutDeadlock)
{
    const std::string path = "mem:/concurrent";
    constexpr int kCount = 200;
    std::vector<StoredProbe> probes;
    std::vector<InstanceID> ids;
    for (int i = 1; i <= kCount; ++i)
        ids.push_back(ID(path, i));
    // Each probe refers to the next one, and the last to nothing. Path ids start at 1 and the
    // vector at 0, so ids[i] is the object at path i + 1; all ids must exist before this loop.
    for (int i = 1; i <= kCount; ++i)
        probes.push_back({i, kClassID_Material, i, i < kCount ? ids[i] : 0});
    WriteProbeFile("concurrent", probes);

    std::atomic<bool> done{false};
    std::thread loader([&] {
        // Batches of ten. The last object of a batch refers to the first of the next, so the
        // loader also meets objects it has already read as shells, and some the main thread has
        // loaded.
        for (int i = 0; i < kCount; i += 10)
            pm().LoadObjectsThreaded(ids.data() + i, 10, nullptr);
        done = true;
    });
    // The main thread dereferences from the back while the loader reads from the front.
    for (int i = kCount - 1; i >= 0; i -= 7)
        EXPECT_EQ(ValueOf(PPtr<Object>(ids[i])), i + 1);
    // The loader must be finished before the final integration, or objects read after it would be
    // left in the loading table.
    loader.join();
    ASSERT_TRUE(done);
    pm().IntegrateAllThreadedObjects();
    for (int i = 0; i < kCount; ++i)
    {
        Object* object = FindLoadedObject(ids[i]);
        ASSERT_NE(object, nullptr) << i;
        EXPECT_EQ(ValueOf(object), i + 1);
    }
    // Both threads reach many of the same objects, so a count of 200 shows that none was
    // integrated twice or missed.
    EXPECT_EQ(AwakeJournal().size(), static_cast<size_t>(kCount)) << "each object woke once";
}

// A whole-file load keeps the loading lock through its reads only until another thread is
// refused it; from then on the lock is free during every read, as the main thread's
// time-sliced integration needs.
TEST_F(LoadingTest, AWholeFileLoadLetsTheLoadingLockGoAroundItsReadsOnceAnotherThreadAsks)
{
    const std::string path = "mem:/contended";
    std::vector<StoredProbe> probes;
    for (int i = 1; i <= 4; ++i)
        probes.push_back({i, kClassID_Material, i});
    WriteProbeFile("contended", probes);

    // Static, because the hook is a plain function pointer and its lambda cannot capture a local.
    // It has to be cleared for the same reason: it keeps its content between runs.
    static std::vector<bool> freeDuringRead;
    freeDuringRead.clear();
    s_OnRead = [] { freeDuringRead.push_back(LoadingLockIsFree()); };
    std::vector<int64_t> locals;
    std::vector<InstanceID> ids;
    const bool failed = pm().LoadFileCompletelyThreaded(path, locals, ids, -1, 1, nullptr);
    // Taken off before the first ASSERT, which would leave the test at once and keep the hook set
    // for the tests that follow.
    s_OnRead = nullptr;
    ASSERT_FALSE(failed);
    // During the first read the lock is still held, and the refused trial counts as the request.
    // From the second read on, the trial succeeds.
    EXPECT_EQ(freeDuringRead, (std::vector<bool>{false, true, true, true}));
    EXPECT_TRUE(LoadingLockIsFree());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Track(ids[i]);
        EXPECT_EQ(ValueOf(pm().FindInLoadingTable(ids[i], true)), static_cast<int>(i) + 1);
    }
}

TEST_F(LoadingTest, GlobalManagersOfADataFileLoadThroughTheManagerTable)
{
    InitializeGameManagerClassIDs();
    const int slot = 14;
    // The slot is given by number, so this checks that it still belongs to the class the file
    // stores before anything depends on it.
    ASSERT_STREQ(GetGameManagerSlotName(slot), "MasterServerInterface");
    const std::string path = "mem:/mainData";
    WriteProbeFile("mainData", {{1, kClassID_Material, 1}, {2, kClassID_MasterServerInterface, 77}});
    Track(pm().GetInstanceIDFromPathAndFileID(path, 2));

    // Just one bit is set, so the load considers this slot alone.
    EXPECT_EQ(LoadGlobalGameManagers(path.c_str(), 1 << slot), "");
    ProbeManager* manager = As<ProbeManager>(GetGameManagerAt(slot));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->value, 77);
    EXPECT_TRUE(manager->IsPersistent());
    EXPECT_EQ(FindLoadedObject(pm().GetInstanceIDFromPathAndFileID(path, 1)), nullptr) << "only managers load";
    // TearDown destroys the manager through its tracked id, so the table must let go of the
    // pointer first.
    SetGameManagerAt(slot, nullptr);
}

TEST_F(LoadingTest, TheIDQueueIntegratesThroughTheManagerAndLeavesTheLoadingLockFree)
{
    const std::string path = "mem:/queued";
    const InstanceID read = ID(path, 1);
    const InstanceID notRead = ID(path, 2);
    WriteProbeFile("queued", {{1, kClassID_Mesh, 1}, {2, kClassID_Mesh, 2}});
    pm().LoadObjectsThreaded(&read, 1, nullptr);

    // Another thread must find the loading lock free whenever an object wakes.
    static std::vector<bool> lockFreeWhileAwake;
    lockFreeWhileAwake.clear();
    s_OnAwake = [] { lockFreeWhileAwake.push_back(LoadingLockIsFree()); };
    AwakeInstanceIDQueue queue(kMemTempAlloc);
    queue.Push(notRead); // never read: dropped
    queue.Push(read);
    queue.Push(read); // queued twice: the second copy finds nothing
    EXPECT_TRUE(queue.IntegrateWithinBudget(1000, GetPersistentManagerIntegrator()));
    queue.FreeBlocks();
    EXPECT_EQ(AwakeJournal(), (std::vector<std::string>{"v1:awake3"}));
    ASSERT_NE(FindLoadedObject(read), nullptr);
    EXPECT_EQ(FindLoadedObject(notRead), nullptr);
    s_OnAwake = nullptr;
    // One entry for three queued ids: a single object woke, and the lock was free while it did.
    EXPECT_EQ(lockFreeWhileAwake, (std::vector<bool>{true}));
    EXPECT_TRUE(LoadingLockIsFree());
}

TEST_F(LoadingTest, AScriptBehaviourShellIsBoundToItsScriptBeforeItIsRead)
{
    // Records one call of the binder. The script's id is kept beside its pointer, because the id
    // is known even when no script object could be made.
    struct Binding
    {
        InstanceID behaviour;
        InstanceID script;
        Object* scriptObject;
    };
    static std::vector<Binding> bindings;
    bindings.clear();
    // The binder captures nothing and writes to the static list, which is cleared first in case of
    // an earlier run.
    SetScriptBehaviourShellBinder([](Object* behaviour, InstanceID scriptID, Object* script) {
        bindings.push_back({behaviour->GetInstanceID(), scriptID, script});
    });

    const std::string path = "mem:/scripted";
    const std::string scripts = "mem:/scripts";
    SerializedFileLayout layout;
    layout.engineVersion = kEngineVersionString;
    layout.externals = {ExternalTo(scripts)};
    // Pairs of file and path id: {0, 6} is object 6 of this file, {1, 9} is object 9 of the first
    // external file. A behaviour picks its script by its position in this list.
    layout.scriptTypes = {{0, 6}, {1, 9}};
    layout.objects.push_back(MakeObject(1, kClassID_ScriptBehaviour, {}));
    layout.objects.back().scriptTypeIndex = 0;
    layout.objects.push_back(MakeObject(2, kClassID_ScriptBehaviour, {}));
    layout.objects.back().scriptTypeIndex = 1;
    layout.objects.push_back(MakeObject(3, kClassID_ScriptBehaviour, {})); // no script
    layout.objects.push_back(MakeObject(6, kClassID_ScriptAsset, {}));
    PublishLayout("scripted", layout);

    const InstanceID local = ID(path, 1);
    const InstanceID external = ID(path, 2);
    const InstanceID unscripted = ID(path, 3);
    const InstanceID batch[] = {local, external, unscripted};
    pm().LoadObjectsThreaded(batch, 3, nullptr);
    // Removed before the checks, so that a failing one cannot leave the binder in place for later
    // tests.
    SetScriptBehaviourShellBinder(nullptr);

    // Three behaviours were loaded but only two name a script; the third must be read without any
    // binding.
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].behaviour, local);
    EXPECT_EQ(bindings[0].script, pm().GetInstanceIDFromPathAndFileID(path, 6));
    EXPECT_EQ(bindings[1].behaviour, external);
    EXPECT_EQ(bindings[1].script, pm().GetInstanceIDFromPathAndFileID(scripts, 9));
    EXPECT_EQ(bindings[0].scriptObject, nullptr) << "the script class has no factory here";
    EXPECT_NE(pm().FindInLoadingTable(unscripted, true), nullptr);
}
