// A frame of 500 shadow-casting boxes on a receiving floor under a directional light with hard
// shadows in two cascades, drawn by the frame's camera pass on Mesa with the shipped lit shader:
// the shadowed frame (caster culling per cascade, cascade fitting, the map, the screen-space
// collection, the lit draws sampling it) against the same frame with the light's shadows off.
// The floor is that unshadowed frame plus the casters' depth drawn raw into one depth texture
// once per cascade, with the light matrices and tiles of the shadowed frame's map: the least the
// map itself can cost on this driver. glFinish ends every frame.

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Runtime/Services/Math/Rotation.h"
#include "Runtime/Services/Threads/JobScheduler.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Tools/DataWriter/ShaderAssets.h"
#include "bench/Ratios.h"

#include <GLES3/gl32.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
constexpr int kCasters = 500;
constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 270;

class BenchScreen : public ScreenManager
{
public:
    int Width() const override { return kScreenWidth; }
    int Height() const override { return kScreenHeight; }
};

Quaternionf LookingAlong(const Vector3f& direction)
{
    Quaternionf q;
    LookRotationToQuaternion(direction, std::fabs(direction.y) > 0.99f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0), &q);
    return q;
}

// What the shadowed frame's map was: its size, cascades and each cascade's world-to-clip.
struct MapShape
{
    int width = 0, height = 0, cascades = 0;
    size_t draws = 0;
    Matrix4x4f worldToClip[4];
};
MapShape s_Map;
bool (*s_RenderShadowMap)(ThreadSharedObject*, ShadowMapCacheRecord&) = nullptr;

bool RenderAndRememberMap(ThreadSharedObject* culling, ShadowMapCacheRecord& out)
{
    const bool made = s_RenderShadowMap(culling, out);
    const ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(culling);
    s_Map.width = header.plan.width;
    s_Map.height = header.plan.height;
    s_Map.cascades = header.splits.count;
    s_Map.draws = header.draws.size();
    Matrix4x4f textureToClip;
    const Matrix4x4f clipToTexture = ClipToTextureMatrix();
    InvertMatrix4x4General(&clipToTexture, &textureToClip);
    for (int c = 0; c < 4; ++c)
    {
        s_Map.worldToClip[c] = textureToClip;
        s_Map.worldToClip[c].MultiplyAssign(header.cascades.cascades[c].worldToShadow);
    }
    return made;
}

struct World
{
    World()
    {
        StartScriptingWithoutPlayer([] {
            PublishRenderingClasses();
            PublishLightingClasses();
        });
        PublishScreenManager(&screen);
        if (!HasJobScheduler())
            CreateJobSchedulerWithWorkers(2);
        InstallCameraRenderSteps();

        FastPropertyName::StaticInitialize();
        SetShellRenderingApiQuery([] { return 3; });
        RegisterGlesDeviceFactory();
        if (!InitializeGfxDevice())
            Fail("no OpenGL ES device");
        device = static_cast<GfxDeviceGLES*>(&CurrentGfxDevice());
        InitializeShaderLanguage(nullptr);
        InstallPropertySheetLookups();
        Renderer::SetRegistry(&registry);
        Shader* error = MakeParsedShippedShader(BuiltinShaders(), "Hidden/InternalErrorShader");
        if (error == nullptr)
            Fail("no error shader");
        Shader::SetDefault(error);
        mapper = static_cast<ScriptMapper*>(
            CreateObjectOfClass(kClassID_ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(4, mapper);
        BuiltinParamNames::Init();
        CreateTempRenderTexturePool();
        Shader* collect = MakeParsedShippedShader(BuiltinShaders(), "Hidden/Internal-PrePassCollectShadows");
        if (collect == nullptr || !collect->IsSupported())
            Fail("no shadow collection shader");
        mapper->GetShaders().Add(PPtr<Shader>(collect), "Hidden/Internal-PrePassCollectShadows");
        mapper->GetShaders().RebuildNameIndex();
        lit = MakeParsedShippedShader({LitDiffuseShader()}, kLitDiffuseShaderName);
        if (lit == nullptr)
            Fail("no lit shader");

        // Hard shadows in two cascades over the whole view.
        quality = static_cast<QualitySettings*>(
            CreateObjectOfClass(kClassID_QualitySettings, 0, kMemBaseObject, kCreateObjectDefault));
        quality->ResetToDefaults();
        SetGameManagerAt(QualitySettings::kSlot, quality);
        QualitySetting& level = quality->Levels()[size_t(quality->GetCurrentIndex())];
        level.shadows = 1;
        level.shadowCascades = 2;
        level.shadowDistance = 60.0f;
        level.shadowResolution = 1;

        BuildScene();
        LightingHooks& hooks = GetLightingHooks();
        s_RenderShadowMap = hooks.renderShadowMap;
        hooks.renderShadowMap = &RenderAndRememberMap;
        SetShadows(true);
        Frame();
        if (s_Map.cascades != 2 || s_Map.draws == 0)
            Fail("the shadowed frame drew no two-cascade map");
        std::printf("map %d x %d, %d cascades, %zu caster draws\n", s_Map.width, s_Map.height, s_Map.cascades,
                    s_Map.draws);
        BuildFloor();
    }

    [[noreturn]] static void Fail(const char* what)
    {
        std::fprintf(stderr, "shadow_maps: %s\n", what);
        std::exit(1);
    }

    MeshRenderer* AddRenderer(const char* name, Mesh* mesh, const Vector3f& position, const Vector3f& scale)
    {
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        Transform& transform = *static_cast<Transform*>(go.FindTransform());
        transform.SetLocalPosition(position);
        transform.SetLocalScale(scale);
        static_cast<MeshFilter*>(go.FindComponentExact(kClassID_MeshFilter))->SetMesh(mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(go.FindComponentExact(kClassID_MeshRenderer));
        renderer->SetMaterial(material->GetInstanceID(), 0);
        return renderer;
    }

    void BuildScene()
    {
        material = Material::CreateWithShader(lit, 0);
        // A unit box, six faces with their normals.
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-0.5f, 0.5f})
            {
                Vector3f n;
                n[axis] = side * 2.0f;
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                const int first = int(boxPositions.size());
                for (int corner = 0; corner < 4; ++corner)
                {
                    Vector3f p;
                    p[axis] = side;
                    p[u] = (corner == 1 || corner == 2) ? 0.5f : -0.5f;
                    p[v] = corner >= 2 ? 0.5f : -0.5f;
                    boxPositions.push_back(p);
                    boxNormals.push_back(n);
                }
                for (int i : {0, 1, 2, 2, 3, 0})
                    boxTriangles.push_back(first + i);
            }
        box = MakeMesh(boxPositions, boxNormals, boxTriangles);
        Mesh* floor = MakeMesh({{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
                               {0, 1, 2, 2, 3, 0});
        // The floor only receives, so the casters' count is the boxes'.
        AddRenderer("floor", floor, Vector3f(0, 0, 0), Vector3f(40, 1, 40))->SetCastShadows(0);
        std::mt19937 random(117);
        std::uniform_real_distribution<float> spread(-18.0f, 18.0f), height(0.5f, 2.5f);
        for (int i = 0; i < kCasters; ++i)
        {
            const float h = height(random);
            const Vector3f position(spread(random), h * 0.5f, spread(random));
            const Vector3f scale(0.6f, h, 0.6f);
            AddRenderer("box", box, position, scale)->SetCastShadows(1);
            Matrix4x4f model;
            model.MakeIdentity();
            model.Get(0, 0) = scale.x;
            model.Get(1, 1) = scale.y;
            model.Get(2, 2) = scale.z;
            model.Get(0, 3) = position.x;
            model.Get(1, 3) = position.y;
            model.Get(2, 3) = position.z;
            casterModels.push_back(model);
        }

        GameObject& sun = CreateGameObjectWithComponents("sun", "Transform", "Light", nullptr);
        static_cast<Transform*>(sun.FindTransform())->SetLocalRotation(LookingAlong(Normalize(Vector3f(0.5f, -1.0f, 0.4f))));
        light = static_cast<Light*>(sun.FindComponentExact(kClassID_Light));
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBA{0.6f, 0.6f, 0.6f, 1.0f});

        const Vector3f eye(0.0f, 14.0f, -24.0f);
        GameObject& view = CreateGameObjectWithComponents("camera", "Transform", nullptr);
        Transform& transform = *static_cast<Transform*>(view.FindTransform());
        transform.SetLocalPosition(eye);
        transform.SetLocalRotation(LookingAlong(Normalize(Vector3f(0, 0, 2) - eye)));
        std::string error;
        Camera* camera = static_cast<Camera*>(AddComponent(view, kClassID_Camera, nullptr, &error));
        if (camera == nullptr)
            Fail("no camera");
        camera->SetFieldOfView(60.0f);
        camera->SetNear(0.5f);
        camera->SetFar(60.0f);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBA{0, 0, 0, 1});
        camera->ResetAspect();
    }

    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<Vector3f>& normals,
                   const std::vector<int32_t>& triangles)
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        if (!mesh->SetVertices(positions.data(), uint32_t(positions.size())) ||
            !mesh->SetNormals(normals.data(), uint32_t(normals.size())))
            Fail("mesh vertices");
        mesh->SetSubMeshCount(1, false);
        if (!mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, 0))
            Fail("mesh indices");
        return mesh;
    }

    void SetShadows(bool on)
    {
        ShadowSettings shadows;
        shadows.m_Type = on ? 1 : 0;
        light->SetShadows(shadows);
    }

    void Frame()
    {
        device->BeginFrame();
        CameraRegistry::Instance()->RenderCameras();
        GL_CALL(device->Api(), glFinish)();
        device->EndFrame();
    }

    // The raw depth pass: one program, one box mesh, a depth texture the map's size.
    void BuildFloor()
    {
        GlesApi& api = device->Api();
        const char* vertex = "#version 300 es\nin vec3 p;\nuniform mat4 m;\n"
                             "void main() { gl_Position = m * vec4(p, 1.0); }\n";
        const char* fragment = "#version 300 es\nvoid main() {}\n";
        program = GL_CALL(api, glCreateProgram)();
        for (auto [kind, source] : {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, std::pair{GLenum(GL_FRAGMENT_SHADER), fragment}})
        {
            const GLuint shader = GL_CALL(api, glCreateShader)(kind);
            GL_CALL(api, glShaderSource)(shader, 1, &source, nullptr);
            GL_CALL(api, glCompileShader)(shader);
            GL_CALL(api, glAttachShader)(program, shader);
        }
        GL_CALL(api, glBindAttribLocation)(program, 0, "p");
        GL_CALL(api, glLinkProgram)(program);
        GLint linked = 0;
        GL_CALL(api, glGetProgramiv)(program, GL_LINK_STATUS, &linked);
        if (!linked)
            Fail("the floor's program does not link");
        matrixLocation = GL_CALL(api, glGetUniformLocation)(program, "m");

        GLint savedVao = 0, savedFramebuffer = 0;
        GL_CALL(api, glGetIntegerv)(GL_VERTEX_ARRAY_BINDING, &savedVao);
        GL_CALL(api, glGetIntegerv)(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
        GL_CALL(api, glGenVertexArrays)(1, &vao);
        GL_CALL(api, glBindVertexArray)(vao);
        GLuint buffers[2];
        GL_CALL(api, glGenBuffers)(2, buffers);
        GL_CALL(api, glBindBuffer)(GL_ARRAY_BUFFER, buffers[0]);
        GL_CALL(api, glBufferData)(GL_ARRAY_BUFFER, GLsizeiptr(boxPositions.size() * sizeof(Vector3f)),
                                   boxPositions.data(), GL_STATIC_DRAW);
        GL_CALL(api, glEnableVertexAttribArray)(0);
        GL_CALL(api, glVertexAttribPointer)(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3f), nullptr);
        GL_CALL(api, glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        std::vector<uint16_t> indices(boxTriangles.begin(), boxTriangles.end());
        GL_CALL(api, glBufferData)(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        GL_CALL(api, glBindVertexArray)(GLuint(savedVao));

        GLuint texture = 0;
        GL_CALL(api, glGenTextures)(1, &texture);
        GL_CALL(api, glBindTexture)(GL_TEXTURE_2D, texture);
        GL_CALL(api, glTexStorage2D)(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, s_Map.width, s_Map.height);
        GL_CALL(api, glGenFramebuffers)(1, &framebuffer);
        GL_CALL(api, glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
        GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
        const GLenum none = GL_NONE;
        GL_CALL(api, glDrawBuffers)(1, &none);
        if (GL_CALL(api, glCheckFramebufferStatus)(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Fail("the floor's depth target is incomplete");
        GL_CALL(api, glBindFramebuffer)(GL_FRAMEBUFFER, GLuint(savedFramebuffer));
        api.InvalidateCache();
    }

    // Every caster's depth into each cascade's tile, the device's bindings put back afterwards.
    void FloorDepthPass()
    {
        GlesApi& api = device->Api();
        GLint savedVao = 0, savedFramebuffer = 0, savedProgram = 0, savedViewport[4];
        GL_CALL(api, glGetIntegerv)(GL_VERTEX_ARRAY_BINDING, &savedVao);
        GL_CALL(api, glGetIntegerv)(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
        GL_CALL(api, glGetIntegerv)(GL_CURRENT_PROGRAM, &savedProgram);
        GL_CALL(api, glGetIntegerv)(GL_VIEWPORT, savedViewport);
        const auto uniform = GL_CALL(api, glUniformMatrix4fv);
        const auto draw = GL_CALL(api, glDrawElements);
        GL_CALL(api, glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
        GL_CALL(api, glUseProgram)(program);
        GL_CALL(api, glBindVertexArray)(vao);
        GL_CALL(api, glDisable)(GL_SCISSOR_TEST);
        GL_CALL(api, glEnable)(GL_DEPTH_TEST);
        GL_CALL(api, glDepthMask)(GL_TRUE);
        GL_CALL(api, glClear)(GL_DEPTH_BUFFER_BIT);
        for (int c = 0; c < s_Map.cascades; ++c)
        {
            const ShadowTileRect tile = ShadowCascadeViewport(c, s_Map.cascades, s_Map.width, s_Map.height);
            GL_CALL(api, glViewport)(tile.x, tile.y, tile.width, tile.height);
            for (const Matrix4x4f& model : casterModels)
            {
                Matrix4x4f mvp = s_Map.worldToClip[c];
                mvp.MultiplyAssign(model);
                uniform(matrixLocation, 1, GL_FALSE, mvp.GetPtr());
                draw(GL_TRIANGLES, GLsizei(boxTriangles.size()), GL_UNSIGNED_SHORT, nullptr);
            }
        }
        GL_CALL(api, glBindVertexArray)(GLuint(savedVao));
        GL_CALL(api, glUseProgram)(GLuint(savedProgram));
        GL_CALL(api, glBindFramebuffer)(GL_FRAMEBUFFER, GLuint(savedFramebuffer));
        GL_CALL(api, glViewport)(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
        api.InvalidateCache();
    }

    BenchScreen screen;
    RendererRegistry registry;
    GfxDeviceGLES* device = nullptr;
    ScriptMapper* mapper = nullptr;
    QualitySettings* quality = nullptr;
    Shader* lit = nullptr;
    Material* material = nullptr;
    Mesh* box = nullptr;
    Light* light = nullptr;
    std::vector<Vector3f> boxPositions, boxNormals;
    std::vector<int32_t> boxTriangles;
    std::vector<Matrix4x4f> casterModels;
    GLuint program = 0, vao = 0, framebuffer = 0;
    GLint matrixLocation = -1;
};

World& Shared()
{
    static World s_World;
    return s_World;
}

void Empty(benchmark::State& state)
{
    World& w = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.light);
}

void ShadowsOff(benchmark::State& state)
{
    World& w = Shared();
    w.SetShadows(false);
    for (auto _ : state)
        w.Frame();
}

void ShadowsOn(benchmark::State& state)
{
    World& w = Shared();
    w.SetShadows(true);
    for (auto _ : state)
        w.Frame();
}

void ShadowsOffPlusFloor(benchmark::State& state)
{
    World& w = Shared();
    w.SetShadows(false);
    for (auto _ : state)
    {
        w.FloorDepthPass();
        w.Frame();
    }
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(ShadowsOff)->Unit(benchmark::kMillisecond);
BENCHMARK(ShadowsOn)->Unit(benchmark::kMillisecond);
BENCHMARK(ShadowsOffPlusFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "shadowed / other",
                                {{"500 casters, two cascades: shadows on / off", "ShadowsOn", "ShadowsOff"},
                                 {"500 casters, two cascades: shadows on / off plus the raw depth floor", "ShadowsOn",
                                  "ShadowsOffPlusFloor"}});
}
