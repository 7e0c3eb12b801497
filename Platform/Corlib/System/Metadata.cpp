#include "Platform/Corlib/System/Metadata.h"

#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"

namespace sys {

OLX_REGISTER_NAMED(ObsoleteAttribute, "ObsoleteAttribute", "System", rt::kCoreImageName) {
  c.sealed().serializable();
  c.field("_message", &ObsoleteAttribute::message_, rt::Private);
  c.field("_error", &ObsoleteAttribute::error_, rt::Private);
  c.ctor(rt::overload<void()>(&ObsoleteAttribute::ctor));
  c.ctor(rt::overload<void(rt::Ref<rt::String>)>(&ObsoleteAttribute::ctor));
  c.ctor(rt::overload<void(rt::Ref<rt::String>, bool)>(&ObsoleteAttribute::ctor));
  c.property("Message", &ObsoleteAttribute::get_Message);
  c.property("IsError", &ObsoleteAttribute::get_IsError);
}

namespace Runtime::Serialization {

void SerializationInfo::AddValue(rt::Ref<rt::String> name, rt::Ref<rt::Object> value) {
  if (name.get() == nullptr) corlib::ThrowArgumentNull("name");
  if (values_->ContainsKey(name.get()))
    rt::ThrowNew<SerializationException>("Cannot add the same member twice to a SerializationInfo object.");
  values_->Add(name.get(), value.get());
}

rt::Ref<rt::Object> SerializationInfo::GetValue(rt::Ref<rt::String> name) {
  if (name.get() == nullptr) corlib::ThrowArgumentNull("name");
  if (!values_->ContainsKey(name.get()))
    rt::ThrowFormat(rt::ClassOf<SerializationException>(), "Member '%s' was not found.", rt::StringToUtf8(name.get()).c_str());
  return values_->get_Item(name.get());
}

rt::Ref<rt::String> SerializationInfo::GetString(rt::Ref<rt::String> name) {
  return rt::Cast<rt::String>(GetValue(name).get());
}

int32_t SerializationInfo::GetInt32(rt::Ref<rt::String> name) { return rt::Unbox<int32_t>(GetValue(name).get()); }

OLX_REGISTER_NAMED(SerializationException, "SerializationException", "System.Runtime.Serialization", rt::kCoreImageName) {
  c.serializable();
  c.ctor(rt::overload<void()>(&Exception::ctor));
  c.ctor(rt::overload<void(rt::Ref<rt::String>)>(&Exception::ctor));
  c.ctor(rt::overload<void(rt::Ref<rt::String>, rt::Ref<Exception>)>(&Exception::ctor));
}

OLX_REGISTER_NAMED(SerializationInfo, "SerializationInfo", "System.Runtime.Serialization", rt::kCoreImageName) {
  c.sealed();
  c.field("values", &SerializationInfo::values_, rt::Private);
  c.ctor(&SerializationInfo::ctor);
  c.method("AddValue", &SerializationInfo::AddValue);
  c.method("GetValue", &SerializationInfo::GetValue);
  c.method("GetString", &SerializationInfo::GetString);
  c.method("GetInt32", &SerializationInfo::GetInt32);
  c.property("MemberCount", &SerializationInfo::get_MemberCount);
}

OLX_REGISTER_NAMED(StreamingContext, "StreamingContext", "System.Runtime.Serialization", rt::kCoreImageName) {
  c.serializable();
  c.field("additional", &StreamingContext::additional, rt::Private);
  c.field("state", &StreamingContext::state, rt::Private);
}

}  // namespace Runtime::Serialization
}  // namespace sys

namespace corlib {

void ReadSerializedException(sys::Exception* exception, sys::Runtime::Serialization::SerializationInfo* info) {
  if (info == nullptr) ThrowArgumentNull("info");
  exception->message_ = info->GetString(rt::NewStringUtf8("Message"));
  exception->innerException_ = rt::Cast<sys::Exception>(info->GetValue(rt::NewStringUtf8("InnerException")).get());
  exception->hresult_ = info->GetInt32(rt::NewStringUtf8("HResult"));
}

}  // namespace corlib
