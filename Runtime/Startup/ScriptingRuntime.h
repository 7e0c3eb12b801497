#pragma once
// Starting and stopping the managed runtime for the player: the engine's internal calls are
// registered first, then the runtime starts (collector, every class record).
// Threads: main thread, once each.

#include <string>

// False when the runtime did not come up.
bool StartScriptingRuntime(const std::string& assemblyFolder, const std::string& configFolder, int argc,
                           const char** argv);
void StopScriptingRuntime();
// The internal calls of the player itself (target frame rate).
void RegisterPlayerInternalCalls();
