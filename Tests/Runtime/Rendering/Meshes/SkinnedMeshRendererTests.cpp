// The skinned-mesh renderer on a recording device: preparation checks and messages, bones from
// scene transforms and from an animator's skeleton (through a small animation module of the
// test's own), the bone-matrix operations, the GPU-skinning test, the rendering pass handing CPU
// records to the device and the draw of the deformed copy.

#include "Runtime/Rendering/Meshes/SkinnedMeshRenderer.h"

#include "Runtime/Animation/Movanto/AnimatorServices.h"
#include "Runtime/Device/GfxPlayerLoopDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Meshes/CpuSkinning.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Tests/Runtime/Rendering/MeshRecordingDevice.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
// An Animator stand-in: class id 95 with the services the animation module reads.
class FakeAnimator : public Component, public AnimatorServices
{
public:
    FakeAnimator() : Component(kMemBaseObject, kCreateObjectDefault) {}
    int ClassIDOfInstance() const override { return kClassID_AnimatorComponent; }
    bool HasTransformHierarchy() const override { return false; }
    // The avatar getters answer null because neither FakeAnimation nor FakeSkinMatrixJob reads
    // them; the fence is the one piece of animator state these tests use.
    const movanto::AvatarConstant* GetAvatarConstant() override { return nullptr; }
    const Object* GetAvatarObject() const override { return nullptr; }
    const movanto::AvatarMemory* GetAvatarMemory() const override { return nullptr; }
    const movanto::AvatarOutput* GetAvatarOutput() const override { return nullptr; }
    // Handed out by reference, so the renderer can put its own bone-matrix job into the animator's
    // fence; a test compares the two groups afterwards.
    JobGroupHandle& JobFence() override { return fence; }

    static FakeAnimator* Make()
    {
        // The object is put together by hand: labelled memory, placement new, the class id bits,
        // then an instance id, by which other objects can refer to it. Its end comes through
        // DestroyObjectNow in the fixture's DestroyComponent, not through delete.
        void* memory = LabelAlloc(sizeof(FakeAnimator), kMemBaseObject, 0, 16, __FILE__, __LINE__);
        FakeAnimator* animator = new (memory) FakeAnimator();
        animator->SetClassIDBits(kClassID_AnimatorComponent);
        Object::AssignNewInstanceID(animator);
        return animator;
    }
    JobGroupHandle fence;
};

// The animation module as the renderer reaches it: a skeleton of named nodes and the fences.
struct FakeAnimation : IAnimation
{
    bool MapBonesToSkeleton(AnimatorServices&, const int32_t* hashes, int count, uint16_t* out) override
    {
        // Counted before any lookup, so a count of zero proves that the renderer turned the bones
        // down without asking the module.
        ++mapCalls;
        for (int i = 0; i < count; ++i)
        {
            // The lookup stops at the first hash the skeleton lacks, with the entries before it
            // already written. With the skeleton {101: 1} and the hashes 101 and 999, out[0]
            // becomes 1 and the answer is false, so the caller must discard the partial mapping.
            auto node = skeleton.find(hashes[i]);
            if (node == skeleton.end())
                return false;
            out[i] = node->second;
        }
        return true;
    }
    void RegisterBinding(int classID, int index, IAnimationBinding* binding) override
    {
        registered.push_back({classID, index, binding});
    }
    JobGroupHandle* GetJobFence(AnimatorServices& animator) override { return &animator.JobFence(); }

    struct Registration
    {
        int classID, index;
        IAnimationBinding* binding;
    };
    std::map<int32_t, uint16_t> skeleton;
    std::vector<Registration> registered;
    int mapCalls = 0;
};

// Component and AnimatorServices are separate bases of the animator, so getting from one to the
// other needs the run-time cast. An object without the services gives null.
AnimatorServices* ServicesOfFake(Object& animator) { return dynamic_cast<AnimatorServices*>(&animator); }

// The skin-matrix job of the test's module: skeleton node k is a translation by (k, 0, 0); the
// bind poses are applied when the record holds them.
void FakeSkinMatrixJob(void* data)
{
    // The job owns its record from here on. It fills one output matrix per bone, gives back the
    // mesh data if it was lent any, and frees the record, so nobody may read the record once the
    // job has run.
    SkinMatrixJobRecord* record = static_cast<SkinMatrixJobRecord*>(data);
    for (int i = 0; i < record->count; ++i)
    {
        Matrix4x4f node;
        // The mapping turns a bone number into a skeleton node. With the mapping {2, 5}, bone 1 is
        // node 5 and gets a translation by (5, 0, 0), before any bind pose.
        node.MakeTranslation(Vector3f(float(record->mapping[i]), 0, 0));
        if (record->meshData != nullptr)
            node.MultiplyAssign(record->meshData->m_BindPose[size_t(i)]);
        record->output[i] = node;
    }
    // This balances the reference MakeSkinMatrixJob took when it put the mesh data into the
    // record. Without it the count would stay at 2 after the job, and the shared data would
    // outlive its mesh.
    if (record->meshData != nullptr)
        record->meshData->Release(kMemVertexData);
    OLVEX_FREE(kMemTempJobAlloc, record);
}

// Holds no matrices: the device below notes how many poses it is given and drops their values.
struct TestSkinPoseBuffer : SkinPoseBuffer
{
    int BoneCount() const override { return 0; }
};

// Maps vertex buffers into memory of its own, so the device-side CPU skinning writes somewhere
// the test reads back; pose buffers exist.
class SkinRecordingDevice : public MeshRecordingDevice
{
public:
    void* BeginWriteVertices(VertexBuffer* b, size_t offset, size_t count) override
    {
        // Each mapping starts again from zeroed bytes, so results of an earlier frame can't pass
        // for new ones. The returned pointer holds until the same buffer is mapped again, since
        // assign may move the storage; mapping another buffer leaves it alone, as map nodes stay
        // in place.
        std::vector<uint8_t>& bytes = mapped[b];
        bytes.assign(offset + count, 0);
        ++maps;
        return bytes.data() + offset;
    }
    // Counted apart from the mappings: when maps is ahead of finishes, a skinning record has been
    // started whose write has not been closed yet.
    void FinishWriteVertices(VertexBuffer*, size_t) override { ++finishes; }
    // Storage re-specified without data (the output buffers) has no bytes to keep.
    void UpdateVertexBufferData(VertexBuffer* b, int usage, int flags, size_t size, const void* data,
                                uint32_t uploadFlags) override
    {
        if (data != nullptr)
            MeshRecordingDevice::UpdateVertexBufferData(b, usage, flags, size, data, uploadFlags);
        else
            calls.push_back("UpdateVertexBufferData(storage)");
    }
    SkinPoseBuffer* MakeSkinPoseBuffer() override { return new TestSkinPoseBuffer(); }
    void DropSkinPoseBuffer(SkinPoseBuffer* poses) override { delete poses; }
    // Pose uploads and skinning runs go into the same list, so their order can be checked too. An
    // upload of two poses is noted as {2, 0, 0, false}, a run over three vertices with two
    // influences as {-1, 3, 2, flush}.
    void WriteSkinPoses(SkinPoseBuffer*, const Matrix4x4f*, int count) override { gpuCalls.push_back({count, 0, 0, false}); }
    bool RunGpuSkinning(const VertexStreamSource&, VertexBuffer*, SkinPoseBuffer*, VertexBuffer*, int vertexCount,
                        int influences, uint32_t, bool flush) override
    {
        // The call is noted before the answer is given, so a refused run appears in the list just
        // like a successful one.
        gpuCalls.push_back({-1, vertexCount, influences, flush});
        return gpuSucceeds;
    }
    struct GpuCall
    {
        int poses; // -1: the skinning itself
        int vertices, influences;
        bool flush;
        // The defaulted comparison lets a test compare the whole list of calls with an expected
        // one in a single EXPECT_EQ.
        bool operator==(const GpuCall&) const = default;
    };
    std::map<VertexBuffer*, std::vector<uint8_t>> mapped;
    int maps = 0, finishes = 0;
    std::vector<GpuCall> gpuCalls;
    bool gpuSucceeds = true;
};

Matrix4x4f SkinTestTranslation(float x, float y, float z)
{
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(x, y, z));
    return m;
}

bool SameSkinTestMatrix(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// Each test gets a fresh recording device, renderer registry and a "Body" game object that carries
// one renderer. Tests add a mesh, bones or an animator through the helpers, ask for a record with
// PrepareSkin or run a whole pass, then read the outcome from the record or the device.
class SkinnedMeshRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextureWorld();
        ResetGraphicsCaps();
        SetCurrentGfxDevice(&device);
        Renderer::SetRegistry(&registry);
        SetMainThreadId();
        // A scheduler may already be running in this process. The flag remembers whether this
        // fixture started one, so that TearDown stops its own and leaves any other running.
        if (!HasJobScheduler())
        {
            CreateJobSchedulerWithWorkers(2);
            ownScheduler = true;
        }
        go = MakeGameObject("Body", nullptr);
        renderer = SkinnedMeshRenderer::Create();
        go->AddComponentInternal(renderer);
    }
    void TearDown() override
    {
        // The order matters here. The renderer goes before the animator and the game objects it
        // refers to, the settings leave their slot before they are deleted, and a scheduler
        // started here stops last, once nothing is left that might hand it work.
        SetAnimationInterface(nullptr);
        SetSkinnedMeshAnimatorHooks(SkinnedMeshAnimatorHooks{});
        DestroyRenderer();
        if (animator != nullptr)
            DestroyComponent(animator);
        for (GameObject* g : roots)
            DestroyObjectImmediateChecked(g, 0);
        if (player != nullptr)
        {
            SetGameManagerAt(kPlayerSettingsSlot, nullptr);
            player.reset();
        }
        ReleaseMeshTestWorld(meshes);
        if (ownScheduler)
            DestroyJobScheduler();
    }
    GameObject* MakeGameObject(const char* name, Transform* parent)
    {
        GameObject* g = static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        g->ResetToDefaults();
        g->SetObjectName(name);
        Transform* t = static_cast<Transform*>(CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        g->AppendComponentNoNotify(t);
        if (parent != nullptr)
            t->SetParent(parent, false);
        g->SetActive(true);
        // Just the parentless objects are listed, because TearDown destroys this list and leaves
        // children to their parents. A test may therefore destroy a child bone itself without its
        // being destroyed a second time.
        if (parent == nullptr)
            roots.push_back(g);
        // Lets a test reach the newest object, such as the last bone of MakeBones, which hands
        // back transform ids alone.
        lastMade = g;
        return g;
    }
    Transform* TransformOf(GameObject* g) { return static_cast<Transform*>(g->FindTransform()); }
    void DestroyComponent(Component* component)
    {
        // A component that sits on a game object is taken out of its list first, so the owner
        // keeps no pointer to a destroyed component. One without an owner is destroyed directly.
        GameObject* owner = component->GetGameObjectPtr();
        if (owner != nullptr)
        {
            const int index = owner->GetComponentIndex(component);
            if (index >= 0)
                owner->RemoveComponentAtIndex(index);
        }
        DestroyObjectNow(component);
    }
    void DestroyRenderer()
    {
        if (renderer == nullptr)
            return;
        // The renderer is told of its deactivation while it is still attached to its game object.
        // The pointer is cleared afterwards, which makes a second call do nothing.
        renderer->OnDeactivated(0);
        DestroyComponent(renderer);
        renderer = nullptr;
    }
    // Three vertices along x with normals (0, 0, 1) and tangents (1, 0, 0, -1), one triangle, the
    // given bind-pose count (identities) and one influence per vertex.
    Mesh* MakeMesh(int bindPoses, const std::vector<BoneInfluence>& skin)
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        // The ids are collected for TearDown, which releases the meshes after the renderer and the
        // game objects are gone.
        meshes.push_back(mesh->GetInstanceID());
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)};
        const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        const Vector4f tangents[3] = {Vector4f(1, 0, 0, -1), Vector4f(1, 0, 0, -1), Vector4f(1, 0, 0, -1)};
        EXPECT_TRUE(mesh->SetVertices(positions, 3));
        EXPECT_TRUE(mesh->SetNormals(normals, 3));
        EXPECT_TRUE(mesh->SetTangents(tangents, 3));
        const uint16_t triangle[3] = {0, 1, 2};
        mesh->SetSubMeshCount(1, false);
        EXPECT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit));
        // A count of zero gives an empty list and so a mesh without bind poses. An empty skin
        // likewise leaves the bone weights unset, which is how a test gets bones without
        // influences.
        std::vector<Matrix4x4f> poses = std::vector<Matrix4x4f>(size_t(bindPoses));
        for (Matrix4x4f& pose : poses)
            pose.MakeIdentity();
        mesh->SetBindPoses(poses.data(), uint32_t(poses.size()));
        if (!skin.empty())
            mesh->SetBoneWeights(skin.data(), uint32_t(skin.size()));
        mesh->RecalculateBounds();
        return mesh;
    }
    // Bones as child game objects of the renderer's, placed at the given positions.
    std::vector<InstanceID> MakeBones(const std::vector<Vector3f>& positions)
    {
        std::vector<InstanceID> ids;
        for (const Vector3f& p : positions)
        {
            // The positions are local to the body. While the body stays at the origin without
            // scale they are world positions as well, which the expected numbers of most tests
            // build on.
            GameObject* bone = MakeGameObject("Bone", TransformOf(go));
            TransformOf(bone)->SetLocalPosition(p);
            ids.push_back(TransformOf(bone)->GetInstanceID());
        }
        return ids;
    }
    // The fake module, hooks and an animator on the renderer's game object.
    FakeAnimation& InstallAnimator()
    {
        // Sets up the module, the hooks and the animator but binds nothing. The renderer looks for
        // the animator later, when a test calls PrepareSkin, MakeSkinMatrixJob or
        // BindBonesToAnimator.
        SetAnimationInterface(&animation);
        SetSkinnedMeshAnimatorHooks(SkinnedMeshAnimatorHooks{&ServicesOfFake, &FakeSkinMatrixJob});
        animator = FakeAnimator::Make();
        go->AddComponentInternal(animator);
        return animation;
    }
    void EnableGpuSkinningSettings()
    {
        // Meets two conditions of GPU skinning, the player setting and the device capability. The
        // pose buffer is the third, and it comes from PrepareSkin.
        player = std::make_unique<PlayerSettings>(kMemBaseObject, kCreateObjectDefault);
        player->gpuSkinning = true;
        SetGameManagerAt(kPlayerSettingsSlot, player.get());
        GetGraphicsCaps().gles.hasTransformFeedback = true;
    }
    struct JobDeleter
    {
        // Records are given back through CpuSkinningJob::Free, so a plain unique_ptr, which would
        // call delete, does not fit.
        void operator()(CpuSkinningJob* job) const { CpuSkinningJob::Free(job); }
    };
    using JobPtr = std::unique_ptr<CpuSkinningJob, JobDeleter>;
    // The record's deformation into a buffer of the test's, positions back.
    std::vector<Vector3f> DeformedPositions(CpuSkinningJob& job)
    {
        // The record writes into a buffer that lives as long as this call. Its destination must be
        // set anew before the record is deformed again.
        std::vector<uint8_t> out(size_t(job.vertexCount) * size_t(job.destinationStride));
        job.destination = out.data();
        job.Deform();
        std::vector<Vector3f> positions;
        for (int i = 0; i < job.vertexCount; ++i)
        {
            Vector3f p;
            // The position is the first 12 bytes of each vertex. With a stride of 40, vertex 2 is
            // read from byte 80.
            std::memcpy(&p, out.data() + size_t(i) * size_t(job.destinationStride), sizeof(p));
            positions.push_back(p);
        }
        return positions;
    }

    SkinRecordingDevice device;
    RendererRegistry registry;
    FakeAnimation animation;
    FakeAnimator* animator = nullptr;
    std::unique_ptr<PlayerSettings> player;
    GameObject* go = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
    std::vector<GameObject*> roots;
    GameObject* lastMade = nullptr;
    std::vector<InstanceID> meshes;
    bool ownScheduler = false;
};

// Three vertices, each half on bone 0 and half on bone 1. The last two influences have weight
// zero, so the bone 0 they name adds nothing.
const std::vector<BoneInfluence> kHalfHalf(3, BoneInfluence{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}});
} // namespace

// --- preparation ------------------------------------------------------------------------------

TEST_F(SkinnedMeshRendererTest, TwoHalfBonesMoveTheVerticesHalfWayToEach)
{
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    renderer->SetMesh(mesh->GetInstanceID());
    const std::vector<InstanceID> bones = MakeBones({Vector3f(2, 0, 0), Vector3f(0, 2, 0)});
    renderer->SetBones(bones.data(), bones.size());
    renderer->SetQuality(2);
    JobPtr job(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->boneCount, 2);
    EXPECT_EQ(job->bonesPerVertex, 2);
    EXPECT_TRUE(job->hasNormals && job->hasTangents);
    EXPECT_EQ(job->sourceStride, 40) << "stream 0 holds the packed skinned channels";
    const std::vector<Vector3f> p = DeformedPositions(*job);
    // Vertex 0 goes to (2, 0, 0) with one bone and to (0, 2, 0) with the other; half of each is
    // (1, 1, 0). Vertex 2 starts at x = 2, so it goes to (4, 0, 0) and (2, 2, 0), which average to
    // (3, 1, 0).
    EXPECT_NEAR(p[0].x, 1, 1e-5f);
    EXPECT_NEAR(p[0].y, 1, 1e-5f);
    EXPECT_NEAR(p[2].x, 3, 1e-5f);
    EXPECT_NEAR(p[2].y, 1, 1e-5f);
}

TEST_F(SkinnedMeshRendererTest, InfluencesNamingAMissingBoneAreReportedEveryFrameUntilTheSkinChanges)
{
    // Index 9 is the last valid one among ten bones, so vertices 0 and 2 sit right at the limit
    // and vertex 1 alone is wrong.
    std::vector<BoneInfluence> skin(3, BoneInfluence{{1, 0, 0, 0}, {9, 0, 0, 0}});
    skin[1].boneIndex[0] = 10; // one past the ten bind poses
    Mesh* mesh = MakeMesh(10, skin);
    renderer->SetMesh(mesh->GetInstanceID());
    std::vector<Vector3f> places(10, Vector3f(0, 0, 0));
    const std::vector<InstanceID> bones = MakeBones(places);
    renderer->SetBones(bones.data(), bones.size());
    LogCapture log;
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_EQ(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer), nullptr);
    std::vector<CapturedLine> lines = log.Lines();
    // One line for each of the two frames: the failed check is reported again rather than once per
    // mesh.
    ASSERT_EQ(lines.size(), 2u);
    for (const CapturedLine& line : lines)
        EXPECT_NE(line.text.find("Bone influences do not match bones."), std::string::npos);

    skin[1].boneIndex[0] = 9;
    // Setting the weights again must make the renderer judge the skin afresh. If it held on to the
    // earlier verdict, the corrected mesh would still give no record.
    mesh->SetBoneWeights(skin.data(), 3);
    log.Clear();
    JobPtr job(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer));
    EXPECT_NE(job, nullptr);
    EXPECT_TRUE(log.Lines().empty()) << log.All();
}

TEST_F(SkinnedMeshRendererTest, BoneHashesUnlikeTheBindPosesBindNoAnimatorAndTheMeshDrawsUnskinned)
{
    InstallAnimator();
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    // One name hash for two bind poses. The counts are compared before the animation module is
    // asked, which is why mapCalls stays at zero, and the record still exists, with no bones in
    // it.
    const uint32_t oneHash = 77;
    mesh->SetBoneNameHashes(&oneHash, 1);
    renderer->SetMesh(mesh->GetInstanceID());
    LogCapture log;
    JobPtr job(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->boneCount, 0) << "no bones: the source is drawn";
    EXPECT_NE(log.All().find("Bones do not match bindpose."), std::string::npos) << log.All();
    EXPECT_FALSE(renderer->IsBoundToAnimator());
    EXPECT_EQ(animation.mapCalls, 0);
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsCountUpToTheLastActiveOneAndOutOfRangeIndicesAreRefused)
{
    Mesh* mesh = MakeMesh(0, {});
    BlendShapeData& shapes = mesh->GetBlendShapesForWrite();
    for (int c = 0; c < 3; ++c)
    {
        // Channel c has a single frame with a single vertex: it lifts vertex 2 by c + 1 at the
        // full weight of 100.
        MeshBlendShapeChannel channel;
        channel.name = "Shape";
        channel.frameIndex = c;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.shapes.push_back(MeshBlendShape{uint32_t(c), 1, false, false});
        BlendShapeVertex delta;
        delta.vertex = Vector3f(0, float(c + 1), 0);
        delta.index = 2;
        shapes.vertices.push_back(delta);
        shapes.fullWeights.push_back(100);
    }
    renderer->SetMesh(mesh->GetInstanceID());
    struct Case
    {
        std::vector<float> weights;
        int active;
    };
    // The count runs up to the last weight that matters, not over the number of such weights: 0.3
    // in the third place gives 3 although the two before it are inactive. A weight of 0.00005 is
    // small enough to count as none.
    const Case cases[] = {{{0, 0.00005f, 0.3f}, 3}, {{0.00005f, 0}, 0}, {{0.5f, 0, 0}, 1}};
    for (const Case& c : cases)
    {
        // The second case sets two weights only. Without this reset the 0.3 of the first case
        // would still stand in the third place and the count would be 3 instead of 0.
        renderer->SetBlendShapeWeight(2, 0);
        for (size_t i = 0; i < c.weights.size(); ++i)
            renderer->SetBlendShapeWeight(int(i), c.weights[i]);
        JobPtr job(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer));
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->blendShapeCount, c.active);
    }

    LogCapture log;
    renderer->SetBlendShapeWeight(5, 1.0f);
    // The write is refused with a message and the list keeps its three entries, while reading the
    // same index gives zero.
    EXPECT_NE(log.All().find("Array index (5) is out of bounds (size=3)"), std::string::npos) << log.All();
    EXPECT_EQ(renderer->GetBlendShapeWeights().size(), 3u);
    EXPECT_EQ(renderer->GetBlendShapeWeight(5), 0.0f);
}

TEST_F(SkinnedMeshRendererTest, BonesWithAnEmptySkinDrawUnskinnedApartFromBlendShapes)
{
    Mesh* mesh = MakeMesh(2, {});
    BlendShapeData& shapes = mesh->GetBlendShapesForWrite();
    MeshBlendShapeChannel channel;
    channel.name = "Lift";
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    BlendShapeVertex delta;
    delta.vertex = Vector3f(0, 5, 0);
    delta.index = 1;
    shapes.vertices.push_back(delta);
    shapes.fullWeights.push_back(100);
    renderer->SetMesh(mesh->GetInstanceID());
    // Both bones stand far off at x = 50, so a vertex moved by either of them even in part would
    // be plain to see.
    const std::vector<InstanceID> bones = MakeBones({Vector3f(50, 0, 0), Vector3f(50, 0, 0)});
    renderer->SetBones(bones.data(), bones.size());
    // The weight equals the shape's full weight, so vertex 1 gets the whole lift of 5. The x
    // values are compared with a tolerance of zero, as no bone may touch them.
    renderer->SetBlendShapeWeight(0, 100);
    JobPtr job(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->boneCount, 0);
    const std::vector<Vector3f> p = DeformedPositions(*job);
    EXPECT_NEAR(p[0].x, 0, 0);
    EXPECT_NEAR(p[1].x, 1, 0);
    EXPECT_NEAR(p[1].y, 5, 1e-6f);
}

TEST_F(SkinnedMeshRendererTest, ABonesPerVertexOtherThanOneTwoOrFourIsRefusedAndTheMeshDrawnUnskinned)
{
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    renderer->SetMesh(mesh->GetInstanceID());
    const std::vector<InstanceID> bones = MakeBones({Vector3f(2, 0, 0), Vector3f(0, 2, 0)});
    renderer->SetBones(bones.data(), bones.size());
    // With two influences vertex 2 would move to x = 3. It stays at exactly 2 for each refused
    // count, and the record is still made, with a bone count of zero.
    for (int quality : {3, 5, -1})
    {
        SCOPED_TRACE(quality);
        renderer->SetQuality(quality);
        JobPtr job(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer));
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->boneCount, 0);
        EXPECT_NEAR(DeformedPositions(*job)[2].x, 2, 0);
    }
}

TEST_F(SkinnedMeshRendererTest, FewerBoneTransformsThanBindPosesOrNoneResolvingSkipTheFrame)
{
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    renderer->SetMesh(mesh->GetInstanceID());
    // One bone for two bind poses gives no record at all, unlike a refused bone count per vertex,
    // which gives one without bones. Ids of zero name no object, so the second list has the right
    // length but nothing in it resolves.
    const std::vector<InstanceID> one = MakeBones({Vector3f(2, 0, 0)});
    renderer->SetBones(one.data(), one.size());
    EXPECT_EQ(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer), nullptr);
    const InstanceID gone[2] = {0, 0};
    renderer->SetBones(gone, 2);
    EXPECT_EQ(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer), nullptr);
}

// --- bone matrices ----------------------------------------------------------------------------

TEST_F(SkinnedMeshRendererTest, BoneWorldMatricesWithABadCountLeaveTheOutputUntouched)
{
    Mesh* mesh = MakeMesh(3, {});
    renderer->SetMesh(mesh->GetInstanceID());
    const std::vector<InstanceID> bones = MakeBones({Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0)});
    renderer->SetBones(bones.data(), bones.size());
    Matrix4x4f out[4];
    // A byte pattern marks the matrices, and memcmp then finds any write to the first one. The
    // array has room for four, so the wrong count of 4 against three bones stays within it.
    std::memset(out, 0x5A, sizeof(out));
    const Matrix4x4f sentinel = out[0];
    const Matrix4x4f identity = Matrix4x4f().MakeIdentity();
    for (size_t count : {size_t(0), size_t(4)})
    {
        EXPECT_FALSE(renderer->CollectBoneWorldMatrices(out, count));
        EXPECT_FALSE(renderer->BuildSkinMatrices(identity, out, count));
        EXPECT_EQ(0, std::memcmp(&out[0], &sentinel, sizeof(sentinel)));
    }
    EXPECT_TRUE(renderer->CollectBoneWorldMatrices(out, 3));
    EXPECT_TRUE(SameSkinTestMatrix(out[2], SkinTestTranslation(3, 0, 0)));
}

TEST_F(SkinnedMeshRendererTest, ADestroyedBoneGetsTheIdentityAndSkinMatricesCarryTheBindPoses)
{
    Mesh* mesh = MakeMesh(2, {});
    const Matrix4x4f poses[2] = {SkinTestTranslation(0, 0, -1), SkinTestTranslation(0, 0, -7)};
    mesh->SetBindPoses(poses, 2);
    renderer->SetMesh(mesh->GetInstanceID());
    const std::vector<InstanceID> bones = MakeBones({Vector3f(1, 0, 0), Vector3f(2, 0, 0)});
    renderer->SetBones(bones.data(), bones.size());
    // The second bone's transform is gone (its game object keeps nothing in its place).
    DestroyObjectImmediateChecked(lastMade, 0);

    Matrix4x4f world[2];
    EXPECT_TRUE(renderer->CollectBoneWorldMatrices(world, 2));
    EXPECT_TRUE(SameSkinTestMatrix(world[1], Matrix4x4f().MakeIdentity()));
    const Matrix4x4f root = SkinTestTranslation(0, 10, 0);
    Matrix4x4f skin[2];
    EXPECT_TRUE(renderer->BuildSkinMatrices(root, skin, 2));
    // Each skin matrix is root times bone times bind pose. For bone 0 that is (0, 10, 0) + (1, 0,
    // 0) + (0, 0, -1), so (1, 10, -1). For the destroyed bone the identity takes the middle place,
    // which leaves (0, 10, -7).
    EXPECT_TRUE(SameSkinTestMatrix(skin[0], SkinTestTranslation(1, 10, -1)));
    EXPECT_TRUE(SameSkinTestMatrix(skin[1], SkinTestTranslation(0, 10, -7))) << "R x B[1] for the destroyed bone";

    // With every bone gone: identities, false, and no product applied.
    const InstanceID none[2] = {0, 0};
    renderer->SetBones(none, 2);
    EXPECT_FALSE(renderer->BuildSkinMatrices(root, skin, 2));
    EXPECT_TRUE(SameSkinTestMatrix(skin[0], Matrix4x4f().MakeIdentity()));
    EXPECT_TRUE(SameSkinTestMatrix(skin[1], Matrix4x4f().MakeIdentity()));
}

TEST_F(SkinnedMeshRendererTest, MatrixArrayTripleProductWorksInPlace)
{
    Matrix4x4f a[3] = {SkinTestTranslation(1, 0, 0), SkinTestTranslation(0, 1, 0), SkinTestTranslation(0, 0, 1)};
    const Matrix4x4f b[3] = {SkinTestTranslation(10, 0, 0), SkinTestTranslation(0, 10, 0), SkinTestTranslation(0, 0, 10)};
    // The array a is both input and output, so each product must be complete before its element is
    // overwritten. Element 0 becomes 100 + 1 + 10 = 111 along x; element 1 keeps the 100 in x and
    // gets 1 + 10 = 11 in y.
    MatrixArrayTripleProduct(SkinTestTranslation(100, 0, 0), a, b, a, 3);
    EXPECT_TRUE(SameSkinTestMatrix(a[0], SkinTestTranslation(111, 0, 0)));
    EXPECT_TRUE(SameSkinTestMatrix(a[1], SkinTestTranslation(100, 11, 0)));
    EXPECT_TRUE(SameSkinTestMatrix(a[2], SkinTestTranslation(100, 0, 11)));
}

// --- GPU skinning test ------------------------------------------------------------------------

TEST_F(SkinnedMeshRendererTest, GpuSkinningNeedsEveryConditionAndNeverACloth)
{
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    renderer->SetMesh(mesh->GetInstanceID());
    const std::vector<InstanceID> bones = MakeBones({Vector3f(2, 0, 0), Vector3f(0, 2, 0)});
    renderer->SetBones(bones.data(), bones.size());
    EXPECT_FALSE(renderer->GpuSkinningAvailable()) << "no settings, no capability, no pose buffer";
    // The unnamed pointer frees the record at once; what counts here is whether the call left a
    // pose buffer behind.
    JobPtr(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareAllowGpu));
    EXPECT_EQ(renderer->GetSkinPoseBuffer(), nullptr) << "no pose buffer without the setting";

    EnableGpuSkinningSettings();
    // The record is prepared before availability is asked again, because the pose buffer is one of
    // the conditions and this call is what makes it.
    JobPtr job(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareAllowGpu));
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(renderer->GpuSkinningAvailable());
    EXPECT_TRUE(job->gpuSkinning);

    renderer->SetCloth(go); // any object stands for the cloth component here
    EXPECT_FALSE(renderer->GpuSkinningAvailable());
    // A cloth takes the skinned vertices from the renderer's CPU output, so the record has to stay
    // off the device even with the setting, the capability and the pose buffer all present.
    JobPtr clothJob(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareAllowGpu));
    ASSERT_NE(clothJob, nullptr);
    EXPECT_FALSE(clothJob->gpuSkinning);
    renderer->SetCloth(nullptr);

    // The capability and the setting are switched off one at a time and restored, so each refusal
    // has a single cause.
    GetGraphicsCaps().gles.hasTransformFeedback = false;
    EXPECT_FALSE(renderer->GpuSkinningAvailable());
    GetGraphicsCaps().gles.hasTransformFeedback = true;
    player->gpuSkinning = false;
    EXPECT_FALSE(renderer->GpuSkinningAvailable());
    player->gpuSkinning = true;

    // Active blend shapes keep the record on the CPU.
    MeshBlendShapeChannel channel;
    channel.name = "A";
    channel.frameCount = 1;
    mesh->GetBlendShapesForWrite().channels.push_back(channel);
    mesh->GetBlendShapesForWrite().shapes.push_back(MeshBlendShape{});
    mesh->GetBlendShapesForWrite().fullWeights.push_back(100);
    // The channel was added after SetMesh, so the renderer is told the new count before weight 0
    // is set; an index beyond its count would be refused.
    renderer->SetBlendShapeChannelCount(1);
    renderer->SetBlendShapeWeight(0, 50);
    JobPtr shaped(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareAllowGpu));
    ASSERT_NE(shaped, nullptr);
    EXPECT_FALSE(shaped->gpuSkinning);
}

// --- animator binding -------------------------------------------------------------------------

TEST_F(SkinnedMeshRendererTest, BonesBoundToAnAnimatorAreSkinnedFromItsSkeletonAfterItsFence)
{
    FakeAnimation& module = InstallAnimator();
    // The bones' name hashes lead to nodes 2 and 5. No bone transforms are set on the renderer, so
    // its poses can come from the skeleton alone.
    module.skeleton = {{101, 2}, {102, 5}};
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    const uint32_t hashes[2] = {101, 102};
    mesh->SetBoneNameHashes(hashes, 2);
    renderer->SetMesh(mesh->GetInstanceID());
    renderer->SetQuality(4);

    // Nothing has called BindBonesToAnimator: PrepareSkin finds the animator on the game object
    // and binds to it by itself.
    JobPtr job(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer));
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(renderer->IsBoundToAnimator());
    EXPECT_EQ(renderer->GetSkeletonMapping().size(), 2u);
    EXPECT_EQ(renderer->GetSkeletonMapping()[1], 5);
    EXPECT_FALSE(job->dependency.IsEmpty()) << "the bone-matrix job is the record's dependency";
    EXPECT_EQ(animator->fence.group, job->dependency.group) << "later readers of the animator wait for it";
    // Nodes 2 and 5 at half weight each: every vertex moves by 3.5 along x.
    const std::vector<Vector3f> p = DeformedPositions(*job);
    EXPECT_NEAR(p[0].x, 3.5f, 1e-5f);
    EXPECT_NEAR(p[2].x, 5.5f, 1e-5f);
}

TEST_F(SkinnedMeshRendererTest, MakeSkinMatrixJobFillsItsRecordOrTakesNothingWithoutTheModule)
{
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    const uint32_t hashes[2] = {101, 102};
    mesh->SetBoneNameHashes(hashes, 2);
    renderer->SetMesh(mesh->GetInstanceID());
    Matrix4x4f out[2];
    MemoryRouter* router = GetMemoryRouter();
    // The count of live allocations under the job label, taken before and after, shows that the
    // refused call left no record behind.
    const int before = router->LabelAllocationCount(kMemTempJobAlloc);
    EXPECT_EQ(renderer->MakeSkinMatrixJob(out, 2, true), nullptr);
    EXPECT_EQ(router->LabelAllocationCount(kMemTempJobAlloc), before);

    FakeAnimation& module = InstallAnimator();
    module.skeleton = {{101, 3}, {102, 4}};
    SkinMatrixJobRecord* record = renderer->MakeSkinMatrixJob(out, 2, true);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->animator, static_cast<AnimatorServices*>(animator));
    EXPECT_EQ(record->mapping, renderer->GetSkeletonMapping().data()) << "the mapping itself, not a copy";
    // The record borrows the renderer's mapping, so the binding must stay in place until the job
    // has run.
    EXPECT_EQ(record->rootIndex, 0u) << "the animator sits on the renderer's own game object";
    EXPECT_EQ(record->count, 2);
    EXPECT_EQ(record->meshData, &mesh->GetSharedData());
    // One reference belongs to the mesh and one to the record. It keeps the bind poses alive for
    // the job even if the mesh lets go of them first.
    EXPECT_EQ(mesh->GetSharedData().RefCount(), 2);
    EXPECT_EQ(record->output, out);
    // Called by hand in place of the scheduler. It consumes the record, so the record is not read
    // after this line.
    FakeSkinMatrixJob(record);
    EXPECT_EQ(mesh->GetSharedData().RefCount(), 1);

    // Without the bind poses the record takes no reference to the mesh data, and the output holds
    // the bare node matrices: bone 1 is node 4, hence the translation by (4, 0, 0).
    SkinMatrixJobRecord* bare = renderer->MakeSkinMatrixJob(out, 2, false);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->meshData, nullptr);
    FakeSkinMatrixJob(bare);
    EXPECT_TRUE(SameSkinTestMatrix(out[1], SkinTestTranslation(4, 0, 0)));

    // The module without its job function: nothing is made.
    SetSkinnedMeshAnimatorHooks(SkinnedMeshAnimatorHooks{&ServicesOfFake, nullptr});
    const int now = router->LabelAllocationCount(kMemTempJobAlloc);
    EXPECT_EQ(renderer->MakeSkinMatrixJob(out, 2, true), nullptr);
    EXPECT_EQ(router->LabelAllocationCount(kMemTempJobAlloc), now);
}

TEST_F(SkinnedMeshRendererTest, OnlyTheClearedEventOfTheAnimatorDropsTheBinding)
{
    FakeAnimation& module = InstallAnimator();
    module.skeleton = {{101, 1}, {102, 2}};
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    const uint32_t hashes[2] = {101, 102};
    mesh->SetBoneNameHashes(hashes, 2);
    renderer->SetMesh(mesh->GetInstanceID());
    ASSERT_TRUE(renderer->BindBonesToAnimator());
    // The renderer listens to the animator's events, but these kinds must leave the binding as it
    // is.
    for (int kind : {0, 1, 2, 4})
    {
        Object::InvokeEventListeners(animator, kind);
        EXPECT_TRUE(renderer->IsBoundToAnimator()) << kind;
    }
    Object::InvokeEventListeners(animator, kAnimatorEventCleared);
    EXPECT_FALSE(renderer->IsBoundToAnimator());
    EXPECT_TRUE(renderer->GetSkeletonMapping().empty());
    // Unbound: a second release changes nothing, and the listener is gone.
    renderer->ReleaseAnimatorBinding();
    Object::InvokeEventListeners(animator, kAnimatorEventCleared);
    EXPECT_FALSE(renderer->IsBoundToAnimator());
}

TEST_F(SkinnedMeshRendererTest, ABoneTheSkeletonLacksBindsNothing)
{
    FakeAnimation& module = InstallAnimator();
    module.skeleton = {{101, 1}};
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    const uint32_t hashes[2] = {101, 999};
    mesh->SetBoneNameHashes(hashes, 2);
    renderer->SetMesh(mesh->GetInstanceID());
    EXPECT_FALSE(renderer->BindBonesToAnimator());
    // FakeAnimation has written the first entry by the time it fails on 999. The renderer must
    // throw that away, or half a mapping would look like a binding.
    EXPECT_TRUE(renderer->GetSkeletonMapping().empty());
    JobPtr job(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->boneCount, 0);
}

// --- the rendering pass -----------------------------------------------------------------------

TEST_F(SkinnedMeshRendererTest, TheRenderingPassSkinsIntoTheOutputBufferThatTheDrawUses)
{
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    renderer->SetMesh(mesh->GetInstanceID());
    const std::vector<InstanceID> bones = MakeBones({Vector3f(2, 0, 0), Vector3f(0, 2, 0)});
    renderer->SetBones(bones.data(), bones.size());
    renderer->SetQuality(2);
    // A second renderer without bones, not on a game object: not in the pass.
    SkinnedMeshRenderer* loose = SkinnedMeshRenderer::Create();
    // It has a mesh like the other one, so the single entry in the list shows that having a mesh
    // is not enough to be skinned.
    loose->SetMesh(mesh->GetInstanceID());

    dynamic_array<SkinnedMeshRenderer*> prepared;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, &prepared);
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0], renderer);
    VertexBuffer* output = renderer->GetOutputVertexBuffer();
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(renderer->WasSkinnedThisFrame());
    // Without the GPU settings the record is skinned on the CPU, straight into the mapped output
    // buffer, so one mapping means one CPU record.
    EXPECT_EQ(device.maps, 1);

    ChannelBindingMask channels = {};
    channels.channelMask = kChannelMaskVertex | kChannelMaskNormal;
    // The skinning may still be running on a worker until the draw waits for it. The bytes are
    // therefore looked at after this call and not before.
    renderer->Render(0, channels);
    EXPECT_EQ(device.finishes, 1) << "the record's job finished before the draw";
    const std::vector<uint8_t>& bytes = device.mapped[output];
    ASSERT_EQ(bytes.size(), 3u * 40u);
    float p[3];
    // Vertex 2 starts at byte 80 and ends up at (3, 1, 0), halfway between the places its two
    // bones give it.
    std::memcpy(p, bytes.data() + 2 * 40, sizeof(p));
    EXPECT_NEAR(p[0], 3, 1e-5f);
    EXPECT_NEAR(p[1], 1, 1e-5f);
    ASSERT_FALSE(device.draws.empty());
    // The draw must read the deformed copy with its stride of 40, not the buffer of the mesh.
    EXPECT_EQ(device.draws.back().streams[0].buffer, output);
    EXPECT_EQ(device.draws.back().streams[0].stride, 40u);

    // The cloth pass takes only renderers with cloth, into their CPU output.
    renderer->SetCloth(go);
    prepared.clear();
    // With a cloth set, the same renderer moves from one pass to the other: true leaves it out,
    // false takes it and fills the CPU output instead of a device buffer.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, &prepared);
    EXPECT_TRUE(prepared.empty());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false, &prepared);
    ASSERT_EQ(prepared.size(), 1u);
    ASSERT_EQ(renderer->GetCpuOutput().size(), 3u * 40u);
    std::memcpy(p, renderer->GetCpuOutput().data(), sizeof(p));
    EXPECT_NEAR(p[0], 1, 1e-5f);
    EXPECT_NEAR(p[1], 1, 1e-5f);
    renderer->SetCloth(nullptr);
    // This renderer was not put on a game object, so neither TearDown nor a parent would destroy
    // it.
    DestroyObjectNow(loose);
}

namespace
{
// Stands in for the physics module's cloth: notes what each renderer hands it, moves every
// particle up by one as its simulation, and answers its bounds.
class ClothRecorder final : public IPhysics
{
public:
    void UpdateCloth(Object& cloth, const Vector3f* skinnedPositions, const Vector3f* skinnedNormals,
                     void* outputPositions, void* outputNormals, int stride, bool finish) override
    {
        // Notes the pointers and leaves the data alone; the test moves the vertices itself
        // afterwards. The pointers lead into the renderer's own output array and hold as long as
        // that array is not resized.
        calls.push_back({&cloth, skinnedPositions, skinnedNormals, outputPositions, outputNormals, stride, finish});
    }
    bool GetClothBounds(Object& cloth, AABB& worldBounds) const override
    {
        (void)cloth;
        worldBounds = bounds;
        return true;
    }
    struct Call
    {
        Object* cloth;
        const Vector3f* positions;
        const Vector3f* normals;
        void* outputPositions;
        void* outputNormals;
        int stride;
        bool finish;
    };
    std::vector<Call> calls;
    // Centre (5, 6, 7) and extent (1, 2, 3), in world space.
    AABB bounds{Vector3f(5, 6, 7), Vector3f(1, 2, 3)};
};

// Clears the interface however the test ends, also when a failed ASSERT returns early. It must be
// declared after the module, so that it is destroyed first and the interface does not point at a
// dead object.
struct InstalledPhysics
{
    explicit InstalledPhysics(IPhysics* module) { SetPhysicsInterface(module); }
    ~InstalledPhysics() { SetPhysicsInterface(nullptr); }
};
} // namespace

// The cloth pass hands each cloth renderer's skinned vertices to its cloth, which writes its
// simulated vertices back in place; the upload then copies them into the output buffer the draw
// reads and takes the cloth's bounds, in the root bone's space, as the renderer's.
TEST_F(SkinnedMeshRendererTest, TheClothPassHandsItsVerticesToTheClothAndUploadsWhatItSimulated)
{
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    renderer->SetMesh(mesh->GetInstanceID());
    const std::vector<InstanceID> bones = MakeBones({Vector3f(2, 0, 0), Vector3f(0, 2, 0)});
    renderer->SetBones(bones.data(), bones.size());
    renderer->SetQuality(2);
    GameObject* cloth = MakeGameObject("Cloth", nullptr);
    renderer->SetCloth(cloth);
    ClothRecorder physics;
    InstalledPhysics installed(&physics);

    dynamic_array<SkinnedMeshRenderer*> prepared;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false, &prepared);
    ASSERT_EQ(prepared.size(), 1u);
    ASSERT_EQ(physics.calls.size(), 1u) << "one hand-off per cloth renderer";
    const ClothRecorder::Call& call = physics.calls[0];
    const dynamic_array<uint8_t>& skinned = renderer->GetCpuOutput();
    ASSERT_EQ(skinned.size(), 3u * 40u);
    EXPECT_EQ(call.cloth, cloth);
    // Input and output are the same memory: the cloth reads the skinned positions and writes its
    // own over them. The normals start 12 bytes in, after the three floats of the position, and
    // both advance by 40 bytes.
    EXPECT_EQ(static_cast<const void*>(call.positions), static_cast<const void*>(skinned.data()));
    EXPECT_EQ(static_cast<const void*>(call.normals), static_cast<const void*>(skinned.data() + 12))
        << "the normals follow the positions";
    EXPECT_EQ(call.outputPositions, static_cast<const void*>(skinned.data())) << "simulated in place";
    EXPECT_EQ(call.stride, 40);

    // The cloth's step: every particle one up.
    for (size_t v = 0; v < 3; ++v)
    {
        float y;
        // Byte 4 of each vertex is the y of its position. The data is a byte array, so the float
        // goes in and out by memcpy.
        std::memcpy(&y, skinned.data() + v * 40 + 4, sizeof(y));
        y += 1.0f;
        std::memcpy(const_cast<uint8_t*>(skinned.data()) + v * 40 + 4, &y, sizeof(y));
    }
    // The body moves away from the origin so that the cloth's bounds in world space and in the
    // root's space differ.
    static_cast<Transform*>(go->FindTransform())->SetWorldPosition(Vector3f(1, 2, 0));
    // The upload must come after the cloth's step: it copies whatever the CPU output holds at this
    // moment, and the draw reads that copy.
    SkinnedMeshRenderer::UploadClothVertices(prepared);
    VertexBuffer* output = renderer->GetOutputVertexBuffer();
    ASSERT_NE(output, nullptr);
    const std::vector<uint8_t>& uploaded = device.mapped[output];
    ASSERT_EQ(uploaded.size(), 3u * 40u);
    EXPECT_EQ(std::memcmp(uploaded.data(), skinned.data(), uploaded.size()), 0);
    // The cloth's world box in the root bone's space (no root bone: the renderer's transform).
    renderer->GetWorldAABB();
    const AABB& local = renderer->GetTransformInfo().localAABB;
    const Vector3f root = static_cast<Transform*>(renderer->GetRootBone())->GetWorldPosition();
    // The body stands at (1, 2, 0), so the centre (5, 6) becomes (4, 4) in its space. Moving the
    // origin does not change the extent, which stays 3 along z.
    EXPECT_NEAR(local.m_Center.x, 5.0f - root.x, 1e-4f);
    EXPECT_NEAR(local.m_Center.y, 6.0f - root.y, 1e-4f);
    EXPECT_NEAR(local.m_Extent.z, 3.0f, 1e-4f);

    // Renderers without cloth are the rendering pass's: the cloth hears nothing of them.
    renderer->SetCloth(nullptr);
    physics.calls.clear();
    prepared.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false, &prepared);
    EXPECT_TRUE(prepared.empty());
    EXPECT_TRUE(physics.calls.empty());
}

TEST_F(SkinnedMeshRendererTest, ThePlayerLoopDeviceRunsTheInstalledSkinningPassEveryFrame)
{
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    renderer->SetMesh(mesh->GetInstanceID());
    const std::vector<InstanceID> bones = MakeBones({Vector3f(2, 0, 0), Vector3f(0, 2, 0)});
    renderer->SetBones(bones.data(), bones.size());
    GfxPlayerLoopDevice loop(nullptr);
    InstallSkinningPass();
    loop.UpdateSkinnedMeshes();
    loop.UpdateSkinnedMeshes();
    // Each run of the pass maps the output buffer once. Nothing is drawn in between, so the first
    // record is closed by the second run and the second is still open, which gives two mappings
    // and one finish.
    EXPECT_EQ(device.maps, 2) << "one CPU record a frame";
    EXPECT_EQ(device.finishes, 1) << "the renderer's earlier record finished before the next";
    RemoveSkinningPass();
    // With the pass removed the loop still accepts the call but skins nothing, so the number of
    // mappings stays at 2.
    loop.UpdateSkinnedMeshes();
    EXPECT_EQ(device.maps, 2);
}

// Two bone-skinned renderers on the device: each writes its poses before its transform feedback,
// only the last one flushes, and the frame's statistics count what the device skinned.
TEST_F(SkinnedMeshRendererTest, GpuRecordsRunOnTheDeviceAndOnlyThoseItSkinnedAreCounted)
{
    EnableGpuSkinningSettings();
    Mesh* mesh = MakeMesh(2, kHalfHalf);
    const std::vector<InstanceID> bones = MakeBones({Vector3f(2, 0, 0), Vector3f(0, 2, 0)});
    renderer->SetMesh(mesh->GetInstanceID());
    renderer->SetBones(bones.data(), bones.size());
    renderer->SetQuality(2);
    SkinnedMeshRenderer* other = SkinnedMeshRenderer::Create();
    // The second renderer needs a game object of its own to be in the pass. The two share the mesh
    // and the bones.
    MakeGameObject("Other", nullptr)->AddComponentInternal(other);
    other->SetMesh(mesh->GetInstanceID());
    other->SetBones(bones.data(), bones.size());
    other->SetQuality(2);

    using Call = SkinRecordingDevice::GpuCall;
    struct Case
    {
        const char* name;
        bool deviceSkins;
        int meshes, vertices;
    };
    const Case cases[] = {{"the device skins", true, 2, 6}, {"the device refuses", false, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Calls, answer and statistics are set anew for each case, so the second case does not
        // inherit the counts of the first.
        device.gpuCalls.clear();
        device.gpuSucceeds = c.deviceSkins;
        device.GetFrameStats().ResetFrame();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
        // Two poses, then three vertices with two influences, once for each renderer. The flush is
        // set on the last run alone. The list is the same when the device refuses, as the calls
        // are made either way.
        const std::vector<Call> expected = {{2, 0, 0, false}, {-1, 3, 2, false}, {2, 0, 0, false}, {-1, 3, 2, true}};
        EXPECT_EQ(device.gpuCalls, expected);
        EXPECT_EQ(device.maps, 0) << "no CPU record";
        EXPECT_EQ(renderer->WasSkinnedThisFrame(), c.deviceSkins);
        // Two meshes of three vertices make 6. When the device refuses, neither renderer counts as
        // skinned and both numbers stay at zero.
        EXPECT_EQ(device.GetFrameStats().skinnedMeshes, c.meshes);
        EXPECT_EQ(device.GetFrameStats().skinnedVertices, c.vertices);
    }
    // DestroyRenderer looks after the fixture's own renderer, so this one is deactivated and
    // destroyed here by the same steps.
    other->OnDeactivated(0);
    DestroyComponent(other);
}

// A scaled root: the bones carry its scale into the skin matrices, so the skinned vertices draw
// with the root's matrix without scale; unskinned, the renderer's own matrix with its scale.
TEST_F(SkinnedMeshRendererTest, SkinnedVerticesDrawInTheRootBonesSpaceWithoutItsScale)
{
    Mesh* mesh = MakeMesh(1, std::vector<BoneInfluence>(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}}));
    const Matrix4x4f bind = SkinTestTranslation(-1, 0, 0); // the bone stood at (1, 0, 0) of the root
    mesh->SetBindPoses(&bind, 1);
    renderer->SetMesh(mesh->GetInstanceID());
    // The bone at local x = 1 stands at 10 + 2 * 1 = 12 in the world. The bind pose takes the
    // vertex from 2 to 1, the inherited scale makes that 2, and 12 + 2 gives 14.
    TransformOf(go)->SetLocalPosition(Vector3f(10, 0, 0));
    TransformOf(go)->SetLocalScale(Vector3f(2, 2, 2));
    const std::vector<InstanceID> bones = MakeBones({Vector3f(1, 0, 0)});
    renderer->SetBones(bones.data(), bones.size());
    renderer->SetQuality(1);

    JobPtr job(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer));
    ASSERT_NE(job, nullptr);
    const std::vector<Vector3f> skinned = DeformedPositions(*job);
    // Refreshes the renderer's world matrix, which depends on whether the last preparation found
    // bones to skin with.
    renderer->UpdateWorldBounds();
    const Matrix4x4f& world = renderer->GetTransformInfo().worldMatrix;
    // The vertex at (2, 0, 0) of the mesh, at rest under a root at 10 scaled twice: x = 14.
    const Vector3f v = skinned[2];
    // In the root's space without its scale the skinned vertex is at x = 4, and 1 * 4 + 10 is 14.
    // Had the matrix kept the scale, it would be applied twice and give 2 * 4 + 10 = 18.
    EXPECT_NEAR(world.Get(0, 0) * v.x + world.Get(0, 3), 14.0f, 1e-4f);

    // Without bones the mesh draws in the renderer's own (scaled) space again.
    const InstanceID none = 0;
    renderer->SetBones(&none, 1);
    EXPECT_EQ(renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer), nullptr);
    renderer->UpdateWorldBounds();
    // The preparation found no bone, so the mesh's own vertices count again. They carry no scale
    // yet, and the matrix has to supply the factor of 2.
    EXPECT_NEAR(renderer->GetTransformInfo().worldMatrix.Get(0, 0), 2.0f, 1e-6f);
}

TEST_F(SkinnedMeshRendererTest, ClassIdOneThirtySevenStaysUnregistered)
{
    // The class has no entry in the registry, yet a renderer made by Create carries the class id
    // and is found by it on its game object.
    EXPECT_EQ(FindClassRegistration(kClassID_SkinnedMeshRenderer), nullptr);
    EXPECT_EQ(go->FindComponentExact(kClassID_SkinnedMeshRenderer), renderer) << "code-made renderers still count";
}
