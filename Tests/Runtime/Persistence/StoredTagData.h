#pragma once
// The stored fields of a tag manager, written without one: tags, the 32 layer names and the
// sorting layers, in the tag manager's current layout.

#include "Runtime/Objects/GameObjects/TagManager.h"

#include <string>
#include <vector>

struct StoredTagData
{
    std::vector<std::string> tags;
    std::vector<std::string> layers = std::vector<std::string>(32);
    std::vector<SortingLayerEntry> sortingLayers;
    static const char* GetTypeString() { return "TagManager"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(tags, "tags", 0x800);
        transfer.Transfer(layers, "layers", 0x800);
        transfer.Transfer(sortingLayers, "m_SortingLayers", 0);
    }
};
