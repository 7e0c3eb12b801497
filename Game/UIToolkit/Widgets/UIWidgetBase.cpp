// Sections: [Setup] defaults and life cycle; [Look] colour, alpha and visibility; [Shape] corners,
// sides and drawing dimensions; [Size] size, pivot, placement and anchors; [Geometry] rebuilds.
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Game/UIToolkit/Widgets/UIWidgetMath.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Objects/EngineObjectReads.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"

#include <cstring>
#include <string>

namespace
{
using OlvexEngine::Mathf;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;
using OlvexEngine::Color;

// Alpha must be strictly above this to be drawn. The smallest nonzero step of an eight-bit alpha,
// 1/255 or about 0.004, still is.
constexpr float kVisibleAlpha = 0.001f;

// Squared length, compared by the setters with 1e-10, so changes of less than about 0.00001 in
// total are ignored without taking a root.
float Squared4(float a, float b, float c, float d)
{
    return a * a + b * b + c * c + d * d;
}

// Half to even, as the engine's RoundToInt does.
float RoundEven(float v)
{
    return float(Mathf::RoundToInt32(v));
}

[[noreturn]] void NotImplemented(UIWidgetBase* widget, const char* text)
{
    // The name comes from the object's runtime class, so the message names the derived widget and
    // not this base.
    const std::string message = std::string(widget->klass_->Name()) + text;
    rt::ThrowNew<sys::NotImplementedException>(message.c_str());
}
} // namespace

OLX_REGISTER(UIWidgetHooks, "", rt::kGameImageName)
{
    c.sealed();
}

OLX_REGISTER(UIWidgetBase, "", rt::kGameImageName)
{
    // The header orders the members as the panels' pass reads them; this is the stored order.
    c.members_ordered_by_use();
    c.abstract_();
    c.field("colorValue", &UIWidgetBase::colorValue, rt::Public);
    c.field("pivotPoint", &UIWidgetBase::pivotPoint, rt::Public);
    c.field("widthValue", &UIWidgetBase::widthValue, rt::Public);
    c.field("heightValue", &UIWidgetBase::heightValue, rt::Public);
    c.field("depth", &UIWidgetBase::depth, rt::Public);
    c.field("aspectLock", &UIWidgetBase::aspectLock, rt::Public);
    c.field("aspectRatio", &UIWidgetBase::aspectRatio, rt::Public);
    c.ctor(&UIWidgetBase::ctor);
    c.method("Awake", &UIWidgetBase::Awake);
    c.method("OnApplicationPause", &UIWidgetBase::OnApplicationPause);
    c.method("OnDestroy", &UIWidgetBase::OnDestroy);
}

// ---- [Setup] ----

void UIWidgetBase::ctor()
{
    UIAnchoredRect::ctor();
    colorValue = Color(1.0f, 1.0f, 1.0f, 1.0f);
    pivotPoint = MiddleCenter;
    widthValue = 100;
    heightValue = 100;
    aspectRatio = 1.0f;
    geometry = UIMeshBuffer::Make();
    fillsGeometry = true;
    isPlaying = true;
    drawRegion = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    localToPanel = OlvexEngine::Matrix4x4::Identity();
    visibleByAlpha = true;
    visibleByPanel = true;
    inFront = true;
    // No frame has the number -1, so the first ask for alpha or matrix always computes;
    // `InvalidateTree` uses the same value to drop a kept alpha.
    alphaFrame = -1;
    matrixFrame = -1;
}

void UIWidgetBase::Awake()
{
    cachedGameObject = get_gameObject();
    isPlaying = OlvexEngine::Application::get_isPlaying();
}

void UIWidgetBase::OnInitialize()
{
    UIAnchoredRect::OnInitialize();
    DetachFromPanel();
    moved = true;
    rt::Ref<Transform> t = GetCachedTransform();
    // A widget still at the default 100 x 100 with a large scale is taken to carry its size in the
    // scale: (200, 50, 1) has length of about 206 and becomes a 200 x 50 widget at scale 1. An
    // ordinary scale of (1, 1, 1), length 1.73, stays below the limit. The size must be read
    // before the scale is reset.
    if (widthValue == 100 && heightValue == 100 && t->get_localScale().Length() > 8.0f)
    {
        UpgradeLegacyScale();
        t->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    }
    Update(); // anchors can apply at once
}

void UIWidgetBase::UpgradeLegacyScale()
{
    const Vector3 scale = GetCachedTransform()->get_localScale();
    // A mirrored scale still gives a positive size: -50 becomes 50.
    widthValue = Mathf::Abs(Mathf::RoundToInt32(scale.x));
    heightValue = Mathf::Abs(Mathf::RoundToInt32(scale.y));
    UITools::FitWidgetCollider(GetCachedGameObject(), true);
}

void UIWidgetBase::OnApplicationPause(bool paused)
{
    if (!paused)
        MarkChanged();
}

void UIWidgetBase::MarkChanged()
{
    // An inactive widget needs no mark: `EnsurePanel` invalidates it when it joins a panel again.
    if (!UITools::GetActive(this))
        return;
    changed = true;
    // While playing the panel's pass picks the change up; editing tools refill at once.
    if (Alive(panel.get()) && !isPlaying)
    {
        MarkDrawCallDirty();
        MatchPanelLayer();
    }
}

// ---- [Look] ----

void UIWidgetBase::SetColor(Color value)
{
    const Color c = colorValue;
    if (Squared4(value.r - c.r, value.g - c.g, value.b - c.b, value.a - c.a) < 1e-10f)
        return;
    // Only alpha is inherited, so children are invalidated for a new alpha but not for a new red,
    // green or blue.
    const bool alphaChanged = value.a != c.a;
    colorValue = value;
    InvalidateTree(alphaChanged);
}

void UIWidgetBase::SetAlpha(float alpha)
{
    if (colorValue.a == alpha)
        return;
    colorValue.a = alpha;
    InvalidateTree(true);
}

// Computes at most once per frame unless `InvalidateTree` resets the stamp. Children multiply by
// this value, so a parent with many children walks its own chain of parents only once.
float UIWidgetBase::ComputeFinalAlpha(int32_t frame)
{
    if (alphaFrame != frame)
    {
        alphaFrame = frame;
        RefreshFinalAlpha(frame);
    }
    return effectiveAlpha;
}

// Leaves `alphaFrame` alone: after `InvalidateTree` the stamp is still -1, and the next ask
// computes the alpha again.
void UIWidgetBase::RefreshFinalAlpha(int32_t frame)
{
    effectiveAlpha = visibleByAlpha && inFront ? ComputeCumulativeAlpha(frame) : 0.0f;
}

// Lets a caller that already knows the cumulative alpha store it without the walk up the parents.
// An answer already kept for this frame wins.
void UIWidgetBase::KeepFrameAlpha(int32_t frame, float cumulative)
{
    if (alphaFrame == frame)
        return;
    alphaFrame = frame;
    effectiveAlpha = visibleByAlpha && inFront ? cumulative : 0.0f;
}

// Parent's final alpha times own alpha: 0.5 and 0.8 give 0.4, and a hidden parent gives 0. The
// widget's own `visibleByAlpha` must stay out of it, because that flag is decided from this result
// and a faded-out widget could otherwise never return.
float UIWidgetBase::ComputeCumulativeAlpha(int32_t frame)
{
    rt::Ref<UIAnchoredRect> parent = GetParent();
    return Alive(parent.get()) ? parent->ComputeFinalAlpha(frame) * colorValue.a : colorValue.a;
}

void UIWidgetBase::InvalidateTree(bool includeChildren)
{
    changed = true;
    alphaFrame = -1;
    // Without a panel there is nothing to test visibility against; `EnsurePanel` calls this again
    // after joining.
    if (!Alive(panel.get()))
        return;
    // The panel's visibility test is run only when something can hide the widget: its own
    // off-screen option or a clipping panel.
    const bool byPanel =
        hideWhenOffScreen || panel->CountClippingPanels() > 0 ? panel->IsWidgetVisible(this) : true;
    const int32_t frame = OlvexEngine::Time::get_frameCount();
    const bool byAlpha = ComputeCumulativeAlpha(frame) > kVisibleAlpha;
    // The flags must be set before the final alpha is refreshed, since `RefreshFinalAlpha` reads
    // `visibleByAlpha`. Children come last, as their alpha builds on this one.
    SetVisibility(byAlpha, byPanel);
    RefreshFinalAlpha(frame);
    if (includeChildren)
        UIAnchoredRect::InvalidateTree(true);
}

// Marks the widget changed on either switch, so the next rebuild adds its vertices or takes them
// away. Returns whether a flag changed.
bool UIWidgetBase::SetVisibility(bool byAlpha, bool byPanel)
{
    if (visibleByAlpha == byAlpha && visibleByPanel == byPanel)
        return false;
    changed = true;
    visibleByAlpha = byAlpha;
    visibleByPanel = byPanel;
    return true;
}

bool UIWidgetBase::IsVisible()
{
    // Stored flags come first, so a hidden widget costs no question to the engine.
    // `effectiveAlpha` is read as last computed, not brought up to date here.
    if (!visibleByAlpha || !visibleByPanel || !inFront || effectiveAlpha <= kVisibleAlpha)
        return false;
    // UITools::GetActive with the game object the rect already holds: the panel asks this of every
    // widget it writes, and the engine's answer for the object costs a call and a wrapper lookup.
    if (!Alive(this) || !OlvexEngine::EngineObjectReads::GetEnabled(this))
        return false;
    return OlvexEngine::EngineObjectReads::GetActiveInHierarchy(GetCachedGameObject().get());
}

// ---- [Shape] ----

Vector2 UIWidgetBase::GetPivotOffset() const
{
    return UIMathUtil::PivotToOffset(pivotPoint);
}

// Corner relative to the pivot, which sits at the local origin: a centred 100 x 50 widget has
// (-50, -25) below and (50, 25) above.
Vector3 UIWidgetBase::LocalCorner(bool upper)
{
    const Vector2 offset = GetPivotOffset();
    const float x0 = -offset.x * float(widthValue);
    const float y0 = -offset.y * float(heightValue);
    return upper ? Vector3(x0 + float(widthValue), y0 + float(heightValue), 0.0f) : Vector3(x0, y0, 0.0f);
}

UIAnchoredRect::Points& UIWidgetBase::CornerBuffer()
{
    // Made on the first ask: most widgets of a large panel are never asked for their corners.
    if (!cornerBuffer)
        cornerBuffer = rt::NewArray<Vector3>(4);
    return *cornerBuffer;
}

// Order is bottom-left, top-left, top-right, bottom-right. The returned array is the widget's one
// shared buffer, which the next request for corners, sides, size, centre or bounds overwrites, so
// copy out what must outlast it.
rt::Ref<UIAnchoredRect::Points> UIWidgetBase::GetLocalCornerPoints()
{
    CornerBuffer();
    const Vector3 lo = LocalCorner(false);
    const Vector3 hi = LocalCorner(true);
    (*cornerBuffer)[0] = Vector3(lo.x, lo.y, 0.0f);
    (*cornerBuffer)[1] = Vector3(lo.x, hi.y, 0.0f);
    (*cornerBuffer)[2] = Vector3(hi.x, hi.y, 0.0f);
    (*cornerBuffer)[3] = Vector3(hi.x, lo.y, 0.0f);
    return cornerBuffer;
}

// Transforms the shared buffer in place, so the local corners are gone afterwards.
rt::Ref<UIAnchoredRect::Points> UIWidgetBase::GetWorldCornerPoints()
{
    GetLocalCornerPoints();
    rt::Ref<Transform> t = GetCachedTransform();
    for (int32_t i = 0; i < 4; ++i)
        (*cornerBuffer)[i] = t->TransformPoint((*cornerBuffer)[i]);
    return cornerBuffer;
}

// Midpoints in the order left, top, right, bottom, in the space of `relativeTo`, or in world space
// when that is null or destroyed. They share the buffer with the corners.
rt::Ref<UIAnchoredRect::Points> UIWidgetBase::GetSidePoints(Transform* relativeTo)
{
    const Vector3 lo = LocalCorner(false);
    const Vector3 hi = LocalCorner(true);
    const float cx = (lo.x + hi.x) * 0.5f;
    const float cy = (lo.y + hi.y) * 0.5f;
    CornerBuffer();
    (*cornerBuffer)[0] = Vector3(lo.x, cy, 0.0f);
    (*cornerBuffer)[1] = Vector3(cx, hi.y, 0.0f);
    (*cornerBuffer)[2] = Vector3(hi.x, cy, 0.0f);
    (*cornerBuffer)[3] = Vector3(cx, lo.y, 0.0f);
    rt::Ref<Transform> t = GetCachedTransform();
    for (int32_t i = 0; i < 4; ++i)
    {
        Vector3 p = t->TransformPoint((*cornerBuffer)[i]);
        if (Alive(relativeTo))
            p = relativeTo->InverseTransformPoint(p);
        (*cornerBuffer)[i] = p;
    }
    return cornerBuffer;
}

Vector2 UIWidgetBase::GetLocalSize()
{
    rt::Ref<Points> c = GetLocalCornerPoints();
    return Vector2((*c)[2].x - (*c)[0].x, (*c)[2].y - (*c)[0].y);
}

Vector3 UIWidgetBase::GetLocalCenter()
{
    rt::Ref<Points> c = GetLocalCornerPoints();
    return Vector3(((*c)[0].x + (*c)[2].x) * 0.5f, ((*c)[0].y + (*c)[2].y) * 0.5f, 0.0f);
}

Vector3 UIWidgetBase::GetWorldCenter()
{
    return GetCachedTransform()->TransformPoint(GetLocalCenter());
}

Vector4 UIWidgetBase::GetDrawingDimensions()
{
    const Vector3 lo = LocalCorner(false);
    const Vector3 hi = LocalCorner(true);
    const Vector4 r = drawRegion;
    // Exact 0 and 1 return the edge itself, free of interpolation rounding. A centred widget 100
    // wide with a region from 0.25 to 0.75 draws from -25 to 25.
    return Vector4(r.x == 0.0f ? lo.x : Mathf::Lerp(lo.x, hi.x, r.x), r.y == 0.0f ? lo.y : Mathf::Lerp(lo.y, hi.y, r.y),
                   r.z == 1.0f ? hi.x : Mathf::Lerp(lo.x, hi.x, r.z), r.w == 1.0f ? hi.y : Mathf::Lerp(lo.y, hi.y, r.w));
}

void UIWidgetBase::SetDrawRegion(Vector4 value)
{
    const Vector4 r = drawRegion;
    if (Squared4(value.x - r.x, value.y - r.y, value.z - r.z, value.w - r.w) < 1e-10f)
        return;
    drawRegion = value;
    if (fitColliderToRect)
        FitBoxCollider();
    MarkChanged();
}

void UIWidgetBase::SetMaterial(rt::Ref<OlvexEngine::Material>)
{
    // The base class stores no material, texture or shader, so these setters throw; a derived
    // widget that supports one must override its setter.
    NotImplemented(this, UIToolkitTexts::kNoMaterialSetter);
}

void UIWidgetBase::SetMainTexture(rt::Ref<OlvexEngine::Texture>)
{
    NotImplemented(this, UIToolkitTexts::kNoTextureSetter);
}

void UIWidgetBase::SetShader(rt::Ref<OlvexEngine::Shader>)
{
    NotImplemented(this, UIToolkitTexts::kNoShaderSetter);
}

rt::Ref<OlvexEngine::Texture> UIWidgetBase::GetMainTexture()
{
    rt::Ref<OlvexEngine::Material> material = GetMaterial();
    return Alive(material.get()) ? material->get_mainTexture() : nullptr;
}

rt::Ref<OlvexEngine::Shader> UIWidgetBase::GetShader()
{
    rt::Ref<OlvexEngine::Material> material = GetMaterial();
    return Alive(material.get()) ? material->get_shader() : nullptr;
}

// Order inside a panel: depth first, then material, so widgets of equal depth with the same
// material end up side by side. Widgets without a live material come after those with one, and two
// such widgets tie.
int32_t UIWidgetBase::CompareWithinPanel(UIWidgetBase* a, UIWidgetBase* b)
{
    if (a->depth != b->depth)
        return a->depth < b->depth ? -1 : 1;
    rt::Ref<OlvexEngine::Material> ma = a->GetMaterial();
    rt::Ref<OlvexEngine::Material> mb = b->GetMaterial();
    if (ma.get() == mb.get())
        return 0;
    if (!Alive(ma.get()))
        return Alive(mb.get()) ? 1 : 0;
    if (!Alive(mb.get()))
        return -1;
    return ma->GetInstanceID() < mb->GetInstanceID() ? -1 : 1;
}

bool UIWidgetBase::HasBoxCollider()
{
    rt::Ref<GameObject> go = GetCachedGameObject();
    return Alive(go->GetComponent<OlvexEngine::BoxCollider>().get()) ||
           Alive(go->GetComponent<OlvexEngine::BoxCollider2D>().get());
}

void UIWidgetBase::FitBoxCollider()
{
    if (UITools::GetActive(this))
        UITools::FitWidgetCollider(GetCachedGameObject());
}

OlvexEngine::Bounds UIWidgetBase::ComputeBounds()
{
    rt::Ref<Points> c = GetLocalCornerPoints();
    // Starts as a point on the first corner; a box started at the origin would wrongly take the
    // origin in when the pivot lies outside the corners.
    OlvexEngine::Bounds b((*c)[0], Vector3(0.0f, 0.0f, 0.0f));
    for (int32_t i = 1; i < 4; ++i)
        b.GrowToInclude((*c)[i]);
    return b;
}

OlvexEngine::Bounds UIWidgetBase::ComputeBounds(Transform* relativeParent)
{
    if (!Alive(relativeParent))
        return ComputeBounds();
    // The box is aligned to the axes of the given parent, so a rotated widget gets a larger one: a
    // 100 x 100 widget turned by 45 degrees needs about 141 x 141.
    rt::Ref<Points> c = GetWorldCornerPoints();
    const OlvexEngine::Matrix4x4 toLocal = relativeParent->get_worldToLocalMatrix();
    OlvexEngine::Bounds b(toLocal.TransformPointAffine((*c)[0]), Vector3(0.0f, 0.0f, 0.0f));
    for (int32_t i = 1; i < 4; ++i)
        b.GrowToInclude(toLocal.TransformPointAffine((*c)[i]));
    return b;
}

// ---- [Size] ----

void UIWidgetBase::SetWidth(int32_t value)
{
    // The minimum applies before the comparison, so asking for less than the minimum at minimum
    // width does nothing. With `HeightDrives` the width follows from the height and the request is
    // ignored.
    value = value < GetMinWidth() ? GetMinWidth() : value;
    if (value == widthValue || aspectLock == HeightDrives)
        return;
    if (!IsHorizontallyAnchored())
    {
        SetSize(value, heightValue);
        return;
    }
    // An anchored widget takes its size from its anchors, so the edges are moved instead of the
    // size being written; a plain new size would be undone by the next `ApplyAnchors`.
    const int32_t delta = value - widthValue;
    const bool left = anchorLeft->HasTarget(), right = anchorRight->HasTarget();
    if (left && right)
    {
        // The pivot's column decides which edge stays: left pivots move the right edge, right
        // pivots the left edge. Centred ones split an even change, so 100 to 105 has delta 5, even
        // 4 and moves each side by 2. A delta of 1 gives 0 and nothing moves; a delta of -5 shifts
        // down to -6, 3 per side.
        const int32_t column = pivotPoint % 3;
        if (column == 0)
            UIWidgetMath::GrowEdges(this, 0.0f, 0.0f, float(delta), 0.0f);
        else if (column == 2)
            UIWidgetMath::GrowEdges(this, float(-delta), 0.0f, 0.0f, 0.0f);
        else if (const int32_t even = (delta >> 1) << 1; even != 0)
            UIWidgetMath::GrowEdges(this, float(-(even >> 1)), 0.0f, float(even >> 1), 0.0f);
    }
    else if (left)
        UIWidgetMath::GrowEdges(this, 0.0f, 0.0f, float(delta), 0.0f);
    else
        UIWidgetMath::GrowEdges(this, float(-delta), 0.0f, 0.0f, 0.0f);
}

void UIWidgetBase::SetHeight(int32_t value)
{
    // Mirrors `SetWidth` on the vertical axis, with `WidthDrives` as the lock that ignores the
    // request.
    value = value < GetMinHeight() ? GetMinHeight() : value;
    if (value == heightValue || aspectLock == WidthDrives)
        return;
    if (!IsVerticallyAnchored())
    {
        SetSize(widthValue, value);
        return;
    }
    const int32_t delta = value - heightValue;
    const bool bottom = anchorBottom->HasTarget(), top = anchorTop->HasTarget();
    if (bottom && top)
    {
        // Row 0 is the top row of pivots: the top edge stays and the bottom edge moves down by
        // delta. Row 2 keeps the bottom edge, and the middle row splits an even change as the
        // width does.
        const int32_t row = pivotPoint / 3;
        if (row == 0)
            UIWidgetMath::GrowEdges(this, 0.0f, float(-delta), 0.0f, 0.0f);
        else if (row == 2)
            UIWidgetMath::GrowEdges(this, 0.0f, 0.0f, 0.0f, float(delta));
        else if (const int32_t even = (delta >> 1) << 1; even != 0)
            UIWidgetMath::GrowEdges(this, 0.0f, float(-(even >> 1)), 0.0f, float(even >> 1));
    }
    else if (bottom)
        UIWidgetMath::GrowEdges(this, 0.0f, 0.0f, 0.0f, float(delta));
    else
        UIWidgetMath::GrowEdges(this, 0.0f, float(-delta), 0.0f, 0.0f);
}

void UIWidgetBase::SetSize(int32_t width, int32_t height)
{
    if (width == widthValue && height == heightValue)
        return;
    widthValue = width;
    heightValue = height;
    // An unlocked widget records its ratio for a later lock; a locked one overrides one of the
    // sides just written. With ratio 2 and `HeightDrives`, a request for 120 x 150 ends as 300 x
    // 150. The minimum size is applied by `SetWidth` and `SetHeight` before they call, not here.
    if (aspectLock == Unlocked)
        aspectRatio = float(width) / float(height);
    else if (aspectLock == HeightDrives)
        widthValue = Mathf::RoundToInt32(float(height) * aspectRatio);
    else if (aspectLock == WidthDrives)
        heightValue = Mathf::RoundToInt32(float(width) / aspectRatio);
    moved = true;
    if (fitColliderToRect)
        FitBoxCollider();
    MarkChanged();
}

// Leaves the transform where it is, so the drawn rectangle shifts around it; `SetPivot` is the one
// that keeps the rectangle in place.
void UIWidgetBase::SetRawPivot(int32_t pivot)
{
    if (pivotPoint == pivot)
        return;
    pivotPoint = pivot;
    if (fitColliderToRect)
        FitBoxCollider();
    MarkChanged();
}

void UIWidgetBase::SetPivot(int32_t pivot)
{
    if (pivotPoint == pivot)
        return;
    rt::Ref<Transform> t = GetCachedTransform();
    // Copied by value, since the second corner request writes into the same buffer.
    const Vector3 before = (*GetWorldCornerPoints())[0];
    pivotPoint = pivot;
    changed = true;
    const Vector3 after = (*GetWorldCornerPoints())[0];
    const float z = t->get_localPosition().z;
    Vector3 world = t->get_position();
    // Moves the transform by the shift of the bottom-left corner, so the rectangle stays put.
    // Centre to bottom-left on a widget 100 wide at x = 0: the corner goes from -50 to 0, so x
    // becomes -50.
    t->set_position(Vector3(world.x + before.x - after.x, world.y + before.y - after.y, world.z));
    const Vector3 local = t->get_localPosition();
    // A move in world space can alter local z under a rotated parent, so the z read before it is
    // put back while x and y go to whole units.
    t->set_localPosition(Vector3(RoundEven(local.x), RoundEven(local.y), z));
}

void UIWidgetBase::PlaceRect(float x, float y, float width, float height)
{
    const Vector2 offset = GetPivotOffset();
    // The position belongs to the pivot, so it is interpolated across the requested rectangle: x =
    // 10 and width 101 with a centred pivot give 60.5, which is stored as 61.
    const float fx = Mathf::Lerp(x, x + width, offset.x);
    const float fy = Mathf::Lerp(y, y + height, offset.y);
    int32_t finalWidth = Mathf::FloorToInt32(width + 0.5f);
    int32_t finalHeight = Mathf::FloorToInt32(height + 0.5f);
    // A centred pivot needs an even size for both edges to land on whole units: 101 becomes 100,
    // half of which is 50.
    if (offset.x == 0.5f)
        finalWidth = (finalWidth >> 1) << 1;
    if (offset.y == 0.5f)
        finalHeight = (finalHeight >> 1) << 1;
    rt::Ref<Transform> t = GetCachedTransform();
    const float z = t->get_localPosition().z;
    t->set_localPosition(Vector3(Mathf::Floor(fx + 0.5f), Mathf::Floor(fy + 0.5f), z));
    SetWidth(finalWidth < GetMinWidth() ? GetMinWidth() : finalWidth);
    SetHeight(finalHeight < GetMinHeight() ? GetMinHeight() : finalHeight);
    // Runs last, so the anchors take over the requested rectangle, unrounded; anchors left as they
    // were would pull the widget back on their next update.
    if (HasAnyAnchor())
        RealignAnchors(t->get_parent().get(), x, y, x + width, y + height);
}

void UIWidgetBase::ApplyAnchors()
{
    rt::Ref<Transform> t = GetCachedTransform();
    rt::Ref<Transform> parentRef = t->get_parent();
    Transform* parent = parentRef.get();
    const Vector3 pos = t->get_localPosition();
    const Vector2 offset = GetPivotOffset();
    const float w = float(widthValue);
    const float h = float(heightValue);
    float left, right, bottom, top;

    if (HasSingleTransformTarget(parent))
    {
        // With one common target all four edges are offsets from a single point: a target at x =
        // 300 with offsets -50 and 50 gives edges at 250 and 350.
        const Vector3 p = GetAnchorLocalPosition(anchorLeft.get(), parent);
        left = p.x + float(anchorLeft->pixelOffset);
        bottom = p.y + float(anchorBottom->pixelOffset);
        right = p.x + float(anchorRight->pixelOffset);
        top = p.y + float(anchorTop->pixelOffset);
        // A target with negative z lies behind the view, so a widget that hides off screen counts
        // as not in front and its final alpha becomes 0.
        inFront = !hideWhenOffScreen || p.z >= 0.0f;
    }
    else
    {
        inFront = true;
        // The edges where the widget stands now, handed along with each anchor so that an edge has
        // its present place to fall back on.
        const float freeLeft = pos.x - offset.x * w;
        const float freeBottom = pos.y - offset.y * h;
        left = AnchoredEdge(anchorLeft.get(), parent, true, freeLeft);
        right = AnchoredEdge(anchorRight.get(), parent, true, freeLeft + w);
        bottom = AnchoredEdge(anchorBottom.get(), parent, false, freeBottom);
        top = AnchoredEdge(anchorTop.get(), parent, false, freeBottom + h);
    }

    const Vector3 newPos(RoundEven(Mathf::Lerp(left, right, offset.x)), RoundEven(Mathf::Lerp(bottom, top, offset.y)),
                         pos.z);
    int32_t newWidth = Mathf::FloorToInt32(right - left + 0.5f);
    int32_t newHeight = Mathf::FloorToInt32(top - bottom + 0.5f);
    // A stored ratio of 0 would divide by zero, so the size then follows the anchors alone.
    if (aspectLock != Unlocked && aspectRatio != 0.0f)
    {
        if (aspectLock == HeightDrives)
            newWidth = Mathf::RoundToInt32(float(newHeight) * aspectRatio);
        else
            newHeight = Mathf::RoundToInt32(float(newWidth) / aspectRatio);
    }
    // Clamped after the aspect ratio, so the minimum size wins over the ratio.
    newWidth = newWidth < GetMinWidth() ? GetMinWidth() : newWidth;
    newHeight = newHeight < GetMinHeight() ? GetMinHeight() : newHeight;
    const float dx = pos.x - newPos.x, dy = pos.y - newPos.y, dz = pos.z - newPos.z;
    // The limit is a squared distance, about 0.03 units. Skipping smaller differences keeps a
    // settled widget from writing its transform every frame and so being reported as changed.
    if (dx * dx + dy * dy + dz * dz > 0.001f)
    {
        t->set_localPosition(newPos);
        if (inFront)
            changed = true;
    }
    if (newWidth != widthValue || newHeight != heightValue)
    {
        // Written directly, because `SetWidth` and `SetHeight` would move the anchors of an
        // anchored widget again. A widget that is not in front takes the new size but is not
        // marked for a refill.
        widthValue = newWidth;
        heightValue = newHeight;
        if (inFront)
            changed = true;
        // Taps land where the widget is drawn, not where it was before its anchors moved.
        if (fitColliderToRect)
            FitBoxCollider();
    }
}

void UIWidgetBase::SnapToPixels()
{
    rt::Ref<Transform> t = GetCachedTransform();
    const Vector3 p = t->get_localPosition();
    t->set_localPosition(Vector3(RoundEven(p.x), RoundEven(p.y), RoundEven(p.z)));
    const Vector3 s = t->get_localScale();
    // Scale shrinks to 1 but keeps its mirroring in x and y: (-0.98, 1.2, 3) becomes (-1, 1, 1).
    t->set_localScale(Vector3(s.x < 0.0f ? -1.0f : 1.0f, s.y < 0.0f ? -1.0f : 1.0f, 1.0f));
}

// ---- [Geometry] ----

void UIWidgetBase::RefreshMatrix(int32_t frame)
{
    // One refresh per frame is enough; `UpdateTransformState` sets the same stamp when it has
    // already computed the matrix in this frame.
    if (matrixFrame == frame)
        return;
    matrixFrame = frame;
    const Matrix4x4 localToWorld = GetCachedTransform()->get_localToWorldMatrix();
    if (!Alive(panel.get()))
    {
        localToPanel = localToWorld;
        panelMatrixStamp = 0;
        return;
    }
    // A recoloured widget that stands still keeps its product: the same inputs give the same bits.
    if (panelMatrixStamp == panel->worldToPanelStamp &&
        std::memcmp(&localToWorld, &panelMatrixSource, sizeof(Matrix4x4)) == 0)
        return;
    SetPanelMatrix(localToWorld);
}

// Reads right to left: widget to world, then world to panel. Product, source and stamp must be
// written together, as `RefreshMatrix` reuses the product when the other two match. Needs a live
// panel.
void UIWidgetBase::SetPanelMatrix(const Matrix4x4& localToWorld)
{
    localToPanel = panel->worldToPanel * localToWorld;
    panelMatrixSource = localToWorld;
    panelMatrixStamp = panel->worldToPanelStamp;
}

// Returns true when the panel has to rewrite what it draws for this widget: new, moved or removed
// vertices.
bool UIWidgetBase::RebuildGeometry(int32_t frame)
{
    const float alpha = ComputeFinalAlpha(frame);
    // Catches a fade further up the tree, which alters the final alpha without marking this
    // widget, while the alpha is baked into the vertex colours.
    if (visibleByAlpha && alpha != lastFinalAlpha)
        changed = true;
    lastFinalAlpha = alpha;
    if (changed)
    {
        // Cleared before the fill, so a change marked while filling survives until the next pass.
        changed = false;
        drawnFillCurrent = false;
        if (visibleByAlpha && alpha > kVisibleAlpha && Alive(GetShader().get()))
        {
            // Read before the clear: a fill that now yields nothing must still report true if
            // there were vertices, so the panel drops the old ones.
            const bool hadVertices = geometry->HasVertices();
            // The cheap colour-only refill is tried first and leaves the lists in place; only when
            // it declines are they emptied and filled.
            if (fillsGeometry && !RefillColours())
            {
                geometry->Clear();
                FillGeometry(geometry->vertices.get(), geometry->uvs.get(), geometry->colors.get());
            }
            if (geometry->HasVertices())
            {
                RefreshMatrix(frame);
                geometry->TransformVertices(localToPanel);
                moved = false;
                return true;
            }
            return hadVertices;
        }
        if (geometry->HasVertices())
        {
            // A widget that became invisible gives up its vertices once and reports it; later
            // passes find none and return false.
            if (fillsGeometry)
                geometry->Clear();
            moved = false;
            return true;
        }
    }
    else if (moved && geometry->HasVertices())
    {
        // Moved but otherwise unchanged: the existing vertices only get a new matrix and no fill
        // runs.
        RefreshMatrix(frame);
        geometry->TransformVertices(localToPanel);
        moved = false;
        return true;
    }
    moved = false;
    return false;
}

void UIWidgetBase::WriteGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols,
                                 FastList<Vector3>* normals, FastList<Vector4>* tangents)
{
    geometry->WriteToBuffers(verts, uvs, cols, normals, tangents);
}

// ---- [Panel] ----

rt::Ref<UIPanel> UIWidgetBase::EnsurePanel(bool buildRoot)
{
    // A widget joins only once started, enabled and active, and while it has no live panel, so
    // repeated calls are cheap. The result is null when no panel was found.
    if (started && !Alive(panel.get()) && get_enabled() && UITools::GetActive(GetCachedGameObject().get()))
    {
        panel = UIPanel::FindForTransform(GetCachedTransform().get(), buildRoot, GetCachedGameObject()->get_layer());
        if (Alive(panel.get()))
        {
            // The parent found earlier may differ under the new panel, so it is looked up again.
            // `panel` must be set before `InvalidateTree`, which does little without one.
            parentResolved = false;
            panel->InsertWidget(rt::Ref<UIWidgetBase>(this));
            MatchPanelLayer();
            InvalidateTree(true);
        }
    }
    return panel;
}

void UIWidgetBase::RejoinPanel()
{
    DetachFromPanel();
    EnsurePanel(false);
}

// May be called repeatedly: without a live panel it only drops the draw call reference.
void UIWidgetBase::DetachFromPanel()
{
    if (Alive(panel.get()))
    {
        panel->DetachWidget(rt::Ref<UIWidgetBase>(this));
        panel = nullptr;
    }
    drawCall = nullptr;
}

void UIWidgetBase::MatchPanelLayer()
{
    // Needs a live panel, as callers check beforehand. The object is moved to the panel's layer
    // after a warning that names it.
    const int32_t layer = panel->GetCachedGameObject()->get_layer();
    rt::Ref<GameObject> go = GetCachedGameObject();
    if (go->get_layer() == layer)
        return;
    const std::string name = go->get_name() ? rt::StringToUtf8(go->get_name().get()) : std::string();
    OlvexEngine::Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(UIToolkitTexts::kLayerMismatch + name)),
                                   rt::Ref<OlvexEngine::Object>(this));
    go->set_layer(layer);
}

void UIWidgetBase::MarkDrawCallDirty()
{
    // Without a draw call there is nothing to mark; a visible widget with vertices then makes sure
    // it belongs to a panel.
    if (Alive(drawCall.get()))
        drawCall->dirty = true;
    else if (IsVisible() && HasVertices())
        EnsurePanel();
}

// Returns whether the panel should rebuild this widget. A widget already marked moved skips the
// matrix test, and a panel of static widgets leaves transform changes unnoticed.
bool UIWidgetBase::UpdateTransformState(int32_t frame)
{
    if (!moved && !panel->staticWidgets)
    {
        // One matrix fetch serves both the panel-space matrix and the corner test.
        Matrix4x4 localToWorld;
        if (OlvexEngine::EngineObjectReads::TakeHasChanged(GetCachedTransform().get(), localToWorld))
        {
            const Matrix4x4& worldToPanel = panel->worldToPanel;
            SetPanelMatrix(localToWorld);
            // Stamps the matrix just computed, so `RefreshMatrix` in the same frame does not fetch
            // it again.
            matrixFrame = frame;
            // Corners are compared in panel space, so a widget carried along by its panel stays
            // equal although its world matrix changed.
            const Vector3 lower = worldToPanel.TransformPoint(localToWorld.TransformPointAffine(LocalCorner(false)));
            const Vector3 upper = worldToPanel.TransformPoint(localToWorld.TransformPointAffine(LocalCorner(true)));
            auto far = [](Vector3 a, Vector3 b) {
                const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
                // Squared distance, so the limit is 0.001 units.
                return x * x + y * y + z * z > 1e-6f;
            };
            if (far(lower, lastLowerCorner) || far(upper, lastUpperCorner))
            {
                // The remembered corners advance only together with a reported move, so slow drift
                // adds up: at 0.0004 per frame the third frame reaches 0.0012 and counts.
                moved = true;
                lastLowerCorner = lower;
                lastUpperCorner = upper;
            }
        }
    }
    if (!moved)
        return changed;
    // Runs for any move as well as for a new size, since both set `moved`.
    if (SizeChangedCallback* sizeChanged = GetOnSizeChanged())
        sizeChanged->Invoke();
    return true;
}

UIWidgetHooks& UIWidgetBase::Hooks()
{
    if (!hooks)
        hooks = rt::New<UIWidgetHooks>();
    return *hooks;
}

void UIWidgetBase::SetOnSizeChanged(rt::Ref<SizeChangedCallback> callback)
{
    // Clearing a callback that was never set creates no hooks object, so widgets without callbacks
    // do not pay for one. The two setters below follow the same rule.
    if (callback || hooks)
        Hooks().onSizeChanged = callback;
}

void UIWidgetBase::SetOnGeometryFilled(rt::Ref<PostFillCallback> callback)
{
    if (callback || hooks)
        Hooks().onGeometryFilled = callback;
}

void UIWidgetBase::SetHitTest(rt::Ref<HitTestCallback> callback)
{
    if (callback || hooks)
        Hooks().hitTest = callback;
}

void UIWidgetBase::SetOnDrawCallRender(rt::Ref<UIDrawCall::RenderCallback> callback)
{
    const rt::Ref<UIDrawCall::RenderCallback> current = GetOnDrawCallRender();
    if (current.get() == callback.get())
        return;
    // The old callback must leave the draw call before the stored one is replaced, or it could no
    // longer be found for removal. The early return above keeps the same callback from being added
    // twice.
    if (Alive(drawCall.get()) && drawCall->onRenderCallback && current)
        drawCall->onRenderCallback = rt::Remove(drawCall->onRenderCallback.get(), current.get());
    Hooks().onDrawCallRender = callback;
    if (Alive(drawCall.get()))
    {
        drawCall->onRenderCallback = rt::Combine(drawCall->onRenderCallback.get(), callback.get());
        drawCall->callbackOrderChanged = true;
    }
}

void UIWidgetBase::SetDepth(int32_t value)
{
    if (depth == value)
        return;
    // Held in a local, so the way back in does not depend on what detaching does to `panel`. The
    // depth changes only while the widget is out, because the panel places it by depth on
    // insertion.
    rt::Ref<UIPanel> owner = panel;
    if (Alive(owner.get()))
        owner->DetachWidget(rt::Ref<UIWidgetBase>(this));
    depth = value;
    if (Alive(owner.get()))
    {
        owner->InsertWidget(rt::Ref<UIWidgetBase>(this));
        // Outside play the panel is sorted and flagged for a rebuild at once, in line with how
        // `MarkChanged` treats editing.
        if (!isPlaying)
        {
            owner->ResortWidgets();
            owner->rebuildPending = true;
        }
    }
}

int32_t UIWidgetBase::GetRaycastDepth()
{
    if (!Alive(panel.get()))
        EnsurePanel();
    // Panel depth outweighs widget depth: depth 5 on a panel of depth 2 gives 2005. The order by
    // panel holds while widget depths span less than 1000.
    return Alive(panel.get()) ? depth + panel->depth * 1000 : depth;
}

int32_t UIWidgetBase::CompareFull(UIWidgetBase* a, UIWidgetBase* b)
{
    const int32_t byPanel = UIPanel::CompareDepth(a->panel.get(), b->panel.get());
    return byPanel != 0 ? byPanel : CompareWithinPanel(a, b);
}

void UIWidgetBase::OnDisable()
{
    DetachFromPanel();
    UIAnchoredRect::OnDisable();
}

void UIWidgetBase::OnDestroy()
{
    DetachFromPanel();
}

void UIWidgetBase::OnParentChanged()
{
    UIAnchoredRect::OnParentChanged();
    if (!Alive(panel.get()))
        return;
    // Only a lookup: joining (and building a root when no panel is above any more) is EnsurePanel's.
    rt::Ref<UIPanel> now = UIPanel::FindForTransform(GetCachedTransform().get());
    // A move within the same panel keeps the membership and the draw call; only a different or
    // absent panel leads to leaving and joining.
    if (now.get() != panel.get())
    {
        DetachFromPanel();
        EnsurePanel();
    }
}

void UIWidgetBase::OnFrameUpdate()
{
    // Asked every frame, which brings back widgets that a setter took out of their panel.
    if (!Alive(panel.get()))
        EnsurePanel();
}
