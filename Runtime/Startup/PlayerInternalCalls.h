#pragma once
// The internal calls of the player itself (target frame rate). The scripting runtime's start
// registers them with every other family (Runtime/Scripting/ScriptingRuntime.h).
// Threads: main thread, before the runtime starts.

void RegisterPlayerInternalCalls();
