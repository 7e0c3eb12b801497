#pragma once
// Immediate-mode windows of one GUI layer: floating rectangles drawn by a script delegate,
// ordered by depth (front first), receiving mouse events before the GUI behind them, keeping
// keyboard focus per window, optionally one modal window. The dispatcher calls BeginWindows before
// and EndWindows after the behaviours of an event; layout measures window contents through
// GetWindowRect and MoveWindow.
//
// The script API has no call that creates a window: a layer without a window state makes every
// hook return at once. Windows are created by engine code (and tests) with AddWindow.
// Owns: the windows of the state and their per-frame handles. Threads: main thread only.
// Failures: a window function that throws is handled like an OnGUI exception; the window stays.

#include "Platform/Ravlet/Handle.h"
#include "Runtime/ImmediateGUI/GUIState.h"

#include <memory>
#include <string>
#include <vector>

struct GUIWindow
{
    int32_t id = 0;
    ObjectGUIState objectGUIState;
    Rectf rect;
    int32_t depth = 0;
    std::u16string titleText;
    uint8_t used = 0;
    uint8_t moved = 0;
    uint8_t forceRect = 0;
    // Valid for one frame: the window function delegate, the skin and the style.
    rt::Handle<rt::Object> function;
    rt::Handle<rt::Object> skin;
    rt::Handle<rt::Object> style;
    ColorRGBA color{1, 1, 1, 1};
    ColorRGBA backgroundColor{1, 1, 1, 1};
    ColorRGBA contentColor{1, 1, 1, 1};
    Matrix4x4f matrix;
    int32_t enabled = 1;

    void ReleaseFrameHandles();
};

struct GUIWindowState
{
    std::vector<std::unique_ptr<GUIWindow>> windows; // ascending depth, front first
    int32_t focusedWindowID = -1;
    uint8_t needsSort = 0;
    std::unique_ptr<GUIWindow> modalWindow;
    GUIWindow* currentWindow = nullptr;

    GUIWindow* FindWindow(int32_t id);
    void SortWindows();
};

// Declares (or re-declares) a window of the current layer during a layout pass: creates the layer's
// window state when missing, marks the window used and takes its function, skin and style for
// the frame and the GUI state in force (colours, enabled, matrix).
GUIWindow& AddWindow(GUIState& state, int32_t id, const Rectf& rect, rt::Object* function, rt::Object* skin,
                     rt::Object* style, bool modal);

void BeginWindows(GUIState& state, bool pushClip, bool allowModalLess);
void EndWindows(GUIState& state, bool allowModalLess);
void RepaintModalWindow(GUIState& state);
void DrawWindow(GUIWindow& window, GUIState& state);
// (0, 0, 0, 0) when no window of the current layer has the id.
Rectf GetWindowRect(int32_t id);
void MoveWindow(int32_t id, const Rectf& rect);
GUIWindow* WindowUnderMouse(GUIState& state);
void ReleaseWindowFrameHandles(GUIWindowState* windows);
// Frees a layer's window state (module shutdown).
void DeleteWindowState(GUIWindowState* windows);
