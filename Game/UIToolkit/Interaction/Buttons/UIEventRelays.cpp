/*
 * Relays the UI event messages an object receives to callback lists, to another object, or as one
 * named message. In the first component every handler picks a list and ends in Run, whose static
 * `current` is shared by all triggers and acts as the lock that drops nested events. In the second
 * every handler passes its flag, message name and argument to Forward, which decides whether
 * anything is sent. In the third the handlers compare the event with `trigger` and end in Send;
 * its hover handler also serves selection and re-enabling.
 */
#include "Game/UIToolkit/Interaction/Buttons/UIEventRelays.h"

// [Trigger] callback lists per event; [Forwarder] messages re-sent; [Message] one named message.

#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"

using OlvexEngine::GameObject;
using OlvexEngine::SendMessageOptions;
using OlvexEngine::Vector2;
namespace T = UIToolkitTexts;

// ---- [Trigger] ----

OLX_REGISTER(UIEventDelegateTrigger, "", rt::kGameImageName)
{
    c.field("onHoverIn", &UIEventDelegateTrigger::onHoverIn, rt::Public);
    c.field("onHoverOut", &UIEventDelegateTrigger::onHoverOut, rt::Public);
    c.field("onPress", &UIEventDelegateTrigger::onPress, rt::Public);
    c.field("onRelease", &UIEventDelegateTrigger::onRelease, rt::Public);
    c.field("onSelect", &UIEventDelegateTrigger::onSelect, rt::Public);
    c.field("onDeselect", &UIEventDelegateTrigger::onDeselect, rt::Public);
    c.field("onClick", &UIEventDelegateTrigger::onClick, rt::Public);
    c.field("onDoubleClick", &UIEventDelegateTrigger::onDoubleClick, rt::Public);
    c.field("onDragStart", &UIEventDelegateTrigger::onDragStart, rt::Public);
    c.field("onDragEnd", &UIEventDelegateTrigger::onDragEnd, rt::Public);
    c.field("onDragOver", &UIEventDelegateTrigger::onDragOver, rt::Public);
    c.field("onDragOut", &UIEventDelegateTrigger::onDragOut, rt::Public);
    c.field("onDrag", &UIEventDelegateTrigger::onDrag, rt::Public);
    c.ctor(&UIEventDelegateTrigger::ctor);
    c.method("OnHover", &UIEventDelegateTrigger::OnHover);
    c.method("OnPress", &UIEventDelegateTrigger::OnPress);
    c.method("OnSelect", &UIEventDelegateTrigger::OnSelect);
    c.method("OnClick", &UIEventDelegateTrigger::OnClick);
    c.method("OnDoubleClick", &UIEventDelegateTrigger::OnDoubleClick);
    c.method("OnDragStart", &UIEventDelegateTrigger::OnDragStart);
    c.method("OnDragEnd", &UIEventDelegateTrigger::OnDragEnd);
    c.method("OnDragOver", &UIEventDelegateTrigger::OnDragOver);
    c.method("OnDragOut", &UIEventDelegateTrigger::OnDragOut);
    c.method("OnDrag", &UIEventDelegateTrigger::OnDrag);
}

// Fills the thirteen fields with empty lists, so callbacks can be added without creating a list
// first. The table holds pointers to the fields, so the assignment through `*list` changes the
// members themselves. A new event needs its field in this table as well as in the registration
// above.
void UIEventDelegateTrigger::ctor()
{
    for (rt::Ref<List>* list : {&onHoverIn, &onHoverOut, &onPress, &onRelease, &onSelect, &onDeselect, &onClick,
                                &onDoubleClick, &onDragStart, &onDragEnd, &onDragOver, &onDragOut, &onDrag})
        *list = rt::New<List>();
}

// Points `current` at this trigger while the list runs, so a callback shared by several triggers
// can ask which one fired. Suppose a callback of trigger A selects an object carrying trigger B:
// if B's OnSelect arrives here while `current` is still A, B's list does not run, and the event is
// not queued for later.
void UIEventDelegateTrigger::Run(List* list)
{
    if (Alive(current.get()))
        return;
    current = rt::Ref<UIEventDelegateTrigger>(this);
    // Cleared however the list ends, or every later event of every trigger would be dropped.
    struct Clear
    {
        ~Clear() { current = nullptr; }
    } clear;
    EventDelegate::RunAll(list);
}

// A flagged event is split over two lists: OnPress(true) runs onPress and OnPress(false) runs
// onRelease, so a callback needs no argument to tell them apart.
void UIEventDelegateTrigger::OnHover(bool isOver) { Run(isOver ? onHoverIn.get() : onHoverOut.get()); }
void UIEventDelegateTrigger::OnPress(bool pressed) { Run(pressed ? onPress.get() : onRelease.get()); }
void UIEventDelegateTrigger::OnSelect(bool selected) { Run(selected ? onSelect.get() : onDeselect.get()); }
void UIEventDelegateTrigger::OnClick() { Run(onClick.get()); }
void UIEventDelegateTrigger::OnDoubleClick() { Run(onDoubleClick.get()); }
void UIEventDelegateTrigger::OnDragStart() { Run(onDragStart.get()); }
void UIEventDelegateTrigger::OnDragEnd() { Run(onDragEnd.get()); }
void UIEventDelegateTrigger::OnDragOver(rt::Ref<GameObject>) { Run(onDragOver.get()); }
void UIEventDelegateTrigger::OnDragOut(rt::Ref<GameObject>) { Run(onDragOut.get()); }
void UIEventDelegateTrigger::OnDrag(Vector2) { Run(onDrag.get()); }

// ---- [Forwarder] ----

OLX_REGISTER(UILegacyEventForwarder, "", rt::kGameImageName)
{
    c.field("target", &UILegacyEventForwarder::target, rt::Public);
    c.field("forwardHover", &UILegacyEventForwarder::forwardHover, rt::Public);
    c.field("forwardPress", &UILegacyEventForwarder::forwardPress, rt::Public);
    c.field("forwardClick", &UILegacyEventForwarder::forwardClick, rt::Public);
    c.field("forwardDoubleClick", &UILegacyEventForwarder::forwardDoubleClick, rt::Public);
    c.field("forwardSelect", &UILegacyEventForwarder::forwardSelect, rt::Public);
    c.field("forwardDrag", &UILegacyEventForwarder::forwardDrag, rt::Public);
    c.field("forwardDrop", &UILegacyEventForwarder::forwardDrop, rt::Public);
    c.field("forwardConfirm", &UILegacyEventForwarder::forwardConfirm, rt::Public);
    c.field("forwardScroll", &UILegacyEventForwarder::forwardScroll, rt::Public);
    c.method("OnHover", &UILegacyEventForwarder::OnHover);
    c.method("OnPress", &UILegacyEventForwarder::OnPress);
    c.method("OnClick", &UILegacyEventForwarder::OnClick);
    c.method("OnDoubleClick", &UILegacyEventForwarder::OnDoubleClick);
    c.method("OnSelect", &UILegacyEventForwarder::OnSelect);
    c.method("OnDrag", &UILegacyEventForwarder::OnDrag);
    c.method("OnDrop", &UILegacyEventForwarder::OnDrop);
    c.method("OnConfirm", &UILegacyEventForwarder::OnConfirm);
    c.method("OnScroll", &UILegacyEventForwarder::OnScroll);
}

// The flag and the target are checked here, so the handlers below need no tests of their own.
// Unlike UILegacyMessageButton::Send, this does not fall back to its own object when the target is
// gone.
void UILegacyEventForwarder::Forward(bool flag, const char* message, rt::Ref<rt::Object> argument)
{
    if (!flag || !Alive(target.get()))
        return;
    // This tests the reference, not the value inside it: OnHover(false) arrives as a boxed false,
    // which is still an object, and is sent with its argument. A null reference, as from OnClick,
    // takes the overload without an argument.
    if (argument)
        target->SendMessage(rt::NewStringUtf8(message), argument, SendMessageOptions::DontRequireReceiver);
    else
        target->SendMessage(rt::NewStringUtf8(message), SendMessageOptions::DontRequireReceiver);
}

// Plain values are boxed because the argument travels as an object reference: a bool here, a
// Vector2 in OnDrag, a float in OnScroll.
void UILegacyEventForwarder::OnHover(bool isOver) { Forward(forwardHover, T::kOnHover, rt::Ref<rt::Object>(rt::BoxValue(isOver))); }
void UILegacyEventForwarder::OnPress(bool pressed) { Forward(forwardPress, T::kOnPress, rt::Ref<rt::Object>(rt::BoxValue(pressed))); }
void UILegacyEventForwarder::OnClick() { Forward(forwardClick, T::kOnClick, nullptr); }
void UILegacyEventForwarder::OnDoubleClick() { Forward(forwardDoubleClick, T::kOnDoubleClick, nullptr); }
void UILegacyEventForwarder::OnSelect(bool selected) { Forward(forwardSelect, T::kOnSelect, rt::Ref<rt::Object>(rt::BoxValue(selected))); }
void UILegacyEventForwarder::OnDrag(Vector2 delta) { Forward(forwardDrag, T::kOnDrag, rt::Ref<rt::Object>(rt::BoxValue(delta))); }
// A game object is already a reference, so it needs no boxing.
void UILegacyEventForwarder::OnDrop(rt::Ref<GameObject> dropped) { Forward(forwardDrop, T::kOnDrop, rt::Ref<rt::Object>(dropped.get())); }
void UILegacyEventForwarder::OnConfirm() { Forward(forwardConfirm, T::kOnConfirm, nullptr); }
void UILegacyEventForwarder::OnScroll(float amount) { Forward(forwardScroll, T::kOnScroll, rt::Ref<rt::Object>(rt::BoxValue(amount))); }

// ---- [Message] ----

OLX_REGISTER(UILegacyMessageButton, "", rt::kGameImageName)
{
    c.field("target", &UILegacyMessageButton::target, rt::Public);
    c.field("messageName", &UILegacyMessageButton::messageName, rt::Public);
    c.field("trigger", &UILegacyMessageButton::trigger, rt::Public);
    c.field("includeChildren", &UILegacyMessageButton::includeChildren, rt::Public);
    c.method("Start", &UILegacyMessageButton::Start);
    c.method("OnEnable", &UILegacyMessageButton::OnEnable);
    c.method("OnHover", &UILegacyMessageButton::OnHover);
    c.method("OnPress", &UILegacyMessageButton::OnPress);
    c.method("OnSelect", &UILegacyMessageButton::OnSelect);
    c.method("OnClick", &UILegacyMessageButton::OnClick);
    c.method("OnDoubleClick", &UILegacyMessageButton::OnDoubleClick);
}

// Re-enabling replays the hover state, which may have changed in the meantime. An object that is
// highlighted now counts as hovered in, otherwise as hovered out, so a HoverOut button that is not
// highlighted sends at this point. Nothing is sent until Start has set `started`.
void UILegacyMessageButton::OnEnable()
{
    if (started)
        OnHover(UICamera::IsHighlightTarget(get_gameObject()));
}

void UILegacyMessageButton::OnHover(bool isOver)
{
    if (get_enabled() && ((isOver && trigger == HoverIn) || (!isOver && trigger == HoverOut)))
        Send();
}

void UILegacyMessageButton::OnPress(bool pressed)
{
    if (get_enabled() && ((pressed && trigger == Press) || (!pressed && trigger == Release)))
        Send();
}

// Selection stands in for hover under the Controller scheme. Under other schemes a selection is
// ignored, but a deselection still passes as hover out, so a hover that began under the controller
// is ended even if the scheme has changed since.
void UILegacyMessageButton::OnSelect(bool selected)
{
    if (get_enabled() && (!selected || UICamera::inputScheme == UICamera::Controller))
        OnHover(selected);
}

void UILegacyMessageButton::OnClick()
{
    if (get_enabled() && trigger == Click)
        Send();
}

void UILegacyMessageButton::OnDoubleClick()
{
    if (get_enabled() && trigger == DoubleClick)
        Send();
}

void UILegacyMessageButton::Send()
{
    // Checked before the fallback below, so a component without a message name leaves `target` as
    // it was.
    if (sys::Str::IsNullOrEmpty(messageName))
        return;
    // The fallback is stored in the field, not just used for this send, so later sends go to the
    // own object too.
    if (!Alive(target.get()))
        target = get_gameObject();
    rt::Ref<rt::Object> self(get_gameObject().get());
    if (!includeChildren)
    {
        target->SendMessage(messageName, self, SendMessageOptions::DontRequireReceiver);
        return;
    }
    // Every object has a transform, so asking for transforms yields the target itself and the
    // objects below it.
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Transform>>> all = target->GetComponentsInChildren<OlvexEngine::Transform>();
    for (int32_t i = 0; all && i < all->Length(); ++i)
    {
        // The array was filled before the first message went out, so an earlier receiver may have
        // destroyed this object by now.
        rt::Ref<OlvexEngine::Transform> t = (*all)[i];
        if (Alive(t.get()))
            t->get_gameObject()->SendMessage(messageName, self, SendMessageOptions::DontRequireReceiver);
    }
}
