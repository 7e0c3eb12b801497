#pragma once
// Gives an object one colour per interaction state (normal, hover, pressed, disabled): the UI
// messages that reach its object move it between states, and each change starts a colour tween
// that brings the target (a widget, else a sprite renderer's colour, else a renderer's material,
// else a light) to that state's colour in `duration` unscaled seconds. Initialization is lazy and
// retried on every state change while no colour source is found; a target destroyed later is
// skipped silently.
// `UIClickButton` derives from it.
// Threads: main thread only (engine and event-system messages).

#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIButtonTint : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIButtonTint, OlvexEngine::ScriptBehaviour)
public:
    using Color = OlvexEngine::Color;
    using GameObject = OlvexEngine::GameObject;

    enum State : int32_t
    {
        Normal = 0,
        Hover = 1,
        Pressed = 2,
        Disabled = 3,
    };

    rt::Ref<GameObject> tintTarget;
    Color hoverColor;
    Color pressedColor;
    Color disabledColor;
    float duration;
    Color startingColor;
    Color defaultColor;
    bool initialized;
    rt::Ref<UIWidgetBase> targetWidget;
    int32_t state;

    void ctor();

    int32_t get_state() const { return state; }
    void set_state(int32_t value) { SetState(value, false); }
    Color get_defaultColor();
    void set_defaultColor(Color value);
    void ResetDefaultColor() { set_defaultColor(startingColor); }
    void UpdateColor(bool instant);
    void Start();

    virtual bool get_isEnabled() { return get_enabled(); }
    virtual void set_isEnabled(bool value) { set_enabled(value); }
    virtual void Initialize();
    virtual void OnEnable();
    virtual void OnDisable();
    virtual void OnHover(bool isOver);
    virtual void OnPress(bool isPressed);
    virtual void OnDragOver();
    virtual void OnDragOut();
    virtual void OnSelect(bool isSelected);
    virtual void SetState(int32_t newState, bool instant);

protected:
    void EnsureInitialized()
    {
        if (!initialized)
            Initialize();
    }
    bool HasTarget() const { return OlvexEngine::Object::op_Implicit(tintTarget.get()); }
    bool IsOwnObject(const rt::Ref<GameObject>& go);
};
