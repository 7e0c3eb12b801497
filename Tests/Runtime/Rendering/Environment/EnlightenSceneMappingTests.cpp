// The GI scene mapping's two updates: appending a scene's mapping (its indices moved past the
// current ones) and removing one scene's part (everything behind it renumbered, the atlas shift
// handed back), with the renderer lookup kept in step.

#include "Runtime/Rendering/Environment/EnlightenSceneMapping.h"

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
            renderer.renderer.SetInstanceID(firstRenderer + 2 * s + r);
            renderer.systemId = s;
            mapping.m_Renderers.push_back(renderer);
        }
        EnlightenSystemInformation system{};
        system.rendererIndex = static_cast<uint32_t>(2 * s);
        system.rendererSize = 2;
        system.atlasIndex = s;
        system.inputSystemHash.bytes[0] = static_cast<uint8_t>(firstRenderer + s);
        mapping.m_Systems.push_back(system);
        mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{64, Hash128{}, s});
    }
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, systems, 1});
    mapping.RebuildRendererLookup();
    return mapping;
}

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
    mapping.AppendScene(7, loaded);
    ASSERT_EQ(mapping.m_SceneRanges.size(), 1u);
    EXPECT_EQ(mapping.m_SceneRanges[0].sceneHandle, 7);
    EXPECT_EQ(mapping.m_SceneRanges[0].first, 0);
    EXPECT_EQ(mapping.m_SceneRanges[0].count, 2);
    ASSERT_EQ(mapping.m_Systems.size(), 2u);
    EXPECT_EQ(mapping.m_Systems[1].rendererIndex, 2u);
    EXPECT_EQ(mapping.m_Systems[1].atlasIndex, 1);
    EXPECT_EQ(mapping.m_Renderers[3].systemId, 1);
    EXPECT_EQ(mapping.m_SystemAtlases[1].firstSystemId, 1);
    EXPECT_EQ(mapping.m_TerrainChunks[0].firstSystemId, 0);
    EXPECT_EQ(LookupIndex(mapping, 103), 3);
}

TEST(EnlightenSceneMapping, AnAppendedSceneMovesPastTheCurrentIndices)
{
    EnlightenSceneMapping mapping = SceneMapping(2, 100);
    mapping.ResetSceneRanges(1);
    mapping.AppendScene(2, SceneMapping(1, 200));
    ASSERT_EQ(mapping.m_SceneRanges.size(), 2u);
    EXPECT_EQ(mapping.m_SceneRanges[1].first, 2);
    EXPECT_EQ(mapping.m_SceneRanges[1].count, 1);
    const EnlightenSystemInformation& added = mapping.m_Systems[2];
    EXPECT_EQ(added.rendererIndex, 4u);
    EXPECT_EQ(added.atlasIndex, 2);
    EXPECT_EQ(mapping.m_Renderers[4].systemId, 2);
    EXPECT_EQ(mapping.m_SystemAtlases[2].firstSystemId, 2);
    EXPECT_EQ(mapping.m_TerrainChunks[1].firstSystemId, 2);
    EXPECT_EQ(LookupIndex(mapping, 201), 5);
}

TEST(EnlightenSceneMapping, RemovingTheOnlySceneEmptiesItAndShiftsNothing)
{
    EnlightenSceneMapping mapping = SceneMapping(3, 100);
    mapping.ResetSceneRanges(4);
    const IndexShift shift = mapping.RemoveSceneAt(0);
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
    mapping.AppendScene(1, SceneMapping(1, 100));
    mapping.AppendScene(2, SceneMapping(2, 200));
    mapping.AppendScene(3, SceneMapping(1, 300));
    const IndexShift shift = mapping.RemoveSceneAt(1);
    // Scene 2 held atlases 1 and 2: atlases from 3 on move down by two.
    EXPECT_EQ(shift.first, 3);
    EXPECT_EQ(shift.delta, -2);
    ASSERT_EQ(mapping.m_Systems.size(), 2u);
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
    EXPECT_EQ(LookupIndex(mapping, 301), 3);
    EXPECT_EQ(LookupIndex(mapping, 200), -1);
}

TEST(EnlightenSceneMapping, TheRendererLookupKeepsTheFirstEntryOfARendererOnly)
{
    EnlightenSceneMapping mapping = SceneMapping(2, 100);
    mapping.m_Renderers[3].renderer.SetInstanceID(100); // listed twice
    mapping.RebuildRendererLookup();
    ASSERT_EQ(mapping.m_RendererLookup.size(), 3u);
    EXPECT_EQ(LookupIndex(mapping, 100), 0);
    EXPECT_TRUE(std::is_sorted(mapping.m_RendererLookup.begin(), mapping.m_RendererLookup.end()));
}
} // namespace
