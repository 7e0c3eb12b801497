#include "Classes/Screen/Orientation.h"
#include "Classes/Screen/ScreenManager.h"
#include "Classes/Screen/ViewHandling.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

TEST(Orientation, QuarterTurnsMoveBetweenOrientations)
{
    struct Case
    {
        int from, through, expected;
    };
    // Turns given as the transform between two orientations, so each case also checks that.
    const Case cases[] = { // from, the turn from portrait to `through`, expected
        {1, 3, 3}, // +90°: portrait to landscape left (UIKit landscape right)
        {1, 4, 4}, {1, 2, 2}, {3, 1, 3}, {2, 3, 4}, {4, 4, 2}, {3, 2, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.through);
        EXPECT_EQ(OrientationAfterTransform(c.from, TransformBetweenOrientations(1, c.through)), c.expected);
    }
    const AffineTransform plus90 = TransformForOrientation(3);
    EXPECT_NEAR(plus90.b, 1.0, 1e-9);
    EXPECT_EQ(OrientationAfterTransform(1, plus90), 3);

    LogCapture capture;
    EXPECT_EQ(OrientationAfterTransform(7, plus90), 7);
    EXPECT_EQ(OrientationAfterTransform(0, plus90), 0);
    EXPECT_EQ(capture.All(), "rotation unhandled: 90\nrotation unhandled: 90\n");
    EXPECT_EQ(ClampToOrientation(5), 1);
    EXPECT_EQ(ClampToOrientation(3), 3);
}

TEST(Orientation, OrientViewTurnsTheBounds)
{
    View view(Rect{Point{}, Size{320, 568}});
    AffineTransform transform;
    OrientView(1, view, transform, 3);
    EXPECT_EQ(view.Bounds().size, (Size{568, 320}));
    // Turning again to the same orientation leaves the bounds; back to portrait restores them.
    OrientView(1, view, transform, 3);
    EXPECT_EQ(view.Bounds().size, (Size{568, 320}));
    OrientView(1, view, transform, 1);
    EXPECT_EQ(view.Bounds().size, (Size{320, 568}));
    OrientView(1, view, transform, 2);
    EXPECT_EQ(view.Bounds().size, (Size{320, 568}));
}

namespace
{
std::string s_Events;
void Note(const char* event) { s_Events += event; }

void NoteViewHandlingHooks()
{
    ViewHandlingHooks hooks;
    hooks.startReorientation = [] { Note("[keyboard "); };
    hooks.finishReorientation = [] { Note(" keyboard]"); };
    hooks.beginTransaction = [] { Note("(begin"); };
    hooks.commitTransaction = [] { Note(" commit)"); };
    hooks.waitForGpu = [] { Note("gpu "); };
    SetViewHandlingHooks(hooks);
}
} // namespace

TEST(ViewHandling, FixedOrientationRequestsInstallOneControllerInOneTransaction)
{
    ResetScreenState();
    NoteViewHandlingHooks();

    {
        ScreenManagerIPhone manager;
        manager.RequestOrientation(1);
    }
    Window window(Rect{Point{}, Size{320, 568}});
    View game(Rect{Point{}, Size{320, 568}});
    ViewHandling handling(window, game);
    handling.WillStartWithViewController();
    ASSERT_NE(handling.RootController(), nullptr);
    EXPECT_EQ(handling.CurrentOrientation(), 1);
    const int madeAtStart = handling.ControllersMade();
    handling.SetEngineStarted(true);

    struct Case
    {
        int request;
        const char* events;
        int orientation, controllersMade;
        Size bounds;
    };
    const Case cases[] = {
        {3, "gpu [keyboard (begin commit) keyboard]", 3, 1, Size{568, 320}},
        {3, "", 3, 1, Size{568, 320}}, // the current fixed orientation again does nothing
        {1, "gpu [keyboard (begin commit) keyboard]", 1, 1, Size{320, 568}}, // portrait's controller is reused
        {7, "", 1, 1, Size{320, 568}}, // out of range is portrait, already current
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        s_Events.clear();
        ScreenManagerIPhone manager;
        manager.RequestOrientation(c.request);
        handling.CheckOrientationRequest();
        EXPECT_EQ(s_Events, c.events);
        EXPECT_EQ(handling.CurrentOrientation(), c.orientation);
        ASSERT_NE(handling.RootController(), nullptr);
        EXPECT_EQ(handling.RootController()->Orientation(), c.orientation);
        EXPECT_EQ(window.RootViewController(), handling.RootController());
        EXPECT_EQ(handling.RootController()->GetView(), &game);
        EXPECT_EQ(handling.ControllersMade() - madeAtStart, c.controllersMade);
        EXPECT_EQ(game.Bounds().size, c.bounds);
        // The window turns with the interface and the game view fills it untransformed.
        EXPECT_EQ(window.Bounds().size, c.bounds);
        EXPECT_EQ(game.Frame().origin, (Point{}));
        EXPECT_EQ(game.Superview(), &window);
        EXPECT_EQ(window.HitTest(Point{c.bounds.width - 1, c.bounds.height - 1}), &game);
    }

    // Auto-rotation asked twice makes its controller once and transitions once; a fixed request
    // then leaves it again.
    const int transitions = handling.Transitions();
    for (int i = 0; i < 2; ++i)
    {
        ScreenManagerIPhone manager;
        manager.RequestOrientation(5);
        handling.CheckOrientationRequest();
    }
    EXPECT_EQ(handling.Transitions() - transitions, 1);
    EXPECT_EQ(handling.RootController()->Orientation(), 0);
    {
        ScreenManagerIPhone manager;
        manager.RequestOrientation(1);
        handling.CheckOrientationRequest();
    }
    EXPECT_EQ(handling.Transitions() - transitions, 2);
    EXPECT_EQ(handling.RootController()->Orientation(), 1);
    SetViewHandlingHooks(ViewHandlingHooks{});
    ResetScreenState();
}

TEST(ViewHandling, NoOrientationAskedTransitionsOnceThenRests)
{
    // A shell that never asks for an orientation (the headless one) checks the request before
    // every frame: after the first check, the checks wait for no GPU, open no transaction and
    // make no transition; only the keyboard is told.
    ResetScreenState();
    NoteViewHandlingHooks();
    Window window(Rect{Point{}, Size{320, 568}});
    View game(Rect{Point{}, Size{320, 568}});
    ViewHandling handling(window, game);
    handling.WillStartWithViewController();
    ASSERT_NE(handling.RootController(), nullptr);
    EXPECT_EQ(handling.RootController()->Orientation(), 0);
    handling.SetEngineStarted(true);
    handling.CheckOrientationRequest();
    const int transitions = handling.Transitions();
    s_Events.clear();
    for (int i = 0; i < 3; ++i)
        handling.CheckOrientationRequest();
    EXPECT_EQ(s_Events, "[keyboard  keyboard][keyboard  keyboard][keyboard  keyboard]");
    EXPECT_EQ(handling.Transitions(), transitions);
    EXPECT_EQ(handling.RootController()->Orientation(), 0);
    EXPECT_EQ(window.RootViewController(), handling.RootController());
    EXPECT_EQ(game.Bounds().size, (Size{320, 568}));
    EXPECT_EQ(window.Bounds().size, (Size{320, 568}));

    // A fixed request afterwards still installs its controller.
    {
        ScreenManagerIPhone manager;
        manager.RequestOrientation(3);
    }
    s_Events.clear();
    handling.CheckOrientationRequest();
    EXPECT_EQ(s_Events, "gpu [keyboard (begin commit) keyboard]");
    EXPECT_EQ(handling.RootController()->Orientation(), 3);
    EXPECT_EQ(game.Bounds().size, (Size{568, 320}));
    SetViewHandlingHooks(ViewHandlingHooks{});
    ResetScreenState();
}
