#pragma once
// A graphics device that draws nothing and records what it is asked, for tests.

#include "Runtime/Device/GfxDevice.h"

#include <string>
#include <vector>

class RecordingDynamicVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int mode, DynamicVBOChunk* out) override
    {
        calls.push_back("GetChunk " + std::to_string(stride) + " " + std::to_string(vertexCount) + " " +
                        std::to_string(indexCount) + " " + std::to_string(mode));
        if (!hasSpace)
            return false;
        // Dirty memory, so that a warm-up that forgets to clear it shows.
        storage.assign(stride * vertexCount, 0xCD);
        out->vertices = storage.data();
        out->vertexStride = stride;
        out->vertexCount = vertexCount;
        out->indexCount = indexCount;
        out->primitiveMode = mode;
        return true;
    }
    void ReleaseChunk(DynamicVBOChunk*, uint32_t vertices, uint32_t indices) override
    {
        calls.push_back("Release " + std::to_string(vertices) + " " + std::to_string(indices));
        releasedBytes = storage;
    }
    void DrawChunk(DynamicVBOChunk*, uint32_t channelMask, VertexDeclaration*) override
    {
        calls.push_back("Draw " + std::to_string(channelMask));
    }

    bool hasSpace = true;
    std::vector<uint8_t> storage;
    std::vector<uint8_t> releasedBytes;
    std::vector<std::string> calls;
};

class RecordingGfxDevice : public GfxDevice
{
public:
    explicit RecordingGfxDevice(int renderer = 8) : GfxDevice(renderer) {}

    void BeginFrame() override
    {
        calls.push_back("BeginFrame");
        GfxDevice::BeginFrame();
    }
    void EndFrame() override
    {
        calls.push_back("EndFrame");
        GfxDevice::EndFrame();
    }
    bool IsDeviceReady() const override { return ready; }
    DynamicVBO& AcquireDynamicVBO() override { return vbo; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        calls.push_back("SetProjection");
        GfxDevice::SetProjectionMatrix(matrix);
    }

    bool ready = true;
    RecordingDynamicVBO vbo;
    std::vector<std::string> calls;
};
