#pragma once
// The internal calls of the player itself (target frame rate), one family of the shell's list of
// internal calls (Classes/Olvex/EngineAreaInternalCalls.h).
// Threads: main thread, before the runtime starts.

void RegisterPlayerInternalCalls();
