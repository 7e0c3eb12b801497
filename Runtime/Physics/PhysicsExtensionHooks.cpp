/*
 * Connects PhysX character controllers, joints and cloth to the engine's objects. One controller
 * manager serves the physics scene; its callbacks find game objects through controller user data,
 * to record hits or to drop pairs that should ignore each other. ClothHook keeps cloth settings
 * apart from the PhysX cloth: InitializeCloth builds the cloth from the skin's mesh,
 * ApplyClothParameters pushes the stored settings, and UpdateCloth builds it again when the mesh
 * changes. A hook without a PhysX cloth is a normal state, so the methods that use the cloth test
 * for null first.
 */
#include "Runtime/Physics/PhysicsExtensionHooks.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionMeshData.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cmath>

namespace
{
// Owned here. Null until CreateControllerManager finds a scene, and null again after release.
physx::PxControllerManager* s_ControllerManager = nullptr;
// Installed through SetClothSkinFinder; while it is null, InitializeCloth reports a missing
// renderer.
ClothSkinFinder s_ClothSkinFinder = nullptr;

// The user data must have been stored as a Component pointer: a cast from void cannot adjust a
// pointer stored as some other type.
GameObject* GameObjectOfController(const physx::PxController& controller)
{
    Component* component = static_cast<Component*>(controller.getUserData());
    return component != nullptr ? component->GetGameObjectPtr() : nullptr;
}

// Asks for one shape at most, so the words are those of the actor's first shape. On false the
// output is left untouched.
bool FirstShapeWords(const physx::PxController& controller, physx::PxFilterData& words)
{
    physx::PxRigidDynamic* actor = controller.getActor();
    physx::PxShape* shape = nullptr;
    if (actor == nullptr || actor->getShapes(&shape, 1) != 1)
        return false;
    words = shape->getQueryFilterData();
    return true;
}
} // namespace

// --- controller manager -------------------------------------------------------------------------

void CreateControllerManager()
{
    physx::PxScene* scene = GetPhysicsScene();
    // An existing manager is kept and a missing scene leaves the pointer null, so repeated calls
    // are harmless.
    if (s_ControllerManager == nullptr && scene != nullptr)
        s_ControllerManager = physx::PxCreateControllerManager(*scene);
}

void RecreateControllerManager()
{
    // Replaces a manager but does not introduce one: if none was created, none is made here.
    if (s_ControllerManager == nullptr)
        return;
    // PhysX releases a manager's controllers along with it, so controller pointers held elsewhere
    // are invalid after this.
    s_ControllerManager->release();
    // CreateControllerManager skips a non-null pointer, so it must be cleared first. If there is
    // no scene by then, it stays null.
    s_ControllerManager = nullptr;
    CreateControllerManager();
}

void ReleaseControllerManager()
{
    if (s_ControllerManager != nullptr)
        s_ControllerManager->release();
    s_ControllerManager = nullptr;
}

physx::PxControllerManager* GetControllerManager()
{
    return s_ControllerManager;
}

// PhysX calls this while a controller is moving, so the hit is copied into a record and no message
// is sent from here. Hits are dropped when the controller's game object has no receiver for them.
// The record holds a raw collider pointer, valid as long as that object lives.
void ControllerHitReport::Record(const physx::PxControllerHit& hit, void* collider)
{
    GameObject* go = hit.controller != nullptr ? GameObjectOfController(*hit.controller) : nullptr;
    if (go == nullptr || !go->HasMessageReceiver(kOnControllerColliderHit))
        return;
    m_Records.push_back(ControllerHitRecord{
        collider,
        Vector3f(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y),
                 static_cast<float>(hit.worldPos.z)),
        FromPx(hit.worldNormal), FromPx(hit.dir), hit.length});
}

void ControllerHitReport::onShapeHit(const physx::PxControllerShapeHit& hit)
{
    Record(hit, hit.shape != nullptr ? hit.shape->userData : nullptr);
}

void ControllerHitReport::onControllerHit(const physx::PxControllersHit& hit)
{
    // Here the other controller's user data takes the place that a shape's user data has in
    // onShapeHit.
    Record(hit, hit.other != nullptr ? hit.other->getUserData() : nullptr);
}

void ControllerHitReport::onObstacleHit(const physx::PxControllerObstacleHit&) {}

// True keeps the pair colliding, false lets the controllers pass through each other. Layers are
// compared twice, first from the game objects and then from the shapes' filter words, and an
// ignored pair from either source is enough to drop it.
bool ControllerFilterCallback::filter(const physx::PxController& a, const physx::PxController& b)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    GameObject* goA = GameObjectOfController(a);
    GameObject* goB = GameObjectOfController(b);
    if (manager != nullptr && goA != nullptr && goB != nullptr &&
        manager->IgnoresLayerCollision(static_cast<int>(goA->GetLayer()), static_cast<int>(goB->GetLayer())))
        return false;
    physx::PxFilterData wordsA, wordsB;
    // Without a shape on both sides there are no words to compare, so the pair is kept.
    if (!FirstShapeWords(a, wordsA) || !FirstShapeWords(b, wordsB))
        return true;
    // The low byte of word0 is used as the layer: 0x0108 gives layer 8.
    if (manager != nullptr && manager->IgnoresLayerCollision(wordsA.word0 & 0xFF, wordsB.word0 & 0xFF))
        return false;
    const Collider* colliderA = ColliderOfFilterWords(wordsA);
    const Collider* colliderB = ColliderOfFilterWords(wordsB);
    // Both colliders must be known for the ignore list to count; otherwise the pair collides.
    return !(colliderA != nullptr && colliderB != nullptr && colliderA->IsIgnoring(colliderB));
}

ControllerHitReport& GetControllerHitReport()
{
    // Built on first use and shared, so the hits of all controllers that report to it gather in
    // one list.
    static ControllerHitReport s_Report;
    return s_Report;
}

ControllerFilterCallback& GetControllerFilter()
{
    static ControllerFilterCallback s_Filter;
    return s_Filter;
}

// --- joints -------------------------------------------------------------------------------------

bool GetJointConstraintForce(const physx::PxJoint& joint, Vector3f& linear, Vector3f& angular)
{
    // Zeroed before the constraint is looked up, so a false result comes with zero forces and not
    // with old values.
    linear = Vector3f();
    angular = Vector3f();
    const physx::PxConstraint* constraint = joint.getConstraint();
    if (constraint == nullptr)
        return false;
    physx::PxVec3 l, a;
    constraint->getForce(l, a);
    linear = FromPx(l);
    angular = FromPx(a);
    return true;
}

// --- cloth --------------------------------------------------------------------------------------

void SetClothSkinFinder(ClothSkinFinder finder)
{
    s_ClothSkinFinder = finder;
}

// Drops triangles that use a vertex twice by moving the last triangle into the gap, so the
// triangle order is not kept. With 0 1 2, 3 3 4, 5 6 7 the second triangle is overwritten by 5 6 7
// and the list shrinks from nine indices to six.
void RemoveDegenerateTriangles(std::vector<uint16_t>& triangles)
{
    // Adding 2 to t, instead of subtracting from the size, keeps an empty list from wrapping
    // around. t stays put after a removal, because the triangle moved in has not been checked yet.
    for (size_t t = 0; t + 2 < triangles.size();)
    {
        const uint16_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a != b && b != c && a != c)
        {
            t += 3;
            continue;
        }
        const size_t last = triangles.size() - 3;
        std::copy(triangles.begin() + static_cast<std::ptrdiff_t>(last), triangles.end(),
                  triangles.begin() + static_cast<std::ptrdiff_t>(t));
        triangles.resize(last);
    }
}

// Gives one normal per position. Positions that belong to no valid triangle, or whose face normals
// cancel out, end with a zero vector, so callers cannot count on unit length.
void ComputeClothNormals(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& triangles,
                         std::vector<Vector3f>& normals)
{
    normals.assign(positions.size(), Vector3f());
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const uint16_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // Triangles that index past the positions are skipped, not reported.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size())
            continue;
        // Left unnormalised on purpose of weighting: the length is twice the triangle's area, so a
        // right triangle with legs 2 and 1 counts double against one with legs 1 and 1.
        const Vector3f face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] = normals[a] + face;
        normals[b] = normals[b] + face;
        normals[c] = normals[c] + face;
    }
    for (Vector3f& n : normals)
    {
        const float length = Magnitude(n);
        n = length > 1e-5f ? n / length : Vector3f();
    }
}

// Sets defaults without touching PhysX; the cloth itself comes from InitializeCloth.
ClothHook::ClothHook(GameObject& owner, int instanceID)
    : m_Owner(&owner), m_InstanceID(instanceID), m_Cloth(nullptr), m_Skin(nullptr), m_Mesh(nullptr),
      m_MeshVertexCount(0), m_HasFixedParticles(false), m_OutputPositions(nullptr), m_OutputNormals(nullptr),
      m_OutputStride(0), m_BendingStiffness(0.0f), m_StretchingStiffness(1.0f), m_Damping(0.0f), m_Friction(0.5f),
      m_CollisionMassScale(0.0f), m_SolverFrequency(60), m_SleepThreshold(0.1f), m_InertiaScale(1.0f),
      m_UseTethers(true), m_UseGravity(true), m_UseContinuousCollision(false), m_UseVirtualParticles(false)
{
}

ClothHook::~ClothHook()
{
    ReleaseKitCloth();
    // The skin was given a pointer to this hook, which must not outlive it.
    if (m_Skin != nullptr)
        m_Skin->LinkCloth(nullptr);
}

// Returns the value, or the bound it broke after logging an error against this object. The lower
// tests are negated so that a value that is not a number fails them and becomes low.
float ClothHook::Checked(float value, float low, bool lowInclusive, float high, bool hasHigh)
{
    if (lowInclusive ? !(value >= low) : !(value > low))
    {
        ReportLogEntryFormat(kLogModeError, m_InstanceID, __FILE__, __LINE__,
                             lowInclusive ? "value must be greater than or equal to %g" : "value must be greater than %g",
                             static_cast<double>(low));
        return low;
    }
    if (hasHigh && value > high)
    {
        ReportLogEntryFormat(kLogModeError, m_InstanceID, __FILE__, __LINE__, "value must be smaller than or equal to %g",
                             static_cast<double>(high));
        return high;
    }
    return value;
}

void ClothHook::SetBendingStiffness(float value)
{
    m_BendingStiffness = Checked(value, 0.0f, true, 1.0f, true);
    ApplyClothParameters();
}

void ClothHook::SetStretchingStiffness(float value)
{
    m_StretchingStiffness = Checked(value, 0.0f, false, 1.0f, true);
    ApplyClothParameters();
}

void ClothHook::SetDamping(float value)
{
    m_Damping = Checked(value, 0.0f, true, 1.0f, true);
    ApplyClothParameters();
}

void ClothHook::SetFriction(float value)
{
    m_Friction = Checked(value, 0.0f, true, 1.0f, true);
    ApplyClothParameters();
}

void ClothHook::SetCollisionMassScale(float value)
{
    // With hasHigh false the 0 passed as high is ignored, so there is no upper limit.
    m_CollisionMassScale = Checked(value, 0.0f, true, 0.0f, false);
    ApplyClothParameters();
}

void ClothHook::SetSolverFrequency(int value)
{
    // Values below 1 become 1, so the solver is not given a zero rate. The trip through float is
    // exact up to 16777216.
    m_SolverFrequency = static_cast<int>(Checked(static_cast<float>(value), 1.0f, true, 0.0f, false));
    ApplyClothParameters();
}

void ClothHook::SetSleepThreshold(float value)
{
    m_SleepThreshold = Checked(value, 0.0f, true, 0.0f, false);
    ApplyClothParameters();
}

void ClothHook::SetUseTethers(bool value)
{
    m_UseTethers = value;
    ApplyClothParameters();
}

void ClothHook::SetUseGravity(bool value)
{
    m_UseGravity = value;
    ApplyClothParameters();
}

void ClothHook::SetInertiaScale(float value)
{
    m_InertiaScale = value;
    ApplyClothParameters();
}

void ClothHook::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    ApplyClothParameters();
}

void ClothHook::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    ApplyClothParameters();
}

// Pushes the whole set of values each time, so a setter needs no knowledge of the others and a
// newly built cloth is configured by one call.
void ClothHook::ApplyClothParameters()
{
    if (m_Cloth == nullptr)
        return;
    physx::PxClothStretchConfig bending;
    bending.stiffness = m_BendingStiffness;
    m_Cloth->setStretchConfig(physx::PxClothFabricPhaseType::eBENDING, bending);
    // One stretching stiffness serves both the vertical and the horizontal fabric phases.
    physx::PxClothStretchConfig stretching;
    stretching.stiffness = m_StretchingStiffness;
    m_Cloth->setStretchConfig(physx::PxClothFabricPhaseType::eVERTICAL, stretching);
    m_Cloth->setStretchConfig(physx::PxClothFabricPhaseType::eHORIZONTAL, stretching);
    physx::PxClothTetherConfig tethers;
    // Tethers hold free particles to fixed ones, so without fixed particles their stiffness is 0
    // whatever the option says.
    tethers.stiffness = m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f;
    tethers.stretchLimit = 1.0f;
    m_Cloth->setTetherConfig(tethers);
    m_Cloth->setDampingCoefficient(physx::PxVec3(m_Damping));
    m_Cloth->setInertiaScale(m_InertiaScale);
    m_Cloth->setFrictionCoefficient(m_Friction);
    m_Cloth->setCollisionMassScale(m_CollisionMassScale);
    m_Cloth->setClothFlag(physx::PxClothFlag::eSWEPT_CONTACT, m_UseContinuousCollision);
    m_Cloth->setSolverFrequency(static_cast<float>(m_SolverFrequency));
    // The sleep threshold is a speed: the cloth may fall asleep when its particles move slower
    // than this.
    m_Cloth->setSleepLinearVelocity(m_SleepThreshold);
}

void ClothHook::ReleaseKitCloth()
{
    if (m_Cloth != nullptr)
        m_Cloth->release();
    // Cleared so that a second release, or a setter called later, finds no cloth.
    m_Cloth = nullptr;
}

// Builds the cloth anew from the skin's current mesh. The old cloth is released first, so each
// early return below leaves the hook without one instead of with one that no longer fits the mesh.
void ClothHook::InitializeCloth()
{
    ReleaseKitCloth();
    if (m_Skin != nullptr)
        m_Skin->LinkCloth(nullptr);
    m_Skin = s_ClothSkinFinder != nullptr ? s_ClothSkinFinder(*m_Owner) : nullptr;
    if (m_Skin == nullptr)
    {
        ReportLogEntry("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", 0, __FILE__, __LINE__,
                       kLogModeError, m_InstanceID, 0);
        return;
    }
    // Linked before the mesh is checked, so a skin that has no mesh yet is already tied to this
    // hook.
    m_Skin->LinkCloth(this);
    Mesh* mesh = m_Skin->GetClothMesh();
    if (mesh == nullptr)
        return;
    // Coefficients belong to the particles of one mesh. For another mesh, or a changed vertex
    // count, they are dropped and the resize below fills in default ones.
    if (mesh != m_Mesh || mesh->GetVertexCount() != m_MeshVertexCount)
        m_Coefficients.clear();
    // Recorded before the steps that can fail, so UpdateCloth does not retry, and log the same
    // error, on each call for an unchanged mesh.
    m_Mesh = mesh;
    m_MeshVertexCount = mesh->GetVertexCount();
    CollisionMeshData data;
    if (!ExtractCollisionData(*mesh, data))
    {
        ReportLogEntry("Cannot initialize Cloth: Unable to extract collision mesh", 0, __FILE__, __LINE__,
                       kLogModeError, m_InstanceID, 0);
        return;
    }
    m_Positions.assign(data.vertices.begin(), data.vertices.end());
    m_Triangles.assign(data.triangles.begin(), data.triangles.end());
    m_Remap.assign(data.remap.begin(), data.remap.end());
    // Must come before the normals and the fabric, as both are made from m_Triangles.
    RemoveDegenerateTriangles(m_Triangles);
    ComputeClothNormals(m_Positions, m_Triangles, m_Normals);

    physx::PxScene* scene = GetOrCreateClothScene();
    physx::PxPhysics* physics = GetPhysicsSDK();
    if (scene == nullptr || physics == nullptr)
        return;
    const physx::PxVec3 gravity = scene->getGravity();
    m_Coefficients.resize(m_Positions.size());
    std::vector<physx::PxClothParticle> particles(m_Positions.size());
    m_HasFixedParticles = false;
    bool anyFree = false;
    for (size_t i = 0; i < particles.size(); ++i)
    {
        particles[i].pos = ToPx(m_Positions[i]);
        // An inverse weight of 0 pins a particle. Maximum distances of 0, 0.5 and 2 give weights
        // 0, 1 and 1, which sets both flags: the cloth can move and its tethers have something to
        // hold on to.
        particles[i].invWeight = m_Coefficients[i].maxDistance > 0.0f ? 1.0f : 0.0f;
        m_HasFixedParticles = m_HasFixedParticles || particles[i].invWeight == 0.0f;
        anyFree = anyFree || particles[i].invWeight != 0.0f;
    }
    // Also taken when there are no particles at all, which keeps particles[0] below from being
    // read in an empty vector.
    if (!anyFree)
    {
        ReportLogEntry("All cloth particles are fixed so the Cloth component is not initialized", 0, __FILE__,
                       __LINE__, kLogModeLog, m_InstanceID, 0);
        return;
    }
    // The descriptor points into the particle and triangle vectors without copying them, so both
    // must stay unchanged until the fabric is made. Positions and inverse weights lie side by side
    // in one array, hence the shared stride.
    physx::PxClothMeshDesc desc;
    desc.points.data = particles.data();
    desc.points.stride = sizeof(physx::PxClothParticle);
    desc.points.count = static_cast<physx::PxU32>(particles.size());
    desc.invMasses.data = &particles[0].invWeight;
    desc.invMasses.stride = sizeof(physx::PxClothParticle);
    desc.invMasses.count = desc.points.count;
    desc.triangles.data = m_Triangles.data();
    // Three 16-bit indices make 6 bytes per triangle, and the flag below must agree with that
    // width. The count is in triangles: 30 indices give 10.
    desc.triangles.stride = 3 * sizeof(uint16_t);
    desc.triangles.count = static_cast<physx::PxU32>(m_Triangles.size() / 3);
    desc.flags = physx::PxMeshFlag::e16_BIT_INDICES;
    const Quaternionf root = m_Skin->GetRootRotation();
    // Turns world gravity into the root's frame. With a root turned 90 degrees about z, gravity
    // (0, -9.81, 0) becomes (-9.81, 0, 0).
    const physx::PxVec3 gravityInRoot =
        physx::PxQuat(root.x, root.y, root.z, root.w).rotateInv(gravity);
    physx::PxClothFabric* fabric = physx::PxClothFabricCreate(*physics, desc, gravityInRoot, true);
    if (fabric == nullptr)
    {
        ReportLogEntry("Cannot initialize Cloth: Could not create PhysX PxClothFabric", 0, __FILE__, __LINE__,
                       kLogModeError, m_InstanceID, 0);
        return;
    }
    m_Cloth = physics->createCloth(physx::PxTransform(), *fabric, particles.data(), 0);
    // The cloth holds its own reference to the fabric, so this gives up the local one; if the
    // cloth was not created, it frees the fabric.
    fabric->release();
    if (m_Cloth == nullptr)
        return;
    m_Cloth->userData = this;
    // Output buffers handed over for an earlier cloth are forgotten; UpdateCloth supplies new
    // ones.
    m_OutputPositions = nullptr;
    m_OutputNormals = nullptr;
    ApplyClothParameters();
}

void ClothHook::UpdateCloth(const Vector3f* skinnedPositions, const Vector3f* skinnedNormals, void* outputPositions,
                            void* outputNormals, int stride)
{
    (void)skinnedPositions;
    (void)skinnedNormals;
    Mesh* mesh = m_Skin != nullptr ? m_Skin->GetClothMesh() : nullptr;
    // Catches a mesh that was swapped, resized or taken away. In the last case InitializeCloth
    // releases the cloth and returns, so the test below ends the update.
    if (mesh != m_Mesh || (mesh != nullptr && mesh->GetVertexCount() != m_MeshVertexCount))
        InitializeCloth();
    if (m_Cloth == nullptr)
        return;
    // The buffers are remembered by address and not written here.
    m_OutputPositions = outputPositions;
    m_OutputNormals = outputNormals;
    m_OutputStride = stride;
}

void ClothHook::FinishCloth()
{
    // Only a kit cloth has simulated particles to hand back; without one the renderer keeps its
    // skinned vertices.
    if (m_Cloth == nullptr || m_OutputPositions == nullptr)
        return;
}
