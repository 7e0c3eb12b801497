/*
 * Turns render object entries into sorted records for drawing depth with shadow caster passes.
 * BuildEntryDepthRecords drops entries that cannot draw, asks SubShaderIndexForReplacement for a
 * subshader and orders the survivors by ScenePassSortKey. With a replacement shader, a tag value
 * from the material or its own shader picks the subshader; without one, the material's own shader
 * is used.
 */
#include "Runtime/Rendering/DepthPasses.h"

#include "Runtime/Rendering/Material.h"
#include "Runtime/Rendering/RuntimeShader.h"
#include "Runtime/Rendering/Shader.h"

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
} // namespace

// Fields from the top bit down: 5 bits of subshader, 8 of static batch, 10 of depth, 5 of material
// id, and 4 zero bits. Higher fields dominate, so depth orders only within one subshader and
// batch. Values are masked, so the key groups records but does not identify them.
uint32_t ScenePassSortKey(int subShader, int staticBatch, float depth, int32_t materialID)
{
    uint32_t depthBits = 0;
    // A non-negative float's bits, read as an unsigned integer, rise with its value, so the top
    // ten sort near to far in coarse steps: 1.0 and 1.4 both give 254, 2.0 gives 256.
    std::memcpy(&depthBits, &depth, sizeof(depthBits));
    return (static_cast<uint32_t>(subShader & 0x1F) << 27) | (static_cast<uint32_t>(staticBatch & 0xFF) << 19) |
           ((depthBits >> 22) << 9) | (((static_cast<uint32_t>(materialID) >> 1) & 0x1F) << 4);
}

int SubShaderIndexForReplacement(const Material& material, const ReplacementShader& replacement)
{
    const Shader* own = material.ShaderOrDefault();
    if (replacement.shader == nullptr)
        return own != nullptr ? own->DefaultSubShaderIndex() : -1;
    if (replacement.tag == -1)
        return 0;
    // A tag set on the material wins over the one in its shader; with neither, -1 makes the caller
    // skip the entry.
    ShaderTagID value = material.GetTag(replacement.tag);
    if (value == -1)
        value = ShaderTagValue(own, replacement.tag);
    if (value == -1)
        return -1;
    return replacement.shader->FindSubShaderWithTag(replacement.tag, value);
}

void BuildEntryDepthRecords(const RenderObjectEntry* entries, size_t count, const ReplacementShader& replacement,
                            std::vector<ScenePassRecord>& records)
{
    records.clear();
    records.reserve(count / 2);
    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectEntry& entry = entries[i];
        Material* material = entry.material;
        // Transparent objects never write the depth texture.
        if (material == nullptr || material->RenderQueue() > kLastOpaqueQueue)
            continue;
        const int subShader = SubShaderIndexForReplacement(*material, replacement);
        if (subShader < 0)
            continue;
        // The subshader index belongs to the replacement shader when there is one, so the pass
        // must be looked up in that same shader.
        Shader* shader = replacement.shader != nullptr ? replacement.shader : material->ShaderOrDefault();
        int passIndex = 0;
        if (shader == nullptr || shader->ShadowCasterPassForSubShader(subShader, &passIndex) == nullptr)
            continue;
        records.push_back(ScenePassRecord{ScenePassSortKey(subShader, entry.staticBatchKey, entry.sortDistance,
                                                           material->GetInstanceID()),
                                          subShader, material, entry.visible, shader, entry.materialIndex,
                                          entry.layeringKey, 0});
    }
    // Stable, so records with equal keys keep the order of their entries.
    std::stable_sort(records.begin(), records.end(),
                     [](const ScenePassRecord& a, const ScenePassRecord& b) { return a.sortKey < b.sortKey; });
}
