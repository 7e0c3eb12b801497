// The on-screen keyboard: the shell's keyboard played headless (the test types and raises the
// system keyboard's notifications) and the scripts' TouchScreenKeyboard over it.

#include "Classes/Keyboard/KeyboardDelegate.h"
#include "Classes/Keyboard/TouchScreenKeyboard.h"
#include "Platform/UIKit/Screen.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override { KeyboardDelegate::DestroyForTesting(); }
    void TearDown() override { KeyboardDelegate::DestroyForTesting(); }

    // The system keyboard rising to its resting place over the bottom of the screen.
    static Rect RaisedFrame()
    {
        const Size screen = Screen::Main().Bounds().size;
        return Rect{Point{0, screen.height - 216}, Size{screen.width, 216}};
    }
    static void Open(unsigned type, const char* text, bool multiline = false)
    {
        ShellKeyboardOpen(type, 1, multiline ? 1 : 0, 0, 0, text, "name");
    }
    static KeyboardDelegate& Keyboard() { return *KeyboardDelegate::Existing(); }
};
} // namespace

TEST_F(KeyboardTest, StateQueriesBeforeTheFirstKeyboardCreateNothing)
{
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_FALSE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    ShellKeyboardShow();
    ShellKeyboardHide();
    ShellKeyboardSetInputHidden(1);
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);
    EXPECT_EQ(ShellKeyboardGetText(), ""); // reading the text creates the keyboard
    EXPECT_NE(KeyboardDelegate::Existing(), nullptr);
}

TEST_F(KeyboardTest, OpeningWhileActiveClosesTheOldOneAsDone)
{
    Open(0, "first");
    EXPECT_TRUE(ShellKeyboardIsActive());
    ShellKeyboardShow();
    Keyboard().KeyboardDidShow(RaisedFrame());
    Keyboard().TypeText("!");
    EXPECT_EQ(ShellKeyboardGetText(), "first!");

    Keyboard().TextInputCancel();
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_TRUE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "first"); // the opening text, whatever was typed

    Open(0, "second");
    ShellKeyboardShow();
    Open(0, nullptr, true); // replaces an active one
    EXPECT_TRUE(ShellKeyboardIsActive());
    EXPECT_FALSE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "");
    EXPECT_FALSE(Keyboard().TextField().firstResponder); // the old editor let go
}

TEST_F(KeyboardTest, HiddenInputShowsOnlyTheKeyboardExceptForThePads)
{
    ShellKeyboardSetInputHidden(1);
    for (unsigned type = 0; type <= 7; ++type)
    {
        SCOPED_TRACE(type);
        const bool pad = type >= 4 && type <= 6;
        Open(type, "t");
        ShellKeyboardShow();
        Keyboard().KeyboardDidShow(RaisedFrame());
        EXPECT_EQ(Keyboard().EditView()->Hidden(), !pad);
        EXPECT_EQ(Keyboard().TextField().returnKeyType, pad ? 0 : 9);
        // Only the keyboard's own area counts while the row is hidden.
        EXPECT_EQ(Keyboard().QueryArea().size.height, pad ? 216 + 48 : 216);
        ShellKeyboardHide();
    }
    // Turned off while a keyboard is up: the row comes back at once.
    Open(0, "t");
    ShellKeyboardShow();
    Keyboard().KeyboardDidShow(RaisedFrame());
    ShellKeyboardSetInputHidden(0);
    EXPECT_FALSE(Keyboard().EditView()->Hidden());
    EXPECT_EQ(Keyboard().TextField().returnKeyType, 0);
}

TEST_F(KeyboardTest, AFrameAtOrBelowTheBottomCountsAsAHide)
{
    Open(0, "t");
    ShellKeyboardShow();
    Keyboard().KeyboardDidShow(RaisedFrame());
    EXPECT_EQ(Keyboard().EditView()->Frame().origin.y, RaisedFrame().origin.y - 48);
    EXPECT_NE(Keyboard().QueryArea().size.height, 0);

    Rect lowered = RaisedFrame();
    lowered.origin.y = Screen::Main().Bounds().size.height;
    Keyboard().KeyboardDidChangeFrame(lowered);
    EXPECT_EQ(Keyboard().QueryArea().size.height, 0);
    EXPECT_TRUE(Keyboard().EditView()->Hidden());
    EXPECT_TRUE(ShellKeyboardIsActive()); // the editor still holds the first responder

    Keyboard().TextFieldShouldReturn();
    Keyboard().KeyboardWillHide();
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
}

TEST_F(KeyboardTest, RotationTakesAnOpenEditorDownAndBringsItBack)
{
    Open(0, "t");
    ShellKeyboardShow();
    KeyboardDelegate::StartReorientation();
    EXPECT_FALSE(Keyboard().TextField().firstResponder);
    KeyboardDelegate::FinishReorientation();
    EXPECT_TRUE(Keyboard().TextField().firstResponder);

    ShellKeyboardHide();
    Keyboard().KeyboardWillHide();
    KeyboardDelegate::StartReorientation();
    KeyboardDelegate::FinishReorientation();
    EXPECT_FALSE(Keyboard().TextField().firstResponder); // a closed one stays closed

    // Closed by the engine with no word from the system yet (the desktop window sends none): a
    // turn of the screen does not bring it back.
    Open(0, "u");
    ShellKeyboardShow();
    ShellKeyboardHide();
    KeyboardDelegate::StartReorientation();
    KeyboardDelegate::FinishReorientation();
    EXPECT_FALSE(Keyboard().TextField().firstResponder);
}

TEST_F(KeyboardTest, ScriptsKeyboardComesUpOnTheNextFrameAndReadsNothingOnceDestroyed)
{
    EnsureScriptingEngine();
    RegisterKeyboardInternalCalls();
    using OlvexEngine::TouchScreenKeyboard;
    rt::Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open(
        rt::NewStringUtf8("hi"), OlvexEngine::TouchScreenKeyboardType::EmailAddress, true, false, true);
    EXPECT_TRUE(keyboard->get_active());
    EXPECT_FALSE(Keyboard().TextField().firstResponder); // not shown yet
    KeyboardShowIfPending();
    EXPECT_TRUE(Keyboard().TextField().firstResponder);
    EXPECT_EQ(Keyboard().TextField().keyboardType, 7);
    EXPECT_EQ(Keyboard().TextField().autocorrectionType, 0); // autocorrection on: the platform default
    EXPECT_TRUE(Keyboard().TextField().secure);
    EXPECT_EQ(Keyboard().TextField().placeholder, "");

    keyboard->set_text(rt::NewStringUtf8("typed"));
    EXPECT_EQ(rt::StringToUtf8(keyboard->get_text().get()), "typed");
    keyboard->set_active(false);
    EXPECT_TRUE(keyboard->get_done());
    EXPECT_FALSE(keyboard->get_wasCanceled());

    keyboard->Destroy();
    EXPECT_EQ(rt::StringToUtf8(keyboard->get_text().get()), "");
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_FALSE(keyboard->get_done());
    keyboard->set_text(rt::NewStringUtf8("ignored"));
    EXPECT_EQ(ShellKeyboardGetText(), "typed");
}

TEST_F(KeyboardTest, SecondInitializeStopsTheProcess)
{
    EXPECT_DEATH(
        {
            KeyboardDelegate::Initialize();
            KeyboardDelegate::Initialize();
        },
        "called after creating keyboard");
}
