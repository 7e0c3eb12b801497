// What the GI runtime sends the kit as it changes: the lights (by state hash), the environment
// (six faces of linear colour, by environment key) and each system's albedo and emission.

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/GI/GIInputKeys.h"
#include "Runtime/Lighting/GI/GIMetaPass.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Environment/Skybox.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
ColorRGBA Scaled(const ColorRGBA& c, float f) { return ColorRGBA{c.r * f, c.g * f, c.b * f, c.a * f}; }

// Fills all six faces with one colour. Nothing is clamped or rounded to bytes, unlike in
// FillFaceFromColour, and alpha is copied without conversion.
void FillFlat(float* buffer, int resolution, const ColorRGBA& c)
{
    const size_t texels = static_cast<size_t>(6) * resolution * resolution;
    const float linear[4] = {GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a};
    for (size_t i = 0; i < texels; ++i)
        std::memcpy(buffer + 4 * i, linear, sizeof(linear));
}

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives 255.
uint8_t PackChannel(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// An 8-bit face (alpha first) of one colour, converted as a captured face would be.
void FillFaceFromColour(float* buffer, int resolution, int face, const ColorRGBA& colour)
{
    // Going through bytes gives these faces the same 8-bit steps as a face read back from the
    // device; 0.003921569 is 1/255 and brings each byte back to 0..1.
    const uint8_t bytes[3] = {PackChannel(colour.r), PackChannel(colour.g), PackChannel(colour.b)};
    float linear[4];
    for (int c = 0; c < 3; ++c)
        linear[c] = GammaToLinearSpace(static_cast<float>(bytes[c]) * 0.003921569f);
    linear[3] = 1.0f;
    float* out = buffer + static_cast<size_t>(face) * resolution * resolution * 4;
    for (int i = 0; i < resolution * resolution; ++i)
        std::memcpy(out + 4 * i, linear, sizeof(linear));
}
// One captured 8-bit face (alpha first, rows from the bottom) into the buffer's face, each texel
// linear and multiplied by the linear intensity.
void ConvertEnvironmentFace(float* buffer, float intensity, const uint8_t* argb, int n, int face)
{
    const float d = GammaToLinearSpace(intensity);
    float* out = buffer + static_cast<size_t>(face) * n * n * 4;
    for (int i = 0; i < n * n; ++i)
    {
        for (int c = 0; c < 3; ++c)
            out[4 * i + c] = d * GammaToLinearSpace(static_cast<float>(argb[4 * i + 1 + c]) * 0.003921569f);
        out[4 * i + 3] = 1.0f;
    }
}

// The rows of each face's camera matrix, and the sky's pass drawn for it.
constexpr float kFaceAxes[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
// Entry i belongs to entry i of kFaceAxes and to face i of the buffer, so the order of one cannot
// change without the other.
constexpr int kFacePass[6] = {2, 3, 4, 5, 0, 1};

// The skybox around the origin into six faces of r x r; false when nothing can be rendered now.
bool CaptureSkybox(Material& sky, int r, float intensity, float* buffer)
{
    bool beganFrame = false;
    RenderTexture* target = BeginGITarget(r, r, 0, &beganFrame);
    if (target == nullptr)
        return false;
    GfxDevice& device = CurrentGfxDevice();
    // Read before the temporary target's own viewport replaces it, and put back after that target
    // is unbound.
    const GfxRect viewport = device.ReadViewportRect();
    RenderTexture::MakeCurrentTarget(target, 0, 0, 0);
    device.ApplyViewportRect(GfxRect{0, 0, r, r});
    // The end of the function sets this to false and not to a remembered value, so the caller must
    // come in with it off.
    device.SetInvertedWinding(true);
    std::vector<uint8_t> face(static_cast<size_t>(r) * r * 4);
    {
        MatrixStateSaver saved(device);
        Matrix4x4f projection;
        // A square 90 degree view covers exactly one side of a cube, so six of them see every
        // direction without a gap.
        projection.MakePerspective(90.0f, 1.0f, 0.1f, 10.0f);
        Matrix4x4f world;
        world.MakeIdentity();
        world.Scale(Vector3f(5.0f, 5.0f, 5.0f));
        for (int i = 0; i < 6; ++i)
        {
            Matrix4x4f view;
            // The rotation is written over an identity, which leaves the translation at zero: each
            // face is seen from the origin.
            view.MakeIdentity();
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    view.Get(row, column) = kFaceAxes[i][row][column];
            static const float kClear[4] = {0, 0, 0, 0};
            device.ClearTarget(7, kClear, 1.0f, 0);
            RenderSkyboxWithMatrices(&sky, projection, view, world, kFacePass[i]);
            ImageView image(r, r, TextureRowBytes(r, kTexFormatARGB32), kTexFormatARGB32, face.data());
            // One buffer serves all six faces; zeroing it keeps the previous face from showing up
            // again if the read writes nothing.
            std::fill(face.begin(), face.end(), 0);
            device.ReadTargetIntoImage(image, 0, 0, r, r, 0, 0);
            ConvertEnvironmentFace(buffer, intensity, face.data(), r, i);
        }
    }
    device.SetInvertedWinding(false);
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    device.ApplyViewportRect(viewport);
    EndGITarget(target, beganFrame);
    return true;
}
} // namespace

// Falloff over x, a squared distance (the table below passes its distances squared). It is 1 / (1
// + 25x), and from x = 0.64, a distance of 0.8, it is also faded linearly so that it reaches 0 at
// x = 1 without a step. For x = 0.82 that is 1 / 21.5 * 0.5, about 0.023.
float LightAttenuationNormalized(float x)
{
    if (x > 1.0f)
        return 0.0f;
    float value = 1.0f / (1.0f + 25.0f * x);
    if (x >= 0.64000005f)
        value *= 1.0f - (x - 0.64000005f) / 0.35999995f;
    return value;
}

// Builds the table on first use and keeps it in m_FalloffTable. A failed creation returns null and
// leaves the member null, so the next call tries again.
const float* EnlightenRuntimeManager::GetLightFalloffTable()
{
    if (m_FalloffTable == nullptr)
    {
        m_FalloffTable = Enlighten::CreateLightFalloffTable();
        if (m_FalloffTable == nullptr)
            return nullptr;
        static const float kDistances[13] = {0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f,
                                             0.2857143f,  0.25f,       0.21821789f, 0.18898223f, 0.1611646f,
                                             0.13363062f, 0.10482848f, 0.071428575f};
        // Entries 0 and 1 are zero and the next thirteen follow kDistances. The distances shrink,
        // so the values grow: entry 2 is about 0.079 and entry 14 about 0.887. None reaches the
        // fade in LightAttenuationNormalized, since the largest squared distance is about 0.46.
        m_FalloffTable->m_Values[0] = 0.0f;
        m_FalloffTable->m_Values[1] = 0.0f;
        for (int i = 0; i < 13; ++i)
            m_FalloffTable->m_Values[2 + i] = LightAttenuationNormalized(kDistances[i] * kDistances[i]);
    }
    return m_FalloffTable->m_Values;
}

// Translates a light into the kit's record. On false nothing beyond m_Type has been written and
// the record must not be sent; that happens for types above 2 and for a bounce intensity of 0.
bool ConvertLightForGI(const Light& light, Enlighten::InputLight& record)
{
    const int type = light.GetType();
    if (type > 2)
    {
        record.m_Type = -1;
        return false;
    }
    static const int32_t kCodes[3] = {0, 2, 1};
    record.m_Type = kCodes[type];
    if (light.GetBounceIntensity() == 0.0f)
        return false;
    Vector3f position = light.GetWorldPosition();
    Quaternionf q(0, 0, 0, 1);
    if (const GameObject* go = light.GetGameObjectPtr())
        if (const Transform* transform = static_cast<const Transform*>(go->FindTransform()))
            transform->GetWorldPositionAndRotation(position, q);
    record.m_Position[0] = position.x;
    record.m_Position[1] = position.y;
    record.m_Position[2] = position.z;
    record.m_Position[3] = 1.0f;
    if (type == kLightPoint)
        std::memset(record.m_Direction, 0, sizeof(record.m_Direction));
    else
    {
        // The third column of the quaternion's rotation matrix, which is the local z axis in world
        // space. The identity gives (0, 0, 1); a quarter turn about y, q = (0, 0.7071, 0, 0.7071),
        // gives (1, 0, 0).
        record.m_Direction[0] = 2.0f * (q.x * q.z + q.w * q.y);
        record.m_Direction[1] = 2.0f * (q.y * q.z - q.w * q.x);
        record.m_Direction[2] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
        record.m_Direction[3] = 0.0f;
    }
    // Both intensities are multiplied in before the gamma conversion. The conversion is a curve,
    // so scaling afterwards would give other colours.
    const float s = light.GetIntensity() * light.GetBounceIntensity();
    const ColorRGBA& c = light.GetColor();
    record.m_Colour[0] = GammaToLinearSpace(c.r * s);
    record.m_Colour[1] = GammaToLinearSpace(c.g * s);
    record.m_Colour[2] = GammaToLinearSpace(c.b * s);
    record.m_Colour[3] = c.a * s;
    record.m_Reserved = 0;
    record.m_Range = light.GetRange();
    if (type == kLightSpot)
    {
        record.m_SpotAngle = light.GetSpotAngle() / 360.0f * 2.0f * 3.1415927f;
        const double half = static_cast<double>(light.GetSpotAngle() * 0.5f / 360.0f * 2.0f * 3.1415927f);
        // The inner cone narrows the tangent of the half angle, not the angle itself. For a 90
        // degree spot that tangent is 1, atan(0.71875) is about 0.623, and the inner angle is
        // about 1.246 radians, or 71 degrees.
        record.m_InnerSpotAngle = 2.0f * static_cast<float>(std::atan(std::tan(half) * 0.71875));
    }
    else
        record.m_SpotAngle = record.m_InnerSpotAngle = 0.0f;
    if (EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager())
        record.m_FalloffTable = manager->GetLightFalloffTable();
    return true;
}

// Sends the difference between the lights seen now and those in m_Lights, both known by state
// hash. A light that moves or changes has a new hash, so it is removed under the old one and added
// under the new; there is no update in place.
void EnlightenRuntimeManager::UpdateLights()
{
    const int mask = GetGISettings().m_EnableBakedLightmaps ? 4 : 7;
    dynamic_array<Light*> lights(kMemTempAlloc);
    CollectGILights(lights, mask);
    // The frame's {state hash, light} pairs in key order, in a buffer kept across frames: an
    // unchanged frame allocates nothing.
    std::vector<std::pair<Hash128, InstanceID>>& current = m_LightScratch;
    current.clear();
    for (Light* light : lights)
        current.emplace_back(LightStateHash(*light), light->GetInstanceID());
    // The order serves three later steps: unique needs equal keys side by side, the comparison
    // with m_Lights walks both in step, and isCurrent is a binary search.
    std::sort(current.begin(), current.end(),
              [](const auto& a, const auto& b) { return Hash128Less(a.first, b.first); });
    // Lights in an identical state share a key and therefore one entry, since the key also becomes
    // the guid given to the update manager.
    current.erase(std::unique(current.begin(), current.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  current.end());
    if (current.size() == m_Lights.size() &&
        std::equal(current.begin(), current.end(), m_Lights.begin(),
                   [](const auto& a, const auto& b) { return a.first == b.first; }))
        return;
    auto isCurrent = [&](const Hash128& key) {
        return std::binary_search(current.begin(), current.end(), std::make_pair(key, InstanceID()),
                                  [](const auto& a, const auto& b) { return Hash128Less(a.first, b.first); });
    };
    for (auto it = m_Lights.begin(); it != m_Lights.end();)
    {
        if (isCurrent(it->first))
        {
            ++it;
            continue;
        }
        m_UpdateManager->RemoveLight(ToGuid(it->first));
        it = m_Lights.erase(it);
    }
    for (const auto& [hash, id] : current)
    {
        if (!m_Lights.emplace(hash, id).second)
            continue;
        Light* light = FindLightByInstanceID(id);
        Enlighten::InputLight record;
        // A light that ConvertLightForGI refuses keeps its entry in m_Lights, so it is not tried
        // again until its state, and with it its hash, changes.
        if (light != nullptr && ConvertLightForGI(*light, record))
            m_UpdateManager->UpdateLight(ToGuid(hash), record, 1, 0, 0, 1);
    }
}

// The buffer must hold 6 * resolution * resolution * 4 floats. False means a null buffer, a
// resolution of 0 or less, or a skybox that cannot be rendered now.
bool CaptureEnvironment(int resolution, float* buffer)
{
    if (buffer == nullptr || resolution <= 0)
        return false;
    const RenderSettings& settings = GetRenderSettings();
    const float intensity = settings.m_AmbientIntensity;
    if (settings.m_AmbientMode == 1)
    {
        const ColorRGBA equator = Scaled(settings.m_AmbientEquatorColor, intensity);
        const ColorRGBA sky = Scaled(settings.m_AmbientSkyColor, intensity);
        const ColorRGBA ground = Scaled(settings.m_AmbientGroundColor, intensity);
        const ColorRGBA faces[6] = {equator, equator, sky, ground, equator, equator};
        for (int face = 0; face < 6; ++face)
            FillFaceFromColour(buffer, resolution, face, faces[face]);
        return true;
    }
    if (settings.m_AmbientMode == 0)
        if (Material* sky = settings.m_SkyboxMaterial)
            return CaptureSkybox(*sky, resolution, intensity, buffer);
    // Any other mode, and a skybox mode without a sky: the sky colour.
    FillFlat(buffer, resolution, Scaled(settings.m_AmbientSkyColor, intensity));
    return true;
}

void EnlightenRuntimeManager::UpdateEnvironment()
{
    const GISettings& gi = GetGISettings();
    // The environment counts when the lighting mode is 0 or baked lightmaps are off; in the
    // remaining case the zero key leads to a cleared environment.
    const Hash128 key =
        gi.m_EnvironmentLightingMode == 0 || !gi.m_EnableBakedLightmaps ? EnvironmentKey() : Hash128();
    if (key == m_LastEnvironmentKey)
        return;
    if (!(key == Hash128()))
    {
        // 24 is six faces times four floats: resolution 16 needs 16 * 16 * 24 = 6144 floats.
        const size_t floats = static_cast<size_t>(m_EnvironmentResolution) * m_EnvironmentResolution * 24;
        if (m_Environment.size() != floats)
            m_Environment.assign(floats, 0.0f);
        if (!CaptureEnvironment(m_EnvironmentResolution, m_Environment.data()))
        {
            // No key stored: the capture is tried again next frame.
            m_UpdateManager->ClearEnvironment(kEnvironmentGuid);
            m_UpdateManager->EnvironmentRefresh();
            return;
        }
        m_UpdateManager->UpdateEnvironment(kEnvironmentGuid, m_EnvironmentResolution, m_Environment.data());
    }
    else
        m_UpdateManager->ClearEnvironment(kEnvironmentGuid);
    m_UpdateManager->EnvironmentRefresh();
    m_LastEnvironmentKey = key;
}

// Redraws a system's albedo and emission into the buffers that IssueAlbedoUpdate hands over. Each
// image is rendered at twice the system's width and height and halved once: a 64 x 32 system is
// drawn at 128 x 64.
bool EnlightenRuntimeManager::RegenerateSystemAlbedo(const Geo::GeoGuid& guid, bool withoutBaked)
{
    if (m_UpdateManager == nullptr)
        return false;
    GISystemData* data = m_DataStore.FindSystemData(DataKeyOf(guid));
    if (data == nullptr)
        return false;
    uint8_t* albedo = data->GetAlbedoBuffer();
    uint8_t* emission = data->GetEmissionBuffer();
    int32_t w = 0, h = 0;
    if (albedo == nullptr || emission == nullptr || !data->GetAlbedoSize(w, h))
        return false;
    LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    const EnlightenSceneMapping* mapping = settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
    const int index = mapping != nullptr ? mapping->FindSystemByInputHash(ToHash(guid)) : -1;
    std::vector<MetaRenderObject> objects;
    if (index >= 0)
    {
        const EnlightenRendererInformation* first = mapping->RendererOfSystem(index);
        const int count = mapping->RendererCountOfSystem(index);
        for (int i = 0; first != nullptr && i < count; ++i)
        {
            const EnlightenRendererInformation& info = first[i];
            Vector4f st = info.dynamicLightmapSTInSystem;
            if (MeshRenderer* renderer = FindMeshRendererByInstanceID(info.renderer.GetInstanceID()))
                st = EnlightenSceneMapping::RendererScaleOffsetInSystem(*renderer, info);
            objects.push_back(MetaRenderObject{info.renderer.GetInstanceID(), st});
        }
    }
    std::vector<uint8_t> scratch(static_cast<size_t>(w) * h * 4);
    if (!RenderMetaPassAlbedo(2 * w, 2 * h, objects.data(), objects.size(), scratch.data(), 1, 1, 1, true,
                              data->chartMap))
        return false;
    // Rendering goes to scratch first, so a failure leaves the system's buffer as it was. If
    // emission fails after this copy, the albedo is already new and the emission still old.
    std::memcpy(albedo, scratch.data(), scratch.size());
    // Flag 2 lets in materials with real-time emission and flag 4 those with baked emission, so 6
    // takes both and 2 the first alone.
    if (!RenderMetaPassEmission(2 * w, 2 * h, objects.data(), objects.size(), scratch.data(), 1, 1,
                                withoutBaked ? 6 : 2, true, data->chartMap))
        return false;
    std::memcpy(emission, scratch.data(), scratch.size());
    return true;
}

// Renders nothing: the record carries pointers to the system's own buffers, so these must be
// filled before the call and stay alive while the update uses them.
bool EnlightenRuntimeManager::IssueAlbedoUpdate(const Geo::GeoGuid& guid)
{
    GISystemData* data = m_DataStore.FindSystemData(DataKeyOf(guid));
    if (data == nullptr || m_UpdateManager == nullptr)
        return false;
    uint8_t* albedo = data->GetAlbedoBuffer();
    uint8_t* emission = data->GetEmissionBuffer();
    if (albedo == nullptr || emission == nullptr)
        return false;
    Enlighten::SystemAlbedoData record;
    record.m_Albedo = albedo;
    record.m_Emission = emission;
    PostSetSystemAlbedo(*m_UpdateManager, guid, record);
    return true;
}

bool PatchRendererEmission(const Hash128& instanceHash, GISystemData* record, const ColorRGBA& color)
{
    int32_t w = 0, h = 0;
    if (record == nullptr || !record->GetAlbedoSize(w, h))
        return false;
    uint8_t* emission = record->GetEmissionBuffer();
    if (emission == nullptr || record->albedoWorkspace == nullptr)
        return false;
    const Geo::GeoGuid all{~uint64_t(0), ~uint64_t(0)};
    const int scratchSize = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(record->albedoWorkspace, all, all);
    if (scratchSize <= 0)
        return false;
    // Whole 64-bit words keep the workspace aligned for them; the size is rounded up, so 20 bytes
    // take (20 + 7) / 8 = 3 words.
    std::vector<uint64_t> scratch((static_cast<size_t>(scratchSize) + 7) / 8);
    const float scales[4] = {97.0f, 97.0f, 97.0f, 97.0f};
    const float zero[4] = {0, 0, 0, 0};
    const float linear[4] = {GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b),
                             color.a};
    // The emission buffer is handed over but not the albedo buffer, so a colour change costs no
    // meta pass and leaves the albedo texels alone.
    return Enlighten::UpdateMaterialInAlbedoTextures(record->albedoWorkspace, nullptr, emission, w, h,
                                                     ToGuid(instanceHash), all, all, scales, zero, linear, zero,
                                                     scales, scratch.data(), static_cast<size_t>(scratchSize));
}

// A system goes by two hashes here: radiositySystemHash finds its data, while inputSystemHash
// names it in the update request.
bool EnlightenRuntimeManager::UpdateRendererEmission(Renderer& renderer, const ColorRGBA& color)
{
    LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    const EnlightenSceneMapping* mapping = settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
    const EnlightenRendererInformation* info =
        mapping != nullptr ? mapping->FindRenderer(renderer.GetInstanceID()) : nullptr;
    if (info == nullptr || info->systemId < 0 || info->systemId >= static_cast<int>(mapping->m_Systems.size()))
        return false;
    const EnlightenSystemInformation& system = mapping->m_Systems[info->systemId];
    if (!PatchRendererEmission(info->instanceHash, m_DataStore.FindSystemData(system.radiositySystemHash), color))
        return false;
    // Queued after the patch, so a failed patch asks for no update.
    AddRequest(m_AlbedoIssues, system.inputSystemHash);
    return true;
}
