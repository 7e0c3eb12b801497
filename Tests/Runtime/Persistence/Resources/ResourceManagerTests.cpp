/*
 * Tests path lookup and dependency preloading in ResourceManager, then the built-in resource
 * table, both against small asset files written for the test. PublishAssets stores each object's
 * path id as its value, so a journal line or a loaded value tells which stored object it came
 * from. BuiltinResourcesTest builds on the same fixture and redirects the default resources path
 * to such a file. Load order is read from AwakeJournal, which the whole process shares, so it has
 * to be emptied before the step under test.
 */
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Tests/Runtime/Persistence/PersistentManagerTestSupport.h"
#include "Tests/Runtime/Persistence/Resources/ResourceTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Keeps the iteration order of the range, so comparing the result checks order as well as
// membership; an empty range gives an empty vector.
std::vector<InstanceID> IDsOf(ResourceManager::Range range)
{
    std::vector<InstanceID> ids;
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.GetInstanceID());
    return ids;
}

ResourceManager_Dependency DependencyOf(InstanceID object, std::initializer_list<InstanceID> dependencies)
{
    ResourceManager_Dependency entry;
    entry.m_Object.SetInstanceID(object);
    for (InstanceID id : dependencies)
        entry.m_Dependencies.push_back(PPtr<Object>(id));
    return entry;
}

class ResourceManagerTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        EnsureResourceTestRuntime();
        PersistentManagerTest::SetUp();
        m_Manager = static_cast<ResourceManager*>(ProduceObject<ResourceManager>(kMemBaseObject, kCreateObjectDefault));
        Object::AssignNewInstanceID(m_Manager);
        // The journal outlives each test, so entries left by an earlier one are dropped here.
        AwakeJournal().clear();
    }
    void TearDown() override
    {
        DestroyObjectNow(m_Manager);
        // Goes by id, not by pointer: a test may have loaded only some of these objects or
        // destroyed them already, and an id without a live object is skipped.
        for (InstanceID id : m_Loaded)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectNow(object);
        PersistentManagerTest::TearDown();
    }
    // Stores the key exactly as given, capitals included; a second equal key adds an entry and
    // does not replace the first.
    void Add(const char* key, InstanceID id) { m_Manager->GetContainer().emplace(key, PPtr<Object>(id)); }

    // A file of stand-in assets {path id, class id}, each storing its path id as its value.
    std::string PublishAssets(const char* name, std::initializer_list<std::pair<int64_t, uint16_t>> objects)
    {
        SerializedFileLayout layout = LayoutOf(objects);
        // Path id 3 is stored as value 3 and shows up as "#3" in the journal. The value has 32
        // bits, so path ids used here must fit in them.
        for (WrittenObject& object : layout.objects)
            object.data = StandInAssetData(static_cast<int32_t>(object.pathID));
        const std::string path = PublishLayout(name, layout);
        // Asking for the id does not load the object, so the journal stays empty until a test
        // loads something.
        for (const auto& object : objects)
            m_Loaded.push_back(pm().GetInstanceIDFromPathAndFileID(path, object.first));
        return path;
    }

    ResourceManager* m_Manager = nullptr;
    // Ids of every object PublishAssets wrote, loaded or not; TearDown destroys those that are
    // live.
    std::vector<InstanceID> m_Loaded;
};

TEST_F(ResourceManagerTest, PathsAreFoundLowercasedAndEqualKeysInStoredOrder)
{
    Add("prefabs/hero", 2);
    // Lookup lowercases the query but not the stored key, so this entry stays out of reach:
    // "Prefabs/Hero" becomes "prefabs/hero" and finds 2 and 6, not 4.
    Add("Prefabs/Hero", 4);
    Add("prefabs/hero", 6);
    Add("prefabs/hero2", 8);
    Add("prefabs", 10);
    struct Case
    {
        const char* path;
        std::vector<InstanceID> found;
    };
    // The whole key must match: a trailing space or a missing last letter finds nothing, and
    // "Prefabs" gives 10 alone, not the entries beneath it.
    const Case cases[] = {
        {"Prefabs/Hero", {2, 6}},
        {"PREFABS/HERO", {2, 6}},
        {"prefabs/hero", {2, 6}},
        {"Prefabs", {10}},
        {"prefabs/hero ", {}},
        {"prefabs/her", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IDsOf(m_Manager->GetPathRange(c.path)), c.found) << c.path;
}

TEST_F(ResourceManagerTest, AStoredManagerReadsBackInFileOrderWithItsDependenciesSorted)
{
    Add("b", 2);
    Add("a", 4);
    Add("a", 6);
    m_Manager->GetContainer().emplace("a", PPtr<Object>(8));
    std::vector<ResourceManager_Dependency> dependencies;
    // Given as 30 then 10, so finding 10 at index 0 after the read shows that entries are ordered
    // by object id and not by insertion.
    dependencies.push_back(DependencyOf(30, {32}));
    dependencies.push_back(DependencyOf(10, {12, 14}));
    m_Manager->SetDependentAssets(dependencies);

    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(*m_Manager, bytes, 0);
    ResourceManager* read =
        static_cast<ResourceManager*>(ProduceObject<ResourceManager>(kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromVector(*read, bytes, 0);
    EXPECT_EQ(IDsOf(read->GetPathRange("A")), (std::vector<InstanceID>{4, 6, 8}));
    EXPECT_EQ(IDsOf(read->GetPathRange("b")), (std::vector<InstanceID>{2}));
    ASSERT_EQ(read->GetDependentAssets().size(), 2u);
    EXPECT_EQ(read->GetDependentAssets()[0].m_Object.GetInstanceID(), 10);
    EXPECT_EQ(read->GetDependentAssets()[0].m_Dependencies.size(), 2u);
    EXPECT_EQ(read->GetDependentAssets()[1].m_Object.GetInstanceID(), 30);
    // This copy was never given an instance id and TearDown does not know of it, so the test frees
    // it itself.
    DeleteObjectMemory(read);
}

TEST_F(ResourceManagerTest, TheStoredFormNamesThePathTableThenTheDependencies)
{
    TypeTree tree;
    GenerateTypeTree(*m_Manager, tree, 0);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.GetTypeName(), "ResourceManager");
    ASSERT_FALSE(root.FirstChild().IsNull());
    EXPECT_STREQ(root.FirstChild().GetName(), "m_Container");
    EXPECT_STREQ(root.FirstChild().NextSibling().GetName(), "m_DependentAssets");
    struct Case
    {
        const char* path;
        const char* type;
    };
    // Each container nests its elements under "Array.data", so the key of a pair is reached as
    // "m_Container.Array.data.first". Renaming a stored field or changing its type fails here.
    const Case cases[] = {
        {"m_Container", "map"},
        {"m_Container.Array", "Array"},
        {"m_Container.Array.data", "pair"},
        {"m_Container.Array.data.first", "string"},
        {"m_Container.Array.data.second", "PPtr<Object>"},
        {"m_DependentAssets", "vector"},
        {"m_DependentAssets.Array.data", "ResourceManager_Dependency"},
        {"m_DependentAssets.Array.data.m_Object", "PPtr<Object>"},
        {"m_DependentAssets.Array.data.m_Dependencies", "vector"},
        {"m_DependentAssets.Array.data.m_Dependencies.Array.data", "PPtr<Object>"},
    };
    for (const Case& c : cases)
    {
        const TypeTreeIterator node = root.FindChildByPath(c.path);
        ASSERT_FALSE(node.IsNull()) << c.path;
        EXPECT_STREQ(node.GetTypeName(), c.type) << c.path;
    }
}

TEST_F(ResourceManagerTest, ScriptsLoadInTheFirstPassAndEveryDependencyOnce)
{
    const std::string path =
        PublishAssets("assets", {{1, kClassID_TextAsset}, {2, kClassID_ScriptAsset}, {3, kClassID_Texture2D}});
    const InstanceID prefab = pm().GetInstanceIDFromPathAndFileID(path, 1);
    const InstanceID script = pm().GetInstanceIDFromPathAndFileID(path, 2);
    const InstanceID texture = pm().GetInstanceIDFromPathAndFileID(path, 3);
    // The prefab needs the texture and the script; the texture needs the same script.
    m_Manager->SetDependentAssets({DependencyOf(texture, {script}), DependencyOf(prefab, {texture, script})});

    // The script is reached twice, directly and through the texture, yet loads once. It also
    // precedes the texture, although the prefab lists the texture first, because scripts go in a
    // pass of their own.
    m_Manager->PreloadDependencies(prefab);
    // "ScriptAsset#2:3" is the object with path id 2, awakened with mode 3.
    EXPECT_EQ(AwakeJournal(), (std::vector<std::string>{"ScriptAsset#2:3", "Texture2D#3:3"}));
    EXPECT_EQ(FindLoadedObject(prefab), nullptr) << "the asset itself is its caller's to load";

    AwakeJournal().clear();
    m_Manager->PreloadDependencies(script);
    EXPECT_TRUE(AwakeJournal().empty()) << "an asset without an entry preloads nothing";
}

TEST_F(ResourceManagerTest, ACycleOfDependenciesEnds)
{
    const std::string path = PublishAssets("cycle", {{1, kClassID_Texture2D}, {2, kClassID_Texture2D}});
    const InstanceID a = pm().GetInstanceIDFromPathAndFileID(path, 1);
    const InstanceID b = pm().GetInstanceIDFromPathAndFileID(path, 2);
    m_Manager->SetDependentAssets({DependencyOf(a, {b}), DependencyOf(b, {a})});
    m_Manager->PreloadDependencies(a);
    // From a the walk meets b, then a again through the entry of b, and ends there. The starting
    // asset is loaded too, after b, because here it is itself listed as a dependency.
    EXPECT_EQ(AwakeJournal(), (std::vector<std::string>{"Texture2D#2:3", "Texture2D#1:3"}));
}

// --- Built-in resources --------------------------------------------------------------------------

class BuiltinResourcesTest : public ResourceManagerTest
{
protected:
    void SetUp() override
    {
        ResourceManagerTest::SetUp();
        const std::string file = PublishAssets("defaults", {{105, kClassID_Shader},
                                                            {10100, kClassID_TextAsset},
                                                            {10102, kClassID_Font},
                                                            {10103, kClassID_Texture2D}});
        // The table asks for its objects under kDefaultResourcesPath; the remap makes those
        // requests read the file just published, so it must be in place before a resource is
        // requested.
        pm().SetPathRemap(kDefaultResourcesPath, file);
    }
};

TEST_F(BuiltinResourcesTest, ResourcesAreFoundByClassAndExactName)
{
    BuiltinResources table;
    table.Initialize();
    // Names compare byte by byte and equal names by class id, so entries that share a name, such
    // as "Arial.ttf", stand together in class order.
    EXPECT_TRUE(std::is_sorted(table.GetEntries().begin(), table.GetEntries().end(),
                               [](const BuiltinResources::Entry& a, const BuiltinResources::Entry& b)
                               {
                                   const int order = std::strcmp(a.name, b.name);
                                   return order != 0 ? order < 0 : a.classID < b.classID;
                               }));
    const InstanceID soft = table.FindInstanceID(kClassID_Texture2D, "Soft.psd");
    EXPECT_NE(soft, 0);
    EXPECT_EQ(FindLoadedObject(soft), nullptr) << "registered, not loaded";
    // The name is matched character by character, so its spacing has to stay as written here.
    EXPECT_NE(table.FindInstanceID(kClassID_Texture2D, "GameSkin/slidert humb hover.png"), 0);

    struct Case
    {
        int classID;
        const char* name;
        int32_t value; // 0: null with the message
    };
    // A found case expects the path id as its value. "Arial.ttf" gives 10102 as a font and 10103
    // as a texture, so the class is part of the key, while "arial.ttf" fails on letter case alone.
    const Case cases[] = {
        {kClassID_Font, "Arial.ttf", 10102},
        {kClassID_Texture2D, "Arial.ttf", 10103},
        {kClassID_Shader, "Internal-Halo.shader", 105},
        {kClassID_Shader, "Arial.ttf", 0},
        {kClassID_Font, "arial.ttf", 0},
        {kClassID_Shader, "UI/UI-Default.shader", 0},
        {kClassID_Material, "Arial.ttf", 0}, // listed, but the file holds another class there
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the message of one failure from satisfying the check
        // of the next.
        LogCapture log;
        Object* object = table.GetResource(c.classID, c.name);
        const std::string message =
            std::string("The resource ") + c.name + " could not be loaded from the resource file!";
        if (c.value == 0)
        {
            EXPECT_EQ(object, nullptr) << c.name;
            EXPECT_NE(log.All().find(message), std::string::npos) << c.name;
            continue;
        }
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->GetClassID(), c.classID);
        EXPECT_EQ(static_cast<StandInAsset*>(object)->value, c.value);
        EXPECT_EQ(table.GetResource(c.classID, c.name), object) << "loaded once";
        EXPECT_TRUE(log.All().empty()) << log.All();
    }

    // Taken before DestroyResources, which empties the entries and with them the way to look the
    // id up.
    const InstanceID font = table.FindInstanceID(kClassID_Font, "Arial.ttf");
    table.DestroyResources();
    EXPECT_EQ(FindLoadedObject(font), nullptr);
    EXPECT_TRUE(table.GetEntries().empty());
}

TEST_F(BuiltinResourcesTest, BeforeTheTableIsBuiltOnlyEarlyNamesAreAskedFor)
{
    BuiltinResources table;
    struct Case
    {
        int classID;
        const char* name;
        bool reported;
    };
    // Initialize is not called, so all four requests return null and only the log differs: the
    // font is answered silently, the others report a failed load.
    const Case cases[] = {
        {kClassID_Font, "Arial.ttf", false},
        {kClassID_Shader, "Internal-Halo.shader", true},
        {kClassID_Shader, "UI/UI-Default.shader", true},
        {kClassID_Texture2D, "Soft.psd", true},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(table.GetResource(c.classID, c.name), nullptr) << c.name;
        EXPECT_EQ(log.All().find("could not be loaded") != std::string::npos, c.reported) << c.name;
    }
    // Nothing was loaded, even though the remapped file holds both the font and the halo shader.
    EXPECT_TRUE(AwakeJournal().empty());
}

// Works on the global table without the fixture. The first checks need a table that is not yet
// initialised; the clean-up at the end brings that state back, so the test can run again in the
// same process.
TEST(BuiltinResourcesHooks, TheTableExistsAfterStartUpAndIsInitialisedByTheGraphicsStartUp)
{
    EnsureResourceTestRuntime();
    ASSERT_NE(GetBuiltinResources(), nullptr);
    EXPECT_FALSE(AreBuiltinResourcesInitialized());
    CreateBuiltinResources(); // a fresh table, as the hook makes it
    EXPECT_FALSE(GetBuiltinResources()->IsReady());
    InitializeBuiltinResources();
    EXPECT_TRUE(AreBuiltinResourcesInitialized());
    EXPECT_TRUE(GetBuiltinResources()->IsReady());
    EXPECT_EQ(GetBuiltinResources()->GetResourcePath(), kDefaultResourcesPath);
    // Empties the table but keeps the object, which is still dereferenced below.
    CleanupBuiltinResources();
    EXPECT_FALSE(AreBuiltinResourcesInitialized());
    EXPECT_TRUE(GetBuiltinResources()->GetEntries().empty());
}
} // namespace
