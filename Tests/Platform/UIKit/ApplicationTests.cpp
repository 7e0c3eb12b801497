/*
 * Takes an application through launch, activation, background and termination, and checks what its
 * delegate hears and which state it reaches. The driver plays the system's part: a step that fits
 * the current state returns true and reaches the delegate, and one that doesn't returns false and
 * changes nothing. The delegate writes each callback into one list, so a single comparison checks
 * order, number and content. Headless runs add a run loop on a test clock and a display link that
 * counts frames, which makes their length exact.
 */
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/RunLoop.h"

#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class RecordingDelegate : public ApplicationDelegate
{
public:
    std::vector<std::string> events;
    // Stays empty until the launch callback has run, which tells "never delivered" from "delivered
    // without content".
    std::optional<LaunchOptions> launchOptions;
    // Runs after "active" has been recorded, so a test can start its own work at that moment.
    std::function<void(Application&)> onActive;

    bool WillFinishLaunching(Application&, const LaunchOptions&) override { return Add("willFinish"); }
    bool DidFinishLaunching(Application&, const LaunchOptions& options) override
    {
        launchOptions = options;
        return Add("didFinish");
    }
    void DidBecomeActive(Application& app) override
    {
        Add("active");
        if (onActive)
            onActive(app);
    }
    void WillResignActive(Application&) override { Add("resign"); }
    void DidEnterBackground(Application&) override { Add("background"); }
    void WillEnterForeground(Application&) override { Add("foreground"); }
    void DidReceiveMemoryWarning(Application&) override { Add("memory"); }
    void WillTerminate(Application&) override { Add("terminate"); }
    bool OpenURL(Application&, const URL& url, const std::string* source, const std::string* annotation) override
    {
        Add("open " + url.query.value_or("<none>") + " from " + (source ? *source : "<none>") + " note " +
            (annotation ? *annotation : "<none>"));
        return true;
    }

private:
    // Returns true so that the launch callbacks can record and accept in one statement.
    bool Add(const std::string& event)
    {
        events.push_back(event);
        return true;
    }
};

using Step = bool (ApplicationDriver::*)();
} // namespace

TEST(ApplicationDriver, DeliversTheLifeCycleInOrder)
{
    RecordingDelegate delegate;
    Application app(delegate);
    ApplicationDriver driver(app);
    // The application is reachable as the shared one as soon as it is constructed, before any
    // launch.
    EXPECT_EQ(Application::Shared(), &app);

    LaunchOptions options;
    options.localNotification = UserInfo{{"alertBody", "hi"}};
    ASSERT_TRUE(driver.Launch(options));
    // Launching stops at Inactive; becoming active is a separate step.
    EXPECT_EQ(app.State(), ApplicationState::Inactive);
    ASSERT_TRUE(driver.Activate());
    ASSERT_TRUE(driver.ResignActive());
    // An application that has resigned may become active again without passing through the
    // background.
    ASSERT_TRUE(driver.Activate());
    EXPECT_EQ(app.State(), ApplicationState::Active);
    // Must come before EnterBackground, which is refused while the application is active.
    ASSERT_TRUE(driver.ResignActive());
    ASSERT_TRUE(driver.EnterBackground());
    EXPECT_EQ(app.State(), ApplicationState::Background);
    ASSERT_TRUE(driver.EnterForeground());
    EXPECT_EQ(app.State(), ApplicationState::Inactive);
    ASSERT_TRUE(driver.MemoryWarning());
    ASSERT_TRUE(driver.Terminate());
    EXPECT_EQ(app.State(), ApplicationState::NotRunning);

    EXPECT_EQ(delegate.events,
              (std::vector<std::string>{"willFinish", "didFinish", "active", "resign", "active", "resign",
                                        "background", "foreground", "memory", "terminate"}));
    ASSERT_TRUE(delegate.launchOptions.has_value());
    EXPECT_EQ(delegate.launchOptions->localNotification->at("alertBody"), "hi");
    EXPECT_FALSE(delegate.launchOptions->remoteNotification.has_value());
}

TEST(ApplicationDriver, EventsThatDoNotFitTheStateAreRefusedAndDeliverNothing)
{
    struct Case
    {
        const char* name;
        std::vector<Step> setup;
        Step wrong;
        ApplicationState stateAfter;
    };
    // A null step stands for a second Launch, which takes options and so doesn't fit the Step
    // type. Setup lists the steps after the launch that bring the application to the state under
    // test.
    const std::vector<Case> cases = {
        {"activate before launch", {}, &ApplicationDriver::Activate, ApplicationState::NotRunning},
        {"terminate before launch", {}, &ApplicationDriver::Terminate, ApplicationState::NotRunning},
        {"memory warning before launch", {}, &ApplicationDriver::MemoryWarning, ApplicationState::NotRunning},
        {"resign while inactive", {}, &ApplicationDriver::ResignActive, ApplicationState::Inactive},
        {"launch twice", {}, nullptr, ApplicationState::Inactive},
        {"activate twice", {&ApplicationDriver::Activate}, &ApplicationDriver::Activate, ApplicationState::Active},
        {"background while active", {&ApplicationDriver::Activate}, &ApplicationDriver::EnterBackground,
         ApplicationState::Active},
        {"foreground while inactive", {}, &ApplicationDriver::EnterForeground, ApplicationState::Inactive},
        {"activate from background", {&ApplicationDriver::EnterBackground}, &ApplicationDriver::Activate,
         ApplicationState::Background},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        Application app(delegate);
        ApplicationDriver driver(app);
        // A refused step leaves the state alone, so the expected state also tells whether the case
        // launches first: NotRunning after the step means NotRunning before it.
        const bool launches = c.stateAfter != ApplicationState::NotRunning;
        if (launches)
            ASSERT_TRUE(driver.Launch());
        for (Step step : c.setup)
            ASSERT_TRUE((driver.*step)());
        // Counted after the setup, whose own events are legitimate.
        const size_t before = delegate.events.size();
        // Opened only now, so the message looked for below comes from the refused step and not
        // from the setup.
        LogCapture log;
        const bool result = c.wrong != nullptr ? (driver.*c.wrong)() : driver.Launch();
        EXPECT_FALSE(result);
        EXPECT_EQ(delegate.events.size(), before);
        EXPECT_EQ(app.State(), c.stateAfter);
        EXPECT_NE(log.All().find("Application event"), std::string::npos) << log.All();
    }
}

TEST(ApplicationDriver, OpenedURLsReachTheDelegateWithSourceAndAnnotation)
{
    RecordingDelegate delegate;
    Application app(delegate);
    ApplicationDriver driver(app);
    {
        LogCapture log;
        EXPECT_FALSE(driver.OpenURL("game://cb?a=1")); // not launched
    }
    ASSERT_TRUE(driver.Launch());
    const std::string source = "com.example.other";
    const std::string note = "n";
    EXPECT_TRUE(driver.OpenURL("game://cb?a=1&b=2", &source, &note));
    EXPECT_TRUE(driver.OpenURL("game://cb"));
    {
        // Text that doesn't parse as a URL is refused even after launch, and the delegate isn't
        // asked.
        LogCapture log;
        EXPECT_FALSE(driver.OpenURL("not a url", &source));
    }
    // Four URLs were sent but only two are listed: the one before launch and the malformed one
    // left no entry.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"willFinish", "didFinish",
                                                         "open a=1&b=2 from com.example.other note n",
                                                         "open <none> from <none> note <none>"}));
}

TEST(ApplicationDriver, HeadlessRunEndsCleanlyOnRequestOrWhenTimeIsUp)
{
    struct Case
    {
        const char* name;
        double seconds;
        int quitAfterFrames; // 0: never asks
        int expectedFrames;
    };
    // Half a second at 60 Hz is 0.5 * 60 = 30 frames. Ten seconds would allow 600, so stopping at
    // 5 shows that the request ended the run. A limit of 0 means no limit, not an immediate end.
    const std::vector<Case> cases = {
        {"time is up after half a second at 60 Hz", 0.5, 0, 30},
        {"termination requested on frame 5", 10.0, 5, 5},
        {"no time limit, termination requested", 0.0, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestFrameClock clock;
        RunLoop loop(&clock);
        RecordingDelegate delegate;
        Application app(delegate);
        ApplicationDriver driver(app);
        int frames = 0;
        // The count goes up before the comparison, so the frame that asks for termination is
        // itself counted, and a quitAfterFrames of 0 never matches.
        DisplayLink link([&](DisplayLink&) {
            ++frames;
            if (frames == c.quitAfterFrames)
                app.RequestTermination();
        });
        // The link joins the loop only on activation, so the frames are counted from there.
        delegate.onActive = [&](Application&) { link.AddToRunLoop(loop); };
        EXPECT_EQ(driver.RunHeadless(loop, c.seconds), 0);
        EXPECT_EQ(frames, c.expectedFrames);
        // However the run ends, the application resigns and enters the background before it
        // terminates.
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"willFinish", "didFinish", "active", "resign",
                                                             "background", "terminate"}));
    }
}

TEST(Application, OpeningURLsOnTheDesktopIsNotAvailable)
{
    RecordingDelegate delegate;
    Application app(delegate);
    LogCapture log;
    EXPECT_FALSE(app.OpenURL("https://example.org/?token=secret"));
    // The refusal must be logged, but without the query of the URL.
    EXPECT_NE(log.All().find("not available"), std::string::npos);
    EXPECT_EQ(log.All().find("secret"), std::string::npos); // queries may carry secrets

    // The in-application presenter is handed the URL; the system still opened nothing.
    std::vector<std::string> presented;
    app.SetInAppUrlPresenter([&](const std::string& url) { presented.push_back(url); });
    // Returns false although the presenter gets the URL: the result tells only whether the system
    // opened it.
    EXPECT_FALSE(app.OpenURL("https://example.org/page"));
    EXPECT_EQ(presented, std::vector<std::string>{"https://example.org/page"});
}
