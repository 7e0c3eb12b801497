#pragma once
// Copies out of render targets on the OpenGL ES device: multisample resolves of colour and depth,
// the single-sample copy a readback or grab of a multisampled (or float/non-float mismatched)
// target reads from, and grabs of the bound target into a texture.
// Threads: the GL context's thread. Failures: a grab between formats GL cannot convert logs
// "Unsupported render texture format :%d" and leaves the texture unchanged.

#include "Runtime/Device/GfxDeviceTypes.h"

#include <cstdint>

class GfxDeviceGLES;

// Resolves the multisampled `source` into `destination`'s texture.
void ResolveSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceBase* destination, RenderSurfaceBase* source);
// Copies the depth of the bound framebuffer into `depth`'s framebuffer.
void ResolveDepthGLES(GfxDeviceGLES& device, RenderSurfaceBase* depth);

// The GL internal format of a target; the display (no format of its own) reads as RGBA8.
uint32_t TargetGlFormat(const RenderSurfaceBase* surface);
// A resolved single-sample copy of `source` (the bound colour target) when reading it needs one,
// else null. `destinationFormat` is the GL format the copy is for, 0 for none. Released with
// ReleaseResolveCopy.
RenderSurfaceBase* MakeResolveCopyGLES(GfxDeviceGLES& device, RenderSurfaceBase* source, uint32_t destinationFormat);
void ReleaseResolveCopy(GfxDeviceGLES& device, RenderSurfaceBase* copy);

// Copies the rectangle of the bound colour target into `texture`'s level 0 at (0, 0).
void GrabTargetIntoTextureGLES(GfxDeviceGLES& device, RenderSurfaceBase* texture, int x, int y, int width, int height);

// Channel counts (colour, alpha) of a GL internal format; false when unknown.
bool GlesFormatChannels(uint32_t internalFormat, int* color, int* alpha);
bool IsGlesFloatFormat(uint32_t internalFormat);
bool IsGlesIntegerFormat(uint32_t internalFormat);
