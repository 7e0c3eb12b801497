// The vertex-lit path's pass filter and its two draw orders: each key decides in its turn, static
// batch keys ascend (5 before 9), only the static lightmap index counts.

#include "Runtime/Rendering/Loops/VertexLitLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
// The pass kind decides how the lightmap state counts. Always passes ignore it, Vertex passes want
// no lightmap, VertexLM wants a lightmap that is not RGBM, and VertexLMRGBM wants one that is.
// Apart from that, a required option bit that is missing from the options rejects even an Always
// pass, as the last two kinds of row show: required 1 fails with options 0 and passes with options
// 1.
TEST(VertexLitPasses, OnlyUnlitAndVertexPassesMatchingTheLightmapQualify)
{
    struct Case
    {
        uint32_t options, required;
        int kind;
        bool lightmapped, rgbm, accepted;
    };
    const Case cases[] = {
        {0, 0, kPassKindAlways, false, false, true},
        {0, 0, kPassKindAlways, true, true, true},
        {0, 0, kPassKindVertex, false, false, true},
        {0, 0, kPassKindVertex, true, false, false},
        {0, 0, kPassKindVertexLM, true, false, true},
        {0, 0, kPassKindVertexLM, true, true, false},
        {0, 0, kPassKindVertexLM, false, false, false},
        {0, 0, kPassKindVertexLMRGBM, true, true, true},
        {0, 0, kPassKindVertexLMRGBM, true, false, false},
        {0, 0, 4, false, false, false},  // forward base and later kinds
        {0, 1, kPassKindAlways, false, false, false}, // needs soft vegetation, which is off
        {1, 1, kPassKindAlways, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VertexLitPassAccepted(c.options, c.required, c.kind, c.lightmapped, c.rgbm), c.accepted)
            << c.kind << " lightmapped " << c.lightmapped << " rgbm " << c.rgbm << " required " << c.required;
}

// The common starting point for the order tests: two fresh entries tie on every key they hold, so
// only the field a test then changes can decide between them.
RenderObjectEntry Entry()
{
    RenderObjectEntry e{};
    e.queue = 2000;
    e.sortDistance = -10.0f;
    return e;
}

// Each row changes one key on two otherwise equal entries and asks the comparison in both
// directions. A key that is ignored, or compared the wrong way round, fails at least one of the
// two checks.
TEST(VertexLitOrders, EachKeyDecidesWhenTheEarlierOnesTie)
{
    struct Case
    {
        const char* name;
        // Each setter gets the render object entry and the pass word, because some keys live in
        // the entry and others, such as the first pass bit and the pass index, in the word.
        std::function<void(RenderObjectEntry&, uint32_t&)> first, second; // `first` must draw first
        bool opaque, transparent; // which orders the case holds for
    };
    // Distances are stored negated, so -1.0 is nearer than -1.5. The lightmap row sets the upper
    // half of one value to 0xFFFF: compared whole, 0xFFFF0001 would come after 2, but on the low
    // 16 bits 1 comes before 2. Distance and renderer sort value run in opposite directions in the
    // two orders, hence their separate rows.
    const Case cases[] = {
        {"layering key", [](auto& e, auto&) { e.layeringKey = 1; }, [](auto& e, auto&) { e.layeringKey = 2; }, true, true},
        {"queue", [](auto& e, auto&) { e.queue = 1000; }, [](auto& e, auto&) { e.queue = 2000; }, true, true},
        {"first pass bit", [](auto&, auto& w) { w = kVertexLitFirstPass; }, [](auto&, auto& w) { w = 0; }, true, true},
        {"static batch key ascending", [](auto& e, auto&) { e.staticBatchKey = 5; },
         [](auto& e, auto&) { e.staticBatchKey = 9; }, true, true},
        {"static lightmap index", [](auto& e, auto&) { e.lightmapIndices = 0xFFFF0001u; },
         [](auto& e, auto&) { e.lightmapIndices = 0x00000002u; }, true, true},
        {"pass index", [](auto&, auto& w) { w = 1; }, [](auto&, auto& w) { w = 2; }, true, true},
        {"opaque: nearer first", [](auto& e, auto&) { e.sortDistance = -1.0f; },
         [](auto& e, auto&) { e.sortDistance = -1.5f; }, true, false},
        {"transparent: farther first", [](auto& e, auto&) { e.sortDistance = -1.5f; },
         [](auto& e, auto&) { e.sortDistance = -1.0f; }, false, true},
        {"opaque: renderer sort value descending", [](auto& e, auto&) { e.rendererSortValue = 9; },
         [](auto& e, auto&) { e.rendererSortValue = 3; }, true, false},
        {"transparent: renderer sort value ascending", [](auto& e, auto&) { e.rendererSortValue = 3; },
         [](auto& e, auto&) { e.rendererSortValue = 9; }, false, true},
        {"transparent: material index", [](auto& e, auto&) { e.materialIndex = 0; },
         [](auto& e, auto&) { e.materialIndex = 1; }, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Entry 1 is the one that must come first, so the final entry-index key cannot decide.
        RenderObjectEntry entries[2] = {Entry(), Entry()};
        uint32_t words[2] = {0, 0};
        c.second(entries[0], words[0]);
        c.first(entries[1], words[1]);
        // The second member is the index into the entries array, through which the comparison
        // reaches the keys; the third is the pass word.
        const PassEntry later{nullptr, 0, words[0]}, earlier{nullptr, 1, words[1]};
        const PassSortContext context{entries, false};
        if (c.opaque)
        {
            EXPECT_TRUE(VertexLitOpaqueLess(context, earlier, later));
            EXPECT_FALSE(VertexLitOpaqueLess(context, later, earlier));
        }
        if (c.transparent)
        {
            EXPECT_TRUE(VertexLitTransparentLess(context, earlier, later));
            EXPECT_FALSE(VertexLitTransparentLess(context, later, earlier));
        }
    }
}

TEST(VertexLitOrders, DistanceBucketsComeBeforeLightmapsOnlyWithTheDistanceFlag)
{
    RenderObjectEntry entries[2] = {Entry(), Entry()};
    // As floats, -1.0 is 0xBF800000 and -100.0 is 0xC2C80000, so the top bytes are 0xBF and 0xC2
    // and the two fall into different buckets.
    entries[0].sortDistance = -1.0f;   // nearer, but a later lightmap
    entries[0].lightmapIndices = 7;
    entries[1].sortDistance = -100.0f; // a different top byte
    entries[1].lightmapIndices = 1;
    const PassEntry a{nullptr, 0, 0}, b{nullptr, 1, 0};
    // The two keys disagree on purpose: lightmap 1 favours b, distance favours a. Flipping the
    // flag alone must therefore turn the result round.
    EXPECT_TRUE(VertexLitOpaqueLess(PassSortContext{entries, false}, b, a)) << "lightmap decides without the flag";
    EXPECT_TRUE(VertexLitOpaqueLess(PassSortContext{entries, true}, a, b)) << "the coarse bucket decides with it";
}

TEST(VertexLitOrders, StaticBatchKeysRunOppositeToTheForwardOrder)
{
    RenderObjectEntry entries[2] = {Entry(), Entry()};
    entries[0].staticBatchKey = 9;
    entries[1].staticBatchKey = 5;
    const PassSortContext context{entries, true};
    const PassEntry nine{nullptr, 0, 0}, five{nullptr, 1, 0};
    EXPECT_TRUE(VertexLitOpaqueLess(context, five, nine));
    EXPECT_FALSE(VertexLitOpaqueLess(context, nine, five));
    EXPECT_TRUE(OpaquePassLess(context, nine, five)) << "the forward loop draws key 9 first";
}

TEST(VertexLitOrders, SortingIsTotalAndEndsWithTheEntryIndex)
{
    RenderObjectEntry entries[6];
    std::vector<PassEntry> items;
    for (int i = 0; i < 6; ++i)
    {
        entries[i] = Entry();
        // Gives the keys 0, 1, 2, 0, 1, 2, so each key is shared by two entries.
        entries[i].staticBatchKey = (i * 7) % 3; // ties on purpose
        // The items go in with descending indices, so tied pairs start in the wrong order and only
        // the final index key can put them right. The sorted indices are 0, 3, 1, 4, 2, 5.
        items.push_back({nullptr, 5 - i, 0});
    }
    const PassSortContext context{entries, true};
    std::sort(items.begin(), items.end(),
              [&](const PassEntry& a, const PassEntry& b) { return VertexLitOpaqueLess(context, a, b); });
    for (size_t i = 1; i < items.size(); ++i)
    {
        const RenderObjectEntry& p = entries[items[i - 1].entryIndex];
        const RenderObjectEntry& q = entries[items[i].entryIndex];
        ASSERT_LE(p.staticBatchKey, q.staticBatchKey);
        if (p.staticBatchKey == q.staticBatchKey)
            EXPECT_LT(items[i - 1].entryIndex, items[i].entryIndex);
        // An item must never come before itself; std::sort relies on such a strict order.
        EXPECT_FALSE(VertexLitOpaqueLess(context, items[i], items[i]));
    }
}
} // namespace
