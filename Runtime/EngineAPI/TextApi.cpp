#include "Runtime/EngineAPI/TextApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
InternalCallSlot s_GetOSInstalledFontNames("OlvexEngine.Font::GetOSInstalledFontNames()");
InternalCallSlot s_CreateFont("OlvexEngine.Font::Internal_CreateFont(OlvexEngine.Font,System.String)");
InternalCallSlot s_CreateDynamicFont(
    "OlvexEngine.Font::Internal_CreateDynamicFont(OlvexEngine.Font,System.String[],System.Int32)");
InternalCallSlot s_HasCharacter("OlvexEngine.Font::HasCharacter(System.Char)");
InternalCallSlot s_GetFontNames("OlvexEngine.Font::get_fontNames()");
InternalCallSlot s_SetFontNames("OlvexEngine.Font::set_fontNames(System.String[])");
InternalCallSlot s_GetCharacterInfos("OlvexEngine.Font::get_characterInfo()");
InternalCallSlot s_SetCharacterInfos("OlvexEngine.Font::set_characterInfo(OlvexEngine.CharacterInfo[])");
InternalCallSlot s_RequestCharacters(
    "OlvexEngine.Font::RequestCharactersInTexture(System.String,System.Int32,OlvexEngine.FontStyle)");
InternalCallSlot s_GetCharacterInfo(
    "OlvexEngine.Font::GetCharacterInfo(System.Char,OlvexEngine.CharacterInfo&,System.Int32,OlvexEngine.FontStyle)");
InternalCallSlot s_GetDynamic("OlvexEngine.Font::get_dynamic()");
InternalCallSlot s_GetAscent("OlvexEngine.Font::get_ascent()");
InternalCallSlot s_GetLineHeight("OlvexEngine.Font::get_lineHeight()");
InternalCallSlot s_GetFontSize("OlvexEngine.Font::get_fontSize()");

rt::String* const* TextArg(const rt::Ref<rt::String>& text)
{
    return reinterpret_cast<rt::String* const*>(&text);
}
} // namespace

// --- CharacterInfo ---------------------------------------------------------------------------

void CharacterInfo::set_glyphHeight(int32_t value)
{
    const float old = vert.height;
    vert.height = static_cast<float>(-value);
    vert.y += old - vert.height;
}

void CharacterInfo::set_maxY(int32_t value)
{
    const float old = vert.y;
    vert.y = static_cast<float>(value - ascent);
    vert.height += old - vert.y;
}

void CharacterInfo::set_minX(int32_t value)
{
    const float old = vert.x;
    vert.x = static_cast<float>(value);
    vert.width += old - vert.x;
}

void CharacterInfo::set_uvBottomLeft(Vector2 value)
{
    const Vector2 topRight = get_uvTopRight();
    uv.x = value.x;
    uv.y = value.y;
    uv.width = topRight.x - uv.x;
    uv.height = topRight.y - uv.y;
}

void CharacterInfo::set_uvTopRight(Vector2 value)
{
    uv.width = value.x - uv.x;
    uv.height = value.y - uv.y;
}

void CharacterInfo::SetRightBottom(Vector2 value)
{
    const Vector2 topRight = get_uvTopRight();
    uv.width = value.x - uv.x;
    uv.y = value.y;
    uv.height = topRight.y - uv.y;
}

void CharacterInfo::SetLeftTop(Vector2 value)
{
    const Vector2 topRight = get_uvTopRight();
    uv.x = value.x;
    uv.height = value.y - uv.y;
    uv.width = topRight.x - uv.x;
}

Vector2 CharacterInfo::get_uvBottomRight() const
{
    return flipped ? Vector2(uv.x, uv.y + uv.height) : Vector2(uv.x + uv.width, uv.y);
}

void CharacterInfo::set_uvBottomRight(Vector2 value)
{
    if (flipped)
        SetLeftTop(value);
    else
        SetRightBottom(value);
}

Vector2 CharacterInfo::get_uvTopLeft() const
{
    return flipped ? Vector2(uv.x + uv.width, uv.y) : Vector2(uv.x, uv.y + uv.height);
}

void CharacterInfo::set_uvTopLeft(Vector2 value)
{
    if (flipped)
        SetRightBottom(value);
    else
        SetLeftTop(value);
}

// --- Font --------------------------------------------------------------------------------------

void Font::ctor()
{
    Internal_CreateFont(this, nullptr);
}

void Font::ctor(rt::Ref<rt::String> name)
{
    Internal_CreateFont(this, name);
}

void Font::ctor(rt::Ref<FontNames> names, int32_t size)
{
    Internal_CreateDynamicFont(this, names, size);
}

rt::Ref<Font> Font::CreateDynamicFontFromSystemFont(rt::Ref<rt::String> name, int32_t size)
{
    rt::Ref<FontNames> names = rt::NewArray<rt::Ref<rt::String>>(1);
    (*names)[0] = name;
    return CreateDynamicFontFromSystemFont(names, size);
}

rt::Ref<Font> Font::CreateDynamicFontFromSystemFont(rt::Ref<FontNames> names, int32_t size)
{
    rt::Ref<Font> font = rt::New<Font>();
    font->ctor(names, size);
    return font;
}

rt::Ref<FontNames> Font::GetOSInstalledFontNames()
{
    return rt::Ref<FontNames>(static_cast<FontNames*>(s_GetOSInstalledFontNames.Get<rt::ArrayBase*()>()()));
}

void Font::Internal_CreateFont(rt::Ref<Font> font, rt::Ref<rt::String> name)
{
    s_CreateFont.Get<void(Font*, rt::String* const*)>()(font.get(), TextArg(name));
}

void Font::Internal_CreateDynamicFont(rt::Ref<Font> font, rt::Ref<FontNames> names, int32_t size)
{
    s_CreateDynamicFont.Get<void(Font*, rt::ArrayBase*, int32_t)>()(font.get(), names.get(), size);
}

bool Font::HasCharacter(char16_t c)
{
    return s_HasCharacter.Get<bool(Font*, uint16_t)>()(this, static_cast<uint16_t>(c));
}

rt::Ref<FontNames> Font::get_fontNames()
{
    return rt::Ref<FontNames>(static_cast<FontNames*>(s_GetFontNames.Get<rt::ArrayBase*(Font*)>()(this)));
}

void Font::set_fontNames(rt::Ref<FontNames> value)
{
    s_SetFontNames.Get<void(Font*, rt::ArrayBase*)>()(this, value.get());
}

rt::Ref<rt::Array<CharacterInfo>> Font::get_characterInfo()
{
    return rt::Ref<rt::Array<CharacterInfo>>(
        static_cast<rt::Array<CharacterInfo>*>(s_GetCharacterInfos.Get<rt::ArrayBase*(Font*)>()(this)));
}

void Font::set_characterInfo(rt::Ref<rt::Array<CharacterInfo>> value)
{
    s_SetCharacterInfos.Get<void(Font*, rt::ArrayBase*)>()(this, value.get());
}

void Font::RequestCharactersInTexture(rt::Ref<rt::String> characters, int32_t size, int32_t style)
{
    s_RequestCharacters.Get<void(Font*, rt::String* const*, int32_t, int32_t)>()(this, TextArg(characters), size, style);
}

bool Font::GetCharacterInfo(char16_t c, CharacterInfo& info, int32_t size, int32_t style)
{
    return s_GetCharacterInfo.Get<bool(Font*, uint16_t, CharacterInfo*, int32_t, int32_t)>()(
        this, static_cast<uint16_t>(c), &info, size, style);
}

bool Font::get_dynamic()
{
    return s_GetDynamic.Get<bool(Font*)>()(this);
}

int32_t Font::get_ascent()
{
    return s_GetAscent.Get<int32_t(Font*)>()(this);
}

int32_t Font::get_lineHeight()
{
    return s_GetLineHeight.Get<int32_t(Font*)>()(this);
}

int32_t Font::get_fontSize()
{
    return s_GetFontSize.Get<int32_t(Font*)>()(this);
}

void Font::InvokeTextureRebuilt_Internal(rt::Ref<Font> font)
{
    if (rt::Ref<FontTextureRebuiltHandler> handlers = textureRebuilt)
        handlers->Invoke(font);
    // A null font raises NullReferenceException here, as its callback is read through it.
    if (rt::Ref<FontRebuiltCallback> callback = font->m_FontTextureRebuildCallback)
        callback->Invoke();
}

rt::Ref<FontTextureRebuiltHandler> Font::textureRebuilt;
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(CharacterInfo, "CharacterInfo", "OlvexEngine", rt::kEngineImageName)
{
    c.field("index", &CharacterInfo::index).field("uv", &CharacterInfo::uv).field("vert", &CharacterInfo::vert);
    c.field("width", &CharacterInfo::width).field("size", &CharacterInfo::size).field("style", &CharacterInfo::style);
    c.field("flipped", &CharacterInfo::flipped).field("ascent", &CharacterInfo::ascent);
    c.property("advance", &CharacterInfo::get_advance, &CharacterInfo::set_advance);
    c.property("glyphWidth", &CharacterInfo::get_glyphWidth, &CharacterInfo::set_glyphWidth);
    c.property("glyphHeight", &CharacterInfo::get_glyphHeight, &CharacterInfo::set_glyphHeight);
    c.property("bearing", &CharacterInfo::get_bearing, &CharacterInfo::set_bearing);
    c.property("minY", &CharacterInfo::get_minY, &CharacterInfo::set_minY);
    c.property("maxY", &CharacterInfo::get_maxY, &CharacterInfo::set_maxY);
    c.property("minX", &CharacterInfo::get_minX, &CharacterInfo::set_minX);
    c.property("maxX", &CharacterInfo::get_maxX, &CharacterInfo::set_maxX);
    c.property("uvBottomLeft", &CharacterInfo::get_uvBottomLeft, &CharacterInfo::set_uvBottomLeft);
    c.property("uvBottomRight", &CharacterInfo::get_uvBottomRight, &CharacterInfo::set_uvBottomRight);
    c.property("uvTopRight", &CharacterInfo::get_uvTopRight, &CharacterInfo::set_uvTopRight);
    c.property("uvTopLeft", &CharacterInfo::get_uvTopLeft, &CharacterInfo::set_uvTopLeft);
}

OLX_REGISTER_NAMED(Font, "Font", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.ctor(rt::overload<void()>(&Font::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::String>)>(&Font::ctor));
    c.ctor(rt::overload<void(rt::Ref<FontNames>, int32_t)>(&Font::ctor));
    c.static_field("textureRebuilt", &Font::textureRebuilt, rt::Private);
    c.field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, rt::Private);
    c.method("InvokeTextureRebuilt_Internal", &Font::InvokeTextureRebuilt_Internal);
    c.method("add_textureRebuilt", &Font::add_textureRebuilt);
    c.method("remove_textureRebuilt", &Font::remove_textureRebuilt);
    c.method("GetOSInstalledFontNames", &Font::GetOSInstalledFontNames);
    c.method("HasCharacter", &Font::HasCharacter);
    c.property("fontNames", &Font::get_fontNames, &Font::set_fontNames);
    c.property("characterInfo", &Font::get_characterInfo, &Font::set_characterInfo);
    c.property("dynamic", &Font::get_dynamic);
    c.property("ascent", &Font::get_ascent);
    c.property("lineHeight", &Font::get_lineHeight);
    c.property("fontSize", &Font::get_fontSize);
    c.method("RequestCharactersInTexture",
             rt::overload<void(rt::Ref<rt::String>, int32_t, int32_t)>(&Font::RequestCharactersInTexture));
    c.method("RequestCharactersInTexture", rt::overload<void(rt::Ref<rt::String>)>(&Font::RequestCharactersInTexture));
    c.method("MaxVertexCountFor", &Font::MaxVertexCountFor);
}
