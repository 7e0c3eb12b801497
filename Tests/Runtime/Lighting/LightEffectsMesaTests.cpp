// The sky, a halo and a flare together on Mesa: a camera clearing with a six-pass sky of faces
// drawn by code, a point light drawing its halo and a second light with a flare seen by the
// camera's flare layer, read back and compared with the project's reference image.
// OLVEX_WRITE_SKY_EFFECTS=<file> writes the capture (how the reference was made).

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/Geometry/MeshVertexFormat.h"
#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Rendering/Environment/HaloManager.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Environment/Skybox.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/DataWriter/FlareAssets.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <memory>
#include <string>

namespace
{
constexpr int kSize = 64; // the scene world's screen

void FillWhite(Texture2D*, uint8_t* pixel, int, int, int, int) { std::fill(pixel, pixel + 4, uint8_t{255}); }

class SkyEffectsMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(kSize);
        if (HasFatalFailure())
            return;
        for (const char* name : {"Hidden/Internal-Halo", "Hidden/Internal-Flare"})
            EXPECT_NE(ParseShipped(BuiltinShaders(), name, true), nullptr) << name;
    }
    void TearDown() override
    {
        ReleaseHaloMaterial();
        FlareManager::ReleaseMaterial();
        TearDownMesaScene();
    }
    Light* AddLight(int type, const Vector3f& position, const ColorRGBA& colour)
    {
        GameObject& go = CreateGameObjectWithComponents("light", "Transform", "Light", nullptr);
        objects.push_back(&go);
        static_cast<Transform*>(go.FindTransform())->SetWorldPosition(position);
        Light* light = static_cast<Light*>(go.FindComponentExact(kClassID_Light));
        light->SetType(type);
        light->SetColor(colour);
        light->SetIntensity(1.0f);
        return light;
    }

};

TEST_F(SkyEffectsMesaTest, TheSkyAHaloAndAFlareMatchTheReference)
{
    // The camera looks down +z, where face 0 of the sky lies.
    std::string faces;
    for (const char* colour : {"vec4(0.15, 0.25, 0.5, 1.0)", "vec4(1.0, 0.0, 1.0, 1.0)", "vec4(1.0, 1.0, 1.0, 1.0)",
                               "vec4(0.0, 0.0, 0.0, 1.0)", "vec4(1.0, 1.0, 0.0, 1.0)", "vec4(0.0, 1.0, 1.0, 1.0)"})
        faces += SkyFace(colour);
    Shader* sky = NewEngineObject<Shader>(4, kMemBaseObject);
    made.push_back(sky);
    ASSERT_TRUE(sky->SetSourceAndParse("Shader \"Test/SkyFaces\" {\n  SubShader {\n" + faces + "  }\n}\n"));
    Material* skyMaterial = Material::CreateWithShader(sky, 0);
    made.push_back(skyMaterial);
    GetRenderSettings().m_SkyboxMaterial.SetInstanceID(skyMaterial->GetInstanceID());

    Camera* camera = AddCamera(0.0f, Vector3f(kSize / 2.0f, kSize / 2.0f, -10.0f));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(kSize / 2.0f);
    camera->SetClearFlags(1);
    camera->ResetAspect();
    std::string error;
    ASSERT_NE(AddComponent(*camera->GetGameObjectPtr(), kClassID_FlareLayer, nullptr, &error), nullptr) << error;

    // A warm halo at the left, 12 units across (halo strength 0.5 x range 12).
    Light* halo = AddLight(kLightPoint, Vector3f(18.0f, 40.0f, 10.0f), ColorRGBA(1.0f, 0.6f, 0.2f, 1.0f));
    halo->SetRange(12.0f);
    halo->SetDrawHalo(true);

    // A flare of one white square element, tinted green, at the source on the right.
    Texture2D* white = CreateGeneratedTexture2D("White", 2, 2, kTexFormatRGBA32, &FillWhite, 0, false);
    ASSERT_NE(white, nullptr);
    made.push_back(white);
    Flare* asset = MakeFlareAsset(
        "Green", white, 2, {FlareElement{0, 0.0f, 30.0f, ColorRGBA(0.2f, 0.8f, 0.3f, 1.0f), false, false, false, false}},
        false);
    ASSERT_NE(asset, nullptr);
    made.push_back(asset);
    Light* flare = AddLight(kLightPoint, Vector3f(46.0f, 20.0f, 20.0f), ColorRGBA(1, 1, 1, 1));
    flare->SetFlare(asset->GetInstanceID());
    ASSERT_NE(flare->GetFlareHandle(), -1);

    LogCapture log;
    GfxDevice& device = scope->Device();
    std::vector<uint8_t> frame(kSize * kSize * 4);
    device.BeginFrame();
    CameraRegistry::Instance()->RenderCameras();
    ASSERT_TRUE(device.ReadPixelsToImage(0, 0, kSize, kSize, frame.data()));
    device.EndFrame();
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();

    auto pixel = [&](int x, int y) { return &frame[size_t(y * kSize + x) * 4]; };
    // The sky's face 0 far from both effects; the halo's centre brighter and warmer; the flare
    // square added over the sky.
    const uint8_t* sky00 = pixel(4, 4);
    EXPECT_NEAR(sky00[0], 38, 1);
    EXPECT_NEAR(sky00[1], 64, 1);
    EXPECT_NEAR(sky00[2], 128, 1);
    const uint8_t* haloCentre = pixel(18, 40);
    EXPECT_GT(haloCentre[0], sky00[0] + 100);
    EXPECT_GT(haloCentre[0], haloCentre[2]);
    const uint8_t* flareCentre = pixel(46, 20);
    EXPECT_NEAR(flareCentre[1], std::min(255, 64 + 204), 2);
    EXPECT_NEAR(flareCentre[0], 38 + 51, 2);

    const int difference =
        toolkit_test::DifferenceFromReference(frame, OLVEX_TEST_FIXTURES "/Lighting/sky_halo_flare.png", "OLVEX_WRITE_SKY_EFFECTS", kSize, kSize);
    EXPECT_GE(difference, 0) << "the reference image is missing";
    EXPECT_LE(difference, 3) << "the frame differs from the reference image";
}
} // namespace
