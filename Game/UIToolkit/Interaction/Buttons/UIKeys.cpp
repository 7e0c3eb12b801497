/*
 * Lets keys drive the UI by moving the selection between objects and by turning a key into a
 * press, click or selection of one object. Navigation components share a registry that they join
 * when enabled and leave when disabled. A direction key tries the linked target first and may then
 * search the registry for the nearest entry on screen; the result goes to
 * UICamera::SetSelectedObject. The legacy variant converts its older links before it joins. The
 * shortcut component polls its key in Update and carries `keyPressed` and `ignoreRelease` from one
 * frame to the next.
 */
#include "Game/UIToolkit/Interaction/Buttons/UIKeys.h"

// [Navigation] the registry, directional lookups and the keys; [Legacy] older links;
// [Shortcut] key bindings.

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"

#include <limits>

using OlvexEngine::GameObject;
using OlvexEngine::Vector3;
namespace T = UIToolkitTexts;

// ---- [Navigation] ----

OLX_REGISTER(UIKeyFocusNav, "", rt::kGameImageName)
{
    c.field("constraint", &UIKeyFocusNav::constraint, rt::Public);
    c.field("upTarget", &UIKeyFocusNav::upTarget, rt::Public);
    c.field("downTarget", &UIKeyFocusNav::downTarget, rt::Public);
    c.field("leftTarget", &UIKeyFocusNav::leftTarget, rt::Public);
    c.field("rightTarget", &UIKeyFocusNav::rightTarget, rt::Public);
    c.field("clickTarget", &UIKeyFocusNav::clickTarget, rt::Public);
    c.field("selectOnEnable", &UIKeyFocusNav::selectOnEnable, rt::Public);
    c.method("OnEnable", &UIKeyFocusNav::OnEnable);
    c.method("OnDisable", &UIKeyFocusNav::OnDisable);
    c.method("OnKey", &UIKeyFocusNav::OnKey);
    c.method("OnClick", &UIKeyFocusNav::OnClick);
}

// Made on first use, so it does not matter which component is enabled first; go through this
// method rather than reading `registry`, which may still be null.
rt::Ref<UIKeyFocusNav::Registry> UIKeyFocusNav::GetRegistry()
{
    if (!registry)
        registry = Registry::Make();
    return registry;
}

void UIKeyFocusNav::OnEnable()
{
    GetRegistry()->Add(rt::Ref<UIKeyFocusNav>(this));
    // Takes the selection only when no active object holds it, so enabling a screen does not steal
    // it from one in use. The scheme is set first, so that select handlers run by the next call
    // already see Controller; UILegacyMessageButton::OnSelect, for one, depends on it.
    if (selectOnEnable && !UITools::GetActive(UICamera::GetSelection().get()))
    {
        UICamera::inputScheme = UICamera::Controller;
        UICamera::SetSelectedObject(get_gameObject());
    }
}

// FindNearest does not test whether an entry is active, so a component left in the registry would
// still be offered as a target.
void UIKeyFocusNav::OnDisable()
{
    GetRegistry()->Remove(rt::Ref<UIKeyFocusNav>(this));
}

// An active linked target wins even over the constraint: with Vertical set, FindLeft still returns
// an active leftTarget. An inactive link falls through to the search, unless the constraint bars
// this axis or is Explicit, which allows links alone.
rt::Ref<GameObject> UIKeyFocusNav::Find(GameObject* explicitTarget, int32_t forbidden, Vector3 direction, bool horizontal)
{
    if (UITools::GetActive(explicitTarget))
        return rt::Ref<GameObject>(explicitTarget);
    if (constraint == forbidden || constraint == Explicit)
        return nullptr;
    return FindNearest(direction, horizontal);
}

// Left and right are barred by the Vertical constraint, up and down by Horizontal. The last
// argument tells the search which axis the move runs along.
rt::Ref<GameObject> UIKeyFocusNav::FindLeft() { return Find(leftTarget.get(), Vertical, Vector3(-1, 0, 0), true); }
rt::Ref<GameObject> UIKeyFocusNav::FindRight() { return Find(rightTarget.get(), Vertical, Vector3(1, 0, 0), true); }
rt::Ref<GameObject> UIKeyFocusNav::FindUp() { return Find(upTarget.get(), Horizontal, Vector3(0, 1, 0), false); }
rt::Ref<GameObject> UIKeyFocusNav::FindDown() { return Find(downTarget.get(), Horizontal, Vector3(0, -1, 0), false); }

Vector3 UIKeyFocusNav::ScreenCenterOf(rt::Ref<GameObject> go)
{
    rt::Ref<UIWidgetBase> widget = go->GetComponent<UIWidgetBase>();
    rt::Ref<UICamera> ui = UICamera::CameraForLayer(go->get_layer());
    Vector3 centre = go->get_transform()->get_position();
    if (Alive(widget.get()))
    {
        rt::Ref<rt::Array<Vector3>> corners = widget->GetWorldCornerPoints();
        // Corners 0 and 2 lie diagonally opposite, so halfway between them is the centre: (0, 0)
        // and (100, 40) give (50, 20). This replaces the transform position, which need not be in
        // the middle of the widget.
        centre = Vector3::Lerp((*corners)[0], (*corners)[2], 0.5f);
    }
    // Screen points make objects seen by different cameras comparable, and dropping z keeps depth
    // out of the distance. Without a camera for the layer the world position is returned
    // unchanged.
    if (Alive(ui.get()) && Alive(ui->GetCamera().get()))
    {
        centre = ui->GetCamera()->WorldToScreenPoint(centre);
        centre.z = 0.0f;
    }
    return centre;
}

// Picks the entry with the smallest weighted distance inside a cone of about 45 degrees to either
// side of the direction. Example for a move right without rotation: an offset of (30, 20) passes
// with a dot product of 0.83, while (20, 30) gives 0.55 and is skipped. Returns null when nothing
// qualifies, which lets Tab try its next direction.
rt::Ref<GameObject> UIKeyFocusNav::FindNearest(Vector3 direction, bool horizontal)
{
    rt::Ref<OlvexEngine::Transform> own = get_transform();
    const Vector3 worldDirection = own->TransformDirection(direction);
    const Vector3 centre = ScreenCenterOf(get_gameObject());
    rt::Ref<GameObject> best;
    float smallest = std::numeric_limits<float>::max();
    rt::Ref<Registry> list = GetRegistry();
    for (int32_t i = 0; i < list->count; ++i)
    {
        rt::Ref<UIKeyFocusNav> other = (*list->buffer)[i];
        if (other.get() == this || !Alive(other.get()))
            continue;
        rt::Ref<GameObject> go = other->get_gameObject();
        rt::Ref<UIClickButton> button = go->GetComponent<UIClickButton>();
        // A disabled button cannot be a target; an entry without a UIClickButton is not held back
        // by this.
        if (Alive(button.get()) && !button->get_isEnabled())
            continue;
        Vector3 offset = ScreenCenterOf(go) - centre;
        // A zero offset normalises to zero and so is never within the cone.
        if (Vector3::Dot(worldDirection, Vector3::Normalize(offset)) < 0.707f)
            continue;
        // Back in the own axes, the sideways part is doubled so that aligned entries are
        // preferred. For a move right, (30, 20) becomes (30, 40) with 2500 and loses to (45, 0)
        // with 2025, although it is closer.
        offset = own->InverseTransformDirection(offset);
        if (horizontal)
            offset.y *= 2.0f;
        else
            offset.x *= 2.0f;
        const float length = offset.LengthSquared();
        // An equal distance passes, so on a tie the later registry entry wins.
        if (length > smallest)
            continue;
        best = go;
        smallest = length;
    }
    return best;
}

void UIKeyFocusNav::OnKey(int32_t key)
{
    if (!UITools::GetActive(this))
        return;
    rt::Ref<GameObject> found;
    switch (key)
    {
    case LeftArrow: found = FindLeft(); break;
    case RightArrow: found = FindRight(); break;
    case UpArrow: found = FindUp(); break;
    case DownArrow: found = FindDown(); break;
    case Tab:
        // The backward order is the exact reverse of the forward one, and the first direction with
        // a result ends the search.
        if (UICamera::KeyHeld(LeftShift) || UICamera::KeyHeld(RightShift))
        {
            found = FindLeft();
            if (!found) found = FindUp();
            if (!found) found = FindDown();
            if (!found) found = FindRight();
        }
        else
        {
            found = FindRight();
            if (!found) found = FindDown();
            if (!found) found = FindUp();
            if (!found) found = FindLeft();
        }
        break;
    default: break;
    }
    if (found)
        UICamera::SetSelectedObject(found);
}

void UIKeyFocusNav::OnClick()
{
    if (UITools::GetActive(this) && UITools::GetActive(clickTarget.get()))
        UICamera::SetSelectedObject(clickTarget);
}

// ---- [Legacy] ----

OLX_REGISTER(UILegacyKeyButton, "", rt::kGameImageName)
{
    c.field("legacyClick", &UILegacyKeyButton::legacyClick, rt::Public);
    c.field("legacyUp", &UILegacyKeyButton::legacyUp, rt::Public);
    c.field("legacyDown", &UILegacyKeyButton::legacyDown, rt::Public);
    c.field("legacyLeft", &UILegacyKeyButton::legacyLeft, rt::Public);
    c.field("legacyRight", &UILegacyKeyButton::legacyRight, rt::Public);
    c.method("OnEnable", &UILegacyKeyButton::OnEnable);
}

void UILegacyKeyButton::OnEnable()
{
    // Must come before the base call, which registers this object and may select it, so that the
    // links are in place by then.
    MigrateLegacyLinks();
    UIKeyFocusNav::OnEnable();
}

void UILegacyKeyButton::MigrateLegacyLinks()
{
    // Fills a target only where none is alive, so a newer link is never overwritten. The old link
    // is cleared once moved, which makes later enables leave that target alone.
    auto move = [](rt::Ref<GameObject>& target, rt::Ref<OlvexEngine::Component>& legacy) {
        if (!Alive(target.get()) && Alive(legacy.get()))
        {
            target = legacy->get_gameObject();
            legacy = nullptr;
        }
    };
    move(clickTarget, legacyClick);
    move(leftTarget, legacyLeft);
    move(rightTarget, legacyRight);
    move(upTarget, legacyUp);
    move(downTarget, legacyDown);
}

// ---- [Shortcut] ----

OLX_REGISTER(UIKeyShortcut, "", rt::kGameImageName)
{
    c.field("keyCode", &UIKeyShortcut::keyCode, rt::Public);
    c.field("modifier", &UIKeyShortcut::modifier, rt::Public);
    c.field("action", &UIKeyShortcut::action, rt::Public);
    c.method("Start", &UIKeyShortcut::Start);
    c.method("Update", &UIKeyShortcut::Update);
    c.method("OnInputSubmit", &UIKeyShortcut::OnInputSubmit);
}

void UIKeyShortcut::Start()
{
    rt::Ref<UIInput> input = get_gameObject()->GetComponent<UIInput>();
    isInputField = Alive(input.get());
    if (isInputField)
        EventDelegate::Add(input->onSubmit.get(), rt::Ref<EventDelegate::VoidHandler>(rt::Bind(this, &UIKeyShortcut::OnInputSubmit)));
}

// When the shortcut key is also the one that submitted the text, its release would select the
// field again; the flag makes Update skip that release.
void UIKeyShortcut::OnInputSubmit()
{
    if (UICamera::activeKey == keyCode && ModifierHeld())
        ignoreRelease = true;
}

// Either key of a pair is enough, and extra modifiers do not matter: Shift also passes with
// Control held. NoModifier needs all six keys up, and an unknown value blocks the shortcut.
bool UIKeyShortcut::ModifierHeld()
{
    auto held = [](int32_t a, int32_t b) { return UICamera::KeyHeld(a) || UICamera::KeyHeld(b); };
    switch (modifier)
    {
    case Any: return true;
    case Shift: return held(304, 303);
    case Control: return held(306, 305);
    case Alt: return held(308, 307);
    case NoModifier: return !held(308, 307) && !held(306, 305) && !held(304, 303);
    default: return false;
    }
}

void UIKeyShortcut::SimulatePress(bool pressed)
{
    UICamera::SendEvent(get_gameObject(), T::kOnPress, rt::Ref<rt::Object>(rt::BoxValue(pressed)));
}

void UIKeyShortcut::SimulateClick()
{
    UICamera::SendEvent(get_gameObject(), T::kOnClick);
}

// Makes the simulated events look like they come from the controller pointer resting on this
// object. EnsureStatics comes first because `controllerPointer` is dereferenced below.
void UIKeyShortcut::PrepareControllerPointer()
{
    UICamera::EnsureStatics();
    UICamera::activePointer = UICamera::controllerPointer;
    UICamera::inputScheme = UICamera::Controller;
    UICamera::controllerPointer->currentObject = get_gameObject();
}

void UIKeyShortcut::Update()
{
    if (UICamera::textInputFocused || keyCode == 0 || !ModifierHeld())
        return;
    const bool down = UICamera::KeyDown(keyCode);
    const bool up = UICamera::KeyUp(keyCode);
    // Remembers that the press was seen here, so a key that went down while a text input had focus
    // does not click or select when released afterwards.
    if (down)
        keyPressed = true;
    if (action == PressAndClick || action == Both)
    {
        if (down)
        {
            PrepareControllerPointer();
            SimulatePress(true);
            // Cleared after the events, so the pointer does not go on reporting this object as the
            // one under it.
            UICamera::controllerPointer->currentObject = nullptr;
        }
        if (keyPressed && up)
        {
            PrepareControllerPointer();
            SimulatePress(false);
            SimulateClick();
            UICamera::controllerPointer->currentObject = nullptr;
        }
    }
    if ((action == Select || action == Both) && up)
    {
        if (isInputField)
        {
            // Focus is tested again because with Both the click sent above may have given it to a
            // text input.
            if (!ignoreRelease && !UICamera::textInputFocused && keyPressed)
                UICamera::SetSelectedObject(get_gameObject());
            ignoreRelease = false;
        }
        else if (keyPressed)
        {
            UICamera::SetSelectedObject(get_gameObject());
        }
    }
    // Reset last, since both blocks above still need it for this release.
    if (up)
        keyPressed = false;
}
