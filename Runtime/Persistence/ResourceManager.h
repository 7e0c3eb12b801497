#pragma once
// ResourceManager: the global manager (slot 12) that maps the paths of the game's resource
// folders to their assets, and lists per asset the assets it depends on, so loading one by
// path can bring its scripts and other dependencies in first.
//
// Owns: its two tables, read from the global data and read-only afterwards.
// Threads: main thread only. Preloading may read objects through the persistent manager,
// which takes its own locks.
// Failures: an unknown path gives an empty range; an asset without a dependency entry
// preloads nothing.

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

// One stored pair of the path table.
struct ResourceContainerPair
{
    std::string first;
    PPtr<Object> second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The path table as it is stored: an array typed "map".
class ResourceContainerArray : public std::vector<ResourceContainerPair>
{
};
template <>
struct TransferArrayTraits<ResourceContainerArray> : std::true_type
{
    using Element = ResourceContainerPair;
    static constexpr const char* kTypeName = "map";
};

class ResourceManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_ResourceManager;
    // Keys compare byte by byte, a prefix first; equal keys keep the order they were stored in.
    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::iterator, Container::iterator> Range;

    ResourceManager(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    bool IsIgnoredByUnusedAssetCollector() const override { return true; }
    int ClassIDOfInstance() const override { return kClassID; }
    OLVEX_DECLARE_SERIALIZE

    // The entries stored under the path with A-Z lowered; nothing else of the path changes.
    Range GetPathRange(const std::string& path);
    // Loads what the object depends on, transitively: every script in a first pass, then the rest.
    void PreloadDependencies(InstanceID id);

    Container& GetContainer() { return m_Container; }
    // Replaces the dependency list and sorts it by object, as a read does.
    void SetDependentAssets(std::vector<ResourceManager_Dependency> assets);
    const std::vector<ResourceManager_Dependency>& GetDependentAssets() const { return m_DependentAssets; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void PreloadDependenciesRecursive(InstanceID id, std::set<InstanceID>& visited, bool scriptsOnly);
    void SortDependentAssets();

    std::vector<ResourceManager_Dependency> m_DependentAssets;
    Container m_Container;
};

// The manager in slot 12; null before the global managers are loaded.
ResourceManager* GetResourceManager();
// Gives class 147 its factory; runs before the class registration list.
void PublishResourceManagerClass();

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    ResourceContainerArray pairs;
    if (!transfer.IsReading())
        for (auto& entry : m_Container)
            pairs.push_back({entry.first, entry.second});
    transfer.Transfer(pairs, "m_Container");
    if (transfer.IsReading())
    {
        m_Container.clear();
        for (ResourceContainerPair& pair : pairs)
            m_Container.emplace(std::move(pair.first), pair.second); // after equal keys
    }
    else if constexpr (std::is_same_v<TransferFunction, ReferenceRemapSerializer>)
    {
        size_t index = 0;
        for (auto& entry : m_Container)
            entry.second = pairs[index++].second;
    }
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading())
        SortDependentAssets();
}
