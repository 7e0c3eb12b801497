#pragma once
// The wrapper conventions of the managed API.
//
// An extern wrapper declares one static InternalCallSlot with its signature text and calls the
// native with `this` first (instance members) and its arguments unchanged:
//
//   int32_t Screen::get_width()
//   {
//       static InternalCallSlot slot("OlvexEngine.Screen::get_width()");
//       return slot.Get<int32_t()>()();
//   }
//
// Slots are file-level statics, so start-up lists and checks them all. A public wrapper over a
// by-reference internal call passes a pointer to a zero-filled local copy: the getter returns the
// local (fields the native leaves alone read as zero), the setter passes a copy of the value.
// Threads: the calling thread (the main thread for game code). Failures: whatever the native
// raises propagates to the caller unchanged; nothing here catches.

#include "Runtime/Scripting/InternalCalls.h"

#include <cstring>

// INTERNAL_get_<property>(this, &local) -> local.
template <class V, class Self>
V CallByRefGetter(InternalCallSlot& slot, Self* self)
{
    V local;
    std::memset(static_cast<void*>(&local), 0, sizeof(V));
    slot.Get<void(Self*, V*)>()(self, &local);
    return local;
}

// The same for a static property.
template <class V>
V CallStaticByRefGetter(InternalCallSlot& slot)
{
    V local;
    std::memset(static_cast<void*>(&local), 0, sizeof(V));
    slot.Get<void(V*)>()(&local);
    return local;
}

// INTERNAL_set_<property>(this, &copy).
template <class V, class Self>
void CallByRefSetter(InternalCallSlot& slot, Self* self, const V& value)
{
    V copy = value;
    slot.Get<void(Self*, V*)>()(self, &copy);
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
