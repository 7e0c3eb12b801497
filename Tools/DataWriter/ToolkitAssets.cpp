// Sections: [Names] the sprites of each atlas; [Drawing] pixels of one sprite; [Packing] shelves;
// [Objects] textures, materials, atlases and fonts handed to the builder.
#include "Tools/DataWriter/ToolkitAssets.h"

#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Image/ImageCodecs.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/EngineAPI/UIShaderNames.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Runtime/Text/Font.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/ScriptObjectAssets.h"
#include "Tools/DataWriter/TextureAssets.h"
#include "Tools/DataWriter/WriterKit.h"

#include <algorithm>
#include <cstdarg>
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

// A rounded box filled with a colour of the name, outlined darker; card sprites get pips for
// their number and a red corner when flagged, so every sprite differs from its neighbours.
void DrawSprite(Canvas& canvas, const ToolkitSpriteDrawing& sprite, const PackedSprite& at, bool cardStyle1)
{
    const uint32_t hash = NameHash(sprite.name) ^ (cardStyle1 ? 0x5a5a5au : 0u);
    const uint8_t fill[4] = {uint8_t(96 + (hash & 0x7f)), uint8_t(96 + ((hash >> 8) & 0x7f)),
                             uint8_t(96 + ((hash >> 16) & 0x7f)), 255};
    const uint8_t edge[4] = {uint8_t(fill[0] / 3), uint8_t(fill[1] / 3), uint8_t(fill[2] / 3), 255};
    const uint8_t mark[4] = {200, 30, 30, 255};
    const int32_t radius = std::min(6, std::min(sprite.width, sprite.height) / 4);
    const int32_t flaggedNumber = NumberAfter(sprite.name, N::kFlaggedCardPrefix);
    const bool flagged = flaggedNumber >= 0;
    const int32_t pips = flagged ? flaggedNumber : NumberAfter(sprite.name, N::kCardPrefix);
    for (int32_t y = 0; y < sprite.height; ++y)
        for (int32_t x = 0; x < sprite.width; ++x)
        {
            const int32_t dx = std::max({radius - x, x - (sprite.width - 1 - radius), 0});
            const int32_t dy = std::max({radius - y, y - (sprite.height - 1 - radius), 0});
            if (dx * dx + dy * dy > radius * radius)
                continue; // outside the rounded corner: stays transparent
            const bool outline = x < 2 || y < 2 || x >= sprite.width - 2 || y >= sprite.height - 2 ||
                                 dx * dx + dy * dy > (radius - 2) * (radius - 2);
            const uint8_t* colour = outline ? edge : fill;
            // Pips: a row of small squares, five to a row, below the top edge.
            if (pips >= 0 && !outline && y >= 6 && x >= 6)
            {
                const int32_t column = (x - 6) / 9, row = (y - 6) / 9;
                if ((x - 6) % 9 < 6 && (y - 6) % 9 < 6 && column < 5 && row * 5 + column < pips + 1)
                    colour = edge;
            }
            if (flagged && x + y < 14)
                colour = mark;
            canvas.Put(at.x + x, at.y + y, colour);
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
    constexpr int32_t kGap = 2;
    std::vector<PackedSprite> places;
    int32_t size = 0;
    if (!PackToolkitSprites(sprites, kGap, &places, &size))
    {
        *error = std::string("the sprites of ") + atlasName + " do not fit one sheet";
        return nullptr;
    }
    Canvas canvas{size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 0)};
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        if (sprites[i].name == N::kDigitFontSprite)
            DrawDigitGlyphs(canvas, places[i]);
        else
            DrawSprite(canvas, sprites[i], places[i], cardStyle1);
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
