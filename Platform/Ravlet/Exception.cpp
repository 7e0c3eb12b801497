// Managed exceptions: the classes the runtime raises and their trip through C++ frames; and the
// attribute base class, the other System class the runtime's records refer to.

#include "Platform/Ravlet/Exception.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <cstdio>
#include <new>

#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/Runtime_local.h"
#include "Platform/Ravlet/StackTrace.h"

namespace sys {

// Builds managed exceptions, fills in their message and stack trace, and throws them wrapped in a
// C++ exception. The throwing helpers converge on Throw, which records the trace and wraps the
// object in a ManagedThrow. That wrapper owns a cell the collector treats as a root, and each copy
// owns its own.
rt::Ref<rt::String> Exception::get_Message()
{
    if (message_.is_null_ref())
        return rt::NewStringUtf8("Exception of type '" + klass_->FullName() + "' was thrown.");
    return message_;
}

// Yields "Class: message ---> inner" with the trace on a new line, leaving out the parts that are
// empty. Going through get_Message means an override in a subclass shows up here too.
rt::String* Exception::ToString()
{
    std::string text = klass_->FullName();
    std::string message = rt::StringToUtf8(get_Message().get());
    if (!message.empty())
        text += ": " + message;
    if (innerException_)
        text += " ---> " + rt::StringToUtf8(innerException_->ToString());
    if (stackTrace_)
        text += "\n" + rt::StringToUtf8(stackTrace_.get());
    return rt::NewStringUtf8(text);
}

namespace {

// Gives each exception class the same three constructors, all of them Exception's own. The
// overload helper picks one, since the bare name is ambiguous.
template <class E>
void DescribeException(rt::ClassBuilder<E>& c)
{
    c.ctor(rt::overload<void()>(&Exception::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::String>)>(&Exception::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::String>, rt::Ref<Exception>)>(&Exception::ctor));
}

}  // namespace

OLX_REGISTER_NAMED(Attribute, "Attribute", "System", rt::kCoreImageName)
{
    c.abstract_().serializable();
}

OLX_REGISTER_NAMED(Exception, "Exception", "System", rt::kCoreImageName)
{
    c.serializable();
    c.field("message", &Exception::message_, rt::Private);
    c.field("innerException", &Exception::innerException_, rt::Private);
    c.field("stackTrace", &Exception::stackTrace_, rt::Private);
    c.field("hresult", &Exception::hresult_, rt::Private);
    DescribeException(c);
    c.property("Message", &Exception::get_Message);
    c.property("StackTrace", &Exception::get_StackTrace);
    c.property("InnerException", &Exception::get_InnerException);
    c.property("HResult", &Exception::get_HResult, &Exception::set_HResult);
    c.method("ToString", &Exception::ToString);
}

#define OLX_REGISTER_EXCEPTION(Name, Base, Ns)                                                           \
    OLX_REGISTER_NAMED(Name, #Name, Ns, rt::kCoreImageName)                                              \
    {                                                                                                    \
        c.serializable();                                                                                \
        DescribeException(c);                                                                            \
    }
OLX_RUNTIME_EXCEPTIONS(OLX_REGISTER_EXCEPTION)
#undef OLX_REGISTER_EXCEPTION

}  // namespace sys

namespace rt {

ManagedThrow::ManagedThrow(sys::Exception* exception)
{
    // The cell is scanned but never reclaimed by the collector, so the exception stays reachable
    // until the destructor frees the cell.
    cell_ = static_cast<sys::Exception**>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*)));
    if (cell_ == nullptr)
        throw std::bad_alloc();
    *cell_ = exception;
}

// Allocates a second cell for the same exception. Sharing one would make two destructors free it.
ManagedThrow::ManagedThrow(const ManagedThrow& other) : ManagedThrow(other.get()) {}

ManagedThrow::~ManagedThrow()
{
    GC_FREE(cell_);
}

void Throw(sys::Exception* exception)
{
    // Throwing null raises a NullReferenceException instead.
    if (exception == nullptr)
        exception = NewException(ClassOf<sys::NullReferenceException>(), "");
    // An exception that is caught and thrown again keeps the trace of its first throw.
    if (exception->stackTrace_.is_null_ref())
        exception->stackTrace_ = NewStringUtf8(CaptureStackTraceText(1));
    throw ManagedThrow(exception);
}

sys::Exception* NewException(const ClassRecord* exceptionClass, const char* message)
{
    // A null or unrelated class falls back to ExecutionEngineException, which keeps the cast below
    // valid.
    if (exceptionClass == nullptr || !exceptionClass->IsSubclassOf(ClassOf<sys::Exception>()))
        exceptionClass = ClassOf<sys::ExecutionEngineException>();
    auto* e = static_cast<sys::Exception*>(AllocObject(exceptionClass));
    // A null message is stored as an empty string, so get_Message returns that and not its default
    // text, which is kept for a message never set.
    e->message_ = NewStringUtf8(message != nullptr ? message : "");
    return e;
}

void ThrowFormatV(const ClassRecord* exceptionClass, const char* format, va_list args)
{
    char buffer[kExceptionMessageBufferSize]; // longer messages are cut to 5,119 bytes
    std::vsnprintf(buffer, sizeof buffer, format, args);
    Throw(NewException(exceptionClass, buffer));
}

void ThrowFormat(const ClassRecord* exceptionClass, const char* format, ...)
{
    char buffer[kExceptionMessageBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    // Has to run before Throw, which never returns here. The stack buffer may go away during
    // unwinding because NewException has already made a managed string from it.
    va_end(args);
    Throw(NewException(exceptionClass, buffer));
}

}  // namespace rt
