// Mesh: sections in order
//   [shared data]   copy-on-write geometry
//   [vertices]      channel setters, layout changes, extraction
//   [indices]       sub-meshes, index setters, draw ranges
//   [bounds]        bounds and vertex ranges, notifications
//   [whole mesh]    clear, transformed copy, instantiation, users, life cycle
//   [device]        upload, draw description, colour order, DrawMeshSubset
//   [skin]          skin forms
//   [stored form]   the six serializer bodies and the check after a read
#include "Runtime/Rendering/Meshes/Mesh.h"

#include "Runtime/Device/Geometry/BatchVertexTransform.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GfxDeviceCallbacks.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Rendering/Meshes/MeshCompression.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Containers/HandleAllocator.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Stays null until MeshIds is first called. The allocator hands out the numbers kept in
// m_InternalMeshID, where 0 stands for "no number yet".
HandleAllocator* s_MeshIds = nullptr;

HandleAllocator& MeshIds()
{
    // Creation takes no lock, so two threads must not make the first call together.
    if (s_MeshIds == nullptr)
        s_MeshIds = OLVEX_NEW(HandleAllocator, kMemResource)(kMemResource);
    return *s_MeshIds;
}

void ReportMeshError(const Mesh* mesh, const char* message)
{
    // The instance id ties the log entry to the mesh, and a null mesh reports as object 0. Callers
    // with values to show build the text with FormatToString first.
    ReportLogEntry(message, 0, "", 0, 1, mesh != nullptr ? mesh->GetInstanceID() : 0, 0);
}

// The mesh takes over the reference a fresh object starts with: no AddRef follows, and ~Mesh,
// UnshareMeshData and ReleaseOnMainThread each drop one with Release under this same memory label.
SharedMeshData* NewSharedMeshData() { return OLVEX_NEW(SharedMeshData, kMemVertexData)(); }

// `index` counts 16-bit indices, not bytes, so index 3 reads bytes 6 and 7. There is no range
// check: the caller keeps it below bytes.size() / 2.
uint16_t IndexAt(const dynamic_array<uint8_t>& bytes, size_t index)
{
    uint16_t value;
    std::memcpy(&value, bytes.data() + index * 2, 2);
    return value;
}

// For the small steps of the per-vertex loops: GCC otherwise leaves some of them as calls in the
// many instantiations of the quad copy, with the running minima and maxima kept in memory.
#if defined(__GNUC__)
#define MESH_LOOP_STEP inline __attribute__((always_inline))
#else
#define MESH_LOOP_STEP inline
#endif

// Starts with an inside-out box, so the first point added becomes both ends. A pair that never
// received a point is no usable box: BoxOf would add infinity to minus infinity and get a NaN
// centre, which is why callers treat empty input apart.
void MinMaxInit(Vector3f& lo, Vector3f& hi)
{
    lo = Vector3f(INFINITY, INFINITY, INFINITY);
    hi = Vector3f(-INFINITY, -INFINITY, -INFINITY);
}
// The argument order matters: std::min and std::max return their first argument when the
// comparison fails, so a NaN coordinate leaves the running value as it was.
MESH_LOOP_STEP void MinMaxAdd(Vector3f& lo, Vector3f& hi, const Vector3f& p)
{
    lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
}
// Min and max over the positions of vertices [first, end), read at the channel's stride.
void MinMaxAddRun(Vector3f& lo, Vector3f& hi, const uint8_t* positions, size_t stride, uint32_t first, uint32_t end)
{
    // The running values live in locals because writes through lo and hi might alias the position
    // bytes and would then have to reach memory at each step. An empty run (first >= end) hands lo
    // and hi back unchanged.
    float lx = lo.x, ly = lo.y, lz = lo.z, hx = hi.x, hy = hi.y, hz = hi.z;
    for (uint32_t v = first; v < end; ++v)
    {
        float p[3];
        std::memcpy(p, positions + size_t(v) * stride, 12);
        lx = std::min(lx, p[0]);
        ly = std::min(ly, p[1]);
        lz = std::min(lz, p[2]);
        hx = std::max(hx, p[0]);
        hy = std::max(hy, p[1]);
        hz = std::max(hz, p[2]);
    }
    lo = Vector3f(lx, ly, lz);
    hi = Vector3f(hx, hy, hz);
}

// Min and max over the positions a run of 16-bit indices references, each vertex read once and in
// order: the indices mark a bitset (16-bit indices fit 1024 words on the stack), then the marked
// vertices are read. Indices at or past vertexCount are skipped. Answers whether every vertex
// below vertexCount is referenced; with `skipWhenCovering` set it then leaves lo and hi alone.
bool MinMaxAddIndexed(Vector3f& lo, Vector3f& hi, const uint8_t* positions, size_t stride, uint32_t vertexCount,
                      const uint8_t* indexBytes, uint32_t indexCount, bool skipWhenCovering)
{
    // A mesh read from data may hold more vertices than 16-bit indices reach: those are never
    // referenced, so they take no marks and the sub-mesh never covers them.
    constexpr uint32_t kIndexable = 65536;
    // 8 KB of stack, left uninitialised on purpose: only the words that the vertex count needs are
    // cleared below, and only those are read.
    uint64_t marks[kIndexable / 64];
    // With 100 vertices markable is 100 and words is 2, the second word using 36 of its bits.
    const uint32_t markable = std::min(vertexCount, kIndexable);
    const uint32_t words = (markable + 63) / 64;
    std::memset(marks, 0, words * sizeof(uint64_t));
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        uint16_t index;
        std::memcpy(&index, indexBytes + size_t(i) * 2, 2);
        // This test also keeps the write inside the cleared words: a 16-bit index below
        // vertexCount is below markable too.
        if (index < vertexCount)
            marks[index >> 6] |= uint64_t(1) << (index & 63);
    }
    bool covering = vertexCount <= kIndexable;
    for (uint32_t w = 0; w < words && covering; ++w)
    {
        // The last word may be partly used, so it is compared with a mask of just its own bits:
        // for 100 vertices word 1 must equal (1 << 36) - 1. A full word is handled apart because
        // shifting a 64-bit value by 64 is undefined.
        const uint32_t bits = std::min<uint32_t>(64, markable - w * 64);
        const uint64_t full = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
        covering = marks[w] == full;
    }
    if (covering && skipWhenCovering)
        return true;
    for (uint32_t w = 0; w < words; ++w)
    {
        uint64_t word = marks[w];
        // A word with all bits set is 64 neighbouring vertices, read as one run. It cannot pass
        // the end of the positions, since marks are set only below vertexCount.
        if (word == ~uint64_t(0))
        {
            MinMaxAddRun(lo, hi, positions, stride, w * 64, w * 64 + 64);
            continue;
        }
        while (word != 0)
        {
            // Takes the lowest set bit, and the next line clears it. In word 1 with bits 2 and 4
            // set this reads vertices 66 and then 68, so the order stays ascending.
            const uint32_t v = w * 64 + static_cast<uint32_t>(__builtin_ctzll(word));
            word &= word - 1;
            MinMaxAddRun(lo, hi, positions, stride, v, v + 1);
        }
    }
    return covering;
}

// Walks a snapshot of a user list, since a handler may change the list; small lists stay on the stack.
template <class T, class F>
void ForEachInSnapshot(const std::vector<T>& list, F&& visit)
{
    // The walk shows the list as it was on entry: an entry added by a handler waits for the next
    // walk, and one removed by a handler is still visited in this one. The inline array needs T to
    // be default constructible.
    constexpr size_t kInline = 8;
    if (list.size() <= kInline)
    {
        T local[kInline];
        const size_t count = list.size();
        std::copy(list.begin(), list.end(), local);
        for (size_t i = 0; i < count; ++i)
            visit(local[i]);
        return;
    }
    const std::vector<T> copy = list;
    for (const T& entry : copy)
        visit(entry);
}

// The box is kept as centre and half size: lo.x = 1 and hi.x = 5 give centre 3 and extent 2. A
// single point gives extent 0.
AABB BoxOf(const Vector3f& lo, const Vector3f& hi)
{
    return AABB{Vector3f((hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f),
                Vector3f((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f)};
}

// Packed values into a strided channel: one block when the channel has its stream to itself,
// otherwise one loop whose element copy has a size known at compile time for the usual widths.
template <size_t kSize>
void CopyStrided(uint8_t* destination, size_t stride, const uint8_t* source, uint32_t count)
{
    for (uint32_t v = 0; v < count; ++v)
        std::memcpy(destination + size_t(v) * stride, source + size_t(v) * kSize, kSize);
}
void CopyIntoChannel(uint8_t* destination, size_t stride, const uint8_t* source, size_t size, uint32_t count)
{
    // Equal stride and size means no other channel lies between the values, so a single copy
    // cannot overwrite a neighbour. With a wider stride, the bytes between the values belong to
    // other channels and must be left alone.
    if (stride == size)
    {
        std::memcpy(destination, source, size * count);
        return;
    }
    switch (size)
    {
    case 4: CopyStrided<4>(destination, stride, source, count); return;
    case 8: CopyStrided<8>(destination, stride, source, count); return;
    case 12: CopyStrided<12>(destination, stride, source, count); return;
    case 16: CopyStrided<16>(destination, stride, source, count); return;
    default:
        for (uint32_t v = 0; v < count; ++v)
            std::memcpy(destination + size_t(v) * stride, source + size_t(v) * size, size);
    }
}

// Widens the range the caller passes in, and with count 0 leaves it as it came. SetIndices starts
// from 0xFFFFFFFF and 0, so it has to test count before it uses the result.
template <class Index>
void MinMaxIndex(const Index* indices, uint32_t count, uint32_t& smallest, uint32_t& largest)
{
    uint32_t lo = smallest, hi = largest;
    for (uint32_t i = 0; i < count; ++i)
    {
        lo = std::min<uint32_t>(lo, indices[i]);
        hi = std::max<uint32_t>(hi, indices[i]);
    }
    smallest = lo;
    largest = hi;
}

// 32-bit indices (already checked to be below the vertex count) as 16-bit index bytes.
void NarrowIndices(const uint32_t* indices, uint32_t count, uint8_t* out)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t value = static_cast<uint16_t>(indices[i]);
        std::memcpy(out + size_t(i) * 2, &value, 2);
    }
}

Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector this short has no dependable direction: it becomes zero instead of being divided by
    // a length near 0. CopyTransformed therefore writes a zero normal or tangent for a degenerate
    // one.
    if (length <= 0.00001f)
        return Vector3f(0, 0, 0);
    return Vector3f(v.x / length, v.y / length, v.z / length);
}
} // namespace

// ============================================================== [shared data]

SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : ThreadSharedObject(), m_VertexData(other.m_VertexData), m_IndexBuffer(other.m_IndexBuffer),
      m_SubMeshes(other.m_SubMeshes), m_BindPose(other.m_BindPose), m_Skin(other.m_Skin), m_Skin2(other.m_Skin2),
      m_Skin1(other.m_Skin1)
{
}

Mesh::Mesh(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode)
{
    m_SharedData = NewSharedMeshData();
    // A new mesh has one empty sub-mesh, so SetIndices on sub-mesh 0 works without a
    // SetSubMeshCount call first.
    m_SharedData->m_SubMeshes.push_back(SubMesh{});
}

Mesh::~Mesh()
{
    ReleaseCollisionMeshes();
    // A mesh deleted without its release step still gives its device buffers back.
    UnloadVertexAndIndexBuffers();
    UnloadSkinBuffers();
    // Drops only the mesh's own reference. A skinning record or the device may still hold one, and
    // the bytes then live until that holder lets go.
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemVertexData);
    if (m_InternalMeshID != 0)
        MeshIds().Release(m_InternalMeshID);
}

// Must run before any write to the shared data. It may replace m_SharedData, so references and
// pointers into the data taken before the call may belong to the old object afterwards and have to
// be fetched again.
void Mesh::UnshareMeshData()
{
    // A count of 1 means the mesh is the only holder and may write in place. Otherwise the mesh
    // gets a private copy, and the other holders go on reading the old bytes undisturbed.
    if (m_SharedData->RefCount() == 1)
        return;
    SharedMeshData* copy = OLVEX_NEW(SharedMeshData, kMemVertexData)(*m_SharedData);
    m_SharedData->Release(kMemVertexData);
    m_SharedData = copy;
}

// The caller owns the added reference and must give it back. While it is held, the next
// UnshareMeshData makes a copy instead of letting the mesh write in place.
SharedMeshData* Mesh::AcquireSharedMeshData()
{
    m_SharedData->AddRef();
    return m_SharedData;
}

// ============================================================== [vertices]

VertexStreamsLayout Mesh::GetStreamsLayout() const
{
    // Skin or blend-shape channels force the fixed skinned layout, whatever the present streams
    // look like. Adding or removing either can thus change the wanted layout, and
    // FormatForSkinning applies it.
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
        return kSkinnedStreamsLayout;
    VertexStreamsLayout layout = m_SharedData->m_VertexData.GetStreamsLayout();
    // Stream 0 takes each channel that no other stream claims, present or not, so a channel added
    // later has a place to go. If stream 1 holds mask 0x18 and streams 2 and 3 are empty, stream 0
    // gets 0xE7.
    layout.channelMasks[0] = 0xFFu & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

// `channels` is the full set wanted afterwards, while `reformatChannels` names those to rebuild in
// the format given by channelsLayout. Present channels outside reformatChannels are not asked to
// change format.
void Mesh::ResizeVertices(uint32_t count, uint32_t channels, uint32_t reformatChannels,
                          const VertexChannelsLayout& channelsLayout, const VertexStreamsLayout& streamsLayout)
{
    VertexData& data = m_SharedData->m_VertexData;
    if (count == data.GetVertexCount() && channels == data.GetChannelMask() && reformatChannels == 0)
        return;
    UnshareMeshData();
    // Fetched again because UnshareMeshData may have replaced the data that `data` refers to.
    VertexData& vertexData = m_SharedData->m_VertexData;
    const uint32_t present = vertexData.GetChannelMask();
    if ((reformatChannels & kChannelMaskColor) && (present & kChannelMaskColor) &&
        channelsLayout.channels[kVertexChannelColor].format != kChannelFormatColor)
        UnswizzleColors(true);
    // The channels to add are those missing plus those reformatted, and those to remove are
    // present but unwanted. With present 0b0011, channels 0b0110 and nothing to reformat, 0b0100
    // is added and 0b0001 removed.
    vertexData.Resize(count, reformatChannels | (channels & ~present), present & ~channels, streamsLayout, channelsLayout);
    // Bone weights stay one per vertex, a rule ValidateGeometry also checks. Vertices added at the
    // end get a default influence.
    if (!m_SharedData->m_Skin.empty())
        m_SharedData->m_Skin.resize_initialized(count, BoneInfluence{});
    m_MeshFlags |= kVerticesDirty;
}

// Nothing is added or reformatted here, so the default channel layout passed on gives no present
// channel a new format. If the channels are already absent, ResizeVertices returns at once.
void Mesh::FormatVertices(uint32_t removeChannels)
{
    const VertexData& data = m_SharedData->m_VertexData;
    ResizeVertices(data.GetVertexCount(), data.GetChannelMask() & ~removeChannels, 0, kDefaultChannelsLayout,
                   GetStreamsLayout());
}

bool Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    if (count > kMaxVertexCount)
    {
        ReportMeshError(this, "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return false;
    }
    const uint32_t oldCount = GetVertexCount();
    // Shrinking is refused while an index would point past the new end, so all stored indices are
    // scanned. If the largest is 50, a count of 51 passes and 50 fails. A mesh without indices may
    // shrink freely.
    if (count < oldCount)
    {
        const dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
        uint32_t largest = 0;
        for (size_t i = 0; i < bytes.size() / 2; ++i)
            largest = std::max<uint32_t>(largest, IndexAt(bytes, i));
        if (!bytes.empty() && largest >= count)
        {
            ReportMeshError(this, "Mesh.vertices is too small. The supplied vertex array has less vertices than "
                                  "are referenced by the triangles array.");
            return false;
        }
    }
    UnshareMeshData();
    const uint32_t present = GetAvailableChannels();
    if (count != oldCount)
    {
        ResizeVertices(count, present | kChannelMaskVertex, 0, kDefaultChannelsLayout, GetStreamsLayout());
        // Vertices added to a mesh that had some get default values in the other channels, which
        // would otherwise have no meaningful content. Positions are left out because SetChannel
        // overwrites the whole channel next.
        if (oldCount != 0 && count > oldCount && (present & ~kChannelMaskVertex) != 0)
            m_SharedData->m_VertexData.SetDefaultChannelValues(oldCount, count - oldCount, present & ~kChannelMaskVertex);
    }
    SetChannel(kVertexChannelVertex, kChannelFormatFloat, 3, positions, count);
    SetChannelsDirty(kChannelMaskVertex, false);
    // With an unchanged count the old bounds stay in place, even though the positions may have
    // moved. The caller has to ask for a recalculation then.
    if (count != oldCount)
        RecalculateBoundsAndNotify();
    return true;
}

// (Re)adds the channel in the given format and copies count tightly packed values into it.
void Mesh::SetChannel(int channel, int format, int dimension, const void* values, uint32_t count)
{
    // Callers must have run UnshareMeshData: when format, dimension and count already match,
    // nothing is resized and the values go straight into the present bytes.
    VertexData& data = m_SharedData->m_VertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.format != format || info.dimension != dimension || data.GetVertexCount() != count)
    {
        VertexChannelsLayout layout = kDefaultChannelsLayout;
        layout.channels[channel] = {static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
        ResizeVertices(count, data.GetChannelMask() | (1u << channel), 1u << channel, layout, GetStreamsLayout());
    }
    // Read again, since ResizeVertices may have replaced both the shared data and the vertex
    // bytes.
    VertexData& resized = m_SharedData->m_VertexData;
    uint8_t* destination = resized.GetChannelPointer(channel);
    // A null `values` still leaves the channel present in the asked format, but writes nothing
    // into it and does not set the dirty flag here.
    if (destination == nullptr || values == nullptr)
        return;
    const uint32_t stride = resized.GetChannelStride(channel);
    const size_t size = size_t(GetVertexFormatSize(format)) * dimension;
    CopyIntoChannel(destination, stride, static_cast<const uint8_t*>(values), size, count);
    m_MeshFlags |= kVerticesDirty;
}

// Per-vertex arrays must match the current vertex count, so positions are to be set before
// normals, tangents, uvs, colours or bone weights. On a mismatch the caller returns with the old
// values kept.
bool Mesh::CheckChannelCount(uint32_t count, const char* name)
{
    if (count == GetVertexCount())
        return true;
    const std::string message = FormatToString(
        "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", name);
    ReportMeshError(this, message.c_str());
    return false;
}

bool Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    UnshareMeshData();
    // A null or empty array removes the channel and counts as success. Users are still told,
    // because the vertex layout has changed.
    if (normals == nullptr || count == 0)
    {
        FormatVertices(kChannelMaskNormal);
        SetChannelsDirty(kChannelMaskNormal, false);
        return true;
    }
    if (!CheckChannelCount(count, "normals"))
        return false;
    SetChannel(kVertexChannelNormal, kChannelFormatFloat, 3, normals, count);
    SetChannelsDirty(kChannelMaskNormal, false);
    return true;
}

bool Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    UnshareMeshData();
    if (tangents == nullptr || count == 0)
    {
        FormatVertices(kChannelMaskTangent);
        SetChannelsDirty(kChannelMaskTangent, false);
        return true;
    }
    if (!CheckChannelCount(count, "tangents"))
        return false;
    SetChannel(kVertexChannelTangent, kChannelFormatFloat, 4, tangents, count);
    SetChannelsDirty(kChannelMaskTangent, false);
    return true;
}

bool Mesh::SetUv(int uvIndex, const float* values, int dimension, uint32_t count)
{
    // Texture coordinates come as uv sets 0 to 3 of 1 to 4 floats per vertex. Anything else
    // answers false without a log entry and before the shared data is touched.
    if (uvIndex < 0 || uvIndex > 3 || dimension < 1 || dimension > 4)
        return false;
    UnshareMeshData();
    const int channel = kVertexChannelTexCoord0 + uvIndex;
    if (values == nullptr || count == 0)
    {
        FormatVertices(1u << channel);
        SetChannelsDirty(1u << channel, false);
        return true;
    }
    if (!CheckChannelCount(count, uvIndex == 1 ? "uv2" : "uv"))
        return false;
    // The dimension is part of the channel's format: setting 4 floats where 2 were stored makes
    // SetChannel rebuild the channel.
    SetChannel(channel, kChannelFormatFloat, dimension, values, count);
    SetChannelsDirty(1u << channel, false);
    return true;
}

bool Mesh::SetColors(const PackedColor32* colors, uint32_t count)
{
    UnshareMeshData();
    if (colors == nullptr || count == 0)
    {
        FormatVertices(kChannelMaskColor);
        // The flag describes colour bytes, so it goes when the channel goes.
        m_MeshFlags &= ~kColorsSwizzled;
        SetChannelsDirty(kChannelMaskColor, false);
        return true;
    }
    if (!CheckChannelCount(count, "colors"))
        return false;
    SetChannel(kVertexChannelColor, kChannelFormatColor, 4, colors, count);
    // Both backends take colours in RGBA order: the device order is this order.
    m_MeshFlags |= kColorsSwizzled;
    SetChannelsDirty(kChannelMaskColor, false);
    return true;
}

// Answers null unless the channel is present in exactly this format with at least minDimension
// components, and then leaves *stride unset. A 4-float tangent satisfies a request for 3, while
// half-float positions asked for as Float do not, so the bounds code treats them as missing.
const uint8_t* Mesh::GetChannelBegin(int channel, int format, int minDimension, uint32_t* stride) const
{
    const VertexData& data = m_SharedData->m_VertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.dimension == 0 || info.format != format || info.dimension < minDimension)
        return nullptr;
    *stride = data.GetChannelStride(channel);
    return data.GetChannelPointer(channel);
}

namespace
{
void ExtractChannel(const VertexData& data, int channel, int dimension, float* out)
{
    // The view describes the caller's memory as a one-channel vertex buffer, so CopyVertexChannels
    // can write straight into it as packed floats. `out` needs room for vertex count x dimension
    // floats: 100 vertices with 2-component uvs take 200.
    VertexData view;
    view.InitSingleChannel(out, data.GetVertexCount(), channel, kChannelFormatFloat, dimension);
    CopyVertexChannels(data.GetVertexCount(), 1u << channel, data, view);
    // The view does not own `out`, so it must let go of the pointer before its destructor runs.
    view.ReleaseBorrowed();
}
} // namespace

void Mesh::ExtractVertexArray(Vector3f* out) const
{
    ExtractChannel(m_SharedData->m_VertexData, kVertexChannelVertex, 3, &out->x);
}
void Mesh::ExtractColorArray(ColorRGBA* out) const
{
    ExtractChannel(m_SharedData->m_VertexData, kVertexChannelColor, 4, &out->r);
}
void Mesh::ExtractUvArray(int uvIndex, int dimension, float* out) const
{
    ExtractChannel(m_SharedData->m_VertexData, kVertexChannelTexCoord0 + uvIndex, dimension, out);
}

// ============================================================== [indices]

bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int topology, int flags)
{
    UnshareMeshData();
    // Null with a count of 0 is allowed and empties the sub-mesh.
    if (indices == nullptr && count > 0)
    {
        ReportMeshError(this, "failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh >= GetSubMeshCount())
    {
        ReportMeshError(this, "Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ReportMeshError(this, "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const bool source16 = (flags & kIndices16Bit) != 0;
    // One pass finds the smallest and largest index: the bounds check and the vertex range.
    uint32_t smallest = 0xFFFFFFFFu, largest = 0;
    if (source16)
        MinMaxIndex(static_cast<const uint16_t*>(indices), count, smallest, largest);
    else
        MinMaxIndex(static_cast<const uint32_t*>(indices), count, smallest, largest);
    const uint32_t vertexCount = GetVertexCount();
    // An empty list skips the check, as `smallest` and `largest` then still hold their starting
    // values. This test is also what lets NarrowIndices drop the upper 16 bits.
    if (count > 0 && largest >= vertexCount)
    {
        const std::string message = FormatToString(
            "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, "
            "VertexCount: %d",
            static_cast<int>(count), static_cast<int>(vertexCount));
        ReportMeshError(this, message.c_str());
        return false;
    }

    // The sub-mesh's region grows or shrinks in place; later sub-meshes follow it.
    dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    SubMesh& target = subMeshes[subMesh];
    // Sub-mesh regions lie one after another, so whatever follows oldEnd is the tail to keep.
    // Growing sub-mesh 0 from 6 to 9 indices with a 3-index sub-mesh behind it gives oldEnd 12,
    // newBytes 18, tail 6 and newSize 24, and the tail moves from byte 12 to 18.
    const size_t begin = target.firstByte, oldEnd = size_t(target.firstByte) + size_t(target.indexCount) * 2;
    const size_t newBytes = size_t(count) * 2;
    const size_t tail = bytes.size() - oldEnd;
    const size_t newSize = begin + newBytes + tail;
    // The order of the two steps differs by case. When growing, the buffer must be enlarged before
    // the tail moves beyond the old end. When shrinking, the tail must move first, or the resize
    // would cut it off. `indices` must not point into this buffer, whose bytes move before they
    // are copied.
    if (newSize > bytes.size())
    {
        bytes.resize_uninitialized(newSize);
        std::memmove(bytes.data() + begin + newBytes, bytes.data() + oldEnd, tail);
    }
    else
    {
        std::memmove(bytes.data() + begin + newBytes, bytes.data() + oldEnd, tail);
        bytes.resize_uninitialized(newSize);
    }
    if (source16)
        std::memcpy(bytes.data() + begin, indices, newBytes);
    else
        NarrowIndices(static_cast<const uint32_t*>(indices), count, bytes.data() + begin);
    target.indexCount = count;
    target.topology = topology;
    // Each later region starts where the one before it ends, so the walk has to go in ascending
    // order.
    for (size_t i = subMesh + 1; i < subMeshes.size(); ++i)
        subMeshes[i].firstByte = subMeshes[i - 1].firstByte + 2 * subMeshes[i - 1].indexCount;

    // The range is inclusive at both ends, hence the + 1: indices from 4 to 9 give firstVertex 4
    // and vertexCount 6. An empty sub-mesh stores 0 and 0.
    target.firstVertex = count == 0 ? 0 : smallest;
    target.vertexCount = count == 0 ? 0 : largest - smallest + 1;
    // Only this sub-mesh's box is renewed. m_LocalAABB covers the vertices whether or not an index
    // uses them, so new indices do not change it.
    RecalculateSubMeshBounds(subMesh);
    NotifyBoundsChanged();
    SetChannelsDirty(0, true);
    return true;
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    const uint32_t current = GetSubMeshCount();
    if (count == 0)
    {
        // Without sub-meshes no index has an owner, so the index bytes go as well.
        bytes.clear();
        subMeshes.clear();
    }
    else if (count < current)
    {
        // Cuts the index bytes where the first dropped sub-mesh starts, which relies on the
        // regions being in order. The offset has to be read before the sub-mesh array itself is
        // shortened.
        bytes.resize_uninitialized(subMeshes[count].firstByte);
        subMeshes.resize_uninitialized(count);
    }
    else if (count > current)
    {
        for (uint32_t i = current; i < count; ++i)
        {
            SubMesh added;
            // A new sub-mesh is empty and starts at the end of the index bytes, so a later
            // SetIndices on it appends there.
            added.firstByte = static_cast<uint32_t>(bytes.size());
            subMeshes.push_back(added);
        }
        if (recalculateBounds)
            RecalculateBoundsAndNotify();
    }
}

const uint16_t* Mesh::GetSubMeshIndices(uint32_t subMesh) const
{
    // Null also once the index bytes are gone, as after UploadMeshData on an unreadable mesh that
    // does not keep its indices. The pointer is good only until the index bytes next change.
    if (subMesh >= GetSubMeshCount() || m_SharedData->m_IndexBuffer.empty())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(m_SharedData->m_IndexBuffer.data() + GetSubMesh(subMesh).firstByte);
}

DrawRange Mesh::GetSubMeshForDraw(uint32_t subMesh, bool replaceStrips) const
{
    // There is no range check here: DrawMeshSubset clamps the number before it calls.
    const SubMesh& s = GetSubMesh(subMesh);
    DrawRange range = {s.topology, s.firstByte, s.indexCount, s.baseVertex, s.firstVertex, s.vertexCount, 1};
    // The flag selects one of two substitutions: true replaces strips and leaves quads, false
    // replaces quads and leaves strips. The replacement range points at the triangle list that
    // CreateMesh appended, so the indices must have been uploaded first. A single quad of 4
    // indices is then drawn as 6.
    if ((s.topology == kPrimitiveTriangleStrip && replaceStrips) || (s.topology == kPrimitiveQuads && !replaceStrips))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = s.convertedFirstByte;
        range.indexCount = s.convertedIndexCount;
    }
    return range;
}

void Mesh::SwapIndicesEndianess()
{
    dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    // Swaps the two bytes of each 16-bit index, and a stray last byte of an odd length is left
    // alone. TransferGeometry calls this only after reading data of the other byte order.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// ============================================================== [bounds]

void Mesh::RecalculateSubMeshVertexRange(uint32_t subMesh)
{
    SubMesh& s = m_SharedData->m_SubMeshes[subMesh];
    if (s.indexCount == 0)
    {
        s.firstVertex = s.vertexCount = 0;
        return;
    }
    uint32_t lo = 0xFFFFFFFFu, hi = 0;
    for (uint32_t i = 0; i < s.indexCount; ++i)
    {
        // firstByte is an offset in bytes while IndexAt counts indices, hence the division by 2.
        const uint32_t index = IndexAt(m_SharedData->m_IndexBuffer, s.firstByte / 2 + i);
        lo = std::min(lo, index);
        hi = std::max(hi, index);
    }
    s.firstVertex = lo;
    s.vertexCount = hi - lo + 1;
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh) { SubMeshBounds(subMesh, nullptr); }

// A sub-mesh referencing every vertex has the bounds of the positions alone: `wholeBounds`, when
// given, are those and are reused instead of a second pass.
void Mesh::SubMeshBounds(uint32_t subMesh, const AABB* wholeBounds)
{
    SubMesh& s = m_SharedData->m_SubMeshes[subMesh];
    uint32_t stride = 0;
    const uint8_t* positions = GetChannelBegin(kVertexChannelVertex, kChannelFormatFloat, 3, &stride);
    // With no indices, or positions not stored as three floats, the box is reset, so the
    // inside-out starting box never reaches localAABB from here.
    if (s.indexCount == 0 || positions == nullptr)
    {
        s.localAABB = AABB{};
        return;
    }
    Vector3f lo, hi;
    MinMaxInit(lo, hi);
    // The last argument lets the pass stop after marking when a whole box is at hand. lo and hi
    // are then untouched, so the line below must use *wholeBounds in just that case.
    const bool covering = MinMaxAddIndexed(lo, hi, positions, stride, GetVertexCount(),
                                           m_SharedData->m_IndexBuffer.data() + s.firstByte, s.indexCount,
                                           wholeBounds != nullptr);
    s.localAABB = covering && wholeBounds != nullptr ? *wholeBounds : BoxOf(lo, hi);
}

void Mesh::RecalculateBounds()
{
    uint32_t stride = 0;
    const uint8_t* positions = GetChannelBegin(kVertexChannelVertex, kChannelFormatFloat, 3, &stride);
    const uint32_t count = GetVertexCount();
    if (count == 0 || positions == nullptr)
        m_LocalAABB = AABB{};
    else
    {
        Vector3f lo, hi;
        MinMaxInit(lo, hi);
        MinMaxAddRun(lo, hi, positions, stride, 0, count);
        // Each blend-shape delta is tried at full strength on its vertex's base position: a vertex
        // at x = 1 with delta x = 3 widens the box to x = 4. Shape vertices with an index beyond
        // the vertex count are skipped.
        for (const BlendShapeVertex& shape : m_Shapes.vertices)
        {
            if (shape.index >= count)
                continue;
            Vector3f p;
            std::memcpy(&p, positions + size_t(shape.index) * stride, 12);
            MinMaxAdd(lo, hi, Vector3f(p.x + shape.vertex.x, p.y + shape.vertex.y, p.z + shape.vertex.z));
        }
        m_LocalAABB = BoxOf(lo, hi);
    }
    // Blend-shape deltas widen the whole bounds beyond the positions: then no sub-mesh reuses them.
    const AABB* positionsBounds = m_Shapes.vertices.empty() ? &m_LocalAABB : nullptr;
    // m_LocalAABB must be final by now, since SubMeshBounds copies it for each sub-mesh that
    // references all vertices.
    for (uint32_t i = 0; i < GetSubMeshCount(); ++i)
        SubMeshBounds(i, positionsBounds);
}

// Gets the bounds without reading the indices, by taking the sub-mesh's stored vertex range as the
// set of vertices it uses. The result equals that of RecalculateBounds only if each vertex in the
// range is referenced, as in a quad mesh. Several sub-meshes, blend shapes or missing positions
// take the full path.
void Mesh::RecalculateRangeBoundsAndNotify()
{
    uint32_t stride = 0;
    const uint8_t* positions = GetChannelBegin(kVertexChannelVertex, kChannelFormatFloat, 3, &stride);
    const uint32_t count = GetVertexCount();
    if (GetSubMeshCount() != 1 || !m_Shapes.vertices.empty() || count == 0 || positions == nullptr)
    {
        RecalculateBoundsAndNotify();
        return;
    }
    SubMesh& s = m_SharedData->m_SubMeshes[0];
    // Both ends are clamped so a range larger than the vertex array reads nothing past it. An
    // empty sub-mesh gets first == end, and the two runs further down then cover all vertices
    // between them.
    const uint32_t first = std::min(s.firstVertex, count);
    const uint32_t end = s.indexCount == 0 ? first : std::min(first + s.vertexCount, count);
    Vector3f lo, hi;
    MinMaxInit(lo, hi);
    MinMaxAddRun(lo, hi, positions, stride, first, end);
    // The sub-mesh's box must be taken here, before lo and hi go on to collect the vertices
    // outside the range. With 100 vertices and the range 0 to 79, this box covers 80 and the whole
    // box adds the last 20.
    const AABB range = BoxOf(lo, hi);
    MinMaxAddRun(lo, hi, positions, stride, 0, first);
    MinMaxAddRun(lo, hi, positions, stride, end, count);
    m_LocalAABB = BoxOf(lo, hi);
    // As the indexed pass: only a sub-mesh that covers every vertex 16-bit indices can reach takes
    // the whole bounds, an empty one none.
    constexpr uint32_t kIndexable = 65536;
    if (s.indexCount == 0)
        s.localAABB = AABB{};
    else
        s.localAABB = first == 0 && end == count && count <= kIndexable ? m_LocalAABB : range;
    NotifyBoundsChanged();
}

void Mesh::RecalculateBoundsAndNotify()
{
    RecalculateBounds();
    NotifyBoundsChanged();
}

void Mesh::SendToUsers(const MessageIdentifier& message)
{
    // Without a message registry, or with a message that has no valid number, there is nobody to
    // look up, and the call does nothing.
    if (!HasMessageRegistry() || message.messageID < 0)
        return;
    MessageHandlerTable& table = GetMessageHandlerTable();
    MessageData data = MessageData::Of(message.parameterType, this);
    ForEachInSnapshot(m_ObjectUsers, [&](Object* user) {
        // A user whose class has no handler for this message is passed over silently.
        if (MessageHandlerFunction handler = table.HandlerFor(user->ClassIDOfInstance(), message.messageID))
            handler(user, message.messageID, data);
    });
}

// Users come in two kinds: objects reached through the message table, and plain callback records.
// A callback user may leave boundsChanged null when it has no interest in bounds.
void Mesh::NotifyBoundsChanged()
{
    SendToUsers(kOnDidModifyMeshBounds);
    ForEachInSnapshot(m_CallbackUsers, [&](const CallbackUser& user) {
        if (user.boundsChanged != nullptr)
            user.boundsChanged(user.user, this);
    });
}

void Mesh::SetChannelsDirty(uint32_t vertexChannels, bool indices)
{
    if (vertexChannels != 0)
        m_MeshFlags |= kVerticesDirty;
    if (indices)
        m_MeshFlags |= kIndicesDirty;
    // Only positions and indices shape the derived data and the collision meshes, so new normals,
    // uvs or colours keep both. Collision meshes are merely marked here and rebuilt by
    // GetCollisionMesh when next asked for, so several edits in a row cost one rebuild.
    if ((vertexChannels & kChannelMaskVertex) || indices)
    {
        m_CachedDerivedData.clear();
        if (m_CollisionMesh.triangles != nullptr || m_CollisionMesh.convex != nullptr)
            m_CollisionMesh.dirty = true;
    }
    // Sent on each call, even when no channel and no index is named.
    SendToUsers(kOnDidModifyMesh);
}

// ============================================================== [collision meshes]

void Mesh::ReleaseCollisionMeshes()
{
    IPhysics* physics = PhysicsInterface();
    if (physics != nullptr)
    {
        physics->ReleaseTriangleMesh(m_CollisionMesh.triangles);
        physics->ReleaseConvexMesh(m_CollisionMesh.convex);
    }
    // Runs without the physics module too, so the old pointers are forgotten in either case and
    // cannot be released twice.
    m_CollisionMesh = CollisionMeshes();
}

void* Mesh::GetCollisionMesh(bool convex)
{
    IPhysics* physics = PhysicsInterface();
    if (physics == nullptr)
        return nullptr;
    // Stale geometry drops both forms at once, although only one is being asked for. The other is
    // rebuilt when it is next requested.
    if (m_CollisionMesh.dirty)
        ReleaseCollisionMeshes();
    // The reference lets the result land directly in the matching field. The mesh keeps ownership
    // of what is returned, so a caller must not hold on to it across a change of the geometry. A
    // null result is not remembered as a failure, and the next call tries again.
    void*& mesh = convex ? m_CollisionMesh.convex : m_CollisionMesh.triangles;
    if (mesh == nullptr)
    {
        Matrix4x4f identity;
        identity.MakeIdentity();
        mesh = physics->CreateKitMeshFromMesh(*this, convex, identity, 0);
    }
    return mesh;
}

// ============================================================== [whole mesh]

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    // Read before the vertex data is emptied, because SetChannelsDirty at the end must name the
    // channels that were there.
    const uint32_t hadChannels = GetAvailableChannels();
    m_SharedData->m_SubMeshes.clear();
    m_SharedData->m_SubMeshes.push_back(SubMesh{});
    m_Shapes.Clear();
    m_SharedData->m_IndexBuffer.clear();
    if (GetVertexCount() != 0)
    {
        // Keeping the layout means no vertices but the same set of channels, so refilling needs no
        // new layout. Otherwise the swap leaves the old bytes in `empty`, which frees them at the
        // end of the block.
        if (keepVertexLayout)
            ResizeVertices(0, hadChannels, 0, kDefaultChannelsLayout, GetStreamsLayout());
        else
        {
            VertexData empty;
            m_SharedData->m_VertexData.Swap(empty);
            m_MeshFlags |= kVerticesDirty;
        }
    }
    m_SharedData->m_Skin.clear();
    m_MeshFlags &= ~kColorsSwizzled;
    ClearSkinCache();
    SetChannelsDirty(hadChannels, true);
}

namespace
{
// The quad pattern in 16-bit indices for the most quads asked so far (main thread, as meshes).
const uint16_t* QuadIndexPattern(uint32_t quads)
{
    // Shared by all meshes and only ever extended. A call that grows it may move the storage, so
    // the returned pointer is to be used before the next call.
    static std::vector<uint16_t> pattern;
    const uint32_t have = static_cast<uint32_t>(pattern.size() / 6);
    if (quads > have)
    {
        // Grows at least twofold, so slowly rising requests do not extend it each time: with 10
        // quads held, asking for 11 makes 20. The doubling stops at the most quads a mesh can
        // hold. Quads already written stay as they are, and only those from `have` on are filled
        // in.
        const uint32_t want = std::max(quads, std::min<uint32_t>(have * 2, (Mesh::kMaxVertexCount + 1) / 4));
        pattern.resize(size_t(want) * 6);
        WriteQuadIndices(pattern.data() + size_t(have) * 6, have, want);
    }
    return pattern.data();
}

// Where one channel of the mesh is written: its first byte and the step between vertices. Channels
// a fill does not write keep null and 0.
struct ChannelTarget
{
    uint8_t* at = nullptr;
    size_t stride = 0;
};

// Four running minima and maxima per axis over packed positions, four vertices a step, vertex v of
// a run in lane (v - first) % 4. Each lane keeps the first of equal values it met: min(p, m) and
// max(p, m) keep m unless p is strictly beyond it, as std::min and std::max. The box made of them
// is MinMaxAddRun's to the bit: only a zero's sign can differ, and only where the axis also holds
// a value that is not zero, whose end of the box then decides the centre and extent; an axis of
// zeros alone gives the sign of its first vertex, which lane 0 meets first, as the one-by-one pass.
struct PackedMinMax
{
#if defined(__SSE2__)
    // Tells CopyQuadRun whether the lanes do real work. The variant without SSE2 sets it to false.
    static constexpr bool kUsed = true;
    // Runs shorter than this take the one-by-one pass alone.
    static constexpr uint32_t kLeast = 8;
    __m128 lx, ly, lz, hx, hy, hz;

    // All four lanes start from the box so far, so a second run continues the first one's result
    // when Finish folds the lanes.
    MESH_LOOP_STEP PackedMinMax(const Vector3f& lo, const Vector3f& hi)
        : lx(_mm_set1_ps(lo.x)), ly(_mm_set1_ps(lo.y)), lz(_mm_set1_ps(lo.z)), hx(_mm_set1_ps(hi.x)),
          hy(_mm_set1_ps(hi.y)), hz(_mm_set1_ps(hi.z))
    {
    }
    // Twelve floats arrive as a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3. bc becomes x2 y2
    // z2 x3, which with a gives x0 x1 x2 x3. For y, the inner shuffles give y0 y0 y1 y1 and y2 y2
    // y3 y3, and the outer one takes elements 0 and 2 of each. z is gathered the same way. It
    // reads four whole positions, so the caller must have them.
    MESH_LOOP_STEP void Add4(const Vector3f* p)
    {
        const float* f = &p->x;
        const __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8);
        const __m128 bc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 3, 2));
        const __m128 x = _mm_shuffle_ps(a, bc, _MM_SHUFFLE(3, 0, 3, 0));
        const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                        _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                                        _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
        // The new values come first on purpose: these instructions return the second operand when
        // either one is NaN, so a NaN coordinate leaves its lane unchanged, just as in MinMaxAdd.
        lx = _mm_min_ps(x, lx);
        ly = _mm_min_ps(y, ly);
        lz = _mm_min_ps(z, lz);
        hx = _mm_max_ps(x, hx);
        hy = _mm_max_ps(y, hy);
        hz = _mm_max_ps(z, hz);
    }
    // The lanes folded in lane order.
    MESH_LOOP_STEP void Finish(Vector3f& lo, Vector3f& hi) const
    {
        auto lanes = [](__m128 m, bool least) {
            float l[4];
            _mm_storeu_ps(l, m);
            float r = l[0];
            for (int i = 1; i < 4; ++i)
                r = least ? std::min(r, l[i]) : std::max(r, l[i]);
            return r;
        };
        lo = Vector3f(lanes(lx, true), lanes(ly, true), lanes(lz, true));
        hi = Vector3f(lanes(hx, false), lanes(hy, false), lanes(hz, false));
    }
#else
    // Without SSE2 the type still needs its methods, because CopyQuadRun tests kUsed in an
    // ordinary `if` and its body must compile. With kUsed false the empty bodies are not reached.
    static constexpr bool kUsed = false;
    static constexpr uint32_t kLeast = 0;
    PackedMinMax(const Vector3f&, const Vector3f&) {}
    void Add4(const Vector3f*) {}
    void Finish(Vector3f&, Vector3f&) const {}
#endif
};

// Writes a fill's vertices into the mesh's channels one after another, each vertex's bytes
// together, moving along each channel by its stride. kHas tells which optional channels are
// written (1 uv, 2 colours, 4 normals, 8 tangents), so the loops hold no test per vertex.
template <int kHas>
struct QuadVertexWriter
{
    uint8_t *pos, *nrm, *col, *uv, *tan;
    size_t sp, sn, sc, su, st;

    MESH_LOOP_STEP QuadVertexWriter(const ChannelTarget* to, uint32_t first)
        : pos(to[kVertexChannelVertex].at), nrm(to[kVertexChannelNormal].at), col(to[kVertexChannelColor].at),
          uv(to[kVertexChannelTexCoord0].at), tan(to[kVertexChannelTangent].at), sp(to[kVertexChannelVertex].stride),
          sn(to[kVertexChannelNormal].stride), sc(to[kVertexChannelColor].stride),
          su(to[kVertexChannelTexCoord0].stride), st(to[kVertexChannelTangent].stride)
    {
        // Moves each pointer to vertex `first`, so a second run starts where the first one
        // stopped. Pointers of channels outside kHas may be null and are neither moved nor
        // written.
        pos += first * sp;
        if constexpr ((kHas & 4) != 0)
            nrm += first * sn;
        if constexpr ((kHas & 2) != 0)
            col += first * sc;
        if constexpr ((kHas & 1) != 0)
            uv += first * su;
        if constexpr ((kHas & 8) != 0)
            tan += first * st;
    }
    // Vertex v of the fill into the next place.
    MESH_LOOP_STEP void Write(const QuadMeshFill& fill, uint32_t v)
    {
        std::memcpy(pos, &fill.positions[v], 12);
        pos += sp;
        if constexpr ((kHas & 4) != 0)
        {
            std::memcpy(nrm, &fill.normals[v], 12);
            nrm += sn;
        }
        if constexpr ((kHas & 2) != 0)
        {
            std::memcpy(col, &fill.colors[v], 4);
            col += sc;
        }
        if constexpr ((kHas & 1) != 0)
        {
            // The fill keeps uvs as loose floats, two per vertex, so vertex 5 starts at float 10.
            // The other sources are arrays of whole values and are indexed by vertex.
            std::memcpy(uv, fill.uvs + size_t(v) * 2, 8);
            uv += su;
        }
        if constexpr ((kHas & 8) != 0)
        {
            std::memcpy(tan, &fill.tangents[v], 16);
            tan += st;
        }
    }
};

// Vertices [first, end) of a fill into the mesh's channels; with kBounds their positions are also
// added to lo and hi while they are read for the copy: in PackedMinMax's lanes for a run of at
// least its kLeast, then the rest one by one.
template <int kHas, bool kBounds>
void CopyQuadRun(const QuadMeshFill& fill, const ChannelTarget* to, uint32_t first, uint32_t end, Vector3f& lo,
                 Vector3f& hi)
{
    // The fill in a local and the targets in the writer's locals: the byte stores could otherwise
    // alias them.
    const QuadMeshFill from = fill;
    QuadVertexWriter<kHas> out(to, first);
    uint32_t v = first;
    // The subtraction is unsigned, so first must not be above end. A run of 10 vertices takes two
    // steps of four and leaves vertices 8 and 9 to the loop below.
    if (kBounds && PackedMinMax::kUsed && end - first >= PackedMinMax::kLeast)
    {
        PackedMinMax lanes(lo, hi);
        for (; v + 4 <= end; v += 4)
        {
            lanes.Add4(from.positions + v);
            out.Write(from, v);
            out.Write(from, v + 1);
            out.Write(from, v + 2);
            out.Write(from, v + 3);
        }
        // Folding comes before the leftover vertices, as Finish overwrites lo and hi and would
        // lose what MinMaxAdd had put there.
        lanes.Finish(lo, hi);
    }
    for (; v < end; ++v)
    {
        if constexpr (kBounds)
            MinMaxAdd(lo, hi, from.positions[v]);
        out.Write(from, v);
    }
}

using CopyQuadRunFunction = void (*)(const QuadMeshFill&, const ChannelTarget*, uint32_t, uint32_t, Vector3f&,
                                     Vector3f&);
template <bool kBounds, int... kHas>
constexpr std::array<CopyQuadRunFunction, sizeof...(kHas)> CopyQuadRuns(std::integer_sequence<int, kHas...>)
{
    return {&CopyQuadRun<kHas, kBounds>...};
}
// Indexed by the same bits as kHas: entry 5 (1 + 4) writes positions, uvs and normals. The choice
// is made once per run and not per vertex.
constexpr std::array<CopyQuadRunFunction, 16> kCopyQuadRuns =
    CopyQuadRuns<false>(std::make_integer_sequence<int, 16>());
constexpr std::array<CopyQuadRunFunction, 16> kCopyQuadRunsWithBounds =
    CopyQuadRuns<true>(std::make_integer_sequence<int, 16>());
} // namespace

// Replaces a whole quad mesh in one pass instead of one setter per channel. Everything down to
// UnshareMeshData only checks, so a false answer leaves the mesh exactly as it was. Vertices from
// quadVertices on are copied too but get no indices.
bool Mesh::FillQuads(const QuadMeshFill& fill)
{
    const uint32_t count = fill.vertexCount, quadVertices = fill.quadVertices;
    if (!m_IsReadable || fill.positions == nullptr || count == 0 || count > kMaxVertexCount || quadVertices > count ||
        quadVertices % 4 != 0)
        return false;
    if (!m_Shapes.vertices.empty() || !m_Shapes.shapes.empty() || !m_Shapes.channels.empty() ||
        !m_Shapes.fullWeights.empty() || !m_SharedData->m_Skin.empty() || GetSubMeshCount() != 1)
        return false;
    const SubMesh& current = GetSubMesh(0);
    if (current.topology != kPrimitiveTriangles || current.baseVertex != 0 || current.convertedFirstByte != 0 ||
        current.convertedIndexCount != 0)
        return false;
    const bool countChanged = count != GetVertexCount();
    // The indices kept would have been made for another vertex count, so a changed count is
    // accepted only together with new indices.
    if (countChanged && !fill.setIndices)
        return false;
    // Keeping the old indices requires the sub-mesh to have the shape this fill would give it: 8
    // quad vertices need a range of 0 to 7 and 12 indices. The index values themselves are not
    // compared.
    if (!fill.setIndices && (current.firstVertex != 0 || current.vertexCount != quadVertices ||
                             current.indexCount != quadVertices / 4 * 6))
        return false;
    constexpr uint32_t kQuadChannels =
        kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0 | kChannelMaskTangent;
    const VertexData& before = m_SharedData->m_VertexData;
    if ((before.GetChannelMask() & ~kQuadChannels) != 0)
        return false;
    // The writer copies fixed sizes (12, 12, 4, 8 and 16 bytes), and the resize below reformats
    // nothing. A channel that stays must therefore already have its default format and dimension.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = before.GetChannel(c);
        if ((before.GetChannelMask() & (1u << c)) != 0 &&
            (info.format != kDefaultChannelsLayout.channels[c].format ||
             info.dimension != kDefaultChannelsLayout.channels[c].dimension))
            return false;
    }

    UnshareMeshData();
    // What Clear would leave beyond the channels and indices written below (no blend shapes, skin
    // or other sub-mesh here): no skin caches. The vertex bytes are resized in place, not freed.
    if (countChanged)
        ClearSkinCache();
    // Optional channels missing from the fill are left out of the mask, so the resize removes them
    // from the mesh.
    uint32_t wanted = kChannelMaskVertex;
    wanted |= fill.uvs != nullptr ? kChannelMaskTexCoord0 : 0u;
    wanted |= fill.colors != nullptr ? kChannelMaskColor : 0u;
    wanted |= fill.normals != nullptr ? kChannelMaskNormal : 0u;
    wanted |= fill.tangents != nullptr ? kChannelMaskTangent : 0u;
    ResizeVertices(count, wanted, 0, kDefaultChannelsLayout, GetStreamsLayout());
    // Taken after the resize, which may have moved the bytes: the channel pointers and strides
    // below are valid only from here on.
    VertexData& data = m_SharedData->m_VertexData;
    ChannelTarget to[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((wanted & (1u << c)) != 0)
            to[c] = ChannelTarget{data.GetChannelPointer(c), data.GetChannelStride(c)};

    // Bounds as the calls would leave them: a new vertex count or the asked recalculation sets both,
    // new indices alone their sub-mesh's, and otherwise both stay. They are taken while the
    // positions are read for the copy: the quads' run first, then the rest.
    const bool wholeBounds = countChanged || fill.recalculateBounds;
    const bool rangeBounds = wholeBounds || fill.setIndices;
    const int has = (fill.uvs != nullptr ? 1 : 0) | (fill.colors != nullptr ? 2 : 0) | (fill.normals != nullptr ? 4 : 0) |
                    (fill.tangents != nullptr ? 8 : 0);
    Vector3f lo, hi;
    MinMaxInit(lo, hi);
    (rangeBounds ? kCopyQuadRunsWithBounds : kCopyQuadRuns)[has](fill, to, 0, quadVertices, lo, hi);
    // Must be taken between the two copies: lo and hi hold only the quads' vertices now, and the
    // next run widens them to the whole mesh. If no bounds were asked for, this value is computed
    // but not used.
    const AABB range = BoxOf(lo, hi);
    (wholeBounds ? kCopyQuadRunsWithBounds : kCopyQuadRuns)[has](fill, to, quadVertices, count, lo, hi);
    if (fill.colors != nullptr)
        m_MeshFlags |= kColorsSwizzled; // RGBA, as SetColors keeps them
    else
        m_MeshFlags &= ~kColorsSwizzled;
    m_MeshFlags |= kVerticesDirty;

    SubMesh& s = m_SharedData->m_SubMeshes[0];
    if (fill.setIndices)
    {
        // Four vertices make two triangles, so 8 quad vertices give 12 indices, or 24 bytes.
        const uint32_t indexCount = quadVertices / 4 * 6;
        dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
        bytes.resize_uninitialized(size_t(indexCount) * 2);
        if (indexCount > 0)
            std::memcpy(bytes.data(), QuadIndexPattern(quadVertices / 4), size_t(indexCount) * 2);
        s.firstByte = 0;
        s.indexCount = indexCount;
        s.firstVertex = 0;
        s.vertexCount = quadVertices;
    }
    if (wholeBounds)
        m_LocalAABB = BoxOf(lo, hi);
    if (rangeBounds)
    {
        // As the indexed pass: a sub-mesh covering every vertex takes the whole bounds, an empty one none.
        if (s.indexCount == 0)
            s.localAABB = AABB{};
        else if (quadVertices == count && wholeBounds)
            s.localAABB = m_LocalAABB;
        else
            s.localAABB = range;
    }
    // Names all five channels because those not supplied may just have been removed. As positions
    // are among them, cached derived data and collision meshes count as stale after each fill.
    SetChannelsDirty(kQuadChannels, fill.setIndices);
    if (rangeBounds)
        NotifyBoundsChanged();
    return true;
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    UnshareMeshData();
    const VertexData& from = source.GetVertexData();
    // Swapping in a full copy brings over the source's channels, formats and values in one step.
    // The previous vertex data ends up in `copy` and is freed on return.
    VertexData copy(from);
    m_SharedData->m_VertexData.Swap(copy);
    VertexData& data = m_SharedData->m_VertexData;
    Matrix3x3f normalMatrix, plain;
    plain.FromMatrix4x4(matrix);
    normalMatrix = plain;
    // Normals need the inverse transpose to stay perpendicular to the surface under uneven
    // scaling: for a scale of (2, 1, 1) they are multiplied by (0.5, 1, 1). Tangents lie in the
    // surface and take the plain 3x3 part.
    normalMatrix.InvertTranspose();
    for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
    {
        auto at = [&](int channel) { return data.GetChannelPointer(channel) + size_t(v) * data.GetChannelStride(channel); };
        uint32_t stride;
        // A channel not stored as Float with at least three components is skipped, and keeps the
        // source's values as they are.
        if (GetChannelBegin(kVertexChannelVertex, kChannelFormatFloat, 3, &stride))
        {
            Vector3f p;
            std::memcpy(&p, at(kVertexChannelVertex), 12);
            const Vector3f q = TransformPoint3x4(matrix, p);
            std::memcpy(at(kVertexChannelVertex), &q, 12);
        }
        if (GetChannelBegin(kVertexChannelNormal, kChannelFormatFloat, 3, &stride))
        {
            Vector3f n;
            std::memcpy(&n, at(kVertexChannelNormal), 12);
            const Vector3f q = Normalized(normalMatrix.MultiplyVector3(n));
            std::memcpy(at(kVertexChannelNormal), &q, 12);
        }
        // Only the first three components are read and written back, so a fourth one keeps its
        // value.
        if (GetChannelBegin(kVertexChannelTangent, kChannelFormatFloat, 3, &stride))
        {
            Vector3f t;
            std::memcpy(&t, at(kVertexChannelTangent), 12);
            const Vector3f q = Normalized(plain.MultiplyVector3(t));
            std::memcpy(at(kVertexChannelTangent), &q, 12);
        }
    }
    m_SharedData->m_IndexBuffer = source.m_SharedData->m_IndexBuffer;
    m_SharedData->m_SubMeshes = source.m_SharedData->m_SubMeshes;
    m_SharedData->m_Skin = source.m_SharedData->m_Skin;
    // The flag has to follow the colour bytes, which came from the source. The mesh's other flags
    // stay its own.
    m_MeshFlags = (m_MeshFlags & ~kColorsSwizzled) | (source.m_MeshFlags & kColorsSwizzled);
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(from.GetChannelMask(), true);
    ClearSkinCache();
}

Mesh* Mesh::InstantiateForOwner(Mesh* mesh, Object& owner)
{
    // The owner's instance id marks a mesh as that owner's own instance, so asking again returns
    // the same mesh instead of copying the copy.
    if (mesh != nullptr && mesh->m_OwnerInstanceID == owner.GetInstanceID())
        return mesh;
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* copy = NewEngineObject<Mesh>(4, kMemBaseObject);
        // The copy goes through the mesh's stored form, so Mesh::Transfer decides what is carried
        // over. The owner id is set afterwards by hand.
        CopySerialized(*mesh, *copy);
        copy->SetObjectName((std::string(mesh->GetObjectName()) + " Instance").c_str());
        copy->m_OwnerInstanceID = owner.GetInstanceID();
        return copy;
    }
    if (mesh == nullptr)
        mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
    mesh->ResetToDefaults();
    mesh->SetObjectName(owner.GetObjectName());
    mesh->m_OwnerInstanceID = owner.GetInstanceID();
    mesh->AwakeAfterLoad(4);
    return mesh;
}

void Mesh::AddObjectUser(Object* user)
{
    // An object is listed once however often it registers, so it gets each message once and a
    // single RemoveObjectUser is enough.
    if (std::find(m_ObjectUsers.begin(), m_ObjectUsers.end(), user) == m_ObjectUsers.end())
        m_ObjectUsers.push_back(user);
}
void Mesh::RemoveObjectUser(Object* user)
{
    m_ObjectUsers.erase(std::remove(m_ObjectUsers.begin(), m_ObjectUsers.end(), user), m_ObjectUsers.end());
}
void Mesh::AddCallbackUser(const CallbackUser& user) { m_CallbackUsers.push_back(user); }
void Mesh::RemoveCallbackUser(void* user)
{
    // Records may repeat, as AddCallbackUser does not look for duplicates. This drops all records
    // with the given user pointer.
    m_CallbackUsers.erase(std::remove_if(m_CallbackUsers.begin(), m_CallbackUsers.end(),
                                         [&](const CallbackUser& entry) { return entry.user == user; }),
                          m_CallbackUsers.end());
}

void Mesh::SetBindPoses(const Matrix4x4f* poses, uint32_t count)
{
    UnshareMeshData();
    m_SharedData->m_BindPose.assign(poses, poses + count);
}

void Mesh::SetBoneWeights(const BoneInfluence* influences, uint32_t count)
{
    UnshareMeshData();
    // Null or an empty array removes the skin. An array of the wrong length returns early, with
    // the old weights and their caches still matching each other.
    if (influences == nullptr || count == 0)
        m_SharedData->m_Skin.clear();
    else if (!CheckChannelCount(count, "boneWeights"))
        return;
    else
        m_SharedData->m_Skin.assign(influences, influences + count);
    // The two-bone and one-bone forms and the largest bone index were derived from the former
    // weights, and would otherwise go on being used.
    ClearSkinCache();
    SetChannelsDirty(kChannelMaskAll, false);
}

void Mesh::AwakeAfterLoad(int awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    // Mode 4 is what InstantiateForOwner passes for a mesh made from scratch: it skips the upload
    // here, and GetMeshBuffers uploads when the mesh is first drawn.
    if (awakeMode != 4)
        UploadMeshData(!m_IsReadable);
    // Awaking again keeps the number already held, so a mesh never takes a second one without
    // returning the first.
    if (m_InternalMeshID == 0)
        m_InternalMeshID = MeshIds().AllocateIndex();
}

void Mesh::ReleaseOnMainThread()
{
    // Users hear of the deletion first, while the mesh still has its geometry and buffers.
    SendToUsers(kOnDidModifyMeshDelete);
    m_ObjectUsers.clear();
    // The list is copied and emptied before the calls, so a callback that removes itself finds
    // nothing to erase and cannot disturb the loop.
    const std::vector<CallbackUser> users = m_CallbackUsers;
    m_CallbackUsers.clear();
    for (const CallbackUser& user : users)
        if (user.meshDeleted != nullptr)
            user.meshDeleted(user.user, this);
    UnloadVertexAndIndexBuffers();
    UnloadSkinBuffers();
    m_VertexFormat = nullptr;
    m_MeshFlags |= kVerticesDirty | kIndicesDirty;
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemVertexData);
    // The mesh object may outlive this call, so m_SharedData is never left null. Unlike after
    // construction, the new data has no sub-mesh at all.
    m_SharedData = NewSharedMeshData();
    if (m_InternalMeshID != 0)
        MeshIds().Release(m_InternalMeshID);
    // With the number set back to 0, the destructor does not return it a second time.
    m_InternalMeshID = 0;
}

// ============================================================== [device]

void Mesh::SwizzleColorsIfNeeded(bool)
{
    // Both backends read colour bytes in RGBA order, so converting never changes a byte.
    if (m_SharedData->m_VertexData.GetChannel(kVertexChannelColor).format == kChannelFormatColor)
        m_MeshFlags |= kColorsSwizzled;
    else
        m_MeshFlags &= ~kColorsSwizzled;
}

void Mesh::UnswizzleColors(bool) { m_MeshFlags &= ~kColorsSwizzled; }

namespace
{
// Byte components are core on every device here; Float16 ones need OpenGL ES 3, a desktop context
// or the half-float extension (Metal reads both).
bool DeviceReadsHalfVertices()
{
    // With no device there is nothing to convert for, so the stored halves are kept.
    if (!HasGfxDevice())
        return true;
    const int kind = CurrentGfxDevice().GetRendererKind();
    const bool gl = kind == kGfxRendererOpenGLES20 || kind == kGfxRendererOpenGLES3x || kind == kGfxRendererOpenGLCore;
    return !gl || GetGraphicsCaps().gles.hasHalfVertexAttributes;
}
} // namespace

void Mesh::FormatVerticesForDevice()
{
    const VertexData& data = m_SharedData->m_VertexData;
    uint32_t widen = 0;
    if (!DeviceReadsHalfVertices())
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
            if (data.HasChannel(channel) && data.GetChannel(channel).format == kChannelFormatFloat16)
                widen |= 1u << channel;
    if (widen != 0)
    {
        // Same dimension in Float; a normal is always three components.
        VertexChannelsLayout layout = data.GetChannelsLayout();
        // A uv of two halves becomes two floats and grows from 4 to 8 bytes per vertex. A normal
        // stored with four half components becomes three floats, the form the Float readers in
        // this class ask for.
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
            if (widen & (1u << channel))
                layout.channels[channel] = {kChannelFormatFloat,
                                            uint8_t(channel == kVertexChannelNormal ? 3 : layout.channels[channel].dimension)};
        ResizeVertices(data.GetVertexCount(), data.GetChannelMask(), widen, layout, GetStreamsLayout());
    }
    SwizzleColorsIfNeeded(true);
}

void Mesh::UnloadVertexAndIndexBuffers()
{
    // Without a device the buffer pointers are left alone. With one, each is cleared after its
    // drop, so calling this again, as the destructor does after ReleaseOnMainThread, drops nothing
    // twice.
    if (!HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    if (m_GPUIndexBuffer != nullptr)
        device.DropIndexBuffer(m_GPUIndexBuffer);
    m_GPUIndexBuffer = nullptr;
    for (GpuStream& stream : m_GPUVertexStreams)
    {
        if (stream.buffer != nullptr)
            device.DropVertexBuffer(stream.buffer);
        stream = GpuStream{};
    }
}

void Mesh::ReuploadAfterContextLoss()
{
    UnloadSkinBuffers();
    const VertexData& data = m_SharedData->m_VertexData;
    // Only a mesh that still has its CPU bytes can be uploaded again. Marking one whose index
    // bytes were given up would make CreateMesh see empty indices and drop the index buffer.
    const bool keepsVertices = data.GetDataPtr() != nullptr || data.GetVertexCount() == 0;
    if (keepsVertices && (!m_SharedData->m_IndexBuffer.empty() || m_SharedData->m_SubMeshes.empty()))
        m_MeshFlags |= kVerticesDirty | kIndicesDirty;
}

void Mesh::CreateMesh()
{
    GfxDevice& device = CurrentGfxDevice();
    // This reference keeps the bytes alive and unchanged while the device reads them: if the mesh
    // is edited meanwhile, UnshareMeshData sees a second holder and makes a copy.
    SharedMeshData* shared = AcquireSharedMeshData();
    const int usage = (m_MeshFlags & kDynamic) ? 1 : 0;
    const int hint = (m_MeshFlags & kUploadHint) ? 1 : 0;
    if (m_MeshFlags & kVerticesDirty)
    {
        UnloadSkinBuffers();
        VertexData& data = shared->m_VertexData;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = data.GetStream(s);
            GpuStream& gpu = m_GPUVertexStreams[s];
            // There are three cases. A stream with bytes is uploaded, and one without channels or
            // vertices loses its buffer. A stream whose layout remains but whose CPU bytes were
            // freed matches neither branch, so its device copy is kept.
            if (stream.channelMask != 0 && data.GetVertexCount() > 0 && data.GetDataPtr() != nullptr)
            {
                if (gpu.buffer == nullptr)
                    gpu.buffer = device.MakeVertexBuffer();
                device.UpdateVertexBufferData(gpu.buffer, usage, hint, size_t(data.GetVertexCount()) * stream.stride,
                                              data.GetDataPtr() + stream.offset, 1);
                device.LabelVertexBuffer(gpu.buffer, GetObjectName());
                gpu.stride = stream.stride;
            }
            else if (stream.channelMask == 0 || data.GetVertexCount() == 0)
            {
                if (gpu.buffer != nullptr)
                    device.DropVertexBuffer(gpu.buffer);
                gpu = GpuStream{};
            }
        }
        // The vertex format is looked up by layout, and its being set is also how GetMeshBuffers
        // knows that vertices have been uploaded.
        m_VertexFormat = MeshVertexFormatManager::Instance().GetFormat(data.GetLayoutKey());
    }
    if (m_MeshFlags & kIndicesDirty)
    {
        dynamic_array<uint8_t>& bytes = shared->m_IndexBuffer;
        if (bytes.empty())
        {
            if (m_GPUIndexBuffer != nullptr)
                device.DropIndexBuffer(m_GPUIndexBuffer);
            m_GPUIndexBuffer = nullptr;
        }
        else
        {
            if (m_GPUIndexBuffer == nullptr)
                m_GPUIndexBuffer = device.MakeIndexBuffer();
            bool convert = false;
            // One quad or strip sub-mesh is enough to send the whole index buffer through the
            // converting path.
            for (const SubMesh& s : shared->m_SubMeshes)
                convert |= s.topology == kPrimitiveQuads || s.topology == kPrimitiveTriangleStrip;
            if (!convert)
                device.UpdateIndexBufferData(m_GPUIndexBuffer, usage, hint, bytes.size(), bytes.data(), 1);
            else
            {
                // Strip and quad sub-meshes get a triangle list appended after all indices.
                dynamic_array<uint16_t> indices(kMemTempAlloc);
                // The original indices stay at the front, so each sub-mesh's firstByte remains
                // valid in the device buffer and a strip can still be drawn as a strip.
                indices.resize_uninitialized(bytes.size() / 2);
                std::memcpy(indices.data(), bytes.data(), indices.size() * 2);
                for (SubMesh& s : shared->m_SubMeshes)
                {
                    s.convertedFirstByte = s.convertedIndexCount = 0;
                    const uint16_t* in = reinterpret_cast<const uint16_t*>(bytes.data() + s.firstByte);
                    const size_t start = indices.size();
                    if (s.topology == kPrimitiveTriangleStrip && s.indexCount > 2)
                    {
                        // A strip of n indices gives up to n - 2 triangles, those with a repeated
                        // index being skipped. Odd ones swap their first two indices to keep the
                        // winding: 0 1 2 3 becomes (0, 1, 2) and (2, 1, 3). The parity follows the
                        // position in the strip, so a skipped triangle does not flip the rest.
                        for (uint32_t l = 0; l + 2 < s.indexCount; ++l)
                        {
                            const uint16_t a = in[l], b = in[l + 1], c = in[l + 2];
                            if (a == b || b == c || a == c)
                                continue;
                            if (l % 2 == 0)
                                indices.push_back(a), indices.push_back(b), indices.push_back(c);
                            else
                                indices.push_back(b), indices.push_back(a), indices.push_back(c);
                        }
                    }
                    else if (s.topology == kPrimitiveQuads && s.indexCount > 3)
                    {
                        // The quad 0 1 2 3 becomes (0, 1, 2) and (0, 2, 3). Up to three indices
                        // left over at the end make no quad and are ignored.
                        for (uint32_t q = 0; q + 3 < s.indexCount; q += 4)
                        {
                            const uint16_t quad[6] = {in[q], in[q + 1], in[q + 2], in[q], in[q + 2], in[q + 3]};
                            for (uint16_t index : quad)
                                indices.push_back(index);
                        }
                    }
                    else
                        continue;
                    // `start` counts indices, while the draw range wants bytes. With 8 original
                    // indices, the first converted list begins at byte 16.
                    s.convertedFirstByte = static_cast<uint32_t>(start * 2);
                    s.convertedIndexCount = static_cast<uint32_t>(indices.size() - start);
                }
                device.UpdateIndexBufferData(m_GPUIndexBuffer, usage, hint, indices.size() * 2, indices.data(), 0);
            }
            device.LabelIndexBuffer(m_GPUIndexBuffer, GetObjectName());
        }
    }
    // The device may read the bytes until it lets go of this reference.
    device.ReleaseSharedObjectA(shared);
    m_MeshFlags &= ~(kVerticesDirty | kIndicesDirty);
    UnloadSkinBuffers();
}

bool Mesh::GetMeshBuffers(MeshBuffers& buffers, uint32_t wantedChannels, Mesh* additional, int flags)
{
    const bool hasCpuVertices = m_SharedData->m_VertexData.GetDataPtr() != nullptr || m_SharedData->m_VertexData.GetVertexCount() == 0;
    // Upload happens on demand: edits only set dirty flags, and the first request for buffers
    // afterwards pays for them all. A mesh without CPU vertices that is marked neither readable
    // nor kept uses the buffers it has.
    if ((m_IsReadable || m_KeepVertices || hasCpuVertices) && (m_MeshFlags & (kVerticesDirty | kIndicesDirty)))
        CreateMesh();
    // No format means the vertices were never uploaded. The caller's record is cleared before
    // false is returned, even when it was meant to be added to.
    if (m_VertexFormat == nullptr || GetVertexCount() == 0)
    {
        buffers = MeshBuffers{};
        return false;
    }
    // With bit 1 set the streams are appended to a record the caller has already filled, and its
    // index buffer and vertex declaration stay as they were.
    if ((flags & 1) == 0)
    {
        buffers = MeshBuffers{};
        buffers.indexBuffer = m_GPUIndexBuffer;
    }
    for (const GpuStream& stream : m_GPUVertexStreams)
    {
        // Streams are taken from the first on, and the loop ends at the first one without a buffer
        // or when the record is full.
        if (stream.buffer == nullptr || buffers.streamCount >= kMaxVertexStreams)
            break;
        buffers.streams[buffers.streamCount++] = VertexStreamSource{stream.buffer, static_cast<uint32_t>(stream.stride), 0};
    }
    uint32_t available = GetAvailableChannels();
    MeshVertexFormat* additionalFormat = nullptr;
    if (additional != nullptr)
    {
        if (additional->m_MeshFlags & (kVerticesDirty | kIndicesDirty))
            additional->CreateMesh();
        int added = 0;
        for (const GpuStream& stream : additional->m_GPUVertexStreams)
        {
            if (stream.buffer == nullptr || buffers.streamCount >= kMaxVertexStreams)
                break;
            buffers.streams[buffers.streamCount++] = VertexStreamSource{stream.buffer, static_cast<uint32_t>(stream.stride), 0};
            ++added;
        }
        // The other mesh counts toward the available channels and the declaration only if at least
        // one of its streams fitted in.
        if (added != 0)
        {
            available |= additional->GetAvailableChannels();
            additionalFormat = additional->m_VertexFormat;
        }
    }
    if ((flags & 1) == 0)
    {
        // Wanted channels that neither mesh provides are handed to AddDefaultVertexStreams, so
        // `available` has to include the additional mesh's channels by now.
        AddDefaultVertexStreams(buffers, static_cast<int>(GetVertexCount()), wantedChannels, available);
        buffers.declaration = m_VertexFormat->GetVertexDeclaration(wantedChannels, additionalFormat);
    }
    return buffers.indexBuffer != nullptr || buffers.streamCount > 0;
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCache();
    // Must come before the upload, so the device receives vertices in a format it can read. If it
    // widens a channel it sets the dirty flag, which the test below then sees.
    FormatVerticesForDevice();
    if (!HasGfxDevice())
        return;  // nothing uploaded yet: the CPU copies are all there is
    if (m_MeshFlags & (kVerticesDirty | kIndicesDirty))
        CreateMesh();
    // A skinned mesh keeps its CPU bytes even when marked unreadable, because CPU skinning reads
    // its source vertices from them.
    if (m_IsReadable || !m_SharedData->m_Skin.empty())
        return;
    // The bytes are about to be freed, so another holder of the same data must first be left with
    // its own object.
    UnshareMeshData();
    if (!m_KeepVertices)
    {
        // The layout stays so drawing still works from the device copies.
        VertexData& data = m_SharedData->m_VertexData;
        data.Deallocate();
    }
    // The sub-mesh records stay, so draw ranges can still be built after the index bytes are gone.
    if (!m_KeepIndices)
        m_SharedData->m_IndexBuffer.clear();
}

void DrawMeshSubset(const ChannelBindingMask& channels, Mesh& mesh, int subMeshIndex, Mesh* streamsMesh)
{
    MeshBuffers buffers;
    // This call must come before GetSubMeshForDraw: it may run CreateMesh, which fills in the
    // converted ranges that quad sub-meshes are drawn with.
    if (!mesh.GetMeshBuffers(buffers, channels.channelMask, streamsMesh, 0))
        return;
    const int last = static_cast<int>(mesh.GetSubMeshCount()) - 1;
    if (last < 0)
        return;
    // An index out of range draws the nearest sub-mesh: with three of them, 5 draws number 2 and
    // -1 draws number 0.
    const DrawRange range = mesh.GetSubMeshForDraw(static_cast<uint32_t>(std::clamp(subMeshIndex, 0, last)), false);
    CurrentGfxDevice().IssueBufferDraw(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                                       buffers.declaration, channels);
}

// ============================================================== [skin]

VertexBuffer* Mesh::GetSkinGPUBuffer(int bonesPerVertex)
{
    const void* influence = GetSkinInfluence(bonesPerVertex);
    if (influence == nullptr)
        return nullptr;
    MeshBuffers buffers;
    // Buffers must be brought up to date before the skin buffer is made. A pending upload runs
    // CreateMesh, which drops all skin buffers and would take a new one with it.
    if (!GetMeshBuffers(buffers, kChannelMaskVertex, nullptr, 0) || buffers.indexBuffer == nullptr)
        return nullptr;
    // Four, two and one bones use slots 0, 1 and 2. The element sizes follow the influence forms:
    // a 4-byte weight and a 4-byte index per bone, so 32 and 16 bytes, and just the 4-byte index
    // for a single bone.
    const int slot = bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : 2;
    const size_t elementSize = bonesPerVertex == 4 ? 32 : bonesPerVertex == 2 ? 16 : 4;
    // Filled once and then reused until UnloadSkinBuffers, so each change to the weights has to go
    // through ClearSkinCache.
    if (m_SkinGPUBuffers[slot] == nullptr)
    {
        GfxDevice& device = CurrentGfxDevice();
        m_SkinGPUBuffers[slot] = device.MakeVertexBuffer();
        device.UpdateVertexBufferData(m_SkinGPUBuffers[slot], 0, 0, elementSize * GetVertexCount(), influence, 0);
    }
    return m_SkinGPUBuffers[slot];
}

void Mesh::UnloadSkinBuffers()
{
    for (VertexBuffer*& buffer : m_SkinGPUBuffers)
    {
        if (buffer != nullptr && HasGfxDevice())
            CurrentGfxDevice().DropVertexBuffer(buffer);
        buffer = nullptr;
    }
}

void Mesh::ClearSkinCache()
{
    UnloadSkinBuffers();
    m_CachedDerivedData.clear();
    m_SharedData->m_Skin2.clear();
    m_SharedData->m_Skin1.clear();
    // -1 makes CheckBoneIndices scan the weights again at its next call.
    m_MaxBoneIndex = -1;
}

const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    SharedMeshData& shared = *m_SharedData;
    if (shared.m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4:
        return shared.m_Skin.data();
    case 2:
        // Built from the four-bone weights at the first request and kept in the shared data until
        // ClearSkinCache. The returned pointer is good only that long.
        if (shared.m_Skin2.empty())
            for (const BoneInfluence& in : shared.m_Skin)
            {
                // The first two weights are scaled up to sum to 1 again: 0.5 and 0.3 become 0.625
                // and 0.375. The entries are taken in stored order with no search for the largest,
                // so the strongest bones are expected to come first.
                const float sum = in.weight[0] + in.weight[1];
                // Two zero weights give the whole weight to the first bone.
                const float w0 = sum > 0.0f ? in.weight[0] / sum : 1.0f, w1 = sum > 0.0f ? in.weight[1] / sum : 0.0f;
                shared.m_Skin2.push_back(BoneInfluence2{{w0, w1}, {in.boneIndex[0], in.boneIndex[1]}});
            }
        return shared.m_Skin2.data();
    case 1:
        // One-bone skinning keeps just the first bone's index. It needs no weight, as that bone
        // has full influence.
        if (shared.m_Skin1.empty())
            for (const BoneInfluence& in : shared.m_Skin)
                shared.m_Skin1.push_back(in.boneIndex[0]);
        return shared.m_Skin1.data();
    default:
        return nullptr;
    }
}

void Mesh::FormatForSkinning()
{
    const VertexStreamsLayout wanted = GetStreamsLayout();
    const VertexData& data = m_SharedData->m_VertexData;
    const uint32_t present = data.GetChannelMask();
    // The wanted masks may name channels the mesh does not have, so each is cut down to those
    // present before it is compared with the actual stream.
    bool laidOut = true;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        laidOut = laidOut && data.GetStream(s).channelMask == (wanted.channelMasks[s] & present);
    if (laidOut || data.GetVertexCount() == 0)
        return;
    UnshareMeshData();
    VertexData& vertexData = m_SharedData->m_VertexData;
    // No channels are added or removed and the formats stay, so only the distribution over the
    // streams changes. The buffers on the device no longer match, hence the dirty flag.
    vertexData.Resize(vertexData.GetVertexCount(), 0, 0, wanted, vertexData.GetChannelsLayout());
    m_MeshFlags |= kVerticesDirty;
}

bool Mesh::CheckBoneIndices(int boneCount)
{
    // m_MaxBoneIndex doubles as a cache state: -2 means a negative index was found, -1 not scanned
    // yet, and anything else is the largest index. With a largest index of 29, 30 bones pass and
    // 29 fail. Repeated calls do not read the weights again.
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex == -1)
    {
        int largest = 0;
        for (const BoneInfluence& in : m_SharedData->m_Skin)
            for (int bone : in.boneIndex)
            {
                if (bone < 0)
                {
                    m_MaxBoneIndex = -2;
                    return false;
                }
                largest = std::max(largest, bone);
            }
        m_MaxBoneIndex = largest;
    }
    return m_MaxBoneIndex < boneCount;
}

// ============================================================== [stored form]

void Mesh::EmptyGeometry()
{
    SharedMeshData& shared = *m_SharedData;
    VertexData empty;
    shared.m_VertexData.Swap(empty);
    shared.m_IndexBuffer.clear();
    shared.m_SubMeshes.clear();
    // Leaves the same single empty sub-mesh as the constructor, so the mesh remains usable and
    // merely draws nothing.
    shared.m_SubMeshes.push_back(SubMesh{});
    shared.m_Skin.clear();
    m_Shapes.Clear();
    ClearSkinCache();
    m_MeshFlags |= kVerticesDirty | kIndicesDirty;
}

bool Mesh::ValidateGeometry()
{
    SharedMeshData& shared = *m_SharedData;
    const VertexData& data = shared.m_VertexData;
    const uint32_t vertexCount = data.GetVertexCount();
    const size_t indexCount = shared.m_IndexBuffer.size() / 2;
    // Holds the first problem found. Each later check runs only while it is null, so the log names
    // a single cause.
    const char* problem = nullptr;
    if (shared.m_IndexBuffer.size() % 2 != 0)
        problem = "index bytes of odd length";
    else if (data.GetChannelMask() != 0 && data.GetLayoutSize() > data.GetDataSize())
        problem = "vertex bytes shorter than the layout";
    else if (!shared.m_Skin.empty() && shared.m_Skin.size() != vertexCount)
        problem = "bone weights not one per vertex";
    for (size_t i = 0; problem == nullptr && i < shared.m_SubMeshes.size(); ++i)
    {
        // The end of the region is computed in 64 bits: in 32 bits a large firstByte plus twice
        // the index count could wrap around to a small number and pass.
        const SubMesh& s = shared.m_SubMeshes[i];
        if (s.topology < kPrimitiveTriangles || s.topology > kPrimitivePoints)
            problem = "sub-mesh topology unknown";
        else if (s.firstByte % 2 != 0 || uint64_t(s.firstByte) + uint64_t(s.indexCount) * 2 > shared.m_IndexBuffer.size())
            problem = "sub-mesh outside the index buffer";
    }
    for (size_t i = 0; problem == nullptr && i < indexCount; ++i)
        if (IndexAt(shared.m_IndexBuffer, i) >= vertexCount)
            problem = "index beyond the vertex count";
    if (problem == nullptr)
        return true;
    const std::string message = FormatToString("Corrupt mesh data in '%s' (%s): the geometry is dropped", GetObjectName(), problem);
    ReportMeshError(this, message.c_str());
    // Loops such as the one in RecalculateSubMeshVertexRange index the bytes with no check of
    // their own, so a mesh that fails here is emptied and not kept in part.
    EmptyGeometry();
    return false;
}

template <class TransferFunction>
void Mesh::TransferGeometry(TransferFunction& transfer, bool compressed)
{
    SharedMeshData& shared = *m_SharedData;
    constexpr bool kConverting = std::is_same_v<TransferFunction, ConvertingReadSerializer>;
    // Both branches transfer the same three fields in the same order, so the stored layout does
    // not depend on compression. The compressed branch passes empty temporaries and discards
    // whatever it reads, as the geometry travels in m_CompressedMesh.
    if (!compressed)
    {
        transfer.Transfer(shared.m_IndexBuffer, "m_IndexBuffer", 1);
        transfer.Align();
        if (transfer.IsReading() && transfer.NeedsByteSwap())
            SwapIndicesEndianess();
        transfer.Transfer(shared.m_Skin, "m_Skin", 1);
        if constexpr (kConverting)
        {
            // Old data has no m_VertexData field, so the per-channel arrays are read instead and
            // the rest of this branch is skipped.
            if (transfer.IsStoredVersionAtMost(5))
            {
                TransferLegacyGeometry(transfer);
                return;
            }
        }
        transfer.Transfer(shared.m_VertexData, "m_VertexData", 1);
        transfer.Align();
        // The swap needs the channel layout to know the size of each component, so it can only
        // follow the transfer of the whole vertex data.
        if (transfer.IsReading() && transfer.NeedsByteSwap())
            shared.m_VertexData.SwapEndianess();
    }
    else
    {
        dynamic_array<uint8_t> indices(kMemTempAlloc);
        dynamic_array<BoneInfluence> skin(kMemTempAlloc);
        VertexData vertices;
        transfer.Transfer(indices, "m_IndexBuffer", 1);
        transfer.Align();
        transfer.Transfer(skin, "m_Skin", 1);
        transfer.Transfer(vertices, "m_VertexData", 1);
        transfer.Align();
    }
}

// Files of Mesh version 5 and older keep one array per channel instead of the vertex data.
void Mesh::TransferLegacyGeometry(ConvertingReadSerializer& transfer)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<PackedColor32> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices", 1);
    transfer.Transfer(uv, "m_UV", 1);
    transfer.Transfer(uv1, "m_UV1", 1);
    transfer.Transfer(tangents, "m_Tangents", 1);
    transfer.Transfer(normals, "m_Normals", 1);
    transfer.Transfer(colors, "m_Colors", 1);
    // An array that holds anything makes its channel present. The number of positions alone
    // decides the vertex count.
    uint32_t channels = 0;
    channels |= vertices.empty() ? 0u : uint32_t(kChannelMaskVertex);
    channels |= normals.empty() ? 0u : uint32_t(kChannelMaskNormal);
    channels |= colors.empty() ? 0u : uint32_t(kChannelMaskColor);
    channels |= uv.empty() ? 0u : uint32_t(kChannelMaskTexCoord0);
    channels |= uv1.empty() ? 0u : uint32_t(kChannelMaskTexCoord1);
    channels |= tangents.empty() ? 0u : uint32_t(kChannelMaskTangent);
    const uint32_t count = static_cast<uint32_t>(vertices.size());
    if (count != GetVertexCount() || channels != GetAvailableChannels())
        ResizeVertices(count, channels, 0, kDefaultChannelsLayout, GetStreamsLayout());
    VertexData& data = m_SharedData->m_VertexData;
    auto copy = [&](int channel, const void* source, size_t elements, size_t elementSize) {
        uint8_t* destination = data.GetChannelPointer(channel);
        if (destination == nullptr)
            return;
        const uint32_t stride = data.GetChannelStride(channel);
        // An array longer than the positions is cut to the vertex count, and a shorter one fills
        // only the first vertices.
        const size_t n = std::min<size_t>(elements, count);
        for (size_t i = 0; i < n; ++i)
            std::memcpy(destination + i * stride, static_cast<const uint8_t*>(source) + i * elementSize, elementSize);
    };
    copy(kVertexChannelVertex, vertices.data(), vertices.size(), sizeof(Vector3f));
    copy(kVertexChannelNormal, normals.data(), normals.size(), sizeof(Vector3f));
    copy(kVertexChannelColor, colors.data(), colors.size(), sizeof(PackedColor32));
    copy(kVertexChannelTexCoord0, uv.data(), uv.size(), sizeof(Vector2f));
    copy(kVertexChannelTexCoord1, uv1.data(), uv1.size(), sizeof(Vector2f));
    copy(kVertexChannelTangent, tangents.data(), tangents.size(), sizeof(Vector4f));
}

template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(8);
    // Reading overwrites the shared data in place, so another holder must be split off first.
    UnshareMeshData();
    const bool wasSwizzled = (m_MeshFlags & kColorsSwizzled) != 0;
    // The flag is taken off for the time of the transfer and put back below if it was set, so
    // reading or writing the geometry does not change it.
    UnswizzleColors(false);
    SharedMeshData& shared = *m_SharedData;
    transfer.Transfer(shared.m_SubMeshes, "m_SubMeshes", 1);
    transfer.Transfer(m_Shapes, "m_Shapes", 1);
    transfer.Transfer(shared.m_BindPose, "m_BindPose", 1);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", 1);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", 1);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", 1);
    transfer.Transfer(m_IsReadable, "m_IsReadable", 1);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", 1);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", 1);
    transfer.Align();

    // Cloning copies the geometry as it is, which saves the packing and does not lose precision
    // from one copy to the next.
    const bool compressed = m_MeshCompression != 0 && (transfer.GetFlags() & kRemapForCloning) == 0;
    TransferGeometry(transfer, compressed);

    // Transferred in either case, and left empty unless the mesh is being written compressed.
    CompressedMesh packed;
    if (transfer.IsWriting() && compressed)
        packed.Compress(*this, GetMeshCompressionBitSizes(m_MeshCompression));
    bool packedPresent = true;
    // Only the converting reader can meet data without this field. It probes for the field first,
    // since decompressing an empty record would replace the geometry with nothing.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
    {
        ConversionFunction* converter = nullptr;
        packedPresent = transfer.BeginField("m_CompressedMesh", "CompressedMesh", &converter, false) != 0;
        if (packedPresent)
            transfer.EndField();
    }
    transfer.Transfer(packed, "m_CompressedMesh", 1);
    if (transfer.IsReading() && compressed && packedPresent)
        packed.Decompress(*this);

    if (wasSwizzled)
        m_MeshFlags |= kColorsSwizzled;
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", 1);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", 1);
    // Baked collision meshes: always written empty; stored bytes become the mesh's kit collision
    // meshes when the physics module is there (without it they are dropped, and nothing is baked).
    dynamic_array<uint8_t> convex(kMemTempAlloc), triangles(kMemTempAlloc);
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh", 1);
    transfer.Align();
    transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh", 1);
    transfer.Align();
    if (transfer.IsReading())
    {
        if (IPhysics* physics = PhysicsInterface(); physics != nullptr && (!convex.empty() || !triangles.empty()))
        {
            // The meshes held so far are released before the fields are overwritten, or their
            // handles would be lost.
            ReleaseCollisionMeshes();
            if (!convex.empty())
                m_CollisionMesh.convex = physics->CreateKitMeshFromBytes(true, convex.data(), int(convex.size()));
            if (!triangles.empty())
                m_CollisionMesh.triangles =
                    physics->CreateKitMeshFromBytes(false, triangles.data(), int(triangles.size()));
        }
    }

    if (transfer.IsReading())
    {
        ClearSkinCache();
        // Must follow decompression, so the check sees the final geometry whichever way it was
        // stored. Writing skips all of this.
        ValidateGeometry();
        m_MeshFlags |= kVerticesDirty | kIndicesDirty;
    }
}

OLVEX_IMPLEMENT_SERIALIZE(Mesh)

namespace
{
void ReuploadMeshesAfterContextLoss()
{
    dynamic_array<Object*> meshes(kMemTempAlloc);
    FindObjectsOfClass(kClassID_Mesh, meshes, false);
    // Each mesh decides for itself whether it can be uploaded again. Here the meshes are only
    // marked, and the upload follows when their buffers are next requested.
    for (Object* mesh : meshes)
        static_cast<Mesh*>(mesh)->ReuploadAfterContextLoss();
}

void InitializeMeshClass()
{
    // Paired with the Unregister call in CleanupMeshClass, which has to pass the same function for
    // the callback to be found.
    GfxDeviceCallbacks::Instance().afterObjectsLost.Register(&ReuploadMeshesAfterContextLoss);
}
void CleanupMeshClass()
{
    GfxDeviceCallbacks::Instance().afterObjectsLost.Unregister(&ReuploadMeshesAfterContextLoss);
}
} // namespace

void PublishMeshClass()
{
    PublishClassCallbacks(kClassID_Mesh, &ProduceObject<Mesh>, sizeof(Mesh), &InitializeMeshClass, nullptr,
                          &CleanupMeshClass);
}
