#pragma once
// The internal calls behind Screen (Screen.cpp): one row each, with the wrapper's signature text
// and the native's type. Screen.cpp makes its slots from the rows and every native registers
// against its row's key (namespace screen_calls), so a native of another type than the wrapper
// calls does not compile.
#include "Runtime/EngineAPI/System/Screen.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_SCREEN_CALLS(X)                                   \
    X(GetWidth, "OlvexEngine.Screen::get_width()", int32_t())   \
    X(GetHeight, "OlvexEngine.Screen::get_height()", int32_t()) \
    X(GetDpi, "OlvexEngine.Screen::get_dpi()", float())         \
    X(SetSleepTimeout, "OlvexEngine.Screen::set_sleepTimeout(System.Int32)", void(int32_t))

namespace screen_calls
{
OLVEX_SCREEN_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
