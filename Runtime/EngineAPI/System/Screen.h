#pragma once
// OlvexEngine.Screen: the size and density of the screen the player draws to, and whether it may
// dim, from the engine's screen manager.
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
    static float get_dpi();
    // -1 keeps the screen awake; any other value lets it dim again.
    static void set_sleepTimeout(int32_t value);
};
} // namespace OlvexEngine
