#pragma once
// The Metal side of a display's rendering surface: the layer set-up, the off-screen and
// multisampled colour textures, depth and stencil textures, the engine render surfaces over
// them, the drawable of each frame, the end-of-frame work and the present.
//
// Which texture the engine renders into: at the screen size without multisampling the drawable's
// texture (rebound every frame); at the screen size with multisampling the MSAA texture resolving
// into the drawable's; at another size the target texture (resolved into, when multisampled),
// blitted onto the drawable at present.
// Threads: creation on the main thread; frame start, present and end on the device's thread.

#include "Classes/Olvex/GlesHelper/DisplaySurface.h"
#include "Platform/Metal/MetalLayer.h"

struct OlvexDisplaySurfaceMTL : OlvexDisplaySurfaceBase
{
    std::shared_ptr<Mtl::DrawableLayer> metalLayer;
    Mtl::DeviceRef metalDevice;
    Mtl::CommandQueueRef commandQueue;
    Mtl::DrawableRef currentDrawable;
    Mtl::TextureRef drawableTexture;
    Mtl::TextureRef targetTexture; // "targetColorRT"
    Mtl::TextureRef msaaTexture;   // "targetAAColorRT"
    Mtl::TextureRef depthTexture;
    Mtl::TextureRef stencilTexture;
    uint32_t colorPixelFormat = 0;
};

void InitRenderingMetal();
void CreateSystemSurfaceMetal(OlvexDisplaySurfaceMTL* surface);
void DestroySystemSurfaceMetal(OlvexDisplaySurfaceMTL* surface);
void CreateTargetSurfaceMetal(OlvexDisplaySurfaceMTL* surface);
void DestroyTargetSurfaceMetal(OlvexDisplaySurfaceMTL* surface);
void CreateDepthSurfaceMetal(OlvexDisplaySurfaceMTL* surface);
void DestroyDepthSurfaceMetal(OlvexDisplaySurfaceMTL* surface);
void CreateEngineBuffersMetal(OlvexDisplaySurfaceMTL* surface);
void DestroyEngineBuffersMetal(OlvexDisplaySurfaceMTL* surface);
// Takes the frame's drawable; without one the frame renders nowhere visible.
void StartFrameMetal(OlvexDisplaySurfaceMTL* surface);
void EndFrameMetal(OlvexDisplaySurfaceMTL* surface);
void PreparePresentMTL(OlvexDisplaySurfaceMTL* surface);
// presentDrawable: on the engine's frame command buffer, when a drawable exists.
void PresentFrameMetal(OlvexDisplaySurfaceMTL* surface);
