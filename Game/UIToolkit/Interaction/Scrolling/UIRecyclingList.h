#pragma once
// A long list shown with a fixed set of item objects. The children of the object are laid out in a
// line `itemSpacing` apart along the scroll area's axis; whenever the panel's clip region moves,
// an item more than half the line's length from the view centre jumps to the other end and
// `onItemUpdate` (item, its place in `items`, the real index it now stands for) tells the game
// which entry to show. With `minRealIndex` < `maxRealIndex` items never leave that range and the
// scroll area clamps at the ends of the data; items far outside the view are deactivated. Recycling
// moves items, never creates them: a pass costs the same however long the data is.
// Without a scroll area (or with one that scrolls both ways or on custom axes) sorting and
// recycling do nothing; without a panel above, the list logs one error and does nothing.
// Threads: main thread only (recycling runs inside the panel's clip-move notification).

#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UIScrollArea;

class UIRecyclingList : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIRecyclingList, OlvexEngine::ScriptBehaviour)
public:
    using Transform = OlvexEngine::Transform;
    using GameObject = OlvexEngine::GameObject;
    using ItemUpdateCallback = rt::Delegate<void(rt::Ref<GameObject>, int32_t, int32_t)>;
    using TransformList = FastList<rt::Ref<Transform>>;

    int32_t itemSpacing;
    bool cullOffscreen;
    int32_t minRealIndex;
    int32_t maxRealIndex;
    rt::Ref<ItemUpdateCallback> onItemUpdate;
    rt::Ref<Transform> cachedTransform;
    rt::Ref<UIPanel> panel;
    rt::Ref<UIScrollArea> scrollArea;
    bool horizontal;
    bool firstPass;
    rt::Ref<TransformList> items;
    bool missingPanelReported;

    void ctor();

    bool FindScrollArea();
    void SortByScrollAxis();
    void SortByName();
    void LayOutItems();
    void Recycle();

    // ---- Overridable, in slot order ----
    virtual void OnPanelClipMoved(rt::Ref<UIPanel> movedPanel);
    virtual void NotifyItem(Transform* item, int32_t wrapIndex);

    void Start();
    void OnValidate();

private:
    void SortWith(int32_t (*compare)(rt::Ref<Transform>, rt::Ref<Transform>));
};
