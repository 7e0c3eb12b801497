/*
 * Opens an archive's files, turns the bundle object found in the first one into a record of plain
 * instance ids, and hands that record to the manager. The manager gets a pointer to the record
 * inside the bundle object, so the bundle must leave the manager before it is destroyed; both the
 * destructor and UnloadAssetBundle see to that through Unregister.
 */
#include "Runtime/Persistence/AssetBundle.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Files/FileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/PathUtility.h"

OLVEX_IMPLEMENT_SERIALIZE(AssetBundle)

namespace
{
// The scene a file of the archive holds: "BuildPlayer-<scene>" without extension.
bool SceneOfFile(const std::string& file, std::string* scene)
{
    // "BuildPlayer-Level1" gives "Level1". A name with an extension is refused, and so is the bare
    // prefix, which would give an empty scene name.
    constexpr char kScenePrefix[] = "BuildPlayer-";
    // sizeof counts the terminating zero, hence the minus one: 12 characters.
    constexpr size_t kPrefixLength = sizeof(kScenePrefix) - 1;
    if (file.compare(0, kPrefixLength, kScenePrefix) != 0 || !GetPathExtension(file).empty())
        return false;
    *scene = file.substr(kPrefixLength);
    return !scene->empty();
}
} // namespace

AssetBundle::~AssetBundle()
{
    Unregister();
}

void AssetBundle::Unregister()
{
    // An empty name means not registered. This lets the destructor call it again after
    // UnloadAssetBundle without removing anything twice.
    if (m_RegisteredName.empty())
        return;
    GetAssetBundleManager().RemoveBundle(m_RegisteredName.c_str());
    m_RegisteredName.clear();
}

AssetBundle* OpenAssetBundle(const std::string& name, const std::string& folder, const std::vector<std::string>& files)
{
    if (files.empty())
    {
        OLVEX_ERROR("The asset bundle '%s' holds no file.", name.c_str());
        return nullptr;
    }
    if (GetAssetBundleManager().FindBundle(name.c_str()) != nullptr)
    {
        OLVEX_ERROR("The asset bundle '%s' can't be loaded because another asset bundle with the same name is "
                    "already loaded.",
                    name.c_str());
        return nullptr;
    }
    // The archive is named by its first file; every file is reached under the archive's prefix.
    const std::string prefix = GetArchivePrefix(files.front());
    if (prefix.empty())
    {
        OLVEX_ERROR("The asset bundle '%s' has a first file '%s' that names no archive.", name.c_str(),
                    files.front().c_str());
        return nullptr;
    }
    PersistentManager& pm = GetPersistentManager();
    for (const std::string& file : files)
    {
        const std::string archivePath = prefix + file;
        const std::string realPath = JoinPath(folder, file);
        // The redirect is in place before the stream is opened under the same archive path. A
        // stream that is already loaded is not opened again.
        AssetBundleFileSystemInstance()->AddRedirect(archivePath, realPath);
        if (IsSerializedFileEntry(file) && !pm.IsStreamLoaded(archivePath))
            pm.LoadExternalStream(archivePath, realPath, kReadFromSerializedFile, 0, -1);
    }
    Object* object = DereferenceObjectID(pm.GetInstanceIDFromPathAndFileID(prefix + files.front(), 1));
    // Checked before the cast below, since the first file may hold no such object or one of
    // another class.
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), kClassID_AssetBundle))
    {
        OLVEX_ERROR("The asset bundle '%s' holds no bundle object in '%s'.", name.c_str(), files.front().c_str());
        return nullptr;
    }
    AssetBundle& bundle = static_cast<AssetBundle&>(*object);
    AssetBundleRecord& record = bundle.m_Record;
    // Starts from an empty record, so the lists filled below hold nothing from an earlier use.
    record = AssetBundleRecord{};
    record.path = files.front();
    for (const std::string& file : files)
    {
        std::string scene;
        if (SceneOfFile(file, &scene))
            record.scenes.push_back(scene);
    }
    for (const AssetBundleContainerPair& pair : bundle.m_Container)
        record.container.push_back(
            {pair.first, pair.second.asset.GetInstanceID(), pair.second.preloadIndex, pair.second.preloadSize});
    for (const PPtr<Object>& reference : bundle.m_PreloadTable)
        record.preloadTable.push_back(reference.GetInstanceID());
    record.dependencies = bundle.m_Dependencies;
    record.mainAsset = bundle.m_MainAsset.asset.GetInstanceID();
    bundle.m_ArchiveFiles = files;
    bundle.m_RegisteredName = name;
    // Last step, when the record is complete, because the manager can answer from it at once.
    GetAssetBundleManager().AddBundle(name.c_str(), &record);
    return &bundle;
}

void UnloadAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    bundle->Unregister();
    // The prefix and file list are copied out first; the bundle that holds them is gone after
    // DestroyObjectNow.
    const std::string prefix = GetArchivePrefix(bundle->m_Record.path);
    const std::vector<std::string> files = bundle->m_ArchiveFiles;
    // The bundle object lives in the first file; it goes before its streams close.
    DestroyObjectNow(bundle);
    for (const std::string& file : files)
        if (IsSerializedFileEntry(file))
            GetPersistentManager().UnloadStream(prefix + file, true);
}

// Registers how an AssetBundle is created and its size; the three optional callbacks stay null.
void PublishAssetBundleClass()
{
    PublishClassCallbacks(kClassID_AssetBundle, &ProduceObject<AssetBundle>, sizeof(AssetBundle), nullptr, nullptr,
                          nullptr);
}
