#pragma once
// TagManager: the project's tags, the 32 layer names and the sorting layers. Game objects store
// only the numbers; this manager maps them to names and back.
// Threads: main thread only.
// Failures: conflicting registrations are logged and the first one stays; an out-of-range layer
// index is reported and answers the empty name.

#include "Runtime/Objects/Managers/GameManager.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct SortingLayerEntry
{
    std::string name;
    uint32_t uniqueID = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name", 0);
        transfer.Transfer(uniqueID, "uniqueID", 0);
        transfer.Align();
    }
};

// Whether the data being read stores the field: only the reader over a stored layout can lack
// one; every other kind has all fields.
template <class TransferFunction>
bool IsFieldStored(TransferFunction& transfer, const char* name)
{
    if constexpr (requires { transfer.CurrentNode(); })
        return !transfer.CurrentNode().FindChildByPath(name).IsNull();
    else
        return true;
}

// A vector of strings under the field's own name and flags; answers whether it was stored.
template <class TransferFunction>
bool SerializeStringArray(TransferFunction& transfer, std::vector<std::string>& strings, const char* name,
                          uint32_t metaFlags)
{
    const bool stored = IsFieldStored(transfer, name);
    transfer.Transfer(strings, name, metaFlags);
    return stored;
}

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

    // Version 2: tags (user tags), layers (all 32 names), m_SortingLayers. Data of version 1
    // stores the layers as 32 separate fields, "Builtin Layer %d" and "User Layer %d".
    OLVEX_DECLARE_SERIALIZE
    static const char* GetTypeString() { return "TagManager"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template <class TransferFunction>
    bool TransferVersion1Layers(TransferFunction& transfer, std::vector<std::string>& layers);

    std::map<std::string, int> m_TagByName;
    std::map<int, std::string> m_NameByTag;
    std::map<std::string, int> m_LayerByName;
    std::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayerPosition = 0;
};

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    const bool reading = transfer.IsReading();
    if (reading)
        ResetToDefaults();
    std::vector<std::string> tags = reading ? std::vector<std::string>() : GetUserTags();
    std::vector<std::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
    std::vector<SortingLayerEntry> sortingLayers = m_SortingLayers;

    const bool tagsStored = SerializeStringArray(transfer, tags, "tags", 0x800);
    bool layersStored = false;
    if constexpr (requires { transfer.IsStoredVersion(1); })
        if (transfer.IsStoredVersion(1))
            layersStored = TransferVersion1Layers(transfer, layers);
    if (!layersStored)
        layersStored = SerializeStringArray(transfer, layers, "layers", 0x800);
    transfer.Transfer(sortingLayers, "m_SortingLayers", 0);

    if (reading)
        ApplyStoredData(tagsStored ? &tags : nullptr, layersStored ? &layers : nullptr, sortingLayers);
}

template <class TransferFunction>
bool TagManager::TransferVersion1Layers(TransferFunction& transfer, std::vector<std::string>& layers)
{
    bool stored = false;
    for (int index = 0; index < kLayerCount; ++index)
    {
        char name[64];
        std::snprintf(name, sizeof(name), index < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", index);
        stored = IsFieldStored(transfer, name) || stored;
        transfer.Transfer(layers[static_cast<size_t>(index)], name, 0);
    }
    return stored;
}

TagManager* GetTagManager();
