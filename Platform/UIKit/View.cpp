/*
 * Keeps the superview and subview links of the view tree in step, converts points by adding up
 * frame origins, and finds the view for a touch by walking the tree front to back. Touches climb
 * the same superview links until an override takes them. A window swaps root controllers by
 * exchanging their views in this tree, and the base controller record turns a size transition into
 * the older rotate calls. The key window and the animation switch are plain process-wide globals.
 */
#include "Platform/UIKit/View.h"

#include "Platform/UIKit/Application.h"

#include <algorithm>

namespace
{
Window* g_KeyWindow = nullptr;
bool g_AnimationsEnabled = true;
}

bool View::AnimationsEnabled() { return g_AnimationsEnabled; }
void View::SetAnimationsEnabled(bool enabled) { g_AnimationsEnabled = enabled; }

View::~View()
{
    // Both directions of the links are cut: the parent forgets this view, and each child loses its
    // pointer up. The children themselves live on, detached, since their creators own them.
    RemoveFromSuperview();
    for (View* child : m_Subviews)
        child->m_Superview = nullptr;
}

// A view counts as its own descendant, which AddSubview relies on. A null argument gives false,
// because the walk ends before null is compared.
bool View::IsDescendantOf(const View* other) const
{
    for (const View* v = this; v != nullptr; v = v->m_Superview)
        if (v == other)
            return true;
    return false;
}

bool View::AddSubview(View* view)
{
    // Asks whether the newcomer is this view or one of its ancestors. Linking such a view would
    // close a loop, and the walks up the superviews would not end.
    if (view == nullptr || IsDescendantOf(view))
        return false;
    // Leaving the old parent first keeps a view in one list at a time. Re-adding a current child
    // therefore just moves it to the end, which is the front.
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
    return true;
}

void View::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    auto& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

Point View::OriginInRoot() const
{
    Point origin;
    // The root's own frame places it on the screen, not inside the tree.
    for (const View* v = this; v->m_Superview != nullptr; v = v->m_Superview)
    {
        origin.x += v->m_Frame.origin.x;
        origin.y += v->m_Frame.origin.y;
    }
    return origin;
}

// Goes through root coordinates, so both views must share a tree. With a view at (100,50) under
// the root and a child at (10,20) in it, the child's point (5,5) is (115,75) in the root and
// (15,25) in the middle view.
Point View::ConvertPoint(Point point, const View* to) const
{
    const Point from = OriginInRoot();
    const Point target = to != nullptr ? to->OriginInRoot() : Point{};
    return Point{point.x + from.x - target.x, point.y + from.y - target.y};
}

View* View::HitTest(Point point)
{
    // A failed test here cuts off the whole subtree, so a child reaching past its parent's bounds
    // gets no touches on the part outside.
    if (m_Hidden || !m_UserInteractionEnabled || !Bounds().Contains(point))
        return nullptr;
    // Front-most first: the last subview added is on top.
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        View* child = *it;
        const Point inChild{point.x - child->m_Frame.origin.x, point.y - child->m_Frame.origin.y};
        if (View* hit = child->HitTest(inChild))
            return hit;
    }
    return this;
}

void View::TouchesBegan(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesBegan(touches, event);
}

void View::TouchesMoved(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesMoved(touches, event);
}

void View::TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesEnded(touches, event);
}

void View::TouchesCancelled(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesCancelled(touches, event);
}

namespace
{
// Classes that answer only the older rotate methods hear of a turn through them; one that answers
// the size transition itself hears it only there (calling this one after its own part).
void BaseWillTransitionToSize(ViewController& self, const InstanceMethodArguments& arguments)
{
    TransitionCoordinator* coordinator = arguments.coordinator;
    const InstanceMethod* answered = self.Class().FindInstanceMethod(kWillTransitionToSizeSelector);
    if (coordinator == nullptr || answered == nullptr || answered->implementation != &BaseWillTransitionToSize)
        return;
    InstanceMethodArguments willRotate;
    willRotate.orientation = coordinator->ToOrientation();
    SendInstanceMethod(self, kWillRotateSelector, willRotate);
    // The did-rotate call carries the orientation turned from, copied now, while self is held by
    // reference: the controller must still exist when the coordinator runs this.
    coordinator->AnimateAlongside(nullptr, [&self, from = coordinator->FromOrientation()] {
        InstanceMethodArguments didRotate;
        didRotate.orientation = from;
        SendInstanceMethod(self, kDidRotateSelector, didRotate);
    });
}
} // namespace

ControllerClass& ViewControllerClass()
{
    static ControllerClass* record = [] {
        auto* made = new ControllerClass("UIViewController", nullptr);
        auto nothing = [](ViewController&, const InstanceMethodArguments&) {};
        made->AddMethod(kWillRotateSelector, nothing, "v@:qd");
        made->AddMethod(kDidRotateSelector, nothing, "v@:q");
        made->AddMethod(kWillTransitionToSizeSelector, &BaseWillTransitionToSize, "v@:{CGSize=dd}@");
        return made;
    }();
    return *record;
}

ControllerClass& ViewController::Class() const { return ViewControllerClass(); }

void Window::SetRootViewController(ViewController* controller)
{
    if (Application* application = Application::Shared(); application != nullptr && controller != nullptr)
    {
        application->SetStatusBarHidden(controller->PrefersStatusBarHidden());
        application->SetStatusBarStyle(controller->PreferredStatusBarStyle());
    }
    ViewController* previous = m_RootController;
    // Setting the current root again sends no appearance calls, yet its view is still taken out,
    // resized to the bounds and put back in front.
    const bool changes = previous != controller;
    if (changes && previous != nullptr)
        previous->ViewWillDisappear();
    if (changes && controller != nullptr)
        controller->ViewWillAppear();
    if (m_RootController != nullptr && m_RootController->GetView() != nullptr)
        m_RootController->GetView()->RemoveFromSuperview();
    m_RootController = controller;
    if (controller != nullptr && controller->GetView() != nullptr)
    {
        View* content = controller->GetView();
        content->SetFrame(Bounds());
        AddSubview(content);
    }
    if (changes && previous != nullptr)
        previous->ViewDidDisappear();
    if (changes && controller != nullptr)
        controller->ViewDidAppear();
}

void Window::MakeKeyAndVisible()
{
    SetHidden(false);
    g_KeyWindow = this;
}

bool Window::IsKeyWindow() const
{
    return g_KeyWindow == this;
}

Window* Window::KeyWindow()
{
    return g_KeyWindow;
}

Window::~Window()
{
    // Without this, KeyWindow() would go on handing out a destroyed window.
    if (g_KeyWindow == this)
        g_KeyWindow = nullptr;
}
