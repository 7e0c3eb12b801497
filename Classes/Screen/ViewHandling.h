#pragma once
// The controller's view half: the auto-rotating view controller and one per fixed orientation
// (made on first need and kept), the game view moved between them, and the orientation scripts
// request carried out before every frame. A change of fixed orientation runs inside one
// interface transaction with the keyboard told before and after; asking for the current fixed
// orientation again does nothing. The window's bounds follow the interface orientation (as the
// screen's do on a device from system 8 on) and the game view fills them untransformed, so a
// point in the window is the same point in the game view, and a desktop window can take the
// window's size as its own.
// Main thread only.

#include "Classes/Screen/Orientation.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/View.h"

#include <memory>

// The status bar the game's controllers (and the splash's) ask for, from the Info.plist:
// "UIStatusBarHidden" (hidden when absent), and light content (1) for the "UIStatusBarStyle"s
// "UIStatusBarStyleBlackOpaque" and "UIStatusBarStyleBlackTranslucent", else the default (0).
bool ShellPrefersStatusBarHidden();
int ShellPreferredStatusBarStyle();

// The class record of the game's view controllers ("OlvexViewControllerBase"), on which every
// controller made installs the turn handlers (AddRotationHandling): from system 8 on the size
// transition, before it the will-rotate and did-rotate methods. A turn of the device calls what the
// class answers then.
ControllerClass& OlvexViewControllerBaseClass();

// A view controller of the game: 0 turns with the device, 1..4 supports only that orientation.
class OlvexViewController : public ViewController
{
public:
    explicit OlvexViewController(int orientation);
    ControllerClass& Class() const override { return OlvexViewControllerBaseClass(); }
    int SupportedInterfaceOrientations() const override { return SupportedOrientationMask(); }
    int Orientation() const { return m_Orientation; }
    // The orientation the interface shows under this controller.
    int InterfaceOrientation(int current) const { return m_Orientation != 0 ? m_Orientation : current; }
    // Bit 1 << o for each orientation o it supports: its own, or for the turning controller every
    // one the screen manager enables for auto-rotation (portrait 2, upside down 4, landscape
    // left 8, landscape right 16).
    int SupportedOrientationMask() const;

    // Each posts its notification below (ShellPostViewControllerNotification).
    void ViewWillAppear() override;
    void ViewDidAppear() override;
    void ViewWillDisappear() override;
    void ViewDidDisappear() override;
    bool PrefersStatusBarHidden() const override { return ShellPrefersStatusBarHidden(); }
    int PreferredStatusBarStyle() const override { return ShellPreferredStatusBarStyle(); }

private:
    int m_Orientation;
};

// The notifications of the game's view controllers, posted through the default notification
// centre with the application controller's root view controller as object: around every
// interface turn (will, then did), and when a controller's view leaves or enters the window (a
// change of root controller, or a full-screen ad covering the game view).
extern const char* const kOlvexViewDidDisappear;
extern const char* const kOlvexViewWillDisappear;
extern const char* const kOlvexViewDidAppear;
extern const char* const kOlvexViewWillAppear;
extern const char* const kOlvexInterfaceWillChangeOrientation;
extern const char* const kOlvexInterfaceDidChangeOrientation;

// A receiver of those notifications (the ad wrappers). Registering twice is one registration;
// the listener stays alive while registered.
class ViewControllerListener
{
public:
    virtual ~ViewControllerListener() = default;
    virtual void InterfaceWillChangeOrientation() {}
    virtual void InterfaceDidChangeOrientation() {}
    virtual void ViewDidDisappear() {}
    virtual void ViewWillDisappear() {}
    virtual void ViewDidAppear() {}
    virtual void ViewWillAppear() {}
};
void RegisterViewControllerListener(ViewControllerListener* listener);
void UnregisterViewControllerListener(ViewControllerListener* listener);

// What the view half asks of others: the keyboard's reorientation calls, the interface
// transaction and waiting for the graphics device. Null members do nothing.
struct ViewHandlingHooks
{
    void (*startReorientation)() = nullptr;
    void (*finishReorientation)() = nullptr;
    void (*beginTransaction)() = nullptr;
    void (*commitTransaction)() = nullptr;
    void (*waitForGpu)() = nullptr;
};
void SetViewHandlingHooks(const ViewHandlingHooks& hooks);

class ViewHandling
{
public:
    // The window's frame at construction is the screen as the device is held: a wide one is a
    // device held in landscape left, whose portrait size is the frame turned.
    ViewHandling(Window& window, View& gameView);
    ~ViewHandling();
    ViewHandling(const ViewHandling&) = delete;
    ViewHandling& operator=(const ViewHandling&) = delete;

    // The root controller for the requested orientation (or auto-rotation), installed at launch.
    OlvexViewController* CreateRootViewController();
    void WillStartWithViewController();
    void TransitionToViewController(OlvexViewController* controller);
    void OrientInterface(int orientation);
    void OrientOlvex(int orientation) { OrientInterface(ClampToOrientation(orientation)); }
    // Before every frame: follow the screen manager's request, and under auto-rotation turn to
    // the device's orientation when the allowed set changed since (AttemptRotationToDeviceOrientation).
    void CheckOrientationRequest();
    // The allowed set changed (a script, the settings): marks a turn to the device's orientation
    // for the next CheckOrientationRequest, outside the frame that changed it. The latest view
    // handling made receives the screen manager's changes.
    void AttemptRotationToDeviceOrientation();
    void SetEngineStarted(bool started) { m_EngineStarted = started; }
    // The device turned (its orientation in the interface's terms, 1..4): under the turning
    // controller, when it supports the orientation, the controller's size transition is sent
    // (the handlers installed on its class turn the interface, between the keyboard's
    // reorientation calls), then the views turn; otherwise nothing happens. Device orientation
    // changes reach it through the default notification centre.
    void DeviceTurnedTo(int orientation);
    // What the turn handlers tell the controller: the interface is turning to the orientation.
    void InterfaceWillChangeOrientationTo(int orientation);

    OlvexViewController* RootController() const { return m_RootController; }
    int CurrentOrientation() const { return m_CurOrientation; }
    int ControllersMade() const { return m_ControllersMade; }
    int Transitions() const { return m_Transitions; }
    const AffineTransform& ViewTransform() const { return m_ViewTransform; }

private:
    OlvexViewController* ControllerForOrientation(int orientation);
    void UpdateAppOrientation(int orientation);
    // Turns the game view from portrait to the current orientation and the window to its size.
    void TurnToCurrentOrientation();

    Window& m_Window;
    View& m_RootView;
    Size m_PortraitSize;
    // The orientation the screen's shape shows an auto-rotating interface in at launch.
    int m_HeldOrientation = 1;
    std::unique_ptr<OlvexViewController> m_Controllers[5];
    OlvexViewController* m_RootController = nullptr;
    int m_CurOrientation = 0;
    int m_ControllersMade = 0;
    ObserverToken m_DeviceObserver = 0;
    int m_Transitions = 0;
    bool m_EngineStarted = false;
    bool m_RotationAttemptPending = false;
    AffineTransform m_ViewTransform;
};
