#pragma once
// The engine's class registry and the managed runtime started without a player, for programs
// that drive scripting code directly (tests, benchmarks, fuzz targets): the start-up hooks, the
// scripting classes (and those `publishMore` publishes), the class callbacks and the message
// handlers in the engine's order; then a scripting manager over the named assemblies in its
// global slot. The console is left as it is; callers silence it when the built-in types
// they do not link would be reported missing.
// Threads: main thread, once per process.

#include <string>
#include <vector>

class ScriptAssemblyManager;

void StartScriptingWithoutPlayer(void (*publishMore)() = nullptr);
// A scripting manager whose images are opened from the names, installed in slot 5.
ScriptAssemblyManager* InstallScriptingManager(std::vector<std::string> assemblyNames);
