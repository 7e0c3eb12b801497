// Damaged data files of a build, found before they are read: the check of the whole build (every
// scene's file, its shared assets when there, and every file those name, however deep) names the
// first file that is missing, damaged or too new, and leaves nothing open; and a scene load asked
// for a damaged scene or shared-assets file is refused with the file named, the loaded scene kept.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Tests/Runtime/Persistence/ComponentStandIns.h"
#include "Tests/Runtime/Persistence/PersistentManagerTestSupport.h"
#include "Tests/Runtime/Persistence/SceneTestSupport.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
// How a file of the data folder is damaged.
enum class Damage
{
    kRemoved,
    kTruncated,     // the second half cut off
    kHeaderFlipped, // the metadata and file sizes of the 20-byte header inverted
    kTableFlipped,  // the object count inverted
    kNewer,         // a format version above the one this build reads
};
const char* NameOf(Damage damage)
{
    switch (damage)
    {
    case Damage::kRemoved: return "removed";
    case Damage::kTruncated: return "truncated";
    case Damage::kHeaderFlipped: return "header flipped";
    case Damage::kTableFlipped: return "object table flipped";
    case Damage::kNewer: return "newer";
    }
    return "?";
}

// The bytes of a sound file after the damage (kRemoved: not asked for).
std::vector<uint8_t> Damaged(std::vector<uint8_t> bytes, const SerializedFilePlacement& placement, Damage damage)
{
    switch (damage)
    {
    case Damage::kTruncated: bytes.resize(bytes.size() / 2); break;
    case Damage::kHeaderFlipped:
        for (size_t i = 0; i < 8; ++i)
            bytes[i] ^= 0xFF;
        break;
    case Damage::kTableFlipped:
        for (size_t i = 0; i < 4; ++i)
            bytes[placement.objectTableStart + i] ^= 0xFF;
        break;
    case Damage::kNewer: bytes[11] = 16; break; // the version word's low byte (big-endian at 8)
    case Damage::kRemoved: break;
    }
    return bytes;
}

UnreadableDataFile::Kind KindAfter(Damage damage)
{
    switch (damage)
    {
    case Damage::kRemoved: return UnreadableDataFile::kMissing;
    case Damage::kNewer: return UnreadableDataFile::kNewerVersion;
    default: return UnreadableDataFile::kDamaged;
    }
}

// The build of the fixture's three scenes: "mainData" names "fonts.assets" and the shared assets of
// scene 0; "level0" names "resources.assets", which names "deep.assets"; "level1" has no shared
// assets. Each file holds one object.
const std::map<std::string, std::vector<std::string>> kBuild = {
    {"mainData", {"fonts.assets", "sharedassets0.assets"}},
    {"sharedassets0.assets", {}},
    {"fonts.assets", {}},
    {"level0", {"resources.assets"}},
    {"sharedassets1.assets", {}},
    {"resources.assets", {"deep.assets"}},
    {"deep.assets", {}},
    {"level1", {}},
};

class DamagedDataFileTest : public SceneLoadingTest
{
protected:
    // Writes the build, with `damaged` damaged (none when empty); every file is read through a remap
    // of its name, as the data folder's files are.
    void WriteBuild(const std::string& damaged = std::string(), Damage damage = Damage::kRemoved)
    {
        for (const auto& [name, named] : kBuild)
        {
            SerializedFileLayout layout = LayoutOf({{1, kClassID_GameObject}});
            for (const std::string& other : named)
                layout.externals.push_back(ExternalTo(other));
            SerializedFilePlacement placement;
            std::string error;
            std::vector<uint8_t> bytes = WriteSerializedFile(layout, &error, &placement);
            ASSERT_TRUE(error.empty()) << error;
            const std::string path = "mem:/" + name;
            GetPersistentManager().SetPathRemap(name, path);
            if (name == damaged && damage == Damage::kRemoved)
                continue;
            if (name == damaged)
                bytes = Damaged(bytes, placement, damage);
            void* copy = malloc(bytes.empty() ? 1 : bytes.size());
            memcpy(copy, bytes.data(), bytes.size());
            ASSERT_TRUE(m_Memory->AddFileFromMemory(path, copy, bytes.size(), true)) << name;
            m_Written.push_back(path);
        }
    }
};

TEST_F(DamagedDataFileTest, TheBuildCheckNamesTheDamagedFileWhereverTheBuildNamesIt)
{
    {
        WriteBuild();
        const UnreadableDataFile none = FindUnreadableBuildFile();
        EXPECT_EQ(none.kind, UnreadableDataFile::kNone) << none.message;
        // The check leaves no file open: a load reads each as it is when it comes.
        for (const auto& entry : kBuild)
            EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(entry.first)) << entry.first;
    }
    const Damage damages[] = {Damage::kRemoved, Damage::kTruncated, Damage::kHeaderFlipped, Damage::kTableFlipped,
                              Damage::kNewer};
    for (const auto& entry : kBuild)
        for (Damage damage : damages)
        {
            const std::string& name = entry.first;
            SCOPED_TRACE(name + " " + NameOf(damage));
            for (const std::string& path : m_Written)
                FilePathEntry(path).Delete(false);
            m_Written.clear();
            WriteBuild(name, damage);
            const UnreadableDataFile found = FindUnreadableBuildFile();
            // A scene's own shared assets may be absent; any file the build names may not.
            if (name == "sharedassets1.assets" && damage == Damage::kRemoved)
            {
                EXPECT_EQ(found.kind, UnreadableDataFile::kNone) << found.message;
                continue;
            }
            EXPECT_EQ(found.kind, KindAfter(damage)) << found.message;
            EXPECT_EQ(found.path, name);
            EXPECT_NE(found.message.find("'" + name + "'"), std::string::npos) << found.message;
            EXPECT_NE(found.PlayerText().find("The data file '" + name + "' is "), std::string::npos)
                << found.PlayerText();
            for (const auto& other : kBuild)
                EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(other.first)) << other.first;
        }
}

TEST_F(DamagedDataFileTest, AFileOpenBeforeTheCheckStaysOpen)
{
    WriteBuild();
    std::vector<int64_t> ids;
    GetPersistentManager().GetAllFileIDs("fonts.assets", ids);
    ASSERT_TRUE(GetPersistentManager().IsStreamLoaded("fonts.assets"));
    EXPECT_FALSE(FindUnreadableBuildFile());
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("fonts.assets"));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("mainData"));
}

class DamagedSceneLoadTest : public SceneLoadingTest
{
protected:
    // A scene file of one active game object named `objectName`, read through a remap of `name`.
    void WriteScene(const std::string& name, const char* objectName, Damage damage, bool damaged)
    {
        GameObject& go = NewActiveGameObject(objectName);
        ObjectFileBuilder builder(15, false, false);
        builder.AddObject(go);
        builder.AddObject(*go.FindTransform());
        std::string error;
        std::vector<uint8_t> bytes = builder.Build(&error);
        ASSERT_FALSE(bytes.empty()) << error;
        DestroyObjectImmediateChecked(&go, 0);
        const std::string path = "mem:/" + name;
        GetPersistentManager().SetPathRemap(name, path);
        if (damaged && damage == Damage::kRemoved)
            return;
        if (damaged)
            bytes = Damaged(bytes, SerializedFilePlacement{}, damage);
        void* copy = malloc(bytes.size());
        memcpy(copy, bytes.data(), bytes.size());
        ASSERT_TRUE(m_Memory->AddFileFromMemory(path, copy, bytes.size(), true)) << name;
        m_Written.push_back(path);
    }
};

TEST_F(DamagedSceneLoadTest, ALoadOfADamagedSceneOrSharedAssetsFileIsRefusedAndTheSceneStays)
{
    WriteScene("level0", "Loaded", Damage::kRemoved, false);
    ASSERT_NE(GetSceneManager().LoadScene("level0", "", 1, kSceneLoadSingle), nullptr);
    ASSERT_EQ(LiveGameObjectNames(), std::vector<std::string>{"Loaded"});

    struct Case
    {
        const char* file; // the damaged one: the scene's own file or its shared assets
        Damage damage;
    };
    const Case cases[] = {
        {"level1", Damage::kRemoved},       {"level1", Damage::kTruncated},
        {"level1", Damage::kHeaderFlipped}, {"level1", Damage::kNewer},
        {"sharedassets2.assets", Damage::kTruncated}, {"sharedassets2.assets", Damage::kHeaderFlipped},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + NameOf(c.damage));
        for (const std::string& path : m_Written)
            if (path != "mem:/level0")
                FilePathEntry(path).Delete(false);
        WriteScene("level1", "Next", c.damage, std::string(c.file) == "level1");
        WriteScene("sharedassets2.assets", "Shared", c.damage, std::string(c.file) == "sharedassets2.assets");
        if (HasFatalFailure())
            return;
        LogCapture log;
        SceneRecord* record = nullptr;
        EXPECT_EQ(GetSceneManager().LoadSceneAsync("level1", "sharedassets2.assets", 2, kSceneLoadSingle, true, &record),
                  nullptr);
        EXPECT_EQ(record, nullptr);
        EXPECT_NE(log.All().find(std::string("'") + c.file + "'"), std::string::npos) << log.All();
        GetPreloadManager()->WaitForAllOperations();
        EXPECT_EQ(LiveGameObjectNames(), std::vector<std::string>{"Loaded"});
    }
    // Sound again, the same request loads.
    for (const std::string& path : m_Written)
        if (path != "mem:/level0")
            FilePathEntry(path).Delete(false);
    WriteScene("level1", "Next", Damage::kRemoved, false);
    WriteScene("sharedassets2.assets", "Shared", Damage::kRemoved, false);
    EXPECT_NE(GetSceneManager().LoadScene("level1", "sharedassets2.assets", 2, kSceneLoadSingle), nullptr);
    const std::vector<std::string> names = LiveGameObjectNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Next"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Loaded"), names.end());
}
} // namespace
