// Bitmap font records.
#include "Game/UIToolkit/Widgets/BitmapFont.h"

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

// Keeps a bitmap font's glyphs, finds them by character code, and resolves character sequences to
// atlas sprites. The glyph list holds the data; the dictionary beside it is filled from that list
// by a lookup that finds it empty, and answers the lookups after that. Kerning and trimming work
// on one glyph's own fields, and the font passes a trim on to each glyph in its list. A symbol
// works apart from the font: it copies its metrics from an atlas sprite once and keeps them until
// it is invalidated.
OLX_REGISTER(BitmapGlyph, "", rt::kGameImageName)
{
    c.serializable();
    c.field("code", &BitmapGlyph::code, rt::Public);
    c.field("x", &BitmapGlyph::x, rt::Public);
    c.field("y", &BitmapGlyph::y, rt::Public);
    c.field("width", &BitmapGlyph::width, rt::Public);
    c.field("height", &BitmapGlyph::height, rt::Public);
    c.field("offsetX", &BitmapGlyph::offsetX, rt::Public);
    c.field("offsetY", &BitmapGlyph::offsetY, rt::Public);
    c.field("advance", &BitmapGlyph::advance, rt::Public);
    c.field("channel", &BitmapGlyph::channel, rt::Public);
    c.field("kerning", &BitmapGlyph::kerning, rt::Public);
}

OLX_REGISTER(BitmapFontData, "", rt::kGameImageName)
{
    c.serializable();
    c.field("charSize", &BitmapFontData::charSize, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("baseOffset", &BitmapFontData::baseOffset, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("textureWidth", &BitmapFontData::textureWidth, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("textureHeight", &BitmapFontData::textureHeight, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("spriteName", &BitmapFontData::spriteName, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("glyphs", &BitmapFontData::glyphs, rt::Private).field_attr<OlvexEngine::SerializeField>();
    // Registered without the attribute its neighbours carry; `FindGlyph` can refill it from
    // `glyphs`.
    c.field("glyphIndex", &BitmapFontData::glyphIndex, rt::Private);
    c.ctor(&BitmapFontData::ctor);
}

OLX_REGISTER(BitmapSymbol, "", rt::kGameImageName)
{
    c.serializable();
    c.field("sequence", &BitmapSymbol::sequence, rt::Public);
    c.field("spriteName", &BitmapSymbol::spriteName, rt::Public);
}

int32_t BitmapGlyph::GetKerning(int32_t previous)
{
    if (previous == 0 || !kerning)
        return 0;
    // Pairs lie flat in one list: with 65, -2, 86, -1 a previous code of 86 matches at index 2 and
    // gives -1. The `i + 1` bound keeps an unpaired last entry from causing a read past the end.
    for (int32_t i = 0; i + 1 < kerning->Count(); i += 2)
        if (kerning->GetAt(i) == previous)
            return kerning->GetAt(i + 1);
    return 0;
}

void BitmapGlyph::SetKerning(int32_t previous, int32_t amount)
{
    if (!kerning)
        kerning = FastList<int32_t>::Make();
    for (int32_t i = 0; i + 1 < kerning->Count(); i += 2)
    {
        // Overwriting in place matters because `GetKerning` stops at the first match and would
        // never reach a second pair for the same code.
        if (kerning->GetAt(i) == previous)
        {
            kerning->SetAt(i + 1, amount);
            return;
        }
    }
    kerning->Add(previous);
    kerning->Add(amount);
}

void BitmapGlyph::Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax)
{
    // Both far edges are taken before `x`, `y` and the size change, so the two cuts add up. With x
    // = -3, width = 10 and limits 0 to 5, right is 7: the left cut gives x = 0 and width = 7, the
    // right cut takes 2 more and leaves 5.
    const int32_t right = x + width;
    const int32_t bottom = y + height;
    if (x < xMin)
    {
        const int32_t d = xMin - x;
        x = xMin;
        width -= d;
        offsetX += d;
    }
    if (y < yMin)
    {
        const int32_t d = yMin - y;
        y = yMin;
        height -= d;
        offsetY += d;
    }
    if (right > xMax)
        width -= right - xMax;
    if (bottom > yMax)
        height -= bottom - yMax;
}

void BitmapFontData::ctor()
{
    charSize = 16;
    glyphs = GlyphList::Make();
    glyphIndex = rt::New<GlyphIndex>();
}

BitmapGlyph* BitmapFontData::FindGlyph(int32_t code, bool create)
{
    if (!glyphs)
        glyphs = GlyphList::Make();
    if (!glyphIndex)
        glyphIndex = rt::New<GlyphIndex>();
    // A filled index is used as it stands, so code that edits `glyphs` directly must also empty
    // the index for the change to be found.
    if (glyphIndex->get_Count() == 0)
    {
        // Two glyphs of one code: the later one answers.
        for (int32_t i = 0; i < glyphs->Count(); ++i)
        {
            rt::Ref<BitmapGlyph> glyph = glyphs->GetAt(i);
            if (glyph)
                glyphIndex->set_Item(glyph->code, glyph);
        }
    }
    rt::Ref<BitmapGlyph> found;
    if (glyphIndex->TryGetValue(code, found))
        return found.get();
    if (!create)
        return nullptr;
    rt::Ref<BitmapGlyph> glyph = rt::New<BitmapGlyph>();
    glyph->code = code;
    // The new glyph goes into both containers, since a non-empty index is not rebuilt. They hold
    // the references; the caller gets a plain pointer.
    glyphs->Add(glyph);
    glyphIndex->set_Item(code, glyph);
    return glyph.get();
}

void BitmapFontData::Clear()
{
    // Both are emptied together: an index left filled would go on answering with glyphs the list
    // no longer has.
    if (glyphIndex)
        glyphIndex->Clear();
    if (glyphs)
        glyphs->Clear();
}

void BitmapFontData::TrimGlyphs(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax)
{
    if (!HasGlyphs())
        return;
    // Empty list entries are skipped. Trimming leaves the codes alone, so the index stays valid.
    for (int32_t i = 0; i < glyphs->Count(); ++i)
        if (BitmapGlyph* glyph = glyphs->GetAt(i).get())
            glyph->Trim(xMin, yMin, xMax, yMax);
}

int32_t BitmapSymbol::SequenceLength()
{
    // Zero doubles as "not computed", so an empty or null sequence is simply measured again on
    // each call.
    if (sequenceLength == 0)
        sequenceLength = sequence ? sequence->Length() : 0;
    return sequenceLength;
}

bool BitmapSymbol::Prepare(UISpriteAtlas* atlas)
{
    if (!OlvexEngine::Object::op_Implicit(atlas))
        return false;
    // A prepared symbol answers without asking the atlas again, so switching to another atlas
    // needs `Invalidate` first.
    if (prepared)
        return bool(sprite);
    if (!spriteName || spriteName->Length() == 0)
        return false;
    sprite = atlas->GetSprite(spriteName);
    if (!sprite)
        return false;
    rt::Ref<OlvexEngine::Texture> texture = atlas->GetTexture();
    if (!OlvexEngine::Object::op_Implicit(texture.get()))
    {
        // Drops the sprite just found, so a failed preparation leaves none behind.
        sprite = nullptr;
        return false;
    }
    textureRect = UIMathUtil::ToTexCoords(OlvexEngine::Rect(float(sprite->x), float(sprite->y), float(sprite->width),
                                                            float(sprite->height)),
                                          texture->get_width(), texture->get_height());
    offsetX = sprite->paddingLeft;
    offsetY = sprite->paddingTop;
    width = sprite->width;
    height = sprite->height;
    // The advance spans the padding as well: 2 left, 20 wide and 3 right give 25.
    advance = sprite->paddingLeft + sprite->width + sprite->paddingRight;
    // Set only after every check has passed, so a failed attempt is repeated on the next call.
    prepared = true;
    return true;
}
