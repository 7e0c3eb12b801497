/*
 * Keeps the records of scenes and turns a scene request into a queued load. A request passes
 * through ResolveScene, which finds the data files, and LoadSceneAsync, which checks that they
 * open, creates the record and queues the operation. During activation that operation calls back
 * into BeginIntegration and EndIntegration, and the latter marks the record as loaded. That mark
 * decides what UnloadLoadedScenes may free, so a scene still loading outlives the unloading of its
 * predecessors. The keep-alive list stores instance IDs, which are resolved again at each
 * single-mode load.
 */
#include "Runtime/Persistence/SceneManager.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Persistence/AsyncOperation.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/PathUtility.h"
#include "Services/Utility/StartupShutdown.h"

#include <cstdio>
#include <vector>
#include <strings.h>

namespace
{
SceneManager* s_SceneManager = nullptr;
// Not owned: nothing here deletes the list, so it must stay alive while it is installed.
const BuildSceneList* s_BuildScenes = nullptr;

void CreateSceneManager(void*)
{
    GetSceneManager();
}

void DestroySceneManager(void*)
{
    OLVEX_DELETE(s_SceneManager, kMemSceneManager);
    // Reset so that a later GetSceneManager creates a new manager instead of returning the freed
    // one.
    s_SceneManager = nullptr;
}

StartupShutdownHook s_SceneManagerHook(&CreateSceneManager, &DestroySceneManager, 0);

// Compares the bare file name without regard to case: the name "town" matches the path
// "Levels/Town.scene", while "Levels/Town" does not. With equal names the lowest index wins.
int FindBuildIndexOfName(const std::string& name)
{
    if (s_BuildScenes == nullptr)
        return -1;
    for (int i = 0; i < s_BuildScenes->GetSceneCount(); ++i)
    {
        const std::string stem = PathWithoutExtension(LastPathComponent(s_BuildScenes->GetScenePath(i)));
        if (strcasecmp(stem.c_str(), name.c_str()) == 0)
            return i;
    }
    return -1;
}
} // namespace

void SetBuildSceneList(const BuildSceneList* list)
{
    s_BuildScenes = list;
}

const BuildSceneList* GetBuildSceneList()
{
    return s_BuildScenes;
}

std::string GetSceneDataFileName(int buildIndex)
{
    if (s_BuildScenes == nullptr || buildIndex < 0 || buildIndex >= s_BuildScenes->GetSceneCount())
        return std::string();
    if (buildIndex == 0)
        return "mainData";
    return "level" + std::to_string(buildIndex - 1);
}

// Borrows the range check of the data file name. The number is not shifted here: index 3 pairs
// "level2" with "sharedassets3.assets".
std::string GetSceneSharedAssetsFileName(int buildIndex)
{
    if (GetSceneDataFileName(buildIndex).empty())
        return std::string();
    return "sharedassets" + std::to_string(buildIndex) + ".assets";
}

UnreadableDataFile FindUnreadableBuildFile()
{
    PersistentManager* pm = GetPersistentManagerPtr();
    if (pm == nullptr || s_BuildScenes == nullptr)
        return UnreadableDataFile{};
    std::vector<std::string> scenes, sharedAssets;
    for (int i = 0; i < s_BuildScenes->GetSceneCount(); ++i)
    {
        scenes.push_back(GetSceneDataFileName(i));
        sharedAssets.push_back(GetSceneSharedAssetsFileName(i));
    }
    // Both lists are in build order, so a scene and its shared assets have the same position. The
    // result converts to true when a file was found, which ends the search before the listed files
    // are checked.
    if (UnreadableDataFile unreadable = pm->FindUnreadableFile(scenes, sharedAssets, true))
        return unreadable;
    return pm->FindUnreadableListedFile();
}

SceneManager& GetSceneManager()
{
    if (s_SceneManager == nullptr)
        s_SceneManager = OLVEX_NEW(SceneManager, kMemSceneManager)();
    return *s_SceneManager;
}

SceneManager::SceneManager()
    : m_Scenes(kMemSceneManager), m_PendingLoads(kMemSceneManager), m_KeepAlive(kMemSceneManager)
{
}

SceneManager::~SceneManager()
{
    // The records are raw pointers, so the array's own destruction would not free them.
    for (SceneRecord* record : m_Scenes)
        OLVEX_DELETE(record, kMemSceneManager);
}

bool SceneManager::ResolveScene(const std::string& name, int buildIndex, std::string& outPath,
                                std::string& outSharedAssetsPath, int& outBuildIndex)
{
    outPath.clear();
    outSharedAssetsPath.clear();
    outBuildIndex = -1;

    // Only -1 searches by name, with asset bundles ahead of the build settings, so a bundle scene
    // hides a build scene of the same name. For other indices the name serves just the error
    // message.
    if (buildIndex == -1)
    {
        const std::string bundlePath = GetAssetBundleManager().GetScenePath(name);
        PersistentManager* pm = GetPersistentManagerPtr();
        // A bundle path that cannot be registered is not an error yet; the build settings are
        // tried next. On success outBuildIndex stays -1, by which the activation recognises a
        // bundle scene.
        if (!bundlePath.empty() && pm != nullptr && pm->InsertPathName(bundlePath, false) != -1)
        {
            outPath = bundlePath;
            outSharedAssetsPath = bundlePath + ".sharedAssets";
            currentBundleScene = name;
            return true;
        }
        // Still -1 when no scene matches, which gives an empty file name below and ends in the
        // error.
        buildIndex = FindBuildIndexOfName(name);
    }

    const std::string dataFile = GetSceneDataFileName(buildIndex);
    if (!dataFile.empty())
    {
        outPath = dataFile;
        outBuildIndex = buildIndex;
        outSharedAssetsPath = GetSceneSharedAssetsFileName(buildIndex);
        return true;
    }
    OLVEX_ERROR("Scene '%s' (%d) couldn't be loaded because it has not been added to the build settings or the asset "
                "bundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build "
                "Settings...",
                name.c_str(), buildIndex);
    return false;
}

LoadSceneOperation* SceneManager::LoadSceneAsync(const std::string& path, const std::string& sharedAssetsPath,
                                                 int buildIndex, int loadMode, bool mustCompleteNextFrame,
                                                 SceneRecord** outRecord)
{
    if (outRecord != nullptr)
        *outRecord = nullptr;
    // Checked before a record exists, so a refusal leaves nothing to undo and the caller's record
    // pointer is already null.
    if (PersistentManager* pm = GetPersistentManagerPtr())
        if (const UnreadableDataFile unreadable = pm->FindUnreadableFile({path}, {sharedAssetsPath}, false))
        {
            OLVEX_ERROR("%s", unreadable.message.c_str());
            return nullptr;
        }
    SceneRecord* record = OLVEX_NEW(SceneRecord, kMemSceneManager)(m_NextHandle++);
    record->path = path;
    record->sharedAssetsPath = sharedAssetsPath;
    record->buildIndex = buildIndex;
    // Listed with loaded still false: FindScene can return it at once, but UnloadLoadedScenes
    // passes over it.
    m_Scenes.push_back(record);
    if (outRecord != nullptr)
        *outRecord = record;

    LoadSceneOperation* op = new LoadSceneOperation(record, path, loadMode, mustCompleteNextFrame);
    GetPreloadManager()->AddToQueue(op);
    // Queued behind the scene load, so it runs when the previous scene's objects are gone. Its
    // reference is dropped at once because nobody here waits for it.
    if (loadMode == kSceneLoadSingle)
        UnloadUnusedAssetsOperation::Create(true)->Release();
    return op;
}

SceneRecord* SceneManager::LoadScene(const std::string& path, const std::string& sharedAssetsPath, int buildIndex,
                                     int loadMode)
{
    SceneRecord* record = nullptr;
    LoadSceneOperation* op = LoadSceneAsync(path, sharedAssetsPath, buildIndex, loadMode, true, &record);
    if (op == nullptr)
        return nullptr;
    // Waits for the whole queue, so operations queued earlier finish here as well.
    GetPreloadManager()->WaitForAllOperations();
    // The failed operation has already discarded and freed the record, so the pointer must not be
    // returned.
    if (op->HasFailed())
        record = nullptr;
    op->Release();
    return record;
}

void SceneManager::DiscardScene(SceneRecord* record)
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i] == record)
        {
            m_Scenes.erase(m_Scenes.begin() + i);
            OLVEX_DELETE(record, kMemSceneManager);
            return;
        }
}

SceneRecord* SceneManager::FindScene(int handle) const
{
    for (SceneRecord* record : m_Scenes)
        if (record->handle == handle)
            return record;
    return nullptr;
}

void SceneManager::BeginIntegration(SceneRecord* record)
{
    // Used as a stack: EndIntegration completes the scene begun last, so the two calls must pair
    // up. A failed load makes neither call.
    m_PendingLoads.push_back(record);
}

void SceneManager::EndIntegration()
{
    if (m_PendingLoads.empty())
        return;
    m_PendingLoads.back()->loaded = true;
    m_PendingLoads.pop_back();
}

void SceneManager::KeepAlive(Object* object)
{
    // An ID instead of a pointer lets CollectKeepAlive notice that the object has been destroyed.
    // Duplicates may enter the list; the set collected from it merges them.
    if (object != nullptr)
        m_KeepAlive.push_back(object->GetInstanceID());
}

namespace
{
// A kept game object keeps the objects below it: the references its transform holds do not lead
// down to the children. A work list walks the hierarchy, so a deep one needs no recursion.
void CollectKeptHierarchy(Object& object, std::set<InstanceID>& ids)
{
    if (object.ClassIDOfInstance() != kClassID_GameObject)
        return;
    std::vector<Transform*> pending;
    std::set<Transform*> walked;
    // The root's own ID is not added here, since CollectKeepAlive has inserted it before this
    // call.
    if (auto* root = static_cast<Transform*>(static_cast<GameObject&>(object).FindTransform()))
        pending.push_back(root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        for (Transform* child : transform->GetChildren())
        {
            GameObject* go = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            // A child without a game object is skipped together with everything below it. The
            // walked set keeps a transform from being queued twice.
            if (go == nullptr || !walked.insert(child).second)
                continue;
            ids.insert(go->GetInstanceID());
            CollectReferencedObjects(*go, ids);
            pending.push_back(child);
        }
    }
}
} // namespace

void SceneManager::CollectKeepAlive(std::set<InstanceID>& ids)
{
    ids.clear();
    size_t i = 0;
    while (i < m_KeepAlive.size())
    {
        Object* object = PPtr<Object>(m_KeepAlive[i]);
        if (object == nullptr)
        {
            // Fills the gap with the last entry, so the list does not keep its order: if 7 is dead
            // in 7, 8, 9, the list becomes 9, 8 and index 0 is examined again.
            m_KeepAlive[i] = m_KeepAlive.back();
            m_KeepAlive.pop_back();
            continue; // the moved id is examined next
        }
        ids.insert(object->GetInstanceID());
        CollectReferencedObjects(*object, ids);
        CollectKeptHierarchy(*object, ids);
        ++i;
    }
}

// Leaves the record allocated and listed; freeing it is up to the caller. A scene that has not
// finished loading is left alone, and the result is true in that case too.
bool SceneManager::UnloadScene(SceneRecord* record, bool destroyRoots)
{
    if (!record->loaded)
        return true;
    if (destroyRoots)
    {
        // The stored IDs belong to root transforms, hence the step through the component to its
        // game object. A root destroyed in the meantime resolves to null and is skipped.
        for (InstanceID id : record->roots)
            if (Component* root = static_cast<Component*>(static_cast<Object*>(PPtr<Object>(id))))
                DestroyObjectImmediateChecked(root->GetGameObjectPtr(), 0);
        record->roots.clear();
    }
    EngineEventHooks::Instance().didUnloadScene.Invoke(record->handle);
    return true;
}

void SceneManager::UnloadLoadedScenes()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        SceneRecord* record = m_Scenes[i];
        if (record->loaded)
        {
            // Announced before the record is freed, because the event passes its handle. The roots
            // stay untouched: the single-mode unload destroys the game objects itself right after
            // this.
            UnloadScene(record, false);
            OLVEX_DELETE(record, kMemSceneManager);
            continue;
        }
        // Moves the kept records to the front in their order: loaded, loading, loaded leaves one
        // record at index 0, and the array is then cut to length 1.
        m_Scenes[kept++] = record;
    }
    m_Scenes.resize_uninitialized(kept, false);
}
