/*
 * Keeps baked GI data in two ordered maps, one for systems and one for probe sets, and tracks
 * completed keys in hash sets beside them. A load fills one field of a key's record at a time;
 * once the core, normal texture and chart map are in, the key enters the newly loaded set, and
 * CommitLoaded later moves it to the loaded set. The Drop methods compare the loaded set with a
 * wanted one and remove the surplus, freeing data and forgetting keys in one step. The sets sort
 * lazily, so their lookups and comparisons may reorder the array.
 */
#include "Runtime/Lighting/GI/GIDataStore.h"

#include "Services/Utility/Hashes.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- keys and sets

namespace
{
// Index 0 reads bytes 0 to 7 and index 1 reads bytes 8 to 15. Copying avoids any alignment demand
// on the byte array.
uint64_t Word(const Hash128& hash, int index)
{
    uint64_t word;
    std::memcpy(&word, hash.bytes + 8 * index, sizeof(word));
    return word;
}
} // namespace

bool Hash128Less(const Hash128& a, const Hash128& b)
{
    const uint64_t a0 = Word(a, 0);
    const uint64_t b0 = Word(b, 0);
    return a0 != b0 ? a0 < b0 : Word(a, 1) < Word(b, 1);
}

Hash128 HashBytes(const void* data, size_t length, const Hash128& seed)
{
    // h1 and h2 carry the seed in and the result out, so passing one call's result as the next
    // call's seed chains the two inputs into one hash.
    uint64_t h1 = Word(seed, 0);
    uint64_t h2 = Word(seed, 1);
    SpookyHash128(data, length, &h1, &h2);
    Hash128 result;
    std::memcpy(result.bytes, &h1, 8);
    std::memcpy(result.bytes + 8, &h2, 8);
    return result;
}

// Duplicates are accepted here and dropped by the next Sort, so until then size() and iteration
// may count a key twice.
void SortedHashSet::Add(const Hash128& hash)
{
    m_Hashes.push_back(hash);
    MarkChanged();
}

void SortedHashSet::Sort()
{
    if (!m_NeedsSorting)
        return;
    std::sort(m_Hashes.begin(), m_Hashes.end(), Hash128Less);
    // std::unique removes only neighbouring duplicates, so it depends on the sort before it: [B,
    // A, B] becomes [A, B, B], then [A, B].
    Hash128* last = std::unique(m_Hashes.begin(), m_Hashes.end());
    m_Hashes.resize_uninitialized(static_cast<size_t>(last - m_Hashes.begin()));
    m_NeedsSorting = false;
}

// The last key fills the gap, which avoids shifting the tail but breaks the order; MarkChanged
// makes the next lookup sort again. An absent key leaves the content and the cached hash as they
// were.
void SortedHashSet::Remove(const Hash128& hash)
{
    Sort();
    Hash128* found = std::lower_bound(m_Hashes.begin(), m_Hashes.end(), hash, Hash128Less);
    if (found == m_Hashes.end() || !(*found == hash))
        return;
    *found = m_Hashes.back();
    m_Hashes.pop_back();
    MarkChanged();
}

// Not const, because the binary search needs order and may have to sort first; pointers from
// begin() can then refer to other keys.
bool SortedHashSet::Contains(const Hash128& hash)
{
    Sort();
    const Hash128* found = std::lower_bound(m_Hashes.begin(), m_Hashes.end(), hash, Hash128Less);
    return found != m_Hashes.end() && *found == hash;
}

const Hash128& SortedHashSet::ContentHash()
{
    if (m_HashIsStale)
    {
        // Sorting first makes the hash independent of insertion order and of duplicates, so two
        // sets with the same keys give the same hash.
        Sort();
        m_ContentHash = HashBytes(m_Hashes.begin(), m_Hashes.size() * sizeof(Hash128));
        m_HashIsStale = false;
    }
    return m_ContentHash;
}

size_t SortedHashSet::Difference(SortedHashSet& other, dynamic_array<Hash128>& toAdd,
                                 dynamic_array<Hash128>& toRemove)
{
    // Equal hashes are taken as equal content, which skips the merge in the common case where
    // nothing changed.
    if (ContentHash() == other.ContentHash())
        return 0;
    Sort();
    other.Sort();
    const size_t added = toAdd.size();
    const size_t removed = toRemove.size();
    const Hash128* mine = m_Hashes.begin();
    const Hash128* theirs = other.m_Hashes.begin();
    // Merges two sorted arrays: the smaller head exists on one side only, and equal heads advance
    // together. With {1, 3} here and {2, 3} in other, 1 goes to toRemove, 2 to toAdd, 3 is passed
    // over and the answer is 2. Once one side is exhausted, the rest of the other goes to its
    // list.
    while (mine != m_Hashes.end() || theirs != other.m_Hashes.end())
    {
        if (theirs == other.m_Hashes.end() || (mine != m_Hashes.end() && Hash128Less(*mine, *theirs)))
            toRemove.push_back(*mine++);
        else if (mine == m_Hashes.end() || Hash128Less(*theirs, *mine))
            toAdd.push_back(*theirs++);
        else
            ++mine, ++theirs;
    }
    // Both lists may arrive filled, so only what this call appended is counted.
    return (toAdd.size() - added) + (toRemove.size() - removed);
}

void SortedHashSet::Clear()
{
    // Swapping with an empty array hands the old storage to the local, which frees it on return.
    dynamic_array<Hash128> empty(kMemGI);
    std::swap(m_Hashes, empty);
    MarkChanged();
}

// ---------------------------------------------------------------- system records

bool GISystemData::GetAlbedoSize(int32_t& width, int32_t& height) const
{
    return systemCore != nullptr && Enlighten::GetTextureAlbedoSize(systemCore, width, height);
}

bool GISystemData::CreateBuffers()
{
    int32_t width = 0;
    int32_t height = 0;
    // The size comes from the core, so without one this fails before either existing buffer is
    // touched.
    if (!GetAlbedoSize(width, height))
        return false;
    Geo::GeoFree(albedoTextureData);
    Geo::GeoFree(emissiveTextureData);
    // Four bytes per texel, widened to size_t before multiplying: 64 by 32 gives 8192 bytes for
    // each buffer. Both start zeroed.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    albedoTextureData = static_cast<uint8_t*>(Geo::GeoAlignedAlloc(bytes, 16, kBufferTag));
    emissiveTextureData = static_cast<uint8_t*>(Geo::GeoAlignedAlloc(bytes, 16, kBufferTag));
    if (albedoTextureData != nullptr)
        std::memset(albedoTextureData, 0, bytes);
    if (emissiveTextureData != nullptr)
        std::memset(emissiveTextureData, 0, bytes);
    return true;
}

uint8_t* GISystemData::GetAlbedoBuffer()
{
    if (albedoTextureData == nullptr)
        CreateBuffers();
    return albedoTextureData;
}

uint8_t* GISystemData::GetEmissionBuffer()
{
    if (emissiveTextureData == nullptr)
        CreateBuffers();
    return emissiveTextureData;
}

// Leaves the record reusable: since every pointer is nulled, a second Release or a later load
// finds no stale part.
void GISystemData::Release()
{
    ReleaseInputWorkspace(inputWorkspace);
    inputWorkspace = nullptr;
    Geo::GeoFree(visibilityData);
    visibilityData = nullptr;
    ReleaseRadSystemCore(systemCore);
    systemCore = nullptr;
    ReleaseAlbedoWorkspace(albedoWorkspace);
    albedoWorkspace = nullptr;
    RadiosityNormalTexture::Release(normalTexture);
    normalTexture = nullptr;
    GIImageBuffer::Destroy(chartMap);
    chartMap = nullptr;
    Geo::GeoFree(albedoTextureData);
    albedoTextureData = nullptr;
    Geo::GeoFree(emissiveTextureData);
    emissiveTextureData = nullptr;
}

// ---------------------------------------------------------------- store

namespace
{
// Frees a part a second load replaces.
void ReleasePart(Enlighten::InputWorkspace* part) { ReleaseInputWorkspace(part); }
// Takes visibilityData, the one untyped part. Other object pointers convert to void* too, so a new
// part type needs its own overload or it would compile and be freed through GeoFree.
void ReleasePart(void* part) { Geo::GeoFree(part); }
void ReleasePart(Enlighten::RadSystemCore* part) { ReleaseRadSystemCore(part); }
void ReleasePart(Enlighten::TextureAlbedoWorkspaceMaterialData* part) { ReleaseAlbedoWorkspace(part); }
void ReleasePart(RadiosityNormalTexture* part) { RadiosityNormalTexture::Release(part); }
void ReleasePart(GIImageBuffer* part) { GIImageBuffer::Destroy(part); }
} // namespace

GIDataStore::~GIDataStore()
{
    // Only the maps own data; the hash sets hold plain keys and need no release here.
    for (auto& entry : m_Systems)
        entry.second.Release();
    for (auto& entry : m_ProbeSets)
        ReleaseProbeSetCore(entry.second);
}

// Shared by the six system part loaders; the member pointer selects which field of the record is
// filled.
template <class Part, class Loader>
bool GIDataStore::LoadPart(const std::string& folder, const Hash128& key, Part* GISystemData::*field, Loader loader)
{
    Part* part = nullptr;
    if (!loader(part, folder, key, -1, false))
        return false;
    // The record is looked up only after the load succeeded, so a failure neither creates an empty
    // record nor disturbs the part already held. In a new record the slot starts null.
    Part*& slot = m_Systems[key].*field;
    ReleasePart(slot);
    slot = part;
    return true;
}

bool GIDataStore::LoadInputWorkspace(const std::string& folder, const Hash128& key)
{
    return LoadPart(folder, key, &GISystemData::inputWorkspace, ::LoadInputWorkspace);
}

bool GIDataStore::LoadVisibilityData(const std::string& folder, const Hash128& key)
{
    return LoadPart(folder, key, &GISystemData::visibilityData, ::LoadVisibilityData);
}

bool GIDataStore::LoadAlbedoWorkspace(const std::string& folder, const Hash128& key)
{
    return LoadPart(folder, key, &GISystemData::albedoWorkspace, ::LoadAlbedoWorkspace);
}

bool GIDataStore::LoadRadSystemCore(const std::string& folder, const Hash128& key)
{
    return LoadPart(folder, key, &GISystemData::systemCore, ::LoadRadSystemCore);
}

bool GIDataStore::LoadRadiosityNormalTexture(const std::string& folder, const Hash128& key)
{
    return LoadPart(folder, key, &GISystemData::normalTexture, ::LoadRadiosityNormalTexture);
}

bool GIDataStore::LoadChartMap(const std::string& folder, const Hash128& key)
{
    return LoadPart(folder, key, &GISystemData::chartMap, ::LoadChartMap);
}

bool GIDataStore::LoadProbeSetCore(const std::string& folder, const Hash128& key)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!::LoadProbeSetCore(core, folder, key, -1, false))
        return false;
    // A new map slot starts as null, so the release sees either null or the core being replaced.
    Enlighten::RadProbeSetCore*& slot = m_ProbeSets[key];
    ReleaseProbeSetCore(slot);
    slot = core;
    return true;
}

bool GIDataStore::LoadCoreParts(const std::string& folder, const Hash128& key)
{
    if (!LoadRadSystemCore(folder, key))
        return false;
    // Both are tried, so each missing file is reported.
    const bool normals = LoadRadiosityNormalTexture(folder, key);
    const bool charts = LoadChartMap(folder, key);
    if (!normals || !charts)
    {
        // Removes the whole record, including parts loaded earlier by other calls, such as the
        // input workspace and visibility data.
        RemoveSystem(key);
        return false;
    }
    m_NewlyLoadedSystems.Add(key);
    return true;
}

bool GIDataStore::LoadSystemParts(const std::string& folder, const Hash128& key)
{
    const bool workspace = LoadInputWorkspace(folder, key);
    const bool visibility = LoadVisibilityData(folder, key);
    const bool core = LoadCoreParts(folder, key);
    // If the core parts failed, the record may already be gone and this load creates a new one
    // holding only the albedo workspace; the removal below clears that too. It also takes back the
    // newly loaded mark LoadCoreParts set when another part failed.
    const bool albedo = LoadAlbedoWorkspace(folder, key);
    if (workspace && visibility && core && albedo)
        return true;
    // Nothing of a key that failed stays behind: a partial record would leak and block a retry.
    RemoveSystem(key);
    return false;
}

bool GIDataStore::LoadProbeSet(const std::string& folder, const Hash128& key)
{
    if (!LoadProbeSetCore(folder, key))
        return false;
    m_NewlyLoadedProbeSets.Add(key);
    return true;
}

void GIDataStore::CommitLoaded()
{
    // Keys are appended straight to the array with one MarkChanged at the end. A reloaded key may
    // briefly appear twice: {A, B} plus {B, C} is stored as A, B, B, C until the next Sort.
    auto commit = [](SortedHashSet& loaded, SortedHashSet& newly) {
        newly.Sort();
        for (const Hash128& key : newly)
            loaded.Hashes().push_back(key);
        newly.Clear();
        loaded.MarkChanged();
    };
    commit(m_LoadedSystems, m_NewlyLoadedSystems);
    commit(m_LoadedProbeSets, m_NewlyLoadedProbeSets);
}

// The pointer stays valid while other keys come and go, until this key is removed. A record can
// exist without its key being in either set, since single part loads do not mark it.
GISystemData* GIDataStore::FindSystemData(const Hash128& key)
{
    auto found = m_Systems.find(key);
    return found != m_Systems.end() ? &found->second : nullptr;
}

Enlighten::RadProbeSetCore** GIDataStore::FindProbeSetCore(const Hash128& key)
{
    auto found = m_ProbeSets.find(key);
    return found != m_ProbeSets.end() ? &found->second : nullptr;
}

// An unknown key is harmless. The key is still read after the record is erased, so it must not
// refer to the map's own key or to an element of the sets.
void GIDataStore::RemoveSystem(const Hash128& key)
{
    auto found = m_Systems.find(key);
    if (found != m_Systems.end())
    {
        found->second.Release();
        m_Systems.erase(found);
    }
    m_LoadedSystems.Remove(key);
    m_NewlyLoadedSystems.Remove(key);
}

// Takes the pointer by reference so that the owner's slot is nulled along with the release.
void GIDataStore::ReleaseProbeSetCore(Enlighten::RadProbeSetCore*& core)
{
    ReleaseRadProbeSetCore(core);
    core = nullptr;
}

void GIDataStore::RemoveProbeSet(const Hash128& key)
{
    auto found = m_ProbeSets.find(key);
    if (found != m_ProbeSets.end())
    {
        ReleaseProbeSetCore(found->second);
        m_ProbeSets.erase(found);
    }
    m_LoadedProbeSets.Remove(key);
    m_NewlyLoadedProbeSets.Remove(key);
}

void GIDataStore::DropUnwantedSystems(SortedHashSet& wanted)
{
    dynamic_array<Hash128> toAdd(kMemGI);
    dynamic_array<Hash128> toRemove(kMemGI);
    // Called on the loaded set, so toRemove gets keys that are loaded but not wanted: loaded {A,
    // B, C} against wanted {B, D} removes A and C. D lands in toAdd, which is not used here, and
    // newly loaded keys are not considered before CommitLoaded.
    if (m_LoadedSystems.Difference(wanted, toAdd, toRemove) == 0)
        return;
    for (const Hash128& key : toRemove)
        RemoveSystem(key);
}

void GIDataStore::DropUnwantedProbeSets(SortedHashSet& wanted)
{
    dynamic_array<Hash128> toAdd(kMemGI);
    dynamic_array<Hash128> toRemove(kMemGI);
    if (m_LoadedProbeSets.Difference(wanted, toAdd, toRemove) == 0)
        return;
    // Walks the separate list because RemoveProbeSet changes the loaded set during the loop.
    for (const Hash128& key : toRemove)
        RemoveProbeSet(key);
}
