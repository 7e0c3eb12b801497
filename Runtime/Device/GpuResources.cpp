/*
 * Keeps one reload callback per resource kind and runs those picked by a bit mask.
 */
#include "Runtime/Device/GpuResources.h"

namespace
{
GpuResourceReload g_Reloads[3] = {};

// Slot n must belong to bit 1 << n, as RecreateGpuResources assumes.
int SlotOf(int bit) { return bit == kGpuResourceRenderTextures ? 0 : bit == kGpuResourceShaders ? 1 : bit == kGpuResourceTextures ? 2 : -1; }
} // namespace

void SetGpuResourceReload(int bit, GpuResourceReload reload)
{
    const int slot = SlotOf(bit);
    if (slot >= 0)
        g_Reloads[slot] = reload;
}

void RecreateGpuResources(int flags)
{
    for (int slot = 0; slot < 3; ++slot)
        if ((flags & (1 << slot)) && g_Reloads[slot] != nullptr)
            g_Reloads[slot]();
}
