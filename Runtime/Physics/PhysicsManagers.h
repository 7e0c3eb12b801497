#pragma once
// The physics area's global managers. PhysicsManager (class 55, manager slot 9) owns the settings
// of the 3D world stored in "mainData" and, through its class's start-up and clean-up callbacks,
// the process-wide kit objects: foundation, physics object, cooking library and the main scene.
// It is the scene's event callback, keeps the per-depth lists of bodies and the trigger-pair maps,
// and answers the scene queries (PhysicsQueries.cpp). Physics2DSettings keeps its least form.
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
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Services/Containers/DynamicArray.h"
#include "Runtime/Services/Containers/IntrusiveList.h"
#include "Runtime/Services/Math/Vector.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <map>
#include <utility>
#include <vector>

class Collider;
class Rigidbody;

// Membership of a body in one of the manager's lists.
using RigidbodyListNode = IntrusiveListNode<Rigidbody>;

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

private:
    void AttachAsEventCallback();
    void DetachAsEventCallback();
    void UnlinkAllBodies();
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

class Physics2DSettings : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_Physics2DSettings;
    Physics2DSettings(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Physics2DSettings"; }
};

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
