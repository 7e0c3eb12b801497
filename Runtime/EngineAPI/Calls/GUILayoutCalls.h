#pragma once
// The internal calls behind GUILayoutUtility (GUILayoutApi.cpp): one row each, with the wrapper's
// signature text and the native's type. GUILayoutApi.cpp makes its slots from the rows and every
// native registers against its row's key (namespace gui_layout_calls), so a native of another type
// than the wrapper calls does not compile.
#include "Runtime/EngineAPI/GUI/GUILayoutApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_GUI_LAYOUT_CALLS(X)                                                                                      \
    X(GetWindowRect, "OlvexEngine.GUILayoutUtility::Internal_GetWindowRect(System.Int32)", OlvexEngine::Rect(int32_t)) \
    X(MoveWindow, "OlvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,OlvexEngine.Rect&)", void(int32_t, OlvexEngine::Rect*))

namespace gui_layout_calls
{
OLVEX_GUI_LAYOUT_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
