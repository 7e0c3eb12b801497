#pragma once
// Reflection the scripts use: Type.InvokeMember by name over the runtime's
// class records, and System.Diagnostics.StackTrace/StackFrame over its frame
// capture. Methods carry no visibility in the records, so Public and
// NonPublic both match every method (0x134 = InvokeMethod | NonPublic |
// Public | Instance reaches a private instance method).
// Errors: MissingMethodException / MissingFieldException when nothing
// matches, TargetException for an instance member without a target,
// TargetInvocationException around what the invoked method raised,
// ArgumentException for flags that name no operation.
// Threads: any attached thread.
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/String.h"

namespace sys {

enum BindingFlags : int32_t {
  IgnoreCase = 0x1,
  DeclaredOnly = 0x2,
  Instance = 0x4,
  Static = 0x8,
  Public = 0x10,
  NonPublic = 0x20,
  InvokeMethod = 0x100,
  CreateInstance = 0x200,
  GetField = 0x400,
  SetField = 0x800,
  GetProperty = 0x1000,
  SetProperty = 0x2000,
};

using ObjectArray = rt::Array<rt::Ref<rt::Object>>;

struct TypeMembers {
  static rt::Ref<rt::Object> InvokeMember(rt::Ref<rt::Type> type, rt::Ref<rt::String> name, int32_t flags,
                                          rt::Ref<rt::Object> binder, rt::Ref<rt::Object> target,
                                          rt::Ref<ObjectArray> args);
  static rt::Ref<rt::Type> GetType(rt::Ref<rt::Object> o);  // Object.GetType()
};

class StackFrame : public rt::Object {
  OLX_CLASS(StackFrame, rt::Object)

 public:
  rt::Ref<rt::String> method_;
  rt::Ref<rt::String> type_;  // "Ns.Class"
  rt::Ref<rt::String> file_;
  int32_t line_;

  rt::Ref<rt::String> GetMethodName() { return method_; }
  rt::Ref<rt::String> GetDeclaringTypeName() { return type_; }
  rt::Ref<rt::String> GetFileName() { return file_; }
  int32_t GetFileLineNumber() { return line_; }
};

class StackTrace : public rt::Object {
  OLX_CLASS(StackTrace, rt::Object)

 public:
  rt::Ref<rt::Array<rt::Ref<StackFrame>>> frames_;
  rt::Ref<rt::String> text_;

  void ctor() { ctor(0); }
  void ctor(int32_t skipFrames);
  void ctor(bool) { ctor(0); }  // file information is always taken when the build has it
  int32_t get_FrameCount() { return frames_->Length(); }
  rt::Ref<StackFrame> GetFrame(int32_t index);  // null out of range
  rt::String* ToString() override { return text_.get(); }
};

}  // namespace sys
