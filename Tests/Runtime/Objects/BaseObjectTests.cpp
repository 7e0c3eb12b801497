/*
 * Checks the life of an engine object: how it gets its id and class, when it can be found in the
 * id map, how references resolve or load it, and what its destruction tells listeners, the managed
 * wrapper and the persistent manager. A recording bridge stands in for the persistent manager and
 * is installed only while a test holds one. The id map and the id counter are shared by the whole
 * process, so tests compare ids relative to each other or use fixed positive ids, and clean up
 * what they make.
 */
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/PersistentBridge.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"

#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <thread>
#include <string>
#include <vector>

namespace
{
// Answers for a few ids of "files" and records what the object model asked.
class RecordingPersistence : public PersistentManagerBridge
{
public:
    // Installs itself for as long as it lives. The destructor sets the bridge to null and does not
    // restore an earlier one, so two of these must not overlap.
    RecordingPersistence() { SetPersistentManagerBridge(this); }
    ~RecordingPersistence() override { SetPersistentManagerBridge(nullptr); }

    void ForgetInstanceID(InstanceID id, PersistentForgetMode mode) override
    {
        forgotten.push_back({id, mode});
    }
    bool IsInstanceIDLoadable(InstanceID id) override { return files.count(id) != 0; }
    // Counts the request before looking the id up, so a failed load is counted as well. A found
    // object is marked persistent, and that is why destroying it is later reported with
    // kForgetWithStreamEntry.
    Object* LoadInstanceID(InstanceID id) override
    {
        ++loads;
        auto found = files.find(id);
        if (found == files.end())
            return nullptr;
        Object* object = CreateObjectOfClass(found->second, id, kMemBaseObject, kCreateObjectDefault);
        object->SetIsPersistent(true);
        return object;
    }
    Object* FindOrCreateForThreadedLoad(InstanceID) override { return nullptr; }
    Object* ObjectBeingLoaded(InstanceID id) override { return id == beingLoadedID ? beingLoaded : nullptr; }
    // A known id maps to a path of ten times its value, so 1234 gives 12340 and the inverse below
    // divides by ten. An unknown id gives file 0 and path 0.
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID id) override
    {
        return files.count(id) != 0 ? LocalSerializedObjectIdentifier{0, id * 10} : LocalSerializedObjectIdentifier{0, 0};
    }
    InstanceID LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local) override
    {
        return static_cast<InstanceID>(local.m_PathID / 10);
    }

    std::map<InstanceID, int> files; // id -> class id
    std::vector<std::pair<InstanceID, int>> forgotten;
    int loads = 0;
    // Set together with beingLoaded to present one object as still being loaded.
    InstanceID beingLoadedID = 0;
    Object* beingLoaded = nullptr;
};

// Id 0 asks for a new runtime id, and the default mode puts the object in the map at once.
Object* NewComponent() { return CreateObjectOfClass(kClassID_Component, 0, kMemBaseObject, kCreateObjectDefault); }
} // namespace

// Runs in a process of its own so that no other test has taken runtime ids first.
TEST(InstanceIDs, RuntimeIDsCountDownFromMinus12AndJumpOnceAfterReserving)
{
    // The threadsafe style runs the test program again for the child process, so the id counter
    // there starts fresh even if other tests have already made objects here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string failures;
            auto expect = [&](InstanceID got, InstanceID want) {
                if (got != want)
                    failures += std::to_string(got) + " != " + std::to_string(want) + "; ";
            };
            expect(NewComponent()->GetInstanceID(), -12);
            expect(NewComponent()->GetInstanceID(), -14);
            ReserveRuntimeInstanceIDs();
            expect(NewComponent()->GetInstanceID(), -10002);
            ReserveRuntimeInstanceIDs(); // below -9999 already: no jump
            expect(NewComponent()->GetInstanceID(), -10004);
            fprintf(stderr, "%s", failures.c_str());
            std::exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(InstanceIDs, NewIdsAreEvenNegativeAndCarryTheClassID)
{
    Object* a = NewComponent();
    Object* b = CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_LT(a->GetInstanceID(), 0);
    EXPECT_EQ(a->GetInstanceID() % 2, 0);
    // Holds only if no object is made between a and b, as ids go down in steps of two.
    EXPECT_EQ(b->GetInstanceID(), a->GetInstanceID() - 2);
    EXPECT_EQ(a->GetClassID(), kClassID_Component);
    EXPECT_EQ(b->GetClassID(), kClassID_GameObject);
    EXPECT_STREQ(Object::GetClassName(b), "GameObject");
    EXPECT_EQ(FindLoadedObject(a->GetInstanceID()), a);
    DestroyObjectNow(a);
    DestroyObjectNow(b);
}

TEST(ObjectCreation, ModeDecidesWhenTheObjectEntersTheMap)
{
    struct Case
    {
        ObjectCreationMode mode;
        bool findableAtOnce;
    } cases[] = {{kCreateObjectDefault, true}, {kCreateObjectFromLoadingThread, false}, {kCreateObjectMapLocked, true}};
    // Each case takes its own id, 4002, 4004 and 4006, so a leftover entry cannot affect the next
    // case.
    InstanceID id = 4002;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // In this mode the caller has to hold the map lock during creation. It is released before
        // the lookup below.
        if (c.mode == kCreateObjectMapLocked)
            LockInstanceIDToObjectMap();
        Object* object = CreateObjectOfClass(kClassID_GameObject, id, kMemBaseObject, c.mode);
        if (c.mode == kCreateObjectMapLocked)
            UnlockInstanceIDToObjectMap();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetInstanceID(), id);
        EXPECT_EQ(object->GetClassID(), kClassID_GameObject);
        // Compares whether the object was found with what the mode promises, so one line covers
        // both outcomes.
        EXPECT_EQ(FindLoadedObject(id) == object, c.findableAtOnce);
        if (!c.findableAtOnce)
        {
            // A shell from the loading thread mode becomes findable only through this explicit
            // step.
            AddToInstanceIDMapLocked(object);
            EXPECT_EQ(FindLoadedObject(id), object);
        }
        DestroyObjectNow(object);
        EXPECT_EQ(FindLoadedObject(id), nullptr);
        id += 2;
    }
}

namespace
{
// A class whose instances answer another class id than its own constant.
class AnsweringAsCamera : public EditorExtension
{
public:
    AnsweringAsCamera(int label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // Differs on purpose from the class's own constant, so the test can tell whether a made object
    // carries the answer of its instance.
    int ClassIDOfInstance() const override { return kClassID_Camera; }
};
} // namespace

// A made object carries the class its instance answers from its factory on, beside its label:
// ProduceObject writes it before any id, and a shell made for the loading thread, which enters
// no map, has it whether its factory wrote it or left it to be asked (the recording stand-ins).
TEST(ObjectCreation, MadeObjectsCarryTheClassTheyAnswer)
{
    // A label past the built-in ones shows that the object keeps the label it was given.
    const int customLabel = kMemLabelCount + 9;
    Object* made = ProduceObject<AnsweringAsCamera>(customLabel, kCreateObjectDefault);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassID(), kClassID_Camera);
    EXPECT_EQ(made->MemoryLabelOf(), customLabel);
    EXPECT_EQ(made->GetInstanceID(), 0);
    // The object has id 0 and was never in the map, so its memory is released directly.
    DeleteObjectMemory(made);

    InstanceID id = 8002;
    for (int classID : {kClassID_GameObject, kClassID_Component, kClassID_MeshRenderer, kClassID_Camera})
    {
        SCOPED_TRACE(classID);
        Object* shell = CreateObjectOfClass(classID, id, customLabel, kCreateObjectFromLoadingThread);
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->GetInstanceID(), id);
        EXPECT_EQ(shell->GetClassID(), classID);
        EXPECT_EQ(shell->MemoryLabelOf(), customLabel);
        EXPECT_EQ(FindLoadedObject(id), nullptr);
        // Put in the map first, so that the normal destruction path can be used on it.
        AddToInstanceIDMapLocked(shell);
        DestroyObjectNow(shell);
        id += 2;
    }
}

TEST(ObjectCreation, ClassesThatCannotBeMadeGiveNull)
{
    // 7 is no class, Behaviour is abstract, Material's body is not linked into this program.
    for (int classID : std::initializer_list<int>{7, kClassID_Behaviour, kClassID_Object, kClassID_Material, 5000})
    {
        SCOPED_TRACE(classID);
        EXPECT_EQ(CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    }
}

// A loading-thread shell with an id takes its own way to the factory: a class it cannot make
// still gives null there, and leaves nothing under the id.
TEST(ObjectCreation, ClassesThatCannotBeMadeGiveNoShell)
{
    InstanceID id = 8102;
    for (int classID : std::initializer_list<int>{7, kClassID_Behaviour, kClassID_Object, kClassID_Material, 5000, -1})
    {
        SCOPED_TRACE(classID);
        // With a nonzero id and this mode, the answer must still be null. The lookup that follows
        // shows that the failed attempt did not leave an entry under the id.
        EXPECT_EQ(CreateObjectOfClass(classID, id, kMemBaseObject, kCreateObjectFromLoadingThread), nullptr);
        EXPECT_EQ(FindLoadedObject(id), nullptr);
        id += 2;
    }
}

TEST(ObjectMap, ASecondObjectUnderOneIdLeavesTheFirst)
{
    Object* first = CreateObjectOfClass(kClassID_Component, 6002, kMemBaseObject, kCreateObjectDefault);
    // The loading thread mode lets a second object with id 6002 exist without touching the map
    // yet.
    Object* second = CreateObjectOfClass(kClassID_Component, 6002, kMemBaseObject, kCreateObjectFromLoadingThread);
    // The id is already taken, so the add changes nothing and the first object stays the one that
    // is found.
    AddToInstanceIDMapLocked(second);
    EXPECT_EQ(FindLoadedObject(6002), first);
    DestroyObjectNow(first);
    Object::CleanupBeforeDelete(second); // the id is gone already: nothing else to erase
    // The second object never owned the map entry, so it is cleaned up and freed by hand instead
    // of going through DestroyObjectNow.
    DeleteObjectMemory(second);
    EXPECT_EQ(FindLoadedObject(6002), nullptr);
}

TEST(ObjectMap, ClearLoadedInstanceIDsZeroesOnlyLiveIds)
{
    Object* live = NewComponent();
    // One live id, one positive id that is not loaded and one odd negative id. Just the first is
    // expected to become 0.
    InstanceID ids[] = {live->GetInstanceID(), 8888, -3};
    // The caller holds the map lock around the call, so no object can enter or leave while the ids
    // are checked.
    LockInstanceIDToObjectMap();
    ClearLoadedInstanceIDs(ids, 3);
    UnlockInstanceIDToObjectMap();
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 8888);
    EXPECT_EQ(ids[2], -3);
    DestroyObjectNow(live);
}

TEST(ObjectMap, FindObjectsOfClassSortsByInstanceIDAndFollowsDerivation)
{
    GameObject* go = NewGameObject("finder");
    Transform* transform = AddTransform(go);
    RecordingComponent* renderer = NewRecordingComponent(kClassID_MeshRenderer, "r");
    dynamic_array<Object*> found;
    FindObjectsOfClass(kClassID_Component, found, true);
    // Other tests may have left components alive, so the test counts its own two instead of
    // checking the size of the result.
    int mine = 0;
    for (size_t i = 0; i < found.size(); ++i)
    {
        // A game object is not a component, so it must not appear in a search for components.
        EXPECT_NE(found[i], go);
        if (i > 0)
            EXPECT_LT(found[i - 1]->GetInstanceID(), found[i]->GetInstanceID());
        mine += found[i] == transform || found[i] == renderer;
    }
    EXPECT_EQ(mine, 2);
    dynamic_array<InstanceID> ids;
    FindObjectIDsOfClass(kClassID_Renderer, ids, true);
    // Expects exactly one renderer in the process, so this fails if another test leaves one alive.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], renderer->GetInstanceID());
    // The renderer was never attached to the game object, so it needs its own destruction.
    DestroyObjectNow(renderer);
    DestroyGameObjectAndComponents(go);
}

TEST(ObjectRecord, HideFlagsKeepOnlySixBitsAndTouchNothingElse)
{
    Object* object = CreateObjectOfClass(kClassID_Component, 0, 200, kCreateObjectDefault);
    object->SetIsPersistent(true);
    // Taken after the persistent flag is set, so the comparison below also proves that this flag
    // survives.
    const uint32_t before = object->GetBits();
    // Sixteen set bits are cut to the low six, 0x3F. Below, 0x41 has bit 6 outside that range and
    // leaves 0x01.
    object->ApplyHideFlags(0xFFFF);
    EXPECT_EQ(object->GetHideFlags(), 0x3F);
    EXPECT_EQ(object->GetBits() & ~Object::kHideFlagsMask, before & ~Object::kHideFlagsMask);
    EXPECT_EQ(object->MemoryLabelOf(), 200);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetClassID(), kClassID_Component);
    object->ApplyHideFlags(0x41);
    EXPECT_EQ(object->GetHideFlags(), 0x01);
    // Cleared so that the object is destroyed as an ordinary runtime object.
    object->SetIsPersistent(false);
    DestroyObjectNow(object);
}

TEST(ObjectRecord, ObjectUnderACustomLabelIsFreedUnderIt)
{
    // The counts per label are meaningful only when the router works in direct mode.
    if (GetMemoryRouter()->Mode() != MemoryRouterMode::Direct)
        GTEST_SKIP() << "label accounting needs the sanitizer build's router";
    const int blocks = GetMemoryRouter()->LabelAllocationCount(300);
    Object* object = CreateObjectOfClass(kClassID_GameObject, 0, 300, kCreateObjectDefault);
    // Checks for more blocks and not for one more, because creating an object may take several
    // allocations under its label.
    EXPECT_GT(GetMemoryRouter()->LabelAllocationCount(300), blocks);
    DestroyObjectNow(object);
    EXPECT_EQ(GetMemoryRouter()->LabelAllocationCount(300), blocks);
}

namespace
{
struct ListenerLog
{
    std::vector<std::string> calls;
};
// The user pointer of one listener. It is not copied into the object, so it has to outlive the
// registration.
struct ListenerCase
{
    ListenerLog* log;
    const char* name;
    bool removeSelf;
};
void Listen(void* user, Object* object, int kind)
{
    ListenerCase* c = static_cast<ListenerCase*>(user);
    c->log->calls.push_back(std::string(c->name) + std::to_string(kind));
    // Removes the entry while the listeners are being walked, which is the situation the test is
    // about. Function and user pointer together name the entry.
    if (c->removeSelf)
        Object::RemoveEventListener(object, &Listen, user);
}
} // namespace

TEST(ObjectListeners, AListenerRemovingItselfDoesNotStopTheOthers)
{
    Object* object = NewComponent();
    ListenerLog log;
    ListenerCase a{&log, "a", false}, b{&log, "b", true}, c{&log, "c", false};
    Object::AddEventListener(object, &Listen, &a);
    Object::AddEventListener(object, &Listen, &b);
    Object::AddEventListener(object, &Listen, &c);
    // This event is journaled as 0, and the destruction further down as 2.
    Object::InvokeEventListeners(object, kObjectBecameVisible);
    // Pushed at the head: the last added is called first.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"c0", "b0", "a0"}));
    EXPECT_FALSE(Object::HasEventListener(object, &Listen, &b));
    EXPECT_TRUE(Object::HasEventListener(object, &Listen, &a));

    Object::RemoveEventListener(object, &Listen, &log); // not registered: nothing changes
    EXPECT_TRUE(Object::HasEventListener(object, &Listen, &c));

    log.calls.clear();
    // Destruction notifies the listeners that are left, again the last added first; b removed
    // itself and is not called.
    DestroyObjectNow(object);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"c2", "a2"}));
}

TEST(ObjectDeletion, TheManagedWrapperOutlivesTheObjectWithIdZeroAndNullPointer)
{
    rt::StartRuntime();
    Object* object = NewComponent();
    OlvexEngine::Object* wrapper = rt::New<OlvexEngine::Object>();
    // The wrapper is linked by hand in both directions: it gets the id and the pointer, and
    // BindManagedObject gives the object a handle to it.
    wrapper->m_InstanceID = object->GetInstanceID();
    wrapper->m_CachedPtr = object;
    object->BindManagedObject(wrapper);
    const ScriptObjectHandle handle = object->GetScriptHandle();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(rt::HandleTarget(handle), wrapper);
    // Read now, because the object cannot be asked once it is destroyed.
    const InstanceID id = object->GetInstanceID();

    DestroyObjectNow(object);
    EXPECT_EQ(wrapper->m_InstanceID, 0);
    EXPECT_EQ(wrapper->m_CachedPtr, nullptr);
    EXPECT_EQ(FindLoadedObject(id), nullptr);
    DestroyObjectNow(nullptr); // ignored
}

TEST(ObjectDeletion, PersistenceForgetsIdsOfFilesEvenWhenNothingIsLoaded)
{
    RecordingPersistence persistence;
    // No object exists under this id, but the bridge is still told, with the mode that drops just
    // the file mapping.
    DestroyObjectByInstanceID(50002); // never loaded
    ASSERT_EQ(persistence.forgotten.size(), 1u);
    EXPECT_EQ(persistence.forgotten[0], (std::pair<InstanceID, int>{50002, kForgetFileMappingOnly}));

    persistence.files[50004] = kClassID_GameObject;
    // Loads through the bridge, which marks the object persistent.
    Object* loaded = DereferenceInstanceID(50004);
    ASSERT_NE(loaded, nullptr);
    DestroyObjectNow(loaded); // persistent: the stream entry goes too
    ASSERT_EQ(persistence.forgotten.size(), 2u);
    EXPECT_EQ(persistence.forgotten[1], (std::pair<InstanceID, int>{50004, kForgetWithStreamEntry}));

    Object* runtime = NewComponent();
    DestroyObjectNow(runtime); // not persistent: nothing to forget
    EXPECT_EQ(persistence.forgotten.size(), 2u);
}

TEST(ObjectReferences, DereferenceTable)
{
    RecordingPersistence persistence;
    persistence.files[70002] = kClassID_GameObject;
    Object* live = NewComponent();
    // Its id is kept after it is destroyed, to serve as a reference to something that no longer
    // exists.
    Object* gone = NewComponent();
    const InstanceID goneID = gone->GetInstanceID();
    DestroyObjectNow(gone);

    EXPECT_EQ(static_cast<Object*>(PPtr<Object>()), nullptr);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(live)), live);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(goneID)), nullptr);
    EXPECT_EQ(persistence.loads, 0); // negative ids never reach the persistent manager

    // The first use of a file id that is not loaded goes to the bridge and raises the load count
    // to 1.
    Object* fromFile = PPtr<Object>(70002);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->GetInstanceID(), 70002);
    EXPECT_EQ(persistence.loads, 1);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(70002)), fromFile); // now live: no second load
    EXPECT_EQ(persistence.loads, 1);
    EXPECT_EQ(PPtr<Object>(70004).operator->(), nullptr);
    // A reference naming an object of another class (a damaged file) dereferences to null.
    EXPECT_EQ(static_cast<GameObject*>(PPtr<GameObject>(live->GetInstanceID())), nullptr);
    EXPECT_EQ(static_cast<GameObject*>(PPtr<GameObject>(70002)), fromFile);
    // Available means live or loadable: 70002 is both, while 70006 is neither.
    EXPECT_TRUE(IsObjectAvailable(70002));
    EXPECT_FALSE(IsObjectAvailable(70006));
    DestroyObjectNow(fromFile);
    DestroyObjectNow(live);
}

TEST(ObjectReferences, LoadingThreadLookupNeverLoads)
{
    RecordingPersistence persistence;
    persistence.files[90002] = kClassID_GameObject;
    // Kept out of the map, so the lookup can find this shell only through ObjectBeingLoaded of the
    // bridge.
    Object* shell = CreateObjectOfClass(kClassID_Component, 90004, kMemBaseObject, kCreateObjectFromLoadingThread);
    persistence.beingLoadedID = 90004;
    persistence.beingLoaded = shell;
    // A nonzero second argument selects the loading thread form. Id 90002 could be loaded from a
    // file, but the answer is null and the load count stays 0.
    EXPECT_EQ(DereferenceInstanceIDOnThread(90002, 1), nullptr);
    EXPECT_EQ(persistence.loads, 0);
    EXPECT_EQ(DereferenceInstanceIDOnThread(90004, 1), shell);
    Object* loaded = DereferenceInstanceIDOnThread(90002, 0); // main-thread form loads
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(persistence.loads, 1);
    DestroyObjectNow(loaded);
    // The shell never entered the map, so its memory is released directly.
    DeleteObjectMemory(shell);
}

TEST(ObjectReferences, LocalIdentifiersGoThroughThePersistentManager)
{
    // Starts with nonzero values to show that the call overwrites them even when there is no
    // bridge.
    LocalSerializedObjectIdentifier local{9, 9};
    InstanceIDToLocalIdentifier(1234, local); // no persistent manager: no file
    EXPECT_EQ(local.m_FileID, 0);
    EXPECT_EQ(local.m_PathID, 0);
    // Created partway through the test, so that the call above runs without a bridge and the ones
    // below with one.
    RecordingPersistence persistence;
    persistence.files[1234] = kClassID_GameObject;
    InstanceIDToLocalIdentifier(1234, local);
    EXPECT_EQ(local.m_PathID, 12340);
    // Id 0 names no object and resets the path left over from the call before.
    InstanceIDToLocalIdentifier(0, local);
    EXPECT_EQ(local.m_PathID, 0);
    InstanceID id = 0;
    LocalIdentifierToInstanceID(LocalSerializedObjectIdentifier{0, 12340}, id);
    EXPECT_EQ(id, 1234);
}

TEST(ObjectReferences, DynamicCastFollowsTheDerivationBits)
{
    // The mesh renderer derives from Component and the game object does not, so the two cover both
    // answers of the same cast.
    GameObject* go = NewGameObject("cast");
    RecordingComponent* renderer = NewRecordingComponent(kClassID_MeshRenderer, "r");
    EXPECT_EQ(DynamicObjectCast<GameObject>(renderer), nullptr);
    EXPECT_EQ(DynamicObjectCast<GameObject>(go), go);
    EXPECT_EQ(DynamicObjectCast<Component>(renderer), renderer);
    EXPECT_EQ(DynamicObjectCast<Component>(go), nullptr);
    EXPECT_EQ(DynamicObjectCast<Component>(nullptr), nullptr);
    DestroyObjectNow(renderer);
    DestroyObjectNow(go);
}

TEST(ObjectReferences, NewEngineObjectResetsAndAwakens)
{
    // Id 0 requests a runtime id. Besides being findable, the object must have its reset values,
    // layer 0 and an empty name.
    GameObject* go = NewEngineObject<GameObject>(0, kMemBaseObject);
    ASSERT_NE(go, nullptr);
    EXPECT_LT(go->GetInstanceID(), 0);
    EXPECT_EQ(FindLoadedObject(go->GetInstanceID()), go);
    EXPECT_EQ(go->GetLayer(), 0u);
    EXPECT_STREQ(go->GetObjectName(), "");
    DestroyObjectNow(go);
}

TEST(ObjectMap, ObjectsMadeOnSeveralThreadsGetDistinctIds)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 300;
    // Sized before the threads start, so each thread appends to its own list and the outer vector
    // never moves. No lock is needed around the lists.
    std::vector<std::vector<Object*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kPerThread; ++i)
                made[t].push_back(CreateObjectOfClass(kClassID_Component, 0, kMemBaseObject, kCreateObjectDefault));
        });
    // The lists may be read only after the join; the checks then run on the main thread.
    for (std::thread& thread : threads)
        thread.join();
    std::set<InstanceID> ids;
    for (const std::vector<Object*>& list : made)
        for (Object* object : list)
        {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetInstanceID() % 2, 0);
            EXPECT_EQ(FindLoadedObject(object->GetInstanceID()), object);
            ids.insert(object->GetInstanceID());
        }
    // A set drops duplicates, so 4 threads with 300 objects each must leave 1200 ids. One id given
    // out twice would make it smaller.
    EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kPerThread));
    for (const std::vector<Object*>& list : made)
        for (Object* object : list)
            DestroyObjectNow(object);
}

TEST(ObjectMap, LookupPassesOverDeletedBucketsOnItsProbe)
{
    // A map local to the test, so made-up pointers never reach the lookup used by the engine.
    InstanceIDToObjectMap map(-1, -2);
    // Relies on a bucket count that is a power of two, so that masking the hash gives the bucket
    // where a probe starts.
    const size_t mask = map.bucket_count() - 1;
    // Three ids that start their probe in the same bucket.
    std::vector<InstanceID> colliding;
    const size_t start = OpenHashMapHash(static_cast<uint32_t>(-12)) & mask;
    // Tries -12, -14, -16 and so on until three ids share the start bucket of -12, which is itself
    // the first of them.
    for (InstanceID id = -12; colliding.size() < 3; id -= 2)
        if ((OpenHashMapHash(static_cast<uint32_t>(id)) & mask) == start)
            colliding.push_back(id);
    // Distinct made-up addresses that are compared but never dereferenced.
    Object* values[3] = {reinterpret_cast<Object*>(0x10), reinterpret_cast<Object*>(0x20),
                         reinterpret_cast<Object*>(0x30)};
    for (int i = 0; i < 3; ++i)
        map.insert(colliding[i], values[i]);
    // The two ids inserted first are erased, which leaves deleted buckets on the probe path of the
    // third. A lookup that stopped at a deleted bucket as if it were empty would miss the third
    // id.
    map.erase(colliding[0]);
    map.erase(colliding[1]);
    auto found = map.Find(colliding[2]);
    ASSERT_NE(found, map.end());
    EXPECT_EQ(found->second, values[2]);
    EXPECT_EQ(map.Find(colliding[0]), map.end());
    // Deleted buckets do not count towards the size, so three inserts and two erases leave 1.
    EXPECT_EQ(map.size(), 1u);
}
