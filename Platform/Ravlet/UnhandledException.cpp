// The domain's unhandled-exception event.

#include "Platform/Ravlet/UnhandledException.h"

#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/Runtime_local.h"

namespace sys {

OLX_REGISTER(UnhandledExceptionEventArgs, "System", rt::kCoreImageName)
{
    c.field("exceptionObject", &UnhandledExceptionEventArgs::exceptionObject_, rt::Private);
    c.field("isTerminating", &UnhandledExceptionEventArgs::isTerminating_, rt::Private);
    c.property("ExceptionObject", &UnhandledExceptionEventArgs::get_ExceptionObject);
    c.property("IsTerminating", &UnhandledExceptionEventArgs::get_IsTerminating);
}

}  // namespace sys

namespace rt {

namespace {

Static<Ref<UnhandledExceptionEventHandler>> gHandlers;

Mutex& HandlersMutex()
{
    static auto* mutex = new Mutex();
    return *mutex;
}

}  // namespace

// Reading the current handlers and storing the combined ones happen under one lock, so two threads
// that subscribe at the same time cannot overwrite each other's change.
void AddUnhandledExceptionHandler(UnhandledExceptionEventHandler* handler)
{
    ScopedMutexLock lock(HandlersMutex());
    *gHandlers = Combine(gHandlers->get(), handler);
}

void RemoveUnhandledExceptionHandler(UnhandledExceptionEventHandler* handler)
{
    ScopedMutexLock lock(HandlersMutex());
    *gHandlers = Remove(gHandlers->get(), handler);
}

void ReportUnhandledException(sys::Exception* exception)
{
    // The reference is copied under the lock and invoked after it is released, so a slow handler
    // does not hold up threads that subscribe, and a handler may itself add or remove handlers.
    Ref<UnhandledExceptionEventHandler> handlers;
    {
        ScopedMutexLock lock(HandlersMutex());
        handlers = *gHandlers;
    }
    // With no subscriber the exception is logged and dropped; nothing is thrown on to the caller.
    if (handlers.is_null_ref())
    {
        RT_REPORT_ERROR("Unhandled managed exception %s: %s", exception->klass_->FullName().c_str(),
                        StringToUtf8(exception->get_Message().get()).c_str());
        return;
    }
    auto* args = New<sys::UnhandledExceptionEventArgs>();
    args->exceptionObject_ = exception;
    try
    {
        handlers->Invoke(nullptr, args);
    }
    catch (const ManagedThrow& thrown)
    {
        // Logged instead of being reported again, which would call the same handlers once more.
        // Only managed exceptions are caught here; any other C++ exception passes through.
        RT_REPORT_ERROR("The unhandled-exception handler raised %s", thrown.get()->klass_->FullName().c_str());
    }
}

}  // namespace rt
