// The text layout engine: markup and its validation, four vertices per character, the
// character limit, tabs, wrapping, kerning, and best fit through the managed generator's
// Populate (with the minimum size laid out when nothing larger fits).

#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::vector<uint16_t> TextUnits(const std::u16string& text) { return std::vector<uint16_t>(text.begin(), text.end()); }

// A layout of text with the given settings, kept with its vertex list.
struct Layout
{
    Layout(Font& font, const std::u16string& text, TextMeshSettings settings)
        : units(TextUnits(text)), vertices(4 * units.size() + 4),
          generator(units.data(), static_cast<int>(units.size()), font, settings, vertices)
    {
        fits = generator.Setup();
        fits = generator.Generate() && fits;
    }
    float X(int character, int corner = 0) const { return vertices[4 * character + corner].position.x; }
    std::vector<uint16_t> units;
    std::vector<UIVertex> vertices;
    TextMeshGenerator generator;
    bool fits = false;
};

TextMeshSettings Plain()
{
    TextMeshSettings settings;
    settings.richText = true;
    return settings;
}

int CountOf(const std::string& all, const std::string& text)
{
    int count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
        ++count;
    return count;
}
} // namespace

TEST(TextMarkup, BadlyNestedOrUnknownTagsSwitchAllMarkupOff)
{
    struct Case
    {
        std::u16string text;
        size_t changes;
    } cases[] = {
        {u"<b>bold</b> text", 2},
        {u"<b>bold text", 0},                   // never closed
        {u"<b>bold</b> <x>", 0},                // a tag named x
        {u"<i><b>a</i></b>", 0},                // crossed
        {u"<color=#FF000080>a</color>", 2},
        {u"<size=20>a</size><material=2>b</material>", 4},
        {u"<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5>", 2},
        {u"a < b > c", 0},                      // no tag names
        {u"<B>upper</B>", 2},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint16_t> units = TextUnits(c.text);
        EXPECT_EQ(ParseMarkupChanges(units.data(), static_cast<int>(units.size())).size(), c.changes)
            << std::string(c.text.begin(), c.text.end());
    }
    const std::vector<uint16_t> color = TextUnits(u"<color=#FF000080>a</color>");
    const MarkupChange change = ParseMarkupChanges(color.data(), static_cast<int>(color.size()))[0];
    EXPECT_EQ(change.color.GetWord(), PackedColor32(255, 0, 0, 0x80).GetWord());
    EXPECT_EQ(change.length, 17);
    const std::vector<uint16_t> quad = TextUnits(u"<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.25>");
    const MarkupChange image = ParseMarkupChanges(quad.data(), static_cast<int>(quad.size()))[0];
    EXPECT_EQ(image.flags, MarkupChange::kQuad | MarkupChange::kSize | MarkupChange::kMaterial);
    EXPECT_EQ(image.material, 1);
    EXPECT_EQ(image.size, 20);
    EXPECT_FLOAT_EQ(image.quadX, 0.5f);
    EXPECT_FLOAT_EQ(image.quadHeight, 0.25f);
}

TEST(TextGenerator, EveryCharacterMarkupIncludedOwnsFourVertices)
{
    TextTestScope scope;
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    struct Case
    {
        std::u16string text;
        bool rich;
        float secondWordX; // pen x where "cd" starts
    } cases[] = {
        {u"<b>ab</b> cd", true, 30.0f},  // tags take no room
        {u"<b>ab</b> cd", false, 50.0f}, // without rich text they are characters (only the b's have glyphs)
        {u"ab\ncd", true, 0.0f},
        {u"", true, -1.0f},
    };
    for (const Case& c : cases)
    {
        TextMeshSettings settings = Plain();
        settings.richText = c.rich;
        Layout layout(*font, c.text, settings);
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(layout.generator.VertexCount(), 4 * static_cast<int>(c.text.size() + 1));
        if (c.secondWordX >= 0.0f)
            EXPECT_EQ(layout.X(static_cast<int>(c.text.size()) - 2), c.secondWordX);
    }
    // Markup characters are degenerate quads at the pen.
    Layout tagged(*font, u"<b>ab</b>", Plain());
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_EQ(tagged.X(1, corner), 0.0f);
    EXPECT_EQ(tagged.X(7, 0), 20.0f); // "</b>" after two glyphs
}

// Colours nested deeper than the styles kept inline: every level colours its own letter and each
// closing tag brings back the colour of the level below.
TEST(TextGenerator, DeeplyNestedColoursUnwindLevelByLevel)
{
    TextTestScope scope;
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    constexpr int kLevels = 12;
    std::u16string text;
    std::vector<int> letters; // character index of each level's letter going in, then coming out
    for (int level = 1; level <= kLevels; ++level)
    {
        const std::string tag = "<color=#" + std::string(1, "0123456789AB"[level - 1]) + "00000FF>";
        text += std::u16string(tag.begin(), tag.end());
        letters.push_back(static_cast<int>(text.size()));
        text += u'a';
    }
    for (int level = kLevels; level >= 1; --level)
    {
        text += u"</color>";
        letters.push_back(static_cast<int>(text.size()));
        text += u'b';
    }
    Layout layout(*font, text, Plain());
    for (int i = 0; i < 2 * kLevels; ++i)
    {
        // Going in: level i + 1. Coming out after closing level L: level L - 1 (0 is white).
        const int level = i < kLevels ? i + 1 : 2 * kLevels - i - 1;
        const uint8_t red = level == 0 ? 255 : static_cast<uint8_t>((level - 1) * 16);
        const UIVertex& vertex = layout.vertices[4 * letters[i]];
        EXPECT_EQ(vertex.color.r, red) << "letter " << i;
        EXPECT_EQ(vertex.color.g, level == 0 ? 255 : 0) << "letter " << i;
    }
}

TEST(TextGenerator, AnEmptyTextIsOneLineOneCharacterFourDegenerateVertices)
{
    TextTestScope scope;
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    NativeTextGenerator generator;
    TextGenerationSettings settings;
    settings.extents = Vector2f{100.0f, 100.0f};
    generator.Populate("", font, settings);
    ASSERT_TRUE(generator.populated);
    ASSERT_EQ(generator.lines.size(), 1u);
    EXPECT_EQ(generator.lines[0].startCharIdx, 0);
    EXPECT_EQ(generator.lines[0].height, 14);
    EXPECT_EQ(generator.characters.size(), 1u);
    ASSERT_EQ(generator.vertexCount, 4);
    for (const UIVertex& vertex : generator.vertices)
    {
        EXPECT_EQ(vertex.position.x, generator.vertices[0].position.x);
        EXPECT_EQ(vertex.position.y, generator.vertices[0].position.y);
    }
    // Without a font nothing is produced.
    generator.Populate("text", nullptr, settings);
    EXPECT_FALSE(generator.populated);
}

TEST(TextGenerator, MaterialIndicesOutsideTheEightAreWarnedAndUseMaterialZero)
{
    TextTestScope scope;
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    struct Case
    {
        std::u16string text;
        int warnings;
        int materials;
    } cases[] = {
        {u"<material=9>a</material>", 1, 1},
        {u"<material=-1>a</material>", 1, 1},
        {u"<material=9>a", 0, 1}, // unclosed: no markup at all
        {u"<material=7>a</material>", 0, 8},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Layout layout(*font, c.text, Plain());
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(CountOf(log.All(), "Only 8 materials are allowed per TextMesh."), c.warnings);
        EXPECT_EQ(layout.generator.MaterialCount(), c.materials);
    }
}

TEST(TextGenerator, TextsBeyondTheVertexIndexRangeAreCut)
{
    TextTestScope scope;
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    struct Case
    {
        int length;
        int laidOut;
        bool reported;
    } cases[] = {{16382, 16382, false}, {16383, 16382, true}, {20000, 16382, true}};
    for (const Case& c : cases)
    {
        LogCapture log;
        Layout layout(*font, std::u16string(static_cast<size_t>(c.length), u'a'), Plain());
        EXPECT_EQ(layout.generator.CharacterCount(), c.laidOut) << c.length;
        EXPECT_EQ(log.All().find("String too long for TextMeshGenerator. Cutting off characters.") != std::string::npos,
                  c.reported)
            << c.length;
        EXPECT_LE(layout.generator.VertexCount(), 65535);
    }
}

TEST(TextGenerator, TabsGoToTheNextStop)
{
    TextTestScope scope;
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f); // space advance 10, tab size 4: stops every 40
    Layout tabs(*font, u"\t\ta\tb", Plain());
    const std::vector<Vector2f>& cursor = tabs.generator.CursorPositions();
    EXPECT_EQ(cursor[1].x, 40.0f);
    EXPECT_EQ(cursor[2].x, 80.0f);
    EXPECT_EQ(cursor[3].x, 90.0f);
    EXPECT_EQ(cursor[4].x, 120.0f); // from 90 to the next stop
    // A stop beyond the width limit starts a new line instead.
    TextMeshSettings narrow = Plain();
    narrow.widthLimit = 50.0f;
    Layout wrapped(*font, u"a\t\tb", narrow);
    ASSERT_EQ(wrapped.generator.LineStarts().size(), 2u);
    EXPECT_EQ(wrapped.generator.LineStarts()[1], 3);
    EXPECT_EQ(wrapped.X(3), 0.0f);
}

TEST(TextGenerator, WordsWrapWholeAndALongWordBreaksWhereItOverflows)
{
    TextTestScope scope;
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    TextMeshSettings settings = Plain();
    settings.widthLimit = 45.0f;
    Layout words(*font, u"ab cd", settings);
    ASSERT_EQ(words.generator.LineStarts().size(), 2u);
    EXPECT_EQ(words.generator.LineStarts()[1], 3); // "cd" moved down whole
    EXPECT_EQ(words.X(3), 0.0f);
    EXPECT_EQ(words.vertices[12].position.y, 14.0f);
    Layout word(*font, u"abcdefg", settings);
    ASSERT_EQ(word.generator.LineStarts().size(), 2u);
    EXPECT_EQ(word.generator.LineStarts()[1], 4); // 40 + 10 > 45 at 'e'
    EXPECT_EQ(word.X(4), 0.0f);
    // A hyphen opens no break point: the word breaks where it overflows.
    Layout hyphen(*font, u"ab-cdef", settings);
    EXPECT_EQ(hyphen.generator.LineStarts()[1], 4);
    EXPECT_EQ(hyphen.X(4), 0.0f);
}

// Layouts one after another (and one inside another's lifetime) share no leftovers: the same
// text gives the same lines, triangles, cursors and advances whatever was laid out before.
TEST(TextGenerator, ALayoutOwesNothingToTheLayoutsBeforeIt)
{
    TextTestScope scope;
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    TextMeshSettings settings = Plain();
    settings.widthLimit = 45.0f;
    struct Result
    {
        std::vector<int32_t> lineStarts;
        std::vector<float> lineHeights, cursors, advances;
        std::vector<uint16_t> indices;
        bool operator==(const Result&) const = default;
    };
    auto run = [&](const std::u16string& text)
    {
        Layout layout(*font, text, settings);
        Result r{layout.generator.LineStarts(), layout.generator.LineHeights(), {}, layout.generator.Advances(),
                 layout.generator.Indices(0)};
        for (const Vector2f& p : layout.generator.CursorPositions())
            r.cursors.insert(r.cursors.end(), {p.x, p.y});
        return r;
    };
    const Result first = run(u"ab cd ef\ngh");
    EXPECT_EQ(first.lineStarts.size(), 4u);
    run(u"abcdefghijklmnop qrstuvwxyz abcdefghijkl\nmnop");
    EXPECT_EQ(run(u"ab cd ef\ngh"), first);
    {
        Layout longer(*font, u"abcdefghijklmnop qrstuvwxyz", settings);
        EXPECT_EQ(run(u"ab cd ef\ngh"), first);
    }
    EXPECT_EQ(run(u"ab cd ef\ngh"), first);
}

// A layout whose own glyph request resets the atlas (full of an earlier frame's glyphs) places
// every glyph, at every size, by its record after the reset: as a second layout of the same
// text, which packs nothing, does.
TEST(TextGenerator, ALayoutWhoseRequestResetsTheAtlasPlacesGlyphsByTheRecordsAfterIt)
{
    TextTestScope scope;
    Font* font = scope.DynamicFont({"WenQuanYi Micro Hei"}, 32);
    ASSERT_NE(font, nullptr);
    auto hanzi = [](int first, int count) {
        std::u16string text;
        for (int k = 0; k < count; ++k)
            text.push_back(static_cast<char16_t>(0x4E00 + first + k));
        return text;
    };
    scope.SetFrame(1);
    const std::u16string earlier = hanzi(3000, 150);
    Layout filled(*font, earlier, Plain());
    scope.SetFrame(2);
    const std::u16string text =
        u"Ab " + hanzi(0, 60) + u" <size=20>Ab" + hanzi(60, 40) + u"</size> <b>Ab" + hanzi(100, 40) + u"</b>";
    Layout first(*font, text, Plain());
    EXPECT_FALSE(font->TouchCharacter(earlier[0], 0, 0)); // the request reset the atlas
    Layout second(*font, text, Plain());
    int differing = 0;
    for (size_t k = 0; k < first.vertices.size(); ++k)
    {
        const UIVertex& a = first.vertices[k];
        const UIVertex& b = second.vertices[k];
        differing += a.position.x != b.position.x || a.position.y != b.position.y || a.uv0.x != b.uv0.x ||
                     a.uv0.y != b.uv0.y;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(first.generator.VertexCount(), 4 * 140);
}

TEST(TextGenerator, KerningPairsUseTheFullCharacterCodes)
{
    TextTestScope scope;
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    CharacterInfo han;
    han.index = 0x4E41;
    han.width = 10.0f;
    han.vert = Rectf{0.0f, 0.0f, 10.0f, -12.0f};
    font->m_CharacterRects.push_back(han);
    font->RebuildCharacterTables();
    font->m_KerningValues.push_back(KerningValue{KerningValue::Key{'A', 'V'}, -3.0f});
    struct Case
    {
        std::u16string text;
        float vX; // x of the V
    } cases[] = {
        {u"AV", 7.0f},
        {u"A V", 17.0f},         // kerning reaches across a space
        {u"\u4E41V", 10.0f},     // U+4E41's low byte is 'A', yet it is not 'A'
        {u"BV", 10.0f},
    };
    for (const Case& c : cases)
    {
        Layout layout(*font, c.text, Plain());
        EXPECT_EQ(layout.X(static_cast<int>(c.text.size()) - 1), c.vX) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(TextGenerator, CentreAndRightAlignmentCountTrailingSpacesOnlyOnLinesTheyEnd)
{
    TextTestScope scope;
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    struct Case
    {
        int alignment;
        float firstX;
    } cases[] = {{0, 0.0f}, {1, -15.0f}, {2, -30.0f}};
    for (const Case& c : cases)
    {
        TextMeshSettings settings = Plain();
        settings.alignment = c.alignment;
        settings.pixelCorrect = true;
        Layout layout(*font, u"ab ", settings); // 30 wide with its space
        EXPECT_EQ(layout.X(0), c.firstX) << c.alignment;
    }
}

namespace
{
// The line height of a dynamic font at a size, as the generator computes it (snapped).
float LineHeightAt(const Font& font, int size)
{
    return std::floor(static_cast<float>(size) * font.m_LineSpacing / font.m_FontSize + 0.5f);
}
} // namespace

TEST(TextGenerator, BestFitProbesSizesAndFallsBackToTheMinimum)
{
    TextTestScope scope;
    Font* font = scope.DynamicFont({"DejaVu Sans"}, 16);
    ASSERT_GT(font->m_LineSpacing, 0.0f);
    ASSERT_LT(LineHeightAt(*font, 32), LineHeightAt(*font, 33));
    struct Case
    {
        float boxHeight;
        std::vector<int> passes;
        int used;
    } cases[] = {
        {LineHeightAt(*font, 32), {20, 31, 36, 34, 33, 32, 32}, 32},
        // Only the minimum fits: it is tried and used, not the start size.
        {LineHeightAt(*font, 10), {20, 15, 13, 12, 11, 10}, 10},
        // Nothing fits: laid out at the minimum.
        {1.0f, {20, 15, 13, 12, 11, 10}, 10},
    };
    for (const Case& c : cases)
    {
        NativeTextGenerator generator;
        TextGenerationSettings settings;
        settings.fontSize = 20;
        settings.resizeTextForBestFit = true;
        settings.resizeTextMinSize = 10;
        settings.resizeTextMaxSize = 40;
        settings.horizontalOverflow = 1;
        settings.extents = Vector2f{200.0f, c.boxHeight};
        generator.Populate("Fit", font, settings);
        ASSERT_TRUE(generator.populated);
        EXPECT_EQ(generator.passSizes, c.passes) << c.boxHeight;
        EXPECT_EQ(generator.fontSizeUsedForBestFit, c.used);
    }
}

TEST(TextGenerator, AnchorOffsets)
{
    struct Case
    {
        int anchor;
        float dx, dy;
    } cases[] = {
        {0, 0.0f, -100.0f}, {1, 50.0f, -100.0f}, {2, 100.0f, -100.0f}, {4, 50.0f, -90.0f},
        {8, 100.0f, -80.0f}, {9, 0.0f, -100.0f}, {-1, 0.0f, -100.0f},
    };
    for (const Case& c : cases)
    {
        const Vector2f offset = ComputeAnchorOffset(100.0f, 100.0f, c.anchor, Vector2f{0.0f, 0.0f}, true, 20.0f);
        EXPECT_EQ(offset.x, c.dx) << c.anchor;
        EXPECT_EQ(offset.y, c.dy) << c.anchor;
    }
}
