/*
 * Deforms meshes by bones and blend shapes and draws the result in place of the mesh's own vertex
 * stream 0. A pass walks the list of live renderers, builds a CpuSkinningJob for each that
 * qualifies, and runs it through transform feedback, as a device batch record, or as a worker job
 * for cloth. Preparation clears m_Skinned; it is set again once the output buffer is written or
 * its write is queued, and Render relies on it. Cloth renderers need three steps in order: the
 * pass with forRendering false, the cloth's own step, then UploadClothVertices.
 */
#include "Runtime/Rendering/Meshes/SkinnedMeshRenderer.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GfxPlayerLoopDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Meshes/CpuSkinning.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/Hashes.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerSettings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Members stay null until SetSkinnedMeshAnimatorHooks copies a set in. BindBonesToAnimator tests
// servicesOf and MakeSkinMatrixJob tests skinMatrixJob before use, so without hooks the animator
// route simply yields nothing.
SkinnedMeshAnimatorHooks s_SkinHooks;

dynamic_array<SkinnedMeshRenderer*>& SkinnedList()
{
    // A function-local static is built on first use, so a renderer made during static
    // initialization still finds a constructed list.
    static dynamic_array<SkinnedMeshRenderer*> list;
    return list;
}

// A weight has to exceed this to count as active; ActiveBlendShapeCount uses it to cut idle
// channels off the end.
constexpr float kActiveShapeWeight = 0.0001f;
// Device records of one pass live on the stack up to this many.
constexpr int kStackSkinRecords = 24;
// Output vertex buffer usages: written by the device's transform feedback, or mapped by the CPU.
constexpr int kOutputUsageGpu = 3;
constexpr int kOutputUsageCpu = 2;

int DefaultBonesPerVertex()
{
    // With no quality settings instance, four influences per vertex are assumed.
    const QualitySettings* quality = QualitySettingsInstance();
    return quality != nullptr ? quality->GetCurrent().blendWeights : 4;
}

// CRC-32 of the "/"-joined names from below `top` down to `node`; 0 when node is not below top.
uint32_t TransformPathHash(Transform& top, Transform& node)
{
    // Collected from the node upwards and then walked backwards. For top A with child B and
    // grandchild C as the node, names holds {C, B} and the hashed path is "B/C"; the name of top
    // itself is left out.
    std::vector<const char*> names;
    for (Transform* t = &node; t != &top; t = t->GetParent())
    {
        // Running out of parents before meeting top means the node lies outside that hierarchy.
        if (t == nullptr)
            return 0;
        GameObject* go = t->GetGameObjectPtr();
        names.push_back(go != nullptr ? go->GetObjectName() : "");
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
    {
        if (!path.empty())
            path += '/';
        path += *it;
    }
    return Crc32End(Crc32Update(Crc32Begin(), path.data(), path.size()));
}
} // namespace

void SetSkinnedMeshAnimatorHooks(const SkinnedMeshAnimatorHooks& hooks) { s_SkinHooks = hooks; }

namespace
{
// Gives the player loop a callback without arguments: renderers without cloth, and no list of the
// prepared ones wanted.
void RunRenderingSkinningPass() { SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr); }
} // namespace

void InstallSkinningPass() { SetPlayerLoopSkinningPass(&RunRenderingSkinningPass); }
void RemoveSkinningPass() { SetPlayerLoopSkinningPass(nullptr); }

SkinnedMeshRenderer::SkinnedMeshRenderer(int memoryLabel, ObjectCreationMode mode)
    : Renderer(kRendererKindMesh, memoryLabel, mode)
{
    // Appending here, together with the order-keeping std::remove in the destructor, is what keeps
    // the list in creation order.
    SkinnedList().push_back(this);
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // The order matters. Releasing the binding waits for the job that reads m_SkeletonMapping, and
    // the flush finishes a queued batch that writes m_OutputBuffer; after both, the device buffers
    // can be dropped.
    ReleaseAnimatorBinding();
    CompletePendingSkin();
    DropDeviceResources();
    dynamic_array<SkinnedMeshRenderer*>& list = SkinnedList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

SkinnedMeshRenderer* SkinnedMeshRenderer::Create()
{
    void* memory = LabelAlloc(sizeof(SkinnedMeshRenderer), kMemBaseObject, 0, alignof(SkinnedMeshRenderer), __FILE__,
                              __LINE__);
    // Placement new into the labelled block; the constructor gets the same memory label the block
    // was allocated with, and also enters the object in the skinning list.
    SkinnedMeshRenderer* renderer = new (memory) SkinnedMeshRenderer(kMemBaseObject, kCreateObjectDefault);
    renderer->SetClassIDBits(kClassID_SkinnedMeshRenderer);
    Object::AssignNewInstanceID(renderer);
    return renderer;
}

const dynamic_array<SkinnedMeshRenderer*>& SkinnedMeshRenderer::All() { return SkinnedList(); }

void SkinnedMeshRenderer::ReleaseOnMainThread()
{
    ReleaseAnimatorBinding();
    CompletePendingSkin();
    Renderer::ReleaseOnMainThread();
}

void SkinnedMeshRenderer::DropDeviceResources()
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    if (m_OutputBuffer != nullptr)
        device.DropVertexBuffer(m_OutputBuffer);
    if (m_SkinPoseBuffer != nullptr)
        device.DropSkinPoseBuffer(m_SkinPoseBuffer);
    // Cleared so that a second call finds nothing left to drop.
    m_OutputBuffer = nullptr;
    m_SkinPoseBuffer = nullptr;
}

// --- set-up -----------------------------------------------------------------------------------

void SkinnedMeshRenderer::SetMesh(InstanceID mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    Mesh* resolved = ResolveMesh();
    // Weights set for an earlier mesh are kept. ActiveBlendShapeCount takes the smaller of this
    // count and the array size, so leftover weights past the new count are not used.
    m_BlendShapeChannelCount = resolved != nullptr ? int(resolved->GetBlendShapes().channels.size()) : 0;
    // The output buffer still holds the previous mesh's shape; until the next pass Render falls
    // back to the undeformed mesh.
    m_Skinned = false;
    m_TransformDirty = true;
    MarkBoundsDirty();
}

void SkinnedMeshRenderer::SetBones(const InstanceID* bones, size_t count)
{
    // Each slot is assigned in the loop, so no initial values are needed. An empty list is
    // meaningful: PrepareSkinRecord then takes the bones from the animator.
    m_Bones.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        m_Bones[i] = PPtr<Transform>(bones[i]);
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight)
{
    // The limit is the channel count rather than the array size, because the array grows lazily
    // and may still be empty here.
    if (index < 0 || index >= m_BlendShapeChannelCount)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Array index (%d) is out of bounds (size=%d)", index,
                           int(m_BlendShapeWeights.size()));
        return;
    }
    // Grows once to the full channel count, with zeros for the untouched channels. With 5 channels
    // and an empty array, setting index 2 yields five entries, of which only entry 2 gets the
    // weight.
    if (size_t(index) >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize_initialized(size_t(m_BlendShapeChannelCount), 0.0f);
    m_BlendShapeWeights[size_t(index)] = weight;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    // Reads do not grow the array: a channel never written, or an index out of range, reads as 0.
    return index >= 0 && size_t(index) < m_BlendShapeWeights.size() ? m_BlendShapeWeights[size_t(index)] : 0.0f;
}

// Returns one past the last active channel, not the number of active ones. Weights {0, 50, 0, 0}
// give 2, so channel 0 is handed on too, with weight 0; this keeps channel indices equal to array
// indices.
int SkinnedMeshRenderer::ActiveBlendShapeCount() const
{
    // The channel count can be changed independently of the weights, so the scan stays within
    // both. PrepareSkinRecord relies on this when it copies that many floats.
    const int n = std::min(m_BlendShapeChannelCount, int(m_BlendShapeWeights.size()));
    for (int i = n - 1; i >= 0; --i)
        if (m_BlendShapeWeights[size_t(i)] > kActiveShapeWeight)
            return i + 1;
    return 0;
}

// The PPtr is resolved on each call rather than kept as a pointer, so callers test the result for
// null.
Mesh* SkinnedMeshRenderer::ResolveMesh() const { return m_Mesh; }

Transform* SkinnedMeshRenderer::GetRootBone() const
{
    // Without a root bone the renderer's own transform takes its place; null remains possible when
    // there is no game object either.
    if (Transform* root = m_RootBone)
        return root;
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
}

uint8_t SkinnedMeshRenderer::ComputeWorldMatrix(Matrix4x4f& out)
{
    if (!m_InRootSpace)
        return Renderer::ComputeWorldMatrix(out);
    Transform* root = GetRootBone();
    // Must stay the counterpart of PrepareSkinRecord, which brings scene bones into root space
    // with GetWorldToLocalMatrixNoScale. If one side used scale and the other did not, the mesh
    // would be drawn at the wrong size. The identity fallback is matched there as well.
    if (root != nullptr)
        out = root->GetLocalToWorldMatrixNoScale();
    else
        out.MakeIdentity();
    return 0;
}

void SkinnedMeshRenderer::UpdateLocalBounds()
{
    if (m_UseClothBounds && m_Cloth != nullptr)
    {
        m_TransformInfo.localAABB = m_ClothBounds;
        return;
    }
    // Once the cloth is gone its box is forgotten, so a cloth attached later does not pick up the
    // old one; UploadClothVertices has to supply a new box first.
    m_UseClothBounds = false;
    Mesh* mesh = ResolveMesh();
    m_TransformInfo.localAABB = mesh != nullptr ? mesh->GetLocalAABB() : AABB{};
}

// --- bone matrices ----------------------------------------------------------------------------

bool SkinnedMeshRenderer::CollectBoneWorldMatrices(Matrix4x4f* out, size_t count) const
{
    // A count below the number of bones is accepted and uses the first ones; a larger one would
    // read past m_Bones.
    if (count == 0 || count > m_Bones.size())
        return false;
    bool anyResolved = false;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* bone = m_Bones[i];
        if (bone != nullptr)
        {
            bone->GetLocalToWorldMatrixCached(out[i]);
            anyResolved = true;
        }
        else
            out[i].MakeIdentity();
    }
    // False means no bone resolved at all, although out has then been filled with identities. With
    // three bones of which one is missing, the result is true and the missing one acts as if it
    // stood at the world origin.
    return anyResolved;
}

bool SkinnedMeshRenderer::BuildSkinMatrices(const Matrix4x4f& rootWorldToLocal, Matrix4x4f* out, size_t count) const
{
    Mesh* mesh = ResolveMesh();
    // Never more matrices than bind poses: the product reads one bind pose per matrix.
    if (mesh == nullptr || count > mesh->GetBindPoseCount())
        return false;
    if (!CollectBoneWorldMatrices(out, count))
        return false;
    // Works in place: out enters holding the bones' world matrices and leaves holding skin
    // matrices. The bind pose takes a vertex into bone space, the bone takes it to world space,
    // and rootWorldToLocal brings it into the root's space.
    MatrixArrayTripleProduct(rootWorldToLocal, out, mesh->GetSharedData().m_BindPose.data(), out, count);
    return true;
}

// --- animator binding -------------------------------------------------------------------------

void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object*, int kind)
{
    // After this the mapping is empty, which makes the next MakeSkinMatrixJob try to bind again.
    if (kind == kAnimatorEventCleared)
        static_cast<SkinnedMeshRenderer*>(userData)->ReleaseAnimatorBinding();
}

void SkinnedMeshRenderer::ReleaseAnimatorBinding()
{
    if (m_BoundAnimator == nullptr)
        return;
    Object::RemoveEventListener(m_BoundAnimator, &OnAnimatorEvent, this);
    // A submitted skin-matrix job reads m_SkeletonMapping through a raw pointer in its record, so
    // the array must not be freed until that job has finished.
    if (!m_PendingSkinJob.IsEmpty())
        WaitForJobGroup(m_PendingSkinJob);
    m_SkeletonMapping.clear();
    m_SkeletonMapping = dynamic_array<uint16_t>(); // its memory goes too
    m_BoundAnimator = nullptr;
    m_BoundServices = nullptr;
}

bool SkinnedMeshRenderer::BindBonesToAnimator()
{
    Mesh* mesh = ResolveMesh();
    if (mesh == nullptr)
        return false;
    const dynamic_array<uint32_t>& hashes = mesh->GetBoneNameHashes();
    // The mapping made from these hashes is indexed like the bind poses, so there must be exactly
    // one hash per bind pose.
    if (hashes.size() != mesh->GetBindPoseCount())
    {
        OLVEX_ERROR_OBJECT(mesh->GetInstanceID(), "Bones do not match bindpose.");
        return false;
    }
    // Dropped before the lookups, so a failed attempt leaves the renderer unbound instead of tied
    // to the previous animator.
    ReleaseAnimatorBinding();
    IAnimation* animation = AnimationInterface();
    GameObject* go = GetGameObjectPtr();
    Component* animator = go != nullptr ? go->FindComponentExact(kClassID_AnimatorComponent) : nullptr;
    if (animation == nullptr || animator == nullptr || s_SkinHooks.servicesOf == nullptr)
        return false;
    AnimatorServices* services = s_SkinHooks.servicesOf(*animator);
    if (services == nullptr)
        return false;
    // The mapping is resized below, which could move it under a running job;
    // ReleaseAnimatorBinding returns before its wait when no animator was bound.
    if (!m_PendingSkinJob.IsEmpty())
        WaitForJobGroup(m_PendingSkinJob);

    // Skeleton index 0 serves as the root when the animator sits on this renderer's own game
    // object.
    uint16_t rootIndex = 0;
    if (animator->GetGameObjectPtr() != go)
    {
        uint32_t rootHash = mesh->GetRootBoneNameHash();
        Transform* top = static_cast<Transform*>(animator->GetGameObjectPtr()->FindTransform());
        Transform* own = static_cast<Transform*>(go->FindTransform());
        if (rootHash == 0 && top != nullptr && own != nullptr)
            rootHash = TransformPathHash(*top, *own);
        const int32_t hash = int32_t(rootHash);
        if (rootHash == 0 || !animation->MapBonesToSkeleton(*services, &hash, 1, &rootIndex))
            return false;
    }
    m_RootSkeletonIndex = rootIndex;
    m_SkeletonMapping.resize_initialized(hashes.size(), 0);
    // The hashes are unsigned here and signed in the interface; the cast keeps their bits, and
    // signed and unsigned forms of one type may alias.
    if (!hashes.empty() && !animation->MapBonesToSkeleton(*services, reinterpret_cast<const int32_t*>(hashes.data()),
                                                          int(hashes.size()), m_SkeletonMapping.data()))
    {
        m_SkeletonMapping.clear();
        return false;
    }
    if (m_SkeletonMapping.empty())
        return false;
    // Reached only with a non-empty mapping. Mapping, animator and services are thus set together
    // and cleared together, so a non-empty mapping implies that m_BoundServices is valid to pass
    // on.
    m_BoundAnimator = animator;
    m_BoundServices = services;
    Object::AddEventListener(animator, &OnAnimatorEvent, this);
    return true;
}

SkinMatrixJobRecord* SkinnedMeshRenderer::MakeSkinMatrixJob(Matrix4x4f* out, int count, bool withBindPoses)
{
    // Binding is lazy: it is tried here whenever no mapping exists.
    if (m_SkeletonMapping.empty())
        BindBonesToAnimator();
    if (m_SkeletonMapping.empty() || s_SkinHooks.skinMatrixJob == nullptr || m_BoundServices == nullptr ||
        count < 0 || size_t(count) > m_SkeletonMapping.size())
        return nullptr;
    Mesh* mesh = ResolveMesh();
    if (withBindPoses && (mesh == nullptr || size_t(count) > mesh->GetBindPoseCount()))
        return nullptr;
    // The tests above come before the allocation and before a mesh reference is taken, so a null
    // result leaves nothing to release. A returned record must be submitted, since the job is what
    // frees it.
    void* memory = OLVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SkinMatrixJobRecord), 16);
    SkinMatrixJobRecord* record = new (memory) SkinMatrixJobRecord();
    record->animator = m_BoundServices;
    // Points into the renderer's own array, not a copy; this is why the mapping is changed only
    // after waiting on m_PendingSkinJob.
    record->mapping = m_SkeletonMapping.data();
    record->rootIndex = m_RootSkeletonIndex;
    record->count = count;
    record->meshData = withBindPoses ? mesh->AcquireSharedMeshData() : nullptr;
    record->output = out;
    return record;
}

// --- GPU skinning -----------------------------------------------------------------------------

bool SkinnedMeshRenderer::GpuSkinningAvailable() const
{
    const PlayerSettings* settings = PlayerSettingsInstance();
    // An existing pose buffer is part of the condition, so EnsureSkinPoseBuffer has to run before
    // this can become true.
    return m_Cloth == nullptr && m_SkinPoseBuffer != nullptr && settings != nullptr && settings->gpuSkinning &&
           GetGraphicsCaps().gles.hasTransformFeedback;
}

void SkinnedMeshRenderer::EnsureSkinPoseBuffer()
{
    const PlayerSettings* settings = PlayerSettingsInstance();
    if (m_SkinPoseBuffer != nullptr || m_Cloth != nullptr || settings == nullptr || !settings->gpuSkinning ||
        !GetGraphicsCaps().gles.hasTransformFeedback || !HasGfxDevice())
        return;
    m_SkinPoseBuffer = CurrentGfxDevice().MakeSkinPoseBuffer();
}

void SkinnedMeshRenderer::EnsureOutputBuffer(uint32_t bytes, int usage)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    if (m_OutputBuffer == nullptr)
        m_OutputBuffer = device.MakeVertexBuffer();
    // Storage is set up again only when size or usage changes. 500 vertices of 48 bytes need 24000
    // bytes; moving from GPU to CPU skinning keeps that size but still reallocates because the
    // usage differs. m_OutputUsage starts at -1, so the first call always gets here. No data is
    // passed, as skinning fills the buffer.
    if (m_OutputBytes != bytes || m_OutputUsage != usage)
    {
        device.UpdateVertexBufferData(m_OutputBuffer, usage, 0, bytes, nullptr, 0);
        m_OutputBytes = bytes;
        m_OutputUsage = usage;
    }
}

// --- preparation ------------------------------------------------------------------------------

CpuSkinningJob* SkinnedMeshRenderer::PrepareSkin(int flags)
{
    CpuSkinningJob* job = PrepareSkinRecord(flags);
    // The drawing space follows the bones, and the root bone moves without telling this renderer.
    const bool inRootSpace = job != nullptr && job->boneCount > 0;
    // Also true for the one preparation that leaves root space, so the world matrix is recomputed
    // from the renderer's own transform. A null job counts as leaving.
    if (inRootSpace || m_InRootSpace)
    {
        m_InRootSpace = inRootSpace;
        m_TransformDirty = true;
        MarkBoundsDirty();
    }
    return job;
}

CpuSkinningJob* SkinnedMeshRenderer::PrepareSkinRecord(int flags)
{
    // Cleared first, so whichever return is taken below, Render does not mistake last frame's
    // output for this frame's.
    m_Skinned = false;
    Mesh* mesh = ResolveMesh();
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetVertexCount() == 0)
        return nullptr;
    // The bind poses decide the bone count; m_Bones may hold more entries.
    const int bones = int(mesh->GetBindPoseCount());
    const int shapes = ActiveBlendShapeCount();
    const uint32_t vertexCount = mesh->GetVertexCount();

    bool useBones = false;
    int bonesPerVertex = 0;
    const void* influences = nullptr;
    if (bones > 0)
    {
        if (!mesh->CheckBoneIndices(bones))
        {
            OLVEX_ERROR_OBJECT(GetInstanceID(), "Bone influences do not match bones.");
            return nullptr;
        }
        const bool hasSkin = mesh->GetSharedData().m_Skin.size() == vertexCount;
        // Scene bones win, then an existing animator mapping; binding is attempted only when both
        // are empty. If none is available the record is still built, without bones.
        if (hasSkin && (!m_Bones.empty() || !m_SkeletonMapping.empty() || BindBonesToAnimator()))
        {
            bonesPerVertex = m_Quality != 0 ? m_Quality : DefaultBonesPerVertex();
            // Any other count has no influence form: the mesh is drawn without its bones.
            if (bonesPerVertex == 1 || bonesPerVertex == 2 || bonesPerVertex == 4)
                influences = mesh->GetSkinInfluence(bonesPerVertex);
            useBones = influences != nullptr;
        }
    }
    // The transform-feedback route takes no blend shapes, so one active shape sends the mesh to
    // the CPU. The buffer is made first because GpuSkinningAvailable tests for it.
    if ((flags & kPrepareAllowGpu) != 0 && useBones && shapes == 0)
        EnsureSkinPoseBuffer();
    bool gpu = (flags & kPrepareAllowGpu) != 0 && useBones && shapes == 0 && GpuSkinningAvailable();

    // The skinning reads stream 0 as position, normal, tangent.
    mesh->FormatForSkinning();
    // Fetched after FormatForSkinning, so pointer, stride and offsets describe the layout that
    // will actually be read.
    const VertexData& data = mesh->GetVertexData();
    const StreamInfo& stream = data.GetStream(0);
    if (data.GetDataPtr() == nullptr || stream.stride == 0)
        return nullptr;
    m_ChannelMask = data.GetChannelMask();

    // From here the job is owned by this method until it is returned; each failing branch below
    // has to free it.
    CpuSkinningJob* job = CpuSkinningJob::Allocate(useBones ? bones : 0, shapes);
    job->boneCount = useBones ? bones : 0;
    job->blendShapeCount = shapes;
    job->vertexCount = int32_t(vertexCount);
    if (useBones)
    {
        job->bonesPerVertex = bonesPerVertex;
        job->influences = influences;
        if (!m_Bones.empty())
        {
            Transform* root = GetRootBone();
            Matrix4x4f rootMatrix;
            if (root != nullptr)
                rootMatrix = root->GetWorldToLocalMatrixNoScale();
            else
                rootMatrix.MakeIdentity();
            // Bones beyond the bind poses are ignored, missing ones are fatal. For 20 bind poses,
            // 22 bones use the first 20, while 18 bones give up on this renderer for the pass.
            if (m_Bones.size() < size_t(bones) || !BuildSkinMatrices(rootMatrix, job->boneMatrices, size_t(bones)))
            {
                CpuSkinningJob::Free(job);
                return nullptr;
            }
        }
        else
        {
            SkinMatrixJobRecord* record = MakeSkinMatrixJob(job->boneMatrices, bones, true);
            if (record == nullptr)
            {
                CpuSkinningJob::Free(job);
                return nullptr;
            }
            IAnimation* animation = AnimationInterface();
            // The matrices are written later by a worker, so the job is chained behind the
            // animator's fence. With no fence an empty handle is used and there is nothing to wait
            // for.
            JobGroupHandle* fence = animation != nullptr ? animation->GetJobFence(*m_BoundServices) : nullptr;
            const JobGroupHandle after = fence != nullptr ? *fence : JobGroupHandle();
            SubmitJobAfter(job->dependency, s_SkinHooks.skinMatrixJob, record, after);
            // Later readers of the animator wait for this renderer's job as well.
            if (fence != nullptr)
                *fence = job->dependency;
            // Remembered so that releasing or rebinding the animator can wait before touching the
            // mapping.
            m_PendingSkinJob = job->dependency;
        }
    }
    if (shapes > 0)
    {
        // A copy, so weights set after this point do not change a record that is still to run.
        std::memcpy(job->blendShapeWeights, m_BlendShapeWeights.data(), sizeof(float) * size_t(shapes));
        job->blendShapes = &mesh->GetBlendShapes();
    }
    job->source = data.GetDataPtr() + stream.offset;
    // Source and destination share one stride and layout, which lets Render put the output in the
    // place of stream 0 without another vertex declaration.
    job->sourceStride = job->destinationStride = int32_t(stream.stride);
    if ((flags & kPrepareNoOutputBuffer) == 0)
        EnsureOutputBuffer(stream.stride * vertexCount, gpu ? kOutputUsageGpu : kOutputUsageCpu);
    job->gpuSkinning = gpu;
    const ChannelInfo& normal = data.GetChannel(kVertexChannelNormal);
    const ChannelInfo& tangent = data.GetChannel(kVertexChannelTangent);
    // The record's source covers stream 0 only, so normals or tangents kept in another stream are
    // left undeformed.
    job->hasNormals = (m_ChannelMask & kChannelMaskNormal) != 0 && normal.stream == 0;
    job->hasTangents = (m_ChannelMask & kChannelMaskTangent) != 0 && tangent.stream == 0;
    job->normalOffset = normal.offset;
    job->tangentOffset = tangent.offset;
    if (!gpu)
    {
        // The record reads the mesh's bytes wherever it runs: it keeps them alive.
        job->sharedMeshData = mesh->AcquireSharedMeshData();
        if ((flags & kPrepareCpuOutput) != 0)
        {
            // The job writes straight into this member array, so it must not be resized or freed
            // before the job has been waited for.
            m_CpuOutput.resize_uninitialized(size_t(vertexCount) * stream.stride);
            job->destination = m_CpuOutput.data();
        }
    }
    return job;
}

CpuSkinningJob* SkinnedMeshRenderer::PrepareSkinForDevice(int flags)
{
    CpuSkinningJob* job = PrepareSkin(flags);
    if (job != nullptr && job->gpuSkinning)
    {
        job->gpuSkinBuffer = ResolveMesh()->GetSkinGPUBuffer(job->bonesPerVertex);
        // Without the bone stream on the device the record is skinned on the CPU instead.
        if (job->gpuSkinBuffer == nullptr)
        {
            job->gpuSkinning = false;
            // Takes the reference that PrepareSkinRecord skipped because the record was then meant
            // for the GPU; the CPU route reads the mesh's bytes and needs them kept alive.
            job->sharedMeshData = ResolveMesh()->AcquireSharedMeshData();
        }
    }
    return job;
}

void SkinnedMeshRenderer::CompletePendingSkin()
{
    // Key 0 stands for no queued batch, so repeated calls cost nothing.
    if (m_PendingKey == 0)
        return;
    if (HasGfxDevice())
        CurrentGfxDevice().FlushBatchKey(m_PendingKey);
    m_PendingKey = 0;
}

void SkinnedMeshRenderer::DispatchSkin(CpuSkinningJob* job, bool isLastGpu, GfxDevice& device,
                                       BatchedDrawRecord* records, int& recordCount)
{
    // An earlier batch may still be due to write the same output buffer; it is finished before new
    // work targets it.
    CompletePendingSkin();
    Mesh* mesh = ResolveMesh();
    if (job->gpuSkinning)
    {
        // The poses are uploaded from this thread right below, so the job computing them must be
        // done.
        if (!job->dependency.IsEmpty())
            WaitForJobGroup(job->dependency);
        MeshBuffers buffers;
        // Limits the request to channels the mesh has and the first skinned stream holds.
        const uint32_t streamChannels = m_ChannelMask & kSkinnedStreamsLayout.channelMasks[0];
        if (mesh != nullptr && m_OutputBuffer != nullptr && mesh->GetMeshBuffers(buffers, streamChannels, nullptr, 0))
        {
            device.WriteSkinPoses(m_SkinPoseBuffer, job->boneMatrices, job->boneCount);
            m_Skinned = device.RunGpuSkinning(buffers.streams[0], job->gpuSkinBuffer, m_SkinPoseBuffer, m_OutputBuffer,
                                              job->vertexCount, job->bonesPerVertex, streamChannels, isLastGpu);
            if (m_Skinned)
            {
                GfxDeviceStats& stats = device.GetFrameStats();
                ++stats.skinnedMeshes;
                stats.skinnedVertices += job->vertexCount;
            }
        }
        CpuSkinningJob::Free(job);
        return;
    }
    if (m_OutputBuffer == nullptr)
    {
        CpuSkinningJob::Free(job);
        return;
    }
    m_PendingKey = device.AllocateBatchKey();
    // The caller's array needs room for one entry per CPU job; GPU jobs return above without
    // taking one.
    BatchedDrawRecord& record = records[recordCount++];
    record = BatchedDrawRecord{};
    record.key = m_PendingKey;
    record.output = &job->output;
    record.vertexBuffer = m_OutputBuffer;
    record.vertexBytes = m_OutputBytes;
    // Set although the vertices are not written yet. Render calls CompletePendingSkin before it
    // draws, which flushes the batch under this key.
    m_Skinned = true;
}

// --- the pass ---------------------------------------------------------------------------------

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool forRendering, dynamic_array<SkinnedMeshRenderer*>* prepared)
{
    std::vector<SkinnedMeshRenderer*> renderers;
    std::vector<CpuSkinningJob*> jobs;
    CpuSkinningJob* lastGpu = nullptr;
    // A snapshot: preparation may run animator code, never renderer creation.
    const std::vector<SkinnedMeshRenderer*> list(SkinnedList().begin(), SkinnedList().end());
    for (SkinnedMeshRenderer* renderer : list)
    {
        // Each pass takes one half of the list: with forRendering true the renderers without
        // cloth, otherwise those with one.
        if ((renderer->m_Cloth == nullptr) != forRendering)
            continue;
        GameObject* go = renderer->GetGameObjectPtr();
        if (go == nullptr || !go->IsActiveInHierarchy() || !renderer->GetEnabled())
            continue;
        if (forRendering && !HasGfxDevice())
            continue;
        CpuSkinningJob* job = renderer->PrepareSkinForDevice(forRendering ? kPrepareAllowGpu : kPrepareCpuOutput);
        if (job == nullptr)
            continue;
        // Rendering records outlive this call in the device's queue and free themselves after
        // running. Cloth records are still read after their run, so the loop below frees them.
        job->freeAfterRun = forRendering;
        // Overwritten by each GPU job, so after the loop it names the final one, and DispatchSkin
        // can tell the device which run closes the series.
        if (job->gpuSkinning)
            lastGpu = job;
        renderers.push_back(renderer);
        jobs.push_back(job);
    }
    if (jobs.empty())
        return;
    if (forRendering)
    {
        GfxDevice& device = CurrentGfxDevice();
        BatchedDrawRecord onStack[kStackSkinRecords];
        std::vector<BatchedDrawRecord> onHeap;
        BatchedDrawRecord* records = onStack;
        // The job count is an upper limit for CPU records: 24 jobs fit the stack array, 25 move to
        // the heap. The vector is sized once, so the pointer into it stays valid while it is
        // filled.
        if (jobs.size() > size_t(kStackSkinRecords))
        {
            onHeap.resize(jobs.size());
            records = onHeap.data();
        }
        int count = 0;
        for (size_t i = 0; i < jobs.size(); ++i)
            renderers[i]->DispatchSkin(jobs[i], jobs[i] == lastGpu, device, records, count);
        // GPU jobs have already run inside DispatchSkin; the CPU ones go out together in one call.
        if (count > 0)
            device.QueueBatchedDraw(&CpuSkinningJob::Run, records, count);
    }
    else
    {
        // Without job workers (a headless tool, a test world) the records run here, in order.
        std::vector<JobGroupHandle> handles(jobs.size());
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            if (HasJobScheduler())
                SubmitJob(handles[i], &CpuSkinningJob::Run, jobs[i]);
            else
                CpuSkinningJob::Run(jobs[i]);
        }
        // Waiting in a loop of its own lets the submitted jobs overlap. For each renderer the
        // order is fixed: finish skinning, give the vertices to the cloth, then free the record.
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            WaitForJobGroup(handles[i]);
            renderers[i]->UpdateClothVertices(*jobs[i]);
            CpuSkinningJob::Free(jobs[i]);
        }
    }
    // Appends to the caller's list without clearing it first.
    if (prepared != nullptr)
        for (SkinnedMeshRenderer* renderer : renderers)
            prepared->push_back(renderer);
}

void SkinnedMeshRenderer::UpdateClothVertices(const CpuSkinningJob& job)
{
    IPhysics* physics = PhysicsInterface();
    if (physics == nullptr || m_Cloth == nullptr || job.destination == nullptr)
        return;
    uint8_t* vertices = job.destination;
    // Normals are interleaved with positions and share their stride. With an offset of 12 and a
    // stride of 40, the normal of vertex 2 lies at byte 2 * 40 + 12 = 92.
    Vector3f* normals = job.hasNormals ? reinterpret_cast<Vector3f*>(vertices + job.normalOffset) : nullptr;
    // The cloth writes its simulated particles back over the skinned ones.
    physics->UpdateCloth(*m_Cloth, reinterpret_cast<const Vector3f*>(vertices), normals, vertices, normals,
                         job.destinationStride, false);
}

void SkinnedMeshRenderer::UploadClothVertices(const dynamic_array<SkinnedMeshRenderer*>& renderers)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    IPhysics* physics = PhysicsInterface();
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        // The CPU output is filled only by preparation with kPrepareCpuOutput, so an empty one
        // means there is nothing to upload.
        if (renderer == nullptr || renderer->m_CpuOutput.empty())
            continue;
        const size_t bytes = renderer->m_CpuOutput.size();
        renderer->EnsureOutputBuffer(uint32_t(bytes), kOutputUsageCpu);
        if (renderer->m_OutputBuffer != nullptr)
        {
            // If mapping fails, the write is closed with 0 bytes and m_Skinned stays as
            // preparation left it, false, so the mesh is drawn undeformed.
            if (void* mapped = device.BeginWriteVertices(renderer->m_OutputBuffer, 0, bytes))
            {
                std::memcpy(mapped, renderer->m_CpuOutput.data(), bytes);
                device.FinishWriteVertices(renderer->m_OutputBuffer, bytes);
                renderer->m_Skinned = true;
            }
            else
                device.FinishWriteVertices(renderer->m_OutputBuffer, 0);
        }
        AABB world;
        Transform* root = renderer->GetRootBone();
        if (physics != nullptr && renderer->m_Cloth != nullptr && root != nullptr &&
            physics->GetClothBounds(*renderer->m_Cloth, world))
        {
            renderer->m_ClothBounds = TransformAABB(world, root->GetWorldToLocalMatrix());
            // UpdateLocalBounds takes m_ClothBounds from now on. When the cloth reports no box,
            // the previous bounds stay in force.
            renderer->m_UseClothBounds = true;
            renderer->MarkBoundsDirty();
        }
    }
}

// --- drawing ----------------------------------------------------------------------------------

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelBindingMask& channels)
{
    Mesh* mesh = ResolveMesh();
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return;
    // Any queued skinning of this renderer must have reached the output buffer before the draw
    // below reads it.
    CompletePendingSkin();
    GfxDevice& device = CurrentGfxDevice();
    if (m_CustomProperties != nullptr)
        device.ApplyShaderParameterBlock(m_CustomProperties);
    const StreamInfo& stream = mesh->GetVertexData().GetStream(0);
    // The deformed copy draws only while it matches the mesh's current vertices.
    if (!m_Skinned || m_OutputBuffer == nullptr || m_OutputBytes != stream.stride * mesh->GetVertexCount())
    {
        DrawMeshSubset(channels, *mesh, subsetIndex, nullptr);
        return;
    }
    MeshBuffers buffers;
    if (!mesh->GetMeshBuffers(buffers, channels.channelMask, nullptr, 0) || buffers.streamCount == 0)
        return;
    // Only stream 0 is replaced by the deformed copy; the other streams, the index buffer and the
    // declaration remain the mesh's own.
    buffers.streams[0].buffer = m_OutputBuffer;
    const int last = int(mesh->GetSubMeshCount()) - 1;
    // An index out of range draws the nearest submesh: with three submeshes, 5 becomes 2 and -1
    // becomes 0. The early return for a mesh without submeshes keeps last at 0 or more, as
    // std::clamp requires.
    const DrawRange range = mesh->GetSubMeshForDraw(uint32_t(std::clamp(subsetIndex, 0, last)), false);
    device.IssueBufferDraw(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                           channels);
}
