/*
 * Takes queued input events and one repaint from the player loop and runs them through the
 * registered OnGUI behaviours. GUIManager::DoGUI borrows the shared GUIState, runs a layout pass
 * that also yields each behaviour's depth, sorts by it, then goes front to back for input and back
 * to front for repaint, with the windows fitted in between. Keyboard and window state is parked in
 * screenKeyboardState between events, so both exits of DoGUI hand it back. IMGUIModule::DoGUI runs
 * one script's OnGUI and contains its exceptions.
 */
#include "Runtime/ImmediateGUI/IMGUIModule.h"

#include "Runtime/EngineAPI/GUI/GUIApi.h"
#include "Runtime/EngineAPI/GUI/SendMouseEvents.h"
#include "Runtime/ImmediateGUI/GUIWindows.h"
#include "Runtime/Persistence/UserAuthorizationDialog.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <algorithm>
#include <vector>

namespace
{
GUIManager* s_Manager = nullptr;

class IMGUIModule final : public IIMGUI
{
public:
    bool DoGUI(ObjectGUIState& objectState, int layoutType, int skinMode, const ScriptMethod& onGUIMethod, int,
               int instanceID) override;
    void AddGUIObject(BehaviourListNode& node) override
    {
        if (s_Manager != nullptr)
            s_Manager->AddGUIObject(node);
    }
    ObjectGUIState* NewObjectGUIState() override { return new ObjectGUIState(); }
    void DeleteObjectGUIState(ObjectGUIState* state) override { delete state; }
};

IMGUIModule* s_Module = nullptr;

ScriptBehaviour* AsScriptBehaviour(Behaviour* behaviour)
{
    return behaviour != nullptr && behaviour->IsScriptInstance() ? static_cast<ScriptBehaviour*>(behaviour) : nullptr;
}

bool RunBehaviourGUI(Behaviour* behaviour, int layoutType)
{
    ScriptBehaviour* script = AsScriptBehaviour(behaviour);
    return script != nullptr && script->RunOnGUI(layoutType, 0);
}

ObjectGUIState* BehaviourGUIState(Behaviour* behaviour)
{
    ScriptBehaviour* script = AsScriptBehaviour(behaviour);
    return script != nullptr ? script->GetObjectGUIState() : nullptr;
}

void RepaintHook()
{
    if (s_Manager != nullptr)
        s_Manager->Repaint();
}

void InputHook()
{
    if (s_Manager != nullptr)
        s_Manager->ProcessInputEvents();
}

bool WindowsModal(const GUIState& state) { return state.windows != nullptr && state.windows->modalWindow != nullptr; }
} // namespace

// Returns true only when OnGUI ran through and left the event used; a missing instance or an
// exception gives false. The OnGUI and clip state opened here is closed again on each path after
// the first check.
bool IMGUIModule::DoGUI(ObjectGUIState& objectState, int layoutType, int skinMode, const ScriptMethod& onGUIMethod,
                        int, int instanceID)
{
    ScriptBehaviour* behaviour = PPtr<ScriptBehaviour>(instanceID);
    GUIState& state = GetGUIState();
    if (behaviour == nullptr || !behaviour->HasInstance())
        return false;
    state.clip.Begin(state.Event());
    state.BeginOnGUI(objectState);
    try
    {
        OlvexEngine::GUIUtility::BeginGUI(skinMode, instanceID, layoutType);
    }
    catch (const rt::ManagedThrow&)
    {
        // A failed begin still lets the behaviour's OnGUI run.
    }
    ScriptingInvocationNoArgs invocation(onGUIMethod);
    invocation.target = behaviour->Instance();
    invocation.contextInstanceId = instanceID;
    // Logging is left to this method, because the exception a script uses to leave the GUI early
    // must stay out of the log.
    invocation.logException = 0;
    ScriptException* exception = nullptr;
    invocation.Execute(&exception);
    if (exception != nullptr)
    {
        bool exitGUI = false;
        try
        {
            exitGUI = OlvexEngine::GUIUtility::EndGUIFromException(rt::Ref<sys::Exception>(exception));
        }
        catch (const rt::ManagedThrow&)
        {
        }
        // The clip state is reset rather than ended, since OnGUI may have stopped between opening
        // a clip and closing it.
        state.clip.Reset();
        state.EndOnGUI();
        if (!exitGUI)
            LogManagedException(exception, instanceID, std::string());
        return false;
    }
    try
    {
        OlvexEngine::GUIUtility::EndGUI(layoutType);
    }
    catch (const rt::ManagedThrow& thrown)
    {
        // Finishing the layout failed: the frame is unwound as for an OnGUI exception.
        state.clip.Reset();
        state.EndOnGUI();
        if (!OlvexEngine::GUIUtility::EndGUIFromException(rt::Ref<sys::Exception>(thrown.get())))
            LogManagedException(thrown.get(), instanceID, std::string());
        return false;
    }
    state.EndOnGUI();
    state.clip.End(state.Event());
    return EventKind(state.Event()) == kEventUsed;
}

GUIManager::GUIManager() { m_Registered.entries = dynamic_array<BehaviourSlots::Entry>(kMemEditorGui); }

GUIManager::~GUIManager()
{
    // The nodes are not owned here and may outlive the manager, so their back pointers are cleared
    // before the slot list is freed.
    for (BehaviourSlots::Entry& entry : m_Registered.entries)
        if (entry.node != nullptr)
            entry.node->slots = nullptr;
    DeleteWindowState(screenKeyboardState.windows);
    delete screenKeyboardState.namedControls;
}

int GUIManager::RegisteredCount() const
{
    int count = 0;
    for (const BehaviourSlots::Entry& entry : m_Registered.entries)
        count += entry.node != nullptr ? 1 : 0;
    return count;
}

// Appends the node, moving it to the end if it is already registered, except when it is the first
// live entry: with [A, B], adding B puts it last again, while adding A changes nothing. A walk in
// progress does not reach the new entry, because DoGUI fixes its count beforehand.
void GUIManager::AddGUIObject(BehaviourListNode& node)
{
    if (node.slots == &m_Registered)
    {
        for (const BehaviourSlots::Entry& entry : m_Registered.entries)
            if (entry.node != nullptr)
            {
                if (entry.node == &node)
                    return; // already heads the list
                break;
            }
    }
    node.Unlink();
    node.slots = &m_Registered;
    node.index = static_cast<uint32_t>(m_Registered.entries.size());
    m_Registered.entries.push_back(BehaviourSlots::Entry{&node, node.owner});
}

// Closes the gaps in place and keeps the order, rewriting the index of each kept node: in [A, -,
// B], B goes from index 2 to 1. During a walk it does nothing, since the walk in DoGUI goes by
// index and would skip entries.
void GUIManager::CompactRegistered()
{
    if (m_WalkDepth != 0 || m_Registered.holes == 0)
        return;
    auto& entries = m_Registered.entries;
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].node != nullptr)
        {
            entries[kept] = entries[i];
            entries[kept].node->index = static_cast<uint32_t>(kept);
            ++kept;
        }
    entries.resize_uninitialized(kept);
    m_Registered.holes = 0;
}

void GUIManager::Repaint()
{
    GUIEventRecord event = lastInputEvent;
    event.type = kEventRepaint;
    DoGUI(event, false);
}

void GUIManager::ProcessInputEvents()
{
    GUIEventManager* queue = GUIEventManagerInstance();
    if (queue == nullptr)
        return;
    const int count = queue->GetEventCount();
    // Taken before dispatch and whatever its type, so a mouse move, which is not dispatched below,
    // still updates the position the next repaint uses.
    if (count > 0)
        lastInputEvent = queue->GetEventAt(count - 1);
    std::vector<int> used;
    for (int i = 0; i < count && i < queue->GetEventCount(); ++i)
    {
        GUIEventRecord copy = queue->GetEventAt(i);
        if (EventKind(copy) == kEventMouseMove)
            continue;
        DoGUI(copy, true);
        if (EventKind(copy) == kEventUsed)
            used.push_back(i);
    }
    // Removal runs from the highest index down so the remaining indices stay valid: for used {1,
    // 3}, removing 1 first would shift event 3 to index 2.
    for (auto it = used.rbegin(); it != used.rend(); ++it)
        queue->RemoveEventAt(*it);
}

void GUIManager::DoGUI(GUIEventRecord& event, bool isInputEvent)
{
    GUIState& state = GetGUIState();
    state.MakeEventCurrent(event);
    state.MoveKeyboardStateFrom(screenKeyboardState);
    state.pixelsPerPoint = 1.0f;
    GUIEventRecord& current = state.Event();

    Behaviour* dialog = nullptr;
    if (Component* component = UserAuthorizationDialogComponent(GetUserAuthorizationDialogRecord()))
        dialog = dynamic_cast<Behaviour*>(component);
    if (dialog == nullptr && RegisteredCount() == 0)
    {
        ReleaseWindowFrameHandles(state.windows);
        state.MoveKeyboardStateTo(screenKeyboardState);
        mouseUsedLastTime = 0;
        event.type = current.type;
        return;
    }
    if (const ScreenManager* screen = ScreenManagerInstanceOrNull(); screen != nullptr && screen->CursorLocked())
    {
        current.mousePosition[0] = -10000.0f;
        current.mousePosition[1] = -10000.0f;
    }
    // Decided before GUI code can change the event: 1 steps forward, -1 (Shift held) steps back, 0
    // means no tab. The cycle itself waits until the behaviours have had the key.
    int tab = 0;
    if (EventKind(current) == kEventKeyDown && (current.character == 9 || current.character == 25))
        tab = (current.modifiers & kModifierShift) != 0 ? -1 : 1;

    // The layout list; behaviours without layout run at once.
    std::vector<Behaviour*> layoutList;
    bool eventUsed = false;
    // An authorization dialog takes the event alone; the registered behaviours are left out of the
    // whole dispatch while it exists.
    if (dialog != nullptr)
        layoutList.push_back(dialog);
    else
    {
        // The raised depth keeps CompactRegistered from moving entries while OnGUI code runs, and
        // each entry is copied because an append may reallocate the array.
        ++m_WalkDepth;
        layoutList.reserve(m_Registered.entries.size());
        const size_t count = m_Registered.entries.size();
        for (size_t i = 0; i < count; ++i)
        {
            BehaviourSlots::Entry entry = m_Registered.entries[i];
            if (entry.node == nullptr)
                continue;
            ScriptBehaviour* script = AsScriptBehaviour(entry.owner);
            // Behaviours without layout are not sorted by depth. They run here in registration
            // order, ahead of the sorted ones, and once one uses the event the rest of them are
            // skipped.
            if (script == nullptr || script->UsesGUILayout())
                layoutList.push_back(entry.owner);
            else if (!eventUsed)
                eventUsed = RunBehaviourGUI(entry.owner, 0);
        }
        --m_WalkDepth;
        CompactRegistered();
    }

    m_Sorted.clear();
    // Sampled once, so that BeginWindows and EndWindows get the same answer even if GUI code opens
    // or closes a modal window during this event.
    const bool modal = WindowsModal(state);
    if (!layoutList.empty())
    {
        const int64_t typeBefore = current.type;
        current.type = kEventLayout;
        BeginWindows(state, true, !modal);
        for (Behaviour* behaviour : layoutList)
        {
            RunBehaviourGUI(behaviour, 1);
            // Depth is read straight after the behaviour ran, before the next one can change it.
            // The type is then put back to layout in case GUI code altered it.
            m_Sorted.push_back(Wrapper{state.depth, behaviour});
            current.type = kEventLayout;
        }
        state.clip.Begin(current);
        EndWindows(state, !modal);
        state.clip.End(current);
        // The stable sort keeps registration order for equal depths. Lower depth is nearer the
        // front: first for input, last for repaint.
        std::stable_sort(m_Sorted.begin(), m_Sorted.end(), [](const Wrapper& a, const Wrapper& b) { return a.depth < b.depth; });
        current.type = typeBefore;
    }

    if (isInputEvent)
    {
        state.mouseUsed = mouseUsedLastTime;
        const int32_t type = EventKind(current);
        bool windowsBegun = false;
        for (size_t i = 0; i < m_Sorted.size() && !eventUsed; ++i)
        {
            // Windows sit between the depths below 1 and those from 1 up: for depths {-1, 0, 2}
            // they get the event after 0 and before 2. With no depth of 1 or more they come before
            // the last behaviour, and a modal window puts them before the first.
            const bool beginHere = !windowsBegun && (m_Sorted[i].depth >= 1 || i + 1 == m_Sorted.size() || modal);
            if (beginHere)
            {
                windowsBegun = true;
                BeginWindows(state, true, !modal);
                eventUsed = EventKind(current) == kEventUsed;
            }
            if (!eventUsed)
                eventUsed = RunBehaviourGUI(m_Sorted[i].object, 1);
            if (beginHere)
                EndWindows(state, !modal);
        }
        if (type == kEventMouseDown && !eventUsed)
            state.keyboardControl = 0;
        if (type == kEventMouseDown || type == kEventMouseUp)
            state.mouseUsed |= eventUsed ? 1 : 0;
    }
    else
    {
        state.mouseUsed = 0;
        mouseUsedLastTime = 0;
        BeginWindows(state, true, !modal);
        bool windowsDrawn = false;
        // Walks the input order backwards so the front is drawn last. For depths {-1, 0, 2} that
        // is 2, the windows, 0 and -1.
        for (size_t i = m_Sorted.size(); i-- > 0;)
        {
            RunBehaviourGUI(m_Sorted[i].object, 1);
            const bool lastBeforeWindows = i == 0 || m_Sorted[i - 1].depth < 1;
            if (!windowsDrawn && lastBeforeWindows)
            {
                windowsDrawn = true;
                state.clip.Begin(current);
                EndWindows(state, !modal);
                state.clip.End(current);
            }
        }
        if (modal)
        {
            state.clip.Begin(current);
            RepaintModalWindow(state);
            state.clip.End(current);
        }
    }

    if (tab != 0 && !eventUsed && !m_Sorted.empty())
    {
        std::vector<ObjectGUIState*> lists;
        // With a focused window Tab cycles inside it alone; otherwise the control lists of the
        // sorted behaviours are joined in depth order.
        GUIWindow* focused = state.windows != nullptr ? state.windows->FindWindow(state.windows->focusedWindowID) : nullptr;
        if (focused != nullptr)
            lists.push_back(&focused->objectGUIState);
        else
            for (const Wrapper& wrapper : m_Sorted)
                if (ObjectGUIState* list = BehaviourGUIState(wrapper.object))
                    lists.push_back(list);
        state.keyboardControl = NextFocus(lists.data(), static_cast<int>(lists.size()), tab == 1);
    }

    ReleaseWindowFrameHandles(state.windows);
    state.MoveKeyboardStateTo(screenKeyboardState);
    mouseUsedLastTime = state.mouseUsed != 0 ? 1 : 0;
    if (state.mouseUsed != 0)
        OlvexEngine::SendMouseEvents::SetMouseMoved();
    event.type = current.type;
}

GUIManager* GUIManagerIfExists() { return s_Manager; }

// A second call changes nothing. The manager and the GUI state are made before the hooks are set,
// so the loop finds them ready.
void CreateIMGUIModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = new IMGUIModule();
    SetIMGUIInterface(s_Module);
    s_Manager = new GUIManager();
    CreateGUIState();
    SetMakeMasterEventCurrentHook(&OlvexEngine::Event::Internal_MakeMasterEventCurrent);
    GetPlayerLoopHookTable().hooks[kGUIRepaintHookSlot] = &RepaintHook;
    GetPlayerLoopHookTable().hooks[kGUIInputHookSlot] = &InputHook;
}

void DestroyIMGUIModule()
{
    if (s_Module == nullptr)
        return;
    PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    // Each slot is cleared only while it still holds this module's hook, so one installed by other
    // code stays.
    if (hooks.hooks[kGUIRepaintHookSlot] == &RepaintHook)
        hooks.hooks[kGUIRepaintHookSlot] = nullptr;
    if (hooks.hooks[kGUIInputHookSlot] == &InputHook)
        hooks.hooks[kGUIInputHookSlot] = nullptr;
    SetMakeMasterEventCurrentHook(nullptr);
    DestroyGUIState();
    delete s_Manager;
    s_Manager = nullptr;
    SetIMGUIInterface(nullptr);
    delete s_Module;
    s_Module = nullptr;
}

void PublishIMGUIModule() { SetEngineModuleHooks(kModuleIMGUI, EngineModuleHooks{&CreateIMGUIModule, &DestroyIMGUIModule}); }

void PublishImmediateGUIClasses()
{
    PublishIMGUIModule();
    SetManagedApiAreaPresent(ManagedApiArea::ImmediateGUI, true);
}
