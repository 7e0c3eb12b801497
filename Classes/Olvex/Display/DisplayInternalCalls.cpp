#include "Classes/Olvex/Display/DisplayInternalCalls.h"

#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Scripting/InternalCalls.h"

namespace
{
const Screen* ScreenOf(void* display) { return static_cast<const Screen*>(display); }

// The screen a query about a display reads: the display's own while the display manager drives
// it; otherwise (the main display before the list is made, a display gone since) the shell has no
// information of its own on it and the main screen answers.
const Screen* QueriedScreen(void* display)
{
    const Screen* screen = ScreenOf(display);
    if (DisplayManager::Instance()[screen] == nullptr && AppShellSecondaryDisplayInfo() == nullptr)
        return &Screen::Main();
    return screen;
}

void SurfaceExtent(void* display, int32_t* width, int32_t* height)
{
    DisplayManagerSystemResolution(QueriedScreen(display), width, height);
}

void RenderingBuffers(void* display, OlvexEngine::RenderBuffer* color, OlvexEngine::RenderBuffer* depth)
{
    // The records keep what they held where the display manager has nothing to say.
    auto* colorSurface = color != nullptr ? static_cast<RenderSurfaceBase*>(color->m_BufferPtr) : nullptr;
    auto* depthSurface = depth != nullptr ? static_cast<RenderSurfaceBase*>(depth->m_BufferPtr) : nullptr;
    DisplayManagerRenderingBuffers(QueriedScreen(display), &colorSurface, &depthSurface);
    if (color != nullptr)
        color->m_BufferPtr = colorSurface;
    if (depth != nullptr)
        depth->m_BufferPtr = depthSurface;
}

void SetRenderingResolution(void* display, int32_t width, int32_t height)
{
    DisplayManagerSetRenderingResolution(ScreenOf(display), width, height);
}

void Activate(void*, int32_t, int32_t, int32_t) {}
void SetParams(void*, int32_t, int32_t, int32_t, int32_t) {}

int32_t RelativeMouseAt(int32_t, int32_t, int32_t* relativeX, int32_t* relativeY)
{
    *relativeX = 0;
    *relativeY = 0;
    return 0;
}
} // namespace

void RegisterDisplayInternalCalls()
{
    RegisterInternalCall(application_calls::GetSystemExt, &SurfaceExtent);
    RegisterInternalCall(application_calls::GetRenderingExt, &SurfaceExtent);
    RegisterInternalCall(application_calls::GetRenderingBuffers, &RenderingBuffers);
    RegisterInternalCall(application_calls::SetRenderingResolution, &SetRenderingResolution);
    RegisterInternalCall(application_calls::ActivateDisplay, &Activate);
    RegisterInternalCall(application_calls::SetParams, &SetParams);
    RegisterInternalCall(application_calls::RelativeMouseAt, &RelativeMouseAt);
}
