#pragma once
// SkinnedMeshRenderer (class id 137, a Renderer): deforms its mesh by bones and blend shapes once
// per frame and draws the deformed copy. Bones are scene transforms the renderer references, or
// the skeleton of the Animator (class 95) on its own game object, matched through the animation
// module (IAnimation) and evaluated by the module's skin-matrix job.
//
// The skinning pass (UpdateAllSkinnedMeshes) prepares every renderer of the process-wide list:
// checks the mesh's bones against its bind poses and influences, computes or schedules the bone
// matrices, and hands the work to the device's transform-feedback skinning when it may, or as CPU
// skinning records (CpuSkinning.h) the device runs into the renderer's output vertex buffer.
// Renderers with a cloth are left to the cloth pass, whose CPU output the cloth reads.
//
// Class 137 is not registered: no data makes one; code creates them with Create.
// Threads: main thread; the bone-matrix and skinning jobs run on job workers or the device.
// Failures: a renderer whose mesh cannot be skinned this frame is reported (with the renderer or
// the mesh as context) and skipped; it draws its mesh unskinned or not at all, never reading
// out of range.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Threads/JobScheduler.h"

#include <cstdint>

class AnimatorServices;
class GfxDevice;
class Mesh;
class SharedMeshData;
class SkinPoseBuffer;
class Transform;
class VertexBuffer;
struct BatchedDrawRecord;
struct CpuSkinningJob;

constexpr int kClassID_SkinnedMeshRenderer = 137;
constexpr int kClassID_AnimatorComponent = 95;

// The record of one skin-matrix job; made on the main thread, freed by the job ("TempJobAlloc").
struct alignas(16) SkinMatrixJobRecord
{
    AnimatorServices* animator;
    const uint16_t* mapping; // the renderer's skeleton mapping itself
    uint32_t rootIndex;
    int32_t count;
    SharedMeshData* meshData; // null, or one reference held for the job
    Matrix4x4f* output;
};
static_assert(sizeof(SkinMatrixJobRecord) == 48);

// What the renderer needs of the animation module beyond IAnimation; the module fills it when it
// starts and clears it when it stops. Null members: no animator can be bound.
struct SkinnedMeshAnimatorHooks
{
    // The animator services of an Animator component (class 95), or null.
    AnimatorServices* (*servicesOf)(Object& animator) = nullptr;
    // The job that turns the animator's pose into skin matrices (consumes a SkinMatrixJobRecord).
    JobFunc* skinMatrixJob = nullptr;
};
void SetSkinnedMeshAnimatorHooks(const SkinnedMeshAnimatorHooks& hooks);

// Makes the player loop run the rendering skinning pass every frame (the rendering classes'
// publication); Remove takes it out again.
void InstallSkinningPass();
void RemoveSkinningPass();

// An animator sends this event kind to its listeners when it clears its evaluation state.
constexpr int kAnimatorEventCleared = 3;

class SkinnedMeshRenderer : public Renderer
{
public:
    enum PrepareFlags : int
    {
        kPrepareNoOutputBuffer = 1,
        kPrepareCpuOutput = 2,
        kPrepareAllowGpu = 8,
    };

    SkinnedMeshRenderer(int memoryLabel, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;
    // A live renderer with an instance id, in the skinning list, not yet on a game object.
    static SkinnedMeshRenderer* Create();

    int ClassIDOfInstance() const override { return kClassID_SkinnedMeshRenderer; }
    void ReleaseOnMainThread() override;
    void UpdateLocalBounds() override;
    // Vertices skinned by bones are in the root bone's space: they draw with its matrix without
    // scale (the bones carry the scale). Otherwise the renderer's own transform, as any renderer.
    uint8_t ComputeWorldMatrix(Matrix4x4f& out) override;
    void Render(int subsetIndex, const ChannelBindingMask& channels) override;

    // Set-up.
    void SetMesh(InstanceID mesh);
    void SetBones(const InstanceID* bones, size_t count);
    size_t GetBoneCount() const { return m_Bones.size(); }
    void SetRootBone(InstanceID bone) { m_RootBone = PPtr<Transform>(bone); }
    // Bones per vertex: 1, 2 or 4; 0 takes the quality level's blendWeights.
    void SetQuality(int bonesPerVertex) { m_Quality = bonesPerVertex; }
    // Channels of the mesh's blend shapes the weights address (the mesh's count when it is set).
    void SetBlendShapeChannelCount(int count) { m_BlendShapeChannelCount = count; }
    // An index at or past the channel count reports "Array index (i) is out of bounds (size=n)".
    void SetBlendShapeWeight(int index, float weight);
    float GetBlendShapeWeight(int index) const;
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    // The cloth component that simulates this renderer; set and cleared by the cloth itself (no
    // cloth component exists in this build, so nothing sets it yet).
    void SetCloth(Object* cloth) { m_Cloth = cloth; }
    Object* GetCloth() const { return m_Cloth; }
    // The CPU output of the cloth pass, one skinned vertex per stride.
    const dynamic_array<uint8_t>& GetCpuOutput() const { return m_CpuOutput; }
    VertexBuffer* GetOutputVertexBuffer() const { return m_OutputBuffer; }

    // The skinning pass. forRendering: the renderers without cloth, for drawing; otherwise those
    // with cloth, into their CPU output. `prepared`, when given, receives the renderers prepared.
    static void UpdateAllSkinnedMeshes(bool forRendering, dynamic_array<SkinnedMeshRenderer*>* prepared);
    // The cloth pass's hand-off of one record's CPU output to the renderer's cloth (through the
    // physics module), which simulates it in place.
    void UpdateClothVertices(const CpuSkinningJob& job);
    // After the cloth's step: each renderer's CPU output into its output vertex buffer, and the
    // cloth's world box, in the root bone's space, as its bounds.
    static void UploadClothVertices(const dynamic_array<SkinnedMeshRenderer*>& renderers);
    // The renderers alive, in creation order.
    static const dynamic_array<SkinnedMeshRenderer*>& All();
    CpuSkinningJob* PrepareSkin(int flags);
    CpuSkinningJob* PrepareSkinForDevice(int flags);
    // GPU records run now (and are freed); CPU records take the next device record.
    void DispatchSkin(CpuSkinningJob* job, bool isLastGpu, GfxDevice& device, BatchedDrawRecord* records,
                      int& recordCount);
    void CompletePendingSkin();
    bool BindBonesToAnimator();
    Transform* GetRootBone() const;
    bool CanUseGPUSkinning() const { return GpuSkinningAvailable(); }

    // Operations the skinning pass, the cloth and the animation code call.
    Mesh* ResolveMesh() const;
    void ReleaseAnimatorBinding();
    bool GpuSkinningAvailable() const;
    bool CollectBoneWorldMatrices(Matrix4x4f* out, size_t count) const;
    bool BuildSkinMatrices(const Matrix4x4f& rootWorldToLocal, Matrix4x4f* out, size_t count) const;
    SkinMatrixJobRecord* MakeSkinMatrixJob(Matrix4x4f* out, int count, bool withBindPoses);
    static void OnAnimatorEvent(void* userData, Object* sender, int kind);

    bool IsBoundToAnimator() const { return m_BoundAnimator != nullptr; }
    const dynamic_array<uint16_t>& GetSkeletonMapping() const { return m_SkeletonMapping; }
    const JobGroupHandle& GetPendingSkinJob() const { return m_PendingSkinJob; }
    SkinPoseBuffer* GetSkinPoseBuffer() const { return m_SkinPoseBuffer; }
    bool WasSkinnedThisFrame() const { return m_Skinned; }

private:
    CpuSkinningJob* PrepareSkinRecord(int flags);
    int ActiveBlendShapeCount() const;
    void EnsureSkinPoseBuffer();
    void EnsureOutputBuffer(uint32_t bytes, int usage);
    void DropDeviceResources();

    JobGroupHandle m_PendingSkinJob;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<uint16_t> m_SkeletonMapping;
    uint16_t m_RootSkeletonIndex = 0;
    Object* m_BoundAnimator = nullptr;
    AnimatorServices* m_BoundServices = nullptr;
    Object* m_Cloth = nullptr;
    // The cloth's box in the root bone's space, the bounds while the cloth gives them.
    AABB m_ClothBounds;
    bool m_UseClothBounds = false;
    SkinPoseBuffer* m_SkinPoseBuffer = nullptr;
    int m_Quality = 0;
    int m_BlendShapeChannelCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    VertexBuffer* m_OutputBuffer = nullptr;
    uint32_t m_OutputBytes = 0;
    int m_OutputUsage = -1;
    uint32_t m_PendingKey = 0;
    dynamic_array<uint8_t> m_CpuOutput;
    uint32_t m_ChannelMask = 0;
    // The output buffer holds this frame's deformed vertices.
    bool m_Skinned = false;
    // The last preparation skinned by bones: the vertices are in the root bone's space.
    bool m_InRootSpace = false;
};
