/*
 * Moves, turns or scales a button's target on hover and press, and switches an object on click.
 * The three effect classes hold the data and the shared templates hold the flow, with a traits
 * struct telling them which property to read, how to combine it and which tween to start. A hover
 * or press captures the base value if none is held yet, derives the goal from that base and starts
 * a tween. `OnDisable` writes the base back, and `OnEnable` picks up the current highlight again.
 * The activator shares none of this.
 */
#include "Game/UIToolkit/Interaction/Buttons/UIButtonEffects.h"

#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Platform/Ravlet/Register.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

using OlvexEngine::Quaternion;
using OlvexEngine::Vector3;

namespace
{
// The one flow of the three effects; each member's traits say what it reads, combines and tweens.
struct NudgeTraits
{
    using Tween = UIPositionTween;
    static Vector3 Read(OlvexEngine::Transform* t) { return t->get_localPosition(); }
    // With base (10, 5, 0) and the default press offset (2, -2, 0) the goal is (12, 3, 0) on the
    // first press and on the tenth, because the sum starts from the stored base and not from the
    // current position.
    static Vector3 Combine(Vector3 base, Vector3 offset) { return base + offset; }
    static rt::Ref<Tween> Begin(rt::Ref<OlvexEngine::GameObject> go, float duration, Vector3 value)
    {
        return UIPositionTween::TweenTo(go, duration, value);
    }
    static void Put(Tween* tween, Vector3 value) { tween->SetValue(value); }
};

struct TurnTraits
{
    using Tween = UIRotationTween;
    static Quaternion Read(OlvexEngine::Transform* t) { return t->get_localRotation(); }
    static Quaternion Combine(Quaternion base, Vector3 angles)
    {
        // Quaternion products do not commute. With the base on the left, the angles turn the
        // target about its own, already rotated axes.
        return Quaternion::op_Multiply(base, Quaternion::FromEulerDegrees(angles));
    }
    static rt::Ref<Tween> Begin(rt::Ref<OlvexEngine::GameObject> go, float duration, Quaternion value)
    {
        return UIRotationTween::TweenTo(go, duration, value);
    }
    static void Put(Tween* tween, Quaternion value) { tween->SetValue(value); }
};

struct ZoomTraits
{
    using Tween = UIScaleTween;
    static Vector3 Read(OlvexEngine::Transform* t) { return t->get_localScale(); }
    static Vector3 Combine(Vector3 base, Vector3 factors)
    {
        // Multiplies axis by axis, so a factor of 1 leaves an axis alone and 0 flattens it. Base
        // (2, 2, 1) with the default hover factors gives (2.2, 2.2, 1.1).
        return Vector3(base.x * factors.x, base.y * factors.y, base.z * factors.z);
    }
    static rt::Ref<Tween> Begin(rt::Ref<OlvexEngine::GameObject> go, float duration, Vector3 value)
    {
        return UIScaleTween::TweenTo(go, duration, value);
    }
    static void Put(Tween* tween, Vector3 value) { tween->SetValue(value); }
};

// Captures the base once per component. Start, hover and press all come through here, so whichever
// runs first takes the reading. A later reading could catch the target part-way through a tween
// and make that value the new base.
template <class Traits, class Effect, class Base>
void StartEffect(Effect& e, Base& base)
{
    if (e.started)
        return;
    e.started = true;
    // An unset or destroyed target falls back to the button's own transform. A different target
    // has to be assigned before this point, as the base is read from it just once.
    if (!Alive(e.target.get()))
        e.target = e.get_transform();
    base = Traits::Read(e.target.get());
}

// Without a captured base there is nothing to write back. A target with no live tween component is
// left as it is too, since the effects change it through that tween.
template <class Traits, class Effect, class Base>
void RestoreEffect(Effect& e, const Base& base)
{
    if (!e.started || !Alive(e.target.get()))
        return;
    rt::Ref<typename Traits::Tween> tween = e.target->get_gameObject()->template GetComponent<typename Traits::Tween>();
    if (!Alive(tween.get()))
        return;
    Traits::Put(tween.get(), base);
    // Switched off as well as reset, or a tween still running would carry the target away from the
    // base again.
    tween->set_enabled(false);
}

template <class Traits, class Effect, class Base>
void TweenEffect(Effect& e, const Base& value)
{
    rt::Ref<typename Traits::Tween> tween = Traits::Begin(e.target->get_gameObject(), e.duration, value);
    if (tween)
        tween->easing = UITweenBase::EaseInOut;
}

template <class Traits, class Effect, class Base, class Delta>
void PressEffect(Effect& e, Base& base, bool isPressed, const Delta& hover, const Delta& pressed)
{
    // A disabled effect must not start a tween, because `OnDisable` has already put the base back.
    if (!e.get_enabled())
        return;
    StartEffect<Traits>(e, base);
    Base value = base;
    if (isPressed)
        value = Traits::Combine(base, pressed);
    else if (UICamera::IsHighlightTarget(e.get_gameObject()))
        value = Traits::Combine(base, hover);
    TweenEffect<Traits>(e, value);
}

template <class Traits, class Effect, class Base, class Delta>
void HoverEffect(Effect& e, Base& base, bool isOver, const Delta& hover)
{
    if (!e.get_enabled())
        return;
    StartEffect<Traits>(e, base);
    TweenEffect<Traits>(e, isOver ? Traits::Combine(base, hover) : base);
}

// Decides whether a selection change counts as a hover change. Losing the selection counts under
// every input scheme, so no highlight is left behind; gaining it counts under `Controller` alone.
bool SelectActs(bool isSelected)
{
    return !isSelected || UICamera::inputScheme == UICamera::Controller;
}
} // namespace

// The two field names that differ between the classes serve both as members and, stringified, as
// registered names, so renaming a member also renames it for the runtime. The captured base and
// `started` are not registered.
#define OLVEX_REGISTER_BUTTON_EFFECT(Class, hoverField, pressedField)                                           \
    OLX_REGISTER(Class, "", rt::kGameImageName)                                                                          \
    {                                                                                                              \
        c.field("target", &Class::target, rt::Public);                                                             \
        c.field(#hoverField, &Class::hoverField, rt::Public);                                                      \
        c.field(#pressedField, &Class::pressedField, rt::Public);                                                  \
        c.field("duration", &Class::duration, rt::Public);                                                         \
        c.ctor(&Class::ctor);                                                                                      \
        c.method("Start", &Class::Start);                                                                          \
        c.method("OnEnable", &Class::OnEnable);                                                                    \
        c.method("OnDisable", &Class::OnDisable);                                                                  \
        c.method("OnPress", &Class::OnPress);                                                                      \
        c.method("OnHover", &Class::OnHover);                                                                      \
        c.method("OnSelect", &Class::OnSelect);                                                                    \
    }
OLVEX_REGISTER_BUTTON_EFFECT(UIButtonNudge, hoverOffset, pressedOffset)
OLVEX_REGISTER_BUTTON_EFFECT(UIButtonTurn, hoverAngles, pressedAngles)
OLVEX_REGISTER_BUTTON_EFFECT(UIButtonZoom, hoverScale, pressedScale)
#undef OLVEX_REGISTER_BUTTON_EFFECT

// ---- [Nudge] ----

void UIButtonNudge::ctor()
{
    pressedOffset = Vector3(2.0f, -2.0f, 0.0f);
    duration = 0.2f;
}
void UIButtonNudge::Start() { StartEffect<NudgeTraits>(*this, basePosition); }
void UIButtonNudge::OnEnable()
{
    // Before a base is captured there is no effect to resume. Afterwards the highlight may have
    // come or gone while the component was off, so it is asked for afresh.
    if (started)
        OnHover(UICamera::IsHighlightTarget(get_gameObject()));
}
void UIButtonNudge::OnDisable() { RestoreEffect<NudgeTraits>(*this, basePosition); }
void UIButtonNudge::OnPress(bool isPressed)
{
    PressEffect<NudgeTraits>(*this, basePosition, isPressed, hoverOffset, pressedOffset);
}
void UIButtonNudge::OnHover(bool isOver) { HoverEffect<NudgeTraits>(*this, basePosition, isOver, hoverOffset); }
void UIButtonNudge::OnSelect(bool isSelected)
{
    if (get_enabled() && SelectActs(isSelected))
        OnHover(isSelected);
}

// ---- [Turn] ----

void UIButtonTurn::Start() { StartEffect<TurnTraits>(*this, baseRotation); }
void UIButtonTurn::OnEnable()
{
    if (started)
        OnHover(UICamera::IsHighlightTarget(get_gameObject()));
}
void UIButtonTurn::OnDisable() { RestoreEffect<TurnTraits>(*this, baseRotation); }
void UIButtonTurn::OnPress(bool isPressed)
{
    PressEffect<TurnTraits>(*this, baseRotation, isPressed, hoverAngles, pressedAngles);
}
void UIButtonTurn::OnHover(bool isOver) { HoverEffect<TurnTraits>(*this, baseRotation, isOver, hoverAngles); }
void UIButtonTurn::OnSelect(bool isSelected)
{
    if (get_enabled() && SelectActs(isSelected))
        OnHover(isSelected);
}

// ---- [Zoom] ----

void UIButtonZoom::ctor()
{
    // These are factors, not offsets. The press factor is the smaller one, so pressing a hovered
    // button shrinks it from 1.1 to 1.05 of its base size.
    hoverScale = Vector3(1.1f, 1.1f, 1.1f);
    pressedScale = Vector3(1.05f, 1.05f, 1.05f);
    duration = 0.2f;
}
void UIButtonZoom::Start() { StartEffect<ZoomTraits>(*this, baseScale); }
void UIButtonZoom::OnEnable()
{
    if (started)
        OnHover(UICamera::IsHighlightTarget(get_gameObject()));
}
void UIButtonZoom::OnDisable() { RestoreEffect<ZoomTraits>(*this, baseScale); }
void UIButtonZoom::OnPress(bool isPressed)
{
    PressEffect<ZoomTraits>(*this, baseScale, isPressed, hoverScale, pressedScale);
}
void UIButtonZoom::OnHover(bool isOver) { HoverEffect<ZoomTraits>(*this, baseScale, isOver, hoverScale); }
void UIButtonZoom::OnSelect(bool isSelected)
{
    if (get_enabled() && SelectActs(isSelected))
        OnHover(isSelected);
}

// ---- [Activator] ----

OLX_REGISTER(UIButtonActivator, "", rt::kGameImageName)
{
    c.field("target", &UIButtonActivator::target, rt::Public);
    c.field("state", &UIButtonActivator::state, rt::Public);
    c.ctor(&UIButtonActivator::ctor);
    c.method("OnClick", &UIButtonActivator::OnClick);
}

void UIButtonActivator::OnClick()
{
    // Sets the configured state and does not toggle, so repeated clicks ask for the same result.
    // An unset or destroyed target makes the click do nothing.
    if (Alive(target.get()))
        UITools::SetActiveSafe(target, state);
}
