/*
 * Spreads a fixed set of child transforms around the middle of a panel's view by moving them one
 * whole line length at a time, and reports the index each moved child now stands for. Start sorts
 * and lays out the children and runs a first pass; after that the panel's clip notification drives
 * Recycle. FindScrollArea has to succeed before any sorting, since it fills in the panel, the
 * scroll area and the axis flag that the other methods read. Real indices are not stored:
 * NotifyItem works them out from the item's position, so a move must come before its notification.
 */
#include "Game/UIToolkit/Interaction/Scrolling/UIRecyclingList.h"

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/System/Application.h"

using OlvexEngine::Transform;
using OlvexEngine::Vector3;

OLX_REGISTER(UIRecyclingList, "", rt::kGameImageName)
{
    c.field("itemSpacing", &UIRecyclingList::itemSpacing, rt::Public);
    c.field("cullOffscreen", &UIRecyclingList::cullOffscreen, rt::Public);
    c.field("minRealIndex", &UIRecyclingList::minRealIndex, rt::Public);
    c.field("maxRealIndex", &UIRecyclingList::maxRealIndex, rt::Public);
    c.field("onItemUpdate", &UIRecyclingList::onItemUpdate, rt::Public);
    c.ctor(&UIRecyclingList::ctor);
    c.method("Start", &UIRecyclingList::Start);
    c.method("OnValidate", &UIRecyclingList::OnValidate);
    c.method("SortByScrollAxis", &UIRecyclingList::SortByScrollAxis);
    c.method("SortByName", &UIRecyclingList::SortByName);
}

void UIRecyclingList::ctor()
{
    itemSpacing = 100;
    cullOffscreen = true;
    firstPass = true;
    items = TransformList::Make();
}

void UIRecyclingList::Start()
{
    // Sorting fills `items` and picks the axis, which the pass needs. The pass runs while
    // `firstPass` is still set, so items that stay where they are get reported too; later passes
    // report moved items only.
    SortByScrollAxis();
    Recycle();
    if (Alive(scrollArea.get()))
        if (rt::Ref<UIPanel> areaPanel = scrollArea->get_gameObject()->GetComponent<UIPanel>(); Alive(areaPanel.get()))
            areaPanel->onClipShifted = rt::Bind(this, &UIRecyclingList::OnPanelClipMoved); // replaces, never adds
    firstPass = false;
}

void UIRecyclingList::OnValidate()
{
    // A reversed range collapses to its minimum: 0 and -5 become 0 and 0. Recycle reads equal ends
    // as no limit at all.
    if (maxRealIndex < minRealIndex)
        maxRealIndex = minRealIndex;
}

void UIRecyclingList::OnPanelClipMoved(rt::Ref<UIPanel>)
{
    Recycle();
}

// Looks everything up afresh and tells whether the list can run. The panel may sit on this object
// or above it, but the scroll area must be on the panel's own object. The flag keeps repeated
// calls from logging the same error again.
bool UIRecyclingList::FindScrollArea()
{
    cachedTransform = get_transform();
    panel = UITools::FindComponentUpward<UIPanel>(get_gameObject().get());
    if (!Alive(panel.get()))
    {
        if (!missingPanelReported)
            OlvexEngine::Debug::LogError(
                rt::Ref<rt::Object>(rt::NewStringUtf8(UIInteractionTexts::kRecyclingListWithoutPanel)),
                rt::Ref<OlvexEngine::Object>(this));
        missingPanelReported = true;
        scrollArea = nullptr;
        return false;
    }
    scrollArea = panel->get_gameObject()->GetComponent<UIScrollArea>();
    if (!Alive(scrollArea.get()))
        return false;
    horizontal = scrollArea->axes == UIScrollArea::Horizontal;
    // The list lines its items up along one axis: both or custom axes leave it idle.
    return scrollArea->axes == UIScrollArea::Horizontal || scrollArea->axes == UIScrollArea::Vertical;
}

void UIRecyclingList::SortWith(int32_t (*compare)(rt::Ref<Transform>, rt::Ref<Transform>))
{
    if (!FindScrollArea())
        return;
    // The list is rebuilt from the current children, so objects added or removed since the last
    // sort are picked up here. The sorted place of a child becomes the `wrapIndex` passed to the
    // callback.
    items->Clear();
    rt::Ref<Transform> self = cachedTransform;
    const int32_t n = self->get_childCount();
    for (int32_t i = 0; i < n; ++i)
        items->Add(self->GetChild(i));
    items->Sort(rt::MakeDelegate<int32_t(rt::Ref<Transform>, rt::Ref<Transform>)>(compare));
    LayOutItems();
}

void UIRecyclingList::SortByScrollAxis()
{
    // The area decides the axis; FindScrollArea runs first inside SortWith.
    if (!FindScrollArea())
        return;
    SortWith(horizontal ? &UIGridLayout::CompareByX : &UIGridLayout::CompareByY);
}

void UIRecyclingList::SortByName()
{
    SortWith(&UIGridLayout::CompareByName);
}

// With a spacing of 100 the third item stands at x = 200, or at y = -200 in a vertical list. Real
// indices of a vertical list therefore run 0, -1, -2 downwards, and its allowed range has to be
// given in those numbers.
void UIRecyclingList::LayOutItems()
{
    const float spacing = float(itemSpacing);
    for (int32_t i = 0; i < items->count; ++i)
    {
        Transform* t = (*items->buffer)[i].get();
        t->set_localPosition(horizontal ? Vector3(float(i) * spacing, 0.0f, 0.0f) : Vector3(0.0f, -float(i) * spacing, 0.0f));
        NotifyItem(t, i);
    }
}

// Ten items 100 apart give `extents` 500 and `span` 1000. With the view centre at 520, the item at
// 0 has d = -520, so it moves to 1000 and becomes real index 10, while the item at 100 has d =
// -420 and stays. One pass shifts an item by one span at most.
void UIRecyclingList::Recycle()
{
    if (!Alive(scrollArea.get()) || !Alive(panel.get()) || !Alive(cachedTransform.get()))
        return;
    const int32_t n = items->count;
    const float spacing = float(itemSpacing);
    const float extents = spacing * float(n) * 0.5f;
    const float span = extents * 2.0f;
    const UIAnchoredRect::Points& world = *panel->GetWorldCornerPoints();
    Transform* self = cachedTransform.get();
    const Vector3 c0 = self->InverseTransformPoint(world[0]);
    const Vector3 c2 = self->InverseTransformPoint(world[2]);
    const float centre = horizontal ? (c0.x + c2.x) * 0.5f : (c0.y + c2.y) * 0.5f;
    // The visible window reaches one spacing past both corners, so an item whose origin has just
    // left the view is still kept active.
    const float low = (horizontal ? c0.x : c0.y) - spacing;
    const float high = (horizontal ? c2.x : c2.y) + spacing;
    const bool unlimited = minRealIndex == maxRealIndex;
    // Culling measures from the panel's scroll offset less the list's own place, fixed for the pass.
    const OlvexEngine::Vector2 offset = panel->GetScrollOffset();
    const Vector3 own = self->get_localPosition();
    const float cullShift = horizontal ? offset.x - own.x : offset.y - own.y;
    bool allInRange = true;
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* t = (*items->buffer)[i].get();
        Vector3 p = t->get_localPosition();
        const float along = horizontal ? p.x : p.y;
        float d = along - centre;
        if (d < -extents || d > extents)
        {
            const float candidate = d < -extents ? along + span : along - span;
            d = candidate - centre;
            const int32_t real = UIMathUtil::RoundEven(candidate / spacing);
            if (unlimited || (minRealIndex <= real && real <= maxRealIndex))
            {
                (horizontal ? p.x : p.y) = candidate;
                t->set_localPosition(p);
                NotifyItem(t, i);
            }
            else
            {
                // The item would stand for an entry outside the data, so it keeps its place and
                // its index.
                allInRange = false;
            }
        }
        else if (firstPass)
        {
            NotifyItem(t, i);
        }
        if (cullOffscreen)
        {
            rt::Ref<OlvexEngine::GameObject> go = t->get_gameObject();
            // Deactivating an object in the middle of a press would cut off its input, so a held
            // item keeps its active state for this pass.
            if (UICamera::IsHeldDown(go))
                continue;
            d += cullShift;
            const bool show = low < d && d < high;
            // Only a change of state costs anything: a shown item stays as it is.
            if (go->get_activeSelf() != show)
                UITools::SetActiveSafe3(go, show, false);
        }
    }
    // A refused move means an end of the data is near, and the area must clamp there. Otherwise
    // clamping stays off, as the content box covers just the current items and would stop the
    // scroll too early.
    scrollArea->keepContentInView = !allInRange;
}

void UIRecyclingList::NotifyItem(Transform* t, int32_t wrapIndex)
{
    if (!onItemUpdate || !Alive(scrollArea.get()))
        return;
    // The index comes from the present position: y = -300 at a spacing of 100 gives -3.
    const Vector3 p = t->get_localPosition();
    const float along = scrollArea->axes == UIScrollArea::Vertical ? p.y : p.x;
    onItemUpdate->Invoke(t->get_gameObject(), wrapIndex, UIMathUtil::RoundEven(along / float(itemSpacing)));
}
