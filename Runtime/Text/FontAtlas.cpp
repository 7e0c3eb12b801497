// The dynamic font atlas: glyphs rasterised on demand with FreeType and packed into the font's
// 8-bit texture, block by block; when the texture is full every glyph not used this frame is
// dropped and the rest packed again, growing the texture when they still fill most of it.

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Texture2D.h"
#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Text/FontAtlas.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include FT_BITMAP_H

#include <algorithm>
#include <cmath>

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
    FT_Face face = GetFaceForCharacter(font.m_FaceCache, font.m_FontNames, font.m_FallbackFonts, style, character);
    if (face == nullptr && GetBuiltinResources() != nullptr && AreBuiltinResourcesInitialized())
        if (Font* builtin = DynamicObjectCast<Font>(GetBuiltinResources()->GetResource(kClassID_Font, "Arial.ttf")))
            if (builtin != &font)
                face = GetFaceForCharacter(builtin->m_FaceCache, builtin->m_FontNames, builtin->m_FallbackFonts, style,
                                           character);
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
    const FT_UInt glyph = FT_Get_Char_Index(face, character);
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
    if (FT_Load_Glyph(face, glyph, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
        if (FT_Render_Glyph(slot, FT_LOAD_TARGET_MODE(flags) == FT_RENDER_MODE_MONO ? FT_RENDER_MODE_MONO
                                                                                   : FT_RENDER_MODE_NORMAL) != 0)
            return false;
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

bool Overlaps(const AtlasRect& a, const AtlasRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool FitsAt(const AtlasPacker& packer, const AtlasRect& rect)
{
    const int block = static_cast<int>(packer.blockSize);
    if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > block || rect.y + rect.height > block)
        return false;
    for (const AtlasRect& placed : packer.placedRects)
        if (Overlaps(rect, placed))
            return false;
    return true;
}

} // namespace

bool PlaceAtlasRect(AtlasPacker& packer, int width, int height, AtlasRect& out)
{
    for (;;)
    {
        const bool fromFirst = packer.cursor == packer.freeCorners.begin();
        for (auto it = packer.cursor; it != packer.freeCorners.end(); ++it)
        {
            AtlasRect rect{it->x, it->y, width, height};
            if (!FitsAt(packer, rect))
                continue;
            for (AtlasRect moved = rect; moved.x >= 2;)
            {
                --moved.x;
                if (!FitsAt(packer, moved))
                    break;
                rect = moved;
            }
            for (AtlasRect moved = rect; moved.y >= 2;)
            {
                --moved.y;
                if (!FitsAt(packer, moved))
                    break;
                rect = moved;
            }
            packer.placedRects.push_back(rect);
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
} // namespace

bool TurnOrCompactGlyph(const uint8_t* pixels, int& w, int& h, int pitch, std::vector<uint8_t>& out)
{
    out.assign(static_cast<size_t>(w) * h, 0);
    if (w > h)
    {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                out[static_cast<size_t>(w - 1 - i) * h + (h - 1 - j)] = pixels[static_cast<size_t>(j) * pitch + i];
        std::swap(w, h);
        return true;
    }
    for (int j = 0; j < h; ++j)
        std::copy_n(pixels + static_cast<size_t>(j) * pitch, w, out.data() + static_cast<size_t>(j) * w);
    return false;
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
    if (texture->GetDataWidth() != width || texture->GetDataHeight() != height || !texture->MainCreated() ||
        (HasGfxDevice() && CurrentGfxDevice().GetRendererKind() == 16))
    {
        if (!texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1, 1, nullptr))
            return false;
        if (HasGfxDevice())
            texture->UploadTexture(true);
    }
    if (HasGfxDevice())
    {
        std::vector<uint8_t> zeros(static_cast<size_t>(width) * height, 0);
        CurrentGfxDevice().UploadTexture2DRegion(texture->GetTextureId(), zeros.data(), zeros.size(), 0, 0, 0, width,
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
    std::vector<uint8_t> scratch;
    bool flipped = false;
    const uint8_t* pixels = glyph.pixels;
    if (pixels != nullptr)
    {
        flipped = TurnOrCompactGlyph(pixels, w, h, std::abs(glyph.pitch), scratch);
        pixels = scratch.data();
    }
    const int padding = m_CharacterPadding, spacing = m_CharacterSpacing;
    Rectf vert = glyph.vert;
    vert = Rectf{vert.x - padding, vert.y + padding, vert.width + 2 * padding, vert.height - 2 * padding};

    AtlasRect rect;
    if (!PlaceAtlasRect(m_Packer, spacing + w + 2 * padding, spacing + h + 2 * padding, rect))
        return false;
    const uint32_t B = m_Packer.blockSize;
    const int u = rect.x + static_cast<int>((m_Packer.blockIndex * B) % m_Packer.atlasWidth);
    const int v = rect.y + static_cast<int>(B * ((m_Packer.blockIndex * B) / m_Packer.atlasWidth));
    if (pixels != nullptr && HasGfxDevice())
        if (Texture2D* texture = AtlasTexture(*this))
            CurrentGfxDevice().UploadTexture2DRegion(texture->GetTextureId(), pixels, static_cast<size_t>(w) * h, 0,
                                                     u + padding, v + padding, w, h, kTexFormatAlpha8,
                                                     texture->ColorSpaceForDevice());
    const float W = static_cast<float>(m_Packer.atlasWidth), H = static_cast<float>(m_Packer.atlasHeight);
    CharacterInfo info;
    info.index = character - static_cast<uint32_t>(m_AsciiStartOffset);
    info.uv = Rectf{u / W, (v + h + 2 * padding) / H, (w + 2 * padding) / W, -(h + 2 * padding) / H};
    info.vert = vert;
    info.width = glyph.advance;
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = CurrentFontFrame();
    info.flipped = flipped;
    info.missing = !found;
    AddCharacterRecord(info);
    return true;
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
    for (const CharacterInfo& record : m_SortedCharacters)
        append(record);
}

bool Font::PrepareCharactersForText(const uint16_t* text, int count, int size, int, int style,
                                    const std::vector<MarkupChange>& changes)
{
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
            if (c < 32 || TouchCharacterAt(c, s, t, frame))
                continue;
            if (RenderAndPackGlyph(c, s, 0, t))
                continue;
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
                return false;
            pass = true;
            break;
        }
    }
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
