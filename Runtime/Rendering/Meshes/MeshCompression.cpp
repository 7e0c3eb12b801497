/*
 * Turns a mesh's geometry into bit streams and back. Floats are quantized over the range of their
 * own values and integers take the bit width of the largest one, so a stream is read back from its
 * item count, width and, for floats, start and range. Compress reads vertex channels through a
 * float conversion and fills the streams; Decompress checks all their counts before it touches the
 * mesh, then sizes the vertices and writes channel by channel. The two agree on an order that is
 * not stored: texture-coordinate sets one after another, z signs before w signs, and skin records
 * of varying length. Changing that order on one side means changing the other.
 */
#include "Runtime/Rendering/Meshes/MeshCompression.h"

#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Indexed by compression level. Where Pack does not widen them, the -1 widths of level 0 are
// clamped to zero bits, and each value would then read back as the stream's smallest one.
const MeshCompressionBitSizes kMeshCompressionBitSizes[4] = {
    {-1, -1, -1, -1}, {20, 8, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};

// LSB-first bit stream over a byte vector.
void WriteBits(std::vector<uint8_t>& data, uint64_t& position, uint32_t value, int bits)
{
    // The value goes in low bits first and may straddle bytes. Bits are merged with OR, so the
    // caller must have sized the vector and filled it with zeros. Writing 22 (binary 10110) in 5
    // bits at position 6 puts 10 in the top two bits of byte 0 and 101 in the low three bits of
    // byte 1, leaving position at 11.
    int written = 0;
    while (written < bits)
    {
        const int bitInByte = static_cast<int>(position & 7);
        const int take = std::min(8 - bitInByte, bits - written);
        // A step takes at most the 8 bits of one byte, so the mask shift stays far below 32 even
        // when a full 32-bit value is written.
        const uint32_t part = (value >> written) & ((1u << take) - 1u);
        data[position >> 3] |= static_cast<uint8_t>(part << bitInByte);
        position += take;
        written += take;
    }
}

uint32_t ReadBits(const std::vector<uint8_t>& data, uint64_t& position, int bits)
{
    // Mirror of WriteBits. Nothing here checks the end of the data, so callers first make sure
    // through StreamHolds that the bytes cover their items. Zero bits yield 0 without reading a
    // byte.
    uint32_t value = 0;
    int read = 0;
    while (read < bits)
    {
        const int bitInByte = static_cast<int>(position & 7);
        const int take = std::min(8 - bitInByte, bits - read);
        const uint32_t part = (data[position >> 3] >> bitInByte) & ((1u << take) - 1u);
        value |= part << read;
        position += take;
        read += take;
    }
    return value;
}

// Rounds up to whole bytes: 3 items of 5 bits are 15 bits and take 2 bytes. The product is formed
// in 64 bits because a large count times 32 would overflow 32.
size_t StreamBytes(uint32_t items, int bits) { return static_cast<size_t>((uint64_t(items) * bits + 7) / 8); }

// Widths above 32 are refused because ReadBits assembles its result in 32 bits. More bytes than
// needed are accepted.
bool StreamHolds(uint32_t items, uint8_t bits, size_t bytes)
{
    return bits <= 32 && (uint64_t(items) * bits + 7) / 8 <= bytes;
}

// Position of the highest set bit plus one: 0 gives 0, 5 gives 3, 255 gives 8 and 256 gives 9.
int SignificantBits(uint32_t largest)
{
    int bits = 0;
    while (largest != 0)
    {
        ++bits;
        largest >>= 1;
    }
    return bits;
}

// The values 3, 9 and 4 need 4 bits apiece, 12 bits in all, so 2 bytes are stored. When all values
// are zero the width is 0 and no bytes are stored, but the item count stays and unpacking restores
// the zeros.
template <class T>
void PackIntegers(PackedBitVectorInt& vector, const T* values, int count)
{
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    vector.m_NumItems = static_cast<uint32_t>(count);
    vector.m_BitSize = static_cast<uint8_t>(count == 0 ? 0 : SignificantBits(largest));
    vector.m_Data.assign(StreamBytes(vector.m_NumItems, vector.m_BitSize), 0);
    uint64_t position = 0;
    for (int i = 0; i < count && vector.m_BitSize != 0; ++i)
        WriteBits(vector.m_Data, position, values[i], vector.m_BitSize);
}

template <class T>
bool UnpackIntegers(const PackedBitVectorInt& vector, T* out)
{
    // A count or width that the stored bytes cannot cover is refused before anything is written.
    // The caller provides room for m_NumItems values; those wider than T lose their high bits in
    // the cast.
    if (!vector.IsWellFormed())
        return false;
    uint64_t position = 0;
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = static_cast<T>(ReadBits(vector.m_Data, position, vector.m_BitSize));
    return true;
}

void ReportCorrupt() { ReportLogEntry("Corrupt compressed mesh", 0, "", 0, 1, 0, 0); }

// The mesh's channel as floats, `dimension` per vertex, converted from its stored format.
std::vector<float> ChannelFloats(const Mesh& mesh, int channel, int dimension)
{
    std::vector<float> values(size_t(mesh.GetVertexCount()) * dimension);
    VertexData view;
    // The view lays a single-channel float layout over the vector's own memory, so the copy
    // converts straight into the result without a second buffer.
    view.InitSingleChannel(values.data(), mesh.GetVertexCount(), channel, kChannelFormatFloat, dimension);
    CopyVertexChannels(mesh.GetVertexCount(), 1u << channel, mesh.GetVertexData(), view);
    // The memory belongs to the vector, so the view gives it up before the vector is returned.
    view.ReleaseBorrowed();
    return values;
}
} // namespace

MeshCompressionBitSizes GetMeshCompressionBitSizes(int level)
{
    // Levels outside the table take the nearest row: -2 reads row 0 and 7 reads row 3.
    return kMeshCompressionBitSizes[std::clamp(level, 0, 3)];
}

// ------------------------------------------------------------------ packed floats

void PackedBitVectorFloat::Pack(const float* data, int itemsPerChunk, int chunkStrideBytes, int chunkCount, int bitSize,
                                bool widenByRange)
{
    *this = PackedBitVectorFloat{};
    // The reset comes before this test, so packing nothing leaves a default vector rather than the
    // previous contents.
    if (itemsPerChunk <= 0 || chunkCount <= 0)
        return;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    // A chunk is typically one vertex and its items the components, so data may be interleaved
    // with other bytes. With a single chunk the stride has no effect, which is why Compress can
    // pass 0 for texture coordinates.
    auto value = [&](int chunk, int item) {
        float v;
        std::memcpy(&v, bytes + size_t(chunkStrideBytes) * chunk + size_t(item) * 4, 4);
        return v;
    };
    float smallest = std::numeric_limits<float>::infinity(), largest = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const float v = value(c, i);
            if (smallest > v)
                smallest = v;
            if (largest < v)
                largest = v;
        }
    m_Range = largest - smallest;
    // Widening keeps the step size roughly constant as the range grows. With 10 bits, a range of 8
    // adds 3 and gives 13 bits, a step of about 0.001 as for a range of 1; a range of 0.25 takes 2
    // bits off.
    if (m_Range > 0.0f && widenByRange)
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    bitSize = std::clamp(bitSize, 0, 32);
    // Equal values need no bits at all: m_Start alone restores them.
    if (largest == smallest)
        bitSize = 0;
    m_Start = smallest;
    m_NumItems = static_cast<uint32_t>(chunkCount * itemsPerChunk);
    m_BitSize = static_cast<uint8_t>(bitSize);
    m_Data.assign(StreamBytes(m_NumItems, m_BitSize), 0);
    if (bitSize == 0)
        return;
    const float inverse = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    // Worked in double because a float cannot hold 4294967295, the maximum at 32 bits; it would
    // round up to a number that no longer fits the 32-bit result. Adding 0.5 rounds to the nearest
    // step. With 8 bits, start -1 and range 2, the value 0 gives t = 0.5 and q = 128, which
    // unpacks to about 0.004.
    const double maximum = static_cast<double>((uint64_t(1) << bitSize) - 1);
    uint64_t position = 0;
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const float t = std::clamp((value(c, i) - m_Start) * inverse, 0.0f, 1.0f);
            const uint32_t q = static_cast<uint32_t>(maximum * t + 0.5);
            WriteBits(m_Data, position, q, bitSize);
        }
}

bool PackedBitVectorFloat::IsWellFormed() const { return StreamHolds(m_NumItems, m_BitSize, m_Data.size()); }

bool PackedBitVectorFloat::Unpack(float* out, int itemsPerChunk, int chunkStrideBytes, int startItem, int chunkCount) const
{
    // All checks come before the first write, so a false answer leaves the output as it was. The
    // item count must also be known positive before the division below.
    if (itemsPerChunk <= 0 || startItem < 0 || !IsWellFormed())
        return false;
    // A negative count stands for as many whole chunks as the entire stream holds, counted from
    // its first item and not from startItem.
    if (chunkCount < 0)
        chunkCount = static_cast<int>(m_NumItems / static_cast<uint32_t>(itemsPerChunk));
    if (uint64_t(startItem) + uint64_t(chunkCount) * itemsPerChunk > m_NumItems)
        return false;
    const int bits = m_BitSize;
    // Zero bits would make the divisor zero, so that case is split off; q is then 0 as well and
    // the output is m_Start.
    const double scale = bits > 0 ? double(m_Range) / double((uint64_t(1) << bits) - 1) : double(m_Range);
    // Items have a fixed width, so reading can begin in mid-stream without decoding what comes
    // before. Decompress uses this to reach the later texture-coordinate sets.
    uint64_t position = uint64_t(startItem) * bits;
    uint8_t* destination = reinterpret_cast<uint8_t*>(out);
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const uint32_t q = bits > 0 ? ReadBits(m_Data, position, bits) : 0;
            const float v = static_cast<float>(scale * q + double(m_Start));
            std::memcpy(destination + size_t(chunkStrideBytes) * c + size_t(i) * 4, &v, 4);
        }
    return true;
}

// ------------------------------------------------------------------ packed integers

void PackedBitVectorInt::Pack16(const uint16_t* values, int count) { PackIntegers(*this, values, count); }
void PackedBitVectorInt::Pack32(const uint32_t* values, int count) { PackIntegers(*this, values, count); }
bool PackedBitVectorInt::Unpack16(uint16_t* out) const { return UnpackIntegers(*this, out); }
bool PackedBitVectorInt::Unpack32(uint32_t* out) const { return UnpackIntegers(*this, out); }
bool PackedBitVectorInt::IsWellFormed() const { return StreamHolds(m_NumItems, m_BitSize, m_Data.size()); }

// ------------------------------------------------------------------ compressed mesh

void CompressedMesh::UvSets(uint32_t n, int dimensions[4]) const
{
    for (int i = 0; i < 4; ++i)
        dimensions[i] = 0;
    // Four bits describe a set: bit 2 marks it present and the low two bits hold its dimension
    // minus one. For 0x75, set 0 has nibble 5 and dimension 2, set 1 has nibble 7 and dimension 4.
    if (m_UVInfo != 0)
    {
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t nibble = (m_UVInfo >> (4 * i)) & 0xF;
            if (nibble & 4)
                dimensions[i] = static_cast<int>(nibble & 3) + 1;
        }
        return;
    }
    // Without set information the sets are inferred from the item count, two components apiece.
    // For 100 vertices, 200 items mean set 0 alone and 400 mean sets 0 and 1.
    if (m_UV.m_NumItems != 0)
        dimensions[0] = 2;
    if (n != 0 && m_UV.m_NumItems == 4 * n)
        dimensions[1] = 2;
}

bool CompressedMesh::IsConsistent() const
{
    // The position count fixes the vertex count that the other streams are measured against. An
    // absent channel has no items and passes. Normals keep x and y plus one sign, tangents x and y
    // plus two. Weights and bone indices have no fixed count per vertex, so Decompress bounds them
    // while it walks them.
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint32_t n = m_Vertices.m_NumItems / 3;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n)
        return false;
    // Beyond the counts: every vector's bytes must hold its items, and the texture-coordinate
    // sets must fit in m_UV, or unpacking would run past the stored bytes.
    const PackedBitVectorFloat* floats[] = {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors};
    const PackedBitVectorInt* ints[] = {&m_NormalSigns, &m_TangentSigns, &m_Weights, &m_BoneIndices, &m_Triangles};
    for (const PackedBitVectorFloat* v : floats)
        if (!v->IsWellFormed())
            return false;
    for (const PackedBitVectorInt* v : ints)
        if (!v->IsWellFormed())
            return false;
    int dimensions[4];
    UvSets(n, dimensions);
    // For 100 vertices with sets of 2 and 4 components, m_UV must hold at least 600 items. The sum
    // is kept in 64 bits so that a large vertex count cannot wrap it below the limit.
    uint64_t uvItems = 0;
    for (int d : dimensions)
        uvItems += uint64_t(d) * n;
    return uvItems <= m_UV.m_NumItems;
}

void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionBitSizes& bits)
{
    *this = CompressedMesh{};
    const VertexData& vertexData = mesh.GetVertexData();
    const uint32_t n = mesh.GetVertexCount();
    const int count = static_cast<int>(n);
    if (vertexData.HasChannel(kVertexChannelVertex) && n != 0)
    {
        const std::vector<float> positions = ChannelFloats(mesh, kVertexChannelVertex, 3);
        m_Vertices.Pack(positions.data(), 3, 12, count, bits.vertex, false);
    }
    const dynamic_array<uint8_t>& indexBytes = mesh.GetSharedData().m_IndexBuffer;
    // The index bytes are packed as one run over all sub-meshes, at the width of the largest
    // index: 10 bits when that is 1000. The sub-mesh ranges are not stored here.
    std::vector<uint16_t> indices(indexBytes.size() / 2);
    if (!indices.empty())
        std::memcpy(indices.data(), indexBytes.data(), indices.size() * 2);
    m_Triangles.Pack16(indices.data(), static_cast<int>(indices.size()));

    // The sets are appended whole, one after another, not interleaved by vertex, and then packed
    // together. They therefore share one range and bit width, so a set with large coordinates
    // coarsens or widens the others too.
    std::vector<float> uvs;
    for (int set = 0; set < 4; ++set)
    {
        const int channel = kVertexChannelTexCoord0 + set;
        const int dimension = vertexData.GetChannel(channel).dimension;
        if (dimension == 0)
            continue;
        // A two-component set 1 gives (1 | 4) << 4 = 0x50. The presence bit makes m_UVInfo
        // non-zero as soon as one set is stored, so UvSets does not fall back to inferring from
        // the count.
        m_UVInfo |= ((uint32_t(dimension) - 1) | 4u) << (4 * set);
        const std::vector<float> values = ChannelFloats(mesh, channel, dimension);
        uvs.insert(uvs.end(), values.begin(), values.end());
    }
    if (!uvs.empty())
        m_UV.Pack(uvs.data(), static_cast<int>(uvs.size()), 0, 1, bits.uv, true);

    // Drops z and keeps its sign, relying on unit length to rebuild it: (0.6, 0, -0.8) stores 0.6,
    // 0 and sign 0, and comes back as -sqrt(1 - 0.36) = -0.8, apart from rounding. A vector of
    // another length returns with a different z. A z of exactly zero counts as negative.
    auto packDirections = [&](int channel, int dimension, PackedBitVectorFloat& xy, PackedBitVectorInt& signs) {
        const std::vector<float> values = ChannelFloats(mesh, channel, dimension);
        std::vector<float> pairs(size_t(n) * 2);
        std::vector<uint32_t> signBits;
        for (uint32_t v = 0; v < n; ++v)
        {
            const float* d = &values[size_t(v) * dimension];
            pairs[v * 2] = d[0];
            pairs[v * 2 + 1] = d[1];
            signBits.push_back(d[2] > 0.0f ? 1 : 0);
            // Of a tangent's w the sign alone survives. It follows the z sign of the same vertex,
            // giving the two signs per vertex that IsConsistent expects.
            if (dimension == 4)
                signBits.push_back(d[3] > 0.0f ? 1 : 0);
        }
        xy.Pack(pairs.data(), 2, 8, count, bits.normal, false);
        signs.Pack32(signBits.data(), static_cast<int>(signBits.size()));
    };
    if (vertexData.HasChannel(kVertexChannelNormal) && n != 0)
        packDirections(kVertexChannelNormal, 3, m_Normals, m_NormalSigns);
    if (vertexData.HasChannel(kVertexChannelTangent) && n != 0)
        packDirections(kVertexChannelTangent, 4, m_Tangents, m_TangentSigns);
    if (vertexData.HasChannel(kVertexChannelColor) && n != 0)
    {
        const std::vector<float> colours = ChannelFloats(mesh, kVertexChannelColor, 4);
        m_FloatColors.Pack(colours.data(), 4, 16, count, bits.color, false);
    }

    const dynamic_array<BoneInfluence>& skin = mesh.GetSharedData().m_Skin;
    if (!skin.empty())
    {
        // Skin records have no length field: a vertex ends when its weights, in 31sts, add up to
        // 31 or when a third weight leaves the sum short. The decoder relies on precisely this
        // rule, so the encoder must close each vertex accordingly.
        std::vector<uint32_t> weights, bones;
        for (const BoneInfluence& influence : skin)
        {
            // Finds the highest slot in use. Slot 0 is the fallback, so a vertex with all weights
            // zero is stored with full weight on its first bone.
            int last = 0;
            for (int l = 1; l <= 3; ++l)
                if (influence.weight[l] != 0.0f)
                    last = l;
            uint32_t total = 0;
            for (int l = 0; l <= 2 && l <= last && total <= 30; ++l)
            {
                // Truncation leaves a remainder that is settled after the loop. Weights of 0.5 and
                // 0.5 become 15 and 15, total 30, and the last one is raised to 16.
                const float product = influence.weight[l] * 31.0f;
                const uint32_t w = product > 0.0f ? static_cast<uint32_t>(product) : 0;
                weights.push_back(w);
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[l]));
                total += w;
            }
            // The fourth influence stores its bone index but no weight, since that is what is
            // missing to 31: 0.4, 0.3, 0.2 and 0.1 store 12, 9 and 6, leaving 4. With fewer
            // influences the last stored weight takes the remainder, so the sum closes the record.
            if (total <= 30)
            {
                if (last == 3)
                    bones.push_back(static_cast<uint32_t>(influence.boneIndex[3]));
                else
                    weights.back() += 31 - total;
            }
        }
        m_Weights.Pack32(weights.data(), static_cast<int>(weights.size()));
        m_BoneIndices.Pack32(bones.data(), static_cast<int>(bones.size()));
    }
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    // Checked before write access is taken, so an inconsistent stream leaves the mesh untouched.
    // The Unpack calls below ignore their answers because the counts and byte sizes are
    // established here.
    if (!IsConsistent())
    {
        ReportCorrupt();
        return false;
    }
    const uint32_t n = m_Vertices.m_NumItems / 3;
    SharedMeshData& shared = mesh.GetSharedDataForWrite();
    // Two bytes per index, sized first because Unpack16 writes all stored items without knowing
    // the room available.
    shared.m_IndexBuffer.resize_initialized(size_t(m_Triangles.m_NumItems) * 2, 0);
    m_Triangles.Unpack16(reinterpret_cast<uint16_t*>(shared.m_IndexBuffer.data()));

    VertexChannelsLayout layout = kDefaultChannelsLayout;
    uint32_t channels = 0;
    if (m_Vertices.m_NumItems != 0)
        channels |= kChannelMaskVertex;
    if (m_Normals.m_NumItems != 0)
        channels |= kChannelMaskNormal;
    int uvDimensions[4];
    UvSets(n, uvDimensions);
    for (int set = 0; set < 4; ++set)
        if (uvDimensions[set] != 0)
        {
            channels |= 1u << (kVertexChannelTexCoord0 + set);
            layout.channels[kVertexChannelTexCoord0 + set] = {kChannelFormatFloat, static_cast<uint8_t>(uvDimensions[set])};
        }
    if (m_Tangents.m_NumItems != 0)
        channels |= kChannelMaskTangent;
    // Colours that leave 0 to 1 would be cut off in bytes, so they keep a float format; a start of
    // 0 with a range of 4 is such a case. This is decided before the resize because the format is
    // part of the layout.
    const bool floatColors = m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
    if (m_FloatColors.m_NumItems != 0)
    {
        channels |= kChannelMaskColor;
        if (floatColors)
            layout.channels[kVertexChannelColor] = {kChannelFormatFloat, 4};
    }
    // The storage must have its final layout before channel pointers and strides are asked for;
    // the two lambdas below look them up at each call.
    mesh.ResizeVertices(n, channels, channels, layout, mesh.GetStreamsLayout());
    mesh.UnswizzleColors(false);
    VertexData& vertexData = shared.m_VertexData;
    auto channelPointer = [&](int channel) { return reinterpret_cast<float*>(vertexData.GetChannelPointer(channel)); };
    auto stride = [&](int channel) { return static_cast<int>(vertexData.GetChannelStride(channel)); };
    const int count = static_cast<int>(n);
    // With no vertices the indices are already in place and the rest is skipped, including the
    // skin. The code below may then take the address of the first colour.
    if (n == 0)
        return true;

    if (channels & kChannelMaskVertex)
        m_Vertices.Unpack(channelPointer(kVertexChannelVertex), 3, stride(kVertexChannelVertex), 0, count);
    // Running offset into m_UV, advanced in the order Compress appended the sets. With 100
    // vertices and a two-component set 0, the next set starts at item 200.
    int item = 0;
    for (int set = 0; set < 4; ++set)
    {
        const int channel = kVertexChannelTexCoord0 + set;
        if (uvDimensions[set] == 0)
            continue;
        m_UV.Unpack(channelPointer(channel), uvDimensions[set], stride(channel), item, count);
        item += count * uvDimensions[set];
    }
    auto unpackDirections = [&](const PackedBitVectorFloat& xy, const PackedBitVectorInt& signs, int channel,
                                bool tangent) {
        std::vector<float> pairs(size_t(n) * 2);
        std::vector<uint32_t> signBits(signs.m_NumItems);
        xy.Unpack(pairs.data(), 2, 8, 0, count);
        signs.Unpack32(signBits.data());
        uint8_t* base = vertexData.GetChannelPointer(channel);
        const int step = stride(channel);
        const int signsPerVertex = tangent ? 2 : 1;
        for (uint32_t v = 0; v < n; ++v)
        {
            float x = pairs[v * 2], y = pairs[v * 2 + 1], z;
            // Quantization can push x and y slightly outside the unit circle. For 0.8 and 0.61, s
            // is about -0.012, so z becomes 0 and the pair is scaled back to about 0.795 and
            // 0.606. The square root of a negative number is avoided, and the length exceeds 1
            // here, so it can be divided by.
            const float s = 1.0f - x * x - y * y;
            if (s >= 0.0f)
                z = std::sqrt(s);
            else
            {
                z = 0.0f;
                const float length = std::sqrt(x * x + y * y);
                x /= length;
                y /= length;
            }
            if (signBits[v * signsPerVertex] == 0)
                z = -z;
            float out[4] = {x, y, z, 0.0f};
            if (tangent)
                out[3] = signBits[v * 2 + 1] != 0 ? 1.0f : -1.0f;
            // A normal writes 12 bytes rather than 16 because the fourth float would land on
            // whatever follows it in the vertex.
            std::memcpy(base + size_t(v) * step, out, tangent ? 16 : 12);
        }
    };
    if (channels & kChannelMaskNormal)
        unpackDirections(m_Normals, m_NormalSigns, kVertexChannelNormal, false);
    if (channels & kChannelMaskTangent)
        unpackDirections(m_Tangents, m_TangentSigns, kVertexChannelTangent, true);
    if (channels & kChannelMaskColor)
    {
        std::vector<ColorRGBA> colours(n);
        m_FloatColors.Unpack(&colours[0].r, 4, 16, 0, count);
        uint8_t* base = vertexData.GetChannelPointer(kVertexChannelColor);
        const int step = stride(kVertexChannelColor);
        for (uint32_t v = 0; v < n; ++v)
        {
            if (floatColors)
                std::memcpy(base + size_t(v) * step, &colours[v], 16);
            else
            {
                PackedColor32 packed;
                ColorRGBA::ToPacked32(&packed, &colours[v]);
                std::memcpy(base + size_t(v) * step, &packed, 4);
            }
        }
        // The swizzle works on the byte colours just written, so it has to come after the loop.
        // Float colours are left in their order.
        if (!floatColors)
            mesh.SwizzleColorsIfNeeded(true);
    }
    if (m_Weights.m_NumItems != 0)
    {
        std::vector<uint32_t> weights(m_Weights.m_NumItems), bones(m_BoneIndices.m_NumItems);
        m_Weights.Unpack32(weights.data());
        m_BoneIndices.Unpack32(bones.data());
        shared.m_Skin.resize_initialized(n, BoneInfluence{});
        // A damaged record stops the walk where its weights or bone indices run out; influences
        // it does not reach stay zero.
        size_t boneCursor = 0;
        // Walk state: the vertex being filled, the sum of its weights so far in 31sts, and its
        // next slot. The bone cursor is separate from the weight index because a four-bone vertex
        // uses three weights but four bone indices.
        uint32_t vertex = 0, total = 0;
        int slot = 0;
        for (size_t i = 0; i < weights.size() && vertex < n && boneCursor < bones.size(); ++i)
        {
            BoneInfluence& influence = shared.m_Skin[vertex];
            influence.weight[slot] = static_cast<float>(weights[i]) / 31.0f;
            influence.boneIndex[slot] = static_cast<int32_t>(bones[boneCursor++]);
            total += weights[i];
            // The sum is complete, so the record ends here. Stored weights 15 and 16 give 15/31
            // and 16/31 in slots 0 and 1, and the remaining slots are cleared. Weights that summed
            // to more than 1 can overshoot 31, hence the comparison is not for equality.
            if (total >= 31)
            {
                for (int rest = slot + 1; rest < 4; ++rest)
                    influence.weight[rest] = 0.0f, influence.boneIndex[rest] = 0;
                ++vertex, slot = 0, total = 0;
            }
            else if (slot == 2)
            {
                // Three weights short of 31 mean a fourth bone follows. If its index is missing,
                // the walk ends and this vertex keeps the three weights it has.
                if (boneCursor >= bones.size())
                    break;
                // Weights 12, 9 and 6 add up to 27, so the fourth gets 4/31, about 0.129 where 0.1
                // was packed.
                influence.weight[3] = static_cast<float>(31 - total) / 31.0f;
                influence.boneIndex[3] = static_cast<int32_t>(bones[boneCursor++]);
                ++vertex, slot = 0, total = 0;
            }
            else
                ++slot;
        }
    }
    return true;
}
