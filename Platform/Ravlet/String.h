#pragma once
// Managed strings: immutable UTF-16 text.
//
// Layout: header (16 bytes), length in UTF-16 units (int32, byte 16), the units (byte 20),
// then one 0 unit that is not counted. Strings hold no references and are allocated pointer-free.
// Conversions follow the engine's rules exactly: UTF-16 to UTF-8 turns a high+low surrogate pair
// into one 4-byte sequence and writes every other unit, a lone surrogate included, as the 1-3 byte
// sequence of its own value (no replacement, no error). UTF-8 to UTF-16 decodes such sequences
// back (so lone surrogates round-trip, which the engine's strict UTF-8 reader refuses); bytes that
// form no sequence become U+FFFD rather than emptying the whole text.
// Threads: any attached thread.

#include <string>
#include <string_view>

#include "Platform/Ravlet/Object.h"

namespace rt {

class String final : public Object
{
public:
    using Super = Object;
    using Self = String;
    static const ClassRecord* StaticClass();

    int32_t Length() const { return length_; }
    const char16_t* Chars() const { return chars_; }
    char16_t* MutableChars() { return chars_; } // only while the creator fills a new string
    std::u16string_view View() const { return {chars_, static_cast<size_t>(length_)}; }

    bool Equals(Object* other) override;
    int32_t GetHashCode() override;
    String* ToString() override { return this; }

private:
    String() = default;
    friend struct Access;
    friend String* AllocString(int32_t length);
    friend String* InternString(std::u16string_view units);

    int32_t length_;
    char16_t chars_[1];
};

// A string of that many units, all 0 (callers fill it before anyone else sees it).
// A negative length raises OverflowException.
String* AllocString(int32_t length);
String* NewString(std::u16string_view units);
String* NewStringUtf8(const char* text); // null gives null
String* NewStringUtf8Len(const char* bytes, int32_t byteCount);
String* NewStringUtf8(std::string_view text);
std::string StringToUtf8(const String* s); // null gives ""
inline std::string StringToUtf8(const Ref<String>& s) { return StringToUtf8(s.get()); }
std::string Utf16ToUtf8(std::u16string_view units);
std::u16string Utf8ToUtf16(std::string_view bytes);

bool StringEquals(const String* a, const String* b); // ordinal; two nulls are equal

// The one string object for that text: the same text always gives the same object, which is
// never collected.
String* InternString(std::u16string_view units);

template <size_t N>
struct StringLiteral
{
    char16_t units[N];
    constexpr StringLiteral(const char16_t (&text)[N])
    {
        for (size_t i = 0; i < N; ++i)
            units[i] = text[i];
    }
};

// u"text"_s: an interned managed string, looked up once per literal.
namespace literals {
template <StringLiteral S>
String* operator""_s()
{
    static String* const interned = InternString(std::u16string_view(S.units, sizeof(S.units) / sizeof(char16_t) - 1));
    return interned;
}
}  // namespace literals

}  // namespace rt

namespace sys {
using String = rt::String;
}
