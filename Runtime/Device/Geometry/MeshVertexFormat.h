#pragma once
// MeshVertexFormat: the one shared record of a vertex channel layout, handed out by the
// process-wide MeshVertexFormatManager, and its cache of device vertex declarations per request
// (wanted channels, optionally merged with a second format's streams). Channels a pass wants but
// no stream holds are read from the device's default streams (the capability's channel set) or,
// for texture coordinates, from the nearest lower one present.
//
// Lifetime: formats are made on first request, never move and live until shutdown, so callers
// keep plain pointers. Cached declarations belong to a device and are forgotten when any device
// goes away (the next request asks the device then current). Threads: main thread only; nothing is locked.

#include "Runtime/Device/Geometry/VertexData.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class GfxDevice;

// What a draw of a mesh hands to the device: index buffer, up to four streams, declaration.
struct MeshBuffers
{
    IndexBuffer* indexBuffer = nullptr;
    int streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams] = {};
    VertexDeclaration* declaration = nullptr;
};

class MeshVertexFormat
{
public:
    MeshVertexFormat(uint32_t id, const ChannelLayoutKey& layout, bool useRealDevice);

    // The declaration for the wanted channels (plus the streams of `additional` after this
    // format's own); built on first request per key, then answered from the cache.
    VertexDeclaration* GetVertexDeclaration(uint32_t wantedChannels, const MeshVertexFormat* additional = nullptr);
    int CountStreams() const;

    uint32_t GetId() const { return m_Id; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    size_t CachedDeclarationCount() const { return m_Cache.size(); }
    void ForgetDeclarations() { m_Cache.clear(); }

private:
    VertexDeclaration* BuildDeclaration(uint32_t filtered, const MeshVertexFormat* additional) const;

    uint32_t m_Id;
    uint32_t m_AvailableChannels = 0;
    ChannelInfo m_Channels[kShaderChannelCount];
    std::vector<std::pair<uint64_t, VertexDeclaration*>> m_Cache;
    bool m_UseRealDevice;
};

class MeshVertexFormatManager
{
public:
    // The process-wide manager (made by its start-up hook, or on first use before it).
    static MeshVertexFormatManager& Instance();
    static void Destroy();
    // Called by a device being destroyed: no format keeps a declaration it made.
    static void ForgetDeviceDeclarations();

    MeshVertexFormat* GetFormat(const ChannelLayoutKey& layout);
    MeshVertexFormat* GetFormatForMask(uint32_t channelMask);
    size_t FormatCount() const { return m_Formats.size(); }

private:
    std::map<ChannelLayoutKey, MeshVertexFormat> m_Formats;
    uint32_t m_NextId = 1;
};

// Appends the device's default streams for the wanted channels neither source has, one per
// group (1 Normal and Tangent, 0 the rest) in the order channels first need them. A draw
// description that is full takes no more streams.
void AddDefaultVertexStreams(MeshBuffers& buffers, int vertexCount, uint32_t wantedChannels, uint32_t availableChannels);
