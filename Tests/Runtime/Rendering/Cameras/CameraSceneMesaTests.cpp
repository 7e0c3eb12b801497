// A scene of mesh renderers drawn by the frame's camera pass on Mesa: culled, split into the
// opaque and transparent lists, drawn with the shipped toolkit shader and read back. A second
// camera over the right half clears only its viewport. Blits read back too: a copy into a render
// texture reproduces its source.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Environment/GraphicsSettings.h"
#include "Runtime/Rendering/Textures/RenderTargetLinks.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Environment/Skybox.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Services/Threads/JobScheduler.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"
#include "Tests/Runtime/Rendering/RenderTargetTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <GLES3/gl3.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

namespace
{
constexpr int kSize = 64; // the scene world's screen

struct Rgba8
{
    int r, g, b, a;
};

void FillWhite(Texture2D*, uint8_t* pixel, int, int, int, int) { std::fill(pixel, pixel + 4, uint8_t{255}); }

// Left half red, right half blue, bottom row green: a flip shows.
void FillHalves(Texture2D*, uint8_t* pixel, int x, int y, int width, int)
{
    const bool right = x >= width / 2;
    pixel[0] = y == 0 ? 0 : right ? 0 : 255;
    pixel[1] = y == 0 ? 255 : 0;
    pixel[2] = y == 0 ? 0 : right ? 255 : 0;
    pixel[3] = 255;
}

class CameraSceneMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(kSize);
        uiShader = ParseShipped(UIShaders(), kUIDefaultShaderName, true);
        blitShader = ParseShipped(BuiltinShaders(), "Hidden/BlitCopy", true);
        ASSERT_NE(uiShader, nullptr);
        ASSERT_NE(blitShader, nullptr);
        white = CreateGeneratedTexture2D("White", 2, 2, kTexFormatRGBA32, &FillWhite, 0, false);
        ASSERT_NE(white, nullptr);
        made.push_back(white);
    }
    void TearDown() override
    {
        ReleaseBlitCopyMaterial();
        TearDownMesaScene();
    }

    // A quad of one colour from (x0, y0) to (x1, y1) at depth z, drawn with the toolkit shader
    // in the given queue over the texture (white when none is given).
    void AddQuad(const char* name, float x0, float y0, float x1, float y1, float z, Rgba8 colour, int queue,
                 Texture* texture = nullptr)
    {
        Material* material = Material::CreateWithShader(uiShader, 0);
        ASSERT_NE(material, nullptr);
        made.push_back(material);
        material->SetTexture(FastPropertyName::IndexOf("_MainTex"), texture != nullptr ? texture : white);
        material->SetCustomRenderQueue(queue);
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        made.push_back(mesh);
        const Vector3f positions[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
        const PackedColor32 c = {static_cast<uint8_t>(colour.r), static_cast<uint8_t>(colour.g),
                                 static_cast<uint8_t>(colour.b), static_cast<uint8_t>(colour.a)};
        const PackedColor32 colours[4] = {c, c, c, c};
        const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
        ASSERT_TRUE(mesh->SetVertices(positions, 4));
        ASSERT_TRUE(mesh->SetColors(colours, 4));
        ASSERT_TRUE(mesh->SetUv(0, uv, 2, 4));
        mesh->SetSubMeshCount(1, false);
        ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, 0));
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        objects.push_back(&go);
        static_cast<Transform*>(go.FindTransform())->SetLocalPosition(Vector3f(0, 0, z));
        static_cast<MeshFilter*>(go.FindComponentExact(kClassID_MeshFilter))->SetMesh(mesh);
        static_cast<MeshRenderer*>(go.FindComponentExact(kClassID_MeshRenderer))->SetMaterial(material->GetInstanceID(), 0);
    }
    // An orthographic camera showing world x, y in [0, 64] pixel for pixel, looking down +z.
    Camera* AddSceneCamera(float depth, Rgba8 background)
    {
        Camera* camera = AddCamera(depth, Vector3f(kSize / 2.0f, kSize / 2.0f, -10.0f));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(kSize / 2.0f);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(
            ColorRGBA{background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, background.a / 255.0f});
        camera->ResetAspect();
        return camera;
    }
    // One frame of every camera.
    void RenderFrame()
    {
        scope->Device().BeginFrame();
        CameraRegistry::Instance()->RenderCameras();
        scope->Device().EndFrame();
    }
    // One frame of every camera over a screen cleared to black at the far plane.
    void RenderFrameOverBlack()
    {
        GfxDevice& device = scope->Device();
        device.BeginFrame();
        const float black[4] = {0, 0, 0, 1};
        device.ClearTarget(7, black, 1.0f, 0);
        CameraRegistry::Instance()->RenderCameras();
        device.EndFrame();
    }
    // A shader parsed from the text and a material of a shader, both destroyed with the test.
    Shader* TestShader(const std::string& text)
    {
        Shader* shader = NewEngineObject<Shader>(4, kMemBaseObject);
        made.push_back(shader);
        EXPECT_TRUE(shader->SetSourceAndParse(text));
        return shader;
    }
    Material* TestMaterial(Shader* shader)
    {
        Material* material = Material::CreateWithShader(shader, 0);
        EXPECT_NE(material, nullptr);
        made.push_back(material);
        return material;
    }
    // The shipped depth-normals shader, parsed and named in the script mapper.
    bool MapDepthNormalsShader() { return ParseShipped(BuiltinShaders(), kDepthNormalsShaderName, true) != nullptr; }
    // Begins a frame reading from the published depth-normals texture; null (no frame) without one.
    RenderTexture* ReadFromDepthNormalsTexture()
    {
        RenderTexture* texture = GlobalRenderTexture("_CameraDepthNormalsTexture");
        if (texture == nullptr)
            return nullptr;
        scope->Device().BeginFrame();
        EXPECT_TRUE(RenderTexture::MakeCurrentTarget(texture, 0, -1, 0));
        return texture;
    }
    // Draws the quad added last with the material instead.
    void SetLastQuadMaterial(Material* material)
    {
        static_cast<MeshRenderer*>(objects.back()->FindComponentExact(kClassID_MeshRenderer))
            ->SetMaterial(material->GetInstanceID(), 0);
    }
    Rgba8 Pixel(int x, int y)
    {
        uint8_t p[4] = {};
        EXPECT_TRUE(scope->Device().ReadPixelsToImage(x, y, 1, 1, p));
        return Rgba8{p[0], p[1], p[2], p[3]};
    }

    Shader* uiShader = nullptr;
    Shader* blitShader = nullptr;
    Texture2D* white = nullptr;
};

void ExpectNear(const Rgba8& actual, const Rgba8& expected, const char* where)
{
    EXPECT_NEAR(actual.r, expected.r, 1) << where;
    EXPECT_NEAR(actual.g, expected.g, 1) << where;
    EXPECT_NEAR(actual.b, expected.b, 1) << where;
}

TEST_F(CameraSceneMesaTest, TheFramesCameraPassDrawsOpaqueThenBlendedRenderersOverItsBackground)
{
    const Rgba8 background{51, 102, 153, 255};
    const Rgba8 red{255, 0, 0, 255};
    const Rgba8 green{0, 255, 0, 128};
    AddQuad("solid", 8, 8, 40, 40, 0.0f, red, 2000);
    // Nearer the camera but drawn after the solid quad: it blends over whatever is there.
    AddQuad("glass", 24, 24, 56, 56, -1.0f, green, 3000);
    AddSceneCamera(0.0f, background);
    // A later camera over the right half that shows nothing: it clears only its viewport.
    Camera* right = AddSceneCamera(1.0f, Rgba8{255, 255, 0, 255});
    right->SetViewportRect(Rectf{0.5f, 0.0f, 0.5f, 1.0f});
    right->SetCullingMask(0);
    right->ResetAspect();
    LogCapture log;

    GfxDevice& device = scope->Device();
    device.BeginFrame();
    CameraRegistry::Instance()->RenderCameras();
    device.EndFrame();

    auto blend = [](const Rgba8& over, const Rgba8& under) {
        const double a = over.a / 255.0;
        return Rgba8{static_cast<int>(std::lround(over.r * a + under.r * (1 - a))),
                     static_cast<int>(std::lround(over.g * a + under.g * (1 - a))),
                     static_cast<int>(std::lround(over.b * a + under.b * (1 - a))), 255};
    };
    struct Probe
    {
        const char* where;
        int x, y;
        Rgba8 expected;
    };
    const Probe probes[] = {
        {"background", 4, 4, background},
        {"background above the solid quad", 20, 44, background},
        {"solid quad alone", 12, 12, red},
        {"solid quad left of the glass", 20, 30, red},
        {"glass over the solid quad", 28, 28, blend(green, red)},
        {"glass over the background", 28, 44, blend(green, background)},
        {"right half: the second camera's clear", 40, 20, Rgba8{255, 255, 0, 255}},
        {"right half over the glass", 50, 50, Rgba8{255, 255, 0, 255}},
    };
    for (const Probe& p : probes)
        ExpectNear(Pixel(p.x, p.y), p.expected, p.where);
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

int s_FilterRuns = 0;
RenderTexture* s_FilterSource = nullptr;
void CopyFilter(Object*, RenderTexture* source, RenderTexture* destination)
{
    ++s_FilterRuns;
    s_FilterSource = source;
    BlitCopy(source, destination);
}

// With a final filter the camera draws into a pooled temporary; the filter's copy puts the scene
// on the back buffer, and every temporary is back in the pool afterwards.
TEST_F(CameraSceneMesaTest, AFinalFilterReceivesTheScene)
{
    CreateTempRenderTexturePool();
    const Rgba8 background{51, 102, 153, 255};
    AddQuad("solid", 8, 8, 40, 40, 0.0f, Rgba8{255, 0, 0, 255}, 2000);
    Camera* camera = AddSceneCamera(0.0f, background);
    camera->AddImageFilter(ImageFilter{camera->GetInstanceID(), &CopyFilter, 0, 0});
    s_FilterRuns = 0;
    s_FilterSource = nullptr;
    LogCapture log;
    RenderFrameOverBlack();
    EXPECT_EQ(s_FilterRuns, 1);
    ASSERT_NE(s_FilterSource, nullptr) << "the camera drew into a temporary";
    EXPECT_STREQ(s_FilterSource->GetObjectName(), "ImageEffects Temp");
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);
    ExpectNear(Pixel(4, 4), background, "background");
    ExpectNear(Pixel(12, 12), Rgba8{255, 0, 0, 255}, "solid quad");
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
    camera->RemoveImageFilter(camera->GetInstanceID(), &CopyFilter);
    DestroyTempRenderTexturePool();
}

TEST_F(CameraSceneMesaTest, BlitCopyReproducesImagesAndRenderTexturesUpright)
{
    constexpr int w = 8, h = 4;
    Texture2D* image = CreateGeneratedTexture2D("Halves", w, h, kTexFormatRGBA32, &FillHalves, 0, false);
    ASSERT_NE(image, nullptr);
    made.push_back(image);
    RenderTexture* copy = NewRenderTexture(w, h, kTexDim2D, 0, 0);
    RenderTexture* second = NewRenderTexture(w, h, kTexDim2D, 0, 0);
    made.push_back(copy);
    made.push_back(second);
    struct Case
    {
        const char* name;
        Texture* source;
        RenderTexture* destination;
    };
    // The image into a render texture, then that render texture into another (on OpenGL targets
    // keep their texel height positive: nothing is flipped).
    const Case cases[] = {
        {"image", image, copy},
        {"render texture", copy, second},
    };
    GfxDevice& device = scope->Device();
    for (const Case& c : cases)
    {
        device.BeginFrame();
        LogCapture log;
        BlitCopy(c.source, c.destination);
        EXPECT_EQ(log.All(), "") << c.name;
        ASSERT_TRUE(RenderTexture::MakeCurrentTarget(c.destination, 0, -1, 0));
        for (int y = 0; y < h; ++y)
        {
            const bool green = y == 0;
            ExpectNear(Pixel(1, y), green ? Rgba8{0, 255, 0, 255} : Rgba8{255, 0, 0, 255}, c.name);
            ExpectNear(Pixel(w - 2, y), green ? Rgba8{0, 255, 0, 255} : Rgba8{0, 0, 255, 255}, c.name);
        }
        RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
        device.EndFrame();
    }
}

// A quad drawn red by its colour pass, with a shadow-caster pass that only writes depth.
std::string DepthCasterShader()
{
    return "Shader \"Test/DepthCaster\" {\n  SubShader {\n" + OneColourPass("", "vec4(1.0, 0.0, 0.0, 1.0)") +
           OneColourPass("      Tags { \"LightMode\" = \"ShadowCaster\" }\n", "vec4(0.0)") + "  }\n}\n";
}

// A camera asking for the depth texture draws its opaque objects' shadow-caster passes into a
// pooled depth texture first, publishes it as "_CameraDepthTexture" and then draws its scene
// into its own target as before; the texture is back in the pool after the render.
TEST_F(CameraSceneMesaTest, ADepthTextureHoldsTheOpaqueSceneAndTheCameraStillDrawsItsTarget)
{
    CreateTempRenderTexturePool();
    const Rgba8 background{51, 102, 153, 255};
    AddQuad("solid", 8, 8, 40, 40, 0.0f, Rgba8{255, 0, 0, 255}, 2000);
    SetLastQuadMaterial(TestMaterial(TestShader(DepthCasterShader())));
    Camera* camera = AddSceneCamera(0.0f, background);
    camera->SetDepthTextureMode(kDepthTextureDepth);
    LogCapture log;
    GfxDevice& device = scope->Device();
    device.BeginFrame();
    CameraRegistry::Instance()->RenderCameras();
    device.EndFrame();
    ExpectNear(Pixel(4, 4), background, "background");
    ExpectNear(Pixel(12, 12), Rgba8{255, 0, 0, 255}, "solid quad");
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();

    RenderTexture* depth = GlobalRenderTexture("_CameraDepthTexture");
    ASSERT_NE(depth, nullptr);
    EXPECT_STREQ(depth->GetObjectName(), "Camera DepthTexture");
    EXPECT_EQ(depth->GetWidth(), kSize);
    EXPECT_EQ(depth->GetColorFormat(), kRTFormatDepth);
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);

    // Sampled into a colour texture: the quad is near the camera, the rest at the far plane.
    RenderTexture* view = NewRenderTexture(kSize, kSize, kTexDim2D, 0, 0);
    made.push_back(view);
    device.BeginFrame();
    BlitCopy(depth, view);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(view, 0, -1, 0));
    EXPECT_LT(Pixel(12, 12).r, 64) << "the quad's depth";
    EXPECT_EQ(Pixel(4, 4).r, 255) << "cleared to the far plane";
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    scope->Device().EndFrame();
    DestroyTempRenderTexturePool();
}
// A red shader whose subshader carries a render type and a queue.
std::string RenderTypeShader(const std::string& name, const std::string& type, const std::string& queue)
{
    return "Shader \"" + name + "\" {\n  SubShader {\n    Tags { \"RenderType\" = \"" + type + "\" \"Queue\" = \"" +
           queue + "\" }\n" + OneColourPass("", "vec4(1.0, 0.0, 0.0, 1.0)") + "  }\n}\n";
}

// The normal of a packed depth-normals texel (the shader's stereographic packing undone) and its
// depth over the far plane.
struct NormalDepth
{
    Vector3f normal;
    float depth;
};
NormalDepth UnpackNormalDepth(const Rgba8& texel)
{
    const float scale = 1.7777f;
    const float x = (texel.r / 255.0f * 2.0f - 1.0f) * scale;
    const float y = (texel.g / 255.0f * 2.0f - 1.0f) * scale;
    const float g = 2.0f / (x * x + y * y + 1.0f);
    return NormalDepth{Vector3f(g * x, g * y, g - 1.0f), texel.b / 255.0f + texel.a / (255.0f * 255.0f)};
}

// A camera asking for depth-normals draws every opaque object with the shipped shader into a
// pooled ARGB32 texture before its scene: view-space normals and depth where the objects are,
// (0.5, 0.5, 1, 1) elsewhere; transparent objects have no subshader there and are left out.
TEST_F(CameraSceneMesaTest, TheDepthNormalsTextureHoldsViewNormalsAndDepthOfOpaqueObjectsOnly)
{
    CreateTempRenderTexturePool();
    ASSERT_TRUE(MapDepthNormalsShader());
    Shader* opaque = TestShader(RenderTypeShader("Test/Opaque", "Opaque", "Geometry"));
    Shader* transparent = TestShader(RenderTypeShader("Test/Glass", "Transparent", "Transparent"));

    // Facing the camera (world -z), tilted towards +x, and a transparent quad facing the camera.
    struct SceneQuad
    {
        const char* name;
        float x0, y0;
        Shader* shader;
        int queue;
        Vector3f normal;
    } const scene[] = {
        {"facing", 8, 8, opaque, 2000, Vector3f(0, 0, -1)},
        {"tilted", 36, 8, opaque, 2000, Vector3f(0.6f, 0, -0.8f)},
        {"glass", 8, 36, transparent, 3000, Vector3f(0, 0, -1)},
    };
    for (const SceneQuad& o : scene)
    {
        AddQuad(o.name, o.x0, o.y0, o.x0 + 20, o.y0 + 20, 0.0f, Rgba8{255, 255, 255, 255}, o.queue);
        Mesh* mesh = static_cast<Mesh*>(made.back());
        const Vector3f normals[4] = {o.normal, o.normal, o.normal, o.normal};
        ASSERT_TRUE(mesh->SetNormals(normals, 4));
        Material* material = TestMaterial(o.shader);
        ASSERT_NE(material, nullptr);
        material->SetCustomRenderQueue(o.queue);
        SetLastQuadMaterial(material);
    }
    const Rgba8 background{51, 102, 153, 255};
    Camera* camera = AddSceneCamera(0.0f, background);
    camera->SetFar(100.0f);
    camera->SetDepthTextureMode(kDepthTextureDepthNormals);
    LogCapture log;
    RenderFrame();
    ExpectNear(Pixel(12, 12), Rgba8{255, 0, 0, 255}, "the scene still reaches the camera's target");
    ExpectNear(Pixel(60, 60), background, "background");
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);

    RenderTexture* texture = ReadFromDepthNormalsTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetObjectName(), "Camera DepthNormalsTexture");
    EXPECT_EQ(texture->GetColorFormat(), kRTFormatARGB32);
    EXPECT_EQ(texture->GetWidth(), kSize);
    struct Probe
    {
        const char* where;
        int x, y;
        Vector3f normal; // in view space, where the camera looks down -z
        float depth;
    } const probes[] = {
        {"facing quad", 12, 12, Vector3f(0, 0, 1), 0.1f},
        {"tilted quad", 40, 12, Vector3f(0.6f, 0, 0.8f), 0.1f},
    };
    for (const Probe& p : probes)
    {
        const NormalDepth got = UnpackNormalDepth(Pixel(p.x, p.y));
        EXPECT_NEAR(got.normal.x, p.normal.x, 0.02f) << p.where;
        EXPECT_NEAR(got.normal.y, p.normal.y, 0.02f) << p.where;
        EXPECT_NEAR(got.normal.z, p.normal.z, 0.02f) << p.where;
        EXPECT_NEAR(got.depth, p.depth, 0.002f) << p.where;
    }
    for (const auto& [where, x, y] : {std::tuple{"glass", 12, 40}, std::tuple{"background", 60, 60}})
    {
        const Rgba8 texel = Pixel(x, y);
        EXPECT_NEAR(texel.r, 128, 1) << where;
        EXPECT_NEAR(texel.g, 128, 1) << where;
        EXPECT_EQ(texel.b, 255) << where;
        EXPECT_EQ(texel.a, 255) << where;
    }
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    scope->Device().EndFrame();
    DestroyTempRenderTexturePool();
}
// A sky pass: no depth writes, both faces, one colour (a GLSL vec4 expression).
std::string SkyPass(const std::string& colour, const std::string& declarations = "")
{
    return OneColourPass("      ZWrite Off Cull Off\n", colour, declarations);
}

// A camera over the right half of the screen gets textures of its own pixel size and draws all of
// its view into them (shaders sample them by positions within the viewport); not its view
// stretched over a screen-sized texture.
TEST_F(CameraSceneMesaTest, AHalfScreenCameraDrawsItsWholeViewIntoDepthTexturesOfItsSize)
{
    CreateTempRenderTexturePool();
    ASSERT_TRUE(MapDepthNormalsShader());
    // The camera shows world x from 16 to 48 in 32 texels: the quad covers texels 4 to 24.
    AddQuad("facing", 20, 8, 40, 28, 0.0f, Rgba8{255, 255, 255, 255}, 2000);
    SetLastQuadMaterial(TestMaterial(TestShader(RenderTypeShader("Test/Opaque", "Opaque", "Geometry"))));
    Camera* camera = AddSceneCamera(0.0f, Rgba8{51, 102, 153, 255});
    camera->SetViewportRect(Rectf{0.5f, 0.0f, 0.5f, 1.0f});
    camera->ResetAspect();
    camera->SetDepthTextureMode(kDepthTextureDepthNormals);
    LogCapture log;
    RenderFrame();
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
    RenderTexture* texture = ReadFromDepthNormalsTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), kSize / 2);
    EXPECT_EQ(texture->GetHeight(), kSize);
    struct Probe
    {
        const char* where;
        int x, y;
        bool quad;
    } const probes[] = {
        {"quad", 10, 12, true},       {"quad's right end", 22, 12, true}, {"left of the quad", 2, 12, false},
        {"right of the quad", 28, 12, false}, {"above the quad", 10, 50, false},
    };
    for (const Probe& p : probes)
    {
        if (p.quad)
            EXPECT_LT(Pixel(p.x, p.y).b, 16) << p.where << ": the quad's depth";
        else
            EXPECT_EQ(Pixel(p.x, p.y).b, 255) << p.where << ": the far plane";
    }
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    scope->Device().EndFrame();
    DestroyTempRenderTexturePool();
}

// The test's stand-in for a camera's skybox component.
Material* s_ComponentSky = nullptr;
Camera* s_ComponentCamera = nullptr;
Material* ComponentSky(Camera& camera) { return &camera == s_ComponentCamera ? s_ComponentSky : nullptr; }

// A camera clearing with the skybox draws the render settings' sky material behind its opaque
// objects: a one-pass material on the sphere, a six-pass one a face per pass (looking down +z the
// camera sees face 0 only) unless its shader forbids it; a camera clearing to its colour draws no
// sky.
TEST_F(CameraSceneMesaTest, ACameraClearingWithTheSkyboxFillsItsBackgroundWithTheSky)
{
    Shader* solid = TestShader("Shader \"Test/SkySolid\" {\n  Properties { _Color (\"Sky\", Color) = (1, 1, 1, 1) }\n"
                               "  SubShader {\n" +
                               SkyPass("_Color", "uniform lowp vec4 _Color;\n") + "  }\n}\n");
    std::string faces;
    const char* faceColours[6] = {"vec4(0.0, 1.0, 0.0, 1.0)", "vec4(1.0, 0.0, 1.0, 1.0)", "vec4(1.0, 1.0, 1.0, 1.0)",
                                  "vec4(0.0, 0.0, 0.0, 1.0)", "vec4(1.0, 1.0, 0.0, 1.0)", "vec4(0.0, 1.0, 1.0, 1.0)"};
    for (const char* colour : faceColours)
        faces += SkyPass(colour);
    Material* solidSky = TestMaterial(solid);
    Material* facesSky = TestMaterial(TestShader("Shader \"Test/SkyFaces\" {\n  SubShader {\n" + faces + "  }\n}\n"));
    // The same six passes where the shader forbids a face per pass: each draws the whole sphere,
    // so the last one shows.
    Material* noFacesSky = TestMaterial(TestShader("Shader \"Test/SkyNoFaces\" {\n  SubShader {\n"
                                                   "    Tags { \"ForceNoSixSided\" = \"true\" }\n" +
                                                   faces + "  }\n}\n"));
    // Passes of no normal kind draw nothing on the sphere.
    Material* grabSky = TestMaterial(TestShader("Shader \"Test/SkyGrab\" {\n  SubShader {\n    GrabPass { }\n  }\n}\n"));
    ASSERT_NE(solidSky, nullptr);
    ASSERT_NE(facesSky, nullptr);
    ASSERT_NE(noFacesSky, nullptr);
    ASSERT_NE(grabSky, nullptr);
    solidSky->SetColor(FastPropertyName::IndexOf("_Color"), ColorRGBA{200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1.0f});
    // The toolkit shader writes no depth: the quad draws red with one that does.
    AddQuad("solid", 8, 8, 40, 40, 0.0f, Rgba8{255, 0, 0, 255}, 2000);
    SetLastQuadMaterial(TestMaterial(TestShader(DepthCasterShader())));

    const Rgba8 background{51, 102, 153, 255};
    const Rgba8 skyColour{200, 100, 50, 255};
    struct Case
    {
        const char* name;
        Material* sky;
        int clearFlags;
        bool orthographic;
        Rgba8 expected; // at the corners, outside the quad
    } const cases[] = {
        {"sphere", solidSky, 1, true, skyColour},
        {"sphere, perspective from afar", solidSky, 1, false, skyColour},
        {"six faces", facesSky, 1, true, Rgba8{0, 255, 0, 255}},
        {"six passes on the sphere", noFacesSky, 1, true, Rgba8{0, 255, 255, 255}},
        {"grab passes only", grabSky, 1, true, background},
        {"solid colour clear", solidSky, 2, true, background},
        {"no sky material", nullptr, 1, true, background},
    };
    Camera* camera = AddSceneCamera(0.0f, background);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetRenderSettings().m_SkyboxMaterial.SetInstanceID(c.sky != nullptr ? c.sky->GetInstanceID() : 0);
        camera->SetClearFlags(c.clearFlags);
        camera->SetOrthographic(c.orthographic);
        // The perspective camera stands back far enough to see the quad small in the middle.
        static_cast<Transform*>(camera->GetGameObjectPtr()->FindTransform())
            ->SetLocalPosition(Vector3f(kSize / 2.0f, kSize / 2.0f, c.orthographic ? -10.0f : -200.0f));
        LogCapture log;
        RenderFrameOverBlack();
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{61, 61}, std::pair{2, 61}, std::pair{61, 2}})
            ExpectNear(Pixel(x, y), c.expected, "corner");
        ExpectNear(Pixel(c.orthographic ? 12 : 30, c.orthographic ? 12 : 30), Rgba8{255, 0, 0, 255},
                   "the opaque quad stays in front");
        EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
    }

    // A camera's own skybox component wins over the render settings' material.
    GetRenderSettings().m_SkyboxMaterial.SetInstanceID(solidSky->GetInstanceID());
    camera->SetClearFlags(1);
    camera->SetOrthographic(true);
    static_cast<Transform*>(camera->GetGameObjectPtr()->FindTransform())
        ->SetLocalPosition(Vector3f(kSize / 2.0f, kSize / 2.0f, -10.0f));
    s_ComponentSky = facesSky;
    s_ComponentCamera = camera;
    SetSkyboxComponentLookup(&ComponentSky);
    RenderFrameOverBlack();
    SetSkyboxComponentLookup(nullptr);
    ExpectNear(Pixel(2, 2), Rgba8{0, 255, 0, 255}, "the component's sky");
}
// An opaque-stage filter that leaves its destination bound without the scene's depth: the
// transparent stage still tests against the opaque objects' depth.
void CopyAndBindDestination(Object*, RenderTexture* source, RenderTexture* destination)
{
    ++s_FilterRuns;
    BlitCopy(source, destination);
    RenderTexture::MakeCurrentTarget(destination, 0, -1, 0);
}

TEST_F(CameraSceneMesaTest, TransparentObjectsAfterAnOpaqueStageFilterAreHiddenBehindOpaqueOnes)
{
    CreateTempRenderTexturePool();
    const Rgba8 background{51, 102, 153, 255};
    // The red quad writes depth; the green one lies behind it and overlaps its right half.
    AddQuad("solid", 8, 8, 40, 40, 0.0f, Rgba8{255, 0, 0, 255}, 2000);
    SetLastQuadMaterial(TestMaterial(TestShader(DepthCasterShader())));
    AddQuad("glass", 24, 8, 56, 40, 5.0f, Rgba8{0, 255, 0, 255}, 3000);
    Camera* camera = AddSceneCamera(0.0f, background);
    camera->AddImageFilter(ImageFilter{camera->GetInstanceID(), &CopyAndBindDestination, 0, 1});
    s_FilterRuns = 0;
    LogCapture log;
    // The screen's depth is at the far plane: drawing against it would hide nothing.
    RenderFrameOverBlack();
    EXPECT_EQ(s_FilterRuns, 1);
    ExpectNear(Pixel(12, 12), Rgba8{255, 0, 0, 255}, "solid alone");
    ExpectNear(Pixel(30, 20), Rgba8{255, 0, 0, 255}, "glass behind the solid");
    ExpectNear(Pixel(50, 20), Rgba8{0, 255, 0, 255}, "glass beside it");
    ExpectNear(Pixel(4, 4), background, "background");
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
    camera->RemoveImageFilter(camera->GetInstanceID(), &CopyAndBindDestination);
    DestroyTempRenderTexturePool();
}
// A cube render texture gets each face the camera sees from its position: the quad ahead along
// +z lands in face 4 only, the background everywhere else; the camera's settings come back.
TEST_F(CameraSceneMesaTest, RenderingIntoACubeRenderTextureFillsEachFace)
{
    // The real links: the camera draws each face over the whole temporary, not the screen's size.
    const CameraTargetHooks cameraHooks = GetCameraTargetHooks();
    const RenderTargetHooks targetHooks = GetRenderTargetHooks();
    const BuiltinMaterialHooks materialHooks = GetBuiltinMaterialHooks();
    InstallRenderTargetLinks();
    CreateTempRenderTexturePool();
    AddQuad("ahead", -10, -10, 10, 10, 5.0f, Rgba8{255, 0, 0, 255}, 2000);
    Camera* camera = AddCamera(0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    camera->SetClearFlags(2);
    const Rgba8 background{51, 102, 153, 255};
    camera->SetBackgroundColor(ColorRGBA{51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1.0f});
    camera->SetFieldOfView(40.0f);
    RenderTexture* cube = NewRenderTexture(16, 16, kTexDimCube, 0, 2);
    ASSERT_NE(cube, nullptr);
    made.push_back(cube);
    LogCapture log;
    GfxDevice& device = scope->Device();
    device.BeginFrame();
    EXPECT_TRUE(RenderCameraToCubemap(*camera, cube->GetInstanceID(), 0x3F));
    for (int face = 0; face < 6; ++face)
    {
        ASSERT_TRUE(RenderTexture::MakeCurrentTarget(cube, 0, face, 0));
        ExpectNear(Pixel(8, 8), face == 4 ? Rgba8{255, 0, 0, 255} : background, std::to_string(face).c_str());
    }
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    device.EndFrame();
    EXPECT_EQ(camera->GetFieldOfView(), 40.0f);
    EXPECT_EQ(camera->GetTargetTexture(), 0) << "the target comes back";
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
    DestroyTempRenderTexturePool();
    GetCameraTargetHooks() = cameraHooks;
    GetRenderTargetHooks() = targetHooks;
    GetBuiltinMaterialHooks() = materialHooks;
}
} // namespace

// The frame of the lost-context test: the image copied into the render texture, then every camera.
std::vector<uint8_t> DrawAndReadScreen(GfxDevice& device, Texture* image, RenderTexture* copy)
{
    device.BeginFrame();
    BlitCopy(image, copy);
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    CameraRegistry::Instance()->RenderCameras();
    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    EXPECT_TRUE(device.ReadPixelsToImage(0, 0, kSize, kSize, pixels.data()));
    device.EndFrame();
    return pixels;
}

// After the context is really lost (destroyed and made anew on Mesa) and the device recovers,
// the same scene draws the same pixels: textures are uploaded again, render textures made again
// and filled, and every shader, the error shader that draws unsupported ones included, builds its
// programs in the new context.
TEST_F(CameraSceneMesaTest, AfterALostContextTheSceneDrawsTheSamePixels)
{
    Texture2D* image = CreateGeneratedTexture2D("Halves", 8, 4, kTexFormatRGBA32, &FillHalves, 0, false);
    ASSERT_NE(image, nullptr);
    made.push_back(image);
    RenderTexture* copy = NewRenderTexture(8, 4, kTexDim2D, 0, 0);
    made.push_back(copy);
    const Rgba8 white{255, 255, 255, 255};
    AddQuad("image", 4, 4, 28, 28, 0.0f, white, 2000, image);
    AddQuad("render texture", 36, 4, 60, 28, 0.0f, white, 2000, copy);
    AddQuad("coloured", 4, 36, 28, 60, 0.0f, white, 2000);
    Material* coloured = TestMaterial(TestShader(
        "Shader \"Test/Coloured\" {\n  Properties { _Color (\"Colour\", Color) = (1, 1, 1, 1) }\n  SubShader {\n" +
        OneColourPass("", "_Color", "uniform lowp vec4 _Color;\n") + "  }\n}\n"));
    ASSERT_NE(coloured, nullptr);
    coloured->SetColor(FastPropertyName::IndexOf("_Color"), ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f});
    SetLastQuadMaterial(coloured);
    // Programs for another device only: the shader draws with the error shader's.
    Shader* unsupported = NewEngineObject<Shader>(4, kMemBaseObject);
    made.push_back(unsupported);
    EXPECT_FALSE(unsupported->SetSourceAndParse(
        "Shader \"Test/ElsewhereOnly\" {\n  SubShader {\n    Pass {\n"
        "      Program \"vp\" { SubProgram \"metal \" { \"metal_vs\" } }\n"
        "      Program \"fp\" { SubProgram \"metal \" { \"metal_fs\" } }\n    }\n  }\n}\n"));
    AddQuad("unsupported", 36, 36, 60, 60, 0.0f, white, 2000);
    SetLastQuadMaterial(TestMaterial(unsupported));
    const Rgba8 background{51, 102, 153, 255};
    AddSceneCamera(0.0f, background);
    GfxDeviceGLES& device = scope->Device();

    LogCapture log;
    const std::vector<uint8_t> before = DrawAndReadScreen(device, image, copy);
    auto at = [](const std::vector<uint8_t>& pixels, int x, int y) {
        const uint8_t* p = &pixels[static_cast<size_t>((y * kSize + x) * 4)];
        return Rgba8{p[0], p[1], p[2], p[3]};
    };
    // The scene is what it should be before anything is lost.
    ExpectNear(at(before, 8, 20), Rgba8{255, 0, 0, 255}, "image, left half");
    ExpectNear(at(before, 24, 20), Rgba8{0, 0, 255, 255}, "image, right half");
    ExpectNear(at(before, 40, 20), Rgba8{255, 0, 0, 255}, "render texture, left half");
    ExpectNear(at(before, 56, 20), Rgba8{0, 0, 255, 255}, "render texture, right half");
    ExpectNear(at(before, 16, 48), Rgba8{0, 255, 0, 255}, "coloured shader");
    ExpectNear(at(before, 2, 2), background, "background");
    const Rgba8 errorColour = at(before, 48, 48);
    EXPECT_FALSE(std::abs(errorColour.r - background.r) <= 1 && std::abs(errorColour.g - background.g) <= 1 &&
                 std::abs(errorColour.b - background.b) <= 1)
        << "the error shader draws the unsupported quad";

    ASSERT_TRUE(GlesPlatformLoseContext());
    EXPECT_FALSE(device.IsDeviceReady());
    ASSERT_TRUE(device.TryRecoverDevice());
    EXPECT_TRUE(device.IsDeviceReady());
    EXPECT_EQ(GL_CALL(device.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR))
        << "the recovery gave no name of the dead context to the new one";
    const std::vector<uint8_t> after = DrawAndReadScreen(device, image, copy);

    int differing = 0;
    std::string first;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const Rgba8 a = at(before, x, y), b = at(after, x, y);
            if (a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a)
                continue;
            if (differing++ < 4)
                first += " (" + std::to_string(x) + "," + std::to_string(y) + "): " + std::to_string(a.r) + "," +
                         std::to_string(a.g) + "," + std::to_string(a.b) + " became " + std::to_string(b.r) + "," +
                         std::to_string(b.g) + "," + std::to_string(b.b);
        }
    EXPECT_EQ(differing, 0) << "first differences:" << first;
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}
