/*
 * Holds the one GUI state object and hands out control ids that stay the same from one event pass
 * to the next. BeginOnGUI selects a behaviour's id list and rewinds it; GetControlID walks that
 * list in request order and, on a key press, also records the neighbours of the focused control;
 * EndOnGUI closes the pass. NextFocus picks a tab target from those records, so it needs lists
 * that a key-down pass has filled.
 */
#include "Runtime/ImmediateGUI/GUIState.h"

#include "Runtime/ImmediateGUI/GUIWindows.h"

#include <utility>

namespace
{
GUIState* s_State = nullptr;
void (*s_MakeMasterEventCurrent)() = nullptr;

// Native (0) and passive (2) controls stay out of the tab cycle.
bool Focusable(int32_t focusType) { return focusType == kFocusKeyboard || focusType > kFocusPassive; }
} // namespace

GUIState::GUIState()
{
    currentEvent = new GUIEventRecord();
    ownsCurrentEvent = 1;
    hot = new GUIHotState();
}

GUIState::~GUIState()
{
    if (ownsCurrentEvent)
        delete currentEvent;
    delete hot;
    delete namedControls;
}

GUIState* GUIStateIfExists() { return s_State; }
GUIState& GetGUIState() { return *s_State; }

void CreateGUIState()
{
    if (s_State == nullptr)
        s_State = new GUIState();
}

void DestroyGUIState()
{
    delete s_State;
    s_State = nullptr;
}

void SetMakeMasterEventCurrentHook(void (*hook)()) { s_MakeMasterEventCurrent = hook; }

void GUIState::BeginOnGUI(ObjectGUIState& state)
{
    objectGUIState = &state;
    color = backgroundColor = contentColor = ColorRGBA(1, 1, 1, 1);
    enabled = 1;
    changed = 0;
    depth = 1;
    state.tabState = 1;
    state.firstFocusID = state.lastFocusID = state.previousFocusID = state.nextFocusID = -1;
    state.hasKeyboardControl = 0;
    // Rewinds without clearing ids, so the same hints in the same order get the same ids again.
    state.cursor = 0;
    ++onGUIDepth;
}

void GUIState::EndOnGUI()
{
    // A name that no control took is dropped here, so it cannot pass to another behaviour's
    // control.
    hasNextControlName = false;
    nextControlName.clear();
    hasMouseTooltip = hasKeyboardTooltip = false;
    mouseTooltip.clear();
    keyboardTooltip.clear();
    objectGUIState = nullptr;
    --onGUIDepth;
}

void GUIState::MakeEventCurrent(const GUIEventRecord& event)
{
    // Must run before the test below, since it may change which record is current.
    if (s_MakeMasterEventCurrent != nullptr)
        s_MakeMasterEventCurrent();
    if (currentEvent != &event)
        *currentEvent = event;
}

void GUIState::SetNativeEvent(GUIEventRecord* record)
{
    // Deleting the owned record when it is passed back in would leave currentEvent dangling, hence
    // the early return. After a real switch the record is no longer freed here and stays the
    // caller's.
    if (record == currentEvent)
        return;
    if (ownsCurrentEvent)
        delete currentEvent;
    ownsCurrentEvent = 0;
    currentEvent = record;
}

int32_t GUIState::GetControlID(int32_t hint, int32_t focusType, const Rectf* rect)
{
    ObjectGUIState* state = objectGUIState;
    if (state == nullptr)
        return hot->nextControlID++;
    const int32_t type = EventKind(*currentEvent);
    if (type == kEventUsed)
        return -1;
    const bool focusable = Focusable(focusType);

    ControlIDEntry* entry = nullptr;
    // Entries passed over are not revisited in this pass: with hints 10, 20, 30 and the cursor at
    // 0, asking for 30 moves it to 3, and a later 20 is appended with a new id.
    for (size_t i = state->cursor; i < state->ids.size(); ++i)
        if (state->ids[i].hint == hint)
        {
            state->cursor = i + 1;
            if (state->ids[i].id != 0)
                entry = &state->ids[i];
            break;
        }
    if (entry == nullptr)
    {
        entry = &state->ids.push_back(
            ControlIDEntry{hint, hot->nextControlID++, static_cast<uint8_t>(focusable), Rectf{-1, -1, -1, -1}});
        state->cursor = state->ids.size();
    }
    const int32_t id = entry->id;
    if (rect != nullptr && type != kEventLayout && focusable)
        entry->rect = *rect;

    // For controls 5, 6, 7 with the focus on 6: 5 becomes first and previous, 6 sets tabState to
    // 2, and 7 becomes next and last. previousFocusID stops changing once the focus is met.
    if (type == kEventKeyDown && enabled == 1 && focusable)
    {
        if (state->tabState == 2)
        {
            state->nextFocusID = id;
            state->tabState = 3;
        }
        else if (state->tabState == 1)
        {
            if (state->firstFocusID == -1)
                state->firstFocusID = id;
            if (id == keyboardControl)
            {
                state->tabState = 2;
                state->hasKeyboardControl = 1;
            }
            else
                state->previousFocusID = id;
        }
        state->lastFocusID = id;
    }

    if (hasNextControlName && focusType != kFocusPassive)
    {
        if (namedControls == nullptr)
            namedControls = new NamedControlMap();
        // Drops the id's former name, so an id has one name at most.
        for (auto it = namedControls->begin(); it != namedControls->end(); ++it)
            if (it->second.id == id)
            {
                namedControls->erase(it);
                break;
            }
        const int32_t windowID = windows != nullptr && windows->currentWindow != nullptr ? windows->currentWindow->id : -1;
        (*namedControls)[nextControlName] = NamedControl{id, windowID};
        hasNextControlName = false;
        nextControlName.clear();
    }
    return id;
}

int32_t GUIState::GetEventType() const
{
    const int32_t type = EventKind(*currentEvent);
    if (enabled != 0)
    {
        const bool pressLike = type == kEventMouseDown || type == kEventMouseUp || type == kEventDragUpdated ||
                               type == kEventDragPerform || type == kEventContextClick;
        return pressLike && clip.mouseInside == 0 ? kEventIgnore : type;
    }
    return type == kEventRepaint || type == kEventLayout || type == kEventUsed ? type : kEventIgnore;
}

int32_t GUIState::GetEventTypeForControl(int32_t controlID) const
{
    const int32_t hotControl = hot->hotControl;
    if (hotControl == 0)
        return GetEventType();
    const int32_t type = EventKind(*currentEvent);
    const bool inside = clip.mouseInside != 0;
    // Relies on the four mouse types being 0 to 3. The hot control still gets its drag and release
    // when the pointer is outside the clip.
    if (type <= kEventMouseDrag)
        return enabled != 0 && (inside || controlID == hotControl) ? type : kEventIgnore;
    if (type == kEventKeyDown || type == kEventKeyUp || type == kEventScrollWheel)
        return enabled != 0 && (inside || controlID == hotControl || controlID == keyboardControl) ? type : kEventIgnore;
    return type;
}

void GUIState::MoveKeyboardStateFrom(GUIKeyboardState& layer)
{
    keyboardControl = layer.keyboardControl;
    showKeyboardControl = layer.showKeyboardControl;
    // Taken, not copied: the destructor deletes namedControls, so the pointer must have one
    // holder. The pointers overwritten here are not freed, so they must have been moved out
    // before.
    windows = std::exchange(layer.windows, nullptr);
    namedControls = std::exchange(layer.namedControls, nullptr);
}

void GUIState::MoveKeyboardStateTo(GUIKeyboardState& layer)
{
    layer.keyboardControl = keyboardControl;
    layer.showKeyboardControl = showKeyboardControl;
    layer.windows = std::exchange(windows, nullptr);
    layer.namedControls = std::exchange(namedControls, nullptr);
}

int32_t NextFocus(ObjectGUIState* const* lists, int count, bool forward)
{
    if (count <= 0)
        return 0;
    int q = -1;
    for (int i = 0; i < count; ++i)
        if (lists[i]->hasKeyboardControl)
        {
            q = i;
            break;
        }
    if (forward)
    {
        if (q >= 0 && lists[q]->nextFocusID != -1)
            return lists[q]->nextFocusID;
        // The loop ends on list q itself, so a lone list wraps to its own first control. With
        // count 3 and q = 2 the order is 0, 1, 2.
        const int start = q >= 0 ? (q + 1) % count : 0;
        for (int k = 0; k < count; ++k)
            if (const int32_t id = lists[(start + k) % count]->firstFocusID; id != -1)
                return id;
        return 0;
    }
    if (q >= 0 && lists[q]->previousFocusID != -1)
        return lists[q]->previousFocusID;
    // Adding count keeps the index from going negative: with q = 0 and count 3 the order is 2, 1,
    // 0.
    const int start = q >= 0 ? (q - 1 + count) % count : count - 1;
    for (int k = 0; k < count; ++k)
        if (const int32_t id = lists[(start - k + count) % count]->lastFocusID; id != -1)
            return id;
    return 0;
}
