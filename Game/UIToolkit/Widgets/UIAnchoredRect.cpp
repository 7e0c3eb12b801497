// Anchor sides, the rect's parent tree and the once-per-frame anchor pass in dependency order.
#include "Game/UIToolkit/Widgets/UIAnchoredRect.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Core/ListSlots.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"

namespace
{
using OlvexEngine::Mathf;
using OlvexEngine::Vector3;

// Linear interpolation with the fraction clamped to 0..1.
float ClampedLerp(float a, float b, float t)
{
    // A fraction of 1.5 counts as 1, so the result stays between the two ends.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + (b - a) * t;
}

// Halves round upwards, not away from zero: 2.5 gives 3, but -2.5 gives -2.
int32_t RoundOffset(float value)
{
    return Mathf::FloorToInt32(value + 0.5f);
}
} // namespace

// `targetLookup` is not registered; `CacheAnchors` derives it from `targetTransform`.
OLX_REGISTER(UIAnchorSide, "", rt::kGameImageName)
{
    c.field("targetTransform", &UIAnchorSide::targetTransform, rt::Public);
    c.field("fraction", &UIAnchorSide::fraction, rt::Public);
    c.field("pixelOffset", &UIAnchorSide::pixelOffset, rt::Public);
}

OLX_REGISTER(UIAnchoredRect, "", rt::kGameImageName)
{
    // The header orders the members as the panels' pass reads them; this is the stored order.
    c.members_ordered_by_use();
    c.abstract_();
    c.field("anchorLeft", &UIAnchoredRect::anchorLeft, rt::Public);
    c.field("anchorRight", &UIAnchoredRect::anchorRight, rt::Public);
    c.field("anchorBottom", &UIAnchoredRect::anchorBottom, rt::Public);
    c.field("anchorTop", &UIAnchoredRect::anchorTop, rt::Public);
    c.field("anchorUpdateMode", &UIAnchoredRect::anchorUpdateMode, rt::Public);
    c.ctor(&UIAnchoredRect::ctor);
    // The engine and the root scalers' broadcast call these by name.
    c.method("Start", &UIAnchoredRect::Start);
    c.method("Update", &UIAnchoredRect::Update);
    c.method("OnEnable", &UIAnchoredRect::OnEnable);
    c.method("OnDisable", &UIAnchoredRect::OnDisable);
    c.method("RefreshAnchors", &UIAnchoredRect::RefreshAnchors);
}

// ---- Sides ----

rt::Ref<UIAnchorSide> UIAnchorSide::Make(float fraction)
{
    rt::Ref<UIAnchorSide> side = rt::New<UIAnchorSide>();
    side->fraction = fraction;
    return side;
}

UIAnchoredRect* UIAnchorSide::TargetRect() const
{
    return rt::As<UIAnchoredRect>(targetLookup.get());
}

OlvexEngine::Camera* UIAnchorSide::TargetCamera() const
{
    return rt::As<OlvexEngine::Camera>(targetLookup.get());
}

void UIAnchorSide::SetTargetRect(rt::Ref<UIAnchoredRect> rect)
{
    // Replaces whatever the slot held, so passing null also clears a camera left by an earlier
    // caching.
    targetLookup = rt::Ref<rt::Object>(rect.get());
}

void UIAnchorSide::SetTargetCamera(rt::Ref<OlvexEngine::Camera> camera)
{
    targetLookup = rt::Ref<rt::Object>(camera.get());
}

bool UIAnchorSide::HasTarget() const
{
    return Alive(targetTransform.get());
}

void UIAnchorSide::Assign(float newFraction, float offset)
{
    fraction = newFraction;
    pixelOffset = RoundOffset(offset);
}

void UIAnchorSide::Assign(rt::Ref<Transform> target, float newFraction, float offset)
{
    targetTransform = target;
    // Only the transform changes here. `targetLookup` keeps describing the former target until
    // `CacheAnchors` runs.
    Assign(newFraction, offset);
}

void UIAnchorSide::PickNearest(float rel0, float rel1, float rel2, float abs0, float abs1, float abs2)
{
    // Distances are compared without sign, but the signed value is stored: 12, -3 and 40 pick the
    // second pair with an offset of -3.
    const float a0 = Mathf::Abs(abs0);
    const float a1 = Mathf::Abs(abs1);
    const float a2 = Mathf::Abs(abs2);
    if (a0 < a1 && a0 < a2)
        Assign(rel0, abs0);
    else if (a1 < a0 && a1 < a2)
        Assign(rel1, abs1);
    else
        Assign(rel2, abs2);
}

void UIAnchorSide::RecomputeHorizontalOffset(Transform* parent, float localX)
{
    RecomputeOffset(parent, localX, 0);
}

void UIAnchorSide::RecomputeVerticalOffset(Transform* parent, float localY)
{
    RecomputeOffset(parent, localY, 1);
}

// Axis 0 interpolates x between the left and right side points, axis 1 y between bottom and top.
void UIAnchorSide::RecomputeOffset(Transform* parent, float local, int32_t axis)
{
    // Solves the placement in `AnchoredEdge` for the offset: with side points at 0 and 200, a
    // fraction of 0.5 and an edge at 130, the offset becomes 30.
    if (UIAnchoredRect* rect = TargetRect(); Alive(rect))
    {
        rt::Ref<rt::Array<Vector3>> s = rect->GetSidePoints(parent);
        // Side points come in the order left, top, right, bottom, so the horizontal axis reads 0
        // and 2 and the vertical axis 3 and 1.
        const float low = axis == 0 ? (*s)[0].x : (*s)[3].y;
        const float high = axis == 0 ? (*s)[2].x : (*s)[1].y;
        pixelOffset = RoundOffset(local - ClampedLerp(low, high, fraction));
        return;
    }
    // A free side ends here with an exception, which is why `RealignAnchors` tests `HasTarget`
    // before each call.
    if (!targetTransform)
        rt::ThrowNullReference();
    Vector3 p = targetTransform->get_position();
    // Without a live parent the position stays in world space, and `local` must be given in that
    // space too.
    if (Alive(parent))
        p = parent->InverseTransformPoint(p);
    pixelOffset = RoundOffset(local - (axis == 0 ? p.x : p.y));
}

rt::Ref<rt::Array<Vector3>> UIAnchorSide::GetTargetSides(Transform* relativeTo)
{
    if (!HasTarget())
        return nullptr;
    // A rect on the target takes precedence over a camera on it. The array may be the shared
    // `sideBuffer`, so read it before asking another rect for its points.
    if (UIAnchoredRect* rect = TargetRect(); Alive(rect))
        return rect->GetSidePoints(relativeTo);
    // This is a camera on the target object itself, unlike `TargetCamera`, which is the one for
    // the target's layer.
    if (rt::Ref<OlvexEngine::Camera> cam = targetTransform->GetComponent<OlvexEngine::Camera>(); Alive(cam.get()))
        return UITools::CameraFrameSides(cam, rt::Ref<Transform>(relativeTo));
    return nullptr;
}

// ---- The rect ----

void UIAnchoredRect::ctor()
{
    // Left and bottom start at fraction 0, right and top at 1, so with zero offsets the four edges
    // match those of a target rect.
    anchorLeft = UIAnchorSide::Make(0.0f);
    anchorRight = UIAnchorSide::Make(1.0f);
    anchorBottom = UIAnchorSide::Make(0.0f);
    anchorTop = UIAnchorSide::Make(1.0f);
    anchorUpdateMode = EveryFrame;
    changed = true;
    // Makes the first `Update` run an anchor pass in every update mode.
    anchorsPending = true;
    lastAnchorFrame = -1;
    effectiveAlpha = 1.0f;
}

bool UIAnchoredRect::IsHorizontallyAnchored() const
{
    return anchorLeft->HasTarget() || anchorRight->HasTarget();
}

bool UIAnchoredRect::IsVerticallyAnchored() const
{
    return anchorBottom->HasTarget() || anchorTop->HasTarget();
}

bool UIAnchoredRect::IsFullyAnchored() const
{
    return anchorLeft->HasTarget() && anchorRight->HasTarget() && anchorBottom->HasTarget() &&
           anchorTop->HasTarget();
}

bool UIAnchoredRect::HasAnyAnchor()
{
    return (anchorLeft->HasTarget() || anchorBottom->HasTarget() || anchorRight->HasTarget() ||
            anchorTop->HasTarget()) &&
           AcceptsAnchors();
}

rt::Ref<UIAnchoredRect> UIAnchoredRect::FindParentRect()
{
    // The search starts at the parent transform so that the rect does not find itself.
    rt::Ref<Transform> parent = GetCachedTransform()->get_parent();
    if (!Alive(parent.get()))
        return nullptr;
    return UITools::FindComponentUpwardFrom<UIAnchoredRect>(parent.get());
}

rt::Ref<UIAnchoredRect> UIAnchoredRect::GetParent()
{
    if (!parentResolved)
    {
        // The flag, not the pointer, says that the search was done, so a rect with no parent is
        // not searched for again on every call.
        parentResolved = true;
        cachedParent = FindParentRect();
    }
    return cachedParent;
}

rt::Ref<UIRootScaler> UIAnchoredRect::GetRoot()
{
    // Climbs until a rect has no live parent, resolving parents on the way. The result is stored
    // on that top rect, so it is the top rect's `rootResolved` that must be cleared to force a new
    // search.
    UIAnchoredRect* top = this;
    for (rt::Ref<UIAnchoredRect> up = top->GetParent(); Alive(up.get()); up = top->GetParent())
        top = up.get();
    if (!top->rootResolved)
    {
        top->rootResolved = true;
        top->cachedRoot = UITools::FindComponentUpwardFrom<UIRootScaler>(top->GetCachedTransform().get());
    }
    return top->cachedRoot;
}

rt::Ref<OlvexEngine::Camera> UIAnchoredRect::GetAnchorCamera()
{
    if (!anchorsCached)
        CacheAnchors();
    return anchorCamera;
}

float UIAnchoredRect::GetCameraRayDistance()
{
    rt::Ref<OlvexEngine::Camera> cam = GetAnchorCamera();
    if (!Alive(cam.get()))
        return 0.0f;
    if (!cam->get_orthographic())
    {
        rt::Ref<Transform> t = GetCachedTransform();
        rt::Ref<Transform> eye = cam->get_transform();
        // The plane passes through the rect's position with the rect's own backward axis as its
        // normal, so a tilted rect is met where it really lies on the view axis.
        const OlvexEngine::Plane plane(t->get_rotation() * Vector3(0.0f, 0.0f, -1.0f), t->get_position());
        const OlvexEngine::Ray ray(eye->get_position(), eye->get_rotation() * Vector3(0.0f, 0.0f, 1.0f));
        float distance = 0.0f;
        if (plane.IntersectRay(ray, distance))
            return distance;
    }
    // Also reached by a perspective camera whose forward ray misses the plane. Clip planes at 1
    // and 101 give 51.
    return Mathf::Lerp(cam->get_nearClipPlane(), cam->get_farClipPlane(), 0.5f);
}

OlvexEngine::Vector3 UIAnchoredRect::GetAnchorLocalPosition(UIAnchorSide* side, Transform* relativeTo)
{
    rt::Ref<OlvexEngine::Camera> cam = GetAnchorCamera();
    OlvexEngine::Camera* sideCam = side->TargetCamera();
    // `TargetCamera` is also null when the lookup holds a rect, so this path serves targets
    // without one.
    if (!Alive(cam.get()) || !Alive(sideCam))
        return GetCachedTransform()->get_localPosition();
    Vector3 v = sideCam->WorldToViewportPoint(side->targetTransform->get_position());
    const OlvexEngine::Rect view = sideCam->get_rect();
    // Maps the position inside the target camera's view to the part of the screen that view
    // covers: 0.5 in a view starting at 0.5 with width 0.5 becomes 0.75. The depth in `z` is
    // passed on unchanged.
    v.x = v.x * view.width + view.x;
    v.y = v.y * view.height + view.y;
    Vector3 p = cam->ViewportToWorldPoint(v);
    if (Alive(relativeTo))
        p = relativeTo->InverseTransformPoint(p);
    // Rounded after the change of space, so the whole numbers are in `relativeTo`'s units; `z`
    // keeps its fraction.
    p.x = Mathf::Floor(p.x + 0.5f);
    p.y = Mathf::Floor(p.y + 0.5f);
    return p;
}

float UIAnchoredRect::AnchoredEdge(UIAnchorSide* side, Transform* parent, bool horizontal, float freeValue)
{
    if (!side->HasTarget())
        return freeValue;
    if (rt::Ref<Points> s = side->GetTargetSides(parent))
    {
        const float low = horizontal ? (*s)[0].x : (*s)[3].y;
        const float high = horizontal ? (*s)[2].x : (*s)[1].y;
        // Side points at 0 and 200, a fraction of 0.5 and an offset of 30 put the edge at 130.
        return low + (high - low) * side->fraction + float(side->pixelOffset);
    }
    // A target without side points is a single point, so the fraction plays no part here.
    const Vector3 p = GetAnchorLocalPosition(side, parent);
    return (horizontal ? p.x : p.y) + float(side->pixelOffset);
}

bool UIAnchoredRect::HasSingleTransformTarget(Transform* parent)
{
    Transform* common = anchorLeft->targetTransform.get();
    // Testing `HasTarget` on the left side is enough, because the other three must hold the very
    // same transform. The side points are asked for last, only once all four agree.
    return anchorLeft->HasTarget() && anchorRight->targetTransform.get() == common &&
           anchorBottom->targetTransform.get() == common && anchorTop->targetTransform.get() == common &&
           !anchorLeft->GetTargetSides(parent);
}

void UIAnchoredRect::RealignAnchors(Transform* parent, float left, float bottom, float right, float top)
{
    // Sides without a target are passed over and keep their offsets. The edges must be in the
    // space of the same `parent`, or the offsets would mix two spaces.
    if (anchorLeft->HasTarget())
        anchorLeft->RecomputeHorizontalOffset(parent, left);
    if (anchorRight->HasTarget())
        anchorRight->RecomputeHorizontalOffset(parent, right);
    if (anchorBottom->HasTarget())
        anchorBottom->RecomputeVerticalOffset(parent, bottom);
    if (anchorTop->HasTarget())
        anchorTop->RecomputeVerticalOffset(parent, top);
}

void UIAnchoredRect::RefreshAnchors()
{
    // A rect in `OnceAtStart` mode is not placed here; it waits for the `Update` that finds
    // `anchorsPending` set.
    if (HasAnyAnchor() && anchorUpdateMode != OnceAtStart)
        ApplyAnchors();
}

void UIAnchoredRect::SetAnchorTarget(rt::Ref<Transform> t)
{
    for (UIAnchorSide* side : {anchorLeft.get(), anchorRight.get(), anchorBottom.get(), anchorTop.get()})
        side->targetTransform = t;
    // Must come between the new targets and the refresh, or `AnchoredEdge` would measure the rect
    // cached for the old target. With a null target all sides become free and the refresh does
    // nothing.
    CacheAnchors();
    RefreshAnchors();
}

void UIAnchoredRect::SetAnchorTarget(rt::Ref<GameObject> go)
{
    // A null or destroyed object frees all four sides.
    SetAnchorTarget(Alive(go.get()) ? go->get_transform() : rt::Ref<Transform>());
}

void UIAnchoredRect::SetAnchorTarget(rt::Ref<GameObject> go, int32_t left, int32_t bottom, int32_t right,
                                     int32_t top)
{
    const rt::Ref<Transform> t = Alive(go.get()) ? go->get_transform() : rt::Ref<Transform>();
    // Each offset counts from the matching edge of the target: left 10 and right -10 inset the
    // rect by 10 on both sides.
    anchorLeft->Assign(t, 0.0f, float(left));
    anchorRight->Assign(t, 1.0f, float(right));
    anchorBottom->Assign(t, 0.0f, float(bottom));
    anchorTop->Assign(t, 1.0f, float(top));
    CacheAnchors();
    RefreshAnchors();
}

void UIAnchoredRect::CacheAnchors()
{
    anchorsCached = true;
    // All rect lookups are renewed first, which also wipes old cameras from the slots;
    // `ResolveSideCamera` below then fills only those without a live rect.
    for (UIAnchorSide* side : {anchorLeft.get(), anchorBottom.get(), anchorRight.get(), anchorTop.get()})
        side->SetTargetRect(side->HasTarget() ? side->targetTransform->GetComponent<UIAnchoredRect>()
                                              : rt::Ref<UIAnchoredRect>());
    anchorCamera = UITools::LayerCamera(GetCachedGameObject()->get_layer());
    for (UIAnchorSide* side : {anchorLeft.get(), anchorBottom.get(), anchorRight.get(), anchorTop.get()})
        ResolveSideCamera(side);
    // Even a rect that does not update every frame must apply its anchors once more after a new
    // lookup.
    anchorsPending = true;
}

void UIAnchoredRect::RecacheAndRefreshAnchors()
{
    CacheAnchors();
    RefreshAnchors();
}

void UIAnchoredRect::ResolveSideCamera(UIAnchorSide* side)
{
    // A rect found stays in the lookup; otherwise it takes the camera (or null).
    if (side->HasTarget() && !Alive(side->TargetRect()))
        side->SetTargetCamera(UITools::LayerCamera(side->targetTransform->get_gameObject()->get_layer()));
}

void UIAnchoredRect::AddChildRect(UIAnchoredRect* child)
{
    // Made with the first child: most rects (every sprite of a large panel) never have one.
    if (!childRects)
        childRects = RectList::Make();
    // Empty slots are closed before the append, so the slot noted next is counted in the compacted
    // list.
    if (childHoles)
    {
        listslots::CloseHoles(*childRects);
        childHoles = false;
    }
    // Taken before the append, when the count is still the index the child will get: with three
    // entries it is 3.
    child->childSlot = childRects->count;
    childRects->Add(rt::Ref<UIAnchoredRect>(child));
}

void UIAnchoredRect::RemoveChildRect(UIAnchoredRect* child)
{
    if (!childRects)
        return;
    // The slot is emptied rather than removed, so loops over `childRects` must expect null
    // entries. A child not in the list is ignored.
    if (const int32_t at = listslots::SlotOf(*childRects, child, &UIAnchoredRect::childSlot); at >= 0)
        childHoles = listslots::Vacate(*childRects, at, childHoles);
}

void UIAnchoredRect::InvalidateTree(bool includeChildren)
{
    changed = true;
    if (!includeChildren)
        return;
    // Skips the slots that departed children left empty; a rect that never had a child has no list
    // at all.
    for (int32_t i = 0; childRects && i < childRects->count; ++i)
        if (UIAnchoredRect* child = (*childRects->buffer)[i].get())
            child->InvalidateTree(true);
}

rt::Ref<rt::Array<OlvexEngine::Vector3>> UIAnchoredRect::GetSidePoints(Transform* relativeTo)
{
    if (rt::Ref<OlvexEngine::Camera> cam = GetAnchorCamera(); Alive(cam.get()))
        return UITools::CameraFrameSides(cam, GetCameraRayDistance(), rt::Ref<Transform>(relativeTo));
    // One static buffer serves all rects without a camera, so the next such call overwrites these
    // points.
    if (!sideBuffer)
        sideBuffer = rt::NewArray<Vector3>(4);
    Vector3 p = GetCachedTransform()->get_position();
    if (Alive(relativeTo))
        p = relativeTo->InverseTransformPoint(p);
    // With no camera the rect shrinks to one point, and every fraction between its sides gives the
    // same position.
    for (int32_t i = 0; i < 4; ++i)
        (*sideBuffer)[i] = p;
    return sideBuffer;
}

void UIAnchoredRect::OnEnable()
{
    // Lifts the once-per-frame mark, so a rect enabled again within a frame can still run its pass
    // in that frame.
    lastAnchorFrame = -1;
    if (anchorUpdateMode == WhenEnabled)
    {
        // In this mode each enabling looks up targets and cameras afresh and asks for one more
        // pass.
        anchorsCached = false;
        anchorsPending = true;
    }
    // Before `Start` has run this is left to `Start`; doing it in both places would add the rect
    // to its parent's list twice.
    if (started)
        OnInitialize();
    // Repeated because `OnInitialize` can be overridden and may have led to an update that set the
    // mark.
    lastAnchorFrame = -1;
}

void UIAnchoredRect::OnInitialize()
{
    changed = true;
    rootResolved = false;
    // Cleared before `GetParent`, which would otherwise return the parent cached earlier.
    parentResolved = false;
    if (rt::Ref<UIAnchoredRect> parent = GetParent(); Alive(parent.get()))
        parent->AddChildRect(this);
}

void UIAnchoredRect::OnDisable()
{
    // The parent's list must be left while `cachedParent` still names it; the pointer is dropped
    // below.
    if (Alive(cachedParent.get()))
        cachedParent->RemoveChildRect(this);
    parentResolved = false;
    rootResolved = false;
    cachedRoot = nullptr;
    cachedParent = nullptr;
}

void UIAnchoredRect::OnParentChanged()
{
    parentResolved = false;
    // The root above may change even when the rect above does not (a top rect moved under
    // another root): it is searched again either way.
    rootResolved = false;
    cachedRoot = nullptr;
    rt::Ref<UIAnchoredRect> found = FindParentRect();
    // With the same rect above, the existing slot in its list stays valid and nothing is moved.
    if (found.get() == cachedParent.get())
        return;
    // The old list is left before the new one is joined, because `childSlot` has room for one list
    // only and `AddChildRect` overwrites it.
    if (Alive(cachedParent.get()))
        cachedParent->RemoveChildRect(this);
    cachedParent = found;
    if (Alive(found.get()))
        found->AddChildRect(this);
}

void UIAnchoredRect::Start()
{
    // From now on `OnEnable` does the initializing itself. `OnInitialize` goes first so that
    // `OnStarted` finds the rect already linked to its parent.
    started = true;
    OnInitialize();
    OnStarted();
}

void UIAnchoredRect::Update()
{
    // Caching also sets `anchorsPending`, so a first update runs the pass below in any mode.
    if (!anchorsCached)
        CacheAnchors();
    const int32_t frame = OlvexEngine::Time::get_frameCount();
    // If A is anchored to B and updates first, it has already updated B; the engine's own call for
    // B then ends here, and `OnFrameUpdate` is not run twice.
    if (lastAnchorFrame == frame)
        return;
    if (anchorUpdateMode == EveryFrame || anchorsPending)
    {
        // Marked before the targets are visited, so rects anchored to each other stop here.
        lastAnchorFrame = frame;
        anchorsPending = false;
        bool anchored = false;
        for (UIAnchorSide* side : {anchorLeft.get(), anchorBottom.get(), anchorRight.get(), anchorTop.get()})
        {
            if (!side->HasTarget())
                continue;
            anchored = true;
            // The target settles first, so its side points are those of this frame when
            // `ApplyAnchors` reads them below.
            if (UIAnchoredRect* rect = side->TargetRect(); Alive(rect) && rect->lastAnchorFrame != frame)
                rect->Update();
        }
        // Applied once, after all four targets have been visited, rather than once per side.
        if (anchored)
            ApplyAnchors();
    }
    OnFrameUpdate();
}
