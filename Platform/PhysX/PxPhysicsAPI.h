#pragma once
// Our 3D physics kit: the objects and calls the engine's physics code makes of it, written from
// what that code needs. One foundation and one physics object per process; scenes of static and
// dynamic actors; exclusive shapes with box geometry, local poses, flags and filter words; exact
// ray-versus-box queries streamed through the caller's hit buffer with pre- and post-filter
// callbacks; kinematic targets applied when a step's results are fetched.
//
// Owns: every kit object, allocated through the allocator callback given to PxCreateFoundation
// (freed with its release()). Errors and misuse go to the error callback with a code, the
// kit's file and line.
// Threads: one thread at a time drives the kit (the engine's main thread); task callbacks may run
// on other threads. Failures: creation answers null; queries given a bad ray report
// eINVALID_PARAMETER and find nothing. Shapes whose geometry is not finite are never hit.
// Simulation: simulate integrates the awake non-kinematic bodies (gravity unless disabled,
// accumulated forces and impulses, damping); fetchResults moves kinematic actors to their targets
// and delivers the reports queued with the scene's report hook. No contacts are solved and no
// pairs are found: trigger, contact and constraint-break reports come only from that hook.
// Cooking writes a private byte format (positions and indices); mesh creation reads it back and
// refuses anything else. Not available: capsule, sphere and mesh shape geometries, contact
// solving, sleeping by threshold (bodies sleep only through putToSleep), cloth (fabric and cloth
// creation fail with a report) and joints.
//
// Sections: [base] errors, allocation, tasks; [objects] foundation, physics, materials;
// [scene] description, events, scene; [actors] actors and bodies; [shapes] geometry and shapes;
// [queries] hits, filters, callbacks, geometry queries; [meshes] streams, cooking, meshes;
// [extensions] controller manager, cloth, joints.

#include "Platform/PhysX/PxMath.h"

#include <atomic>
#include <cstddef>

namespace physx
{
class PxActor;
class PxRigidActor;
class PxRigidDynamic;
class PxRigidStatic;
class PxRigidBody;
class PxShape;
class PxScene;
class PxPhysics;
class PxMaterial;
class PxFoundation;
class PxTaskManager;
namespace kit
{
struct Access;
}

// Kit version 3.3.1.
constexpr PxU32 PX_PHYSICS_VERSION = (3u << 24) + (3u << 16) + (1u << 8);

// --- [base] ------------------------------------------------------------------------------------

struct PxErrorCode
{
    enum Enum : PxI32
    {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
        eMASK_ALL = -1,
    };
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    // 16-byte aligned blocks.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* block) = 0;
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxBaseTask;

class PxCpuDispatcher
{
public:
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
    virtual ~PxCpuDispatcher() = default;
};

// A scene's task manager: it knows the dispatcher its tasks go to.
class PxTaskManager
{
public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : mDispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return mDispatcher; }

private:
    PxCpuDispatcher* mDispatcher;
};

class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual PxI32 getReference() const = 0;
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm = nullptr;
};

// A task that reaches its manager's dispatcher when its last reference goes; after it ran,
// release() lets go of its continuation.
class PxLightCpuTask : public PxBaseTask
{
public:
    // Arms the task: one reference, the manager, and the continuation (which gains a reference).
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
    {
        mRefCount.store(1);
        mCont = continuation;
        mTm = &tm;
        if (mCont != nullptr)
            mCont->addReference();
    }
    PxBaseTask* getContinuation() const { return mCont; }
    void addReference() override { mRefCount.fetch_add(1); }
    void removeReference() override
    {
        if (mRefCount.fetch_sub(1) == 1 && mTm != nullptr && mTm->getCpuDispatcher() != nullptr)
            mTm->getCpuDispatcher()->submitTask(*this);
    }
    PxI32 getReference() const override { return mRefCount.load(); }
    void release() override
    {
        if (mCont != nullptr)
            mCont->removeReference();
    }

protected:
    PxBaseTask* mCont = nullptr;
    std::atomic<PxI32> mRefCount{0};
};

// --- [objects] ---------------------------------------------------------------------------------

class PxFoundation
{
public:
    friend struct kit::Access;
    // Errors whose code is not in the mask are not reported.
    void setErrorLevel(PxErrorCode::Enum mask) { mErrorLevel = mask; }
    PxErrorCode::Enum getErrorLevel() const { return mErrorLevel; }
    PxAllocatorCallback& getAllocatorCallback() const { return *mAllocator; }
    PxErrorCallback& getErrorCallback() const { return *mErrorCallback; }
    // Refused (eINVALID_OPERATION) while a physics object exists.
    void release();

private:
    friend PxFoundation* PxCreateFoundation(PxU32, PxAllocatorCallback&, PxErrorCallback&);
    PxFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors)
        : mAllocator(&allocator), mErrorCallback(&errors)
    {
    }
    PxAllocatorCallback* mAllocator;
    PxErrorCallback* mErrorCallback;
    PxErrorCode::Enum mErrorLevel = PxErrorCode::eMASK_ALL;
};

// Null for a version other than PX_PHYSICS_VERSION, a second foundation, or the test switch.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
// The live foundation, null when none.
PxFoundation* PxGetFoundation();

struct PxTolerancesScale
{
    PxReal length = 1.0f;
    PxReal mass = 1000.0f;
    PxReal speed = 10.0f;
};

// Test switch: which creation step fails next (and every time until cleared).
struct PxCreationFailure
{
    enum Enum
    {
        eNONE = 0,
        eFOUNDATION = 1,
        ePHYSICS = 2,
        eEXTENSIONS = 4,
        eCOOKING = 8,
    };
};
void PxSetCreationFailure(PxU32 failures);

class PxMaterial
{
public:
    friend struct kit::Access;
    void setDynamicFriction(PxReal value) { mDynamicFriction = value; }
    void setStaticFriction(PxReal value) { mStaticFriction = value; }
    void setRestitution(PxReal value) { mRestitution = value; }
    PxReal getDynamicFriction() const { return mDynamicFriction; }
    PxReal getStaticFriction() const { return mStaticFriction; }
    PxReal getRestitution() const { return mRestitution; }
    // The physics object's default material (the first) is released with the physics object.
    void release();

private:
    friend class PxPhysics;
    PxMaterial(PxPhysics* owner, PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
        : mOwner(owner), mStaticFriction(staticFriction), mDynamicFriction(dynamicFriction), mRestitution(restitution)
    {
    }
    PxPhysics* mOwner;
    PxReal mStaticFriction;
    PxReal mDynamicFriction;
    PxReal mRestitution;
};

class PxGeometry;
struct PxSceneDesc;
class PxCooking;
class PxInputStream;
class PxTriangleMesh;
class PxConvexMesh;
class PxHeightField;
struct PxHeightFieldDesc;
class PxCloth;
class PxClothFabric;
struct PxClothParticle;

class PxPhysics
{
public:
    friend struct kit::Access;
    const PxTolerancesScale& getTolerancesScale() const { return mScale; }
    PxFoundation& getFoundation() const { return *mFoundation; }

    // Null when the description is not valid (no dispatcher or filter shader).
    PxScene* createScene(const PxSceneDesc& desc);
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    PxU32 getNbMaterials() const;
    // Copies materials from startIndex on; answers how many were written.
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    PxU32 getNbScenes() const;
    // Meshes from this kit's cooked bytes; null (eINVALID_PARAMETER) for bytes of another form,
    // counts the bytes do not hold, or indices past the vertices.
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream);
    PxConvexMesh* createConvexMesh(PxInputStream& stream);
    // A grid of the samples (flat without them); null (eINVALID_PARAMETER) for fewer than 2 rows or
    // columns, or samples fewer than the grid or narrower than a sample.
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc);
    // Not available: null with eINVALID_OPERATION.
    PxCloth* createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles,
                         PxU32 flags);
    // Refused (eINVALID_OPERATION) while scenes exist; releases the materials.
    void release();

    // Kit internals shared by the objects it makes.
    PxU32 nextShapeSerial() { return mNextShapeSerial++; }
    void forgetMaterial(PxMaterial* material);
    void forgetScene(PxScene* scene);
    void forgetActorInternal();
    void countActorInternal();

private:
    friend PxPhysics* PxCreatePhysics(PxU32, PxFoundation&, const PxTolerancesScale&, bool, void*);
    PxPhysics(PxFoundation& foundation, const PxTolerancesScale& scale);

public:
    // Kit internal: objects end through release().
    ~PxPhysics();

private:

    PxFoundation* mFoundation;
    PxTolerancesScale mScale;
    struct Lists;
    Lists* mLists;
    PxU32 mNextShapeSerial = 0;
};

// Null for a wrong version, a missing foundation, a second physics object or the test switch.
// Creates the default material (static 0.6, dynamic 0.6, restitution 0).
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
PxPhysics* PxGetPhysics();

bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();

struct PxPlatform
{
    enum Enum
    {
        ePC,
        eARM,
    };
};

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& scale) : scale(scale) {}
    // First field: what the mesh cooking caller may replace with its own parameter.
    PxU32 meshPreprocessParams = 0;
    PxTolerancesScale scale;
    PxPlatform::Enum targetPlatform = PxPlatform::ePC;
};

struct PxTriangleMeshDesc;
struct PxConvexMeshDesc;
class PxOutputStream;

// The cooking library: meshes become this kit's private byte form (positions and indices).
class PxCooking
{
public:
    friend struct kit::Access;
    const PxCookingParams& getParams() const { return mParams; }
    void setParams(const PxCookingParams& params) { mParams = params; }
    // False (eINVALID_PARAMETER) for an invalid description; nothing is written then.
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const;
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const;
    void release();

private:
    friend PxCooking* PxCreateCooking(PxU32, PxFoundation&, const PxCookingParams&);
    explicit PxCooking(const PxCookingParams& params) : mParams(params) {}
    PxCookingParams mParams;
};

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

// --- [scene] -----------------------------------------------------------------------------------

struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;

    constexpr PxFilterData() = default;
    constexpr PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    bool operator==(const PxFilterData& o) const
    {
        return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
    }
};

typedef PxU32 PxFilterObjectAttributes;
typedef PxU16 PxFilterFlags;
typedef PxU16 PxPairFlags;

// Bits of a pair side's object attributes the filter shader reads.
struct PxFilterObjectFlag
{
    enum Enum : PxU32
    {
        eKINEMATIC = 0x10,
        eTRIGGER = 0x20,
    };
};

struct PxFilterFlag
{
    enum Enum : PxU16
    {
        eKILL = 1,
        eSUPPRESS = 2,
        eCALLBACK = 4,
        eDEFAULT = 0,
    };
};

typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                  PxPairFlags& pairFlags, const void* constantBlock,
                                                  PxU32 constantBlockSize);

// Pairs of triggers report touches (flag 4) when either is a trigger; others collide with
// contact reports off.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                              PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                              PxPairFlags& pairFlags, const void* constantBlock,
                                              PxU32 constantBlockSize);

struct PxSceneFlag
{
    enum Enum : PxU32
    {
        eENABLE_CCD = 4,
        eADAPTIVE_FORCE = 16,
    };
};
typedef PxU32 PxSceneFlags;

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale) : bounceThresholdVelocity(0.2f * scale.speed) {}
    bool isValid() const { return filterShader != nullptr && cpuDispatcher != nullptr && gravity.isFinite(); }

    PxVec3 gravity;
    class PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxSimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxSceneFlags flags = 0;
    PxReal bounceThresholdVelocity;
};

struct PxPairFlag
{
    enum Enum : PxU16
    {
        eSOLVE_CONTACT = 1,
        eMODIFY_CONTACTS = 2,
        eNOTIFY_TOUCH_FOUND = 4,
        eNOTIFY_TOUCH_PERSISTS = 8,
        eNOTIFY_TOUCH_LOST = 16,
        eNOTIFY_CONTACT_POINTS = 0x200,
        eDETECT_DISCRETE_CONTACT = 0x400,
        eDETECT_CCD_CONTACT = 0x800,
        eTRIGGER_DEFAULT = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST,
        eCONTACT_DEFAULT = eSOLVE_CONTACT | eDETECT_DISCRETE_CONTACT,
    };
};

struct PxContactPairHeaderFlag
{
    enum Enum : PxU16
    {
        eDELETED_ACTOR_0 = 4,
        eDELETED_ACTOR_1 = 8,
    };
};

struct PxContactPairFlag
{
    enum Enum : PxU16
    {
        eDELETED_SHAPE_0 = 1,
        eDELETED_SHAPE_1 = 2,
        eINTERNAL_HAS_IMPULSES = 4,
    };
};

struct PxTriggerPairFlag
{
    enum Enum : PxU8
    {
        eREMOVED_SHAPE_TRIGGER = 1,
        eREMOVED_SHAPE_OTHER = 2,
    };
};

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    PxU16 status = 0;
    PxU8 flags = 0;
};

struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0.0f;
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0;
};

struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxU16 flags = 0;
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    // The pair's contact points, contactCount of them (a queued report's copy while delivered).
    const PxContactPairPoint* contactPoints = nullptr;
    PxU16 contactCount = 0;
    // PxContactPairFlag bits; eINTERNAL_HAS_IMPULSES when the points carry impulses.
    PxU16 flags = 0;
    PxU16 events = 0;
    // Copies up to bufferSize points in stream order; impulses are zero without the impulse flag.
    PxU32 extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const;
};

struct PxConstraintInfo
{
    void* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

class PxSimulationEventCallback
{
public:
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    virtual ~PxSimulationEventCallback() = default;
};

struct PxActorTypeSelectionFlag
{
    enum Enum : PxU32
    {
        eRIGID_STATIC = 1,
        eRIGID_DYNAMIC = 2,
        eCLOTH = 8,
    };
};

struct PxQueryFilterData;
class PxQueryFilterCallback;
struct PxRaycastHit;
struct PxOverlapHit;
template <class HitType>
struct PxHitCallback;
typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxU16 PxHitFlags;

class PxScene
{
public:
    friend struct kit::Access;
    void addActor(PxActor& actor);
    void removeActor(PxActor& actor, bool wakeOnLostTouch = true);
    PxU32 getNbActors(PxU32 typeSelection) const;
    PxU32 getActors(PxU32 typeSelection, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    void setGravity(const PxVec3& gravity) { mGravity = gravity; }
    PxVec3 getGravity() const { return mGravity; }
    void setBounceThresholdVelocity(PxReal value) { mBounceThreshold = value; }
    PxReal getBounceThresholdVelocity() const { return mBounceThreshold; }
    void setSimulationEventCallback(PxSimulationEventCallback* callback) { mEventCallback = callback; }
    PxSimulationEventCallback* getSimulationEventCallback() const { return mEventCallback; }
    PxSceneFlags getFlags() const { return mFlags; }
    PxSimulationFilterShader getFilterShader() const { return mFilterShader; }
    PxTaskManager* getTaskManager() const { return mTaskManager; }
    PxPhysics& getPhysics() const { return *mPhysics; }
    // Kit internal: the scene's actor lists and its queued reports.
    struct Lists;
    Lists& getListsInternal() const { return *mLists; }
    struct Reports;
    Reports& getReportsInternal() const { return *mReports; }
    // Kit internal: the collision world that finds the scene's pairs. A shape that leaves the
    // scene leaves it too, ending its pairs (touching ones report their loss, flagged removed).
    struct Pairs;
    void forgetShapeInternal(const PxShape& shape);
    // The nearest solid shape an upright capsule (its axis along `up`, `height` between the
    // sphere centres) meets moving from `from` to `to` through the collision world as the last
    // step left it, among the shapes `accept` lets through (the actor `skip` never): the fraction
    // of the move, the point and the normal facing the capsule. False when it meets none.
    struct SweepHit
    {
        PxShape* shape = nullptr;
        PxReal fraction = 1.0f;
        PxVec3 point;
        PxVec3 normal;
    };
    bool sweepCapsuleInternal(PxReal radius, PxReal height, const PxVec3& up, const PxVec3& from, const PxVec3& to,
                              const PxRigidActor* skip, bool (*accept)(PxShape&, void*), void* context,
                              SweepHit& hit) const;

    // Runs the step at once on the calling thread (awake non-kinematic bodies integrate their
    // velocities and poses, then the collision world finds the pairs, filters each new one through
    // the filter shader, pushes solid touches apart and queues their reports), then lets the
    // completion task's reference go.
    void simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchBlock = nullptr,
                  PxU32 scratchBlockSize = 0, bool controlSimulation = true);
    // Applies the step: kinematic actors move to their targets, which are then cleared; then the
    // queued reports reach the event callback on this thread (triggers in one call, then each
    // contact header, then the broken constraints), and the queue empties.
    bool fetchResults(bool block = false, PxU32* errorState = nullptr);

    // Report hook: the step queues the pairs it finds here, and so may tests; reports are
    // delivered at the next fetchResults. Points are copied; pair.contactPoints may be null.
    void queueTriggerReport(const PxTriggerPair& pair);
    void queueContactReport(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count);
    void queueConstraintBreak(const PxConstraintInfo& info);
    PxU32 getNbQueuedReportsInternal() const;

    // Every shape the ray meets within distance, filtered and delivered to hitCall (touches in
    // ascending distance, ties in shape creation order; the nearest block). Answers whether
    // anything was hit.
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                 PxQueryFilterCallback* filterCall = nullptr) const;
    // Shapes whose world bounds meet the geometry's world bounds (boxes only), in creation order.
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall = nullptr) const;

    // Releases the actors still in the scene with their shapes.
    void release();

private:
    friend class PxPhysics;
    PxScene(PxPhysics& physics, const PxSceneDesc& desc);

public:
    ~PxScene();

private:

    PxPhysics* mPhysics;
    PxVec3 mGravity;
    PxReal mBounceThreshold;
    PxSimulationEventCallback* mEventCallback;
    PxSimulationFilterShader mFilterShader;
    PxSceneFlags mFlags;
    PxTaskManager* mTaskManager;
    Lists* mLists;
    Reports* mReports;
    Pairs* mPairs;
};

// --- [actors] ----------------------------------------------------------------------------------

struct PxActorType
{
    enum Enum
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1,
    };
};

struct PxActorFlag
{
    enum Enum : PxU8
    {
        eVISUALIZATION = 1,
        eDISABLE_GRAVITY = 2,
        eSEND_SLEEP_NOTIFIES = 4,
        eDISABLE_SIMULATION = 8,
    };
};
typedef PxU8 PxActorFlags;

struct PxShapeFlag
{
    enum Enum : PxU8
    {
        eSIMULATION_SHAPE = 1,
        eSCENE_QUERY_SHAPE = 2,
        eTRIGGER_SHAPE = 4,
        eVISUALIZATION = 8,
    };
};
typedef PxU8 PxShapeFlags;

class PxActor
{
public:
    PxActorType::Enum getType() const { return mType; }
    PxScene* getScene() const { return mScene; }
    PxRigidDynamic* isRigidDynamic();
    PxRigidStatic* isRigidStatic();
    PxRigidBody* isRigidBody();
    void setActorFlag(PxActorFlag::Enum flag, bool value);
    PxActorFlags getActorFlags() const { return mActorFlags; }
    // Removes the actor from its scene and releases it with its shapes.
    void release();

    void* userData = nullptr;

    // Kit internal: the scene sets and clears membership.
    void setSceneInternal(PxScene* scene) { mScene = scene; }

protected:
    PxActor(PxPhysics& physics, PxActorType::Enum type) : mPhysics(&physics), mType(type) {}

public:
    virtual ~PxActor() = default;

protected:
    PxPhysics* mPhysics;
    PxActorType::Enum mType;
    PxScene* mScene = nullptr;
    PxActorFlags mActorFlags = PxActorFlag::eVISUALIZATION;
};

class PxRigidActor : public PxActor
{
public:
    PxTransform getGlobalPose() const { return mPose; }
    // Immediate: queries see the new pose at once. Wakes a dynamic actor in a scene when asked.
    void setGlobalPose(const PxTransform& pose, bool autowake = true);
    // An exclusive shape on this actor; null (with eINVALID_PARAMETER) without a material.
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material,
                         PxShapeFlags flags = PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                              PxShapeFlag::eSIMULATION_SHAPE);
    // The shape is exclusive to this actor: detaching releases it.
    void detachShape(PxShape& shape, bool wakeOnLostTouch = true);
    PxU32 getNbShapes() const;
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    // Kit internal: wakes a dynamic actor; marks the shapes' cached bounds stale.
    void wakeInternal();
    void markShapesMovedInternal();
    struct ShapeList;
    const ShapeList& getShapeListInternal() const { return *mShapes; }

protected:
    friend class PxActor;
    PxRigidActor(PxPhysics& physics, PxActorType::Enum type, const PxTransform& pose);

public:
    ~PxRigidActor() override;

protected:
    PxTransform mPose;
    ShapeList* mShapes;
};

class PxRigidStatic : public PxRigidActor
{
    friend struct kit::Access;
private:
    friend class PxPhysics;
    PxRigidStatic(PxPhysics& physics, const PxTransform& pose) : PxRigidActor(physics, PxActorType::eRIGID_STATIC, pose) {}
};

struct PxRigidBodyFlag
{
    enum Enum : PxU8
    {
        eKINEMATIC = 1,
        eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 2,
        eENABLE_CCD = 4,
        eENABLE_CCD_FRICTION = 8,
    };
};
typedef PxU8 PxRigidBodyFlags;

struct PxForceMode
{
    enum Enum
    {
        eFORCE = 0,
        eIMPULSE = 1,
        eVELOCITY_CHANGE = 2,
        eACCELERATION = 3,
    };
};

class PxRigidBody : public PxRigidActor
{
public:
    void setMass(PxReal mass) { mMass = mass; }
    PxReal getMass() const { return mMass; }
    void setMassSpaceInertiaTensor(const PxVec3& inertia) { mInertia = inertia; }
    PxVec3 getMassSpaceInertiaTensor() const { return mInertia; }
    void setCMassLocalPose(const PxTransform& pose) { mCMassLocalPose = pose; }
    PxTransform getCMassLocalPose() const { return mCMassLocalPose; }
    PxVec3 getLinearVelocity() const { return mLinearVelocity; }
    void setLinearVelocity(const PxVec3& velocity, bool autowake = true);
    PxVec3 getAngularVelocity() const { return mAngularVelocity; }
    void setAngularVelocity(const PxVec3& velocity, bool autowake = true);
    void setLinearDamping(PxReal damping) { mLinearDamping = damping; }
    PxReal getLinearDamping() const { return mLinearDamping; }
    void setAngularDamping(PxReal damping) { mAngularDamping = damping; }
    PxReal getAngularDamping() const { return mAngularDamping; }
    // Forces and impulses accumulate until the next step; other modes are eINVALID_PARAMETER.
    // Refused (eINVALID_OPERATION) for a kinematic body or outside a scene.
    void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    PxVec3 getAccumulatedForce() const { return mForce; }
    PxVec3 getAccumulatedImpulse() const { return mImpulse; }
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value);
    PxRigidBodyFlags getRigidBodyFlags() const { return mBodyFlags; }

protected:
    PxRigidBody(PxPhysics& physics, PxActorType::Enum type, const PxTransform& pose)
        : PxRigidActor(physics, type, pose)
    {
    }
    PxReal mMass = 1.0f;
    PxVec3 mInertia = PxVec3(1.0f);
    PxTransform mCMassLocalPose;
    PxVec3 mLinearVelocity;
    PxVec3 mAngularVelocity;
    PxReal mLinearDamping = 0.0f;
    PxReal mAngularDamping = 0.05f;
    PxVec3 mForce;
    PxVec3 mImpulse;
    PxRigidBodyFlags mBodyFlags = 0;
};

class PxRigidDynamic : public PxRigidBody
{
public:
    friend struct kit::Access;
    // Only for a kinematic actor in a scene (else eINVALID_OPERATION); reached at fetchResults.
    void setKinematicTarget(const PxTransform& destination);
    bool getKinematicTarget(PxTransform& target) const;
    bool isSleeping() const { return mSleeping; }
    // Kinematic actors and actors outside a scene do not wake. A woken body stays awake for the
    // wake counter's time at least; it falls asleep once it has been calm (its kinetic energy per
    // unit mass under the sleep threshold) for that long.
    void wakeUp();
    void putToSleep() { mSleeping = true; mWakeCounter = 0.0f; }
    void setWakeCounter(PxReal seconds) { mWakeCounter = seconds; }
    PxReal getWakeCounter() const { return mWakeCounter; }
    void setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations = 1);
    void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const;
    void setSleepThreshold(PxReal threshold) { mSleepThreshold = threshold; }
    PxReal getSleepThreshold() const { return mSleepThreshold; }

    // Kit internal: the step moves a kinematic actor to its target; an awake non-kinematic one
    // integrates gravity, forces, impulses and damping over dt (the accumulators empty).
    void applyKinematicTarget();
    void integrateInternal(PxReal dt, const PxVec3& gravity);
    void clearKinematicTargetInternal();
    // Kinetic energy per unit mass over the last step, what the sleep threshold is held to: the
    // linear part from the distance the step moved the body (the push-apart holds a resting body
    // where it is, whatever speed gravity gave it within the step), the angular part from its spin.
    PxReal calmnessInternal(PxReal dt) const;
    // After the step's solve, for an awake body: whether it was restless (its counter refilled);
    // a calm one counts its counter down. Bodies fall asleep with the bodies they touch
    // (`sleepInternal`, velocities cleared) once every counter among them has run out.
    bool settleInternal(PxReal dt);
    void sleepInternal();
    PxU32 mIslandInternal = 0;

private:
    friend class PxPhysics;
    PxRigidDynamic(PxPhysics& physics, const PxTransform& pose)
        : PxRigidBody(physics, PxActorType::eRIGID_DYNAMIC, pose)
    {
    }
    PxTransform mKinematicTarget;
    bool mHasKinematicTarget = false;
    bool mSleeping = false;
    PxU32 mPositionIterations = 4;
    PxU32 mVelocityIterations = 1;
    PxReal mSleepThreshold = 0.005f;
    PxReal mWakeCounter = kWakeCounterReset;
    PxVec3 mStepStart;

public:
    static constexpr PxReal kWakeCounterReset = 0.4f;
};

// --- [shapes] ----------------------------------------------------------------------------------

struct PxGeometryType
{
    enum Enum
    {
        eSPHERE = 0,
        ePLANE = 1,
        eCAPSULE = 2,
        eBOX = 3,
        eCONVEXMESH = 4,
        eTRIANGLEMESH = 5,
        eHEIGHTFIELD = 6,
        eINVALID = -1,
    };
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type) : mType(type) {}
    PxGeometryType::Enum mType;
};

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& halfExtents_) : PxGeometry(PxGeometryType::eBOX), halfExtents(halfExtents_) {}
    // Finite and positive on every axis.
    bool isValid() const
    {
        return halfExtents.isFinite() && halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f;
    }
    PxVec3 halfExtents;
};

class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(PxReal radius_) : PxGeometry(PxGeometryType::eSPHERE), radius(radius_) {}
    // Finite and positive.
    bool isValid() const { return std::isfinite(radius) && radius > 0.0f; }
    PxReal radius = 0.0f;
};

// A capsule along the shape's x axis: a cylinder of halfHeight on each side of the centre, capped
// by half spheres of its radius.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(PxReal radius_, PxReal halfHeight_)
        : PxGeometry(PxGeometryType::eCAPSULE), radius(radius_), halfHeight(halfHeight_)
    {
    }
    // Finite and positive.
    bool isValid() const
    {
        return std::isfinite(radius) && std::isfinite(halfHeight) && radius > 0.0f && halfHeight > 0.0f;
    }
    PxReal radius = 0.0f;
    PxReal halfHeight = 0.0f;
};

// A mesh's scale along the shape's own axes.
class PxMeshScale
{
public:
    PxMeshScale() = default;
    explicit PxMeshScale(PxReal uniform) : scale(uniform, uniform, uniform) {}
    explicit PxMeshScale(const PxVec3& scale_) : scale(scale_) {}
    bool isValid() const { return scale.isFinite() && scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f; }
    PxVec3 scale = PxVec3(1.0f, 1.0f, 1.0f);
};

// A cooked triangle mesh, scaled; its triangles are one-sided (their winding gives the front).
class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& scale_ = PxMeshScale())
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(scale_), triangleMesh(mesh)
    {
    }
    bool isValid() const { return triangleMesh != nullptr && scale.isValid(); }
    PxMeshScale scale;
    PxTriangleMesh* triangleMesh = nullptr;
};

// A cooked convex mesh, scaled: the hull of its points.
class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& scale_ = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(scale_), convexMesh(mesh)
    {
    }
    bool isValid() const { return convexMesh != nullptr && scale.isValid(); }
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};

// A height field scaled: heights by heightScale, rows (x) by rowScale, columns (z) by columnScale.
class PxHeightFieldGeometry : public PxGeometry
{
public:
    PxHeightFieldGeometry() : PxGeometry(PxGeometryType::eHEIGHTFIELD) {}
    PxHeightFieldGeometry(PxHeightField* field, PxU8 flags, PxReal heightScale_, PxReal rowScale_, PxReal columnScale_)
        : PxGeometry(PxGeometryType::eHEIGHTFIELD), heightField(field), heightScale(heightScale_), rowScale(rowScale_),
          columnScale(columnScale_), heightFieldFlags(flags)
    {
    }
    bool isValid() const
    {
        return heightField != nullptr && std::isfinite(heightScale) && std::isfinite(rowScale) &&
               std::isfinite(columnScale) && heightScale > 0.0f && rowScale > 0.0f && columnScale > 0.0f;
    }
    PxHeightField* heightField = nullptr;
    PxReal heightScale = 1.0f;
    PxReal rowScale = 1.0f;
    PxReal columnScale = 1.0f;
    PxU8 heightFieldFlags = 0;
};

class PxShape
{
public:
    friend struct kit::Access;
    PxShapeFlags getFlags() const { return mFlags; }
    void setFlags(PxShapeFlags flags) { mFlags = flags; }
    void setFlag(PxShapeFlag::Enum flag, bool value) { mFlags = value ? (mFlags | flag) : (mFlags & ~flag); }
    PxFilterData getSimulationFilterData() const { return mSimulationFilter; }
    void setSimulationFilterData(const PxFilterData& data) { mSimulationFilter = data; }
    PxFilterData getQueryFilterData() const { return mQueryFilter; }
    void setQueryFilterData(const PxFilterData& data) { mQueryFilter = data; }
    PxTransform getLocalPose() const { return mLocalPose; }
    void setLocalPose(const PxTransform& pose)
    {
        mLocalPose = pose;
        mBoundsDirty = true;
    }
    void setContactOffset(PxReal offset) { mContactOffset = offset; }
    PxReal getContactOffset() const { return mContactOffset; }
    void setRestOffset(PxReal offset) { mRestOffset = offset; }
    PxReal getRestOffset() const { return mRestOffset; }
    // This kit keeps one material per shape: the first of the list.
    void setMaterials(PxMaterial* const* materials, PxU16 count);
    PxU16 getNbMaterials() const { return mMaterial != nullptr ? 1 : 0; }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const;
    PxRigidActor* getActor() const { return mActor; }
    PxGeometryType::Enum getGeometryType() const { return mGeometryType; }
    // False (geometry untouched) when the shape is of another type.
    bool getBoxGeometry(PxBoxGeometry& geometry) const;
    bool getSphereGeometry(PxSphereGeometry& geometry) const;
    bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const;
    bool getHeightFieldGeometry(PxHeightFieldGeometry& geometry) const;
    // Geometry of the shape's own type: anything else is eINVALID_PARAMETER and changes nothing.
    void setGeometry(const PxGeometry& geometry);
    // The order in which shapes were created by the physics object.
    PxU32 getSerial() const { return mSerial; }
    // Kit internal: world bounds for the queries' culling, recomputed after a pose or size change.
    const PxBounds3& getWorldBoundsInternal() const;
    void markBoundsDirtyInternal() { mBoundsDirty = true; }

    void* userData = nullptr;

private:
    friend class PxRigidActor;
    // geometry is a box, or a valid sphere, capsule, triangle mesh, convex mesh or height field.
    PxShape(PxRigidActor& actor, const PxGeometry& geometry, PxMaterial* material, PxShapeFlags flags, PxU32 serial);
    PxRigidActor* mActor;
    PxGeometryType::Enum mGeometryType;
    PxBoxGeometry mGeometry;
    PxSphereGeometry mSphere;
    PxCapsuleGeometry mCapsule;
    PxTriangleMeshGeometry mTriangleMesh;
    PxConvexMeshGeometry mConvexMesh;
    PxHeightFieldGeometry mHeightField;
    PxMaterial* mMaterial;
    PxShapeFlags mFlags;
    PxU32 mSerial;
    PxFilterData mSimulationFilter;
    PxFilterData mQueryFilter;
    PxTransform mLocalPose;
    PxReal mContactOffset = 0.02f;
    PxReal mRestOffset = 0.0f;
    mutable PxBounds3 mWorldBounds;
    mutable bool mBoundsDirty = true;
};

// --- [queries] ---------------------------------------------------------------------------------

struct PxHitFlag
{
    enum Enum : PxU16
    {
        ePOSITION = 1,
        eNORMAL = 2,
        eDISTANCE = 4,
        eUV = 8,
        eDEFAULT = 7,
    };
};

struct PxQueryFlag
{
    enum Enum : PxU16
    {
        eSTATIC = 1,
        eDYNAMIC = 2,
        ePREFILTER = 4,
        ePOSTFILTER = 8,
    };
};
typedef PxU16 PxQueryFlags;

struct PxQueryHitType
{
    enum Enum
    {
        eNONE = 0,
        eTOUCH = 1,
        eBLOCK = 2,
    };
};

struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& data_, PxQueryFlags flags_) : data(data_), flags(flags_) {}
    explicit PxQueryFilterData(PxQueryFlags flags_) : flags(flags_) {}
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    PxU32 faceIndex = 0xFFFFFFFFu;
};

struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = PX_MAX_F32;
};

struct PxRaycastHit : PxLocationHit
{
    PxReal u = 0.0f;
    PxReal v = 0.0f;
};

struct PxOverlapHit : PxQueryHit
{
};

class PxQueryFilterCallback
{
public:
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
    virtual ~PxQueryFilterCallback() = default;
};

// Where a query delivers its hits: the nearest blocking hit, and touches streamed through the
// caller's buffer (processTouches each time it fills and once for the rest; false stops).
template <class HitType>
struct PxHitCallback
{
    PxHitCallback(HitType* touches_, PxU32 maxNbTouches_) : touches(touches_), maxNbTouches(maxNbTouches_) {}
    virtual PxAgain processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    virtual void finalizeQuery() {}
    virtual ~PxHitCallback() = default;
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

// A fixed buffer: touches that do not fit are dropped (processTouches answers false).
template <class HitType>
struct PxHitBuffer : PxHitCallback<HitType>
{
    explicit PxHitBuffer(HitType* touches = nullptr, PxU32 maxNbTouches = 0)
        : PxHitCallback<HitType>(touches, maxNbTouches)
    {
    }
    PxAgain processTouches(const HitType* buffer, PxU32 nbHits) override
    {
        (void)buffer;
        (void)nbHits;
        return false;
    }
    PxU32 getNbTouches() const { return this->nbTouches; }
    const HitType& getTouch(PxU32 index) const { return this->touches[index]; }
};

typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;

class PxGeometryQuery
{
public:
    // One ray against one geometry at a pose: 0 or 1 hit written to rayHits.
    static PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry,
                         const PxTransform& pose, PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits,
                         PxRaycastHit* rayHits);
    // The bounds of the oriented geometry, grown by the factor `inflation` about its centre.
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation = 1.01f);
};

class PxRigidBodyExt
{
public:
    // Spreads the mass over the simulation shapes by volume: centre of mass, box inertia with the
    // parallel-axis shift, diagonalised into the mass frame. False without simulation shapes.
    static bool setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose = nullptr,
                                        bool includeNonSimShapes = false);
};

// --- [meshes] ----------------------------------------------------------------------------------

class PxOutputStream
{
public:
    virtual PxU32 write(const void* src, PxU32 count) = 0;
    virtual ~PxOutputStream() = default;
};

class PxInputStream
{
public:
    virtual PxU32 read(void* dest, PxU32 count) = 0;
    virtual ~PxInputStream() = default;
};

struct PxBoundedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
    PxU32 count = 0;
};

struct PxMeshFlag
{
    enum Enum : PxU16
    {
        eFLIPNORMALS = 1,
        e16_BIT_INDICES = 2,
    };
};

struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxU16 flags = 0;
    PxReal convexEdgeThreshold = 0.001f;
    // Points finite and given, at least one triangle, every index inside the points.
    bool isValid() const;
};

struct PxConvexFlag
{
    enum Enum : PxU16
    {
        eCOMPUTE_CONVEX = 4,
    };
};

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxBoundedData polygons;
    PxBoundedData indices;
    PxU16 flags = 0;
    PxU16 vertexLimit = 256;
    // At least 4 points and no more than the vertex limit (no hull is computed here).
    bool isValid() const;
};

class PxTriangleMesh
{
public:
    friend struct kit::Access;
    PxU32 getNbVertices() const { return mNbVertices; }
    const PxVec3* getVertices() const { return mVertices; }
    PxU32 getNbTriangles() const { return mNbTriangles; }
    // Three 32-bit indices per triangle, flipped when the mesh was cooked with eFLIPNORMALS.
    const PxU32* getTriangles() const { return mTriangles; }
    // The triangle of the cooked description each triangle came from (here the identity).
    const PxU32* getTrianglesRemap() const { return mRemap; }
    void release();

private:
    friend class PxPhysics;
    PxTriangleMesh() = default;
    PxU32 mNbVertices = 0;
    PxU32 mNbTriangles = 0;
    PxVec3* mVertices = nullptr;
    PxU32* mTriangles = nullptr;
    PxU32* mRemap = nullptr;
};

class PxConvexMesh
{
public:
    friend struct kit::Access;
    PxU32 getNbVertices() const { return mNbVertices; }
    const PxVec3* getVertices() const { return mVertices; }
    void release();

private:
    friend class PxPhysics;
    PxConvexMesh() = default;
    PxU32 mNbVertices = 0;
    PxVec3* mVertices = nullptr;
};

// One grid point of a height field: its height (times the geometry's height scale) and the
// materials of the two triangles of the cell it starts.
struct PxHeightFieldSample
{
    PxI16 height = 0;
    PxU8 materialIndex0 = 0;
    PxU8 materialIndex1 = 0;
};

struct PxHeightFieldDesc
{
    PxU32 nbRows = 0;
    PxU32 nbColumns = 0;
    // nbRows x nbColumns samples, row after row; without data the field is flat at 0.
    PxBoundedData samples;
};

// A grid of heights: sample (row, column) stands at (row, height, column) before the geometry's
// scales, and each cell is two triangles facing up (a ray from below passes).
class PxHeightField
{
public:
    friend struct kit::Access;
    PxU32 getNbRows() const { return mRows; }
    PxU32 getNbColumns() const { return mColumns; }
    PxHeightFieldSample getSample(PxU32 row, PxU32 column) const;
    // The surface's height over a point of the grid (rows along x, columns along z, in samples),
    // on the cell's triangle; 0 outside the grid.
    PxReal getHeight(PxReal x, PxReal z) const;
    void release();
    // Kit internal: the triangle form the collision world and the rays use.
    const PxVec3* getVerticesInternal() const { return mVertices; }
    const PxU32* getTrianglesInternal() const { return mTriangles; }
    PxU32 getNbTrianglesInternal() const { return 2 * (mRows - 1) * (mColumns - 1); }

private:
    friend class PxPhysics;
    PxHeightField(PxU32 rows, PxU32 columns) : mRows(rows), mColumns(columns) {}
    PxU32 mRows;
    PxU32 mColumns;
    PxHeightFieldSample* mSamples = nullptr;
    PxVec3* mVertices = nullptr;
    PxU32* mTriangles = nullptr;
};

// --- [extensions] ------------------------------------------------------------------------------

class PxController;

// A controller as its callbacks see it: its kinematic actor and the user data its component set.
class PxController
{
public:
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void* getUserData() const = 0;
    virtual ~PxController() = default;
};

struct PxExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    PxReal length = 0.0f;
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0xFFFFFFFFu;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;

protected:
    virtual ~PxUserControllerHitReport() = default;
};

class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() = default;
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

struct PxControllerCollisionFlag
{
    enum Enum
    {
        eCOLLISION_SIDES = 1,
        eCOLLISION_UP = 2,
        eCOLLISION_DOWN = 4,
    };
};
typedef PxU8 PxControllerCollisionFlags;

// What a move collides with: shapes the query filter lets through (its pre-filter with the
// filter data; eNONE skips a shape), and other controllers the controller filter lets through.
struct PxControllerFilters
{
    explicit PxControllerFilters(const PxFilterData* filterData = nullptr, PxQueryFilterCallback* callback = nullptr,
                                 PxControllerFilterCallback* cctFilterCallback = nullptr)
        : mFilterData(filterData), mFilterCallback(callback), mCCTFilterCallback(cctFilterCallback)
    {
    }
    const PxFilterData* mFilterData;
    PxQueryFilterCallback* mFilterCallback;
    PxControllerFilterCallback* mCCTFilterCallback;
};

// An upright capsule: `height` between its two sphere centres, `radius` around them, its centre at
// `position`, upright along `upDirection`.
struct PxCapsuleControllerDesc
{
    PxExtendedVec3 position;
    PxVec3 upDirection = PxVec3(0, 1, 0);
    // The cosine of the steepest slope the controller stands on (a touch that flat is "down").
    PxReal slopeLimit = 0.707f;
    PxReal contactOffset = 0.1f;
    PxReal radius = 0.0f;
    PxReal height = 0.0f;
    PxMaterial* material = nullptr;
    PxUserControllerHitReport* reportCallback = nullptr;
    void* userData = nullptr;
    bool isValid() const;
};

class PxControllerManager;

// A capsule controller: a kinematic actor with an upright capsule shape in the manager's scene,
// moved by `move` (collide and slide), its callbacks told of each hit.
class PxCapsuleController final : public PxController
{
public:
    friend struct kit::Access;
    PxRigidDynamic* getActor() const override { return mActor; }
    void* getUserData() const override { return mDesc.userData; }
    void setUserData(void* userData) { mDesc.userData = userData; }
    // Moves by `displacement` as far as the scene lets it, sliding along what it meets, in at
    // most a few passes; a remaining move shorter than `minDistance` ends it. The shapes are
    // where the scene's last step left them; the actor reaches the new place at the next step.
    PxControllerCollisionFlags move(const PxVec3& displacement, PxReal minDistance, PxReal elapsedTime,
                                    const PxControllerFilters& filters);
    PxExtendedVec3 getPosition() const;
    bool setPosition(const PxExtendedVec3& position);
    PxVec3 getUpDirection() const { return mDesc.upDirection; }
    PxReal getRadius() const { return mDesc.radius; }
    bool setRadius(PxReal radius);
    PxReal getHeight() const { return mDesc.height; }
    bool setHeight(PxReal height);
    PxReal getContactOffset() const { return mDesc.contactOffset; }
    PxControllerManager& getControllerManager() const { return *mManager; }
    void release();

private:
    friend class PxControllerManager;
    PxCapsuleController() = default;
    void placeActorInternal();
    bool resizeInternal(PxReal radius, PxReal height);
    PxControllerManager* mManager = nullptr;
    PxRigidDynamic* mActor = nullptr;
    PxShape* mShape = nullptr;
    // What it was made with, kept up to date (position, size, user data).
    PxCapsuleControllerDesc mDesc;
};

// The controllers of one scene. Releasing it releases them.
class PxControllerManager
{
public:
    friend struct kit::Access;
    PxScene& getScene() const { return *mScene; }
    PxU32 getNbControllers() const;
    PxCapsuleController* getController(PxU32 index) const;
    // Null (and eINVALID_PARAMETER) for a description that is not valid.
    PxCapsuleController* createController(const PxCapsuleControllerDesc& desc);
    // The controller whose actor this is, or null.
    PxCapsuleController* controllerOfActorInternal(const PxRigidActor* actor) const;
    void forgetControllerInternal(PxCapsuleController* controller);
    void release();
    ~PxControllerManager();

private:
    explicit PxControllerManager(PxScene& scene);
    struct ControllerList;
    PxScene* mScene;
    ControllerList* mControllers;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);
// Managers made and not yet released, for the tests of their owners.
PxU32 PxGetNbControllerManagersInternal();

struct PxClothParticle
{
    PxVec3 pos;
    PxReal invWeight = 0.0f;
};

struct PxClothMeshDesc
{
    PxBoundedData points;
    PxBoundedData invMasses;
    PxBoundedData triangles;
    PxU16 flags = 0;
};

class PxClothFabric
{
public:
    virtual void release() = 0;

protected:
    virtual ~PxClothFabric() = default;
};

struct PxClothStretchConfig
{
    PxReal stiffness = 1.0f;
    PxReal stiffnessMultiplier = 1.0f;
    PxReal compressionLimit = 1.0f;
    PxReal stretchLimit = 1.0f;
};

struct PxClothTetherConfig
{
    PxReal stiffness = 1.0f;
    PxReal stretchLimit = 1.0f;
};

struct PxClothFabricPhaseType
{
    enum Enum
    {
        eINVALID = 0,
        eVERTICAL = 1,
        eHORIZONTAL = 2,
        eBENDING = 3,
        eSHEARING = 4,
    };
};

struct PxClothFlag
{
    enum Enum : PxU16
    {
        eGPU = 1,
        eSWEPT_CONTACT = 2,
        eSCENE_COLLISION = 4,
    };
};

// The cloth actor's setters the engine calls; nothing of this kit creates one.
class PxCloth
{
public:
    virtual void release() = 0;
    virtual void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) = 0;
    virtual void setTetherConfig(const PxClothTetherConfig& config) = 0;
    virtual void setDampingCoefficient(const PxVec3& damping) = 0;
    virtual void setInertiaScale(PxReal scale) = 0;
    virtual void setFrictionCoefficient(PxReal friction) = 0;
    virtual void setCollisionMassScale(PxReal scale) = 0;
    virtual void setClothFlag(PxClothFlag::Enum flag, bool value) = 0;
    virtual void setSolverFrequency(PxReal frequency) = 0;
    virtual void setSleepLinearVelocity(PxReal threshold) = 0;
    void* userData = nullptr;

protected:
    virtual ~PxCloth() = default;
};

// Not available: null with eINVALID_OPERATION ("cloth is not available in this kit").
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether = true);

// A joint's constraint and the force it last applied; this kit creates no joints.
class PxConstraint
{
public:
    virtual void getForce(PxVec3& linear, PxVec3& angular) const = 0;

protected:
    virtual ~PxConstraint() = default;
};

class PxJoint
{
public:
    virtual PxConstraint* getConstraint() const = 0;

protected:
    virtual ~PxJoint() = default;
};

} // namespace physx
