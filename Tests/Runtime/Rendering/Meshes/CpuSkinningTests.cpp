// CPU skinning records and blend-shape application over hand-made vertex streams: the bone
// weighting of one, two and four bones per vertex with the packed and the strided layouts, the
// last-vertex path, the copy cases, and weighted blend-shape frames.

#include "Runtime/Rendering/Meshes/CpuSkinning.h"
#include "Runtime/Rendering/Meshes/Mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Vertices of 10 floats: position, normal, tangent (packed, stride 40).
struct CpuTestVertex
{
    float p[3], n[3], t[4];
};
// The tests write stride 40 and the offsets 12 and 24 as plain numbers, so padding in the struct
// would make them all wrong.
static_assert(sizeof(CpuTestVertex) == 40);

Matrix4x4f CpuTestTranslation(float x, float y, float z)
{
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(x, y, z));
    return m;
}

Matrix4x4f CpuTestRotationZ90()
{
    // x -> y, y -> -x.
    Matrix4x4f m;
    m.MakeIdentity();
    // The indices are row, then column: column 0 becomes (0, 1, 0) and column 1 (-1, 0, 0), which
    // are the images of x and y.
    m.Get(0, 0) = 0;
    m.Get(0, 1) = -1;
    m.Get(1, 0) = 1;
    m.Get(1, 1) = 0;
    return m;
}

// Allocate lays the record out as one block of its own making, so it has to go back through Free;
// a plain delete would not match.
struct CpuTestJobDeleter
{
    void operator()(CpuSkinningJob* job) const { CpuSkinningJob::Free(job); }
};
using CpuTestJobPtr = std::unique_ptr<CpuSkinningJob, CpuTestJobDeleter>;

// Fills in what all the jobs share. Influences, offsets, the normal and tangent flags and the
// matrices are left to the caller, and the buffers are borrowed, so they must outlive the job.
CpuTestJobPtr MakeCpuTestJob(int bones, int shapes, const void* source, void* destination, int stride, int count)
{
    CpuTestJobPtr job(CpuSkinningJob::Allocate(bones, shapes));
    // Allocate hands the record out with this flag set. Here the smart pointer owns it, and a run
    // that freed it as well would free it twice.
    job->freeAfterRun = false;
    // Allocate uses the counts for the size of the block but leaves the bone count at 0, so it has
    // to be stored separately.
    job->boneCount = bones;
    job->blendShapeCount = shapes;
    job->source = static_cast<const uint8_t*>(source);
    job->destination = static_cast<uint8_t*>(destination);
    job->sourceStride = job->destinationStride = stride;
    job->vertexCount = count;
    return job;
}

void ExpectCpuTestNear3(const float* actual, float x, float y, float z)
{
    EXPECT_NEAR(actual[0], x, 1e-5f);
    EXPECT_NEAR(actual[1], y, 1e-5f);
    EXPECT_NEAR(actual[2], z, 1e-5f);
}
} // namespace

TEST(CpuSkinningJob, TheRecordIsOneBlockWithItsMatricesAndWeightsAfterTheHeader)
{
    CpuTestJobPtr job(CpuSkinningJob::Allocate(3, 2));
    const uint8_t* base = reinterpret_cast<const uint8_t*>(job.get());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(job->boneMatrices), base + CpuSkinningJob::kHeaderSize);
    // A matrix is 16 floats, 64 bytes, so with three bones the weights start 192 bytes after the
    // header.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(job->blendShapeWeights), base + CpuSkinningJob::kHeaderSize + 3 * 64);
    EXPECT_TRUE(job->freeAfterRun);
    EXPECT_EQ(job->boneCount, 0) << "the caller stores the bone count";

    // Neither bones nor shapes: room for the one optional matrix, unused until a caller fills it.
    CpuTestJobPtr bare(CpuSkinningJob::Allocate(0, 0));
    // A null pointer is what says there is no matrix at all; the room behind the header exists but
    // does not count until the pointer is aimed at it.
    EXPECT_EQ(bare->boneMatrices, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(bare->WholeMeshMatrixRoom()),
              reinterpret_cast<const uint8_t*>(bare.get()) + CpuSkinningJob::kHeaderSize);
    EXPECT_EQ(bare->blendShapeWeights, nullptr);
    CpuTestJobPtr shapesOnly(CpuSkinningJob::Allocate(0, 1));
    EXPECT_EQ(shapesOnly->boneMatrices, nullptr);
}

// Every bones-per-vertex form, with the packed kernels (stride 40) and the strided drivers (the
// same vertices with 8 bytes of other data after them), must agree with the deformation rule.
TEST(CpuSkinningJob, BonesMoveTheVerticesByTheirWeightedMatrices)
{
    // Four bones with clearly different effects, so a wrong index or weight changes the result.
    // Bone 2 is the rotation.
    const Matrix4x4f bones[4] = {CpuTestTranslation(2, 0, 0), CpuTestTranslation(0, 2, 0), CpuTestRotationZ90(), CpuTestTranslation(0, 0, 4)};
    struct Case
    {
        const char* name;
        int bonesPerVertex;
        std::vector<uint8_t> influence; // one vertex's influence bytes
        float expected[3];              // where (1, 0, 0) goes
        float expectedNormal[3];        // where the normal (0, 1, 0) goes
    };
    // Turns each influence form into raw bytes, so that the 4, 16 and 32 byte records fit in the
    // same table.
    auto bytes = [](const void* p, size_t n) {
        return std::vector<uint8_t>(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    const int32_t one = 2;
    const BoneInfluence2 two = {{0.5f, 0.5f}, {0, 1}};
    const BoneInfluence four = {{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2, 3}};
    const Case cases[] = {
        {"one bone, a rotation", 1, bytes(&one, 4), {0, 1, 0}, {-1, 0, 0}},
        // Halves of the two translations: the point moves by (1, 1, 0), directions do not move.
        {"two bones", 2, bytes(&two, 16), {2, 1, 0}, {0, 1, 0}},
        // (1,0,0) -> quarter of (3,0,0) + (1,2,0) + (0,1,0) + (1,0,4); the normal: 3/4 (0,1,0) + 1/4 (-1,0,0).
        {"four bones", 4, bytes(&four, 32), {1.25f, 0.75f, 1}, {-0.25f, 0.75f, 0}},
    };
    for (const Case& c : cases)
        for (const bool strided : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (strided ? ", strided" : ", packed"));
            const int stride = strided ? 48 : 40;
            const int count = 3; // direct vertices and the last one
            // The two fills differ on purpose: after a strided run, 0xAB past a vertex means the
            // byte came from the source, and 0xCD would mean it was never written.
            std::vector<uint8_t> source(size_t(stride) * count, 0xAB), destination(size_t(stride) * count, 0xCD);
            std::vector<uint8_t> influences;
            for (int v = 0; v < count; ++v)
            {
                const CpuTestVertex vertex = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1, -1}};
                std::memcpy(source.data() + size_t(v) * stride, &vertex, sizeof(vertex));
                influences.insert(influences.end(), c.influence.begin(), c.influence.end());
            }
            // Four bones are loaded in all cases, even where the influences name just one or two
            // of them.
            CpuTestJobPtr job = MakeCpuTestJob(4, 0, source.data(), destination.data(), stride, count);
            std::memcpy(job->boneMatrices, bones, sizeof(bones));
            job->bonesPerVertex = c.bonesPerVertex;
            job->influences = influences.data();
            job->hasNormals = job->hasTangents = true;
            job->normalOffset = 12;
            job->tangentOffset = 24;
            // Calling the kernels directly shows which path is open: they accept stride 40 and
            // turn down 48, and Deform below must then succeed with the strided drivers.
            EXPECT_EQ(job->SkinVectorized(source.data()), !strided) << "the kernels cover the packed layout only";
            // The direct call may have written results already; wiping them makes sure the values
            // checked below come from Deform.
            std::fill(destination.begin(), destination.end(), 0xCD);
            ASSERT_TRUE(job->Deform());
            for (int v = 0; v < count; ++v)
            {
                SCOPED_TRACE(v);
                const float* out = reinterpret_cast<const float*>(destination.data() + size_t(v) * stride);
                ExpectCpuTestNear3(out, c.expected[0], c.expected[1], c.expected[2]);
                ExpectCpuTestNear3(out + 3, c.expectedNormal[0], c.expectedNormal[1], c.expectedNormal[2]);
                // Element 9 is the tangent's w, after three floats each of position, normal and
                // tangent direction. It is a sign and not a direction, so no bone may blend or
                // turn it.
                EXPECT_EQ(out[9], -1.0f) << "the handedness is copied, negative too";
                if (strided)
                    EXPECT_EQ(destination[size_t(v) * stride + 40], 0xAB) << "the other bytes keep the source's";
            }
        }
}

// Half of (2, 0, 0) plus half of (0, 2, 0) takes the origin to (1, 1, 0). Normal and tangent are
// directions, so the translations leave them alone.
TEST(CpuSkinningJob, TwoHalfBonesMoveTheOriginToOneOneAndKeepTheNormal)
{
    const CpuTestVertex vertex = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0, 1}};
    CpuTestVertex out = {};
    const BoneInfluence2 influence = {{0.5f, 0.5f}, {0, 1}};
    CpuTestJobPtr job = MakeCpuTestJob(2, 0, &vertex, &out, 40, 1);
    job->boneMatrices[0] = CpuTestTranslation(2, 0, 0);
    job->boneMatrices[1] = CpuTestTranslation(0, 2, 0);
    job->bonesPerVertex = 2;
    job->influences = &influence;
    job->hasNormals = job->hasTangents = true;
    job->normalOffset = 12;
    job->tangentOffset = 24;
    // One vertex only: the generic drivers take their last-vertex path for all of it.
    EXPECT_TRUE(job->SkinGeneric(reinterpret_cast<const uint8_t*>(&vertex)));
    ExpectCpuTestNear3(out.p, 1, 1, 0);
    ExpectCpuTestNear3(out.n, 0, 0, 1);
    ExpectCpuTestNear3(out.t, 1, 0, 0);
    // Cleared so that the second check cannot pass on what the generic drivers left behind.
    out = CpuTestVertex{};
    ASSERT_TRUE(job->Deform());
    ExpectCpuTestNear3(out.p, 1, 1, 0);
    ExpectCpuTestNear3(out.n, 0, 0, 1);
}

TEST(CpuSkinningJob, TangentsWithoutNormalsStayAsTheyWere)
{
    // Position then tangent: a layout the kernels do not read.
    struct Vertex
    {
        // The tangent follows the position directly, at offset 12, and a vertex is 28 bytes long.
        float p[3], t[4];
    };
    const Vertex source[2] = {{{1, 0, 0}, {0, 1, 0, -1}}, {{0, 1, 0}, {1, 0, 0, 1}}};
    Vertex out[2] = {};
    const int32_t bone[2] = {0, 0};
    CpuTestJobPtr job = MakeCpuTestJob(1, 0, source, out, sizeof(Vertex), 2);
    job->boneMatrices[0] = CpuTestRotationZ90();
    job->bonesPerVertex = 1;
    job->influences = bone;
    // Tangents are asked for while the normal flag is not set, which is the combination under
    // test.
    job->hasTangents = true;
    job->tangentOffset = 12;
    EXPECT_FALSE(job->SkinVectorized(reinterpret_cast<const uint8_t*>(source)));
    ASSERT_TRUE(job->Deform());
    ExpectCpuTestNear3(out[0].p, 0, 1, 0);
    ExpectCpuTestNear3(out[1].p, -1, 0, 0);
    // Turned by the bone, the first tangent (0, 1, 0) would have become (-1, 0, 0). The positions
    // above did turn, so the job ran and left out the tangents alone.
    EXPECT_EQ(0, std::memcmp(out[0].t, source[0].t, sizeof(out[0].t)));
    EXPECT_EQ(0, std::memcmp(out[1].t, source[1].t, sizeof(out[1].t)));
}

TEST(CpuSkinningJob, WithoutBonesTheSourceIsCopiedOrTurnedByTheWholeMeshMatrix)
{
    const CpuTestVertex source[2] = {{{1, 2, 3}, {0, 1, 0}, {1, 0, 0, 1}}, {{4, 5, 6}, {1, 0, 0}, {0, 1, 0, -1}}};
    CpuTestVertex out[2];
    // A fill that matches none of the source values, so bytes the job leaves unwritten fail the
    // compare.
    std::memset(out, 0x7F, sizeof(out));
    CpuTestJobPtr job = MakeCpuTestJob(0, 0, source, out, 40, 2);
    ASSERT_TRUE(job->Deform());
    EXPECT_EQ(0, std::memcmp(out, source, sizeof(out))) << "no whole-mesh matrix: a plain copy";

    // The whole-mesh matrix turns positions by its 3x3 part only.
    Matrix4x4f turn = CpuTestRotationZ90();
    // A translation that has to be ignored: if it were applied, the first x would come out as 98
    // and not -2.
    turn.Get(0, 3) = 100;
    // The bone count stays 0; aiming the pointer at the spare room is what switches the matrix on.
    job->boneMatrices = job->WholeMeshMatrixRoom();
    job->boneMatrices[0] = turn;
    ASSERT_TRUE(job->Deform());
    ExpectCpuTestNear3(out[0].p, -2, 1, 3);
    ExpectCpuTestNear3(out[1].p, -5, 4, 6);
    // One compare runs over the normal and the tangent next to it, 28 bytes. The normal (0, 1, 0)
    // would have become (-1, 0, 0) had the matrix reached it.
    EXPECT_EQ(0, std::memcmp(out[0].n, source[0].n, sizeof(out[0].n) + sizeof(out[0].t)));
}

TEST(CpuSkinningJob, AnUnknownBonesPerVertexDrawsTheSourceInsteadOfLeavingTheDestinationUnwritten)
{
    const CpuTestVertex source = {{1, 2, 3}, {0, 1, 0}, {1, 0, 0, 1}};
    CpuTestVertex out;
    std::memset(&out, 0x7F, sizeof(out));
    const BoneInfluence influence = {{1, 0, 0, 0}, {0, 0, 0, 0}};
    CpuTestJobPtr job = MakeCpuTestJob(1, 0, &source, &out, 40, 1);
    job->boneMatrices[0] = CpuTestTranslation(5, 5, 5);
    // One, two and four are the known forms. The rest of the job is well formed, so this number
    // alone causes the refusal.
    job->bonesPerVertex = 3;
    job->influences = &influence;
    job->hasNormals = job->hasTangents = true;
    job->normalOffset = 12;
    job->tangentOffset = 24;
    EXPECT_FALSE(job->SkinVectorized(reinterpret_cast<const uint8_t*>(&source)));
    EXPECT_FALSE(job->SkinGeneric(reinterpret_cast<const uint8_t*>(&source)));
    // The result and the output say different things here: false tells the caller that no skinning
    // took place, while the destination still holds a drawable copy. With the bone applied the
    // position would be (6, 7, 8).
    EXPECT_FALSE(job->Deform()) << "reported, not answered as done";
    EXPECT_EQ(0, std::memcmp(&out, &source, sizeof(out)));
}

TEST(CpuSkinningJob, RunUsesTheDeviceMappingAsTheDestinationAndFreesTheRecord)
{
    const CpuTestVertex source = {{1, 2, 3}, {0, 1, 0}, {1, 0, 0, 1}};
    CpuTestVertex mapped = {};
    // A plain pointer, because Run frees the record: the flag is left as Allocate set it, and the
    // job must not be touched afterwards.
    CpuSkinningJob* job = CpuSkinningJob::Allocate(0, 0);
    job->source = reinterpret_cast<const uint8_t*>(&source);
    job->sourceStride = job->destinationStride = 40;
    job->vertexCount = 1;
    // No destination is set, so the copy can arrive in the mapped vertex only if Run takes the
    // address from here.
    job->output.vertices = &mapped;
    CpuSkinningJob::Run(job); // freed here: ASan reports a leak or a double free otherwise
    EXPECT_EQ(0, std::memcmp(&mapped, &source, sizeof(mapped)));
}

// --- blend shapes -----------------------------------------------------------------------------

namespace
{
// One vertex at the origin with normal (0, 0, 1), one channel with frames at the given full
// weights, frame k moving the position by (10^k, 0, 0) and the normal by (0, 10^k, 0).
struct CpuTestShapeFixture
{
    explicit CpuTestShapeFixture(std::vector<float> fullWeights, bool frameNormals = true)
    {
        MeshBlendShapeChannel channel;
        channel.name = "Smile";
        channel.frameIndex = 0;
        channel.frameCount = int32_t(fullWeights.size());
        data.channels.push_back(channel);
        // Steps of 1, 10 and so on keep the frames apart in the sum: 5.5 can be read as half of
        // the first and half of the second.
        float step = 1;
        for (size_t k = 0; k < fullWeights.size(); ++k, step *= 10)
        {
            BlendShapeVertex delta;
            delta.vertex = Vector3f(step, 0, 0);
            delta.normal = Vector3f(0, step, 0);
            delta.tangent = Vector3f(0, 0, step);
            delta.index = 0;
            data.vertices.push_back(delta);
            // Frame k owns exactly one delta, the one at index k, which is why the three lists
            // grow together. The one flag fills both last fields, so normals and tangents are
            // switched on or off as a pair.
            data.shapes.push_back(MeshBlendShape{uint32_t(k), 1, frameNormals, frameNormals});
            data.fullWeights.push_back(fullWeights[k]);
        }
    }
    CpuTestVertex Apply(float weight)
    {
        const CpuTestVertex source = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0, -1}};
        CpuTestVertex out;
        std::memset(&out, 0x7F, sizeof(out));
        // No bones and one shape, so whatever differs from the source is the work of the blend
        // shape.
        CpuTestJobPtr job = MakeCpuTestJob(0, 1, &source, &out, 40, 1);
        job->blendShapeWeights[0] = weight;
        // The job points at the fixture's data, so a test may damage that data after construction
        // and see the effect in the next call.
        job->blendShapes = &data;
        job->hasNormals = job->hasTangents = true;
        job->normalOffset = 12;
        job->tangentOffset = 24;
        EXPECT_TRUE(job->Deform());
        return out;
    }
    BlendShapeData data;
};
} // namespace

TEST(BlendShapes, AWeightBetweenTwoFramesBlendsThemByItsPlaceBetweenTheirFullWeights)
{
    struct Case
    {
        float weight;
        float x; // 1 x first frame + 10 x second
    };
    // With full weights 50 and 100, weight 75 lies (75 - 50) / 50 = 0.5 of the way, giving 0.5 x 1
    // + 0.5 x 10 = 5.5. Below the first frame the scale starts at zero, so 25 / 50 gives 0.5. Past
    // the last one the result stays at 10 and does not run on.
    const Case cases[] = {
        {75, 0.5f + 5.0f}, // both at half strength
        {150, 10.0f},      // the second fully, the first's negative share skipped
        {25, 0.5f},        // below the first full weight: the first scaled from 0
        {100, 10.0f},
        {50, 1.0f},
        {0.00005f, 0.0f}, // below the threshold: nothing
    };
    CpuTestShapeFixture fixture({50, 100});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        const CpuTestVertex out = fixture.Apply(c.weight);
        EXPECT_NEAR(out.p[0], c.x, 1e-5f);
        // The source has 0 in this component, as in position x and tangent z, so one expected
        // number serves all three. It also shows that the normal is not brought back to unit
        // length: at weight 75 it is (0, 5.5, 1).
        EXPECT_NEAR(out.n[1], c.x, 1e-5f);
        EXPECT_NEAR(out.t[2], c.x, 1e-5f);
        EXPECT_EQ(out.t[3], -1.0f) << "w is never changed";
    }

    CpuTestShapeFixture single({100});
    // A lone frame is scaled from zero: 50 / 100 of a step of 1.
    EXPECT_NEAR(single.Apply(50).p[0], 0.5f, 1e-6f);
}

TEST(BlendShapes, AFrameWithoutNormalsMovesPositionsOnly)
{
    CpuTestShapeFixture fixture({100}, false);
    const CpuTestVertex out = fixture.Apply(100);
    ExpectCpuTestNear3(out.p, 1, 0, 0);
    // The deltas for normal and tangent are present in the data; the frame's flags are what keeps
    // them from being applied.
    ExpectCpuTestNear3(out.n, 0, 0, 1);
    ExpectCpuTestNear3(out.t, 1, 0, 0);
}

TEST(BlendShapes, AllWeightsZeroCopyTheSourceExactly)
{
    CpuTestShapeFixture fixture({100});
    const CpuTestVertex out = fixture.Apply(0);
    const CpuTestVertex source = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0, -1}};
    // A byte compare without tolerance, which covers the tangent's w as well.
    EXPECT_EQ(0, std::memcmp(&out, &source, sizeof(out)));
}

TEST(BlendShapes, DamagedFramesAndDeltasReachNothingOutside)
{
    // A delta naming vertex 5 of one and a channel whose frames lie past the stored ones.
    CpuTestShapeFixture fixture({100});
    // The mesh has one vertex, so 0 is the sole valid index, and the delta must be dropped without
    // a write.
    fixture.data.vertices[0].index = 5;
    EXPECT_NEAR(fixture.Apply(100).p[0], 0.0f, 0.0f);
    CpuTestShapeFixture outside({100});
    // The channel claims four frames where one is stored. Frame 0 is itself intact and would give
    // x = 1 at this weight, so the expected 0 shows that the whole channel is skipped.
    outside.data.channels[0].frameCount = 4;
    EXPECT_NEAR(outside.Apply(100).p[0], 0.0f, 0.0f);
}

TEST(BlendShapes, ChannelsAreFoundByTheirExactName)
{
    BlendShapeData data;
    // An empty channel list is a plain miss and answers -1.
    EXPECT_EQ(data.GetChannelIndex("Smile"), -1);
    for (const char* name : {"Blink", "Smile", "Smile"})
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        data.channels.push_back(channel);
    }
    // Of the two channels with this name the first one wins, index 1 and not 2.
    EXPECT_EQ(data.GetChannelIndex("Smile"), 1);
    EXPECT_EQ(data.GetChannelIndex("smile"), -1);
    // A mere beginning of a name does not match, just as a difference in case does not above.
    EXPECT_EQ(data.GetChannelIndex("Smil"), -1);
}
