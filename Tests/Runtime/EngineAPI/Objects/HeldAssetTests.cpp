// Unused-asset collection with the script heap scanned: a loaded prefab that only a script's field
// holds stays with every one of its components, and goes with them once the field lets go.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/UnusedAssets.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.h"

namespace HeldAssetFixtures
{
// A scene script holding an asset by a field.
class AssetHolder : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AssetHolder, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> held;
};
} // namespace HeldAssetFixtures

OLX_REGISTER(HeldAssetFixtures::AssetHolder, "", "Assembly - Game.dll")
{
    c.field("held", &HeldAssetFixtures::AssetHolder::held, rt::Public);
}

namespace ObjectTests
{
namespace
{
using HeldAssetFixtures::AssetHolder;

TEST_F(EngineObjectTest, APrefabHeldOnlyByAScriptFieldKeepsAllItsComponentsThroughAnUnload)
{
    // The prefab as a loaded file leaves it: a persistent game object with a script component.
    rt::Ref<GameObject> prefab = GameObject::New(rt::NewStringUtf8("Prefab"));
    auto* native = static_cast<::GameObject*>(prefab->GetCachedPtr());
    AddScript<Marker>(prefab);
    ASSERT_EQ(native->GetComponentCount(), 2);
    std::vector<InstanceID> parts = {native->GetInstanceID()};
    for (int i = 0; i < native->GetComponentCount(); ++i)
    {
        native->GetComponentAtIndex(i)->SetIsPersistent(true);
        parts.push_back(native->GetComponentAtIndex(i)->GetInstanceID());
    }
    native->SetIsPersistent(true);

    rt::Ref<AssetHolder> holder = AddScript<AssetHolder>(MakeObject("Holder"));
    holder->held = prefab;
    prefab = nullptr;
    UnloadUnusedAssets(true);
    for (InstanceID id : parts)
        EXPECT_NE(FindLoadedObject(id), nullptr) << "part " << id << " of the held prefab";
    EXPECT_EQ(native->GetComponentCount(), 2);

    holder->held = nullptr;
    UnloadUnusedAssets(true);
    for (InstanceID id : parts)
        EXPECT_EQ(FindLoadedObject(id), nullptr) << "part " << id << " of the prefab let go";
}
} // namespace
} // namespace ObjectTests
