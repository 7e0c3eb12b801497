#include "Platform/PhysX/PxPhysicsAPI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace physx;

namespace
{
class CountingAllocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++live;
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* block) override
    {
        --live;
        std::free(block);
    }
    int live = 0;
};

class RecordingErrors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<PxErrorCode::Enum> codes;
    std::vector<std::string> messages;
};

class InlineDispatcher : public PxCpuDispatcher
{
public:
    void submitTask(PxBaseTask& task) override
    {
        ++submitted;
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
    int submitted = 0;
};

PxFilterFlags AcceptAll(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData, PxPairFlags&,
                        const void*, PxU32)
{
    return 0;
}

// Foundation, physics and one scene, released in reverse order; the allocator must end empty.
class Kit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = &AcceptAll;
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
        physics->getMaterials(&material, 1);
    }
    void TearDown() override
    {
        if (scene != nullptr)
            scene->release();
        if (physics != nullptr)
            physics->release();
        if (foundation != nullptr)
            foundation->release();
        EXPECT_EQ(allocator.live, 0);
        PxSetCreationFailure(PxCreationFailure::eNONE);
    }

    PxShape* AddBox(bool dynamic, const PxTransform& pose, const PxVec3& halfExtents, void* tag = nullptr)
    {
        PxRigidActor* actor = dynamic ? static_cast<PxRigidActor*>(physics->createRigidDynamic(pose))
                                      : static_cast<PxRigidActor*>(physics->createRigidStatic(pose));
        PxShape* shape = actor->createShape(PxBoxGeometry(halfExtents), *material);
        shape->userData = tag;
        scene->addActor(*actor);
        return shape;
    }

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
    PxRaycastHit buffer[128];
    std::vector<PxU32> batches;
    std::vector<PxRaycastHit> hits;
    int finalized = 0;
    CollectingCallback() : PxRaycastCallback(buffer, 128) {}
    PxAgain processTouches(const PxRaycastHit* touchHits, PxU32 count) override
    {
        batches.push_back(count);
        hits.insert(hits.end(), touchHits, touchHits + count);
        return true;
    }
    void finalizeQuery() override { ++finalized; }
};

const PxQueryFilterData kAllShapes(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC);
constexpr PxHitFlags kHitFlags = 15;

PxQuat AxisAngle(const PxVec3& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return PxQuat(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}
} // namespace

TEST(KitCreation, RefusesWrongVersionsFailureSwitchAndSecondObjects)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION + 1, allocator, errors), nullptr);
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_PARAMETER);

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
    foundation->release();
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_OPERATION);
    PxCloseExtensions();
    physics->release();
    foundation->release();
    EXPECT_EQ(PxGetFoundation(), nullptr);
    EXPECT_EQ(allocator.live, 0) << "every kit block came from the allocator callback and went back";
}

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
        ASSERT_EQ(count, c.hit ? 1u : 0u);
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-5f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-5f);
        const PxVec3 expected = c.origin + c.direction * c.distance;
        EXPECT_NEAR((hit.position - expected).magnitude(), 0.0f, 1e-5f);
        EXPECT_EQ(hit.faceIndex, 0xFFFFFFFFu);
    }
}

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
    PxShape* tieA = AddBox(true, PxTransform(PxVec3(0, 0, -0.5f)), PxVec3(0.5f, 0.5f, 0.1f));
    PxShape* tieB = AddBox(true, PxTransform(PxVec3(0, 0, -0.5f)), PxVec3(0.5f, 0.5f, 0.1f));

    CollectingCallback callback;
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, -1), PX_MAX_F32, callback, kHitFlags, kAllShapes));
    EXPECT_EQ(callback.batches, (std::vector<PxU32>{128, 128, 46}));
    EXPECT_EQ(callback.finalized, 1);
    EXPECT_EQ(callback.nbTouches, 0u) << "a consumed buffer counts as empty";
    ASSERT_EQ(callback.hits.size(), 302u);
    EXPECT_EQ(callback.hits[0].shape, tieA);
    EXPECT_EQ(callback.hits[1].shape, tieB);
    for (size_t i = 1; i < callback.hits.size(); ++i)
        EXPECT_LE(callback.hits[i - 1].distance, callback.hits[i].distance) << i;
}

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
    PxQueryHitType::Enum preFilter(const PxFilterData& data, const PxShape* shape, const PxRigidActor*,
                                   PxHitFlags&) override
    {
        seenWord = data.word1;
        const char* tag = static_cast<const char*>(shape->userData);
        if (tag != nullptr && std::string(tag) == "skip")
            return PxQueryHitType::eNONE;
        if (tag != nullptr && std::string(tag) == "block")
            return PxQueryHitType::eBLOCK;
        return PxQueryHitType::eTOUCH;
    }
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
    static char skip[] = "skip";
    PxShape* kept = AddBox(false, PxTransform(PxVec3(0, 0, -2)), PxVec3(0.5f, 0.5f, 0.1f));
    AddBox(false, PxTransform(PxVec3(0, 0, -3)), PxVec3(0.5f, 0.5f, 0.1f), skip);
    PxShape* dynamic = AddBox(true, PxTransform(PxVec3(0, 0, -4)), PxVec3(0.5f, 0.5f, 0.1f));
    PxShape* noQuery = AddBox(false, PxTransform(PxVec3(0, 0, -5)), PxVec3(0.5f, 0.5f, 0.1f));
    noQuery->setFlags(PxShapeFlag::eSIMULATION_SHAPE);
    AddBox(false, PxTransform(PxVec3(0, 0, 0)), PxVec3(0.5f, 0.5f, 0.5f)); // holds the origin

    TagFilter filter;
    CollectingCallback all;
    const PxQueryFilterData withFilters(PxFilterData(0, 7, 0, 0), 15);
    scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, -1), 100, all, kHitFlags, withFilters, &filter);
    ASSERT_EQ(all.hits.size(), 2u) << "skipped, non-query and zero-distance shapes are gone";
    EXPECT_EQ(all.hits[0].shape, kept);
    EXPECT_EQ(all.hits[1].shape, dynamic);
    EXPECT_EQ(filter.seenWord, 7u) << "the query's own words reach the filter";
    EXPECT_EQ(filter.postCalls, 3) << "post-filter only for shapes the ray met";

    CollectingCallback staticOnly;
    scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, -1), 100, staticOnly, kHitFlags,
                   PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER),
                   &filter);
    ASSERT_EQ(staticOnly.hits.size(), 1u);
    EXPECT_EQ(staticOnly.hits[0].shape, kept);
}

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

    PxRaycastBuffer single;
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 1), PxVec3(0, 0, -1), 100, single, kHitFlags, kAllShapes));
    ASSERT_TRUE(single.hasBlock) << "without a touch buffer every hit blocks";
    EXPECT_EQ(single.block.shape, nearTouch);
}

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

    body->setKinematicTarget(PxTransform(PxVec3(20, 0, -2)));
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(10, 0, -2)) << "a target waits for the step";
    scene->simulate(0.02f);
    scene->fetchResults(true);
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(20, 0, -2));
    EXPECT_TRUE(scene->raycast(PxVec3(23, 0, 0), PxVec3(0, 0, -1), 100, buffer, kHitFlags, kAllShapes));
    // Moving or growing the shape itself is seen at once too.
    shape->setLocalPose(PxTransform(PxVec3(-3, 0, 0)));
    EXPECT_TRUE(scene->raycast(PxVec3(17, 0, 0), PxVec3(0, 0, -1), 100, buffer, kHitFlags, kAllShapes));
    shape->setGeometry(PxBoxGeometry(PxVec3(5, 0.5f, 0.1f)));
    EXPECT_TRUE(scene->raycast(PxVec3(21.5f, 0, 0), PxVec3(0, 0, -1), 100, buffer, kHitFlags, kAllShapes));
    PxTransform target;
    EXPECT_FALSE(body->getKinematicTarget(target)) << "the target is used up";

    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, false);
    body->setKinematicTarget(PxTransform(PxVec3(0, 0, 0)));
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_OPERATION);
}

namespace
{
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
    task.setContinuation(*scene->getTaskManager(), nullptr);
    scene->simulate(0.02f, &task);
    EXPECT_EQ(dispatcher.submitted, 0) << "the caller still holds its reference";
    task.removeReference();
    EXPECT_EQ(dispatcher.submitted, 1);
    EXPECT_TRUE(task.done);
}

TEST_F(Kit, ActorListsAndRelease)
{
    AddBox(false, PxTransform(), PxVec3(1, 1, 1));
    PxShape* dynamicShape = AddBox(true, PxTransform(), PxVec3(1, 1, 1));
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), 1u);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 1u);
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
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(
        PxBoxGeometry(PxVec3(1, 2, 3)), PxTransform(PxVec3(5, 0, 0), AxisAngle(PxVec3(0, 0, 1), 1.5707964f)), 1.0f);
    EXPECT_NEAR(bounds.minimum.x, 3.0f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.x, 7.0f, 1e-5f);
    EXPECT_NEAR(bounds.minimum.y, -1.0f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.z, 3.0f, 1e-5f);
    EXPECT_TRUE(PxGeometryQuery::getWorldBounds(PxBoxGeometry(PxVec3(INFINITY, 1, 1)), PxTransform()).isEmpty());
}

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
    trigger->setFlags(PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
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
