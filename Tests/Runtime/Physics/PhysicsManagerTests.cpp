/*
 * Tests how a PhysicsManager reads stored settings, answers layer queries, orders bodies by depth
 * and rebuilds its scene, and how the kit adapters behave from start to shutdown. The small
 * structs at the top describe stored layouts: ReadOldLayout feeds one to a manager, and the
 * getters then show what was kept, clamped or refused. A LogRecorder is declared just before the
 * action whose log entries a test counts, so its position matters. The kit, its scene and the job
 * scheduler outlive a single test, so a test that shuts one down or creates one restores the
 * earlier state before it ends.
 */
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Physics/PhysicsKitAdapters.h"
#include "Services/Threads/JobScheduler.h"
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"

#include <cmath>

namespace
{
// Manager data as older files stored it: version 1, the misspelt bounce threshold, the old name
// of the trigger switch, a short layer matrix and out-of-range values.
struct OldManager
{
    Vector3f m_Gravity{0, -3, 0};
    float m_BounceTreshold = 3.5f;
    float m_SleepThreshold = 0.25f;
    // Zero is refused on reading: it logs one error and the manager keeps 0.01. Tests about other
    // fields store 0.02 instead, which keeps that error out of the way.
    float m_DefaultContactOffset = 0.0f;
    int32_t m_SolverIterationCount = 0;
    bool m_RaycastsHitTriggers = false;
    // Three rows only. Row 2 arrives as 0x4, while rows 3 to 31 are filled with 0xFFFFFFFF by the
    // reader.
    std::vector<uint32_t> m_LayerCollisionMatrix{0x1, 0x2, 0x4};
    static const char* GetTypeString() { return "PhysicsManager"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Gravity, "m_Gravity");
        transfer.Transfer(m_BounceTreshold, "m_BounceTreshold");
        transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
        transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
        transfer.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
        transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
        // The bool before this is narrower than the 32-bit values around it, so the stream is
        // realigned before the array.
        transfer.Align();
        transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    }
};

// Only the adaptive-force switch, as a file that stores nothing else would give it.
struct AdaptiveForceOnly
{
    bool m_EnableAdaptiveForce = true;
    static const char* GetTypeString() { return "PhysicsManager"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    }
};

// Owns a manager separate from the one GetPhysicsManager() returns and destroys it at the end of
// the scope. Destroying it also takes the shared scene's event callback away, so tests that need
// callbacks set it again.
struct ManagerHandle
{
    PhysicsManager* manager = static_cast<PhysicsManager*>(
        CreateObjectOfClass(kClassID_PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
    ~ManagerHandle() { DestroyObjectNow(manager); }
};

// The text and the flags must both match exactly; an entry with extra mode bits needs its full
// flag value passed in.
bool IsError(const LoggedEntry& entry, const char* text, int flags = kLogModeError)
{
    return entry.message == text && entry.modeFlags == flags;
}
} // namespace

using PhysicsManagerData = PhysicsScene;

TEST_F(PhysicsManagerData, OlderDataIsReadWithItsNamesAndClamps)
{
    ManagerHandle loaded;
    OldManager old;
    LogRecorder log;
    ReadOldLayout(*loaded.manager, old);

    PhysicsManager& manager = *loaded.manager;
    EXPECT_EQ(manager.GetGravity(), Vector3f(0, -3, 0));
    EXPECT_EQ(manager.GetBounceThreshold(), 3.5f);
    EXPECT_EQ(manager.GetSleepThreshold(), 0.25f);
    EXPECT_FALSE(manager.GetQueriesHitTriggers());
    // The stored 0 is raised to 1 silently: the single log entry counted below belongs to the
    // contact offset.
    EXPECT_EQ(manager.GetSolverIterationCount(), 1);
    EXPECT_EQ(manager.GetDefaultContactOffset(), 0.01f);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(IsError(log.Entries()[0], "The default contact offset must be greater than zero"));
    ASSERT_EQ(manager.GetLayerCollisionMatrix().size(), 32u);
    EXPECT_EQ(manager.GetLayerCollisionMatrix()[2], 0x4u);
    EXPECT_EQ(manager.GetLayerCollisionMatrix()[3], 0xFFFFFFFFu) << "missing rows collide with everything";
}

TEST_F(PhysicsManagerData, SolverIterationsAreClampedIntoOneToHundred)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {-5, 1}, {1, 1}, {50, 50}, {100, 100}, {250, 100}};
    for (const auto& [stored, expected] : cases)
    {
        ManagerHandle loaded;
        OldManager old;
        old.m_SolverIterationCount = stored;
        old.m_DefaultContactOffset = 0.02f;
        ReadOldLayout(*loaded.manager, old);
        EXPECT_EQ(loaded.manager->GetSolverIterationCount(), expected) << stored;
        EXPECT_EQ(loaded.manager->GetDefaultContactOffset(), 0.02f);
    }
}

TEST_F(PhysicsManagerData, LayerPairsOutsideTheTableCollide)
{
    ManagerHandle handle;
    OldManager old;
    old.m_DefaultContactOffset = 0.02f;
    old.m_LayerCollisionMatrix.assign(32, 0xFFFFFFFFu);
    // Row 3 has only bit 7 cleared. Row 7 keeps its bit 3, so the table is deliberately lopsided
    // and shows that reading does not mirror rows.
    old.m_LayerCollisionMatrix[3] = ~(1u << 7);
    ReadOldLayout(*handle.manager, old);
    PhysicsManager& manager = *handle.manager;
    EXPECT_TRUE(manager.IgnoresLayerCollision(3, 7));
    EXPECT_FALSE(manager.IgnoresLayerCollision(7, 3)) << "only row a is read";
    EXPECT_FALSE(manager.IgnoresLayerCollision(3, 6));

    // Started after the valid queries, so the two entries come from the two bad ones. A layer
    // outside 0 to 31 logs an error and counts as colliding.
    LogRecorder log;
    EXPECT_FALSE(manager.IgnoresLayerCollision(3, 40));
    EXPECT_FALSE(manager.IgnoresLayerCollision(-1, 3));
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_TRUE(IsError(log.Entries()[0], "layer numbers must be between 0 and 31"));
}

TEST_F(PhysicsManagerData, ContactOffsetMustBePositive)
{
    ManagerHandle handle;
    LogRecorder log;
    handle.manager->SetDefaultContactOffset(-1.0f);
    // NaN compares false with everything, so a plain test for values of zero or less would let it
    // through; the setter has to refuse it as well.
    handle.manager->SetDefaultContactOffset(NAN);
    EXPECT_EQ(handle.manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(log.Entries().size(), 2u);
    handle.manager->SetDefaultContactOffset(0.5f);
    EXPECT_EQ(handle.manager->GetDefaultContactOffset(), 0.5f);
}

TEST_F(PhysicsManagerData, DeepBodiesAreOrderedInTheLastDepthList)
{
    Transform* father = nullptr;
    // The chain has depths 0 to 69, which puts "deep" at depth 70, past the last list, number 63.
    // The body must still be linked there, with an error logged.
    for (int i = 0; i < 70; ++i)
        father = &TransformOf(Make("link", father));
    GameObject& deep = Make("deep", father);
    LogRecorder log;
    Rigidbody& body = AddBody(deep, true);
    ASSERT_TRUE(body.GetDepthNode().IsLinked());
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_TRUE(IsError(log.Entries().back(),
                        "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    // The returned node is the list's head: its previous is the tail and its next is the first
    // entry.
    const RigidbodyListNode& last = GetPhysicsManager().GetDepthList(63);
    EXPECT_EQ(last.previous->owner, &body);

    GameObject& shallow = Make("shallow", &TransformOf(Make("root")));
    Rigidbody& near = AddBody(shallow, true);
    EXPECT_EQ(GetPhysicsManager().GetDepthList(1).next->owner, &near);
}

TEST_F(PhysicsManagerData, EmptySceneIsRecreatedAfterAnUnload)
{
    PhysicsManager& manager = GetPhysicsManager();
    physx::PxScene* before = GetPhysicsScene();
    BoxCollider& box = MakeBox("survivor", Vector3f(), Vector3f(1, 1, 1));
    EngineEventHooks::Instance().didUnloadSceneObjects.Invoke();
    EXPECT_EQ(GetPhysicsScene(), before) << "a scene that still holds an actor stays";
    (void)box;
    // Called early to empty the scene. The test framework calls TearDown again at the end, so it
    // must tolerate a second run.
    TearDown();

    EngineEventHooks::Instance().didUnloadSceneObjects.Invoke();
    // The new pointer is not compared with the old one, because a freed address may be reused. The
    // settings below show instead that the new scene was configured from the manager.
    physx::PxScene* after = GetPhysicsScene();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getFlags(), 4u);
    EXPECT_EQ(after->getSimulationEventCallback(), &manager);
    EXPECT_EQ(after->getGravity().y, manager.GetGravity().y);
    EXPECT_EQ(after->getBounceThresholdVelocity(), manager.GetBounceThreshold());

    AdaptiveForceOnly adaptive;
    ReadOldLayout(manager, adaptive);
    EngineEventHooks::Instance().didUnloadSceneObjects.Invoke();
    // 20 is 4 + 16: continuous collision stays on and the adaptive-force bit joins it. The flags
    // are checked only after the scene has been remade.
    EXPECT_EQ(GetPhysicsScene()->getFlags(), 20u) << "continuous collision and adaptive force";
    adaptive.m_EnableAdaptiveForce = false;
    ReadOldLayout(manager, adaptive);
    EngineEventHooks::Instance().didUnloadSceneObjects.Invoke();
    EXPECT_EQ(GetPhysicsScene()->getFlags(), 4u);
}

TEST(PhysicsKitAdapters, KitErrorsBecomeLogEntriesByCode)
{
    EnsurePhysicsWorld();
    struct Case
    {
        physx::PxErrorCode::Enum code;
        bool logged;
        int flags;
        const char* file;
    };
    const Case cases[] = {
        {physx::PxErrorCode::eDEBUG_INFO, true, kLogModeLog, ""},
        {physx::PxErrorCode::eDEBUG_WARNING, false, 0, ""},
        {physx::PxErrorCode::ePERF_WARNING, false, 0, ""},
        {physx::PxErrorCode::eINVALID_PARAMETER, true, kLogModeError, "kit.cpp"},
        {physx::PxErrorCode::eINTERNAL_ERROR, true, kLogModeError, "kit.cpp"},
    };
    for (const Case& c : cases)
    {
        // A fresh recorder for each case keeps the entry count at 0 or 1. An empty file in the
        // table means that the location is not checked.
        LogRecorder log;
        GetPhysicsErrorStream().reportError(c.code, "kit says", "kit.cpp", 77);
        ASSERT_EQ(log.Entries().size(), c.logged ? 1u : 0u) << c.code;
        if (!c.logged)
            continue;
        EXPECT_EQ(log.Entries()[0].modeFlags, c.flags);
        EXPECT_NE(log.ConsoleText().find("kit says"), std::string::npos);
        if (*c.file != 0)
            EXPECT_NE(log.ConsoleText().find("kit.cpp Line: 77"), std::string::npos) << log.ConsoleText();
    }
}

TEST(PhysicsKitAdapters, AllocatorGivesAlignedPhysicsBlocks)
{
    EnsurePhysicsWorld();
    void* block = GetPhysicsAllocator().allocate(40, "test", __FILE__, __LINE__);
    // The kit requires 16-byte alignment from its allocator, whatever the requested size; 40 is
    // not a multiple of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    GetPhysicsAllocator().deallocate(block);
    GetPhysicsAllocator().deallocate(nullptr);
    EXPECT_STREQ(GetCompletionTask(0).getName(), "Completion Task");
}

TEST(PhysicsKitAdapters, StepCompletesWithoutWorkersOnTheWaitingThread)
{
    EnsurePhysicsWorld();
    // An existing scheduler is used as it is and left running; only one created here is destroyed
    // here.
    const bool ownScheduler = !HasJobScheduler();
    if (ownScheduler)
        CreateJobSchedulerWithWorkers(0);
    ASSERT_EQ(GetPhysicsJobDispatcher().getWorkerCount(), static_cast<physx::PxU32>(JobSchedulerInstance()->WorkerCount()));
    CompletionTask& task = GetCompletionTask(0);
    SimulateAndWait(*GetPhysicsScene(), 0.02f, task);
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(task.GetScene(), GetPhysicsScene());
    if (ownScheduler)
        DestroyJobScheduler();
}

// The completion only flags the waiting caller: it is flagged before the caller's reference is
// let go of, with workers standing by, instead of waking one of them for it.
TEST(PhysicsKitAdapters, StepCompletionIsFlaggedOnTheCallingThread)
{
    EnsurePhysicsWorld();
    const bool ownScheduler = !HasJobScheduler();
    if (ownScheduler)
        CreateJobSchedulerWithWorkers(2);
    ASSERT_GT(JobSchedulerInstance()->WorkerCount(), 0);
    CompletionTask& task = GetCompletionTask(0);
    // Arming comes before simulate, so that the task is unfinished and knows its scene when the
    // kit takes its own reference.
    task.Arm(*GetPhysicsScene());
    GetPhysicsScene()->simulate(0.02f, &task, nullptr, 0, true);
    EXPECT_FALSE(task.IsDone()) << "the caller still holds its reference";
    // Dropping the caller's reference is the last thing the completion waits for. The check
    // follows without any wait, so it passes only if the flag is set during this call.
    task.removeReference();
    EXPECT_TRUE(task.IsDone());
    if (ownScheduler)
        DestroyJobScheduler();
}

TEST(PhysicsKitStart, FailedKitIsReportedAndQueriesFindNothing)
{
    EnsurePhysicsWorld();
    ASSERT_NE(RaycastInterface(), nullptr);
    CleanupPhysicsKit();
    EXPECT_EQ(RaycastInterface(), nullptr) << "withdrawn at shutdown";
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);

    {
        LogRecorder log;
        // The forced failure covers exactly one start and is switched off at once, so the later
        // start can succeed.
        physx::PxSetCreationFailure(physx::PxCreationFailure::ePHYSICS);
        InitializePhysicsKit();
        physx::PxSetCreationFailure(physx::PxCreationFailure::eNONE);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_TRUE(IsError(log.Entries()[0], "Couldn't load physics", 0x8011));
    }
    // The query interface is published even though the kit failed to start, so both queries must
    // answer "nothing hit" without an SDK or a scene.
    EXPECT_NE(RaycastInterface(), nullptr);
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    RaycastHit hit{};
    EXPECT_FALSE(GetPhysicsManager().Raycast(MakeRay(Vector3f(), Vector3f(0, 0, 1)), INFINITY, -1, 0, hit));
    EXPECT_TRUE(GetPhysicsManager().RaycastAll(MakeRay(Vector3f(), Vector3f(0, 0, 1)), INFINITY, -1, 0).empty());
    // The failed start is cleaned up before the next one, which leaves a working kit for later
    // tests.
    CleanupPhysicsKit();

    InitializePhysicsKit();
    ASSERT_NE(GetPhysicsScene(), nullptr);
    GetPhysicsScene()->setSimulationEventCallback(&GetPhysicsManager());
}
