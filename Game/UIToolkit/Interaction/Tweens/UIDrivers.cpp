/*
 * Each driver looks up its targets on its own object when enabled, applies its fields at once and
 * repeats that in LateUpdate; a component added later is found only at the next enable. The spring
 * is set going by SpringTo, moved by Update and, on arrival, snapped, reported and disabled in
 * that order. An `arrivalThreshold` of 0 means that the move has not been measured yet.
 */
#include "Game/UIToolkit/Interaction/Tweens/UIDrivers.h"

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

using OlvexEngine::Vector3;

// ---- [Drivers] ----

OLX_REGISTER(UIAlphaDriver, "", rt::kGameImageName)
{
    c.field("drivenAlpha", &UIAlphaDriver::drivenAlpha, rt::Public);
    c.ctor(&UIAlphaDriver::ctor);
    c.method("OnEnable", &UIAlphaDriver::OnEnable);
    c.method("LateUpdate", &UIAlphaDriver::LateUpdate);
}

void UIAlphaDriver::OnEnable()
{
    // Either target may be missing; when both exist, both receive the same alpha.
    drivenWidget = get_gameObject()->GetComponent<UIWidgetBase>();
    drivenPanel = get_gameObject()->GetComponent<UIPanel>();
    // Applied now so that the driven value does not wait for the first LateUpdate.
    LateUpdate();
}

void UIAlphaDriver::LateUpdate()
{
    if (Alive(drivenWidget.get()))
        drivenWidget->SetAlpha(drivenAlpha);
    if (Alive(drivenPanel.get()))
        drivenPanel->SetAlpha(drivenAlpha);
}

OLX_REGISTER(UIColorDriver, "", rt::kGameImageName)
{
    c.field("drivenColor", &UIColorDriver::drivenColor, rt::Public);
    c.ctor(&UIColorDriver::ctor);
    c.method("OnEnable", &UIColorDriver::OnEnable);
    c.method("LateUpdate", &UIColorDriver::LateUpdate);
}

void UIColorDriver::OnEnable()
{
    drivenWidget = get_gameObject()->GetComponent<UIWidgetBase>();
    LateUpdate();
}

void UIColorDriver::LateUpdate()
{
    if (Alive(drivenWidget.get()))
        drivenWidget->SetColor(drivenColor);
}

OLX_REGISTER(UISizeDriver, "", rt::kGameImageName)
{
    c.field("drivenWidth", &UISizeDriver::drivenWidth, rt::Public);
    c.field("drivenHeight", &UISizeDriver::drivenHeight, rt::Public);
    c.ctor(&UISizeDriver::ctor);
    c.method("OnEnable", &UISizeDriver::OnEnable);
    c.method("LateUpdate", &UISizeDriver::LateUpdate);
}

void UISizeDriver::OnEnable()
{
    drivenWidget = get_gameObject()->GetComponent<UIWidgetBase>();
    LateUpdate();
}

void UISizeDriver::LateUpdate()
{
    if (!Alive(drivenWidget.get()))
        return;
    // An animated size passes through fractions, so both sides are rounded before they reach the
    // widget.
    drivenWidget->SetWidth(UIMathUtil::RoundEven(drivenWidth));
    drivenWidget->SetHeight(UIMathUtil::RoundEven(drivenHeight));
}

// ---- [Position spring] ----

OLX_REGISTER(UIPositionSpring, "", rt::kGameImageName)
{
    c.field("targetPosition", &UIPositionSpring::targetPosition, rt::Public);
    c.field("springStrength", &UIPositionSpring::springStrength, rt::Public);
    c.field("useWorldSpace", &UIPositionSpring::useWorldSpace, rt::Public);
    c.field("useUnscaledTime", &UIPositionSpring::useUnscaledTime, rt::Public);
    c.field("refreshScrollArea", &UIPositionSpring::refreshScrollArea, rt::Public);
    c.field("finishReceiver", &UIPositionSpring::finishReceiver, rt::Public);
    c.field("finishMessage", &UIPositionSpring::finishMessage, rt::Public);
    c.ctor(&UIPositionSpring::ctor);
    c.method("Start", &UIPositionSpring::Start);
    c.method("Update", &UIPositionSpring::Update);
}

rt::Ref<UIPositionSpring> UIPositionSpring::SpringTo(rt::Ref<OlvexEngine::GameObject> go, Vector3 position,
                                                     float strength)
{
    rt::Ref<UIPositionSpring> spring = UITools::GetOrAddComponent<UIPositionSpring>(go.get());
    spring->targetPosition = position;
    spring->springStrength = strength;
    // The callback belonged to the previous move and must not be raised for this one; a caller
    // sets its own on the returned spring. The finish receiver and message are kept.
    spring->onArrived = nullptr;
    if (!spring->get_enabled())
    {
        // Zero makes the next Update measure the new move from wherever the object then is.
        spring->arrivalThreshold = 0.0f;
        spring->set_enabled(true);
    }
    return spring;
}

void UIPositionSpring::Start()
{
    springTransform = get_transform();
    // The search happens only here, so the flag has to be set before Start runs.
    if (refreshScrollArea)
        scrollArea = UITools::FindComponentUpward<UIScrollArea>(get_gameObject().get());
}

void UIPositionSpring::Update()
{
    if (!Alive(springTransform.get()))
        springTransform = get_transform();
    const float dt = useUnscaledTime ? OlvexEngine::Time::get_unscaledDeltaTime() : OlvexEngine::Time::get_deltaTime();
    Vector3 p = useWorldSpace ? springTransform->get_position() : springTransform->get_localPosition();
    // The threshold is a squared distance, taken from the whole move on its first step. A local
    // move of 100 units gives 10000 * 0.00001 = 0.1, so the spring snaps within about 0.32 units;
    // a world move of 2 units gives 0.004, about 0.063 units.
    if (arrivalThreshold == 0.0f)
        arrivalThreshold = (p - targetPosition).LengthSquared() * (useWorldSpace ? 0.001f : 0.00001f);
    p = UIMathUtil::SpringStep(p, targetPosition, springStrength, dt);
    // Equality counts as arrival, so a move of zero length, whose threshold is 0 too, can end.
    const bool arrived = arrivalThreshold >= (p - targetPosition).LengthSquared();
    if (arrived)
        p = targetPosition;
    if (useWorldSpace)
        springTransform->set_position(p);
    else
        springTransform->set_localPosition(p);
    // The transform already holds the exact target here, so handlers read the final position.
    if (arrived)
    {
        NotifyArrived();
        set_enabled(false);
    }
    // Runs on the arrival step as well, so the bars match the snapped position.
    if (Alive(scrollArea.get()))
        scrollArea->RefreshBars(true);
}

void UIPositionSpring::NotifyArrived()
{
    // Handlers can read `activeSpring` to learn which spring arrived; it is valid only during this
    // call.
    activeSpring = rt::Ref<UIPositionSpring>(this);
    try
    {
        if (onArrived)
            onArrived->Invoke();
        // The message goes out after the callback and passes this spring as its argument; a
        // receiver without such a method is no error.
        if (Alive(finishReceiver.get()) && !sys::Str::IsNullOrEmpty(finishMessage))
            finishReceiver->SendMessage(finishMessage, rt::Ref<rt::Object>(this),
                                        OlvexEngine::SendMessageOptions::DontRequireReceiver);
    }
    catch (...)
    {
        // Cleared on a throw too, or the static would go on pointing at this spring.
        activeSpring = nullptr;
        throw;
    }
    activeSpring = nullptr;
}
