#pragma once
// The managed shader and material API: Shader (Find by name, property ids) and Material
// (creation from a shader or a material, shader, colours, vectors and textures by name or id,
// texture offsets and scales by name, render queue, property copies, keywords). Members are extern
// wrappers of the internal calls (the natives live in Runtime/Rendering) or forward to another
// member with a fixed property name or with the name turned into an id first.
//
// Threads: the main thread. Failures: a destroyed receiver or a missing required argument raises
// NullReferenceException from the native; copying from a null material is logged by the native.

#include "Platform/Ravlet/Array.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

#include <cstdint>

namespace OlvexEngine
{
class Shader : public Object
{
    OLX_CLASS(Shader, Object)
public:
    // The shader registered under the name, or null.
    static rt::Ref<Shader> Find(rt::Ref<rt::String> name);
    static int32_t PropertyToID(rt::Ref<rt::String> name);
};

class Material : public Object
{
    OLX_CLASS(Material, Object)
public:
    // The property names the shortcuts use.
    static constexpr const char* kMainColor = "_Color";
    static constexpr const char* kMainTexture = "_MainTex";

    void ctor(rt::Ref<Shader> shader);
    void ctor(rt::Ref<Material> source);
    static rt::Ref<Material> New(rt::Ref<Shader> shader);
    static rt::Ref<Material> New(rt::Ref<Material> source);
    static void Internal_CreateWithShader(rt::Ref<Material> self, rt::Ref<Shader> shader);
    static void Internal_CreateWithMaterial(rt::Ref<Material> self, rt::Ref<Material> source);

    rt::Ref<Shader> get_shader();
    void set_shader(rt::Ref<Shader> value);
    Color get_color();
    void set_color(Color value);
    rt::Ref<Texture> get_mainTexture();
    void set_mainTexture(rt::Ref<Texture> value);
    void set_mainTextureOffset(Vector2 value);
    void set_mainTextureScale(Vector2 value);

    void SetColor(rt::Ref<rt::String> name, Color value) { SetColor(Shader::PropertyToID(name), value); }
    void SetColor(int32_t nameID, Color value);
    void SetVector(rt::Ref<rt::String> name, Vector4 value) { SetColor(name, Color(value.x, value.y, value.z, value.w)); }
    void SetVector(int32_t nameID, Vector4 value) { SetColor(nameID, Color(value.x, value.y, value.z, value.w)); }
    Color GetColor(rt::Ref<rt::String> name) { return GetColor(Shader::PropertyToID(name)); }
    Color GetColor(int32_t nameID);
    void SetTexture(rt::Ref<rt::String> name, rt::Ref<Texture> value) { SetTexture(Shader::PropertyToID(name), value); }
    void SetTexture(int32_t nameID, rt::Ref<Texture> value);
    rt::Ref<Texture> GetTexture(rt::Ref<rt::String> name) { return GetTexture(Shader::PropertyToID(name)); }
    rt::Ref<Texture> GetTexture(int32_t nameID);
    void SetTextureOffset(rt::Ref<rt::String> name, Vector2 offset);
    void SetTextureScale(rt::Ref<rt::String> name, Vector2 scale);

    int32_t get_renderQueue();
    void set_renderQueue(int32_t value);
    void CopyPropertiesFromMaterial(rt::Ref<Material> source);
    void EnableKeyword(rt::Ref<rt::String> keyword);
    rt::Ref<rt::Array<rt::Ref<rt::String>>> get_shaderKeywords();
};
} // namespace OlvexEngine
