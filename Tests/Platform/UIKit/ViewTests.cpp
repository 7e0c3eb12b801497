/*
 * Checks the view tree, windows, injected touches, the virtual screen and the device queries
 * against small hand-computed layouts and the answers of shell tools. Views are stack objects
 * joined by pointer, so the tests also depend on a view leaving the tree when it is destroyed.
 * Touches go from an injector through the window's hit test to a recording view, which writes down
 * what it was told. The screen, the key window, the application folder name and the device
 * orientation are shared by the whole process, so some tests put such state back before they end.
 */
#include "Platform/UIKit/Device.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/View.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/SystemFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

namespace
{
// Records the touches a view receives as "phase x,y all=n" with locations in its own frame.
class FrameRecordingView : public View
{
public:
    using View::View;
    std::vector<std::string> seen;

    void TouchesBegan(const std::vector<Touch*>& t, const TouchEvent& e) override { Note("began", t, e); }
    void TouchesMoved(const std::vector<Touch*>& t, const TouchEvent& e) override { Note("moved", t, e); }
    void TouchesEnded(const std::vector<Touch*>& t, const TouchEvent& e) override { Note("ended", t, e); }
    void TouchesCancelled(const std::vector<Touch*>& t, const TouchEvent& e) override { Note("cancelled", t, e); }

private:
    void Note(const char* what, const std::vector<Touch*>& touches, const TouchEvent& event)
    {
        for (Touch* t : touches)
        {
            // Converted to this view's own coordinates: a window point of 200,30 reads 40,30 in a
            // view whose frame starts at x = 160. The result is not clamped to the view's size.
            const Point p = t->LocationInView(this);
            char line[96];
            snprintf(line, sizeof(line), "%s %g,%g all=%zu", what, p.x, p.y, event.allTouches.size());
            seen.push_back(line);
        }
    }
};

std::string Shell(const char* command)
{
    // Stays empty when the command cannot be started, so a comparison with it fails instead of
    // crashing.
    std::string out;
    if (FILE* pipe = popen(command, "r"))
    {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    // Command output ends in a newline that the queried values do not have.
    while (!out.empty() && (out.back() == '\n'))
        out.pop_back();
    return out;
}
} // namespace

TEST(Screen, ConfiguresTheVirtualScreenAndRefusesNonsense)
{
    Screen& screen = Screen::Main();
    ASSERT_TRUE(screen.Configure(Size{375, 667}, 2.0f));
    EXPECT_EQ(screen.Bounds(), (Rect{Point{}, Size{375, 667}}));
    EXPECT_EQ(screen.NativeBounds().size, (Size{750, 1334}));
    struct Case
    {
        Size size;
        float scale;
        int rate;
    };
    // Each row spoils one argument and keeps the others valid: width, height, scale, then rate.
    const std::vector<Case> refused = {{{0, 10}, 1, 60}, {{10, -1}, 1, 60}, {{10, 10}, 0, 60}, {{10, 10}, 1, 0}};
    for (const Case& c : refused)
    {
        EXPECT_FALSE(screen.Configure(c.size, c.scale, c.rate));
        EXPECT_EQ(screen.Bounds().size, (Size{375, 667})); // unchanged
    }
    // The main screen outlives this test, so it is left at a valid size for whatever runs next.
    ASSERT_TRUE(screen.Configure(Size{320, 480}, 2.0f));
}

TEST(View, HitTestingFindsTheFrontmostVisibleInteractingView)
{
    Window window(Rect{Point{}, Size{320, 480}});
    FrameRecordingView root(Rect{});
    ViewController controller;
    controller.SetView(&root);
    window.SetRootViewController(&controller);
    // The root view was made with an empty frame; its size comes from being installed in the
    // window.
    EXPECT_EQ(root.Frame().size, (Size{320, 480})); // the root view fills the window

    FrameRecordingView back(Rect{Point{10, 10}, Size{100, 100}});
    FrameRecordingView front(Rect{Point{50, 50}, Size{100, 100}});
    FrameRecordingView inner(Rect{Point{5, 5}, Size{10, 10}});
    root.AddSubview(&back);
    root.AddSubview(&front);
    back.AddSubview(&inner);

    struct Case
    {
        Point point;
        View* expected;
    };
    const std::vector<Case> cases = {
        {{20, 20}, &inner},  // 10+5 .. 10+15
        {{30, 30}, &back},
        {{60, 60}, &front},  // overlap: front was added last
        {{200, 300}, &root},
        {{400, 10}, nullptr}, // outside the window
    };
    for (const Case& c : cases)
        EXPECT_EQ(window.HitTest(c.point), c.expected) << c.point.x << "," << c.point.y;

    front.SetHidden(true);
    // The point lies in both siblings, so hiding the front one uncovers the back one.
    EXPECT_EQ(window.HitTest(Point{60, 60}), &back);
    // Switching off interaction takes the whole subtree out of hit testing: 20,20 lies on inner,
    // which is still enabled, yet the answer is root.
    back.SetUserInteractionEnabled(false);
    EXPECT_EQ(window.HitTest(Point{20, 20}), &root);

    EXPECT_FALSE(inner.AddSubview(&back)); // would make a cycle
    EXPECT_FALSE(back.AddSubview(&back));
    // Goes up to the common ancestor and down again: 1 + 5 + 10 = 16 in root, then 16 - 50 = -34
    // in front. Front being hidden makes no difference.
    EXPECT_EQ(inner.ConvertPoint(Point{1, 1}, &front), (Point{-34, -34}));
}

TEST(View, DestroyedViewsLeaveTheTree)
{
    View parent;
    {
        View child;
        parent.AddSubview(&child);
        // Declared after child, so it is destroyed first: the subview leaves child, and then child
        // leaves parent.
        View grandchild;
        child.AddSubview(&grandchild);
        ASSERT_EQ(parent.Subviews().size(), 1u);
    }
    EXPECT_TRUE(parent.Subviews().empty());
    View a, b;
    a.AddSubview(&b);
    // Declared last, so it is destroyed first, while b is still its subview. A parent may
    // therefore go before its children.
    View c;
    c.AddSubview(&b); // moves
    EXPECT_TRUE(a.Subviews().empty());
    EXPECT_EQ(b.Superview(), &c);
}

TEST(Window, KeyWindowIsTheLastMadeKeyAndForgottenWhenDestroyed)
{
    {
        Window first(Rect{Point{}, Size{10, 10}});
        // Hidden first, so that the check below shows MakeKeyAndVisible bringing the window back.
        first.SetHidden(true);
        first.MakeKeyAndVisible();
        EXPECT_FALSE(first.Hidden());
        Window second(Rect{Point{}, Size{10, 10}});
        second.MakeKeyAndVisible();
        EXPECT_EQ(Window::KeyWindow(), &second);
        EXPECT_FALSE(first.IsKeyWindow());
    }
    // Both windows are gone here, so a pointer still kept to either would dangle.
    EXPECT_EQ(Window::KeyWindow(), nullptr);
}

TEST(TouchInjector, DeliversEveryPhaseToTheViewTheTouchBeganIn)
{
    Window window(Rect{Point{}, Size{320, 480}});
    FrameRecordingView left(Rect{Point{0, 0}, Size{160, 480}});
    FrameRecordingView right(Rect{Point{160, 0}, Size{160, 480}});
    window.AddSubview(&left);
    window.AddSubview(&right);
    TouchInjector touches(window);

    const int a = touches.Begin(Point{10, 20}, 1.0);
    const int b = touches.Begin(Point{200, 30}, 1.1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(touches.Move(a, Point{170, 25}, 1.2)); // moves over the right view, stays with the left
    EXPECT_TRUE(touches.End(a, 1.3));
    // Its event counts one touch, because the first finger was dropped once its end had been
    // delivered.
    EXPECT_TRUE(touches.Cancel(b, 1.4));
    EXPECT_FALSE(touches.Move(a, Point{1, 1}, 1.5)); // already ended
    EXPECT_FALSE(touches.End(99, 1.5));
    EXPECT_EQ(touches.ActiveCount(), 0u);

    // End takes no location, so the last one is repeated. 170 is beyond this view's width of 160
    // because the touch stays with the view it began in.
    EXPECT_EQ(left.seen, (std::vector<std::string>{"began 10,20 all=1", "moved 170,25 all=2", "ended 170,25 all=2"}));
    EXPECT_EQ(right.seen, (std::vector<std::string>{"began 40,30 all=2", "cancelled 40,30 all=1"}));

    window.SetUserInteractionEnabled(false);
    // With the window not interacting no view is hit, so no touch starts and -1 is returned in
    // place of an id.
    EXPECT_EQ(touches.Begin(Point{10, 10}, 2.0), -1);
}

TEST(TouchInjector, OtherFingersAreStationaryAndPreviousLocationsFollow)
{
    Window window(Rect{Point{}, Size{320, 480}});
    std::vector<std::pair<TouchPhase, TouchPhase>> phases; // (moved touch, the other)
    Point previous{-1, -1};
    struct Spy : View
    {
        using View::View;
        // Has to be set before a move is delivered, since calling an empty std::function throws.
        std::function<void(const std::vector<Touch*>&, const TouchEvent&)> moved;
        void TouchesMoved(const std::vector<Touch*>& t, const TouchEvent& e) override { moved(t, e); }
    } view(Rect{Point{}, Size{320, 480}});
    view.moved = [&](const std::vector<Touch*>& t, const TouchEvent& e) {
        // With two fingers down, each move adds one pair, so the two moves below give two.
        for (Touch* other : e.allTouches)
            if (other != t[0])
                phases.push_back({t[0]->phase, other->phase});
        previous = t[0]->PreviousLocationInView(nullptr);
    };
    window.AddSubview(&view);
    TouchInjector touches(window);
    const int a = touches.Begin(Point{1, 1}, 0);
    touches.Begin(Point{2, 2}, 0);
    touches.Move(a, Point{5, 6}, 0);
    EXPECT_EQ(previous, (Point{1, 1}));
    touches.Move(a, Point{7, 8}, 0);
    // The previous location is that of the last event, 5,6, not the 1,1 where the touch began.
    EXPECT_EQ(previous, (Point{5, 6}));
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(phases[0].first, TouchPhase::Moved);
    EXPECT_EQ(phases[0].second, TouchPhase::Stationary);
}

TEST(Device, AnswersFromTheKernelNames)
{
    const DeviceInfo info = QueryDeviceInfo();
    // The values are dereferenced below, so the test stops here if one is absent.
    ASSERT_TRUE(info.model && info.systemName && info.systemVersion && info.name);
    EXPECT_EQ(*info.model, Shell("uname -m"));
    EXPECT_EQ(*info.systemName, Shell("uname -s"));
    EXPECT_EQ(*info.systemVersion, Shell("uname -r"));
    EXPECT_EQ(*info.name, Shell("uname -n"));
    EXPECT_EQ(DeviceProcessorsOnline(), std::stoi(Shell("getconf _NPROCESSORS_ONLN")));
}

TEST(Device, VendorIdentifierIsAStableUuidPerApplication)
{
    const std::optional<std::string> first = DeviceIdentifierForVendor();
    if (!first)
    {
        EXPECT_NE(access("/etc/machine-id", R_OK), 0); // only a machine without an id has none
        return;
    }
    // The fixed 5 is the UUID version for name-based identifiers, and 8, 9, A or B marks the
    // standard variant. Letters must be upper case.
    EXPECT_TRUE(std::regex_match(*first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << *first;
    EXPECT_EQ(DeviceIdentifierForVendor(), first);
    const std::string machine = Shell("tr -d '\\n' < /etc/machine-id");
    std::string bare = *first;
    bare.erase(std::remove(bare.begin(), bare.end(), '-'), bare.end());
    EXPECT_NE(bare, machine);
    // The identifier depends on the application folder name, so another name on the same machine
    // must give another one.
    SetApplicationFolderName("another");
    EXPECT_NE(DeviceIdentifierForVendor(), first);
    // The name is process-wide, so the changed one must not stay set for later tests.
    SetApplicationFolderName("olvex");
}

TEST(Device, OrientationChangesArePostedOnlyWhileGenerating)
{
    int posted = 0;
    const ObserverToken token = NotificationCenter::Default().AddObserver(
        kDeviceOrientationDidChangeNotification, nullptr, [&](const Notification&) { ++posted; });
    // Notifications have not been turned on yet, so this change is stored without a post.
    SetDeviceOrientation(DeviceOrientation::Portrait);
    EXPECT_EQ(posted, 0);
    BeginGeneratingDeviceOrientationNotifications();
    EXPECT_TRUE(GeneratingDeviceOrientationNotifications());
    SetDeviceOrientation(DeviceOrientation::LandscapeLeft);
    SetDeviceOrientation(DeviceOrientation::LandscapeLeft); // no change, no post
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(CurrentDeviceOrientation(), DeviceOrientation::LandscapeLeft);
    EndGeneratingDeviceOrientationNotifications();
    EndGeneratingDeviceOrientationNotifications(); // not below zero
    EXPECT_FALSE(GeneratingDeviceOrientationNotifications());
    // A real change from LandscapeLeft, so the count staying at 1 shows that posting has stopped.
    SetDeviceOrientation(DeviceOrientation::Unknown);
    EXPECT_EQ(posted, 1);
    // The observer refers to the local counter, and the default center lives on after this test,
    // so it has to be removed before the counter goes.
    NotificationCenter::Default().RemoveObserver(token);
}
