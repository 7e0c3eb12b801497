/*
 * Routes pointer input from scrolled items to their scroll area and brings a chosen item to the
 * middle of the view. A relay finds its area upward in the hierarchy and forwards presses, drags
 * and wheel steps while both are usable. After a drag, the area's end notification leads back into
 * `Snap`, which picks a child from the leftover momentum or a page flip and hands it to `SnapTo`.
 * A click takes the same route if a snap component sits above the item, and otherwise drives the
 * panel directly. Both routes end in a `UIPanelSpring`, which does the actual moving.
 */
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollRelays.h"

// [Relay] the pointer relay; [Snap] centring on a child and page flips; [Tap] centring on a click.

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIRecyclingList.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <cmath>

using OlvexEngine::Transform;
using OlvexEngine::Vector3;

// ---- [Relay] ----

OLX_REGISTER(UIScrollDragRelay, "", rt::kGameImageName)
{
    c.field("scrollArea", &UIScrollDragRelay::scrollArea, rt::Public);
    c.field("legacyScrollArea", &UIScrollDragRelay::legacyScrollArea, rt::Public);
    c.method("OnEnable", &UIScrollDragRelay::OnEnable);
    c.method("Start", &UIScrollDragRelay::Start);
    c.method("OnPress", &UIScrollDragRelay::OnPress);
    c.method("OnDrag", &UIScrollDragRelay::OnDrag);
    c.method("OnScroll", &UIScrollDragRelay::OnScroll);
}

void UIScrollDragRelay::OnEnable()
{
    cachedTransform = get_transform();
    // The legacy reference is moved over only when no live area is set, and is then cleared so
    // that it cannot be applied a second time.
    if (!Alive(scrollArea.get()) && Alive(legacyScrollArea.get()))
    {
        scrollArea = legacyScrollArea;
        legacyScrollArea = nullptr;
    }
    // Before `Start` has run the search is left to it. Later enables search again only for an area
    // that was found automatically or has gone, so one set by hand survives.
    if (started && (autoFound || !Alive(activeArea.get())))
        FindScrollArea();
}

void UIScrollDragRelay::Start()
{
    started = true;
    FindScrollArea();
}

// Decides between the area found above and the one already held. A live area that differs from the
// found one and was not found automatically is kept, and `autoFound` stays false. If both are the
// same, the reference counts as automatic and may be searched again later.
void UIScrollDragRelay::FindScrollArea()
{
    rt::Ref<UIScrollArea> found = UITools::FindComponentUpwardFrom<UIScrollArea>(get_transform().get());
    if (!Alive(scrollArea.get()) || (autoFound && found.get() != scrollArea.get()))
    {
        scrollArea = found;
        autoFound = true;
    }
    else if (scrollArea.get() == found.get())
    {
        autoFound = true;
    }
    // This copy lets `OnPress` notice that `scrollArea` was assigned from outside since the last
    // search.
    activeArea = scrollArea;
}

bool UIScrollDragRelay::Drives()
{
    return Alive(scrollArea.get()) && UITools::GetActive(this);
}

void UIScrollDragRelay::OnPress(bool isPressed)
{
    if (autoFound && activeArea.get() != scrollArea.get())
    {
        activeArea = scrollArea; // set by hand meanwhile
        autoFound = false;
    }
    if (!Drives())
        return;
    scrollArea->ApplyPress(isPressed);
    // The search waits until the release has been passed on, so the area that got the press also
    // gets its end, even if the item has been moved under another area meanwhile.
    if (!isPressed && autoFound)
    {
        scrollArea = UITools::FindComponentUpwardFrom<UIScrollArea>(get_transform().get());
        activeArea = scrollArea;
    }
}

void UIScrollDragRelay::OnDrag(OlvexEngine::Vector2)
{
    if (Drives())
        scrollArea->ApplyDrag();
}

void UIScrollDragRelay::OnScroll(float delta)
{
    if (Drives())
        scrollArea->ApplyWheel(delta);
}

// ---- [Snap] ----

OLX_REGISTER(UIScrollSnapToChild, "", rt::kGameImageName)
{
    c.field("snapStrength", &UIScrollSnapToChild::snapStrength, rt::Public);
    c.field("pageFlipThreshold", &UIScrollSnapToChild::pageFlipThreshold, rt::Public);
    c.field("onSnapFinished", &UIScrollSnapToChild::onSnapFinished, rt::Public);
    c.field("onSnap", &UIScrollSnapToChild::onSnap, rt::Public);
    c.ctor(&UIScrollSnapToChild::ctor);
    c.method("Start", &UIScrollSnapToChild::Start);
    c.method("OnEnable", &UIScrollSnapToChild::OnEnable);
    c.method("OnDisable", &UIScrollSnapToChild::OnDisable);
    c.method("OnValidate", &UIScrollSnapToChild::OnValidate);
    c.method("OnAreaDragEnded", &UIScrollSnapToChild::OnAreaDragEnded);
    c.method("Snap", &UIScrollSnapToChild::Snap);
}

// Until `Snap` has found an area there is nothing to rejoin, and `Start` makes the first snap.
// Later enables register as the helper again and recentre at once.
void UIScrollSnapToChild::OnEnable()
{
    if (!Alive(scrollArea.get()))
        return;
    scrollArea->snapHelper = rt::Ref<UIScrollSnapToChild>(this);
    Snap();
}

void UIScrollSnapToChild::OnDisable()
{
    if (Alive(scrollArea.get()))
        scrollArea->snapHelper = nullptr;
}

void UIScrollSnapToChild::OnValidate()
{
    // `Snap` takes only a threshold above zero as switched on, and `PageFlipTarget` compares it
    // with both directions of travel, so the sign is dropped: -40 becomes 40.
    pageFlipThreshold = std::fabs(pageFlipThreshold);
}

// `OnDisable` leaves this handler in the chains it was added to, so the enabled check is what
// keeps a disabled component from snapping.
void UIScrollSnapToChild::OnAreaDragEnded()
{
    if (get_enabled())
        Snap();
}

// Finds and hooks up the area on first use, then centres on the active child nearest to where the
// content would glide. Does nothing without a panel, without children or when all children are
// inactive.
void UIScrollSnapToChild::Snap()
{
    if (!Alive(scrollArea.get()))
    {
        scrollArea = UITools::FindComponentUpward<UIScrollArea>(get_gameObject().get());
        if (!Alive(scrollArea.get()))
        {
            const std::string message = rt::StringToUtf8(UITools::GetComponentTypeLabel<UIScrollSnapToChild>().get()) +
                                        UIInteractionTexts::kSnapWithoutAreaBefore +
                                        rt::StringToUtf8(UITools::GetComponentTypeLabel<UIScrollArea>().get()) +
                                        UIInteractionTexts::kSnapWithoutAreaAfter;
            OlvexEngine::Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(message)),
                                           rt::Ref<OlvexEngine::Object>(this));
            set_enabled(false);
            return;
        }
        scrollArea->snapHelper = rt::Ref<UIScrollSnapToChild>(this);
        // Hooked only when the area is newly found, so repeated snaps do not add the handler
        // again. Letting go of either bar ends in the same handler as a drag of the content.
        rt::Ref<UIScrollArea::DragNotification> ended = rt::Bind(this, &UIScrollSnapToChild::OnAreaDragEnded);
        scrollArea->onDragEnded = rt::Combine(scrollArea->onDragEnded.get(), ended.get());
        for (UIProgressMeter* bar : {scrollArea->horizontalBar.get(), scrollArea->verticalBar.get()})
            if (Alive(bar))
                bar->onDragReleased = rt::Combine(bar->onDragReleased.get(), ended.get());
    }
    rt::Ref<UIPanel> panel = scrollArea->GetPanel();
    rt::Ref<Transform> self = get_transform();
    if (!Alive(panel.get()) || self->get_childCount() == 0)
        return;

    // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre of the panel.
    const UIAnchoredRect::Points& corners = *panel->GetWorldCornerPoints();
    const Vector3 centre = (corners[0] + corners[2]) * 0.5f;
    Vector3 velocity = scrollArea->GetMomentum() * scrollArea->momentumGain;
    // A frame time of 2 is held to 1: the whole glide left in the momentum.
    const Vector3 glide = UIMathUtil::DampVelocity(velocity, 9.0f, 2.0f);
    // Subtracted because content gliding right brings in a child that now lies left of the centre.
    // With the centre at x = 0 and a glide of 500, the child nearest to x = -5 is picked.
    const Vector3 pick = centre - glide * 0.01f;

    float best = 0.0f;
    // Two indices are kept: `bestIndex` counts all children for `GetChild`, `bestActive` only the
    // active ones for the page flip. With an inactive first child and the third one nearest, they
    // are 2 and 1.
    int32_t bestIndex = -1, bestActive = -1, active = 0;
    const int32_t n = self->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        rt::Ref<Transform> t = self->GetChild(i);
        if (!t->get_gameObject()->get_activeInHierarchy())
            continue;
        const float d = (pick - t->get_position()).LengthSquared();
        // The strict comparison keeps the earlier child when two are equally near.
        if (bestIndex < 0 || d < best)
        {
            best = d;
            bestIndex = i;
            bestActive = active;
        }
        ++active;
    }
    if (bestIndex < 0)
        return;
    rt::Ref<Transform> chosen = self->GetChild(bestIndex);
    // A flip is considered only if the nearest child is the one already snapped to. If the drag
    // itself reached another child, that child is taken and no further step is added.
    if (pageFlipThreshold > 0.0f && UICamera::activePointer && Alive(snappedObject.get()) &&
        snappedObject->get_transform().get() == chosen.get())
        if (rt::Ref<Transform> flipped = PageFlipTarget(bestActive); Alive(flipped.get()))
            chosen = flipped;
    SnapTo(chosen, centre);
}

rt::Ref<OlvexEngine::Transform> UIScrollSnapToChild::PageFlipTarget(int32_t k)
{
    const OlvexEngine::Vector2 travel = UICamera::activePointer->totalDelta;
    // The pointer's whole travel is turned by this object's rotation, so that x and y can be
    // compared with the scroll axes.
    const Vector3 d3 = get_transform()->get_rotation() * Vector3(travel.x, travel.y, 0.0f);
    const float d = scrollArea->axes == UIScrollArea::Horizontal ? d3.x
                    : scrollArea->axes == UIScrollArea::Vertical ? d3.y
                                                                 : d3.Length();
    if (std::fabs(d) <= pageFlipThreshold)
        return nullptr;
    rt::Ref<UIGridLayout> grid = get_gameObject()->GetComponent<UIGridLayout>();
    if (!Alive(grid.get()) || grid->sortMode == UIGridLayout::Unsorted)
    {
        OlvexEngine::Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(UIInteractionTexts::kPageFlipWithoutGrid)),
                                       rt::Ref<OlvexEngine::Object>(this));
        return nullptr;
    }
    rt::Ref<UIGridLayout::TransformList> list = grid->CollectChildren();
    if (list->count == 0)
        return nullptr;
    const bool wraps = Alive(get_gameObject()->GetComponent<UIRecyclingList>().get());
    const int32_t last = list->count - 1;
    // On a horizontal area with threshold 40, a travel of 60 goes from item 2 to item 1, and -60
    // goes to item 3. At either end the index stays put unless the list wraps.
    if (d > pageFlipThreshold)
        k = k > 0 ? k - 1 : (wraps ? last : 0);
    else
        k = k < last ? k + 1 : (wraps ? 0 : last);
    // `k` was counted over active children, while the grid collects its own list, so the index is
    // held to the last entry of that list.
    return (*list->buffer)[std::min(k, last)];
}

// Starts a spring that moves the panel until `target` sits at `centre`, a world position. Without
// a target or panel nothing moves, the snapped object is cleared and `onSnap` is still raised,
// with null.
void UIScrollSnapToChild::SnapTo(rt::Ref<Transform> target, Vector3 centre)
{
    rt::Ref<UIPanel> panel = Alive(scrollArea.get()) ? scrollArea->GetPanel() : nullptr;
    if (Alive(target.get()) && Alive(panel.get()))
    {
        rt::Ref<Transform> pt = panel->get_transform();
        snappedObject = target->get_gameObject();
        // Both points are taken into the panel's space. A target at x = 300 with the centre at x =
        // 100 gives an offset of 200, so a panel at x = -100 springs to -300.
        Vector3 offset = pt->InverseTransformPoint(target->get_position()) - pt->InverseTransformPoint(centre);
        if (!scrollArea->AllowsHorizontal())
            offset.x = 0.0f;
        if (!scrollArea->AllowsVertical())
            offset.y = 0.0f;
        // Zeroing z keeps the panel at its depth; the axes the area does not allow are held in the
        // same way.
        offset.z = 0.0f;
        rt::Ref<UIPanelSpring> spring =
            UIPanelSpring::SpringTo(panel->get_gameObject(), pt->get_localPosition() - offset, snapStrength);
        spring->onArrived = onSnapFinished;
    }
    else
    {
        snappedObject = nullptr;
    }
    if (onSnap)
        onSnap->Invoke(snappedObject);
}

// Works out the panel centre for callers that have none. Unlike the other overload, it returns
// without raising `onSnap` when there is no panel.
void UIScrollSnapToChild::SnapTo(rt::Ref<Transform> target)
{
    rt::Ref<UIPanel> panel = Alive(scrollArea.get()) ? scrollArea->GetPanel() : nullptr;
    if (!Alive(panel.get()))
        return;
    const UIAnchoredRect::Points& corners = *panel->GetWorldCornerPoints();
    SnapTo(target, (corners[0] + corners[2]) * 0.5f);
}

// ---- [Tap] ----

OLX_REGISTER(UIScrollSnapOnTap, "", rt::kGameImageName)
{
    c.method("OnClick", &UIScrollSnapOnTap::OnClick);
}

void UIScrollSnapOnTap::OnClick()
{
    rt::Ref<UIScrollSnapToChild> snap = UITools::FindComponentUpward<UIScrollSnapToChild>(get_gameObject().get());
    rt::Ref<UIPanel> panel = UITools::FindComponentUpward<UIPanel>(get_gameObject().get());
    if (Alive(snap.get()))
    {
        if (snap->get_enabled())
            snap->SnapTo(get_transform());
        // A snap component above settles the click even when disabled: the direct route below is
        // then not tried.
        return;
    }
    if (!Alive(panel.get()) || panel->GetClippingMode() == UIPanel::None)
        return;
    rt::Ref<UIScrollArea> area = panel->get_gameObject()->GetComponent<UIScrollArea>();
    if (!Alive(area.get()))
        return;
    rt::Ref<Transform> pt = panel->get_transform();
    // Negating the item's position in the panel gives the panel position that brings the item to
    // the origin of the panel's parent, given no scale or rotation: an item at (120, -40) sends
    // the panel to (-120, 40). A locked axis keeps its present value.
    Vector3 target = -pt->InverseTransformPoint(get_transform()->get_position());
    if (!area->AllowsHorizontal())
        target.x = pt->get_localPosition().x;
    if (!area->AllowsVertical())
        target.y = pt->get_localPosition().y;
    UIPanelSpring::SpringTo(panel->get_gameObject(), target, 6.0f);
}
