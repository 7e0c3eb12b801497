/*
 * Turns mouse, touch, key and axis input into messages for the object under the pointer or the
 * selected one. Only the first active camera of the shared list runs Update; RaycastAt then tries
 * the cameras in list order and leaves its result in rayHitObject. Each button, finger or
 * controller has a PointerState, which HandlePointer takes through press, drag and release. The
 * shared statics (activePointer, pointerId, inputScheme, eventCamera) describe the event being
 * sent, so they are set before handlers run. EnsureStatics must have run before the lists and
 * records are touched.
 */
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Core/UIDebugOverlay.h"

#include "Game/UIToolkit/Widgets/UIAnchoredRect.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <cmath>
#include <limits>

using namespace OlvexEngine;
namespace T = UIToolkitTexts;

namespace
{
bool Same(const rt::Ref<GameObject>& a, const rt::Ref<GameObject>& b)
{
    // Engine equality: a destroyed object equals null.
    const bool aliveA = Alive(a), aliveB = Alive(b);
    // Two dead or null references count as the same, a dead and a live one do not; the pointers
    // decide only when both are alive.
    if (!aliveA || !aliveB)
        return aliveA == aliveB;
    return a.get() == b.get();
}
// Delays in this class, from double clicks to tooltips, are measured on unscaled time, so they
// keep counting while the time scale is zero.
float Now()
{
    return UIUnscaledTime::GetTime();
}
// SendMessage carries a single object argument, so a flag has to be boxed first.
rt::Ref<rt::Object> Boxed(bool value)
{
    return rt::Ref<rt::Object>(rt::BoxValue(value));
}
} // namespace

OLX_REGISTER(UICamera::PointerState, "", rt::kGameImageName)
{
    c.ctor(&UICamera::PointerState::ctor);
}
OLX_REGISTER(UICamera::TouchRecord, "", rt::kGameImageName) {}
OLX_REGISTER(UICamera::DepthHit, "", rt::kGameImageName) {}

OLX_REGISTER(UICamera, "", rt::kGameImageName)
{
    c.field("hitMode", &UICamera::hitMode, rt::Public);
    c.field("deliverToColliders", &UICamera::deliverToColliders, rt::Public);
    c.field("eventLayerMask", &UICamera::eventLayerMask, rt::Public);
    c.field("showRaycastDebug", &UICamera::showRaycastDebug, rt::Public);
    c.field("mouseInput", &UICamera::mouseInput, rt::Public);
    c.field("touchInput", &UICamera::touchInput, rt::Public);
    c.field("multiTouch", &UICamera::multiTouch, rt::Public);
    c.field("keyboardInput", &UICamera::keyboardInput, rt::Public);
    c.field("controllerInput", &UICamera::controllerInput, rt::Public);
    c.field("keepTooltipOnMove", &UICamera::keepTooltipOnMove, rt::Public);
    c.field("tooltipWait", &UICamera::tooltipWait, rt::Public);
    c.field("tooltipOnHold", &UICamera::tooltipOnHold, rt::Public);
    c.field("mouseDragDistance", &UICamera::mouseDragDistance, rt::Public);
    c.field("mouseClickDistance", &UICamera::mouseClickDistance, rt::Public);
    c.field("touchDragDistance", &UICamera::touchDragDistance, rt::Public);
    c.field("touchClickDistance", &UICamera::touchClickDistance, rt::Public);
    c.field("rayLength", &UICamera::rayLength, rt::Public);
    c.field("scrollAxis", &UICamera::scrollAxis, rt::Public);
    c.field("verticalAxis", &UICamera::verticalAxis, rt::Public);
    c.field("horizontalAxis", &UICamera::horizontalAxis, rt::Public);
    c.field("submitKey", &UICamera::submitKey, rt::Public);
    c.field("submitKeyAlt", &UICamera::submitKeyAlt, rt::Public);
    c.field("cancelKey", &UICamera::cancelKey, rt::Public);
    c.field("cancelKeyAlt", &UICamera::cancelKeyAlt, rt::Public);
    c.ctor(&UICamera::ctor);
    c.method("Awake", &UICamera::Awake);
    c.method("OnEnable", &UICamera::OnEnable);
    c.method("OnDisable", &UICamera::OnDisable);
    c.method("Start", &UICamera::Start);
    c.method("Update", &UICamera::Update);
    c.method("LateUpdate", &UICamera::LateUpdate);
}

// ---- Pointer records ----

void UICamera::PointerState::ctor()
{
    // Each press replaces this with UntilMoved. Movement turns only UntilMoved into Off, so a
    // record that was never pressed keeps its mode.
    clickMode = Always;
    // Makes ProcessTouchInput treat the first sight of a finger as a press, even when its reported
    // phase is already past the start.
    isNew = true;
}

// Counted from pressTime, which is not cleared on release, so the value is the length of a press
// only while the press lasts.
float UICamera::PointerState::GetHeldTime()
{
    return Now() - pressTime;
}

bool UICamera::PointerState::IsOverWidgets()
{
    // The fallback target stands for having hit nothing, and may itself be a UI root, so it must
    // be ruled out before the search upward for a root.
    if (!Alive(currentObject) || Same(currentObject, fallbackTarget))
        return false;
    return Alive(UITools::FindComponentUpward<UIRootScaler>(currentObject.get()));
}

// ---- Settings and shared state ----

void UICamera::ctor()
{
    hitMode = Widgets3D;
    // All bits set: RaycastAt ANDs this with the engine camera's culling mask, which then passes
    // unchanged.
    eventLayerMask = -1;
    mouseInput = true;
    touchInput = true;
    multiTouch = true;
    keyboardInput = true;
    controllerInput = true;
    keepTooltipOnMove = true;
    tooltipWait = 1.0f;
    // Screen distances, squared before they are compared. With the mouse, a drag starts once the
    // squared total movement exceeds 16 and a click is ruled out once it exceeds 100.
    mouseDragDistance = 4.0f;
    mouseClickDistance = 10.0f;
    touchDragDistance = 40.0f;
    touchClickDistance = 40.0f;
    // Zero or less makes RaycastAt use the distance between the near and far clip planes instead.
    rayLength = -1.0f;
    scrollAxis = rt::NewStringUtf8(T::kScrollAxis);
    verticalAxis = rt::NewStringUtf8(T::kVerticalAxis);
    horizontalAxis = rt::NewStringUtf8(T::kHorizontalAxis);
    submitKey = 13;
    submitKeyAlt = 330;
    cancelKey = 27;
    cancelKeyAlt = 331;
}

// Each static is tested on its own, so repeated calls keep what exists and create only what is
// missing. Entry points call it first because the lists are null before first use.
void UICamera::EnsureStatics()
{
    if (!cameraList)
        cameraList = CameraList::Make();
    if (!mouseButtons)
    {
        // Each button needs its own record from the start: the mouse code and AnyPointer's tests
        // read all three without a null check.
        mouseButtons = rt::NewArray<rt::Ref<PointerState>>(3);
        for (int32_t i = 0; i < 3; ++i)
            (*mouseButtons)[i] = rt::New<PointerState>();
    }
    if (!controllerPointer)
        controllerPointer = rt::New<PointerState>();
    if (!activeTouches)
        activeTouches = PointerList::Make();
    if (!activeTouchIds)
        activeTouchIds = IdList::Make();
    if (!widgetHits)
        widgetHits = HitList::Make();
}

// Drops the shared input state together with outside subscriptions and replacement queries, then
// builds empty containers. Cameras already enabled are no longer in the new list until their
// OnEnable runs again.
void UICamera::ResetState()
{
    cameraList = nullptr;
    keyDownQuery = keyUpQuery = keyHeldQuery = nullptr;
    axisQuery = nullptr;
    touchCountQuery = nullptr;
    touchQuery = nullptr;
    mouseButtonQuery = nullptr;
    mousePositionQuery = nullptr;
    onScreenSizeChanged = onExtraInput = nullptr;
    tooltipsEnabled = true;
    lastPointerPosition = Vector2();
    lastHitPoint = Vector3();
    lastRaycastHit = RaycastHit{};
    processingCamera = nullptr;
    eventCamera = nullptr;
    inputScheme = Controller;
    // The id used when no mouse button or finger is behind an event: for controller and key input,
    // and between updates.
    pointerId = -100;
    activeKey = 0;
    activePointer = nullptr;
    textInputFocused = false;
    eventObserver = fallbackTarget = nullptr;
    onClick = onDoubleClick = onDragStart = onDragEnd = nullptr;
    onHover = onPress = onSelect = onTooltip = nullptr;
    onScroll = nullptr;
    onDrag = nullptr;
    onDragOver = onDragOut = onDrop = nullptr;
    onKey = nullptr;
    onMouseMove = nullptr;
    selection = nullptr;
    mouseButtons = nullptr;
    hoverTarget = nullptr;
    controllerPointer = nullptr;
    nextAxisRepeatTime = 0.0f;
    activeTouches = nullptr;
    activeTouchIds = nullptr;
    lastScreenWidth = lastScreenHeight = 0;
    dragInProgress = false;
    rayHitObject = nullptr;
    widgetHits = nullptr;
    sendDepth = 0;
    // Starting as true makes ProcessTouchInput skip the mouse on the first frame without touches.
    touchesLastFrame = true;
    EnsureStatics();
}

// ---- Queries ----

rt::Ref<Camera> UICamera::GetCamera()
{
    // A destroyed engine camera is looked up again. When the object has none, the search repeats
    // on each call and callers must expect a dead result.
    if (!Alive(cameraCache))
        cameraCache = get_gameObject()->GetComponent<Camera>();
    return cameraCache;
}

// The list is sorted by descending depth when a camera is enabled, so this is the usable camera
// with the greatest depth at that time. A depth changed later counts only after the next sort.
rt::Ref<UICamera> UICamera::FirstActiveCamera()
{
    EnsureStatics();
    for (int32_t i = 0; i < cameraList->count; ++i)
    {
        rt::Ref<UICamera> cam = cameraList->GetAt(i);
        if (Alive(cam) && cam->get_enabled() && cam->get_gameObject()->get_activeInHierarchy())
            return cam;
    }
    return nullptr;
}

// At most one camera passes, which keeps input and screen size changes from being handled once per
// camera.
bool UICamera::HandlesEvents()
{
    return FirstActiveCamera().get() == this;
}

rt::Ref<Camera> UICamera::GetMainEventCamera()
{
    rt::Ref<UICamera> first = FirstActiveCamera();
    return first ? first->GetCamera() : nullptr;
}

// Unlike FirstActiveCamera this does not ask whether the camera is enabled or active, only whether
// its engine camera draws the layer.
rt::Ref<UICamera> UICamera::CameraForLayer(int32_t layer)
{
    EnsureStatics();
    // Masking with 31 keeps the shift inside 32 bits; layer 5 gives bit value 32.
    const int32_t bit = 1 << (layer & 31);
    for (int32_t i = 0; i < cameraList->count; ++i)
    {
        rt::Ref<UICamera> cam = cameraList->GetAt(i);
        if (!Alive(cam))
            continue;
        rt::Ref<Camera> engineCamera = cam->GetCamera();
        if (Alive(engineCamera) && (engineCamera->get_cullingMask() & bit) != 0)
            return cam;
    }
    return nullptr;
}

Ray UICamera::GetPointerRay()
{
    // Meaningful while a pointer is being processed. Otherwise there is no active pointer or event
    // camera and the caller gets a zeroed ray.
    if (Alive(eventCamera) && activePointer)
        return eventCamera->ScreenPointToRay(Vector3(activePointer->position.x, activePointer->position.y, 0.0f));
    Ray none{};
    return none;
}

rt::Ref<GameObject> UICamera::GetSelection()
{
    // A destroyed selection is reported as null, so callers can use a plain null test.
    return Alive(selection) ? selection : nullptr;
}

// While a pointer is being processed its own object is asked; otherwise the result of the last
// raycast is judged by the same rule as IsOverWidgets.
bool UICamera::IsPointerOverUI()
{
    if (activePointer)
        return activePointer->IsOverWidgets();
    if (!Alive(rayHitObject) || Same(rayHitObject, fallbackTarget))
        return false;
    return Alive(UITools::FindComponentUpward<UIRootScaler>(rayHitObject.get()));
}

namespace
{
// Every pointer in the order the queries test them: mouse buttons, fingers, the controller.
template <class F>
bool AnyPointer(F&& test)
{
    // Stops at the first pointer the test accepts. A test that returns false throughout visits
    // every pointer, which CountPointersWith relies on.
    UICamera::EnsureStatics();
    for (int32_t i = 0; i < 3; ++i)
        if (test((*UICamera::mouseButtons)[i]))
            return true;
    for (int32_t i = 0; i < UICamera::activeTouches->count; ++i)
        if (test(UICamera::activeTouches->GetAt(i)))
            return true;
    return test(UICamera::controllerPointer);
}
} // namespace

bool UICamera::IsHeldDown(rt::Ref<GameObject> go)
{
    // The Alive test is needed because Same treats dead references as equal: without it a null
    // argument would match any pointer that presses nothing.
    return AnyPointer([&](const rt::Ref<PointerState>& p) { return Alive(p->pressedObject) && Same(p->pressedObject, go); });
}

namespace
{
// How many pointers have the object field set.
int32_t CountPointersWith(rt::Ref<GameObject> UICamera::PointerState::*field)
{
    int32_t count = 0;
    AnyPointer([&](const rt::Ref<UICamera::PointerState>& p) {
        // Only live objects count, so a pointer whose object was destroyed during the press drops
        // out.
        count += Alive((*p).*field) ? 1 : 0;
        return false;
    });
    return count;
}
} // namespace

int32_t UICamera::CountInputSources()
{
    return CountPointersWith(&PointerState::pressedObject);
}

int32_t UICamera::CountDraggingSources()
{
    return CountPointersWith(&PointerState::draggedObject);
}

// Mouse input highlights what lies under the pointer and controller input highlights the
// selection; with touch nothing is highlighted.
bool UICamera::IsHighlightTarget(rt::Ref<GameObject> go)
{
    if (inputScheme == Mouse)
        return Same(rayHitObject, go);
    if (inputScheme == Controller)
        return Same(GetSelection(), go);
    return false;
}

rt::Ref<UICamera::PointerState> UICamera::GetMouseButtonState(int32_t button)
{
    EnsureStatics();
    // The button serves directly as the index, so it must be 0, 1 or 2.
    return (*mouseButtons)[button];
}

rt::Ref<UICamera::PointerState> UICamera::GetPointerForId(int32_t id)
{
    EnsureStatics();
    // Negative ids are mouse buttons: -1 is button 0, -2 is button 1 and -3 is button 2. Zero and
    // above are finger ids.
    if (id < 0)
        return GetMouseButtonState(-id - 1);
    // activeTouchIds and activeTouches run in parallel: the index of an id is also the index of
    // its record.
    const int32_t index = activeTouchIds->IndexOf(id);
    if (index >= 0)
        return activeTouches->GetAt(index);
    rt::Ref<PointerState> fresh = rt::New<PointerState>();
    // A finger's press time is the creation time of its record; ProcessTouchInput does not set it
    // again, so the record has to be forgotten on release.
    fresh->pressTime = Now();
    fresh->isNew = true;
    activeTouches->Add(fresh);
    activeTouchIds->Add(id);
    return fresh;
}

void UICamera::ForgetTouch(int32_t id)
{
    EnsureStatics();
    const int32_t index = activeTouchIds->IndexOf(id);
    // An id without a record is ignored, so forgetting a touch twice does no harm.
    if (index < 0)
        return;
    // Both lists lose the same index, otherwise later ids would point at the wrong records.
    activeTouchIds->RemoveAt(index);
    activeTouches->RemoveAt(index);
}

// Sorts greater depth first, so depths 0 and 2 come out as 2, 0 and the camera drawn on top is
// asked first.
int32_t UICamera::CompareByDepth(rt::Ref<UICamera> a, rt::Ref<UICamera> b)
{
    const float da = a->GetCamera()->get_depth(), db = b->GetCamera()->get_depth();
    if (da < db)
        return 1;
    if (da > db)
        return -1;
    return 0;
}

// ---- Selection ----

void UICamera::SetSelectedObject(rt::Ref<GameObject> target)
{
    EnsureStatics();
    // Selecting the current object again sends nothing. Clearing an already destroyed selection
    // also ends here, since both count as null.
    if (Same(selection, target))
        return;
    // A call from outside pointer processing has no active pointer. The controller's record stands
    // in so that handlers find a consistent state, and it is taken away again at the end.
    const bool substituted = !activePointer;
    if (substituted)
    {
        pointerId = -100;
        activePointer = controllerPointer;
        inputScheme = Controller;
    }
    textInputFocused = false;
    // The old object is told before selection changes, so its handlers still see it as the
    // selection. The callback receives null if that object was destroyed.
    if (onSelect)
        onSelect->Invoke(GetSelection(), false);
    SendEvent(selection, T::kOnSelect, Boxed(false));
    selection = target;
    if (Alive(selection))
    {
        if (substituted)
        {
            // Without a pointer there is no event camera either; one that draws the new object's
            // layer is chosen for the handlers.
            rt::Ref<UICamera> cam = CameraForLayer(selection->get_layer());
            if (cam)
            {
                processingCamera = cam;
                eventCamera = cam->GetCamera();
            }
        }
        // A text field (UIInput) sets it again when it takes the selection below.
        textInputFocused = false;
        if (onSelect)
            onSelect->Invoke(selection, true);
        SendEvent(selection, T::kOnSelect, Boxed(true));
    }
    if (substituted)
    {
        processingCamera = nullptr;
        eventCamera = nullptr;
        activePointer = nullptr;
        pointerId = -100;
    }
}

// ---- Dispatch ----

void UICamera::SendEvent(rt::Ref<GameObject> target, rt::Ref<rt::String> message, rt::Ref<rt::Object> argument)
{
    // Stops handlers that keep sending events from recursing without end. Deliveries start at
    // depths 0 to 10, so eleven can be nested and a twelfth is dropped.
    if (sendDepth > 10)
        return;
    // With an inactive or destroyed target the observer gets nothing either.
    if (!Alive(target) || !target->get_activeInHierarchy())
        return;
    // The depth unwinds even when a delivery raises.
    struct Nesting
    {
        Nesting() { ++sendDepth; }
        ~Nesting() { --sendDepth; }
    } nesting;
    // A target with no method for the message is normal, hence no receiver is required.
    target->SendMessage(message, argument, SendMessageOptions::DontRequireReceiver);
    // The observer gets a copy of each delivered message, except when it is the target and has
    // already had it.
    if (Alive(eventObserver) && !Same(eventObserver, target))
        eventObserver->SendMessage(message, argument, SendMessageOptions::DontRequireReceiver);
}

void UICamera::SendEvent(rt::Ref<GameObject> target, const char* message, rt::Ref<rt::Object> argument)
{
    // The same tests are made here first so that no string is created for an event that would be
    // dropped.
    if (sendDepth > 10 || !Alive(target))
        return;
    SendEvent(target, rt::NewStringUtf8(message), argument);
}

// ---- Raycasting ----

bool UICamera::IsPointVisible(rt::Ref<GameObject> go, Vector3 worldPoint)
{
    // Starts at the nearest panel above the object and follows enclosingPanel outward; one panel
    // that hides the point is enough to reject it. An object under no panel counts as visible.
    rt::Ref<UIPanel> panel = UITools::FindComponentUpward<UIPanel>(go.get());
    for (; Alive(panel); panel = panel->enclosingPanel)
        if (!panel->IsVisiblePoint(worldPoint))
            return false;
    return true;
}

namespace
{
// The first body of kind Body from t up through its parents, stopping at a panel.
template <class Body>
rt::Ref<Body> FindRootBodyOfKind(rt::Ref<Transform> t)
{
    for (; Alive(t); t = t->get_parent())
    {
        // The panel test comes before the body test, so a body on the panel's own object is not
        // returned and widgets are never swapped for something above their panel.
        if (Alive(t->GetComponent<UIPanel>()))
            return nullptr;
        rt::Ref<Body> body = t->GetComponent<Body>();
        if (Alive(body))
            return body;
    }
    return nullptr;
}
} // namespace

rt::Ref<Rigidbody> UICamera::FindRootBody(rt::Ref<Transform> t)
{
    return FindRootBodyOfKind<Rigidbody>(t);
}

rt::Ref<OlvexEngine::Rigidbody2D> UICamera::FindRootBody2D(rt::Ref<Transform> t)
{
    return FindRootBodyOfKind<OlvexEngine::Rigidbody2D>(t);
}

int32_t UICamera::CompareHits(rt::Ref<DepthHit> a, rt::Ref<DepthHit> b)
{
    // Greater depth sorts first. Comparing rather than subtracting avoids overflow with very large
    // or very negative depths.
    return b->depth < a->depth ? -1 : (b->depth > a->depth ? 1 : 0);
}

// A widget answers for itself through its visibility and optional hit test. Any other object is
// judged by the rect at or above it.
bool UICamera::CandidatePasses(rt::Ref<GameObject> go, Vector3 point)
{
    rt::Ref<UIWidgetBase> widget = go->GetComponent<UIWidgetBase>();
    if (Alive(widget))
    {
        if (!widget->IsVisible())
            return false;
        UIWidgetBase::HitTestCallback* hit = widget->GetHitTest();
        // Without a custom hit test a visible widget accepts the whole collider.
        return hit == nullptr || hit->Invoke(point);
    }
    rt::Ref<UIAnchoredRect> rect = UITools::FindComponentUpward<UIAnchoredRect>(go.get());
    // Below an alpha of 0.001 the object is as good as invisible and lets the pointer through;
    // with no rect above, there is nothing to hide it.
    return !Alive(rect) || rect->effectiveAlpha >= 0.001f;
}

// Returns true at the first camera that yields a hit. On failure rayHitObject keeps its old value,
// which is why HitOrFallback replaces it. eventCamera is left at the last camera tried, hit or
// not.
bool UICamera::RaycastAt(Vector3 screenPosition)
{
    EnsureStatics();
    for (int32_t i = 0; i < cameraList->count; ++i)
    {
        rt::Ref<UICamera> cam = cameraList->GetAt(i);
        if (!Alive(cam) || !cam->get_enabled() || !cam->get_gameObject()->get_activeInHierarchy())
            continue;
        eventCamera = cam->GetCamera();
        if (!Alive(eventCamera))
            continue; // a UI camera without an engine camera sees nothing
        const Vector3 viewport = eventCamera->ScreenToViewportPoint(screenPosition);
        // Skips cameras whose view does not contain the point. NaN is tested by name because
        // comparisons with it are false and would let it slip through the range checks.
        if (std::isnan(viewport.x) || std::isnan(viewport.y) || viewport.x < 0.0f || viewport.x > 1.0f ||
            viewport.y < 0.0f || viewport.y > 1.0f)
            continue;
        const Ray ray = eventCamera->ScreenPointToRay(screenPosition);
        // A layer is hit only if the engine camera draws it and the event mask includes it.
        const int32_t mask = eventCamera->get_cullingMask() & cam->eventLayerMask;
        const float distance = cam->rayLength > 0.0f
                                   ? cam->rayLength
                                   : eventCamera->get_farClipPlane() - eventCamera->get_nearClipPlane();
        if (cam->hitMode == World3D)
        {
            if (!Physics::Raycast(ray, lastRaycastHit, distance, mask))
                continue;
            lastHitPoint = lastRaycastHit.point;
            rayHitObject = lastRaycastHit.get_collider()->get_gameObject();
            // The first camera of the list decides for every camera: a deliberate rule.
            if (!cameraList->GetAt(0)->deliverToColliders)
            {
                // By default the event goes to the rigid body that owns the collider, so a body
                // built from several colliders reacts as one object.
                rt::Ref<Rigidbody> body = FindRootBody(rayHitObject->get_transform());
                if (Alive(body))
                    rayHitObject = body->get_gameObject();
            }
            return true;
        }
        if (cam->hitMode == World2D || cam->hitMode == Widgets2D)
        {
            // A miss here only means that the next camera is tried.
            if (Raycast2D(cam, ray, mask))
                return true;
            continue;
        }
        if (cam->hitMode != Widgets3D)
            continue;
        rt::Ref<rt::Array<RaycastHit>> hits = Physics::RaycastAll(ray, distance, mask);
        const int32_t n = hits ? hits->Length() : 0;
        if (n == 0)
            continue;
        // A single hit has nothing to be sorted against, so it is tested directly and its depth is
        // not asked for.
        if (n == 1)
        {
            const RaycastHit hit = (*hits)[0];
            rt::Ref<GameObject> go = hit.get_collider()->get_gameObject();
            if (!CandidatePasses(go, hit.point) || !IsPointVisible(go, hit.point))
                continue;
            lastRaycastHit = hit;
            lastHitPoint = hit.point;
            rayHitObject = go;
            return true;
        }
        // With several hits the widget depth decides, not the distance along the ray, so all
        // candidates are collected before one is picked.
        for (int32_t h = 0; h < n; ++h)
        {
            const RaycastHit hit = (*hits)[h];
            CollectWidgetHit(hit.get_collider()->get_gameObject(), hit.point, hit);
        }
        if (PickVisibleWidgetHit(true))
            return true;
    }
    return false;
}

void UICamera::CollectWidgetHit(rt::Ref<GameObject> go, Vector3 point, const RaycastHit& hit)
{
    if (!CandidatePasses(go, point))
        return;
    const int32_t depth = UITools::HitTestDepth(go);
    // The largest int marks an object without a usable depth; kept, it would sort in front of
    // every real widget.
    if (depth == std::numeric_limits<int32_t>::max())
        return;
    // Records left past `count` by the last clear are reused, so a raycast allocates nothing.
    rt::Ref<DepthHit> record;
    if (widgetHits->count < widgetHits->Capacity())
        record = (*widgetHits->buffer)[widgetHits->count];
    // The slot was never filled, or the buffer is full: only then is a record created. Add puts a
    // reused record back into the slot it came from.
    if (!record)
        record = rt::New<DepthHit>();
    record->depth = depth;
    record->hit = hit;
    record->point = point;
    record->hitObject = go;
    widgetHits->Add(record);
}

bool UICamera::PickVisibleWidgetHit(bool keepRaycastHit)
{
    // Sorted with the greatest depth first, so the first visible entry is the topmost one and the
    // search can stop there.
    widgetHits->Sort(rt::MakeDelegate<int32_t(rt::Ref<DepthHit>, rt::Ref<DepthHit>)>(&UICamera::CompareHits));
    for (int32_t h = 0; h < widgetHits->count; ++h)
    {
        rt::Ref<DepthHit> best = widgetHits->GetAt(h);
        if (!IsHitVisible(best))
            continue;
        // The 2D path passes false: it has no RaycastHit to offer and has already set lastHitPoint
        // itself.
        if (keepRaycastHit)
        {
            lastRaycastHit = best->hit;
            lastHitPoint = best->point;
        }
        rayHitObject = best->hitObject;
        // The list is shared by all cameras of a raycast, so both ways out must leave it empty or
        // old hits would compete with the next camera's.
        widgetHits->Clear();
        return true;
    }
    widgetHits->Clear();
    return false;
}

// 2D physics takes a point, not a ray, so the ray is cut with screenPlane2D and the x and y of the
// crossing are used.
bool UICamera::Raycast2D(rt::Ref<UICamera> cam, const Ray& ray, int32_t mask)
{
    float enter = 0.0f;
    // A ray that does not meet the plane has no point to test.
    if (!screenPlane2D.IntersectRay(ray, enter))
        return false;
    const Vector3 point = ray.PointAt(enter);
    const Vector2 at(point.x, point.y);
    if (cam->hitMode == World2D)
    {
        rt::Ref<OlvexEngine::Collider2D> collider = OlvexEngine::Physics2D::OverlapPoint(at, mask);
        if (!Alive(collider))
            return false;
        lastHitPoint = point;
        rayHitObject = collider->get_gameObject();
        // Here the camera that was hit decides by its own flag, whereas World3D asks the first
        // camera of the list.
        if (!cam->deliverToColliders)
        {
            rt::Ref<OlvexEngine::Rigidbody2D> body = FindRootBody2D(rayHitObject->get_transform());
            if (Alive(body))
                rayHitObject = body->get_gameObject();
        }
        return true;
    }
    // Set before the search, so in this mode the point changes even when no widget is found.
    lastHitPoint = point;
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Collider2D>>> hits = OlvexEngine::Physics2D::OverlapPointAll(at, mask);
    const int32_t n = hits ? hits->Length() : 0;
    if (n == 0)
        return false;
    if (n == 1)
    {
        rt::Ref<GameObject> go = (*hits)[0]->get_gameObject();
        if (!CandidatePasses(go, lastHitPoint) || !IsPointVisible(go, lastHitPoint))
            return false;
        rayHitObject = go;
        return true;
    }
    // There is no 3D hit to record, so an empty one fills the parameter;
    // PickVisibleWidgetHit(false) does not copy it out.
    for (int32_t h = 0; h < n; ++h)
        CollectWidgetHit((*hits)[h]->get_gameObject(), lastHitPoint, RaycastHit{});
    return PickVisibleWidgetHit(false);
}

// ---- Input through the replaceable queries ----

bool UICamera::KeyDown(int32_t key)
{
    // A query that is set replaces the engine's answer altogether; the engine is not asked as
    // well. The readers below follow the same rule.
    return keyDownQuery ? keyDownQuery->Invoke(key) : Input::GetKeyDown(key);
}
bool UICamera::KeyUp(int32_t key)
{
    return keyUpQuery ? keyUpQuery->Invoke(key) : Input::GetKeyUp(key);
}
bool UICamera::KeyHeld(int32_t key)
{
    return keyHeldQuery ? keyHeldQuery->Invoke(key) : Input::GetKey(key);
}
float UICamera::Axis(rt::Ref<rt::String> axis)
{
    return axisQuery ? axisQuery->Invoke(axis) : Input::GetAxis(axis);
}
// State 0 asks for pressed this frame, 1 for held and anything else for released this frame. A
// replacement query has to use the same numbers.
bool UICamera::MouseButton(int32_t button, int32_t state)
{
    if (mouseButtonQuery)
        return mouseButtonQuery->Invoke(button, state);
    return state == 0 ? Input::GetMouseButtonDown(button)
                      : state == 1 ? Input::GetMouseButton(button) : Input::GetMouseButtonUp(button);
}
Vector2 UICamera::MousePosition()
{
    if (mousePositionQuery)
        return mousePositionQuery->Invoke();
    const Vector3 p = Input::get_mousePosition();
    return Vector2(p.x, p.y);
}

// ---- Engine messages ----

void UICamera::Awake()
{
    EnsureStatics();
    const Vector2 screen = UITools::ScreenSize();
    // Remembered so that LateUpdate reports a screen size only when it differs from the one at
    // start.
    lastScreenWidth = int32_t(screen.x);
    lastScreenHeight = int32_t(screen.y);
    const int32_t platform = Application::get_platform();
    // On the listed platforms the serialized input switches are overridden; on others they stay as
    // set. With mouseInput off, Update also skips scrolling, hover tooltips and clearing the
    // selection by the cancel keys.
    if (platform == 8 || platform == 11 || platform == 21 || platform == 22)
    {
        mouseInput = false;
        touchInput = true;
        keyboardInput = false;
        controllerInput = false;
    }
    else if (platform == 9 || platform == 10)
    {
        mouseInput = false;
        touchInput = false;
        keyboardInput = false;
        controllerInput = true;
    }
    // Starting from the real pointer position keeps the first mouse update from seeing a jump from
    // the origin, which would count as movement.
    const Vector2 mouse = MousePosition();
    (*mouseButtons)[0]->position = mouse;
    for (int32_t b = 1; b < 3; ++b)
    {
        (*mouseButtons)[b]->position = mouse;
        (*mouseButtons)[b]->previousPosition = mouse;
    }
    lastPointerPosition = mouse;
}

void UICamera::OnEnable()
{
    EnsureStatics();
    cameraList->Add(rt::Ref<UICamera>(this));
    // A new camera may belong anywhere in the order, so the list is sorted again at once; both
    // FirstActiveCamera and RaycastAt depend on it.
    cameraList->Sort(rt::MakeDelegate<int32_t(rt::Ref<UICamera>, rt::Ref<UICamera>)>(&UICamera::CompareByDepth));
}

void UICamera::OnDisable()
{
    EnsureStatics();
    // Removal leaves the rest in order, so no sort is needed. If this was the first active camera,
    // the next one takes over the input.
    cameraList->Remove(rt::Ref<UICamera>(this));
}

void UICamera::Start()
{
    rt::Ref<Camera> engineCamera = GetCamera();
    // World3D cameras keep their own sorting; for the others transparent objects are sorted by
    // depth along the view, not by distance from the camera.
    if (hitMode != World3D && Alive(engineCamera) &&
        engineCamera->get_transparencySortMode() != TransparencySortMode::Orthographic)
        engineCamera->set_transparencySortMode(TransparencySortMode::Orthographic);
    if (Application::get_isPlaying())
    {
        // The target is shared, so the first camera to start without one chooses it: the UI root
        // above, else the parent, else the camera's own object.
        if (!Alive(fallbackTarget))
        {
            rt::Ref<UIRootScaler> root = UITools::FindComponentUpward<UIRootScaler>(get_gameObject().get());
            if (Alive(root))
                fallbackTarget = root->get_gameObject();
            else
            {
                rt::Ref<Transform> parent = get_transform()->get_parent();
                fallbackTarget = Alive(parent) ? parent->get_gameObject() : get_gameObject();
            }
        }
        // A mask of zero leaves the engine camera no layers for mouse events of its own.
        if (Alive(engineCamera))
            engineCamera->set_eventMask(0);
    }
    // Only the camera that processes input decides whether its raycasts are shown.
    if (HandlesEvents())
        UIDebugOverlay::SetRaycastDebug(showRaycastDebug);
}

void UICamera::Update()
{
    if (!HandlesEvents())
        return;
    // Set for the whole update and cleared at its end, so handlers can tell which camera is
    // processing input.
    processingCamera = rt::Ref<UICamera>(this);
    // Touch comes first; ProcessTouchInput itself falls back to the mouse once there are no
    // touches.
    if (touchInput)
        ProcessTouchInput();
    else if (mouseInput)
        ProcessMouseInput();
    if (onExtraInput)
        onExtraInput->Invoke();
    // With mouse input on, a cancel key clears the selection here, so ProcessKeysAndAxes below is
    // skipped unless a handler selects something. With it off, the selection receives the key as
    // 27 instead.
    if (mouseInput && Alive(selection))
    {
        if (cancelKey != 0 && KeyDown(cancelKey))
        {
            inputScheme = Controller;
            activeKey = cancelKey;
            SetSelectedObject(nullptr);
        }
        else if (cancelKeyAlt != 0 && KeyDown(cancelKeyAlt))
        {
            inputScheme = Controller;
            activeKey = cancelKeyAlt;
            SetSelectedObject(nullptr);
        }
    }
    if (!Alive(selection))
        textInputFocused = false;
    else if (!selection->get_activeInHierarchy())
    {
        textInputFocused = false;
        // Dropped without a deselect event: SendEvent would not deliver to an inactive object
        // anyway, and onSelect is not raised.
        selection = nullptr;
    }
    if ((keyboardInput || controllerInput) && Alive(selection))
        ProcessKeysAndAxes();
    // The wheel acts on the hovered object, not on the selected one.
    if (mouseInput && Alive(hoverTarget))
    {
        if (scrollAxis && scrollAxis->Length() != 0)
        {
            const float v = Axis(scrollAxis);
            if (v != 0.0f)
            {
                if (onScroll)
                    onScroll->Invoke(hoverTarget, v);
                SendEvent(hoverTarget, T::kOnScroll, rt::Ref<rt::Object>(rt::BoxValue(v)));
            }
        }
        // Zero means that no tooltip is waiting. With hovering begun at 10.0 and a wait of 1, it
        // shows on the first frame after 11.0, or earlier while key 304 or 303 is held.
        if (tooltipsEnabled && tooltipDueTime != 0.0f &&
            (tooltipDueTime < Now() || KeyHeld(304) || KeyHeld(303)))
        {
            // Has to be set first, since SetTooltipShown sends its message to tooltipObject and
            // resets the due time, which keeps the tooltip from being shown every frame.
            tooltipObject = hoverTarget;
            activePointer = (*mouseButtons)[0];
            pointerId = -1;
            SetTooltipShown(true);
        }
    }
    processingCamera = nullptr;
    pointerId = -100;
}

void UICamera::LateUpdate()
{
    if (!HandlesEvents())
        return;
    const Vector2 screen = UITools::ScreenSize();
    const int32_t w = int32_t(screen.x), h = int32_t(screen.y);
    if (w == lastScreenWidth && h == lastScreenHeight)
        return;
    lastScreenWidth = w;
    lastScreenHeight = h;
    // The roots are told before the callback runs, so its listeners are called after the refresh
    // message went out.
    UIRootScaler::BroadcastToRoots(rt::NewStringUtf8(T::kRefreshAnchorsMessage));
    if (onScreenSizeChanged)
        onScreenSizeChanged->Invoke();
}

// ---- Pointer processing ----

namespace
{
// Nothing hit: the fallback target, else the observer.
void HitOrFallback(Vector2 position)
{
    if (!UICamera::RaycastAt(Vector3(position.x, position.y, 0.0f)))
        UICamera::rayHitObject = UICamera::fallbackTarget;
    // If there is no observer either, the result stays dead and the events go nowhere.
    if (!Alive(UICamera::rayHitObject))
        UICamera::rayHitObject = UICamera::eventObserver;
}
} // namespace

void UICamera::ProcessTouchInput()
{
    const int32_t count = touchCountQuery ? touchCountQuery->Invoke() : Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t fingerId, phase, tapCount;
        Vector2 position;
        if (touchQuery)
        {
            rt::Ref<TouchRecord> touch = touchQuery->Invoke(i);
            fingerId = touch->fingerId;
            phase = touch->phase;
            position = touch->position;
            tapCount = touch->tapCount;
        }
        else
        {
            const OlvexEngine::Touch touch = Input::GetTouch(i);
            fingerId = touch.get_fingerId();
            phase = touch.get_phase();
            position = touch.get_position();
            tapCount = touch.get_tapCount();
        }
        // Without multi-touch every finger shares id 1 and only the first touch is read, so one
        // record serves them all.
        pointerId = multiTouch ? fingerId : 1;
        activePointer = GetPointerForId(pointerId);
        rt::Ref<PointerState> p = activePointer;
        // A new record counts as a press even if the starting phase was missed; otherwise the
        // finger would move without ever pressing anything.
        const bool pressed = phase == 0 || p->isNew;
        // Phases 3 and 4 both end the touch and are treated alike.
        const bool released = phase == 3 || phase == 4;
        p->isNew = false;
        inputScheme = Touch;
        // A new record holds no earlier position, so a press reports no movement instead of a
        // jump.
        p->delta = pressed ? Vector2() : Vector2(position.x - p->position.x, position.y - p->position.y);
        p->position = position;
        HitOrFallback(position);
        // The object of the previous update moves to lastObject; HandlePress compares the two to
        // notice that the finger crossed onto another object.
        p->lastObject = p->currentObject;
        p->currentObject = rayHitObject;
        lastPointerPosition = position;
        // The camera of the press stays the event camera until release, so a drag does not change
        // coordinates when it passes over another camera's view.
        if (pressed)
            p->pressCamera = eventCamera;
        else if (Alive(p->pressedObject))
            eventCamera = p->pressCamera;
        // The device already counted a double tap. Setting the time to now makes the 0.35 second
        // test in HandleRelease succeed if this touch ends as a click in this update; a longer
        // press is still measured from its last update here.
        if (tapCount >= 2)
            p->lastClickTime = Now();
        HandlePointer(pressed, released);
        // Finger ids can be used again, and a record left behind would no longer be new at the
        // next press.
        if (released)
            ForgetTouch(pointerId);
        p->lastObject = nullptr;
        activePointer = nullptr;
        if (!multiTouch)
            break;
    }
    if (count == 0)
    {
        // The first frame without touches only clears the flag. The mouse is read from the next
        // one on, so the end of a touch is not also taken as mouse input.
        if (touchesLastFrame)
            touchesLastFrame = false;
        else if (mouseInput)
            ProcessMouseInput();
    }
    else
        touchesLastFrame = true;
}

void UICamera::ProcessMouseInput()
{
    // anyHeld covers buttons pressed now or before; justPressed only those pressed in this frame.
    bool anyHeld = false, justPressed = false;
    for (int32_t b = 0; b < 3; ++b)
    {
        if (MouseButton(b, 0))
        {
            inputScheme = Mouse;
            anyHeld = justPressed = true;
        }
        else if (MouseButton(b, 1))
        {
            inputScheme = Mouse;
            anyHeld = true;
        }
    }
    // After touch input, moving the mouse is not enough to switch back; a button has to be pressed
    // or held.
    if (inputScheme == Touch)
        return;
    rt::Ref<PointerState> first = (*mouseButtons)[0];
    const Vector2 pos = MousePosition();
    // The three buttons share one pointer, so the movement is measured on the first record and
    // copied to the others.
    const Vector2 delta(pos.x - first->position.x, pos.y - first->position.y);
    const float d2 = delta.x * delta.x + delta.y * delta.y;
    bool moved;
    if (inputScheme != Mouse)
    {
        // The mouse takes over from the controller only by real movement; otherwise a resting
        // mouse would steal the scheme each frame.
        if (d2 < 0.001f)
            return;
        inputScheme = Mouse;
        moved = true;
    }
    else
        moved = d2 > 0.001f;
    lastPointerPosition = pos;
    for (int32_t b = 0; b < 3; ++b)
    {
        (*mouseButtons)[b]->position = pos;
        (*mouseButtons)[b]->delta = delta;
    }
    // A resting pointer is still tested about every 0.02 seconds, so objects that move under it
    // are noticed without a raycast in each frame.
    if (anyHeld || moved || nextHoverRaycastTime < Now())
    {
        nextHoverRaycastTime = Now() + 0.02f;
        HitOrFallback(pos);
        for (int32_t b = 0; b < 3; ++b)
            (*mouseButtons)[b]->currentObject = rayHitObject;
    }
    // lastObject still holds the target from the end of the previous mouse update, because it is
    // brought up to date only at the end of this method.
    const bool highlightChanged = !Same(first->lastObject, first->currentObject);
    if (highlightChanged)
        inputScheme = Mouse;
    activePointer = first;
    pointerId = -1;
    // A held button cancels a waiting tooltip.
    if (anyHeld)
        tooltipDueTime = 0.0f;
    else if (moved && (highlightChanged || !keepTooltipOnMove))
    {
        // Movement puts off a tooltip that is still waiting, and hides one that is already shown.
        if (tooltipDueTime != 0.0f)
            tooltipDueTime = Now() + tooltipWait;
        else if (Alive(tooltipObject))
            SetTooltipShown(false);
    }
    if (moved && onMouseMove)
    {
        onMouseMove->Invoke(first->delta);
        // The callback saw the first button as active pointer; the button loop below sets it anew.
        activePointer = nullptr;
    }
    // The old target loses its hover when no button is held or in the frame of the press. During a
    // longer hold it keeps it, so dragging does not flicker hover states.
    if (!(anyHeld && !justPressed) && highlightChanged && Alive(hoverTarget))
    {
        if (Alive(tooltipObject))
            SetTooltipShown(false);
        if (onHover)
            onHover->Invoke(hoverTarget, false);
        SendEvent(hoverTarget, T::kOnHover, Boxed(false));
        hoverTarget = nullptr;
    }
    for (int32_t b = 0; b < 3; ++b)
    {
        const bool pressed = MouseButton(b, 0), released = MouseButton(b, 2);
        if (pressed || released)
            inputScheme = Mouse;
        rt::Ref<PointerState> p = (*mouseButtons)[b];
        activePointer = p;
        // Gives -1, -2 and -3 for buttons 0 to 2, which GetPointerForId turns back into the index.
        // The active key runs from 323 to 325 in the same way.
        pointerId = -1 - b;
        activeKey = 323 + b;
        if (pressed)
        {
            // Remembered so that later drag and release events use the camera under which the
            // press began.
            p->pressCamera = eventCamera;
            p->pressTime = Now();
        }
        else if (Alive(p->pressedObject))
            eventCamera = p->pressCamera;
        HandlePointer(pressed, released);
        activeKey = 0;
    }
    // Only with no button down does the new target get its hover and start the tooltip wait. After
    // a hold, HandleRelease has already set hoverTarget.
    if (!anyHeld && highlightChanged)
    {
        inputScheme = Mouse;
        tooltipDueTime = Now() + tooltipWait;
        hoverTarget = first->currentObject;
        activePointer = first;
        pointerId = -1;
        if (onHover)
            onHover->Invoke(hoverTarget, true);
        SendEvent(hoverTarget, T::kOnHover, Boxed(true));
    }
    activePointer = nullptr;
    // Kept until the next update, where it is compared with the new target.
    first->lastObject = first->currentObject;
    for (int32_t b = 1; b < 3; ++b)
        (*mouseButtons)[b]->lastObject = first->lastObject;
}

void UICamera::HandlePointer(bool pressed, bool released)
{
    rt::Ref<PointerState> p = activePointer;
    // The controller is not the mouse, so it uses the touch distances.
    const bool isMouse = inputScheme == Mouse;
    const float drag = isMouse ? mouseDragDistance : touchDragDistance;
    const float click = isMouse ? mouseClickDistance : touchClickDistance;
    const float dragSq = drag * drag, clickSq = click * click;
    // With nothing pressed yet the press is handled first, so a press and release within one frame
    // still make a complete click.
    if (!Alive(p->pressedObject))
    {
        if (isMouse || pressed || released)
        {
            HandlePress(pressed, clickSq, dragSq);
            if (released)
                HandleRelease(isMouse, dragSq);
        }
        return;
    }
    // With something already pressed the order is reversed: the old press has to be closed before
    // a new one overwrites its objects.
    if (released)
        HandleRelease(isMouse, dragSq);
    HandlePress(pressed, clickSq, dragSq);
    // A hold needs the pointer to stay on the pressed object without a drag for longer than
    // tooltipWait.
    if (Alive(p->pressedObject) && Same(p->pressedObject, p->currentObject) && p->clickMode != Off &&
        !p->dragActive && Now() - p->pressTime > tooltipWait)
    {
        // Off makes the hold fire once per press and keeps the later release from counting as a
        // click.
        p->clickMode = Off;
        if (tooltipOnHold)
        {
            tooltipObject = p->pressedObject;
            SetTooltipShown(true);
        }
        SendEvent(p->currentObject, T::kOnPressHold);
    }
}

void UICamera::HandlePress(bool pressed, float clickSq, float dragSq)
{
    rt::Ref<PointerState> p = activePointer;
    if (pressed)
    {
        if (Alive(tooltipObject))
            SetTooltipShown(false);
        p->pressActive = true;
        // If an earlier press was never released, its object is told so before it is replaced.
        if (onPress && Alive(p->pressedObject))
            onPress->Invoke(p->pressedObject, false);
        SendEvent(p->pressedObject, T::kOnPress, Boxed(false));
        p->pressedObject = p->currentObject;
        // Kept apart from pressedObject: drag events go to this one, press and click events to the
        // other.
        p->draggedObject = p->currentObject;
        p->clickMode = UntilMoved;
        p->totalDelta = Vector2();
        p->dragActive = false;
        if (onPress && Alive(p->pressedObject))
            onPress->Invoke(p->pressedObject, true);
        SendEvent(p->pressedObject, T::kOnPress, Boxed(true));
        // Tested a second time because a press handler may have brought up a tooltip.
        if (Alive(tooltipObject))
            SetTooltipShown(false);
        // Comes after the press events. Pressing where nothing is hit selects the fallback target,
        // or clears the selection if there is none.
        SetSelectedObject(p->pressedObject);
        return;
    }
    // Without movement and with the same object underneath there is nothing to report, even during
    // a drag.
    if (!Alive(p->pressedObject) ||
        (p->delta.x == 0.0f && p->delta.y == 0.0f && Same(p->currentObject, p->lastObject)))
        return;
    // A running sum of steps, so movement back and forth cancels out. Mouse steps of (3,0) and
    // (0,3) give 9 and then 18, and the drag starts at the second because 18 exceeds 16.
    p->totalDelta = Vector2(p->totalDelta.x + p->delta.x, p->totalDelta.y + p->delta.y);
    const float mag = p->totalDelta.x * p->totalDelta.x + p->totalDelta.y * p->totalDelta.y;
    bool justStarted = false;
    // Taken before the events below, so their messages name the same object even if a handler
    // changes draggedObject.
    rt::Ref<rt::Object> dragged(p->draggedObject.get());
    if (!p->dragActive)
    {
        // Leaving the object starts the drag whatever the distance. The old object first gets a
        // drag-over, so that the drag-out sent to it further down has a partner.
        if (!Same(p->lastObject, p->currentObject))
        {
            p->dragActive = true;
            // The first drag event carries all movement since the press, so the dragged object
            // does not lag behind by the threshold.
            p->delta = p->totalDelta;
            dragInProgress = true;
            if (onDragStart)
                onDragStart->Invoke(p->draggedObject);
            SendEvent(p->draggedObject, T::kOnDragStart);
            if (onDragOver)
                onDragOver->Invoke(p->lastObject, p->draggedObject);
            SendEvent(p->lastObject, T::kOnDragOver, dragged);
            dragInProgress = false;
        }
        else if (mag > dragSq)
        {
            p->dragActive = true;
            p->delta = p->totalDelta;
            justStarted = true;
        }
    }
    if (!p->dragActive)
        return;
    if (Alive(tooltipObject))
        SetTooltipShown(false);
    dragInProgress = true;
    // Read before the handlers run: once a click has been ruled out, a handler cannot bring it
    // back.
    const bool wasOff = p->clickMode == Off;
    if (justStarted)
    {
        if (onDragStart)
            onDragStart->Invoke(p->draggedObject);
        SendEvent(p->draggedObject, T::kOnDragStart);
        if (onDragOver)
            onDragOver->Invoke(p->currentObject, p->draggedObject);
        SendEvent(p->currentObject, T::kOnDragOver, dragged);
    }
    else if (!Same(p->lastObject, p->currentObject))
    {
        // The object left behind is told before the one entered, so a drag is over one object at a
        // time.
        if (onDragOut)
            onDragOut->Invoke(p->lastObject, p->draggedObject);
        SendEvent(p->lastObject, T::kOnDragOut, dragged);
        if (onDragOver)
            onDragOver->Invoke(p->currentObject, p->draggedObject);
        SendEvent(p->currentObject, T::kOnDragOver, dragged);
    }
    if (onDrag)
        onDrag->Invoke(p->draggedObject, p->delta);
    SendEvent(p->draggedObject, T::kOnDrag, rt::Ref<rt::Object>(rt::BoxValue(p->delta)));
    // HandleRelease sends its drag-out to lastObject, which therefore has to be the object that
    // last got a drag-over.
    p->lastObject = p->currentObject;
    dragInProgress = false;
    // A drag alone does not rule out a click. A mouse movement of 8 gives 64, past the drag limit
    // of 16 but not the click limit of 100, so releasing on the same object still clicks.
    if (wasOff)
        p->clickMode = Off;
    else if (p->clickMode == UntilMoved && mag > clickSq)
        p->clickMode = Off;
}

void UICamera::HandleRelease(bool isMouse, float dragSq)
{
    rt::Ref<PointerState> p = activePointer;
    // May run without a press; then only the flags and objects are reset.
    if (!p)
        return;
    p->pressActive = false;
    if (Alive(p->pressedObject))
    {
        rt::Ref<rt::Object> dragged(p->draggedObject.get());
        // A drag is ended before the press is released: first out of the last object, then the end
        // for the dragged one.
        if (p->dragActive)
        {
            if (onDragOut)
                onDragOut->Invoke(p->lastObject, p->draggedObject);
            SendEvent(p->lastObject, T::kOnDragOut, dragged);
            if (onDragEnd)
                onDragEnd->Invoke(p->draggedObject);
            SendEvent(p->draggedObject, T::kOnDragEnd);
        }
        if (onPress)
            onPress->Invoke(p->pressedObject, false);
        SendEvent(p->pressedObject, T::kOnPress, Boxed(false));
        // With the mouse the pointer remains over the object after release, so its hover is sent
        // again; a lifted finger leaves nothing to hover.
        if (isMouse)
        {
            if (onHover)
                onHover->Invoke(p->currentObject, true);
            SendEvent(p->currentObject, T::kOnHover, Boxed(true));
        }
        hoverTarget = p->currentObject;
        const float total = p->totalDelta.x * p->totalDelta.x + p->totalDelta.y * p->totalDelta.y;
        // Counts as a click when the pointer is still over the dragged object, or when it moved
        // little and the click was not ruled out. Anything else is a drop, provided a drag was
        // active.
        const bool isClick = Same(p->draggedObject, p->currentObject) ||
                             (inputScheme != Controller && p->clickMode != Off && total < dragSq);
        if (isClick)
        {
            // A stricter test: the pressed object must still be under the pointer. A small slip
            // onto a neighbour therefore gives neither click nor drop.
            if (p->clickMode != Off && Same(p->pressedObject, p->currentObject))
            {
                // Read before the handlers, so that slow ones do not use up the time for a double
                // click.
                const float t = Now();
                if (onClick)
                    onClick->Invoke(p->pressedObject);
                SendEvent(p->pressedObject, T::kOnClick);
                // Clicks at 5.0 and 5.3 make a double click, since 5.3 is less than 5.35. A third
                // at 5.5 makes another, because each click restarts the window.
                if (t < p->lastClickTime + 0.35f)
                {
                    if (onDoubleClick)
                        onDoubleClick->Invoke(p->pressedObject);
                    SendEvent(p->pressedObject, T::kOnDoubleClick);
                }
                p->lastClickTime = t;
            }
        }
        else if (p->dragActive)
        {
            // The object under the pointer receives the drop, with the dragged object as argument.
            if (onDrop)
                onDrop->Invoke(p->currentObject, p->draggedObject);
            SendEvent(p->currentObject, T::kOnDrop, dragged);
        }
    }
    // Cleared last, so the handlers above could still read the state of the press.
    p->dragActive = false;
    p->pressedObject = nullptr;
    p->draggedObject = nullptr;
}

void UICamera::SetTooltipShown(bool show)
{
    // Whether shown or hidden, no tooltip is left waiting.
    tooltipDueTime = 0.0f;
    if (onTooltip)
        onTooltip->Invoke(tooltipObject, show);
    SendEvent(tooltipObject, T::kOnTooltip, Boxed(show));
    // Forgotten only after the hide message, which still needs its target.
    if (!show)
        tooltipObject = nullptr;
}

// ---- Keys and axes ----

int32_t UICamera::KeyDirection(int32_t up, int32_t down)
{
    // When both directions go down in the same frame, up wins.
    if (KeyDown(up))
        return 1;
    return KeyDown(down) ? -1 : 0;
}

int32_t UICamera::KeyDirection(int32_t up, int32_t upAlt, int32_t down, int32_t downAlt)
{
    if (KeyDown(up) || KeyDown(upAlt))
        return 1;
    return KeyDown(down) || KeyDown(downAlt) ? -1 : 0;
}

int32_t UICamera::AxisDirection(rt::Ref<rt::String> axis)
{
    const float now = Now();
    // Both axes share one repeat time. Vertical is asked first, so if it fires, horizontal yields
    // 0 until the quarter second is over.
    if (!(now > nextAxisRepeatTime) || !axis || axis->Length() == 0)
        return 0;
    const float v = Axis(axis);
    // A reading of 0.8 at time 2.0 returns 1, and the next step can come only after 2.25; readings
    // up to 0.75 are ignored.
    if (v > 0.75f)
    {
        nextAxisRepeatTime = now + 0.25f;
        return 1;
    }
    if (v < -0.75f)
    {
        nextAxisRepeatTime = now + 0.25f;
        return -1;
    }
    return 0;
}

void UICamera::RaiseKey(int32_t key)
{
    inputScheme = Controller;
    if (onKey)
        onKey->Invoke(selection, key);
    // Goes to whatever is selected at this moment; if a handler has cleared the selection
    // meanwhile, SendEvent drops it.
    SendEvent(selection, T::kOnKey, rt::Ref<rt::Object>(rt::BoxValue(key)));
}

void UICamera::ProcessKeysAndAxes()
{
    pointerId = -100;
    activePointer = controllerPointer;
    bool submitDown = false, submitUp = false;
    // A key of 0 means not assigned. If both submit keys go down together, the second one is
    // reported as the active key.
    for (int32_t key : {submitKey, submitKeyAlt})
        if (key != 0 && KeyDown(key))
        {
            activeKey = key;
            submitDown = true;
        }
    for (int32_t key : {submitKey, submitKeyAlt})
        if (key != 0 && KeyUp(key))
        {
            activeKey = key;
            submitUp = true;
        }
    if (submitDown)
        controllerPointer->pressTime = Now();
    if (submitDown || submitUp)
    {
        inputScheme = Controller;
        // The controller has no position, so the selection plays the object under its pointer;
        // press and release on it then become a click in HandlePointer.
        controllerPointer->lastObject = controllerPointer->currentObject;
        controllerPointer->currentObject = selection;
        HandlePointer(submitDown, submitUp);
        controllerPointer->lastObject = nullptr;
    }
    int32_t vertical = 0, horizontal = 0;
    if (keyboardInput)
    {
        if (textInputFocused)
        {
            // While a text field has the focus only codes 273 to 276 give a direction; the four
            // others are left to the text.
            vertical += KeyDirection(273, 274);
            horizontal += KeyDirection(275, 276);
        }
        else
        {
            vertical += KeyDirection(119, 273, 115, 274);
            horizontal += KeyDirection(100, 275, 97, 276);
        }
    }
    if (controllerInput)
    {
        if (verticalAxis && verticalAxis->Length() != 0)
            vertical += AxisDirection(verticalAxis);
        if (horizontalAxis && horizontalAxis->Length() != 0)
            horizontal += AxisDirection(horizontalAxis);
    }
    // Keys and axis are added up, so opposite directions cancel and two equal ones still send one
    // key.
    if (vertical != 0)
        RaiseKey(vertical > 0 ? 273 : 274);
    if (horizontal != 0)
        RaiseKey(horizontal > 0 ? 275 : 276);
    if (keyboardInput && KeyDown(9))
    {
        activeKey = 9;
        RaiseKey(9);
    }
    if (cancelKey != 0 && KeyDown(cancelKey))
    {
        activeKey = cancelKey;
        // The selection always gets 27, whichever cancel key was used; activeKey tells the real
        // one.
        RaiseKey(27);
    }
    if (cancelKeyAlt != 0 && KeyDown(cancelKeyAlt))
    {
        activeKey = cancelKeyAlt;
        RaiseKey(27);
    }
    // The controller's record must not stay active, or a later SetSelectedObject would take itself
    // to be inside a pointer event.
    activePointer = nullptr;
    activeKey = 0;
}
