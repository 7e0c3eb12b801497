/*
 * Turns a vertex channel layout and a set of wanted channels into a device vertex declaration. The
 * manager keeps one MeshVertexFormat per layout, and each format caches the declarations it has
 * built. A draw needs two results that agree: GetVertexDeclaration numbers the streams as own,
 * additional, then defaults, and AddDefaultVertexStreams appends the default buffers in that same
 * order behind the streams already listed.
 */
#include "Runtime/Device/Geometry/MeshVertexFormat.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Utility/StartupShutdown.h"

#include <algorithm>

namespace
{
MeshVertexFormatManager* s_Manager = nullptr;

int DefaultGroupOf(int channel) { return channel == kVertexChannelNormal || channel == kVertexChannelTangent ? 1 : 0; }

void CreateManagerHook(void*) { MeshVertexFormatManager::Instance(); }
void DestroyManagerHook(void*) { MeshVertexFormatManager::Destroy(); }
StartupShutdownHook g_MeshVertexFormatManagerHooks(&CreateManagerHook, &DestroyManagerHook, 0);
} // namespace

MeshVertexFormat::MeshVertexFormat(uint32_t id, const ChannelLayoutKey& layout, bool useRealDevice)
    : m_Id(id), m_UseRealDevice(useRealDevice)
{
    std::memcpy(m_Channels, layout.channels, sizeof(m_Channels));
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Channels[c].dimension != 0)
            m_AvailableChannels |= 1u << c;
}

int MeshVertexFormat::CountStreams() const
{
    int highest = -1;
    // The highest stream number counts, not how many are used: channels in streams 0 and 2 give 3.
    // Streams added behind these therefore never take a number in use.
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= m_AvailableChannels; ++c)
        if (m_Channels[c].dimension != 0)
            highest = std::max(highest, static_cast<int>(m_Channels[c].stream));
    return highest + 1 > 0 ? highest + 1 : 1;
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t wantedChannels, const MeshVertexFormat* additional)
{
    const uint32_t defaults = static_cast<uint32_t>(GetGraphicsCaps().defaultChannelSet);
    // Drops wanted channels that neither this format nor the defaults supply, so such requests
    // share one cache entry. Texture coordinates stay, because a lower one can stand in.
    const uint32_t filtered = wantedChannels & (m_AvailableChannels | defaults | kChannelMaskTexCoords);
    // The manager's ids start at 1, so a key with an additional format never equals one without.
    const uint64_t key = uint64_t(filtered) | (additional != nullptr ? uint64_t(additional->m_Id) << 32 : 0);
    auto it = std::lower_bound(m_Cache.begin(), m_Cache.end(), key,
                               [](const std::pair<uint64_t, VertexDeclaration*>& entry, uint64_t k) { return entry.first < k; });
    if (it != m_Cache.end() && it->first == key)
        return it->second;
    VertexDeclaration* declaration = BuildDeclaration(filtered, additional);
    // Inserting at the lower_bound position keeps the cache sorted for the binary search.
    m_Cache.insert(it, {key, declaration});
    return declaration;
}

VertexDeclaration* MeshVertexFormat::BuildDeclaration(uint32_t filtered, const MeshVertexFormat* additional) const
{
    const uint32_t defaults = static_cast<uint32_t>(GetGraphicsCaps().defaultChannelSet);
    int nextStream = CountStreams();
    ChannelInfo extra[kShaderChannelCount] = {};
    if (additional != nullptr)
    {
        std::memcpy(extra, additional->m_Channels, sizeof(extra));
        for (ChannelInfo& info : extra)
            if (info.dimension != 0)
                info.stream = static_cast<uint8_t>(info.stream + nextStream);
        nextStream += additional->CountStreams();
    }
    VertexChannelLayout output = {};
    int groupStream[2] = {-1, -1};
    ChannelInfo lastTexCoord = {};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t bit = 1u << c;
        if (bit > filtered)
            break;
        // A channel held by both formats is read from the additional one.
        const ChannelInfo& taken = extra[c].dimension != 0 ? extra[c] : m_Channels[c];
        const bool isTexCoord = (bit & kChannelMaskTexCoords) != 0;
        // Remembered even when this channel is not wanted, so a later one can fall back on it:
        // with only TexCoord0 stored, a request for TexCoord2 reads TexCoord0.
        if (isTexCoord && taken.dimension != 0)
            lastTexCoord = taken;
        if ((filtered & bit) == 0)
            continue;
        if (taken.dimension != 0)
            output.channels[c] = taken;
        else if (isTexCoord)
            output.channels[c] = lastTexCoord;
        else if (defaults & bit)
        {
            // The first missing channel of a group takes the next free stream and later ones reuse
            // it. AddDefaultVertexStreams walks the channels in the same order, which keeps these
            // numbers in step with its buffers.
            const int group = DefaultGroupOf(c);
            if (groupStream[group] < 0)
                groupStream[group] = nextStream++;
            // Color or Normal comes first in its group's stream, and the group's other channel
            // follows its four bytes.
            const uint8_t offset = (c == kVertexChannelNormal || c == kVertexChannelColor) ? 0 : 4;
            output.channels[c] = ChannelInfo{static_cast<uint8_t>(groupStream[group]), offset, kChannelFormatColor, 4};
        }
    }
    GfxDevice& device = m_UseRealDevice ? RealGfxDevice() : CurrentGfxDevice();
    return device.FetchVertexDeclaration(output);
}

MeshVertexFormatManager& MeshVertexFormatManager::Instance()
{
    if (s_Manager == nullptr)
        s_Manager = OLVEX_NEW(MeshVertexFormatManager, kMemGeometry)();
    return *s_Manager;
}

void MeshVertexFormatManager::Destroy()
{
    if (s_Manager == nullptr)
        return;
    // Pointers handed out by GetFormat dangle after this.
    s_Manager->~MeshVertexFormatManager();
    LabelFree(s_Manager, kMemGeometry);
    s_Manager = nullptr;
}

void MeshVertexFormatManager::ForgetDeviceDeclarations()
{
    if (s_Manager == nullptr)
        return;
    for (auto& [layout, format] : s_Manager->m_Formats)
        format.ForgetDeclarations();
}

MeshVertexFormat* MeshVertexFormatManager::GetFormat(const ChannelLayoutKey& layout)
{
    auto it = m_Formats.find(layout);
    // Map nodes stay in place when others are added, so the returned pointer holds until Destroy.
    if (it == m_Formats.end())
        it = m_Formats.emplace(layout, MeshVertexFormat(m_NextId++, layout, false)).first;
    return &it->second;
}

MeshVertexFormat* MeshVertexFormatManager::GetFormatForMask(uint32_t channelMask)
{
    // Zeroed first, because only channels in the mask are written and leftover values would make
    // equal masks look like different layouts.
    ChannelLayoutKey key = {};
    BuildSingleStreamChannels(channelMask, kDefaultChannelsLayout, key.channels);
    return GetFormat(key);
}

void AddDefaultVertexStreams(MeshBuffers& buffers, int vertexCount, uint32_t wantedChannels, uint32_t availableChannels)
{
    const uint32_t missing = wantedChannels & ~availableChannels & static_cast<uint32_t>(GetGraphicsCaps().defaultChannelSet);
    bool added[2] = {false, false};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((missing & (1u << c)) == 0)
            continue;
        const int group = DefaultGroupOf(c);
        // One buffer serves the whole group: if Normal and Tangent are both missing, a single
        // stream is added.
        if (added[group] || buffers.streamCount >= kMaxVertexStreams)
            continue;
        added[group] = true;
        uint32_t stride = 0;
        VertexBuffer* buffer = CurrentGfxDevice().GetDefaultChannelBuffer(group, vertexCount, &stride);
        buffers.streams[buffers.streamCount++] = VertexStreamSource{buffer, stride, 0};
    }
}
