#pragma once
// TagManager: the project's tags, the 32 layer names and the sorting layers. Game objects store
// only the numbers; this manager maps them to names and back.
// Threads: main thread only.
// Failures: conflicting registrations are logged and the first one stays; an out-of-range layer
// index is reported and answers the empty name.

#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SortingLayerEntry
{
    std::string name;
    uint32_t uniqueID = 0;
};

class TagManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_TagManager;
    static constexpr int kLayerCount = 32;
    static constexpr int kFirstUserTag = 20000;
    static constexpr int kLastUserTag = 30000;
    static constexpr int kFirstUserLayer = 8;

    TagManager(int memoryLabel, ObjectCreationMode mode);

    void ResetToDefaults() override;
    int ClassIDOfInstance() const override { return kClassID; }
    bool IsIgnoredByUnusedAssetCollector() const override { return true; }

    int StringToTag(const std::string& name) const;
    std::string TagToString(int tag) const;
    int NameToLayer(const std::string& name) const;
    std::string LayerToName(int index) const;
    int GetSortingLayerIndexFromUniqueID(uint32_t uniqueID) const;
    void RegisterTag(int tag, const std::string& name);
    void RegisterLayer(int index, const std::string& name);

    // What every read does with the stored fields: reset, register the non-empty user tags from
    // 20000 on and the user layers (8 to 31), take the sorting layers and make sure a default
    // one exists. Absent fields (a reader that did not find them) register nothing.
    void ApplyStoredData(const std::vector<std::string>* tags, const std::vector<std::string>* layers,
                         const std::vector<SortingLayerEntry>& sortingLayers);
    // The user tags as written back: registered numbers 20000 to 30000 in ascending order.
    std::vector<std::string> GetUserTags() const;
    const std::string* GetLayerNames() const { return m_LayerNames; }
    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }

private:
    std::map<std::string, int> m_TagByName;
    std::map<int, std::string> m_NameByTag;
    std::map<std::string, int> m_LayerByName;
    std::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayerPosition = 0;
};

TagManager* GetTagManager();
