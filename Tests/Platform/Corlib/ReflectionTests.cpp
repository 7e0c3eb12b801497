/*
 * Drives the managed reflection layer against a small class registered for the purpose: members
 * are called, read and written by name, and a captured stack trace must name the method that took
 * it. Registration supplies the names and visibility that the lookups work with, while the C++
 * side stays directly accessible for checking results. Most failures are compared by the full
 * class name of the exception raised.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Corlib/System/Reflection.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/StackTrace.h"
#include "Tests/Platform/Corlib/ManagedTestUtil.h"

namespace corlib_reflection_test {

// Its fields are public in C++ but registered as private, so tests can read them directly while
// InvokeMember is given the NonPublic flag.
class Probe : public rt::Object {
  OLX_CLASS(Probe, rt::Object)

 public:
  int32_t hits;
  rt::Ref<rt::String> label;

  int32_t Add(int32_t v) {
    hits += v;
    return hits;
  }
  static int32_t Twice(int32_t v) { return 2 * v; }
  void Fail() { rt::ThrowNew<sys::FormatException>("bad input"); }
  // Out of line: a frame of its own on the stack in every build, as a script method has.
  [[gnu::noinline]] rt::Ref<sys::StackTrace> Where() { return rt::New<sys::StackTrace>(); }
  int32_t get_Hits() { return hits; }
};

// Managed lookups see these names, not the C++ ones: the class is Tests.Probe although it lives in
// another namespace, and Hits is reached through get_Hits.
OLX_REGISTER(Probe, "Tests", "CorlibTests.dll") {
  c.field("hits", &Probe::hits, rt::Private);
  c.field("label", &Probe::label, rt::Private);
  c.method("Add", &Probe::Add);
  c.method("Twice", &Probe::Twice);
  c.method("Fail", &Probe::Fail);
  c.method("Where", &Probe::Where);
  c.property("Hits", &Probe::get_Hits);
}

}  // namespace corlib_reflection_test

namespace {

using corlib_reflection_test::Probe;
using namespace corlib_test;
using rt::Ref;
using sys::TypeMembers;

// Takes object pointers, so callers box integers first. A temporary such as S("x") lasts until the
// end of the full call expression.
Ref<sys::ObjectArray> Args(std::initializer_list<rt::Object*> items) {
  Ref<sys::ObjectArray> a = rt::NewArray<Ref<rt::Object>>(int32_t(items.size()));
  int32_t i = 0;
  for (rt::Object* o : items) a->Items()[i++] = o;
  return a;
}

TEST(InvokeMember, CallsNonPublicInstanceAndStaticMethodsByName) {
  Ref<Probe> p = rt::New<Probe>();
  Ref<rt::Type> type = TypeMembers::GetType(p);
  // 0x134 differs from 0x138 only in the bits 0x4 and 0x8, which choose instance or static
  // methods; Add is found with the first and Twice with the second.
  Ref<rt::Object> r = TypeMembers::InvokeMember(type, S("Add"), 0x134, nullptr, p, Args({rt::BoxValue(int32_t(5))}));
  EXPECT_EQ(rt::Unbox<int32_t>(r.get()), 5);
  // The lower-case name relies on IgnoreCase; adding 5 and then 4 leaves hits at 9.
  TypeMembers::InvokeMember(type, S("add"), 0x134 | sys::IgnoreCase, nullptr, p, Args({rt::BoxValue(int32_t(4))}));
  EXPECT_EQ(p->hits, 9);
  r = TypeMembers::InvokeMember(type, S("Twice"), 0x138, nullptr, nullptr, Args({rt::BoxValue(int32_t(21))}));
  EXPECT_EQ(rt::Unbox<int32_t>(r.get()), 42);

  // For a field write, the one argument is the new value.
  TypeMembers::InvokeMember(type, S("label"), sys::SetField | sys::Instance | sys::NonPublic, nullptr, p, Args({S("x").get()}));
  EXPECT_EQ(U8(p->label), "x");
  r = TypeMembers::InvokeMember(type, S("hits"), sys::GetField | sys::Instance | sys::NonPublic, nullptr, p, nullptr);
  EXPECT_EQ(rt::Unbox<int32_t>(r.get()), 9);
  r = TypeMembers::InvokeMember(type, S("Hits"), sys::GetProperty | sys::Instance | sys::Public, nullptr, p, nullptr);
  EXPECT_EQ(rt::Unbox<int32_t>(r.get()), 9);
}

TEST(InvokeMember, ReportsMissingMembersAndWrapsWhatTheMethodRaised) {
  Ref<Probe> p = rt::New<Probe>();
  Ref<rt::Type> type = TypeMembers::GetType(p);
  try {
    TypeMembers::InvokeMember(type, S("Fail"), 0x134, nullptr, p, nullptr);
    // FAIL leaves the test function, so a call that raises nothing cannot slip past the catch
    // block.
    FAIL() << "no exception";
  } catch (rt::ManagedThrow& t) {
    ASSERT_NE(t.as<sys::TargetInvocationException>(), nullptr) << t.get()->klass_->FullName();
    rt::Ref<sys::Exception> inner = t.get()->get_InnerException();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->klass_->FullName(), "System.FormatException");
    EXPECT_EQ(U8(inner->get_Message()), "bad input");
  }
  // Each call runs inside RaisedBy, which yields the raised class name. The "no operation" row
  // uses 0x34, which is 0x134 without 0x100; it also passes no arguments for Add, so the flags
  // must be judged before the argument count, or MissingMethodException would come instead.
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* raised;
  } cases[] = {
      {"unknown name", [&] { TypeMembers::InvokeMember(type, S("Nope"), 0x134, nullptr, p, nullptr); },
       "System.MissingMethodException"},
      {"wrong argument count", [&] { TypeMembers::InvokeMember(type, S("Add"), 0x134, nullptr, p, nullptr); },
       "System.MissingMethodException"},
      {"instance method, static flags",
       [&] { TypeMembers::InvokeMember(type, S("Add"), 0x138, nullptr, nullptr, Args({rt::BoxValue(int32_t(1))})); },
       "System.MissingMethodException"},
      {"no target", [&] { TypeMembers::InvokeMember(type, S("Add"), 0x134, nullptr, nullptr, Args({rt::BoxValue(int32_t(1))})); },
       "System.Reflection.TargetException"},
      {"no operation", [&] { TypeMembers::InvokeMember(type, S("Add"), 0x34, nullptr, p, nullptr); },
       "System.ArgumentException"},
      {"field of another type",
       [&] { TypeMembers::InvokeMember(type, S("hits"), sys::SetField | sys::Instance | sys::NonPublic, nullptr, p, Args({S("x").get()})); },
       "System.ArgumentException"},
      {"missing field", [&] { TypeMembers::InvokeMember(type, S("nope"), sys::GetField | sys::Instance, nullptr, p, nullptr); },
       "System.MissingFieldException"},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedBy(c.call), c.raised) << c.name;
}

TEST(StackTraceManaged, FramesNameTheCallingMethod) {
  Ref<Probe> p = rt::New<Probe>();
  Ref<sys::StackTrace> trace = p->Where();
  ASSERT_GE(trace->get_FrameCount(), 1);
  // Frame 0 is the method that created the trace, not the StackTrace constructor.
  Ref<sys::StackFrame> top = trace->GetFrame(0);
  EXPECT_EQ(U8(top->GetMethodName()), "Where");
  EXPECT_EQ(U8(top->GetDeclaringTypeName()), "Tests.Probe");
  if (rt::FramesCarryFileAndLine()) {
    EXPECT_GT(top->GetFileLineNumber(), 0);
    EXPECT_NE(U8(top->GetFileName()).find("ReflectionTests.cpp"), std::string::npos);
  } else {
    // A build without line tables names the frame and says it has no place.
    EXPECT_EQ(top->GetFileLineNumber(), 0);
    EXPECT_EQ(U8(top->GetFileName()), "");
  }
  EXPECT_NE(U8(trace->ToString()).find("Tests.Probe.Where"), std::string::npos);
  // An index equal to the count is one past the last frame and yields a null reference rather than
  // an exception.
  EXPECT_TRUE(trace->GetFrame(trace->get_FrameCount()).is_null_ref());
}

}  // namespace
