#include "Runtime/Rendering/RenderingClasses.h"

#include "Runtime/Rendering/Cameras/CameraRender.h"

#include "Runtime/Device/GpuResources.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/RenderTargetLinks.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Loops/MeshBatching.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/Meshes/Sprite.h"
#include "Runtime/Rendering/Meshes/SpriteRenderer.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Environment/Skybox.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/Rendering/Textures/Texture3D.h"
#include "Runtime/Rendering/Trees/BillboardBatching.h"
#include "Runtime/Rendering/Trees/TreeWind.h"
#include "Runtime/Startup/EngineStartup.h"

namespace
{
void ReloadEveryTexture() { ReloadAllTextures(true, true, false); }

// The texture class's process-wide state: the id registry, the loading threads' hand-over list,
// and the reload the device runs after a lost context.
void InitializeTextureClass()
{
    TextureIdRegistry::Create();
    CreatePendingTextureUploads();
    GetLoadingServiceHooks().processPendingTextureUploads = &Texture2D::ProcessPendingTextureUploads;
    SetGpuResourceReload(kGpuResourceTextures, &ReloadEveryTexture);
}

void CleanupTextureClass()
{
    SetGpuResourceReload(kGpuResourceTextures, nullptr);
    GetLoadingServiceHooks().processPendingTextureUploads = nullptr;
    DestroyPendingTextureUploads();
    TextureIdRegistry::Destroy();
    ResetTextureGlobals();
}

// Render textures drop their surfaces when the context is lost (they are made again on next
// use); the engine's pool services come with the class.
void ReleaseEveryRenderTexture() { RenderTexture::ReleaseAll(); }

void InitializeRenderTextureClass()
{
    SetGpuResourceReload(kGpuResourceRenderTextures, &ReleaseEveryRenderTexture);
    InstallTempRenderTexturePoolServices();
}

void CleanupRenderTextureClass() { SetGpuResourceReload(kGpuResourceRenderTextures, nullptr); }

// The engine's own textures come up with the graphics; when the graphics stop their objects have
// been unloaded with every other object, so only the table that named them is left to forget.
void PrepareRenderingResources() { InitBuiltinTextures(); }
void ReleaseRenderingResources()
{
    ResetBuiltinTextureTable();
    ReleaseSkyboxBuffers();
}
} // namespace

void InstallRenderingResourceServices()
{
    EngineServices& engine = GetEngineServices();
    engine.prepareGraphicsResources = &PrepareRenderingResources;
    engine.releaseGraphicsResources = &ReleaseRenderingResources;
    engine.warmUpPreloadedShaders = &WarmUpPreloadedShadersAtStart;
}

void PublishRenderingClasses()
{
    PublishGraphicsSettingsClass();
    PublishQualitySettingsClass();
    PublishRenderSettingsClass();
    PublishClassCallbacks(kClassID_Texture, nullptr, sizeof(Texture), &InitializeTextureClass, nullptr,
                          &CleanupTextureClass);
    PublishClassCallbacks(kClassID_Texture2D, &ProduceObject<Texture2D>, sizeof(Texture2D), nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_Cubemap, &ProduceObject<Cubemap>, sizeof(Cubemap), nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_Texture3D, &ProduceObject<Texture3D>, sizeof(Texture3D), nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_RenderTexture, &ProduceObject<RenderTexture>, sizeof(RenderTexture),
                          &InitializeRenderTextureClass, nullptr, &CleanupRenderTextureClass);
    PublishShaderClass();
    PublishMaterialClass();
    PublishMeshClass();
    PublishCameraClass();
    Renderer::PublishClass();
    PublishMeshFilterClass();
    PublishMeshRendererClass();
    PublishSpriteClass();
    PublishSpriteRendererClass();
    InstallSkinningPass();
    InstallRenderTargetLinks();
    InstallCameraRenderSteps();
    InstallMeshBatchSubmission();
    InstallRenderingResourceServices();
    InstallScreenCursorServices();
    InitTreeWindStatics();
    InitTreeBillboardStatics();
}
