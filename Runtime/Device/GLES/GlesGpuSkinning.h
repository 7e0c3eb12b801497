#pragma once
// GPU skinning on OpenGL ES 3 class devices through transform feedback: a generated vertex shader
// reads the bind-pose vertices with their bone indices and weights, multiplies them by the bone
// matrices and writes skinned positions, normals and tangents straight into the destination
// vertex buffer, with rasterization off.
//
// Bone matrices reach the shader one of three ways (TFMethod): plain uniforms (kind 0), a uniform
// buffer (kind 1) or a float texture cycling through a ring of three (kind 2), chosen from the
// bone count and the device limits. One program per (channels, influences, method kind, bone
// count), generated once; jobs queue per program and run together at a flush.
//
// Threads: the thread owning the GL context only; the program cache and the queue are unlocked.
// Failures: a shader that does not compile or link prints its line to the console and the job is
// not queued (the destination keeps its contents).

#include "Runtime/Device/GfxDevice.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GlesApi;
class DataBufferGLES;
struct GlesCaps;

enum TFMethodKind : int
{
    kTFMethodUniforms = 0,
    kTFMethodUniformBuffer = 1,
    kTFMethodTexture = 2,
};

// Per bone 12 floats: the first three rows of its matrix, row by row.
constexpr int kSkinFloatsPerBone = 12;

class TFMethod
{
public:
    virtual ~TFMethod() = default;
    // Where the caller writes `floatCount` floats.
    virtual float* Map(int floatCount) = 0;
    // Makes the written floats available to the GPU.
    virtual void Upload() = 0;
    // Binds the bone data for a draw with the program in use (uniform location or block index).
    virtual void Bind(int location) = 0;
    virtual void AfterDraw() = 0;
    virtual bool CanHold(int boneCount) const = 0;
    virtual int Kind() const = 0;
};

class UniformTFMethod : public TFMethod
{
public:
    explicit UniformTFMethod(GlesApi& api) : m_Api(api) {}
    float* Map(int floatCount) override;
    void Upload() override {}
    void Bind(int location) override;
    void AfterDraw() override {}
    bool CanHold(int boneCount) const override;
    int Kind() const override { return kTFMethodUniforms; }

private:
    GlesApi& m_Api;
    std::vector<float> m_Floats;
};

class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(GlesApi& api) : m_Api(api) {}
    ~UniformBufferTFMethod() override;
    float* Map(int floatCount) override;
    void Upload() override;
    void Bind(int location) override;
    void AfterDraw() override;
    bool CanHold(int boneCount) const override;
    int Kind() const override { return kTFMethodUniformBuffer; }

private:
    GlesApi& m_Api;
    DataBufferGLES* m_Buffer = nullptr;
};

class TextureTFMethod : public TFMethod
{
public:
    explicit TextureTFMethod(GlesApi& api);
    ~TextureTFMethod() override;
    float* Map(int floatCount) override;
    void Upload() override;
    void Bind(int location) override;
    void AfterDraw() override;
    bool CanHold(int boneCount) const override;
    int Kind() const override { return kTFMethodTexture; }
    int RingIndex() const { return m_Ring; }

private:
    GlesApi& m_Api;
    uint32_t m_Textures[3] = {};
    int m_Rows[3] = {};
    int m_Ring = 0;
    int m_BoneCount = 0;
    std::vector<float> m_Floats;
};

class TransformFeedbackSkinPoseBuffer : public SkinPoseBuffer
{
public:
    int BoneCount() const override { return m_BoneCount; }
    ~TransformFeedbackSkinPoseBuffer() override { delete m_Method; }

    int m_BoneCount = 0;
    TFMethod* m_Method = nullptr;
};

// The requested bone count rounded up to a multiple of 8.
int RoundSkinBoneCount(int boneCount);
// The method a pose buffer of `boneCount` (already rounded) bones gets on a device with `caps`.
int ChooseTFMethodKind(int boneCount, const GlesCaps& caps);
// The program cache key of a skinning draw.
uint64_t SkinningProgramKey(uint32_t channelMask, int influences, int methodKind, int boneCount);
// The generated vertex shader (channel bit 0 position, 1 normal, 7 tangent; influences 1, 2, 4).
std::string GenerateSkinningVertexShader(int boneCount, int influences, uint32_t channelMask, int methodKind);
// Writes `boneCount` column-major 4x4 matrices as three rows each.
void WriteSkinBoneRows(float* destination, const Matrix4x4f* bones, int boneCount);

// The device's skinning programs and queued jobs.
class GlesGpuSkinning
{
public:
    explicit GlesGpuSkinning(GlesApi& api) : m_Api(api) {}
    ~GlesGpuSkinning() { DestroySkinningPrograms(false); }

    void WritePoses(TransformFeedbackSkinPoseBuffer& buffer, const Matrix4x4f* bones, int count);
    bool Run(const VertexStreamSource& source, VertexBuffer* boneData, TransformFeedbackSkinPoseBuffer& poses,
             VertexBuffer* destination, int vertexCount, int influences, uint32_t channelMask, bool flush);
    // Deletes the shared fragment shader and every cached program; after a lost context the names
    // died with it and are only forgotten.
    void DestroySkinningPrograms(bool contextLost);

    size_t ProgramCount() const { return m_Programs.size(); }
    size_t QueuedJobCount() const { return m_Jobs.size(); }

private:
    struct Program
    {
        uint32_t program = 0;
        uint32_t vertexShader = 0;
        int location = -1;
    };
    struct Job
    {
        const Program* program;
        VertexStreamSource source;
        VertexBuffer* boneData;
        TransformFeedbackSkinPoseBuffer* poses;
        VertexBuffer* destination;
        int vertexCount;
        int influences;
        uint32_t channelMask;
    };
    const Program* FindOrMakeProgram(uint32_t channelMask, int influences, int methodKind, int boneCount);
    void RunJobs();
    void RunJob(const Job& job);

    GlesApi& m_Api;
    uint32_t m_FragmentShader = 0;
    std::map<uint64_t, Program> m_Programs;
    std::multimap<uint32_t, Job> m_Jobs;
};
