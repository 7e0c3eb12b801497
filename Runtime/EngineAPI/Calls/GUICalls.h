/*
 * Holds one table of GUI calls that is expanded in several places, so the wrapper side and the
 * native side are built from the same rows. A row travels as three macro arguments: a short C++
 * name, the full signature text and a C++ function type. This header expands the table once, into
 * keys that other code can refer to by the short name. The table takes the macro to apply as its
 * parameter X, so it makes nothing until someone passes one in. To add a call is to add one row
 * here, and each expansion picks it up.
 */
#pragma once
// The internal calls behind Event, RectOffset, GUIStyleState, GUIStyle, GUI and GUIUtility
// (GUIApi.cpp): one row each, with the wrapper's signature text and the native's type. GUIApi.cpp
// makes its slots from the rows and every native registers against its row's key (namespace
// gui_calls), so a native of another type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/GUI/GUIApi.h"
#include "Runtime/Scripting/InternalCalls.h"

// A call on an object has that object as the first native parameter, though the text does not list
// it: set_button(System.Int32) becomes void(Event*, int32_t). Where the text already names the
// object, as in Internal_SetMousePosition, nothing is added, so that row has the same type as
// Internal_GetMousePosition with a different parameter list in its text. Calls without an object,
// such as GetEventCount(), start with their own parameters. Here enums travel as int32_t,
// System.Boolean as bool, System.Char as char16_t, and a parameter marked & as a pointer. Text and
// type are written separately, so change them together.
#define OLVEX_GUI_CALLS(X)                                                                                             \
    X(EventInit, "OlvexEngine.Event::Init()", void(OlvexEngine::Event*))                                               \
    X(EventCleanup, "OlvexEngine.Event::Cleanup()", void(OlvexEngine::Event*))                                         \
    X(EventInitCopy, "OlvexEngine.Event::InitCopy(OlvexEngine.Event)", void(OlvexEngine::Event*, OlvexEngine::Event*)) \
    X(EventInitPtr, "OlvexEngine.Event::InitPtr(System.IntPtr)", void(OlvexEngine::Event*, void*))                     \
    X(GetRawType, "OlvexEngine.Event::get_rawType()", int32_t(OlvexEngine::Event*))                                    \
    X(GetType, "OlvexEngine.Event::get_type()", int32_t(OlvexEngine::Event*))                                          \
    X(SetType, "OlvexEngine.Event::set_type(OlvexEngine.EventType)", void(OlvexEngine::Event*, int32_t))               \
    X(GetTypeForControl, "OlvexEngine.Event::GetTypeForControl(System.Int32)", int32_t(OlvexEngine::Event*, int32_t))  \
    X(SetMousePosition, "OlvexEngine.Event::INTERNAL_CALL_Internal_SetMousePosition(OlvexEngine.Event,OlvexEngine.Vector2&)", void(OlvexEngine::Event*, OlvexEngine::Vector2*)) \
    X(GetMousePosition, "OlvexEngine.Event::Internal_GetMousePosition(OlvexEngine.Vector2&)", void(OlvexEngine::Event*, OlvexEngine::Vector2*)) \
    X(SetMouseDelta, "OlvexEngine.Event::INTERNAL_CALL_Internal_SetMouseDelta(OlvexEngine.Event,OlvexEngine.Vector2&)", void(OlvexEngine::Event*, OlvexEngine::Vector2*)) \
    X(GetMouseDelta, "OlvexEngine.Event::Internal_GetMouseDelta(OlvexEngine.Vector2&)", void(OlvexEngine::Event*, OlvexEngine::Vector2*)) \
    X(GetButton, "OlvexEngine.Event::get_button()", int32_t(OlvexEngine::Event*))                                      \
    X(SetButton, "OlvexEngine.Event::set_button(System.Int32)", void(OlvexEngine::Event*, int32_t))                    \
    X(GetModifiers, "OlvexEngine.Event::get_modifiers()", int32_t(OlvexEngine::Event*))                                \
    X(SetModifiers, "OlvexEngine.Event::set_modifiers(OlvexEngine.EventModifiers)", void(OlvexEngine::Event*, int32_t)) \
    X(GetPressure, "OlvexEngine.Event::get_pressure()", float(OlvexEngine::Event*))                                    \
    X(SetPressure, "OlvexEngine.Event::set_pressure(System.Single)", void(OlvexEngine::Event*, float))                 \
    X(GetClickCount, "OlvexEngine.Event::get_clickCount()", int32_t(OlvexEngine::Event*))                              \
    X(SetClickCount, "OlvexEngine.Event::set_clickCount(System.Int32)", void(OlvexEngine::Event*, int32_t))            \
    X(GetCharacter, "OlvexEngine.Event::get_character()", char16_t(OlvexEngine::Event*))                               \
    X(SetCharacter, "OlvexEngine.Event::set_character(System.Char)", void(OlvexEngine::Event*, char16_t))              \
    X(GetKeyCode, "OlvexEngine.Event::get_keyCode()", int32_t(OlvexEngine::Event*))                                    \
    X(SetKeyCode, "OlvexEngine.Event::set_keyCode(OlvexEngine.KeyCode)", void(OlvexEngine::Event*, int32_t))           \
    X(GetCommandName, "OlvexEngine.Event::get_commandName()", rt::String*(OlvexEngine::Event*))                        \
    X(SetCommandName, "OlvexEngine.Event::set_commandName(System.String)", void(OlvexEngine::Event*, rt::String*))     \
    X(SetNativeEvent, "OlvexEngine.Event::Internal_SetNativeEvent(System.IntPtr)", void(void*))                        \
    X(Use, "OlvexEngine.Event::Use()", void(OlvexEngine::Event*))                                                      \
    X(PopEvent, "OlvexEngine.Event::PopEvent(OlvexEngine.Event)", bool(OlvexEngine::Event*))                           \
    X(GetEventCount, "OlvexEngine.Event::GetEventCount()", int32_t())                                                  \
    X(OffsetInit, "OlvexEngine.RectOffset::Init()", void(OlvexEngine::RectOffset*))                                    \
    X(OffsetCleanup, "OlvexEngine.RectOffset::Cleanup()", void(OlvexEngine::RectOffset*))                              \
    X(OffsetGetLeft, "OlvexEngine.RectOffset::get_left()", int32_t(OlvexEngine::RectOffset*))                          \
    X(OffsetSetLeft, "OlvexEngine.RectOffset::set_left(System.Int32)", void(OlvexEngine::RectOffset*, int32_t))        \
    X(OffsetGetRight, "OlvexEngine.RectOffset::get_right()", int32_t(OlvexEngine::RectOffset*))                        \
    X(OffsetSetRight, "OlvexEngine.RectOffset::set_right(System.Int32)", void(OlvexEngine::RectOffset*, int32_t))      \
    X(OffsetGetTop, "OlvexEngine.RectOffset::get_top()", int32_t(OlvexEngine::RectOffset*))                            \
    X(OffsetSetTop, "OlvexEngine.RectOffset::set_top(System.Int32)", void(OlvexEngine::RectOffset*, int32_t))          \
    X(OffsetGetBottom, "OlvexEngine.RectOffset::get_bottom()", int32_t(OlvexEngine::RectOffset*))                      \
    X(OffsetSetBottom, "OlvexEngine.RectOffset::set_bottom(System.Int32)", void(OlvexEngine::RectOffset*, int32_t))    \
    X(OffsetHorizontal, "OlvexEngine.RectOffset::get_horizontal()", int32_t(OlvexEngine::RectOffset*))                 \
    X(OffsetVertical, "OlvexEngine.RectOffset::get_vertical()", int32_t(OlvexEngine::RectOffset*))                     \
    X(StateInit, "OlvexEngine.GUIStyleState::Init()", void(OlvexEngine::GUIStyleState*))                               \
    X(StateCleanup, "OlvexEngine.GUIStyleState::Cleanup()", void(OlvexEngine::GUIStyleState*))                         \
    X(StateBackground, "OlvexEngine.GUIStyleState::GetBackgroundInternal()", OlvexEngine::Object*(OlvexEngine::GUIStyleState*)) \
    X(StateSetTextColor, "OlvexEngine.GUIStyleState::INTERNAL_set_textColor(OlvexEngine.Color&)", void(OlvexEngine::GUIStyleState*, OlvexEngine::Color*)) \
    X(StyleInit, "OlvexEngine.GUIStyle::Init()", void(OlvexEngine::GUIStyle*))                                         \
    X(StyleCleanup, "OlvexEngine.GUIStyle::Cleanup()", void(OlvexEngine::GUIStyle*))                                   \
    X(StyleGetName, "OlvexEngine.GUIStyle::get_name()", rt::String*(OlvexEngine::GUIStyle*))                           \
    X(StyleSetName, "OlvexEngine.GUIStyle::set_name(System.String)", void(OlvexEngine::GUIStyle*, rt::String*))        \
    X(StyleStatePtr, "OlvexEngine.GUIStyle::GetStyleStatePtr(System.Int32)", void*(OlvexEngine::GUIStyle*, int32_t))   \
    X(StyleOffsetPtr, "OlvexEngine.GUIStyle::GetRectOffsetPtr(System.Int32)", void*(OlvexEngine::GUIStyle*, int32_t))  \
    X(StyleImagePosition, "OlvexEngine.GUIStyle::get_imagePosition()", int32_t(OlvexEngine::GUIStyle*))                \
    X(StyleWordWrap, "OlvexEngine.GUIStyle::get_wordWrap()", bool(OlvexEngine::GUIStyle*))                             \
    X(StyleFixedWidth, "OlvexEngine.GUIStyle::get_fixedWidth()", float(OlvexEngine::GUIStyle*))                        \
    X(StyleFixedHeight, "OlvexEngine.GUIStyle::get_fixedHeight()", float(OlvexEngine::GUIStyle*))                      \
    X(StyleGetStretchWidth, "OlvexEngine.GUIStyle::get_stretchWidth()", bool(OlvexEngine::GUIStyle*))                  \
    X(StyleSetStretchWidth, "OlvexEngine.GUIStyle::set_stretchWidth(System.Boolean)", void(OlvexEngine::GUIStyle*, bool)) \
    X(StyleGetStretchHeight, "OlvexEngine.GUIStyle::get_stretchHeight()", bool(OlvexEngine::GUIStyle*))                \
    X(StyleSetStretchHeight, "OlvexEngine.GUIStyle::set_stretchHeight(System.Boolean)", void(OlvexEngine::GUIStyle*, bool)) \
    X(StyleCalcSize, "OlvexEngine.GUIStyle::Internal_CalcSize(System.IntPtr,OlvexEngine.GUIContent,OlvexEngine.Vector2&)", void(void*, OlvexEngine::GUIContent*, OlvexEngine::Vector2*)) \
    X(StyleCalcHeight, "OlvexEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,OlvexEngine.GUIContent,System.Single)", float(void*, OlvexEngine::GUIContent*, float)) \
    X(StyleCalcMinMax, "OlvexEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,OlvexEngine.GUIContent,System.Single&,System.Single&)", void(void*, OlvexEngine::GUIContent*, float*, float*)) \
    X(StyleDraw, "OlvexEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,OlvexEngine.Rect&,OlvexEngine.GUIContent,System.Int32,System.Boolean)", void(void*, OlvexEngine::Rect*, OlvexEngine::GUIContent*, int32_t, bool)) \
    X(StyleSetDefaultFont, "OlvexEngine.GUIStyle::SetDefaultFont(OlvexEngine.Font)", void(OlvexEngine::Object*))       \
    X(GUISetChanged, "OlvexEngine.GUI::set_changed(System.Boolean)", void(bool))                                       \
    X(GUIDoLabel, "OlvexEngine.GUI::INTERNAL_CALL_DoLabel(OlvexEngine.Rect&,OlvexEngine.GUIContent,System.IntPtr)", void(OlvexEngine::Rect*, OlvexEngine::GUIContent*, void*)) \
    X(GUIDoButton, "OlvexEngine.GUI::INTERNAL_CALL_DoButton(OlvexEngine.Rect&,OlvexEngine.GUIContent,System.IntPtr)", bool(OlvexEngine::Rect*, OlvexEngine::GUIContent*, void*)) \
    X(PixelsPerPoint, "OlvexEngine.GUIUtility::Internal_GetPixelsPerPoint()", float())                                 \
    X(UtilityControlID, "OlvexEngine.GUIUtility::GetControlID(System.Int32,OlvexEngine.FocusType)", int32_t(int32_t, int32_t)) \
    X(GetCopyBuffer, "OlvexEngine.GUIUtility::get_systemCopyBuffer()", rt::String*())                                  \
    X(SetCopyBuffer, "OlvexEngine.GUIUtility::set_systemCopyBuffer(System.String)", void(rt::String*))                 \
    X(DefaultSkin, "OlvexEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)", rt::Object*(int32_t))              \
    X(ExitGUI, "OlvexEngine.GUIUtility::Internal_ExitGUI()", void())                                                   \
    X(GUIDepth, "OlvexEngine.GUIUtility::Internal_GetGUIDepth()", int32_t())                                           \
    X(GetHotControl, "OlvexEngine.GUIUtility::get_hotControl()", int32_t())                                            \
    X(SetHotControl, "OlvexEngine.GUIUtility::set_hotControl(System.Int32)", void(int32_t))                            \
    X(GetKeyboardControl, "OlvexEngine.GUIUtility::get_keyboardControl()", int32_t())                                  \
    X(SetKeyboardControl, "OlvexEngine.GUIUtility::set_keyboardControl(System.Int32)", void(int32_t))                  \
    X(GetChanged, "OlvexEngine.GUI::get_changed()", bool())

namespace gui_calls
{
// Hands each row to OLVEX_INTERNAL_CALL_KEY as (name, text, type). No separator stands between the
// rows, so that macro has to produce complete declarations by itself. All the classes in the table
// share this one namespace, which is why the rows for Init() are called EventInit, OffsetInit,
// StateInit and StyleInit: a second row with the same name would clash. The IntPtr parameters are
// void*, and any object pointer converts to void* silently, so for StyleCalcSize or StyleDraw the
// type check cannot tell a GUIStyle* from the native pointer the signature asks for.
OLVEX_GUI_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
