#pragma once
// The pool of temporary render textures. Render loops, image effects and lighting borrow a
// render texture matching a description, give it back when done, and get a returned one again
// for the next matching request; textures nobody takes again within a number of frames are
// destroyed. One pool per process, from engine start-up to shutdown.
//
// Threads: main thread only. Failures: impossible requests (bad anti-aliasing, bad cube size, no
// size and no camera) answer null without a message; a texture whose creation fails is still
// handed out and binds as the back buffer; releasing what was not lent is logged and ignored.

#include "Runtime/Objects/PPtr.h"
#include "Services/Containers/DynamicArray.h"

#include <cstdint>
#include <set>

class RenderTexture;

enum TempRenderTextureFlags
{
    kTempBufferCube = 0x01,
    // Contents disposable; the surfaces are made on first use.
    kTempBufferDisposable = 0x02,
    kTempBufferDepthOption = 0x04,
};

// Read-write mode of a request: 0 follows the active colour space, 1 linear, 2 sRGB.
enum TempRenderTextureReadWrite
{
    kTempReadWriteDefault = 0,
    kTempReadWriteLinear = 1,
    kTempReadWriteSRGB = 2,
};

class TempRenderTexturePool
{
public:
    TempRenderTexturePool() = default;
    ~TempRenderTexturePool() = default;
    TempRenderTexturePool(const TempRenderTexturePool&) = delete;
    TempRenderTexturePool& operator=(const TempRenderTexturePool&) = delete;

    // A side below 1 takes the current camera's target side (a negative side divides it by its
    // magnitude); null without a camera.
    RenderTexture* Get(int width, int height, int depthFormat, int colorFormat, int flags, int readWrite,
                       int antiAliasing);
    void Release(RenderTexture* texture);
    // One frame passes; free textures older than the limit (or from the future) are destroyed.
    void ExpireUnused(int frameLimit);
    // Destroys every lent and free texture (engine shutdown).
    void DestroyAll();
    // Forgets the free entries without touching their textures.
    void ClearFreeList();

    int FreeCount() const { return static_cast<int>(m_Free.size()); }
    int LentCount() const { return static_cast<int>(m_Lent.size()); }
    int CreatedCount() const { return m_Created; }
    int Frame() const { return m_Frame; }

private:
    struct Entry
    {
        int32_t frameStamp;
        PPtr<RenderTexture> texture;
    };
    // Oldest first; the list is short (a frame's worth of targets), so a linear search wins.
    dynamic_array<Entry> m_Free;
    std::set<InstanceID> m_Lent;
    int32_t m_Created = 0;
    int32_t m_Frame = 0;
};

// InitializeEngine: makes an empty pool. ShutdownEngine: destroys its textures and frees it;
// nothing when there is none.
void CreateTempRenderTexturePool();
void DestroyTempRenderTexturePool();
TempRenderTexturePool* GetTemporaryTexturePool();
// Gives a borrowed texture back to the pool (when there is one) and clears the pointer.
void ReleaseToPool(RenderTexture*& texture);

// The engine's services fed by the pool: creation and shutdown, the per-frame ExpireUnused(15)
// and the expiry of every free texture when scenes change or objects are unloaded.
void InstallTempRenderTexturePoolServices();
void UninstallTempRenderTexturePoolServices();
