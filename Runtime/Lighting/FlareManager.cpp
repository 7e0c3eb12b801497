#include "Runtime/Lighting/FlareManager.h"

#include "Runtime/Services/Utility/StartupShutdown.h"

namespace
{
FlareManager* s_FlareManager = nullptr;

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
    for (auto& camera : m_Cameras)
        camera.second.push_back(0.0f);
    return static_cast<int32_t>(m_Entries.size() - 1);
}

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
