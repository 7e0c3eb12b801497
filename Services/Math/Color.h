#pragma once
// Colours: float ColorRGBA, packed 8-bit PackedColor32, colour text, and the
// float-to-half conversion. Pure functions; only ParseColorString can fail.

#include <cstdint>
#include <cstring>
#include <string>

#include "Services/Math/Vector.h"

// Four bytes in memory order r, g, b, a: the little-endian word is a·2^24 + b·2^16 + g·2^8 + r.
struct PackedColor32
{
    std::uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr PackedColor32() = default;
    constexpr PackedColor32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}

    // The four bytes as one native word (memory order kept).
    std::uint32_t GetWord() const
    {
        std::uint32_t word;
        std::memcpy(&word, this, 4);
        return word;
    }
    void SetWord(std::uint32_t word) { std::memcpy(this, &word, 4); }

    // Stored as one "unsigned int" whose bytes are r, g, b, a in every file: a reader
    // that byte-reversed the word on the way in reverses it back.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        std::uint32_t word = GetWord();
        transfer.Transfer(word, "rgba", kMathFieldMetaFlags);
        if (transfer.IsReading())
        {
            if (transfer.NeedsByteSwap())
                word = __builtin_bswap32(word);
            SetWord(word);
        }
    }

    friend bool operator==(const PackedColor32&, const PackedColor32&) = default;
};

static_assert(sizeof(PackedColor32) == 4);

struct ColorRGBA
{
    // The flag a type tree stores on the node of a float colour field.
    static constexpr std::uint32_t kColorNodeMetaFlag = 0x200000;

    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    constexpr ColorRGBA() = default;
    constexpr ColorRGBA(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    // Per channel: negatives become 0, above 1 gives 255, else trunc(v·255 + 0.5); NaN gives 0.
    static void ToPacked32(PackedColor32* out, const ColorRGBA* in);

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Type trees mark a float colour's own node; no stream form changes.
        if constexpr (requires { transfer.AddCurrentMetaFlags(kColorNodeMetaFlag); })
            transfer.AddCurrentMetaFlags(kColorNodeMetaFlag);
        TransferFloatFields(transfer, {{r, "r"}, {g, "g"}, {b, "b"}, {a, "a"}});
    }

    friend bool operator==(const ColorRGBA&, const ColorRGBA&) = default;
};

static_assert(sizeof(ColorRGBA) == 16);

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or one of the named colours (ASCII case-insensitive).
// out is opaque white first and stays so when the text is not understood (false).
bool ParseColorString(const std::string& text, PackedColor32* out);

// Lookup table of the float-to-half conversion, indexed by the float's biased exponent.
struct FloatToHalfTable
{
    std::uint16_t base[256];
    std::uint8_t shift[256];
    std::uint8_t initialised;

    static void Init(FloatToHalfTable* t);
};

// Truncating conversion (mantissa bits below the kept ones are dropped) through t.
std::uint16_t FloatToHalf(const FloatToHalfTable& t, float f);
// The same through the process-wide table, filled on first use.
std::uint16_t FloatToHalf(float f);
