/*
 * Pushes hand-made SDL mouse, finger and focus events through SDL's own queue and checks which
 * touches reach a view. A test queues its events first, then Deliver drains them into the touch
 * source, which turns pixels or finger fractions into window points. The view's journal and the
 * source's count of active contacts are what the tests compare. SetUp has to run before an event
 * is pushed, since it starts the queue and joins the view to the window.
 */
#include "Platform/UIKit/SdlTouchSource.h"

#include "Platform/UIKit/View.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Journals every delivery as "<phase>@x,y" (window points).
class RecordingView : public View
{
public:
    using View::View;
    void TouchesBegan(const std::vector<Touch*>& t, const TouchEvent& e) override { Note("began", t, e); }
    void TouchesMoved(const std::vector<Touch*>& t, const TouchEvent& e) override { Note("moved", t, e); }
    void TouchesEnded(const std::vector<Touch*>& t, const TouchEvent& e) override { Note("ended", t, e); }
    void TouchesCancelled(const std::vector<Touch*>& t, const TouchEvent& e) override { Note("cancelled", t, e); }
    std::vector<std::string> journal;
    // Overwritten by each delivery, so a test sees the count from the last event only.
    size_t lastAllTouches = 0;

private:
    void Note(const char* phase, const std::vector<Touch*>& touches, const TouchEvent& event)
    {
        // The list holds the touches this phase is about, while the event also carries the other
        // contacts.
        for (const Touch* touch : touches)
            journal.push_back(std::string(phase) + "@" + std::to_string(static_cast<int>(touch->windowLocation.x)) + "," +
                              std::to_string(static_cast<int>(touch->windowLocation.y)));
        lastAllTouches = event.allTouches.size();
    }
};

// A 320 x 480 point window shown in a 640 x 960 pixel SDL window; events are pushed into SDL's
// queue and read back as the window's event loop would.
class SdlTouchSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        controller.SetView(&view);
        window.SetRootViewController(&controller);
    }
    void TearDown() override { SDL_Quit(); }

    void Push(SDL_Event event)
    {
        // A failed assertion returns from this helper only, so the test body would go on. SDL
        // answers 1 for a queued event, 0 for a filtered one and a negative value on error.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    int Deliver()
    {
        int handled = 0;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
            handled += source.HandleEvent(event) ? 1 : 0;
        return handled;
    }
    static SDL_Event Mouse(uint32_t type, int x, int y, uint8_t button = SDL_BUTTON_LEFT, uint32_t which = 0)
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = x;
            event.motion.y = y;
            event.motion.which = which;
            // SDL keeps held buttons as a bit mask: SDL_BUTTON(1) is 1 and SDL_BUTTON(3) is 4.
            // Button 0 means none is held, which makes the motion a hover.
            event.motion.state = button != 0 ? SDL_BUTTON(button) : 0;
        }
        else
        {
            event.button.x = x;
            event.button.y = y;
            event.button.which = which;
            event.button.button = button;
        }
        return event;
    }
    static SDL_Event Finger(uint32_t type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 7)
    {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = device;
        event.tfinger.fingerId = finger;
        // Finger positions are fractions of the window, not pixels: 0.5, 0.5 arrives as 160,240 in
        // a 320 x 480 point window.
        event.tfinger.x = x;
        event.tfinger.y = y;
        return event;
    }

    Window window{Rect{Point{}, Size{320.0f, 480.0f}}};
    ViewController controller;
    RecordingView view{Rect{Point{}, Size{320.0f, 480.0f}}};
    SdlTouchSource source{window, Size{640.0f, 960.0f}};
};

TEST_F(SdlTouchSourceTest, TheLeftMouseButtonIsOneFinger)
{
    Push(Mouse(SDL_MOUSEMOTION, 10, 10, 0)); // hovering is no touch
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    Push(Mouse(SDL_MOUSEMOTION, 120, 260));
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_RIGHT));
    Push(Mouse(SDL_MOUSEBUTTONUP, 120, 260));
    // Press, drag and release count as handled; the hover and the right button do not. Pixels are
    // halved on the way, so 120,260 arrives as 60,130.
    EXPECT_EQ(Deliver(), 3);
    EXPECT_EQ(view.journal, (std::vector<std::string>{"began@50,100", "moved@60,130", "ended@60,130"}));
    EXPECT_EQ(source.ActiveCount(), 0u);
}

TEST_F(SdlTouchSourceTest, FingersAreTouchesOfTheirOwnAndSynthesizedDuplicatesAreIgnored)
{
    Push(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    Push(Finger(SDL_FINGERDOWN, 2, 0.25f, 0.75f));
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 320, 480, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)); // made from finger 1
    Push(Finger(SDL_FINGERDOWN, 9, 0.1f, 0.1f, SDL_MOUSE_TOUCHID));                 // made from the mouse
    Push(Finger(SDL_FINGERMOTION, 2, 0.5f, 0.75f));
    Push(Finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
    EXPECT_EQ(Deliver(), 4);
    EXPECT_EQ(view.journal, (std::vector<std::string>{"began@160,240", "began@80,360", "moved@160,360", "ended@160,240"}));
    // The event that ends finger 1 still lists it beside finger 2, hence two; afterwards finger 2
    // alone is held.
    EXPECT_EQ(view.lastAllTouches, 2u);
    EXPECT_EQ(source.ActiveCount(), 1u);
}

TEST_F(SdlTouchSourceTest, LosingFocusCancelsHeldContactsAndAMissedReleaseIsCancelled)
{
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 0, 0));
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 20, 20)); // the release in between was lost
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(focus);
    Deliver();
    // The second press first cancels the stale contact where it was, then begins a new one at 20 /
    // 2 = 10; the focus loss cancels that one in turn.
    EXPECT_EQ(view.journal, (std::vector<std::string>{"began@0,0", "cancelled@0,0", "began@10,10", "cancelled@10,10"}));
    EXPECT_EQ(source.ActiveCount(), 0u);
}
} // namespace
