#pragma once
// The animation module's work for the skinned-mesh renderers: mapping mesh bones onto an
// animator's avatar skeleton, the animator's evaluated pose in global space, the worker job that
// turns it into skinning matrices, and the search for the transform that is an avatar's root.
//
// MapBonesToSkeleton and FindAvatarRoot run on the main thread; the skinning job runs on a job
// worker after the animator's fence and frees its own record. Failures are reported through the
// engine log and answered with false, identity matrices or null.

#include "Runtime/Animation/Movanto/AvatarRecords.h"
#include "Runtime/Animation/Movanto/Skeleton.h"

#include <cstdint>

class AnimatorServices;
class Matrix4x4f;
class SharedMeshData;
class Transform;

namespace movanto
{
// True when every hash names a node of the avatar skeleton; the node indices go to out. Stops
// and reports at the first hash it cannot find, leaving the later entries unwritten; false at
// once for an animator that keeps its transforms or has no avatar.
bool MapBonesToSkeleton(AnimatorServices& animator, const int32_t* boneHashes, int count, uint16_t* outIndices);

// The evaluated pose in global space, or null. When the output's pose is not global yet, a
// temporary pose (label "TempAlloc") is made from the avatar's reference pose with the evaluated
// local pose copied in, the root replaced by m_AvatarX, converted; it goes back with
// ReleaseTemporaryPose (null is ignored).
const SkeletonPose* GetGlobalSkeletonPose(AnimatorServices& animator, SkeletonPose*& temporary);
void ReleaseTemporaryPose(SkeletonPose* pose);

// One job's record; the renderer allocates it 16-aligned under "TempJobAlloc" and the job frees
// it under the same label. The bone index and output arrays stay the renderer's.
struct alignas(16) SkinningJobRecord
{
    AnimatorServices* animator;
    const uint16_t* boneIndices; // avatar skeleton node of each mesh bone
    int32_t rootIndex;           // node of the renderer's root bone
    int32_t boneCount;
    SharedMeshData* sharedMeshData; // holds the bind poses; one reference dropped by the job
    Matrix4x4f* output;             // one skinning matrix per bone
};

// The job entry (JobFunc): fills the matrices relative to the root bone, releases the mesh data
// and frees the record; without a pose it reports "no animated pose. thread failure." and
// writes identity matrices.
void SkinningMatrixJob(void* record);

// The transform at or below root whose subtree matches the skeleton best, null when nothing
// matches. With paths each child is matched by the hash of its path below the scored transform;
// without, the names of the scored transform's children are looked up in ids.
Transform* FindAvatarRoot(const Skeleton& skeleton, const uint32_t* ids, uint32_t idCount, Transform& root, bool usePaths);

// CRC-32 register of a child path: the parent's register continued with "/" (unless it is the
// empty path's) and the name; a hash is the register's complement.
uint32_t AppendPathRegister(uint32_t parentRegister, const char* name);
uint32_t PathHashOfRegister(uint32_t pathRegister);
} // namespace movanto
