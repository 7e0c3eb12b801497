#include "Runtime/Rendering/Textures/TextureEnv.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Services/Logging/Logging.h"

#include <cmath>
#include <cstring>

namespace Tintlore
{
namespace
{
DefaultTextureSource g_DefaultTextures = nullptr;

// The stand-in for an unassigned texture: a built-in texture of the device, else the global
// sheet's texture of that name.
TextureID SubstituteTexture(int32_t name)
{
    if (name == -1)
        return 0;
    if ((static_cast<uint32_t>(name) & kBuiltinKindMask) != 0)
    {
        const int position = static_cast<int>(static_cast<uint32_t>(name) & ~kBuiltinKindMask);
        if (!HasGfxDevice() || position >= kBuiltinTextureCount)
            return 0;
        return CurrentGfxDevice().GetBuiltinParamValues().textures[position].textureID;
    }
    const PropertySheet* global = GlobalPropertySheet();
    const TextureEnv* record = global != nullptr ? global->FindTextureRecord(name) : nullptr;
    return record != nullptr ? record->textureID : 0;
}
} // namespace

void SetDefaultTextureSource(DefaultTextureSource source) { g_DefaultTextures = source; }

TextureEnv::TextureEnv(int newDimension, const char* defaultName)
    : dimension(static_cast<uint32_t>(newDimension)), declaredDimension(newDimension)
{
    if (defaultName != nullptr && defaultName[0] != '\0')
    {
        FastPropertyName property;
        property.Init(defaultName);
        defaultTextureName = property.index;
    }
}

TextureEnv::TextureEnv(const TextureEnv& other) : TextureEnv()
{
    *this = other;
    owner = nullptr;
    stOffset = -1;
}

void TextureEnv::SetTexture(TextureID id, int newDimension, const Texture* texture, int newStOffset)
{
    stOffset = newStOffset;
    assignedTexture = id;
    textureID = id != 0 ? id : SubstituteTexture(defaultTextureName);
    dimension = static_cast<uint32_t>(newDimension);
    uvScale[0] = uvScale[1] = 1.0f;
    if (texture != nullptr && declaredDimension != kTexDimAny && declaredDimension != texture->GetDimension())
        OLVEX_ERROR("Error assigning %s texture to %s texture property: Dimensions must match",
                    TextureDimensionName(texture->GetDimension()), TextureDimensionName(declaredDimension));
}

void TextureEnv::SetScale(float x, float y)
{
    const bool unit = std::fabs(x - 1.0f) <= 1e-6f && std::fabs(y - 1.0f) <= 1e-6f;
    scale[0] = unit ? 1.0f : x;
    scale[1] = unit ? 1.0f : y;
}

void TextureEnv::SetOffset(float x, float y)
{
    const bool zero = std::fabs(x) <= 1e-6f && std::fabs(y) <= 1e-6f;
    offset[0] = zero ? 0.0f : x;
    offset[1] = zero ? 0.0f : y;
}

void TextureEnv::SetScaleOffsetComponent(int index, float value)
{
    if (index == 0 || index == 1)
        scale[index] = value;
    else if (index == 2 || index == 3)
        offset[index - 2] = value;
}

void TextureEnv::SetUVScale(float x, float y)
{
    uvScale[0] = x;
    uvScale[1] = y;
    if (owner == nullptr)
        return;
    if (stOffset >= 0)
        owner->WriteScaleOffset(*this);
    if (owner->owner != nullptr)
        owner->owner->MarkPropertiesChanged();
}

void TextureEnv::SetTextureWithUVScale(TextureID id, float x, float y)
{
    textureID = id;
    uvScale[0] = x;
    uvScale[1] = y;
    stOffset = -1;
}

void TextureEnv::SetFromTexture(const Texture* texture, float* texelSizeOut, int texelSizeSlot, float* decodeOut,
                                int decodeSlot)
{
    if (texture == nullptr)
    {
        SetTexture(0, kTexDimNone, nullptr, -1);
        return;
    }
    SetTexture(texture->GetTextureId(), texture->GetDimension(), texture, -1);
    const float texelSize[4] = {texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                                static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight())};
    const Vector4f decode = TextureDecodeValues(texture->GetUsageMode(), texture->ColorSpaceForDevice() == 1);
    BuiltinParamValues* builtins = HasGfxDevice() ? &CurrentGfxDevice().GetBuiltinParamValues() : nullptr;
    const auto put = [builtins](const float value[4], float* out, int slot) {
        if (out != nullptr)
            std::memcpy(out, value, 16);
        if (builtins != nullptr && slot >= 0 && slot < kBuiltinVectorCount)
            std::memcpy(&builtins->vectors[slot].x, value, 16);
    };
    put(texelSize, texelSizeOut, texelSizeSlot);
    put(&decode.x, decodeOut, decodeSlot);
}

void TextureEnv::ScaleOffsetVector(float out[4]) const
{
    out[0] = scale[0] * uvScale[0];
    out[1] = scale[1] * uvScale[1];
    out[2] = offset[0];
    out[3] = offset[1];
}

void TextureEnv::MakeBinding(int textureIndex, int samplerIndex, TextureBindingRecord* out)
{
    if (textureID == 0)
    {
        textureID = g_DefaultTextures != nullptr ? g_DefaultTextures(declaredDimension) : 0;
        if (dimension == kTexDimNone || dimension == kTexDimAny)
            dimension = kTexDim2D;
    }
    *out = TextureBindingRecord{textureIndex, samplerIndex, textureID};
}
} // namespace Tintlore
