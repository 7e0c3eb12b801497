/*
 * Takes a depth texture the size of the camera's pixel rectangle from the pool, puts it in a
 * render loop slot and has the device merge depth into it; on a null result the slot is left as it
 * was.
 */
#include "Runtime/Rendering/Loops/DeferredDepth.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GfxDeviceTypes.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"

RenderTexture* CopyDeferredDepth(Camera& camera, int depthFormat)
{
    GfxDevice& device = CurrentGfxDevice();
    const int kind = device.GetRendererKind();
    if (kind != kGfxRendererOpenGLES3x && kind != kGfxRendererOpenGLCore)
        return nullptr;
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    const GfxRect pixels = camera.PixelRectInt();
    // An empty rectangle, such as 0 by 720, skips the pool and returns null like a missing pool.
    RenderTexture* texture = pool != nullptr && pixels.width > 0 && pixels.height > 0
                                 ? pool->Get(pixels.width, pixels.height, depthFormat, kRTFormatDepth,
                                             kTempBufferDepthOption, kTempReadWriteLinear, 1)
                                 : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetObjectName("Deferred Depth");
    texture->ChangeFilterMode(0);
    if (!texture->Create())
    {
        // The null result leaves the caller nothing to release.
        pool->Release(texture);
        return nullptr;
    }
    // Command buffers can name this texture as built-in kind 5.
    camera.GetRenderLoop().SetBuiltinTarget(5, texture);
    device.MergeMsaaDepth(nullptr, texture->GetDepthSurface());
    return texture;
}
