/*
 * Exercises Transform on small trees: scale types, matrices, conversions, setters, reparenting,
 * path search, merging and construction. Cases about messages attach probes, clear ProbeJournal
 * after the set-up and mostly compare the whole ordered list, so both the sequence and the change
 * masks are fixed by these tests. World results come from a walk up the fathers and from a matrix
 * cached per node; the matrix cases compare the two and check which caches a change invalidates.
 * The merge and uniqueness cases replace one transform by another and check that children, father
 * and place among the siblings survive.
 */
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Services/Math/Rotation.h"
#include "Tests/Runtime/Objects/SceneTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// The axis must have unit length, or the result is not a unit quaternion. For the y axis and 1
// radian the half angle gives about (0, 0.479, 0, 0.878).
Quaternionf AxisAngle(const Vector3f& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

bool NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > epsilon)
            return false;
    return true;
}

// Treats the point as having w = 1, so column 3 adds the translation and the origin maps to
// exactly that column. The bottom row is ignored, which suits affine matrices only.
Vector3f MultiplyPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f{m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3)};
}

struct ScaleTypeCase
{
    Vector3f scale;
    uint8_t type;
};

TEST(TransformScale, ScaleTypeClassifiesEachScale)
{
    // 0x1 is uniform, 0x2 non-uniform, and 0x4 is added for a mirror. An odd number of negative
    // factors mirrors: (-1, -1, -1) has a negative product and gives 0x6, while (1, -1, -1) has a
    // positive one and gives 0x2. Differences below 1e-4 do not count, so 1.00009 still passes for
    // one, and 0.5 with 0.50005 for uniform.
    const ScaleTypeCase cases[] = {
        {{-1, -1, -1}, 0x6}, {{2, 2, 2}, 0x1},   {{1, 1, 1.00009f}, 0x0}, {{1, 2, 3}, 0x2},
        {{-1, 2, 3}, 0x6},   {{1, 1, 1}, 0x0},   {{1, -1, -1}, 0x2},      {{0.5f, 0.5f, 0.50005f}, 0x1},
    };
    SceneBuilder scene;
    Transform* t = scene.Make("t");
    for (const ScaleTypeCase& c : cases)
    {
        // One transform goes through all the cases, so a bit left over from the previous scale
        // would show up here.
        t->SetLocalScale(c.scale);
        EXPECT_EQ(t->GetScaleType(), c.type) << c.scale.x << "," << c.scale.y << "," << c.scale.z;
    }
}

TEST(TransformScale, TwoMirrorsCancelInTheCombinedType)
{
    SceneBuilder scene;
    Transform* father = scene.Make("father");
    Transform* child = scene.Make("child", father);
    father->SetLocalScale({-1, 1, 1});
    child->SetLocalScale({-1, 1, 1});
    Matrix4x4f m;
    // The mirror bits of father and child cancel, but the non-uniform bit stays, even though the
    // two scales multiply to (1, 1, 1).
    EXPECT_EQ(child->GetLocalToWorldMatrixCached(m), 0x2);
    EXPECT_EQ(father->GetLocalToWorldMatrixCached(m), 0x6);
    // One mirror in the chain stays mirrored below.
    child->SetLocalScale({1, 1, 1});
    EXPECT_EQ(child->GetLocalToWorldMatrixCached(m), 0x6);
}

TEST(TransformMatrix, DeepChainMatchesTheDirectProductAndValidatesOnlyWhatItGathered)
{
    SceneBuilder scene;
    std::vector<Transform*> chain;
    Matrix4x4f expected;
    expected.MakeIdentity();
    for (int i = 0; i < 40; ++i)
    {
        Transform* t = scene.Make("n", chain.empty() ? nullptr : chain.back());
        // Levels 3, 10, 17, 24, 31 and 38 get a slightly uneven scale, so the chain mixes scaled
        // and unscaled nodes.
        t->SetLocalTRS({0.5f * i, 1.0f, -0.25f}, AxisAngle(Normalize(Vector3f{1, 2, 3}), 0.05f * i),
                       i % 7 == 3 ? Vector3f{1.1f, 0.9f, 1.0f} : Vector3f{1, 1, 1});
        Matrix4x4f local;
        local.MakeTranslationRotationScale(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
        // Multiplying on the right, from the root down, makes this the local-to-world matrix of
        // the level just added.
        expected.MultiplyAssign(local);
        chain.push_back(t);
    }
    // Invalidating at the top reaches the whole chain, so the query below starts without a valid
    // cache to build on.
    chain.front()->InvalidateHierarchyCaches();
    Matrix4x4f m;
    chain.back()->GetLocalToWorldMatrixCached(m);
    // Levels 0 to 7 take part in this result as well, although the query does not leave their
    // caches valid.
    EXPECT_TRUE(NearlyEqual(m, expected, 1e-3f));
    // 31 gathered (levels 9..39) and the one above them (level 8) are valid; the rest not.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(chain[i]->IsCacheValid(), i >= 8) << "level " << i;
    // A second query of an upper node reuses the valid base and agrees with the walk.
    Matrix4x4f upper;
    chain[20]->GetLocalToWorldMatrixCached(upper);
    EXPECT_TRUE(NearlyEqual(MultiplyPoint(upper, {0, 0, 0}), chain[20]->GetWorldPosition(), 1e-3f));
    // Level 3 was left without a valid cache, so this query covers the other situation from the
    // one at level 20.
    chain[3]->GetLocalToWorldMatrixCached(upper);
    EXPECT_TRUE(NearlyEqual(MultiplyPoint(upper, {1, 2, 3}), chain[3]->TransformPoint({1, 2, 3}), 1e-4f));
}

TEST(TransformMatrix, ChangesInvalidateTheSubtreeOnly)
{
    SceneBuilder scene;
    Transform* root = scene.Make("root");
    Transform* a = scene.Make("a", root);
    Transform* b = scene.Make("b", root);
    Matrix4x4f m;
    // Both caches have to be filled first, or the checks for invalid ones below would prove
    // nothing.
    a->GetLocalToWorldMatrixCached(m);
    b->GetLocalToWorldMatrixCached(m);
    a->SetLocalPosition({1, 0, 0});
    EXPECT_FALSE(a->IsCacheValid());
    EXPECT_TRUE(b->IsCacheValid());
    // A change at the root reaches b as well. With b at its default position, its origin then
    // lands at (0, 5, 0).
    root->SetLocalPosition({0, 5, 0});
    EXPECT_FALSE(b->IsCacheValid());
    b->GetLocalToWorldMatrixCached(m);
    EXPECT_TRUE(NearlyEqual(MultiplyPoint(m, {0, 0, 0}), {0, 5, 0}));
}

TEST(TransformConversions, InverseOfAZeroScaleMapsToZeroAndRoundTripsOtherwise)
{
    SceneBuilder scene;
    Transform* father = scene.Make("father");
    Transform* child = scene.Make("child", father);
    father->SetLocalScale({0, 1, 1});
    // A scale of zero has no inverse. The x result is expected to be 0 instead of the infinity
    // that 5 / 0 would give, while y and z are divided by 1.
    const Vector3f local = father->InverseTransformPoint({5, 2, 3});
    EXPECT_EQ(local.x, 0.0f);
    EXPECT_TRUE(NearlyEqual(local, {0, 2, 3}));

    father->SetLocalTRS({1, 2, 3}, AxisAngle({0, 1, 0}, 0.7f), {2, 3, 0.5f});
    child->SetLocalTRS({-1, 0.5f, 2}, AxisAngle({1, 0, 0}, -0.3f), {1, 1, 1});
    const Vector3f world = child->TransformPoint({0.25f, -4, 1});
    EXPECT_TRUE(NearlyEqual(child->InverseTransformPoint(world), {0.25f, -4, 1}));
    // A child's world position is its local position taken through the father, which ties the two
    // calls together.
    EXPECT_TRUE(NearlyEqual(child->GetWorldPosition(), father->TransformPoint(child->GetLocalPosition())));
    const Matrix4x4f w2l = child->GetWorldToLocalMatrix();
    EXPECT_TRUE(NearlyEqual(MultiplyPoint(w2l, world), {0.25f, -4, 1}));
    // A scale within 1e-4 of one is ignored by the inverse but not by the forward walk.
    father->SetLocalTRS({0, 0, 0}, Quaternionf::Identity(), {1.00005f, 1, 1});
    // Applying the scale would give 2 / 1.00005, about 1.9999, so the exact 2 shows that it was
    // skipped.
    EXPECT_EQ(father->InverseTransformPoint({2, 0, 0}).x, 2.0f);
}

TEST(TransformSetters, RepeatedWritesAnnounceOnce)
{
    SceneBuilder scene;
    Transform* t = scene.Make("t", nullptr, true);
    ProbeJournal().clear();
    t->SetLocalPosition({1, 2, 3});
    t->SetLocalPosition({1, 2, 3});
    // Once normalised, this equals the rotation written on the next line, so the second write is
    // no change and sends nothing.
    t->SetLocalRotation(AxisAngle({0, 0, 1}, 0.5f) * 3.0f); // normalised on the way in
    t->SetLocalRotation(AxisAngle({0, 0, 1}, 0.5f));
    t->SetLocalScale({2, 2, 2});
    t->SetLocalScale({2, 2, 2});
    // Six writes leave three lines. The scale change is announced as 0xb, which also contains the
    // bits 0x1 and 0x2 sent for position and rotation.
    EXPECT_EQ(ProbeJournal(), (Lines{"t:OnTransformChanged:0x1", "t:OnTransformChanged:0x2", "t:OnTransformChanged:0xb"}));
    EXPECT_EQ(t->GetScaleType(), kScaleUniform);
}

TEST(TransformSetters, DeferredWritesAnnounceOnceOnFlushAndTreatMinusQAsQ)
{
    SceneBuilder scene;
    Transform* root = scene.Make("root", nullptr, true);
    Transform* child = scene.Make("child", root, true);
    Matrix4x4f m;
    // Fills the caches of the chain, so that the validity checks before and after the flush mean
    // something.
    child->GetLocalToWorldMatrixCached(m);
    ProbeJournal().clear();
    const Quaternionf q = AxisAngle({0, 1, 0}, 1.0f);
    root->SetLocalRotationDeferred(q);
    EXPECT_EQ(root->GetPendingChanges(), kChangedRotation);
    // The quaternions q and -q stand for the same rotation, so the stored value stays q.
    root->SetLocalRotationDeferred(-q);
    EXPECT_EQ(root->GetLocalRotation(), q);
    child->SetLocalPositionDeferred({0, 0, 1});
    EXPECT_TRUE(ProbeJournal().empty());
    // A deferred write records its pending bit but leaves the caches marked valid. Only the flush
    // invalidates them, so world matrices should not be relied on in between.
    EXPECT_TRUE(child->IsCacheValid());
    // Flushing the root covers the subtree. The child receives the root's rotation bit 0x2
    // together with its own position bit 0x1, hence 0x3.
    root->FlushPendingChanges();
    // The child's own pending bit is folded in, so the via-parent bit is dropped for it.
    EXPECT_EQ(ProbeJournal(), (Lines{"root:OnTransformChanged:0x2", "child:OnTransformChanged:0x3"}));
    EXPECT_EQ(child->GetPendingChanges(), 0);
    EXPECT_FALSE(child->IsCacheValid());
}

TEST(TransformHierarchy, ReparentToCurrentFatherOrDescendantSendsNothing)
{
    SceneBuilder scene;
    Transform* root = scene.Make("root", nullptr, true);
    Transform* a = scene.Make("a", root, true);
    Transform* b = scene.Make("b", a, true);
    LogCapture log;
    ProbeJournal().clear();
    // Naming the current father succeeds with nothing to do. A descendant or the node itself would
    // close a loop, so both are refused, without a log entry.
    EXPECT_TRUE(a->SetParent(root, 0));
    EXPECT_FALSE(a->SetParent(b, 0));
    EXPECT_FALSE(a->SetParent(a, 0));
    EXPECT_TRUE(ProbeJournal().empty());
    EXPECT_TRUE(log.All().empty());
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_TRUE(root->CheckHierarchyConsistency());
}

TEST(TransformHierarchy, ReparentWithoutKeepingPoseSendsTheMasksDownTheSubtree)
{
    SceneBuilder scene;
    Transform* left = scene.Make("left", nullptr, true);
    Transform* right = scene.Make("right", nullptr, true);
    Transform* a = scene.Make("a", left, true);
    scene.Make("b", a, true);
    Transform* sibling = scene.Make("sibling", left);
    ProbeJournal().clear();
    ASSERT_TRUE(a->SetParent(right, 0));
    // The first message goes through the subtree before anything moves; then a and b get their
    // change and parent messages in turn, and the old and new fathers come last. The mask 0x2b is
    // 0x20 for the new father plus the pose bits 0xb, sent although both fathers still have
    // default poses. The lower node b gets 0x100 on top, which marks a change that came through
    // its father.
    EXPECT_EQ(ProbeJournal(), (Lines{"a:OnBeforeTransformParentChanged", "b:OnBeforeTransformParentChanged",
                                     "a:OnTransformChanged:0x2b", "a:OnTransformParentChanged",
                                     "b:OnTransformChanged:0x12b", "b:OnTransformParentChanged",
                                     "left:OnTransformChildrenChanged", "right:OnTransformChildrenChanged"}));
    ASSERT_EQ(left->GetChildrenCount(), 1);
    // The sibling moves up to index 0, so removal closes the gap in the child list.
    EXPECT_EQ(left->GetChild(0), sibling);
    EXPECT_EQ(right->GetChild(0), a);
    EXPECT_TRUE(left->CheckHierarchyConsistency());
    EXPECT_TRUE(right->CheckHierarchyConsistency());
}

TEST(TransformHierarchy, KeepWorldPoseKeepsPositionRotationAndScale)
{
    SceneBuilder scene;
    Transform* oldFather = scene.Make("old");
    Transform* newFather = scene.Make("new", nullptr, false);
    Transform* t = scene.Make("t", oldFather, true);
    // Both fathers are scaled uniformly. An uneven father scale combined with these rotations
    // would shear the child, and no local scale could restore its pose. Here the world scale is 2
    // * (1, 3, 1) = (2, 6, 2), which becomes a local (4, 12, 4) under the father of scale 0.5.
    oldFather->SetLocalTRS({1, 2, 3}, AxisAngle({0, 1, 0}, 0.4f), {2, 2, 2});
    newFather->SetLocalTRS({-4, 0, 1}, AxisAngle(Normalize(Vector3f{1, 1, 0}), 1.1f), {0.5f, 0.5f, 0.5f});
    t->SetLocalTRS({0.5f, -1, 2}, AxisAngle({0, 0, 1}, 0.9f), {1, 3, 1});
    const Vector3f position = t->GetWorldPosition();
    const Quaternionf rotation = t->GetWorldRotation();
    const Vector3f scale = t->GetLossyScale();
    ProbeJournal().clear();
    ASSERT_TRUE(t->SetParent(newFather, kSetParentKeepWorldPose));
    EXPECT_TRUE(NearlyEqual(t->GetWorldPosition(), position, 1e-4f));
    const Quaternionf after = t->GetWorldRotation();
    // The absolute value accepts -q as well as q, as both describe the same rotation.
    EXPECT_NEAR(std::fabs(Dot(after, rotation)), 1.0f, 1e-5f);
    EXPECT_TRUE(NearlyEqual(t->GetLossyScale(), scale, 1e-4f));
    // Entry 0 is the message sent before the move. The mask is 0x20 alone, without the pose bits,
    // because the world pose is kept.
    EXPECT_EQ(ProbeJournal().at(1), "t:OnTransformChanged:0x20");
}

TEST(TransformHierarchy, NoNotifyMovesWithoutMessagesAndKeepsTheLocalPose)
{
    SceneBuilder scene;
    Transform* a = scene.Make("a", nullptr, true);
    Transform* b = scene.Make("b", nullptr, true);
    a->SetLocalPosition({3, 0, 0});
    b->SetLocalPosition({0, 1, 0});
    ProbeJournal().clear();
    // With both flags given, the local pose stays and the world pose is not kept: b remains at (0,
    // 1, 0) locally and ends at (3, 1, 0) in the world.
    ASSERT_TRUE(b->SetParent(a, kSetParentNoNotify | kSetParentKeepWorldPose));
    EXPECT_TRUE(ProbeJournal().empty());
    EXPECT_TRUE(NearlyEqual(b->GetLocalPosition(), {0, 1, 0}));
    EXPECT_TRUE(NearlyEqual(b->GetWorldPosition(), {3, 1, 0}));
}

// The hook lambda captures nothing, so it finds its two transforms here and leaves its result in
// s_MoveResult.
Transform* s_Mover = nullptr;
Transform* s_Target = nullptr;
// Starts as true, so the test also fails if the hook never runs.
bool s_MoveResult = true;

TEST(TransformHierarchy, ReparentingDuringActivationIsRefused)
{
    SceneBuilder scene;
    Transform* father = scene.Make("father");
    Transform* child = scene.Make("child", father);
    Transform* elsewhere = scene.Make("elsewhere");
    RecordingComponent* hook = NewRecordingComponent(kClassID_MeshRenderer, "hook");
    // The hook sits on the father, so it runs while the father is being deactivated, and it then
    // tries to move the father's child away.
    father->GetGameObjectPtr()->AppendComponentNoNotify(hook);
    s_Mover = child;
    s_Target = elsewhere;
    hook->onDeactivated = [](RecordingComponent*) { s_MoveResult = s_Mover->SetParent(s_Target, 0); };
    father->GetGameObjectPtr()->Activate();
    LogCapture log;
    father->GetGameObjectPtr()->Deactivate(0);
    EXPECT_FALSE(s_MoveResult);
    EXPECT_EQ(child->GetParent(), father);
    EXPECT_NE(log.All().find("Cannot change GameObject hierarchy while activating or deactivating the parent."),
              std::string::npos);
}

TEST(TransformHierarchy, RemoveFromParentDetachesAndTellsTheFormerFather)
{
    SceneBuilder scene;
    Transform* father = scene.Make("father", nullptr, true);
    Transform* a = scene.Make("a", father, true);
    Transform* b = scene.Make("b", father, true);
    Transform* c = scene.Make("c", father, true);
    ProbeJournal().clear();
    b->RemoveFromParent(true);
    // Detaching announces only 0x20, without the pose bits that SetParent sends when the pose is
    // not kept. There is no new father, so a single children message closes the list.
    EXPECT_EQ(ProbeJournal(), (Lines{"b:OnBeforeTransformParentChanged", "b:OnTransformChanged:0x20",
                                     "b:OnTransformParentChanged", "father:OnTransformChildrenChanged"}));
    ASSERT_EQ(father->GetChildrenCount(), 2);
    // The remaining children keep their order: c moves from index 2 to index 1.
    EXPECT_EQ(father->GetChild(0), a);
    EXPECT_EQ(father->GetChild(1), c);
    c->RemoveFromParent(false);
    EXPECT_EQ(father->GetChildrenCount(), 1);
    EXPECT_EQ(c->GetParent(), nullptr);
}

// The name in from selects the start node: "root" means the root, and other text means b.
struct FindCase
{
    const char* from;
    const char* path;
    const char* expected; // name of the found transform's father chain via CalculateTransformPath, or null
};

TEST(TransformFind, PathsResolveThroughChildrenAndFathers)
{
    SceneBuilder scene;
    Transform* root = scene.Make("root");
    // Two children share the name "a" and only the second has a child b, so resolving "a/b" must
    // go on past the first match.
    scene.Make("a", root);
    Transform* second = scene.Make("a", root);
    Transform* b = scene.Make("b", second);
    scene.Make("c", b);
    scene.Make(".hidden", root);
    // An empty path yields the start node and a trailing slash is ignored. Going above the root
    // gives null, "ab" does not match part of a name, and ".hidden" is an ordinary name in spite
    // of its leading dot.
    const FindCase cases[] = {
        {"root", "a/b", "a/b"},     {"root", "a/b/c", "a/b/c"}, {"root", "", "root"},
        {"root", "..", nullptr},    {"root", "../a", nullptr},  {"b", "..", "a"},
        {"b", "../b/c", "a/b/c"},   {"root", "a/x", nullptr},   {"root", ".hidden", ".hidden"},
        {"root", "ab", nullptr},    {"root", "a/", "a"},
    };
    for (const FindCase& c : cases)
    {
        Transform* from = std::string(c.from) == "root" ? root : b;
        Transform* found = from->Find(c.path, false);
        if (c.expected == nullptr)
            EXPECT_EQ(found, nullptr) << c.path;
        else
        {
            ASSERT_NE(found, nullptr) << c.path;
            // The path from the root to itself is empty, so the root is given a readable name
            // here.
            const std::string path = found == root ? "root" : CalculateTransformPath(found, root);
            EXPECT_EQ(path, c.expected) << c.path;
        }
    }
    EXPECT_EQ(root->Find("a/b", false), b);
}

TEST(TransformFind, SceneSearchHonoursRootedPathsAndActivity)
{
    SceneBuilder scene;
    Transform* top = scene.Make("top");
    Transform* nestedA = scene.Make("a", top);
    Transform* nestedB = scene.Make("b", nestedA);
    // The scene search finds active objects only, so all three are activated before the first
    // query.
    for (Transform* t : {nestedB, nestedA, top})
        t->GetGameObjectPtr()->Activate();
    // A leading slash requires the first name to be that of a root object. Since a lies below top,
    // "/a/b" finds nothing, while "a/b" may start further down.
    EXPECT_EQ(FindTransformByPathInScene("/a/b"), nullptr);
    EXPECT_EQ(FindTransformByPathInScene("a/b"), nestedB);
    EXPECT_EQ(FindTransformByPathInScene("/top/a/b"), nestedB);
    EXPECT_EQ(FindTransformByPathInScene("/top/"), top);
    EXPECT_EQ(FindTransformByPathInScene("/"), nullptr);
    // An inactive object blocks both a search for its own name and a path that leads to it.
    nestedA->GetGameObjectPtr()->Deactivate(0);
    EXPECT_EQ(FindTransformByPathInScene("a"), nullptr);
    EXPECT_EQ(FindTransformByPathInScene("top/a"), nullptr);
    // The second argument limits Find to active objects; with false the inactive child is still
    // returned.
    EXPECT_EQ(top->Find("a", true), nullptr);
    EXPECT_EQ(top->Find("a", false), nestedA);
}

TEST(TransformPath, PathRunsFromBelowTheRootDown)
{
    SceneBuilder scene;
    Transform* top = scene.Make("top");
    Transform* a = scene.Make("a", top);
    Transform* b = scene.Make("b", a);
    Transform* c = scene.Make("c", b);
    // The root passed in is left out of the path, which makes the path of a node to itself empty.
    // A null root runs to the top and includes the topmost name.
    EXPECT_EQ(CalculateTransformPath(c, top), "a/b/c");
    EXPECT_EQ(CalculateTransformPath(c, c), "");
    EXPECT_EQ(CalculateTransformPath(b, nullptr), "top/a/b");
    // Depth counts the fathers above a node, so c has b, a and top.
    EXPECT_EQ(c->GetDepth(), 3);
    EXPECT_TRUE(c->IsChildOf(a));
    EXPECT_FALSE(a->IsChildOf(c));
}

TEST(TransformEuler, DegreesRoundTrip)
{
    SceneBuilder scene;
    Transform* t = scene.Make("t");
    // These angles stay clear of 90 degrees, where a rotation can be split into three angles in
    // more than one way and need not come back unchanged.
    t->SetLocalEulerAngles({30, 45, 60});
    EXPECT_TRUE(NearlyEqual(t->GetLocalEulerAngles(), {30, 45, 60}, 1e-3f));
    EXPECT_TRUE(NearlyEqual(t->TransformDirection(t->InverseTransformDirection({1, 2, 3})), {1, 2, 3}));
}
} // namespace

namespace
{
TEST(TransformMerge, ARectTransformTakesThePlaceChildrenAndPoseOfATransform)
{
    SceneBuilder scene;
    Transform* father = scene.Make("father");
    // Siblings on both sides show that the merged transform takes over index 1 and is not simply
    // added at the end.
    scene.Make("before", father);
    Transform* old = scene.Make("old", father);
    scene.Make("after", father);
    Transform* a = scene.Make("a", old);
    Transform* b = scene.Make("b", old);
    old->SetLocalTRS({3, 4, 5}, Quaternionf(0, 0.6f, 0, 0.8f), {2, 1, 1});
    RectTransform* rect = scene.MakeRect("rect");

    MergeTransformInto(old, rect, true);
    EXPECT_EQ(rect->GetParent(), father);
    ASSERT_EQ(father->GetChildrenCount(), 3);
    EXPECT_EQ(father->GetChild(1), rect);
    // The source is left empty, with neither father nor children, but it still belongs to the
    // scene, which destroys it.
    EXPECT_EQ(old->GetParent(), nullptr);
    EXPECT_EQ(old->GetChildrenCount(), 0);
    ASSERT_EQ(rect->GetChildrenCount(), 2);
    EXPECT_EQ(rect->GetChild(0), a);
    EXPECT_EQ(rect->GetChild(1), b);
    EXPECT_EQ(a->GetParent(), rect);
    EXPECT_TRUE(NearlyEqual(rect->GetLocalPosition(), {3, 4, 5}));
    // The layout follows the position taken over: x and y of (3, 4, 5) become the anchored
    // position.
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(3, 4));
    EXPECT_EQ(rect->GetLocalRotation(), Quaternionf(0, 0.6f, 0, 0.8f));
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(2, 1, 1));
    EXPECT_EQ(rect->GetScaleType(), kScaleNonUniform);
    // The merge leaves rotation and scale pending and does not flush them. The position bit is
    // masked out, so nothing is claimed about it.
    EXPECT_EQ(rect->GetPendingChanges() & (kChangedRotation | kChangedScale), kChangedRotation | kChangedScale);
    EXPECT_TRUE(father->CheckHierarchyConsistency());
}

TEST(TransformMerge, WithoutPoseATargetWithAFatherKeepsItAndSharedChildrenAreNotDoubled)
{
    SceneBuilder scene;
    Transform* first = scene.Make("first");
    Transform* second = scene.Make("second");
    Transform* source = scene.Make("source", first);
    Transform* target = scene.Make("target", second);
    Transform* child = scene.Make("child", source);
    target->SetLocalPosition({9, 9, 9});
    // The target already has a father, so it stays under second and keeps its own position. The
    // source still leaves first, and its child moves across.
    MergeTransformInto(source, target, false);
    EXPECT_EQ(first->GetChildrenCount(), 0);
    EXPECT_EQ(target->GetParent(), second);
    EXPECT_EQ(child->GetParent(), target);
    EXPECT_EQ(target->GetChildrenCount(), 1);
    EXPECT_TRUE(NearlyEqual(target->GetLocalPosition(), {9, 9, 9}));
    EXPECT_TRUE(second->CheckHierarchyConsistency());
}
} // namespace

namespace
{
// Leaves the object with two transforms at once, a state that lasts until CheckTransformComponents
// has picked one.
Transform* AddTransformComponent(GameObject* go, int classID)
{
    Transform* added = static_cast<Transform*>(CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault));
    go->AppendComponentNoNotify(added);
    return added;
}

TEST(TransformUniqueness, AnAddedRectTransformReplacesTheTransformInItsPlace)
{
    SceneBuilder scene;
    Transform* father = scene.Make("father");
    scene.Make("before", father);
    Transform* old = scene.Make("old", father);
    Transform* child = scene.Make("child", old);
    old->SetLocalTRS({3, 4, 5}, Quaternionf(0, 0.6f, 0, 0.8f), {2, 1, 1});
    // Fetched through old while old is still attached, because the check below removes it from the
    // object.
    GameObject* go = old->GetGameObjectPtr();
    Transform* rect = AddTransformComponent(go, kClassID_RectTransform);

    // The rectangle replaces the plain transform here although the later component is not
    // preferred.
    GameObject::CheckTransformComponents(go, false);
    ASSERT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(go->GetComponentAtIndex(0), rect);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(0), kClassID_RectTransform);
    EXPECT_EQ(father->GetChild(1), rect);
    EXPECT_EQ(child->GetParent(), rect);
    EXPECT_TRUE(NearlyEqual(rect->GetLocalPosition(), {3, 4, 5}));
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(2, 1, 1));
    EXPECT_TRUE(father->CheckHierarchyConsistency());
}

TEST(TransformUniqueness, TheKeptTransformEndsAtIndexZero)
{
    struct Case
    {
        const char* name;
        int first;
        int added;
        bool preferLater;
        int keptClass;
    } cases[] = {
        {"added Transform wins over a RectTransform", kClassID_RectTransform, kClassID_Transform, true, kClassID_Transform},
        {"RectTransform kept when the later is not preferred", kClassID_RectTransform, kClassID_Transform, false,
         kClassID_RectTransform},
        {"a second Transform merges into the first", kClassID_Transform, kClassID_Transform, true, kClassID_Transform},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SceneBuilder scene;
        Transform* first = scene.Make("go", nullptr, true, c.first == kClassID_RectTransform);
        // The child hangs from the first transform, so when the added one wins it has to be handed
        // over.
        Transform* child = scene.Make("child", first);
        GameObject* go = first->GetGameObjectPtr();
        Transform* added = AddTransformComponent(go, c.added);
        ASSERT_EQ(go->GetComponentCount(), 3); // transform, probe, added transform

        GameObject::CheckTransformComponents(go, c.preferLater);
        ASSERT_EQ(go->GetComponentCount(), 2);
        EXPECT_EQ(go->GetComponentClassIDAtIndex(0), c.keptClass);
        Transform* kept = static_cast<Transform*>(go->GetComponentAtIndex(0));
        // With equal classes the first transform is kept, even when the later is preferred.
        // Otherwise the kept class decides: in the first case it is not that of the first
        // transform, so the added one must be the survivor.
        EXPECT_EQ(kept, c.first == c.added || c.keptClass == c.first ? first : added);
        EXPECT_EQ(child->GetParent(), kept);
        // The component left at index 1 must be the probe, so neither transform class may appear
        // there.
        EXPECT_NE(go->GetComponentClassIDAtIndex(1), kClassID_Transform);
        EXPECT_NE(go->GetComponentClassIDAtIndex(1), kClassID_RectTransform);
    }
}
TEST(TransformConstruction, StartsWithEverythingPendingUnderTheCreatorsLabel)
{
    EnsureObjectModel();
    const struct
    {
        int classID;
        bool sendsChanges;
    } cases[] = {{kClassID_Transform, false}, {kClassID_RectTransform, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.classID);
        // Created without a game object or SceneBuilder, so the test has to destroy both
        // transforms itself. The label differs from the child's, which lets the checks below tell
        // whose label a child list took.
        Transform* t = static_cast<Transform*>(CreateObjectOfClass(c.classID, 0, kMemCulling, kCreateObjectDefault));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetPendingChanges(), kChangedPosition | kChangedRotation | kChangedScale);
        EXPECT_TRUE(t->GetHasChanged());
        EXPECT_FALSE(t->IsCacheValid());
        EXPECT_EQ(t->GetScaleType(), kNoScaleTransform);
        EXPECT_EQ(t->SendsTransformChangedMessage(), c.sendsChanges);
        EXPECT_EQ(t->GetParent(), nullptr);
        EXPECT_EQ(t->GetChildrenCount(), 0);
        Transform* child = static_cast<Transform*>(
            CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        t->LinkChild(child);
        EXPECT_EQ(t->GetChildren().label(), kMemCulling);
        EXPECT_EQ(child->GetChildren().label(), kMemBaseObject);

        // A reset marks the change for scripts, whatever they cleared.
        t->SetHasChanged(false);
        t->ResetToDefaults();
        EXPECT_TRUE(t->GetHasChanged());
        // Unlinked first, so that neither object is destroyed while the child is still in the
        // other's list.
        t->EraseChild(child);
        DestroyObjectNow(child);
        DestroyObjectNow(t);
    }
}
} // namespace
