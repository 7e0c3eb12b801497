/*
 * Converts between UTF-8 and UTF-16 one character at a time, through a 32-bit code point. Both
 * converters work on local cursors and write them back on every exit, so the caller's pointers
 * show how far conversion got, with the source left at the start of a character that could not be
 * converted. The two bool wrappers run them in lenient mode over whole buffers and turn the
 * cursors into counts. IsLegalUTF8 must accept a sequence before its bytes are combined.
 */
#include "Services/Utility/UnicodeConversion.h"

#include <cstddef>

namespace
{
// The tables of the Unicode consortium's reference conversion code.
constexpr uint8_t TrailingBytesForUTF8(uint8_t first)
{
    // A continuation byte (0x80 to 0xBF) also gives 0 here; IsLegalUTF8 then rejects it as a first
    // byte.
    return first < 0xC0 ? 0 : first < 0xE0 ? 1 : first < 0xF0 ? 2 : first < 0xF8 ? 3 : first < 0xFC ? 4 : 5;
}

// Indexed by the number of trailing bytes. Each entry is the sum that the marker bits of all bytes
// add up to when the bytes are accumulated in steps of 64, so one subtraction removes them all.
constexpr uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                          0x03C82080u, 0xFA082080u, 0x82082080u};
// Indexed by the whole length in bytes, unlike the offsets above, which are indexed by trailing
// bytes.
constexpr uint8_t kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

constexpr uint32_t kReplacementChar = 0xFFFD;
constexpr uint32_t kMaxBmp = 0xFFFF;
constexpr uint32_t kMaxUtf16 = 0x10FFFF;
constexpr uint32_t kHighSurrogateStart = 0xD800, kHighSurrogateEnd = 0xDBFF;
constexpr uint32_t kLowSurrogateStart = 0xDC00, kLowSurrogateEnd = 0xDFFF;
} // namespace

bool IsLegalUTF8(const uint8_t* s, int length)
{
    // Five- and six-byte forms, which TrailingBytesForUTF8 can still announce, are refused here.
    if (length < 1 || length > 4)
        return false;
    // Trailing bytes, from the last one.
    for (int i = length - 1; i >= 1; --i)
    {
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    }
    if (length >= 2)
    {
        const uint8_t second = s[1];
        // These first bytes narrow the range of the second. After 0xE0 and 0xF0, low values would
        // encode a character that fits a shorter form; after 0xED, high ones would give
        // surrogates; after 0xF4, they would pass U+10FFFF.
        switch (s[0])
        {
        case 0xE0: if (second < 0xA0) return false; break;
        case 0xED: if (second >= 0xA0) return false; break;
        case 0xF0: if (second < 0x90) return false; break;
        case 0xF4: if (second >= 0x90) return false; break;
        default: break;
        }
    }
    const uint8_t first = s[0];
    // 0xC0 and 0xC1 are excluded because they could only start two-byte forms of ASCII characters.
    return first <= 0x7F || (first >= 0xC2 && first <= 0xF4);
}

UnicodeConversionResult ConvertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                           uint16_t** targetStart, uint16_t* /*targetEnd*/, bool lenient)
{
    UnicodeConversionResult result = kConversionOK;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        const int extra = TrailingBytesForUTF8(*source);
        // A sequence needs extra + 1 bytes, so with one byte left and extra 1 the test is 1 >= 1
        // and conversion stops. It must come before IsLegalUTF8, which would otherwise read past
        // sourceEnd.
        if (extra >= sourceEnd - source)
        {
            result = kSourceExhausted;
            break;
        }
        // The lenient flag does not relax this check: a malformed sequence ends the conversion in
        // both modes.
        if (!IsLegalUTF8(source, extra + 1))
        {
            result = kSourceIllegal;
            break;
        }
        const uint8_t* sequenceStart = source;
        uint32_t ch = 0;
        for (int i = 0; i <= extra; ++i)
        {
            ch = ch * 64 + *source++;
        }
        // For the bytes C3 A9 the loop gives 0xC3 * 64 + 0xA9 = 12649; subtracting 0x3080 (12416)
        // leaves 233, which is U+00E9.
        ch -= kOffsetsFromUTF8[extra];

        if (ch <= kMaxBmp)
        {
            if (ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd)
            {
                if (!lenient)
                {
                    source = sequenceStart;
                    result = kSourceIllegal;
                    break;
                }
                *target++ = static_cast<uint16_t>(kReplacementChar);
            }
            else
                *target++ = static_cast<uint16_t>(ch);
        }
        else if (ch <= kMaxUtf16)
        {
            // The remaining 20 bits are split into two halves of 10. U+1F600 becomes 0xF600, whose
            // halves 0x3D and 0x200 give the units D83D and DE00.
            ch -= 0x10000;
            *target++ = static_cast<uint16_t>((ch >> 10) + kHighSurrogateStart);
            *target++ = static_cast<uint16_t>((ch & 0x3FF) + kLowSurrogateStart);
        }
        else
        {
            if (!lenient)
            {
                source = sequenceStart;
                result = kSourceIllegal;
                break;
            }
            *target++ = static_cast<uint16_t>(kReplacementChar);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UnicodeConversionResult ConvertUTF16toUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                                           uint8_t** targetStart, uint8_t* targetEnd, bool lenient)
{
    UnicodeConversionResult result = kConversionOK;
    const uint16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd)
    {
        const uint16_t* characterStart = source;
        uint32_t ch = *source++;
        if (ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd && source < sourceEnd)
        {
            const uint32_t low = *source;
            if (low >= kLowSurrogateStart && low <= kLowSurrogateEnd)
            {
                // Reverses the split made above: D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 =
                // 0x1F600.
                ch = ((ch - kHighSurrogateStart) << 10) + (low - kLowSurrogateStart) + 0x10000;
                ++source;
            }
            else if (!lenient)
            {
                source = characterStart;
                result = kSourceIllegal;
                break;
            }
        }
        else if (!lenient && ch >= kLowSurrogateStart && ch <= kLowSurrogateEnd)
        {
            source = characterStart;
            result = kSourceIllegal;
            break;
        }

        const int bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        // Checked before anything is written, so the output never ends in part of a character.
        // Going back to characterStart returns both units of a pair, and the caller can resume
        // with a new buffer.
        if (bytes > targetEnd - target)
        {
            source = characterStart;
            result = kTargetExhausted;
            break;
        }
        // The bytes are written from last to first, as each step takes the low six bits of ch.
        // U+20AC gives AC, then 82, then E2. The cursor ends on the first byte, which is why it is
        // advanced again after the switch.
        target += bytes;
        switch (bytes)
        {
        case 4: *--target = static_cast<uint8_t>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
        case 3: *--target = static_cast<uint8_t>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
        case 2: *--target = static_cast<uint8_t>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
        case 1: *--target = static_cast<uint8_t>(ch | kFirstByteMark[bytes]); break;
        default: break;
        }
        target += bytes;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool UTF8ToUTF16(const char* text, int length, uint16_t* out, unsigned* outCount)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    uint16_t* target = out;
    const UnicodeConversionResult result = ConvertUTF8toUTF16(&source, source + length, &target, out + length, true);
    // Only illegal input counts as failure; kSourceExhausted passes as success with the units
    // written so far. After a failure, out may already hold units from before the bad sequence.
    if (result == kSourceIllegal)
    {
        *outCount = 0;
        return false;
    }
    *outCount = static_cast<unsigned>(target - out);
    return true;
}

bool UTF16ToUTF8(const uint16_t* text, int count, char* out, int* outLength)
{
    const uint16_t* source = text;
    uint8_t* target = reinterpret_cast<uint8_t*>(out);
    // One unit gives at most three bytes and a pair gives four, so a limit of 4 * count is never
    // reached.
    const UnicodeConversionResult result =
        ConvertUTF16toUTF8(&source, text + count, &target, target + 4 * static_cast<size_t>(count), true);
    if (result == kSourceIllegal)
    {
        *outLength = 0;
        return false;
    }
    *outLength = static_cast<int>(target - reinterpret_cast<uint8_t*>(out));
    return true;
}
