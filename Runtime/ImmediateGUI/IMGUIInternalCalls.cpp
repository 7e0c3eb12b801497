/*
 * Implements the native side of the script calls for events, style measuring and drawing, labels
 * and buttons, window rectangles and GUI utilities. Most functions are thin adapters: they turn
 * managed arguments into native records, rectangles and content, then forward to the GUI state,
 * the style code or GUIWindows. Content passes through one shared buffer, filled by
 * ConvertContent. The default skin is found or made on demand and remembered by instance id.
 * RegisterIMGUIInternalCalls binds each function to its script name from the table near the end
 * and has to run before scripts make these calls.
 */
#include "Runtime/ImmediateGUI/IMGUIInternalCalls.h"

#include "Runtime/EngineAPI/Calls/GUICalls.h"
#include "Runtime/EngineAPI/Calls/GUILayoutCalls.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"
#include "Runtime/EngineAPI/GUI/GUILayoutApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/ImmediateGUI/GUIWindows.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Logging/Logging.h"

#include <cstring>

namespace
{
using OlvexEngine::Color;
using OlvexEngine::Event;
using OlvexEngine::GUIContent;
using OlvexEngine::Rect;
using OlvexEngine::Vector2;

// Shared by every call that takes content, so a reference returned by ConvertContent holds its
// values only until the next conversion. Code that needs two contents at once must copy the first.
GUIContentData s_TempContent;
// 0 means no skin has been chosen yet. An id is kept instead of a pointer, so GetDefaultGUISkin
// can notice that the skin behind it no longer resolves.
InstanceID s_DefaultSkin = 0;

// Being noreturn, it lets callers use the pointer they have just tested without a further branch.
[[noreturn]] void ThrowGetRef() { rt::ThrowNew<sys::NullReferenceException>("GetRef"); }

template <class T>
T& RecordOf(rt::Object* self)
{
    return GUIRecordOf<T>(self);
}

// A null managed string becomes empty text. The characters are copied, so the native content does
// not depend on the managed string staying alive.
std::u16string Units(const rt::String* text) { return text != nullptr ? std::u16string(text->View()) : std::u16string(); }

// Reads the rectangle without a null test, so r must point to a valid one.
Rectf ToRect(const Rect* r) { return Rectf{r->x, r->y, r->width, r->height}; }

// For calls that need a GUI state. Those that must also answer without one ask GUIStateIfExists
// and test the result.
GUIState& State() { return GetGUIState(); }

// ---- Event ----
GUIEventRecord& EventOf(Event* self) { return RecordOf<GUIEventRecord>(self); }
// The new record belongs to the Event and is freed by EventCleanup. A record the Event already
// holds is not freed here.
void EventInit(Event* self) { self->nativePtr = new GUIEventRecord(); }
// May be called more than once: the pointer is cleared after the delete, so a second call returns
// at the first test.
void EventCleanup(Event* self)
{
    if (self == nullptr || self->nativePtr == nullptr)
        return;
    delete static_cast<GUIEventRecord*>(self->nativePtr);
    self->nativePtr = nullptr;
}
// The source is tested before anything is allocated, and a missing record raises
// NullReferenceException. The new Event gets its own record, so setting the type or position of
// one does not change the other.
void EventInitCopy(Event* self, Event* other)
{
    if (other == nullptr || other->nativePtr == nullptr)
        ThrowGetRef();
    self->nativePtr = new GUIEventRecord(EventOf(other));
}
// Stores the pointer as given: nothing is copied, and a record held before is not freed.
void EventInitPtr(Event* self, void* ptr) { self->nativePtr = ptr; }
// Returns the stored type as it is, while EventGetType may let the GUI state answer for the event
// in progress.
int32_t EventGetRawType(Event* self) { return static_cast<int32_t>(EventOf(self).type); }
int32_t EventGetType(Event* self)
{
    GUIEventRecord& record = EventOf(self);
    GUIState* state = GUIStateIfExists();
    if (state == nullptr || state->currentEvent != &record)
        return static_cast<int32_t>(record.type);
    // Only the record that is the state's current event is judged by the state. For another Event,
    // such as a copy made by script, the stored type is returned above, since the state knows
    // nothing about it.
    return state->GetEventType();
}
void EventSetType(Event* self, int32_t type) { EventOf(self).type = type; }
int32_t EventGetTypeForControl(Event* self, int32_t id)
{
    GUIEventRecord& record = EventOf(self);
    GUIState* state = GUIStateIfExists();
    if (state == nullptr || state->currentEvent != &record)
        return static_cast<int32_t>(record.type);
    // The same split as in EventGetType, with the control id as a further input. For an event that
    // is not current the id has no effect.
    return state->GetEventTypeForControl(id);
}
void EventSetMousePosition(Event* self, Vector2* v)
{
    EventOf(self).mousePosition[0] = v->x;
    EventOf(self).mousePosition[1] = v->y;
}
void EventGetMousePosition(Event* self, Vector2* out) { *out = Vector2(EventOf(self).mousePosition[0], EventOf(self).mousePosition[1]); }
void EventSetDelta(Event* self, Vector2* v)
{
    EventOf(self).delta[0] = v->x;
    EventOf(self).delta[1] = v->y;
}
void EventGetDelta(Event* self, Vector2* out) { *out = Vector2(EventOf(self).delta[0], EventOf(self).delta[1]); }
int32_t EventGetButton(Event* self) { return EventOf(self).button; }
void EventSetButton(Event* self, int32_t v) { EventOf(self).button = v; }
int32_t EventGetModifiers(Event* self) { return EventOf(self).modifiers; }
void EventSetModifiers(Event* self, int32_t v) { EventOf(self).modifiers = v; }
float EventGetPressure(Event* self) { return EventOf(self).pressure; }
void EventSetPressure(Event* self, float v) { EventOf(self).pressure = v; }
int32_t EventGetClickCount(Event* self) { return EventOf(self).clickCount; }
void EventSetClickCount(Event* self, int32_t v) { EventOf(self).clickCount = v; }
char16_t EventGetCharacter(Event* self) { return static_cast<char16_t>(EventOf(self).character); }
void EventSetCharacter(Event* self, char16_t v) { EventOf(self).character = static_cast<uint16_t>(v); }
int32_t EventGetKeyCode(Event* self) { return EventOf(self).keyCode; }
// The code is cut to 16 bits before it is stored, so values must lie in 0 to 65535; 65537 would be
// kept as 1.
void EventSetKeyCode(Event* self, int32_t v) { EventOf(self).keyCode = static_cast<uint16_t>(v); }
rt::String* EventGetCommandName(Event* self)
{
    const char* name = EventOf(self).commandName;
    // A null name is replaced first, so NewStringUtf8 is not handed a null pointer.
    return ScriptApi::NewStringUtf8(name != nullptr ? name : "");
}
void EventSetCommandName(Event* self, rt::String*) { EventOf(self); } // script cannot change it
// Using an event just changes its type. BeginWindows reads the type again after a window function
// has run and leaves a used event alone instead of turning it into an ignored one.
void EventUse(Event* self) { EventOf(self).type = kEventUsed; }
// Does nothing when there is no GUI state.
void EventSetNativeEvent(void* ptr)
{
    if (GUIState* state = GUIStateIfExists())
        state->SetNativeEvent(static_cast<GUIEventRecord*>(ptr));
}
// The event goes into the record that out already has, so out must be initialised beforehand. The
// result is false when there is no queue, the same as for a queue that has nothing to give.
bool EventPopEvent(Event* out)
{
    GUIEventRecord& record = EventOf(out);
    GUIEventManager* queue = GUIEventManagerInstance();
    return queue != nullptr && queue->PopEvent(record);
}
int32_t EventGetEventCount()
{
    GUIEventManager* queue = GUIEventManagerInstance();
    return queue != nullptr ? queue->GetEventCount() : 0;
}

// ---- GUIStyle measuring and drawing ----
::GUIStyle& StyleAt(void* record)
{
    // The style arrives from script as an untyped pointer. Null is turned into a managed exception
    // here; beyond that the cast checks nothing, so the pointer must really refer to a native
    // GUIStyle, not to the managed class of the same name.
    if (record == nullptr)
        ThrowGetRef();
    return *static_cast<::GUIStyle*>(record);
}
void StyleCalcSize(void* style, GUIContent* content, Vector2* out)
{
    // The converted content is the shared buffer, passed by reference and used within this call.
    const Vector2f size = CalcStyleSize(StyleAt(style), ConvertContent(content));
    *out = Vector2(size.x, size.y);
}
float StyleCalcHeight(void* style, GUIContent* content, float width)
{
    return CalcStyleHeight(StyleAt(style), ConvertContent(content), width);
}
void StyleCalcMinMax(void* style, GUIContent* content, float* minWidth, float* maxWidth)
{
    CalcStyleMinMaxWidth(StyleAt(style), ConvertContent(content), *minWidth, *maxWidth);
}
void StyleDraw(void* style, Rect* position, GUIContent* content, int32_t id, bool on)
{
    DrawStyleWithControlID(StyleAt(style), State(), ToRect(position), ConvertContent(content), id, on);
}
// The choice is recorded by instance id, not by pointer.
void StyleSetDefaultFont(OlvexEngine::Object* font) { SetDefaultGUIFont(ScriptApi::ManagedInstanceId(font)); }

// ---- GUI, GUILayoutUtility, GUIUtility ----
void GUISetChanged(bool value) { State().changed = value ? 1 : 0; }
bool GUIGetChanged() { return State().changed != 0; }
void GUIDoLabel(Rect* position, GUIContent* content, void* style)
{
    DoLabel(State(), ToRect(position), ConvertContent(content), StyleAt(style));
}
bool GUIDoButton(Rect* position, GUIContent* content, void* style)
{
    return DoButton(State(), ToRect(position), ConvertContent(content), StyleAt(style));
}
Rect LayoutGetWindowRect(int32_t id)
{
    const Rectf r = GetWindowRect(id);
    return Rect(r.x, r.y, r.width, r.height);
}
// A changed rectangle is marked as moved, so the next AddWindow for this id keeps it over the
// rectangle its caller passes.
void LayoutMoveWindow(int32_t id, Rect* rect) { MoveWindow(id, ToRect(rect)); }
float UtilityPixelsPerPoint() { return State().pixelsPerPoint; }
int32_t UtilityGetControlID(int32_t hint, int32_t focus)
{
    // Script gives no rectangle with this call, so an all-zero one stands in; it lives on the
    // stack and is valid only during the call.
    const Rectf empty{};
    return State().GetControlID(hint, focus, &empty);
}
// The argument is ignored: every value gets the same default skin.
rt::Object* UtilityDefaultSkin(int32_t) { return GetDefaultGUISkin(); }
void UtilityExitGUI() {}
// Reports 0 when there is no GUI state, so script can ask for the depth outside GUI code.
int32_t UtilityGUIDepth() { return GUIStateIfExists() != nullptr ? State().onGUIDepth : 0; }
int32_t UtilityGetHotControl() { return State().hot->hotControl; }
// A nonzero value also steers windows: BeginWindows then sends mouse up, move and drag to the
// focused window instead of the one under the pointer. Setting 0 ends that.
void UtilitySetHotControl(int32_t v) { State().hot->hotControl = v; }
int32_t UtilityGetKeyboardControl() { return State().keyboardControl; }
void UtilitySetKeyboardControl(int32_t v) { State().keyboardControl = v; }
} // namespace

// managed must be null or a GUIContent, because the cast is unchecked. The returned reference
// points to the shared buffer and is overwritten by the next call.
const GUIContentData& ConvertContent(rt::Object* managed)
{
    if (managed == nullptr)
    {
        OLVEX_WARNING("GUIContent is null. Use GUIContent.none.");
        // Null content warns and goes on with empty content instead of throwing. The reset
        // matters: without it the text and image of the previous call would be used again.
        s_TempContent = GUIContentData{};
        return s_TempContent;
    }
    GUIContent* content = static_cast<GUIContent*>(managed);
    s_TempContent.text = Units(content->text.get());
    s_TempContent.tooltip = Units(content->tooltip.get());
    s_TempContent.image = ScriptApi::ManagedInstanceId(content->image.get());
    return s_TempContent;
}

// Passing 0 makes the next GetDefaultGUISkin search for the skin anew.
void SetDefaultGUISkin(InstanceID skin) { s_DefaultSkin = skin; }

// Tries the remembered id first, then the built-in resource, then a skin made on the spot. The
// result is null only if the last step gives no usable object.
rt::Object* GetDefaultGUISkin()
{
    // The resource is looked up only while no skin is remembered, so an id set through
    // SetDefaultGUISkin takes precedence over the built-in asset.
    if (s_DefaultSkin == 0)
        if (BuiltinResources* resources = GetBuiltinResources(); resources != nullptr && AreBuiltinResourcesInitialized())
            if (::Object* skin = resources->GetResource(114, "GameSkin/GameSkin.guiskin"))
                s_DefaultSkin = skin->GetInstanceID();
    // Covers two cases: no skin was found, or the remembered id no longer has a managed object, as
    // after the skin was destroyed.
    if (s_DefaultSkin == 0 || ManagedWrapperOfInstanceID(s_DefaultSkin) == nullptr)
    {
        // Built-in resources without the skin asset: a skin of empty built-in styles, made once,
        // keeps every GUI call working (unstyled) instead of failing on a null skin each frame.
        OLVEX_WARNING("The built-in GUI skin was not found; the GUI draws with empty styles.");
        rt::Object* made = CreateScriptableObjectFromType(OlvexEngine::TypeOf<OlvexEngine::GUISkin>().get());
        if (made != nullptr)
        {
            static_cast<OlvexEngine::GUISkin*>(made)->Refresh();
            if (::Object* native = static_cast<::Object*>(ScriptApi::GetCachedPtr(made)))
                native->ApplyHideFlags(61); // hidden and never saved
            // Remembering the new id makes later calls return this skin and skip the warning and
            // the creation. If creation failed, the id is unchanged and the next call tries again.
            s_DefaultSkin = ScriptApi::ManagedInstanceId(made);
        }
    }
    return s_DefaultSkin != 0 ? ManagedWrapperOfInstanceID(s_DefaultSkin) : nullptr;
}

// X(name, native)
#define OLVEX_IMGUI_INTERNAL_CALLS(X)                           \
    X(gui_calls::EventInit, EventInit)                          \
    X(gui_calls::EventCleanup, EventCleanup)                    \
    X(gui_calls::EventInitCopy, EventInitCopy)                  \
    X(gui_calls::EventInitPtr, EventInitPtr)                    \
    X(gui_calls::GetRawType, EventGetRawType)                   \
    X(gui_calls::GetType, EventGetType)                         \
    X(gui_calls::SetType, EventSetType)                         \
    X(gui_calls::GetTypeForControl, EventGetTypeForControl)     \
    X(gui_calls::SetMousePosition, EventSetMousePosition)       \
    X(gui_calls::GetMousePosition, EventGetMousePosition)       \
    X(gui_calls::SetMouseDelta, EventSetDelta)                  \
    X(gui_calls::GetMouseDelta, EventGetDelta)                  \
    X(gui_calls::GetButton, EventGetButton)                     \
    X(gui_calls::SetButton, EventSetButton)                     \
    X(gui_calls::GetModifiers, EventGetModifiers)               \
    X(gui_calls::SetModifiers, EventSetModifiers)               \
    X(gui_calls::GetPressure, EventGetPressure)                 \
    X(gui_calls::SetPressure, EventSetPressure)                 \
    X(gui_calls::GetClickCount, EventGetClickCount)             \
    X(gui_calls::SetClickCount, EventSetClickCount)             \
    X(gui_calls::GetCharacter, EventGetCharacter)               \
    X(gui_calls::SetCharacter, EventSetCharacter)               \
    X(gui_calls::GetKeyCode, EventGetKeyCode)                   \
    X(gui_calls::SetKeyCode, EventSetKeyCode)                   \
    X(gui_calls::GetCommandName, EventGetCommandName)           \
    X(gui_calls::SetCommandName, EventSetCommandName)           \
    X(gui_calls::SetNativeEvent, EventSetNativeEvent)           \
    X(gui_calls::Use, EventUse)                                 \
    X(gui_calls::PopEvent, EventPopEvent)                       \
    X(gui_calls::GetEventCount, EventGetEventCount)             \
    X(gui_calls::StyleDraw, StyleDraw)                          \
    X(gui_calls::StyleSetDefaultFont, StyleSetDefaultFont)      \
    X(gui_calls::StyleCalcSize, StyleCalcSize)                  \
    X(gui_calls::StyleCalcHeight, StyleCalcHeight)              \
    X(gui_calls::StyleCalcMinMax, StyleCalcMinMax)              \
    X(gui_calls::GUISetChanged, GUISetChanged)                  \
    X(gui_calls::GetChanged, GUIGetChanged)                     \
    X(gui_calls::GUIDoLabel, GUIDoLabel)                        \
    X(gui_calls::GUIDoButton, GUIDoButton)                      \
    X(gui_layout_calls::GetWindowRect, LayoutGetWindowRect)     \
    X(gui_layout_calls::MoveWindow, LayoutMoveWindow)           \
    X(gui_calls::PixelsPerPoint, UtilityPixelsPerPoint)         \
    X(gui_calls::UtilityControlID, UtilityGetControlID)         \
    X(gui_calls::DefaultSkin, UtilityDefaultSkin)               \
    X(gui_calls::ExitGUI, UtilityExitGUI)                       \
    X(gui_calls::GUIDepth, UtilityGUIDepth)                     \
    X(gui_calls::GetHotControl, UtilityGetHotControl)           \
    X(gui_calls::SetHotControl, UtilitySetHotControl)           \
    X(gui_calls::GetKeyboardControl, UtilityGetKeyboardControl) \
    X(gui_calls::SetKeyboardControl, UtilitySetKeyboardControl)

void RegisterIMGUIInternalCalls()
{
#define OLVEX_REGISTER_IMGUI_CALL_(name, native) RegisterInternalCall(name, &native);
    // Each table row expands to one registration: X(gui_calls::Use, EventUse) becomes
    // RegisterInternalCall(gui_calls::Use, &EventUse). A new call needs its function and a row;
    // without the row it compiles but is not bound. The function name must not be overloaded, or
    // taking its address would be ambiguous.
    OLVEX_IMGUI_INTERNAL_CALLS(OLVEX_REGISTER_IMGUI_CALL_)
#undef OLVEX_REGISTER_IMGUI_CALL_
}
