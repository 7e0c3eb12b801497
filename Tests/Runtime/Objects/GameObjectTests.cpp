/*
 * Tests how game objects and their components react to activation, layers, tags, hide flags and
 * cloning. Recording components write each notification to a shared journal as "name:event", so a
 * test clears the journal, performs one step and compares the entries and their order. An object's
 * own active flag is kept apart from its state in the hierarchy, which also depends on its father.
 * Because the journal and the lists of active objects are shared between tests, each test destroys
 * the objects it made.
 */
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// father (transform, "f1", "f2") with one child (transform, "c1"), both inactive.
struct Family
{
    GameObject* father;
    GameObject* child;
    RecordingComponent* f1;
    RecordingComponent* f2;
    RecordingComponent* c1;

    // Links the transforms while both objects are inactive and appends the components without
    // notifying them. The journal is cleared as the last step, so a test starts with no entries
    // from the setup.
    Family()
    {
        father = NewGameObject("father");
        child = NewGameObject("child");
        Transform* ft = AddTransform(father);
        Transform* ct = AddTransform(child);
        ft->LinkChild(ct);
        f1 = NewRecordingComponent(kClassID_MeshRenderer, "f1");
        f2 = NewRecordingComponent(kClassID_MeshFilter, "f2");
        c1 = NewRecordingComponent(kClassID_MeshRenderer, "c1");
        father->AppendComponentNoNotify(f1);
        father->AppendComponentNoNotify(f2);
        child->AppendComponentNoNotify(c1);
        Journal().clear();
    }
    ~Family()
    {
        DestroyGameObjectAndComponents(child);
        DestroyGameObjectAndComponents(father);
    }
};

// Keeps the entries containing the given text, in their original order, so a test about waking can
// pass "awake" and ignore other notifications.
std::vector<std::string> JournalOf(const char* what)
{
    std::vector<std::string> found;
    for (const std::string& entry : Journal())
        if (entry.find(what) != std::string::npos)
            found.push_back(entry);
    return found;
}

// The list is circular and its head is no element: the walk ends when it comes back to the head,
// and an empty list ends it at once.
bool InList(const ActiveListNode& head, const GameObject* go)
{
    for (const ActiveListNode* node = head.next; node != &head; node = node->next)
        if (node->owner == go)
            return true;
    return false;
}
} // namespace

TEST(GameObjectActivation, AChildOfAnInactiveFatherIsInactive)
{
    Family f;
    // Sets the child's own flag. IsActive reports that flag, while IsActiveInHierarchy also needs
    // an active father.
    f.child->SetActive(true);
    EXPECT_TRUE(f.child->IsActive());
    EXPECT_FALSE(f.child->IsActiveInHierarchy());
    EXPECT_TRUE(JournalOf("awake").empty()) << "nothing wakes under an inactive father";
}

TEST(GameObjectActivation, ActivatingTheFatherWakesTheChildFirst)
{
    Family f;
    // The child's own flag must be set beforehand, or activating the father would pass it by, as
    // the test with the sleeping child shows.
    f.child->SetActive(true);
    Journal().clear();
    f.father->SetActive(true);
    EXPECT_TRUE(f.father->IsActiveInHierarchy());
    EXPECT_TRUE(f.child->IsActiveInHierarchy());
    // Children come before their father, and components follow the order in which they were
    // appended. Deactivation further down keeps this order. The 8 is the awake mode of an
    // activation; a component added to an inactive object wakes with 0.
    EXPECT_EQ(JournalOf("awake"), (std::vector<std::string>{"c1:awake8", "f1:awake8", "f2:awake8"}));

    Journal().clear();
    f.father->SetActive(true); // already active: nothing happens
    EXPECT_TRUE(Journal().empty());

    f.father->SetActive(false);
    EXPECT_FALSE(f.child->IsActiveInHierarchy());
    EXPECT_EQ(JournalOf("deactivated"),
              (std::vector<std::string>{"c1:deactivated0", "f1:deactivated0", "f2:deactivated0"}));
}

TEST(GameObjectActivation, AnInactiveChildStaysAsleepWhenTheFatherWakes)
{
    Family f;
    f.father->SetActive(true);
    EXPECT_EQ(JournalOf("awake"), (std::vector<std::string>{"f1:awake8", "f2:awake8"}));
    EXPECT_FALSE(f.child->IsActiveInHierarchy());
}

TEST(GameObjectActivation, ReentrantActivationIsRefused)
{
    Family f;
    f.father->SetActive(true);
    // Runs in the middle of the father's deactivation and asks for the opposite. The request is
    // refused with a message, the deactivation completes, and the activating mark is cleared
    // again.
    f.f1->onDeactivated = [](RecordingComponent* self) { self->GetGameObjectPtr()->SetActive(true); };
    LogCapture capture;
    f.father->SetActive(false);
    EXPECT_NE(capture.All().find("GameObject is already being activated or deactivated."), std::string::npos)
        << capture.All();
    EXPECT_FALSE(f.father->IsActiveInHierarchy());
    EXPECT_FALSE(f.father->IsActivating());
    // The hook is removed before the family is destroyed, so no later notification can call
    // SetActive from it.
    f.f1->onDeactivated = nullptr;
}

TEST(GameObjectActivation, AnAssetGameObjectIsNeverActive)
{
    GameObject* go = NewGameObject("prefab");
    go->SetIsPersistent(true);
    go->SetActive(true);
    // A persistent object keeps its own flag, but it does not count as active in the hierarchy and
    // joins no list of active objects.
    EXPECT_TRUE(go->IsActive());
    EXPECT_FALSE(go->IsActiveInHierarchy());
    EXPECT_FALSE(go->GetActiveListNode().IsLinked());
    go->SetIsPersistent(false);
    DestroyObjectNow(go);
}

TEST(GameObjectLayers, LayerRange)
{
    GameObject* go = NewGameObject("layers");
    go->AppendComponentNoNotify(NewRecordingComponent(kClassID_MeshFilter, "m"));
    // 0xFFFFFFFF is what -1 becomes as an unsigned value, so the upper bound rejects it too. A
    // refused layer leaves the previous one in place: after 31, trying 32 logs the message, keeps
    // 31 and notifies nobody.
    struct Case
    {
        uint32_t layer;
        bool accepted;
    } cases[] = {{31, true}, {32, false}, {0, true}, {0xFFFFFFFF, false}, {5, true}};
    uint32_t current = go->GetLayer();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        LogCapture capture;
        Journal().clear();
        go->SetLayer(c.layer);
        const bool reported = capture.All().find("A game object can only be in one layer. The layer needs to be in "
                                                 "the range [0...31]") != std::string::npos;
        EXPECT_EQ(reported, !c.accepted);
        if (c.accepted)
            current = c.layer;
        EXPECT_EQ(go->GetLayer(), current);
        EXPECT_EQ(JournalOf("OnLayersChanged").size(), c.accepted ? 1u : 0u);
    }
    DestroyGameObjectAndComponents(go);
}

TEST(GameObjectTags, ATagMovesAnActiveObjectToTheHeadOfTheTaggedList)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    ASSERT_NE(lists, nullptr);
    GameObject* other = NewGameObject("other");
    // The tag is set before activation, so this object goes straight into the tagged list and is
    // already there when the second one arrives.
    other->SetTag(3);
    other->SetActive(true);
    GameObject* go = NewGameObject("tagged");
    go->SetActive(true);
    // A newly activated object goes to the front of its list. Giving it a tag takes it out of the
    // untagged list and puts it at the front of the tagged one, ahead of the older object.
    EXPECT_EQ(lists->untagged.next->owner, go);
    EXPECT_FALSE(InList(lists->tagged, go));

    go->SetTag(5);
    EXPECT_EQ(go->GetTag(), 5);
    EXPECT_EQ(lists->tagged.next->owner, go);
    EXPECT_FALSE(InList(lists->untagged, go));
    EXPECT_TRUE(InList(lists->tagged, other));

    go->SetActive(false);
    EXPECT_FALSE(InList(lists->tagged, go));
    DestroyObjectNow(go);
    EXPECT_EQ(lists->tagged.next->owner, other);
    // This object is still active when it is destroyed, so destruction itself has to unlink it.
    // The other one had already left the list through SetActive(false).
    DestroyObjectNow(other);
    EXPECT_FALSE(InList(lists->tagged, other));
}

TEST(GameObjectComponents, AddingAndRemovingNotifiesTheComponents)
{
    GameObject* go = NewGameObject("components");
    go->SetActive(true);
    RecordingComponent* a = NewRecordingComponent(kClassID_MeshFilter, "a");
    RecordingComponent* b = NewRecordingComponent(kClassID_MeshRenderer, "b");
    RecordingComponent* c = NewRecordingComponent(kClassID_Camera, "c");
    // The flags are set on the game object before any component exists; a component added later
    // takes them over.
    go->ApplyHideFlags(0x3);
    Journal().clear();
    go->AddComponentInternal(a);
    // The component wakes first and is then told about its own addition. The game object is
    // active, hence mode 8.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a:awake8", "a:OnDidAddComponent(a)"}));
    EXPECT_EQ(a->GetHideFlags(), 0x3);
    go->AddComponentInternal(b);
    go->AddComponentInternal(c);
    EXPECT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(c->GetGameObjectPtr(), go);

    Journal().clear();
    // Removes b, which is not told about it; the components that remain are. The last one, c,
    // moves from index 2 down to 1.
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a:OnDidRemoveComponent(b)", "c:OnDidRemoveComponent(b)"}));
    EXPECT_EQ(go->GetComponentAtIndex(1), c);
    EXPECT_EQ(go->GetComponentIndex(b), -1);
    EXPECT_EQ(b->GetGameObjectPtr(), nullptr);
    EXPECT_STREQ(b->GetObjectName(), "MeshRenderer") << "a detached component is named after its class";
    EXPECT_STREQ(a->GetObjectName(), "components");
    // An attached component shares its game object's name, so renaming the component renames the
    // object.
    a->SetObjectName("renamed");
    EXPECT_STREQ(go->GetObjectName(), "renamed");
    // Once detached, b no longer belongs to the game object, so it has to be destroyed separately.
    DestroyObjectNow(b);
    DestroyGameObjectAndComponents(go);
}

TEST(GameObjectComponents, AComponentAddedToAnInactiveObjectAwakesWithModeZero)
{
    GameObject* go = NewGameObject("sleeping");
    RecordingComponent* a = NewRecordingComponent(kClassID_MeshFilter, "a");
    Journal().clear();
    go->AddComponentInternal(a);
    EXPECT_EQ(Journal().front(), "a:awake0");
    DestroyGameObjectAndComponents(go);
}

TEST(GameObjectComponents, QueriesUseTheStoredClassIDs)
{
    GameObject* go = NewGameObject("queries");
    RecordingComponent* filter = NewRecordingComponent(kClassID_MeshFilter, "filter");
    RecordingComponent* mesh = NewRecordingComponent(kClassID_MeshRenderer, "mesh");
    RecordingComponent* sprite = NewRecordingComponent(kClassID_SpriteRenderer, "sprite");
    go->AppendComponentNoNotify(filter);
    go->AppendComponentNoNotify(mesh);
    // Asked before a transform is added, so null is the expected answer and not a failure.
    EXPECT_EQ(go->FindTransform(), nullptr);
    Transform* transform = AddTransform(go);
    go->AppendComponentNoNotify(sprite);
    EXPECT_EQ(go->FindTransform(), transform);
    // An exact search does not accept subclasses, so the abstract renderer id finds nothing. The
    // search for derived classes returns the first match in component order: mesh, not sprite.
    EXPECT_EQ(go->FindComponentExact(kClassID_Renderer), nullptr);
    EXPECT_EQ(go->FindComponentDerivedFrom(kClassID_Renderer), mesh);
    EXPECT_EQ(go->FindComponentExact(kClassID_SpriteRenderer), sprite);
    EXPECT_EQ(go->CountComponentsDerivedFrom(kClassID_Renderer), 2);
    // Filter, mesh, transform and sprite make four; the transform counts as a component too.
    EXPECT_EQ(go->CountComponentsDerivedFrom(kClassID_Component), 4);
    EXPECT_EQ(go->CountComponentsDerivedFrom(kClassID_Behaviour), 0);
    DestroyGameObjectAndComponents(go);
}

TEST(GameObjectComponents, MessageMaskIsTheUnionOfInterests)
{
    GameObject* go = NewGameObject("mask");
    RecordingComponent* a = NewRecordingComponent(kClassID_MeshFilter, "a");
    RecordingComponent* b = NewRecordingComponent(kClassID_MeshRenderer, "b");
    // The interests are combined as bits: 8 alone gives 8, and adding 4 gives 12. When the mask
    // changes, the components already present are told as well, so a sees 12 after b arrives.
    a->interest = 8;
    b->interest = 4;
    go->AddComponentInternal(a);
    EXPECT_EQ(go->GetMessageMask(), 8);
    EXPECT_EQ(a->seenMask, 8);
    go->AddComponentInternal(b);
    EXPECT_EQ(go->GetMessageMask(), 12);
    EXPECT_EQ(a->seenMask, 12);
    EXPECT_EQ(b->seenMask, 12);
    // No real mask is -1 here, so the value survives only if the component is not notified.
    a->seenMask = -1;
    go->UpdateMessageMask(); // unchanged: nobody is told
    EXPECT_EQ(a->seenMask, -1);
    // After this notice the next update sets the mask to 0 and no longer tells the components,
    // even though the value changed from 12.
    go->NotifyWillBeDestroyed();
    go->UpdateMessageMask();
    EXPECT_EQ(go->GetMessageMask(), 0);
    EXPECT_EQ(a->seenMask, -1);
    DestroyGameObjectAndComponents(go);
}

TEST(GameObjectComponents, CloneCopiesLayerTagActiveAndName)
{
    GameObject* source = NewGameObject("Original Name That Is Long");
    source->SetLayer(7);
    source->SetTag(2);
    source->SetActive(true);
    GameObject* target = NewGameObject("");
    // The target ends up active in the hierarchy although SetActive was never called on it, so
    // copying the fields also carries out the activation.
    GameObject::CopyFieldsForClone(*source, *target);
    EXPECT_EQ(target->GetLayer(), 7u);
    EXPECT_EQ(target->GetTag(), 2);
    EXPECT_TRUE(target->IsActive());
    EXPECT_STREQ(target->GetObjectName(), "Original Name That Is Long");
    EXPECT_TRUE(target->IsActiveInHierarchy());
    DestroyObjectNow(source);
    DestroyObjectNow(target);
}

TEST(GameObjectActivation, RefreshAfterANewFatherDeactivatesUnderAnInactiveOne)
{
    GameObject* father = NewGameObject("new father");
    GameObject* child = NewGameObject("moved child");
    Transform* ft = AddTransform(father);
    Transform* ct = AddTransform(child);
    RecordingComponent* c = NewRecordingComponent(kClassID_MeshFilter, "c");
    child->AppendComponentNoNotify(c);
    child->SetActive(true);
    ASSERT_TRUE(child->IsActiveInHierarchy());

    // Linking alone does not change the child's state. RefreshActivation compares it with the new
    // father, which was never activated, and sends the deactivation; a second call finds nothing
    // to change.
    ft->LinkChild(ct);
    Journal().clear();
    child->RefreshActivation();
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"c:deactivated0"}));

    Journal().clear();
    child->RefreshActivation(); // nothing changed since
    EXPECT_TRUE(Journal().empty());
    DestroyGameObjectAndComponents(child);
    DestroyGameObjectAndComponents(father);
}
