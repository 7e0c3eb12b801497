/*
 * Edits one GUIContent text through two indices, the cursor and the other end of the selection,
 * and carries selected text to and from the system copy buffer. Pasted text goes through
 * ReplaceSelection, which first runs DeleteSelection and then inserts at the cursor. Both index
 * setters clamp against the text stored at that moment, so a new text has to be stored before an
 * index that depends on its length. The closing part binds the copy-buffer natives and registers
 * the class with the runtime.
 */
#include "Runtime/EngineAPI/GUI/TextEditing.h"

#include "Runtime/EngineAPI/Calls/GUICalls.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/Objects/Managers/ApplicationFolders.h"
#include "Runtime/Scripting/InternalCalls.h"

#include <algorithm>
#include <string>

namespace OlvexEngine
{
namespace
{

rt::Ref<rt::String> Empty() { return rt::NewString(u""); }

int32_t Clamp(int32_t value, int32_t length) { return std::clamp(value, 0, length); }

// A null text counts as length 0, which keeps Clamp's upper bound at or above its lower bound of
// 0, as std::clamp requires.
int32_t TextLength(TextEditingState* state)
{
    rt::Ref<rt::String> text = state->get_text();
    return text ? text->Length() : 0;
}
} // namespace

// ---- [TextEditingState] ----

void TextEditingState::ctor()
{
    // The text and index methods go through content, so it has to exist before any of them runs.
    content = rt::New<GUIContent>();
    style = GUIStyle::get_none();
    scroll = Vector2(0, 0);
    altCursorIndex = -1;
}

void TextEditingState::set_text(rt::Ref<rt::String> value)
{
    // The two indices keep their values here, even past the end of a shorter text;
    // get_SelectedText and DeleteSelection clamp them again before they cut.
    content->set_text(value ? value : Empty());
    ClearCursorPos();
}

void TextEditingState::set_cursorIndex(int32_t value)
{
    // The flag is raised only if the clamped value moves: with a text of length 5 and the cursor
    // at 5, setting 9 gives 5 again and leaves revealCursor as it was.
    const int32_t old = cursorIndexValue;
    cursorIndexValue = Clamp(value, TextLength(this));
    if (cursorIndexValue != old)
        revealCursor = true;
}

void TextEditingState::set_selectIndex(int32_t value) { selectIndexValue = Clamp(value, TextLength(this)); }

// Clamps into locals, so the stored indices stay untouched. Either index may be the larger: cursor
// 4 and select 1 in "hello" give from 1 and to 4, so "ell". Equal indices give an empty string.
rt::Ref<rt::String> TextEditingState::get_SelectedText()
{
    rt::Ref<rt::String> text = get_text();
    const int32_t length = text->Length();
    const int32_t from = Clamp(std::min(cursorIndexValue, selectIndexValue), length);
    const int32_t to = Clamp(std::max(cursorIndexValue, selectIndexValue), length);
    return rt::NewString(text->View().substr(size_t(from), size_t(to - from)));
}

void TextEditingState::ClearCursorPos()
{
    horizontalCursorKnown = false;
    altCursorIndex = -1;
}

void TextEditingState::OnFocus()
{
    // A multiline text starts with nothing selected and the cursor at the front; a single-line one
    // is wholly selected, so the next ReplaceSelection overwrites it.
    if (multiline)
    {
        set_selectIndex(0);
        set_cursorIndex(0);
    }
    else
        SelectAll();
    hasFocus = true;
}

void TextEditingState::SelectAll()
{
    set_cursorIndex(0);
    set_selectIndex(TextLength(this));
    ClearCursorPos();
}

bool TextEditingState::DeleteSelection()
{
    // Writing each index back through its setter fits it to the current text, which set_text may
    // have shortened. Without this, a substr below could start past the end and throw
    // std::out_of_range.
    set_cursorIndex(cursorIndexValue);
    set_selectIndex(selectIndexValue);
    if (cursorIndexValue == selectIndexValue)
        return false;
    const std::u16string_view text = get_text()->View();
    const int32_t low = std::min(cursorIndexValue, selectIndexValue);
    const int32_t high = std::max(cursorIndexValue, selectIndexValue);
    // A copy that owns its characters, so it does not depend on the old text once content is given
    // a new one. "hello" with cursor 4 and select 1 keeps "h" and "o".
    std::u16string kept(text.substr(0, size_t(low)));
    kept.append(text.substr(size_t(high)));
    content->set_text(rt::NewString(kept));
    // Only the index at the high end has to move, since the other already equals low; in the
    // example both end at 1.
    if (cursorIndexValue > selectIndexValue)
        set_cursorIndex(low);
    else
        set_selectIndex(low);
    ClearCursorPos();
    return true;
}

void TextEditingState::ReplaceSelection(rt::Ref<rt::String> replacement)
{
    // The result is ignored because without a selection this is a plain insertion. The call
    // matters even then, as it clamps the cursor used to split the text below.
    DeleteSelection();
    const std::u16string_view text = get_text()->View();
    const std::u16string_view insert = replacement ? replacement->View() : std::u16string_view();
    std::u16string joined(text.substr(0, size_t(cursorIndexValue)));
    joined.append(insert);
    joined.append(text.substr(size_t(cursorIndexValue)));
    content->set_text(rt::NewString(joined));
    // Must follow set_text, or the setters would clamp to the old length. Replacing "bc" in "abcd"
    // with "XY" leaves "ad" and cursor 1, then "aXYd" and end 3, which the two-unit text would
    // have cut to 2.
    const int32_t end = cursorIndexValue + int32_t(insert.size());
    set_cursorIndex(end);
    set_selectIndex(end);
    ClearCursorPos();
}

void TextEditingState::Copy()
{
    // With nothing to copy, the buffer keeps its earlier content instead of being emptied.
    if (cursorIndexValue == selectIndexValue || copyDisabled)
        return;
    GUIUtility::set_systemCopyBuffer(get_SelectedText());
}

rt::Ref<rt::String> TextEditingState::JoinLines(rt::Ref<rt::String> text)
{
    std::u16string out;
    const std::u16string_view in = text ? text->View() : std::u16string_view();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n')
        {
            out.push_back(u' '); // the pair is one break, so one space
            ++i;
        }
        else
            out.push_back(in[i] == u'\n' || in[i] == u'\r' ? u' ' : in[i]);
    }
    return rt::NewString(out);
}

bool TextEditingState::Paste()
{
    // An empty buffer returns before ReplaceSelection, so a failed paste does not delete the
    // selection.
    rt::Ref<rt::String> pasted = GUIUtility::get_systemCopyBuffer();
    if (!pasted || pasted->Length() == 0)
        return false;
    if (!multiline)
        pasted = JoinLines(pasted);
    ReplaceSelection(pasted);
    return true;
}
} // namespace OlvexEngine

namespace
{
// The engine's copy buffer holds UTF-8 and managed strings UTF-16, so both natives convert on the
// way through.
rt::String* NativeGetCopyBuffer() { return rt::NewStringUtf8(GetSystemCopyBuffer()); }

void NativeSetCopyBuffer(rt::String* value) { SetSystemCopyBuffer(rt::StringToUtf8(value)); }
} // namespace

void RegisterTextEditingInternalCalls()
{
    RegisterInternalCall(gui_calls::GetCopyBuffer, &NativeGetCopyBuffer);
    RegisterInternalCall(gui_calls::SetCopyBuffer, &NativeSetCopyBuffer);
}

using OlvexEngine::TextEditingState;

OLX_REGISTER_NAMED(TextEditingState, "TextEditingState", "OlvexEngine", rt::kEngineImageName)
{
    c.field("content", &TextEditingState::content);
    c.field("style", &TextEditingState::style);
    c.field("multiline", &TextEditingState::multiline);
    c.field("horizontalCursorKnown", &TextEditingState::horizontalCursorKnown);
    c.field("copyDisabled", &TextEditingState::copyDisabled);
    c.field("hasFocus", &TextEditingState::hasFocus);
    c.field("scroll", &TextEditingState::scroll);
    c.field("cursorIndexValue", &TextEditingState::cursorIndexValue, rt::Private);
    c.field("selectIndexValue", &TextEditingState::selectIndexValue, rt::Private);
    c.field("revealCursor", &TextEditingState::revealCursor);
    c.field("altCursorIndex", &TextEditingState::altCursorIndex);
    c.ctor(&TextEditingState::ctor);
    c.property("cursorIndex", &TextEditingState::get_cursorIndex, &TextEditingState::set_cursorIndex);
    c.property("selectIndex", &TextEditingState::get_selectIndex, &TextEditingState::set_selectIndex);
    c.method("ClearCursorPos", &TextEditingState::ClearCursorPos);
    c.method("OnFocus", &TextEditingState::OnFocus);
    c.method("SelectAll", &TextEditingState::SelectAll);
    c.method("DeleteSelection", &TextEditingState::DeleteSelection);
    c.method("ReplaceSelection", &TextEditingState::ReplaceSelection);
    c.method("Copy", &TextEditingState::Copy);
    c.method("Paste", &TextEditingState::Paste);
}
