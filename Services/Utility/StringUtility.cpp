/*
 * Compares, folds, converts, joins, trims and splits text with free functions that keep no state
 * between calls. Case-insensitive comparison and lower-casing share one folding function, so they
 * agree on which letters match. The string-returning hex encoder wraps the raw-buffer one.
 * Functions taking a bare pointer do not test it for null, and the hex functions rely on the
 * caller for buffers that match count.
 */
#include "Services/Utility/StringUtility.h"

#include <cstdio>
#include <cstdlib>

namespace
{
inline unsigned char FoldAscii(unsigned char c)
{
    // Bytes of 0x80 and above fall outside the range and come back unchanged, which keeps
    // multi-byte UTF-8 sequences intact.
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline uint8_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'z')
        return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

constexpr char kHexDigits[] = "0123456789abcdef";
} // namespace

bool HasPrefix(const char* text, const char* prefix)
{
    for (; *prefix; ++prefix, ++text)
    {
        // A text shorter than the prefix fails here on its terminator, so the loop never reads
        // past its end. An empty prefix matches every text.
        if (*text != *prefix)
            return false;
    }
    return true;
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    // Testing only a for its end is enough: if b ends first, its 0 differs from a's byte and stops
    // the loop. "ab" against "abc" ends at 0 - 99 and gives -99.
    while (*pa && *pa == *pb)
    {
        ++pa;
        ++pb;
    }
    return int(*pa) - int(*pb);
}

int CompareIgnoreCase(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    while (*pa && FoldAscii(*pa) == FoldAscii(*pb))
    {
        ++pa;
        ++pb;
    }
    return int(FoldAscii(*pa)) - int(FoldAscii(*pb));
}

int CompareIgnoreCase(const std::string& a, const std::string& b)
{
    // Going through c_str() means that the comparison ends at the first NUL byte, even if a string
    // holds more after it.
    return CompareIgnoreCase(a.c_str(), b.c_str());
}

std::string AsciiToLowerCopy(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
    return out;
}

std::string ConcatToString(const char* a, const char* b)
{
    std::string out(a);
    out += b;
    return out;
}

std::string ConcatToString(const std::string& a, const char* b)
{
    return a + b;
}

TempLabelledString JoinWithSeparator(const std::string& a, const std::string& separator, const std::string& b)
{
    TempLabelledString out(a.c_str(), a.size());
    if (!a.empty() && !b.empty())
        out.append(separator.c_str(), separator.size());
    out.append(b.c_str(), b.size());
    return out;
}

std::string IntToString(int value)
{
    // The longest result, "-2147483648", needs 11 characters and a terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%i", value);
    return buffer;
}

int64_t StringToInt64(const char* text)
{
    // atol skips leading white space, takes an optional sign and stops at the first non-digit;
    // text without digits gives 0.
    return std::atol(text);
}

float StringToFloat(const char* text, int* consumed)
{
    // For "-12.5x" the sign becomes -1, the digits give 12, the fraction adds 5 * 0.1, and the
    // result is -12.5 with 5 characters consumed. Without digits the value is zero, and consumed
    // counts just a sign or a point, so a caller can't take a non-zero count as proof of a number.
    const char* p = text;
    double sign = 1.0;
    if (*p == '+' || *p == '-')
    {
        if (*p == '-')
            sign = -1.0;
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p++ - '0') * weight;
            weight *= 0.1;
        }
    }
    if (consumed)
        *consumed = static_cast<int>(p - text);
    return static_cast<float>(sign * value);
}

void HexToBytes(const char* hex, size_t count, uint8_t* out)
{
    // The first digit of each pair is the high half: "3f" becomes 3 << 4 | 15, which is 63.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(HexDigitValue(hex[2 * i]) << 4 | HexDigitValue(hex[2 * i + 1]));
}

void BytesToHex(const uint8_t* data, size_t count, char* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kHexDigits[data[i] >> 4];
        out[2 * i + 1] = kHexDigits[data[i] & 0xF];
    }
}

std::string BytesToHexString(const uint8_t* data, size_t count)
{
    // The string is sized up front because BytesToHex writes exactly 2 * count characters and no
    // terminator; std::string keeps its own.
    std::string out(2 * count, '\0');
    BytesToHex(data, count, out.data());
    return out;
}

std::string TrimCharacters(const std::string& text, const std::string& characters)
{
    const size_t first = text.find_first_not_of(characters);
    // No character outside the set exists, so the text is empty or would be trimmed away entirely.
    // The characters form a set, not a sequence to match.
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> SplitByCharacter(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        // The end of the text acts as a final separator, and testing it first avoids reading
        // text[length]. "a,,b" gives "a" and "b", since the empty piece fails i > start.
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

void SplitString(const std::string& text, char separator, std::vector<std::string>& out, int maxPieces)
{
    if (maxPieces == 1)
    {
        if (!text.empty())
            out.push_back(text);
        return;
    }
    int taken = 0;
    size_t start = 0;
    const size_t length = text.size();
    for (size_t i = 0; i <= length; ++i)
    {
        if (i != length && text[i] != separator)
            continue;
        if (i > start)
        {
            out.push_back(text.substr(start, i - start));
            ++taken;
        }
        start = i + 1;
        // Only non-empty pieces count towards the limit. With maxPieces 3, "a,b,c,d" gives "a",
        // "b" and then "c,d". The rest is taken verbatim, separators included: "a,,b" with 2 gives
        // "a" and ",b".
        if (maxPieces >= 2 && taken == maxPieces - 1)
        {
            // start can be length or length + 1 here, when the last piece ended at a final
            // separator or at the end of the text. The test avoids an empty piece and a substr
            // call beyond the end.
            if (start < length)
                out.push_back(text.substr(start));
            return;
        }
    }
}
