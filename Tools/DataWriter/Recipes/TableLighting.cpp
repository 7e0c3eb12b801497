#include "Tools/DataWriter/Recipes/TableLighting.h"

#include "Game/Content/ContentNames.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Services/Math/Rotation.h"
#include "Tools/DataWriter/MeshAssets.h"
#include "Tools/DataWriter/ShaderAssets.h"
#include "Tools/DataWriter/WriterKit.h"

#include <cstring>

namespace
{
namespace C = ContentNames;

// The felt fills the landscape design screen with room to spare, behind the widgets (the UI
// camera looks along +z) and facing the camera.
constexpr float kFeltHalfWidth = 700.0f;
constexpr float kFeltHalfHeight = 400.0f;
constexpr float kFeltDepth = 5.0f;
const ColorRGBA kFeltColour(0.167f, 0.343f, 0.247f, 1.0f);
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

bool AddFelt(WriterKit& kit, GameObject* root, std::string* error)
{
    Shader* shader = MakeShaderAsset(LitDiffuseShader());
    kit.OwnAsset(shader);
    OlvexPropertySheet saved;
    saved.m_Colors.emplace(FastPropertyName::IndexOf("_Color"), kFeltColour);
    Material* material = shader != nullptr ? Material::CreateStored("TableFelt", PPtr<Shader>(shader), saved) : nullptr;
    kit.OwnAsset(material);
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
