#pragma once
// The runtime shader model: a Tintlore::RuntimeShader holds subshaders (most preferred first),
// each holding reference-counted passes that subshaders may share. This module answers what the
// engine reads from them: which subshader serves each render path and overall, the render queue,
// projector and batching settings from tags, a pass's light mode, which passes and subshaders the
// device keeps, and the hash of the property values a pass state depends on.
//
// Threads: main thread only; no locks.
// Failures: unknown queue names and light modes are reported and fall back to their defaults;
// unsupported passes are reported on the console and removed.

#include "Runtime/Rendering/Shaders/PassState.h"
#include "Runtime/Rendering/Shaders/ShaderProgram.h"
#include "Services/Containers/DynamicArray.h"
#include "Runtime/Tintlore/ShaderKeywords.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct GlobalShaderState;

namespace Tintlore
{
class PropertySheet;

enum LightMode
{
    kLightModeAlways = 0,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrepassBase,
    kLightModePrepassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeDeferred,
    kLightModeMeta,
    kLightModeCount
};

enum RenderPath
{
    kRenderPathVertex = 0,
    kRenderPathVertexLightmapped = 1,
    kRenderPathForward = 2,
    kRenderPathLightPrepass = 3,
    kRenderPathDeferred = 4,
    kRenderPathCount = 5,
    kRenderPathNone = 5,
};

enum PassKind
{
    kPassNormal = 0,
    kPassGrab = 2,
};

// Tag ids fixed by the tag map's built-ins.
enum BuiltinShaderTag
{
    kTagLightMode = 0,
    kTagTrue = 6,
    kTagQueue = 7,
    kTagRequireOptions = 8,
    kTagForceNoShadowCasting = 9,
    kTagIgnoreProjector = 10,
    kTagShadowSupport = 11,
};

typedef std::map<ShaderTagID, ShaderTagID> ShaderTags;

RenderPath RenderPathOfLightMode(int lightMode);
const char* LightModeName(int lightMode);

class Pass
{
public:
    explicit Pass(PassKind kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { ++m_RefCount; }
    // Destroys the pass when the last subshader lets go of it.
    void Release();
    int RefCount() const { return m_RefCount; }

    // Grab passes: whether the device can grab; normal passes: vertex and fragment programs and
    // the blend the state asks for.
    bool IsSupported() const;
    void ParseLightModeTags();
    // Normal passes apply their state and answer the vertex stage's channel bindings; grab
    // passes copy the current camera's target and bind the copy (ShaderGrabPass.h), answering null.
    const ChannelBindingMask* Apply(int32_t key, const PropertySheet* properties, const GlobalShaderState* globals,
                                    const void* shader);
    bool HasShadowVariants() const { return state.HasShadowVariants(); }
    // MurmurHash2A of the pass's address, the keyword set and the parameter values of the
    // variants the keyword set selects: what shadow rendering sorts casters by.
    uint32_t ShadowStateHash(const ShaderKeywordSet& keywords, const PropertySheet* properties,
                             const GlobalShaderState* globals);

    PassState state;

    int lightMode = kLightModeAlways;
    std::string name;
    PassKind kind;
    int requiresSoftVegetation = 0;
    ShaderTags tags;
    int32_t grabTextureName = -1;
    // The names the pass's state and programs read, sorted, with the bytes their values take.
    GpuUsedNames usedProperties;

private:
    ~Pass() = default;
    int m_RefCount = 1;
};

class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // Takes the caller's reference on `pass`.
    void AddPass(Pass* pass);
    // A copy for a fallback: the same passes (shared), tags, LOD and shadow settings.
    SubShader* Clone() const;
    void CollectPassesByName(const std::string& passName, std::vector<Pass*>& out) const;
    // False when the subshader cannot run at all.
    bool RemoveUnsupportedPasses();
    int FindShadowCasterPass() const;
    void EvaluateTags();

    int PassCount() const { return static_cast<int>(passes.size()); }

    std::vector<Pass*> passes;
    ShaderTags tags;
    int lod = 0;
    int renderPathMask = 0;
    bool hasForwardAdd = false;
    bool forwardAddNeedsShadows = false;
    bool usesLitPath = false;
    bool castsShadows = true;
    int shadowCasterPass = -1;
    int queue = -1;

private:
    void RemovePassAt(size_t index);
};

class RuntimeShader
{
public:
    RuntimeShader();
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    void ComputeSelection();
    // The tag's value id in the active subshader (or the first subshader that has it); -1 when none.
    ShaderTagID FindTag(ShaderTagID tag, bool onlyActive) const;
    int SubShaderQueue(int subShaderIndex) const;
    void RemoveUnsupportedSubShaders();
    // A new sheet (one reference, released under kMemShader) holding a copy of the defaults;
    // its contents use `label`.
    PropertySheet* CreatePropertySheet(MemoryLabel label) const;
    // Every pass of every subshader makes its device state objects for the key.
    void PrepareStateObjects(int32_t key, const PropertySheet* properties, const GlobalShaderState* globals);

    std::vector<SubShader*> subShaders;
    int32_t pathSubShader[kRenderPathCount];
    int32_t activeSubShader = 0;
    int32_t queue = 2000;
    int32_t lod = -1;
    bool ignoreProjector = false;
    // The active subshader's tag "ForceNoSixSided" = "true": a six-pass sky shader drawn on the
    // sphere rather than a face per pass.
    bool forbidsSixSided = false;
    int32_t disableBatching = 0;
    bool hasLitPaths = false;
    dynamic_array<int32_t> stateProperties;
    PropertySheet* defaultProperties = nullptr;
    std::string customEditor;
    std::string fallbackName;
    struct Dependency
    {
        std::string name;
        std::string shaderName;
    };
    std::vector<Dependency> dependencies;
};

// Queue names ("Transparent", "Geometry-100", "AlphaTest 5") to render queues; false when the
// text names no queue.
bool ParseQueueName(const std::string& text, int32_t& queue);
std::string ToUpperCopy(const std::string& text);
void ToUpperInPlace(std::string& text);

// The global maximum subshader LOD (initially the largest int).
int GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int lod);

// The runtime shader of the error shader: what passes draw with when no variant fits.
RuntimeShader* GetDefaultRuntimeShader();
void SetDefaultRuntimeShader(RuntimeShader* shader);

// The name of the shader being parsed; messages of the shader system print it.
const std::string& CurrentShaderName();
void SetCurrentShaderName(const std::string& name);

// MurmurHash2A (seed 0x9747b28c) of the float values of `names` read through the sheet, the global
// sheet and the device's built-ins; 0 for no names.
uint32_t PropertyValuesHash(const int32_t* names, size_t count, const PropertySheet* properties,
                            const GlobalShaderState* global);
} // namespace Tintlore
