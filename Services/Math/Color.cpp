/*
 * Converts colours and floats to compact forms: float channels to bytes, "#" hex strings or colour
 * names to packed colours, and floats to 16-bit halves. The half conversion looks up a base and a
 * shift by the float's exponent byte, so the table must be filled before it is used; the overload
 * without a table argument builds its own on first use.
 */
#include "Services/Math/Color.h"

#include <cmath>

namespace
{
// Rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. NaN passes both range comparisons and has to
// be caught before the cast, because converting it to int is undefined.
std::uint8_t PackChannel(float v)
{
    if (v < 0.0f)
        v = 0.0f;
    if (v > 1.0f)
        return 255;
    if (std::isnan(v))
        return 0;
    return static_cast<std::uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names must be lower case, since EqualsIgnoringCase lowers the text but not the name.
struct NamedColor
{
    const char* name;
    PackedColor32 color;
};

// Searched in this order; the first equal name wins.
constexpr NamedColor kNamedColors[] = {
    {"red", {255, 0, 0, 255}},         {"cyan", {0, 255, 255, 255}},       {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},    {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},    {"lime", {0, 255, 0, 255}},         {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}},   {"silver", {192, 192, 192, 255}},   {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},         {"orange", {255, 165, 0, 255}},     {"brown", {165, 42, 42, 255}},
    {"maroon", {128, 0, 0, 255}},      {"green", {0, 128, 0, 255}},        {"olive", {128, 128, 0, 255}},
    {"navy", {0, 0, 128, 255}},        {"teal", {0, 128, 128, 255}},       {"aqua", {0, 255, 255, 255}},
    {"magenta", {255, 0, 255, 255}},
};
static_assert(sizeof(kNamedColors) / sizeof(kNamedColors[0]) == 22);

bool EqualsIgnoringCase(const std::string& text, const char* name)
{
    size_t i = 0;
    for (; name[i] != '\0'; ++i)
        if (i >= text.size() || ToLowerAscii(text[i]) != name[i])
            return false;
    return i == text.size();
}
}  // namespace

void ColorRGBA::ToPacked32(PackedColor32* out, const ColorRGBA* in)
{
    out->r = PackChannel(in->r);
    out->g = PackChannel(in->g);
    out->b = PackChannel(in->b);
    out->a = PackChannel(in->a);
}

// The output is set to opaque white first and stays so whenever false is returned.
bool ParseColorString(const std::string& text, PackedColor32* out)
{
    *out = PackedColor32(255, 255, 255, 255);
    if (!text.empty() && text[0] == '#')
    {
        const size_t length = text.size();
        // Bounds the digits to the eight the array holds.
        if (length > 9)
            return false;
        int digits[8];
        for (size_t i = 1; i < length; ++i)
            if ((digits[i - 1] = HexValue(text[i])) < 0)
                return false;
        std::uint8_t bytes[4] = {255, 255, 255, 255};
        int pairs;
        if (length == 4 || length == 5)
        {
            // Short forms: every digit is doubled.
            pairs = static_cast<int>(length) - 1;
            // "#f80" becomes 255, 136, 0, as digit 8 gives 8 * 16 + 8; without a fourth digit
            // alpha stays 255.
            for (int k = 0; k < pairs; ++k)
                bytes[k] = static_cast<std::uint8_t>(digits[k] * 16 + digits[k]);
        }
        else if (length == 7 || length == 9)
        {
            pairs = static_cast<int>(length - 1) / 2;
            for (int k = 0; k < pairs; ++k)
                bytes[k] = static_cast<std::uint8_t>(digits[2 * k] * 16 + digits[2 * k + 1]);
        }
        else
        {
            return false;
        }
        *out = PackedColor32(bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }
    for (const NamedColor& named : kNamedColors)
        if (EqualsIgnoringCase(text, named.name))
        {
            *out = named.color;
            return true;
        }
    return false;
}

// Indexed by the biased float exponent, with u the true one. A shift of 24 clears the whole 23-bit
// mantissa, and 13 keeps its top ten bits.
void FloatToHalfTable::Init(FloatToHalfTable* t)
{
    for (int e = 0; e < 256; ++e)
    {
        const int u = e - 127;
        if (e == 255)
        {
            t->base[e] = 0x7C00;  // infinity and NaN keep their top mantissa bits
            t->shift[e] = 13;
        }
        else if (u < -24)
        {
            t->base[e] = 0;
            t->shift[e] = 24;
        }
        else if (u <= -15)
        {
            // Subnormal halves have no implicit leading one, so the base carries it as a bit: u =
            // -15 gives 0x200 with shift 14, and u = -24 gives 1 with shift 23.
            t->base[e] = static_cast<std::uint16_t>(0x400 >> (-u - 14));
            t->shift[e] = static_cast<std::uint8_t>(-u - 1);
        }
        else if (u <= 15)
        {
            // 1.0 has u = 0 and gets base 15 << 10 = 0x3C00.
            t->base[e] = static_cast<std::uint16_t>((u + 15) << 10);
            t->shift[e] = 13;
        }
        else
        {
            // From 65536 (u = 16) upwards values become infinity.
            t->base[e] = 0x7C00;
            t->shift[e] = 24;
        }
    }
    t->initialised = 1;
}

// Base, sign and shifted mantissa occupy separate bits, so OR joins them: 1.5 gives 0x3C00 | 0x200
// = 0x3E00. Shifted-out bits are dropped without rounding, so 65535 becomes 0x7BFF, which is
// 65504.
std::uint16_t FloatToHalf(const FloatToHalfTable& t, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const std::uint32_t e = (bits >> 23) & 0xFF;
    return static_cast<std::uint16_t>(t.base[e] | ((bits >> 16) & 0x8000) | ((bits & 0x7FFFFF) >> t.shift[e]));
}

std::uint16_t FloatToHalf(float f)
{
    // A guarded static: filled exactly once even when several threads convert first.
    static const FloatToHalfTable table = [] {
        FloatToHalfTable t{};
        FloatToHalfTable::Init(&t);
        return t;
    }();
    return FloatToHalf(table, f);
}
