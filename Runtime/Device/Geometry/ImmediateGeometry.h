#pragma once
// Immediate-mode geometry: a primitive drawn vertex by vertex through the device's Imm* slots.
// One ImmediateBatcher per device collects fixed 88-byte vertices into its own vertex buffer, or
// into a chunk of the dynamic vertex buffer when the capabilities ask for it, and draws them when
// the primitive ends or 768 vertices are full (a strip carries its last two vertices over).
//
// Threads: the device's thread only.
// Failures: a buffer that cannot be opened leaves no primitive open; pushes then do nothing.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/Geometry/DynamicVBO.h"
#include "Services/Math/Vector.h"

#include <cstdint>

class GfxDevice;
class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;

struct ImmediateVertex
{
    Vector3f position;
    Vector3f normal;
    float color[4];
    Vector3f texCoords[4];
};
static_assert(sizeof(ImmediateVertex) == 88);

constexpr int kImmediateVerticesPerFill = 768;
constexpr int kImmediateQuadCapacity = 192;

enum ImmediateShape
{
    kImmediateShapeCube = 0,
    kImmediateShapeSphere = 1,
};

class ImmediateBatcher
{
public:
    explicit ImmediateBatcher(GfxDevice& device);
    // Frees the buffers it made through the device.
    void Release();
    // Frees the quad index buffer, which is filled once: the next quads fill a new one.
    void DropQuadIndices();

    void Start(int topology, const ChannelBindingMask* channels);
    void PushVertex(float x, float y, float z);
    void Finish();
    void ResetCurrentVertex();

    ImmediateVertex& CurrentVertex() { return m_Current; }
    bool IsOpen() const { return m_Write != nullptr; }
    int Topology() const { return m_Topology; }
    int VertexCount() const { return m_VertexCount; }
    const ChannelBindingMask& DefaultChannels() const { return m_DefaultChannels; }

private:
    bool OpenBuffer();
    IndexBuffer* QuadIndexBuffer();

    GfxDevice& m_Device;
    ChannelBindingMask m_Channels;
    ChannelBindingMask m_DefaultChannels;
    VertexBuffer* m_VertexBuffer = nullptr;
    IndexBuffer* m_QuadIndices = nullptr;
    uint8_t* m_Write = nullptr;
    DynamicVBOChunk m_Chunk;
    ImmediateVertex m_Current;
    ImmediateVertex m_Saved;
    int m_Topology = 0;
    int m_VertexCount = 0;
    bool m_UseDynamicBuffer;
};

// The vertices of a built-in shape as the device draws them (tests compare against these).
// Answers the count written into `out` (at most 108), 0 for an unknown shape.
int BuildImmediateShapeVertices(int shape, float x, float y, float z, float size, Vector3f* out);
