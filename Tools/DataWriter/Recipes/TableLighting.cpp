/*
 * Writes the lighting of the table scenes: AddTableLighting gives each scene its two settings
 * managers, and table D also a felt quad, a directional light and a real-time GI system. The
 * felt's material finds by name the package that AddTableFeltPackage stores, so that package must
 * already be in the scene's assets file. TableFeltGIFiles produces the GI data separately, and a
 * static registration turns each file into a recipe. Scene and files are tied by hashes that both
 * sides compute from the same strings, so neither side can change alone.
 */
#include "Tools/DataWriter/Recipes/TableLighting.h"

#include "Game/Content/ContentNames.h"
#include "Platform/Enlighten/EnlightenKitWriter.h"
#include "Runtime/Lighting/GI/GIDataStore.h"
#include "Runtime/Lighting/GI/GIFiles.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Services/Math/Rotation.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/FeltPackage.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/Recipes/Scenes.h"
#include "Tools/DataWriter/MeshAssets.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/Recipes/Scenes.h"
#include "Tools/DataWriter/ShaderAssets.h"
#include "Tools/DataWriter/WriterKit.h"

#include <cmath>
#include <cstring>
#include <utility>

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
// The edge of the square generated textures. MakeFeltMaterial uses it both for the tiling and, as
// a logarithm, for the graph's output size, so the two stay in step.
constexpr float kFeltTexels = 512.0f;
// A warm light from the upper left, 30 degrees off the view's axis.
const ColorRGBA kLightColour(1.0f, 0.95f, 0.85f, 1.0f);
// Points right, down and into the screen, the way the light travels. It is not of unit length;
// AddLight normalizes it before building the rotation.
const Vector3f kLightDirection(0.35f, -0.40f, 1.0f);

// Returns null when the class cannot be created. The object is named after its own class.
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

// Looks at direct children only and returns the first match, or null if none has the name. The
// root must have a transform.
GameObject* ChildNamed(GameObject* root, const char* name)
{
    Transform& transform = *static_cast<Transform*>(root->FindTransform());
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (std::strcmp(transform.GetChild(i)->GetGameObjectPtr()->GetObjectName(), name) == 0)
            return transform.GetChild(i)->GetGameObjectPtr();
    return nullptr;
}

// The new instance ID matters because other objects refer to these by ID, as AddFelt does when it
// sets the renderer's material.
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
    // One check covers three failures: no assets file name, a file that could not be filled, and a
    // file without the package. The general message is set only if no earlier step left a more
    // exact one.
    if (package == nullptr)
    {
        if (error->empty())
            *error = "table D's felt package was not found";
        return nullptr;
    }
    // The package lives in another data file, so the file being built must list that file before
    // the material can point into it.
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
        // The output's identifier goes in the upper 32 bits. The cast to 64 bits has to come
        // before the shift, or the value would be lost.
        desc.substanceTextureUID = static_cast<uint64_t>(outputs[i]) << 32;
        // Gives 1 for the colour output and 2 for the normal output, following the order of the
        // arrays above.
        desc.type = i + 1;
        desc.format = 1; // RAW
        desc.mipmaps = 1;
        // The link goes both ways: the texture names its material, and the material lists its
        // textures.
        texture->SetMaterial(material);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
        OlvexTexEnv env;
        env.m_Texture = PPtr<Texture>(texture);
        // Repeats the texture so that one texel covers one unit: 1400 / 512 = 2.734 across and 800
        // / 512 = 1.5625 down.
        env.m_Scale = Vector2f(2.0f * kFeltHalfWidth / kFeltTexels, 2.0f * kFeltHalfHeight / kFeltTexels);
        saved.m_TexEnvs.emplace(FastPropertyName::IndexOf(properties[i]), env);
    }
    // Comes after the loop because the saved sheet must already hold both texture slots.
    material->SetStoredForm("TableFelt", PPtr<Shader>(shader), saved);
    material->SetPackage(package);
    SubstanceRequest& request = material->GetRequest();
    request.m_PrototypeName = "felt";
    request.m_LoadingBehavior = 1;
    request.m_Hash.bytes[0] = 0x0D;
    // The graph takes its output size as a power of two: log2(512) = 9, passed for both width and
    // height.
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

// The felt's system: 8 x 8 albedo and output texels, 16 input points, normals straight out of the
// felt, one chart.
constexpr int32_t kFeltGISize = 8;
constexpr int32_t kFeltGIPoints = 16;

// The felt renderer's GI instance hash: the scene mapping's and the owner of every texel of the
// system's albedo workspace.
Hash128 TableFeltInstanceHash() { return HashBytes("TableFelt", 9); }

// Enters the felt as the only renderer of the only system in the only atlas. The zero indices
// written here hold only while the mapping starts out empty, as it does in newly made settings.
void AddFeltGISystem(LightmapSettings& settings, MeshRenderer& felt)
{
    EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    const Hash128 system = TableFeltGISystemHash();
    EnlightenRendererInformation renderer{};
    renderer.renderer.SetInstanceID(felt.GetInstanceID());
    renderer.dynamicLightmapSTInSystem = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    renderer.systemId = 0;
    renderer.instanceHash = TableFeltInstanceHash();
    mapping.m_Renderers.push_back(renderer);
    mapping.m_Systems.push_back(EnlightenSystemInformation{0, 1, 0, 0, 0, system, system});
    mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{kTableFeltGIAtlasSize, HashBytes("TableD atlas", 12), 0});
    // The lookup is derived from the lists filled above, so it is rebuilt after the last of them
    // has changed.
    mapping.RebuildRendererLookup();
    felt.m_LightmapIndexDynamic = 0;
    // Scale and offset of the felt's texels in the atlas: 8 / 16 = 0.5 each way, starting at the
    // origin.
    felt.m_LightmapTilingOffsetDynamic = Vector4f(float(kFeltGISize) / kTableFeltGIAtlasSize,
                                                  float(kFeltGISize) / kTableFeltGIAtlasSize, 0.0f, 0.0f);
}

// Each step runs only if the one before it succeeded, so a failure passes down as null to the
// single check on filter and renderer. The caller needs the returned renderer to tie the felt to
// its GI system.
MeshRenderer* AddFelt(WriterKit& kit, GameObject* root, std::string* error)
{
    Shader* shader = MakeShaderAsset(LitFeltShader());
    kit.OwnAsset(shader);
    Material* material = shader != nullptr ? MakeFeltMaterial(kit, shader, error) : nullptr;
    MeshAssetDescription quad;
    const float w = kFeltHalfWidth, h = kFeltHalfHeight;
    // Corners run bottom left, top left, top right, bottom right. With the triangles below, that
    // winds clockwise as seen by the camera on the -z side, matching the normals.
    quad.positions = {{-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}};
    quad.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    quad.uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The felt's one GI chart covers the whole quad.
    quad.uv3 = quad.uv;
    quad.subMeshTriangles = {{0, 1, 2, 2, 3, 0}};
    Mesh* mesh = material != nullptr ? MakeMeshAsset("TableFelt", quad, false, error) : nullptr;
    kit.OwnAsset(mesh);
    GameObject* felt = mesh != nullptr ? kit.Object(kTableFelt, root) : nullptr;
    auto* filter = felt != nullptr ? static_cast<MeshFilter*>(kit.Native(felt, kClassID_MeshFilter)) : nullptr;
    auto* renderer = felt != nullptr ? static_cast<MeshRenderer*>(kit.Native(felt, kClassID_MeshRenderer)) : nullptr;
    if (filter == nullptr || renderer == nullptr)
    {
        // Keeps the message of a step that has already explained the failure, such as a missing
        // package.
        if (error->empty())
            *error = "table D's felt was not made";
        return nullptr;
    }
    static_cast<Transform*>(felt->FindTransform())->SetLocalPosition(Vector3f(0.0f, 0.0f, kFeltDepth));
    felt->SetLayer(kTableFeltLayer);
    // The felt receives the light's shadows but casts none on itself.
    renderer->SetCastShadows(0);
    filter->SetMesh(mesh);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    // The felt takes the flat background's place.
    if (GameObject* background = ChildNamed(root, C::kBackground))
        background->SetActive(false);
    return renderer;
}

bool AddLight(WriterKit& kit, GameObject* root, std::string* error)
{
    GameObject* go = kit.Object(kTableLight, root);
    auto* light = go != nullptr ? static_cast<Light*>(kit.Native(go, kClassID_Light)) : nullptr;
    Quaternionf rotation;
    // A missing light skips the rotation. LookRotationToQuaternion can also fail, and then the
    // quaternion must not be used.
    if (light == nullptr || !LookRotationToQuaternion(Normalize(kLightDirection), Vector3f(0, 1, 0), &rotation))
    {
        *error = "table D's light was not made";
        return false;
    }
    static_cast<Transform*>(go->FindTransform())->SetLocalRotation(rotation);
    // Must precede the setters below, which it would otherwise overwrite.
    light->ResetToDefaults();
    light->SetType(kLightDirectional);
    light->SetColor(kLightColour);
    light->SetIntensity(1.0f);
    // A mask with one bit per layer: layer 11 gives 1 << 11 = 2048, so the light reaches no other
    // layer.
    light->SetCullingMask(1u << kTableFeltLayer);
    // Reads the settings, changes the type and writes them back, so the remaining shadow values
    // stay at their defaults.
    ShadowSettings shadows = light->GetShadows();
    shadows.m_Type = 1; // hard
    light->SetShadows(shadows);
    return true;
}
} // namespace

bool AddTableFeltPackage(ObjectFileBuilder& builder, std::string* error)
{
    SubstanceArchive* package = NewStoredObject<SubstanceArchive>(kTableFeltPackage);
    package->SetPackageBytes(FeltPackage::Bytes());
    // An identifier of 0 means the builder did not take the object.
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
    // Other table scenes are finished here, and that counts as success.
    if (std::strcmp(scene, C::kTableSceneD) != 0)
        return true;
    MeshRenderer* felt = AddFelt(kit, root, error);
    if (felt == nullptr)
        return false;
    // Runs after AddFelt because the mapping stores the renderer's instance ID.
    AddFeltGISystem(*static_cast<LightmapSettings*>(lightmapSettings), *felt);
    return AddLight(kit, root, error);
}

// Feeds both the scene's mapping and the GI file names. The length, 21, leaves out the terminating
// zero and must follow any change to the text.
Hash128 TableFeltGISystemHash() { return HashBytes("TableD felt GI system", 21); }

// Builds all the files from constants, with names of the form "GI/<level file>/" plus a part made
// from the system hash and the file's kind. The level file name must not be null.
std::vector<TableGIFile> TableFeltGIFiles(const char* levelFileName)
{
    using namespace Enlighten;
    const Hash128 system = TableFeltGISystemHash();
    const std::string folder = std::string("GI/") + levelFileName + "/";
    auto name = [&](const char* kind) { return folder + GIFileRelativeName(system, GIFileKind(kind, -1).c_str()); };
    KitBytes points;
    // The workspace's first block holds just the number of input points, 16; the other five blocks
    // are empty but still present.
    PutKit32(points, kFeltGIPoints);
    const std::vector<KitBlockContent> workspace = {{{0, 0}, points}, {{1, 0}, {}}, {{2, 0}, {}},
                                                    {{3, 0}, {}},    {{4, 0}, {}}, {{5, 0}, {}}};
    const std::vector<KitBlockContent> coreBlocks = {{{0, 0}, {}}, {{1, 0}, {}}, {{2, 0}, {}}};
    const size_t texels = size_t(kFeltGISize) * kFeltGISize;
    // The felt owns every albedo texel of its system.
    Geo::GeoGuid feltOwner;
    std::memcpy(&feltOwner, TableFeltInstanceHash().bytes, sizeof(feltOwner));
    const std::vector<KitBlockContent> albedoBlocks = {
        {{0, 0}, AlbedoOwnerTableBlock(kFeltGISize, kFeltGISize, {feltOwner}, std::vector<uint16_t>(texels, 1))},
        {{1, 0}, {}}};
    // The order and number of entries matter: the recipes below pick files by position, with
    // indices 0 to 5.
    return {
        {name(kGIKindInputWorkspace),
         WriteKitObject(kObjectMagic, kInputWorkspaceVersion, KitFixedPart(16, system.bytes), workspace)},
        {name("vis"), VisibilityFile(KitBytes(16, 0))},
        {name(kGIKindSystemCore),
         WriteKitObject(kObjectMagic, kRadSystemCoreVersion,
                        SystemCoreFixed(system.bytes, kFeltGISize, kFeltGISize, kFeltGISize, kFeltGISize), coreBlocks)},
        {name("taw"), WriteKitObject(kObjectMagic, kAlbedoWorkspaceVersion, KitFixedPart(16, system.bytes), albedoBlocks)},
        // Normals facing the camera (-z), as RGBA bytes (128, 128, 0, 255).
        {name("rnt"), SizedTexels(kFeltGISize, kFeltGISize, std::vector<uint32_t>(texels, 0xFF008080u))},
        {name("ecm"), SizedTexels(kFeltGISize, kFeltGISize, std::vector<uint32_t>(texels, 1u))},
    };
}

namespace
{
// Table D's GI files, one plain-file recipe each.
const std::vector<TableGIFile>& TableDGIFiles()
{
    // Built on the first call and kept until the program ends. The registrations are given
    // pointers into these names, so the list must neither move nor be rebuilt.
    static const std::vector<TableGIFile> files = TableFeltGIFiles(LevelFileName(SceneNumber(C::kTableSceneD)));
    return files;
}

// The index is a template argument because a recipe takes a plain function pointer, which cannot
// carry it. Copying cannot fail with a message, so the error parameter stays unnamed.
template <size_t Index>
bool TableDGIFileBytes(std::vector<uint8_t>* out, std::string*)
{
    *out = TableDGIFiles()[Index].bytes;
    return true;
}

// The comma fold registers one recipe per index, in ascending order. The returned true only gives
// the static below a value to hold.
template <size_t... Index>
bool RegisterTableDGIFiles(std::index_sequence<Index...>)
{
    (DataFileRecipeRegistration({TableDGIFiles()[Index].name.c_str(), 15, false, false, nullptr,
                                 &TableDGIFileBytes<Index>}),
     ...);
    return true;
}

// Initializing this constant is what runs the registration. The 6 must equal the number of files
// TableFeltGIFiles returns: a larger value would read past the list, a smaller one would leave
// files unwritten.
const bool s_TableDGIFiles = RegisterTableDGIFiles(std::make_index_sequence<6>());
} // namespace
