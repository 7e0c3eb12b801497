#pragma once
// The toolkit's event system. A `UICamera` sits beside an engine camera; every enabled one is in
// `cameraList` (highest camera depth first) and the first usable one (the handling camera) reads
// the frame's touches, mouse buttons, keys and axes, finds the object under each pointer by
// ray-casting through every UI camera against widget colliders, and turns the input into UI event
// messages (press, click, double click, hold, drag, drop, hover, select, key, scroll, tooltip)
// sent by name with `SendEvent` to the object concerned, beside the static callbacks of the same
// events. It also notices screen-size changes and re-anchors every UI root.
//
// All input goes through replaceable statics (`keyDownQuery`, `keyUpQuery`, `keyHeldQuery`,
// `axisQuery`, `touchCountQuery`, `touchQuery`, `mouseButtonQuery`, `mousePositionQuery`), so
// tests and tools can feed it without the engine's input. A camera without an engine camera beside
// it hits nothing. Sends nested deeper than 10, and sends to null, destroyed or inactive objects,
// are dropped silently; receivers' exceptions are logged by the engine's message delivery.
// Threads: main thread only; all state is unsynchronized statics and fields.
//
// Sections: settings and shared state; pointer records; queries; selection; raycasting; pointer
// processing; keys and axes.

#include "Game/UIToolkit/Core/FastList.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"

#include <cstdint>

class UICamera : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UICamera, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Vector2 = OlvexEngine::Vector2;
    using Vector3 = OlvexEngine::Vector3;
    using Camera = OlvexEngine::Camera;

    enum HitMode : int32_t
    {
        World3D = 0,
        Widgets3D = 1,
        World2D = 2,
        Widgets2D = 3,
    };
    enum InputScheme : int32_t
    {
        Mouse = 0,
        Touch = 1,
        Controller = 2,
    };
    enum ClickMode : int32_t
    {
        Off = 0,
        Always = 1,
        UntilMoved = 2,
    };

    // One pointer: a mouse button, a finger or the controller.
    class PointerState : public rt::Object
    {
        OLX_CLASS(PointerState, rt::Object)
    public:
        Vector2 position;
        Vector2 previousPosition;
        Vector2 delta;
        Vector2 totalDelta;
        rt::Ref<Camera> pressCamera;
        rt::Ref<GameObject> lastObject;
        rt::Ref<GameObject> currentObject;
        rt::Ref<GameObject> pressedObject;
        rt::Ref<GameObject> draggedObject;
        float pressTime;
        float lastClickTime;
        int32_t clickMode;
        bool isNew;
        bool pressActive;
        bool dragActive;

        void ctor();
        float GetHeldTime();
        bool IsOverWidgets();
    };

    // A touch as `touchQuery` reports it (phase: 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled).
    class TouchRecord : public rt::Object
    {
        OLX_CLASS(TouchRecord, rt::Object)
    public:
        int32_t fingerId;
        int32_t phase;
        Vector2 position;
        int32_t tapCount;
    };

    // One candidate of a widget raycast; the records of `widgetHits` are reused across raycasts.
    class DepthHit : public rt::Object
    {
        OLX_CLASS(DepthHit, rt::Object)
    public:
        int32_t depth;
        OlvexEngine::RaycastHit hit;
        Vector3 point;
        rt::Ref<GameObject> hitObject;
    };

    using CameraList = FastList<rt::Ref<UICamera>>;
    using HitList = FastList<rt::Ref<DepthHit>>;
    using PointerList = FastList<rt::Ref<PointerState>>;
    using IdList = FastList<int32_t>;
    using KeyStateQuery = rt::Delegate<bool(int32_t)>;
    using AxisQuery = rt::Delegate<float(rt::Ref<rt::String>)>;
    using Notification = rt::Delegate<void()>;
    using MoveCallback = rt::Delegate<void(Vector2)>;
    using ObjectCallback = rt::Delegate<void(rt::Ref<GameObject>)>;
    using BoolCallback = rt::Delegate<void(rt::Ref<GameObject>, bool)>;
    using FloatCallback = rt::Delegate<void(rt::Ref<GameObject>, float)>;
    using VectorCallback = rt::Delegate<void(rt::Ref<GameObject>, Vector2)>;
    using PairCallback = rt::Delegate<void(rt::Ref<GameObject>, rt::Ref<GameObject>)>;
    using KeyCallback = rt::Delegate<void(rt::Ref<GameObject>, int32_t)>;
    using TouchCountQuery = rt::Delegate<int32_t()>;
    using TouchQuery = rt::Delegate<rt::Ref<TouchRecord>(int32_t)>;
    // Mouse queries: (button, 0 pressed this frame / 1 held / 2 released this frame) -> bool.
    using MouseButtonQuery = rt::Delegate<bool(int32_t, int32_t)>;
    using MousePositionQuery = rt::Delegate<Vector2()>;

    // ---- Settings ----
    int32_t hitMode;
    bool deliverToColliders;
    int32_t eventLayerMask;
    bool showRaycastDebug;
    bool mouseInput;
    bool touchInput;
    bool multiTouch;
    bool keyboardInput;
    bool controllerInput;
    bool keepTooltipOnMove;
    float tooltipWait;
    bool tooltipOnHold;
    float mouseDragDistance;
    float mouseClickDistance;
    float touchDragDistance;
    float touchClickDistance;
    float rayLength;
    rt::Ref<rt::String> scrollAxis;
    rt::Ref<rt::String> verticalAxis;
    rt::Ref<rt::String> horizontalAxis;
    int32_t submitKey;
    int32_t submitKeyAlt;
    int32_t cancelKey;
    int32_t cancelKeyAlt;

    // ---- Per camera ----
    rt::Ref<GameObject> tooltipObject;
    rt::Ref<Camera> cameraCache;
    float tooltipDueTime;
    float nextHoverRaycastTime;

    // ---- Shared state ----
    static inline rt::Ref<CameraList> cameraList;
    static inline rt::Ref<KeyStateQuery> keyDownQuery;
    static inline rt::Ref<KeyStateQuery> keyUpQuery;
    static inline rt::Ref<KeyStateQuery> keyHeldQuery;
    static inline rt::Ref<AxisQuery> axisQuery;
    static inline rt::Ref<TouchCountQuery> touchCountQuery;
    static inline rt::Ref<TouchQuery> touchQuery;
    static inline rt::Ref<MouseButtonQuery> mouseButtonQuery;
    static inline rt::Ref<MousePositionQuery> mousePositionQuery;
    static inline rt::Ref<Notification> onScreenSizeChanged;
    static inline rt::Ref<Notification> onExtraInput;
    static inline bool tooltipsEnabled = true;
    static inline Vector2 lastPointerPosition;
    static inline Vector3 lastHitPoint;
    static inline OlvexEngine::RaycastHit lastRaycastHit;
    // The z = 0 plane the 2D hit modes intersect the ray with.
    static inline OlvexEngine::Plane screenPlane2D{OlvexEngine::Vector3(0.0f, 0.0f, -1.0f), 0.0f};
    static inline rt::Ref<UICamera> processingCamera;
    static inline rt::Ref<Camera> eventCamera;
    static inline int32_t inputScheme = Controller;
    static inline int32_t pointerId = -100;
    static inline int32_t activeKey = 0;
    static inline rt::Ref<PointerState> activePointer;
    static inline bool textInputFocused = false;
    static inline rt::Ref<GameObject> eventObserver;
    static inline rt::Ref<GameObject> fallbackTarget;
    static inline rt::Ref<ObjectCallback> onClick, onDoubleClick, onDragStart, onDragEnd;
    static inline rt::Ref<BoolCallback> onHover, onPress, onSelect, onTooltip;
    static inline rt::Ref<FloatCallback> onScroll;
    static inline rt::Ref<VectorCallback> onDrag;
    static inline rt::Ref<PairCallback> onDragOver, onDragOut, onDrop;
    static inline rt::Ref<KeyCallback> onKey;
    static inline rt::Ref<MoveCallback> onMouseMove;
    static inline rt::Ref<GameObject> selection;
    static inline rt::Ref<rt::Array<rt::Ref<PointerState>>> mouseButtons;
    static inline rt::Ref<GameObject> hoverTarget;
    static inline rt::Ref<PointerState> controllerPointer;
    static inline float nextAxisRepeatTime = 0.0f;
    static inline rt::Ref<PointerList> activeTouches;
    static inline rt::Ref<IdList> activeTouchIds;
    static inline int32_t lastScreenWidth = 0;
    static inline int32_t lastScreenHeight = 0;
    static inline bool dragInProgress = false;
    static inline rt::Ref<GameObject> rayHitObject;
    static inline rt::Ref<HitList> widgetHits;
    static inline int32_t sendDepth = 0;
    static inline bool touchesLastFrame = true;

    void ctor();
    // The shared lists and records made when missing; `ResetState` puts every static back to its
    // start value (the process start, for tests and restarts).
    static void EnsureStatics();
    static void ResetState();

    // ---- Queries ----
    rt::Ref<Camera> GetCamera();
    static rt::Ref<UICamera> FirstActiveCamera();
    bool HandlesEvents();
    static rt::Ref<Camera> GetMainEventCamera();
    static rt::Ref<UICamera> CameraForLayer(int32_t layer);
    static OlvexEngine::Ray GetPointerRay();
    static rt::Ref<GameObject> GetSelection();
    static bool IsPointerOverUI();
    static bool IsHeldDown(rt::Ref<GameObject> go);
    static int32_t CountInputSources();
    [[deprecated("Use either 'CountInputSources()' or 'activeTouches.Count'")]] static int32_t get_legacyInputCount()
    {
        return CountInputSources();
    }
    [[deprecated("Use delegates instead such as UICamera.onClick, UICamera.onHover, etc.")]] static rt::Ref<GameObject>
    get_legacyEventObserver()
    {
        return eventObserver;
    }
    [[deprecated("Use delegates instead such as UICamera.onClick, UICamera.onHover, etc.")]] static void
    set_legacyEventObserver(rt::Ref<GameObject> go)
    {
        eventObserver = go;
    }
    static int32_t CountDraggingSources();
    static bool IsHighlightTarget(rt::Ref<GameObject> go);
    static rt::Ref<PointerState> GetMouseButtonState(int32_t button);
    static rt::Ref<PointerState> GetPointerForId(int32_t id);
    static void ForgetTouch(int32_t id);
    static int32_t CompareByDepth(rt::Ref<UICamera> a, rt::Ref<UICamera> b);

    // ---- Selection ----
    static void SetSelectedObject(rt::Ref<GameObject> target);

    // ---- Raycasting ----
    static bool RaycastAt(Vector3 screenPosition);
    static bool IsPointVisible(rt::Ref<GameObject> go, Vector3 worldPoint);
    static bool IsHitVisible(rt::Ref<DepthHit> hit) { return IsPointVisible(hit->hitObject, hit->point); }
    static rt::Ref<OlvexEngine::Rigidbody> FindRootBody(rt::Ref<OlvexEngine::Transform> t);
    static rt::Ref<OlvexEngine::Rigidbody2D> FindRootBody2D(rt::Ref<OlvexEngine::Transform> t);
    // The 2D modes: the ray meets the z = 0 plane and the 2D colliders at that point are hit.
    static bool Raycast2D(rt::Ref<UICamera> cam, const OlvexEngine::Ray& ray, int32_t mask);
    // A candidate that passes the candidate test and has a raycast depth joins widgetHits.
    static void CollectWidgetHit(rt::Ref<GameObject> go, Vector3 point, const OlvexEngine::RaycastHit& hit);
    // Sorts the collected candidates and takes the first visible one; false when none is.
    static bool PickVisibleWidgetHit(bool keepRaycastHit);
    static int32_t CompareHits(rt::Ref<DepthHit> a, rt::Ref<DepthHit> b);

    // ---- Dispatch ----
    static void SendEvent(rt::Ref<GameObject> target, rt::Ref<rt::String> message, rt::Ref<rt::Object> argument);
    static void SendEvent(rt::Ref<GameObject> target, const char* message, rt::Ref<rt::Object> argument = nullptr);

    // ---- Engine messages ----
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void Update();
    void LateUpdate();

    // ---- Processing (internal to the handling camera) ----
    void ProcessTouchInput();
    void ProcessMouseInput();
    void ProcessKeysAndAxes();
    void HandlePointer(bool pressed, bool released);
    void HandlePress(bool pressed, float clickSq, float dragSq);
    void HandleRelease(bool isMouse, float dragSq);
    void SetTooltipShown(bool show);
    static int32_t KeyDirection(int32_t up, int32_t down);
    static int32_t KeyDirection(int32_t up, int32_t upAlt, int32_t down, int32_t downAlt);
    static int32_t AxisDirection(rt::Ref<rt::String> axis);

    // Keys through the replaceable queries (the engine's input without them); text fields read
    // their editing keys here too.
    static bool KeyDown(int32_t key);
    static bool KeyUp(int32_t key);
    static bool KeyHeld(int32_t key);

private:
    static bool CandidatePasses(rt::Ref<GameObject> go, Vector3 point);
    static float Axis(rt::Ref<rt::String> axis);
    static bool MouseButton(int32_t button, int32_t state);
    static Vector2 MousePosition();
    static void RaiseKey(int32_t key);
};
