#pragma once
// The domain's unhandled-exception event: handlers subscribed here hear about every managed
// exception that escaped all handlers on its thread -- a thread body run through
// RunManagedThreadBody, or a finalizer. The engine's own calls never get here: their exceptions
// stop at the invoke boundary. Handlers get a null sender and the event arguments; an exception a
// handler raises is logged and does not reach the other handlers' callers.
// Threads: any attached thread; handlers run on the thread where the exception escaped.

#include "Platform/Ravlet/Delegate.h"

namespace sys {

class UnhandledExceptionEventArgs : public rt::Object
{
    OLX_CLASS(UnhandledExceptionEventArgs, rt::Object)

    rt::Ref<rt::Object> exceptionObject_;
    bool isTerminating_;

    rt::Ref<rt::Object> get_ExceptionObject() { return exceptionObject_; }
    bool get_IsTerminating() { return isTerminating_; }
};

}  // namespace sys

namespace rt {

using UnhandledExceptionEventHandler = Delegate<void(Ref<Object>, Ref<sys::UnhandledExceptionEventArgs>)>;

void AddUnhandledExceptionHandler(UnhandledExceptionEventHandler* handler);
void RemoveUnhandledExceptionHandler(UnhandledExceptionEventHandler* handler);

// Raises the event for an exception nothing caught.
void ReportUnhandledException(sys::Exception* exception);

// Runs a thread's managed body; a managed exception that escapes it goes to the event instead of
// ending the process.
template <class F>
void RunManagedThreadBody(F&& body)
{
    try
    {
        body();
    }
    catch (const ManagedThrow& thrown)
    {
        ReportUnhandledException(thrown.get());
    }
}

}  // namespace rt
