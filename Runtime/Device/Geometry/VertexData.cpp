/*
 * Stores vertices as raw bytes split into up to four streams, each interleaving the channels in
 * its mask. ChannelInfo places a channel inside its stream, and StreamInfo places the stream
 * inside the block. UpdateStreams computes both without touching the bytes, so its callers must
 * bring m_Data in line: Resize and the copying constructor allocate and move the data, while
 * RebuildAfterRead only restores the layout of data that was read. m_DataSize is the size of the
 * layout and leaves out the spare bytes allocated behind it.
 */
#include "Runtime/Device/Geometry/VertexData.h"

#include "Runtime/Device/Geometry/MeshVertexFormat.h"
#include "Runtime/Image/ImageOperations.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cmath>

const VertexStreamsLayout kDefaultStreamsLayout = {{0xFF, 0, 0, 0}};
// Bits 0, 1 and 7 (Vertex, Normal, Tangent) share stream 0; bits 2 to 6 (Color and the texture
// coordinates) go to stream 1.
const VertexStreamsLayout kSkinnedStreamsLayout = {{0x83, 0x7C, 0, 0}};
// With all channels in one stream this makes 12 + 12 + 4 + 4 * 8 + 16 = 76 bytes per vertex.
const VertexChannelsLayout kDefaultChannelsLayout = {{{kChannelFormatFloat, 3},
                                                      {kChannelFormatFloat, 3},
                                                      {kChannelFormatColor, 4},
                                                      {kChannelFormatFloat, 2},
                                                      {kChannelFormatFloat, 2},
                                                      {kChannelFormatFloat, 2},
                                                      {kChannelFormatFloat, 2},
                                                      {kChannelFormatFloat, 4}}};

namespace
{
constexpr uint8_t kFormatSizes[4] = {4, 2, 1, 1};
constexpr size_t kSpareBytes = 16;

uint32_t AlignUp16(uint32_t value) { return (value + 15u) & ~15u; }

void ReportError(const char* message) { ReportLogEntry(message, 0, "", 0, 1, 0, 0); }

float ReadComponent(const uint8_t* source, int format)
{
    switch (format)
    {
    case kChannelFormatFloat16:
    {
        uint16_t half;
        // Copied by bytes because a component in an interleaved stream need not be aligned for its
        // type.
        std::memcpy(&half, source, 2);
        return HalfToFloat(half);
    }
    case kChannelFormatColor:
        return static_cast<float>(*source) / 255.0f;
    case kChannelFormatByte:
        return static_cast<float>(static_cast<int8_t>(*source)) * 0.007874016f;
    default:
    {
        float value;
        std::memcpy(&value, source, 4);
        return value;
    }
    }
}

void WriteComponent(uint8_t* destination, int format, float value)
{
    switch (format)
    {
    case kChannelFormatColor:
        if (value < 0.0f)
            value = 0.0f;
        *destination = value > 1.0f ? 255 : static_cast<uint8_t>(value * 255.0f + 0.5f);
        break;
    case kChannelFormatByte:
        // The floor below rounds negatives the same way as positives: -1 gives -126.5 and so -127,
        // where a plain cast would give -126.
        if (value < -1.0f)
            value = -1.0f;
        *destination = static_cast<uint8_t>(value > 1.0f ? 127 : static_cast<int8_t>(std::floor(value * 127.0f + 0.5f)));
        break;
    default:
        std::memcpy(destination, &value, 4);
        break;
    }
}

// Float16, Color and Byte widen to Float; Float narrows to Color and Byte. Nothing else.
bool IsSupportedConversion(int from, int to)
{
    if (to == kChannelFormatFloat)
        return from == kChannelFormatFloat16 || from == kChannelFormatColor || from == kChannelFormatByte;
    return from == kChannelFormatFloat && (to == kChannelFormatColor || to == kChannelFormatByte);
}

bool IsValidRecord(const ChannelInfo& info)
{
    // A zero dimension marks an absent channel, so its other fields do not matter. The offset is
    // not checked because RebuildAfterRead has UpdateStreams compute it anew.
    return info.dimension == 0 || (info.format <= kChannelFormatByte && info.dimension <= 4 && info.stream < kMaxVertexStreams);
}
} // namespace

int GetVertexFormatSize(int format) { return format >= 0 && format < 4 ? kFormatSizes[format] : 0; }

// Packs the masked channels in channel order and returns the stride. Vertex and Color of the
// default layout get offsets 0 and 12 and a stride of 16. Entries of channels outside the mask are
// left as they were.
int ComputeChannelOffsets(uint32_t channelMask, const VertexChannelsLayout& layout, uint8_t* offsetsOut)
{
    int offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        if (offsetsOut != nullptr)
            offsetsOut[channel] = static_cast<uint8_t>(offset);
        offset += GetVertexFormatSize(layout.channels[channel].format) * layout.channels[channel].dimension;
    }
    return offset;
}

int BuildMergedSingleStreamChannels(uint32_t maskA, const VertexChannelsLayout& layoutA, uint32_t maskB,
                                    const VertexChannelsLayout& layoutB, ChannelInfo* channelsOut)
{
    int offset = 0;
    const uint32_t mask = maskA | maskB;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const uint32_t bit = 1u << channel;
        if ((mask & bit) == 0)
            continue;
        // Where both masks hold a channel, layoutA decides its format; layoutB only fills the
        // gaps.
        const VertexChannelsLayout::Entry& entry = (maskA & bit) ? layoutA.channels[channel] : layoutB.channels[channel];
        channelsOut[channel] = ChannelInfo{0, static_cast<uint8_t>(offset), entry.format, entry.dimension};
        offset += GetVertexFormatSize(entry.format) * entry.dimension;
    }
    return offset;
}

int BuildSingleStreamChannels(uint32_t channelMask, const VertexChannelsLayout& layout, ChannelInfo* channelsOut)
{
    return BuildMergedSingleStreamChannels(channelMask, layout, 0, layout, channelsOut);
}

VertexData::VertexData(const VertexData& source, uint32_t channels)
{
    // The source's stream masks decide what can be kept, so a requested channel the source lacks
    // is dropped rather than added.
    UpdateStreams(source.m_VertexCount, channels, 0, source.GetStreamsLayout(), source.GetChannelsLayout());
    AllocateZeroed(m_DataSize);
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyChannels(m_VertexCount, channels & m_CurrentChannels, source.m_Channels, source.m_Streams, source.m_Data,
                     m_Streams, m_Channels, m_Data);
}

void VertexData::UpdateStreams(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                               const VertexStreamsLayout& streams, const VertexChannelsLayout& channels)
{
    // A channel in both addChannels and removeChannels is kept, because the add is applied last.
    const uint32_t wanted = ((m_CurrentChannels & ~removeChannels) | addChannels) & kChannelMaskAll;
    ChannelInfo previous[kShaderChannelCount];
    std::memcpy(previous, m_Channels, sizeof(previous));
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint32_t running = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        m_Streams[s] = StreamInfo{};
        const uint32_t mask = wanted & streams.channelMasks[s];
        if (mask == 0)
            continue;
        // A wanted channel that no stream mask names does not get here and is cleared at the end.
        m_CurrentChannels |= mask;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const uint32_t bit = 1u << c;
            if ((mask & bit) == 0)
                continue;
            // Kept channels stay in the format they had; the passed layout applies to added ones
            // only.
            uint8_t format = previous[c].format, dimension = previous[c].dimension;
            if (addChannels & bit)
            {
                format = channels.channels[c].format;
                dimension = channels.channels[c].dimension;
            }
            m_Channels[c] = ChannelInfo{static_cast<uint8_t>(s), static_cast<uint8_t>(stride), format, dimension};
            stride += GetVertexFormatSize(format) * dimension;
        }
        // Streams start on 16-byte boundaries. With all default channels in the skinned layout and
        // 101 vertices, stream 0 has stride 40 and ends at 4040, stream 1 starts at 4048 with
        // stride 36, and the total is 4048 + 3636 = 7684.
        const uint32_t offset = AlignUp16(running);
        m_Streams[s] = StreamInfo{mask, offset, static_cast<uint8_t>(stride)};
        m_VertexSize += static_cast<uint8_t>(stride);
        running = offset + vertexCount * static_cast<uint8_t>(stride);
    }
    // Absent channels must be all zero: a zero dimension is how other methods see them as missing,
    // and Resize compares the records byte by byte.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((m_CurrentChannels & (1u << c)) == 0)
            m_Channels[c] = ChannelInfo{};
    m_DataSize = running;
}

void VertexData::AllocateZeroed(uint32_t size)
{
    Deallocate();
    m_Data = static_cast<uint8_t*>(LabelAlloc(size + kSpareBytes, kMemVertexData, 0, 32, __FILE__, __LINE__));
    std::memset(m_Data, 0, size + kSpareBytes);
    m_DataSize = size;
}

void VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                        const VertexStreamsLayout& streams, const VertexChannelsLayout& channels)
{
    // UpdateStreams overwrites the layout, but the old one is still needed to find the channels in
    // the old block.
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;
    uint8_t* oldData = m_Data;

    UpdateStreams(vertexCount, addChannels, removeChannels, streams, channels);
    const uint32_t newSize = m_DataSize;
    if (vertexCount == 0)
    {
        // No vertices means no block, but the new layout stays, so a later Resize can grow from
        // it.
        m_Data = oldData;
        Deallocate();
        m_DataSize = newSize;
        return;
    }
    // Stream offsets are part of this comparison. With two streams a new vertex count usually
    // moves the second one, which leads to the copying path below; a single stream starts at 0 and
    // can be resized in place.
    if (oldData != nullptr && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::equal(oldStreams, oldStreams + kMaxVertexStreams, m_Streams))
    {
        // Same layout: grow or shrink in place; everything past the kept bytes reads as zero.
        m_Data = static_cast<uint8_t*>(LabelRealloc(oldData, newSize + kSpareBytes, 32, kMemVertexData, 0, __FILE__, __LINE__));
        // Growing one stream from 10 to 12 vertices of 76 bytes keeps 760 bytes and clears the 152
        // new and 16 spare ones.
        const uint32_t keep = std::min(oldSize, newSize);
        std::memset(m_Data + keep, 0, newSize + kSpareBytes - keep);
        return;
    }
    // AllocateZeroed frees m_Data, so the pointer is cleared first to keep the old block readable
    // for the copy.
    m_Data = nullptr;
    AllocateZeroed(newSize);
    if (oldData != nullptr)
    {
        // Only vertices and channels present on both sides are copied; new ones keep the zeros
        // from the allocation.
        CopyChannels(std::min(vertexCount, oldCount), oldMask & m_CurrentChannels, oldChannels, oldStreams, oldData,
                     m_Streams, m_Channels, m_Data);
        LabelFree(oldData, kMemVertexData);
    }
}

void VertexData::CopyChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* srcChannels,
                              const StreamInfo* srcStreams, const uint8_t* srcBytes, const StreamInfo* dstStreams,
                              const ChannelInfo* dstChannels, uint8_t* dstBytes)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& from = srcChannels[c];
        const ChannelInfo& to = dstChannels[c];
        const uint8_t* source = srcBytes + srcStreams[from.stream].offset + from.offset;
        uint8_t* destination = dstBytes + dstStreams[to.stream].offset + to.offset;
        const uint32_t sourceStep = srcStreams[from.stream].stride;
        const uint32_t destinationStep = dstStreams[to.stream].stride;
        // Equal formats need no conversion, so the bytes are moved as they are. A wider target
        // gets zeros in the extra components, and a narrower one drops the last ones.
        if (from.format == to.format)
        {
            const uint32_t size = GetVertexFormatSize(from.format);
            const uint32_t sourceBytes = size * from.dimension, destinationBytes = size * to.dimension;
            const uint32_t copied = std::min(sourceBytes, destinationBytes);
            for (uint32_t v = 0; v < vertexCount; ++v, source += sourceStep, destination += destinationStep)
            {
                std::memcpy(destination, source, copied);
                if (destinationBytes > copied)
                    std::memset(destination + copied, 0, destinationBytes - copied);
            }
            continue;
        }
        if (!IsSupportedConversion(from.format, to.format))
        {
            // The destination channel keeps its previous contents, and the other channels are
            // still copied.
            ReportError("Unsupported conversion of vertex formats");
            continue;
        }
        const int sourceSize = GetVertexFormatSize(from.format), destinationSize = GetVertexFormatSize(to.format);
        const int common = std::min(from.dimension, to.dimension);
        for (uint32_t v = 0; v < vertexCount; ++v, source += sourceStep, destination += destinationStep)
        {
            for (int k = 0; k < common; ++k)
                WriteComponent(destination + k * destinationSize, to.format, ReadComponent(source + k * sourceSize, from.format));
            // Missing components become 0, except the fourth of a position, which becomes 1 so
            // that it still transforms as a point.
            for (int k = common; k < to.dimension; ++k)
                WriteComponent(destination + k * destinationSize, to.format, (k == 3 && c == kVertexChannelVertex) ? 1.0f : 0.0f);
        }
    }
}

void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination)
{
    // Nothing is checked on the way: both blocks must be allocated and hold vertexCount vertices,
    // and the destination must already have its layout.
    VertexData::CopyChannels(vertexCount, channelMask, source.GetChannels(), source.GetStreams(), source.GetDataPtr(),
                             destination.GetStreams(), destination.GetChannels(), destination.GetDataPtr());
}

void VertexData::Deallocate()
{
    if (m_Data != nullptr)
        LabelFree(m_Data, kMemVertexData);
    m_Data = nullptr;
}

void VertexData::Swap(VertexData& other)
{
    // Block and layout have to change hands together, so a new member that describes the block
    // belongs here too.
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
}

void VertexData::SetDefaultChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    if (m_Data == nullptr)
        return;
    const uint32_t end = std::min(firstVertex + vertexCount, m_VertexCount);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & m_CurrentChannels & (1u << c)) == 0)
            continue;
        const ChannelInfo& info = m_Channels[c];
        // Bytes of 0xFF make a Color-format channel opaque white; zero bytes read as 0 in the four
        // formats.
        const int fill = c == kVertexChannelColor ? 0xFF : 0;
        const uint32_t bytes = GetVertexFormatSize(info.format) * info.dimension;
        for (uint32_t v = firstVertex; v < end; ++v)
            std::memset(m_Data + m_Streams[info.stream].offset + v * m_Streams[info.stream].stride + info.offset, fill, bytes);
    }
}

void VertexData::SwapEndianess()
{
    if (m_Data == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        // Single-byte formats have no byte order, so only Float and Float16 are reversed,
        // component by component. Running this twice restores the data.
        if (info.dimension == 0 || (info.format != kChannelFormatFloat && info.format != kChannelFormatFloat16))
            continue;
        const int size = GetVertexFormatSize(info.format);
        const StreamInfo& stream = m_Streams[info.stream];
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* component = m_Data + stream.offset + v * stream.stride + info.offset;
            for (int k = 0; k < info.dimension; ++k, component += size)
                std::reverse(component, component + size);
        }
    }
}

VertexChannelsLayout VertexData::GetChannelsLayout() const
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
        layout.channels[c] = {m_Channels[c].format, m_Channels[c].dimension};
    return layout;
}

VertexStreamsLayout VertexData::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

void VertexData::InitSingleChannel(void* bytes, uint32_t vertexCount, int channel, int format, int dimension)
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    const uint8_t stride = static_cast<uint8_t>(GetVertexFormatSize(format) * dimension);
    // The caller's bytes are used in place, not copied, and a block held before is not freed.
    // Deallocate would pass these bytes to LabelFree.
    m_Data = static_cast<uint8_t*>(bytes);
    m_VertexCount = vertexCount;
    m_Streams[0] = StreamInfo{1u << channel, 0, stride};
    m_VertexSize = stride;
    m_DataSize = vertexCount * stride;
    m_CurrentChannels = 1u << channel;
    m_Channels[channel] = ChannelInfo{0, 0, static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
}

uint64_t VertexData::GetLayoutSize() const
{
    uint64_t end = 0;
    // The 64-bit product keeps large counts exact: 100,000,000 vertices of 76 bytes end at
    // 7,600,000,000.
    for (const StreamInfo& stream : m_Streams)
        if (stream.channelMask != 0)
            end = std::max(end, stream.offset + uint64_t(m_VertexCount) * stream.stride);
    return end;
}

void VertexData::RebuildAfterRead(size_t storedChannelCount, ChannelInfo* stored)
{
    // m_VertexCount and m_CurrentChannels must already be read. The number of stored records tells
    // which form the data has: the full set, six records, or none but a channel mask.
    if (storedChannelCount == kShaderChannelCount)
        std::memcpy(m_Channels, stored, sizeof(m_Channels));
    else if (storedChannelCount == 6)
    {
        // Older files: Vertex, Normal, Color, TexCoord0, TexCoord1, Tangent.
        std::memset(m_Channels, 0, sizeof(m_Channels));
        for (int i = 0; i < 5; ++i)
            m_Channels[i] = stored[i];
        m_Channels[kVertexChannelTangent] = stored[5];
        ChannelInfo& color = m_Channels[kVertexChannelColor];
        // Color components are counted as single bytes, so a packed color needs dimension 4; with
        // 1 the stride would come out three bytes short.
        if (color.format == kChannelFormatColor && color.dimension != 0)
            color.dimension = 4;
    }
    else if (storedChannelCount == 0)
    {
        std::memset(m_Channels, 0, sizeof(m_Channels));
        // Here the stored mask has Tangent at bit 5: 0x23 becomes Vertex, Normal and Tangent at
        // its present bit.
        m_CurrentChannels = (m_CurrentChannels & 0x1Fu) | ((m_CurrentChannels & 0x20u) ? kChannelMaskTangent : 0u);
    }
    else
    {
        ReportError("Unknown shader channel count");
        std::memset(m_Channels, 0, sizeof(m_Channels));
        m_CurrentChannels = 0;
    }
    // Stream numbers, formats and sizes index tables and size the layout: a record outside them
    // would make every later access run past the block, so such data is read with no channels.
    for (const ChannelInfo& info : m_Channels)
    {
        if (!IsValidRecord(info))
        {
            ReportError("Corrupt vertex channel layout");
            std::memset(m_Channels, 0, sizeof(m_Channels));
            m_CurrentChannels = 0;
            break;
        }
    }

    VertexStreamsLayout streams = {};
    uint32_t present = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (m_Channels[c].dimension == 0)
            continue;
        present |= 1u << c;
        streams.channelMasks[m_Channels[c].stream] |= 1u << c;
    }
    // Removing everything outside `present` stops the stored mask from keeping channels that have
    // no record. GetChannelsLayout returns a copy, taken before UpdateStreams overwrites
    // m_Channels.
    if (present != 0)
        UpdateStreams(m_VertexCount, present, ~present, streams, GetChannelsLayout());
    else
    {
        // Without records the mask alone describes the data: one stream in the default formats. A
        // mask of 0, as after the errors above, gives an empty layout.
        m_CurrentChannels &= kChannelMaskAll;
        UpdateStreams(m_VertexCount, m_CurrentChannels, 0, kDefaultStreamsLayout, kDefaultChannelsLayout);
    }
}

MeshVertexFormat* LazyVertexDeclaration::Get()
{
    // Looked up once, so a later change of channelMask has no effect while format is set. The
    // pointer holds until the manager is destroyed.
    if (format == nullptr)
        format = MeshVertexFormatManager::Instance().GetFormatForMask(channelMask);
    return format;
}
