// Global managers loaded from a "mainData" written by the data writer, through the persistent
// manager and the manager table.

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Tests/Runtime/Persistence/PersistentManagerTestSupport.h"
#include "Tests/Runtime/Persistence/StoredTagData.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Writes a small mainData file into memory, loads global managers from it by slot, and checks the
// tag manager, the slot table and the log. SetUp fills the manager class ids first, because the
// loads work through the manager table. Each test then publishes a file with WriteMainData, most
// of them from m_Tags, and calls the loader on its path. Slots and live objects would outlast a
// test, so TearDown destroys the managers and empties the table. The loader's mask has one bit per
// slot, so this constant selects the tag manager's slot alone.
constexpr int kTagSlotMask = 1 << kTagManagerSlot;

class ManagerLoading : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        InitializeGameManagerClassIDs();
    }
    void TearDown() override
    {
        // The managers are gathered into an array first and destroyed afterwards, so the search is
        // over before the set of live objects starts to change.
        dynamic_array<Object*> live(kMemBaseObject);
        FindObjectsOfClass(kClassID_GameManager, live, false);
        for (Object* manager : live)
            DestroyObjectNow(manager);
        // Emptying every slot here means the next test cannot be handed a pointer to a manager
        // destroyed just above.
        for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
            SetGameManagerAt(slot, nullptr);
        PersistentManagerTest::TearDown();
    }

    // "mem:/mainData" holding the stored tag manager at path id 1 (when given) and an asset at
    // path id 2.
    std::string WriteMainData(const StoredTagData* tagData)
    {
        SerializedFileLayout layout = LayoutOf({});
        if (tagData != nullptr)
        {
            // The caller's data is const; the copy gives WriteDirect an object it may take as
            // mutable.
            StoredTagData copy = *tagData;
            WrittenObject tags;
            tags.pathID = 1;
            tags.classID = tags.typeID = kClassID_TagManager;
            tags.data = ToVector(WriteDirect(copy));
            layout.objects.push_back(tags);
        }
        // The asset is written whether or not there is tag data and carries no data bytes: it is
        // there to be passed over by a manager load, not to be read.
        WrittenObject asset;
        asset.pathID = 2;
        asset.classID = asset.typeID = kClassID_TextAsset;
        layout.objects.push_back(asset);
        return PublishLayout("mainData", layout);
    }
    StoredTagData m_Tags;
};

TEST_F(ManagerLoading, StoredTagManagerIsReadIntoItsSlot)
{
    // The empty entry in the middle takes no tag number: "Enemy" becomes 20000 and "Coin" 20001,
    // not 20002.
    m_Tags.tags = {"Enemy", "", "Coin"};
    // Slot 3 is expected to read back as an empty name although the file holds one, while the name
    // in slot 12 is kept.
    m_Tags.layers[3] = "Ignored";
    m_Tags.layers[12] = "Felt";
    // Unique ids differ from positions. "Front" is second in this list, yet id 12 is found at
    // index 2, so one layer stands ahead of the stored ones.
    m_Tags.sortingLayers = {{"Back", 77}, {"Front", 12}};
    const std::string path = WriteMainData(&m_Tags);
    LogCapture log;
    EXPECT_EQ(LoadGlobalGameManagers(path.c_str(), kTagSlotMask), "");
    EXPECT_EQ(log.All(), "");
    TagManager* tags = GetTagManager();
    ASSERT_NE(tags, nullptr);
    EXPECT_TRUE(tags->IsPersistent());
    EXPECT_EQ(tags->GetInstanceID(), pm().GetInstanceIDFromPathAndFileID(path, 1));
    EXPECT_EQ(tags->StringToTag("Enemy"), 20000);
    EXPECT_EQ(tags->TagToString(20001), "Coin");
    EXPECT_EQ(tags->StringToTag("Player"), 6);
    EXPECT_EQ(tags->LayerToName(3), "");
    EXPECT_EQ(tags->NameToLayer("Felt"), 12);
    EXPECT_EQ(tags->GetSortingLayerIndexFromUniqueID(12), 2);
    EXPECT_EQ(FindLoadedObject(pm().GetInstanceIDFromPathAndFileID(path, 2)), nullptr) << "only managers load";
}

TEST_F(ManagerLoading, StoredLayerClashingWithABuiltInNameIsReported)
{
    // The name is built in for layer 4. Both layers then carry it: layer 9 still answers with the
    // stored name, but the lookup by name keeps returning 4, and the clash shows up only in the
    // log.
    m_Tags.layers[9] = "Water";
    const std::string path = WriteMainData(&m_Tags);
    LogCapture log;
    EXPECT_EQ(LoadGlobalGameManagers(path.c_str(), kTagSlotMask), "");
    TagManager* tags = GetTagManager();
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->LayerToName(9), "Water");
    EXPECT_EQ(tags->NameToLayer("Water"), 4);
    EXPECT_NE(log.All().find("Default GameObject BitMask: Water already registered"), std::string::npos) << log.All();
    EXPECT_STREQ(tags->GetObjectName(), "TagManager");
}

TEST_F(ManagerLoading, MissingTagManagerIsCreatedFromCodeWithItsLine)
{
    const std::string path = WriteMainData(nullptr);
    LogCapture log;
    EXPECT_EQ(LoadGlobalGameManagers(path.c_str(), kTagSlotMask), "");
    // The whole log is compared, so the fallback must print this one line and nothing else, while
    // the load itself still returns an empty error string.
    EXPECT_EQ(log.All(), "Loading manager failed, creating from code 78\n");
    TagManager* tags = GetTagManager();
    ASSERT_NE(tags, nullptr);
    EXPECT_FALSE(tags->IsPersistent());
    EXPECT_STREQ(tags->GetObjectName(), "TagManager");
    EXPECT_EQ(tags->StringToTag("MainCamera"), 5);
    // Runtime ids continue below the reserved range once the global managers are in.
    Object* later = CreateObjectOfClass(kClassID_TagManager, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_LE(later->GetInstanceID(), -10002);
}

TEST_F(ManagerLoading, ASecondLiveTagManagerEmptiesTheSlotAndFailsTheLoad)
{
    const std::string path = WriteMainData(&m_Tags);
    // This manager is already live when the load brings in the one stored in the file, which makes
    // two of a class that may have one. The slot ends up empty instead of keeping either.
    CreateObjectOfClass(kClassID_TagManager, 0, kMemBaseObject, kCreateObjectDefault)->ResetToDefaults();
    EXPECT_EQ(LoadGlobalGameManagers(path.c_str(), kTagSlotMask),
              "PlayerLoadGlobalManagers:  Too many instances of TagManager\n");
    EXPECT_EQ(GetGameManagerAt(kTagManagerSlot), nullptr);
}

TEST_F(ManagerLoading, EveryGlobalSlotIsConsideredAndLevelSlotsAreNeverNamed)
{
    const std::string path = WriteMainData(&m_Tags);
    LogCapture log;
    // A mask of -1 has every bit set, so no slot is left out by the caller.
    const std::string result = LoadGlobalGameManagers(path.c_str(), -1);
    // Managers whose classes this build cannot make are missing; the tag manager is not.
    EXPECT_NE(result.find(" Missing PlayerSettings"), std::string::npos) << result;
    EXPECT_EQ(result.find("TagManager"), std::string::npos) << result;
    for (const char* level : {"SceneSettings", "RenderSettings", "LightmapSettings", "NavMeshSettings"})
        EXPECT_EQ(result.find(level), std::string::npos) << level;
    EXPECT_NE(GetTagManager(), nullptr);
    for (int slot : {15, 17, 19, 20, 21, 22, 23, 24})
        EXPECT_EQ(GetGameManagerAt(slot), nullptr) << GetGameManagerSlotName(slot);
}

TEST_F(ManagerLoading, PreloadNamesTheFirstManagerTheFileLacks)
{
    const std::string path = WriteMainData(&m_Tags);
    // The file holds only a tag manager and an asset, so the preload already fails at slot 0 and
    // names that index in its result.
    EXPECT_EQ(PreloadGlobalGameManagers(path.c_str()), "Could..... not preload global game manager #0   i=0");
    EXPECT_EQ(GetGameManagerAt(0), nullptr);
}
} // namespace
