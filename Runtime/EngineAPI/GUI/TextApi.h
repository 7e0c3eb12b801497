#pragma once
// The managed text API: Font (an engine object: creation from names, glyph requests and records,
// font names, metrics, and the static textureRebuilt event the engine raises by name through
// InvokeTextureRebuilt_Internal when a dynamic font's atlas was rebuilt) and its glyph record
// CharacterInfo with the geometry properties; TextGenerator, which lays a string out with
// TextGenerationSettings into UIVertex, UICharInfo and UILineInfo records (the engine's
// generator), remembering the last text and settings so an unchanged call does not lay out
// again. Members are extern wrappers of the internal calls
// (the natives live in Runtime/Text) or overloads with fixed values.
//
// Threads: the main thread. Failures: a destroyed receiver raises NullReferenceException from the
// native; InvokeTextureRebuilt_Internal with a null font raises it when it reaches the font's own
// callback.

#include "Platform/Corlib/System/List.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

#include <cstdint>

namespace OlvexEngine
{
// The obsolete marks' texts: the glyph record's raw fields give way to its geometry properties,
// the font's own callback to the static event.
inline constexpr const char* kCharacterInfoUvObsolete =
    "CharacterInfo.uv is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft instead.";
inline constexpr const char* kCharacterInfoVertObsolete =
    "CharacterInfo.vert is deprecated. Use minX, maxX, minY, maxY instead.";
inline constexpr const char* kCharacterInfoWidthObsolete = "CharacterInfo.width is deprecated. Use advance instead.";
inline constexpr const char* kCharacterInfoFlippedObsolete =
    "CharacterInfo.flipped is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft instead, "
    "which read the glyph the right way round whether or not it is flipped.";
inline constexpr const char* kFontTextureRebuildCallbackObsolete =
    "Font.textureRebuildCallback has been deprecated. Use Font.textureRebuilt instead.";

// One glyph record as scripts see it; integer results truncate toward zero.
struct CharacterInfo
{
    OLX_VALUE_TYPE(CharacterInfo)
    int32_t index;
    Rect uv;
    Rect vert; // its height is stored negated
    float width;
    int32_t size;
    int32_t style;
    bool flipped;
    int32_t ascent;

    int32_t get_advance() const { return static_cast<int32_t>(width); }
    void set_advance(int32_t value) { width = static_cast<float>(value); }
    int32_t get_glyphWidth() const { return static_cast<int32_t>(vert.width); }
    void set_glyphWidth(int32_t value) { vert.width = static_cast<float>(value); }
    int32_t get_glyphHeight() const { return static_cast<int32_t>(-vert.height); }
    void set_glyphHeight(int32_t value);
    int32_t get_bearing() const { return static_cast<int32_t>(vert.x); }
    void set_bearing(int32_t value) { vert.x = static_cast<float>(value); }
    int32_t get_minY() const { return ascent + static_cast<int32_t>(vert.y + vert.height); }
    void set_minY(int32_t value) { vert.height = static_cast<float>(value - ascent) - vert.y; }
    int32_t get_maxY() const { return ascent + static_cast<int32_t>(vert.y); }
    void set_maxY(int32_t value);
    int32_t get_minX() const { return static_cast<int32_t>(vert.x); }
    void set_minX(int32_t value);
    int32_t get_maxX() const { return static_cast<int32_t>(vert.x + vert.width); }
    void set_maxX(int32_t value) { vert.width = static_cast<float>(value) - vert.x; }
    Vector2 get_uvBottomLeft() const { return Vector2(uv.x, uv.y); }
    void set_uvBottomLeft(Vector2 value);
    Vector2 get_uvBottomRight() const;
    void set_uvBottomRight(Vector2 value);
    Vector2 get_uvTopRight() const { return Vector2(uv.x + uv.width, uv.y + uv.height); }
    void set_uvTopRight(Vector2 value);
    Vector2 get_uvTopLeft() const;
    void set_uvTopLeft(Vector2 value);

private:
    void SetRightBottom(Vector2 value);
    void SetLeftTop(Vector2 value);
};

class Font;
using FontTextureRebuiltHandler = rt::Delegate<void(rt::Ref<Font>)>;
using FontRebuiltCallback = rt::Delegate<void()>;
using FontNames = rt::Array<rt::Ref<rt::String>>;

class Font : public Object
{
    OLX_CLASS(Font, Object)
public:
    void ctor();
    void ctor(rt::Ref<rt::String> name);
    void ctor(rt::Ref<FontNames> names, int32_t size);
    static rt::Ref<Font> CreateDynamicFontFromSystemFont(rt::Ref<rt::String> name, int32_t size);
    static rt::Ref<Font> CreateDynamicFontFromSystemFont(rt::Ref<FontNames> names, int32_t size);
    static rt::Ref<FontNames> GetOSInstalledFontNames();
    static void Internal_CreateFont(rt::Ref<Font> font, rt::Ref<rt::String> name);
    static void Internal_CreateDynamicFont(rt::Ref<Font> font, rt::Ref<FontNames> names, int32_t size);

    bool HasCharacter(char16_t c);
    rt::Ref<FontNames> get_fontNames();
    void set_fontNames(rt::Ref<FontNames> value);
    rt::Ref<rt::Array<CharacterInfo>> get_characterInfo();
    void set_characterInfo(rt::Ref<rt::Array<CharacterInfo>> value);
    void RequestCharactersInTexture(rt::Ref<rt::String> characters, int32_t size, int32_t style);
    void RequestCharactersInTexture(rt::Ref<rt::String> characters, int32_t size) { RequestCharactersInTexture(characters, size, 0); }
    void RequestCharactersInTexture(rt::Ref<rt::String> characters) { RequestCharactersInTexture(characters, 0, 0); }
    bool GetCharacterInfo(char16_t c, CharacterInfo& info, int32_t size, int32_t style);
    bool GetCharacterInfo(char16_t c, CharacterInfo& info, int32_t size) { return GetCharacterInfo(c, info, size, 0); }
    bool GetCharacterInfo(char16_t c, CharacterInfo& info) { return GetCharacterInfo(c, info, 0, 0); }
    bool get_dynamic();
    // The engine font's records version: while it holds, glyph records read earlier still hold.
    int32_t get_recordsVersion();
    int32_t get_ascent();
    int32_t get_lineHeight();
    int32_t get_fontSize();
    rt::Ref<Material> get_material();
    void set_material(rt::Ref<Material> value);
    static int32_t MaxVertexCountFor(rt::Ref<rt::String> text) { return text->Length() * 4 + 4; }

    static void add_textureRebuilt(rt::Ref<FontTextureRebuiltHandler> handler)
    {
        textureRebuilt = rt::Combine(textureRebuilt.get(), handler.get());
    }
    static void remove_textureRebuilt(rt::Ref<FontTextureRebuiltHandler> handler)
    {
        textureRebuilt = rt::Remove(textureRebuilt.get(), handler.get());
    }
    void add_textureRebuildCallback(rt::Ref<FontRebuiltCallback> callback)
    {
        m_FontTextureRebuildCallback = rt::Combine(m_FontTextureRebuildCallback.get(), callback.get());
    }
    void remove_textureRebuildCallback(rt::Ref<FontRebuiltCallback> callback)
    {
        m_FontTextureRebuildCallback = rt::Remove(m_FontTextureRebuildCallback.get(), callback.get());
    }
    // Called by the engine by name: the static event first, then the font's own callback.
    static void InvokeTextureRebuilt_Internal(rt::Ref<Font> font);

    static rt::Ref<FontTextureRebuiltHandler> textureRebuilt;
    rt::Ref<FontRebuiltCallback> m_FontTextureRebuildCallback;
};

// Screen-space elements drawn by a camera's GUI layer.
class GUIElement : public Behaviour
{
    OLX_CLASS(GUIElement, Behaviour)
};

// The camera component that draws the elements; HitTest answers the topmost element under a
// screen point, or null.
class GUILayer : public Behaviour
{
    OLX_CLASS(GUILayer, Behaviour)
public:
    rt::Ref<GUIElement> HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(this, &screenPosition); }
    static rt::Ref<GUIElement> INTERNAL_CALL_HitTest(rt::Ref<GUILayer> self, Vector3* screenPosition);
};

// The setters store the field; the element reads it at its next draw.
class GUIText : public GUIElement
{
    OLX_CLASS(GUIText, GUIElement)
public:
    void set_text(rt::Ref<rt::String> value);
    void set_pixelOffset(Vector2 value) { Internal_SetPixelOffset(this, &value); }
    static void Internal_SetPixelOffset(rt::Ref<GUIText> self, Vector2* offset);
    void set_fontSize(int32_t value);
    void set_color(Color value) { INTERNAL_set_color(&value); }
    void INTERNAL_set_color(Color* value);
    // The element's own material copy, made on the first call.
    rt::Ref<Material> get_material();
};

// A texture drawn in screen space; the colour tints it (0.5 is the texture's own colour).
class GUITexture : public GUIElement
{
    OLX_CLASS(GUITexture, GUIElement)
public:
    Color get_color()
    {
        Color value{};
        INTERNAL_get_color(&value);
        return value;
    }
    void set_color(Color value) { INTERNAL_set_color(&value); }
    void INTERNAL_get_color(Color* value);
    void INTERNAL_set_color(Color* value);
    void set_texture(rt::Ref<Texture> value);
};

// The generator's output records: the same layouts as the engine's (Runtime/Text).
struct UIVertex
{
    OLX_VALUE_TYPE(UIVertex)
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;

    // Made by the static constructor: white, the tangent (1, 0, 0, -1), and a vertex at the
    // origin facing -z with those and zero UVs.
    static Color32 defaultColor;
    static Vector4 defaultTangent;
    static UIVertex simpleVert;
    static void cctor();
};

struct UICharInfo
{
    OLX_VALUE_TYPE(UICharInfo)
    Vector2 cursorPos;
    float charWidth;
};

struct UILineInfo
{
    OLX_VALUE_TYPE(UILineInfo)
    int32_t startCharIdx;
    int32_t height;
};

struct TextGenerationSettings
{
    OLX_VALUE_TYPE(TextGenerationSettings)
    rt::Ref<Font> font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    int32_t fontStyle;
    int32_t textAnchor;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    int32_t verticalOverflow;
    int32_t horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds;

    // Field by field, floats nearly equal; generateOutOfBounds does not take part.
    bool Equals(const TextGenerationSettings& other) const;
};

class TextGenerator : public rt::Object
{
    OLX_CLASS(TextGenerator, rt::Object)
public:
    void* nativePtr;
    rt::Ref<rt::String> m_LastString;
    TextGenerationSettings m_LastSettings;
    bool m_HasGenerated;
    bool m_LastValid;
    rt::Ref<sys::List<UIVertex>> m_Verts;
    rt::Ref<sys::List<UICharInfo>> m_Characters;
    rt::Ref<sys::List<UILineInfo>> m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;

    void ctor() { ctor(50); }
    void ctor(int32_t initialCapacity);
    void Init();
    void Dispose_cpp();
    void Dispose() { Dispose_cpp(); }
    void Finalize() override;

    bool Populate(rt::Ref<rt::String> text, TextGenerationSettings settings);
    bool PopulateAlways(rt::Ref<rt::String> text, TextGenerationSettings settings);
    void Invalidate() { m_HasGenerated = false; }
    float GetPreferredWidth(rt::Ref<rt::String> text, TextGenerationSettings settings);
    float GetPreferredHeight(rt::Ref<rt::String> text, TextGenerationSettings settings);
    Rect get_rectExtents();
    int32_t get_vertexCount();
    int32_t get_characterCount();
    int32_t get_lineCount();
    int32_t get_fontSizeUsedForBestFit();
    int32_t get_characterCountVisible();
    rt::Ref<sys::List<UIVertex>> get_verts();
    rt::Ref<sys::List<UICharInfo>> get_characters();
    rt::Ref<sys::List<UILineInfo>> get_lines();
    void GetVertices(rt::Ref<sys::List<UIVertex>> list);
    void GetCharacters(rt::Ref<sys::List<UICharInfo>> list);
    void GetLines(rt::Ref<sys::List<UILineInfo>> list);
    rt::Ref<rt::Array<UIVertex>> GetVerticesArray();
    rt::Ref<rt::Array<UICharInfo>> GetCharactersArray();
    rt::Ref<rt::Array<UILineInfo>> GetLinesArray();

private:
    TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);
};
} // namespace OlvexEngine
