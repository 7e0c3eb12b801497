/*
 * Condenses the inputs of global illumination into 128-bit keys that can be compared in place of
 * the inputs themselves, and gathers the lights such keys are made for. Directions and matrices
 * are rounded to fixed point before hashing, while other values go in as raw bytes. EnvironmentKey
 * sits on top: depending on the ambient mode it builds on the sky material and sun direction or on
 * the scaled ambient colours. No state is kept here, so a key describes the settings at the moment
 * of the call.
 */
#include "Runtime/Lighting/GI/GIInputKeys.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Lighting/GI/GIDataStore.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Shaders/Material.h"

#include <algorithm>
#include <cstring>
#include <vector>

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

namespace
{
// Hashes the value's bytes as they lie in memory, so T must be a plain type without padding; stray
// padding bytes could give equal values different keys.
template <class T>
Hash128 Chain(const Hash128& seed, const T& value)
{
    return HashBytes(&value, sizeof(T), seed);
}

Hash128 HashName(int32_t name)
{
    FastPropertyName property;
    property.index = name;
    const char* text = property.GetName();
    return HashBytes(text, std::strlen(text));
}

// Thousandths, with 0.5 added and the fraction cut off: 0.25 gives 250 and -1 gives -999. The
// scaled value must fit 32 bits, so inputs are limited to about two million.
int32_t Quantized(float value) { return static_cast<int32_t>(value * 1000.0f + 0.5f); }

int32_t LinearFlag() { return CurrentColorSpace() == 1 ? 1 : 0; }

ColorRGBA Scaled(const ColorRGBA& color)
{
    const float intensity = GetRenderSettings().m_AmbientIntensity;
    return ColorRGBA(color.r * intensity, color.g * intensity, color.b * intensity, color.a * intensity);
}
} // namespace

ColorRGBA GetScaledAmbientSkyColor() { return Scaled(GetRenderSettings().m_AmbientSkyColor); }
ColorRGBA GetScaledAmbientEquatorColor() { return Scaled(GetRenderSettings().m_AmbientEquatorColor); }
ColorRGBA GetScaledAmbientGroundColor() { return Scaled(GetRenderSettings().m_AmbientGroundColor); }

Hash128 DirectionKey(const Vector3f& direction)
{
    const int32_t values[3] = {Quantized(direction.x), Quantized(direction.y), Quantized(direction.z)};
    return HashBytes(values, sizeof(values));
}

Hash128 MatrixKey(const Matrix4x4f& matrix)
{
    int32_t values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = Quantized(matrix[i]);
    return HashBytes(values, sizeof(values));
}

Hash128 MaterialKey(const Material* material)
{
    if (material == nullptr)
        return Hash128();
    const OlvexPropertySheet& saved = material->GetSavedProperties();
    std::vector<Hash128> elements;
    elements.reserve(saved.m_TexEnvs.size() + saved.m_Floats.size() + saved.m_Colors.size());
    for (const auto& [name, texEnv] : saved.m_TexEnvs)
    {
        Hash128 element = Chain(HashName(name), texEnv.m_Scale);
        element = Chain(element, texEnv.m_Offset);
        // The texture itself counts: a replaced sky texture must change the environment's key.
        elements.push_back(Chain(element, texEnv.m_Texture.GetInstanceID()));
    }
    for (const auto& [name, value] : saved.m_Floats)
        elements.push_back(Chain(HashName(name), value));
    for (const auto& [name, color] : saved.m_Colors)
        elements.push_back(Chain(HashName(name), color));
    // Sorting makes the key independent of the order in which the containers are walked; unsorted,
    // one set of values could give two keys.
    std::sort(elements.begin(), elements.end(), Hash128Less);
    Hash128 key = HashBytes(elements.data(), elements.size() * sizeof(Hash128));
    key = Chain(key, material->GetLightmapFlags());
    const std::string& keywords = material->GetShaderKeywordsText();
    return HashBytes(keywords.data(), keywords.size(), key);
}

Hash128 SkyboxKey(const Material* material)
{
    // This direction stands when there is no sun, or when the sun has no object or transform.
    Vector3f direction(0.0f, 0.0f, -1.0f);
    if (Light* sun = GetRenderSettings().GetSun())
        if (GameObject* go = sun->GetGameObjectPtr())
            if (Transform* transform = static_cast<Transform*>(go->FindTransform()))
                direction = transform->TransformDirection(direction);
    const Hash128 directionKey = DirectionKey(direction);
    return HashBytes(&directionKey, sizeof(directionKey), MaterialKey(material));
}

Hash128 SkyboxEnvironmentKey()
{
    const Material* sky = GetRenderSettings().m_SkyboxMaterial;
    return Chain(SkyboxKey(sky), LinearFlag());
}

Hash128 EnvironmentKey()
{
    const RenderSettings& settings = GetRenderSettings();
    const float intensity = settings.m_AmbientIntensity;
    // Written as a negation so that a NaN intensity also ends here with the zero key; a plain test
    // for <= 0 would let it through.
    if (!(intensity > 0.0f))
        return Hash128();
    // SkyboxEnvironmentKey knows nothing of the intensity, so it is chained on here; the colour
    // modes below carry it in their scaled colours.
    if (settings.m_AmbientMode == 0 && static_cast<Material*>(settings.m_SkyboxMaterial) != nullptr)
        return Chain(SkyboxEnvironmentKey(), intensity);
    const ColorRGBA sky = GetScaledAmbientSkyColor();
    if (settings.m_AmbientMode == 1)
    {
        Hash128 key = Chain(Hash128(), sky);
        key = Chain(key, GetScaledAmbientEquatorColor());
        key = Chain(key, GetScaledAmbientGroundColor());
        return Chain(key, LinearFlag());
    }
    // A black flat colour counts as no environment, whatever its alpha. The three-colour branch
    // above has no such test and gives a key even for three blacks.
    if (sky.r == 0.0f && sky.g == 0.0f && sky.b == 0.0f)
        return Hash128();
    return Chain(Hash128(), sky);
}

Hash128 LightStateHash(const Light& light)
{
    const int32_t type = light.GetType();
    Hash128 key = Chain(Hash128(), type);
    Matrix4x4f worldToLight = light.GetWorldToLightMatrix();
    if (type == kLightDirectional)
    {
        // Clearing the translation column lets a directional light be moved without a new key,
        // while its rotation still counts.
        worldToLight.Get(0, 3) = 0.0f;
        worldToLight.Get(1, 3) = 0.0f;
        worldToLight.Get(2, 3) = 0.0f;
        worldToLight.Get(3, 3) = 1.0f;
    }
    const Hash128 matrixKey = MatrixKey(worldToLight);
    key = HashBytes(&matrixKey, sizeof(matrixKey), key);
    key = Chain(key, light.GetRange());
    key = Chain(key, light.GetSpotAngle());
    key = Chain(key, light.GetColor());
    key = Chain(key, light.GetIntensity());
    key = Chain(key, light.GetBounceIntensity());
    key = Chain(key, light.GetShadows().m_Type);
    // Sixteen constant zero bytes end the chain. They tell no two lights apart, but dropping them
    // would change the value of every key.
    const uint8_t zeros[8] = {};
    key = HashBytes(zeros, 4, key);
    key = HashBytes(zeros, 4, key);
    return HashBytes(zeros, 8, key);
}

int CollectGILights(dynamic_array<Light*>& out, int bakeMask, bool includeAll)
{
    int appended = 0;
    for (Light* light : LightManager::Get().Lights())
    {
        if (light == nullptr || light->IsPersistent() || !light->GetEnabled())
            continue;
        GameObject* go = light->GetGameObjectPtr();
        if (go == nullptr || !go->IsActiveInHierarchy())
            continue;
        const int bake = light->GetLightmappingForBake();
        // A bake value of 5 against mask 4 gives 5 & 4 = 4, not 5, and the light is skipped; 0
        // passes every mask. includeAll lifts this test alone, not the checks above.
        if ((bake & bakeMask) == bake || includeAll)
        {
            out.push_back(light);
            ++appended;
        }
    }
    return appended;
}
