// The text field: filters keystroke by keystroke, the character limit, surrogate pairs, the
// hidden-input keyboard marker, Return, Backspace, password masks, copy and paste through the
// engine's copy buffer, the saved value, and text from outside (long pastes, broken pairs).
#include "Classes/Keyboard/TouchScreenKeyboard.h"
#include "Classes/Keyboard/TouchScreenKeyboardCalls.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Buttons/UIKeys.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Objects/Managers/ApplicationFolders.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"

#include <set>
#include <string>

namespace toolkit_test
{
namespace
{
// The on-screen keyboard as the field sees it, played by the test.
struct FakeKeyboard
{
    // Set when a keyboard is constructed and cleared only when the whole struct is reset, so it
    // tells whether a field has opened one since then. The active flag below follows what the
    // field writes.
    bool open = false;
    bool active = false;
    bool done = false;
    bool canceled = false;
    bool hideInput = false;
    bool secure = false;
    std::u16string text;
    // Kept apart from text, which later writes replace, so a test can still see what the field
    // passed at the opening.
    std::u16string openedWith;
    int opens = 0;
};
// One instance serves every keyboard object, so a second keyboard overwrites the state of the
// first. Tests play the user by writing to it between frames.
FakeKeyboard s_Keyboard;

// Stands in for the native constructor. It leaves done and canceled as they were, so a test that
// ends one keyboard and opens another must reset s_Keyboard in between.
void KeyboardConstruct(OlvexEngine::TouchScreenKeyboard* self,
                       OlvexEngine::TouchScreenKeyboard_InternalConstructorHelperArguments* args, rt::String* text,
                       rt::String*)
{
    // A non-null handle to static storage: nothing is allocated, and the destroy stub only has to
    // null the pointer.
    self->nativePtr = &s_Keyboard;
    s_Keyboard.open = s_Keyboard.active = true;
    s_Keyboard.secure = args->secure != 0;
    s_Keyboard.text = s_Keyboard.openedWith = text ? std::u16string(text->View()) : u"";
    ++s_Keyboard.opens;
}
// Leaves s_Keyboard itself alone, so a test can read active and the other flags after the field
// has dropped its keyboard.
void KeyboardDestroy(OlvexEngine::TouchScreenKeyboard* self) { self->nativePtr = nullptr; }
rt::String* KeyboardText(OlvexEngine::TouchScreenKeyboard*) { return rt::NewString(s_Keyboard.text); }
void KeyboardSetText(OlvexEngine::TouchScreenKeyboard*, rt::String* value)
{
    s_Keyboard.text = value ? std::u16string(value->View()) : u"";
}
void KeyboardHideInput(bool value) { s_Keyboard.hideInput = value; }
bool KeyboardActive(OlvexEngine::TouchScreenKeyboard*) { return s_Keyboard.active; }
void KeyboardSetActive(OlvexEngine::TouchScreenKeyboard*, bool value) { s_Keyboard.active = value; }
bool KeyboardDone(OlvexEngine::TouchScreenKeyboard*) { return s_Keyboard.done; }
bool KeyboardCanceled(OlvexEngine::TouchScreenKeyboard*) { return s_Keyboard.canceled; }

// Takes UTF-16 units, so a test can place a lone surrogate half on the buffer.
void SetCopyBuffer(const std::u16string& text) { OlvexEngine::GUIUtility::set_systemCopyBuffer(rt::NewString(text)); }

// Keys that go down in the coming frame. Nothing empties the set by itself: a test clears it after
// Frame(), or the same key would go down again in the next one.
std::set<int32_t> s_KeysDown;
std::set<int32_t> s_KeysHeld;
int s_Submits = 0;
int s_Changes = 0;

class InputField : public InteractionWorld
{
protected:
    void SetUp() override
    {
        InteractionWorld::SetUp();
        // The stubs must be in place before any field opens a keyboard, so they are registered
        // here, ahead of every test body.
        RegisterInternalCall(touch_screen_keyboard_calls::Constructor, &KeyboardConstruct);
        RegisterInternalCall(touch_screen_keyboard_calls::Destroy, &KeyboardDestroy);
        RegisterInternalCall(touch_screen_keyboard_calls::GetText, &KeyboardText);
        RegisterInternalCall(touch_screen_keyboard_calls::SetText, &KeyboardSetText);
        RegisterInternalCall(touch_screen_keyboard_calls::SetHideInput, &KeyboardHideInput);
        RegisterInternalCall(touch_screen_keyboard_calls::GetActive, &KeyboardActive);
        RegisterInternalCall(touch_screen_keyboard_calls::SetActive, &KeyboardSetActive);
        RegisterInternalCall(touch_screen_keyboard_calls::GetDone, &KeyboardDone);
        RegisterInternalCall(touch_screen_keyboard_calls::GetWasCanceled, &KeyboardCanceled);
        RegisterTextEditingInternalCalls();
        RegisterGUIStyleRecordInternalCalls();
        s_Keyboard = FakeKeyboard();
        s_KeysDown.clear();
        s_KeysHeld.clear();
        s_Submits = s_Changes = 0;
        UIInput::ResetStatics();
        // The delegates capture nothing and look the key up at each call, so a test changes the
        // keyboard state just by assigning the sets.
        UICamera::keyDownQuery = rt::MakeDelegate<bool(int32_t)>([](int32_t key) { return s_KeysDown.count(key) != 0; });
        UICamera::keyHeldQuery = rt::MakeDelegate<bool(int32_t)>([](int32_t key) { return s_KeysHeld.count(key) != 0; });
        // Starts with an empty buffer, so text left by an earlier test can't be pasted or mistaken
        // for a copy.
        SetSystemCopyBuffer("");
    }
    void TearDown() override
    {
        UIInput::ResetStatics();
        SetSystemCopyBuffer("");
        InteractionWorld::TearDown();
    }
    // A started field on a label showing "Name" (its placeholder); on a desktop platform unless told.
    rt::Ref<UIInput> Field(bool handheld = false, bool multiline = false)
    {
        // The label sits on a child object and is filled before the field is started, so the field
        // finds "Name" as its placeholder. The label also carries the multiline setting that the
        // Return key depends on.
        GO go = MakePanelObject("field");
        rt::Ref<UILabel> label = AddScript<UILabel>(MakeChild("label", go));
        label->SetText(S("Name"));
        label->SetMultiline(multiline);
        rt::Ref<UIInput> input = AddScript<UIInput>(go);
        input->label = label;
        // The counter is shared by all fields of a test, and setting up or editing may touch it.
        // Tests zero it just before the step they measure.
        EventDelegate::Add(input->onSubmit.get(), rt::MakeDelegate<void()>([] { ++s_Submits; }));
        EventDelegate::Add(input->onChange.get(), rt::MakeDelegate<void()>([] { ++s_Changes; }));
        // The query is static, so the last call of Field() decides the platform for every field of
        // the test. With no query set, the field behaves as on a handheld and opens the on-screen
        // keyboard.
        UIInput::platformQuery = handheld ? nullptr : rt::MakeDelegate<int32_t()>([] { return int32_t(2); });
        // Starts the field. Whatever a test sets on the returned field comes after its start, so a
        // stored key or tab target that is read at start needs a field built by hand.
        Frame();
        return input;
    }
    // Selected and past the frame of its selection (editing).
    void Focus(const rt::Ref<UIInput>& input)
    {
        // Selecting alone is not enough: the keyboard does not open in the frame of the selection,
        // so one more frame has to pass.
        UICamera::SetSelectedObject(input->get_gameObject());
        Frame();
    }
    static void Type(const rt::Ref<UIInput>& input, const char16_t* keys)
    {
        // Sends one UTF-16 unit per call, so a surrogate pair arrives as two inserts, high half
        // first. This is how the pair and limit cases reach the field in halves.
        for (const char16_t* k = keys; *k != 0; ++k)
            input->Insert(rt::NewString(std::u16string_view(k, 1)));
    }
    static std::u16string Value(const rt::Ref<UIInput>& input) { return std::u16string(input->get_value()->View()); }
    // Reads the label, which can differ from the value: it holds the mask for a password.
    static std::u16string Shown(const rt::Ref<UIInput>& input) { return std::u16string(input->label->GetText()->View()); }
};

// A tab target stored by the older format becomes key navigation down to it at start; an object
// that already navigates by keys keeps its own links. The stored target is cleared either way.
TEST_F(InputField, AStoredTabTargetBecomesKeyNavigationDownToIt)
{
    for (bool hadNavigation : {false, true})
    {
        SCOPED_TRACE(hadNavigation);
        GO go = MakeObject("field");
        GO next = MakeObject("next");
        rt::Ref<UIKeyFocusNav> own;
        if (hadNavigation)
            own = AddScript<UIKeyFocusNav>(go);
        rt::Ref<UIInput> input = AddScript<UIInput>(go);
        // Must be set before the frame below, as the conversion runs when the field starts.
        input->legacyTabTarget = next;
        Frame();
        rt::Ref<UIKeyFocusNav> nav = go->GetComponent<UIKeyFocusNav>();
        ASSERT_TRUE(OlvexEngine::Object::op_Implicit(nav.get()));
        // The count shows that an existing navigation component is reused and no second one is
        // added beside it.
        EXPECT_EQ(go->GetComponents<UIKeyFocusNav>()->Length(), 1);
        EXPECT_EQ(nav->downTarget.get(), hadNavigation ? nullptr : next.get());
        EXPECT_FALSE(OlvexEngine::Object::op_Implicit(input->legacyTabTarget.get()));
    }
}

TEST_F(InputField, FiltersDecideEveryKeystroke)
{
    struct Case
    {
        int32_t filter;
        const char16_t* keys;
        const char16_t* value;
    };
    // The minus counts only in front, so "-12-3" gives "-123", and Decimal also drops a second
    // dot. PersonName raises the first letter of each word and lets one space through, but the
    // letter after an apostrophe stays small. LowercaseAlphanumeric folds capitals instead of
    // dropping them.
    const Case cases[] = {
        {UIInput::Integer, u"-12-3", u"-123"},
        {UIInput::PersonName, u"john  o'neil", u"John O'neil"},
        {UIInput::LowercaseAlphanumeric, u"A b C - 1", u"abc1"},
        {UIInput::Decimal, u"-1.2.3-", u"-1.23"},
        {UIInput::Alphanumeric, u"a-B_9 ", u"aB9"},
        {UIInput::None, u"a-B_9 ", u"a-B_9 "},
    };
    for (const Case& c : cases)
    {
        // A new field for each case, because filters look at the text already entered. It is never
        // selected: Insert works without focus.
        rt::Ref<UIInput> input = Field();
        input->characterFilter = c.filter;
        Type(input, c.keys);
        EXPECT_EQ(Value(input), c.value) << "filter " << c.filter;
    }
}

TEST_F(InputField, AValidatorReplacesTheFilter)
{
    rt::Ref<UIInput> input = Field();
    input->characterFilter = UIInput::Integer;
    // Returning 0 drops the character. x and y arrive at positions 0 and 1 and pass, z arrives at
    // 2 and is refused. The Integer filter would have refused all three letters, so "xy" proves
    // that it no longer runs.
    input->onValidate = rt::MakeDelegate<char16_t(rt::Ref<rt::String>, int32_t, char16_t)>(
        [](rt::Ref<rt::String>, int32_t position, char16_t c) { return position < 2 ? c : char16_t(0); });
    Type(input, u"xyz");
    EXPECT_EQ(Value(input), u"xy");
}

TEST_F(InputField, TheCharacterLimitCutsValuesAndBlocksInsertsButNeverHalvesAPair)
{
    struct Case
    {
        const char16_t* given;
        const char16_t* stored;
    };
    // The limit counts UTF-16 units. "abcd" plus a pair is 6 units, and a cut at 5 would split the
    // pair, so the whole pair goes and 4 units remain. "abc" plus a pair is exactly 5 and stays.
    const Case cases[] = {
        {u"abcdefg", u"abcde"},
        {u"abcd\U0001F600", u"abcd"},
        {u"abc\U0001F600", u"abc\U0001F600"},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIInput> input = Field();
        input->characterLimit = 5;
        input->set_value(rt::NewString(c.given));
        EXPECT_EQ(Value(input), c.stored);
    }
    rt::Ref<UIInput> input = Field();
    input->characterLimit = 5;
    input->set_value(S("abcdefg"));
    Focus(input);
    // Puts the caret in the middle with nothing selected. The stored value is already "abcde", so
    // an insert here could only fit by pushing out the tail.
    input->set_selectionStart(2);
    input->set_selectionEnd(2);
    Type(input, u"xy");
    EXPECT_EQ(Value(input), u"abcde") << "a full field takes nothing, anywhere";
    // Leaves room for one unit. The high half on its own would fit, so the field has to know that
    // its partner can't follow.
    input->characterLimit = 6;
    Type(input, u"\U0001F600");
    EXPECT_EQ(Value(input), u"abcde") << "a pair that would not fit whole is not half inserted";
}

TEST_F(InputField, BackspaceRemovesOneUnitOrTheSelection)
{
    struct Case
    {
        const char16_t* value;
        int32_t start, end;
        const char16_t* left;
        int32_t caret;
    };
    // With no selection the caret steps back over one character, and a pair counts as one: caret 3
    // behind "a" and a pair goes to 1. At caret 0 nothing happens. The range 1 to 4 removes "bcd"
    // and leaves the caret at its start.
    const Case cases[] = {
        {u"ab\u4E2D", 3, 3, u"ab", 2},
        {u"abc", 0, 0, u"abc", 0},
        {u"abcdef", 1, 4, u"aef", 1},
        {u"a\U0001F600", 3, 3, u"a", 1},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIInput> input = Field();
        input->set_value(rt::NewString(c.value));
        Focus(input);
        // Set after Focus(), because gaining focus can select the whole text and would replace an
        // earlier range.
        input->set_selectionStart(c.start);
        input->set_selectionEnd(c.end);
        input->Backspace();
        EXPECT_EQ(Value(input), c.left);
        EXPECT_EQ(input->get_selectionEnd(), c.caret);
    }
}

TEST_F(InputField, TheHiddenInputMarkerTurnsKeyboardChangesIntoKeystrokes)
{
    rt::Ref<UIInput> input = Field(true);
    input->hideInput = true;
    // With all of "ab" selected, the first deletion would empty the field instead of removing just
    // "b".
    input->selectAllOnFocus = false;
    input->set_value(S("ab"));
    // Selects without Focus(), so that the count can be checked before the next frame runs.
    UICamera::SetSelectedObject(input->get_gameObject());
    EXPECT_EQ(s_Keyboard.opens, 0) << "never in the frame of the selection";
    Frame();
    ASSERT_EQ(s_Keyboard.opens, 1);
    EXPECT_TRUE(s_Keyboard.hideInput);
    EXPECT_EQ(s_Keyboard.openedWith, u"|");
    struct Step
    {
        const char16_t* typed;
        const char16_t* value;
    };
    // An empty text means the user deleted the marker, which acts as Backspace: "ab" becomes "a".
    // Text behind the marker is typed in, so "|x" gives "ax". The marker alone means no change.
    const Step steps[] = {{u"", u"a"}, {u"|x", u"ax"}, {u"|", u"ax"}};
    for (const Step& s : steps)
    {
        s_Keyboard.text = s.typed;
        Frame();
        EXPECT_EQ(Value(input), s.value);
        EXPECT_EQ(s_Keyboard.text, u"|") << "the marker is put back";
    }
}

TEST_F(InputField, TheKeyboardReplacesTheWholeTextAndSubmitsWhenDoneUnlessCancelled)
{
    for (bool cancel : {false, true})
    {
        rt::Ref<UIInput> input = Field(true);
        Focus(input);
        ASSERT_TRUE(s_Keyboard.open);
        // Without the hidden input there is no marker: the keyboard's text is taken as the
        // complete new value.
        s_Keyboard.text = u"typed";
        Frame();
        EXPECT_EQ(Value(input), u"typed");
        // Drops anything counted so far, so the check below sees just the submit caused by done.
        s_Submits = 0;
        s_Keyboard.done = true;
        s_Keyboard.canceled = cancel;
        Frame();
        EXPECT_EQ(s_Submits, cancel ? 0 : 1);
        EXPECT_FALSE(input->get_isSelected());
        EXPECT_EQ(UIInput::keyboard.get(), nullptr);
        // The constructor stub does not clear done or canceled, so without this reset the keyboard
        // of the second pass would count as finished as soon as it opened.
        s_Keyboard = FakeKeyboard();
    }
}

TEST_F(InputField, ReturnAddsALineOnlyToAnUnfilteredMultilineField)
{
    struct Case
    {
        bool multiline;
        int32_t filter;
        int32_t action;
        const char16_t* value;
        int submits;
    };
    // Default adds a line only when the label is multiline and there is no filter. An explicit
    // NewLine does so even on a single-line label, and an explicit Submit wins over a multiline
    // one.
    const Case cases[] = {
        {true, UIInput::None, int32_t(UIInput::ReturnKeyAction::Default), u"ab\n", 0},
        {true, UIInput::Alphanumeric, int32_t(UIInput::ReturnKeyAction::Default), u"ab", 1},
        {false, UIInput::None, int32_t(UIInput::ReturnKeyAction::Default), u"ab", 1},
        {false, UIInput::None, int32_t(UIInput::ReturnKeyAction::NewLine), u"ab\n", 0},
        {true, UIInput::None, int32_t(UIInput::ReturnKeyAction::Submit), u"ab", 1},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIInput> input = Field(false, c.multiline);
        input->characterFilter = c.filter;
        input->returnKeyAction = c.action;
        input->set_value(S("ab"));
        Focus(input);
        // Moves the start of the selection to the end of "ab", so Return appends and does not
        // replace selected text.
        input->set_selectionStart(2);
        s_Submits = 0;
        s_KeysDown = {UIInput::kKeyReturn};
        Frame();
        s_KeysDown.clear();
        EXPECT_EQ(Value(input), c.value) << "multiline " << c.multiline << " filter " << c.filter;
        EXPECT_EQ(s_Submits, c.submits);
        // The field must not leave the handled key behind as the active one once the frame is
        // over.
        EXPECT_EQ(UICamera::activeKey, 0);
    }
}

TEST_F(InputField, APasswordShowsItsMaskAndNeverGivesItOut)
{
    rt::Ref<UIInput> input = Field();
    input->entryKind = UIInput::Password;
    input->set_value(S("secret"));
    EXPECT_EQ(Shown(input), u"******");
    EXPECT_EQ(Value(input), u"secret");
    Focus(input);
    // A known text on the buffer, so that any write by Copy or Cut would show, even an empty one
    // or the mask.
    SetSystemCopyBuffer("kept");
    input->SelectAll();
    input->Copy();
    // Cut has to refuse both halves of its work: if it only skipped the copy, the selected
    // password would still be deleted.
    input->Cut();
    EXPECT_EQ(GetSystemCopyBuffer(), "kept");
    EXPECT_EQ(Value(input), u"secret");
}

TEST_F(InputField, APasswordFieldWithAKeySavesNothingAndWarnsOnce)
{
    rt::Ref<UIInput> input = Field();
    input->entryKind = UIInput::Password;
    input->savePrefKey = S("login.password");
    // A seeded entry exposes each possible slip: a save would overwrite it, a delete would remove
    // it, and a load would bring "stored" into the field.
    Prefs()["login.password"] = "stored";
    input->set_value(S("first"));
    input->set_value(S("second"));
    input->LoadValue();
    input->SaveValue();
    EXPECT_EQ(Prefs()["login.password"], "stored") << "neither written nor deleted";
    EXPECT_EQ(Value(input), u"second") << "nor loaded";
    // Two sets, a load and a save all meet the key, yet one line is logged.
    EXPECT_EQ(Logged("never saves its value"), 1);
    EXPECT_EQ(Logged("preferences: field"), 1) << "the warning names the field";
}

TEST_F(InputField, APlainFieldSavesWhenSetAndLoadsOnStart)
{
    rt::Ref<UIInput> input = Field();
    input->savePrefKey = S("login.account");
    input->set_value(S("player one"));
    EXPECT_EQ(Prefs()["login.account"], "player one");
    input->set_value(S(""));
    EXPECT_EQ(Prefs().count("login.account"), 0u) << "an empty value deletes the key";

    // Loading happens at start, and the first field has already started. So a second object gets
    // its key before its first frame. It has no label, which loading does not need.
    Prefs()["login.account"] = "saved";
    GO go = MakeObject("field2");
    rt::Ref<UIInput> loaded = AddScript<UIInput>(go);
    loaded->savePrefKey = S("login.account");
    Frame();
    EXPECT_EQ(Value(loaded), u"saved");
}

TEST_F(InputField, ASelectionCopiedFromOneFieldPastesIntoAnother)
{
    rt::Ref<UIInput> from = Field();
    rt::Ref<UIInput> to = Field();
    from->set_value(S("hello \xE4\xB8\xAD world"));
    to->set_value(S("<>"));
    Focus(from);
    // The ideograph is one unit at index 6, so 6 to 11 covers it, the space and "wor": 5 units.
    // Pasted at caret 1, they move the caret to 1 + 5 = 6.
    from->set_selectionStart(6);
    from->set_selectionEnd(11);
    from->Copy();
    Focus(to);
    to->set_selectionStart(1);
    to->set_selectionEnd(1);
    to->Paste();
    EXPECT_EQ(Value(to), u"<\u4E2D wor>");
    EXPECT_EQ(to->get_selectionEnd(), 6);
}

TEST_F(InputField, ControlKeysCopyCutAndPaste)
{
    rt::Ref<UIInput> input = Field();
    input->set_value(S("abcdef"));
    Focus(input);
    input->set_selectionStart(1);
    input->set_selectionEnd(3);
    // Control is in the held set and the letter in the down set, since the shortcut needs both in
    // the same frame. The range 1 to 3 is "bc", which leaves "adef".
    s_KeysHeld = {UIInput::kKeyLeftControl};
    s_KeysDown = {'x'};
    Frame();
    EXPECT_EQ(GetSystemCopyBuffer(), "bc");
    EXPECT_EQ(Value(input), u"adef");
    // Moves the caret from 1, where the cut left it, to the end, so the paste gives "adefbc" and
    // not "abcdef".
    s_KeysDown = {UIInput::kKeyEnd};
    s_KeysHeld.clear();
    Frame();
    s_KeysHeld = {UIInput::kKeyRightControl};
    s_KeysDown = {'v'};
    Frame();
    EXPECT_EQ(Value(input), u"adefbc");
}

TEST_F(InputField, TextFromOutsideIsBoundedAndNeverHoldsHalfAPair)
{
    // 10,000 characters into a field of 20.
    rt::Ref<UIInput> input = Field();
    input->characterLimit = 20;
    Focus(input);
    SetCopyBuffer(std::u16string(10000, u'x'));
    input->Paste();
    EXPECT_EQ(input->get_value()->Length(), 20);
    EXPECT_EQ(input->get_selectionEnd(), 20);

    struct Case
    {
        const char* what;
        std::u16string pasted;
        const char16_t* value;
    };
    // The literals are split after the hex escape because "cd" would otherwise be read as more hex
    // digits. With two highs in a row, the first has no partner and is dropped, while the second
    // joins the low that follows.
    const Case cases[] = {
        {"a lone high unit", u"ab\xD800" u"cd", u"abcd"},
        {"a lone low unit", u"ab\xDC00" u"cd", u"abcd"},
        {"two highs then a low", u"\xD800\xD83D\xDE00!", u"\U0001F600!"},
        {"a whole pair", u"\U0001F600", u"\U0001F600"},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIInput> field = Field();
        Focus(field);
        SetCopyBuffer(c.pasted);
        field->Paste();
        EXPECT_EQ(Value(field), c.value) << c.what;
        // The same text by the other way in: set_value must clean broken pairs just as Paste does.
        field->set_value(rt::NewString(c.pasted));
        EXPECT_EQ(Value(field), c.value) << c.what << " (set as the value)";
    }
}

TEST_F(InputField, TypedCharactersSkipControlsAndArriveWholeOnTheDesktop)
{
    rt::Ref<UIInput> input = Field();
    Focus(input);
    UIInput::typedTextQuery = rt::MakeDelegate<rt::Ref<rt::String>()>(
        [] { return rt::Ref<rt::String>(rt::NewString(u"a\b\U0001F600\uF701z")); });
    Frame();
    // The query would hand out the same text in every further frame, so it is taken away at once.
    UIInput::typedTextQuery = nullptr;
    EXPECT_EQ(Value(input), u"a\U0001F600z");
    EXPECT_EQ(s_Keyboard.opens, 0) << "no on-screen keyboard off handheld platforms";
}

// A field whose panel closes (or whose scene goes) while it owns the keyboard takes the keyboard
// with it; a field that goes unselected leaves another field's keyboard alone.
TEST_F(InputField, AFieldThatGoesWhileEditingClosesItsKeyboard)
{
    // Both fields are handheld, but only the second gets focus, so the second owns the one static
    // keyboard.
    rt::Ref<UIInput> other = Field(true);
    rt::Ref<UIInput> input = Field(true);
    Focus(input);
    ASSERT_EQ(s_Keyboard.opens, 1);
    ASSERT_TRUE(s_Keyboard.active);
    other->get_gameObject()->SetActive(false);
    EXPECT_TRUE(s_Keyboard.active) << "not the field that owns it";
    EXPECT_TRUE(input->get_isSelected());
    // Deactivating the object is enough: the keyboard closes and the selection ends at once,
    // without another frame.
    input->get_gameObject()->SetActive(false);
    EXPECT_FALSE(s_Keyboard.active);
    EXPECT_FALSE(input->get_isSelected());
    EXPECT_FALSE(UIInput::keyboard) << "no keyboard is left for a field that is gone";
}
} // namespace
} // namespace toolkit_test
