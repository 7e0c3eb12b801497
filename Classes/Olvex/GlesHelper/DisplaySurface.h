#pragma once
// The rendering surface record of a display: the engine render surfaces the frame goes into, the
// sizes and options it was made with, and (OpenGL ES) the GL objects behind them. Zero or null
// means "absent" in every field. Owned by the display's connection.

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Startup/RenderingApiSelection.h"

#include <cstdint>

struct RenderSurfaceBase;

struct OlvexDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer;
    RenderSurfaceBase* engineDepthBuffer;
    // The presented buffer as a render surface: only while the engine renders off-screen.
    RenderSurfaceBase* systemColorBuffer;
    RenderSurfaceBase* systemDepthBuffer;
    void* coreVideoCache;
    void* coreVideoTexture;
    void* coreVideoPixelBuffer;
    uint32_t renderWidth, renderHeight;
    uint32_t systemWidth, systemHeight;
    int32_t sampleCount;
    int32_t useCoreVideoCache;
    int32_t srgbOutput;
    int32_t noDepthStencil;
    int32_t screenshotAllowed;
    int32_t api;
};

struct OlvexDisplaySurfaceGLES : OlvexDisplaySurfaceBase
{
    GlesLayer* eaglLayer;
    void* eaglContext;
    uint32_t systemFramebuffer;
    uint32_t systemColorRenderbuffer;
    uint32_t targetFramebuffer;
    uint32_t targetTexture;
    uint32_t msaaFramebuffer;
    uint32_t msaaColorRenderbuffer;
    RenderSurfaceBase* resolvedColorBuffer;
    uint32_t depthRenderbuffer;
    uint32_t colorFormat;
    uint32_t depthFormat;
};

// The request handed to a connection's RecreateSurface.
struct RenderingSurfaceParams
{
    int32_t sampleCount;
    int32_t renderWidth, renderHeight;
    int32_t srgbOutput;
    int32_t noDepthStencil;
    int32_t useCoreVideoCache;
};
