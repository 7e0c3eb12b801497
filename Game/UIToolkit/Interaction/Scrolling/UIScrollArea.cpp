/*
 * Scrolls a panel's content by moving the panel's transform one way and its clip offset the other,
 * so that the view stays put on screen while the content slides through it. Pointer and wheel
 * input feed `momentum` and `wheelImpulse`, which LateUpdate spends frame by frame until the area
 * comes to rest. `movable` gates that work: input sets it, and coming to rest clears it. Content
 * bounds are cached until something marks them invalid. Bars are both input and output, so
 * `suppressBarEvents` breaks the loop between setting a bar and hearing it change.
 */
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"

// [Set-up] registration, migration, life cycle; [Queries] bounds and scroll needs;
// [Pointer] press, drag, wheel; [Frame] fading, momentum, rest; [Moves] clamp, fractions, bars.

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollRelays.h"
#include "Game/UIToolkit/Panels/UIPanelSpring.h"
#include "Game/UIToolkit/Widgets/UIWidgetMath.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <cmath>

namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

// Used to bring positions back to whole units; the value passes through an integer on the way.
float RoundF(float v)
{
    return float(UIMathUtil::RoundEven(v));
}
} // namespace

// ---- [Set-up] ----

OLX_REGISTER(UIScrollArea, "", rt::kGameImageName)
{
    c.field("axes", &UIScrollArea::axes, rt::Public);
    c.field("releaseEffect", &UIScrollArea::releaseEffect, rt::Public);
    c.field("keepContentInView", &UIScrollArea::keepContentInView, rt::Public);
    c.field("lockWhenContentFits", &UIScrollArea::lockWhenContentFits, rt::Public);
    c.field("softDragStart", &UIScrollArea::softDragStart, rt::Public);
    c.field("rubberBandDrag", &UIScrollArea::rubberBandDrag, rt::Public);
    c.field("wheelSensitivity", &UIScrollArea::wheelSensitivity, rt::Public);
    c.field("momentumGain", &UIScrollArea::momentumGain, rt::Public);
    c.field("momentumDamping", &UIScrollArea::momentumDamping, rt::Public);
    c.field("horizontalBar", &UIScrollArea::horizontalBar, rt::Public);
    c.field("verticalBar", &UIScrollArea::verticalBar, rt::Public);
    c.field("barVisibility", &UIScrollArea::barVisibility, rt::Public);
    c.field("customAxes", &UIScrollArea::customAxes, rt::Public);
    c.field("contentAnchor", &UIScrollArea::contentAnchor, rt::Public);
    c.field("onDragBegan", &UIScrollArea::onDragBegan, rt::Public);
    c.field("onDragEnded", &UIScrollArea::onDragEnded, rt::Public);
    c.field("onMomentumStep", &UIScrollArea::onMomentumStep, rt::Public);
    c.field("onCameToRest", &UIScrollArea::onCameToRest, rt::Public);
    // Awake turns this field and the next into `axes` and `contentAnchor`, then zeroes them.
    c.field("legacyAxisScale", &UIScrollArea::legacyAxisScale, rt::Public);
    c.field("legacyResetOffset", &UIScrollArea::legacyResetOffset, rt::Public);
    c.ctor(&UIScrollArea::ctor);
    c.method("Awake", &UIScrollArea::Awake);
    c.method("OnEnable", &UIScrollArea::OnEnable);
    c.method("Start", &UIScrollArea::Start);
    c.method("OnDisable", &UIScrollArea::OnDisable);
    c.method("LateUpdate", &UIScrollArea::LateUpdate);
    c.method("ResetToStart", &UIScrollArea::ResetToStart);
    c.method("SyncFromBars", &UIScrollArea::SyncFromBars);
    c.method("OnBarChanged", &UIScrollArea::OnBarChanged);
    c.method("InvalidateContentBounds", &UIScrollArea::InvalidateContentBounds);
}

void UIScrollArea::ctor()
{
    axes = Horizontal;
    releaseEffect = MomentumWithSpring;
    keepContentInView = true;
    softDragStart = true;
    rubberBandDrag = true;
    wheelSensitivity = 0.25f;
    momentumGain = 35.0f;
    momentumDamping = 9.0f;
    barVisibility = WhenScrollable;
    customAxes = Vector2(1.0f, 0.0f);
    contentAnchor = UIMathUtil::TopLeft;
    legacyAxisScale = Vector3(1.0f, 0.0f, 0.0f);
    dragTouchId = kNoTouch;
}

// Caches the transform and the panel that the other methods rely on, then converts the two legacy
// settings. Each conversion zeroes its source, so it cannot run a second time over values changed
// later.
void UIScrollArea::Awake()
{
    cachedTransform = get_transform();
    panel = get_gameObject()->GetComponent<UIPanel>();
    if (HasPanel() && panel->GetClippingMode() == UIPanel::None)
        panel->SetClippingMode(UIPanel::ConstrainOnly); // an area always has a region to constrain against

    // A legacy scale that is not zero overrides `axes` unless that is already Custom. For example
    // (0, 1, 0) gives Vertical, and (1, 0.5, 0) gives Custom with `customAxes` (1, 0.5).
    const Vector3 s = legacyAxisScale;
    if (axes != Custom && s.x * s.x + s.y * s.y + s.z * s.z > 0.001f)
    {
        if (s.x == 1.0f && s.y == 0.0f)
            axes = Horizontal;
        else if (s.x == 0.0f && s.y == 1.0f)
            axes = Vertical;
        else if (s.x == 1.0f && s.y == 1.0f)
            axes = Both;
        else
        {
            axes = Custom;
            customAxes = Vector2(s.x, s.y);
        }
        legacyAxisScale = Vector3(0.0f, 0.0f, 0.0f);
    }

    // An offset of (0, 0) already means top left, so there is nothing to convert in that case, and
    // an anchor other than TopLeft wins over the legacy value.
    if (contentAnchor == UIMathUtil::TopLeft && (legacyResetOffset.x != 0.0f || legacyResetOffset.y != 0.0f))
    {
        // The legacy y counts down from the top, hence the flip. (1, 0) gives a = 1, b = 1 and so
        // TopRight; (0, 1) gives BottomLeft; (0.5, 0) gives Top. Values between the ends count as
        // the middle.
        const float a = legacyResetOffset.x, b = 1.0f - legacyResetOffset.y;
        const auto pick = [b](int32_t bottom, int32_t top, int32_t middle) {
            return b == 0.0f ? bottom : (b == 1.0f ? top : middle);
        };
        if (a == 0.0f)
            contentAnchor = pick(UIMathUtil::BottomLeft, UIMathUtil::TopLeft, UIMathUtil::Left);
        else if (a == 1.0f)
            contentAnchor = pick(UIMathUtil::BottomRight, UIMathUtil::TopRight, UIMathUtil::Right);
        else
            contentAnchor = pick(UIMathUtil::Bottom, UIMathUtil::Top, UIMathUtil::Center);
        legacyResetOffset = Vector2(0.0f, 0.0f);
    }
}

void UIScrollArea::OnEnable()
{
    if (!activeAreas)
        activeAreas = AreaList::Make();
    activeAreas->Add(rt::Ref<UIScrollArea>(this));
    // Before Start has run, hooking the bars is left to Start; `started` lets a later enabling do
    // it here.
    if (started && OlvexEngine::Application::get_isPlaying())
        HookScrollBars();
}

void UIScrollArea::Start()
{
    started = true;
    if (OlvexEngine::Application::get_isPlaying())
        HookScrollBars();
}

void UIScrollArea::OnDisable()
{
    if (activeAreas)
        activeAreas->Remove(rt::Ref<UIScrollArea>(this));
}

// Subscribes to the bars and sets their first opacity at once, without a fade. Bounds have to be
// measured to know whether scrolling is needed, so that is done just for a bar that exists.
void UIScrollArea::HookScrollBars()
{
    const auto hook = [this](UIProgressMeter* bar, bool needed) {
        if (!Alive(bar))
            return;
        EventDelegate::Add(bar->onChange.get(), rt::Bind(this, &UIScrollArea::OnBarChanged));
        // The condition groups as (Always or needed), so a bar set to Always is opaque even when
        // the content fits.
        bar->SetOpacity(barVisibility == Always || needed ? 1.0f : 0.0f);
    };
    if (Alive(horizontalBar.get()))
        hook(horizontalBar.get(), NeedsHorizontalScroll());
    if (Alive(verticalBar.get()))
        hook(verticalBar.get(), NeedsVerticalScroll());
}

// Tests the cached reference and does not look the panel up; callers that may run without one
// fetch it themselves.
bool UIScrollArea::HasPanel()
{
    return Alive(panel.get());
}

void UIScrollArea::Raise(const rt::Ref<DragNotification>& chain)
{
    if (chain)
        chain->Invoke();
}

// ---- [Queries] ----

bool UIScrollArea::AllowsHorizontal() const
{
    // A custom axis counts as allowed when its factor is not zero, so the default `customAxes` of
    // (1, 0) scrolls horizontally only.
    return axes == Horizontal || axes == Both || (axes == Custom && customAxes.x != 0.0f);
}

bool UIScrollArea::AllowsVertical() const
{
    return axes == Vertical || axes == Both || (axes == Custom && customAxes.y != 0.0f);
}

void UIScrollArea::SetMomentum(Vector3 value)
{
    momentum = value;
    // LateUpdate returns early while `movable` is false, so momentum set without this flag would
    // have no effect.
    movable = true;
}

// Measures the widgets in the area's own space, so scrolling the area does not make the result
// stale. Changes to the content do, and whoever makes them must invalidate the bounds, or the old
// box is returned.
OlvexEngine::Bounds UIScrollArea::GetContentBounds()
{
    if (!boundsValid)
    {
        boundsValid = true;
        cachedTransform = get_transform();
        contentBounds = UIWidgetMath::LocalWidgetBounds(cachedTransform.get(), cachedTransform.get(), false, true);
    }
    return contentBounds;
}

bool UIScrollArea::NeedsHorizontalScroll()
{
    if (!HasPanel())
        return false;
    const Bounds b = GetContentBounds();
    float width = b.get_size().x;
    // Soft edges take room on both sides. Content 300 wide with a softness of 10 needs 320, so a
    // panel 310 wide has to scroll. Rounding the difference keeps a small fraction of a unit from
    // counting as overflow.
    if (panel->GetClippingMode() == UIPanel::SoftEdge)
        width += panel->GetEdgeSoftness().x * 2.0f;
    return UIMathUtil::RoundEven(width - panel->GetWidth()) > 0;
}

bool UIScrollArea::NeedsVerticalScroll()
{
    if (!HasPanel())
        return false;
    const Bounds b = GetContentBounds();
    float height = b.get_size().y;
    if (panel->GetClippingMode() == UIPanel::SoftEdge)
        height += panel->GetEdgeSoftness().y * 2.0f;
    return UIMathUtil::RoundEven(height - panel->GetHeight()) > 0;
}

// Tells whether dragging should be possible. Without `lockWhenContentFits` the answer is yes, even
// for content smaller than the view. Otherwise the content must stick out of the clip region on an
// allowed axis.
bool UIScrollArea::CanScroll()
{
    if (!lockWhenContentFits)
        return true;
    if (!HasPanel())
        panel = get_gameObject()->GetComponent<UIPanel>();
    if (!HasPanel())
        return false;
    const Vector4 clip = panel->finalClipRegion();
    const Bounds b = GetContentBounds();
    const Vector2 screen = UITools::ScreenSize();
    // The clip region holds its centre in x, y and its size in z, w. A width of 200 around 0 gives
    // the limits -100 and 100, so content reaching 150 can scroll. A size of zero falls back to
    // the screen size.
    const float hx = clip.z == 0.0f ? screen.x : clip.z * 0.5f;
    const float hy = clip.w == 0.0f ? screen.y : clip.w * 0.5f;
    const Vector3 lo = b.get_min(), hi = b.get_max();
    if (AllowsHorizontal() && (lo.x < clip.x - hx || hi.x > clip.x + hx))
        return true;
    return AllowsVertical() && (lo.y < clip.y - hy || hi.y > clip.y + hy);
}

// ---- [Pointer] ----

void UIScrollArea::ApplyPress(bool isPressed)
{
    if (UICamera::inputScheme == UICamera::Controller)
        return;
    if (softDragStart && isPressed)
    {
        dragBegan = false;
        dragStartDelta = Vector2(0.0f, 0.0f);
    }
    // Without its panel the area has nothing to move.
    if (!UITools::GetActive(this) || !HasPanel())
        return;
    if (!isPressed && dragTouchId == UICamera::pointerId)
        dragTouchId = kNoTouch;
    // Widgets may have changed since the last measurement, so a press or release measures the
    // content again before deciding whether it can move.
    boundsValid = false;
    movable = CanScroll();
    if (!movable)
        return;
    pressed = isPressed;
    if (isPressed)
    {
        // A press catches moving content: everything that could go on moving it is stopped before
        // the drag takes over.
        momentum = Vector3(0.0f, 0.0f, 0.0f);
        wheelImpulse = 0.0f;
        StopSpring();
        lastDragPoint = UICamera::lastHitPoint;
        // The plane passes through the touched point and faces along the area's local z axis.
        // ApplyDrag casts pointer rays onto it, so the content follows the pointer even when the
        // area is tilted in the world.
        dragPlane = OlvexEngine::Plane(cachedTransform->get_rotation() * Vector3(0.0f, 0.0f, -1.0f), lastDragPoint);
        // Momentum and springs can leave fractions behind; offset and position are both brought
        // back to whole units while the content stands still. z is left alone.
        const Vector2 offset = panel->GetScrollOffset();
        panel->SetScrollOffset(Vector2(RoundF(offset.x), RoundF(offset.y)));
        const Vector3 p = cachedTransform->get_localPosition();
        cachedTransform->set_localPosition(Vector3(RoundF(p.x), RoundF(p.y), p.z));
        // Without a soft start the drag counts as begun at the press itself; with one, ApplyDrag
        // raises the event on the first movement.
        if (!softDragStart)
        {
            dragBegan = true;
            dragStartDelta = Vector2(0.0f, 0.0f);
            Raise(onDragBegan);
        }
        return;
    }
    if (Alive(snapHelper.get()))
    {
        snapHelper->Snap();
        return;
    }
    // Only an effect of None asks for an instant correction here. ClampToView still decides by the
    // effect: MomentumWithSpring springs back, plain momentum is corrected at once.
    if (keepContentInView && panel->GetClippingMode() != UIPanel::None)
        ClampToView(releaseEffect == None, AllowsHorizontal(), AllowsVertical());
    if (dragBegan)
        Raise(onDragEnded);
    if (!movable)
        Raise(onCameToRest);
}

void UIScrollArea::ApplyDrag()
{
    if (UICamera::inputScheme == UICamera::Controller || !UITools::GetActive(this) || !movable || !HasPanel())
        return;
    // The first pointer to drag claims the area, and its release in ApplyPress gives it up. The
    // bars use this to tell whether a drag is going on.
    if (dragTouchId == kNoTouch)
        dragTouchId = UICamera::pointerId;
    UICamera::PointerState* pointer = UICamera::activePointer.get();
    if (pointer != nullptr)
        pointer->clickMode = UICamera::UntilMoved;
    if (softDragStart && !dragBegan)
    {
        dragBegan = true;
        // Movement made before the drag began is remembered and subtracted below, so the content
        // does not jump. A pointer pressed at 100 that starts dragging at 110 has a delta of 10
        // and is treated as still being at 100.
        dragStartDelta = pointer != nullptr ? pointer->totalDelta : Vector2(0.0f, 0.0f);
        Raise(onDragBegan);
    }
    rt::Ref<OlvexEngine::Camera> camera = UICamera::eventCamera;
    if (!Alive(camera.get()))
        return;
    Vector2 screen = pointer != nullptr ? pointer->position : UICamera::lastPointerPosition;
    if (softDragStart)
        screen = screen - dragStartDelta;
    const OlvexEngine::Ray ray = camera->ScreenPointToRay(Vector3(screen.x, screen.y, 0.0f));
    float distance = 0.0f;
    if (!dragPlane.IntersectRay(ray, distance))
        return;
    const Vector3 point = ray.PointAt(distance);
    Vector3 offset = point - lastDragPoint;
    lastDragPoint = point;
    if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f)
    {
        // Masking has to happen in local space, because the allowed axes belong to the area and
        // not to the world. Custom axes also scale: a local move of (10, 10) with axes (1, 0.5)
        // becomes (10, 5).
        Vector3 local = cachedTransform->InverseTransformDirection(offset);
        switch (axes)
        {
        case Horizontal: local = Vector3(local.x, 0.0f, 0.0f); break;
        case Vertical: local = Vector3(0.0f, local.y, 0.0f); break;
        case Both: local = Vector3(local.x, local.y, 0.0f); break;
        default: local = Vector3(local.x * customAxes.x, local.y * customAxes.y, 0.0f); break;
        }
        offset = cachedTransform->TransformDirection(local);
    }
    if (releaseEffect == None)
        momentum = Vector3(0.0f, 0.0f, 0.0f);
    else
        momentum = Vector3::Lerp(momentum, momentum + offset * (0.01f * momentumGain), 0.67f);

    if (rubberBandDrag && releaseEffect == MomentumWithSpring)
    {
        const Bounds b = GetContentBounds();
        const Vector3 lo = b.get_min(), hi = b.get_max();
        const Vector3 c = panel->ComputeConstrainOffset(Vector2(lo.x, lo.y), Vector2(hi.x, hi.y));
        // A correction longer than one unit means the content has been pulled past its edge. It
        // then follows at half speed, so a drag of 10 moves it by 5, and the halved momentum
        // weakens the throw on release.
        if (c.Length() > 1.0f)
        {
            MoveByWorld(offset * 0.5f);
            momentum = momentum * 0.5f;
        }
        else
        {
            MoveByWorld(offset);
        }
    }
    else
    {
        MoveByWorld(offset);
    }
    // Effects without a spring have nothing to bring the content back later, so it is held inside
    // the view during the drag itself.
    if (keepContentInView && panel->GetClippingMode() != UIPanel::None && releaseEffect != MomentumWithSpring)
        ClampToView(true, AllowsHorizontal(), AllowsVertical());
}

// Collects wheel steps without moving anything; LateUpdate turns the impulse into momentum.
// Turning the wheel the other way drops what is left: -0.5 followed by a delta of 1 at sensitivity
// 0.25 gives 0.25, not -0.25.
void UIScrollArea::ApplyWheel(float delta)
{
    if (!UITools::GetActive(this) || wheelSensitivity == 0.0f || !HasPanel())
        return;
    StopSpring();
    movable = movable || CanScroll();
    if ((wheelImpulse < 0.0f) != (delta < 0.0f))
        wheelImpulse = 0.0f;
    wheelImpulse += delta * wheelSensitivity;
}

// ---- [Frame] ----

void UIScrollArea::FadeBar(UIProgressMeter* bar, bool show, float dt)
{
    if (!Alive(bar))
        return;
    const float before = bar->GetOpacity();
    // A full fade in takes a sixth of a second and a full fade out a third. The opacity is written
    // only when it changes, so a bar at rest costs no update.
    const float after = OlvexEngine::Mathf::ClampUnit(before + (show ? dt * 6.0f : -dt * 3.0f));
    if (after != before)
        bar->SetOpacity(after);
}

// Runs the bar fade first, since bars must still fade out after the content has stopped. The rest
// depends on state: a held area damps its speed, a moving one takes a step, and one with neither
// speed nor spring comes to rest.
void UIScrollArea::LateUpdate()
{
    if (!OlvexEngine::Application::get_isPlaying())
        return;
    const float t = UIUnscaledTime::GetDeltaTime();
    if (barVisibility != Always && (Alive(horizontalBar.get()) || Alive(verticalBar.get())))
    {
        bool showH = false, showV = false;
        // With WhileDragging, both bars fade out once no pointer holds the area and momentum is
        // down to 0.01; the bounds are not consulted then.
        if (!(barVisibility == WhileDragging && dragTouchId == kNoTouch && momentum.Length() <= 0.01f))
        {
            showV = NeedsVerticalScroll();
            showH = NeedsHorizontalScroll();
        }
        FadeBar(verticalBar.get(), showV, t);
        FadeBar(horizontalBar.get(), showH, t);
    }
    if (!movable)
        return;
    if (pressed)
    {
        wheelImpulse = 0.0f;
        // ApplyDrag does the moving while the pointer is down. Damping the speed here means that a
        // pointer held still before release does not throw the content.
        UIMathUtil::DampVelocity(momentum, 9.0f, t);
        return;
    }
    if (momentum.Length() > 0.0001f || wheelImpulse != 0.0f)
    {
        const float w = wheelImpulse * 0.05f;
        Vector3 wheel;
        switch (axes)
        {
        case Horizontal: wheel = Vector3(w, 0.0f, 0.0f); break;
        case Vertical: wheel = Vector3(0.0f, w, 0.0f); break;
        case Both: wheel = Vector3(w, w, 0.0f); break;
        default: wheel = Vector3(w * customAxes.x, w * customAxes.y, 0.0f); break;
        }
        // The wheel works against momentum's sign, so a positive impulse pushes the content
        // towards negative coordinates. An impulse of 0.25 takes 0.0125 off the momentum this
        // frame, and the impulse then eases towards zero.
        momentum = momentum - cachedTransform->TransformDirection(wheel);
        wheelImpulse = UIMathUtil::SpringStep(wheelImpulse, 0.0f, 20.0f, t);
        MoveByWorld(UIMathUtil::DampVelocity(momentum, momentumDamping, t));
        if (keepContentInView && HasPanel() && panel->GetClippingMode() != UIPanel::None)
        {
            if (UITools::GetActive(snapHelper.get()))
            {
                // An active snap helper replaces clamping. With a page flip threshold set,
                // coasting is cut off; otherwise the helper picks its resting place right away.
                if (snapHelper->pageFlipThreshold != 0.0f)
                {
                    momentum = Vector3(0.0f, 0.0f, 0.0f);
                    wheelImpulse = 0.0f;
                }
                else
                {
                    snapHelper->Snap();
                }
            }
            else
            {
                ClampToView(false, AllowsHorizontal(), AllowsVertical());
            }
        }
        Raise(onMomentumStep);
        return;
    }
    // Speeds this small are cleared so that they cannot build up in the next movement.
    wheelImpulse = 0.0f;
    momentum = Vector3(0.0f, 0.0f, 0.0f);
    rt::Ref<UIPanelSpring> spring = get_gameObject()->GetComponent<UIPanelSpring>();
    if (Alive(spring.get()) && spring->get_enabled())
        return; // the spring is still moving the content
    // Clearing the flag also makes the rest event fire once per movement, because the next frame
    // returns before reaching it.
    movable = false;
    Raise(onCameToRest);
}

// ---- [Moves] ----

void UIScrollArea::StopSpring()
{
    rt::Ref<UIPanelSpring> spring = get_gameObject()->GetComponent<UIPanelSpring>();
    // The component is disabled and kept, and LateUpdate reads its enabled state to see whether a
    // spring is running.
    if (Alive(spring.get()))
        spring->set_enabled(false);
}

// Brings content that has left the view back, on the requested axes, and returns true if a
// correction was applied or a spring started.
bool UIScrollArea::ClampToView(bool instant, bool horizontal, bool vertical)
{
    if (!HasPanel())
        return false;
    const Bounds b = GetContentBounds();
    const Vector3 lo = b.get_min(), hi = b.get_max();
    Vector3 c = panel->ComputeConstrainOffset(Vector2(lo.x, lo.y), Vector2(hi.x, hi.y));
    if (!horizontal)
        c.x = 0.0f;
    if (!vertical)
        c.y = 0.0f;
    // Corrections shorter than about 0.32 units are ignored, so rounding leftovers do not start a
    // new spring: 0.3 squared is 0.09 and passes, 0.4 squared is 0.16 and is corrected.
    if (c.LengthSquared() <= 0.1f)
        return false;
    if (instant || releaseEffect != MomentumWithSpring)
    {
        MoveBy(c);
        // Only the corrected axes lose their speed. Content stopped at its left edge can go on
        // coasting vertically.
        if (std::fabs(c.x) > 0.01f)
            momentum.x = 0.0f;
        if (std::fabs(c.y) > 0.01f)
            momentum.y = 0.0f;
        if (std::fabs(c.z) > 0.01f)
            momentum.z = 0.0f;
        wheelImpulse = 0.0f;
        return true;
    }
    const Vector3 p = cachedTransform->get_localPosition() + c;
    // The spring ends on whole units, as a press does.
    const Vector3 target(RoundF(p.x), RoundF(p.y), p.z);
    UIPanelSpring::SpringTo(get_gameObject(), target, 13.0f)->springStrength = 8.0f;
    return true;
}

// Puts the view at a fraction of the scroll range, with x from left to right and y from top to
// bottom. With `updateBars` false the content moves along with the clip offset; with true the
// transform stays, and the offset and bars are brought into line.
void UIScrollArea::SetScrollFraction(float x, float y, bool updateBars)
{
    if (!HasPanel())
        panel = get_gameObject()->GetComponent<UIPanel>();
    if (!HasPanel())
        return;
    StopSpring();
    const Bounds b = GetContentBounds();
    const Vector3 lo = b.get_min(), hi = b.get_max();
    if (lo.x == hi.x || lo.y == hi.y)
        return;
    const Vector4 clip = panel->finalClipRegion();
    const float hx = clip.z * 0.5f, hy = clip.w * 0.5f;
    // These are the positions of the view centre at the two ends. Content from 0 to 1000 with a
    // view of 200 gives 100 and 900, so x = 0.25 puts the centre at 300. Soft edges widen the
    // range, letting the outermost content clear the faded border.
    float left = lo.x + hx, right = hi.x - hx, bottom = lo.y + hy, top = hi.y - hy;
    if (panel->GetClippingMode() == UIPanel::SoftEdge)
    {
        const Vector2 soft = panel->GetEdgeSoftness();
        left -= soft.x, right += soft.x, bottom -= soft.y, top += soft.y;
    }
    const float ox = OlvexEngine::Mathf::Lerp(left, right, x);
    const float oy = OlvexEngine::Mathf::Lerp(top, bottom, y);
    if (!updateBars)
    {
        Vector3 p = cachedTransform->get_localPosition();
        if (AllowsHorizontal())
            p.x += clip.x - ox;
        if (AllowsVertical())
            p.y += clip.y - oy;
        // With the centre going from 100 to 300, the content moves by -200 while the offset set
        // below grows by 200, so the view does not move on screen.
        cachedTransform->set_localPosition(p);
    }
    const float cx = AllowsHorizontal() ? ox : clip.x;
    const float cy = AllowsVertical() ? oy : clip.y;
    const Vector4 base = panel->get_baseClipRegion();
    panel->SetScrollOffset(Vector2(cx - base.x, cy - base.y));
    if (updateBars)
        RefreshBars(dragTouchId == kNoTouch);
}

// Feeds the present scroll state to the bars. Recalculating also measures the content again and
// updates `movable`; MoveBy passes false, since a move does not change the content's size.
void UIScrollArea::RefreshBars(bool recalculate)
{
    if (!HasPanel())
        return;
    if (!Alive(horizontalBar.get()) && !Alive(verticalBar.get()))
    {
        if (recalculate)
            boundsValid = false;
        return;
    }
    if (recalculate)
    {
        boundsValid = false;
        movable = CanScroll();
    }
    const Bounds b = GetContentBounds();
    const Vector3 lo = b.get_min(), hi = b.get_max();
    const bool soft = panel->GetClippingMode() == UIPanel::SoftEdge;
    const Vector2 softness = panel->GetEdgeSoftness();
    // An odd view size counts as the even size below it.
    const auto halfView = [](float size, float softEdge) {
        int32_t v = UIMathUtil::RoundEven(size);
        if ((v & 1) != 0)
            v -= 1;
        // A size of 301 counts as 300 and gives a half of 150, or 140 with a softness of 10.
        return RoundF(float(v) * 0.5f) - softEdge;
    };
    if (Alive(horizontalBar.get()) && lo.x < hi.x)
    {
        const Vector4 clip = panel->finalClipRegion();
        const float half = halfView(clip.z, soft ? softness.x : 0.0f);
        // The bar receives the lengths of content hidden before and after the view. The check
        // above keeps the content size over zero, which RefreshBar needs for its divisions.
        RefreshBar(horizontalBar.get(), (clip.x - half) - lo.x, hi.x - (clip.x + half), hi.x - lo.x, half * 2.0f,
                   false);
    }
    if (Alive(verticalBar.get()) && lo.y < hi.y)
    {
        const Vector4 clip = panel->finalClipRegion();
        const float half = halfView(clip.w, soft ? softness.y : 0.0f);
        RefreshBar(verticalBar.get(), (clip.y - half) - lo.y, hi.y - (clip.y + half), hi.y - lo.y, half * 2.0f,
                   true);
    }
}

// Sets the bar from the hidden lengths on either side. For content of 1000 with 200 hidden before
// and 600 after, a = 0.2 and m = 0.6, so the value is 0.2 / 0.8 = 0.25, the same fraction
// SetScrollFraction takes.
void UIScrollArea::RefreshBar(UIProgressMeter* bar, float contentMin, float contentMax, float contentSize,
                              float viewSize, bool inverted)
{
    if (!Alive(bar))
        return;
    suppressBarEvents = true;
    const bool scrolls = viewSize < contentSize;
    float a, m;
    if (scrolls)
    {
        a = OlvexEngine::Mathf::ClampUnit(contentMin / contentSize);
        m = OlvexEngine::Mathf::ClampUnit(contentMax / contentSize);
    }
    else
    {
        // When the content fits, the hidden lengths turn negative and stand for free space, so
        // their signs are flipped.
        a = OlvexEngine::Mathf::ClampUnit(-contentMin / contentSize);
        m = OlvexEngine::Mathf::ClampUnit(-contentMax / contentSize);
    }
    float p = a + m;
    // Vertical lengths are measured from the bottom but the bar counts from the top, hence the
    // inversion. With almost nothing on either side the division is avoided and a fixed end value
    // is used.
    if (inverted)
        bar->set_value(p > 0.001f ? 1.0f - a / p : 0.0f);
    else
        bar->set_value(p > 0.001f ? a / p : 1.0f);
    if (!scrolls && contentSize > 0.0f)
        p = OlvexEngine::Mathf::ClampUnit(a / contentSize) + OlvexEngine::Mathf::ClampUnit(m / contentSize);
    if (UIScrollIndicator* indicator = rt::As<UIScrollIndicator>(bar))
        indicator->SetBarFraction(1.0f - p);
    suppressBarEvents = false;
}

void UIScrollArea::ResetToStart()
{
    if (!UITools::GetActive(this))
        return;
    boundsValid = false;
    const Vector2 pivot = UIMathUtil::PivotToOffset(contentAnchor);
    // Two steps are needed: the first moves the content to the anchor, the second leaves it there
    // and refreshes the bars. The pivot counts y from the bottom and the fraction from the top, so
    // y is flipped.
    SetScrollFraction(pivot.x, 1.0f - pivot.y, false);
    SetScrollFraction(pivot.x, 1.0f - pivot.y, true);
}

void UIScrollArea::SyncFromBars()
{
    if (suppressBarEvents || (!Alive(horizontalBar.get()) && !Alive(verticalBar.get())))
        return;
    suppressBarEvents = true;
    boundsValid = false;
    const Vector2 pivot = UIMathUtil::PivotToOffset(contentAnchor);
    // A missing bar is replaced by the content anchor on its axis, whereas OnBarChanged uses 0 for
    // it.
    const float x = Alive(horizontalBar.get()) ? horizontalBar->get_value() : pivot.x;
    const float y = Alive(verticalBar.get()) ? verticalBar->get_value() : 1.0f - pivot.y;
    SetScrollFraction(x, y, false);
    RefreshBars(true);
    suppressBarEvents = false;
}

void UIScrollArea::OnBarChanged()
{
    if (suppressBarEvents)
        return;
    // The flag is raised around the scroll so that a bar change caused by it does not enter here
    // again.
    suppressBarEvents = true;
    SetScrollFraction(Alive(horizontalBar.get()) ? horizontalBar->get_value() : 0.0f,
                      Alive(verticalBar.get()) ? verticalBar->get_value() : 0.0f, false);
    suppressBarEvents = false;
}

// Position and clip offset must change together: content moved by 10 needs an offset lowered by
// 10, or the visible window would travel with it.
void UIScrollArea::MoveBy(Vector3 relative)
{
    if (!HasPanel())
        return;
    cachedTransform->set_localPosition(cachedTransform->get_localPosition() + relative);
    const Vector2 offset = panel->GetScrollOffset();
    panel->SetScrollOffset(Vector2(offset.x - relative.x, offset.y - relative.y));
    RefreshBars(false);
}

void UIScrollArea::MoveByWorld(Vector3 absolute)
{
    if (!HasPanel())
        return;
    // Subtracting the transformed origin removes the translation and leaves the offset under
    // rotation and scale only. At a world scale of 2, a world move of 10 becomes 5.
    const Vector3 relative = cachedTransform->InverseTransformPoint(absolute) -
                             cachedTransform->InverseTransformPoint(Vector3(0.0f, 0.0f, 0.0f));
    MoveBy(relative);
}
