#include "Platform/Corlib/System/Regex.h"

#include <regex>
#include <string>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Register.h"

namespace sys {
namespace {

// Text as code points, with each code point's UTF-16 offset, so match
// positions come back in the managed string's units.
struct Wide {
  std::u32string text;
  std::vector<int32_t> offsets;  // offsets[i] = UTF-16 index of code point i; one extra at the end
};

Wide Widen(std::u16string_view s) {
  Wide w;
  for (size_t i = 0; i < s.size(); ++i) {
    w.offsets.push_back(int32_t(i));
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    w.text.push_back(c);
  }
  w.offsets.push_back(int32_t(s.size()));
  return w;
}

std::u16string Narrow(std::u32string_view s) {
  std::u16string out;
  for (char32_t c : s) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

using WRegex = std::basic_regex<wchar_t>;
static_assert(sizeof(wchar_t) == sizeof(char32_t));

std::wstring AsW(const std::u32string& s) { return std::wstring(s.begin(), s.end()); }

WRegex Compile(const rt::Ref<rt::String>& pattern) {
  if (!pattern) corlib::ThrowArgumentNull("pattern");
  try {
    return WRegex(AsW(Widen(pattern->View()).text), std::regex::ECMAScript);
  } catch (const std::regex_error& e) {
    rt::ThrowFormat(rt::ClassOf<ArgumentException>(), "parsing \"%s\" - %s", rt::StringToUtf8(pattern.get()).c_str(),
                    e.what());
  }
}

const rt::String* NeedText(const rt::Ref<rt::String>& s, const char* name) {
  if (!s) corlib::ThrowArgumentNull(name);
  return s.get();
}

// The class library writes the whole match as $0; ECMAScript as $&.
std::wstring Replacement(std::u16string_view r) {
  std::u16string out;
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i] == u'$' && i + 1 < r.size() && r[i + 1] == u'0') {
      out += u"$&";
      ++i;
    } else if (r[i] == u'$' && i + 3 < r.size() && r[i + 1] == u'{' && r[i + 3] == u'}' && r[i + 2] >= u'0' &&
               r[i + 2] <= u'9') {
      out += r[i + 2] == u'0' ? std::u16string(u"$&") : std::u16string{u'$', r[i + 2]};
      i += 3;
    } else {
      out += r[i];
    }
  }
  return AsW(Widen(out).text);
}

}  // namespace

void Regex::ctor(rt::Ref<rt::String> pattern) {
  Compile(pattern);  // malformed patterns fail here, as the class library's constructor does
  pattern_ = pattern;
}

bool Regex::IsMatch(rt::Ref<rt::String> input) {
  const Wide w = Widen(NeedText(input, "input")->View());
  return std::regex_search(AsW(w.text), Compile(pattern_));
}

rt::Ref<RegexMatch> Regex::Match(rt::Ref<rt::String> input) {
  const Wide w = Widen(NeedText(input, "input")->View());
  const std::wstring text = AsW(w.text);
  std::wsmatch m;
  rt::Ref<RegexMatch> result = rt::New<RegexMatch>();
  if (!std::regex_search(text, m, Compile(pattern_))) {
    result->value_ = rt::NewString(u"");
    return result;
  }
  const size_t first = size_t(m.position(0)), last = first + size_t(m.length(0));
  result->success_ = true;
  result->index_ = w.offsets[first];
  result->length_ = w.offsets[last] - w.offsets[first];
  result->value_ = rt::NewString(input->View().substr(size_t(result->index_), size_t(result->length_)));
  return result;
}

rt::Ref<rt::String> Regex::Replace(rt::Ref<rt::String> input, rt::Ref<rt::String> replacement) {
  const Wide w = Widen(NeedText(input, "input")->View());
  const std::wstring out =
      std::regex_replace(AsW(w.text), Compile(pattern_), Replacement(NeedText(replacement, "replacement")->View()));
  return rt::NewString(Narrow(std::u32string(out.begin(), out.end())));
}

bool Regex::IsMatch(rt::Ref<rt::String> input, rt::Ref<rt::String> pattern) {
  return rt::New<Regex>(pattern)->IsMatch(input);
}

rt::Ref<RegexMatch> Regex::Match(rt::Ref<rt::String> input, rt::Ref<rt::String> pattern) {
  return rt::New<Regex>(pattern)->Match(input);
}

rt::Ref<rt::String> Regex::Replace(rt::Ref<rt::String> input, rt::Ref<rt::String> pattern,
                                   rt::Ref<rt::String> replacement) {
  return rt::New<Regex>(pattern)->Replace(input, replacement);
}

OLX_REGISTER_NAMED(RegexMatch, "Match", "System.Text.RegularExpressions", rt::kCoreImageName) {
  c.property("Success", &RegexMatch::get_Success);
  c.property("Value", &RegexMatch::get_Value);
}
OLX_REGISTER_NAMED(Regex, "Regex", "System.Text.RegularExpressions", rt::kCoreImageName) {
  c.ctor(&Regex::ctor);
}

}  // namespace sys
