#pragma once
// GIDataStore: the precomputed real-time GI data of every system and probe set the loaded scenes
// use, keyed by Hash128 (a system by its scene mapping's radiositySystemHash, a probe set by its
// probe-set hash). It loads what is asked from a scene's GI folder (GIFiles.h), keeps the keys
// completed since the last commit apart from the loaded ones, drops what is no longer wanted and
// owns each system's albedo and emission buffers.
//
// Invariant: every key of the two system sets has a record with its first six parts; every key of
// the probe-set sets has its core. A key whose load fails part-way is removed whole (nothing stays
// allocated, and a later load tries it again).
// Threads: main thread only; the owner flushes the kit's queue before it removes anything the
// kit may still read. Failures: loads answer false (the file loaders log their messages); a
// buffer that cannot be allocated is null.

#include "Runtime/Lighting/GI/GIFiles.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Utility/ValueTypes.h"

#include <map>
#include <string>

// Hash128 order: the first eight bytes as an unsigned little-endian integer, then the last eight.
bool Hash128Less(const Hash128& a, const Hash128& b);
struct Hash128Order
{
    bool operator()(const Hash128& a, const Hash128& b) const { return Hash128Less(a, b); }
};
// SpookyHash of the bytes with `seed` as the two seeds: the chained hash of the GI keys.
Hash128 HashBytes(const void* data, size_t length, const Hash128& seed = Hash128());

// A set of keys kept as an array, sorted (and freed of duplicates) when an operation needs order,
// with a content hash recomputed only after a change.
class SortedHashSet
{
public:
    SortedHashSet() : m_Hashes(kMemGI) {}

    void Add(const Hash128& hash);
    void Remove(const Hash128& hash);
    bool Contains(const Hash128& hash);
    // The keys only in `other` go to toAdd, those only here to toRemove (both appended, in order);
    // answers their total. Sets of equal content answer 0 and leave both lists untouched.
    size_t Difference(SortedHashSet& other, dynamic_array<Hash128>& toAdd, dynamic_array<Hash128>& toRemove);
    void Sort();
    const Hash128& ContentHash();
    // Empties the set and frees its array.
    void Clear();
    void MarkChanged()
    {
        m_NeedsSorting = true;
        m_HashIsStale = true;
    }

    size_t size() const { return m_Hashes.size(); }
    const Hash128* begin() const { return m_Hashes.begin(); }
    const Hash128* end() const { return m_Hashes.end(); }
    dynamic_array<Hash128>& Hashes() { return m_Hashes; }

private:
    dynamic_array<Hash128> m_Hashes;
    bool m_NeedsSorting = false;
    Hash128 m_ContentHash;
    bool m_HashIsStale = true;
};

// One system's data; every pointer owned, null when absent.
struct GISystemData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    void* visibilityData = nullptr;
    Enlighten::RadSystemCore* systemCore = nullptr;
    Enlighten::TextureAlbedoWorkspaceMaterialData* albedoWorkspace = nullptr;
    RadiosityNormalTexture* normalTexture = nullptr;
    GIImageBuffer* chartMap = nullptr;
    uint8_t* albedoTextureData = nullptr;
    uint8_t* emissiveTextureData = nullptr;

    static constexpr const char* kBufferTag = "width*height*4 16";

    // Created on first use, both together at the core's albedo size; null without a core.
    uint8_t* GetAlbedoBuffer();
    uint8_t* GetEmissionBuffer();
    uint8_t* AlbedoBuffer() const { return albedoTextureData; }
    uint8_t* EmissionBuffer() const { return emissiveTextureData; }
    bool GetAlbedoSize(int32_t& width, int32_t& height) const;
    // Frees everything in the release order and nulls each pointer.
    void Release();

private:
    bool CreateBuffers();
};

class GIDataStore
{
public:
    typedef std::map<Hash128, GISystemData, Hash128Order> SystemMap;
    typedef std::map<Hash128, Enlighten::RadProbeSetCore*, Hash128Order> ProbeSetMap;

    GIDataStore() = default;
    // Frees whatever is still held.
    ~GIDataStore();
    GIDataStore(const GIDataStore&) = delete;
    GIDataStore& operator=(const GIDataStore&) = delete;

    // Each loads one part of a key with quiet off and stores it in the key's record (created when
    // missing); false leaves the records as they were.
    bool LoadInputWorkspace(const std::string& folder, const Hash128& key);
    bool LoadVisibilityData(const std::string& folder, const Hash128& key);
    bool LoadAlbedoWorkspace(const std::string& folder, const Hash128& key);
    bool LoadRadSystemCore(const std::string& folder, const Hash128& key);
    bool LoadRadiosityNormalTexture(const std::string& folder, const Hash128& key);
    bool LoadChartMap(const std::string& folder, const Hash128& key);
    bool LoadProbeSetCore(const std::string& folder, const Hash128& key);

    // Every part of a system (each tried whatever the others gave); true when all loaded, the key
    // then newly loaded. A failure removes the key whole.
    bool LoadSystemParts(const std::string& folder, const Hash128& key);
    // The core, the normal texture and the chart map; the key newly loaded when all three loaded.
    bool LoadCoreParts(const std::string& folder, const Hash128& key);
    bool LoadProbeSet(const std::string& folder, const Hash128& key);
    // The newly loaded keys join the loaded ones.
    void CommitLoaded();

    GISystemData* FindSystemData(const Hash128& key);
    Enlighten::RadProbeSetCore** FindProbeSetCore(const Hash128& key);
    void RemoveSystem(const Hash128& key);
    void RemoveProbeSet(const Hash128& key);
    static void ReleaseProbeSetCore(Enlighten::RadProbeSetCore*& core);
    void DropUnwantedSystems(SortedHashSet& wanted);
    void DropUnwantedProbeSets(SortedHashSet& wanted);

    SortedHashSet& LoadedSystems() { return m_LoadedSystems; }
    SortedHashSet& NewlyLoadedSystems() { return m_NewlyLoadedSystems; }
    SortedHashSet& LoadedProbeSets() { return m_LoadedProbeSets; }
    SortedHashSet& NewlyLoadedProbeSets() { return m_NewlyLoadedProbeSets; }
    const SystemMap& Systems() const { return m_Systems; }
    const ProbeSetMap& ProbeSets() const { return m_ProbeSets; }

private:
    template <class Part, class Loader>
    bool LoadPart(const std::string& folder, const Hash128& key, Part* GISystemData::*field, Loader loader);

    SortedHashSet m_LoadedSystems;
    SortedHashSet m_NewlyLoadedSystems;
    SystemMap m_Systems;
    SortedHashSet m_LoadedProbeSets;
    SortedHashSet m_NewlyLoadedProbeSets;
    ProbeSetMap m_ProbeSets;
};
