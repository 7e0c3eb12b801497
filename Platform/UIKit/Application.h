#pragma once
// Application: the process's application object, its life-cycle events and the delegate
// that receives them; ApplicationDriver, which raises those events in a valid order (the
// headless client's loop and tests drive the application through it).
//
// Main thread only. The life cycle:
//   not running --Launch--> inactive --Activate--> active --ResignActive--> inactive
//   inactive --EnterBackground--> background --EnterForeground--> inactive
//   any launched state --Terminate--> not running
// A driver call that does not fit the current state delivers nothing, reports the
// mistake and returns false. Opened URLs and memory warnings arrive in any launched state.

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URL.h"

#include <functional>
#include <optional>
#include <string>

class Application;
class RunLoop;

struct LaunchOptions
{
    std::optional<URL> url;
    std::optional<std::string> sourceApplication;
    std::optional<UserInfo> localNotification;
    std::optional<UserInfo> remoteNotification;
};

class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool WillFinishLaunching(Application&, const LaunchOptions&) { return true; }
    virtual bool DidFinishLaunching(Application&, const LaunchOptions&) { return true; }
    virtual void DidBecomeActive(Application&) {}
    virtual void WillResignActive(Application&) {}
    virtual void DidEnterBackground(Application&) {}
    virtual void WillEnterForeground(Application&) {}
    virtual void DidReceiveMemoryWarning(Application&) {}
    virtual void WillTerminate(Application&) {}
    // The system's answer to a registration for remote notifications: the device token's bytes,
    // or the reason it failed.
    virtual void DidRegisterForRemoteNotifications(Application&, const std::string& /*deviceToken*/) {}
    virtual void DidFailToRegisterForRemoteNotifications(Application&, const std::string& /*reason*/) {}
    // A notification arriving while the application runs (a local one's fields, a remote one's
    // payload as text).
    virtual void DidReceiveLocalNotification(Application&, const UserInfo& /*notification*/) {}
    virtual void DidReceiveRemoteNotification(Application&, const UserInfo& /*payload*/) {}
    // Null source or annotation: not given.
    virtual bool OpenURL(Application&, const URL&, const std::string* /*sourceApplication*/,
                         const std::string* /*annotation*/)
    {
        return false;
    }
};

enum class ApplicationState
{
    NotRunning,
    Inactive,
    Active,
    Background,
};

class Application
{
public:
    explicit Application(ApplicationDelegate& delegate) : m_Delegate(delegate) {}

    // The application being driven (set by the driver while it exists), or null.
    static Application* Shared();

    ApplicationDelegate& Delegate() const { return m_Delegate; }
    ApplicationState State() const { return m_State; }

    // Asking the desktop to open a URL is not available headless: reports and answers false,
    // after handing the URL to the in-application presenter when one is set.
    bool OpenURL(const std::string& url);
    // What shows a URL inside the application when no program here takes it (the shell's page
    // over the game); none: the URL is only reported.
    using InAppUrlPresenter = std::function<void(const std::string& url)>;
    void SetInAppUrlPresenter(InAppUrlPresenter presenter) { m_InAppUrlPresenter = std::move(presenter); }

    // Asks the driving loop to end the application (the headless client's quit): the main
    // run loop stops after its current turn.
    void RequestTermination();
    bool TerminationRequested() const { return m_TerminationRequested; }
    // The status bar over the interface (hidden while the game fills the screen).
    bool StatusBarHidden() const { return m_StatusBarHidden; }
    void SetStatusBarHidden(bool hidden) { m_StatusBarHidden = hidden; }
    // 0 default, 1 light content.
    int StatusBarStyle() const { return m_StatusBarStyle; }
    void SetStatusBarStyle(int style) { m_StatusBarStyle = style; }

private:
    friend class ApplicationDriver;
    ApplicationDelegate& m_Delegate;
    ApplicationState m_State = ApplicationState::NotRunning;
    bool m_TerminationRequested = false;
    bool m_StatusBarHidden = true;
    int m_StatusBarStyle = 0;
    InAppUrlPresenter m_InAppUrlPresenter;
};

class ApplicationDriver
{
public:
    explicit ApplicationDriver(Application& application);
    ~ApplicationDriver();
    ApplicationDriver(const ApplicationDriver&) = delete;
    ApplicationDriver& operator=(const ApplicationDriver&) = delete;

    Application& App() { return m_Application; }

    // WillFinishLaunching then DidFinishLaunching; the application is inactive afterwards.
    bool Launch(const LaunchOptions& options = {});
    bool Activate();
    bool ResignActive();
    bool EnterBackground();
    bool EnterForeground();
    bool Terminate();
    bool MemoryWarning();
    // The push service's answer to a registration, in any launched state.
    bool RegisteredForRemoteNotifications(const std::string& deviceToken);
    bool FailedToRegisterForRemoteNotifications(const std::string& reason);
    // A notification arriving, in any launched state.
    bool ReceivedLocalNotification(const UserInfo& notification);
    bool ReceivedRemoteNotification(const UserInfo& payload);
    // Answers what the delegate answered (false before launch or on a URL text that does
    // not parse).
    bool OpenURL(const std::string& url, const std::string* sourceApplication = nullptr,
                 const std::string* annotation = nullptr);

    // The headless client's whole life: launch, activate, run the loop until the time is
    // up or termination is requested, then resign, background and terminate. A seconds
    // value not above 0 runs until termination is requested. Returns the exit code.
    int RunHeadless(RunLoop& loop, double seconds, const LaunchOptions& options = {});

private:
    bool Require(ApplicationState state, const char* event);

    Application& m_Application;
    Application* m_PreviousShared;
};
