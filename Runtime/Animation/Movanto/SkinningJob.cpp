/*
 * Turns an animator's evaluated pose into skinning matrices, and finds the transform in a
 * hierarchy that best fits a skeleton. MapBonesToSkeleton resolves bone hashes to node indices;
 * SkinningMatrixJob reads node indices from its record, gets a global pose from
 * GetGlobalSkeletonPose and writes one matrix per bone. The job consumes its record, releasing the
 * shared mesh data and freeing the record itself. FindAvatarRoot scores candidate transforms by
 * path hashes or by the names of their direct children, both built on the same hash registers.
 */
#include "Runtime/Animation/Movanto/SkinningJob.h"

#include "Runtime/Animation/Movanto/AnimatorServices.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/Hashes.h"

#include <cstring>

namespace movanto
{
namespace
{
// Rotation times scale in the first three columns, the translation in the fourth.
void XFormToMatrix(const XForm& x, Matrix4x4f& m)
{
    // q has to be of unit length. m_Data is filled column by column: a quarter turn about z with
    // an x scale of 2 gives the first column (0, 2, 0).
    const float4 q = x.q;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    const float columns[3][3] = {{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy)},
                                 {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx)},
                                 {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy)}};
    const float scale[3] = {x.s.x, x.s.y, x.s.z};
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            m.m_Data[r + 4 * c] = columns[c][r] * scale[c];
        m.m_Data[3 + 4 * c] = 0.0f;
    }
    m.m_Data[12] = x.t.x;
    m.m_Data[13] = x.t.y;
    m.m_Data[14] = x.t.z;
    m.m_Data[15] = 1.0f;
}

memory::MovantoAllocator& TemporaryPoseAllocator()
{
    // One allocator serves all temporary poses, so a pose goes back to where it came from.
    static memory::MovantoAllocator allocator(kMemTempAlloc);
    return allocator;
}

const char* ObjectName(const Object* object)
{
    return object != nullptr ? object->GetObjectName() : "NULL";
}

void CollectPreOrder(Transform& root, dynamic_array<Transform*>& out)
{
    // FindAvatarRoot depends on this order: on equal scores the earlier transform wins, and its
    // early exit needs descendants to come after their ancestor. A with children B and C, and D
    // below B, gives A, B, D, C.
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(&root);
    while (stack.size() != 0)
    {
        Transform* t = stack[stack.size() - 1];
        stack.pop_back();
        out.push_back(t);
        // Children go on the stack last first, so the first child comes out next.
        for (int i = t->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(t->GetChild(i));
    }
}

// The number of skeleton nodes matched below candidate by path hashes, walking the nodes in
// index order (parents come first, so a node is tried once its parent is matched).
uint32_t ScoreByPaths(const Skeleton& skeleton, Transform& candidate, dynamic_array<Transform*>& matched,
                      dynamic_array<uint32_t>& registers, dynamic_array<uint32_t>& siblingsMatched)
{
    const uint32_t count = skeleton.m_Count;
    if (count == 0)
        return 0;
    const SkeletonNode* nodes = skeleton.m_Nodes.Get();
    const uint32_t* ids = skeleton.m_Ids.Get();
    matched.resize_initialized(count, nullptr, false);
    registers.resize_initialized(count, 0, false);
    siblingsMatched.resize_initialized(count, 0, false);
    // The arrays are reused from one candidate to the next, so old matches are wiped. registers
    // may keep old values, as an entry is read only for a matched parent, whose register has been
    // written by then.
    for (uint32_t i = 0; i < count; ++i)
    {
        matched[i] = nullptr;
        siblingsMatched[i] = 0;
    }
    // The candidate stands for node 0 whatever its name is, and adds nothing to the score; paths
    // start below it.
    matched[0] = &candidate;
    registers[0] = Crc32Begin();
    uint32_t score = 0;
    for (uint32_t i = 1; i < count; ++i)
    {
        const int32_t parent = nodes[i].m_ParentIndex;
        if (parent < 0 || matched[static_cast<uint32_t>(parent)] == nullptr)
            continue;
        Transform& from = *matched[static_cast<uint32_t>(parent)];
        const int children = from.GetChildrenCount();
        // The search begins after as many children as are already matched, so siblings in skeleton
        // order are hit at the first try. With 3 children and 2 matched, the order is 2, 0, 1.
        const uint32_t start = siblingsMatched[static_cast<uint32_t>(parent)];
        for (int k = 0; k < children; ++k)
        {
            Transform* child = from.GetChild(static_cast<int>((start + static_cast<uint32_t>(k)) % static_cast<uint32_t>(children)));
            const uint32_t reg = AppendPathRegister(registers[static_cast<uint32_t>(parent)], child->GetObjectName());
            if (PathHashOfRegister(reg) == ids[i])
            {
                matched[i] = child;
                registers[i] = reg;
                ++siblingsMatched[static_cast<uint32_t>(parent)];
                ++score;
                break;
            }
        }
    }
    return score;
}

uint32_t ScoreByNames(Transform& candidate, const uint32_t* ids, uint32_t idCount)
{
    uint32_t score = 0;
    for (int c = 0; c < candidate.GetChildrenCount(); ++c)
    {
        // Hashes the child's bare name, with no path before it. An id listed twice counts twice.
        const uint32_t hash = PathHashOfRegister(AppendPathRegister(Crc32Begin(), candidate.GetChild(c)->GetObjectName()));
        for (uint32_t i = 0; i < idCount; ++i)
            score += ids[i] == hash ? 1u : 0u;
    }
    return score;
}
} // namespace

bool MapBonesToSkeleton(AnimatorServices& animator, const int32_t* boneHashes, int count, uint16_t* outIndices)
{
    // outIndices may be used only after a true result: when a bone fails, the entries before it
    // are already written. This case and a missing avatar constant return without logging; an
    // unknown hash logs an error.
    if (animator.HasTransformHierarchy())
        return false;
    const AvatarConstant* avatar = animator.GetAvatarConstant();
    if (avatar == nullptr)
        return false;
    const Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    for (int i = 0; i < count; ++i)
    {
        const int32_t node = skeleton != nullptr ? FindSkeletonNode(*skeleton, static_cast<uint32_t>(boneHashes[i])) : -1;
        if (node == -1)
        {
            const Object* avatarObject = animator.GetAvatarObject();
            OLVEX_ERROR_OBJECT(avatarObject != nullptr ? avatarObject->GetInstanceID() : 0,
                               "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is "
                               "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                               ObjectName(avatarObject));
            return false;
        }
        outIndices[i] = static_cast<uint16_t>(node);
    }
    return true;
}

const SkeletonPose* GetGlobalSkeletonPose(AnimatorServices& animator, SkeletonPose*& temporary)
{
    // The caller hands temporary to ReleaseTemporaryPose once it is done with the result. It stays
    // null when the result is the animator's own pose, which the caller does not own.
    temporary = nullptr;
    const AvatarOutput* output = animator.GetAvatarOutput();
    const AvatarMemory* memory = animator.GetAvatarMemory();
    if (output == nullptr || output->m_SkeletonPose == nullptr || memory == nullptr)
        return nullptr;
    if (memory->m_SkeletonPoseOutputReady != 0)
        return output->m_SkeletonPose;
    const AvatarConstant* avatar = animator.GetAvatarConstant();
    const Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    const SkeletonPose* reference = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
    if (skeleton == nullptr || skeleton->m_Count == 0 || reference == nullptr)
        return nullptr;
    SkeletonPose* pose = CreateSkeletonPose(skeleton, TemporaryPoseAllocator());
    // A failed transform allocation still leaves a header to free.
    if (pose == nullptr || pose->m_Count == 0)
    {
        DestroySkeletonPose(pose, TemporaryPoseAllocator());
        return nullptr;
    }
    // The reference goes in first and the output then replaces the nodes it has: with 60 nodes in
    // the skeleton and reference but 40 in the output, nodes 40 to 59 keep the reference.
    CopySkeletonPose(*reference, *pose);
    CopySkeletonPose(*output->m_SkeletonPose, *pose);
    // Has to precede the conversion, which carries node 0's transform down to the other nodes.
    pose->m_Transforms[0] = memory->m_AvatarX;
    // In place: each parent is global before its children are converted.
    SkeletonPoseToGlobal(*skeleton, *pose, *pose);
    temporary = pose;
    return pose;
}

void ReleaseTemporaryPose(SkeletonPose* pose)
{
    DestroySkeletonPose(pose, TemporaryPoseAllocator());
}

void SkinningMatrixJob(void* data)
{
    auto* record = static_cast<SkinningJobRecord*>(data);
    SkeletonPose* temporary = nullptr;
    const SkeletonPose* pose = GetGlobalSkeletonPose(*record->animator, temporary);
    const uint32_t nodeCount = pose != nullptr ? pose->m_Count : 0;
    if (pose == nullptr || record->rootIndex < 0 || static_cast<uint32_t>(record->rootIndex) >= nodeCount)
    {
        OLVEX_ERROR("no animated pose. thread failure.");
        for (int32_t i = 0; i < record->boneCount; ++i)
            record->output[i].MakeIdentity();
    }
    else
    {
        const XForm* global = pose->m_Transforms.Get();
        const XForm& root = global[record->rootIndex];
        // The inverse of the root's rotation and translation; its scale is not undone.
        Matrix4x4f inverseRoot;
        // The conjugate of a unit rotation is its inverse, and the negated translation has to be
        // turned by it. An unrotated root at (0, 1, 0) takes a bone at (0, 3, 0) to (0, 2, 0).
        const float4 inverseRotation = QuatConj(root.q);
        XFormToMatrix(XForm{QuatRotate(inverseRotation, -root.t), inverseRotation, {1.0f, 1.0f, 1.0f, 1.0f}}, inverseRoot);
        const dynamic_array<Matrix4x4f>* bindPoses = record->sharedMeshData != nullptr ? &record->sharedMeshData->m_BindPose : nullptr;
        for (int32_t i = 0; i < record->boneCount; ++i)
        {
            const uint16_t node = record->boneIndices[i];
            // An index past the pose costs only this bone its matrix; the others are still
            // computed.
            if (node >= nodeCount)
            {
                record->output[i].MakeIdentity();
                continue;
            }
            Matrix4x4f bone;
            XFormToMatrix(global[node], bone);
            // Without a bind pose the bone's matrix is used alone. The full product is inverse
            // root, bone, bind pose, so a vertex meets the bind pose first.
            if (bindPoses != nullptr && static_cast<size_t>(i) < bindPoses->size())
                bone.MultiplyAssign((*bindPoses)[static_cast<size_t>(i)]);
            record->output[i] = inverseRoot;
            record->output[i].MultiplyAssign(bone);
        }
    }
    // Not earlier, since global and bindPoses point into the pose and the mesh data. The record is
    // freed last because it holds the pointer to the mesh data.
    ReleaseTemporaryPose(temporary);
    if (record->sharedMeshData != nullptr)
        record->sharedMeshData->Release(kMemVertexData);
    LabelFree(record, kMemTempJobAlloc);
}

uint32_t AppendPathRegister(uint32_t parentRegister, const char* name)
{
    uint32_t reg = parentRegister;
    // The start register stands for an empty path, so the first name gets no slash: Hips followed
    // by Spine hashes as Hips/Spine.
    if (reg != Crc32Begin())
        reg = Crc32Update(reg, "/", 1);
    return Crc32Update(reg, name, std::strlen(name));
}

uint32_t PathHashOfRegister(uint32_t pathRegister)
{
    // Children extend the unfinished register; the finished hash serves only for comparison with
    // ids.
    return Crc32End(pathRegister);
}

Transform* FindAvatarRoot(const Skeleton& skeleton, const uint32_t* ids, uint32_t idCount, Transform& root, bool usePaths)
{
    dynamic_array<Transform*> transforms(kMemTempAlloc);
    transforms.reserve(static_cast<size_t>(skeleton.m_Count) * 2);
    CollectPreOrder(root, transforms);
    dynamic_array<Transform*> matched(kMemTempAlloc);
    dynamic_array<uint32_t> registers(kMemTempAlloc);
    dynamic_array<uint32_t> siblingsMatched(kMemTempAlloc);
    Transform* best = nullptr;
    uint32_t bestScore = 0;
    const size_t n = transforms.size();
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t score = usePaths ? ScoreByPaths(skeleton, *transforms[i], matched, registers, siblingsMatched)
                                        : ScoreByNames(*transforms[i], ids, idCount);
        // A score of 0 never wins, so the result is null when nothing matches.
        if (score > bestScore)
        {
            bestScore = score;
            best = transforms[i];
        }
        // Counting one match per transform, a candidate cannot score more than the transforms
        // after it. With n = 10, i = 3 and a best score of 6, the next candidate has 5 after it,
        // so the search can end.
        if (bestScore + 1 + i >= n)
            break;
    }
    return best;
}
} // namespace movanto
