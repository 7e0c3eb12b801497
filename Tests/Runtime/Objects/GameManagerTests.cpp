#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// "<class id>:<instance id>:<awake mode>" of the managers below, in the order they woke.
std::vector<std::string> s_Awakened;

template <class Base, int ID>
class TestManager : public Base
{
public:
    static constexpr int kClassID = ID;
    TestManager(int label, ObjectCreationMode mode) : Base(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    // The mode is logged because it tells the two origins apart: managers from a scene's queue
    // wake with 3, those created from code during a scene load with 0.
    void AwakeAfterLoad(int mode) override
    {
        s_Awakened.push_back(std::to_string(ID) + ":" + std::to_string(this->GetInstanceID()) + ":" +
                             std::to_string(mode));
    }
};
using TestAudioManager = TestManager<GlobalGameManager, kClassID_AudioManager>;
using TestRenderSettings = TestManager<LevelGameManager, kClassID_RenderSettings>;

// The six managers the start-up preloads.
template <int ID>
void PublishPreloaded()
{
    PublishClassCallbacks(ID, &ProduceObject<TestManager<GlobalGameManager, ID>>,
                          sizeof(TestManager<GlobalGameManager, ID>), nullptr, nullptr, nullptr);
}

// The bool exists to make the lambda run during static initialization, so the factories are
// published before a test body asks for an object of these classes.
const bool s_GameManagersPublished = [] {
    PublishClassCallbacks(kClassID_AudioManager, &ProduceObject<TestAudioManager>, sizeof(TestAudioManager),
                          nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_RenderSettings, &ProduceObject<TestRenderSettings>, sizeof(TestRenderSettings),
                          nullptr, nullptr, nullptr);
    PublishPreloaded<kClassID_PlayerSettings>();
    PublishPreloaded<kClassID_InputManager>();
    PublishPreloaded<kClassID_BuildSettings>();
    PublishPreloaded<kClassID_GraphicsSettings>();
    PublishPreloaded<kClassID_QualitySettings>();
    PublishPreloaded<kClassID_RuntimeInitializeOnLoadManager>();
    return true;
}();

std::vector<FileManagerEntry> s_FileManagers;

// Any path other than "mainData" yields an empty list, so a loader that asked for the wrong file
// would find no managers.
void FakeFile(const char* path, dynamic_array<FileManagerEntry>& out)
{
    if (std::string(path) != "mainData")
        return;
    for (const FileManagerEntry& entry : s_FileManagers)
        out.push_back(entry);
}

class GameManagers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        InitializeGameManagerClassIDs();
        SetFileManagerListSource(&FakeFile);
        s_FileManagers.clear();
        s_Awakened.clear();
    }
    void TearDown() override
    {
        // Finds managers by their common base class, which also catches those the loader created
        // from code and no test holds a pointer to. They are gathered in a list first, then
        // destroyed. The slot check afterwards relies on a destroyed manager clearing its own
        // slots.
        dynamic_array<Object*> live(kMemBaseObject);
        FindObjectsOfClass(kClassID_GameManager, live, false);
        for (Object* manager : live)
            DestroyObjectNow(manager);
        SetFileManagerListSource(nullptr);
        for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
            EXPECT_EQ(GetGameManagerAt(slot), nullptr) << "slot " << slot << " outlived its manager";
    }
    // Creates and lists a manager but puts it in no slot; filling the slot is the work of the
    // function under test.
    Object* Stored(int classID)
    {
        Object* manager = CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault);
        manager->ResetToDefaults();
        s_FileManagers.push_back({classID, manager->GetInstanceID()});
        return manager;
    }
};

// The load mask has one bit per slot, so this asks for the tag manager and for slot 3, the audio
// manager.
constexpr int kTagAndAudio = (1 << kTagManagerSlot) | (1 << 3);

TEST_F(GameManagers, SlotClassIdsFollowTheRegistry)
{
    const GameManagerTable& table = GetGameManagerTable();
    EXPECT_EQ(table.classIDs[2], kClassID_TagManager);
    EXPECT_EQ(table.classIDs[3], kClassID_AudioManager);
    EXPECT_EQ(table.classIDs[8], kClassID_DelayedCallManager);
    // These slots have no registered class, and -1 marks them. The scene load test expects the
    // same six to stay empty.
    for (int slot : {15, 17, 19, 20, 21, 24})
        EXPECT_EQ(table.classIDs[slot], -1) << GetGameManagerSlotName(slot);
}

TEST_F(GameManagers, AMissingManagerIsCreatedFromCode)
{
    // The file lists only the audio manager while the mask asks for two, so the tag manager has to
    // be made from code. Finding "Player" at 6 shows that the new one also received its default
    // tags.
    Object* audio = Stored(kClassID_AudioManager);
    LogCapture log;
    EXPECT_EQ(LoadGlobalGameManagers("mainData", kTagAndAudio), "");
    EXPECT_EQ(log.All(), "Loading manager failed, creating from code 78\n");
    TagManager* tags = GetTagManager();
    ASSERT_NE(tags, nullptr);
    EXPECT_STREQ(tags->GetObjectName(), "TagManager");
    EXPECT_EQ(tags->StringToTag("Player"), 6);
    EXPECT_EQ(GetGameManagerAt(3), audio);
}

TEST_F(GameManagers, DuplicatesAndUnknownsAreReported)
{
    Stored(kClassID_TagManager);
    Stored(kClassID_AudioManager);
    Stored(kClassID_AudioManager);
    LogCapture log;
    EXPECT_EQ(LoadGlobalGameManagers("mainData", kTagAndAudio),
              "PlayerLoadGlobalManagers:  Too many instances of AudioManager\n");
    // With two candidates in the file the slot stays empty instead of taking one of them. A scene
    // load behaves differently: it reports the duplicates and uses the lowest id.
    EXPECT_EQ(GetGameManagerAt(3), nullptr);
    EXPECT_NE(GetGameManagerAt(2), nullptr);
    // A class without a factory here cannot be created from code: it is missing.
    EXPECT_EQ(DescribeGlobalGameManagerProblems(1 << kTimeManagerSlot), " Missing TimeManager");
}

TEST_F(GameManagers, PreloadNamesTheFirstSlotItCannotFill)
{
    // The file list is empty here, so the very first entry of the preload order fails: slot 0 at
    // position 0.
    EXPECT_EQ(PreloadGlobalGameManagers("mainData"), "Could..... not preload global game manager #0   i=0");
}

TEST_F(GameManagers, ReleasingAManagerClearsEverySlotHoldingIt)
{
    Object* tags = Stored(kClassID_TagManager);
    // The same manager is put in two slots, so clearing only the one that belongs to its class
    // would leave a dangling pointer in slot 9.
    SetGameManagerAt(2, tags);
    SetGameManagerAt(9, tags);
    DestroyObjectNow(tags);
    EXPECT_FALSE(HasGameManagerAt(2));
    EXPECT_FALSE(HasGameManagerAt(9));
}

// Builds the same "<class>:<id>:<mode>" text that TestManager logs, so expected and recorded
// entries can be compared as strings.
std::string Woke(int classID, const Object* manager, int mode)
{
    return std::to_string(classID) + ":" + std::to_string(manager->GetInstanceID()) + ":" + std::to_string(mode);
}

TEST_F(GameManagers, ASceneLoadWakesItsManagersByIdAndFillsEverySlot)
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // The object created later gets the lower id, which the assertion below confirms. Adding the
    // higher id first puts the queue in the wrong order, so the test sees whether the load sorts
    // by id.
    Object* second = CreateObjectOfClass(kClassID_AudioManager, 0, kMemBaseObject, kCreateObjectDefault);
    Object* first = CreateObjectOfClass(kClassID_RenderSettings, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_LT(first->GetInstanceID(), second->GetInstanceID());
    queue.Add(second);
    queue.Add(first);
    // Creating the objects may already have logged awakenings; only those of the scene load should
    // count.
    s_Awakened.clear();
    LogCapture log;
    RegisterLoadedGameManagers(queue);
    // The scene's managers first, by ascending id; then the missing tag manager from code,
    // without the console line of the start-up load.
    ASSERT_GE(s_Awakened.size(), 2u);
    EXPECT_EQ(s_Awakened[0], Woke(kClassID_RenderSettings, first, 3));
    EXPECT_EQ(s_Awakened[1], Woke(kClassID_AudioManager, second, 3));
    EXPECT_TRUE(queue.GetBucket(AwakeAfterLoadQueue::kManagerBucket).empty());
    EXPECT_EQ(GetGameManagerAt(3), second);
    EXPECT_EQ(GetGameManagerAt(22), first);
    ASSERT_NE(GetTagManager(), nullptr);
    EXPECT_STREQ(GetTagManager()->GetObjectName(), "TagManager");
    EXPECT_EQ(log.All().find("Loading manager failed"), std::string::npos);
    for (int slot : {15, 17, 19, 20, 21, 24})
        EXPECT_EQ(GetGameManagerAt(slot), nullptr) << GetGameManagerSlotName(slot);

    // A scene without render settings gets them from code; destroying the level managers
    // empties their slot and leaves the global ones.
    // Compared by id: the new manager may reuse the freed one's address.
    const int firstID = first->GetInstanceID();
    DestroyLevelGameManagers();
    EXPECT_EQ(GetGameManagerAt(22), nullptr);
    EXPECT_EQ(GetGameManagerAt(3), second);
    // With nothing in the queue, the load still has to notice that slot 22 is empty and fill it.
    AwakeAfterLoadQueue empty(kMemTempAlloc);
    s_Awakened.clear();
    RegisterLoadedGameManagers(empty);
    Object* made = GetGameManagerAt(22);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->GetInstanceID(), firstID);
    // The single entry also shows that the global managers, still in their slots, are not woken a
    // second time.
    EXPECT_EQ(s_Awakened, (std::vector<std::string>{Woke(kClassID_RenderSettings, made, 0)}));
    EXPECT_EQ(GetGameManagerAt(2), GetTagManager());
}

TEST_F(GameManagers, DuplicatesAfterASceneLoadAreReportedAndTheLowestIdServes)
{
    // Neither object is added to the queue, so the load has to find them among the live objects.
    // Their ids are compared at the end because the order of creation does not tell which is
    // lower.
    Object* a = CreateObjectOfClass(kClassID_AudioManager, 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = CreateObjectOfClass(kClassID_AudioManager, 0, kMemBaseObject, kCreateObjectDefault);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    LogCapture log;
    RegisterLoadedGameManagers(queue);
    EXPECT_NE(log.All().find("Multiple managers are loaded of type: AudioManager"), std::string::npos);
    EXPECT_EQ(GetGameManagerAt(3), a->GetInstanceID() < b->GetInstanceID() ? a : b);
    EXPECT_TRUE(IsObjectAvailable(a->GetInstanceID()) && IsObjectAvailable(b->GetInstanceID())) << "none destroyed";
}

TEST_F(GameManagers, PreloadFillsItsSixSlotsAndStopsAtTheFirstTheFileLacks)
{
    Object* player = Stored(kClassID_PlayerSettings);
    Object* input = Stored(kClassID_InputManager);
    Object* build = Stored(kClassID_BuildSettings);
    Stored(kClassID_QualitySettings);
    Stored(kClassID_RuntimeInitializeOnLoadManager);
    Stored(kClassID_TagManager);
    // Graphics settings (slot 6) come fourth in the preload order.
    EXPECT_EQ(PreloadGlobalGameManagers("mainData"), "Could..... not preload global game manager #6   i=3");
    EXPECT_EQ(GetGameManagerAt(0), player);
    EXPECT_EQ(GetGameManagerAt(1), input);
    EXPECT_EQ(GetGameManagerAt(10), build);
    EXPECT_EQ(GetGameManagerAt(11), nullptr);
    EXPECT_EQ(GetGameManagerAt(kTagManagerSlot), nullptr) << "the tag manager is not preloaded";

    Object* graphics = Stored(kClassID_GraphicsSettings);
    // The second run starts with three slots already filled by the same managers; that is no
    // error, and it goes on to the end of the order.
    EXPECT_EQ(PreloadGlobalGameManagers("mainData"), "");
    EXPECT_EQ(GetGameManagerAt(6), graphics);
    EXPECT_NE(GetGameManagerAt(18), nullptr);
}

class Tags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        // This tag manager is created directly and put in no slot, so the tests work on the object
        // itself and not through GetTagManager.
        m_Tags = static_cast<TagManager*>(CreateObjectOfClass(kClassID_TagManager, 0, kMemBaseObject,
                                                              kCreateObjectDefault));
        m_Tags->ResetToDefaults();
    }
    void TearDown() override { DestroyObjectNow(m_Tags); }
    TagManager* m_Tags = nullptr;
};

TEST_F(Tags, BuiltInTagsAndLayersAfterReset)
{
    const struct
    {
        const char* name;
        int tag;
    } tags[] = {{"Player", 6}, {"MainCamera", 5}, {"Untagged", 0}, {"GameController", 7}, {"Enemy", -1}};
    for (const auto& c : tags)
        EXPECT_EQ(m_Tags->StringToTag(c.name), c.tag) << c.name;
    // A number without a tag gives an empty string, while an unknown name gives -1. Layers follow
    // the same pattern, except that an index outside 0 to 31 is also logged.
    EXPECT_EQ(m_Tags->TagToString(4), "");
    EXPECT_EQ(m_Tags->TagToString(6), "Player");
    EXPECT_EQ(m_Tags->NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(m_Tags->NameToLayer("UI"), 5);
    EXPECT_EQ(m_Tags->NameToLayer("Nothing"), -1);
    LogCapture log;
    EXPECT_EQ(m_Tags->LayerToName(32), "");
    EXPECT_EQ(m_Tags->LayerToName(-1), "");
    EXPECT_NE(log.All().find("Layer index out of bounds"), std::string::npos);
    EXPECT_EQ(m_Tags->LayerToName(4), "Water");
}

TEST_F(Tags, StoredTagsAndLayersRegisterWithTheirMessages)
{
    // Stored tags are numbered from 20000, and the empty one uses no number: "Enemy" is 20000,
    // "Coin" 20001 and "Player" 20002. The repeated "Player" is reported, but its name keeps
    // resolving to 6 while 20002 still gives the name back.
    const std::vector<std::string> tags = {"Enemy", "", "Coin", "Player"};
    std::vector<std::string> layers(32);
    // The name at index 3 is not taken over, unlike those at 9 and 12. "Water" at 9 repeats a
    // built-in name: index 9 answers "Water", yet looking up the name still gives 4.
    layers[3] = "Ignored";
    layers[9] = "Water";
    layers[12] = "Cards";
    LogCapture log;
    m_Tags->ApplyStoredData(&tags, &layers, {});
    EXPECT_EQ(m_Tags->TagToString(20000), "Enemy");
    EXPECT_EQ(m_Tags->TagToString(20001), "Coin");
    EXPECT_EQ(m_Tags->StringToTag("Player"), 6); // the built-in number stays
    EXPECT_EQ(m_Tags->TagToString(20002), "Player");
    EXPECT_EQ(m_Tags->GetUserTags(), (std::vector<std::string>{"Enemy", "Coin", "Player"}));
    EXPECT_EQ(m_Tags->LayerToName(3), "");
    EXPECT_EQ(m_Tags->LayerToName(9), "Water");
    EXPECT_EQ(m_Tags->NameToLayer("Water"), 4);
    EXPECT_EQ(m_Tags->NameToLayer("Cards"), 12);
    const std::string all = log.All();
    EXPECT_NE(all.find("Default GameObject Tag: Player already registered"), std::string::npos);
    EXPECT_NE(all.find("Default GameObject BitMask: Water already registered"), std::string::npos);
}

TEST_F(Tags, SortingLayersGainADefaultAndCountFromIt)
{
    struct Case
    {
        std::vector<SortingLayerEntry> stored;
        std::vector<std::pair<uint32_t, int>> expected;
    };
    // The indices count from the Default layer. In the first case it is missing and gets added in
    // front, so "a" is 1 and "b" is 2. In the second it stands between them, so "a" is -1 and "b"
    // is 1. The unknown id 5 gives 0, the same as Default.
    const Case cases[] = {
        {{{"a", 77}, {"b", 12}}, {{77, 1}, {12, 2}, {0, 0}, {5, 0}}},
        {{{"a", 77}, {"Default", 0}, {"b", 12}}, {{77, -1}, {12, 1}, {0, 0}}},
    };
    for (const Case& c : cases)
    {
        m_Tags->ApplyStoredData(nullptr, nullptr, c.stored);
        EXPECT_EQ(m_Tags->GetSortingLayers().size(), 3u);
        for (const auto& [id, index] : c.expected)
            EXPECT_EQ(m_Tags->GetSortingLayerIndexFromUniqueID(id), index) << id;
    }
}

TEST(NamedObjects, SettingTheSameNameKeepsTheString)
{
    EnsureObjectModel();
    // The object is built straight from its factory, so the test ends its life by hand: an
    // explicit destructor call, then a free with the label it was allocated under.
    NamedObject* named = static_cast<NamedObject*>(ProduceObject<NamedObject>(kMemBaseObject, kCreateObjectDefault));
    EXPECT_STREQ(named->GetObjectName(), "");
    EXPECT_TRUE(named->GetNameString().IsCommon());
    named->SetObjectName("Card Back");
    const char* first = named->GetNameString().c_str();
    named->SetObjectName("Card Back");
    // Compares addresses, not text: setting an equal name must leave the stored buffer in place,
    // so a pointer taken earlier stays valid.
    EXPECT_EQ(named->GetNameString().c_str(), first);
    named->SetObjectName("Card Front");
    EXPECT_STREQ(named->GetObjectName(), "Card Front");
    named->~NamedObject();
    LabelFree(named, kMemBaseObject);
}
} // namespace
