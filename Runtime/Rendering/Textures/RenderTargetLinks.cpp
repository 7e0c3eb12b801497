/*
 * Answers the questions that cameras, render textures and built-in materials ask each other, by
 * filling their hook sets with the small functions here. Textures travel as instance ids and are
 * looked up afresh on each call, so a destroyed one reads as absent instead of leaving a dangling
 * pointer. InstallRenderTargetLinks has to run before any of the hooks can give these answers.
 */
#include "Runtime/Rendering/Textures/RenderTargetLinks.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Environment/GraphicsSettings.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"

namespace
{
// Null for id 0, for an object that is not loaded and for one that is not a RenderTexture, so
// callers need a single null test.
RenderTexture* LiveRenderTexture(InstanceID id)
{
    return id != 0 ? DynamicObjectCast<RenderTexture>(FindLoadedObject(id)) : nullptr;
}

// On false the outputs are left untouched, so a caller must not read them. The other size and
// rectangle answers below keep the same rule.
bool TextureSize(InstanceID id, int* width, int* height)
{
    RenderTexture* texture = LiveRenderTexture(id);
    if (texture == nullptr)
        return false;
    *width = texture->GetWidth();
    *height = texture->GetHeight();
    return true;
}

// Surfaces are made on first use, as the camera binds them.
RenderTexture* CreatedTexture(InstanceID id)
{
    RenderTexture* texture = LiveRenderTexture(id);
    if (texture != nullptr && !texture->IsCreated())
        texture->Create();
    return texture;
}

// Can still be null for a live texture when Create fails, since the surface is then never made.
RenderSurfaceBase* ColorSurface(InstanceID id)
{
    RenderTexture* texture = CreatedTexture(id);
    return texture != nullptr ? texture->GetColorSurface() : nullptr;
}

RenderSurfaceBase* DepthSurface(InstanceID id)
{
    RenderTexture* texture = CreatedTexture(id);
    return texture != nullptr ? texture->GetDepthSurface() : nullptr;
}

// Uses the plain lookup and not CreatedTexture: releasing must not build surfaces just to drop
// them.
void ReleaseTexture(InstanceID id)
{
    if (RenderTexture* texture = LiveRenderTexture(id))
        texture->Release();
}

// Called just before a surface is dropped. Without a registry there is nobody to tell, as can
// happen during start-up or shutdown.
void ReleasingSurface(RenderSurfaceBase* surface)
{
    if (CameraRegistry* registry = CameraRegistry::Instance())
        registry->ReleasingRenderSurface(surface);
}

Camera* CurrentCamera()
{
    CameraRegistry* registry = CameraRegistry::Instance();
    return registry != nullptr ? ResolveCamera(registry->GetCurrentCamera()) : nullptr;
}

bool CurrentCameraTargetSize(int* width, int* height)
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return false;
    float w = 0.0f, h = 0.0f;
    // The camera answers in floats and the casts cut the fraction off: 639.9 becomes 639.
    camera->TargetSize(w, h);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool CurrentCameraPixelRect(float* x, float* y, float* width, float* height)
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return false;
    const Rectf rect = camera->PixelRect();
    *x = rect.x;
    *y = rect.y;
    *width = rect.width;
    *height = rect.height;
    return true;
}

bool ScreenSize(int* width, int* height)
{
    ScreenManager* screen = ScreenManagerInstanceOrNull();
    if (screen == nullptr)
        return false;
    *width = screen->Width();
    *height = screen->Height();
    return true;
}
Object* CreateHiddenMaterial(Shader& shader) { return Material::CreateWithShader(&shader, 61); }

// Does not pass on a null shader from the material: a wrong object type or a material without a
// shader gets the default shader.
Shader* ShaderOfMaterial(Object& object)
{
    Material* material = DynamicObjectCast<Material>(&object);
    Shader* shader = material != nullptr ? static_cast<Shader*>(material->GetShaderPPtr()) : nullptr;
    return shader != nullptr ? shader : Shader::GetDefault();
}

void SetMaterialShader(Object& object, Shader& shader)
{
    if (Material* material = DynamicObjectCast<Material>(&object))
        material->SetShader(&shader);
}
} // namespace

void InstallRenderTargetLinks()
{
    // The braces fill the members by position. ColorSurface and DepthSurface have the same
    // signature, so swapping them would compile and bind the wrong surface; the same goes for
    // CurrentCameraTargetSize and ScreenSize below.
    GetCameraTargetHooks() = CameraTargetHooks{&TextureSize, &ColorSurface, &DepthSurface, &ReleaseTexture};
    GetRenderTargetHooks() =
        RenderTargetHooks{&ReleasingSurface, &CurrentCameraTargetSize, &CurrentCameraPixelRect, &ScreenSize};
    // Set member by member through a reference, so other members of this set would keep their
    // values, unlike the two sets replaced whole above.
    BuiltinMaterialHooks& materials = GetBuiltinMaterialHooks();
    materials.createHidden = &CreateHiddenMaterial;
    materials.shaderOf = &ShaderOfMaterial;
    materials.setShader = &SetMaterialShader;
}
