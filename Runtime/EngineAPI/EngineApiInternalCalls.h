#pragma once
// The natives behind the managed API classes of this folder: application, time, input, debug and
// random calls; value-type maths, layers, gizmos and the ads bridge; coroutines, asynchronous
// operations, scriptable objects and the unhandled-exception reaction. Each family has one
// registration function, on the client's one list of families (Classes/Olvex/EngineAreaInternalCalls).
//
// The application calls include the frame rate (over Runtime/Startup's player loop). Natives
// elsewhere serve the rest of these classes: the touch queries and reachability (Classes/Input),
// the preference store (Classes/Olvex), the device facts of SystemInfo (Classes/Olvex). Each
// native registers against its call's key (Runtime/EngineAPI/Calls).
// Threads: registration on the main thread before scripts run; natives on the caller's thread.

#include "Runtime/Scripting/InternalCalls.h"

// The ads bridge's natives (RegisterMathInternalCalls) register against the keys of its table.
#include "Runtime/EngineAPI/Calls/AdsCalls.h"

void RegisterApplicationInternalCalls();
void RegisterMathInternalCalls();
void RegisterScriptSupportInternalCalls();

// What NativeUnhandledExceptionHandler does on the main thread: end the process through the
// processor's trap instruction, so that the platform records an abnormal end. Tests replace it;
// null restores the trap.
using UnhandledExceptionReaction = void (*)();
void SetUnhandledExceptionReaction(UnhandledExceptionReaction reaction);
