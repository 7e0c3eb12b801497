// The game's atlases and toolkit fonts as the data writer program writes them, read back from
// the data folder through the persistent manager, as the client reads them, and drawn: a label
// in the digit font, and a sliced sprite with a Chinese label rendered on Mesa.
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Files/AsyncReadManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternalCalls.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tools/DataWriter/ToolkitAssets.h"
#include "Tests/Game/UIToolkit/Drawing/WrittenData.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace toolkit_test
{
namespace
{
namespace N = UIAssetNames;
namespace fs = std::filesystem;

// Font assets are read too: the text classes must be known before the programme's engine starts.
const bool s_TextPublished = (PublishTextClasses(), true);

std::string NativeName(const OlvexEngine::Object* wrapper)
{
    Object* native = FindLoadedObject(wrapper->GetInstanceID());
    return native != nullptr ? native->GetObjectName() : "<not loaded>";
}

class ToolkitData : public PixelWorld
{
protected:
    void SetUp() override
    {
        PixelWorld::SetUp();
        RegisterTextInternalCalls(); // labels in the data's dynamic fonts request their glyphs
        CreateAsyncReadManager();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        for (InstanceID id : m_Loaded)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectNow(object);
        DestroyPersistentManager();
        PixelWorld::TearDown();
    }

    // The script objects of a data file by object name, loaded with everything they refer to. A
    // file's scene objects come after its assets (mainData ends with the start-up scene): the
    // toolkit's assets are read alone, up to the first game object.
    std::map<std::string, ScriptBehaviour*> LoadScriptObjects(const std::string& fileName)
    {
        LoadDataScripts(m_Loaded);
        const std::string& path = fileName;
        std::vector<int64_t> ids;
        std::vector<int> classes;
        GetPersistentManager().GetAllFileIDsAndClassIDs(path, ids, classes);
        std::map<std::string, ScriptBehaviour*> found;
        for (size_t i = 0; i < ids.size(); ++i)
        {
            if (classes[i] == kClassID_GameObject)
                break;
            const InstanceID id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, ids[i]);
            m_Loaded.push_back(id);
            if (classes[i] != kClassID_ScriptBehaviour)
                continue;
            auto* behaviour = static_cast<ScriptBehaviour*>(static_cast<Object*>(PPtr<Object>(id)));
            if (behaviour != nullptr)
                found[behaviour->GetObjectName()] = behaviour;
        }
        return found;
    }

    static UISpriteAtlas* AtlasOf(ScriptBehaviour* behaviour)
    {
        return behaviour != nullptr ? rt::As<UISpriteAtlas>(behaviour->Instance()) : nullptr;
    }
    static UIFont* FontOf(ScriptBehaviour* behaviour)
    {
        return behaviour != nullptr ? rt::As<UIFont>(behaviour->Instance()) : nullptr;
    }

    std::vector<InstanceID> m_Loaded;
    InDataFolder m_InData; // file names are read in the data folder
};

TEST(ToolkitSpritePacking, SpritesFitTheSmallestSheetOrAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<ToolkitSpriteDrawing> sprites;
        bool fits;
        int32_t sheet;
    };
    const Case cases[] = {
        {"one small sprite", {{"a", 10, 10, 0}}, true, 64},
        // 60 + 2 gaps fits 64 exactly; a second one moves to a shelf below.
        {"exact width", {{"a", 60, 30, 0}, {"b", 60, 28, 0}}, true, 64},
        {"one pixel over", {{"a", 61, 10, 0}}, true, 128},
        {"wider than any sheet", {{"a", 4093, 10, 0}}, false, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<PackedSprite> places;
        int32_t sheet = 0;
        EXPECT_EQ(PackToolkitSprites(c.sprites, 2, &places, &sheet), c.fits) << c.name;
        if (!c.fits)
            continue;
        EXPECT_EQ(sheet, c.sheet) << c.name;
        for (size_t i = 0; i < c.sprites.size(); ++i)
        {
            EXPECT_GE(places[i].x, 2) << c.name;
            EXPECT_LE(places[i].x + c.sprites[i].width + 2, sheet) << c.name;
            EXPECT_LE(places[i].y + c.sprites[i].height + 2, sheet) << c.name;
        }
    }
}

TEST_F(ToolkitData, EveryAtlasReadsBackWithItsSpritesByNameInsideItsSheet)
{
    std::map<std::string, ScriptBehaviour*> objects = LoadScriptObjects("mainData");
    for (const char* atlasName : {N::kCardAtlasStyle0, N::kCardAtlasStyle1, N::kCommonAtlas})
    {
        SCOPED_TRACE(atlasName);
        UISpriteAtlas* atlas = AtlasOf(objects[atlasName]);
        ASSERT_NE(atlas, nullptr);
        rt::Ref<OlvexEngine::Texture> texture = atlas->GetTexture();
        ASSERT_TRUE(texture);
        const int32_t width = texture->get_width(), height = texture->get_height();
        const std::vector<ToolkitSpriteDrawing> drawn = ToolkitAtlasSprites(atlasName);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(atlas->GetSpriteList()->get_Count(), int32_t(drawn.size()));
        std::vector<UISpriteInfo*> seen;
        for (const ToolkitSpriteDrawing& sprite : drawn)
        {
            rt::Ref<UISpriteInfo> info = atlas->GetSprite(S(sprite.name.c_str()));
            ASSERT_TRUE(info) << sprite.name;
            EXPECT_EQ(U(info->name), sprite.name);
            EXPECT_EQ(info->width, sprite.width) << sprite.name;
            EXPECT_EQ(info->height, sprite.height) << sprite.name;
            EXPECT_EQ(info->borderLeft, sprite.border) << sprite.name;
            EXPECT_EQ(info->borderTop, sprite.border) << sprite.name;
            EXPECT_TRUE(info->x >= 0 && info->y >= 0 && info->x + info->width <= width &&
                        info->y + info->height <= height)
                << sprite.name;
            for (UISpriteInfo* other : seen)
                EXPECT_TRUE(info->x + info->width <= other->x || other->x + other->width <= info->x ||
                            info->y + info->height <= other->y || other->y + other->height <= info->y)
                    << sprite.name << " overlaps " << U(other->name);
            seen.push_back(info.get());
        }
        EXPECT_FALSE(atlas->GetSprite(S("no such sprite")));
    }
}

TEST_F(ToolkitData, CardAtlasesHoldTheSameNamesAndTheGameCountsOfCards)
{
    std::map<std::string, ScriptBehaviour*> objects = LoadScriptObjects("mainData");
    UISpriteAtlas* style0 = AtlasOf(objects[N::kCardAtlasStyle0]);
    UISpriteAtlas* style1 = AtlasOf(objects[N::kCardAtlasStyle1]);
    ASSERT_NE(style0, nullptr);
    ASSERT_NE(style1, nullptr);
    EXPECT_NE(style0->GetTexture().get(), style1->GetTexture().get());
    struct Case
    {
        const char* prefix;
        int32_t count;
    };
    for (const Case& c : {Case{N::kCardPrefix, N::kPlainCardCount}, Case{N::kFlaggedCardPrefix, N::kFlaggedCardCount}})
    {
        for (int32_t i = 0; i <= c.count; ++i)
        {
            const std::string name = c.prefix + std::to_string(i);
            const bool exists = i < c.count;
            rt::Ref<UISpriteInfo> a = style0->GetSprite(S(name.c_str()));
            rt::Ref<UISpriteInfo> b = style1->GetSprite(S(name.c_str()));
            EXPECT_EQ(bool(a), exists) << name;
            EXPECT_EQ(bool(b), exists) << name;
        }
    }
    // A back for the cards a player is not shown, in both styles.
    EXPECT_TRUE(style0->GetSprite(S(N::kCardBack)));
    EXPECT_TRUE(style1->GetSprite(S(N::kCardBack)));
    for (int32_t kind : N::kActionKinds)
        EXPECT_TRUE(AtlasOf(objects[N::kCommonAtlas])->GetSprite(S((N::kActionPrefix + std::to_string(kind)).c_str())))
            << kind;
}

TEST_F(ToolkitData, AtlasesDrawWithTheToolkitsDefaultShader)
{
    std::map<std::string, ScriptBehaviour*> objects = LoadScriptObjects("mainData");
    UISpriteAtlas* atlas = AtlasOf(objects[N::kCommonAtlas]);
    ASSERT_NE(atlas, nullptr);
    rt::Ref<OlvexEngine::Material> material = atlas->GetSpriteMaterial();
    ASSERT_TRUE(material);
    ASSERT_TRUE(material->get_shader());
    EXPECT_EQ(NativeName(material->get_shader().get()), kUIDefaultShaderName);
    EXPECT_EQ(material->get_mainTexture().get(), atlas->GetTexture().get());
}

TEST_F(ToolkitData, ToolkitFontsReadBackOverTheirDynamicFonts)
{
    std::map<std::string, ScriptBehaviour*> objects = LoadScriptObjects("fonts.assets");
    struct Case
    {
        const char* toolkitName;
        const char* engineFont;
    };
    for (const Case& c : {Case{N::kLatinFont, "DejaVu Sans"}, Case{N::kChineseFont, "WenQuanYi Micro Hei"}})
    {
        SCOPED_TRACE(c.toolkitName);
        ScriptBehaviour* behaviour = objects[c.toolkitName];
        ASSERT_NE(behaviour, nullptr);
        auto* font = rt::As<UIFont>(behaviour->Instance());
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->IsDynamic());
        EXPECT_EQ(font->GetDefaultSize(), N::kDynamicFontSize);
        ASSERT_TRUE(font->GetDynamicFont());
        EXPECT_EQ(NativeName(font->GetDynamicFont().get()), c.engineFont);
    }
}

TEST_F(ToolkitData, TheDigitFontReadsBackInTheCommonAtlasWithItsGlyphsKerningAndSymbol)
{
    std::map<std::string, ScriptBehaviour*> objects = LoadScriptObjects("mainData");
    UIFont* font = FontOf(objects[N::kDigitFont]);
    UISpriteAtlas* common = AtlasOf(objects[N::kCommonAtlas]);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(common, nullptr);
    EXPECT_FALSE(font->IsDynamic());
    EXPECT_EQ(font->GetAtlas().get(), common);
    EXPECT_EQ(U(font->GetSpriteName()), N::kDigitFontSprite);
    rt::Ref<UISpriteInfo> sprite = font->GetAtlasSprite();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(U(sprite->name), N::kDigitFontSprite);
    // The font's uv rectangle is its sprite's place in the sheet.
    rt::Ref<OlvexEngine::Texture> sheet = common->GetTexture();
    ASSERT_TRUE(sheet);
    const OlvexEngine::Rect uv = font->GetUvRect();
    EXPECT_FLOAT_EQ(uv.x * float(sheet->get_width()), float(sprite->x));
    EXPECT_FLOAT_EQ(uv.width * float(sheet->get_width()), float(sprite->width));
    EXPECT_FLOAT_EQ(uv.height * float(sheet->get_height()), float(sprite->height));

    BitmapFontData* data = font->GetGlyphData();
    ASSERT_NE(data, nullptr);
    const std::string characters = N::kDigitFontCharacters;
    EXPECT_EQ(data->GlyphCount(), int32_t(characters.size()));
    EXPECT_EQ(data->charSize, N::kDigitFontSize);
    EXPECT_EQ(font->GetTextureWidth(), sprite->width);
    for (size_t i = 0; i < characters.size(); ++i)
    {
        BitmapGlyph* glyph = data->FindGlyph(characters[i]);
        ASSERT_NE(glyph, nullptr) << characters[i];
        EXPECT_EQ(glyph->x, int32_t(i) * (kDigitGlyphWidth + kDigitGlyphGap)) << characters[i];
        EXPECT_EQ(glyph->width, kDigitGlyphWidth) << characters[i];
        EXPECT_EQ(glyph->height, N::kDigitFontSize) << characters[i];
        EXPECT_EQ(glyph->advance, kDigitGlyphAdvance) << characters[i];
    }
    EXPECT_EQ(data->FindGlyph('A'), nullptr);
    EXPECT_EQ(data->FindGlyph('1')->GetKerning('1'), kDigitOneOneKerning);
    EXPECT_EQ(data->FindGlyph('1')->GetKerning('2'), 0);
    EXPECT_EQ(data->FindGlyph('2')->GetKerning('1'), 0);

    ASSERT_EQ(font->GetSymbols()->Count(), 1);
    rt::Ref<rt::String> text = S((std::string(N::kLockSymbol) + "5").c_str());
    BitmapSymbol* symbol = font->MatchSymbolAt(text.get(), 0, text->Length());
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(U(symbol->spriteName), N::kLock);
}

TEST_F(ToolkitData, ALabelPrintsInTheDigitFontFromItsAtlasSprite)
{
    std::map<std::string, ScriptBehaviour*> objects = LoadScriptObjects("mainData");
    UIFont* font = FontOf(objects[N::kDigitFont]);
    ASSERT_NE(font, nullptr);
    rt::Ref<UILabel> label = AddScript<UILabel>(MakeObject("score"));
    Frame();
    label->SetRawPivot(UIWidgetBase::TopLeft);
    label->SetAlignment(UILabel::Left);
    label->SetOverflowMethod(UILabel::ResizeToText);
    label->SetBitmapFont(rt::Ref<UIFont>(font));
    label->SetFontSize(N::kDigitFontSize);
    label->SetText(S("11-7"));
    auto verts = FastList<OlvexEngine::Vector3>::Make();
    auto uvs = FastList<OlvexEngine::Vector2>::Make();
    auto cols = FastList<OlvexEngine::Color32>::Make();
    label->FillGeometry(verts.get(), uvs.get(), cols.get());
    ASSERT_EQ(verts->Count(), 16); // four glyphs, one quad each
    // Pens: "1", then "1" pulled in by the pair's kerning, "-" and "7" a full advance apart.
    std::vector<float> lefts;
    for (int32_t quad = 0; quad < 4; ++quad)
    {
        float left = verts->GetAt(quad * 4).x;
        for (int32_t k = 1; k < 4; ++k)
            left = std::min(left, verts->GetAt(quad * 4 + k).x);
        lefts.push_back(left);
    }
    EXPECT_FLOAT_EQ(lefts[1] - lefts[0], float(kDigitGlyphAdvance + kDigitOneOneKerning));
    EXPECT_FLOAT_EQ(lefts[2] - lefts[1], float(kDigitGlyphAdvance));
    EXPECT_FLOAT_EQ(lefts[3] - lefts[2], float(kDigitGlyphAdvance));
    // Every texture coordinate lies inside the font's sprite, and the "7" samples its own cell.
    const OlvexEngine::Rect uv = font->GetUvRect();
    for (int32_t i = 0; i < uvs->Count(); ++i)
    {
        const OlvexEngine::Vector2 t = uvs->GetAt(i);
        EXPECT_TRUE(t.x >= uv.x - 1e-6f && t.x <= uv.x + uv.width + 1e-6f && t.y >= uv.y - 1e-6f &&
                    t.y <= uv.y + uv.height + 1e-6f)
            << i;
    }
    const float cell = uv.width / float(font->GetTextureWidth());
    const size_t seven = std::string(N::kDigitFontCharacters).find('7');
    float sevenLeft = uvs->GetAt(12).x;
    for (int32_t k = 13; k < 16; ++k)
        sevenLeft = std::min(sevenLeft, uvs->GetAt(k).x);
    EXPECT_NEAR(sevenLeft, uv.x + cell * float(seven * (kDigitGlyphWidth + kDigitGlyphGap)), 1e-5f);
}

// The frame sprite is 48 x 48 with 12-pixel borders, a 2-pixel dark outline and rounded corners.
// Sliced to 26 x 26 its borders keep their pixels: the outline stays 2 wide on every side, where a
// stretched (simple) sprite would halve it.
TEST_F(ToolkitData, ASlicedSpriteAndAChineseLabelRenderOnMesaWhereTheyStand)
{
    std::map<std::string, ScriptBehaviour*> mainData = LoadScriptObjects("mainData");
    std::map<std::string, ScriptBehaviour*> fonts = LoadScriptObjects("fonts.assets");
    UISpriteAtlas* common = AtlasOf(mainData[N::kCommonAtlas]);
    UIFont* chinese = FontOf(fonts[N::kChineseFont]);
    ASSERT_NE(common, nullptr);
    ASSERT_NE(chinese, nullptr);
    ASSERT_TRUE(chinese->GetDynamicFont());
    // The stored font draws with its own material: the engine's font shader over its atlas.
    rt::Ref<OlvexEngine::Font> engineFont = chinese->GetDynamicFont();
    rt::Ref<OlvexEngine::Material> fontMaterial = engineFont->get_material();
    ASSERT_TRUE(fontMaterial);
    auto* native = static_cast<::Font*>(engineFont->GetCachedPtr());
    rt::Ref<OlvexEngine::Texture> atlas(rt::CastObject<OlvexEngine::Texture>(ManagedWrapperOf(native->m_Texture)));
    ASSERT_TRUE(atlas);
    EXPECT_EQ(fontMaterial->get_mainTexture().get(), atlas.get());

    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    rt::Ref<UIAtlasSprite> frame = AddScript<UIAtlasSprite>(MakeChild("frame", root));
    frame->SetAtlas(rt::Ref<UISpriteAtlas>(common));
    frame->SetSpriteName(S(N::kFrame));
    frame->SetSpriteType(UISpriteBase::SpriteType::Sliced);
    frame->SetSize(26, 26);
    frame->SetDepth(0);
    frame->get_transform()->set_localPosition(OlvexEngine::Vector3(0, -16, 0)); // x -13..13, y -29..-3

    rt::Ref<UILabel> label = AddScript<UILabel>(MakeChild("name", root));
    label->SetBitmapFont(rt::Ref<UIFont>(chinese));
    label->SetOverflowMethod(UILabel::ClipContent);
    label->SetAlignment(UILabel::Center);
    label->SetFontSize(16);
    label->SetSize(60, 24);
    label->SetDepth(1);
    label->SetColor(OlvexEngine::Color(1, 1, 1, 1));
    label->SetText(rt::NewString(u"中文名"));
    label->get_transform()->set_localPosition(OlvexEngine::Vector3(0, 16, 0)); // x -30..30, y 4..28
    FrameAndRender();
    FrameAndRender(); // glyphs requested in the first frame are in the font texture by the second
    ASSERT_GE(panel->drawCallList->count, 2);

    auto isBackground = [](const std::vector<int>& p) {
        return std::abs(p[0] - kBackground[0]) <= 2 && std::abs(p[1] - kBackground[1]) <= 2 &&
               std::abs(p[2] - kBackground[2]) <= 2;
    };
    auto same = [](const std::vector<int>& a, const std::vector<int>& b) {
        return std::abs(a[0] - b[0]) <= 2 && std::abs(a[1] - b[1]) <= 2 && std::abs(a[2] - b[2]) <= 2;
    };
    // Along the middle row and column: outline, outline, fill ... fill, outline, outline.
    const std::vector<int> edge = Pixel(-13, -16);
    const std::vector<int> fill = Pixel(0, -16);
    EXPECT_FALSE(isBackground(edge));
    EXPECT_FALSE(isBackground(fill));
    EXPECT_FALSE(same(edge, fill));
    EXPECT_LT(edge[0] + edge[1] + edge[2], fill[0] + fill[1] + fill[2]) << "the outline is the darker";
    struct Probe
    {
        int x, y;
        const char* where;
        bool outline;
    };
    const Probe probes[] = {
        {-12, -16, "left border, second column", true},  {-11, -16, "left border, third column", false},
        {12, -16, "right border, last column", true},     {11, -16, "right border, second last column", true},
        {10, -16, "right border, third last column", false}, {0, -4, "top border, first row", true},
        {0, -5, "top border, second row", true},          {0, -6, "top border, third row", false},
        {0, -29, "bottom border, last row", true},        {0, -28, "bottom border, second last row", true},
        {0, -27, "bottom border, third last row", false},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(same(Pixel(p.x, p.y), p.outline ? edge : fill)) << p.where;
    // Outside the sprite, and its rounded corner, show the background.
    for (auto [x, y] : {std::pair{-14, -16}, std::pair{13, -16}, std::pair{0, -30}, std::pair{0, -2}, std::pair{-13, -4}})
        EXPECT_TRUE(isBackground(Pixel(x, y))) << x << ", " << y;

    // Glyph pixels: some inside the label's box, none outside it above the sprite (one read-back of
    // the whole screen, row 0 at the bottom).
    constexpr int kSize = SquareScreen::kSize;
    std::vector<uint8_t> screen(size_t(kSize) * kSize * 4);
    ASSERT_TRUE(m_Device->Device().ReadPixelsToImage(0, 0, kSize, kSize, screen.data()));
    int inside = 0, outside = 0;
    for (int y = -2; y < kSize / 2; ++y)
        for (int x = -kSize / 2; x < kSize / 2; ++x)
        {
            const uint8_t* p = &screen[(size_t(y + kSize / 2) * kSize + size_t(x + kSize / 2)) * 4];
            const bool lit = !isBackground({p[0], p[1], p[2], p[3]});
            const bool inBox = x >= -30 && x < 30 && y >= 4 && y < 28;
            (inBox ? inside : outside) += lit ? 1 : 0;
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
}
// The chosen tab reads as the lit one: its sprite is both brighter and more strongly coloured than
// the unchosen one's, which stays a quiet grey (the screens light the chosen tab, the M/F choice and
// the ranking's list with "tab_selected").
TEST_F(ToolkitData, TheChosenTabSpriteIsTheLitOne)
{
    std::map<std::string, ScriptBehaviour*> mainData = LoadScriptObjects("mainData");
    UISpriteAtlas* common = AtlasOf(mainData[N::kCommonAtlas]);
    ASSERT_NE(common, nullptr);
    GO root = MakeObject("root");
    AddScript<UIPanel>(root);
    const char* names[2] = {N::kTabSelected, N::kTabUnselected};
    for (int i = 0; i < 2; ++i)
    {
        rt::Ref<UIAtlasSprite> tab = AddScript<UIAtlasSprite>(MakeChild(names[i], root));
        tab->SetAtlas(rt::Ref<UISpriteAtlas>(common));
        tab->SetSpriteName(S(names[i]));
        tab->SetSpriteType(UISpriteBase::SpriteType::Sliced);
        tab->SetSize(26, 26);
        tab->get_transform()->set_localPosition(OlvexEngine::Vector3(i == 0 ? -16.0f : 16.0f, 0, 0));
    }
    FrameAndRender();
    const std::vector<int> chosen = Pixel(-16, 0), other = Pixel(16, 0);
    const auto brightness = [](const std::vector<int>& p) { return p[0] + p[1] + p[2]; };
    const auto colourfulness = [](const std::vector<int>& p) {
        return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
    };
    EXPECT_GT(brightness(chosen), brightness(other) + 60);
    EXPECT_GT(colourfulness(chosen), 120) << "the chosen tab is strongly coloured";
    EXPECT_LT(colourfulness(other), 40) << "the other tab is a quiet grey";
}
} // namespace
} // namespace toolkit_test

namespace toolkit_test
{
namespace
{
// The practice hand's cards read by their corners: each rank is its own sign and each suit its own
// shape, in red for the red suits (0 and 2) and in dark ink for the black ones, as a player tells
// them apart; none is the plain box an undrawn name falls back to. Each sprite is drawn alone at
// twice its size over the blue background and read back whole.
TEST_F(ToolkitData, ThePracticeHandsRanksAndSuitsAreDrawnInTheirColours)
{
    std::map<std::string, ScriptBehaviour*> mainData = LoadScriptObjects("mainData");
    UISpriteAtlas* common = AtlasOf(mainData[N::kCommonAtlas]);
    ASSERT_NE(common, nullptr);
    struct Case
    {
        std::string name;
        bool red;
    };
    std::vector<Case> cases;
    for (int32_t colour = 0; colour < 2; ++colour)
        for (int32_t rank = 1; rank <= 13; ++rank)
            cases.push_back({std::string(N::kDealRankPrefix) + N::kDealColourTexts[colour] +
                                 (rank < 10 ? N::kDealRankLowInfix : N::kDealRankHighInfix) + std::to_string(rank),
                             colour == 0});
    for (int32_t suit = 0; suit < 4; ++suit)
        cases.push_back({N::kDealSuitSprites[suit], suit % 2 == 0});

    constexpr int kSize = SquareScreen::kSize;
    const auto red = [](const uint8_t* p) { return p[0] > 150 && p[1] < 100 && p[2] < 100; };
    const auto dark = [](const uint8_t* p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; };
    std::map<std::string, std::vector<uint8_t>> seen;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rt::Ref<UISpriteInfo> info = common->GetSprite(S(c.name.c_str()));
        ASSERT_TRUE(info);
        GO root = MakeObject("root");
        AddScript<UIPanel>(root);
        rt::Ref<UIAtlasSprite> sprite = AddScript<UIAtlasSprite>(MakeChild("sprite", root));
        sprite->SetAtlas(rt::Ref<UISpriteAtlas>(common));
        sprite->SetSpriteName(S(c.name.c_str()));
        sprite->SetSize(info->width * 2, info->height * 2);
        FrameAndRender();
        std::vector<uint8_t> screen(size_t(kSize) * kSize * 4);
        ASSERT_TRUE(m_Device->Device().ReadPixelsToImage(0, 0, kSize, kSize, screen.data()));
        root->SetActive(false); // the next sprite draws alone
        int redInk = 0, darkInk = 0, covered = 0;
        for (size_t i = 0; i < screen.size(); i += 4)
        {
            redInk += red(&screen[i]) ? 1 : 0;
            darkInk += dark(&screen[i]) ? 1 : 0;
            covered += screen[i] == kBackground[0] && screen[i + 1] == kBackground[1] && screen[i + 2] == kBackground[2] ? 0 : 1;
        }
        const int ink = c.red ? redInk : darkInk;
        EXPECT_GT(ink, 20) << "drawn in " << (c.red ? "red" : "dark ink");
        // A sign or a shape leaves the background showing between its strokes; a box covers it all.
        EXPECT_LT(covered, info->width * info->height * 4 * 4 / 5) << "a shape, not a filled box";
        EXPECT_LT(c.red ? darkInk : redInk, ink) << "its own colour is the one that shows";
        for (const auto& [other, pixels] : seen)
            EXPECT_NE(pixels, screen) << "drawn the same as " << other;
        seen[c.name] = std::move(screen);
    }
}
} // namespace
} // namespace toolkit_test
