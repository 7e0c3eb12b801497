#pragma once
// EnlightenSceneMapping: the table the lightmap settings keep beside their lightmaps, tying
// renderers to real-time GI systems, systems to their places in the dynamic lightmap atlases and
// terrains to their chunk systems. A scene loaded with its own mapping is appended (its indices
// moved past the current ones), and removed again with its scene, everything behind it renumbered.
// The lookups the GI runtime makes come with it; here are the table, the sorted renderer lookup
// and the two updates.
//
// Invariants: the systems of one scene range are consecutive, and so are their renderers and
// their atlases.
// Threads: main thread only. Failures: none.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Services/Containers/DynamicArray.h"
#include "Runtime/Services/Math/Vector.h"
#include "Runtime/Services/Utility/ValueTypes.h"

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

class EnlightenSceneMapping
{
public:
    EnlightenSceneMapping();

    // One range covering every system (none without systems): the mapping as the first scene
    // loaded it.
    void ResetSceneRanges(int32_t sceneHandle);
    int FindSceneRange(int32_t sceneHandle) const { return ::FindSceneRange(m_SceneRanges, sceneHandle); }
    // Appends another scene's mapping as the scene's systems, its indices moved past the current ones.
    void AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& loaded);
    // Removes one scene's renderers, systems, atlases and terrain entries and renumbers what
    // follows; the shift of the atlas (dynamic lightmap) indices, none when it was the last range.
    IndexShift RemoveSceneAt(int rangeIndex);
    // The sorted {renderer instance id, index into the renderers} pairs, one per renderer id.
    void RebuildRendererLookup();

    bool Empty() const { return m_Systems.empty() && m_Renderers.empty(); }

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
