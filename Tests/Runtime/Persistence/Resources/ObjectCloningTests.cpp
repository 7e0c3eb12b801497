/*
 * Clones game objects, components and assets and compares the copies with their sources: names,
 * hierarchy, references, hide flags and the awake calls recorded in AwakeJournal(). A test builds
 * a source, clones it and then reads both sides, so an unwanted change to the source shows up too.
 * The fixture remembers the instance IDs of what it has to destroy, which is why clones are handed
 * to Own() once they are known to exist. The last two tests check a block memory writer and the
 * remapping of IDs through a table on their own.
 */
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ObjectCloning.h"
#include "Tests/Runtime/Persistence/Resources/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CloningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureResourceTestRuntime();
        // The journal is shared between tests, so entries left by an earlier one would break the
        // exact comparisons.
        AwakeJournal().clear();
    }
    void TearDown() override
    {
        // Goes from newest to oldest and looks each ID up again, because an object may already be
        // gone, for example destroyed together with its hierarchy. A stored pointer could not
        // tell.
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
            if (Object* object = FindLoadedObject(*it))
                DestroyObjectImmediateChecked(object, 0);
    }
    // Destroyed at the end of the test (game objects with their hierarchy).
    template <class T>
    T* Own(T* object)
    {
        m_Roots.push_back(object->GetInstanceID());
        return object;
    }
    // Only an object without a father is registered for destruction; a child goes with its root.
    GameObject& Scene(const char* name, Transform* father = nullptr, bool rect = false)
    {
        GameObject& go = NewSceneObject(name, father, rect);
        if (father == nullptr)
            Own(&go);
        return go;
    }
    // The value identifies the component in the journal: 17 appears there as "MeshFilter#17:4".
    LinkComponent* AddLink(GameObject& go, int32_t value)
    {
        LinkComponent* link = static_cast<LinkComponent*>(AddComponent(go, LinkComponent::kClassID, nullptr, nullptr));
        link->value = value;
        return link;
    }

    std::vector<InstanceID> m_Roots;
};

// The root's tree below the source: a game object with a link component and two children.
struct SourceTree
{
    // Lies outside the cloned part, so the test can see that the copy is not attached to it.
    GameObject* father;
    GameObject* root;
    GameObject* first;
    GameObject* second;
    LinkComponent* link;
    StandInAsset* texture;
};

class HierarchyCloning : public CloningTest
{
protected:
    SourceTree Build()
    {
        SourceTree tree;
        tree.father = &Scene("Father");
        tree.root = &Scene("Root", TransformOf(*tree.father));
        tree.first = &Scene("First", TransformOf(*tree.root));
        tree.second = &Scene("Second", TransformOf(*tree.root));
        // Root and Second get different positions, so a mixed-up or unset transform in the copy is
        // noticed.
        TransformOf(*tree.root)->SetLocalPosition(Vector3f{1.0f, 2.0f, 3.0f});
        TransformOf(*tree.second)->SetLocalPosition(Vector3f{4.0f, 0.0f, 0.0f});
        // An asset belongs to no hierarchy and needs its own entry for destruction.
        tree.texture = Own(NewStandInAsset(kClassID_Texture2D, "Tex", 5));
        tree.link = AddLink(*tree.root, 17);
        tree.link->text = std::string(700, 'x'); // several memory blocks
        // One reference points into the cloned tree and the next one out of it. Cloning must
        // redirect the first to the copy and leave the second as it is.
        tree.link->sibling = TransformOf(*tree.second);
        tree.link->asset = tree.texture;
        // Flags are set here so that finding 0 on the copies proves they were cleared and not just
        // unset from the start.
        tree.root->ApplyHideFlags(1);
        tree.first->ApplyHideFlags(1);
        // Drops what building the tree has recorded, so later entries come from the cloning alone.
        AwakeJournal().clear();
        return tree;
    }
};

TEST_F(HierarchyCloning, CopiesTheTreeUnderANewRootWithInternalReferencesRemapped)
{
    SourceTree source = Build();
    GameObject* copy = static_cast<GameObject*>(CloneObject(*source.root));
    ASSERT_NE(copy, nullptr);
    Own(copy);
    ASSERT_NE(copy, source.root);
    EXPECT_STREQ(copy->GetObjectName(), "Root(Clone)");
    EXPECT_STREQ(source.root->GetObjectName(), "Root");

    Transform* top = TransformOf(*copy);
    EXPECT_EQ(top->GetParent(), nullptr) << "a clone starts as a new root";
    // Still the source alone: the father did not gain the copy as a second child.
    EXPECT_EQ(TransformOf(*source.father)->GetChildrenCount(), 1);
    EXPECT_EQ(top->GetLocalPosition().x, 1.0f);
    ASSERT_EQ(top->GetChildrenCount(), 2);
    const char* const childNames[] = {"First", "Second"};
    for (int i = 0; i < 2; ++i)
    {
        Transform* child = top->GetChild(i);
        EXPECT_EQ(child->GetParent(), top);
        EXPECT_STREQ(child->GetGameObjectPtr()->GetObjectName(), childNames[i]);
        // The names match, so only the pointers can show that the children are new objects and not
        // the source's.
        EXPECT_NE(child, TransformOf(*source.root)->GetChild(i));
    }
    EXPECT_EQ(top->GetChild(1)->GetLocalPosition().x, 4.0f);
    EXPECT_TRUE(top->CheckHierarchyConsistency());

    LinkComponent* link = static_cast<LinkComponent*>(copy->FindComponentExact(LinkComponent::kClassID));
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link, source.link);
    EXPECT_EQ(link->value, 17);
    EXPECT_EQ(link->text, source.link->text);
    EXPECT_EQ(link->sibling.GetInstanceID(), top->GetChild(1)->GetInstanceID()) << "the sibling's copy";
    EXPECT_EQ(link->asset.GetInstanceID(), source.texture->GetInstanceID()) << "assets stay shared";
    // Remapping must be written to the copy only; the source still points to its own child.
    EXPECT_EQ(source.link->sibling.GetInstanceID(), TransformOf(*source.second)->GetInstanceID());

    for (Object* object : {static_cast<Object*>(copy), static_cast<Object*>(top), static_cast<Object*>(link),
                           static_cast<Object*>(top->GetChild(0)->GetGameObjectPtr())})
        EXPECT_EQ(object->GetHideFlags(), 0) << Object::GetClassName(object);
    // The entry holds 17, so the copy already had its fields when it was awakened.
    EXPECT_EQ(AwakeJournal(), (std::vector<std::string>{"MeshFilter#17:4"})) << "only the copy, cloned";
}

TEST_F(HierarchyCloning, ACloneOfAComponentIsTheCopiedComponentOnACopiedGameObject)
{
    SourceTree source = Build();
    // Passing a component clones its whole game object, but the result is the matching component,
    // not the game object.
    Object* result = CloneObject(*source.link);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->GetClassID(), LinkComponent::kClassID);
    LinkComponent* link = static_cast<LinkComponent*>(result);
    GameObject* copy = link->GetGameObjectPtr();
    ASSERT_NE(copy, nullptr);
    // The game object is registered, not the returned component, so the teardown removes the copy
    // with its children.
    Own(copy);
    EXPECT_NE(copy, source.root);
    EXPECT_STREQ(copy->GetObjectName(), "Root(Clone)") << "the component names its game object";
    EXPECT_EQ(TransformOf(*copy)->GetChildrenCount(), 2) << "the whole game object is cloned";
    EXPECT_EQ(link->sibling.GetInstanceID(), TransformOf(*copy)->GetChild(1)->GetInstanceID());
}

TEST_F(CloningTest, ARectTransformRootIsDetachedAndKeepsItsLayout)
{
    GameObject& canvas = Scene("Canvas", nullptr, true);
    GameObject& panel = Scene("Panel", TransformOf(canvas), true);
    Scene("Label", TransformOf(panel), true);
    // The anchor values checked below, 0.25 for the minimum x and 1 for the maximum y, each occur
    // once here, so swapped corners or axes would fail.
    AsRectTransform(TransformOf(panel))->SetAnchorsRaw(Vector2f{0.25f, 0.5f}, Vector2f{0.75f, 1.0f});

    GameObject* copy = static_cast<GameObject*>(CloneObject(panel));
    ASSERT_NE(copy, nullptr);
    Own(copy);
    RectTransform* copied = AsRectTransform(TransformOf(*copy));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetParent(), nullptr);
    // Detaching has two sides: the copy has no parent, and the canvas still counts one child.
    EXPECT_EQ(TransformOf(canvas)->GetChildrenCount(), 1) << "the source's father does not list the copy";
    EXPECT_EQ(copied->GetAnchorMin().x, 0.25f) << "copied through its fields";
    EXPECT_EQ(copied->GetAnchorMax().y, 1.0f);
    ASSERT_EQ(copied->GetChildrenCount(), 1);
    EXPECT_STREQ(copied->GetChild(0)->GetGameObjectPtr()->GetObjectName(), "Label");
    EXPECT_EQ(copied->GetChild(0)->GetParent(), copied);
    EXPECT_TRUE(copied->CheckHierarchyConsistency());
}

TEST_F(CloningTest, ASingleAssetGetsOneNamedCopyAwakenedAsCloned)
{
    StandInAsset* texture = Own(NewStandInAsset(kClassID_Texture2D, "Tex", 9));
    texture->ApplyHideFlags(3);
    AwakeJournal().clear();
    Object* result = CloneObject(*texture);
    ASSERT_NE(result, nullptr);
    Own(result);
    ASSERT_NE(result, texture);
    EXPECT_EQ(result->GetClassID(), kClassID_Texture2D);
    EXPECT_STREQ(result->GetObjectName(), "Tex(Clone)");
    EXPECT_STREQ(texture->GetObjectName(), "Tex");
    EXPECT_EQ(static_cast<StandInAsset*>(result)->value, 9);
    EXPECT_EQ(result->GetHideFlags(), 0);
    // The copy gets a negative instance ID.
    EXPECT_LT(result->GetInstanceID(), 0) << "a runtime object";
    EXPECT_EQ(AwakeJournal(), (std::vector<std::string>{"Texture2D#9:4"}));
}

TEST_F(CloningTest, APlacedCloneIsMovedNowAndAwakenedByItsCaller)
{
    GameObject& father = Scene("Father");
    // The father's offset shows that the position is taken as a world position: if it were added
    // to the father's, x would be 15 and not 5.
    TransformOf(father)->SetLocalPosition(Vector3f{10.0f, 0.0f, 0.0f});
    GameObject& source = Scene("Source", TransformOf(father));
    AddLink(source, 3);
    AwakeJournal().clear();

    // Carries the clones from CloneObjectAt() to AwakeClones(), so it has to live until the second
    // call.
    TempRemapTable table(kMemTempAlloc);
    GameObject* copy = static_cast<GameObject*>(
        CloneObjectAt(source, Vector3f{5.0f, 6.0f, 7.0f}, Quaternionf::Identity(), table));
    ASSERT_NE(copy, nullptr);
    Own(copy);
    const Vector3f placed = TransformOf(*copy)->GetWorldPosition();
    EXPECT_EQ(placed.x, 5.0f);
    EXPECT_EQ(placed.y, 6.0f);
    EXPECT_EQ(placed.z, 7.0f);
    EXPECT_TRUE(AwakeJournal().empty()) << "awakening is the caller's";
    AwakeClones(table);
    EXPECT_EQ(AwakeJournal(), (std::vector<std::string>{"MeshFilter#3:4"}));
}

// Answers the script class of every behaviour, the script of that class when it has one, and
// records how copies were given theirs.
class RecordingScriptBridge : public ScriptComponentBridge
{
public:
    ScriptClassPtr scriptClass = reinterpret_cast<ScriptClassPtr>(0x1000);
    Object* script = nullptr;
    std::vector<std::string> calls;

    // Returns null for another class, and also for the right one when no script is set; the
    // cloning code then has only the class to hand over.
    Object* FindScriptByClass(ScriptClassPtr c) override { return c == scriptClass ? script : nullptr; }
    Object* FindScriptByClassName(const char*) override { return nullptr; }
    ScriptClassPtr GetScriptClass(Object*) override { return scriptClass; }
    int ScriptKind(Object*) override { return 0; }
    bool IsEditorScript(Object*) override { return false; }
    ScriptClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptClassPtr) override { return nullptr; }
    void GetRequiredComponents(ScriptClassPtr, dynamic_array<ScriptClassPtr>&) override {}
    bool IsSubclassOf(ScriptClassPtr c, ScriptClassPtr base) override { return c == base; }
    std::string ClassName(ScriptClassPtr) override { return "Player"; }
    std::string ClassNamespace(ScriptClassPtr) override { return ""; }
    ScriptClassPtr ClassForClassID(int) override { return nullptr; }
    ScriptClassPtr BehaviourScriptClass(Component*) override { return scriptClass; }
    std::string BehaviourScriptClassName(Component*) override { return "Player"; }
    std::string BehaviourScriptFullClassName(Component*) override { return "Player"; }
    bool IsBehaviourBeingDestroyed(Component*) override { return false; }
    // Notes whether the ID is that of the script set in this bridge. Without a script, any ID is
    // noted as "other".
    void SetScript(Component* behaviour, InstanceID id) override
    {
        const bool known = script != nullptr && id == script->GetInstanceID();
        calls.push_back(Describe(behaviour) + " script " + (known ? "known" : "other"));
    }
    void SetScriptClass(Component* behaviour, ScriptClassPtr c) override
    {
        calls.push_back(Describe(behaviour) + (c == scriptClass ? " class" : " other class"));
    }

private:
    // Copies are made before their state is copied: their number is still 0.
    static std::string Describe(Component* behaviour)
    {
        // The cast requires that every behaviour handed to this bridge is a ScriptStandIn.
        return "value " + std::to_string(static_cast<ScriptStandIn*>(behaviour)->value);
    }
};

TEST_F(CloningTest, AScriptComponentCopyGetsItsScriptBeforeItsFields)
{
    GameObject& source = Scene("Player");
    ScriptStandIn* behaviour = static_cast<ScriptStandIn*>(
        CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->ResetToDefaults();
    source.AddComponentInternal(behaviour);
    // Differs from the 0 of a new component, so the recorded calls show whether the fields had
    // been copied yet.
    behaviour->value = 12;
    StandInAsset* script = Own(NewStandInAsset(kClassID_ScriptAsset, "Player", 0));

    struct Case
    {
        const char* what;
        bool scriptKnown;
        const char* call;
    };
    const Case cases[] = {
        {"the class's script", true, "value 0 script known"},
        {"the class alone", false, "value 0 class"},
    };
    for (const Case& c : cases)
    {
        // Each case has its own bridge, so its list of calls starts empty.
        RecordingScriptBridge bridge;
        bridge.script = c.scriptKnown ? script : nullptr;
        SetScriptComponentBridge(&bridge);
        Object* copy = CloneObject(*behaviour);
        // The bridge lives on the stack of this loop, so it is unregistered right after the clone
        // and before an assertion can leave the test.
        SetScriptComponentBridge(nullptr);
        ASSERT_NE(copy, nullptr) << c.what;
        Own(static_cast<ScriptStandIn*>(copy)->GetGameObjectPtr());
        // Exactly one call is expected, made while the value is still 0; the check after it finds
        // 12, so the fields came later.
        EXPECT_EQ(bridge.calls, (std::vector<std::string>{c.call})) << c.what;
        EXPECT_EQ(static_cast<ScriptStandIn*>(copy)->value, 12) << c.what;
    }
}

TEST(BlockMemoryCacheWriter, KeepsOneBlockMoreThanTheDataNeedsAndGrowsOnLock)
{
    struct Case
    {
        size_t length;
        size_t blocks;
    };
    // The count is length / 256 rounded down, plus one: 255 gives 0 + 1, 256 gives 1 + 1, and 700
    // gives 2 + 1 = 3.
    const Case cases[] = {{0, 1}, {255, 1}, {256, 2}, {700, 3}};
    for (const Case& c : cases)
    {
        BlockMemoryCacheWriter writer(kMemTempAlloc);
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        // Block numbers start at 0, so locking block 3 of a new writer makes it grow to four
        // blocks.
        writer.LockCacheBlock(3, &begin, &end);
        EXPECT_EQ(writer.BlockCount(), 4u);
        EXPECT_EQ(end - begin, 256);
        EXPECT_EQ(writer.LockedBlocks(), 1);
        writer.UnlockCacheBlock(3);
        EXPECT_EQ(writer.LockedBlocks(), 0);
        // Cuts the four blocks back to what the length needs; the lock was given back before this.
        EXPECT_TRUE(writer.CompleteWriting(c.length));
        EXPECT_EQ(writer.BlockCount(), c.blocks) << c.length;
        EXPECT_EQ(writer.GetFileLength(), c.length);
        EXPECT_STREQ(writer.GetPathName(), "MemoryStream");
    }
}

TEST(RemapFunctorTempRemapTable, MapsSourcesOfTheTableAndLeavesOtherIds)
{
    TempRemapTable table(kMemTempAlloc);
    table.push_back({-20, -40});
    table.push_back({-10, -30});
    table.push_back({6, -50});
    RemapFunctorTempRemapTable remap(table);
    EXPECT_EQ(remap.GenerateInstanceID(-20, 0), -40);
    EXPECT_EQ(remap.GenerateInstanceID(6, 0), -50);
    EXPECT_EQ(remap.GenerateInstanceID(8, 0), 8);
    // The ID -40 is in the table only as a target, so it comes back unchanged, like 8, which is
    // not in the table at all. The null ID 0 stays 0.
    EXPECT_EQ(remap.GenerateInstanceID(-40, 0), -40) << "a copy is not a source";
    EXPECT_EQ(remap.GenerateInstanceID(0, 0), 0);
}
} // namespace
