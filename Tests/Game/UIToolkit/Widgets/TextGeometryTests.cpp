// The printer's geometry: glyph quads with markup effects, character positions and lookups, caret
// and selection. On the grid font (see the support header) with its baseline of 2, a glyph at pen
// x spans x + 1 .. x + 9 and y -2 .. -14.

#include "Tests/Game/UIToolkit/TextPrinterTestSupport.h"
#include "Tests/Platform/Ravlet/StressSupport.h"

#include <string>
#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color;
using OlvexEngine::Color32;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

struct Mesh
{
    rt::Ref<P::VertexList> verts = P::VertexList::Make();
    rt::Ref<P::TexCoordList> uvs = P::TexCoordList::Make();
    rt::Ref<P::ColorList> cols = P::ColorList::Make();
};

struct Quad
{
    float x0, y0, x1, y1;
};

class TextGeometry : public TextPrinterTest
{
protected:
    Mesh Print(const char16_t* text)
    {
        Mesh mesh;
        P::BuildTextMesh(T(text).get(), mesh.verts.get(), mesh.uvs.get(), mesh.cols.get());
        return mesh;
    }
    // The glyphs of `text` printed in `after` take the texture places the font's records now hold,
    // and at least one of them differs from `before`.
    static void ExpectNewRecordPlaces(const FontRef& font, const char16_t* text, int32_t size, const Mesh& before,
                                      const Mesh& after)
    {
        bool moved = false;
        for (int q = 0; text[q] != 0; ++q)
        {
            OlvexEngine::CharacterInfo info{};
            ASSERT_TRUE(font->GetCharacterInfo(text[q], info, size, 0)) << q;
            EXPECT_EQ(after.uvs->GetAt(4 * q).x, info.get_uvTopLeft().x) << q;
            EXPECT_EQ(after.uvs->GetAt(4 * q).y, info.get_uvTopLeft().y) << q;
            EXPECT_EQ(after.uvs->GetAt(4 * q + 2).x, info.get_uvBottomRight().x) << q;
            EXPECT_EQ(after.uvs->GetAt(4 * q + 2).y, info.get_uvBottomRight().y) << q;
            moved = moved || before.uvs->GetAt(4 * q).x != after.uvs->GetAt(4 * q).x ||
                    before.uvs->GetAt(4 * q).y != after.uvs->GetAt(4 * q).y;
        }
        EXPECT_TRUE(moved) << "both glyphs stayed where they were: the change was not shown";
    }
    // The quad starting at vertex 4q, as (x0, y0) and (x1, y1) of its first and third corner.
    static Quad QuadAt(P::VertexList* verts, int q)
    {
        const Vector3 a = verts->GetAt(4 * q);
        const Vector3 c = verts->GetAt(4 * q + 2);
        return {a.x, a.y, c.x, c.y};
    }
    static void ExpectQuad(P::VertexList* verts, int q, Quad expected)
    {
        SCOPED_TRACE(::testing::Message() << "quad " << q);
        const Quad got = QuadAt(verts, q);
        EXPECT_FLOAT_EQ(got.x0, expected.x0);
        EXPECT_FLOAT_EQ(got.y0, expected.y0);
        EXPECT_FLOAT_EQ(got.x1, expected.x1);
        EXPECT_FLOAT_EQ(got.y1, expected.y1);
        // Corner order (x0, y0), (x0, y1), (x1, y1), (x1, y0).
        EXPECT_EQ(verts->GetAt(4 * q + 1).x, verts->GetAt(4 * q).x);
        EXPECT_EQ(verts->GetAt(4 * q + 1).y, verts->GetAt(4 * q + 2).y);
        EXPECT_EQ(verts->GetAt(4 * q + 3).x, verts->GetAt(4 * q + 2).x);
        EXPECT_EQ(verts->GetAt(4 * q + 3).y, verts->GetAt(4 * q).y);
    }
    static void ExpectColor(P::ColorList* cols, int from, int count, Color32 c)
    {
        for (int k = from; k < from + count; ++k)
        {
            const Color32 got = cols->GetAt(k);
            EXPECT_EQ(got.r, c.r) << k;
            EXPECT_EQ(got.g, c.g) << k;
            EXPECT_EQ(got.b, c.b) << k;
            EXPECT_EQ(got.a, c.a) << k;
        }
    }
};

TEST_F(TextGeometry, AnEngineGlyphPrintsOneQuadAndFourCopiesInBold)
{
    Use(DejaVu());
    P::parseMarkup = true;
    P::RequestCharacters(T(u"A").get());
    const P::GlyphQuad* fetched = P::FetchGlyph(u'A', 0);
    ASSERT_NE(fetched, nullptr);
    const P::GlyphQuad glyph = *fetched;
    ASSERT_GT(glyph.cornerB.x, glyph.cornerA.x);
    struct Case
    {
        const char16_t* text;
        int copies;
    } cases[] = {{u"A", 1}, {u"[b]A[/b]", 4}};
    for (const Case& c : cases)
    {
        Mesh mesh = Print(c.text);
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        ASSERT_EQ(mesh.verts->Count(), 4 * c.copies);
        EXPECT_EQ(mesh.uvs->Count(), 4 * c.copies);
        EXPECT_EQ(mesh.cols->Count(), 4 * c.copies);
        for (int k = 0; k < c.copies; ++k)
        {
            const float dx = c.copies == 4 ? P::boldOffsets[2 * k] : 0.0f;
            const float dy = c.copies == 4 ? P::boldOffsets[2 * k + 1] : 0.0f;
            ExpectQuad(mesh.verts.get(), k,
                       {glyph.cornerA.x + dx, glyph.cornerA.y + dy, glyph.cornerB.x + dx, glyph.cornerB.y + dy});
            const Vector2 tex[] = {glyph.tex0, glyph.tex1, glyph.tex2, glyph.tex3};
            for (int v = 0; v < 4; ++v)
            {
                EXPECT_EQ(mesh.uvs->GetAt(4 * k + v).x, tex[v].x);
                EXPECT_EQ(mesh.uvs->GetAt(4 * k + v).y, tex[v].y);
            }
        }
        ExpectColor(mesh.cols.get(), 0, 4 * c.copies, Color32(255, 255, 255, 255));
        EXPECT_EQ(P::colorStack->Count(), 0);
    }
}

TEST_F(TextGeometry, GlyphsPrintedAfterTheAtlasIsRebuiltTakeTheirNewTexturePlaces)
{
    // A font of its own, so no other test's glyphs share its atlas; all in one frame.
    FontRef font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(T(u"WenQuanYi Micro Hei"), 40);
    P::fontSize = 40;
    Use(font);
    const char16_t* text = u"\u4F60\u597D";
    const Mesh before = Print(text);
    ASSERT_EQ(before.uvs->Count(), 8);

    // Enough new glyphs to overflow the atlas: it is rebuilt and the two glyphs placed anew.
    std::u16string filler;
    for (int i = 0; i < 600; ++i)
        filler.push_back(char16_t(0x4E00 + 100 + i));
    font->RequestCharactersInTexture(rt::NewString(filler), 40, 0);

    const Mesh after = Print(text);
    ASSERT_EQ(after.uvs->Count(), 8);
    ExpectNewRecordPlaces(font, text, 40, before, after);
    // The same quads: only the texture places change.
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(after.verts->GetAt(v).x, before.verts->GetAt(v).x) << v;
}

// Changes to a font's records that raise no rebuilt event, within one frame: the printer must take
// the records as the font now holds them, not the ones it read before.
TEST_F(TextGeometry, GlyphsPrintedAfterASilentChangeOfTheFontsRecordsTakeTheNewRecords)
{
    using Names = rt::Array<rt::Ref<rt::String>>;
    struct Case
    {
        const char* name;
        void (*change)(const FontRef&);
    } cases[] = {
        {"new family names reset the atlas",
         [](const FontRef& font) {
             rt::Ref<Names> names = rt::NewArray<rt::Ref<rt::String>>(2);
             (*names)[0] = rt::NewString(u"WenQuanYi Micro Hei");
             (*names)[1] = rt::NewString(u"DejaVu Sans");
             font->set_fontNames(names);
         }},
        {"a script writes the records back moved",
         [](const FontRef& font) {
             rt::Ref<rt::Array<OlvexEngine::CharacterInfo>> records = font->get_characterInfo();
             for (int32_t i = 0; i < records->Length(); ++i)
                 (*records)[i].uv.x += 0.25f;
             font->set_characterInfo(records);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A font of its own, so nothing else shares its atlas. The two glyphs are printed after
        // two others, so a fresh atlas would put them elsewhere.
        FontRef font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(T(u"WenQuanYi Micro Hei"), 30);
        P::fontSize = 30;
        Use(font);
        const char16_t* text = u"\u4F60\u597D";
        ASSERT_EQ(Print(u"\u4E00\u4E01\u4F60\u597D").uvs->Count(), 16);
        const Mesh before = Print(text);
        ASSERT_EQ(before.uvs->Count(), 8);

        c.change(font);
        Use(font);
        const Mesh after = Print(text);
        ASSERT_EQ(after.uvs->Count(), 8);
        ExpectNewRecordPlaces(font, text, 30, before, after);
    }
}

TEST_F(TextGeometry, SpacesAdvanceAndOnlyAnUnderlineOrStrikeDrawsThem)
{
    Use(GridFont());
    P::parseMarkup = true;
    struct Case
    {
        const char16_t* text;
        std::vector<Quad> quads;
    } cases[] = {
        // The space is 6 wide: 'b' starts at pen 16.
        {u"a b", {{1, -2, 9, -14}, {17, -2, 25, -14}}},
        // Underlined: each character's quad, then the dash stretched over its whole advance.
        {u"[u]a b",
         {{1, -2, 9, -14}, {0, -2, 10, -14}, {11, -2, 19, -14}, {10, -2, 16, -14}, {17, -2, 25, -14},
          {16, -2, 26, -14}}},
        {u"[s] [/s]b", {{1, -2, 9, -14}, {0, -2, 6, -14}, {7, -2, 15, -14}}},
    };
    for (const Case& c : cases)
    {
        Mesh mesh = Print(c.text);
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        ASSERT_EQ(mesh.verts->Count(), int32_t(4 * c.quads.size()));
        for (size_t q = 0; q < c.quads.size(); ++q)
            ExpectQuad(mesh.verts.get(), int(q), c.quads[q]);
    }
    // The dash is sampled along its glyph's vertical centre line.
    Mesh struck = Print(u"[s]a");
    ASSERT_EQ(struck.uvs->Count(), 8);
    const float centre = (float('-') + 0.5f) / 128.0f;
    for (int v = 4; v < 8; ++v)
        EXPECT_FLOAT_EQ(struck.uvs->GetAt(v).x, centre);
}

TEST_F(TextGeometry, SubscriptAndSuperscriptShrinkShiftAndAdvanceLess)
{
    Use(GridFont());
    P::parseMarkup = true;
    // 0.75 of the glyph; raised by 0.05 x 16 or lowered by 0.4 x 16; the next pen at 0.75 x 10.
    struct Case
    {
        const char16_t* text;
        Quad first, second;
    } cases[] = {
        {u"aa", {1, -2, 9, -14}, {11, -2, 19, -14}},
        {u"[sup]aa", {0.75f, -1.5f + 0.8f, 6.75f, -10.5f + 0.8f}, {8.25f, -1.5f + 0.8f, 14.25f, -10.5f + 0.8f}},
        {u"[sub]aa", {0.75f, -1.5f - 6.4f, 6.75f, -10.5f - 6.4f}, {8.25f, -1.5f - 6.4f, 14.25f, -10.5f - 6.4f}},
        {u"[sub]a[/sub]a", {0.75f, -1.5f - 6.4f, 6.75f, -10.5f - 6.4f}, {8.5f, -2, 16.5f, -14}},
    };
    for (const Case& c : cases)
    {
        Mesh mesh = Print(c.text);
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        ASSERT_EQ(mesh.verts->Count(), 8);
        ExpectQuad(mesh.verts.get(), 0, c.first);
        ExpectQuad(mesh.verts.get(), 1, c.second);
    }
}

TEST_F(TextGeometry, ItalicLeansTheTopRight)
{
    Use(GridFont());
    P::parseMarkup = true;
    Mesh mesh = Print(u"[i]a");
    ASSERT_EQ(mesh.verts->Count(), 4);
    // slant = height / fontSize x (fontSize x 0.1) = 1.2 pixels to each side.
    EXPECT_FLOAT_EQ(mesh.verts->GetAt(0).x, 2.2f);  // top left
    EXPECT_FLOAT_EQ(mesh.verts->GetAt(1).x, -0.2f); // bottom left
    EXPECT_FLOAT_EQ(mesh.verts->GetAt(2).x, 7.8f);  // bottom right
    EXPECT_FLOAT_EQ(mesh.verts->GetAt(3).x, 10.2f); // top right
}

TEST_F(TextGeometry, MarkupColoursFollowTintAlphaAndRawColour)
{
    Use(GridFont());
    P::parseMarkup = true;
    struct Case
    {
        const char16_t* text;
        Color tint;
        Color32 first, second;
    } cases[] = {
        {u"[ff0000]a[-]b", Color(1, 1, 1, 1), Color32(255, 0, 0, 255), Color32(255, 255, 255, 255)},
        {u"[ff0000]a[-]b", Color(1, 1, 1, 0.5f), Color32(255, 0, 0, 127), Color32(255, 255, 255, 127)},
        {u"[00ff00]a[80]b", Color(1, 1, 1, 1), Color32(0, 255, 0, 255), Color32(0, 255, 0, 128)},
        // The tint colours markup colours unless raw colour is on.
        {u"[ff0000]a[c]b", Color(0, 1, 1, 1), Color32(0, 0, 0, 255), Color32(255, 0, 0, 255)},
    };
    for (const Case& c : cases)
    {
        P::tint = c.tint;
        Mesh mesh = Print(c.text);
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        ASSERT_EQ(mesh.cols->Count(), 8);
        ExpectColor(mesh.cols.get(), 0, 4, c.first);
        ExpectColor(mesh.cols.get(), 4, 4, c.second);
        EXPECT_EQ(P::colorStack->Count(), 0);
    }
}

TEST_F(TextGeometry, AGradientRunsFromTheGlyphTopToItsBottom)
{
    Use(GridFont());
    P::useGradient = true;
    P::gradientTopColor = Color(1, 1, 1, 1);
    P::gradientBottomColor = Color(0, 0, 0, 1);
    Mesh mesh = Print(u"a");
    ASSERT_EQ(mesh.cols->Count(), 4);
    // Top edge at -2: (16 - 2) / 16 of the way up; bottom edge at -14: 2 / 16.
    const Color32 top(223, 223, 223, 255);
    const Color32 bottom(31, 31, 31, 255);
    ExpectColor(mesh.cols.get(), 0, 1, top);
    ExpectColor(mesh.cols.get(), 1, 2, bottom);
    ExpectColor(mesh.cols.get(), 3, 1, top);
}

TEST_F(TextGeometry, PackedChannelGlyphsRaiseTheirChannel)
{
    struct Case
    {
        int32_t channel;
        Color expected;
    } cases[] = {
        {1, Color(0.49f, 0.49f, 1.0f, 0.49f)},
        {2, Color(0.49f, 1.0f, 0.49f, 0.49f)},
        {4, Color(1.0f, 0.49f, 0.49f, 0.49f)},
        {8, Color(0.49f, 0.49f, 0.49f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        const Color got = P::ChannelTint(Color32(255, 255, 255, 255), c.channel);
        EXPECT_FLOAT_EQ(got.r, c.expected.r) << c.channel;
        EXPECT_FLOAT_EQ(got.g, c.expected.g) << c.channel;
        EXPECT_FLOAT_EQ(got.b, c.expected.b) << c.channel;
        EXPECT_FLOAT_EQ(got.a, c.expected.a) << c.channel;
    }
}

TEST_F(TextGeometry, AFirstGlyphWiderThanTheLinePrintsNothingAndLeavesNoColours)
{
    Use(GridFont());
    P::parseMarkup = true;
    P::wrapWidth = 5;
    Mesh none = Print(u"[ff0000]ab");
    EXPECT_EQ(none.verts->Count(), 0);
    EXPECT_EQ(none.cols->Count(), 0);
    EXPECT_EQ(P::colorStack->Count(), 0);
    P::wrapWidth = 1000000;
    Mesh next = Print(u"a");
    ASSERT_EQ(next.cols->Count(), 4);
    ExpectColor(next.cols.get(), 0, 4, Color32(255, 255, 255, 255));
}

TEST_F(TextGeometry, LinesWrapAndAlign)
{
    Use(GridFont());
    struct Case
    {
        const char16_t* text;
        int32_t alignment, wrapWidth;
        std::vector<Quad> quads;
    } cases[] = {
        {u"aaa", P::AlignLeft, 25, {{1, -2, 9, -14}, {11, -2, 19, -14}, {1, -18, 9, -30}}},
        // Every line ends flush right, the last one included: line width is the pen, 10 per glyph.
        {u"ab\nc", P::AlignRight, 1000000, {{81, -2, 89, -14}, {91, -2, 99, -14}, {91, -18, 99, -30}}},
        {u"ab\nc", P::AlignCenter, 1000000, {{41, -2, 49, -14}, {51, -2, 59, -14}, {46, -18, 54, -30}}},
    };
    P::boxWidth = 100;
    for (const Case& c : cases)
    {
        P::alignment = c.alignment;
        P::wrapWidth = c.wrapWidth;
        Mesh mesh = Print(c.text);
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        ASSERT_EQ(mesh.verts->Count(), int32_t(4 * c.quads.size()));
        for (size_t q = 0; q < c.quads.size(); ++q)
            ExpectQuad(mesh.verts.get(), int(q), c.quads[q]);
    }
}

TEST_F(TextGeometry, CharacterBoxesFindTheCharacterUnderAPoint)
{
    Use(GridFont());
    P::wrapWidth = 25;
    rt::Ref<P::VertexList> verts = P::VertexList::Make();
    rt::Ref<P::IndexList> indices = P::IndexList::Make();
    P::BuildCharBoxes(T(u"abc").get(), verts.get(), indices.get());
    ASSERT_EQ(indices->Count(), 3);
    ASSERT_EQ(verts->Count(), 6);
    // The third character wraps: its box starts the second line.
    EXPECT_EQ(verts->GetAt(4).x, 0.0f);
    EXPECT_EQ(verts->GetAt(4).y, -32.0f);
    EXPECT_EQ(verts->GetAt(5).x, 10.0f);
    EXPECT_EQ(verts->GetAt(5).y, -16.0f);
    struct Case
    {
        float x, y;
        int32_t index;
    } cases[] = {
        {5, -8, 0}, {15, -8, 1}, {10, 0, 0}, // an edge belongs to the first box holding it
        {5, -20, 2}, {15, -20, 0}, {-1, -8, 0}, {5, 1, 0}, // outside every box: 0, like the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::CharIndexAtExact(verts.get(), indices.get(), c.x, c.y), c.index) << c.x << ", " << c.y;
}

TEST_F(TextGeometry, AnchorsGiveTheNearestCharacterLineFirst)
{
    Use(GridFont());
    rt::Ref<P::VertexList> verts = P::VertexList::Make();
    rt::Ref<P::IndexList> indices = P::IndexList::Make();
    P::BuildCharAnchors(T(u"ab\ncd").get(), verts.get(), indices.get());
    // Before and after every glyph, at mid-line height; the newline adds its start point only.
    ASSERT_EQ(indices->Count(), 9);
    EXPECT_EQ(verts->GetAt(0).y, -8.0f);
    EXPECT_EQ(verts->GetAt(5).y, -24.0f);
    struct Case
    {
        float x, y;
        int32_t index;
    } cases[] = {
        {4, -8, 0}, {6, -8, 1}, {14, -8, 1}, {16, -8, 2}, {99, -5, 2}, // past the end: the line's end
        {1, -25, 3}, {19, -30, 5}, {-50, -200, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::CharIndexNearest(verts.get(), indices.get(), c.x, c.y), c.index) << c.x << ", " << c.y;
    rt::Ref<P::VertexList> empty = P::VertexList::Make();
    rt::Ref<P::IndexList> noIndices = P::IndexList::Make();
    EXPECT_EQ(P::CharIndexNearest(empty.get(), noIndices.get(), 0, 0), 0);
}

TEST_F(TextGeometry, CaretAndSelectionQuads)
{
    Use(GridFont());
    struct Case
    {
        const char16_t* text;
        int32_t start, end;
        Quad caret;                   // x0 .. x1 of the caret, y0 its bottom, y1 its top
        std::vector<Quad> selections; // (x0, bottom) .. (x1, top) of each selection quad
    } cases[] = {
        {u"abcdefghij", 2, 5, {49, -16, 51, 0}, {{20, -16, 50, 0}}},
        {u"abcdefghij", 5, 2, {19, -16, 21, 0}, {{20, -16, 50, 0}}}, // the caret follows `end`
        {u"abc\ndef", 1, 6, {19, -32, 21, -16}, {{10, -16, 30, 0}, {0, -32, 20, -16}}},
        // An empty line inside the selection shows a 2-pixel bar.
        {u"ab\n\ncd", 0, 6, {19, -48, 21, -32}, {{0, -16, 20, 0}, {0, -32, 2, -16}, {0, -48, 20, -32}}},
        {u"ab", 2, 2, {19, -16, 21, 0}, {}}, // the caret at the end of the text
        // A selection reaching past a final newline marks the empty last line.
        {u"ab\n", 0, 3, {-1, -32, 1, -16}, {{0, -16, 20, 0}, {0, -32, 2, -16}}},
    };
    for (const Case& c : cases)
    {
        rt::Ref<P::VertexList> caret = P::VertexList::Make();
        rt::Ref<P::VertexList> highlight = P::VertexList::Make();
        P::BuildCaretAndSelection(T(c.text).get(), c.start, c.end, caret.get(), highlight.get());
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(std::u16string(c.text)) << " " << c.start
                                          << ".." << c.end);
        ASSERT_EQ(caret->Count(), 4);
        ExpectQuad(caret.get(), 0, c.caret);
        ASSERT_EQ(highlight->Count(), int32_t(4 * c.selections.size()));
        for (size_t q = 0; q < c.selections.size(); ++q)
            ExpectQuad(highlight.get(), int(q), c.selections[q]);
    }
}

TEST_F(TextGeometry, CaretAndSelectionFollowTheLineAlignment)
{
    Use(GridFont());
    P::alignment = P::AlignCenter;
    P::boxWidth = 100;
    rt::Ref<P::VertexList> caret = P::VertexList::Make();
    rt::Ref<P::VertexList> highlight = P::VertexList::Make();
    P::BuildCaretAndSelection(T(u"ab\nabcd").get(), 0, 1, caret.get(), highlight.get());
    // The first line is 20 wide: centred, it starts at 40, and the caret stands before 'b'.
    ASSERT_EQ(caret->Count(), 4);
    ExpectQuad(caret.get(), 0, {49, -16, 51, 0});
    ASSERT_EQ(highlight->Count(), 4);
    ExpectQuad(highlight.get(), 0, {40, -16, 50, 0});
    // Without lists nothing is written and nothing fails.
    P::BuildCaretAndSelection(T(u"ab").get(), 0, 1, nullptr, nullptr);
}
// Everything a pass allocates or keeps (the colour stack, the line builder, placeholders, the
// output lists) must survive collections in the middle of the pass.
TEST_F(TextGeometry, PassesGiveTheSameResultsWhileTheCollectorRunsConstantly)
{
    Use(WenQuanYi());
    P::parseMarkup = true;
    P::wrapWidth = 60;
    const auto run = [this](std::u16string& broken, std::vector<float>& numbers) {
        rt::Ref<rt::String> result;
        P::BreakLines(T(u"[ff8000]\u725b\u724c[-] ab [b]\u4e2d\u6587\u5b57[/b] \u7b26").get(), result);
        broken = Chars(result);
        Mesh mesh = Print(u"[ff8000]\u725b[u]\u724c[/u][-] [sup]ab[/sup]\u4e2d");
        rt::Ref<P::VertexList> caret = P::VertexList::Make();
        rt::Ref<P::VertexList> highlight = P::VertexList::Make();
        P::BuildCaretAndSelection(nullptr, 0, 1, caret.get(), highlight.get());
        for (P::VertexList* list : {mesh.verts.get(), caret.get(), highlight.get()})
            for (int32_t k = 0; k < list->Count(); ++k)
                numbers.push_back(list->GetAt(k).x), numbers.push_back(list->GetAt(k).y);
        for (int32_t k = 0; k < mesh.cols->Count(); ++k)
            numbers.push_back(float(mesh.cols->GetAt(k).r));
    };
    std::u16string calm, stressed;
    std::vector<float> calmNumbers, stressedNumbers;
    run(calm, calmNumbers);
    {
        StressScope stress(3);
        run(stressed, stressedNumbers);
    }
    EXPECT_NE(calm.find(u'\n'), std::u16string::npos);
    EXPECT_FALSE(calmNumbers.empty());
    EXPECT_EQ(stressed, calm);
    EXPECT_EQ(stressedNumbers, calmNumbers);
}
} // namespace
} // namespace toolkit_test
