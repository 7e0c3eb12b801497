// Sections: [Names] the sprites of each atlas; [Drawing] pixels of one sprite; [Pictures] props,
// coins, cards, medals, tiers, genders, record signs and the practice hand's suits and ranks as
// their shapes; [Glyphs] the card faces' names and the launch pictures' words; [Cards] the card
// faces and back; [Packing] shelves; [Objects] textures, materials, atlases and fonts handed to
// the builder.
#include "Tools/DataWriter/ToolkitAssets.h"

#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Image/ImageCodecs.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Runtime/Text/Font.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/ScriptObjectAssets.h"
#include "Tools/DataWriter/TextureAssets.h"
#include "Tools/DataWriter/CardRuleText.h"
#include "Tools/DataWriter/WriterKit.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <iterator>
#include <span>

namespace
{
namespace N = UIAssetNames;

// ---- [Names] ----

void AddNumbered(std::vector<ToolkitSpriteDrawing>& out, const char* prefix, std::span<const int32_t> numbers, int32_t w,
                 int32_t h, int32_t border = 0)
{
    for (int32_t number : numbers)
        out.push_back({prefix + std::to_string(number), w, h, border});
}

void AddCounted(std::vector<ToolkitSpriteDrawing>& out, const char* prefix, int32_t count, int32_t w, int32_t h,
                int32_t border = 0)
{
    for (int32_t i = 0; i < count; ++i)
        out.push_back({prefix + std::to_string(i), w, h, border});
}

int32_t DigitGlyphCount()
{
    return static_cast<int32_t>(std::char_traits<char>::length(N::kDigitFontCharacters));
}

int32_t DigitFontSpriteWidth()
{
    return DigitGlyphCount() * (kDigitGlyphWidth + kDigitGlyphGap) - kDigitGlyphGap;
}

std::vector<ToolkitSpriteDrawing> CardSprites()
{
    std::vector<ToolkitSpriteDrawing> sprites;
    AddCounted(sprites, N::kCardPrefix, N::kPlainCardCount, 60, 84);
    AddCounted(sprites, N::kFlaggedCardPrefix, N::kFlaggedCardCount, 60, 84);
    sprites.push_back({N::kCardBack, 60, 84, 0});
    return sprites;
}

std::vector<ToolkitSpriteDrawing> CommonSprites()
{
    std::vector<ToolkitSpriteDrawing> s;
    AddNumbered(s, N::kActionPrefix, N::kActionKinds, 96, 40);
    for (const char* mark : {N::kBankerMark, N::kBadgeMark, N::kReadyMark, N::kFinishedMark, N::kLock,
                             N::kCountdownCounting, N::kCountdownFinished, N::kNoticeShowing, N::kSignedStamp,
                             N::kSignHint})
        s.push_back({mark, 32, 32, 0});
    s.push_back({N::kCountdownQuarter, 32, 32, 0});
    AddCounted(s, N::kIconFramePrefix, N::kIconFrameCount, 40, 40);
    AddCounted(s, N::kSwitchPrefix, N::kSwitchStateCount, 64, 32);
    AddCounted(s, N::kLoginViewSwitchPrefix, N::kLoginViewSwitchCount, 64, 32);
    for (const char* sliced : {N::kTabSelected, N::kTabUnselected, N::kSignInHighlight, N::kSubmitAvailable,
                               N::kSubmitUnavailable, N::kFrame, N::kButton})
        s.push_back({sliced, 48, 48, 12});
    AddNumbered(s, N::kRewardIconPrefix, N::kRewardIconKinds, 48, 48);
    AddCounted(s, N::kTierPrefix, N::kTierCount, 32, 32);
    AddCounted(s, N::kGenderPrefix, N::kGenderCount, 32, 32);
    AddNumbered(s, N::kMedalPrefix, N::kMedalPlaces, 40, 40);
    AddCounted(s, N::kRecordSignPrefix, N::kRecordSignCount, 32, 32);
    AddNumbered(s, N::kPropPrefix, N::kPropKinds, 48, 48);
    AddNumbered(s, N::kCardKindPrefix, N::kCardKinds, 48, 48);
    AddCounted(s, N::kResultTitlePrefix, N::kResultStateCount, 128, 48);
    AddCounted(s, N::kResultPicturePrefix, N::kResultStateCount, 96, 96);
    AddNumbered(s, N::kGiftPrefix, N::kGiftKinds, 48, 48);
    s.push_back({N::kRewardGlow, 64, 64, 0});
    // A thrown prop's hit: each kind's frames, kind 1002's single turning sprite and the burst.
    for (int32_t kind = 0; kind < 4; ++kind)
        AddCounted(s, N::kPropHitPrefixes[kind], N::kPropHitFrameCounts[kind], 48, 48);
    s.push_back({N::kPropHitPrefixes[1], 48, 48, 0});
    s.push_back({N::kPropHitBurst, 48, 48, 0});
    // The practice hand's suits, jokers and ranks in both colours.
    for (int32_t suit = 0; suit < 6; ++suit)
        s.push_back({N::kDealSuitSprites[suit], suit < 4 ? 20 : 13, suit < 4 ? 20 : 75, 0});
    for (const char* colour : N::kDealColourTexts)
        for (int32_t rank = 1; rank <= 13; ++rank)
            s.push_back({std::string(N::kDealRankPrefix) + colour +
                             (rank < 10 ? N::kDealRankLowInfix : N::kDealRankHighInfix) + std::to_string(rank),
                         14, 18, 0});
    s.push_back({N::kDigitFontSprite, DigitFontSpriteWidth(), N::kDigitFontSize, 0});
    return s;
}

// ---- [Drawing] ----

struct Canvas
{
    int32_t size;
    std::vector<uint8_t> rgba; // top row first

    void Put(int32_t x, int32_t y, const uint8_t colour[4])
    {
        std::copy(colour, colour + 4, rgba.begin() + (static_cast<size_t>(y) * size + x) * 4);
    }
    // The colour laid over what is there with `coverage` (0..255) as its opacity.
    void Blend(int32_t x, int32_t y, const uint8_t colour[4], int32_t coverage)
    {
        uint8_t* at = &rgba[(static_cast<size_t>(y) * size + x) * 4];
        for (int k = 0; k < 3; ++k)
            at[k] = uint8_t((colour[k] * coverage + at[k] * (255 - coverage)) / 255);
        at[3] = uint8_t(std::max<int32_t>(at[3], coverage));
    }
};

uint32_t NameHash(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// The number a name holds after the prefix, or -1 when the rest is not all digits.
int32_t NumberAfter(const std::string& name, const char* prefix)
{
    const size_t length = std::char_traits<char>::length(prefix);
    if (name.size() <= length || name.compare(0, length, prefix) != 0)
        return -1;
    int32_t number = 0;
    for (size_t i = length; i < name.size(); ++i)
    {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

} // namespace

void ToolkitSpriteFill(const std::string& name, uint8_t out[4])
{
    const uint32_t hash = NameHash(name);
    out[0] = uint8_t(96 + (hash & 0x7f));
    out[1] = uint8_t(96 + ((hash >> 8) & 0x7f));
    out[2] = uint8_t(96 + ((hash >> 16) & 0x7f));
    out[3] = 255;
}

namespace
{
// A rounded box filled with a colour of the name, outlined darker, so every sprite differs from
// its neighbours.
void DrawBox(Canvas& canvas, const ToolkitSpriteDrawing& sprite, const PackedSprite& at, const uint8_t fill[4],
             const uint8_t edge[4])
{
    const int32_t radius = std::min(6, std::min(sprite.width, sprite.height) / 4);
    for (int32_t y = 0; y < sprite.height; ++y)
        for (int32_t x = 0; x < sprite.width; ++x)
        {
            const int32_t dx = std::max({radius - x, x - (sprite.width - 1 - radius), 0});
            const int32_t dy = std::max({radius - y, y - (sprite.height - 1 - radius), 0});
            if (dx * dx + dy * dy > radius * radius)
                continue; // outside the rounded corner: stays transparent
            const bool outline = x < 2 || y < 2 || x >= sprite.width - 2 || y >= sprite.height - 2 ||
                                 dx * dx + dy * dy > (radius - 2) * (radius - 2);
            canvas.Put(at.x + x, at.y + y, outline ? edge : fill);
        }
}

void DrawSprite(Canvas& canvas, const ToolkitSpriteDrawing& sprite, const PackedSprite& at)
{
    uint8_t fill[4];
    ToolkitSpriteFill(sprite.name == N::kCountdownQuarter ? std::string(N::kCountdownCounting) : sprite.name, fill);
    const uint8_t edge[4] = {uint8_t(fill[0] / 3), uint8_t(fill[1] / 3), uint8_t(fill[2] / 3), 255};
    if (sprite.name != N::kCountdownQuarter)
    {
        DrawBox(canvas, sprite, at, fill, edge);
        return;
    }
    // The top right quarter of the counting clock's box at twice the size, in its colours: the
    // outline only along the outer edges, so four turned quarters meet without a seam.
    const ToolkitSpriteDrawing whole{sprite.name, sprite.width * 2, sprite.height * 2, 0};
    const int32_t radius = std::min(6, std::min(whole.width, whole.height) / 4);
    for (int32_t y = 0; y < sprite.height; ++y)
        for (int32_t x = 0; x < sprite.width; ++x)
        {
            const int32_t wx = x + sprite.width; // in the whole box, y downward from its top
            const int32_t dx = std::max(wx - (whole.width - 1 - radius), 0);
            const int32_t dy = std::max(radius - y, 0);
            if (dx * dx + dy * dy > radius * radius)
                continue;
            const bool outline = y < 2 || wx >= whole.width - 2 || dx * dx + dy * dy > (radius - 2) * (radius - 2);
            canvas.Put(at.x + x, at.y + y, outline ? edge : fill);
        }
}

// The digit font's sheet: each character as lit bars of a seven-bar display in white (labels tint
// it), the sign and colon drawn with the same bars; the rest stays transparent.
void DrawDigitGlyphs(Canvas& canvas, const PackedSprite& at)
{
    // Bars: top, upper right, lower right, bottom, lower left, upper left, middle, and for "+" and
    // ":" a short vertical bar through the middle and two dots.
    enum : uint32_t
    {
        kTop = 1,
        kUpperRight = 2,
        kLowerRight = 4,
        kBottom = 8,
        kLowerLeft = 16,
        kUpperLeft = 32,
        kMiddle = 64,
        kCross = 128,
        kDots = 256
    };
    const uint32_t digits[] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    const uint8_t white[4] = {255, 255, 255, 255};
    constexpr int32_t w = kDigitGlyphWidth, h = N::kDigitFontSize, t = 2;
    const char* characters = N::kDigitFontCharacters;
    for (int32_t i = 0; characters[i] != 0; ++i)
    {
        const char c = characters[i];
        const uint32_t bars = c >= '0' && c <= '9' ? digits[c - '0'] : c == '+' ? (kMiddle | kCross) : c == '-' ? kMiddle : kDots;
        const int32_t left = at.x + i * (w + kDigitGlyphGap);
        auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    canvas.Put(left + x, at.y + y, white);
        };
        const int32_t mid = h / 2;
        if (bars & kTop) fill(1, 1, w - 1, 1 + t);
        if (bars & kUpperRight) fill(w - 1 - t, 1, w - 1, mid + 1);
        if (bars & kLowerRight) fill(w - 1 - t, mid - 1, w - 1, h - 1);
        if (bars & kBottom) fill(1, h - 1 - t, w - 1, h - 1);
        if (bars & kLowerLeft) fill(1, mid - 1, 1 + t, h - 1);
        if (bars & kUpperLeft) fill(1, 1, 1 + t, mid + 1);
        if (bars & kMiddle) fill(1, mid - 1, w - 1, mid + 1);
        if (bars & kCross) fill(w / 2 - 1, mid - 5, w / 2 + 1, mid + 5);
        if (bars & kDots)
        {
            fill(w / 2 - 1, mid - 5, w / 2 + 1, mid - 3);
            fill(w / 2 - 1, mid + 3, w / 2 + 1, mid + 5);
        }
    }
}

// ---- [Pictures] ----

// The things a player reads at a glance (props, coins, cards, medals, tiers, the genders' signs,
// a record's won/even/lost sign, the chosen tab) are drawn as their own shapes: each shape in unit coordinates across the sprite
// (u right, v down, both 0..1), laid in order, then one dark outline around the whole so it reads
// on any panel. None carries words: a label beside it names it in the chosen language.
using Rgba = std::array<uint8_t, 4>;

class Picture
{
public:
    Picture(int32_t width, int32_t height) : m_W(width), m_H(height), m_Pixels(size_t(width) * height, Rgba{0, 0, 0, 0}) {}

    template <class Inside>
    void Fill(Inside inside, Rgba colour)
    {
        for (int32_t y = 0; y < m_H; ++y)
            for (int32_t x = 0; x < m_W; ++x)
                if (inside((x + 0.5f) / float(m_W), (y + 0.5f) / float(m_H)))
                    m_Pixels[size_t(y) * m_W + x] = colour;
    }
    // A disc with a rim of the given share of its radius in a darker shade.
    void Disc(float cx, float cy, float r, Rgba colour, float rim = 0.15f)
    {
        Fill([&](float u, float v) { return Inside(u, v, cx, cy, r); }, Shade(colour, 0.55f));
        Fill([&](float u, float v) { return Inside(u, v, cx, cy, r * (1.0f - rim)); }, colour);
    }
    void Ellipse(float cx, float cy, float rx, float ry, Rgba colour)
    {
        Fill([&](float u, float v) { return Sq((u - cx) / rx) + Sq((v - cy) / ry) <= 1.0f; }, colour);
    }
    void Rect(float u0, float v0, float u1, float v1, Rgba colour)
    {
        Fill([&](float u, float v) { return u >= u0 && u <= u1 && v >= v0 && v <= v1; }, colour);
    }
    // A five-pointed star around (cx, cy) reaching r.
    void Star(float cx, float cy, float r, Rgba colour)
    {
        Fill([&](float u, float v) {
            const float dx = u - cx, dy = v - cy;
            const float angle = std::atan2(dy, dx) + 1.5707963f;
            const float spoke = std::fmod(std::fabs(angle) * 5.0f / 6.2831853f + 0.5f, 1.0f) - 0.5f;
            return std::hypot(dx, dy) < r * (0.45f + 0.55f * (1.0f - 2.0f * std::fabs(spoke)));
        }, colour);
    }
    // The dark outline round everything drawn, on the transparent pixels next to it.
    void Outline(Rgba colour = {30, 26, 22, 255})
    {
        std::vector<Rgba> out = m_Pixels;
        for (int32_t y = 0; y < m_H; ++y)
            for (int32_t x = 0; x < m_W; ++x)
            {
                if (m_Pixels[size_t(y) * m_W + x][3] != 0)
                    continue;
                bool next = false;
                for (int32_t dy = -1; dy <= 1 && !next; ++dy)
                    for (int32_t dx = -1; dx <= 1 && !next; ++dx)
                    {
                        const int32_t nx = x + dx, ny = y + dy;
                        next = nx >= 0 && ny >= 0 && nx < m_W && ny < m_H && m_Pixels[size_t(ny) * m_W + nx][3] != 0;
                    }
                if (next)
                    out[size_t(y) * m_W + x] = colour;
            }
        m_Pixels = std::move(out);
    }
    void CopyTo(Canvas& canvas, const PackedSprite& at) const
    {
        for (int32_t y = 0; y < m_H; ++y)
            for (int32_t x = 0; x < m_W; ++x)
                if (m_Pixels[size_t(y) * m_W + x][3] != 0)
                    canvas.Put(at.x + x, at.y + y, m_Pixels[size_t(y) * m_W + x].data());
    }
    static Rgba Shade(Rgba c, float k) { return {uint8_t(c[0] * k), uint8_t(c[1] * k), uint8_t(c[2] * k), c[3]}; }

private:
    static float Sq(float a) { return a * a; }
    static bool Inside(float u, float v, float cx, float cy, float r) { return Sq(u - cx) + Sq(v - cy) <= r * r; }
    int32_t m_W, m_H;
    std::vector<Rgba> m_Pixels;
};

constexpr Rgba kGold = {246, 196, 48, 255};
constexpr Rgba kWhite = {255, 255, 255, 255};

// A prop by kind: 1001 an egg, 1002 a flower, 1003 a bomb with a lit fuse, 1004 a brick, 1005 a
// loudspeaker (speaking to the room).
void DrawProp(Picture& p, int32_t kind)
{
    switch (kind)
    {
    case 1001:
        p.Fill([](float u, float v) {
            const float rx = v < 0.56f ? 0.24f + 0.1f * (v - 0.12f) / 0.44f : 0.34f;
            return std::pow((u - 0.5f) / rx, 2.0f) + std::pow((v - 0.56f) / 0.42f, 2.0f) <= 1.0f;
        }, Rgba{250, 240, 214, 255});
        p.Ellipse(0.4f, 0.4f, 0.07f, 0.11f, kWhite);
        break;
    case 1002:
        p.Rect(0.46f, 0.5f, 0.54f, 0.96f, Rgba{40, 150, 50, 255});
        p.Ellipse(0.66f, 0.74f, 0.14f, 0.07f, Rgba{60, 180, 60, 255});
        for (int32_t i = 0; i < 5; ++i)
        {
            const float a = 6.2831853f * float(i) / 5.0f - 1.5707963f;
            p.Disc(0.5f + 0.2f * std::cos(a), 0.36f + 0.2f * std::sin(a), 0.15f, Rgba{232, 60, 96, 255}, 0.2f);
        }
        p.Disc(0.5f, 0.36f, 0.12f, Rgba{250, 210, 40, 255}, 0.2f);
        break;
    case 1003:
        p.Rect(0.56f, 0.14f, 0.66f, 0.3f, Rgba{120, 120, 126, 255});
        p.Fill([](float u, float v) { return v > 0.06f && v < 0.17f && std::fabs(u - (0.64f + 0.6f * (0.17f - v))) < 0.04f; },
               Rgba{170, 120, 60, 255});
        p.Disc(0.44f, 0.6f, 0.36f, Rgba{52, 52, 60, 255}, 0.1f);
        p.Disc(0.32f, 0.48f, 0.08f, Rgba{150, 150, 165, 255}, 0.0f);
        p.Star(0.8f, 0.1f, 0.12f, Rgba{255, 170, 30, 255});
        break;
    case 1004:
        p.Fill([](float u, float v) { return u > 0.06f && u < 0.94f && v > 0.28f && v < 0.76f; }, Rgba{178, 72, 42, 255});
        p.Fill([](float u, float v) {
            const bool row = std::fabs(v - 0.52f) < 0.025f;
            const bool joints = (v < 0.52f && std::fabs(u - 0.5f) < 0.025f) ||
                                (v > 0.52f && (std::fabs(u - 0.28f) < 0.025f || std::fabs(u - 0.72f) < 0.025f));
            return u > 0.06f && u < 0.94f && v > 0.28f && v < 0.76f && (row || joints);
        }, Rgba{226, 200, 170, 255});
        break;
    default: // 1005
        p.Rect(0.12f, 0.4f, 0.3f, 0.62f, Rgba{200, 40, 40, 255});
        p.Fill([](float u, float v) { return u >= 0.28f && u <= 0.86f && std::fabs(v - 0.51f) <= 0.1f + 0.32f * (u - 0.28f) / 0.58f; },
               kGold);
        p.Rect(0.82f, 0.17f, 0.9f, 0.85f, Picture::Shade(kGold, 0.7f));
        break;
    }
}

// A coin: gold with a darker rim, an inner ring and a square hole.
void DrawCoin(Picture& p, float cx, float cy, float r)
{
    p.Disc(cx, cy, r, kGold, 0.14f);
    p.Fill([&](float u, float v) {
        const float d = std::hypot(u - cx, v - cy);
        return d < r * 0.68f && d > r * 0.56f;
    }, Picture::Shade(kGold, 0.75f));
    p.Rect(cx - r * 0.2f, cy - r * 0.2f, cx + r * 0.2f, cy + r * 0.2f, Picture::Shade(kGold, 0.5f));
}

// A membership card by kind 1100..1102 (week, month, year): silver, gold and violet, with one to
// three stars.
void DrawMemberCard(Picture& p, int32_t kind)
{
    const int32_t rank = std::clamp(kind - 1100, 0, 2);
    const Rgba colours[3] = {{196, 200, 212, 255}, kGold, {156, 96, 214, 255}};
    p.Fill([](float u, float v) { return u > 0.06f && u < 0.94f && v > 0.2f && v < 0.8f; }, colours[rank]);
    p.Rect(0.06f, 0.3f, 0.94f, 0.4f, Rgba{48, 44, 60, 255});
    for (int32_t i = 0; i <= rank; ++i)
        p.Star(0.78f - 0.18f * float(i), 0.62f, 0.09f, kWhite);
}

// A medal: a ribbon from the top and a disc of its place's metal (2 silver, 3 bronze, else gold).
void DrawMedal(Picture& p, int32_t place)
{
    p.Fill([](float u, float v) { return v < 0.45f && std::fabs(u - 0.36f - 0.3f * v) < 0.1f; }, Rgba{40, 90, 200, 255});
    p.Fill([](float u, float v) { return v < 0.45f && std::fabs(u - 0.64f + 0.3f * v) < 0.1f; }, Rgba{200, 40, 50, 255});
    const Rgba metal = place == 2 ? Rgba{206, 210, 220, 255} : place == 3 ? Rgba{206, 130, 64, 255} : kGold;
    p.Disc(0.5f, 0.64f, 0.33f, metal, 0.16f);
}

// The tiers 0..4: a star of rising metal, from bronze to a diamond blue.
void DrawTier(Picture& p, int32_t tier)
{
    const Rgba colours[5] = {{196, 124, 60, 255}, {206, 210, 220, 255}, kGold, {60, 200, 140, 255}, {90, 190, 250, 255}};
    p.Star(0.5f, 0.54f, 0.46f, colours[std::clamp(tier, 0, 4)]);
}

// Whether (u, v) lies within `half` of the segment from (u0, v0) to (u1, v1).
bool NearSegment(float u, float v, float u0, float v0, float u1, float v1, float half)
{
    const float du = u1 - u0, dv = v1 - v0;
    const float t = std::clamp(((u - u0) * du + (v - v0) * dv) / (du * du + dv * dv), 0.0f, 1.0f);
    return std::hypot(u - u0 - t * du, v - v0 - t * dv) <= half;
}

// The genders as their signs: 0 a blue ring with an arrow to the upper right, 1 a pink ring on a
// cross.
void DrawGender(Picture& p, int32_t gender)
{
    const float half = 0.07f;
    if (gender == 0)
    {
        const float cx = 0.4f, cy = 0.6f, r = 0.25f;
        p.Fill([&](float u, float v) {
            const float d = std::hypot(u - cx, v - cy);
            const bool ring = std::fabs(d - r) <= half;
            const bool shaft = NearSegment(u, v, cx + 0.17f, cy - 0.17f, 0.86f, 0.14f, half);
            // The arrow's head: two short strokes back from its tip.
            const bool head = NearSegment(u, v, 0.86f, 0.14f, 0.58f, 0.14f, half) ||
                              NearSegment(u, v, 0.86f, 0.14f, 0.86f, 0.42f, half);
            return ring || shaft || head;
        }, Rgba{40, 120, 230, 255});
        return;
    }
    const float cx = 0.5f, cy = 0.36f, r = 0.25f;
    p.Fill([&](float u, float v) {
        const float d = std::hypot(u - cx, v - cy);
        return std::fabs(d - r) <= half || NearSegment(u, v, cx, cy + r, cx, 0.95f, half) ||
               NearSegment(u, v, 0.3f, 0.8f, 0.7f, 0.8f, half);
    }, Rgba{236, 84, 150, 255});
}

// A record's sign by how the round went for the player: 0 won, a green arrow up; 1 even, two grey
// bars; 2 lost, a red arrow down.
void DrawRecordSign(Picture& p, int32_t sign)
{
    if (sign == 1)
    {
        p.Rect(0.14f, 0.3f, 0.86f, 0.44f, Rgba{170, 170, 176, 255});
        p.Rect(0.14f, 0.56f, 0.86f, 0.7f, Rgba{170, 170, 176, 255});
        return;
    }
    const bool up = sign == 0;
    p.Fill([up](float u, float v) {
        const float w = up ? v : 1.0f - v; // 0 at the arrow's point
        const bool head = w >= 0.08f && w <= 0.52f && std::fabs(u - 0.5f) <= (w - 0.08f) * 0.95f;
        const bool shaft = w > 0.5f && w <= 0.92f && std::fabs(u - 0.5f) <= 0.15f;
        return head || shaft;
    }, up ? Rgba{46, 180, 70, 255} : Rgba{220, 50, 50, 255});
}

// A thrown prop's hit: the prop with a burst growing over the frames; the burst alone a star.
void DrawHit(Picture& p, int32_t kind, int32_t frame, int32_t frames)
{
    const float grow = frames > 1 ? float(frame) / float(frames - 1) : 1.0f;
    if (grow > 0.0f)
        p.Star(0.5f, 0.5f, 0.2f + 0.28f * grow, Rgba{255, 226, 90, 255});
    DrawProp(p, kind);
}

// ---- [Glyphs] ----

constexpr const char* kCardFaceFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* kWordFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The code points of UTF-8 text written in this program (the rules' names, the captions).
std::vector<uint32_t> CodePoints(const std::string& text)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t point = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(point);
        i += length;
    }
    return out;
}

struct Box
{
    int32_t x, y, width, height; // in the sprite, y downward
};

// One font face, painting lines of text into sprites: each line centred across a box, the lines
// together centred down it, at the largest size up to the asked one at which every line fits.
class GlyphPainter
{
public:
    explicit GlyphPainter(const char* path)
    {
        if (FT_Init_FreeType(&m_Library) != 0)
            m_Library = nullptr;
        else if (FT_New_Face(m_Library, path, 0, &m_Face) != 0)
            m_Face = nullptr;
    }
    ~GlyphPainter()
    {
        if (m_Face != nullptr)
            FT_Done_Face(m_Face);
        if (m_Library != nullptr)
            FT_Done_FreeType(m_Library);
    }
    GlyphPainter(const GlyphPainter&) = delete;
    GlyphPainter& operator=(const GlyphPainter&) = delete;
    bool Ready() const { return m_Face != nullptr; }

    void Paint(Canvas& canvas, const PackedSprite& at, const std::vector<std::string>& lines, int32_t pixels,
               const Box& box, const uint8_t colour[4], int32_t lineGap = 2)
    {
        if (!Ready() || lines.empty())
            return;
        for (; pixels > 6; --pixels)
        {
            int32_t total = -lineGap;
            bool fits = true;
            for (const std::string& line : lines)
            {
                const Ink ink = Measure(line, pixels);
                fits = fits && ink.right - ink.left <= box.width;
                total += ink.bottom - ink.top + lineGap;
            }
            if (fits && total <= box.height)
            {
                int32_t y = box.y + (box.height - total) / 2;
                for (const std::string& line : lines)
                {
                    const Ink ink = Measure(line, pixels);
                    const int32_t left = box.x + (box.width - (ink.right - ink.left)) / 2 - ink.left;
                    Draw(canvas, at, line, pixels, left, y - ink.top, box, colour);
                    y += ink.bottom - ink.top + lineGap;
                }
                return;
            }
        }
    }

private:
    // A line's inked rectangle around its pen start on the baseline (y downward).
    struct Ink
    {
        int32_t left = 0, right = 0, top = 0, bottom = 0;
    };

    Ink Measure(const std::string& line, int32_t pixels)
    {
        Ink ink{1 << 20, -(1 << 20), 1 << 20, -(1 << 20)};
        int32_t pen = 0;
        FT_Set_Pixel_Sizes(m_Face, 0, FT_UInt(pixels));
        for (uint32_t point : CodePoints(line))
        {
            if (FT_Load_Char(m_Face, point, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot glyph = m_Face->glyph;
            if (glyph->bitmap.width > 0)
            {
                ink.left = std::min(ink.left, pen + glyph->bitmap_left);
                ink.right = std::max(ink.right, pen + glyph->bitmap_left + int32_t(glyph->bitmap.width));
                ink.top = std::min(ink.top, -glyph->bitmap_top);
                ink.bottom = std::max(ink.bottom, -glyph->bitmap_top + int32_t(glyph->bitmap.rows));
            }
            pen += int32_t(glyph->advance.x >> 6);
        }
        return ink.left > ink.right ? Ink{} : ink;
    }

    void Draw(Canvas& canvas, const PackedSprite& at, const std::string& line, int32_t pixels, int32_t penX,
              int32_t baseline, const Box& clip, const uint8_t colour[4])
    {
        FT_Set_Pixel_Sizes(m_Face, 0, FT_UInt(pixels));
        for (uint32_t point : CodePoints(line))
        {
            if (FT_Load_Char(m_Face, point, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot glyph = m_Face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            for (int32_t row = 0; row < int32_t(bitmap.rows); ++row)
                for (int32_t column = 0; column < int32_t(bitmap.width); ++column)
                {
                    const int32_t x = penX + glyph->bitmap_left + column;
                    const int32_t y = baseline - glyph->bitmap_top + row;
                    const int32_t coverage = bitmap.buffer[row * bitmap.pitch + column];
                    if (coverage > 0 && x >= clip.x && y >= clip.y && x < clip.x + clip.width &&
                        y < clip.y + clip.height)
                        canvas.Blend(at.x + x, at.y + y, colour, coverage);
                }
            penX += int32_t(glyph->advance.x >> 6);
        }
    }

    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

} // namespace

std::vector<uint8_t> DrawTextPicture(int32_t width, int32_t height, const uint8_t background[4],
                                     const std::vector<std::string>& lines, int32_t pixels, const int32_t box[4],
                                     const uint8_t colour[4])
{
    GlyphPainter words(kWordFontFile);
    if (!words.Ready() || width <= 0 || height <= 0)
        return {};
    // The painter draws on a square canvas; the picture is its top left.
    Canvas canvas{std::max(width, height), {}};
    canvas.rgba.resize(static_cast<size_t>(canvas.size) * canvas.size * 4);
    for (size_t i = 0; i < canvas.rgba.size(); i += 4)
        std::copy(background, background + 4, canvas.rgba.begin() + i);
    words.Paint(canvas, PackedSprite{}, lines, pixels, Box{box[0], box[1], box[2], box[3]}, colour);
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(canvas.rgba.begin() + static_cast<size_t>(y) * canvas.size * 4, width * 4,
                    picture.begin() + static_cast<size_t>(y) * width * 4);
    return picture;
}

namespace
{
// The sprite's picture when it is one of the things drawn as themselves (see [Pictures]); false
// for the rest, which stay coloured boxes.
// The practice hand's red and black inks.
constexpr Rgba kDealRed = {214, 32, 40, 255};
constexpr Rgba kDealBlack = {24, 24, 28, 255};

// A practice card's suit: 0 a diamond and 2 a heart in red, 1 a club and 3 a spade in black; a
// joker's tall strip (4 the small one in black, 5 the large one in red) a column of stars.
void DrawDealSuit(Picture& p, int32_t suit)
{
    const Rgba ink = suit == 5 || (suit < 4 && suit % 2 == 0) ? kDealRed : kDealBlack;
    const auto sq = [](float a) { return a * a; };
    switch (suit)
    {
    case 0:
        p.Fill([](float u, float v) { return std::fabs(u - 0.5f) / 0.36f + std::fabs(v - 0.5f) / 0.46f <= 1.0f; }, ink);
        break;
    case 1:
        p.Ellipse(0.5f, 0.3f, 0.2f, 0.2f, ink);
        p.Ellipse(0.28f, 0.58f, 0.2f, 0.2f, ink);
        p.Ellipse(0.72f, 0.58f, 0.2f, 0.2f, ink);
        p.Fill([](float u, float v) { return v >= 0.5f && v <= 0.94f && std::fabs(u - 0.5f) <= 0.04f + (v - 0.5f) * 0.35f; }, ink);
        break;
    case 2:
        p.Fill([&](float u, float v) {
            const bool lobes = sq(u - 0.3f) + sq(v - 0.34f) <= sq(0.22f) || sq(u - 0.7f) + sq(v - 0.34f) <= sq(0.22f);
            const bool point = v >= 0.36f && v <= 0.92f && std::fabs(u - 0.5f) <= 0.46f * (0.92f - v) / 0.56f;
            return lobes || point;
        }, ink);
        break;
    case 3:
        p.Fill([&](float u, float v) {
            const bool lobes = sq(u - 0.3f) + sq(v - 0.58f) <= sq(0.2f) || sq(u - 0.7f) + sq(v - 0.58f) <= sq(0.2f);
            const bool point = v >= 0.06f && v <= 0.58f && std::fabs(u - 0.5f) <= 0.44f * (v - 0.06f) / 0.52f;
            const bool stem = v >= 0.6f && v <= 0.94f && std::fabs(u - 0.5f) <= 0.04f + (v - 0.6f) * 0.4f;
            return lobes || point || stem;
        }, ink);
        break;
    default:
        // Stars down the strip, each as wide as it (the strip's unit height is five widths).
        for (int32_t i = 0; i < 5; ++i)
        {
            const float cy = (i + 0.5f) / 5.0f;
            p.Fill([&](float u, float v) {
                const float dx = u - 0.5f, dy = (v - cy) * 75.0f / 13.0f;
                const float angle = std::atan2(dy, dx) + 1.5707963f;
                const float spoke = std::fmod(std::fabs(angle) * 5.0f / 6.2831853f + 0.5f, 1.0f) - 0.5f;
                return std::hypot(dx, dy) < 0.46f * (0.45f + 0.55f * (1.0f - 2.0f * std::fabs(spoke)));
            }, ink);
        }
        break;
    }
}

// A practice card's rank as its sign: A, 2 to 10, J, Q, K; -1 for other names. `red` says which ink.
int32_t DealRank(const std::string& name, bool* red)
{
    for (int32_t colour = 0; colour < 2; ++colour)
    {
        const std::string prefix = std::string(N::kDealRankPrefix) + N::kDealColourTexts[colour] + "_";
        const int32_t rank = NumberAfter(name, prefix.c_str());
        if (rank >= 1 && rank <= 13)
        {
            *red = colour == 0;
            return rank;
        }
    }
    return -1;
}

bool DrawPicture(Canvas& canvas, const ToolkitSpriteDrawing& sprite, const PackedSprite& at, GlyphPainter& words)
{
    const std::string& name = sprite.name;
    if (name == N::kTabSelected || name == N::kTabUnselected)
    {
        // The chosen tab bright gold, the others a quiet grey: the lit one is the chosen one.
        const bool chosen = name == N::kTabSelected;
        const uint8_t fill[4] = {uint8_t(chosen ? 255 : 150), uint8_t(chosen ? 204 : 158), uint8_t(chosen ? 64 : 150), 255};
        const uint8_t edge[4] = {uint8_t(chosen ? 150 : 70), uint8_t(chosen ? 84 : 76), uint8_t(chosen ? 0 : 70), 255};
        DrawBox(canvas, sprite, at, fill, edge);
        return true;
    }
    if (name == N::kRewardGlow)
    {
        // A soft gold glow fading to nothing at its edge.
        for (int32_t y = 0; y < sprite.height; ++y)
            for (int32_t x = 0; x < sprite.width; ++x)
            {
                const float d = std::hypot(x + 0.5f - sprite.width / 2.0f, y + 0.5f - sprite.height / 2.0f) /
                                (sprite.width / 2.0f);
                if (d < 1.0f)
                {
                    const uint8_t glow[4] = {255, 220, 110, uint8_t(200.0f * (1.0f - d))};
                    canvas.Put(at.x + x, at.y + y, glow);
                }
            }
        return true;
    }
    bool red = false;
    if (const int32_t rank = DealRank(name, &red); rank > 0)
    {
        static constexpr const char* kSigns[14] = {"", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
        const Rgba ink = red ? kDealRed : kDealBlack;
        words.Paint(canvas, at, {kSigns[rank]}, sprite.height, Box{0, 0, sprite.width, sprite.height}, ink.data(), 0);
        return true;
    }
    Picture picture(sprite.width, sprite.height);
    int32_t kind = -1;
    if (const auto suit = std::find(std::begin(N::kDealSuitSprites), std::end(N::kDealSuitSprites), name);
        suit != std::end(N::kDealSuitSprites))
    {
        DrawDealSuit(picture, int32_t(suit - std::begin(N::kDealSuitSprites)));
        picture.CopyTo(canvas, at);
        return true;
    }
    if ((kind = NumberAfter(name, N::kPropPrefix)) >= 1001 && kind <= 1005)
        DrawProp(picture, kind);
    else if ((kind = NumberAfter(name, N::kGiftPrefix)) >= 1001 && kind <= 1005)
        DrawProp(picture, kind);
    else if ((kind = NumberAfter(name, N::kRewardIconPrefix)) >= 1001 && kind <= 1005)
        DrawProp(picture, kind);
    else if (kind == 3000)
        DrawCoin(picture, 0.5f, 0.5f, 0.42f);
    else if (kind == 6000)
    {
        // A pile: two coins behind, one in front.
        DrawCoin(picture, 0.3f, 0.38f, 0.27f);
        DrawCoin(picture, 0.7f, 0.38f, 0.27f);
        DrawCoin(picture, 0.5f, 0.66f, 0.31f);
    }
    else if ((kind = NumberAfter(name, N::kCardKindPrefix)) >= 1100)
        DrawMemberCard(picture, kind);
    else if ((kind = NumberAfter(name, N::kTierPrefix)) >= 0)
        DrawTier(picture, kind);
    else if ((kind = NumberAfter(name, N::kGenderPrefix)) >= 0 && kind < N::kGenderCount)
        DrawGender(picture, kind);
    else if ((kind = NumberAfter(name, N::kRecordSignPrefix)) >= 0 && kind < N::kRecordSignCount)
        DrawRecordSign(picture, kind);
    else if (name == N::kPropHitPrefixes[1])
        DrawProp(picture, 1002);
    else if (name == N::kPropHitBurst)
        picture.Star(0.5f, 0.5f, 0.48f, Rgba{255, 226, 90, 255});
    else if ((kind = NumberAfter(name, N::kMedalPrefix)) >= 0)
    {
        DrawMedal(picture, kind);
        picture.Outline();
        picture.CopyTo(canvas, at);
        // The place's numeral on the disc.
        const uint8_t ink[4] = {60, 40, 20, 255};
        const int32_t w = sprite.width, h = sprite.height;
        words.Paint(canvas, at, {std::to_string(kind)}, h / 2, Box{w / 4, h * 9 / 20, w / 2, h * 2 / 5}, ink, 0);
        return true;
    }
    else
    {
        bool hit = false;
        for (int32_t k = 0; k < 4 && !hit; ++k)
        {
            const int32_t frame = NumberAfter(name, N::kPropHitPrefixes[k]);
            if (frame >= 0)
            {
                DrawHit(picture, 1001 + k, frame, N::kPropHitFrameCounts[k]);
                hit = true;
            }
        }
        if (!hit)
            return false;
    }
    picture.Outline();
    picture.CopyTo(canvas, at);
    return true;
}

// ---- [Cards] ----

// A card: a light face with a dark rim; its name (from the rules' text) in large glyphs in its top
// half, which shows also where cards stand stacked in a column (two glyphs side by side); the first
// set's small numerals in black over a black dot, the second set's large numerals in red inside a
// second red frame over a red diamond, the wild card gold over a red star; a flagged card a red
// pennant in its lower half instead. The back is a blue lattice (the second style's red) inside a
// light rim. The second style tints the face, so the two atlases differ everywhere.
void DrawCard(Canvas& canvas, const ToolkitSpriteDrawing& sprite, const PackedSprite& at, bool cardStyle1,
              GlyphPainter& painter)
{
    const int32_t flagged = NumberAfter(sprite.name, N::kFlaggedCardPrefix);
    const int32_t index = flagged >= 0 ? flagged : NumberAfter(sprite.name, N::kCardPrefix);
    const bool back = sprite.name == N::kCardBack;
    const bool wild = index == N::kPlainCardCount - 1;
    const bool secondSet = index >= 10 && !wild;
    const uint8_t face[4] = {uint8_t(cardStyle1 ? 228 : 252), uint8_t(cardStyle1 ? 242 : 248),
                             uint8_t(cardStyle1 ? 228 : 232), 255};
    const uint8_t gold[4] = {250, 214, 90, 255};
    const uint8_t rim[4] = {50, 44, 36, 255};
    const uint8_t red[4] = {200, 28, 28, 255};
    const uint8_t black[4] = {22, 22, 22, 255};
    const uint8_t wildInk[4] = {140, 16, 16, 255};
    const uint8_t backFill[4] = {uint8_t(cardStyle1 ? 130 : 36), 40, uint8_t(cardStyle1 ? 44 : 130), 255};
    const uint8_t backLine[4] = {uint8_t(cardStyle1 ? 200 : 110), uint8_t(cardStyle1 ? 110 : 140), 220, 255};
    const int32_t w = sprite.width, h = sprite.height, radius = 6;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const int32_t dx = std::max({radius - x, x - (w - 1 - radius), 0});
            const int32_t dy = std::max({radius - y, y - (h - 1 - radius), 0});
            const int32_t d2 = dx * dx + dy * dy;
            if (d2 > radius * radius)
                continue; // outside the rounded corner: stays transparent
            const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2 || d2 > (radius - 2) * (radius - 2);
            const uint8_t* colour = edge ? rim : wild ? gold : face;
            if (back && !edge)
            {
                const bool inner = x >= 5 && y >= 5 && x < w - 5 && y < h - 5;
                colour = !inner ? face : ((x + y) % 10 < 2 || (x - y + 100) % 10 < 2) ? backLine : backFill;
            }
            // The second set's frame, and the wild card's.
            const bool frame = (x == 5 || x == 6 || x == w - 6 || x == w - 7) && y >= 5 && y < h - 5;
            const bool frameRow = (y == 5 || y == 6 || y == h - 6 || y == h - 7) && x >= 5 && x < w - 5;
            if ((secondSet || wild) && (frame || frameRow))
                colour = wild ? wildInk : red;
            canvas.Put(at.x + x, at.y + y, colour);
        }
    if (back)
        return;
    // The lower half's emblem, centred at (cx, cy).
    const int32_t cx = w / 2, cy = h - 22;
    for (int32_t y = cy - 16; y <= cy + 16; ++y)
        for (int32_t x = cx - 16; x <= cx + 16; ++x)
        {
            const int32_t dx = x - cx, dy = y - cy;
            bool inked = false;
            if (flagged >= 0)
            {
                // A pennant flying right from its pole.
                const bool pole = x >= cx - 12 && x < cx - 9;
                const int32_t reach = 22 - std::abs(dy + 7) * 2;
                inked = pole || (dy <= 2 && x >= cx - 9 && x < cx - 9 + reach);
            }
            else if (wild)
            {
                // A five-pointed star: inside the outline's radius at this angle.
                const float angle = std::atan2(float(dy), float(dx)) + 1.5707963f;
                const float spoke = std::fmod(std::fabs(angle) * 5.0f / 6.2831853f + 0.5f, 1.0f) - 0.5f;
                inked = std::hypot(float(dx), float(dy)) < 6.0f + 9.0f * (1.0f - 2.0f * std::fabs(spoke));
            }
            else if (secondSet)
                inked = std::abs(dx) + std::abs(dy) <= 9;
            else
                inked = dx * dx + dy * dy <= 49;
            if (inked)
                canvas.Put(at.x + x, at.y + y, flagged >= 0 || secondSet ? red : wild ? wildInk : black);
        }
    const Box box{(secondSet || wild) ? 8 : 5, 6, (secondSet || wild) ? w - 16 : w - 10, 42};
    painter.Paint(canvas, at, {CardRuleName(index)}, 42, box, wild ? wildInk : secondSet ? red : black, 0);
}

void AppendBytes(void* userData, const void* bytes, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(userData);
    out->insert(out->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
}

// ---- [Objects] ----

int Silent(int, const char*, va_list)
{
    return 0;
}

// A script behaviour of the class outside any game object, named, owned by the builder under the
// data script of its class.
ScriptBehaviour* AddDataScriptBehaviour(ObjectFileBuilder& builder, ScriptClass klass, const char* name,
                                        std::string* error)
{
    ScriptBehaviour* behaviour = NewScriptBehaviour(klass, name, error);
    if (behaviour == nullptr)
        return nullptr;
    if (!AddDataScriptObject(builder, behaviour, error) || behaviour->Instance() == nullptr)
    {
        if (error->empty())
            *error = std::string("the script object ") + name + " was not added";
        return nullptr;
    }
    return behaviour;
}

template <class T>
rt::Ref<T> WrapperOf(Object* object)
{
    return rt::Ref<T>(rt::CastObject<T>(ManagedWrapperOf(object)));
}

UISpriteAtlas* AddAtlas(ObjectFileBuilder& builder, Shader& shader, const char* atlasName,
                        const std::vector<ToolkitSpriteDrawing>& sprites, bool cardStyle1,
                        std::string* error)
{
    const bool cardAtlas = atlasName == std::string(N::kCardAtlasStyle0) || atlasName == std::string(N::kCardAtlasStyle1);
    constexpr int32_t kGap = 2;
    std::vector<PackedSprite> places;
    int32_t size = 0;
    if (!PackToolkitSprites(sprites, kGap, &places, &size))
    {
        *error = std::string("the sprites of ") + atlasName + " do not fit one sheet";
        return nullptr;
    }
    // No sprite carries words (a table's action plates are wordless, their words labels over them):
    // only the card faces' names are drawn, from their own font, and the medals' numerals.
    GlyphPainter cardFaces(kCardFaceFontFile);
    if (!cardFaces.Ready())
    {
        *error = std::string("the sprites of ") + atlasName + " need the font " + kCardFaceFontFile;
        return nullptr;
    }
    GlyphPainter numerals(kWordFontFile);
    if (!numerals.Ready())
    {
        *error = std::string("the sprites of ") + atlasName + " need the font " + kWordFontFile;
        return nullptr;
    }
    Canvas canvas{size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 0)};
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        const ToolkitSpriteDrawing& sprite = sprites[i];
        if (sprite.name == N::kDigitFontSprite)
            DrawDigitGlyphs(canvas, places[i]);
        else if (cardAtlas)
            DrawCard(canvas, sprite, places[i], cardStyle1, cardFaces);
        else if (!DrawPicture(canvas, sprite, places[i], numerals))
            DrawSprite(canvas, sprite, places[i]);
    }

    // The encoder takes the last row in memory as the image's top row.
    std::vector<uint8_t> bottomUp(canvas.rgba.size());
    const size_t row = static_cast<size_t>(size) * 4;
    for (int32_t y = 0; y < size; ++y)
        std::copy_n(canvas.rgba.begin() + y * row, row, bottomUp.begin() + (size - 1 - y) * row);
    std::vector<uint8_t> png;
    if (!EncodePNG(bottomUp.data(), size, size, static_cast<int>(row), kTexFormatRGBA32, &png, &AppendBytes))
    {
        *error = std::string("the sheet of ") + atlasName + " was not encoded";
        return nullptr;
    }
    TextureAssetOptions options;
    options.mipMaps = false;
    Texture2D* texture = MakeTexture2DFromImage(atlasName, png.data(), png.size(), options, error);
    if (builder.AddOwnedObject(texture) == 0)
        return nullptr;

    OlvexPropertySheet saved;
    OlvexTexEnv mainTexture;
    mainTexture.m_Texture = PPtr<Texture>(texture);
    saved.m_TexEnvs.emplace(FastPropertyName::IndexOf("_MainTex"), mainTexture);
    Material* material = Material::CreateStored(atlasName, PPtr<Shader>(&shader), saved);
    if (builder.AddOwnedObject(material) == 0)
    {
        *error = std::string("the material of ") + atlasName + " was not added";
        return nullptr;
    }

    ScriptBehaviour* behaviour = AddDataScriptBehaviour(builder, UISpriteAtlas::StaticClass(), atlasName, error);
    if (behaviour == nullptr)
        return nullptr;
    auto* atlas = rt::CastObject<UISpriteAtlas>(behaviour->Instance());
    atlas->spriteMaterial = WrapperOf<OlvexEngine::Material>(material);
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        rt::Ref<UISpriteInfo> info = UISpriteInfo::Make(rt::NewStringUtf8(sprites[i].name.c_str()));
        info->SetRect(places[i].x, places[i].y, sprites[i].width, sprites[i].height);
        const int32_t b = sprites[i].border;
        info->SetBorder(b, b, b, b);
        atlas->spriteList->Add(info);
    }
    return atlas;
}
// The digit font: a bitmap font whose glyphs are the cells of its sprite in the common atlas, with
// one kerning pair and one symbol so every stored list of a font is exercised by loading it.
bool AddDigitFont(ObjectFileBuilder& builder, UISpriteAtlas* atlas, std::string* error)
{
    ScriptBehaviour* behaviour = AddDataScriptBehaviour(builder, UIFont::StaticClass(), N::kDigitFont, error);
    if (behaviour == nullptr)
        return false;
    auto* font = rt::CastObject<UIFont>(behaviour->Instance());
    font->atlasValue = rt::Ref<UISpriteAtlas>(atlas);
    BitmapFontData* data = font->glyphData.get();
    data->charSize = N::kDigitFontSize;
    data->spriteName = rt::NewStringUtf8(N::kDigitFontSprite);
    data->textureWidth = DigitFontSpriteWidth();
    data->textureHeight = N::kDigitFontSize;
    for (int32_t i = 0; i < DigitGlyphCount(); ++i)
    {
        BitmapGlyph* glyph = data->FindGlyph(N::kDigitFontCharacters[i], true);
        glyph->x = i * (kDigitGlyphWidth + kDigitGlyphGap);
        glyph->y = 0;
        glyph->width = kDigitGlyphWidth;
        glyph->height = N::kDigitFontSize;
        glyph->advance = kDigitGlyphAdvance;
    }
    data->FindGlyph('1')->SetKerning('1', kDigitOneOneKerning);
    font->FindSymbol(rt::NewStringUtf8(N::kLockSymbol), true)->spriteName = rt::NewStringUtf8(N::kLock);
    return true;
}
} // namespace

std::vector<ToolkitSpriteDrawing> ToolkitAtlasSprites(const std::string& atlasName)
{
    if (atlasName == N::kCardAtlasStyle0 || atlasName == N::kCardAtlasStyle1)
        return CardSprites();
    if (atlasName == N::kCommonAtlas)
        return CommonSprites();
    return {};
}

bool EnsureToolkitScripting(std::string* error)
{
    if (ScriptAssemblyManagerInstancePtr() == nullptr)
    {
        // Waking the manager prints start-up information (and would report any built-in type
        // this program lacks); the writer's output lists only the files it writes.
        SetConsolePrintHook(&Silent);
        InstallScriptingManager({"OlvexEngine.dll", rt::kGameImageName});
        SetConsolePrintHook(nullptr);
    }
    if (ScriptAssemblyManagerInstancePtr() == nullptr)
    {
        *error = "the toolkit's scripts need the managed runtime";
        return false;
    }
    return true;
}

// ---- [Packing] ----

bool PackToolkitSprites(const std::vector<ToolkitSpriteDrawing>& sprites, int32_t gap, std::vector<PackedSprite>* places,
                        int32_t* sheetSize)
{
    // Tallest first keeps shelves tight; the places are answered in the sprites' own order.
    std::vector<size_t> order(sprites.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sprites[a].height > sprites[b].height; });
    for (int32_t size = 64; size <= 4096; size *= 2)
    {
        places->assign(sprites.size(), PackedSprite{});
        int32_t x = gap, y = gap, shelf = 0;
        bool fits = true;
        for (size_t index : order)
        {
            const ToolkitSpriteDrawing& sprite = sprites[index];
            if (x + sprite.width + gap > size)
            {
                x = gap;
                y += shelf + gap;
                shelf = 0;
            }
            if (sprite.width + 2 * gap > size || y + sprite.height + gap > size)
            {
                fits = false;
                break;
            }
            (*places)[index] = PackedSprite{x, y};
            x += sprite.width + gap;
            shelf = std::max(shelf, sprite.height);
        }
        if (fits)
        {
            *sheetSize = size;
            return true;
        }
    }
    return false;
}

bool AddToolkitAtlases(ObjectFileBuilder& builder, ScriptMapper& mapper, std::string* error)
{
    if (!EnsureToolkitScripting(error))
        return false;
    Shader* shader = mapper.FindShader(kUIDefaultShaderName);
    if (shader == nullptr)
    {
        *error = std::string("the toolkit's atlases need the shader ") + kUIDefaultShaderName;
        return false;
    }
    if (AddAtlas(builder, *shader, N::kCardAtlasStyle0, CardSprites(), false, error) == nullptr ||
        AddAtlas(builder, *shader, N::kCardAtlasStyle1, CardSprites(), true, error) == nullptr)
        return false;
    UISpriteAtlas* common = AddAtlas(builder, *shader, N::kCommonAtlas, CommonSprites(), false, error);
    return common != nullptr && AddDigitFont(builder, common, error);
}

bool AddToolkitFonts(ObjectFileBuilder& builder, const std::vector<ToolkitFontSource>& fonts, std::string* error)
{
    if (!EnsureToolkitScripting(error))
        return false;
    for (const ToolkitFontSource& source : fonts)
    {
        ScriptBehaviour* behaviour = AddDataScriptBehaviour(builder, UIFont::StaticClass(), source.name, error);
        if (behaviour == nullptr)
            return false;
        auto* font = rt::CastObject<UIFont>(behaviour->Instance());
        font->dynamicFontValue = WrapperOf<OlvexEngine::Font>(source.font);
        font->dynamicFontSize = N::kDynamicFontSize;
        if (!font->dynamicFontValue)
        {
            *error = std::string("the toolkit font ") + source.name + " has no engine font";
            return false;
        }
    }
    return true;
}
