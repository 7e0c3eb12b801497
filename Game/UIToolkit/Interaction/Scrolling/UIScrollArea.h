#pragma once
// The scroll view: turns the clipped `UIPanel` on its own object into a scrollable view. Every move
// shifts the object's local position and the panel's scroll offset by opposite amounts, so the clip
// window stays put on screen and the content slides under it. Presses, drags and wheel steps arrive
// from `UIScrollDragRelay`s on the content; a drag builds momentum, a release coasts (damped by
// `momentumDamping` through `UIMathUtil::DampVelocity`), clamps or springs back inside the view
// (a `UIPanelSpring` of strength 8), or hands over to a `UIScrollSnapToChild`; the bars (any
// `UIProgressMeter`, usually a `UIScrollIndicator`) both show and set the position and fade by
// `barVisibility`. `onCameToRest` is raised once when the content stops.
// Without a panel every panel operation does nothing (`ClampToView` answers false) and nothing is
// raised; missing bars and empty notification chains are skipped. A drag ray that misses the drag
// plane leaves the content where it is. Any `momentumDamping` is safe: the damping helper answers
// its limit at 0 and stops the momentum at 1000 or more, never NaN.
// Threads: main thread only.

#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIProgressMeter;
class UIScrollSnapToChild;

class UIScrollArea : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIScrollArea, OlvexEngine::ScriptBehaviour)
public:
    using Vector2 = OlvexEngine::Vector2;
    using Vector3 = OlvexEngine::Vector3;
    using Vector4 = OlvexEngine::Vector4;
    using Bounds = OlvexEngine::Bounds;
    using DragNotification = rt::Delegate<void()>;
    using AreaList = FastList<rt::Ref<UIScrollArea>>;

    enum Axes : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
        Both = 2,
        Custom = 3,
    };
    enum ReleaseEffect : int32_t
    {
        None = 0,
        Momentum = 1,
        MomentumWithSpring = 2,
    };
    enum BarVisibility : int32_t
    {
        Always = 0,
        WhenScrollable = 1,
        WhileDragging = 2,
    };
    static constexpr int32_t kNoTouch = -10;

    // ---- Settings ----
    int32_t axes;
    int32_t releaseEffect;
    bool keepContentInView;
    bool lockWhenContentFits;
    bool softDragStart;
    bool rubberBandDrag;
    float wheelSensitivity;
    float momentumGain;
    float momentumDamping;
    rt::Ref<UIProgressMeter> horizontalBar;
    rt::Ref<UIProgressMeter> verticalBar;
    int32_t barVisibility;
    Vector2 customAxes;
    int32_t contentAnchor;
    rt::Ref<DragNotification> onDragBegan;
    rt::Ref<DragNotification> onDragEnded;
    rt::Ref<DragNotification> onMomentumStep;
    rt::Ref<DragNotification> onCameToRest;
    Vector3 legacyAxisScale;
    Vector2 legacyResetOffset;

    // ---- Run-time state ----
    rt::Ref<OlvexEngine::Transform> cachedTransform;
    rt::Ref<UIPanel> panel;
    OlvexEngine::Plane dragPlane;
    Vector3 lastDragPoint;
    bool pressed;
    Vector3 momentum;
    float wheelImpulse;
    Bounds contentBounds;
    bool boundsValid;
    bool movable;
    bool suppressBarEvents;
    int32_t dragTouchId;
    Vector2 dragStartDelta;
    bool dragBegan;
    bool started;
    rt::Ref<UIScrollSnapToChild> snapHelper;

    static inline rt::Ref<AreaList> activeAreas;

    void ctor();

    // ---- Queries ----
    rt::Ref<UIPanel> GetPanel() const { return panel; }
    bool IsBeingDragged() const { return pressed && dragBegan; }
    bool AllowsHorizontal() const;
    bool AllowsVertical() const;
    Vector3 GetMomentum() const { return momentum; }
    void SetMomentum(Vector3 value);

    // ---- Overridable, in slot order ----
    virtual Bounds GetContentBounds();
    virtual bool NeedsHorizontalScroll();
    virtual bool NeedsVerticalScroll();
    virtual bool CanScroll();
    virtual void RefreshBars(bool recalculateBounds);
    virtual void SetScrollFraction(float x, float y, bool updateBars);
    virtual void MoveBy(Vector3 relative);

    // ---- Commands ----
    void ApplyPress(bool isPressed);
    void ApplyDrag();
    void ApplyWheel(float delta);
    bool ClampToView(bool instant) { return ClampToView(instant, true, true); }
    bool ClampToView(bool instant, bool horizontal, bool vertical);
    void StopSpring();
    void RefreshBars() { RefreshBars(true); }
    void RefreshBar(UIProgressMeter* bar, float contentMin, float contentMax, float contentSize, float viewSize,
                    bool inverted);
    void InvalidateContentBounds() { boundsValid = false; }
    void ResetToStart();
    void SyncFromBars();
    void OnBarChanged();
    void MoveByWorld(Vector3 absolute);
    void HookScrollBars();

    // ---- Engine messages ----
    void Awake();
    void OnEnable();
    void Start();
    void OnDisable();
    void LateUpdate();

private:
    bool HasPanel();
    void FadeBar(UIProgressMeter* bar, bool show, float dt);
    static void Raise(const rt::Ref<DragNotification>& chain);
};
