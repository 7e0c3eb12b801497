#pragma once
// OlvexAppController: the application delegate. It owns the window, the game view, the root
// view controller and the display link, and turns the application's life cycle into calls of
// the engine's entry points (ShellEngine): the engine starts without graphics when launching
// finishes; the first activation schedules, once, the graphics start and the first scene
// (StartOlvex, on the next turn of the main run loop); later activations only resume; resigning
// removes focus and, when the player settings say so, renders one last frame and pauses;
// termination cleans the engine up. Each life-cycle callback prints one line ("-> ...").
//
// Its rendering half drives the engine from the display link at the target frame rate and
// receives the engine's callbacks (graphics up, present, frame-rate change).
//
// Main thread only. The newest controller made is the one the engine's callbacks reach.

#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ShellEngine;
class ViewHandling;
class RenderPluginDelegate;
struct OlvexPresentStats;

extern const char* const kOlvexDidReceiveLocalNotification;
extern const char* const kOlvexDidReceiveRemoteNotification;
extern const char* const kOlvexOnOpenURL;
extern const char* const kOlvexDidRegisterForRemoteNotificationsWithDeviceToken;
extern const char* const kOlvexDidFailToRegisterForRemoteNotificationsWithError;

// The build's messaging-platform configuration: the application's id on the platform and the
// bundle identifier of the messaging app whose callback URLs carry a login code. A build sets
// them with -DOLVEX_MESSAGING_APP_ID=... and -DOLVEX_MESSAGING_APP_BUNDLE=...
extern const char* const kMessagingPlatformAppId;
extern const char* const kMessagingAppBundleIdentifier;

class OlvexAppController : public ApplicationDelegate
{
public:
    explicit OlvexAppController(ShellEngine& engine);
    ~OlvexAppController() override;
    OlvexAppController(const OlvexAppController&) = delete;
    OlvexAppController& operator=(const OlvexAppController&) = delete;

    static OlvexAppController* Current();

    // Life cycle.
    bool WillFinishLaunching(Application&, const LaunchOptions&) override { return true; }
    bool DidFinishLaunching(Application& application, const LaunchOptions& options) override;
    void DidBecomeActive(Application& application) override;
    void WillResignActive(Application& application) override;
    void WillEnterForeground(Application& application) override;
    void DidEnterBackground(Application& application) override;
    void DidReceiveMemoryWarning(Application& application) override;
    void WillTerminate(Application& application) override;
    bool OpenURL(Application& application, const URL& url, const std::string* sourceApplication,
                 const std::string* annotation) override;
    // Posted ("...WithDeviceToken" with the token under "deviceToken", "...WithError" with the
    // reason under "error"), then kept for the scripts' NotificationServices.
    void DidRegisterForRemoteNotifications(Application& application, const std::string& deviceToken) override;
    void DidFailToRegisterForRemoteNotifications(Application& application, const std::string& reason) override;
    // Posted with what they carry as user info, then kept (a remote one for the scripts'
    // NotificationServices).
    void DidReceiveLocalNotification(Application& application, const UserInfo& notification) override;
    void DidReceiveRemoteNotification(Application& application, const UserInfo& payload) override;
    // Portrait, upside down and both landscapes.
    int SupportedInterfaceOrientations() const { return 30; }

    // The graphics start and first scene, scheduled by the first activation.
    void StartOlvex();

    // Rendering half.
    void CreateDisplayLink();
    void RepaintDisplayLink();
    void Repaint();
    void RenderFrame();
    // The render and present of a frame over the scene as it stands (no time step, scripts or
    // passes), on the same display surface as RenderFrame; not counted as a rendered frame.
    void RenderSceneAsItStands();
    void CallbackGfxInited();
    void CallbackPresent(const OlvexPresentStats* stats);
    void CallbackFramerateChange(int targetFrameRate);

    // The bundle identifier of the messaging app whose callback URLs carry a login code, and
    // the handler such URLs go to; other sources reach the scripts. A controller starts with the
    // build's messaging app and the messaging bridge (ShellHandleMessagingAppUrl).
    void SetMessagingApp(std::string bundleIdentifier, std::function<void(const URL&)> handler);

    // Called once the splash was drawn and presented, before the first scene loads (drivers of the
    // client read the screen there).
    void SetSplashPresentedHook(std::function<void()> hook) { m_SplashPresentedHook = std::move(hook); }

    bool EngineStarted() const { return m_EngineStarted; }
    bool StartScheduled() const { return m_StartScheduled; }
    bool ResigningActive() const { return m_WillResignActive; }
    bool RenderingInitialized() const { return m_RenderingInitialized; }
    int PresentedFrames() const { return m_PresentedFrames; }
    // The device's counts of the last presented frame, kept from its present record.
    struct FrameCounts
    {
        int32_t drawCalls, setPassCalls, bufferUploads;
        int64_t uploadedBytes;
    };
    const FrameCounts& LastFrameCounts() const { return m_LastFrameCounts; }
    int RenderedFrames() const { return m_RenderedFrames; }
    DisplayLink* GetDisplayLink() const { return m_DisplayLink.get(); }
    Window* GetWindow() const { return m_Window.get(); }
    View* GameView() const { return m_GameView.get(); }
    View* SnapshotView() const { return m_SnapshotView.get(); }
    ViewController* RootViewController() const;
    // The view half: the per-orientation controllers and the orientation requests (after launch).
    ViewHandling* GetViewHandling() const { return m_ViewHandling.get(); }
    // The attached render-plugin delegate (owned), or null; attaching makes it the shell's.
    RenderPluginDelegate* RenderDelegate() const { return m_RenderDelegate.get(); }
    void SetRenderDelegate(std::unique_ptr<RenderPluginDelegate> delegate);

protected:
    // Hooks for subclasses: before the engine's graphics start, and when graphics are up.
    virtual void PreStartOlvex() {}
    virtual void ShouldAttachRenderDelegate() {}

private:
    void CreateUI();
    // The frame's set-up around `run` (the context, the frame start, this frame's buffers, the
    // displays' end).
    template <class Run>
    void RenderOnMainDisplay(Run run);
    void ShowGameUI();
    // The view shown over the game while the application is inactive; none below system 8.0.
    std::unique_ptr<View> CreateSnapshotView() const;

    ShellEngine& m_Engine;
    std::unique_ptr<RenderPluginDelegate> m_RenderDelegate;
    OlvexAppController* m_Previous;
    std::unique_ptr<Window> m_Window;
    std::unique_ptr<View> m_GameView;
    std::unique_ptr<ViewHandling> m_ViewHandling;
    std::unique_ptr<View> m_SnapshotView;
    std::unique_ptr<DisplayLink> m_DisplayLink;
    std::string m_MessagingAppID;
    std::function<void(const URL&)> m_MessagingHandler;
    std::function<void()> m_SplashPresentedHook;
    bool m_EngineStarted = false;
    bool m_StartScheduled = false;
    bool m_WillResignActive = false;
    bool m_SkipPresent = false;
    bool m_RenderingInitialized = false;
    int m_PresentedFrames = 0;
    int m_RenderedFrames = 0;
    FrameCounts m_LastFrameCounts{};
};

// Posts the name through the default notification centre with the current controller (the
// application delegate) as sender.
void ShellPostAppNotification(const char* name, const UserInfo& userInfo = {});
// Posts the name with the application controller's root view controller as object (the game's
// view controllers' notifications; null object without a controller).
void ShellPostViewControllerNotification(const char* name);
// The current controller's root view controller and game view (null before launch).
ViewController* ShellRootViewController();
View* ShellGameView();

// The engine's callbacks into the shell; they reach the current controller (none: ignored).
void ShellNotifyGfxInited();
void ShellNotifyPresent(const OlvexPresentStats* stats);
void ShellNotifyFramerateChange(int targetFrameRate);
