/*
 * Checks which bucket a queued object goes to, the order in which the buckets and their entries
 * wake, and which entries are skipped. Test objects write their tag and awake mode to the shared
 * Journal, and the tests compare it with an expected list, so it has to be cleared before each
 * pass that is compared. The queue finds objects again by instance id when their turn comes, so it
 * does not keep them alive. The fixture installs the execution order hook and destroys the objects
 * handed to Own; game objects belong to a local Hierarchy, which goes away before TearDown runs.
 */
#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// An object of any base class that journals "<tag>:awake<mode>" and reports the class id it
// was given.
template <class Base>
class Journaling : public Base
{
public:
    // The class id and the tag are taken off the front and the rest goes to Base, so one template
    // serves bases whose constructors take different arguments.
    template <class... Args>
    Journaling(int classID, std::string name, Args... args) : Base(args...), m_ClassID(classID), m_Tag(std::move(name))
    {
    }
    int ClassIDOfInstance() const override { return m_ClassID; }
    void AwakeAfterLoad(int mode) override { Journal().push_back(m_Tag + ":awake" + std::to_string(mode)); }

private:
    int m_ClassID;
    std::string m_Tag;
};

// Builds an object without the class factory: labelled memory, placement new, then a fresh runtime
// id. Callers pass the same memory label on to the constructor as the one used for the allocation
// here.
template <class T, class... Args>
T* MakeObject(Args... args)
{
    void* memory = LabelAlloc(sizeof(T), kMemBaseObject, 0, 16, __FILE__, __LINE__);
    T* object = new (memory) T(args...);
    // Has to follow construction, because the id is registered together with the class the
    // finished object answers.
    Object::AssignNewInstanceID(object);
    return object;
}

Object* MakeAsset(int classID, const char* tag)
{
    return MakeObject<Journaling<Object>>(classID, std::string(tag), static_cast<int>(kMemBaseObject));
}

Object* MakeManager(const char* tag)
{
    // Unlike the plain Object made by MakeAsset, this base also takes a creation mode after the
    // label.
    return MakeObject<Journaling<GlobalGameManager>>(kClassID_TagManager, std::string(tag),
                                                     static_cast<int>(kMemBaseObject), kCreateObjectDefault);
}

// Game objects with journaling transforms; destroyed children first.
class Hierarchy
{
public:
    // Walks backwards through creation order. A father has to exist before it is passed to Make,
    // so its children come later in the list and are destroyed before it.
    ~Hierarchy()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyGameObjectAndComponents(*it);
    }
    // Makes a game object with one journaling transform. A null father leaves the transform a
    // root, which decides its bucket.
    Transform* Make(const char* tag, Transform* father)
    {
        GameObject* go = NewGameObject(tag);
        m_Objects.push_back(go);
        Transform* transform = MakeObject<Journaling<Transform>>(kClassID_Transform, std::string(tag),
                                                                 static_cast<int>(kMemBaseObject), kCreateObjectDefault);
        go->AppendComponentNoNotify(transform);
        transform->ResetToDefaults();
        if (father != nullptr)
            transform->SetParent(father, kSetParentNoNotify);
        return transform;
    }

private:
    std::vector<GameObject*> m_Objects;
};

// Shared by the tests and the OrderOf hook. The hook is a plain function that cannot reach fixture
// members, so the table is a function-local static.
std::map<InstanceID, int>& ExecutionOrders()
{
    static std::map<InstanceID, int> orders;
    return orders;
}

// A behaviour without an entry has order 0, so negative orders wake before it and positive ones
// after it.
int OrderOf(Object* behaviour)
{
    auto found = ExecutionOrders().find(behaviour->GetInstanceID());
    return found == ExecutionOrders().end() ? 0 : found->second;
}

class AwakeQueueTest : public ::testing::Test
{
protected:
    // The order table outlives each test and is emptied here, so an order set by an earlier test
    // cannot apply to this one.
    void SetUp() override
    {
        EnsureObjectModel();
        Journal().clear();
        ExecutionOrders().clear();
        SetScriptExecutionOrderFunction(&OrderOf);
    }
    // Removes the hook, then destroys the owned objects, newest first.
    void TearDown() override
    {
        SetScriptExecutionOrderFunction(nullptr);
        for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
            DestroyObjectNow(*it);
    }
    // Returns its argument so that it can wrap a creation call. An object that the test destroys
    // itself must not be passed here, or TearDown would destroy it a second time.
    template <class T>
    T* Own(T* object)
    {
        m_Owned.push_back(object);
        return object;
    }
    Object* Component(int classID, const char* tag)
    {
        return Own(MakeObject<Journaling<::Component>>(classID, std::string(tag), static_cast<int>(kMemBaseObject),
                                                       kCreateObjectDefault));
    }

    std::vector<Object*> m_Owned;
};
} // namespace

TEST_F(AwakeQueueTest, ObjectsAreBucketedByClass)
{
    Hierarchy hierarchy;
    Transform* root = hierarchy.Make("root", nullptr);
    Transform* child = hierarchy.Make("child", root);
    // Id 0 asks the factory for a new runtime id. The object has no parent, which is what the case
    // below relies on.
    RectTransform* rootRect = static_cast<RectTransform*>(
        Own(CreateObjectOfClass(kClassID_RectTransform, 0, kMemBaseObject, kCreateObjectDefault)));
    GameObject* go = Own(NewGameObject("go"));

    // The bucket does not depend on the class alone: root and child are both transforms, but only
    // the one without a parent goes to the root transform bucket.
    const struct
    {
        const char* what;
        Object* object;
        int bucket;
    } cases[] = {
        {"global manager", Own(MakeManager("manager")), AwakeAfterLoadQueue::kManagerBucket},
        {"texture", Own(MakeAsset(kClassID_Texture2D, "texture")), AwakeAfterLoadQueue::kAssetBucket},
        {"rect transform without parent", rootRect, AwakeAfterLoadQueue::kRectTransformBucket},
        {"3D body", Component(kClassID_Rigidbody, "body"), AwakeAfterLoadQueue::kRigidbodyBucket},
        {"2D body", Component(kClassID_Rigidbody2D, "body2d"), AwakeAfterLoadQueue::kRigidbodyBucket},
        {"class derived from Collider2D", Component(kClassID_BoxCollider2D, "box"),
         AwakeAfterLoadQueue::kCollider2DBucket},
        {"3D collider is a plain component", Component(kClassID_BoxCollider, "box3d"),
         AwakeAfterLoadQueue::kSceneObjectBucket},
        {"transform with a parent", child, AwakeAfterLoadQueue::kSceneObjectBucket},
        {"game object", go, AwakeAfterLoadQueue::kSceneObjectBucket},
        {"root transform", root, AwakeAfterLoadQueue::kRootTransformBucket},
        {"animator", Component(kClassID_Animator, "animator"), AwakeAfterLoadQueue::kAnimatorBucket},
        {"script behaviour", Component(kClassID_ScriptBehaviour, "script"),
         AwakeAfterLoadQueue::kScriptBehaviourBucket},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AwakeAfterLoadQueue::BucketOf(c.object), c.bucket) << c.what;
}

TEST_F(AwakeQueueTest, AwakeAllRunsBucketsInClassOrder)
{
    Hierarchy hierarchy;
    Transform* root = hierarchy.Make("root", nullptr);
    Transform* child = hierarchy.Make("child", root);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // Added in the reverse of the order in which they must wake.
    queue.Add(Component(kClassID_ScriptBehaviour, "script"));
    // Each add from here on belongs to a bucket that wakes before that of the previous one, except
    // that root is added before child, which again is the reverse of the expected order.
    queue.Add(Component(kClassID_Animator, "animator"));
    queue.Add(root);
    queue.Add(child);
    queue.Add(Component(kClassID_BoxCollider2D, "collider2d"));
    queue.Add(Component(kClassID_Rigidbody, "body"));
    queue.Add(Own(MakeAsset(kClassID_Texture2D, "texture")));
    queue.Add(Own(MakeManager("manager")));
    EXPECT_EQ(queue.size(), 8u);

    queue.AwakeAll(kAwakeActivated);
    // The digit is the mode handed to AwakeAll; kAwakeActivated is journaled as 8. The child wakes
    // before its root.
    const std::vector<std::string> expected = {"manager:awake8",    "texture:awake8", "body:awake8",
                                               "collider2d:awake8", "child:awake8",   "root:awake8",
                                               "animator:awake8",   "script:awake8"};
    EXPECT_EQ(Journal(), expected);
}

// The orders are -100 for early, 0 for first and second, which have no entry, and 50 for late. The
// tie at 0 goes to the larger id: with ids such as -12 and -14, first wakes before second.
TEST_F(AwakeQueueTest, ScriptBehavioursWakeByExecutionOrderThenLargerIDFirst)
{
    Object* first = Component(kClassID_ScriptBehaviour, "first");   // larger |id|: created first
    Object* second = Component(kClassID_ScriptBehaviour, "second");
    Object* early = Component(kClassID_ScriptBehaviour, "early");
    Object* late = Component(kClassID_ScriptBehaviour, "late");
    ExecutionOrders()[early->GetInstanceID()] = -100;
    ExecutionOrders()[late->GetInstanceID()] = 50;
    ASSERT_GT(first->GetInstanceID(), second->GetInstanceID()); // runtime ids count down

    AwakeAfterLoadQueue queue(kMemTempAlloc);
    for (Object* object : {late, second, first, early})
        queue.Add(object);
    queue.AwakeAll(kAwakeLoadedFromFile);
    const std::vector<std::string> byOrder = {"early:awake3", "first:awake3", "second:awake3", "late:awake3"};
    EXPECT_EQ(Journal(), byOrder);

    // Sorted by id alone, execution order not consulted.
    Journal().clear();
    AwakeAfterLoadQueue byID(kMemTempAlloc);
    for (Object* object : {late, first, early, second})
        byID.Add(object);
    // Takes no mode, yet the objects are journaled with 3, the same value as kAwakeLoadedFromFile
    // above.
    byID.AwakeAllSortedByID();
    // The ids count down in creation order first, second, early, late, so ascending order is
    // exactly the reverse of that.
    const std::vector<std::string> ascending = {"late:awake3", "early:awake3", "second:awake3", "first:awake3"};
    EXPECT_EQ(Journal(), ascending);
}

TEST_F(AwakeQueueTest, AnObjectDestroyedBeforeItsTurnIsSkipped)
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(Own(MakeManager("manager")));
    // Not passed to Own, because the test destroys it before the pass.
    Object* doomed = MakeAsset(kClassID_Texture2D, "doomed");
    queue.Add(doomed);
    queue.Add(Component(kClassID_MeshFilter, "filter"));
    // The queue still has an entry for this id. The pass looks the id up when its turn comes,
    // finds nothing and goes on to the filter.
    DestroyObjectNow(doomed);

    queue.AwakeAll(kAwakeCloned);
    const std::vector<std::string> expected = {"manager:awake4", "filter:awake4"};
    EXPECT_EQ(Journal(), expected);
}

TEST_F(AwakeQueueTest, RegisterAllInObjectMapPublishesObjectsMadeOutsideTheMap)
{
    // Fixed positive ids, unlike the negative ones that runtime objects are given.
    const InstanceID ids[] = {900002, 900004};
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    for (InstanceID id : ids)
    {
        // The loading thread mode leaves the object out of the map, so until
        // RegisterAllInObjectMap runs the queue is the way to reach it.
        Object* object = CreateObjectOfClass(kClassID_GameObject, id, kMemBaseObject, kCreateObjectFromLoadingThread);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(FindLoadedObject(id), nullptr);
        queue.Add(object);
    }
    queue.RegisterAllInObjectMap();
    for (InstanceID id : ids)
    {
        Object* object = FindLoadedObject(id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), kClassID_GameObject);
        // Owned only after the lookup has succeeded, so that TearDown destroys an object that is
        // in the map.
        Own(object);
    }
}

// Clearing drops queue entries and leaves the objects alone; both are still destroyed in TearDown.
// Two adds less the manager bucket leave a size of 1, and a pass over the emptied queue journals
// nothing.
TEST_F(AwakeQueueTest, ClearEmptiesEveryBucket)
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(Own(MakeManager("manager")));
    queue.Add(Component(kClassID_ScriptBehaviour, "script"));
    queue.ClearBucket(AwakeAfterLoadQueue::kManagerBucket);
    EXPECT_EQ(queue.size(), 1u);
    queue.Clear();
    EXPECT_EQ(queue.size(), 0u);
    queue.AwakeAll(kAwakeActivated);
    EXPECT_TRUE(Journal().empty());
}

namespace
{
// An asset whose reported class can change after it entered the map, and whose awake may
// destroy another object.
class Turncoat : public Object
{
public:
    Turncoat(int reportedClassID, const char* name) : Object(kMemBaseObject), classID(reportedClassID), tag(name) {}
    int ClassIDOfInstance() const override { return classID; }
    // Journals first and then destroys the victim, so the victim's own entry is already stale when
    // the pass reaches it.
    void AwakeAfterLoad(int mode) override
    {
        Journal().push_back(tag + ":awake" + std::to_string(mode));
        if (victim != nullptr)
            DestroyObjectNow(victim);
    }

    int classID;
    std::string tag;
    // Not owned by this object. When set, it must be an object that nothing else destroys.
    Object* victim = nullptr;
};

// Outside the class table: no typed reference resolves to an object that reports it.
constexpr int kClassOutsideTable = 1000;
} // namespace

// Whatever order a bucket's objects are added in (within one run of a class, across runs of two
// classes sharing the bucket, right where the bucket grows), the pass by id wakes them by
// ascending id; so it does after the same queue was awakened in script execution order.
TEST_F(AwakeQueueTest, AwakeAllSortedByIDWakesEachBucketByAscendingIdWhateverTheAddOrder)
{
    // Runtime ids count down: a is made first and has the largest id.
    std::map<char, Object*> made;
    // The character codes alternate between odd and even, so a, c and e become materials while b,
    // d and f become textures.
    for (char name : std::string("abcdef"))
        made[name] = Own(MakeAsset(name % 2 == 0 ? kClassID_Texture2D : kClassID_Material, std::string(1, name).c_str()));
    ASSERT_GT(made['a']->GetInstanceID(), made['b']->GetInstanceID());
    ASSERT_GT(made['e']->GetInstanceID(), made['f']->GetInstanceID());

    const struct
    {
        const char* what;
        const char* added;
        // When true, each add names the texture class and the six entries form one run. When
        // false, each object's own class is passed, which splits the entries into runs of two
        // classes.
        bool oneClass;
    } cases[] = {
        {"one run, ascending", "fedcba", true},
        {"one run, descending", "abcdef", true},
        {"one run, the last below the others", "edcbaf", true},
        {"one run, below the last where the bucket grows", "fedbca", true},
        {"two classes alternating, each run ascending", "fedcba", false},
        {"two classes alternating, a run's first below the other's last", "fdebca", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Journal().clear();
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        for (const char* name = c.added; *name != '\0'; ++name)
        {
            Object* object = made[*name];
            queue.Add(object, object->GetInstanceID(), c.oneClass ? kClassID_Texture2D : object->GetClassID());
        }
        // Confirms that both classes share the asset bucket; otherwise the mixed cases would not
        // test one bucket with several runs.
        ASSERT_EQ(queue.GetBucket(AwakeAfterLoadQueue::kAssetBucket).size(), 6u);
        queue.AwakeAllSortedByID();
        const std::vector<std::string> ascending = {"f:awake3", "e:awake3", "d:awake3",
                                                    "c:awake3", "b:awake3", "a:awake3"};
        EXPECT_EQ(Journal(), ascending);
    }

    Object* first = Component(kClassID_ScriptBehaviour, "first");
    Object* second = Component(kClassID_ScriptBehaviour, "second");
    ExecutionOrders()[first->GetInstanceID()] = -10; // the larger id wakes first by execution order
    // One queue serves both passes. Entries stay queued after AwakeAll, so the pass by id has to
    // cope with the order that the first pass left behind.
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(second);
    queue.Add(first);
    Journal().clear();
    queue.AwakeAll(kAwakeActivated);
    const std::vector<std::string> byOrder = {"first:awake8", "second:awake8"};
    ASSERT_EQ(Journal(), byOrder);
    Journal().clear();
    queue.AwakeAllSortedByID();
    const std::vector<std::string> byID = {"second:awake3", "first:awake3"};
    EXPECT_EQ(Journal(), byID);
}

// The pass wakes exactly what PPtr<Object> resolves when each entry's turn comes: the class an
// object entered the map with decides, a refusal is asked of the object again, ids the hash map
// answers are found there, and an object an earlier awake destroyed is skipped, also within a
// run of one class and right after an object of the base class.
TEST_F(AwakeQueueTest, TheAwakePassWakesWhatTypedReferencesResolve)
{
    // Leaves ownership to the caller, since doomed must not be owned.
    auto make = [&](int classID, const char* tag) {
        Turncoat* object = new (LabelAlloc(sizeof(Turncoat), kMemBaseObject, 0, 16, __FILE__, __LINE__))
            Turncoat(classID, tag);
        Object::AssignNewInstanceID(object);
        return object;
    };
    Turncoat* plain = Own(make(kClassID_Texture2D, "plain"));
    Turncoat* outside = Own(make(kClassOutsideTable, "outside"));
    Turncoat* after = Own(make(kClassID_Texture2D, "after"));
    Turncoat* joined = Own(make(kClassOutsideTable, "joined")); // reports a class of the table later
    Turncoat* left = Own(make(kClassID_Texture2D, "left"));     // reports one outside it later
    Turncoat* destroyer = Own(make(kClassID_Texture2D, "destroyer"));
    Turncoat* base = Own(make(kClassID_Object, "base")); // the class an empty slot reads as
    Turncoat* doomed = make(kClassID_Texture2D, "doomed");
    // Built by hand because AssignNewInstanceID hands out even ids, and this object needs an odd
    // one. It has to be put in the map explicitly.
    Turncoat* odd = new (LabelAlloc(sizeof(Turncoat), kMemBaseObject, 0, 16, __FILE__, __LINE__))
        Turncoat(kClassID_Texture2D, "odd");
    odd->SetInstanceID(987653);
    AddToInstanceIDMapLocked(odd);
    Own(odd);
    // The reported classes change only after the objects have entered the map. The entry of joined
    // still has the class outside the table, but the object now answers a texture, so it wakes.
    // The entry of left still says texture, and that is enough for it to wake.
    joined->classID = kClassID_Texture2D;
    left->classID = kClassOutsideTable;
    destroyer->victim = doomed;

    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // The class passed is the same for each object, whatever the object reports, so the nine
    // entries form one run. The destroyer has to come before doomed, and base sits directly before
    // doomed.
    for (Object* object : std::initializer_list<Object*>{plain, outside, after, joined, left, odd, destroyer, base, doomed})
        queue.Add(object, object->GetInstanceID(), kClassID_Texture2D); // one run
    queue.AwakeAll(kAwakeCloned);
    // Seven of the nine wake: outside is refused both by its map entry and when asked again, and
    // doomed is gone before its turn.
    const std::vector<std::string> expected = {"plain:awake4", "after:awake4",     "joined:awake4", "left:awake4",
                                               "odd:awake4",   "destroyer:awake4", "base:awake4"};
    EXPECT_EQ(Journal(), expected);
}
