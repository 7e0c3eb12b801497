#include "Classes/Bridges/MessagingLogin.h"
#include "Classes/Keyboard/KeyboardDelegate.h"
#include "Classes/Notifications/RemoteNotifications.h"
#include "Classes/Olvex/Kits/AdBanner.h"
#include "Classes/Olvex/System/CrashHandler.h"
#include "Classes/Olvex/EngineAreaInternalCalls.h"
#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/ScriptMessageQueue.h"
#include "Classes/Olvex/ShellEvents.h"
#include "Classes/OlvexAppController.h"
#include "Classes/ProcessEntry.h"
#include "Classes/Screen/ScreenManager.h"
#include "Classes/Screen/SplashScreen.h"
#include "Classes/Screen/ViewHandling.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Platform/Kits/MessagingSdk.h"
#include "Platform/UIKit/Device.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Screen.h"
#include "Tests/Classes/ShellPageViews.h"
#include "Tests/Classes/ShellTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// A controller driven through the application driver on a run loop whose clock the test
// moves; the bridge object the opened URLs go to is in the scene.
class AppControllerTest : public ::testing::Test
{
protected:
    // A system of version 8.0 or later unless a test says otherwise.
    void SetUp() override
    {
        ClearScriptJournal();
        m_AtLeast8_0 = OSVersionAtLeast8_0;
        OSVersionAtLeast8_0 = true;
    }
    void TearDown() override
    {
        OSVersionAtLeast8_0 = m_AtLeast8_0;
        ClearScriptJournal();
    }
    bool m_AtLeast8_0 = false;

    // Launch, activate, and run the turn that starts the engine.
    void LaunchAndStart()
    {
        ASSERT_TRUE(driver.Launch());
        ASSERT_TRUE(driver.Activate());
        loop.RunOnce();
        ASSERT_TRUE(controller.EngineStarted());
    }
    // Moves the clock to the next refresh and runs turns until the display link's frame ran.
    void NextDisplayFrame()
    {
        const int before = engine.frames;
        for (int i = 0; i < 240 && engine.frames == before; ++i)
        {
            clock.Advance(loop.RefreshPeriod());
            loop.RunOnce();
            loop.RunOnce();
        }
    }
    // The main screen 320 x 480 points, `manager` published with the orientations given
    // enabled (portrait, upside down, landscape left, landscape right) under auto-rotation, and
    // the engine started and through its first frame. EndAutoRotation undoes it.
    void StartAutoRotation(ScreenManagerIPhone& manager, const bool (&enabled)[4])
    {
        ASSERT_TRUE(Screen::Main().Configure(Size{320, 480}, 2.0f));
        ResetScreenState();
        PublishScreenManager(&manager);
        const uint32_t bits[4] = {kAllowPortrait, kAllowPortraitUpsideDown, kAllowLandscapeLeft, kAllowLandscapeRight};
        for (int i = 0; i < 4; ++i)
            manager.SetAllowedOrientation(bits[i], enabled[i]);
        manager.RequestOrientation(5);
        LaunchAndStart();
        NextDisplayFrame();
    }
    static void EndAutoRotation()
    {
        SetDeviceOrientation(DeviceOrientation::Unknown);
        PublishScreenManager(nullptr);
        ResetScreenState();
        Screen::Main().Configure(kDefaultScreenPoints, kDefaultScreenScale);
    }
    // The main bundle is the folder, its Info.plist the dictionary with that body (read afresh).
    static void UseBundleInfo(FileTestFolder& bundle, const std::string& dictBody)
    {
        mkdir((bundle / "Data").c_str(), 0755);
        bundle.Write("Data/Info.plist", "<plist><dict>" + dictBody + "</dict></plist>");
        SetMainBundlePath(bundle.Path());
        ForgetMainBundleInfo();
    }
    std::vector<std::string> Lines(LogCapture& capture)
    {
        std::vector<std::string> lines;
        for (const CapturedLine& line : capture.Lines())
            lines.push_back(line.text);
        return lines;
    }

    TestFrameClock clock;
    RunLoop loop{&clock};
    FakeShellEngine engine;
    OlvexAppController controller{engine};
    Application application{controller};
    ApplicationDriver driver{application};
    ScriptedObject bridge{"OlvexIOSBridge"};
};
} // namespace

TEST_F(AppControllerTest, LifeCycleLinesInOrderAndTheEngineStartsOnce)
{
    LogCapture capture;
    ASSERT_TRUE(driver.Launch());
    ASSERT_TRUE(driver.Activate());
    // A second activation before the scheduled start ran must not schedule it again.
    ASSERT_TRUE(driver.ResignActive());
    ASSERT_TRUE(driver.Activate());
    EXPECT_TRUE(controller.StartScheduled());
    EXPECT_FALSE(controller.EngineStarted());
    EXPECT_EQ(0, engine.Count("InitGraphics"));
    loop.RunOnce();
    loop.RunOnce();
    EXPECT_TRUE(controller.EngineStarted());
    EXPECT_EQ(1, engine.Count("InitGraphics"));
    EXPECT_EQ(1, engine.Count("StartPlayer"));

    EXPECT_EQ((std::vector<std::string>{"-> applicationDidFinishLaunching()\n", "-> applicationDidBecomeActive()\n",
                                        "-> applicationWillResignActive()\n", "-> applicationDidBecomeActive()\n"}),
              Lines(capture));
    // Engine without graphics at launch; graphics, the first scene, the first two frames
    // (one hidden, one presented) and focus when the start runs.
    EXPECT_EQ((std::vector<std::string>{"InitNoGraphics", "InitGraphics", "StartPlayer", "Frame", "Frame",
                                        "Focus(true)"}),
              engine.calls);
    ASSERT_NE(nullptr, controller.GetWindow());
    EXPECT_EQ(controller.RootViewController(), controller.GetWindow()->RootViewController());
    EXPECT_EQ(controller.GameView(), controller.RootViewController()->GetView());
    EXPECT_EQ(controller.RootViewController(), ShellRootViewController());
    EXPECT_EQ(controller.GameView(), ShellGameView());
}

TEST_F(AppControllerTest, OrientationRequestsAreCarriedOutBeforeTheNextFrame)
{
    // A device held upright: a landscape request turns its view on its side.
    ASSERT_TRUE(Screen::Main().Configure(Size{320, 480}, 2.0f));
    ResetScreenState();
    LaunchAndStart();
    struct Case
    {
        int request;
        int orientation;
        bool landscape;
    };
    const Case cases[] = {{3, 3, true}, {1, 1, false}, {4, 4, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        {
            ScreenManagerIPhone manager;
            manager.RequestOrientation(c.request);
        }
        int seen = -1;
        Size bounds{};
        engine.onFrame = [&] {
            seen = static_cast<OlvexViewController*>(controller.RootViewController())->Orientation();
            bounds = controller.GameView()->Bounds().size;
        };
        NextDisplayFrame();
        EXPECT_EQ(seen, c.orientation);
        EXPECT_EQ(bounds.width > bounds.height, c.landscape);
        EXPECT_EQ(controller.GetWindow()->RootViewController(), controller.RootViewController());
        EXPECT_EQ(controller.RootViewController()->GetView(), controller.GameView());
    }
    engine.onFrame = nullptr;
    ResetScreenState();
    Screen::Main().Configure(kDefaultScreenPoints, kDefaultScreenScale);
}

TEST_F(AppControllerTest, ResignWithBackgroundBehaviourZeroRendersOneMoreFrameThenPauses)
{
    LaunchAndStart();
    engine.calls.clear();
    ASSERT_TRUE(driver.ResignActive());
    EXPECT_EQ((std::vector<std::string>{"Focus(false)", "Frame", "Paused(true)"}), engine.calls);
    EXPECT_TRUE(controller.ResigningActive());
    ASSERT_NE(nullptr, controller.SnapshotView());
    EXPECT_EQ(controller.GameView(), controller.SnapshotView()->Superview());

    // While resigning, the display link's frames are skipped.
    const int frames = engine.frames;
    for (int i = 0; i < 10; ++i)
    {
        clock.Advance(loop.RefreshPeriod());
        loop.RunOnce();
    }
    EXPECT_EQ(frames, engine.frames);

    engine.calls.clear();
    ASSERT_TRUE(driver.Activate());
    EXPECT_EQ((std::vector<std::string>{"Paused(false)", "Focus(true)"}), engine.calls);
    EXPECT_EQ(nullptr, controller.SnapshotView());
    NextDisplayFrame();
    // The extra frame carried the pause; the first frame after re-activation the resume.
    EXPECT_EQ("frame 3: OlvexIOSBridge.OnApplicationPause(true) | frame 4: OlvexIOSBridge.OnApplicationPause(false)",
              ScriptJournalByFrame());
}

TEST_F(AppControllerTest, ResignBelowSystemVersion8PausesWithoutASnapshot)
{
    OSVersionAtLeast8_0 = false;
    LaunchAndStart();
    engine.calls.clear();
    const std::vector<View*> before = controller.GameView()->Subviews();
    ASSERT_TRUE(driver.ResignActive());
    EXPECT_EQ((std::vector<std::string>{"Focus(false)", "Frame", "Paused(true)"}), engine.calls);
    EXPECT_EQ(nullptr, controller.SnapshotView());
    EXPECT_EQ(before, controller.GameView()->Subviews());
    ASSERT_TRUE(driver.Activate());
    EXPECT_EQ(nullptr, controller.SnapshotView());
}

TEST_F(AppControllerTest, ResignWithOtherBackgroundBehavioursOnlyRemovesFocus)
{
    for (int behaviour : {2, -1})
    {
        SCOPED_TRACE(behaviour);
        FakeShellEngine other;
        other.backgroundBehavior = behaviour;
        OlvexAppController otherController(other);
        Application otherApplication(otherController);
        ApplicationDriver otherDriver(otherApplication);
        ASSERT_TRUE(otherDriver.Launch());
        ASSERT_TRUE(otherDriver.Activate());
        loop.RunOnce();
        other.calls.clear();
        ASSERT_TRUE(otherDriver.ResignActive());
        EXPECT_EQ((std::vector<std::string>{"Focus(false)"}), other.calls);
        EXPECT_EQ(nullptr, otherController.SnapshotView());
        other.calls.clear();
        // Not paused: becoming active sends focus but no resume.
        ASSERT_TRUE(otherDriver.Activate());
        EXPECT_EQ((std::vector<std::string>{"Focus(true)"}), other.calls);
    }
}

// The render alone goes to the engine only once it has started and while it is not paused, and
// is not counted as a rendered frame.
TEST_F(AppControllerTest, SceneAsItStandsIsRenderedOnlyByAStartedRunningEngine)
{
    controller.RenderSceneAsItStands();
    EXPECT_TRUE(engine.calls.empty()) << "before the start";
    LaunchAndStart();
    engine.calls.clear();
    const int rendered = controller.RenderedFrames();
    controller.RenderSceneAsItStands();
    EXPECT_EQ((std::vector<std::string>{"RenderSceneOnly"}), engine.calls);
    EXPECT_EQ(rendered, controller.RenderedFrames());
    engine.paused = true;
    engine.calls.clear();
    controller.RenderSceneAsItStands();
    EXPECT_TRUE(engine.calls.empty()) << "while paused";
    engine.paused = false;
}

TEST_F(AppControllerTest, DisplayLinkFollowsTheTargetFrameRate)
{
    struct Case
    {
        int target;
        int atCreation;
        int onChange;
    };
    const Case cases[] = {{-1, 2, 1}, {0, 2, 1}, {30, 2, 2}, {45, 1, 1}, {20, 3, 3}, {60, 1, 1}, {120, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(c.atCreation, DisplayLinkIntervalAtCreation(c.target));
        EXPECT_EQ(c.onChange, DisplayLinkIntervalOnChange(c.target));
    }

    engine.targetFrameRate = 20;
    LaunchAndStart();
    ASSERT_NE(nullptr, controller.GetDisplayLink());
    EXPECT_EQ(3, controller.GetDisplayLink()->FrameInterval());
    // Frames come every third refresh (each runs on the turn after its refresh's callback).
    const int before = engine.frames;
    for (int i = 0; i < 30; ++i)
    {
        clock.Advance(loop.RefreshPeriod());
        loop.RunOnce();
        loop.RunOnce();
    }
    EXPECT_EQ(10, engine.frames - before);

    ShellNotifyFramerateChange(-1);
    EXPECT_EQ(1, controller.GetDisplayLink()->FrameInterval());
    ShellNotifyFramerateChange(45);
    EXPECT_EQ(1, controller.GetDisplayLink()->FrameInterval());
    ShellNotifyFramerateChange(20);
    EXPECT_EQ(3, controller.GetDisplayLink()->FrameInterval());
}

TEST_F(AppControllerTest, PresentsAreDroppedWhileSkippingOrResigning)
{
    LaunchAndStart();
    // Of the two start-up frames only the second would be presented: the controller skips
    // presents while it renders the hidden one.
    const int presented = controller.PresentedFrames();
    ShellNotifyPresent(nullptr);
    EXPECT_EQ(presented + 1, controller.PresentedFrames());
    ASSERT_TRUE(driver.ResignActive());
    ShellNotifyPresent(nullptr);
    EXPECT_EQ(presented + 1, controller.PresentedFrames());
}

TEST_F(AppControllerTest, OpenedURLReachesTheBridgeInTheNextFrame)
{
    LaunchAndStart();
    ClearScriptJournal();
    const std::string source = "org.example.browser";
    LogCapture capture;
    EXPECT_TRUE(driver.OpenURL("olvex://open?a=1&b=2", &source));
    EXPECT_TRUE(ScriptJournal().empty());
    EXPECT_EQ(1u, QueuedScriptMessageCount());
    NextDisplayFrame();
    EXPECT_EQ((std::vector<std::string>{"OlvexIOSBridge.Callback(\"a=1&b=2\")"}), ScriptJournal());
    EXPECT_EQ(0u, QueuedScriptMessageCount());
    EXPECT_NE(std::string::npos, capture.All().find("url = a=1&b=2\n"));
    EXPECT_NE(std::string::npos, capture.All().find("org.example.browser\n"));
}

TEST_F(AppControllerTest, MessagingAppCallbackGoesToItsBridgeAndItsCodeIsNeverLogged)
{
    std::vector<std::string> handled;
    controller.SetMessagingApp("org.example.messenger", [&](const URL& url) { handled.push_back(url.absoluteString); });
    UserInfo posted;
    const void* sender = nullptr;
    const ObserverToken token = NotificationCenter::Default().AddObserver(kOlvexOnOpenURL, nullptr, [&](const Notification& n) {
        posted = n.userInfo;
        sender = n.object;
    });
    LaunchAndStart();
    ClearScriptJournal();
    const std::string source = "org.example.messenger";
    LogCapture capture;
    EXPECT_TRUE(driver.OpenURL("chat123://oauth?code=SECRET42&state=s", &source));
    NotificationCenter::Default().RemoveObserver(token);

    EXPECT_EQ((std::vector<std::string>{"chat123://oauth?code=SECRET42&state=s"}), handled);
    EXPECT_EQ(&controller, sender);
    EXPECT_EQ("chat123://oauth?code=SECRET42&state=s", posted["url"]);
    EXPECT_EQ("org.example.messenger", posted["sourceApplication"]);
    EXPECT_EQ(0u, posted.count("annotation"));
    EXPECT_EQ(std::string::npos, capture.All().find("SECRET42"));
    EXPECT_NE(std::string::npos, capture.All().find("wechat callback chat123://oauth\n"));
    EXPECT_EQ(0u, QueuedScriptMessageCount());
}

TEST_F(AppControllerTest, OpenedURLWithoutQueryQueuesNothing)
{
    LaunchAndStart();
    LogCapture capture;
    EXPECT_TRUE(driver.OpenURL("olvex://open"));
    EXPECT_EQ(0u, QueuedScriptMessageCount());
}

TEST_F(AppControllerTest, TerminationCleansTheEngineUpAndStopsFrames)
{
    LaunchAndStart();
    ASSERT_TRUE(driver.ResignActive());
    ASSERT_TRUE(driver.EnterBackground());
    ASSERT_TRUE(driver.Terminate());
    EXPECT_EQ(1, engine.Count("Cleanup"));
    EXPECT_EQ("Cleanup", engine.calls.back());
}

TEST_F(AppControllerTest, NotificationsInTheLaunchOptionsAreKept)
{
    ResetNotificationState();
    LaunchOptions options;
    options.remoteNotification = UserInfo{{"room", "7"}};
    options.localNotification = UserInfo{{"alertBody", "tea"}};
    ASSERT_TRUE(driver.Launch(options));
    EXPECT_EQ(RemoteNotificationCount(), 1u);
    EXPECT_EQ(LocalNotificationCount(), 1u);
    ResetNotificationState();
}

TEST_F(AppControllerTest, TheSplashAndItsIndicatorShowFromLaunchUntilTheGameShows)
{
    FileTestFolder bundle;
    UseBundleInfo(bundle, "<key>Olvex_LoadingActivityIndicatorStyle</key><integer>2</integer>");

    ASSERT_TRUE(driver.Launch());
    SplashScreen* splash = SplashScreen::Instance();
    ASSERT_NE(nullptr, splash);
    EXPECT_EQ(controller.GetWindow(), splash->Superview());
    EXPECT_EQ(SplashScreenController::Instance(), controller.GetWindow()->RootViewController());
    ASSERT_NE(nullptr, ActivityIndicator::Instance());
    EXPECT_EQ(splash, ActivityIndicator::Instance()->Superview());
    EXPECT_EQ(kActivityIndicatorStyleGray, ActivityIndicator::Instance()->Style());

    ASSERT_TRUE(driver.Activate());
    loop.RunOnce();
    ASSERT_TRUE(controller.EngineStarted());
    EXPECT_EQ(nullptr, ActivityIndicator::Instance());
    EXPECT_EQ(nullptr, SplashScreen::Instance());
    EXPECT_EQ(nullptr, SplashScreenController::Instance());
    EXPECT_EQ(controller.RootViewController(), controller.GetWindow()->RootViewController());
    EXPECT_EQ(controller.GameView()->Superview(), controller.GetWindow());
    for (const View* view : controller.GetWindow()->Subviews())
        EXPECT_EQ(controller.GameView(), view) << "nothing of the splash is left in the window";

    SetMainBundlePath("");
    ForgetMainBundleInfo();
}

// The game's view controllers (the splash's too) answer the status bar's preferences from the
// Info.plist: hidden unless it says otherwise, light content for the black styles; the window
// applies its root controller's to the application.
TEST_F(AppControllerTest, TheStatusBarFollowsTheInfoPlist)
{
    FileTestFolder bundle;
    struct Case
    {
        const char* info;
        bool hidden;
        int style;
    };
    const Case cases[] = {
        {"", true, 0},
        {"<key>UIStatusBarHidden</key><true/>", true, 0},
        {"<key>UIStatusBarStyle</key><string>UIStatusBarStyleBlackTranslucent</string>", true, 1},
        {"<key>UIStatusBarStyle</key><string>UIStatusBarStyleBlackOpaque</string>", true, 1},
        {"<key>UIStatusBarStyle</key><string>UIStatusBarStyleDefault</string>", true, 0},
        {"<key>UIStatusBarHidden</key><false/><key>UIStatusBarStyle</key>"
         "<string>UIStatusBarStyleBlackOpaque</string>",
         false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.info);
        UseBundleInfo(bundle, c.info);
        const OlvexViewController game(0);
        const SplashScreenController splash;
        EXPECT_EQ(c.hidden, game.PrefersStatusBarHidden());
        EXPECT_EQ(c.style, game.PreferredStatusBarStyle());
        EXPECT_EQ(c.hidden, splash.PrefersStatusBarHidden());
        EXPECT_EQ(c.style, splash.PreferredStatusBarStyle());
    }
    // The last case shown: the splash at launch, then the game.
    application.SetStatusBarHidden(true);
    ASSERT_TRUE(driver.Launch());
    EXPECT_FALSE(application.StatusBarHidden());
    EXPECT_EQ(1, application.StatusBarStyle());
    application.SetStatusBarHidden(true);
    application.SetStatusBarStyle(0);
    ASSERT_TRUE(driver.Activate());
    loop.RunOnce();
    ASSERT_TRUE(controller.EngineStarted());
    EXPECT_FALSE(application.StatusBarHidden());
    EXPECT_EQ(1, application.StatusBarStyle());
    SetMainBundlePath("");
    ForgetMainBundleInfo();
}

// While the first scene loads, every wait of the main thread for the loading thread turns the
// splash's indicator (a turn a second, redrawn at most 30 times a second); once the game shows,
// the waits of later loads turn nothing.
TEST_F(AppControllerTest, TheSplashIndicatorTurnsWhileTheFirstSceneLoads)
{
    FileTestFolder bundle;
    UseBundleInfo(bundle, "<key>Olvex_LoadingActivityIndicatorStyle</key><integer>2</integer>");
    std::vector<double> turns;
    engine.onStartPlayer = [&] {
        ASSERT_NE(GetLoadingServiceHooks().waitingForLoad, nullptr) << "the shell turns the indicator during the load";
        for (const double step : {0.0, 0.25, 0.01, 0.25, 0.5})
        {
            clock.Advance(step);
            GetLoadingServiceHooks().waitingForLoad();
            turns.push_back(ActivityIndicator::Instance()->Turns());
        }
    };
    ASSERT_TRUE(driver.Launch());
    ASSERT_TRUE(driver.Activate());
    loop.RunOnce();
    ASSERT_TRUE(controller.EngineStarted());
    ASSERT_EQ(turns.size(), 5u);
    const double expected[] = {0.0, 0.25, 0.25, 0.51, 1.01}; // the third wait came too soon to redraw
    for (size_t i = 0; i < turns.size(); ++i)
        EXPECT_NEAR(turns[i], expected[i], 1e-9) << i;
    EXPECT_EQ(GetLoadingServiceHooks().waitingForLoad, nullptr);
    SetMainBundlePath("");
    ForgetMainBundleInfo();
}

TEST_F(AppControllerTest, LaunchRegistersWithTheMessagingPlatformAndItsCallbacksReachTheLoginBridge)
{
    MessagingSdk::Reset();
    LaunchAndStart();
    const MessagingSdk::Registration* registration = MessagingSdk::RegisteredApp();
    ASSERT_NE(nullptr, registration);
    EXPECT_EQ(kMessagingPlatformAppId, registration->appId);
    EXPECT_EQ(BundleInfoString("CFBundleDisplayName", "olvex_client"), registration->description);

    // The build's messaging app answers a pending login: the code reaches the scripts.
    ClearScriptJournal();
    WXApiManager::SharedManager().BeginLogin("pending-state");
    const std::string source = kMessagingAppBundleIdentifier;
    LogCapture capture;
    EXPECT_EQ(0u, QueuedScriptMessageCount());
    EXPECT_TRUE(driver.OpenURL("chat123://oauth?code=C0DE7&state=pending-state", &source));
    // The login bridge took the answer (its login ended) and queued the code for the scripts;
    // nothing went to the scripts' plain callback.
    EXPECT_TRUE(WXApiManager::SharedManager().PendingState().empty());
    EXPECT_EQ(1u, QueuedScriptMessageCount());
    NextDisplayFrame();
    EXPECT_EQ(0u, QueuedScriptMessageCount());
    EXPECT_TRUE(ScriptJournal().empty());
    EXPECT_EQ(std::string::npos, capture.All().find("C0DE7"));
    MessagingSdk::Reset();
}

TEST_F(AppControllerTest, NotificationsWhileRunningArePostedAndKept)
{
    ResetNotificationState();
    EXPECT_FALSE(driver.RegisteredForRemoteNotifications("early")); // not launched yet
    EXPECT_FALSE(driver.ReceivedRemoteNotification(UserInfo{{"room", "1"}}));
    LaunchAndStart();
    std::vector<std::pair<std::string, UserInfo>> posted;
    std::vector<ObserverToken> observers;
    for (const char* name : {kOlvexDidReceiveLocalNotification, kOlvexDidReceiveRemoteNotification,
                             kOlvexDidRegisterForRemoteNotificationsWithDeviceToken,
                             kOlvexDidFailToRegisterForRemoteNotificationsWithError})
        observers.push_back(
            NotificationCenter::Default().AddObserver(name, nullptr, [&posted, name](const Notification& n) {
                EXPECT_EQ(OlvexAppController::Current(), n.object);
                posted.emplace_back(name, n.userInfo);
            }));

    const std::string token("\x00\x9f\x10", 3);
    EXPECT_TRUE(driver.ReceivedLocalNotification(UserInfo{{"alertBody", "tea"}}));
    EXPECT_TRUE(driver.ReceivedRemoteNotification(UserInfo{{"room", "7"}}));
    EXPECT_TRUE(driver.ReceivedRemoteNotification(UserInfo{{"room", "8"}}));
    EXPECT_TRUE(driver.RegisteredForRemoteNotifications(token));
    EXPECT_TRUE(driver.FailedToRegisterForRemoteNotifications("no push service"));
    for (ObserverToken observer : observers)
        NotificationCenter::Default().RemoveObserver(observer);

    // Each is posted with what it carries, then kept where the scripts read it.
    struct Posted
    {
        const char* name;
        const char* key;
        std::string value;
    };
    const Posted expected[] = {
        {kOlvexDidReceiveLocalNotification, "alertBody", "tea"},
        {kOlvexDidReceiveRemoteNotification, "room", "7"},
        {kOlvexDidReceiveRemoteNotification, "room", "8"},
        {kOlvexDidRegisterForRemoteNotificationsWithDeviceToken, "deviceToken", token},
        {kOlvexDidFailToRegisterForRemoteNotificationsWithError, "error", "no push service"},
    };
    ASSERT_EQ(std::size(expected), posted.size());
    for (size_t i = 0; i < posted.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, posted[i].first) << i;
        EXPECT_EQ(expected[i].value, posted[i].second[expected[i].key]) << i;
    }
    EXPECT_EQ(LocalNotificationCount(), 1u);
    EXPECT_EQ(RemoteNotificationCount(), 2u);
    ASSERT_TRUE(DeviceToken().has_value());
    EXPECT_EQ(token, *DeviceToken());
    EXPECT_EQ("no push service", RegistrationError());
    ResetNotificationState();
}

// Under auto-rotation the interface follows the device into the orientations the screen manager
// enables, and only those.
TEST_F(AppControllerTest, AutoRotationFollowsTheDeviceIntoEnabledOrientationsOnly)
{
    ScreenManagerIPhone manager;
    StartAutoRotation(manager, {true, false, true, false});
    auto* root = static_cast<OlvexViewController*>(controller.RootViewController());
    ASSERT_EQ(0, root->Orientation());
    EXPECT_EQ((1 << 1) | (1 << 3), root->SupportedOrientationMask());

    struct Case
    {
        DeviceOrientation device;
        int orientation;
        bool landscape;
    };
    const Case cases[] = {
        {DeviceOrientation::LandscapeLeft, 3, true},
        {DeviceOrientation::PortraitUpsideDown, 3, true}, // not enabled: stays
        {DeviceOrientation::FaceUp, 3, true},
        {DeviceOrientation::Portrait, 1, false},
        {DeviceOrientation::LandscapeRight, 1, false}, // not enabled: stays
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.device));
        SetDeviceOrientation(c.device);
        NextDisplayFrame();
        EXPECT_EQ(c.orientation, controller.GetViewHandling()->CurrentOrientation());
        const Size bounds = controller.GameView()->Bounds().size;
        EXPECT_EQ(c.landscape, bounds.width > bounds.height);
        EXPECT_EQ(root, controller.RootViewController());
    }
    EndAutoRotation();
}

namespace
{
// What a size-transition method installed by the test heard, and the product's own to put back.
struct HeardTransition
{
    int calls = 0;
    std::string className;
    int reached = 0;
};
HeardTransition s_HeardTransition;
void RecordTransition(ViewController& self, const InstanceMethodArguments& arguments)
{
    ++s_HeardTransition.calls;
    s_HeardTransition.className = self.Class().Name();
    s_HeardTransition.reached =
        arguments.coordinator != nullptr ? OrientationAfterTransform(1, arguments.coordinator->TargetTransform()) : -1;
}
} // namespace

// The game's view controllers answer a turn with the handlers their set-up installed on their
// class: a device turn calls what is installed there, so a method installed over it is what the
// next turn runs (here one that turns nothing), and the class's own turns the interface again.
TEST_F(AppControllerTest, ADeviceTurnCallsTheSizeTransitionInstalledOnTheControllersClass)
{
    ScreenManagerIPhone manager;
    StartAutoRotation(manager, {true, false, true, false});
    ViewController* root = controller.RootViewController();
    ASSERT_NE(root, nullptr);
    ControllerClass& record = root->Class();
    EXPECT_EQ(record.Name(), "OlvexViewControllerBase");
    const InstanceMethod* own = record.OwnInstanceMethod(kWillTransitionToSizeSelector);
    ASSERT_NE(own, nullptr) << "installed by the controllers' set-up";
    const InstanceMethodImp product = own->implementation;

    s_HeardTransition = {};
    ObjCSetKnownInstanceMethod(record, kWillTransitionToSizeSelector, &RecordTransition);
    SetDeviceOrientation(DeviceOrientation::LandscapeLeft);
    NextDisplayFrame();
    EXPECT_EQ(s_HeardTransition.calls, 1);
    EXPECT_EQ(s_HeardTransition.className, "OlvexViewControllerBase");
    EXPECT_EQ(s_HeardTransition.reached, 3) << "the coordinator's transform turns portrait to landscape left";
    EXPECT_EQ(controller.GetViewHandling()->CurrentOrientation(), 1) << "the installed method turned nothing";

    ObjCSetKnownInstanceMethod(record, kWillTransitionToSizeSelector, product);
    SetDeviceOrientation(DeviceOrientation::Portrait);
    SetDeviceOrientation(DeviceOrientation::LandscapeLeft);
    NextDisplayFrame();
    EXPECT_EQ(s_HeardTransition.calls, 1);
    EXPECT_EQ(controller.GetViewHandling()->CurrentOrientation(), 3);
    EndAutoRotation();
}

// A size transition to an orientation the controller does not support leaves the interface
// and the application controller untouched, and calls nothing after it.
TEST_F(AppControllerTest, ASizeTransitionToAnUnsupportedOrientationChangesNothing)
{
    ScreenManagerIPhone manager;
    StartAutoRotation(manager, {true, false, true, false});
    ViewController* root = controller.RootViewController();
    ASSERT_NE(root, nullptr);
    int afterwards = 0;
    const ObserverToken observer = NotificationCenter::Default().AddObserver(
        kOlvexInterfaceWillChangeOrientation, nullptr, [&](const Notification&) { ++afterwards; });
    const Size before = controller.GameView()->Bounds().size;
    // Portrait to upside down, which the enabled set leaves out.
    SendInterfaceTurn(*root, TransformBetweenOrientations(1, 2), 1, 2, before, [&] { ++afterwards; });
    EXPECT_EQ(controller.GetViewHandling()->CurrentOrientation(), 1);
    EXPECT_EQ(controller.GameView()->Bounds().size.width, before.width);
    EXPECT_EQ(afterwards, 1) << "only the system's own step ran";
    EXPECT_TRUE(View::AnimationsEnabled());
    NotificationCenter::Default().RemoveObserver(observer);
    EndAutoRotation();
}

// A web address a script opens, which no program here takes, shows in the shell's page over the
// game: its address in the error page, with Close inside the screen; a finger on Close takes the
// page away and lets the (here paused) player run.
TEST_F(AppControllerTest, AnAddressAScriptOpensShowsInThePageOverTheGameUntilClosed)
{
    LaunchAndStart();
    EnsureScriptingEngine();
    AddEngineAreaInternalCalls();
    RegisterAllInternalCalls();
    // The player's state changes only once the build settings exist.
    BuildSettings buildSettings(0, kCreateObjectDefault);
    SetGameManagerAt(10, &buildSettings);
    Window* window = controller.GetWindow();
    ASSERT_NE(window, nullptr);
    auto shown = [&] { return ShellPageViews(window); };

    OlvexEngine::Application::OpenURL(rt::NewStringUtf8("https://example.test/notice?id=7"));
    const auto [page, close] = shown();
    ASSERT_NE(page, nullptr) << "the page is over the game";
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(page->Address(), "https://example.test/notice?id=7");
    EXPECT_EQ(page->Html().rfind("<html><center><font size=+5 color='red'>An error occurred:<br>", 0), 0u);
    EXPECT_NE(page->Html().find("https://example.test/notice?id=7"), std::string::npos);
    EXPECT_EQ(close->Title(), "Close");
    const Rect screen = window->Bounds();
    for (const Rect r : {page->Frame(), close->Frame()})
    {
        EXPECT_GE(r.origin.x, 0.0f);
        EXPECT_GE(r.origin.y, 0.0f);
        EXPECT_LE(r.origin.x + r.size.width, screen.size.width);
        EXPECT_LE(r.origin.y + r.size.height, screen.size.height);
    }
    EXPECT_LT(page->Frame().origin.y + page->Frame().size.height, close->Frame().origin.y + 1) << "Close under the page";
    SetPlayerPause(kPlayerPaused);

    Touch finger;
    finger.windowLocation = Point{close->Frame().origin.x + close->Frame().size.width / 2,
                                  close->Frame().origin.y + close->Frame().size.height / 2};
    ASSERT_EQ(window->HitTest(finger.windowLocation), close);
    close->TouchesEnded({&finger}, TouchEvent{});
    EXPECT_EQ(shown().first, nullptr);
    EXPECT_EQ(shown().second, nullptr);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    SetGameManagerAt(10, nullptr);
}

// While the interface turns, the toolkit's animations follow the player setting
// "useOSAutorotation", for a turn of the device under auto-rotation as for a script's fixed
// request and the desktop window's Ctrl+R; they are on again once it has turned.
TEST_F(AppControllerTest, AnimationsFollowTheAutorotationSettingWhileTheInterfaceTurns)
{
    PlayerSettings settings(kMemBaseObject, kCreateObjectDefault);
    SetGameManagerAt(0, &settings);
    ScreenManagerIPhone manager;
    StartAutoRotation(manager, {true, false, true, false});
    std::vector<int> duringTurns;
    const ObserverToken observer = NotificationCenter::Default().AddObserver(
        kOlvexInterfaceWillChangeOrientation, nullptr,
        [&](const Notification&) { duringTurns.push_back(View::AnimationsEnabled() ? 1 : 0); });
    struct Case
    {
        bool setting;
        DeviceOrientation device; // Unknown: a fixed request instead
        int request;              // -1: the desktop window's Ctrl+R
        int orientation;
    };
    const Case cases[] = {
        {false, DeviceOrientation::LandscapeLeft, 0, 3},
        {true, DeviceOrientation::Portrait, 0, 1},
        {false, DeviceOrientation::Unknown, 3, 3},
        {true, DeviceOrientation::Unknown, 1, 1},
        {false, DeviceOrientation::Unknown, -1, 3}, // portrait shown: Ctrl+R asks for landscape
        {true, DeviceOrientation::Unknown, -1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        settings.useOSAutorotation = c.setting;
        duringTurns.clear();
        if (c.request == -1)
        {
            const Size shown = controller.GameView()->Bounds().size;
            AppShellTurnDevice(shown.width > shown.height);
        }
        else if (c.request != 0)
            manager.RequestOrientation(c.request);
        else
            SetDeviceOrientation(c.device);
        NextDisplayFrame();
        ASSERT_EQ(c.orientation, controller.GetViewHandling()->CurrentOrientation());
        EXPECT_EQ(duringTurns, std::vector<int>{c.setting ? 1 : 0});
        EXPECT_TRUE(View::AnimationsEnabled());
    }
    NotificationCenter::Default().RemoveObserver(observer);
    SetGameManagerAt(0, nullptr);
    EndAutoRotation();
}

// A script enabling the orientation the device is held in turns the interface to it before the
// next frame, without waiting for the device to turn again; one disabled again stays until then.
TEST_F(AppControllerTest, EnablingTheHeldOrientationTurnsTheInterfaceToIt)
{
    ScreenManagerIPhone manager;
    StartAutoRotation(manager, {true, false, false, false});
    SetDeviceOrientation(DeviceOrientation::LandscapeRight);
    NextDisplayFrame();
    ASSERT_EQ(1, controller.GetViewHandling()->CurrentOrientation()) << "not enabled: stays";

    manager.SetAllowedOrientation(kAllowLandscapeRight, true);
    EXPECT_EQ(1, controller.GetViewHandling()->CurrentOrientation()) << "the turn waits for the next frame";
    NextDisplayFrame();
    EXPECT_EQ(4, controller.GetViewHandling()->CurrentOrientation());
    const Size bounds = controller.GameView()->Bounds().size;
    EXPECT_GT(bounds.width, bounds.height);

    manager.SetAllowedOrientation(kAllowLandscapeRight, false);
    NextDisplayFrame();
    EXPECT_EQ(4, controller.GetViewHandling()->CurrentOrientation());
    EndAutoRotation();
}

// The game's view controllers tell of their view leaving and entering the window and of every
// interface turn, through the default centre with the root view controller as object; a listener
// hears each of the six once, however often it registered, and nothing once it unregistered.
TEST_F(AppControllerTest, ViewControllersPostAppearanceAndTurnsToTheirListeners)
{
    ASSERT_TRUE(Screen::Main().Configure(Size{320, 480}, 2.0f));
    ResetScreenState();
    LaunchAndStart();
    struct Recorder : ViewControllerListener
    {
        std::string heard;
        void InterfaceWillChangeOrientation() override { heard += "will-turn "; }
        void InterfaceDidChangeOrientation() override { heard += "did-turn "; }
        void ViewWillDisappear() override { heard += "will-disappear "; }
        void ViewDidDisappear() override { heard += "did-disappear "; }
        void ViewWillAppear() override { heard += "will-appear "; }
        void ViewDidAppear() override { heard += "did-appear "; }
    };
    Recorder recorder;
    RegisterViewControllerListener(&recorder);
    RegisterViewControllerListener(&recorder);
    int withoutController = 0;
    std::vector<ObserverToken> observers;
    for (const char* name : {kOlvexViewDidDisappear, kOlvexViewWillDisappear, kOlvexViewDidAppear, kOlvexViewWillAppear,
                             kOlvexInterfaceWillChangeOrientation, kOlvexInterfaceDidChangeOrientation})
        observers.push_back(NotificationCenter::Default().AddObserver(name, nullptr, [&](const Notification& n) {
            withoutController += n.object == nullptr || n.object != ShellRootViewController() ? 1 : 0;
        }));

    {
        ScreenManagerIPhone manager;
        manager.RequestOrientation(3);
    }
    NextDisplayFrame();
    EXPECT_EQ(recorder.heard, "will-turn will-disappear will-appear did-disappear did-appear did-turn ");
    EXPECT_EQ(withoutController, 0);

    UnregisterViewControllerListener(&recorder);
    recorder.heard.clear();
    {
        ScreenManagerIPhone manager;
        manager.RequestOrientation(1);
    }
    NextDisplayFrame();
    EXPECT_EQ(recorder.heard, "");
    ASSERT_EQ(static_cast<OlvexViewController*>(controller.RootViewController())->Orientation(), 1);
    for (ObserverToken observer : observers)
        NotificationCenter::Default().RemoveObserver(observer);
    ResetScreenState();
    Screen::Main().Configure(kDefaultScreenPoints, kDefaultScreenScale);
}

// Nothing draws the keyboard's editor on this platform: with a field's editor up over the game
// view, a finger where its bar lies reaches the game view (a field under it takes the tap), as it
// does with no editor up.
TEST_F(AppControllerTest, ATapWhereTheUndrawnEditorLiesReachesTheGameView)
{
    LaunchAndStart();
    KeyboardDelegate::DestroyForTesting();
    ShellKeyboardOpen(0, 1, 0, 0, 0, "name", "");
    ShellKeyboardShow();
    const Size view = controller.GameView()->Bounds().size;
    KeyboardDelegate::Instance().KeyboardDidShow(Rect{Point{0, view.height * 2 / 3}, Size{view.width, view.height / 3}});
    const Rect bar = KeyboardDelegate::Instance().FieldToolbar().Frame();
    ASSERT_FALSE(KeyboardDelegate::Instance().FieldToolbar().Hidden()) << "the editor is placed over the game view";
    ASSERT_EQ(KeyboardDelegate::Instance().FieldToolbar().Superview(), controller.GameView());
    for (const Point at : {Point{bar.origin.x + 8, bar.origin.y + 8}, Point{bar.origin.x + bar.size.width / 2, bar.origin.y + bar.size.height / 2}})
        EXPECT_EQ(controller.GetWindow()->HitTest(at), controller.GameView()) << at.x << "," << at.y;
    ShellKeyboardHide();
    KeyboardDelegate::DestroyForTesting();
}

// The ad wrappers listen to the game's view controllers: an interface turn hides a banner and
// lays it out in the turned view; an interstitial shown pauses the engine while the game view is
// covered, until it appears again.
TEST_F(AppControllerTest, AdsFollowTheGameViewControllers)
{
    ASSERT_TRUE(Screen::Main().Configure(Size{320, 480}, 2.0f));
    ResetScreenState();
    LaunchAndStart();
    {
        OlvexADBanner banner(controller.GameView(), 5);
        banner.ShowBanner(false);
        ASSERT_FALSE(banner.GetView()->Hidden());
        ASSERT_EQ(320.0f, banner.GetView()->Bounds().size.width);
        {
            ScreenManagerIPhone manager;
            manager.RequestOrientation(3);
        }
        NextDisplayFrame();
        ASSERT_EQ(480.0f, controller.GameView()->Bounds().size.width);
        EXPECT_TRUE(banner.GetView()->Hidden()) << "hidden by the turn, not shown since";
        EXPECT_EQ(480.0f, banner.GetView()->Bounds().size.width);
    }
    {
        // The player's state changes only once the build settings exist.
        BuildSettings buildSettings(0, kCreateObjectDefault);
        SetGameManagerAt(10, &buildSettings);
        OlvexInterstitialAd ad(controller.RootViewController(), false);
        NotificationCenter::Default().Post(kOlvexViewDidDisappear, controller.RootViewController());
        EXPECT_FALSE(AppShellIsPaused()) << "not listening before it is shown";
        ad.Show();
        // What a presented ad does to the game view's controller.
        NotificationCenter::Default().Post(kOlvexViewDidDisappear, controller.RootViewController());
        EXPECT_TRUE(AppShellIsPaused());
        NotificationCenter::Default().Post(kOlvexViewWillAppear, controller.RootViewController());
        EXPECT_FALSE(AppShellIsPaused());
        NotificationCenter::Default().Post(kOlvexViewDidDisappear, controller.RootViewController());
        EXPECT_FALSE(AppShellIsPaused()) << "no longer listening once the game view is back";
        SetGameManagerAt(10, nullptr);
    }
    ResetScreenState();
    Screen::Main().Configure(kDefaultScreenPoints, kDefaultScreenScale);
}

// The graphics start gives the scripts the display list, and a screen connecting or going away
// remakes it; the next frame tells the scripts each time.
TEST_F(AppControllerTest, TheScriptsDisplayListFollowsTheConnectedScreens)
{
    auto natives = [] {
        std::vector<void*> list;
        using OlvexEngine::Display;
        if (Display::displays)
            for (int32_t i = 0; i < Display::displays->Length(); ++i)
                list.push_back((*Display::displays)[i]->nativeDisplay);
        return list;
    };
    // The scripts hear of each change at the next frame ("FireDisplaysUpdated").
    auto toldAtTheNextFrame = [&] {
        const bool pending = IsShellEventPending(PendingShellEvent::DisplayListChanged);
        NextDisplayFrame();
        return pending && !IsShellEventPending(PendingShellEvent::DisplayListChanged);
    };
    ASSERT_TRUE(driver.Launch());
    ASSERT_TRUE(driver.Activate());
    std::vector<bool> pendingAtFrames;
    engine.onFrame = [&] { pendingAtFrames.push_back(IsShellEventPending(PendingShellEvent::DisplayListChanged)); };
    loop.RunOnce(); // the graphics start and the first frames
    engine.onFrame = nullptr;
    ASSERT_FALSE(pendingAtFrames.empty());
    EXPECT_TRUE(pendingAtFrames[0]) << "told at the first frame";
    ASSERT_TRUE(controller.EngineStarted());
    EXPECT_EQ((std::vector<void*>{&Screen::Main()}), natives());
    EXPECT_FALSE(IsShellEventPending(PendingShellEvent::DisplayListChanged));

    Screen second;
    ASSERT_TRUE(second.Configure(Size{16, 8}, 1.0f));
    DisplayManager::Instance().ScreenDidConnect(&second);
    EXPECT_EQ((std::vector<void*>{&Screen::Main(), &second}), natives());
    EXPECT_TRUE(toldAtTheNextFrame());
    DisplayManager::Instance().ScreenDidDisconnect(&second);
    EXPECT_EQ((std::vector<void*>{&Screen::Main()}), natives());
    EXPECT_TRUE(toldAtTheNextFrame());
}
