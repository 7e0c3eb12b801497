#include "Runtime/EngineAPI/Screen.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
InternalCallSlot s_GetWidth("OlvexEngine.Screen::get_width()");
InternalCallSlot s_GetHeight("OlvexEngine.Screen::get_height()");
} // namespace

int32_t Screen::get_width()
{
    return s_GetWidth.Get<int32_t()>()();
}

int32_t Screen::get_height()
{
    return s_GetHeight.Get<int32_t()>()();
}
} // namespace OlvexEngine

OLX_REGISTER_NAMED(OlvexEngine::Screen, "Screen", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("width", &OlvexEngine::Screen::get_width);
    c.property("height", &OlvexEngine::Screen::get_height);
}
