#pragma once
// The base of everything in the kit that occupies a rectangle (widgets, panels). Four anchor sides
// tie its edges to another rect, a camera's view or a plain transform; anchors are applied at most once per frame,
// and a rect anchored to another rect updates that one first within the same frame (recursively,
// so a chain settles in dependency order whatever order the engine calls `Update` in; a cycle stops
// because a rect marks its frame before it visits its targets). Rects keep a tree of enabled
// children for invalidation. How a rect moves from its anchors and what its corners are is left to
// the derived classes.
//
// Cameras: a rect is drawn by the camera that renders its object's layer (`anchorCamera`); a side
// whose target has no rect is seen by the camera of the target's layer (`TargetCamera`), and the
// target's viewport position in that camera becomes the same viewport position in the rect's
// camera. A side whose target object carries a camera anchors to that camera's view. Cameras are
// looked up once per `CacheAnchors`.
//
// Destroyed targets, cameras and parents count as absent through the engine's truth test. Offsets
// of a free side cannot be recomputed: a caller error (null reference).
// Threads: main thread only, like every engine message.
//
// `GetRoot` finds the root scaler above a tree once, on its top-most rect; disabling or
// re-parenting a rect searches again.

#include "Game/UIToolkit/Core/FastList.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIAnchoredRect;
class UIRootScaler;

namespace OlvexEngine
{
class Camera;
}

class UIAnchorSide : public rt::Object
{
    OLX_CLASS(UIAnchorSide, rt::Object)
public:
    using Transform = OlvexEngine::Transform;
    using Vector3 = OlvexEngine::Vector3;

    rt::Ref<Transform> targetTransform;
    float fraction;
    int32_t pixelOffset;
    // What `CacheAnchors` found for the target: its rect, or for a target without one the camera
    // of its layer, never both. One slot keeps a side at 40 bytes, in the collector's 48-byte
    // class instead of 64 (four sides to every rect).
    rt::Ref<rt::Object> targetLookup;

    static rt::Ref<UIAnchorSide> Make(float fraction = 0.0f);

    // The cached rect (destroyed or not), null when the lookup holds none.
    UIAnchoredRect* TargetRect() const;
    // The cached camera of the target's layer, null when the lookup holds none.
    OlvexEngine::Camera* TargetCamera() const;
    void SetTargetRect(rt::Ref<UIAnchoredRect> rect);
    void SetTargetCamera(rt::Ref<OlvexEngine::Camera> camera);

    bool HasTarget() const;
    // The offset is rounded with Floor(offset + 0.5).
    void Assign(float newFraction, float offset);
    void Assign(rt::Ref<Transform> target, float newFraction, float offset);
    // Assigns the pair whose absolute value is strictly the smallest; any tie picks the third.
    void PickNearest(float abs0, float abs1, float abs2) { PickNearest(0.0f, 0.5f, 1.0f, abs0, abs1, abs2); }
    void PickNearest(float rel0, float rel1, float rel2, float abs0, float abs1, float abs2);
    void RecomputeHorizontalOffset(Transform* parent, float localX);
    void RecomputeVerticalOffset(Transform* parent, float localY);
    // The target rect's side points relative to `relativeTo`, or the view's side points at the middle
    // of the clip range when the target object carries a camera; null for a free side or a plain
    // transform target.
    rt::Ref<rt::Array<Vector3>> GetTargetSides(Transform* relativeTo);

private:
    void RecomputeOffset(Transform* parent, float local, int32_t axis);
};

class UIAnchoredRect : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIAnchoredRect, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Transform = OlvexEngine::Transform;
    using Vector3 = OlvexEngine::Vector3;
    using Points = rt::Array<Vector3>;

    enum AnchorUpdateMode : int32_t
    {
        WhenEnabled = 0,
        EveryFrame = 1,
        OnceAtStart = 2,
    };

    // Declared in the order the panels' pass reads them: what it asks of every widget each frame
    // shares the object's first cache line, the anchors' state the next.
    rt::Ref<GameObject> cachedGameObject;
    rt::Ref<Transform> cachedTransform;
    rt::Ref<UIAnchoredRect> cachedParent;
    float effectiveAlpha;
    bool changed;
    bool parentResolved;
    bool started;
    bool anchorsCached;
    int32_t lastAnchorFrame;
    int32_t anchorUpdateMode;
    bool anchorsPending;
    bool rootResolved;
    // The root scaler above the top-most rect of the tree, kept on that rect (`rootResolved`).
    rt::Ref<UIRootScaler> cachedRoot;
    // With `childRects` below: leaving empties a child's slot (see ListSlots.h), `childHoles`
    // while some may be empty, `childSlot` the hint of this rect's slot in its parent's list.
    bool childHoles;
    int32_t childSlot;
    rt::Ref<UIAnchorSide> anchorLeft;
    rt::Ref<UIAnchorSide> anchorRight;
    rt::Ref<UIAnchorSide> anchorBottom;
    rt::Ref<UIAnchorSide> anchorTop;
    using RectList = FastList<rt::Ref<UIAnchoredRect>>;
    // The rects that found this one as their parent; null until the first.
    rt::Ref<RectList> childRects;
    rt::Ref<OlvexEngine::Camera> anchorCamera;

    // Reused by the base `GetSidePoints`: left, top, right, bottom mid-points. Copy what you keep.
    static inline rt::Ref<Points> sideBuffer;

    void ctor();

    // Inline: the panel's per-frame pass asks these of every widget.
    rt::Ref<GameObject> GetCachedGameObject()
    {
        if (!OlvexEngine::Object::op_Implicit(cachedGameObject.get()))
            cachedGameObject = get_gameObject();
        return cachedGameObject;
    }
    rt::Ref<Transform> GetCachedTransform()
    {
        if (!OlvexEngine::Object::op_Implicit(cachedTransform.get()))
            cachedTransform = get_transform();
        return cachedTransform;
    }
    bool IsFullyAnchored() const;
    bool HasAnyAnchor();
    rt::Ref<UIAnchoredRect> GetParent();
    // The root scaler nearest above the tree's top-most rect, found once and kept on that rect, so
    // every rect of a tree shares it; null without one.
    rt::Ref<UIRootScaler> GetRoot();
    // Caches the anchors first when needed; null when no camera renders the rect's layer.
    rt::Ref<OlvexEngine::Camera> GetAnchorCamera();
    // How far along the anchor camera's view the rect lies: where the camera's forward ray meets the
    // rect's plane for a perspective camera, else the middle of the clip range; 0 without a camera.
    float GetCameraRayDistance();
    // The side target's viewport position in its own camera, as a point of the rect's camera (x and y
    // rounded), in `relativeTo`'s space; the rect's own local position when either camera is missing.
    Vector3 GetAnchorLocalPosition(UIAnchorSide* side, Transform* relativeTo);
    void RefreshAnchors();
    void SetAnchorTarget(rt::Ref<Transform> t);
    void SetAnchorTarget(rt::Ref<GameObject> go);
    void SetAnchorTarget(rt::Ref<GameObject> go, int32_t left, int32_t bottom, int32_t right, int32_t top);
    // A side's edge in the parent's space: the target rect's side points at the side's fraction, or
    // the target's position, plus the offset; `freeValue` for a side without a target.
    float AnchoredEdge(UIAnchorSide* side, Transform* parent, bool horizontal, float freeValue);
    // All four sides share one target that offers no side points (a plain transform).
    bool HasSingleTransformTarget(Transform* parent);
    // Every side with a target takes its offset from the given edges in the parent's space.
    void RealignAnchors(Transform* parent, float left, float bottom, float right, float top);
    void CacheAnchors();
    void RecacheAndRefreshAnchors();
    static void ResolveSideCamera(UIAnchorSide* side);

    // ---- Overridable, in slot order ----
    virtual bool IsHorizontallyAnchored() const;
    virtual bool IsVerticallyAnchored() const;
    virtual bool AcceptsAnchors() { return true; }
    virtual float GetAlpha() = 0;
    virtual void SetAlpha(float alpha) = 0;
    virtual float ComputeFinalAlpha(int32_t frame) = 0;
    virtual rt::Ref<Points> GetLocalCornerPoints() = 0;
    virtual rt::Ref<Points> GetWorldCornerPoints() = 0;
    virtual void InvalidateTree(bool includeChildren);
    virtual rt::Ref<Points> GetSidePoints(Transform* relativeTo);
    virtual void OnEnable();
    virtual void OnInitialize();
    virtual void OnDisable();
    virtual void ApplyAnchors() = 0;
    virtual void PlaceRect(float x, float y, float width, float height) = 0;
    virtual void OnParentChanged();
    virtual void OnStarted() = 0;
    virtual void OnFrameUpdate() {}

    // ---- Engine messages ----
    void Start();
    void Update();

private:
    rt::Ref<UIAnchoredRect> FindParentRect();
    void AddChildRect(UIAnchoredRect* child);
    void RemoveChildRect(UIAnchoredRect* child);
};
