/*
 * Draws the sky by picking a mesh from the material's sub-shader, loading the sky's own matrices
 * and light values, and then drawing once for each pass that applies. RenderSkybox derives the
 * matrices from a camera and hands them to RenderSkyboxWithMatrices, which does the drawing. The
 * meshes are built when first needed and found again through two instance ids, which
 * ReleaseSkyboxBuffers resets. Two installed callbacks supply what comes from elsewhere: the sun,
 * and a camera's own material.
 */
#include "Runtime/Rendering/Environment/Skybox.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Services/Math/Color.h"

#include <algorithm>
#include <cmath>

// Face i's corners A, B, C, D, stored as the triangles (A, B, C) and (A, C, D).
const float kSkyboxCubeCorners[36][3] = {
    {-1, 1, 1},  {1, 1, 1},   {1, -1, 1},   {-1, 1, 1},  {1, -1, 1},   {-1, -1, 1},  // z = +1
    {1, 1, -1},  {-1, 1, -1}, {-1, -1, -1}, {1, 1, -1},  {-1, -1, -1}, {1, -1, -1},  // z = -1
    {1, 1, 1},   {1, 1, -1},  {1, -1, -1},  {1, 1, 1},   {1, -1, -1},  {1, -1, 1},   // x = +1
    {-1, 1, -1}, {-1, 1, 1},  {-1, -1, 1},  {-1, 1, -1}, {-1, -1, 1},  {-1, -1, -1}, // x = -1
    {-1, 1, -1}, {1, 1, -1},  {1, 1, 1},    {-1, 1, -1}, {1, 1, 1},    {-1, 1, 1},   // y = +1
    {-1, -1, 1}, {1, -1, 1},  {1, -1, -1},  {-1, -1, 1}, {1, -1, -1},  {-1, -1, -1}, // y = -1
};

namespace
{
// Serves both as the pass count that selects the cube and as the cube's sub-mesh count, which is
// what lets pass i draw sub-mesh i.
constexpr int kCubeFaces = 6;
constexpr int kHideAndDontSave = 61;

// The meshes, by id: anything may destroy objects between frames.
InstanceID s_SkyCubeMesh = 0;
InstanceID s_SphereMesh = 0;

struct Triangle
{
    Vector3f a, b, c;
};

// Normalizing pushes the midpoint back out to the unit sphere. Two opposite points would sum to
// zero and have no direction; the octahedron's edges join perpendicular points, so that does not
// arise.
Vector3f Midpoint(const Vector3f& a, const Vector3f& b) { return Normalize((a + b) * 0.5f); }

// Six sub-meshes, one per face, of white corners with texture coordinates (0, 1), (1, 1),
// (1, 0), (0, 0) at A, B, C, D.
bool FillCube(Mesh& mesh)
{
    Vector3f positions[36];
    PackedColor32 colours[36];
    float uv[72];
    // In the triangle order A, B, C, A, C, D of the corner table. Vertex 9 has 9 % 6 = 3, so it is
    // corner A of face 1 and gets (0, 1).
    const float faceUv[6][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}};
    for (int v = 0; v < 36; ++v)
    {
        positions[v] = Vector3f(kSkyboxCubeCorners[v][0], kSkyboxCubeCorners[v][1], kSkyboxCubeCorners[v][2]);
        colours[v] = PackedColor32{255, 255, 255, 255};
        uv[2 * v] = faceUv[v % 6][0];
        uv[2 * v + 1] = faceUv[v % 6][1];
    }
    bool ok = mesh.SetVertices(positions, 36) && mesh.SetColors(colours, 36) && mesh.SetUv(0, uv, 2, 36);
    mesh.SetSubMeshCount(kCubeFaces, false);
    for (int face = 0; ok && face < kCubeFaces; ++face)
    {
        int32_t indices[6];
        // Indices count through the whole vertex array, not within the face: face 2 uses 12 to 17.
        for (int i = 0; i < 6; ++i)
            indices[i] = face * 6 + i;
        ok = mesh.SetIndices(indices, 6, static_cast<uint32_t>(face), kPrimitiveTriangles, 0);
    }
    return ok;
}

// One sub-mesh of white vertices whose normals are their positions.
bool FillSphere(Mesh& mesh)
{
    std::vector<Vector3f> positions;
    BuildSkyboxSphere(positions);
    const uint32_t count = static_cast<uint32_t>(positions.size());
    std::vector<PackedColor32> colours(count, PackedColor32{255, 255, 255, 255});
    // The triangles share no vertices, so the index list simply counts up from 0.
    std::vector<int32_t> indices(count);
    for (uint32_t i = 0; i < count; ++i)
        indices[i] = static_cast<int32_t>(i);
    // On a unit sphere around the origin a point is also its own outward normal, so one array
    // serves twice.
    const bool ok = mesh.SetVertices(positions.data(), count) && mesh.SetNormals(positions.data(), count) &&
                    mesh.SetColors(colours.data(), count);
    mesh.SetSubMeshCount(1, false);
    return ok && mesh.SetIndices(indices.data(), count, 0, kPrimitiveTriangles, 0);
}

// The mesh `id` names, else a new hidden one filled by `fill` (null when that fails).
Mesh* SkyMesh(InstanceID& id, const char* name, bool (*fill)(Mesh&))
{
    // An id that no longer leads to a mesh falls through to a new build, so a destroyed sky mesh
    // is replaced at the next draw.
    if (Mesh* mesh = PPtr<Mesh>(id))
        return mesh;
    Mesh* mesh = NewEngineObject<Mesh>(0, kMemBaseObject);
    if (mesh == nullptr)
        return nullptr;
    mesh->SetObjectName(name);
    mesh->ApplyHideFlags(kHideAndDontSave);
    if (!fill(*mesh))
    {
        DestroyObjectNow(mesh);
        return nullptr;
    }
    // Stored only after a successful fill: a failed build leaves the id as it was, and the next
    // draw tries again.
    id = mesh->GetInstanceID();
    return mesh;
}

// Both callbacks stay null until their setters run, so each use tests for null first.
SkyboxSunSource s_SunSource = nullptr;
SkyboxComponentLookup s_ComponentLookup = nullptr;

// Splits (a, b, c) near the horizon: the two edges at the corner opposite the flattest edge are
// halved, leaving the corner triangle and a quadrilateral cut along its shorter diagonal.
void SplitNearHorizon(const Triangle& t, std::vector<Triangle>& out)
{
    const Vector3f v[3] = {t.a, t.b, t.c};
    // Edge k joins v[(k + 1) % 3] and v[(k + 2) % 3]; its opposite corner is v[k].
    int corner = 0;
    float flattest = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float dy = std::fabs(v[(k + 1) % 3].y - v[(k + 2) % 3].y);
        // The strict comparison keeps the earlier edge on a tie. With heights 0.2, 0.1, 0.1, edge
        // 0 has a difference of 0, so the corner is v[0].
        if (k == 0 || dy < flattest)
        {
            flattest = dy;
            corner = k;
        }
    }
    // Taking the corners in cyclic order keeps the triangle's winding in all three pieces.
    const Vector3f& a = v[corner];
    const Vector3f& b = v[(corner + 1) % 3];
    const Vector3f& c = v[(corner + 2) % 3];
    const Vector3f ab = Midpoint(a, b);
    const Vector3f ac = Midpoint(a, c);
    out.push_back(Triangle{a, ab, ac});
    // The quadrilateral is ab, b, c, ac; its diagonals are ab to c and b to ac.
    if (SqrMagnitude(c - ab) <= SqrMagnitude(b - ac))
    {
        out.push_back(Triangle{ab, b, c});
        out.push_back(Triangle{ab, c, ac});
    }
    else
    {
        out.push_back(Triangle{ab, b, ac});
        out.push_back(Triangle{b, c, ac});
    }
}
} // namespace

void SetSkyboxSunSource(SkyboxSunSource source) { s_SunSource = source; }

void SetupSkyboxLighting(GfxDevice& device)
{
    Vector3f towards(0.0f, 0.0f, -1.0f);
    ColorRGBA colour(0.0f, 0.0f, 0.0f, 0.0f);
    // A source that answers false may already have written to its outputs, so both are set back to
    // the defaults.
    if (s_SunSource == nullptr || !s_SunSource(towards, colour))
    {
        towards = Vector3f(0.0f, 0.0f, -1.0f);
        colour = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // While reflection probes render, the sky gets a black sun colour but keeps the sun's
    // direction.
    if (ReflectionProbeRendersInProgress() != 0)
        colour = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    BuiltinParamValues& values = device.GetBuiltinParamValues();
    SetBuiltinVector(values, BuiltinVectorSlotOf("_WorldSpaceLightPos0"), towards.x, towards.y, towards.z, 0.0f);
    SetBuiltinVector(values, BuiltinVectorSlotOf("_LightColor0"), colour.r, colour.g, colour.b, colour.a);
    DrawCallBatcher batcher;
    SetShBuiltins(batcher, ShCoefficientState::Zeros());
}

void SetSkyboxComponentLookup(SkyboxComponentLookup lookup) { s_ComponentLookup = lookup; }

Material* GetCameraSkyboxMaterial(Camera& camera)
{
    if (s_ComponentLookup != nullptr)
        if (Material* own = s_ComponentLookup(camera))
            return own;
    return PPtr<Material>(GetRenderSettings().m_SkyboxMaterial);
}

Matrix4x4f SkyboxProjection(bool orthographic, float fieldOfView, float aspect, float nearPlane)
{
    // A near plane of 0.3 gives n = 0.003.
    const float n = 0.01f * nearPlane;
    Matrix4x4f m;
    if (orthographic)
        m.MakeIdentity();
    else
        m.MakePerspective(fieldOfView, aspect, n, 1.0f);
    // Clears both depth rows, so the far value of 1 passed above leaves no trace in the result.
    for (int column = 0; column < 4; ++column)
    {
        m.Get(2, column) = 0.0f;
        m.Get(3, column) = 0.0f;
    }
    // A point at distance d gets depth 0.999999 - 1.999999 n / d: -1 at d = n, and 0.999993 at d =
    // 1000 with n = 0.003. It can never reach 1, so the sky is not clipped however far out it
    // lies.
    m.Get(2, 2) = -0.999999f;
    m.Get(2, 3) = -1.999999f * n;
    // Puts the distance into w for orthographic cameras too. With identity x and y they see the
    // sky through a 90 degree view, whatever their size or aspect.
    m.Get(3, 2) = -1.0f;
    return m;
}

void BuildSkyboxSphere(std::vector<Vector3f>& vertices)
{
    const Vector3f up(0, 1, 0), down(0, -1, 0), px(1, 0, 0), nx(-1, 0, 0), pz(0, 0, 1), nz(0, 0, -1);
    // Every face is wound so that the cross product of its edges points to the centre, as on the
    // cube. For (up, nz, px) it is (-1, -1, 1). The splits below must keep this order.
    std::vector<Triangle> triangles = {
        {up, nz, px}, {up, px, pz}, {up, pz, nx}, {up, nx, nz},
        {down, px, nz}, {down, pz, px}, {down, nx, pz}, {down, nz, nx},
    };
    std::vector<Triangle> next;
    for (int pass = 0; pass < 3; ++pass)
    {
        next.clear();
        for (const Triangle& t : triangles)
        {
            // Each triangle becomes four, so three passes turn 8 triangles into 512.
            const Vector3f ab = Midpoint(t.a, t.b), bc = Midpoint(t.b, t.c), ca = Midpoint(t.c, t.a);
            next.push_back(Triangle{t.a, ab, ca});
            next.push_back(Triangle{ab, t.b, bc});
            next.push_back(Triangle{ca, bc, t.c});
            next.push_back(Triangle{ab, bc, ca});
        }
        triangles.swap(next);
    }
    for (int pass = 0; pass < 2; ++pass)
    {
        // The band narrows from |y| up to 0.5 in the first pass to |y| up to 0.25 in the second.
        const float threshold = std::pow(0.5f, static_cast<float>(pass + 1));
        next.clear();
        for (const Triangle& t : triangles)
        {
            const float highest = std::max({std::fabs(t.a.y), std::fabs(t.b.y), std::fabs(t.c.y)});
            // One corner above the threshold keeps the whole triangle; a corner exactly on it does
            // not.
            if (highest > threshold)
                next.push_back(t);
            else
                SplitNearHorizon(t, next);
        }
        triangles.swap(next);
    }
    vertices.clear();
    vertices.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles)
    {
        vertices.push_back(t.a);
        vertices.push_back(t.b);
        vertices.push_back(t.c);
    }
}

void RenderSkyboxWithMatrices(Material* material, const Matrix4x4f& projection, const Matrix4x4f& view,
                              const Matrix4x4f& world, int onlyPass)
{
    if (material == nullptr || !HasGfxDevice())
        return;
    Shader* shader = material->ShaderOrDefault();
    const Tintlore::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int active = shader != nullptr ? shader->DefaultSubShaderIndex() : -1;
    if (runtime == nullptr || active < 0 || active >= static_cast<int>(runtime->subShaders.size()))
        return;
    const Tintlore::SubShader& subShader = *runtime->subShaders[static_cast<size_t>(active)];
    // Exactly six passes are needed: five or seven give the sphere, as does a shader that forbids
    // the cube.
    const bool sixSided = subShader.PassCount() == kCubeFaces && !runtime->forbidsSixSided;
    Mesh* mesh =
        sixSided ? SkyMesh(s_SkyCubeMesh, "Skybox Cube", &FillCube) : SkyMesh(s_SphereMesh, "Skybox Sphere", &FillSphere);
    if (mesh == nullptr)
        return;

    GfxDevice& device = CurrentGfxDevice();
    // Must be built before the matrices are loaded, since it restores on leaving the scope what it
    // found here.
    MatrixStateSaver saved(device);
    device.LoadProjMatrix(projection);
    device.LoadCameraMatrix(view);
    device.LoadObjectMatrix(world);
    SetupSkyboxLighting(device);
    GlobalShaderState* globals = GetGlobalShaderState();
    for (int i = 0; i < subShader.PassCount(); ++i)
    {
        Tintlore::Pass* pass = subShader.passes[static_cast<size_t>(i)];
        if (!sixSided && pass->kind != Tintlore::kPassNormal)
            continue;
        // Only the cube heeds onlyPass; a sphere draws its normal passes whatever the value.
        if (sixSided && onlyPass >= 0 && i != onlyPass)
            continue;
        // A pass that cannot be set is skipped alone, and the remaining passes still draw.
        const ChannelBindingMask* binding = material->SetPass(pass, globals, shader, i);
        if (binding == nullptr)
            continue;
        DrawMeshSubset(*binding, *mesh, sixSided ? i : 0, nullptr);
    }
}

void RenderSkybox(Material* material, Camera& camera)
{
    // A far plane of 1000 gives a sky of radius 10000.
    const float size = 10.0f * camera.ProjectionFar();
    Matrix4x4f world;
    world.MakeTranslation(camera.Position());
    world.Scale(Vector3f(size, size, size));
    RenderSkyboxWithMatrices(material,
                             SkyboxProjection(camera.GetOrthographic(), camera.GetFieldOfView(), camera.GetAspect(),
                                              camera.ProjectionNear()),
                             camera.WorldToCameraMatrix(), world, -1);
}

void ReleaseSkyboxBuffers()
{
    for (InstanceID* id : {&s_SkyCubeMesh, &s_SphereMesh})
    {
        // The mesh may already be gone. The id is zeroed either way, so a later draw builds a new
        // one.
        if (Object* mesh = FindLoadedObject(*id))
            DestroyObjectNow(mesh);
        *id = 0;
    }
}
