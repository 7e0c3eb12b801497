#pragma once
// OlvexEngine.Screen: the size of the screen the player draws to, from the engine.
// Threads: main thread.

#include "Platform/Ravlet/Object.h"

#include <cstdint>

namespace OlvexEngine
{
class Screen : public rt::Object
{
    OLX_CLASS(Screen, rt::Object)

    static int32_t get_width();
    static int32_t get_height();
};
} // namespace OlvexEngine
