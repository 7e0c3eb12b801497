#pragma once
// The immediate-mode GUI's process-wide state: the current event, colours, enabled and changed
// flags, keyboard focus, hot control, tooltips, the clip stack, the per-behaviour control-id lists
// and the keyboard tab cycle.
//
// Owns: the state object (made by the module's create callback, freed by its destroy callback),
// its first current-event record while it is still the owned one, and the hot state.
// Threads: main thread only.
// Failures: none raised; GetControlID answers -1 in a used event.

#include "Runtime/ImmediateGUI/GUIClip.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Color.h"
#include "Runtime/Startup/GUIEventManager.h"

#include <cstdint>
#include <map>
#include <string>

// The event types GUI code sees (the queue's records carry the same numbers).
enum GUIEventKind : int32_t
{
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventMouseMove = 2,
    kEventMouseDrag = 3,
    kEventKeyDown = 4,
    kEventKeyUp = 5,
    kEventScrollWheel = 6,
    kEventRepaint = 7,
    kEventLayout = 8,
    kEventDragUpdated = 9,
    kEventDragPerform = 10,
    kEventIgnore = 11,
    kEventUsed = 12,
    kEventValidateCommand = 13,
    kEventExecuteCommand = 14,
    kEventDragExited = 15,
    kEventContextClick = 16,
};

enum GUIEventModifierBit : int32_t
{
    kModifierShift = 1 << 0,
    kModifierControl = 1 << 1,
    kModifierAlt = 1 << 2,
    kModifierCommand = 1 << 3,
    kModifierNumeric = 1 << 4,
    kModifierCapsLock = 1 << 5,
    kModifierFunctionKey = 1 << 6,
};

enum GUIFocusType : int32_t
{
    kFocusNative = 0,
    kFocusKeyboard = 1,
    kFocusPassive = 2,
};

inline int32_t EventKind(const GUIEventRecord& event) { return static_cast<int32_t>(event.type); }

struct GUIHotState
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0;
    uint8_t allowHover = 1;
};

struct ControlIDEntry
{
    int32_t hint;
    int32_t id;
    uint8_t focusable;
    Rectf rect;
};

// The control ids of one behaviour (or window), matched by hint in request order.
struct ObjectGUIState
{
    int32_t tabState = 1; // 1 looking for the keyboard control, 2 just met it, 3 recorded the next
    int32_t firstFocusID = -1;
    int32_t lastFocusID = -1;
    int32_t previousFocusID = -1;
    int32_t nextFocusID = -1;
    uint8_t hasKeyboardControl = 0;
    dynamic_array<ControlIDEntry> ids{kMemEditorGui};
    size_t cursor = 0;
};

struct NamedControl
{
    int32_t id;
    int32_t windowID;
};
using NamedControlMap = std::map<std::string, NamedControl>;

struct GUIWindowState;

// The keyboard state of one layer, moved into GUIState for a dispatch and back afterwards.
struct GUIKeyboardState
{
    int32_t keyboardControl = 0;
    int32_t showKeyboardControl = 1;
    GUIWindowState* windows = nullptr;
    NamedControlMap* namedControls = nullptr;
};

class GUIState
{
public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    int32_t keyboardControl = 0;
    NamedControlMap* namedControls = nullptr;
    GUIWindowState* windows = nullptr;
    ColorRGBA color{1, 1, 1, 1};
    ColorRGBA backgroundColor{1, 1, 1, 1};
    ColorRGBA contentColor{1, 1, 1, 1};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t showKeyboardControl = 1;
    bool hasNextControlName = false;
    std::string nextControlName;
    bool hasMouseTooltip = false;
    std::u16string mouseTooltip;
    bool hasKeyboardTooltip = false;
    std::u16string keyboardTooltip;
    ObjectGUIState* objectGUIState = nullptr;
    GUIClipState clip;
    int32_t mouseUsed = 0;
    GUIHotState* hot = nullptr;
    GUIEventRecord* currentEvent = nullptr;
    uint8_t ownsCurrentEvent = 0;
    int32_t onGUIDepth = 0;
    float pixelsPerPoint = 1.0f;

    GUIEventRecord& Event() { return *currentEvent; }

    void BeginOnGUI(ObjectGUIState& state);
    void EndOnGUI();
    // The managed master event becomes current (through the installed hook), then takes a copy
    // of the event.
    void MakeEventCurrent(const GUIEventRecord& event);
    void SetNativeEvent(GUIEventRecord* record);

    int32_t GetControlID(int32_t hint, int32_t focusType, const Rectf* rect);
    int32_t GetControlID(int32_t hint, int32_t focusType) { return GetControlID(hint, focusType, nullptr); }

    // The type as controls see it: mouse presses outside the top clip and everything but
    // repaint, layout and used while disabled read Ignore.
    int32_t GetEventType() const;
    int32_t GetEventTypeForControl(int32_t controlID) const;

    void MoveKeyboardStateFrom(GUIKeyboardState& layer);
    void MoveKeyboardStateTo(GUIKeyboardState& layer);
};

// Null outside the module's life.
GUIState* GUIStateIfExists();
GUIState& GetGUIState();
void CreateGUIState();
void DestroyGUIState();

// The keyboard control after a tab: forward from the list holding the focus to the next
// focusable control (wrapping over the lists), backward to the previous; 0 when none.
int32_t NextFocus(ObjectGUIState* const* lists, int count, bool forward);

// What makes the managed master event current before a dispatch; the managed API installs it.
void SetMakeMasterEventCurrentHook(void (*hook)());
