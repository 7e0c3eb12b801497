#pragma once
// GfxDevice: the least of the graphics device that code outside the renderer drives:
// frames, readiness, the renderer code, the per-frame dynamic vertex buffer and the
// camera, object and projection matrices. The real back ends implement it; until then
// tests use a recording device.
//
// Threads: main thread only. Failures: GetChunk answers false when no space can be
// had; nothing else fails.

#include "Runtime/Services/Math/Matrix.h"

#include <cstdint>

class VertexDeclaration;

// A renderer code that draws nothing.
constexpr int kGfxRendererNull = 4;

struct DynamicVBOChunk
{
    uint8_t* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t vertexStride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int primitiveMode = 0;
};

class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;
    // Reserves space for one draw and fills out with writable pointers.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int primitiveMode,
                          DynamicVBOChunk* out) = 0;
    // Commits the counts actually written.
    virtual void ReleaseChunk(DynamicVBOChunk* chunk, uint32_t actualVertices, uint32_t actualIndices) = 0;
    // Draws the last released chunk with the current state; channelMask is what the
    // applied pass reads.
    virtual void DrawChunk(DynamicVBOChunk* chunk, uint32_t channelMask, VertexDeclaration* declaration) = 0;
};

class GfxDevice
{
public:
    virtual ~GfxDevice() = default;

    bool IsInsideFrame() const { return m_InsideFrame; }
    int GetRenderer() const { return m_Renderer; }

    virtual void BeginFrame() { m_InsideFrame = true; }
    virtual void EndFrame() { m_InsideFrame = false; }
    virtual bool IsDeviceReady() const = 0;
    virtual DynamicVBO& AcquireDynamicVBO() = 0;

    // Camera (view), object (world) and projection matrices.
    const Matrix4x4f& GetViewMatrix() const { return m_View; }
    const Matrix4x4f& GetWorldMatrix() const { return m_World; }
    const Matrix4x4f& GetProjectionMatrix() const { return m_Projection; }
    virtual void SetViewMatrix(const Matrix4x4f& matrix) { m_View = matrix; }
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) { m_World = matrix; }
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) { m_Projection = matrix; }

protected:
    explicit GfxDevice(int renderer) : m_Renderer(renderer)
    {
        m_View.MakeIdentity();
        m_World.MakeIdentity();
        m_Projection.MakeIdentity();
    }

private:
    bool m_InsideFrame = false;
    int m_Renderer;
    Matrix4x4f m_View;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
};

// The process-wide device used by rendering code; null until one is created.
GfxDevice* CurrentGfxDevice();
void SetCurrentGfxDevice(GfxDevice* device);

// Saves the device's camera, object and projection matrices; restores them at scope exit.
class MatrixStateSaver
{
public:
    explicit MatrixStateSaver(GfxDevice* device);
    ~MatrixStateSaver();
    MatrixStateSaver(const MatrixStateSaver&) = delete;
    MatrixStateSaver& operator=(const MatrixStateSaver&) = delete;

private:
    GfxDevice* m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
};

// Loads the orthographic projection of the unit square with the given planes and an
// identity camera. The back ends of this program draw at pixel centres, so no
// half-pixel offset applies.
void PixelOffsetMatrix(int flags, GfxDevice* device, float nearPlane, float farPlane);
