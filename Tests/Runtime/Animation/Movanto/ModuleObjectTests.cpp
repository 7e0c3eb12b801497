// The animation module object as the renderers reach it: bones mapped onto avatar skeletons, the
// animators' fences, the binding registry, the skinning-matrix job, the avatar root search, and
// clips carrying their runtime constant.

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/Movanto/AnimatorServices.h"
#include "Runtime/Animation/Movanto/ControllerRecords.h"
#include "Runtime/Animation/Movanto/SkinningJob.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Services/Threads/JobScheduler.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"

#include <cmath>
#include <cstring>

using namespace movanto;

// An animator as far as the module object sees one.
class StandInAnimator final : public AnimatorServices
{
public:
    // While this is true, MapBonesToSkeleton returns false even for a hash the skeleton knows. The
    // default leaves it off so that the mapping tests reach the skeleton lookup.
    bool hierarchy = false;
    const AvatarConstant* avatar = nullptr;
    // Supplies the name and instance ID of the mismatch error. With null here the error reads
    // "NULL" and carries instance ID 0.
    const Object* avatarObject = nullptr;
    const AvatarMemory* memory = nullptr;
    const AvatarOutput* output = nullptr;
    // The test compares addresses, so JobFence has to return this member by reference and not a
    // copy.
    JobGroupHandle fence;

    bool HasTransformHierarchy() const override { return hierarchy; }
    const AvatarConstant* GetAvatarConstant() override { return avatar; }
    const Object* GetAvatarObject() const override { return avatarObject; }
    const AvatarMemory* GetAvatarMemory() const override { return memory; }
    const AvatarOutput* GetAvatarOutput() const override { return output; }
    JobGroupHandle& JobFence() override { return fence; }
};

namespace
{
// Compared for equality with the logged message, so the text and its line break must match the
// module's character for character.
const char kMismatch[] = "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is "
                         "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.";

std::string MismatchMessage(const char* name)
{
    return FormatToString(kMismatch, name);
}
} // namespace

// Gives each test an avatar with a three-node skeleton and an animator that only borrows pointers
// to the fixture's data. The memory and output stay null until Evaluate is called, so a test that
// skips it runs without a pose.
class ModuleObject : public AnimationFixture
{
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // The module object as the engine's module list makes it at start-up.
        if (AnimationInterface() == nullptr)
        {
            // The module may already exist when the fixture starts. It is created only if absent,
            // and the flag makes TearDown destroy only what this fixture made.
            GetEngineModuleHooks(kModuleAnimation).create();
            m_MadeModule = true;
        }
        // Nodes 0 (root), 1 below it, 2 below 1; ids 10, 20, 30.
        const SkeletonSource source{{-1, 0, 1}, {10, 20, 30}, {}, {}};
        const dynamic_array<uint8_t> blob = WriteSkeleton(source);
        // The record is loaded through the skeleton's own heap, so the live-block check on the
        // fixture's heap in TearDown does not count it.
        skeleton.record = LoadSkeletonBlob(blob.data(), blob.size(), skeleton.heap);
        ASSERT_NE(skeleton.record, nullptr);
        avatar = CreateAvatarConstant(skeleton.record, nullptr, nullptr, nullptr, nullptr, -1, XFormIdentity(), heap);
        animator.avatar = avatar;
        ASSERT_NE(AnimationInterface(), nullptr);
    }
    void TearDown() override
    {
        // The output and memory were built from the avatar, so they go before it. Both are still
        // null here if the test never called Evaluate. Whatever else a test takes from this heap
        // it must give back itself, or the live count below is not 0.
        DestroyAvatarOutput(output, heap);
        DestroyAvatarMemory(memory, heap);
        DestroyAvatarConstant(avatar, heap);
        EXPECT_EQ(heap.Live(), 0);
        if (m_MadeModule)
            GetEngineModuleHooks(kModuleAnimation).destroy();
        AnimationFixture::TearDown();
    }

    // An evaluated optimized pose, global already unless said otherwise.
    void Evaluate(bool globalReady)
    {
        // Call this at most once per test: a second call would overwrite both pointers, and the
        // first blocks would stay live in the heap. The ready flag decides whether
        // GetGlobalSkeletonPose returns the output pose itself (1) or builds a temporary (0).
        memory = CreateAvatarMemory(*avatar, heap);
        output = CreateAvatarOutput(*avatar, false, false, heap);
        memory->m_SkeletonPoseOutputReady = globalReady ? 1 : 0;
        animator.memory = memory;
        animator.output = output;
    }

    // SkinningMatrixJob frees the record, so a test must not touch or free it after the job has
    // run. The record stores plain pointers, so the indices, the output matrices and the mesh must
    // outlive the job.
    SkinningJobRecord* NewRecord(int32_t boneCount, const uint16_t* indices, Matrix4x4f* out, SharedMeshData* mesh)
    {
        auto* record = static_cast<SkinningJobRecord*>(LabelAllocEx(sizeof(SkinningJobRecord), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
        *record = SkinningJobRecord{&animator, indices, 0, boneCount, mesh, out};
        return record;
    }

    CountingAllocator heap;
    LoadedBlob<Skeleton> skeleton;
    AvatarConstant* avatar = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarOutput* output = nullptr;
    StandInAnimator animator;
    bool m_MadeModule = false;
};

namespace
{
void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m_Data[i], expected.m_Data[i], tolerance) << "element " << i;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.MakeIdentity();
    return m;
}
} // namespace

TEST_F(ModuleObject, MapsBoneHashesOntoTheAvatarSkeleton)
{
    IAnimation& module = *AnimationInterface();
    AnimationClip* avatarObject = NewClip("HeroAvatar");
    animator.avatarObject = avatarObject;
    {
        EntryLog log;
        // The ids belong to nodes 2, 0 and 1 in this order, so the result must follow the order of
        // the request and not that of the skeleton.
        const int32_t hashes[3] = {30, 10, 20};
        uint16_t out[3] = {};
        EXPECT_TRUE(module.MapBonesToSkeleton(animator, hashes, 3, out));
        EXPECT_EQ(out[0], 2);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 1);
        // An empty request succeeds and logs nothing.
        EXPECT_TRUE(module.MapBonesToSkeleton(animator, hashes, 0, out));
        EXPECT_TRUE(log.entries.empty());
    }
    struct Case
    {
        const char* name;
        const Object* avatarObject;
        std::string message;
        int instanceId;
    };
    const Case cases[] = {
        {"a named avatar", avatarObject, MismatchMessage("HeroAvatar"), avatarObject->GetInstanceID()},
        {"no avatar object", nullptr, MismatchMessage("NULL"), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        animator.avatarObject = c.avatarObject;
        EntryLog log;
        // Hash 20 is found first and writes node 1. The unknown 99 then ends the mapping, so 10
        // and 30 are not written although the skeleton has both. 0xBEEF is no index of a
        // three-node skeleton, so an untouched slot shows.
        const int32_t hashes[4] = {20, 99, 10, 30};
        uint16_t out[4] = {0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF};
        EXPECT_FALSE(module.MapBonesToSkeleton(animator, hashes, 4, out));
        EXPECT_EQ(out[0], 1);
        EXPECT_EQ(out[1], 0xBEEF);
        EXPECT_EQ(out[2], 0xBEEF) << "the indices after the unknown hash stay unwritten";
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].message, c.message);
        EXPECT_EQ(log.entries[0].instanceId, c.instanceId);
        EXPECT_EQ(LogKindForModeFlags(log.entries[0].modeFlags), LogKind::Error);
    }
    // An animator driving its transforms, or one without an avatar, maps nothing and says nothing.
    EntryLog quiet;
    // Hash 10 is node 0, so a false result here can only come from the animator's state. The 7
    // shows that the output is left alone.
    const int32_t known[1] = {10};
    uint16_t out[1] = {7};
    animator.hierarchy = true;
    EXPECT_FALSE(module.MapBonesToSkeleton(animator, known, 1, out));
    animator.hierarchy = false;
    animator.avatar = nullptr;
    EXPECT_FALSE(module.MapBonesToSkeleton(animator, known, 1, out));
    EXPECT_EQ(out[0], 7);
    EXPECT_TRUE(quiet.entries.empty());
}

TEST_F(ModuleObject, FenceAndBindingRegistry)
{
    IAnimation& module = *AnimationInterface();
    EXPECT_EQ(module.GetJobFence(animator), &animator.fence);

    AnimationBindingRegistry* registry = AnimationBindingRegistryInstance();
    ASSERT_NE(registry, nullptr);
    // The registry outlives this test, so its size is kept to find the new entry and to restore
    // the list at the end.
    const size_t before = registry->registrations.size();
    // Only the address matters: it is stored and compared, and the test makes no call through it.
    auto* handler = reinterpret_cast<IAnimationBinding*>(&animator);
    module.RegisterBinding(212, 23, handler);
    EXPECT_EQ(registry->handlers[23], handler);
    ASSERT_EQ(registry->registrations.size(), before + 1);
    EXPECT_EQ(registry->registrations[before].classID, 212);
    EXPECT_EQ(registry->registrations[before].bindingIndex, 23);
    {
        EntryLog log;
        // The handler count is the first index past the table. It must be refused with one log
        // entry and without adding a registration.
        module.RegisterBinding(212, AnimationBindingRegistry::kHandlerCount, handler);
        EXPECT_EQ(registry->registrations.size(), before + 1);
        EXPECT_EQ(log.Count("outside the handler table"), 1);
    }
    // Puts the shared registry back as it was, so that no later code finds a handler pointing at
    // this test's animator.
    registry->handlers[23] = nullptr;
    registry->registrations.resize_uninitialized(before);
}

// Without a pose every matrix is the identity; the record is freed and the mesh data released
// all the same.
TEST_F(ModuleObject, SkinningJobWithoutAPose)
{
    // The label's allocation count is compared only when the router is in direct mode.
    const bool counted = GetMemoryRouter()->Mode() == MemoryRouterMode::Direct;
    const int jobBlocks = GetMemoryRouter()->LabelAllocationCount(kMemTempJobAlloc);
    SharedMeshData* mesh = OLVEX_NEW(SharedMeshData, kMemVertexData)();
    // This extra reference is the one the job gives up. The test's own must remain, which the
    // count of 1 after the job confirms, and is released at the end.
    mesh->AddRef();
    const uint16_t indices[3] = {0, 1, 2};
    Matrix4x4f out[3];
    // Fills each float with a huge value, so a matrix the job failed to write cannot pass as the
    // identity.
    std::memset(out, 0x7F, sizeof(out));
    EntryLog log;
    // Runs on the calling thread. Evaluate was not called, so the animator has neither memory nor
    // output.
    SkinningMatrixJob(NewRecord(3, indices, out, mesh));
    for (const Matrix4x4f& m : out)
        ExpectMatrixNear(m, Identity(), 0.0f);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "no animated pose. thread failure.");
    EXPECT_EQ(log.entries[0].instanceId, 0);
    EXPECT_EQ(mesh->RefCount(), 1);
    if (counted)
    {
        EXPECT_EQ(GetMemoryRouter()->LabelAllocationCount(kMemTempJobAlloc), jobBlocks);
    }
    mesh->Release(kMemVertexData);
}

TEST_F(ModuleObject, SkinningMatricesAreRelativeToTheRoot)
{
    Evaluate(true);
    XForm* pose = output->m_SkeletonPose->m_Transforms.Get();
    pose[0] = XForm{{1, 2, 3, 0}, AxisAngle(0, 1, 0, 1.5707964f), {1, 1, 1, 1}};
    // The scale of 2 must act on the bind-pose offset before the rotation does, which turns the 5
    // along z into 10.
    pose[1] = XForm{{1, 2, 5, 0}, AxisAngle(1, 0, 0, 0.5f), {2, 2, 2, 1}};
    SharedMeshData* mesh = OLVEX_NEW(SharedMeshData, kMemVertexData)();
    Matrix4x4f bind[2];
    bind[0].MakeIdentity();
    bind[1].MakeTranslation(Vector3f(0, 0, 5));
    mesh->m_BindPose.assign(bind, bind + 2);
    mesh->AddRef();
    const uint16_t indices[2] = {0, 1};
    Matrix4x4f out[2];
    EntryLog log;
    // Scheduled as a renderer does: after the animator's fence, which then holds the job.
    JobGroupHandle* fence = AnimationInterface()->GetJobFence(animator);
    SkinningJobRecord* record = NewRecord(2, indices, out, mesh);
    if (HasJobScheduler())
    {
        // The old handle is copied first because the submit call writes the new job's handle into
        // the same fence, and the job must still wait for what the fence held before.
        const JobGroupHandle evaluation = *fence;
        SubmitJobAfter(*fence, &SkinningMatrixJob, record, evaluation);
        WaitForJobGroup(*fence);
    }
    else
        SkinningMatrixJob(record);
    EXPECT_TRUE(log.entries.empty());
    // The root bone's own matrix is the identity.
    ExpectMatrixNear(out[0], Identity(), 1e-6f);
    // Bone 1's bind-pose origin (0, 0, 5) lands, seen from the root, at rotate(root⁻¹, child ∘ (0, 0, 5) − root).
    const float4 world = pose[1].t + QuatRotate(pose[1].q, pose[1].s * float4{0, 0, 5, 0});
    // With these poses the point is about (1, -2.794, 13.776) in the world and (0, -4.794, 10.776)
    // from the root's position. Undoing the root's quarter turn about y takes z to -x, which gives
    // about (-10.776, -4.794, 0).
    const float4 seen = QuatRotate(QuatConj(pose[0].q), world - pose[0].t);
    EXPECT_NEAR(out[1].m_Data[12], seen.x, 1e-5f);
    EXPECT_NEAR(out[1].m_Data[13], seen.y, 1e-5f);
    EXPECT_NEAR(out[1].m_Data[14], seen.z, 1e-5f);
    EXPECT_NEAR(out[1].m_Data[15], 1.0f, 0.0f);
    // Its first column: the child's x axis, scaled by 2, seen from the root.
    const float4 axis = QuatRotate(QuatConj(pose[0].q), 2.0f * QuatRotate(pose[1].q, float4{1, 0, 0, 0}));
    EXPECT_NEAR(out[1].m_Data[0], axis.x, 1e-5f);
    EXPECT_NEAR(out[1].m_Data[2], axis.z, 1e-5f);
    EXPECT_EQ(mesh->RefCount(), 1);
    mesh->Release(kMemVertexData);
}

// A pose not yet global is made global in a temporary: the reference pose under the evaluated
// local pose, the root replaced by the body transform.
TEST_F(ModuleObject, TemporaryGlobalPose)
{
    SkeletonPose* reference = CreateSkeletonPose(skeleton.record, heap);
    // Differs on purpose from the evaluated z of 2 set below, so a result that kept the reference
    // translation of node 2 would fail.
    reference->m_Transforms[2].t = float4{0, 0, 9, 0};
    avatar->m_AvatarSkeletonPose.Set(reference);
    Evaluate(false);
    memory->m_AvatarX = XForm{{5, 0, 0, 0}, AxisAngle(0, 0, 1, 1.0f), {1, 1, 1, 1}};
    XForm* local = output->m_SkeletonPose->m_Transforms.Get();
    local[0].t = float4{100, 100, 100, 0}; // replaced by m_AvatarX
    local[1].t = float4{0, 1, 0, 0};
    local[2].t = float4{0, 0, 2, 0};
    SkeletonPose* temporary = nullptr;
    const SkeletonPose* global = GetGlobalSkeletonPose(animator, temporary);
    ASSERT_NE(global, nullptr);
    // When a pose had to be built, the result and the temporary are the same object, and the
    // caller has to release it.
    EXPECT_EQ(global, temporary);
    EXPECT_TRUE(global->m_Transforms[0] == memory->m_AvatarX);
    const XForm expected = XFormMul(XFormMul(memory->m_AvatarX, local[1]), local[2]);
    ExpectNear4(global->m_Transforms[2].t, expected.t, 1e-5f, "node 2");
    ReleaseTemporaryPose(temporary);
    // Null is accepted, so a caller can release without asking whether a temporary was made.
    ReleaseTemporaryPose(nullptr);

    memory->m_SkeletonPoseOutputReady = 1;
    // The variable still holds the released pointer from the first call. The function must reset
    // it to null, or the usual release afterwards would free that pose twice.
    EXPECT_EQ(GetGlobalSkeletonPose(animator, temporary), output->m_SkeletonPose);
    EXPECT_EQ(temporary, nullptr);
    // Detached before it is destroyed, because the avatar lives on until TearDown.
    avatar->m_AvatarSkeletonPose.Set(nullptr);
    DestroySkeletonPose(reference, heap);
}

TEST_F(ModuleObject, FindsTheAvatarRoot)
{
    // Scene → Other → Leaf; Scene → Rig → Hips → Spine.
    GameObject& scene = Make("Scene");
    GameObject& other = Make("Other", &scene);
    Make("Leaf", &other);
    GameObject& rig = Make("Rig", &scene);
    GameObject& hips = Make("Hips", &rig);
    Make("Spine", &hips);
    const uint32_t hipsPath = PathHashOfRegister(AppendPathRegister(0xFFFFFFFFu, "Hips"));
    const uint32_t spinePath = PathHashOfRegister(AppendPathRegister(AppendPathRegister(0xFFFFFFFFu, "Hips"), "Spine"));
    // Adding the names one at a time must give the hash of the joined path, so each step after the
    // first has to supply the slash itself.
    EXPECT_EQ(spinePath, PathHashOfRegister(AppendPathRegister(0xFFFFFFFFu, "Hips/Spine")));

    const SkeletonSource byPaths{{-1, 0, 1}, {0, hipsPath, spinePath}, {}, {}};
    const dynamic_array<uint8_t> blob = WriteSkeleton(byPaths);
    LoadedBlob<Skeleton> pathSkeleton;
    pathSkeleton.record = LoadSkeletonBlob(blob.data(), blob.size(), pathSkeleton.heap);
    ASSERT_NE(pathSkeleton.record, nullptr);
    // The paths "Hips" and "Hips/Spine" hold only when read from Rig. From Scene the same nodes
    // would be "Rig/Hips" and "Rig/Hips/Spine".
    EXPECT_EQ(FindAvatarRoot(*pathSkeleton, nullptr, 0, TransformOf(scene), true), &TransformOf(rig));

    // By names of direct children, the first transform with the most matches wins.
    const uint32_t names[2] = {hipsPath, PathHashOfRegister(AppendPathRegister(0xFFFFFFFFu, "Leaf"))};
    // Scene has no matching direct child, while Other (Leaf) and Rig (Hips) have one each. The tie
    // goes to Other, which was added first.
    EXPECT_EQ(FindAvatarRoot(*skeleton, names, 2, TransformOf(scene), false), &TransformOf(other));
    const uint32_t nothing[1] = {12345};
    EXPECT_EQ(FindAvatarRoot(*skeleton, nothing, 1, TransformOf(scene), false), nullptr);
    EXPECT_EQ(FindAvatarRoot(*skeleton, nullptr, 0, TransformOf(scene), true), nullptr) << "ids 20 and 30 name no path";
}

TEST_F(ModuleObject, ClipsCarryTheirConstantAndGetCursors)
{
    const ClipCurvesSource curves = MakeClipCurves(2, {{0.0f, {{0, 0, 0, 1, 0}, {1, 0, 0, 0, 3}}}}, 1, 1, 30.0f, {4}, {5, 6});
    ClipMotionConstant constant = BlankClipMotionConstant();
    // Index 4 is the last of the five curves, the highest value that still loads.
    constant.muscleCurveIndex[0] = 4;
    constant.startTime = 0.0f;
    constant.stopTime = 2.0f;
    // One start and stop pair per curve: curve 0 runs from 0 to 2 over the two seconds, and the
    // others hold 3, 4, 5 and 6. Element 9 is therefore the last curve's stop value, 6.
    const std::vector<float> startStop = {0, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    const dynamic_array<uint8_t> blob = WriteClipMotionConstant(constant, curves, startStop);

    AnimationClip* withData = NewClip("walk");
    AnimationClip* without = NewClip("legacy");
    ASSERT_TRUE(withData->SetMovantoData(blob.data(), blob.size()));
    const ClipMotionConstant* data = ClipMovantoData(withData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ClipCurveCount(*data), 5u);
    EXPECT_EQ(data->stopTime, 2.0f);
    EXPECT_EQ(data->startStopValues[9], 6.0f);
    EXPECT_EQ(ClipMovantoData(without), nullptr);
    EXPECT_EQ(ClipMovantoData(nullptr), nullptr);

    ClipBindingSet* bindings = CreateClipBindingSet(2, 3, 4, heap);
    EXPECT_EQ(bindings->m_CurveBindingMap[3], -1);
    EXPECT_EQ(bindings->m_SecondMarker, 4);
    bindings->m_Clips[0].m_Clip = withData;
    // One less than the clip's own five curves, so that the two ways of counting give different
    // cursors.
    bindings->m_Clips[0].m_CurveCount = 4;
    bindings->m_Clips[1].m_Clip = without;
    for (bool stored : {true, false})
    {
        SCOPED_TRACE(stored ? "stored counts" : "the clips' own counts");
        ClipCursorList* cursors = CreateClipCursorList(*bindings, stored, heap);
        ASSERT_EQ(cursors->m_ClipCount, 2u);
        ASSERT_NE(cursors->m_Cursors[0], nullptr);
        // A clip without a constant keeps its slot with a null cursor, so cursor indices stay in
        // step with the clips.
        EXPECT_EQ(cursors->m_Cursors[1], nullptr);
        // Three curves come before the constant ones, so the stored count of 4 leaves one constant
        // and the clip's own 5 leaves two.
        EXPECT_EQ(cursors->m_Cursors[0]->m_ConstantCount, stored ? 1u : 2u);
        float t = 1.0f;
        SampleClip(*data->curveData.Get(), &t, *cursors->m_Cursors[0], *cursors->m_SampleBuffer);
        // Curve 0 rises by 1 per second from 0, so it is 1 at one second. Value 3 is the first
        // constant, which both ways of counting include.
        EXPECT_EQ(cursors->m_SampleBuffer->m_Values[0], 1.0f);
        EXPECT_EQ(cursors->m_SampleBuffer->m_Values[3], 5.0f);
        DestroyClipCursorList(cursors, heap);
    }
    DestroyClipBindingSet(bindings, heap);

    // A constant whose curve index lies past its curves is refused and the clip keeps none.
    constant.muscleCurveIndex[1] = 5;
    const dynamic_array<uint8_t> damaged = WriteClipMotionConstant(constant, curves, startStop);
    EntryLog log;
    // The clip held a good constant until now, and a refused blob removes that one too. The
    // pointer taken earlier must not be used after this call.
    EXPECT_FALSE(withData->SetMovantoData(damaged.data(), damaged.size()));
    EXPECT_EQ(ClipMovantoData(withData), nullptr);
    EXPECT_EQ(log.Count("Refused a damaged ClipMotionConstant blob: ClipMotionConstant curve index holds an index beyond"), 1);
}
