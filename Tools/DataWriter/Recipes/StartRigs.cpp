/*
 * Builds two animated rigs, a humanoid whose whole bone tree is stored as game objects and a
 * three-node model with just its hand stored. For both, the avatar blob and a looping controller
 * come first, then the game objects, then the Animator that joins them. New assets collect in one
 * vector, which is destroyed if a rig fails and otherwise goes to the builder once the kit has
 * finished. Clip paths, avatar ids and game object names are tied by the same path strings, so
 * they have to change together.
 */
#include "Tools/DataWriter/Recipes/StartRigs.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Services/Utility/Hashes.h"
#include "Tools/DataWriter/AnimationBlobs.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/WriterKit.h"

#include <cstring>
#include <vector>

namespace
{
using namespace movanto;

uint32_t PathHash(const std::string& path)
{
    return Crc32End(Crc32Update(Crc32Begin(), path.data(), path.size()));
}

Object* NewAsset(int classID, const char* name, std::vector<Object*>& made)
{
    // classID must name a class derived from NamedObject, since the cast is unchecked. Null is
    // never pushed, so the list holds real objects only.
    auto* object = static_cast<NamedObject*>(CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (object != nullptr)
    {
        object->SetObjectName(name);
        made.push_back(object);
    }
    return object;
}

// The avatar asset holding the constant as its stored blob; null when the blob fails its checks.
Avatar* AvatarOf(const char* name, const AvatarConstant& constant, std::vector<Object*>& made)
{
    auto* avatar = static_cast<Avatar*>(NewAsset(kClassID_Avatar, name, made));
    const dynamic_array<uint8_t> blob = WriteAvatarConstant(constant);
    // An avatar that refuses its blob is already in `made`, so the caller's clean-up still reaches
    // it.
    if (avatar == nullptr || !avatar->SetStoredData(std::vector<uint8_t>(blob.begin(), blob.end())))
        return nullptr;
    return avatar;
}

// One looping clip moving the transform at path along x from 0 to reach in a second, and a
// controller that plays it (its trigger is never set).
RuntimeAnimatorController* ReachController(const char* name, const char* path, float reach, std::vector<Object*>& made)
{
    auto* clip = static_cast<AnimationClip*>(NewAsset(kClassID_AnimationClip, name, made));
    if (clip == nullptr)
        return nullptr;
    clip->SetLegacy(false);
    clip->SetWrapMode(kWrapLoop);
    Vector3Curve curve;
    const Vector3f slope(reach, 0.0f, 0.0f);
    Vector3Curve::Keyframe first(0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    // With both slopes equal to reach over one second the curve is a straight line: for reach 2
    // the value at 0.5 s is 1. Other slopes would ease in or out.
    first.outSlope = first.inSlope = slope;
    Vector3Curve::Keyframe last(1.0f, Vector3f(reach, 0.0f, 0.0f));
    last.outSlope = last.inSlope = slope;
    curve.AddKey(first);
    curve.AddKey(last);
    clip->AddPositionCurve(path, curve);
    BuildClipRuntimeData(*clip);
    RuntimeAnimatorController* controller = MakeTriggeredController(name, clip, clip, "Never", false);
    if (controller != nullptr)
        made.push_back(controller);
    return controller;
}

Animator* AddAnimator(WriterKit& kit, GameObject* go, RuntimeAnimatorController* controller, Avatar* avatar, bool hierarchy)
{
    auto* animator = static_cast<Animator*>(kit.Native(go, kClassID_Animator));
    if (animator == nullptr)
        return nullptr;
    animator->SetController(controller);
    animator->SetAvatar(avatar);
    animator->SetHasTransformHierarchy(hierarchy);
    return animator;
}

bool AddHumanoid(WriterKit& kit, std::vector<Object*>& made, memory::Allocator& heap)
{
    // The bones below the root by their human names, each node's id its path.
    TPoseHumanoid humanoid;
    // Indexed by bone + 1: slot 0 is the root with an empty path, and a parentBone of -1 lands on
    // it.
    std::vector<std::string> paths(TPoseHumanoid::kNodes);
    humanoid.ids[0] = 0;
    for (const TPoseBone& b : kTPoseBones)
    {
        const auto node = static_cast<size_t>(b.bone + 1);
        // Extends the parent's finished path, so a parent must come earlier in the table. Hips
        // gives "Hips", and its child then gives "Hips/LeftUpperLeg".
        paths[node] = b.parentBone < 0 ? HumanBoneName(b.bone)
                                       : paths[static_cast<size_t>(b.parentBone + 1)] + "/" + HumanBoneName(b.bone);
        humanoid.ids[node] = PathHash(paths[node]);
    }
    AvatarConstant* constant = CreateAvatarConstant(&humanoid.skeleton, &humanoid.reference, &humanoid.reference,
                                                    &humanoid.human, nullptr, -1, XFormIdentity(), heap);
    Avatar* avatar = constant != nullptr ? AvatarOf(kStartHumanoid, *constant, made) : nullptr;
    // Comes after AvatarOf, which reads the constant while writing the blob. The avatar was handed
    // bytes, not this constant.
    DestroyAvatarConstant(constant, heap);
    const std::string propPath = std::string(HumanBoneName(kHips)) + "/" + kStartHumanoidProp;
    RuntimeAnimatorController* controller = ReachController(kStartHumanoid, propPath.c_str(), kStartHumanoidPropReach, made);
    // Checked before any game object is made, so a failed asset leaves no half-built rig in the
    // kit.
    if (avatar == nullptr || controller == nullptr)
        return false;

    GameObject* root = kit.Object(kStartHumanoid, nullptr);
    std::vector<GameObject*> bones(TPoseHumanoid::kNodes, nullptr);
    bones[0] = root;
    // Parents come before their children in the table; every bone stands at its parent's origin.
    for (const TPoseBone& b : kTPoseBones)
        bones[static_cast<size_t>(b.bone + 1)] = kit.Object(HumanBoneName(b.bone), bones[static_cast<size_t>(b.parentBone + 1)]);
    // Name and parent must match propPath above, or the clip's curve finds no transform to move.
    kit.Object(kStartHumanoidProp, bones[static_cast<size_t>(kHips + 1)]);
    return AddAnimator(kit, root, controller, avatar, true) != nullptr;
}

bool AddRobot(WriterKit& kit, std::vector<Object*>& made, memory::Allocator& heap)
{
    // The first number is the parent's index: the arm hangs from node 0, the hand from node 1, and
    // the root has -1.
    const SkeletonNode nodes[3] = {{-1, -1}, {0, -1}, {1, -1}};
    uint32_t ids[3] = {0, PathHash("Arm"), PathHash("Arm/Hand")};
    // Differs from `ids` in the last entry alone: the skeleton knows the hand as "Arm/Hand", but
    // its game object stands directly below the root, so it is named by that shorter path.
    uint32_t names[3] = {0, PathHash("Arm"), PathHash(kStartRobotHand)};
    XForm restX[3] = {XFormIdentity(), XFormIdentity(), XFormIdentity()};
    // Rest positions are relative to the parent, so the hand rests at (1, 1, 0) from the root.
    restX[1].t = float4{1, 0, 0, 0};
    restX[2].t = float4{0, 1, 0, 0};
    Skeleton skeleton{};
    skeleton.m_Count = 3;
    skeleton.m_Nodes.Set(const_cast<SkeletonNode*>(nodes));
    skeleton.m_Ids.Set(ids);
    SkeletonPose rest{};
    rest.m_Count = 3;
    rest.m_Transforms.Set(restX);
    AvatarConstant* constant = CreateAvatarConstant(&skeleton, &rest, &rest, nullptr, nullptr, -1, XFormIdentity(), heap);
    Avatar* avatar = nullptr;
    if (constant != nullptr)
    {
        // Set before AvatarOf, because the blob is written from the constant as it stands then.
        // The count must match the length of `names`.
        constant->m_NodeIdCount = 3;
        constant->m_NodeIds.Set(names);
        avatar = AvatarOf(kStartRobot, *constant, made);
    }
    DestroyAvatarConstant(constant, heap);
    RuntimeAnimatorController* controller = ReachController(kStartRobot, "Arm", kStartRobotReach, made);
    if (avatar == nullptr || controller == nullptr)
        return false;
    GameObject* root = kit.Object(kStartRobot, nullptr, kStartRobotX, 0.0f);
    // There is no "Arm" object; the clip's "Arm" path exists only in the avatar's skeleton.
    kit.Object(kStartRobotHand, root);
    return AddAnimator(kit, root, controller, avatar, false) != nullptr;
}
} // namespace

bool AddStartRigs(ObjectFileBuilder& builder, std::string* error)
{
    WriterKitAssets kitAssets;
    if (!FindWriterKitAssets(builder, &kitAssets, error))
        return false;
    std::vector<Object*> assets;
    movanto::memory::MovantoAllocator heap(kMemAnimation);
    bool added = false;
    {
        WriterKit kit(builder, kitAssets);
        // A humanoid that fails stops the robot from being tried, and `assets` then holds whatever
        // was made so far.
        if (!AddHumanoid(kit, assets, heap) || !AddRobot(kit, assets, heap))
        {
            DestroyRecipeAssets(assets);
            *error = "a start rig's avatar, controller or object could not be made";
            return false;
        }
        added = kit.Finish(error);
    }
    // The builder owns what was made, added or not.
    return GiveRecipeAssets(builder, assets, added, "start rigs'", error);
}
