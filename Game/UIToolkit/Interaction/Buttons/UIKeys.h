#pragma once
// Keyboard and controller control on top of the event system's keys. `UIKeyFocusNav` moves the
// selection with the arrow keys and Tab: to an explicitly linked object when that one is active,
// else (unless its constraint forbids it) to the nearest registered navigation object within 45
// degrees of the key's direction on screen, the distance across the direction counting twice
// (ties go to the one enabled later). `UILegacyKeyButton` converts links of the older format first.
// `UIKeyShortcut` binds a key, with a modifier condition, to a simulated press and click of its
// object, to selecting it, or both; a release whose press the binding did not see does nothing, and
// the key that submitted an input field does not also select it on release.
// While any text input has focus, no binding reacts.
// Threads: main thread only; the registry is an unprotected static.

#include "Game/UIToolkit/Core/FastList.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIKeyFocusNav : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIKeyFocusNav, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Vector3 = OlvexEngine::Vector3;
    using Registry = FastList<rt::Ref<UIKeyFocusNav>>;

    enum Constraint : int32_t
    {
        None = 0,
        Vertical = 1,
        Horizontal = 2,
        Explicit = 3,
    };

    // Engine key codes the navigation reads.
    enum Key : int32_t
    {
        Tab = 9,
        UpArrow = 273,
        DownArrow = 274,
        RightArrow = 275,
        LeftArrow = 276,
        RightShift = 303,
        LeftShift = 304,
    };

    int32_t constraint;
    rt::Ref<GameObject> upTarget;
    rt::Ref<GameObject> downTarget;
    rt::Ref<GameObject> leftTarget;
    rt::Ref<GameObject> rightTarget;
    rt::Ref<GameObject> clickTarget;
    bool selectOnEnable;

    static inline rt::Ref<Registry> registry;
    static rt::Ref<Registry> GetRegistry();

    rt::Ref<GameObject> FindLeft();
    rt::Ref<GameObject> FindRight();
    rt::Ref<GameObject> FindUp();
    rt::Ref<GameObject> FindDown();
    rt::Ref<GameObject> FindNearest(Vector3 direction, bool horizontal);
    static Vector3 ScreenCenterOf(rt::Ref<GameObject> go);

    virtual void OnEnable();
    void OnDisable();
    void OnKey(int32_t key);
    void OnClick();

private:
    rt::Ref<GameObject> Find(GameObject* explicitTarget, int32_t forbiddenA, Vector3 direction, bool horizontal);
};

class UILegacyKeyButton : public UIKeyFocusNav
{
    OLX_CLASS(UILegacyKeyButton, UIKeyFocusNav)
public:
    rt::Ref<OlvexEngine::Component> legacyClick;
    rt::Ref<OlvexEngine::Component> legacyUp;
    rt::Ref<OlvexEngine::Component> legacyDown;
    rt::Ref<OlvexEngine::Component> legacyLeft;
    rt::Ref<OlvexEngine::Component> legacyRight;

    void OnEnable() override;
    void MigrateLegacyLinks();
};

class UIKeyShortcut : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIKeyShortcut, OlvexEngine::ScriptBehaviour)
public:
    enum Modifier : int32_t
    {
        Any = 0,
        Shift = 1,
        Control = 2,
        Alt = 3,
        NoModifier = 4, // "None": no modifier key may be held
    };
    enum Action : int32_t
    {
        PressAndClick = 0,
        Select = 1,
        Both = 2,
    };

    int32_t keyCode;
    int32_t modifier;
    int32_t action;
    bool ignoreRelease;
    bool isInputField;
    bool keyPressed;

    // ---- Overridable, in slot order ----
    virtual void Start();
    virtual void OnInputSubmit();
    virtual bool ModifierHeld();
    virtual void Update();
    virtual void SimulatePress(bool pressed);
    virtual void SimulateClick();

private:
    void PrepareControllerPointer();
};
