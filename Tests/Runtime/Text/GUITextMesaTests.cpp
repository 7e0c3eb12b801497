// GUI text drawn for real on Mesa through the OpenGL ES device: a camera's GUI layer draws a
// dynamic DejaVu Sans font with the shipped font shader and the pixels are read back.
// - A pixel-correct text shows glyphs inside its screen rectangle, centred on the screen, and
//   nothing outside it.
// - A scaled text (its glyph edges sampled between texels) draws the same pixels after whatever
//   the font and the device did in between: other texts at many sizes that grow the atlas and pack
//   it again, the loading thread's upload of the atlas texture, every texture sent to the device
//   again.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace GlesTest;

namespace
{
constexpr int kWidth = 640, kHeight = 480;

class SurfaceScreen : public ScreenManager
{
public:
    int Width() const override { return kWidth; }
    int Height() const override { return kHeight; }
};

struct PixelBox
{
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    int count = 0;
    void Add(int x, int y)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        ++count;
    }
};

// The device on Mesa with the error and font shaders, a camera with a GUI layer, and the fonts and
// texts a test makes, all destroyed when it ends.
class GUITextOnMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextWorld();
        FastPropertyName::StaticInitialize();
        InitializeShaderLanguage(nullptr);
        InstallPropertySheetLookups();
        PublishScreenManager(&m_Screen);
        m_Scope = std::make_unique<DeviceScope>(3);
        ASSERT_TRUE(m_Scope->created);
        GetGraphicsCaps().maxTextureSize = 4096;
        // As the text-rendering module does: a changed atlas drops the meshes made over the old one.
        SetFontChangedCallback(&FlushTextMeshCache);
        m_Error = MakeParsedShippedShader(BuiltinShaders(), "Hidden/InternalErrorShader");
        ASSERT_NE(m_Error, nullptr);
        Shader::SetDefault(m_Error);
        m_FontShader = MakeParsedShippedShader(BuiltinShaders(), kUIFontShaderName);
        ASSERT_NE(m_FontShader, nullptr);
        m_Camera = &CreateGameObjectWithComponents("camera", "Transform", "Camera", "GUILayer", nullptr);
        m_Layer = static_cast<GUILayer*>(m_Camera->FindComponentExact(kClassID_GUILayer));
        ASSERT_NE(m_Layer, nullptr);
    }

    void TearDown() override
    {
        for (GameObject* text : m_Texts)
            DestroyObjectImmediateChecked(text, 0);
        if (m_Camera != nullptr)
            DestroyObjectImmediateChecked(m_Camera, 0);
        ClearGUIElements();
        FlushTextMeshCache();
        for (Font* font : m_Fonts)
        {
            Texture* atlas = font->m_Texture;
            Material* material = font->m_DefaultMaterial;
            DestroyObjectNow(font);
            DestroyObjectNow(material);
            DestroyObjectNow(atlas);
        }
        if (m_FontShader != nullptr)
            DestroyObjectNow(m_FontShader);
        Shader::ReleaseDefaultRuntimeShader();
        if (m_Error != nullptr)
            DestroyObjectNow(m_Error);
        SetFontChangedCallback(nullptr);
        m_Scope.reset();
        PublishScreenManager(nullptr);
        CleanupShaderLanguage(nullptr);
        FastPropertyName::StaticCleanup();
    }

    // A dynamic DejaVu Sans font drawn with the shipped font shader.
    Font* MakeFont(int size)
    {
        Font* font = CreateDynamicFont({"DejaVu Sans"}, size);
        if (font == nullptr)
            return nullptr;
        m_Fonts.push_back(font);
        Material* material = font->m_DefaultMaterial;
        material->SetShader(m_FontShader);
        material->SetTexture(FastPropertyName::IndexOf("_MainTex"), font->m_Texture);
        return font;
    }

    GUIText* MakeText(Font* font, const char* content, Vector3f position)
    {
        GameObject& object = CreateGameObjectWithComponents("text", "Transform", "GUIText", nullptr);
        m_Texts.push_back(&object);
        static_cast<Transform*>(object.FindTransform())->SetLocalPosition(position);
        auto* text = static_cast<GUIText*>(object.FindComponentExact(kClassID_GUIText));
        text->m_Text = content;
        text->m_Font = PPtr<Font>(font);
        return text;
    }

    // Clears to black and draws the GUI layer twice (the first draw requests the glyphs, the
    // second draws them from the filled atlas); the frame read back, RGBA rows bottom up.
    std::vector<uint8_t> DrawFrame()
    {
        GfxDeviceGLES& device = m_Scope->Device();
        device.BeginFrame();
        device.ApplyViewportRect(GfxRect{0, 0, kWidth, kHeight});
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        device.ClearTarget(7, black, 1.0f, 0);
        m_Layer->RenderGUILayer();
        device.ClearTarget(7, black, 1.0f, 0);
        m_Layer->RenderGUILayer();
        EXPECT_EQ(GL_CALL(m_Scope->Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(device.ReadPixelsToImage(0, 0, kWidth, kHeight, pixels.data()));
        device.EndFrame();
        return pixels;
    }

    SurfaceScreen m_Screen;
    std::unique_ptr<DeviceScope> m_Scope;
    Shader* m_Error = nullptr;
    Shader* m_FontShader = nullptr;
    GameObject* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
    std::vector<Font*> m_Fonts;
    std::vector<GameObject*> m_Texts;
};
} // namespace

TEST_F(GUITextOnMesa, ACameraDrawsTheTextsGlyphsInsideItsScreenRectangle)
{
    LogCapture log;
    Font* font = MakeFont(32);
    ASSERT_NE(font, nullptr);
    GUIText* text = MakeText(font, "Hello", Vector3f(0.5f, 0.5f, 0.0f));
    text->m_Anchor = 4;
    text->m_Alignment = 1;
    text->m_PixelCorrect = true;
    const std::vector<uint8_t> pixels = DrawFrame();

    const Rectf rect = text->GetScreenRect(Rectf{0.0f, 0.0f, kWidth, kHeight});
    ASSERT_GT(rect.width, 40.0f);
    EXPECT_EQ(rect.x + rect.width / 2.0f, kWidth / 2.0f) << "centred on the screen's middle column";
    PixelBox lit;
    int outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* p = &pixels[(y * kWidth + x) * 4];
            if (p[0] < 128)
                continue;
            lit.Add(x, y);
            if (x < rect.x || x >= rect.x + rect.width || y < rect.y || y >= rect.y + rect.height)
                ++outside;
        }
    EXPECT_GT(lit.count, 100) << "the five glyphs light pixels";
    EXPECT_EQ(outside, 0) << "lit box " << lit.x0 << "," << lit.y0 << " - " << lit.x1 << "," << lit.y1
                          << "; rect " << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
    // The glyphs sit across the middle of the screen: left of it and right of it, above and below.
    EXPECT_LT(lit.x0, kWidth / 2);
    EXPECT_GT(lit.x1, kWidth / 2);
    EXPECT_LT(lit.y0, kHeight / 2 + 2);
    EXPECT_GT(lit.y1, kHeight / 2 - 2);
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

TEST_F(GUITextOnMesa, ATextDrawsTheSamePixelsWhateverTheFontAndTheDeviceDidBefore)
{
    // Every printable ASCII character at sizes 10 to 37: with the text's own glyphs the atlas
    // outgrows 256 x 256 and is reset and packed again, twice, at other places.
    auto otherTexts = [](Font& font) {
        std::vector<uint16_t> ascii;
        for (uint16_t c = 33; c < 127; ++c)
            ascii.push_back(c);
        for (int size = 10; size < 40; size += 3)
            font.PrepareCharactersForText(ascii.data(), static_cast<int>(ascii.size()), size, 0, 0, {});
    };
    // As a font read from a data file: the loading thread queued its texture, whose upload comes
    // after the font set its atlas up and drew into it.
    auto loadingThreadUpload = [](Font& font) {
        CreatePendingTextureUploads();
        static_cast<Texture*>(font.m_Texture)->PrepareOnLoadingThread();
        Texture2D::ProcessPendingTextureUploads();
    };
    auto everyTextureAgain = [](Font&) { ReloadAllTextures(true, true, false); };
    struct Case
    {
        const char* before;
        std::function<void(Font&)> step;
    };
    const Case cases[] = {
        {"other texts at many sizes", otherTexts},
        {"the loading thread's upload of the atlas texture", loadingThreadUpload},
        {"every texture sent to the device again", everyTextureAgain},
        {"other texts, then every texture sent to the device again",
         [&](Font& font) {
             otherTexts(font);
             everyTextureAgain(font);
         }},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Font* font = MakeFont(16);
        ASSERT_NE(font, nullptr);
        // Scaled by 1.37 on both axes: most glyph edges fall between texels, where the filter
        // reads the texels around each glyph's rectangle as well.
        GUIText* text = MakeText(font, "Tables 1/8 gy", Vector3f(0.1f, 0.6f, 0.0f));
        text->m_PixelCorrect = false;
        const float scale = 1.37f, unit = font->m_PixelScale * 0.05f;
        static_cast<Transform*>(m_Texts.back()->FindTransform())
            ->SetLocalScale(Vector3f(scale / (unit * kWidth), scale / (unit * kHeight), 1.0f));
        const std::vector<uint8_t> alone = DrawFrame();
        const uint32_t atlasWidth = font->m_Packer.atlasWidth;

        c.step(*font);
        if (std::string(c.before).find("other texts") != std::string::npos)
            EXPECT_GT(font->m_Packer.atlasWidth, atlasWidth) << c.before << ": the atlas grew";
        const std::vector<uint8_t> after = DrawFrame();

        // A glyph packed elsewhere has other texture coordinates, which the filter may round a
        // level apart; stale or neighbouring texels differ by tens of levels.
        int lit = 0, differing = 0, worst = 0;
        for (size_t i = 0; i < alone.size(); i += 4)
        {
            lit += alone[i] >= 128;
            int d = 0;
            for (size_t k = 0; k < 3; ++k)
                d = std::max(d, std::abs(alone[i + k] - after[i + k]));
            differing += d > 2;
            worst = std::max(worst, d);
        }
        EXPECT_GT(lit, 200) << c.before << ": the text lights pixels";
        EXPECT_EQ(differing, 0) << c.before << ": the worst difference is " << worst;
        EXPECT_EQ(log.All().find("rror"), std::string::npos) << c.before << ": " << log.All();

        DestroyObjectImmediateChecked(m_Texts.back(), 0);
        m_Texts.pop_back();
    }
}
