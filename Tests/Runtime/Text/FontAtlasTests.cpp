// The dynamic atlas with real DejaVu Sans and WenQuanYi glyphs: turned glyphs, corner packing
// and UV rectangles, block sizes, resets that keep this frame's glyphs, growth past 80 % use, the
// device's size limit, the rebuilt event of the outermost request, missing glyphs kept once.

#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Text/FontAtlas.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace
{
std::vector<uint16_t> Units(const std::u16string& text) { return std::vector<uint16_t>(text.begin(), text.end()); }

bool Request(Font& font, const std::vector<uint16_t>& text, int size = 0, int style = 0)
{
    return font.PrepareCharactersForText(text.data(), static_cast<int>(text.size()), size, 0, style, {});
}

// count distinct common hanzi from U+4E00 on, skipping none: WenQuanYi and Droid have them all.
std::vector<uint16_t> Hanzi(int first, int count)
{
    std::vector<uint16_t> text;
    for (int i = 0; i < count; ++i)
        text.push_back(static_cast<uint16_t>(0x4E00 + first + i));
    return text;
}

int s_Rebuilt = 0;
void CountRebuilt(Font*) { ++s_Rebuilt; }
} // namespace

TEST(FontAtlas, WideGlyphsAreStoredTurned)
{
    // A 10 x 6 glyph whose pixel (i, j) holds 10 j + i, rows 12 bytes apart.
    std::vector<uint8_t> source(12 * 6, 0xEE);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 10; ++i)
            source[j * 12 + i] = static_cast<uint8_t>(10 * j + i);
    int w = 10, h = 6;
    std::vector<uint8_t> stored;
    EXPECT_TRUE(TurnOrCompactGlyph(source.data(), w, h, 12, stored));
    ASSERT_EQ(w, 6);
    ASSERT_EQ(h, 10);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(stored[(10 - 1 - i) * 6 + (6 - 1 - j)], 10 * j + i) << i << "," << j;
    // Upright glyphs keep their rows, cut to their width.
    w = 6;
    h = 6;
    EXPECT_FALSE(TurnOrCompactGlyph(source.data(), w, h, 12, stored));
    EXPECT_EQ(stored[6 * 5 + 5], 55);
    EXPECT_EQ(stored.size(), 36u);
}

TEST(FontAtlas, RectanglesTakeTheFirstFreeCornerAndSlideOnlyOffTheEdges)
{
    AtlasPacker packer;
    packer.blockSize = 128;
    AtlasRect first;
    ASSERT_TRUE(PlaceAtlasRect(packer, 6, 8, first)); // a 5 x 7 glyph with spacing 1
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(first.width, 6);
    EXPECT_EQ(first.height, 8);
    EXPECT_EQ(packer.freeCorners, (std::set<AtlasPoint>{{6, 0}, {0, 8}}));
    AtlasRect second;
    ASSERT_TRUE(PlaceAtlasRect(packer, 4, 4, second));
    EXPECT_EQ(second.x, 6); // x - 1 would overlap the first rectangle
    EXPECT_EQ(second.y, 0);
    // A block that is full moves on to the next block; the last block full fails.
    AtlasPacker small;
    small.atlasWidth = small.atlasHeight = 16;
    small.blockSize = 8;
    AtlasRect rect;
    for (int block = 0; block < 4; ++block)
    {
        ASSERT_TRUE(PlaceAtlasRect(small, 8, 8, rect)) << block;
        EXPECT_EQ(small.blockIndex, static_cast<uint32_t>(block));
    }
    EXPECT_FALSE(PlaceAtlasRect(small, 8, 8, rect));
}

namespace
{
// The packing rule spelt out the slow way: every placed rectangle tested at each corner, and
// each slide taken one pixel at a time.
struct ReferencePacker
{
    int atlasWidth = 256, atlasHeight = 256, blockSize = 64;
    int blockIndex = 0;
    std::vector<AtlasRect> placed;
    std::set<AtlasPoint> corners{AtlasPoint{}};
    AtlasPoint cursor{};
    bool cursorAtFirst = true;

    bool Fits(const AtlasRect& r) const
    {
        if (r.x < 0 || r.y < 0 || r.x + r.width > blockSize || r.y + r.height > blockSize)
            return false;
        for (const AtlasRect& p : placed)
            if (r.x < p.x + p.width && p.x < r.x + r.width && r.y < p.y + p.height && p.y < r.y + r.height)
                return false;
        return true;
    }

    bool Place(int width, int height, AtlasRect& out)
    {
        for (;;)
        {
            const bool fromFirst = cursorAtFirst;
            auto it = cursorAtFirst ? corners.begin() : corners.find(cursor);
            for (; it != corners.end(); ++it)
            {
                AtlasRect rect{it->x, it->y, width, height};
                if (!Fits(rect))
                    continue;
                for (AtlasRect moved = rect; moved.x >= 2 && (--moved.x, Fits(moved));)
                    rect = moved;
                for (AtlasRect moved = rect; moved.y >= 2 && (--moved.y, Fits(moved));)
                    rect = moved;
                placed.push_back(rect);
                auto next = std::next(it);
                const bool hasNext = next != corners.end();
                const AtlasPoint nextPoint = hasNext ? *next : AtlasPoint{};
                corners.erase(it);
                corners.insert(AtlasPoint{rect.x + rect.width, rect.y});
                corners.insert(AtlasPoint{rect.x, rect.y + rect.height});
                cursorAtFirst = !hasNext || nextPoint == *corners.begin();
                cursor = nextPoint;
                out = rect;
                return true;
            }
            if (fromFirst)
            {
                if (blockIndex + 1 >= (atlasWidth / blockSize) * (atlasHeight / blockSize))
                    return false;
                ++blockIndex;
                placed.clear();
                corners = {AtlasPoint{}};
            }
            cursorAtFirst = true;
        }
    }
};
} // namespace

// Glyph-sized rectangles (some empty, as a blank glyph with no spacing is) go where the slow rule
// puts them, block after block until the atlas is full.
TEST(FontAtlas, PackingPlacesEveryRectangleWhereTheSlowRuleDoes)
{
    struct Case
    {
        const char* name;
        int blockSize, minimum, maximum;
        bool empties;
    } cases[] = {
        {"glyphs in small blocks", 64, 3, 14, false},
        {"glyphs in one large block", 256, 2, 30, false},
        {"with empty rectangles", 64, 0, 12, true},
    };
    for (const Case& c : cases)
    {
        AtlasPacker packer;
        packer.blockSize = static_cast<uint32_t>(c.blockSize);
        ReferencePacker reference;
        reference.blockSize = c.blockSize;
        uint32_t seed = 12345;
        auto next = [&seed](int lo, int hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
        };
        int placed = 0;
        for (;; ++placed)
        {
            int w = next(c.minimum, c.maximum), h = next(c.minimum, c.maximum);
            if (c.empties && next(0, 9) == 0)
                w = 0;
            AtlasRect ours, slow;
            const bool fitted = PlaceAtlasRect(packer, w, h, ours);
            ASSERT_EQ(fitted, reference.Place(w, h, slow)) << c.name << " rectangle " << placed;
            if (!fitted)
                break;
            ASSERT_EQ(packer.blockIndex, static_cast<uint32_t>(reference.blockIndex)) << c.name << " " << placed;
            ASSERT_EQ(std::make_pair(ours.x, ours.y), std::make_pair(slow.x, slow.y)) << c.name << " " << placed;
        }
        EXPECT_GT(placed, 100) << c.name;
    }
}

TEST(FontAtlas, GlyphsOfDejaVuGoInWithTheirUvRectangles)
{
    TextTestScope scope;
    Font* font = scope.DynamicFont({"DejaVu Sans"}, 16);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_Packer.blockSize, 128u);
    Texture* texture = font->m_Texture;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 256);
    scope.device.regions.clear();

    ASSERT_TRUE(Request(*font, Units(u"l")));
    ASSERT_TRUE(font->TouchCharacter('l', 0, 0));
    Rectf vert, uv;
    bool flipped = true;
    font->GetCharacterRects('l', 16, 0, vert, uv, flipped);
    EXPECT_FALSE(flipped);
    const float w = vert.width, h = -vert.height;
    ASSERT_GT(w, 0.0f);
    ASSERT_GT(h, w);
    // The first glyph of an empty block sits at (0, 0): UV (0, h/H, w/W, -h/H).
    EXPECT_FLOAT_EQ(uv.x, 0.0f);
    EXPECT_FLOAT_EQ(uv.y, h / 256.0f);
    EXPECT_FLOAT_EQ(uv.width, w / 256.0f);
    EXPECT_FLOAT_EQ(uv.height, -h / 256.0f);
    ASSERT_EQ(scope.device.regions.size(), 1u);
    EXPECT_EQ(scope.device.regions[0].x, 0);
    EXPECT_EQ(scope.device.regions[0].width, static_cast<int>(w));
    EXPECT_EQ(scope.device.regions[0].height, static_cast<int>(h));
    EXPECT_EQ(scope.device.regions[0].format, kTexFormatAlpha8);

    // An em dash is wider than tall: stored turned, its UV rectangle as tall as the glyph is wide.
    ASSERT_TRUE(Request(*font, Units(u"\u2014")));
    font->GetCharacterRects(0x2014, 0, 0, vert, uv, flipped);
    EXPECT_TRUE(flipped);
    ASSERT_GT(vert.width, -vert.height);
    EXPECT_FLOAT_EQ(-uv.height * 256.0f, vert.width);
    EXPECT_FLOAT_EQ(uv.width * 256.0f, -vert.height);
    EXPECT_EQ(scope.device.regions.back().width, static_cast<int>(-vert.height));
}

namespace
{
// The w x h pixels at atlas position (x, y) inside an uploaded region.
std::vector<uint8_t> Cut(const RecordedRegion& region, int x, int y, int w, int h)
{
    std::vector<uint8_t> out;
    for (int row = y - region.y; row < y - region.y + h; ++row)
        for (int column = x - region.x; column < x - region.x + w; ++column)
            out.push_back(region.bytes[static_cast<size_t>(row) * region.width + column]);
    return out;
}
} // namespace

// A request copies each glyph into the atlas image and uploads what changed as one region; every
// glyph's pixels in it, upright or turned, are those a request of that glyph alone uploads.
TEST(FontAtlas, ARequestUploadsItsGlyphsAsOneRegion)
{
    const std::u16string text = u"lW\u2014gj";
    std::vector<std::vector<uint8_t>> alone;
    {
        TextTestScope scope;
        for (char16_t c : text)
        {
            Font* font = scope.DynamicFont({"DejaVu Sans"}, 16);
            ASSERT_NE(font, nullptr);
            scope.device.regions.clear();
            ASSERT_TRUE(Request(*font, Units(std::u16string(1, c))));
            ASSERT_EQ(scope.device.regions.size(), 1u);
            alone.push_back(scope.device.regions[0].bytes);
        }
    }
    TextTestScope scope;
    Font* font = scope.DynamicFont({"DejaVu Sans"}, 16);
    ASSERT_NE(font, nullptr);
    scope.device.regions.clear();
    ASSERT_TRUE(Request(*font, Units(text)));
    ASSERT_EQ(scope.device.regions.size(), 1u);
    const RecordedRegion& region = scope.device.regions[0];
    int turned = 0;
    for (size_t k = 0; k < text.size(); ++k)
    {
        Rectf vert, uv;
        bool flipped = false;
        font->GetCharacterRects(text[k], 0, 0, vert, uv, flipped);
        const int x = static_cast<int>(std::lround(uv.x * 256.0f));
        const int y = static_cast<int>(std::lround((uv.y + uv.height) * 256.0f));
        const int w = static_cast<int>(std::lround(uv.width * 256.0f));
        const int h = static_cast<int>(std::lround(-uv.height * 256.0f));
        turned += flipped;
        EXPECT_EQ(Cut(region, x, y, w, h), alone[k]) << k;
    }
    EXPECT_GT(turned, 0);
    EXPECT_LT(turned, static_cast<int>(text.size()));
    // Another request uploads only its own glyph's pixels.
    scope.device.regions.clear();
    ASSERT_TRUE(Request(*font, Units(u"Q")));
    ASSERT_EQ(scope.device.regions.size(), 1u);
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRects('Q', 0, 0, vert, uv, flipped);
    EXPECT_EQ(scope.device.regions[0].width, static_cast<int>(std::lround(uv.width * 256.0f)));
}

TEST(FontAtlas, BlockSizeHoldsEightTimesTheFontSize)
{
    struct Case
    {
        int size;
        uint32_t block;
    } cases[] = {{16, 128}, {12, 128}, {17, 256}, {40, 256}, {8, 64}};
    for (const Case& c : cases)
    {
        TextTestScope scope;
        Font* font = scope.DynamicFont({"DejaVu Sans"}, c.size);
        EXPECT_EQ(font->m_Packer.blockSize, c.block) << c.size;
    }
}

TEST(FontAtlas, ARequestThatOverflowsKeepsThisFramesGlyphsAndGrowsWhenTheyFillIt)
{
    TextTestScope scope;
    Font* font = scope.DynamicFont({"WenQuanYi Micro Hei"}, 32);
    std::vector<std::pair<uint32_t, uint32_t>> sizes{{font->m_Packer.atlasWidth, font->m_Packer.atlasHeight}};
    for (int chunk = 0; chunk < 30 && sizes.size() < 3; ++chunk)
    {
        ASSERT_TRUE(Request(*font, Hanzi(chunk * 10, 10)));
        const std::pair<uint32_t, uint32_t> now{font->m_Packer.atlasWidth, font->m_Packer.atlasHeight};
        if (now != sizes.back())
            sizes.push_back(now);
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<uint32_t, uint32_t>>{{256, 256}, {256, 512}, {512, 512}}));
    // Every glyph asked for this frame is still there after the resets.
    for (uint16_t c : Hanzi(0, 10))
        EXPECT_TRUE(font->TouchCharacter(c, 0, 0));

    // Next frame, a reset drops the glyphs not used in it.
    scope.SetFrame(2);
    const std::vector<uint16_t> next = Hanzi(1000, 250);
    ASSERT_TRUE(Request(*font, next));
    EXPECT_FALSE(font->TouchCharacter(0x4E00, 0, 0));
    for (uint16_t c : next)
        EXPECT_TRUE(font->TouchCharacter(c, 0, 0));
}

TEST(FontAtlas, TheDeviceLimitStopsGrowthWithAMessage)
{
    TextTestScope scope(2048);
    Font* font = scope.DynamicFont({"WenQuanYi Micro Hei"}, 120);
    LogCapture log;
    EXPECT_FALSE(Request(*font, Hanzi(0, 400)));
    EXPECT_NE(log.All().find("Failed to update dynamic font (WenQuanYi Micro Hei) texture; all the needed characters do "
                             "not fit onto a single texture (max size 2048). Try using less text or a smaller font size."),
              std::string::npos)
        << log.All();
    EXPECT_EQ(font->m_Packer.atlasWidth, 2048u);
    EXPECT_EQ(font->m_Packer.atlasHeight, 2048u);
}

TEST(FontAtlas, OnlyTheOutermostRequestRaisesTheRebuiltEvent)
{
    TextTestScope scope;
    static Font* s_Font = nullptr;
    static int s_Nested = 0;
    Font* font = scope.DynamicFont({"WenQuanYi Micro Hei"}, 32);
    s_Font = font;
    s_Rebuilt = 0;
    SetTextureRebuiltCallback(&CountRebuilt);
    // Whoever rebuilds text on the change asks for more glyphs, overflowing again.
    SetFontChangedCallback([] {
        if (s_Nested++ == 0)
        {
            const std::vector<uint16_t> more = Hanzi(2000, 120);
            s_Font->PrepareCharactersForText(more.data(), static_cast<int>(more.size()), 0, 0, 0, {});
        }
    });
    ASSERT_TRUE(Request(*font, Hanzi(0, 120)));
    EXPECT_EQ(s_Nested, 2); // the outer reset and the nested one both told the text users
    EXPECT_EQ(s_Rebuilt, 1);

    // Two requests one after the other, each overflowing, raise it twice.
    SetFontChangedCallback(nullptr);
    Font* other = scope.DynamicFont({"WenQuanYi Micro Hei"}, 32);
    s_Rebuilt = 0;
    scope.SetFrame(5);
    ASSERT_TRUE(Request(*other, Hanzi(3000, 300)));
    EXPECT_EQ(s_Rebuilt, 1);
    scope.SetFrame(6);
    ASSERT_TRUE(Request(*other, Hanzi(4000, 300)));
    EXPECT_EQ(s_Rebuilt, 2);
}

TEST(FontAtlas, ACharacterNoFaceHasIsRecordedOnce)
{
    struct Case
    {
        std::vector<std::string> folders;
        uint16_t character; // in no face these folders hold
    } cases[] = {
        {kAllFolders, 0xE000},      // private use: outside the ASCII table
        {{"/nonexistent"}, 'a'},   // no fonts at all: inside the ASCII table
    };
    for (const Case& c : cases)
    {
        FontTablesScope tables(c.folders);
        TextTestScope scope;
        Font* font = scope.DynamicFont({"DejaVu Sans"}, 16);
        for (int request = 0; request < 3; ++request)
            ASSERT_TRUE(Request(*font, std::vector<uint16_t>{c.character}));
        size_t records = 0;
        for (const CharacterInfo& info : font->m_CharacterRects)
            records += info.index == c.character;
        EXPECT_EQ(records, 1u) << c.character;
        EXPECT_TRUE(font->TouchCharacter(c.character, 0, 0));
        EXPECT_EQ(font->GetCharacterAdvance(c.character, 0, 0), 0.0f);
    }
}

TEST(FontAtlas, SyntheticBoldStretchesTheRegularFace)
{
    TextTestScope scope;
    // Droid Sans Fallback has no bold face: bold glyphs are the regular ones stretched by 1.25.
    Font* font = scope.DynamicFont({"Droid Sans Fallback"}, 32);
    ASSERT_TRUE(Request(*font, Units(u"\u4E2D"), 0, kStyleNormal));
    ASSERT_TRUE(Request(*font, Units(u"\u4E2D"), 0, kStyleBold));
    Rectf normal, bold, uv;
    bool flipped = false;
    font->GetCharacterRects(0x4E2D, 0, kStyleNormal, normal, uv, flipped);
    font->GetCharacterRects(0x4E2D, 0, kStyleBold, bold, uv, flipped);
    ASSERT_GT(normal.width, 0.0f);
    EXPECT_NEAR(bold.width, normal.width * 1.25f, 2.0f);
    EXPECT_EQ(bold.height, normal.height);
}

TEST(FontAtlas, TheRecordsVersionMovesOnOnlyWhenARecordHandedOutMayChange)
{
    TextTestScope scope;
    Font* font = scope.DynamicFont({"WenQuanYi Micro Hei"}, 32);
    ASSERT_TRUE(Request(*font, Units(u"ab\u4F60")));
    struct Step
    {
        const char* name;
        void (*run)(Font&);
        bool moves;
    } steps[] = {
        {"new glyphs appended", [](Font& f) { ASSERT_TRUE(Request(f, Units(u"cd\u597D"))); }, false},
        {"glyphs looked up and touched",
         [](Font& f) {
             EXPECT_TRUE(f.TouchCharacter('a', 0, 0));
             EXPECT_GT(f.GetCharacterAdvance(0x4F60, 0, 0), 0.0f);
         },
         false},
        {"the same family names again", [](Font& f) { f.SetFontNames({"WenQuanYi Micro Hei"}); }, false},
        {"a record for a key that had none",
         [](Font& f) {
             CharacterInfo info;
             info.index = 0x4E2D;
             info.size = 48;
             f.AddCharacterRecord(info);
         },
         false},
        {"a held ASCII record replaced",
         [](Font& f) {
             CharacterInfo info;
             info.index = 'a';
             info.width = 3.0f;
             f.AddCharacterRecord(info);
         },
         true},
        {"new family names reset the atlas", [](Font& f) { f.SetFontNames({"DejaVu Sans", "WenQuanYi Micro Hei"}); },
         true},
        {"a request that overflows the atlas", [](Font& f) { ASSERT_TRUE(Request(f, Hanzi(0, 400))); }, true},
        {"the tables rebuilt from the stored records", [](Font& f) { f.RebuildCharacterTables(); }, true},
    };
    for (const Step& step : steps)
    {
        const uint32_t before = font->GetRecordsVersion();
        step.run(*font);
        EXPECT_EQ(font->GetRecordsVersion() != before, step.moves) << step.name;
    }
}
