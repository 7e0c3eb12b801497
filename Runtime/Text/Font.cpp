/*
 * Keeps a font's glyph records and answers lookups on them. Records for codes up to 255 at the
 * font's own size and normal style sit in a direct table; the rest go to an append-only list found
 * through a hash index. Loading converts old grid fonts, rebuilds both tables from the serialized
 * records and, for dynamic fonts, loads faces and resets the atlas. Lookups map the character and
 * normalise size and style first, so that both match the stored keys. The free functions create
 * dynamic fonts, reset all atlases and publish the text classes.
 */
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TextMeshCache.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/TimeManager.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/FontFaces.h"

#include <algorithm>
#include <cstring>

OLVEX_IMPLEMENT_SERIALIZE(TextRenderingPrivate::Font)

namespace
{
int (*s_FrameSource)() = nullptr;
void (*s_FontChanged)() = nullptr;
} // namespace

int CurrentFontFrame()
{
    // An installed source wins over the time manager, so frame stamps can be driven without one.
    if (s_FrameSource != nullptr)
        return s_FrameSource();
    TimeManager* time = TimeManagerInstance();
    return time != nullptr ? time->GetFrameCount() : 0;
}

void SetFontFrameSourceForTests(int (*source)()) { s_FrameSource = source; }

namespace TextRenderingPrivate
{
Font::Font(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode)
{
    m_AsciiCharacters.fill(CharacterInfo::Blank());
}

Font::~Font() { ReleaseFaces(); }

void Font::ReleaseFaces()
{
    // A cached entry may hold a null face, which is skipped; clearing the map keeps a second call
    // from releasing a face twice.
    for (auto& entry : m_FaceCache)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    m_FaceCache.clear();
}

void Font::ResetToDefaults()
{
    NamedObject::ResetToDefaults();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

int32_t Font::MapCharacterCase(uint32_t character) const
{
    // Works on the low byte only. In mode 2 with a start offset of 32, 'A' (65) becomes 97 and
    // then 65.
    const uint8_t low = static_cast<uint8_t>(character & 0xFF);
    int8_t b = static_cast<int8_t>(low);
    if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
        b = static_cast<int8_t>(b + 32);
    else if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
        b = static_cast<int8_t>(b - 32);
    return static_cast<int32_t>(b) - m_AsciiStartOffset;
}

void Font::RefuseSizeAndStyle(int& size, int& style) const
{
    // Reports and then clears the override, so the lookup goes on with the font's own size and
    // style.
    OLVEX_ERROR_OBJECT(GetInstanceID(), "Font size and style overrides are only supported for dynamic fonts.");
    size = 0;
    style = 0;
}

void Font::RebuildRecordIndex()
{
    size_t capacity = kRecordSlots;
    // Doubling keeps the size a power of two, as the mask needs, and the spare room guarantees an
    // empty slot to end each probe. 511 records still fit 1024 slots; 512 need 2048.
    while (capacity < 2 * (m_Records.size() + 1))
        capacity *= 2;
    m_RecordIndex.assign(capacity, RecordSlot{0, 0, 0, kNoRecord});
    m_RecordMask = capacity - 1;
    for (size_t position = 0; position < m_Records.size(); ++position)
    {
        const CharacterInfo& record = m_Records[position];
        RecordSlot& slot = m_RecordIndex[RecordSlotOf(record.index, record.size, record.style)];
        if (slot.position == kNoRecord) // a later duplicate of a key is never found
            slot = RecordSlot{record.index, record.size, record.style, static_cast<uint32_t>(position)};
    }
}

bool Font::TouchCharacter(uint32_t character, int size, int style)
{
    return TouchCharacterAt(character, size, style, CurrentFontFrame()) != nullptr;
}

CharacterInfo* Font::TouchCharacterAt(uint32_t character, int size, int style, int frame)
{
    const uint32_t glyph = static_cast<uint32_t>(MapCharacter(character));
    NormalizeSizeAndStyle(size, style);
    CharacterInfo* record = nullptr;
    // A table entry with width 0 counts as present only when marked missing, meaning no face has
    // the glyph. A blank entry goes on to the list, and a null answer there means the glyph is
    // absent.
    if (glyph > 255 || size != 0 || style != 0 ||
        (m_AsciiCharacters[glyph].width == 0.0f && !m_AsciiCharacters[glyph].missing))
    {
        record = FindListedRecord(glyph, size, style);
        if (record == nullptr)
            return nullptr;
    }
    else
        record = &m_AsciiCharacters[glyph];
    record->lastUsedFrame = frame;
    return record;
}

bool Font::HasCharacter(uint32_t character)
{
    // A dynamic font answers from the code alone, without asking a face or packing anything; a
    // static one needs a record, which this lookup also stamps as used.
    if (IsDynamic())
        return character >= 32;
    return TouchCharacter(character, 0, 0);
}

void Font::GetCharacterRects(uint32_t character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped)
{
    float advance = 0.0f;
    GetCharacterRectsAndAdvance(character, size, style, vert, uv, flipped, advance);
}

float Font::GetCharacterAdvance(uint32_t character, int size, int style)
{
    NormalizeSizeAndStyle(size, style);
    const uint32_t glyph = static_cast<uint32_t>(MapCharacter(character));
    // Neither packs nor stamps: a glyph that has not been prepared yet has advance 0.
    if (const CharacterInfo* record = FindRecord(glyph, size, style))
        return record->width * m_Kerning;
    return 0.0f;
}

void Font::GetScaledFontSize(float lineHeight, float& size, float& lineSpacing, int& fontSize) const
{
    // With font size 16 and line spacing 20, a line height of 40 gives size 32.
    size = static_cast<float>(m_FontSize) * lineHeight / m_LineSpacing;
    lineSpacing = m_LineSpacing;
    fontSize = m_FontSize;
}

InstanceID Font::GetRenderingTexture() const
{
    if (Texture* texture = m_Texture)
        return texture->GetInstanceID();
    // The material's "_MainTex" answers once materials are linked below the text code.
    return 0;
}

void Font::StoreCharacterRecord(const CharacterInfo& info)
{
    if (info.index <= 255 && info.size == 0 && info.style == 0)
    {
        if (m_AsciiCharacters[info.index].index != 0xFFFFFFFFu)
            ++m_RecordsVersion; // a record someone may hold is replaced
        m_AsciiCharacters[info.index] = info;
        return;
    }
    // Must run before the probe: a new font has an empty index, and growing later would invalidate
    // the slot reference taken below.
    if (2 * (m_Records.size() + 1) > m_RecordIndex.size())
        RebuildRecordIndex();
    RecordSlot& slot = m_RecordIndex[RecordSlotOf(info.index, info.size, info.style)];
    if (slot.position != kNoRecord)
        return; // the first record of a key holds
    slot = RecordSlot{info.index, info.size, info.style, static_cast<uint32_t>(m_Records.size())};
    m_Records.push_back(info);
}

void Font::AddCharacterRecord(const CharacterInfo& info)
{
    // Kept in the source list as well, so a later table rebuild brings the record back.
    m_CharacterRects.push_back(info);
    StoreCharacterRecord(info);
}

void Font::RebuildCharacterTables()
{
    // Raised unconditionally, since the tables are blanked first and storing into blank entries
    // would not raise it.
    ++m_RecordsVersion;
    m_AsciiCharacters.fill(CharacterInfo::Blank());
    m_Records.clear();
    RebuildRecordIndex();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& record = m_CharacterRects[i];
        // A record without an index takes its position: the fourth one becomes glyph 3. The number
        // is written back to the source list.
        if (record.index == 0xFFFFFFFFu)
            record.index = static_cast<uint32_t>(i);
        StoreCharacterRecord(record);
    }
}

void Font::AwakeAfterLoad(int awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    // A negative scale marks an old grid font and holds minus its column count. With 16 columns
    // and a texture 256 wide the scale is 0.0625, so a cell becomes 16 by -16 pixels and an
    // advance of 1 becomes 16. The scale is positive afterwards, so a second awake does not
    // convert again.
    if (m_PixelScale < 0.0f)
    {
        float scale = 1.0f;
        if (Texture* texture = m_Texture)
            if (texture->GetDataWidth() > 0)
                scale = -m_PixelScale / static_cast<float>(texture->GetDataWidth());
        m_PixelScale = scale;
        for (CharacterInfo& record : m_CharacterRects)
        {
            record.vert = Rectf{0.0f, 0.0f, 1.0f / scale, -1.0f / scale};
            record.width = record.width / scale;
        }
        m_LineSpacing = m_LineSpacing / scale;
    }
    // Follows the conversion because the tables hold copies of the records.
    RebuildCharacterTables();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            OLVEX_ERROR_OBJECT(GetInstanceID(), "Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        LoadFaces();
        ResetAtlas();
        // Mode 0 raises the rebuilt event and notifies below; mode 1 only raises it; mode 2 only
        // notifies.
        if (awakeMode == 0 || (awakeMode & 1) != 0)
            RaiseTextureRebuilt();
    }
    if ((awakeMode & 1) == 0)
        NotifyFontChanged();
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Font.names can only be set for dynamic fonts.");
        return;
    }
    // Setting the same names in the same order keeps the atlas and its packed glyphs.
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    ResetAtlas();
}

int Font::GetCharacterIndexAtWidth(const uint16_t* text, int count, int size, int style, float width)
{
    PrepareCharactersForText(text, count, 0, 0, 0, {});
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float advance = GetCharacterAdvance(text[i], size, style);
        // One character without an advance makes the whole answer -1, even if earlier ones fitted.
        if (advance == 0.0f)
            return -1;
        sum += advance;
        // With advances of 5, 5 and 5 and a width of 12, the sum 15 is too much at index 2, so 2
        // characters fit. A sum equal to the width still fits.
        if (sum > width)
            return i;
    }
    return count;
}

bool Font::FindKerning(uint16_t first, uint16_t second, float& value) const
{
    // Later entries do not replace earlier ones: the first stored pair of a key holds.
    for (const KerningValue& entry : m_KerningValues)
        if (entry.key.first == first && entry.key.second == second)
        {
            value = entry.value;
            return true;
        }
    // The caller's value is left untouched when the pair is absent; order matters, so (a, b) does
    // not answer for (b, a).
    return false;
}
} // namespace TextRenderingPrivate

void NotifyFontChanged()
{
    if (s_FontChanged != nullptr)
        s_FontChanged();
}

void SetFontChangedCallback(void (*callback)()) { s_FontChanged = callback; }

void ResetAllDynamicFonts()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    FindObjectsOfClass(kClassID_Font, fonts, false);
    for (Object* object : fonts)
        static_cast<Font*>(object)->ResetAtlas();
    // Once, after the loop, so the flush comes when every atlas has already been reset.
    NotifyFontChanged();
}

Font* CreateDynamicFont(const std::vector<std::string>& names, int size)
{
    Font* font = NewEngineObject<Font>(0, kMemFont);
    Texture2D* texture = NewEngineObject<Texture2D>(0, kMemTexture);
    Material* material = Material::CreateFromCode(0, kMemBaseObject);
    if (font == nullptr || texture == nullptr || material == nullptr)
        return nullptr;
    if (!names.empty())
    {
        font->SetObjectName(names[0].c_str());
        texture->SetObjectName(names[0].c_str());
        material->SetObjectName(names[0].c_str());
    }
    // Must come before SetFontNames, which refuses a font that is not dynamic.
    font->m_ConvertCase = kDynamicFont;
    font->SetFontNames(names);
    font->m_Texture = PPtr<Texture>(texture);
    font->m_DefaultMaterial = PPtr<Material>(material);
    // A requested size of 800 is stored as 500, the same limit lookups apply.
    font->m_FontSize = std::min(size, kMaxFontSize);
    font->LoadFaces();
    // Naming the font may already have reset the atlas, but before texture, size and faces were in
    // place, so it is reset again here.
    font->ResetAtlas();
    BuiltinResources* resources = GetBuiltinResources();
    // Before the built-in resources are up no shader is set here, and the font is still returned.
    if (resources != nullptr && AreBuiltinResourcesInitialized())
        material->SetShader(DynamicObjectCast<Shader>(resources->GetResource(kClassID_Shader, "Font.shader")));
    material->SetTexture(FastPropertyName::IndexOf("_MainTex"), texture);
    return font;
}

namespace
{
void InitializeFontClass() { InitializeFontEngine(); }
void CleanupFontClass() { CleanupFontEngine(); }
} // namespace

void PublishTextClasses()
{
    PublishTextRenderingModule();
    PublishGUITextClass();
    PublishGUITextureClass();
    // Ties the font engine to the Font class: it starts and stops with the class callbacks, not
    // with the first font.
    PublishClassCallbacks(kClassID_Font, &ProduceObject<Font>, sizeof(Font), &InitializeFontClass, nullptr,
                          &CleanupFontClass);
}
