#include "Runtime/Rendering/Environment/LightManager.h"

#include <algorithm>

namespace
{
LightCullingStep s_LightCullingStep = nullptr;
}

LightManager& LightManager::Get()
{
    static LightManager manager;
    return manager;
}

void LightManager::AddLight(Light* light)
{
    if (light != nullptr && std::find(m_Lights.begin(), m_Lights.end(), light) == m_Lights.end())
        m_Lights.push_back(light);
}

void LightManager::RemoveLight(Light* light)
{
    auto it = std::find(m_Lights.begin(), m_Lights.end(), light);
    if (it != m_Lights.end())
        m_Lights.erase(it);
}

void SetLightCullingStep(LightCullingStep step) { s_LightCullingStep = step; }

LightCullingStep GetLightCullingStep() { return s_LightCullingStep; }
