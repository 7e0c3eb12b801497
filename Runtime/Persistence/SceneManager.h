#pragma once
// The scene manager: one record per scene loaded or being loaded, scene handles (from 100),
// resolving a scene name or build index to its data files, starting scene loads on the preload
// queue, the objects kept alive across single-mode loads, and unloading scenes.
//
// Owns: the scene records (label SceneManager) and the keep-alive list. Created by an order-0
// start-up hook (or on first use) and destroyed by its shutdown hook.
// Threads: main thread only; the load operations that refer to records integrate there too.
// Failures: an unresolvable scene, and one whose files do not open, is reported and yields no
// record and no operation; a kept object that was destroyed is dropped from the list silently.

#include "Runtime/Objects/BaseObject.h"
#include "Services/Containers/DynamicArray.h"

#include <set>
#include <string>

class LoadSceneOperation;

enum SceneLoadMode : int
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

struct SceneRecord
{
    explicit SceneRecord(int sceneHandle) : handle(sceneHandle), roots(kMemSceneManager) {}

    int handle;
    std::string path;
    std::string sharedAssetsPath;
    int buildIndex = -1;
    bool loaded = false;
    dynamic_array<InstanceID> roots;
};

// The scene list of the build settings, in build order. Start-up installs the engine's build
// settings here (they live in an area linked after this one).
class BuildSceneList
{
public:
    virtual ~BuildSceneList() = default;
    virtual int GetSceneCount() const = 0;
    virtual std::string GetScenePath(int index) const = 0;
};
void SetBuildSceneList(const BuildSceneList* list);
const BuildSceneList* GetBuildSceneList();

class SceneManager
{
public:
    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Name or build index (-1 for by name) to the data files; false (reported) when neither a
    // loaded asset bundle nor the build settings know the scene.
    bool ResolveScene(const std::string& name, int buildIndex, std::string& outPath, std::string& outSharedAssetsPath,
                      int& outBuildIndex);
    // Queues the load; the caller holds the returned operation's reference. Null, with the file
    // named in the log, when the scene file, or its shared-assets file while there, does not open
    // (missing, damaged or newer): a scene would otherwise replace the loaded one with nothing.
    LoadSceneOperation* LoadSceneAsync(const std::string& path, const std::string& sharedAssetsPath, int buildIndex,
                                       int loadMode, bool mustCompleteNextFrame, SceneRecord** outRecord);
    // Loads and activates before returning; null when the scene file could not be read.
    SceneRecord* LoadScene(const std::string& path, const std::string& sharedAssetsPath, int buildIndex, int loadMode);

    SceneRecord* FindScene(int handle) const;
    size_t SceneCount() const { return m_Scenes.size(); }
    SceneRecord* SceneAt(size_t index) const { return m_Scenes[index]; }

    void BeginIntegration(SceneRecord* record);
    void EndIntegration();

    // The native side of keeping an object across single-mode loads.
    void KeepAlive(Object* object);
    // The kept objects that still exist with everything they own; dead entries are dropped.
    void CollectKeepAlive(std::set<InstanceID>& ids);
    const dynamic_array<InstanceID>& GetKeepAliveList() const { return m_KeepAlive; }

    bool UnloadScene(SceneRecord* record, bool destroyRoots);
    // Removes and frees the record of a load that failed.
    void DiscardScene(SceneRecord* record);
    // Frees every record whose load has finished; records still loading stay.
    void UnloadLoadedScenes();

    // Written by the single-mode activation, read by the script API's loaded-level queries.
    int loadedLevelIndex = 0;
    bool loadedBundleScene = false;
    std::string loadedBundleSceneName;
    std::string currentBundleScene;

private:
    dynamic_array<SceneRecord*> m_Scenes;
    dynamic_array<SceneRecord*> m_PendingLoads;
    dynamic_array<InstanceID> m_KeepAlive;
    int m_NextHandle = 100;
};

SceneManager& GetSceneManager();
// The file a build index loads: "mainData" for 0, "level<index - 1>" after; empty out of range.
std::string GetSceneDataFileName(int buildIndex);
// Its shared assets: "sharedassets<index>.assets"; empty out of range.
std::string GetSceneSharedAssetsFileName(int buildIndex);

struct UnreadableDataFile;
// The first file of the build that does not open: the data file of every scene of the build
// scene list, its shared-assets file when there, and every file those name, in that order, then
// the other files of the build's list of data files when one is set (each file compared with its
// listed length and sum); kind none when all open (or there is no persistent manager). Nothing
// stays open for it.
UnreadableDataFile FindUnreadableBuildFile();
