#include "Classes/Screen/ShellViewDrawing.h"

#include "Classes/Olvex/Display/DisplayBuffers.h"
#include "Classes/Olvex/GlesHelper/DisplaySurface.h"
#include "Classes/Olvex/GlesHelper/GlesContextHelpers.h"
#include "Platform/Ravlet/String.h"
#include "Platform/UIKit/View.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Text/Font.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
// Latin text first, then the families with Chinese glyphs the data's fonts use.
const std::vector<std::string> kFamilies = {"DejaVu Sans", "WenQuanYi Micro Hei", "Droid Sans Fallback"};
// Deeper trees than this are not drawn: the shell's panels are two or three levels.
constexpr int kMaxDepth = 32;

// A glyph's coverage as it stands upright on the screen, placed from the pen at the line's top.
struct Glyph
{
    int left = 0, top = 0, width = 0, height = 0;
    float advance = 0.0f;
    std::vector<uint8_t> coverage; // width x height, top row first
};

// One dynamic font per pixel size (text is laid out at the font's own size, whose ascent and line
// spacing the font computed), with the glyphs read from its atlas while its records hold.
struct SizedFont
{
    PPtr<Font> font;
    uint32_t recordsVersion = 0;
    std::map<uint32_t, Glyph> glyphs;
};
std::map<int, SizedFont> s_Fonts;

Font* FontOfSize(int pixels)
{
    SizedFont& sized = s_Fonts[pixels];
    Font* font = sized.font;
    if (font == nullptr)
    {
        // Made again when the first was unloaded with the scene's unused assets.
        font = CreateDynamicFont(kFamilies, pixels);
        sized.font = PPtr<Font>(font);
        sized.glyphs.clear();
    }
    return font;
}

// The glyphs of a text at a size, packed into the font's atlas first.
std::vector<const Glyph*> GlyphsOf(const std::u16string& text, int pixels)
{
    std::vector<const Glyph*> out(text.size(), nullptr);
    Font* font = FontOfSize(pixels);
    if (font == nullptr || text.empty())
        return out;
    const std::vector<uint16_t> codes(text.begin(), text.end());
    font->PrepareCharactersForText(codes.data(), static_cast<int>(codes.size()), 0, 0, kStyleNormal, {});
    SizedFont& sized = s_Fonts[pixels];
    if (sized.recordsVersion != font->GetRecordsVersion())
    {
        sized.glyphs.clear();
        sized.recordsVersion = font->GetRecordsVersion();
    }
    Texture2D* atlas = dynamic_cast<Texture2D*>(static_cast<Texture*>(font->m_Texture));
    for (size_t i = 0; i < text.size(); ++i)
    {
        auto found = sized.glyphs.find(text[i]);
        if (found == sized.glyphs.end())
        {
            Glyph glyph;
            Rectf vert, uv;
            bool flipped = false;
            font->GetCharacterRectsAndAdvance(text[i], 0, kStyleNormal, vert, uv, flipped, glyph.advance);
            glyph.left = static_cast<int>(std::lround(vert.x));
            glyph.top = static_cast<int>(std::lround(-vert.y));
            glyph.width = static_cast<int>(std::lround(vert.width));
            glyph.height = static_cast<int>(std::lround(-vert.height));
            if (atlas != nullptr && glyph.width > 0 && glyph.height > 0)
            {
                // The record's texture rectangle runs up from its bottom edge; the glyph's rows are
                // stored top row first from its top edge (a turned glyph's screen rows are its columns).
                const int aw = atlas->GetDataWidth(), ah = atlas->GetDataHeight();
                const int x0 = static_cast<int>(std::lround(std::min(uv.x, uv.x + uv.width) * aw));
                const int y0 = static_cast<int>(std::lround(std::min(uv.y, uv.y + uv.height) * ah));
                const int sw = flipped ? glyph.height : glyph.width, sh = flipped ? glyph.width : glyph.height;
                std::vector<PackedColor32> stored(static_cast<size_t>(sw) * sh);
                if (x0 >= 0 && y0 >= 0 && x0 + sw <= aw && y0 + sh <= ah &&
                    atlas->GetPixels(x0, y0, sw, sh, 0, stored.data(), 0))
                {
                    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
                    for (int y = 0; y < glyph.height; ++y)
                        for (int x = 0; x < glyph.width; ++x)
                        {
                            // Upright: screen (x, y) is stored (x, y); turned: stored (sw-1-y, sh-1-x).
                            const int sx = flipped ? sw - 1 - y : x, sy = flipped ? sh - 1 - x : y;
                            glyph.coverage[static_cast<size_t>(y) * glyph.width + x] =
                                stored[static_cast<size_t>(sy) * sw + sx].a;
                        }
                }
            }
            found = sized.glyphs.emplace(text[i], std::move(glyph)).first;
        }
        out[i] = &found->second;
    }
    return out;
}

struct Canvas
{
    uint8_t* pixels;
    int width, height;
    float scaleX, scaleY; // pixels per point
    bool drew = false;

    void Blend(int x, int y, const ViewColor& c, float alpha)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0.0f)
            return;
        uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
        const float a = std::min(alpha, 1.0f);
        p[0] = static_cast<uint8_t>(std::lround(p[0] + (c.r * 255.0f - p[0]) * a));
        p[1] = static_cast<uint8_t>(std::lround(p[1] + (c.g * 255.0f - p[1]) * a));
        p[2] = static_cast<uint8_t>(std::lround(p[2] + (c.b * 255.0f - p[2]) * a));
        p[3] = static_cast<uint8_t>(std::lround(p[3] + (255.0f - p[3]) * a));
        drew = true;
    }

    // Pixel bounds of a rectangle of window points, cut to the canvas.
    void PixelBounds(const Rect& r, int& x0, int& y0, int& x1, int& y1) const
    {
        x0 = std::max(0, static_cast<int>(std::lround(r.origin.x * scaleX)));
        y0 = std::max(0, static_cast<int>(std::lround(r.origin.y * scaleY)));
        x1 = std::min(width, static_cast<int>(std::lround((r.origin.x + r.size.width) * scaleX)));
        y1 = std::min(height, static_cast<int>(std::lround((r.origin.y + r.size.height) * scaleY)));
    }

    void Fill(const Rect& r, const ViewColor& c, float alpha)
    {
        int x0, y0, x1, y1;
        PixelBounds(r, x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Blend(x, y, c, c.a * alpha);
    }

    void Text(const Rect& r, const ViewText& text, float alpha)
    {
        int x0, y0, x1, y1;
        PixelBounds(r, x0, y0, x1, y1);
        const int pixels = std::clamp(static_cast<int>(std::lround(text.pointSize * scaleY)), 4, kMaxFontSize);
        const std::u16string characters = rt::Utf8ToUtf16(text.text);
        const std::vector<const Glyph*> glyphs = GlyphsOf(characters, pixels);
        Font* font = FontOfSize(pixels);
        const int lineHeight = font != nullptr ? std::max(1, static_cast<int>(std::lround(font->m_LineSpacing))) : pixels;
        // Lines: break at the last space that fits, or inside a word wider than the bounds.
        struct Line
        {
            size_t begin, end;
            float width;
        };
        std::vector<Line> lines;
        const float limit = static_cast<float>(x1 - x0);
        size_t begin = 0;
        while (begin < characters.size())
        {
            float pen = 0.0f, widthAtSpace = 0.0f;
            size_t end = begin, lastSpace = std::u16string::npos;
            while (end < characters.size() && characters[end] != u'\n')
            {
                const float advance = glyphs[end] != nullptr ? glyphs[end]->advance : 0.0f;
                if (pen + advance > limit && end > begin)
                    break;
                if (characters[end] == u' ')
                {
                    lastSpace = end;
                    widthAtSpace = pen;
                }
                pen += advance;
                ++end;
            }
            if (end < characters.size() && characters[end] != u'\n' && lastSpace != std::u16string::npos)
            {
                lines.push_back(Line{begin, lastSpace, widthAtSpace});
                begin = lastSpace + 1;
                continue;
            }
            lines.push_back(Line{begin, end, pen});
            begin = end < characters.size() && characters[end] == u'\n' ? end + 1 : end;
        }
        const int total = static_cast<int>(lines.size()) * lineHeight;
        int top = text.centeredVertically ? y0 + (y1 - y0 - total) / 2 : y0;
        for (const Line& line : lines)
        {
            if (top + lineHeight > y1 && top > y0)
                break; // lines past the bottom are not shown
            float pen = static_cast<float>(x0);
            if (text.alignment == TextAlignment::kCenter)
                pen += std::max(0.0f, (limit - line.width) / 2);
            for (size_t i = line.begin; i < line.end; ++i)
            {
                const Glyph* g = glyphs[i];
                if (g == nullptr)
                    continue;
                const int gx = static_cast<int>(std::lround(pen)) + g->left, gy = top + g->top;
                if (!g->coverage.empty())
                    for (int y = 0; y < g->height; ++y)
                        for (int x = 0; x < g->width; ++x)
                        {
                            const int px = gx + x, py = gy + y;
                            if (px >= x0 && px < x1 && py >= y0 && py < y1)
                                Blend(px, py, text.color,
                                      text.color.a * alpha * g->coverage[static_cast<size_t>(y) * g->width + x] / 255.0f);
                        }
                pen += g->advance;
            }
            top += lineHeight;
        }
    }

    // The view at its window origin, then its subviews in order (the last on top).
    void Draw(const View& view, Point origin, float alpha, const View* gameView, int depth)
    {
        if (&view == gameView || view.Hidden() || depth > kMaxDepth)
            return;
        const float a = alpha * view.Alpha();
        if (a <= 0.0f)
            return;
        const Rect frame{origin, view.Frame().size};
        if (view.BackgroundColor().a > 0.0f)
            Fill(frame, view.BackgroundColor(), a);
        if (const ViewText* text = view.DrawnText(); text != nullptr && !text->text.empty())
            Text(frame, *text, a);
        for (const View* child : view.Subviews())
            Draw(*child, Point{origin.x + child->Frame().origin.x, origin.y + child->Frame().origin.y}, a, gameView,
                 depth + 1);
    }
};

bool Shows(const View& view, const View* gameView, int depth)
{
    if (&view == gameView || view.Hidden() || view.Alpha() <= 0.0f || depth > kMaxDepth)
        return false;
    if (view.BackgroundColor().a > 0.0f || (view.DrawnText() != nullptr && !view.DrawnText()->text.empty()))
        return true;
    for (const View* child : view.Subviews())
        if (Shows(*child, gameView, depth + 1))
            return true;
    return false;
}
} // namespace

bool HasShellViewsToDraw(const Window& window, const View* gameView)
{
    if (window.Hidden() || window.Alpha() <= 0.0f)
        return false;
    for (const View* child : window.Subviews())
        if (Shows(*child, gameView, 1))
            return true;
    return false;
}

bool ComposeShellViews(const Window& window, const View* gameView, uint8_t* rgbaTopRowFirst, int width, int height)
{
    const Size points = window.Bounds().size;
    if (rgbaTopRowFirst == nullptr || width <= 0 || height <= 0 || points.width <= 0 || points.height <= 0 ||
        window.Hidden())
        return false;
    Canvas canvas{rgbaTopRowFirst, width, height, width / points.width, height / points.height};
    // The window's own background is the game view's backdrop: only the views over it are drawn.
    for (const View* child : window.Subviews())
        canvas.Draw(*child, child->Frame().origin, window.Alpha(), gameView, 1);
    return canvas.drew;
}

bool DrawShellViewsOverFrame(OlvexDisplaySurfaceGLES& surface, const Window& window, const View* gameView)
{
    if (!HasShellViewsToDraw(window, gameView) || surface.systemFramebuffer == 0)
        return false;
    const int width = static_cast<int>(surface.systemWidth), height = static_cast<int>(surface.systemHeight);
    RenderSurfaceBase* destination = surface.systemColorBuffer != nullptr ? surface.systemColorBuffer : surface.engineColorBuffer;
    RenderSurfaceBase* depth = surface.systemColorBuffer != nullptr ? surface.systemDepthBuffer : surface.engineDepthBuffer;
    if (width <= 0 || height <= 0 || destination == nullptr)
        return false;
    GLContextScope scope(surface.eaglContext);
    // The frame as presented, read bottom row first and turned into top row first for composing.
    std::vector<uint8_t> bottomFirst(static_cast<size_t>(width) * height * 4);
    AppShellBindGLFramebuffer(1, surface.systemFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
    if (glGetError() != GL_NO_ERROR)
        return false;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(bottomFirst.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomFirst.data() + row * (height - 1 - y), row, pixels.data() + row * y);
    if (!ComposeShellViews(window, gameView, pixels.data(), width, height))
        return false;
    return AppShellBlitPixels(pixels.data(), width, height, destination, depth);
}
