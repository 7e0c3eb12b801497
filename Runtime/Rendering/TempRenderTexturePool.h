#pragma once
// The pool of temporary render textures: its process-wide record lives from engine
// start-up to shutdown. Textures are lent out and returned by the render code; this
// file only owns the record's lifetime.
//
// Threads: main thread. Failures: none; GetTemporaryTexturePool is null outside the
// engine's lifetime.

#include "Runtime/Objects/ClassRegistry.h"

#include <cstdint>
#include <list>
#include <map>

struct PooledRenderTexture
{
    InstanceID texture;
    int lastUsedFrame;
};

struct TempRenderTexturePool
{
    std::list<PooledRenderTexture> textures;
    int textureCount = 0;
    std::map<uint32_t, int> descriptions; // description hash to pooled count
    int frame = 0;
    int lentOut = 0;
};

// InitializeEngine: allocates an empty record. ShutdownEngine: frees it (its textures
// must have been released first) and clears the pointer; nothing when there is none.
void CreateTempRenderTexturePool();
void DestroyTempRenderTexturePool();
TempRenderTexturePool* GetTemporaryTexturePool();
