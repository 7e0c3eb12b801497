#include "Runtime/Rendering/Environment/HaloManager.h"

namespace
{
HaloManager* s_HaloManager = nullptr;
}

int32_t HaloManager::AddHalo()
{
    HaloEntry entry{};
    entry.position = Vector3f(0, 0, 0);
    entry.colour = PackedColor32(0, 0, 0, 255);
    entry.size = 1.0f;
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

void HaloManager::RenderRenderable(Camera&)
{
    // Nothing drawn yet: the billboards come with the lighting's screen effects.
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
    registry.UnregisterRenderable(s_HaloManager);
    delete s_HaloManager;
    s_HaloManager = nullptr;
}
