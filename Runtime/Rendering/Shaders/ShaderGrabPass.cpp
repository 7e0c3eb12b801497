#include "Runtime/Rendering/Shaders/ShaderGrabPass.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Services/Containers/DynamicArray.h"

namespace
{
// The texture each named grab of this camera frame copied into.
struct NamedGrab
{
    int32_t name;
    InstanceID texture;
};

// Pool requests: the camera's HDR format or the default one, a 24-bit depth buffer.
constexpr int kGrabDepthFormat = 2, kGrabFormatHDR = 9, kGrabFormatDefault = 7;
constexpr int kBilinear = 1;

InstanceID s_Unnamed = 0;

dynamic_array<NamedGrab>& Named()
{
    static dynamic_array<NamedGrab> s_Named{kMemDynamicArray};
    return s_Named;
}

RenderTexture* Resolve(InstanceID id) { return id != 0 ? DynamicObjectCast<RenderTexture>(FindLoadedObject(id)) : nullptr; }

Camera* CurrentCamera()
{
    CameraRegistry* registry = CameraRegistry::Instance();
    return registry != nullptr ? DynamicObjectCast<Camera>(FindLoadedObject(registry->GetCurrentCamera())) : nullptr;
}

void GiveBack(InstanceID id)
{
    RenderTexture* texture = Resolve(id);
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    if (texture != nullptr && pool != nullptr)
        pool->Release(texture);
}

// A pool texture of the size of what the camera draws into.
RenderTexture* Request(const Camera& camera)
{
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    if (pool == nullptr)
        return nullptr;
    int width = 0, height = 0;
    if (const RenderTexture* target = ActiveRenderSurfaceTexture())
        width = target->GetWidth(), height = target->GetHeight();
    else
    {
        const Rectf rect = camera.PixelRect();
        width = static_cast<int>(rect.width + 0.5f), height = static_cast<int>(rect.height + 0.5f);
    }
    // A side below 1 would ask the pool for the camera's size in its own way: a grab of nothing
    // has nothing to copy.
    if (width < 1 || height < 1)
        return nullptr;
    const int created = pool->CreatedCount();
    RenderTexture* texture = pool->Get(width, height, kGrabDepthFormat,
                                       camera.GetHDR() ? kGrabFormatHDR : kGrabFormatDefault, 0,
                                       kTempReadWriteDefault, 1);
    if (texture != nullptr && pool->CreatedCount() != created)
        texture->SetObjectName("GrabPass Temp");
    return texture;
}

void CopyCameraRegion(RenderTexture& texture, const Camera& camera)
{
    const GfxRect rect = camera.PixelRectInt();
    texture.GrabCurrentTarget(rect.x, rect.y, rect.width, rect.height);
    texture.ApplyFlipSign(true);
}
} // namespace

namespace GrabPass
{
// Looked up each time: grabs are rare, and the name table is rebuilt between engine runs.
int32_t DefaultTextureName() { return FastPropertyName::IndexOf("_GrabTexture"); }

void Execute(int32_t textureName, const GlobalShaderState* globals)
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return;
    RenderTexture* texture = nullptr;
    if (textureName == -1)
    {
        GiveBack(s_Unnamed);
        s_Unnamed = 0;
        texture = Request(*camera);
        if (texture == nullptr)
            return;
        s_Unnamed = texture->GetInstanceID();
        CopyCameraRegion(*texture, *camera);
    }
    else
    {
        // The first grab of a name in a camera frame copies; later ones bind that copy.
        for (const NamedGrab& grab : Named())
            if (grab.name == textureName)
                texture = Resolve(grab.texture);
        if (texture == nullptr)
        {
            texture = Request(*camera);
            if (texture == nullptr)
                return;
            Named().push_back(NamedGrab{textureName, texture->GetInstanceID()});
            CopyCameraRegion(*texture, *camera);
        }
    }
    texture->ChangeFilterMode(kBilinear);
    if (globals == nullptr)
        globals = GetGlobalShaderState();
    if (globals == nullptr || globals->sheet == nullptr)
        return;
    // A target is sampled whole: whatever scale and offset the name had before are reset.
    static constexpr float kScale[2] = {1.0f, 1.0f}, kOffset[2] = {0.0f, 0.0f};
    globals->sheet->SetTextureWithScaleOffset(textureName == -1 ? DefaultTextureName() : textureName, texture,
                                              kScale, kOffset);
}

RenderTexture* FrameTexture(int32_t textureName)
{
    if (textureName == -1)
        return Resolve(s_Unnamed);
    for (const NamedGrab& grab : Named())
        if (grab.name == textureName)
            return Resolve(grab.texture);
    return nullptr;
}

void ReleaseFrameTextures()
{
    GiveBack(s_Unnamed);
    s_Unnamed = 0;
    for (const NamedGrab& grab : Named())
        GiveBack(grab.texture);
    Named().clear();
}

void ForgetFrameTextures()
{
    s_Unnamed = 0;
    Named().clear();
}
} // namespace GrabPass
