/*
 * Declares helpers that take a managed string as their first argument, plus a growable text
 * buffer. The variadic templates are defined here: they turn each argument into an object through
 * corlib::AsObject and either gather its text in one native buffer or fill an object array for the
 * array form of Format. StringBuilder builds on the helpers, since AppendFormat lets Str::Format
 * make the text and then appends it. A builder's text is the first length_ units of chars_, and a
 * ctor has to run first, because View and get_Capacity follow chars_ without a null check.
 */
#pragma once
// The members of System.String that the runtime itself does not need, as
// static functions over managed strings (sys::String is the runtime's), and
// System.Text.StringBuilder. Null strings raise ArgumentNullException where
// the class library does, bad positions ArgumentOutOfRangeException.
// Threads: any attached thread; a StringBuilder is used by one at a time.
#include <initializer_list>

#include "Platform/Corlib/System/Format.h"
#include "Platform/Corlib/System/List.h"
#include "Platform/Corlib/Text/StringOps.h"

namespace sys {

using StringRef = rt::Ref<rt::String>;
using StringArray = rt::Array<StringRef>;

// The numbers are those of System.StringComparison in the class library, so a value that arrives
// as an int32_t keeps its meaning. Adding a name must not renumber the others.
enum class StringComparison : int32_t {
  CurrentCulture = 0,
  CurrentCultureIgnoreCase = 1,
  InvariantCulture = 2,
  InvariantCultureIgnoreCase = 3,
  Ordinal = 4,
  OrdinalIgnoreCase = 5,
};
enum class StringSplitOptions : int32_t { None = 0, RemoveEmptyEntries = 1 };

struct Str {
  static StringRef Empty();
  // The null test has to come first: the right side dereferences s and runs only when s is not
  // null.
  static bool IsNullOrEmpty(const StringRef& s) { return !s || s->Length() == 0; }
  static StringRef Repeat(char16_t c, int32_t count);  // new String(c, count)
  static StringRef FromChars(rt::Ref<rt::Array<char16_t>> chars);
  static StringRef FromChars(rt::Ref<rt::Array<char16_t>> chars, int32_t start, int32_t length);

  // Concat treats null as empty; objects give their text.
  static StringRef Concat(std::initializer_list<StringRef> parts);
  template <class... A>
  static StringRef ConcatObjects(const A&... parts) {
    // The text is gathered natively, so the joined result is allocated once, however many parts
    // there are. The comma fold runs left to right, which keeps the parts in call order.
    std::u16string out;
    (out.append(corlib::TextOf(corlib::AsObject(parts).get())), ...);
    return rt::NewString(out);
  }
  static StringRef Join(const StringRef& separator, rt::Ref<StringArray> values);
  static StringRef Join(const StringRef& separator, rt::Ref<List<StringRef>> values);

  static StringRef Format(const StringRef& format, rt::Ref<rt::Array<rt::Ref<rt::Object>>> args);
  template <class... A>
  static StringRef Format(const StringRef& format, const A&... args) {
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> array = rt::NewArray<rt::Ref<rt::Object>>(int32_t(sizeof...(A)));
    // The fold evaluates its items from left to right, so i++ is well ordered: the first argument
    // lands at index 0, which the format calls {0}, the second at index 1.
    int32_t i = 0;
    ((array->Items()[i++] = corlib::AsObject(args)), ...);
    // Reaches the array overload, not this template again: both match exactly, and C++ then
    // prefers the non-template. That holds only while array has exactly the parameter's type;
    // another type would be deduced as A and recurse.
    return Format(format, array);
  }

  static StringRef Substring(const StringRef& s, int32_t start);
  static StringRef Substring(const StringRef& s, int32_t start, int32_t length);
  static int32_t IndexOf(const StringRef& s, char16_t c, int32_t start = 0);
  // Text searches default to CurrentCulture while Equals defaults to Ordinal, so pass Ordinal
  // where a plain code unit match is meant.
  static int32_t IndexOf(const StringRef& s, const StringRef& value, int32_t start = 0,
                         StringComparison how = StringComparison::CurrentCulture);
  static int32_t IndexOfAny(const StringRef& s, rt::Ref<rt::Array<char16_t>> anyOf, int32_t start = 0);
  static int32_t LastIndexOf(const StringRef& s, char16_t c);
  static int32_t LastIndexOf(const StringRef& s, const StringRef& value,
                             StringComparison how = StringComparison::CurrentCulture);
  static bool Contains(const StringRef& s, const StringRef& value);
  static bool StartsWith(const StringRef& s, const StringRef& value,
                         StringComparison how = StringComparison::CurrentCulture);
  static bool EndsWith(const StringRef& s, const StringRef& value,
                       StringComparison how = StringComparison::CurrentCulture);
  static StringRef Replace(const StringRef& s, const StringRef& oldValue, const StringRef& newValue);
  static StringRef Replace(const StringRef& s, char16_t oldChar, char16_t newChar);
  static StringRef Insert(const StringRef& s, int32_t index, const StringRef& value);
  static StringRef Remove(const StringRef& s, int32_t start);
  static StringRef Remove(const StringRef& s, int32_t start, int32_t count);
  static StringRef Trim(const StringRef& s);
  static StringRef Trim(const StringRef& s, rt::Ref<rt::Array<char16_t>> chars);
  static StringRef TrimStart(const StringRef& s, rt::Ref<rt::Array<char16_t>> chars = nullptr);
  static StringRef TrimEnd(const StringRef& s, rt::Ref<rt::Array<char16_t>> chars = nullptr);
  static StringRef PadLeft(const StringRef& s, int32_t width, char16_t pad = u' ');
  static StringRef PadRight(const StringRef& s, int32_t width, char16_t pad = u' ');
  static StringRef ToUpper(const StringRef& s);  // invariant culture
  static StringRef ToLower(const StringRef& s);
  static rt::Ref<rt::Array<char16_t>> ToCharArray(const StringRef& s);

  static rt::Ref<StringArray> Split(const StringRef& s, char16_t separator);
  static rt::Ref<StringArray> Split(const StringRef& s, rt::Ref<rt::Array<char16_t>> separators,
                                    StringSplitOptions options = StringSplitOptions::None);
  static rt::Ref<StringArray> Split(const StringRef& s, rt::Ref<rt::Array<char16_t>> separators, int32_t count,
                                    StringSplitOptions options = StringSplitOptions::None);
  static rt::Ref<StringArray> Split(const StringRef& s, rt::Ref<StringArray> separators, StringSplitOptions options);

  // Null sorts before everything; two nulls are equal.
  static int32_t Compare(const StringRef& a, const StringRef& b, bool ignoreCase = false);
  // A scoped enum does not convert to bool, so a StringComparison as third argument selects this
  // overload and not the ignoreCase one.
  static int32_t Compare(const StringRef& a, const StringRef& b, StringComparison how);
  static int32_t CompareOrdinal(const StringRef& a, const StringRef& b);
  static bool Equals(const StringRef& a, const StringRef& b, StringComparison how = StringComparison::Ordinal);
};

class StringBuilder : public rt::Object {
  OLX_CLASS(StringBuilder, rt::Object)

 public:
  // The array's length is the capacity. Every change must keep 0 <= length_ <= chars_->Length(),
  // or View would reach past the array.
  rt::Ref<rt::Array<char16_t>> chars_;
  int32_t length_;

  void ctor() { ctor(16); }
  void ctor(int32_t capacity);
  void ctor(StringRef value);

  int32_t get_Length() const { return length_; }
  void set_Length(int32_t value);
  int32_t get_Capacity() const { return chars_->Length(); }
  char16_t get_Chars(int32_t index) const;
  void set_Chars(int32_t index, char16_t value);

  rt::Ref<StringBuilder> Append(const StringRef& value);
  rt::Ref<StringBuilder> Append(char16_t value);
  rt::Ref<StringBuilder> Append(char16_t value, int32_t repeatCount);
  rt::Ref<StringBuilder> Append(rt::Ref<rt::Object> value);
  // Takes numbers and bool. A char16_t is arithmetic too, but the non-template overload wins for
  // it, so Append(u'A') adds the letter while Append(65) adds the number's text.
  template <class A>
    requires std::is_arithmetic_v<A>
  rt::Ref<StringBuilder> Append(A value) {
    return AppendView(corlib::TextOf(rt::BoxValue(value)));
  }
  rt::Ref<StringBuilder> Append(const StringRef& value, int32_t start, int32_t count);
  rt::Ref<StringBuilder> AppendLine();
  rt::Ref<StringBuilder> AppendLine(const StringRef& value);
  template <class... A>
  rt::Ref<StringBuilder> AppendFormat(const StringRef& format, const A&... args) {
    // The text is complete before the builder is touched, so a format that throws leaves the
    // builder as it was.
    StringRef text = Str::Format(format, args...);
    return Append(text);
  }
  rt::Ref<StringBuilder> Insert(int32_t index, const StringRef& value);
  rt::Ref<StringBuilder> Remove(int32_t start, int32_t length);
  rt::Ref<StringBuilder> Replace(const StringRef& oldValue, const StringRef& newValue);
  rt::Ref<StringBuilder> Clear();
  rt::String* ToString() override;
  StringRef ToString(int32_t start, int32_t length) const;

  // A view into the live array, not a copy. It goes stale once the text changes or chars_ is
  // replaced, and it does not keep the builder alive.
  std::u16string_view View() const { return {chars_->Items(), size_t(length_)}; }
  rt::Ref<StringBuilder> AppendView(std::u16string_view text);

 private:
  // A managed array has a fixed length, so growing means putting another array in chars_; pointers
  // taken from Items() before a call must not be used after it.
  void Reserve(int32_t minimum);
};

}  // namespace sys
