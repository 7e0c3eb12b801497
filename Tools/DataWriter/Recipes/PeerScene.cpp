#include "Tools/DataWriter/Recipes/PeerScene.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/PeerNetworking/NetworkView.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/WriterKit.h"

namespace
{
// A root object whose network view observes its transform; null when a part was not made.
GameObject* ObservedRoot(WriterKit& kit, const char* name, const NetworkViewID& id)
{
    GameObject* go = kit.Object(name, nullptr);
    auto* view = go != nullptr ? static_cast<NetworkView*>(kit.Native(go, kClassID_NetworkView)) : nullptr;
    if (view == nullptr)
        return nullptr;
    view->synchronisation = NetworkView::kReliableDeltaCompressed;
    view->observed = go->FindTransform();
    view->viewID = id;
    return go;
}
} // namespace

bool AddPeerSceneObject(ObjectFileBuilder& builder, std::string* error)
{
    WriterKitAssets assets;
    if (!FindWriterKitAssets(builder, &assets, error))
        return false;
    WriterKit kit(builder, assets);
    if (ObservedRoot(kit, kPeerSceneObject, NetworkViewID::Scene(0, kPeerSceneViewNumber)) == nullptr)
    {
        *error = "the peer scene object was not made";
        return false;
    }
    return kit.Finish(error);
}

bool AddPeerShipPrefab(WriterKit& kit, ObjectFileBuilder& mainData, std::vector<std::pair<std::string, Object*>>& paths,
                       std::string* error)
{
    auto* manager = static_cast<NetworkManager*>(mainData.FindObjectOfClass(kClassID_NetworkManager));
    if (manager == nullptr)
    {
        *error = "mainData holds no network manager";
        return false;
    }
    // Instantiation names its views from the batches; the prefab's own identifier is none.
    GameObject* ship = ObservedRoot(kit, kPeerShipPrefab, NetworkViewID());
    if (ship == nullptr)
    {
        *error = "the peer ship prefab was not made";
        return false;
    }
    manager->SetAssetPrefab(kPeerShipGUID, ship);
    paths.emplace_back(kPeerShipPrefab, ship);
    return true;
}
