/*
 * Finds what lies under the mouse pointer and turns changes between frames into script messages.
 * The player loop calls CallDoSendMouseEvents, which invokes DoSendMouseEvents; that refills
 * currentHits from the cameras and passes each slot to DispatchHitEvents. Dispatch compares the
 * new hit with previousHits for hovering and with pressedHits for button messages, then stores it
 * for the next frame. Those two arrays have to survive between frames, while currentHits is
 * cleared at the start of each pass.
 */
#include "Runtime/EngineAPI/GUI/SendMouseEvents.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <cmath>
#include <limits>

namespace OlvexEngine
{
namespace
{
// The three hit arrays share these indices, so the count must stay above the highest slot.
constexpr int32_t kSlotCount = 3;
constexpr int32_t kGUISlot = 0;
constexpr int32_t k3DSlot = 1;
constexpr int32_t k2DSlot = 2;

// Receivers are found by these exact names. A misspelt one would fail silently, because messages
// are sent without requiring a receiver.
constexpr const char* kPress = "OnMouseDown";
constexpr const char* kDrag = "OnMouseDrag";
constexpr const char* kClick = "OnMouseUpAsButton";
constexpr const char* kRelease = "OnMouseUp";
constexpr const char* kEnter = "OnMouseEnter";
constexpr const char* kOver = "OnMouseOver";
constexpr const char* kExit = "OnMouseExit";

// Uses the engine's own truth test instead of a pointer comparison, because a pointer can be
// non-null while the object behind it has been destroyed.
bool Alive(const Object* object)
{
    return Object::op_Implicit(object);
}

// With any other clear flag the earlier cameras' picture stays visible, so their hits stay valid
// too.
bool ClearsColour(Camera* camera)
{
    const CameraClearFlags flags = camera->get_clearFlags();
    return flags == CameraClearFlags::Skybox || flags == CameraClearFlags::SolidColor;
}
} // namespace

bool SendMouseEvents::MouseHit::IsPresent() const
{
    return Alive(target) && Alive(camera);
}

// Both parts must agree, so the same object seen through another camera counts as a different hit.
// Two empty hits match, which is why callers also test IsPresent.
bool SendMouseEvents::MouseHit::Matches(const MouseHit& a, const MouseHit& b)
{
    return OlvexEngine::Object::op_Equality(a.target, b.target) && OlvexEngine::Object::op_Equality(a.camera, b.camera);
}

// Dereferences target without a test, so callers check IsPresent first.
void SendMouseEvents::MouseHit::SendMessage(const char* name) const
{
    target->SendMessage(rt::NewStringUtf8(name), nullptr, SendMessageOptions::DontRequireReceiver);
}

// Creates only the arrays that are missing, so running it every frame keeps the remembered hover
// and press. The camera buffer is left out because its size follows the camera count.
void SendMouseEvents::EnsureState()
{
    if (!previousHits)
        previousHits = rt::NewArray<MouseHit>(kSlotCount);
    if (!pressedHits)
        pressedHits = rt::NewArray<MouseHit>(kSlotCount);
    if (!currentHits)
        currentHits = rt::NewArray<MouseHit>(kSlotCount);
}

// Dropping the arrays first forces EnsureState to allocate empty ones. A pending press or hover is
// forgotten without a release or exit message.
void SendMouseEvents::ResetState()
{
    mouseConsumed = false;
    previousHits = nullptr;
    pressedHits = nullptr;
    currentHits = nullptr;
    cameraBuffer = nullptr;
    EnsureState();
}

void SendMouseEvents::SetMouseMoved()
{
    mouseConsumed = true;
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipTextureCameras)
{
    EnsureState();
    const Vector3 mouse = Input::get_mousePosition();
    const int32_t count = Camera::get_allCamerasCount();
    // The buffer is reused while the camera count stays the same. It is replaced when the count
    // shrinks as well as when it grows, so it has no stale cameras at its end.
    if (!cameraBuffer || cameraBuffer->Length() != count)
        cameraBuffer = rt::NewArray<rt::Ref<Camera>>(count);
    Camera::GetAllCameras(cameraBuffer);
    // Slots are written only by a hit or a clearing miss, so without this last frame's hit would
    // linger.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        (*currentHits)[slot] = MouseHit{};

    if (!mouseConsumed)
    {
        for (int32_t i = 0; i < cameraBuffer->Length(); ++i)
        {
            rt::Ref<Camera> camera = (*cameraBuffer)[i];
            if (!Alive(camera.get()))
                continue;
            if (skipTextureCameras != 0 && Alive(camera->get_targetTexture().get()))
                continue;
            if (!camera->get_pixelRect().Contains(Vector2(mouse.x, mouse.y)))
                continue;
            // Unlike the physics slots, this one is overwritten by each camera that has a live
            // layer, on a miss too, whatever that camera clears.
            if (rt::Ref<GUILayer> layer = camera->GetComponent<GUILayer>(); Alive(layer.get()))
            {
                rt::Ref<GUIElement> element = layer->HitTest(mouse);
                (*currentHits)[kGUISlot] = Alive(element.get()) ? MouseHit{element->get_gameObject().get(), camera.get()}
                                                                 : MouseHit{};
            }
            // Placed after the layer test, so a camera with an empty event mask still reports GUI
            // elements but neither fills nor empties the physics slots.
            if (camera->get_eventMask() == 0)
                continue;
            const Ray ray = camera->ScreenPointToRay(mouse);
            const float z = ray.direction.z;
            // Length along the ray needed to cover the clip range in z: near 1, far 101 and z 0.5
            // give 200. A ray almost without z would divide by about zero, so it gets an unlimited
            // length.
            const float distance = Mathf::NearlyEqual(0.0f, z)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
            // A layer must be both drawn by the camera and enabled for events: masks 0111 and 0101
            // in binary leave 0101.
            const int32_t mask = camera->get_cullingMask() & camera->get_eventMask();
            // A miss empties a slot only behind a camera that clears the colour the earlier ones drew.
            if (rt::Ref<GameObject> hit = camera->RaycastTry(ray, distance, mask); Alive(hit.get()))
                (*currentHits)[k3DSlot] = MouseHit{hit.get(), camera.get()};
            else if (ClearsColour(camera.get()))
                (*currentHits)[k3DSlot] = MouseHit{};
            // The 2D result has its own slot, so a 3D and a 2D object under the pointer can both
            // receive messages in one frame.
            if (rt::Ref<GameObject> hit = camera->RaycastTry2D(ray, distance, mask); Alive(hit.get()))
                (*currentHits)[k2DSlot] = MouseHit{hit.get(), camera.get()};
            else if (ClearsColour(camera.get()))
                (*currentHits)[k2DSlot] = MouseHit{};
        }
    }
    // Runs even when the mouse was consumed: the empty hits then give the hovered object its exit,
    // and a pressed one still gets its drag or release.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        DispatchHitEvents(slot, (*currentHits)[slot]);
    mouseConsumed = false;
}

// Handles the button first and hovering second. Pressing on A, moving to B and releasing there
// sends A OnMouseUp without a click.
void SendMouseEvents::DispatchHitEvents(int32_t slot, MouseHit hit)
{
    // Receivers run script code: each slot is read and written back by value around the messages.
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    if (down)
    {
        if (hit.IsPresent())
        {
            (*pressedHits)[slot] = hit;
            hit.SendMessage(kPress);
        }
    }
    else if (held)
    {
        // Dragging follows the object that was pressed, not the one now under the pointer. It
        // starts the frame after the press, since the press frame takes the branch above.
        if (const MouseHit pressed = (*pressedHits)[slot]; pressed.IsPresent())
            pressed.SendMessage(kDrag);
    }
    else if (const MouseHit pressed = (*pressedHits)[slot]; pressed.IsPresent())
    {
        // A click needs the release over the same target and camera as the press; it is sent
        // before the release message, which goes out either way.
        if (MouseHit::Matches(hit, pressed))
            pressed.SendMessage(kClick);
        pressed.SendMessage(kRelease);
        (*pressedHits)[slot] = MouseHit{};
    }

    const MouseHit previous = (*previousHits)[slot];
    if (MouseHit::Matches(hit, previous))
    {
        if (hit.IsPresent())
            hit.SendMessage(kOver);
    }
    else
    {
        // The old object leaves before the new one is entered. One destroyed since the last frame
        // is skipped.
        if (previous.IsPresent())
            previous.SendMessage(kExit);
        if (hit.IsPresent())
        {
            hit.SendMessage(kEnter);
            // The entering frame also sends the over message, so receivers need not wait for the
            // next frame.
            hit.SendMessage(kOver);
        }
    }
    (*previousHits)[slot] = hit;
}
} // namespace OlvexEngine

namespace
{
void CallDoSendMouseEvents()
{
    const BuiltinManagedTypes* builtins = ScriptingBuiltinsOrNull();
    // Without the script builtins or the method there is nothing to invoke, and the step does
    // nothing.
    if (builtins == nullptr || builtins->doSendMouseEvents.IsNull())
        return;
    ScriptingInvocation invocation(builtins->doSendMouseEvents);
    invocation.arguments.AddInt32(1);
    ScriptException* exception = nullptr;
    invocation.Execute(&exception);
}
} // namespace

void InstallMouseEventsStep()
{
    GetPlayerLoopServices().sendMouseEvents = &CallDoSendMouseEvents;
}

using namespace OlvexEngine;
// The strings are the names seen by lookups and differ from the C++ member names, so renaming a
// member must leave them alone.
OLX_REGISTER_NAMED(SendMouseEvents::MouseHit, "MouseHit", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_Target", &SendMouseEvents::MouseHit::target).field("m_Camera", &SendMouseEvents::MouseHit::camera);
}
// Only these two methods are registered by name; resetting and dispatching stay reachable from C++
// alone.
OLX_REGISTER_NAMED(SendMouseEvents, "SendMouseEvents", "OlvexEngine", rt::kEngineImageName)
{
    c.method("DoSendMouseEvents", &SendMouseEvents::DoSendMouseEvents);
    c.method("SetMouseMoved", &SendMouseEvents::SetMouseMoved);
}
