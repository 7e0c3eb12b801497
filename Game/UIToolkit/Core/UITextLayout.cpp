// The text printer: settings, glyph access, measuring, wrapping, alignment, glyph quads, character
// positions, caret and selection.
//
// Sections: [Glyphs] settings, baseline and glyph records; [Measure] widths, tail fitting and line
// breaking; [Align] line alignment; [Mesh] glyph quads with markup; [Positions] character anchors,
// boxes and lookups; [Caret] caret and selection quads.
#include "Game/UIToolkit/Core/UITextLayout.h"
#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UILabelInternal.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
using OlvexEngine::Mathf;
using Vector2 = OlvexEngine::Vector2;
using Vector3 = OlvexEngine::Vector3;
using Color = OlvexEngine::Color;
using Color32 = OlvexEngine::Color32;
using P = UITextLayout;

constexpr int32_t kUnlimitedLines = 1000000;
constexpr char16_t kFirstWideScript = 0x3000;

int32_t RoundToInt(float f)
{
    return UILabelInternal::RoundEven(f);
}

bool HasEngineFont()
{
    return OlvexEngine::Object::op_Implicit(P::engineFont.get());
}

// The glyph table of the bitmap font in use, or null when glyphs come from the engine font.
BitmapFontData* BitmapGlyphs()
{
    UIFont* font = P::bitmapFont.get();
    return OlvexEngine::Object::op_Implicit(font) ? font->GetGlyphData() : nullptr;
}

// A thin space is drawn with the space's glyph at half its advance.
BitmapGlyph* BitmapGlyphFor(BitmapFontData* data, int32_t ch)
{
    return data->FindGlyph(ch == 0x2009 ? int32_t(u' ') : ch);
}

// Bitmap glyph texture coordinates are pixels of the font texture; the font's rectangle maps them.
struct BitmapTexMap
{
    bool active = false;
    float xMin = 0.0f;
    float yMax = 0.0f;
    float scaleU = 0.0f;
    float scaleV = 0.0f;

    static BitmapTexMap ForCurrentFont()
    {
        BitmapTexMap m;
        UIFont* font = P::bitmapFont.get();
        if (BitmapGlyphs() == nullptr)
            return m;
        const OlvexEngine::Rect r = font->GetUvRect();
        m.active = true;
        m.xMin = r.x;
        m.yMax = r.y + r.height;
        m.scaleU = r.width / float(font->GetTextureWidth());
        m.scaleV = r.height / float(font->GetTextureHeight());
        return m;
    }
    void Convert(P::GlyphQuad& g) const
    {
        if (!active)
            return;
        g.tex0 = Vector2(xMin + scaleU * g.tex0.x, yMax - scaleV * g.tex0.y);
        g.tex2 = Vector2(xMin + scaleU * g.tex2.x, yMax - scaleV * g.tex2.y);
        g.tex1 = Vector2(g.tex0.x, g.tex2.y);
        g.tex3 = Vector2(g.tex2.x, g.tex0.y);
    }
};

rt::Ref<rt::String> Placeholder()
{
    return rt::NewString(UIToolkitTexts::kPlaceholder);
}

// What the printer reads of an engine glyph record, kept between texts.
struct EngineGlyph
{
    int32_t minX;
    int32_t maxX;
    int32_t minY;
    int32_t maxY;
    int32_t advance;
    Vector2 uvTopLeft;
    Vector2 uvBottomLeft;
    Vector2 uvBottomRight;
    Vector2 uvTopRight;
};

// The engine glyph records the printer has read, per face (font, render size, style), so a
// glyph costs one table read instead of engine calls, and a text whose glyphs were all read
// needs no new request. A record holds while its font's records version does, so a face whose
// font moved its version on (an atlas reset or regrown, records replaced) starts empty at once,
// whoever changed the font. The cache is also emptied when the frame moves on, so every glyph in
// use is requested (and so marked as used) once per frame, as the font's atlas expects of its
// users. A face's entries carry the face's stamp: moving the stamp on empties the face. A face's
// records live in pages of 256 characters made on first use.
class EngineGlyphCache
{
public:
    // A record beside its stamp in one cache line: a lookup reads one line.
    struct alignas(64) Entry
    {
        EngineGlyph glyph;
        uint32_t stamp;
    };
    struct Page
    {
        Entry entries[256];
    };
    struct Face
    {
        int32_t fontId;
        int32_t size;
        int32_t style;
        int32_t lastFrame;
        int32_t recordsVersion;
        uint32_t generation; // the cache's generation the stamp was taken in
        uint32_t stamp;      // entries of this stamp are current; 0 marks an entry never filled
        uint32_t baselineStamp;
        float baseline;
        std::unique_ptr<Page> pages[256];
    };

    // The face, found or added and brought up to date with its font; the first call of a new
    // frame empties the cache. Faces stay where they are (a pass keeps its own); past the limit,
    // one not used this frame is taken over.
    Face* FaceFor(OlvexEngine::Font* font, int32_t size, int32_t style)
    {
        const int32_t frame = OlvexEngine::Time::get_frameCount();
        if (frame != m_Frame)
        {
            Forget();
            m_Frame = frame;
        }
        const int32_t id = font->GetInstanceID();
        if (m_Last == nullptr || m_Last->fontId != id || m_Last->size != size || m_Last->style != style)
            m_Last = FindOrTake(id, size, style, frame);
        m_Last->lastFrame = frame;
        Refresh(font, m_Last);
        return m_Last;
    }

    // Empties the face when its font's records moved on or the cache was emptied since the face
    // last looked; a pass calls it again after anything that may have changed the font.
    void Refresh(OlvexEngine::Font* font, Face* face)
    {
        const int32_t version = font->get_recordsVersion();
        if (face->generation == m_Generation && face->recordsVersion == version)
            return;
        face->generation = m_Generation;
        face->recordsVersion = version;
        if (++face->stamp != 0)
            return;
        // Stamps wrapped: no old entry may look current.
        for (std::unique_ptr<Page>& page : face->pages)
            page.reset();
        face->baselineStamp = 0;
        face->stamp = 1;
    }

    bool Knows(const Face* face, char16_t ch) const
    {
        const Page* page = face->pages[ch >> 8].get();
        return page != nullptr && page->entries[ch & 0xFF].stamp == face->stamp;
    }

    // The record of the character, read from the engine when it is not known yet; null when the
    // font has none. The record itself, not a copy: a copy on the stack read back in wide loads
    // cannot be forwarded from its narrower stores and waits until every older store is written,
    // the glyph quads of the text being printed among them. It holds until the face is emptied.
    const EngineGlyph* Get(OlvexEngine::Font* font, Face* face, char16_t ch)
    {
        Page* page = face->pages[ch >> 8].get();
        if (page != nullptr && page->entries[ch & 0xFF].stamp == face->stamp)
            return &page->entries[ch & 0xFF].glyph;
        OlvexEngine::CharacterInfo& info = P::scratchCharInfo;
        if (!font->GetCharacterInfo(ch, info, face->size, face->style))
            return nullptr;
        if (page == nullptr)
        {
            face->pages[ch >> 8] = std::make_unique<Page>();
            page = face->pages[ch >> 8].get();
        }
        Entry& entry = page->entries[ch & 0xFF];
        entry.glyph = EngineGlyph{info.get_minX(),        info.get_maxX(),           info.get_minY(),
                                  info.get_maxY(),        info.get_advance(),        info.get_uvTopLeft(),
                                  info.get_uvBottomLeft(), info.get_uvBottomRight(), info.get_uvTopRight()};
        entry.stamp = face->stamp;
        return &entry.glyph;
    }

    // The baseline offset worked out for the face since it was last emptied.
    bool Baseline(const Face* face, float& offset) const
    {
        if (face->baselineStamp != face->stamp)
            return false;
        offset = face->baseline;
        return true;
    }
    void SetBaseline(Face* face, float offset)
    {
        face->baselineStamp = face->stamp;
        face->baseline = offset;
    }

    // Every face starts empty when it is next asked for.
    void Forget() { ++m_Generation; }

private:
    static constexpr size_t kMaxFaces = 64;

    Face* FindOrTake(int32_t id, int32_t size, int32_t style, int32_t frame)
    {
        Face* reusable = nullptr;
        for (const std::unique_ptr<Face>& face : m_Faces)
        {
            if (face->fontId == id && face->size == size && face->style == style)
                return face.get();
            if (reusable == nullptr && face->lastFrame != frame)
                reusable = face.get();
        }
        if (m_Faces.size() < kMaxFaces || reusable == nullptr)
        {
            m_Faces.push_back(std::make_unique<Face>());
            reusable = m_Faces.back().get();
            reusable->stamp = 1;
        }
        for (std::unique_ptr<Page>& page : reusable->pages)
            page.reset();
        reusable->fontId = id;
        reusable->size = size;
        reusable->style = style;
        reusable->baselineStamp = 0;
        reusable->generation = m_Generation - 1; // emptied by the first Refresh
        return reusable;
    }

    std::vector<std::unique_ptr<Face>> m_Faces;
    Face* m_Last = nullptr;
    int32_t m_Frame = -1;
    uint32_t m_Generation = 0;
};

// Made on first use, which comes with an engine font, so the runtime runs; kept for the whole
// process. The fonts' records versions tell it of every atlas change, rebuilt event or not.
EngineGlyphCache& GlyphCache()
{
    static EngineGlyphCache* cache = new EngineGlyphCache();
    return *cache;
}

// Where one pass takes its glyphs from, worked out once at its start from the settings: the
// bitmap font's table, an engine font's face in the cache, or nothing.
struct GlyphSource
{
    BitmapFontData* bitmap = nullptr;
    OlvexEngine::Font* engine = nullptr;
    EngineGlyphCache::Face* face = nullptr;

    static GlyphSource Current()
    {
        GlyphSource src;
        src.bitmap = BitmapGlyphs();
        if (src.bitmap == nullptr && HasEngineFont())
        {
            src.engine = P::engineFont.get();
            src.face = GlyphCache().FaceFor(src.engine, P::renderSize, P::fontStyle);
        }
        return src;
    }

    // Asks the engine font for the text's glyphs unless every one of them was read already.
    void Request(rt::String* text) const
    {
        if (text == nullptr || engine == nullptr)
            return;
        EngineGlyphCache& cache = GlyphCache();
        const char16_t* s = text->Chars();
        const int32_t length = text->Length();
        int32_t i = 0;
        while (i < length && (s[i] < u' ' || cache.Knows(face, s[i])))
            ++i;
        if (i == length)
            return;
        engine->RequestCharactersInTexture(text, P::renderSize, P::fontStyle);
        cache.Refresh(engine, face); // the request may have reset the atlas
        for (; i < length; ++i)
            if (s[i] >= u' ')
                cache.Get(engine, face, s[i]);
    }

    float Advance(int32_t ch, int32_t prev) const
    {
        if (bitmap != nullptr)
        {
            BitmapGlyph* glyph = BitmapGlyphFor(bitmap, ch);
            if (glyph == nullptr)
                return 0.0f;
            if (prev == 0)
                return P::fontScale * float(glyph->advance);
            const int32_t advance = ch == 0x2009 ? glyph->advance >> 1 : glyph->advance;
            return P::fontScale * float(glyph->GetKerning(prev) + advance);
        }
        // The engine font's advance already holds its spacing; it has no kerning pairs.
        const EngineGlyph* glyph = engine != nullptr ? GlyphCache().Get(engine, face, char16_t(ch)) : nullptr;
        if (glyph == nullptr)
            return 0.0f;
        return float(glyph->advance) * P::fontScale * P::pixelScale;
    }

    P::GlyphQuad* Fetch(int32_t ch, int32_t prev) const
    {
        if (bitmap != nullptr)
        {
            BitmapGlyph* glyph = BitmapGlyphFor(bitmap, ch);
            if (glyph == nullptr)
                return nullptr;
            const int32_t kern = prev != 0 ? glyph->GetKerning(prev) : 0;
            P::GlyphQuad& g = P::sharedGlyph;
            g.cornerA.x = float(glyph->offsetX + kern);
            g.cornerB.x = g.cornerA.x + float(glyph->width);
            g.cornerB.y = float(-glyph->offsetY);
            g.cornerA.y = g.cornerB.y - float(glyph->height);
            g.tex0 = Vector2(float(glyph->x), float(glyph->y + glyph->height));
            g.tex1 = Vector2(float(glyph->x), float(glyph->y));
            g.tex2 = Vector2(float(glyph->x + glyph->width), float(glyph->y));
            g.tex3 = Vector2(float(glyph->x + glyph->width), float(glyph->y + glyph->height));
            g.advance = float(kern + (ch == 0x2009 ? glyph->advance >> 1 : glyph->advance));
            g.channel = glyph->channel;
            if (P::fontScale != 1.0f)
            {
                g.cornerA = g.cornerA * P::fontScale;
                g.cornerB = g.cornerB * P::fontScale;
                g.advance *= P::fontScale;
            }
            return &g;
        }
        const EngineGlyph* record = engine != nullptr ? GlyphCache().Get(engine, face, char16_t(ch)) : nullptr;
        if (record == nullptr)
            return nullptr;
        const EngineGlyph& info = *record;
        P::GlyphQuad g;
        // Whole numbers as a rule (the record's pixels less a rounded baseline): rounded only if not.
        using UILabelInternal::RoundedEven;
        g.cornerA = Vector2(RoundedEven(float(info.minX)), RoundedEven(float(info.maxY) - P::baselineOffset));
        g.cornerB = Vector2(RoundedEven(float(info.maxX)), RoundedEven(float(info.minY) - P::baselineOffset));
        g.tex0 = info.uvTopLeft;
        g.tex1 = info.uvBottomLeft;
        g.tex2 = info.uvBottomRight;
        g.tex3 = info.uvTopRight;
        g.advance = float(info.advance);
        g.channel = 0;
        const float scale = P::fontScale * P::pixelScale;
        if (scale != 1.0f)
        {
            g.cornerA = g.cornerA * scale;
            g.cornerB = g.cornerB * scale;
            g.advance *= scale;
        }
        // Stored whole: the printing loop copies the record in wide loads, which stall when they
        // meet the narrow stores of a field-by-field fill still in flight.
        P::sharedGlyph = g;
        return &P::sharedGlyph;
    }
};

// The text, or the placeholder kept alive by `keep` for an empty one; its characters requested.
rt::String* OrPlaceholder(const GlyphSource& src, rt::String* text, rt::Ref<rt::String>& keep)
{
    if (text == nullptr || text->Length() == 0)
    {
        keep = Placeholder();
        text = keep.get();
    }
    src.Request(text);
    return text;
}

// The colour stack and the advance list are managed objects: made on first use, once the runtime
// runs, and kept for the whole process.
void EnsureScratch()
{
    if (!P::colorStack)
        P::colorStack = P::ColorStack::Make();
    if (!P::advanceList)
        P::advanceList = FastList<float>::Make();
}

void AddVertex(P::VertexList* verts, float x, float y)
{
    verts->Add(Vector3(x, y, 0.0f));
}

void AddRepeated(P::ColorList* cols, Color32 c, int32_t times)
{
    std::fill_n(cols->AppendSlots(times), times, c);
}

// With markup on, steps over a tag at i: i ends on the tag's last character, so the loop's
// increment lands just past it. Tags take no room.
bool SkipTagAt(rt::String* text, int32_t& i)
{
    if (!P::parseMarkup || text->Chars()[i] != u'[') // every tag starts with a bracket
        return false;
    int32_t after = i;
    if (!P::SkipTag(text, after))
        return false;
    i = after - 1;
    return true;
}

void EndLine(sys::StringBuilder* sb, bool keepLength)
{
    if (keepLength)
        P::SwapTrailingSpace(sb);
    else
        P::TerminateLine(sb);
}

void AlignFrom(P::VertexList* verts, int32_t first, float x)
{
    if (P::alignment != P::AlignLeft && verts->Count() > first)
        P::AlignLine(verts, first, x - P::scaledCharSpacing);
}
} // namespace

// ---- [Glyphs] ----

BitmapSymbol* UITextLayout::MatchSymbol(rt::String* text, int32_t index, int32_t length)
{
    UIFont* font = bitmapFont.get();
    return OlvexEngine::Object::op_Implicit(font) ? font->MatchSymbolAt(text, index, length) : nullptr;
}

BitmapSymbol* UITextLayout::ActiveSymbolAt(rt::String* text, int32_t index)
{
    return symbolsActive ? MatchSymbol(text, index, text->Length()) : nullptr;
}

float UITextLayout::SymbolWidth(BitmapSymbol* symbol)
{
    return scaledCharSpacing + float(symbol->advance) * fontScale;
}

void UITextLayout::ApplySettings(bool requestGlyphs)
{
    EnsureScratch();
    renderSize = RoundToInt(float(fontSize) / pixelScale);
    scaledCharSpacing = charSpacing * fontScale;
    lineHeight = (float(fontSize) + lineSpacing) * fontScale;
    symbolsActive = BitmapGlyphs() != nullptr && bitmapFont->HasSymbols() && parseMarkup && symbolMode != 0;
    if (!HasEngineFont() || !requestGlyphs)
        return;

    // The probe characters sit on the baseline, so their box centres the glyphs in the line. The
    // answer holds for the face while its records do.
    EngineGlyphCache& cache = GlyphCache();
    EngineGlyphCache::Face* face = cache.FaceFor(engineFont.get(), renderSize, fontStyle);
    if (cache.Baseline(face, baselineOffset))
        return;
    // The probe texts are made once and kept, so a frame's probes allocate nothing.
    static rt::Ref<rt::String> probe, fallbackProbe;
    static const bool rooted = (rt::RegisterStaticRoot(&probe, sizeof(probe)),
                                rt::RegisterStaticRoot(&fallbackProbe, sizeof(fallbackProbe)), true);
    (void)rooted;
    if (!probe)
    {
        probe = rt::NewString(UIToolkitTexts::kBaselineProbe);
        fallbackProbe = rt::NewString(UIToolkitTexts::kBaselineFallbackProbe);
    }
    OlvexEngine::CharacterInfo info{};
    engineFont->RequestCharactersInTexture(probe, renderSize, fontStyle);
    if (!engineFont->GetCharacterInfo(u')', info, renderSize, fontStyle) || info.get_maxY() == 0)
    {
        engineFont->RequestCharactersInTexture(fallbackProbe, renderSize, fontStyle);
        if (!engineFont->GetCharacterInfo(u'A', info, renderSize, fontStyle))
        {
            baselineOffset = 0.0f;
            cache.Refresh(engineFont.get(), face); // the probe's request may have reset the atlas
    cache.SetBaseline(face, baselineOffset);
            return;
        }
    }
    const float top = float(info.get_maxY());
    const float bottom = float(info.get_minY());
    baselineOffset = Mathf::RoundHalfEven(top + (float(renderSize) - top + bottom) * 0.5f);
    cache.Refresh(engineFont.get(), face); // the probe's request may have reset the atlas
    cache.SetBaseline(face, baselineOffset);
}

void UITextLayout::ForgetEngineGlyphs()
{
    GlyphCache().Forget();
}

void UITextLayout::RequestCharacters(rt::String* text)
{
    GlyphSource::Current().Request(text);
}

float UITextLayout::GlyphAdvance(int32_t ch, int32_t prev)
{
    return GlyphSource::Current().Advance(ch, prev);
}

UITextLayout::GlyphQuad* UITextLayout::FetchGlyph(int32_t ch, int32_t prev)
{
    return GlyphSource::Current().Fetch(ch, prev);
}

bool UITextLayout::IsBreakSpace(char16_t ch)
{
    return ch == u' ' || ch == u'\u2009' || ch == u'\u200A' || ch == u'\u200B';
}

// ---- [Measure] ----

OlvexEngine::Vector2 UITextLayout::MeasureText(rt::String* text)
{
    if (text == nullptr || text->Length() == 0)
        return Vector2(0.0f, 0.0f);
    rt::Ref<rt::String> stripped;
    if (parseMarkup && std::char_traits<char16_t>::find(text->Chars(), size_t(text->Length()), u'[') != nullptr)
    {
        stripped = StripSymbols(text);
        text = stripped.get();
    }
    const GlyphSource src = GlyphSource::Current();
    src.Request(text);

    float x = 0.0f;
    float y = 0.0f;
    float widest = 0.0f;
    int32_t prev = 0;
    const char16_t* s = text->Chars();
    for (int32_t i = 0; i < text->Length(); ++i)
    {
        const char16_t ch = s[i];
        if (ch == u'\n')
        {
            widest = std::max(widest, x);
            x = 0.0f;
            y += lineHeight;
            continue;
        }
        if (ch < u' ')
            continue;
        BitmapSymbol* symbol = ActiveSymbolAt(text, i);
        float w = symbol != nullptr ? SymbolWidth(symbol) : src.Advance(ch, prev);
        if (w == 0.0f)
            continue;
        if (symbol == nullptr)
            w += scaledCharSpacing;
        if (RoundToInt(x + w) > wrapWidth)
        {
            if (x > widest)
                widest = x - scaledCharSpacing;
            x = w;
            y += lineHeight;
        }
        else
        {
            x += w;
        }
        if (symbol != nullptr)
        {
            i += symbol->SequenceLength() - 1;
            prev = 0;
            continue;
        }
        prev = ch;
    }
    if (x > widest)
        widest = x - scaledCharSpacing;
    return Vector2(widest, y + lineHeight);
}

int32_t UITextLayout::TailFitOffset(rt::String* text)
{
    if (text == nullptr || text->Length() == 0 || wrapWidth < 1)
        return 0;
    EnsureScratch();
    const GlyphSource src = GlyphSource::Current();
    src.Request(text);
    int32_t prev = 0;
    const char16_t* s = text->Chars();
    for (int32_t i = 0; i < text->Length(); ++i)
    {
        if (BitmapSymbol* symbol = ActiveSymbolAt(text, i))
        {
            // One entry per character, so the entry found below is still a character offset.
            advanceList->Add(SymbolWidth(symbol));
            const int32_t last = std::min(i + symbol->SequenceLength() - 1, text->Length() - 1);
            for (; i < last; ++i)
                advanceList->Add(0.0f);
            prev = 0;
            continue;
        }
        // A character without a glyph keeps an entry of no width, so the entry found below is
        // the character offset where the visible tail starts.
        const float w = src.Advance(s[i], prev);
        advanceList->Add(w != 0.0f ? scaledCharSpacing + w : 0.0f);
        prev = s[i];
    }
    float remaining = float(wrapWidth);
    int32_t k = advanceList->Count();
    while (k > 0 && remaining > 0.0f)
        remaining -= advanceList->GetAt(--k);
    advanceList->Clear();
    if (remaining < 0.0f)
        ++k;
    return k;
}

rt::Ref<rt::String> UITextLayout::TailThatFits(rt::String* text)
{
    if (text == nullptr)
        return rt::Ref<rt::String>();
    return sys::Str::Substring(text, TailFitOffset(text));
}

void UITextLayout::TerminateLine(sys::StringBuilder* sb)
{
    const int32_t length = sb->get_Length();
    if (length > 1 && IsBreakSpace(sb->get_Chars(length - 1)))
        sb->set_Chars(length - 1, u'\n');
    else
        sb->Append(u'\n');
}

void UITextLayout::SwapTrailingSpace(sys::StringBuilder* sb)
{
    const int32_t length = sb->get_Length();
    if (length > 1 && IsBreakSpace(sb->get_Chars(length - 1)))
        sb->set_Chars(length - 1, u'\n');
}

bool UITextLayout::BreakLines(rt::String* text, rt::Ref<rt::String>& result, bool keepLength)
{
    BrokenSize unused{};
    return BreakLines(text, result, keepLength, unused);
}

bool UITextLayout::BreakLines(rt::String* text, rt::Ref<rt::String>& result, bool keepLength, BrokenSize& size)
{
    size.known = false;
    if (wrapWidth < 1 || wrapHeight < 1 || lineHeight < 1.0f)
    {
        result = sys::Str::Empty();
        return false;
    }
    const float height = lineLimit > 0 ? std::min(float(wrapHeight), lineHeight * float(lineLimit)) : float(wrapHeight);
    const float lineCap = float(lineLimit > 0 ? lineLimit : kUnlimitedLines);
    const int32_t maxLines = Mathf::FloorToInt32(std::min(lineCap, height / lineHeight) + 0.01f);
    if (maxLines == 0)
    {
        result = sys::Str::Empty();
        return false;
    }
    rt::Ref<rt::String> keep;
    const GlyphSource src = GlyphSource::Current();
    text = OrPlaceholder(src, text, keep);
    rt::Ref<rt::String> source(text);

    // One builder serves every call; a call made while another holds it gets its own.
    rt::Ref<sys::StringBuilder> sb = lineBuilder;
    lineBuilder = nullptr;
    if (!sb)
    {
        sb = rt::New<sys::StringBuilder>();
    }
    sb->Clear();
    const char16_t* s = text->Chars();
    const int32_t length = text->Length();
    // The pass takes the size `MeasureText` would give the result along while the walks agree:
    // one line without tags, symbols or control characters that neither walk wraps.
    bool measuring = !symbolsActive;
    for (int32_t i = 0; i < length && measuring; ++i)
        measuring = s[i] >= u' ' && !(parseMarkup && s[i] == u'[');
    float measuredX = 0.0f;
    float remaining = float(wrapWidth);
    int32_t start = 0;
    int32_t offset = 0;
    int32_t lineCount = 1;
    int32_t prev = 0;
    bool lineBlank = true;
    bool fits = true;
    bool wideSeen = false;

    for (; offset < length; ++offset)
    {
        const char16_t ch = s[offset];
        // Wide scripts break anywhere: from the first such character on, spaces no longer end words.
        if (ch >= kFirstWideScript)
            wideSeen = true;
        if (ch == u'\n')
        {
            if (lineCount == maxLines)
                break;
            remaining = float(wrapWidth);
            if (start < offset)
                sb->Append(source, start, offset - start + 1);
            else
                sb->Append(u'\n');
            lineBlank = true;
            ++lineCount;
            start = offset + 1;
            prev = 0;
            continue;
        }
        if (SkipTagAt(text, offset))
            continue;
        BitmapSymbol* symbol = ActiveSymbolAt(text, offset);
        const float w = symbol != nullptr ? SymbolWidth(symbol) : src.Advance(ch, prev);
        if (w == 0.0f)
            continue;
        const float width = symbol != nullptr ? w : scaledCharSpacing + w;
        remaining -= width;
        if (measuring)
        {
            measuring = RoundToInt(measuredX + width) <= wrapWidth;
            measuredX += width;
        }

        if (IsBreakSpace(ch) && !wideSeen && start < offset)
        {
            int32_t count = offset - start + 1;
            if (lineCount == maxLines && remaining <= 0.0f)
                --count; // the last line drops its trailing space
            sb->Append(source, start, count);
            lineBlank = false;
            start = offset + 1;
        }

        if (RoundToInt(remaining) < 0)
        {
            measuring = false;
            if (!lineBlank && lineCount != maxLines)
            {
                // The pending word moves down and is measured again from its first character.
                lineBlank = true;
                remaining = float(wrapWidth);
                offset = start - 1;
                prev = 0;
                ++lineCount;
                EndLine(sb.get(), keepLength);
                continue;
            }
            if (start < offset)
                sb->Append(source, start, offset - start);
            if (!IsBreakSpace(ch) && !wideSeen)
                fits = false;
            if (lineCount == maxLines)
            {
                ++lineCount;
                start = offset;
                break;
            }
            ++lineCount;
            EndLine(sb.get(), keepLength);
            lineBlank = true;
            if (IsBreakSpace(ch))
            {
                start = offset + 1;
                remaining = float(wrapWidth);
            }
            else
            {
                start = offset;
                remaining = float(wrapWidth) - width;
            }
            prev = 0;
        }
        else
        {
            prev = ch;
        }
        if (symbol != nullptr)
        {
            offset += symbol->SequenceLength() - 1;
            prev = 0;
        }
    }
    if (start < offset)
        sb->Append(source, start, offset - start);
    // A text that needed no change is its own result.
    if (sb->View() == std::u16string_view(text->Chars(), size_t(length)))
    {
        result = source;
        if (measuring)
        {
            size.known = true;
            size.size = Vector2(measuredX > 0.0f ? measuredX - scaledCharSpacing : 0.0f, lineHeight);
        }
    }
    else
    {
        result = sb->ToString();
    }
    lineBuilder = sb;
    return fits && (offset == length || lineCount <= std::min(lineLimit, maxLines));
}

// ---- [Align] ----

void UITextLayout::AlignLine(VertexList* verts, int32_t first, float lineWidth)
{
    const int32_t count = verts->Count();
    Vector3* v = verts->buffer ? verts->buffer->Items() : nullptr;
    switch (alignment)
    {
    case AlignCenter:
    {
        float shift = (float(boxWidth) - lineWidth) * 0.5f;
        if (shift < 0.0f)
            return;
        // Keeps glyph edges on whole pixels when the free room and the box differ in parity.
        const int32_t freeRoom = RoundToInt(float(boxWidth) - lineWidth);
        if ((freeRoom & 1) != (RoundToInt(float(boxWidth)) & 1))
            shift += fontScale * 0.5f;
        for (int32_t i = first; i < count; ++i)
            v[i].x += shift;
        return;
    }
    case AlignRight:
    {
        const float shift = float(boxWidth) - lineWidth;
        if (shift < 0.0f)
            return;
        for (int32_t i = first; i < count; ++i)
            v[i].x += shift;
        return;
    }
    case AlignJustified:
    {
        if (lineWidth < float(boxWidth) * 0.65f || (float(boxWidth) - lineWidth) * 0.5f < 1.0f || count - first < 4)
            return;
        const int32_t chars = (count - first) / 4;
        if (chars < 2)
            return; // only the first quad, which stays
        const float step = 1.0f / float(chars - 1);
        const float scale = float(boxWidth) / lineWidth;
        for (int32_t q = 1; q < chars; ++q)
        {
            Vector3* quad = v + first + 4 * q;
            const float x0 = quad[0].x;
            const float x1 = quad[2].x;
            const float w = x1 - x0;
            const float t = float(q) * step;
            const float newX0 = Mathf::RoundHalfEven(Mathf::Lerp(x0 * scale, x1 * scale - w, t));
            const float newX1 = Mathf::RoundHalfEven(Mathf::Lerp(x0 * scale + w, x1 * scale, t));
            quad[0].x = quad[1].x = newX0;
            quad[2].x = quad[3].x = newX1;
        }
        return;
    }
    default:
        return;
    }
}

// ---- [Mesh] ----

OlvexEngine::Color UITextLayout::ChannelTint(Color32 textColor, int32_t channel)
{
    Color c = Color32::op_ImplicitToColor(textColor) * 0.49f;
    switch (channel)
    {
    case 1: c.b += 0.51f; break;
    case 2: c.g += 0.51f; break;
    case 4: c.r += 0.51f; break;
    case 8: c.a += 0.51f; break;
    default: break;
    }
    return c;
}

namespace
{
// The colours of one printing pass; recomputed once per markup tag, not per glyph.
struct PassColors
{
    Color32 text;
    Color bottom;
    Color top;
};

// Colours a quad (or the four copies of a bold quad) whose edges sit at the heights yA, yB.
void AddQuadColors(P::ColorList* cols, const PassColors& pc, float yA, float yB, float pixelSize, int32_t copies)
{
    if (!P::useGradient)
    {
        AddRepeated(cols, pc.text, 4 * copies);
        return;
    }
    const float tMin = (pixelSize + yA / P::fontScale) / pixelSize;
    const float tMax = (pixelSize + yB / P::fontScale) / pixelSize;
    P::gradientColor0 = Color32::op_Implicit(Color::Lerp(pc.bottom, pc.top, tMin));
    P::gradientColor1 = Color32::op_Implicit(Color::Lerp(pc.bottom, pc.top, tMax));
    for (int32_t k = 0; k < copies; ++k)
    {
        cols->Add(P::gradientColor0);
        cols->Add(P::gradientColor1);
        cols->Add(P::gradientColor1);
        cols->Add(P::gradientColor0);
    }
}

// A quad of width `w` at the pen that does not fit the line moves, with the pen, to the start of
// the next line (the line left behind is aligned); false when not even a line start holds it.
bool FitQuadOnLine(P::VertexList* verts, int32_t& first, float& x, float& y, float w, float& x0, float& y0, float& x1,
                   float& y1)
{
    if (RoundToInt(x + w) <= P::wrapWidth)
        return true;
    if (x == 0.0f)
        return false;
    AlignFrom(verts, first, x);
    first = verts->Count();
    x0 -= x;
    x1 -= x;
    y0 -= P::lineHeight;
    y1 -= P::lineHeight;
    x = 0.0f;
    y += P::lineHeight;
    return true;
}

// A quad (x0, y0)-(x1, y1), or its four bold copies; `slant` leans the top right and the bottom left.
void AddQuad(P::VertexList* verts, float x0, float y0, float x1, float y1, float slant, bool bold)
{
    const int32_t copies = bold ? 4 : 1;
    Vector3* v = verts->AppendSlots(4 * copies);
    for (int32_t k = 0; k < copies; ++k, v += 4)
    {
        const float dx = bold ? P::boldOffsets[2 * k] : 0.0f;
        const float dy = bold ? P::boldOffsets[2 * k + 1] : 0.0f;
        v[0] = Vector3(x0 + dx - slant, y0 + dy, 0.0f);
        v[1] = Vector3(x0 + dx + slant, y1 + dy, 0.0f);
        v[2] = Vector3(x1 + dx + slant, y1 + dy, 0.0f);
        v[3] = Vector3(x1 + dx - slant, y0 + dy, 0.0f);
    }
}
} // namespace

void UITextLayout::BuildTextMesh(rt::String* text, VertexList* verts, TexCoordList* uvs, ColorList* cols)
{
    if (text == nullptr || text->Length() == 0)
        return;
    EnsureScratch();
    int32_t first = verts->Count();
    const GlyphSource src = GlyphSource::Current();
    src.Request(text);

    colorStack->Add(Color(1.0f, 1.0f, 1.0f, 1.0f));
    markupAlpha = 1.0f;
    PassColors pc{Color32::op_Implicit(tint), tint * gradientBottomColor, tint * gradientTopColor};
    const float pixelSize = float(renderSize) * pixelScale;
    const BitmapTexMap texMap = BitmapTexMap::ForCurrentFont();

    int32_t scriptMode = NormalScript;
    bool bold = false, italic = false, underline = false, strike = false, rawColor = false;
    float x = 0.0f;
    float y = 0.0f;
    int32_t prev = 0;
    const char16_t* s = text->Chars();
    const int32_t length = text->Length();
    bool stopped = false;

    for (int32_t i = 0; i < length && !stopped; ++i)
    {
        const char16_t ch = s[i];
        if (ch == u'\n')
        {
            AlignFrom(verts, first, x);
            first = verts->Count();
            x = 0.0f;
            y += lineHeight;
            prev = 0;
            continue;
        }
        if (ch < u' ')
        {
            prev = ch;
            continue;
        }
        if (parseMarkup && ch == u'[') // every tag starts with a bracket
        {
            int32_t after = i;
            if (ParseTag(text, after, colorStack.get(), premultiplyAlpha, scriptMode, bold, italic, underline, strike,
                         rawColor))
            {
                const Color top = colorStack->GetAt(colorStack->Count() - 1);
                Color fc;
                if (rawColor)
                {
                    fc = top;
                    fc.a = top.a * markupAlpha * tint.a;
                }
                else
                {
                    fc = tint * top;
                    fc.a *= markupAlpha;
                }
                pc.text = Color32::op_Implicit(fc);
                float a = fc.a;
                for (int32_t k = 0; k < colorStack->Count() - 2; ++k)
                    a *= colorStack->GetAt(k).a;
                if (useGradient)
                {
                    pc.bottom = gradientBottomColor * Color(fc.r, fc.g, fc.b, a);
                    pc.top = gradientTopColor * Color(fc.r, fc.g, fc.b, a);
                }
                i = after - 1;
                continue;
            }
        }

        if (BitmapSymbol* symbol = ActiveSymbolAt(text, i))
        {
            float x0 = x + float(symbol->offsetX) * fontScale;
            float x1 = x0 + float(symbol->width) * fontScale;
            float y1 = -(y + float(symbol->offsetY) * fontScale);
            float y0 = y1 - float(symbol->height) * fontScale;
            if (!FitQuadOnLine(verts, first, x, y, float(symbol->advance) * fontScale, x0, y0, x1, y1))
            {
                stopped = true;
                break;
            }
            AddQuad(verts, x0, y0, x1, y1, 0.0f, false);
            if (uvs != nullptr)
            {
                const OlvexEngine::Rect r = symbol->textureRect;
                uvs->Add(Vector2(r.x, r.y));
                uvs->Add(Vector2(r.x, r.y + r.height));
                uvs->Add(Vector2(r.x + r.width, r.y + r.height));
                uvs->Add(Vector2(r.x + r.width, r.y));
            }
            if (cols != nullptr)
            {
                // Symbols are pictures: tinted only in mode 2, otherwise white at the text's alpha.
                const Color32 c = symbolMode == 2 ? pc.text : Color32(255, 255, 255, pc.text.a);
                AddRepeated(cols, c, 4);
            }
            x += SymbolWidth(symbol);
            i += symbol->SequenceLength() - 1;
            prev = 0;
            continue;
        }
        const GlyphQuad* fetched = src.Fetch(ch, prev);
        if (fetched == nullptr)
            continue;
        // A copy: the dash of an underline refills the shared record.
        GlyphQuad g = *fetched;
        texMap.Convert(g);
        prev = ch;
        if (scriptMode != NormalScript)
        {
            g.cornerA = g.cornerA * 0.75f;
            g.cornerB = g.cornerB * 0.75f;
            const float lift = scriptMode == Subscript ? -(fontScale * float(fontSize) * 0.4f)
                                                       : fontScale * float(fontSize) * 0.05f;
            g.cornerA.y += lift;
            g.cornerB.y += lift;
        }
        float x0 = g.cornerA.x + x;
        float y0 = g.cornerA.y - y;
        float x1 = g.cornerB.x + x;
        float y1 = g.cornerB.y - y;

        float w = g.advance;
        if (scaledCharSpacing < 0.0f)
            w += scaledCharSpacing;
        if (!FitQuadOnLine(verts, first, x, y, w, x0, y0, x1, y1))
        {
            stopped = true; // not even one glyph fits a line
            break;
        }

        char16_t drawn = ch;
        if (IsBreakSpace(ch))
        {
            if (underline)
                drawn = u'_';
            else if (strike)
                drawn = u'-';
        }
        float step = scaledCharSpacing + g.advance;
        if (scriptMode != NormalScript)
            step *= 0.75f;
        if (IsBreakSpace(drawn))
        {
            x += step;
            continue;
        }
        const float newX = x + step;
        const int32_t copies = bold ? 4 : 1;

        if (uvs != nullptr)
        {
            Vector2* uv = uvs->AppendSlots(4 * copies);
            for (int32_t k = 0; k < copies; ++k, uv += 4)
            {
                uv[0] = g.tex0;
                uv[1] = g.tex1;
                uv[2] = g.tex2;
                uv[3] = g.tex3;
            }
        }
        if (cols != nullptr)
        {
            if (g.channel != 0 && g.channel != 15)
                AddRepeated(cols, Color32::op_Implicit(ChannelTint(pc.text, g.channel)), 4 * copies);
            else
                AddQuadColors(cols, pc, g.cornerA.y, g.cornerB.y, pixelSize, copies);
        }
        const float slant = italic ? (y1 - y0) / float(fontSize) * (float(fontSize) * 0.1f) : 0.0f;
        AddQuad(verts, x0, y0, x1, y1, slant, bold);

        if (underline || strike)
        {
            if (const GlyphQuad* fetchedDash = src.Fetch(strike ? u'-' : u'_', ch))
            {
                GlyphQuad dash = *fetchedDash;
                texMap.Convert(dash);
                const GlyphQuad* d = &dash;
                if (uvs != nullptr)
                {
                    // Sampled along the dash glyph's vertical centre line, so it stretches cleanly.
                    const float cx = (d->tex0.x + d->tex2.x) * 0.5f;
                    for (int32_t k = 0; k < copies; ++k)
                    {
                        uvs->Add(Vector2(cx, d->tex0.y));
                        uvs->Add(Vector2(cx, d->tex2.y));
                        uvs->Add(Vector2(cx, d->tex2.y));
                        uvs->Add(Vector2(cx, d->tex0.y));
                    }
                }
                AddQuad(verts, x, d->cornerA.y - y, newX, d->cornerB.y - y, 0.0f, bold);
                if (cols != nullptr)
                    AddQuadColors(cols, pc, d->cornerA.y, d->cornerB.y, pixelSize, copies);
            }
        }
        x = newX;
    }
    if (!stopped)
        AlignFrom(verts, first, x);
    colorStack->Clear();
}

// ---- [Positions] ----

namespace
{
// The walk shared by the character-position passes: the pen, the first vertex of the line, and
// the handling of line breaks, control characters and tags, which take no room.
struct PositionWalk
{
    const GlyphSource& src;
    P::VertexList* verts;
    int32_t first;
    float x;
    float y;
    int32_t prev;
    BitmapSymbol* symbol = nullptr; // matched by the last `Width`

    enum Fit
    {
        Fits,
        Broke, // the line was ended; the pen is at the start of the next one
        Stop,  // not even a line start holds the character
    };
    Fit FitOrBreak(float w)
    {
        if (RoundToInt(x + w) <= P::wrapWidth)
            return Fits;
        if (x == 0.0f)
            return Stop;
        NextLine();
        return Broke;
    }
    void NextLine()
    {
        AlignFrom(verts, first, x);
        first = verts->Count();
        x = 0.0f;
        y += P::lineHeight;
    }
    // The width of the character at i with the spacing after it, or 0 when it takes no room; a
    // tag moves i to its last character.
    float Width(rt::String* text, int32_t& i)
    {
        const char16_t ch = text->Chars()[i];
        if (ch == u'\n')
        {
            NextLine();
            prev = 0;
            return 0.0f;
        }
        if (ch < u' ')
        {
            prev = 0;
            return 0.0f;
        }
        if (SkipTagAt(text, i))
            return 0.0f;
        symbol = P::ActiveSymbolAt(text, i);
        if (symbol != nullptr)
            return P::SymbolWidth(symbol);
        const float w = src.Advance(ch, prev);
        return w == 0.0f ? 0.0f : w + P::scaledCharSpacing;
    }
    // After a placed character: a symbol moves i to its sequence's last character.
    void Advance(rt::String* text, int32_t& i, int32_t at)
    {
        if (symbol != nullptr)
        {
            i = at + symbol->SequenceLength() - 1;
            prev = 0;
        }
        else
        {
            prev = text->Chars()[at];
        }
    }
};
} // namespace

void UITextLayout::BuildCharAnchors(rt::String* text, VertexList* verts, IndexList* indices)
{
    rt::Ref<rt::String> keep;
    const GlyphSource src = GlyphSource::Current();
    text = OrPlaceholder(src, text, keep);
    const float halfHeight = float(fontSize) * fontScale * 0.5f;
    PositionWalk walk{src, verts, verts->Count(), 0.0f, 0.0f, 0};
    for (int32_t i = 0; i < text->Length(); ++i)
    {
        AddVertex(verts, walk.x, -walk.y - halfHeight);
        indices->Add(i);
        const int32_t at = i;
        const float w = walk.Width(text, i);
        if (w == 0.0f)
            continue;
        if (walk.FitOrBreak(w) == PositionWalk::Stop)
            return;
        walk.x += w;
        AddVertex(verts, walk.x, -walk.y - halfHeight);
        indices->Add(at + 1);
        walk.Advance(text, i, at);
    }
    AlignFrom(verts, walk.first, walk.x);
}

void UITextLayout::BuildCharBoxes(rt::String* text, VertexList* verts, IndexList* indices)
{
    rt::Ref<rt::String> keep;
    const GlyphSource src = GlyphSource::Current();
    text = OrPlaceholder(src, text, keep);
    const float charHeight = float(fontSize) * fontScale;
    PositionWalk walk{src, verts, verts->Count(), 0.0f, 0.0f, 0};
    for (int32_t i = 0; i < text->Length(); ++i)
    {
        const int32_t at = i;
        const float w = walk.Width(text, i);
        if (w == 0.0f)
            continue;
        const PositionWalk::Fit fit = walk.FitOrBreak(w);
        if (fit == PositionWalk::Stop)
            return;
        if (fit == PositionWalk::Broke)
        {
            walk.prev = 0;
            --i; // measured again at the start of the new line
            continue;
        }
        indices->Add(at);
        AddVertex(verts, walk.x, -walk.y - charHeight);
        AddVertex(verts, walk.x + w, -walk.y);
        walk.x += w;
        walk.Advance(text, i, at);
    }
    AlignFrom(verts, walk.first, walk.x);
}

int32_t UITextLayout::CharIndexAtExact(VertexList* verts, IndexList* indices, float x, float y)
{
    const int32_t boxes = std::min(indices->Count(), verts->Count() / 2);
    for (int32_t k = 0; k < boxes; ++k)
    {
        const Vector3 lo = verts->GetAt(2 * k);
        const Vector3 hi = verts->GetAt(2 * k + 1);
        if (lo.x <= x && x <= hi.x && lo.y <= y && y <= hi.y)
            return indices->GetAt(k);
    }
    return 0;
}

int32_t UITextLayout::CharIndexNearest(VertexList* verts, IndexList* indices, float x, float y)
{
    const int32_t points = std::min(indices->Count(), verts->Count());
    int32_t best = -1;
    float bestY = 0.0f;
    float bestX = 0.0f;
    for (int32_t k = 0; k < points; ++k)
    {
        const Vector3 p = verts->GetAt(k);
        const float dy = Mathf::Abs(y - p.y);
        const float dx = Mathf::Abs(x - p.x);
        if (best < 0 || dy < bestY || (dy == bestY && dx < bestX))
        {
            best = k;
            bestY = dy;
            bestX = dx;
        }
    }
    return best < 0 ? 0 : indices->GetAt(best);
}

// ---- [Caret] ----

namespace
{
// One caret and selection pass: the pen, the caret list while it is open, and the running selection.
struct CaretPass
{
    int32_t start;
    int32_t end;
    float charHeight;
    P::VertexList* caret; // null once a line break has closed it
    int32_t caretFirst;
    bool caretPlaced;
    P::VertexList* highlight;
    int32_t highlightFirst;
    bool selecting;
    Vector2 edgeBottom;
    Vector2 edgeTop;
    float x;
    float y;
    int32_t prev;

    void AddCaret()
    {
        AddVertex(caret, x - 1.0f, -y - charHeight);
        AddVertex(caret, x - 1.0f, -y);
        AddVertex(caret, x + 1.0f, -y);
        AddVertex(caret, x + 1.0f, -y - charHeight);
        caretPlaced = true;
    }
    // A 2-pixel bar at the pen: a selected line without printed characters.
    void AddBar()
    {
        AddVertex(highlight, x, -y - charHeight);
        AddVertex(highlight, x, -y);
        AddVertex(highlight, x + 2.0f, -y);
        AddVertex(highlight, x + 2.0f, -y - charHeight);
    }
    void CloseSelection()
    {
        AddVertex(highlight, edgeTop.x, edgeTop.y);
        AddVertex(highlight, edgeBottom.x, edgeBottom.y);
        selecting = false;
    }
    void BreakLine(int32_t i)
    {
        if (caret != nullptr && caretPlaced)
        {
            AlignFrom(caret, caretFirst, x);
            caret = nullptr;
        }
        if (highlight != nullptr)
        {
            if (selecting)
                CloseSelection();
            else if (start <= i && i < end)
                AddBar();
            selecting = false;
            if (P::alignment != P::AlignLeft && highlight->Count() > highlightFirst)
            {
                P::AlignLine(highlight, highlightFirst, x - P::scaledCharSpacing);
                highlightFirst = highlight->Count();
            }
        }
        x = 0.0f;
        y += P::lineHeight;
        prev = 0;
    }
};
} // namespace

void UITextLayout::BuildCaretAndSelection(rt::String* text, int32_t start, int32_t end, VertexList* caret,
                                           VertexList* highlight)
{
    const int32_t caretAt = end;
    if (start > end)
        std::swap(start, end);
    rt::Ref<rt::String> keep;
    const GlyphSource src = GlyphSource::Current();
    text = OrPlaceholder(src, text, keep);
    CaretPass pass{start,
                   end,
                   float(fontSize) * fontScale,
                   caret,
                   caret != nullptr ? caret->Count() : 0,
                   false,
                   highlight,
                   highlight != nullptr ? highlight->Count() : 0,
                   false,
                   Vector2(0.0f, 0.0f),
                   Vector2(0.0f, 0.0f),
                   0.0f,
                   0.0f,
                   0};

    const char16_t* s = text->Chars();
    const int32_t length = text->Length();
    for (int32_t i = 0; i < length; ++i)
    {
        if (pass.caret != nullptr && !pass.caretPlaced && i >= caretAt)
            pass.AddCaret();
        const char16_t ch = s[i];
        if (ch == u'\n')
        {
            pass.BreakLine(i);
            continue;
        }
        if (ch < u' ')
        {
            pass.prev = 0;
            continue;
        }
        if (SkipTagAt(text, i))
            continue;
        BitmapSymbol* symbol = ActiveSymbolAt(text, i);
        const float w = symbol != nullptr ? float(symbol->advance) * fontScale : src.Advance(ch, pass.prev);
        if (w == 0.0f)
            continue;
        float x0 = pass.x;
        float x1 = pass.x + w;
        if (RoundToInt(x1 + scaledCharSpacing) > wrapWidth)
        {
            if (pass.x == 0.0f)
                return;
            pass.BreakLine(i);
            x0 = 0.0f;
            x1 = w;
        }
        const float y0 = -pass.y - pass.charHeight;
        const float y1 = -pass.y;
        pass.x = x0 + w + scaledCharSpacing;
        if (highlight != nullptr)
        {
            if (i < start || i >= end)
            {
                if (pass.selecting)
                    pass.CloseSelection();
            }
            else if (!pass.selecting)
            {
                AddVertex(highlight, x0, y0);
                AddVertex(highlight, x0, y1);
                pass.selecting = true;
            }
        }
        pass.edgeBottom = Vector2(x1, y0);
        pass.edgeTop = Vector2(x1, y1);
        pass.prev = ch;
        if (symbol != nullptr)
        {
            i += symbol->SequenceLength() - 1;
            pass.prev = 0;
        }
    }

    if (pass.caret != nullptr)
    {
        if (!pass.caretPlaced)
            pass.AddCaret();
        AlignFrom(pass.caret, pass.caretFirst, pass.x);
    }
    if (highlight != nullptr)
    {
        if (pass.selecting)
            pass.CloseSelection();
        else if (start < length && end == length)
            pass.AddBar();
        AlignFrom(highlight, pass.highlightFirst, pass.x);
    }
}
