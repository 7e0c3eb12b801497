/*
 * Manages the lifetime of the kit's objects and the links between them. File-level pointers hold
 * one foundation and at most one physics object; allocation and error reports go through the
 * foundation, so it is created first and released last. The physics object owns the materials,
 * lists the scenes and counts the live actors, and it refuses release while scenes or actors
 * remain. A scene lists its actors, and each actor owns its shapes. Moving an actor or changing a
 * geometry just marks bounds as stale, and the next request for them does the work.
 */
#include "Platform/PhysX/PxKit_local.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace physx
{
namespace
{
// Plain variables without a lock, so creation and release must not run at the same time on
// different threads.
PxFoundation* s_Foundation = nullptr;
PxPhysics* s_Physics = nullptr;
// A bit mask of creations that are made to fail on request; the create functions below test their
// own bit.
PxU32 s_Failures = PxCreationFailure::eNONE;
bool s_Extensions = false;

// Removes the first match and keeps the order of the rest, which the material list depends on for
// its default entry. An item that is not listed is ignored.
template <class T>
void EraseOne(kit::Array<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}
} // namespace

// --- internals ---------------------------------------------------------------------------------

namespace kit
{
// Needs a live foundation, since the allocator callback is reached through it.
void* Allocate(size_t size, const char* typeName, const char* file, int line)
{
    return s_Foundation->getAllocatorCallback().allocate(size, typeName, file, line);
}

void Deallocate(void* block)
{
    // Null is accepted here, so callers may free optional blocks without testing them.
    if (block != nullptr)
        s_Foundation->getAllocatorCallback().deallocate(block);
}

void Report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
{
    // The error level is a mask of codes: a report passes if it shares a bit with the mask.
    // Without a foundation there is no callback to reach, so the report is dropped.
    if (s_Foundation == nullptr || (static_cast<PxI32>(s_Foundation->getErrorLevel()) & static_cast<PxI32>(code)) == 0)
        return;
    char message[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters, and the buffer is still terminated.
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    s_Foundation->getErrorCallback().reportError(code, message, file, line);
}
} // namespace kit

// --- foundation --------------------------------------------------------------------------------

void PxSetCreationFailure(PxU32 failures)
{
    // Replaces the whole mask, so one call must name all the failures wanted at the same time.
    s_Failures = failures;
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    if (version != PX_PHYSICS_VERSION)
    {
        // Uses the caller's callback directly, because kit::Report stays silent until a foundation
        // exists.
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER, "Wrong version: foundation version does not match",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation != nullptr)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_OPERATION, "Foundation object exists already", __FILE__,
                                  __LINE__);
        return nullptr;
    }
    if (s_Failures & PxCreationFailure::eFOUNDATION)
        return nullptr;
    // Allocates from the argument, because kit::Allocate would go through s_Foundation, which is
    // still null here.
    void* block = allocator.allocate(sizeof(PxFoundation), "PxFoundation", __FILE__, __LINE__);
    s_Foundation = new (block) PxFoundation(allocator, errorCallback);
    return s_Foundation;
}

PxFoundation* PxGetFoundation()
{
    return s_Foundation;
}

void PxFoundation::release()
{
    // The physics object frees its memory through this foundation, so it has to go first.
    if (s_Physics != nullptr)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_OPERATION, "Foundation destruction failed: the physics object still exists");
        return;
    }
    // The allocator pointer is a member, so it is saved before the destructor ends the object; the
    // block is then returned to the allocator it came from.
    PxAllocatorCallback* allocator = mAllocator;
    s_Foundation = nullptr;
    this->~PxFoundation();
    allocator->deallocate(this);
}

// --- physics -----------------------------------------------------------------------------------

struct PxPhysics::Lists
{
    // The first entry is the default material made by the constructor, and PxMaterial::release
    // identifies it by that position.
    kit::Array<PxMaterial*> materials;
    kit::Array<PxScene*> scenes;
    // Counts actors from construction to destruction, including those that are in no scene.
    PxU32 liveActors = 0;
};

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations, void* profileZoneManager)
{
    (void)trackOutstandingAllocations;
    (void)profileZoneManager;
    if (version != PX_PHYSICS_VERSION)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "Wrong version: physics version does not match");
        return nullptr;
    }
    // Rejects any foundation but the current one, without a report.
    if (&foundation != s_Foundation)
        return nullptr;
    if (s_Physics != nullptr)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_OPERATION, "Physics object exists already");
        return nullptr;
    }
    // The forced failure comes after the genuine checks, so wrong arguments are still reported as
    // such.
    if (s_Failures & PxCreationFailure::ePHYSICS)
        return nullptr;
    s_Physics = PX_KIT_NEW(PxPhysics, foundation, scale);
    return s_Physics;
}

PxPhysics* PxGetPhysics()
{
    return s_Physics;
}

PxPhysics::PxPhysics(PxFoundation& foundation, const PxTolerancesScale& scale)
    : mFoundation(&foundation), mScale(scale), mLists(PX_KIT_NEW(Lists))
{
    // Creates the default material as the first entry. The lists must already exist, which the
    // member initialiser ensures.
    createMaterial(0.6f, 0.6f, 0.0f);
}

PxPhysics::~PxPhysics()
{
    // Deletes the materials directly: their release would refuse the default one and change the
    // list during this loop.
    for (PxMaterial* material : mLists->materials)
        kit::Delete(material);
    kit::Delete(mLists);
}

void PxPhysics::release()
{
    // Scenes and actors point back to this object and call it when they are destroyed, so they
    // must be gone first. On refusal nothing changes and release can be called again later.
    if (!mLists->scenes.empty() || mLists->liveActors != 0)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_OPERATION,
                      "Physics destruction failed: %u scenes and %u actors are still alive",
                      static_cast<unsigned>(mLists->scenes.size()), static_cast<unsigned>(mLists->liveActors));
        return;
    }
    s_Physics = nullptr;
    kit::Delete(this);
}

PxMaterial* PxPhysics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    PxMaterial* material = PX_KIT_NEW(PxMaterial, this, staticFriction, dynamicFriction, restitution);
    // The physics object keeps ownership; a material not released earlier is deleted in the
    // destructor.
    mLists->materials.push_back(material);
    return material;
}

PxU32 PxPhysics::getNbMaterials() const
{
    return static_cast<PxU32>(mLists->materials.size());
}

// Copies one page of the list and returns its length. With 5 materials, a start of 4 and room for
// 2, it writes 1; a start past the end writes 0.
PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < mLists->materials.size() && written < bufferSize; ++i)
        buffer[written++] = mLists->materials[i];
    return written;
}

// Takes the material off the list without deleting it; PxMaterial::release does that next.
void PxPhysics::forgetMaterial(PxMaterial* material)
{
    EraseOne(mLists->materials, material);
}

PxU32 PxPhysics::getNbScenes() const
{
    return static_cast<PxU32>(mLists->scenes.size());
}

// Called by the PxRigidActor constructor and balanced by forgetActorInternal in its destructor. A
// missed pair would either block release of the physics object or allow it too early.
void PxPhysics::countActorInternal()
{
    ++mLists->liveActors;
}

void PxPhysics::forgetActorInternal()
{
    --mLists->liveActors;
}

void PxPhysics::forgetScene(PxScene* scene)
{
    EraseOne(mLists->scenes, scene);
}

PxScene* PxPhysics::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createScene: invalid scene description");
        return nullptr;
    }
    // The scene is listed here and takes itself off the list in PxScene::release.
    PxScene* scene = PX_KIT_NEW(PxScene, *this, desc);
    mLists->scenes.push_back(scene);
    return scene;
}

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    // A valid pose has a finite position and a unit rotation. The new actor belongs to no scene
    // until addActor, yet it already counts as alive.
    if (!pose.isValid())
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createRigidStatic: invalid pose");
        return nullptr;
    }
    return PX_KIT_NEW(PxRigidStatic, *this, pose);
}

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createRigidDynamic: invalid pose");
        return nullptr;
    }
    return PX_KIT_NEW(PxRigidDynamic, *this, pose);
}

void PxMaterial::release()
{
    PxMaterial* first = nullptr;
    // With room for one entry, this fetches just the front of the list, which is the default
    // material.
    mOwner->getMaterials(&first, 1);
    if (first == this)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_OPERATION, "The default material is released with the physics object");
        return;
    }
    // Unlisted before deletion, so that the physics destructor does not delete it a second time.
    mOwner->forgetMaterial(this);
    kit::Delete(this);
}

bool PxInitExtensions(PxPhysics& physics)
{
    (void)physics;
    // The forced failure is the one way this can return false.
    if (s_Failures & PxCreationFailure::eEXTENSIONS)
        return false;
    s_Extensions = true;
    return true;
}

void PxCloseExtensions()
{
    s_Extensions = false;
}

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    // All three refusals return null without a report, so the caller has to test the result.
    if (version != PX_PHYSICS_VERSION || &foundation != s_Foundation || (s_Failures & PxCreationFailure::eCOOKING))
        return nullptr;
    return PX_KIT_NEW(PxCooking, params);
}

void PxCooking::release()
{
    kit::Delete(this);
}

// Ignores the attributes and filter data, so every pair gets the same flags: notify when touch
// begins and when it ends.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                              PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                              PxPairFlags& pairFlags, const void* constantBlock,
                                              PxU32 constantBlockSize)
{
    (void)attributes0;
    (void)attributes1;
    (void)filterData0;
    (void)filterData1;
    (void)constantBlock;
    (void)constantBlockSize;
    pairFlags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    return 0;
}

// --- scene -------------------------------------------------------------------------------------


PxScene::PxScene(PxPhysics& physics, const PxSceneDesc& desc)
    : mPhysics(&physics), mGravity(desc.gravity), mBounceThreshold(desc.bounceThresholdVelocity),
      mEventCallback(desc.simulationEventCallback), mFilterShader(desc.filterShader), mFlags(desc.flags),
      mTaskManager(PX_KIT_NEW(PxTaskManager, desc.cpuDispatcher)), mLists(PX_KIT_NEW(Lists)),
      mReports(NewSceneReports()), mPairs(NewScenePairs(*this, desc))
{
}

PxScene::~PxScene()
{
    // The pairs were created with a reference to this scene, so they are torn down while the task
    // manager, lists and reports still exist.
    DeleteScenePairs(mPairs);
    kit::Delete(mTaskManager);
    kit::Delete(mLists);
    DeleteSceneReports(mReports);
}

void PxScene::addActor(PxActor& actor)
{
    // An actor belongs to one scene at a time; adding it again, even to the same scene, is
    // refused.
    if (actor.getScene() != nullptr)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_OPERATION, "PxScene::addActor: the actor already belongs to a scene");
        return;
    }
    (actor.getType() == PxActorType::eRIGID_STATIC ? mLists->statics : mLists->dynamics).push_back(&actor);
    // The back pointer and the list entry must agree, because removeActor trusts the pointer to
    // tell whether the actor is here.
    actor.setSceneInternal(this);
}

void PxScene::removeActor(PxActor& actor, bool wakeOnLostTouch)
{
    (void)wakeOnLostTouch;
    // Also catches an actor that is in no scene, since its pointer is null.
    if (actor.getScene() != this)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_OPERATION, "PxScene::removeActor: the actor is not in this scene");
        return;
    }
    EraseOne(actor.getType() == PxActorType::eRIGID_STATIC ? mLists->statics : mLists->dynamics, &actor);
    actor.setSceneInternal(nullptr);
    // The scene drops what it holds for each shape while the shapes still exist; PxActor::release
    // deletes the actor right after this call.
    for (PxShape* shape : static_cast<PxRigidActor&>(actor).getShapeListInternal().shapes)
        forgetShapeInternal(*shape);
    // Marks the actor as removed in the reports, which may still refer to it.
    MarkActorRemovedInReports(*mReports, static_cast<PxRigidActor&>(actor));
}

PxU32 PxScene::getNbActors(PxU32 typeSelection) const
{
    PxU32 count = 0;
    if (typeSelection & PxActorTypeSelectionFlag::eRIGID_STATIC)
        count += static_cast<PxU32>(mLists->statics.size());
    if (typeSelection & PxActorTypeSelectionFlag::eRIGID_DYNAMIC)
        count += static_cast<PxU32>(mLists->dynamics.size());
    return count;
}

PxU32 PxScene::getActors(PxU32 typeSelection, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    // The index runs over the selected lists as one sequence, statics first. With 3 statics and 2
    // dynamics both selected, a start of 3 begins at the first dynamic; with dynamics alone, a
    // start of 0 does.
    PxU32 index = 0, written = 0;
    for (const kit::Array<PxActor*>* list : {&mLists->statics, &mLists->dynamics})
    {
        const bool wanted = (list == &mLists->statics) ? (typeSelection & PxActorTypeSelectionFlag::eRIGID_STATIC)
                                                       : (typeSelection & PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
        if (!wanted)
            continue;
        for (PxActor* actor : *list)
        {
            if (index++ >= startIndex && written < bufferSize)
                buffer[written++] = actor;
        }
    }
    return written;
}

void PxScene::release()
{
    // Each release takes the actor off this list through removeActor, so the loop ends when the
    // list is empty. Iterating over the list instead would break as it shrinks.
    while (!mLists->dynamics.empty())
        mLists->dynamics.back()->release();
    while (!mLists->statics.empty())
        mLists->statics.back()->release();
    // The actors are gone by now; leaving the physics list lets PxPhysics::release succeed later.
    mPhysics->forgetScene(this);
    kit::Delete(this);
}


// --- actors ------------------------------------------------------------------------------------

PxRigidDynamic* PxActor::isRigidDynamic()
{
    // The type tag set at construction makes the static_cast valid; other types give null.
    return mType == PxActorType::eRIGID_DYNAMIC ? static_cast<PxRigidDynamic*>(this) : nullptr;
}

PxRigidStatic* PxActor::isRigidStatic()
{
    return mType == PxActorType::eRIGID_STATIC ? static_cast<PxRigidStatic*>(this) : nullptr;
}

PxRigidBody* PxActor::isRigidBody()
{
    // Among the types handled here, dynamic actors are the ones that are bodies, so statics give
    // null.
    return mType == PxActorType::eRIGID_DYNAMIC ? static_cast<PxRigidBody*>(this) : nullptr;
}

void PxActor::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    // Changes the given flag and keeps the others as they are.
    mActorFlags = value ? (mActorFlags | flag) : (mActorFlags & ~flag);
}

void PxActor::release()
{
    // Leaving the scene comes first, because removeActor still needs the actor's type and shape
    // list.
    if (mScene != nullptr)
        mScene->removeActor(*this, false);
    kit::Delete(this);
}


PxRigidActor::PxRigidActor(PxPhysics& physics, PxActorType::Enum type, const PxTransform& pose)
    : PxActor(physics, type), mPose(pose), mShapes(PX_KIT_NEW(ShapeList))
{
    // Counted here and not in addActor, so that an actor outside any scene also holds back the
    // release of the physics object.
    mPhysics->countActorInternal();
}

PxRigidActor::~PxRigidActor()
{
    // The actor owns its shapes, so pointers handed out by createShape or getShapes end with it.
    for (PxShape* shape : mShapes->shapes)
        kit::Delete(shape);
    kit::Delete(mShapes);
    mPhysics->forgetActorInternal();
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool autowake)
{
    // A rejected pose leaves the actor where it was, with its bounds untouched.
    if (!pose.isValid())
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::setGlobalPose: invalid pose");
        return;
    }
    mPose = pose;
    // Shape bounds are kept in world space, so each one goes stale when the actor moves.
    markShapesMovedInternal();
    if (autowake)
        wakeInternal();
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, const PxMaterial& material, PxShapeFlags flags)
{
    const PxGeometryType::Enum type = geometry.getType();
    // Refusing other types here matters later: setGeometry and getWorldBoundsInternal treat
    // whatever they do not recognise as a box.
    if (type != PxGeometryType::eBOX && type != PxGeometryType::eSPHERE && type != PxGeometryType::eCAPSULE &&
        type != PxGeometryType::eTRIANGLEMESH && type != PxGeometryType::eCONVEXMESH &&
        type != PxGeometryType::eHEIGHTFIELD)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER,
                      "PxRigidActor::createShape: only box, sphere, capsule, triangle-mesh, convex-mesh and "
                      "height-field geometry are available");
        return nullptr;
    }
    // Each cast is valid because the type test before it must pass first.
    if ((type == PxGeometryType::eSPHERE && !static_cast<const PxSphereGeometry&>(geometry).isValid()) ||
        (type == PxGeometryType::eCAPSULE && !static_cast<const PxCapsuleGeometry&>(geometry).isValid()) ||
        (type == PxGeometryType::eTRIANGLEMESH && !static_cast<const PxTriangleMeshGeometry&>(geometry).isValid()) ||
        (type == PxGeometryType::eCONVEXMESH && !static_cast<const PxConvexMeshGeometry&>(geometry).isValid()) ||
        (type == PxGeometryType::eHEIGHTFIELD && !static_cast<const PxHeightFieldGeometry&>(geometry).isValid()))
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::createShape: invalid geometry");
        return nullptr;
    }
    // The shape stores the material's address, not a copy, so the material has to outlive its use
    // by the shape. The cast drops const because getMaterials hands out a mutable pointer.
    PxShape* shape = PX_KIT_NEW(PxShape, *this, geometry, const_cast<PxMaterial*>(&material), flags,
                                mPhysics->nextShapeSerial());
    mShapes->shapes.push_back(shape);
    return shape;
}

void PxRigidActor::detachShape(PxShape& shape, bool wakeOnLostTouch)
{
    (void)wakeOnLostTouch;
    // Looks the shape up by address first, so a shape of another actor is reported and not
    // deleted.
    auto it = std::find(mShapes->shapes.begin(), mShapes->shapes.end(), &shape);
    if (it == mShapes->shapes.end())
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::detachShape: the shape is not on this actor");
        return;
    }
    mShapes->shapes.erase(it);
    if (mScene != nullptr)
    {
        // The scene's pairs and reports let go of the shape before its memory is freed.
        mScene->forgetShapeInternal(shape);
        MarkShapeRemovedInReports(mScene->getReportsInternal(), &shape);
    }
    // Detaching destroys the shape, so the caller's reference is dead after this call.
    kit::Delete(&shape);
}

PxU32 PxRigidActor::getNbShapes() const
{
    return static_cast<PxU32>(mShapes->shapes.size());
}

// Pages through the shapes in creation order, as PxPhysics::getMaterials does for materials. The
// result is the number written, which may be less than bufferSize.
PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < mShapes->shapes.size() && written < bufferSize; ++i)
        buffer[written++] = mShapes->shapes[i];
    return written;
}

// Costs one flag per shape; several moves in a row lead to a single recomputation when the bounds
// are next requested.
void PxRigidActor::markShapesMovedInternal()
{
    for (PxShape* shape : mShapes->shapes)
        shape->markBoundsDirtyInternal();
}

void PxRigidActor::wakeInternal()
{
    // Static actors have no sleep state, so the call does nothing for them.
    if (PxRigidDynamic* body = isRigidDynamic())
        body->wakeUp();
}

// --- bodies ------------------------------------------------------------------------------------

void PxRigidBody::setLinearVelocity(const PxVec3& velocity, bool autowake)
{
    mLinearVelocity = velocity;
    // Without autowake the velocity is stored, but a sleeping body stays asleep.
    if (autowake)
        wakeInternal();
}

void PxRigidBody::setAngularVelocity(const PxVec3& velocity, bool autowake)
{
    mAngularVelocity = velocity;
    if (autowake)
        wakeInternal();
}

void PxRigidBody::addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake)
{
    // A kinematic body follows its target instead of forces, and outside a scene no step would use
    // up the sum.
    if ((mBodyFlags & PxRigidBodyFlag::eKINEMATIC) || mScene == nullptr)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_OPERATION,
                      "PxRigidBody::addForce: not allowed on a kinematic actor or outside a scene");
        return;
    }
    // Calls add up: (1, 0, 0) and then (0, 2, 0) leave (1, 2, 0). Forces and impulses have
    // separate sums because a force acts over time while an impulse changes momentum at once.
    if (mode == PxForceMode::eFORCE)
        mForce += force;
    else if (mode == PxForceMode::eIMPULSE)
        mImpulse += force;
    else
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxRigidBody::addForce: only forces and impulses are available");
        // Returning here means that an unsupported mode does not wake the body either.
        return;
    }
    if (autowake)
        wakeInternal();
}

void PxRigidBody::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    mBodyFlags = value ? (mBodyFlags | flag) : (mBodyFlags & ~flag);
    // Leaving kinematic mode discards a pending target. Otherwise a later return to that mode
    // could move the body to an outdated pose.
    if (flag == PxRigidBodyFlag::eKINEMATIC && !value)
        if (PxRigidDynamic* body = isRigidDynamic())
            body->clearKinematicTargetInternal();
}

void PxRigidDynamic::setKinematicTarget(const PxTransform& destination)
{
    if (!(mBodyFlags & PxRigidBodyFlag::eKINEMATIC) || mScene == nullptr)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_OPERATION,
                      "PxRigidDynamic::setKinematicTarget: the body must be kinematic and in a scene");
        return;
    }
    if (!destination.isValid())
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxRigidDynamic::setKinematicTarget: invalid pose");
        return;
    }
    // Only records the goal; the pose changes in applyKinematicTarget. A second call before then
    // replaces the first target.
    mKinematicTarget = destination;
    mHasKinematicTarget = true;
}

// When no target is pending the result is false and the argument keeps its value.
bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const
{
    if (!mHasKinematicTarget)
        return false;
    target = mKinematicTarget;
    return true;
}

void PxRigidDynamic::applyKinematicTarget()
{
    if (!mHasKinematicTarget)
        return;
    // Takes the target pose exactly, then clears the flag so that each target is applied once.
    mPose = mKinematicTarget;
    mHasKinematicTarget = false;
    markShapesMovedInternal();
}

void PxRigidDynamic::clearKinematicTargetInternal()
{
    mHasKinematicTarget = false;
}

void PxRigidDynamic::wakeUp()
{
    // Kinematic bodies and bodies outside a scene are skipped, so an autowake request on them has
    // no effect.
    if (mScene == nullptr || (mBodyFlags & PxRigidBodyFlag::eKINEMATIC))
        return;
    mSleeping = false;
    // Restarts the countdown along with clearing the flag, so the body does not keep a nearly
    // spent counter.
    mWakeCounter = kWakeCounterReset;
}

void PxRigidDynamic::setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations)
{
    // Both counts are checked before either is stored: (4, 0) is refused and leaves both old
    // values in place.
    if (positionIterations < 1 || positionIterations > 255 || velocityIterations < 1 || velocityIterations > 255)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxRigidDynamic::setSolverIterationCounts: out of range");
        return;
    }
    mPositionIterations = positionIterations;
    mVelocityIterations = velocityIterations;
}

void PxRigidDynamic::getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const
{
    positionIterations = mPositionIterations;
    velocityIterations = mVelocityIterations;
}

// --- shapes ------------------------------------------------------------------------------------

void PxShape::setMaterials(PxMaterial* const* materials, PxU16 count)
{
    if (count == 0 || materials == nullptr || materials[0] == nullptr)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxShape::setMaterials: at least one material is needed");
        return;
    }
    // A shape has a single material, so entries after the first are ignored.
    mMaterial = materials[0];
}

PxU32 PxShape::getMaterials(PxMaterial** buffer, PxU32 bufferSize) const
{
    // Writes one entry at most. With no room the buffer is not touched, so it may then be null.
    if (bufferSize == 0 || mMaterial == nullptr)
        return 0;
    buffer[0] = mMaterial;
    return 1;
}

PxShape::PxShape(PxRigidActor& actor, const PxGeometry& geometry, PxMaterial* material, PxShapeFlags flags,
                 PxU32 serial)
    : mActor(&actor), mGeometryType(geometry.getType()), mMaterial(material), mFlags(flags), mSerial(serial)
{
    // The type was fixed in the initialiser list, so setGeometry sees a match and copies the
    // geometry into the right member.
    setGeometry(geometry);
}

// Like the getters that follow, returns false and leaves the argument alone when the shape is of
// another type.
bool PxShape::getBoxGeometry(PxBoxGeometry& geometry) const
{
    if (mGeometryType != PxGeometryType::eBOX)
        return false;
    geometry = mGeometry;
    return true;
}

bool PxShape::getSphereGeometry(PxSphereGeometry& geometry) const
{
    if (mGeometryType != PxGeometryType::eSPHERE)
        return false;
    geometry = mSphere;
    return true;
}

bool PxShape::getCapsuleGeometry(PxCapsuleGeometry& geometry) const
{
    if (mGeometryType != PxGeometryType::eCAPSULE)
        return false;
    geometry = mCapsule;
    return true;
}

bool PxShape::getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const
{
    if (mGeometryType != PxGeometryType::eTRIANGLEMESH)
        return false;
    geometry = mTriangleMesh;
    return true;
}

// The copy still refers to the same mesh object, whose vertices are not duplicated.
bool PxShape::getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const
{
    if (mGeometryType != PxGeometryType::eCONVEXMESH)
        return false;
    geometry = mConvexMesh;
    return true;
}

bool PxShape::getHeightFieldGeometry(PxHeightFieldGeometry& geometry) const
{
    if (mGeometryType != PxGeometryType::eHEIGHTFIELD)
        return false;
    geometry = mHeightField;
    return true;
}

void PxShape::setGeometry(const PxGeometry& geometry)
{
    // Each type has its own member and the tag selects which one is read, so a geometry of another
    // type is refused and the old one stays.
    if (geometry.getType() != mGeometryType)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxShape::setGeometry: the geometry type cannot change");
        return;
    }
    // Boxes take the final branch, which relies on createShape having let through just the six
    // types handled here.
    if (mGeometryType == PxGeometryType::eSPHERE)
        mSphere = static_cast<const PxSphereGeometry&>(geometry);
    else if (mGeometryType == PxGeometryType::eCAPSULE)
        mCapsule = static_cast<const PxCapsuleGeometry&>(geometry);
    else if (mGeometryType == PxGeometryType::eTRIANGLEMESH)
        mTriangleMesh = static_cast<const PxTriangleMeshGeometry&>(geometry);
    else if (mGeometryType == PxGeometryType::eCONVEXMESH)
        mConvexMesh = static_cast<const PxConvexMeshGeometry&>(geometry);
    else if (mGeometryType == PxGeometryType::eHEIGHTFIELD)
        mHeightField = static_cast<const PxHeightFieldGeometry&>(geometry);
    else
        mGeometry = static_cast<const PxBoxGeometry&>(geometry);
    // The cached bounds were computed from the old geometry.
    mBoundsDirty = true;
}

// Computes the bounds on first use after a change and returns the cached box until something marks
// it stale. The reference points into the shape, so its contents change with a later
// recomputation.
const PxBounds3& PxShape::getWorldBoundsInternal() const
{
    if (mBoundsDirty)
    {
        // The local pose applies first, placing the shape in the actor's frame, and the actor's
        // pose then takes it to the world.
        const PxTransform pose = mActor->getGlobalPose() * mLocalPose;
        if (mGeometryType == PxGeometryType::eSPHERE)
            mWorldBounds = kit::SphereWorldBounds(mSphere.radius, pose);
        else if (mGeometryType == PxGeometryType::eCAPSULE)
            mWorldBounds = kit::CapsuleWorldBounds(mCapsule, pose);
        else if (kit::TriangleView triangles; kit::TrianglesOf(*this, triangles))
            mWorldBounds = kit::PointsWorldBounds(triangles.vertices, triangles.nbVertices, triangles.scale, pose);
        else if (mGeometryType == PxGeometryType::eCONVEXMESH)
            mWorldBounds = kit::PointsWorldBounds(mConvexMesh.convexMesh->getVertices(),
                                                  mConvexMesh.convexMesh->getNbVertices(), mConvexMesh.scale.scale, pose);
        else
            mWorldBounds = kit::BoxWorldBounds(mGeometry.halfExtents, pose);
        // A little slack keeps rounding at the edges from culling what the exact test would hit.
        if (!mWorldBounds.isEmpty())
        {
            // The sum bounds the coordinates' size, as float rounding grows with distance from the
            // origin. For x from 100 to 300 it is 400, and the slack is 0.0001 + 0.0004 = 0.0005.
            // Empty bounds are left out because their extreme corners would sum to infinity and
            // the box would swell to cover everything.
            const PxVec3 far = mWorldBounds.minimum.abs() + mWorldBounds.maximum.abs();
            mWorldBounds.fattenFast(1e-4f + 1e-6f * std::fmax(far.x, std::fmax(far.y, far.z)));
        }
        mBoundsDirty = false;
    }
    return mWorldBounds;
}

} // namespace physx
