// The text-mesh cache: reuse of an entry across frames and its eviction, what makes two requests
// the same, the mesh made from a layout, placement in a screen rectangle and the two cursor
// queries, and the module that publishes it.

#include "Runtime/Device/GfxDeviceCallbacks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The settings of one request; each test changes what it studies.
struct MeshRequest
{
    // The defaults form a complete request, so two separate MeshRequest{} values ask for the same
    // mesh; the tests use that to get a hit.
    std::u16string text = u"ab cd";
    // Anchors 0 to 8 run left to right, then top to bottom, so the column is anchor % 3.
    // Alignments 0 to 2 name a column themselves, and 3 takes the anchor's.
    int anchor = 0, alignment = 0;
    bool richText = true, pixelCorrect = false;
    PackedColor32 color{255, 255, 255, 255};
    // Zero asks for no size override, as zero does for fontStyle.
    int fontSize = 0;
    // A width limit of 0 means no limit, not a line without room.
    float widthLimit = 0.0f, tabSize = 4.0f, lineSpacing = 1.0f, sizeScale = 1.0f;
    int fontStyle = 0;

    // The unit buffer dies when this returns, and the next request passes another one, so a hit
    // has to rest on the text and not on its address. The entry belongs to the cache: the pointer
    // must not be used after an eviction or flush has removed it.
    TextMeshCacheEntry* Get(Font* font) const
    {
        std::vector<uint16_t> units(text.begin(), text.end());
        return GetTextMesh(units.data(), static_cast<int>(units.size()), font, anchor, alignment, richText,
                           pixelCorrect, color, fontSize, widthLimit, tabSize, lineSpacing, sizeScale, fontStyle);
    }
};

// Fonts die with each test's scope, so no entry may outlive it.
class TextMeshCache : public ::testing::Test
{
protected:
    // TearDown runs before the fixture's members are destroyed, so the entries go while the fonts
    // of scope still exist.
    void TearDown() override { FlushTextMeshCache(); }
    TextTestScope scope;
};

// Looks the mesh up by its ID, not through a pointer, so it can be asked after the mesh is
// destroyed.
bool MeshAlive(InstanceID id) { return FindLoadedObject(id) != nullptr; }
} // namespace

TEST_F(TextMeshCache, TheSameRequestReturnsTheSameEntryUntilMoreThanFiveFramesUnused)
{
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    scope.SetFrame(10);
    TextMeshCacheEntry* entry = MeshRequest{}.Get(font);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->mesh, nullptr);
    // Kept by value, because neither entry nor entry->mesh may be read once the eviction has run.
    const InstanceID mesh = entry->mesh->GetInstanceID();
    scope.SetFrame(11);
    EXPECT_EQ(MeshRequest{}.Get(font), entry);
    // The hit moved the entry's stamp from 10 to 11, and its age counts from there: 16 - 11 = 5 is
    // kept, 17 - 11 = 6 is not. Without the new stamp it would already be gone at frame 16.
    EXPECT_EQ(entry->lastUsedFrame, 11);
    EXPECT_EQ(TextMeshCacheSize(), 1);

    scope.SetFrame(16); // five frames unused: kept
    EvictUnusedTextMeshes();
    EXPECT_EQ(TextMeshCacheSize(), 1);
    EXPECT_TRUE(MeshAlive(mesh));
    scope.SetFrame(17); // six: gone, with its mesh
    EvictUnusedTextMeshes();
    EXPECT_EQ(TextMeshCacheSize(), 0);
    EXPECT_FALSE(MeshAlive(mesh));
}

TEST_F(TextMeshCache, EvictionKeepsRecentEntriesAndFlushDropsAll)
{
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    MeshRequest old, fresh;
    fresh.text = u"fresh";
    scope.SetFrame(1);
    old.Get(font);
    // By now the old entry has been unused for 7 - 1 = 6 frames, one too many, while the fresh one
    // is stamped 7.
    scope.SetFrame(7);
    TextMeshCacheEntry* kept = fresh.Get(font);
    EvictUnusedTextMeshes();
    ASSERT_EQ(TextMeshCacheSize(), 1);
    // The same pointer shows that the fresh entry is the survivor, and that removing its neighbour
    // did not move it.
    EXPECT_EQ(fresh.Get(font), kept);
    // The remaining entry was used in this very frame; a flush takes no account of age.
    FlushTextMeshCache();
    EXPECT_EQ(TextMeshCacheSize(), 0);
}

// The engine's shut-down destroys every object made at run time before it drops the font caches:
// the flush then destroys nothing twice, and a request meanwhile gets a new mesh, not the gone one.
TEST_F(TextMeshCache, AMeshDestroyedElsewhereIsMadeAnewAndNeverDestroyedTwice)
{
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    TextMeshCacheEntry* entry = MeshRequest{}.Get(font);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->mesh, nullptr);
    const InstanceID first = entry->mesh->GetInstanceID();
    // Noted before the mesh goes, to compare with the one made in its place.
    const uint32_t vertices = entry->mesh->GetVertexCount();
    ASSERT_GT(vertices, 0u);
    // Destroyed without telling the cache, whose entry stays in place.
    DestroyObjectNow(entry->mesh);

    // The entry itself is found again and keeps its address; its mesh is what gets replaced.
    ASSERT_EQ(MeshRequest{}.Get(font), entry);
    ASSERT_NE(entry->mesh, nullptr);
    const InstanceID second = entry->mesh->GetInstanceID();
    EXPECT_NE(second, first);
    EXPECT_TRUE(MeshAlive(second));
    EXPECT_EQ(entry->mesh->GetVertexCount(), vertices) << "the same layout again";

    // This time no request follows, so the flush meets an entry whose mesh is already gone and
    // must still drop it.
    DestroyObjectNow(entry->mesh);
    FlushTextMeshCache();
    EXPECT_EQ(TextMeshCacheSize(), 0);
}

TEST_F(TextMeshCache, WhatMakesTwoRequestsTheSame)
{
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    // Its metrics equal the first font's, so the two differ in nothing but being separate fonts.
    Font* other = scope.StaticFont(10.0f, 12.0f, 14.0f);
    MeshRequest base;
    // Anchor 4 lies in column 4 % 3 = 1, which is also the alignment set below; that is why
    // alignment 3, the anchor's column, finds the same entry. The case with anchor 9 also sets
    // alignment 0 against the 1 here, and is still expected to share the entry.
    base.anchor = 4;
    base.alignment = 1;
    struct Case
    {
        const char* name;
        // Applied to a copy of base. The lambdas capture nothing, so they convert to plain
        // function pointers.
        void (*change)(MeshRequest&);
        bool otherFont;
        bool same;
    } cases[] = {
        {"identical", [](MeshRequest&) {}, false, true},
        {"anchor 9 matches any anchor", [](MeshRequest& r) { r.anchor = 9; r.alignment = 0; }, false, true},
        {"other anchor", [](MeshRequest& r) { r.anchor = 5; }, false, false},
        {"other alignment", [](MeshRequest& r) { r.alignment = 2; }, false, false},
        {"alignment 3 is the anchor's column", [](MeshRequest& r) { r.alignment = 3; }, false, true},
        {"other font", [](MeshRequest&) {}, true, false},
        {"text of the same length", [](MeshRequest& r) { r.text = u"ab ce"; }, false, false},
        {"longer text", [](MeshRequest& r) { r.text = u"ab cd "; }, false, false},
        {"alpha only differs", [](MeshRequest& r) { r.color.a = 254; }, false, false},
        {"width limit", [](MeshRequest& r) { r.widthLimit = 30.0f; }, false, false},
        {"tab size", [](MeshRequest& r) { r.tabSize = 8.0f; }, false, false},
        {"line spacing", [](MeshRequest& r) { r.lineSpacing = 2.0f; }, false, false},
        {"size scale", [](MeshRequest& r) { r.sizeScale = 2.0f; }, false, false},
        {"rich text", [](MeshRequest& r) { r.richText = false; }, false, false},
        {"pixel correct", [](MeshRequest& r) { r.pixelCorrect = true; }, false, false},
        // A static font ignores size and style, so they do not split its entries.
        {"size on a static font", [](MeshRequest& r) { r.fontSize = 20; }, false, true},
        {"style on a static font", [](MeshRequest& r) { r.fontStyle = 1; }, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts each case empty. An entry left by an earlier case could answer this one's
        // request, and the count at the end would no longer be 1 or 2.
        FlushTextMeshCache();
        TextMeshCacheEntry* first = base.Get(font);
        MeshRequest changed = base;
        c.change(changed);
        TextMeshCacheEntry* second = changed.Get(c.otherFont ? other : font);
        EXPECT_EQ(first == second, c.same);
        // The count confirms the pointer comparison: a shared entry leaves one in the cache, a
        // separate one makes two.
        EXPECT_EQ(TextMeshCacheSize(), c.same ? 1 : 2);
    }
}

TEST_F(TextMeshCache, AnchorNineIsStoredAsZeroAndStaticFontsWarnOfOverrides)
{
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    LogCapture log;
    MeshRequest nine;
    nine.anchor = 9;
    nine.fontSize = 20;
    nine.fontStyle = 2;
    // The entry holds the corrected values and not the requested ones: 9 becomes 0, and size 20
    // and style 2 are dropped because the font is static.
    TextMeshCacheEntry* entry = nine.Get(font);
    EXPECT_EQ(entry->anchor, 0);
    EXPECT_EQ(entry->fontSize, 0);
    EXPECT_EQ(entry->fontStyle, 0);
    EXPECT_NE(log.All().find("Font size and style overrides are only supported for dynamic fonts."),
              std::string::npos);
    // A hit is not a miss: no second warning.
    log.Clear();
    // The request still carries 9, 20 and 2 while the entry holds zeros, so the lookup has to
    // allow for the corrections to find it.
    nine.Get(font);
    EXPECT_EQ(log.All(), "");
}

TEST_F(TextMeshCache, DynamicFontsKeepSizeAndStyleWithTheSizeCapped)
{
    Font* font = scope.DynamicFont({"DejaVu Sans"}, 16);
    ASSERT_NE(font, nullptr);
    MeshRequest big;
    big.text = u"Hi";
    // Above the limit of 500 that the entry is expected to hold.
    big.fontSize = 600;
    big.fontStyle = 1;
    TextMeshCacheEntry* entry = big.Get(font);
    EXPECT_EQ(entry->fontSize, 500);
    EXPECT_EQ(entry->fontStyle, 1);
    MeshRequest capped = big;
    capped.fontSize = 500;
    // Asking for 500 outright finds the entry made for 600, so sizes beyond the cap do not add
    // entries of their own.
    EXPECT_EQ(capped.Get(font), entry);
}

TEST_F(TextMeshCache, TheMeshHoldsTheLayout)
{
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    MeshRequest request;
    request.text = u"ab";
    TextMeshCacheEntry* entry = request.Get(font);
    Mesh& mesh = *entry->mesh;
    // Four for each letter and four for the end of the text, 12 in all.
    ASSERT_EQ(mesh.GetVertexCount(), 4u * 2u + 4u);
    // Position, colour and one set of texture coordinates, and no other channel.
    EXPECT_EQ(mesh.GetAvailableChannels(), kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0);
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    mesh.ExtractVertexArray(positions.data());
    // Vertex 4 is the first corner of the second character.
    EXPECT_EQ(positions[4].x, 10.0f); // 'b' starts one advance in
    ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
    // Six indices for each letter's quad. The four vertices of the end of the text are in the
    // mesh, but no triangle uses them.
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 12u); // two quads
    EXPECT_EQ(entry->rect.width, 20.0f);
    // One position before each letter and one after the last, which lies at the text's full width
    // of 2 * 10.
    ASSERT_EQ(entry->cursorPositions.size(), 3u);
    EXPECT_EQ(entry->cursorPositions[2].x, 20.0f);
}

TEST_F(TextMeshCache, OffsetsPlaceTheTextByAnchorInTheRectangle)
{
    // Filled in by hand and never put into the cache: the offset is worked out from rect, anchor
    // and pixelCorrect, so no font or mesh is needed.
    TextMeshCacheEntry entry;
    entry.rect = TextRect{0.0f, 0.0f, 30.0f, 15.0f}; // text height 15
    // The odd width puts the centre on half a pixel: 10 + 101 / 2 = 60.5. Vertically the text's
    // height counts too: the middle is 20 + (50 - 15) / 2 = 37.5 and the bottom 20 + 50 - 15 = 55.
    // With pixelCorrect the middle becomes 61 and 38. Anchors outside 0 to 8 give zero, not the
    // rectangle's corner.
    const TextRect screen{10.0f, 20.0f, 101.0f, 50.0f};
    struct Case
    {
        int anchor;
        bool pixelCorrect;
        float x, y;
    } cases[] = {
        {0, false, 10.0f, 20.0f},  {1, false, 60.5f, 20.0f}, {2, false, 111.0f, 20.0f},
        {3, false, 10.0f, 37.5f},  {4, false, 60.5f, 37.5f}, {5, false, 111.0f, 37.5f},
        {6, false, 10.0f, 55.0f},  {7, false, 60.5f, 55.0f}, {8, false, 111.0f, 55.0f},
        {4, true, 61.0f, 38.0f},   {9, false, 0.0f, 0.0f},   {-1, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        entry.anchor = c.anchor;
        entry.pixelCorrect = c.pixelCorrect;
        const Vector2f offset = TextMeshCacheEntry::GetOffset(entry, screen);
        // x is the left edge, centre or right edge of the rectangle itself; the text's width of 30
        // is not taken off.
        EXPECT_EQ(offset.x, c.x);
        EXPECT_EQ(offset.y, c.y);
    }
}

TEST_F(TextMeshCache, CursorPositionsAndIndicesMeetHalfwayBetweenCharacters)
{
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    MeshRequest request;
    request.text = u"abc\nde";
    // The upper left anchor puts the layout's origin on the rectangle's corner, so expected
    // positions are 100 and 200 plus the layout's own.
    request.anchor = 0;
    TextMeshCacheEntry* entry = request.Get(font);
    const TextRect screen{100.0f, 200.0f, 300.0f, 300.0f};
    struct Position
    {
        // Index 3 is the line feed, so its cursor stands at the end of the first line, 100 + 3 *
        // 10. Index 4 is 'd', at the left edge one line height down, 200 + 14. Indices outside the
        // text are clamped: -3 acts as 0 and 99 as 6, the end.
        int index;
        float x, y;
    } positions[] = {{-3, 100.0f, 200.0f}, {1, 110.0f, 200.0f}, {3, 130.0f, 200.0f},
                     {4, 100.0f, 214.0f},  {6, 120.0f, 214.0f}, {99, 120.0f, 214.0f}};
    for (const Position& p : positions)
    {
        SCOPED_TRACE(p.index);
        const Vector2f at = TextMeshCacheEntry::GetCursorPosition(*entry, screen, p.index);
        EXPECT_EQ(at.x, p.x);
        EXPECT_EQ(at.y, p.y);
    }
    // Line height 14 (the font's own): y 200-213 is the first line, 214 on the second.
    struct Hit
    {
        // The line is found from y first: 220 - 200 = 20 lies past 14, so it is the second. Along
        // the line the nearer cursor wins: 104 is 4 into 'a' and gives 0, 106 is past its middle
        // at 105 and gives 1. Points beyond either end stay on their line, so 500 gives 3, before
        // the line feed, and 90 gives 4.
        float x, y;
        int index;
    } hits[] = {{104.0f, 205.0f, 0}, {106.0f, 205.0f, 1}, {126.0f, 205.0f, 3}, {500.0f, 205.0f, 3},
                {111.0f, 220.0f, 5}, {90.0f, 220.0f, 4},  {116.0f, 220.0f, 6}};
    for (const Hit& h : hits)
    {
        SCOPED_TRACE(testing::Message() << h.x << "," << h.y);
        EXPECT_EQ(TextMeshCacheEntry::GetCursorIndexAtPosition(*entry, screen, Vector2f{h.x, h.y}), h.index);
    }
}

TEST_F(TextMeshCache, TheModulePublishesTheCacheAndFlushesItWhenFontsOrScenesChange)
{
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    // Publishes the interface and ties the cache to the events raised below.
    CreateTextRenderingModule();
    TextRendering::ITextRendering* text = TextRenderingInterface();
    ASSERT_NE(text, nullptr);
    const std::vector<uint16_t> units = {'h', 'i'};
    TextMeshCacheEntry* entry = text->GetTextMesh(units.data(), 2, font, 0, 0, true, false,
                                                  PackedColor32{255, 255, 255, 255}, 0, 0.0f, 4.0f, 1.0f, 1.0f, 0);
    ASSERT_NE(entry, nullptr);
    // An empty rectangle at the origin adds nothing, so what is left is one advance of 10.
    EXPECT_EQ(text->GetCursorPosition(*entry, TextRect{}, 1).x, 10.0f);
    EXPECT_EQ(text->GetCharacterIndexAtWidth(*font, units.data(), 2, 0, 0, 15.0f),
              font->GetCharacterIndexAtWidth(units.data(), 2, 0, 0, 15.0f));
    // From here on entry is gone with the flush and must not be read.
    NotifyFontChanged();
    EXPECT_EQ(TextMeshCacheSize(), 0);
    // Filled again before each event; otherwise the zero that follows would show nothing about it.
    MeshRequest{}.Get(font);
    EngineEventHooks::Instance().afterSingleSceneLoad.Invoke();
    EXPECT_EQ(TextMeshCacheSize(), 0);
    MeshRequest{}.Get(font);
    // Taking the module down flushes as well, so the entry just made goes with it.
    DestroyTextRenderingModule();
    EXPECT_EQ(TextRenderingInterface(), nullptr);
    EXPECT_EQ(TextMeshCacheSize(), 0);
    // Once the module is gone, font changes no longer reach the cache.
    MeshRequest{}.Get(font);
    NotifyFontChanged();
    // This entry stays until the fixture's TearDown flushes it, which does not depend on the
    // module.
    EXPECT_EQ(TextMeshCacheSize(), 1);
}

TEST_F(TextMeshCache, TheModuleEvictsOnceAFrameFromThePlayerLoop)
{
    Font* font = scope.StaticFont(10.0f, 12.0f, 14.0f);
    CreateTextRenderingModule();
    scope.SetFrame(1);
    MeshRequest old;
    old.Get(font);
    MeshRequest fresh;
    fresh.text = u"fresh";
    scope.SetFrame(3);
    fresh.Get(font);

    // Frames of the player loop: nothing but the module's hook has work in this world.
    struct Case
    {
        // The old entry is stamped 1 and the fresh one 3. At 6 the old one has been unused for 5
        // frames and stays, at 7 for 6 and goes; the fresh one reaches the same ages at 8 and 9.
        int frame;
        int left;
    } frames[] = {{6, 2}, {7, 1}, {8, 1}, {9, 0}};
    for (const Case& c : frames)
    {
        // The frame has to be set before the loop runs, since the eviction measures ages against
        // it.
        scope.SetFrame(c.frame);
        PlayerLoop();
        EXPECT_EQ(TextMeshCacheSize(), c.left) << "frame " << c.frame;
    }
    DestroyTextRenderingModule();
    // The slot is emptied too, so a later run of the loop finds nothing of the module to call.
    EXPECT_EQ(GetPlayerLoopHookTable().hooks[kTextMeshEvictionHookSlot], nullptr);
}

TEST_F(TextMeshCache, ADeviceResetFlushesTheCacheAndEmptiesDynamicAtlases)
{
    Font* font = scope.DynamicFont({"DejaVu Sans"}, 16);
    ASSERT_NE(font, nullptr);
    const std::vector<uint16_t> glyphs = {'a', 'b'};
    ASSERT_TRUE(font->PrepareCharactersForText(glyphs.data(), 2, 0, 0, 0, {}));
    // TouchCharacter serves as the probe in this test: it is true while the atlas holds the glyph
    // at that size and style.
    ASSERT_TRUE(font->TouchCharacter('a', 0, 0));
    MeshRequest{}.Get(font);
    ASSERT_EQ(TextMeshCacheSize(), 1);

    GfxDeviceCallbacks::Instance().afterObjectsLost.Invoke();
    GfxDeviceCallbacks::Instance().afterDeviceReset.Invoke();
    EXPECT_EQ(TextMeshCacheSize(), 1) << "without the module nothing in the device's lists is the text's";
    EXPECT_TRUE(font->TouchCharacter('a', 0, 0));

    // Other areas (meshes) listen too: the module takes out exactly what it put in.
    const uint32_t lostListeners = GfxDeviceCallbacks::Instance().afterObjectsLost.Count();
    const uint32_t resetListeners = GfxDeviceCallbacks::Instance().afterDeviceReset.Count();
    CreateTextRenderingModule();
    // Raised alone this time, to separate its effect from the reset's: the meshes go and the
    // glyphs stay.
    GfxDeviceCallbacks::Instance().afterObjectsLost.Invoke();
    EXPECT_EQ(TextMeshCacheSize(), 0);
    EXPECT_TRUE(font->TouchCharacter('a', 0, 0)) << "losing objects alone leaves the atlas";
    // Gives the reset an entry to flush; laying this text out needs 'a' as well, so the glyph is
    // in the atlas right up to the reset.
    MeshRequest{}.Get(font);
    GfxDeviceCallbacks::Instance().afterDeviceReset.Invoke();
    EXPECT_EQ(TextMeshCacheSize(), 0);
    EXPECT_FALSE(font->TouchCharacter('a', 0, 0)) << "the reset atlas holds no glyph";
    DestroyTextRenderingModule();
    EXPECT_EQ(GfxDeviceCallbacks::Instance().afterObjectsLost.Count(), lostListeners);
    EXPECT_EQ(GfxDeviceCallbacks::Instance().afterDeviceReset.Count(), resetListeners);
}
