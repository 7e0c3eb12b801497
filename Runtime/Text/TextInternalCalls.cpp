#include "Runtime/Text/TextInternalCalls.h"

#include "Runtime/EngineAPI/Calls/TextCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <cstring>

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

static_assert(sizeof(::UIVertex) == sizeof(OlvexEngine::UIVertex), "the vertex records are copied as bytes");
static_assert(sizeof(::UICharInfo) == sizeof(OlvexEngine::UICharInfo), "the character records are copied as bytes");
static_assert(sizeof(::UILineInfo) == sizeof(OlvexEngine::UILineInfo), "the line records are copied as bytes");

// The engine generator of a managed one; NullReferenceException "GetRef" when there is none.
NativeTextGenerator& GeneratorOf(rt::Object* self)
{
    void* record = self != nullptr ? static_cast<OlvexEngine::TextGenerator*>(self)->nativePtr : nullptr;
    if (record == nullptr)
        rt::ThrowNew<sys::NullReferenceException>("GetRef");
    return *static_cast<NativeTextGenerator*>(record);
}

// A caller's results list is checked before the generator is.
void RequireList(rt::Object* list)
{
    if (list == nullptr)
        rt::ThrowNew<sys::ArgumentException>("The results list cannot be null");
}

// Copies records into a script list: its item array grows to exactly n when shorter.
template <class Managed, class Native>
void FillList(rt::Object* list, const std::vector<Native>& records, size_t n)
{
    auto* target = static_cast<sys::List<Managed>*>(list);
    if (!target->_items || target->_items->Length() < static_cast<int32_t>(n))
        target->_items = rt::Ref<rt::Array<Managed>>(rt::NewArray<Managed>(static_cast<int32_t>(n)));
    if (n > 0)
        std::memcpy(static_cast<void*>(target->_items->Items()), records.data(), n * sizeof(Managed));
    target->_size = static_cast<int32_t>(n);
    ++target->_version;
}

template <class Managed, class Native>
rt::ArrayBase* NewRecordArray(const std::vector<Native>& records, size_t n)
{
    rt::Array<Managed>* array = rt::NewArray<Managed>(static_cast<int32_t>(n));
    if (n > 0)
        std::memcpy(static_cast<void*>(array->Items()), records.data(), n * sizeof(Managed));
    return array;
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
int32_t GetRecordsVersion(rt::Object* self)
{
    return static_cast<int32_t>(NativeObjectOrThrow<Font>(self).GetRecordsVersion());
}
int32_t GetAscent(rt::Object* self) { return static_cast<int32_t>(NativeObjectOrThrow<Font>(self).m_Ascent); }
int32_t GetLineHeight(rt::Object* self) { return static_cast<int32_t>(NativeObjectOrThrow<Font>(self).m_LineSpacing); }
int32_t GetFontSize(rt::Object* self) { return NativeObjectOrThrow<Font>(self).m_FontSize; }

rt::Object* GetFontMaterial(rt::Object* self)
{
    return ManagedWrapperOf(static_cast<Material*>(NativeObjectOrThrow<Font>(self).m_DefaultMaterial));
}

// The id is the one the wrapper holds (0 for null).
void SetFontMaterial(rt::Object* self, rt::Object* material)
{
    Font& font = NativeObjectOrThrow<Font>(self);
    const auto* wrapper = static_cast<const OlvexEngine::Object*>(material);
    font.m_DefaultMaterial.SetInstanceID(wrapper != nullptr ? wrapper->m_InstanceID : 0);
}

rt::Object* GUILayerHitTest(rt::Object* self, const OlvexEngine::Vector3* position)
{
    GUIElement* hit = NativeObjectOrThrow<GUILayer>(self).HitTest(Vector2f{position->x, position->y});
    return hit != nullptr ? ManagedWrapperOf(hit) : nullptr;
}

void SetGUIText(rt::Object* self, rt::String* text)
{
    NativeObjectOrThrow<GUIText>(self).m_Text = text != nullptr ? ScriptApi::StringToUtf8(text) : std::string();
}

void SetGUITextPixelOffset(rt::Object* self, const OlvexEngine::Vector2* offset)
{
    NativeObjectOrThrow<GUIText>(self).m_PixelOffset = Vector2f{offset->x, offset->y};
}

void SetGUITextFontSize(rt::Object* self, int32_t size) { NativeObjectOrThrow<GUIText>(self).m_FontSize = size; }

void SetGUITextColor(rt::Object* self, const OlvexEngine::Color* color)
{
    const ColorRGBA rgba(color->r, color->g, color->b, color->a);
    ColorRGBA::ToPacked32(&NativeObjectOrThrow<GUIText>(self).m_Color, &rgba);
}

// The element's own copy of its material (of the built-in "Font.mat" when it has none): made on
// the first call and stored back, so later calls and the element's draws share it.
rt::Object* GetGUITextMaterial(rt::Object* self)
{
    GUIText& text = NativeObjectOrThrow<GUIText>(self);
    Material* material = text.GetMaterial();
    if (material == nullptr)
    {
        BuiltinResources* resources = GetBuiltinResources();
        if (resources != nullptr && AreBuiltinResourcesInitialized())
            material = DynamicObjectCast<Material>(resources->GetResource(kClassID_Material, "Font.mat"));
    }
    Material* instance = Material::GetInstanceForOwner(material, text, 1);
    if (instance != material)
        text.SetMaterial(instance);
    return ManagedWrapperOf(instance);
}

void GetGUITextureColor(rt::Object* self, OlvexEngine::Color* out)
{
    const ColorRGBA& color = NativeObjectOrThrow<GUITexture>(self).GetColor();
    *out = OlvexEngine::Color(color.r, color.g, color.b, color.a);
}

void SetGUITextureColor(rt::Object* self, const OlvexEngine::Color* color)
{
    NativeObjectOrThrow<GUITexture>(self).SetColor(ColorRGBA(color->r, color->g, color->b, color->a));
}

void SetGUITextureTexture(rt::Object* self, rt::Object* texture)
{
    NativeObjectOrThrow<GUITexture>(self).SetTexture(NativeObjectOrNull<Texture>(texture));
}

void GeneratorInit(rt::Object* self)
{
    static_cast<OlvexEngine::TextGenerator*>(self)->nativePtr = new NativeTextGenerator();
}

void GeneratorDispose(rt::Object* self)
{
    if (self == nullptr)
        return;
    auto* managed = static_cast<OlvexEngine::TextGenerator*>(self);
    delete static_cast<NativeTextGenerator*>(managed->nativePtr);
    // Cleared so a second disposal (the finalizer after Dispose) frees nothing twice.
    managed->nativePtr = nullptr;
}

bool GeneratorPopulate(rt::Object* self, rt::String* const* text, rt::Object* font, OlvexEngine::Color* color,
                       int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style, int32_t richText,
                       int32_t bestFit, int32_t minSize, int32_t maxSize, int32_t verticalOverflow,
                       int32_t horizontalOverflow, int32_t updateBounds, int32_t anchor, float extentsX, float extentsY,
                       float pivotX, float pivotY, int32_t generateOutOfBounds)
{
    GeneratorOf(self);
    const std::string utf8 = ManagedStringArg::ToStdString(text);
    TextGenerationSettings settings;
    const ColorRGBA rgba(color->r, color->g, color->b, color->a);
    ColorRGBA::ToPacked32(&settings.color, &rgba);
    settings.fontSize = fontSize;
    settings.fontStyle = style;
    settings.richText = richText != 0;
    settings.resizeTextForBestFit = bestFit != 0;
    settings.pixelScale = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.resizeTextMinSize = minSize;
    settings.resizeTextMaxSize = maxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds != 0;
    settings.anchor = anchor;
    settings.extents = Vector2f{extentsX, extentsY};
    settings.pivot = Vector2f{pivotX, pivotY};
    settings.generateOutOfBounds = generateOutOfBounds != 0;
    NativeTextGenerator& generator = GeneratorOf(self);
    generator.Populate(utf8, NativeObjectOrNull<Font>(font), settings);
    return GeneratorOf(self).populated;
}

void GeneratorRectExtents(rt::Object* self, OlvexEngine::Rect* out)
{
    const NativeTextGenerator& generator = GeneratorOf(self);
    *out = OlvexEngine::Rect(0.0f, 0.0f, generator.extentsWidth, generator.extentsHeight);
}

int32_t GeneratorVertexCount(rt::Object* self)
{
    const NativeTextGenerator& generator = GeneratorOf(self);
    return generator.populated ? generator.vertexCount : 0;
}

int32_t GeneratorCharacterCount(rt::Object* self)
{
    const NativeTextGenerator& generator = GeneratorOf(self);
    return generator.populated ? static_cast<int32_t>(generator.characters.size()) : 0;
}

int32_t GeneratorLineCount(rt::Object* self)
{
    const NativeTextGenerator& generator = GeneratorOf(self);
    return generator.populated ? static_cast<int32_t>(generator.lines.size()) : 0;
}

int32_t GeneratorBestFitSize(rt::Object* self) { return GeneratorOf(self).fontSizeUsedForBestFit; }

void GeneratorVerticesInternal(rt::Object* self, rt::Object* list)
{
    RequireList(list);
    const NativeTextGenerator& generator = GeneratorOf(self);
    FillList<OlvexEngine::UIVertex>(list, generator.vertices, generator.vertices.size());
}

void GeneratorCharactersInternal(rt::Object* self, rt::Object* list)
{
    RequireList(list);
    const NativeTextGenerator& generator = GeneratorOf(self);
    FillList<OlvexEngine::UICharInfo>(list, generator.characters, generator.characters.size());
}

void GeneratorLinesInternal(rt::Object* self, rt::Object* list)
{
    RequireList(list);
    const NativeTextGenerator& generator = GeneratorOf(self);
    FillList<OlvexEngine::UILineInfo>(list, generator.lines, generator.lines.size());
}

rt::ArrayBase* GeneratorVerticesArray(rt::Object* self)
{
    const NativeTextGenerator& generator = GeneratorOf(self);
    const size_t n = generator.populated ? static_cast<size_t>(generator.vertexCount) : 0;
    return NewRecordArray<OlvexEngine::UIVertex>(generator.vertices, std::min(n, generator.vertices.size()));
}

rt::ArrayBase* GeneratorCharactersArray(rt::Object* self)
{
    const NativeTextGenerator& generator = GeneratorOf(self);
    return NewRecordArray<OlvexEngine::UICharInfo>(generator.characters,
                                                   generator.populated ? generator.characters.size() : 0);
}

rt::ArrayBase* GeneratorLinesArray(rt::Object* self)
{
    const NativeTextGenerator& generator = GeneratorOf(self);
    return NewRecordArray<OlvexEngine::UILineInfo>(generator.lines, generator.populated ? generator.lines.size() : 0);
}
} // namespace TextNatives

// One table of names and natives.
#define OLVEX_TEXT_INTERNAL_CALLS(X)                                        \
    X(text_calls::GetOSInstalledFontNames, GetOSInstalledFontNames)         \
    X(text_calls::CreateFont, CreateFont)                                   \
    X(text_calls::CreateDynamicFont, CreateDynamicFont)                     \
    X(text_calls::HasCharacter, HasCharacter)                               \
    X(text_calls::GetFontNames, GetFontNames)                               \
    X(text_calls::SetFontNames, SetFontNames)                               \
    X(text_calls::GetCharacterInfos, GetCharacterInfos)                     \
    X(text_calls::SetCharacterInfos, SetCharacterInfos)                     \
    X(text_calls::RequestCharacters, RequestCharactersInTexture)            \
    X(text_calls::GetCharacterInfo, GetCharacterInfo)                       \
    X(text_calls::GetDynamic, GetDynamic)                                   \
    X(text_calls::GetRecordsVersion, GetRecordsVersion)                     \
    X(text_calls::GetAscent, GetAscent)                                     \
    X(text_calls::GetLineHeight, GetLineHeight)                             \
    X(text_calls::GetFontSize, GetFontSize)                                 \
    X(text_calls::GetFontMaterial, GetFontMaterial)                         \
    X(text_calls::SetFontMaterial, SetFontMaterial)                         \
    X(text_calls::GUILayerHitTest, GUILayerHitTest)                         \
    X(text_calls::SetGUIText, SetGUIText)                                   \
    X(text_calls::SetGUITextPixelOffset, SetGUITextPixelOffset)             \
    X(text_calls::SetGUITextFontSize, SetGUITextFontSize)                   \
    X(text_calls::SetGUITextColor, SetGUITextColor)                         \
    X(text_calls::GetGUITextMaterial, GetGUITextMaterial)                   \
    X(text_calls::GetGUITextureColor, GetGUITextureColor)                   \
    X(text_calls::SetGUITextureColor, SetGUITextureColor)                   \
    X(text_calls::SetGUITextureTexture, SetGUITextureTexture)               \
    X(text_calls::GeneratorInit, GeneratorInit)                             \
    X(text_calls::GeneratorDispose, GeneratorDispose)                       \
    X(text_calls::GeneratorPopulate, GeneratorPopulate)                     \
    X(text_calls::GeneratorRectExtents, GeneratorRectExtents)               \
    X(text_calls::GeneratorVertexCount, GeneratorVertexCount)               \
    X(text_calls::GeneratorVerticesInternal, GeneratorVerticesInternal)     \
    X(text_calls::GeneratorVerticesArray, GeneratorVerticesArray)           \
    X(text_calls::GeneratorCharacterCount, GeneratorCharacterCount)         \
    X(text_calls::GeneratorCharactersInternal, GeneratorCharactersInternal) \
    X(text_calls::GeneratorCharactersArray, GeneratorCharactersArray)       \
    X(text_calls::GeneratorLineCount, GeneratorLineCount)                   \
    X(text_calls::GeneratorLinesInternal, GeneratorLinesInternal)           \
    X(text_calls::GeneratorLinesArray, GeneratorLinesArray)                 \
    X(text_calls::GeneratorBestFitSize, GeneratorBestFitSize)

void RegisterTextInternalCalls()
{
#define OLVEX_REGISTER_TEXT_CALL_(name, native) RegisterInternalCall(name, &TextNatives::native);
    OLVEX_TEXT_INTERNAL_CALLS(OLVEX_REGISTER_TEXT_CALL_)
#undef OLVEX_REGISTER_TEXT_CALL_
    SetTextureRebuiltCallback(&RaiseManagedTextureRebuilt);
}
