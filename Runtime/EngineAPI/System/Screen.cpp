/*
 * Forwards the screen's size, density and sleep setting straight to engine natives through call
 * slots. No value is cached or checked on the way, so each read asks the engine again.
 */
#include "Runtime/EngineAPI/System/Screen.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/ScreenCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
OLVEX_SCREEN_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

int32_t Screen::get_width()
{
    return s_GetWidth();
}

int32_t Screen::get_height()
{
    return s_GetHeight();
}

float Screen::get_dpi()
{
    return s_GetDpi();
}

void Screen::set_sleepTimeout(int32_t value)
{
    s_SetSleepTimeout(value);
}
} // namespace OlvexEngine

OLX_REGISTER_NAMED(OlvexEngine::Screen, "Screen", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("width", &OlvexEngine::Screen::get_width);
    c.property("height", &OlvexEngine::Screen::get_height);
    c.property("dpi", &OlvexEngine::Screen::get_dpi);
    // Registered as a plain method under its accessor name, since there is no getter to pair it
    // with as a property.
    c.method("set_sleepTimeout", &OlvexEngine::Screen::set_sleepTimeout);
}
