#pragma once
// Text editing in the managed API: `TextEditingState`, the selection, cursor, copy and paste of one
// edited text (a `GUIContent` whose text it keeps non-null), which the UI toolkit's input field
// copies and pastes through `GUIUtility.systemCopyBuffer` (GUIApi.h), the engine's copy buffer: the
// desktop clipboard while a desktop window is open, else a process-local text.
//
// Indices count UTF-16 units. The selection is the text between `cursorIndex` and `selectIndex`
// (either may be the larger). Setting either index clamps it to [0, text length].
// Threads: main thread only.

#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"

#include <cstdint>

namespace OlvexEngine
{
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

    rt::Ref<rt::String> get_text() { return content->get_text() ? content->get_text() : rt::NewString(u""); }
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
