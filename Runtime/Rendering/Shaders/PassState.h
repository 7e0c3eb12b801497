#pragma once
// The render state of a normal pass: blend, depth, raster and stencil values (each a literal or
// the name of a property), the pass's programs by stage, and the device state objects made for
// each property-values key. Applying it picks the program variants for the current keywords,
// hands them to the device and applies the state objects that match the property values.
//
// Threads: main thread. Programs are shared (one reference held per stored program).
// Failures: a stage without variants marks the state unsupported; when no variant fits the
// current keywords the pass draws with the error shader's programs and the shader is queued for
// a fix-up (see SetShaderFixupHooks).

#include "Runtime/Device/RenderStates.h"
#include "Runtime/Rendering/Shaders/ShaderProgram.h"
#include "Services/Containers/DynamicArray.h"
#include "Runtime/Tintlore/ParseTree.h"
#include "Runtime/Tintlore/ShaderKeywords.h"

#include <cstdint>
#include <vector>

struct GlobalShaderState;
struct ChannelBindingMask;

namespace Tintlore
{
class PropertySheet;
class Pass;

struct DeviceStateSet
{
    int32_t key;
    BlendStateObject* blend;
    DepthStateObject* depth;
    RasterStateObject* raster;
    StencilStateObject* stencil;
};

struct StencilGroup
{
    FloatValue comp, pass, fail, zFail;
};

class PassState
{
public:
    static constexpr int kPassStages = 6;

    PassState();
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // `usedProperties` is the pass's sorted record of property names its programs and state read.
    void BuildFromParsed(const ParserRenderState& parsed, const ParserTagMap* tags,
                         GpuUsedNames& usedProperties);
    // Stores a program with at least one variant (adding a reference); otherwise marks the state.
    void AttachProgram(int kind, Program* program);
    void FinishPrograms();
    void CollectStateProperties(const PropertySheet* defaults, dynamic_array<int32_t>& shaderWide);
    void PrepareStateObjects(int32_t key, const PropertySheet* properties, const GlobalShaderState* globals);
    // The vertex stage's channel bindings, or null.
    const ChannelBindingMask* Apply(int32_t key, const PropertySheet* properties, const GlobalShaderState* globals,
                                    const void* shader, Pass* pass);
    void SelectPrograms(const void* shader, SubProgram* out[kPassStages], const GlobalShaderState* globals);
    bool IsBlendSupported() const;
    bool HasShadowVariants() const;

    dynamic_array<DeviceStateSet> deviceStates{kMemDynamicArray};
    FloatValue stencilRef{0, -1};
    Program* programs[kPassStages] = {};
    dynamic_array<ShaderKeywordSet> unsupportedKeywordSets{kMemDynamicArray};
    bool hasUnsupportedStage = false;
    dynamic_array<int32_t> stateProperties{kMemDynamicArray};
    bool dependsOnGlobals = false;
    FloatValue srcBlend{1, -1}, dstBlend{0, -1}, srcBlendAlpha{1, -1}, dstBlendAlpha{0, -1};
    FloatValue blendOp{0, -1}, blendOpAlpha{0, -1}, colorMask{15, -1}, alphaToMask{0, -1};
    FloatValue zWrite{1, -1}, zTest{4, -1};
    FloatValue cull{2, -1}, offsetUnits{0, -1}, offsetFactor{0, -1};
    FloatValue stencilReadMask{255, -1}, stencilWriteMask{255, -1};
    StencilGroup stencilGeneral = DefaultGroup(), stencilFront = DefaultGroup(), stencilBack = DefaultGroup();
    int32_t gpuProgramID = -1;

private:
    static StencilGroup DefaultGroup() { return {{8, -1}, {0, -1}, {0, -1}, {0, -1}}; }
    const DeviceStateSet* FindEntry(int32_t key) const;
};

// Where passes that found no variant send their shader: a recheck of its subshaders after a
// retry, else the default shader. The shader asset installs them; null hooks do nothing.
struct ShaderFixupHooks
{
    void (*queueRecheckSubShaders)(const void* shader);
    void (*queueSetToDefault)(const void* shader);
};
void SetShaderFixupHooks(const ShaderFixupHooks& hooks);

// The process-wide stencil switch (on at start); the render loops turn it off while they drive
// the stencil themselves.
void SetPassStencilEnabled(bool enabled);
bool IsPassStencilEnabled();
} // namespace Tintlore
