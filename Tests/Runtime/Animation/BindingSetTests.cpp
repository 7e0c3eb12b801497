// Generic binding sets over a hierarchy: paths, root indices, trimming of constant transform
// curves, one after-load notification per run of changed slots of a target, rect-transform
// stores, and targets destroyed after binding.

#include "Runtime/Animation/AnimatorBindingSets.h"
#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Animation/Movanto/ValueArray.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <cstring>

// A behaviour with animatable fields that counts its after-load calls (under a class id this
// program has no class for).
class FieldProbe : public Behaviour
{
public:
    // The id is borrowed, so the class must be published under it before a probe can be created by
    // id.
    static constexpr int kClassID = kClassID_FlareLayer;
    FieldProbe(int label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    // Replaces the base behaviour with a record of the mode, so a test can check both how many
    // notifications came and why.
    void AwakeAfterLoad(int mode) override { awakeModes.push_back(mode); }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    OLVEX_DECLARE_SERIALIZE
    static const char* GetTypeString() { return "FieldProbe"; }
    // The names passed here are the attribute names that curve keys must use. awakeModes is not
    // transferred and so is no field that a curve could bind.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(level, "m_Level");
        transfer.Transfer(glow, "m_Glow");
    }
    float level = 0.0f;
    float glow = 0.0f;
    std::vector<int> awakeModes;
};
OLVEX_IMPLEMENT_SERIALIZE(FieldProbe)

namespace
{
// Runs during static initialization, before any test creates a probe. The bool only gives the
// initializer something to set.
const bool s_ProbePublished = [] {
    PublishClassCallbacks(FieldProbe::kClassID, &ProduceObject<FieldProbe>, sizeof(FieldProbe), nullptr, nullptr,
                          nullptr);
    return true;
}();

// An evaluated value array over caller-owned storage.
struct Values
{
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<movanto::float4> positions, rotations, scales;
    movanto::ValueArray array{};

    // Rebuilds the views over the vectors. Assigning a vector can move its storage, so call this
    // again for each write instead of keeping the earlier result.
    movanto::ValueArray& Array()
    {
        // Clears the counts and pointers left from an earlier call, including the members that are
        // not set below.
        std::memset(&array, 0, sizeof(array));
        array.m_FloatCount = static_cast<uint32_t>(floats.size());
        array.m_FloatValues.Set(floats.empty() ? nullptr : floats.data());
        array.m_IntCount = static_cast<uint32_t>(ints.size());
        array.m_IntValues.Set(ints.empty() ? nullptr : ints.data());
        array.m_PositionCount = static_cast<uint32_t>(positions.size());
        array.m_PositionValues.Set(positions.empty() ? nullptr : positions.data());
        array.m_QuaternionCount = static_cast<uint32_t>(rotations.size());
        array.m_QuaternionValues.Set(rotations.empty() ? nullptr : rotations.data());
        array.m_ScaleCount = static_cast<uint32_t>(scales.size());
        array.m_ScaleValues.Set(scales.empty() ? nullptr : scales.data());
        return array;
    }
};

// Keeps every set that Build makes, together with the heap they are allocated from, so that tests
// only build sets and never destroy them.
class BindingSet : public AnimationFixture
{
protected:
    void SetUp() override
    {
        (void)s_ProbePublished;
        AnimationFixture::SetUp();
        if (AnimationBindingRegistryInstance() == nullptr)
        {
            CreateAnimationBindingRegistry();
            madeRegistry = true;
        }
    }
    void TearDown() override
    {
        // The sets go first, while the transforms and components they point to, and the heap that
        // owns their memory, still exist. The registry goes last, after the objects.
        for (GenericBindingSet* set : sets)
            GenericBindingSet::Destroy(set, heap);
        AnimationFixture::TearDown();
        if (madeRegistry)
            DestroyAnimationBindingRegistry();
    }
    // The set belongs to the fixture from here on. Destroying it in a test would free it a second
    // time in TearDown.
    GenericBindingSet* Build(const BindingConstant& constant, GameObject& root, bool trim = false)
    {
        GenericBindingSet* set = GenericBindingSet::CreateWithHierarchy(constant, TransformOf(root), nullptr, trim, heap);
        sets.push_back(set);
        return set;
    }
    // The cast holds because objects created under this class id come from the producer published
    // for FieldProbe.
    FieldProbe* AddProbe(GameObject& go) { return static_cast<FieldProbe*>(Add(go, FieldProbe::kClassID)); }

    movanto::memory::MovantoAllocator heap{kMemAnimation};
    std::vector<GenericBindingSet*> sets;
    bool madeRegistry = false;
};

// Fixes the order of the walk as well as the hashes: a parent comes before its children, and a
// whole branch before the next sibling. The root has path 0 and its name is left out of the paths
// below it.
TEST_F(BindingSet, PathsAreTheCrcOfTheSlashJoinedNamesBelowTheRoot)
{
    GameObject& root = Make("root");
    GameObject& arm = Make("arm", &root);
    GameObject& hand = Make("hand", &arm);
    GameObject& leg = Make("leg", &root);
    dynamic_array<TransformPath> walked(kMemTempAlloc);
    CollectTransformPaths(TransformOf(root), walked);
    ASSERT_EQ(walked.size(), 4u);
    const std::pair<uint32_t, GameObject*> expected[] = {
        {0u, &root}, {ZlibCrc("arm"), &arm}, {ZlibCrc("arm/hand"), &hand}, {ZlibCrc("leg"), &leg}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(walked[i].path, expected[i].first) << i;
        EXPECT_EQ(walked[i].transform, &TransformOf(*expected[i].second)) << i;
        // Collecting the paths fills in only path and transform; the node index is still unset at
        // this stage.
        EXPECT_EQ(walked[i].nodeIndex, -1);
    }
}

TEST_F(BindingSet, TwoChangedFloatSlotsOfOneComponentGiveOneNotification)
{
    GameObject& root = Make("root");
    GameObject& arm = Make("arm", &root);
    FieldProbe* near = AddProbe(arm);
    GameObject& far = Make("far", &root);
    FieldProbe* other = AddProbe(far);
    const CurveBindingKey keys[] = {FloatCurveKey("arm", FieldProbe::kClassID, "m_Level"),
                                    FloatCurveKey("arm", FieldProbe::kClassID, "m_Glow"),
                                    FloatCurveKey("far", FieldProbe::kClassID, "m_Level"),
                                    FloatCurveKey("gone", FieldProbe::kClassID, "m_Level"),
                                    FloatCurveKey("arm", FieldProbe::kClassID, "m_Missing")};
    const BindingConstant constant{5, keys, 0, nullptr, 0, 0, nullptr, 0, nullptr};
    GenericBindingSet* set = Build(constant, root);
    // Keys that fail to bind keep their slot. Value i always belongs to slot i, so dropping the
    // unbound ones would shift the values that follow.
    ASSERT_EQ(set->floatCount, 5u);
    EXPECT_EQ(set->floatSlots[0].target, near);
    EXPECT_EQ(set->floatSlots[2].target, other);
    EXPECT_EQ(set->floatSlots[3].kind, kBoundNone) << "a path not below the root";
    EXPECT_EQ(set->floatSlots[4].kind, kBoundNone);
    // Creating the components may already have recorded calls, so the lists are emptied to count
    // only those caused by the write.
    near->awakeModes.clear();
    other->awakeModes.clear();

    Values values;
    // The two 9.0 values belong to the unbound slots and must end up nowhere.
    values.floats = {0.5f, 0.25f, 0.75f, 9.0f, 9.0f};
    set->WriteFloatValues(values.Array());
    EXPECT_EQ(near->level, 0.5f);
    EXPECT_EQ(near->glow, 0.25f);
    EXPECT_EQ(other->level, 0.75f);
    // Slots 0 and 1 both changed and lie next to each other with the same target, so they are
    // merged into one call. The change of target at slot 2 ends that run.
    EXPECT_EQ(near->awakeModes, std::vector<int>{kAwakeFromAnimation});
    EXPECT_EQ(other->awakeModes, std::vector<int>{kAwakeFromAnimation});

    // Unchanged values notify nobody; one change notifies only its target.
    near->awakeModes.clear();
    other->awakeModes.clear();
    set->WriteFloatValues(values.Array());
    EXPECT_TRUE(near->awakeModes.empty());
    // Only m_Glow changes, from 0.25 to 0.3. m_Level is written with the value it holds and adds
    // nothing.
    values.floats[1] = 0.3f;
    set->WriteFloatValues(values.Array());
    EXPECT_EQ(near->awakeModes, std::vector<int>{kAwakeFromAnimation});
    EXPECT_TRUE(other->awakeModes.empty());
}

TEST_F(BindingSet, TransformBindingsCountPerKindAndFindTheRoot)
{
    GameObject& root = Make("root");
    GameObject& arm = Make("arm", &root);
    const TransformCurveBinding bindings[] = {{ZlibCrc("arm"), kTransformPosition},
                                              {ZlibCrc("nowhere"), kTransformPosition},
                                              {0, kTransformPosition},
                                              {0, kTransformRotation},
                                              {ZlibCrc("arm"), kTransformScale}};
    // The first 5 is the number of animated bindings and the second the total. They are equal, so
    // there are no constant curves and no constant values to pass.
    const BindingConstant constant{0, nullptr, 0, nullptr, 5, 5, bindings, 0, nullptr};
    GenericBindingSet* set = Build(constant, root);
    ASSERT_EQ(set->transformBindingCount, 5u);
    EXPECT_EQ(set->transformBindings[1].target, nullptr);
    EXPECT_EQ(set->rootPosition, 2) << "the third position, counting the unbound one";
    // Each kind counts on its own, so the root's rotation is index 0 of the rotations although it
    // is the fourth binding.
    EXPECT_EQ(set->rootRotation, 0);
    EXPECT_EQ(set->rootScale, -1);
    EXPECT_EQ(set->boundKinds, GenericBindingSet::kBoundTransforms | GenericBindingSet::kBoundScale);
    EXPECT_FALSE(set->rectFlag);
    EXPECT_TRUE(set->HasRootCurvesToWrite(false));
    EXPECT_FALSE(set->HasRootCurvesToWrite(true));

    Values values;
    // The positions follow the bindings of that kind in order: arm, the unbound path, then the
    // root. The middle value is consumed without being stored.
    values.positions = {{1, 2, 3, 0}, {9, 9, 9, 0}, {4, 5, 6, 0}};
    values.rotations = {{0, 0, 0, 2}};
    values.scales = {{2, 2, 2, 1}};
    // The transform passed here is left out of the write. Its curves are applied separately by
    // WriteRootCurves, which uses the root indices found at binding.
    set->WriteTransformValues(values.Array(), &TransformOf(root));
    EXPECT_EQ(TransformOf(arm).GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(TransformOf(arm).GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(TransformOf(root).GetLocalPosition(), Vector3f(0, 0, 0)) << "the root is skipped";
    set->WriteRootCurves(values.Array(), TransformOf(root), false);
    EXPECT_EQ(TransformOf(root).GetLocalPosition(), Vector3f(4, 5, 6));
    EXPECT_EQ(TransformOf(root).GetLocalRotation().w, 1.0f) << "normalized";
    EXPECT_EQ(TransformOf(root).GetPendingChanges(), 0) << "the changes were delivered";
}

TEST_F(BindingSet, ADestroyedBoundTransformIsSkippedAtTheNextWrite)
{
    GameObject& root = Make("root");
    GameObject& first = Make("first", &root);
    GameObject& second = Make("second", &root);
    FieldProbe* probe = AddProbe(first);
    const TransformCurveBinding bindings[] = {{ZlibCrc("first"), kTransformPosition}, {ZlibCrc("second"), kTransformPosition}};
    const CurveBindingKey keys[] = {FloatCurveKey("first", FieldProbe::kClassID, "m_Level")};
    const BindingConstant constant{1, keys, 0, nullptr, 2, 2, bindings, 0, nullptr};
    GenericBindingSet* set = Build(constant, root);
    ASSERT_EQ(set->floatSlots[0].target, probe);

    // Destroying the object clears the bindings in the set at once, before the next write, so no
    // write can follow a pointer to freed memory.
    DestroyObjectImmediateChecked(&first, 0);
    EXPECT_EQ(set->transformBindings[0].target, nullptr);
    EXPECT_EQ(set->floatSlots[0].kind, kBoundNone) << "its components' slots go too";
    Values values;
    values.positions = {{1, 1, 1, 0}, {2, 2, 2, 0}};
    values.floats = {0.5f};
    set->WriteTransformValues(values.Array(), nullptr);
    // With its slot cleared, the value 0.5 has no target and the call does nothing.
    set->WriteFloatValues(values.Array());
    EXPECT_EQ(TransformOf(second).GetLocalPosition(), Vector3f(2, 2, 2)) << "the index still advanced";
}

TEST_F(BindingSet, TrimmingDropsTrailingConstantsTheTransformsAlreadyHold)
{
    GameObject& root = Make("root");
    GameObject& a = Make("a", &root);
    GameObject& b = Make("b", &root);
    TransformOf(a).SetLocalPosition(Vector3f(1, 0, 0));
    TransformOf(b).SetLocalScale(Vector3f(2, 2, 2));
    // One animated binding, then constants: a's position (differs), b's scale and a's rotation (held).
    const TransformCurveBinding bindings[] = {{ZlibCrc("b"), kTransformPosition},
                                              {ZlibCrc("a"), kTransformPosition},
                                              {ZlibCrc("b"), kTransformScale},
                                              {ZlibCrc("a"), kTransformRotation}};
    // Three floats for a's position, three for b's scale and four for a's rotation. Trimming goes
    // from the end: the rotation and scale are held and dropped, but 5 differs from a's x of 1 and
    // stops it. One animated binding and one constant remain, which gives 2.
    const float differs[] = {5, 0, 0, 2, 2, 2, 0, 0, 0, 1};
    // The position is off by only 0.000005 in z, which is within the tolerance and counts as held.
    // All three constants are dropped and only the animated binding is left.
    const float held[] = {1, 0, 0.000005f, 2, 2, 2, 0, 0, 0, 1};
    struct Case
    {
        const float* constants;
        bool trim;
        size_t kept;
        bool allTrimmed;
    } cases[] = {{differs, true, 2, false}, {held, true, 1, true}, {held, false, 4, false}};
    for (const Case& c : cases)
    {
        // One animated binding of four in total, followed by the ten constant floats. The animated
        // one is never trimmed, whatever its transform holds.
        const BindingConstant constant{0, nullptr, 0, nullptr, 1, 4, bindings, 10, c.constants};
        GenericBindingSet* set = Build(constant, root, c.trim);
        EXPECT_EQ(set->transformBindingCount, c.kept);
        EXPECT_EQ(set->allConstantsTrimmed, c.allTrimmed);
    }
}

TEST_F(BindingSet, RectTransformsStoreOnlyValuesThatMoved)
{
    GameObject& root = Make("root");
    GameObject& panel = CreateGameObjectWithComponents("panel", "RectTransform", nullptr);
    // The panel was not created through Make, so it is entered in the fixture's object list by
    // hand.
    objects.emplace_back(panel.GetInstanceID(), &panel);
    TransformOf(panel).SetParent(&TransformOf(root), 0);
    TransformOf(panel).SetLocalRotation(Quaternionf(0, 0, 0, 1));
    // Delivers the changes made by the setup, so that a rotation change seen below can only come
    // from the write.
    TransformOf(root).FlushPendingChanges();
    const TransformCurveBinding bindings[] = {{ZlibCrc("panel"), kTransformRotation}};
    const BindingConstant constant{0, nullptr, 0, nullptr, 1, 1, bindings, 0, nullptr};
    GenericBindingSet* set = Build(constant, root);
    ASSERT_TRUE(set->rectFlag);
    Values values;
    // A quaternion and its negative describe the same rotation. The comparison has to allow for
    // that: w stays 1 below, which shows that -1 was not stored.
    values.rotations = {{0, 0, 0, -1}}; // the same rotation
    set->WriteTransformValues(values.Array(), nullptr);
    EXPECT_EQ(TransformOf(panel).GetPendingChanges() & kChangedRotation, 0);
    EXPECT_EQ(TransformOf(panel).GetLocalRotation().w, 1.0f);
    values.rotations = {{0, 1, 0, 0}};
    set->WriteTransformValues(values.Array(), nullptr);
    // A real change, a half turn about y, is stored and left pending. Unlike WriteRootCurves, this
    // write does not deliver it.
    EXPECT_EQ(TransformOf(panel).GetPendingChanges() & kChangedRotation, kChangedRotation);
    EXPECT_EQ(TransformOf(panel).GetLocalRotation().y, 1.0f);
}
} // namespace
