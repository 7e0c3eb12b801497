/*
 * Owns one heap-allocated record behind a file-local pointer; creating frees the previous record
 * first, and destroying resets the pointer to null, so a second destroy does nothing.
 */
#include "Runtime/Rendering/TempRenderTexturePool.h"

namespace
{
TempRenderTexturePool* gTempRenderTexturePool = nullptr;
}

void CreateTempRenderTexturePool()
{
    // A second start-up must not leak the first record.
    DestroyTempRenderTexturePool();
    gTempRenderTexturePool = new TempRenderTexturePool();
}

void DestroyTempRenderTexturePool()
{
    if (gTempRenderTexturePool == nullptr)
        return;
    delete gTempRenderTexturePool;
    gTempRenderTexturePool = nullptr;
}

TempRenderTexturePool* GetTemporaryTexturePool()
{
    return gTempRenderTexturePool;
}
