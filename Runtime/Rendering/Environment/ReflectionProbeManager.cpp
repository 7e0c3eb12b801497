#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"

#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Texture.h"

#include <cstring>
#include <limits>

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

namespace
{
ReflectionProbeManager* s_Manager = nullptr;

Texture* ResolveTexture(InstanceID id) { return PPtr<Texture>(id); }
} // namespace

void ReflectionProbeManager::Create()
{
    if (s_Manager == nullptr)
        s_Manager = new ReflectionProbeManager();
}

void ReflectionProbeManager::Destroy()
{
    delete s_Manager;
    s_Manager = nullptr;
}

ReflectionProbeManager* GetReflectionProbeManager() { return s_Manager; }

void ReflectionProbeManager::SetDefaultReflection(InstanceID texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    Rebuild();
}

InstanceID ReflectionProbeManager::GetDefaultReflectionTexture() const
{
    if (ResolveTexture(m_DefaultTexture) != nullptr)
        return m_DefaultTexture;
    Cubemap* black = BuiltinTexture::BlackCube();
    return black != nullptr ? black->GetInstanceID() : 0;
}

Vector4f ReflectionProbeManager::GetDefaultHDRDecode() const
{
    const Texture* texture = ResolveTexture(GetDefaultReflectionTexture());
    const int kind = texture != nullptr ? texture->GetUsageMode() : 0;
    return ScaledTextureDecodeValues(kind, CurrentColorSpace() == 1, m_DefaultIntensity);
}

void ReflectionProbeManager::Rebuild()
{
    const Texture* texture = ResolveTexture(GetDefaultReflectionTexture());
    ReflectionProbeSlot slot{};
    slot.boxCenter = Vector3f(0.0f, 0.0f, 0.0f);
    const float infinity = std::numeric_limits<float>::infinity();
    slot.boxExtents = Vector3f(infinity, infinity, infinity);
    slot.textureID = texture != nullptr ? static_cast<int32_t>(texture->GetTextureId()) : 0;
    slot.hdrDecode = GetDefaultHDRDecode();
    slot.probePosition = Vector3f(0.0f, 0.0f, 0.0f);
    slot.boxProjection = 0.0f;
    m_DefaultBlendData.slots[0] = slot;
    m_DefaultBlendData.slots[1] = slot;
    m_DefaultBlendData.blendFactor = 0.0f;
}

void ClearProbeBlendData(ProbeBlendData& data) { std::memset(&data, 0, sizeof(data)); }
