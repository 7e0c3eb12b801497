#pragma once
// Asynchronous operations and asset-bundle scene paths.
//
// AsyncOperation: the reference-counted base of every background load and of the handles
// scripts hold for them. It starts with one reference (the creator's); the last Release
// deletes it.
// AssetBundleManager: which loaded asset bundle holds which scene, and the path of a scene's
// serialized files inside its bundle's archive.
//
// Threads: Retain and Release may run on any thread (atomic). Completion and cancellation
// run on the main thread. The bundle manager is used on the main thread, and by load
// operations while the main thread waits for them.
// Failures: a completion whose object no longer exists runs only the cleanup; an unknown
// bundle or scene answers null or an empty path.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/CommonStrings.h"

#include <map>
#include <string>
#include <vector>

class AsyncOperation
{
public:
    typedef void (*CompletionCallback)(Object* object, void* userData);
    typedef void (*CleanupCallback)(void* userData);

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual ~AsyncOperation() = default;
    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }

    void Retain();
    // Deletes the operation when the count reaches 0.
    void Release();
    int GetReferenceCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_SEQ_CST); }

    // object may be null (the completion then concerns no object and never runs).
    void SetCompletion(CompletionCallback completion, Object* object, void* userData, CleanupCallback cleanup);
    // The completion with the object, when it still resolves, then the cleanup; at most once.
    void InvokeCompletion();
    // The cleanup only; the completion never runs afterwards.
    void CancelCompletion();
    bool HasCompletion() const { return m_Completion != nullptr; }

private:
    int m_RefCount = 1;
    CompletionCallback m_Completion = nullptr;
    CleanupCallback m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_CompletionObject = 0;
};

// A loaded asset bundle as far as loading needs it: the path of its archive (or, for a bundle
// built from loose files, its first file name), the scenes it holds, its container (each asset
// by name with the range of the preload list that asset reads first), its preload list, the
// names of the bundles it depends on and its main asset.
struct AssetBundleRecord
{
    struct ContainerEntry
    {
        std::string name;
        InstanceID asset = 0;
        int32_t preloadIndex = 0;
        int32_t preloadSize = 0;
    };
    std::string path;
    std::vector<std::string> scenes;
    std::vector<ContainerEntry> container;
    std::vector<InstanceID> preloadTable;
    std::vector<std::string> dependencies;
    InstanceID mainAsset = 0;
};

class AssetBundleManager
{
public:
    struct Entry
    {
        SharedConstString name;
        const AssetBundleRecord* bundle;
    };

    // The bundle is not owned and must stay alive until RemoveBundle.
    void AddBundle(const char* name, const AssetBundleRecord* bundle);
    void RemoveBundle(const char* name);
    // Exact name, by bisection over the names in byte order; null when absent.
    const Entry* FindBundle(const char* name) const;
    // "archive:/<archive>/BuildPlayer-<scene>", or empty when no loaded bundle holds the scene.
    std::string GetScenePath(const std::string& sceneName) const;
    size_t BundleCount() const { return m_Bundles.size(); }

private:
    std::vector<Entry> m_Bundles;
    std::map<std::string, const AssetBundleRecord*> m_SceneToBundle;
};

// Created on first use.
AssetBundleManager& GetAssetBundleManager();
void ReleaseAssetBundleManager();

// "archive:/" + the bundle's archive name + "/", or empty for a path of no known form.
std::string GetArchivePrefix(const std::string& bundlePath);
// Entries with no extension, ".assets" or ".sharedAssets" are serialized files.
bool IsSerializedFileEntry(const std::string& entryName);
