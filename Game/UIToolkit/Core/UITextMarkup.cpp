// Inline markup of label texts and the colour codes of its tags.
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITextLayout.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Ravlet/Register.h"

#include <iterator>
#include <string>
#include <string_view>

// Reads the bracketed tags inside a text and writes colours back out as tag digits. ParseTag
// recognises one tag at an index, moves the index past it and updates the caller's styles, script
// mode and colour stack; on failure it returns false and leaves the index alone. SkipTag and
// StripSymbols run on that same parser, so the characters stripped are exactly the tags it
// accepts. The alpha tag differs from the others in that its result goes into the shared
// markupAlpha, not into an argument.
OLX_DEFINE_CLASS(UITextLayout, "", rt::kGameImageName);

namespace
{
using Color = OlvexEngine::Color;

// The index of the tag in a table of whole tags (ordinal), or -1.
template <size_t N>
int32_t FindTag(const char* const (&table)[N], std::u16string_view candidate)
{
    for (size_t i = 0; i < N; ++i)
    {
        std::string_view tag = table[i];
        // Comparing lengths first keeps candidate[k] in range below. The match is case-sensitive,
        // so [B] is not found where the table holds [b]. Widening each char is enough because the
        // tags are plain ASCII.
        if (tag.size() != candidate.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < tag.size() && same; ++k)
            same = char16_t(tag[k]) == candidate[k];
        if (same)
            return int32_t(i);
    }
    return -1;
}

// Turns two hex characters into a value from 0 to 1: "80" gives 16 * 8 + 0 = 128, then 128 / 255,
// about 0.502. Neither bounds nor digits are checked here, so the caller must guarantee two
// readable characters.
float HexPair(const char16_t* chars)
{
    constexpr float kByte = 1.0f / 255.0f;
    return float(16 * UIMathUtil::HexDigitValue(chars[0]) + UIMathUtil::HexDigitValue(chars[1])) * kByte;
}

// The tag's digits as the encoder would write them: upper case.
bool SameDigits(rt::String* encoded, const char16_t* digits)
{
    // The loop runs over the encoder's output, so digits must point at no fewer characters than
    // that; ParseTag checks the text length before it calls.
    for (int32_t k = 0; k < encoded->Length(); ++k)
    {
        char16_t ch = digits[k];
        if (ch >= u'a' && ch <= u'z')
            ch = char16_t(ch - u'a' + u'A');
        if (encoded->Chars()[k] != ch)
            return false;
    }
    return true;
}

// Blends from transparentBlack towards c by c's own alpha, so alpha 1 would give c back unchanged;
// ParseTag skips the call in that case.
Color Premultiplied(Color c)
{
    return Color::Lerp(UITextLayout::transparentBlack, c, c.a);
}
} // namespace

// Tries the tag forms from shortest to longest, with each length check placed before the reads it
// covers; moving a form up past its check could read beyond the text. A null stack is allowed:
// colour tags are then consumed without being recorded.
bool UITextLayout::ParseTag(rt::String* text, int32_t& i, ColorStack* stack, bool premultiply, int32_t& scriptMode,
                            bool& bold, bool& italic, bool& underline, bool& strike, bool& rawColor)
{
    namespace T = UIToolkitTexts;
    if (text == nullptr)
        rt::ThrowNullReference();
    const int32_t length = text->Length();
    const char16_t* s = text->Chars();
    // The order must match kStyleOn and kStyleOff, because the index FindTag returns picks the
    // flag to write. The assertion below compares only the sizes, not the order.
    bool* const styles[] = {&bold, &italic, &underline, &strike, &rawColor};
    static_assert(std::size(T::kStyleOn) == std::size(styles) && std::size(T::kStyleOff) == std::size(styles));

    if (length < i + 3 || s[i] != u'[')
        return false;
    if (s[i + 2] == u']')
    {
        if (s[i + 1] == u'-')
        {
            // The base colour at the bottom of the stack is never popped.
            if (stack != nullptr && stack->Count() > 1)
                stack->RemoveAt(stack->Count() - 1);
            i += 3;
            return true;
        }
        const int32_t on = FindTag(T::kStyleOn, std::u16string_view(s + i, 3));
        if (on >= 0)
        {
            *styles[on] = true;
            i += 3;
            return true;
        }
    }
    if (length < i + 4)
        return false;
    if (s[i + 3] == u']')
    {
        const int32_t off = FindTag(T::kStyleOff, std::u16string_view(s + i, 4));
        if (off >= 0)
        {
            *styles[off] = false;
            i += 4;
            return true;
        }
        // A slash is no hex digit, so closing style tags cannot be taken for an alpha. [80] sets
        // markupAlpha to 128 / 255 and leaves the colour stack as it was.
        if (IsHexDigit(s[i + 1]) && IsHexDigit(s[i + 2]))
        {
            markupAlpha = HexPair(s + i + 1);
            i += 4;
            return true;
        }
    }
    if (length < i + 5)
        return false;
    if (s[i + 4] == u']')
    {
        static constexpr int32_t kScriptOnModes[] = {Subscript, Superscript};
        static_assert(std::size(kScriptOnModes) == std::size(T::kScriptOn));
        const int32_t on = FindTag(T::kScriptOn, std::u16string_view(s + i, 5));
        if (on >= 0)
        {
            scriptMode = kScriptOnModes[on];
            i += 5;
            return true;
        }
    }
    if (length < i + 6)
        return false;
    if (s[i + 5] == u']')
    {
        // Closing subscript and superscript return to normal; the closing link marker does nothing.
        static_assert(std::size(T::kScriptOff) == 3);
        const int32_t off = FindTag(T::kScriptOff, std::u16string_view(s + i, 6));
        if (off >= 0)
        {
            if (off < 2)
                scriptMode = NormalScript;
            i += 6;
            return true;
        }
    }
    if (std::u16string_view(s + i + 1, 4) == std::u16string_view(T::kLinkStart))
    {
        // The link target is not interpreted: everything up to the closing bracket is the tag.
        int32_t close = i + 4;
        // When no closing bracket follows, the rest of the text counts as the tag and i ends at
        // length.
        while (close < length && s[close] != u']')
            ++close;
        i = close < length ? close + 1 : length;
        return true;
    }
    if (length < i + 8)
        return false;
    if (s[i + 7] == u']')
    {
        Color c = ParseColorRGB(text, i + 1);
        // Encoding the parsed colour again is the digit check: a character that is no hex digit
        // cannot equal the encoder's output, so such a bracket is not a colour tag and stays text.
        if (!SameDigits(EncodeColorRGB(c).get(), s + i + 1))
            return false;
        if (stack != nullptr)
        {
            // Six digits carry no alpha, so the new colour takes that of the colour it covers, or
            // 1 on an empty stack.
            c.a = stack->Count() > 0 ? stack->Last().a : 1.0f;
            if (premultiply && c.a != 1.0f)
                c = Premultiplied(c);
            stack->Add(c);
        }
        i += 8;
        return true;
    }
    if (length < i + 10 || s[i + 9] != u']')
        return false;
    Color c = ParseColorRGBA(text, i + 1);
    if (!SameDigits(EncodeColorRGBA(c).get(), s + i + 1))
        return false;
    if (stack != nullptr)
    {
        if (premultiply && c.a != 1.0f)
            c = Premultiplied(c);
        stack->Add(c);
    }
    i += 10;
    return true;
}

// Runs ParseTag with throwaway outputs and no stack, so the caller only learns whether a tag
// starts at index and where it ends.
bool UITextLayout::SkipTag(rt::String* text, int32_t& index)
{
    int32_t scriptMode = 0;
    bool bold = false, italic = false, underline = false, strike = false, rawColor = false;
    return ParseTag(text, index, nullptr, false, scriptMode, bold, italic, underline, strike, rawColor);
}

// Copies everything that is not a tag. "a[b]c[x" becomes "ac[x": the style tag is dropped, while
// the last bracket opens no tag and is kept. Null gives null.
rt::Ref<rt::String> UITextLayout::StripSymbols(rt::String* text)
{
    if (text == nullptr)
        return nullptr;
    std::u16string kept;
    int32_t i = 0;
    const int32_t length = text->Length();
    while (i < length)
    {
        int32_t end = i;
        if (text->Chars()[i] == u'[' && SkipTag(text, end))
        {
            i = end;
            continue;
        }
        kept += text->Chars()[i];
        ++i;
    }
    return rt::NewString(kept);
}

bool UITextLayout::IsHexDigit(char16_t ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

namespace
{
// The colour of `digits` hexadecimal characters (6 or 8) at the offset; alpha 1 for six.
Color ReadColor(rt::String* text, int32_t offset, int32_t digits)
{
    if (text == nullptr)
        rt::ThrowNullReference();
    // Subtracting from the length, and not adding to the offset, keeps a huge offset from
    // overflowing the test.
    if (offset < 0 || offset > text->Length() - digits)
        rt::ThrowIndexOutOfRange();
    const char16_t* s = text->Chars() + offset;
    return Color(HexPair(s), HexPair(s + 2), HexPair(s + 4), digits == 8 ? HexPair(s + 6) : 1.0f);
}
} // namespace

OlvexEngine::Color UITextLayout::ParseColorRGB(rt::String* text, int32_t offset)
{
    return ReadColor(text, offset, 6);
}

OlvexEngine::Color UITextLayout::ParseColorRGBA(rt::String* text, int32_t offset)
{
    return ReadColor(text, offset, 8);
}

float UITextLayout::ReadAlphaHex(rt::String* text, int32_t index)
{
    if (text == nullptr)
        rt::ThrowNullReference();
    // The digits sit at index + 1 and index + 2, with index on the opening bracket. That is why -1
    // is valid: it reads the first two characters of a text without a bracket.
    if (index < -1 || index + 3 > text->Length())
        rt::ThrowIndexOutOfRange();
    const float value = HexPair(text->Chars() + index + 1);
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

rt::Ref<rt::String> UITextLayout::EncodeColorRGB(Color c)
{
    // Alpha is the lowest byte, so shifting by 8 drops it. The unsigned cast keeps the sign bit
    // from spreading: 0xFF800040 becomes 0x00FF8000, not 0xFFFF8000.
    return UIMathUtil::RgbToHex(int32_t(uint32_t(UIMathUtil::PackColor(c)) >> 8));
}

rt::Ref<rt::String> UITextLayout::EncodeColorRGBA(Color c)
{
    return UIMathUtil::WordToHex(UIMathUtil::PackColor(c));
}

rt::Ref<rt::String> UITextLayout::EncodeAlphaHex(float alpha)
{
    // An alpha of 0.2 gives 51, which is 33 in hex. The clamp afterwards keeps values outside 0 to
    // 1 within one byte.
    int32_t value = UIMathUtil::RoundEven(alpha * 255.0f);
    value = value < 0 ? 0 : (value > 255 ? 255 : value);
    return UIMathUtil::ByteToHex(value);
}

// Pure red around "Hi" gives "[FF0000]Hi[-]". The alpha of c is not written, so when parsed the
// text takes the alpha of the surrounding colour, and the closing tag returns to that colour.
rt::Ref<rt::String> UITextLayout::WrapWithColor(rt::String* text, Color c)
{
    std::string wrapped = UIToolkitTexts::kColorOpen;
    wrapped += rt::StringToUtf8(EncodeColorRGB(c).get());
    wrapped += UIToolkitTexts::kColorClose;
    wrapped += rt::StringToUtf8(text);
    wrapped += UIToolkitTexts::kColorPop;
    return rt::NewStringUtf8(wrapped);
}
