#pragma once
// Turning the UI event messages of an object into other calls without code. `UIEventDelegateTrigger`
// runs one callback list per kind of event (the event's argument is not passed on) with `current`
// set; an event that reaches any trigger while a list runs is dropped, so a callback that raises
// another event cannot recurse. `UILegacyEventForwarder` re-sends the chosen messages, unchanged, to
// `target`. `UILegacyMessageButton` sends one named message (its own object as the argument) to a
// target, or to every active object of the target's hierarchy, when a chosen event happens.
// Sending to an object without a receiver of that name does nothing; a failing callback is logged
// and the list goes on.
// Threads: main thread only.

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIEventDelegateTrigger : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIEventDelegateTrigger, OlvexEngine::ScriptBehaviour)
public:
    using List = EventDelegate::List;
    using GameObject = OlvexEngine::GameObject;

    rt::Ref<List> onHoverIn, onHoverOut, onPress, onRelease, onSelect, onDeselect, onClick, onDoubleClick,
        onDragStart, onDragEnd, onDragOver, onDragOut, onDrag;

    static inline rt::Ref<UIEventDelegateTrigger> current;

    void ctor();
    void OnHover(bool isOver);
    void OnPress(bool pressed);
    void OnSelect(bool selected);
    void OnClick();
    void OnDoubleClick();
    void OnDragStart();
    void OnDragEnd();
    void OnDragOver(rt::Ref<GameObject> dragged);
    void OnDragOut(rt::Ref<GameObject> dragged);
    void OnDrag(OlvexEngine::Vector2 delta);

private:
    void Run(List* list);
};

class UILegacyEventForwarder : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UILegacyEventForwarder, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    rt::Ref<GameObject> target;
    bool forwardHover;
    bool forwardPress;
    bool forwardClick;
    bool forwardDoubleClick;
    bool forwardSelect;
    bool forwardDrag;
    bool forwardDrop;
    bool forwardConfirm;
    bool forwardScroll;

    void OnHover(bool isOver);
    void OnPress(bool pressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool selected);
    void OnDrag(OlvexEngine::Vector2 delta);
    void OnDrop(rt::Ref<GameObject> dropped);
    void OnConfirm();
    void OnScroll(float amount);

private:
    void Forward(bool flag, const char* message, rt::Ref<rt::Object> argument);
};

class UILegacyMessageButton : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UILegacyMessageButton, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    enum Trigger : int32_t
    {
        Click = 0,
        HoverIn = 1,
        HoverOut = 2,
        Press = 3,
        Release = 4,
        DoubleClick = 5,
    };

    rt::Ref<GameObject> target;
    rt::Ref<rt::String> messageName;
    int32_t trigger;
    bool includeChildren;
    bool started;

    void Start() { started = true; }
    void OnEnable();
    void OnHover(bool isOver);
    void OnPress(bool pressed);
    void OnSelect(bool selected);
    void OnClick();
    void OnDoubleClick();
    void Send();
};
