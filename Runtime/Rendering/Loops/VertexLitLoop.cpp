/*
 * Draws one render object list in the vertex-lit path. RunVertexLitLoop first walks the entries,
 * choosing a subshader, storing a light list per object and collecting the accepted passes. It
 * then sorts those passes and draws them through a batcher, changing device state only where an
 * object's state, pass or lights differ from the previous one. The light lists sit in one shared
 * buffer and are found again by offset. Pending draws must be flushed before any state they rely
 * on changes.
 */
#include "Runtime/Rendering/Loops/VertexLitLoop.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Device/ShaderPropertyBlock.h"

#include <algorithm>
#include <cstring>

namespace
{
// A vertex-lit object's light list: its count, then that many light references (read with
// copies: the references follow a 4-byte count).
VertexLightList ReadVertexLightList(const LightBlockBuffer& buffer, uint64_t offset)
{
    VertexLightList list;
    // The largest offset marks an entry that got no light list; the returned list then has present
    // false, which VertexLitStateEqual treats as matching no other state.
    if (offset == UINT64_MAX)
        return list;
    int32_t count = 0;
    std::memcpy(&count, buffer.At(offset), sizeof(count));
    // The count is clamped before it sizes the copy, so the fixed array in the result cannot be
    // overrun.
    list.count = std::clamp(count, 0, kMaxVertexLitListLights);
    std::memcpy(list.lights, buffer.At(offset + sizeof(count)), sizeof(list.lights[0]) * list.count);
    list.present = true;
    return list;
}

int32_t MaterialID(const RenderObjectEntry& entry) { return entry.material != nullptr ? entry.material->GetInstanceID() : 0; }

// -1, 0 or 1 for ascending order.
template <class T>
int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

bool VertexLitStateEqual(const VertexLitDrawState& a, const VertexLitDrawState& b)
{
    // The shortcut also makes a state without a light list equal to itself, which the full
    // comparison below would deny.
    if (&a == &b)
        return true;
    // Lights are compared in order, so the same lights in a different order count as a change and
    // start a new batch.
    return ObjectDrawStateEqual(a.object, b.object) && a.pass == b.pass && a.lights.present && b.lights.present &&
           a.lights.count == b.lights.count &&
           std::equal(a.lights.lights, a.lights.lights + a.lights.count, b.lights.lights);
}

bool VertexLitPassAccepted(uint32_t options, uint32_t required, int kind, bool lightmapped, bool rgbm)
{
    // Each required bit must be among the options: required 1 with options 0 is refused, required
    // 0 passes with either. Kinds outside the vertex-lit range are refused here, so the default
    // case below is left with the always kind.
    if ((required & ~options) != 0 || kind < kPassKindAlways || kind > kPassKindVertexLMRGBM)
        return false;
    switch (kind)
    {
    case kPassKindVertex:
        return !lightmapped;
    case kPassKindVertexLM:
        return lightmapped && !rgbm;
    case kPassKindVertexLMRGBM:
        return lightmapped && rgbm;
    default:
        return true;
    }
}

// Strict order for opaque passes, where the first differing key decides. Layer and queue lead,
// then first passes come before later ones, so each object's base pass is laid down early.
// Lightmap, batch key and material then group equal state to save changes. The negated distance
// puts near objects first: -4 goes before -25. The entry index comes last because std::sort is not
// stable, and ties would otherwise fall in no fixed order.
bool VertexLitOpaqueLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b)
{
    const RenderObjectEntry& ea = context.entries[a.entryIndex];
    const RenderObjectEntry& eb = context.entries[b.entryIndex];
    const int order[] = {
        Compare(ea.layeringKey, eb.layeringKey),
        Compare(ea.queue, eb.queue),
        -Compare(a.passWord & kVertexLitFirstPass, b.passWord & kVertexLitFirstPass),
        context.distanceFlag ? Compare(SortDistanceBucket(ea.sortDistance), SortDistanceBucket(eb.sortDistance)) : 0,
        Compare(ea.lightmapIndices & 0xFFFFu, eb.lightmapIndices & 0xFFFFu),
        Compare(ea.staticBatchKey, eb.staticBatchKey),
        Compare(MaterialID(ea), MaterialID(eb)),
        Compare(a.passWord & 0xFFu, b.passWord & 0xFFu),
        -Compare(ea.sortDistance, eb.sortDistance),
        -Compare(ea.rendererSortValue, eb.rendererSortValue),
        Compare(a.entryIndex, b.entryIndex),
    };
    for (const int c : order)
        if (c != 0)
            return c < 0;
    return false;
}

// Strict order for transparent passes. Distance comes directly after layer and queue and is not
// negated, so far objects go first (-25 before -4), as blending needs. State grouping only settles
// what distance, renderer sort value and material slot leave equal, so it never disturbs the
// back-to-front order.
bool VertexLitTransparentLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b)
{
    const RenderObjectEntry& ea = context.entries[a.entryIndex];
    const RenderObjectEntry& eb = context.entries[b.entryIndex];
    const int order[] = {
        Compare(ea.layeringKey, eb.layeringKey),
        Compare(ea.queue, eb.queue),
        Compare(ea.sortDistance, eb.sortDistance),
        Compare(ea.rendererSortValue, eb.rendererSortValue),
        Compare(ea.materialIndex, eb.materialIndex),
        -Compare(a.passWord & kVertexLitFirstPass, b.passWord & kVertexLitFirstPass),
        Compare(ea.lightmapIndices & 0xFFFFu, eb.lightmapIndices & 0xFFFFu),
        Compare(ea.staticBatchKey, eb.staticBatchKey),
        Compare(MaterialID(ea), MaterialID(eb)),
        Compare(a.passWord & 0xFFu, b.passWord & 0xFFu),
        Compare(a.entryIndex, b.entryIndex),
    };
    for (const int c : order)
        if (c != 0)
            return c < 0;
    return false;
}

void SetLightmapMatrix(const BaseRenderer& renderer, GfxDevice& device, int32_t staticBatchKey)
{
    // The slot is looked up once: -2 means not looked up yet, -1 means there is no such built-in
    // matrix, and the function then does nothing.
    static int slot = -2;
    if (slot == -2 && !IsBuiltinMatrix("olvex_LightmapMatrix", &slot))
        slot = -1;
    if (slot < 0)
        return;
    Matrix4x4f matrix;
    matrix.MakeIdentity();
    // Statically batched entries and renderers without any lightmap get the identity, which also
    // clears the transform left by the previous object.
    if (staticBatchKey == 0 && (renderer.m_LightmapIndex < 0xFFFE || renderer.m_LightmapIndexDynamic < 0xFFFE))
    {
        // Scale goes on the diagonal and offset in the fourth column. Tiling (0.5, 0.5) with
        // offset (0.25, 0) takes coordinate (1, 1) to (0.75, 0.5).
        const Vector4f& st = renderer.m_LightmapTilingOffset;
        matrix.Get(0, 0) = st.x;
        matrix.Get(1, 1) = st.y;
        matrix.Get(0, 3) = st.z;
        matrix.Get(1, 3) = st.w;
    }
    device.GetBuiltinParamValues().Matrix(slot) = matrix;
}

void RunVertexLitLoop(RenderLoop& context, RenderObjectList& entries, bool opaque, bool clearFirst)
{
    GfxDevice& device = CurrentGfxDevice();
    GlobalShaderState* globals = GetGlobalShaderState();
    ShaderKeywordSet& keywords = globals->keywords;
    const QualitySettings* quality = QualitySettingsInstance();
    // Bit 0 stands for soft vegetation and is matched against each pass's requirement; without
    // quality settings it is 0, so passes that require it are dropped.
    const uint32_t options = quality != nullptr && quality->GetCurrent().softVegetation ? 1u : 0u;
    const bool rgbm = false; // no device of this player reports RGBM lightmaps

    CullOutput* cull = context.cullOutput;
    static const ActiveLights kNoLights;
    const ActiveLights& activeLights = cull != nullptr ? cull->activeLights : kNoLights;
    // The per-object light data must be finished before the candidates are read in the loop below.
    if (cull != nullptr)
        cull->WaitForObjectLights();

    const int entryCount = static_cast<int>(entries.size());
    dynamic_array<PassEntry> passes(kMemTempAlloc);
    passes.reserve(entryCount);
    dynamic_array<uint64_t> listOffsets(kMemTempAlloc);
    listOffsets.resize_uninitialized(entryCount);
    LightBlockBuffer lightLists(kMemTempAlloc);
    lightLists.Reserve(28 * static_cast<size_t>(entryCount));
    for (int i = 0; i < entryCount; ++i)
    {
        RenderObjectEntry& entry = entries[i];
        // The array starts uninitialised, so the marker is written before any of the early exits
        // can skip this entry.
        listOffsets[i] = UINT64_MAX;
        // Not the index alone, as in the forward loop: a lightmap must be there to draw with.
        const bool lightmapped = LightmapSettingsHoldLightmap(static_cast<uint16_t>(entry.lightmapIndices & 0xFFFFu));
        const Tintlore::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr)
            continue;
        int subShader = entry.subShaderWord & kSubShaderNotChosen;
        if (subShader == kSubShaderNotChosen)
        {
            // Lightmapped and plain objects may use different subshaders of the same shader. A
            // negative index means the shader has none for this path, and the object is left out.
            subShader = runtime->pathSubShader[lightmapped ? Tintlore::kRenderPathVertexLightmapped
                                                           : Tintlore::kRenderPathVertex];
            if (subShader < 0)
                continue;
            // The choice is written back while keeping the sign flag: 0xFFFF with subshader 2
            // becomes 0x8002. The caller's list is changed by this.
            entry.subShaderWord = static_cast<uint16_t>((entry.subShaderWord & kSubShaderOddNegativeScale) | subShader);
        }
        if (subShader >= static_cast<int>(runtime->subShaders.size()))
            continue;
        ObjectLightSlice candidates;
        if (cull != nullptr)
            ObjectLightCandidates(*cull, entry.visible, candidates);
        // The buffer's size before the append is where this object's list begins, so it has to be
        // taken before SetupVertexObjectLights writes.
        listOffsets[i] = lightLists.Size();
        SetupVertexObjectLights(lightLists, activeLights, candidates.hits, candidates.count);
        const Tintlore::SubShader& sub = *runtime->subShaders[subShader];
        auto accepted = [&](const Tintlore::Pass& pass) {
            return VertexLitPassAccepted(options, static_cast<uint32_t>(pass.requiresSoftVegetation), pass.lightMode,
                                         lightmapped, rgbm);
        };
        // Only the difference between one pass and several matters, so counting stops at 2.
        int count = 0;
        for (int j = 0; j < sub.PassCount() && count < 2; ++j)
            count += accepted(*sub.passes[j]) ? 1 : 0;
        bool first = true;
        for (int j = 0; j < sub.PassCount(); ++j)
        {
            if (!accepted(*sub.passes[j]))
                continue;
            // The word carries the two flags and the pass index in its low 8 bits. If passes 1 and
            // 3 are accepted, the first gets both flags with 1 and the second only the multi-pass
            // flag with 3.
            const uint32_t word = (first ? kVertexLitFirstPass : 0u) | (count > 1 ? kVertexLitMultiPass : 0u) |
                                  (static_cast<uint32_t>(j) & 0xFFu);
            passes.push_back(PassEntry{sub.passes[j], i, word});
            first = false;
        }
    }

    // The device reports no hidden-surface removal, so opaque sort mode 0 sorts by distance too.
    const PassSortContext sortContext{entries.data(), OpaqueDistanceSorting(context.camera->GetOpaqueSortMode(), false)};
    std::sort(passes.begin(), passes.end(), [&sortContext, opaque](const PassEntry& a, const PassEntry& b) {
        return opaque ? VertexLitOpaqueLess(sortContext, a, b) : VertexLitTransparentLess(sortContext, a, b);
    });

    device.LoadCameraMatrix(context.worldToCamera);
    if (clearFirst)
    {
        if (void (*clear)(Camera&) = GetRenderLoopCameraSteps().clear)
            clear(*context.camera);
    }
    GetRenderSettings().SetupAmbient();
    // The opaque stage brackets its drawing with events 10 and 11, the transparent one with 16 and
    // 17.
    ExecuteCameraEvent(context, opaque ? 10 : 16);

    DrawCallBatcher batcher;
    LightmapScaleOffsetState lightmapST(batcher);
    RenderQueueCallbacks callbacks(context);
    VertexLitDrawState previous;
    bool havePrevious = false;
    const ChannelBindingMask* binding = nullptr;
    const Matrix4x4f identity = Matrix4x4f().MakeIdentity();
    for (const PassEntry& passEntry : passes)
    {
        const RenderObjectEntry& entry = entries[passEntry.entryIndex];
        BaseRenderer* renderer = entry.visible->renderer;
        callbacks.EnterQueue(entry.queue, batcher);
        VertexLitDrawState state;
        state.object = EntryDrawState(entry);
        state.pass = passEntry.pass;
        state.lights = ReadVertexLightList(lightLists, listOffsets[passEntry.entryIndex]);
        // Objects outside static batches that draw several passes are kept from merging with the
        // entry before them, even when their state is equal.
        const bool breakBatch = entry.staticBatchKey == 0 && (passEntry.passWord & kVertexLitMultiPass) != 0;
        bool changed = false;
        if (!havePrevious || !VertexLitStateEqual(state, previous))
        {
            // What the batcher still holds belongs to the previous state, so it has to be drawn
            // before the fade, sign, lightmaps, lights or pass change.
            batcher.Flush();
            previous = state;
            havePrevious = true;
            SetLodFadeState(device, keywords, state.object.lodFade);
            SetOddNegativeScaleSign(device, (entry.subShaderWord & kSubShaderOddNegativeScale) != 0);
            changed = true;
        }
        else if (breakBatch || (entry.shader != nullptr && entry.shader->IsBatchingDisabled(state.object.lodFade)))
            batcher.Flush();

        device.LoadObjectMatrix(identity);
        lightmapST.Update(*renderer, entry.staticBatchKey);
        SetLightmapMatrix(*renderer, device, entry.staticBatchKey);
        if (changed)
        {
            // Lightmap keywords and lights are set before SetPass, which is handed the global
            // state holding those keywords.
            SetupLightmaps(static_cast<uint16_t>(entry.lightmapIndices & 0xFFFFu),
                           static_cast<uint16_t>(entry.lightmapIndices >> 16));
            SetupVertexLights(state.lights.count, state.lights.lights);
            // The binding is kept for the following entries with equal state. If it is null, those
            // entries are skipped along with this one.
            binding = entry.material->SetPass(passEntry.pass, globals, entry.shader,
                                              static_cast<int>(passEntry.passWord & 0xFFu));
        }
        if (binding != nullptr)
            batcher.Add(renderer, *entry.visible, entry.subsetIndex, binding);
    }
    // The last batch must be out before the closing callbacks and event, or they would run ahead
    // of draws that belong before them.
    batcher.Flush();
    device.LoadCameraMatrix(context.worldToCamera);
    // Callbacks for queues after the last drawn entry still have to run. The range end is
    // exclusive, so the dispatch's stages finish at 2500 and 4999.
    callbacks.CallUpTo(context.endQueue - 1);
    ExecuteCameraEvent(context, opaque ? 11 : 17);
}
