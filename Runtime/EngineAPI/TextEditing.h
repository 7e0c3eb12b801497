#pragma once
// Text editing in the managed API: `GUIContent` (the edited text), `GUIUtility.systemCopyBuffer`
// (the engine's copy buffer: the desktop clipboard while a desktop window is open, else a
// process-local text) and `TextEditingState`, the selection, cursor, copy and paste of one edited
// text, which the UI toolkit's input field copies and pastes through.
//
// Indices count UTF-16 units. The selection is the text between `cursorIndex` and `selectIndex`
// (either may be the larger). Setting either index clamps it to [0, text length].
// Threads: main thread only.

#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/MathTypes.h"
#include "Runtime/EngineAPI/SerializationTypes.h"

#include <cstdint>

namespace OlvexEngine
{
class GUIContent : public rt::Object
{
    OLX_CLASS(GUIContent, rt::Object)
public:
    rt::Ref<rt::String> textValue;

    void ctor();
    void ctor(rt::Ref<rt::String> text);
    // Never null: an empty content reads as "".
    rt::Ref<rt::String> get_text() { return textValue; }
    void set_text(rt::Ref<rt::String> value);
};

class GUIUtility : public rt::Object
{
    OLX_CLASS(GUIUtility, rt::Object)
public:
    static rt::Ref<rt::String> get_systemCopyBuffer();
    static void set_systemCopyBuffer(rt::Ref<rt::String> value);
    // The immediate-mode GUI's shared empty style, made on first use.
    static rt::Ref<GUIStyle> get_noneStyle();

    static inline rt::Ref<GUIStyle> s_NoneStyle;
};

class TextEditingState : public rt::Object
{
    OLX_CLASS(TextEditingState, rt::Object)
public:
    rt::Ref<GUIContent> content;
    rt::Ref<GUIStyle> style;
    bool multiline;
    bool horizontalCursorKnown;
    bool copyDisabled;
    bool hasFocus;
    Vector2 scroll;
    int32_t cursorIndexValue;
    int32_t selectIndexValue;
    bool revealCursor;
    int32_t altCursorIndex;

    void ctor();

    rt::Ref<rt::String> get_text() { return content->get_text(); }
    void set_text(rt::Ref<rt::String> value);
    int32_t get_cursorIndex() const { return cursorIndexValue; }
    void set_cursorIndex(int32_t value);
    int32_t get_selectIndex() const { return selectIndexValue; }
    void set_selectIndex(int32_t value);
    bool get_hasSelection() const { return cursorIndexValue != selectIndexValue; }
    rt::Ref<rt::String> get_SelectedText();

    void ClearCursorPos();
    void OnFocus();
    void SelectAll();
    bool DeleteSelection();
    void ReplaceSelection(rt::Ref<rt::String> replacement);
    void Copy();
    bool Paste();

    // The text with every line-break pair, then every line feed and carriage return, replaced by a
    // space: what a single-line state pastes.
    static rt::Ref<rt::String> JoinLines(rt::Ref<rt::String> text);
};
} // namespace OlvexEngine

// The copy buffer's natives (Runtime/Objects' copy buffer), one family of the registration list.
void RegisterTextEditingInternalCalls();
