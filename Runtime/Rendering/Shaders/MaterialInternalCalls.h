#pragma once
// The natives of the managed Shader and Material classes (Runtime/EngineAPI/Rendering/MaterialApi.h),
// registered by RegisterMaterialInternalCalls from the shell's list of families.
//
// Conventions of Runtime/EngineAPI/Objects/EngineObjectCalls.h: `this` and required objects raise
// NullReferenceException when null or destroyed; optional ones read as null; strings arrive as
// the address of the reference.
// Threads: main thread. Failures: CopyPropertiesFromMaterial with a null or destroyed source
// logs "Trying to copy properties from null material." and changes nothing.

#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

namespace rt
{
class Object;
class String;
} // namespace rt

void RegisterMaterialInternalCalls();

// The natives, callable directly by tests.
namespace MaterialNatives
{
using Strings = rt::String* const*;
rt::Object* ShaderFind(Strings name);
int32_t ShaderPropertyToID(Strings name);
void CreateWithShader(rt::Object* wrapper, rt::Object* shader);
void CreateWithMaterial(rt::Object* wrapper, rt::Object* source);
rt::Object* GetShader(rt::Object* self);
void SetShader(rt::Object* self, rt::Object* shader);
void SetColor(rt::Object* self, int32_t name, OlvexEngine::Color* color);
OlvexEngine::Color GetColor(rt::Object* self, int32_t name);
void SetTexture(rt::Object* self, int32_t name, rt::Object* texture);
rt::Object* GetTexture(rt::Object* self, int32_t name);
void SetTextureOffset(rt::Object* self, Strings name, OlvexEngine::Vector2* offset);
void SetTextureScale(rt::Object* self, Strings name, OlvexEngine::Vector2* scale);
int32_t GetRenderQueue(rt::Object* self);
void SetRenderQueue(rt::Object* self, int32_t queue);
void CopyPropertiesFromMaterial(rt::Object* self, rt::Object* source);
void EnableKeyword(rt::Object* self, Strings keyword);
rt::Object* GetShaderKeywords(rt::Object* self);
} // namespace MaterialNatives
