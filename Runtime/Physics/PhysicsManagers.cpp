/*
 * Starts and stops the physics kit, keeps its objects in s_Kit, and holds the manager's settings,
 * body lists and trigger-pair maps. InitializePhysicsKit builds foundation, physics object,
 * cooking library and main scene in that order, since the later ones are made from the earlier;
 * CleanupPhysicsKit takes them down with the foundation last. In between, player-loop hooks
 * forward to whichever manager is in the slot. When a scene unload leaves the main scene without
 * rigid actors, ResetSceneAfterUnload replaces it and gives the manager's settings to the new one.
 */
#include "Runtime/Physics/PhysicsManagers.h"

#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsExtensionHooks.h"
#include "Runtime/Physics/PhysicsKitAdapters.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

namespace
{
constexpr int kPhysicsManagerSlot = 9;
constexpr const char* kCouldNotLoadPhysics = "Couldn't load physics";

// Null until the kit started, null again after shutdown.
struct KitState
{
    physx::PxFoundation* foundation = nullptr;
    physx::PxPhysics* physics = nullptr;
    physx::PxCooking* cooking = nullptr;
    physx::PxScene* scene = nullptr;
    // Made on demand by GetOrCreateClothScene, so it can be null while the kit runs.
    physx::PxScene* clothScene = nullptr;
    // Made before the foundation, so it exists even when the kit failed to start.
    PhysXRaycast* raycast = nullptr;
};
KitState s_Kit;

const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);

void ReportKitFailure(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeOutOfMemory, 0, 0);
}
} // namespace

// --- [kit] --------------------------------------------------------------------------------------

physx::PxPhysics* GetPhysicsSDK()
{
    return s_Kit.physics;
}

physx::PxScene* GetPhysicsScene()
{
    return s_Kit.scene;
}

physx::PxCooking* GetCookingLibrary()
{
    return s_Kit.cooking;
}

physx::PxFoundation* GetPhysicsFoundation()
{
    return s_Kit.foundation;
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetGameManagerAt(kPhysicsManagerSlot));
}

PhysicsManager& GetPhysicsManager()
{
    // Dereferences without a test, so callers must know that the slot is filled;
    // GetPhysicsManagerPtr is the form to use when it may be empty.
    return *GetPhysicsManagerPtr();
}

// Stores the new scene over s_Kit.scene, so an earlier one has to be released first. The scene
// starts with the default gravity; the manager's gravity and bounce threshold reach it through
// AwakeAfterLoad.
void CreatePhysicsScene(bool adaptiveForce)
{
    if (s_Kit.physics == nullptr)
        return;
    physx::PxSceneDesc desc(s_Kit.physics->getTolerancesScale());
    desc.gravity = physx::PxVec3(kDefaultGravity.x, kDefaultGravity.y, kDefaultGravity.z);
    desc.filterShader = &PhysicsSimulationFilterShader;
    desc.cpuDispatcher = &GetPhysicsJobDispatcher();
    // Continuous detection has to be on for the scene as a whole, or the pair flags the filter
    // shader sets for it have no effect.
    desc.flags = physx::PxSceneFlag::eENABLE_CCD | (adaptiveForce ? physx::PxSceneFlag::eADAPTIVE_FORCE : 0u);
    s_Kit.scene = s_Kit.physics->createScene(desc);
    if (s_Kit.scene != nullptr)
        s_Kit.scene->setGravity(desc.gravity);
}

void ReleasePhysicsScene()
{
    // Stands before the null test so that the cloth scene goes even when there is no main scene.
    ReleaseClothScene();
    if (s_Kit.scene == nullptr)
        return;
    s_Kit.scene->release();
    s_Kit.scene = nullptr;
}

physx::PxScene* GetClothScene()
{
    return s_Kit.clothScene;
}

physx::PxScene* GetOrCreateClothScene()
{
    if (s_Kit.clothScene != nullptr || s_Kit.physics == nullptr)
        return s_Kit.clothScene;
    physx::PxSceneDesc desc(s_Kit.physics->getTolerancesScale());
    desc.filterShader = &physx::PxDefaultSimulationFilterShader;
    desc.cpuDispatcher = &GetPhysicsJobDispatcher();
    s_Kit.clothScene = s_Kit.physics->createScene(desc);
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (s_Kit.clothScene != nullptr)
        s_Kit.clothScene->setGravity(ToPx(manager != nullptr ? manager->GetGravity() : kDefaultGravity));
    return s_Kit.clothScene;
}

void ReleaseClothScene()
{
    if (s_Kit.clothScene == nullptr)
        return;
    s_Kit.clothScene->fetchResults(false);
    s_Kit.clothScene->release();
    s_Kit.clothScene = nullptr;
}



namespace
{
// Turns a manager method into a plain function that fits PlayerLoopHook. The manager is looked up
// on every call, so a hook may be installed before the manager exists and does nothing while the
// slot is empty.
template <void (PhysicsManager::*Operation)()>
void ManagerHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        (manager->*Operation)();
}

struct PhysicsHook
{
    int slot;
    PlayerLoopHook hook;
};
// Start-up and clean-up both walk this table, so a hook added here is installed and removed with
// the same slot and function.
constexpr PhysicsHook kPhysicsHooks[] = {
    {kPhysicsFixedStepHookSlot, &ManagerHook<&PhysicsManager::FixedUpdate>},
    {kPhysicsInterpolationResetHookSlot, &ManagerHook<&PhysicsManager::ResetInterpolatedPoses>},
    {kPhysicsInterpolationHookSlot, &ManagerHook<&PhysicsManager::InterpolateBodies>},
    {kPhysicsClothHookSlot, &ManagerHook<&PhysicsManager::UpdateClothScene>},
};
} // namespace

void InitializePhysicsKit()
{
    SetPhysicsInterface(&GetPhysicsModule());
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    // The interfaces and the field rename are set up before any step that can fail, so they are in
    // place without the kit too. The hooks and the unload callback further down are installed only
    // once the physics object exists.
    s_Kit.raycast = OLVEX_NEW(PhysXRaycast, kMemPhysics)();
    SetRaycastInterface(s_Kit.raycast);

    s_Kit.foundation =
        physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, GetPhysicsAllocator(), GetPhysicsErrorStream());
    if (s_Kit.foundation == nullptr)
        ReportKitFailure(kCouldNotLoadPhysics);
    // One scale serves the physics object, the cooking parameters and, through getTolerancesScale,
    // both scenes. Cooking and simulation must agree on it, so change it only here.
    physx::PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    if (s_Kit.foundation != nullptr)
        s_Kit.physics = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *s_Kit.foundation, scale, false, nullptr);
    if (s_Kit.physics == nullptr)
    {
        ReportKitFailure(kCouldNotLoadPhysics);
        return;
    }
    if (!physx::PxInitExtensions(*s_Kit.physics))
        ReportKitFailure("PxInitExtensions failed!");
    physx::PxCookingParams params(scale);
    params.targetPlatform = physx::PxPlatform::eARM;
    s_Kit.cooking = physx::PxCreateCooking(physx::PX_PHYSICS_VERSION, *s_Kit.foundation, params);
    // Built without adaptive force; ResetSceneAfterUnload passes the manager's setting when it
    // rebuilds the scene.
    CreatePhysicsScene(false);
    // Follows the scene's creation, and clean-up releases the controller manager before the scene.
    CreateControllerManager();
    for (const PhysicsHook& hook : kPhysicsHooks)
        InstallPlayerLoopHook(hook.slot, hook.hook);
    EngineEventHooks::Instance().didUnloadSceneObjects.Register(&ResetSceneAfterUnload);
}

void CleanupPhysicsKit()
{
    // Both interfaces are cleared before the ray cast object is deleted, so no caller can reach it
    // through them afterwards.
    SetPhysicsInterface(nullptr);
    SetRaycastInterface(nullptr);
    OLVEX_DELETE(s_Kit.raycast, kMemPhysics);
    s_Kit.raycast = nullptr;
    EngineEventHooks::Instance().didUnloadSceneObjects.Unregister(&ResetSceneAfterUnload);
    for (const PhysicsHook& hook : kPhysicsHooks)
        RemovePlayerLoopHook(hook.slot, hook.hook);
    if (s_Kit.physics != nullptr)
    {
        ReleaseControllerManager();
        // The comparison converts the manager to its callback base class. With no manager it
        // matches an unset callback, and setting null then changes nothing.
        if (s_Kit.scene != nullptr && s_Kit.scene->getSimulationEventCallback() == GetPhysicsManagerPtr())
            s_Kit.scene->setSimulationEventCallback(nullptr);
        ReleasePhysicsScene();
        if (s_Kit.cooking != nullptr)
            s_Kit.cooking->release();
        s_Kit.cooking = nullptr;
        physx::PxCloseExtensions();
        s_Kit.physics->release();
        s_Kit.physics = nullptr;
    }
    // Outside the block above because the foundation can exist without a physics object, when
    // creating the latter failed.
    if (s_Kit.foundation != nullptr)
        s_Kit.foundation->release();
    s_Kit.foundation = nullptr;
}

void ResetSceneAfterUnload()
{
    if (s_Kit.physics == nullptr || s_Kit.scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr)
    {
        // The maps hold raw shape and collider pointers that the unload may have left dangling, so
        // they are emptied even if the scene is kept below.
        manager->GetTriggerStayPairs().clear();
        manager->GetTouchingTriggerPairs().clear();
    }
    // Blocks until a running step is finished, because the scene can't be released in the middle
    // of one. With no step under way it returns at once.
    s_Kit.scene->fetchResults(true);
    // A single remaining dynamic or static actor keeps the scene, since releasing it would take
    // that actor out of the simulation.
    if (s_Kit.scene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC) != 0 ||
        s_Kit.scene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_STATIC) != 0)
        return;
    s_Kit.scene->setSimulationEventCallback(nullptr);
    // This releases the cloth scene as well; the next GetOrCreateClothScene makes a new one.
    ReleasePhysicsScene();
    CreatePhysicsScene(manager != nullptr && manager->GetEnableAdaptiveForce());
    RecreateControllerManager();
    if (manager != nullptr)
    {
        if (s_Kit.scene != nullptr)
            s_Kit.scene->setSimulationEventCallback(manager);
        // The new scene has only default values, so the stored gravity and bounce threshold are
        // applied again.
        manager->AwakeAfterLoad(0);
    }
}

// --- [manager] ----------------------------------------------------------------------------------

PhysicsManager::PhysicsManager(int memoryLabel, ObjectCreationMode mode)
    : GlobalGameManager(memoryLabel, mode), m_Gravity(kDefaultGravity), m_BounceThreshold(2.0f),
      m_SleepThreshold(0.005f), m_DefaultContactOffset(0.01f), m_SolverIterationCount(6),
      m_QueriesHitTriggers(true), m_EnableAdaptiveForce(false), m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu),
      m_TransformMessageEnabled(true),
      m_RigidbodyClassRegistered(FindClassRegistration(kClassID_Rigidbody) != nullptr),
      m_ColliderClassIDs(FindConcreteDerivedClasses(kClassID_Collider)),
      m_RaycastBuffer(static_cast<physx::PxRaycastHit*>(
          LabelAllocEx(sizeof(physx::PxRaycastHit) * kRaycastBufferSize, 16, kMemPhysics, 0, __FILE__, __LINE__))),
      m_RaycastResults(kMemPhysics)
{
    // Each head must be set up before a body is pushed or UnlinkAllBodies runs, as both rely on
    // its links.
    for (RigidbodyListNode& head : m_DepthLists)
        head.MakeHead();
    m_InterpolatedBodies.MakeHead();
    m_RaycastResults.reserve(kRaycastBufferSize);
    // A manager can be made without the kit; it then only holds settings.
    if (s_Kit.physics != nullptr)
    {
        ApplyDefaultMaterial();
        AttachAsEventCallback();
    }
}

PhysicsManager::~PhysicsManager()
{
    // Repeats the work of ReleaseOnMainThread, which does no harm: by then the lists are empty and
    // the callback is no longer this object. Bodies must be unlinked before the heads are
    // destroyed, or their nodes would keep pointing into freed memory.
    DetachAsEventCallback();
    UnlinkAllBodies();
    LabelFree(m_RaycastBuffer, kMemPhysics);
}

void PhysicsManager::AttachAsEventCallback()
{
    if (s_Kit.scene == nullptr)
        return;
    s_Kit.scene->setSimulationEventCallback(nullptr);
    s_Kit.scene->setSimulationEventCallback(this);
}

void PhysicsManager::DetachAsEventCallback()
{
    // Leaves the callback alone when another object has taken it over.
    if (s_Kit.scene != nullptr && s_Kit.scene->getSimulationEventCallback() == this)
        s_Kit.scene->setSimulationEventCallback(nullptr);
}

void PhysicsManager::UnlinkAllBodies()
{
    // Each Unlink shortens the list from the front until the head is alone. The nodes are not
    // freed here.
    while (!m_InterpolatedBodies.IsEmptyHead())
        m_InterpolatedBodies.next->Unlink();
    for (RigidbodyListNode& head : m_DepthLists)
    {
        while (!head.IsEmptyHead())
            head.next->Unlink();
    }
}

void PhysicsManager::ReleaseOnMainThread()
{
    UnlinkAllBodies();
    DetachAsEventCallback();
    GlobalGameManager::ReleaseOnMainThread();
}

void PhysicsManager::AwakeAfterLoad(int awakeMode)
{
    (void)awakeMode;
    if (s_Kit.physics != nullptr && s_Kit.scene != nullptr)
    {
        s_Kit.scene->setGravity(physx::PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
        s_Kit.scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    if (GetPhysicsManagerPtr() != nullptr)
        ApplyDefaultMaterial();
}

// Changes the members only; AwakeAfterLoad is what carries gravity and bounce threshold to the
// scene.
void PhysicsManager::ResetToDefaults()
{
    if (s_Kit.physics == nullptr)
        return;
    m_Gravity = kDefaultGravity;
    m_BounceThreshold = 2.0f;
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
    m_SolverIterationCount = 6;
    m_TriggerStayPairs.clear();
    m_TouchingTriggerPairs.clear();
}


void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (s_Kit.physics == nullptr)
        return;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(value > 0.0f))
    {
        ReportLogEntry("The default contact offset must be greater than zero", 0, __FILE__, __LINE__, kLogModeError, 0,
                       0);
        return;
    }
    m_DefaultContactOffset = value;
}

bool PhysicsManager::IgnoresLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ReportLogEntryFormat(kLogModeError, 0, __FILE__, __LINE__, "layer numbers must be between 0 and %d",
                             kLayerCount - 1);
        return false;
    }
    // A set bit means the layers collide. For layers 8 and 3 this tests word 8 against 1 << 3 = 8,
    // and a result of 0 means ignored.
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

void PhysicsManager::SetIgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ReportLogEntryFormat(kLogModeError, 0, __FILE__, __LINE__, "layer numbers must be between 0 and %d",
                             kLayerCount - 1);
        return;
    }
    // Both rows are changed to keep the matrix symmetric, so the order of the layers in a query
    // doesn't matter. Ignoring 2 and 5 in a full matrix turns row 2 into 0xFFFFFFDF (bit 5 clear)
    // and row 5 into 0xFFFFFFFB (bit 2 clear).
    auto apply = [ignore](uint32_t& row, int bit) { row = ignore ? (row & ~(1u << bit)) : (row | (1u << bit)); };
    apply(m_LayerCollisionMatrix[layerA], layerB);
    apply(m_LayerCollisionMatrix[layerB], layerA);
}

void PhysicsManager::ApplyDefaultMaterial()
{
    if (s_Kit.physics == nullptr)
        return;
    physx::PxMaterial* material = nullptr;
    // Asks for the first material in the kit's list. While the kit has none the count is 0 and
    // nothing is changed.
    if (s_Kit.physics->getMaterials(&material, 1) != 1)
        return;
    material->setDynamicFriction(0.6f);
    material->setStaticFriction(0.6f);
    material->setRestitution(0.0f);
}

void PhysicsManager::SetRigidbodyDepth(int depth, RigidbodyListNode& node)
{
    // Lists 0 to 62 hold one depth each, while list 63 collects everything deeper. Depths 63 and
    // 70 both land there, so parents are no longer sorted before children within it; -1 goes to
    // list 0.
    if (depth >= kDepthListCount - 1)
    {
        ReportLogEntry("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange",
                       0, __FILE__, __LINE__, kLogModeError, 0, 0);
        depth = kDepthListCount - 1;
    }
    if (depth < 0)
        depth = 0;
    // A node has one pair of links and can be in one list only, so it leaves its old list before
    // joining the new one.
    node.Unlink();
    m_DepthLists[depth].PushBack(node);
}

void PhysicsManager::PromoteTriggerPairsOfRigidbody(Rigidbody* body)
{
    if (body == nullptr)
        return;
    // Copies the body's pairs and leaves them in the touching map. Repeating the call writes the
    // same entries under the same keys. Pairs with a null side are skipped because both sides are
    // asked for their body.
    for (const auto& [key, pair] : m_TouchingTriggerPairs)
        if (pair.first != nullptr && pair.second != nullptr &&
            (pair.first->GetRigidbody() == body || pair.second->GetRigidbody() == body))
            m_TriggerStayPairs[key] = pair;
}

void PhysicsManager::PromoteTriggerPairsOfCollider(Collider* collider)
{
    if (collider == nullptr)
        return;
    for (const auto& [key, pair] : m_TouchingTriggerPairs)
        if (pair.first == collider || pair.second == collider)
            m_TriggerStayPairs[key] = pair;
}

template <class Match>
void PhysicsManager::ForgetTouchingTriggerPairs(Match match)
{
    // Erase returns the following iterator, so the loop never advances from a removed element.
    for (auto it = m_TouchingTriggerPairs.begin(); it != m_TouchingTriggerPairs.end();)
        it = match(it->second) ? m_TouchingTriggerPairs.erase(it) : std::next(it);
}

void PhysicsManager::ForgetTriggerPairsOfRigidbody(Rigidbody* body)
{
    // Without this test a null body would match every collider that has no rigidbody and drop its
    // pairs.
    if (body == nullptr)
        return;
    ForgetTouchingTriggerPairs([body](const TriggerPair& pair) {
        // Matches by the body a collider reports now, so the call has to come while the colliders
        // still belong to it.
        return (pair.first != nullptr && pair.first->GetRigidbody() == body) ||
               (pair.second != nullptr && pair.second->GetRigidbody() == body);
    });
}

void PhysicsManager::ForgetTriggerPairsOfCollider(Collider* collider)
{
    if (collider == nullptr)
        return;
    // Compares addresses only and never looks inside the colliders of a pair.
    ForgetTouchingTriggerPairs([collider](const TriggerPair& pair) {
        return pair.first == collider || pair.second == collider;
    });
}

OLVEX_IMPLEMENT_SERIALIZE(PhysicsManager)
