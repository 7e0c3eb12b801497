// Stored forms of game objects, components, transforms, behaviours and the tag manager, through
// the engine's own serializers.

#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Persistence/StoredTagData.h"
#include "Tests/Services/LogCapture.h"

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Persistence/ObjectCopies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// "name/type/metaflags" of the root's direct children; the alignment bits the tree adds itself
// are left out.
std::vector<std::string> TopLevelFields(const TypeTree& tree)
{
    std::vector<std::string> fields;
    // Only siblings at the first level are walked, so the pair inside m_Component never shows up.
    // The flags are printed in decimal: 65601 is 0x10041, 65537 is 0x10001 and 2048 is 0x800.
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        fields.push_back(std::string(it.GetName()) + "/" + it.GetTypeName() + "/" +
                         std::to_string(it.GetNode().m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)));
    return fields;
}

// Copies the value's bytes in host order, so the result is little-endian on a little-endian host.
// Callers name T explicitly because it sets the width: Le<uint16_t>(7) gives two bytes,
// Le<int64_t>(0) gives eight.
template <class T>
std::vector<uint8_t> Le(T value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Adds no padding between the parts. Alignment bytes have to be spelled out by the caller, as in
// {'A', 0, 0, 0} for a one-letter name.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Runtime objects made from code; destroyed in reverse order.
class Objects
{
public:
    ~Objects()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObjectNow(*it);
    }
    // The list keeps ownership of what is returned. A test must not destroy the object itself, or
    // the destructor would destroy it a second time.
    template <class T>
    T* Make()
    {
        T* object = NewEngineObject<T>(0, kMemBaseObject);
        m_Made.push_back(object);
        return object;
    }

private:
    std::vector<Object*> m_Made;
};

// The smallest behaviour that can be instantiated, with manager registration left empty. It has no
// class id of its own, so component lists record it under kClassID_Behaviour.
class Switch : public Behaviour
{
public:
    Switch(int label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

TEST(GameObjectStoredForm, StreamHoldsSixteenByteEntriesThenLayerNameTagAndActive)
{
    Objects objects;
    GameObject* go = objects.Make<GameObject>();
    Transform* transform = objects.Make<Transform>();
    Switch* behaviour = objects.Make<Switch>();
    go->AppendComponentNoNotify(transform);
    go->AppendComponentNoNotify(behaviour);
    go->SetObjectName("Hero");
    go->SetLayer(5);
    go->SetTag(7);

    const dynamic_array<uint8_t> bytes = WriteDirect(*go);
    // Each entry is a 4-byte class id followed by a 12-byte reference, made of a 4-byte instance
    // id and eight further bytes that are zero here. The whole stream is 4 + 2 * 16 + 4 + 8 + 2 +
    // 1 = 51 bytes, and nothing pads the end.
    const std::vector<uint8_t> expected = Join({
        Le<int32_t>(2),                                                                  // entries
        Le<int32_t>(kClassID_Transform), Le<int32_t>(transform->GetInstanceID()), Le<int64_t>(0),
        Le<int32_t>(kClassID_Behaviour), Le<int32_t>(behaviour->GetInstanceID()), Le<int64_t>(0),
        Le<uint32_t>(5),                                                                 // layer
        Le<int32_t>(4), {'H', 'e', 'r', 'o'},                                            // name
        Le<uint16_t>(7),                                                                 // tag
        {0},                                                                             // active
    });
    ASSERT_EQ(ToVector(bytes), expected);
    dynamic_array<uint8_t> activeBytes = bytes;
    // The source object wrote 0 because it was never activated. Setting the last byte to 1 makes
    // the active check below depend on the stream and not on the default of a new object.
    activeBytes.back() = 1;

    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "swapped read" : "direct read");
        GameObject* read = objects.Make<GameObject>();
        dynamic_array<uint8_t> input = activeBytes;
        if (swapped)
        {
            // Reverse every primitive in place, as a file of the other byte order holds them.
            const std::vector<std::pair<size_t, size_t>> words = {
                {0, 4}, {4, 4}, {8, 4}, {12, 8}, {20, 4}, {24, 4}, {28, 8}, {36, 4}, {40, 4}, {48, 2}};
            // Each pair is an offset and a width. The name characters at 44 to 47 and the active
            // byte at 50 are missing from the table because single bytes have no order to reverse.
            // The offsets hold only for two components and a four-letter name.
            for (const auto& [at, size] : words)
                ByteSwapValue(input.data() + at, size);
            ReadStreamed<SwappedReadSerializer>(input, *read, kSwapByteOrder);
        }
        else
            ReadStreamed<DirectReadSerializer>(input, *read);
        // The references resolve through instance ids to live objects, so the read object lists
        // the very same transform and behaviour as the source, not copies.
        ASSERT_EQ(read->GetComponentCount(), 2);
        EXPECT_EQ(read->GetComponentAtIndex(0), transform);
        EXPECT_EQ(read->GetComponentClassIDAtIndex(1), kClassID_Behaviour);
        EXPECT_EQ(read->GetComponentAtIndex(1), behaviour);
        EXPECT_EQ(read->GetLayer(), 5u);
        EXPECT_STREQ(read->GetObjectName(), "Hero");
        EXPECT_EQ(read->GetTag(), 7);
        EXPECT_TRUE(read->IsActive());
    }
}

TEST(GameObjectStoredForm, LayoutNamesTheFieldsInOrder)
{
    Objects objects;
    TypeTree tree;
    GenerateTypeTreeOf(*objects.Make<GameObject>(), "GameObject", tree, 0);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 4);
    // The component list carries 0x10041, the same flags that the remap test below sees for its
    // entries, while the plain values carry none.
    EXPECT_EQ(TopLevelFields(tree), (std::vector<std::string>{"m_Component/vector/65601", "m_Layer/unsigned int/0",
                                                               "m_Name/string/0", "m_Tag/UInt16/0",
                                                               "m_IsActive/bool/0"}));
    // A vector is stored as a node holding an Array whose data child describes one element, hence
    // the three-part path.
    const TypeTreeIterator entry = tree.Root().FindChildByPath("m_Component.Array.data");
    ASSERT_FALSE(entry.IsNull());
    EXPECT_STREQ(entry.GetTypeName(), "pair");
    EXPECT_STREQ(entry.FindChildByPath("first").GetTypeName(), "int");
    EXPECT_STREQ(entry.FindChildByPath("second").GetTypeName(), "PPtr<Component>");

    TypeTree transformTree;
    GenerateTypeTreeOf(*objects.Make<Transform>(), "Transform", transformTree, 0);
    // Owner and children share the flags 0x10041, but the father has 0x10001. The scale type is
    // not among the stored fields, so a read has to derive it from the scale.
    EXPECT_EQ(TopLevelFields(transformTree),
              (std::vector<std::string>{"m_GameObject/PPtr<GameObject>/65601", "m_LocalRotation/Quaternionf/2048",
                                        "m_LocalPosition/Vector3f/2048", "m_LocalScale/Vector3f/2048",
                                        "m_Children/vector/65601", "m_Father/PPtr<Transform>/65537"}));
}

// A game object stored by an older layout: active only when it belongs to a file.
TEST(GameObjectStoredForm, OlderAssetDataReadsActive)
{
    struct Case
    {
        int storedVersion;
        bool persistent;
        bool active;
    };
    // The stored active byte is 0 in each case, so a true result can come only from the version
    // rule. Version 3 reads active when persistent and inactive when not; version 4 takes the byte
    // as it stands, even for a persistent object.
    for (const Case& c : {Case{3, true, true}, Case{2, true, true}, Case{3, false, false}, Case{4, true, false}})
    {
        SCOPED_TRACE(testing::Message() << "version " << c.storedVersion << " persistent " << c.persistent);
        Objects objects;
        GameObject* stored = objects.Make<GameObject>();
        TypeTree tree;
        GenerateTypeTreeOf(*stored, "GameObject", tree, 0);
        // Only the version number in the tree is lowered. The fields and bytes keep the current
        // layout, which leaves the version as the one difference the reader can react to.
        tree.Node(0).m_Version = static_cast<uint16_t>(c.storedVersion);
        const dynamic_array<uint8_t> bytes = WriteDirect(*stored);
        GameObject* read = objects.Make<GameObject>();
        // Persistence must be set before the read, because the read is what consults it.
        read->SetIsPersistent(c.persistent);
        ReadConverting(tree, bytes, *read);
        EXPECT_EQ(read->IsActive(), c.active);
    }
}

TEST(GameObjectStoredForm, SkippingHierarchyLeavesOutComponentsAndOwners)
{
    Objects objects;
    GameObject* go = objects.Make<GameObject>();
    Transform* transform = objects.Make<Transform>();
    Transform* child = objects.Make<Transform>();
    Switch* behaviour = objects.Make<Switch>();
    go->AppendComponentNoNotify(transform);
    go->AppendComponentNoNotify(behaviour);
    transform->LinkChild(child);
    go->SetObjectName("A");
    go->SetLayer(3);

    const dynamic_array<uint8_t> goBytes = WriteDirect(*go, kSerializeSkipHierarchy);
    // Not even an entry count is left where the components were: the stream opens with the layer.
    // The one-letter name is padded with three zeros, so the tag starts at offset 12.
    EXPECT_EQ(ToVector(goBytes), Join({Le<uint32_t>(3), Le<int32_t>(1), {'A', 0, 0, 0}, Le<uint16_t>(0), {0}}));
    EXPECT_EQ(WriteDirect(*transform, kSerializeSkipHierarchy).size(), 40u); // the pose alone
    // Without the owner reference a behaviour shrinks to its enabled byte and three bytes of
    // padding.
    EXPECT_EQ(ToVector(WriteDirect(*behaviour, kSerializeSkipHierarchy)), (std::vector<uint8_t>{1, 0, 0, 0}));
    // The sum is owner reference, pose, child count, one child reference and father reference. The
    // pose is ten floats: four of rotation, three of position and three of scale.
    EXPECT_EQ(WriteDirect(*transform).size(), 12u + 40u + 4u + 12u + 12u);

    // A read under the option keeps the reader's own list, owner and links.
    GameObject* copy = objects.Make<GameObject>();
    Transform* copyTransform = objects.Make<Transform>();
    // The copy gets a transform of its own beforehand, so the checks below can tell a list that
    // was kept from one that was emptied by the read.
    copy->AppendComponentNoNotify(copyTransform);
    ReadStreamed<DirectReadSerializer>(goBytes, *copy, kSerializeSkipHierarchy);
    ReadStreamed<DirectReadSerializer>(WriteDirect(*transform, kSerializeSkipHierarchy), *copyTransform,
                                       kSerializeSkipHierarchy);
    EXPECT_EQ(copy->GetComponentCount(), 1);
    EXPECT_EQ(copy->GetLayer(), 3u);
    EXPECT_EQ(copyTransform->GetGameObjectPtr(), copy);
    EXPECT_EQ(copyTransform->GetChildrenCount(), 0);
}

TEST(TransformStoredForm, LinksReadBackAsPointersAndACopiedRootFailsTheTreeCheck)
{
    Objects objects;
    Transform* father = objects.Make<Transform>();
    Transform* a = objects.Make<Transform>();
    Transform* b = objects.Make<Transform>();
    father->LinkChild(a);
    father->LinkChild(b);
    // The negative x makes the scale mirrored and the unequal sizes make it non-uniform, which
    // gives the two flags checked on the copy.
    a->SetLocalScale({-1, 2, 3});

    Transform* fatherCopy = objects.Make<Transform>();
    // The copy lists a and b, yet both still name the original as their father. Reading sets only
    // the fields of the object being read and does not relink the others.
    ReadStreamed<DirectReadSerializer>(WriteDirect(*father), *fatherCopy);
    ASSERT_EQ(fatherCopy->GetChildrenCount(), 2);
    EXPECT_EQ(fatherCopy->GetChild(0), a);
    EXPECT_EQ(fatherCopy->GetChild(1), b);
    EXPECT_EQ(fatherCopy->GetParent(), nullptr);

    // A copy of a child names the father, which does not list it: the tree check says so.
    Transform* aCopy = objects.Make<Transform>();
    ReadStreamed<DirectReadSerializer>(WriteDirect(*a), *aCopy);
    EXPECT_EQ(aCopy->GetParent(), father);
    EXPECT_EQ(aCopy->GetScaleType(), kScaleNonUniform | kScaleMirrored);
    // The original tree still passes, which shows that reading a copy of the child left the
    // father's own list alone.
    EXPECT_TRUE(father->CheckHierarchyConsistency());
    EXPECT_FALSE(aCopy->CheckHierarchyConsistency());

    // A reference to an object that is gone reads as null.
    Transform* orphan = objects.Make<Transform>();
    dynamic_array<uint8_t> bytes = WriteDirect(*a);
    const int32_t missing = -999998;
    // The father reference is the last 12 bytes of a transform, and its instance id is the first
    // four of those.
    std::memcpy(bytes.data() + bytes.size() - 12, &missing, 4);
    ReadStreamed<DirectReadSerializer>(bytes, *orphan);
    EXPECT_EQ(orphan->GetParent(), nullptr);
}

// A damaged file may link transforms into a loop (each the other's father and child) or list a
// child that names another father; awakening after the load ends the loop with a message instead
// of walking it forever.
TEST(TransformStoredForm, LoopsAndStrayChildrenOfADamagedFileAreDroppedOnAwakening)
{
    Objects objects;
    Transform* a = objects.Make<Transform>();
    Transform* b = objects.Make<Transform>();
    // The stored form of a transform with one child and a father, both references patched.
    Transform* grand = objects.Make<Transform>();
    Transform* middle = objects.Make<Transform>();
    Transform* leaf = objects.Make<Transform>();
    grand->LinkChild(middle);
    middle->LinkChild(leaf);
    // The middle of the chain is used because it has exactly one child and one father, so its
    // stream ends in two 12-byte references at fixed distances from the end.
    const dynamic_array<uint8_t> form = WriteDirect(*middle);
    // Each call patches a fresh copy of the stored form and points the child and the father at the
    // same transform. The eight bytes after each id keep their stored value.
    auto linkedTo = [&](Transform* other) {
        dynamic_array<uint8_t> bytes = form;
        const int32_t id = other->GetInstanceID();
        std::memcpy(bytes.data() + bytes.size() - 24, &id, 4); // the one child
        std::memcpy(bytes.data() + bytes.size() - 12, &id, 4); // the father
        return bytes;
    };
    ReadStreamed<DirectReadSerializer>(linkedTo(b), *a);
    ReadStreamed<DirectReadSerializer>(linkedTo(a), *b);
    // The loop must survive the read itself. Links are only checked on awakening, when the other
    // objects of the load are there to compare with.
    ASSERT_EQ(a->GetParent(), b);
    ASSERT_EQ(b->GetParent(), a);

    LogCapture log;
    // The order decides who becomes the root. Awakening a first cuts its father link and keeps b
    // as its child; b then keeps a as its father but drops a from its children, since a no longer
    // names it.
    a->AwakeAfterLoad(0);
    b->AwakeAfterLoad(0);
    EXPECT_NE(log.All().find("form a loop"), std::string::npos);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), a);
    ASSERT_EQ(a->GetChildrenCount(), 1);
    EXPECT_EQ(b->GetChildrenCount(), 0);
    EXPECT_TRUE(a->CheckHierarchyConsistency());

    // A root listing a child whose father is another transform keeps only its real children.
    Transform* c = objects.Make<Transform>();
    ReadStreamed<DirectReadSerializer>(WriteDirect(*grand), *c); // children [middle], no father
    log.Clear();
    c->AwakeAfterLoad(0);
    // The list [middle] ends up empty because middle names grand as its father, not c. Dropping it
    // from c must leave the link between grand and middle whole, as the last check shows.
    EXPECT_EQ(c->GetChildrenCount(), 0);
    EXPECT_NE(log.All().find("were dropped"), std::string::npos);
    EXPECT_TRUE(middle->CheckHierarchyConsistency());
}

// A damaged file may name an object of another class where a game object, a component or a
// transform belongs; the pointer fields must not hold it as one.
TEST(StoredFormReferences, ObjectsOfTheWrongClassReadAsNullOrUnderTheirOwnClass)
{
    Objects objects;
    GameObject* go = objects.Make<GameObject>();
    Transform* transform = objects.Make<Transform>();
    Switch* behaviour = objects.Make<Switch>();

    // The list claims a transform but names the behaviour; the second entry names the game object.
    const std::vector<uint8_t> goBytes = Join({
        Le<int32_t>(2),
        Le<int32_t>(kClassID_Transform), Le<int32_t>(behaviour->GetInstanceID()), Le<int64_t>(0),
        Le<int32_t>(kClassID_Behaviour), Le<int32_t>(go->GetInstanceID()), Le<int64_t>(0),
        Le<uint32_t>(0), Le<int32_t>(0), Le<uint16_t>(0), {1},
    });
    // The bytes are copied into the engine's array type because that is what the read helper is
    // given throughout these tests.
    dynamic_array<uint8_t> input(kMemTempAlloc);
    input.assign(goBytes.data(), goBytes.data() + goBytes.size());
    GameObject* read = objects.Make<GameObject>();
    ReadStreamed<DirectReadSerializer>(input, *read);
    // Both entries are still there after the read. A bad reference becomes null in its slot, and
    // the slot itself is removed only on awakening.
    ASSERT_EQ(read->GetComponentCount(), 2);
    EXPECT_EQ(read->FindTransform(), nullptr) << "a behaviour listed as a transform";
    EXPECT_EQ(read->GetComponentAtIndex(0), behaviour);
    // The stored class id said transform, but the entry now shows the class of the object actually
    // found, which is why the search for a transform comes back empty.
    EXPECT_EQ(read->GetComponentClassIDAtIndex(0), kClassID_Behaviour);
    EXPECT_EQ(read->GetComponentAtIndex(1), nullptr) << "a game object listed as a component";
    // Awakening after the load keeps only live components that name this owner.
    behaviour->SetGameObjectInternal(read);
    LogCapture log;
    read->AwakeAfterLoad(0);
    // The behaviour survives because its owner was set to this object just before; the null entry
    // goes and is counted in the message.
    ASSERT_EQ(read->GetComponentCount(), 1);
    EXPECT_EQ(read->GetComponentAtIndex(0), behaviour);
    EXPECT_NE(log.All().find("1 component entries read from the file were missing"), std::string::npos);
    // The owner set by hand is cleared again before cleanup, since the reading object was made
    // later and is therefore destroyed before the behaviour.
    behaviour->SetGameObjectInternal(nullptr);

    // A transform whose father is a game object and whose owner is another transform.
    dynamic_array<uint8_t> bytes = WriteDirect(*transform);
    const int32_t fatherID = go->GetInstanceID();
    std::memcpy(bytes.data() + bytes.size() - 12, &fatherID, 4);
    const int32_t ownerID = objects.Make<Transform>()->GetInstanceID();
    // The owner reference opens the stream, so its id sits at offset 0. Here it names a transform
    // where a game object belongs.
    std::memcpy(bytes.data(), &ownerID, 4);
    Transform* copy = objects.Make<Transform>();
    ReadStreamed<DirectReadSerializer>(bytes, *copy);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetGameObjectPtr(), nullptr);
}

// A pass of load checks remembers the long father chains it found to end at a root; a later
// pass (the next load) must look again: the links may have become a loop since. Short chains
// are walked without that memory, long ones through it.
TEST(TransformStoredForm, ALaterPassOfLoadChecksFindsALoopMadeSinceAnEarlierOne)
{
    // The two lengths cover both ways of walking a chain.
    for (int length : {2, 20})
    {
        Objects objects;
        std::vector<Transform*> chain;
        for (int i = 0; i < length; ++i)
        {
            chain.push_back(objects.Make<Transform>());
            if (i > 0)
                chain[i - 1]->LinkChild(chain[i]);
        }
        Transform* root = chain.front();
        Transform* leaf = chain.back();
        // For length 2 this is index 1, the leaf itself; for length 20 it is index 10, well away
        // from both ends.
        Transform* middle = chain[length / 2];
        // Awakens from the root down. With a closed loop the root is therefore the first to be
        // checked, and its father link is the one that gets cut.
        auto awakenChain = [&chain]
        {
            for (Transform* transform : chain)
                transform->AwakeAfterLoad(kAwakeLoadedFromFile);
        };
        {
            // This pass sees an intact chain and ends with the scope, before the loop is made.
            // Anything it remembered about chains ending at a root is out of date from then on.
            ScopedLoadedTransformChecks pass;
            awakenChain();
        }
        leaf->LinkChild(root); // the chain closes into a loop

        LogCapture log;
        {
            ScopedLoadedTransformChecks outer;
            {
                // A pass opened inside another must also start by looking afresh, and the loop has
                // to be reported while it is open.
                ScopedLoadedTransformChecks nested;
                awakenChain();
            }
            EXPECT_NE(log.All().find("form a loop"), std::string::npos) << length << " in the nested pass";
            EXPECT_EQ(root->GetParent(), nullptr) << length;
            // The nested pass cut the loop and then saw a good chain. Closing the loop again while
            // the outer pass is still open checks that such findings do not carry over to it.
            leaf->LinkChild(root); // the loop again
            log.Clear();
            // Only the middle is awakened this time, so the cut falls on its father link. It
            // becomes the new root, and the old root stays under the leaf.
            middle->AwakeAfterLoad(kAwakeLoadedFromFile);
            EXPECT_NE(log.All().find("form a loop"), std::string::npos) << length << " in the outer pass";
        }
        EXPECT_EQ(middle->GetParent(), nullptr) << length;
        EXPECT_EQ(root->GetParent(), leaf) << length;
        EXPECT_TRUE(middle->CheckHierarchyConsistency()) << length;
    }
}

// Records what the remap is handed and moves one id to another.
class MovingFunctor : public GenerateIDFunctor
{
public:
    MovingFunctor(InstanceID from, InstanceID to) : m_From(from), m_To(to) {}
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override
    {
        // The id is recorded before it is replaced, so the list holds the references as they stood
        // when the remap reached them.
        seen.emplace_back(id, metaFlags);
        return id == m_From ? m_To : id;
    }
    std::vector<std::pair<InstanceID, uint32_t>> seen;

private:
    InstanceID m_From, m_To;
};

TEST(TransformStoredForm, RemapVisitsOwnerChildrenAndFatherWithTheirFlags)
{
    Objects objects;
    GameObject* go = objects.Make<GameObject>();
    Transform* father = objects.Make<Transform>();
    Transform* other = objects.Make<Transform>();
    RectTransform* rect = objects.Make<RectTransform>();
    Transform* child = objects.Make<Transform>();
    go->AppendComponentNoNotify(rect);
    father->LinkChild(rect);
    rect->LinkChild(child);

    // Only the father's id is moved. The owner and the child are handed over as well but come back
    // unchanged, which the checks on the pointers confirm.
    MovingFunctor functor(father->GetInstanceID(), other->GetInstanceID());
    ReferenceRemapSerializer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    remap.TransferRoot(*rect, "RectTransform");
    // The order follows the stored fields: owner, children, father. The flags equal those in the
    // layout test, with 0x10041 printed there as 65601 and 0x10001 as 65537.
    EXPECT_EQ(functor.seen, (std::vector<std::pair<InstanceID, uint32_t>>{{go->GetInstanceID(), 0x10041},
                                                                          {child->GetInstanceID(), 0x10041},
                                                                          {father->GetInstanceID(), 0x10001}}));
    EXPECT_EQ(rect->GetParent(), other);
    EXPECT_EQ(rect->GetGameObjectPtr(), go);
    EXPECT_EQ(rect->GetChild(0), child);

    // The component list of a game object is remapped under the same flags.
    MovingFunctor listed(rect->GetInstanceID(), child->GetInstanceID());
    // The replacement id belongs to another transform, so the slot still holds a component after
    // the remap.
    ReferenceRemapSerializer listRemap(0, true);
    listRemap.SetGenerateIDFunctor(&listed);
    listRemap.TransferRoot(*go, "GameObject");
    EXPECT_EQ(listed.seen, (std::vector<std::pair<InstanceID, uint32_t>>{{rect->GetInstanceID(), 0x10041}}));
    EXPECT_EQ(go->GetComponentAtIndex(0), child);
}

// Through the object's own serialize operations: the tree is typed by the class, the copy
// carries the pose, and collecting follows owner, components and children but not the father.
TEST(TransformStoredForm, ObjectOperationsRunTheBodiesAndCollectOwnedReferences)
{
    Objects objects;
    GameObject* go = objects.Make<GameObject>();
    RectTransform* rect = objects.Make<RectTransform>();
    Transform* father = objects.Make<Transform>();
    Transform* child = objects.Make<Transform>();
    go->AppendComponentNoNotify(rect);
    father->LinkChild(rect);
    rect->LinkChild(child);
    // The size delta exists only in the rect layout. Finding it in the copy proves that the body
    // of the derived class ran, not just that of the plain transform.
    rect->SetSizeDeltaRaw({7, 9});

    TypeTree tree;
    GenerateTypeTree(*rect, tree, 0);
    EXPECT_STREQ(tree.Root().GetTypeName(), "RectTransform");
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(*rect, bytes, 0);
    // Writing through the object's own operations must give the same bytes as calling the
    // serializer directly, so either form can be read by the other tests' helpers.
    EXPECT_EQ(ToVector(bytes), ToVector(WriteDirect(*rect)));
    RectTransform* copy = objects.Make<RectTransform>();
    ReadObjectFromVector(*copy, bytes, 0);
    EXPECT_EQ(copy->GetSizeDelta(), Vector2f(7, 9));
    EXPECT_EQ(copy->GetGameObjectPtr(), go);

    std::set<InstanceID> collected;
    CollectReferencedObjects(*go, collected);
    // The starting object is part of the result. The father is reachable from rect but left out,
    // so collecting from a game object does not climb to its ancestors.
    EXPECT_EQ(collected, (std::set<InstanceID>{go->GetInstanceID(), rect->GetInstanceID(), child->GetInstanceID()}));
}

TEST(TransformStoredForm, RectTransformFollowsThePoseWithTheLayout)
{
    Objects objects;
    RectTransform* source = objects.Make<RectTransform>();
    source->SetAnchorsRaw({0, 0.25f}, {1, 0.75f});
    source->SetSizeDeltaRaw({30, 40});
    const dynamic_array<uint8_t> bytes = WriteDirect(*source, kSerializeSkipHierarchy);
    ASSERT_EQ(bytes.size(), 80u); // ten floats of pose, ten of layout
    float layout[10];
    // The layout starts at offset 40, directly after the pose, since owner, children and father
    // are skipped here.
    std::memcpy(layout, bytes.data() + 40, sizeof(layout));
    // Read as pairs, the floats are minimum anchor, maximum anchor, a pair left at 0, size delta
    // and a pair left at 0.5. The two pairs that the test never sets show the defaults.
    EXPECT_EQ(std::vector<float>(layout, layout + 10),
              (std::vector<float>{0, 0.25f, 1, 0.75f, 0, 0, 30, 40, 0.5f, 0.5f}));

    RectTransform* target = objects.Make<RectTransform>();
    ReadStreamed<DirectReadSerializer>(bytes, *target, kSerializeSkipHierarchy);
    EXPECT_EQ(target->GetAnchorMax(), Vector2f(1, 0.75f));
    EXPECT_EQ(target->GetSizeDelta(), Vector2f(30, 40));
}

TEST(BehaviourStoredForm, EnabledByteFollowsTheOwnerAndAlignsToFour)
{
    Objects objects;
    GameObject* go = objects.Make<GameObject>();
    Switch* on = objects.Make<Switch>();
    go->AppendComponentNoNotify(on);
    TypeTree tree;
    GenerateTypeTreeOf(*on, "Behaviour", tree, 0);
    EXPECT_EQ(TopLevelFields(tree),
              (std::vector<std::string>{"m_GameObject/PPtr<GameObject>/65601", "m_Enabled/UInt8/257"}));
    const dynamic_array<uint8_t> bytes = WriteDirect(*on);
    // The stream is 16 bytes: a 12-byte owner reference, the enabled byte and three zeros of
    // padding.
    EXPECT_EQ(ToVector(bytes), Join({Le<int32_t>(go->GetInstanceID()), Le<int64_t>(0), {1, 0, 0, 0}}));

    Switch* off = objects.Make<Switch>();
    // The target starts disabled and without an owner, so both values checked afterwards must have
    // come from the stream.
    off->ApplyEnabled(false);
    ReadStreamed<DirectReadSerializer>(bytes, *off);
    EXPECT_TRUE(off->GetEnabled());
    EXPECT_EQ(off->GetGameObjectPtr(), go);
}

// Version 1: the layers as 32 separate fields.
struct StoredTagsVersion1
{
    std::vector<std::string> tags;
    std::string layers[32];
    std::vector<SortingLayerEntry> sortingLayers;
    static const char* GetTypeString() { return "TagManager"; }
    // One body serves both for building the tree and for writing the bytes, which keeps the two in
    // step for the converting read.
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(tags, "tags", 0x800);
        for (int i = 0; i < 32; ++i)
        {
            // Each layer has a field name of its own, with the prefix changing at 8: "Builtin
            // Layer 7" is followed by "User Layer 8". A reader has to rebuild these exact names to
            // find the values.
            const std::string name = (i < 8 ? "Builtin Layer " : "User Layer ") + std::to_string(i);
            transfer.Transfer(layers[i], name.c_str(), 0);
        }
        transfer.Transfer(sortingLayers, "m_SortingLayers", 0);
    }
};

// Only sorting layers: no tags and no layers stored.
struct SortingOnly
{
    std::vector<SortingLayerEntry> sortingLayers{{"Top", 5}};
    static const char* GetTypeString() { return "TagManager"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(sortingLayers, "m_SortingLayers", 0);
    }
};

// The tag managers belong to the fixture's object list, so each test gets new ones and they are
// destroyed with the fixture.
class TagTransfer : public ::testing::Test
{
protected:
    TagManager* NewTags() { return m_Objects.Make<TagManager>(); }
    Objects m_Objects;
};

TEST_F(TagTransfer, StoredTagsLayersAndSortingLayersRegisterInEveryReadingKind)
{
    StoredTagData stored;
    // The empty tag takes no id. Numbering starts at 20000 and closes the gap, so "Coin" becomes
    // 20001 although it is third in the list.
    stored.tags = {"Enemy", "", "Coin"};
    // Slot 3 lies in the builtin range below 8, where a stored name is not taken over; slot 9 is a
    // user layer and is.
    stored.layers[3] = "Ignored";
    stored.layers[9] = "Bridge";
    // The unique ids are deliberately out of order. The index follows the position in the list,
    // not the id: 77 gets index 1 and 12 gets index 2.
    stored.sortingLayers = {{"Back", 77}, {"Front", 12}};
    const dynamic_array<uint8_t> bytes = WriteDirect(stored);
    TypeTree tree;
    GenerateTypeTreeOf(stored, "TagManager", tree, 0);

    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting ? "converting read" : "direct read");
        TagManager* tags = NewTags();
        if (converting)
            ReadConverting(tree, bytes, *tags);
        else
            ReadStreamed<DirectReadSerializer>(bytes, *tags);
        EXPECT_EQ(tags->TagToString(20000), "Enemy");
        EXPECT_EQ(tags->TagToString(20001), "Coin");
        // "Player" is not in the stored data, so this shows that builtin tags remain after a read.
        EXPECT_EQ(tags->StringToTag("Player"), 6);
        EXPECT_EQ(tags->LayerToName(3), "");
        EXPECT_EQ(tags->LayerToName(9), "Bridge");
        EXPECT_EQ(tags->NameToLayer("Bridge"), 9);
        EXPECT_EQ(tags->GetSortingLayerIndexFromUniqueID(77), 1);
        EXPECT_EQ(tags->GetSortingLayerIndexFromUniqueID(12), 2);
    }
}

TEST_F(TagTransfer, WritingGivesTheUserTagsAllLayersAndTheSortingLayers)
{
    TagManager* tags = NewTags();
    tags->ResetToDefaults();
    // The tags are registered in reverse to show that writing goes by id: 20000 comes out before
    // 20001. The tag at 30001 is registered too but does not appear in the stored list.
    tags->RegisterTag(20001, "Coin");
    tags->RegisterTag(20000, "Enemy");
    tags->RegisterTag(30001, "Beyond");
    tags->RegisterLayer(12, "Cards");
    TypeTree tree;
    GenerateTypeTreeOf(*tags, "TagManager", tree, 0);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    EXPECT_EQ(TopLevelFields(tree), (std::vector<std::string>{"tags/vector/2048", "layers/vector/2048",
                                                               "m_SortingLayers/vector/0"}));

    StoredTagData read;
    // Emptied first, so that the count of 32 found below comes from the stream and not from the
    // structure's initial contents.
    read.layers.clear();
    ReadStreamed<DirectReadSerializer>(WriteDirect(*tags), read);
    EXPECT_EQ(read.tags, (std::vector<std::string>{"Enemy", "Coin"}));
    ASSERT_EQ(read.layers.size(), 32u);
    EXPECT_EQ(read.layers[2], "Ignore Raycast");
    EXPECT_EQ(read.layers[12], "Cards");
    ASSERT_EQ(read.sortingLayers.size(), 1u);
    EXPECT_EQ(read.sortingLayers[0].name, "Default");
}

TEST_F(TagTransfer, VersionOneLayersAndAbsentFields)
{
    StoredTagsVersion1 stored;
    stored.tags = {"Boss"};
    // Indices 0, 8 and 31 are the edges: a builtin slot whose stored name is ignored, the first
    // user slot and the last one.
    stored.layers[0] = "Renamed";
    stored.layers[8] = "Felt";
    stored.layers[31] = "Last";
    TypeTree tree;
    GenerateTypeTreeOf(stored, "TagManager", tree, 0);
    TagManager* tags = NewTags();
    // This needs the converting read, which uses the stored tree; the current layout has one
    // layers vector where this data has 32 fields.
    ReadConverting(tree, WriteDirect(stored), *tags);
    EXPECT_EQ(tags->LayerToName(0), "Default");
    EXPECT_EQ(tags->LayerToName(8), "Felt");
    EXPECT_EQ(tags->NameToLayer("Last"), 31);
    EXPECT_EQ(tags->StringToTag("Boss"), 20000);

    // Data without tags or layers registers none and keeps the defaults.
    SortingOnly sortingOnly;
    TypeTree sortingTree;
    GenerateTypeTreeOf(sortingOnly, "TagManager", sortingTree, 0);
    TagManager* bare = NewTags();
    ReadConverting(sortingTree, WriteDirect(sortingOnly), *bare);
    EXPECT_EQ(bare->TagToString(20000), "");
    // An empty name must give -1 and not the index of some layer that has no name.
    EXPECT_EQ(bare->NameToLayer(""), -1);
    EXPECT_EQ(bare->LayerToName(4), "Water");
    EXPECT_EQ(bare->GetSortingLayerIndexFromUniqueID(5), 1);
}

TEST(NamedObjectStoredForm, NameIsAStringAlignedToFour)
{
    NamedObject named(kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    GenerateTypeTreeOf(named, "NamedObject", tree, 0);
    EXPECT_EQ(TopLevelFields(tree), (std::vector<std::string>{"m_Name/string/1"}));

    named.SetObjectName("Ace");
    // The length counts the characters only: three for "Ace", followed by one zero of padding.
    // "Deck" fills its four bytes and gets none.
    EXPECT_EQ(ToVector(WriteDirect(named)), Join({Le<int32_t>(3), {'A', 'c', 'e', 0}}));
    named.SetObjectName("Deck");
    const dynamic_array<uint8_t> bytes = WriteDirect(named);
    EXPECT_EQ(ToVector(bytes), Join({Le<int32_t>(4), {'D', 'e', 'c', 'k'}}));
    NamedObject read(kMemBaseObject, kCreateObjectDefault);
    // The returned count equals the stream size, so the read stops exactly at the aligned end of
    // the name.
    EXPECT_EQ(ReadStreamed<DirectReadSerializer>(bytes, read), bytes.size());
    EXPECT_STREQ(read.GetObjectName(), "Deck");
}
} // namespace
