#pragma once
// The component that turns widgets into draw calls. Every widget belongs to the nearest panel above
// it; the panel keeps its widgets sorted (depth, then material), batches runs that share a
// material, texture and shader into pooled `UIDrawCall`s, refills only the draw calls whose widgets
// changed, places the draw calls in the world, hands out render queues from 3000 and clips them
// through up to four nested regions (soft edges or a mask texture).
//
// Once per frame, in `LateUpdate`, the first panel to get the message updates every panel of
// `panelList` (depth order, ties by instance id) and then assigns render queues; later panels'
// `LateUpdate` in the same frame do nothing. A panel that clips is also a rectangle: its clip
// region can be anchored and placed.
//
// The widget side of the contract: a widget joins with `InsertWidget` (which answers its draw call
// or null), leaves with `DetachWidget`, and the panel calls `UpdateTransformState`,
// `RebuildGeometry` and `WriteGeometry` on it. A change that cannot be patched into the existing
// draw calls sets `rebuildPending`; the next update rebuilds every draw call of the panel. A run of
// one batch is split so that no draw call reaches `UIDrawCall::kMaxVertices`; a refill that would
// reach it is turned into a rebuild within the same update. A rebuild puts a widget into the last
// draw call of its batch even when draw calls of other batches came between, as long as it
// overlaps none of their widgets on the panel's plane: the picture is the list order's, in fewer
// draw calls. A later change that makes such a widget overlap one drawn in the other order
// rebuilds the panel.
// The panel raises no errors of its own; null or destroyed widgets met while refilling are
// dropped from the list.
// Threads: main thread only; the statics are shared by all panels without locking.
//
// A top panel (no enclosing panel) seen by a UI camera that hits in 3D gets a kinematic body without
// gravity when it initialises. The window size, the half-pixel offset and constraining of an
// unclipped panel follow the pixel-size adjustment of the nearest root scaler above the panel.
//
// A scroll area on the panel's object refreshes its bars after a pass that took new widgets and
// re-positions its content from its bars when the clip region changes; `ConstrainToBounds` that is
// not immediate glides the target there with a position spring (strength 13, unscaled time).

#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Widgets/UIAnchoredRect.h"
#include "Game/UIToolkit/Panels/UIDrawCall.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

#include <cstdint>

class UIRootScaler;
class UIWidgetBase;

class UIPanel : public UIAnchoredRect
{
    OLX_CLASS(UIPanel, UIAnchoredRect)
public:
    using Vector2 = OlvexEngine::Vector2;
    using Vector4 = OlvexEngine::Vector4;
    using Matrix4x4 = OlvexEngine::Matrix4x4;
    using Bounds = OlvexEngine::Bounds;
    using GeometryCallback = rt::Delegate<void()>;
    using ClipShiftCallback = rt::Delegate<void(rt::Ref<UIPanel>)>;
    using PanelList = FastList<rt::Ref<UIPanel>>;
    using WidgetList = FastList<rt::Ref<UIWidgetBase>>;

    enum ClipMode : int32_t
    {
        None = 0,
        MaskTexture = 1,
        SoftEdge = 3,
        ConstrainOnly = 4,
    };
    enum QueueMode : int32_t
    {
        Auto = 0,
        FromStart = 1,
        Fixed = 2,
    };

    rt::Ref<GeometryCallback> onGeometryChanged;
    bool listedInTools;
    bool emitNormals;
    bool staticWidgets;
    bool cullDuringDrag;
    bool keepOnScreen;
    bool offsetByPosition;
    bool padBySoftness;
    int32_t queueMode;
    int32_t firstRenderQueue;
    rt::Ref<WidgetList> widgetList;
    // A widget leaving empties its slot (see ListSlots.h); the panel closes the holes before it
    // next walks or orders the list. True while some slots may be empty.
    bool widgetHoles;
    rt::Ref<UIDrawCall::DrawCallList> drawCallList;
    Matrix4x4 worldToPanel;
    // Taken from one counter shared by all panels each time `worldToPanel` takes a new value (never 0),
    // so a widget can tell that the matrix its panel-space matrix was built from still holds.
    int64_t worldToPanelStamp;
    Vector4 shaderClipRect;
    rt::Ref<ClipShiftCallback> onClipShifted;
    rt::Ref<OlvexEngine::Texture2D> clipMaskTexture;
    float alphaValue;
    int32_t clippingMode;
    Vector4 clipRegion; // `baseClipRegion`: centre x, y, width, height in panel-local units
    Vector2 edgeSoftness;
    int32_t depth;
    int32_t sortingOrder;
    bool rebuildPending;
    bool layoutChanged;
    Vector2 scrollOffset;
    float cullResumeTime;
    float lastUpdateTime;
    int32_t matrixFrame;
    int32_t alphaFrame;
    int32_t knownLayer;
    Vector2 visibleMin;
    Vector2 visibleMax;
    bool halfPixelShift;
    bool resortPending;
    bool scrollRefreshPending;
    rt::Ref<UIPanel> enclosingPanel;
    rt::Ref<UIDrawCall::RenderCallback> pendingRenderCallbacks;
    bool forceVisible;
    // The last rebuild drew a widget in a draw call ahead of widgets that precede it in the list
    // (none of which it overlaps): a widget's change is then checked against that order.
    bool reordered;
    bool reorderedFacing; // the last rebuild's camera looked straight along the panel's z axis

    static inline rt::Ref<PanelList> panelList;
    static inline rt::Ref<rt::Array<float>> scratchFloats;
    static inline rt::Ref<Points> scratchCorners;
    static inline int32_t lastUpdateFrame = -1;

    void ctor();
    static void EnsureStatics();

    // ---- Registry and order ----
    static rt::Ref<PanelList> GetPanelList();
    static int32_t NextFreeDepth();
    static int32_t CompareDepth(UIPanel* a, UIPanel* b);
    int32_t GetDepth() const { return depth; }
    void SetDepth(int32_t value);
    int32_t GetSortingOrder() const { return sortingOrder; }
    void SetSortingOrder(int32_t value);
    // The nearest panel on t or above it; none found and `create`: the panel of a 2D UI root that
    // `UITools::CreateUIRoot` builds or reuses for t's top object (which moves under it).
    static rt::Ref<UIPanel> FindForTransform(Transform* t, bool create = false, int32_t layer = -1);
    rt::Ref<UIPanel> GetEnclosingPanel() const { return enclosingPanel; }
    void FindEnclosingPanel();

    // ---- Widgets ----
    rt::Ref<UIDrawCall> InsertWidget(rt::Ref<UIWidgetBase> w);
    void DetachWidget(rt::Ref<UIWidgetBase> w);
    void ResortWidgets();
    void RequestRebuild() { rebuildPending = true; }
    void MarkDrawCallsDirty();

    // ---- Update ----
    static void UpdateAllPanels();
    void LateUpdate() { UpdateAllPanels(); }
    void UpdatePanel();
    void ForceRefresh();
    bool GetHalfPixelShift() const { return halfPixelShift; }
    bool IsOrthographicUI();

    // ---- Clip mode and region ----
    int32_t GetClippingMode() const { return clippingMode; }
    void SetClippingMode(int32_t mode);
    bool hasClipping() const { return (clippingMode & ~2) == 1; }
    // Culls nothing: no region, or a region used only for constraining.
    bool CullsNothing() const { return (clippingMode & ~4) == 0; }
    int32_t CountClippingPanels();
    bool hasCumulativeClipping() { return CountClippingPanels() != 0; }
    [[deprecated("Use 'hasClipping' or 'hasCumulativeClipping' instead")]] bool get_legacyClipping()
    {
        return hasCumulativeClipping();
    }
    Vector2 GetViewSize();
    float GetWidth() { return GetViewSize().x; }
    float GetHeight() { return GetViewSize().y; }
    Vector2 GetWindowSize();
    Vector4 finalClipRegion();
    Vector4 get_baseClipRegion() const { return clipRegion; }
    void set_baseClipRegion(Vector4 v);
    [[deprecated("Use 'finalClipRegion' or 'baseClipRegion' instead")]] Vector4 get_legacyClipRange() const
    {
        return get_baseClipRegion();
    }
    [[deprecated("Use 'finalClipRegion' or 'baseClipRegion' instead")]] void set_legacyClipRange(Vector4 v)
    {
        set_baseClipRegion(v);
    }
    Vector2 GetScrollOffset() const { return scrollOffset; }
    void SetScrollOffset(Vector2 v);
    void InvalidateClip();
    Vector2 GetEdgeSoftness() const { return edgeSoftness; }
    void SetEdgeSoftness(Vector2 v);
    rt::Ref<OlvexEngine::Texture2D> GetClipMaskTexture() const { return clipMaskTexture; }
    void SetClipMaskTexture(rt::Ref<OlvexEngine::Texture2D> t);

    // ---- Transform cache and visibility ----
    void RefreshTransformCache();
    bool IsVisibleCorners(Vector3 a, Vector3 b, Vector3 c, Vector3 d);
    bool IsVisiblePoint(Vector3 worldPoint);
    bool IsWidgetVisible(UIWidgetBase* w);
    bool AffectsWidget(UIWidgetBase* w);

    // ---- Constraining ----
    virtual Vector3 ComputeConstrainOffset(Vector2 min, Vector2 max);
    bool ConstrainToBounds(Transform* target, Bounds& bounds, bool immediate);
    bool ConstrainToBounds(Transform* target, bool immediate);

    // ---- Batching ----
    // Visibility and geometry of every widget for `frame` (read once by the caller).
    void UpdateWidgetStates(int32_t frame);
    void RebuildDrawCalls();
    bool RefillDrawCall(UIDrawCall* dc);
    rt::Ref<UIDrawCall> AssignDrawCall(UIWidgetBase* w);
    void PlaceDrawCalls();
    Vector3 GetDrawCallOffset();

    // ---- Alpha and the rectangle ----
    bool AcceptsAnchors() override { return clippingMode != None; }
    float GetAlpha() override { return alphaValue; }
    void SetAlpha(float value) override;
    float ComputeFinalAlpha(int32_t frame) override;
    rt::Ref<Points> GetLocalCornerPoints() override;
    rt::Ref<Points> GetWorldCornerPoints() override;
    void InvalidateTree(bool includeChildren) override;
    rt::Ref<Points> GetSidePoints(Transform* relativeTo) override;
    void OnEnable() override;
    void OnInitialize() override;
    void OnDisable() override;
    void ApplyAnchors() override;
    void PlaceRect(float x, float y, float width, float height) override;
    void OnParentChanged() override;
    void OnStarted() override;

    // ---- Engine messages ----
    void Awake();

private:
    void EnsureKinematicBody();
    rt::Ref<UIRootScaler> FindRootScaler();
    void SyncLayer();
    // Appends the widget to the draw call's lists and its render callback to `callbacks`.
    void WriteWidget(UIWidgetBase* w, UIDrawCall* dc, rt::Ref<UIDrawCall::RenderCallback>& callbacks);
    // Starts a refill of `only`, or of every live dirty draw call when null, and writes their
    // widgets in one walk over the list (each draw call gets what a walk of its own would give);
    // `FinishRefill` then moves each one's lists into its mesh, in the draw calls' order.
    void GatherRefills(UIDrawCall* only);
    bool FinishRefill(UIDrawCall* dc);
    // After a refill gave way to a rebuild: the draw calls gathered but not finished drop their lists.
    void DropGatheredRefills();
    // Writes a re-transformed or refilled widget over its own vertices in its draw call's
    // buffers; false when only a refill gives the right lists.
    bool PatchWidget(UIWidgetBase* w, UIDrawCall* dc);
    // In a reordered panel: false when the changed widget now overlaps a widget of another draw
    // call that is drawn on the other side of it from where the list puts it.
    bool KeepsDrawOrder(UIWidgetBase* w);
    void StartCullWindow();
    void CloseWidgetHoles();
};
