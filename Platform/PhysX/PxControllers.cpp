// Capsule controllers: an upright capsule on a kinematic actor of the manager's scene, moved by
// collide and slide through the scene's collision world, its hit report told of each shape or
// controller it meets.

#include "Platform/PhysX/PxKit_local.h"

#include <algorithm>
#include <cmath>

namespace physx
{
namespace
{
// Moves character capsules through a scene by swept queries instead of letting the solver push
// them. A manager creates controllers from a checked description and keeps them in one list, which
// both the sweep filter and the hit reports search to tell a controller from an ordinary shape.
// The position in mDesc leads: move and setPosition write it first, then pass it on to the
// kinematic actor. Releasing a controller takes it off the list before it is freed, and the
// manager's destructor relies on that.
PxU32 s_LiveControllerManagers = 0;
// Passes of collide and slide within one move.
constexpr int kMovePasses = 4;

PxVec3 ToVec(const PxExtendedVec3& p)
{
    return PxVec3(static_cast<PxReal>(p.x), static_cast<PxReal>(p.y), static_cast<PxReal>(p.z));
}

bool Finite(const PxExtendedVec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The kit's capsules lie along x: the turn that stands one along `up`.
PxQuat Upright(const PxVec3& up)
{
    const PxVec3 x(1, 0, 0);
    const PxVec3 axis = x.cross(up);
    const PxReal length = axis.magnitude();
    // Along x the cross product vanishes and dividing by its length would fail, so the two cases
    // are answered directly: no turn for +x, a half turn about z for -x.
    if (length < 1e-6f)
        return x.dot(up) > 0.0f ? PxQuat() : PxQuat(0, 0, 1, 0);
    const PxReal angle = std::atan2(length, x.dot(up));
    const PxVec3 unit = axis * (std::sin(0.5f * angle) / length);
    return PxQuat(unit.x, unit.y, unit.z, std::cos(0.5f * angle));
}

// Context for Accepts. It lives on the stack of move and points at the caller's filters, so it
// must not outlive the sweep.
struct MoveFilter
{
    const PxCapsuleController* self;
    const PxControllerFilters* filters;
};

bool Accepts(PxShape& shape, void* context)
{
    const MoveFilter& move = *static_cast<const MoveFilter*>(context);
    // Other controllers go to the controller callback alone and never reach the shape callback. A
    // null callback accepts.
    if (PxCapsuleController* other = move.self->getControllerManager().controllerOfActorInternal(shape.getActor()))
        return move.filters->mCCTFilterCallback == nullptr || move.filters->mCCTFilterCallback->filter(*move.self, *other);
    if (move.filters->mFilterCallback == nullptr)
        return true;
    PxHitFlags flags = 0;
    const PxFilterData data = move.filters->mFilterData != nullptr ? *move.filters->mFilterData : PxFilterData();
    // Anything but eNONE counts as an obstacle, so a touch result stops the capsule just as a
    // block does.
    return move.filters->mFilterCallback->preFilter(data, &shape, shape.getActor(), flags) != PxQueryHitType::eNONE;
}
} // namespace

struct PxControllerManager::ControllerList
{
    kit::Array<PxCapsuleController*> controllers;
};

// NaN fails these comparisons too, so a NaN radius, height or up direction is refused.
bool PxCapsuleControllerDesc::isValid() const
{
    const PxReal upLength = upDirection.magnitude();
    return Finite(position) && radius > 0.0f && height > 0.0f && contactOffset > 0.0f && slopeLimit >= 0.0f &&
           slopeLimit <= 1.0f && std::fabs(upLength - 1.0f) < 1e-3f;
}

PxControllerManager::PxControllerManager(PxScene& scene)
    : mScene(&scene), mControllers(PX_KIT_NEW(ControllerList))
{
}

PxControllerManager::~PxControllerManager()
{
    // Each release erases the controller from this list, which is what ends the loop.
    while (!mControllers->controllers.empty())
        mControllers->controllers.back()->release();
    kit::Delete(mControllers);
}

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    ++s_LiveControllerManagers;
    return PX_KIT_NEW(PxControllerManager, scene);
}

void PxControllerManager::release()
{
    --s_LiveControllerManagers;
    kit::Delete(this);
}

PxU32 PxGetNbControllerManagersInternal()
{
    return s_LiveControllerManagers;
}

PxU32 PxControllerManager::getNbControllers() const
{
    return static_cast<PxU32>(mControllers->controllers.size());
}

PxCapsuleController* PxControllerManager::getController(PxU32 index) const
{
    return index < mControllers->controllers.size() ? mControllers->controllers[index] : nullptr;
}

PxCapsuleController* PxControllerManager::createController(const PxCapsuleControllerDesc& desc)
{
    if (!desc.isValid())
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER,
                      "PxControllerManager::createController: the description is not valid (radius, height and "
                      "contact offset above 0, slope limit in [0, 1], a unit up direction, a finite position)");
        return nullptr;
    }
    PxPhysics& physics = mScene->getPhysics();
    PxMaterial* material = desc.material;
    // Without a material in the description, the first one registered with the physics object is
    // used.
    if (material == nullptr)
        physics.getMaterials(&material, 1);
    PxCapsuleController* controller = PX_KIT_NEW(PxCapsuleController);
    controller->mManager = this;
    controller->mDesc = desc;
    controller->mActor = physics.createRigidDynamic(PxTransform(ToVec(desc.position)));
    controller->mActor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    // The geometry takes half the height between the cap centres: radius 0.4 and height 1.2 give a
    // half height of 0.6 and 2.0 from tip to tip.
    controller->mShape = controller->mActor->createShape(PxCapsuleGeometry(desc.radius, 0.5f * desc.height), *material);
    // The turn sits on the shape, so the actor keeps an identity rotation and its poses need carry
    // no more than a position.
    controller->mShape->setLocalPose(PxTransform(PxVec3(), Upright(desc.upDirection)));
    mScene->addActor(*controller->mActor);
    mControllers->controllers.push_back(controller);
    return controller;
}

// Linear search by actor; null means the actor belongs to no controller of this manager.
PxCapsuleController* PxControllerManager::controllerOfActorInternal(const PxRigidActor* actor) const
{
    for (PxCapsuleController* controller : mControllers->controllers)
        if (controller->getActor() == actor)
            return controller;
    return nullptr;
}

void PxControllerManager::forgetControllerInternal(PxCapsuleController* controller)
{
    auto& list = mControllers->controllers;
    // Order is kept, so later controllers move down one index: after releasing index 0 of three,
    // the former index 1 answers to 0.
    list.erase(std::remove(list.begin(), list.end(), controller), list.end());
}

void PxCapsuleController::release()
{
    mManager->forgetControllerInternal(this);
    mActor->release();
    kit::Delete(this);
}

PxExtendedVec3 PxCapsuleController::getPosition() const
{
    return mDesc.position;
}

// A teleport: nothing is swept and no hit is reported. A position that is not finite changes
// nothing.
bool PxCapsuleController::setPosition(const PxExtendedVec3& position)
{
    if (!Finite(position))
        return false;
    mDesc.position = position;
    mActor->setGlobalPose(PxTransform(ToVec(position)));
    return true;
}

bool PxCapsuleController::setRadius(PxReal radius)
{
    return resizeInternal(radius, mDesc.height);
}

bool PxCapsuleController::setHeight(PxReal height)
{
    return resizeInternal(mDesc.radius, height);
}

bool PxCapsuleController::resizeInternal(PxReal radius, PxReal height)
{
    // Written as negated comparisons so that NaN is refused as well.
    if (!(radius > 0.0f) || !(height > 0.0f))
        return false;
    mDesc.radius = radius;
    mDesc.height = height;
    // The centre stays put, so both ends move: 0.4 more height lowers the bottom by 0.2.
    mShape->setGeometry(PxCapsuleGeometry(radius, 0.5f * height));
    return true;
}

void PxCapsuleController::placeActorInternal()
{
    const PxTransform pose(ToVec(mDesc.position));
    // A kinematic target needs a scene and is reached in the next simulation step, so until then
    // the actor's pose can trail mDesc.position.
    if (mActor->getScene() != nullptr)
        mActor->setKinematicTarget(pose);
    else
        mActor->setGlobalPose(pose);
}

PxControllerCollisionFlags PxCapsuleController::move(const PxVec3& displacement, PxReal minDistance, PxReal elapsedTime,
                                                     const PxControllerFilters& filters)
{
    (void)elapsedTime;
    PxControllerCollisionFlags collided = 0;
    PxVec3 position = ToVec(mDesc.position);
    PxVec3 remaining = displacement;
    MoveFilter filter{this, &filters};
    // The floor of 1e-6 keeps the division by length below defined even when minDistance is 0.
    const PxReal least = std::max(minDistance, 1e-6f);
    // Whatever is left after the last pass, or is no longer than the minimum, is dropped.
    for (int pass = 0; pass < kMovePasses && remaining.magnitude() > least; ++pass)
    {
        const PxReal length = remaining.magnitude();
        const PxVec3 direction = remaining * (1.0f / length);
        PxScene::SweepHit hit;
        if (!mManager->getScene().sweepCapsuleInternal(mDesc.radius, mDesc.height, mDesc.upDirection, position,
                                                       position + remaining, mActor, &Accepts, &filter, hit))
        {
            position += remaining;
            remaining = PxVec3();
            break;
        }
        // Stop the contact offset short of the touch, then slide the rest along the surface.
        const PxReal travel = std::max(0.0f, hit.fraction * length - mDesc.contactOffset);
        position += direction * travel;
        PxUserControllerHitReport* report = mDesc.reportCallback;
        // mDesc.position is written after the loop, so a callback asking for the position gets the
        // one from before the move. Direction and length describe this pass, not the whole
        // displacement.
        if (report != nullptr)
        {
            PxControllerShapeHit shapeHit;
            shapeHit.controller = this;
            shapeHit.worldPos.x = hit.point.x;
            shapeHit.worldPos.y = hit.point.y;
            shapeHit.worldPos.z = hit.point.z;
            shapeHit.worldNormal = hit.normal;
            shapeHit.dir = direction;
            shapeHit.length = length;
            if (PxCapsuleController* other = mManager->controllerOfActorInternal(hit.shape->getActor()))
            {
                PxControllersHit controllersHit;
                // Copies just the part common to both hit kinds; shape and actor are filled in for
                // ordinary shapes alone.
                static_cast<PxControllerHit&>(controllersHit) = shapeHit;
                controllersHit.other = other;
                report->onControllerHit(controllersHit);
            }
            else
            {
                shapeHit.shape = hit.shape;
                shapeHit.actor = hit.shape->getActor();
                report->onShapeHit(shapeHit);
            }
        }
        // The slope limit is a cosine. At 0.707, a surface tilted 30 degrees (0.866) counts as
        // down, one tilted 60 degrees (0.5) as a side, and a flat ceiling (-1) as up. Flags gather
        // over the passes.
        const PxReal upward = hit.normal.dot(mDesc.upDirection);
        collided |= upward >= mDesc.slopeLimit    ? PxControllerCollisionFlag::eCOLLISION_DOWN
                    : upward <= -mDesc.slopeLimit ? PxControllerCollisionFlag::eCOLLISION_UP
                                                  : PxControllerCollisionFlag::eCOLLISION_SIDES;
        remaining = direction * (length - travel);
        // Removes the part heading into the surface and leaves motion away from it alone. A
        // leftover of (0.36, -0.48, 0) on a floor with normal (0, 1, 0) becomes (0.36, 0, 0).
        remaining = remaining - hit.normal * std::min(0.0f, remaining.dot(hit.normal));
    }
    mDesc.position.x = position.x;
    mDesc.position.y = position.y;
    mDesc.position.z = position.z;
    placeActorInternal();
    return collided;
}
} // namespace physx
