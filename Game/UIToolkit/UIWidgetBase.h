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
// Not here yet: everything that acts on a panel or a draw call (registering with the nearest panel,
// layer matching, the movement test against the panel's matrix, raycast depth by panel, draw-call
// callbacks and dirty flags), box colliders, and the width and height setters of an anchored axis
// (which move the anchored edges through the edge-growing helper). They come with the panel.
// `GetMainTexture` answers null until the engine's material API reads a material's main texture.

#include "Game/UIToolkit/UIAnchoredRect.h"
#include "Game/UIToolkit/UIMeshBuffer.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/MaterialApi.h"
#include "Runtime/EngineAPI/TextureApi.h"

class UIWidgetBase : public UIAnchoredRect
{
    OLX_CLASS(UIWidgetBase, UIAnchoredRect)
public:
    using Color = OlvexEngine::Color;
    using Color32 = OlvexEngine::Color32;
    using Vector2 = OlvexEngine::Vector2;
    using Vector4 = OlvexEngine::Vector4;
    using Matrix4x4 = OlvexEngine::Matrix4x4;
    using SizeChangedCallback = rt::Delegate<void()>;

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

    Color colorValue;
    int32_t pivotPoint;
    int32_t widthValue;
    int32_t heightValue;
    int32_t depth;
    rt::Ref<SizeChangedCallback> onSizeChanged;
    bool hideWhenOffScreen;
    int32_t aspectLock;
    float aspectRatio;
    rt::Ref<UIMeshBuffer> geometry;
    bool fillsGeometry;
    bool isPlaying;
    Vector4 drawRegion;
    Matrix4x4 localToPanel;
    bool visibleByAlpha;
    bool visibleByPanel;
    bool inFront;
    float lastFinalAlpha;
    bool moved;
    rt::Ref<Points> cornerBuffer;
    int32_t alphaFrame;
    int32_t matrixFrame;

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
    void SetDepth(int32_t value) { depth = value; }
    Vector4 GetDrawRegion() const { return drawRegion; }
    void SetDrawRegion(Vector4 value);
    bool IsVisible();
    bool HasVertices() const { return geometry && geometry->HasVertices(); }
    Vector3 GetLocalCenter();
    Vector3 GetWorldCenter();
    bool SetVisibility(bool byAlpha, bool byPanel);
    void RefreshFinalAlpha(int32_t frame);
    float ComputeCumulativeAlpha(int32_t frame);
    // Whether the draw call must be refilled; see the header of this file.
    bool RebuildGeometry(int32_t frame);
    void WriteGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols,
                       FastList<Vector3>* normals, FastList<Vector4>* tangents);
    void OnApplicationPause(bool paused);
    // By depth, then a widget with a material first, then the lower material instance id.
    static int32_t CompareWithinPanel(UIWidgetBase* a, UIWidgetBase* b);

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
    void OnStarted() override {}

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

private:
    Vector3 LocalCorner(bool upper);
    void RefreshMatrix(int32_t frame);
};
