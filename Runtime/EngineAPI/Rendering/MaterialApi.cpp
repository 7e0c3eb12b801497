/*
 * Implements shader lookup and material access as thin forwards to the natives, converting managed
 * strings and references to the raw forms they take. The header's overloads by property name turn
 * the name into an id with Shader::PropertyToID and then share the id overloads here, while
 * texture offset and scale send the name itself. The main colour and main texture shortcuts use
 * ids cached in function-local statics. Managed objects returned by the natives go through
 * rt::CastObject before they are wrapped in a Ref.
 */
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"

#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Calls/MaterialCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
OLVEX_MATERIAL_CALLS(OLVEX_INTERNAL_CALL_SLOT)

// Natives take managed strings as the address of the reference.
rt::String* const* StringRef(const rt::Ref<rt::String>& text)
{
    // This works only while a Ref is laid out as a single object pointer. The result points at the
    // caller's Ref, not at the string, so it must not be kept beyond that Ref's lifetime; the
    // callers here use it within one native call.
    return reinterpret_cast<rt::String* const*>(&text);
}

rt::Ref<rt::String> Literal(const char* text)
{
    return rt::Ref<rt::String>(rt::NewStringUtf8(text));
}

// A property name keeps its ID for the life of the process, so the main texture's and colour's are
// asked for once instead of through a new managed string at every call (the panels read the main
// texture of every draw call they rebuild). Not kept while the name table is down (-1).
int32_t PropertyIDOnce(int32_t& id, const char* name)
{
    // Starting from -1, a lookup that yields 7 is stored and later calls skip it. A lookup that
    // yields -1 leaves id negative, so the next call asks again. Zero counts as a valid id.
    if (id < 0)
        id = Shader::PropertyToID(Literal(name));
    return id;
}
int32_t MainTextureID()
{
    // Each shortcut needs its own static, because PropertyIDOnce writes the id back through the
    // reference.
    static int32_t id = -1;
    return PropertyIDOnce(id, Material::kMainTexture);
}
int32_t MainColorID()
{
    static int32_t id = -1;
    return PropertyIDOnce(id, Material::kMainColor);
}
} // namespace

rt::Ref<Shader> Shader::Find(rt::Ref<rt::String> name)
{
    return rt::Ref<Shader>(rt::CastObject<Shader>(s_MaterialFind(StringRef(name))));
}

int32_t Shader::PropertyToID(rt::Ref<rt::String> name)
{
    return s_PropertyToID(StringRef(name));
}

void Material::ctor(rt::Ref<Shader> shader)
{
    Internal_CreateWithShader(rt::Ref<Material>(this), shader);
}

void Material::ctor(rt::Ref<Material> source)
{
    Internal_CreateWithMaterial(rt::Ref<Material>(this), source);
}

rt::Ref<Material> Material::New(rt::Ref<Shader> shader)
{
    // The argument's static type picks the constructor, so a Ref to a shader and a Ref to a
    // material end in different natives.
    rt::Ref<Material> created = rt::New<Material>(shader);
    return created;
}

rt::Ref<Material> Material::New(rt::Ref<Material> source)
{
    rt::Ref<Material> created = rt::New<Material>(source);
    return created;
}

void Material::Internal_CreateWithShader(rt::Ref<Material> self, rt::Ref<Shader> shader)
{
    s_CreateWithShader(self.get(), shader.get());
}

void Material::Internal_CreateWithMaterial(rt::Ref<Material> self, rt::Ref<Material> source)
{
    s_CreateWithMaterial(self.get(), source.get());
}

rt::Ref<Shader> Material::get_shader()
{
    return rt::Ref<Shader>(rt::CastObject<Shader>(s_GetShader(this)));
}

void Material::set_shader(rt::Ref<Shader> value)
{
    s_SetShader(this, value.get());
}

Color Material::get_color()
{
    return GetColor(MainColorID());
}

void Material::set_color(Color value)
{
    SetColor(MainColorID(), value);
}

rt::Ref<Texture> Material::get_mainTexture()
{
    return GetTexture(MainTextureID());
}

void Material::set_mainTexture(rt::Ref<Texture> value)
{
    SetTexture(MainTextureID(), value);
}

void Material::SetTexture(int32_t nameID, rt::Ref<Texture> value)
{
    s_SetTexture(this, nameID, value.get());
}

rt::Ref<Texture> Material::GetTexture(int32_t nameID)
{
    return rt::Ref<Texture>(rt::CastObject<Texture>(s_MaterialGetTexture(this, nameID)));
}

void Material::set_mainTextureOffset(Vector2 value)
{
    // The native behind SetTextureOffset takes a name, not an id, so the cached id cannot be used
    // and a managed string is made at each call. The callee's by-value parameter keeps it
    // referenced until the native returns.
    SetTextureOffset(Literal(kMainTexture), value);
}

void Material::set_mainTextureScale(Vector2 value)
{
    SetTextureScale(Literal(kMainTexture), value);
}

void Material::SetColor(int32_t nameID, Color value)
{
    // SetVector in the header ends here too: a vector (1, 2, 3, 4) arrives as a Color constructed
    // from 1, 2, 3 and 4 in that order.
    s_MaterialSetColor(this, nameID, &value);
}

Color Material::GetColor(int32_t nameID)
{
    return s_MaterialGetColor(this, nameID);
}

void Material::SetTextureOffset(rt::Ref<rt::String> name, Vector2 offset)
{
    s_SetTextureOffset(this, StringRef(name), &offset);
}

void Material::SetTextureScale(rt::Ref<rt::String> name, Vector2 scale)
{
    s_SetTextureScale(this, StringRef(name), &scale);
}

int32_t Material::get_renderQueue()
{
    return s_GetRenderQueue(this);
}

void Material::set_renderQueue(int32_t value)
{
    s_SetRenderQueue(this, value);
}

void Material::CopyPropertiesFromMaterial(rt::Ref<Material> source)
{
    s_CopyProperties(this, source.get());
}

void Material::EnableKeyword(rt::Ref<rt::String> keyword)
{
    s_EnableKeyword(this, StringRef(keyword));
}

rt::Ref<rt::Array<rt::Ref<rt::String>>> Material::get_shaderKeywords()
{
    return rt::Ref<rt::Array<rt::Ref<rt::String>>>(
        rt::CastObject<rt::Array<rt::Ref<rt::String>>>(s_GetKeywords(this)));
}
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(Shader, "Shader", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("Find", &Shader::Find);
    c.method("PropertyToID", &Shader::PropertyToID);
}

OLX_REGISTER_NAMED(Material, "Material", "OlvexEngine", rt::kEngineImageName)
{
    // Both constructors share the name ctor, so rt::overload states which signature is meant; a
    // bare &Material::ctor would be ambiguous.
    c.ctor(rt::overload<void(rt::Ref<Shader>)>(&Material::ctor));
    c.ctor(rt::overload<void(rt::Ref<Material>)>(&Material::ctor));
    c.property("shader", &Material::get_shader, &Material::set_shader);
    c.property("color", &Material::get_color, &Material::set_color);
    c.property("mainTexture", &Material::get_mainTexture, &Material::set_mainTexture);
    c.property("renderQueue", &Material::get_renderQueue, &Material::set_renderQueue);
    c.property("shaderKeywords", &Material::get_shaderKeywords);
    // The name and id forms share one managed name and differ only in parameter types. The name
    // forms are the header's inline members, which look the id up first.
    c.method("SetColor", rt::overload<void(rt::Ref<rt::String>, Color)>(&Material::SetColor));
    c.method("SetColor", rt::overload<void(int32_t, Color)>(&Material::SetColor));
    c.method("SetVector", rt::overload<void(rt::Ref<rt::String>, Vector4)>(&Material::SetVector));
    c.method("SetVector", rt::overload<void(int32_t, Vector4)>(&Material::SetVector));
    c.method("GetColor", rt::overload<Color(rt::Ref<rt::String>)>(&Material::GetColor));
    c.method("GetColor", rt::overload<Color(int32_t)>(&Material::GetColor));
    c.method("SetTexture", rt::overload<void(rt::Ref<rt::String>, rt::Ref<Texture>)>(&Material::SetTexture));
    c.method("SetTexture", rt::overload<void(int32_t, rt::Ref<Texture>)>(&Material::SetTexture));
    c.method("GetTexture", rt::overload<rt::Ref<Texture>(rt::Ref<rt::String>)>(&Material::GetTexture));
    c.method("GetTexture", rt::overload<rt::Ref<Texture>(int32_t)>(&Material::GetTexture));
    c.method("SetTextureOffset", &Material::SetTextureOffset);
    c.method("SetTextureScale", &Material::SetTextureScale);
    // These are registered as plain methods because Material has setters for them but no getters.
    c.method("set_mainTextureOffset", &Material::set_mainTextureOffset);
    c.method("set_mainTextureScale", &Material::set_mainTextureScale);
    c.method("CopyPropertiesFromMaterial", &Material::CopyPropertiesFromMaterial);
    c.method("EnableKeyword", &Material::EnableKeyword);
}
