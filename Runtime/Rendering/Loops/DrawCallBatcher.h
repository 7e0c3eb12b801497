#pragma once
// What every render loop draws through: the DrawCallBatcher, which collects consecutive draws that
// share a pass binding and a renderer kind into one draw-several of that kind; the draw-state key
// whose change forces a new pass set-up; and the per-object built-ins (LOD fade, winding sign,
// lightmap scale/offset, SH) that are rewritten only when they change.
//
// Threads: main thread; a batcher and its trackers live on the stack of one render pass.
// Failures: none; a null pass binding is the caller's "skip this draw".
//
// Built-ins are written into the device's built-in value area, which the device reads at every
// pass set-up and draw; pending draws are flushed before any built-in changes, so they are drawn
// with the values they were queued with.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Matrix.h"

#include <cstdint>

class BaseRenderer;
class GfxDevice;
class Material;
class Shader;
struct ShaderKeywordSet;
struct ChannelBindingMask;
struct VisibleRendererRecord;

// One pending draw, as draw-several receives them.
struct RenderBatchEntry
{
    Matrix4x4f objectMatrix;
    BaseRenderer* renderer;
    int32_t subsetIndex;
    int32_t transformFlags;
};

// Set in the channel mask draw-several receives when the draws may be merged dynamically (the
// build allows it and the loop did not forbid it); channel masks use only the low bits.
constexpr uint32_t kRenderBatchDynamicAllowed = 0x80000000u;

class DrawCallBatcher
{
public:
    explicit DrawCallBatcher(void* data = nullptr);
    ~DrawCallBatcher();
    DrawCallBatcher(const DrawCallBatcher&) = delete;
    DrawCallBatcher& operator=(const DrawCallBatcher&) = delete;

    void Add(BaseRenderer* renderer, const VisibleRendererRecord& record, int subsetIndex,
             const ChannelBindingMask* binding);
    void Flush();
    // Draws at once; pending draws stay pending.
    void DrawUnbatched(BaseRenderer* renderer, const VisibleRendererRecord& record, int subsetIndex,
                       const ChannelBindingMask* binding);
    // Some built-in changed; it reaches the device with the next draw.
    void MarkParametersChanged() { m_ParametersChanged = true; }
    void ApplyPendingParameters();

    void SetAllowDynamicBatching(bool allow) { m_AllowDynamicBatching = allow; }
    int PendingCount() const { return static_cast<int>(m_Pending.size()); }
    GfxDevice& Device() { return *m_Device; }
    void* Data() const { return m_Data; }

private:
    GfxDevice* m_Device;
    void* m_Data;
    dynamic_array<RenderBatchEntry> m_Pending;
    const ChannelBindingMask* m_Binding = nullptr;
    int m_RendererKind = -1;
    bool m_AllowDynamicBatching = true;
    bool m_ParametersChanged = false;
};

// The draw-state key: a change forces a new pass set-up and flushes the pending batch.
struct ObjectDrawState
{
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int32_t propertyBlockHash = 0;
    uint32_t subShaderWord = 0xFFFFFFFFu; // bit 16: receives shadows in this pass
    uint32_t lightmapIndices = 0xFFFFFFFFu;
    float lodFade = -1.0f;
};
// LOD fades compare by sign, positive ones by sixteenth, negative ones within 1e-6.
bool LodFadeEqual(float a, float b);
bool ObjectDrawStateEqual(const ObjectDrawState& a, const ObjectDrawState& b);

void SetLodFadeState(GfxDevice& device, ShaderKeywordSet& keywords, float fade);
void SetOddNegativeScaleSign(GfxDevice& device, bool odd);

// "olvex_LightmapST" / "olvex_DynamicLightmapST": the renderer's placement for lightmapped
// objects that are not statically batched, the defaults (1, 1, 0, 0) otherwise.
class LightmapScaleOffsetState
{
public:
    explicit LightmapScaleOffsetState(DrawCallBatcher& batcher);
    void Update(const BaseRenderer& renderer, int32_t staticBatchKey);

private:
    void WriteDefaults();
    DrawCallBatcher& m_Batcher;
    bool m_DefaultsInEffect = false;
};

constexpr int kShCoefficientCount = 27;

// Writes the seven SH vectors from 27 coefficients (9 per colour channel).
void SetShBuiltins(DrawCallBatcher& batcher, const float coefficients[kShCoefficientCount]);

// The reflection probes an object is drawn with: the two probes' cube textures, decode values,
// boxes and positions, and the blend weight between them, written into the built-in values.
class ReflectionProbeState
{
public:
    // Starts from the zeroed record (texture ids 0) and applies it once.
    explicit ReflectionProbeState(DrawCallBatcher& batcher);
    // Writes the record's values (pending draws are drawn first).
    void Apply(const ProbeBlendData& record);
    // Applies the candidate when it differs byte-wise from the record in effect.
    void Update(const ProbeBlendData& candidate);
    const ProbeBlendData& Current() const { return m_Current; }

private:
    DrawCallBatcher& m_Batcher;
    ProbeBlendData m_Current;
};

class ShCoefficientState
{
public:
    explicit ShCoefficientState(DrawCallBatcher& batcher);
    // Writes only when the values differ exactly from the last written ones.
    void Set(const float coefficients[kShCoefficientCount]);
    static const float* Zeros();

private:
    DrawCallBatcher& m_Batcher;
    float m_Last[kShCoefficientCount];
};

