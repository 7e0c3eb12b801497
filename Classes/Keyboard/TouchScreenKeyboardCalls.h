#pragma once
// The internal calls behind TouchScreenKeyboard.cpp: one row each, with the wrapper's signature
// text and the native's type. The wrappers make their slots from the rows and the natives register
// against the keys, so a native of another type than the wrapper calls does not compile.
#include "Classes/Keyboard/TouchScreenKeyboard.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_TOUCH_SCREEN_KEYBOARD_CALLS(X)                                                                  \
    X(Constructor, "OlvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(OlvexEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)", void(OlvexEngine::TouchScreenKeyboard*, OlvexEngine::TouchScreenKeyboard_InternalConstructorHelperArguments*, rt::String*, rt::String*)) \
    X(Destroy, "OlvexEngine.TouchScreenKeyboard::Destroy()", void(OlvexEngine::TouchScreenKeyboard*))         \
    X(GetText, "OlvexEngine.TouchScreenKeyboard::get_text()", rt::String*(OlvexEngine::TouchScreenKeyboard*)) \
    X(SetText, "OlvexEngine.TouchScreenKeyboard::set_text(System.String)", void(OlvexEngine::TouchScreenKeyboard*, rt::String*)) \
    X(SetHideInput, "OlvexEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)", void(bool))             \
    X(GetActive, "OlvexEngine.TouchScreenKeyboard::get_active()", bool(OlvexEngine::TouchScreenKeyboard*))    \
    X(SetActive, "OlvexEngine.TouchScreenKeyboard::set_active(System.Boolean)", void(OlvexEngine::TouchScreenKeyboard*, bool)) \
    X(GetDone, "OlvexEngine.TouchScreenKeyboard::get_done()", bool(OlvexEngine::TouchScreenKeyboard*))        \
    X(GetWasCanceled, "OlvexEngine.TouchScreenKeyboard::get_wasCanceled()", bool(OlvexEngine::TouchScreenKeyboard*))
namespace touch_screen_keyboard_calls
{
OLVEX_TOUCH_SCREEN_KEYBOARD_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
