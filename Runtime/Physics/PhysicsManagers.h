#pragma once
// The physics area's global managers. PhysicsManager (class 55, manager slot 9) owns the settings
// of the 3D world stored in "mainData" and, through its class's start-up and clean-up callbacks,
// the process-wide kit objects: foundation, physics object, cooking library and the main scene.
// It is the scene's event callback, keeps the per-depth lists of bodies and the trigger-pair maps,
// and answers the scene queries (PhysicsQueries.cpp).
//
// Threads: main thread only; the kit's tasks read nothing of the manager but the layer matrix.
// Failures: without the kit (creation failed, "Couldn't load physics") every kit operation does
// nothing, queries find nothing, settings are still read and written.
//
// Serialized form of PhysicsManager, class version 2: m_Gravity (Vector3f), m_DefaultMaterial
// (reference), m_BounceThreshold, m_SleepThreshold, m_DefaultContactOffset (floats),
// m_SolverIterationCount (int), m_QueriesHitTriggers, m_EnableAdaptiveForce (bools, then aligned
// to 4), m_LayerCollisionMatrix (vector of 32-bit words). Version 1 stored m_RaycastsHitTriggers.

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Containers/IntrusiveList.h"
#include "Services/Math/Quaternion.h"
#include "Services/Math/Vector.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <map>
#include <utility>
#include <vector>

class Collider;
class Rigidbody;

// Membership of a body in one of the manager's lists.
using RigidbodyListNode = IntrusiveListNode<Rigidbody>;

// What a fixed step reported, buffered inside fetchResults and delivered after the poses were
// written: trigger events {kit status 4 found / 16 lost, trigger collider, other collider} and one
// collision record per contact pair. The records go to scripts by address (message data 100004).
struct TriggerEvent
{
    int32_t status;
    Collider* trigger;
    Collider* other;
};

struct ContactPointRecord
{
    Collider* thisCollider;
    Collider* otherCollider;
    Vector3f point;
    Vector3f normal;
};

struct CollisionRecord
{
    // Kit pair flags: 4 touch found, 8 touch persists, 16 touch lost.
    int32_t events;
    // 0 while the message goes to side 0, 1 while it goes to side 1.
    uint8_t flipped;
    Rigidbody* bodies[2];
    Collider* colliders[2];
    // Sum of normal x impulse over the points.
    Vector3f impulse;
    // Linear velocity of actor 0 minus that of actor 1 (each only from a dynamic actor).
    Vector3f relativeVelocity;
    std::vector<ContactPointRecord> contacts;
};

// A body's interpolation record: the pose before the step (for mode 1) and a restart mark that a
// teleport sets so that the next interpolation leaves the body alone until the next step.
struct RigidbodyInterpolation
{
    IntrusiveListNode<RigidbodyInterpolation> node;
    Vector3f position;
    Quaternionf rotation = Quaternionf::Identity();
    Rigidbody* body = nullptr;
    bool restart = true;
};
using InterpolationListNode = IntrusiveListNode<RigidbodyInterpolation>;

// The main scene's filter shader: suppress (2) for ignored layers or colliders and for shapes
// whose collisions are off; otherwise the report bits both sides ask for with the trigger or the
// contact defaults, plus continuous detection when one side's mode covers the other's body kind.
physx::PxFilterFlags PhysicsSimulationFilterShader(physx::PxFilterObjectAttributes attributes0,
                                                   physx::PxFilterData filterData0,
                                                   physx::PxFilterObjectAttributes attributes1,
                                                   physx::PxFilterData filterData1, physx::PxPairFlags& pairFlags,
                                                   const void* constantBlock, physx::PxU32 constantBlockSize);

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
public:
    static constexpr int kClassID = kClassID_PhysicsManager;
    static constexpr int kLayerCount = 32;
    static constexpr int kDepthListCount = 64;
    static constexpr int kRaycastBufferSize = 128;

    PhysicsManager(int memoryLabel, ObjectCreationMode mode);
    ~PhysicsManager() override;

    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "PhysicsManager"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The kit's event callback: reports of the simulation step arrive with the step's messages.
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                   physx::PxU32 count) override;
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor** actors, physx::PxU32 count) override;
    void onSleep(physx::PxActor** actors, physx::PxU32 count) override;

    // Settings.
    const Vector3f& GetGravity() const { return m_Gravity; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // Kit running: 0 or less reports "The default contact offset must be greater than zero" and
    // keeps the old value. Without the kit nothing is stored.
    void SetDefaultContactOffset(float value);
    // Layers outside 0..31 report "layer numbers must be between 0 and 31" and collide.
    bool IgnoresLayerCollision(int layerA, int layerB) const;
    // Clears (ignore) or sets bit b of row a and bit a of row b; layers outside 0..31 report as
    // the test does and change nothing.
    void SetIgnoreLayerCollision(int layerA, int layerB, bool ignore);
    void ApplyDefaultMaterial();

    // Scene queries (the ray's direction is unit length; PhysicsQueries.cpp).
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, int triggerMode, RaycastHit& out);
    // Valid until the next query.
    const dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, int layerMask, int triggerMode);
    int BatchIntersectSegments(const dynamic_array<SegmentRecord>& segments, SegmentHit* out, int layerMask,
                               bool staticOnly, int triggerMode);

    // Bookkeeping of colliders and bodies.
    void SetRigidbodyDepth(int depth, RigidbodyListNode& node);
    const RigidbodyListNode& GetDepthList(int depth) const { return m_DepthLists[depth]; }
    void PromoteTriggerPairsOfRigidbody(Rigidbody* body);
    void PromoteTriggerPairsOfCollider(Collider* collider);
    void ForgetTriggerPairsOfRigidbody(Rigidbody* body);
    void ForgetTriggerPairsOfCollider(Collider* collider);
    typedef std::pair<physx::PxShape*, physx::PxShape*> TriggerKey;
    typedef std::pair<Collider*, Collider*> TriggerPair;
    // The step inserts touching pairs here (stay map: pairs with a stay receiver).
    std::map<TriggerKey, TriggerPair>& GetTriggerStayPairs() { return m_TriggerStayPairs; }
    std::map<TriggerKey, TriggerPair>& GetTouchingTriggerPairs() { return m_TouchingTriggerPairs; }

    // True while transform changes reach the physics classes.
    bool GetTransformMessageEnabled() const { return m_TransformMessageEnabled; }
    void SetTransformMessageEnabled(bool enabled) { m_TransformMessageEnabled = enabled; }
    // Whether the collider classes handle "OnTransformChanged"; recorded in the switch above.
    void SetColliderTransformMessages(bool on);

    // The simulation (PhysicsSimulation.cpp). FixedUpdate: one step of the main scene over the
    // fixed delta time, simulated poses written to the transforms parents first, then the step's
    // messages (ProcessReports) with immediate destruction forbidden. Nothing without the kit.
    void FixedUpdate();
    void ProcessReports();
    // Before the first fixed step of a frame: interpolated bodies go back to their simulated pose.
    void ResetInterpolatedPoses();
    // Once per frame after the fixed steps: interpolated and extrapolated poses.
    void InterpolateBodies();
    // Once per frame: the cloth scene's step (nothing while no cloth exists).
    void UpdateClothScene();
    // A body's interpolation record joins the list at its head.
    void AddInterpolatedBody(RigidbodyInterpolation& record);
    const InterpolationListNode& GetInterpolatedBodies() const { return m_InterpolatedBodies; }
    size_t GetPendingTriggerEventCount() const { return m_TriggerEvents.size(); }
    size_t GetPendingCollisionRecordCount() const { return m_CollisionRecords.size(); }

private:
    void AttachAsEventCallback();
    void DetachAsEventCallback();
    void UnlinkAllBodies();
    void WriteBackBodies();
    void DeliverTriggerEvents();
    void DeliverStayPairs();
    void DeliverCollisionRecords();
    void DeliverBrokenJoints();
    template <class Match>
    void ForgetTouchingTriggerPairs(Match match);

    Vector3f m_Gravity;
    PPtr<Object> m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int32_t m_SolverIterationCount;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    std::vector<uint32_t> m_LayerCollisionMatrix;

    bool m_TransformMessageEnabled;
    bool m_RigidbodyClassRegistered;
    std::vector<int> m_ColliderClassIDs;
    std::vector<TriggerEvent> m_TriggerEvents;
    std::vector<CollisionRecord> m_CollisionRecords;
    std::vector<int> m_BrokenJoints;
    InterpolationListNode m_InterpolatedBodies;
    RigidbodyListNode m_DepthLists[kDepthListCount];
    std::map<TriggerKey, TriggerPair> m_TriggerStayPairs;
    std::map<TriggerKey, TriggerPair> m_TouchingTriggerPairs;
    physx::PxRaycastHit* m_RaycastBuffer;
    dynamic_array<RaycastHit> m_RaycastResults;
};

// The manager of slot 9, or null.
PhysicsManager* GetPhysicsManagerPtr();
PhysicsManager& GetPhysicsManager();
// The kit objects, null when absent.
physx::PxPhysics* GetPhysicsSDK();
physx::PxScene* GetPhysicsScene();
physx::PxCooking* GetCookingLibrary();
physx::PxFoundation* GetPhysicsFoundation();

// Class 55's post-initialise and clean-up callbacks: start and stop the kit.
void InitializePhysicsKit();
void CleanupPhysicsKit();
void CreatePhysicsScene(bool adaptiveForce);
void ReleasePhysicsScene();
// After the objects of an unloaded scene were destroyed: an empty scene is made afresh.
void ResetSceneAfterUnload();
// The cloth scene, made on first use with the kit's default filter and the manager's gravity.
physx::PxScene* GetOrCreateClothScene();
physx::PxScene* GetClothScene();
// After a non-blocking fetch of its results.
void ReleaseClothScene();
// Player-loop slots of the physics hooks: the fixed step (after the scripts' fixed update), the
// interpolation reset (first fixed step, before them), the interpolation (after the fixed steps)
// and the cloth step (after the late update and audio, with a usable device).
constexpr int kPhysicsFixedStepHookSlot = 2;
constexpr int kPhysicsInterpolationResetHookSlot = 6;
constexpr int kPhysicsInterpolationHookSlot = 3;
constexpr int kPhysicsClothHookSlot = 5;

// Physics2DSettings (class 19, manager slot 16): the project's settings of the 2D world (gravity,
// solver iterations, the solver's tuning values, the query rules, the delivery rule of contact
// messages, the layer matrix of 32 rows). Its class's post-initialise callback creates the 2D world
// (Physics2DManager.h) and its clean-up callback destroys it.
//
// Serialized form, class version 2: m_Gravity (Vector2f), m_DefaultMaterial (reference),
// m_VelocityIterations, m_PositionIterations (ints), eleven floats from m_VelocityThreshold to
// m_AngularSleepTolerance, m_QueriesHitTriggers, m_QueriesStartInColliders, m_ChangeStopsCallbacks
// (bools, then aligned to 4), m_LayerCollisionMatrix (vector of 32-bit words). Version 1 stored the
// two query switches as m_RaycastsHitTriggers and m_RaycastsStartInColliders; m_DeleteStopsCallbacks
// is the old name of m_ChangeStopsCallbacks.
//
// The linked solver fixes some tuning values when it is built (corrections, translation and
// rotation limits, Baumgarte factors, sleep values): they are stored and clamped, and a value that
// differs from the solver's is reported once per process as a warning naming the field. The
// polygon radius and the velocity threshold are applied to the shapes and fixtures made afterwards.
class Physics2DSettings : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_Physics2DSettings;
    static constexpr int kLayerCount = 32;

    Physics2DSettings(int memoryLabel, ObjectCreationMode mode);

    void AwakeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Physics2DSettings"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity) { m_Gravity = gravity; }
    PPtr<Object> GetDefaultMaterial() const { return m_DefaultMaterial; }
    int GetVelocityIterations() const { return m_VelocityIterations; }
    int GetPositionIterations() const { return m_PositionIterations; }
    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    float GetMaxLinearCorrection() const { return m_MaxLinearCorrection; }
    float GetMaxAngularCorrection() const { return m_MaxAngularCorrection; }
    float GetMaxTranslationSpeed() const { return m_MaxTranslationSpeed; }
    float GetMaxRotationSpeed() const { return m_MaxRotationSpeed; }
    float GetMinPenetrationForPenalty() const { return m_MinPenetrationForPenalty; }
    float GetBaumgarteScale() const { return m_BaumgarteScale; }
    float GetBaumgarteTimeOfImpactScale() const { return m_BaumgarteTimeOfImpactScale; }
    float GetTimeToSleep() const { return m_TimeToSleep; }
    float GetLinearSleepTolerance() const { return m_LinearSleepTolerance; }
    float GetAngularSleepTolerance() const { return m_AngularSleepTolerance; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    void SetQueriesStartInColliders(bool value) { m_QueriesStartInColliders = value; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    void SetChangeStopsCallbacks(bool value) { m_ChangeStopsCallbacks = value; }
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // The per-step translation and rotation limits the linked solver was built with, for data that
    // asks only for what the solver does (the project's own data).
    void MatchSolverStepLimits();
    // True when bit layerB of row layerA is clear. Layers outside 0..31 report "Failed
    // GetIgnoreLayerCollision : layer numbers must be between 0 and 31" and answer false.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void SetIgnoreLayerCollision(int layerA, int layerB, bool ignore);

    // Class 19's callbacks: the post-initialise one creates the 2D world, the clean-up one
    // destroys it.
    static void PostInitializeClass();
    static void CleanupClass();

private:
    // Gravity to the world (waking sleeping bodies), the tuning values to the solver.
    void ApplyToWorld();
    void ApplyTuningValues() const;

    std::vector<uint32_t> m_LayerCollisionMatrix;
    PPtr<Object> m_DefaultMaterial;
    Vector2f m_Gravity;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
};

// The settings of slot 16, or null before they exist.
Physics2DSettings* GetPhysics2DSettings();
// The skin radius polygon shapes are made with and the restitution threshold of new fixtures (the
// settings' values once they applied them; the defaults before).
float GetPhysics2DPolygonRadius();
float GetPhysics2DVelocityThreshold();

// Publishes the area's class factories; start-up calls it before the class registration list.
void PublishPhysicsClasses();

template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    const bool reading = transfer.IsReading();
    const bool kitRuns = GetPhysicsSDK() != nullptr;
    transfer.Transfer(m_Gravity, "m_Gravity", 0x800 | 0x200000);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 0x800);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", 0x800);
    float sleepThreshold = m_SleepThreshold;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold", 0);
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset", 0);
    int32_t iterations = m_SolverIterationCount;
    transfer.Transfer(iterations, "m_SolverIterationCount", 0);
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers", 0);
    if constexpr (requires { transfer.IsStoredVersion(1); })
        if (transfer.IsStoredVersion(1))
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers", 0);
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce", 0);
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", 1);
    if (!reading)
        return;
    if (kitRuns)
    {
        m_SleepThreshold = sleepThreshold;
        m_SolverIterationCount = iterations < 1 ? 1 : (iterations > 100 ? 100 : iterations);
    }
    if (contactOffset != m_DefaultContactOffset)
        SetDefaultContactOffset(contactOffset);
    // Every layer has a row: missing rows collide with everything.
    if (m_LayerCollisionMatrix.size() < kLayerCount)
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

template <class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity", 0x200000);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 0);
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations", 0);
    transfer.Transfer(m_PositionIterations, "m_PositionIterations", 0);
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold", 0);
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection", 0);
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection", 0);
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed", 0);
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed", 0);
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty", 0);
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale", 0);
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale", 0);
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep", 0);
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance", 0);
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance", 0);
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers", 0);
    if constexpr (requires { transfer.IsStoredVersion(1); })
        if (transfer.IsStoredVersion(1))
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers", 0);
    transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders", 0);
    if constexpr (requires { transfer.IsStoredVersion(1); })
        if (transfer.IsStoredVersion(1))
            transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders", 0);
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks", 0);
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", 1);
    // Every layer has a row: missing rows collide with everything.
    if (transfer.IsReading() && m_LayerCollisionMatrix.size() < kLayerCount)
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}
