#pragma once
// Natives of OlvexEngine.SystemInfo: the shell's device answers and the graphics device's
// capability texts, as new managed strings. Registered through the one registration list.
// Threads: main thread.

void RegisterSystemInfoInternalCalls();
