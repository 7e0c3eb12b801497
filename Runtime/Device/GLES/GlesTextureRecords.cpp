// The OpenGL ES device's texture records beyond uploads (adopting and releasing outside textures,
// dropping a texture with the unit records that name it) and its recovery after a lost context.

#include "Runtime/Device/GLES/GfxDeviceGLES.h"

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GfxDeviceCallbacks.h"
#include "Runtime/Device/GpuResources.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>

void GfxDeviceGLES::AdoptOutsideTexture(TextureID id, void* native, int dimension)
{
    GlesTextureRecord*& record = m_TextureRecords[id];
    if (record == nullptr)
        record = OLVEX_NEW(GlesTextureRecord, kMemGfxDevice)(GlesTextureRecord{0, 0, 2});
    // The old GL texture, if any, belongs to whoever made it: only the name is replaced. The new
    // one belongs to its maker too: dropping the id or the device never deletes it.
    record->name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(native));
    record->dimension = dimension;
    m_AdoptedNames.insert(id);
    NativeTextureSet(id, record);
}

void GfxDeviceGLES::ReleaseOutsideTexture(TextureID id)
{
    std::unordered_map<TextureID, GlesTextureRecord*>::iterator found = m_TextureRecords.find(id);
    if (found == m_TextureRecords.end())
        return;
    GlesTextureRecord* record = found->second;
    m_TextureRecords.erase(found);
    m_AdoptedNames.erase(id);
    if (NativeTextureFind(id) == record)
        NativeTextureErase(id);
    OLVEX_DELETE(record, kMemGfxDevice);
}

void GfxDeviceGLES::DropTexture(TextureID id)
{
    m_TargetFormats.erase(id);
    std::unordered_map<TextureID, GlesTextureRecord*>::iterator found = m_TextureRecords.find(id);
    if (found == m_TextureRecords.end())
        return;
    GlesTextureRecord* record = found->second;
    // GL recycles names: a unit still naming this one would skip binding the next texture given it.
    const int units = std::min(GetGraphicsCaps().maxTextureUnits, static_cast<int>(std::size(m_State.textureUnits)));
    for (int unit = 0; unit < units; ++unit)
        if (m_State.textureUnits[unit].texture == record->name)
            m_State.textureUnits[unit] = GlesTextureUnitState{static_cast<uint32_t>(-1), 4, 0};
    m_TextureRecords.erase(found);
    if (m_AdoptedNames.erase(id) == 0)
        m_Api.DeleteTexture(&record->name);
    if (NativeTextureFind(id) == record)
        NativeTextureErase(id);
    OLVEX_DELETE(record, kMemGfxDevice);
}

bool GfxDeviceGLES::TryRecoverDevice()
{
    bool lost = false;
    if (!PlatformCheckContextLost(&lost) || !GlesPlatformTryRecover())
        return false;
    if (lost)
    {
        DropPendingObjects();
        SetPlatformContextLost(false);
        GfxDeviceCallbacks::Instance().afterObjectsLost.Invoke();
    }
    ForgetCachedState();
    if (lost)
        GfxDeviceCallbacks::Instance().afterDeviceReset.Invoke();
    return true;
}

void GfxDeviceGLES::DropPendingObjects()
{
    // The context was lost: pooled buffers go without deleting names that died with it.
    BufferManagerGLES::Get().DeleteAll(true);
    if (m_Skinning != nullptr)
        m_Skinning->DestroySkinningPrograms(true);
    ReleaseDynamicVBO();
    AcquireDynamicVBO();
    RefillBaseBuffersAfterLoss();
    // Texture names died too, and the new context hands the same numbers out again: a reload
    // deleting a texture by its old name would delete one uploaded just before it.
    for (std::pair<const TextureID, GlesTextureRecord*>& entry : m_TextureRecords)
        entry.second->name = 0;
    // The caches describe the lost context: the reloads below must bind for real.
    m_Api.InvalidateCache();
    RecreateGpuResources(kGpuResourceRenderTextures | kGpuResourceShaders | kGpuResourceTextures);
    m_ContextMap->ForgetAll(m_Api); // every context's framebuffer objects
    m_Api.InvalidateCache();
    ForgetCachedState();
}
