#pragma once
// Picking up a UI item and dropping it into a container. `UIDraggableItem` (on the item) lifts it
// out of its parent when a drag starts (into the active `UIDropSurface`, so it is drawn above the
// rest), moves it with the pointer in UI units, and at the release re-parents it into the
// `UIDropTarget` above the object under the pointer, or back where it came from; grids and tables
// on either side lay themselves out again, and the item's scroll relay rests while it is carried.
// With `cloneOnDrag` a copy is carried and destroyed at the release. The lift, move, release and
// settle steps are virtual, so game components derived from it can change what a drop does.
// Drag state belongs to the pointer that pressed the item: another pointer's drag and release
// messages are ignored. A surface disabled or destroyed while items are carried on it hands them
// back first (each returns to its home, a copy is destroyed), so nothing carried is lost with it;
// an item released when its home is gone and no target took it is destroyed.
// Without a root above its parent an item moves by the pointer's pixels (an adjustment of 1).
// While carried the item's input is off: its button, or else its 3D collider, or else its 2D one.
// Threads: main thread only.

#include "Game/UIToolkit/Input/UICamera.h"
#include "Platform/Ravlet/Enumerator.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"

#include <cstdint>

class UIClickButton;
class UIGridLayout;
class UIRootScaler;
class UIScrollDragRelay;
class UITableLayout;

class UIDraggableItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIDraggableItem, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Transform = OlvexEngine::Transform;
    using Vector2 = OlvexEngine::Vector2;

    enum DragRestriction : int32_t
    {
        Free = 0,
        HorizontalOnly = 1,
        VerticalOnly = 2,
        AfterHold = 3,
    };

    int32_t restriction;
    bool cloneOnDrag;
    float holdDelay;
    bool interactable;
    rt::Ref<Transform> itemTransform;
    rt::Ref<Transform> homeParent;
    rt::Ref<OlvexEngine::Collider> ownCollider;
    rt::Ref<OlvexEngine::Collider2D> ownCollider2D;
    rt::Ref<UIClickButton> ownButton;
    rt::Ref<UIRootScaler> itemRoot;
    rt::Ref<UIGridLayout> parentGrid;
    rt::Ref<UITableLayout> parentTable;
    float dragAllowedTime;
    rt::Ref<UIScrollDragRelay> scrollRelay;
    bool isPressed;
    bool isCarried;
    rt::Ref<UICamera::PointerState> pressPointer;

    void ctor();

    // ---- Overridable, in slot order ----
    virtual void Start();
    virtual void OnPress(bool pressed);
    virtual void Update();
    virtual void OnDragStart();
    virtual void BeginDragging();
    virtual void OnDrag(Vector2 delta);
    virtual void OnDragEnd();
    virtual void OnItemLifted();
    virtual void OnItemMoved(Vector2 delta);
    virtual void OnItemReleased(rt::Ref<GameObject> surface);
    virtual void OnItemSettled() {}

    void EndDragging(rt::Ref<GameObject> surface);
    // Ends a carry whose surface goes away: the item goes home (a copy is destroyed).
    void AbandonCarry();
    rt::Enumerator EnableRelayAfterFrame();

private:
    bool OwnsActivePointer();
    void SetInputEnabled(bool on);
    void RelayoutContainers();
    void FindContainers();
};

class UIDropTarget : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIDropTarget, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::Transform> dropParent;

    void Start();
};

class UIDropSurface : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIDropSurface, OlvexEngine::ScriptBehaviour)
public:
    static inline rt::Ref<OlvexEngine::Transform> activeSurface;

    void OnEnable();
    void OnDisable();
};
