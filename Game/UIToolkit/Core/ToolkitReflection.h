#pragma once
// What the kit asks of the runtime's class records by name: an instance method of a behaviour
// (public or not, searched from the run-time class up through its bases), a public field or
// property of an object, reading and writing them as objects (value types boxed), and a
// parameterless handler bound to a target and a method record. Lookups answer null when nothing
// matches; reads and writes raise as the runtime does (a member of another class: ArgumentException).
// Threads: main thread only, like every script of the kit.

#include "Platform/Ravlet/Class.h"
#include "Platform/Ravlet/Delegate.h"

namespace ToolkitReflection
{
// The instance method of that name; a class that declares the name more than once is ambiguous
// and passed over for its base.
const rt::MethodRecord* FindInstanceMethod(const rt::ClassRecord* klass, const char* name);
const rt::FieldRecord* FindPublicField(const rt::ClassRecord* klass, const char* name);
const rt::PropertyRecord* FindProperty(const rt::ClassRecord* klass, const char* name);

rt::Object* ReadField(const rt::FieldRecord* field, rt::Object* target);
// The value must already suit the field's class (null clears a value-type field).
void WriteField(const rt::FieldRecord* field, rt::Object* target, rt::Object* value);
// Getter and setter through the converting invoke; what they raise comes back wrapped in
// TargetInvocationException, as reflection reports it.
rt::Object* ReadProperty(const rt::PropertyRecord* property, rt::Object* target);
void WriteProperty(const rt::PropertyRecord* property, rt::Object* target, rt::Object* value);
const rt::ClassRecord* PropertyClass(const rt::PropertyRecord* property);

// Calls the method through the converting invoke with the argument array (by-reference results
// come back in it). Raises ArgumentException for a wrong count or an argument of another class
// before the call, TargetInvocationException around what the method raised.
rt::Object* InvokeConverting(const rt::MethodRecord* method, rt::Object* target, rt::Array<rt::Ref<rt::Object>>* args);

// A parameterless handler that calls the method record on the target; two made for the same
// target and method are the same entry for removal.
rt::Delegate<void()>* BindByRecord(rt::Object* target, const rt::MethodRecord* method);

// Type names as the kit prints them: the full name cut after its last dot (unless at the start).
std::string ShortName(const rt::ClassRecord* klass);
} // namespace ToolkitReflection
