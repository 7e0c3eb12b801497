#include "Runtime/Rendering/Textures/LowerResBlitTexture.h"

#include "Runtime/Device/GfxDevice.h"

void LowerResBlitTexture::ReleaseOnMainThread()
{
    // The GPU texture is the device's: only the name goes.
    if (GetOwnTextureId() != 0)
        NativeTextureErase(GetOwnTextureId());
    Texture::ReleaseOnMainThread();
}

void LowerResBlitTexture::SetNativeTexture(void* object)
{
    if (GetOwnTextureId() == 0)
        return;
    if (object != nullptr)
        NativeTextureSet(GetOwnTextureId(), object);
    else
        NativeTextureErase(GetOwnTextureId());
}
