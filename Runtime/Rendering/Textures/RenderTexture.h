#pragma once
// RenderTexture: a texture the GPU renders into. It describes size, formats, anti-aliasing, mips
// and sRGB mode, makes its device surfaces (colour, a resolve surface when multisampled, depth)
// on demand, and binds them, or the back buffer, as the device's current render target.
//
// Owns: its surfaces (dropped on release) and its depth texture id (returned when destroyed);
// the process-wide list of render textures, which device recovery walks.
// Threads: main thread only; every device call goes through CurrentGfxDevice.
// Failures: refused setters and failed creations are logged with the instance id and keep the
// old state; a texture without surfaces binds as the back buffer.

#include "Runtime/Rendering/Textures/Texture.h"

struct RenderSurfaceBase;
struct GfxRect;

// What the camera and screen code answer to render targets; InstallRenderTargetLinks
// (RenderTargetLinks.h) fills it from the camera registry and the screen manager. A null entry means there is no such code: no camera is current, no surface is remembered.
struct RenderTargetHooks
{
    // A surface is about to be destroyed; cameras drop it as their target.
    void (*releasingRenderSurface)(RenderSurfaceBase* surface);
    // The current camera's target size in pixels; false without a current camera.
    bool (*currentCameraTargetSize)(int* width, int* height);
    // The current camera's pixel rectangle, when a camera is current and its target-rectangle
    // flag is set; false otherwise.
    bool (*currentCameraPixelRect)(float* x, float* y, float* width, float* height);
    // The screen size from the screen manager; false without one.
    bool (*screenSize)(int* width, int* height);
};
RenderTargetHooks& GetRenderTargetHooks();

class RenderTexture : public Texture
{
public:
    static constexpr int kClassID = kClassID_RenderTexture;

    RenderTexture(int memoryLabel, ObjectCreationMode mode);
    ~RenderTexture() override;

    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    int GetReportedMemorySize() const override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "RenderTexture"; }
    OLVEX_DECLARE_SERIALIZE

    int GetDimension() const override { return m_Dimension; }
    bool ExtractImage(ImageBuffer&, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void ApplySettings() override;
    void UnloadFromDevice(bool) override {}
    void UploadToDevice() override {}

    // Refused (logged, old value kept) once a surface exists; value checks come first.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetMipMap(bool on);
    void SetGenerateMips(bool on);
    void SetSRGB(bool on);
    void SetDimension(int dimension);
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }
    void SetContentsDisposable(bool on) { m_ContentsDisposable = on; }
    void SetDepthOption(bool on) { m_DepthOption = on; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetColorFormat() const { return m_ColorFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGB() const { return m_SRGB; }
    bool GetContentsDisposable() const { return m_ContentsDisposable; }
    bool GetDepthOption() const { return m_DepthOption; }
    TextureID GetDepthTextureId() const { return m_DepthTextureId; }
    bool IsDepthSampleable() const { return m_DepthSampleable; }
    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolveSurface() const { return m_ResolveSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }

    static bool CanCreate();
    // The bytes a render texture of the description would take on this device (one volume slice,
    // no mips).
    static int64_t EstimateMemorySize(int width, int height, int depthFormat, int colorFormat, int samples,
                                      int dimension);
    // Makes the surfaces; true at once when they exist.
    bool Create();
    // Drops the surfaces (the description stays); clears the active target when it is this one.
    void Release();
    // Device recovery: the back buffer becomes current and every render texture drops its
    // surfaces, to be made again on next use.
    static void ReleaseAll();

    // ---- binding

    // The texture when it can be created and has surfaces afterwards, else null.
    static RenderTexture* GetActiveOrCreate(RenderTexture* texture);
    // Binds the texture (null: the back buffer) with the mip level when it has mips.
    // The depth surface the last SetRenderTargets bound (compared only: it may be gone).
    static RenderSurfaceBase* ActiveDepthSurface();
    static bool MakeCurrentTarget(RenderTexture* texture, int mip, int face, int flags);
    // Flags: 1 keeps the viewport; 4 and 8 make the colour and depth load action 2 (discard).
    // The device gets (flags & 16) | ((flags >> 2) & 3) | ((flags & 2) << 2); when that has bit 2
    // (from flag 8), multisampled targets that stay bound are resolved too.
    static bool SetRenderTargets(int count, RenderSurfaceBase** colors, RenderSurfaceBase* depth,
                                 RenderTexture** textures, int mip, int face, int flags);
    void ResolveMsaa();
    // For a null texture the back buffer's holders are discarded.
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    // Copies a rectangle of the current target into this texture, cut to both.
    void GrabCurrentTarget(int x, int y, int width, int height);
    void ApplyFlipSign(bool positive);
    static void SetGlobalShaderTexture(const RenderTexture* texture, int32_t property);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ReleaseSurfaces();
    void UpdateMipInfo(bool mipMapped);
    // Logs the refusal and answers true when a surface exists.
    bool RefuseWhenCreated(const char* property) const;
    int ColorBytes() const;
    void LinkIntoList();
    void UnlinkFromList();

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = 2;
    int32_t m_Dimension = kTexDim2D;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_ContentsDisposable = false;
    bool m_DepthOption = false;
    TextureID m_DepthTextureId = 0;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolveSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    int32_t m_ReportedSize = 0;
    RenderTexture* m_ListPrevious = nullptr;
    RenderTexture* m_ListNext = nullptr;
    bool m_Listed = false;
    bool m_DepthSampleable = false;
};

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", 0);
    transfer.Transfer(m_Height, "m_Height", 0);
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing", 0);
    transfer.Transfer(m_DepthFormat, "m_DepthFormat", 0);
    transfer.Transfer(m_ColorFormat, "m_ColorFormat", 0);
    transfer.Transfer(m_MipMap, "m_MipMap", 0);
    transfer.Transfer(m_GenerateMips, "m_GenerateMips", 0);
    transfer.Transfer(m_SRGB, "m_SRGB", 0);
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings", 0);
}

// The render texture bound as colour target 0; null for the back buffer.
RenderTexture* ActiveRenderSurfaceTexture();
// Number of render textures alive (awakened and not released on the main thread).
size_t RenderTextureListCount();
