#pragma once
// Font (class 128): the engine's font asset, static or dynamic.
//
// A static font carries a glyph texture and serialized glyph records (m_CharacterRects). A
// dynamic font (m_ConvertCase == kDynamicFont) rasterises glyphs on demand with FreeType from its
// own file bytes (m_FontData) or from the faces its family names find (FontFaces.h), and packs
// them into an 8-bit atlas texture it owns (FontAtlas.cpp). The texture is kept readable: its own
// pixels are the atlas image, so every upload of it shows the glyphs packed so far.
//
// Every text consumer asks three questions per character: is it available at this size and
// style (TouchCharacter), where are its rectangles (GetCharacterRects), what is its advance
// (GetCharacterAdvance). Size 0 means m_FontSize; a size equal to m_FontSize is stored as 0 and
// sizes above 500 become 500.
//
// Threads: main thread only. Failures: lookups of absent glyphs answer false, zero rectangles or
// advance 0; a request that cannot fit the atlas reports and answers false.

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Containers/DynamicArray.h"
#include "Runtime/Text/TextMarkup.h"

// FreeType's face handle, as its header declares it (the header itself stays with the text code).
typedef struct FT_FaceRec_* FT_Face;

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class Texture2D;

enum FontStyle : int
{
    kStyleNormal = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleBoldItalic = 3,
};

inline constexpr int kDynamicFont = -2;
inline constexpr int kMaxFontSize = 500;

// A rectangle as the stored form writes it ("Rectf": x, y, width, height).
struct StoredRect
{
    Rectf rect;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rect.x, "x");
        transfer.Transfer(rect.y, "y");
        transfer.Transfer(rect.width, "width");
        transfer.Transfer(rect.height, "height");
    }
};

// One glyph record.
struct CharacterInfo
{
    uint32_t index = 0xFFFFFFFFu; // glyph index; all bits set in a blank record
    Rectf uv;                     // texture rectangle, 0..1
    Rectf vert;                   // quad relative to the pen, in pixels (height negative)
    float width = 0.0f;           // advance before m_Kerning
    int32_t size = 0;             // 0 = the font's own size (not stored)
    int32_t style = 0;            // FontStyle bits (not stored)
    int32_t lastUsedFrame = 0;    // not stored
    bool flipped = false;         // stored turned in the texture
    bool missing = false;         // no face has the glyph: kept so it is not packed again (not stored)

    static CharacterInfo Blank()
    {
        CharacterInfo info;
        info.index = 0xFFFFFFFFu;
        return info;
    }

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        StoredRect storedUv{uv};
        StoredRect storedVert{vert};
        transfer.Transfer(storedUv, "uv");
        transfer.Transfer(storedVert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
        if (transfer.IsReading())
        {
            uv = storedUv.rect;
            vert = storedVert.rect;
            if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
                if (!transfer.IsCurrentVersion())
                    width = vert.width;
        }
    }
};

// One kerning entry: the amount for the ordered pair (first, second).
struct KerningValue
{
    struct Key
    {
        uint16_t first = 0, second = 0;
        static const char* GetTypeString() { return "pair"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(first, "first");
            transfer.Transfer(second, "second");
        }
    };
    Key key;
    float value = 0.0f;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(key, "first");
        transfer.Transfer(value, "second");
    }
};
// Stored as a "map" of pairs.
struct KerningTable : std::vector<KerningValue>
{
};
template <>
struct TransferArrayTraits<KerningTable> : std::true_type
{
    using Element = KerningValue;
    static constexpr const char* kTypeName = "map";
};

// One per-character kerning entry of the old grid fonts.
struct LegacyGridKerning
{
    int32_t first = 0;
    float second = 0.0f;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Family name and style of a face.
struct FontKey
{
    std::string name;
    int32_t style = 0;
    friend bool operator<(const FontKey& a, const FontKey& b)
    {
        const int order = a.name.compare(b.name);
        return order != 0 ? order < 0 : a.style < b.style;
    }
    friend bool operator==(const FontKey&, const FontKey&) = default;
};
// A family name and style to look up without copying the name.
struct FontKeyView
{
    std::string_view name;
    int32_t style = 0;
};
// FontKey's order, over keys and views alike.
struct FontKeyOrder
{
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        const int order = std::string_view(a.name).compare(std::string_view(b.name));
        return order != 0 ? order < 0 : a.style < b.style;
    }
};
typedef std::map<FontKey, FT_Face, FontKeyOrder> FontFaceCache;

// The packer of a dynamic font's atlas (runtime only).
struct AtlasPoint
{
    int x = 0, y = 0;
    friend bool operator<(const AtlasPoint& a, const AtlasPoint& b)
    {
        const int sa = a.x + a.y, sb = b.x + b.y;
        return sa != sb ? sa < sb : a.x < b.x;
    }
    friend bool operator==(const AtlasPoint&, const AtlasPoint&) = default;
};
struct AtlasRect
{
    int x = 0, y = 0, width = 0, height = 0;
};
struct AtlasPacker
{
    uint32_t atlasWidth = 256, atlasHeight = 256;
    uint32_t blockSize = 1;
    uint32_t blockIndex = 0;
    std::vector<AtlasRect> placedRects;
    std::set<AtlasPoint> freeCorners{AtlasPoint{}};
    std::set<AtlasPoint>::iterator cursor = freeCorners.begin();
    // The block's taken pixels, one bit each, rows of `occupancyWords` words: whether a rectangle
    // is free costs its rows, not a pass over every placed rectangle. Made again from placedRects
    // whenever the block size it was made for (occupancySize) is not the current one.
    std::vector<uint64_t> occupancy;
    uint32_t occupancySize = 0, occupancyWords = 0;
    bool degeneratePlaced = false; // an empty rectangle was placed in this block
    // The atlas pixels written since the last upload (x0 >= x1: none).
    int dirtyX0 = 0, dirtyY0 = 0, dirtyX1 = 0, dirtyY1 = 0;

    AtlasPacker() = default;
    AtlasPacker(const AtlasPacker&) = delete;
    AtlasPacker& operator=(const AtlasPacker&) = delete;
    void ResetBlock()
    {
        placedRects.clear();
        freeCorners.clear();
        freeCorners.insert(AtlasPoint{});
        cursor = freeCorners.begin();
        occupancySize = 0;
        degeneratePlaced = false;
    }
};

namespace TextRenderingPrivate
{
class Font : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_Font;

    Font(int memoryLabel, ObjectCreationMode mode);
    ~Font() override;

    // Object slots.
    void AwakeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Font"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // ---- lookups
    int32_t MapCharacter(uint32_t character) const
    {
        if (m_ConvertCase == 2 || m_ConvertCase == 1)
            return MapCharacterCase(character);
        return static_cast<int32_t>(character - static_cast<uint32_t>(m_AsciiStartOffset));
    }
    bool TouchCharacter(uint32_t character, int size, int style);
    bool HasCharacter(uint32_t character);
    void GetCharacterRects(uint32_t character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped);
    // Moves on whenever a record handed out earlier may no longer hold: the tables rebuilt (an
    // atlas reset, new records from a script or a load) or a record replaced. Appending a record
    // for a glyph that had none leaves it, so a reader that keeps records it found stays exact
    // by comparing this number alone.
    uint32_t GetRecordsVersion() const { return m_RecordsVersion; }
    float GetCharacterAdvance(uint32_t character, int size, int style);
    // Both of the above with one lookup (what layout asks for every glyph).
    void GetCharacterRectsAndAdvance(uint32_t character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped,
                                     float& advance)
    {
        const uint32_t glyph = static_cast<uint32_t>(MapCharacter(character));
        NormalizeSizeAndStyle(size, style);
        const CharacterInfo* record = FindRecord(glyph, size, style);
        vert = record != nullptr ? record->vert : Rectf();
        uv = record != nullptr ? record->uv : Rectf();
        flipped = record != nullptr && record->flipped;
        advance = record != nullptr ? record->width * m_Kerning : 0.0f;
    }
    // Size for a line height h: (m_FontSize x h / m_LineSpacing, m_LineSpacing, m_FontSize).
    void GetScaledFontSize(float lineHeight, float& size, float& lineSpacing, int& fontSize) const;
    InstanceID GetRenderingTexture() const;
    void SetFontNames(const std::vector<std::string>& names);
    void RebuildCharacterTables();
    // Characters that fit before the running advance passes width; -1 when one has no advance.
    int GetCharacterIndexAtWidth(const uint16_t* text, int count, int size, int style, float width);
    // The kerning amount of (first, second), compared on the full 16-bit codes; false when absent.
    bool FindKerning(uint16_t first, uint16_t second, float& value) const;

    // ---- atlas (FontAtlas.cpp)
    bool PrepareCharactersForText(const uint16_t* text, int count, int size, int ignored, int style,
                                  const std::vector<MarkupChange>& changes);
    // The same, also giving the record each text position asked for (count handles for
    // PreparedRecord; kNoPreparedRecord where none was asked for, and everywhere when the request
    // fails). Handles hold until the records next change (the next request that packs a glyph).
    bool PrepareCharactersForText(const uint16_t* text, int count, int size, int ignored, int style,
                                  const std::vector<MarkupChange>& changes, uint32_t* recordOf);
    static constexpr uint32_t kNoPreparedRecord = 0xFFFFFFFFu;
    const CharacterInfo& PreparedRecord(uint32_t handle) const
    {
        return (handle & kAsciiHandle) != 0 ? m_AsciiCharacters[handle & 0xFF] : m_Records[handle];
    }
    // Packs one glyph and uploads it (a request packs all its glyphs, then uploads them at once).
    bool RenderAndPackGlyph(uint32_t character, int size, int ignored, int style);
    bool ResetAtlas();
    // Uploads the atlas pixels written since the last upload, as one region.
    void UploadAtlasChanges();
    void GrowAtlas(int largestSize);
    void RaiseTextureRebuilt();
    // ---- faces (FontFaces.cpp)
    void LoadFaces();

    // ---- fields, read and written by the text code and the tools
    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    KerningTable m_KerningValues;
    float m_Kerning = 1.0f;
    int32_t m_CharacterSpacing = 1;
    int32_t m_CharacterPadding = 0;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    std::vector<CharacterInfo> m_CharacterRects;
    dynamic_array<char> m_FontData{kMemFont};
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    AtlasPacker m_Packer;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    int32_t m_FontRenderingMode = 0;
    FontFaceCache m_FaceCache;

    // Records outside the ASCII table, in the order they arrived (the index below finds them).
    std::vector<CharacterInfo> m_Records;
    std::array<CharacterInfo, 256> m_AsciiCharacters;

private:
    // Every record of m_Records under its (glyph, size, style), by open addressing (linear
    // probing over a power-of-two table kept at most half full): a lookup is one hash and, as a
    // rule, one slot. The first record of a key holds; later ones with the same key are kept in
    // the list but never found. Positions are stable: records are only ever appended.
    struct RecordSlot
    {
        uint32_t glyph;
        int32_t size;
        int32_t style;
        uint32_t position; // kNoRecord: an empty slot
    };
    static constexpr uint32_t kNoRecord = 0xFFFFFFFFu;
    static constexpr size_t kRecordSlots = 1024; // the smallest table
    std::vector<RecordSlot> m_RecordIndex;
    size_t m_RecordMask = 0;
    uint32_t m_RecordsVersion = 0;
    void RebuildRecordIndex();
    // The slot holding the key, or the empty slot where it would go.
    size_t RecordSlotOf(uint32_t glyph, int size, int style) const
    {
        uint32_t h = glyph * 0x9E3779B1u ^ static_cast<uint32_t>(size) * 0x85EBCA77u ^
                     static_cast<uint32_t>(style) * 0xC2B2AE3Du;
        h ^= h >> 16;
        h *= 0x7FEB352Du;
        size_t i = (h ^ (h >> 15)) & m_RecordMask;
        for (;; i = (i + 1) & m_RecordMask)
        {
            const RecordSlot& slot = m_RecordIndex[i];
            if (slot.position == kNoRecord || (slot.glyph == glyph && slot.size == size && slot.style == style))
                return i;
        }
    }
    CharacterInfo* FindListedRecord(uint32_t glyph, int size, int style)
    {
        if (m_RecordIndex.empty())
            return nullptr;
        const uint32_t position = m_RecordIndex[RecordSlotOf(glyph, size, style)].position;
        return position != kNoRecord ? &m_Records[position] : nullptr;
    }
    // TouchCharacter with the frame stamp given (one stamp serves a whole text); the record, or
    // null when absent.
    CharacterInfo* TouchCharacterAt(uint32_t character, int size, int style, int frame);
    static constexpr uint32_t kAsciiHandle = 0x80000000u;
    uint32_t HandleOf(const CharacterInfo* record) const
    {
        if (record >= m_AsciiCharacters.data() && record < m_AsciiCharacters.data() + m_AsciiCharacters.size())
            return kAsciiHandle | static_cast<uint32_t>(record - m_AsciiCharacters.data());
        return static_cast<uint32_t>(record - m_Records.data());
    }
    // RenderAndPackGlyph without the upload.
    bool PackGlyph(uint32_t character, int size, int style, int frame);

    // Size 0 for the font's own size, at most kMaxFontSize; a static font refuses overrides.
    bool NormalizeSizeAndStyle(int& size, int& style) const
    {
        if (size == m_FontSize)
            size = 0;
        if (size > kMaxFontSize)
            size = kMaxFontSize;
        if (!IsDynamic() && (size != 0 || style != 0))
            RefuseSizeAndStyle(size, style);
        return true;
    }
    void RefuseSizeAndStyle(int& size, int& style) const;
    int32_t MapCharacterCase(uint32_t character) const;
    CharacterInfo* FindRecord(uint32_t glyph, int size, int style)
    {
        if (glyph <= 255 && size == 0 && style == 0)
            return &m_AsciiCharacters[glyph];
        return FindListedRecord(glyph, size, style);
    }
    void StoreCharacterRecord(const CharacterInfo& info);
    friend struct FontAtlasAccess;

public:
    void AddCharacterRecord(const CharacterInfo& info);
    void CollectCharactersUsedThisFrame(std::vector<uint16_t>& characters, std::vector<int32_t>& sizes,
                                        std::vector<int32_t>& styles);
    void ReleaseFaces();
};
} // namespace TextRenderingPrivate

using TextRenderingPrivate::Font;

// The frame number records are stamped with: the time manager's frame count, or the test clock.
int CurrentFontFrame();
void SetFontFrameSourceForTests(int (*source)());

// Font, atlas texture and material (the built-in "Font.shader" over the atlas) in one step; the
// font is dynamic.
Font* CreateDynamicFont(const std::vector<std::string>& names, int size);
// Flushes everything that holds geometry of the old atlas layouts (the text-mesh cache).
void NotifyFontChanged();
// Installs what NotifyFontChanged calls; null calls nothing.
void SetFontChangedCallback(void (*callback)());
// Resets every loaded font's atlas, then NotifyFontChanged.
void ResetAllDynamicFonts();
// Called with the font whose atlas was rebuilt by an outermost request; the managed API installs
// the event raiser.
void SetTextureRebuiltCallback(void (*callback)(Font* font));
// The Font class's callbacks with the class registry; start-up calls it beside the other areas'.
void PublishTextClasses();

// ------------------------------------------------------------------ stored form

template <class TransferFunction>
void TextRenderingPrivate::Font::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A dynamic font's glyph records belong to one run: they are never stored, and stored ones
    // are dropped (m_ConvertCase was transferred just before, so the value read decides).
    if (IsDynamic())
    {
        std::vector<CharacterInfo> none;
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Transfer(m_KerningValues, "m_KerningValues", 1);
    transfer.Transfer(m_PixelScale, "m_PixelScale", 1);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
    {
        if (transfer.IsStoredVersionAtMost(3))
        {
            bool gridFont = false;
            transfer.Transfer(gridFont, "m_GridFont");
            if (gridFont)
            {
                int32_t countX = 0, countY = 0;
                transfer.Transfer(countX, "m_FontCountX");
                transfer.Transfer(countY, "m_FontCountY");
                std::vector<LegacyGridKerning> kerning;
                transfer.Transfer(kerning, "m_PerCharacterKerning");
                m_PixelScale = -static_cast<float>(countX);
                const int64_t cells = static_cast<int64_t>(countX) * countY;
                for (int64_t i = 0; countX > 0 && countY > 0 && i < cells && i < 65536; ++i)
                {
                    CharacterInfo info;
                    info.index = static_cast<uint32_t>(i);
                    info.uv = Rectf{static_cast<float>(i % countX) / countX,
                                    1.0f - static_cast<float>(i / countX) / countY - 1.0f / countY, 1.0f / countX,
                                    1.0f / countY};
                    info.vert = Rectf{0.0f, 0.0f, 1.0f, -1.0f};
                    info.width = 1.0f;
                    for (const LegacyGridKerning& pair : kerning)
                        if (pair.first - m_AsciiStartOffset == i)
                            info.width = pair.second;
                    m_CharacterRects.push_back(info);
                }
            }
        }
    }
    transfer.Transfer(m_FontData, "m_FontData", 1);
    transfer.Align();
    float storedSize = static_cast<float>(m_FontSize);
    transfer.Transfer(storedSize, "m_FontSize", 1);
    if (transfer.IsReading())
        m_FontSize = static_cast<int32_t>(storedSize);
    transfer.Transfer(m_Ascent, "m_Ascent", 1);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
        if (transfer.IsStoredVersion(1))
            m_LineSpacing += 1.0f;
}
