// Lit boxes on a floor under two point lights, drawn by the frame's camera pass on Mesa with the
// shipped lit shader on each rendering path: deferred shading and legacy deferred lighting take
// the deferred loops (their camera events run, forward's do not) and light every pixel as the
// lighting model computed here says, within a few steps; the forward frame, lit per vertex over
// a finely divided floor, agrees with them more loosely. A camera the device offers no deferred
// path to (its capabilities cleared), an orthographic one, and one whose deferred shader is
// missing draw forward, the last saying so once. A box lit by a light probe shows the probe's
// ambient on every path (its legacy frame matches the project's reference capture,
// OLVEX_WRITE_PROBE_LIT_SCENE=<file> writes it), and on the deferred paths only what those loops
// leave forward gets candidate lights.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Rendering/Environment/GraphicsSettings.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Loops/DeferredLoops.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Runtime/Rendering/Textures/RenderTargetLinks.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Services/Math/Rotation.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"
#include "Tests/Runtime/Rendering/CommandBufferTestSupport.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kSize = 64;
const Vector3f kEye(0.0f, 6.0f, 8.0f);
constexpr float kAmbient = 0.1f;
constexpr float kFloorHalf = 8.0f;

struct SceneBox
{
    MinMaxAABB bounds;
    Vector3f colour;
};
const SceneBox kBoxes[] = {
    {{Vector3f(-2.5f, 0.0f, -1.0f), Vector3f(-0.5f, 2.0f, 1.0f)}, Vector3f(0.9f, 0.9f, 0.9f)},
    {{Vector3f(1.0f, 0.0f, -0.5f), Vector3f(2.5f, 1.0f, 1.0f)}, Vector3f(0.9f, 0.5f, 0.3f)},
};
const Vector3f kFloorColour(0.7f, 0.8f, 0.7f);

struct ScenePointLight
{
    Vector3f position;
    Vector3f colour;
    float range;
};
// Ranges wide enough that each light's sphere holds both clip planes: drawn as screen quads.
const ScenePointLight kLights[] = {
    {Vector3f(3.0f, 3.0f, 2.0f), Vector3f(0.8f, 0.6f, 0.4f), 40.0f},
    {Vector3f(-3.0f, 2.5f, -1.0f), Vector3f(0.3f, 0.5f, 0.9f), 40.0f},
};

std::vector<int> s_Events;
void NoteCameraEvent(int event) { s_Events.push_back(event); }

class DeferredSceneMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(kSize);
        BuiltinParamNames::Init();
        CreateTempRenderTexturePool();
        InstallRenderTargetLinks();
        // The camera's temporary reaches the screen through the copy shader.
        ASSERT_NE(ParseShipped(BuiltinShaders(), "Hidden/BlitCopy", true), nullptr);
        litShader = ParseShipped({LitDiffuseShader()}, kLitDiffuseShaderName, false);
        ASSERT_NE(litShader, nullptr);
        ASSERT_TRUE(litShader->IsSupported());
        for (const ShippedShader& shipped : DeferredPathShaders())
        {
            Shader* shader = ParseShipped(DeferredPathShaders(), shipped.declaredName.c_str(), shipped.foundByName);
            ASSERT_NE(shader, nullptr) << shipped.declaredName;
            ASSERT_TRUE(shader->IsSupported()) << shipped.declaredName;
            deferredShaders.push_back(shader);
        }
        settings = InstallDeferredSettings(deferredShaders[0], deferredShaders[1], deferredShaders[2]);
        ASSERT_NE(settings, nullptr);
        RenderSettings& render = GetRenderSettings();
        savedAmbient = {render.m_AmbientMode, render.m_AmbientSkyColor, render.m_AmbientIntensity};
        render.m_AmbientMode = kAmbientFlat;
        render.m_AmbientSkyColor = ColorRGBA(kAmbient, kAmbient, kAmbient, 1.0f);
        render.m_AmbientIntensity = 1.0f;
        render.UpdateAmbientProbe();
        AddScene();
    }
    void TearDown() override
    {
        for (RenderingCommandBuffer* buffer : buffers)
            buffer->Release();
        ReleaseDeferredMaterials();
        ReleaseBlitCopyMaterial();
        for (GameObject* go : objects)
            DestroyObjectImmediateChecked(go, 0);
        objects.clear();
        RemoveDeferredSettings(settings);
        // The ambient goes back as it was: the forward loop of the programme's later scenes lights
        // from it.
        RenderSettings& render = GetRenderSettings();
        render.m_AmbientMode = savedAmbient.mode;
        render.m_AmbientSkyColor = savedAmbient.sky;
        render.m_AmbientIntensity = savedAmbient.intensity;
        render.UpdateAmbientProbe();
        DestroyTempRenderTexturePool();
        TearDownMesaScene();
    }

    // A lit mesh of one colour made of quads: (cells x cells) quads of each face given by its
    // corner and two edges, facing `normal`.
    struct Face
    {
        Vector3f corner, u, v, normal;
    };
    void AddLitMesh(const char* name, const std::vector<Face>& faces, int cells, const Vector3f& colour)
    {
        Material* material = Material::CreateWithShader(litShader, 0);
        ASSERT_NE(material, nullptr);
        made.push_back(material);
        const int32_t colourName = FastPropertyName::IndexOf("_Color");
        material->SetColor(colourName, ColorRGBA(colour.x, colour.y, colour.z, 1.0f));
        std::vector<Vector3f> positions, normals;
        std::vector<int32_t> triangles;
        for (const Face& face : faces)
        {
            const int first = int(positions.size());
            for (int j = 0; j <= cells; ++j)
                for (int i = 0; i <= cells; ++i)
                {
                    positions.push_back(face.corner + face.u * (float(i) / cells) + face.v * (float(j) / cells));
                    normals.push_back(face.normal);
                }
            for (int j = 0; j < cells; ++j)
                for (int i = 0; i < cells; ++i)
                {
                    const int a = first + j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
                    for (int k : {a, b, d, d, c, a})
                        triangles.push_back(k);
                }
        }
        MeshRenderer* renderer = AddMeshObject(name, positions, normals, triangles, material);
        ASSERT_NE(renderer, nullptr);
        renderer->SetCastShadows(0);
    }
    void AddScene()
    {
        const float h = kFloorHalf;
        AddLitMesh("floor", {{Vector3f(-h, 0, -h), Vector3f(0, 0, 2 * h), Vector3f(2 * h, 0, 0), Vector3f(0, 1, 0)}}, 32,
                   kFloorColour);
        for (const SceneBox& box : kBoxes)
        {
            std::vector<Face> faces;
            const Vector3f size = box.bounds.max - box.bounds.min;
            for (int axis = 0; axis < 3; ++axis)
                for (float side : {-1.0f, 1.0f})
                {
                    Vector3f n, corner = box.bounds.min, u, v;
                    n[axis] = side;
                    if (side > 0)
                        corner[axis] = box.bounds.max[axis];
                    u[(axis + 1) % 3] = size[(axis + 1) % 3];
                    v[(axis + 2) % 3] = size[(axis + 2) % 3];
                    faces.push_back({corner, u, v, n});
                }
            AddLitMesh("box", faces, 8, box.colour);
            boxObjects.push_back(objects.back());
        }
        for (const ScenePointLight& l : kLights)
        {
            GameObject& go = CreateGameObjectWithComponents("light", "Transform", "Light", nullptr);
            objects.push_back(&go);
            static_cast<Transform*>(go.FindTransform())->SetWorldPosition(l.position);
            Light* light = static_cast<Light*>(go.FindComponentExact(kClassID_Light));
            light->SetType(kLightPoint);
            light->SetColor(ColorRGBA(l.colour.x, l.colour.y, l.colour.z, 1.0f));
            light->SetIntensity(1.0f);
            light->SetRange(l.range);
            lights.push_back(light);
        }
    }
    Camera* AddViewer(int path)
    {
        Camera* camera = AddCamera(0.0f, kEye);
        static_cast<Transform*>(camera->GetGameObjectPtr()->FindTransform())
            ->SetLocalRotation(LookingAlong(Normalize(Vector3f(0, 0.5f, 0) - kEye)));
        camera->SetFieldOfView(60.0f);
        camera->SetNear(0.5f);
        camera->SetFar(30.0f);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBA{0, 0, 0, 1});
        camera->SetRenderingPathSetting(path);
        camera->ResetAspect();
        // A buffer at each event the deferred and forward loops run notes it.
        for (int event : {4, 5, 6, 7, 8, 9, 10, 11, 21, 22})
        {
            RenderingCommandBuffer* buffer = new RenderingCommandBuffer("event " + std::to_string(event));
            CbStream(*buffer).Plugin(&NoteCameraEvent, event);
            camera->GetRenderLoop().commandBuffers.Add(event, buffer);
            buffers.push_back(buffer);
        }
        return camera;
    }
    std::vector<uint8_t> RenderFrame()
    {
        s_Events.clear();
        return RenderCamerasAndReadBack(kSize);
    }

    // The scene's colour at each pixel centre (-1 in red where nothing is hit), lit per point
    // with the shaders' model: ambient plus each light's facing times its falloff, and the
    // surface id for telling edges.
    struct Expected
    {
        std::vector<Vector3f> colour;
        std::vector<int> surface;
    };
    // `lit`: which lights reach each box (bit i for light i); the floor gets every light.
    Expected ExpectedLighting(Camera& camera, const int lit[2] = nullptr, bool anyLights = true)
    {
        Expected out{std::vector<Vector3f>(size_t(kSize) * kSize), std::vector<int>(size_t(kSize) * kSize, -1)};
        Matrix4x4f clipToWorld, worldToClip = camera.ProjectionMatrix();
        worldToClip.MultiplyAssign(camera.WorldToCameraMatrix());
        InvertMatrix4x4General(&worldToClip, &clipToWorld);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const float cx = (float(x) + 0.5f) / kSize * 2.0f - 1.0f, cy = (float(y) + 0.5f) / kSize * 2.0f - 1.0f;
                const Vector3f ray = Normalize(TransformPointProjected(clipToWorld, Vector3f(cx, cy, 1.0f)) - kEye);
                float best = 1e30f;
                int surface = -1;
                Vector3f n, albedo;
                if (ray.y < 0.0f)
                {
                    const float t = -kEye.y / ray.y;
                    const Vector3f p = kEye + ray * t;
                    if (std::fabs(p.x) < kFloorHalf && std::fabs(p.z) < kFloorHalf)
                    {
                        best = t;
                        surface = 0;
                        n = Vector3f(0, 1, 0);
                        albedo = kFloorColour;
                    }
                }
                for (int b = 0; b < 2; ++b)
                {
                    int axis = -1;
                    const float t = RayBox(kEye, ray, kBoxes[b].bounds, axis);
                    if (t > 0.0f && t < best)
                    {
                        best = t;
                        n = Vector3f(0, 0, 0);
                        n[axis] = ray[axis] > 0 ? -1.0f : 1.0f;
                        surface = 1 + b * 3 + axis;
                        albedo = kBoxes[b].colour;
                    }
                }
                const size_t at = size_t(y) * kSize + x;
                out.surface[at] = surface;
                if (surface < 0)
                    continue;
                const Vector3f p = kEye + ray * best;
                Vector3f light = surface > 0 ? boxAmbient[(surface - 1) / 3] : Vector3f(kAmbient, kAmbient, kAmbient);
                for (int i = 0; i < 2 && anyLights; ++i)
                {
                    const ScenePointLight& l = kLights[i];
                    if (surface > 0 && lit != nullptr && (lit[(surface - 1) / 3] & (1 << i)) == 0)
                        continue;
                    const Vector3f toLight = l.position - p;
                    const float d2 = Dot(toLight, toLight);
                    const float t = d2 / (l.range * l.range);
                    const float falloff = std::clamp((1.0f - t) / 0.36f, 0.0f, 1.0f) / (1.0f + 25.0f * t);
                    light = light + l.colour * (std::max(0.0f, Dot(n, toLight) / std::sqrt(d2)) * falloff);
                }
                out.colour[at] = Vector3f(albedo.x * light.x, albedo.y * light.y, albedo.z * light.z);
            }
        return out;
    }
    struct SavedAmbient
    {
        int mode;
        ColorRGBA sky;
        float intensity;
    } savedAmbient{};

    static bool Interior(const Expected& e, int x, int y)
    {
        const int v = e.surface[size_t(y) * kSize + x];
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize || e.surface[size_t(ny) * kSize + nx] != v)
                    return false;
            }
        return true;
    }
    // Lit interior pixels farther than `tolerance` steps from the expected colour in any channel,
    // and how many were compared.
    static int Mismatches(const std::vector<uint8_t>& frame, const Expected& e, int tolerance, int& compared)
    {
        int wrong = 0;
        compared = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const size_t at = size_t(y) * kSize + x;
                if (e.surface[at] < 0 || !Interior(e, x, y))
                    continue;
                ++compared;
                for (int c = 0; c < 3; ++c)
                {
                    const int expected = int(std::lround(std::min(1.0f, e.colour[at][c]) * 255.0f));
                    if (std::abs(int(frame[at * 4 + c]) - expected) > tolerance)
                    {
                        if (++wrong <= 5)
                            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": "
                                          << int(frame[at * 4 + c]) << " against " << expected;
                        break;
                    }
                }
            }
        return wrong;
    }
    static std::vector<int> DeferredEvents() { return s_Events; }

    Shader* litShader = nullptr;
    std::vector<GameObject*> boxObjects;
    // The ambient each box is lit with (its light probe's, when it takes one).
    Vector3f boxAmbient[2] = {Vector3f(kAmbient, kAmbient, kAmbient), Vector3f(kAmbient, kAmbient, kAmbient)};
    std::vector<Light*> lights;
    std::vector<Shader*> deferredShaders;
    GraphicsSettings* settings = nullptr;
    std::vector<RenderingCommandBuffer*> buffers;
};

// Each path's camera events, and its pixels against the lighting model: the deferred paths
// closely (one light evaluation per pixel), forward loosely (per vertex of the divided meshes).
TEST_F(DeferredSceneMesaTest, EachPathLightsTheSceneAsTheModelSays)
{
    ASSERT_TRUE(GetGraphicsCaps().hasDeferredShading);
    ASSERT_TRUE(GetGraphicsCaps().hasLegacyDeferred);
    const struct
    {
        const char* name;
        int path;
        bool hdr;
        std::vector<int> events;
        int tolerance;
    } cases[] = {
        {"deferred shading", 3, false, {4, 5, 21, 22, 6, 7, 8, 9}, 3},
        {"deferred shading, high dynamic range", 3, true, {4, 5, 21, 22, 6, 7, 8, 9}, 3},
        {"legacy deferred", 2, false, {4, 5, 6, 7, 8, 9}, 3},
        {"legacy deferred, high dynamic range", 2, true, {4, 5, 6, 7, 8, 9}, 3},
        {"forward", 1, false, {10, 11}, 6},
    };
    Camera* camera = AddViewer(1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera->SetRenderingPathSetting(c.path);
        camera->SetHDR(c.hdr);
        ASSERT_EQ(CameraUsesHdr(*camera), c.hdr);
        LogCapture log;
        const std::vector<uint8_t> frame = RenderFrame();
        EXPECT_EQ(s_Events, c.events);
        const Expected expected = ExpectedLighting(*camera);
        int compared = 0;
        EXPECT_EQ(Mismatches(frame, expected, c.tolerance, compared), 0);
        EXPECT_GT(compared, kSize * kSize / 2) << "the scene fills most of the view";
        EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
    }
}

// The cases the path choice sends forward: a device without the capability, an orthographic
// camera; and a deferred shading setting without its shader falls back with one error, every
// opaque object still drawn.
TEST_F(DeferredSceneMesaTest, CamerasTheDeferredLoopsCannotServeDrawForward)
{
    Camera* camera = AddViewer(3);
    const Expected expected = ExpectedLighting(*camera);
    GraphicsCaps& caps = GetGraphicsCaps();
    {
        caps.hasDeferredShading = false;
        RenderFrame();
        EXPECT_EQ(s_Events, (std::vector<int>{10, 11})) << "no capability";
        caps.hasDeferredShading = true;
    }
    {
        camera->SetOrthographic(true);
        RenderFrame();
        EXPECT_EQ(s_Events, (std::vector<int>{10, 11})) << "orthographic";
        camera->SetOrthographic(false);
    }
    settings->m_Deferred.m_Shader = PPtr<Shader>();
    ReleaseDeferredMaterials();
    // Drawn forward, the camera gets its depth texture from the depth pass.
    camera->SetDepthTextureMode(kDepthTextureDepth);
    LogCapture log;
    std::vector<uint8_t> frame = RenderFrame();
    EXPECT_EQ(s_Events, (std::vector<int>{10, 11})) << "without the deferred shader";
    RenderTexture* depth = GlobalRenderTexture("_CameraDepthTexture");
    ASSERT_NE(depth, nullptr);
    EXPECT_STREQ(depth->GetObjectName(), "Camera DepthTexture");
    int compared = 0;
    EXPECT_EQ(Mismatches(frame, expected, 12, compared), 0);
    frame = RenderFrame();
    size_t errors = 0;
    for (const CapturedLine& line : log.Lines())
        errors += line.text.find("No deferred shading material") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 1u) << log.All();
}
// What the deferred loops keep in the camera's built-in targets while they draw, noted at an event.
struct TargetNames
{
    static inline Camera* camera = nullptr;
    static inline std::vector<std::string> names;
    static inline std::vector<uint8_t> fakeLight; // the fake light buffer's first pixel
    static void Note(int)
    {
        names.clear();
        for (int id : {7, 8, 10, 11, 12, 13})
        {
            RenderTexture* texture = camera->GetRenderLoop().BuiltinTarget(id);
            names.push_back(texture != nullptr ? texture->GetObjectName() : "");
        }
        RenderTexture* fake = camera->GetRenderLoop().BuiltinTarget(8);
        fakeLight.clear();
        if (fake != nullptr && std::string(fake->GetObjectName()) == "Fake Light Buffer")
        {
            RenderTexture::MakeCurrentTarget(fake, 0, -1, 0);
            fakeLight.assign(16 * 16 * 4, 0);
            CurrentGfxDevice().ReadPixelsToImage(0, 0, 16, 16, fakeLight.data());
        }
    }
};

void AddNoteAt(Camera& camera, int event, void (*note)(int), std::vector<RenderingCommandBuffer*>& buffers)
{
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer("note");
    CbStream(*buffer).Plugin(note, event);
    camera.GetRenderLoop().commandBuffers.Add(event, buffer);
    buffers.push_back(buffer);
}

// The G-buffer's four temporaries sit in targets 10-13 during the render (the fourth is the
// camera's own target with high dynamic range, whose light buffer it is) and every one is back
// in the pool after it; both frames light the scene as the model says.
TEST_F(DeferredSceneMesaTest, TheGBufferSitsInItsTargetsAndGoesBackAfterTheRender)
{
    Camera* camera = AddViewer(3);
    TargetNames::camera = camera;
    AddNoteAt(*camera, 5, &TargetNames::Note, buffers);
    const Expected expected = ExpectedLighting(*camera);
    for (bool hdr : {false, true})
    {
        SCOPED_TRACE(hdr ? "high dynamic range" : "low dynamic range");
        camera->SetHDR(hdr);
        ASSERT_EQ(CameraUsesHdr(*camera), hdr) << "the device renders the HDR format";
        const std::vector<uint8_t> frame = RenderFrame();
        EXPECT_EQ(s_Events, (std::vector<int>{4, 5, 21, 22, 6, 7, 8, 9})) << "events 8 and 9 run without a final pass";
        ASSERT_EQ(TargetNames::names.size(), 6u);
        for (int i = 2; i < 5; ++i)
            EXPECT_EQ(TargetNames::names[i], "Deferred GBuffer") << "target " << 8 + i;
        EXPECT_EQ(TargetNames::names[5] == "Deferred GBuffer", !hdr) << "target 13";
        for (int id = 0; id < kBuiltinTargetCount; ++id)
            if (id != 1)
                EXPECT_EQ(camera->GetRenderLoop().BuiltinTarget(id), nullptr) << "target " << id << " after";
        int compared = 0;
        EXPECT_EQ(Mismatches(frame, expected, 3, compared), 0);
    }
}

// An object whose shader has no deferred pass is left to the forward loop after the deferred
// one: drawn on both deferred paths, with fog off while it draws on deferred shading only.
struct FogDuringForward
{
    static inline std::vector<int> fog;
    static void Note(int) { fog.push_back(GetRenderSettings().GetUseFog() ? 1 : 0); }
};
TEST_F(DeferredSceneMesaTest, AnObjectWithoutADeferredPassIsDrawnForwardAfterTheLoop)
{
    Shader* flat = NewEngineObject<Shader>(4, kMemBaseObject);
    made.push_back(flat);
    ASSERT_TRUE(flat->SetSourceAndParse("Shader \"Test/FlatMagenta\" {\n  SubShader {\n" +
                                        OneColourPass("", "vec4(1.0, 0.0, 1.0, 1.0)") + "  }\n}\n"));
    Material* material = Material::CreateWithShader(flat, 0);
    made.push_back(material);
    // A quad in front of the boxes, over the lower middle of the view.
    MeshRenderer* quad = AddMeshObject("flat", {{-0.5f, 0.5f, 3.0f}, {0.5f, 0.5f, 3.0f}, {0.5f, 1.5f, 3.0f}, {-0.5f, 1.5f, 3.0f}},
                                       {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {0, 1, 2, 2, 3, 0}, material);
    ASSERT_NE(quad, nullptr);
    Camera* camera = AddViewer(3);
    AddNoteAt(*camera, 10, &FogDuringForward::Note, buffers);
    GetRenderSettings().SetUseFog(true);
    Matrix4x4f worldToClip = camera->ProjectionMatrix();
    worldToClip.MultiplyAssign(camera->WorldToCameraMatrix());
    const Vector3f centre = TransformPointProjected(worldToClip, Vector3f(0.0f, 1.0f, 3.0f));
    const int cx = int((centre.x * 0.5f + 0.5f) * kSize), cy = int((centre.y * 0.5f + 0.5f) * kSize);
    for (const auto& [path, fogWhileForward] : {std::pair{3, 0}, std::pair{2, 1}})
    {
        SCOPED_TRACE(path);
        camera->SetRenderingPathSetting(path);
        FogDuringForward::fog.clear();
        const std::vector<uint8_t> frame = RenderFrame();
        EXPECT_EQ(FogDuringForward::fog, (std::vector<int>{fogWhileForward})) << "while the leftovers draw";
        EXPECT_TRUE(GetRenderSettings().GetUseFog());
        const uint8_t* p = &frame[(size_t(cy) * kSize + cx) * 4];
        EXPECT_EQ(int(p[0]), 255);
        EXPECT_EQ(int(p[1]), 0);
        EXPECT_EQ(int(p[2]), 255);
    }
    GetRenderSettings().SetUseFog(false);
}

// A light whose culling mask leaves out layer 5 lights none of that layer's objects on the
// deferred paths (the layer's stencil bit keeps the light off them) nor forward.
TEST_F(DeferredSceneMesaTest, ALightLeavingOutALayerLightsNoneOfItsObjects)
{
    boxObjects[1]->SetLayer(5);
    lights[1]->SetCullingMask(~(1u << 5));
    Camera* camera = AddViewer(3);
    const int lit[2] = {3, 1};
    const Expected expected = ExpectedLighting(*camera, lit);
    for (const auto& [path, tolerance] : {std::pair{3, 3}, std::pair{2, 3}, std::pair{1, 6}})
    {
        SCOPED_TRACE(path);
        camera->SetRenderingPathSetting(path);
        const std::vector<uint8_t> frame = RenderFrame();
        int compared = 0;
        EXPECT_EQ(Mismatches(frame, expected, tolerance, compared), 0);
    }
}

// Without lights the legacy loop reads the 16 x 16 fake light buffer: white (no light) for low
// dynamic range, black for high; events 6 and 7 still run and the scene shows its ambient only.
TEST_F(DeferredSceneMesaTest, WithoutLightsTheLegacyLoopReadsTheFakeLightBuffer)
{
    for (Light* light : lights)
    {
        GameObject* go = light->GetGameObjectPtr();
        objects.erase(std::remove(objects.begin(), objects.end(), go), objects.end());
        DestroyObjectImmediateChecked(go, 0);
    }
    lights.clear();
    Camera* camera = AddViewer(2);
    TargetNames::camera = camera;
    AddNoteAt(*camera, 7, &TargetNames::Note, buffers);
    const Expected expected = ExpectedLighting(*camera, nullptr, false);
    for (bool hdr : {false, true})
    {
        SCOPED_TRACE(hdr ? "high dynamic range" : "low dynamic range");
        camera->SetHDR(hdr);
        const std::vector<uint8_t> frame = RenderFrame();
        EXPECT_EQ(s_Events, (std::vector<int>{4, 5, 6, 7, 8, 9}));
        ASSERT_EQ(TargetNames::names.size(), 6u);
        EXPECT_EQ(TargetNames::names[0], "Deferred NormalsSpec");
        EXPECT_EQ(TargetNames::names[1], "Fake Light Buffer");
        ASSERT_EQ(TargetNames::fakeLight.size(), 16u * 16u * 4u);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(int(TargetNames::fakeLight[c]), hdr ? 0 : 255);
        int compared = 0;
        EXPECT_EQ(Mismatches(frame, expected, 3, compared), 0);
    }
}

// Without a reflections shader the loop warns, skips events 21 and 22 and lights the scene as
// before.
TEST_F(DeferredSceneMesaTest, WithoutAReflectionsShaderTheLoopGoesOnWithoutReflections)
{
    settings->m_DeferredReflections.m_Shader = PPtr<Shader>();
    ReleaseDeferredMaterials();
    Camera* camera = AddViewer(3);
    LogCapture log;
    const std::vector<uint8_t> frame = RenderFrame();
    EXPECT_NE(log.All().find("Failed to create deferred reflections materials"), std::string::npos) << log.All();
    EXPECT_EQ(s_Events, (std::vector<int>{4, 5, 6, 7, 8, 9}));
    int compared = 0;
    EXPECT_EQ(Mismatches(frame, ExpectedLighting(*camera), 3, compared), 0);
}

// An object the deferred loops leave to the forward loop is in the camera's depth texture (the
// loops' copy of their depth, no separate depth pass): every such object when the camera asks
// for the texture, only shadow receivers when the depth serves a shadowed main light.
TEST_F(DeferredSceneMesaTest, ObjectsLeftToTheForwardLoopAreInTheDeferredDepthTexture)
{
    ASSERT_TRUE(GetGraphicsCaps().hasSampledDeferredDepth);
    // A colour pass and a shadow-caster pass, no deferred one; both sides drawn.
    Shader* forwardOnly = NewEngineObject<Shader>(4, kMemBaseObject);
    made.push_back(forwardOnly);
    ASSERT_TRUE(forwardOnly->SetSourceAndParse(
        "Shader \"Test/ForwardCaster\" {\n  SubShader {\n" + OneColourPass("      Cull Off\n", "vec4(1.0, 0.0, 0.0, 1.0)") +
        OneColourPass("      Tags { \"LightMode\" = \"ShadowCaster\" }\n      Cull Off\n", "vec4(0.0)") + "  }\n}\n"));
    Material* material = Material::CreateWithShader(forwardOnly, 0);
    made.push_back(material);
    // Level at y = 4, between the camera and the scene.
    constexpr float kQuadY = 4.0f;
    MeshRenderer* quad = AddMeshObject("forward", {{-1, kQuadY, 3}, {1, kQuadY, 3}, {1, kQuadY, 5}, {-1, kQuadY, 5}},
                                       {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, {0, 1, 2, 2, 3, 0}, material);
    ASSERT_NE(quad, nullptr);
    Camera* camera = AddViewer(3);

    // The quad's depth-buffer value at each pixel centre it covers (-1 elsewhere).
    std::vector<float> quadDepth(size_t(kSize) * kSize, -1.0f);
    {
        Matrix4x4f clipToWorld, worldToClip = camera->ProjectionMatrix();
        worldToClip.MultiplyAssign(camera->WorldToCameraMatrix());
        InvertMatrix4x4General(&worldToClip, &clipToWorld);
        const Matrix4x4f& w2c = camera->WorldToCameraMatrix();
        const float n = camera->GetNear(), f = camera->GetFar();
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const float cx = (float(x) + 0.5f) / kSize * 2.0f - 1.0f, cy = (float(y) + 0.5f) / kSize * 2.0f - 1.0f;
                const Vector3f ray = Normalize(TransformPointProjected(clipToWorld, Vector3f(cx, cy, 1.0f)) - kEye);
                const Vector3f p = kEye + ray * ((kQuadY - kEye.y) / ray.y);
                if (std::fabs(p.x) > 0.9f || p.z < 3.1f || p.z > 4.9f)
                    continue;
                const float eye = -(w2c.Get(2, 0) * p.x + w2c.Get(2, 1) * p.y + w2c.Get(2, 2) * p.z + w2c.Get(2, 3));
                quadDepth[size_t(y) * kSize + x] = (1.0f / n - 1.0f / eye) / (1.0f / n - 1.0f / f);
            }
    }

    // A directional light, the main one: its shadows on or off by the case.
    GameObject& go = CreateGameObjectWithComponents("sun", "Transform", "Light", nullptr);
    objects.push_back(&go);
    static_cast<Transform*>(go.FindTransform())->SetLocalRotation(LookingAlong(Normalize(Vector3f(0.3f, -1, 0.2f))));
    Light* sun = static_cast<Light*>(go.FindComponentExact(kClassID_Light));
    sun->SetType(kLightDirectional);
    sun->SetColor(ColorRGBA(0.2f, 0.2f, 0.2f, 1.0f));
    const struct
    {
        const char* name;
        int path;
        int depthMode;
        bool shadowedSun;
        bool receives;
        bool inDepth;
    } cases[] = {
        {"unshadowed sun, no depth texture", 3, 0, false, true, false},
        {"deferred shading, depth texture", 3, kDepthTextureDepth, false, false, true},
        {"legacy deferred, depth texture", 2, kDepthTextureDepth, false, false, true},
        {"shadowed sun, a receiver", 3, 0, true, true, true},
        {"shadowed sun, legacy, a receiver", 2, 0, true, true, true},
        {"shadowed sun, not a receiver", 3, 0, true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShadowSettings shadows = sun->GetShadows();
        shadows.m_Type = c.shadowedSun ? 1 : 0;
        sun->SetShadows(shadows);
        camera->SetRenderingPathSetting(c.path);
        camera->SetDepthTextureMode(c.depthMode);
        quad->m_ReceiveShadows = c.receives;
        LogCapture log;
        const std::vector<uint8_t> frame = RenderFrame();
        EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();

        RenderTexture* depth = GlobalRenderTexture("_CameraDepthTexture");
        ASSERT_NE(depth, nullptr);
        EXPECT_STREQ(depth->GetObjectName(), "Deferred Depth");
        RenderTexture* view = GetTemporaryTexturePool()->Get(kSize, kSize, 0, 0, 0, kTempReadWriteLinear, 1);
        ASSERT_NE(view, nullptr);
        GfxDevice& device = scope->Device();
        device.BeginFrame();
        BlitCopy(depth, view);
        ASSERT_TRUE(RenderTexture::MakeCurrentTarget(view, 0, -1, 0));
        std::vector<uint8_t> read(size_t(kSize) * kSize * 4);
        ASSERT_TRUE(device.ReadPixelsToImage(0, 0, kSize, kSize, read.data()));
        RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
        device.EndFrame();
        GetTemporaryTexturePool()->Release(view);

        int covered = 0, asQuad = 0, behind = 0;
        for (size_t at = 0; at < quadDepth.size(); ++at)
        {
            if (quadDepth[at] < 0.0f)
                continue;
            ++covered;
            const int expected = int(std::lround(quadDepth[at] * 255.0f));
            asQuad += std::abs(int(read[at * 4]) - expected) <= 3 ? 1 : 0;
            behind += int(read[at * 4]) > expected + 12 ? 1 : 0;
            EXPECT_EQ(int(frame[at * 4]), 255) << "the quad is drawn red over the scene";
        }
        ASSERT_GT(covered, 40) << "the quad covers part of the view";
        EXPECT_EQ(c.inDepth ? asQuad : behind, covered) << asQuad << " at the quad's depth, " << behind << " behind it";
    }
}

// A buffer at a deferred camera's event that blits built-in kind 10 copies the G-buffer's first
// target: every surface's albedo, and the cleared background, with no warning.
TEST_F(DeferredSceneMesaTest, ABlitFromBuiltinKindTenCopiesTheGBuffersAlbedo)
{
    Camera* camera = AddViewer(3);
    RenderTexture* destination = GetTemporaryTexturePool()->Get(kSize, kSize, 0, 0, 0, kTempReadWriteLinear, 1);
    ASSERT_NE(destination, nullptr);
    ASSERT_TRUE(destination->Create());
    RenderingCommandBuffer* blit = new RenderingCommandBuffer("Gather GBuffer");
    buffers.push_back(blit);
    CbStream(*blit).Put(BlitCommand{kRenderCommandBlit, RenderTargetReference{0, 10, -1},
                                    RenderTargetReference{destination->GetInstanceID(), 0, -1}, 0, -1, 0});
    camera->GetRenderLoop().commandBuffers.Add(9, blit);
    const Expected expected = ExpectedLighting(*camera);
    for (bool hdr : {false, true})
    {
        SCOPED_TRACE(hdr ? "high dynamic range" : "low dynamic range");
        camera->SetHDR(hdr);
        LogCapture log;
        RenderFrame();
        EXPECT_EQ(log.All().find("not found"), std::string::npos) << log.All();
        GfxDevice& device = scope->Device();
        device.BeginFrame();
        ASSERT_TRUE(RenderTexture::MakeCurrentTarget(destination, 0, -1, 0));
        std::vector<uint8_t> read(size_t(kSize) * kSize * 4);
        ASSERT_TRUE(device.ReadPixelsToImage(0, 0, kSize, kSize, read.data()));
        RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
        device.EndFrame();
        int compared = 0, wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                if (!Interior(expected, x, y))
                    continue;
                const int surface = expected.surface[size_t(y) * kSize + x];
                const Vector3f albedo = surface < 0    ? Vector3f(0, 0, 0)
                                        : surface == 0 ? kFloorColour
                                                       : kBoxes[(surface - 1) / 3].colour;
                ++compared;
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(read[(size_t(y) * kSize + x) * 4 + c]) - int(std::lround(albedo[c] * 255.0f))) > 2)
                    {
                        if (++wrong <= 5)
                            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": "
                                          << int(read[(size_t(y) * kSize + x) * 4 + c]);
                        break;
                    }
            }
        EXPECT_GT(compared, kSize * kSize / 2);
        EXPECT_EQ(wrong, 0);
    }
    GetTemporaryTexturePool()->Release(destination);
}
} // namespace

// A box that takes its ambient from a light probe is drawn with the probe's coefficients on every
// path, not the scene's ambient: here a probe three times as red as the ambient.
TEST_F(DeferredSceneMesaTest, AProbeLitObjectTakesItsProbesAmbientOnEveryPath)
{
    LightmapSettings* lightmaps = NewEngineObject<LightmapSettings>(0, kMemBaseObject);
    made.push_back(lightmaps);
    LightProbes probes;
    // The settings forget the probes and leave their slot whatever the test's outcome.
    struct Installed
    {
        LightmapSettings* settings;
        explicit Installed(LightmapSettings* s) : settings(s) { SetGameManagerAt(LightmapSettings::kSlot, s); }
        ~Installed()
        {
            settings->SetLightProbeSet(nullptr);
            SetGameManagerAt(LightmapSettings::kSlot, nullptr);
        }
    } installed(lightmaps);
    const SphericalHarmonicsL2& ambient = GetRenderSettings().m_ComputedAmbientProbe;
    SphericalHarmonicsL2 red = ambient;
    for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
        red.Get(0, i) *= 3.0f;
    probes.SetProbes({Vector3f(0, 0, 0)}, {red});
    lightmaps->SetLightProbeSet(&probes);
    MeshRenderer* probed = static_cast<MeshRenderer*>(boxObjects[0]->FindComponentExact(kClassID_MeshRenderer));
    ASSERT_NE(probed, nullptr);
    probed->m_UseLightProbes = 2; // the one fixed probe of its cache slot
    probed->m_LightProbeCacheSlot = 0;
    // The probe as the renderer gets it (in the project's colour space), against the ambient.
    SphericalHarmonicsL2 got;
    ASSERT_TRUE(ComputeLightProbeCoefficients(*probed, Vector3f(0, 0, 0), got));
    for (int c = 0; c < 3; ++c)
    {
        ASSERT_GT(ambient.Get(c, 0), 0.0f);
        boxAmbient[0][c] = kAmbient * got.Get(c, 0) / ambient.Get(c, 0);
    }
    ASSERT_GT(boxAmbient[0].x, 2.0f * kAmbient) << "the probe is redder than the ambient";

    Camera* camera = AddViewer(1);
    const Expected expected = ExpectedLighting(*camera);
    for (const auto& [path, tolerance] : {std::pair{2, 3}, std::pair{3, 3}, std::pair{1, 6}})
    {
        SCOPED_TRACE(path);
        camera->SetRenderingPathSetting(path);
        const std::vector<uint8_t> frame = RenderFrame();
        int compared = 0;
        EXPECT_EQ(Mismatches(frame, expected, tolerance, compared), 0);
        if (path != 2)
            continue;
        // The legacy frame as the project looked at it (OLVEX_WRITE_PROBE_LIT_SCENE=<file> writes it).
        const char* reference = OLVEX_TEST_FIXTURES "/Lighting/probe_lit_box_legacy.png";
        const int difference =
            toolkit_test::DifferenceFromReference(frame, reference, "OLVEX_WRITE_PROBE_LIT_SCENE", kSize, kSize);
        EXPECT_GE(difference, 0) << reference << " is missing";
        EXPECT_LE(difference, 3) << "the frame differs from " << reference;
    }
}

namespace
{
// A renderer drawn with the given materials.
class MaterialRenderer final : public FakeRenderer
{
public:
    MaterialRenderer(const AABB& bounds, std::vector<InstanceID> materials_)
        : FakeRenderer("m", 0, bounds), materials(std::move(materials_))
    {
    }
    int GetMaterialCount() const override { return int(materials.size()); }
    InstanceID GetMaterial(int index) const override { return materials[size_t(index)]; }
    std::vector<InstanceID> materials;
};

std::string LightModePass(const char* mode)
{
    return OneColourPass(std::string("      Tags { \"LightMode\" = \"") + mode + "\" }\n", "vec4(1.0)");
}
} // namespace

// On the deferred paths only what those loops leave to the forward loop gets candidate lights:
// objects of a transparent queue and objects whose shader has no pass for the path.
TEST_F(DeferredSceneMesaTest, DeferredPathsGiveLightListsOnlyToWhatTheyDrawForward)
{
    auto shaderWith = [&](const char* name, const std::string& passes) {
        Shader* shader = NewEngineObject<Shader>(0, kMemBaseObject);
        made.push_back(shader);
        EXPECT_TRUE(shader->SetSourceAndParse(std::string("Shader \"") + name + "\" {\n  SubShader {\n" + passes +
                                              "  }\n}\n"))
            << name;
        return shader;
    };
    Shader* forward = shaderWith("Test/ForwardOnly", LightModePass("ForwardBase"));
    Shader* prepass = shaderWith("Test/Prepass", LightModePass("ForwardBase") + LightModePass("PrePassBase") +
                                                    LightModePass("PrePassFinal"));
    Shader* both = shaderWith("Test/BothDeferred", LightModePass("PrePassBase") + LightModePass("PrePassFinal") +
                                                      LightModePass("Deferred"));
    auto materialOf = [&](Shader* shader, int queue) {
        Material* material = Material::CreateWithShader(shader, 0);
        made.push_back(material);
        material->SetCustomRenderQueue(queue);
        return material->GetInstanceID();
    };
    const struct
    {
        const char* name;
        int mode;
        std::vector<InstanceID> materials;
        bool getsLights;
    } cases[] = {
        {"forward path", 1, {materialOf(prepass, 2000)}, true},
        {"vertex-lit path", 0, {materialOf(both, 2000)}, true},
        {"legacy, drawn by the loop", 2, {materialOf(prepass, 2000)}, false},
        {"legacy, queue 2501", 2, {materialOf(prepass, 2501)}, true},
        {"legacy, queue 2500", 2, {materialOf(prepass, 2500)}, false},
        {"legacy, no prepass pass", 2, {materialOf(forward, 2000)}, true},
        {"legacy, second material forward", 2, {materialOf(both, 2000), materialOf(forward, 2000)}, true},
        {"deferred, drawn by the loop", 3, {materialOf(both, 2000)}, false},
        {"deferred, no deferred pass", 3, {materialOf(prepass, 2000)}, true},
        {"deferred, transparent", 3, {materialOf(both, 3000)}, true},
    };
    // The scene's first light as a culled record touching everything.
    ActiveLight sun{};
    sun.light = lights[0];
    sun.type = kLightDirectional;
    sun.cullingMask = ~0u;
    sun.importance = 1.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CullOutput output;
        output.activeLights.lights.push_back(sun);
        output.activeLights.directionalCount = 1;
        const AABB bounds{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)};
        MaterialRenderer renderer(bounds, c.materials);
        VisibleRendererRecord record{};
        record.transform.worldMatrix.MakeIdentity();
        record.transform.worldAABB = record.transform.localAABB = bounds;
        record.renderer = &renderer;
        output.visibleRenderers.push_back(record);
        BuildPerObjectLightLists(output, c.mode);
        output.WaitForObjectLights();
        ASSERT_EQ(output.objectLightOffsets.size(), 2u);
        EXPECT_EQ(output.objectLightOffsets[1] - output.objectLightOffsets[0], c.getsLights ? 1 : 0);
    }
}
