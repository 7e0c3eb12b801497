/*
 * Collects consecutive draws that share a pass binding and a renderer kind, and hands them to the
 * renderer as one batch. Add queues or draws and Flush empties the queue, while the small state
 * trackers below write per-object values into the device's built-in area. The trackers share one
 * batcher, and each flushes it before writing, because queued draws read the built-ins only when
 * they are finally issued. After writing, they mark the parameters as changed, and the next draw
 * clears that mark. Anyone who writes a built-in without a tracker has to flush first in the same
 * way.
 */
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Tintlore/ShaderKeywords.h"

#include <cmath>
#include <cstring>

namespace
{
// The slots written per object, looked up by name once (the table is fixed; a lookup made before
// the names exist is repeated).
enum CachedVector
{
    // The order has to match kCachedSlots below, which is indexed by these values: a new name goes
    // into both at the same position, before the count.
    kLightmapST,
    kDynamicLightmapST,
    kSHAr,
    kSHAg,
    kSHAb,
    kSHBr,
    kSHBg,
    kSHBb,
    kSHC,
    kWorldTransformParams,
    kSpecCube0HDR,
    kSpecCube0BoxMin,
    kSpecCube0BoxMax,
    kSpecCube0ProbePosition,
    kSpecCube1HDR,
    kSpecCube1BoxMin,
    kSpecCube1BoxMax,
    kSpecCube1ProbePosition,
    kCachedVectorCount
};
// Found while compiling: the batcher writes these for every draw.
constexpr int kCachedSlots[kCachedVectorCount] = {
    BuiltinVectorSlotOf("olvex_LightmapST"),
    BuiltinVectorSlotOf("olvex_DynamicLightmapST"),
    BuiltinVectorSlotOf("olvex_SHAr"),
    BuiltinVectorSlotOf("olvex_SHAg"),
    BuiltinVectorSlotOf("olvex_SHAb"),
    BuiltinVectorSlotOf("olvex_SHBr"),
    BuiltinVectorSlotOf("olvex_SHBg"),
    BuiltinVectorSlotOf("olvex_SHBb"),
    BuiltinVectorSlotOf("olvex_SHC"),
    BuiltinVectorSlotOf("olvex_WorldTransformParams"),
    BuiltinVectorSlotOf("olvex_SpecCube0_HDR"),
    BuiltinVectorSlotOf("olvex_SpecCube0_BoxMin"),
    BuiltinVectorSlotOf("olvex_SpecCube0_BoxMax"),
    BuiltinVectorSlotOf("olvex_SpecCube0_ProbePosition"),
    BuiltinVectorSlotOf("olvex_SpecCube1_HDR"),
    BuiltinVectorSlotOf("olvex_SpecCube1_BoxMin"),
    BuiltinVectorSlotOf("olvex_SpecCube1_BoxMax"),
    BuiltinVectorSlotOf("olvex_SpecCube1_ProbePosition"),
};

int CachedSlot(CachedVector which) { return kCachedSlots[which]; }

// A name without a slot gives a negative index, and the write is then dropped instead of landing
// outside the value area.
void WriteBuiltinVector(GfxDevice& device, CachedVector which, float x, float y, float z, float w)
{
    const int slot = CachedSlot(which);
    if (slot >= 0)
        device.GetBuiltinParamValues().Vector(slot) = BuiltinVector{x, y, z, w};
}

bool DynamicBatchingEnabledInBuild()
{
    // Without build settings dynamic batching counts as enabled.
    const BuildSettings* settings = BuildSettingsInstance();
    return settings == nullptr || settings->enableDynamicBatching;
}
} // namespace

DrawCallBatcher::DrawCallBatcher(void* data) : m_Device(&CurrentGfxDevice()), m_Data(data)
{
    m_Pending.reserve(128);
}

DrawCallBatcher::~DrawCallBatcher() = default;

void DrawCallBatcher::ApplyPendingParameters()
{
    // The values already sit in the device's built-in area; the next draw reads them.
    m_ParametersChanged = false;
}

// Queues the draw when the renderer can be batched, else draws it at once. Either way the call
// order is kept: whatever cannot join the queue flushes it first. The renderer and the binding are
// held by pointer, so both must stay alive until the next Flush.
void DrawCallBatcher::Add(BaseRenderer* renderer, const VisibleRendererRecord& record, int subsetIndex,
                          const ChannelBindingMask* binding)
{
    if (m_ParametersChanged)
        ApplyPendingParameters();
    // A pass whose channel mask lacks bit 0 is drawn object by object, even if the renderer
    // supports batching.
    bool batchable = renderer->CanRenderBatched() && (binding->channelMask & 1u) != 0;
    int kind = renderer->GetRendererType();
    // Bindings are compared by address, so two bindings with equal contents still split a batch.
    // An unbatchable draw always gets in here, which puts the queued draws ahead of it.
    if (binding != m_Binding || kind != m_RendererKind || !batchable)
    {
        Flush();
        m_Binding = binding;
        m_RendererKind = kind;
    }
    if (batchable)
    {
        m_Pending.push_back(RenderBatchEntry{record.transform.worldMatrix, renderer, subsetIndex,
                                             static_cast<int32_t>(record.transform.transformType)});
        return;
    }
    m_Device->LoadObjectMatrixAndWinding(record.transform.worldMatrix, static_cast<int>(record.transform.transformType));
    renderer->Render(subsetIndex, *binding);
}

void DrawCallBatcher::Flush()
{
    if (m_Pending.empty())
        return;
    // A lone draw takes the plain Render path with its own matrix, as there is nothing to merge.
    if (m_Pending.size() == 1)
    {
        const RenderBatchEntry& only = m_Pending[0];
        m_Device->LoadObjectMatrixAndWinding(only.objectMatrix, only.transformFlags);
        only.renderer->Render(only.subsetIndex, *m_Binding);
    }
    else
    {
        const bool dynamic = m_AllowDynamicBatching && DynamicBatchingEnabledInBuild();
        // The flag goes into a copy, because the binding belongs to the pass and is shared by
        // later draws.
        ChannelBindingMask channels = *m_Binding;
        channels.channelMask |= dynamic ? kRenderBatchDynamicAllowed : 0u;
        m_Pending[0].renderer->RenderBatched(m_Pending.data(), static_cast<int>(m_Pending.size()), channels);
    }
    // Cleared only after drawing, since the calls above read the entries in place. The binding and
    // the kind stay, so the next matching Add starts a new batch.
    m_Pending.clear();
}

// Does not touch the queue, so a caller that needs draw order or has changed built-ins must flush
// beforehand, as the forward loop does for its additive passes.
void DrawCallBatcher::DrawUnbatched(BaseRenderer* renderer, const VisibleRendererRecord& record, int subsetIndex,
                                    const ChannelBindingMask* binding)
{
    if (m_ParametersChanged)
        ApplyPendingParameters();
    m_Device->LoadObjectMatrixAndWinding(record.transform.worldMatrix, static_cast<int>(record.transform.transformType));
    renderer->Render(subsetIndex, *binding);
}

// Quantizing positive fades lets objects at nearly the same fade share a batch: 0.50 and 0.55 both
// fall into step 8 (8.0 and 8.8), while 0.57 gives 9.12 and so step 9. Zero equals only zero,
// because the sign test comes first.
bool LodFadeEqual(float a, float b)
{
    if ((a > 0.0f) != (b > 0.0f) || (a < 0.0f) != (b < 0.0f))
        return false;
    if (a > 0.0f)
        return std::floor(a * 16.0f) == std::floor(b * 16.0f);
    return std::fabs(a - b) <= 1e-6f;
}

// Property blocks are compared by hash alone, with 0 standing for no block where the forward loop
// fills the key.
bool ObjectDrawStateEqual(const ObjectDrawState& a, const ObjectDrawState& b)
{
    return a.material == b.material && a.shader == b.shader && a.propertyBlockHash == b.propertyBlockHash &&
           a.subShaderWord == b.subShaderWord && a.lightmapIndices == b.lightmapIndices &&
           LodFadeEqual(a.lodFade, b.lodFade);
}

// The sign of the fade picks the keyword and the magnitude is the stored value: 0.25 enables
// crossfade, -0.25 percentage, both storing 0.25, and 0 enables neither. Both keywords are
// switched off first so that the last object's choice does not linger. Pending draws must already
// be flushed.
void SetLodFadeState(GfxDevice& device, ShaderKeywordSet& keywords, float fade)
{
    static const ShaderKeyword percentage = ShaderKeywordMap::Create("LOD_FADE_PERCENTAGE");
    static const ShaderKeyword crossfade = ShaderKeywordMap::Create("LOD_FADE_CROSSFADE");
    device.StoreLodFadeValue(std::fabs(fade));
    keywords.Disable(percentage);
    keywords.Disable(crossfade);
    if (fade > 0.0f)
        keywords.Enable(crossfade);
    else if (fade < 0.0f)
        keywords.Enable(percentage);
}

// Changes only w and leaves the other three components as they are. It does not flush, so the
// caller has to do that before calling.
void SetOddNegativeScaleSign(GfxDevice& device, bool odd)
{
    const int slot = CachedSlot(kWorldTransformParams);
    if (slot >= 0)
        device.GetBuiltinParamValues().Vector(slot).w = odd ? -1.0f : 1.0f;
}

LightmapScaleOffsetState::LightmapScaleOffsetState(DrawCallBatcher& batcher) : m_Batcher(batcher)
{
    WriteDefaults();
}

// Also run from the constructor, so the flag and the device agree from the start.
void LightmapScaleOffsetState::WriteDefaults()
{
    m_Batcher.Flush();
    WriteBuiltinVector(m_Batcher.Device(), kLightmapST, 1.0f, 1.0f, 0.0f, 0.0f);
    WriteBuiltinVector(m_Batcher.Device(), kDynamicLightmapST, 1.0f, 1.0f, 0.0f, 0.0f);
    m_Batcher.MarkParametersChanged();
    m_DefaultsInEffect = true;
}

void LightmapScaleOffsetState::Update(const BaseRenderer& renderer, int32_t staticBatchKey)
{
    // Indices from 0xFFFE up stand for no lightmap, and one real index of the two is enough.
    // Statically batched objects take the defaults, whatever their indices.
    if (staticBatchKey == 0 && (renderer.m_LightmapIndex < 0xFFFE || renderer.m_LightmapIndexDynamic < 0xFFFE))
    {
        // Flushes for each such object, even when the values repeat, so these objects are never
        // merged with one another.
        m_Batcher.Flush();
        const Vector4f& s = renderer.m_LightmapTilingOffset;
        const Vector4f& d = renderer.m_LightmapTilingOffsetDynamic;
        WriteBuiltinVector(m_Batcher.Device(), kLightmapST, s.x, s.y, s.z, s.w);
        WriteBuiltinVector(m_Batcher.Device(), kDynamicLightmapST, d.x, d.y, d.z, d.w);
        m_Batcher.MarkParametersChanged();
        m_DefaultsInEffect = false;
    }
    else if (!m_DefaultsInEffect)
        WriteDefaults();
}

// Packs each channel's nine coefficients for a shader that evaluates them with dot products. The
// term ch[6] * (3z² - 1) is split: its constant part goes into A.w and its z² part into B.z. With
// ch[0] = 0.5 and ch[6] = 0.1, A.w is 0.4 and B.z is 0.3.
void SetShBuiltins(DrawCallBatcher& batcher, const float c[kShCoefficientCount])
{
    batcher.Flush();
    GfxDevice& device = batcher.Device();
    static const CachedVector kA[3] = {kSHAr, kSHAg, kSHAb};
    static const CachedVector kB[3] = {kSHBr, kSHBg, kSHBb};
    for (int k = 0; k < 3; ++k)
    {
        const float* ch = c + 9 * k;
        WriteBuiltinVector(device, kA[k], ch[3], ch[1], ch[2], ch[0] - ch[6]);
        WriteBuiltinVector(device, kB[k], ch[4], ch[5], 3.0f * ch[6], ch[7]);
    }
    // The last coefficient of each channel (8, 8 + 9, 8 + 18) shares one vector.
    WriteBuiltinVector(device, kSHC, c[8], c[17], c[26], 1.0f);
    batcher.MarkParametersChanged();
}

ReflectionProbeState::ReflectionProbeState(DrawCallBatcher& batcher) : m_Batcher(batcher)
{
    // The zeroed record is applied at once so that m_Current matches the device before the first
    // Update compares against it.
    ClearProbeBlendData(m_Current);
    Apply(m_Current);
}

void ReflectionProbeState::Apply(const ProbeBlendData& record)
{
    m_Batcher.Flush();
    GfxDevice& device = m_Batcher.Device();
    const struct
    {
        int texture;
        CachedVector hdr, boxMin, boxMax, position;
    } kSlots[2] = {{BuiltinTextureSlotOf("olvex_SpecCube0"), kSpecCube0HDR, kSpecCube0BoxMin, kSpecCube0BoxMax,
                    kSpecCube0ProbePosition},
                   {BuiltinTextureSlotOf("olvex_SpecCube1"), kSpecCube1HDR, kSpecCube1BoxMin, kSpecCube1BoxMax,
                    kSpecCube1ProbePosition}};
    for (int k = 0; k < 2; ++k)
    {
        const ReflectionProbeSlot& probe = record.slots[k];
        const TextureID id = static_cast<TextureID>(probe.textureID);
        Tintlore::TextureEnv& slot = device.GetBuiltinParamValues().textures[kSlots[k].texture];
        slot.SetTexture(id, kTexDimCube, TextureIdRegistry::Find(id), -1);
        // The box is stored as centre and half size but written as corners: centre 5 with extent 2
        // becomes 3 to 7.
        const Vector3f low = probe.boxCenter - probe.boxExtents, high = probe.boxCenter + probe.boxExtents;
        // The first probe's box carries the weight between the two.
        WriteBuiltinVector(device, kSlots[k].hdr, probe.hdrDecode.x, probe.hdrDecode.y, probe.hdrDecode.z, probe.hdrDecode.w);
        WriteBuiltinVector(device, kSlots[k].boxMin, low.x, low.y, low.z, k == 0 ? record.blendFactor : 1.0f);
        WriteBuiltinVector(device, kSlots[k].boxMax, high.x, high.y, high.z, 1.0f);
        WriteBuiltinVector(device, kSlots[k].position, probe.probePosition.x, probe.probePosition.y, probe.probePosition.z,
                           probe.boxProjection);
    }
    m_Batcher.MarkParametersChanged();
}

void ReflectionProbeState::Update(const ProbeBlendData& candidate)
{
    // Padding bytes take part in the comparison, so candidates should start zeroed, as the forward
    // loop's does. A false difference costs only an extra flush and rewrite.
    if (std::memcmp(&candidate, &m_Current, sizeof(m_Current)) == 0)
        return;
    m_Current = candidate;
    Apply(m_Current);
}

const float* ShCoefficientState::Zeros()
{
    static const float zeros[kShCoefficientCount] = {};
    return zeros;
}

ShCoefficientState::ShCoefficientState(DrawCallBatcher& batcher) : m_Batcher(batcher)
{
    std::memset(m_Last, 0, sizeof(m_Last));
    SetShBuiltins(m_Batcher, m_Last);
}

void ShCoefficientState::Set(const float coefficients[kShCoefficientCount])
{
    // A bytewise test: 0.0 and -0.0 count as different, which merely rewrites the same values.
    // Equal sets skip the flush, so neighbours with the same SH stay in one batch.
    if (std::memcmp(coefficients, m_Last, sizeof(m_Last)) == 0)
        return;
    std::memcpy(m_Last, coefficients, sizeof(m_Last));
    SetShBuiltins(m_Batcher, m_Last);
}
