/*
 * Stands in for the graphics device when meshes upload and draw: each overridden call adds its
 * name to the inherited call list and its arguments to a list of its own, and nothing reaches a
 * screen. The device owns the buffers it makes, so the pointers it hands out stay good while it
 * lives. Uploaded bytes and draw arrays are copied during the call, which lets a test look at them
 * after the caller's memory has changed. ReleaseMeshTestWorld belongs at the end of a test while
 * the device still exists, since it destroys the meshes before it unsets the current device.
 */
#pragma once
// A recording device that keeps what every buffer upload and draw hands to it, with buffers that
// exist, so meshes upload and draw through it as through a real device.

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"

#include <cstdint>
#include <memory>
#include <vector>

struct RecordedVertexBuffer : VertexBuffer
{
};
struct RecordedIndexBuffer : IndexBuffer
{
};

class MeshRecordingDevice : public RecordingGfxDevice
{
public:
    struct Upload
    {
        const void* buffer;
        size_t size;
        // The caller's own address, good for comparing but perhaps stale once the call has
        // returned; the content is in the byte copy below.
        const void* data;
        uint32_t flags;
        std::vector<uint8_t> bytes;
    };
    // Released here and not left to the base destructor: by then the lists below are destroyed and
    // virtual calls no longer reach this class.
    ~MeshRecordingDevice() override { ReleaseBaseResources(); }
    VertexBuffer* MakeVertexBuffer() override
    {
        calls.push_back("MakeVertexBuffer");
        vertexBuffers.push_back(std::make_unique<RecordedVertexBuffer>());
        // The list may move its owning pointers as it grows, but the buffers themselves stay put,
        // so earlier results remain valid.
        return vertexBuffers.back().get();
    }
    IndexBuffer* MakeIndexBuffer() override
    {
        calls.push_back("MakeIndexBuffer");
        indexBuffers.push_back(std::make_unique<RecordedIndexBuffer>());
        return indexBuffers.back().get();
    }
    void UpdateVertexBufferData(VertexBuffer* b, int, int, size_t size, const void* data, uint32_t flags) override
    {
        calls.push_back("UpdateVertexBufferData");
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // Reads the full size from the data pointer, so the caller must supply that many readable
        // bytes; the two integers in between are not recorded.
        vertexUploads.push_back({b, size, data, flags, std::vector<uint8_t>(p, p + size)});
    }
    void UpdateIndexBufferData(IndexBuffer* b, int, int, size_t size, const void* data, uint32_t flags) override
    {
        calls.push_back("UpdateIndexBufferData");
        const uint8_t* p = static_cast<const uint8_t*>(data);
        indexUploads.push_back({b, size, data, flags, std::vector<uint8_t>(p, p + size)});
    }
    VertexDeclaration* FetchVertexDeclaration(const VertexChannelLayout& layout) override
    {
        calls.push_back("FetchVertexDeclaration");
        declarations.push_back(layout);
        // A made-up handle that must not be dereferenced: 0x100 for the first call, 0x200 for the
        // second. The layout is stored first, so the value is never null, and an equal layout
        // asked for again gets a new handle.
        return reinterpret_cast<VertexDeclaration*>(uintptr_t(0x100 * declarations.size()));
    }
    GfxDrawStats IssueBufferDraw(IndexBuffer* indices, const VertexStreamSource* streams, int streamCount,
                                 const DrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const ChannelBindingMask&) override
    {
        calls.push_back("IssueBufferDraw");
        draws.push_back({indices, std::vector<VertexStreamSource>(streams, streams + streamCount),
                         std::vector<DrawRange>(ranges, ranges + rangeCount), declaration});
        return {};
    }
    struct Draw
    {
        IndexBuffer* indices;
        std::vector<VertexStreamSource> streams;
        std::vector<DrawRange> ranges;
        // One of the made-up handles: 0x200 leads back to the second entry of the declarations
        // list.
        VertexDeclaration* declaration;
    };
    std::vector<std::unique_ptr<RecordedVertexBuffer>> vertexBuffers;
    std::vector<std::unique_ptr<RecordedIndexBuffer>> indexBuffers;
    std::vector<Upload> vertexUploads, indexUploads;
    std::vector<VertexChannelLayout> declarations;
    std::vector<Draw> draws;
};

// The end of a mesh renderer test: the meshes still alive destroyed, pending renderers settled,
// the registry, vertex formats, device and capabilities of the test let go.
inline void ReleaseMeshTestWorld(const std::vector<InstanceID>& meshes)
{
    for (InstanceID id : meshes)
        if (Mesh* mesh = PPtr<Mesh>(id))
            DestroyObjectNow(mesh);
    // Must come while the registry is still set, as the next step takes it away.
    Renderer::ProcessPendingRenderers(true);
    Renderer::SetRegistry(nullptr);
    MeshVertexFormatManager::Destroy();
    SetCurrentGfxDevice(nullptr);
    ResetGraphicsCaps();
}
