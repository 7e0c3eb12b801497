/*
 * Draws a value from 0 to 1 as a partly shown widget, turns pointer positions and keys back into
 * such a value, and runs callbacks when it changes. Start converts older fields first, then, in
 * play mode, hooks the input objects through AfterStart and announces the starting value. Later
 * input ends in set_value, which clamps, redraws through Refresh and runs the callbacks with the
 * static `current` naming the meter. The slider and the scroll bar supply their own migration and
 * hooks, and the scroll bar its own mapping and drawing too. Changes that can wait set `dirty`,
 * and the next Update redraws.
 */
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"

// [Meter] value, drawing and mapping; [Slider] migration, input hooks and keys;
// [Scroll bar] the bar of variable length; [Volume] the sound-volume binding.

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Widgets/UISpriteBase.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"

#include <algorithm>

namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

bool HasCollider(OlvexEngine::GameObject* go)
{
    return Alive(go) && (Alive(go->GetComponent<OlvexEngine::Collider>().get()) ||
                         Alive(go->GetComponent<OlvexEngine::Collider2D>().get()));
}

// A widget's alpha, with its collider (the 3D one, else the 2D one) following it so a faded meter
// catches no presses.
void FadeWidget(UIWidgetBase* w, float alpha)
{
    w->SetAlpha(alpha);
    // The alpha is read back from the widget, so the collider follows what the widget took on. At
    // 0.001 or below it counts as invisible.
    const bool visible = w->GetAlpha() > 0.001f;
    rt::Ref<OlvexEngine::GameObject> go = w->get_gameObject();
    if (rt::Ref<OlvexEngine::Collider> collider = go->GetComponent<OlvexEngine::Collider>(); Alive(collider.get()))
        collider->set_enabled(visible);
    else if (rt::Ref<OlvexEngine::Collider2D> box = go->GetComponent<OlvexEngine::Collider2D>(); Alive(box.get()))
        box->set_enabled(visible);
}
} // namespace

// ---- [Meter] ----

OLX_REGISTER(UIProgressMeter, "", rt::kGameImageName)
{
    c.field("onDragReleased", &UIProgressMeter::onDragReleased, rt::Public);
    c.field("handle", &UIProgressMeter::handle, rt::Public);
    c.field("trackWidget", &UIProgressMeter::trackWidget, rt::Public);
    c.field("fillWidget", &UIProgressMeter::fillWidget, rt::Public);
    c.field("storedValue", &UIProgressMeter::storedValue, rt::Public);
    c.field("storedFill", &UIProgressMeter::storedFill, rt::Public);
    c.field("stepCount", &UIProgressMeter::stepCount, rt::Public);
    c.field("onChange", &UIProgressMeter::onChange, rt::Public);
    c.ctor(&UIProgressMeter::ctor);
    c.method("Start", &UIProgressMeter::Start);
    c.method("Update", &UIProgressMeter::Update);
    c.method("OnValidate", &UIProgressMeter::OnValidate);
    c.property("value", &UIProgressMeter::get_value, &UIProgressMeter::set_value);
    c.property("fillDirection", &UIProgressMeter::get_fillDirection, &UIProgressMeter::set_fillDirection);
}

void UIProgressMeter::ctor()
{
    storedValue = 1.0f;
    storedFill = Rightward;
    onChange = rt::New<EventDelegate::List>();
}

// Looked up on first use and again if the cached transform has died.
rt::Ref<OlvexEngine::Transform> UIProgressMeter::GetCachedTransform()
{
    if (!Alive(cachedTransform.get()))
        cachedTransform = get_transform();
    return cachedTransform;
}

// The camera of the object's layer is only the fallback: UISliderMeter::TakesPointer overwrites
// the cached one with the camera of the current pointer event.
rt::Ref<OlvexEngine::Camera> UIProgressMeter::GetInputCamera()
{
    if (!Alive(inputCamera.get()))
        inputCamera = UITools::LayerCamera(get_gameObject()->get_layer());
    return inputCamera;
}

void UIProgressMeter::SetFillWidget(rt::Ref<UIWidgetBase> widget)
{
    if (fillWidget.get() == widget.get())
        return;
    fillWidget = widget;
    // Only marked here, so swapping several widgets in one frame costs a single redraw in the next
    // Update. A new direction redraws at once instead.
    dirty = true;
}

void UIProgressMeter::SetTrackWidget(rt::Ref<UIWidgetBase> widget)
{
    if (trackWidget.get() == widget.get())
        return;
    trackWidget = widget;
    dirty = true;
}

void UIProgressMeter::set_fillDirection(int32_t value)
{
    if (storedFill == value)
        return;
    storedFill = value;
    Refresh();
}

// Snaps to the nearest of `stepCount` evenly spaced values and leaves `storedValue` as it is. With
// 5 steps, 0.3 becomes 1.2, rounds to 1 and reads as 0.25; a tie such as 0.625 (2.5) goes to the
// even step, 0.5. Fewer than 2 steps means a continuous value, which also keeps the divisor from
// being zero.
float UIProgressMeter::get_value() const
{
    if (stepCount < 2)
        return storedValue;
    const float steps = float(stepCount - 1);
    return float(UIMathUtil::RoundEven(storedValue * steps)) / steps;
}

void UIProgressMeter::set_value(float x)
{
    const float v = OlvexEngine::Mathf::ClampUnit(x);
    if (storedValue == v)
        return;
    // The comparison uses the snapped value, so a move within one step is stored but neither drawn
    // nor announced: with 5 steps, going from 0.25 to 0.3 still reads as 0.25.
    const float before = get_value();
    storedValue = v;
    if (get_value() == before)
        return;
    // Drawn before the callbacks run, so they find the meter already showing the new value. An
    // inactive meter is redrawn but stays silent.
    Refresh();
    if (UITools::GetActive(this) && EventDelegate::AnyRunnable(onChange.get()))
        AnnounceChange();
}

void UIProgressMeter::AnnounceChange()
{
    // `current` is shared by all meters. While one meter's callbacks run, a value they set on this
    // or another meter is stored and drawn but not announced, which stops linked meters from
    // calling each other endlessly.
    if (current || !onChange)
        return;
    current = rt::Ref<UIProgressMeter>(this);
    try
    {
        EventDelegate::RunAll(onChange.get());
    }
    catch (...)
    {
        // Must be cleared on failure too; a `current` left set would silence every later
        // announcement.
        current = nullptr;
        throw;
    }
    current = nullptr;
}

float UIProgressMeter::GetOpacity()
{
    if (Alive(fillWidget.get()))
        return fillWidget->GetAlpha();
    if (Alive(trackWidget.get()))
        return trackWidget->GetAlpha();
    return 1.0f;
}

void UIProgressMeter::SetOpacity(float alpha)
{
    if (Alive(fillWidget.get()))
        FadeWidget(fillWidget.get(), alpha);
    if (Alive(trackWidget.get()))
        FadeWidget(trackWidget.get(), alpha);
    if (Alive(handle.get()))
        if (rt::Ref<UIWidgetBase> w = handle->get_gameObject()->GetComponent<UIWidgetBase>(); Alive(w.get()))
            FadeWidget(w.get(), alpha);
}

// Casts a ray from the camera through the screen point onto the plane the meter lies in, then maps
// the hit in the meter's local space. Without a camera or a hit it returns the present value, so
// callers that set the result change nothing visible.
float UIProgressMeter::ValueAtScreenPoint(Vector2 screenPoint)
{
    rt::Ref<OlvexEngine::Transform> t = GetCachedTransform();
    rt::Ref<OlvexEngine::Camera> camera = GetInputCamera();
    if (!Alive(camera.get()))
        return get_value();
    const OlvexEngine::Plane plane(t->get_rotation() * Vector3(0.0f, 0.0f, -1.0f), t->get_position());
    const OlvexEngine::Ray ray = camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f));
    float distance = 0.0f;
    if (!plane.IntersectRay(ray, distance))
        return get_value();
    const Vector3 local = t->InverseTransformPoint(ray.PointAt(distance));
    return ValueAtLocalPoint(Vector2(local.x, local.y));
}

// Corner 0 is the bottom left and corner 2 the top right. For a fill from x = -50 to 150, a point
// at x = 0 gives 50 / 200 = 0.25, or 0.75 when the direction is reversed. Points outside the
// widget give results below 0 or above 1; set_value does the clamping.
float UIProgressMeter::ValueAtLocalPoint(Vector2 q)
{
    if (!Alive(fillWidget.get()))
        return get_value();
    const UIAnchoredRect::Points& c = *fillWidget->GetLocalCornerPoints();
    const Vector3 size = c[2] - c[0];
    const float f = RunsHorizontally() ? (q.x - c[0].x) / size.x : (q.y - c[0].y) / size.y;
    return RunsReversed() ? 1.0f - f : f;
}

void UIProgressMeter::Refresh()
{
    dirty = false;
    bool hide = false;
    const float v = get_value();
    if (Alive(fillWidget.get()))
    {
        UISpriteBase* sprite = rt::As<UISpriteBase>(fillWidget.get());
        if (sprite != nullptr && sprite->GetSpriteType() == UISpriteBase::SpriteType::Filled)
        {
            // Only straight fills are turned to match the meter's direction. Other fill kinds keep
            // their own setting and just receive the amount.
            const int32_t fill = sprite->GetFillDirection();
            if (fill == UISpriteBase::FillDirection::Horizontal || fill == UISpriteBase::FillDirection::Vertical)
            {
                sprite->SetFillDirection(RunsHorizontally() ? UISpriteBase::FillDirection::Horizontal
                                                            : UISpriteBase::FillDirection::Vertical);
                sprite->SetInvertFill(RunsReversed());
            }
            sprite->SetFillAmount(v);
        }
        else
        {
            // The region holds left, bottom, right and top as fractions of the widget. At 0.25,
            // Rightward shows 0 to 0.25 across and Leftward 0.75 to 1.
            switch (storedFill)
            {
            case Rightward: fillWidget->SetDrawRegion(Vector4(0.0f, 0.0f, v, 1.0f)); break;
            case Leftward: fillWidget->SetDrawRegion(Vector4(1.0f - v, 0.0f, 1.0f, 1.0f)); break;
            case Upward: fillWidget->SetDrawRegion(Vector4(0.0f, 0.0f, 1.0f, v)); break;
            default: fillWidget->SetDrawRegion(Vector4(0.0f, 1.0f - v, 1.0f, 1.0f)); break;
            }
            // Switched on again here because an earlier redraw near zero may have switched it off.
            // The switching off waits until the end, after the handle has been placed from this
            // widget's corners.
            fillWidget->set_enabled(true);
            hide = v < 0.001f;
        }
    }
    if (Alive(handle.get()) && (Alive(fillWidget.get()) || Alive(trackWidget.get())))
    {
        UIWidgetBase* w = Alive(fillWidget.get()) ? fillWidget.get() : trackWidget.get();
        const UIAnchoredRect::Points& local = *w->GetLocalCornerPoints();
        // Copied because the border is taken off in place. The corners run bottom left, top left,
        // top right, bottom right, and the border holds left, bottom, right, top, so the handle
        // travels inside the border.
        Vector3 c[4] = {local[0], local[1], local[2], local[3]};
        const Vector4 border = w->GetBorder();
        c[0].x += border.x, c[1].x += border.x;
        c[2].x -= border.z, c[3].x -= border.z;
        c[0].y += border.y, c[3].y += border.y;
        c[1].y -= border.w, c[2].y -= border.w;
        rt::Ref<OlvexEngine::Transform> wt = w->get_transform();
        for (Vector3& p : c)
            p = wt->TransformPoint(p);
        const bool horizontal = RunsHorizontally();
        // The handle moves between the midpoints of two opposite edges, left to right or bottom to
        // top. A reversed direction only flips the fraction: 0.25 Leftward lies 0.75 of the way
        // from the left edge.
        const Vector3 start = horizontal ? (c[0] + c[1]) * 0.5f : (c[0] + c[3]) * 0.5f;
        const Vector3 end = horizontal ? (c[2] + c[3]) * 0.5f : (c[1] + c[2]) * 0.5f;
        PlaceHandle(Vector3::Lerp(start, end, RunsReversed() ? 1.0f - v : v));
    }
    if (hide)
        fillWidget->set_enabled(false);
}

// Under a parent, the handle snaps to whole local units with z at 0; without one, it takes the
// world position unrounded. Both branches compare squared distances and leave the transform
// unwritten when the handle has barely moved.
void UIProgressMeter::PlaceHandle(Vector3 p)
{
    rt::Ref<OlvexEngine::Transform> parent = handle->get_parent();
    if (Alive(parent.get()))
    {
        Vector3 q = parent->InverseTransformPoint(p);
        q = Vector3(float(UIMathUtil::RoundEven(q.x)), float(UIMathUtil::RoundEven(q.y)), 0.0f);
        if ((handle->get_localPosition() - q).LengthSquared() > 0.001f * 0.001f)
            handle->set_localPosition(q);
    }
    else if ((handle->get_position() - p).LengthSquared() > 0.00001f * 0.00001f)
    {
        handle->set_position(p);
    }
}

void UIProgressMeter::Start()
{
    // Has to come first: the hooks, the first announcement and the drawing all rely on the
    // converted value, direction and widget.
    MigrateLegacyFields();
    if (OlvexEngine::Application::get_isPlaying())
    {
        if (Alive(trackWidget.get()))
            trackWidget->fitColliderToRect = true;
        AfterStart();
        // Sent even though nothing has changed, so listeners learn the starting value. It runs
        // before the first Refresh, which then draws whatever value the callbacks leave behind.
        AnnounceChange();
    }
    Refresh();
}

void UIProgressMeter::Update()
{
    if (dirty)
        Refresh();
}

void UIProgressMeter::OnValidate()
{
    const bool active = UITools::GetActive(this);
    if (active)
    {
        MigrateLegacyFields();
        dirty = true;
    }
    // Clamped after the migration, so a converted value is limited as well, and before the redraw.
    // Inactive meters are clamped too, but neither migrated nor drawn.
    storedValue = OlvexEngine::Mathf::ClampUnit(storedValue);
    stepCount = std::clamp(stepCount, 0, 20);
    if (active)
        Refresh();
}

// ---- [Slider] ----

OLX_REGISTER(UISliderMeter, "", rt::kGameImageName)
{
    c.field("legacyFillTarget", &UISliderMeter::legacyFillTarget, rt::Public);
    c.field("legacyValue", &UISliderMeter::legacyValue, rt::Public);
    c.field("legacyAxis", &UISliderMeter::legacyAxis, rt::Public);
    c.field("legacyReversed", &UISliderMeter::legacyReversed, rt::Public);
    c.ctor(&UISliderMeter::ctor);
    c.method("OnKey", &UISliderMeter::OnKey);
    c.method("OnTrackPress", &UISliderMeter::OnTrackPress);
    c.method("OnTrackDrag", &UISliderMeter::OnTrackDrag);
    c.method("OnHandlePress", &UISliderMeter::OnHandlePress);
    c.method("OnHandleDrag", &UISliderMeter::OnHandleDrag);
}

void UISliderMeter::ctor()
{
    UIProgressMeter::ctor();
    legacyValue = 1.0f;
    // 2 marks the older fields as already converted; any other value makes MigrateLegacyFields
    // run.
    legacyAxis = 2;
}

// Copies the older value, widget and direction into the present fields once. Axis 0 is horizontal,
// anything else vertical. Setting the axis to 2 at the end matters because both Start and
// OnValidate call this: a second run would overwrite newer values.
void UISliderMeter::MigrateLegacyFields()
{
    if (legacyAxis == 2)
        return;
    storedValue = legacyValue;
    if (Alive(legacyFillTarget.get()))
        fillWidget = legacyFillTarget->get_gameObject()->GetComponent<UIWidgetBase>();
    if (legacyAxis == 0)
        storedFill = legacyReversed ? Leftward : Rightward;
    else
        storedFill = legacyReversed ? Downward : Upward;
    legacyAxis = 2;
}

void UISliderMeter::AfterStart()
{
    // Track input comes from the track widget if it has a collider, otherwise from the meter's own
    // object. Handlers are combined with those already on the hook, so other listeners there keep
    // working.
    rt::Ref<OlvexEngine::GameObject> target =
        Alive(trackWidget.get()) && HasCollider(trackWidget->get_gameObject().get()) ? trackWidget->get_gameObject()
                                                                                      : get_gameObject();
    rt::Ref<UIInputHook> hook = UIInputHook::GetOrAdd(target);
    hook->pressHandler = rt::Combine(hook->pressHandler.get(), rt::Bind(this, &UISliderMeter::OnTrackPress));
    hook->dragHandler = rt::Combine(hook->dragHandler.get(), rt::Bind(this, &UISliderMeter::OnTrackDrag));
    // A handle that is the fill widget itself is left out. On a scroll bar,
    // UIScrollIndicator::AfterStart hooks the fill with these same handlers, and they would
    // otherwise run twice.
    if (Alive(handle.get()) && HasCollider(handle->get_gameObject().get()) &&
        (!Alive(fillWidget.get()) || handle.get() != fillWidget->get_transform().get()))
    {
        rt::Ref<UIInputHook> handleHook = UIInputHook::GetOrAdd(handle->get_gameObject());
        handleHook->pressHandler =
            rt::Combine(handleHook->pressHandler.get(), rt::Bind(this, &UISliderMeter::OnHandlePress));
        handleHook->dragHandler =
            rt::Combine(handleHook->dragHandler.get(), rt::Bind(this, &UISliderMeter::OnHandleDrag));
    }
}

// Call this before ValueAtScreenPoint: besides refusing controller input, it stores the event's
// camera, which that mapping then uses.
bool UISliderMeter::TakesPointer()
{
    if (UICamera::inputScheme == UICamera::Controller)
        return false;
    inputCamera = UICamera::eventCamera;
    return true;
}

void UISliderMeter::OnTrackPress(rt::Ref<OlvexEngine::GameObject>, bool pressed)
{
    if (!TakesPointer())
        return;
    // Runs on press and on release, so the value jumps to the pointer both times, and the release
    // callback finds the final value in place.
    set_value(ValueAtScreenPoint(UICamera::lastPointerPosition));
    if (!pressed && onDragReleased)
        onDragReleased->Invoke();
}

void UISliderMeter::OnTrackDrag(rt::Ref<OlvexEngine::GameObject>, Vector2)
{
    if (TakesPointer())
        set_value(ValueAtScreenPoint(UICamera::lastPointerPosition));
}

void UISliderMeter::OnHandlePress(rt::Ref<OlvexEngine::GameObject>, bool pressed)
{
    if (!TakesPointer())
        return;
    // Remembers how far the value lies from the pointer, so grabbing the handle off-centre does
    // not make it jump. At value 0.5 with the pointer at 0.45 the offset is 0.05; dragging to 0.65
    // then gives 0.7.
    if (pressed)
        grabOffset = Alive(fillWidget.get()) ? get_value() - ValueAtScreenPoint(UICamera::lastPointerPosition) : 0.0f;
    else if (onDragReleased)
        onDragReleased->Invoke();
}

void UISliderMeter::OnHandleDrag(rt::Ref<OlvexEngine::GameObject>, Vector2)
{
    if (TakesPointer())
        set_value(grabOffset + ValueAtScreenPoint(UICamera::lastPointerPosition));
}

void UISliderMeter::OnKey(int32_t key)
{
    if (!get_enabled())
        return;
    // One key press moves one step, 0.25 with 5 steps, or an eighth of the range for a continuous
    // meter.
    const float step = stepCount > 1 ? 1.0f / float(stepCount - 1) : 0.125f;
    constexpr int32_t kUp = 273, kDown = 274, kRight = 275, kLeft = 276;
    // The key pointing along the fill direction raises the value and its opposite lowers it. Keys
    // of the other axis do nothing.
    int32_t more = kRight, less = kLeft;
    switch (storedFill)
    {
    case Leftward: more = kLeft, less = kRight; break;
    case Upward: more = kUp, less = kDown; break;
    case Downward: more = kDown, less = kUp; break;
    default: break;
    }
    // Counts from the stored value, not the snapped one: with 5 steps, 0.3 becomes 0.55, which
    // reads as 0.5.
    if (key == more)
        set_value(storedValue + step);
    else if (key == less)
        set_value(storedValue - step);
}

// ---- [Scroll bar] ----

OLX_REGISTER(UIScrollIndicator, "", rt::kGameImageName)
{
    c.field("barFraction", &UIScrollIndicator::barFraction, rt::Public);
    c.field("legacyScrollValue", &UIScrollIndicator::legacyScrollValue, rt::Public);
    c.field("legacyDirection", &UIScrollIndicator::legacyDirection, rt::Public);
    c.ctor(&UIScrollIndicator::ctor);
}

void UIScrollIndicator::ctor()
{
    UISliderMeter::ctor();
    barFraction = 1.0f;
    legacyDirection = 2;
}

// A new bar length is announced through `onChange` although the value stays the same. An inactive
// bar keeps `dirty` set, so it is redrawn by the first Update after it becomes active.
void UIScrollIndicator::SetBarFraction(float x)
{
    const float f = OlvexEngine::Mathf::ClampUnit(x);
    if (f == barFraction)
        return;
    barFraction = f;
    dirty = true;
    if (!UITools::GetActive(this))
        return;
    AnnounceChange();
    Refresh();
}

// Takes the place of the slider's migration rather than adding to it, with its own value and
// direction fields but the slider's `legacyReversed`. Again 2 means done.
void UIScrollIndicator::MigrateLegacyFields()
{
    if (legacyDirection == 2)
        return;
    storedValue = legacyScrollValue;
    if (legacyDirection == 0)
        storedFill = legacyReversed ? Leftward : Rightward;
    else
        storedFill = legacyReversed ? Upward : Downward; // a vertical bar runs top to bottom
    legacyDirection = 2;
}

void UIScrollIndicator::AfterStart()
{
    UISliderMeter::AfterStart();
    if (!Alive(fillWidget.get()))
        return;
    rt::Ref<OlvexEngine::GameObject> bar = fillWidget->get_gameObject();
    // A fill on the bar's own object is skipped, since the track handlers may already be hooked
    // there and would move the value on the same press.
    if (bar.get() == get_gameObject().get() || !HasCollider(bar.get()))
        return;
    rt::Ref<UIInputHook> hook = UIInputHook::GetOrAdd(bar);
    hook->pressHandler = rt::Combine(hook->pressHandler.get(), rt::Bind(this, &UISliderMeter::OnHandlePress));
    hook->dragHandler = rt::Combine(hook->dragHandler.get(), rt::Bind(this, &UISliderMeter::OnHandleDrag));
    fillWidget->fitColliderToRect = true;
}

// The value follows the bar's centre, which can travel only from half a bar length after one end
// to half a length before the other. With a fraction of 0.2 on a track from 0 to 100, the centre
// runs from 10 to 90, so a point at 30 gives 20 / 80 = 0.25.
float UIScrollIndicator::ValueAtLocalPoint(Vector2 q)
{
    if (!Alive(fillWidget.get()))
        return UIProgressMeter::ValueAtLocalPoint(q);
    const float h = OlvexEngine::Mathf::ClampUnit(barFraction) * 0.5f;
    const UIAnchoredRect::Points& c = *fillWidget->GetLocalCornerPoints();
    float a, b, coordinate;
    if (RunsHorizontally())
    {
        a = OlvexEngine::Mathf::Lerp(c[0].x, c[2].x, h);
        b = OlvexEngine::Mathf::Lerp(c[0].x, c[2].x, 1.0f - h);
        coordinate = q.x;
    }
    else
    {
        a = OlvexEngine::Mathf::Lerp(c[0].y, c[1].y, h);
        b = OlvexEngine::Mathf::Lerp(c[3].y, c[2].y, 1.0f - h);
        coordinate = q.y;
    }
    const float span = b - a;
    // A bar filling the whole track has no room to move, so the value stays put and the division
    // by zero is avoided.
    if (span == 0.0f)
        return get_value();
    return RunsReversed() ? (b - coordinate) / span : (coordinate - a) / span;
}

void UIScrollIndicator::Refresh()
{
    if (!Alive(fillWidget.get()))
    {
        UIProgressMeter::Refresh();
        return;
    }
    dirty = false;
    const float h = OlvexEngine::Mathf::ClampUnit(barFraction) * 0.5f;
    const float centre = OlvexEngine::Mathf::Lerp(h, 1.0f - h, get_value());
    const float lo = centre - h, hi = centre + h;
    switch (storedFill)
    {
    case Rightward: fillWidget->SetDrawRegion(Vector4(lo, 0.0f, hi, 1.0f)); break;
    case Leftward: fillWidget->SetDrawRegion(Vector4(1.0f - hi, 0.0f, 1.0f - lo, 1.0f)); break;
    case Upward: fillWidget->SetDrawRegion(Vector4(0.0f, lo, 1.0f, hi)); break;
    default: fillWidget->SetDrawRegion(Vector4(0.0f, 1.0f - hi, 1.0f, 1.0f - lo)); break;
    }
    if (Alive(handle.get()))
    {
        // Read after the draw region is set, because the handle sits at the centre of the part now
        // drawn.
        const Vector4 d = fillWidget->GetDrawingDimensions();
        PlaceHandle(fillWidget->get_transform()->TransformPoint(
            Vector3((d.x + d.z) * 0.5f, (d.y + d.w) * 0.5f, 0.0f)));
    }
}

// ---- [Volume] ----

OLX_REGISTER(UIVolumeSlider, "", rt::kGameImageName)
{
    c.method("Awake", &UIVolumeSlider::Awake);
    c.method("OnSliderChanged", &UIVolumeSlider::OnSliderChanged);
}

void UIVolumeSlider::Awake()
{
    rt::Ref<UIProgressMeter> meter = get_gameObject()->GetComponent<UIProgressMeter>();
    if (!Alive(meter.get()))
    {
        OlvexEngine::Debug::LogError(
            rt::Ref<rt::Object>(rt::NewStringUtf8(UIInteractionTexts::kVolumeSliderWithoutMeter)),
            rt::Ref<OlvexEngine::Object>(this));
        return;
    }
    // Set before the handler is added, so loading the volume does not write it straight back. The
    // meter's announcement in Start does reach the handler and stores the value as the meter
    // reports it, rounded to a step if it has steps.
    meter->set_value(UITools::GetSoundVolume());
    EventDelegate::Add(meter->onChange.get(), rt::Bind(this, &UIVolumeSlider::OnSliderChanged));
}

void UIVolumeSlider::OnSliderChanged()
{
    // `current` is set only while a meter announces, so a call from elsewhere leaves the volume
    // alone.
    if (UIProgressMeter::current)
        UITools::SetSoundVolume(UIProgressMeter::current->get_value());
}
