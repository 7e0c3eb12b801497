#pragma once
// System.Text.RegularExpressions.Regex over the C++ library's ECMAScript
// engine (on UTF-32 text): IsMatch, Match and Replace with $0..$9 and ${n}
// references. Patterns are the common subset of both dialects (classes,
// groups, quantifiers, anchors, alternation); .NET-only syntax (named groups,
// lookbehind, inline options) is rejected with ArgumentException, as any
// malformed pattern is. Threads: any attached thread.
#include "Platform/Ravlet/String.h"

namespace sys {

class RegexMatch : public rt::Object {
  OLX_CLASS(RegexMatch, rt::Object)

 public:
  bool success_;
  int32_t index_;
  int32_t length_;
  rt::Ref<rt::String> value_;
  bool get_Success() { return success_; }
  int32_t get_Index() { return index_; }
  int32_t get_Length() { return length_; }
  rt::Ref<rt::String> get_Value() { return value_; }
};

class Regex : public rt::Object {
  OLX_CLASS(Regex, rt::Object)

 public:
  rt::Ref<rt::String> pattern_;

  void ctor(rt::Ref<rt::String> pattern);
  bool IsMatch(rt::Ref<rt::String> input);
  rt::Ref<RegexMatch> Match(rt::Ref<rt::String> input);
  rt::Ref<rt::String> Replace(rt::Ref<rt::String> input, rt::Ref<rt::String> replacement);

  static bool IsMatch(rt::Ref<rt::String> input, rt::Ref<rt::String> pattern);
  static rt::Ref<RegexMatch> Match(rt::Ref<rt::String> input, rt::Ref<rt::String> pattern);
  static rt::Ref<rt::String> Replace(rt::Ref<rt::String> input, rt::Ref<rt::String> pattern,
                                     rt::Ref<rt::String> replacement);
};

}  // namespace sys
