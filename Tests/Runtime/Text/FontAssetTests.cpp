// The font asset: its stored form (dynamic fonts keep no glyph records, the version-1 line
// spacing), character mapping, size and style normalisation, the lookup tables and measuring.

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Text/Font.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Size 0 and style 0 stand for the font's own size and style. The rectangles use values that are
// exact in binary and differ from one another, with negative heights, so a lost sign or swapped
// member shows in an exact comparison.
CharacterInfo Record(uint32_t index, float width, int size = 0, int style = 0)
{
    CharacterInfo info;
    info.index = index;
    info.width = width;
    info.size = size;
    info.style = style;
    info.vert = Rectf{1.0f, 2.0f, width, -7.0f};
    info.uv = Rectf{0.25f, 0.5f, 0.125f, -0.0625f};
    return info;
}

// The scope keeps track of the font, so the tests hold plain pointers and do not destroy them.
// Tests that assign m_CharacterRects directly have to call RebuildCharacterTables before looking
// anything up.
Font* Fresh(TextTestScope& scope) { return scope.Track(NewEngineObject<Font>(0, kMemFont)); }
} // namespace

TEST(FontAsset, StoredGlyphRecordsSurviveOnlyForStaticFonts)
{
    struct Case
    {
        int convertCase;
        size_t recordsAfterRoundTrip;
    } cases[] = {{0, 2}, {1, 2}, {kDynamicFont, 0}};
    for (const Case& c : cases)
    {
        TextTestScope scope;
        Font* source = Fresh(scope);
        // m_ConvertCase does two jobs: it selects the case conversion, and the value kDynamicFont
        // marks the font as dynamic.
        source->m_ConvertCase = c.convertCase;
        source->m_CharacterRects = {Record('a', 9.0f), Record(0x4E2D, 16.0f, 24, 1)};
        source->m_FontNames = {"DejaVu Sans"};
        source->m_FontSize = 16;
        const dynamic_array<uint8_t> bytes = WriteDirect(*source);

        Font* read = Fresh(scope);
        ReadStreamed<DirectReadSerializer>(bytes, *read);
        SCOPED_TRACE(c.convertCase);
        EXPECT_EQ(read->m_ConvertCase, c.convertCase);
        // An assertion rather than an expectation, because the checks below index record 1.
        ASSERT_EQ(read->m_CharacterRects.size(), c.recordsAfterRoundTrip);
        EXPECT_EQ(read->m_FontSize, 16);
        EXPECT_EQ(read->m_FontNames, std::vector<std::string>{"DejaVu Sans"});
        if (c.recordsAfterRoundTrip > 0)
        {
            EXPECT_EQ(read->m_CharacterRects[1].index, 0x4E2Du);
            EXPECT_EQ(read->m_CharacterRects[1].vert, source->m_CharacterRects[1].vert);
            EXPECT_EQ(read->m_CharacterRects[1].uv, source->m_CharacterRects[1].uv);
        }
    }
}

TEST(FontAsset, VersionOneFilesReadTheirLineSpacingOneHigher)
{
    struct Case
    {
        int storedVersion;
        float lineSpacing;
    } cases[] = {{1, 11.0f}, {2, 10.0f}, {4, 10.0f}};
    for (const Case& c : cases)
    {
        TextTestScope scope;
        Font* source = Fresh(scope);
        source->m_LineSpacing = 10.0f;
        TypeTree tree;
        GenerateTypeTreeOf(*source, "Font", tree, 0);
        EXPECT_EQ(tree.Root().GetNode().m_Version, 4);
        // Only the version in the tree changes, while the bytes stay those of the current layout.
        // Any difference in the result therefore comes from the version check: 10 reads as 11
        // under version 1 and as 10 from version 2 on.
        tree.Node(tree.Root().Index()).m_Version = c.storedVersion;
        const dynamic_array<uint8_t> bytes = WriteDirect(*source);
        Font* read = Fresh(scope);
        ReadConverting(tree, bytes, *read, 0, "Font");
        EXPECT_EQ(read->m_LineSpacing, c.lineSpacing) << "stored version " << c.storedVersion;
    }
}

TEST(FontAsset, MapCharacterFollowsCaseConversionAndStartOffset)
{
    struct Case
    {
        int convertCase, offset;
        uint32_t character;
        // Signed, because subtracting the start offset can go below zero. With conversion 1, 'a'
        // becomes 'A' (65), less 32 is 33. 0xE9 is taken as a signed byte, -23, less 32 is -55.
        // Conversion 2 lowers the case and keeps the low byte, so 0x4E2D gives 0x2D. Conversion 0
        // only subtracts the offset: 97 - 32 = 65.
        int32_t glyph;
    } cases[] = {
        {1, 32, 'a', 33},   {1, 32, 'A', 33},    {1, 32, 0xE9, -55}, // upper-casing font: 8-bit codes only
        {2, 0, 'A', 'a'},   {2, 0, 'z', 'z'},    {2, 0, 0x4E2D, 0x2D},
        {0, 0, 0x4E2D, 0x4E2D}, {0, 32, 'a', 65}, {kDynamicFont, 0, 0x4E2D, 0x4E2D},
    };
    TextTestScope scope;
    Font* font = Fresh(scope);
    for (const Case& c : cases)
    {
        font->m_ConvertCase = c.convertCase;
        font->m_AsciiStartOffset = c.offset;
        EXPECT_EQ(font->MapCharacter(c.character), c.glyph) << c.convertCase << " " << c.offset << " " << c.character;
    }
    // U+00E9 on the upper-casing font lands on a negative index that no record has.
    font->m_ConvertCase = 1;
    font->m_AsciiStartOffset = 32;
    // One record at 33 serves both 'a' and 'A', since both map to it.
    font->m_CharacterRects = {Record(33, 8.0f)};
    font->RebuildCharacterTables();
    EXPECT_TRUE(font->TouchCharacter('a', 0, 0));
    EXPECT_TRUE(font->TouchCharacter('A', 0, 0));
    EXPECT_FALSE(font->TouchCharacter(0xE9, 0, 0));
}

TEST(FontAsset, SizesAreNormalisedBeforeTheLookup)
{
    TextTestScope scope;
    Font* font = Fresh(scope);
    font->m_ConvertCase = kDynamicFont;
    font->m_FontSize = 16;
    // The records sit at size 0, at 500 and just below it, which lets the cases tell the font's
    // own size, the upper limit and an ordinary size apart.
    font->m_CharacterRects = {Record('a', 9.0f), Record('a', 30.0f, 500), Record('a', 20.0f, 499)};
    font->RebuildCharacterTables();
    struct Case
    {
        // 16 is the font's own size and is looked up as 0. 600 is cut to 500, while 499 keeps its
        // own record, so the limit is exactly 500. Size 17 has no record and advances by 0.
        int size;
        float advance;
    } cases[] = {{0, 9.0f}, {16, 9.0f}, {500, 30.0f}, {600, 30.0f}, {499, 20.0f}, {17, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(font->GetCharacterAdvance('a', c.size, 0), c.advance) << c.size;
    EXPECT_TRUE(font->TouchCharacter('a', 16, 0));
    EXPECT_FALSE(font->TouchCharacter('a', 17, 0));
    // Dynamic fonts say yes to every printable code without asking a face.
    EXPECT_TRUE(font->HasCharacter(0x4E2D));
    EXPECT_FALSE(font->HasCharacter(31));
    // HasCharacter says yes to this code above, but TouchCharacter needs a record and there is
    // none yet.
    EXPECT_FALSE(font->TouchCharacter(0x4E2D, 0, 0));
}

TEST(FontAsset, StaticFontsRefuseSizeAndStyleOverrides)
{
    TextTestScope scope;
    Font* font = Fresh(scope);
    font->m_CharacterRects = {Record('a', 9.0f)};
    font->RebuildCharacterTables();
    LogCapture log;
    // The lookup without overrides comes first, because the capture accumulates: after the
    // overriding call the message would be there in any case.
    EXPECT_EQ(font->GetCharacterAdvance('a', 0, 0), 9.0f);
    EXPECT_EQ(log.All().find("only supported for dynamic fonts"), std::string::npos);
    EXPECT_EQ(font->GetCharacterAdvance('a', 24, 1), 9.0f); // looked up at size 0, style 0
    EXPECT_NE(log.All().find("Font size and style overrides are only supported for dynamic fonts."), std::string::npos);
    log.Clear();
    font->SetFontNames({"DejaVu Sans"});
    EXPECT_NE(log.All().find("Font.names can only be set for dynamic fonts."), std::string::npos);
    // The setter does more than log: it leaves the names as they were.
    EXPECT_TRUE(font->m_FontNames.empty());
}

TEST(FontAsset, DuplicateRecordsLaterWinsInTheAsciiTableEarlierInTheSortedList)
{
    TextTestScope scope;
    Font* font = Fresh(scope);
    font->m_ConvertCase = kDynamicFont;
    // Three pairs for two tables. 'a' at size 0 goes to the ASCII table, where the later record
    // overwrites the earlier. 0x4E2D lies outside that table, and 'b' at size 24 is not at the
    // default size, so both are found in the sorted list, where the earlier record wins.
    font->m_CharacterRects = {Record('a', 5.0f), Record('a', 6.0f), Record(0x4E2D, 7.0f), Record(0x4E2D, 8.0f),
                              Record('b', 3.0f, 24), Record('b', 4.0f, 24)};
    font->RebuildCharacterTables();
    EXPECT_EQ(font->GetCharacterAdvance('a', 0, 0), 6.0f);
    EXPECT_EQ(font->GetCharacterAdvance(0x4E2D, 0, 0), 7.0f);
    EXPECT_EQ(font->GetCharacterAdvance('b', 24, 0), 3.0f);
    // A blank index takes the record's position.
    font->m_CharacterRects = {Record(0xFFFFFFFFu, 1.0f), Record(0xFFFFFFFFu, 2.0f)};
    font->RebuildCharacterTables();
    // The second record has position 1, so it answers for character 1 with width 2.
    EXPECT_EQ(font->GetCharacterAdvance(1, 0, 0), 2.0f);
}

// Lookups are remembered between calls; each step below changes the records under a remembered
// answer (absent, then present, then moved by an insertion, then gone), and 0x4E2D and 0x4E2D +
// 1024 compete for one memo slot.
TEST(FontAsset, RememberedLookupsFollowEveryChangeOfTheRecords)
{
    TextTestScope scope;
    Font* font = Fresh(scope);
    font->m_ConvertCase = kDynamicFont;
    font->RebuildCharacterTables();
    constexpr uint32_t kHan = 0x4E2D, kRival = 0x4E2D + 1024;
    struct Step
    {
        // The steps build on one another: records added in one step remain for the next until the
        // rebuild step drops them. The three numbers are the advances expected for kHan and kRival
        // at size 0, and for kHan at size 24.
        const char* name;
        std::vector<CharacterInfo> added;
        bool rebuild;
        float han, rival, sized;
    } steps[] = {
        {"nothing yet", {}, false, 0.0f, 0.0f, 0.0f},
        {"the glyph arrives", {Record(kHan, 7.0f)}, false, 7.0f, 0.0f, 0.0f},
        {"a record sorted before it", {Record(0x4E00, 3.0f)}, false, 7.0f, 0.0f, 0.0f},
        {"its slot's rival", {Record(kRival, 9.0f)}, false, 7.0f, 9.0f, 0.0f},
        {"the same glyph at size 24", {Record(kHan, 11.0f, 24)}, false, 7.0f, 9.0f, 11.0f},
        {"all records dropped", {}, true, 0.0f, 0.0f, 0.0f},
    };
    for (const Step& step : steps)
    {
        if (step.rebuild)
        {
            font->m_CharacterRects.clear();
            // Clearing the vector goes around the font, so the rebuild is what makes it forget the
            // remembered answers. AddCharacterRecord below needs no rebuild.
            font->RebuildCharacterTables();
        }
        for (const CharacterInfo& record : step.added)
            font->AddCharacterRecord(record);
        for (int round = 0; round < 2; ++round) // the second round answers from the memo
        {
            EXPECT_EQ(font->GetCharacterAdvance(kHan, 0, 0), step.han) << step.name;
            EXPECT_EQ(font->GetCharacterAdvance(kRival, 0, 0), step.rival) << step.name;
            EXPECT_EQ(font->GetCharacterAdvance(kHan, 24, 0), step.sized) << step.name;
            // Works as a presence test because every record in the steps has a width above zero.
            EXPECT_EQ(font->TouchCharacter(kHan, 0, 0), step.han != 0.0f) << step.name;
        }
    }
}

// Thousands of records, each remembered as it arrives together with an absent neighbour, outgrow
// the memo several times; after every growth each glyph still answers from its own record.
TEST(FontAsset, RememberedLookupsSurviveTheMemoGrowing)
{
    TextTestScope scope;
    Font* font = Fresh(scope);
    font->m_ConvertCase = kDynamicFont;
    font->RebuildCharacterTables();
    constexpr uint32_t kFirst = 0x4E00;
    constexpr int kGlyphs = 6000;
    // Widths run from 1 to 50 and repeat. None is zero, so an advance of 0 can only mean that no
    // record was found.
    auto width = [](int k) { return static_cast<float>(k % 50 + 1); };
    for (int k = 0; k < kGlyphs; ++k)
    {
        // Records take the even offsets from kFirst, leaving an absent neighbour at each odd one.
        // Asking for both at once puts a found and a missing answer in the memo before the next
        // record arrives.
        font->AddCharacterRecord(Record(kFirst + 2 * k, width(k)));
        ASSERT_EQ(font->GetCharacterAdvance(kFirst + 2 * k, 0, 0), width(k)) << k;
        ASSERT_EQ(font->GetCharacterAdvance(kFirst + 2 * k + 1, 0, 0), 0.0f) << k;
    }
    // Counted instead of checked one by one, so a broken memo gives one failure rather than up to
    // 18000.
    int wrong = 0;
    for (int k = 0; k < kGlyphs; ++k)
    {
        wrong += font->GetCharacterAdvance(kFirst + 2 * k, 0, 0) != width(k);
        wrong += font->GetCharacterAdvance(kFirst + 2 * k + 1, 0, 0) != 0.0f;
        // The same glyph at a size that was never recorded must not be answered from the size 0
        // entry.
        wrong += font->GetCharacterAdvance(kFirst + 2 * k, 24, 0) != 0.0f;
    }
    EXPECT_EQ(wrong, 0);
    // A remembered absence ends when its glyph arrives, however full the memo is.
    font->AddCharacterRecord(Record(kFirst + 1, 60.0f));
    // 60 is wider than anything the lambda yields, so the value can only come from the new record.
    // The glyph after it, k = 1 with width 2, has been moved along by the insertion and still has
    // to be found.
    EXPECT_EQ(font->GetCharacterAdvance(kFirst + 1, 0, 0), 60.0f);
    EXPECT_EQ(font->GetCharacterAdvance(kFirst + 2, 0, 0), width(1));
}

TEST(FontAsset, CharacterIndexAtWidth)
{
    TextTestScope scope;
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    const std::u16string text = u"abcd";
    const uint16_t* units = reinterpret_cast<const uint16_t*>(text.data());
    struct Case
    {
        int count;
        float width;
        // The number of leading characters that fit whole, at 10 per character. For 15 the second
        // one would end at 20, so the index is 1; for 20 it ends exactly on the width and counts,
        // giving 2. When everything fits the result is the count.
        int index;
    } cases[] = {{0, 5.0f, 0}, {4, 100.0f, 4}, {4, 15.0f, 1}, {4, 20.0f, 2}, {4, 0.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(font->GetCharacterIndexAtWidth(units, c.count, 0, 0, c.width), c.index) << c.count << " " << c.width;
    const std::u16string withUnknown = u"a\u4E2Db";
    // The width leaves room for all three characters, so the scan reaches the one without a record
    // and returns -1 instead of an index.
    EXPECT_EQ(font->GetCharacterIndexAtWidth(reinterpret_cast<const uint16_t*>(withUnknown.data()), 3, 0, 0, 100.0f), -1);
}

TEST(FontAsset, EveryDynamicFontGetsItsOwnMaterial)
{
    TextTestScope scope;
    Font* first = scope.DynamicFont({"DejaVu Sans"}, 16);
    // Same family and size as the first, so nothing but the font object itself can account for a
    // separate material.
    Font* second = scope.DynamicFont({"DejaVu Sans"}, 16);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Material* material = first->m_DefaultMaterial;
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetObjectName(), "DejaVu Sans");
    EXPECT_NE(static_cast<Material*>(second->m_DefaultMaterial), material);
}
