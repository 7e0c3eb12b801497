// The unused-asset collection on real materials: the class registers its search at start-up, so a
// kept material's shader and textures survive without the material's serialized form being walked.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Persistence/UnusedAssets.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"

#include <utility>
#include <vector>

namespace
{
const char* const kCollectedProperties = "_MainTex (\"Tex\", 2D) = \"white\" {} _Detail (\"Detail\", 2D) = \"white\" {}";

// Keeps every asset loaded before it (hide flag 32) so that a collection can only unload what the
// test made; the flags are put back afterwards.
class KeepLoadedAssets
{
public:
    KeepLoadedAssets()
    {
        InstanceIDToObjectMap& map = *GetInstanceIDToObjectMap();
        for (auto it = map.begin(); it != map.end(); ++it)
        {
            Object* object = it->second;
            if (IsDerivedFromClassID(object->GetClassID(), kClassID_GameObject) ||
                IsDerivedFromClassID(object->GetClassID(), kClassID_Component))
                continue;
            m_Flags.emplace_back(object->GetInstanceID(), object->GetHideFlags());
            object->ApplyHideFlags(object->GetHideFlags() | 32);
        }
    }
    ~KeepLoadedAssets()
    {
        for (const auto& [id, flags] : m_Flags)
            if (Object* object = FindLoadedObject(id))
                object->ApplyHideFlags(flags);
    }

private:
    std::vector<std::pair<InstanceID, int>> m_Flags;
};
} // namespace

TEST_F(MaterialTest, TheCollectionKeepsAKeptMaterialsTexturesWithoutWalkingTheMaterial)
{
    Shader* shader = MakeShader(MaterialTestShaderText("Collected", kCollectedProperties));
    KeepLoadedAssets keep;
    LogCapture log;
    UnloadUnusedAssets(false); // what earlier tests left behind

    Texture2D* first = NewEngineObject<Texture2D>(0, kMemTexture);
    Material* material = MakeMaterial(shader);
    material->SetTexture(Name("_MainTex"), first);
    material->ApplyHideFlags(32);
    const UnusedAssetReport one = UnloadUnusedAssets(false);
    EXPECT_NE(FindLoadedObject(first->GetInstanceID()), nullptr);

    // A second kept material with two textures: everything it refers to survives, and the count
    // of objects searched through the generic walk does not move.
    const InstanceID firstID = first->GetInstanceID();
    std::vector<InstanceID> textures;
    Material* second = MakeMaterial(shader);
    for (const char* name : {"_MainTex", "_Detail"})
    {
        Texture2D* texture = NewEngineObject<Texture2D>(0, kMemTexture);
        second->SetTexture(Name(name), texture);
        textures.push_back(texture->GetInstanceID());
    }
    second->ApplyHideFlags(32);
    // An unused texture still goes: the collection ran, it did not keep everything.
    const InstanceID loose = NewEngineObject<Texture2D>(0, kMemTexture)->GetInstanceID();
    const UnusedAssetReport two = UnloadUnusedAssets(false);
    EXPECT_EQ(two.genericSearches, one.genericSearches) << "materials are searched by their fast path";
    EXPECT_EQ(two.unloaded, 1);
    EXPECT_EQ(FindLoadedObject(loose), nullptr);
    EXPECT_NE(FindLoadedObject(firstID), nullptr);
    EXPECT_NE(FindLoadedObject(shader->GetInstanceID()), nullptr);
    for (InstanceID id : textures)
        EXPECT_NE(FindLoadedObject(id), nullptr);

    DestroyObjectNow(first);
    for (InstanceID id : textures)
        DestroyObjectNow(FindLoadedObject(id));
}
