// The dynamic font atlas: glyphs rasterised on demand with FreeType and packed into the font's
// 8-bit texture, block by block; when the texture is full every glyph not used this frame is
// dropped and the rest packed again, growing the texture when they still fill most of it. The
// texture's own pixels are the atlas image the glyphs are copied into.

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Text/FontAtlas.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
int s_TextureChangeNesting = 0;
void (*s_TextureRebuilt)(Font* font) = nullptr;

uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

struct GlyphBitmap
{
    const uint8_t* pixels = nullptr;
    int width = 0, rows = 0, pitch = 0;
    Rectf vert;
    float advance = 0.0f;
};

bool RenderGlyphBitmap(Font& font, uint32_t character, int size, int style, GlyphBitmap& out)
{
    // The face lookup answers the glyph index too: FreeType is asked for it once.
    uint32_t glyph = 0;
    FT_Face face =
        GetFaceForCharacter(font.m_FaceCache, font.m_FontNames, font.m_FallbackFonts, style, character, &glyph);
    if (face == nullptr && GetBuiltinResources() != nullptr && AreBuiltinResourcesInitialized())
        if (Font* builtin = DynamicObjectCast<Font>(GetBuiltinResources()->GetResource(kClassID_Font, "Arial.ttf")))
            if (builtin != &font)
                face = GetFaceForCharacter(builtin->m_FaceCache, builtin->m_FontNames, builtin->m_FallbackFonts, style,
                                           character, &glyph);
    if (face == nullptr)
        return false;
    if (size == 0)
        size = font.m_FontSize;
    const int faceStyle = FaceStyleBits(face);
    FT_Matrix transform;
    transform.xx = (style & kStyleBold) != 0 && (faceStyle & kStyleBold) == 0 ? 0x14000 : 0x10000;
    transform.xy = (style & kStyleItalic) != 0 && (faceStyle & kStyleItalic) == 0 ? 0x4000 : 0;
    transform.yx = 0;
    transform.yy = 0x10000;
    FT_Set_Transform(face, &transform, nullptr);
    // Setting the size recomputes the face's scaled metrics: skipped when the face already has it.
    if (face->size == nullptr || face->size->metrics.x_ppem != size || face->size->metrics.y_ppem != size)
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
    if (glyph == 0)
        return false;
    FT_Int32 flags = FT_LOAD_NO_HINTING;
    switch (font.m_FontRenderingMode)
    {
    case 0: flags = FT_LOAD_NO_HINTING; break;
    case 1: flags = FT_LOAD_DEFAULT; break;
    case 2: flags = FT_LOAD_TARGET_MONO; break;
    case 3: flags = FT_LOAD_NO_HINTING; break;
    default: OLVEX_ERROR("Unknown font rendering mode."); break;
    }
    // Metrics and bitmap from one load: FreeType renders an outline in the target's mode (mono
    // for the mono target, anti-aliased otherwise); a bitmap strike is taken as it is.
    if (FT_Load_Glyph(face, glyph, flags | FT_LOAD_RENDER) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        FT_Bitmap* converted = GetSharedConversionBitmap();
        if (FT_Bitmap_Convert(GetFreeTypeLibrary(), bitmap, converted, 4) != 0)
            return false;
        if (converted->num_grays != 256 && converted->num_grays > 1)
        {
            const float factor = 1.0f / static_cast<float>(converted->num_grays - 1);
            const size_t bytes = static_cast<size_t>(converted->rows) * static_cast<size_t>(std::abs(converted->pitch));
            for (size_t i = 0; i < bytes; ++i)
                converted->buffer[i] = static_cast<uint8_t>(static_cast<float>(converted->buffer[i]) * factor * 255.0f);
        }
        bitmap = converted;
    }
    out.width = static_cast<int>(bitmap->width);
    out.rows = static_cast<int>(bitmap->rows);
    out.pitch = bitmap->pitch;
    out.vert = Rectf{static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top) - font.m_Ascent,
                     static_cast<float>(out.width), -static_cast<float>(out.rows)};
    out.advance = static_cast<float>(std::floor(static_cast<double>(slot->advance.x) / 64.0 + 0.5));
    out.pixels = out.width * out.rows != 0 ? bitmap->buffer : nullptr;
    return true;
}

// The occupancy bits of the packer's block, made from its placed rectangles when the block size
// changed since they were made.
void SyncOccupancy(AtlasPacker& packer);

void MarkOccupied(AtlasPacker& packer, const AtlasRect& rect)
{
    const int block = static_cast<int>(packer.blockSize);
    const int x0 = std::max(rect.x, 0), x1 = std::min(rect.x + rect.width, block);
    const int y0 = std::max(rect.y, 0), y1 = std::min(rect.y + rect.height, block);
    for (int y = y0; y < y1; ++y)
    {
        uint64_t* row = packer.occupancy.data() + static_cast<size_t>(y) * packer.occupancyWords;
        for (int x = x0; x < x1;)
        {
            const int bit = x & 63, span = std::min(64 - bit, x1 - x);
            row[x >> 6] |= (span == 64 ? ~uint64_t{0} : ((uint64_t{1} << span) - 1)) << bit;
            x += span;
        }
    }
}

void SyncOccupancy(AtlasPacker& packer)
{
    if (packer.occupancySize == packer.blockSize && !packer.occupancy.empty())
        return;
    packer.occupancySize = packer.blockSize;
    packer.occupancyWords = (packer.blockSize + 63) / 64;
    packer.occupancy.assign(static_cast<size_t>(packer.occupancyWords) * packer.blockSize, 0);
    for (const AtlasRect& placed : packer.placedRects)
        MarkOccupied(packer, placed);
}

bool Overlaps(const AtlasRect& a, const AtlasRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Degenerate(const AtlasRect& rect) { return rect.width <= 0 || rect.height <= 0; }

// Whether row y of the block has a taken pixel in columns [x0, x1).
bool RowTaken(const AtlasPacker& packer, int y, int x0, int x1)
{
    const uint64_t* row = packer.occupancy.data() + static_cast<size_t>(y) * packer.occupancyWords;
    for (int x = x0; x < x1;)
    {
        const int bit = x & 63, span = std::min(64 - bit, x1 - x);
        if ((row[x >> 6] >> bit) & (span == 64 ? ~uint64_t{0} : ((uint64_t{1} << span) - 1)))
            return true;
        x += span;
    }
    return false;
}

// Inside the block and over no placed rectangle. An empty rectangle covers no pixel but still
// counts as over any rectangle it lies strictly inside (and the other way round), so blocks
// holding one are tested against the list.
bool FitsAt(const AtlasPacker& packer, const AtlasRect& rect)
{
    const int block = static_cast<int>(packer.blockSize);
    if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > block || rect.y + rect.height > block)
        return false;
    if (packer.degeneratePlaced || Degenerate(rect))
    {
        for (const AtlasRect& placed : packer.placedRects)
            if (Overlaps(rect, placed))
                return false;
        return true;
    }
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        if (RowTaken(packer, y, rect.x, rect.x + rect.width))
            return false;
    return true;
}

// The nearest taken pixel left of column x in row y of the block, plus one (0 when none).
int TakenEdgeLeftOf(const AtlasPacker& packer, int y, int x)
{
    const uint64_t* row = packer.occupancy.data() + static_cast<size_t>(y) * packer.occupancyWords;
    int word = (x - 1) >> 6;
    const int bit = (x - 1) & 63;
    uint64_t bits = row[word] & (bit == 63 ? ~uint64_t{0} : ((uint64_t{2} << bit) - 1));
    while (bits == 0 && word > 0)
        bits = row[--word];
    return bits == 0 ? 0 : 64 * word + (63 - __builtin_clzll(bits)) + 1;
}

// A slide one pixel at a time by (dx, dy) while the rectangle still fits, not past 1 (for blocks
// holding empty rectangles, which the bitmap does not show).
AtlasRect SlideByPixels(const AtlasPacker& packer, AtlasRect rect, int dx, int dy)
{
    for (AtlasRect moved = rect; (dx != 0 ? moved.x : moved.y) >= 2;)
    {
        moved.x += dx;
        moved.y += dy;
        if (!FitsAt(packer, moved))
            break;
        rect = moved;
    }
    return rect;
}

// Where a free rectangle stops when slid one pixel at a time towards x = 1 (it never slides to
// 0): at the right edge of the nearest taken pixel to its left in its rows.
int SlidLeft(const AtlasPacker& packer, AtlasRect rect)
{
    if (rect.x < 2)
        return rect.x;
    if (packer.degeneratePlaced || Degenerate(rect))
        return SlideByPixels(packer, rect, -1, 0).x;
    int stop = 1;
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        stop = std::max(stop, TakenEdgeLeftOf(packer, y, rect.x));
    return stop;
}

// The same upwards: at the bottom edge of the nearest taken pixel above it in its columns.
int SlidUp(const AtlasPacker& packer, AtlasRect rect)
{
    if (rect.y < 2)
        return rect.y;
    if (packer.degeneratePlaced || Degenerate(rect))
        return SlideByPixels(packer, rect, 0, -1).y;
    // Rows upwards from just above it; the first row with a taken pixel in its columns stops it.
    for (int y = rect.y - 1; y >= 1; --y)
        if (RowTaken(packer, y, rect.x, rect.x + rect.width))
            return y + 1;
    return 1;
}
} // namespace

bool PlaceAtlasRect(AtlasPacker& packer, int width, int height, AtlasRect& out)
{
    for (;;)
    {
        SyncOccupancy(packer);
        const bool fromFirst = packer.cursor == packer.freeCorners.begin();
        for (auto it = packer.cursor; it != packer.freeCorners.end(); ++it)
        {
            AtlasRect rect{it->x, it->y, width, height};
            if (!FitsAt(packer, rect))
                continue;
            rect.x = SlidLeft(packer, rect);
            rect.y = SlidUp(packer, rect);
            packer.placedRects.push_back(rect);
            MarkOccupied(packer, rect);
            packer.degeneratePlaced = packer.degeneratePlaced || Degenerate(rect);
            auto next = std::next(it);
            const AtlasPoint nextPoint = next != packer.freeCorners.end() ? *next : AtlasPoint{-1, -1};
            packer.freeCorners.erase(it);
            packer.freeCorners.insert(AtlasPoint{rect.x + rect.width, rect.y});
            packer.freeCorners.insert(AtlasPoint{rect.x, rect.y + rect.height});
            packer.cursor = nextPoint.x < 0 ? packer.freeCorners.end() : packer.freeCorners.find(nextPoint);
            if (packer.cursor == packer.freeCorners.end())
                packer.cursor = packer.freeCorners.begin();
            out = rect;
            return true;
        }
        if (fromFirst)
        {
            const uint32_t perRow = packer.atlasWidth / packer.blockSize;
            const uint32_t blocks = perRow * (packer.atlasHeight / packer.blockSize);
            if (packer.blockIndex + 1 >= blocks)
                return false;
            ++packer.blockIndex;
            packer.ResetBlock();
        }
        else
            packer.cursor = packer.freeCorners.begin();
    }
}

namespace
{
Texture2D* AtlasTexture(Font& font)
{
    Texture* texture = font.m_Texture;
    return texture != nullptr && IsDerivedFromClassID(texture->GetClassID(), kClassID_Texture2D)
               ? static_cast<Texture2D*>(texture)
               : nullptr;
}

// The atlas image: the texture's own pixels, when they are an 8-bit image of the packer's size.
// They are the only copy, so whatever sends the texture to the device (the loading thread's
// queue, a reload of every texture) sends the glyphs packed so far, never stale bytes.
bool AtlasImage(Font& font, ImageView& image)
{
    Texture2D* texture = AtlasTexture(font);
    return texture != nullptr && texture->GetImageView(0, 0, &image) && image.GetFormat() == kTexFormatAlpha8 &&
           image.GetWidth() == static_cast<int>(font.m_Packer.atlasWidth) &&
           image.GetHeight() == static_cast<int>(font.m_Packer.atlasHeight);
}
} // namespace

namespace
{
// Copies a w x h glyph (rows `pitch` bytes apart) to `out` (rows outRowBytes apart), turned when
// wider than tall: column i, row j goes to column (h - 1 - j), row (w - 1 - i). Answers whether
// it turned.
bool CopyGlyph(const uint8_t* pixels, int w, int h, int pitch, uint8_t* out, size_t outRowBytes)
{
    if (w > h)
    {
        for (int r = 0; r < w; ++r)
        {
            uint8_t* row = out + static_cast<size_t>(r) * outRowBytes;
            const uint8_t* column = pixels + (w - 1 - r);
            for (int c = 0; c < h; ++c)
                row[c] = column[static_cast<size_t>(h - 1 - c) * pitch];
        }
        return true;
    }
    for (int j = 0; j < h; ++j)
        std::memcpy(out + static_cast<size_t>(j) * outRowBytes, pixels + static_cast<size_t>(j) * pitch,
                    static_cast<size_t>(w));
    return false;
}
} // namespace

bool TurnOrCompactGlyph(const uint8_t* pixels, int& w, int& h, int pitch, std::vector<uint8_t>& out)
{
    out.assign(static_cast<size_t>(w) * h, 0);
    const bool turned = CopyGlyph(pixels, w, h, pitch, out.data(), static_cast<size_t>(w > h ? h : w));
    if (turned)
        std::swap(w, h);
    return turned;
}

void SetTextureRebuiltCallback(void (*callback)(Font* font)) { s_TextureRebuilt = callback; }

namespace TextRenderingPrivate
{
void Font::RaiseTextureRebuilt()
{
    // The installer (the managed API) raises the event only for fonts with a managed object.
    if (s_TextureRebuilt != nullptr)
        s_TextureRebuilt(this);
}

void Font::GrowAtlas(int largestSize)
{
    if (m_Packer.atlasWidth < m_Packer.atlasHeight)
        m_Packer.atlasWidth *= 2;
    else
        m_Packer.atlasHeight *= 2;
    if (largestSize > 0)
        m_Packer.blockSize = std::min(m_Packer.atlasWidth,
                                      std::max(m_Packer.blockSize, NextPowerOfTwo(4u * static_cast<uint32_t>(largestSize))));
}

bool Font::ResetAtlas()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    RebuildCharacterTables();
    // Pixels not uploaded yet belong to the glyphs just dropped.
    m_Packer.dirtyX0 = m_Packer.dirtyX1 = 0;
    const uint32_t limit = static_cast<uint32_t>(std::min(GetGraphicsCaps().maxTextureSize, 4096));
    if (m_Packer.atlasWidth > limit || m_Packer.atlasHeight > limit)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(),
                           "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a "
                           "single texture (max size %i). Try using less text or a smaller font size.",
                           GetObjectName(), static_cast<int>(limit));
        m_Packer.atlasWidth = limit;
        m_Packer.atlasHeight = limit;
        return false;
    }
    Texture2D* texture = AtlasTexture(*this);
    if (texture == nullptr)
        return false;
    const int width = static_cast<int>(m_Packer.atlasWidth), height = static_cast<int>(m_Packer.atlasHeight);
    ImageView image;
    const bool remade = !AtlasImage(*this, image) || !texture->MainCreated() ||
                        (HasGfxDevice() && CurrentGfxDevice().GetRendererKind() == 16);
    if (remade && (!texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1, 1, nullptr) || !AtlasImage(*this, image)))
        return false;
    // An upload keeps the pixels of a readable texture: they stay the atlas image.
    texture->SetIsReadable(true);
    for (int row = 0; row < height; ++row)
        std::memset(image.GetRow(row), 0, static_cast<size_t>(width));
    if (HasGfxDevice())
    {
        if (remade)
            texture->UploadTexture(true);
        else
            CurrentGfxDevice().UploadTexture2DRegion(texture->GetTextureId(), image.GetPixels(),
                                                     static_cast<size_t>(image.GetRowBytes()) * height, 0, 0, 0, width,
                                                     height, kTexFormatAlpha8, texture->ColorSpaceForDevice());
    }
    m_Packer.ResetBlock();
    m_Packer.blockIndex = 0;
    m_Packer.blockSize = std::min(m_Packer.atlasWidth,
                                  std::max(m_Packer.blockSize, NextPowerOfTwo(8u * static_cast<uint32_t>(std::max(m_FontSize, 0)))));
    return true;
}

bool Font::RenderAndPackGlyph(uint32_t character, int size, int, int style)
{
    const bool packed = PackGlyph(character, size, style, CurrentFontFrame());
    UploadAtlasChanges();
    return packed;
}

bool Font::PackGlyph(uint32_t character, int size, int style, int frame)
{
    GlyphBitmap glyph;
    const bool found = RenderGlyphBitmap(*this, character, size, style | static_cast<int>(m_DefaultStyle), glyph);
    if (!found)
        glyph = GlyphBitmap();
    int w = glyph.width, h = glyph.rows;
    if (glyph.pixels == nullptr && w * h != 0)
    {
        w = h = 0;
        glyph.advance = 0.0f;
    }
    // Stored turned when wider than tall.
    const bool flipped = glyph.pixels != nullptr && w > h;
    if (flipped)
        std::swap(w, h);
    const int padding = m_CharacterPadding, spacing = m_CharacterSpacing;
    Rectf vert = glyph.vert;
    vert = Rectf{vert.x - padding, vert.y + padding, vert.width + 2 * padding, vert.height - 2 * padding};

    AtlasRect rect;
    if (!PlaceAtlasRect(m_Packer, spacing + w + 2 * padding, spacing + h + 2 * padding, rect))
        return false;
    const uint32_t B = m_Packer.blockSize;
    const int u = rect.x + static_cast<int>((m_Packer.blockIndex * B) % m_Packer.atlasWidth);
    const int v = rect.y + static_cast<int>(B * ((m_Packer.blockIndex * B) / m_Packer.atlasWidth));
    const int atlasWidth = static_cast<int>(m_Packer.atlasWidth), atlasHeight = static_cast<int>(m_Packer.atlasHeight);
    const int x = u + padding, y = v + padding;
    ImageView image;
    if (glyph.pixels != nullptr && x >= 0 && y >= 0 && x + w <= atlasWidth && y + h <= atlasHeight &&
        AtlasImage(*this, image))
    {
        CopyGlyph(glyph.pixels, flipped ? h : w, flipped ? w : h, std::abs(glyph.pitch), image.GetRow(y) + x,
                  static_cast<size_t>(image.GetRowBytes()));
        AtlasPacker& p = m_Packer;
        if (p.dirtyX0 >= p.dirtyX1)
        {
            p.dirtyX0 = x, p.dirtyY0 = y, p.dirtyX1 = x + w, p.dirtyY1 = y + h;
        }
        else
        {
            p.dirtyX0 = std::min(p.dirtyX0, x), p.dirtyY0 = std::min(p.dirtyY0, y);
            p.dirtyX1 = std::max(p.dirtyX1, x + w), p.dirtyY1 = std::max(p.dirtyY1, y + h);
        }
    }
    const float W = static_cast<float>(m_Packer.atlasWidth), H = static_cast<float>(m_Packer.atlasHeight);
    CharacterInfo info;
    info.index = character - static_cast<uint32_t>(m_AsciiStartOffset);
    info.uv = Rectf{u / W, (v + h + 2 * padding) / H, (w + 2 * padding) / W, -(h + 2 * padding) / H};
    info.vert = vert;
    info.width = glyph.advance;
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = frame;
    info.flipped = flipped;
    info.missing = !found;
    AddCharacterRecord(info);
    return true;
}

void Font::UploadAtlasChanges()
{
    AtlasPacker& p = m_Packer;
    if (p.dirtyX0 >= p.dirtyX1 || p.dirtyY0 >= p.dirtyY1)
        return;
    int x = p.dirtyX0, w = p.dirtyX1 - p.dirtyX0;
    const int y = p.dirtyY0, h = p.dirtyY1 - p.dirtyY0;
    p.dirtyX0 = p.dirtyX1 = 0;
    ImageView image;
    if (!AtlasImage(*this, image))
        return; // the image is being remade at another size
    // A region wider than half the atlas goes up as whole rows, straight from the image.
    if (2 * static_cast<uint32_t>(w) >= m_Packer.atlasWidth)
    {
        x = 0;
        w = static_cast<int>(m_Packer.atlasWidth);
    }
    Texture2D* texture = AtlasTexture(*this);
    if (texture == nullptr || !HasGfxDevice())
        return;
    const size_t atlasWidth = static_cast<size_t>(image.GetRowBytes());
    const uint8_t* first = image.GetRow(y) + x;
    if (static_cast<size_t>(w) == atlasWidth)
    {
        CurrentGfxDevice().UploadTexture2DRegion(texture->GetTextureId(), first, static_cast<size_t>(w) * h, 0, x, y, w, h,
                                                 kTexFormatAlpha8, texture->ColorSpaceForDevice());
        return;
    }
    // The region's rows, packed (the device takes w-byte rows).
    thread_local std::vector<uint8_t> t_Region;
    t_Region.resize(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row)
        std::memcpy(t_Region.data() + static_cast<size_t>(row) * w, first + row * atlasWidth, static_cast<size_t>(w));
    CurrentGfxDevice().UploadTexture2DRegion(texture->GetTextureId(), t_Region.data(), t_Region.size(), 0, x, y, w, h,
                                             kTexFormatAlpha8, texture->ColorSpaceForDevice());
}

void Font::CollectCharactersUsedThisFrame(std::vector<uint16_t>& characters, std::vector<int32_t>& sizes,
                                          std::vector<int32_t>& styles)
{
    const int frame = CurrentFontFrame();
    sizes.assign(characters.size(), -1);
    styles.assign(characters.size(), -1);
    auto append = [&](const CharacterInfo& record) {
        if (record.index == 0xFFFFFFFFu || record.lastUsedFrame != frame)
            return;
        characters.push_back(static_cast<uint16_t>(record.index + static_cast<uint32_t>(m_AsciiStartOffset)));
        sizes.push_back(record.size);
        styles.push_back(record.style);
    };
    for (const CharacterInfo& record : m_AsciiCharacters)
        append(record);
    // The other records go in key order (glyph, size, then style unsigned), whatever order they
    // arrived in, so the glyphs are packed again in the same places.
    std::vector<const CharacterInfo*> used;
    for (const CharacterInfo& record : m_Records)
        if (record.index != 0xFFFFFFFFu && record.lastUsedFrame == frame)
            used.push_back(&record);
    std::sort(used.begin(), used.end(), [](const CharacterInfo* a, const CharacterInfo* b) {
        if (a->index != b->index)
            return a->index < b->index;
        if (a->size != b->size)
            return a->size < b->size;
        return static_cast<uint32_t>(a->style) < static_cast<uint32_t>(b->style);
    });
    for (const CharacterInfo* record : used)
        append(*record);
}

bool Font::PrepareCharactersForText(const uint16_t* text, int count, int size, int ignored, int style,
                                    const std::vector<MarkupChange>& changes)
{
    return PrepareCharactersForText(text, count, size, ignored, style, changes, nullptr);
}

bool Font::PrepareCharactersForText(const uint16_t* text, int count, int size, int, int style,
                                    const std::vector<MarkupChange>& changes, uint32_t* recordOf)
{
    if (recordOf != nullptr)
        std::fill(recordOf, recordOf + std::max(count, 0), kNoPreparedRecord);
    if (!IsDynamic())
        return true;
    if (AtlasTexture(*this) == nullptr && !ResetAtlas())
        return false;
    // The text is copied only when a reset replaces the list with the glyphs used this frame.
    std::vector<uint16_t> characters;
    const uint16_t* list = text;
    int total = count;
    std::vector<int32_t> sizes, styles;
    bool reset = false;
    int largest = 0;
    const int frame = CurrentFontFrame();
    for (bool pass = true; pass;)
    {
        pass = false;
        MarkupStyleStack stack(style, PackedColor32(255, 255, 255, 255), size);
        size_t nextChange = 0;
        for (int e = 0; e < total; ++e)
        {
            while (nextChange < changes.size() && changes[nextChange].start <= e)
            {
                stack.Apply(changes[nextChange]);
                e += changes[nextChange].length;
                ++nextChange;
            }
            if (e >= total)
                break;
            int s = stack.Top().size, t = stack.Top().style;
            if (reset && sizes[e] != -1)
            {
                s = sizes[e];
                t = styles[e];
            }
            if (s == m_FontSize)
                s = 0;
            s = std::min(s, kMaxFontSize);
            largest = std::max(largest, s);
            const uint16_t c = list[e];
            if (c < 32)
                continue;
            // Every pass after a reset starts with the text again, so the last one hands out
            // handles to the records as they finally are.
            if (const CharacterInfo* record = TouchCharacterAt(c, s, t, frame))
            {
                if (recordOf != nullptr && e < count)
                    recordOf[e] = HandleOf(record);
                continue;
            }
            if (PackGlyph(c, s, t, frame))
            {
                if (recordOf != nullptr && e < count)
                    if (const CharacterInfo* record = FindRecord(static_cast<uint32_t>(MapCharacter(c)), s, t))
                        recordOf[e] = HandleOf(record);
                continue;
            }
            if (reset)
                GrowAtlas(largest);
            else
            {
                const size_t present = m_CharacterRects.size();
                characters.assign(text, text + count);
                CollectCharactersUsedThisFrame(characters, sizes, styles);
                list = characters.data();
                total = static_cast<int>(characters.size());
                reset = true;
                if (static_cast<double>(characters.size()) > 0.8 * static_cast<double>(present))
                    GrowAtlas(largest);
            }
            if (!ResetAtlas())
            {
                if (recordOf != nullptr)
                    std::fill(recordOf, recordOf + std::max(count, 0), kNoPreparedRecord);
                return false;
            }
            pass = true;
            break;
        }
    }
    UploadAtlasChanges();
    if (reset)
    {
        ++s_TextureChangeNesting;
        NotifyFontChanged();
        --s_TextureChangeNesting;
        if (s_TextureChangeNesting == 0)
            RaiseTextureRebuilt();
    }
    return true;
}
} // namespace TextRenderingPrivate
