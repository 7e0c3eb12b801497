// GPU skinning through transform feedback: the method chosen for a bone count, the program key and
// shader text, and on Mesa the skinned vertices read back from the destination buffer against a
// CPU reference, for every bone-data method and influence count.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GLES/GlesGpuSkinning.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace GlesTest;

// Checks the rounding of bone counts to the next multiple of 8 and the choice between uniforms, a
// uniform buffer and a texture. The order of preference shows in the cases: uniforms while they
// fit, then a uniform buffer if allowed and large enough, then the texture.
TEST(GpuSkinningMethod, BoneCountsRoundUpAndPickTheMethodByTheLimits)
{
    struct Case
    {
        int requested;
        int uniformComponents;
        bool uniformBufferSkinning;
        int blockSize;
        int rounded;
        int kind;
    };
    // A bone takes three vec4, which is 48 bytes in a uniform block. The limit applies to the
    // rounded count: 81 bones would fit into 82, but the 88 they round to don't.
    const Case cases[] = {
        {20, 1024, true, 16384, 24, kTFMethodUniforms},       // (256 - 10) / 3 = 82 hold 24
        {80, 1024, true, 16384, 80, kTFMethodUniforms},       // 80 < 82
        {81, 1024, true, 16384, 88, kTFMethodUniformBuffer},  // rounds past the uniform limit
        {88, 1024, true, 16384, 88, kTFMethodUniformBuffer},  // 16384 / 48 = 341
        {88, 1024, false, 16384, 88, kTFMethodTexture},       // no uniform-buffer skinning
        {88, 1024, true, 4096, 88, kTFMethodTexture},         // 4096 / 48 = 85 too few
        {0, 1024, true, 16384, 0, kTFMethodUniforms},
        {1, 1024, true, 16384, 8, kTFMethodUniforms},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        // All other caps stay zero, so the choice rests on the three limits set here.
        GlesCaps caps = {};
        caps.maxVertexUniformComponents = c.uniformComponents;
        caps.useUniformBufferSkinning = c.uniformBufferSkinning;
        caps.maxUniformBlockSize = c.blockSize;
        EXPECT_EQ(RoundSkinBoneCount(c.requested), c.rounded);
        EXPECT_EQ(ChooseTFMethodKind(c.rounded, caps), c.kind);
    }
}

// The key packs the channel mask from bit 0, the influence count from bit 16, the method from bit
// 19 and the bone count from bit 25. It must be 64 bits wide: 136 is 8 + 128, and 128 shifted by
// 25 is bit 32, which a 32-bit key would lose.
TEST(GpuSkinningProgram, KeysSeparateEveryPartAndLargeBoneCounts)
{
    EXPECT_EQ(SkinningProgramKey(0x83, 4, 2, 24), 0x83u + (4u << 16) + (2u << 19) + (uint64_t(24) << 25));
    // Distinct inputs, distinct programs: a key formed in 32 bits would give 8 and 136 bones one
    // program whose bone array is too short for the larger count.
    EXPECT_NE(SkinningProgramKey(1, 1, 0, 8), SkinningProgramKey(1, 1, 0, 136));
    EXPECT_NE(SkinningProgramKey(1, 2, 0, 8), SkinningProgramKey(1, 4, 0, 8));
    EXPECT_NE(SkinningProgramKey(1, 2, 0, 8), SkinningProgramKey(1, 2, 1, 8));
}

// Compares pieces of the generated text. In the channel mask 0x1 is position, 0x2 normal and 0x80
// tangent, so 0x83 asks for all three.
TEST(GpuSkinningProgram, TheVertexShaderDeclaresOnlyWhatTheChannelsAsk)
{
    // With one influence the index is a single int and its matrix is used directly, without
    // weights.
    const std::string positionOnly = GenerateSkinningVertexShader(8, 1, 0x1, kTFMethodUniforms);
    EXPECT_EQ(positionOnly.rfind("#version 300 es\n\nconst int max_bone_count = 8;\n", 0), 0u);
    EXPECT_EQ(positionOnly.find("in_normal"), std::string::npos);
    EXPECT_EQ(positionOnly.find("in_tangent"), std::string::npos);
    EXPECT_NE(positionOnly.find("layout(location=4) in int in_boneIndices;\n"), std::string::npos);
    EXPECT_NE(positionOnly.find(" mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n"), std::string::npos);
    // Three rows per bone are enough for an affine matrix, so 8 bones take 24 vec4.
    EXPECT_NE(positionOnly.find("uniform vec4 bones[max_bone_count*3];\n"), std::string::npos);

    // Four influences need index and weight vectors and a sum of matrices; the texture method
    // declares a sampler where the uniform method has its array.
    const std::string full = GenerateSkinningVertexShader(24, 4, 0x83, kTFMethodTexture);
    for (const char* piece : {"layout(location=2) in vec3 in_normal;\n", "layout(location=3) in vec4 in_tangent;\n",
                              "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n",
                              "out vec3 out_pos;\nout vec3 out_normal;\nout vec4 out_tangent;\n\nuniform sampler2D bones;\n",
                              "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n "})
        EXPECT_NE(full.find(piece), std::string::npos) << piece;
}

namespace
{
// Five bones round up to a buffer of 8. They also keep the four indices of a vertex apart, as
// InfluenceOf steps by two modulo five.
constexpr int kBones = 5;
constexpr int kVertices = 7;

// Gives each bone its own translation, turn about z and scale along z, so that picking a wrong
// bone changes the result. Bone 2, for example, moves by (2, 4, -1), turns by 1.05 radians and
// scales z by 1.5.
Matrix4x4f BoneMatrix(int b)
{
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(float(b), 2.0f * float(b), -0.5f * float(b)));
    const float angle = 0.35f * float(b + 1), c = std::cos(angle), s = std::sin(angle);
    m.Get(0, 0) = c, m.Get(0, 1) = -s, m.Get(1, 0) = s, m.Get(1, 1) = c;
    m.Get(2, 2) = 1.0f + 0.25f * float(b); // a scale, so normals must be renormalised
    return m;
}

// The CPU copy of a vertex with every channel present. What goes to the device is packed from it
// according to the mask.
struct SourceVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};

struct Influence
{
    float weight[4];
    int32_t index[4];
};

// Chooses bones and weights for a vertex. The weights add up to 1 and are sums of powers of two,
// so they bring no rounding of their own. Vertex 3 with four influences gets bones 3, 0, 2 and 4;
// unused slots stay zero.
Influence InfluenceOf(int v, int influences)
{
    Influence in = {};
    const float weights4[4] = {0.5f, 0.25f, 0.125f, 0.125f};
    const float weights2[2] = {0.75f, 0.25f};
    for (int i = 0; i < influences; ++i)
    {
        in.weight[i] = influences == 4 ? weights4[i] : influences == 2 ? weights2[i] : 1.0f;
        in.index[i] = (v + 2 * i) % kBones;
    }
    return in;
}

// Transforms by the upper three rows of the matrix. A w of 1 includes the translation, as
// positions need; 0 leaves it out for normals and tangents.
Vector3f Apply(const Matrix4x4f& m, const float* v, float w)
{
    Vector3f out;
    // Writes the components through a pointer to x, which relies on x, y and z lying next to each
    // other.
    for (int row = 0; row < 3; ++row)
        (&out.x)[row] = m.Get(row, 0) * v[0] + m.Get(row, 1) * v[1] + m.Get(row, 2) * v[2] + m.Get(row, 3) * w;
    return out;
}

// The length must not be zero, as it is used as a divisor. The weighted normals and tangents of
// these test vertices meet that.
Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vector3f(v.x / length, v.y / length, v.z / length);
}

// Position, normal and tangent per vertex as the shader writes them, computed on the CPU.
std::vector<float> Reference(const std::vector<SourceVertex>& source, int influences, uint32_t mask)
{
    std::vector<float> out;
    for (int v = 0; v < kVertices; ++v)
    {
        const Influence in = InfluenceOf(v, influences);
        // Adds up weighted transformed vectors, while the shader adds up weighted matrices and
        // transforms once. Both are equal up to rounding because the transform is linear.
        Vector3f position(0, 0, 0), normal(0, 0, 0), tangent(0, 0, 0);
        for (int i = 0; i < influences; ++i)
        {
            const Matrix4x4f bone = BoneMatrix(in.index[i]);
            position = position + Apply(bone, source[v].position, 1.0f) * in.weight[i];
            // Normals go through the bone matrix itself, not its inverse transpose, since the
            // reference has to follow the shader.
            normal = normal + Apply(bone, source[v].normal, 0.0f) * in.weight[i];
            tangent = tangent + Apply(bone, source[v].tangent, 0.0f) * in.weight[i];
        }
        out.insert(out.end(), {position.x, position.y, position.z});
        if (mask & 2)
        {
            normal = Normalized(normal);
            out.insert(out.end(), {normal.x, normal.y, normal.z});
        }
        if (mask & 0x80)
        {
            tangent = Normalized(tangent);
            // The tangent's fourth component is passed on unchanged; only its direction is
            // skinned.
            out.insert(out.end(), {tangent.x, tangent.y, tangent.z, source[v].tangent[3]});
        }
    }
    return out;
}

// Copies the start of a vertex buffer back from the GPU. The values begin at -12345, so a mapping
// that fails shows up as a mismatch and not as plausible data.
std::vector<float> ReadFloats(GlesApi& api, VertexBuffer* buffer, size_t count)
{
    std::vector<float> values(count, -12345.0f);
    const DataBufferGLES* data = static_cast<VertexBufferGLES*>(buffer)->Data();
    const void* mapped = api.MapBufferRange(data->Name(), kGlesBufferArray, 0, count * 4, GL_MAP_READ_BIT);
    if (mapped != nullptr)
        std::memcpy(values.data(), mapped, count * 4);
    api.UnmapBuffer(data->Name(), kGlesBufferArray);
    return values;
}

// A mesh's streams on the device: bind-pose vertices (position, normal, tangent), bone data of the
// influence count, and a destination of the written size.
struct SkinnedMeshBuffers
{
    // Fills all three buffers. The bone stream is laid out by influence count: one influence is a
    // bare 4-byte index, while two or four are the weights followed by the indices, 16 or 32 bytes
    // per vertex.
    SkinnedMeshBuffers(GfxDeviceGLES& device, int influences, uint32_t mask) : device(device)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            const float f = float(v);
            // The tangent's fourth component alternates between -1 and 1, so a value taken from a
            // neighbouring vertex is noticed.
            source.push_back(SourceVertex{{f, 1.0f - f, 0.5f * f}, {0.0f, 0.6f, 0.8f}, {1.0f, 0.0f, 0.0f, v % 2 ? 1.0f : -1.0f}});
        }
        std::vector<uint8_t> bones;
        for (int v = 0; v < kVertices; ++v)
        {
            const Influence in = InfluenceOf(v, influences);
            const size_t before = bones.size();
            if (influences == 1)
                bones.resize(before + 4), std::memcpy(&bones[before], &in.index[0], 4);
            else
            {
                bones.resize(before + size_t(influences) * 8);
                std::memcpy(&bones[before], in.weight, size_t(influences) * 4);
                std::memcpy(&bones[before + size_t(influences) * 4], in.index, size_t(influences) * 4);
            }
        }
        // Position takes 3 floats, a normal 3 more and a tangent 4: mask 0x83 gives 10, 0x81 gives
        // 7 and 0x03 gives 6. The source stride and the destination size both follow from this.
        floatsPerVertex = 3 + (mask & 2 ? 3 : 0) + (mask & 0x80 ? 4 : 0);
        // The bind-pose stream packs position, then normal and tangent as the channels ask.
        std::vector<float> packed;
        for (const SourceVertex& v : source)
        {
            packed.insert(packed.end(), v.position, v.position + 3);
            if (mask & 2)
                packed.insert(packed.end(), v.normal, v.normal + 3);
            if (mask & 0x80)
                packed.insert(packed.end(), v.tangent, v.tangent + 4);
        }
        sourceBuffer = device.MakeVertexBuffer();
        device.UpdateVertexBufferData(sourceBuffer, 0, 0, packed.size() * 4, packed.data(), 0);
        boneBuffer = device.MakeVertexBuffer();
        device.UpdateVertexBufferData(boneBuffer, 0, 0, bones.size(), bones.data(), 0);
        destination = device.MakeVertexBuffer();
        // Filling the destination with -7 makes it visible whether skinning has written to it yet.
        const std::vector<float> marker(size_t(kVertices) * floatsPerVertex, -7.0f);
        device.UpdateVertexBufferData(destination, 3, 0, marker.size() * 4, marker.data(), 0);
    }
    // Uses the device reference, so a mesh must be destroyed before its device; the tests declare
    // it after the DeviceScope.
    ~SkinnedMeshBuffers()
    {
        device.DropVertexBuffer(sourceBuffer);
        device.DropVertexBuffer(boneBuffer);
        device.DropVertexBuffer(destination);
    }
    VertexStreamSource Source() const { return VertexStreamSource{sourceBuffer, uint32_t(floatsPerVertex * 4), 0}; }

    GfxDeviceGLES& device;
    std::vector<SourceVertex> source;
    size_t floatsPerVertex = 0;
    VertexBuffer* sourceBuffer = nullptr;
    VertexBuffer* boneBuffer = nullptr;
    VertexBuffer* destination = nullptr;
};

// Caps that steer a pose buffer of kBones bones to each method.
void SteerTo(int kind)
{
    GlesCaps& caps = GetGraphicsCaps().gles;
    // The 5 bones round up to 8, which no longer fit into 2. For the uniform method the device's
    // own limit stays in place.
    if (kind != kTFMethodUniforms)
        caps.maxVertexUniformComponents = 64; // (16 - 10) / 3 = 2 bones
    // With uniforms too small and this off, the texture is the only method left.
    caps.useUniformBufferSkinning = kind == kTFMethodUniformBuffer;
}
} // namespace

// Skins seven vertices on the GPU for each listed combination of method, influence count and
// channels, and compares every written float with the CPU result.
TEST(GpuSkinningOnMesa, SkinnedVerticesReadBackEqualTheCpuReference)
{
    struct Case
    {
        int kind;
        int influences;
        uint32_t mask;
    };
    const Case cases[] = {
        {kTFMethodUniforms, 4, 0x83},      {kTFMethodUniforms, 2, 0x03}, {kTFMethodUniforms, 1, 0x01},
        {kTFMethodUniformBuffer, 4, 0x83}, {kTFMethodUniformBuffer, 1, 0x03},
        {kTFMethodTexture, 4, 0x83},       {kTFMethodTexture, 2, 0x81},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " influences " << c.influences << " mask " << c.mask);
        // Each case gets its own device, because SteerTo changes the caps and does not put them
        // back.
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        ASSERT_TRUE(GetGraphicsCaps().gles.hasTransformFeedback);
        GfxDeviceGLES& device = scope.Device();
        SteerTo(c.kind);
        // Covers buffer creation, program building and the draw, so a message logged by any of
        // them fails the check at the end.
        LogCapture log;
        SkinnedMeshBuffers mesh(device, c.influences, c.mask);
        std::vector<Matrix4x4f> bones;
        for (int b = 0; b < kBones; ++b)
            bones.push_back(BoneMatrix(b));
        SkinPoseBuffer* poses = device.MakeSkinPoseBuffer();
        ASSERT_NE(poses, nullptr);
        device.WriteSkinPoses(poses, bones.data(), kBones);
        EXPECT_EQ(poses->BoneCount(), 8);
        // Confirms that the steering worked; otherwise a case could pass while running a different
        // method than it names.
        ASSERT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(poses)->m_Method->Kind(), c.kind);
        EXPECT_TRUE(device.RunGpuSkinning(mesh.Source(), mesh.boneBuffer, poses, mesh.destination, kVertices,
                                          c.influences, c.mask, true));
        EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
        const std::vector<float> expected = Reference(mesh.source, c.influences, c.mask);
        // Seven vertices with mask 0x83 give 70 floats to read.
        const std::vector<float> actual = ReadFloats(scope.Api(), mesh.destination, expected.size());
        // The texture method's sampler has the vertex stage's default (low) precision, so its
        // matrices arrive with about half-float accuracy.
        const float absolute = c.kind == kTFMethodTexture ? 2e-3f : 1e-4f;
        const float relative = c.kind == kTFMethodTexture ? 1e-3f : 1e-5f;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], absolute + relative * std::fabs(expected[i])) << "float " << i;
        EXPECT_EQ(log.All(), "");
        device.DropSkinPoseBuffer(poses);
    }
}

// Queues two jobs without a flush, then a third with one, and watches the program count, the queue
// and the destination buffers.
TEST(GpuSkinningOnMesa, JobsWaitForAFlushAndEqualKeysShareAProgram)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    // The first two need the same program; the third differs from them only in its influence
    // count.
    SkinnedMeshBuffers first(device, 2, 0x03), second(device, 2, 0x03), four(device, 4, 0x03);
    std::vector<Matrix4x4f> bones;
    for (int b = 0; b < kBones; ++b)
        bones.push_back(BoneMatrix(b));
    SkinPoseBuffer* poses = device.MakeSkinPoseBuffer();
    device.WriteSkinPoses(poses, bones.data(), kBones);

    EXPECT_TRUE(device.RunGpuSkinning(first.Source(), first.boneBuffer, poses, first.destination, kVertices, 2, 0x03, false));
    EXPECT_TRUE(device.RunGpuSkinning(second.Source(), second.boneBuffer, poses, second.destination, kVertices, 2, 0x03, false));
    EXPECT_EQ(device.Skinning().ProgramCount(), 1u) << "same channels, influences, method and bones";
    EXPECT_EQ(device.Skinning().QueuedJobCount(), 2u);
    EXPECT_EQ(ReadFloats(scope.Api(), first.destination, 1)[0], -7.0f) << "nothing drawn before a flush";

    // The flush asked for here also runs the two jobs queued before. All three use the same pose
    // buffer, so it has to live until this point.
    EXPECT_TRUE(device.RunGpuSkinning(four.Source(), four.boneBuffer, poses, four.destination, kVertices, 4, 0x03, true));
    EXPECT_EQ(device.Skinning().ProgramCount(), 2u) << "another influence count";
    EXPECT_EQ(device.Skinning().QueuedJobCount(), 0u);
    // All three destinations are checked, since an empty queue alone doesn't show that the earlier
    // jobs were drawn.
    for (SkinnedMeshBuffers* mesh : {&first, &second, &four})
    {
        const int influences = mesh == &four ? 4 : 2;
        const std::vector<float> expected = Reference(mesh->source, influences, 0x03);
        const std::vector<float> actual = ReadFloats(scope.Api(), mesh->destination, expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "float " << i;
    }
    device.DropSkinPoseBuffer(poses);
}

// Writes changing bone counts into one pose buffer. The method is replaced only when the new count
// doesn't fit, so the steps depend on their order.
TEST(GpuSkinningOnMesa, AMethodThatCannotHoldTheNewCountIsReplaced)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GetGraphicsCaps().gles.maxVertexUniformComponents = 1024; // uniforms hold up to 81 bones
    GetGraphicsCaps().gles.useUniformBufferSkinning = false;
    // Holds more matrices than the largest step reads, repeating the five test bones.
    std::vector<Matrix4x4f> bones(96);
    for (int b = 0; b < 96; ++b)
        bones[size_t(b)] = BoneMatrix(b % kBones);
    SkinPoseBuffer* poses = device.MakeSkinPoseBuffer();
    auto* buffer = static_cast<TransformFeedbackSkinPoseBuffer*>(poses);
    struct Step
    {
        int bones;
        int rounded;
        int kind;
    };
    // 24 and 32 bones fit into uniforms and 88 do not, which brings in the texture as uniform
    // buffers are off. The last 16 would fit into uniforms again, but the texture holds them too
    // and stays.
    for (const Step& step : {Step{20, 24, kTFMethodUniforms}, Step{30, 32, kTFMethodUniforms},
                             Step{88, 88, kTFMethodTexture}, Step{10, 16, kTFMethodTexture}})
    {
        SCOPED_TRACE(step.bones);
        device.WriteSkinPoses(poses, bones.data(), step.bones);
        EXPECT_EQ(poses->BoneCount(), step.rounded);
        EXPECT_EQ(buffer->m_Method->Kind(), step.kind) << "a method that still fits is kept";
    }
    device.DropSkinPoseBuffer(poses);
}
