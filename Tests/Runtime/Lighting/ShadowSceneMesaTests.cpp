// A box standing on a floor under a directional light with hard shadows, drawn by the frame's
// camera pass on Mesa with the shipped lit shader and the screen-space collection: the collected
// "Screenspace ShadowMap" is dark exactly where the box hides the light from the floor, and the
// lit floor is darker there than beside it (and not at all with the light's shadows off). Soft
// shadows keep the same dark and lit parts and grade the edge between them. The lit frames, with
// and without shadows, match the project's reference captures (OLVEX_WRITE_SHADOWED_SCENE=<file>
// and OLVEX_WRITE_UNSHADOWED_SCENE=<file> write them: how they were made). The light's command
// buffers run at its four events, in order, around the map and the collection, and what they and
// the map's passes set globally is put back once the map is drawn. The deferred paths' light
// passes darken the floor by the same collection. A caster out of view shadowing into it becomes
// visible; casters of one material draw by class id before depth; renderer types 5 to 8 cast
// without the normal bias; a light's command-buffer
// temporaries go back with the camera render.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Loops/DeferredLoops.h"
#include "Runtime/Rendering/Textures/RenderTargetLinks.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Services/Math/Rotation.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"
#include "Tests/Runtime/Rendering/CommandBufferTestSupport.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kSize = 64;
const Vector3f kCameraPosition(0.0f, 7.0f, 9.0f);
// The way the light travels: the shadow falls right of the box and towards the camera.
const Vector3f kLightDirection = Normalize(Vector3f(0.7f, -1.0f, 0.6f));
const MinMaxAABB kBox{Vector3f(-1.5f, 0.0f, -1.5f), Vector3f(1.5f, 3.0f, 1.5f)};

float RayBoxEntry(const Vector3f& origin, const Vector3f& direction, const MinMaxAABB& box)
{
    int axis = -1;
    return RayBox(origin, direction, box, axis);
}

class ShadowSceneMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(kSize, shellApi);
        BuiltinParamNames::Init();
        CreateTempRenderTexturePool();
        collectShader = ParseShipped(BuiltinShaders(), "Hidden/Internal-PrePassCollectShadows", true);
        ASSERT_NE(collectShader, nullptr);
        ASSERT_TRUE(collectShader->IsSupported());
        litShader = ParseShipped({LitDiffuseShader()}, kLitDiffuseShaderName, false);
        ASSERT_NE(litShader, nullptr);
        savedHooks = GetLightingHooks();
        GetLightingHooks().collectScreenSpaceShadows = &CaptureCollected;
        s_Collected.clear();
    }
    void TearDown() override
    {
        GetLightingHooks() = savedHooks;
        ReleaseShadowCollectMaterial();
        for (GameObject* go : objects)
            DestroyObjectImmediateChecked(go, 0);
        objects.clear();
        DestroyTempRenderTexturePool();
        TearDownMesaScene();
    }

    // The collection as the loop runs it, its texture read back while it is the current target.
    static RenderTexture* CaptureCollected(Camera& camera, const ActiveLight& light, const ShadowMapCacheRecord& data)
    {
        RenderTexture* texture = s_Original(camera, light, data);
        if (texture != nullptr)
        {
            s_CollectedName = texture->GetObjectName();
            s_Collected.assign(size_t(texture->GetWidth()) * texture->GetHeight() * 4, 0);
            CurrentGfxDevice().ReadPixelsToImage(0, 0, texture->GetWidth(), texture->GetHeight(), s_Collected.data());
        }
        return texture;
    }

    // A lit white mesh of triangles with its normals.
    void AddMesh(const char* name, const std::vector<Vector3f>& positions, const std::vector<Vector3f>& normals,
                 const std::vector<int32_t>& triangles, bool castsShadows)
    {
        Material* material = Material::CreateWithShader(litShader, 0);
        ASSERT_NE(material, nullptr);
        made.push_back(material);
        MeshRenderer* renderer = AddMeshObject(name, positions, normals, triangles, material);
        ASSERT_NE(renderer, nullptr);
        renderer->SetCastShadows(castsShadows ? 1 : 0);
    }
    // A lit box casting shadows; answers its corners.
    std::vector<Vector3f> AddBox(const char* name, const MinMaxAABB& box)
    {
        std::vector<Vector3f> positions, normals;
        std::vector<int32_t> triangles;
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-1.0f, 1.0f})
            {
                Vector3f n;
                n[axis] = side;
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                const int first = int(positions.size());
                for (int corner = 0; corner < 4; ++corner)
                {
                    Vector3f p;
                    p[axis] = side > 0 ? box.max[axis] : box.min[axis];
                    p[u] = (corner == 1 || corner == 2) ? box.max[u] : box.min[u];
                    p[v] = (corner >= 2) ? box.max[v] : box.min[v];
                    positions.push_back(p);
                    normals.push_back(n);
                }
                for (int i : {0, 1, 2, 2, 3, 0})
                    triangles.push_back(first + i);
            }
        AddMesh(name, positions, normals, triangles, true);
        return positions;
    }
    // The floor only receives: a surface grazed by the light would shadow itself in texel stripes.
    void AddFloorAndBox()
    {
        AddMesh("floor", {{-12, 0, -12}, {-12, 0, 12}, {12, 0, 12}, {12, 0, -12}},
                {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, {0, 1, 2, 2, 3, 0}, false);
        AddBox("box", kBox);
    }
    Light* AddSun(int shadowType)
    {
        GameObject& go = CreateGameObjectWithComponents("sun", "Transform", "Light", nullptr);
        objects.push_back(&go);
        static_cast<Transform*>(go.FindTransform())->SetLocalRotation(LookingAlong(kLightDirection));
        Light* light = static_cast<Light*>(go.FindComponentExact(kClassID_Light));
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBA{0.5f, 0.5f, 0.5f, 1.0f});
        ShadowSettings shadows;
        shadows.m_Type = shadowType;
        shadows.m_Resolution = 3;
        light->SetShadows(shadows);
        return light;
    }
    Camera* AddViewer()
    {
        Camera* camera = AddCamera(0.0f, kCameraPosition);
        // The camera looks along its object's +z, at the box.
        static_cast<Transform*>(camera->GetGameObjectPtr()->FindTransform())
            ->SetLocalRotation(LookingAlong(Normalize(Vector3f(0, 1.5f, 0) - kCameraPosition)));
        camera->SetFieldOfView(60.0f);
        camera->SetNear(0.5f);
        // The shadow distance is the far plane's, beyond the floor's far corners.
        camera->SetFar(30.0f);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBA{0, 0, 0, 1});
        camera->ResetAspect();
        return camera;
    }
    std::vector<uint8_t> RenderFrame()
    {
        return RenderCamerasAndReadBack(kSize);
    }

    // Per pixel of the view: -1 not the floor (or the box hides it), else 1 when the box shadows
    // that floor point and 0 when the light reaches it.
    std::vector<int> ExpectedFloorShadow(Camera& camera)
    {
        std::vector<int> expected(size_t(kSize) * kSize, -1);
        Matrix4x4f clipToWorld;
        Matrix4x4f worldToClip = camera.ProjectionMatrix();
        worldToClip.MultiplyAssign(camera.WorldToCameraMatrix());
        InvertMatrix4x4General(&worldToClip, &clipToWorld);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const float cx = (float(x) + 0.5f) / kSize * 2.0f - 1.0f, cy = (float(y) + 0.5f) / kSize * 2.0f - 1.0f;
                const Vector3f far = TransformPointProjected(clipToWorld, Vector3f(cx, cy, 1.0f));
                const Vector3f ray = Normalize(far - kCameraPosition);
                if (ray.y >= 0.0f)
                    continue;
                const float tFloor = -kCameraPosition.y / ray.y;
                const float tBox = RayBoxEntry(kCameraPosition, ray, kBox);
                if (tBox >= 0.0f && tBox < tFloor)
                    continue;
                const Vector3f floor = kCameraPosition + ray * tFloor;
                if (std::fabs(floor.x) > 11.5f || std::fabs(floor.z) > 11.5f)
                    continue;
                expected[size_t(y) * kSize + x] = RayBoxEntry(floor + Vector3f(0, 0.001f, 0), -kLightDirection, kBox) >= 0.0f ? 1 : 0;
            }
        return expected;
    }
    // Whether the pixels within `margin` of a pixel expect the same as it: a texel of the map
    // covers about two pixels of the floor near the box, so its edges are left out.
    static bool Interior(const std::vector<int>& expected, int x, int y, int margin = 2)
    {
        const int v = expected[size_t(y) * kSize + x];
        for (int dy = -margin; dy <= margin; ++dy)
            for (int dx = -margin; dx <= margin; ++dx)
            {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize || expected[size_t(ny) * kSize + nx] != v)
                    return false;
            }
        return true;
    }

    // The shipped deferred shaders in the graphics settings, the camera's temporary reaching the
    // screen through the copy shader; null when one is missing.
    GraphicsSettings* InstallShippedDeferredShaders()
    {
        InstallRenderTargetLinks();
        if (ParseShipped(BuiltinShaders(), "Hidden/BlitCopy", true) == nullptr)
            return nullptr;
        std::vector<Shader*> deferred;
        for (const ShippedShader& shipped : DeferredPathShaders())
            deferred.push_back(ParseShipped(DeferredPathShaders(), shipped.declaredName.c_str(), shipped.foundByName));
        // The deferred, reflections and legacy shaders come first.
        if (deferred.size() < 3 || std::find(deferred.begin(), deferred.end(), nullptr) != deferred.end())
            return nullptr;
        return InstallDeferredSettings(deferred[0], deferred[1], deferred[2]);
    }

    int shellApi = 3; // the device's GLES level
    Shader* collectShader = nullptr;
    Shader* litShader = nullptr;
    LightingHooks savedHooks{};

    static inline RenderTexture* (*s_Original)(Camera&, const ActiveLight&, const ShadowMapCacheRecord&) = nullptr;
    static inline std::vector<uint8_t> s_Collected;
    static inline std::string s_CollectedName;
};

TEST_F(ShadowSceneMesaTest, TheBoxShadowsTheFloorWhereItHidesTheLight)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    ASSERT_NE(s_Original, nullptr);
    AddFloorAndBox();
    AddSun(1);
    Camera* camera = AddViewer();
    LogCapture log;
    const std::vector<uint8_t> frame = RenderFrame();
    ASSERT_EQ(s_Collected.size(), size_t(kSize) * kSize * 4) << "the light's map was collected on screen";
    EXPECT_EQ(s_CollectedName, "Screenspace ShadowMap");

    const std::vector<int> expected = ExpectedFloorShadow(*camera);
    int shadowed = 0, lit = 0, wrong = 0;
    int litSum = 0, shadowSum = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const int e = expected[size_t(y) * kSize + x];
            if (e < 0 || !Interior(expected, x, y))
                continue;
            const uint8_t collected = s_Collected[(size_t(y) * kSize + x) * 4];
            const bool dark = collected < 128;
            wrong += dark != (e == 1);
            (e == 1 ? shadowed : lit) += 1;
            (e == 1 ? shadowSum : litSum) += frame[(size_t(y) * kSize + x) * 4];
        }
    ASSERT_GT(shadowed, 20) << "the shadow covers a good part of the view";
    ASSERT_GT(lit, 200);
    EXPECT_EQ(wrong, 0) << shadowed << " shadowed and " << lit << " lit floor pixels";
    // The lit floor: ambient alone inside the shadow, ambient and half the light beside it.
    const double inside = double(shadowSum) / shadowed, outside = double(litSum) / lit;
    EXPECT_GT(outside - inside, 60.0) << inside << " inside, " << outside << " outside";
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

// A caster outside the view whose shadow falls into it counts as seen: the shadow pass tells the
// scene's hook list about its casters as the camera's own culling does, so the renderer hears it
// became visible.
TEST_F(ShadowSceneMesaTest, ACasterOutsideTheViewShadowingIntoItBecomesVisible)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    AddFloorAndBox();
    // A pole left of the view; the light carries its shadow right, onto the seen floor.
    const MinMaxAABB pole{Vector3f(-10.0f, 0.0f, -1.0f), Vector3f(-8.0f, 6.0f, 1.0f)};
    const std::vector<Vector3f> positions = AddBox("pole", pole);
    MeshRenderer* poleRenderer = static_cast<MeshRenderer*>(objects.back()->FindComponentExact(kClassID_MeshRenderer));
    ASSERT_NE(poleRenderer, nullptr);
    Camera* camera = AddViewer();
    // None of the pole's corners is in the view.
    Matrix4x4f worldToClip = camera->ProjectionMatrix();
    worldToClip.MultiplyAssign(camera->WorldToCameraMatrix());
    for (const Vector3f& p : positions)
        ASSERT_GT(std::fabs(TransformPointProjected(worldToClip, p).x), 1.0f) << p.x << "," << p.y << "," << p.z;

    // Without shadows first: nothing sees the pole until its shadow is drawn.
    for (const auto& [shadowType, seen] : {std::pair{0, false}, std::pair{1, true}})
    {
        SCOPED_TRACE(shadowType);
        Light* sun = AddSun(shadowType);
        RenderFrame();
        EXPECT_EQ(poleRenderer->IsVisibleInScene(), seen);
        GameObject* go = sun->GetGameObjectPtr();
        objects.erase(std::find(objects.begin(), objects.end(), go));
        DestroyObjectImmediateChecked(go, 0);
    }
}

// Renderers of types 5 to 8 cast with no normal bias: the built-in's normal-bias component is
// zero while they draw into the map. The box's caster here draws only when it reads no normal
// bias, so its shadow shows exactly for those types.
TEST_F(ShadowSceneMesaTest, RendererTypesFiveToEightCastWithoutTheNormalBias)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    AddFloorAndBox();
    Shader* unbiased = NewEngineObject<Shader>(4, kMemBaseObject);
    made.push_back(unbiased);
    const std::string caster =
        "    Pass {\n      Name \"ShadowCaster\"\n      Tags { \"LightMode\" = \"ShadowCaster\" }\n      Cull Off\n"
        "      Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLES\n"
        "#ifdef VERTEX\n"
        "attribute vec4 _glesVertex;\n"
        "uniform highp mat4 glstate_matrix_mvp;\n"
        "uniform highp vec4 olvex_LightShadowBias;\n"
        "void main() {\n"
        "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
        "  gl_Position.z += olvex_LightShadowBias.x * gl_Position.w;\n"
        "  if (olvex_LightShadowBias.z != 0.0) gl_Position = vec4(2.0, 2.0, 2.0, 1.0);\n"
        "}\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "void main() { gl_FragData[0] = vec4(0.0); }\n"
        "#endif\n"
        "\" } }\n"
        "      Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } }\n"
        "    }\n";
    ASSERT_TRUE(unbiased->SetSourceAndParse(
        "Shader \"Test/UnbiasedCaster\" {\n  SubShader {\n" +
        OneColourPass("      Tags { \"LightMode\" = \"ForwardBase\" }\n", "vec4(1.0)") + caster + "  }\n}\n"));
    Material* material = Material::CreateWithShader(unbiased, 0);
    made.push_back(material);
    MeshRenderer* box = static_cast<MeshRenderer*>(objects.back()->FindComponentExact(kClassID_MeshRenderer));
    ASSERT_NE(box, nullptr);
    box->SetMaterial(material->GetInstanceID(), 0);
    AddSun(1);
    Camera* camera = AddViewer();
    const std::vector<int> expected = ExpectedFloorShadow(*camera);
    for (const auto& [type, casts] : {std::pair{1, false}, std::pair{4, false}, std::pair{5, true}, std::pair{8, true},
                                      std::pair{9, false}})
    {
        SCOPED_TRACE(type);
        box->m_RendererType = uint8_t(type);
        s_Collected.clear();
        RenderFrame();
        ASSERT_EQ(s_Collected.size(), size_t(kSize) * kSize * 4);
        int shadowed = 0, dark = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const int e = expected[size_t(y) * kSize + x];
                if (e != 1 || !Interior(expected, x, y))
                    continue;
                ++shadowed;
                dark += s_Collected[(size_t(y) * kSize + x) * 4] < 128 ? 1 : 0;
            }
        ASSERT_GT(shadowed, 20);
        EXPECT_EQ(dark, casts ? shadowed : 0);
    }
    box->m_RendererType = kRendererKindMesh;
}

namespace
{
// A caster outside any game object that notes when it is drawn, under the class id it reports.
class NotedCaster final : public FakeRenderer
{
public:
    NotedCaster(int classID_, const AABB& box, InstanceID material_, std::vector<int>& drawn_)
        : FakeRenderer("caster", 0, box), classID(classID_), material(material_), drawn(drawn_)
    {
        m_TransformInfo.worldMatrix.MakeIdentity();
        m_TransformInfo.worldAABB = box;
    }
    int GetRendererClassID() const override { return classID; }
    int GetMaterialCount() const override { return 1; }
    InstanceID GetMaterial(int) const override { return material; }
    void Render(int, const ChannelBindingMask&) override { drawn.push_back(classID); }
    int classID;
    InstanceID material;
    std::vector<int>& drawn;
};
} // namespace

// Casters sharing a material draw into the map grouped by their renderer's class id before their
// depth: here the nearer one to the light is of the larger class id and draws second.
TEST_F(ShadowSceneMesaTest, CastersOfOneMaterialDrawByClassIdBeforeDepth)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    AddFloorAndBox();
    Material* material = Material::CreateWithShader(litShader, 0);
    made.push_back(material);
    std::vector<int> drawn;
    // Both left of the view, shadowing onto the seen floor; the higher one is nearer the light.
    NotedCaster high(137, AABB{Vector3f(-9.0f, 5.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)}, material->GetInstanceID(), drawn);
    NotedCaster low(23, AABB{Vector3f(-9.0f, 2.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)}, material->GetInstanceID(), drawn);
    const SceneHandle highHandle = registry.AddRenderer(&high);
    const SceneHandle lowHandle = registry.AddRenderer(&low);
    AddSun(1);
    AddViewer();
    RenderFrame();
    registry.RemoveRenderer(highHandle);
    registry.RemoveRenderer(lowHandle);
    EXPECT_EQ(drawn, (std::vector<int>{23, 137})) << "drawn only into the map, class 23 first";
}

TEST_F(ShadowSceneMesaTest, WithoutShadowsTheFloorIsEvenlyLitAndNothingIsCollected)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    AddFloorAndBox();
    AddSun(0);
    Camera* camera = AddViewer();
    const std::vector<uint8_t> frame = RenderFrame();
    EXPECT_TRUE(s_Collected.empty());
    const std::vector<int> expected = ExpectedFloorShadow(*camera);
    int lo = 255, hi = 0, count = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (expected[size_t(y) * kSize + x] >= 0 && Interior(expected, x, y))
            {
                const int r = frame[(size_t(y) * kSize + x) * 4];
                lo = std::min(lo, r);
                hi = std::max(hi, r);
                ++count;
            }
    ASSERT_GT(count, 200);
    EXPECT_LE(hi - lo, 2) << "a flat floor under a directional light is one colour";
}

namespace
{
// Build settings of the given switches in their manager slot while in scope.
class ScopedBuildSwitches
{
public:
    ScopedBuildSwitches(bool shadows, bool soft, bool local, bool renderTextures = true)
        : m_Saved(GetGameManagerTable().managers[10])
    {
        m_Build.hasShadows = shadows;
        m_Build.hasSoftShadows = soft;
        m_Build.hasLocalLightShadows = local;
        m_Build.hasRenderTexture = renderTextures;
        SetGameManagerAt(10, &m_Build);
    }
    ~ScopedBuildSwitches() { SetGameManagerAt(10, m_Saved); }

private:
    BuildSettings m_Build{0, kCreateObjectDefault};
    Object* m_Saved;
};
} // namespace

TEST_F(ShadowSceneMesaTest, DataWithShadowsOffDrawsNoShadowPassForAShadowedSun)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    AddFloorAndBox();
    AddSun(1);
    AddViewer();
    ScopedBuildSwitches build(false, true, true);
    RenderFrame();
    EXPECT_TRUE(s_Collected.empty()) << "no shadow map was drawn or collected";
}

TEST_F(ShadowSceneMesaTest, TheBuildSwitchesDecideTheShadowALightDraws)
{
    Light* light = AddSun(2);
    struct Case
    {
        bool shadows, soft, local;
        int lightType;
        int drawn;
    } cases[] = {
        {true, true, true, kLightDirectional, 2},  {true, false, true, kLightDirectional, 1},
        {false, true, true, kLightDirectional, 0}, {true, true, false, kLightDirectional, 2},
        {true, true, false, kLightSpot, 0},        {true, true, false, kLightPoint, 0},
        {true, false, true, kLightSpot, 1},        {false, true, true, kLightPoint, 0},
    };
    for (const Case& c : cases)
    {
        ScopedBuildSwitches build(c.shadows, c.soft, c.local);
        light->SetType(c.lightType);
        EXPECT_EQ(light->GetDrawnShadowType(), c.drawn) << c.shadows << c.soft << c.local << " type " << c.lightType;
        EXPECT_EQ(CurrentShadowQuality().shadows > 0, c.shadows);
        if (!c.shadows || !c.soft)
            EXPECT_FALSE(SoftShadowsAvailable(ShadowDeviceSupport{}, CurrentShadowQuality()));
    }
    {
        ScopedBuildSwitches build(true, true, true, false);
        EXPECT_FALSE(RenderTexture::CanCreate()) << "a build without render textures makes none";
        EXPECT_FALSE(CurrentShadowDeviceSupport().renderTextures);
    }
}

// The deferred paths' light passes read the same collected shadow: on deferred shading and legacy
// deferred lighting, in both dynamic ranges, the floor is darker wherever the box hides the light
// than anywhere the light reaches it.
TEST_F(ShadowSceneMesaTest, TheDeferredLightPassesDarkenTheFloorWhereTheBoxHidesTheLight)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    GraphicsSettings* settings = InstallShippedDeferredShaders();
    ASSERT_NE(settings, nullptr);
    AddFloorAndBox();
    AddSun(1);
    Camera* camera = AddViewer();
    const std::vector<int> expected = ExpectedFloorShadow(*camera);
    for (const auto& [path, hdr] : {std::pair{3, false}, std::pair{3, true}, std::pair{2, false}, std::pair{2, true}})
    {
        SCOPED_TRACE(std::to_string(path) + (hdr ? " high dynamic range" : " low dynamic range"));
        camera->SetRenderingPathSetting(path);
        camera->SetHDR(hdr);
        ASSERT_EQ(CameraRenderingPath(*camera), path);
        s_Collected.clear();
        LogCapture log;
        const std::vector<uint8_t> frame = RenderFrame();
        EXPECT_EQ(s_Collected.size(), size_t(kSize) * kSize * 4) << "the light's map was collected on screen";
        int shadowed = 0, lit = 0, darkestLit = 255, brightestShadowed = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const int e = expected[size_t(y) * kSize + x];
                if (e < 0 || !Interior(expected, x, y))
                    continue;
                const int r = frame[(size_t(y) * kSize + x) * 4];
                if (e == 1)
                    ++shadowed, brightestShadowed = std::max(brightestShadowed, r);
                else
                    ++lit, darkestLit = std::min(darkestLit, r);
            }
        ASSERT_GT(shadowed, 20);
        ASSERT_GT(lit, 200);
        EXPECT_GT(darkestLit - brightestShadowed, 60) << "the shadowed floor is darker than every lit part";
        EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
    }
    ReleaseDeferredMaterials();
    ReleaseBlitCopyMaterial();
    RemoveDeferredSettings(settings);
}

// A shadowed spot or point light on the deferred paths, in both dynamic ranges, darkens the floor
// by its own map (the spot's depth, the point's cube of distances) where the box hides it and
// leaves the rest of the floor as the same light without shadows lights it.
TEST_F(ShadowSceneMesaTest, AShadowedSpotOrPointLightDarkensTheFloorTheBoxHidesOnTheDeferredPaths)
{
    GraphicsSettings* settings = InstallShippedDeferredShaders();
    ASSERT_NE(settings, nullptr);
    AddFloorAndBox();
    Camera* camera = AddViewer();
    // Above and behind the box; the spot aims past its near corner. Wide and long enough that
    // each light's volume holds both clip planes (drawn as a screen quad).
    const Vector3f aim(1.5f, 0.0f, 1.5f);
    const struct
    {
        const char* name;
        int type;
        Vector3f position;
    } lights[] = {{"spot", kLightSpot, Vector3f(-2.0f, 9.0f, -2.0f)}, {"point", kLightPoint, Vector3f(-2.5f, 7.0f, -1.0f)}};
    for (const auto& l : lights)
    {
        SCOPED_TRACE(l.name);
        GameObject& go = CreateGameObjectWithComponents(l.name, "Transform", "Light", nullptr);
        objects.push_back(&go);
        Transform* transform = static_cast<Transform*>(go.FindTransform());
        transform->SetWorldPosition(l.position);
        transform->SetLocalRotation(LookingAlong(Normalize(aim - l.position)));
        Light* light = static_cast<Light*>(go.FindComponentExact(kClassID_Light));
        light->SetType(l.type);
        light->SetColor(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
        light->SetIntensity(1.0f);
        light->SetRange(60.0f);
        light->SetSpotAngle(110.0f);

        // Per pixel: -1 not the floor (or outside the middle of the spot's cone), 1 the box hides
        // the light, 0 not.
        const Vector3f axis = Normalize(aim - l.position);
        std::vector<int> expected = ExpectedFloorShadow(*camera);
        Matrix4x4f clipToWorld, worldToClip = camera->ProjectionMatrix();
        worldToClip.MultiplyAssign(camera->WorldToCameraMatrix());
        InvertMatrix4x4General(&worldToClip, &clipToWorld);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                int& e = expected[size_t(y) * kSize + x];
                if (e < 0)
                    continue;
                const float cx = (float(x) + 0.5f) / kSize * 2.0f - 1.0f, cy = (float(y) + 0.5f) / kSize * 2.0f - 1.0f;
                const Vector3f ray = Normalize(TransformPointProjected(clipToWorld, Vector3f(cx, cy, 1.0f)) - kCameraPosition);
                const Vector3f floor = kCameraPosition + ray * (-kCameraPosition.y / ray.y);
                if (l.type == kLightSpot && Dot(Normalize(floor - l.position), axis) < std::cos(0.35f))
                    e = -1;
                else
                    e = RayBoxEntry(floor + Vector3f(0, 0.001f, 0), Normalize(l.position - floor), kBox) >= 0.0f ? 1 : 0;
            }

        for (const auto& [path, hdr] : {std::pair{3, false}, std::pair{3, true}, std::pair{2, false}, std::pair{2, true}})
        {
            SCOPED_TRACE(std::to_string(path) + (hdr ? " high dynamic range" : " low dynamic range"));
            camera->SetRenderingPathSetting(path);
            camera->SetHDR(hdr);
            ASSERT_EQ(CameraRenderingPath(*camera), path);
            std::vector<uint8_t> frames[2];
            for (int shadowType : {0, 1})
            {
                ShadowSettings shadows = light->GetShadows();
                shadows.m_Type = shadowType;
                shadows.m_Resolution = 3;
                light->SetShadows(shadows);
                LogCapture log;
                const uint64_t mapsBefore = ShadowMapsDrawn();
                frames[shadowType] = RenderFrame();
                EXPECT_EQ(ShadowMapsDrawn() - mapsBefore, uint64_t(shadowType)) << "the map is drawn when the light has shadows";
                EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
            }
            int shadowed = 0, lit = 0, notDarker = 0, changed = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                {
                    const int e = expected[size_t(y) * kSize + x];
                    if (e < 0 || !Interior(expected, x, y))
                        continue;
                    const size_t at = (size_t(y) * kSize + x) * 4;
                    const int without = frames[0][at], with = frames[1][at];
                    if (e == 1)
                        ++shadowed, notDarker += without - with < 60 ? 1 : 0;
                    else
                        ++lit, changed += std::abs(without - with) > 3 ? 1 : 0;
                }
            ASSERT_GT(shadowed, 20) << "the box's shadow covers a good part of the lit floor";
            ASSERT_GT(lit, 100);
            EXPECT_EQ(notDarker, 0) << "of " << shadowed << " floor pixels the box hides";
            EXPECT_EQ(changed, 0) << "of " << lit << " floor pixels the light reaches";
        }
        objects.pop_back();
        DestroyObjectImmediateChecked(&go, 0);
    }
    ReleaseDeferredMaterials();
    ReleaseBlitCopyMaterial();
    RemoveDeferredSettings(settings);
}

std::vector<int> s_LightEvents;
void NoteLightEvent(int eventId)
{
    s_LightEvents.push_back(eventId);
}

// A buffer at each event notes its event: the four run once each, before and after the map's
// casters and around the collection's quad; a light without shadows runs none.
TEST_F(ShadowSceneMesaTest, TheLightsCommandBuffersRunAtItsFourEventsInOrder)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    AddFloorAndBox();
    Light* sun = AddSun(1);
    AddViewer();
    std::vector<RenderingCommandBuffer*> buffers;
    for (int event = kLightEventAfterScreenspaceMask; event >= kLightEventBeforeShadowMap; --event)
    {
        RenderingCommandBuffer* buffer = new RenderingCommandBuffer("light event " + std::to_string(event));
        CbStream(*buffer).Plugin(&NoteLightEvent, event);
        sun->GetCommandBuffers().Add(event, buffer);
        buffers.push_back(buffer);
    }
    s_LightEvents.clear();
    RenderFrame();
    EXPECT_EQ(s_LightEvents, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_FALSE(s_Collected.empty()) << "the map was collected";

    ShadowSettings shadows = sun->GetShadows();
    shadows.m_Type = 0;
    sun->SetShadows(shadows);
    s_LightEvents.clear();
    RenderFrame();
    EXPECT_TRUE(s_LightEvents.empty());
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
}

// A temporary a light's command buffer takes and never frees goes back to the pool at the end of
// the camera's render, as the camera's own buffers' temporaries do.
TEST_F(ShadowSceneMesaTest, ALightsCommandBufferTemporariesGoBackAfterTheCameraRender)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    AddFloorAndBox();
    Light* sun = AddSun(1);
    Camera* camera = AddViewer();
    RenderingCommandBuffer* lightBuffer = new RenderingCommandBuffer("light temporary");
    CbStream(*lightBuffer)
        .Put(AcquireTemporaryTextureCommand{kRenderCommandAcquireTemporaryTexture,
                                            FastPropertyName::IndexOf("_LightScratch"), 16, 16, 0, 0, 0, 0, 1});
    sun->GetCommandBuffers().Add(kLightEventBeforeShadowMap, lightBuffer);
    RenderingCommandBuffer* cameraBuffer = new RenderingCommandBuffer("camera temporary");
    CbStream(*cameraBuffer)
        .Put(AcquireTemporaryTextureCommand{kRenderCommandAcquireTemporaryTexture,
                                            FastPropertyName::IndexOf("_CameraScratch"), 16, 16, 0, 0, 0, 0, 1});
    camera->GetRenderLoop().commandBuffers.Add(10, cameraBuffer);
    TempRenderTexturePool& pool = *GetTemporaryTexturePool();
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        const int lent = pool.LentCount();
        RenderFrame();
        ASSERT_FALSE(s_Collected.empty()) << "the map was drawn, so the light's buffer ran";
        EXPECT_EQ(pool.LentCount(), lent) << "every temporary of the render is back";
    }
    lightBuffer->Release();
    cameraBuffer->Release();
}

// The map's drawing, between a global float and a built-in vector set beforehand and read after.
struct MapGlobals
{
    static inline bool (*original)(ThreadSharedObject*, ShadowMapCacheRecord&) = nullptr;
    static inline float during = 0.0f, after = 0.0f;
    static inline BuiltinVector params{};
    static int32_t Probe() { return FastPropertyName::IndexOf("_MapProbe"); }
    static float ProbeValue()
    {
        const Tintlore::PropertySheet& sheet = *GetGlobalShaderState()->sheet;
        const int offset = sheet.FindFloat(Probe());
        return offset >= 0 ? *reinterpret_cast<const float*>(sheet.ValueAt(offset)) : -1.0f;
    }
    static void NoteDuring(int) { during = ProbeValue(); }
    static bool Render(ThreadSharedObject* culling, ShadowMapCacheRecord& out)
    {
        GetGlobalShaderState()->sheet->SetFloat(Probe(), 5.0f);
        BuiltinParamValues& values = CurrentGfxDevice().GetBuiltinParamValues();
        SetBuiltinVector(values, "olvex_LightShadowBias", 7.0f, 7.0f, 7.0f, 7.0f);
        const bool made = original(culling, out);
        after = ProbeValue();
        params = values.Vector(BuiltinVectorSlot("olvex_LightShadowBias"));
        return made;
    }
};

TEST_F(ShadowSceneMesaTest, TheMapPutsBackTheGlobalsItsPassesAndBuffersSet)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    AddFloorAndBox();
    Light* sun = AddSun(1);
    AddViewer();
    ASSERT_NE(GetGlobalShaderState()->sheet, nullptr);
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer("set the probe");
    CbStream(*buffer).Float("_MapProbe", 1.0f).Plugin(&MapGlobals::NoteDuring, 0);
    sun->GetCommandBuffers().Add(kLightEventBeforeShadowMap, buffer);
    buffer->Release();
    MapGlobals::original = savedHooks.renderShadowMap;
    GetLightingHooks().renderShadowMap = &MapGlobals::Render;
    MapGlobals::during = MapGlobals::after = 0.0f;
    RenderFrame();
    EXPECT_EQ(MapGlobals::during, 1.0f) << "the light's buffer set the float while the map was drawn";
    EXPECT_EQ(MapGlobals::after, 5.0f);
    EXPECT_EQ(MapGlobals::params.x, 7.0f) << "the map's bias is its own";
    EXPECT_EQ(MapGlobals::params.w, 7.0f);
    ASSERT_FALSE(s_Collected.empty()) << "the map was drawn and collected";
}

TEST_F(ShadowSceneMesaTest, TheLitFramesMatchTheirReferenceCaptures)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    AddFloorAndBox();
    Light* sun = AddSun(1);
    AddViewer();
    const struct
    {
        int shadowType;
        const char* reference;
        const char* writeVariable;
    } cases[] = {{1, OLVEX_TEST_FIXTURES "/Lighting/box_floor_shadowed.png", "OLVEX_WRITE_SHADOWED_SCENE"},
                 {0, OLVEX_TEST_FIXTURES "/Lighting/box_floor_unshadowed.png", "OLVEX_WRITE_UNSHADOWED_SCENE"}};
    for (const auto& c : cases)
    {
        ShadowSettings shadows = sun->GetShadows();
        shadows.m_Type = c.shadowType;
        sun->SetShadows(shadows);
        const std::vector<uint8_t> frame = RenderFrame();
        const int difference = toolkit_test::DifferenceFromReference(frame, c.reference, c.writeVariable, kSize, kSize);
        EXPECT_GE(difference, 0) << c.reference << " is missing";
        EXPECT_LE(difference, 3) << "the frame differs from " << c.reference;
    }
}

// Hard shadows collect only fully lit or fully dark pixels; soft ones average 5 x 5 comparisons,
// so the pixels along the shadow's edge take values in between. Three pixels and more away from
// the edge (beyond the filter's reach of two map texels) both agree with the geometry. On both
// GLES levels: the first compares plain depth in the shader, the second samples native maps.
class ShadowSoftEdgeMesaTest : public ShadowSceneMesaTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        shellApi = GetParam();
        ShadowSceneMesaTest::SetUp();
    }
};

TEST_P(ShadowSoftEdgeMesaTest, SoftShadowsGradeTheEdgeHardOnesDoNot)
{
    s_Original = savedHooks.collectScreenSpaceShadows;
    AddFloorAndBox();
    Light* sun = AddSun(1);
    Camera* camera = AddViewer();
    const std::vector<int> expected = ExpectedFloorShadow(*camera);
    const struct
    {
        const char* name;
        int shadowType;
        bool graded;
    } cases[] = {{"hard", 1, false}, {"soft", 2, true}};
    for (const auto& c : cases)
    {
        ShadowSettings shadows = sun->GetShadows();
        shadows.m_Type = c.shadowType;
        sun->SetShadows(shadows);
        s_Collected.clear();
        RenderFrame();
        ASSERT_EQ(s_Collected.size(), size_t(kSize) * kSize * 4) << c.name;
        int between = 0, deep = 0, far = 0, wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const int e = expected[size_t(y) * kSize + x];
                if (e < 0)
                    continue;
                const uint8_t v = s_Collected[(size_t(y) * kSize + x) * 4];
                between += v > 20 && v < 235;
                if (!Interior(expected, x, y, 3))
                    continue;
                (e == 1 ? deep : far) += 1;
                wrong += e == 1 ? v > 20 : v < 235;
            }
        ASSERT_GT(deep, 5) << c.name << ": the shadow's middle is in view";
        ASSERT_GT(far, 200) << c.name;
        EXPECT_EQ(wrong, 0) << c.name << ": " << deep << " deep in the shadow, " << far << " well outside";
        if (c.graded)
            EXPECT_GT(between, 40) << c.name << ": the edge is graded";
        else
            EXPECT_EQ(between, 0) << c.name;
    }
}
INSTANTIATE_TEST_SUITE_P(BothGlesLevels, ShadowSoftEdgeMesaTest, ::testing::Values(2, 3));
} // namespace
