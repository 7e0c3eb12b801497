#pragma once
// The invoke boundary: every call from engine code into managed code goes through here.
// A managed exception raised by the method (or by the runtime on its behalf) never unwinds the
// caller's frames: it is caught here, returned through the exception out, and the result is null.
// Arguments are an array of pointers: in plain mode a reference parameter's pointer is the object
// itself and a value parameter's points at the value; in converting mode (mode bit 0) every
// pointer is a managed object, boxed values are unboxed (null gives zero), by-reference
// parameters come back as new boxes in the array, and value results come back boxed.
// A target of another class, missing arguments, or (converting mode) an argument of the wrong
// class raise ArgumentException at the boundary instead of reaching the method.
// Threads: any attached thread.

#include "Platform/Ravlet/Class.h"

namespace sys {
class Exception;
}

namespace rt {

enum InvokeMode : int
{
    kInvokePlain = 0,
    kInvokeConverting = 1,
};

Object* InvokeMethod(const MethodRecord* method, Object* target, void** args, sys::Exception** exception,
                     int mode = kInvokePlain);
// The same boundary for a parameterless instance method whose target the caller has already
// matched to the method's class (the engine's cached per-frame calls): no per-call checks.
Object* InvokeVerifiedParameterless(const MethodRecord* method, Object* target, sys::Exception** exception);

// The method a virtual call on the object would run: the most derived method of the same name
// and signature in the object's class chain, or the method itself.
const MethodRecord* VirtualMethodFor(const Object* object, const MethodRecord* method);

}  // namespace rt
