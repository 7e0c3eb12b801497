#pragma once
// EnlightenSceneMapping: the table the lightmap settings keep beside their lightmaps, tying
// renderers to real-time GI systems, systems to their places in the dynamic lightmap atlases and
// terrains to their chunk systems. A scene loaded with its own mapping is appended (its indices
// moved past the current ones), and removed again with its scene, everything behind it renumbered.
// Here are the table, the sorted renderer lookup, the two updates and the lookups the GI runtime
// makes (all answer null, 0, -1 or false when nothing matches; a system index outside the systems
// matches nothing).
//
// Invariants: the systems of one scene range are consecutive, and so are their renderers and
// their atlases.
// Threads: main thread only. Failures: none.

#include "Runtime/Objects/PPtr.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Vector.h"
#include "Services/Utility/ValueTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem; // scale x, y and offset x, y inside its system's lightmap
    int32_t systemId;                   // index into the systems
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem", 0x200000);
        transfer.Transfer(systemId, "systemId");
        transfer.Transfer(instanceHash, "instanceHash");
    }
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex; // the system's first renderer
    uint32_t rendererSize;
    int32_t atlasIndex; // also the dynamic lightmap index of its renderers
    int32_t atlasOffsetX;
    int32_t atlasOffsetY;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(inputSystemHash, "inputSystemHash");
        transfer.Transfer(radiositySystemHash, "radiositySystemHash");
    }
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize;
    Hash128 atlasHash;
    int32_t firstSystemId;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        transfer.Transfer(atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId; // the first of numChunksInX x numChunksInY consecutive systems, row by row
    int32_t numChunksInX;
    int32_t numChunksInY;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

// Which entries of a list one loaded scene brought.
struct SceneIndexRange
{
    int32_t sceneHandle;
    int32_t first;
    int32_t count;
};

// How indices move when a scene's part is removed: those at or above `first` by `delta` (zero or
// negative). None is {-1, 0}.
struct IndexShift
{
    int32_t first = -1;
    int32_t delta = 0;
    bool IsNone() const { return delta == 0; }
};

// Range lists (the mapping's systems, the lightmap settings' lightmaps).
void AppendSceneRange(dynamic_array<SceneIndexRange>& ranges, int32_t sceneHandle, int32_t first, int32_t count);
int FindSceneRange(const dynamic_array<SceneIndexRange>& ranges, int32_t sceneHandle);

class BaseRenderer;

// A terrain's chunk systems: the first, and the grid's size.
struct TerrainChunkGrid
{
    int32_t firstSystemId = -1;
    int32_t chunksInX = 0;
    int32_t chunksInY = 0;
};

class EnlightenSceneMapping
{
public:
    EnlightenSceneMapping();

    // One range covering every system (none without systems): the mapping as the first scene
    // loaded it.
    void ResetSceneRanges(int32_t sceneHandle);
    int FindSceneRange(int32_t sceneHandle) const { return ::FindSceneRange(m_SceneRanges, sceneHandle); }
    // Appends another scene's mapping as the scene's systems, its indices moved past the current ones.
    void AddSceneMapping(int32_t sceneHandle, const EnlightenSceneMapping& loaded);
    // Removes one scene's renderers, systems, atlases and terrain entries and renumbers what
    // follows; the shift of the atlas (dynamic lightmap) indices, none when it was the last range.
    IndexShift RemoveSceneRange(int rangeIndex);
    // The sorted {renderer instance id, index into the renderers} pairs, one per renderer id.
    void RebuildRendererLookup();

    bool Empty() const { return m_Systems.empty() && m_Renderers.empty(); }

    // ---- lookups ----
    // The system's first renderer, and its renderer count.
    const EnlightenRendererInformation* RendererOfSystem(int systemIndex) const;
    int RendererCountOfSystem(int systemIndex) const;
    const EnlightenRendererInformation* FindRenderer(InstanceID renderer) const;
    // The input hash of the renderer's system (zero when not found).
    Hash128 InputHashOfRenderer(InstanceID renderer) const;
    // Every system's radiosity hash, in order.
    void RadiosityHashes(dynamic_array<Hash128>& out) const;
    // The first system with the input hash.
    int FindSystemByInputHash(const Hash128& hash) const;
    const EnlightenSystemInformation* SystemByInputHash(const Hash128& hash) const;
    const EnlightenSystemAtlasInformation* AtlasOfSystem(const EnlightenSystemInformation& system) const;
    const EnlightenSystemAtlasInformation* AtlasOfInputHash(const Hash128& hash) const;
    // The first terrain entry whose first system's renderer is the renderer.
    bool TerrainOfRenderer(InstanceID renderer, TerrainChunkGrid& out) const;
    // The grid of the first terrain entry whose first system has the input hash.
    bool TerrainGridOfInputHash(const Hash128& hash, int32_t& chunksInX, int32_t& chunksInY) const;
    // For the renderer's first terrain entry with a chunk system j of that input hash:
    // (1/X, 1/Y, (j mod X)/X, (j div X)/Y).
    bool TerrainChunkScaleOffset(InstanceID renderer, const Hash128& hash, Vector4f& out) const;
    // The renderer's rectangle in its system; a statically batched renderer (static batch key
    // not 0) has its own dynamic lightmap scale and offset taken out of it.
    static Vector4f RendererScaleOffsetInSystem(const BaseRenderer& renderer, const EnlightenRendererInformation& info);

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<SceneIndexRange> m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    std::vector<std::pair<int32_t, int32_t>> m_RendererLookup;

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        transfer.Transfer(m_Systems, "m_Systems");
        transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
        transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
        if (transfer.IsReading())
            RebuildRendererLookup();
    }
};
