// A frame of 500 shadow-casting boxes on a receiving floor under a directional light with hard
// shadows in two cascades, drawn by the frame's camera pass on Mesa with the shipped lit shader:
// the shadowed frame (caster culling per cascade, cascade fitting, the map, the screen-space
// collection, the lit draws sampling it) against the same frame with the light's shadows off.
// The floor is that unshadowed frame plus the casters' depth drawn raw into one depth texture
// once per cascade, with the light matrices and tiles of the shadowed frame's map: the least the
// map itself can cost on this driver. A directional light's receivers also need the camera depth
// texture and its collection on screen, so a second floor adds those, drawn raw as well: the
// visible objects' depth into a screen-size depth texture, and one screen fill with the collection
// shader's own program sampling it and the raw map with the shadowed frame's uniforms.
// glFinish ends every frame.

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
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
#include "Services/Math/Rotation.h"
#include "Services/Threads/JobScheduler.h"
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
// The labels in main() spell out "500 casters, two cascades" as plain text, so a change here or to
// the cascade count must be made there too.
constexpr int kCasters = 500;
// The camera's screen and the raw screen-size targets both take their size from these two
// constants, which keeps the pixel work of the floor equal to that of the frame.
constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 270;
// The engine's floor mesh spans -1 to 1 and is scaled by this, while the raw floor is written out
// in world units with the same value, so both cover -40 to 40 in x and z.
constexpr float kFloorHalfSize = 40.0f;

class BenchScreen : public ScreenManager
{
public:
    int Width() const override { return kScreenWidth; }
    int Height() const override { return kScreenHeight; }
};

// Turns a view or light direction into a rotation. The up vector must not be parallel to the
// direction, so a nearly vertical one takes the x axis instead of y. The sun's normalized y is
// about -0.84 and the camera's about -0.47, so both use the y axis here.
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
// Written by RenderAndRememberMap whenever the engine renders a shadow map, and read by the raw
// passes. BuildFloor sizes the raw map from it once, so later shadowed frames have to keep the
// same map size for the tiles to fit that texture.
MapShape s_Map;
// The engine's own hook, saved before RenderAndRememberMap takes its place, which calls through to
// it.
bool (*s_RenderShadowMap)(ThreadSharedObject*, ShadowMapCacheRecord&) = nullptr;

// What the shadowed frame's collection read of the built-in values.
struct CollectInputs
{
    // Each name is used twice: to look up the engine's built-in slot and to find the uniform of
    // the same name in the raw collection program. The index ties a name to its entry in matrices,
    // so the two arrays must stay in step.
    static constexpr const char* kMatrices[5] = {"_CameraToWorld", "_World2Shadow", "_World2Shadow1", "_World2Shadow2",
                                                 "_World2Shadow3"};
    static constexpr const char* kVectors[4] = {"_ZBufferParams", "_LightSplitsNear", "_LightSplitsFar",
                                                "_LightShadowData"};
    Matrix4x4f matrices[5];
    BuiltinVector vectors[4];
    // Tells that the collection hook has really run. Without it, untouched values could be
    // uploaded as if a frame had supplied them.
    bool taken = false;
};
CollectInputs s_Collect;
RenderTexture* (*s_CollectShadows)(Camera&, const ActiveLight&, const ShadowMapCacheRecord&) = nullptr;

// Stands in for the engine's collection hook. It lets the real collection run first and then
// copies the built-in values it leaves behind, so the raw screen fill can work from the same
// inputs. The result passes through unchanged.
RenderTexture* CollectAndRememberInputs(Camera& camera, const ActiveLight& light, const ShadowMapCacheRecord& data)
{
    RenderTexture* collected = s_CollectShadows(camera, light, data);
    BuiltinParamValues& values = CurrentGfxDevice().GetBuiltinParamValues();
    for (int i = 0; i < 5; ++i)
        s_Collect.matrices[i] = values.Matrix(BuiltinMatrixSlot(CollectInputs::kMatrices[i]));
    for (int i = 0; i < 4; ++i)
        s_Collect.vectors[i] = values.Vector(BuiltinVectorSlot(CollectInputs::kVectors[i]));
    s_Collect.taken = true;
    return collected;
}

// The first subshader's GLES3 program of a shipped shader text, as the stage's own source.
std::string Gles3Stage(const std::string& text, const char* stage)
{
    // The marker includes its newline, so the text cut out below starts directly with the
    // program's first line. The program ends at the next quote, space and closing brace; if either
    // mark is absent the result is an empty string, which BuildFloor takes as failure.
    const std::string open = "\"!!GLES3\n";
    const size_t begin = text.find(open);
    const size_t end = begin == std::string::npos ? begin : text.find("\" }", begin);
    if (end == std::string::npos)
        return std::string();
    std::string source = text.substr(begin + open.size(), end - begin - open.size());
    // The define goes in after the first line because GLSL ES requires #version to come before
    // everything but comments and white space. "#version 300 es\nrest" with the stage VERTEX
    // becomes "#version 300 es\n#define VERTEX\nrest".
    const size_t line = source.find('\n');
    return source.insert(line + 1, std::string("#define ") + stage + "\n");
}

// Stands in for the engine's shadow map hook and records the map's layout for the raw passes. The
// culling object must really be a ShadowMapJobHeader, as the cast below is unchecked.
bool RenderAndRememberMap(ThreadSharedObject* culling, ShadowMapCacheRecord& out)
{
    // The real hook runs before the header is read, so the plan, splits and matrices are taken as
    // they stand after the map was made.
    const bool made = s_RenderShadowMap(culling, out);
    const ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(culling);
    s_Map.width = header.plan.width;
    s_Map.height = header.plan.height;
    s_Map.cascades = header.splits.count;
    s_Map.draws = header.draws.size();
    Matrix4x4f textureToClip;
    const Matrix4x4f clipToTexture = ClipToTextureMatrix();
    // The cascade matrices lead from world space to texture space, while a vertex shader must
    // output clip space. Multiplying the inverse of clip-to-texture on the left takes that last
    // step back: inverse(T) * (T * clip) = clip.
    InvertMatrix4x4General(&clipToTexture, &textureToClip);
    // All four entries are converted whatever the cascade count; FloorDepthPass reads just the
    // first s_Map.cascades of them.
    for (int c = 0; c < 4; ++c)
    {
        s_Map.worldToClip[c] = textureToClip;
        s_Map.worldToClip[c].MultiplyAssign(header.cascades.cascades[c].worldToShadow);
    }
    return made;
}

// Holds the engine set-up, the scene and the raw GL objects that the benchmarks share. The
// constructor runs one shadowed frame before it builds the floor, because the floor copies that
// frame's map layout and collection inputs.
struct World
{
    World()
    {
        StartScriptingWithoutPlayer([] {
            PublishRenderingClasses();
            PublishLightingClasses();
        });
        // The manager is handed the address of a member, so this World has to stay alive while
        // cameras render. Shared() keeps it in a static for that reason.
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
        // BuildFloor searches the built-in shaders for this same name, so the engine's collection
        // and the raw one start from the same shader text. The name index is rebuilt after the
        // addition so that it covers the new entry.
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
        // A reference into the manager's own list, so the writes below change the active quality
        // level and not a copy.
        QualitySetting& level = quality->Levels()[size_t(quality->GetCurrentIndex())];
        level.shadows = 1;
        level.shadowCascades = 2;
        // Matches the camera's far plane of 60, so the shadow range reaches as far as the camera
        // sees.
        level.shadowDistance = 60.0f;
        level.shadowResolution = 1;

        BuildScene();
        LightingHooks& hooks = GetLightingHooks();
        // Each original hook is saved before its replacement goes in; the other way round the
        // wrapper would call itself forever. For the same reason this may run just once per
        // process, since a second World would save the wrappers as the originals.
        s_RenderShadowMap = hooks.renderShadowMap;
        hooks.renderShadowMap = &RenderAndRememberMap;
        s_CollectShadows = hooks.collectScreenSpaceShadows;
        hooks.collectScreenSpaceShadows = &CollectAndRememberInputs;
        SetShadows(true);
        Frame();
        // The benchmark labels promise two cascades, and an empty map would make the comparison
        // meaningless, so set-up stops here instead of timing the wrong thing.
        if (s_Map.cascades != 2 || s_Map.draws == 0)
            Fail("the shadowed frame drew no two-cascade map");
        if (!s_Collect.taken)
            Fail("the shadowed frame collected no shadows");
        // Must follow the frame above: it reads the map's size from s_Map, the uniforms from
        // s_Collect, and the camera's matrices.
        BuildFloor();
        // The raw passes' programs are compiled by the driver at their first draw.
        FloorDepthPass();
        FloorScreenPasses();
        // Waits until the warm-up draws are done, so that none of their work runs into the first
        // timed iteration.
        GL_CALL(device->Api(), glFinish)();
        std::printf("map %d x %d, %d cascades, %zu caster draws; %zu boxes in the camera's view\n", s_Map.width,
                    s_Map.height, s_Map.cascades, s_Map.draws, visibleModels.size());
    }

    // Ends the process, so code after a failed check can use the checked pointer or object without
    // testing it again.
    [[noreturn]] static void Fail(const char* what)
    {
        std::fprintf(stderr, "shadow_maps: %s\n", what);
        std::exit(1);
    }

    // Uses the shared material, which BuildScene must have created before the first call. The
    // renderer is returned so that the caller can decide whether it casts shadows.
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

    // Builds the engine's scene and, beside it, plain copies of the box mesh, model matrices and
    // bounds. The raw passes draw from these copies, so a change to a box's placement must be made
    // in both.
    void BuildScene()
    {
        material = Material::CreateWithShader(lit, 0);
        // A unit box, six faces with their normals.
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-0.5f, 0.5f})
            {
                Vector3f n;
                n[axis] = side * 2.0f;
                // The two axes that span the face: for axis 0 they are 1 and 2, for axis 2 they
                // wrap round to 0 and 1.
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                // Faces share no vertices because their normals differ, which gives 24 vertices
                // and 36 indices. The third face starts at vertex 8 and so gets the indices 8, 9,
                // 10, 10, 11, 8.
                const int first = int(boxPositions.size());
                for (int corner = 0; corner < 4; ++corner)
                {
                    Vector3f p;
                    p[axis] = side;
                    // The corners go round the face as (-,-), (+,-), (+,+), (-,+) in u and v, so
                    // the triangles 0-1-2 and 2-3-0 share a diagonal and cover the square without
                    // overlap.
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
        AddRenderer("floor", floor, Vector3f(0, 0, 0), Vector3f(kFloorHalfSize, 1, kFloorHalfSize))->SetCastShadows(0);
        // A fixed seed gives the same boxes on every run of a build, so timings from separate runs
        // compare like with like.
        std::mt19937 random(117);
        std::uniform_real_distribution<float> spread(-18.0f, 18.0f), height(0.5f, 2.5f);
        for (int i = 0; i < kCasters; ++i)
        {
            const float h = height(random);
            // Half the height as the centre puts each box's base on the floor: a box 2 high is
            // centred at y = 1 and spans 0 to 2.
            const Vector3f position(spread(random), h * 0.5f, spread(random));
            const Vector3f scale(0.6f, h, 0.6f);
            AddRenderer("box", box, position, scale)->SetCastShadows(1);
            // The same placement as the renderer's Transform, with scale on the diagonal and
            // translation in the last column. There is no rotation, so a corner at x = 0.5 with
            // scale 0.6 and position 3 lands at 3.3.
            Matrix4x4f model;
            model.MakeIdentity();
            model.Get(0, 0) = scale.x;
            model.Get(1, 1) = scale.y;
            model.Get(2, 2) = scale.z;
            model.Get(0, 3) = position.x;
            model.Get(1, 3) = position.y;
            model.Get(2, 3) = position.z;
            casterModels.push_back(model);
            // The bounds are a centre and half extents. The unit box reaches 0.5 either way, so a
            // width of 0.6 gives an extent of 0.3.
            casterBounds.push_back(AABB{position, scale * 0.5f});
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
        // Aims the camera from the eye at the point (0, 0, 2) on the floor, near the middle of the
        // field of boxes.
        transform.SetLocalRotation(LookingAlong(Normalize(Vector3f(0, 0, 2) - eye)));
        std::string error;
        camera = static_cast<Camera*>(AddComponent(view, kClassID_Camera, nullptr, &error));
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
        // The submesh has to exist before indices are assigned to submesh 0 below.
        mesh->SetSubMeshCount(1, false);
        if (!mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, 0))
            Fail("mesh indices");
        return mesh;
    }

    // Replaces the light's whole shadow settings with fresh ones that differ in the type alone, so
    // nothing carries over between calls. The light is shared, so each benchmark sets its own
    // state before its loop.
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
        // glFinish blocks until the GL work issued so far is complete. An iteration thus pays for
        // the drawing and not just for queueing it, including raw passes issued just before this
        // frame, which have no glFinish of their own.
        GL_CALL(device->Api(), glFinish)();
        device->EndFrame();
    }

    // Compiles and attaches both stages but leaves the program unlinked, because
    // glBindAttribLocation takes effect at the next link. Callers bind their attribute slots and
    // then call Link.
    GLuint Program(const char* vertex, const char* fragment)
    {
        GlesApi& api = device->Api();
        const GLuint linked = GL_CALL(api, glCreateProgram)();
        for (auto [kind, source] : {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, std::pair{GLenum(GL_FRAGMENT_SHADER), fragment}})
        {
            const GLuint shader = GL_CALL(api, glCreateShader)(kind);
            GL_CALL(api, glShaderSource)(shader, 1, &source, nullptr);
            GL_CALL(api, glCompileShader)(shader);
            GL_CALL(api, glAttachShader)(linked, shader);
        }
        return linked;
    }

    // The one place where shader errors surface: a stage that failed to compile makes the link
    // fail too, and Fail then ends the run with the given text.
    void Link(GLuint linked, const char* what)
    {
        GlesApi& api = device->Api();
        GL_CALL(api, glLinkProgram)(linked);
        GLint status = 0;
        GL_CALL(api, glGetProgramiv)(linked, GL_LINK_STATUS, &status);
        if (!status)
            Fail(what);
    }

    // A vertex array of float attributes (slot, size) packed in that order, with 16-bit indices.
    GLuint VertexArray(const std::vector<float>& vertices, std::initializer_list<std::pair<GLuint, GLint>> attributes,
                       const std::vector<uint16_t>& indices)
    {
        GlesApi& api = device->Api();
        // The stride is the sum of the attribute sizes. The quad's sizes of 3, 3 and 2 floats give
        // 32 bytes, with offsets 0, 12 and 24.
        GLsizei stride = 0;
        for (const auto& attribute : attributes)
            stride += GLsizei(attribute.second * sizeof(float));
        GLuint array = 0, buffers[2];
        GL_CALL(api, glGenVertexArrays)(1, &array);
        GL_CALL(api, glBindVertexArray)(array);
        GL_CALL(api, glGenBuffers)(2, buffers);
        GL_CALL(api, glBindBuffer)(GL_ARRAY_BUFFER, buffers[0]);
        GL_CALL(api, glBufferData)(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
        size_t offset = 0;
        for (const auto& [slot, size] : attributes)
        {
            GL_CALL(api, glEnableVertexAttribArray)(slot);
            GL_CALL(api, glVertexAttribPointer)(slot, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
            offset += size_t(size) * sizeof(float);
        }
        // The element buffer binding belongs to the vertex array, so it must be made while that
        // array is bound. Drawing later needs just the array, which is still bound on return.
        GL_CALL(api, glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        GL_CALL(api, glBufferData)(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        return array;
    }

    // A texture of one level and a framebuffer drawing into it (colour, or depth only).
    GLuint Target(GLenum format, int width, int height, GLuint& texture)
    {
        GlesApi& api = device->Api();
        // Every format other than GL_RGBA8 counts as depth, so a second colour format would need a
        // change here.
        const bool depth = format != GL_RGBA8;
        GL_CALL(api, glGenTextures)(1, &texture);
        GL_CALL(api, glBindTexture)(GL_TEXTURE_2D, texture);
        GL_CALL(api, glTexStorage2D)(GL_TEXTURE_2D, 1, format, width, height);
        // Nearest filtering is required for the camera depth: in GLES 3 a depth texture sampled
        // without comparison is incomplete under linear filtering.
        GL_CALL(api, glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GL_CALL(api, glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        GLuint target = 0;
        GL_CALL(api, glGenFramebuffers)(1, &target);
        GL_CALL(api, glBindFramebuffer)(GL_FRAMEBUFFER, target);
        // A packed depth and stencil format is attached to both points at once, a pure depth
        // format to the depth point alone.
        GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER,
                                             !depth ? GL_COLOR_ATTACHMENT0
                                             : format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                             : GL_DEPTH_ATTACHMENT,
                                             GL_TEXTURE_2D, texture, 0);
        // A depth target has no colour attachment, so its colour output is switched off. The new
        // framebuffer stays bound on return, and BuildFloor puts the earlier one back at its end.
        const GLenum buffer = depth ? GL_NONE : GL_COLOR_ATTACHMENT0;
        GL_CALL(api, glDrawBuffers)(1, &buffer);
        if (GL_CALL(api, glCheckFramebufferStatus)(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Fail("a floor target is incomplete");
        return target;
    }

    // The raw passes: a depth program, the box and floor meshes, the collection's own program over
    // a quad, and their targets (the map's size, the screen's).
    void BuildFloor()
    {
        GlesApi& api = device->Api();
        // The helpers below leave their vertex arrays and framebuffers bound, so the device's
        // bindings are kept here and restored before returning.
        GLint savedVao = 0, savedFramebuffer = 0;
        GL_CALL(api, glGetIntegerv)(GL_VERTEX_ARRAY_BINDING, &savedVao);
        GL_CALL(api, glGetIntegerv)(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);

        program = Program("#version 300 es\nin vec3 p;\nuniform mat4 m;\nvoid main() { gl_Position = m * vec4(p, 1.0); }\n",
                          "#version 300 es\nvoid main() {}\n");
        // Slot 0 is where both depth vertex arrays put their positions; it must be set before the
        // link to count.
        GL_CALL(api, glBindAttribLocation)(program, 0, "p");
        Link(program, "the floor's depth program does not link");
        matrixLocation = GL_CALL(api, glGetUniformLocation)(program, "m");

        std::vector<float> boxVertices;
        for (const Vector3f& p : boxPositions)
            boxVertices.insert(boxVertices.end(), {p.x, p.y, p.z});
        // Narrowing the indices to 16 bits loses nothing, as the box's highest index is 23.
        vao = VertexArray(boxVertices, {{0, 3}}, std::vector<uint16_t>(boxTriangles.begin(), boxTriangles.end()));
        const float f = kFloorHalfSize;
        // These corners are already in world space, so the floor is drawn with the camera's clip
        // matrix alone and no model matrix.
        floorVao = VertexArray({-f, 0, -f, -f, 0, f, f, 0, f, f, 0, -f}, {{0, 3}}, {0, 1, 2, 2, 3, 0});

        GLuint mapTexture = 0;
        framebuffer = Target(GL_DEPTH_COMPONENT24, s_Map.width, s_Map.height, mapTexture);
        // The collection compares in the sampler, as with the shadowed frame's map.
        GL_CALL(api, glBindTexture)(GL_TEXTURE_2D, mapTexture);
        GL_CALL(api, glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // With this comparison a sample yields 1 where the reference depth is at or in front of
        // the stored depth, and 0 where it lies behind.
        GL_CALL(api, glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        cameraDepthTarget = Target(GL_DEPTH24_STENCIL8, kScreenWidth, kScreenHeight, cameraDepth);
        GLuint screenTexture = 0;
        screenTarget = Target(GL_RGBA8, kScreenWidth, kScreenHeight, screenTexture);
        // The index is the texture unit: FloorScreenPasses binds entry 0 to unit 0 and entry 1 to
        // unit 1, matching the sampler uniforms set further down.
        textures[0] = cameraDepth;
        textures[1] = mapTexture;

        // The camera's view of the objects the depth texture holds: the boxes in view and the floor.
        cameraClip = camera->ProjectionMatrix();
        // Projection times world-to-camera. It is computed once, which holds as long as the camera
        // does not move after set-up.
        cameraClip.MultiplyAssign(camera->WorldToCameraMatrix());
        Plane planes[6];
        ClipMatrixPlanes(cameraClip, planes);
        for (size_t i = 0; i < casterModels.size(); ++i)
            if (AABBOutsidePlanes(casterBounds[i], planes, 6))
                visibleModels.push_back(casterModels[i]);

        const ShippedShader* shipped = nullptr;
        for (const ShippedShader& shader : BuiltinShaders())
            if (shader.declaredName == "Hidden/Internal-PrePassCollectShadows")
                shipped = &shader;
        // Both stages are cut from the same text by the same marks, so they are found or missing
        // together, and testing the vertex stage is enough.
        const std::string vertex = shipped != nullptr ? Gles3Stage(shipped->text, "VERTEX") : std::string();
        const std::string fragment = shipped != nullptr ? Gles3Stage(shipped->text, "FRAGMENT") : std::string();
        if (vertex.empty())
            Fail("no collection program in the shipped shader");
        collectProgram = Program(vertex.c_str(), fragment.c_str());
        // The slots follow the quad's vertex layout: 0 is the position, 1 the ray carried in the
        // normal, 2 the uv.
        GL_CALL(api, glBindAttribLocation)(collectProgram, 0, "in_POSITION0");
        GL_CALL(api, glBindAttribLocation)(collectProgram, 1, "in_NORMAL0");
        GL_CALL(api, glBindAttribLocation)(collectProgram, 2, "in_TEXCOORD0");
        Link(collectProgram, "the collection program does not link");
        // glUniform calls write to the program in use, so it is bound while its values are set.
        // They stay with the program, so the timed passes need not upload them again. A name the
        // linked program does not use has location -1, and GL ignores writes to it.
        GL_CALL(api, glUseProgram)(collectProgram);
        GL_CALL(api, glUniform1i)(GL_CALL(api, glGetUniformLocation)(collectProgram, "_CameraDepthTexture"), 0);
        GL_CALL(api, glUniform1i)(GL_CALL(api, glGetUniformLocation)(collectProgram, "_ShadowMapTexture"), 1);
        Matrix4x4f ortho;
        // Maps the quad's 0 to 1 range onto the full clip range: x = 0 goes to -1 and x = 1 to 1.
        // The quad's z of 0.1 lies between the two depth limits and is not clipped.
        ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        GL_CALL(api, glUniformMatrix4fv)(GL_CALL(api, glGetUniformLocation)(collectProgram, "glstate_matrix_mvp"), 1,
                                         GL_FALSE, ortho.GetPtr());
        for (int i = 0; i < 5; ++i)
            GL_CALL(api, glUniformMatrix4fv)(
                GL_CALL(api, glGetUniformLocation)(collectProgram, CollectInputs::kMatrices[i]), 1, GL_FALSE,
                s_Collect.matrices[i].GetPtr());
        for (int i = 0; i < 4; ++i)
            GL_CALL(api, glUniform4fv)(GL_CALL(api, glGetUniformLocation)(collectProgram, CollectInputs::kVectors[i]), 1,
                                       &s_Collect.vectors[i].x);
        GL_CALL(api, glUseProgram)(0);
        // Each corner: position, the camera-space ray to the far plane (z towards the view), uv.
        Matrix4x4f clipToCamera;
        InvertMatrix4x4General(&camera->ProjectionMatrix(), &clipToCamera);
        std::vector<float> quad;
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 0.0f}, std::pair{1.0f, 1.0f}, std::pair{0.0f, 1.0f}})
        {
            // Clip z = 1 is the far plane. The corner (1, 0) becomes clip (1, -1, 1), and
            // unprojecting it gives a camera-space point with z near -60 for a far plane of 60,
            // stored below as 60.
            const Vector3f ray = TransformPointProjected(clipToCamera, Vector3f(x * 2.0f - 1.0f, y * 2.0f - 1.0f, 1.0f));
            quad.insert(quad.end(), {x, y, 0.1f, ray.x, ray.y, -ray.z, x, y});
        }
        quadVao = VertexArray(quad, {{0, 3}, {1, 3}, {2, 2}}, {0, 1, 2, 2, 3, 0});

        GL_CALL(api, glBindVertexArray)(GLuint(savedVao));
        GL_CALL(api, glBindFramebuffer)(GL_FRAMEBUFFER, GLuint(savedFramebuffer));
        device->ForgetCachedState();
    }

    // Raw GL between the engine's frames: the device's target, vertex array and viewport are put
    // back and its state cache set up again from known state. (Marking the cache invalid instead
    // would leave it off for good: every later frame would repeat each binding call.)
    struct RawPass
    {
        // Create it as a named local at the top of a raw pass: the constructor records the
        // device's bindings and the destructor restores them when the pass returns.
        explicit RawPass(GfxDeviceGLES& d) : device(d), api(d.Api())
        {
            GL_CALL(api, glGetIntegerv)(GL_VERTEX_ARRAY_BINDING, &vao);
            GL_CALL(api, glGetIntegerv)(GL_FRAMEBUFFER_BINDING, &framebuffer);
            GL_CALL(api, glGetIntegerv)(GL_VIEWPORT, viewport);
        }
        ~RawPass()
        {
            GL_CALL(api, glBindVertexArray)(GLuint(vao));
            GL_CALL(api, glBindFramebuffer)(GL_FRAMEBUFFER, GLuint(framebuffer));
            GL_CALL(api, glViewport)(viewport[0], viewport[1], viewport[2], viewport[3]);
            // Comes last, once the bindings are back. State that is not saved here, such as the
            // program, the textures and the blend and cull switches, is left to this call.
            device.ForgetCachedState();
        }
        GfxDeviceGLES& device;
        GlesApi& api;
        GLint vao = 0, framebuffer = 0, viewport[4] = {};
    };

    // Draws the box once per model with one uniform upload and one draw call each. BeginDepth must
    // have bound the target and the depth program, and the caller must have set the viewport.
    void DrawDepth(const Matrix4x4f& clip, const std::vector<Matrix4x4f>& models)
    {
        GlesApi& api = device->Api();
        // The two entry points are fetched once outside the loop, which keeps the per-box cost
        // down to the GL calls themselves.
        const auto uniform = GL_CALL(api, glUniformMatrix4fv);
        const auto draw = GL_CALL(api, glDrawElements);
        GL_CALL(api, glBindVertexArray)(vao);
        for (const Matrix4x4f& model : models)
        {
            Matrix4x4f mvp = clip;
            mvp.MultiplyAssign(model);
            uniform(matrixLocation, 1, GL_FALSE, mvp.GetPtr());
            draw(GL_TRIANGLES, GLsizei(boxTriangles.size()), GL_UNSIGNED_SHORT, nullptr);
        }
    }

    // Binds and clears a depth target and sets up the state for drawing into it. The viewport is
    // left to the caller, because the map needs one for each tile.
    void BeginDepth(GLuint target)
    {
        GlesApi& api = device->Api();
        GL_CALL(api, glBindFramebuffer)(GL_FRAMEBUFFER, target);
        GL_CALL(api, glUseProgram)(program);
        // Must come before the clear, which the scissor rectangle would otherwise limit.
        GL_CALL(api, glDisable)(GL_SCISSOR_TEST);
        GL_CALL(api, glDisable)(GL_BLEND);
        // Both faces, as the lit shader's caster pass draws them.
        GL_CALL(api, glDisable)(GL_CULL_FACE);
        GL_CALL(api, glEnable)(GL_DEPTH_TEST);
        // glClear obeys the depth mask, so with writes off the clear below would do nothing.
        GL_CALL(api, glDepthMask)(GL_TRUE);
        GL_CALL(api, glClear)(GL_DEPTH_BUFFER_BIT);
    }

    // Every caster's depth into each cascade's tile.
    void FloorDepthPass()
    {
        RawPass pass(*device);
        GlesApi& api = device->Api();
        // Clears the whole map once, before the loop. Clearing inside it would wipe the tiles
        // already drawn, as a viewport does not limit glClear.
        BeginDepth(framebuffer);
        for (int c = 0; c < s_Map.cascades; ++c)
        {
            const ShadowTileRect tile = ShadowCascadeViewport(c, s_Map.cascades, s_Map.width, s_Map.height);
            GL_CALL(api, glViewport)(tile.x, tile.y, tile.width, tile.height);
            // No culling per cascade here: with two cascades this makes 2 x 500 = 1000 draws.
            DrawDepth(s_Map.worldToClip[c], casterModels);
        }
    }

    // The visible boxes' and the floor's depth into the screen-size depth texture, then the
    // collection over the whole screen from it and the raw map.
    void FloorScreenPasses()
    {
        RawPass pass(*device);
        GlesApi& api = device->Api();
        BeginDepth(cameraDepthTarget);
        GL_CALL(api, glViewport)(0, 0, kScreenWidth, kScreenHeight);
        DrawDepth(cameraClip, visibleModels);
        GL_CALL(api, glBindVertexArray)(floorVao);
        // The depth program is still in use from BeginDepth, so just its matrix changes for the
        // floor.
        GL_CALL(api, glUniformMatrix4fv)(matrixLocation, 1, GL_FALSE, cameraClip.GetPtr());
        GL_CALL(api, glDrawElements)(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);

        GL_CALL(api, glBindFramebuffer)(GL_FRAMEBUFFER, screenTarget);
        // The colour target has no depth attachment, and the quad has to reach every pixel.
        GL_CALL(api, glDisable)(GL_DEPTH_TEST);
        GL_CALL(api, glDepthMask)(GL_FALSE);
        GL_CALL(api, glClearColor)(1.0f, 0.0f, 1.0f, 0.0f);
        GL_CALL(api, glClear)(GL_COLOR_BUFFER_BIT);
        GL_CALL(api, glUseProgram)(collectProgram);
        for (int unit = 0; unit < 2; ++unit)
        {
            GL_CALL(api, glActiveTexture)(GL_TEXTURE0 + GLenum(unit));
            GL_CALL(api, glBindTexture)(GL_TEXTURE_2D, textures[unit]);
        }
        // Leaves unit 0 active, since RawPass does not save the active unit.
        GL_CALL(api, glActiveTexture)(GL_TEXTURE0);
        GL_CALL(api, glBindVertexArray)(quadVao);
        GL_CALL(api, glDrawElements)(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        // Turns depth writes on again. RawPass does not save the mask, and left off it would
        // suppress later depth clears.
        GL_CALL(api, glDepthMask)(GL_TRUE);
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
    Camera* camera = nullptr;
    std::vector<Vector3f> boxPositions, boxNormals;
    std::vector<int32_t> boxTriangles;
    // casterModels holds every box and feeds the map pass; visibleModels holds those picked for
    // the camera depth pass.
    std::vector<Matrix4x4f> casterModels, visibleModels;
    std::vector<AABB> casterBounds;
    Matrix4x4f cameraClip;
    GLuint program = 0, collectProgram = 0, vao = 0, floorVao = 0, quadVao = 0;
    GLuint framebuffer = 0, cameraDepthTarget = 0, screenTarget = 0, cameraDepth = 0, textures[2] = {};
    // GL's own value for a uniform that was not found.
    GLint matrixLocation = -1;
};

// The first benchmark to call this pays for the whole set-up, ahead of its timed loop. Later
// calls, including repeated runs of the same benchmark, get the same World.
World& Shared()
{
    static World s_World;
    return s_World;
}

// Times the bare benchmark loop with no frame in it; main() passes its name on by itself.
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

// The raw pass comes before the frame so that the glFinish inside Frame() waits for both within
// the same iteration.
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

// Keeps the order map pass, screen passes, frame: the collection samples the raw map, so that map
// has to be drawn first.
void ShadowsOffPlusScreenFloor(benchmark::State& state)
{
    World& w = Shared();
    w.SetShadows(false);
    for (auto _ : state)
    {
        w.FloorDepthPass();
        w.FloorScreenPasses();
        w.Frame();
    }
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(ShadowsOff)->Unit(benchmark::kMillisecond);
BENCHMARK(ShadowsOn)->Unit(benchmark::kMillisecond);
BENCHMARK(ShadowsOffPlusFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(ShadowsOffPlusScreenFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Benchmarks are named by string here, so these must match the functions registered above.
    // Each row puts ShadowsOn first: 6 ms against 4 ms would give a ratio of 1.5.
    return bench::RunWithRatios(argc, argv, "Empty", "shadowed / other",
                                {{"500 casters, two cascades: shadows on / off", "ShadowsOn", "ShadowsOff"},
                                 {"500 casters, two cascades: shadows on / off plus the raw depth floor", "ShadowsOn",
                                  "ShadowsOffPlusFloor"},
                                 {"500 casters, two cascades: shadows on / off plus the raw map, camera depth and collection",
                                  "ShadowsOn", "ShadowsOffPlusScreenFloor"}});
}
