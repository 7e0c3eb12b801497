/*
 * Runs through the variants stored in a collection and draws a degenerate triangle with each, so
 * their programs are put to use early. WarmUp opens a device frame if none is running, fetches one
 * shared triangle and lets ForEachVariant match each record to a subshader and pass. WarmUpVariant
 * then sets the global keywords, applies the pass and draws. Shader access goes through the
 * registered services, and without them nothing is warmed. The rest converts between the
 * per-shader record lists and their flat stored form.
 */
#include "Runtime/Rendering/Shaders/ShaderVariantWarmUp.h"

#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Serialize/ConvertingRead.h"

#include <cstring>

namespace
{
// Stored as given and not deleted here, so the registered object must outlive its use.
ShaderWarmUpServices* gShaderServices = nullptr;

constexpr uint32_t kWarmUpVertexStride = 60;
constexpr uint32_t kWarmUpVertexCount = 3;
constexpr int kWarmUpPrimitiveMode = 1;

// The input slot each channel feeds in the device's standard attribute layout.
ChannelBindingMask WarmUpChannels(uint32_t channelMask)
{
    // Indexed by channel, and not in slot order: channel 1 feeds slot 2 and channel 2 feeds slot
    // 1. A mask of 5 (channels 0 and 2) therefore binds slots 0 and 1.
    static const int kSlotForChannel[kVertexChannelCount] = {0, 2, 1, 4, 5, 6, 7, 8};
    ChannelBindingMask channels = {};
    channels.Reset();
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        if (channelMask & (1u << channel))
            channels.Add(channel, kSlotForChannel[channel]);
    return channels;
}

void WarmUpVariant(InstanceID shader, int subShader, int pass, const ShaderVariantRecord& record, DynamicVBO* vbo,
                   DynamicVBOChunk* chunk)
{
    ShaderWarmUpServices* services = gShaderServices;
    // The keywords must be in place before ApplyPass, which picks programs for the current set.
    // They are not put back here; WarmUp restores them once after the last variant.
    services->GlobalShaderKeywordSet() = record.keywords;
    uint32_t channelMask = 0;
    if (!services->ApplyPass(shader, subShader, pass, &channelMask))
        return;
    vbo->DrawChunk(chunk, WarmUpChannels(channelMask), services->GetVertexDeclaration(channelMask));
}
} // namespace

ShaderWarmUpServices* GetShaderWarmUpServices()
{
    return gShaderServices;
}

void SetShaderWarmUpServices(ShaderWarmUpServices* services)
{
    gShaderServices = services;
}

DynamicVBO* AcquireWarmUpTriangle(DynamicVBOChunk* chunk)
{
    if (!HasGfxDevice() || CurrentGfxDevice().GetRendererKind() == kGfxRendererNull)
        return nullptr;
    // The order matters: get the chunk, write its 3 * 60 = 180 bytes, release it, and only then
    // draw. The one released chunk serves every variant of the run.
    DynamicVBO& vbo = CurrentGfxDevice().AcquireDynamicVBO();
    if (!vbo.GetChunk(kWarmUpVertexStride, kWarmUpVertexCount, 0, kWarmUpPrimitiveMode, chunk))
        return nullptr;
    // Every attribute of every vertex reads zero: the triangle covers no pixel.
    std::memset(chunk->vertexData, 0, kWarmUpVertexStride * kWarmUpVertexCount);
    vbo.ReleaseChunk(chunk, kWarmUpVertexCount, 0);
    return &vbo;
}

OLVEX_IMPLEMENT_SERIALIZE(ShaderVariantCollection)

std::vector<StoredShaderVariant> ShaderVariantCollection::StoredVariants() const
{
    std::vector<StoredShaderVariant> stored;
    // Writes one entry per record, repeating the shader in each. Shaders come out in the map's
    // instance id order, and records of one shader keep the order they were added in.
    for (const auto& [shader, records] : m_Shaders)
        for (const ShaderVariantRecord& record : records)
        {
            StoredShaderVariant& variant = stored.emplace_back();
            variant.m_Shader = PPtr<Shader>(shader);
            ShaderKeywordSet::ToString(record.keywords, variant.m_Keywords);
            variant.m_PassType = record.passType;
        }
    return stored;
}

void ShaderVariantCollection::SetStoredVariants(const std::vector<StoredShaderVariant>& stored)
{
    // The stored list replaces the current contents, so reading twice does not double the
    // variants.
    m_Shaders.clear();
    for (const StoredShaderVariant& variant : stored)
    {
        ShaderVariantRecord record{};
        ShaderKeywordSet::Parse(variant.m_Keywords.c_str(), record.keywords);
        record.passType = variant.m_PassType;
        AddVariant(variant.m_Shader.GetInstanceID(), record);
    }
    // Read afresh: this load warms up once more.
    m_WarmedUp = false;
}

void PublishShaderVariantCollectionClass()
{
    PublishClassCallbacks(kClassID_ShaderVariantCollection, &ProduceObject<ShaderVariantCollection>,
                          sizeof(ShaderVariantCollection), nullptr, nullptr, nullptr);
}

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set before the checks below, so a call that returns early also counts as this collection's
    // one warm-up.
    m_WarmedUp = true;
    if (m_Shaders.empty())
        return;
    if (!HasGfxDevice() || gShaderServices == nullptr)
        return;
    GfxDevice& device = CurrentGfxDevice();

    bool begunHere = false;
    // A frame already in progress is used as it is and left open; only a frame begun here is ended
    // here.
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        if (!device.IsDeviceReady())
        {
            // BeginFrame has already run, so the frame is closed even though nothing was drawn.
            device.EndFrame();
            return;
        }
        begunHere = true;
    }

    DynamicVBOChunk chunk;
    if (DynamicVBO* vbo = AcquireWarmUpTriangle(&chunk))
    {
        MatrixStateSaver savedMatrices(device);
        PixelOffsetMatrix(0, device, -1.0f, 100.0f);
        // This has to be a copy: the service returns a reference to the live set, which each
        // variant overwrites.
        const ShaderKeywordSet savedKeywords = gShaderServices->GlobalShaderKeywordSet();
        ForEachVariant(&WarmUpVariant, vbo, &chunk);
        gShaderServices->GlobalShaderKeywordSet() = savedKeywords;
    }

    if (begunHere)
        device.EndFrame();
}

void ShaderVariantCollection::ForEachVariant(VariantCallback callback, DynamicVBO* vbo, DynamicVBOChunk* chunk)
{
    ShaderWarmUpServices* services = gShaderServices;
    if (services == nullptr)
        return;
    for (const auto& [shader, records] : m_Shaders)
    {
        const ParsedShaderDescription* parsed = services->FindParsedShader(shader);
        if (parsed == nullptr)
            continue;
        for (const ShaderVariantRecord& record : records)
        {
            // Such records stay in the collection and are still stored; they are only passed over
            // here.
            if (record.passType > kLastWarmablePassType)
                continue;
            const int lodLimit = services->ShaderLodLimit();
            int foundSubShader = -1;
            int foundPass = -1;
            // Takes the first subshader within the level-of-detail limit that has a pass of the
            // wanted type, and the first such pass in it. With a limit of 200 and subshaders of
            // 300, 200 and 100, the first is skipped and the third is tried only if the second has
            // no match.
            for (size_t s = 0; s < parsed->subShaders.size() && foundSubShader < 0; ++s)
            {
                const ParsedSubShader& subShader = parsed->subShaders[s];
                if (subShader.lod > lodLimit)
                    continue;
                for (size_t p = 0; p < subShader.passes.size(); ++p)
                {
                    if (subShader.passes[p].passType == record.passType)
                    {
                        foundSubShader = static_cast<int>(s);
                        foundPass = static_cast<int>(p);
                        // Leaves only the pass loop; the subshader loop ends through its own
                        // condition, now that an index is set.
                        break;
                    }
                }
            }
            if (foundSubShader < 0)
                continue;
            const ParsedShaderPass& pass =
                parsed->subShaders[static_cast<size_t>(foundSubShader)].passes[static_cast<size_t>(foundPass)];
            // The kind is tested after the choice, so a use or grab pass that matched first ends
            // the search for this record.
            if (pass.kind != kShaderPassNormal)
                continue;
            callback(shader, foundSubShader, foundPass, record, vbo, chunk);
        }
    }
}
