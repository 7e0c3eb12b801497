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

// The boundary's handler, called only from inside a catch (...): a managed exception, or a native
// fault turned into the runtime's own, goes to the exception out and the call's result is null.
// Anything else (a forced unwind) goes on unwinding.
Object* CatchAtBoundary(sys::Exception** exception);

// The same boundary for a parameterless instance method whose target the caller has already
// matched to the method's class (the engine's cached per-frame calls): no per-call checks, the
// result dropped, and inline so that a void method is called straight from the caller; the
// handler costs nothing while nothing raises. A raised exception is handed to
// onException(sys::Exception*) while it is still being caught (so it stays rooted); false then.
template <class OnException>
inline bool InvokeVerifiedParameterless(const MethodRecord* method, Object* target, OnException&& onException)
{
    try
    {
        if (method->parameterless != nullptr)
            (target->*method->parameterless)();
        else
            method->invoke(method, method->isStatic ? nullptr : target, nullptr, kInvokePlain);
        return true;
    }
    catch (...)
    {
        sys::Exception* exception = nullptr;
        CatchAtBoundary(&exception);
        onException(exception);
        return false;
    }
}

// The method a virtual call on the object would run: the most derived method of the same name
// and signature in the object's class chain, or the method itself.
const MethodRecord* VirtualMethodFor(const Object* object, const MethodRecord* method);

}  // namespace rt
