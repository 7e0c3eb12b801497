// The shader system behind the variant warm-up: a shader's description is read from its runtime
// model (the passes it can actually draw, after use-passes were expanded and what the device
// cannot run was removed), so the warm-up's subshader and pass indices are the runtime model's
// own and need no mapping back to the parsed text. A pass applies with the shader's default
// values, as a material that changed nothing would.
#include "Runtime/Device/Geometry/MeshVertexFormat.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderVariantWarmUp.h"

namespace
{
class ShaderSystemWarmUp final : public ShaderWarmUpServices
{
public:
    const ParsedShaderDescription* FindParsedShader(InstanceID id) override
    {
        const Tintlore::RuntimeShader* runtime = RuntimeOf(id);
        if (runtime == nullptr)
            return nullptr;
        m_Description.subShaders.clear();
        for (const Tintlore::SubShader* sub : runtime->subShaders)
        {
            ParsedSubShader& described = m_Description.subShaders.emplace_back();
            described.lod = sub->lod;
            for (const Tintlore::Pass* pass : sub->passes)
                described.passes.push_back(ParsedShaderPass{
                    pass->lightMode, pass->kind == Tintlore::kPassNormal ? kShaderPassNormal : kShaderPassGrab});
        }
        return &m_Description;
    }

    int ShaderLodLimit() override { return Tintlore::GetGlobalMaximumShaderLOD(); }

    ShaderKeywordSet& GlobalShaderKeywordSet() override
    {
        GlobalShaderState* state = GetGlobalShaderState();
        return state != nullptr ? state->keywords : m_DetachedKeywords;
    }

    bool ApplyPass(InstanceID id, int subShader, int passIndex, uint32_t* channelMask) override
    {
        Shader* shader = nullptr;
        Tintlore::RuntimeShader* runtime = RuntimeOf(id, &shader);
        if (runtime == nullptr || subShader < 0 || subShader >= static_cast<int>(runtime->subShaders.size()))
            return false;
        Tintlore::SubShader& sub = *runtime->subShaders[static_cast<size_t>(subShader)];
        if (passIndex < 0 || passIndex >= sub.PassCount())
            return false;
        const GlobalShaderState* globals = GetGlobalShaderState();
        const Tintlore::PropertySheet* defaults = runtime->defaultProperties;
        const int32_t key = static_cast<int32_t>(Tintlore::PropertyValuesHash(
            runtime->stateProperties.data(), runtime->stateProperties.size(), defaults, globals));
        runtime->PrepareStateObjects(key, defaults, globals);
        const ChannelBindingMask* channels = sub.passes[static_cast<size_t>(passIndex)]->Apply(key, defaults, globals, shader);
        if (channels == nullptr)
            return false;
        *channelMask = channels->channelMask;
        return true;
    }

    VertexDeclaration* GetVertexDeclaration(uint32_t channelMask) override
    {
        MeshVertexFormat* format = MeshVertexFormatManager::Instance().GetFormatForMask(channelMask);
        return format != nullptr ? format->GetVertexDeclaration(channelMask) : nullptr;
    }

private:
    // The shader's own runtime model; null for a dead reference or one drawing with the error
    // shader's model (nothing of its own to warm).
    static Tintlore::RuntimeShader* RuntimeOf(InstanceID id, Shader** shaderOut = nullptr)
    {
        Shader* shader = PPtr<Shader>(id);
        Tintlore::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime == Tintlore::GetDefaultRuntimeShader())
            return nullptr;
        if (shaderOut != nullptr)
            *shaderOut = shader;
        return runtime;
    }

    ParsedShaderDescription m_Description;
    ShaderKeywordSet m_DetachedKeywords;
};

ShaderSystemWarmUp s_WarmUp;
} // namespace

void InstallShaderWarmUpServices() { SetShaderWarmUpServices(&s_WarmUp); }

void UninstallShaderWarmUpServices()
{
    if (GetShaderWarmUpServices() == &s_WarmUp)
        SetShaderWarmUpServices(nullptr);
}
