#pragma once
// The reachability pass: which managed objects of a class (and its subclasses) can be reached
// from given roots. Used to find assets that scripts still hold.
//
// The walk is conservative, like the collector: every word of a reached block that points into
// another collected block reaches it, whatever the field's declared type, so private references
// count too. Pointer-free blocks (strings, arrays of numbers) are reported but not scanned.
// The collector is disabled between Begin and End, so nothing moves or disappears meanwhile; the
// walk itself allocates only native memory. Reported objects go to the callback in batches of at
// most the maximum count, each object once per pass.
// Threads: one pass at a time, on an attached thread (the engine uses the main thread).

#include <cstdint>

#include "Platform/Ravlet/Class.h"

namespace rt {

using LivenessCallback = void (*)(Object** objects, int32_t count, void* userData);
using WorldCallback = void (*)();

struct LivenessState;

// Runs stopWorld (when given) first.
LivenessState* LivenessBegin(const ClassRecord* filter, int32_t maxCount, LivenessCallback callback, void* userData,
                             WorldCallback stopWorld, WorldCallback startWorld);
void LivenessFromRoot(Object* root, LivenessState* state);
// Every registered static (rt::Static, registered static fields).
void LivenessFromStatics(LivenessState* state);
// Reports the last batch, runs startWorld (when given) and frees the state.
void LivenessEnd(LivenessState* state);

}  // namespace rt
