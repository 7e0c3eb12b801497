#pragma once
// OlvexEngine.OlvexException: the engine's managed exception for engine-level errors, raised by
// native code through RaiseEngineException (which runs its message constructor). The parameterless,
// message and message-with-inner constructors set HResult to kOlvexExceptionResult; the
// deserialization constructor keeps what the stored exception held.
// Threads: any attached thread.

#include "Platform/Corlib/System/Metadata.h"
#include "Platform/Ravlet/Exception.h"

#include <cstdint>

namespace OlvexEngine
{
inline constexpr int32_t kOlvexExceptionResult = static_cast<int32_t>(0x80004003u);
inline constexpr const char* kOlvexExceptionDefaultMessage = "An engine error occurred.";

class OlvexException : public sys::Exception
{
    OLX_CLASS(OlvexException, sys::Exception)
public:
    void ctor();
    void ctor(rt::Ref<rt::String> message);
    void ctor(rt::Ref<rt::String> message, rt::Ref<sys::Exception> innerException);
    void ctor(rt::Ref<sys::Runtime::Serialization::SerializationInfo> info,
              sys::Runtime::Serialization::StreamingContext context);
};
} // namespace OlvexEngine
