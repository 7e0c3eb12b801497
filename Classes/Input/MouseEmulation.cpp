/*
 * Turns the frame's touch list into mouse input on two levels: key states, position and movement
 * in the InputManager, and records in the GUI event queue. SimulateMouseFromTouches first updates
 * the InputManager, then queues a move or drag, then the button changes. The order matters because
 * the records read position and movement back from the InputManager. Shared state holds the
 * previous frame's finger count, buttons and average position, against which changes are found.
 */
#include "Classes/Input/MouseEmulation.h"

#include "Classes/Input/TouchInput.h"
#include "Classes/Screen/ScreenManager.h"
#include "Runtime/Startup/GUIEventManager.h"
#include "Runtime/Startup/InputManager.h"

#include <algorithm>
#include <limits>

namespace
{
// What the previous frame left behind. previousActiveCount drives the key states, while buttonDown
// drives the GUI records, which cover two buttons only.
struct MouseEmulationState
{
    uint32_t previousActiveCount = 0;
    bool buttonDown[2] = {false, false};
    float lastAverage[2] = {0.0f, 0.0f};
};
MouseEmulationState s_Mouse;

void Queue(const GUIEventRecord& record)
{
    if (GUIEventManager* queue = GUIEventManagerInstance())
        queue->QueueEvent(record);
}
} // namespace

void FillMouseEventFromInput(GUIEventRecord& record)
{
    record = GUIEventRecord();
    const InputManager* input = InputManagerInstance();
    const ScreenManager* screen = ScreenManagerInstance();
    const float height = screen != nullptr ? static_cast<float>(screen->Height()) : 0.0f;
    if (input != nullptr)
    {
        record.mousePosition[0] = input->GetMousePositionX();
        // Touch positions count up from the bottom and GUI records down from the top: at height
        // 1000, y 200 becomes 800.
        record.mousePosition[1] = height - input->GetMousePositionY();
        record.delta[0] = input->GetMouseDelta(0);
        record.delta[1] = input->GetMouseDelta(1);
    }
    record.pressure = 1.0f;
    // The floor for the maximum taken below, so a record reports at least one click.
    record.clickCount = 1;
    const uint32_t pressed = CountPressedTouches();
    TouchRecord touch;
    for (uint32_t i = 0; i < pressed; ++i)
        if (GetTouchRecord(i, touch))
            record.clickCount = std::max(record.clickCount, touch.tapCount);
}

void SendMouseButtonEvent(int button, bool down)
{
    GUIEventRecord record;
    FillMouseEventFromInput(record);
    record.button = button;
    record.type = down ? kGUIEventMouseDown : kGUIEventMouseUp;
    Queue(record);
    if (!down)
    {
        // A release far off every control, so that nothing stays hot under a lifted finger.
        GUIEventRecord away;
        away.type = kGUIEventMouseUp;
        away.mousePosition[0] = away.mousePosition[1] = std::numeric_limits<float>::max();
        Queue(away);
    }
}

void SimulateMouseFromTouches()
{
    InputManager* input = InputManagerInstance();
    const uint32_t active = CountPressedTouches();
    bool down[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Buttons follow the number of fingers, not which finger it is: two fingers hold buttons 0
        // and 1 and leave 2 up.
        down[i] = active > i;
        // This setting governs the key states only; position, movement and GUI records are
        // produced either way.
        if (input != nullptr && input->GetSimulateMouseWithTouches())
        {
            if (down[i])
                input->SetKeyState(kFirstMouseButtonKey + static_cast<int>(i), true);
            else if (s_Mouse.previousActiveCount > i)
                input->SetKeyState(kFirstMouseButtonKey + static_cast<int>(i), false);
        }
    }
    s_Mouse.previousActiveCount = active;

    const uint32_t count = GetTouchCount();
    if (count > 0 && input != nullptr)
    {
        float sum[2] = {0.0f, 0.0f};
        TouchRecord touch;
        for (uint32_t i = 0; i < count; ++i)
            if (GetTouchRecord(i, touch))
            {
                sum[0] += touch.position[0];
                sum[1] += touch.position[1];
            }
        // Touches at x 100 and 300 put the mouse at 200; if the last average was 150, the movement
        // is 50.
        const float average[2] = {sum[0] / static_cast<float>(count), sum[1] / static_cast<float>(count)};
        input->SetMousePosition(average[0], average[1]);
        input->SetMouseDelta(0, average[0] - s_Mouse.lastAverage[0]);
        input->SetMouseDelta(1, average[1] - s_Mouse.lastAverage[1]);
        // The movement test below sums all four axes, so the two that touches do not drive are
        // cleared.
        input->SetMouseDelta(3, 0.0f);
        input->SetMouseDelta(2, 0.0f);
        s_Mouse.lastAverage[0] = average[0];
        s_Mouse.lastAverage[1] = average[1];
    }

    if (input != nullptr)
    {
        float moved = 0.0f;
        for (int axis = 0; axis < 4; ++axis)
            moved += input->GetMouseDelta(axis) * input->GetMouseDelta(axis);
        // `moved` is a squared length, so the limit stands for a movement of 0.001.
        if (moved > 1e-6f)
        {
            GUIEventRecord record;
            FillMouseEventFromInput(record);
            record.type = kGUIEventMouseMove;
            record.button = 0;
            // A drag needs the button held in this frame and the last; buttonDown still has the
            // last frame's value, as it is updated further down. The frame of the press thus
            // queues a move, then the button down. When both buttons are held, button 1 is the one
            // reported.
            if (down[0] && s_Mouse.buttonDown[0])
                record.type = kGUIEventMouseDrag;
            if (down[1] && s_Mouse.buttonDown[1])
            {
                record.type = kGUIEventMouseDrag;
                record.button = 1;
            }
            Queue(record);
        }
    }

    for (int button = 0; button < 2; ++button)
        if (down[button] != s_Mouse.buttonDown[button])
        {
            SendMouseButtonEvent(button, down[button]);
            s_Mouse.buttonDown[button] = down[button];
        }
}

void ResetMouseEmulation() { s_Mouse = MouseEmulationState{}; }
