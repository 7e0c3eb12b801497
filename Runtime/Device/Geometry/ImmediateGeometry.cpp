/*
 * Collects vertices one at a time into a writable buffer and draws them in batches. The Imm*
 * device slots forward to one ImmediateBatcher per device: attribute pushes only change m_Current,
 * and PushVertex writes that whole record out, so attributes stick until changed. A non-null
 * m_Write is the sign that a primitive is open. Start opens the buffer, and Finish closes it and
 * issues the draw; PushVertex itself runs Finish and reopens when a fill is complete. The built-in
 * shapes go through the same slots.
 */
#include "Runtime/Device/Geometry/ImmediateGeometry.h"

#include "Runtime/Device/Geometry/GeometryBatch.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int kStride = sizeof(ImmediateVertex);
constexpr size_t kFillBytes = size_t(kImmediateVerticesPerFill) * kStride;
static_assert(kFillBytes == 67584);

// Layout channel -> byte offset and float count of the immediate vertex.
constexpr uint8_t kChannelOffsets[7] = {0, 12, 24, 40, 52, 64, 76};
// Color is the one channel of four floats, hence the offset step from 24 to 40. The last channel
// starts at 76 and ends at 88, the stride, so both tables must follow any change to
// ImmediateVertex.
constexpr uint8_t kChannelDimensions[7] = {3, 3, 4, 3, 3, 3, 3};

VertexChannelLayout LayoutFor(const ChannelBindingMask& channels)
{
    VertexChannelLayout layout = {};
    for (int channel = 0; channel < 7; ++channel)
        if (channels.channelMask & (1u << channel))
            layout.channels[channel] = {0, kChannelOffsets[channel], 0, kChannelDimensions[channel]};
    return layout;
}

} // namespace

ImmediateBatcher::ImmediateBatcher(GfxDevice& device)
    : m_Device(device), m_UseDynamicBuffer(GetGraphicsCaps().immediateUsesDynamicBuffer)
{
    m_DefaultChannels.Reset();
    const bool high = GetGraphicsCaps().immediateInputSlotsFrom12;
    m_DefaultChannels.Add(kVertexChannelVertex, high ? 12 : 0);
    m_DefaultChannels.Add(kVertexChannelNormal, high ? 13 : 2);
    m_DefaultChannels.Add(kVertexChannelColor, high ? 14 : 1);
    for (int unit = 0; unit < 4; ++unit)
        m_DefaultChannels.Add(kVertexChannelTexCoord0 + unit, high ? 15 + unit : 4 + unit);
    m_Channels = m_DefaultChannels;
    ResetCurrentVertex();
    m_Saved = m_Current;
}

void ImmediateBatcher::Release()
{
    // A write still open on the batcher's own buffer is closed with zero bytes before the buffer
    // is dropped; its vertices are not drawn.
    if (m_Write != nullptr && !m_UseDynamicBuffer && m_VertexBuffer != nullptr)
        m_Device.FinishWriteVertices(m_VertexBuffer, 0);
    m_Write = nullptr;
    if (m_VertexBuffer != nullptr)
        m_Device.DropVertexBuffer(m_VertexBuffer);
    m_VertexBuffer = nullptr;
    DropQuadIndices();
}

void ImmediateBatcher::DropQuadIndices()
{
    if (m_QuadIndices != nullptr)
        m_Device.DropIndexBuffer(m_QuadIndices);
    m_QuadIndices = nullptr;
}

void ImmediateBatcher::ResetCurrentVertex()
{
    m_Current = ImmediateVertex{};
    for (float& c : m_Current.color)
        c = 1.0f;
}

bool ImmediateBatcher::OpenBuffer()
{
    m_VertexCount = 0;
    if (m_UseDynamicBuffer)
    {
        // A fresh chunk each time: the dynamic buffer recycles granted records at the next frame.
        m_Chunk = DynamicVBOChunk();
        m_Device.AcquireDynamicVBO().GetChunk(kStride, kImmediateVerticesPerFill, 0, m_Topology, &m_Chunk);
        m_Write = m_Chunk.vertexData;
    }
    else
        m_Write = static_cast<uint8_t*>(m_Device.BeginWriteVertices(m_VertexBuffer, 0, kFillBytes));
    // A null m_Write is how a failure shows, and it makes PushVertex and Finish return at once.
    return m_Write != nullptr;
}

void ImmediateBatcher::Start(int topology, const ChannelBindingMask* channels)
{
    // A second Start before Finish is ignored: the open primitive keeps its topology, channels and
    // vertices.
    if (m_Write != nullptr)
        return;
    if (!m_UseDynamicBuffer && m_VertexBuffer == nullptr)
    {
        m_VertexBuffer = m_Device.MakeVertexBuffer();
        if (m_VertexBuffer == nullptr)
            return;
        m_Device.UpdateVertexBufferData(m_VertexBuffer, 1, 0, kFillBytes, nullptr, 0);
    }
    m_Channels = channels != nullptr ? *channels : m_DefaultChannels;
    m_Topology = topology;
    OpenBuffer();
    // Attributes pushed before Start are lost here, so callers set them after it.
    ResetCurrentVertex();
}

void ImmediateBatcher::PushVertex(float x, float y, float z)
{
    if (m_Write == nullptr)
        return;
    m_Current.position = {x, y, z};
    std::memcpy(m_Write, &m_Current, kStride);
    m_Write += kStride;
    ++m_VertexCount;
    const bool strip = m_Topology == kTopologyTriangleStrip;
    // A strip needs its last two vertices again after a full fill. This keeps number 767; the
    // local `current` below keeps number 768.
    if (m_VertexCount == kImmediateVerticesPerFill - 1 && strip)
        m_Saved = m_Current;
    // 768 divides by 2, 3 and 4, so a list of lines, triangles or quads is not cut inside a
    // primitive.
    if (m_VertexCount < kImmediateVerticesPerFill)
        return;
    const int topology = m_Topology;
    const ChannelBindingMask channels = m_Channels;
    const ImmediateVertex current = m_Current;
    Finish();
    // Reopen directly: Start would also reset the current vertex's attributes.
    m_Channels = channels;
    m_Topology = topology;
    // If reopening fails, m_Write stays null and the rest of the primitive is dropped until the
    // next Start.
    if (!OpenBuffer() || !strip)
        return;
    // The two kept vertices become vertices 0 and 1 of the new fill. The next one pushed would
    // have had index 768 in an unbroken strip and now has index 2; both are even, so the winding
    // does not flip.
    std::memcpy(m_Write, &m_Saved, kStride);
    std::memcpy(m_Write + kStride, &current, kStride);
    m_Write += 2 * kStride;
    m_VertexCount = 2;
}

// Filled on the first indexed quad draw and kept until DropQuadIndices. Its 192 quads cover a full
// fill of 768 vertices, and the highest index, 767, fits in 16 bits.
IndexBuffer* ImmediateBatcher::QuadIndexBuffer()
{
    if (m_QuadIndices != nullptr)
        return m_QuadIndices;
    m_QuadIndices = m_Device.MakeIndexBuffer();
    if (m_QuadIndices == nullptr)
        return nullptr;
    uint16_t indices[kImmediateQuadCapacity * 6];
    for (int quad = 0; quad < kImmediateQuadCapacity; ++quad)
    {
        const uint16_t d = uint16_t(quad * 4);
        // Splits the quad into two triangles along the diagonal from corner 0 to corner 2. Quad 1
        // has d = 4 and gives 5, 6, 4 and 6, 7, 4.
        const uint16_t six[6] = {uint16_t(d + 1), uint16_t(d + 2), d, uint16_t(d + 2), uint16_t(d + 3), d};
        std::memcpy(indices + quad * 6, six, sizeof(six));
    }
    m_Device.UpdateIndexBufferData(m_QuadIndices, 0, 0, sizeof(indices), indices, 0);
    return m_QuadIndices;
}

void ImmediateBatcher::Finish()
{
    if (m_Write == nullptr)
        return;
    const int count = m_VertexCount;
    VertexDeclaration* declaration = m_Device.FetchVertexDeclaration(LayoutFor(m_Channels));
    if (m_UseDynamicBuffer)
    {
        DynamicVBO& vbo = m_Device.AcquireDynamicVBO();
        vbo.ReleaseChunk(&m_Chunk, uint32_t(count), 0);
        if (count > 0)
            vbo.DrawChunk(&m_Chunk, m_Channels, declaration);
    }
    else
    {
        m_Device.FinishWriteVertices(m_VertexBuffer, size_t(count) * kStride);
        // Nothing is left to draw when a list ended exactly on a full fill, because PushVertex has
        // already drawn it and opened an empty one.
        if (count > 0)
        {
            DrawRange range = {};
            range.topology = m_Topology;
            range.vertexCount = uint32_t(count);
            range.instanceCount = 1;
            IndexBuffer* indices = nullptr;
            if (m_Topology == kTopologyQuads && !GetGraphicsCaps().hasNativeQuads)
            {
                indices = QuadIndexBuffer();
                range.topology = kTopologyTriangles;
                // Whole quads only: 10 vertices give 10 / 4 * 6 = 12 indices, and the last two
                // vertices are not drawn.
                range.indexCount = uint32_t(count / 4 * 6);
            }
            const VertexStreamSource stream = {m_VertexBuffer, uint32_t(kStride), 0};
            m_Device.IssueBufferDraw(indices, &stream, 1, &range, 1, declaration, m_Channels);
        }
    }
    m_Write = nullptr;
    m_VertexCount = 0;
}

int BuildImmediateShapeVertices(int shape, float x, float y, float z, float size, Vector3f* out)
{
    const Vector3f centre = {x, y, z};
    if (shape == kImmediateShapeCube)
    {
        // `size` is half the edge, so 0.5 gives a cube of edge 1. Each run of four corners is one
        // face, as a quad draw takes them.
        const float n = -size, p = size;
        const Vector3f corners[24] = {{p, n, n}, {n, n, n}, {n, p, n}, {p, p, n}, {n, n, p}, {p, n, p},
                                      {p, p, p}, {n, p, p}, {n, p, n}, {n, n, n}, {n, n, p}, {n, p, p},
                                      {p, n, n}, {p, p, n}, {p, p, p}, {p, n, p}, {n, n, n}, {p, n, n},
                                      {p, n, p}, {n, n, p}, {p, p, n}, {n, p, n}, {n, p, p}, {p, p, p}};
        for (int i = 0; i < 24; ++i)
            out[i] = centre + corners[i];
        return 24;
    }
    if (shape != kImmediateShapeSphere)
        return 0;
    // A dodecahedron of circumradius R with faces normal to z: rings of five vertices at the
    // heights of its top face and of the ring just above the equator, and their mirror images
    // turned by 36 degrees.
    const float R = size * 1.258408f;
    const double sqrt5 = std::sqrt(5.0);
    // Heights and radii on a unit sphere: zTop is about 0.7947 and zMid about 0.1876. Since 0.7947
    // * 1.258408 is about 1, the faces lie at distance `size` from the centre and the corners
    // reach beyond it.
    const double zTop = std::sqrt((5.0 + 2.0 * sqrt5) / 15.0), zMid = std::sqrt((5.0 - 2.0 * sqrt5) / 15.0);
    const double rTop = std::sqrt(1.0 - zTop * zTop), rMid = std::sqrt(1.0 - zMid * zMid);
    const double step = 2.0 * 3.14159265358979323846 / 5.0;
    Vector3f top[5], upper[5], lower[5], bottom[5];
    for (int k = 0; k < 5; ++k)
    {
        const double a = step * k, b = a + step / 2.0;
        top[k] = {float(rTop * std::cos(a)), float(rTop * std::sin(a)), float(zTop)};
        upper[k] = {float(rMid * std::cos(a)), float(rMid * std::sin(a)), float(zMid)};
        lower[k] = {float(rMid * std::cos(b)), float(rMid * std::sin(b)), float(-zMid)};
        bottom[k] = {float(rTop * std::cos(b)), float(rTop * std::sin(b)), float(-zTop)};
    }
    Vector3f faces[12][5];
    for (int k = 0; k < 5; ++k)
    {
        faces[0][k] = top[k];
        faces[1][k] = bottom[k];
        const int next = (k + 1) % 5, previous = (k + 4) % 5;
        // Each upper face hangs from an edge of the top ring with lower[k] as its tip; the lower
        // faces mirror this with upper[k]. Corners are listed around the outline, as the fan below
        // needs.
        const Vector3f upperFace[5] = {top[k], upper[k], lower[k], upper[next], top[next]};
        const Vector3f lowerFace[5] = {bottom[previous], lower[previous], upper[k], lower[k], bottom[k]};
        std::memcpy(faces[2 + k], upperFace, sizeof(upperFace));
        std::memcpy(faces[7 + k], lowerFace, sizeof(lowerFace));
    }
    int written = 0;
    for (Vector3f* face : faces)
    {
        // The corner sum points from the origin to the middle of the face, so comparing it with
        // the face normal tells which way the corners run.
        Vector3f sum = {};
        for (int i = 0; i < 5; ++i)
            sum = sum + face[i];
        // Counter-clockwise seen from outside.
        const bool outward = Dot(Cross(face[1] - face[0], face[2] - face[0]), sum) > 0.0f;
        // A fan from corner 0: 0 1 2, 0 2 3, 0 3 4, with the last two swapped when the corners run
        // clockwise. Twelve faces of three triangles give 12 * 3 * 3 = 108 vertices.
        for (int t = 0; t < 3; ++t)
        {
            const int a = 0, b = outward ? t + 1 : t + 2, c = outward ? t + 2 : t + 1;
            for (int corner : {a, b, c})
                out[written++] = centre + Vector3f(face[corner].x * R, face[corner].y * R, face[corner].z * R);
        }
    }
    return written;
}

// ---- device slots ----

ImmediateBatcher& GfxDevice::GetImmediateBatcher()
{
    // The constructor reads the capabilities on this first use, so the choice between own and
    // dynamic buffer is fixed from then on.
    if (m_ImmediateBatcher == nullptr)
        m_ImmediateBatcher = OLVEX_NEW(ImmediateBatcher, kMemGfxDevice)(*this);
    return *m_ImmediateBatcher;
}

void GfxDevice::ImmStartPrimitive(int topology, const ChannelBindingMask* channels)
{
    GetImmediateBatcher().Start(topology, channels);
}
void GfxDevice::ImmPushVertex(float x, float y, float z) { GetImmediateBatcher().PushVertex(x, y, z); }
void GfxDevice::ImmPushNormal(float x, float y, float z) { GetImmediateBatcher().CurrentVertex().normal = {x, y, z}; }
void GfxDevice::ImmPushColor(float r, float g, float b, float a)
{
    float* color = GetImmediateBatcher().CurrentVertex().color;
    color[0] = r, color[1] = g, color[2] = b, color[3] = a;
}
void GfxDevice::ImmPushTexCoordAll(float s, float t, float r)
{
    for (Vector3f& uv : GetImmediateBatcher().CurrentVertex().texCoords)
        uv = {s, t, r};
}
void GfxDevice::ImmPushTexCoord(int unit, float s, float t, float r)
{
    if (unit >= 0 && unit < 4)
        GetImmediateBatcher().CurrentVertex().texCoords[unit] = {s, t, r};
}
void GfxDevice::ImmFinishPrimitive() { GetImmediateBatcher().Finish(); }

void GfxDevice::DrawBuiltinImmediateShape(int shape, float x, float y, float z, float size)
{
    Vector3f vertices[108];
    const int count = BuildImmediateShapeVertices(shape, x, y, z, size, vertices);
    if (count == 0)
    {
        ReportLogEntry("Unknown ImmediateShape", 0, __FILE__, __LINE__, 1, 0, 0);
        return;
    }
    // No other primitive may be open here: Start would be ignored, the shape would join that
    // primitive's vertices and ImmFinishPrimitive would end it.
    ImmStartPrimitive(shape == kImmediateShapeCube ? kTopologyQuads : kTopologyTriangles, nullptr);
    ImmPushNormal(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
        ImmPushVertex(vertices[i].x, vertices[i].y, vertices[i].z);
    ImmFinishPrimitive();
}
