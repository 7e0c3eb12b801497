/*
 * Checks how build settings turn a stored scene list into level file names and scene names, and
 * that their fields survive storing and loading. Tests fill an instance, pass it through Loaded or
 * awaken it directly, and then query it. The type tree test pins the names, order and types of the
 * stored fields. The last test reads data that has fewer fields than the class, using a type tree
 * made from that smaller layout.
 */
#include "Services/Utility/VersionUtility.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Startup/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Stored, loaded and awakened as loading awakens it.
ManagerHandle<BuildSettings> Loaded(BuildSettings& stored)
{
    ManagerHandle<BuildSettings> loaded = StoredAndLoaded(stored);
    loaded->AwakeAfterLoad(0);
    return loaded;
}

TEST(BuildSettings, ThreeScenesMapToMainDataAndLevelFilesAndAnswerByName)
{
    ManagerHandle<BuildSettings> stored = NewManager<BuildSettings>();
    stored->scenes = {"Assets/Scenes/Menu.x", "Assets/Lobby.x", "Assets/Game/Tables/Table.x"};
    ManagerHandle<BuildSettings> loaded = Loaded(*stored);

    // The first scene lives in "mainData" and scene n in level n-1, so the numbers in the file
    // names run one behind the scene index.
    EXPECT_EQ(loaded->levelFileNames, (std::vector<std::string>{"mainData", "level0", "level1"}));
    // Lookup by name ignores case, so three spellings give the same index.
    for (const char* name : {"LOBBY", "lobby", "Lobby"})
        EXPECT_EQ(loaded->FindSceneIndex(name), 1) << name;
    EXPECT_EQ(loaded->FindSceneIndex("Lobby.x"), -1) << "names carry no extension";
    EXPECT_EQ(loaded->FindSceneIndex("Casino"), -1);
    EXPECT_EQ(loaded->GetSceneName(2), "Table");
    EXPECT_EQ(loaded->GetSceneName(0), "Menu");
    EXPECT_EQ(loaded->GetLevelFileName(2), "level1");
    // Indexes on either side of the valid range 0 to 2 give an empty string, for file names and
    // scene names alike.
    EXPECT_EQ(loaded->GetLevelFileName(3), "");
    EXPECT_EQ(loaded->GetLevelFileName(-1), "");
    EXPECT_EQ(loaded->GetSceneName(-1), "");
    EXPECT_EQ(loaded->GetSceneName(3), "");
}

TEST(BuildSettings, AnEmptySceneListBecomesOneUnnamedSceneInMainData)
{
    ManagerHandle<BuildSettings> loaded = Loaded(*NewManager<BuildSettings>());
    // An empty list gains one entry with an empty path, so index 0 stays valid and still has a
    // data file.
    EXPECT_EQ(loaded->scenes, std::vector<std::string>{""});
    EXPECT_EQ(loaded->GetLevelFileName(0), "mainData");
    EXPECT_EQ(loaded->GetSceneName(0), "");
    // The empty name is a real match here and gives 0, not the -1 of a failed lookup.
    EXPECT_EQ(loaded->FindSceneIndex(""), 0);
    loaded->AwakeAfterLoad(1);
    EXPECT_EQ(loaded->scenes.size(), 1u) << "a second awake adds no second scene";
}

TEST(BuildSettings, SceneNamesDropFoldersAndTheLastExtensionOnly)
{
    ManagerHandle<BuildSettings> settings = NewManager<BuildSettings>();
    // Each path tries a rule: two scenes share the name "Menu", "C.d/Plain" has its only dot in a
    // folder, and "Menu.backup.x" has two dots in the file name and loses just ".x".
    settings->scenes = {"A/Menu.x", "B/Menu.x", "C.d/Plain", "Menu.backup.x"};
    settings->AwakeAfterLoad(0);
    EXPECT_EQ(settings->FindSceneIndex("menu"), 0) << "the lower of two equal names";
    EXPECT_EQ(settings->GetSceneName(2), "Plain");
    EXPECT_EQ(settings->GetSceneName(3), "Menu.backup");
    // File names go by position and not by scene name, so both "Menu" scenes keep a file of their
    // own and index 3 still gives "level2".
    EXPECT_EQ(settings->GetLevelFileName(3), "level2");
}

TEST(BuildSettings, StoredFieldsRoundTripIncludingTheHashMaps)
{
    ManagerHandle<BuildSettings> stored = NewManager<BuildSettings>();
    stored->scenes = {"Main.x"};
    stored->preloadedPlugins = {"libA", "libB"};
    stored->hasShadows = false;
    stored->hasClusterRendering = true;
    stored->m_Version = "4.6.9p3";
    StoredPair<int32_t, Hash128> classHash;
    classHash.first = 141;
    // The last of the sixteen bytes is set, so a hash cut short on the way would fail the check.
    classHash.second.bytes[15] = 0xAB;
    stored->runtimeClassHashes.push_back(classHash);
    StoredPair<Hash128, Hash128> scriptHash;
    scriptHash.first.bytes[0] = 1;
    scriptHash.second.bytes[7] = 2;
    stored->scriptHashes.push_back(scriptHash);
    // Listed from high to low, so a load that sorted the values would fail the comparison.
    stored->m_GraphicsAPIs = {16, 8};

    ManagerHandle<BuildSettings> loaded = Loaded(*stored);
    EXPECT_EQ(loaded->preloadedPlugins, stored->preloadedPlugins);
    EXPECT_FALSE(loaded->hasShadows);
    // Not set above, so this is the constructed value carried through the round trip.
    EXPECT_TRUE(loaded->hasSoftShadows);
    EXPECT_TRUE(loaded->hasClusterRendering);
    EXPECT_EQ(loaded->m_Version, "4.6.9p3");
    // versionNumber is not a stored field but is derived from m_Version: the 4, 6, 9 and final 3
    // of "4.6.9p3" show up as hex digits of 0x0469A003.
    EXPECT_EQ(loaded->versionNumber, 0x0469A003u);
    ASSERT_EQ(loaded->runtimeClassHashes.size(), 1u);
    EXPECT_EQ(loaded->runtimeClassHashes[0].first, 141);
    EXPECT_EQ(loaded->runtimeClassHashes[0].second.bytes[15], 0xAB);
    ASSERT_EQ(loaded->scriptHashes.size(), 1u);
    EXPECT_EQ(loaded->scriptHashes[0].first.bytes[0], 1);
    EXPECT_EQ(loaded->scriptHashes[0].second.bytes[7], 2);
    EXPECT_EQ(loaded->m_GraphicsAPIs, (std::vector<int32_t>{16, 8}));
}

TEST(BuildSettings, TypeTreeFollowsTheStoredLayout)
{
    ManagerHandle<BuildSettings> settings = NewManager<BuildSettings>();
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    EXPECT_STREQ(tree.Root().GetTypeName(), "BuildSettings");
    // This m_Version is the number on the type tree node, not the version string that the settings
    // store under the same name.
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        fields.push_back(it.GetName());
    // The comparison covers order as well as names. levelFileNames and versionNumber are absent
    // because they are worked out after loading.
    EXPECT_EQ(fields, (std::vector<std::string>{"scenes", "preloadedPlugins", "hasRenderTexture", "isEmbedded",
                                                "hasShadows", "hasSoftShadows", "hasLocalLightShadows",
                                                "enableDynamicBatching", "isDebugBuild", "usesOnMouseEvents",
                                                "hasClusterRendering", "m_Version", "runtimeClassHashes",
                                                "scriptHashes", "m_GraphicsAPIs"}));
    // hasClusterRendering is the last field before the m_Version string, and the align flag sits
    // on it.
    EXPECT_NE(tree.Root().FindChildByPath("hasClusterRendering").GetNode().m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_STREQ(tree.Root().FindChildByPath("scenes.Array.data").GetTypeName(), "string");
    EXPECT_STREQ(tree.Root().FindChildByPath("runtimeClassHashes").GetTypeName(), "map");
    EXPECT_STREQ(tree.Root().FindChildByPath("scriptHashes").GetTypeName(), "map");
    EXPECT_STREQ(tree.Root().FindChildByPath("preloadedPlugins").GetTypeName(), "vector");
    TypeTreeIterator pair = tree.Root().FindChildByPath("runtimeClassHashes.Array.data");
    EXPECT_STREQ(pair.GetTypeName(), "pair");
    EXPECT_STREQ(tree.Root().FindChildByPath("runtimeClassHashes.Array.data.first").GetTypeName(), "int");
    TypeTreeIterator hash = tree.Root().FindChildByPath("scriptHashes.Array.data.first");
    EXPECT_STREQ(hash.GetTypeName(), "Hash128");
    int bytes = 0;
    // A hash is stored as separately named children, bytes[0] to bytes[15], and not as an array
    // node. The count after the loop catches a missing or extra child.
    for (TypeTreeIterator it = hash.FirstChild(); !it.IsNull(); it = it.NextSibling(), ++bytes)
    {
        EXPECT_EQ(std::string(it.GetName()), "bytes[" + std::to_string(bytes) + "]");
        EXPECT_STREQ(it.GetTypeName(), "UInt8");
    }
    EXPECT_EQ(bytes, 16);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_GraphicsAPIs.Array.data").GetTypeName(), "int");
}

// Data of a build that stored its scenes and nothing else.
struct ScenesOnly
{
    std::vector<std::string> scenes{"Only.x", "Second.x"};
    bool hasShadows = false;
    static const char* GetTypeString() { return "BuildSettings"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(scenes, "scenes");
        // hasShadows comes right after scenes here, while the full layout has other fields between
        // them, so the reader has to match fields by name and not by position.
        transfer.Transfer(hasShadows, "hasShadows");
    }
};

TEST(BuildSettings, FieldsTheDataLacksKeepTheirConstructedValues)
{
    ScenesOnly old;
    TypeTree tree;
    GenerateTypeTreeOf(old, "BuildSettings", tree, 0);
    ManagerHandle<BuildSettings> loaded = NewManager<BuildSettings>();
    // The bytes follow the layout of ScenesOnly, so they go together with the tree generated from
    // that same struct.
    ReadStoredLayout(*loaded, tree, WriteDirect(old));
    loaded->AwakeAfterLoad(0);
    // The data has no version string, so the constructed one stays and versionNumber is derived
    // from it.
    EXPECT_EQ(loaded->m_Version, "1.6.0");
    EXPECT_EQ(loaded->versionNumber, ParseVersionString("1.6.0"));
    EXPECT_EQ(loaded->levelFileNames, (std::vector<std::string>{"mainData", "level0"}));
    // This value came from the data; the two after it were not in the data.
    EXPECT_FALSE(loaded->hasShadows);
    EXPECT_TRUE(loaded->hasRenderTexture);
    EXPECT_TRUE(loaded->usesOnMouseEvents);
}
} // namespace
