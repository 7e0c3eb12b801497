#include "Runtime/Rendering/Environment/EnlightenSceneMapping.h"

#include <algorithm>

void AppendSceneRange(dynamic_array<SceneIndexRange>& ranges, int32_t sceneHandle, int32_t first, int32_t count)
{
    ranges.push_back(SceneIndexRange{sceneHandle, first, count});
}

int FindSceneRange(const dynamic_array<SceneIndexRange>& ranges, int32_t sceneHandle)
{
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].sceneHandle == sceneHandle)
            return static_cast<int>(i);
    return -1;
}

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemDynamicArray), m_Systems(kMemDynamicArray), m_SceneRanges(kMemDynamicArray),
      m_SystemAtlases(kMemDynamicArray), m_TerrainChunks(kMemDynamicArray)
{
}

void EnlightenSceneMapping::ResetSceneRanges(int32_t sceneHandle)
{
    m_SceneRanges.clear();
    if (!m_Systems.empty())
        AppendSceneRange(m_SceneRanges, sceneHandle, 0, static_cast<int32_t>(m_Systems.size()));
}

void EnlightenSceneMapping::AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& loaded)
{
    const int32_t renderers = static_cast<int32_t>(m_Renderers.size());
    const int32_t systems = static_cast<int32_t>(m_Systems.size());
    const int32_t atlases = static_cast<int32_t>(m_SystemAtlases.size());
    AppendSceneRange(m_SceneRanges, sceneHandle, systems, static_cast<int32_t>(loaded.m_Systems.size()));
    for (EnlightenRendererInformation renderer : loaded.m_Renderers)
    {
        renderer.systemId += systems;
        m_Renderers.push_back(renderer);
    }
    for (EnlightenSystemInformation system : loaded.m_Systems)
    {
        system.rendererIndex += static_cast<uint32_t>(renderers);
        system.atlasIndex += atlases;
        m_Systems.push_back(system);
    }
    for (EnlightenSystemAtlasInformation atlas : loaded.m_SystemAtlases)
    {
        atlas.firstSystemId += systems;
        m_SystemAtlases.push_back(atlas);
    }
    for (EnlightenTerrainChunksInformation terrain : loaded.m_TerrainChunks)
    {
        terrain.firstSystemId += systems;
        m_TerrainChunks.push_back(terrain);
    }
    RebuildRendererLookup();
}

IndexShift EnlightenSceneMapping::RemoveSceneAt(int rangeIndex)
{
    IndexShift shift;
    if (rangeIndex < 0 || static_cast<size_t>(rangeIndex) >= m_SceneRanges.size())
        return shift;
    const bool last = static_cast<size_t>(rangeIndex) == m_SceneRanges.size() - 1;
    const int32_t f = m_SceneRanges[rangeIndex].first;
    const int32_t n = m_SceneRanges[rangeIndex].count;
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
    for (size_t i = rangeIndex; i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].first -= n;
    if (n <= 0 || f < 0 || static_cast<size_t>(f + n) > m_Systems.size())
    {
        RebuildRendererLookup();
        return shift;
    }
    const EnlightenSystemInformation& firstSystem = m_Systems[f];
    const EnlightenSystemInformation& lastSystem = m_Systems[f + n - 1];
    const int32_t r0 = static_cast<int32_t>(firstSystem.rendererIndex);
    const int32_t r1 = static_cast<int32_t>(std::min<size_t>(lastSystem.rendererIndex + lastSystem.rendererSize,
                                                             m_Renderers.size()));
    const int32_t a0 = firstSystem.atlasIndex;
    const int32_t a1 = lastSystem.atlasIndex;
    if (r1 > r0)
        m_Renderers.erase(m_Renderers.begin() + r0, m_Renderers.begin() + r1);
    m_Systems.erase(m_Systems.begin() + f, m_Systems.begin() + f + n);
    const int32_t atlasCount = static_cast<int32_t>(m_SystemAtlases.size());
    if (a0 >= 0 && a1 >= a0 && a1 < atlasCount)
        m_SystemAtlases.erase(m_SystemAtlases.begin() + a0, m_SystemAtlases.begin() + a1 + 1);

    for (size_t i = std::max(r0, 0); i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= n;
    for (size_t i = f; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= static_cast<uint32_t>(std::max(r1 - r0, 0));
        m_Systems[i].atlasIndex -= a1 + 1 - a0;
    }
    for (size_t i = std::max(a0, 0); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= n;
    dynamic_array<EnlightenTerrainChunksInformation> kept(kMemDynamicArray);
    for (EnlightenTerrainChunksInformation terrain : m_TerrainChunks)
    {
        if (terrain.firstSystemId >= f && terrain.firstSystemId < f + n)
            continue;
        if (terrain.firstSystemId >= f + n)
            terrain.firstSystemId -= n;
        kept.push_back(terrain);
    }
    m_TerrainChunks = std::move(kept);
    RebuildRendererLookup();
    if (!last)
        shift = IndexShift{a1 + 1, a0 - a1 - 1};
    return shift;
}

void EnlightenSceneMapping::RebuildRendererLookup()
{
    m_RendererLookup.clear();
    m_RendererLookup.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup.emplace_back(m_Renderers[i].renderer.GetInstanceID(), static_cast<int32_t>(i));
    std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_RendererLookup.erase(std::unique(m_RendererLookup.begin(), m_RendererLookup.end(),
                                       [](const auto& a, const auto& b) { return a.first == b.first; }),
                           m_RendererLookup.end());
}
