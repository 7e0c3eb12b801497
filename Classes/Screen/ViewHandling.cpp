#include "Classes/Screen/ViewHandling.h"

#include "Classes/OlvexAppController.h"
#include "Classes/Screen/ScreenManager.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/UIKit/Device.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Services/Logging/Logging.h"

#include <map>
#include <vector>

namespace
{
ViewHandlingHooks s_Hooks;
// The view handling the screen manager's changes of the allowed set reach (the latest made).
ViewHandling* s_Current = nullptr;

void Call(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

void AllowedOrientationsChanged()
{
    if (s_Current != nullptr)
        s_Current->AttemptRotationToDeviceOrientation();
}

// The two halves of every interface turn (a turn of the device as a fixed request): views
// animate while the interface turns only when the settings let the system's rotation animate,
// and the keyboard's editor is hidden through the turn and shown again after it.
void WillRotate()
{
    const PlayerSettings* settings = PlayerSettingsInstance();
    View::SetAnimationsEnabled(settings == nullptr || settings->useOSAutorotation);
    Call(s_Hooks.startReorientation);
}

void DidRotate()
{
    Call(s_Hooks.finishReorientation);
    View::SetAnimationsEnabled(true);
}

// The base view controller's own implementation, after the handler's part.
void SendToBaseController(ViewController& self, const char* selector, const InstanceMethodArguments& arguments)
{
    SendInstanceMethodOf(ViewControllerClass(), self, selector, arguments);
}

// The turn handlers installed on the game's controller class. They tell the listeners too (the
// will notification once the interface starts turning, the did one once it has turned), on the
// size-transition path as well: the ad banners hide and lay out again around every turn.
void OlvexWillRotate(ViewController& self, const InstanceMethodArguments& arguments)
{
    WillRotate();
    if (s_Current != nullptr)
        s_Current->InterfaceWillChangeOrientationTo(ClampToOrientation(arguments.orientation));
    ShellPostViewControllerNotification(kOlvexInterfaceWillChangeOrientation);
    SendToBaseController(self, kWillRotateSelector, arguments);
}

void OlvexDidRotate(ViewController& self, const InstanceMethodArguments& arguments)
{
    DidRotate();
    ShellPostViewControllerNotification(kOlvexInterfaceDidChangeOrientation);
    SendToBaseController(self, kDidRotateSelector, arguments);
}

void OlvexWillTransitionToSize(ViewController& self, const InstanceMethodArguments& arguments)
{
    TransitionCoordinator* coordinator = arguments.coordinator;
    const int current = ClampToOrientation(s_Current != nullptr ? s_Current->CurrentOrientation() : 1);
    // No coordinator: an all-zero transform, which turns nothing.
    const AffineTransform target =
        coordinator != nullptr ? coordinator->TargetTransform() : AffineTransform{0, 0, 0, 0, 0, 0};
    const int next = ClampToOrientation(OrientationAfterTransform(current, target));
    if ((self.SupportedInterfaceOrientations() & (1 << next)) == 0)
        return;
    WillRotate();
    if (s_Current != nullptr)
        s_Current->InterfaceWillChangeOrientationTo(next);
    ShellPostViewControllerNotification(kOlvexInterfaceWillChangeOrientation);
    if (coordinator != nullptr)
        coordinator->AnimateAlongside(nullptr, [] {
            DidRotate();
            ShellPostViewControllerNotification(kOlvexInterfaceDidChangeOrientation);
        });
    SendToBaseController(self, kWillTransitionToSizeSelector, arguments);
}
} // namespace

ControllerClass& OlvexViewControllerBaseClass()
{
    static ControllerClass record("OlvexViewControllerBase", &ViewControllerClass());
    return record;
}

OlvexViewController::OlvexViewController(int orientation) : m_Orientation(orientation)
{
    // Every controller installs them again; installing the same ones changes nothing.
    AddRotationHandling(OlvexViewControllerBaseClass(), &OlvexWillRotate, &OlvexDidRotate, &OlvexWillTransitionToSize);
}

void SetViewHandlingHooks(const ViewHandlingHooks& hooks) { s_Hooks = hooks; }

const char* const kOlvexViewDidDisappear = "kOlvexViewDidDisappear";
const char* const kOlvexViewWillDisappear = "kOlvexViewWillDisappear";
const char* const kOlvexViewDidAppear = "kOlvexViewDidAppear";
const char* const kOlvexViewWillAppear = "kOlvexViewWillAppear";
const char* const kOlvexInterfaceWillChangeOrientation = "kOlvexInterfaceWillChangeOrientation";
const char* const kOlvexInterfaceDidChangeOrientation = "kOlvexInterfaceDidChangeOrientation";

namespace
{
std::map<ViewControllerListener*, std::vector<ObserverToken>> s_Listeners;
} // namespace

void RegisterViewControllerListener(ViewControllerListener* listener)
{
    if (listener == nullptr || s_Listeners.count(listener) != 0)
        return;
    NotificationCenter& center = NotificationCenter::Default();
    auto observe = [&](const char* name, void (ViewControllerListener::*method)()) {
        return center.AddObserver(name, nullptr, [listener, method](const Notification&) { (listener->*method)(); });
    };
    s_Listeners[listener] = {
        observe(kOlvexInterfaceWillChangeOrientation, &ViewControllerListener::InterfaceWillChangeOrientation),
        observe(kOlvexInterfaceDidChangeOrientation, &ViewControllerListener::InterfaceDidChangeOrientation),
        observe(kOlvexViewDidDisappear, &ViewControllerListener::ViewDidDisappear),
        observe(kOlvexViewWillDisappear, &ViewControllerListener::ViewWillDisappear),
        observe(kOlvexViewDidAppear, &ViewControllerListener::ViewDidAppear),
        observe(kOlvexViewWillAppear, &ViewControllerListener::ViewWillAppear),
    };
}

void UnregisterViewControllerListener(ViewControllerListener* listener)
{
    auto found = s_Listeners.find(listener);
    if (found == s_Listeners.end())
        return;
    for (ObserverToken token : found->second)
        NotificationCenter::Default().RemoveObserver(token);
    s_Listeners.erase(found);
}

bool ShellPrefersStatusBarHidden() { return BundleInfoBool("UIStatusBarHidden", true); }

int ShellPreferredStatusBarStyle()
{
    const std::string style = BundleInfoString("UIStatusBarStyle", "");
    return style == "UIStatusBarStyleBlackOpaque" || style == "UIStatusBarStyleBlackTranslucent" ? 1 : 0;
}

void OlvexViewController::ViewWillAppear() { ShellPostViewControllerNotification(kOlvexViewWillAppear); }
void OlvexViewController::ViewDidAppear() { ShellPostViewControllerNotification(kOlvexViewDidAppear); }
void OlvexViewController::ViewWillDisappear() { ShellPostViewControllerNotification(kOlvexViewWillDisappear); }
void OlvexViewController::ViewDidDisappear() { ShellPostViewControllerNotification(kOlvexViewDidDisappear); }

int OlvexViewController::SupportedOrientationMask() const
{
    if (m_Orientation != 0)
        return 1 << m_Orientation;
    int mask = 0;
    for (int orientation = 1; orientation <= 4; ++orientation)
        if (AppShellIsOrientationEnabled(orientation))
            mask |= 1 << orientation;
    return mask;
}

ViewHandling::ViewHandling(Window& window, View& gameView)
    : m_Window(window), m_RootView(gameView), m_PortraitSize(window.Frame().size)
{
    // The screen state corrects an orientation to the surface's shape (portrait is tall), so a
    // wide screen starts in landscape rather than in a wide portrait.
    if (m_PortraitSize.width > m_PortraitSize.height)
    {
        m_PortraitSize = Size{m_PortraitSize.height, m_PortraitSize.width};
        m_HeldOrientation = 3;
    }
    m_DeviceObserver = NotificationCenter::Default().AddObserver(
        kDeviceOrientationDidChangeNotification, nullptr,
        [this](const Notification&) { DeviceTurnedTo(static_cast<int>(CurrentDeviceOrientation())); });
    s_Current = this;
    SetAllowedOrientationsChangedHook(&AllowedOrientationsChanged);
}

ViewHandling::~ViewHandling()
{
    NotificationCenter::Default().RemoveObserver(m_DeviceObserver);
    if (s_Current == this)
    {
        s_Current = nullptr;
        SetAllowedOrientationsChangedHook(nullptr);
    }
}

void ViewHandling::AttemptRotationToDeviceOrientation() { m_RotationAttemptPending = true; }

void ViewHandling::DeviceTurnedTo(int orientation)
{
    // Face up, face down and unknown say nothing about how the screen is held.
    if (orientation < 1 || orientation > 4 || orientation == m_CurOrientation)
        return;
    if (m_RootController == nullptr || m_RootController != m_Controllers[0].get())
        return;
    // The system turns only into an orientation the controller supports.
    if ((m_RootController->SupportedInterfaceOrientations() & (1 << orientation)) == 0)
        return;
    const int from = m_CurOrientation != 0 ? m_CurOrientation : m_HeldOrientation;
    const bool landscape = orientation == 3 || orientation == 4;
    const Size size = landscape ? Size{m_PortraitSize.height, m_PortraitSize.width} : m_PortraitSize;
    // The views follow the orientation the handlers turned the interface to (none: they stay).
    SendInterfaceTurn(*m_RootController, TransformBetweenOrientations(from, orientation), from, orientation, size,
                      [this] { TurnToCurrentOrientation(); });
}

OlvexViewController* ViewHandling::ControllerForOrientation(int orientation)
{
    if (orientation < 0 || orientation > 4)
    {
        OLVEX_ERROR("bad UIInterfaceOrientation provided");
        return nullptr;
    }
    if (!m_Controllers[orientation])
    {
        m_Controllers[orientation] = std::make_unique<OlvexViewController>(orientation);
        ++m_ControllersMade;
    }
    return m_Controllers[orientation].get();
}

OlvexViewController* ViewHandling::CreateRootViewController()
{
    OlvexViewController* controller =
        AppShellIsAutoRotation() ? ControllerForOrientation(0)
                                 : ControllerForOrientation(ClampToOrientation(AppShellRequestedOrientation()));
    if (controller != nullptr && m_CurOrientation == 0)
        UpdateAppOrientation(controller->InterfaceOrientation(m_HeldOrientation));
    return controller;
}

void ViewHandling::UpdateAppOrientation(int orientation)
{
    m_CurOrientation = orientation;
    TurnToCurrentOrientation();
}

void ViewHandling::TurnToCurrentOrientation()
{
    m_ViewTransform = AffineTransform{};
    Rect view = m_RootView.Frame();
    view.size = m_PortraitSize;
    m_RootView.SetFrame(view);
    // An unknown orientation keeps the shape the device is held in.
    OrientView(1, m_RootView, m_ViewTransform, m_CurOrientation != 0 ? m_CurOrientation : m_HeldOrientation);
    Rect window = m_Window.Frame();
    window.size = m_RootView.Bounds().size;
    m_Window.SetFrame(window);
}

void ViewHandling::WillStartWithViewController()
{
    m_RootView.SetContentScaleFactor(Screen::Main().Scale());
    if (m_RootController == nullptr)
        m_RootController = CreateRootViewController();
    if (m_RootController != nullptr)
        m_RootController->SetView(&m_RootView);
}

void ViewHandling::TransitionToViewController(OlvexViewController* controller)
{
    if (controller == nullptr)
        return;
    if (m_RootController != nullptr && m_RootController != controller)
        m_RootController->SetView(nullptr);
    controller->SetView(&m_RootView);
    m_RootController = controller;
    ++m_Transitions;
    TurnToCurrentOrientation();
    m_Window.SetRootViewController(controller);
}

void ViewHandling::InterfaceWillChangeOrientationTo(int orientation)
{
    m_CurOrientation = orientation;
}

void ViewHandling::OrientInterface(int orientation)
{
    // Under the turning controller a fixed orientation equal to the current one still installs
    // its own controller. No orientation asked (0) under the turning controller, as a headless
    // shell asks before every frame, has nothing to turn: no wait for the GPU, no transaction, no
    // transition; the keyboard is still told, as an open editor is shown again through it.
    const bool turning = m_RootController == m_Controllers[0].get();
    if (orientation == m_CurOrientation && !turning)
        return;
    if (orientation == m_CurOrientation && orientation == 0 && m_RootController != nullptr)
    {
        Call(s_Hooks.startReorientation);
        Call(s_Hooks.finishReorientation);
        return;
    }
    if (m_EngineStarted)
        Call(s_Hooks.waitForGpu);
    WillRotate();
    Call(s_Hooks.beginTransaction);
    ShellPostViewControllerNotification(kOlvexInterfaceWillChangeOrientation);
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(ControllerForOrientation(orientation));
    ShellPostViewControllerNotification(kOlvexInterfaceDidChangeOrientation);
    Call(s_Hooks.commitTransaction);
    DidRotate();
}

void ViewHandling::CheckOrientationRequest()
{
    const bool attempt = m_RotationAttemptPending;
    m_RotationAttemptPending = false;
    if (!AppShellIsAutoRotation())
    {
        OrientOlvex(AppShellRequestedOrientation());
        return;
    }
    if (m_RootController == m_Controllers[0].get() && m_RootController != nullptr)
    {
        // The allowed set changed: the interface turns to the device's orientation if that is
        // now allowed, as a turn of the device would.
        if (attempt)
            DeviceTurnedTo(static_cast<int>(CurrentDeviceOrientation()));
        return;
    }
    TransitionToViewController(ControllerForOrientation(0));
}
