#pragma once
// AssetBundle (class 142): the object an asset bundle's archive carries in its first serialized
// file: the bundle's container (asset names with their preload ranges), its preload list, the
// bundles it depends on and its main asset. Opening an archive makes its files reachable under
// the archive's prefix ("archive:/<archive>/<file>", through the file system's redirects), opens
// its serialized files as outside streams, reads the bundle object and registers it with the
// AssetBundleManager, so its scenes load by name and its load requests answer from it.
//
// Threads: main thread.
// Failures: an archive without a bundle object, or one whose name is already registered, is
// reported and gives null; what was opened for it stays open until its streams are unloaded.
//
// Serialized form (after NamedObject's "m_Name"): "m_PreloadTable" (vector of PPtr<Object>),
// "m_Container" (vector of pairs: the asset's name, then its info: "preloadIndex" and
// "preloadSize" (int), "asset" (PPtr<Object>)), "m_MainAsset" (an info) and "m_Dependencies"
// (vector of strings).

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/AsyncOperation.h"

#include <string>
#include <vector>

struct AssetBundleAssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

struct AssetBundleContainerPair
{
    std::string first;
    AssetBundleAssetInfo second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Align();
        transfer.Transfer(second, "second");
    }
};

class AssetBundle : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_AssetBundle;
    AssetBundle(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode) {}
    ~AssetBundle() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "AssetBundle"; }
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }

    // What the manager holds while the bundle is registered: the archive's path, its scenes and
    // the container as instance ids.
    const AssetBundleRecord& Record() const { return m_Record; }
    const std::string& RegisteredName() const { return m_RegisteredName; }

    std::vector<PPtr<Object>> m_PreloadTable;
    std::vector<AssetBundleContainerPair> m_Container;
    AssetBundleAssetInfo m_MainAsset;
    std::vector<std::string> m_Dependencies;

private:
    friend AssetBundle* OpenAssetBundle(const std::string&, const std::string&, const std::vector<std::string>&);
    friend void UnloadAssetBundle(AssetBundle*);
    void Unregister();

    AssetBundleRecord m_Record;
    std::vector<std::string> m_ArchiveFiles;
    std::string m_RegisteredName;
};

// Opens the archive whose files lie in `folder` (a web stream's unpacked folder: "mem:/..." or a
// cache folder), its file names in archive order, the first one holding the bundle object (local
// identifier 1), and registers the bundle under `name`.
AssetBundle* OpenAssetBundle(const std::string& name, const std::string& folder, const std::vector<std::string>& files);
// Leaves the manager and closes the archive's streams; the bundle object is destroyed. Objects
// already read from the bundle stay.
void UnloadAssetBundle(AssetBundle* bundle);

// Publishes the factory of class 142; start-up calls it before the class registration list runs.
void PublishAssetBundleClass();
