#pragma once
// The mouse the engine's input manager and GUI events speak of, emulated from this frame's
// touch list: the fingers down decide the buttons held, their average position is the mouse
// position, and its change the mouse movement.
//
// Threads: main thread only, inside the frame's input step.

struct GUIEventRecord;

// Once per frame, after the touch list was made.
void SimulateMouseFromTouches();
// Queues the records of one button change.
void SendMouseButtonEvent(int button, bool down);
// The part every queued record shares: the mouse position with the origin at the top left,
// the movement, pressure 1 and the largest tap count among the pressed touches.
void FillMouseEventFromInput(GUIEventRecord& record);
// Back to the state at process start (tests).
void ResetMouseEmulation();
