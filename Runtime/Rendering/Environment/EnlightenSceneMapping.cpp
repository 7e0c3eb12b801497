/*
 * Keeps four tables that refer to each other by index (renderers, systems, atlases, terrains)
 * consistent while scenes come and go. Adding a scene appends its rows and offsets their indices;
 * removing one cuts its rows out and moves the indices behind the gap down. Both finish by
 * rebuilding the sorted renderer lookup, which FindRenderer searches by bisection. The other
 * searches scan the tables in order and take the first match.
 */
#include "Runtime/Rendering/Environment/EnlightenSceneMapping.h"

#include "Runtime/Rendering/Meshes/BaseRenderer.h"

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

// Each index is raised by the size its target table had before the append. With 10 renderers and 4
// systems present, a loaded system with rendererIndex 2 gets 12, and a loaded renderer with
// systemId 1 gets 5.
void EnlightenSceneMapping::AddSceneMapping(int32_t sceneHandle, const EnlightenSceneMapping& loaded)
{
    // The sizes are taken before anything is appended, since the loops below grow these same
    // tables.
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

// Works from the outside in: the range list first, then the rows of the three tables, then the
// indices of the rows that moved down. The extent in renderers and atlases is not stored in the
// range; it is read from the range's first and last system, which is why each scene's rows must
// stay consecutive.
IndexShift EnlightenSceneMapping::RemoveSceneRange(int rangeIndex)
{
    IndexShift shift;
    if (rangeIndex < 0 || static_cast<size_t>(rangeIndex) >= m_SceneRanges.size())
        return shift;
    // Decided before the erase, which changes the size it is compared with.
    const bool last = static_cast<size_t>(rangeIndex) == m_SceneRanges.size() - 1;
    const int32_t f = m_SceneRanges[rangeIndex].first;
    const int32_t n = m_SceneRanges[rangeIndex].count;
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
    // Later ranges start behind the removed systems, so each start drops by n: removing {first 2,
    // count 3} turns a following start of 5 into 2.
    for (size_t i = rangeIndex; i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].first -= n;
    // An empty range has no first or last system to read the extents from, so just the range entry
    // goes and no atlas index shifts.
    if (n <= 0 || f < 0 || static_cast<size_t>(f + n) > m_Systems.size())
    {
        RebuildRendererLookup();
        return shift;
    }
    const EnlightenSystemInformation& firstSystem = m_Systems[f];
    const EnlightenSystemInformation& lastSystem = m_Systems[f + n - 1];
    // These extents are copied out before the erases below, because erasing from m_Systems
    // invalidates both references.
    const int32_t r0 = static_cast<int32_t>(firstSystem.rendererIndex);
    // The end is capped at the table size so that the erase cannot run past it.
    const int32_t r1 = static_cast<int32_t>(std::min<size_t>(lastSystem.rendererIndex + lastSystem.rendererSize,
                                                             m_Renderers.size()));
    const int32_t a0 = firstSystem.atlasIndex;
    const int32_t a1 = lastSystem.atlasIndex;
    if (r1 > r0)
        m_Renderers.erase(m_Renderers.begin() + r0, m_Renderers.begin() + r1);
    m_Systems.erase(m_Systems.begin() + f, m_Systems.begin() + f + n);
    const int32_t atlasCount = static_cast<int32_t>(m_SystemAtlases.size());
    // a1 is the last atlas itself, not one past it, hence the + 1 in the erase and in the shifts
    // below.
    if (a0 >= 0 && a1 >= a0 && a1 < atlasCount)
        m_SystemAtlases.erase(m_SystemAtlases.begin() + a0, m_SystemAtlases.begin() + a1 + 1);

    // After the erase, position r0 holds the first renderer of the following scenes; the ones
    // before it refer to systems that did not move.
    for (size_t i = std::max(r0, 0); i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= n;
    for (size_t i = f; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= static_cast<uint32_t>(std::max(r1 - r0, 0));
        m_Systems[i].atlasIndex -= a1 + 1 - a0;
    }
    for (size_t i = std::max(a0, 0); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= n;
    // Terrain entries are matched by their first system instead of by position: those starting
    // inside the removed systems are dropped, those behind move down by n, and those in front stay
    // as they are.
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
    // With atlases 1 to 2 removed the shift is {3, -2}: index 3 becomes 1. Behind the last range
    // there is nothing to move, so the shift stays none.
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
    // The stable sort keeps equal ids in table order, so the unique step below retains the lowest
    // index. Renderer ids 7, 3, 7 give the pairs {3, 1} and {7, 0}.
    std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_RendererLookup.erase(std::unique(m_RendererLookup.begin(), m_RendererLookup.end(),
                                       [](const auto& a, const auto& b) { return a.first == b.first; }),
                           m_RendererLookup.end());
}

// ---- lookups ----

namespace
{
bool ValidSystem(const EnlightenSceneMapping& mapping, int index)
{
    return index >= 0 && static_cast<size_t>(index) < mapping.m_Systems.size();
}
} // namespace

const EnlightenRendererInformation* EnlightenSceneMapping::RendererOfSystem(int systemIndex) const
{
    if (!ValidSystem(*this, systemIndex))
        return nullptr;
    const uint32_t first = m_Systems[systemIndex].rendererIndex;
    return first < m_Renderers.size() ? &m_Renderers[first] : nullptr;
}

int EnlightenSceneMapping::RendererCountOfSystem(int systemIndex) const
{
    return ValidSystem(*this, systemIndex) ? static_cast<int>(m_Systems[systemIndex].rendererSize) : 0;
}

// Depends on m_RendererLookup being sorted and current: code that changes m_Renderers directly
// must call RebuildRendererLookup before searching.
const EnlightenRendererInformation* EnlightenSceneMapping::FindRenderer(InstanceID renderer) const
{
    auto it = std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), renderer,
                               [](const std::pair<int32_t, int32_t>& entry, int32_t id) { return entry.first < id; });
    if (it == m_RendererLookup.end() || it->first != renderer)
        return nullptr;
    // The index is checked again because the tables are public and may have shrunk since the
    // lookup was built.
    return static_cast<size_t>(it->second) < m_Renderers.size() ? &m_Renderers[it->second] : nullptr;
}

Hash128 EnlightenSceneMapping::InputHashOfRenderer(InstanceID renderer) const
{
    const EnlightenRendererInformation* info = FindRenderer(renderer);
    return info != nullptr && ValidSystem(*this, info->systemId) ? m_Systems[info->systemId].inputSystemHash : Hash128{};
}

void EnlightenSceneMapping::RadiosityHashes(dynamic_array<Hash128>& out) const
{
    // The new elements may stay uninitialized because the loop writes every one of them.
    out.resize_uninitialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

int EnlightenSceneMapping::FindSystemByInputHash(const Hash128& hash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == hash)
            return static_cast<int>(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::SystemByInputHash(const Hash128& hash) const
{
    const int index = FindSystemByInputHash(hash);
    return index >= 0 ? &m_Systems[index] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::AtlasOfSystem(const EnlightenSystemInformation& system) const
{
    return system.atlasIndex >= 0 && static_cast<size_t>(system.atlasIndex) < m_SystemAtlases.size()
               ? &m_SystemAtlases[system.atlasIndex]
               : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::AtlasOfInputHash(const Hash128& hash) const
{
    const EnlightenSystemInformation* system = SystemByInputHash(hash);
    return system != nullptr ? AtlasOfSystem(*system) : nullptr;
}

// A terrain entry stores no renderer of its own, so it is identified by the first renderer of its
// first system. On false, out is left untouched.
bool EnlightenSceneMapping::TerrainOfRenderer(InstanceID renderer, TerrainChunkGrid& out) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = RendererOfSystem(terrain.firstSystemId);
        if (first != nullptr && first->renderer.GetInstanceID() == renderer)
        {
            out = TerrainChunkGrid{terrain.firstSystemId, terrain.numChunksInX, terrain.numChunksInY};
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::TerrainGridOfInputHash(const Hash128& hash, int32_t& chunksInX, int32_t& chunksInY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
        if (ValidSystem(*this, terrain.firstSystemId) && m_Systems[terrain.firstSystemId].inputSystemHash == hash)
        {
            chunksInX = terrain.numChunksInX;
            chunksInY = terrain.numChunksInY;
            return true;
        }
    return false;
}

bool EnlightenSceneMapping::TerrainChunkScaleOffset(InstanceID renderer, const Hash128& hash, Vector4f& out) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = RendererOfSystem(terrain.firstSystemId);
        if (first == nullptr || first->renderer.GetInstanceID() != renderer)
            continue;
        const int x = terrain.numChunksInX, y = terrain.numChunksInY;
        // If either count is 0 this loop does not run, so the divisions below never see a zero
        // count.
        for (int j = 0; j < x * y; ++j)
        {
            const int system = terrain.firstSystemId + j;
            if (!ValidSystem(*this, system) || !(m_Systems[system].inputSystemHash == hash))
                continue;
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // Chunks are numbered row by row. In a grid of 4 by 2, chunk 5 is column 1 of row 1,
            // which gives (0.25, 0.5, 0.25, 0.5).
            out = Vector4f(1.0f / fx, 1.0f / fy, static_cast<float>(j % x) / fx, static_cast<float>(j / x) / fy);
            return true;
        }
    }
    return false;
}

Vector4f EnlightenSceneMapping::RendererScaleOffsetInSystem(const BaseRenderer& renderer,
                                                            const EnlightenRendererInformation& info)
{
    const Vector4f st = info.dynamicLightmapSTInSystem;
    if (renderer.GetStaticBatchKey() == 0)
        return st;
    const Vector4f own = renderer.m_LightmapTilingOffsetDynamic;
    // Solves for the transform that, applied after the renderer's own, gives st. In x, with st
    // scale 0.5 and offset 0.25 and own scale 0.25 and offset 0.5, the scale is 2 and the offset
    // 0.25 - 0.5 * 0.5 / 0.25 = -0.75; check: 2 * (0.25u + 0.5) - 0.75 = 0.5u + 0.25.
    return Vector4f(st.x / own.x, st.y / own.y, st.z - st.x * own.z / own.x, st.w - st.y * own.w / own.y);
}
