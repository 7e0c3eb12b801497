/*
 * Casts rays and segments through small scenes of boxes and compares the colliders, points and ids
 * that come back with exact expectations. A test builds its boxes through the fixture's helpers
 * and queries at once, with no simulation step called after a change. The shared ray runs down the
 * z axis, so z positions decide what is hit, and the expected lists run from near to far, which is
 * also the order in which the boxes were made.
 */
#include "Runtime/Physics/PhysicsQueries.h"
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"

#include <cmath>

namespace
{
const Ray kDown = MakeRay(Vector3f(0, 0, 10), Vector3f(0, 0, -1));
constexpr int kAllLayers = -1;

std::vector<const Collider*> CollidersOf(const dynamic_array<RaycastHit>& hits)
{
    std::vector<const Collider*> colliders;
    for (const RaycastHit& hit : hits)
        colliders.push_back(hit.collider);
    return colliders;
}
} // namespace

using SceneQueries = PhysicsScene;

// Size times the parent's scale is (2, 2, -12); halved and with the sign dropped it gives (1, 1,
// 6), since half extents must stay positive.
TEST_F(SceneQueries, BoxHalfExtentsFollowTheWorldScale)
{
    GameObject& parent = Make("parent");
    TransformOf(parent).SetLocalScale(Vector3f(1.0f, 0.5f, -2.0f));
    GameObject& child = Make("child", &TransformOf(parent));
    BoxCollider& box = AddBox(child, Vector3f(2, 4, 6));
    physx::PxBoxGeometry geometry;
    ASSERT_NE(box.GetShape(), nullptr);
    box.GetShape()->getBoxGeometry(geometry);
    EXPECT_EQ(FromPx(geometry.halfExtents), Vector3f(1, 1, 6));

    // The existing shape follows the new size. A zero side becomes a tiny positive half extent,
    // because PhysX does not accept a box with a zero one.
    box.SetSize(Vector3f(0, 1, 1));
    box.GetShape()->getBoxGeometry(geometry);
    EXPECT_EQ(geometry.halfExtents.x, 1.1920929e-7f);
}

// The box spans x from 0 to 4 and y from 2.5 to 3.5, so the ray at (3.5, 3.25) lands inside it and
// the one at x = 4.01 passes just beyond its edge.
TEST_F(SceneQueries, FlatWidgetIsHitFaceOnAtTheRightPoint)
{
    // A widget's collider is fitted flat: no depth at all.
    BoxCollider& widget = MakeBox("widget", Vector3f(2, 3, 0), Vector3f(4, 1, 0));
    RaycastHit hit{};
    ASSERT_TRUE(GetPhysicsManager().Raycast(MakeRay(Vector3f(3.5f, 3.25f, 10), Vector3f(0, 0, -1)), INFINITY,
                                            kAllLayers, 0, hit));
    EXPECT_EQ(hit.collider, &widget);
    EXPECT_NEAR(hit.point.x, 3.5f, 1e-5f);
    EXPECT_NEAR(hit.point.y, 3.25f, 1e-5f);
    EXPECT_NEAR(hit.point.z, 0.0f, 1e-5f);
    EXPECT_NEAR(hit.distance, 10.0f, 1e-5f);
    EXPECT_EQ(hit.normal, Vector3f(0, 0, 1));
    EXPECT_EQ(hit.faceIndex, -1);
    RaycastHit miss{};
    EXPECT_FALSE(GetPhysicsManager().Raycast(MakeRay(Vector3f(4.01f, 3, 10), Vector3f(0, 0, -1)), INFINITY,
                                             kAllLayers, 0, miss));
}

// The ray starts at z = 10, the centre of the first box, which spans z from 9 to 11. The list
// query and the single query both have to pass over it.
TEST_F(SceneQueries, RayStartingInsideABoxDoesNotReportIt)
{
    BoxCollider& around = MakeBox("around", Vector3f(0, 0, 10), Vector3f(2, 2, 2));
    BoxCollider& below = MakeBox("below", Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    EXPECT_EQ(CollidersOf(GetPhysicsManager().RaycastAll(kDown, INFINITY, kAllLayers, 0)),
              (std::vector<const Collider*>{&below}));
    RaycastHit hit{};
    ASSERT_TRUE(GetPhysicsManager().Raycast(kDown, INFINITY, kAllLayers, 0, hit));
    EXPECT_EQ(hit.collider, &below);
    (void)around;
}

TEST_F(SceneQueries, ThreeHundredBoxesComeBackInDeliveryOrder)
{
    std::vector<const Collider*> expected;
    for (int i = 0; i < 300; ++i)
        expected.push_back(&MakeBox("row", Vector3f(0, 0, -1.0f - 2.0f * i), Vector3f(1, 1, 1)));
    const dynamic_array<RaycastHit>& hits = GetPhysicsManager().RaycastAll(kDown, INFINITY, kAllLayers, 0);
    EXPECT_EQ(CollidersOf(hits), expected);

    // A far box only a limitless ray reaches.
    BoxCollider& far = MakeBox("far", Vector3f(0, 0, -1e30f), Vector3f(1, 1, 1));
    // The infinite ray gains the box at -1e30, so its length must not be cut to a smaller limit. A
    // length of 1e29 covers the row but ends a tenth of the way there.
    EXPECT_EQ(GetPhysicsManager().RaycastAll(kDown, INFINITY, kAllLayers, 0).size(), 301u);
    EXPECT_EQ(GetPhysicsManager().RaycastAll(kDown, 1e29f, kAllLayers, 0).size(), 300u);
    (void)far;
}

TEST_F(SceneQueries, TriggerModesLayerMasksAndSilencedBodies)
{
    BoxCollider& trigger = MakeBox("trigger", Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    trigger.SetIsTrigger(true);
    BoxCollider& layerTwo = MakeBox("layer two", Vector3f(0, 0, -2), Vector3f(1, 1, 1), 2);
    GameObject& silent = Make("silent", nullptr, Vector3f(0, 0, -4));
    Rigidbody& body = AddBody(silent, true);
    BoxCollider& silenced = AddBox(silent);

    PhysicsManager& manager = GetPhysicsManager();
    struct Case
    {
        const char* name;
        bool queriesHitTriggers;
        // Mode 0 follows the manager's setting, 1 leaves triggers out and 2 takes them in whatever
        // the setting is; 7 falls back to mode 0.
        int triggerMode;
        // Bit n admits layer n: 0xFFFFFFFB has bit 2 cleared and drops the layer two box, while 4
        // is bit 2 alone.
        int mask;
        std::vector<const Collider*> expected;
    };
    const Case cases[] = {
        {"setting on, mode 0", true, 0, kAllLayers, {&trigger, &layerTwo, &silenced}},
        {"setting off, mode 0", false, 0, kAllLayers, {&layerTwo, &silenced}},
        {"setting on, mode 1 never", true, 1, kAllLayers, {&layerTwo, &silenced}},
        {"setting off, mode 2 always", false, 2, kAllLayers, {&trigger, &layerTwo, &silenced}},
        {"unknown mode counts as 0", false, 7, kAllLayers, {&layerTwo, &silenced}},
        {"mask without layer 2", true, 0, static_cast<int>(0xFFFFFFFBu), {&trigger, &silenced}},
        {"mask of layer 2 only", true, 0, 4, {&layerTwo}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager.SetQueriesHitTriggers(c.queriesHitTriggers);
        EXPECT_EQ(CollidersOf(manager.RaycastAll(kDown, INFINITY, c.mask, c.triggerMode)), c.expected);
    }
    manager.SetQueriesHitTriggers(true);

    body.SetDetectCollisions(false);
    EXPECT_EQ(CollidersOf(manager.RaycastAll(kDown, INFINITY, kAllLayers, 0)),
              (std::vector<const Collider*>{&trigger, &layerTwo}));
    // From z = -3 the layer two box, which ends at -2.5, is already behind the ray. The silenced
    // box is the one thing ahead, and it must not be found.
    RaycastHit hit{};
    ASSERT_TRUE(manager.Raycast(MakeRay(Vector3f(0, 0, -3), Vector3f(0, 0, -1)), INFINITY, kAllLayers, 0, hit) == false);
}

TEST_F(SceneQueries, KinematicPanelMovedThroughItsTransformIsHitAtOnce)
{
    GameObject& panel = Make("panel", nullptr, Vector3f(0, 0, 0));
    AddBody(panel, true);
    GameObject& button = Make("button", &TransformOf(panel), Vector3f(1, 0, 0));
    BoxCollider& box = AddBox(button, Vector3f(1, 1, 0));
    const Ray atOldPlace = MakeRay(Vector3f(1, 0, 10), Vector3f(0, 0, -1));
    const Ray atNewPlace = MakeRay(Vector3f(6, 2, 10), Vector3f(0, 0, -1));
    EXPECT_EQ(CollidersOf(GetPhysicsManager().RaycastAll(atOldPlace, INFINITY, kAllLayers, 0)),
              (std::vector<const Collider*>{&box}));

    // The button sits at (1, 0, 0) under the panel, so this takes it to (6, 2, 0). Just the
    // transform is written: a query that used a stale pose would still answer at the old place.
    TransformOf(panel).SetWorldPosition(Vector3f(5, 2, 0));
    EXPECT_TRUE(GetPhysicsManager().RaycastAll(atOldPlace, INFINITY, kAllLayers, 0).empty());
    EXPECT_EQ(CollidersOf(GetPhysicsManager().RaycastAll(atNewPlace, INFINITY, kAllLayers, 0)),
              (std::vector<const Collider*>{&box}));
}

TEST_F(SceneQueries, NotFiniteBoxIsNeverHit)
{
    BoxCollider& broken = MakeBox("broken", Vector3f(0, 0, 0), Vector3f(INFINITY, 1, 1));
    BoxCollider& nan = MakeBox("nan", Vector3f(0, 0, -2), Vector3f(1, NAN, 1));
    BoxCollider& fine = MakeBox("fine", Vector3f(0, 0, -4), Vector3f(1, 1, 1));
    EXPECT_EQ(CollidersOf(GetPhysicsManager().RaycastAll(kDown, INFINITY, kAllLayers, 0)),
              (std::vector<const Collider*>{&fine}));
    (void)broken;
    (void)nan;
}

TEST_F(SceneQueries, RaycastServiceAnswersThroughTheInterface)
{
    IRaycast* service = RaycastInterface();
    ASSERT_NE(service, nullptr);
    GameObject& holder = Make("holder");
    Rigidbody& body = AddBody(holder, true);
    GameObject& child = Make("child", &TransformOf(holder), Vector3f(0, 0, 0));
    AddBox(child);
    MakeBox("static", Vector3f(0, 0, -3), Vector3f(1, 1, 1));

    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    service->RaycastAll(kDown, kAllLayers, 0, hits, INFINITY);
    ASSERT_EQ(hits.size(), 2u);
    // The first collider is on the child, but its body is on the holder, and the body's object
    // wins. The static box has no body, so its own object is given.
    EXPECT_EQ(service->GetHitGameObject(hits[0]), &holder) << "the body's game object";
    EXPECT_EQ(service->GetHitGameObject(hits[1]), hits[1].collider->GetGameObjectPtr());
    (void)body;

    dynamic_array<SegmentRecord> segments(kMemTempAlloc);
    // Segment 0 meets the body's box first, at z = 0.5. Segment 1 passes beside both boxes.
    // Segment 2 starts below the body's box and meets the static one at -2.5.
    segments.push_back(SegmentRecord{0, {0, 0, 10}, {0, 0, -10}});
    segments.push_back(SegmentRecord{1, {5, 5, 10}, {5, 5, -10}});
    segments.push_back(SegmentRecord{2, {0, 0, -2}, {0, 0, -10}});
    SegmentHit out[3];
    ASSERT_EQ(service->BatchIntersectSegments(segments, out, kAllLayers, false, 0), 2);
    // Hits are packed without gaps for misses, so the second entry belongs to segment 2; the index
    // tells which segment was hit.
    EXPECT_EQ(out[0].index, 0);
    EXPECT_EQ(out[0].bodyInstanceID, body.GetInstanceID());
    EXPECT_NEAR(out[0].point.z, 0.5f, 1e-5f);
    EXPECT_EQ(out[1].index, 2);
    EXPECT_NEAR(out[1].point.z, -2.5f, 1e-5f);
    EXPECT_EQ(out[1].bodyInstanceID, out[1].colliderInstanceID) << "no body: the collider's own id";
    ASSERT_EQ(service->BatchIntersectSegments(segments, out, kAllLayers, true, 0), 2);
    EXPECT_NEAR(out[0].point.z, -2.5f, 1e-5f) << "static shapes only: the body's box is passed over";
}
