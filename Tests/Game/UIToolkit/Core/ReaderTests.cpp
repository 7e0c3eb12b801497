// Text resources read as lines, key/value pairs and comma-separated rows; bitmap font records.
#include "Game/UIToolkit/Widgets/BitmapFont.h"
#include "Game/UIToolkit/Core/TextAssetReader.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace toolkit_test
{
namespace
{
using Cells = std::vector<std::string>;

class TextReading : public ToolkitWorld
{
protected:
    static rt::Ref<TextAssetReader> Reader(std::string_view text) { return rt::New<TextAssetReader>(Bytes(text)); }
    // Every row of the text, each copied out of the shared row before the next is read.
    static std::vector<Cells> Rows(std::string_view text)
    {
        rt::Ref<TextAssetReader> reader = Reader(text);
        std::vector<Cells> rows;
        // A null row ends the loop. It also comes back when the text stops inside quotes, so such
        // a row is dropped whole, finished cells included.
        while (TextAssetReader::Row* row = reader->ReadRow())
        {
            Cells cells;
            for (int32_t i = 0; i < row->Count(); ++i)
                cells.push_back(U(row->GetAt(i)));
            rows.push_back(cells);
        }
        return rows;
    }
};

TEST_F(TextReading, LinesEndAtOneLineEndByteAndSkippingPassesControlBytes)
{
    // A line ends at the first CR or LF. By default NextLine then passes over control bytes before
    // the next line, which swallows the LF after a CR, the tab, and would swallow blank lines as
    // well.
    rt::Ref<TextAssetReader> skipping = Reader("one\r\ntwo\r\n\tthree");
    EXPECT_EQ(U(skipping->NextLine()), "one");
    EXPECT_EQ(U(skipping->NextLine()), "two") << "no empty line between CR and LF";
    EXPECT_EQ(U(skipping->NextLine()), "three") << "a leading tab is skipped";
    // The end of the text is null, not an empty string, so it can be told from the blank line that
    // the exact mode returns below.
    EXPECT_TRUE(skipping->NextLine().is_null_ref());
    EXPECT_FALSE(skipping->HasMore());

    rt::Ref<TextAssetReader> exact = Reader("one\r\ntwo");
    EXPECT_EQ(U(exact->NextLine(false)), "one");
    EXPECT_EQ(U(exact->NextLine(false)), "") << "the LF left by the CR makes an empty line";
    EXPECT_EQ(U(exact->NextLine(false)), "two");
    EXPECT_TRUE(exact->NextLine(false).is_null_ref());
    // The two bytes C3 A9 form one character and must survive the passing over of control bytes.
    EXPECT_EQ(U(Reader("caf\xC3\xA9")->NextLine()), "caf\xC3\xA9") << "lines are UTF-8";
}

TEST_F(TextReading, RowsSplitAtCommasWithQuotedCells)
{
    struct Case
    {
        const char* text;
        std::vector<Cells> rows;
    };
    // In the "say hi" case the first quote opens the cell, each doubled quote gives one character,
    // and the last one closes it. In the escaped case the text holds a backslash and an n, which
    // become one real line break.
    const Case cases[] = {
        {"a,b,", {{"a", "b"}}},                                   // no empty last cell
        {"a,,b", {{"a", "", "b"}}},
        {"\"a,b\",c", {{"a,b", "c"}}},                            // a quoted comma stays
        {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},                 // a doubled quote gives one
        {"\"two\nlines\",x\nnext", {{"two\nlines", "x"}, {"next"}}}, // a quoted cell over two lines
        {"\t\n\na,b\r\nc", {{"a", "b"}, {"c"}}},                  // blank lines and tabs before a row
        {"k,first\\nsecond", {{"k", "first\nsecond"}}},           // escaped line breaks
        {"a,\"open\nstill open", {}},                             // the buffer ends inside quotes
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(c.text), c.rows) << c.text;
}

TEST_F(TextReading, RowsShareOneBufferAcrossReaders)
{
    rt::Ref<TextAssetReader> first = Reader("a,b");
    rt::Ref<TextAssetReader> second = Reader("c");
    TextAssetReader::Row* row = first->ReadRow();
    ASSERT_NE(row, nullptr);
    // The row belongs to no single reader: the second reader returns the same pointer. Cells must
    // be copied before any reader reads again, as the held row falls from two cells to one here.
    EXPECT_EQ(second->ReadRow(), row);
    EXPECT_EQ(row->Count(), 1) << "reading another row replaces the shared one";
}

TEST_F(TextReading, PairsAreTrimmedAndLinesWithoutBothSidesIgnored)
{
    // Only key, x and multi survive: the // line, the one without a value, the one without a key
    // and the one without an equals sign are dropped. For a repeated key the later value wins, so
    // x is 2.
    rt::Ref<TextAssetReader::Pairs> pairs =
        Reader("key = value\n// skipped = yes\nempty =\n= orphan\nx=1\r\nx=2\nmulti = a\\nb\nnoequals\n")->ReadPairs();
    std::map<std::string, std::string> got;
    // Copied into a sorted map, so the comparison ignores the order of the pairs but still fails
    // on an extra one.
    for (auto entry : *pairs)
        got[U(entry.key)] = U(entry.value);
    EXPECT_EQ(got, (std::map<std::string, std::string>{{"key", "value"}, {"x", "2"}, {"multi", "a\nb"}}));
}

TEST_F(TextReading, FilesOpenWhole)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "toolkit_reader_test.csv";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the reader opens the file. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << "key,English\nHello,Hi\n";
    rt::Ref<TextAssetReader> reader = TextAssetReader::OpenFile(S(path.c_str()));
    // This read uses up the header row, so the next one gives the Hello row.
    EXPECT_EQ(reader->ReadRow()->Count(), 2);
    EXPECT_EQ(U(reader->ReadRow()->GetAt(1)), "Hi");
    std::filesystem::remove(path);
    // The file is gone by now, and opening it must raise an exception instead of giving an empty
    // reader.
    const Raised raised = RaisedBy([&] { TextAssetReader::OpenFile(S(path.c_str())); });
    EXPECT_EQ(raised.type, "System.IO.IOException");
}

TEST_F(TextReading, GlyphsAreFoundOnceCreatedAndIndexedFromTheList)
{
    rt::Ref<BitmapFontData> font = rt::New<BitmapFontData>();
    EXPECT_EQ(font->charSize, 16);
    EXPECT_EQ(font->GlyphCount(), 0);
    // A plain lookup of a missing code gives null. Only the true flag creates a glyph, and asking
    // again returns the same one, so the count stays at 1.
    EXPECT_EQ(font->FindGlyph(65), nullptr);
    BitmapGlyph* a = font->FindGlyph(65, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(font->FindGlyph(65, true), a);
    EXPECT_EQ(font->GlyphCount(), 1);

    // A list filled without the index (a loaded font) is indexed on first lookup.
    rt::Ref<BitmapFontData> loaded = rt::New<BitmapFontData>();
    rt::Ref<BitmapGlyph> b = rt::New<BitmapGlyph>();
    b->code = 66;
    loaded->glyphs->Add(b);
    EXPECT_EQ(loaded->FindGlyph(66), b.get());
    // Clearing must empty the index along with the list, or the lookup of 66 would still find the
    // old glyph.
    loaded->Clear();
    EXPECT_EQ(loaded->FindGlyph(66), nullptr);
    EXPECT_FALSE(loaded->HasGlyphs());
}

TEST_F(TextReading, KerningKeepsOnePairPerPreviousCharacter)
{
    rt::Ref<BitmapGlyph> glyph = rt::New<BitmapGlyph>();
    EXPECT_EQ(glyph->GetKerning(65), 0);
    glyph->SetKerning(65, -2);
    glyph->SetKerning(86, 1);
    // Replaces the amount stored for 65 instead of adding a pair. The list holds two numbers per
    // pair, so a third pair would make its count 6.
    glyph->SetKerning(65, -3);
    EXPECT_EQ(glyph->GetKerning(65), -3);
    EXPECT_EQ(glyph->GetKerning(86), 1);
    EXPECT_EQ(glyph->kerning->Count(), 4) << "two pairs";
    glyph->SetKerning(0, 7);
    EXPECT_EQ(glyph->GetKerning(0), 0) << "against code 0 there is no kerning";
}

TEST_F(TextReading, TrimmingCutsEdgesAndMovesTheDrawingOffset)
{
    struct Case
    {
        int32_t x, y, width, height;               // before
        int32_t ex, ey, ewidth, eheight, eox, eoy; // after, with offsets
    };
    // Trim rectangle: (10, 10) .. (50, 40).
    const Case cases[] = {
        {8, 20, 10, 10, 10, 20, 8, 10, 2, 0},   // 2 px past the left edge
        {20, 5, 10, 10, 20, 10, 10, 5, 0, 5},   // past the top
        {45, 35, 10, 10, 45, 35, 5, 5, 0, 0},   // past the right and bottom
        {20, 20, 5, 5, 20, 20, 5, 5, 0, 0},     // inside
    };
    rt::Ref<BitmapFontData> font = rt::New<BitmapFontData>();
    for (const Case& c : cases)
    {
        // The count before each insertion gives codes 1 to 4, matching the lookup by i + 1 below.
        BitmapGlyph* g = font->FindGlyph(int32_t(font->GlyphCount()) + 1, true);
        g->x = c.x, g->y = c.y, g->width = c.width, g->height = c.height;
    }
    font->TrimGlyphs(10, 10, 50, 40);
    for (int32_t i = 0; i < int32_t(std::size(cases)); ++i)
    {
        const Case& c = cases[i];
        BitmapGlyph* g = font->FindGlyph(i + 1);
        EXPECT_EQ(g->x, c.ex) << i;
        EXPECT_EQ(g->y, c.ey) << i;
        EXPECT_EQ(g->width, c.ewidth) << i;
        EXPECT_EQ(g->height, c.eheight) << i;
        EXPECT_EQ(g->offsetX, c.eox) << i;
        EXPECT_EQ(g->offsetY, c.eoy) << i;
    }
}

TEST_F(TextReading, SymbolsCacheTheirSequenceLength)
{
    rt::Ref<BitmapSymbol> symbol = rt::New<BitmapSymbol>();
    symbol->sequence = S(":)");
    EXPECT_EQ(symbol->SequenceLength(), 2);
    symbol->sequence = S(":-)");
    // The new sequence has three characters, but the length from the first call is kept. A
    // sequence must therefore be set before its length is first asked for.
    EXPECT_EQ(symbol->SequenceLength(), 2) << "computed once";
}
} // namespace
} // namespace toolkit_test
