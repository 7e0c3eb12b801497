/*
 * Carries the application from launch through activation, pausing and termination, and drives its
 * frames. DidFinishLaunching builds the window and views while the engine has no graphics yet; the
 * first activation queues StartOlvex, which brings graphics up, loads the first scene behind the
 * splash, shows the game and only then creates the display link. From there each link tick queues
 * Repaint, which settles orientation and surface before rendering, and the engine answers through
 * the ShellNotify functions, which look up the current controller. m_WillResignActive and
 * m_SkipPresent both hold presents back, the first while resigning, the second for the very first
 * frame.
 */
#include "Classes/OlvexAppController.h"

#include "Classes/Bridges/MessagingLogin.h"
#include "Classes/Keyboard/KeyboardDelegate.h"
#include "Classes/Notifications/RemoteNotifications.h"
#include "Classes/Olvex/Display/DisplayBuffers.h"
#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/Display/RenderPluginDelegate.h"
#include "Classes/Olvex/GlesHelper/GlesContextHelpers.h"
#include "Classes/Olvex/Display/PresentStats.h"
#include "Classes/Olvex/System/Folders.h"
#include "Classes/Olvex/ScriptMessageQueue.h"
#include "Classes/Olvex/ShellEngine.h"
#include "Classes/ProcessEntry.h"
#include "Classes/Screen/EngineView.h"
#include "Classes/Olvex/Kits/VideoPlayer.h"
#include "Classes/Screen/SplashDrawing.h"
#include "Classes/Screen/SplashScreen.h"
#include "Classes/Screen/ViewHandling.h"
#include "Classes/Olvex/Web/WebViewController.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Kits/MessagingSdk.h"
#include "Platform/UIKit/Device.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Screen.h"
#include "Services/Logging/Logging.h"

const char* const kOlvexDidReceiveLocalNotification = "kOlvexDidReceiveLocalNotification";
const char* const kOlvexDidReceiveRemoteNotification = "kOlvexDidReceiveRemoteNotification";
const char* const kOlvexOnOpenURL = "kOlvexOnOpenURL";
const char* const kOlvexDidRegisterForRemoteNotificationsWithDeviceToken =
    "kOlvexDidRegisterForRemoteNotificationsWithDeviceToken";
const char* const kOlvexDidFailToRegisterForRemoteNotificationsWithError =
    "kOlvexDidFailToRegisterForRemoteNotificationsWithError";

#ifndef OLVEX_MESSAGING_APP_ID
#define OLVEX_MESSAGING_APP_ID "olvex-client"
#endif
#ifndef OLVEX_MESSAGING_APP_BUNDLE
#define OLVEX_MESSAGING_APP_BUNDLE "org.olvex.messenger"
#endif
const char* const kMessagingPlatformAppId = OLVEX_MESSAGING_APP_ID;
const char* const kMessagingAppBundleIdentifier = OLVEX_MESSAGING_APP_BUNDLE;

namespace
{
// The engine's callbacks name no controller, so they find theirs here. Each new controller
// remembers the one before it: with A made and then B, destroying B makes A current again.
OlvexAppController* g_CurrentController = nullptr;
}

OlvexAppController::OlvexAppController(ShellEngine& engine)
    : m_Engine(engine), m_Previous(g_CurrentController), m_MessagingAppID(kMessagingAppBundleIdentifier),
      m_MessagingHandler(&ShellHandleMessagingAppUrl)
{
    g_CurrentController = this;
}

OlvexAppController::~OlvexAppController()
{
    // The link's callback captures this controller, so the link is stopped before the members go
    // away.
    if (m_DisplayLink)
        m_DisplayLink->Invalidate();
    if (g_CurrentController == this)
        g_CurrentController = m_Previous;
    // The shell holds a plain pointer to a delegate owned here. It is cleared only while it still
    // names this one, so another controller's delegate stays attached.
    if (m_RenderDelegate != nullptr && ShellRenderDelegate() == m_RenderDelegate.get())
        SetShellRenderDelegate(nullptr);
    // The window is made in DidFinishLaunching, right after the hook is set, so a controller that
    // never launched leaves the hook alone.
    if (m_Window)
        SetDisplayListChangedHook(nullptr);
}

OlvexAppController* OlvexAppController::Current()
{
    return g_CurrentController;
}

// An empty identifier matches no source, and an empty handler makes OpenURL log a warning and drop
// the messaging app's URL.
void OlvexAppController::SetMessagingApp(std::string bundleIdentifier, std::function<void(const URL&)> handler)
{
    m_MessagingAppID = std::move(bundleIdentifier);
    m_MessagingHandler = std::move(handler);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

namespace
{
// The launch options carry a notification as a text dictionary.
PlistValue NotificationPayload(const UserInfo& fields)
{
    PlistValue payload = PlistValue::MakeDictionary();
    for (const auto& [key, value] : fields)
        payload.Set(PlistValue::MakeString(key), PlistValue::MakeString(value));
    return payload;
}
} // namespace

bool OlvexAppController::DidFinishLaunching(Application& application, const LaunchOptions& options)
{
    ConsolePrintf("-> applicationDidFinishLaunching()\n");
    // No program here opens a web address: the shell's page shows it over the game instead.
    application.SetInAppUrlPresenter(&ShellShowWebPage);
    // The two kinds are tested separately, so a launch that carries both hands over both, before
    // the engine starts below.
    if (options.localNotification)
        AppShellLaunchLocalNotification(NotificationPayload(*options.localNotification));
    if (options.remoteNotification)
        AppShellLaunchRemoteNotification(NotificationPayload(*options.remoteNotification));
    if (!GeneratingDeviceOrientationNotifications())
        BeginGeneratingDeviceOrientationNotifications();

    m_Engine.InitNoGraphics(ShellBundlePath() != nullptr ? ShellBundlePath() : "");

    // Screens connecting and going away remake the scripts' display list.
    SetDisplayListChangedHook(&ShellDisplayListChanged);
    // Window and game view have to exist before graphics start: CreateUI dereferences both, and
    // CallbackGfxInited passes them on to build the main display surface.
    m_Window = std::make_unique<Window>(Screen::Main().Bounds());
    m_GameView = std::make_unique<EngineView>(Screen::Main().Bounds());
    m_GameView->SetContentScaleFactor(Screen::Main().Scale());
    CreateUI();
    // The keyboard's views exist before a script first asks for one (a later launch in the same
    // process, as tests make, keeps the first).
    KeyboardDelegate::Instance();
    PreStartOlvex();
    MessagingSdk::RegisterApp(kMessagingPlatformAppId, BundleInfoString("CFBundleDisplayName", "olvex_client"));
    return true;
}

void OlvexAppController::CreateUI()
{
    // The root controller is the one for the orientation the player settings request.
    m_ViewHandling = std::make_unique<ViewHandling>(*m_Window, *m_GameView);
    m_ViewHandling->WillStartWithViewController();
    m_Window->MakeKeyAndVisible();
    // The launch image (and the loading indicator the Info.plist asks for) until the game shows.
    ShowSplashScreen(*m_Window);
    ShowActivityIndicator(SplashScreen::Instance(), LoadingIndicatorStyle());
}

ViewController* OlvexAppController::RootViewController() const
{
    return m_ViewHandling ? m_ViewHandling->RootController() : nullptr;
}

// Handles three cases. With the engine started it undoes what WillResignActive did; with no start
// queued it queues one; with a start queued but not yet run it only clears the resigning flag, so
// leaving and returning during the wait cannot queue a second start.
void OlvexAppController::DidBecomeActive(Application&)
{
    ConsolePrintf("-> applicationDidBecomeActive()\n");
    if (m_SnapshotView)
    {
        // The game view was given only a plain pointer to the snapshot, so the snapshot is
        // detached before it is freed.
        m_SnapshotView->RemoveFromSuperview();
        m_SnapshotView.reset();
    }
    if (m_EngineStarted)
    {
        if (m_Engine.IsPaused())
        {
            m_Engine.SetPaused(false);
            m_Engine.NoteResumed();
        }
        m_Engine.SetFocus(true);
    }
    else if (!m_StartScheduled)
    {
        // The graphics start runs on the next turn of the loop, after the activation has
        // returned to the platform.
        m_StartScheduled = true;
        if (RunLoop* loop = RunLoop::Main())
            loop->Perform([this] { StartOlvex(); });
        else
            OLVEX_ERROR("No main run loop to start the engine on");
    }
    m_WillResignActive = false;
}

void OlvexAppController::StartOlvex()
{
    OLVEX_ASSERT_MSG(!m_EngineStarted, "[OlvexAppController startOlvex:] called after Olvex has been initialized");
    if (m_EngineStarted)
        return;
    m_Engine.InitGraphics();
    DisplayManager::Instance().UpdateDisplayListInOlvex();
    // The launch image stays on the display while the first scene loads, its indicator turning.
    const float turns = ActivityIndicator::Instance() != nullptr ? static_cast<float>(ActivityIndicator::Instance()->Turns()) : 0.0f;
    // The tests run left to right: the splash is drawn only with graphics up and the application
    // not resigning, and the hook is called only if that drawing succeeded. An unset hook skips
    // the call, not the drawing.
    if (m_RenderingInitialized && !m_WillResignActive && DrawSplashOnMainDisplay(turns) && m_SplashPresentedHook)
        m_SplashPresentedHook();
    // Not while resigning (nothing may present then); without a display the redraws draw nothing.
    if (!m_WillResignActive)
        StartSplashTurnsWhileLoading();
    m_Engine.StartPlayer();
    StopSplashTurnsWhileLoading();
    ShowGameUI();
    // Made after ShowGameUI, so the first frames are drawn directly and no tick arrives before the
    // views and m_EngineStarted are in place.
    CreateDisplayLink();
    m_Engine.SetFocus(true);
}

void OlvexAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    m_Window->SetRootViewController(RootViewController());
    m_ViewHandling->SetEngineStarted(true);
    m_EngineStarted = true;
    // The first frame fills the surface without being shown; the second is presented.
    m_SkipPresent = true;
    // With the engine running, this frame and the one in Repaint raise m_RenderedFrames by 2,
    // while m_SkipPresent keeps the first out of m_PresentedFrames, so the two counts differ from
    // the start.
    if (!m_Engine.IsPaused())
        RenderFrame();
    m_SkipPresent = false;
    Repaint();
}

// Focus is lost whatever the settings say, while pausing depends on the background behavior: 0 and
// 1 pass the test below, but -1 converts to 4294967295 and leaves the player running.
void OlvexAppController::WillResignActive(Application&)
{
    ConsolePrintf("-> applicationWillResignActive()\n");
    if (m_EngineStarted)
    {
        m_Engine.FinishMovie();
        m_Engine.SetFocus(false);
        // 0 and 1 pause the player; compared unsigned so that negative settings do not.
        if (static_cast<unsigned>(m_Engine.BackgroundBehavior()) <= 1u)
        {
            // One more frame delivers the pause message and leaves current content behind.
            m_Engine.NotePausing();
            // Has to come before SetPaused(true), because Repaint renders the scene only while the
            // engine is not paused.
            Repaint();
            m_Engine.SetPaused(true);
            m_SnapshotView = CreateSnapshotView();
            if (m_SnapshotView)
                m_GameView->AddSubview(m_SnapshotView.get());
        }
    }
    // Set last, because CallbackPresent drops presents while it is set and the final frame above
    // would never be shown. It is set even before the engine has started; a StartOlvex that runs
    // meanwhile then leaves out its splash drawing.
    m_WillResignActive = true;
}

std::unique_ptr<View> OlvexAppController::CreateSnapshotView() const
{
    // Views can be snapshotted from system version 8.0 on; before it the paused frame stays shown.
    if (!OSVersionAtLeast8_0)
        return nullptr;
    return std::make_unique<View>(m_GameView->Bounds());
}

// This and DidEnterBackground only log: pausing belongs to WillResignActive and resuming to
// DidBecomeActive.
void OlvexAppController::WillEnterForeground(Application&)
{
    ConsolePrintf("-> applicationWillEnterForeground()\n");
}

void OlvexAppController::DidEnterBackground(Application&)
{
    ConsolePrintf("-> applicationDidEnterBackground()\n");
}

void OlvexAppController::DidReceiveMemoryWarning(Application&)
{
    ConsolePrintf("WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void OlvexAppController::WillTerminate(Application&)
{
    ConsolePrintf("-> applicationWillTerminate()\n");
    // The link stops before Cleanup, so no new tick asks a cleaned-up engine for a frame. The
    // pointer stays set, and the destructor invalidates the link again.
    if (m_DisplayLink)
        m_DisplayLink->Invalidate();
    m_Engine.Cleanup();
}

// Posts the URL to observers first, then routes it by source: the messaging app's URLs go whole to
// m_MessagingHandler, while from other sources the scripts get only the query, not the rest of the
// address. The result is true on every path, also when nobody took the URL.
bool OlvexAppController::OpenURL(Application&, const URL& url, const std::string* sourceApplication,
                                 const std::string* annotation)
{
    // The optional keys are left out when their pointer is null, so observers have to test for
    // them.
    UserInfo info;
    info["url"] = url.absoluteString;
    if (sourceApplication != nullptr)
        info["sourceApplication"] = *sourceApplication;
    if (annotation != nullptr)
        info["annotation"] = *annotation;
    ShellPostAppNotification(kOlvexOnOpenURL, info);

    ConsolePrintf("%s\n", sourceApplication != nullptr ? sourceApplication->c_str() : "(no source application)");
    if (sourceApplication != nullptr && !m_MessagingAppID.empty() && *sourceApplication == m_MessagingAppID)
    {
        // The messaging app's callback carries a login code in its query: never logged.
        ConsolePrintf("wechat callback %s\n", url.WithoutQuery().c_str());
        if (m_MessagingHandler)
            m_MessagingHandler(url);
        else
            OLVEX_WARNING("No messaging bridge takes the callback URL");
        return true;
    }
    // This tests for a missing query, not an empty one.
    if (!url.query)
    {
        // Nothing to hand to the scripts.
        ConsolePrintf("url = (no query)\n");
        return true;
    }
    ConsolePrintf("url = %s\n", url.query->c_str());
    AppShellQueueScriptMessage("OlvexIOSBridge", "Callback", url.query->c_str());
    return true;
}

void OlvexAppController::DidReceiveLocalNotification(Application&, const UserInfo& notification)
{
    // Unlike a notification in the launch options, one that arrives here is also posted to
    // observers; both end in the same AppShell call.
    ShellPostAppNotification(kOlvexDidReceiveLocalNotification, notification);
    AppShellLaunchLocalNotification(NotificationPayload(notification));
}

void OlvexAppController::DidReceiveRemoteNotification(Application&, const UserInfo& payload)
{
    ShellPostAppNotification(kOlvexDidReceiveRemoteNotification, payload);
    AppShellLaunchRemoteNotification(NotificationPayload(payload));
}

void OlvexAppController::DidRegisterForRemoteNotifications(Application&, const std::string& deviceToken)
{
    ShellPostAppNotification(kOlvexDidRegisterForRemoteNotificationsWithDeviceToken, {{"deviceToken", deviceToken}});
    AppShellSetDeviceToken(deviceToken);
}

void OlvexAppController::DidFailToRegisterForRemoteNotifications(Application&, const std::string& reason)
{
    ShellPostAppNotification(kOlvexDidFailToRegisterForRemoteNotificationsWithError, {{"error", reason}});
    AppShellSetRegistrationError(reason.c_str());
}

// ---------------------------------------------------------------------------------------------
// Rendering half

void OlvexAppController::CreateDisplayLink()
{
    // A repeated call keeps the existing link, since a second one would add its own ticks.
    if (m_DisplayLink)
        return;
    const int interval = DisplayLinkIntervalAtCreation(m_Engine.TargetFrameRate());
    OLVEX_ASSERT_MSG(interval >= 1, "animationFrameInterval >= 1");
    m_DisplayLink = std::make_unique<DisplayLink>([this](DisplayLink&) { RepaintDisplayLink(); });
    m_DisplayLink->SetFrameInterval(interval);
    if (RunLoop* loop = RunLoop::Main())
        m_DisplayLink->AddToRunLoop(*loop);
    else
        OLVEX_ERROR("No main run loop for the display link");
}

void OlvexAppController::RepaintDisplayLink()
{
    // The frame runs as a block on the main queue; the link waits meanwhile, so frames never
    // queue up behind each other.
    m_DisplayLink->SetPaused(true);
    RunLoop* loop = RunLoop::Main();
    if (loop == nullptr)
        return;
    loop->Perform([this] {
        // The flag is read when the block runs, not when it was queued, because the application
        // may have resigned in between. The link is unpaused either way, so ticks go on and
        // rendering picks up once the flag clears.
        if (!m_WillResignActive)
            Repaint();
        if (m_DisplayLink)
            m_DisplayLink->SetPaused(false);
    });
}

void OlvexAppController::Repaint()
{
    // Orientation requests the scripts made last frame are carried out before this one.
    if (m_ViewHandling)
        m_ViewHandling->CheckOrientationRequest();
    // The orientation is read after the request check above, so a turn carried out there can
    // already count for this frame's surface.
    if (m_RenderingInitialized && m_ViewHandling)
        ShellRecreateMainDisplaySurfaceIfNeeded(m_Window.get(), m_GameView.get(), m_ViewHandling->CurrentOrientation());
    m_Engine.RepaintHook();
    if (!m_Engine.IsPaused())
        RenderFrame();
    else if (m_RenderingInitialized && !m_WillResignActive && ShellDrawFullScreenMovieFrame())
        ++m_PresentedFrames; // a full-screen movie keeps the engine paused and shows instead
}

// Wraps the drawing passed as run. The context scope lasts until the function returns, so
// EndFrameOnDisplays still runs inside it. With no main surface the binding is skipped, but run is
// still called and the engine's frame goes on.
template <class Run>
void OlvexAppController::RenderOnMainDisplay(Run run)
{
    OlvexDisplaySurfaceBase* main = ShellMainDisplaySurface();
    GLContextScope scope(main);
    m_Engine.BeginFrame();
    // A resolution change at the last present may have rebuilt the buffers: bind this frame's.
    if (main != nullptr)
        AppShellSetRenderTarget(main->engineColorBuffer, main->engineDepthBuffer);
    run();
    EndFrameOnDisplays();
}

void OlvexAppController::RenderFrame()
{
    ++m_RenderedFrames;
    RenderOnMainDisplay([this] { m_Engine.RunFrame(); });
}

void OlvexAppController::RenderSceneAsItStands()
{
    if (!m_EngineStarted || m_Engine.IsPaused())
        return;
    RenderOnMainDisplay([this] { m_Engine.RenderSceneOnly(); });
}

// The order matters: the surface is built before the delegate hears of it, and
// ShouldAttachRenderDelegate gives a subclass its chance to call SetRenderDelegate before the null
// test.
void OlvexAppController::CallbackGfxInited()
{
    m_RenderingInitialized = true;
    ShellRecreateMainDisplaySurface(m_Window.get(), m_GameView.get());
    ShouldAttachRenderDelegate();
    if (m_RenderDelegate != nullptr)
        m_RenderDelegate->MainDisplayInited(DisplayManager::Instance().MainDisplay().Surface());
}

// The controller owns the delegate and the shell gets a plain pointer; passing null detaches. A
// delegate attached after CallbackGfxInited has run gets no MainDisplayInited call from here.
void OlvexAppController::SetRenderDelegate(std::unique_ptr<RenderPluginDelegate> delegate)
{
    m_RenderDelegate = std::move(delegate);
    SetShellRenderDelegate(m_RenderDelegate.get());
}

// A dropped present leaves m_LastFrameCounts and m_PresentedFrames untouched. Null stats still
// present the frame but keep the earlier counts.
void OlvexAppController::CallbackPresent(const OlvexPresentStats* stats)
{
    if (m_SkipPresent || m_WillResignActive)
        return;
    if (stats != nullptr)
        m_LastFrameCounts = FrameCounts{stats->drawCalls, stats->setPassCalls, stats->bufferUploads,
                                        int64_t(stats->uploadedBytes)};
    ShellPresentDisplays();
    ++m_PresentedFrames;
}

void OlvexAppController::CallbackFramerateChange(int targetFrameRate)
{
    // A change before the link exists needs no handling, because CreateDisplayLink asks the engine
    // for its target rate itself.
    if (m_DisplayLink)
        m_DisplayLink->SetFrameInterval(DisplayLinkIntervalOnChange(targetFrameRate));
}

// With no controller alive the notification is still posted, with a null sender.
void ShellPostAppNotification(const char* name, const UserInfo& userInfo)
{
    NotificationCenter::Default().Post(name, OlvexAppController::Current(), userInfo);
}

void ShellPostViewControllerNotification(const char* name)
{
    NotificationCenter::Default().Post(name, ShellRootViewController());
}

ViewController* ShellRootViewController()
{
    OlvexAppController* controller = OlvexAppController::Current();
    return controller != nullptr ? controller->RootViewController() : nullptr;
}

View* ShellGameView()
{
    OlvexAppController* controller = OlvexAppController::Current();
    return controller != nullptr ? controller->GameView() : nullptr;
}

void ShellNotifyGfxInited()
{
    if (OlvexAppController* controller = OlvexAppController::Current())
        controller->CallbackGfxInited();
}

void ShellNotifyPresent(const OlvexPresentStats* stats)
{
    if (OlvexAppController* controller = OlvexAppController::Current())
        controller->CallbackPresent(stats);
}

void ShellNotifyFramerateChange(int targetFrameRate)
{
    if (OlvexAppController* controller = OlvexAppController::Current())
        controller->CallbackFramerateChange(targetFrameRate);
}
