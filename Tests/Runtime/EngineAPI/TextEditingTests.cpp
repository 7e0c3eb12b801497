// The text editing state as the input field drives it: clamped indices, deleting and replacing
// the selection, copy and paste through the engine's copy buffer (process-local in tests).

#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/GUI/TextEditing.h"
#include "Runtime/Objects/Managers/ApplicationFolders.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using OlvexEngine::GUIUtility;
using OlvexEngine::TextEditingState;

// Drives the editing state through its public calls, then compares the text, both ends of the
// selection and the copy buffer. The text is set before the indices because the index setters
// clamp to the text present at that moment. Either index may be the larger one, and equal indices
// mean a caret with nothing selected. The copy buffer is shared by the whole process and is
// reached both as UTF-8 through the engine functions and as UTF-16 through GUIUtility, so the
// fixture gives it a known content before each test and empties it afterwards.
rt::Ref<TextEditingState> EditingState(const char16_t* text, int32_t cursor, int32_t select)
{
    rt::Ref<TextEditingState> state = rt::New<TextEditingState>();
    state->set_text(rt::NewString(text));
    state->set_cursorIndex(cursor);
    state->set_selectIndex(select);
    return state;
}

std::u16string Text(const rt::Ref<TextEditingState>& state) { return std::u16string(state->get_text()->View()); }

class TextEditing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine and the internal calls are set up before a test builds an editing state,
        // since its methods reach native code through them.
        EnsureScriptingEngine();
        RegisterTextEditingInternalCalls();
        RegisterGUIStyleRecordInternalCalls();
        // A marker text: a Copy that should do nothing is recognised by finding it still there.
        SetSystemCopyBuffer("before");
    }
    void TearDown() override { SetSystemCopyBuffer(""); }
};

TEST_F(TextEditing, IndicesAreClampedToTheText)
{
    struct Case
    {
        int32_t given;
        int32_t stored;
    };
    // For a text of three units the valid indices are 0 to 3 inclusive, since 3 is the caret
    // position after the last character. So 10 becomes 3 and -5 becomes 0.
    const Case cases[] = {{-5, 0}, {0, 0}, {2, 2}, {3, 3}, {10, 3}};
    for (const Case& c : cases)
    {
        rt::Ref<TextEditingState> state = EditingState(u"abc", 1, 1);
        // Both indices start at 1 and no row stores 1, so the cursor moves in each row. The flag
        // is lowered next because the setup's own index calls may have raised it.
        state->revealCursor = false;
        state->set_cursorIndex(c.given);
        state->set_selectIndex(c.given);
        EXPECT_EQ(state->get_cursorIndex(), c.stored) << c.given;
        EXPECT_EQ(state->get_selectIndex(), c.stored) << c.given;
        EXPECT_EQ(state->revealCursor, c.stored != 1) << "only a moved cursor reveals itself";
    }
}

TEST_F(TextEditing, DeleteSelectionKeepsTheTextAroundItWhicheverEndLeads)
{
    struct Case
    {
        int32_t cursor, select;
        bool deleted;
        const char16_t* left;
        int32_t index;
    };
    // The selection runs from the lower index up to, but not including, the higher one. With 4 and
    // 1, "bcd" goes, "aef" stays and both indices land on 1, the lower end. Equal indices delete
    // nothing and report false.
    const Case cases[] = {
        {4, 1, true, u"aef", 1},
        {1, 4, true, u"aef", 1},
        {0, 6, true, u"", 0},
        {3, 3, false, u"abcdef", 3},
    };
    for (const Case& c : cases)
    {
        rt::Ref<TextEditingState> state = EditingState(u"abcdef", c.cursor, c.select);
        // The value 2 is a marker: a real deletion resets it to -1, and a call that deletes
        // nothing must leave it alone.
        state->altCursorIndex = 2;
        EXPECT_EQ(state->DeleteSelection(), c.deleted);
        EXPECT_EQ(Text(state), c.left);
        EXPECT_EQ(state->get_cursorIndex(), c.index);
        EXPECT_EQ(state->get_selectIndex(), c.index);
        EXPECT_EQ(state->altCursorIndex, c.deleted ? -1 : 2);
    }
}

TEST_F(TextEditing, ReplaceSelectionPutsBothIndicesAfterTheReplacement)
{
    // The range 1 to 3 covers "bc". Four units take its place, so both indices end at 1 + 4 = 5.
    rt::Ref<TextEditingState> state = EditingState(u"abcdef", 1, 3);
    state->ReplaceSelection(rt::NewString(u"XYZW"));
    EXPECT_EQ(Text(state), u"aXYZWdef");
    EXPECT_EQ(state->get_cursorIndex(), 5);
    EXPECT_EQ(state->get_selectIndex(), 5);
}

TEST_F(TextEditing, CopySetsTheBufferOnlyFromAVisibleSelection)
{
    struct Case
    {
        const char* what;
        int32_t cursor, select;
        bool disabled;
        const char* buffer;
    };
    const Case cases[] = {
        {"a selection", 1, 4, false, "bcd"},
        {"copy disabled", 1, 4, true, "before"},
        {"no selection", 2, 2, false, "before"},
    };
    for (const Case& c : cases)
    {
        // Reset for each row, because the first row's copy replaces the marker the later rows look
        // for.
        SetSystemCopyBuffer("before");
        rt::Ref<TextEditingState> state = EditingState(u"abcdef", c.cursor, c.select);
        state->copyDisabled = c.disabled;
        state->Copy();
        EXPECT_EQ(GetSystemCopyBuffer(), c.buffer) << c.what;
    }
}

TEST_F(TextEditing, PasteJoinsLinesUnlessMultiline)
{
    struct Case
    {
        bool multiline;
        const char16_t* result;
    };
    // Without multiline a break becomes one space, and "\r\n" counts as a single break, so "one"
    // and "two" are not separated by two spaces. With multiline the breaks are kept unchanged.
    const Case cases[] = {
        {false, u"<one two three four>"},
        {true, u"<one\r\ntwo\nthree\rfour>"},
    };
    for (const Case& c : cases)
    {
        GUIUtility::set_systemCopyBuffer(rt::NewString(u"one\r\ntwo\nthree\rfour"));
        rt::Ref<TextEditingState> state = EditingState(u"<>", 1, 1);
        state->multiline = c.multiline;
        EXPECT_TRUE(state->Paste());
        EXPECT_EQ(Text(state), c.result);
        // The caret ends after the pasted text, just before ">". The joined result has 20 units,
        // so the index is 19.
        EXPECT_EQ(state->get_cursorIndex(), int32_t(std::u16string_view(c.result).size()) - 1);
    }
    // An empty buffer pastes nothing.
    GUIUtility::set_systemCopyBuffer(rt::NewString(u""));
    // The selected "b" must survive: an empty buffer is noticed before the selection is replaced.
    rt::Ref<TextEditingState> state = EditingState(u"abc", 1, 2);
    EXPECT_FALSE(state->Paste());
    EXPECT_EQ(Text(state), u"abc");
}

TEST_F(TextEditing, TheCopyBufferCarriesTextOutsideTheBasicPlaneWhole)
{
    // A pair of UTF-16 units crosses the engine as one four-byte sequence and comes back a pair.
    rt::Ref<TextEditingState> from = EditingState(u"x\U0001F600\u4E2Dy", 1, 4);
    // Indices count UTF-16 units. The emoji takes units 1 and 2 and the Chinese character unit 3,
    // so 1 to 4 selects both whole and leaves out "x" and "y".
    from->Copy();
    EXPECT_EQ(GetSystemCopyBuffer(), "\xF0\x9F\x98\x80\xE4\xB8\xAD");
    rt::Ref<TextEditingState> to = EditingState(u"", 0, 0);
    ASSERT_TRUE(to->Paste());
    EXPECT_EQ(Text(to), u"\U0001F600\u4E2D");
}

TEST_F(TextEditing, FocusSelectsAllOnOneLineAndNothingOnSeveral)
{
    rt::Ref<TextEditingState> line = EditingState(u"abc", 2, 2);
    line->OnFocus();
    // Selecting all puts the cursor at the start and the other end at the text's length.
    EXPECT_EQ(line->get_cursorIndex(), 0);
    EXPECT_EQ(line->get_selectIndex(), 3);
    EXPECT_TRUE(line->hasFocus);
    rt::Ref<TextEditingState> lines = EditingState(u"abc", 2, 2);
    // Set before OnFocus, which reads it to choose between selecting all and placing a bare caret
    // at the start.
    lines->multiline = true;
    lines->OnFocus();
    EXPECT_EQ(lines->get_cursorIndex(), 0);
    EXPECT_EQ(lines->get_selectIndex(), 0);
}
} // namespace
