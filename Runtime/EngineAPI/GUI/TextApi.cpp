/*
 * Implements the script-visible text classes as thin wrappers over native calls, and registers
 * them so scripts can find them by name. Most methods only unwrap references and forward them, but
 * two groups hold logic of their own. The glyph record derives edges and corners from two stored
 * rectangles, so its setters must keep the opposite edge in place. The generator lays text out
 * natively, remembers the text and settings it was given, and copies results into its lists only
 * when they are read. A layout therefore has to come before any read of counts, extents or lists,
 * and each new layout marks the lists stale.
 */
#include "Runtime/EngineAPI/GUI/TextApi.h"

#include "Platform/Corlib/System/Metadata.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Calls/TextCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"

namespace OlvexEngine
{
namespace
{
// Applies the slot macro to the list of text calls, giving the s_ entries that the wrappers below
// call through. They sit in the unnamed namespace, so no other source file can reach them.
OLVEX_TEXT_CALLS(OLVEX_INTERNAL_CALL_SLOT)


rt::String* const* TextArg(const rt::Ref<rt::String>& text)
{
    // The string calls take the address of a string pointer, so the reference itself is
    // reinterpreted as that pointer slot. This relies on a Ref holding just the raw pointer at its
    // start. The result points into the caller's Ref and must not outlive it.
    return reinterpret_cast<rt::String* const*>(&text);
}
} // namespace

// --- CharacterInfo ---------------------------------------------------------------------------

void CharacterInfo::set_glyphHeight(int32_t value)
{
    // Moves the top edge and keeps the bottom one, vert.y + vert.height. With y 10 and height -12
    // the bottom is -2; a value of 8 gives height -8 and y 10 + (-12 + 8) = 6, and 6 - 8 is still
    // -2.
    const float old = vert.height;
    vert.height = static_cast<float>(-value);
    vert.y += old - vert.height;
}

// Moves the top edge and gives the difference to the height, so get_minY keeps its answer. With
// ascent 20, y -4 and height -12, a value of 18 makes y -2 and height -14; the bottom stays at
// -16, which is a minY of 4.
void CharacterInfo::set_maxY(int32_t value)
{
    const float old = vert.y;
    vert.y = static_cast<float>(value - ascent);
    vert.height += old - vert.y;
}

// Keeps the right edge: x 2 and width 10 set to 5 become x 5 and width 7, both ending at 12.
// set_bearing writes the same vert.x but leaves the width alone, so it shifts the whole glyph
// instead.
void CharacterInfo::set_minX(int32_t value)
{
    const float old = vert.x;
    vert.x = static_cast<float>(value);
    vert.width += old - vert.x;
}

void CharacterInfo::set_uvBottomLeft(Vector2 value)
{
    // The top right corner is computed from the origin plus the size, so it has to be read before
    // uv.x and uv.y change. Read afterwards, it would have moved along with the origin and the
    // rectangle would be shifted rather than resized.
    const Vector2 topRight = get_uvTopRight();
    uv.x = value.x;
    uv.y = value.y;
    uv.width = topRight.x - uv.x;
    uv.height = topRight.y - uv.y;
}

// The origin stays, so only the size changes. A corner below or left of the origin gives a
// negative size, which is stored as it is.
void CharacterInfo::set_uvTopRight(Vector2 value)
{
    uv.width = value.x - uv.x;
    uv.height = value.y - uv.y;
}

// Sets the right and bottom edges and keeps the left and top ones. The old top has to be saved
// before uv.y is overwritten, since the height is measured from it.
void CharacterInfo::SetRightBottom(Vector2 value)
{
    const Vector2 topRight = get_uvTopRight();
    uv.width = value.x - uv.x;
    uv.y = value.y;
    uv.height = topRight.y - uv.y;
}

// The counterpart of SetRightBottom: it sets the left and top edges and keeps the right and bottom
// ones. The width is worked out last because it needs both the saved right edge and the new uv.x.
void CharacterInfo::SetLeftTop(Vector2 value)
{
    const Vector2 topRight = get_uvTopRight();
    uv.x = value.x;
    uv.height = value.y - uv.y;
    uv.width = topRight.x - uv.x;
}

// In a flipped glyph the bottom right and top left corners trade places in the texture, while the
// other two stay. For a uv rectangle at (0.1, 0.2) sized 0.3 by 0.4 this gives (0.4, 0.2)
// unflipped and (0.1, 0.6) flipped.
Vector2 CharacterInfo::get_uvBottomRight() const
{
    return flipped ? Vector2(uv.x, uv.y + uv.height) : Vector2(uv.x + uv.width, uv.y);
}

// Picks the helper that writes the same corner the getter reads, so a value set here is read back
// from that corner. The flag is consulted at the time of the call, so flipped must be set before
// the corners are.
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

// Mirrors set_uvBottomRight with the helpers exchanged, matching the exchange in get_uvTopLeft.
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
    // Uses the same native creation as the named constructor, with a null name standing for no
    // name given.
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

// Wraps the single name in a one-element array so both overloads create the font along one path. A
// null name becomes an array holding a null entry, not a null array.
rt::Ref<Font> Font::CreateDynamicFontFromSystemFont(rt::Ref<rt::String> name, int32_t size)
{
    rt::Ref<FontNames> names = rt::NewArray<rt::Ref<rt::String>>(1);
    (*names)[0] = name;
    return CreateDynamicFontFromSystemFont(names, size);
}

rt::Ref<Font> Font::CreateDynamicFontFromSystemFont(rt::Ref<FontNames> names, int32_t size)
{
    // Only the dynamic font's constructor: the parameterless one would make an empty font as well.
    return rt::New<Font>(names, size);
}

// The cast to a string array is not checked at run time, so the native call must return exactly
// that type. The other array and object getters here rest on the same agreement.
rt::Ref<FontNames> Font::GetOSInstalledFontNames()
{
    return rt::Ref<FontNames>(static_cast<FontNames*>(s_GetOSInstalledFontNames()));
}

void Font::Internal_CreateFont(rt::Ref<Font> font, rt::Ref<rt::String> name)
{
    s_CreateFont(font.get(), TextArg(name));
}

// The names travel as the array object itself, whereas a single font name goes through TextArg as
// the address of a reference. Each form must match what its native call expects.
void Font::Internal_CreateDynamicFont(rt::Ref<Font> font, rt::Ref<FontNames> names, int32_t size)
{
    s_CreateDynamicFont(font.get(), names.get(), size);
}

bool Font::HasCharacter(char16_t c)
{
    return s_HasCharacter(this, static_cast<uint16_t>(c));
}

rt::Ref<FontNames> Font::get_fontNames()
{
    return rt::Ref<FontNames>(static_cast<FontNames*>(s_GetFontNames(this)));
}

void Font::set_fontNames(rt::Ref<FontNames> value)
{
    s_SetFontNames(this, value.get());
}

rt::Ref<rt::Array<CharacterInfo>> Font::get_characterInfo()
{
    return rt::Ref<rt::Array<CharacterInfo>>(
        static_cast<rt::Array<CharacterInfo>*>(s_GetCharacterInfos(this)));
}

void Font::set_characterInfo(rt::Ref<rt::Array<CharacterInfo>> value)
{
    s_SetCharacterInfos(this, value.get());
}

void Font::RequestCharactersInTexture(rt::Ref<rt::String> characters, int32_t size, int32_t style)
{
    s_RequestCharacters(this, TextArg(characters), size, style);
}

// The record comes back through info and the return value is the native's answer. The shorter
// overloads pass 0 for the size and style they leave out.
bool Font::GetCharacterInfo(char16_t c, CharacterInfo& info, int32_t size, int32_t style)
{
    return s_GetCharacterInfo(
        this, static_cast<uint16_t>(c), &info, size, style);
}

bool Font::get_dynamic()
{
    return s_GetDynamic(this);
}

int32_t Font::get_recordsVersion()
{
    return s_GetRecordsVersion(this);
}

int32_t Font::get_ascent()
{
    return s_GetAscent(this);
}

int32_t Font::get_lineHeight()
{
    return s_GetLineHeight(this);
}

int32_t Font::get_fontSize()
{
    return s_GetFontSize(this);
}

rt::Ref<Material> Font::get_material()
{
    return rt::Ref<Material>(static_cast<Material*>(s_GetFontMaterial(this)));
}

void Font::set_material(rt::Ref<Material> value)
{
    s_SetFontMaterial(this, value.get());
}

// Static, with the receiver as an ordinary argument and the point as a pointer. HitTest passes the
// address of its own parameter, so the pointer holds only for the duration of this call.
rt::Ref<GUIElement> GUILayer::INTERNAL_CALL_HitTest(rt::Ref<GUILayer> self, Vector3* screenPosition)
{
    return rt::Ref<GUIElement>(
        static_cast<GUIElement*>(s_GUILayerHitTest(self.get(), screenPosition)));
}

// Passes the string object directly, unlike the Font calls that take TextArg's address of a
// reference; the two forms are not interchangeable.
void GUIText::set_text(rt::Ref<rt::String> value)
{
    s_SetGUIText(this, value.get());
}

void GUIText::Internal_SetPixelOffset(rt::Ref<GUIText> self, Vector2* offset)
{
    s_SetGUITextPixelOffset(self.get(), offset);
}

void GUIText::set_fontSize(int32_t value)
{
    s_SetGUITextFontSize(this, value);
}

void GUIText::INTERNAL_set_color(Color* value)
{
    s_SetGUITextColor(this, value);
}

rt::Ref<Material> GUIText::get_material()
{
    return rt::Ref<Material>(static_cast<Material*>(s_GetGUITextMaterial(this)));
}

// The colour is written through the pointer. get_color supplies a zeroed local for it and returns
// that by value.
void GUITexture::INTERNAL_get_color(Color* value)
{
    s_GetGUITextureColor(this, value);
}

void GUITexture::INTERNAL_set_color(Color* value)
{
    s_SetGUITextureColor(this, value);
}

void GUITexture::set_texture(rt::Ref<Texture> value)
{
    s_SetGUITextureTexture(this, value.get());
}

void Font::InvokeTextureRebuilt_Internal(rt::Ref<Font> font)
{
    // The local reference keeps the delegate alive while it runs, even if a handler unsubscribes
    // and so replaces the static field. Static handlers run before the font is first dereferenced,
    // so they are called even when the font is null.
    if (rt::Ref<FontTextureRebuiltHandler> handlers = textureRebuilt)
        handlers->Invoke(font);
    // A null font raises NullReferenceException here, as its callback is read through it.
    if (rt::Ref<FontRebuiltCallback> callback = font->m_FontTextureRebuildCallback)
        callback->Invoke();
}

// Null until a handler is added, which is why the raise above tests it first. Adding and removing
// handlers replaces the reference with a newly combined or reduced delegate.
rt::Ref<FontTextureRebuiltHandler> Font::textureRebuilt;

// --- TextGenerator ----------------------------------------------------------------------------

bool TextGenerationSettings::Equals(const TextGenerationSettings& o) const
{
    // Decides whether Populate may reuse its last layout, so a field compared here is one whose
    // change forces a new one. Fonts are compared with the engine's object equality rather than by
    // reference pointer. The comparison is against the settings of the last layout, not of the
    // last request, so a run of tiny float changes cannot drift away unnoticed.
    return Mathf::NearlyEqual(color.r, o.color.r) && Mathf::NearlyEqual(color.g, o.color.g) &&
           Mathf::NearlyEqual(color.b, o.color.b) && Mathf::NearlyEqual(color.a, o.color.a) && fontSize == o.fontSize &&
           Mathf::NearlyEqual(scaleFactor, o.scaleFactor) && resizeTextMinSize == o.resizeTextMinSize &&
           resizeTextMaxSize == o.resizeTextMaxSize && Mathf::NearlyEqual(lineSpacing, o.lineSpacing) &&
           fontStyle == o.fontStyle && richText == o.richText && textAnchor == o.textAnchor &&
           resizeTextForBestFit == o.resizeTextForBestFit && updateBounds == o.updateBounds &&
           horizontalOverflow == o.horizontalOverflow && verticalOverflow == o.verticalOverflow &&
           Mathf::NearlyEqual(generationExtents.x, o.generationExtents.x) &&
           Mathf::NearlyEqual(generationExtents.y, o.generationExtents.y) && Mathf::NearlyEqual(pivot.x, o.pivot.x) &&
           Mathf::NearlyEqual(pivot.y, o.pivot.y) && OlvexEngine::Object::op_Equality(font.get(), o.font.get());
}

// Reserves four vertices per character plus one extra quad, the same sum as
// Font::MaxVertexCountFor. The default capacity of 50 gives (50 + 1) * 4 = 204 vertices and 51
// characters. The line list starts at 20 whatever the capacity.
void TextGenerator::ctor(int32_t initialCapacity)
{
    m_Verts = rt::New<sys::List<UIVertex>>();
    m_Verts->ctor((initialCapacity + 1) * 4);
    m_Characters = rt::New<sys::List<UICharInfo>>();
    m_Characters->ctor(initialCapacity + 1);
    m_Lines = rt::New<sys::List<UILineInfo>>();
    m_Lines->ctor(20);
    Init();
}

void TextGenerator::Init()
{
    s_GeneratorInit(this);
}

void TextGenerator::Dispose_cpp()
{
    s_GeneratorDispose(this);
}

void TextGenerator::Finalize()
{
    // Hands the helper both the release step and the base finalizer, so a generator that was never
    // disposed by hand still goes through Dispose.
    FinalizeReleasing([this] { Dispose(); }, [this] { rt::Object::Finalize(); });
}

bool TextGenerator::Populate(rt::Ref<rt::String> text, TextGenerationSettings settings)
{
    // The remembered state is trusted only after a first layout, and Invalidate clears that flag
    // to force another. The stored result is returned even when it was false, so a failed layout
    // is not retried for the same input. On a match the lists and counts are left as they were.
    if (m_HasGenerated && rt::StringEquals(text.get(), m_LastString.get()) && settings.Equals(m_LastSettings))
        return m_LastValid;
    return PopulateAlways(text, settings);
}

TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
{
    // A null or destroyed font fails the first test, so get_dynamic is not called on it and the
    // settings are treated like those of a static font. Settings for a dynamic font pass through
    // untouched.
    if (OlvexEngine::Object::op_Implicit(settings.font.get()) && settings.font->get_dynamic())
        return settings;
    // One warning covers both overrides, and both are reset together. Size 14 with style 0 ends as
    // 0 and 0; settings already at 0 and 0 draw no warning. The parameter is a copy, so the
    // caller's settings keep their values.
    if (settings.fontSize != 0 || settings.fontStyle != 0)
    {
        Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(
            "Font size and style overrides are only supported for dynamic fonts.")));
        settings.fontSize = 0;
        settings.fontStyle = 0;
    }
    // Checked separately from the size and style, so one call can log both warnings. The best-fit
    // limits are left in place, as only the switch is turned off.
    if (settings.resizeTextForBestFit)
    {
        Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8("BestFit is only supported for dynamic fonts.")));
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

bool TextGenerator::PopulateAlways(rt::Ref<rt::String> text, TextGenerationSettings settings)
{
    m_LastString = text;
    m_HasGenerated = true;
    // All three lists now describe the previous text. Clearing the flags makes each one refill on
    // its next read, so a list nobody reads costs no copy.
    m_CachedVerts = m_CachedCharacters = m_CachedLines = false;
    // Keeps the settings as the caller gave them, before validation. Were the validated ones kept,
    // size 14 on a static font would be stored as 0, the next identical Populate would compare 14
    // with 0, and every call would lay out and warn again.
    m_LastSettings = settings;
    TextGenerationSettings v = ValidatedSettings(settings);
    // A local copy, because the native call takes the colour by address.
    Color color = v.color;
    // Many neighbouring arguments share a type, so a swapped pair would still compile. Note that
    // verticalOverflow goes before horizontalOverflow, and that the bool settings are passed as 1
    // or 0.
    m_LastValid = s_GeneratorPopulate(
        this, TextArg(text), v.font.get(), &color, v.fontSize, v.scaleFactor, v.lineSpacing, v.fontStyle,
        v.richText ? 1 : 0, v.resizeTextForBestFit ? 1 : 0, v.resizeTextMinSize, v.resizeTextMaxSize,
        v.verticalOverflow, v.horizontalOverflow, v.updateBounds ? 1 : 0, v.textAnchor, v.generationExtents.x,
        v.generationExtents.y, v.pivot.x, v.pivot.y, v.generateOutOfBounds ? 1 : 0);
    return m_LastValid;
}

float TextGenerator::GetPreferredWidth(rt::Ref<rt::String> text, TextGenerationSettings settings)
{
    // These edits touch only the by-value copy. Measuring goes through Populate all the same, so
    // it replaces the remembered text, settings and results: lists read afterwards belong to the
    // measured layout, and going back to the original settings lays out again if they differ.
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    Populate(text, settings);
    return get_rectExtents().width;
}

float TextGenerator::GetPreferredHeight(rt::Ref<rt::String> text, TextGenerationSettings settings)
{
    // horizontalOverflow stays as the caller set it, so the height is measured under the caller's
    // own horizontal rule. When it is already 1, these settings equal those of GetPreferredWidth,
    // and asking for both sizes of one text needs a single layout.
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    Populate(text, settings);
    return get_rectExtents().height;
}

Rect TextGenerator::get_rectExtents()
{
    // The native call delivers the rectangle through a pointer, which the helper turns into a
    // return value. The extents belong to the latest layout, so the two measuring methods call
    // Populate first.
    return CallByRefGetter<Rect>(s_GeneratorRectExtents, this);
}

int32_t TextGenerator::get_vertexCount()
{
    return s_GeneratorVertexCount(this);
}

int32_t TextGenerator::get_characterCount()
{
    return s_GeneratorCharacterCount(this);
}

int32_t TextGenerator::get_lineCount()
{
    return s_GeneratorLineCount(this);
}

int32_t TextGenerator::get_fontSizeUsedForBestFit()
{
    return s_GeneratorBestFitSize(this);
}

int32_t TextGenerator::get_characterCountVisible()
{
    // Without text there is nothing to count, and the native generator is not asked.
    if (!m_LastString || m_LastString->Length() == 0)
        return 0;
    // Each character takes four vertices and the last four are not counted. "abc" with 16 vertices
    // gives (16 - 4) / 4 = 3; an empty layout gives (0 - 4) / 4 = -1, raised to 0. The upper bound
    // keeps the answer within the string's length.
    return std::min(m_LastString->Length(), std::max(0, (get_vertexCount() - 4) / 4));
}

// Works on the list it is given and leaves the cached flags alone, so a caller with its own list
// does not affect what get_verts returns.
void TextGenerator::GetVertices(rt::Ref<sys::List<UIVertex>> list)
{
    s_GeneratorVerticesInternal(this, list.get());
}

void TextGenerator::GetCharacters(rt::Ref<sys::List<UICharInfo>> list)
{
    s_GeneratorCharactersInternal(this, list.get());
}

void TextGenerator::GetLines(rt::Ref<sys::List<UILineInfo>> list)
{
    s_GeneratorLinesInternal(this, list.get());
}

// Copies the vertices on the first read after a layout and then returns the same list object each
// time. Callers share it: their edits are seen by later readers, and a read after the next layout
// refills that same list, so keep a copy if the contents must last.
rt::Ref<sys::List<UIVertex>> TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        // Set only after the copy, so if the copy raises an exception the next read tries again.
        m_CachedVerts = true;
    }
    return m_Verts;
}

// Has its own flag, so reading the characters does not copy vertices or lines. The returned list
// is shared in the same way as the vertices.
rt::Ref<sys::List<UICharInfo>> TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

rt::Ref<sys::List<UILineInfo>> TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

// Asks the native generator on every call, with no use of the cached list or its flag. Repeated
// reads of one layout are cheaper through get_verts.
rt::Ref<rt::Array<UIVertex>> TextGenerator::GetVerticesArray()
{
    return rt::Ref<rt::Array<UIVertex>>(
        static_cast<rt::Array<UIVertex>*>(s_GeneratorVerticesArray(this)));
}

rt::Ref<rt::Array<UICharInfo>> TextGenerator::GetCharactersArray()
{
    return rt::Ref<rt::Array<UICharInfo>>(
        static_cast<rt::Array<UICharInfo>*>(s_GeneratorCharactersArray(this)));
}

rt::Ref<rt::Array<UILineInfo>> TextGenerator::GetLinesArray()
{
    return rt::Ref<rt::Array<UILineInfo>>(
        static_cast<rt::Array<UILineInfo>*>(s_GeneratorLinesArray(this)));
}
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(CharacterInfo, "CharacterInfo", "OlvexEngine", rt::kEngineImageName)
{
    c.field("index", &CharacterInfo::index);
    // The attribute is chained to the field it marks. The raw field stays readable by name, and
    // the message points scripts to the corner properties.
    c.field("uv", &CharacterInfo::uv).field_attr<sys::ObsoleteAttribute>(kCharacterInfoUvObsolete);
    c.field("vert", &CharacterInfo::vert).field_attr<sys::ObsoleteAttribute>(kCharacterInfoVertObsolete);
    c.field("width", &CharacterInfo::width).field_attr<sys::ObsoleteAttribute>(kCharacterInfoWidthObsolete);
    c.field("size", &CharacterInfo::size).field("style", &CharacterInfo::style);
    c.field("flipped", &CharacterInfo::flipped).field_attr<sys::ObsoleteAttribute>(kCharacterInfoFlippedObsolete);
    c.field("ascent", &CharacterInfo::ascent);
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
    // The constructors share one name, so rt::overload spells out the signature to pick each one.
    c.ctor(rt::overload<void()>(&Font::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::String>)>(&Font::ctor));
    c.ctor(rt::overload<void(rt::Ref<FontNames>, int32_t)>(&Font::ctor));
    c.static_field("textureRebuilt", &Font::textureRebuilt, rt::Private);
    c.field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, rt::Private);
    // The engine raises the event by looking up this name, so the string must stay in step with
    // the engine's side.
    c.method("InvokeTextureRebuilt_Internal", &Font::InvokeTextureRebuilt_Internal);
    c.method("add_textureRebuilt", &Font::add_textureRebuilt);
    c.method("remove_textureRebuilt", &Font::remove_textureRebuilt);
    c.method("add_textureRebuildCallback", &Font::add_textureRebuildCallback);
    // This applies to the method registered just before it, so the two statements must stay
    // together. The same holds for the remove method below.
    c.method_attr<sys::ObsoleteAttribute>(kFontTextureRebuildCallbackObsolete);
    c.method("remove_textureRebuildCallback", &Font::remove_textureRebuildCallback);
    c.method_attr<sys::ObsoleteAttribute>(kFontTextureRebuildCallbackObsolete);
    c.method("GetOSInstalledFontNames", &Font::GetOSInstalledFontNames);
    c.method("HasCharacter", &Font::HasCharacter);
    c.property("fontNames", &Font::get_fontNames, &Font::set_fontNames);
    c.property("characterInfo", &Font::get_characterInfo, &Font::set_characterInfo);
    c.property("dynamic", &Font::get_dynamic);
    c.property("recordsVersion", &Font::get_recordsVersion);
    c.property("ascent", &Font::get_ascent);
    c.property("lineHeight", &Font::get_lineHeight);
    c.property("fontSize", &Font::get_fontSize);
    c.property("material", &Font::get_material, &Font::set_material);
    c.method("RequestCharactersInTexture",
             rt::overload<void(rt::Ref<rt::String>, int32_t, int32_t)>(&Font::RequestCharactersInTexture));
    c.method("RequestCharactersInTexture", rt::overload<void(rt::Ref<rt::String>)>(&Font::RequestCharactersInTexture));
    c.method("MaxVertexCountFor", &Font::MaxVertexCountFor);
}

// Registers no members of its own; it is the base class that GUIText and GUITexture derive from.
OLX_REGISTER_NAMED(GUIElement, "GUIElement", "OlvexEngine", rt::kEngineImageName)
{
}

OLX_REGISTER_NAMED(GUILayer, "GUILayer", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("HitTest", &GUILayer::HitTest);
    c.method("INTERNAL_CALL_HitTest", &GUILayer::INTERNAL_CALL_HitTest);
}

OLX_REGISTER_NAMED(GUIText, "GUIText", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // Scripts only write these; each is a plain setter.
    c.method("set_text", &GUIText::set_text);
    c.method("set_pixelOffset", &GUIText::set_pixelOffset);
    c.method("set_fontSize", &GUIText::set_fontSize);
    c.method("set_color", &GUIText::set_color);
    c.method("get_material", &GUIText::get_material);
    c.method("Internal_SetPixelOffset", &GUIText::Internal_SetPixelOffset);
}

OLX_REGISTER_NAMED(GUITexture, "GUITexture", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("get_color", &GUITexture::get_color);
    c.method("set_color", &GUITexture::set_color);
    c.method("INTERNAL_get_color", &GUITexture::INTERNAL_get_color);
    c.method("INTERNAL_set_color", &GUITexture::INTERNAL_set_color);
    c.method("set_texture", &GUITexture::set_texture);
}

// These hold no useful values until cctor has run; the registration below names it as the static
// constructor.
Color32 UIVertex::defaultColor;
Vector4 UIVertex::defaultTangent;
UIVertex UIVertex::simpleVert;

// The two defaults must be set first, since simpleVert copies them. They are copied by value, so a
// later change to defaultColor does not reach simpleVert.
void UIVertex::cctor()
{
    defaultColor = Color32(255, 255, 255, 255);
    defaultTangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
    simpleVert.position = Vector3(0.0f, 0.0f, 0.0f);
    simpleVert.normal = Vector3(0.0f, 0.0f, -1.0f);
    simpleVert.color = defaultColor;
    simpleVert.uv0 = Vector2(0.0f, 0.0f);
    simpleVert.uv1 = Vector2(0.0f, 0.0f);
    simpleVert.tangent = defaultTangent;
}

OLX_REGISTER_NAMED(UIVertex, "UIVertex", "OlvexEngine", rt::kEngineImageName)
{
    c.field("position", &UIVertex::position).field("normal", &UIVertex::normal).field("color", &UIVertex::color);
    c.field("uv0", &UIVertex::uv0).field("uv1", &UIVertex::uv1).field("tangent", &UIVertex::tangent);
    c.static_field("defaultColor", &UIVertex::defaultColor);
    c.static_field("defaultTangent", &UIVertex::defaultTangent);
    c.static_field("simpleVert", &UIVertex::simpleVert);
    c.cctor(&UIVertex::cctor);
}

OLX_REGISTER_NAMED(UICharInfo, "UICharInfo", "OlvexEngine", rt::kEngineImageName)
{
    c.field("cursorPos", &UICharInfo::cursorPos).field("charWidth", &UICharInfo::charWidth);
}

OLX_REGISTER_NAMED(UILineInfo, "UILineInfo", "OlvexEngine", rt::kEngineImageName)
{
    c.field("startCharIdx", &UILineInfo::startCharIdx).field("height", &UILineInfo::height);
}

OLX_REGISTER_NAMED(TextGenerationSettings, "TextGenerationSettings", "OlvexEngine", rt::kEngineImageName)
{
    c.field("font", &TextGenerationSettings::font).field("color", &TextGenerationSettings::color);
    c.field("fontSize", &TextGenerationSettings::fontSize).field("lineSpacing", &TextGenerationSettings::lineSpacing);
    c.field("richText", &TextGenerationSettings::richText).field("scaleFactor", &TextGenerationSettings::scaleFactor);
    c.field("fontStyle", &TextGenerationSettings::fontStyle).field("textAnchor", &TextGenerationSettings::textAnchor);
    c.field("resizeTextForBestFit", &TextGenerationSettings::resizeTextForBestFit);
    c.field("resizeTextMinSize", &TextGenerationSettings::resizeTextMinSize);
    c.field("resizeTextMaxSize", &TextGenerationSettings::resizeTextMaxSize);
    c.field("updateBounds", &TextGenerationSettings::updateBounds);
    c.field("verticalOverflow", &TextGenerationSettings::verticalOverflow);
    c.field("horizontalOverflow", &TextGenerationSettings::horizontalOverflow);
    c.field("generationExtents", &TextGenerationSettings::generationExtents);
    c.field("pivot", &TextGenerationSettings::pivot);
    c.field("generateOutOfBounds", &TextGenerationSettings::generateOutOfBounds);
}

OLX_REGISTER_NAMED(TextGenerator, "TextGenerator", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // The registered name differs from the C++ member, so a lookup by name has to use m_Ptr.
    c.field("m_Ptr", &TextGenerator::nativePtr, rt::Private);
    c.ctor(rt::overload<void()>(&TextGenerator::ctor));
    c.ctor(rt::overload<void(int32_t)>(&TextGenerator::ctor));
    c.method("Populate", &TextGenerator::Populate);
    c.method("Invalidate", &TextGenerator::Invalidate);
    c.method("Dispose", &TextGenerator::Dispose);
    c.method("GetPreferredWidth", &TextGenerator::GetPreferredWidth);
    c.method("GetPreferredHeight", &TextGenerator::GetPreferredHeight);
    c.property("rectExtents", &TextGenerator::get_rectExtents);
    c.property("vertexCount", &TextGenerator::get_vertexCount);
    c.property("characterCount", &TextGenerator::get_characterCount);
    c.property("characterCountVisible", &TextGenerator::get_characterCountVisible);
    c.property("lineCount", &TextGenerator::get_lineCount);
    c.property("fontSizeUsedForBestFit", &TextGenerator::get_fontSizeUsedForBestFit);
    c.property("verts", &TextGenerator::get_verts);
    c.property("characters", &TextGenerator::get_characters);
    c.property("lines", &TextGenerator::get_lines);
}
