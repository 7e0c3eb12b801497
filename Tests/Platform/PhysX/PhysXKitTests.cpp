/*
 * Exercises the physics API end to end: creation and release, ray and overlap queries, stepping,
 * event delivery, cooking, meshes, height fields and character controllers. The fixture Kit builds
 * foundation, physics and scene over a counting allocator, a recording error callback and a
 * dispatcher that runs tasks in place, then releases them in reverse and expects no block left.
 * KitPairs swaps the scene for one with a layer filter, an event recorder, gravity of 10 and a
 * floor, so that a run of steps can be compared as a string of letters. Events arrive in
 * fetchResults, not in simulate, so logs are read after the fetch. The foundation, the creation
 * failure switch and the filter's call counter are shared by the whole process and have to be put
 * back before the next test.
 */
#include "Platform/PhysX/PxPhysicsAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

using namespace physx;

namespace
{
// Counts blocks that are out: up on allocate, down on deallocate, so zero after the last release
// means that each block came back. The counter is a plain int, which fits a dispatcher without
// worker threads.
class CountingAllocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++live;
        // PhysX expects 16-byte aligned blocks, and aligned_alloc wants a size that is a multiple
        // of the alignment, hence the rounding up: 20 bytes become 32, 16 stay 16.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* block) override
    {
        --live;
        std::free(block);
    }
    int live = 0;
};

// Keeps codes and messages in step, one entry each per report. Several tests clear codes alone to
// count afresh; from then on an index into codes no longer finds its text in messages.
class RecordingErrors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        // Stored as a std::string, so the text can still be read after the reporting call has
        // returned.
        messages.push_back(message);
    }
    std::vector<PxErrorCode::Enum> codes;
    std::vector<std::string> messages;
};

// Runs a task inside submitTask on the calling thread, so that the tests are deterministic and
// submitted can be checked right after the call that caused it.
class InlineDispatcher : public PxCpuDispatcher
{
public:
    void submitTask(PxBaseTask& task) override
    {
        ++submitted;
        // run comes before release: release tells the task system that the task is finished and
        // may let go of whatever waits for it.
        task.run();
        task.release();
    }
    // Zero workers says that no thread is there to run tasks in parallel; the submitting thread
    // does the work itself.
    PxU32 getWorkerCount() const override { return 0; }
    int submitted = 0;
};

// Suppresses no pair and leaves the pair flags as they were passed in, so it asks for no touch
// notifications. The event test on the plain scene therefore puts its reports into the queue by
// hand.
PxFilterFlags AcceptAll(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData, PxPairFlags&,
                        const void*, PxU32)
{
    return 0;
}

// Foundation, physics and one scene, released in reverse order; the allocator must end empty.
class Kit : public ::testing::Test
{
protected:
    // Each object is made from the one before it. A failed ASSERT here makes gtest skip the test
    // body but still run TearDown, which is why the pointers start as null and are tested there.
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        PxSceneDesc desc(physics->getTolerancesScale());
        // A scene description is valid only with a dispatcher and a filter shader, so both are set
        // before createScene.
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = &AcceptAll;
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
        // Borrows a material that the physics object already holds. Nothing in the fixture creates
        // it, and TearDown does not release it.
        physics->getMaterials(&material, 1);
    }
    // Scene, then physics, then foundation: a foundation refuses to go while a physics object is
    // alive, as the creation test shows.
    void TearDown() override
    {
        if (scene != nullptr)
            scene->release();
        if (physics != nullptr)
            physics->release();
        if (foundation != nullptr)
            foundation->release();
        // Counted after the foundation is gone, since up to then the kit may rightly hold blocks.
        // Actors that a test leaves in the scene are covered too: their memory must come back with
        // the owners.
        EXPECT_EQ(allocator.live, 0);
        // The failure switch outlives the objects, so it is put back to none for the next test.
        PxSetCreationFailure(PxCreationFailure::eNONE);
    }

    // Makes an actor with one box shape, adds it to the scene and returns the shape; the actor is
    // reached through getActor. The sizes are half extents, so (1, 1, 1) is a box two units wide.
    // The tag is stored as a bare pointer in userData and has to outlive the queries that read it.
    PxShape* AddBox(bool dynamic, const PxTransform& pose, const PxVec3& halfExtents, void* tag = nullptr)
    {
        // The casts give both branches of the conditional one type; pointers to the two actor
        // classes have none in common by themselves.
        PxRigidActor* actor = dynamic ? static_cast<PxRigidActor*>(physics->createRigidDynamic(pose))
                                      : static_cast<PxRigidActor*>(physics->createRigidStatic(pose));
        PxShape* shape = actor->createShape(PxBoxGeometry(halfExtents), *material);
        shape->userData = tag;
        scene->addActor(*actor);
        return shape;
    }

    // Members of the fixture, not locals of SetUp: the foundation and the scene go on using these
    // three until TearDown has released them, and the fixture object is destroyed after that.
    CountingAllocator allocator;
    RecordingErrors errors;
    InlineDispatcher dispatcher;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxMaterial* material = nullptr;
};

// Touch delivery as the engine's all-hits callback sees it: one entry per processTouches call.
struct CollectingCallback : PxRaycastCallback
{
    // Room for 128 touches per batch. The base class is constructed before this array, so its
    // constructor may take the address but must not read the hits.
    PxRaycastHit buffer[128];
    std::vector<PxU32> batches;
    std::vector<PxRaycastHit> hits;
    int finalized = 0;
    CollectingCallback() : PxRaycastCallback(buffer, 128) {}
    // True asks the query to go on with the next batch; false would end it. The hits are copied
    // out first because the same buffer is filled again.
    PxAgain processTouches(const PxRaycastHit* touchHits, PxU32 count) override
    {
        batches.push_back(count);
        hits.insert(hits.end(), touchHits, touchHits + count);
        return true;
    }
    void finalizeQuery() override { ++finalized; }
};

// Asks for static and dynamic shapes without the pre- and post-filter flags, so queries with this
// data call no filter.
const PxQueryFilterData kAllShapes(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC);
constexpr PxHitFlags kHitFlags = 15;

// The unit quaternion of a turn about an axis. The axis must have length 1, otherwise the result
// is no pure rotation. For a quarter turn about z it gives (0, 0, 0.7071, 0.7071).
PxQuat AxisAngle(const PxVec3& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return PxQuat(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}
} // namespace

// Needs no fixture, because it makes and refuses the very objects that the fixture would already
// hold. The steps build on each other: the foundation made in the middle serves all the checks
// after it.
TEST(KitCreation, RefusesWrongVersionsFailureSwitchAndSecondObjects)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION + 1, allocator, errors), nullptr);
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_PARAMETER);

    // The switch makes a creation that is otherwise correct return null. Setting it again replaces
    // the earlier choice, so with physics and extensions switched off the foundation can be made.
    PxSetCreationFailure(PxCreationFailure::eFOUNDATION);
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr);
    PxSetCreationFailure(PxCreationFailure::ePHYSICS | PxCreationFailure::eEXTENSIONS);
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr) << "one foundation per process";
    EXPECT_EQ(PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale()), nullptr);
    PxSetCreationFailure(PxCreationFailure::eNONE);

    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    ASSERT_NE(physics, nullptr);
    EXPECT_TRUE(PxInitExtensions(*physics));
    PxMaterial* first = nullptr;
    ASSERT_EQ(physics->getMaterials(&first, 1), 1u);
    EXPECT_EQ(first->getStaticFriction(), 0.6f);
    EXPECT_EQ(first->getDynamicFriction(), 0.6f);
    EXPECT_EQ(first->getRestitution(), 0.0f);

    // Release in the wrong order is refused and reported, never a dangling kit.
    errors.codes.clear();
    // The physics object is still alive, so this release does nothing but report. The codes were
    // cleared just before, since the refusals above may have left some. Afterwards both objects
    // still work, and the proper order of extensions, physics and foundation succeeds.
    foundation->release();
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_OPERATION);
    PxCloseExtensions();
    physics->release();
    foundation->release();
    EXPECT_EQ(PxGetFoundation(), nullptr);
    EXPECT_EQ(allocator.live, 0) << "every kit block came from the allocator callback and went back";
}

// A negative step is an invalid parameter and gives one report. Under a mask that leaves that code
// out it stays silent, and the count of 1 afterwards shows that the masked report was dropped, not
// held back.
TEST_F(Kit, ErrorLevelMasksReports)
{
    foundation->setErrorLevel(PxErrorCode::eDEBUG_INFO);
    scene->simulate(-1.0f);
    EXPECT_TRUE(errors.codes.empty());
    foundation->setErrorLevel(PxErrorCode::eMASK_ALL);
    scene->simulate(-1.0f);
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_PARAMETER);
}

TEST_F(Kit, RayAgainstOneBox)
{
    // So thin that 10 - thin rounds to 10 as a float. The flat box must still be hit from the
    // front although its two faces are almost the same plane.
    const float thin = 1.1920929e-7f;
    struct Case
    {
        const char* name;
        PxTransform pose;
        PxVec3 halfExtents;
        PxVec3 origin;
        PxVec3 direction;
        float maxDistance;
        bool hit;
        float distance;
        PxVec3 normal;
    };
    const PxVec3 down(0, 0, -1);
    // Distances run from the origin to the nearest face: from z = 5 to the face at z = 1 is 4, so
    // a limit of 3.9 misses. Turned by 90 degrees about y, the half extent 3 lies along z and the
    // ray from z = 10 travels 7. The ray at x = 2.51 passes the widget's edge at 2.5 by a
    // hundredth. Extents that are infinite or NaN give no hit.
    const Case cases[] = {
        {"front face", PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 1, 1), PxVec3(0, 0, 5), down, 100, true, 4, PxVec3(0, 0, 1)},
        {"beyond max distance", PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 1, 1), PxVec3(0, 0, 5), down, 3.9f, false, 0, {}},
        {"behind the origin", PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 1, 1), PxVec3(0, 0, 5), PxVec3(0, 0, 1), 100, false, 0, {}},
        {"thin widget face-on", PxTransform(PxVec3(2, 3, -10)), PxVec3(0.5f, 0.25f, thin), PxVec3(2.4f, 3.2f, 0), down, 100, true, 10 - thin, PxVec3(0, 0, 1)},
        {"thin widget just outside", PxTransform(PxVec3(2, 3, -10)), PxVec3(0.5f, 0.25f, thin), PxVec3(2.51f, 3, 0), down, 100, false, 0, {}},
        {"parallel inside the slab", PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 1, 1), PxVec3(-5, 0.5f, 0.5f), PxVec3(1, 0, 0), 100, true, 4, PxVec3(-1, 0, 0)},
        {"parallel outside the slab", PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 1, 1), PxVec3(-5, 1.5f, 0), PxVec3(1, 0, 0), 100, false, 0, {}},
        {"rotated 90 degrees about y", PxTransform(PxVec3(0, 0, 0), AxisAngle(PxVec3(0, 1, 0), 1.5707964f)), PxVec3(3, 1, 1), PxVec3(0, 0, 10), down, 100, true, 7, PxVec3(0, 0, 1)},
        {"not finite", PxTransform(PxVec3(0, 0, 0)), PxVec3(INFINITY, 1, 1), PxVec3(0, 0, 5), down, 100, false, 0, {}},
        {"NaN extent", PxTransform(PxVec3(0, 0, 0)), PxVec3(1, NAN, 1), PxVec3(0, 0, 5), down, 100, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRaycastHit hit;
        const PxU32 count = PxGeometryQuery::raycast(c.origin, c.direction, PxBoxGeometry(c.halfExtents), c.pose,
                                                     c.maxDistance, 7, 1, &hit);
        // Fatal, because after a wrong count the fields of hit mean nothing. For an expected miss
        // there is nothing more to compare.
        ASSERT_EQ(count, c.hit ? 1u : 0u);
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-5f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-5f);
        // The hit point is rebuilt from origin, direction and distance, which works because the
        // directions in the table have length 1.
        const PxVec3 expected = c.origin + c.direction * c.distance;
        EXPECT_NEAR((hit.position - expected).magnitude(), 0.0f, 1e-5f);
        // All bits set means that no face index is given. A triangle mesh does give one, as the
        // mesh test checks.
        EXPECT_EQ(hit.faceIndex, 0xFFFFFFFFu);
    }
}

// An origin inside the box is a hit at once: distance 0, the position is the origin itself and the
// normal is the reversed direction. Here that is (0, -1, 0), not the normal of the nearest face,
// which would point along x.
TEST_F(Kit, RayStartingInsideReportsDistanceZeroFacingBack)
{
    PxRaycastHit hit;
    ASSERT_EQ(PxGeometryQuery::raycast(PxVec3(0.5f, 0, 0), PxVec3(0, 1, 0), PxBoxGeometry(PxVec3(1, 1, 1)),
                                       PxTransform(), 10, 7, 1, &hit),
              1u);
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.position, PxVec3(0.5f, 0, 0));
    EXPECT_EQ(hit.normal, PxVec3(0, -1, 0));
}

TEST_F(Kit, AllHitsStreamThroughTheBufferInDistanceOrder)
{
    // 300 boxes along -z, created far to near; two more share one place (a tie).
    for (int i = 299; i >= 0; --i)
        AddBox(false, PxTransform(PxVec3(0, 0, -1.0f - i)), PxVec3(0.5f, 0.5f, 0.1f));
    // Both stand nearer than the 300 others, so they come first although they were created last.
    // Being equally far, they must keep the order in which they were created.
    PxShape* tieA = AddBox(true, PxTransform(PxVec3(0, 0, -0.5f)), PxVec3(0.5f, 0.5f, 0.1f));
    PxShape* tieB = AddBox(true, PxTransform(PxVec3(0, 0, -0.5f)), PxVec3(0.5f, 0.5f, 0.1f));

    CollectingCallback callback;
    // The largest float as the limit sets no practical end to the ray, and the limit itself must
    // not upset the arithmetic.
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, -1), PX_MAX_F32, callback, kHitFlags, kAllShapes));
    // 302 hits through a buffer of 128: two full batches make 256, and 46 remain. finalizeQuery
    // comes once for the whole query, not once per batch.
    EXPECT_EQ(callback.batches, (std::vector<PxU32>{128, 128, 46}));
    EXPECT_EQ(callback.finalized, 1);
    EXPECT_EQ(callback.nbTouches, 0u) << "a consumed buffer counts as empty";
    ASSERT_EQ(callback.hits.size(), 302u);
    EXPECT_EQ(callback.hits[0].shape, tieA);
    EXPECT_EQ(callback.hits[1].shape, tieB);
    for (size_t i = 1; i < callback.hits.size(); ++i)
        EXPECT_LE(callback.hits[i - 1].distance, callback.hits[i].distance) << i;
}

// Five boxes are on the ray but the buffer has room for three and does not ask for more. The first
// touch is the nearest: the box at z = -2 has its face at -1.9.
TEST_F(Kit, FixedBufferKeepsWhatFitsAndStops)
{
    for (int i = 0; i < 5; ++i)
        AddBox(false, PxTransform(PxVec3(0, 0, -2.0f - i)), PxVec3(0.5f, 0.5f, 0.1f));
    PxRaycastHit touches[3];
    PxRaycastBuffer buffer(touches, 3);
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, -1), 100, buffer, kHitFlags, kAllShapes));
    EXPECT_EQ(buffer.getNbTouches(), 3u);
    EXPECT_NEAR(buffer.getTouch(0).distance, 1.9f, 1e-5f);
}

namespace
{
// Drops shapes whose user data is the tag "skip", makes "block" shapes blocking, and drops
// hits at distance 0 after the fact.
struct TagFilter : PxQueryFilterCallback
{
    // Chooses per shape before its hit is accepted: none drops it, block hides what lies behind,
    // touch collects it. Tags are compared as text, so two arrays with the same letters count as
    // equal; a shape without a tag is a touch.
    PxQueryHitType::Enum preFilter(const PxFilterData& data, const PxShape* shape, const PxRigidActor*,
                                   PxHitFlags&) override
    {
        // Keeps the value of the latest call, so the test can see that the words of the query's
        // filter data arrive here unchanged.
        seenWord = data.word1;
        const char* tag = static_cast<const char*>(shape->userData);
        if (tag != nullptr && std::string(tag) == "skip")
            return PxQueryHitType::eNONE;
        if (tag != nullptr && std::string(tag) == "block")
            return PxQueryHitType::eBLOCK;
        return PxQueryHitType::eTOUCH;
    }
    // The cast holds for ray hits, which carry a distance; an overlap hit has none, so this filter
    // does not fit overlap queries. It never answers block, so the blocking test leaves the
    // post-filter flag out.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        ++postCalls;
        return static_cast<const PxLocationHit&>(hit).distance > 0.0f ? PxQueryHitType::eTOUCH : PxQueryHitType::eNONE;
    }
    PxU32 seenWord = 0;
    int postCalls = 0;
};
} // namespace

TEST_F(Kit, FiltersAndQueryFlagsChooseShapes)
{
    // userData is a pointer to non-const, which a string literal does not convert to. Being
    // static, the array also outlives the shape that points to it.
    static char skip[] = "skip";
    PxShape* kept = AddBox(false, PxTransform(PxVec3(0, 0, -2)), PxVec3(0.5f, 0.5f, 0.1f));
    AddBox(false, PxTransform(PxVec3(0, 0, -3)), PxVec3(0.5f, 0.5f, 0.1f), skip);
    PxShape* dynamic = AddBox(true, PxTransform(PxVec3(0, 0, -4)), PxVec3(0.5f, 0.5f, 0.1f));
    PxShape* noQuery = AddBox(false, PxTransform(PxVec3(0, 0, -5)), PxVec3(0.5f, 0.5f, 0.1f));
    // Replaces the whole flag set, which takes the query flag away: rays no longer consider this
    // shape, and the filter is not asked about it either.
    noQuery->setFlags(PxShapeFlag::eSIMULATION_SHAPE);
    AddBox(false, PxTransform(PxVec3(0, 0, 0)), PxVec3(0.5f, 0.5f, 0.5f)); // holds the origin

    // Five shapes, two results. The pre-filter drops the one tagged "skip" and the query passes
    // over the non-query shape. The other three are met and reach the post-filter, hence three
    // calls, and there the box around the origin falls out for its distance of 0.
    TagFilter filter;
    CollectingCallback all;
    const PxQueryFilterData withFilters(PxFilterData(0, 7, 0, 0), 15);
    scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, -1), 100, all, kHitFlags, withFilters, &filter);
    ASSERT_EQ(all.hits.size(), 2u) << "skipped, non-query and zero-distance shapes are gone";
    EXPECT_EQ(all.hits[0].shape, kept);
    EXPECT_EQ(all.hits[1].shape, dynamic);
    EXPECT_EQ(filter.seenWord, 7u) << "the query's own words reach the filter";
    EXPECT_EQ(filter.postCalls, 3) << "post-filter only for shapes the ray met";

    // The same scene and filter without the dynamic flag: the box at z = -4 is gone and the static
    // one at -2 is left.
    CollectingCallback staticOnly;
    scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, -1), 100, staticOnly, kHitFlags,
                   PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER),
                   &filter);
    ASSERT_EQ(staticOnly.hits.size(), 1u);
    EXPECT_EQ(staticOnly.hits[0].shape, kept);
}

// The shapes stand at -2 (touch), -4 (block), -5 (touch) and -6 (block). The block at -4 wins, the
// touch in front of it is kept and the one behind it is dropped. The farther block is created
// first, so taking the first block found would fail.
TEST_F(Kit, NearestBlockHidesTouchesBehindIt)
{
    static char block[] = "block";
    PxShape* nearTouch = AddBox(false, PxTransform(PxVec3(0, 0, -2)), PxVec3(0.5f, 0.5f, 0.1f));
    AddBox(false, PxTransform(PxVec3(0, 0, -6)), PxVec3(0.5f, 0.5f, 0.1f), block);
    PxShape* nearBlock = AddBox(false, PxTransform(PxVec3(0, 0, -4)), PxVec3(0.5f, 0.5f, 0.1f), block);
    AddBox(false, PxTransform(PxVec3(0, 0, -5)), PxVec3(0.5f, 0.5f, 0.1f));
    TagFilter filter;
    CollectingCallback callback;
    scene->raycast(PxVec3(0, 0, 1), PxVec3(0, 0, -1), 100, callback, kHitFlags,
                   PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER), &filter);
    ASSERT_TRUE(callback.hasBlock);
    EXPECT_EQ(callback.block.shape, nearBlock);
    ASSERT_EQ(callback.hits.size(), 1u);
    EXPECT_EQ(callback.hits[0].shape, nearTouch);

    // A buffer without room for touches holds just the block. With no filter to tell the shapes
    // apart the nearest one becomes it, which is now the shape that was a touch before.
    PxRaycastBuffer single;
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 1), PxVec3(0, 0, -1), 100, single, kHitFlags, kAllShapes));
    ASSERT_TRUE(single.hasBlock) << "without a touch buffer every hit blocks";
    EXPECT_EQ(single.block.shape, nearTouch);
}

// A box stands in the path of both rays, so the misses come from the refusal. A direction of
// length 2 is not shortened to 1 but reported, and so is a NaN in the origin.
TEST_F(Kit, BadRaysAreReportedAndFindNothing)
{
    AddBox(false, PxTransform(PxVec3(0, 0, -2)), PxVec3(1, 1, 1));
    PxRaycastBuffer buffer;
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, -2), 100, buffer, kHitFlags, kAllShapes));
    EXPECT_FALSE(scene->raycast(PxVec3(NAN, 0, 0), PxVec3(0, 0, -1), 100, buffer, kHitFlags, kAllShapes));
    EXPECT_FALSE(buffer.hasBlock);
    EXPECT_EQ(errors.codes, (std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_PARAMETER, PxErrorCode::eINVALID_PARAMETER}));
}

TEST_F(Kit, KinematicPosesReachQueriesAtOnceAndTargetsAtFetch)
{
    // The numbers to follow are x positions. The shape sits 3 beside its body: with the body at 0
    // it is hit at 3, after setGlobalPose to 10 at once at 13, and the old place is empty.
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, -2)));
    PxShape* shape = body->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.1f)), *material);
    shape->setLocalPose(PxTransform(PxVec3(3, 0, 0)));
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    scene->addActor(*body);

    PxRaycastBuffer buffer;
    EXPECT_TRUE(scene->raycast(PxVec3(3, 0, 0), PxVec3(0, 0, -1), 100, buffer, kHitFlags, kAllShapes))
        << "the shape sits at actor pose x local pose";
    body->setGlobalPose(PxTransform(PxVec3(10, 0, -2)));
    EXPECT_FALSE(scene->raycast(PxVec3(3, 0, 0), PxVec3(0, 0, -1), 100, buffer, kHitFlags, kAllShapes));
    EXPECT_TRUE(scene->raycast(PxVec3(13, 0, 0), PxVec3(0, 0, -1), 100, buffer, kHitFlags, kAllShapes));

    // Unlike setGlobalPose, a target changes nothing until a step has run and its results are
    // fetched. Then the body stands at 20 and its shape at 23.
    body->setKinematicTarget(PxTransform(PxVec3(20, 0, -2)));
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(10, 0, -2)) << "a target waits for the step";
    scene->simulate(0.02f);
    scene->fetchResults(true);
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(20, 0, -2));
    EXPECT_TRUE(scene->raycast(PxVec3(23, 0, 0), PxVec3(0, 0, -1), 100, buffer, kHitFlags, kAllShapes));
    // Moving or growing the shape itself is seen at once too.
    shape->setLocalPose(PxTransform(PxVec3(-3, 0, 0)));
    EXPECT_TRUE(scene->raycast(PxVec3(17, 0, 0), PxVec3(0, 0, -1), 100, buffer, kHitFlags, kAllShapes));
    // With the local offset -3 the shape's centre is at 17. A half width of 5 makes it reach from
    // 12 to 22, so the ray at 21.5 hits; with the old half width of 0.5 it ended at 17.5.
    shape->setGeometry(PxBoxGeometry(PxVec3(5, 0.5f, 0.1f)));
    EXPECT_TRUE(scene->raycast(PxVec3(21.5f, 0, 0), PxVec3(0, 0, -1), 100, buffer, kHitFlags, kAllShapes));
    PxTransform target;
    EXPECT_FALSE(body->getKinematicTarget(target)) << "the target is used up";

    // Targets belong to kinematic bodies. Once the flag is off, setting one is reported as an
    // invalid operation, and the count of 1 shows that none of the calls before it raised a
    // report.
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, false);
    body->setKinematicTarget(PxTransform(PxVec3(0, 0, 0)));
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_OPERATION);
}

namespace
{
// A task that just notes that it ran. The test keeps it on the stack, so its last reference has to
// be dropped before the function ends.
struct FlagTask : PxLightCpuTask
{
    void run() override { done = true; }
    const char* getName() const override { return "flag"; }
    bool done = false;
};
} // namespace

TEST_F(Kit, CompletionTaskReachesTheDispatcherAfterTheCallersReference)
{
    FlagTask task;
    // Gives the task its first reference, held by the test. simulate adds its own and drops it
    // when the step is done, so the task cannot start until removeReference brings the count to
    // zero. The dispatcher then runs it within that call, and done can be read right away.
    task.setContinuation(*scene->getTaskManager(), nullptr);
    scene->simulate(0.02f, &task);
    EXPECT_EQ(dispatcher.submitted, 0) << "the caller still holds its reference";
    task.removeReference();
    EXPECT_EQ(dispatcher.submitted, 1);
    EXPECT_TRUE(task.done);
}

// Counts actors per type as they come and go. After the dynamic actor has been taken out and
// released, the static one is the single actor left for both types together.
TEST_F(Kit, ActorListsAndRelease)
{
    AddBox(false, PxTransform(), PxVec3(1, 1, 1));
    PxShape* dynamicShape = AddBox(true, PxTransform(), PxVec3(1, 1, 1));
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), 1u);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 1u);
    // Read before the detach, since afterwards the shape no longer belongs to this actor and
    // cannot lead to it.
    PxRigidActor* actor = dynamicShape->getActor();
    actor->detachShape(*dynamicShape);
    EXPECT_EQ(actor->getNbShapes(), 0u);
    scene->removeActor(*actor);
    EXPECT_EQ(actor->getScene(), nullptr);
    actor->release();
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC | PxActorTypeSelectionFlag::eRIGID_STATIC), 1u);
}

TEST_F(Kit, WorldBoundsOfARotatedBox)
{
    // A quarter turn about z swaps the half extents 1 and 2: x runs over 5 ± 2, from 3 to 7, and y
    // over ± 1, while z keeps its 3. The last argument scales the bounds, and 1 leaves them as
    // they are.
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(
        PxBoxGeometry(PxVec3(1, 2, 3)), PxTransform(PxVec3(5, 0, 0), AxisAngle(PxVec3(0, 0, 1), 1.5707964f)), 1.0f);
    EXPECT_NEAR(bounds.minimum.x, 3.0f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.x, 7.0f, 1e-5f);
    EXPECT_NEAR(bounds.minimum.y, -1.0f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.z, 3.0f, 1e-5f);
    // An infinite extent gives empty bounds instead of endless ones, so such a shape meets
    // nothing.
    EXPECT_TRUE(PxGeometryQuery::getWorldBounds(PxBoxGeometry(PxVec3(INFINITY, 1, 1)), PxTransform()).isEmpty());
}

// The query box covers x from 0 to 2. The first box ends at 1 and the third begins at 1.5, so both
// meet it; the one around 10 does not.
TEST_F(Kit, OverlapFindsShapesWhoseBoundsMeetTheBox)
{
    PxShape* a = AddBox(false, PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 1, 1));
    AddBox(false, PxTransform(PxVec3(10, 0, 0)), PxVec3(1, 1, 1));
    PxShape* c = AddBox(true, PxTransform(PxVec3(2.5f, 0, 0)), PxVec3(1, 1, 1));
    PxOverlapHit touches[4];
    PxOverlapBuffer buffer(touches, 4);
    scene->overlap(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(1, 0, 0)), buffer, kAllShapes);
    ASSERT_EQ(buffer.getNbTouches(), 2u);
    EXPECT_EQ(buffer.getTouch(0).shape, a);
    EXPECT_EQ(buffer.getTouch(1).shape, c);
}

TEST_F(Kit, MassAndInertiaOfBoxes)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform());
    PxShape* box = body->createShape(PxBoxGeometry(PxVec3(1, 2, 3)), *material);
    box->setLocalPose(PxTransform(PxVec3(0, 1, 0)));
    // With mass 6 the factor m/3 is 2: 2 * (4 + 9) = 26, 2 * (1 + 9) = 20 and 2 * (1 + 4) = 10.
    // The values are sorted before comparing, since the order of the principal axes is not
    // promised.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 6.0f));
    EXPECT_EQ(body->getMass(), 6.0f);
    EXPECT_NEAR((body->getCMassLocalPose().p - PxVec3(0, 1, 0)).magnitude(), 0.0f, 1e-5f);
    // m/3 (hy^2 + hz^2), m/3 (hx^2 + hz^2), m/3 (hx^2 + hy^2): 26, 20, 10 in some axis order.
    PxVec3 inertia = body->getMassSpaceInertiaTensor();
    std::vector<float> sorted{inertia.x, inertia.y, inertia.z};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[0], 10.0f, 1e-3f);
    EXPECT_NEAR(sorted[1], 20.0f, 1e-3f);
    EXPECT_NEAR(sorted[2], 26.0f, 1e-3f);

    // A second, equal box 2 units along x: centre of mass between them, parallel-axis shift.
    PxShape* second = body->createShape(PxBoxGeometry(PxVec3(1, 2, 3)), *material);
    second->setLocalPose(PxTransform(PxVec3(2, 1, 0)));
    PxShape* trigger = body->createShape(PxBoxGeometry(PxVec3(9, 9, 9)), *material);
    // Without the simulation flag a shape adds no mass. If this one counted, its half extents of 9
    // would swamp the two boxes and none of the values below would hold.
    trigger->setFlags(PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
    // The two boxes are equal, so each takes 3 of the 6. Their centres at x = 0 and 2 put the
    // centre of mass at 1, and each is 1 away from it, which adds 6 * 1 about y and about z and
    // nothing about x.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 6.0f));
    EXPECT_NEAR((body->getCMassLocalPose().p - PxVec3(1, 1, 0)).magnitude(), 0.0f, 1e-5f);
    inertia = body->getMassSpaceInertiaTensor();
    sorted = {inertia.x, inertia.y, inertia.z};
    std::sort(sorted.begin(), sorted.end());
    // About x: 26; about y: 20 + 6; about z: 10 + 6.
    EXPECT_NEAR(sorted[0], 16.0f, 1e-3f);
    EXPECT_NEAR(sorted[1], 26.0f, 1e-3f);
    EXPECT_NEAR(sorted[2], 26.0f, 1e-3f);
    body->release();
}

// --- simulation, reports, cooking, extensions --------------------------------------------------

TEST_F(Kit, StepIntegratesAwakeMovingBodiesOnly)
{
    // One step of 0.1 over five bodies, each showing one rule. They have no shapes, so nothing
    // collides and the values follow from the integration alone.
    scene->setGravity(PxVec3(0, -10, 0));
    // The body joins the scene before it is returned, so that forces and putToSleep act on a body
    // that is already there.
    auto body = [&](const PxVec3& at) {
        PxRigidDynamic* b = physics->createRigidDynamic(PxTransform(at));
        b->setMass(2.0f);
        scene->addActor(*b);
        return b;
    };
    PxRigidDynamic* falling = body(PxVec3(0, 0, 0));
    PxRigidDynamic* pushed = body(PxVec3(10, 0, 0));
    pushed->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    pushed->setLinearDamping(5.0f);
    pushed->addForce(PxVec3(4, 0, 0), PxForceMode::eFORCE);
    pushed->addForce(PxVec3(0, 0, 1), PxForceMode::eIMPULSE);
    PxRigidDynamic* spinning = body(PxVec3(20, 0, 0));
    spinning->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    // Cleared so that the spin is not slowed: at pi radians a second the step turns the body by
    // 0.314, and the y part of its quaternion is the sine of half of that, about 0.156.
    spinning->setAngularDamping(0.0f);
    spinning->setAngularVelocity(PxVec3(0, 3.14159265f, 0));
    PxRigidDynamic* kinematic = body(PxVec3(30, 0, 0));
    kinematic->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxRigidDynamic* sleeping = body(PxVec3(40, 0, 0));
    sleeping->putToSleep();

    const float dt = 0.1f;
    scene->simulate(dt);
    scene->fetchResults(true);
    // The velocity becomes -1 and the position -0.1. Moving by the old velocity first would leave
    // the body at 0.
    EXPECT_FLOAT_EQ(falling->getLinearVelocity().y, -10.0f * dt);
    EXPECT_FLOAT_EQ(falling->getGlobalPose().p.y, -10.0f * dt * dt) << "velocity first, then the pose";
    // Force / mass over dt, the impulse / mass at once, then damping 1 - 5 dt.
    EXPECT_FLOAT_EQ(pushed->getLinearVelocity().x, (4.0f / 2.0f) * dt * 0.5f);
    // In numbers: the force gives 4 / 2 * 0.1 = 0.2 and the impulse 1 / 2 = 0.5; damping of 5 over
    // 0.1 seconds then halves both, to 0.1 and 0.25. The impulse is not multiplied by the step.
    EXPECT_FLOAT_EQ(pushed->getLinearVelocity().z, (1.0f / 2.0f) * 0.5f);
    EXPECT_EQ(pushed->getLinearVelocity().y, 0.0f) << "gravity disabled";
    // A force is used up by the step; to push on, it has to be added again before the next one.
    EXPECT_EQ(pushed->getAccumulatedForce(), PxVec3()) << "forces last one step";
    const PxQuat turn = spinning->getGlobalPose().q;
    EXPECT_NEAR(turn.y, std::sin(3.14159265f * dt * 0.5f), 1e-6f);
    EXPECT_EQ(kinematic->getGlobalPose().p, PxVec3(30, 0, 0)) << "kinematic bodies go only to targets";
    EXPECT_EQ(sleeping->getGlobalPose().p, PxVec3(40, 0, 0)) << "sleeping bodies stay";
    EXPECT_EQ(sleeping->getLinearVelocity(), PxVec3());
}

namespace
{
// Writes each callback as a line of text, so that order, counts and flags can be compared as one
// list. The arguments belong to the caller during the callback, so values are written down and no
// pointers are kept.
struct RecordingEvents : PxSimulationEventCallback
{
    void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            log.push_back("break");
        (void)constraints;
    }
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count) override
    {
        log.push_back("contact " + std::to_string(count) + " flags " + std::to_string(header.flags));
        for (PxU32 i = 0; i < count; ++i)
        {
            // Room for four points, more than the test queues per pair. A pair without points
            // prints an impulse of 0 instead of reading an unset entry.
            PxContactPairPoint points[4];
            const PxU32 n = pairs[i].extractContacts(points, 4);
            log.push_back("points " + std::to_string(n) + " impulse " + std::to_string(n ? points[0].impulse.y : 0.0f) +
                          " flags " + std::to_string(pairs[i].flags));
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            log.push_back("trigger " + std::to_string(pairs[i].status) + " flags " + std::to_string(pairs[i].flags));
    }
    std::vector<std::string> log;
};
} // namespace

TEST_F(Kit, InjectedReportsArriveAtFetchWithRemovedShapesFlagged)
{
    RecordingEvents events;
    // The callback is a local of this test, so it is taken off the scene in the last line:
    // TearDown releases the scene after the local is gone.
    scene->setSimulationEventCallback(&events);
    PxShape* zone = AddBox(false, PxTransform(), PxVec3(1, 1, 1));
    PxShape* visitor = AddBox(true, PxTransform(), PxVec3(1, 1, 1));
    PxShape* leaving = AddBox(true, PxTransform(PxVec3(5, 0, 0)), PxVec3(1, 1, 1));
    PxTriggerPair trigger;
    trigger.triggerShape = zone;
    trigger.otherShape = visitor;
    trigger.status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    scene->queueTriggerReport(trigger);
    trigger.otherShape = leaving;
    trigger.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
    scene->queueTriggerReport(trigger);

    PxContactPairPoint point;
    point.impulse = PxVec3(0, 2, 0);
    PxContactPairHeader header;
    header.actors[0] = visitor->getActor();
    header.actors[1] = zone->getActor();
    // Two pairs share one point and differ in the impulse flag. The first prints the impulse 2,
    // the second 0, because impulses are handed out only with the flag set.
    PxContactPair pairs[2];
    pairs[0].shapes[0] = visitor;
    pairs[0].shapes[1] = zone;
    pairs[0].contactPoints = &point;
    pairs[0].contactCount = 1;
    pairs[0].flags = PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
    pairs[1] = pairs[0];
    pairs[1].flags = 0;
    scene->queueContactReport(header, pairs, 2);
    point.impulse = PxVec3(0, 99, 0); // the queue keeps its own copy
    PxConstraintInfo broken;
    scene->queueConstraintBreak(broken);
    // Two triggers, one contact report and one break. A contact report counts once however many
    // pairs it carries.
    EXPECT_EQ(scene->getNbQueuedReportsInternal(), 4u);

    // Released between queueing and delivery. The report still arrives, marked as having lost its
    // other shape, so that a receiver knows not to follow that pointer.
    leaving->getActor()->release();
    scene->simulate(0.02f);
    EXPECT_TRUE(events.log.empty()) << "nothing before the results are fetched";
    scene->fetchResults(true);
    // The number after "trigger" is the status: 4 is printed for the found report and 16 for the
    // lost one. The impulse of 2 rather than 99 shows the queue's copy at work.
    const std::vector<std::string> expected{
        "trigger 4 flags 0",
        "trigger 16 flags 2", // the other shape was removed with its actor
        "contact 2 flags 0",
        "points 1 impulse 2.000000 flags 4",
        "points 1 impulse 0.000000 flags 0", // no impulses without the flag
        "break",
    };
    EXPECT_EQ(events.log, expected);
    EXPECT_EQ(scene->getNbQueuedReportsInternal(), 0u);
    events.log.clear();
    scene->simulate(0.02f);
    scene->fetchResults(true);
    EXPECT_TRUE(events.log.empty()) << "each report is delivered once";

    // A contact whose actor left the scene is flagged as deleted.
    PxShape* other = AddBox(true, PxTransform(PxVec3(9, 0, 0)), PxVec3(1, 1, 1));
    // Header and pair are changed together, so both name the new actor and its shape. After its
    // release the deletion shows in the header's flags, which print as 4.
    header.actors[0] = other->getActor();
    pairs[0].shapes[0] = other;
    scene->queueContactReport(header, pairs, 1);
    other->getActor()->release();
    scene->simulate(0.02f);
    scene->fetchResults(true);
    ASSERT_FALSE(events.log.empty());
    EXPECT_EQ(events.log[0], "contact 1 flags 4");
    scene->setSimulationEventCallback(nullptr);
}

namespace
{
// One vector serves as the output of cooking and the input of mesh creation. Writing appends and
// does not move position, so a freshly written sink is read from its start; a second read needs
// position set back to 0.
struct ByteSink : PxOutputStream, PxInputStream
{
    PxU32 write(const void* src, PxU32 count) override
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + count);
        return count;
    }
    PxU32 read(void* dest, PxU32 count) override
    {
        // Near the end a read gives what is left and returns that count: with 10 bytes, position 8
        // and a request for 4, it copies 2. The position never passes the size, so the unsigned
        // difference cannot wrap.
        const PxU32 n = std::min<PxU32>(count, PxU32(bytes.size() - position));
        std::memcpy(dest, bytes.data() + position, n);
        position += n;
        return n;
    }
    std::vector<uint8_t> bytes;
    size_t position = 0;
};
} // namespace

TEST_F(Kit, CookedMeshesReadBackAndBadDescriptionsAreRefused)
{
    // One cooking object serves both mesh kinds. Cooking writes bytes into a sink, and the physics
    // object builds the mesh from those bytes in a separate call.
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
    ASSERT_NE(cooking, nullptr);
    const PxVec3 points[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const PxU16 indices[6] = {0, 1, 2, 0, 2, 3};
    PxTriangleMeshDesc desc;
    desc.points = {points, sizeof(PxVec3), 4};
    // The stride of 6 bytes is three 16-bit indices, and the flag set on the next line has to
    // agree with it. Read as 32-bit indices, the same array would be overrun.
    desc.triangles = {indices, 6, 2};
    desc.flags = PxMeshFlag::e16_BIT_INDICES | PxMeshFlag::eFLIPNORMALS;
    ByteSink sink;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, sink));
    PxTriangleMesh* mesh = physics->createTriangleMesh(sink);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNbTriangles(), 2u);
    // Flipping the normals swaps the second and third index of a triangle, so 0, 1, 2 is stored as
    // 0, 2, 1.
    EXPECT_EQ(mesh->getTriangles()[1], 2u) << "flipped winding";
    EXPECT_EQ(mesh->getTrianglesRemap()[1], 1u) << "identity remap";
    mesh->release();

    PxConvexMeshDesc hull;
    hull.points = {points, sizeof(PxVec3), 4};
    ByteSink hullBytes;
    ASSERT_TRUE(cooking->cookConvexMesh(hull, hullBytes));
    EXPECT_EQ(physics->createTriangleMesh(hullBytes), nullptr) << "convex bytes are no triangle mesh";
    // The refused attempt has already read from the sink, so it is wound back before the right
    // reader gets the bytes.
    hullBytes.position = 0;
    PxConvexMesh* convex = physics->createConvexMesh(hullBytes);
    ASSERT_NE(convex, nullptr);
    EXPECT_EQ(convex->getNbVertices(), 4u);
    convex->release();

    // Index 9 with four points. The description is refused before anything is written, so the sink
    // stays empty and no half mesh can be read back.
    const PxU16 outside[3] = {0, 1, 9};
    desc.triangles = {outside, 6, 1};
    ByteSink refused;
    EXPECT_FALSE(cooking->cookTriangleMesh(desc, refused)) << "an index past the points";
    EXPECT_TRUE(refused.bytes.empty());
    // Three points span a plane at most; a hull needs four.
    hull.points.count = 3;
    EXPECT_FALSE(cooking->cookConvexMesh(hull, refused)) << "too few points for a hull";
    // One report for each refusal: the hull bytes read as a triangle mesh, the index out of range
    // and the hull with three points.
    EXPECT_EQ(errors.codes.size(), 3u);
    cooking->release();
}

TEST_F(Kit, ControllerManagersLiveWithTheirOwnersAndClothIsNotAvailable)
{
    // The kit counts its live managers: one after creation and none after release.
    PxControllerManager* manager = PxCreateControllerManager(*scene);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(&manager->getScene(), scene);
    EXPECT_EQ(PxGetNbControllerManagersInternal(), 1u);
    manager->release();
    EXPECT_EQ(PxGetNbControllerManagersInternal(), 0u);

    // Cloth creation answers null with a report instead of failing later, so a caller can test the
    // pointer. The message is checked because invalid operation alone would not say what was
    // refused.
    PxClothMeshDesc desc;
    EXPECT_EQ(PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0)), nullptr);
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_OPERATION);
    EXPECT_NE(errors.messages[0].find("cloth is not available"), std::string::npos);
}

// --- pairs the kit finds itself -------------------------------------------------------------------

namespace
{
// A layer table as the engine's shader reads it: word0's low byte is the layer, and layers 1 and 2
// ignore each other. Counts its calls per pair so a test sees that each new pair is filtered once.
struct LayerTable
{
    // Static because a scene takes its filter shader as a plain function without an object. The
    // count therefore runs on from test to test until KitPairs::SetUp sets it to 0.
    static int calls;
    static PxFilterFlags Shader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1,
                                PxFilterData d1, PxPairFlags& flags, const void*, PxU32)
    {
        ++calls;
        // Just the low byte of word0 is the layer, so the higher bits may differ without changing
        // the answer. Both orders are tested since either shape of a pair may come first.
        const PxU32 l0 = d0.word0 & 0xFF, l1 = d1.word0 & 0xFF;
        if ((l0 == 1 && l1 == 2) || (l0 == 2 && l1 == 1))
            return PxFilterFlag::eSUPPRESS;
        // One trigger is enough to make the pair a trigger pair, which reports enter and exit and
        // is not solved. Other pairs ask for enter, stay, exit and contact points; without those
        // notify flags PairEvents would get no contact calls.
        if ((a0 | a1) & PxFilterObjectFlag::eTRIGGER)
            flags = PxPairFlag::eTRIGGER_DEFAULT;
        else
            flags = PxPairFlag::eCONTACT_DEFAULT | PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS |
                    PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eNOTIFY_CONTACT_POINTS;
        return PxFilterFlag::eDEFAULT;
    }
};
int LayerTable::calls = 0;

// Contact and trigger events, one letter each per step: E(nter), S(tay), X (exit); T/U for a
// trigger's enter/exit.
struct PairEvents : PxSimulationEventCallback
{
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader&, const PxContactPair* pairs, PxU32 count) override
    {
        // log grows with each pair, while points, impulse and lastShapes are overwritten and
        // describe the last pair reported. Tests that read them keep a single touching pair.
        for (PxU32 i = 0; i < count; ++i)
        {
            if (pairs[i].events & PxPairFlag::eNOTIFY_TOUCH_FOUND)
                log += 'E';
            if (pairs[i].events & PxPairFlag::eNOTIFY_TOUCH_PERSISTS)
                log += 'S';
            if (pairs[i].events & PxPairFlag::eNOTIFY_TOUCH_LOST)
                log += 'X';
            // Sized to the pair's own count, so a lost touch without points leaves the vector
            // empty.
            points.resize(pairs[i].contactCount);
            pairs[i].extractContacts(points.data(), pairs[i].contactCount);
            // Set back for each pair, so a report without impulses reads as zero and not as the
            // sum of the one before.
            impulse = PxVec3();
            if (pairs[i].flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES)
                for (const PxContactPairPoint& point : points)
                    impulse = impulse + point.impulse;
            // Kept for comparing addresses. After a touch that ended with its shapes, these
            // pointers may name shapes that are gone.
            lastShapes[0] = pairs[i].shapes[0];
            lastShapes[1] = pairs[i].shapes[1];
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            // Any status other than found is written as U, an exit.
            log += pairs[i].status == PxPairFlag::eNOTIFY_TOUCH_FOUND ? 'T' : 'U';
            triggerShape = pairs[i].triggerShape;
        }
    }
    std::string log;
    std::vector<PxContactPairPoint> points;
    PxVec3 impulse; // the last contact report's, summed over its points
    PxShape* lastShapes[2] = {nullptr, nullptr};
    PxShape* triggerShape = nullptr;
};

class KitPairs : public Kit
{
protected:
    // The base scene is given up because its filter shader was fixed when it was made. The new
    // scene goes into the same member, so the base TearDown releases it.
    void SetUp() override
    {
        Kit::SetUp();
        scene->release();
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = &LayerTable::Shader;
        // events is a member of the fixture and so outlives the scene, which TearDown releases; it
        // need not be taken off first.
        desc.simulationEventCallback = &events;
        desc.gravity = PxVec3(0, -10, 0);
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
        LayerTable::calls = 0;
        // Centre at -0.5 with half height 0.5 puts the top of the floor at y = 0, so a unit box
        // rests with its centre at 0.5. The floor reaches 10 to each side; tests that want to be
        // clear of it go beyond x = 20.
        floor = AddBox(false, PxTransform(PxVec3(0, -0.5f, 0)), PxVec3(10, 0.5f, 10));
    }
    // A unit cube with its layer in word0. The layer is set after the actor joined the scene but
    // before any step, and since pairs are filtered during a step the first decision already sees
    // it. Layer 0 meets all layers in the table.
    PxRigidDynamic* Drop(const PxVec3& at, PxU32 layer)
    {
        PxShape* shape = AddBox(true, PxTransform(at), PxVec3(0.5f, 0.5f, 0.5f));
        shape->setSimulationFilterData(PxFilterData(layer, 0, 0, 0));
        return static_cast<PxRigidDynamic*>(shape->getActor());
    }
    // One letter per step with any event, '.' for a step without.
    std::string Steps(int count)
    {
        std::string steps;
        for (int i = 0; i < count; ++i)
        {
            // Cleared before the step, so the log holds the letters of that step alone. A step
            // with two events adds two letters, so the string can be longer than the number of
            // steps.
            events.log.clear();
            scene->simulate(1.0f / 60.0f);
            scene->fetchResults(true);
            steps += events.log.empty() ? std::string(".") : events.log;
        }
        return steps;
    }
    // Folds repeated letters into one: "...ESSSS.." becomes ".ES.". It hides how long each phase
    // lasted, which the tests do not want to pin down.
    static std::string Squeeze(const std::string& steps)
    {
        std::string out;
        for (char c : steps)
            if (out.empty() || out.back() != c)
                out += c;
        return out;
    }

    PairEvents events;
    PxShape* floor = nullptr;
};
} // namespace

TEST_F(KitPairs, ABoxDroppedOnTheFloorEntersOnceStaysWhileRestingAndExitsWhenLifted)
{
    // The box starts half a unit above the floor and lands after about a third of a second; 120
    // steps are two seconds, enough to land, rest and fall asleep.
    PxRigidDynamic* box = Drop(PxVec3(0, 1.0f, 0), 0);
    const std::string fall = Steps(120);
    // Once it has rested for the wake counter's time it sleeps, and a sleeping pair reports no stays.
    EXPECT_EQ(Squeeze(fall), ".ES.") << fall;
    EXPECT_TRUE(box->isSleeping());
    // Needed beside the squeezed string, in which an enter repeated in the next step would fold
    // into one letter.
    EXPECT_EQ(std::count(fall.begin(), fall.end(), 'E'), 1);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.02f) << "the floor holds the box";
    EXPECT_NEAR(box->getLinearVelocity().y, 0.0f, 0.2f);
    ASSERT_FALSE(events.points.empty()) << "points come with the touch";
    for (const PxContactPairPoint& point : events.points)
    {
        // The normal points from the second shape to the first.
        const float up = events.lastShapes[0] == floor ? -1.0f : 1.0f;
        EXPECT_NEAR(point.normal.y, up, 1e-3f);
        EXPECT_NEAR(point.position.y, 0.0f, 0.03f);
        // The points must lie under the box's bottom face, which reaches 0.5 to each side, and not
        // somewhere else on the wide floor.
        EXPECT_LE(std::fabs(point.position.x), 0.5f + 1e-3f);
    }
    EXPECT_EQ(LayerTable::calls, 1) << "one new pair, filtered once";

    // Lifting ends the touch with one X, and then there is silence: the fall from 5 takes longer
    // than the steps that follow. The velocity is cleared so that the box starts from rest.
    box->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
    box->setLinearVelocity(PxVec3());
    EXPECT_EQ(Steps(1), "X");
    EXPECT_EQ(Steps(2), "..");
}

TEST_F(KitPairs, ContactReportsCarryTheImpulseTheirSolveApplied)
{
    PxRigidDynamic* box = Drop(PxVec3(0, 1.0f, 0), 0);
    box->setMass(2.0f);
    float speed = 0.0f;
    std::string steps;
    // Steps one at a time and keeps the speed from before each step, because the landing step
    // itself already changes it. The bound of 60 ends the loop if no touch comes, and the ASSERT
    // then prints the letters.
    while (steps.find('E') == std::string::npos && steps.size() < 60)
    {
        speed = -box->getLinearVelocity().y;
        steps += Steps(1);
    }
    ASSERT_EQ(steps.back(), 'E') << steps;
    // The landing takes the fall's momentum (and this step's gravity); the floor is shapes[0], so
    // the impulse on it points down.
    EXPECT_NEAR(events.impulse.y, -2.0f * (speed + 10.0f / 60.0f), 0.05f);
    EXPECT_NEAR(events.impulse.x, 0.0f, 1e-4f);
    // Resting, each step's touch holds the weight for the step.
    Steps(5);
    EXPECT_EQ(Steps(1), "S");
    // At rest the impulse is weight times step: 2 * 10 / 60, about 0.33. The steps before it let
    // the landing settle.
    EXPECT_NEAR(events.impulse.y, -2.0f * 10.0f / 60.0f, 0.02f);
}

TEST_F(KitPairs, ATriggerReportsEnterAndExitWithoutACollisionResponse)
{
    PxShape* trigger = AddBox(false, PxTransform(PxVec3(20, 3, 0)), PxVec3(2, 0.5f, 2));
    // The simulation flag goes off before the trigger flag goes on, since PhysX does not allow a
    // shape to have both.
    trigger->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    trigger->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    // Beyond the floor's edge, so the box can fall freely through the trigger, which fills y from
    // 2.5 to 3.5. In 60 steps it drops about 5 units and leaves below. Triggers report no stays,
    // hence a dot between T and U.
    PxRigidDynamic* box = Drop(PxVec3(20, 5, 0), 0);
    const std::string fall = Steps(60);
    EXPECT_EQ(Squeeze(fall), ".T.U.") << fall;
    EXPECT_EQ(events.triggerShape, trigger);
    // Free fall for the whole second: the trigger never pushed back.
    EXPECT_NEAR(box->getLinearVelocity().y, -10.0f, 1e-3f);
}

TEST_F(KitPairs, LayersTheTableIgnoresReportNothingAndPassThrough)
{
    // Layers 1 and 2 ignore each other. Free of the floor the box falls about 5 units in the
    // second, well below -1, and the single filter call shows that a suppressed pair is not judged
    // again at each step.
    floor->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxRigidDynamic* box = Drop(PxVec3(0, 1.0f, 0), 2);
    EXPECT_EQ(Squeeze(Steps(60)), ".");
    EXPECT_LT(box->getGlobalPose().p.y, -1.0f) << "no response either";
    EXPECT_EQ(LayerTable::calls, 1);
}

TEST_F(KitPairs, CreatingAndDestroyingBodiesReturnsTheKitsMemory)
{
    // TearDown checks that every block came back; the steps make the pairs and their records.
    for (int round = 0; round < 10; ++round)
    {
        std::vector<PxRigidDynamic*> bodies;
        // Ten columns 1.1 apart and 100 rows one unit apart; i / 10 is an integer division and
        // gives the row. The lowest row starts 0.1 inside the floor and the rows touch, so the
        // first step already has many contacts to record.
        for (int i = 0; i < 1000; ++i)
            bodies.push_back(Drop(PxVec3(float(i % 10) * 1.1f - 5, 0.4f + float(i / 10), 0), 0));
        Steps(1);
        // Half of the bodies go between two steps, so the next step has to drop pairs whose
        // partner remains. The others go without a step after them, which leaves their records to
        // the next round or to the release of the scene.
        for (size_t i = 0; i < bodies.size(); i += 2)
            bodies[i]->release();
        Steps(1);
        for (size_t i = 1; i < bodies.size(); i += 2)
            bodies[i]->release();
    }
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
}

TEST_F(KitPairs, BoxesSpheresAndCapsulesRestOnTheFloorWithTheirAnalyticContacts)
{
    // A sphere touches the floor in the point below its centre; a capsule lying along x on the
    // segment below its axis; a box in its bottom face.
    struct Case
    {
        const char* why;
        PxGeometryType::Enum type;
        PxVec3 at;
        PxVec3 reach; // how far from below the centre the points may lie
    } cases[] = {{"box", PxGeometryType::eBOX, PxVec3(2, 1, -1), PxVec3(0.501f, 0, 0.501f)},
                 {"sphere", PxGeometryType::eSPHERE, PxVec3(-3, 1, 2), PxVec3(0.01f, 0, 0.01f)},
                 {"capsule", PxGeometryType::eCAPSULE, PxVec3(4, 1, 3), PxVec3(0.501f, 0, 0.01f)}};
    for (const Case& c : cases)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(c.at));
        // The three sizes are chosen so that each centre comes to rest at 0.5: a sphere of radius
        // 0.5, a capsule of radius 0.5 lying along x with half height 0.5, and a unit cube.
        PxShape* shape = c.type == PxGeometryType::eSPHERE    ? body->createShape(PxSphereGeometry(0.5f), *material)
                         : c.type == PxGeometryType::eCAPSULE ? body->createShape(PxCapsuleGeometry(0.5f, 0.5f), *material)
                                                              : body->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material);
        ASSERT_NE(shape, nullptr) << c.why;
        EXPECT_EQ(shape->getGeometryType(), c.type);
        scene->addActor(*body);
        const std::string steps = Steps(90);
        EXPECT_EQ(Squeeze(steps), ".ES.") << c.why << " " << steps << ": stays until it sleeps";
        EXPECT_NEAR(body->getGlobalPose().p.y, 0.5f, 0.02f) << c.why;
        ASSERT_FALSE(events.points.empty()) << c.why;
        EXPECT_EQ(events.lastShapes[0], floor) << c.why << ": the older shape comes first";
        for (const PxContactPairPoint& point : events.points)
        {
            EXPECT_NEAR(point.normal.y, -1.0f, 1e-3f) << c.why << ": from the second shape to the first";
            EXPECT_NEAR(point.position.y, 0.0f, 0.03f) << c.why;
            EXPECT_NEAR(point.separation, 0.0f, 0.03f) << c.why;
            EXPECT_LE(std::fabs(point.position.x - c.at.x), c.reach.x) << c.why;
            EXPECT_LE(std::fabs(point.position.z - c.at.z), c.reach.z) << c.why;
        }
        if (c.type == PxGeometryType::eSPHERE)
            EXPECT_EQ(events.points.size(), 1u) << "one point for a sphere on a plane face";
        // The step after the release takes up the exit report, which would otherwise stand at the
        // start of the next case's letters.
        body->release();
        Steps(1);
    }
}

TEST_F(Kit, RaysAndBoundsOfASphere)
{
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 5)));
    PxShape* ball = actor->createShape(PxSphereGeometry(2.0f), *material);
    ASSERT_NE(ball, nullptr);
    scene->addActor(*actor);
    PxSphereGeometry sphere;
    EXPECT_TRUE(ball->getSphereGeometry(sphere));
    EXPECT_EQ(sphere.radius, 2.0f);
    PxBoxGeometry box;
    // Asking for the wrong kind of geometry returns false, so a caller can find the kind by
    // trying.
    EXPECT_FALSE(ball->getBoxGeometry(box)) << "not a box";
    const PxBounds3 bounds = ball->getWorldBoundsInternal();
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(bounds.minimum[axis], PxVec3(-2, -2, 3)[axis], 1e-3f);
        EXPECT_NEAR(bounds.maximum[axis], PxVec3(2, 2, 7)[axis], 1e-3f);
    }

    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(1, 0, -5), PxVec3(0, 0, 1), 100, hit, PxHitFlag::eDEFAULT, PxQueryFilterData()));
    // The ray runs one unit beside the centre of a sphere of radius 2 and meets it sqrt(4 - 1),
    // about 1.73, before the centre plane. The plane is 10 away, so the distance is about 8.27,
    // and the normal is the offset divided by the radius: (0.5, 0, -0.87).
    const float depth = std::sqrt(4.0f - 1.0f);
    EXPECT_NEAR(hit.block.distance, 10.0f - depth, 1e-4f);
    EXPECT_NEAR(hit.block.normal.x, 0.5f, 1e-4f);
    EXPECT_NEAR(hit.block.normal.z, -depth / 2.0f, 1e-4f);
    EXPECT_FALSE(scene->raycast(PxVec3(2.1f, 0, -5), PxVec3(0, 0, 1), 100, hit, PxHitFlag::eDEFAULT,
                                PxQueryFilterData()))
        << "a ray past the rim misses";
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 5), PxVec3(1, 0, 0), 100, hit, PxHitFlag::eDEFAULT, PxQueryFilterData()));
    EXPECT_EQ(hit.block.distance, 0.0f) << "from inside, at distance 0 as for boxes";
    EXPECT_EQ(actor->createShape(PxSphereGeometry(-1.0f), *material), nullptr) << "a radius must be positive";
}

TEST_F(Kit, RaysAndBoundsOfACapsule)
{
    // Along x: a cylinder of radius 1 from x = -2 to 2, capped by half spheres, turned a quarter
    // about z so that its axis runs along y.
    const PxQuat quarter(0, 0, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f));
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 5), quarter));
    PxShape* capsule = actor->createShape(PxCapsuleGeometry(1.0f, 2.0f), *material);
    ASSERT_NE(capsule, nullptr);
    scene->addActor(*actor);
    PxCapsuleGeometry geometry;
    ASSERT_TRUE(capsule->getCapsuleGeometry(geometry));
    EXPECT_EQ(geometry.radius, 1.0f);
    EXPECT_EQ(geometry.halfHeight, 2.0f);
    const PxBounds3 bounds = capsule->getWorldBoundsInternal();
    // Along its axis the capsule reaches half height plus radius, 2 + 1 = 3; across it, just the
    // radius 1.
    EXPECT_NEAR(bounds.maximum.y, 3.0f, 1e-3f);
    EXPECT_NEAR(bounds.maximum.x, 1.0f, 1e-3f);

    // From z = -5 to the side at z = 4 is 9; from y = 10 to the tip at y = 3 is 7. The ray past
    // the rim runs through a corner of the bounds, at x = 0.9 and y = 3, where the round cap has
    // already curved away, so a test of the bounds alone would fail this case.
    struct Case
    {
        const char* why;
        PxVec3 origin, dir;
        bool hits;
        float distance;
        PxVec3 normal;
    } cases[] = {
        {"the side", PxVec3(0, 1.5f, -5), PxVec3(0, 0, 1), true, 9.0f, PxVec3(0, 0, -1)},
        {"down the axis onto the cap", PxVec3(0, 10, 5), PxVec3(0, -1, 0), true, 7.0f, PxVec3(0, 1, 0)},
        {"past the cap's rim", PxVec3(0.9f, 3.0f, -5), PxVec3(0, 0, 1), false, 0, PxVec3()},
        {"from inside", PxVec3(0, 0, 5), PxVec3(1, 0, 0), true, 0.0f, PxVec3(-1, 0, 0)},
        {"beside it", PxVec3(1.01f, 0, -5), PxVec3(0, 0, 1), false, 0, PxVec3()},
    };
    for (const Case& c : cases)
    {
        PxRaycastBuffer hit;
        EXPECT_EQ(scene->raycast(c.origin, c.dir, 100, hit, PxHitFlag::eDEFAULT, PxQueryFilterData()), c.hits) << c.why;
        // The fields of block hold a result only after a hit; when a hit was expected and is
        // missing, the expectation above has already failed.
        if (!c.hits || !hit.hasBlock)
            continue;
        EXPECT_NEAR(hit.block.distance, c.distance, 1e-4f) << c.why;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(hit.block.normal[axis], c.normal[axis], 1e-4f) << c.why;
    }
    EXPECT_EQ(actor->createShape(PxCapsuleGeometry(1.0f, -1.0f), *material), nullptr) << "a negative half height";
}

TEST_F(KitPairs, AStaticTriggerMovedOverABodyAndAwayReportsEnterAndExit)
{
    // Static shapes move only when told: the collision world must follow the new pose.
    PxShape* trigger = AddBox(false, PxTransform(PxVec3(30, 0, 0)), PxVec3(1, 1, 1));
    trigger->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    trigger->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    // The box floats at (0, 5, 0) without gravity, so the trigger's two moves are the sole cause
    // of the events. Each gives one letter in the first step after it and nothing in the second.
    PxRigidDynamic* box = Drop(PxVec3(0, 5, 0), 0);
    box->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    EXPECT_EQ(Steps(2), "..");
    trigger->getActor()->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
    EXPECT_EQ(Steps(2), "T.");
    trigger->getActor()->setGlobalPose(PxTransform(PxVec3(0, 5, 30)));
    EXPECT_EQ(Steps(2), "U.");
}

TEST_F(KitPairs, NewFilterDataOrFlagsRefilterTheShapesPairs)
{
    PxRigidDynamic* box = Drop(PxVec3(0, 0.5f, 0), 0);
    // Awake throughout: each new decision meets a body the step moves.
    box->setSleepThreshold(0.0f);
    // Drop returns the body, but filter data and flags are set on the shape, so the shape is
    // fetched from it.
    PxShape* boxShape = nullptr;
    box->getShapes(&boxShape, 1);
    // The box is placed right on the floor, so the touch begins in the first step and the letters
    // have no dot in front.
    EXPECT_EQ(Squeeze(Steps(10)), "ES");
    EXPECT_EQ(LayerTable::calls, 1);
    // Layers that ignore each other: the touch is lost and the floor lets go.
    floor->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    // Both layers are changed before the next step, which judges the pair once by 1 and 2. The old
    // touch ends with an X although the shapes have not moved apart.
    boxShape->setSimulationFilterData(PxFilterData(2, 0, 0, 0));
    EXPECT_EQ(Steps(1), "X");
    EXPECT_EQ(Squeeze(Steps(5)), ".");
    EXPECT_LT(box->getGlobalPose().p.y, 0.5f);
    // Back on a layer the floor meets while they overlap: a new touch, and the floor holds again.
    boxShape->setSimulationFilterData(PxFilterData(0, 0, 0, 0));
    // While it was ignored the box sank a little into the floor. The new touch has to push it back
    // up to 0.5 and not just hold it where it is.
    EXPECT_EQ(Squeeze(Steps(30)), "ES");
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.02f);
    // Becoming a trigger makes the pair a trigger pair in the same step (triggers are delivered
    // before contacts).
    boxShape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    // The contact pair ends and a trigger pair begins in one step, so that single step writes two
    // letters.
    boxShape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    EXPECT_EQ(Steps(1), "TX");
}

TEST_F(KitPairs, FrictionStopsASlidingBoxWhereCoulombSays)
{
    // Sliding at 2 m/s on the floor: the friction of the pair (the mean of the two materials'
    // dynamic friction) takes mu g of speed a second, so it stops after v^2 / (2 mu g).
    struct Case
    {
        float friction;
        float travel; // after one second
    } cases[] = {{0.0f, 2.0f}, {0.2f, 4.0f / (2 * 0.2f * 10)}, {0.6f, 4.0f / (2 * 0.6f * 10)}};
    for (const Case& c : cases)
    {
        PxMaterial* slippery = physics->createMaterial(c.friction, c.friction, 0.0f);
        // Both shapes get the same material, so the mean for the pair is the friction of the case.
        floor->setMaterials(&slippery, 1);
        PxRigidDynamic* box = Drop(PxVec3(0, 0.5f, 0), 0);
        PxShape* shape = nullptr;
        box->getShapes(&shape, 1);
        shape->setMaterials(&slippery, 1);
        // Lets the contact settle first; the push then starts from a box that is carried by the
        // floor and feels friction from its first step.
        Steps(5);
        box->setLinearVelocity(PxVec3(2, 0, 0));
        const float start = box->getGlobalPose().p.x;
        Steps(60);
        EXPECT_NEAR(box->getGlobalPose().p.x - start, c.travel, 0.05f) << "friction " << c.friction;
        EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.02f) << "friction " << c.friction;
        box->release();
        // The floor goes back to the fixture's material before this one is released, and the box
        // that used it is gone already.
        floor->setMaterials(&material, 1);
        slippery->release();
    }
}

TEST_F(KitPairs, RestitutionBouncesAboveTheThresholdOnly)
{
    // Dropped from 1 m above the floor, the box meets it at about sqrt(2 g h) and leaves at
    // restitution times that; below the bounce threshold it stays down.
    struct Case
    {
        float restitution;
        float threshold;
        float leaving;
    } cases[] = {{0.5f, 0.2f, 0.5f * std::sqrt(20.0f)}, {0.0f, 0.2f, 0.0f}, {0.5f, 10.0f, 0.0f}};
    for (const Case& c : cases)
    {
        scene->setBounceThresholdVelocity(c.threshold);
        PxMaterial* bouncy = physics->createMaterial(0.6f, 0.6f, c.restitution);
        PxRigidDynamic* box = Drop(PxVec3(0, 1.5f, 0), 0);
        PxShape* shape = nullptr;
        box->getShapes(&shape, 1);
        shape->setMaterials(&bouncy, 1);
        std::string steps;
        // Stops at the landing step, so the velocity is read before gravity eats into the bounce.
        // The landing speed comes in steps of 10 / 60, which the wide tolerance allows for.
        while (steps.find('E') == std::string::npos && steps.size() < 60)
            steps += Steps(1);
        EXPECT_NEAR(box->getLinearVelocity().y, c.leaving, 0.35f) << steps;
        box->release();
        bouncy->release();
    }
}

TEST_F(KitPairs, AStackOfTenBoxesStandsOnTheFloor)
{
    // Each box pushed down by the one above is pushed back by the one below within the step.
    std::vector<PxRigidDynamic*> boxes;
    // A gap of 0.001 between the boxes lets the stack settle without starting in overlap. After
    // five seconds box i must stand near 0.5 + i, so the lowest one carries nine others without
    // sinking, and x must not drift.
    for (int i = 0; i < 10; ++i)
        boxes.push_back(Drop(PxVec3(0, 0.5f + float(i) * 1.001f, 0), 0));
    Steps(300);
    for (int i = 0; i < 10; ++i)
    {
        const PxVec3 at = boxes[i]->getGlobalPose().p;
        EXPECT_NEAR(at.y, 0.5f + float(i), 0.1f) << "box " << i;
        EXPECT_NEAR(at.x, 0.0f, 1e-3f) << "box " << i;
    }
}

TEST_F(KitPairs, AKinematicTargetMeetsBodiesInTheStepThatReachesIt)
{
    PxRigidDynamic* pusher = Drop(PxVec3(10, 5, 0), 0);
    pusher->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    // Without gravity the box stays put unless struck. The first step gives a dot, so the E that
    // follows belongs to the target.
    PxRigidDynamic* box = Drop(PxVec3(0, 5, 0), 0);
    box->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    EXPECT_EQ(Steps(1), ".");
    // At x = 0.9 the pusher overlaps the unit box at 0 by 0.1. The touch must come in the step
    // that takes it there, and the box must have moved left by that overlap when the step ends.
    pusher->setKinematicTarget(PxTransform(PxVec3(0.9f, 5, 0)));
    EXPECT_EQ(Steps(1), "E") << "the touch of the target pose, not of the pose before";
    EXPECT_EQ(pusher->getGlobalPose().p.x, 0.9f);
    EXPECT_LT(box->getGlobalPose().p.x, 0.9f - 1.0f + 1e-3f) << "pushed out of the way";
}

TEST_F(KitPairs, CalmBodiesFallAsleepByTheirThresholdAndWakeWhenStruck)
{
    // Two thresholds on the same stack: with 0.005 the calm boxes fall asleep, with 0 they stay
    // awake as long as they like, and in both cases the stack must stand.
    struct Case
    {
        float threshold;
        bool sleeps;
    } cases[] = {{0.005f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.threshold);
        std::vector<PxRigidDynamic*> boxes;
        for (int i = 0; i < 10; ++i)
        {
            boxes.push_back(Drop(PxVec3(0, 0.5f + float(i) * 1.001f, 0), 0));
            boxes.back()->setSleepThreshold(c.threshold);
        }
        Steps(300);
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ(boxes[i]->isSleeping(), c.sleeps) << "box " << i;
            EXPECT_NEAR(boxes[i]->getGlobalPose().p.y, 0.5f + float(i), 0.1f) << "box " << i;
        }
        if (c.sleeps)
        {
            EXPECT_EQ(Steps(5), ".....") << "a sleeping stack reports no stays";
            // A box dropped on the top wakes the stack from the top down and it falls asleep again.
            PxRigidDynamic* struck = Drop(PxVec3(0, 12.0f, 0), 0);
            std::string woke;
            bool bottomWoke = false;
            // One step at a time, because the lowest box may wake and fall asleep again within
            // these 120 steps; a look at the end alone could miss it.
            for (int i = 0; i < 120; ++i)
            {
                woke += Steps(1);
                bottomWoke = bottomWoke || !boxes[0]->isSleeping();
            }
            EXPECT_NE(woke.find('E'), std::string::npos) << "the falling box's touch is reported";
            EXPECT_TRUE(bottomWoke) << "the stack woke down to the floor";
            Steps(300);
            EXPECT_TRUE(struck->isSleeping());
            EXPECT_TRUE(boxes[0]->isSleeping());
            // The struck box has become the eleventh of the stack, ten units above the lowest
            // centre at 0.5.
            EXPECT_NEAR(struck->getGlobalPose().p.y, 10.5f, 0.15f);
            // What rested on a shape that goes falls again.
            floor->getActor()->release();
            // The shape went with its actor, so the pointer is cleared. The next case needs a
            // floor again, and the null tells the end of the loop to build one.
            floor = nullptr;
            Steps(1);
            // Sleeping bodies are not moved, so without being woken the stack would hang in the
            // air after its support has gone.
            EXPECT_FALSE(boxes[0]->isSleeping());
            struck->release();
        }
        for (PxRigidDynamic* box : boxes)
            box->release();
        if (floor == nullptr)
            floor = AddBox(false, PxTransform(PxVec3(0, -0.5f, 0)), PxVec3(10, 0.5f, 10));
    }
}

namespace
{
// Copies each hit, so the tests can read it after move has returned. The shape and controller
// pointers inside are good as long as those objects live.
struct HitLog : PxUserControllerHitReport
{
    void onShapeHit(const PxControllerShapeHit& hit) override { shapes.push_back(hit); }
    void onControllerHit(const PxControllersHit& hit) override { controllers.push_back(hit); }
    void onObstacleHit(const PxControllerObstacleHit&) override {}
    std::vector<PxControllerShapeHit> shapes;
    std::vector<PxControllersHit> controllers;
};

// The answer says whether the two controllers collide: true makes them meet, false lets them pass.
// The field can be switched between two moves that use the same filter object.
struct LetThrough : PxControllerFilterCallback
{
    bool filter(const PxController&, const PxController&) override { return collide; }
    bool collide = true;
};

// Controller positions are held in double precision; the tests compare in float, which is fine
// near the origin.
PxVec3 At(const PxCapsuleController& controller)
{
    const PxExtendedVec3 p = controller.getPosition();
    return PxVec3(float(p.x), float(p.y), float(p.z));
}
} // namespace

TEST_F(KitPairs, CapsuleControllersStandOnTheFloorSlideAlongWallsAndMeetEachOther)
{
    // The side of the wall that faces the controller is at x = 3 - 0.5 = 2.5.
    PxShape* wall = AddBox(false, PxTransform(PxVec3(3, 2, 0)), PxVec3(0.5f, 2, 5));
    PxControllerManager* manager = PxCreateControllerManager(*scene);
    HitLog hits;
    PxCapsuleControllerDesc desc;
    desc.position.y = 3;
    desc.radius = 0.5f;
    // The height is the straight part between the two cap centres, so the capsule reaches 0.5 +
    // 0.5 = 1 from its centre up and down.
    desc.height = 1;
    desc.reportCallback = &hits;
    PxCapsuleController* walker = manager->createController(desc);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(manager->getNbControllers(), 1u);
    ASSERT_NE(walker->getActor(), nullptr);
    EXPECT_TRUE(walker->getActor()->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC);
    Steps(1);
    const PxControllerFilters none;

    // Down onto the floor: it stands the contact offset above it (centre at radius + half height).
    EXPECT_EQ(walker->move(PxVec3(0, -5, 0), 0.001f, 1.0f / 60.0f, none), PxControllerCollisionFlag::eCOLLISION_DOWN);
    EXPECT_NEAR(At(*walker).y, 1.0f + desc.contactOffset, 0.02f);
    ASSERT_EQ(hits.shapes.size(), 1u);
    EXPECT_EQ(hits.shapes[0].shape, floor);
    EXPECT_NEAR(hits.shapes[0].worldNormal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hits.shapes[0].dir.y, -1.0f, 1e-3f);
    // The hit tells the length that was asked for, 5, not the roughly 2 units covered before the
    // floor stopped the capsule.
    EXPECT_NEAR(hits.shapes[0].length, 5.0f, 1e-3f);

    // Into the wall at a slant: it stops at the wall and slides along it by the rest of the move.
    hits.shapes.clear();
    // The wall stops x near 2, half of the 4 asked for, and at that moment z has come to just
    // under 1. A z above 1 therefore proves that the move went on along the wall.
    const PxControllerCollisionFlags slid = walker->move(PxVec3(4, 0, 2), 0.001f, 1.0f / 60.0f, none);
    EXPECT_TRUE(slid & PxControllerCollisionFlag::eCOLLISION_SIDES);
    EXPECT_NEAR(At(*walker).x, 2.5f - 0.5f - desc.contactOffset, 0.05f);
    EXPECT_GT(At(*walker).z, 1.0f) << "slid on along the wall";
    ASSERT_FALSE(hits.shapes.empty());
    EXPECT_EQ(hits.shapes[0].shape, wall);
    EXPECT_NEAR(hits.shapes[0].worldNormal.x, -1.0f, 1e-3f);

    // The actor follows at the next step; a second controller in the way is met unless the
    // controller filter lets the two pass.
    Steps(1);
    EXPECT_NEAR(walker->getActor()->getGlobalPose().p.x, At(*walker).x, 1e-4f);
    // The same description is used again with the second controller put at the first one's height
    // and z, so that a straight move along x must meet it.
    desc.position.x = -3;
    desc.position.y = At(*walker).y;
    desc.position.z = At(*walker).z;
    desc.reportCallback = nullptr;
    PxCapsuleController* other = manager->createController(desc);
    ASSERT_NE(other, nullptr);
    Steps(1);
    LetThrough pass;
    const PxControllerFilters controllers(nullptr, nullptr, &pass);
    walker->move(PxVec3(-6, 0, 0), 0.001f, 1.0f / 60.0f, controllers);
    ASSERT_EQ(hits.controllers.size(), 1u);
    EXPECT_EQ(hits.controllers[0].other, other);
    // The two radii add up to 1, so the walker stops one unit plus the contact offset short of the
    // other controller's centre at -3.
    EXPECT_NEAR(At(*walker).x, -3.0f + 1.0f + desc.contactOffset, 0.05f);
    pass.collide = false;
    // With the filter letting go, the full 3 units are covered from that point, through the other
    // controller, and no new hit is recorded.
    walker->move(PxVec3(-3, 0, 0), 0.001f, 1.0f / 60.0f, controllers);
    EXPECT_EQ(hits.controllers.size(), 1u);
    EXPECT_NEAR(At(*walker).x, -3.0f + 1.0f + desc.contactOffset - 3.0f, 0.05f) << "passed through";

    // A taller capsule's shape grows with it; bad sizes and descriptions are refused.
    EXPECT_TRUE(walker->setHeight(3));
    PxShape* shape = nullptr;
    walker->getActor()->getShapes(&shape, 1);
    PxCapsuleGeometry capsule;
    ASSERT_TRUE(shape->getCapsuleGeometry(capsule));
    // The actor's shape is resized at once: the geometry keeps half of the straight part, 3 / 2 =
    // 1.5. A height of 0 is refused with false.
    EXPECT_FLOAT_EQ(capsule.halfHeight, 1.5f);
    EXPECT_FALSE(walker->setHeight(0));
    PxCapsuleControllerDesc bad = desc;
    bad.radius = 0;
    // Cleared after the refused height, so the count that follows belongs to the bad description
    // alone.
    errors.codes.clear();
    EXPECT_EQ(manager->createController(bad), nullptr);
    EXPECT_EQ(errors.codes.size(), 1u);

    // The manager takes its controllers and their actors with it.
    const PxU32 actors = scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
    manager->release();
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), actors - 2);
}

TEST_F(KitPairs, BoxesRestOnTriangleMeshesAndConvexMeshesRestOnTheFloor)
{
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
    ASSERT_NE(cooking, nullptr);
    // A unit square of two triangles facing up, scaled to 20 by 20.
    const PxVec3 square[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    const PxU32 faces[6] = {0, 1, 2, 0, 2, 3};
    PxTriangleMeshDesc desc;
    desc.points = {square, sizeof(PxVec3), 4};
    // Three 32-bit indices to a triangle, so the stride is 12 bytes and the flag for 16-bit
    // indices stays unset.
    desc.triangles = {faces, 3 * sizeof(PxU32), 2};
    ByteSink sink;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, sink));
    PxTriangleMesh* mesh = physics->createTriangleMesh(sink);
    ASSERT_NE(mesh, nullptr);
    // The corners of a unit cube around the origin, the same size as the box that Drop makes, so
    // the hull has to come to rest at the same height.
    const PxVec3 corners[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                               {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
    PxConvexMeshDesc hull;
    hull.points = {corners, sizeof(PxVec3), 8};
    ByteSink hullBytes;
    ASSERT_TRUE(cooking->cookConvexMesh(hull, hullBytes));
    PxConvexMesh* cube = physics->createConvexMesh(hullBytes);
    ASSERT_NE(cube, nullptr);
    cooking->release();

    struct Case
    {
        const char* why;
        bool kinematic;
        float x;
    } cases[] = {{"a static mesh floor", false, 40}, {"a kinematic mesh floor", true, 80}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        // The mesh spreads from its own origin to 20 by 20, so the actor is placed 10 back in x
        // and z to centre it below the box. At 40 and 80 the grounds lie clear of the fixture's
        // floor.
        const PxTransform at(PxVec3(c.x - 10, 1, -10));
        PxRigidActor* ground = c.kinematic ? static_cast<PxRigidActor*>(physics->createRigidDynamic(at))
                                           : static_cast<PxRigidActor*>(physics->createRigidStatic(at));
        // The flag is set before the mesh is attached: PhysX takes triangle meshes for simulation
        // on static and kinematic actors, not on freely moving ones.
        if (c.kinematic)
            static_cast<PxRigidDynamic*>(ground)->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
        PxShape* surface = ground->createShape(PxTriangleMeshGeometry(mesh, PxMeshScale(20)), *material);
        ASSERT_NE(surface, nullptr);
        scene->addActor(*ground);
        PxRigidDynamic* box = Drop(PxVec3(c.x, 3, 0), 0);
        EXPECT_EQ(Squeeze(Steps(120)), ".ES.");
        EXPECT_NEAR(box->getGlobalPose().p.y, 1.5f, 0.03f) << "on the mesh, not through it";
        EXPECT_EQ(events.lastShapes[0], surface);

        // Rays meet the mesh's front faces only.
        PxRaycastBuffer down;
        ASSERT_TRUE(scene->raycast(PxVec3(c.x + 5, 5, -5), PxVec3(0, -1, 0), 10, down, kHitFlags, kAllShapes));
        EXPECT_EQ(down.block.shape, surface);
        EXPECT_NEAR(down.block.distance, 4.0f, 1e-4f);
        EXPECT_NEAR(down.block.normal.y, 1.0f, 1e-5f);
        // In the unit square the point is at x = 0.75 and z = 0.25. The diagonal runs where the
        // two are equal, and the side with the larger x belongs to the second triangle, index 1.
        EXPECT_EQ(down.block.faceIndex, 1u) << "the triangle the point lies in";
        PxRaycastBuffer up;
        EXPECT_FALSE(scene->raycast(PxVec3(c.x + 5, -1, 5), PxVec3(0, 1, 0), 10, up, kHitFlags, kAllShapes)) << "a back face";
        box->release();
        ground->release();
        // Box and ground are both released before the step. The exit is still reported, and taking
        // it here keeps the next case's letters free of it.
        EXPECT_EQ(Steps(1), "X") << "the touch ends with its shapes";
    }

    // A convex mesh on a dynamic body rests on the box floor as the box of its points would.
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(-5, 2, 0)));
    ASSERT_NE(body->createShape(PxConvexMeshGeometry(cube), *material), nullptr);
    scene->addActor(*body);
    EXPECT_EQ(Squeeze(Steps(120)), ".ES.");
    EXPECT_NEAR(body->getGlobalPose().p.y, 0.5f, 0.05f);
    body->release();
    // The meshes go last, after the shapes built from them have been released with their actors.
    cube->release();
    mesh->release();
}

TEST_F(KitPairs, HeightFieldsKeepTheirSamplesAndHoldWhatFallsOnThem)
{
    // A 3 x 3 grid with a peak of 10 in the middle.
    PxHeightFieldSample peak[9];
    // Samples are stored row by row, so index 4 of nine is row 1, column 1. The other heights stay
    // at the 0 the sample type starts with.
    peak[4].height = 10;
    peak[4].materialIndex0 = 2;
    PxHeightFieldDesc desc;
    desc.nbRows = 3;
    desc.nbColumns = 3;
    desc.samples = {peak, sizeof(PxHeightFieldSample), 9};
    PxHeightField* field = physics->createHeightField(desc);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getSample(1, 1).height, 10);
    EXPECT_EQ(field->getSample(1, 1).materialIndex0, 2);
    // Each cell is two triangles that meet along the diagonal between its (1, 0) and (0, 1)
    // corners. In the first cell the half next to the origin is flat, so (0.5, 0.5) on the
    // diagonal gives 0. Beyond it the height climbs to the peak as 10 * (x + z - 1), which gives 5
    // at (0.75, 0.75). A point off the grid reads 0 here.
    struct Height
    {
        float x, z, height;
    } heights[] = {{1, 1, 10}, {0, 0, 0}, {0.5f, 0.5f, 0}, {0.75f, 0.75f, 5}, {1.5f, 1, 5}, {5, 5, 0}};
    for (const Height& h : heights)
        EXPECT_FLOAT_EQ(field->getHeight(h.x, h.z), h.height) << h.x << ", " << h.z;
    field->release();

    // Refused: a single row, and samples fewer than the grid.
    errors.codes.clear();
    desc.nbRows = 1;
    EXPECT_EQ(physics->createHeightField(desc), nullptr);
    // Four rows of three columns need 12 samples, and the description still offers 9.
    desc.nbRows = 4;
    EXPECT_EQ(physics->createHeightField(desc), nullptr);
    EXPECT_EQ(errors.codes.size(), 2u);

    // A plateau of 5 x 5 samples at height 100 scaled to 1, 5 apart: 20 by 20 at y = 1.
    std::vector<PxHeightFieldSample> plateau(25);
    for (PxHeightFieldSample& sample : plateau)
        sample.height = 100;
    desc.nbRows = 5;
    desc.nbColumns = 5;
    desc.samples = {plateau.data(), sizeof(PxHeightFieldSample), 25};
    PxHeightField* ground = physics->createHeightField(desc);
    ASSERT_NE(ground, nullptr);
    PxRigidStatic* land = physics->createRigidStatic(PxTransform(PxVec3(30, 0, -10)));
    // Heights are stored as whole numbers and scaled by the geometry: 100 * 0.01 = 1. Five samples
    // have four gaps of 5 between them, so the field covers x from 30 to 50 and z from -10 to 10,
    // with the box dropped over the middle.
    PxShape* surface = land->createShape(PxHeightFieldGeometry(ground, 0, 0.01f, 5, 5), *material);
    ASSERT_NE(surface, nullptr);
    scene->addActor(*land);
    PxRigidDynamic* box = Drop(PxVec3(40, 3, 0), 0);
    EXPECT_EQ(Squeeze(Steps(120)), ".ES.");
    EXPECT_NEAR(box->getGlobalPose().p.y, 1.5f, 0.03f) << "on the plateau, not through it";
    PxRaycastBuffer down, up;
    ASSERT_TRUE(scene->raycast(PxVec3(35, 5, -3), PxVec3(0, -1, 0), 10, down, kHitFlags, kAllShapes));
    EXPECT_EQ(down.block.shape, surface);
    EXPECT_NEAR(down.block.distance, 4.0f, 1e-4f);
    EXPECT_NEAR(down.block.normal.y, 1.0f, 1e-5f);
    // Starts half a unit below the surface and points up, where it would cross it. Like a mesh,
    // the field is not hit from behind.
    EXPECT_FALSE(scene->raycast(PxVec3(35, 0.5f, -3), PxVec3(0, 1, 0), 10, up, kHitFlags, kAllShapes)) << "from below";
    box->release();
    // The actor goes before the height field, because its shape is built on the field's samples.
    land->release();
    ground->release();
}
