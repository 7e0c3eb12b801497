// The desktop window's keys as the system keyboard: text, delete, return and escape reach an open
// keyboard's editor, and nothing reaches a keyboard that is not up; the keys the keyboard does not
// take are the engine's keys of their names; Ctrl+R turns the device.

#include "Classes/Keyboard/KeyboardDelegate.h"
#include "Classes/Keyboard/SdlKeyboardInput.h"
#include "Classes/Screen/ScreenManager.h"
#include "Classes/Screen/ViewHandling.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Startup/InputManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
class SdlKeyboardInputTest : public ::testing::Test
{
protected:
    void SetUp() override { KeyboardDelegate::DestroyForTesting(); }
    void TearDown() override { KeyboardDelegate::DestroyForTesting(); }

    static void Open(const char* text, bool multiline = false)
    {
        ShellKeyboardOpen(0, 1, multiline ? 1 : 0, 0, 0, text, "");
        ShellKeyboardShow();
    }
    static SDL_Event Text(const char* utf8)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        return event;
    }
    static SDL_Event Key(SDL_Keycode key, uint16_t mod = KMOD_NONE, uint32_t type = SDL_KEYDOWN)
    {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        return event;
    }
};
} // namespace

TEST_F(SdlKeyboardInputTest, TypingAndDeletingEditTheOpenFieldWholeCharactersAtATime)
{
    Open("ab");
    const struct
    {
        SDL_Event event;
        const char* text;
    } steps[] = {
        {Text("玩家"), "ab玩家"}, {Key(SDLK_BACKSPACE), "ab玩"}, {Key(SDLK_BACKSPACE), "ab"},
        {Key(SDLK_BACKSPACE), "a"}, {Key(SDLK_BACKSPACE), ""},    {Key(SDLK_BACKSPACE), ""},
        {Text("x"), "x"},          {Text("\r"), "x"},             {Text("y\tz"), "xyz"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.text);
        EXPECT_TRUE(KeyboardHandleSdlEvent(step.event));
        EXPECT_EQ(ShellKeyboardGetText(), step.text);
    }
    EXPECT_FALSE(KeyboardHandleSdlEvent(Key(SDLK_a))) << "a key without text is not the keyboard's";
    EXPECT_FALSE(ShellKeyboardIsDone());
}

TEST_F(SdlKeyboardInputTest, ReturnFinishesAndShiftReturnBreaksATextViewsLine)
{
    for (const bool multiline : {false, true})
    {
        SCOPED_TRACE(multiline);
        Open("name", multiline);
        EXPECT_TRUE(KeyboardHandleSdlEvent(Key(SDLK_RETURN)));
        EXPECT_TRUE(ShellKeyboardIsDone());
        EXPECT_FALSE(ShellKeyboardWasCanceled());
        EXPECT_EQ(ShellKeyboardGetText(), "name");
    }
    Open("line", true);
    EXPECT_TRUE(KeyboardHandleSdlEvent(Key(SDLK_KP_ENTER, KMOD_LSHIFT)));
    EXPECT_FALSE(ShellKeyboardIsDone());
    EXPECT_EQ(ShellKeyboardGetText(), "line\n");
    Open("field");
    EXPECT_TRUE(KeyboardHandleSdlEvent(Key(SDLK_RETURN, KMOD_LSHIFT)));
    EXPECT_TRUE(ShellKeyboardIsDone()) << "a field has no second line";
    EXPECT_EQ(ShellKeyboardGetText(), "field");
}

TEST_F(SdlKeyboardInputTest, EscapeCancelsBackToTheOpeningText)
{
    Open("first");
    KeyboardHandleSdlEvent(Text("!"));
    EXPECT_TRUE(KeyboardHandleSdlEvent(Key(SDLK_ESCAPE)));
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_TRUE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "first");
}

TEST_F(SdlKeyboardInputTest, KeysReachNoKeyboardThatIsNotUp)
{
    EXPECT_FALSE(KeyboardHandleSdlEvent(Text("x"))) << "no keyboard yet";
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr) << "and none is made for it";

    Open("kept");
    ShellKeyboardHide();
    for (const SDL_Event& event : {Text("x"), Key(SDLK_BACKSPACE), Key(SDLK_RETURN), Key(SDLK_ESCAPE)})
        EXPECT_FALSE(KeyboardHandleSdlEvent(event));
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "kept");
}

TEST_F(SdlKeyboardInputTest, KeysTheKeyboardDoesNotTakeAreTheEnginesKeysOfTheirNames)
{
    InputManager input(0, kCreateObjectDefault);
    SetGameManagerAt(1, &input);
    const int escape = KeyNameToCode("escape");
    EXPECT_TRUE(ShellHandleSdlKeyEvent(Key(SDLK_ESCAPE)));
    EXPECT_TRUE(input.GetKeyDown(escape));
    input.EndFrame();
    SDL_Event repeat = Key(SDLK_ESCAPE);
    repeat.key.repeat = 1;
    EXPECT_TRUE(ShellHandleSdlKeyEvent(repeat));
    EXPECT_FALSE(input.GetKeyDown(escape)) << "a held key's repeat is no new press";
    EXPECT_TRUE(ShellHandleSdlKeyEvent(Key(SDLK_ESCAPE, KMOD_NONE, SDL_KEYUP)));
    EXPECT_TRUE(input.GetKeyUp(escape));
    EXPECT_TRUE(ShellHandleSdlKeyEvent(Key(SDLK_F1)));
    EXPECT_TRUE(input.GetKeyDown(KeyNameToCode("f1")));
    EXPECT_FALSE(ShellHandleSdlKeyEvent(Text("x"))) << "text without a keyboard is no key";
    input.EndFrame();
    // By name, as a driver of the client hands the window's events in.
    EXPECT_TRUE(ShellDeliverSdlKey("Escape", true));
    EXPECT_TRUE(input.GetKeyDown(escape));
    EXPECT_TRUE(ShellDeliverSdlKey("Escape", false));
    EXPECT_TRUE(input.GetKeyUp(escape));
    EXPECT_FALSE(ShellDeliverSdlKey("no such key", true));
    input.EndFrame();

    // With a keyboard up, Escape cancels its editing and stays the keyboard's.
    Open("name");
    EXPECT_TRUE(ShellHandleSdlKeyEvent(Key(SDLK_ESCAPE)));
    EXPECT_TRUE(ShellKeyboardWasCanceled());
    EXPECT_FALSE(input.GetKeyDown(escape));
    SetGameManagerAt(1, nullptr);
}

// With the desktop window's keyboard, an open editor reports the keyboard's frame at the bottom of
// the game view (so fields can move out of its way), and every way of closing takes it away.
TEST_F(SdlKeyboardInputTest, TheDesktopKeyboardReportsItsAreaAtTheBottomOfTheGameView)
{
    AttachDesktopKeyboard(true);
    const Size view = KeyboardGameViewSize();
    const float top = view.height * (1.0f - kDesktopKeyboardShare);
    auto expectUp = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(ShellKeyboardIsActive());
        const Rect area = KeyboardDelegate::Instance().QueryArea();
        EXPECT_FLOAT_EQ(area.size.width, view.width);
        EXPECT_FLOAT_EQ(area.origin.y + area.size.height, view.height) << "down to the bottom edge";
        EXPECT_LE(area.origin.y, top) << "the keyboard and the editor row above it";
        EXPECT_GT(area.origin.y, 0.0f);
    };
    auto expectDown = [](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(ShellKeyboardIsActive());
        const Rect area = KeyboardDelegate::Instance().QueryArea();
        EXPECT_EQ(area.size.width * area.size.height, 0.0f);
    };

    Open("ab");
    expectUp("opened");
    EXPECT_TRUE(KeyboardHandleSdlEvent(Text("c")));
    EXPECT_TRUE(KeyboardHandleSdlEvent(Key(SDLK_RETURN)));
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "abc");
    expectDown("after Return");
    EXPECT_FALSE(KeyboardHandleSdlEvent(Text("d"))) << "no keyboard is up to type into";
    EXPECT_EQ(ShellKeyboardGetText(), "abc");

    Open("start");
    expectUp("opened again");
    EXPECT_TRUE(KeyboardHandleSdlEvent(Text("ed")));
    EXPECT_TRUE(KeyboardHandleSdlEvent(Key(SDLK_ESCAPE)));
    EXPECT_TRUE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "start");
    expectDown("after Escape");

    // A keyboard frame moved to the bottom edge is a hide: no area, active as the editor's
    // responder state (still the responder: the platform took the keyboard away, not the game).
    Open("x");
    KeyboardDelegate::Instance().KeyboardDidChangeFrame(Rect{Point{0, view.height}, Size{view.width, 100}});
    const Rect area = KeyboardDelegate::Instance().QueryArea();
    EXPECT_EQ(area.size.width * area.size.height, 0.0f);
    ShellKeyboardHide();
    expectDown("hidden by the game");

    // Headless (no system keyboard) nothing rises by itself.
    AttachDesktopKeyboard(false);
    Open("y");
    const Rect none = KeyboardDelegate::Instance().QueryArea();
    EXPECT_EQ(none.size.width * none.size.height, 0.0f);
}

// The desktop's screen is wide (568 x 320 points): a device held in landscape. Ctrl+R swaps the
// window's shape each press, and the turned shape holds over the next frames (the screen state's
// correction of an orientation to the surface's shape agrees with the interface's).
TEST_F(SdlKeyboardInputTest, CtrlRTurnsAWideWindowToPortraitAndBack)
{
    ResetScreenState();
    ScreenManager* previous = ScreenManagerInstanceOrNull();
    ScreenManagerIPhone manager;
    PublishScreenManager(&manager);
    Window window(Rect{Point{}, Size{568, 320}});
    window.MakeKeyAndVisible();
    View game(Rect{Point{}, Size{568, 320}});
    ViewHandling handling(window, game);
    handling.WillStartWithViewController();
    window.SetRootViewController(handling.RootController());
    EXPECT_EQ(handling.CurrentOrientation(), 3);
    // A frame as the controller runs it: the request carried out, the surface's size reported.
    auto frame = [&] {
        handling.CheckOrientationRequest();
        const Size points = game.Bounds().size;
        AppShellUpdateSurfaceSize(static_cast<int>(points.width * 2), static_cast<int>(points.height * 2),
                                  handling.CurrentOrientation());
    };
    frame();
    EXPECT_EQ(window.Bounds().size, (Size{568, 320}));

    const Size shapes[] = {Size{320, 568}, Size{568, 320}, Size{320, 568}};
    for (const Size& shape : shapes)
    {
        SCOPED_TRACE(shape.width);
        EXPECT_TRUE(ShellHandleSdlKeyEvent(Key(SDLK_r, KMOD_LCTRL)));
        // A held combination's repeats do not turn again.
        SDL_Event repeat = Key(SDLK_r, KMOD_LCTRL);
        repeat.key.repeat = 1;
        EXPECT_TRUE(ShellHandleSdlKeyEvent(repeat));
        for (int i = 0; i < 3; ++i)
        {
            frame();
            EXPECT_EQ(window.Bounds().size, shape);
            EXPECT_EQ(game.Bounds().size, shape);
        }
    }
    // R without Ctrl is the engine's key, not a turn.
    ShellHandleSdlKeyEvent(Key(SDLK_r));
    frame();
    EXPECT_EQ(window.Bounds().size, (Size{320, 568}));

    window.SetRootViewController(nullptr);
    PublishScreenManager(previous);
    ResetScreenState();
}
