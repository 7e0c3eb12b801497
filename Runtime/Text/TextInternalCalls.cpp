#include "Runtime/Text/TextInternalCalls.h"

#include "Runtime/EngineAPI/EngineObjectCalls.h"
#include "Runtime/EngineAPI/TextApi.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"

#include <string>
#include <vector>

namespace
{
using ManagedNames = rt::Array<rt::Ref<rt::String>>;

rt::ArrayBase* NewNameArray(const std::vector<std::string>& names)
{
    ManagedNames* array = rt::NewArray<rt::Ref<rt::String>>(static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = rt::Ref<rt::String>(ScriptApi::NewStringUtf8(names[i].c_str()));
    return array;
}

std::vector<std::string> NamesOf(rt::ArrayBase* names)
{
    std::vector<std::string> out;
    if (names == nullptr)
        return out;
    ManagedNames* array = static_cast<ManagedNames*>(names);
    for (int32_t i = 0; i < array->Length(); ++i)
        out.push_back(ScriptApi::StringToUtf8((*array)[i].get()));
    return out;
}

std::vector<uint16_t> UnitsOf(rt::String* const* text)
{
    const rt::String* string = text != nullptr ? *text : nullptr;
    if (string == nullptr)
        return {};
    const char16_t* chars = string->Chars();
    return std::vector<uint16_t>(chars, chars + string->Length());
}

void AssignRect(OlvexEngine::Rect& to, const Rectf& from) { to = OlvexEngine::Rect(from.x, from.y, from.width, from.height); }
void AssignRect(Rectf& to, const OlvexEngine::Rect& from) { to = Rectf{from.x, from.y, from.width, from.height}; }

// The fields the engine's glyph record and the managed one share, in either direction.
template <class From, class To>
void CopyGlyph(const From& from, To& to)
{
    to.index = static_cast<decltype(to.index)>(from.index);
    AssignRect(to.uv, from.uv);
    AssignRect(to.vert, from.vert);
    to.width = from.width;
    to.size = from.size;
    to.style = from.style;
    to.flipped = from.flipped;
}

void RaiseManagedTextureRebuilt(Font* font)
{
    rt::Object* wrapper = font->GetManagedWrapper();
    if (wrapper == nullptr)
        return;
    ScriptingInvocation invocation(OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Font", "InvokeTextureRebuilt_Internal");
    if (invocation.method.IsNull())
        return;
    invocation.arguments.AddObject(wrapper);
    invocation.Invoke();
}
} // namespace

namespace TextNatives
{
rt::ArrayBase* GetOSInstalledFontNames() { return NewNameArray(::GetOSInstalledFontNames()); }

void CreateFont(rt::Object* wrapper, rt::String* const* name)
{
    Font* font = NewEngineObject<Font>(0, kMemFont);
    if (font == nullptr)
        return;
    if (!ManagedStringArg::IsNull(name))
        font->SetObjectName(ManagedStringArg::ToStdString(name).c_str());
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, font);
}

void CreateDynamicFont(rt::Object* wrapper, rt::ArrayBase* names, int32_t size)
{
    Font* font = ::CreateDynamicFont(NamesOf(names), size);
    if (font != nullptr && wrapper != nullptr)
        BindManagedWrapper(wrapper, font);
}

bool HasCharacter(rt::Object* self, uint16_t character) { return NativeObjectOrThrow<Font>(self).HasCharacter(character); }

rt::ArrayBase* GetFontNames(rt::Object* self) { return NewNameArray(NativeObjectOrThrow<Font>(self).m_FontNames); }

void SetFontNames(rt::Object* self, rt::ArrayBase* names) { NativeObjectOrThrow<Font>(self).SetFontNames(NamesOf(names)); }

rt::ArrayBase* GetCharacterInfos(rt::Object* self)
{
    Font& font = NativeObjectOrThrow<Font>(self);
    auto* array = rt::NewArray<OlvexEngine::CharacterInfo>(static_cast<int32_t>(font.m_CharacterRects.size()));
    for (size_t i = 0; i < font.m_CharacterRects.size(); ++i)
    {
        OlvexEngine::CharacterInfo& info = (*array)[static_cast<int32_t>(i)];
        CopyGlyph(font.m_CharacterRects[i], info);
        info.ascent = static_cast<int32_t>(font.m_Ascent);
    }
    return array;
}

void SetCharacterInfos(rt::Object* self, rt::ArrayBase* records)
{
    Font& font = NativeObjectOrThrow<Font>(self);
    font.m_CharacterRects.clear();
    if (records != nullptr)
    {
        auto* array = static_cast<rt::Array<OlvexEngine::CharacterInfo>*>(records);
        for (int32_t i = 0; i < array->Length(); ++i)
        {
            CharacterInfo record;
            CopyGlyph((*array)[i], record);
            record.lastUsedFrame = 0;
            font.m_CharacterRects.push_back(record);
        }
    }
    font.RebuildCharacterTables();
}

void RequestCharactersInTexture(rt::Object* self, rt::String* const* characters, int32_t size, int32_t style)
{
    Font& font = NativeObjectOrThrow<Font>(self);
    const std::vector<uint16_t> units = UnitsOf(characters);
    font.PrepareCharactersForText(units.data(), static_cast<int>(units.size()), size, 0, style, {});
}

bool GetCharacterInfo(rt::Object* self, uint16_t character, OlvexEngine::CharacterInfo* out, int32_t size,
                      int32_t style)
{
    Font& font = NativeObjectOrThrow<Font>(self);
    if (!font.TouchCharacter(character, size, style))
        return false;
    Rectf vert, uv;
    bool flipped = false;
    font.GetCharacterRects(character, size, style, vert, uv, flipped);
    out->index = character;
    out->size = size;
    out->style = style;
    AssignRect(out->vert, vert);
    AssignRect(out->uv, uv);
    out->flipped = flipped;
    out->width = font.GetCharacterAdvance(character, size, style);
    out->ascent = static_cast<int32_t>(font.m_Ascent);
    return true;
}

bool GetDynamic(rt::Object* self) { return NativeObjectOrThrow<Font>(self).IsDynamic(); }
int32_t GetAscent(rt::Object* self) { return static_cast<int32_t>(NativeObjectOrThrow<Font>(self).m_Ascent); }
int32_t GetLineHeight(rt::Object* self) { return static_cast<int32_t>(NativeObjectOrThrow<Font>(self).m_LineSpacing); }
int32_t GetFontSize(rt::Object* self) { return NativeObjectOrThrow<Font>(self).m_FontSize; }
} // namespace TextNatives

// One table of names and natives.
#define OLVEX_TEXT_INTERNAL_CALLS(X)                                              \
    X("OlvexEngine.Font::GetOSInstalledFontNames", GetOSInstalledFontNames)       \
    X("OlvexEngine.Font::Internal_CreateFont", CreateFont)                        \
    X("OlvexEngine.Font::Internal_CreateDynamicFont", CreateDynamicFont)          \
    X("OlvexEngine.Font::HasCharacter", HasCharacter)                             \
    X("OlvexEngine.Font::get_fontNames", GetFontNames)                            \
    X("OlvexEngine.Font::set_fontNames", SetFontNames)                            \
    X("OlvexEngine.Font::get_characterInfo", GetCharacterInfos)                   \
    X("OlvexEngine.Font::set_characterInfo", SetCharacterInfos)                   \
    X("OlvexEngine.Font::RequestCharactersInTexture", RequestCharactersInTexture) \
    X("OlvexEngine.Font::GetCharacterInfo", GetCharacterInfo)                     \
    X("OlvexEngine.Font::get_dynamic", GetDynamic)                                \
    X("OlvexEngine.Font::get_ascent", GetAscent)                                  \
    X("OlvexEngine.Font::get_lineHeight", GetLineHeight)                          \
    X("OlvexEngine.Font::get_fontSize", GetFontSize)

void RegisterTextInternalCalls()
{
#define OLVEX_REGISTER_TEXT_CALL_(name, native) RegisterInternalCall(name, NativeAddress(&TextNatives::native));
    OLVEX_TEXT_INTERNAL_CALLS(OLVEX_REGISTER_TEXT_CALL_)
#undef OLVEX_REGISTER_TEXT_CALL_
    SetTextureRebuiltCallback(&RaiseManagedTextureRebuilt);
}
