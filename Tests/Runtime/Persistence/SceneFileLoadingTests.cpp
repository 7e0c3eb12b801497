#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Tests/Runtime/Persistence/ComponentStandIns.h"
#include "Tests/Runtime/Persistence/LoadingStandIns.h"
#include "Tests/Runtime/Persistence/SceneTestSupport.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
int CountObjectsOfClass(int classID)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClass(classID, objects, false);
    return static_cast<int>(objects.size());
}

std::vector<int>& UnloadedHandles()
{
    static std::vector<int> handles;
    return handles;
}
void RecordUnloaded(SceneHandle handle)
{
    UnloadedHandles().push_back(handle);
}

// Scenes written by the data writer from live objects.
class SceneFileTest : public SceneLoadingTest
{
protected:
    // Writes the objects as the data file `name` and destroys the originals; the persistent
    // manager reads the file under that name.
    void WriteSceneFile(const std::string& name, const std::vector<Object*>& objects)
    {
        ObjectFileBuilder builder(15, false, false);
        for (Object* object : objects)
            builder.AddObject(*object);
        const std::string path = "mem:/" + name;
        std::string error;
        ASSERT_TRUE(builder.BuildToFile(path, &error)) << error;
        m_Written.push_back(path);
        GetPersistentManager().SetPathRemap(name, path);
        std::vector<InstanceID> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        // Game objects take their components with them; what is left are the managers.
        for (InstanceID id : ids)
            if (Object* object = FindLoadedObject(id); object != nullptr && object->GetClassID() == kClassID_GameObject)
                DestroyObjectImmediateChecked(object, 0);
        for (InstanceID id : ids)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectNow(object);
    }

    // A scene "Table" with a root and a child, the root with a renderer; optionally the two level
    // managers.
    void WriteTableScene(const std::string& name, bool withLevelManagers)
    {
        GameObject& root = NewActiveGameObject("TableRoot");
        GameObject& child = NewActiveGameObject("TableChild", static_cast<Transform*>(root.FindTransform()));
        Component* renderer = AddComponent(root, kClassID_MeshRenderer, nullptr, nullptr);
        std::vector<Object*> objects = {&root, root.FindTransform(), renderer, &child, child.FindTransform()};
        if (withLevelManagers)
        {
            objects.push_back(CreateObjectOfClass(kClassID_RenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
            objects.push_back(CreateObjectOfClass(kClassID_LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
        }
        WriteSceneFile(name, objects);
    }

};
} // namespace

TEST_F(SceneFileTest, SingleLoadReplacesTheSceneAndKeepsWhatWasMarkedToSurvive)
{
    WriteTableScene("level1", false);
    NewActiveGameObject("OldScene");
    GameObject& kept = NewActiveGameObject("Kept");
    AddComponent(kept, kClassID_MeshRenderer, nullptr, nullptr);
    GetSceneManager().KeepAlive(&kept);
    // Kept and already shielded: the load leaves its flag alone.
    GameObject& shielded = NewActiveGameObject("Shielded");
    shielded.ApplyHideFlags(4);
    GetSceneManager().KeepAlive(&shielded);

    ScopedLevelLoadedJournal journal;
    LogCapture log;
    SceneRecord* record = GetSceneManager().LoadScene("level1", "sharedassets2.assets", 2, kSceneLoadSingle);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->loaded);
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Kept", "Shielded", "TableChild", "TableRoot"}));
    EXPECT_EQ(kept.GetHideFlags() & 4, 0);
    EXPECT_EQ(shielded.GetHideFlags() & 4, 4);
    EXPECT_EQ(CountLines(log, "UnloadTime: %f ms\n"), 1);
    EXPECT_EQ(GetSceneManager().loadedLevelIndex, 2);
    std::vector<std::string> heard = LevelLoadedJournal();
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"Kept:2", "TableRoot:2"}));
    ASSERT_EQ(record->roots.size(), 1u);
    Object* root = FindLoadedObject(record->roots[0]);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(static_cast<Component*>(root)->GetGameObjectPtr()->GetObjectName(), "TableRoot");
    DestroyObjectImmediateChecked(&shielded, 0);
}

TEST_F(SceneFileTest, SingleLoadWithNothingToUnloadStillReportsTheUnloadTime)
{
    WriteTableScene("level0", false);
    LogCapture log;
    GetSceneManager().LoadScene("level0", "sharedassets1.assets", 1, kSceneLoadSingle);
    EXPECT_EQ(CountLines(log, "UnloadTime: %f ms\n"), 1);
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"TableChild", "TableRoot"}));
}

TEST_F(SceneFileTest, AdditiveLoadKeepsTheSceneAndLightmapsButSkipsRenderSettings)
{
    WriteTableScene("level1", true);
    GameObject& current = NewActiveGameObject("Current");
    AddComponent(current, kClassID_MeshRenderer, nullptr, nullptr);

    ScopedLevelLoadedJournal journal;
    ScopedManagerCapture managers;
    LogCapture log;
    GetSceneManager().LoadScene("level1", "sharedassets2.assets", 2, kSceneLoadAdditive);
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Current", "TableChild", "TableRoot"}));
    EXPECT_EQ(ManagersWoken(), (std::vector<int>{kClassID_LightmapSettings}));
    EXPECT_TRUE(LevelLoadedJournal().empty());
    EXPECT_EQ(CountLines(log, "UnloadTime: %f ms\n"), 0);
}

TEST_F(SceneFileTest, SingleLoadInstallsBothLevelManagersOfTheFile)
{
    WriteTableScene("level1", true);
    // The manager table as start-up leaves it (the fixture restores it).
    const GameManagerTable& table = GetGameManagerTable();
    InitializeGameManagerClassIDs();
    LogCapture log;
    GetSceneManager().LoadScene("level1", "sharedassets2.assets", 2, kSceneLoadSingle);
    for (int classID : {kClassID_RenderSettings, kClassID_LightmapSettings})
    {
        const int* slot = std::find(table.classIDs, table.classIDs + kGameManagerSlotCount, classID);
        ASSERT_NE(slot, table.classIDs + kGameManagerSlotCount) << classID;
        const Object* manager = table.managers[slot - table.classIDs];
        ASSERT_NE(manager, nullptr) << classID;
        EXPECT_GT(manager->GetInstanceID(), 0) << classID; // read from the file, not made from code
        EXPECT_EQ(CountObjectsOfClass(classID), 1) << classID;
    }
}

TEST_F(SceneFileTest, TexturesWakeThroughTheIdQueueAndGameObjectsWithTheScene)
{
    GameObject& go = NewActiveGameObject("Holder");
    Object* texture = CreateObjectOfClass(kClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
    WriteSceneFile("level0", {&go, go.FindTransform(), texture});

    SceneRecord record(100);
    LoadSceneOperation* op = new LoadSceneOperation(&record, "level0", kSceneLoadAdditive, false);
    LogCapture log;
    op->Perform(); // the loading thread's part, here on the main thread
    // The texture is queued when read and again by the final hand-over; the second copy is dropped.
    ASSERT_EQ(op->GetIDQueue().ByteCount(), 8);
    ASSERT_EQ(op->GetAwakeQueue().GetBucket(AwakeAfterLoadQueue::kSceneObjectBucket).size(), 1u);
    EXPECT_EQ(op->GetAwakeQueue().GetBucket(AwakeAfterLoadQueue::kSceneObjectBucket)[0].classID, kClassID_GameObject);
    EXPECT_EQ(op->GetAwakeQueue().GetBucket(AwakeAfterLoadQueue::kRootTransformBucket).size(), 1u);
    EXPECT_FLOAT_EQ(op->GetProgress(), 0.9f);

    op->SetStatus(PreloadManagerOperation::kPerformed);
    EXPECT_FALSE(op->IntegrateTimeSliced(100)); // drains the id queue: the texture wakes up now
    EXPECT_EQ(op->GetIDQueue().ByteCount(), 0);
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfClass(kClassID_RenderTexture, textures, false);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(static_cast<TextureStandIn*>(textures[0])->awakeModes, (std::vector<int>{3}));
    EXPECT_TRUE(LiveGameObjectNames().empty());

    EXPECT_TRUE(op->IntegrateTimeSliced(100));
    op->IntegrateMainThread();
    EXPECT_TRUE(record.loaded);
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Holder"}));
    EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
    op->Release();
}

TEST_F(SceneFileTest, PreloadDataOfTheSharedAssetsListsWhatTheSceneReadsFirst)
{
    Object* texture = CreateObjectOfClass(kClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
    PreloadData* preload =
        static_cast<PreloadData*>(CreateObjectOfClass(kClassID_PreloadData, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(preload, nullptr);
    preload->m_Assets.push_back(PPtr<Object>(texture));
    {
        ObjectFileBuilder builder(15, false, false);
        builder.AddObject(*preload, 1);
        builder.AddObject(*texture, 2);
        std::string error;
        ASSERT_TRUE(builder.BuildToFile("mem:/sharedassets1.assets", &error)) << error;
        m_Written.push_back("mem:/sharedassets1.assets");
        GetPersistentManager().SetPathRemap("sharedassets1.assets", "mem:/sharedassets1.assets");
    }
    DestroyObjectNow(preload);
    DestroyObjectNow(texture);
    GameObject& go = NewActiveGameObject("Holder");
    WriteSceneFile("level0", {&go, go.FindTransform()});

    SceneRecord record(100);
    record.sharedAssetsPath = "sharedassets1.assets";
    LoadSceneOperation* op = new LoadSceneOperation(&record, "level0", kSceneLoadAdditive, false);
    LogCapture log;
    op->Perform();
    const InstanceID textureID = GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets1.assets", 2);
    EXPECT_EQ(std::vector<InstanceID>(op->GetPreloadList().begin(), op->GetPreloadList().end()),
              std::vector<InstanceID>{textureID});
    op->SetStatus(PreloadManagerOperation::kPerformed);
    while (!op->IntegrateTimeSliced(100))
    {
    }
    op->IntegrateMainThread();
    EXPECT_NE(FindLoadedObject(textureID), nullptr);
    EXPECT_TRUE(op->GetPreloadList().empty());
    op->Release();
}

TEST_F(SceneFileTest, UnloadSceneDestroysTheRootsOfALoadedSceneOnly)
{
    WriteTableScene("level0", false);
    UnloadedHandles().clear();
    EngineEventHooks::Instance().didUnloadScene.Register(&RecordUnloaded);
    LogCapture log;
    SceneRecord* loaded = GetSceneManager().LoadScene("level0", "", 1, kSceneLoadAdditive);
    ASSERT_NE(loaded, nullptr);
    SceneRecord loading(7);
    loading.roots.push_back(loaded->roots[0]);

    EXPECT_TRUE(GetSceneManager().UnloadScene(&loading, true));
    EXPECT_EQ(loading.roots.size(), 1u);
    EXPECT_TRUE(UnloadedHandles().empty());
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"TableChild", "TableRoot"}));

    EXPECT_TRUE(GetSceneManager().UnloadScene(loaded, true));
    EXPECT_TRUE(loaded->roots.empty());
    EXPECT_EQ(UnloadedHandles(), (std::vector<int>{loaded->handle}));
    EXPECT_TRUE(LiveGameObjectNames().empty());
    EngineEventHooks::Instance().didUnloadScene.Unregister(&RecordUnloaded);
}
