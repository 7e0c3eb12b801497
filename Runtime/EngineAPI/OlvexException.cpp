/*
 * Builds and registers the engine's managed exception. Three constructors run the matching base
 * constructor and then stamp the engine's result code, while the fourth refills the object from
 * serialized data.
 */
#include "Runtime/EngineAPI/OlvexException.h"

#include "Platform/Ravlet/Register.h"

namespace OlvexEngine
{
void OlvexException::ctor()
{
    sys::Exception::ctor(rt::NewStringUtf8(kOlvexExceptionDefaultMessage));
    // Comes after the base constructor, so the engine's code replaces whatever code the base left
    // there.
    set_HResult(kOlvexExceptionResult);
}

void OlvexException::ctor(rt::Ref<rt::String> message)
{
    sys::Exception::ctor(message);
    set_HResult(kOlvexExceptionResult);
}

void OlvexException::ctor(rt::Ref<rt::String> message, rt::Ref<sys::Exception> innerException)
{
    sys::Exception::ctor(message, innerException);
    set_HResult(kOlvexExceptionResult);
}

void OlvexException::ctor(rt::Ref<sys::Runtime::Serialization::SerializationInfo> info,
                          sys::Runtime::Serialization::StreamingContext)
{
    // No result code is set here, as that would overwrite the one just read back.
    corlib::ReadSerializedException(this, info.get());
}
} // namespace OlvexEngine

using OlvexEngine::OlvexException;
using sys::Runtime::Serialization::SerializationInfo;
using sys::Runtime::Serialization::StreamingContext;

OLX_REGISTER_NAMED(OlvexException, "OlvexException", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    // The constructors share one name, so rt::overload selects each by its signature.
    c.ctor(rt::overload<void()>(&OlvexException::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::String>)>(&OlvexException::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::String>, rt::Ref<sys::Exception>)>(&OlvexException::ctor));
    c.ctor(rt::overload<void(rt::Ref<SerializationInfo>, StreamingContext)>(&OlvexException::ctor));
}
