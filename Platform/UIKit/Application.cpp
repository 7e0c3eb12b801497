/*
 * Runs the application's life cycle as a small state machine driven from outside.
 * ApplicationDriver checks an event against the current state, then passes it to the delegate,
 * changing the state where the event calls for it; a refused event only logs an error and returns
 * false. The driver also keeps its application in g_Shared while it exists, which is what
 * Application::Shared returns. RequestTermination ends nothing itself: it sets a flag and stops
 * the main loop, and RunHeadless then walks the application down to not running.
 */
#include "Platform/UIKit/Application.h"

#include "Platform/UIKit/RunLoop.h"
#include "Services/Logging/Logging.h"

namespace
{
Application* g_Shared = nullptr;

const char* StateName(ApplicationState state)
{
    switch (state)
    {
    case ApplicationState::NotRunning: return "not running";
    case ApplicationState::Inactive: return "inactive";
    case ApplicationState::Active: return "active";
    case ApplicationState::Background: return "in the background";
    }
    return "?";
}
} // namespace

Application* Application::Shared()
{
    return g_Shared;
}

void Application::RequestTermination()
{
    // The flag is kept besides stopping the loop because a request can come before the loop runs,
    // for example from a delegate during launch; RunHeadless reads it and then skips the loop.
    m_TerminationRequested = true;
    if (RunLoop* loop = RunLoop::Main())
        loop->Stop();
}

bool Application::OpenURL(const std::string& url)
{
    // The log gets the URL without its query, or a fixed text if it does not parse, while the
    // presenter below gets the full string even then.
    OLVEX_WARNING("Opening URLs is not available in this build: %s", URL::Parse(url) ? URL::Parse(url)->WithoutQuery().c_str() : "(not a URL)");
    if (m_InAppUrlPresenter)
        m_InAppUrlPresenter(url);
    return false;
}

ApplicationDriver::ApplicationDriver(Application& application)
    : m_Application(application), m_PreviousShared(g_Shared)
{
    g_Shared = &application;
}

ApplicationDriver::~ApplicationDriver()
{
    // Restores the earlier application only if this one is still the shared one, so with drivers
    // made for A and then B, ending B's brings A back.
    if (g_Shared == &m_Application)
        g_Shared = m_PreviousShared;
}

bool ApplicationDriver::Require(ApplicationState state, const char* event)
{
    if (m_Application.m_State == state)
        return true;
    OLVEX_ERROR("Application event '%s' while the application is %s", event, StateName(m_Application.m_State));
    return false;
}

bool ApplicationDriver::Launch(const LaunchOptions& options)
{
    if (!Require(ApplicationState::NotRunning, "launch"))
        return false;
    // Cleared before the delegate runs, so a request left from an earlier run is dropped but one
    // made during launch is kept.
    m_Application.m_TerminationRequested = false;
    m_Application.m_State = ApplicationState::Inactive;
    ApplicationDelegate& delegate = m_Application.Delegate();
    delegate.WillFinishLaunching(m_Application, options);
    delegate.DidFinishLaunching(m_Application, options);
    return true;
}

bool ApplicationDriver::Activate()
{
    if (!Require(ApplicationState::Inactive, "become active"))
        return false;
    m_Application.m_State = ApplicationState::Active;
    m_Application.Delegate().DidBecomeActive(m_Application);
    return true;
}

bool ApplicationDriver::ResignActive()
{
    if (!Require(ApplicationState::Active, "resign active"))
        return false;
    // Told before the state changes, so the delegate still sees Active here, whereas
    // DidBecomeActive runs with the new state already set.
    m_Application.Delegate().WillResignActive(m_Application);
    m_Application.m_State = ApplicationState::Inactive;
    return true;
}

bool ApplicationDriver::EnterBackground()
{
    if (!Require(ApplicationState::Inactive, "enter background"))
        return false;
    m_Application.m_State = ApplicationState::Background;
    m_Application.Delegate().DidEnterBackground(m_Application);
    return true;
}

bool ApplicationDriver::EnterForeground()
{
    if (!Require(ApplicationState::Background, "enter foreground"))
        return false;
    m_Application.Delegate().WillEnterForeground(m_Application);
    m_Application.m_State = ApplicationState::Inactive;
    return true;
}

bool ApplicationDriver::Terminate()
{
    // The state is NotRunning here, so requiring Inactive cannot succeed; the call serves to log
    // the event and return false. The event methods below use the same idiom.
    if (m_Application.m_State == ApplicationState::NotRunning)
        return Require(ApplicationState::Inactive, "terminate");
    m_Application.Delegate().WillTerminate(m_Application);
    m_Application.m_State = ApplicationState::NotRunning;
    return true;
}

bool ApplicationDriver::MemoryWarning()
{
    if (m_Application.m_State == ApplicationState::NotRunning)
        return Require(ApplicationState::Inactive, "memory warning");
    m_Application.Delegate().DidReceiveMemoryWarning(m_Application);
    return true;
}

bool ApplicationDriver::RegisteredForRemoteNotifications(const std::string& deviceToken)
{
    if (m_Application.m_State == ApplicationState::NotRunning)
        return Require(ApplicationState::Inactive, "remote notification registration");
    m_Application.Delegate().DidRegisterForRemoteNotifications(m_Application, deviceToken);
    return true;
}

bool ApplicationDriver::FailedToRegisterForRemoteNotifications(const std::string& reason)
{
    if (m_Application.m_State == ApplicationState::NotRunning)
        return Require(ApplicationState::Inactive, "remote notification registration failure");
    m_Application.Delegate().DidFailToRegisterForRemoteNotifications(m_Application, reason);
    return true;
}

bool ApplicationDriver::ReceivedLocalNotification(const UserInfo& notification)
{
    if (m_Application.m_State == ApplicationState::NotRunning)
        return Require(ApplicationState::Inactive, "local notification");
    m_Application.Delegate().DidReceiveLocalNotification(m_Application, notification);
    return true;
}

bool ApplicationDriver::ReceivedRemoteNotification(const UserInfo& payload)
{
    if (m_Application.m_State == ApplicationState::NotRunning)
        return Require(ApplicationState::Inactive, "remote notification");
    m_Application.Delegate().DidReceiveRemoteNotification(m_Application, payload);
    return true;
}

bool ApplicationDriver::OpenURL(const std::string& text, const std::string* sourceApplication,
                                const std::string* annotation)
{
    if (m_Application.m_State == ApplicationState::NotRunning)
        return Require(ApplicationState::Inactive, "open URL");
    const std::optional<URL> url = URL::Parse(text);
    if (!url)
    {
        OLVEX_ERROR("Application asked to open a text that is not a URL");
        return false;
    }
    return m_Application.Delegate().OpenURL(m_Application, *url, sourceApplication, annotation);
}

int ApplicationDriver::RunHeadless(RunLoop& loop, double seconds, const LaunchOptions& options)
{
    if (!Launch(options) || !Activate())
        return 1;
    // With the clock at 12.0 and seconds 2.5 the loop runs until 14.5; with seconds 0 the limit is
    // 1e300, so far off that a stop has to end the run.
    if (!m_Application.TerminationRequested())
        loop.RunUntil(seconds > 0.0 ? loop.Clock().Now() + seconds : 1e300);
    // The order matters: EnterBackground accepts only Inactive, which ResignActive produces from
    // Active.
    ResignActive();
    EnterBackground();
    Terminate();
    return 0;
}
