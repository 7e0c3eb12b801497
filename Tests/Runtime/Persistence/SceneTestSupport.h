#pragma once
// The fixture of the scene tests: the persistent manager over the memory file system, build
// settings of three scenes ("mainData", "level0", "level1"), and probes for what a load did.

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ThreeScenes : public BuildSceneList
{
public:
    int GetSceneCount() const override { return 3; }
    std::string GetScenePath(int index) const override;
};

// Names of the live game objects, sorted.
std::vector<std::string> LiveGameObjectNames();
int CountLines(LogCapture& log, const char* format);

// Class ids of the managers a scene load is about to wake, sorted, while a capture exists.
std::vector<int>& ManagersWoken();
class ScopedManagerCapture
{
public:
    ScopedManagerCapture();
    ~ScopedManagerCapture();
};

class SceneLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    static void DestroySceneGameObjects();

    ThreeScenes m_Scenes;
    MemoryFileSystem* m_Memory = nullptr;
    // Managers a single load installs or makes from code are destroyed again after the test.
    GameManagerTable m_TableBefore = {};
    std::vector<std::string> m_Written;
};
