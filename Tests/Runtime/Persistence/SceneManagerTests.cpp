/*
 * Exercises scene loading from name lookup to activation, partly on the shared scene manager and
 * partly on managers local to a test. A request is first resolved to a scene path, a shared-assets
 * path and a build index, then queued on the preload manager, and at last integrated on repeated
 * calls. The tests pin what each stage leaves behind when it fails: cleared outputs, no new scene
 * record, untouched live objects. Registrations on shared managers outlast a test body, so their
 * order and removal matter.
 */
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Tests/Runtime/Persistence/ComponentStandIns.h"
#include "Tests/Runtime/Persistence/LoadingStandIns.h"
#include "Tests/Runtime/Persistence/SceneTestSupport.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

TEST_F(SceneLoadingTest, ScenesResolveByNameOrIndex)
{
    struct Case
    {
        const char* name;
        int index;
        bool resolved;
        const char* path;
        const char* sharedAssets;
        int buildIndex;
    };
    // Build index n maps to sharedassets<n>.assets, while the scene path runs one behind: index 0
    // is mainData, index 1 is level0 and index 2 is level1. The dot in "Table.v2" belongs to the
    // name and is not cut off as an extension.
    const Case cases[] = {
        {"Boot", -1, true, "mainData", "sharedassets0.assets", 0},
        {"menu", -1, true, "level0", "sharedassets1.assets", 1},
        {"Table.v2", -1, true, "level1", "sharedassets2.assets", 2},
        {"", 2, true, "level1", "sharedassets2.assets", 2},
        {"Lobby", -1, false, "", "", -1},
        {"", 7, false, "", "", -1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The outputs start with values that no case expects, so a miss must clear both strings
        // and set the index to -1 instead of leaving them alone.
        std::string path = "stale", sharedAssets = "stale";
        int buildIndex = 99;
        EXPECT_EQ(GetSceneManager().ResolveScene(c.name, c.index, path, sharedAssets, buildIndex), c.resolved)
            << c.name << c.index;
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(sharedAssets, c.sharedAssets);
        EXPECT_EQ(buildIndex, c.buildIndex);
        if (!c.resolved)
            EXPECT_NE(log.All().find("Scene '" + std::string(c.name) + "' (" + std::to_string(c.index) +
                                     ") couldn't be loaded because it has not been added to the build settings or the "
                                     "asset bundle has not been loaded.\nTo add a scene to the build settings use the "
                                     "menu File->Build Settings..."),
                      std::string::npos)
                << log.All();
    }
}

TEST_F(SceneLoadingTest, ABundleSceneWinsOverTheBuildSettings)
{
    // The record is a local registered by address, so it has to be removed from the manager before
    // this scope ends.
    AssetBundleRecord bundle{"CAB-0123", {"Menu"}};
    GetAssetBundleManager().AddBundle("menu-bundle", &bundle);
    GetPersistentManager().InsertPathName("archive:/CAB-0123/BuildPlayer-Menu", true);
    std::string path, sharedAssets;
    int buildIndex = 0;
    EXPECT_TRUE(GetSceneManager().ResolveScene("Menu", -1, path, sharedAssets, buildIndex));
    EXPECT_EQ(path, "archive:/CAB-0123/BuildPlayer-Menu");
    // The shared-assets path of a bundle scene is the scene path plus a suffix, not a numbered
    // file, and -1 marks that no build index applies.
    EXPECT_EQ(sharedAssets, "archive:/CAB-0123/BuildPlayer-Menu.sharedAssets");
    EXPECT_EQ(buildIndex, -1);
    EXPECT_EQ(GetSceneManager().currentBundleScene, "Menu");
    GetAssetBundleManager().RemoveBundle("menu-bundle");
    GetSceneManager().currentBundleScene.clear();
}

TEST_F(SceneLoadingTest, RecordsTakeHandlesFrom100AndSingleLoadsQueueOneCollection)
{
    // A load is queued only for a scene file that opens.
    {
        GameObject& go = NewActiveGameObject("Level7");
        ObjectFileBuilder builder(15, false, false);
        builder.AddObject(go);
        builder.AddObject(*go.FindTransform());
        std::string error;
        ASSERT_TRUE(builder.BuildToFile("mem:/level7", &error)) << error;
        // The object is destroyed only after the builder has written it, which leaves the file as
        // its one source.
        DestroyObjectImmediateChecked(&go, 0);
        m_Written.push_back("mem:/level7");
        GetPersistentManager().SetPathRemap("level7", "mem:/level7");
    }
    SceneManager scenes;
    PreloadManager* preload = GetPreloadManager();
    SceneRecord* first = nullptr;
    SceneRecord* second = nullptr;
    LoadSceneOperation* single = scenes.LoadSceneAsync("level7", "", 8, kSceneLoadSingle, false, &first);
    EXPECT_EQ(preload->PendingOperationCount(), 2u); // the scene and one unused-asset collection
    // An additive load queues itself alone, taking the count from 2 to 3; the single load before
    // it added two operations.
    LoadSceneOperation* additive = scenes.LoadSceneAsync("level7", "", 8, kSceneLoadAdditive, false, &second);
    EXPECT_EQ(preload->PendingOperationCount(), 3u);
    EXPECT_EQ(first->handle, 100);
    EXPECT_EQ(second->handle, 101);
    EXPECT_EQ(scenes.FindScene(101), second);
    EXPECT_EQ(scenes.FindScene(102), nullptr);
    {
        LogCapture quiet;
        // The queue is drained while the local manager and its records still exist, and before the
        // test gives up its references.
        preload->WaitForAllOperations();
    }
    single->Release();
    additive->Release();
}

TEST_F(SceneLoadingTest, AMissingSceneFileFailsTheLoadAndKeepsTheCurrentScene)
{
    NewActiveGameObject("Current");
    LogCapture log;
    EXPECT_EQ(GetSceneManager().LoadScene("level1", "", 2, kSceneLoadSingle), nullptr);
    EXPECT_NE(log.All().find("Failed to load 'level1'"), std::string::npos) << log.All();
    // No unload message means the failure was noticed before the current scene was torn down.
    EXPECT_EQ(CountLines(log, "UnloadTime: %f ms\n"), 0);
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Current"}));
    for (size_t i = 0; i < GetSceneManager().SceneCount(); ++i)
        EXPECT_NE(GetSceneManager().SceneAt(i)->path, "level1");
}

TEST_F(SceneLoadingTest, SceneActivationWaitsOneIntegrationAfterTheLoadFinished)
{
    SceneRecord record(100);
    LoadSceneOperation* op = new LoadSceneOperation(&record, "level0", kSceneLoadAdditive, false);
    // The results run true, false, true, true: the first call after the status becomes performed
    // holds activation back once, and later calls do not.
    EXPECT_TRUE(op->IntegrateTimeSliced(4)); // still loading: the manager does not integrate it anyway
    op->SetStatus(PreloadManagerOperation::kPerformed);
    EXPECT_FALSE(op->IntegrateTimeSliced(4));
    EXPECT_TRUE(op->IntegrateTimeSliced(4));
    EXPECT_TRUE(op->IntegrateTimeSliced(4));
    op->Release();
}

TEST_F(SceneLoadingTest, KeepAliveDropsDestroyedObjectsByMovingTheLastIntoTheirPlace)
{
    SceneManager scenes;
    GameObject& a = NewActiveGameObject("A");
    GameObject& b = NewActiveGameObject("B");
    GameObject& c = NewActiveGameObject("C");
    for (GameObject* go : {&a, &b, &c})
        scenes.KeepAlive(go);
    const InstanceID bID = b.GetInstanceID();
    const InstanceID cID = c.GetInstanceID();
    DestroyObjectImmediateChecked(&a, 0);

    // The set is seeded with an id that is not in the list, to prove that collecting replaces old
    // contents instead of adding to them.
    std::set<InstanceID> survivors = {12345};
    // The list goes from A, B, C to C, B: the last entry fills slot 0, so order is not kept.
    scenes.CollectKeepAlive(survivors);
    const dynamic_array<InstanceID>& list = scenes.GetKeepAliveList();
    EXPECT_EQ(std::vector<InstanceID>(list.begin(), list.end()), (std::vector<InstanceID>{cID, bID}));
    EXPECT_EQ(survivors.count(12345), 0u);
    EXPECT_EQ(survivors.count(bID), 1u);
    EXPECT_EQ(survivors.count(cID), 1u);
}
