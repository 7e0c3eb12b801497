#pragma once
// Small operations on the current render target: a clear that honours the viewport (drawing a
// quad with the built-in clear shader when the viewport covers part of the target), a textured
// unit quad for blits, and binding a list of colour surfaces and a depth surface as the targets.
//
// Threads: main thread; everything goes through the given device or CurrentGfxDevice.
// Failures: without the clear shader (or with one whose active subshader lacks its 8 passes) a
// partial clear does nothing.

#include "Runtime/Device/GfxDeviceTypes.h"

class GfxDevice;
class Shader;
struct ChannelBindingMask;
namespace Tintlore
{
class PropertySheet;
}

// The built-in clear shader's resource name.
inline constexpr const char* kClearShaderName = "Internal-Clear.shader";

// Clear flags as GfxDevice::ClearTarget: 1 colour, 2 depth, 4 stencil.
void ClearCurrentTarget(int clearFlags, const float color[4], int stencil, const Tintlore::PropertySheet* properties,
                        float depth);
// Draws a quad over the viewport with clear-shader pass (clearFlags & 7).
void ClearCurrentTargetWithQuad(int clearFlags, const float color[4], const Tintlore::PropertySheet* properties);
// A unit quad at z 0.1 with texture coordinates up to (u, v); flip puts v at the bottom edge.
void DrawTexturedQuad(GfxDevice& device, const ChannelBindingMask* channels, bool flip, float u, float v);
// Binds count colour surfaces and the depth surface, moving their pending load and store actions
// into the setup. With count 0 only the depth surface is passed.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int count, RenderSurfaceBase* const* colors,
                                  RenderSurfaceBase* depth, int mip, int face, int flags);

// The clear shader is looked up among the built-in resources on first use and kept; a caller
// (start-up, tests) may give it instead. Null forgets it.
void SetClearShader(Shader* shader);
