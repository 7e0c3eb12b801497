/*
 * Connects the script-side display natives to the display manager by registered name. Each
 * forwarded call casts its opaque handle to a Screen pointer and passes it on unchecked.
 * Activation and window parameters are accepted and ignored, so scripts that use them run without
 * effect.
 */
#include "Classes/Olvex/DisplayInternalCalls.h"

#include "Classes/Olvex/DisplayManager.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"

namespace
{
const Screen* ScreenOf(void* display) { return static_cast<const Screen*>(display); }

void SurfaceExtent(void* display, int32_t* width, int32_t* height)
{
    DisplayManagerSystemResolution(ScreenOf(display), width, height);
}

void RenderingBuffers(void* display, ScriptRenderBuffer* color, ScriptRenderBuffer* depth)
{
    // Either record may be null, and its null is passed on instead of a member address computed
    // from it. The texture instance id in the record is not written.
    DisplayManagerRenderingBuffers(ScreenOf(display), color != nullptr ? &color->buffer : nullptr,
                                   depth != nullptr ? &depth->buffer : nullptr);
}

void SetRenderingResolution(void* display, int32_t width, int32_t height)
{
    DisplayManagerSetRenderingResolution(ScreenOf(display), width, height);
}

void Activate(void*, int32_t, int32_t, int32_t) {}
void SetParams(void*, int32_t, int32_t, int32_t, int32_t) {}

// Both outputs are written without a check, so callers must pass valid pointers.
int32_t RelativeMouseAt(int32_t, int32_t, int32_t* relativeX, int32_t* relativeY)
{
    *relativeX = 0;
    *relativeY = 0;
    return 0;
}
} // namespace

void RegisterDisplayInternalCalls()
{
    RegisterNative("OlvexEngine.Display::GetSystemExtImpl", &SurfaceExtent);
    RegisterNative("OlvexEngine.Display::GetRenderingExtImpl", &SurfaceExtent);
    RegisterNative("OlvexEngine.Display::GetRenderingBuffersImpl", &RenderingBuffers);
    RegisterNative("OlvexEngine.Display::SetRenderingResolutionImpl", &SetRenderingResolution);
    RegisterNative("OlvexEngine.Display::ActivateDisplayImpl", &Activate);
    RegisterNative("OlvexEngine.Display::SetParamsImpl", &SetParams);
    RegisterNative("OlvexEngine.Display::RelativeMouseAtImpl", &RelativeMouseAt);
}
