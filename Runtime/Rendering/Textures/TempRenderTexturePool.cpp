/*
 * Lends render textures that match an exact description and keeps returned ones for reuse. Get
 * moves a matching entry from the free list to the set of lent ids, or makes a new texture.
 * Release moves it back with the current frame number, and ExpireUnused advances that number and
 * destroys what has been free too long. The engine, player loop and scene code reach the single
 * pool through function pointers installed at the end, so their callbacks cope with there being no
 * pool.
 */
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Image/TextureSizes.h"

namespace
{
TempRenderTexturePool* gTempRenderTexturePool = nullptr;

// Hide flags of engine-made objects nobody saves or shows.
constexpr int kTempBufferHideFlags = 61;
// The player loop keeps a free texture for this many frames.
constexpr int kFramesKeptFree = 15;


void DestroyTexture(RenderTexture* texture)
{
    if (texture != nullptr)
        DestroyObjectNow(texture);
}

void AdvancePool()
{
    if (gTempRenderTexturePool != nullptr)
        gTempRenderTexturePool->ExpireUnused(kFramesKeptFree);
}

// Limit 0 empties the whole free list, because ExpireUnused advances the frame before it measures
// ages, so even a texture returned just now has age 1. Lent textures are not touched.
void ExpireEveryFreeTexture()
{
    if (gTempRenderTexturePool != nullptr)
        gTempRenderTexturePool->ExpireUnused(0);
}
} // namespace

RenderTexture* TempRenderTexturePool::Get(int width, int height, int depthFormat, int colorFormat, int flags,
                                          int readWrite, int antiAliasing)
{
    GfxDevice& device = CurrentGfxDevice();
    const int hdrFormat = device.DefaultHDRFormat();
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = hdrFormat;
    else if (colorFormat == kRTFormatDefault)
        colorFormat = device.DefaultColorFormat();
    // The HDR format is never sRGB, even when the request asks for it. This must be settled before
    // the search, which compares the flag.
    const bool srgb = (readWrite == kTempReadWriteSRGB || (readWrite == kTempReadWriteDefault && CurrentColorSpace() == 1)) &&
                      colorFormat != hdrFormat;
    const bool cube = (flags & kTempBufferCube) != 0;

    if (width < 1 || height < 1)
    {
        int cameraWidth = 0, cameraHeight = 0;
        const RenderTargetHooks& hooks = GetRenderTargetHooks();
        if (cube || hooks.currentCameraTargetSize == nullptr || !hooks.currentCameraTargetSize(&cameraWidth, &cameraHeight))
            return nullptr;
        // With a 1920x1080 camera target, a request of -2 by -4 gives 960x270, and 0 by 0 gives
        // 1920x1080.
        width = width < 0 ? cameraWidth / -width : cameraWidth;
        height = height < 0 ? cameraHeight / -height : cameraHeight;
    }
    // Leaves 1, 2, 4 and 8 samples.
    if (antiAliasing < 1 || antiAliasing > 8 || !IsPow2(antiAliasing))
        return nullptr;
    if (cube && (width != height || !IsPow2(width)))
        return nullptr;
    const int dimension = cube ? kTexDimCube : kTexDim2D;
    const bool depthOption = (flags & kTempBufferDepthOption) != 0;
    const bool disposable = (flags & kTempBufferDisposable) != 0;

    // The match must be exact because a texture refuses most description changes once it has
    // surfaces. The disposable flag is not compared, since it can be set again on a reused
    // texture.
    for (Entry* entry = m_Free.begin(); entry != m_Free.end(); ++entry)
    {
        RenderTexture* texture = entry->texture;
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != colorFormat ||
            texture->GetDimension() != dimension || texture->GetSRGB() != srgb ||
            texture->GetAntiAliasing() != antiAliasing || texture->GetDepthOption() != depthOption ||
            texture->GetWidth() != width || texture->GetHeight() != height)
            continue;
        m_Lent.insert(texture->GetInstanceID());
        // Erasing invalidates the entry, so only the texture pointer taken earlier is used from
        // here on, and the loop ends by returning.
        m_Free.erase(entry);
        // The previous borrower may have changed the sampling; every borrower starts the same.
        GLTextureSettings& settings = texture->GetSettingsForWriting();
        settings.Reset();
        settings.m_WrapMode = 1;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        texture->SetContentsDisposable(disposable);
        // Without the flag nothing here clears the texture, so a borrower must not count on its
        // starting contents.
        if (disposable)
            RenderTexture::DiscardContents(texture, true, true);
        return texture;
    }

    ++m_Created;
    RenderTexture* texture = static_cast<RenderTexture*>(ProduceObject<RenderTexture>(kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    // The id has to exist before the texture is lent, because the lent set is keyed by it.
    Object::AssignNewInstanceID(texture);
    texture->ResetToDefaults();
    texture->ApplyHideFlags(kTempBufferHideFlags);
    texture->SetObjectName(FormatToString("TempBuffer %d %ix%i", m_Created, width, height).c_str());
    // The description is complete before Create runs, as these setters are refused once a surface
    // exists.
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    texture->SetSRGB(srgb);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthOption(depthOption);
    texture->SetContentsDisposable(disposable);
    texture->AwakeAfterLoad(4);
    if (!disposable)
        texture->Create();
    m_Lent.insert(texture->GetInstanceID());
    return texture;
}

void TempRenderTexturePool::Release(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const InstanceID id = texture->GetInstanceID();
    // The erase is also the membership test. A second release of the same texture fails here, so
    // it cannot enter the free list twice and be lent to two borrowers.
    if (m_Lent.erase(id) == 0)
    {
        OLVEX_ERROR_OBJECT(id, "Attempting to release RenderTexture that were not gotten as a temp buffer");
        return;
    }
    m_Free.push_back(Entry{m_Frame, PPtr<RenderTexture>(texture)});
}

void TempRenderTexturePool::ExpireUnused(int frameLimit)
{
    ++m_Frame;
    // Collect first: destroying a texture may run code that returns others to the pool.
    dynamic_array<InstanceID> expired;
    size_t kept = 0;
    for (size_t i = 0; i < m_Free.size(); ++i)
    {
        const int age = m_Frame - m_Free[i].frameStamp;
        // With limit 15, a texture returned at frame 10 is kept at frame 25 (age 15) and destroyed
        // at frame 26.
        if (age > frameLimit || age < 0)
            expired.push_back(m_Free[i].texture.GetInstanceID());
        else
            m_Free[kept++] = m_Free[i];
    }
    m_Free.resize_uninitialized(kept);
    // Ids are resolved one at a time, so a texture that an earlier destruction took along comes
    // back null and is skipped.
    for (InstanceID id : expired)
        DestroyTexture(PPtr<RenderTexture>(id));
}

void TempRenderTexturePool::DestroyAll()
{
    // The set is emptied before anything is destroyed, so a Release made during destruction is
    // refused instead of changing the set being walked. Borrowers' pointers are dead afterwards.
    const std::set<InstanceID> lent = std::move(m_Lent);
    m_Lent.clear();
    for (InstanceID id : lent)
        DestroyTexture(PPtr<RenderTexture>(id));
    const dynamic_array<Entry> free = std::move(m_Free);
    ClearFreeList();
    for (const Entry& entry : free)
        DestroyTexture(entry.texture);
}

void TempRenderTexturePool::ClearFreeList() { m_Free.clear(); }

void CreateTempRenderTexturePool()
{
    // A second start-up must not leak the first pool.
    DestroyTempRenderTexturePool();
    gTempRenderTexturePool = new TempRenderTexturePool();
}

void DestroyTempRenderTexturePool()
{
    if (gTempRenderTexturePool == nullptr)
        return;
    gTempRenderTexturePool->DestroyAll();
    delete gTempRenderTexturePool;
    // Cleared last, so code that runs while the textures are destroyed still finds the pool.
    gTempRenderTexturePool = nullptr;
}

TempRenderTexturePool* GetTemporaryTexturePool() { return gTempRenderTexturePool; }

void ReleaseToPool(RenderTexture*& texture)
{
    // Without a pool the pointer is only cleared, not followed: shutdown destroys lent textures,
    // so it may be stale.
    if (texture != nullptr && gTempRenderTexturePool != nullptr)
        gTempRenderTexturePool->Release(texture);
    texture = nullptr;
}

void InstallTempRenderTexturePoolServices()
{
    EngineServices& engine = GetEngineServices();
    engine.createRenderTexturePool = &CreateTempRenderTexturePool;
    engine.clearRenderTexturePool = &ExpireEveryFreeTexture;
    engine.destroyRenderTexturePool = &DestroyTempRenderTexturePool;
    GetPlayerLoopServices().advanceRenderTexturePool = &AdvancePool;
    GetSceneActivationHooks().garbageCollectTemporaryTextures = &ExpireEveryFreeTexture;
}

void UninstallTempRenderTexturePoolServices()
{
    EngineServices& engine = GetEngineServices();
    // Services are cleared only while they still point here, so a replacement installed later
    // survives. The create pointer stands for all three engine entries, which are installed
    // together.
    if (engine.createRenderTexturePool == &CreateTempRenderTexturePool)
    {
        engine.createRenderTexturePool = nullptr;
        engine.clearRenderTexturePool = nullptr;
        engine.destroyRenderTexturePool = nullptr;
    }
    if (GetPlayerLoopServices().advanceRenderTexturePool == &AdvancePool)
        GetPlayerLoopServices().advanceRenderTexturePool = nullptr;
    if (GetSceneActivationHooks().garbageCollectTemporaryTextures == &ExpireEveryFreeTexture)
        GetSceneActivationHooks().garbageCollectTemporaryTextures = nullptr;
}
