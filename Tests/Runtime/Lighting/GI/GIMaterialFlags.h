#pragma once
// Gives a material GI flags the way a scene file does: through its stored form.

#include "Runtime/Rendering/Shaders/Material.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace gifixture
{
// Only the GI flags of a stored material.
struct StoredMaterialFlags
{
    uint32_t m_LightmapFlags = 0;
    static const char* GetTypeString() { return "Material"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(6);
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    }
};

inline void SetStoredLightmapFlags(Material& material, uint32_t flags)
{
    StoredMaterialFlags stored;
    stored.m_LightmapFlags = flags;
    Convert(stored, material);
}
} // namespace gifixture
