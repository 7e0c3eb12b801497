#pragma once
// Metadata types of the class library: the obsolete mark (ObsoleteAttribute, its message and
// whether using the member is an error) and the two arguments of an exception's deserialization
// constructor, SerializationInfo (named values; a missing name raises SerializationException) and
// StreamingContext. ReadSerializedException is the base exception's part of that constructor: the
// message, inner exception and result code stored under "Message", "InnerException" and "HResult".
// Threads: any attached thread.

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Corlib/System/ObjectCollections.h"
#include "Platform/Ravlet/Class.h"
#include "Platform/Ravlet/String.h"

namespace sys {

class ObsoleteAttribute : public Attribute {
  OLX_CLASS(ObsoleteAttribute, Attribute)

  rt::Ref<rt::String> message_;
  bool error_;

  void ctor() {}
  void ctor(rt::Ref<rt::String> message) { message_ = message; }
  void ctor(rt::Ref<rt::String> message, bool error) {
    message_ = message;
    error_ = error;
  }
  rt::Ref<rt::String> get_Message() { return message_; }
  bool get_IsError() { return error_; }
};

namespace Runtime::Serialization {

class SerializationException : public SystemException {
  OLX_CLASS(SerializationException, SystemException)
};

class SerializationInfo : public rt::Object {
  OLX_CLASS(SerializationInfo, rt::Object)

  rt::Ref<Collections::Hashtable> values_;

  void ctor() { values_ = rt::New<Collections::Hashtable>(); }
  // A name given twice raises SerializationException, as the class library does.
  void AddValue(rt::Ref<rt::String> name, rt::Ref<rt::Object> value);
  rt::Ref<rt::Object> GetValue(rt::Ref<rt::String> name);
  rt::Ref<rt::String> GetString(rt::Ref<rt::String> name);
  int32_t GetInt32(rt::Ref<rt::String> name);
  int32_t get_MemberCount() { return values_->get_Count(); }
};

struct StreamingContext {
  OLX_VALUE_TYPE(StreamingContext)
  rt::Ref<rt::Object> additional;
  int32_t state;
};

}  // namespace Runtime::Serialization
}  // namespace sys

namespace corlib {

// Fills the base exception's fields from the values a serializer stored; a null info raises
// ArgumentNullException.
void ReadSerializedException(sys::Exception* exception, sys::Runtime::Serialization::SerializationInfo* info);

}  // namespace corlib
