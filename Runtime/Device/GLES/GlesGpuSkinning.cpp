/*
 * Skins vertices on the GPU: they are drawn as points through a generated vertex shader, and
 * transform feedback captures the results in the destination buffer. WritePoses picks a way to
 * pass the bone matrices (uniform array, uniform buffer or float texture) and uploads them. Run
 * finds or builds the matching program and queues a job; RunJobs draws the queue with
 * rasterization off. WritePoses must come before Run, which takes the method and bone count from
 * the pose buffer. Queued jobs hold pointers to the pose buffer, the program and the vertex
 * buffers, so these must live until the queue has run.
 */
#include "Runtime/Device/GLES/GlesGpuSkinning.h"

#include "Runtime/Device/GLES/GlesApi.h"
#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Device/Geometry/VertexData.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cstring>

namespace
{
// These bits choose the shader's inputs, the captured outputs and the offsets in the source
// stream. The three places must treat them alike.
constexpr uint32_t kSkinPosition = 1u << 0, kSkinNormal = 1u << 1, kSkinTangent = 1u << 7;
constexpr int kTexture2D = 2;

// GL ES will not link a drawing program without a fragment shader. Its output goes nowhere, since
// jobs run with rasterizer discard on.
const char kFragmentShader[] =
    "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";

// Uniform vectors left for the matrices: ten are kept for everything else.
int UniformBoneLimit(const GlesCaps& caps) { return (caps.maxVertexUniformComponents / 4 - 10) / 3; }
} // namespace

// ---- methods ----

float* UniformTFMethod::Map(int floatCount)
{
    // Sized exactly, because Bind derives the vector count from it: 8 bones are 24 vec4s. The
    // returned pointer is good until the next Map.
    m_Floats.resize(size_t(std::max(floatCount, 0)), 0.0f);
    return m_Floats.data();
}

void UniformTFMethod::Bind(int location)
{
    // Uniforms belong to the program in use, so the values are sent here and not earlier; RunJob
    // makes the program current first.
    GL_CALL(m_Api, glUniform4fv)(location, GLsizei(m_Floats.size() / 4), m_Floats.data());
}

// Strictly below the limit, as in ChooseTFMethodKind. With 1024 components the limit is (256 - 10)
// / 3 = 82, so 80 bones fit and 88 do not.
bool UniformTFMethod::CanHold(int boneCount) const { return boneCount < UniformBoneLimit(GetGraphicsCaps().gles); }

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer != nullptr)
        m_Buffer->Release();
}

float* UniformBufferTFMethod::Map(int floatCount)
{
    // The previous buffer goes back to the manager and another is acquired, instead of writing
    // over data that an earlier draw may still be reading.
    if (m_Buffer != nullptr)
        m_Buffer->Release();
    // At least one vec4, so that zero bones do not ask for an empty buffer.
    const int bytes = std::max(floatCount, 4) * int(sizeof(float));
    m_Buffer = BufferManagerGLES::Get().Acquire(bytes, kGlesUsageConstant);
    m_Buffer->EnsureStorage(bytes);
    return static_cast<float*>(m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
}

void UniformBufferTFMethod::Upload()
{
    if (m_Buffer == nullptr)
        return;
    // GL does not allow drawing from a buffer that is still mapped, so this has to happen before
    // the job runs.
    m_Buffer->Unmap();
    m_Buffer->MarkWritten();
}

// The location is not needed: the program's block was tied to binding point 0 when it was built.
void UniformBufferTFMethod::Bind(int)
{
    if (m_Buffer != nullptr)
        m_Api.BindUniformBufferBase(0, m_Buffer->Name());
}

void UniformBufferTFMethod::AfterDraw()
{
    if (m_Buffer != nullptr)
        m_Buffer->MarkRendered();
}

bool UniformBufferTFMethod::CanHold(int boneCount) const
{
    const GlesCaps& caps = GetGraphicsCaps().gles;
    // A bone takes 48 bytes, three vec4s of 16. A 16384-byte block therefore holds 341 bones.
    return caps.useUniformBufferSkinning && caps.maxUniformBlockSize / 48 >= boneCount;
}

TextureTFMethod::TextureTFMethod(GlesApi& api) : m_Api(api)
{
    for (uint32_t& texture : m_Textures)
        texture = m_Api.GenTexture(kTexture2D);
}

TextureTFMethod::~TextureTFMethod()
{
    for (uint32_t& texture : m_Textures)
        m_Api.DeleteTexture(&texture);
}

float* TextureTFMethod::Map(int floatCount)
{
    // The array only grows, so its size may exceed the current pose; this count tells Upload how
    // many rows to send.
    m_BoneCount = floatCount / kSkinFloatsPerBone;
    if (m_Floats.size() < size_t(std::max(floatCount, 0)))
        m_Floats.resize(size_t(floatCount), 0.0f);
    return m_Floats.data();
}

void TextureTFMethod::Upload()
{
    if (m_BoneCount <= 0)
        return;
    uint32_t& texture = m_Textures[m_Ring];
    // glTexStorage2D gives storage that cannot be resized, so a larger bone count needs a new
    // texture. Each of the ring's textures grows separately, when its turn comes.
    if (m_Rows[m_Ring] < m_BoneCount)
    {
        m_Api.DeleteTexture(&texture);
        texture = m_Api.GenTexture(kTexture2D);
        m_Api.BindTextureOnUnit(0, texture, kTexture2D);
        GL_CALL(m_Api, glTexStorage2D)(GL_TEXTURE_2D, 1, GL_RGBA32F, 3, m_BoneCount);
        // Float textures cannot be filtered on every device; the shader reads texel centres.
        GL_CALL(m_Api, glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GL_CALL(m_Api, glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_Rows[m_Ring] = m_BoneCount;
    }
    m_Api.BindTextureOnUnit(0, texture, kTexture2D);
    // One row per bone, three RGBA texels wide; each texel is one matrix row as WriteSkinBoneRows
    // laid it out.
    GL_CALL(m_Api, glTexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, 3, m_BoneCount, GL_RGBA, GL_FLOAT, m_Floats.data());
}

void TextureTFMethod::Bind(int) { m_Api.BindTextureOnUnit(0, m_Textures[m_Ring], kTexture2D); }

void TextureTFMethod::AfterDraw()
{
    m_Api.BindTextureOnUnit(0, 0, kTexture2D);
    // The index runs 0, 1, 2, 0, so the next upload goes to a different texture from the one just
    // drawn with.
    m_Ring = (m_Ring + 1) % 3;
}

bool TextureTFMethod::CanHold(int boneCount) const { return GetGraphicsCaps().maxTextureSize >= boneCount; }

// ---- pure parts ----

int RoundSkinBoneCount(int boneCount) { return (boneCount + 7) & ~7; }

// Tries plain uniforms, then a uniform block, then the texture, which is the fallback and is not
// checked here. With 1024 uniform components 80 bones use uniforms; 88 use a block if that is
// enabled and 88 * 48 = 4224 bytes fit.
int ChooseTFMethodKind(int boneCount, const GlesCaps& caps)
{
    if (UniformBoneLimit(caps) > boneCount)
        return kTFMethodUniforms;
    if (caps.useUniformBufferSkinning && caps.maxUniformBlockSize / 48 >= boneCount)
        return kTFMethodUniformBuffer;
    return kTFMethodTexture;
}

// Packs the four values into separate bit ranges: channels below bit 16, influences from 16,
// method from 19, bone count from 25. Mask 0x83, 4 influences, method number 0 and 80 bones give
// 0xA0040083. A value outgrowing its range would run into the next one.
uint64_t SkinningProgramKey(uint32_t channelMask, int influences, int methodKind, int boneCount)
{
    // In 64 bits: bone counts of 128 and more would wrap a 32-bit term onto a smaller count's key,
    // and that program's bone array is too short.
    return uint64_t(channelMask) + (uint64_t(influences) << 16) + (uint64_t(methodKind) << 19) +
           (uint64_t(boneCount) << 25);
}

void WriteSkinBoneRows(float* destination, const Matrix4x4f* bones, int boneCount)
{
    for (int b = 0; b < boneCount; ++b)
    {
        const float* m = bones[b].GetPtr();
        float* out = destination + size_t(b) * kSkinFloatsPerBone;
        // The source is stored by columns and the output by rows, so the x translation moves from
        // m[12] to out[3]. The fourth row is not written; the shader adds it as (0, 0, 0, 1).
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                out[row * 4 + column] = m[column * 4 + row];
    }
}

std::string GenerateSkinningVertexShader(int boneCount, int influences, uint32_t channelMask, int methodKind)
{
    // Attribute locations are fixed at 0 position, 2 normal, 3 tangent, 4 bone indices and 5
    // weights. RunJob feeds the same numbers, so change both together.
    const bool normal = (channelMask & kSkinNormal) != 0, tangent = (channelMask & kSkinTangent) != 0;
    std::string s;
    s += "#version 300 es\n\nconst int max_bone_count = ";
    s += std::to_string(boneCount);
    s += ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst highp float half_texel = "
         "0.5 * max_bone_count_inv; \nlayout(location=";
    s += "0";
    s += ") in vec3 in_vertex;\n";
    if (normal)
        s += "layout(location=2) in vec3 in_normal;\n";
    if (tangent)
        s += "layout(location=3) in vec4 in_tangent;\n";
    // Any count other than 2 or 4 is treated as one bone per vertex with no weights, the same
    // split RunJob makes for the bone stream.
    if (influences == 2)
        s += "layout(location=4) in ivec2 in_boneIndices;\nlayout(location=5) in vec2  in_boneWeights;\n";
    else if (influences == 4)
        s += "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n";
    else
        s += "layout(location=4) in int in_boneIndices;\n";
    s += "out vec3 out_pos;\n";
    if (normal)
        s += "out vec3 out_normal;\n";
    if (tangent)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    if (methodKind == kTFMethodUniformBuffer)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (methodKind == kTFMethodTexture)
        s += "uniform sampler2D bones;\n";
    else
        s += "uniform vec4 bones[max_bone_count*3];\n";
    // Whatever the storage, GET_MATRIX yields the same matrix, so the code after it is shared. The
    // texture form samples texel centres: 0.166, 0.5 and 0.833 across the three texels, and (idx +
    // 0.5) / count down the rows, so bone 3 of 8 reads at 0.4375.
    s += "#define GET_MATRIX(idx) ";
    if (methodKind == kTFMethodUniformBuffer)
        s += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (methodKind == kTFMethodTexture)
        s += "mat4("
             "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        s += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (influences == 2 || influences == 4)
    {
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        // Bones after the first are fetched only for a positive weight, which saves reading
        // matrices that add nothing.
        s += "\tif(in_boneWeights[1] > 0.0)\n";
        s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (influences == 4)
        {
            s += "\tif(in_boneWeights[2] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            s += "\tif(in_boneWeights[3] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    // The vector stands on the left because GET_MATRIX puts the bone's rows into the matrix
    // columns; each output component is then the product of the position with one row.
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 keeps the bone's translation out of directions. The tangent's own w is passed
    // through unchanged.
    if (normal)
        s += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangent)
        s += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}

// ---- the device part ----

void GlesGpuSkinning::WritePoses(TransformFeedbackSkinPoseBuffer& buffer, const Matrix4x4f* bones, int count)
{
    // Rounding to multiples of 8 lets nearby counts share a program: 33 to 40 bones all become 40.
    // A negative count becomes 0.
    const int rounded = RoundSkinBoneCount(std::max(count, 0));
    // A method is kept for as long as it can hold the count, even if the choice below would now
    // prefer another kind.
    if (rounded != buffer.m_BoneCount && buffer.m_Method != nullptr && !buffer.m_Method->CanHold(rounded))
    {
        delete buffer.m_Method;
        buffer.m_Method = nullptr;
    }
    buffer.m_BoneCount = rounded;
    if (buffer.m_Method == nullptr)
    {
        switch (ChooseTFMethodKind(rounded, GetGraphicsCaps().gles))
        {
        case kTFMethodUniforms: buffer.m_Method = new UniformTFMethod(m_Api); break;
        case kTFMethodUniformBuffer: buffer.m_Method = new UniformBufferTFMethod(m_Api); break;
        default: buffer.m_Method = new TextureTFMethod(m_Api); break;
        }
    }
    float* out = buffer.m_Method->Map(rounded * kSkinFloatsPerBone);
    // Mapping can fail and give null, and then nothing is written. The smaller count is used
    // because the caller's array has only that many matrices, not the rounded number.
    if (out != nullptr && bones != nullptr)
        WriteSkinBoneRows(out, bones, std::min(rounded, count));
    // Runs even when nothing was written, since a mapped uniform buffer still has to be unmapped.
    buffer.m_Method->Upload();
}

const GlesGpuSkinning::Program* GlesGpuSkinning::FindOrMakeProgram(uint32_t channelMask, int influences,
                                                                   int methodKind, int boneCount)
{
    const uint64_t key = SkinningProgramKey(channelMask, influences, methodKind, boneCount);
    const auto found = m_Programs.find(key);
    if (found != m_Programs.end())
        return &found->second;

    // One fragment shader serves all the programs, so it is compiled at first need and kept. After
    // a failure the name is 0 and the next call tries again.
    if (m_FragmentShader == 0)
    {
        m_FragmentShader = m_Api.CreateShader(kGlesStageFragment, kFragmentShader);
        if (!m_Api.CheckShader(&m_FragmentShader))
        {
            m_FragmentShader = 0;
            ConsolePrintf("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return nullptr;
        }
    }
    const std::string text = GenerateSkinningVertexShader(boneCount, influences, channelMask, methodKind);
    uint32_t vertex = m_Api.CreateShader(kGlesStageVertex, text.c_str());
    if (!m_Api.CheckShader(&vertex))
    {
        ConsolePrintf("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    uint32_t program = m_Api.CreateProgram(vertex, 0, 0, 0, m_FragmentShader);
    const char* varyings[3];
    int varyingCount = 0;
    if (channelMask & kSkinPosition)
        varyings[varyingCount++] = "out_pos";
    if (channelMask & kSkinNormal)
        varyings[varyingCount++] = "out_normal";
    if (channelMask & kSkinTangent)
        varyings[varyingCount++] = "out_tangent";
    // Captured outputs take effect at linking, so they are named before it. Interleaved in this
    // order, they make the destination vertex position, then normal, then tangent, without gaps.
    GL_CALL(m_Api, glTransformFeedbackVaryings)(program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    m_Api.LinkProgram(program);
    if (!m_Api.CheckProgram(&program))
    {
        m_Api.DeleteShader(&vertex);
        ConsolePrintf("ERROR: Unable to link Transform Feedback shader!\n");
        return nullptr;
    }
    Program record;
    record.program = program;
    record.vertexShader = vertex;
    if (methodKind == kTFMethodUniformBuffer)
    {
        record.location = int(GL_CALL(m_Api, glGetUniformBlockIndex)(program, "MtxBlock"));
        // Binding point 0 is where UniformBufferTFMethod::Bind puts its buffer.
        GL_CALL(m_Api, glUniformBlockBinding)(program, GLuint(record.location), 0);
    }
    else
    {
        record.location = GL_CALL(m_Api, glGetUniformLocation)(program, "bones");
        if (methodKind == kTFMethodTexture)
        {
            // glUniform1i writes to the program in use, so it is made current first. The sampler
            // reads unit 0, the one TextureTFMethod binds to.
            m_Api.UseProgram(program, false);
            GL_CALL(m_Api, glUniform1i)(record.location, 0);
        }
    }
    return &m_Programs.emplace(key, record).first->second;
}

bool GlesGpuSkinning::Run(const VertexStreamSource& source, VertexBuffer* boneData, TransformFeedbackSkinPoseBuffer& poses,
                          VertexBuffer* destination, int vertexCount, int influences, uint32_t channelMask, bool flush)
{
    // A pose buffer without a method still gets a program, of the uniform kind, but RunJob then
    // skips the job.
    const int kind = poses.m_Method != nullptr ? poses.m_Method->Kind() : kTFMethodUniforms;
    const Program* program = FindOrMakeProgram(channelMask, influences, kind, poses.m_BoneCount);
    if (program == nullptr)
        return false;
    // The job only refers to the pose buffer and reads it when it runs, so writing new poses
    // before then changes the result. Without flush it waits for a later call that flushes, or for
    // RunJobs.
    m_Jobs.emplace(program->program,
                   Job{program, source, boneData, &poses, destination, vertexCount, influences, channelMask});
    if (flush)
        RunJobs();
    return true;
}

void GlesGpuSkinning::RunJobs()
{
    m_Api.Enable(kGlesCapRasterizerDiscard);
    for (const auto& [name, job] : m_Jobs)
        RunJob(job);
    m_Jobs.clear();
    // Must be switched off again, or later ordinary draws would produce no pixels.
    m_Api.Disable(kGlesCapRasterizerDiscard);
    if (GetGraphicsCaps().gles.maxUniformBufferBindings > 0)
        m_Api.BindUniformBufferBase(0, 0);
    // Empties the capture slot, so the last destination can be used as a vertex source.
    m_Api.BindTransformFeedbackBufferBase(0, 0);
}

void GlesGpuSkinning::RunJob(const Job& job)
{
    auto* destination = static_cast<VertexBufferGLES*>(job.destination);
    auto* source = static_cast<VertexBufferGLES*>(job.source.buffer);
    auto* bones = static_cast<VertexBufferGLES*>(job.boneData);
    // An incomplete job is skipped without a message, although Run has already returned true for
    // it.
    if (destination == nullptr || destination->Data() == nullptr || source == nullptr || source->Data() == nullptr ||
        bones == nullptr || bones->Data() == nullptr || job.poses->m_Method == nullptr || job.vertexCount <= 0)
        return;
    // The destination needs storage of its full size before it can receive captured data.
    destination->Data()->EnsureStorage(int(destination->Size()));
    m_Api.BindTransformFeedbackBufferBase(0, destination->Data()->Name());
    // Has to come before Bind, which for the uniform method writes into the current program.
    m_Api.UseProgram(job.program->program, false);
    job.poses->m_Method->Bind(job.program->location);

    // The bind-pose stream: position, then normal and tangent as the channels ask.
    const uint32_t sourceName = source->Data()->Name();
    const int stride = int(job.source.stride);
    // One bit per attribute fed by this job; the loop below turns off the rest.
    uint32_t used = 1u << 0;
    m_Api.SetVertexAttribute(0, sourceName, 0, 3, kChannelFormatFloat, stride, nullptr);
    // The position takes three floats, 12 bytes. The tangent therefore starts at 24 after a
    // normal, or at 12 without one.
    int offset = 12;
    if (job.channelMask & kSkinNormal)
    {
        m_Api.SetVertexAttribute(2, sourceName, 0, 3, kChannelFormatFloat, stride, reinterpret_cast<const void*>(uintptr_t(offset)));
        used |= 1u << 2;
        offset += 12;
    }
    if (job.channelMask & kSkinTangent)
    {
        m_Api.SetVertexAttribute(3, sourceName, 0, 4, kChannelFormatFloat, stride, reinterpret_cast<const void*>(uintptr_t(offset)));
        used |= 1u << 3;
    }
    // The bone stream: weights then integer indices (a lone index for one influence).
    const uint32_t boneName = bones->Data()->Name();
    constexpr int kIntegerAttribute = 2, kIntegerFormat = 4;
    if (job.influences == 4 || job.influences == 2)
    {
        // Each influence takes a 4-byte weight and a 4-byte index. Four influences give a stride
        // of 32 with the indices at 16; two give 16 and 8.
        const int n = job.influences, boneStride = n * 8;
        m_Api.SetVertexAttribute(5, boneName, 0, n, kChannelFormatFloat, boneStride, nullptr);
        m_Api.SetVertexAttribute(4, boneName, kIntegerAttribute, n, kIntegerFormat, boneStride,
                                 reinterpret_cast<const void*>(uintptr_t(n * 4)));
        used |= (1u << 4) | (1u << 5);
    }
    else
    {
        m_Api.SetVertexAttribute(4, boneName, kIntegerAttribute, 1, kIntegerFormat, 4, nullptr);
        used |= 1u << 4;
    }
    const int attributes = std::min(GetGraphicsCaps().gles.maxVertexAttributes, int(GlesApi::kMaxAttributes));
    // Attributes left on by earlier draws could point at buffers too short for this vertex count.
    // Attribute 0 is always in use here, so the loop starts at 1.
    for (int attribute = 1; attribute < attributes; ++attribute)
        if ((used & (1u << attribute)) == 0)
            m_Api.DisableVertexAttribute(attribute);

    // Points give exactly one captured record per vertex, in order, so vertex i of the source
    // becomes vertex i of the destination. The mode must match the one in the draw call.
    GL_CALL(m_Api, glBeginTransformFeedback)(GL_POINTS);
    GL_CALL(m_Api, glDrawArrays)(GL_POINTS, 0, job.vertexCount);
    GL_CALL(m_Api, glEndTransformFeedback)();
    job.poses->m_Method->AfterDraw();
    destination->Data()->MarkWritten();
}

void GlesGpuSkinning::DestroySkinningPrograms(bool contextLost)
{
    // Queued jobs point at entries of m_Programs, so they go before the programs do.
    m_Jobs.clear();
    // After a context loss the GL names are already gone, so they are only forgotten.
    // FindOrMakeProgram builds them again on demand.
    if (!contextLost)
    {
        m_Api.DeleteShader(&m_FragmentShader);
        for (auto& [key, program] : m_Programs)
        {
            m_Api.DeleteProgram(&program.program);
            m_Api.DeleteShader(&program.vertexShader);
        }
    }
    m_FragmentShader = 0;
    m_Programs.clear();
}
