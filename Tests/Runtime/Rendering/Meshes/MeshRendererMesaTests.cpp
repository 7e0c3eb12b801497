// The toolkit's draw on the OpenGL ES device on Mesa: a mesh made from code (positions, colours,
// uv, triangles) shown by a MeshFilter and MeshRenderer, with a material for the script mapper's
// default UI shader holding a texture, drawn as the forward loop draws it (the material's pass,
// the renderer's matrix, MeshRenderer::Render). The read-back pixels match a reference computed
// here within one step.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Runtime/Rendering/ForwardDrawOnMesa.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace GlesTest;

namespace
{
constexpr int kSize = 64;
// The quad covers the texture pixel for pixel, so every pixel centre samples one texel centre and
// filtering does not enter the reference. Its corner is the game object's position.
constexpr int kMeshQuadX = 12, kMeshQuadY = 20, kMeshTexWidth = 32, kMeshTexHeight = 16;
const uint8_t kMeshBackground[4] = {51, 102, 153, 255};
const uint8_t kMeshTint[4] = {200, 150, 255, 180};

uint8_t MeshTexelByte(int x, int y, int channel)
{
    switch (channel)
    {
    case 0: return static_cast<uint8_t>(x * 7);
    case 1: return static_cast<uint8_t>(y * 13 + 30);
    case 2: return static_cast<uint8_t>(255 - 3 * (x + y));
    default: return static_cast<uint8_t>(96 + (x * 5 + y) % 160);
    }
}

void FillTexel(Texture2D*, uint8_t* pixel, int x, int y, int, int)
{
    for (int c = 0; c < 4; ++c)
        pixel[c] = MeshTexelByte(x, y, c);
}

const ShippedShader* FindShipped(const std::vector<ShippedShader>& list, const char* name)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const ShippedShader& s) { return s.declaredName == name; });
    return it != list.end() ? &*it : nullptr;
}

Shader* ParsedShader(const ShippedShader* shipped)
{
    if (shipped == nullptr)
        return nullptr;
    Shader* shader = MakeShaderAsset(*shipped);
    if (shader != nullptr)
        EXPECT_TRUE(shader->SetSourceAndParse(shipped->text)) << shipped->declaredName;
    return shader;
}
} // namespace

TEST(MeshRendererOnMesa, TheToolkitsMeshDrawsThroughItsRendererAndMaterial)
{
    RendererWorldOnMesa world;
    {
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        GfxDeviceGLES& device = scope.Device();
        LogCapture log;

        Shader* error = ParsedShader(FindShipped(BuiltinShaders(), "Hidden/InternalErrorShader"));
        ASSERT_NE(error, nullptr);
        Shader::SetDefault(error);
        Shader* colored = ParsedShader(FindShipped(UIShaders(), kUIDefaultShaderName));
        ASSERT_NE(colored, nullptr);
        ScriptMapper* mapper = static_cast<ScriptMapper*>(
            CreateObjectOfClass(kClassID_ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(mapper, nullptr);
        mapper->GetShaders().Add(PPtr<Shader>(colored), kUIDefaultShaderName);
        mapper->GetShaders().RebuildNameIndex();

        // The toolkit's draw call: the material first, ...
        Material* material = Material::CreateWithShader(mapper->FindShader(kUIDefaultShaderName), 0);
        ASSERT_NE(material, nullptr);
        ASSERT_EQ(material->ResolvedShader(), colored);
        Texture2D* atlas =
            CreateGeneratedTexture2D("Atlas", kMeshTexWidth, kMeshTexHeight, kTexFormatRGBA32, &FillTexel, 0, false);
        ASSERT_NE(atlas, nullptr);
        material->SetTexture(FastPropertyName::IndexOf("_MainTex"), atlas);
        material->SetCustomRenderQueue(3000);
        EXPECT_EQ(material->RenderQueue(), 3000);

        // ... then the mesh in the draw call's own space, ...
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        const float w = kMeshTexWidth, h = kMeshTexHeight;
        const Vector3f positions[4] = {{0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0}}; // clockwise: the front face
        const PackedColor32 tint = {kMeshTint[0], kMeshTint[1], kMeshTint[2], kMeshTint[3]};
        const PackedColor32 colours[4] = {tint, tint, tint, tint};
        const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
        ASSERT_TRUE(mesh->SetVertices(positions, 4));
        ASSERT_TRUE(mesh->SetColors(colours, 4));
        ASSERT_TRUE(mesh->SetUv(0, uv, 2, 4));
        mesh->SetSubMeshCount(1, false);
        ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, 0));
        mesh->MarkDynamic();

        // ... shown by a filter and a renderer on a game object placed at the quad's corner.
        GameObject& go = CreateGameObjectWithComponents("UIDrawCall", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<Transform*>(go.FindTransform())->SetLocalPosition(Vector3f(kMeshQuadX, kMeshQuadY, 0));
        auto* filter = static_cast<MeshFilter*>(go.FindComponentExact(kClassID_MeshFilter));
        auto* renderer = static_cast<MeshRenderer*>(go.FindComponentExact(kClassID_MeshRenderer));
        filter->SetMesh(mesh);
        renderer->SetMaterial(material->GetInstanceID(), 0);

        // The forward loop: the renderer's matrix, the material's pass, one sub-mesh.
        const std::vector<uint8_t> pixels = DrawRendererAsTheForwardLoop(device, *material, *renderer, kSize, kMeshBackground);
        ASSERT_FALSE(pixels.empty());

        // Texel times vertex colour, alpha blended over the background.
        EXPECT_EQ(CountBlendMismatches(pixels, kSize, kSize, kMeshBackground, [](int x, int y, Rgba& out) {
                      const int tx = x - kMeshQuadX, ty = y - kMeshQuadY;
                      if (tx < 0 || tx >= kMeshTexWidth || ty < 0 || ty >= kMeshTexHeight)
                          return false;
                      out = {MeshTexelByte(tx, ty, 0) / 255.0 * kMeshTint[0] / 255.0, MeshTexelByte(tx, ty, 1) / 255.0 * kMeshTint[1] / 255.0,
                             MeshTexelByte(tx, ty, 2) / 255.0 * kMeshTint[2] / 255.0, MeshTexelByte(tx, ty, 3) / 255.0 * kMeshTint[3] / 255.0};
                      return true;
                  }),
                  0);
        EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();

        DestroyObjectImmediateChecked(&go, 0);
        DestroyObjectNow(mesh);
        DestroyObjectNow(material);
        DestroyObjectNow(atlas);
        DestroyObjectNow(mapper);
        DestroyObjectNow(colored);
        Shader::ReleaseDefaultRuntimeShader();
        DestroyObjectNow(error);
    }
}
