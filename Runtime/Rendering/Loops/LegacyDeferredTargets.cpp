#include "Runtime/Rendering/Loops/LegacyDeferredTargets.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"

RenderTexture* PooledDeferredTarget(int width, int height, int format, int readWrite, const char* name)
{
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    RenderTexture* texture = pool != nullptr && width > 0 && height > 0
                                 ? pool->Get(width, height, 0, format, 0, readWrite, 1)
                                 : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetObjectName(name);
    texture->ChangeFilterMode(0);
    if (!texture->Create())
    {
        pool->Release(texture);
        return nullptr;
    }
    return texture;
}

namespace
{
void ClearToNoLight(bool hdr)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f}, black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CurrentGfxDevice().ClearTarget(1, hdr ? black : white, 1.0f, 0);
}
} // namespace

RenderTexture* MakeLegacyLightBuffer(int width, int height, bool hdr, RenderSurfaceBase* depth)
{
    const int format = hdr ? CurrentGfxDevice().DefaultHDRFormat() : kRTFormatARGB32;
    RenderTexture* buffer = PooledDeferredTarget(width, height, format, kTempReadWriteLinear, "Light Buffer");
    if (buffer == nullptr)
        return nullptr;
    RenderSurfaceBase* color = buffer->GetColorSurface();
    RenderTexture::SetRenderTargets(1, &color, depth, &buffer, 0, -1, 4);
    ClearToNoLight(hdr);
    return buffer;
}

RenderTexture* MakeFakeLightBuffer(bool hdr)
{
    RenderTexture* buffer = PooledDeferredTarget(16, 16, kRTFormatARGB32, kTempReadWriteLinear, "Fake Light Buffer");
    if (buffer == nullptr)
        return nullptr;
    RenderTexture::MakeCurrentTarget(buffer, 0, -1, 0);
    ClearToNoLight(hdr);
    return buffer;
}
