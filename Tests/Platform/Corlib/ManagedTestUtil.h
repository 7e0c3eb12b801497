#pragma once
// Helpers for tests of managed classes.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/String.h"

namespace corlib_test {

inline std::string U8(const rt::String* s) { return s ? rt::StringToUtf8(s) : std::string("<null>"); }
inline std::string U8(rt::Ref<rt::String> s) { return U8(s.get()); }
inline rt::Ref<rt::String> S(const char* utf8) { return rt::NewStringUtf8(utf8); }

// Runs `body` and answers the full class name of the managed exception it raised ("" for none).
template <class F>
std::string RaisedBy(F&& body) {
  try {
    body();
  } catch (rt::ManagedThrow& t) {
    return t.get()->klass_->FullName();
  }
  return "";
}

}  // namespace corlib_test
