#include "Classes/Screen/ViewHandling.h"

#include "Classes/Screen/ScreenManager.h"
#include "Runtime/Services/Logging/Logging.h"

namespace
{
ViewHandlingHooks s_Hooks;

void Call(void (*hook)())
{
    if (hook != nullptr)
        hook();
}
} // namespace

void SetViewHandlingHooks(const ViewHandlingHooks& hooks) { s_Hooks = hooks; }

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
        UpdateAppOrientation(controller->InterfaceOrientation(1));
    return controller;
}

void ViewHandling::UpdateAppOrientation(int orientation)
{
    m_CurOrientation = orientation;
    OrientView(1, m_RootView, m_ViewTransform, orientation);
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
    // The window lays its content out at its own (portrait) bounds, untransformed; the view is
    // then turned to the interface orientation again.
    m_Window.SetRootViewController(controller);
    m_ViewTransform = AffineTransform{};
    if (m_CurOrientation != 0)
        OrientView(1, m_RootView, m_ViewTransform, m_CurOrientation);
}

void ViewHandling::InterfaceWillChangeOrientationTo(int orientation)
{
    m_CurOrientation = orientation;
}

void ViewHandling::OrientInterface(int orientation)
{
    if (orientation == m_CurOrientation && m_RootController != m_Controllers[0].get())
        return;
    if (m_EngineStarted)
        Call(s_Hooks.waitForGpu);
    Call(s_Hooks.startReorientation);
    Call(s_Hooks.beginTransaction);
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(ControllerForOrientation(orientation));
    Call(s_Hooks.commitTransaction);
    Call(s_Hooks.finishReorientation);
}

void ViewHandling::CheckOrientationRequest()
{
    if (!AppShellIsAutoRotation())
    {
        OrientOlvex(AppShellRequestedOrientation());
        return;
    }
    if (m_RootController == m_Controllers[0].get() && m_RootController != nullptr)
        return;
    TransitionToViewController(ControllerForOrientation(0));
}
