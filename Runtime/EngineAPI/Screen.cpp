/*
 * Answers script queries about the screen by calling the engine through named slots. No value is
 * kept here, so each read asks the engine again.
 */
#include "Runtime/EngineAPI/Screen.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
// The text names the engine call, parameter types included but not the return type. The signature
// given to Get at the call must agree with the native, as the text cannot show a mismatch there.
InternalCallSlot s_GetWidth("OlvexEngine.Screen::get_width()");
InternalCallSlot s_GetHeight("OlvexEngine.Screen::get_height()");
InternalCallSlot s_GetDpi("OlvexEngine.Screen::get_dpi()");
InternalCallSlot s_SetSleepTimeout("OlvexEngine.Screen::set_sleepTimeout(System.Int32)");
} // namespace

int32_t Screen::get_width()
{
    return s_GetWidth.Get<int32_t()>()();
}

int32_t Screen::get_height()
{
    return s_GetHeight.Get<int32_t()>()();
}

float Screen::get_dpi()
{
    return s_GetDpi.Get<float()>()();
}

void Screen::set_sleepTimeout(int32_t value)
{
    s_SetSleepTimeout.Get<void(int32_t)>()(value);
}
} // namespace OlvexEngine

OLX_REGISTER_NAMED(OlvexEngine::Screen, "Screen", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("width", &OlvexEngine::Screen::get_width);
    c.property("height", &OlvexEngine::Screen::get_height);
    c.property("dpi", &OlvexEngine::Screen::get_dpi);
    c.method("set_sleepTimeout", &OlvexEngine::Screen::set_sleepTimeout);
}
