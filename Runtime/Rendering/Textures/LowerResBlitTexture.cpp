#include "Runtime/Rendering/Textures/LowerResBlitTexture.h"

#include "Runtime/Device/GfxDevice.h"

namespace
{
// Asked for during static initialisation: queued, and interned when the name table comes up.
FastPropertyName s_MainTexName;
const bool s_MainTexQueued = (s_MainTexName.Init("_MainTex"), true);
} // namespace

const FastPropertyName& LowerResBlitTexture::MainTexName() { return s_MainTexName; }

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
