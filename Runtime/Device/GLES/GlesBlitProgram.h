#pragma once
// Two small facilities of the OpenGL ES device.
//
// GlesBlitProgram draws a texture into the current viewport with one oversized triangle (u and
// v run 0..1 over the clip square); variant 0 writes alpha 1, variant 1 the texture's alpha.
// The shell keeps one to put its render textures on the display; copies between textures use
// another.
//
// GlesUniformBufferCache keeps a CPU shadow and a GL buffer per constant buffer a program
// declares, keyed by id and size; Commit uploads the changed ones and binds them before a draw.
// Threads: the GL context's thread.

#include "Runtime/Device/GfxDeviceTypes.h"

#include <cstdint>
#include <vector>

class GfxDeviceGLES;
class GlesApi;
struct GlesDepthObject;
struct GlesStencilObject;
struct GlesBlendObject;
struct GlesRasterObject;
struct DepthStateObject;
struct StencilStateObject;
struct BlendStateObject;
struct RasterStateObject;

class GlesBlitProgram
{
public:
    // Builds the program once; answers whether it exists.
    bool Create(GfxDeviceGLES& device, int variant);
    void Release(GlesApi& api);
    void BlitFullscreen(GfxDeviceGLES& device, TextureID textureId);
    void Blit(GfxDeviceGLES& device, TextureID textureId, const float uvOffsetAndScale[4]);
    void BlitRegion(GfxDeviceGLES& device, int sourceWidth, int sourceHeight, TextureID textureId, int x, int y,
                    int width, int height, const GfxRect& destination);
    uint32_t Program() const { return m_Program; }

private:
    uint32_t m_Program = 0;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    int32_t m_TexLocation = -1;
    int32_t m_UVLocation = -1;
    DepthStateObject* m_Depth = nullptr;
    StencilStateObject* m_Stencil = nullptr;
    BlendStateObject* m_Blend = nullptr;
    RasterStateObject* m_Raster = nullptr;
};

class GlesUniformBufferCache
{
public:
    void Reserve(GlesApi& api, int id, int size);
    int Find(int id, int bindingIndex, int size);
    void Write(int entry, int offset, const void* data, int length);
    void Commit(GlesApi& api);
    void Clear(GlesApi& api);

    size_t Size() const { return m_Keys.size(); }
    bool Dirty(int entry) const { return m_Entries[static_cast<size_t>(entry)].dirty; }

private:
    struct Entry
    {
        std::vector<uint8_t> shadow;
        uint32_t buffer;
        int16_t binding;
        bool dirty;
    };
    std::vector<uint32_t> m_Keys;
    std::vector<Entry> m_Entries;
};
