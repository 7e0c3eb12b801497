#pragma once
// The wrapper conventions of the managed API.
//
// An extern wrapper calls its slot (made from its row of a call table, Runtime/EngineAPI/Calls)
// with `this` first (instance members) and its arguments unchanged; the slot converts them to
// the native's parameter types:
//
//   int32_t Screen::get_width() { return s_GetWidth(); }
//
// Slots are file-level statics, so start-up lists and checks them all. A public wrapper over a
// by-reference internal call passes a pointer to a zero-filled local copy: the getter returns the
// local (fields the native leaves alone read as zero), the setter passes a copy of the value.
// Threads: the calling thread (the main thread for game code). Failures: whatever the native
// raises propagates to the caller unchanged; nothing here catches.

#include "Runtime/Scripting/InternalCalls.h"

#include <cstring>

// INTERNAL_get_<property>(this, &local) -> local.
template <class V, class Sig, class Self>
V CallByRefGetter(InternalCallSlotOf<Sig>& slot, Self* self)
{
    V local;
    std::memset(static_cast<void*>(&local), 0, sizeof(V));
    slot(self, &local);
    return local;
}

// The same for a static property.
template <class V, class Sig>
V CallStaticByRefGetter(InternalCallSlotOf<Sig>& slot)
{
    V local;
    std::memset(static_cast<void*>(&local), 0, sizeof(V));
    slot(&local);
    return local;
}

// INTERNAL_set_<property>(this, &copy).
template <class V, class Sig, class Self>
void CallByRefSetter(InternalCallSlotOf<Sig>& slot, Self* self, const V& value)
{
    V copy = value;
    slot(self, &copy);
}

// The finalizer of a class that owns an engine-side object: the release runs first, the base
// finalization always runs after it, and an exception the release raised is raised again once the
// base finalization is done.
template <class Release, class BaseFinalize>
void FinalizeReleasing(Release release, BaseFinalize baseFinalize)
{
    try
    {
        release();
    }
    catch (...)
    {
        baseFinalize();
        throw;
    }
    baseFinalize();
}
