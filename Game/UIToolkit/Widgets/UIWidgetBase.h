#pragma once
// The kit's drawable rectangle: a colour, a pivot, a whole-pixel width and height, a depth and the
// geometry it owns (`UIMeshBuffer`). It decides when its geometry must be refilled (`changed` or a
// new effective alpha) and otherwise only re-transforms it, caches its effective alpha once per
// frame through the parent rects, and moves and resizes itself from its anchors in whole pixels.
// Concrete widgets supply `FillGeometry`, a material and their minimum size.
//
// Setting a material, texture or shader on a widget without one raises NotImplementedException
// (the concrete type's name and a fixed text); sizes below the minimum are raised to it.
// Threads: main thread only.
//
// The panel side: a started, enabled widget on an active object joins the nearest panel above it
// (`EnsurePanel`; with none, the panel of a UI root built for its tree), leaves it when disabled,
// destroyed or re-parented (a refill rejoins without building a root), and the panel drives
// `UpdateTransformState`, `RebuildGeometry` and `WriteGeometry` every frame. A widget on another
// layer than its panel is moved to the panel's layer with a warning.
//
// With `fitColliderToRect` the object's box collider follows every change of the rect's size,
// pivot or draw region, so a tap lands where the widget is drawn.

#include "Game/UIToolkit/Widgets/UIAnchoredRect.h"
#include "Game/UIToolkit/Widgets/UIMeshBuffer.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

class UIWidgetBase;

// A widget's callbacks, made with the first one set: most widgets never get one, and four
// references less keep an atlas sprite at 568 bytes, in the collector's 576-byte class instead of
// its 672-byte one.
class UIWidgetHooks : public rt::Object
{
    OLX_CLASS(UIWidgetHooks, rt::Object)
public:
    using SizeChangedCallback = rt::Delegate<void()>;
    using PostFillCallback =
        rt::Delegate<void(rt::Ref<UIWidgetBase>, int32_t, rt::Ref<FastList<OlvexEngine::Vector3>>,
                          rt::Ref<FastList<OlvexEngine::Vector2>>, rt::Ref<FastList<OlvexEngine::Color32>>)>;
    using HitTestCallback = rt::Delegate<bool(OlvexEngine::Vector3)>;

    rt::Ref<SizeChangedCallback> onSizeChanged;
    rt::Ref<PostFillCallback> onGeometryFilled;
    rt::Ref<UIDrawCall::RenderCallback> onDrawCallRender;
    rt::Ref<HitTestCallback> hitTest;
};

class UIWidgetBase : public UIAnchoredRect
{
    OLX_CLASS(UIWidgetBase, UIAnchoredRect)
public:
    using Color = OlvexEngine::Color;
    using Color32 = OlvexEngine::Color32;
    using Vector2 = OlvexEngine::Vector2;
    using Vector4 = OlvexEngine::Vector4;
    using Matrix4x4 = OlvexEngine::Matrix4x4;
    using SizeChangedCallback = UIWidgetHooks::SizeChangedCallback;
    using PostFillCallback = UIWidgetHooks::PostFillCallback;
    using HitTestCallback = UIWidgetHooks::HitTestCallback;

    enum PivotPoint : int32_t
    {
        TopLeft = 0,
        TopCenter = 1,
        TopRight = 2,
        MiddleLeft = 3,
        MiddleCenter = 4,
        MiddleRight = 5,
        BottomLeft = 6,
        BottomCenter = 7,
        BottomRight = 8,
    };
    enum AspectLock : int32_t
    {
        Unlocked = 0,
        WidthDrives = 1,
        HeightDrives = 2,
    };

    // Declared in the order the panels' pass reads them, after the rect's: a widget that stands
    // still is read in the line that follows the rect's, one that moved in the four after it; the
    // rest is read only when the widget changes.
    rt::Ref<UIPanel> panel;
    rt::Ref<UIMeshBuffer> geometry;
    rt::Ref<UIDrawCall> drawCall;
    Color colorValue;
    int32_t alphaFrame;
    float lastFinalAlpha;
    bool visibleByAlpha;
    bool visibleByPanel;
    bool inFront;
    bool moved;
    // The draw call's copy of this widget's texture coordinates and colours is that of its current
    // fill: a patch after a move need only write the positions. Cleared by every fill.
    bool drawnFillCurrent;
    bool hideWhenOffScreen;
    bool fillsGeometry;
    bool isPlaying;
    // The pass found the transform changed the last time it came by: it will likely change again,
    // so the pass asks for the moving widget's lines ahead.
    bool movedLastPass;
    // The widget's place in the panel's list at the last walk (-1: not known); every walk writes it.
    int32_t drawSeq;
    int32_t matrixFrame;
    int32_t widthValue;
    int32_t heightValue;
    int32_t pivotPoint;
    // Where the last fill of `drawCall` put this widget's vertices (see UIDrawCall::fillStamp).
    int32_t drawOffset;
    int32_t drawVertexCount;
    int64_t drawStamp;
    // Null until a callback is set; read where the size-changed callback was, by a moved widget.
    rt::Ref<UIWidgetHooks> hooks;
    Vector3 lastLowerCorner;
    Vector3 lastUpperCorner;
    Matrix4x4 localToPanel;
    // What `localToPanel` was last multiplied from: this local-to-world and the panel's matrix stamp
    // (0: not from a panel).
    Matrix4x4 panelMatrixSource;
    int64_t panelMatrixStamp;
    int32_t depth;
    Vector4 drawRegion;
    // For a panel that draws a batch ahead of widgets it does not overlap: the panel-space
    // rectangle of the vertices last batched or checked (min x, min y, max x, max y; unknown when
    // they leave the plane z = 0).
    Vector4 drawRect;
    bool drawRectKnown;
    bool fitColliderToRect;
    int32_t panelSlot; // a hint of the widget's slot in its panel's list (ListSlots.h)
    int32_t aspectLock;
    float aspectRatio;
    rt::Ref<Points> cornerBuffer;

    void ctor();
    void Awake();

    Color GetColor() const { return colorValue; }
    void SetColor(Color value);
    Vector2 GetPivotOffset() const;
    int32_t GetWidth() const { return widthValue; }
    int32_t GetHeight() const { return heightValue; }
    void SetWidth(int32_t value);
    void SetHeight(int32_t value);
    void SetSize(int32_t width, int32_t height);
    int32_t GetPivot() const { return pivotPoint; }
    void SetPivot(int32_t pivot);
    void SetRawPivot(int32_t pivot);
    int32_t GetDepth() const { return depth; }
    // Leaves the panel and joins it again at the new place in its order.
    void SetDepth(int32_t value);
    // Depth + 1000 x the panel's depth; the bare depth without a panel.
    int32_t GetRaycastDepth();
    Vector4 GetDrawRegion() const { return drawRegion; }
    void SetDrawRegion(Vector4 value);
    bool IsVisible();
    bool HasVertices() const { return geometry && geometry->HasVertices(); }
    Vector3 GetLocalCenter();
    Vector3 GetWorldCenter();
    bool SetVisibility(bool byAlpha, bool byPanel);
    // The object has a BoxCollider or else a BoxCollider2D.
    bool HasBoxCollider();
    // Fits the object's box collider to the widget (only while the component is active). Sizes,
    // pivots, draw regions and the anchors' resizing call it when `fitColliderToRect` is set.
    void FitBoxCollider();
    // The box of the local corners; or of the world corners in the parent's space (null: local).
    OlvexEngine::Bounds ComputeBounds();
    OlvexEngine::Bounds ComputeBounds(Transform* relativeParent);
    void RefreshFinalAlpha(int32_t frame);
    // What RefreshFinalAlpha leaves for `frame`, from a cumulative alpha the caller has just
    // worked out for it; nothing when the frame's alpha is already kept.
    void KeepFrameAlpha(int32_t frame, float cumulative);
    float ComputeCumulativeAlpha(int32_t frame);
    // Whether the draw call must be refilled; see the header of this file.
    bool RebuildGeometry(int32_t frame);
    void WriteGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols,
                       FastList<Vector3>* normals, FastList<Vector4>* tangents);
    void OnApplicationPause(bool paused);
    void OnDestroy();

    // ---- The panel side ----
    // Joins the nearest panel above; with none, the panel of a UI root built for the tree.
    rt::Ref<UIPanel> EnsurePanel() { return EnsurePanel(true); }
    // Leaves the panel and joins the one above again, to be refilled; a widget with no panel above
    // any more (a tree taken off its root, about to be destroyed) stays without one.
    void RejoinPanel();
    void DetachFromPanel();
    void MatchPanelLayer();
    void MarkDrawCallDirty();
    // Whether the panel must treat the widget as changed: it moved against the panel or `changed`.
    bool UpdateTransformState(int32_t frame);
    rt::Ref<UIDrawCall::RenderCallback> GetOnDrawCallRender() const
    {
        return hooks ? hooks->onDrawCallRender : rt::Ref<UIDrawCall::RenderCallback>();
    }
    void SetOnDrawCallRender(rt::Ref<UIDrawCall::RenderCallback> callback);
    // Called when a moved widget's transform state is taken (null: none).
    SizeChangedCallback* GetOnSizeChanged() const { return hooks ? hooks->onSizeChanged.get() : nullptr; }
    void SetOnSizeChanged(rt::Ref<SizeChangedCallback> callback);
    // Called after each fill with the vertices it appended (null: none).
    PostFillCallback* GetOnGeometryFilled() const { return hooks ? hooks->onGeometryFilled.get() : nullptr; }
    void SetOnGeometryFilled(rt::Ref<PostFillCallback> callback);
    // Asked by the UI camera whether a point inside the widget hits it (null: every point does).
    HitTestCallback* GetHitTest() const { return hooks ? hooks->hitTest.get() : nullptr; }
    void SetHitTest(rt::Ref<HitTestCallback> callback);
    // By depth, then a widget with a material first, then the lower material instance id.
    static int32_t CompareWithinPanel(UIWidgetBase* a, UIWidgetBase* b);
    // The panels' order first, then the order within a panel.
    static int32_t CompareFull(UIWidgetBase* a, UIWidgetBase* b);

    // ---- Overrides of the rect ----
    float GetAlpha() override { return colorValue.a; }
    void SetAlpha(float alpha) override;
    float ComputeFinalAlpha(int32_t frame) override;
    rt::Ref<Points> GetLocalCornerPoints() override;
    rt::Ref<Points> GetWorldCornerPoints() override;
    void InvalidateTree(bool includeChildren) override;
    rt::Ref<Points> GetSidePoints(Transform* relativeTo) override;
    void OnInitialize() override;
    void ApplyAnchors() override;
    void PlaceRect(float x, float y, float width, float height) override;
    void OnStarted() override { EnsurePanel(); }
    void OnDisable() override;
    void OnParentChanged() override;
    void OnFrameUpdate() override;

    // ---- Overridable, in slot order ----
    virtual Vector2 GetLocalSize();
    virtual Vector4 GetDrawingDimensions();
    virtual rt::Ref<OlvexEngine::Material> GetMaterial() { return nullptr; }
    virtual void SetMaterial(rt::Ref<OlvexEngine::Material> material);
    virtual rt::Ref<OlvexEngine::Texture> GetMainTexture();
    virtual void SetMainTexture(rt::Ref<OlvexEngine::Texture> texture);
    virtual rt::Ref<OlvexEngine::Shader> GetShader();
    virtual void SetShader(rt::Ref<OlvexEngine::Shader> shader);
    virtual void MarkChanged();
    virtual void UpgradeLegacyScale();
    virtual void SnapToPixels();
    virtual int32_t GetMinWidth() { return 2; }
    virtual int32_t GetMinHeight() { return 2; }
    virtual Vector4 GetBorder() { return Vector4(0, 0, 0, 0); }
    virtual void SetBorder(Vector4) {}
    virtual void FillGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols) {}
    // Before a refill of the widget's own lists: true when only the colours had to change and this
    // wrote them in place (the positions and texture coordinates are what a fill would write).
    virtual bool RefillColours() { return false; }

private:
    rt::Ref<UIPanel> EnsurePanel(bool buildRoot);
    UIWidgetHooks& Hooks();
    Vector3 LocalCorner(bool upper);
    Points& CornerBuffer();
    void RefreshMatrix(int32_t frame);
    void SetPanelMatrix(const Matrix4x4& localToWorld);
};
