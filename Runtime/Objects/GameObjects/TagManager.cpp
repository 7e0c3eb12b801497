/*
 * Holds two-way tables between numbers and names for tags and layers, plus an ordered list of
 * sorting layers. ResetToDefaults fills in the built-in entries, and ApplyStoredData, run at the
 * end of a read, starts from that state and adds the stored ones. Both go through RegisterTag and
 * RegisterLayer, where the earlier entry wins, so the built-in names have to be registered first.
 * The lookups then work on the finished tables.
 */
#include "Runtime/Objects/GameObjects/TagManager.h"

#include "Services/Logging/Logging.h"
#include "Runtime/Serialize/ConvertingRead.h"

#include <algorithm>

TagManager::TagManager(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode)
{
}

TagManager* GetTagManager()
{
    return static_cast<TagManager*>(GetGameManagerAt(kTagManagerSlot));
}

void TagManager::ResetToDefaults()
{
    // Emptied first, because registration keeps existing entries and old names would otherwise
    // block the new ones.
    m_TagByName.clear();
    m_NameByTag.clear();
    m_LayerByName.clear();
    for (std::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.assign(1, SortingLayerEntry{"Default", 0});
    m_DefaultSortingLayerPosition = 0;

    // Game objects refer to these numbers, so changing one would give existing objects another
    // tag.
    RegisterTag(0, "Untagged");
    RegisterTag(1, "Respawn");
    RegisterTag(2, "Finish");
    RegisterTag(3, "EditorOnly");
    RegisterTag(5, "MainCamera");
    RegisterTag(7, "GameController");
    RegisterTag(6, "Player");

    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
    RegisterLayer(5, "UI");
}

// The two maps are filled independently, so a conflict in one does not stop the other. Registering
// "Player" as 20000 leaves the name pointing to 6, while 20000 still answers "Player".
void TagManager::RegisterTag(int tag, const std::string& name)
{
    if (!m_TagByName.emplace(name, tag).second && !name.empty())
        ReportLogEntryFormat(kLogModeLog, GetInstanceID(), __FILE__, __LINE__,
                             "Default GameObject Tag: %s already registered", name.c_str());
    if (!m_NameByTag.emplace(tag, name).second)
        ReportLogEntryFormat(kLogModeLog, GetInstanceID(), __FILE__, __LINE__,
                             "Default GameObject Tag for name: %s already registered", name.c_str());
}

void TagManager::RegisterLayer(int index, const std::string& name)
{
    if (index < 0 || index >= kLayerCount)
        return;
    if (!m_LayerByName.emplace(name, index).second && !name.empty())
        ReportLogEntryFormat(kLogModeLog, GetInstanceID(), __FILE__, __LINE__,
                             "Default GameObject BitMask: %s already registered", name.c_str());
    // An empty slot counts as free, so an index registered with an empty name can still be named
    // later.
    if (!m_LayerNames[index].empty())
    {
        ReportLogEntryFormat(kLogModeLog, GetInstanceID(), __FILE__, __LINE__,
                             "Default GameObject BitMask for name: %s already registered", name.c_str());
        return;
    }
    m_LayerNames[index] = name;
}

int TagManager::StringToTag(const std::string& name) const
{
    auto found = m_TagByName.find(name);
    // Unknown names give -1, because 0 is a real tag.
    return found == m_TagByName.end() ? -1 : found->second;
}

std::string TagManager::TagToString(int tag) const
{
    auto found = m_NameByTag.find(tag);
    return found == m_NameByTag.end() ? std::string() : found->second;
}

int TagManager::NameToLayer(const std::string& name) const
{
    auto found = m_LayerByName.find(name);
    return found == m_LayerByName.end() ? -1 : found->second;
}

std::string TagManager::LayerToName(int index) const
{
    if (index < 0 || index >= kLayerCount)
    {
        OLVEX_ERROR("Layer index out of bounds");
        return std::string();
    }
    return m_LayerNames[index];
}

// Answers a signed distance from the default layer. With the ids 5, 0, 7 in that order the default
// sits at position 1, so 5 gives -1 and 7 gives 1. An unknown id gives 0, the same as the default.
int TagManager::GetSortingLayerIndexFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int>(i) - m_DefaultSortingLayerPosition;
    return 0;
}

void TagManager::ApplyStoredData(const std::vector<std::string>* tags, const std::vector<std::string>* layers,
                                 const std::vector<SortingLayerEntry>& sortingLayers)
{
    ResetToDefaults();
    if (tags != nullptr)
    {
        // Empty names use up no number: "a", "", "b" become 20000 for "a" and 20001 for "b".
        int next = kFirstUserTag;
        for (const std::string& name : *tags)
            if (!name.empty())
                RegisterTag(next++, name);
    }
    if (layers != nullptr)
        for (size_t index = kFirstUserLayer; index < layers->size() && index < kLayerCount; ++index)
            RegisterLayer(static_cast<int>(index), (*layers)[index]);
    m_SortingLayers = sortingLayers;
    auto isDefault = [](const SortingLayerEntry& entry) { return entry.uniqueID == 0; };
    if (std::none_of(m_SortingLayers.begin(), m_SortingLayers.end(), isDefault))
        m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{"Default", 0});
    // Searched after the insertion above, which guarantees a match and may have shifted the
    // positions.
    m_DefaultSortingLayerPosition = static_cast<int>(
        std::find_if(m_SortingLayers.begin(), m_SortingLayers.end(), isDefault) - m_SortingLayers.begin());
}

std::vector<std::string> TagManager::GetUserTags() const
{
    std::vector<std::string> tags;
    // The numbers themselves are not returned; the ascending order is what ApplyStoredData counts
    // from when the list is read again.
    for (auto it = m_NameByTag.lower_bound(kFirstUserTag); it != m_NameByTag.end() && it->first <= kLastUserTag;
         ++it)
        tags.push_back(it->second);
    return tags;
}

OLVEX_IMPLEMENT_SERIALIZE(TagManager)
