#pragma once
// The toolkit's text printer, one static record shared by every label. This much of it reads and
// writes the inline markup of label texts: colour push/pop tags of six or eight hexadecimal
// digits, a two-digit alpha tag, style switches, subscript and superscript, and link markers; and
// the colour codes those tags carry (uppercase hexadecimal RRGGBB / RRGGBBAA).
//
// A malformed tag is never an error: the parser answers false and the characters stay text.
// Threads: main thread only (the colour stack and `markupAlpha` are shared static state).
//
// Not here yet: the layout itself (settings, measuring, wrapping, alignment) and the geometry
// (glyph quads, caret and selection) need the engine's fonts and the kit's font and atlas classes;
// they come with those.

#include "Game/UIToolkit/FastList.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/MathTypes.h"

#include <cstdint>

class UITextLayout : public rt::Object
{
    OLX_CLASS(UITextLayout, rt::Object)
public:
    using Color = OlvexEngine::Color;
    using ColorStack = FastList<Color>;

    // Set by the alpha tag, read by printing (which starts it at 1).
    static inline float markupAlpha = 1.0f;
    // The start point of premultiplying interpolations.
    static constexpr Color transparentBlack{0.0f, 0.0f, 0.0f, 0.0f};

    // Script modes of the caller's style state.
    enum ScriptMode : int32_t
    {
        NormalScript = 0,
        Subscript = 1,
        Superscript = 2,
    };

    // Recognises one tag at `index` and applies it; `index` then points just past it. Without a
    // stack colour tags are stepped over; with premultiply, pushed colours are premultiplied.
    static bool ParseTag(rt::String* text, int32_t& index, ColorStack* stack, bool premultiply, int32_t& scriptMode,
                         bool& bold, bool& italic, bool& underline, bool& strike, bool& rawColor);
    static bool SkipTag(rt::String* text, int32_t& index);
    // The text without its recognised tags; null for null.
    static rt::Ref<rt::String> StripSymbols(rt::String* text);

    static bool IsHexDigit(char16_t ch);
    static Color ParseColor(rt::String* text, int32_t offset) { return ParseColorRGB(text, offset); }
    static Color ParseColorRGB(rt::String* text, int32_t offset);
    static Color ParseColorRGBA(rt::String* text, int32_t offset);
    static float ReadAlphaHex(rt::String* text, int32_t index);
    static rt::Ref<rt::String> EncodeColor(Color c) { return EncodeColorRGB(c); }
    static rt::Ref<rt::String> EncodeColorRGB(Color c);
    static rt::Ref<rt::String> EncodeColorRGBA(Color c);
    static rt::Ref<rt::String> EncodeAlphaHex(float alpha);
    static rt::Ref<rt::String> WrapWithColor(rt::String* text, Color c);
};
