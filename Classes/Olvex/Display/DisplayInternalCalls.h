#pragma once
// Natives of OlvexEngine.Display: a display's sizes and buffers and its rendering resolution,
// through the display manager. A display's native handle is the shell's Screen; the natives do
// not check it (scripts get handles only from the display list); a size or buffer query about a
// display the display manager does not drive answers with the main screen. Activation and window
// parameters mean nothing on this platform, and the relative mouse position is always (0, 0).
// The buffers native writes only the buffer field of each record. Threads: main thread.

void RegisterDisplayInternalCalls();
