#pragma once
// LowerResBlitTexture: a texture that only names a GPU texture the device already owns (a frame
// rendered below the screen's resolution), so that the blit presenting it samples it through the
// ordinary texture path. It has no class id of its own (it answers Texture's), no pixels and
// nothing to upload. Made on first use by ScreenManager::LowerResBlitTexture.
//
// Owns: nothing on the device: going away it forgets the id's entry in the device's texture map
// without dropping the GPU texture, then returns its id as every texture does.
// Sampler settings are the device's as well: applying settings does nothing (a quality change
// that reapplies every texture's settings would otherwise give the id a GL texture of its own in
// place of the device's). The blit's "_MainTex" name is interned at start-up.
// Threads: main thread. Failures: none.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Textures/Texture.h"

class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(int memoryLabel, ObjectCreationMode mode) : Texture(memoryLabel, mode) {}
    ~LowerResBlitTexture() override = default;

    void ReleaseOnMainThread() override;

    int GetDimension() const override { return 2; }
    bool ExtractImage(ImageBuffer&, int) const override { return false; }
    void ApplySettings() override {}
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void UnloadFromDevice(bool) override {}
    void UploadToDevice() override {}

    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    // Names the device's GPU object under this texture's id (null: forgets it).
    void SetNativeTexture(void* object);
    // The property the blit samples this texture under.
    static const FastPropertyName& MainTexName();

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};
