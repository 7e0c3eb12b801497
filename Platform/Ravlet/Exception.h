#pragma once
// Managed exceptions and how they travel through C++.
//
// A managed exception is a collected object (sys::Exception or a subclass). rt::Throw captures
// the stack trace and throws it inside a C++ exception, rt::ManagedThrow, which keeps the object
// in an uncollectable root cell: the C++ exception object itself lives in memory the collector
// does not scan, so without the cell a collection during unwinding or in a catch block could free
// it. Every engine-to-script call goes through the invoke boundary (Invoke.h), which catches
// ManagedThrow and hands the exception back; managed exceptions never unwind engine frames past it.
// Script code catches with catch (rt::ManagedThrow& t) and t.as<sys::SomeException>().
// Messages are formatted into a 5,120-byte buffer; longer ones are cut to 5,119 bytes.
// Threads: any attached thread.

#include <cstdarg>

#include "Platform/Ravlet/Class.h"
#include "Platform/Ravlet/String.h"

namespace sys {

class Exception : public rt::Object
{
    OLX_CLASS(Exception, rt::Object)

    rt::Ref<rt::String> message_;
    rt::Ref<Exception> innerException_;
    rt::Ref<rt::String> stackTrace_;
    int32_t hresult_;

    void ctor() {}
    void ctor(rt::Ref<rt::String> message) { message_ = message; }
    void ctor(rt::Ref<rt::String> message, rt::Ref<Exception> inner)
    {
        message_ = message;
        innerException_ = inner;
    }

    virtual rt::Ref<rt::String> get_Message();
    rt::Ref<rt::String> get_StackTrace() { return stackTrace_; }
    rt::Ref<Exception> get_InnerException() { return innerException_; }
    int32_t get_HResult() { return hresult_; }
    void set_HResult(int32_t value) { hresult_ = value; }
    rt::String* ToString() override;
};

// The standard exceptions the runtime itself raises; the class library adds the rest.
#define OLX_RUNTIME_EXCEPTIONS(X)                                                                        \
    X(SystemException, Exception, "System")                                                              \
    X(NullReferenceException, SystemException, "System")                                                 \
    X(IndexOutOfRangeException, SystemException, "System")                                               \
    X(InvalidCastException, SystemException, "System")                                                   \
    X(ArrayTypeMismatchException, SystemException, "System")                                             \
    X(ArithmeticException, SystemException, "System")                                                    \
    X(OverflowException, ArithmeticException, "System")                                                  \
    X(OutOfMemoryException, SystemException, "System")                                                   \
    X(ArgumentException, SystemException, "System")                                                      \
    X(InvalidOperationException, SystemException, "System")                                              \
    X(NotSupportedException, SystemException, "System")                                                  \
    X(ExecutionEngineException, SystemException, "System")                                               \
    X(TypeInitializationException, SystemException, "System")                                            \
    X(SecurityException, SystemException, "System.Security")

#define OLX_DECLARE_EXCEPTION(Name, Base, Ns)                                                            \
    class Name : public Base                                                                             \
    {                                                                                                    \
        OLX_CLASS(Name, Base)                                                                            \
    };
OLX_RUNTIME_EXCEPTIONS(OLX_DECLARE_EXCEPTION)
#undef OLX_DECLARE_EXCEPTION

}  // namespace sys

namespace rt {

// Holds a managed exception while it travels as a C++ exception (see the header comment).
class ManagedThrow
{
public:
    explicit ManagedThrow(sys::Exception* exception);
    ManagedThrow(const ManagedThrow& other);
    ManagedThrow& operator=(const ManagedThrow&) = delete;
    ~ManagedThrow();

    sys::Exception* get() const { return *cell_; }
    template <class E>
    E* as() const; // the exception when it is an E, else null

private:
    sys::Exception** cell_;
};

template <class E>
E* ManagedThrow::as() const
{
    sys::Exception* e = get();
    return IsInstanceOf(e, ClassOf<E>()) ? static_cast<E*>(e) : nullptr;
}

// Records the stack trace (unless the exception already has one) and throws.
[[noreturn]] void Throw(sys::Exception* exception);

// A new exception of that class (which must derive from System.Exception) with that message.
sys::Exception* NewException(const ClassRecord* exceptionClass, const char* message);

// Formats into the 5,120-byte buffer, creates an exception of that class and throws it.
[[noreturn]] void ThrowFormatV(const ClassRecord* exceptionClass, const char* format, va_list args);
[[noreturn]] void ThrowFormat(const ClassRecord* exceptionClass, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

template <class E>
[[noreturn]] void ThrowNew(const char* message = "")
{
    Throw(NewException(ClassOf<E>(), message));
}

inline constexpr int kExceptionMessageBufferSize = 5120;

}  // namespace rt
