#include "Platform/Corlib/System/Exceptions.h"

#include "Platform/Corlib/Net/SocketCore.h"
#include "Platform/Ravlet/Collector.h"

namespace sys {
namespace {

template <class E>
void DescribeException(rt::ClassBuilder<E>& c) {
  c.serializable();
  c.ctor(rt::overload<void()>(&Exception::ctor));
  c.ctor(rt::overload<void(rt::Ref<rt::String>)>(&Exception::ctor));
  c.ctor(rt::overload<void(rt::Ref<rt::String>, rt::Ref<Exception>)>(&Exception::ctor));
}

}  // namespace

#define CORLIB_REGISTER_EXCEPTION(Name, Base, Ns) \
  OLX_REGISTER_NAMED(Name, #Name, Ns, rt::kCoreImageName) { DescribeException(c); }
CORLIB_EXCEPTIONS(CORLIB_REGISTER_EXCEPTION)
#undef CORLIB_REGISTER_EXCEPTION

OLX_REGISTER_NAMED(Win32Exception, "Win32Exception", "System.ComponentModel", rt::kCoreImageName) {
  DescribeException(c);
  c.field("nativeErrorCode", &Win32Exception::nativeErrorCode_, rt::Private);
  c.property("NativeErrorCode", &Win32Exception::get_NativeErrorCode);
}

OLX_REGISTER_NAMED(SocketException, "SocketException", "System.Net.Sockets", rt::kCoreImageName) {
  DescribeException(c);
  c.field("socketErrorCode", &SocketException::socketErrorCode_, rt::Private);
  c.field("platformErrno", &SocketException::platformErrno_, rt::Private);
  c.property("SocketErrorCode", &SocketException::get_SocketErrorCode);
  c.property("ErrorCode", &SocketException::get_ErrorCode);
}

}  // namespace sys

namespace corlib {

void ThrowArgumentNull(const char* parameter) {
  rt::ThrowFormat(rt::ClassOf<sys::ArgumentNullException>(), "Value cannot be null.\nParameter name: %s", parameter);
}

void ThrowArgumentOutOfRange(const char* parameter) {
  rt::ThrowFormat(rt::ClassOf<sys::ArgumentOutOfRangeException>(),
                  "Specified argument was out of the range of valid values.\nParameter name: %s", parameter);
}

void ThrowArgument(const char* message) { rt::ThrowNew<sys::ArgumentException>(message); }
void ThrowFormat(const char* message) { rt::ThrowNew<sys::FormatException>(message); }
void ThrowInvalidOperation(const char* message) { rt::ThrowNew<sys::InvalidOperationException>(message); }
void ThrowOverflow(const char* message) { rt::ThrowNew<sys::OverflowException>(message); }
void ThrowNotSupported(const char* message) { rt::ThrowNew<sys::NotSupportedException>(message); }

void ThrowObjectDisposed(const char* objectName) {
  rt::ThrowFormat(rt::ClassOf<sys::ObjectDisposedException>(),
                  "Cannot access a disposed object.\nObject name: '%s'.", objectName);
}

void ThrowKeyNotFound() {
  rt::ThrowNew<sys::KeyNotFoundException>("The given key was not present in the dictionary.");
}

void ThrowEndOfStream() { rt::ThrowNew<sys::EndOfStreamException>("Unable to read beyond the end of the stream."); }

void CheckRange(const rt::ArrayBase* array, int32_t index, int32_t count, const char* arrayName) {
  if (array == nullptr) ThrowArgumentNull(arrayName);
  if (index < 0) ThrowArgumentOutOfRange("index");
  if (count < 0) ThrowArgumentOutOfRange("count");
  if (int64_t(index) + count > array->Length()) ThrowArgumentOutOfRange("count");
}

void ThrowSocket(int32_t socketError, int32_t platformErrno) {
  const std::string message(SocketErrorMessage(SocketError(socketError)));
  auto* e = static_cast<sys::SocketException*>(
      rt::NewException(rt::ClassOf<sys::SocketException>(), message.c_str()));
  e->socketErrorCode_ = socketError;
  e->nativeErrorCode_ = socketError;
  e->platformErrno_ = platformErrno;
  rt::Throw(e);
}

}  // namespace corlib
