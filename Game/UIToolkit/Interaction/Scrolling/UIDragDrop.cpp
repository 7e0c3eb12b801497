/*
 * Turns press, drag and release messages into a carry that starts in OnItemLifted and ends in
 * OnItemReleased. OnPress remembers the pointer, then OnDragStart, or Update for a hold, calls
 * BeginDragging, which lifts the item itself or hands the pointer to a copy. `isCarried` guards
 * both ends, so a carry is lifted once and released once, whether by the pointer or by a surface
 * being disabled. The static `activeSurface` links the two halves: items are parented to it while
 * carried, and the surface gives them back in its OnDisable.
 */
#include "Game/UIToolkit/Interaction/Scrolling/UIDragDrop.h"

// [Item] pressing, lifting, carrying and releasing; [Containers] the drop target and surface.

#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Interaction/Buttons/UIButtonTint.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Interaction/Tweens/UIDrivers.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollRelays.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"

using OlvexEngine::GameObject;
using OlvexEngine::Transform;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
namespace T = UIToolkitTexts;

// ---- [Item] ----

OLX_REGISTER(UIDraggableItem, "", rt::kGameImageName)
{
    c.field("restriction", &UIDraggableItem::restriction, rt::Public);
    c.field("cloneOnDrag", &UIDraggableItem::cloneOnDrag, rt::Public);
    c.field("holdDelay", &UIDraggableItem::holdDelay, rt::Public);
    c.field("interactable", &UIDraggableItem::interactable, rt::Public);
    c.ctor(&UIDraggableItem::ctor);
    c.method("Start", &UIDraggableItem::Start);
    c.method("OnPress", &UIDraggableItem::OnPress);
    c.method("Update", &UIDraggableItem::Update);
    c.method("OnDragStart", &UIDraggableItem::OnDragStart);
    c.method("OnDrag", &UIDraggableItem::OnDrag);
    c.method("OnDragEnd", &UIDraggableItem::OnDragEnd);
    // Registered because OnItemReleased starts this coroutine by its name.
    c.method("EnableRelayAfterFrame", &UIDraggableItem::EnableRelayAfterFrame);
}

void UIDraggableItem::ctor()
{
    holdDelay = 1.0f;
    interactable = true;
}

void UIDraggableItem::Start()
{
    itemTransform = get_transform();
    rt::Ref<GameObject> go = get_gameObject();
    ownCollider = go->GetComponent<OlvexEngine::Collider>();
    ownCollider2D = go->GetComponent<OlvexEngine::Collider2D>();
    ownButton = go->GetComponent<UIClickButton>();
    scrollRelay = go->GetComponent<UIScrollDragRelay>();
}

bool UIDraggableItem::OwnsActivePointer()
{
    return pressPointer && pressPointer.get() == UICamera::activePointer.get();
}

void UIDraggableItem::OnPress(bool pressed)
{
    if (!interactable)
        return;
    if (pressed)
    {
        pressPointer = UICamera::activePointer;
        // With holdDelay 1 and a press at 10.0, Update lifts the item on the first frame whose
        // time is above 11.0.
        dragAllowedTime = UIUnscaledTime::GetTime() + holdDelay;
        isPressed = true;
        return;
    }
    isPressed = false;
    pressPointer = nullptr;
}

void UIDraggableItem::Update()
{
    // `isCarried` stops a second lift while the item itself is carried; for a copy, BeginDragging
    // clears `isPressed` on the original instead.
    if (restriction == AfterHold && isPressed && !isCarried && dragAllowedTime < UIUnscaledTime::GetTime())
        BeginDragging();
}

void UIDraggableItem::OnDragStart()
{
    if (!interactable || !get_enabled() || !OwnsActivePointer())
        return;
    const Vector2 d = pressPointer->totalDelta;
    const float ax = d.x < 0.0f ? -d.x : d.x, ay = d.y < 0.0f ? -d.y : d.y;
    // Compares the whole travel since the press, not the last step. A travel of (3, -5) gives ax 3
    // and ay 5: HorizontalOnly refuses it, VerticalOnly accepts it, and equal distances pass both.
    // AfterHold is refused here because Update starts that carry.
    if ((restriction == HorizontalOnly && ax < ay) || (restriction == VerticalOnly && ax > ay) || restriction == AfterHold)
        return;
    BeginDragging();
}

void UIDraggableItem::BeginDragging()
{
    if (!interactable || isCarried)
        return;
    if (!cloneOnDrag)
    {
        isCarried = true;
        OnItemLifted();
        return;
    }
    // Without this an AfterHold original would still count as pressed, and Update would make
    // another copy on the next frame.
    isPressed = false;
    if (!Alive(itemTransform.get()))
        itemTransform = get_transform();
    rt::Ref<GameObject> self = get_gameObject();
    rt::Ref<Transform> parent = itemTransform->get_parent();
    rt::Ref<GameObject> copy = UITools::InstantiateUnder(Alive(parent.get()) ? parent->get_gameObject() : nullptr, self);
    if (!Alive(copy.get()))
        return;
    rt::Ref<Transform> ct = copy->get_transform();
    ct->set_localPosition(itemTransform->get_localPosition());
    ct->set_localRotation(itemTransform->get_localRotation());
    ct->set_localScale(itemTransform->get_localScale());
    rt::Ref<UIButtonTint> copyTint = copy->GetComponent<UIButtonTint>();
    rt::Ref<UIButtonTint> ownTint = self->GetComponent<UIButtonTint>();
    if (Alive(copyTint.get()) && Alive(ownTint.get()))
        copyTint->set_defaultColor(ownTint->get_defaultColor());
    // The event system's next drag and release messages go to the copy.
    if (pressPointer && pressPointer->pressedObject.get() == self.get())
    {
        pressPointer->currentObject = copy;
        pressPointer->pressedObject = copy;
        pressPointer->draggedObject = copy;
        pressPointer->lastObject = copy;
    }
    rt::Ref<UIDraggableItem> carried = copy->GetComponent<UIDraggableItem>();
    if (Alive(carried.get()))
    {
        carried->pressPointer = pressPointer;
        carried->isPressed = true;
        carried->isCarried = true;
        // Called directly because OnItemLifted needs the transform, button, colliders and relay
        // that Start looks up. The copy's state is set first, so its pointer already owns the
        // carry.
        carried->Start();
        carried->OnItemLifted();
    }
    // A hold begins in Update rather than in a pointer message, so no pointer may be active when
    // the events below are sent.
    if (!UICamera::activePointer)
        UICamera::activePointer = pressPointer;
    // From here the original fails OwnsActivePointer and ignores the rest of this drag; the two
    // events let the components on it leave their pressed and hover looks.
    pressPointer = nullptr;
    UICamera::SendEvent(self, T::kOnPress, rt::Ref<rt::Object>(rt::BoxValue(false)));
    UICamera::SendEvent(self, T::kOnHover, rt::Ref<rt::Object>(rt::BoxValue(false)));
}

void UIDraggableItem::OnDrag(Vector2 delta)
{
    if (!interactable || !isCarried || !get_enabled() || !OwnsActivePointer())
        return;
    // Turns pixels into UI units: with an adjustment of 1.5, a delta of (10, 0) moves the item by
    // 15.
    const float adjustment = Alive(itemRoot.get()) ? itemRoot->GetPixelSizeAdjustment() : 1.0f;
    OnItemMoved(delta * adjustment);
}

void UIDraggableItem::OnDragEnd()
{
    if (!interactable || !get_enabled() || !OwnsActivePointer())
        return;
    EndDragging(UICamera::rayHitObject);
}

void UIDraggableItem::EndDragging(rt::Ref<GameObject> surface)
{
    if (!isCarried)
        return;
    // Cleared before the release step, so a nested call, for instance from a surface disabled
    // during the release, returns at the check above.
    isCarried = false;
    OnItemReleased(surface);
}

void UIDraggableItem::AbandonCarry()
{
    if (isCarried)
        EndDragging(nullptr);
}

void UIDraggableItem::SetInputEnabled(bool on)
{
    // Only the first one found is switched. The references are set in Start, so the release
    // normally turns on the same one that the lift turned off.
    if (Alive(ownButton.get()))
        ownButton->set_isEnabled(on);
    else if (Alive(ownCollider.get()))
        ownCollider->set_enabled(on);
    else if (Alive(ownCollider2D.get()))
        ownCollider2D->set_enabled(on);
}

// Searches from `homeParent`, so it must run after that field is updated: at the lift it finds the
// containers being left, at the release those being entered. Either may end up null.
void UIDraggableItem::FindContainers()
{
    parentGrid = UITools::FindComponentUpwardFrom<UIGridLayout>(homeParent.get());
    parentTable = UITools::FindComponentUpwardFrom<UITableLayout>(homeParent.get());
}

void UIDraggableItem::RelayoutContainers()
{
    UITools::NotifyParentChanged(get_gameObject());
    if (Alive(parentTable.get()))
        parentTable->RequestReposition(true);
    if (Alive(parentGrid.get()))
        parentGrid->RequestReposition(true);
}

void UIDraggableItem::OnItemLifted()
{
    if (Alive(scrollRelay.get()))
        scrollRelay->set_enabled(false);
    // The item must not catch the ray cast that looks for the drop target under it.
    SetInputEnabled(false);
    if (!Alive(itemTransform.get()))
        itemTransform = get_transform();
    // Recorded before the item changes parent, since the release falls back to it and the root and
    // container searches start from it. With no active surface the item simply stays under this
    // parent.
    homeParent = itemTransform->get_parent();
    itemRoot = UITools::FindComponentUpwardFrom<UIRootScaler>(homeParent.get());
    FindContainers();
    if (Alive(UIDropSurface::activeSurface.get()))
        itemTransform->set_parent(UIDropSurface::activeSurface);
    const Vector3 p = itemTransform->get_localPosition();
    itemTransform->set_localPosition(Vector3(p.x, p.y, 0.0f));
    // A running tween or spring would keep writing the position and pull the item away from the
    // pointer.
    rt::Ref<UIPositionTween> tween = get_gameObject()->GetComponent<UIPositionTween>();
    if (Alive(tween.get()))
        tween->set_enabled(false);
    rt::Ref<UIPositionSpring> spring = get_gameObject()->GetComponent<UIPositionSpring>();
    if (Alive(spring.get()))
        spring->set_enabled(false);
    RelayoutContainers();
}

void UIDraggableItem::OnItemMoved(Vector2 delta)
{
    const Vector3 p = itemTransform->get_localPosition();
    itemTransform->set_localPosition(Vector3(p.x + delta.x, p.y + delta.y, p.z));
}

void UIDraggableItem::OnItemReleased(rt::Ref<GameObject> surface)
{
    if (cloneOnDrag)
    {
        // The carried object is the copy, which inherited `cloneOnDrag`; the original never left
        // its place, so there is nothing to put back.
        UITools::DestroyObjectSafe(get_gameObject());
        return;
    }
    SetInputEnabled(true);
    rt::Ref<UIDropTarget> target = Alive(surface.get()) ? UITools::FindComponentUpward<UIDropTarget>(surface.get()) : nullptr;
    if (Alive(target.get()))
    {
        // Falls back to the target's own transform, so a drop also works before the target's Start
        // has filled `dropParent`.
        rt::Ref<Transform> into = Alive(target->dropParent.get()) ? target->dropParent : target->get_transform();
        itemTransform->set_parent(into);
        const Vector3 p = itemTransform->get_localPosition();
        itemTransform->set_localPosition(Vector3(p.x, p.y, 0.0f));
    }
    else if (Alive(homeParent.get()))
    {
        itemTransform->set_parent(homeParent);
    }
    else
    {
        // Its container went away while it was carried and nothing took it: it has no place left.
        UITools::DestroyObjectSafe(get_gameObject());
        return;
    }
    // The new parent becomes the home, so the next carry returns here and the layout request below
    // reaches the receiving containers.
    homeParent = itemTransform->get_parent();
    FindContainers();
    if (Alive(scrollRelay.get()))
        StartCoroutine(rt::NewStringUtf8("EnableRelayAfterFrame"));
    RelayoutContainers();
    OnItemSettled();
}

rt::Enumerator UIDraggableItem::EnableRelayAfterFrame()
{
    // The release itself must not reach the scroll view.
    co_yield rt::Ref<rt::Object>(rt::New<OlvexEngine::WaitForEndOfFrame>());
    // The relay may have been destroyed during the wait, so it is checked again.
    if (Alive(scrollRelay.get()))
        scrollRelay->set_enabled(true);
}

// ---- [Containers] ----

OLX_REGISTER(UIDropTarget, "", rt::kGameImageName)
{
    c.field("dropParent", &UIDropTarget::dropParent, rt::Public);
    c.method("Start", &UIDropTarget::Start);
}

void UIDropTarget::Start()
{
    if (!Alive(dropParent.get()))
        dropParent = get_transform();
}

OLX_REGISTER(UIDropSurface, "", rt::kGameImageName)
{
    c.method("OnEnable", &UIDropSurface::OnEnable);
    c.method("OnDisable", &UIDropSurface::OnDisable);
}

void UIDropSurface::OnEnable()
{
    // The surface enabled last wins; items already carried stay on the one they were lifted to.
    activeSurface = get_transform();
}

void UIDropSurface::OnDisable()
{
    rt::Ref<Transform> own = get_transform();
    // Cleared only if it is still this surface: when A and then B were enabled, disabling A must
    // leave B active.
    if (activeSurface.get() == own.get())
        activeSurface = nullptr;
    // Items carried on this surface would go down with it: hand each back before it goes.
    rt::Ref<rt::Array<rt::Ref<UIDraggableItem>>> carried = get_gameObject()->GetComponentsInChildren<UIDraggableItem>(true);
    for (int32_t i = 0; carried && i < carried->Length(); ++i)
    {
        rt::Ref<UIDraggableItem> item = (*carried)[i];
        // Just the carried items directly under this surface are handed back; one that merely sits
        // deeper in the hierarchy is left alone.
        if (Alive(item.get()) && item->isCarried && Alive(item->itemTransform.get()) &&
            item->itemTransform->get_parent().get() == own.get())
            item->AbandonCarry();
    }
}
