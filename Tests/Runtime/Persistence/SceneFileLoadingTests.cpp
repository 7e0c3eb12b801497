#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/AssetBundle.h"
#include "Runtime/Persistence/WebStreams/WebStream.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Tests/Runtime/Persistence/ComponentStandIns.h"
#include "Tests/Runtime/Persistence/LoadingStandIns.h"
#include "Tests/Runtime/Persistence/SceneTestSupport.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/WebStreamWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
        WriteObjectsAsIs(name, objects);
        if (::testing::Test::HasFatalFailure())
            return;
        DestroyWrittenObjects(objects);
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

    // Writes the objects as the data file `name`, leaving them alive and as they are.
    void WriteObjectsAsIs(const std::string& name, const std::vector<Object*>& objects)
    {
        ObjectFileBuilder builder(15, false, false);
        for (Object* object : objects)
            builder.AddObject(*object);
        WriteBuilt(name, builder);
    }

    // Writes what the builder holds as the data file `name`.
    void WriteBuilt(const std::string& name, ObjectFileBuilder& builder)
    {
        const std::string path = "mem:/" + name;
        std::string error;
        ASSERT_TRUE(builder.BuildToFile(path, &error)) << error;
        m_Written.push_back(path);
        GetPersistentManager().SetPathRemap(name, path);
    }

    // Loads the data file `name` as an additive scene, which must report that its game object
    // `owner` dropped `dropped` component entries.
    void LoadReportingDroppedComponents(const std::string& name, const char* owner, int dropped)
    {
        LogCapture log;
        ASSERT_NE(GetSceneManager().LoadScene(name, "", 1, kSceneLoadAdditive), nullptr);
        const std::string message = std::string("Game object '") + owner + "': " + std::to_string(dropped) +
                                    " component entries read from the file were missing or owned elsewhere and "
                                    "were dropped.";
        EXPECT_NE(log.All().find(message), std::string::npos) << log.All();
    }
};

// A game object with a transform, made without any walk over a hierarchy.
GameObject& NewBareGameObject(const char* name)
{
    GameObject* go =
        static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    Transform* transform =
        static_cast<Transform*>(CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    transform->ResetToDefaults();
    go->SetObjectName(name);
    go->AppendComponentNoNotify(transform);
    return *go;
}

Transform& TransformOf(GameObject& go)
{
    return *static_cast<Transform*>(go.FindTransform());
}

GameObject* FindLiveGameObject(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClass(kClassID_GameObject, objects, false);
    for (Object* object : objects)
        if (std::strcmp(object->GetObjectName(), name) == 0)
            return static_cast<GameObject*>(object);
    return nullptr;
}
} // namespace

TEST_F(SceneFileTest, SingleLoadReplacesTheSceneAndKeepsWhatWasMarkedToSurvive)
{
    WriteTableScene("level1", false);
    NewActiveGameObject("OldScene");
    GameObject& kept = NewActiveGameObject("Kept");
    AddComponent(kept, kClassID_MeshRenderer, nullptr, nullptr);
    // What lies below a kept object stays with it.
    GameObject& keptChild = NewActiveGameObject("KeptChild", static_cast<Transform*>(kept.FindTransform()));
    NewActiveGameObject("KeptGrandchild", static_cast<Transform*>(keptChild.FindTransform()));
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
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Kept", "KeptChild", "KeptGrandchild", "Shielded",
                                                               "TableChild", "TableRoot"}));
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

// The preload data lists what the scene reads first; the asset bundles it names bring in the
// preload ranges of the assets they hold.
TEST_F(SceneFileTest, PreloadDataOfTheSharedAssetsListsWhatTheSceneReadsFirst)
{
    Object* texture = CreateObjectOfClass(kClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
    Object* second = CreateObjectOfClass(kClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
    PreloadData* preload =
        static_cast<PreloadData*>(CreateObjectOfClass(kClassID_PreloadData, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(preload, nullptr);
    preload->m_Assets.push_back(PPtr<Object>(texture));
    preload->m_Dependencies.push_back("felt");
    {
        ObjectFileBuilder builder(15, false, false);
        builder.AddObject(*preload, 1);
        builder.AddObject(*texture, 2);
        builder.AddObject(*second, 3);
        std::string error;
        ASSERT_TRUE(builder.BuildToFile("mem:/sharedassets1.assets", &error)) << error;
        m_Written.push_back("mem:/sharedassets1.assets");
        GetPersistentManager().SetPathRemap("sharedassets1.assets", "mem:/sharedassets1.assets");
    }
    DestroyObjectNow(preload);
    DestroyObjectNow(texture);
    DestroyObjectNow(second);
    GameObject& go = NewActiveGameObject("Holder");
    WriteSceneFile("level0", {&go, go.FindTransform()});
    const InstanceID textureID = GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets1.assets", 2);
    const InstanceID secondID = GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets1.assets", 3);
    AssetBundleRecord felt;
    felt.path = "CAB-felt";
    felt.container = {{"felt", textureID, 0, 1}};
    felt.preloadTable = {secondID};
    GetAssetBundleManager().AddBundle("felt", &felt);

    SceneRecord record(100);
    record.sharedAssetsPath = "sharedassets1.assets";
    LoadSceneOperation* op = new LoadSceneOperation(&record, "level0", kSceneLoadAdditive, false);
    LogCapture log;
    op->Perform();
    EXPECT_EQ(std::vector<InstanceID>(op->GetPreloadList().begin(), op->GetPreloadList().end()),
              (std::vector<InstanceID>{textureID, secondID}));
    GetAssetBundleManager().RemoveBundle("felt");
    op->SetStatus(PreloadManagerOperation::kPerformed);
    while (!op->IntegrateTimeSliced(100))
    {
    }
    op->IntegrateMainThread();
    EXPECT_NE(FindLoadedObject(textureID), nullptr);
    EXPECT_NE(FindLoadedObject(secondID), nullptr);
    EXPECT_TRUE(op->GetPreloadList().empty());
    op->Release();
}

// A bundle's archive as a web stream downloads it: its first file holds the bundle object and two
// assets, its second the scene "Table". Once opened, the scene loads by its name and the bundle's
// container and main asset name the two assets; unloading takes the bundle out of the manager.
TEST_F(SceneFileTest, AnOpenedBundleLoadsItsSceneByNameAndNamesItsAssets)
{
    Object* cards = CreateObjectOfClass(kClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
    Object* felt = CreateObjectOfClass(kClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
    auto* bundle = static_cast<AssetBundle*>(CreateObjectOfClass(kClassID_AssetBundle, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(bundle, nullptr);
    bundle->m_PreloadTable = {PPtr<Object>(cards), PPtr<Object>(felt)};
    bundle->m_Container = {{"cards", {0, 1, PPtr<Object>(cards)}}, {"felt", {1, 1, PPtr<Object>(felt)}}};
    bundle->m_MainAsset = {0, 1, PPtr<Object>(felt)};
    std::vector<WebStreamFile> files(2);
    files[0].name = "CAB-cards";
    files[1].name = "BuildPlayer-Table";
    {
        ObjectFileBuilder builder(15, false, false);
        builder.AddObject(*bundle, 1);
        builder.AddObject(*cards, 2);
        builder.AddObject(*felt, 3);
        std::string error;
        files[0].bytes = builder.Build(&error);
        ASSERT_FALSE(files[0].bytes.empty()) << error;
    }
    DestroyObjectNow(bundle);
    DestroyObjectNow(cards);
    DestroyObjectNow(felt);
    {
        GameObject& root = NewActiveGameObject("BundledRoot");
        ObjectFileBuilder builder(15, false, false);
        builder.AddObject(root);
        builder.AddObject(*root.FindTransform());
        std::string error;
        files[1].bytes = builder.Build(&error);
        ASSERT_FALSE(files[1].bytes.empty()) << error;
        DestroyWrittenObjects({&root, root.FindTransform()});
    }
    const std::vector<uint8_t> archive = WriteWebStream(files, WebStreamOptions());
    WebStream* stream = WebStream::Create(nullptr, Hash128(), 0);
    stream->Retain();
    stream->Feed(archive.data(), int32_t(archive.size()), true);
    stream->WaitForThread();
    ASSERT_FALSE(stream->HasError()) << stream->GetError();

    AssetBundle* opened = OpenAssetBundle("cards", stream->GetDirectory(), {"CAB-cards", "BuildPlayer-Table"});
    ASSERT_NE(opened, nullptr);
    const AssetBundleManager::Entry* entry = GetAssetBundleManager().FindBundle("cards");
    ASSERT_NE(entry, nullptr);
    const AssetBundleRecord& record = *entry->bundle;
    EXPECT_EQ(record.scenes, std::vector<std::string>{"Table"});
    ASSERT_EQ(record.container.size(), 2u);
    PersistentManager& pm = GetPersistentManager();
    const InstanceID cardsID = pm.GetInstanceIDFromPathAndFileID("archive:/CAB-cards/CAB-cards", 2);
    const InstanceID feltID = pm.GetInstanceIDFromPathAndFileID("archive:/CAB-cards/CAB-cards", 3);
    EXPECT_EQ(record.container[0].asset, cardsID);
    EXPECT_EQ(record.container[1].asset, feltID);
    EXPECT_EQ(record.mainAsset, feltID);
    EXPECT_EQ(record.preloadTable, (std::vector<InstanceID>{cardsID, feltID}));
    EXPECT_NE(DereferenceObjectID(cardsID), nullptr);
    EXPECT_NE(DereferenceObjectID(feltID), nullptr);

    std::string path, sharedAssets;
    int buildIndex = 0;
    ASSERT_TRUE(GetSceneManager().ResolveScene("Table", -1, path, sharedAssets, buildIndex));
    EXPECT_EQ(path, "archive:/CAB-cards/BuildPlayer-Table");
    LogCapture log;
    ASSERT_NE(GetSceneManager().LoadScene(path, sharedAssets, buildIndex, kSceneLoadAdditive), nullptr);
    EXPECT_EQ(LiveGameObjectNames(), std::vector<std::string>{"BundledRoot"});

    UnloadAssetBundle(opened);
    EXPECT_EQ(GetAssetBundleManager().FindBundle("cards"), nullptr);
    GetSceneManager().currentBundleScene.clear();
    stream->Release();
}

// An archive that cannot be a bundle is refused with its reason, and nothing is registered.
TEST_F(SceneFileTest, AnArchiveThatIsNoBundleIsRefused)
{
    std::vector<WebStreamFile> files(2);
    files[0].name = "CAB-damaged";
    files[0].bytes = std::vector<uint8_t>(64, 0x5a);
    files[1].name = "CAB-empty";
    {
        // A sound serialized file that holds no bundle object.
        Object* texture = CreateObjectOfClass(kClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
        ObjectFileBuilder builder(15, false, false);
        builder.AddObject(*texture, 1);
        std::string error;
        files[1].bytes = builder.Build(&error);
        ASSERT_FALSE(files[1].bytes.empty()) << error;
        DestroyObjectNow(texture);
    }
    WebStreamOptions options;
    options.compressed = false;
    WebStream* stream = WebStream::Create(nullptr, Hash128(), 0);
    stream->Retain();
    const std::vector<uint8_t> archive = WriteWebStream(files, options);
    stream->Feed(archive.data(), int32_t(archive.size()), true);
    stream->WaitForThread();
    ASSERT_FALSE(stream->HasError()) << stream->GetError();

    struct Case
    {
        const char* what;
        std::vector<std::string> files;
        const char* message;
    };
    const Case cases[] = {
        {"no file", {}, "The asset bundle 'broken' holds no file."},
        {"a first file that names no archive", {"level0"}, "has a first file 'level0' that names no archive"},
        {"a damaged first file", {"CAB-damaged"}, "The asset bundle 'broken' holds no bundle object in 'CAB-damaged'."},
        {"a first file without the bundle object", {"CAB-empty"},
         "The asset bundle 'broken' holds no bundle object in 'CAB-empty'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(OpenAssetBundle("broken", stream->GetDirectory(), c.files), nullptr);
        EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
        EXPECT_EQ(GetAssetBundleManager().FindBundle("broken"), nullptr);
    }

    // A name already registered is refused before anything of the archive is opened.
    AssetBundleRecord other{"CAB-other", {}};
    GetAssetBundleManager().AddBundle("taken", &other);
    LogCapture log;
    EXPECT_EQ(OpenAssetBundle("taken", stream->GetDirectory(), {"CAB-empty"}), nullptr);
    EXPECT_NE(log.All().find("another asset bundle with the same name is already loaded"), std::string::npos)
        << log.All();
    EXPECT_EQ(GetAssetBundleManager().FindBundle("taken")->bundle, &other);
    GetAssetBundleManager().RemoveBundle("taken");
    stream->Release();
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

// A shared-assets file that is there but cannot be read is a damaged build, not a scene without
// shared assets: the load says so instead of reading nothing from it.
TEST_F(SceneFileTest, ASharedAssetsFileThatCannotBeReadIsReported)
{
    std::vector<uint8_t> good;
    {
        Object* texture = CreateObjectOfClass(kClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
        ObjectFileBuilder builder(15, false, false);
        builder.AddObject(*texture, 2);
        std::string error;
        good = builder.Build(&error);
        ASSERT_FALSE(good.empty()) << error;
        DestroyObjectNow(texture);
    }
    // The 20-byte header: metadata size, file size, version and data offset (big-endian), then
    // the byte order at 16.
    std::vector<uint8_t> newer = good;
    newer[11] = 16;
    std::vector<uint8_t> byteOrder = good;
    byteOrder[16] = 2;
    std::vector<uint8_t> noise(512);
    uint32_t seed = 7;
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    noise[8] = noise[9] = noise[10] = 0; // a version this engine reads, so the rest is judged
    noise[11] = 9;
    const std::string unknown = "Unknown error occurred while loading '%s'.";
    const std::string version =
        "Failed to load '%s' because its serialized file version is higher than what this version of Olvex supports.";
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const std::string& message;
    } cases[] = {
        {"random bytes", noise, unknown},
        {"empty", {}, unknown},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), unknown},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20), unknown},
        {"newer version", newer, version},
        {"unknown byte order", byteOrder, unknown},
    };
    WriteTableScene("level0", false);
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string name = "sharedassets" + std::to_string(++index) + ".assets";
        const std::string path = "mem:/" + name;
        void* copy = malloc(c.bytes.empty() ? 1 : c.bytes.size());
        if (!c.bytes.empty())
            memcpy(copy, c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(m_Memory->AddFileFromMemory(path, copy, c.bytes.size(), true)) << c.name;
        m_Written.push_back(path);
        GetPersistentManager().SetPathRemap(name, path);

        LogCapture log;
        GetSceneManager().LoadScene("level0", name, 1, kSceneLoadAdditive);
        std::string expected = c.message;
        expected.replace(expected.find("%s"), 2, name);
        EXPECT_NE(log.All().find(expected), std::string::npos) << c.name << ": " << log.All();
        DestroySceneGameObjects();
    }
}

// Two transforms that each name the other as father and child, read from a scene file: the load
// cuts the loop with a message instead of walking it forever, and the scene activates.
TEST_F(SceneFileTest, TransformsThatAreEachOthersFatherAreCutLooseOnLoad)
{
    GameObject& a = NewBareGameObject("LoopA");
    GameObject& b = NewBareGameObject("LoopB");
    a.Activate();
    b.Activate();
    TransformOf(a).LinkChild(&TransformOf(b));
    TransformOf(b).LinkChild(&TransformOf(a));
    ASSERT_EQ(TransformOf(a).GetParent(), &TransformOf(b));
    ASSERT_EQ(TransformOf(b).GetParent(), &TransformOf(a));
    WriteObjectsAsIs("level0", {&a, &TransformOf(a), &b, &TransformOf(b)});
    TransformOf(a).RemoveFromParent(false); // a plain tree again, so the originals can go
    DestroyObjectImmediateChecked(&a, 0);

    LogCapture log;
    ASSERT_NE(GetSceneManager().LoadScene("level0", "", 1, kSceneLoadAdditive), nullptr);
    EXPECT_NE(log.All().find("The transform's fathers read from the file form a loop: it becomes a root."),
              std::string::npos)
        << log.All();
    GameObject* loadedA = FindLiveGameObject("LoopA");
    GameObject* loadedB = FindLiveGameObject("LoopB");
    ASSERT_NE(loadedA, nullptr);
    ASSERT_NE(loadedB, nullptr);
    // One of the two became the root of the other.
    Transform* root = TransformOf(*loadedA).GetParent() == nullptr ? &TransformOf(*loadedA) : &TransformOf(*loadedB);
    Transform* child = root == &TransformOf(*loadedA) ? &TransformOf(*loadedB) : &TransformOf(*loadedA);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent(), root);
    EXPECT_EQ(root->GetChildrenCount(), 1);
    EXPECT_EQ(child->GetChildrenCount(), 0);
    EXPECT_TRUE(root->CheckHierarchyConsistency());
    EXPECT_TRUE(loadedA->IsActiveInHierarchy());
    EXPECT_TRUE(loadedB->IsActiveInHierarchy());
}

// A file that stores a game object where a transform belongs (as the father of a transform and
// as its owner's transform) loads it as no transform: the loading thread must not take the
// object for one, whichever way it answers the reference.
TEST_F(SceneFileTest, AGameObjectStoredWhereATransformBelongsReadsAsNone)
{
    GameObject& owner = NewBareGameObject("Owner");
    GameObject& stray = NewBareGameObject("Stray");
    TransformOf(owner).LinkChild(&TransformOf(stray));
    {
        ObjectFileBuilder builder(15, false, false);
        for (Object* object : std::vector<Object*>{&owner, &stray, &TransformOf(stray)})
            builder.AddObject(*object);
        // References to the owner's transform name the stray game object of the same file.
        builder.MapExternalObject(TransformOf(owner).GetInstanceID(), 0, builder.PathIDOf(stray.GetInstanceID()));
        WriteBuilt("level0", builder);
    }
    DestroyObjectImmediateChecked(&owner, 0); // the stray game object goes with it

    LoadReportingDroppedComponents("level0", "Owner", 1);
    GameObject* loadedOwner = FindLiveGameObject("Owner");
    ASSERT_NE(loadedOwner, nullptr);
    EXPECT_EQ(loadedOwner->GetComponentCount(), 0);
    GameObject* loadedStray = FindLiveGameObject("Stray");
    ASSERT_NE(loadedStray, nullptr);
    ASSERT_EQ(loadedStray->GetComponentCount(), 1);
    Transform& strayTransform = TransformOf(*loadedStray);
    EXPECT_EQ(strayTransform.GetParent(), nullptr);
    EXPECT_EQ(strayTransform.GetGameObjectPtr(), loadedStray);
    EXPECT_TRUE(strayTransform.CheckHierarchyConsistency());
}

// A game object whose stored component list names a component of a file that is not there and
// a component that names another game object as its owner keeps only its own components.
TEST_F(SceneFileTest, AGameObjectReadWithForeignOrMissingComponentsKeepsItsOwn)
{
    GameObject& holder = NewActiveGameObject("Holder");
    GameObject& owner = NewActiveGameObject("Owner");
    Component* renderer = AddComponent(owner, kClassID_MeshRenderer, nullptr, nullptr);
    Component* elsewhere = AddComponent(owner, kClassID_AudioSource, nullptr, nullptr);
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(elsewhere, nullptr);
    // The holder lists the owner's renderer, and a renderer stored in a file the build lacks.
    holder.AppendComponentNoNotify(renderer);
    renderer->SetGameObjectInternal(&owner);
    holder.AppendComponentNoNotify(elsewhere);
    elsewhere->SetGameObjectInternal(&owner);
    {
        ObjectFileBuilder builder(15, false, false);
        for (Object* object : std::vector<Object*>{&holder, holder.FindTransform(), &owner, owner.FindTransform(),
                                                   renderer})
            builder.AddObject(*object);
        const int32_t missingFile = builder.AddExternalFile("missing.assets");
        builder.MapExternalObject(elsewhere->GetInstanceID(), missingFile, 9);
        WriteBuilt("level0", builder);
    }
    holder.RemoveComponentAtIndex(2);
    holder.RemoveComponentAtIndex(1);
    renderer->SetGameObjectInternal(&owner);
    elsewhere->SetGameObjectInternal(&owner);
    DestroyObjectImmediateChecked(&holder, 0);
    DestroyObjectImmediateChecked(&owner, 0);

    LoadReportingDroppedComponents("level0", "Holder", 2);
    GameObject* loadedHolder = FindLiveGameObject("Holder");
    GameObject* loadedOwner = FindLiveGameObject("Owner");
    ASSERT_NE(loadedHolder, nullptr);
    ASSERT_NE(loadedOwner, nullptr);
    ASSERT_EQ(loadedHolder->GetComponentCount(), 1);
    EXPECT_EQ(loadedHolder->GetComponentClassIDAtIndex(0), kClassID_Transform);
    ASSERT_EQ(loadedOwner->GetComponentCount(), 2);
    EXPECT_EQ(loadedOwner->GetComponentAtIndex(1)->GetGameObjectPtr(), loadedOwner);
}

// A file decides how deep its hierarchy is: a chain of 100,000 game objects loads, activates,
// announces changes, answers the tree check and is destroyed without running out of stack.
TEST_F(SceneFileTest, AHundredThousandDeepChainLoadsWalksAndDestroys)
{
    constexpr int kDepth = 100000;
    std::vector<Object*> objects;
    objects.reserve(2 * kDepth);
    Transform* father = nullptr;
    for (int i = 0; i < kDepth; ++i)
    {
        GameObject& go = NewBareGameObject(i == 0 ? "ChainRoot" : i == kDepth - 1 ? "ChainLeaf" : "Link");
        go.Activate();
        if (father != nullptr)
            father->LinkChild(&TransformOf(go));
        father = &TransformOf(go);
        objects.push_back(&go);
        objects.push_back(father);
    }
    WriteObjectsAsIs("level0", objects);
    const InstanceID originalLeaf = objects.back()->GetInstanceID();
    DestroyObjectImmediateChecked(objects[0], 0);
    EXPECT_EQ(FindLoadedObject(originalLeaf), nullptr);

    LogCapture log;
    ASSERT_NE(GetSceneManager().LoadScene("level0", "", 1, kSceneLoadAdditive), nullptr);
    GameObject* root = FindLiveGameObject("ChainRoot");
    GameObject* leaf = FindLiveGameObject("ChainLeaf");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(TransformOf(*leaf).GetDepth(), kDepth - 1);
    EXPECT_TRUE(leaf->IsActiveInHierarchy());
    EXPECT_TRUE(TransformOf(*root).CheckHierarchyConsistency());

    // Moving the root announces the change down the chain; the leaf's world position follows.
    TransformOf(*root).SetLocalPosition(Vector3f{1.0f, 2.0f, 3.0f});
    EXPECT_FLOAT_EQ(TransformOf(*leaf).GetLocalToWorldMatrix().Get(1, 3), 2.0f);
    EXPECT_FLOAT_EQ(TransformOf(*leaf).GetWorldPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(TransformOf(*leaf).InverseTransformPoint(Vector3f{1.0f, 2.0f, 3.0f}).x, 0.0f);
    // Deactivating and activating walks the whole chain.
    root->SetActive(false);
    EXPECT_FALSE(leaf->IsActiveInHierarchy());
    root->SetActive(true);
    EXPECT_TRUE(leaf->IsActiveInHierarchy());
    // The message before a change of father reaches the whole chain; the caches are invalidated
    // down to the leaf.
    TransformOf(*root).SendBeforeParentChangedToHierarchy();
    TransformOf(*leaf).GetLocalToWorldMatrix();
    TransformOf(*root).InvalidateHierarchyCaches();
    EXPECT_FALSE(TransformOf(*leaf).IsCacheValid());

    DestroyObjectImmediateChecked(root, 0);
    EXPECT_EQ(FindLiveGameObject("ChainLeaf"), nullptr);
}
