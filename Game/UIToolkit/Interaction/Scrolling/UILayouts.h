#pragma once
// The layouts. `UIGridLayout` puts the children of its object on fixed cells, in rows or columns
// (`lineLength` cells a line), or snaps each child to the nearest cell (halves to even); the block
// is anchored by `anchorPivot`, children may spring into place (play mode) and the grid may be
// clamped into its panel. `UITableLayout` measures each child's widgets and gives every column the
// width of its widest cell and every line the height of its tallest, aligning children in their
// cells by `cellPivot`, with `cellPadding` around each cell. Both lay out on Start, then only when
// asked (`RequestReposition` enables them for one frame); they are disabled at rest.
// `UIWidgetHolderBase` marks an object as a container of widgets and does nothing else.
// Without a panel above, clamping is skipped; `ChildAt` beyond the children answers null.
// Threads: main thread only.

#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIGridLayout : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIGridLayout, OlvexEngine::ScriptBehaviour)
public:
    using Transform = OlvexEngine::Transform;
    using TransformList = FastList<rt::Ref<Transform>>;
    using LayoutCallback = rt::Delegate<void()>;
    using Comparer = rt::Delegate<int32_t(rt::Ref<Transform>, rt::Ref<Transform>)>;

    enum Flow : int32_t
    {
        Rows = 0,
        Columns = 1,
        SnapToCells = 2,
    };
    enum SortMode : int32_t
    {
        Unsorted = 0,
        ByName = 1,
        ByX = 2,
        ByY = 3,
        UserDefined = 4,
    };

    int32_t flow;
    int32_t sortMode;
    int32_t anchorPivot;
    int32_t lineLength;
    float cellSizeX;
    float cellSizeY;
    bool springIntoPlace;
    bool skipInactive;
    bool clampToPanel;
    rt::Ref<LayoutCallback> onLayoutDone;
    rt::Ref<Comparer> customComparer;
    bool legacySortFlag;
    bool repositionPending;
    rt::Ref<UIPanel> panel;
    bool initDone;

    void ctor();

    void RequestReposition(bool request);
    rt::Ref<TransformList> CollectChildren();
    rt::Ref<Transform> ChildAt(int32_t index);
    int32_t IndexOfChild(rt::Ref<Transform> child);
    void AppendChild(rt::Ref<Transform> child) { AppendChild(child, false); }
    void AppendChild(rt::Ref<Transform> child, bool sort);
    bool DropChild(rt::Ref<Transform> child);
    void ClampIntoPanel();

    static int32_t CompareByName(rt::Ref<Transform> a, rt::Ref<Transform> b);
    static int32_t CompareByX(rt::Ref<Transform> a, rt::Ref<Transform> b);
    static int32_t CompareByY(rt::Ref<Transform> a, rt::Ref<Transform> b);
    // The comparison of a sort mode other than `Unsorted` and `UserDefined`.
    static rt::Ref<Comparer> ComparerFor(int32_t mode);

    // ---- Overridable, in slot order ----
    virtual void Initialise();
    virtual void Start();
    virtual void Update();
    virtual void SortChildren(TransformList*) {}
    virtual void Relayout();
    virtual void PlaceChildren(TransformList* list);

    void OnValidate();
};

class UITableLayout : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UITableLayout, OlvexEngine::ScriptBehaviour)
public:
    using Transform = OlvexEngine::Transform;
    using TransformList = UIGridLayout::TransformList;
    using LayoutCallback = rt::Delegate<void()>;

    enum Growth : int32_t
    {
        Down = 0,
        Up = 1,
    };

    int32_t columnCount;
    int32_t growth;
    int32_t sortMode;
    int32_t anchorPivot;
    int32_t cellPivot;
    bool skipInactive;
    bool clampToPanel;
    OlvexEngine::Vector2 cellPadding;
    rt::Ref<LayoutCallback> onLayoutDone;
    rt::Ref<UIGridLayout::Comparer> customComparer;
    rt::Ref<UIPanel> panel;
    bool initDone;
    bool repositionPending;

    void ctor() { skipInactive = true; }

    void RequestReposition(bool request);
    rt::Ref<TransformList> CollectChildren();
    void PlaceVariableCells(TransformList* list);

    // ---- Overridable, in slot order ----
    virtual void SortChildren(TransformList* list);
    virtual void Start();
    virtual void Initialise();
    virtual void LateUpdate();
    virtual void Relayout();

    void OnValidate();
};

class UIWidgetHolderBase : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIWidgetHolderBase, OlvexEngine::ScriptBehaviour)
};
