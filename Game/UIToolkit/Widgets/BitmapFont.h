#pragma once
// What a bitmap font of the kit knows about its characters: glyph rectangles in the font texture,
// offsets, advances and kerning pairs (`BitmapFontData`, `BitmapGlyph`), and symbols, character
// sequences drawn as atlas sprites (`BitmapSymbol`). Lookups of a missing glyph answer null unless
// creation is asked for. Threads: main thread only.
//

#include "Game/UIToolkit/Core/FastList.h"
#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"

#include <cstdint>

class UISpriteAtlas;
class UISpriteInfo;

class BitmapGlyph : public rt::Object
{
    OLX_CLASS(BitmapGlyph, rt::Object)
public:
    int32_t code;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t offsetX;
    int32_t offsetY;
    int32_t advance;
    int32_t channel;
    // Pairs of (previous character code, adjustment); null until the first pair is set.
    rt::Ref<FastList<int32_t>> kerning;

    int32_t GetKerning(int32_t previous);
    void SetKerning(int32_t previous, int32_t amount);
    // Cuts the rectangle to the given one, moving the drawing offset with a cut left or top edge.
    void Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
};

class BitmapFontData : public rt::Object
{
    OLX_CLASS(BitmapFontData, rt::Object)
public:
    using GlyphList = FastList<rt::Ref<BitmapGlyph>>;
    using GlyphIndex = sys::Dictionary<int32_t, rt::Ref<BitmapGlyph>>;

    int32_t charSize;
    int32_t baseOffset;
    int32_t textureWidth;
    int32_t textureHeight;
    rt::Ref<rt::String> spriteName;
    rt::Ref<GlyphList> glyphs;
    // Rebuilt from the list whenever it is found empty.
    rt::Ref<GlyphIndex> glyphIndex;

    void ctor();
    GlyphList* get_glyphs() { return glyphs.get(); }
    bool HasGlyphs() const { return glyphs && glyphs->Count() > 0; }
    int32_t GlyphCount() const { return HasGlyphs() ? glyphs->Count() : 0; }
    BitmapGlyph* FindGlyph(int32_t code, bool create);
    BitmapGlyph* FindGlyph(int32_t code) { return FindGlyph(code, false); }
    void Clear();
    void TrimGlyphs(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
};

class BitmapSymbol : public rt::Object
{
    OLX_CLASS(BitmapSymbol, rt::Object)
public:
    rt::Ref<rt::String> sequence;
    rt::Ref<rt::String> spriteName;
    rt::Ref<UISpriteInfo> sprite; // the atlas sprite found at the last preparation
    bool prepared;
    int32_t sequenceLength; // 0 until first computed
    int32_t offsetX;
    int32_t offsetY;
    int32_t width;
    int32_t height;
    int32_t advance;
    OlvexEngine::Rect textureRect;

    int32_t SequenceLength();
    void Invalidate() { prepared = false; }
    // Whether the symbol can be drawn from the atlas: its sprite exists there and the atlas has a
    // texture. The first success fixes the metrics until `Invalidate`.
    bool Prepare(UISpriteAtlas* atlas);
};
