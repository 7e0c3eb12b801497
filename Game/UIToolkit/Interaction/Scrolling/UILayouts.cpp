#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"

// [Grid] registration, children, placement, anchoring, clamping; [Table] measuring and placing
// cells of variable size; [Holder] the container marker.

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/Tweens/UIDrivers.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Game/UIToolkit/Widgets/UIWidgetMath.h"
#include "Platform/Corlib/System/Strings.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <vector>

namespace
{
using OlvexEngine::Bounds;
using OlvexEngine::Transform;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

// Every child of the object shifted by (dx, dy): a position spring's target when the child has one.
void ShiftChildren(Transform* parent, float dx, float dy)
{
    const int32_t n = parent->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        rt::Ref<Transform> t = parent->GetChild(i);
        rt::Ref<UIPositionSpring> spring = t->get_gameObject()->GetComponent<UIPositionSpring>();
        if (Alive(spring.get()))
        {
            spring->targetPosition.x += dx;
            spring->targetPosition.y += dy;
        }
        else
        {
            const Vector3 p = t->get_localPosition();
            t->set_localPosition(Vector3(p.x + dx, p.y + dy, p.z));
        }
    }
}

// The children in child order, without inactive ones when asked.
rt::Ref<UIGridLayout::TransformList> ChildrenOf(Transform* parent, bool skipInactive)
{
    rt::Ref<UIGridLayout::TransformList> list = UIGridLayout::TransformList::Make();
    const int32_t n = parent->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        rt::Ref<Transform> t = parent->GetChild(i);
        if (!skipInactive || t->get_gameObject()->get_activeInHierarchy())
            list->Add(t);
    }
    return list;
}

// After a layout: constrain the laid-out object into the panel and let its scroll area see it.
void ClampLaidOut(UIPanel* panel, Transform* laidOut)
{
    if (!Alive(panel))
        return;
    panel->ConstrainToBounds(laidOut, true);
    if (rt::Ref<UIScrollArea> area = panel->get_gameObject()->GetComponent<UIScrollArea>(); Alive(area.get()))
        area->RefreshBars(true);
}
} // namespace

// ---- [Grid] ----

OLX_REGISTER(UIGridLayout, "", rt::kGameImageName)
{
    c.field("flow", &UIGridLayout::flow, rt::Public);
    c.field("sortMode", &UIGridLayout::sortMode, rt::Public);
    c.field("anchorPivot", &UIGridLayout::anchorPivot, rt::Public);
    c.field("lineLength", &UIGridLayout::lineLength, rt::Public);
    c.field("cellSizeX", &UIGridLayout::cellSizeX, rt::Public);
    c.field("cellSizeY", &UIGridLayout::cellSizeY, rt::Public);
    c.field("springIntoPlace", &UIGridLayout::springIntoPlace, rt::Public);
    c.field("skipInactive", &UIGridLayout::skipInactive, rt::Public);
    c.field("clampToPanel", &UIGridLayout::clampToPanel, rt::Public);
    c.field("onLayoutDone", &UIGridLayout::onLayoutDone, rt::Public);
    c.field("legacySortFlag", &UIGridLayout::legacySortFlag, rt::Public);
    c.ctor(&UIGridLayout::ctor);
    c.method("Start", &UIGridLayout::Start);
    c.method("Update", &UIGridLayout::Update);
    c.method("OnValidate", &UIGridLayout::OnValidate);
    c.method("Relayout", &UIGridLayout::Relayout);
}

void UIGridLayout::ctor()
{
    cellSizeX = 200.0f;
    cellSizeY = 200.0f;
}

int32_t UIGridLayout::CompareByName(rt::Ref<Transform> a, rt::Ref<Transform> b)
{
    return sys::Str::Compare(a->get_name(), b->get_name());
}

int32_t UIGridLayout::CompareByX(rt::Ref<Transform> a, rt::Ref<Transform> b)
{
    const float ax = a->get_localPosition().x, bx = b->get_localPosition().x;
    return ax < bx ? -1 : (ax > bx ? 1 : 0);
}

int32_t UIGridLayout::CompareByY(rt::Ref<Transform> a, rt::Ref<Transform> b)
{
    const float ay = a->get_localPosition().y, by = b->get_localPosition().y;
    return by < ay ? -1 : (by > ay ? 1 : 0);
}

rt::Ref<UIGridLayout::Comparer> UIGridLayout::ComparerFor(int32_t mode)
{
    switch (mode)
    {
    case ByName: return rt::MakeDelegate<int32_t(rt::Ref<Transform>, rt::Ref<Transform>)>(&CompareByName);
    case ByX: return rt::MakeDelegate<int32_t(rt::Ref<Transform>, rt::Ref<Transform>)>(&CompareByX);
    case ByY: return rt::MakeDelegate<int32_t(rt::Ref<Transform>, rt::Ref<Transform>)>(&CompareByY);
    default: return nullptr;
    }
}

void UIGridLayout::RequestReposition(bool request)
{
    if (!request)
        return;
    repositionPending = true;
    set_enabled(true);
}

rt::Ref<UIGridLayout::TransformList> UIGridLayout::CollectChildren()
{
    rt::Ref<TransformList> list = ChildrenOf(get_transform().get(), skipInactive);
    if (sortMode == Unsorted || flow == SnapToCells)
        return list;
    if (sortMode == UserDefined)
    {
        if (customComparer)
            list->Sort(customComparer.get());
        else
            SortChildren(list.get());
    }
    else if (rt::Ref<Comparer> compare = ComparerFor(sortMode))
    {
        list->Sort(compare.get());
    }
    return list;
}

rt::Ref<OlvexEngine::Transform> UIGridLayout::ChildAt(int32_t index)
{
    rt::Ref<TransformList> list = CollectChildren();
    return index >= 0 && index < list->count ? (*list->buffer)[index] : nullptr;
}

int32_t UIGridLayout::IndexOfChild(rt::Ref<Transform> child)
{
    return CollectChildren()->IndexOf(child);
}

void UIGridLayout::AppendChild(rt::Ref<Transform> child, bool)
{
    if (!Alive(child.get()))
        return;
    child->set_parent(get_transform());
    rt::Ref<TransformList> list = CollectChildren();
    PlaceChildren(list.get());
}

bool UIGridLayout::DropChild(rt::Ref<Transform> child)
{
    rt::Ref<TransformList> list = CollectChildren();
    if (!list->Remove(child))
        return false;
    PlaceChildren(list.get());
    return true;
}

void UIGridLayout::Initialise()
{
    initDone = true;
    panel = UITools::FindComponentUpward<UIPanel>(get_gameObject().get());
}

void UIGridLayout::Start()
{
    if (!initDone)
        Initialise();
    const bool spring = springIntoPlace;
    springIntoPlace = false; // the first layout is never animated
    Relayout();
    springIntoPlace = spring;
    set_enabled(false);
}

void UIGridLayout::Update()
{
    Relayout();
    set_enabled(false);
}

void UIGridLayout::OnValidate()
{
    if (!OlvexEngine::Application::get_isPlaying() && UITools::GetActive(this))
        Relayout();
}

void UIGridLayout::Relayout()
{
    if (OlvexEngine::Application::get_isPlaying() && !initDone && get_gameObject()->get_activeInHierarchy())
        Initialise();
    if (legacySortFlag)
    {
        legacySortFlag = false;
        if (sortMode == Unsorted)
            sortMode = ByName;
    }
    rt::Ref<TransformList> list = CollectChildren();
    PlaceChildren(list.get());
    if (clampToPanel)
        ClampIntoPanel();
    if (onLayoutDone)
        onLayoutDone->Invoke();
}

void UIGridLayout::PlaceChildren(TransformList* list)
{
    repositionPending = false;
    int32_t x = 0, y = 0, maxX = 0, maxY = 0;
    const bool animate = springIntoPlace && OlvexEngine::Application::get_isPlaying();
    for (int32_t i = 0; i < list->count; ++i)
    {
        rt::Ref<Transform> t = (*list->buffer)[i];
        Vector3 p = t->get_localPosition();
        switch (flow)
        {
        case SnapToCells:
            if (cellSizeX > 0.0f)
                p.x = float(UIMathUtil::RoundEven(p.x / cellSizeX)) * cellSizeX;
            if (cellSizeY > 0.0f)
                p.y = float(UIMathUtil::RoundEven(p.y / cellSizeY)) * cellSizeY;
            break;
        case Columns: p = Vector3(cellSizeX * float(y), -cellSizeY * float(x), p.z); break;
        default: p = Vector3(cellSizeX * float(x), -cellSizeY * float(y), p.z); break;
        }
        if (animate)
        {
            rt::Ref<UIPositionSpring> spring = UIPositionSpring::SpringTo(t->get_gameObject(), p, 15.0f);
            spring->useUnscaledTime = true;
            spring->refreshScrollArea = true;
            if (Alive(spring->springTransform.get()) && !Alive(spring->scrollArea.get()))
                spring->scrollArea = UITools::FindComponentUpward<UIScrollArea>(t->get_gameObject().get());
        }
        else
        {
            t->set_localPosition(p);
        }
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        if (++x >= lineLength && lineLength > 0)
        {
            x = 0;
            ++y;
        }
    }
    if (anchorPivot == UIMathUtil::TopLeft)
        return;
    const Vector2 po = UIMathUtil::PivotToOffset(anchorPivot);
    float fx, fy;
    if (flow == Rows)
    {
        fx = OlvexEngine::Mathf::Lerp(0.0f, float(maxX) * cellSizeX, po.x);
        fy = OlvexEngine::Mathf::Lerp(-float(maxY) * cellSizeY, 0.0f, po.y);
    }
    else
    {
        fx = OlvexEngine::Mathf::Lerp(0.0f, float(maxY) * cellSizeX, po.x);
        fy = OlvexEngine::Mathf::Lerp(-float(maxX) * cellSizeY, 0.0f, po.y);
    }
    ShiftChildren(get_transform().get(), -fx, -fy);
}

void UIGridLayout::ClampIntoPanel()
{
    ClampLaidOut(panel.get(), get_transform().get());
}

// ---- [Table] ----

OLX_REGISTER(UITableLayout, "", rt::kGameImageName)
{
    c.field("columnCount", &UITableLayout::columnCount, rt::Public);
    c.field("growth", &UITableLayout::growth, rt::Public);
    c.field("sortMode", &UITableLayout::sortMode, rt::Public);
    c.field("anchorPivot", &UITableLayout::anchorPivot, rt::Public);
    c.field("cellPivot", &UITableLayout::cellPivot, rt::Public);
    c.field("skipInactive", &UITableLayout::skipInactive, rt::Public);
    c.field("clampToPanel", &UITableLayout::clampToPanel, rt::Public);
    c.field("cellPadding", &UITableLayout::cellPadding, rt::Public);
    c.field("onLayoutDone", &UITableLayout::onLayoutDone, rt::Public);
    c.ctor(&UITableLayout::ctor);
    c.method("Start", &UITableLayout::Start);
    c.method("LateUpdate", &UITableLayout::LateUpdate);
    c.method("OnValidate", &UITableLayout::OnValidate);
    c.method("Relayout", &UITableLayout::Relayout);
}

void UITableLayout::RequestReposition(bool request)
{
    if (!request)
        return;
    repositionPending = true;
    set_enabled(true);
}

rt::Ref<UITableLayout::TransformList> UITableLayout::CollectChildren()
{
    rt::Ref<TransformList> list = ChildrenOf(get_transform().get(), skipInactive);
    if (sortMode == UIGridLayout::UserDefined)
    {
        if (customComparer)
            list->Sort(customComparer.get());
        else
            SortChildren(list.get());
    }
    else if (rt::Ref<UIGridLayout::Comparer> compare = UIGridLayout::ComparerFor(sortMode))
    {
        list->Sort(compare.get());
    }
    return list;
}

void UITableLayout::SortChildren(TransformList* list)
{
    list->Sort(UIGridLayout::ComparerFor(UIGridLayout::ByName).get());
}

void UITableLayout::Initialise()
{
    initDone = true;
    panel = UITools::FindComponentUpward<UIPanel>(get_gameObject().get());
}

void UITableLayout::Start()
{
    Initialise();
    Relayout();
    set_enabled(false);
}

void UITableLayout::LateUpdate()
{
    if (repositionPending)
        Relayout();
    set_enabled(false);
}

void UITableLayout::OnValidate()
{
    if (!OlvexEngine::Application::get_isPlaying() && UITools::GetActive(this))
        Relayout();
}

void UITableLayout::Relayout()
{
    if (OlvexEngine::Application::get_isPlaying() && !initDone && UITools::GetActive(this))
        Initialise();
    repositionPending = false;
    rt::Ref<TransformList> list = CollectChildren();
    if (list->count > 0)
        PlaceVariableCells(list.get());
    if (clampToPanel)
        ClampLaidOut(panel.get(), get_transform().get());
    if (onLayoutDone)
        onLayoutDone->Invoke();
}

void UITableLayout::PlaceVariableCells(TransformList* list)
{
    const int32_t n = list->count;
    const int32_t perLine = columnCount > 0 ? columnCount : n;
    const int32_t lineCount = columnCount > 0 ? n / columnCount + 1 : 1;
    const Bounds empty(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    // Plain values measured and used within this call only.
    std::vector<Bounds> cells(size_t(lineCount) * size_t(perLine), empty);
    std::vector<Bounds> columns(size_t(perLine), empty);
    std::vector<Bounds> lines(size_t(lineCount), empty);

    int32_t x = 0, y = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* t = (*list->buffer)[i].get();
        Bounds b = UIWidgetMath::LocalWidgetBounds(t, t, !skipInactive, true);
        const Vector3 s = t->get_localScale();
        const Vector3 lo = b.get_min(), hi = b.get_max();
        b.SetMinMax(Vector3(lo.x * s.x, lo.y * s.y, lo.z * s.z), Vector3(hi.x * s.x, hi.y * s.y, hi.z * s.z));
        cells[size_t(y) * size_t(perLine) + size_t(x)] = b;
        columns[size_t(x)].GrowToInclude(b);
        lines[size_t(y)].GrowToInclude(b);
        if (++x >= columnCount && columnCount > 0)
        {
            x = 0;
            ++y;
        }
    }

    const Vector2 align = UIMathUtil::PivotToOffset(cellPivot);
    const Vector2 pad = cellPadding;
    float xOffset = 0.0f, yOffset = 0.0f;
    x = 0, y = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* t = (*list->buffer)[i].get();
        const Bounds& b = cells[size_t(y) * size_t(perLine) + size_t(x)];
        const Vector3 bc = b.get_center(), be = b.get_extents(), bs = b.get_size();
        const Vector3 cs = columns[size_t(x)].get_size(), ls = lines[size_t(y)].get_size();
        const float px = xOffset + be.x - bc.x - (OlvexEngine::Mathf::Lerp(0.0f, bs.x - cs.x, align.x) - pad.x);
        float py;
        if (growth == Down)
            py = -yOffset - be.y - bc.y + (OlvexEngine::Mathf::Lerp(bs.y - ls.y, 0.0f, align.y) - pad.y);
        else
            py = yOffset + be.y - bc.y - (OlvexEngine::Mathf::Lerp(0.0f, bs.y - ls.y, align.y) - pad.y);
        xOffset += cs.x + 2.0f * pad.x;
        t->set_localPosition(Vector3(px, py, t->get_localPosition().z));
        if (++x >= columnCount && columnCount > 0)
        {
            x = 0;
            ++y;
            xOffset = 0.0f;
            yOffset += ls.y + 2.0f * pad.y;
        }
    }

    if (anchorPivot == UIMathUtil::TopLeft)
        return;
    const Vector2 po = UIMathUtil::PivotToOffset(anchorPivot);
    const Bounds whole = UIWidgetMath::LocalWidgetBounds(get_transform().get());
    const Vector3 size = whole.get_size();
    ShiftChildren(get_transform().get(), -OlvexEngine::Mathf::Lerp(0.0f, size.x, po.x), -OlvexEngine::Mathf::Lerp(-size.y, 0.0f, po.y));
}

// ---- [Holder] ----

OLX_REGISTER(UIWidgetHolderBase, "", rt::kGameImageName)
{
}
