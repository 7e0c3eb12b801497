/*
 * Runs tables of inputs through the colour packing, colour parsing and half-float conversion and
 * compares the results exactly, since each one is an integer, a flag or a packed colour. Outputs
 * that a function fills through a pointer are mostly preset to values no case expects, so a
 * skipped write shows up. The two bit helpers serve the half-float table, which needs a float
 * lying just below a round value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Services/Math/Color.h"

namespace
{
// memcpy reads the representation without breaking the aliasing rules, as a pointer cast would.
std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
// Inverse of Bits. For a positive finite float, subtracting 1 from its bits gives the next smaller
// float.
float FromBits(std::uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}
}  // namespace

TEST(ColorPacking, ChannelConversionTable)
{
    // The cases separate rounding from truncation: 0.498 · 255 = 126.99 must give 127, and 0.5 ·
    // 255 = 127.5 must give 128. NaN maps to 0, not to an arbitrary cast result.
    struct Case
    {
        float value;
        std::uint8_t expected;
    } cases[] = {
        {-0.5f, 0},   {0.0f, 0},     {0.5f, 128}, {1.0f, 255},  {2.0f, 255},
        {1.0f / 255.0f, 1}, {0.498f, 127}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255}, {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases)
    {
        // The value goes through each channel in turn so a mix-up of channels shows.
        for (int channel = 0; channel < 4; ++channel)
        {
            // Indexing from r relies on the four floats lying next to each other in the order r,
            // g, b, a.
            ColorRGBA in(0.0f, 0.0f, 0.0f, 0.0f);
            (&in.r)[channel] = c.value;
            PackedColor32 out(9, 9, 9, 9);
            ColorRGBA::ToPacked32(&out, &in);
            const std::uint8_t bytes[4] = {out.r, out.g, out.b, out.a};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(bytes[k], k == channel ? c.expected : 0) << "value " << c.value << " channel " << channel;
        }
    }
}

TEST(ColorPacking, WordLayoutIsLittleEndianRGBA)
{
    const PackedColor32 c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.GetWord(), 0x44332211u);
    PackedColor32 back;
    // The lowest byte is r, so 0x80FF0001 splits into r = 01, g = 00, b = FF, a = 80.
    back.SetWord(0x80FF0001u);
    EXPECT_EQ(back, PackedColor32(0x01, 0x00, 0xFF, 0x80));
}

TEST(ColorText, ParseTable)
{
    struct Case
    {
        const char* text;
        bool ok;
        PackedColor32 expected;
    } cases[] = {
        {"#f00", true, {255, 0, 0, 255}},
        {"#F008", true, {255, 0, 0, 0x88}},
        {"#12ab34", true, {0x12, 0xAB, 0x34, 255}},
        {"#FF000080", true, {255, 0, 0, 128}},
        {"#12345", false, {255, 255, 255, 255}},      // length 6
        {"#1234567", false, {255, 255, 255, 255}},    // length 8
        {"#123456789", false, {255, 255, 255, 255}},  // longer than 9
        {"#", false, {255, 255, 255, 255}},
        {"#12", false, {255, 255, 255, 255}},
        {"#GG0000", false, {255, 255, 255, 255}},
        {"#12 456", false, {255, 255, 255, 255}},
        {"RED", true, {255, 0, 0, 255}},
        {"red", true, {255, 0, 0, 255}},
        {"LightBlue", true, {173, 216, 230, 255}},
        {"aqua", true, {0, 255, 255, 255}},
        {"cyan", true, {0, 255, 255, 255}},
        {"magenta", true, {255, 0, 255, 255}},
        {"darkblue", true, {0, 0, 160, 255}},
        {"grey", true, {128, 128, 128, 255}},
        {"gray", false, {255, 255, 255, 255}},
        {"re", false, {255, 255, 255, 255}},
        {"redd", false, {255, 255, 255, 255}},
        {"", false, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        // A failed parse still writes opaque white, so the odd start value must be gone in every
        // case.
        PackedColor32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseColorString(c.text, &out), c.ok) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
    // A name followed by a NUL byte is not the name.
    PackedColor32 out;
    EXPECT_FALSE(ParseColorString(std::string("red\0", 4), &out));
}

TEST(HalfFloat, ConversionTable)
{
    struct Case
    {
        const char* name;
        float value;
        std::uint16_t expected;
    } cases[] = {
        {"one", 1.0f, 0x3C00},
        {"minus two", -2.0f, 0xC000},
        {"65536 overflows", 65536.0f, 0x7C00},
        {"largest half", 65504.0f, 0x7BFF},
        {"2^-24 smallest denormal", std::ldexp(1.0f, -24), 0x0001},
        {"2^-14 smallest normal", std::ldexp(1.0f, -14), 0x0400},
        {"2^-15 denormal", std::ldexp(1.0f, -15), 0x0200},
        {"2^-25 underflows", std::ldexp(1.0f, -25), 0x0000},
        {"minus zero", -0.0f, 0x8000},
        {"truncated below 1+2^-10", FromBits(Bits(1.0f + std::ldexp(1.0f, -10)) - 1), 0x3C00},
        {"1+2^-10", 1.0f + std::ldexp(1.0f, -10), 0x3C01},
        {"infinity", std::numeric_limits<float>::infinity(), 0x7C00},
        {"minus infinity", -std::numeric_limits<float>::infinity(), 0xFC00},
    };
    // The braces zero the flag, and Init must run before the table is used for a conversion.
    FloatToHalfTable table{};
    EXPECT_EQ(table.initialised, 0);
    FloatToHalfTable::Init(&table);
    EXPECT_EQ(table.initialised, 1);
    for (const Case& c : cases)
    {
        EXPECT_EQ(FloatToHalf(table, c.value), c.expected) << c.name;
        EXPECT_EQ(FloatToHalf(c.value), c.expected) << c.name;
    }
    // NaN keeps its top mantissa bits, so it stays a NaN.
    const std::uint16_t nan = FloatToHalf(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    // An empty mantissa under a full exponent would be infinity, 0x7C00, so one bit has to survive
    // the narrowing.
    EXPECT_NE(nan & 0x03FF, 0);
}
