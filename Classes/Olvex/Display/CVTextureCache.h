#pragma once
// The shell's CoreVideo texture caches, for both rendering APIs: pixel buffers of BGRA memory,
// textures made from them (the Metal cache's texture takes the buffer's bytes as they are; the
// OpenGL ES cache uploads them as GL_BGRA_EXT into a GL texture), and the flush that reads render
// textures back into their pixel buffers. Video playback and a display's CoreVideo render target
// go through these.
// Each call dispatches on the selected rendering API. Failures print
// "Error at CVOpenGLESTextureCacheCreate: %d" (or ...CreateTextureFromImage) and answer null.
// Threads: the caller's (the thread holding the GL context on OpenGL ES).

#include "Platform/Metal/MetalLayer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct CVPixelBuffer
{
    int width = 0, height = 0;
    size_t rowBytes = 0;
    std::vector<uint8_t> bytes; // BGRA, top row first
};

struct CVTextureCache;

// A texture made from a pixel buffer: a GL texture name (OpenGL ES) or a Metal texture.
struct CVTexture
{
    CVTextureCache* cache = nullptr;
    CVPixelBuffer* image = nullptr;
    uint32_t glName = 0;
    Mtl::TextureRef metal;
};

CVTextureCache* CreateCoreVideoTextureCache();
void FlushCoreVideoTextureCache(CVTextureCache* cache);
void ReleaseCoreVideoTextureCache(CVTextureCache* cache);
CVTexture* CreateTextureFromCoreVideoImage(CVTextureCache* cache, CVPixelBuffer* image, int width, int height);
void ReleaseCoreVideoTexture(CVTexture* texture);
// The texture's GL name; asserts that the API is not Metal.
uint32_t GetGLTextureFromCVTextureCache(const CVTexture* texture);
// The texture's Metal texture; asserts that the API is Metal.
Mtl::TextureRef GetMetalTextureFromCVTextureCache(const CVTexture* texture);
// The Metal texture object on Metal, the GL name (as a pointer-sized value) otherwise.
uintptr_t GetTextureFromCoreVideoTexture(const CVTexture* texture);
CVPixelBuffer* CreateCoreVideoPixelBuffer(int width, int height);
void ReleaseCoreVideoPixelBuffer(CVPixelBuffer* buffer);
// A pixel buffer (through pixelBuffer) and the texture made from it.
CVTexture* CreateCoreVideoRenderTexture(CVTextureCache* cache, int width, int height, CVPixelBuffer** pixelBuffer);
