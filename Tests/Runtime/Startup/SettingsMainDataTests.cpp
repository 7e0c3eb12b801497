// The settings managers read out of a "mainData" written by the data writer, the way start-up
// reads them: one object per manager, the current layouts read directly and an older player
// settings layout through the converting read.

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Startup/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Persistence/SerializedFileTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Startup/SettingsTestSupport.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace
{
// Player settings as an older build stored them.
struct OlderPlayerSettings
{
    // The 2 here and the 9 in m_RenderingPath are values that loading has to change: the
    // resolution is renumbered to 0 and the path is clamped to 3.
    int32_t targetResolution = 2;
    std::string iPhoneBundleIdentifier = "com.olvex.cards";
    int32_t m_RenderingPath = 9;
    static const char* GetTypeString() { return "PlayerSettings"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // Lower than the version of the current PlayerSettings layout, so the file holds an object
        // of an older layout.
        transfer.SetVersion(5);
        transfer.Transfer(targetResolution, "targetResolution");
        transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
        transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    }
};

class MainDataTest : public SerializedFileTest
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        // Has to run before a test creates its first manager, as it registers the classes.
        EnsureSettingsClasses();
        // The converters stay registered after a test ends, so the count keeps a later SetUp from
        // adding them again.
        if (PrimitiveConverterCount() == 0)
            RegisterPrimitiveConverters();
        layout.engineVersion = kEngineVersionString;
        // The stored trees let the reader compare a stored layout with the current one and convert
        // where they differ.
        layout.typeTrees = true;
    }
    // Stores an object under the next path id with the tree it was written with.
    template <class T>
    void Store(int classID, T& value, const char* className)
    {
        trees.emplace_back();
        GenerateTypeTreeOf(value, className, trees.back(), 0);
        WrittenType type;
        type.classID = classID;
        type.tree = &trees.back();
        layout.types.push_back(type);
        // The path id is incremented before use, so objects get 1, 2, 3 and so on in the order of
        // the Store calls. Load relies on these numbers, and moving a Store call changes them.
        layout.objects.push_back(MakeObject(++lastPath, static_cast<uint16_t>(classID), ToVector(WriteDirect(value))));
    }
    template <class T>
    void Store(T& manager)
    {
        Store(T::kClassID, manager, T::GetTypeString());
    }
    // Reads the object stored under the path into a new manager and awakens it; `converted`
    // tells whether its stored layout differed from the current one.
    template <class T>
    ManagerHandle<T> Load(int64_t pathID, bool expectConverted = false)
    {
        ManagerHandle<T> manager = NewManager<T>();
        const TypeTree* tree = nullptr;
        // Starts as the opposite of what is expected, so the check below fails if ReadObject
        // leaves it untouched.
        bool converted = !expectConverted;
        file->ReadObject(pathID, 1, true, &tree, &converted, *manager);
        EXPECT_EQ(converted, expectConverted) << T::GetTypeString();
        manager->AwakeAfterLoad(kAwakeLoadedFromFile); // as the persistent manager awakens what it read
        return manager;
    }

    SerializedFileLayout layout;
    // The layout keeps pointers to these trees. A deque does not move its elements when it grows
    // at the end, whereas a vector would leave the earlier pointers dangling.
    std::deque<TypeTree> trees;
    int64_t lastPath = 0;
};

TEST_F(MainDataTest, EveryManagerReadsBackFromTheFile)
{
    ManagerHandle<BuildSettings> build = NewManager<BuildSettings>();
    // Only the scene paths are set. The level file names expected after loading are derived from
    // them: the first scene gives "mainData" and the following ones "level0" and "level1".
    build->scenes = {"Assets/Scenes/Menu.x", "Assets/Scenes/Lobby.x", "Assets/Scenes/Table.x"};
    Store(*build);
    OlderPlayerSettings older;
    Store(kClassID_PlayerSettings, older, "PlayerSettings");
    ManagerHandle<TimeManager> time = NewManager<TimeManager>();
    time->SetFixedDeltaTime(0.0f);
    time->SetTimeScale(0.5f);
    Store(*time);
    ManagerHandle<InputManager> input = NewManager<InputManager>();
    input->GetAxes().resize(1);
    Store(*input);
    ManagerHandle<RuntimeInitializeOnLoadManager> methods = NewManager<RuntimeInitializeOnLoadManager>();
    methods->m_AssemblyNames = {"Assembly - Game.dll"};
    // The method table is empty, so index 3 points nowhere. Loading keeps it as it is; it is
    // checked only when the phase runs.
    methods->m_BeforeMethodExecutionOrders = {3};
    Store(*methods);
    ASSERT_EQ(0, Open(WriteSerializedFile(layout)));

    // Opened after the file is written, so the empty log expected further down covers loading and
    // awakening alone.
    LogCapture log;
    ManagerHandle<BuildSettings> loadedBuild = Load<BuildSettings>(1);
    EXPECT_EQ(loadedBuild->levelFileNames, (std::vector<std::string>{"mainData", "level0", "level1"}));
    // The search ignores case and needs neither folder nor extension.
    EXPECT_EQ(loadedBuild->FindSceneIndex("LOBBY"), 1);
    EXPECT_EQ(loadedBuild->GetSceneName(2), "Table");

    ManagerHandle<PlayerSettings> player = Load<PlayerSettings>(2, true);
    EXPECT_EQ(player->bundleIdentifier, "com.olvex.cards");
    EXPECT_EQ(player->targetResolution, 0);
    EXPECT_EQ(player->m_RenderingPath, 3);
    EXPECT_EQ(player->bundleVersion, "1.0") << "absent: the default";
    EXPECT_EQ(player->accelerometerFrequency, 60);

    ManagerHandle<TimeManager> loadedTime = Load<TimeManager>(3);
    EXPECT_EQ(loadedTime->GetFixedDeltaTime(), 0.0001f) << "a zero timestep is corrected";
    EXPECT_EQ(loadedTime->GetTimeScale(), 0.5f);

    ManagerHandle<InputManager> loadedInput = Load<InputManager>(4);
    ASSERT_EQ(loadedInput->GetAxes().size(), 1u);
    EXPECT_EQ(loadedInput->GetAxes()[0].GetName(), "Horizontal");

    ManagerHandle<RuntimeInitializeOnLoadManager> loadedMethods = Load<RuntimeInitializeOnLoadManager>(5);
    EXPECT_EQ(loadedMethods->m_BeforeMethodExecutionOrders, std::vector<int32_t>{3});
    // Has to come before the execution, which does log.
    EXPECT_EQ(log.All(), "");
    loadedMethods->ExecuteInitializeOnLoad(true);
    EXPECT_NE(log.All().find("skipped"), std::string::npos) << "the damaged entry is reported, not followed";
}

// Turns a file written in native order into a big-endian one by hand, then expects the same values
// back.
TEST_F(MainDataTest, ABigEndianFileReadsThroughTheSwappedRead)
{
    ManagerHandle<TimeManager> time = NewManager<TimeManager>();
    time->SetFixedDeltaTime(0.05f);
    time->SetMaximumDeltaTime(0.25f);
    time->SetTimeScale(2.0f);
    Store(*time);
    std::vector<uint8_t>& bytes = layout.objects.back().data;
    ASSERT_EQ(bytes.size(), 12u);
    // The object consists of three four-byte floats, 12 bytes in all, so reversing each group of
    // four swaps every field. A field of another size would break this loop, which is why the size
    // is asserted first.
    for (size_t at = 0; at < bytes.size(); at += 4)
        std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
    // Marks the file as big-endian, to match the bytes swapped above.
    layout.bigEndian = true;
    ASSERT_EQ(0, Open(WriteSerializedFile(layout)));
    ManagerHandle<TimeManager> loaded = Load<TimeManager>(1);
    EXPECT_EQ(loaded->GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(loaded->GetMaximumDeltaTime(), 0.25f);
    EXPECT_EQ(loaded->GetTimeScale(), 2.0f);
    // 1 / 0.05 is 20. The inverse is not among the 12 stored bytes, so it has to be computed again
    // after the read.
    EXPECT_EQ(loaded->GetFixedClock().inverseDelta, 20.0f) << "awakened from the loaded timestep";
}
} // namespace
