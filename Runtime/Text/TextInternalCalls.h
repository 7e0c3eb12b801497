#pragma once
// The natives of the managed font, GUI text, GUI texture and text-generator API (Runtime/EngineAPI/GUI/TextApi.h), registered under
// "OlvexEngine.Font::" + the name, and the engine's side of the texture-rebuilt event: a dynamic
// font whose atlas an outermost request rebuilt calls the managed
// Font.InvokeTextureRebuilt_Internal with its wrapper (fonts without one raise nothing).
//
// Characters arrive as 16-bit units, strings as the address of the reference, booleans return as
// bool. Threads: main thread. Failures: a null or destroyed `this` raises NullReferenceException.

#include <cstdint>

namespace rt
{
class Object;
class ArrayBase;
class String;
} // namespace rt
namespace OlvexEngine
{
struct CharacterInfo;
}

// Registers the natives and installs the texture-rebuilt raiser.
void RegisterTextInternalCalls();

// The natives, callable directly by tests.
namespace TextNatives
{
rt::ArrayBase* GetOSInstalledFontNames();
void CreateFont(rt::Object* wrapper, rt::String* const* name);
void CreateDynamicFont(rt::Object* wrapper, rt::ArrayBase* names, int32_t size);
bool HasCharacter(rt::Object* self, uint16_t character);
rt::ArrayBase* GetFontNames(rt::Object* self);
void SetFontNames(rt::Object* self, rt::ArrayBase* names);
rt::ArrayBase* GetCharacterInfos(rt::Object* self);
void SetCharacterInfos(rt::Object* self, rt::ArrayBase* records);
void RequestCharactersInTexture(rt::Object* self, rt::String* const* characters, int32_t size, int32_t style);
bool GetCharacterInfo(rt::Object* self, uint16_t character, OlvexEngine::CharacterInfo* out, int32_t size,
                      int32_t style);
bool GetDynamic(rt::Object* self);
int32_t GetAscent(rt::Object* self);
int32_t GetLineHeight(rt::Object* self);
int32_t GetFontSize(rt::Object* self);
rt::Object* GetGUITextMaterial(rt::Object* self);
void GeneratorInit(rt::Object* self);
void GeneratorDispose(rt::Object* self);
} // namespace TextNatives
