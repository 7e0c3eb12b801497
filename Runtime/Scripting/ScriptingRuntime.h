#pragma once
// Starting and shutting down the managed runtime for the player.
//
// StartScriptingRuntime registers every internal call (RegisterAllInternalCalls), checks the
// managed API's bound names against them, then starts the runtime with the root domain
// "Ravlet Root Domain". The script code is linked into the program, so the folder texts and the
// arguments are not used. ShutdownScriptingRuntime removes the log stack-trace hook and runs the
// finalizers that are due; the collector itself lives until the process ends.
// Threads: main thread, once each.

#include <string>

// Always true.
bool StartScriptingRuntime(const std::string& dataFolder, const std::string& configFolder, int argc,
                           const char** argv);
void ShutdownScriptingRuntime();

inline constexpr const char* kRootDomainName = "Ravlet Root Domain";
