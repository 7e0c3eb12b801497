/*
 * Turns the registered halo entries into view-space billboards and draws them as one triangle
 * strip. RenderRenderable asks for a vertex chunk big enough for the worst case, WriteHaloVertices
 * fills it while culling and fading, and only the vertices really written are drawn. Entries sit
 * in one list in the order they were added and are found by a linear search on their id. The
 * manager pointer and the cached material id are file-wide: DestroyHaloManager frees the first,
 * while the material stays until ReleaseHaloMaterial.
 */
#include "Runtime/Rendering/Environment/HaloManager.h"

#include "Runtime/Device/Geometry/DynamicVBO.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Environment/EffectDrawing.h"

#include <algorithm>
#include <cmath>

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

namespace
{
HaloManager* s_HaloManager = nullptr;
InstanceID s_HaloMaterial = 0;

// Applies the upper three rows only, with no perspective divide, which is enough for an affine
// world-to-camera matrix. Points in front of the camera come out with negative z.
Vector3f HaloViewPosition(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// Each 8-bit channel times (j + 1) / 256.
PackedColor32 Faded(PackedColor32 c, int j)
{
    // Expects j in 0..255. At 255 the factor is 256 / 256 and the colour is unchanged; at 0 even a
    // channel of 255 becomes 0. With j = 127 a channel of 200 becomes 200 * 128 >> 8 = 100.
    const unsigned f = static_cast<unsigned>(j + 1);
    return PackedColor32(static_cast<uint8_t>((c.r * f) >> 8), static_cast<uint8_t>((c.g * f) >> 8),
                         static_cast<uint8_t>((c.b * f) >> 8), static_cast<uint8_t>((c.a * f) >> 8));
}
} // namespace

int WriteHaloVertices(const dynamic_array<HaloEntry>& entries, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                      bool linear, EffectVertex* out)
{
    // The cap counts entries looked at, not halos drawn, so the output can never exceed the room
    // RenderRenderable reserves with the same limit.
    const int count = std::min(static_cast<int>(entries.size()), HaloManager::kMaxDrawn);
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const HaloEntry& halo = entries[i];
        const Vector3f p = HaloViewPosition(worldToCamera, halo.position);
        const float size = halo.size;
        // The camera looks down negative z, so a halo of size 2 is kept at z = -2 and dropped at z
        // = -1.5.
        if (p.z > -size || (halo.layerMask & cullingMask) == 0)
            continue;
        PackedColor32 colour = halo.colour;
        // Between two sizes and one size away the step runs from 255 down to 0: size 1 at z = -1.5
        // gives floor(127.5 + 0.5) = 128, about half brightness. A size of 0 never reaches the
        // division, because the test above leaves only z <= 0.
        if (p.z > -2.0f * size)
            colour = Faded(colour, static_cast<int>(std::floor(-255.0f * (p.z / size + 1.0f) + 0.5f)));
        // Converted after the fade, so the fade works on the gamma values; swapping the two would
        // change how quickly a halo dims.
        if (linear)
            colour = PackedGammaToLinear(colour);
        // The centre is pulled a third of the size towards the camera, making a shallow pyramid.
        // At the nearest kept distance, z = -size, it still lies in front of the camera at about
        // -0.667 * size.
        const EffectVertex centre{Vector3f(p.x, p.y, p.z + 0.333f * size), colour, 0.5f, 0.5f};
        // Eight points around the square, with the first repeated as the ninth to close the fan.
        const EffectVertex ring[9] = {
            {Vector3f(p.x - size, p.y, p.z), colour, 0.0f, 0.5f},        {Vector3f(p.x - size, p.y - size, p.z), colour, 0.0f, 0.0f},
            {Vector3f(p.x, p.y - size, p.z), colour, 0.5f, 0.0f},        {Vector3f(p.x + size, p.y - size, p.z), colour, 1.0f, 0.0f},
            {Vector3f(p.x + size, p.y, p.z), colour, 1.0f, 0.5f},        {Vector3f(p.x + size, p.y + size, p.z), colour, 1.0f, 1.0f},
            {Vector3f(p.x, p.y + size, p.z), colour, 0.5f, 1.0f},        {Vector3f(p.x - size, p.y + size, p.z), colour, 0.0f, 1.0f},
            {Vector3f(p.x - size, p.y, p.z), colour, 0.0f, 0.5f},
        };
        // C, C, r0, C, r1, ..., C, r8, C, C: the doubled centres join halos by degenerate triangles.
        EffectVertex* v = out + written;
        *v++ = centre;
        for (const EffectVertex& r : ring)
        {
            *v++ = centre;
            *v++ = r;
        }
        *v++ = centre;
        *v++ = centre;
        // 1 + 2 * 9 + 2 = 21 vertices were written above; changing that pattern means changing
        // kVerticesPerHalo too, since it also sizes the chunk.
        written += HaloManager::kVerticesPerHalo;
    }
    return written;
}

void ReleaseHaloMaterial() { ReleaseInternalShaderMaterial(s_HaloMaterial); }

int32_t HaloManager::AddHalo()
{
    HaloEntry entry{};
    entry.position = Vector3f(0, 0, 0);
    entry.colour = PackedColor32(0, 0, 0, 255);
    entry.size = 1.0f;
    // Removal keeps the order, so ids ascend and stay unique among the live entries. The id of a
    // removed last entry is handed out again: after removing 3 from 1, 2, 3 the next is 3, so an
    // owner must forget its id on removal.
    entry.id = m_Entries.empty() ? 1 : m_Entries.back().id + 1;
    entry.layerMask = 1;
    m_Entries.push_back(entry);
    return entry.id;
}

void HaloManager::RemoveHalo(int32_t id)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].id == id)
        {
            m_Entries.erase(m_Entries.begin() + i);
            return;
        }
}

void HaloManager::UpdateHalo(int32_t id, PackedColor32 colour, uint32_t layerMask, const Vector3f& position,
                               float size)
{
    for (HaloEntry& entry : m_Entries)
        if (entry.id == id)
        {
            entry.position = position;
            entry.colour = colour;
            entry.size = size;
            entry.layerMask = layerMask;
            return;
        }
}

void HaloManager::RenderRenderable(Camera& camera)
{
    if (m_Entries.empty() || camera.GetReplacementShader() != 0 || !HasGfxDevice())
        return;
    Material* material = InternalShaderMaterial(s_HaloMaterial, "Hidden/Internal-Halo");
    if (material == nullptr)
        return;
    GfxDevice& device = CurrentGfxDevice();
    DynamicVBO& vbo = device.AcquireDynamicVBO();
    DynamicVBOChunk chunk;
    const int most = std::min(static_cast<int>(m_Entries.size()), kMaxDrawn) * kVerticesPerHalo;
    if (!vbo.GetChunk(sizeof(EffectVertex), static_cast<uint32_t>(most), 0, kTopologyTriangleStrip, &chunk) ||
        chunk.vertexData == nullptr)
        return;
    const int written = WriteHaloVertices(m_Entries, camera.WorldToCameraMatrix(), static_cast<uint32_t>(camera.GetCullingMask()),
                                          CurrentColorSpace() == 1, reinterpret_cast<EffectVertex*>(chunk.vertexData));
    // Released with the real count before the empty check, so a chunk obtained above is given back
    // even when every halo was culled.
    vbo.ReleaseChunk(&chunk, static_cast<uint32_t>(written), 0);
    if (written == 0)
        return;
    MatrixStateSaver saved(device);
    Matrix4x4f identity;
    identity.MakeIdentity();
    // The vertices are already in view space; any other camera or object matrix here would
    // transform them a second time.
    device.LoadCameraMatrix(identity);
    device.LoadObjectMatrix(identity);
    DrawEffectChunk(device, vbo, chunk, *material);
}

HaloManager* HaloManagerInstance() { return s_HaloManager; }

void CreateHaloManager(CameraRegistry& registry)
{
    if (s_HaloManager != nullptr)
        return;
    s_HaloManager = new HaloManager();
    registry.RegisterRenderable(s_HaloManager, HaloManager::kRenderQueue);
}

void DestroyHaloManager(CameraRegistry& registry)
{
    if (s_HaloManager == nullptr)
        return;
    // Unregistered before the delete so that the registry never holds a freed renderable; the null
    // afterwards lets CreateHaloManager make a new one.
    registry.UnregisterRenderable(s_HaloManager);
    delete s_HaloManager;
    s_HaloManager = nullptr;
}
