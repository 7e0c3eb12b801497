// Edge growing, pivot resizing, nudging and widget bounds.
#include "Game/UIToolkit/Widgets/UIWidgetMath.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"

#include <algorithm>

namespace
{
using OlvexEngine::Mathf;
using OlvexEngine::Quaternion;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

constexpr float kHuge = 3.4028235e38f;

int32_t Whole(float v)
{
    return Mathf::FloorToInt32(v + 0.5f);
}

int32_t Even(int32_t v)
{
    return (v >> 1) << 1;
}

Vector3 Rotate(Quaternion rot, float x, float y)
{
    return Quaternion::op_Multiply(rot, Vector3(x, y, 0.0f));
}

Vector3 Add(Vector3 a, Vector3 b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Vector3 Half(Vector3 a)
{
    return Vector3(a.x * 0.5f, a.y * 0.5f, a.z * 0.5f);
}

// The limit of one axis: how far the edges must give way, and the size they end at.
void LimitAxis(int32_t& size, int32_t low, int32_t high, int32_t lowEdge, float pivot, float& constraint)
{
    const int32_t limited = std::clamp(size, low, std::max(low, high));
    if (limited == size)
        return;
    const float d = float(limited - size);
    if (lowEdge != 0)
        constraint -= Mathf::Lerp(d, 0.0f, pivot);
    else
        constraint += Mathf::Lerp(0.0f, d, pivot);
    size = limited;
}

OlvexEngine::Bounds FromMinMax(Vector3 min, Vector3 max)
{
    OlvexEngine::Bounds b(min, Vector3(0.0f, 0.0f, 0.0f));
    b.GrowToInclude(max);
    return b;
}

void Grow(Vector3& min, Vector3& max, Vector3 p)
{
    min = Vector3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = Vector3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

void GrowByCorners(UIAnchoredRect* rect, const OlvexEngine::Matrix4x4& m, Vector3& min, Vector3& max)
{
    rt::Ref<UIAnchoredRect::Points> corners = rect->GetWorldCornerPoints();
    for (int32_t i = 0; i < 4; ++i)
        Grow(min, max, m.TransformPoint((*corners)[i]));
}
} // namespace

OLX_REGISTER(UIWidgetMath, "", rt::kGameImageName)
{
}

void UIWidgetMath::GrowEdges(UIWidgetBase* w, float left, float bottom, float right, float top, int32_t minWidth,
                             int32_t minHeight, int32_t maxWidth, int32_t maxHeight)
{
    if (w == nullptr)
        rt::ThrowNullReference();
    const Vector2 p = w->GetPivotOffset();
    rt::Ref<Transform> t = w->GetCachedTransform();
    const Quaternion rot = t->get_localRotation();
    int32_t iL = Whole(left), iB = Whole(bottom), iR = Whole(right), iT = Whole(top);
    if (p.x == 0.5f && (iL == 0 || iR == 0))
    {
        iL = Even(iL);
        iR = Even(iR);
    }
    if (p.y == 0.5f && (iB == 0 || iT == 0))
    {
        iB = Even(iB);
        iT = Even(iT);
    }
    const Vector3 TL = Rotate(rot, float(iL), float(iT)), TR = Rotate(rot, float(iR), float(iT));
    const Vector3 BL = Rotate(rot, float(iL), float(iB)), BR = Rotate(rot, float(iR), float(iB));
    const Vector3 L = Rotate(rot, float(iL), 0.0f), R = Rotate(rot, float(iR), 0.0f);
    const Vector3 T = Rotate(rot, 0.0f, float(iT)), B = Rotate(rot, 0.0f, float(iB));
    Vector3 offset(0.0f, 0.0f, 0.0f);
    if (p.x == 0.0f && p.y == 1.0f)
        offset = TL;
    else if (p.x == 1.0f && p.y == 0.0f)
        offset = BR;
    else if (p.x == 0.0f && p.y == 0.0f)
        offset = BL;
    else if (p.x == 1.0f && p.y == 1.0f)
        offset = TR;
    else if (p.x == 0.0f && p.y == 0.5f)
        offset = Add(L, Half(Add(T, B)));
    else if (p.x == 1.0f && p.y == 0.5f)
        offset = Add(R, Half(Add(T, B)));
    else if (p.x == 0.5f && p.y == 1.0f)
        offset = Add(T, Half(Add(L, R)));
    else if (p.x == 0.5f && p.y == 0.0f)
        offset = Add(B, Half(Add(L, R)));
    else if (p.x == 0.5f && p.y == 0.5f)
        offset = Half(Add(Add(L, R), Add(T, B)));
    offset.z = 0.0f;

    minWidth = std::max(minWidth, w->GetMinWidth());
    minHeight = std::max(minHeight, w->GetMinHeight());
    int32_t width = w->GetWidth() + iR - iL;
    int32_t height = w->GetHeight() + iT - iB;
    float cx = 0.0f, cy = 0.0f;
    LimitAxis(width, minWidth, maxWidth, iL, p.x, cx);
    LimitAxis(height, minHeight, maxHeight, iB, p.y, cy);
    if (p.x == 0.5f)
        width = Even(width);
    if (p.y == 0.5f)
        height = Even(height);

    const Vector3 pos = Add(Add(t->get_localPosition(), offset), Quaternion::op_Multiply(rot, Vector3(cx, cy, 0.0f)));
    t->set_localPosition(pos);
    w->SetSize(width, height);
    if (!w->HasAnyAnchor())
        return;
    const float x = pos.x - p.x * float(width);
    const float y = pos.y - p.y * float(height);
    w->RealignAnchors(t->get_parent().get(), x, y, x + float(width), y + float(height));
}

void UIWidgetMath::ResizeFromPivot(UIWidgetBase* w, int32_t pivot, float x, float y, int32_t minWidth,
                                   int32_t minHeight, int32_t maxWidth, int32_t maxHeight)
{
    if (w == nullptr)
        rt::ThrowNullReference();
    if (pivot == UIWidgetBase::MiddleCenter)
    {
        const int32_t dx = Mathf::RoundToInt32(x - float(w->GetWidth()));
        const int32_t dy = Mathf::RoundToInt32(y - float(w->GetHeight()));
        if (uint32_t(dx | dy) < 2u)
            return;
        GrowEdges(w, float(-(dx >> 1)), float(-(dy >> 1)), float(dx >> 1), float(dy >> 1), minWidth, minHeight);
        return;
    }
    const Vector3 v =
        Quaternion::op_Multiply(Quaternion::Inverse(w->GetCachedTransform()->get_localRotation()), Vector3(x, y, 0.0f));
    float l = 0.0f, b = 0.0f, r = 0.0f, t = 0.0f;
    switch (pivot)
    {
    case 0: l = v.x, t = v.y; break;
    case 1: t = v.y; break;
    case 2: r = v.x, t = v.y; break;
    case 3: l = v.x; break;
    case 5: r = v.x; break;
    case 6: l = v.x, b = v.y; break;
    case 7: b = v.y; break;
    case 8: b = v.y, r = v.x; break;
    default: return;
    }
    GrowEdges(w, l, b, r, t, minWidth, minHeight, maxWidth, maxHeight);
}

void UIWidgetMath::NudgeRect(UIAnchoredRect* rect, float x, float y)
{
    if (rect == nullptr)
        rt::ThrowNullReference();
    const int32_t ix = Whole(x), iy = Whole(y);
    rt::Ref<Transform> t = rect->GetCachedTransform();
    const Vector3 p = t->get_localPosition();
    t->set_localPosition(Vector3(p.x + float(ix), p.y + float(iy), p.z));
    bool changed = false;
    for (UIAnchorSide* side : {rect->anchorLeft.get(), rect->anchorRight.get()})
        if (side->HasTarget())
            side->pixelOffset += ix, changed = true;
    for (UIAnchorSide* side : {rect->anchorBottom.get(), rect->anchorTop.get()})
        if (side->HasTarget())
            side->pixelOffset += iy, changed = true;
    if (changed)
        rect->RefreshAnchors();
}

OlvexEngine::Bounds UIWidgetMath::WorldWidgetBounds(Transform* t)
{
    if (!Alive(t))
        return Bounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> widgets = t->GetComponentsInChildren<UIWidgetBase>(false);
    Vector3 min(kHuge, kHuge, kHuge), max(-kHuge, -kHuge, -kHuge);
    bool gathered = false;
    const OlvexEngine::Matrix4x4 identity = OlvexEngine::Matrix4x4::Identity();
    for (int32_t i = 0; i < widgets->Length(); ++i)
    {
        UIWidgetBase* w = (*widgets)[i].get();
        if (!w->get_enabled())
            continue;
        GrowByCorners(w, identity, min, max);
        gathered = true;
    }
    // With no enabled widget the answer is the transform's own position, never the unset extremes.
    if (!gathered)
        return Bounds(t->get_position(), Vector3(0.0f, 0.0f, 0.0f));
    return FromMinMax(min, max);
}

OlvexEngine::Bounds UIWidgetMath::LocalWidgetBounds(Transform* relativeTo, Transform* content, bool includeInactive,
                                                    bool includeChildren)
{
    const Bounds empty(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    if (!Alive(relativeTo) || !Alive(content))
        return empty;
    const OlvexEngine::Matrix4x4 m = relativeTo->get_worldToLocalMatrix();
    Vector3 min(kHuge, kHuge, kHuge), max(-kHuge, -kHuge, -kHuge);
    bool gathered = false;
    // Depth first with a managed stack; the root alone may stop at its own widget.
    rt::Ref<FastList<rt::Ref<Transform>>> stack = FastList<rt::Ref<Transform>>::Make();
    stack->Add(rt::Ref<Transform>(content));
    while (stack->count > 0)
    {
        rt::Ref<Transform> node = stack->Pop();
        if (!Alive(node.get()))
            continue;
        const bool isRoot = node.get() == content;
        if (!includeInactive && !UITools::GetActive(node->get_gameObject().get()))
            continue;
        if (!isRoot)
        {
            rt::Ref<UIPanel> panel = node->GetComponent<UIPanel>();
            if (Alive(panel.get()))
            {
                if (!panel->get_enabled())
                    continue;
                if (panel->clippingMode != UIPanel::None)
                {
                    GrowByCorners(panel.get(), m, min, max);
                    gathered = true;
                    continue;
                }
            }
        }
        rt::Ref<UIWidgetBase> w = node->GetComponent<UIWidgetBase>();
        if (Alive(w.get()) && w->get_enabled())
        {
            GrowByCorners(w.get(), m, min, max);
            gathered = true;
            if (isRoot && !includeChildren)
                continue;
        }
        for (int32_t i = node->get_childCount() - 1; i >= 0; --i)
            stack->Add(node->GetChild(i));
    }
    return gathered ? FromMinMax(min, max) : empty;
}
