// The GI scene mapping's two updates: appending a scene's mapping (its indices moved past the
// current ones) and removing one scene's part (everything behind it renumbered, the atlas shift
// handed back), with the renderer lookup kept in step; and the lookups the GI runtime makes.

#include "Runtime/Rendering/Environment/EnlightenSceneMapping.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A scene's mapping of `systems` systems, each with two renderers (ids from firstRenderer on) and
// its own atlas; one terrain entry over all of them.
EnlightenSceneMapping SceneMapping(int systems, int32_t firstRenderer)
{
    EnlightenSceneMapping mapping;
    for (int s = 0; s < systems; ++s)
    {
        for (int r = 0; r < 2; ++r)
        {
            EnlightenRendererInformation renderer{};
            // Ids follow the push order, so a renderer's index in its own scene is its id minus
            // firstRenderer: with firstRenderer 100, system 1 holds ids 102 and 103 at indices 2
            // and 3.
            renderer.renderer.SetInstanceID(firstRenderer + 2 * s + r);
            renderer.systemId = s;
            mapping.m_Renderers.push_back(renderer);
        }
        EnlightenSystemInformation system{};
        // Every index stored here counts from the start of this scene alone. These are the values
        // AddSceneMapping has to move when the scene lands behind others.
        system.rendererIndex = static_cast<uint32_t>(2 * s);
        system.rendererSize = 2;
        system.atlasIndex = s;
        // The cast keeps the low eight bits, so firstRenderer 300 gives 44. The systems built in
        // one test still get different first bytes.
        system.inputSystemHash.bytes[0] = static_cast<uint8_t>(firstRenderer + s);
        mapping.m_Systems.push_back(system);
        // Atlas s belongs to system s alone, so atlas and system numbers run in step and one
        // expected shift fits both.
        mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{64, Hash128{}, s});
    }
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, systems, 1});
    // The lookup is derived from m_Renderers, so it can be built only once all renderers are in
    // place.
    mapping.RebuildRendererLookup();
    return mapping;
}

// Scans the stored pairs directly instead of calling FindRenderer, so a test sees the index the
// lookup really holds. The result is -1 when the renderer has no entry.
int32_t LookupIndex(const EnlightenSceneMapping& mapping, int32_t renderer)
{
    for (const auto& [id, index] : mapping.m_RendererLookup)
        if (id == renderer)
            return index;
    return -1;
}

TEST(EnlightenSceneMapping, AppendingToAnEmptyMappingReproducesTheScenesIndices)
{
    EnlightenSceneMapping mapping;
    const EnlightenSceneMapping loaded = SceneMapping(2, 100);
    // Nothing precedes the scene, so every offset is zero and the indices must come out as
    // SceneMapping wrote them. The handle 7 is only a label, not a position.
    mapping.AddSceneMapping(7, loaded);
    ASSERT_EQ(mapping.m_SceneRanges.size(), 1u);
    EXPECT_EQ(mapping.m_SceneRanges[0].sceneHandle, 7);
    EXPECT_EQ(mapping.m_SceneRanges[0].first, 0);
    EXPECT_EQ(mapping.m_SceneRanges[0].count, 2);
    ASSERT_EQ(mapping.m_Systems.size(), 2u);
    EXPECT_EQ(mapping.m_Systems[1].rendererIndex, 2u);
    EXPECT_EQ(mapping.m_Systems[1].atlasIndex, 1);
    // Index 3 is the second renderer of system 1, id 103.
    EXPECT_EQ(mapping.m_Renderers[3].systemId, 1);
    EXPECT_EQ(mapping.m_SystemAtlases[1].firstSystemId, 1);
    EXPECT_EQ(mapping.m_TerrainChunks[0].firstSystemId, 0);
    EXPECT_EQ(LookupIndex(mapping, 103), 3);
}

TEST(EnlightenSceneMapping, AnAppendedSceneMovesPastTheCurrentIndices)
{
    EnlightenSceneMapping mapping = SceneMapping(2, 100);
    // SceneMapping leaves m_SceneRanges alone. This call puts the two systems already there under
    // one range with handle 1, so the appended scene becomes range 1.
    mapping.ResetSceneRanges(1);
    mapping.AddSceneMapping(2, SceneMapping(1, 200));
    ASSERT_EQ(mapping.m_SceneRanges.size(), 2u);
    EXPECT_EQ(mapping.m_SceneRanges[1].first, 2);
    EXPECT_EQ(mapping.m_SceneRanges[1].count, 1);
    const EnlightenSystemInformation& added = mapping.m_Systems[2];
    // Two systems of two renderers come first, so the added system's renderer index moves from 0
    // to 4, while its atlas and system numbers move by 2.
    EXPECT_EQ(added.rendererIndex, 4u);
    EXPECT_EQ(added.atlasIndex, 2);
    EXPECT_EQ(mapping.m_Renderers[4].systemId, 2);
    EXPECT_EQ(mapping.m_SystemAtlases[2].firstSystemId, 2);
    EXPECT_EQ(mapping.m_TerrainChunks[1].firstSystemId, 2);
    // Renderer 201 is the second of its scene, so its local index 1 becomes 4 + 1 = 5.
    EXPECT_EQ(LookupIndex(mapping, 201), 5);
}

TEST(EnlightenSceneMapping, RemovingTheOnlySceneEmptiesItAndShiftsNothing)
{
    EnlightenSceneMapping mapping = SceneMapping(3, 100);
    mapping.ResetSceneRanges(4);
    // The argument is a position in m_SceneRanges, not a scene handle: the scene with handle 4 is
    // range 0.
    const IndexShift shift = mapping.RemoveSceneRange(0);
    // With no atlas left behind the removed ones there is nothing to move, which is reported as
    // first -1 and delta 0.
    EXPECT_EQ(shift.first, -1);
    EXPECT_EQ(shift.delta, 0);
    EXPECT_TRUE(mapping.m_Renderers.empty());
    EXPECT_TRUE(mapping.m_Systems.empty());
    EXPECT_TRUE(mapping.m_SystemAtlases.empty());
    EXPECT_TRUE(mapping.m_TerrainChunks.empty());
    EXPECT_TRUE(mapping.m_SceneRanges.empty());
    EXPECT_TRUE(mapping.m_RendererLookup.empty());
}

TEST(EnlightenSceneMapping, RemovingAMiddleSceneRenumbersTheOnesBehindIt)
{
    EnlightenSceneMapping mapping;
    mapping.AddSceneMapping(1, SceneMapping(1, 100));
    mapping.AddSceneMapping(2, SceneMapping(2, 200));
    mapping.AddSceneMapping(3, SceneMapping(1, 300));
    // Before the call the three scenes hold systems and atlases 0, 1 to 2, and 3, and renderers 0
    // to 1, 2 to 5, and 6 to 7. Range 1 is the scene with handle 2. The returned shift names
    // atlases by their numbers before the removal.
    const IndexShift shift = mapping.RemoveSceneRange(1);
    // Scene 2 held atlases 1 and 2: atlases from 3 on move down by two.
    EXPECT_EQ(shift.first, 3);
    EXPECT_EQ(shift.delta, -2);
    ASSERT_EQ(mapping.m_Systems.size(), 2u);
    // The last scene's system started at renderer 6. Four renderers went away in front of it, so
    // it now starts at 2, and its atlas goes from 3 to 1.
    EXPECT_EQ(mapping.m_Systems[1].rendererIndex, 2u);
    EXPECT_EQ(mapping.m_Systems[1].atlasIndex, 1);
    EXPECT_EQ(mapping.m_Renderers[2].systemId, 1);
    EXPECT_EQ(mapping.m_SystemAtlases[1].firstSystemId, 1);
    ASSERT_EQ(mapping.m_SceneRanges.size(), 2u);
    EXPECT_EQ(mapping.m_SceneRanges[1].first, 1);
    // The removed scene's terrain entry is gone; the later one kept its grid, one system lower.
    ASSERT_EQ(mapping.m_TerrainChunks.size(), 2u);
    EXPECT_EQ(mapping.m_TerrainChunks[1].firstSystemId, 1);
    EXPECT_EQ(mapping.m_TerrainChunks[1].numChunksInX, 1);
    // Renderer 301 was at index 7 and drops by the four removed renderers to 3. A lookup left as
    // it was would point past the end of m_Renderers.
    EXPECT_EQ(LookupIndex(mapping, 301), 3);
    EXPECT_EQ(LookupIndex(mapping, 200), -1);
}

TEST(EnlightenSceneMapping, TheRendererLookupKeepsTheFirstEntryOfARendererOnly)
{
    EnlightenSceneMapping mapping = SceneMapping(2, 100);
    // The ids are now 100, 101, 102 and 100. The second 100 must add no entry, which leaves three,
    // and the entry kept must point to index 0, not 3.
    mapping.m_Renderers[3].renderer.SetInstanceID(100); // listed twice
    mapping.RebuildRendererLookup();
    ASSERT_EQ(mapping.m_RendererLookup.size(), 3u);
    EXPECT_EQ(LookupIndex(mapping, 100), 0);
    // The entries are pairs of id and index, so this order is by renderer id first.
    EXPECT_TRUE(std::is_sorted(mapping.m_RendererLookup.begin(), mapping.m_RendererLookup.end()));
}

// Makes a recognisable hash from a small number. Only the low eight bits of the value count, so
// hashes differ from each other for values from 0 to 255.
Hash128 InputHash(int value)
{
    Hash128 hash;
    hash.bytes[0] = static_cast<uint8_t>(value);
    hash.bytes[15] = 1;
    return hash;
}

TEST(EnlightenSceneMapping, AfterRemovingTheMiddleSceneARendererOfTheThirdIsFoundAtItsNewIndex)
{
    EnlightenSceneMapping mapping;
    mapping.AddSceneMapping(1, SceneMapping(1, 100));
    mapping.AddSceneMapping(2, SceneMapping(2, 200));
    mapping.AddSceneMapping(3, SceneMapping(1, 300));
    const EnlightenRendererInformation* before = mapping.FindRenderer(301);
    ASSERT_NE(before, nullptr);
    // Two renderers of the first scene and four of the second precede the third scene, so its
    // second renderer is at 2 + 4 + 1 = 7.
    EXPECT_EQ(before - mapping.m_Renderers.data(), 7);
    mapping.RemoveSceneRange(1);
    // FindRenderer returns a pointer into m_Renderers. Removing elements shifts that storage, so
    // the earlier pointer must not be used any more and the renderer is looked up again.
    const EnlightenRendererInformation* after = mapping.FindRenderer(301);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after - mapping.m_Renderers.data(), 3);
    EXPECT_EQ(after->renderer.GetInstanceID(), 301);
    // The system number drops from 3 to 1, because the removed scene had two systems.
    EXPECT_EQ(after->systemId, 1);
    EXPECT_EQ(mapping.FindRenderer(201), nullptr);
    EXPECT_EQ(mapping.FindRenderer(0), nullptr);
}

TEST(EnlightenSceneMapping, SystemsAtlasesAndHashesAreFoundByRendererAndInputHash)
{
    EnlightenSceneMapping mapping;
    mapping.AddSceneMapping(1, SceneMapping(1, 100));
    mapping.AddSceneMapping(2, SceneMapping(2, 200));
    for (size_t s = 0; s < mapping.m_Systems.size(); ++s)
    {
        // Replaces the hashes from SceneMapping with known ones: input hashes 10 to 12, radiosity
        // hashes 50 to 52. The atlas sizes become 32, 64 and 128, so a size tells which atlas was
        // found.
        mapping.m_Systems[s].inputSystemHash = InputHash(10 + static_cast<int>(s));
        mapping.m_Systems[s].radiositySystemHash = InputHash(50 + static_cast<int>(s));
        mapping.m_SystemAtlases[s].atlasSize = 32 << s;
    }
    mapping.m_Systems[2].inputSystemHash = InputHash(11); // a second system with system 1's hash

    ASSERT_NE(mapping.RendererOfSystem(1), nullptr);
    EXPECT_EQ(mapping.RendererOfSystem(1)->renderer.GetInstanceID(), 200);
    // Three systems exist, so 3 is the first number past the end. Both ends of the range have to
    // give null instead of reading outside m_Systems.
    EXPECT_EQ(mapping.RendererOfSystem(3), nullptr);
    EXPECT_EQ(mapping.RendererOfSystem(-1), nullptr);
    EXPECT_EQ(mapping.RendererCountOfSystem(2), 2);
    EXPECT_EQ(mapping.RendererCountOfSystem(3), 0);
    // Renderers 202 and 203 belong to system 2, whose hash was changed from 12 to 11 above.
    EXPECT_EQ(mapping.InputHashOfRenderer(203), InputHash(11));
    EXPECT_EQ(mapping.InputHashOfRenderer(999), Hash128{});
    EXPECT_EQ(mapping.FindSystemByInputHash(InputHash(11)), 1) << "the first system with the hash";
    EXPECT_EQ(mapping.FindSystemByInputHash(InputHash(99)), -1);
    EXPECT_EQ(mapping.SystemByInputHash(InputHash(10)), &mapping.m_Systems[0]);
    EXPECT_EQ(mapping.SystemByInputHash(InputHash(99)), nullptr);
    ASSERT_NE(mapping.AtlasOfInputHash(InputHash(11)), nullptr);
    // Size 64 is the atlas of system 1. Picking the later system with the same hash would give
    // 128.
    EXPECT_EQ(mapping.AtlasOfInputHash(InputHash(11))->atlasSize, 64);
    EXPECT_EQ(mapping.AtlasOfInputHash(InputHash(99)), nullptr);
    dynamic_array<Hash128> radiosity(kMemTempAlloc);
    // The entry put in beforehand must be gone afterwards: three systems give exactly three
    // hashes, so RadiosityHashes replaces the list's content and does not append to it.
    radiosity.push_back(InputHash(1));
    mapping.RadiosityHashes(radiosity);
    ASSERT_EQ(radiosity.size(), 3u);
    EXPECT_EQ(radiosity[2], InputHash(52));
}

TEST(EnlightenSceneMapping, ATerrainsChunksGiveTheirPlaceInTheGrid)
{
    // One terrain of 4 x 2 chunk systems, all drawn by renderer 500.
    EnlightenSceneMapping mapping;
    for (int s = 0; s < 8; ++s)
    {
        EnlightenRendererInformation renderer{};
        // The same renderer is listed once per chunk, so the renderer lookup leads to index 0
        // only. The input hash is what tells the chunks apart.
        renderer.renderer.SetInstanceID(500);
        renderer.systemId = s;
        mapping.m_Renderers.push_back(renderer);
        EnlightenSystemInformation system{};
        system.rendererIndex = static_cast<uint32_t>(s);
        system.rendererSize = 1;
        system.inputSystemHash = InputHash(20 + s);
        mapping.m_Systems.push_back(system);
    }
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, 4, 2});
    mapping.RebuildRendererLookup();
    // The scale is one over the grid size, 1/4 and 1/2. The offset is the chunk's column and row
    // times that scale: chunk 5 is column 5 % 4 = 1 and row 5 / 4 = 1, which gives 0.25 and 0.5.
    const struct
    {
        int chunk;
        Vector4f expected;
    } cases[] = {
        {5, Vector4f(0.25f, 0.5f, 0.25f, 0.5f)},
        {0, Vector4f(0.25f, 0.5f, 0.0f, 0.0f)},
        {3, Vector4f(0.25f, 0.5f, 0.75f, 0.0f)},
        {7, Vector4f(0.25f, 0.5f, 0.75f, 0.5f)},
    };
    for (const auto& c : cases)
    {
        Vector4f st;
        ASSERT_TRUE(mapping.TerrainChunkScaleOffset(500, InputHash(20 + c.chunk), st)) << c.chunk;
        // Quarters and halves are exact in binary floating point, so plain equality is enough.
        EXPECT_EQ(st.x, c.expected.x) << c.chunk;
        EXPECT_EQ(st.y, c.expected.y) << c.chunk;
        EXPECT_EQ(st.z, c.expected.z) << c.chunk;
        EXPECT_EQ(st.w, c.expected.w) << c.chunk;
    }
    Vector4f st;
    // Both keys must match: first a known renderer with a hash no system has, then a valid chunk
    // hash with a renderer that is not listed.
    EXPECT_FALSE(mapping.TerrainChunkScaleOffset(500, InputHash(99), st));
    EXPECT_FALSE(mapping.TerrainChunkScaleOffset(501, InputHash(25), st));
    TerrainChunkGrid grid;
    ASSERT_TRUE(mapping.TerrainOfRenderer(500, grid));
    EXPECT_EQ(grid.firstSystemId, 0);
    EXPECT_EQ(grid.chunksInX, 4);
    EXPECT_EQ(grid.chunksInY, 2);
    EXPECT_FALSE(mapping.TerrainOfRenderer(501, grid));
    int32_t x = 0, y = 0;
    EXPECT_TRUE(mapping.TerrainGridOfInputHash(InputHash(20), x, y));
    // The grid is wider than it is high, so swapped axes would show up here.
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 2);
    EXPECT_FALSE(mapping.TerrainGridOfInputHash(InputHash(21), x, y)) << "only the first chunk names the grid";
}

// A renderer whose batch key the test chooses. In the test below, key 0 counts as not batched and
// key 3 as batched.
class BatchedRenderer : public FakeRenderer
{
public:
    BatchedRenderer(int key) : FakeRenderer("batched", 0, AABB{}), key(key) {}
    int GetStaticBatchKey() const override { return key; }
    int key;
};

TEST(EnlightenSceneMapping, OnlyAStaticallyBatchedRendererHasItsOwnScaleAndOffsetTakenOut)
{
    EnlightenRendererInformation info{};
    info.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    BatchedRenderer single(0), batched(3);
    // Both renderers get the same tiling and offset, so the batch key alone explains any
    // difference between the two results.
    for (BatchedRenderer* r : {&single, &batched})
        r->m_LightmapTilingOffsetDynamic = Vector4f(2.0f, 0.5f, 0.4f, 0.6f);
    // Not batched: the stored transform comes back unchanged, so exact comparison works.
    const Vector4f own = EnlightenSceneMapping::RendererScaleOffsetInSystem(single, info);
    EXPECT_EQ(own.x, 0.5f);
    EXPECT_EQ(own.w, 0.2f);
    // Batched: the renderer's own transform is divided out. The scale becomes 0.5 / 2 = 0.25 and
    // 0.25 / 0.5 = 0.5. The offset loses the new scale times the renderer's offset: 0.1 - 0.25 *
    // 0.4 = 0 and 0.2 - 0.5 * 0.6 = -0.1.
    const Vector4f corrected = EnlightenSceneMapping::RendererScaleOffsetInSystem(batched, info);
    EXPECT_FLOAT_EQ(corrected.x, 0.25f);
    EXPECT_FLOAT_EQ(corrected.y, 0.5f);
    EXPECT_FLOAT_EQ(corrected.z, 0.1f - 0.5f * 0.4f / 2.0f);
    EXPECT_FLOAT_EQ(corrected.w, 0.2f - 0.25f * 0.6f / 0.5f);
}
} // namespace
