/*
 * Counts references to background operations, delivers their completion, and maps scene names to
 * archive paths through the bundles registered at the moment. An operation holds one completion at
 * a time, which is either invoked or cancelled; both routes clear the callback first and then run
 * the cleanup. The bundle manager keeps a name-sorted list for bisection and a scene map beside
 * it, and adding or removing a bundle must change both together.
 */
#include "Runtime/Persistence/AsyncOperation.h"

#include "Runtime/Objects/PPtr.h"
#include "Services/Utility/PathUtility.h"

#include <algorithm>
#include <cstring>

void AsyncOperation::Retain()
{
    __atomic_add_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST);
}

void AsyncOperation::Release()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
        delete this;
}

void AsyncOperation::SetCompletion(CompletionCallback completion, Object* object, void* userData,
                                   CleanupCallback cleanup)
{
    m_Completion = completion;
    // The id is kept instead of the pointer, so an object destroyed before the operation finishes
    // is noticed when InvokeCompletion resolves it.
    m_CompletionObject = object != nullptr ? object->GetInstanceID() : 0;
    m_UserData = userData;
    m_Cleanup = cleanup;
}

void AsyncOperation::InvokeCompletion()
{
    if (m_Completion == nullptr)
        return;
    CompletionCallback completion = m_Completion;
    // Cleared before the call, so a callback that calls InvokeCompletion or CancelCompletion again
    // finds nothing to do and the cleanup is not run twice.
    m_Completion = nullptr;
    if (Object* object = PPtr<Object>(m_CompletionObject))
        completion(object, m_UserData);
    if (m_Cleanup != nullptr)
        m_Cleanup(m_UserData);
}

void AsyncOperation::CancelCompletion()
{
    if (m_Completion == nullptr)
        return;
    m_Completion = nullptr;
    if (m_Cleanup != nullptr)
        m_Cleanup(m_UserData);
}

// ---------------------------------------------------------------------------------------------

namespace
{
AssetBundleManager* s_BundleManager = nullptr;

bool NameLess(const AssetBundleManager::Entry& entry, const char* name)
{
    return std::strcmp(entry.name.c_str(), name) < 0;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}
} // namespace

AssetBundleManager& GetAssetBundleManager()
{
    if (s_BundleManager == nullptr)
        s_BundleManager = OLVEX_NEW(AssetBundleManager, kMemManager)();
    return *s_BundleManager;
}

// References handed out earlier dangle after this; the next GetAssetBundleManager call starts with
// an empty manager.
void ReleaseAssetBundleManager()
{
    OLVEX_DELETE(s_BundleManager, kMemManager);
    s_BundleManager = nullptr;
}

void AssetBundleManager::AddBundle(const char* name, const AssetBundleRecord* bundle)
{
    // A second bundle under the same name replaces the first along with its scenes. This comes
    // before the search because erasing would invalidate the insert position.
    RemoveBundle(name);
    auto at = std::lower_bound(m_Bundles.begin(), m_Bundles.end(), name, NameLess);
    Entry entry;
    entry.name.Assign(name, kMemManager);
    entry.bundle = bundle;
    m_Bundles.insert(at, entry);
    for (const std::string& scene : bundle->scenes)
        m_SceneToBundle[scene] = bundle;
}

void AssetBundleManager::RemoveBundle(const char* name)
{
    auto at = std::lower_bound(m_Bundles.begin(), m_Bundles.end(), name, NameLess);
    if (at == m_Bundles.end() || std::strcmp(at->name.c_str(), name) != 0)
        return;
    const AssetBundleRecord* bundle = at->bundle;
    m_Bundles.erase(at);
    // Scenes are matched by bundle pointer, and erase returns the next iterator so the walk stays
    // valid. A scene that another bundle has since taken over is left alone.
    for (auto it = m_SceneToBundle.begin(); it != m_SceneToBundle.end();)
        it = it->second == bundle ? m_SceneToBundle.erase(it) : std::next(it);
}

// The result points into the vector, so it holds only until the next AddBundle or RemoveBundle.
const AssetBundleManager::Entry* AssetBundleManager::FindBundle(const char* name) const
{
    auto at = std::lower_bound(m_Bundles.begin(), m_Bundles.end(), name, NameLess);
    if (at == m_Bundles.end() || std::strcmp(at->name.c_str(), name) != 0)
        return nullptr;
    return &*at;
}

std::string AssetBundleManager::GetScenePath(const std::string& sceneName) const
{
    auto found = m_SceneToBundle.find(sceneName);
    if (found == m_SceneToBundle.end())
        return std::string();
    return JoinPath(GetArchivePrefix(found->second->path), "BuildPlayer-" + sceneName);
}

std::string GetArchivePrefix(const std::string& bundlePath)
{
    if (StartsWith(bundlePath, "CustomAssetBundle") || StartsWith(bundlePath, "CAB"))
        return "archive:/" + bundlePath + "/";
    // Only the start of the path is tested, and the extension is dropped:
    // "BuildPlayer-Level1.sharedAssets" gives "archive:/BuildPlayer-Level1/".
    if (StartsWith(bundlePath, "BuildPlayer"))
        return "archive:/" + PathWithoutExtension(LastPathComponent(bundlePath)) + "/";
    return std::string();
}

bool IsSerializedFileEntry(const std::string& entryName)
{
    const std::string extension = GetPathExtension(LastPathComponent(entryName));
    return extension.empty() || extension == "assets" || extension == "sharedAssets";
}
