/*
 * Ties the shader and material wrappers to their natives through one table of rows, expanded here
 * into keys. Objects cross as plain rt::Object*, and strings cross as a pointer to a string
 * pointer, so a native has to dereference once to reach the rt::String. Properties are addressed
 * by int32_t id for colours and textures, but by string for texture offset and scale.
 */
#pragma once
// The internal calls behind Shader and Material (MaterialApi.cpp): one row each, with the wrapper's
// signature text and the native's type. MaterialApi.cpp makes its slots from the rows and every
// native registers against its row's key (namespace material_calls), so a native of another type
// than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/Scripting/InternalCalls.h"

// Since shaders, materials and textures are all rt::Object* here, CreateWithShader,
// CreateWithMaterial, SetShader and CopyProperties share the type void(rt::Object*, rt::Object*).
// Swapping two of their natives would still compile, so match them by name. Colour is passed by
// pointer when set but returned by value when read.
#define OLVEX_MATERIAL_CALLS(X)                                                                                   \
    X(MaterialFind, "OlvexEngine.Shader::Find(System.String)", rt::Object*(rt::String* const*))                   \
    X(PropertyToID, "OlvexEngine.Shader::PropertyToID(System.String)", int32_t(rt::String* const*))               \
    X(CreateWithShader, "OlvexEngine.Material::Internal_CreateWithShader(OlvexEngine.Material,OlvexEngine.Shader)", void(rt::Object*, rt::Object*)) \
    X(CreateWithMaterial, "OlvexEngine.Material::Internal_CreateWithMaterial(OlvexEngine.Material,OlvexEngine.Material)", void(rt::Object*, rt::Object*)) \
    X(GetShader, "OlvexEngine.Material::get_shader()", rt::Object*(rt::Object*))                                  \
    X(SetShader, "OlvexEngine.Material::set_shader(OlvexEngine.Shader)", void(rt::Object*, rt::Object*))          \
    X(MaterialSetColor, "OlvexEngine.Material::INTERNAL_CALL_SetColor(OlvexEngine.Material,System.Int32,OlvexEngine.Color&)", void(rt::Object*, int32_t, OlvexEngine::Color*)) \
    X(MaterialGetColor, "OlvexEngine.Material::GetColor(System.Int32)", OlvexEngine::Color(rt::Object*, int32_t)) \
    X(SetTexture, "OlvexEngine.Material::SetTexture(System.Int32,OlvexEngine.Texture)", void(rt::Object*, int32_t, rt::Object*)) \
    X(MaterialGetTexture, "OlvexEngine.Material::GetTexture(System.Int32)", rt::Object*(rt::Object*, int32_t))    \
    X(SetTextureOffset, "OlvexEngine.Material::INTERNAL_CALL_SetTextureOffset(OlvexEngine.Material,System.String,OlvexEngine.Vector2&)", void(rt::Object*, rt::String* const*, OlvexEngine::Vector2*)) \
    X(SetTextureScale, "OlvexEngine.Material::INTERNAL_CALL_SetTextureScale(OlvexEngine.Material,System.String,OlvexEngine.Vector2&)", void(rt::Object*, rt::String* const*, OlvexEngine::Vector2*)) \
    X(GetRenderQueue, "OlvexEngine.Material::get_renderQueue()", int32_t(rt::Object*))                            \
    X(SetRenderQueue, "OlvexEngine.Material::set_renderQueue(System.Int32)", void(rt::Object*, int32_t))          \
    X(CopyProperties, "OlvexEngine.Material::CopyPropertiesFromMaterial(OlvexEngine.Material)", void(rt::Object*, rt::Object*)) \
    X(EnableKeyword, "OlvexEngine.Material::EnableKeyword(System.String)", void(rt::Object*, rt::String* const*)) \
    X(GetKeywords, "OlvexEngine.Material::get_shaderKeywords()", rt::Object*(rt::Object*))

namespace material_calls
{
// The key macro sees the rows in table order, and the namespace keeps short names such as
// GetShader out of the global scope.
OLVEX_MATERIAL_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
