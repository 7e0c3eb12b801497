/*
 * Draws lens flares for cameras that carry a FlareLayer. Each flare source holds a slot in
 * m_Entries and each registered camera a brightness vector of the same length, so one index serves
 * both. The camera's flare step calls RenderFlares, which first lets UpdateVisibility fade the
 * brightness towards seen or hidden, then has WriteFlareVertices write view-space quads and draws
 * them flare by flare. Callers take a slot with AddFlare, fill it with UpdateFlare and give it
 * back with RemoveFlare. PublishFlareClasses installs the camera step and the asset lookup.
 */
#include "Runtime/Lighting/FlareManager.h"

#include "Runtime/Device/Geometry/DynamicVBO.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Environment/EffectDrawing.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Services/Math/Ray.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/TimeManager.h"

#include <cmath>

namespace
{
FlareManager* s_FlareManager = nullptr;
FlareAssetLookup s_AssetLookup = nullptr;
InstanceID s_FlareMaterial = 0;

// w is 1 for a point and 0 for a direction, which leaves out the translation column.
Vector3f ToView(const Matrix4x4f& m, const Vector3f& p, float w)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3) * w,
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3) * w,
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3) * w);
}

Camera* CameraOfLayer(const Behaviour& layer)
{
    const GameObject* go = layer.GetGameObjectPtr();
    return go != nullptr ? DynamicObjectCast<Camera>(go->FindComponentExact(kClassID_Camera)) : nullptr;
}

void RenderCameraFlares(Camera& camera)
{
    if (s_FlareManager != nullptr)
        s_FlareManager->RenderFlares(camera);
}

// A flare reference resolves to a Flare object, loaded from its file when it is not yet.
FlareAsset* FlareAssetOfObject(InstanceID flare)
{
    Flare* asset = DynamicObjectCast<Flare>(static_cast<Object*>(PPtr<Object>(flare)));
    return asset != nullptr ? &asset->GetAsset() : nullptr;
}

void DestroyFlareManager(void*)
{
    delete s_FlareManager;
    s_FlareManager = nullptr;
}

const StartupShutdownHook s_FlareManagerHook(nullptr, &DestroyFlareManager, 0);
} // namespace

FlareManager& GetFlareManager()
{
    if (s_FlareManager == nullptr)
        s_FlareManager = new FlareManager();
    return *s_FlareManager;
}

// Hands out the lowest free slot or appends one; the index stays valid until RemoveFlare, as slots
// do not move. A reused slot keeps its old fields until UpdateFlare, but its brightness restarts
// at 0 for each camera, so the new flare fades in instead of inheriting the previous one's light.
int32_t FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].used)
            continue;
        m_Entries[i].used = true;
        for (auto& camera : m_Cameras)
            camera.second[i] = 0.0f;
        return static_cast<int32_t>(i);
    }
    FlareEntry entry{};
    entry.layerMask = -1;
    entry.ignoreLayers = -1;
    entry.fadeSpeed = 3.0f;
    entry.used = true;
    m_Entries.push_back(entry);
    // Keeps the camera vectors as long as m_Entries, which the indexing in the reuse branch above
    // relies on.
    for (auto& camera : m_Cameras)
        camera.second.push_back(0.0f);
    return static_cast<int32_t>(m_Entries.size() - 1);
}

// An index out of range is ignored. For a directional flare, position holds the light's forward
// direction rather than a place.
void FlareManager::UpdateFlare(int32_t index, InstanceID flare, const Vector3f& position, bool directional,
                               const ColorRGBA& color, int32_t layerMask, int32_t ignoreLayers, float brightness,
                               float fadeSpeed)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
        return;
    FlareEntry& entry = m_Entries[index];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.color = color;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
    entry.brightness = brightness;
    entry.fadeSpeed = fadeSpeed;
}

// The slot is only marked free: erasing it would shift later flares and invalidate the indices
// their owners hold.
void FlareManager::RemoveFlare(int32_t index)
{
    if (index >= 0 && static_cast<size_t>(index) < m_Entries.size())
        m_Entries[index].used = false;
}

void FlareManager::AddCamera(InstanceID camera) { m_Cameras[camera].assign(m_Entries.size(), 0.0f); }

void FlareManager::RemoveCamera(InstanceID camera) { m_Cameras.erase(camera); }

const std::vector<float>* FlareManager::CameraBrightness(InstanceID camera) const
{
    auto found = m_Cameras.find(camera);
    return found != m_Cameras.end() ? &found->second : nullptr;
}

void SetFlareAssetLookup(FlareAssetLookup lookup) { s_AssetLookup = lookup; }

FlareImageRect FlareImageRectOf(int layout, int f, float h, float k)
{
    // Image 0 has the upper half, the others quarter-high cells in two columns, with t running
    // down from the top. Image 4 is column 1, row 1: s 0.5 to 1 and t 0.75 to 1, before the
    // half-texel inset (h, k) that keeps neighbouring images from bleeding in.
    if (layout == 0)
    {
        if (f == 0)
            return {h, k, 1.0f - h, 0.5f - k};
        const float c = static_cast<float>((f - 1) % 2), r = static_cast<float>((f - 1) / 2);
        return {0.5f * c + h, 0.5f + 0.25f * r + k, 0.5f * c + 0.5f - h, 0.75f + 0.25f * r - k};
    }
    // Images 1 and 2 are stacked at the lower left; from 3 on, cells of 0.25 by 0.125 fill the
    // lower right. Image 6 is column 1, row 1: s 0.75 to 1, t 0.625 to 0.75.
    if (layout == 1)
    {
        if (f == 0)
            return {0.0f, 0.0f, 1.0f - h, 0.5f - k};
        if (f == 1)
            return {0.0f, 0.5f, 0.5f - h, 0.75f - k};
        if (f == 2)
            return {0.0f, 0.75f, 0.5f - h, 1.0f - k};
        const float c = static_cast<float>((f - 3) % 2), r = static_cast<float>((f - 3) / 2);
        return {0.5f + 0.25f * c + h, 0.5f + 0.125f * r + k, 0.75f + 0.25f * c - h, 0.625f + 0.125f * r - k};
    }
    // Higher layouts are square grids of layout - 1 cells a side: layout 3 is 2 by 2, where image
    // 3 is column 1, row 1.
    const int m = layout - 1;
    const float c = static_cast<float>(f % m), r = static_cast<float>(f / m), size = static_cast<float>(m);
    return {c / size + h, r / size + k, (c + 1.0f) / size - h, (r + 1.0f) / size - k};
}

void FlareManager::UpdateVisibility(Camera& camera, float dt)
{
    auto found = m_Cameras.find(camera.GetInstanceID());
    if (found == m_Cameras.end() || m_Entries.empty())
        return;
    std::vector<float>& brightness = found->second;
    brightness.resize(m_Entries.size(), 0.0f);
    const Vector3f eye = camera.Position();
    IRaycast* raycast = RaycastInterface();
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used)
            continue;
        // A directional flare stands where its light comes from, the way the ray is cast and the
        // flare drawn: against the light's forward direction.
        const Vector3f source = entry.directional ? eye - entry.position : entry.position;
        const Vector3f vp = camera.WorldToViewportPoint(source);
        bool inside = vp.x > 0.0f && vp.x < 1.0f && vp.y > 0.0f && vp.y < 1.0f;
        // A directional flare has no real distance, so the far plane limits only positioned ones.
        if (!entry.directional && vp.z >= camera.GetFar())
            inside = false;
        float target = 0.0f;
        if (inside)
        {
            target = 1.0f;
            // Without a raycast provider, being inside the viewport is enough. A bit set in
            // ignoreLayers exempts that layer from blocking; the default of -1 becomes an empty
            // mask.
            if (raycast != nullptr)
            {
                Vector3f direction = entry.directional ? -entry.position : entry.position - eye;
                const float length = entry.directional ? 10000.0f : Magnitude(direction);
                if (length > 0.0f)
                {
                    direction = direction * (1.0f / Magnitude(direction));
                    RaycastHit hit{};
                    if (raycast->Raycast(Ray{eye, direction}, ~entry.ignoreLayers, 0, hit, length))
                        target = 0.0f;
                }
            }
        }
        // Fading out takes twice as long as fading in. At fadeSpeed 3 and dt 0.02 the brightness
        // rises by 0.06 a call and falls by 0.03, clamped to 0..1.
        float& b = brightness[i];
        if (target > b)
            b = std::fmin(b + entry.fadeSpeed * dt, 1.0f);
        else if (target < b)
            b = std::fmax(b - 0.5f * entry.fadeSpeed * dt, 0.0f);
    }
}

// Writes four vertices per element and returns the count; out needs room for 4 * elements.size(),
// which RenderFlares requests. p is the source in view space.
int FlareManager::WriteFlareVertices(FlareAsset& flare, const Vector3f& p, const FlareEntry& entry, float brightness,
                                     bool linear, EffectVertex* out)
{
    if (flare.halfTexel.x < 0.0f)
    {
        const Texture* texture = DynamicObjectCast<Texture>(FindLoadedObject(flare.texture));
        flare.halfTexel = texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0
                              ? Vector2f(0.5f / texture->GetDataWidth(), 0.5f / texture->GetDataHeight())
                              : Vector2f(0.0f, 0.0f);
    }
    const float lengthSq = p.x * p.x + p.y * p.y;
    Vector2f d(1.0f, 0.0f);
    if (lengthSq > 1e-5f)
    {
        const float length = std::sqrt(lengthSq);
        d = Vector2f(p.x / length, p.y / length);
    }
    float b = brightness;
    if (flare.useFog)
        b *= 1.0f - GetRenderSettings().GetFogFactor(p.z);
    const float g = LinearToGammaSpace(b);
    int written = 0;
    for (const FlareElement& element : flare.elements)
    {
        // Scaling by depth lets an element cover the same part of a perspective view at any
        // distance: size 10 at a depth of magnitude 20 gives a q of magnitude 2.
        float q = element.size * p.z * 0.01f;
        if (element.zoom)
            q *= b;
        // The corners are (-S, -R) turned in quarter steps, so S = R = q is an upright square. A
        // rotating element uses 1.4 * q, about the square root of 2, to keep nearly the same size
        // while d turns it.
        const float S = element.rotate ? 1.4f * q * d.x : q;
        const float R = element.rotate ? 1.4f * q * d.y : q;
        // Position 0 stays on the source, 1 lands on the view axis, and more than 1 crosses to the
        // other side: with p.x = 4 and position 1.5, cx is -2.
        const float cx = (1.0f - element.position) * p.x, cy = (1.0f - element.position) * p.y;
        // Elements in the light's colour dim only when fade is set; the others dim regardless.
        const float scale = element.useLightColor ? (element.fade ? g : 1.0f) : g;
        ColorRGBA c = element.color;
        if (element.useLightColor)
            c = ColorRGBA(c.r * entry.color.r * scale, c.g * entry.color.g * scale, c.b * entry.color.b * scale,
                          c.a * entry.color.a * scale);
        else
            c = ColorRGBA(c.r * scale, c.g * scale, c.b * scale, c.a * scale);
        PackedColor32 packed;
        ColorRGBA::ToPacked32(&packed, &c);
        if (linear)
            packed = PackedGammaToLinear(packed);
        const FlareImageRect rect = FlareImageRectOf(flare.textureLayout, element.imageIndex, flare.halfTexel.x, flare.halfTexel.y);
        EffectVertex* v = out + written;
        v[0] = {Vector3f(cx - S, cy - R, p.z), packed, rect.s1, 1.0f - rect.t0};
        v[1] = {Vector3f(cx + R, cy - S, p.z), packed, rect.s0, 1.0f - rect.t0};
        v[2] = {Vector3f(cx + S, cy + R, p.z), packed, rect.s0, 1.0f - rect.t1};
        v[3] = {Vector3f(cx - R, cy + S, p.z), packed, rect.s1, 1.0f - rect.t1};
        written += 4;
    }
    return written;
}

void FlareManager::RenderFlares(Camera& camera)
{
    TimeManager* time = TimeManagerInstance();
    // Outside play mode the step of 1 makes fades practically immediate: at fadeSpeed 3 a flare
    // reaches full brightness in one call.
    UpdateVisibility(camera, IsInPlayMode() && time != nullptr ? time->GetDeltaTime() : 1.0f);
    const std::vector<float>* brightness = CameraBrightness(camera.GetInstanceID());
    if (brightness == nullptr || m_Entries.empty() || s_AssetLookup == nullptr || !HasGfxDevice())
        return;
    Material* material = InternalShaderMaterial(s_FlareMaterial, "Hidden/Internal-Flare");
    if (material == nullptr)
        return;
    GfxDevice& device = CurrentGfxDevice();
    MatrixStateSaver saved(device);
    // WriteFlareVertices has already put the vertices in view space, so both matrices are
    // identity.
    Matrix4x4f identity;
    identity.MakeIdentity();
    device.LoadCameraMatrix(identity);
    device.LoadObjectMatrix(identity);
    const Matrix4x4f m = camera.WorldToCameraMatrix();
    const float n = 2.0f * camera.GetNear();
    const bool linear = CurrentColorSpace() == 1;
    static const int32_t flareTexture = FastPropertyName::IndexOf("_FlareTexture");
    InstanceID previousTexture = 0;
    for (size_t i = 0; i < m_Entries.size() && i < brightness->size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        const float b = (*brightness)[i];
        if (!entry.used || b <= 0.0f)
            continue;
        FlareAsset* flare = s_AssetLookup(entry.flare);
        const Texture* texture = flare != nullptr ? DynamicObjectCast<Texture>(FindLoadedObject(flare->texture)) : nullptr;
        if (texture == nullptr || flare->elements.empty())
            continue;
        // With a unit direction, a directional source is put at twice the near distance, against
        // the light's direction. The quads scale with depth, so this choice does not alter their
        // apparent size.
        const Vector3f p = entry.directional ? ToView(m, entry.position * -n, 0.0f) : ToView(m, entry.position, 1.0f);
        if (flare->texture != previousTexture)
        {
            SetGlobalShaderTexture(texture, flareTexture);
            previousTexture = flare->texture;
        }
        DynamicVBO& vbo = device.AcquireDynamicVBO();
        DynamicVBOChunk chunk;
        const uint32_t vertices = static_cast<uint32_t>(4 * flare->elements.size());
        // A failed chunk ends the drawing of flares for this camera instead of skipping one flare.
        if (!vbo.GetChunk(sizeof(EffectVertex), vertices, 0, kTopologyQuads, &chunk) || chunk.vertexData == nullptr)
            break;
        const int written = WriteFlareVertices(*flare, p, entry, b * entry.brightness, linear,
                                               reinterpret_cast<EffectVertex*>(chunk.vertexData));
        vbo.ReleaseChunk(&chunk, static_cast<uint32_t>(written), 0);
        DrawEffectChunk(device, vbo, chunk, *material);
    }
}

void FlareManager::ReleaseMaterial() { ReleaseInternalShaderMaterial(s_FlareMaterial); }

OLVEX_IMPLEMENT_SERIALIZE(FlareLayer)
OLVEX_IMPLEMENT_SERIALIZE(Flare)

void FlareLayer::AddToManager()
{
    if (Camera* camera = CameraOfLayer(*this))
        GetFlareManager().AddCamera(camera->GetInstanceID());
}

void FlareLayer::RemoveFromManager()
{
    if (Camera* camera = CameraOfLayer(*this))
        GetFlareManager().RemoveCamera(camera->GetInstanceID());
}

void PublishFlareClasses()
{
    PublishClassCallbacks(kClassID_FlareLayer, &ProduceObject<FlareLayer>, sizeof(FlareLayer), nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_Flare, &ProduceObject<Flare>, sizeof(Flare), nullptr, nullptr, nullptr);
    SetCameraFlareStep(&RenderCameraFlares);
    // Until a lookup is set, RenderFlares still updates the fades but draws nothing.
    SetFlareAssetLookup(&FlareAssetOfObject);
}
