/*
 * Builds a small asset bundle in memory and offers it to the data writer as one registered recipe.
 * WriteTableBundle has three helpers each fill the bytes of one archive file, then packs the three
 * into a web stream. Each helper creates its engine objects, hands them to an ObjectFileBuilder
 * and treats an empty build result as failure. The first failure stops the rest, and one error
 * string is passed down through the steps to carry the reason.
 */
#include "Tools/DataWriter/Recipes/TableBundle.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Persistence/AssetBundle.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/WebStreamWriter.h"

namespace
{
// Null means the class could not be created. The caller checks for it before it uses the asset.
TextAsset* NewText(const char* name, const char* text)
{
    auto* asset = static_cast<TextAsset*>(CreateObjectOfClass(kClassID_TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
    if (asset == nullptr)
        return nullptr;
    asset->SetObjectName(name);
    asset->SetScriptText(text, 0);
    return asset;
}

// The bundle object (local identifier 1) and its two assets.
bool BundleObjects(std::vector<uint8_t>* out, std::string* error)
{
    TextAsset* rules = NewText("rules", kTableBundleRulesText);
    TextAsset* greeting = NewText("greeting", kTableBundleGreetingText);
    auto* bundle =
        static_cast<AssetBundle*>(CreateObjectOfClass(kClassID_AssetBundle, 0, kMemBaseObject, kCreateObjectDefault));
    ObjectFileBuilder builder(15, false, false);
    // All three objects are created before this one check, so on failure some of them may exist.
    // The loop destroys just those, since no builder has been given them yet.
    if (rules == nullptr || greeting == nullptr || bundle == nullptr)
    {
        *error = "the bundle's classes are not registered";
        for (Object* made : std::initializer_list<Object*>{rules, greeting, bundle})
            if (made != nullptr)
                DestroyObjectNow(made);
        return false;
    }
    bundle->SetObjectName("tablebundle");
    bundle->m_PreloadTable = {PPtr<Object>(rules), PPtr<Object>(greeting)};
    // The two numbers of an entry are a start and a count in m_PreloadTable: greeting's {1, 1}
    // picks one pointer from index 1, the greeting itself. Reordering the preload table means
    // changing these and m_MainAsset.
    bundle->m_Container = {{"rules", {0, 1, PPtr<Object>(rules)}}, {"greeting", {1, 1, PPtr<Object>(greeting)}}};
    bundle->m_MainAsset = {1, 1, PPtr<Object>(greeting)};
    builder.AddOwnedObject(bundle, 1);
    builder.AddOwnedObject(rules, 2);
    builder.AddOwnedObject(greeting, 3);
    *out = builder.Build(error);
    return !out->empty();
}

// The scene: one root game object with its transform.
bool BundleScene(std::vector<uint8_t>* out, std::string* error)
{
    auto* go = static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    auto* transform =
        static_cast<Transform*>(CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    ObjectFileBuilder builder(15, false, false);
    if (go == nullptr || transform == nullptr)
    {
        *error = "no game object classes";
        return false;
    }
    // Both resets come first, so they cannot undo the name and the component set below.
    go->ResetToDefaults();
    transform->ResetToDefaults();
    go->SetObjectName(kTableBundleSceneRoot);
    go->AppendComponentNoNotify(transform);
    // Activated while the transform is its only component, as the writer kit's objects are.
    go->Activate();
    builder.AddOwnedObject(go);
    builder.AddOwnedObject(transform);
    *out = builder.Build(error);
    return !out->empty();
}

// The scene's shared assets: its preload data, which lists nothing.
bool BundleSceneSharedAssets(std::vector<uint8_t>* out, std::string* error)
{
    Object* preload = CreateObjectOfClass(kClassID_PreloadData, 0, kMemBaseObject, kCreateObjectDefault);
    if (preload == nullptr)
    {
        *error = "no preload data class";
        return false;
    }
    ObjectFileBuilder builder(15, false, false);
    builder.AddOwnedObject(preload, 1);
    *out = builder.Build(error);
    return !out->empty();
}

bool WriteTableBundle(std::vector<uint8_t>* out, std::string* error)
{
    std::vector<WebStreamFile> files(3);
    files[0].name = kTableBundleObjectsFile;
    files[1].name = kTableBundleSceneFile;
    files[2].name = kTableBundleSharedAssetsFile;
    if (!BundleObjects(&files[0].bytes, error) || !BundleScene(&files[1].bytes, error) ||
        !BundleSceneSharedAssets(&files[2].bytes, error))
        return false;
    *out = WriteWebStream(files, WebStreamOptions());
    // WriteWebStream gets no error pointer, so an empty archive needs its message set here.
    if (out->empty())
        *error = "the archive was not packed";
    return !out->empty();
}
} // namespace

const DataFileRecipeRegistration s_TableBundle({kTableBundleFile, 15, false, false, nullptr, &WriteTableBundle});
