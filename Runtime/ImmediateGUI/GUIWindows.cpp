/*
 * Routes the current GUI event to the windows of a layer. BeginWindows takes input events and
 * picks at most one window for them, by pointer position or by focus; for repaint and layout it
 * only prepares hover and the used marks, and EndWindows then runs the windows. Both go through
 * DrawWindow, which runs the script delegate inside the window's own clip and GUI state. A window
 * survives a layout pass only if AddWindow marks it between the two calls. Depth, list order and
 * focus live in GUIWindowState, and SortWindows keeps the first two in step.
 */
#include "Runtime/ImmediateGUI/GUIWindows.h"

#include "Runtime/EngineAPI/GUI/GUIApi.h"
#include "Runtime/ImmediateGUI/GUIStyleDrawing.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <algorithm>

namespace
{
// Left and top edges count as inside, right and bottom do not: with x 10 and width 100, 10 hits
// and 110 misses. Adjacent rectangles therefore never both claim a point, and a rectangle of zero
// width or height contains nothing.
bool Contains(const Rectf& r, const GUIEventRecord& e)
{
    const float x = e.mousePosition[0], y = e.mousePosition[1];
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// The GUI matrix, colours and enabled flag, saved around window calls.
struct SavedGUIState
{
    explicit SavedGUIState(GUIState& state)
        : state(state), matrix(state.clip.matrix), color(state.color), backgroundColor(state.backgroundColor),
          contentColor(state.contentColor), enabled(state.enabled)
    {
    }
    ~SavedGUIState()
    {
        // While a clip is pushed, the matrix has to go through SetMatrix, which also gets the
        // event. With an empty clip stack the matrix and its inverse are written directly, and
        // both must be written or they would disagree.
        if (state.clip.Count() > 0)
            state.clip.SetMatrix(state.Event(), matrix);
        else
        {
            state.clip.matrix = matrix;
            InvertMatrix4x4General(&matrix, &state.clip.inverseMatrix);
        }
        state.color = color;
        state.backgroundColor = backgroundColor;
        state.contentColor = contentColor;
        state.enabled = enabled;
    }
    GUIState& state;
    Matrix4x4f matrix;
    ColorRGBA color, backgroundColor, contentColor;
    int32_t enabled;
};

// Depth -1 sorts ahead of the 0 and up that the last sort assigned. Fronting the last of 0, 1, 2
// gives -1, 0, 1, which SortWindows renumbers to 0, 1, 2. The sort moves the owning pointers and
// not the windows, so the reference stays valid.
void FrontWindow(GUIWindowState& windows, GUIWindow& window)
{
    window.depth = -1;
    windows.needsSort = 1;
    windows.SortWindows();
}
} // namespace

void GUIWindow::ReleaseFrameHandles()
{
    function = rt::Handle<rt::Object>();
    skin = rt::Handle<rt::Object>();
    style = rt::Handle<rt::Object>();
}

// Ordinary windows are searched before the modal one, so they win if an id is used twice. Null
// when nothing matches.
GUIWindow* GUIWindowState::FindWindow(int32_t id)
{
    for (auto& window : windows)
        if (window->id == id)
            return window.get();
    return modalWindow != nullptr && modalWindow->id == id ? modalWindow.get() : nullptr;
}

void GUIWindowState::SortWindows()
{
    if (!needsSort)
        return;
    // The sort is stable, so windows of equal depth keep their order. Renumbering closes gaps and
    // lets FrontWindow and AddWindow rely on depths that run from 0 to the count less one.
    std::stable_sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = static_cast<int32_t>(i);
    needsSort = 0;
}

// The id decides identity: a known id updates that window, and modal is read only when a window is
// created. A new modal window replaces and frees the one held before. A new ordinary window gets
// the list size as depth, which puts it at the back.
GUIWindow& AddWindow(GUIState& state, int32_t id, const Rectf& rect, rt::Object* function, rt::Object* skin,
                     rt::Object* style, bool modal)
{
    if (state.windows == nullptr)
        state.windows = new GUIWindowState();
    GUIWindowState& windows = *state.windows;
    GUIWindow* window = windows.FindWindow(id);
    if (window == nullptr)
    {
        auto created = std::make_unique<GUIWindow>();
        created->id = id;
        created->rect = rect;
        created->depth = static_cast<int32_t>(windows.windows.size());
        window = created.get();
        if (modal)
            windows.modalWindow = std::move(created);
        else
            windows.windows.push_back(std::move(created));
    }
    else if (!window->moved)
        window->rect = rect;
    // A rectangle set by MoveWindow outlasts one declaration: this call kept it instead of the
    // caller's rect, and with the flag cleared the next call takes the caller's rect again.
    window->moved = 0;
    window->used = 1;
    window->function = rt::Handle<rt::Object>(function);
    window->skin = rt::Handle<rt::Object>(skin);
    window->style = rt::Handle<rt::Object>(style);
    // The window runs later, when the state may have changed, so DrawWindow puts these captured
    // values back in force.
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    window->matrix = state.clip.matrix;
    window->enabled = state.enabled;
    return *window;
}

GUIWindow* WindowUnderMouse(GUIState& state)
{
    GUIWindowState* windows = state.windows;
    if (windows == nullptr)
        return nullptr;
    // The modal window is tested first and so wins over an ordinary window at the same point. If
    // the pointer misses it, the search goes on through the others.
    if (windows->modalWindow != nullptr && Contains(windows->modalWindow->rect, state.Event()))
        return windows->modalWindow.get();
    SavedGUIState saved(state);
    // The list is front first, so the first hit is the topmost window, provided SortWindows has
    // run. Each window is tested under its own matrix; the guard above restores the caller's
    // matrix on either return.
    for (auto& window : windows->windows)
    {
        if (state.clip.Count() > 0)
            state.clip.SetMatrix(state.Event(), window->matrix);
        if (Contains(window->rect, state.Event()))
            return window.get();
    }
    return nullptr;
}

// Runs the window for whatever event is current, not just repaint. state.windows must exist.
// Colours, enabled flag and matrix are left at the window's values, which is why BeginWindows and
// EndWindows hold a SavedGUIState.
void DrawWindow(GUIWindow& window, GUIState& state)
{
    GUIWindowState& windows = *state.windows;
    state.color = window.color;
    state.backgroundColor = window.backgroundColor;
    state.contentColor = window.contentColor;
    state.enabled = window.enabled;
    if (state.clip.Count() > 0)
        state.clip.SetMatrix(state.Event(), window.matrix);
    windows.currentWindow = &window;
    GUIEventRecord& event = state.Event();
    const bool repaint = EventKind(event) == kEventRepaint;
    const bool inside = Contains(window.rect, event);
    if (repaint && inside)
        state.mouseUsed = 1;
    const int32_t showBefore = state.showKeyboardControl;
    const bool focused = windows.focusedWindowID == window.id;
    state.showKeyboardControl &= focused ? 1 : 0;
    // The style is drawn before the clip push because window.rect is given in the surrounding
    // space, the same one the pointer was tested in.
    if (repaint)
        if (auto* style = static_cast<OlvexEngine::GUIStyle*>(window.style.get()); style != nullptr && style->nativePtr)
        {
            GUIContentData title;
            title.text = window.titleText;
            DrawStyle(*style->Native(), state, window.rect, title, inside, false, focused, false);
        }
    state.clip.Push(event, window.rect, Vector2f(), Vector2f(), false);
    ObjectGUIState* previous = state.objectGUIState;
    state.BeginOnGUI(window.objectGUIState);
    state.showKeyboardControl = focused ? 1 : 0;
    try
    {
        OlvexEngine::GUI::CallWindowDelegate(
            rt::Ref<OlvexEngine::WindowFunction>(static_cast<OlvexEngine::WindowFunction*>(window.function.get())),
            window.id, rt::Ref<OlvexEngine::GUISkin>(static_cast<OlvexEngine::GUISkin*>(window.skin.get())),
            window.forceRect, window.rect.width, window.rect.height,
            rt::Ref<OlvexEngine::GUIStyle>(static_cast<OlvexEngine::GUIStyle*>(window.style.get())));
    }
    catch (const rt::ManagedThrow& thrown)
    {
        // An exception that EndGUIFromException accepts ends the window quietly; another one is
        // logged. Either way control reaches the lines below, so BeginOnGUI and the clip push stay
        // paired with EndOnGUI and Pop.
        if (!OlvexEngine::GUIUtility::EndGUIFromException(rt::Ref<sys::Exception>(thrown.get())))
            LogManagedException(thrown.get(), 0, std::string());
    }
    state.EndOnGUI();
    state.objectGUIState = previous;
    // EndOnGUI dropped the depth of the window's own frame; the behaviour's frame keeps its own.
    state.clip.Pop(event);
    windows.currentWindow = nullptr;
    state.showKeyboardControl = showBefore;
}

void BeginWindows(GUIState& state, bool pushClip, bool allowModalLess)
{
    GUIWindowState* windows = state.windows;
    if (windows == nullptr)
        return;
    SavedGUIState saved(state);
    GUIEventRecord& event = state.Event();
    if (pushClip)
        state.clip.Begin(event);
    windows->SortWindows();
    const bool modal = windows->modalWindow != nullptr;
    const bool modalOnly = modal && !allowModalLess;
    GUIWindow* chosen = nullptr;
    const int32_t type = EventKind(event);
    switch (type)
    {
    case kEventMouseDown:
        // Focus is cleared first, so a press that hits no window leaves none focused.
        windows->focusedWindowID = -1;
        chosen = modalOnly ? windows->modalWindow.get() : WindowUnderMouse(state);
        if (chosen != nullptr)
        {
            // The modal window is not in the sorted list, so it has no place to be moved to.
            if (chosen != windows->modalWindow.get())
                FrontWindow(*windows, *chosen);
            windows->focusedWindowID = chosen->id;
        }
        break;
    case kEventMouseUp:
    case kEventMouseMove:
    case kEventMouseDrag:
        // While a control is hot, the focused window keeps the mouse even when the pointer leaves
        // it: a press in window 7 focuses 7, and the drag goes to 7 wherever it leads. Without a
        // hot control the window under the pointer gets the event.
        chosen = state.hot->hotControl != 0 ? windows->FindWindow(windows->focusedWindowID) : WindowUnderMouse(state);
        break;
    case kEventScrollWheel:
    case kEventDragUpdated:
    case kEventDragPerform:
    case kEventDragExited:
        chosen = modalOnly ? windows->modalWindow.get() : WindowUnderMouse(state);
        break;
    case kEventRepaint:
        // The GUI behind the windows may show hover only where no window covers the pointer.
        state.hot->allowHover = modalOnly ? 0 : (WindowUnderMouse(state) == nullptr ? 1 : 0);
        break;
    case kEventLayout:
        // AddWindow sets the mark again for windows declared in this pass; EndWindows removes the
        // ones left at 0.
        for (auto& window : windows->windows)
            window->used = 0;
        if (windows->modalWindow != nullptr)
            windows->modalWindow->used = 0;
        break;
    default:
        chosen = modalOnly ? windows->modalWindow.get() : windows->FindWindow(windows->focusedWindowID);
        break;
    }
    if (chosen != nullptr && chosen->function.get() != nullptr)
        DrawWindow(*chosen, state);
    if (modal)
    {
        // With a modal window, mouse input its function did not use is turned into an ignored
        // event, so the GUI behind does not react. A drag with hotControl 0 is blocked, while one
        // with hotControl 5 passes, so that the control can finish it. The type is read again
        // because the window function may have used the event.
        const bool mouseWithoutHot = (type == kEventMouseUp || type == kEventMouseMove || type == kEventMouseDrag) &&
                                     state.hot->hotControl == 0;
        if ((type == kEventMouseDown || type == kEventScrollWheel || mouseWithoutHot) && EventKind(event) != kEventUsed)
            event.type = kEventIgnore;
    }
    if (pushClip)
        state.clip.End(event);
}

void EndWindows(GUIState& state, bool allowModalLess)
{
    GUIWindowState* windows = state.windows;
    if (windows == nullptr)
        return;
    SavedGUIState saved(state);
    GUIEventRecord& event = state.Event();
    const int32_t type = EventKind(event);
    const bool modal = windows->modalWindow != nullptr;
    if (type == kEventRepaint)
    {
        GUIWindow* under = WindowUnderMouse(state);
        // Painting runs from back to front so nearer windows cover farther ones. Hover is allowed
        // just for the topmost window under the pointer, and for none while a modal window exists.
        for (auto it = windows->windows.rbegin(); it != windows->windows.rend(); ++it)
        {
            state.hot->allowHover = (it->get() == under && !modal) ? 1 : 0;
            if ((*it)->function.get() != nullptr)
                DrawWindow(**it, state);
        }
        state.hot->allowHover = modal ? 0 : 1;
    }
    else if (type == kEventLayout)
    {
        auto& list = windows->windows;
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return !w->used; }), list.end());
        if (windows->FindWindow(windows->focusedWindowID) == nullptr)
            windows->focusedWindowID = -1;
        // With allowModalLess set, a modal window that was not declared in this pass is kept.
        if (!allowModalLess && windows->modalWindow != nullptr && !windows->modalWindow->used)
            windows->modalWindow.reset();
        windows->needsSort = 1;
        windows->SortWindows();
        if (windows->modalWindow != nullptr && windows->modalWindow->function.get() != nullptr)
            DrawWindow(*windows->modalWindow, state);
        // Indexing reads the size anew on each pass, so the loop stays valid if the list grows
        // while a window function runs.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->function.get() != nullptr)
                DrawWindow(*list[i], state);
    }
    // Layout keeps the handles for the event that follows. With a modal window the release is left
    // to RepaintModalWindow, which still needs that window's delegate and style.
    if (type != kEventLayout && windows->modalWindow == nullptr)
        ReleaseWindowFrameHandles(windows);
}

void RepaintModalWindow(GUIState& state)
{
    GUIWindowState* windows = state.windows;
    if (windows == nullptr || windows->modalWindow == nullptr)
        return;
    state.hot->allowHover = 1;
    if (windows->modalWindow->function.get() != nullptr)
        DrawWindow(*windows->modalWindow, state);
    if (EventKind(state.Event()) != kEventLayout)
        ReleaseWindowFrameHandles(windows);
}

Rectf GetWindowRect(int32_t id)
{
    GUIState* state = GUIStateIfExists();
    GUIWindow* window = state != nullptr && state->windows != nullptr ? state->windows->FindWindow(id) : nullptr;
    return window != nullptr ? window->rect : Rectf{};
}

// Only a real change sets moved; an equal rectangle leaves the next AddWindow free to take the
// caller's rect.
void MoveWindow(int32_t id, const Rectf& rect)
{
    GUIState* state = GUIStateIfExists();
    GUIWindow* window = state != nullptr && state->windows != nullptr ? state->windows->FindWindow(id) : nullptr;
    if (window != nullptr && !(window->rect == rect))
    {
        window->rect = rect;
        window->moved = 1;
    }
}

void ReleaseWindowFrameHandles(GUIWindowState* windows)
{
    if (windows == nullptr)
        return;
    for (auto& window : windows->windows)
        window->ReleaseFrameHandles();
    if (windows->modalWindow != nullptr)
        windows->modalWindow->ReleaseFrameHandles();
}

// GUIState::windows is not cleared here, so the caller must reset it if the state lives on.
void DeleteWindowState(GUIWindowState* windows) { delete windows; }
