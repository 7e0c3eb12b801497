/*
 * Sets up a scene-loading environment around each test and takes it apart afterwards, with probes
 * for what a load did. SetUp acquires the memory file system, creates the managers over it and
 * snapshots the game manager table last. TearDown compares against that snapshot to find what the
 * test added, then removes the files listed in m_Written before releasing the file system.
 */
#include "Tests/Runtime/Persistence/SceneTestSupport.h"

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Persistence/UnusedAssets.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileSystem.h"
#include "Tests/Runtime/Persistence/ComponentStandIns.h"

#include <algorithm>

std::string ThreeScenes::GetScenePath(int index) const
{
    static const char* const kPaths[] = {"Assets/Scenes/Boot.scene", "Assets/Scenes/Menu.scene", "Assets/Table.v2.scene"};
    // The index is not checked, so it must be 0 to 2, matching GetSceneCount.
    return kPaths[index];
}

std::vector<std::string> LiveGameObjectNames()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClass(kClassID_GameObject, objects, false);
    std::vector<std::string> names;
    for (Object* object : objects)
        names.push_back(object->GetObjectName());
    // Sorting lets a test compare whole lists without relying on the order of the search;
    // duplicate names stay.
    std::sort(names.begin(), names.end());
    return names;
}

int CountLines(LogCapture& log, const char* format)
{
    int count = 0;
    for (const CapturedLine& line : log.Lines())
        count += line.format == format;
    return count;
}

std::vector<int>& ManagersWoken()
{
    static std::vector<int> classes;
    return classes;
}

namespace
{
// Appends, so a second load under one capture adds to the first one's ids, and the sort covers
// them together.
void CaptureManagers(SceneHandle, AwakeAfterLoadQueue& queue, int)
{
    for (const AwakeAfterLoadQueue::Entry& entry : queue.GetBucket(AwakeAfterLoadQueue::kManagerBucket))
        ManagersWoken().push_back(entry.classID);
    std::sort(ManagersWoken().begin(), ManagersWoken().end());
}
} // namespace

ScopedManagerCapture::ScopedManagerCapture()
{
    ManagersWoken().clear();
    EngineEventHooks::Instance().beforeSceneAwake.Register(&CaptureManagers);
}

// The collected ids stay readable until the next capture clears them.
ScopedManagerCapture::~ScopedManagerCapture()
{
    EngineEventHooks::Instance().beforeSceneAwake.Unregister(&CaptureManagers);
}

void SceneLoadingTest::SetUp()
{
    EnsureLifecycleRuntime();
    if (!FileSystemRegistryExists())
        CreateFileSystemRegistry();
    m_Memory = FileSystemRegistryInstance().AcquireMemoryFileSystem();
    CreateAsyncReadManager();
    CreatePersistentManager();
    SetBuildSceneList(&m_Scenes);
    DestroySceneGameObjects();
    m_TableBefore = GetGameManagerTable();
}

void SceneLoadingTest::TearDown()
{
    {
        LogCapture quiet;
        GetPreloadManager()->WaitForAllOperations();
        ReleasePreloadManager();
        DestroySceneGameObjects();
        GameManagerTable& table = GetGameManagerTable();
        for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
        {
            Object* now = table.managers[slot];
            // A slot that was null and now holds a manager is emptied and the manager destroyed;
            // one with its old pointer is left alone.
            if (now != nullptr && now != m_TableBefore.managers[slot])
            {
                // Emptied first, so the table never points at a destroyed object.
                SetGameManagerAt(slot, nullptr);
                DestroyObjectNow(now);
            }
            table.classIDs[slot] = m_TableBefore.classIDs[slot];
        }
        UnloadUnusedAssets(false);
    }
    GetSceneManager().UnloadLoadedScenes();
    SetBuildSceneList(nullptr);
    DestroyPersistentManager();
    for (const std::string& path : m_Written)
        FilePathEntry(path).Delete(false);
    FileSystemRegistryInstance().ReleaseMemoryFileSystem();
}

void SceneLoadingTest::DestroySceneGameObjects()
{
    // Holding ids means no object pointer is kept across another object's destruction.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    CollectSceneGameObjectIDs(ids);
    for (InstanceID id : ids)
        DestroyObjectImmediateChecked(FindLoadedObject(id), 0);
}
