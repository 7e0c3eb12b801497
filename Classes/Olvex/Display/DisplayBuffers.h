#pragma once
// The engine side of a display's buffers: the shell owns the GL renderbuffers and textures of
// every display; the engine renders only into render surfaces. These calls wrap the shell's
// buffers into render surfaces, make placeholders, bind a pair, tell the device which
// framebuffer a pair renders through, make a pair the device's back buffer, and draw a frame onto
// the presented buffer. They act on the device of the selected API (OpenGL ES or Metal); without
// one they do nothing and answer null. Threads: the thread that runs the graphics device.

#include "Platform/Metal/MetalLayer.h"
#include "Runtime/Device/GfxDeviceTypes.h"

#include <cstdint>

class GlesBlitProgram;

struct DisplayBufferDesc
{
    uint32_t width, height, depth, samples;
    bool backBuffer;
};

// Fills `existing` (or a new surface) over a GL texture or renderbuffer. A texture is mapped in
// the device under the surface's id (a new one when it has none); the shell keeps owning it.
RenderSurfaceBase* AppShellWrapGLESBuffer(RenderSurfaceBase* existing, bool color, uint32_t texture,
                                          uint32_t renderbuffer, uint32_t glFormat, const DisplayBufferDesc& desc);
// Metal: fills `existing` (or a new surface) over a shell texture, registered with the device
// under the surface's id (a new one when it has none). The colour form keeps a resolve texture,
// the depth form a stencil texture, as the surface's second texture.
RenderSurfaceBase* AppShellWrapMetalTexture(RenderSurfaceBase* existing, bool color, Mtl::TextureRef texture,
                                            const DisplayBufferDesc& desc);
RenderSurfaceBase* AppShellWrapMetalColorBuffer(RenderSurfaceBase* existing, Mtl::TextureRef texture,
                                                Mtl::TextureRef resolve, const DisplayBufferDesc& desc);
RenderSurfaceBase* AppShellWrapMetalDepthBuffer(RenderSurfaceBase* existing, Mtl::TextureRef depth,
                                                Mtl::TextureRef stencil, const DisplayBufferDesc& desc);
// Metal: the frame's command buffer is taken from the device and committed.
void AppShellCommitMetalFrame();
// A surface with no buffer of its own (flags 64); a texture `existing` had is dropped from the device.
RenderSurfaceBase* AppShellMakePlaceholderBuffer(RenderSurfaceBase* existing, bool color,
                                                 const DisplayBufferDesc& desc);
void AppShellDestroyBuffer(RenderSurfaceBase* surface);
void AppShellBindBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void AppShellRegisterGLESFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// The pair becomes the device's back buffer and the active target; the screen size follows it.
void AppShellSetDisplayBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Each frame, before the player loop: the main display's pair becomes the back buffer and is
// bound, then every display starts its frame.
void AppShellSetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// A display's buffers are going away: GL finishes with them, and every camera rendering into the
// colour or the depth surface renders into the device's back buffer instead.
void AppShellReleaseCameraTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Draws `source` over the whole destination (cleared to transparent black first).
void AppShellBlitToSystemBuffer(RenderSurfaceBase* source, RenderSurfaceBase* destinationColor,
                                RenderSurfaceBase* destinationDepth);
// Draws RGBA pixels (top row first) over the whole destination the same way; false without a
// graphics device or on a GL error.
bool AppShellBlitPixels(const uint8_t* rgbaTopRowFirst, int width, int height, RenderSurfaceBase* destinationColor,
                        RenderSurfaceBase* destinationDepth);
bool AppShellScreenshotPending();
void AppShellCaptureScreenshot();

// The texture the blit draws from, pointed at the source's GL texture for each blit.
struct DisplayBlitTexture
{
    TextureID id;
    int32_t width, height;
    float texelWidth, texelHeight;
};
const DisplayBlitTexture& AppShellBlitTexture();
// A texture made outside the engine: a GL texture name on OpenGL ES, a texture on Metal.
struct ShellNativeTexture
{
    uint32_t glName = 0;
    Mtl::TextureRef metal;
};
// Points an engine texture at a native texture of width x height for the rendering API: its size,
// its texel size (1/w, 1/h; -1/h on Metal, whose rows run from the top) and, under its id (a new one
// when it has none), the native texture in the device's table (the Metal device's, or the OpenGL ES
// device's outside textures: the entry made or renamed). Without that API's device only the sizes
// are stored.
void AppShellSetExternalTexture(DisplayBlitTexture& texture, int renderingApi, const ShellNativeTexture& native,
                                int width, int height);
// Binds a framebuffer (0 GL_FRAMEBUFFER, 1 GL_READ_FRAMEBUFFER) on the engine's OpenGL ES context
// through the device's binding cache, so the device's idea of what is bound stays true; false when
// it was bound already, and without an OpenGL ES device. Call it with the engine's context current.
bool AppShellBindGLFramebuffer(int target, uint32_t framebuffer);
// The program of the display blits, built on first use; released with the device.
GlesBlitProgram& GlesBlitResources();
// A new device starts: the record is emptied without GL calls (its names belonged to the last one).
void ShellClearBlitResources();
