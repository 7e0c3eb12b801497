#pragma once
// Every family of internal calls the client links, on one list: the registrations of the areas
// that link after the scripting runtime reach its registration list only through the shell.
// AddEngineAreaInternalCalls hands each family to AddInternalCallRegistration; the runtime's
// start (StartScriptingRuntime) runs them all before the first script method.
// Threads: main thread, before the runtime starts.

void AddEngineAreaInternalCalls();
