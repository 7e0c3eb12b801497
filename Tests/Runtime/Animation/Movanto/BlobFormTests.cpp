/*
 * Checks the byte form of value arrays, controller memories and avatars: records are built in
 * memory, written through a BlobWriter, then loaded and compared or followed by hand at byte
 * offsets. ControllerFixture supplies the controller constant, a memory changed from its starting
 * values and the blob of such a memory, and the controller tests build on it. Pointers inside a
 * blob are distances counted from the pointer field itself, which is why a block can be copied and
 * read in place. The tests of damaged input overwrite a few bytes of a good blob and expect a
 * refusal that names the field. Records made on a counting heap must be destroyed on that same
 * heap, and several tests end by checking its live count.
 */
#include "Runtime/Animation/Movanto/BlobForms.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace movanto;

namespace
{
// The range from and count must lie inside the blob; nothing checks it here.
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& blob, size_t from, size_t count)
{
    return std::vector<uint8_t>(blob.begin() + from, blob.begin() + from + count);
}

// Copies the bytes out instead of casting, because a place in a blob need not be aligned for T.
// The value comes back in the byte order of the blob, so a reader of a swapped blob has to swap
// it.
template <class T>
T ReadAt(const dynamic_array<uint8_t>& blob, size_t at)
{
    T value;
    std::memcpy(&value, blob.data() + at, sizeof(T));
    return value;
}

// Overwrites bytes in place and never grows the blob, so at + sizeof(T) must not pass its end.
template <class T>
void WriteAt(dynamic_array<uint8_t>& blob, size_t at, T value)
{
    std::memcpy(blob.data() + at, &value, sizeof(T));
}

// A controller of two layers over two state machines, with one parameter or animated value of
// each type, built in tree form as the runtime reads it.
struct ControllerFixture
{
    // The last number is the index within the value's group. Bools and triggers share one group,
    // so the trigger has index 1 while the other types start at 0.
    ValueDescription descriptions[7] = {{101, 0, kFloatType, 0},      {102, 0, kIntType, 0},   {103, 0, kBoolType, 0},
                                        {104, 0, kTriggerType, 1},    {105, 0, kPositionType, 0},
                                        {106, 0, kQuaternionType, 0}, {107, 0, kScaleType, 0}};
    ValueArrayConstant values{};
    LayerConstant layers[2]{};
    // The controller reaches its layers in two steps: m_LayerArray leads to these slots, and each
    // slot to a record. The state machines work the same way.
    OffsetPtr<LayerConstant> layerSlots[2]{};
    StateMachineConstant machines[2]{};
    OffsetPtr<StateMachineConstant> machineSlots[2]{};
    ControllerConstant controller{};
    CountingAllocator heap;
    // Owned by the fixture and released in its destructor; the controller just points to it.
    ValueArray* defaults = nullptr;

    ControllerFixture()
    {
        values.m_Count = 7;
        values.m_Descriptions.Set(descriptions);
        // The two layers and the two machines get different numbers, so a test can tell when entry
        // 0 and entry 1 are mixed up.
        layers[0].m_StateMachineIndex = 0;
        layers[0].m_DefaultWeight = 0.25f;
        layers[1].m_StateMachineIndex = 1;
        layers[1].m_DefaultWeight = 1.0f;
        machines[0].m_DefaultState = 3;
        machines[0].m_MotionSetCount = 1;
        machines[1].m_DefaultState = 0;
        machines[1].m_MotionSetCount = 2;
        for (int i = 0; i < 2; ++i)
        {
            layerSlots[i].Set(&layers[i]);
            machineSlots[i].Set(&machines[i]);
        }
        controller.m_LayerCount = 2;
        controller.m_LayerArray.Set(layerSlots);
        controller.m_StateMachineCount = 2;
        controller.m_StateMachineArray.Set(machineSlots);
        controller.m_Values.Set(&values);
        // Comes after the count and the descriptions are set, since the groups are sized from
        // them.
        defaults = CreateValueArray(values, heap);
        defaults->m_FloatValues[0] = 2.5f;
        defaults->m_IntValues[0] = 7;
        // Index 1 of the bool group is the trigger; the plain bool at index 0 keeps its starting
        // value.
        defaults->m_BoolValues[1] = 1;
        defaults->m_PositionValues[0] = float4{1.0f, 2.0f, 3.0f, 0.0f};
        controller.m_DefaultValues.Set(defaults);
    }
    ~ControllerFixture() { DestroyValueArray(defaults, heap); }

    // A memory with every kind of field away from its starting value.
    ControllerMemory* MakeMemory()
    {
        // The caller owns the result and must hand it to DestroyControllerMemory with this same
        // heap.
        ControllerMemory* memory = CreateControllerMemory(controller, heap);
        memory->m_LayerWeights[1] = 0.625f;
        memory->m_FirstEval = 2;
        memory->m_InPlayback = 1;
        // The second machine is the one changed, because it has two motion sets and so a valid
        // weight at index 1. The first machine stays as created.
        StateMachineMemory& machine = *memory->m_StateMachineMemory[1].Get();
        machine.m_MotionSetAutoWeightArray[1] = 0.5f;
        machine.m_NextStateIndex = 4;
        machine.m_TransitionTime = 0.75f;
        machine.m_FixedTransition = 1;
        ValueArray& v = *memory->m_Values.Get();
        // A unit quaternion, as 0.6 * 0.6 + 0.8 * 0.8 = 1, that differs from the identity the
        // value starts with.
        v.m_QuaternionValues[0] = float4{0.0f, 0.6f, 0.0f, 0.8f};
        v.m_ScaleValues[0] = float4{2.0f, 2.0f, 2.0f, 1.0f};
        return memory;
    }

    // That memory's blob for a target.
    dynamic_array<uint8_t> Written(int target, uint32_t options = 0)
    {
        // The memory is destroyed before the blob is returned, so a test that reads the blob can
        // depend on nothing but the bytes in it.
        ControllerMemory* memory = MakeMemory();
        dynamic_array<uint8_t> blob;
        BlobWriter writer(blob, options, target);
        WriteControllerMemoryBase(writer, *memory);
        DestroyControllerMemory(memory, heap);
        return blob;
    }
};

// Compares two memories by value through their pointers. An ASSERT that fails leaves this function
// alone, and the calling test goes on. It suits memories made from ControllerFixture: index 0 of
// the int, position, quaternion and scale groups is read without a look at the count.
void ExpectSameControllerMemory(const ControllerMemory& a, const ControllerMemory& b)
{
    ASSERT_EQ(a.m_StateMachineCount, b.m_StateMachineCount);
    ASSERT_EQ(a.m_LayerCount, b.m_LayerCount);
    // The comparison is exact, because values are copied as bytes and no arithmetic could round
    // them.
    for (uint32_t i = 0; i < a.m_LayerCount; ++i)
        EXPECT_EQ(a.m_LayerWeights[i], b.m_LayerWeights[i]) << "layer " << i;
    for (uint32_t i = 0; i < a.m_StateMachineCount; ++i)
    {
        const StateMachineMemory& x = *a.m_StateMachineMemory[i].Get();
        const StateMachineMemory& y = *b.m_StateMachineMemory[i].Get();
        // Every serialized field: the record up to the byte that is not written.
        EXPECT_EQ(0, std::memcmp(&x.m_CurrentStateIndex, &y.m_CurrentStateIndex,
                                 offsetof(StateMachineMemory, m_PendingPromotion) - offsetof(StateMachineMemory, m_CurrentStateIndex)))
            << "state machine " << i;
        // The weights are followed through the pointer. Comparing the pointer bytes would compare
        // distances, which may differ between a blob and a memory with the same values.
        ASSERT_EQ(x.m_MotionSetCount, y.m_MotionSetCount);
        for (uint32_t k = 0; k < x.m_MotionSetCount; ++k)
            EXPECT_EQ(x.m_MotionSetAutoWeightArray[k], y.m_MotionSetAutoWeightArray[k]);
    }
    const ValueArray& va = *a.m_Values.Get();
    const ValueArray& vb = *b.m_Values.Get();
    ASSERT_EQ(va.m_FloatCount, vb.m_FloatCount);
    EXPECT_EQ(va.m_FloatValues[0], vb.m_FloatValues[0]);
    EXPECT_EQ(va.m_IntValues[0], vb.m_IntValues[0]);
    ASSERT_EQ(va.m_BoolCount, vb.m_BoolCount);
    for (uint32_t k = 0; k < va.m_BoolCount; ++k)
        EXPECT_EQ(va.m_BoolValues[k], vb.m_BoolValues[k]);
    EXPECT_TRUE(va.m_PositionValues[0] == vb.m_PositionValues[0]);
    EXPECT_TRUE(va.m_QuaternionValues[0] == vb.m_QuaternionValues[0]);
    EXPECT_TRUE(va.m_ScaleValues[0] == vb.m_ScaleValues[0]);
    EXPECT_EQ(a.m_FirstEval, b.m_FirstEval);
    EXPECT_EQ(a.m_InPlayback, b.m_InPlayback);
}
} // namespace

TEST(MovantoBlobs, EmptyValueArrayIsItsRecordAlone)
{
    ValueArrayConstant none{};
    CountingAllocator heap;
    ValueArray* values = CreateValueArray(none, heap);
    dynamic_array<uint8_t> blob;
    BlobWriter writer(blob, 0, kBlobNativeTarget);
    WriteValueArrayBlob(writer, *values);
    EXPECT_EQ(blob.size(), 144u);
    // An empty array has counts of 0 and null pointers, and a null pointer is stored as distance
    // 0, so no byte of the record is set.
    EXPECT_EQ(Bytes(blob, 0, blob.size()), std::vector<uint8_t>(144, 0));
    EXPECT_EQ(ValueArrayBlobSize(kBlobNativeTarget), 144u);
    // Six (count, 4-byte offset) pairs, each offset at the next 8-byte boundary.
    EXPECT_EQ(ValueArrayBlobSize(9), 56u);
    DestroyValueArray(values, heap);
    EXPECT_EQ(heap.Live(), 0);
}

TEST(MovantoBlobs, RecordSizesMatchTheInMemoryLayout)
{
    // Reading a native blob through a plain cast rests on these equal sizes. A field added to a
    // struct but not to its written form shows up here, unless padding absorbs it.
    EXPECT_EQ(ControllerMemoryBlobSize(kBlobNativeTarget), sizeof(ControllerMemory));
    EXPECT_EQ(AvatarMemoryBlobSize(kBlobNativeTarget), sizeof(AvatarMemory));
    // The promotion byte after the serialized fields is no part of the form; the padding hides it.
    EXPECT_EQ(StateMachineMemoryBlobSize(kBlobNativeTarget), sizeof(StateMachineMemory));
    EXPECT_EQ(ControllerMemoryBlobSize(9), 40u);
    EXPECT_EQ(StateMachineMemoryBlobSize(9), 96u);
}

TEST(MovantoBlobs, NewControllerMemoryStartsFromTheConstant)
{
    ControllerFixture f;
    // The fixture already holds its default values on this heap, so the leak check compares with
    // this count and not with 0.
    const int before = f.heap.Live();
    ControllerMemory* memory = CreateControllerMemory(f.controller, f.heap);
    ASSERT_EQ(memory->m_LayerCount, 2u);
    EXPECT_EQ(memory->m_LayerWeights[0], 0.25f);
    EXPECT_EQ(memory->m_LayerWeights[1], 1.0f);
    EXPECT_EQ(memory->m_FirstEval, 0u);
    EXPECT_EQ(memory->m_InPlayback, 0);
    ASSERT_EQ(memory->m_StateMachineCount, 2u);
    const StateMachineMemory& first = *memory->m_StateMachineMemory[0].Get();
    const StateMachineMemory& second = *memory->m_StateMachineMemory[1].Get();
    // The starting state comes from the machine constant at the same index: 3 for the first and 0
    // for the second.
    EXPECT_EQ(first.m_CurrentStateIndex, 3u);
    EXPECT_EQ(second.m_CurrentStateIndex, 0u);
    EXPECT_EQ(second.m_MotionSetCount, 2u);
    // All bits set cannot be mistaken for a real index, whereas 0 could: the second machine starts
    // in state 0.
    EXPECT_EQ(first.m_TransitionIndex, 0xFFFFFFFFu);
    EXPECT_EQ(first.m_TransitionSourceStateIndex, 0xFFFFFFFFu);
    EXPECT_EQ(first.m_TransitionType, 1);
    EXPECT_EQ(first.m_InTransition, 0);
    EXPECT_EQ(second.m_MotionSetAutoWeightArray[1], 0.0f);
    // The parameters start from their defaults: two bools (bool and trigger) in the bool group.
    const ValueArray& v = *memory->m_Values.Get();
    EXPECT_EQ(v.m_BoolCount, 2u);
    EXPECT_EQ(v.m_FloatValues[0], 2.5f);
    EXPECT_EQ(v.m_IntValues[0], 7);
    EXPECT_EQ(v.m_BoolValues[1], 1);
    EXPECT_TRUE(v.m_PositionValues[0] == (float4{1.0f, 2.0f, 3.0f, 0.0f}));
    // The fixture gives this default no value of its own, so the identity is what CreateValueArray
    // starts a quaternion with.
    EXPECT_TRUE(v.m_QuaternionValues[0] == QuatIdentity());
    DestroyControllerMemory(memory, f.heap);
    EXPECT_EQ(f.heap.Live(), before);
}

// The running platform's form is the in-memory layout: one copy into a 16-aligned block reads
// the same values through the relative pointers.
TEST(MovantoBlobs, ControllerMemoryCopiedAsOneBlockReadsTheSame)
{
    ControllerFixture f;
    ControllerMemory* memory = f.MakeMemory();
    // Written builds a second memory with the same values, so the blob and memory agree in content
    // but share no address.
    const dynamic_array<uint8_t> blob = f.Written(kBlobNativeTarget);
    // The record, then the subtree of each pointer in field order.
    EXPECT_EQ(ReadAt<int64_t>(blob, offsetof(ControllerMemory, m_StateMachineMemory)) + 8, 72);

    alignas(16) uint8_t block[4096];
    // Stops the test before the copy could run over the end of the block.
    ASSERT_LE(blob.size(), sizeof(block));
    std::memcpy(block, blob.data(), blob.size());
    // No step adjusts the pointers after the copy; the cast alone has to be enough.
    ExpectSameControllerMemory(*reinterpret_cast<ControllerMemory*>(block), *memory);

    // Keeps the loaded record together with the heap it was allocated from, apart from the
    // fixture's heap.
    LoadedBlob<ControllerMemory> loaded;
    loaded.record = LoadControllerMemoryBlob(blob.data(), blob.size(), loaded.heap);
    ASSERT_NE(loaded.record, nullptr);
    ExpectSameControllerMemory(*loaded, *memory);
    DestroyControllerMemory(memory, f.heap);
}

// A 32-bit target without cached addresses: 4-byte offsets, each pointer at an 8-byte boundary,
// no cache slots; followed by hand to the values they lead to.
TEST(MovantoBlobs, ControllerMemoryForA32BitTarget)
{
    ControllerFixture f;
    // Both passes expect the same offsets and values, because swapping changes the order of bytes
    // within a number and not where the number lies.
    for (uint32_t options : {0u, kBlobSwapByteOrder})
    {
        SCOPED_TRACE(options != 0 ? "swapped" : "native order");
        const dynamic_array<uint8_t> blob = f.Written(9, options);
        // Undoes the swap on the second pass, so the checks below are written once for both byte
        // orders.
        auto u32 = [&](size_t at) {
            const uint32_t v = ReadAt<uint32_t>(blob, at);
            return options != 0 ? __builtin_bswap32(v) : v;
        };
        // The distance is signed and counted from the pointer field: the field at 8 holds 32 and
        // leads to 40.
        auto follow = [&](size_t at) { return at + static_cast<size_t>(static_cast<int32_t>(u32(at))); };
        // count 0, slots 8, layer count 12, weights 16, values 24, first eval 28, playback 32.
        EXPECT_EQ(u32(0), 2u);
        EXPECT_EQ(u32(12), 2u);
        EXPECT_EQ(u32(28), 2u);
        EXPECT_EQ(blob[32], 1);
        const size_t slots = follow(8);
        EXPECT_EQ(slots, 40u); // the record is 33 bytes, aligned to 8
        const size_t secondMachine = follow(slots + 8); // slots 8 bytes apart
        EXPECT_EQ(u32(secondMachine + 16), 4u);         // m_NextStateIndex
        // Entry 1 of the weights lies 4 bytes further on, which is where MakeMemory put 0.5.
        const size_t autoWeights = follow(secondMachine + 8);
        float half;
        // The bits are swapped as an integer and only then copied into a float, so the float never
        // holds the bytes in the wrong order.
        const uint32_t bits = u32(autoWeights + 4);
        std::memcpy(&half, &bits, 4);
        EXPECT_EQ(half, 0.5f);
        const size_t weights = follow(16);
        float weight;
        const uint32_t weightBits = u32(weights + 4);
        std::memcpy(&weight, &weightBits, 4);
        EXPECT_EQ(weight, 0.625f);
        const size_t values = follow(24);
        // The counts lie at 0, 12, 20, 28, 36 and 44 and the offsets at 8, 16, 24, 32, 40 and 48.
        // The last offset ends at 52, which rounds up to the record size of 56.
        EXPECT_EQ(u32(values + 0), 2u);  // bools
        EXPECT_EQ(u32(values + 12), 1u); // ints
        EXPECT_EQ(static_cast<int32_t>(u32(follow(values + 16))), 7);
        // Nothing follows the last target: the blob ends with the scale array.
        EXPECT_EQ(follow(values + 48) + 16, blob.size());
    }
}

// With reduce on, an array equal to one written before is not written again.
TEST(MovantoBlobs, ReduceSharesEqualArrays)
{
    ValueDescription descriptions[2] = {{1, 0, kPositionType, 0}, {2, 0, kScaleType, 0}};
    ValueArrayConstant constant{};
    constant.m_Count = 2;
    constant.m_Descriptions.Set(descriptions);
    CountingAllocator heap;
    ValueArray* values = CreateValueArray(constant, heap);
    // Both arrays must match in all 16 bytes to be shared, so the fourth component is set as well.
    values->m_PositionValues[0] = values->m_ScaleValues[0] = float4{1.0f, 1.0f, 1.0f, 1.0f};
    dynamic_array<uint8_t> plain, reduced;
    BlobWriter plainWriter(plain, 0, kBlobNativeTarget);
    WriteValueArrayBlob(plainWriter, *values);
    BlobWriter reducedWriter(reduced, kBlobReduce, kBlobNativeTarget);
    WriteValueArrayBlob(reducedWriter, *values);
    // Each array is one float4 of 16 bytes: two of them follow the 144-byte record in the plain
    // blob, and one in the reduced blob.
    EXPECT_EQ(plain.size(), 144u + 32u);
    EXPECT_EQ(reduced.size(), 144u + 16u);
    LoadedBlob<ValueArray> loaded;
    loaded.record = LoadValueArrayBlob(reduced.data(), reduced.size(), loaded.heap);
    ASSERT_NE(loaded.record, nullptr);
    // Both pointers resolve to one address, so a write through one would change the other. Arrays
    // loaded from a reduced blob should be treated as read-only.
    EXPECT_EQ(loaded->m_ScaleValues.Get(), loaded->m_PositionValues.Get());
    EXPECT_TRUE(loaded->m_ScaleValues[0] == (float4{1.0f, 1.0f, 1.0f, 1.0f}));
    DestroyValueArray(values, heap);
}

TEST(MovantoBlobs, AvatarMemoryStartsAtIdentityAndIsItsOwnBlob)
{
    AvatarConstant avatar{};
    CountingAllocator heap;
    AvatarMemory* memory = CreateAvatarMemory(avatar, heap);
    EXPECT_TRUE(memory->m_AvatarX == XFormIdentity());
    EXPECT_TRUE(memory->m_RightFootX == XFormIdentity());
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_EQ(memory->m_FirstEval, 1);
    EXPECT_EQ(memory->m_SkeletonPoseOutputReady, 0);
    // Moves one field away from its start, so the blob is not compared with starting values alone.
    memory->m_Pivot = float4{1.0f, 0.0f, -1.0f, 0.0f};
    dynamic_array<uint8_t> blob;
    BlobWriter writer(blob, 0, kBlobNativeTarget);
    WriteAvatarMemoryBase(writer, *memory);
    ASSERT_EQ(blob.size(), sizeof(AvatarMemory));
    // The comparison covers padding too, so the padding bytes in memory must equal those the
    // writer puts out.
    EXPECT_EQ(0, std::memcmp(blob.data(), memory, sizeof(AvatarMemory)));
    DestroyAvatarMemory(memory, heap);
    EXPECT_EQ(heap.Live(), 0);
}

TEST(MovantoBlobs, RuntimeAvatarConstant)
{
    CountingAllocator heap;
    // An animator without avatar: nothing but the identity root-motion transform.
    AvatarConstant* none = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, XFormIdentity(), heap);
    // Without a human there is no index map at all: the count is 0 and the pointer is null.
    EXPECT_FALSE(IsHuman(*none));
    EXPECT_EQ(none->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(none->m_HumanToAvatarCount, 0u);
    EXPECT_TRUE(none->m_HumanToAvatar.IsNull());
    EXPECT_EQ(none->m_RootMotionIndexCount, 0u);
    EXPECT_TRUE(none->m_RootMotionBoneTransform == XFormIdentity());
    DestroyAvatarConstant(none, heap);

    // A human whose three nodes are the avatar's nodes 3, 1 and one it lacks.
    TreeSkeletonRecords avatarTree({-1, 0, 1, 2}, {10, 11, 12, 13});
    // The first list gives each node's parent and the second its id. Nodes of the two skeletons
    // are matched by id, so 13 finds avatar node 3, 11 finds node 1 and 99 finds nothing.
    TreeSkeletonRecords humanTree({-1, 0, 1}, {13, 11, 99});
    Skeleton& avatarSkeleton = avatarTree.skeleton;
    Skeleton& humanSkeleton = humanTree.skeleton;
    HumanConstant human{};
    human.m_Skeleton.Set(&humanSkeleton);
    AvatarConstant* avatar = CreateAvatarConstant(&avatarSkeleton, nullptr, nullptr, &human, nullptr, -1, XFormIdentity(), heap);
    ASSERT_TRUE(IsHuman(*avatar));
    ASSERT_EQ(avatar->m_HumanToAvatarCount, 3u);
    EXPECT_EQ(avatar->m_HumanToAvatar[0], 3);
    EXPECT_EQ(avatar->m_HumanToAvatar[1], 1);
    EXPECT_EQ(avatar->m_HumanToAvatar[2], -1);
    ASSERT_EQ(avatar->m_AvatarToHumanCount, 4u);
    // The reverse map: avatar nodes 1 and 3 lead back to human nodes 1 and 0, and nodes 0 and 2
    // have no human node.
    const int32_t expected[4] = {-1, 1, -1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(avatar->m_AvatarToHuman[static_cast<uint32_t>(i)], expected[i]) << "node " << i;

    // Its outputs: a human gets a motion output and two poses; a hierarchy keeps no pose of a
    // generic avatar.
    AvatarOutput* output = CreateAvatarOutput(*avatar, true, false, heap);
    EXPECT_NE(output->m_SkeletonPose, nullptr);
    EXPECT_NE(output->m_Motion, nullptr);
    EXPECT_NE(output->m_HumanPoseBase, nullptr);
    AvatarConstant generic{};
    generic.m_AvatarSkeleton.Set(&avatarSkeleton);
    generic.m_RootMotionBoneIndex = -1;
    // The flags are those of the human case above, so the missing pose and motion come from the
    // avatar being generic.
    AvatarOutput* hierarchy = CreateAvatarOutput(generic, true, false, heap);
    EXPECT_EQ(hierarchy->m_SkeletonPose, nullptr);
    EXPECT_EQ(hierarchy->m_Motion, nullptr);
    // With the two flags the other way round, a generic avatar does get a pose, sized by its four
    // nodes, and a motion output, but still no human pose.
    AvatarOutput* optimized = CreateAvatarOutput(generic, false, true, heap);
    ASSERT_NE(optimized->m_SkeletonPose, nullptr);
    EXPECT_EQ(optimized->m_SkeletonPose->m_Count, 4u);
    ASSERT_NE(optimized->m_Motion, nullptr);
    EXPECT_TRUE(optimized->m_Motion->previousMotionX == XFormIdentity());
    EXPECT_EQ(optimized->m_HumanPose, nullptr);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, heap);
    ASSERT_NE(workspace->m_BodySkeletonPoses[2], nullptr);
    // The body poses are sized by the human skeleton's three nodes, not by the avatar's four.
    EXPECT_EQ(workspace->m_BodySkeletonPoses[2]->m_Count, 3u);
    for (AvatarOutput* o : {output, hierarchy, optimized})
        DestroyAvatarOutput(o, heap);
    DestroyAvatarWorkspace(workspace, heap);
    DestroyAvatarConstant(avatar, heap);
    EXPECT_EQ(heap.Live(), 0);
}

// A blob from a file is refused, with the field named, when anything in it leads outside it.
TEST(MovantoBlobs, DamagedControllerMemoryIsRefused)
{
    ControllerFixture f;
    const dynamic_array<uint8_t> sound = f.Written(kBlobNativeTarget);
    // The place of the value array in the blob: the offset of the pointer field plus the distance
    // stored in it.
    const size_t values = offsetof(ControllerMemory, m_Values) + static_cast<size_t>(ReadAt<int64_t>(sound, offsetof(ControllerMemory, m_Values)));
    const size_t slots = offsetof(ControllerMemory, m_StateMachineMemory) +
                         static_cast<size_t>(ReadAt<int64_t>(sound, offsetof(ControllerMemory, m_StateMachineMemory)));

    struct Case
    {
        const char* name;
        void (*damage)(dynamic_array<uint8_t>& blob, size_t values, size_t slots);
        size_t cut; // bytes taken off the end
        // Null marks the case that passes a size of 40 bytes, less than one record, where no
        // single field is at fault.
        const char* field;
    };
    // In the native form the layer count lies at 24 and the weights pointer at 32. A distance of
    // -40 from 32 leads to -8, and the slot at s + 16 is aimed at -16. A slot takes 16 bytes, so s
    // + 16 is the second one. A count of 0x40000000 floats needs 4 GiB, a product that would wrap
    // to 0 in 32 bits. Cutting 8 bytes leaves half of the scale array, which ends the blob.
    const Case cases[] = {
        {"weights past the end", [](dynamic_array<uint8_t>& b, size_t, size_t) { WriteAt<int64_t>(b, 32, 1 << 20); }, 0,
         "ControllerMemory.m_LayerWeights points outside"},
        {"weights before the start", [](dynamic_array<uint8_t>& b, size_t, size_t) { WriteAt<int64_t>(b, 32, -40); }, 0,
         "ControllerMemory.m_LayerWeights points outside"},
        {"more layers than bytes", [](dynamic_array<uint8_t>& b, size_t, size_t) { WriteAt<uint32_t>(b, 24, 1000000); }, 0,
         "ControllerMemory.m_LayerWeights counts more elements"},
        {"a state machine slot aiming back past the start",
         [](dynamic_array<uint8_t>& b, size_t, size_t s) { WriteAt<int64_t>(b, s + 16, -static_cast<int64_t>(s) - 32); }, 0,
         "ControllerMemory.m_StateMachineMemory[] points outside"},
        {"floats counted past the end",
         [](dynamic_array<uint8_t>& b, size_t v, size_t) { WriteAt<uint32_t>(b, v + offsetof(ValueArray, m_FloatCount), 0x40000000u); },
         0, "ValueArray.m_FloatValues counts more elements"},
        {"a misaligned position array",
         [](dynamic_array<uint8_t>& b, size_t v, size_t) {
             const size_t at = v + offsetof(ValueArray, m_PositionValues);
             WriteAt<int64_t>(b, at, ReadAt<int64_t>(b, at) + 4);
         },
         0, "ValueArray.m_PositionValues points to a misaligned place"},
        {"a null array that counts values",
         [](dynamic_array<uint8_t>& b, size_t v, size_t) { WriteAt<int64_t>(b, v + offsetof(ValueArray, m_IntValues), 0); }, 0,
         "ValueArray.m_IntValues is null but counts elements"},
        {"cut in the scale array", [](dynamic_array<uint8_t>&, size_t, size_t) {}, 8,
         "ValueArray.m_ScaleValues counts more elements"},
        {"cut to half a record", [](dynamic_array<uint8_t>& b, size_t, size_t) { (void)b; }, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so damage from one case does not carry over to the
        // next.
        dynamic_array<uint8_t> blob = sound;
        c.damage(blob, values, slots);
        const size_t size = c.field != nullptr ? blob.size() - c.cut : 40;
        // Has to exist before the load, which logs the reason for the refusal.
        LogCapture log;
        LoadedBlob<ControllerMemory> loaded;
        loaded.record = LoadControllerMemoryBlob(blob.data(), size, loaded.heap);
        EXPECT_EQ(loaded.record, nullptr);
        const std::string all = log.All();
        EXPECT_NE(all.find("Refused a damaged ControllerMemory blob: "), std::string::npos) << all;
        EXPECT_NE(all.find(c.field != nullptr ? c.field : "ControllerMemory lies outside the block"), std::string::npos) << all;
    }
    std::string error;
    // The undamaged blob passes the same check, which shows that the refusals above come from the
    // damage. A null block of size 0 is refused as well.
    EXPECT_TRUE(CheckControllerMemoryBlob(sound.data(), sound.size(), error)) << error;
    EXPECT_FALSE(CheckControllerMemoryBlob(nullptr, 0, error));
}

// An avatar written as one blob (skeletons, poses, human and index arrays in it) reads back in
// place; every index it holds is checked against the array it indexes.
TEST(MovantoBlobs, AvatarConstantBlob)
{
    CountingAllocator heap;
    TreeSkeletonRecords avatarTree({-1, 0, 1, 1}, {10, 11, 12, 13});
    TreeSkeletonRecords humanTree({-1, 0}, {11, 13});
    Skeleton& avatarSkeleton = avatarTree.skeleton;
    Skeleton& humanSkeleton = humanTree.skeleton;
    HumanConstant human{};
    human.m_Skeleton.Set(&humanSkeleton);
    // Every bone is first set to -1, which names no node. Left at 0, each unset bone would name
    // node 0 of the human skeleton.
    for (int32_t& bone : human.m_BoneIndex)
        bone = -1;
    human.m_BoneIndex[kHips] = 0;
    human.m_BoneIndex[kSpine] = 1;
    human.m_Scale = 1.75f;
    SkeletonPose* pose = CreateSkeletonPose(&avatarSkeleton, heap);
    // A translation that can be recognised after loading, in the last transform of the pose.
    pose->m_Transforms[3].t = float4{0, 2, 0, 0};
    // The same pose goes in twice, as the two poses whose transforms the reduced blob is expected
    // to share.
    AvatarConstant* avatar = CreateAvatarConstant(&avatarSkeleton, pose, pose, &human, nullptr, 2, XFormIdentity(), heap);

    dynamic_array<uint8_t> blob;
    BlobWriter writer(blob, kBlobReduce, kBlobNativeTarget);
    WriteAvatarConstantBlob(writer, *avatar);
    // The avatar and the pose are gone before anything is loaded, so the blob has to carry all
    // that the checks below read.
    DestroyAvatarConstant(avatar, heap);
    DestroySkeletonPose(pose, heap);
    EXPECT_EQ(heap.Live(), 0);

    {
        LoadedBlob<AvatarConstant> loaded;
        loaded.record = LoadAvatarConstantBlob(blob.data(), blob.size(), loaded.heap);
        ASSERT_NE(loaded.record, nullptr);
        ASSERT_TRUE(IsHuman(*loaded));
        EXPECT_EQ(loaded->m_Human.Get()->m_Scale, 1.75f);
        // Human ids 11 and 13 are avatar nodes 1 and 3, and the reverse map takes node 3 back to
        // human node 1.
        EXPECT_EQ(loaded->m_HumanToAvatar[0], 1);
        EXPECT_EQ(loaded->m_HumanToAvatar[1], 3);
        EXPECT_EQ(loaded->m_AvatarToHuman[3], 1);
        EXPECT_EQ(loaded->m_RootMotionBoneIndex, 2);
        EXPECT_EQ(FindSkeletonNode(*loaded->m_AvatarSkeleton.Get(), 12), 2);
        // The two equal poses share their transforms (their records differ: each holds the
        // distance from itself).
        EXPECT_NE(loaded->m_DefaultPose.Get(), loaded->m_AvatarSkeletonPose.Get());
        EXPECT_EQ(loaded->m_DefaultPose.Get()->m_Transforms.Get(), loaded->m_AvatarSkeletonPose.Get()->m_Transforms.Get());
        EXPECT_EQ(loaded->m_DefaultPose.Get()->m_Transforms[3].t.y, 2.0f);
    }

    // Takes the place of a pointer field and returns the place it leads to, both counted from the
    // start of the blob, so calls can be chained through nested records.
    auto target = [&](const dynamic_array<uint8_t>& b, size_t field) {
        return field + static_cast<size_t>(ReadAt<int64_t>(b, field));
    };
    const size_t skeleton = target(blob, offsetof(AvatarConstant, m_AvatarSkeleton));
    // A node takes 8 bytes, the parent index first and the axes index 4 bytes later; the cases
    // below rely on that.
    const size_t nodes = target(blob, skeleton + offsetof(Skeleton, m_Nodes));
    const size_t toAvatar = target(blob, offsetof(AvatarConstant, m_HumanToAvatar));
    const size_t humanAt = target(blob, offsetof(AvatarConstant, m_Human));
    const size_t poseAt = target(blob, offsetof(AvatarConstant, m_AvatarSkeletonPose));
    struct Case
    {
        const char* name;
        size_t at;
        int32_t value;
        const char* message;
    };
    // The bad values lie just past a limit. The avatar has nodes 0 to 3, so 4 is the first index
    // outside, and the human skeleton has nodes 0 and 1, so 2 is. A parent must have a lower index
    // than its child, so node 2 cannot have parent 3, and -1 is accepted for node 0 alone. The
    // pose count of 3 is one short of the four nodes.
    const Case cases[] = {
        {"a parent after its child", nodes + 8 * 2, 3, "Skeleton.m_Nodes holds a parent that does not come before its child"},
        {"a second root", nodes + 8 * 1, -1, "Skeleton.m_Nodes holds a parent that does not come before its child"},
        {"an axes index without axes", nodes + 8 * 1 + 4, 0, "Skeleton.m_Nodes holds an axes index beyond the axes"},
        {"a human node mapped past the avatar", toAvatar + 4, 4, "AvatarConstant.m_HumanToAvatar holds an index beyond its array"},
        {"a human bone past the human skeleton", humanAt + offsetof(HumanConstant, m_BoneIndex) + 4 * kSpine, 2,
         "HumanConstant.m_BoneIndex holds an index beyond its array"},
        {"a root-motion bone past the skeleton", offsetof(AvatarConstant, m_RootMotionBoneIndex), 4,
         "AvatarConstant.m_RootMotionBoneIndex names no node of the skeleton"},
        {"a pose of another size", poseAt + offsetof(SkeletonPose, m_Count), 3,
         "AvatarConstant.m_AvatarSkeletonPose has another transform count than its skeleton's nodes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> damaged = blob;
        // One 32-bit value is changed and the distances stay intact, so the refusal must come from
        // checking the contents and not the pointers.
        WriteAt<int32_t>(damaged, c.at, c.value);
        std::string error;
        EXPECT_FALSE(CheckAvatarConstantBlob(damaged.data(), damaged.size(), error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
