/*
 * Finds assets by path and loads an asset's listed dependencies ahead of it. The dependency table
 * has to be sorted again after each change, since the recursion finds entries by binary search on
 * the object's instance ID. Preloading walks that table twice from the same asset, each walk
 * starting with an empty visited set.
 */
#include "Runtime/Persistence/ResourceManager.h"

#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Services/Utility/StringUtility.h"

#include <algorithm>

OLVEX_IMPLEMENT_SERIALIZE(ResourceManager)

namespace
{
constexpr int kResourceManagerSlot = 12;

bool LessByObject(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

// The class of a loaded object, else the one its file stores (nothing is read).
int ClassIDWithoutLoading(InstanceID id)
{
    if (Object* loaded = FindLoadedObject(id))
        return loaded->GetClassID();
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr ? manager->GetSerializedClassID(id) : -1;
}
} // namespace

ResourceManager* GetResourceManager()
{
    return static_cast<ResourceManager*>(GetGameManagerAt(kResourceManagerSlot));
}

void PublishResourceManagerClass()
{
    PublishClassCallbacks(kClassID_ResourceManager, &ProduceObject<ResourceManager>, sizeof(ResourceManager), nullptr,
                          nullptr, nullptr);
}

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path)
{
    return m_Container.equal_range(AsciiToLowerCopy(path));
}

void ResourceManager::SetDependentAssets(std::vector<ResourceManager_Dependency> assets)
{
    m_DependentAssets = std::move(assets);
    SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    // Stable, so entries for one object keep their order and the search lands on the first: IDs
    // 30, 10, 30 become 10, 30, 30, and looking up 30 stops at index 1.
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), &LessByObject);
}

void ResourceManager::PreloadDependencies(InstanceID id)
{
    // Scripts first, so script components bind their scripts while the second pass reads them.
    std::set<InstanceID> visited;
    PreloadDependenciesRecursive(id, visited, true);
    // With the old set the second walk would return at its first ID.
    visited.clear();
    PreloadDependenciesRecursive(id, visited, false);
}

void ResourceManager::PreloadDependenciesRecursive(InstanceID id, std::set<InstanceID>& visited, bool scriptsOnly)
{
    if (visited.count(id) != 0)
        return;
    ResourceManager_Dependency key;
    key.m_Object.SetInstanceID(id);
    auto entry = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), key, &LessByObject);
    if (entry == m_DependentAssets.end() || entry->m_Object.GetInstanceID() != id)
        return;
    // Marked before descending, so a cycle ends: if 5 lists 6 and 6 lists 5, the second arrival at
    // 5 returns.
    visited.insert(id);
    for (const PPtr<Object>& dependency : entry->m_Dependencies)
    {
        const InstanceID dependencyID = dependency.GetInstanceID();
        // The cast does the loading; its result is not needed. The script pass leaves other
        // classes unloaded but still descends into them, so a script behind one is found.
        if (!scriptsOnly || ClassIDWithoutLoading(dependencyID) == kClassID_ScriptAsset)
            (void)static_cast<Object*>(dependency);
        PreloadDependenciesRecursive(dependencyID, visited, scriptsOnly);
    }
}
