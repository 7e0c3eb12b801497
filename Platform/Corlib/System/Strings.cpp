#include "Platform/Corlib/System/Strings.h"

#include <cstring>

#include "Platform/Corlib/System/Exceptions.h"

namespace sys {
namespace {

using corlib::Comparison;

std::u16string_view V(const StringRef& s) { return s ? s->View() : std::u16string_view(); }

const rt::String* Need(const StringRef& s, const char* name) {
  if (!s) corlib::ThrowArgumentNull(name);
  return s.get();
}

Comparison Map(StringComparison how) {
  switch (how) {
    case StringComparison::Ordinal: return Comparison::Ordinal;
    case StringComparison::OrdinalIgnoreCase: return Comparison::OrdinalIgnoreCase;
    case StringComparison::CurrentCultureIgnoreCase:
    case StringComparison::InvariantCultureIgnoreCase: return Comparison::CultureIgnoreCase;
    default: return Comparison::Culture;
  }
}

std::u16string_view CharsOf(const rt::Ref<rt::Array<char16_t>>& a) {
  return a ? std::u16string_view(a->Items(), size_t(a->Length())) : std::u16string_view();
}

rt::Ref<StringArray> ToArray(std::u16string_view s, const std::vector<corlib::Piece>& pieces) {
  rt::Ref<StringArray> out = rt::NewArray<StringRef>(int32_t(pieces.size()));
  for (size_t i = 0; i < pieces.size(); ++i)
    out->Items()[i] = rt::NewString(s.substr(size_t(pieces[i].start), size_t(pieces[i].length)));
  return out;
}

}  // namespace

StringRef Str::Empty() {
  static rt::Static<StringRef> empty;
  if (!*empty) *empty = rt::NewString(u"");
  return *empty;
}

StringRef Str::Repeat(char16_t c, int32_t count) {
  if (count < 0) corlib::ThrowArgumentOutOfRange("count");
  return rt::NewString(std::u16string(size_t(count), c));
}

StringRef Str::FromChars(rt::Ref<rt::Array<char16_t>> chars) { return rt::NewString(CharsOf(chars)); }

StringRef Str::FromChars(rt::Ref<rt::Array<char16_t>> chars, int32_t start, int32_t length) {
  corlib::CheckRange(chars.get(), start, length, "value");
  return rt::NewString(CharsOf(chars).substr(size_t(start), size_t(length)));
}

StringRef Str::Concat(std::initializer_list<StringRef> parts) {
  std::u16string out;
  for (const StringRef& p : parts) out += V(p);
  return rt::NewString(out);
}

StringRef Str::Join(const StringRef& separator, rt::Ref<StringArray> values) {
  if (!values) corlib::ThrowArgumentNull("value");
  std::u16string out;
  for (int32_t i = 0; i < values->Length(); ++i) {
    if (i) out += V(separator);
    out += V(values->Items()[i]);
  }
  return rt::NewString(out);
}

StringRef Str::Join(const StringRef& separator, rt::Ref<List<StringRef>> values) {
  if (!values) corlib::ThrowArgumentNull("values");
  return Join(separator, values->ToArray());
}

StringRef Str::Format(const StringRef& format, rt::Ref<rt::Array<rt::Ref<rt::Object>>> args) {
  return corlib::FormatComposite(format.get(), args.get());
}

StringRef Str::Substring(const StringRef& s, int32_t start) {
  Need(s, "this");
  return Substring(s, start, s->Length() - start);
}

StringRef Str::Substring(const StringRef& s, int32_t start, int32_t length) {
  Need(s, "this");
  if (start < 0 || start > s->Length()) corlib::ThrowArgumentOutOfRange("startIndex");
  if (length < 0 || start > s->Length() - length) corlib::ThrowArgumentOutOfRange("length");
  return rt::NewString(s->View().substr(size_t(start), size_t(length)));
}

int32_t Str::IndexOf(const StringRef& s, char16_t c, int32_t start) {
  Need(s, "this");
  if (start < 0 || start > s->Length()) corlib::ThrowArgumentOutOfRange("startIndex");
  return corlib::IndexOfChar(s->View(), c, start);
}

int32_t Str::IndexOf(const StringRef& s, const StringRef& value, int32_t start, StringComparison how) {
  Need(s, "this");
  Need(value, "value");
  if (start < 0 || start > s->Length()) corlib::ThrowArgumentOutOfRange("startIndex");
  return corlib::IndexOf(s->View(), value->View(), start, Map(how));
}

int32_t Str::IndexOfAny(const StringRef& s, rt::Ref<rt::Array<char16_t>> anyOf, int32_t start) {
  Need(s, "this");
  if (!anyOf) corlib::ThrowArgumentNull("anyOf");
  if (start < 0 || start > s->Length()) corlib::ThrowArgumentOutOfRange("startIndex");
  return corlib::IndexOfAny(s->View(), CharsOf(anyOf), start);
}

int32_t Str::LastIndexOf(const StringRef& s, char16_t c) {
  Need(s, "this");
  return corlib::LastIndexOfChar(s->View(), c, s->Length() - 1);
}

int32_t Str::LastIndexOf(const StringRef& s, const StringRef& value, StringComparison how) {
  Need(s, "this");
  Need(value, "value");
  if (value->Length() == 0) return s->Length() == 0 ? 0 : s->Length() - 1;
  return corlib::LastIndexOf(s->View(), value->View(), s->Length() - 1, Map(how));
}

bool Str::Contains(const StringRef& s, const StringRef& value) {
  Need(s, "this");
  Need(value, "value");
  return corlib::IndexOf(s->View(), value->View(), 0, Comparison::Ordinal) >= 0;
}

bool Str::StartsWith(const StringRef& s, const StringRef& value, StringComparison how) {
  Need(s, "this");
  Need(value, "value");
  return corlib::StartsWith(s->View(), value->View(), Map(how));
}

bool Str::EndsWith(const StringRef& s, const StringRef& value, StringComparison how) {
  Need(s, "this");
  Need(value, "value");
  return corlib::EndsWith(s->View(), value->View(), Map(how));
}

StringRef Str::Replace(const StringRef& s, const StringRef& oldValue, const StringRef& newValue) {
  Need(s, "this");
  Need(oldValue, "oldValue");
  if (oldValue->Length() == 0) corlib::ThrowArgument("String cannot be of zero length.\nParameter name: oldValue");
  return rt::NewString(corlib::Replace(s->View(), oldValue->View(), V(newValue)));
}

StringRef Str::Replace(const StringRef& s, char16_t oldChar, char16_t newChar) {
  Need(s, "this");
  std::u16string out(s->View());
  for (char16_t& c : out)
    if (c == oldChar) c = newChar;
  return rt::NewString(out);
}

StringRef Str::Insert(const StringRef& s, int32_t index, const StringRef& value) {
  Need(s, "this");
  Need(value, "value");
  if (index < 0 || index > s->Length()) corlib::ThrowArgumentOutOfRange("startIndex");
  std::u16string out(s->View());
  out.insert(size_t(index), value->View());
  return rt::NewString(out);
}

StringRef Str::Remove(const StringRef& s, int32_t start) {
  Need(s, "this");
  return Remove(s, start, s->Length() - start);
}

StringRef Str::Remove(const StringRef& s, int32_t start, int32_t count) {
  Need(s, "this");
  if (start < 0 || count < 0 || start > s->Length() - count) corlib::ThrowArgumentOutOfRange("count");
  std::u16string out(s->View());
  out.erase(size_t(start), size_t(count));
  return rt::NewString(out);
}

StringRef Str::Trim(const StringRef& s) { return Trim(s, nullptr); }

StringRef Str::Trim(const StringRef& s, rt::Ref<rt::Array<char16_t>> chars) {
  Need(s, "this");
  return rt::NewString(corlib::Trim(s->View(), CharsOf(chars), true, true));
}

StringRef Str::TrimStart(const StringRef& s, rt::Ref<rt::Array<char16_t>> chars) {
  Need(s, "this");
  return rt::NewString(corlib::Trim(s->View(), CharsOf(chars), true, false));
}

StringRef Str::TrimEnd(const StringRef& s, rt::Ref<rt::Array<char16_t>> chars) {
  Need(s, "this");
  return rt::NewString(corlib::Trim(s->View(), CharsOf(chars), false, true));
}

StringRef Str::PadLeft(const StringRef& s, int32_t width, char16_t pad) {
  Need(s, "this");
  if (width < 0) corlib::ThrowArgumentOutOfRange("totalWidth");
  if (width <= s->Length()) return s;
  return rt::NewString(std::u16string(size_t(width - s->Length()), pad) + std::u16string(s->View()));
}

StringRef Str::PadRight(const StringRef& s, int32_t width, char16_t pad) {
  Need(s, "this");
  if (width < 0) corlib::ThrowArgumentOutOfRange("totalWidth");
  if (width <= s->Length()) return s;
  return rt::NewString(std::u16string(s->View()) + std::u16string(size_t(width - s->Length()), pad));
}

StringRef Str::ToUpper(const StringRef& s) { return rt::NewString(corlib::ToUpperInvariant(Need(s, "this")->View())); }
StringRef Str::ToLower(const StringRef& s) { return rt::NewString(corlib::ToLowerInvariant(Need(s, "this")->View())); }

rt::Ref<rt::Array<char16_t>> Str::ToCharArray(const StringRef& s) {
  Need(s, "this");
  rt::Ref<rt::Array<char16_t>> out = rt::NewArray<char16_t>(s->Length());
  if (s->Length()) std::memcpy(out->Items(), s->Chars(), size_t(s->Length()) * sizeof(char16_t));
  return out;
}

rt::Ref<StringArray> Str::Split(const StringRef& s, char16_t separator) {
  Need(s, "this");
  return ToArray(s->View(), corlib::Split(s->View(), std::u16string_view(&separator, 1), INT32_MAX, false));
}

rt::Ref<StringArray> Str::Split(const StringRef& s, rt::Ref<rt::Array<char16_t>> separators,
                                StringSplitOptions options) {
  return Split(s, separators, INT32_MAX, options);
}

rt::Ref<StringArray> Str::Split(const StringRef& s, rt::Ref<rt::Array<char16_t>> separators, int32_t count,
                                StringSplitOptions options) {
  Need(s, "this");
  if (count < 0) corlib::ThrowArgumentOutOfRange("count");
  return ToArray(s->View(), corlib::Split(s->View(), CharsOf(separators), count,
                                          options == StringSplitOptions::RemoveEmptyEntries));
}

rt::Ref<StringArray> Str::Split(const StringRef& s, rt::Ref<StringArray> separators, StringSplitOptions options) {
  Need(s, "this");
  std::vector<std::u16string_view> seps;
  if (separators)
    for (int32_t i = 0; i < separators->Length(); ++i) seps.push_back(V(separators->Items()[i]));
  const bool removeEmpty = options == StringSplitOptions::RemoveEmptyEntries;
  if (seps.empty() || std::all_of(seps.begin(), seps.end(), [](auto v) { return v.empty(); }))
    return ToArray(s->View(), corlib::Split(s->View(), {}, INT32_MAX, removeEmpty));
  return ToArray(s->View(), corlib::SplitByStrings(s->View(), seps, INT32_MAX, removeEmpty));
}

int32_t Str::Compare(const StringRef& a, const StringRef& b, bool ignoreCase) {
  return Compare(a, b, ignoreCase ? StringComparison::CurrentCultureIgnoreCase : StringComparison::CurrentCulture);
}

int32_t Str::Compare(const StringRef& a, const StringRef& b, StringComparison how) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  return corlib::CompareText(a->View(), b->View(), Map(how));
}

int32_t Str::CompareOrdinal(const StringRef& a, const StringRef& b) { return Compare(a, b, StringComparison::Ordinal); }

bool Str::Equals(const StringRef& a, const StringRef& b, StringComparison how) {
  if (!a || !b) return !a && !b;
  return corlib::EqualText(a->View(), b->View(), Map(how));
}

// ---- StringBuilder ----------------------------------------------------------

void StringBuilder::ctor(int32_t capacity) {
  if (capacity < 0) corlib::ThrowArgumentOutOfRange("capacity");
  chars_ = rt::NewArray<char16_t>(capacity == 0 ? 16 : capacity);
  length_ = 0;
}

void StringBuilder::ctor(StringRef value) {
  ctor(std::max(16, value ? value->Length() : 0));
  AppendView(V(value));
}

void StringBuilder::Reserve(int32_t minimum) {
  if (minimum <= chars_->Length()) return;
  const int32_t capacity = std::max(minimum, chars_->Length() * 2);
  rt::Ref<rt::Array<char16_t>> grown = rt::NewArray<char16_t>(capacity);
  std::memcpy(grown->Items(), chars_->Items(), size_t(length_) * sizeof(char16_t));
  chars_ = grown;
}

void StringBuilder::set_Length(int32_t value) {
  if (value < 0) corlib::ThrowArgumentOutOfRange("value");
  Reserve(value);
  if (value > length_) std::fill(chars_->Items() + length_, chars_->Items() + value, u'\0');
  length_ = value;
}

char16_t StringBuilder::get_Chars(int32_t index) const {
  if (uint32_t(index) >= uint32_t(length_)) corlib::ThrowArgumentOutOfRange("index");
  return chars_->Items()[index];
}

void StringBuilder::set_Chars(int32_t index, char16_t value) {
  if (uint32_t(index) >= uint32_t(length_)) corlib::ThrowArgumentOutOfRange("index");
  chars_->Items()[index] = value;
}

rt::Ref<StringBuilder> StringBuilder::AppendView(std::u16string_view text) {
  if (text.size() > size_t(INT32_MAX - length_)) corlib::ThrowArgumentOutOfRange("value");
  Reserve(length_ + int32_t(text.size()));
  if (!text.empty()) std::memcpy(chars_->Items() + length_, text.data(), text.size() * sizeof(char16_t));
  length_ += int32_t(text.size());
  return this;
}

rt::Ref<StringBuilder> StringBuilder::Append(const StringRef& value) { return AppendView(V(value)); }
rt::Ref<StringBuilder> StringBuilder::Append(char16_t value) { return AppendView({&value, 1}); }
rt::Ref<StringBuilder> StringBuilder::Append(char16_t value, int32_t repeatCount) {
  if (repeatCount < 0) corlib::ThrowArgumentOutOfRange("repeatCount");
  return AppendView(std::u16string(size_t(repeatCount), value));
}
rt::Ref<StringBuilder> StringBuilder::Append(rt::Ref<rt::Object> value) { return AppendView(corlib::TextOf(value.get())); }
rt::Ref<StringBuilder> StringBuilder::Append(const StringRef& value, int32_t start, int32_t count) {
  if (!value) {
    if (start == 0 && count == 0) return this;
    corlib::ThrowArgumentNull("value");
  }
  if (start < 0 || count < 0 || start > value->Length() - count) corlib::ThrowArgumentOutOfRange("startIndex");
  return AppendView(value->View().substr(size_t(start), size_t(count)));
}
rt::Ref<StringBuilder> StringBuilder::AppendLine() { return AppendView(u"\n"); }
rt::Ref<StringBuilder> StringBuilder::AppendLine(const StringRef& value) {
  AppendView(V(value));
  return AppendView(u"\n");
}

rt::Ref<StringBuilder> StringBuilder::Insert(int32_t index, const StringRef& value) {
  if (index < 0 || index > length_) corlib::ThrowArgumentOutOfRange("index");
  std::u16string text(View());
  text.insert(size_t(index), V(value));
  length_ = 0;
  return AppendView(text);
}

rt::Ref<StringBuilder> StringBuilder::Remove(int32_t start, int32_t length) {
  if (start < 0 || length < 0 || start > length_ - length) corlib::ThrowArgumentOutOfRange("length");
  char16_t* a = chars_->Items();
  std::memmove(a + start, a + start + length, size_t(length_ - start - length) * sizeof(char16_t));
  length_ -= length;
  return this;
}

rt::Ref<StringBuilder> StringBuilder::Replace(const StringRef& oldValue, const StringRef& newValue) {
  if (!oldValue) corlib::ThrowArgumentNull("oldValue");
  if (oldValue->Length() == 0) corlib::ThrowArgument("String cannot be of zero length.\nParameter name: oldValue");
  const std::u16string text = corlib::Replace(View(), oldValue->View(), V(newValue));
  length_ = 0;
  return AppendView(text);
}

rt::Ref<StringBuilder> StringBuilder::Clear() {
  length_ = 0;
  return this;
}

rt::String* StringBuilder::ToString() { return rt::NewString(View()); }

StringRef StringBuilder::ToString(int32_t start, int32_t length) const {
  if (start < 0 || length < 0 || start > length_ - length) corlib::ThrowArgumentOutOfRange("length");
  return rt::NewString(View().substr(size_t(start), size_t(length)));
}

OLX_REGISTER_NAMED(StringBuilder, "StringBuilder", "System.Text", rt::kCoreImageName) {
  c.field("m_ChunkChars", &StringBuilder::chars_, rt::Private);
  c.field("m_ChunkLength", &StringBuilder::length_, rt::Private);
  c.ctor(rt::overload<void()>(&StringBuilder::ctor));
  c.method("Append", static_cast<rt::Ref<StringBuilder> (StringBuilder::*)(const StringRef&)>(&StringBuilder::Append));
  c.method("ToString", rt::overload<rt::String*()>(&StringBuilder::ToString));
  c.property("Length", &StringBuilder::get_Length, &StringBuilder::set_Length);
}

}  // namespace sys
