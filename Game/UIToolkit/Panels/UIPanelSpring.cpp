/*
 * Moves a panel's transform towards a target once per Update and takes the same movement off the
 * panel's scroll offset. SpringTo arms or retargets the component, Start caches the objects it
 * drives, and StepTowardsTarget does the work until arrival disables it.
 */
#include "Game/UIToolkit/Panels/UIPanelSpring.h"

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(UIPanelSpring, "", rt::kGameImageName)
{
    c.field("targetPosition", &UIPanelSpring::targetPosition, rt::Public);
    c.field("springStrength", &UIPanelSpring::springStrength, rt::Public);
    c.ctor(&UIPanelSpring::ctor);
    c.method("Start", &UIPanelSpring::Start);
    c.method("Update", &UIPanelSpring::Update);
}

void UIPanelSpring::ctor()
{
    springStrength = 10.0f;
}

rt::Ref<UIPanelSpring> UIPanelSpring::SpringTo(rt::Ref<OlvexEngine::GameObject> go, OlvexEngine::Vector3 position,
                                               float strength)
{
    rt::Ref<UIPanelSpring> spring = UITools::GetOrAddComponent<UIPanelSpring>(go.get());
    spring->targetPosition = position;
    spring->springStrength = strength;
    // A retargeted spring drops the previous caller's callback, so a caller that wants one must
    // set it after SpringTo returns.
    spring->onArrived = nullptr;
    spring->set_enabled(true);
    return spring;
}

void UIPanelSpring::Start()
{
    springPanel = get_gameObject()->GetComponent<UIPanel>();
    scrollArea = get_gameObject()->GetComponent<UIScrollArea>();
    springTransform = get_transform();
}

void UIPanelSpring::StepTowardsTarget()
{
    using OlvexEngine::Vector3;
    // A step taken before the engine has run Start would find no cached transform, so it fills the
    // references itself.
    if (!springTransform)
        Start();
    const float dt = UIUnscaledTime::GetDeltaTime();
    const Vector3 before = springTransform->get_localPosition();
    Vector3 after = UIMathUtil::SpringStep(before, targetPosition, springStrength, dt);
    const float dx = after.x - targetPosition.x, dy = after.y - targetPosition.y, dz = after.z - targetPosition.z;
    bool arrived = false;
    if (dx * dx + dy * dy + dz * dz < 0.01f)
    {
        // Snapping before the position and offset are written makes the last step cover the whole
        // remaining distance in both.
        after = targetPosition;
        // Disabling comes before the callback, so a callback that calls SpringTo on this object
        // leaves the spring enabled.
        set_enabled(false);
        arrived = true;
    }
    springTransform->set_localPosition(after);
    if (!springPanel)
        rt::ThrowNullReference();
    const OlvexEngine::Vector2 offset = springPanel->GetScrollOffset();
    // If x goes from 0 to 10 in this step, offset.x drops by 10, and the sum of position and
    // offset stays the same.
    springPanel->SetScrollOffset(OlvexEngine::Vector2(offset.x - (after.x - before.x), offset.y - (after.y - before.y)));
    if (OlvexEngine::Object::op_Implicit(scrollArea.get()))
        scrollArea->RefreshBars(false);
    if (arrived && onArrived)
    {
        // The callback takes no arguments, so this static is how it can tell which spring arrived.
        activeSpring = rt::Ref<UIPanelSpring>(this);
        onArrived->Invoke();
        activeSpring = nullptr;
    }
}
