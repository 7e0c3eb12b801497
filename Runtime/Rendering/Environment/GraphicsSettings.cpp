/*
 * Gives access to the graphics settings object, keeps hidden materials in step with the configured
 * built-in shaders, and warms up the preloaded shader variants. Materials are created and changed
 * through a table of hooks, so this code needs no material type. Publishing the class also ties
 * the camera registry's creation and destruction to the class callbacks.
 */
#include "Runtime/Rendering/Environment/GraphicsSettings.h"

#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"

namespace
{
// Starts with null hooks, so each one is tested before it is called.
BuiltinMaterialHooks s_MaterialHooks{};

// Counts the passes of the active subshader; -1 means there is none, which fails a requirement of
// 0 or more passes.
int ActivePassCount(const Shader& shader)
{
    const Tintlore::RuntimeShader* runtime = shader.GetRuntimeShader();
    if (runtime == nullptr || runtime->subShaders.empty())
        return -1;
    const int active = runtime->activeSubShader;
    if (active < 0 || active >= static_cast<int>(runtime->subShaders.size()))
        return -1;
    return runtime->subShaders[active]->PassCount();
}

void PostInitializeGraphicsSettingsClass() { CameraRegistry::Create(); }
void CleanupGraphicsSettingsClass() { CameraRegistry::Destroy(); }
} // namespace

BuiltinMaterialHooks& GetBuiltinMaterialHooks() { return s_MaterialHooks; }

OLVEX_IMPLEMENT_SERIALIZE(GraphicsSettings)

void GraphicsSettings::ResetToDefaults()
{
    m_Deferred.m_Mode = m_DeferredReflections.m_Mode = m_LegacyDeferred.m_Mode = 1;
}

GraphicsSettings* GetGraphicsSettings()
{
    return DynamicObjectCast<GraphicsSettings>(GetGameManagerAt(GraphicsSettings::kSlot));
}

bool GraphicsSettingsExists() { return GetGraphicsSettings() != nullptr; }

// Whenever the configured shader cannot be used, the answer is the material already cached, which
// may be null, with its shader unchanged.
Object* EnsureBuiltinShaderMaterial(const BuiltinShaderSettings& setting, InstanceID& cachedMaterial,
                                    int requiredPasses)
{
    Object* cached = FindLoadedObject(cachedMaterial);
    Shader* shader = setting.m_Shader;
    if (shader == nullptr)
        return cached;
    const int passes = ActivePassCount(*shader);
    if (passes < requiredPasses)
    {
        OLVEX_ERROR_OBJECT(shader->GetInstanceID(), "This custom render path shader needs to have at least %i passes.",
                           requiredPasses);
        return cached;
    }
    if (cached == nullptr)
    {
        cached = s_MaterialHooks.createHidden != nullptr ? s_MaterialHooks.createHidden(*shader) : nullptr;
        // A failed creation stores 0, so the next call tries again.
        cachedMaterial = cached != nullptr ? cached->GetInstanceID() : 0;
    }
    else if (s_MaterialHooks.shaderOf != nullptr && s_MaterialHooks.shaderOf(*cached) != shader &&
             s_MaterialHooks.setShader != nullptr)
        s_MaterialHooks.setShader(*cached, *shader);
    return cached;
}

void WarmUpPreloadedShaders(const GraphicsSettings& settings)
{
    // Resolving may load a collection from its file; the settings' list is not changed by it.
    for (const PPtr<ShaderVariantCollection>& reference : settings.m_PreloadedShaders)
        if (ShaderVariantCollection* collection = reference)
            collection->WarmUp();
}

void WarmUpPreloadedShadersAtStart()
{
    // Without a settings object nothing is warmed up.
    if (const GraphicsSettings* settings = GetGraphicsSettings())
        WarmUpPreloadedShaders(*settings);
}

void PublishGraphicsSettingsClass()
{
    PublishClassCallbacks(kClassID_GraphicsSettings, &ProduceObject<GraphicsSettings>, sizeof(GraphicsSettings), nullptr,
                          &PostInitializeGraphicsSettingsClass, &CleanupGraphicsSettingsClass);
    PublishShaderVariantCollectionClass();
}
