#pragma once
// The toolkit's text printer: one process-wide record of text settings that a caller fills before
// every operation, and the operations that turn a string into measurements, wrapped lines, glyph
// quads, character positions and caret and selection rectangles; and the inline markup of label
// texts it reads and writes: colour push/pop tags of six or eight hexadecimal digits, a two-digit
// alpha tag, style switches, subscript and superscript, link markers, and the colour codes those
// tags carry (uppercase hexadecimal RRGGBB / RRGGBBAA).
//
// Calling order: fill the settings, call `ApplySettings`, then measure, wrap or print. Settings stay
// in force until a caller changes them, so each caller sets every field it depends on. Coordinates
// are the label's local pixels: the pen starts at (0, 0), x grows right, each line moves the pen
// down by `lineHeight` and geometry is emitted at negative y.
//
// Nothing here reports errors: a malformed tag makes the parser answer false and the characters
// stay text; a character without a glyph has no width and is skipped, a font that cannot answer
// the baseline probes gives offset 0, impossible wrap settings make `BreakLines` answer false with
// an empty text, and a text that cannot fit one glyph at a line start stops a pass early with what
// was emitted so far. Lists are appended to, never cleared.
// Threads: main thread only; all state is static and shared, nothing is re-entrant.
//
// Glyphs come from the kit's bitmap font when `bitmapFont` is set (its glyph table, in texture
// pixels converted through the font's texture rectangle), else from `engineFont`.
// Symbols (character sequences drawn as atlas sprites) are active with a bitmap font that has
// them, markup on and a symbol mode other than 0; a symbol takes the room of its sprite.

#include "Game/UIToolkit/Core/FastList.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"

#include <cstdint>

class UIFont;
class BitmapSymbol;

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

    // ---- Printing ----
    using Vector2 = OlvexEngine::Vector2;
    using Vector3 = OlvexEngine::Vector3;
    using Color32 = OlvexEngine::Color32;
    using VertexList = FastList<Vector3>;
    using TexCoordList = FastList<Vector2>;
    using ColorList = FastList<Color32>;
    using IndexList = FastList<int32_t>;

    // The one glyph record `FetchGlyph` refills: two opposite corners relative to the pen, the
    // texture coordinates of the corners (A.x, A.y), (A.x, B.y), (B.x, B.y), (B.x, A.y), the pen
    // advance and the packed channel (0 or 15 for an ordinary glyph; 1, 2, 4, 8 for blue, green,
    // red, alpha).
    struct GlyphQuad
    {
        Vector2 cornerA;
        Vector2 cornerB;
        Vector2 tex0;
        Vector2 tex1;
        Vector2 tex2;
        Vector2 tex3;
        float advance;
        int32_t channel;
    };

    enum Alignment : int32_t
    {
        AlignLeft = 1,
        AlignCenter = 2,
        AlignRight = 3,
        AlignJustified = 4,
    };

    // ---- Settings (filled by the caller) ----
    static inline rt::Ref<UIFont> bitmapFont; // only a font with glyph data
    static inline rt::Ref<OlvexEngine::Font> engineFont;
    static inline GlyphQuad sharedGlyph{};
    static inline int32_t fontSize = 16;
    static inline float fontScale = 1.0f;
    static inline float pixelScale = 1.0f;
    static inline int32_t fontStyle = 0;
    static inline int32_t alignment = AlignLeft;
    static inline Color tint{1.0f, 1.0f, 1.0f, 1.0f};
    static inline int32_t boxWidth = 1000000;
    static inline int32_t boxHeight = 1000000; // kept for the caller; nothing here reads it
    static inline int32_t wrapWidth = 1000000;
    static inline int32_t wrapHeight = 1000000;
    static inline int32_t lineLimit = 0; // 0: no limit
    static inline bool useGradient = false;
    static inline Color gradientBottomColor{1.0f, 1.0f, 1.0f, 1.0f};
    static inline Color gradientTopColor{1.0f, 1.0f, 1.0f, 1.0f};
    static inline bool parseMarkup = false;
    static inline float charSpacing = 0.0f;
    static inline float lineSpacing = 0.0f;
    static inline bool premultiplyAlpha = false;
    static inline int32_t symbolMode = 0;

    // ---- Derived by ApplySettings ----
    static inline int32_t renderSize = 0;
    static inline float scaledCharSpacing = 0.0f;
    static inline float lineHeight = 0.0f;
    static inline float baselineOffset = 0.0f;
    static inline bool symbolsActive = false;

    // ---- Scratch state shared by the passes ----
    static inline rt::Ref<ColorStack> colorStack; // made on first use, kept for the process
    static inline OlvexEngine::CharacterInfo scratchCharInfo{};
    static inline rt::Ref<FastList<float>> advanceList; // empty between calls
    static inline rt::Ref<sys::StringBuilder> lineBuilder; // the wrapped text being built
    static inline Color32 gradientColor0{};
    static inline Color32 gradientColor1{};
    // The four (x, y) displacements of the bold copies.
    static inline float boldOffsets[8] = {-0.25f, 0.0f, 0.25f, 0.0f, 0.0f, -0.25f, 0.0f, 0.25f};

    // ---- Settings and glyphs ----
    static void ApplySettings() { ApplySettings(true); }
    static void ApplySettings(bool requestGlyphs);
    static void RequestCharacters(rt::String* text);
    // Empties the printer's memory of engine glyph records (kept per font face within a frame, so
    // a glyph is read from the engine once per frame); called when a font's atlas is rebuilt.
    static void ForgetEngineGlyphs();
    // The bitmap font's symbol whose sequence starts at `index`, or null.
    static BitmapSymbol* MatchSymbol(rt::String* text, int32_t index, int32_t length);
    // `MatchSymbol` while symbols are active; null otherwise.
    static BitmapSymbol* ActiveSymbolAt(rt::String* text, int32_t index);
    // The pen advance of a symbol, with the character spacing.
    static float SymbolWidth(BitmapSymbol* symbol);
    static float GlyphAdvance(int32_t ch, int32_t prev);
    // `sharedGlyph` filled for the character, or null when no font has it.
    static GlyphQuad* FetchGlyph(int32_t ch, int32_t prev);
    static bool IsBreakSpace(char16_t ch);

    // ---- Measuring and wrapping ----
    static Vector2 MeasureText(rt::String* text);
    // The character offset from which the rest of the text fits one line of `wrapWidth`;
    // characters without a glyph take no room but still count.
    static int32_t TailFitOffset(rt::String* text);
    static rt::Ref<rt::String> TailThatFits(rt::String* text);
    static bool BreakLines(rt::String* text, rt::Ref<rt::String>& result) { return BreakLines(text, result, false); }
    static bool BreakLines(rt::String* text, rt::Ref<rt::String>& result, bool keepLength);
    // The size `MeasureText` gives a wrapped text, when the wrapping pass could take it along
    // (a single line without tags, symbols or control characters); `known` is false otherwise.
    struct BrokenSize
    {
        bool known;
        Vector2 size;
    };
    static bool BreakLines(rt::String* text, rt::Ref<rt::String>& result, bool keepLength, BrokenSize& size);
    static void AlignLine(VertexList* verts, int32_t first, float lineWidth);
    // The colour of a glyph packed into one channel (1 blue, 2 green, 4 red, 8 alpha): the text
    // colour scaled to 0.49 with that channel raised by 0.51, so the shader can pick the channel.
    static Color ChannelTint(Color32 textColor, int32_t channel);
    static void TerminateLine(sys::StringBuilder* sb);
    static void SwapTrailingSpace(sys::StringBuilder* sb);

    // ---- Geometry ----
    // Appends four vertices per glyph (sixteen in bold); texture coordinates and colours only into
    // the lists given.
    static void BuildTextMesh(rt::String* text, VertexList* verts, TexCoordList* uvs, ColorList* cols);
    static void BuildCharAnchors(rt::String* text, VertexList* verts, IndexList* indices);
    static void BuildCharBoxes(rt::String* text, VertexList* verts, IndexList* indices);
    // 0 when no box holds the point (the same answer as a hit on the first character).
    static int32_t CharIndexAtExact(VertexList* verts, IndexList* indices, float x, float y);
    static int32_t CharIndexNearest(VertexList* verts, IndexList* indices, float x, float y);
    // The caret stands at `end`; the selection spans [min, max) of the two.
    static void BuildCaretAndSelection(rt::String* text, int32_t start, int32_t end, VertexList* caret,
                                       VertexList* highlight);
};
