// A real X server (Xvfb) and a real SDL window: input injected with xdotool reaches the game view
// as touches, in the stand-in window's points. Skips when Xvfb or xdotool is missing.

#include "Platform/UIKit/SdlTouchSource.h"
#include "Platform/UIKit/SdlWindow.h"
#include "Platform/UIKit/View.h"
#include "Tests/Platform/UIKit/Window/PrivateXServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
class JournalView : public View
{
public:
    using View::View;
    void TouchesBegan(const std::vector<Touch*>& t, const TouchEvent&) override { Note("began", t); }
    void TouchesMoved(const std::vector<Touch*>& t, const TouchEvent&) override { Note("moved", t); }
    void TouchesEnded(const std::vector<Touch*>& t, const TouchEvent&) override { Note("ended", t); }
    void TouchesCancelled(const std::vector<Touch*>& t, const TouchEvent&) override { Note("cancelled", t); }
    std::vector<std::string> journal;

private:
    void Note(const char* phase, const std::vector<Touch*>& touches)
    {
        for (const Touch* touch : touches)
            journal.push_back(std::string(phase) + "@" + std::to_string(static_cast<int>(touch->windowLocation.x)) + "," +
                              std::to_string(static_cast<int>(touch->windowLocation.y)));
    }
};

// A 160 x 120 point stand-in window whose root view journals its touches, and the SDL window
// showing it (opened by the test).
struct ClickWindow
{
    ClickWindow()
    {
        controller.SetView(&view);
        window.SetRootViewController(&controller);
    }
    SdlWindow sdl;
    Window window{Rect{Point{}, Size{160, 120}}};
    JournalView view{Rect{Point{}, Size{160, 120}}};
    ViewController controller;
};

// Pumps the window's events until `done` or two seconds pass.
template <typename Done>
void PumpUntil(SdlWindow& window, SdlTouchSource* touches, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < end)
    {
        window.Pump(touches);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(SdlWindowClick, InjectedClicksBecomeTouchesAtThatPoint)
{
    PrivateXServer server;
    if (!server.StartWithTools({"xdotool"}, "package xdotool"))
        GTEST_SKIP() << server.Problem();

    // 320 x 240 pixels show a 160 x 120 point window (scale 2).
    ClickWindow w;
    ASSERT_TRUE(w.sdl.Open("click test", 320, 240));
    SdlWindow& sdl = w.sdl;
    JournalView& view = w.view;
    SdlTouchSource touches(w.window, Size{320, 240});
    // Let the window be mapped before input is sent to it.
    int rounds = 0;
    PumpUntil(sdl, &touches, [&] { return ++rounds > 20; });

    struct Case
    {
        int x, y;            // pixels in the SDL window
        const char* began;   // journal entries, in points
        const char* ended;
    };
    const Case cases[] = {
        {200, 60, "began@100,30", "ended@100,30"},
        {10, 230, "began@5,115", "ended@5,115"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.began);
        view.journal.clear();
        const std::string command = "xdotool mousemove --sync --window " + std::to_string(sdl.NativeWindow()) + " " +
                                    std::to_string(c.x) + " " + std::to_string(c.y) + " click 1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        PumpUntil(sdl, &touches, [&] { return view.journal.size() >= 2; });
        const std::vector<std::string> expected = {c.began, c.ended};
        EXPECT_EQ(view.journal, expected);
        EXPECT_EQ(touches.ActiveCount(), 0u);
    }
}

// A turned interface swaps the stand-in window's bounds; the SDL window follows, about its centre,
// and a click lands at the turned bounds' point.
TEST(SdlWindowClick, AFollowingWindowTakesTheTurnedSizeAndItsClicksTheTurnedPoints)
{
    PrivateXServer server;
    if (!server.StartWithTools({"xdotool"}, "package xdotool"))
        GTEST_SKIP() << server.Problem();

    ClickWindow w;
    ASSERT_TRUE(w.sdl.Open("turn test", 320, 240));
    SdlWindow& sdl = w.sdl;
    Window& window = w.window;
    JournalView& view = w.view;
    SdlTouchSource touches(window, sdl.PixelSize());
    EXPECT_FALSE(sdl.FollowWindow(window, 2.0f, &touches)) << "the sizes agree";

    window.SetFrame(Rect{Point{}, Size{120, 160}});
    view.SetFrame(window.Bounds());
    EXPECT_TRUE(sdl.FollowWindow(window, 2.0f, &touches));
    EXPECT_EQ(sdl.PixelSize(), (Size{240, 320}));
    EXPECT_FALSE(sdl.FollowWindow(window, 2.0f, &touches)) << "once is enough";
    int rounds = 0;
    PumpUntil(sdl, &touches, [&] { return ++rounds > 20; });

    const std::string command =
        "xdotool mousemove --sync --window " + std::to_string(sdl.NativeWindow()) + " 230 310 click 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    PumpUntil(sdl, &touches, [&] { return view.journal.size() >= 2; });
    const std::vector<std::string> expected = {"began@115,155", "ended@115,155"};
    EXPECT_EQ(view.journal, expected);
}
} // namespace
