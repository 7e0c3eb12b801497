#pragma once
// RecreateGpuResources: what the engine rebuilds after the API context was lost. The device
// cannot reach the areas that own the resources (they link after it), so each installs its
// reload for its bit at start-up; an empty slot does nothing.
// Threads: main thread (the device's).

enum GpuResourceBits
{
    kGpuResourceRenderTextures = 1,
    kGpuResourceShaders = 2,
    kGpuResourceTextures = 4,
};

typedef void (*GpuResourceReload)();
// bit is one of the three values above; null empties the slot.
void SetGpuResourceReload(int bit, GpuResourceReload reload);
// Runs the reloads of the given bits in the order render textures, shaders, textures.
void RecreateGpuResources(int flags);
