#include "Runtime/Objects/GameObjects/GameObjectUtility.h"

#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Tests/Runtime/Persistence/ComponentStandIns.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Copies the set into a vector so that a whole row can be compared, order included, with a literal
// list.
std::vector<int> Ids(const dynamic_array<int>& set) { return std::vector<int>(set.begin(), set.end()); }

// Names come in index order, so a comparison checks the position of the components as well as
// their presence.
std::vector<std::string> ComponentNames(GameObject& go)
{
    std::vector<std::string> names;
    for (int i = 0; i < go.GetComponentCount(); ++i)
        names.push_back(Object::GetClassName(go.GetComponentAtIndex(i)));
    return names;
}

class GameObjectUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureLifecycleRuntime();
        // The journal is shared by the whole program, so entries from an earlier test have to go
        // first.
        StandInJournal().clear();
    }
    void TearDown() override
    {
        // Lifted before the clean-up: a test that stopped early could have left the ban on, and
        // the destroys below would then be refused.
        SetImmediateDestroyForbidden(false);
        // Roots are kept as ids, not pointers, because a test may have destroyed one already. The
        // lookup then gives null and the root is skipped.
        for (InstanceID id : m_Roots)
            if (GameObject* go = static_cast<GameObject*>(FindLoadedObject(id)))
                DestroyObjectImmediateChecked(go, 0);
    }
    // A game object with a Transform, destroyed with its hierarchy after the test.
    GameObject& Make(const char* name, Transform* father = nullptr)
    {
        GameObject& go = NewActiveGameObject(name, father);
        // Children are not recorded, since they go with the root above them.
        if (father == nullptr)
            m_Roots.push_back(go.GetInstanceID());
        return go;
    }
    static Transform* TransformOf(GameObject& go) { return static_cast<Transform*>(go.FindTransform()); }

    std::vector<InstanceID> m_Roots;
};

// A message registry for one test, whose handlers on the audio source stand-in write
// "<game object>:<message>" into the stand-in journal.
class ScopedMessageJournal
{
public:
    // The registry comes first, then the handlers, then the table built from them. Tests should
    // clear the journal after their set-up, because adding components writes entries too.
    ScopedMessageJournal()
    {
        CreateMessageRegistry();
        for (MessageIdentifier* message : {&kOnApplicationQuit, &kOnTransformChildrenChanged})
            RegisterMessageHandler(kClassID_AudioSource, *message, &Journal, message->parameterType);
        BuildMessageHandlerTable();
    }
    ~ScopedMessageJournal() { DestroyMessageRegistry(); }

private:
    // The receiver is the audio source component, and the entry takes the name of its game object,
    // for example outside:OnTransformChildrenChanged.
    static void Journal(Object* receiver, int32_t messageID, MessageData&)
    {
        GameObject* go = static_cast<Component*>(receiver)->GetGameObjectPtr();
        StandInJournal().push_back(std::string(go->GetObjectName()) + ":" +
                                   GetMessageHandlerTable().GetMessageName(messageID));
    }
};
} // namespace

TEST_F(GameObjectUtilityTest, RuleTablesHoldForDerivedClasses)
{
    struct Case
    {
        int classID;
        std::vector<int> required;
        std::vector<int> conflicting;
        bool multiple;
    };
    // Each row gives the required classes, the conflicting classes and whether several copies may
    // be added. Lists are compared in order, so the rules must come out in the order written here.
    const Case cases[] = {
        {kClassID_FlareLayer, {kClassID_Camera}, {}, false},
        {kClassID_Camera, {kClassID_Transform}, {}, false},
        // Through their abstract bases Collider and Collider2D.
        {kClassID_BoxCollider, {kClassID_Transform}, {kClassID_Rigidbody2D, kClassID_Collider2D, 230}, true},
        {kClassID_BoxCollider2D, {kClassID_Transform}, {kClassID_Rigidbody, kClassID_Collider, 57, 75}, true},
        {kClassID_MeshRenderer, {kClassID_Transform}, {kClassID_SpriteRenderer}, false},
        {kClassID_SpriteRenderer, {kClassID_Transform}, {kClassID_MeshRenderer, kClassID_MeshFilter}, false},
        {kClassID_AudioSource, {kClassID_Transform}, {}, true},
        // Classes not registered here keep their own rows.
        {230, {kClassID_Transform, kClassID_Rigidbody2D}, {kClassID_Rigidbody, kClassID_Collider, 57, 75}, false},
        {248, {}, {kClassID_Rigidbody, kClassID_Collider, 248}, false},
        {kClassID_Transform, {}, {}, false},
        {kClassID_RectTransform, {}, {}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.required, Ids(GetRequiredComponentClasses(c.classID))) << c.classID;
        EXPECT_EQ(c.conflicting, Ids(GetConflictingComponentClasses(c.classID))) << c.classID;
        EXPECT_EQ(c.multiple, AllowsMultipleComponents(c.classID)) << c.classID;
    }
    // An id below zero and the first id past the end give an empty set, so callers need no range
    // check of their own.
    EXPECT_TRUE(GetRequiredComponentClasses(-1).empty());
    EXPECT_TRUE(GetRequiredComponentClasses(kClassIDCount).empty());
}

TEST_F(GameObjectUtilityTest, RequiredComponentsAreCreatedFirst)
{
    GameObject& go = Make("o");
    std::string error;
    // FlareLayer requires Camera and Camera requires Transform. The Transform is already there, so
    // one extra component is created.
    Component* flare = AddComponent(go, kClassID_FlareLayer, nullptr, &error);
    ASSERT_NE(nullptr, flare);
    EXPECT_EQ(kClassID_FlareLayer, flare->GetClassID());
    EXPECT_EQ(&go, flare->GetGameObjectPtr());
    EXPECT_EQ((std::vector<std::string>{"Transform", "Camera", "FlareLayer"}), ComponentNames(go));
    // Camera has finished its awake before FlareLayer gets its own, so a component can rely on its
    // requirements while it wakes up.
    EXPECT_EQ((std::vector<std::string>{"o.Camera:awake4", "o.FlareLayer:awake4"}), StandInJournal());
    EXPECT_EQ("", error);

    // Without a transform, the camera brings one: it lands first, where a transform belongs.
    GameObject& bare = CreateGameObjectWithComponents("bare", nullptr);
    // Made without the fixture's helper, so it has to be recorded by hand for TearDown.
    m_Roots.push_back(bare.GetInstanceID());
    ASSERT_NE(nullptr, AddComponentByName(bare, "Camera", nullptr));
    EXPECT_EQ((std::vector<std::string>{"Transform", "Camera"}), ComponentNames(bare));
}

TEST_F(GameObjectUtilityTest, AddRefusalsLeaveTheGameObjectUnchanged)
{
    struct Case
    {
        const char* name;
        std::vector<int> present; // added first, after the transform
        int added;
        const char* expected;
    };
    // One row per kind of refusal: a conflict, a second copy of a single component, an abstract
    // class, and a class that is not a component at all.
    const Case cases[] = {
        {"conflict with an existing component",
         {kClassID_Rigidbody2D},
         kClassID_BoxCollider,
         "Can't add component 'BoxCollider' to g because it conflicts with the existing 'Rigidbody2D' derived "
         "component!"},
        {"second single component",
         {kClassID_Camera},
         kClassID_Camera,
         "Can't add component 'Camera' to g because such a component is already added to the game object!"},
        {"abstract class",
         {},
         kClassID_Collider,
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived "
         "from 'Collider' instead."},
        {"not a component", {}, kClassID_Material, "Can't add component because 'Material' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        GameObject& go = Make("g");
        for (int id : c.present)
            ASSERT_NE(nullptr, AddComponent(go, id, nullptr, nullptr)) << c.name;
        // Taken after the set-up components are in place, so that it includes them.
        const std::vector<std::string> before = ComponentNames(go);
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(go, c.added, nullptr, &error)) << c.name;
        EXPECT_EQ(c.expected, error) << c.name;
        EXPECT_EQ(before, ComponentNames(go)) << c.name;
        // Silent without an error text.
        LogCapture log;
        // Passing no error text must not turn the refusal into a log line; the null result is the
        // sole sign of it.
        EXPECT_EQ(nullptr, AddComponent(go, c.added, nullptr, nullptr)) << c.name;
        EXPECT_EQ("", log.All()) << c.name;
    }
}

TEST_F(GameObjectUtilityTest, MultipleInclusionAllowsOnlyListedClasses)
{
    GameObject& go = Make("m");
    ASSERT_NE(nullptr, AddComponent(go, kClassID_AudioSource, nullptr, nullptr));
    Component* second = AddComponent(go, kClassID_AudioSource, nullptr, nullptr);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2, go.CountComponentsDerivedFrom(kClassID_AudioSource));
    // The Transform is present already and allows a single copy, while no Camera is there yet.
    EXPECT_FALSE(CanAddAnotherComponent(go, kClassID_Transform));
    EXPECT_TRUE(CanAddAnotherComponent(go, kClassID_Camera));
    // Conflicts are tested apart from the number of copies: BoxCollider allows several, yet
    // Rigidbody2D rules it out.
    ASSERT_NE(nullptr, AddComponent(go, kClassID_Rigidbody2D, nullptr, nullptr));
    EXPECT_FALSE(CanAddAnotherComponent(go, kClassID_BoxCollider)) << "conflicts, although several are allowed";
}

TEST_F(GameObjectUtilityTest, AddRefusalsForTheGameObjectsState)
{
    GameObject& prefab = Make("p");
    // The refusal needs both the persistent state and hide flag 8. Once the flags are cleared
    // below, the same game object accepts the camera.
    prefab.SetIsPersistent(true);
    prefab.ApplyHideFlags(8);
    std::string error;
    EXPECT_EQ(nullptr, AddComponent(prefab, kClassID_Camera, nullptr, &error));
    EXPECT_EQ("Can't add component 'Camera' to p because the game object is a generated prefab and can only be "
              "modified through an AssetPostprocessor.",
              error);
    prefab.ApplyHideFlags(0);
    EXPECT_NE(nullptr, AddComponent(prefab, kClassID_Camera, nullptr, &error)) << "persistent alone is no prefab";
    prefab.SetIsPersistent(false);

    // Not made through the fixture, because this test completes the destruction itself at the end.
    GameObject& dying = NewActiveGameObject("d");
    // Puts the game object into its being-destroyed state without deleting it, so AddComponent can
    // be tried in between.
    dying.NotifyWillBeDestroyed();
    EXPECT_EQ(nullptr, AddComponent(dying, kClassID_Camera, nullptr, &error));
    EXPECT_EQ("Can't add component to object that is being destroyed.", error);
    DestroyGameObjectHierarchy(dying);
}

TEST_F(GameObjectUtilityTest, AttachReportsWhatCannotBeProduced)
{
    GameObject& go = Make("a");
    std::string error;
    // Attaching directly leaves out the checks AddComponent makes, but a second Transform is
    // refused even here.
    EXPECT_EQ(nullptr, AttachNewComponent(go, kClassID_Transform, nullptr, nullptr, &error));
    EXPECT_EQ("Can't add a Transform component because one is already added.", error);
    // The light's subsystem is not part of this build: it has no factory. Creation failures are
    // appended to the caller's text.
    EXPECT_EQ(nullptr, AddComponent(go, kClassID_Light, nullptr, &error));
    // The text from the first failure is still in front, because the string was not cleared
    // between the calls. A caller who wants one message has to start with an empty string.
    EXPECT_EQ("Can't add a Transform component because one is already added."
              "Can't add component because the component 'Light' can't be produced.",
              error);
    EXPECT_EQ((std::vector<std::string>{"Transform"}), ComponentNames(go));
}

TEST_F(GameObjectUtilityTest, RequiredAbstractClassNamesItsConcreteClasses)
{
    GameObject& go = Make("r");
    struct Case
    {
        int classID;
        bool accepted;
        const char* expected;
    };
    // A concrete class passes. For an abstract one the message lists the concrete classes to
    // choose from: Collider offers one, AudioBehaviour offers two joined by 'or'.
    const Case cases[] = {
        {kClassID_Camera, true, ""},
        {kClassID_Collider, false,
         "Adding component failed. Add required component of type 'BoxCollider' to the game object 'r' first."},
        {kClassID_AudioBehaviour, false,
         "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game "
         "object 'r' first."},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_EQ(c.accepted, CheckRequiredClassNotAbstract(go, c.classID, &error)) << c.classID;
        EXPECT_EQ(c.expected, error) << c.classID;
    }
}

TEST_F(GameObjectUtilityTest, AddByNameStripsTheNamespace)
{
    struct Case
    {
        const char* name;
        const char* created; // null when refused
        const char* expected;
    };
    // The part up to the dot is dropped before the lookup, so the failure text names NoSuchThing
    // without its namespace. A known class can still be refused for not being a component.
    const Case cases[] = {
        {"OlvexEngine.Camera", "Camera", ""},
        {"Camera", "Camera", ""},
        {"OlvexEngine.NoSuchThing", nullptr, "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"Texture2D", nullptr, "Can't add component because 'Texture2D' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        // A new game object for each row: the first two rows both add a Camera, and a second one
        // on the same object would be refused.
        GameObject& go = Make("n");
        std::string error;
        Component* component = AddComponentByName(go, c.name, &error);
        EXPECT_EQ(c.expected, error) << c.name;
        if (c.created == nullptr)
            EXPECT_EQ(nullptr, component) << c.name;
        else
        {
            ASSERT_NE(nullptr, component) << c.name;
            EXPECT_STREQ(c.created, Object::GetClassName(component)) << c.name;
        }
    }

    // Creating with names reports each failure and keeps the rest.
    LogCapture log;
    // The null pointer ends the list of names and must not be left out, since a variadic function
    // cannot tell how many were passed.
    GameObject& made = CreateGameObjectWithComponents("made", "Transform", "Nope", "OlvexEngine.AudioSource", nullptr);
    m_Roots.push_back(made.GetInstanceID());
    EXPECT_EQ((std::vector<std::string>{"Transform", "AudioSource"}), ComponentNames(made));
    EXPECT_NE(std::string::npos, log.All().find("Can't add component because class 'Nope' doesn't exist!"));
    EXPECT_TRUE(made.IsActive());
}

TEST_F(GameObjectUtilityTest, CreateWithHideFlagsAppliesThemToComponents)
{
    // The flags are checked on the game object and on its second component, the Camera, so they
    // must reach both.
    GameObject& go = CreateGameObjectWithHideFlags("hidden", false, 0x3, "Transform", "Camera", nullptr);
    m_Roots.push_back(go.GetInstanceID());
    EXPECT_FALSE(go.IsActive());
    EXPECT_STREQ("hidden", go.GetObjectName());
    EXPECT_EQ(0x3, go.GetHideFlags());
    ASSERT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(0x3, go.GetComponentAtIndex(1)->GetHideFlags());
    EXPECT_EQ(&go, FindLoadedObject(go.GetInstanceID()));
}

TEST_F(GameObjectUtilityTest, ComponentsOthersDependOnAreNotRemoved)
{
    GameObject& go = Make("cam");
    Component* flare = AddComponent(go, kClassID_FlareLayer, nullptr, nullptr);
    Component* camera = go.FindComponentExact(kClassID_Camera);
    ASSERT_NE(nullptr, flare);
    // Starts with leftover text to show that CanRemoveComponent replaces it: a refusal writes the
    // new reason and a success leaves the string empty. AddComponent's creation failures are
    // appended instead.
    std::string error = "stale";
    EXPECT_FALSE(CanRemoveComponent(*camera, &error));
    EXPECT_EQ("Can't remove Camera because FlareLayer depends on it", error);
    EXPECT_TRUE(CanRemoveComponent(*flare, &error));
    EXPECT_EQ("", error);

    LogCapture log;
    // The destroy call applies the same rule as CanRemoveComponent and logs the reason, since it
    // has no error text to fill.
    DestroyObjectImmediateChecked(camera, 0);
    EXPECT_NE(std::string::npos, log.All().find("Can't remove Camera because FlareLayer depends on it"));
    EXPECT_EQ(camera, go.FindComponentExact(kClassID_Camera));
    // With a second camera (attached past the rules, as a file may hold it) either one may go.
    Component* spare = AttachNewComponent(go, kClassID_Camera, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, spare);
    // FlareLayer needs a Camera but not a particular one. With two present, removing either still
    // leaves its requirement met.
    EXPECT_TRUE(CanRemoveComponent(*spare, &error));
    DestroyObjectImmediateChecked(spare, 0);
    EXPECT_EQ((std::vector<std::string>{"Transform", "Camera", "FlareLayer"}), ComponentNames(go));
    // Once the dependent is gone, the camera goes too.
    DestroyObjectImmediateChecked(flare, 0);
    // Works now that FlareLayer has been destroyed in the step before; with the two calls the
    // other way round, the camera would be refused again.
    DestroyObjectImmediateChecked(camera, 0);
    EXPECT_EQ((std::vector<std::string>{"Transform"}), ComponentNames(go));
}

TEST_F(GameObjectUtilityTest, TransformsAreDestroyedOnlyWhenAllowed)
{
    const char* transformRefusal = "Can't destroy Transform component of 't'. If you want to destroy the game object, "
                                   "please call 'Destroy' on the game object instead. Destroying the transform "
                                   "component is not allowed.";
    const char* rectRefusal = "Can't destroy RectTransform component of 't'. If you want to destroy the game object, "
                              "please call 'Destroy' on the game object instead. Destroying the RectTransform "
                              "component is not allowed.";
    struct Case
    {
        bool rect;
        int flags;
        const char* refusal; // null when destroyed
    };
    // Ignoring dependencies lets a plain Transform go but not a RectTransform, which is refused
    // with or without the flag.
    const Case cases[] = {
        {false, 0, transformRefusal},
        {false, kDestroyIgnoreDependencies, nullptr},
        {true, 0, rectRefusal},
        {true, kDestroyIgnoreDependencies, rectRefusal},
    };
    for (const Case& c : cases)
    {
        GameObject& go = CreateGameObjectWithComponents("t", c.rect ? "RectTransform" : "Transform", nullptr);
        m_Roots.push_back(go.GetInstanceID());
        Component* transform = go.FindTransform();
        ASSERT_NE(nullptr, transform);
        // Saved beforehand, because the transform may be deleted by the call and its pointer must
        // not be used after that.
        const InstanceID id = transform->GetInstanceID();
        LogCapture log;
        DestroyObjectImmediateChecked(transform, c.flags);
        if (c.refusal != nullptr)
        {
            EXPECT_NE(std::string::npos, log.All().find(c.refusal)) << c.rect << c.flags;
            // After a refusal the same transform is still attached, not merely another one of its
            // kind.
            EXPECT_EQ(transform, go.FindTransform());
        }
        else
        {
            EXPECT_EQ("", log.All());
            EXPECT_EQ(nullptr, FindLoadedObject(id));
            EXPECT_EQ(0, go.GetComponentCount());
        }
    }
}

TEST_F(GameObjectUtilityTest, ComponentDestructionDeactivatesRemovesAndDeletes)
{
    GameObject& go = Make("c");
    Component* source = AddComponent(go, kClassID_AudioSource, nullptr, nullptr);
    const InstanceID id = source->GetInstanceID();
    // Drops the entries written while the component was added, so what follows belongs to the
    // destruction alone.
    StandInJournal().clear();
    DestroyObjectImmediateChecked(source, 0);
    // The component is deactivated first and told of its removal second, while it still exists and
    // can react.
    EXPECT_EQ((std::vector<std::string>{"c.AudioSource:deactivated1", "c.AudioSource:willBeRemoved"}),
              StandInJournal());
    EXPECT_EQ(nullptr, FindLoadedObject(id));
    EXPECT_EQ((std::vector<std::string>{"Transform"}), ComponentNames(go));

    // A component whose deactivation destroys it ends there.
    StandInComponent* self = static_cast<StandInComponent*>(AddComponent(go, kClassID_AudioSource, nullptr, nullptr));
    // The hook detaches and deletes its own component during the deactivation. The destroy call
    // must notice this and stop: no removal notice, no log line and no second delete.
    self->onDeactivated = [](StandInComponent* c) {
        GameObject* owner = c->GetGameObjectPtr();
        owner->RemoveComponentAtIndex(owner->GetComponentIndex(c));
        DestroyObjectNow(c);
    };
    StandInJournal().clear();
    LogCapture log;
    DestroyObjectImmediateChecked(self, 0);
    EXPECT_EQ((std::vector<std::string>{"c.AudioSource:deactivated1"}), StandInJournal());
    EXPECT_EQ("", log.All());
    EXPECT_EQ((std::vector<std::string>{"Transform"}), ComponentNames(go));

    // Not attached: told and deleted.
    Component* loose = static_cast<Component*>(CreateObjectOfClass(kClassID_Camera, 0, kMemBaseObject,
                                                                   kCreateObjectDefault));
    // A component without a game object has no list to leave and no dependents to ask, so it is
    // simply deleted.
    const InstanceID looseID = loose->GetInstanceID();
    DestroyObjectImmediateChecked(loose, 0);
    EXPECT_EQ(nullptr, FindLoadedObject(looseID));
}

TEST_F(GameObjectUtilityTest, ImmediateDestructionRefusals)
{
    GameObject& go = Make("f");
    Component* camera = AddComponent(go, kClassID_Camera, nullptr, nullptr);
    // The ban is global, so it is lifted right after the two attempts, before any check is made.
    SetImmediateDestroyForbidden(true);
    LogCapture log;
    DestroyObjectImmediateChecked(camera, 0);
    DestroyObjectImmediateChecked(&go, 0);
    SetImmediateDestroyForbidden(false);
    const std::string all = log.All();
    // Components and game objects have separate messages; the text is searched for both because
    // one capture covers the two calls.
    EXPECT_NE(std::string::npos, all.find("Destroying components immediately is not permitted during physics "
                                          "trigger/contact, animation event callbacks or OnValidate. You must use "
                                          "Destroy instead."));
    EXPECT_NE(std::string::npos, all.find("Destroying GameObjects immediately is not permitted during physics "
                                          "trigger/contact, animation event callbacks or OnValidate. You must use "
                                          "Destroy instead."));
    // Both objects must survive a refused call, the camera still attached and the game object
    // still loaded.
    EXPECT_EQ(camera, go.FindComponentExact(kClassID_Camera));
    EXPECT_EQ(&go, FindLoadedObject(go.GetInstanceID()));
}

// Re-entrant destruction from component hooks: during the deactivation of the hierarchy the game
// objects are being activated; once notified they are being destroyed.
TEST_F(GameObjectUtilityTest, DestructionFromHooksIsRefused)
{
    struct Case
    {
        const char* name;
        bool fromWillBeRemoved;
        bool destroyComponent;
        const char* expected;
    };
    // Each row picks the hook that fires and the object it tries to destroy. Deactivation gives a
    // different message for game object and component; after the removal notice both get the same
    // one.
    const Case cases[] = {
        {"game object while deactivating", false, false,
         "Cannot destroy GameObject while it is being activated or deactivated."},
        {"component while deactivating", false, true,
         "Cannot destroy Component while GameObject is being activated or deactivated."},
        {"game object twice", true, false,
         "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."},
        {"component of a game object being destroyed", true, true,
         "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."},
    };
    for (const Case& c : cases)
    {
        // Made without the fixture's list, because destroying this hierarchy is the point of each
        // row.
        GameObject& father = NewActiveGameObject("father");
        GameObject& child = NewActiveGameObject("child", TransformOf(father));
        StandInComponent* hooked =
            static_cast<StandInComponent*>(AddComponent(child, kClassID_AudioSource, nullptr, nullptr));
        // A static local can be used in the lambda below without a capture. It is assigned in a
        // separate statement because a static initialiser would run for the first row alone.
        static bool s_DestroyComponent;
        s_DestroyComponent = c.destroyComponent;
        auto destroyAgain = [](StandInComponent* self) {
            if (s_DestroyComponent)
                DestroyObjectImmediateChecked(self, 0);
            else
                DestroyObjectImmediateChecked(self->GetGameObjectPtr(), 0);
        };
        (c.fromWillBeRemoved ? hooked->onWillBeRemoved : hooked->onDeactivated) = destroyAgain;
        const InstanceID fatherID = father.GetInstanceID();
        const InstanceID childID = child.GetInstanceID();
        LogCapture log;
        // The outer destruction reaches the hook on the child, whose own destroy call is refused
        // with the expected text. The outer one must then carry on and delete both game objects.
        DestroyObjectImmediateChecked(&father, 0);
        EXPECT_NE(std::string::npos, log.All().find(c.expected)) << c.name << ": " << log.All();
        EXPECT_EQ(nullptr, FindLoadedObject(fatherID)) << c.name << ": the first destruction completes";
        EXPECT_EQ(nullptr, FindLoadedObject(childID)) << c.name;
    }
}

TEST_F(GameObjectUtilityTest, HierarchyIsDestroyedInTheFixedOrder)
{
    GameObject& root = NewActiveGameObject("root");
    GameObject& a = NewActiveGameObject("a", TransformOf(root));
    GameObject& b = NewActiveGameObject("b", TransformOf(a));
    GameObject& outside = Make("outside");
    // Placing the root under another game object lets the test see the message the father gets
    // when a child leaves it.
    TransformOf(root)->SetParent(TransformOf(outside), 0);
    ScopedMessageJournal messages;
    AddComponent(outside, kClassID_AudioSource, nullptr, nullptr);
    for (GameObject* go : {&root, &a, &b})
        AddComponent(*go, kClassID_AudioSource, nullptr, nullptr);

    // Clean-up order, seen by object listeners (they fire in Object::CleanupBeforeDelete).
    static std::vector<std::string> s_Cleaned;
    // The static list outlives one run of the test, so it has to be emptied in case the test is
    // repeated in the same process.
    s_Cleaned.clear();
    auto listener = [](void*, Object* object, int) {
        s_Cleaned.push_back(std::string(object->GetObjectName()) + "." + Object::GetClassName(object));
    };
    // Each game object and each component needs its own listener, so these are added once all
    // components are in place.
    for (GameObject* go : {&root, &a, &b})
    {
        Object::AddEventListener(go, listener, nullptr);
        for (int i = 0; i < go->GetComponentCount(); ++i)
            Object::AddEventListener(go->GetComponentAtIndex(i), listener, nullptr);
    }
    StandInJournal().clear();
    DestroyObjectImmediateChecked(&root, 0);

    // Deactivation runs from the deepest game object up: b, a, root. Removal notices run the other
    // way, from the root down, and the outside father hears of the change last. The clean-up below
    // goes from the deepest up again, and within each game object the transform comes first, the
    // audio source second and the game object itself last.
    EXPECT_EQ((std::vector<std::string>{"b.AudioSource:deactivated2", "a.AudioSource:deactivated2",
                                        "root.AudioSource:deactivated2", "root.AudioSource:willBeRemoved",
                                        "a.AudioSource:willBeRemoved", "b.AudioSource:willBeRemoved",
                                        "outside:OnTransformChildrenChanged"}),
              StandInJournal());
    // Game objects and transforms name themselves after their game object until it is cleaned up.
    EXPECT_EQ((std::vector<std::string>{"b.Transform", "b.AudioSource", "b.GameObject", "a.Transform",
                                        "a.AudioSource", "a.GameObject", "root.Transform", "root.AudioSource",
                                        "root.GameObject"}),
              s_Cleaned);
    EXPECT_EQ(0, TransformOf(outside)->GetChildrenCount()) << "the root left its father";
}

// The delayed-call manager in its slot, on a clock the test sets.
struct DelayedCallClock : DelayedCallTimeSource
{
    explicit DelayedCallClock(double start) : now(start)
    {
        // The time source is in place before the manager is created and put into its slot.
        SetDelayedCallTimeSource(this);
        manager = static_cast<DelayedCallManager*>(
            CreateObjectOfClass(kClassID_DelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kDelayedCallManagerSlot, manager);
    }
    // Fixed-step, frame and current time give the same value, so a test need not care which of
    // them a pass reads.
    double GetFixedStepTime() const override { return now; }
    double GetFrameTime() const override { return now; }
    double GetCurrentTime() const override { return now; }
    int32_t GetFrameCount() const override { return 1; }
    double now;
    DelayedCallManager* manager = nullptr;
};

TEST_F(GameObjectUtilityTest, DelayedDestructionRunsThroughTheDelayedCalls)
{
    DelayedCallClock clock(0.0);
    DelayedCallManager* manager = clock.manager;
    ASSERT_NE(nullptr, manager);

    GameObject& later = Make("later");
    const InstanceID laterID = later.GetInstanceID();
    // Asked for at time 0 with a delay of 1, so the call is due at 1.0. The update pass at 0.5 has
    // to leave it waiting.
    DestroyObjectDelayed(&later, 1.0f);
    clock.now = 0.5;
    manager->Update(kDelayedCallUpdate);
    EXPECT_EQ(&later, FindLoadedObject(laterID));
    // Exactly the due time, which already counts as due. The end-of-frame pass still does not take
    // the call, but the fixed-step pass does.
    clock.now = 1.0;
    manager->Update(kDelayedCallEndOfFrame);
    EXPECT_EQ(&later, FindLoadedObject(laterID)) << "not in the end-of-frame pass";
    manager->Update(kDelayedCallFixedStep);
    EXPECT_EQ(nullptr, FindLoadedObject(laterID));

    // Releasing the manager destroys what is still waiting.
    GameObject& pending = Make("pending");
    const InstanceID pendingID = pending.GetInstanceID();
    DestroyObjectDelayed(&pending, 10.0f);
    DestroyObjectDelayed(nullptr, 10.0f); // only its record goes
    // The 10 seconds have not passed, yet the waiting game object goes with the manager. The
    // manager's slot is empty afterwards as well.
    DestroyObjectNow(manager);
    EXPECT_EQ(nullptr, FindLoadedObject(pendingID));
    EXPECT_EQ(nullptr, GetDelayedCallManager());
    // Clears the global pointer to the clock, which is a local of this test.
    SetDelayedCallTimeSource(nullptr);
}

// Object.Destroy with a time always goes through the queue: nothing is destroyed inside the call,
// a second destroy of the same object is dropped without a word, and so is a null object's.
TEST_F(GameObjectUtilityTest, DelayedDestructionWaitsForTheNextDueUpdatePassAndRunsOnce)
{
    // The clock starts at 5 and is not moved, so a call can become due through its delay and the
    // passes alone.
    DelayedCallClock clock(5.0);
    DelayedCallManager* manager = clock.manager;
    ASSERT_NE(nullptr, manager);
    LogCapture log;

    struct Case
    {
        const char* name;
        float delay;
        int passMask;
    };
    // With no delay the call is due at 5.0. With a delay of -3 it counts as overdue and waits for
    // a pass just the same. The update and fixed-step passes both carry out such calls.
    const Case cases[] = {{"no delay, update pass", 0.0f, kDelayedCallUpdate},
                          {"negative delay, fixed-step pass", -3.0f, kDelayedCallFixedStep}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& doomed = Make("doomed");
        const InstanceID id = doomed.GetInstanceID();
        DestroyObjectDelayed(&doomed, c.delay);
        DestroyObjectDelayed(&doomed, c.delay);
        EXPECT_EQ(&doomed, FindLoadedObject(id)) << "never inside the call";
        // The queue does not merge calls for the same object; both records wait until a pass takes
        // them.
        EXPECT_EQ(manager->GetQueueSize(), 2u);
        manager->Update(kDelayedCallStartOfFrame);
        EXPECT_EQ(&doomed, FindLoadedObject(id)) << "the pass before the fixed steps does not take it";
        // One pass removes both records. The first destroys the game object, and the second finds
        // no object under the id, so it drops out quietly.
        manager->Update(c.passMask);
        EXPECT_EQ(nullptr, FindLoadedObject(id));
        EXPECT_EQ(manager->GetQueueSize(), 0u) << "the second destroy found nothing and left";
    }

    // A destroy asked from inside a pass waits for the next one.
    struct Inner
    {
        static void Schedule(Object*, void* userData) { DestroyObjectDelayed(static_cast<Object*>(userData), 0.0f); }
    };
    GameObject& later = Make("later");
    const InstanceID laterID = later.GetInstanceID();
    // Due at once, so the first update pass runs it and it queues a destroy with no delay. That
    // new record is left alone by the running pass, and the game object lives until the second
    // update.
    manager->Schedule(&Inner::Schedule, later.GetInstanceID(), &later, nullptr, kDelayedCallUpdate, 0.0f, 0.0f);
    manager->Update(kDelayedCallUpdate);
    EXPECT_EQ(&later, FindLoadedObject(laterID));
    manager->Update(kDelayedCallUpdate);
    EXPECT_EQ(nullptr, FindLoadedObject(laterID));

    // A null object is still queued and takes up a record until the next pass, which finds nothing
    // to destroy.
    DestroyObjectDelayed(nullptr, 0.0f);
    EXPECT_EQ(manager->GetQueueSize(), 1u);
    manager->Update(kDelayedCallUpdate);
    EXPECT_EQ(manager->GetQueueSize(), 0u) << "instance id 0 names nothing: dropped";
    // One capture covers the whole test, so neither the doubled destroys nor the null one may have
    // logged anything.
    EXPECT_TRUE(log.Lines().empty()) << log.All();

    // The manager goes first and the time source after it, so the manager has a clock for its
    // whole life.
    DestroyObjectNow(manager);
    SetDelayedCallTimeSource(nullptr);
}

TEST_F(GameObjectUtilityTest, OtherObjectsAreDestroyedAtOnce)
{
    // Stands for an object that is neither a component nor a game object, for which no hierarchy
    // or dependency rules apply.
    Object* material = CreateObjectOfClass(kClassID_EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    const InstanceID id = material->GetInstanceID();
    DestroyObjectImmediateChecked(material, 0);
    EXPECT_EQ(nullptr, FindLoadedObject(id));
    DestroyObjectImmediateChecked(nullptr, 0); // nothing
}

TEST_F(GameObjectUtilityTest, HierarchyQueries)
{
    // The tree is a with children b and d, and c below b. The audio source sits on c, the listener
    // on d and the camera on a.
    GameObject& a = Make("a");
    GameObject& b = NewActiveGameObject("b", TransformOf(a));
    GameObject& c = NewActiveGameObject("c", TransformOf(b));
    GameObject& d = NewActiveGameObject("d", TransformOf(a));
    Component* source = AddComponent(c, kClassID_AudioSource, nullptr, nullptr);
    Component* listener = AddComponent(d, kClassID_AudioListener, nullptr, nullptr);
    Component* camera = AddComponent(a, kClassID_Camera, nullptr, nullptr);

    // A component is given the path of its game object, so its own name does not appear in it.
    EXPECT_EQ("a/b/c", GetSceneHierarchyPath(source));
    EXPECT_EQ("a/b", GetSceneHierarchyPath(&b));
    EXPECT_EQ("Scene hierarchy path \"a/b/c\"", GetSceneHierarchyPathText(&c));
    // An object outside any game object has no path. The text form is then empty too, without the
    // words that normally go around a path.
    Object* asset = CreateObjectOfClass(kClassID_EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ("", GetSceneHierarchyPath(asset));
    EXPECT_EQ("", GetSceneHierarchyPathText(asset));
    EXPECT_EQ("", GetSceneHierarchyPath(nullptr));
    DestroyObjectNow(asset);

    EXPECT_EQ("null", GetObjectDescription(nullptr));
    EXPECT_EQ("c (OlvexEngine.AudioSource)", GetObjectDescription(source));

    // The search begins at the game object itself and climbs: c finds its own source, and reaches
    // the camera on a through b. From b the source is out of reach, because it lies below.
    EXPECT_EQ(camera, GetComponentInParents(c, kClassID_Camera));
    EXPECT_EQ(source, GetComponentInParents(c, kClassID_AudioSource));
    EXPECT_EQ(nullptr, GetComponentInParents(b, kClassID_AudioSource));
    EXPECT_EQ(nullptr, GetComponentInParents(b, kClassID_AudioBehaviour)) << "exact class only";

    dynamic_array<Component*> found(kMemTempAlloc);
    // Unlike the search through parents, this one accepts derived classes: the source and the
    // listener are both found through AudioBehaviour.
    GetComponentsInChildren(a, false, kClassID_AudioBehaviour, found);
    EXPECT_EQ((std::vector<Component*>{source, listener}), std::vector<Component*>(found.begin(), found.end()));
    // Switching b off also makes c inactive beneath it, so the source drops out of the search
    // while the listener on d stays.
    b.Deactivate(0);
    found.clear();
    GetComponentsInChildren(a, false, kClassID_AudioBehaviour, found);
    EXPECT_EQ((std::vector<Component*>{listener}), std::vector<Component*>(found.begin(), found.end()));
    // Emptied before the next search, so the count of 2 comes from that call alone. With inactive
    // game objects included, the source on c is found again.
    found.clear();
    GetComponentsInChildren(a, true, kClassID_AudioBehaviour, found);
    EXPECT_EQ(2u, found.size());

    // Accepts the base class as well, and finds the source although c is inactive at this point.
    EXPECT_EQ(source, GetComponentOfClass(c, kClassID_AudioBehaviour, nullptr));
    EXPECT_EQ(nullptr, GetComponentOfClass(c, kClassID_ScriptBehaviour, nullptr));
    EXPECT_EQ(&c, DereferenceObjectID(c.GetInstanceID()));
    EXPECT_EQ(nullptr, DereferenceObjectID(0));
    EXPECT_EQ(nullptr, AsScriptBehaviour(source));
}

TEST_F(GameObjectUtilityTest, MainCameraIsTheFirstEnabledTaggedOne)
{
    // Relies on earlier tests having destroyed their tagged cameras, since the lookup is not tied
    // to this test's game objects.
    EXPECT_EQ(nullptr, FindMainCamera());
    GameObject& untagged = Make("untagged");
    AddComponent(untagged, kClassID_Camera, nullptr, nullptr);
    GameObject& tagged = Make("tagged");
    Behaviour* camera = static_cast<Behaviour*>(AddComponent(tagged, kClassID_Camera, nullptr, nullptr));
    // Two cameras exist here but neither game object has the tag yet, so there is no main camera.
    EXPECT_EQ(nullptr, FindMainCamera());
    tagged.SetTag(5);
    EXPECT_EQ(camera, FindMainCamera());
    // A disabled camera is passed over, even though its game object is active and tagged.
    camera->ApplyEnabled(false);
    EXPECT_EQ(nullptr, FindMainCamera());
    camera->ApplyEnabled(true);
    // The reverse case: the camera is enabled again, but its game object is inactive, and that
    // rules it out too.
    tagged.Deactivate(0);
    EXPECT_EQ(nullptr, FindMainCamera());
}

TEST_F(GameObjectUtilityTest, BroadcastReachesOnlyActiveGameObjects)
{
    ScopedMessageJournal messages;
    GameObject& on = Make("on");
    GameObject& off = Make("off");
    GameObject& child = NewActiveGameObject("child", TransformOf(on));
    for (GameObject* go : {&on, &off, &child})
        AddComponent(*go, kClassID_AudioSource, nullptr, nullptr);
    // This game object has the same handler as the others, so its missing entry can be put down to
    // its inactive state.
    off.Deactivate(0);
    StandInJournal().clear();
    MessageData data;
    BroadcastToActiveGameObjects(kOnApplicationQuit, data);
    std::vector<std::string> received = StandInJournal();
    // Sorted because the test does not depend on the order in which game objects receive the
    // message.
    std::sort(received.begin(), received.end());
    EXPECT_EQ((std::vector<std::string>{"child:OnApplicationQuit", "on:OnApplicationQuit"}), received);
}

TEST_F(GameObjectUtilityTest, SortedIntSetContains)
{
    dynamic_array<int> set(kMemTempAlloc);
    // Added in ascending order, which the lookup needs in order to work.
    for (int v : {2, 4, 8, 16})
        set.push_back(v);
    for (int v : {2, 4, 8, 16})
        EXPECT_TRUE(SortedIntSetContains(set, v)) << v;
    // The absent values lie below the smallest entry, in a gap between two entries, and above the
    // largest.
    for (int v : {0, 3, 17})
        EXPECT_FALSE(SortedIntSetContains(set, v)) << v;
}
