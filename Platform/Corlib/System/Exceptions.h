#pragma once
// The standard exceptions of the class library beyond the few the runtime
// raises itself (Platform/Ravlet/Exception.h), and helpers that raise them
// with the class library's messages. Threads: any attached thread.
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"

namespace sys {

#define CORLIB_EXCEPTIONS(X)                                                   \
  X(ArgumentNullException, ArgumentException, "System")                        \
  X(ArgumentOutOfRangeException, ArgumentException, "System")                  \
  X(FormatException, SystemException, "System")                               \
  X(NotImplementedException, SystemException, "System")                        \
  X(DivideByZeroException, ArithmeticException, "System")                     \
  X(ObjectDisposedException, InvalidOperationException, "System")             \
  X(TimeoutException, SystemException, "System")                              \
  X(MemberAccessException, SystemException, "System")                         \
  X(MissingMemberException, MemberAccessException, "System")                  \
  X(MissingMethodException, MissingMemberException, "System")                 \
  X(MissingFieldException, MissingMemberException, "System")                  \
  X(KeyNotFoundException, SystemException, "System.Collections.Generic")      \
  X(IOException, SystemException, "System.IO")                                \
  X(EndOfStreamException, IOException, "System.IO")                           \
  X(FileNotFoundException, IOException, "System.IO")                          \
  X(TargetInvocationException, Exception, "System.Reflection")                \
  X(TargetException, Exception, "System.Reflection")                          \
  X(ExternalException, SystemException, "System.Runtime.InteropServices")

#define CORLIB_DECLARE_EXCEPTION(Name, Base, Ns) \
  class Name : public Base {                     \
    OLX_CLASS(Name, Base)                        \
  };
CORLIB_EXCEPTIONS(CORLIB_DECLARE_EXCEPTION)
#undef CORLIB_DECLARE_EXCEPTION

// A failure of an operating-system call, with its native error number.
class Win32Exception : public ExternalException {
  OLX_CLASS(Win32Exception, ExternalException)

  int32_t nativeErrorCode_;
  int32_t get_NativeErrorCode() { return nativeErrorCode_; }
};

// A socket failure: SocketErrorCode in the class library's numbering (10061
// for a refused connection), NativeErrorCode the same number, the platform's
// errno kept in PlatformErrno for messages.
class SocketException : public Win32Exception {
  OLX_CLASS(SocketException, Win32Exception)

  int32_t socketErrorCode_;
  int32_t platformErrno_;
  int32_t get_SocketErrorCode() { return socketErrorCode_; }
  int32_t get_ErrorCode() { return nativeErrorCode_; }
  int32_t get_PlatformErrno() { return platformErrno_; }
};

}  // namespace sys

namespace corlib {

// Raisers with the class library's message texts.
[[noreturn]] void ThrowArgumentNull(const char* parameter);
[[noreturn]] void ThrowArgumentOutOfRange(const char* parameter);
[[noreturn]] void ThrowArgument(const char* message);
[[noreturn]] void ThrowFormat(const char* message);
[[noreturn]] void ThrowInvalidOperation(const char* message);
[[noreturn]] void ThrowOverflow(const char* message);
[[noreturn]] void ThrowNotSupported(const char* message);
[[noreturn]] void ThrowObjectDisposed(const char* objectName);
[[noreturn]] void ThrowKeyNotFound();
[[noreturn]] void ThrowEndOfStream();
[[noreturn]] void ThrowSocket(int32_t socketError, int32_t platformErrno);

// Range check shared by every (array, index, count) member: raises on a null
// array or a range outside it.
void CheckRange(const rt::ArrayBase* array, int32_t index, int32_t count, const char* arrayName);

}  // namespace corlib
