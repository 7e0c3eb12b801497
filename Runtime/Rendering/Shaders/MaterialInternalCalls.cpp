/*
 * Carries script calls on shaders and materials over to the native Material and script mapper. A
 * call turns its managed arguments into native objects, property indices or plain values, hands
 * them to one Material method, and wraps a returned object again for the script. No state is kept
 * here; whatever a call changes lives in the material or in the property name table. The table
 * near the end pairs call names with these functions, and scripts can reach them by name once
 * RegisterMaterialInternalCalls has run.
 */
#include "Runtime/Rendering/Shaders/MaterialInternalCalls.h"

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/EngineAPI/Calls/MaterialCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Logging/Logging.h"

namespace
{
// Returns a reference because it throws instead of yielding null, so the natives below use the
// result unchecked.
Material& Self(rt::Object* self)
{
    return NativeObjectOrThrow<Material>(self);
}

// The index returned here is the key that Material's saved maps and setters use. The temporary
// string lives until IndexOf returns, which keeps the c_str pointer valid for the call.
int32_t PropertyID(MaterialNatives::Strings name)
{
    return FastPropertyName::IndexOf(ManagedStringArg::ToStdString(name).c_str());
}

// The new material answers to the wrapper the script constructed.
void RegisterInternalCall(rt::Object* wrapper, Material* material)
{
    // With a null wrapper the binding is skipped, yet the material already made by the caller
    // remains.
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, material);
}
} // namespace

namespace MaterialNatives
{
rt::Object* ShaderFind(Strings name)
{
    const ScriptMapper* mapper = ScriptMapperInstance();
    // With no mapper the name is not looked up and a null shader goes on to ManagedWrapperOf.
    Shader* shader = mapper != nullptr ? mapper->FindShader(ManagedStringArg::ToStdString(name)) : nullptr;
    return ManagedWrapperOf(shader);
}

// Lets a script turn a name into an index once and pass that to SetColor or SetTexture, which take
// indices rather than text.
int32_t ShaderPropertyToID(Strings name)
{
    return PropertyID(name);
}

void CreateWithShader(rt::Object* wrapper, rt::Object* shader)
{
    // Resolved before the material is made, so a bad shader throws without leaving a new, unbound
    // material behind.
    Shader& required = NativeObjectOrThrow<Shader>(shader);
    RegisterInternalCall(wrapper, Material::CreateWithShader(&required, 0));
}

void CreateWithMaterial(rt::Object* wrapper, rt::Object* source)
{
    Material& required = NativeObjectOrThrow<Material>(source);
    RegisterInternalCall(wrapper, Material::CreateWithMaterial(&required, 0));
}

rt::Object* GetShader(rt::Object* self)
{
    // Goes through the fallback: after SetShader with null, a script reads back the error shader,
    // if one exists, and not null.
    return ManagedWrapperOf(Self(self).ShaderOrDefault());
}

void SetShader(rt::Object* self, rt::Object* shader)
{
    Self(self).SetShader(NativeObjectOrNull<Shader>(shader));
}

void SetColor(rt::Object* self, int32_t name, OlvexEngine::Color* color)
{
    // The colour is read through the pointer without a check, so direct callers must pass a valid
    // one.
    Self(self).SetColor(name, ColorRGBA(color->r, color->g, color->b, color->a));
}

OlvexEngine::Color GetColor(rt::Object* self, int32_t name)
{
    const ColorRGBA color = Self(self).GetColor(name);
    return OlvexEngine::Color(color.r, color.g, color.b, color.a);
}

void SetTexture(rt::Object* self, int32_t name, rt::Object* texture)
{
    Self(self).SetTexture(name, NativeObjectOrNull<Texture>(texture));
}

rt::Object* GetTexture(rt::Object* self, int32_t name)
{
    return ManagedWrapperOf(Self(self).GetTexture(name));
}

void SetTextureOffset(rt::Object* self, Strings name, OlvexEngine::Vector2* offset)
{
    // Self comes first so that a destroyed material throws before the name is looked up.
    Material& material = Self(self);
    material.SetTextureOffset(PropertyID(name), Vector2f(offset->x, offset->y));
}

void SetTextureScale(rt::Object* self, Strings name, OlvexEngine::Vector2* scale)
{
    Material& material = Self(self);
    material.SetTextureScale(PropertyID(name), Vector2f(scale->x, scale->y));
}

int32_t GetRenderQueue(rt::Object* self)
{
    return Self(self).RenderQueue();
}

void SetRenderQueue(rt::Object* self, int32_t queue)
{
    // The number is stored as given, with no range check; a new material's field starts at -1.
    Self(self).SetCustomRenderQueue(queue);
}

void CopyPropertiesFromMaterial(rt::Object* self, rt::Object* source)
{
    // The source is tested before self, so a null source logs and returns even when self is
    // destroyed too.
    Material* from = NativeObjectOrNull<Material>(source);
    if (from == nullptr)
    {
        OLVEX_ERROR("Trying to copy properties from null material.");
        return;
    }
    Self(self).CopyPropertiesFromMaterial(*from);
}

void EnableKeyword(rt::Object* self, Strings keyword)
{
    Self(self).EnableKeyword(ManagedStringArg::ToStdString(keyword));
}

rt::Object* GetShaderKeywords(rt::Object* self)
{
    std::vector<std::string> names;
    Self(self).GetShaderKeywords(names);
    // Sized after the names are collected: two keywords give a length of 2, none gives an empty
    // array rather than null.
    rt::Ref<rt::Array<rt::Ref<rt::String>>> array(rt::NewArray<rt::Ref<rt::String>>(static_cast<int32_t>(names.size())));
    for (size_t i = 0; i < names.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = rt::Ref<rt::String>(rt::NewStringUtf8(names[i].c_str()));
    return array.get();
}
} // namespace MaterialNatives

// One table of names and natives.
#define OLVEX_MATERIAL_INTERNAL_CALLS(X)                          \
    X(material_calls::MaterialFind, ShaderFind)                   \
    X(material_calls::PropertyToID, ShaderPropertyToID)           \
    X(material_calls::CreateWithShader, CreateWithShader)         \
    X(material_calls::CreateWithMaterial, CreateWithMaterial)     \
    X(material_calls::GetShader, GetShader)                       \
    X(material_calls::SetShader, SetShader)                       \
    X(material_calls::MaterialSetColor, SetColor)                 \
    X(material_calls::MaterialGetColor, GetColor)                 \
    X(material_calls::SetTexture, SetTexture)                     \
    X(material_calls::MaterialGetTexture, GetTexture)             \
    X(material_calls::SetTextureOffset, SetTextureOffset)         \
    X(material_calls::SetTextureScale, SetTextureScale)           \
    X(material_calls::GetRenderQueue, GetRenderQueue)             \
    X(material_calls::SetRenderQueue, SetRenderQueue)             \
    X(material_calls::CopyProperties, CopyPropertiesFromMaterial) \
    X(material_calls::EnableKeyword, EnableKeyword)               \
    X(material_calls::GetKeywords, GetShaderKeywords)

void RegisterMaterialInternalCalls()
{
// These two arguments, a name and a function pointer, select the registering overload from outside
// this file, not the local helper of the same name that binds a wrapper.
#define OLVEX_REGISTER_MATERIAL_CALL_(name, native) \
    RegisterInternalCall(name, &MaterialNatives::native);
    OLVEX_MATERIAL_INTERNAL_CALLS(OLVEX_REGISTER_MATERIAL_CALL_)
#undef OLVEX_REGISTER_MATERIAL_CALL_
}
