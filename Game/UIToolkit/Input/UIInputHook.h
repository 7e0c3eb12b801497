#pragma once
// The component through which game code receives the UI's input events without a component of its
// own: each UI event message reaching its object calls the handler stored in the matching field,
// with the listener's own game object first. Handlers are multicast; a chain runs the
// earlier-added handlers first. A null handler makes its message do nothing.
// `GetOrAdd` on a null object raises NullReferenceException.
// Threads: main thread only (the event system sends from its update).

#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIInputHook : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIInputHook, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using ObjectHandler = rt::Delegate<void(rt::Ref<GameObject>)>;
    using ToggleHandler = rt::Delegate<void(rt::Ref<GameObject>, bool)>;
    using AmountHandler = rt::Delegate<void(rt::Ref<GameObject>, float)>;
    using MoveHandler = rt::Delegate<void(rt::Ref<GameObject>, OlvexEngine::Vector2)>;
    using PairHandler = rt::Delegate<void(rt::Ref<GameObject>, rt::Ref<GameObject>)>;
    using KeyHandler = rt::Delegate<void(rt::Ref<GameObject>, int32_t)>;

    rt::Ref<rt::Object> userData;
    rt::Ref<ObjectHandler> confirmHandler;
    rt::Ref<ObjectHandler> clickHandler;
    rt::Ref<ObjectHandler> doubleClickHandler;
    rt::Ref<ToggleHandler> hoverHandler;
    rt::Ref<ToggleHandler> pressHandler;
    rt::Ref<ToggleHandler> selectHandler;
    rt::Ref<AmountHandler> scrollHandler;
    rt::Ref<ObjectHandler> dragStartHandler;
    rt::Ref<MoveHandler> dragHandler;
    rt::Ref<ObjectHandler> dragOverHandler;
    rt::Ref<ObjectHandler> dragOutHandler;
    rt::Ref<ObjectHandler> dragEndHandler;
    rt::Ref<PairHandler> dropHandler;
    rt::Ref<KeyHandler> keyHandler;
    rt::Ref<ToggleHandler> tooltipHandler;

    static rt::Ref<UIInputHook> GetOrAdd(rt::Ref<GameObject> go);

    // Message receivers, one per field.
    void OnConfirm() { Run(confirmHandler); }
    void OnClick() { Run(clickHandler); }
    void OnDoubleClick() { Run(doubleClickHandler); }
    void OnHover(bool isOver) { Run(hoverHandler, isOver); }
    void OnPress(bool isPressed) { Run(pressHandler, isPressed); }
    void OnSelect(bool selected) { Run(selectHandler, selected); }
    void OnScroll(float delta) { Run(scrollHandler, delta); }
    void OnDragStart() { Run(dragStartHandler); }
    void OnDrag(OlvexEngine::Vector2 delta) { Run(dragHandler, delta); }
    void OnDragOver() { Run(dragOverHandler); }
    void OnDragOut() { Run(dragOutHandler); }
    void OnDragEnd() { Run(dragEndHandler); }
    void OnDrop(rt::Ref<GameObject> dragged) { Run(dropHandler, dragged); }
    void OnKey(int32_t key) { Run(keyHandler, key); }
    void OnTooltip(bool show) { Run(tooltipHandler, show); }

private:
    template <class D, class... A>
    void Run(const rt::Ref<D>& handler, A... args)
    {
        if (handler)
            handler->Invoke(get_gameObject(), args...);
    }
};
