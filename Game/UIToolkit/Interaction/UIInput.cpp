/*
 * Turns a label into an editable text field. Typing, pasting, the touch keyboard and assignments
 * from code all end in `storedValue`, which `RefreshLabel` turns into label text, caret and
 * highlight. `OnSelect` makes the field the shared `selection` and notes the frame; an `Update` in
 * a later frame calls `BeginEditing`, and from then on `Update` runs either `ProcessKeyboard` or
 * `ProcessTypedInput`. New text passes through `Appender`, which applies the filter and keeps
 * surrogate pairs whole. Selection indices count UTF-16 units of `storedValue`, and `drawStart` is
 * how many leading units are scrolled out of view.
 */
#include "Game/UIToolkit/Interaction/UIInput.h"

#include "Classes/Keyboard/TouchScreenKeyboard.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/Buttons/UIKeys.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/System/Screen.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

#include <algorithm>
#include <string>

// Sections: text rules (filters, surrogates, limits); properties; editing; label and caret;
// selection, keyboard and keys; saved value; registration.

namespace
{
namespace IT = UIInteractionTexts;
using OlvexEngine::Application;
using OlvexEngine::Input;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

rt::Ref<rt::String> Str(std::u16string_view units) { return rt::NewString(units); }

std::u16string_view View(const rt::Ref<rt::String>& text)
{
    // Null reads as empty. The view points into the string, so the string has to stay referenced
    // while the view is used.
    return text ? text->View() : std::u16string_view();
}

// UTF-16 stores a character above U+FFFF as a high unit followed by a low one: U+1F600 is D83D
// DE00.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The engine's platform codes of handheld devices (8 is this target).
bool IsHandheld(int32_t platform)
{
    return platform == 8 || platform == 11 || (platform >= 18 && platform <= 22);
}

bool Contains(std::u16string_view text, const char16_t* marker) { return text.find(marker) != std::u16string_view::npos; }

// A caret step of one character: two units across a surrogate pair, so a pair is never split.
int32_t StepBack(std::u16string_view text, int32_t index)
{
    if (index <= 0)
        return 0;
    // In "a" followed by a pair, three units in all, stepping back from 3 gives 1, and
    // `StepForward` from 1 gives 3.
    if (index >= 2 && index <= int32_t(text.size()) && IsLow(text[size_t(index - 1)]) && IsHigh(text[size_t(index - 2)]))
        return index - 2;
    return index - 1;
}

int32_t StepForward(std::u16string_view text, int32_t index)
{
    const int32_t length = int32_t(text.size());
    if (index >= length)
        return length;
    if (index + 1 < length && IsHigh(text[size_t(index)]) && IsLow(text[size_t(index + 1)]))
        return index + 2;
    return index + 1;
}
} // namespace

// ---- [Text rules] ----

char16_t UIInput::FilterCharacter(rt::Ref<rt::String> text, int32_t position, char16_t ch)
{
    // The answer is the character to store, which may differ from `ch`, or 0 to refuse it. A
    // disabled field passes everything through unchanged.
    if (characterFilter == None || !get_enabled())
        return ch;
    const std::u16string_view s = View(text);
    const int32_t length = int32_t(s.size());
    const bool digit = ch >= u'0' && ch <= u'9';
    const bool lower = ch >= u'a' && ch <= u'z';
    const bool upper = ch >= u'A' && ch <= u'Z';
    switch (characterFilter)
    {
    case Integer:
        if (digit || (ch == u'-' && position == 0 && !Contains(s, IT::kInputSignMarker)))
            return ch;
        return 0;
    case Decimal:
        // A minus is taken only at the very start and a point only once, so "1.2.3" run through
        // character by character becomes "1.23".
        if (digit || (ch == u'-' && position == 0 && !Contains(s, IT::kInputSignMarker)) ||
            (ch == u'.' && !Contains(s, IT::kInputDecimalMarker)))
            return ch;
        return 0;
    case Alphanumeric:
        return digit || lower || upper ? ch : 0;
    case LowercaseAlphanumeric:
        if (upper)
            return char16_t(ch - u'A' + u'a');
        return digit || lower ? ch : 0;
    case PersonName:
    {
        // `Appender` passes the end of the text as position, so both neighbours clamp to the last
        // character. An empty text counts as following a space, which makes the first letter a
        // capital: "jOHN o'neil" becomes "John O'neil". A capital typed after the apostrophe is
        // kept, so "O'Neil" stays as it is.
        const char16_t prev = length == 0 ? u' ' : s[size_t(std::clamp(position, 0, length - 1))];
        const char16_t next = length == 0 ? u'\n' : s[size_t(std::clamp(position + 1, 0, length - 1))];
        if (lower)
            return prev == u' ' ? char16_t(ch - u'a' + u'A') : ch;
        if (upper)
            return prev != u' ' && prev != u'\'' ? char16_t(ch - u'A' + u'a') : ch;
        // One apostrophe is allowed in the whole text, and it must follow something other than a
        // space. The space rule below likewise stops leading and doubled spaces.
        if (ch == u'\'')
            return prev != u' ' && prev != u'\'' && next != u'\'' && !Contains(s, IT::kInputApostropheMarker) ? ch : 0;
        if (ch == u' ')
            return prev != u' ' && prev != u'\'' && next != u' ' && next != u'\'' ? ch : 0;
        return 0;
    }
    default:
        return ch;
    }
}

namespace
{
// Appends the characters of `in` to `out` through the field's rules: `onValidate` when set, else
// the filter; a character coming back as 0 is dropped. A lone surrogate is dropped; a pair goes
// in whole or not at all. With `room` >= 0, stops before the text would grow past it (counting
// `reserved` units that follow). With `backspaces`, code 8 removes the last character instead.
struct Appender
{
    UIInput* field;
    std::u16string& out;

    char16_t Accept(char16_t c)
    {
        // A set `onValidate` replaces the filter instead of adding to it. It is given the text
        // accepted so far and the end of that text as position.
        if (field->onValidate)
            return field->onValidate->Invoke(Str(out), int32_t(out.size()), c);
        if (field->characterFilter != UIInput::None)
            return field->FilterCharacter(Str(out), int32_t(out.size()), c);
        return c;
    }

    void Run(std::u16string_view in, int32_t limit, int32_t reserved, bool backspaces)
    {
        for (size_t i = 0; i < in.size();)
        {
            const char16_t c = in[i];
            if (backspaces && c == 8)
            {
                // A surrogate pair goes as a whole, and an empty `out` stays empty. As `Insert`
                // starts `out` with the text left of the selection, a code 8 can remove characters
                // from there too.
                out.resize(size_t(StepBack(out, int32_t(out.size()))));
                ++i;
                continue;
            }
            const bool pair = IsHigh(c) && i + 1 < in.size() && IsLow(in[i + 1]);
            const size_t units = pair ? 2 : 1;
            if (!pair && IsSurrogate(c))
            {
                ++i; // lone: dropped, never stored
                continue;
            }
            // With a limit of 5 and the caret in the middle of "abcd", inserting "xyz" has 2 units
            // reserved: "x" makes 5 and fits, "y" would make 6 and ends the run, leaving "abxcd".
            // Stopping instead of skipping keeps later characters from closing up over one that
            // did not fit.
            if (limit > 0 && int32_t(out.size() + units) + reserved > limit)
                return;
            // The two halves of a pair are asked about one at a time, so the size from before the
            // first lets a refused second half take the first back out.
            const size_t before = out.size();
            const char16_t a = Accept(c);
            if (a != 0)
                out.push_back(a);
            if (pair && a != 0)
            {
                const char16_t b = Accept(in[i + 1]);
                // Both answers must form a pair again, or both be ordinary characters that a
                // validator put in its place. A mixture would leave half a pair in the text.
                const bool whole = b != 0 && ((IsHigh(a) && IsLow(b)) || (!IsSurrogate(a) && !IsSurrogate(b)));
                if (whole)
                    out.push_back(b);
                else
                    out.resize(before);
            }
            else if (a != 0 && IsSurrogate(a))
                out.resize(before); // a filter that answers half a pair adds nothing
            i += units;
        }
    }
};
} // namespace

rt::Ref<rt::String> UIInput::ValidateText(rt::Ref<rt::String> text)
{
    // Null comes back as an empty string, so a value stored through here can be read without a
    // null test.
    if (sys::Str::IsNullOrEmpty(text))
        return sys::Str::Empty();
    std::u16string out;
    out.reserve(text->View().size());
    Appender{this, out}.Run(text->View(), 0, 0, false);
    if (characterLimit > 0 && int32_t(out.size()) > characterLimit)
    {
        size_t cut = size_t(characterLimit);
        // With a limit of 3, "ab" followed by a pair has 4 units; the cut would fall between the
        // halves, so it moves back to 2 and leaves "ab".
        if (IsLow(out[cut]) && IsHigh(out[cut - 1]))
            --cut; // never half a pair
        out.resize(cut);
    }
    return Str(out);
}

// ---- [Properties] ----

void UIInput::ctor()
{
    entryKind = Plain;
    returnKeyAction = int32_t(ReturnKeyAction::Default);
    selectAllOnFocus = true;
    activeTextColor = Color(1, 1, 1, 1);
    caretColor = Color(1, 1, 1, 0.8f);
    selectionColor = Color(1, 223.0f / 255.0f, 141.0f / 255.0f, 0.5f);
    onSubmit = rt::New<EventDelegate::List>();
    onChange = rt::New<EventDelegate::List>();
    storedValue = sys::Str::Empty();
    placeholder = sys::Str::Empty();
    defaultColor = Color(1, 1, 1, 1);
    needsInit = true;
    labelPivot = UIWidgetBase::TopLeft;
    loadSavedValue = true;
    cachedKeyboardText = sys::Str::Empty();
    // -1 means that no start of editing is due. `OnSelect` puts a frame number here, and
    // `BeginEditing` sets it back.
    selectFrame = -1;
}

void UIInput::ResetStatics()
{
    // These belong to whichever field has the focus or is running its listeners, not to one
    // object, so they are cleared apart from any field's own life.
    current = nullptr;
    selection = nullptr;
    drawStart = 0;
    lastComposition = nullptr;
    keyboard = nullptr;
    waitingForKeyboard = false;
    editing = nullptr;
    typedTextQuery = nullptr;
    compositionQuery = nullptr;
    platformQuery = nullptr;
}

// A set query replaces the engine's input here, and in the same way for the composition text and
// the platform below.
rt::Ref<rt::String> UIInput::TypedText() { return typedTextQuery ? typedTextQuery->Invoke() : Input::get_inputString(); }

rt::Ref<rt::String> UIInput::CompositionText()
{
    return compositionQuery ? compositionQuery->Invoke() : Input::get_compositionString();
}

bool UIInput::OnHandheld()
{
    return IsHandheld(platformQuery ? platformQuery->Invoke() : Application::get_platform());
}

rt::Ref<rt::String> UIInput::get_defaultText()
{
    EnsureInitialized();
    return placeholder;
}

void UIInput::set_defaultText(rt::Ref<rt::String> value)
{
    // `Initialize` takes the placeholder from the label's text, so it has to run first or it would
    // later overwrite the value set here.
    EnsureInitialized();
    placeholder = value;
    RefreshLabel();
}

rt::Ref<rt::String> UIInput::get_value()
{
    EnsureInitialized();
    return storedValue;
}

void UIInput::set_value(rt::Ref<rt::String> value)
{
    EnsureInitialized();
    drawStart = 0;
    value = ValidateText(value);
    // This comes before the test for an unchanged value because a refused character leaves
    // `storedValue` as it was while the keyboard still shows it. With an integer filter and a
    // value of "12", a keyboard text of "12a" validates to "12", which is then written back to the
    // keyboard. Text accepted as typed equals the cached one and is not sent back.
    if (get_isSelected() && bool(keyboard) && !rt::StringEquals(cachedKeyboardText.get(), value.get()))
    {
        keyboard->set_text(value);
        cachedKeyboardText = value;
    }
    if (rt::StringEquals(storedValue.get(), value.get()))
        return;
    storedValue = value;
    // A value set from code before `Start` must not be replaced by the saved one.
    loadSavedValue = false;
    // While the field is being edited only the caret moves to the end; saving waits for `Submit`.
    // A value set on an unselected field is saved at once.
    if (get_isSelected())
        selectionStartIndex = selectionEndIndex = value->Length();
    else
        SaveToPrefs(value);
    RefreshLabel();
    RaiseChange();
}

bool UIInput::get_isSelected() { return selection.get() == this; }

void UIInput::set_isSelected(bool value)
{
    if (value)
        UICamera::SetSelectedObject(get_gameObject());
    else if (get_isSelected())
        UICamera::SetSelectedObject(nullptr);
}

bool UIInput::get_inputHidden()
{
    // With hidden input the field edits at its own caret and the keyboard only signals keystrokes.
    // Multi-line labels and passwords do not qualify, so there the keyboard edits the whole text.
    return hideInput && Alive(label.get()) && !label->GetMultiline() && entryKind != Password;
}

int32_t UIInput::get_cursorPosition()
{
    const int32_t length = get_value()->Length();
    if (bool(keyboard) && !get_inputHidden())
        return length;
    return get_isSelected() ? selectionEndIndex : length;
}

void UIInput::set_cursorPosition(int32_t value)
{
    if (!get_isSelected() || (bool(keyboard) && !get_inputHidden()))
        return;
    selectionEndIndex = value;
    RefreshLabel();
}

int32_t UIInput::get_selectionStart()
{
    // While the keyboard edits the whole text, the reported range runs from 0 to the length, and
    // the setters ignore what they are given.
    if (bool(keyboard) && !get_inputHidden())
        return 0;
    return get_isSelected() ? selectionStartIndex : get_value()->Length();
}

void UIInput::set_selectionStart(int32_t value)
{
    if (!get_isSelected() || (bool(keyboard) && !get_inputHidden()))
        return;
    selectionStartIndex = value;
    RefreshLabel();
}

// ---- [Editing] ----

rt::Ref<rt::String> UIInput::TextBeforeSelection()
{
    const std::u16string_view text = View(storedValue);
    // The two indices are in no fixed order: `selectionStartIndex` is the anchor and
    // `selectionEndIndex` the moving caret, so a selection made leftwards has its start above its
    // end.
    const int32_t end = std::min(selectionStartIndex, selectionEndIndex);
    if (text.empty() || end < 0)
        return sys::Str::Empty();
    return Str(text.substr(0, size_t(std::min<int32_t>(end, int32_t(text.size())))));
}

rt::Ref<rt::String> UIInput::TextAfterSelection()
{
    const std::u16string_view text = View(storedValue);
    const int32_t end = std::max(selectionStartIndex, selectionEndIndex);
    if (text.empty() || end >= int32_t(text.size()))
        return sys::Str::Empty();
    return Str(text.substr(size_t(std::max(end, 0))));
}

rt::Ref<rt::String> UIInput::SelectedText()
{
    const std::u16string_view text = View(storedValue);
    if (text.empty() || selectionStartIndex == selectionEndIndex)
        return sys::Str::Empty();
    const int32_t length = int32_t(text.size());
    // Clamping both ends keeps the cut inside the text even when an index lies outside it.
    const int32_t from = std::clamp(std::min(selectionStartIndex, selectionEndIndex), 0, length);
    const int32_t to = std::clamp(std::max(selectionStartIndex, selectionEndIndex), 0, length);
    return Str(text.substr(size_t(from), size_t(to - from)));
}

void UIInput::Insert(rt::Ref<rt::String> text)
{
    // Both sides are copied before `storedValue` changes. An empty `text` just removes the
    // selection, which is how `Backspace`, `DeleteForward` and `Cut` delete.
    rt::Ref<rt::String> left = TextBeforeSelection();
    rt::Ref<rt::String> right = TextAfterSelection();
    std::u16string buffer(left->View());
    Appender{this, buffer}.Run(View(text), characterLimit, right->Length(), true);
    // Taken before the right part is added, so the caret lands just after the inserted text and
    // any selection is gone.
    selectionStartIndex = selectionEndIndex = int32_t(buffer.size());
    // The right part passes the rules again because its position has changed: with an integer
    // filter, typing "1" in front of "-5" gives "15", since the minus is no longer first. No limit
    // is needed, as its length was already reserved above.
    Appender{this, buffer}.Run(right->View(), 0, 0, false);
    storedValue = Str(buffer);
    RefreshLabel();
    RaiseChange();
}

void UIInput::Backspace()
{
    const std::u16string_view text = View(storedValue);
    if (text.empty())
        return;
    // Without a selection, the character before the caret is selected first and then removed like
    // any selection. With one, only the selection goes.
    if (selectionStartIndex == selectionEndIndex)
    {
        if (selectionStartIndex < 1)
            return;
        selectionEndIndex = StepBack(text, selectionEndIndex);
    }
    Insert(sys::Str::Empty());
}

void UIInput::DeleteForward()
{
    const std::u16string_view text = View(storedValue);
    if (selectionStartIndex == selectionEndIndex)
    {
        if (selectionEndIndex >= int32_t(text.size()))
            return;
        selectionEndIndex = StepForward(text, selectionEndIndex);
    }
    Insert(sys::Str::Empty());
}

void UIInput::SelectAll()
{
    selectionStartIndex = 0;
    selectionEndIndex = get_value()->Length();
    RefreshLabel();
}

rt::Ref<OlvexEngine::TextEditingState> UIInput::EditingState()
{
    if (!editing)
        editing = rt::New<OlvexEngine::TextEditingState>();
    return editing;
}

void UIInput::Copy()
{
    rt::Ref<OlvexEngine::TextEditingState> state = EditingState();
    state->set_text(get_value());
    // The editing state is shared by the fields, so the flag is set on each copy; otherwise the
    // setting of the last field that copied would remain.
    state->copyDisabled = entryKind == Password;
    state->set_cursorIndex(selectionStartIndex);
    state->set_selectIndex(selectionEndIndex);
    state->Copy();
}

void UIInput::Cut()
{
    // `Copy` has copying disabled for a password, so going on would delete the selection without
    // keeping it anywhere.
    if (entryKind == Password || selectionStartIndex == selectionEndIndex)
        return;
    Copy();
    Insert(sys::Str::Empty());
}

void UIInput::Paste()
{
    // The editing state reads the buffer and joins its lines for a single-line label; what it
    // leaves replaces the selection through the field's own rules.
    rt::Ref<OlvexEngine::TextEditingState> state = EditingState();
    // The state starts empty, so after `Paste` it holds only the pasted text and not that of an
    // earlier copy.
    state->set_text(sys::Str::Empty());
    state->multiline = Alive(label.get()) && label->GetMultiline();
    if (state->Paste())
        Insert(state->get_text());
}

void UIInput::Submit()
{
    if (!UITools::GetActive(this))
        return;
    EnsureInitialized();
    // A live `current` means that some field's listeners are already running. A submit made from
    // inside one runs no listeners but still saves below.
    if (!Alive(current.get()))
    {
        current = rt::Ref<UIInput>(this);
        // `current` has to be cleared when a listener throws too, or later submits and changes
        // would find it set and skip their listeners.
        try
        {
            EventDelegate::RunAll(onSubmit.get());
        }
        catch (...)
        {
            current = nullptr;
            throw;
        }
        current = nullptr;
    }
    // Read after the listeners have run, so a value they changed is the one saved. If one throws,
    // nothing is saved.
    SaveToPrefs(storedValue);
}

void UIInput::RaiseChange()
{
    // A listener that changes a field's value comes back here with `current` set and stops, so a
    // change handler that corrects its own field does not call itself without end.
    if (Alive(current.get()) || !EventDelegate::AnyRunnable(onChange.get()))
        return;
    current = rt::Ref<UIInput>(this);
    try
    {
        EventDelegate::RunAll(onChange.get());
    }
    catch (...)
    {
        current = nullptr;
        throw;
    }
    current = nullptr;
}

// ---- [Label and caret] ----

void UIInput::Initialize()
{
    if (!needsInit || !Alive(label.get()))
        return;
    // Cleared before `RefreshLabel` below, which asks for initialisation itself and would
    // otherwise come back into this method.
    needsInit = false;
    // The label's own text and colour become the placeholder and its colour, so they must be read
    // before the first refresh writes the field's text over them.
    placeholder = label->GetText();
    defaultColor = label->GetColor();
    label->SetMarkupEnabled(false);
    if (label->alignment == UILabel::Justified)
    {
        label->SetAlignment(UILabel::Left);
        OlvexEngine::Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(IT::kInputJustifiedLabel)),
                                       rt::Ref<OlvexEngine::Object>(this));
    }
    // Kept because scrolling a long line changes the label's pivot, and `RestoreLabelPivot` needs
    // the original to return to.
    labelPivot = label->GetPivot();
    RefreshLabel();
}

void UIInput::PivotLeft()
{
    // Only the horizontal part changes, so the vertical alignment stays: 0 holds the text at its
    // left edge, and 1 in `PivotRight` holds it at its right edge.
    const Vector2 offset = UIMathUtil::PivotToOffset(labelPivot);
    label->SetPivot(UIMathUtil::OffsetToPivot(Vector2(0.0f, offset.y)));
}

void UIInput::PivotRight()
{
    const Vector2 offset = UIMathUtil::PivotToOffset(labelPivot);
    label->SetPivot(UIMathUtil::OffsetToPivot(Vector2(1.0f, offset.y)));
}

void UIInput::RestoreLabelPivot()
{
    if (Alive(label.get()) && label->GetPivot() != labelPivot)
        label->SetPivot(labelPivot);
}

rt::Ref<UITextureWidget> UIInput::ReadyWidget(rt::Ref<UITextureWidget> widget, const char* name)
{
    if (!Alive(widget.get()))
    {
        widget = UITools::AddWidgetChild<UITextureWidget>(label->get_gameObject());
        widget->get_gameObject()->set_name(rt::NewStringUtf8(name));
        widget->fillsGeometry = false; // the label fills it with the caret or the selection
        widget->SetMainTexture(blankTexture);
        widget->SetPivot(label->GetPivot());
        widget->SetAnchorTarget(label->get_transform());
        return widget;
    }
    // `Cleanup` destroys the texture but keeps the widgets, so one that is used again needs the
    // new texture, and also the pivot the label has now. The caller must have created
    // `blankTexture` beforehand.
    widget->SetPivot(label->GetPivot());
    widget->SetMainTexture(blankTexture);
    widget->MarkChanged();
    widget->set_enabled(true);
    return widget;
}

void UIInput::RefreshLabel()
{
    if (!Alive(label.get()))
        return;
    EnsureInitialized();
    const bool selected = get_isSelected();
    rt::Ref<rt::String> ime = CompositionText();
    // A composition in progress counts as text, so the field does not look empty while the player
    // composes the first character.
    const bool empty = storedValue->Length() == 0 && sys::Str::IsNullOrEmpty(ime);
    label->SetColor(empty && !selected ? defaultColor : activeTextColor);
    std::u16string shown;
    if (empty)
    {
        if (!selected)
            shown = View(placeholder);
        RestoreLabelPivot();
    }
    else
    {
        if (entryKind == Password)
        {
            const char16_t* mask = IT::kInputPasswordMask;
            rt::Ref<UIFont> font = label->GetBitmapFont();
            // A font that is not dynamic may lack a glyph for code 42, in which case the
            // alternative mask is used.
            if (Alive(font.get()) && !font->IsDynamic())
            {
                BitmapFontData* glyphs = font->GetGlyphData();
                if (glyphs != nullptr && glyphs->HasGlyphs() && glyphs->FindGlyph(42) == nullptr)
                    mask = IT::kInputPasswordMaskAlt;
            }
            // The mask is repeated once per UTF-16 unit, the same unit the selection indices count
            // in.
            for (int32_t i = 0; i < storedValue->Length(); ++i)
                shown.append(mask);
        }
        else
            shown = View(storedValue);
        const int32_t p = selected ? std::min<int32_t>(int32_t(shown.size()), get_cursorPosition()) : 0;
        // The composition is shown at the caret only; `storedValue` does not hold it until it
        // arrives as typed text.
        if (selected && !sys::Str::IsNullOrEmpty(ime))
            shown.insert(size_t(std::max(p, 0)), View(ime));
        if (selected && label->overflowMethod == UILabel::ClipContent && label->maxLines == 1)
        {
            // `n` is how many leading characters must go for the end of the line to fit. For 30
            // equally wide characters with room for 10, `n` is 20. A caret at 30 scrolls
            // `drawStart` to 20; moving it back to 15 puts it left of the window, so `drawStart`
            // becomes 15.
            const int32_t n = label->CharsToDropToFit(Str(shown).get());
            if (n == 0)
            {
                drawStart = 0;
                RestoreLabelPivot();
            }
            else if (p < drawStart)
            {
                drawStart = p;
                PivotLeft();
            }
            else if (n < drawStart)
            {
                // After a deletion the window would reach past the end of the text and leave a
                // gap, so it moves back to the last full window.
                drawStart = n;
                PivotLeft();
            }
            else
            {
                // `m` is the same measure for the text up to the caret. Continuing the example
                // with `drawStart` at 15, a caret at 22 gives 12, so it is still in view and
                // nothing moves; a caret at 28 gives 18 and scrolls right.
                const int32_t m = label->CharsToDropToFit(Str(std::u16string_view(shown).substr(0, size_t(std::max(p, 0)))).get());
                if (m > drawStart)
                {
                    drawStart = m;
                    PivotRight();
                }
            }
            if (drawStart != 0)
                shown.erase(0, size_t(std::min<int32_t>(drawStart, int32_t(shown.size()))));
        }
        else
        {
            drawStart = 0;
            RestoreLabelPivot();
        }
    }
    label->SetText(Str(shown));
    // The label keeps its text, but without focus the caret, highlight and their texture are not
    // needed.
    if (!selected)
    {
        Cleanup();
        return;
    }
    // A keyboard editing the whole text types at its end, and the shell's keyboard draws no text
    // line of its own: the caret stands at the end, so the player sees where the typing goes.
    const bool keyboardEdits = bool(keyboard) && !get_inputHidden();
    // The label counts from the first character it was given, so index 17 with `drawStart` 15
    // becomes 2. While the keyboard edits the whole text, both indices are the same and no
    // highlight is drawn.
    const int32_t s = (keyboardEdits ? get_cursorPosition() : selectionStartIndex) - drawStart;
    const int32_t e = (keyboardEdits ? get_cursorPosition() : selectionEndIndex) - drawStart;
    // One white texture serves both widgets; their colours are passed to `FillCaretAndSelection`.
    if (!Alive(blankTexture.get()))
    {
        blankTexture = rt::New<OlvexEngine::Texture2D>(2, 2, 5, false);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x)
                blankTexture->SetPixel(x, y, Color(1, 1, 1, 1));
        blankTexture->Apply();
    }
    if (s != e)
        highlightWidget = ReadyWidget(highlightWidget, IT::kInputHighlightName);
    caret = ReadyWidget(caret, IT::kInputCaretName);
    if (s != e)
    {
        label->FillCaretAndSelection(s, e, caret->geometry.get(), highlightWidget->geometry.get(), caretColor,
                                     selectionColor);
        // A selection that produces no vertices leaves the highlight off.
        highlightWidget->set_enabled(highlightWidget->geometry->HasVertices());
    }
    else
    {
        label->FillCaretAndSelection(s, e, caret->geometry.get(), nullptr, caretColor, selectionColor);
        if (Alive(highlightWidget.get()))
            highlightWidget->set_enabled(false);
    }
    // Each refresh enables the caret and restarts its blink, so it stays visible for half a second
    // after an edit or a move.
    nextBlinkTime = OlvexEngine::Time::get_unscaledTime() + 0.5f;
    lastAlpha = label->effectiveAlpha;
}

void UIInput::Cleanup()
{
    if (Alive(highlightWidget.get()))
        highlightWidget->set_enabled(false);
    if (Alive(caret.get()))
        caret->set_enabled(false);
    if (Alive(blankTexture.get()))
    {
        UITools::DestroyObjectSafe(blankTexture);
        blankTexture = nullptr;
    }
}

// ---- [Selection, keyboard and keys] ----

void UIInput::Start()
{
    // A tab target stored by the older format becomes key navigation down to it, unless the
    // object already navigates by keys.
    if (Alive(legacyTabTarget.get()))
    {
        if (!Alive(get_gameObject()->GetComponent<UIKeyFocusNav>().get()))
            get_gameObject()->AddComponent<UIKeyFocusNav>()->downTarget = legacyTabTarget;
        legacyTabTarget = nullptr;
    }
    // A value set before `Start` has turned `loadSavedValue` off and so wins over the saved one.
    // Without loading, the stored text still goes through `set_value`, which applies the filter
    // and the limit.
    if (loadSavedValue && !sys::Str::IsNullOrEmpty(savePrefKey))
        LoadValue();
    else
        set_value(sys::Str::Replace(storedValue, Str(IT::kInputEscapedLineBreak), Str(u"\n")));
}

void UIInput::OnDisable()
{
    Cleanup();
    // A field that goes (its panel closed, its scene left) while it owns the keyboard takes the
    // keyboard with it: no keyboard is left up editing nothing, taking the keys meant for the screen.
    if (get_isSelected())
    {
        waitingForKeyboard = false;
        if (bool(keyboard))
            keyboard->set_active(false);
        keyboard = nullptr;
        selection = nullptr;
    }
}

void UIInput::OnSelect(bool isSelected)
{
    if (isSelected)
    {
        selection = rt::Ref<UIInput>(this);
        UICamera::textInputFocused = true;
        EnsureInitialized();
        // Editing does not begin here: `Update` starts it once the frame count has moved on.
        // Without a live label or on an inactive object no start is noted.
        if (Alive(label.get()) && UITools::GetActive(this))
            selectFrame = OlvexEngine::Time::get_frameCount();
        return;
    }
    EnsureInitialized();
    if (Alive(label.get()) && UITools::GetActive(this))
    {
        waitingForKeyboard = false;
        if (bool(keyboard))
            keyboard->set_active(false);
        keyboard = nullptr;
        Input::set_imeCompositionMode(0);
        RestoreLabelPivot();
    }
    // Another field may already have taken the focus, so only this field's own claim is cleared.
    // It has to happen before the refresh, which draws the placeholder and removes the caret only
    // for an unselected field.
    if (get_isSelected())
        selection = nullptr;
    RefreshLabel();
}

void UIInput::BeginEditing()
{
    selectFrame = -1;
    selectionEndIndex = get_value()->Length();
    drawStart = 0;
    // The caret goes to the end; an anchor at 0 selects the whole text, so the next typed
    // character replaces it.
    selectionStartIndex = selectAllOnFocus ? 0 : selectionEndIndex;
    label->SetColor(activeTextColor);
    if (OnHandheld())
    {
        rt::Ref<rt::String> text;
        int32_t kind = keyboardKind;
        // With hidden input the keyboard holds just a marker, and `ProcessKeyboard` reads
        // keystrokes from how it changes.
        if (get_inputHidden())
        {
            OlvexEngine::TouchScreenKeyboard::set_hideInput(true);
            text = Str(IT::kInputKeyboardMarker);
        }
        else
        {
            OlvexEngine::TouchScreenKeyboard::set_hideInput(false);
            if (entryKind == Password)
                kind = 0;
            // The keyboard gets the whole text to edit, so the field's own selection collapses to
            // the end.
            text = storedValue;
            selectionStartIndex = selectionEndIndex;
        }
        // The keyboard may not be active at once. Without this flag `ProcessKeyboard` would take
        // one that is still opening for a closed one, submit and drop the focus.
        waitingForKeyboard = true;
        const auto type = OlvexEngine::TouchScreenKeyboardType(kind);
        if (entryKind == Password)
            keyboard = OlvexEngine::TouchScreenKeyboard::Open(text, type, false, false, true);
        else
            keyboard = OlvexEngine::TouchScreenKeyboard::Open(
                text, type, !get_inputHidden() && entryKind == AutoCorrect, label->GetMultiline() && !hideInput, false,
                false, placeholder);
    }
    else
    {
        Vector3 at = (*label->GetWorldCornerPoints())[0];
        rt::Ref<OlvexEngine::Camera> camera =
            Alive(UICamera::processingCamera.get()) ? UICamera::processingCamera->GetCamera() : nullptr;
        if (Alive(camera.get()))
            at = camera->WorldToScreenPoint(at);
        // The composition position counts from the top of the screen and the projected point from
        // the bottom: on a screen 1080 high, a y of 200 becomes 880.
        at.y = float(OlvexEngine::Screen::get_height()) - at.y;
        Input::set_imeCompositionMode(1);
        Input::set_compositionCursorPos(Vector2(at.x, at.y));
    }
    RefreshLabel();
}

void UIInput::ProcessKeyboard()
{
    rt::Ref<rt::String> typed = keyboard->get_text();
    if (get_inputHidden())
    {
        rt::Ref<rt::String> marker = Str(IT::kInputKeyboardMarker);
        if (!rt::StringEquals(typed.get(), marker.get()))
        {
            // An empty text means the marker was deleted, which stands for a backspace. Otherwise
            // the first unit is skipped as the marker and the rest is inserted: marker plus "a"
            // inserts "a". Putting the marker back readies the keyboard for the next keystroke.
            if (sys::Str::IsNullOrEmpty(typed))
                Backspace();
            else
                Insert(sys::Str::Substring(typed, 1));
            keyboard->set_text(marker);
        }
    }
    else if (!rt::StringEquals(typed.get(), cachedKeyboardText.get()))
    {
        // Stored before `set_value`, which compares against it to see whether the rules changed
        // the text and the keyboard needs correcting.
        cachedKeyboardText = typed;
        set_value(typed);
    }
    if (keyboard->get_done() || !keyboard->get_active())
    {
        // A cancelled keyboard does not submit, but the text already taken over stays in the
        // field. In both cases the focus is given up.
        if (!keyboard->get_wasCanceled())
            Submit();
        keyboard = nullptr;
        set_isSelected(false);
        cachedKeyboardText = sys::Str::Empty();
    }
}

bool UIInput::ProcessEditingKeys()
{
    const bool control = UICamera::KeyHeld(kKeyLeftControl) || UICamera::KeyHeld(kKeyRightControl);
    const bool shift = UICamera::KeyHeld(kKeyLeftShift) || UICamera::KeyHeld(kKeyRightShift);
    if (control)
    {
        // With Control held, only these four shortcuts are looked at; Backspace and the caret keys
        // below are not reached.
        if (UICamera::KeyDown('a'))
            SelectAll();
        else if (UICamera::KeyDown('c'))
            Copy();
        else if (UICamera::KeyDown('x'))
            Cut();
        else if (UICamera::KeyDown('v'))
            Paste();
        else
            return false;
        return true;
    }
    if (UICamera::KeyDown(kKeyBackspace))
    {
        Backspace();
        return true;
    }
    if (UICamera::KeyDown(kKeyDelete))
    {
        DeleteForward();
        return true;
    }
    const std::u16string_view text = View(storedValue);
    int32_t to = selectionEndIndex;
    if (UICamera::KeyDown(kKeyLeft))
        to = StepBack(text, selectionEndIndex);
    else if (UICamera::KeyDown(kKeyRight))
        to = StepForward(text, selectionEndIndex);
    else if (UICamera::KeyDown(kKeyHome))
        to = 0;
    else if (UICamera::KeyDown(kKeyEnd))
        to = int32_t(text.size());
    else
        return false;
    selectionEndIndex = to;
    // Shift leaves the anchor in place, so the selection grows or shrinks. Without it the anchor
    // follows the caret: with 2 to 6 selected and the caret at 6, Left puts both at 5.
    if (!shift)
        selectionStartIndex = to;
    RefreshLabel();
    return true;
}

void UIInput::ProcessTypedInput()
{
    ProcessEditingKeys();
    rt::Ref<rt::String> ime = CompositionText();
    rt::Ref<rt::String> typed = TypedText();
    // While a composition is open, typed text is held off, as the label already shows the
    // composition.
    if (sys::Str::IsNullOrEmpty(ime) && !sys::Str::IsNullOrEmpty(typed))
    {
        std::u16string kept;
        for (char16_t c : typed->View())
            if (c >= 32 && !(c >= 0xF700 && c <= 0xF703))
                kept.push_back(c);
        if (!kept.empty())
            Insert(Str(kept)); // in one call, so a typed surrogate pair arrives whole
    }
    // The refresh and the change listeners run only when the composition differs from the one seen
    // last, not on each frame it stays open.
    if (View(ime) != View(lastComposition))
    {
        selectionEndIndex = View(ime).empty() ? selectionStartIndex : storedValue->Length() + ime->Length();
        lastComposition = ime;
        RefreshLabel();
        RaiseChange();
    }
}

void UIInput::ProcessReturnKey()
{
    if (!UICamera::KeyDown(kKeyReturn) && !UICamera::KeyDown(kKeyEnter))
        return;
    const bool control = UICamera::KeyHeld(kKeyLeftControl) || UICamera::KeyHeld(kKeyRightControl);
    // `NewLine` adds a line break in any case. `Default` does so only on a multi-line label that
    // does not clip, without Control and without a filter; otherwise Return submits.
    const bool newLine = returnKeyAction == int32_t(ReturnKeyAction::NewLine) ||
                         (returnKeyAction == int32_t(ReturnKeyAction::Default) && Alive(label.get()) && label->GetMultiline() && !control &&
                          label->overflowMethod != UILabel::ClipContent && characterFilter == None);
    if (newLine)
    {
        Insert(Str(u"\n"));
        return;
    }
    // Set around `Submit`, so `onSubmit` listeners can see that the Return key caused it. The key
    // is cleared afterwards.
    UICamera::inputScheme = UICamera::Controller;
    UICamera::activeKey = kKeyReturn;
    Submit();
    UICamera::activeKey = 0;
}

void UIInput::Update()
{
    if (!get_isSelected())
        return;
    EnsureInitialized();
    if (waitingForKeyboard)
    {
        if (bool(keyboard) && !keyboard->get_active())
            return;
        waitingForKeyboard = false;
    }
    if (selectFrame != -1 && selectFrame != OlvexEngine::Time::get_frameCount())
    {
        BeginEditing();
        // Text typed in the very frame editing starts goes on to be processed; without any, the
        // field waits for the next update.
        if (sys::Str::IsNullOrEmpty(TypedText()))
            return;
    }
    if (bool(keyboard))
    {
        ProcessKeyboard();
        // `ProcessKeyboard` gives up the focus when the keyboard closes, and nothing below applies
        // then.
        if (!get_isSelected())
            return;
    }
    else
        ProcessTypedInput();
    if (Alive(caret.get()) && nextBlinkTime < OlvexEngine::Time::get_unscaledTime())
    {
        nextBlinkTime = OlvexEngine::Time::get_unscaledTime() + 0.5f;
        caret->set_enabled(!caret->get_enabled());
    }
    // Caret and highlight are filled only in `RefreshLabel`, so a change in the label's alpha
    // reaches them through another refresh.
    if (get_isSelected() && Alive(label.get()) && label->effectiveAlpha != lastAlpha)
        RefreshLabel();
    // Asked again because a listener run by the steps above may have moved the focus away.
    if (get_isSelected())
        ProcessReturnKey();
}

int32_t UIInput::CharacterUnderPointer()
{
    rt::Ref<UIAnchoredRect::Points> corners = label->GetWorldCornerPoints();
    // Three corners of the label span its plane, so the hit is found for a tilted label as well. A
    // ray that misses the plane gives index 0.
    const OlvexEngine::Plane plane((*corners)[0], (*corners)[1], (*corners)[2]);
    const OlvexEngine::Ray ray = UICamera::GetPointerRay();
    float distance = 0.0f;
    if (!plane.IntersectRay(ray, distance))
        return 0;
    // The label counts from the first character shown: with `drawStart` 15, a hit on its index 4
    // means 19 in the stored text.
    return drawStart + label->GetCharacterAtPosition(ray.PointAt(distance), false);
}

void UIInput::OnPress(bool isPressed)
{
    // A press on a field without the focus does not place the caret, and input other than mouse or
    // touch is ignored.
    if (!isPressed || !get_isSelected() || !Alive(label.get()) ||
        (UICamera::inputScheme != UICamera::Mouse && UICamera::inputScheme != UICamera::Touch))
        return;
    selectionEndIndex = CharacterUnderPointer();
    // With Shift held the anchor stays, so the press extends the selection to the pointer.
    if (!UICamera::KeyHeld(kKeyLeftShift) && !UICamera::KeyHeld(kKeyRightShift))
        selectionStartIndex = selectionEndIndex;
    RefreshLabel();
}

void UIInput::OnDrag(Vector2)
{
    if (!Alive(label.get()) || (UICamera::inputScheme != UICamera::Mouse && UICamera::inputScheme != UICamera::Touch))
        return;
    // Only the caret follows the pointer; the anchor stays where the press put it, so dragging
    // selects the text between them.
    selectionEndIndex = CharacterUnderPointer();
    RefreshLabel();
}

// ---- [Saved value] ----

bool UIInput::MayPersist()
{
    if (sys::Str::IsNullOrEmpty(savePrefKey))
        return false;
    if (entryKind != Password)
        return true;
    // A password in the clear in the preferences is a fault, whatever the scene asks.
    if (!passwordKeyWarned)
    {
        // Each load and save asks this method, so the flag keeps the warning from repeating.
        passwordKeyWarned = true;
        OlvexEngine::Debug::LogWarning(
            rt::Ref<rt::Object>(sys::Str::Concat({rt::NewStringUtf8(IT::kInputPasswordNotSaved), UITools::HierarchyPath(get_gameObject())})),
            rt::Ref<OlvexEngine::Object>(this));
    }
    return false;
}

void UIInput::SaveToPrefs(rt::Ref<rt::String> text)
{
    if (!MayPersist())
        return;
    // An empty text removes the key, so the next `LoadValue` finds none and falls back to the
    // field's initial text.
    if (sys::Str::IsNullOrEmpty(text))
        OlvexEngine::PlayerPrefs::DeleteKey(savePrefKey);
    else
        OlvexEngine::PlayerPrefs::SetString(savePrefKey, text);
}

void UIInput::LoadValue()
{
    if (!MayPersist())
        return;
    // Read before `storedValue` is cleared on the next line, as it supplies the text used when no
    // key exists.
    rt::Ref<rt::String> fallback = sys::Str::Replace(storedValue, Str(IT::kInputEscapedLineBreak), Str(u"\n"));
    // Emptied so that `set_value` sees a difference even when the saved text equals the initial
    // one; otherwise it would return before refreshing the label and raising the change.
    storedValue = sys::Str::Empty();
    set_value(OlvexEngine::PlayerPrefs::HasKey(savePrefKey) ? OlvexEngine::PlayerPrefs::GetString(savePrefKey) : fallback);
}

// ---- [Registration] ----

OLX_REGISTER(UIInput, "", rt::kGameImageName)
{
    c.field("label", &UIInput::label, rt::Public);
    c.field("entryKind", &UIInput::entryKind, rt::Public);
    c.field("returnKeyAction", &UIInput::returnKeyAction, rt::Public);
    c.field("keyboardKind", &UIInput::keyboardKind, rt::Public);
    c.field("hideInput", &UIInput::hideInput, rt::Public);
    c.field("characterFilter", &UIInput::characterFilter, rt::Public);
    c.field("characterLimit", &UIInput::characterLimit, rt::Public);
    c.field("savePrefKey", &UIInput::savePrefKey, rt::Public);
    c.field("legacyTabTarget", &UIInput::legacyTabTarget, rt::Public);
    c.field("activeTextColor", &UIInput::activeTextColor, rt::Public);
    c.field("caretColor", &UIInput::caretColor, rt::Public);
    c.field("selectionColor", &UIInput::selectionColor, rt::Public);
    c.field("onSubmit", &UIInput::onSubmit, rt::Public);
    c.field("onChange", &UIInput::onChange, rt::Public);
    // Registers the raw text; the `value` property below goes through `set_value`, which applies
    // the rules, refreshes the label and notifies.
    c.field("storedValue", &UIInput::storedValue);
    c.ctor(&UIInput::ctor);
    c.method("Start", &UIInput::Start);
    c.method("Update", &UIInput::Update);
    c.method("OnDisable", &UIInput::OnDisable);
    c.method("OnSelect", &UIInput::OnSelect);
    c.method("OnPress", &UIInput::OnPress);
    c.method("OnDrag", &UIInput::OnDrag);
    c.method("Submit", &UIInput::Submit);
    c.method("RemoveFocus", &UIInput::RemoveFocus);
    c.property("value", &UIInput::get_value, &UIInput::set_value);
    c.property("defaultText", &UIInput::get_defaultText, &UIInput::set_defaultText);
    c.property("isSelected", &UIInput::get_isSelected, &UIInput::set_isSelected);
}

OLX_REGISTER(UIInputGuiRelay, "", rt::kGameImageName) {}
