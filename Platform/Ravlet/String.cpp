// Managed strings and the UTF-8 / UTF-16 conversions.

#include "Platform/Ravlet/String.h"

#include <cstring>
#include <map>

#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Runtime_local.h"
#include "Services/Utility/UnicodeConversion.h"

namespace rt {

Object* AllocSized(const ClassRecord* klass, size_t bytes);

static_assert(sizeof(char16_t) == 2);
// Twenty bytes come before the units and one extra unit ends them, so 3 units take 20 + 4 * 2 = 28
// bytes. An empty string needs only 22, which padding can make less than the C++ type, hence the
// lower bound.
size_t StringBytes(int32_t length)
{
    size_t bytes = 20 + (static_cast<size_t>(length) + 1) * sizeof(char16_t);
    return bytes < sizeof(String) ? sizeof(String) : bytes;
}

String* AllocString(int32_t length)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // StringBytes and the copies into chars_ rely on these two offsets. The checks sit inside this
    // function because it is a friend of String and the fields are private.
    static_assert(offsetof(String, length_) == 16, "string length at byte 16");
    static_assert(offsetof(String, chars_) == 20, "string units at byte 20");
#pragma GCC diagnostic pop
    if (length < 0)
        ThrowNew<sys::OverflowException>("Negative string length");
    auto* s = static_cast<String*>(AllocSized(String::StaticClass(), StringBytes(length)));
    // No unit is written here, so the zeros the header promises, the ending one included, come
    // from the allocation itself.
    s->length_ = length;
    return s;
}

String* NewString(std::u16string_view units)
{
    // Checked before the cast to int32_t: 0x80000000 units would turn negative there and raise the
    // wrong exception in AllocString.
    if (units.size() > 0x7fffffffu)
        ThrowNew<sys::OutOfMemoryException>("String too long");
    String* s = AllocString(static_cast<int32_t>(units.size()));
    // An empty view may carry a null pointer, which memcpy must not get even for zero bytes.
    if (!units.empty())
        std::memcpy(s->MutableChars(), units.data(), units.size() * sizeof(char16_t));
    return s;
}

String* NewStringUtf8(const char* text)
{
    if (text == nullptr)
        return nullptr;
    return NewString(Utf8ToUtf16(text));
}

String* NewStringUtf8Len(const char* bytes, int32_t byteCount)
{
    // Null or a count of zero or less gives an empty string, not null as in NewStringUtf8(const
    // char*). A negative count would otherwise become a huge size_t.
    if (bytes == nullptr || byteCount <= 0)
        return NewString(u"");
    return NewString(Utf8ToUtf16(std::string_view(bytes, static_cast<size_t>(byteCount))));
}

String* NewStringUtf8(std::string_view text)
{
    return NewString(Utf8ToUtf16(text));
}

std::string StringToUtf8(const String* s)
{
    if (s == nullptr)
        return {};
    return Utf16ToUtf8(s->View());
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    // At most three bytes per unit: a pair of units makes four.
    std::string out(units.size() * 3, '\0');
    const auto* source = reinterpret_cast<const uint16_t*>(units.data());
    auto* begin = reinterpret_cast<uint8_t*>(out.data());
    uint8_t* target = begin;
    ConvertUTF16toUTF8(&source, source + units.size(), &target, begin + out.size(), true);
    // Cuts the buffer to what was written: U+0041 U+00E9 reserves 6 bytes and keeps 1 + 2 = 3.
    out.resize(static_cast<size_t>(target - begin));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    size_t i = 0;
    while (i < n)
    {
        unsigned char b = p[i];
        uint32_t c = 0;
        size_t len = 0;
        uint32_t min = 0;
        if (b < 0x80)
        {
            c = b;
            len = 1;
        }
        else if ((b & 0xE0) == 0xC0)
        {
            c = b & 0x1F;
            len = 2;
            min = 0x80;
        }
        else if ((b & 0xF0) == 0xE0)
        {
            c = b & 0x0F;
            len = 3;
            min = 0x800;
        }
        else if ((b & 0xF8) == 0xF0)
        {
            c = b & 0x07;
            len = 4;
            min = 0x10000;
        }
        // A length of 0 marks a byte that cannot start a sequence, such as a stray 0x82. The
        // bounds test comes first so that a sequence cut off at the end is not read past it.
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (p[i + k] & 0x3F);
        }
        // The minimum refuses overlong forms: C0 80 decodes to 0, which is below 0x80.
        if (ok && (c < min || c > 0x10FFFF))
            ok = false;
        if (!ok)
        {
            // Only one byte is skipped, so decoding resumes at the very next one: E2 82 41 gives
            // U+FFFD twice and then U+0041.
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000)
        {
            // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
        {
            out += static_cast<char16_t>(c); // an encoded lone surrogate comes back as itself
        }
        i += len;
    }
    return out;
}

bool StringEquals(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return a->View() == b->View();
}

String* InternString(std::u16string_view units)
{
    static auto* mutex = new Mutex();
    static auto* table = new std::map<std::u16string, String*, std::less<>>();
    // Held over lookup and insertion, so two threads asking for the same new text cannot each
    // create an object.
    ScopedMutexLock lock(*mutex);
    auto it = table->find(units);
    if (it != table->end())
        return it->second;
    // Uncollectable: the table lives in memory the collector does not scan.
    auto* s = static_cast<String*>(AllocObjectUncollectableSized(String::StaticClass(), StringBytes(static_cast<int32_t>(units.size()))));
    s->length_ = static_cast<int32_t>(units.size());
    if (!units.empty())
        std::memcpy(s->chars_, units.data(), units.size() * sizeof(char16_t));
    table->emplace(std::u16string(units), s);
    return s;
}

bool String::Equals(Object* other)
{
    if (other == nullptr || other->klass_ != klass_)
        return false;
    return StringEquals(this, static_cast<String*>(other));
}

int32_t String::GetHashCode()
{
    // FNV-1a over the units: equal strings hash equally, whatever their address.
    uint32_t h = 2166136261u;
    for (char16_t u : View())
    {
        // Each unit is hashed as two bytes, the low one first; an empty string keeps the starting
        // value.
        h = (h ^ (u & 0xFF)) * 16777619u;
        h = (h ^ (u >> 8)) * 16777619u;
    }
    return static_cast<int32_t>(h);
}

}  // namespace rt
