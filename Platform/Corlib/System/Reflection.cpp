#include "Platform/Corlib/System/Reflection.h"

#include <cstring>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Corlib/Text/StringOps.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Invoke.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/StackTrace.h"

namespace sys {
namespace {

constexpr int32_t kOperations = InvokeMethod | CreateInstance | GetField | SetField | GetProperty | SetProperty;

bool NameMatches(const char* candidate, const std::string& name, bool ignoreCase) {
  if (!ignoreCase) return name == candidate;
  return corlib::EqualText(rt::Utf8ToUtf16(candidate), rt::Utf8ToUtf16(name), corlib::Comparison::OrdinalIgnoreCase);
}

const rt::MethodRecord* FindMethod(const rt::ClassRecord* klass, const std::string& name, int32_t flags,
                                   int32_t argCount) {
  for (const rt::ClassRecord* k = klass; k != nullptr; k = (flags & DeclaredOnly) ? nullptr : k->parent)
    for (const rt::MethodRecord* m : k->methods) {
      if (m->isGenericDefinition || m->ParameterCount() != argCount) continue;
      if (m->isStatic ? !(flags & Static) : !(flags & Instance)) continue;
      if (NameMatches(m->name, name, flags & IgnoreCase)) return m;
    }
  return nullptr;
}

const rt::FieldRecord* FindField(const rt::ClassRecord* klass, const std::string& name, int32_t flags) {
  for (const rt::ClassRecord* k = klass; k != nullptr; k = (flags & DeclaredOnly) ? nullptr : k->parent)
    for (const rt::FieldRecord* f : k->fields) {
      if (f->IsStatic() ? !(flags & Static) : !(flags & Instance)) continue;
      if (NameMatches(f->name, name, flags & IgnoreCase)) return f;
    }
  return nullptr;
}

rt::Ref<rt::Object> Call(const rt::MethodRecord* m, rt::Object* target, const rt::Ref<ObjectArray>& args) {
  if (!m->isStatic) {
    if (target == nullptr) rt::ThrowNew<TargetException>("Non-static method requires a target.");
    if (!target->klass_->IsSubclassOf(m->klass)) rt::ThrowNew<TargetException>("Object does not match target type.");
    m = rt::VirtualMethodFor(target, m);
  }
  const int32_t n = args ? args->Length() : 0;
  // The argument slots live in collected memory: by-reference results come back there as new boxes.
  rt::Ref<ObjectArray> slots = rt::NewArray<rt::Ref<rt::Object>>(n);
  for (int32_t i = 0; i < n; ++i) slots->Items()[i] = args->Items()[i];
  sys::Exception* raised = nullptr;
  rt::Ref<rt::Object> result =
      rt::InvokeMethod(m, target, reinterpret_cast<void**>(slots->Items()), &raised, rt::kInvokeConverting);
  if (raised != nullptr) {
    rt::Ref<sys::Exception> inner = raised;
    rt::Throw(rt::New<TargetInvocationException>(rt::NewStringUtf8("Exception has been thrown by the target of an invocation."),
                                                 inner));
  }
  for (int32_t i = 0; i < n; ++i)
    if (m->parameterByRef[size_t(i)]) args->Items()[i] = slots->Items()[i];
  return result;
}

void* FieldAddress(const rt::FieldRecord* f, rt::Object* target) {
  if (f->IsStatic()) return f->staticAddress;
  if (target == nullptr) rt::ThrowNew<TargetException>("Non-static field requires a target.");
  if (!target->klass_->IsSubclassOf(f->parent)) corlib::ThrowArgument("Field is not defined on the target object's type.");
  return reinterpret_cast<unsigned char*>(target) + f->offset;
}

}  // namespace

rt::Ref<rt::Object> TypeMembers::InvokeMember(rt::Ref<rt::Type> type, rt::Ref<rt::String> name, int32_t flags,
                                              rt::Ref<rt::Object>, rt::Ref<rt::Object> target,
                                              rt::Ref<ObjectArray> args) {
  if (!type) corlib::ThrowArgumentNull("type");
  if (!name) corlib::ThrowArgumentNull("name");
  if ((flags & kOperations) == 0)
    corlib::ThrowArgument("Must specify binding flags describing the invoke operation required.");
  if ((flags & (Public | NonPublic)) == 0) flags |= Public;
  if ((flags & (Instance | Static)) == 0) flags |= Instance | Static;
  const rt::ClassRecord* klass = rt::ClassFromTypeObject(type.get());
  const std::string member = rt::StringToUtf8(name.get());
  const int32_t argCount = args ? args->Length() : 0;

  if (flags & (GetField | SetField)) {
    if (const rt::FieldRecord* f = FindField(klass, member, flags)) {
      const rt::ClassRecord* ft = f->TypeClass();
      void* address = FieldAddress(f, target.get());
      if (flags & GetField) {
        if (argCount != 0) corlib::ThrowArgument("No arguments can be provided to Get a field value.");
        return ft->isValueType ? rt::Box(ft, address) : *static_cast<rt::Object**>(address);
      }
      if (argCount != 1) corlib::ThrowArgument("Only the field value can be specified to set a field value.");
      rt::Object* value = args->Items()[0].get();
      if (ft->isValueType) {
        if (value != nullptr && value->klass_ != ft && !(ft->isEnum && value->klass_ == ft->element))
          corlib::ThrowArgument("Object type cannot be converted to target type.");
        if (value == nullptr) std::memset(address, 0, size_t(ft->valueSize));
        else std::memcpy(address, rt::UnboxAddress(value), size_t(ft->valueSize));
      } else {
        if (value != nullptr && !value->klass_->IsSubclassOf(ft))
          corlib::ThrowArgument("Object type cannot be converted to target type.");
        *static_cast<rt::Object**>(address) = value;
      }
      return nullptr;
    }
    if (!(flags & (InvokeMethod | GetProperty | SetProperty)))
      rt::ThrowFormat(rt::ClassOf<MissingFieldException>(), "Field '%s.%s' not found.", klass->FullName().c_str(),
                      member.c_str());
  }
  if (flags & (GetProperty | SetProperty)) {
    const std::string accessor = ((flags & GetProperty) ? "get_" : "set_") + member;
    if (const rt::MethodRecord* m = FindMethod(klass, accessor, flags, argCount)) return Call(m, target.get(), args);
    if (!(flags & InvokeMethod))
      rt::ThrowFormat(rt::ClassOf<MissingMethodException>(), "Property '%s.%s' not found.", klass->FullName().c_str(),
                      member.c_str());
  }
  if (flags & InvokeMethod) {
    if (const rt::MethodRecord* m = FindMethod(klass, member, flags, argCount)) return Call(m, target.get(), args);
  }
  rt::ThrowFormat(rt::ClassOf<MissingMethodException>(), "Method '%s.%s' not found.", klass->FullName().c_str(),
                  member.c_str());
}

rt::Ref<rt::Type> TypeMembers::GetType(rt::Ref<rt::Object> o) {
  if (!o) rt::ThrowNullReference();
  return rt::TypeObjectOf(o->klass_);
}

void StackTrace::ctor(int32_t skipFrames) {
  if (skipFrames < 0) corlib::ThrowArgumentOutOfRange("skipFrames");
  std::vector<rt::StackFrame> frames = rt::CaptureFrames(0);
  // Leave out this constructor's own frames, then the ones the caller asked to skip.
  size_t first = 0;
  while (first < frames.size() && frames[first].className == "StackTrace" &&
         frames[first].namespaze == "System.Diagnostics")
    ++first;
  first = std::min(frames.size(), first + size_t(skipFrames));
  frames.erase(frames.begin(), frames.begin() + long(first));
  frames_ = rt::NewArray<rt::Ref<StackFrame>>(int32_t(frames.size()));
  for (size_t i = 0; i < frames.size(); ++i) {
    rt::Ref<StackFrame> f = rt::New<StackFrame>();
    const rt::StackFrame& s = frames[i];
    f->method_ = rt::NewStringUtf8(s.methodName);
    f->type_ = rt::NewStringUtf8(s.namespaze.empty() ? s.className : s.namespaze + "." + s.className);
    f->file_ = rt::NewStringUtf8(s.file);
    f->line_ = s.line;
    frames_->Items()[i] = f;
  }
  text_ = rt::NewStringUtf8(rt::FormatFrames(frames));
}

rt::Ref<StackFrame> StackTrace::GetFrame(int32_t index) {
  if (index < 0 || index >= frames_->Length()) return nullptr;
  return frames_->Items()[index];
}

OLX_REGISTER_NAMED(StackFrame, "StackFrame", "System.Diagnostics", rt::kCoreImageName) {
  c.method("GetFileName", &StackFrame::GetFileName);
  c.method("GetFileLineNumber", &StackFrame::GetFileLineNumber);
}
OLX_REGISTER_NAMED(StackTrace, "StackTrace", "System.Diagnostics", rt::kCoreImageName) {
  c.ctor(rt::overload<void()>(&StackTrace::ctor));
  c.property("FrameCount", &StackTrace::get_FrameCount);
  c.method("GetFrame", &StackTrace::GetFrame);
}

}  // namespace sys
