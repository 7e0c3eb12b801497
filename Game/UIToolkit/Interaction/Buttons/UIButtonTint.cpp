/*
 * Turns UI messages into one of four states and colours the target to match. The message methods
 * check that the button is enabled and choose a state, `SetState` drops repeats and records the
 * new one, and `UpdateColor` starts the tween. `Initialize` has to come before that, because it
 * finds the target and takes its present colour as the normal one, so most entry points trigger it
 * on demand. Initialization and the state change are virtual, which lets a derived class add its
 * own work to both.
 */
#include "Game/UIToolkit/Interaction/Buttons/UIButtonTint.h"

#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/LightApi.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"

OLX_REGISTER(UIButtonTint, "", rt::kGameImageName)
{
    c.field("tintTarget", &UIButtonTint::tintTarget, rt::Public);
    c.field("hoverColor", &UIButtonTint::hoverColor, rt::Public);
    c.field("pressedColor", &UIButtonTint::pressedColor, rt::Public);
    c.field("disabledColor", &UIButtonTint::disabledColor, rt::Public);
    c.field("duration", &UIButtonTint::duration, rt::Public);
    c.ctor(&UIButtonTint::ctor);
    c.method("Start", &UIButtonTint::Start);
    c.method("OnEnable", &UIButtonTint::OnEnable);
    c.method("OnDisable", &UIButtonTint::OnDisable);
    c.method("OnHover", &UIButtonTint::OnHover);
    c.method("OnPress", &UIButtonTint::OnPress);
    c.method("OnDragOver", &UIButtonTint::OnDragOver);
    c.method("OnDragOut", &UIButtonTint::OnDragOut);
    c.method("OnSelect", &UIButtonTint::OnSelect);
    c.method("SetState", &UIButtonTint::SetState);
    c.method("UpdateColor", &UIButtonTint::UpdateColor);
    c.method("ResetDefaultColor", &UIButtonTint::ResetDefaultColor);
    c.property("state", &UIButtonTint::get_state, &UIButtonTint::set_state);
    c.property("defaultColor", &UIButtonTint::get_defaultColor, &UIButtonTint::set_defaultColor);
    c.property("isEnabled", &UIButtonTint::get_isEnabled, &UIButtonTint::set_isEnabled);
}

void UIButtonTint::ctor()
{
    hoverColor = Color(225.0f / 255.0f, 200.0f / 255.0f, 150.0f / 255.0f, 1.0f);
    pressedColor = Color(183.0f / 255.0f, 163.0f / 255.0f, 123.0f / 255.0f, 1.0f);
    disabledColor = Color::Gray();
    duration = 0.2f;
    // Written straight to the field, because `SetState` would already initialize the button and
    // look for a target.
    state = Normal;
}

bool UIButtonTint::IsOwnObject(const rt::Ref<GameObject>& go)
{
    return OlvexEngine::Object::op_Equality(go.get(), get_gameObject().get());
}

void UIButtonTint::Initialize()
{
    initialized = true;
    if (!HasTarget())
        tintTarget = get_gameObject();
    if (HasTarget())
        targetWidget = tintTarget->GetComponent<UIWidgetBase>();
    if (OlvexEngine::Object::op_Implicit(targetWidget.get()))
    {
        defaultColor = targetWidget->GetColor();
    }
    else if (rt::Ref<OlvexEngine::SpriteRenderer> sprite = tintTarget->GetComponent<OlvexEngine::SpriteRenderer>();
             OlvexEngine::Object::op_Implicit(sprite.get()))
    {
        // The colour tween drives a sprite renderer's own colour, so the normal state is that colour.
        defaultColor = sprite->get_color();
    }
    else if (rt::Ref<OlvexEngine::Renderer> renderer = tintTarget->GetComponent<OlvexEngine::Renderer>();
             OlvexEngine::Object::op_Implicit(renderer.get()))
    {
        // Outside play mode the shared material is read. A renderer without a live material still
        // counts as a colour source and yields a default-constructed colour.
        rt::Ref<OlvexEngine::Material> material =
            OlvexEngine::Application::get_isPlaying() ? renderer->get_material() : renderer->get_sharedMaterial();
        defaultColor = OlvexEngine::Object::op_Implicit(material.get()) ? material->get_color() : Color();
    }
    else if (rt::Ref<OlvexEngine::Light> light = tintTarget->GetComponent<OlvexEngine::Light>();
             OlvexEngine::Object::op_Implicit(light.get()))
    {
        defaultColor = light->get_color();
    }
    else
    {
        // Nothing to tint: the next state change tries again from the own object.
        tintTarget = nullptr;
        // Clearing the flag makes `EnsureInitialized` and `SetState` search again on their next
        // call. The return keeps `startingColor` from being filled when no colour was read.
        initialized = false;
        return;
    }
    startingColor = defaultColor;
}

UIButtonTint::Color UIButtonTint::get_defaultColor()
{
    EnsureInitialized();
    return defaultColor;
}

void UIButtonTint::set_defaultColor(Color value)
{
    EnsureInitialized();
    // Initialization has to precede this write, or a later one would replace the value with the
    // target's own colour. `startingColor` is left alone, so `ResetDefaultColor` can still go back
    // to it.
    defaultColor = value;
    // Re-applied from Disabled, so every other state tweens to the new colour.
    const int32_t remembered = state;
    // From Normal the field goes from 0 to 3, so `SetState(0)` sees a change and starts the tween.
    // From Disabled it sees 3 again and returns, and that state does not show the default colour
    // anyway.
    state = Disabled;
    SetState(remembered, false);
}

void UIButtonTint::SetState(int32_t newState, bool instant)
{
    if (!initialized)
    {
        initialized = true;
        // A virtual call, so a derived class finishes its own setup before the state changes. It
        // clears the flag again if no colour source turns up.
        Initialize();
    }
    // A repeated state returns here, so it does not restart a tween that is already running.
    if (state == newState)
        return;
    state = newState;
    UpdateColor(instant);
}

void UIButtonTint::UpdateColor(bool instant)
{
    if (!HasTarget())
        return;
    Color color;
    switch (state)
    {
    case Hover:
        color = hoverColor;
        break;
    case Pressed:
        color = pressedColor;
        break;
    case Disabled:
        color = disabledColor;
        break;
    // Normal lands here, and so does a number outside the enum, since `state` is a plain integer.
    default:
        color = defaultColor;
        break;
    }
    rt::Ref<UIColorTween> tween = UIColorTween::TweenTo(tintTarget, duration, color);
    if (instant && tween)
    {
        // Jumping to the end value puts the goal colour on the target at once; disabling the tween
        // then stops it from animating over that.
        tween->SetValue(tween->endValue);
        tween->set_enabled(false);
    }
}

void UIButtonTint::Start()
{
    EnsureInitialized();
    if (!get_isEnabled())
        SetState(Disabled, true);
}

void UIButtonTint::OnEnable()
{
    if (initialized)
        OnHover(UICamera::IsHighlightTarget(get_gameObject()));
    // A press held on this object outranks hovering, so it is tested first. Either result replaces
    // the one from the highlight check above.
    if (rt::Ref<UICamera::PointerState> pointer = UICamera::activePointer)
    {
        if (IsOwnObject(pointer->pressedObject))
            OnPress(true);
        else if (IsOwnObject(pointer->currentObject))
            OnHover(true);
    }
}

void UIButtonTint::OnDisable()
{
    if (!initialized || !HasTarget())
        return;
    SetState(Normal, true);
    // `SetState` returns early when the state is already Normal, yet a tween back to normal may
    // still be under way. Writing the default colour here finishes that tween too.
    rt::Ref<UIColorTween> tween = tintTarget->GetComponent<UIColorTween>();
    if (OlvexEngine::Object::op_Implicit(tween.get()))
    {
        tween->SetValue(defaultColor);
        tween->set_enabled(false);
    }
}

void UIButtonTint::OnHover(bool isOver)
{
    if (!get_isEnabled())
        return;
    EnsureInitialized();
    if (HasTarget())
        SetState(isOver ? Hover : Normal, false);
}

void UIButtonTint::OnPress(bool isPressed)
{
    rt::Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    if (!get_isEnabled() || !pointer)
        return;
    EnsureInitialized();
    if (!HasTarget())
        return;
    // A release ends in Hover only while the pointer is still on this object: at once under
    // Controller, and under Mouse if the ray also hits the object. Under another scheme it ends in
    // Normal, so no hover colour lingers.
    int32_t next = Normal;
    if (isPressed)
        next = Pressed;
    else if (IsOwnObject(pointer->currentObject))
    {
        if (UICamera::inputScheme == UICamera::Controller)
            next = Hover;
        else if (UICamera::inputScheme == UICamera::Mouse)
            next = IsOwnObject(UICamera::rayHitObject) ? Hover : Normal;
    }
    SetState(next, false);
}

void UIButtonTint::OnDragOver()
{
    if (!get_isEnabled())
        return;
    EnsureInitialized();
    if (HasTarget())
        SetState(Pressed, false);
}

void UIButtonTint::OnDragOut()
{
    if (!get_isEnabled())
        return;
    EnsureInitialized();
    if (HasTarget())
        SetState(Normal, false);
}

void UIButtonTint::OnSelect(bool isSelected)
{
    if (!get_isEnabled() || !HasTarget())
        return;
    // Under Controller the selection acts as the hover. Under other schemes gaining it changes
    // nothing, and losing it clears the hover only with at most one input source, so another
    // source's highlight is not wiped.
    if (UICamera::inputScheme == UICamera::Controller)
        OnHover(isSelected);
    else if (!isSelected && UICamera::CountInputSources() <= 1)
        OnHover(false);
}
