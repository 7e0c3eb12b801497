#include "Platform/Corlib/System/Format.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/Corlib/Format/NumberFormat.h"
#include "Platform/Corlib/System/EnumText.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Corlib/System/Time.h"
#include "Platform/Corlib/Time/DateTimeCore.h"
#include "Platform/Ravlet/Collector.h"

namespace corlib {
namespace {

template <class T>
bool FormatValue(T v, std::u16string_view format, std::u16string& out) {
  if constexpr (std::is_same_v<T, bool>) {
    out += v ? u"True" : u"False";
    return true;
  } else if constexpr (std::is_same_v<T, char16_t>) {
    out.push_back(v);
    return true;
  } else if constexpr (std::is_same_v<T, float>) {
    return FormatSingle(v, format, out);
  } else if constexpr (std::is_same_v<T, double>) {
    return FormatDouble(v, format, out);
  } else if constexpr (std::is_signed_v<T>) {
    return FormatInteger(v, int(sizeof(T)), format, out);
  } else {
    return FormatUnsigned(v, int(sizeof(T)), format, out);
  }
}

template <class T>
bool TryBox(rt::Object* o, std::u16string_view format, std::u16string& out, bool* ok) {
  if (o->klass_ != rt::ClassOf<T>() && !(o->klass_->isEnum && o->klass_->element == rt::ClassOf<T>())) return false;
  T v;
  std::memcpy(&v, rt::UnboxAddress(o), sizeof v);
  *ok = FormatValue(v, format, out);
  return true;
}

std::u16string_view ViewOf(const rt::String* s) { return s ? s->View() : std::u16string_view(); }

}  // namespace

bool FormatObject(rt::Object* o, std::u16string_view format, std::u16string& out) {
  if (o == nullptr) return true;
  if (o->klass_ == rt::ClassOf<rt::String>()) {
    out += static_cast<rt::String*>(o)->View();
    return true;
  }
  if (o->klass_->isEnum && (format.empty() || format == u"G" || format == u"g")) {
    out += sys::EnumText::ToString(rt::Ref<rt::Object>(o))->View();
    return true;
  }
  bool ok = true;
  if (TryBox<int32_t>(o, format, out, &ok) || TryBox<int64_t>(o, format, out, &ok) ||
      TryBox<double>(o, format, out, &ok) || TryBox<float>(o, format, out, &ok) ||
      TryBox<uint32_t>(o, format, out, &ok) || TryBox<uint8_t>(o, format, out, &ok) ||
      TryBox<int16_t>(o, format, out, &ok) || TryBox<uint16_t>(o, format, out, &ok) ||
      TryBox<int8_t>(o, format, out, &ok) || TryBox<uint64_t>(o, format, out, &ok) ||
      TryBox<bool>(o, format, out, &ok) || TryBox<char16_t>(o, format, out, &ok))
    return ok;
  if (o->klass_ == rt::ClassOf<sys::DateTime>())
    return FormatDateTime(rt::Unbox<sys::DateTime>(o).Ticks(), format, out);
  if (o->klass_ == rt::ClassOf<sys::TimeSpan>()) {
    FormatTimeSpan(rt::Unbox<sys::TimeSpan>(o).ticks, out);
    return true;
  }
  out += ViewOf(o->ToString());
  return true;
}

std::u16string TextOf(rt::Object* value) {
  std::u16string out;
  FormatObject(value, {}, out);
  return out;
}

rt::Ref<rt::String> FormatComposite(rt::String* format, rt::Array<rt::Ref<rt::Object>>* args) {
  if (format == nullptr) ThrowArgumentNull("format");
  if (args == nullptr) ThrowArgumentNull("args");
  std::u16string out;
  bool badItem = false;
  const bool ok = corlib::FormatComposite(
      format->View(), size_t(args->Length()),
      [&](size_t index, std::u16string_view itemFormat, std::u16string& text) {
        if (FormatObject(args->Items()[index].get(), itemFormat, text)) return true;
        badItem = true;
        return false;
      },
      out);
  if (!ok)
    ThrowFormat(badItem ? "Format specifier was invalid."
                        : "Index (zero based) must be greater than or equal to zero and less than the size of the "
                          "argument list.");
  return rt::NewString(out);
}

}  // namespace corlib

namespace sys {

template <class T>
rt::Ref<rt::String> Number<T>::ToString(T value) {
  std::u16string out;
  corlib::FormatObject(rt::BoxValue(value), {}, out);
  return rt::NewString(out);
}

template <class T>
rt::Ref<rt::String> Number<T>::ToString(T value, rt::Ref<rt::String> format) {
  std::u16string out;
  if (!corlib::FormatObject(rt::BoxValue(value), format ? format->View() : std::u16string_view(), out))
    corlib::ThrowFormat("Format specifier was invalid.");
  return rt::NewString(out);
}

namespace {

template <class T>
corlib::ParseStatus ParseText(std::u16string_view text, T& result) {
  using corlib::ParseStatus;
  if constexpr (std::is_floating_point_v<T>) {
    double d = 0;
    const ParseStatus st = corlib::ParseDouble(text, &d);
    if (st != ParseStatus::Ok) return st;
    if (std::is_same_v<T, float> && std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
      return ParseStatus::Overflow;
    result = T(d);
    return st;
  } else if constexpr (std::is_signed_v<T>) {
    int64_t v = 0;
    const ParseStatus st = corlib::ParseInteger(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &v);
    if (st == ParseStatus::Ok) result = T(v);
    return st;
  } else {
    uint64_t v = 0;
    const ParseStatus st = corlib::ParseUnsigned(text, std::numeric_limits<T>::max(), &v);
    if (st == ParseStatus::Ok) result = T(v);
    return st;
  }
}

}  // namespace

template <class T>
T Number<T>::Parse(rt::Ref<rt::String> text) {
  if (!text) corlib::ThrowArgumentNull("s");
  T result{};
  switch (ParseText<T>(text->View(), result)) {
    case corlib::ParseStatus::Ok: return result;
    case corlib::ParseStatus::Format: corlib::ThrowFormat("Input string was not in the correct format.");
    case corlib::ParseStatus::Overflow: corlib::ThrowOverflow("Value was either too large or too small for the type.");
  }
  return result;
}

template <class T>
bool Number<T>::TryParse(rt::Ref<rt::String> text, T& result) {
  result = T{};
  if (!text) return false;
  T v{};
  if (ParseText<T>(text->View(), v) != corlib::ParseStatus::Ok) return false;
  result = v;
  return true;
}

template struct Number<int8_t>;
template struct Number<uint8_t>;
template struct Number<int16_t>;
template struct Number<uint16_t>;
template struct Number<int32_t>;
template struct Number<uint32_t>;
template struct Number<int64_t>;
template struct Number<uint64_t>;
template struct Number<float>;
template struct Number<double>;

}  // namespace sys
