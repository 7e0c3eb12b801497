#pragma once
// GlslGpuProgramGLES: a GPU program built from one GLSL text with "#ifdef VERTEX" / "#ifdef
// FRAGMENT" (and geometry, hull, domain) sections around a shared part. The stages are fitted to
// the device, compiled, linked with the engine's attribute names at fixed locations, and the
// linked program's uniforms and samplers are reflected into the creation record's parameters.
//
// Failures never throw: the program keeps its unsupported flag and a program name of 0 (or -1
// after a failed link), with the reason on the console. Threads: the GL context's thread.

#include "Runtime/Device/GpuProgram.h"

#include <cstdint>
#include <string>
#include <vector>

class GlesApi;
class ShaderPropertyBlock;

// One 16-byte slot per uniform location holding the vector last sent; all bytes 0xFF until
// written, with an "unset" flag so that an all-ones NaN is still sent the first time.
struct UniformCache
{
    struct Entry
    {
        uint32_t words[4];
        bool set;
    };
    std::vector<Entry> entries;

    void Create(const GpuProgramParameters& parameters);
    void Free() { std::vector<Entry>().swap(entries); }
};
// Sends `components` floats (as integers when `integer`) to `location` unless the cache holds
// the same bit patterns. Answers whether a GL call was made.
bool SetCachedUniform(GlesApi& api, UniformCache& cache, bool integer, int location, int components,
                      const float* values);

class GlslGpuProgramGLES : public GpuProgram
{
public:
    GlslGpuProgramGLES(const std::string& text, GpuProgramCreationRecord& record);
    ~GlslGpuProgramGLES() override;

    void ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* values) override;
    // A renderer's or a draw's own values over the material's, for the draws until the next
    // apply: textures bound at their sampler's unit, vectors and matrices sent to their uniforms
    // (or written into their uniform block). Names the program lacks, or of another kind, are
    // skipped. Nothing happens unless this program is the one in use.
    void ApplyParameterBlock(GpuProgramParameters& parameters, const ShaderPropertyBlock& block);

    uint32_t ProgramName() const { return m_Program; }
    bool HasTessellation() const { return m_HasStage[4] || m_HasStage[5]; }
    bool HasGeometry() const { return m_HasStage[3]; }
    int GeometryInputTopology() const { return m_GeometryInputTopology; }
    UniformCache& Cache() { return m_Cache; }
    // The parameter list reflected at construction (owned by the creation record's owner).
    const GpuProgramParameters* Parameters() const { return m_Parameters; }

private:
    bool SplitStageSources(const std::string& text, GpuProgramCreationRecord& record);
    bool CompileAndLink(const std::string* sources, GpuProgramCreationRecord& record);

    UniformCache m_Cache;
    const GpuProgramParameters* m_Parameters = nullptr;
    uint32_t m_Shaders[6] = {};
    bool m_HasStage[6] = {};
    uint32_t m_Program = 0;
    int32_t m_GeometryInputTopology = 0;
    int32_t m_PatchVertices = 0;
    // The context generation the names were made in (BufferManagerGLES counts the losses): the
    // names of a lost context are not deleted, a new context may have handed them out again.
    uint32_t m_ContextGeneration = 0;
};

// The level-1 fragment fit: inserts a default float precision after the leading directive
// block when the source declares one (highp when `highp`). Other levels: unchanged.
std::string FitGlslFragmentSource(const std::string& source, int level, bool highp);
// Binds the engine's attribute names found in `vertexSource` and records their channels.
void BindGlslAttributes(GlesApi& api, const std::string& vertexSource, uint32_t program, ChannelBindingMask& mask);
// Registers the active uniforms, samplers, uniform blocks (as constant blocks bound at their
// index), storage blocks (as buffer parameters at their binding, with the atomic counter of the
// same name) and images of a linked, current program.
void ReflectGlslUniforms(GlesApi& api, uint32_t program, GpuProgramParameters& parameters,
                         GpuUsedNames* used = nullptr);
// The name a uniform is registered under: built-in names mapped, "hlslcc_zcmp" dropped.
std::string GlslBuiltinUniformName(const std::string& name);

// The program the last apply made current (null after it was destroyed).
GlslGpuProgramGLES* CurrentGlslProgram();
void SetCurrentGlslProgram(GlslGpuProgramGLES* program);

// Makes CreateGpuProgram build this class for GLSL blobs.
void RegisterGlslProgramBuilder();
