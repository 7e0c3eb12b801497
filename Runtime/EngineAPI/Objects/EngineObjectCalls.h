#pragma once
// The natives behind the engine objects of the managed API (EngineObjects.h): Object (10 calls),
// Component (4), GameObject (16), Behaviour (2), ScriptBehaviour (8) and Transform (28), each
// registered under its bare name ("OlvexEngine.Transform::GetChild") from one table per family.
//
// Conventions every native here follows, and natives of other engine classes should too:
// - `this` and required engine-object arguments go through NativeObjectOrThrow first: a null
//   wrapper or one whose engine object is gone raises System.NullReferenceException with an empty
//   message (the two are not told apart). Optional ones read the native pointer: null when gone.
// - Engine objects return as their one managed wrapper (ManagedWrapperOf); strings arrive as the
//   address of the reference (null reads as ""), booleans as 32-bit integers (non-zero is true).
// Threads: registration on the main thread before the runtime starts; natives on the calling
// script's thread (the main thread). Failures: managed exceptions, never error codes.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Scripting/ScriptApi.h"

#include <cstddef>

// The engine object of a wrapper, or NullReferenceException (empty message) for a null or
// destroyed one. T is the engine class the managed class stands for.
template <class T>
T& NativeObjectOrThrow(const rt::Object* wrapper)
{
    void* native = ScriptApi::GetCachedPtr(wrapper);
    if (native == nullptr)
        RaiseNullReferenceForObject(wrapper);
    return *static_cast<T*>(static_cast<Object*>(native));
}

// The engine object of an optional argument: null for a null or destroyed wrapper.
template <class T>
T* NativeObjectOrNull(const rt::Object* wrapper)
{
    return static_cast<T*>(static_cast<Object*>(ScriptApi::GetCachedPtr(wrapper)));
}

void RegisterObjectInternalCalls();
void RegisterTransformInternalCalls();

struct InternalCallEntry;
// A table of natives that raise OlvexException: registers them and links the exception's class.
void RegisterEngineObjectNatives(const InternalCallEntry* entries, size_t count);
