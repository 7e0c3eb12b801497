#pragma once
// The natives behind the managed API classes of this folder: application, time, input, debug and
// random calls; value-type maths, layers, gizmos and the ads bridge; coroutines, asynchronous
// operations, scriptable objects and the unhandled-exception reaction. Each family has one
// registration function, on the client's one list of families (Classes/Olvex/EngineAreaInternalCalls).
//
// Natives elsewhere serve the rest of these classes: the frame rate (Runtime/Startup), the touch
// queries and reachability (Classes/Input), the preference store (Classes/Olvex), the device facts
// of SystemInfo (Classes/Olvex).
// Threads: registration on the main thread before scripts run; natives on the caller's thread.

#include "Runtime/Scripting/InternalCalls.h"

// One native under its bare name, typed so the function's own signature is what registers.
template <class F>
void RegisterNative(const char* name, F* function)
{
    RegisterInternalCall(name, reinterpret_cast<void*>(function));
}

void RegisterApplicationInternalCalls();
void RegisterMathInternalCalls();
void RegisterScriptSupportInternalCalls();

// What NativeUnhandledExceptionHandler does on the main thread: end the process through the
// processor's trap instruction, so that the platform records an abnormal end. Tests replace it;
// null restores the trap.
using UnhandledExceptionReaction = void (*)();
void SetUnhandledExceptionReaction(UnhandledExceptionReaction reaction);
