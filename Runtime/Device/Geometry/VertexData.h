#pragma once
// VertexData: the vertices of a mesh as up to four interleaved streams in one block of bytes,
// with the format and component count of each of the eight channels. Also the layout helpers
// for geometry built on the fly (one packed stream) and the serialized "VertexData" node.
//
// Memory: the block is 32-byte aligned, starts every stream on a multiple of 16 and carries 16
// zero bytes past m_DataSize (vector code may read a little past the last vertex).
// Threads: none of its own; the owner (a mesh's shared data) serialises use.
// Failures: an unsupported format pair is reported per channel and that channel left as it was;
// a stored channel array of an unknown length is reported and read with no channels.

#include "Runtime/Device/GfxDeviceTypes.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

using ShaderChannel = VertexChannel;
constexpr int kShaderChannelCount = kVertexChannelCount;
constexpr int kMaxVertexStreams = 4;

enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2,
    kChannelFormatByte = 3,
};

enum ShaderChannelMask : uint32_t
{
    kChannelMaskVertex = 1u << kVertexChannelVertex,
    kChannelMaskNormal = 1u << kVertexChannelNormal,
    kChannelMaskColor = 1u << kVertexChannelColor,
    kChannelMaskTexCoord0 = 1u << kVertexChannelTexCoord0,
    kChannelMaskTexCoord1 = 1u << kVertexChannelTexCoord1,
    kChannelMaskTexCoord2 = 1u << kVertexChannelTexCoord2,
    kChannelMaskTexCoord3 = 1u << kVertexChannelTexCoord3,
    kChannelMaskTangent = 1u << kVertexChannelTangent,
    kChannelMaskAll = 0xFFu,
    kChannelMaskTexCoords = 0x78u,
};

struct StreamInfo
{
    uint32_t channelMask;
    uint32_t offset;
    uint8_t stride;
    bool operator==(const StreamInfo&) const = default;
};

struct VertexStreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};

struct VertexChannelsLayout
{
    struct Entry
    {
        uint8_t format, dimension;
    } channels[kShaderChannelCount];
};

extern const VertexStreamsLayout kDefaultStreamsLayout;  // every channel in stream 0
extern const VertexStreamsLayout kSkinnedStreamsLayout;  // Vertex, Normal, Tangent | the rest
extern const VertexChannelsLayout kDefaultChannelsLayout;

// The eight channel records compared as 32 bytes; maps of formats and declarations are keyed by it.
struct ChannelLayoutKey
{
    ChannelInfo channels[kShaderChannelCount];
    bool operator<(const ChannelLayoutKey& other) const { return std::memcmp(channels, other.channels, sizeof(channels)) < 0; }
    bool operator==(const ChannelLayoutKey& other) const { return std::memcmp(channels, other.channels, sizeof(channels)) == 0; }
};
static_assert(sizeof(ChannelLayoutKey) == 32);

int GetVertexFormatSize(int format);
// Packed offsets of the mask's channels in channel order (into offsetsOut when given); the stride.
int ComputeChannelOffsets(uint32_t channelMask, const VertexChannelsLayout& layout, uint8_t* offsetsOut);
// Writes {stream 0, running offset, format, dimension} for the mask's channels; answers the stride.
int BuildSingleStreamChannels(uint32_t channelMask, const VertexChannelsLayout& layout, ChannelInfo* channelsOut);
int BuildMergedSingleStreamChannels(uint32_t maskA, const VertexChannelsLayout& layoutA, uint32_t maskB,
                                    const VertexChannelsLayout& layoutB, ChannelInfo* channelsOut);

class VertexData
{
public:
    VertexData() = default;
    // A new block with the source's stream masks and formats holding `channels` of it.
    VertexData(const VertexData& source, uint32_t channels);
    VertexData(const VertexData& source) : VertexData(source, source.m_CurrentChannels) {}
    VertexData& operator=(const VertexData&) = delete;
    ~VertexData() { Deallocate(); }

    void UpdateStreams(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                       const VertexStreamsLayout& streams, const VertexChannelsLayout& channels);
    void Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& channels);
    void Deallocate();
    void Swap(VertexData& other);
    void SetDefaultChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    void SwapEndianess();
    VertexChannelsLayout GetChannelsLayout() const;
    VertexStreamsLayout GetStreamsLayout() const;
    // Describes caller memory holding one tightly packed channel; such a record must be dropped
    // with ReleaseBorrowed, never freed.
    void InitSingleChannel(void* bytes, uint32_t vertexCount, int channel, int format, int dimension);
    void ReleaseBorrowed() { m_Data = nullptr; }

    static void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* srcChannels,
                             const StreamInfo* srcStreams, const uint8_t* srcBytes, const StreamInfo* dstStreams,
                             const ChannelInfo* dstChannels, uint8_t* dstBytes);

    bool HasChannel(int channel) const { return m_Channels[channel].dimension != 0; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint64_t GetVertexSize() const { return m_VertexSize; }
    // The bytes the layout needs for m_VertexCount vertices (a read may store fewer).
    uint64_t GetLayoutSize() const;
    uint8_t* GetDataPtr() { return m_Data; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    ChannelLayoutKey GetLayoutKey() const
    {
        ChannelLayoutKey key;
        std::memcpy(key.channels, m_Channels, sizeof(m_Channels));
        return key;
    }
    // First byte of a channel and its step; null when absent.
    uint8_t* GetChannelPointer(int channel)
    {
        if (m_Data == nullptr || !HasChannel(channel))
            return nullptr;
        const ChannelInfo& info = m_Channels[channel];
        return m_Data + m_Streams[info.stream].offset + info.offset;
    }
    const uint8_t* GetChannelPointer(int channel) const { return const_cast<VertexData*>(this)->GetChannelPointer(channel); }
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }

    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void AllocateZeroed(uint32_t size);
    // Streams and records after a read, from the channel array as stored.
    void RebuildAfterRead(size_t storedChannelCount, ChannelInfo* stored);

    ChannelInfo m_Channels[kShaderChannelCount] = {};
    StreamInfo m_Streams[kMaxVertexStreams] = {};
    uint64_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
};

void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination);

// A fixed single-stream format named by a channel mask, built on first use.
class MeshVertexFormat;
struct LazyVertexDeclaration
{
    uint32_t channelMask;
    MeshVertexFormat* format = nullptr;
    MeshVertexFormat* Get();
};

template <class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", 0);
    transfer.Transfer(m_VertexCount, "m_VertexCount", 0);
    dynamic_array<ChannelInfo> channels(kMemTempAlloc);
    if (transfer.IsWriting() || std::is_same_v<TransferFunction, TypeTreeSerializer>)
        channels.assign(m_Channels, m_Channels + kShaderChannelCount);
    transfer.Transfer(channels, "m_Channels", 0);
    if (transfer.IsReading())
        RebuildAfterRead(channels.size(), channels.data());

    TransferTypelessBytes(transfer, "m_DataSize", 0, m_Data, m_Data != nullptr ? m_DataSize : 0, [&](size_t stored) {
        AllocateZeroed(static_cast<uint32_t>(stored));
        return stored != 0 ? m_Data : nullptr;
    });
}
