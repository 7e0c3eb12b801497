/*
 * Moves things with the pointer in three ways: a transform dragged across a plane, a widget
 * resized by a handle, and a camera panned over its content. The drag mover and the camera share
 * one pattern: a drag moves the target at once and builds up a velocity, the per-frame update
 * spends that velocity as a glide, and a constraint step brings the content back within its
 * limits. Wheel input only feeds the same velocity. The resize handle has no glide and works out
 * each step from the state stored at the drag's start. Pointer data comes from the event system's
 * statics, so the handlers rely on being called while their message is delivered.
 */
#include "Game/UIToolkit/Interaction/Scrolling/UIDragMovers.h"

// [Mover] the drag mover; [Resize] the resize handle; [Pan] the pannable camera and its relay.

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Tweens/UIDrivers.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Game/UIToolkit/Widgets/UIWidgetMath.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/System/Screen.h"

using OlvexEngine::Bounds;
using OlvexEngine::Mathf;
using OlvexEngine::Plane;
using OlvexEngine::Quaternion;
using OlvexEngine::Ray;
using OlvexEngine::Transform;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

namespace
{
// The event system's pointer now leaves a drag that moved something still a click while it stays
// within the click distance.
void KeepClickUntilMoved()
{
    if (UICamera::activePointer)
        UICamera::activePointer->clickMode = UICamera::UntilMoved;
}

// from + (to - from) x t, for the glide velocity's blend towards the new movement.
template <class V>
V Blend(V from, V to, float t)
{
    return from + (to - from) * t;
}

// Used before a target is moved by other means, since an enabled spring would go on pulling it to
// its old goal.
void DisablePositionSpring(OlvexEngine::Component* on)
{
    if (!Alive(on))
        return;
    rt::Ref<UIPositionSpring> spring = on->get_gameObject()->GetComponent<UIPositionSpring>();
    if (Alive(spring.get()))
        spring->set_enabled(false);
}
} // namespace

// ---- [Mover] ----

OLX_REGISTER(UIDragMover, "", rt::kGameImageName)
{
    c.field("movedTransform", &UIDragMover::movedTransform, rt::Public);
    c.field("boundingPanel", &UIDragMover::boundingPanel, rt::Public);
    c.field("scrollImpulse", &UIDragMover::scrollImpulse, rt::Public);
    c.field("keepInsidePanel", &UIDragMover::keepInsidePanel, rt::Public);
    c.field("boundsRect", &UIDragMover::boundsRect, rt::Public);
    c.field("releaseEffect", &UIDragMover::releaseEffect, rt::Public);
    c.field("momentumGain", &UIDragMover::momentumGain, rt::Public);
    c.field("dragScale", &UIDragMover::dragScale, rt::Public);
    c.field("legacyScrollFactor", &UIDragMover::legacyScrollFactor, rt::Public);
    c.ctor(&UIDragMover::ctor);
    c.method("OnEnable", &UIDragMover::OnEnable);
    c.method("OnDisable", &UIDragMover::OnDisable);
    c.method("LateUpdate", &UIDragMover::LateUpdate);
    c.method("OnPress", &UIDragMover::OnPress);
    c.method("OnDrag", &UIDragMover::OnDrag);
    c.method("OnScroll", &UIDragMover::OnScroll);
    c.method("StopMotion", &UIDragMover::StopMotion);
}

void UIDragMover::ctor()
{
    releaseEffect = MomentumWithSpring;
    momentumGain = 35.0f;
    dragScale = Vector3(1.0f, 1.0f, 0.0f);
}

bool UIDragMover::Live()
{
    return get_enabled() && UITools::GetActive(get_gameObject().get());
}

void UIDragMover::OnEnable()
{
    // Converts the old single factor once: with dragScale (1, 1, 0), a factor of 2 gives
    // scrollImpulse (2, 2, 0). Zeroing it keeps later enables from overwriting an impulse set
    // since then.
    if (legacyScrollFactor != 0.0f)
    {
        scrollImpulse = dragScale * legacyScrollFactor;
        legacyScrollFactor = 0.0f;
    }
    if (!Alive(boundsRect.get()) && Alive(movedTransform.get()) && OlvexEngine::Application::get_isPlaying())
    {
        rt::Ref<UIWidgetBase> w = movedTransform->GetComponent<UIWidgetBase>();
        if (Alive(w.get()))
            boundsRect = w;
    }
    // MoveBy adds to this target rather than to the current position, so it must match the
    // transform before the first move.
    targetWorldPosition = Alive(movedTransform.get()) ? movedTransform->get_position() : Vector3(0, 0, 0);
}

// The search starts at the parent, so a panel on the moved object itself is not its own limit.
// Finding none switches `keepInsidePanel` off for good, not just for this drag.
void UIDragMover::FindBoundingPanel()
{
    boundingPanel = Alive(movedTransform.get()) ? UIPanel::FindForTransform(movedTransform->get_parent().get()) : nullptr;
    if (!Alive(boundingPanel.get()))
        keepInsidePanel = false;
}

void UIDragMover::RefreshBounds()
{
    if (!Alive(boundingPanel.get()))
        return;
    rt::Ref<Transform> space = boundingPanel->get_transform();
    if (Alive(boundsRect.get()))
    {
        rt::Ref<rt::Array<Vector3>> corners = boundsRect->GetWorldCornerPoints();
        // Starts as a point on the first corner and grows over the other three, all in the panel's
        // local space. Growing from a default box at the origin would wrongly take in (0, 0, 0)
        // for content lying away from it.
        contentBounds = Bounds(space->InverseTransformPoint((*corners)[0]), Vector3(0, 0, 0));
        for (int32_t i = 1; i < 4; ++i)
            contentBounds.GrowToInclude(space->InverseTransformPoint((*corners)[i]));
        return;
    }
    contentBounds = UIWidgetMath::LocalWidgetBounds(space.get(), movedTransform.get());
}

void UIDragMover::StopSpring()
{
    DisablePositionSpring(movedTransform.get());
}

// Ends all movement and settles the target on whole local units; halves go to the even neighbour,
// so 2.5 becomes 2 and 3.5 becomes 4. The stored world target is read back after the rounding,
// otherwise the next MoveBy would jump to the old one.
void UIDragMover::StopMotion()
{
    if (Alive(movedTransform.get()))
    {
        const Vector3 p = movedTransform->get_localPosition();
        movedTransform->set_localPosition(
            Vector3(Mathf::RoundHalfEven(p.x), Mathf::RoundHalfEven(p.y), Mathf::RoundHalfEven(p.z)));
        targetWorldPosition = movedTransform->get_position();
    }
    else
    {
        targetWorldPosition = Vector3(0, 0, 0);
    }
    velocity = Vector3(0, 0, 0);
    scrollVelocity = Vector3(0, 0, 0);
}

void UIDragMover::OnPress(bool pressed)
{
    const float scale = OlvexEngine::Time::get_timeScale();
    // A time scale just above zero, such as 0.005, blocks the message, while exactly 0 lets it
    // through, so dragging still works in a fully paused game.
    if (scale < 0.01f && scale != 0.0f)
        return;
    if (!Live() || !Alive(movedTransform.get()))
        return;
    if (pressed)
    {
        // The first pointer keeps the drag; presses by others are ignored until it lets go.
        if (isHeld)
            return;
        pressPointerId = UICamera::pointerId;
        isHeld = true;
        moveStarted = false;
        // Must come before RefreshBounds: the rounding can shift the content, and the bounds have
        // to describe where it ends up.
        StopMotion();
        if (keepInsidePanel && !Alive(boundingPanel.get()))
            FindBoundingPanel();
        if (keepInsidePanel)
            RefreshBounds();
        StopSpring();
        // The drag plane passes through the point that was hit and faces along the panel's axis,
        // or the event camera's without a panel. Content on a tilted panel therefore moves within
        // that panel's own plane.
        Quaternion rotation = Quaternion::Identity();
        if (Alive(boundingPanel.get()))
            rotation = boundingPanel->get_transform()->get_rotation();
        else if (Alive(UICamera::eventCamera.get()))
            rotation = UICamera::eventCamera->get_transform()->get_rotation();
        dragPlane = Plane(rotation * Vector3(0, 0, -1), UICamera::lastHitPoint);
        return;
    }
    if (isHeld && pressPointerId == UICamera::pointerId)
    {
        isHeld = false;
        // With the spring effect OnDrag lets the content leave the panel, so this is where it is
        // brought back.
        if (keepInsidePanel && releaseEffect == MomentumWithSpring && Alive(boundingPanel.get()) &&
            boundingPanel->ConstrainToBounds(movedTransform.get(), contentBounds, false))
            StopMotion();
    }
}

// Ignores the pixel delta and intersects the pointer's ray with the drag plane, which keeps the
// content under the pointer whatever the camera's angle or zoom.
void UIDragMover::OnDrag(Vector2)
{
    if (!isHeld || pressPointerId != UICamera::pointerId || !Live() || !Alive(movedTransform.get()))
        return;
    KeepClickUntilMoved();
    const Ray ray = UICamera::GetPointerRay();
    float distance = 0.0f;
    if (!dragPlane.IntersectRay(ray, distance))
        return;
    const Vector3 point = ray.PointAt(distance);
    Vector3 offset = point - lastPlanePoint;
    lastPlanePoint = point;
    // On the first step `lastPlanePoint` is left over from before this drag, so that step only
    // records the point; using its offset would make the content jump.
    if (!moveStarted)
    {
        moveStarted = true;
        offset = Vector3(0, 0, 0);
    }
    if (offset.x != 0.0f || offset.y != 0.0f)
    {
        // The scale applies along the object's own axes: with dragScale (1, 0, 0), a rotated
        // object slides along its own x axis, not the world's.
        Vector3 local = movedTransform->InverseTransformDirection(offset);
        local = Vector3(local.x * dragScale.x, local.y * dragScale.y, local.z * dragScale.z);
        offset = movedTransform->TransformDirection(local);
    }
    // With a gain of 35 this adds 0.35 x 0.67 = 0.2345 of the offset, so a step of 10 adds about
    // 2.35 to the velocity.
    if (releaseEffect != None)
        velocity = Blend(velocity, velocity + offset * (0.01f * momentumGain), 0.67f);
    const Vector3 before = movedTransform->get_localPosition();
    MoveBy(offset);
    if (keepInsidePanel && Alive(boundingPanel.get()))
    {
        // Shifts the bounds by the distance really moved, MoveBy's rounding included, instead of
        // measuring all the widgets again on every drag step.
        contentBounds.set_center(contentBounds.get_center() + (movedTransform->get_localPosition() - before));
        // Without the spring effect the content is held at the limit on every step, and StopMotion
        // then resets the target so that overshoot does not pile up.
        if (releaseEffect != MomentumWithSpring &&
            boundingPanel->ConstrainToBounds(movedTransform.get(), contentBounds, true))
            StopMotion();
    }
}

// Without a panel the object moves freely. With one, the exact position accumulates in
// `targetWorldPosition` and only the shown local position is rounded. At a scale of 1, three steps
// of 0.4 from 0 give targets 0.4, 0.8 and 1.2, shown as 0, 1 and 1; adding to the rounded position
// would leave it at 0.
void UIDragMover::MoveBy(Vector3 worldDelta)
{
    if (!Alive(movedTransform.get()))
        return;
    if (!Alive(boundingPanel.get()))
    {
        movedTransform->set_position(movedTransform->get_position() + worldDelta);
        return;
    }
    targetWorldPosition = targetWorldPosition + worldDelta;
    movedTransform->set_position(targetWorldPosition);
    const Vector3 p = movedTransform->get_localPosition();
    movedTransform->set_localPosition(Vector3(Mathf::RoundHalfEven(p.x), Mathf::RoundHalfEven(p.y), p.z));
    // Scroll bars on the panel show the content's offset, so they are refreshed after each move.
    rt::Ref<UIScrollArea> area = boundingPanel->get_gameObject()->GetComponent<UIScrollArea>();
    if (Alive(area.get()))
        area->RefreshBars(true);
}

void UIDragMover::OnScroll(float amount)
{
    // The sign is turned here and again in LateUpdate, so a positive amount moves along
    // `scrollImpulse`: an impulse of 100 in y and an amount of 1 give -5 here, which adds 5 to the
    // velocity.
    if (Live())
        scrollVelocity = scrollVelocity - scrollImpulse * (amount * 0.05f);
}

void UIDragMover::LateUpdate()
{
    if (!Alive(movedTransform.get()))
        return;
    const float dt = UIUnscaledTime::GetDeltaTime();
    velocity = velocity - scrollVelocity;
    // Fades towards zero after it was used, so one wheel step keeps feeding the velocity over
    // several frames and the movement eases in.
    scrollVelocity = UIMathUtil::SpringStep(scrollVelocity, Vector3(0, 0, 0), 20.0f, dt);
    if (velocity.Length() < 0.0001f)
        return;
    if (isHeld)
    {
        // The velocity is damped while held but not applied, because the pointer does the moving;
        // a pause before the release therefore lets the glide die away.
        UIMathUtil::DampVelocity(velocity, 9.0f, dt);
        return;
    }
    // Runs even when `keepInsidePanel` is off, because finding a panel also selects the rounded
    // path in MoveBy.
    if (!Alive(boundingPanel.get()))
        FindBoundingPanel();
    MoveBy(UIMathUtil::DampVelocity(velocity, 9.0f, dt));
    if (keepInsidePanel && Alive(boundingPanel.get()))
    {
        RefreshBounds();
        // A correction ends the glide. When none is needed, a spring left from an earlier
        // correction is stopped so it cannot work against the glide.
        if (boundingPanel->ConstrainToBounds(movedTransform.get(), contentBounds, releaseEffect == None))
            StopMotion();
        else
            StopSpring();
    }
    // Damps a second time in a gliding frame and drops the returned movement; removing the call
    // would make each glide longer.
    UIMathUtil::DampVelocity(velocity, 9.0f, dt);
    if (velocity.Length() < 0.0001f)
        StopMotion();
}

// ---- [Resize] ----

OLX_REGISTER(UIResizeHandle, "", rt::kGameImageName)
{
    c.field("widget", &UIResizeHandle::widget, rt::Public);
    c.field("pivot", &UIResizeHandle::pivot, rt::Public);
    c.field("minWidth", &UIResizeHandle::minWidth, rt::Public);
    c.field("minHeight", &UIResizeHandle::minHeight, rt::Public);
    c.field("maxWidth", &UIResizeHandle::maxWidth, rt::Public);
    c.field("maxHeight", &UIResizeHandle::maxHeight, rt::Public);
    c.ctor(&UIResizeHandle::ctor);
    c.method("OnDragStart", &UIResizeHandle::OnDragStart);
    c.method("OnDrag", &UIResizeHandle::OnDrag);
    c.method("OnDragEnd", &UIResizeHandle::OnDragEnd);
}

void UIResizeHandle::ctor()
{
    pivot = UIWidgetBase::BottomRight;
    minWidth = minHeight = 100;
    maxWidth = maxHeight = 100000;
}

void UIResizeHandle::OnDragStart()
{
    if (!Alive(widget.get()))
        return;
    rt::Ref<rt::Array<Vector3>> corners = widget->GetWorldCornerPoints();
    // Three corners define the widget's own plane, so resizing also works on a rotated widget. If
    // the pointer's ray misses it, `isResizing` is not set here.
    dragPlane = Plane((*corners)[0], (*corners)[1], (*corners)[3]);
    const Ray ray = UICamera::GetPointerRay();
    float distance = 0.0f;
    if (!dragPlane.IntersectRay(ray, distance))
        return;
    startRayPoint = ray.PointAt(distance);
    startLocalPosition = widget->GetCachedTransform()->get_localPosition();
    startWidth = widget->GetWidth();
    startHeight = widget->GetHeight();
    isResizing = true;
}

// Measures the pointer's whole travel from the start state, so limits do not distort later steps.
// With a width of 200 and a minimum of 100, pulling the right edge in by 150 stops at 100, and
// coming back to 80 gives 120; adding step by step from 100 would give 170.
void UIResizeHandle::OnDrag(Vector2)
{
    if (!isResizing || !Alive(widget.get()))
        return;
    const Ray ray = UICamera::GetPointerRay();
    float distance = 0.0f;
    if (!dragPlane.IntersectRay(ray, distance))
        return;
    rt::Ref<Transform> t = widget->GetCachedTransform();
    // Back to the start state first: every step is measured from there.
    t->set_localPosition(startLocalPosition);
    widget->SetWidth(startWidth);
    widget->SetHeight(startHeight);
    // The widget is moved for a moment so that the engine converts the world travel into the
    // parent's space. The inverse rotation then turns it into the widget's axes: at 90 degrees
    // around z, a parent-space travel of (0, 10) becomes (10, 0), a change of width. The position
    // is put back before the resize.
    t->set_position(t->get_position() + (ray.PointAt(distance) - startRayPoint));
    const Vector3 localDelta = Quaternion::Inverse(t->get_localRotation()) * (t->get_localPosition() - startLocalPosition);
    t->set_localPosition(startLocalPosition);
    UIWidgetMath::ResizeFromPivot(widget.get(), pivot, localDelta.x, localDelta.y, minWidth, minHeight, maxWidth,
                                  maxHeight);
}

// ---- [Pan] ----

OLX_REGISTER(UIPannableCamera, "", rt::kGameImageName)
{
    c.field("boundsRoot", &UIPannableCamera::boundsRoot, rt::Public);
    c.field("panScale", &UIPannableCamera::panScale, rt::Public);
    c.field("scrollFactor", &UIPannableCamera::scrollFactor, rt::Public);
    c.field("releaseEffect", &UIPannableCamera::releaseEffect, rt::Public);
    c.field("smoothDragStart", &UIPannableCamera::smoothDragStart, rt::Public);
    c.field("momentumGain", &UIPannableCamera::momentumGain, rt::Public);
    c.ctor(&UIPannableCamera::ctor);
    c.method("Start", &UIPannableCamera::Start);
    c.method("Update", &UIPannableCamera::Update);
    c.method("Press", &UIPannableCamera::Press);
    c.method("Drag", &UIPannableCamera::Drag);
    c.method("Scroll", &UIPannableCamera::Scroll);
    c.method("ConstrainToBounds", &UIPannableCamera::ConstrainToBounds);
}

void UIPannableCamera::ctor()
{
    panScale = Vector2(1.0f, 1.0f);
    releaseEffect = UIDragMover::MomentumWithSpring;
    smoothDragStart = true;
    momentumGain = 35.0f;
}

void UIPannableCamera::Start()
{
    engineCamera = get_gameObject()->GetComponent<OlvexEngine::Camera>();
    cameraTransform = get_transform();
    panRoot = UITools::FindComponentUpward<UIRootScaler>(get_gameObject().get());
    if (!Alive(boundsRoot.get()))
    {
        rt::Ref<rt::String> text = sys::Str::Concat(
            {UITools::HierarchyPath(get_gameObject()), rt::NewStringUtf8(UIInteractionTexts::kPannableCameraWithoutBounds)});
        OlvexEngine::Debug::LogError(rt::Ref<rt::Object>(text.get()), rt::Ref<OlvexEngine::Object>(this));
        // Without a bounds root there is nothing to limit the camera by, so it reports this and
        // stops its own updates.
        set_enabled(false);
    }
}

void UIPannableCamera::StopSpring()
{
    DisablePositionSpring(this);
}

void UIPannableCamera::Press(bool pressed)
{
    // Reset ahead of the bounds check, because Drag uses this flag whether or not there is a
    // bounds root.
    if (pressed)
        dragStarted = false;
    if (!Alive(boundsRoot.get()))
        return;
    isPressed = pressed;
    if (pressed)
    {
        // Measured once per press: dragging moves the camera and not the content, so the same
        // world bounds serve every constraint check of the drag.
        viewBounds = UIWidgetMath::WorldWidgetBounds(boundsRoot.get());
        velocity = Vector2(0, 0);
        scrollAmount = 0.0f;
        StopSpring();
    }
    else if (releaseEffect == UIDragMover::MomentumWithSpring)
    {
        ConstrainToBounds(false);
    }
}

void UIPannableCamera::Drag(Vector2 delta)
{
    // The first delta is dropped, so the travel collected before the drag was recognised does not
    // make the view jump.
    if (smoothDragStart && !dragStarted)
    {
        dragStarted = true;
        return;
    }
    KeepClickUntilMoved();
    if (Alive(panRoot.get()))
        delta = delta * panRoot->GetPixelSizeAdjustment();
    // The camera moves against the pointer so that the content seems to follow it: a delta of (10,
    // 0) at scale 1 moves the camera by -10 in x.
    const Vector2 offset(delta.x * -panScale.x, delta.y * -panScale.y);
    if (!Alive(cameraTransform.get()))
        cameraTransform = get_transform();
    cameraTransform->set_localPosition(cameraTransform->get_localPosition() + Vector3(offset.x, offset.y, 0.0f));
    velocity = Blend(velocity, velocity + offset * (0.01f * momentumGain), 0.67f);
    if (releaseEffect != UIDragMover::MomentumWithSpring && ConstrainToBounds(true))
    {
        velocity = Vector2(0, 0);
        scrollAmount = 0.0f;
    }
}

void UIPannableCamera::Scroll(float amount)
{
    if (!get_enabled() || !UITools::GetActive(get_gameObject().get()))
        return;
    // Turning the wheel the other way discards what is left of the old direction. With 0.3
    // remaining and a new step of -0.2, the result is -0.2 and not 0.1, so the view reverses at
    // once.
    if (Mathf::Sign(scrollAmount) != Mathf::Sign(amount))
        scrollAmount = 0.0f;
    scrollAmount += amount * scrollFactor;
}

void UIPannableCamera::Update()
{
    if (!Alive(cameraTransform.get()))
        return;
    const float dt = UIUnscaledTime::GetDeltaTime();
    if (isPressed)
    {
        // While pressed, the pointer alone decides the position: springs and wheel input are
        // dropped, and the velocity is only damped at the end of the method.
        StopSpring();
        scrollAmount = 0.0f;
    }
    else
    {
        // Wheel input becomes velocity before it fades: an amount of 0.1 at scale 1 adds 2 in this
        // frame and less in each one after it.
        velocity = velocity + Vector2(panScale.x * (scrollAmount * 20.0f), panScale.y * (scrollAmount * 20.0f));
        scrollAmount = UIMathUtil::SpringStep(scrollAmount, 0.0f, 20.0f, dt);
        if (velocity.Length() > 0.01f)
        {
            const Vector2 moved = UIMathUtil::DampVelocity(velocity, 9.0f, dt);
            cameraTransform->set_localPosition(cameraTransform->get_localPosition() + Vector3(moved.x, moved.y, 0.0f));
            // Measured again on each gliding frame, since no press has refreshed the bounds and
            // the content may have changed.
            viewBounds = UIWidgetMath::WorldWidgetBounds(boundsRoot.get());
            // A true result may mean that a spring was just started to bring the view back, so the
            // spring is stopped only when nothing had to be corrected.
            if (!ConstrainToBounds(releaseEffect == UIDragMover::None))
                StopSpring();
            return;
        }
        scrollAmount = 0.0f;
    }
    UIMathUtil::DampVelocity(velocity, 9.0f, dt);
}

Vector3 UIPannableCamera::ComputeConstrainOffset()
{
    // With no children there is no content to fit, and a zero offset makes ConstrainToBounds
    // report that nothing was done.
    if (!Alive(boundsRoot.get()) || boundsRoot->get_childCount() == 0 || !Alive(engineCamera.get()))
        return Vector3(0, 0, 0);
    const OlvexEngine::Rect r = engineCamera->get_rect();
    const float sw = float(OlvexEngine::Screen::get_width()), sh = float(OlvexEngine::Screen::get_height());
    // The camera's rect is a fraction of the screen, so it is scaled to pixels first: x 0.5 and
    // width 0.5 on an 800 x 600 screen at full height give the corners (400, 0) and (800, 600).
    // Those are then compared with the content's bounds in world space.
    const Vector3 low = engineCamera->ScreenToWorldPoint(Vector3(r.x * sw, r.y * sh, 0.0f));
    const Vector3 high = engineCamera->ScreenToWorldPoint(Vector3((r.x + r.width) * sw, (r.y + r.height) * sh, 0.0f));
    const Vector3 min = viewBounds.get_min(), max = viewBounds.get_max();
    const Vector2 offset = UIMathUtil::FitInside(Vector2(min.x, min.y), Vector2(max.x, max.y), Vector2(low.x, low.y),
                                                 Vector2(high.x, high.y));
    return Vector3(offset.x, offset.y, 0.0f);
}

// Returns whether a correction was needed, not whether it is finished: with `immediate` the camera
// is already in place, otherwise a spring still has to carry it there. Callers use the result to
// cancel leftover velocity or to keep the spring running.
bool UIPannableCamera::ConstrainToBounds(bool immediate)
{
    if (!Alive(cameraTransform.get()) || !Alive(boundsRoot.get()))
        return false;
    const Vector3 offset = ComputeConstrainOffset();
    if (offset.LengthSquared() == 0.0f)
        return false;
    if (immediate)
    {
        cameraTransform->set_position(cameraTransform->get_position() - offset);
        return true;
    }
    rt::Ref<UIPositionSpring> spring =
        UIPositionSpring::SpringTo(get_gameObject(), cameraTransform->get_position() - offset, 13.0f);
    if (Alive(spring.get()))
    {
        // The goal passed above is a world position, so the spring must not read it as a local
        // one.
        spring->useWorldSpace = true;
        spring->useUnscaledTime = true;
    }
    return true;
}

OLX_REGISTER(UICameraDragRelay, "", rt::kGameImageName)
{
    c.field("pannableCamera", &UICameraDragRelay::pannableCamera, rt::Public);
    c.method("Awake", &UICameraDragRelay::Awake);
    c.method("OnPress", &UICameraDragRelay::OnPress);
    c.method("OnDrag", &UICameraDragRelay::OnDrag);
    c.method("OnScroll", &UICameraDragRelay::OnScroll);
}

void UICameraDragRelay::Awake()
{
    // An assigned camera is kept; otherwise the search goes up from this object, so content placed
    // under the camera needs no setup.
    if (!Alive(pannableCamera.get()))
        pannableCamera = UITools::FindComponentUpward<UIPannableCamera>(get_gameObject().get());
}

// Asked again for every message, because the relay can be switched off or the camera destroyed
// between a press and the drags that follow.
bool UICameraDragRelay::Forwards()
{
    return get_enabled() && UITools::GetActive(get_gameObject().get()) && Alive(pannableCamera.get());
}

void UICameraDragRelay::OnPress(bool pressed)
{
    if (Forwards())
        pannableCamera->Press(pressed);
}

void UICameraDragRelay::OnDrag(Vector2 delta)
{
    if (Forwards())
        pannableCamera->Drag(delta);
}

void UICameraDragRelay::OnScroll(float amount)
{
    if (Forwards())
        pannableCamera->Scroll(amount);
}
