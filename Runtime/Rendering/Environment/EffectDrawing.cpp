/*
 * Gives the screen effects one drawing path: a caller gets a material through an id it keeps,
 * fills a chunk with vertices in the layout declared here, and draws it with pass 0. The material
 * is resolved from the id on each request, so no caller has to hold a pointer. The one state kept
 * here is the set of shader names already reported missing.
 */
#include "Runtime/Rendering/Environment/EffectDrawing.h"

#include "Runtime/Device/Geometry/DynamicVBO.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Geometry/VertexData.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Services/Logging/Logging.h"

#include <set>
#include <string>

namespace
{
constexpr int kInternalHideFlags = 61;

// One error per missing shader: a missing internal asset would otherwise only show as nothing drawn.
std::set<std::string>& ReportedShaders()
{
    static std::set<std::string> reported;
    return reported;
}
} // namespace

VertexChannelLayout EffectVertexLayout()
{
    // The offsets must match EffectVertex: position in bytes 0 to 11, packed colour in 12 to 15,
    // texture coordinates in 16 to 23.
    VertexChannelLayout layout = {};
    layout.channels[kVertexChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kVertexChannelColor] = {0, 12, kChannelFormatColor, 4};
    layout.channels[kVertexChannelTexCoord0] = {0, 16, kChannelFormatFloat, 2};
    return layout;
}

Material* InternalShaderMaterial(InstanceID& cache, const char* shaderName)
{
    if (Material* material = PPtr<Material>(cache))
        return material;
    // The id no longer resolves, so it is cleared first; a failure below then leaves 0 and the
    // next call tries again.
    cache = 0;
    ScriptMapper* mapper = ScriptMapperInstance();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
    {
        if (ReportedShaders().insert(shaderName).second)
            OLVEX_ERROR("The internal shader \"%s\" is missing; what it draws is skipped", shaderName);
        return nullptr;
    }
    Material* material = Material::CreateWithShader(shader, kInternalHideFlags);
    cache = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void ReleaseInternalShaderMaterial(InstanceID& cache)
{
    if (Material* material = PPtr<Material>(cache))
        DestroyObjectNow(material);
    cache = 0;
}

const ChannelBindingMask* SetEffectPass(Material& material)
{
    const Shader* shader = material.ShaderOrDefault();
    // Subshader 0 is used when there is no shader or it has no runtime shader.
    const int subShader =
        shader != nullptr && shader->GetRuntimeShader() != nullptr ? shader->GetRuntimeShader()->activeSubShader : 0;
    return material.SetPassByIndex(0, GetGlobalShaderState(), subShader);
}

bool DrawEffectChunk(GfxDevice& device, DynamicVBO& vbo, DynamicVBOChunk& chunk, Material& material)
{
    // The pass is set up before the draw because DrawChunk needs the channel mask it returns.
    const ChannelBindingMask* channels = SetEffectPass(material);
    if (channels == nullptr)
        return false;
    vbo.DrawChunk(&chunk, *channels, device.FetchVertexDeclaration(EffectVertexLayout()));
    return true;
}

PackedColor32 PackedGammaToLinear(PackedColor32 colour)
{
    // Alpha is only scaled to 0..1, never converted, so packing restores it.
    ColorRGBA c(GammaToLinearSpace(colour.r / 255.0f), GammaToLinearSpace(colour.g / 255.0f),
                GammaToLinearSpace(colour.b / 255.0f), colour.a / 255.0f);
    PackedColor32 out;
    ColorRGBA::ToPacked32(&out, &c);
    return out;
}
