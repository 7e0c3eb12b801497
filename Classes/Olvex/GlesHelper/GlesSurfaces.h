#pragma once
// The OpenGL ES side of a display's surface: the extension probe, the presented renderbuffer and
// its framebuffer (the "system" buffer), the off-screen render target, the multisampled buffer,
// the depth buffer, the engine render surfaces over them, the end-of-frame work (resolve,
// screenshot, blit to the presented buffer, discards) and present.
//
// Each routine runs with the surface's context current and restores the previous one. Every GL
// call is checked; an error prints "OpenGLES error 0x%04X in %s:%i\n" and the work goes on.
// A multisampled framebuffer that GL reports incomplete is dropped (with a message) so the
// display falls back to single sampling instead of presenting nothing.
// Threads: creation on the main thread; prepare and present on the graphics device's thread.

#include "Classes/Olvex/GlesHelper/DisplaySurface.h"

struct GlesSurfaceCaps
{
    bool discardFramebufferSupported = false;
    bool multisampleSupported = false;
    bool packedDepthStencilSupported = false;
};
// The process-wide flags; tests may set them.
GlesSurfaceCaps& ShellGlesSurfaceCaps();
bool ShellHasGLESExtension(const char* name);

void InitRenderingGLES();
void CreateSystemSurfaceGLES(OlvexDisplaySurfaceGLES* surface);
void DestroySystemSurfaceGLES(OlvexDisplaySurfaceGLES* surface);
void CreateTargetSurfaceGLES(OlvexDisplaySurfaceGLES* surface);
void DestroyTargetSurfaceGLES(OlvexDisplaySurfaceGLES* surface);
void CreateDepthSurfaceGLES(OlvexDisplaySurfaceGLES* surface);
void DestroyDepthSurfaceGLES(OlvexDisplaySurfaceGLES* surface);
void CreateEngineBuffersGLES(OlvexDisplaySurfaceGLES* surface);
void DestroyEngineBuffersGLES(OlvexDisplaySurfaceGLES* surface);
void PreparePresentGLES(OlvexDisplaySurfaceGLES* surface);
void PresentFrameGLES(OlvexDisplaySurfaceGLES* surface);
inline void StartFrameGLES(OlvexDisplaySurfaceGLES*) {}
inline void EndFrameGLES(OlvexDisplaySurfaceGLES*) {}

// Reads glGetError and prints it with the place of the call.
void ReportGLESError(const char* file, int line);
#define GLES_CHK(expr)                          \
    do                                          \
    {                                           \
        expr;                                   \
        ReportGLESError(__FILE__, __LINE__);    \
    } while (0)

// The display's main context (the shell's and the engine's hooks ask for it).
void* MainScreenContextGLES();
void SetMainScreenContextGLES(void* context);
