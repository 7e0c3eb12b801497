#include "Tools/DataWriter/Recipes/TableLighting.h"

#include "Game/Content/ContentNames.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Services/Math/Rotation.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/FeltPackage.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/Recipes/Scenes.h"
#include "Tools/DataWriter/MeshAssets.h"
#include "Tools/DataWriter/ShaderAssets.h"
#include "Tools/DataWriter/WriterKit.h"

#include <cmath>
#include <cstring>

namespace
{
namespace C = ContentNames;

// The felt fills the landscape design screen with room to spare, behind the widgets (the UI
// camera looks along +z) and facing the camera.
constexpr float kFeltHalfWidth = 700.0f;
constexpr float kFeltHalfHeight = 400.0f;
constexpr float kFeltDepth = 5.0f;
// The felt's threads take the light green; the gaps between them are darker.
const ColorRGBA kFeltThreads(0.2f, 0.42f, 0.3f, 1.0f);
constexpr float kFeltTexels = 512.0f;
// A warm light from the upper left, 30 degrees off the view's axis.
const ColorRGBA kLightColour(1.0f, 0.95f, 0.85f, 1.0f);
const Vector3f kLightDirection(0.35f, -0.40f, 1.0f);

Object* NewManager(int classID)
{
    Object* manager = CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (manager != nullptr)
    {
        manager->ResetToDefaults();
        manager->SetObjectName(GetClassNameOfID(classID));
    }
    return manager;
}

GameObject* ChildNamed(GameObject* root, const char* name)
{
    Transform& transform = *static_cast<Transform*>(root->FindTransform());
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (std::strcmp(transform.GetChild(i)->GetGameObjectPtr()->GetObjectName(), name) == 0)
            return transform.GetChild(i)->GetGameObjectPtr();
    return nullptr;
}

template <class T>
T* NewStoredObject(const char* name)
{
    T* object = static_cast<T*>(ProduceObject<T>(kMemBaseObject, kCreateObjectDefault));
    Object::AssignNewInstanceID(object);
    object->SetObjectName(name);
    return object;
}

// The felt's procedural material over the felt package: colour and normal outputs of 512 x 512
// (one mip, RAW), generated at load, tiled one texel to a UI unit.
Material* MakeFeltMaterial(WriterKit& kit, Shader* shader, std::string* error)
{
    const char* assetsFile = SceneAssetsFileName(C::kTableSceneD);
    ObjectFileBuilder* assets = assetsFile != nullptr ? FilledDataFile(assetsFile, error) : nullptr;
    auto* package = assets != nullptr ? static_cast<SubstanceArchive*>(
                                            assets->FindObjectNamed(kTableFeltPackage, kClassID_SubstanceArchive))
                                      : nullptr;
    if (package == nullptr)
    {
        if (error->empty())
            *error = "table D's felt package was not found";
        return nullptr;
    }
    kit.Builder().ReferToFile(assetsFile, *assets);
    ProceduralMaterial* material = NewStoredObject<ProceduralMaterial>("TableFelt");
    kit.OwnAsset(material);
    const uint32_t outputs[2] = {FeltPackage::kColorOutput, FeltPackage::kNormalOutput};
    const char* properties[2] = {"_MainTex", "_BumpMap"};
    OlvexPropertySheet saved;
    saved.m_Colors.emplace(FastPropertyName::IndexOf("_Color"), ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    for (int i = 0; i < 2; ++i)
    {
        ProceduralTexture* texture = NewStoredObject<ProceduralTexture>(i == 0 ? "TableFelt colour" : "TableFelt normal");
        kit.OwnAsset(texture);
        SubstanceOutputDesc& desc = texture->GetOutputDescForWriting();
        desc.substanceTextureUID = static_cast<uint64_t>(outputs[i]) << 32;
        desc.type = i + 1;
        desc.format = 1; // RAW
        desc.mipmaps = 1;
        texture->SetMaterial(material);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
        OlvexTexEnv env;
        env.m_Texture = PPtr<Texture>(texture);
        env.m_Scale = Vector2f(2.0f * kFeltHalfWidth / kFeltTexels, 2.0f * kFeltHalfHeight / kFeltTexels);
        saved.m_TexEnvs.emplace(FastPropertyName::IndexOf(properties[i]), env);
    }
    material->SetStoredForm("TableFelt", PPtr<Shader>(shader), saved);
    material->SetPackage(package);
    SubstanceRequest& request = material->GetRequest();
    request.m_PrototypeName = "felt";
    request.m_LoadingBehavior = 1;
    request.m_Hash.bytes[0] = 0x0D;
    const float size = std::log2(kFeltTexels);
    request.m_Inputs = {
        FeltPackage::StoredInput("$outputsize", FeltPackage::kOutputSizeInput, 0, SubstanceKit::kInputInteger2, size, size,
                                 0, outputs),
        FeltPackage::StoredInput("$randomseed", FeltPackage::kRandomSeedInput, 0, SubstanceKit::kInputInteger1, 1, 0, 0,
                                 outputs),
        FeltPackage::StoredInput("tint", FeltPackage::kTintInput, 0, SubstanceKit::kInputFloat3, kFeltThreads.r,
                                 kFeltThreads.g, kFeltThreads.b, outputs)};
    return material;
}

bool AddFelt(WriterKit& kit, GameObject* root, std::string* error)
{
    Shader* shader = MakeShaderAsset(LitFeltShader());
    kit.OwnAsset(shader);
    Material* material = shader != nullptr ? MakeFeltMaterial(kit, shader, error) : nullptr;
    MeshAssetDescription quad;
    const float w = kFeltHalfWidth, h = kFeltHalfHeight;
    quad.positions = {{-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}};
    quad.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    quad.uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    quad.subMeshTriangles = {{0, 1, 2, 2, 3, 0}};
    Mesh* mesh = material != nullptr ? MakeMeshAsset("TableFelt", quad, false, error) : nullptr;
    kit.OwnAsset(mesh);
    GameObject* felt = mesh != nullptr ? kit.Object(kTableFelt, root) : nullptr;
    auto* filter = felt != nullptr ? static_cast<MeshFilter*>(kit.Native(felt, kClassID_MeshFilter)) : nullptr;
    auto* renderer = felt != nullptr ? static_cast<MeshRenderer*>(kit.Native(felt, kClassID_MeshRenderer)) : nullptr;
    if (filter == nullptr || renderer == nullptr)
    {
        if (error->empty())
            *error = "table D's felt was not made";
        return false;
    }
    static_cast<Transform*>(felt->FindTransform())->SetLocalPosition(Vector3f(0.0f, 0.0f, kFeltDepth));
    filter->SetMesh(mesh);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    // The felt takes the flat background's place.
    if (GameObject* background = ChildNamed(root, C::kBackground))
        background->SetActive(false);
    return true;
}

bool AddLight(WriterKit& kit, GameObject* root, std::string* error)
{
    GameObject* go = kit.Object(kTableLight, root);
    auto* light = go != nullptr ? static_cast<Light*>(kit.Native(go, kClassID_Light)) : nullptr;
    Quaternionf rotation;
    if (light == nullptr || !LookRotationToQuaternion(Normalize(kLightDirection), Vector3f(0, 1, 0), &rotation))
    {
        *error = "table D's light was not made";
        return false;
    }
    static_cast<Transform*>(go->FindTransform())->SetLocalRotation(rotation);
    light->ResetToDefaults();
    light->SetType(kLightDirectional);
    light->SetColor(kLightColour);
    light->SetIntensity(1.0f);
    return true;
}
} // namespace

bool AddTableFeltPackage(ObjectFileBuilder& builder, std::string* error)
{
    SubstanceArchive* package = NewStoredObject<SubstanceArchive>(kTableFeltPackage);
    package->SetPackageBytes(FeltPackage::Bytes());
    if (builder.AddOwnedObject(package) == 0)
    {
        *error = "table D's felt package was not added";
        return false;
    }
    return true;
}

bool AddTableLighting(WriterKit& kit, GameObject* root, const char* scene, std::string* error)
{
    Object* renderSettings = NewManager(kClassID_RenderSettings);
    Object* lightmapSettings = NewManager(kClassID_LightmapSettings);
    kit.OwnAsset(renderSettings);
    kit.OwnAsset(lightmapSettings);
    if (renderSettings == nullptr || lightmapSettings == nullptr)
    {
        *error = std::string("the settings of the table scene ") + scene + " were not made";
        return false;
    }
    if (std::strcmp(scene, C::kTableSceneD) != 0)
        return true;
    return AddFelt(kit, root, error) && AddLight(kit, root, error);
}
