/*
 * Draws renderers either depth-only, through their shadow-caster passes, or with a replacement
 * shader. Both routes first flatten visible records or render entries into a list of
 * `ScenePassRecord`, with one shared function choosing the subshader and items without one
 * dropped, and then walk the list in order. Depth lists are sorted as they are built and drawn
 * through a batcher; replacement lists are sorted just before drawing and go out one object and
 * one pass at a time. Records point at the visible records instead of copying them, so those must
 * outlive the draw.
 */
#include "Runtime/Rendering/Loops/DepthPasses.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Rendering/Cameras/ShadowCulling.h"

#include <algorithm>
#include <cstring>

namespace
{
// The shader's own value for a tag in its active subshader, -1 without one.
ShaderTagID ShaderTagValue(const Shader* shader, ShaderTagID tag)
{
    const Tintlore::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int active = shader != nullptr ? shader->DefaultSubShaderIndex() : -1;
    if (runtime == nullptr || active < 0 || active >= static_cast<int>(runtime->subShaders.size()))
        return -1;
    const Tintlore::ShaderTags& tags = runtime->subShaders[static_cast<size_t>(active)]->tags;
    const auto found = tags.find(tag);
    return found != tags.end() ? found->second : -1;
}

// The view-space z of a visible record's bounds centre.
float BoundsViewDepth(const VisibleRendererRecord& record, const Matrix4x4f& worldToCamera)
{
    const Vector3f c = record.transform.worldAABB.m_Center;
    // Only the third row of the matrix is needed, and no divide by w: with the row (0, 0, -1, 5)
    // and a centre at (0, 0, 12) the result is -7.
    return worldToCamera.Get(2, 0) * c.x + worldToCamera.Get(2, 1) * c.y + worldToCamera.Get(2, 2) * c.z +
           worldToCamera.Get(2, 3);
}
} // namespace

// Packs the key from the top down: 5 bits of subshader, 8 of static batch, 10 of depth, 5 of
// material, and 4 zero bits. Larger values wrap inside their field, so keys may collide. A
// collision only costs batching, since the drawing code compares the full state and not the key.
uint32_t ScenePassSortKey(int subShader, int staticBatch, float depth, int32_t materialID)
{
    uint32_t depthBits = 0;
    std::memcpy(&depthBits, &depth, sizeof(depthBits));
    // The depth keeps its sign, its exponent and one mantissa bit, a coarse step: 1.0 gives 254,
    // 1.5 gives 255 and 2.0 gives 256, so 1.0 and 1.4 tie. Negative depths sort after positive
    // ones, and among themselves by growing magnitude. Material IDs 2 and 66 both give 1.
    return (static_cast<uint32_t>(subShader & 0x1F) << 27) | (static_cast<uint32_t>(staticBatch & 0xFF) << 19) |
           ((depthBits >> 22) << 9) | (((static_cast<uint32_t>(materialID) >> 1) & 0x1F) << 4);
}

// Returns an index into the shader that will really be drawn: the material's own without a
// replacement, otherwise the replacement's. A negative result means the object is not drawn, and
// both record builders rely on that.
int SubShaderIndexForReplacement(const Material& material, const ReplacementShader& replacement)
{
    const Shader* own = material.ShaderOrDefault();
    if (replacement.shader == nullptr)
        return own != nullptr ? own->DefaultSubShaderIndex() : -1;
    // Without a tag to match on, every material gets the replacement's first subshader.
    if (replacement.tag == -1)
        return 0;
    // A tag set on the material wins over the one its shader declares. For example, a material
    // that overrides the shader's value is matched by the override alone.
    ShaderTagID value = material.GetTag(replacement.tag);
    if (value == -1)
        value = ShaderTagValue(own, replacement.tag);
    // An object that has no value for the tag is left out, not drawn with some default subshader.
    if (value == -1)
        return -1;
    return replacement.shader->FindSubShaderWithTag(replacement.tag, value);
}

namespace
{
// One depth record for slot `slot` of a renderer drawn with `material`; nothing for an empty slot,
// a transparent material or a subshader without a shadow-caster pass.
void AddDepthRecord(Material* material, const ReplacementShader& replacement, const VisibleRendererRecord* visible,
                    int slot, int staticBatch, uint32_t layeringKey, float depth, std::vector<ScenePassRecord>& records)
{
    // Transparent objects never write the depth texture.
    if (material == nullptr || material->RenderQueue() > kLastOpaqueQueue)
        return;
    const int subShader = SubShaderIndexForReplacement(*material, replacement);
    if (subShader < 0)
        return;
    Shader* shader = replacement.shader != nullptr ? replacement.shader : material->ShaderOrDefault();
    int passIndex = 0;
    // The pass is only tested for here. The drawing loop looks it up again from the same shader
    // and subshader, so it can count on finding one.
    if (shader == nullptr || shader->ShadowCasterPassForSubShader(subShader, &passIndex) == nullptr)
        return;
    records.push_back(ScenePassRecord{ScenePassSortKey(subShader, staticBatch, depth, material->GetInstanceID()),
                                      subShader, material, visible, shader, slot, layeringKey, 0});
}

void SortBySortKey(std::vector<ScenePassRecord>& records)
{
    // Records with equal keys keep the order they were added in, which keeps the result the same
    // from run to run.
    std::stable_sort(records.begin(), records.end(),
                     [](const ScenePassRecord& a, const ScenePassRecord& b) { return a.sortKey < b.sortKey; });
}

// LOD fades are one state when their signs agree and positive ones share a sixteenth, negative
// ones differ by at most 1e-6.
struct DepthDrawState
{
    float lodFade = 0.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int32_t subShader = -1;
    // The hash of the renderer's own property block, 0 without one. Objects whose blocks differ
    // must not share a batch, as they would be drawn with one set of values.
    int32_t propertyBlockHash = 0;
};

bool DepthDrawStateEqual(const DepthDrawState& a, const DepthDrawState& b)
{
    return LodFadeEqual(a.lodFade, b.lodFade) && a.material == b.material && a.shader == b.shader &&
           a.subShader == b.subShader && a.propertyBlockHash == b.propertyBlockHash;
}
} // namespace

// The caller's vector is emptied and refilled, so it can be reused between calls. The reserve is
// only a starting size, and the list grows past it when more entries qualify.
void BuildEntryDepthRecords(const RenderObjectEntry* entries, size_t count, const ReplacementShader& replacement,
                            std::vector<ScenePassRecord>& records)
{
    records.clear();
    records.reserve(count / 2);
    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectEntry& entry = entries[i];
        AddDepthRecord(entry.material, replacement, entry.visible, entry.materialIndex, entry.staticBatchKey,
                       entry.layeringKey, entry.sortDistance, records);
    }
    SortBySortKey(records);
}

void BuildVisibleDepthRecords(const VisibleRendererRecord* visible, size_t count, const Matrix4x4f& worldToCamera,
                              const ReplacementShader& replacement, std::vector<ScenePassRecord>& records)
{
    records.clear();
    records.reserve(count / 2);
    for (size_t r = 0; r < count; ++r)
    {
        const VisibleRendererRecord& record = visible[r];
        BaseRenderer* renderer = record.renderer;
        // The entry builder above makes no such test; this one reads the renderer directly.
        if (renderer == nullptr || renderer->GetCastShadows() == 3)
            continue;
        // One depth serves all the material slots of a renderer, so their keys can differ only in
        // the subshader and material bits.
        const float depth = BoundsViewDepth(record, worldToCamera);
        for (int i = 0; i < renderer->GetMaterialCount(); ++i)
            AddDepthRecord(PPtr<Material>(renderer->GetMaterial(i)), replacement, &record, i,
                           renderer->GetStaticBatchKey(), renderer->GetSortingKey(), depth, records);
    }
    SortBySortKey(records);
}

// Expects the list already sorted, since only neighbours with equal state can share a batch, and
// expects `visible` and its renderer to be set in each record. It changes the device's camera
// matrix and the global keywords and does not put them back.
void RenderDepthRecords(const std::vector<ScenePassRecord>& records, bool separateObjects,
                        const Matrix4x4f& worldToCamera)
{
    GfxDevice& device = CurrentGfxDevice();
    GlobalShaderState* globals = GetGlobalShaderState();
    DrawCallBatcher batcher;
    device.LoadCameraMatrix(worldToCamera);
    int biasSlot = -1;
    // The shadow-caster passes are borrowed to draw plain depth here, so the shadow bias is zeroed
    // first. When the name is not a built-in vector, nothing is written.
    if (IsBuiltinVector("olvex_LightShadowBias", &biasSlot))
        device.GetBuiltinParamValues().Vector(biasSlot) = BuiltinVector{0.0f, 0.0f, 0.0f, 0.0f};
    // As for a directional light with hard shadows, not collected on screen.
    SelectShadowKeywords(globals->keywords, 1, 1, false, true, ShadowDeviceSupport{}, ShadowQuality{});

    DepthDrawState previous;
    // Forces the first record to set its state even if it happens to equal the default-constructed
    // one.
    bool havePrevious = false;
    const ChannelBindingMask* binding = nullptr;
    for (const ScenePassRecord& record : records)
    {
        BaseRenderer* renderer = record.visible->renderer;
        DepthDrawState state;
        state.lodFade = record.visible->lodFade;
        state.material = record.material;
        state.shader = record.shader;
        state.subShader = record.subShader;
        state.propertyBlockHash =
            renderer->m_CustomProperties != nullptr ? renderer->m_CustomProperties->GetHash() : 0;
        // Static batch key 0 counts as not being in a static batch. With `separateObjects`, two
        // such neighbours of equal state go out as two flushes, while static-batched ones may
        // still be joined.
        const bool separate = separateObjects && renderer->GetStaticBatchKey() == 0;
        if (!havePrevious || !DepthDrawStateEqual(state, previous))
        {
            // What was gathered so far belongs to the previous state, so it must go out before the
            // fade, scale sign and pass below change.
            batcher.Flush();
            previous = state;
            havePrevious = true;
            SetLodFadeState(device, globals->keywords, state.lodFade);
            SetOddNegativeScaleSign(device, (record.visible->transform.transformType & 4u) != 0);
            int passIndex = 0;
            Tintlore::Pass* pass = record.shader->ShadowCasterPassForSubShader(record.subShader, &passIndex);
            // The binding is kept for the following records of equal state, which do not set the
            // pass again. If it is null, the whole run is skipped until the state next changes.
            binding = record.material->SetPass(pass, globals, record.shader, passIndex);
        }
        else if (separate)
            batcher.Flush();
        if (binding != nullptr)
            batcher.Add(renderer, *record.visible, renderer->GetSubsetIndex(record.materialIndex), binding);
    }
    // The last run has no state change after it to push it out.
    batcher.Flush();
}

void RenderEntriesDepth(const RenderObjectEntry* entries, size_t count, const ReplacementShader& replacement,
                        bool separateObjects, const Matrix4x4f& worldToCamera)
{
    std::vector<ScenePassRecord> records;
    BuildEntryDepthRecords(entries, count, replacement, records);
    RenderDepthRecords(records, separateObjects, worldToCamera);
}

namespace
{
// Unlike the depth records, an empty slot is drawn with the default material, and the render queue
// is not tested, so transparent materials are included.
void AddReplacementRecord(Material* material, const ReplacementShader& replacement,
                          const VisibleRendererRecord* visible, int slot, int staticBatch, float depth,
                          std::vector<ScenePassRecord>& records)
{
    if (material == nullptr)
        material = Material::DefaultMaterialInstance();
    if (material == nullptr)
        return;
    const int subShader = SubShaderIndexForReplacement(*material, replacement);
    if (subShader < 0)
        return;
    BaseRenderer* renderer = visible->renderer;
    records.push_back(ScenePassRecord{ScenePassSortKey(subShader, staticBatch, depth, material->GetInstanceID()),
                                      subShader, material, visible, replacement.shader, slot,
                                      renderer->GetSortingKey(),
                                      static_cast<uint16_t>(renderer->GetDrawSortValue())});
}

ReplacementShader ReplacementFor(Shader* shader, const char* tagName)
{
    const bool noTag = tagName == nullptr || tagName[0] == '\0';
    // A missing or empty tag name becomes -1, the value that selects the replacement's first
    // subshader.
    return ReplacementShader{shader, noTag ? -1 : ShaderTagMap::Intern(tagName)};
}
} // namespace

void BuildVisibleReplacementRecords(const VisibleRendererRecord* visible, size_t count,
                                    const Matrix4x4f& worldToCamera, const ReplacementShader& replacement,
                                    std::vector<ScenePassRecord>& records)
{
    records.clear();
    records.reserve(count / 4);
    // With no replacement shader the list stays empty and nothing is drawn. Going on would pick
    // subshaders of the materials' own shaders while storing a null shader, which the drawing loop
    // dereferences.
    if (replacement.shader == nullptr)
        return;
    for (size_t r = 0; r < count; ++r)
    {
        const VisibleRendererRecord& record = visible[r];
        BaseRenderer* renderer = record.renderer;
        if (renderer == nullptr)
            continue;
        const float depth = BoundsViewDepth(record, worldToCamera);
        for (int i = 0; i < renderer->GetMaterialCount(); ++i)
            AddReplacementRecord(PPtr<Material>(renderer->GetMaterial(i)), replacement, &record, i,
                                 renderer->GetStaticBatchKey(), depth, records);
    }
}

// The material is read from the renderer's slot, not from the entry, and the depth is the entry's
// sort distance instead of one computed from the bounds. The list is left unsorted.
void BuildEntryReplacementRecords(const RenderObjectEntry* entries, size_t count, const ReplacementShader& replacement,
                                  std::vector<ScenePassRecord>& records)
{
    records.clear();
    records.reserve(count / 4);
    if (replacement.shader == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectEntry& entry = entries[i];
        BaseRenderer* renderer = entry.visible != nullptr ? entry.visible->renderer : nullptr;
        if (renderer == nullptr)
            continue;
        AddReplacementRecord(PPtr<Material>(renderer->GetMaterial(entry.materialIndex)), replacement, entry.visible,
                             entry.materialIndex, entry.staticBatchKey, entry.sortDistance, records);
    }
}

void RenderReplacementRecords(std::vector<ScenePassRecord>& records, const Matrix4x4f& worldToCamera)
{
    // The layering key comes first, so a lower layer is drawn before a higher one whatever their
    // subshaders or depths. The packed key follows, and the renderer's sort value only breaks its
    // ties. The caller's vector is reordered in place.
    std::stable_sort(records.begin(), records.end(), [](const ScenePassRecord& a, const ScenePassRecord& b) {
        if (a.layeringKey != b.layeringKey)
            return a.layeringKey < b.layeringKey;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.rendererSortValue < b.rendererSortValue;
    });
    GfxDevice& device = CurrentGfxDevice();
    GlobalShaderState* globals = GetGlobalShaderState();
    device.LoadCameraMatrix(worldToCamera);
    for (const ScenePassRecord& record : records)
    {
        const Tintlore::RuntimeShader* runtime = record.shader->GetRuntimeShader();
        // Negative indices were dropped when the records were built, so only the upper bound is
        // tested.
        if (runtime == nullptr || record.subShader >= static_cast<int>(runtime->subShaders.size()))
            continue;
        const VisibleRendererRecord& visible = *record.visible;
        SetLodFadeState(device, globals->keywords, visible.lodFade);
        SetOddNegativeScaleSign(device, (visible.transform.transformType & 4u) != 0);
        const Tintlore::SubShader& subShader = *runtime->subShaders[static_cast<size_t>(record.subShader)];
        // All passes of the subshader run for one object before the next object starts, so the
        // layer order also holds for shaders with several passes.
        for (int j = 0; j < subShader.PassCount(); ++j)
        {
            const ChannelBindingMask* binding =
                record.material->SetPass(subShader.passes[static_cast<size_t>(j)], globals, record.shader, j);
            // Only this pass is skipped; the object's later passes still get their turn.
            if (binding == nullptr)
                continue;
            // There is no batcher on this route, so the object's matrix is loaded by hand before
            // each draw.
            device.LoadObjectMatrixAndWinding(visible.transform.worldMatrix,
                                              static_cast<int>(visible.transform.transformType));
            BaseRenderer* renderer = visible.renderer;
            renderer->Render(renderer->GetSubsetIndex(record.materialIndex), *binding);
        }
    }
}

// The list lives only for this call, so `visible` has to stay valid no longer than that.
void RenderVisibleWithReplacement(const VisibleRendererRecord* visible, size_t count, Shader* shader,
                                  const char* tagName, const Matrix4x4f& worldToCamera)
{
    std::vector<ScenePassRecord> records;
    BuildVisibleReplacementRecords(visible, count, worldToCamera, ReplacementFor(shader, tagName), records);
    RenderReplacementRecords(records, worldToCamera);
}

void RenderEntriesWithReplacement(const RenderObjectEntry* entries, size_t count, Shader* shader, const char* tagName,
                                  const Matrix4x4f& worldToCamera)
{
    std::vector<ScenePassRecord> records;
    BuildEntryReplacementRecords(entries, count, ReplacementFor(shader, tagName), records);
    RenderReplacementRecords(records, worldToCamera);
}
