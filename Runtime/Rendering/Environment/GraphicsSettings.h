#pragma once
// GraphicsSettings: the global manager (slot 6) naming the shaders of the built-in deferred
// lighting passes, the always-included shaders and the shader-variant collections warmed up at
// graphics start-up. Its class callbacks also create and destroy the camera registry.
//
// Threads: main thread. Failures: a lighting shader with too few passes is reported and its
// pass keeps whatever material it had (possibly none, and the loop then skips the pass).

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderVariantWarmUp.h"

#include <vector>

struct BuiltinShaderSettings
{
    PPtr<Shader> m_Shader;
    int32_t m_Mode = 1;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

// What the settings need of materials; the material code installs it. Without it no cached
// material is ever made.
struct BuiltinMaterialHooks
{
    // A new material for the shader, hidden (hide flags 61); null on failure.
    Object* (*createHidden)(Shader& shader);
    // The material's shader (the error shader when it has none), and re-targeting it.
    Shader* (*shaderOf)(Object& material);
    void (*setShader)(Object& material, Shader& shader);
};
BuiltinMaterialHooks& GetBuiltinMaterialHooks();

class GraphicsSettings : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_GraphicsSettings;
    static constexpr int kSlot = 6;
    GraphicsSettings(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "GraphicsSettings"; }

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.SetVersion(4);
        transfer.Transfer(m_Deferred, "m_Deferred");
        transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
        transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
        transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
        transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    }
    // The three modes back to 1; shaders and lists stay.
    void ResetToDefaults() override;

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_LegacyDeferred;
    std::vector<PPtr<Shader>> m_AlwaysIncludedShaders;
    std::vector<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
};

GraphicsSettings* GetGraphicsSettings();
bool GraphicsSettingsExists();

// Keeps `cachedMaterial` (an instance id, 0 = none) on the setting's shader. A shader without a
// sub-shader or with fewer passes than required logs "This custom render path shader needs to
// have at least %i passes." and leaves the cached material as it was. Answers the material or null.
Object* EnsureBuiltinShaderMaterial(const BuiltinShaderSettings& setting, InstanceID& cachedMaterial,
                                    int requiredPasses);
// Warms every preloaded collection up, in order (each once per load); unresolved ones are skipped.
void WarmUpPreloadedShaders(const GraphicsSettings& settings);
// The graphics start-up's step once the global managers are loaded: the settings' warm-up when
// the manager exists.
void WarmUpPreloadedShadersAtStart();

// The class callbacks: post-initialise creates the camera registry, clean-up destroys it.
void PublishGraphicsSettingsClass();
