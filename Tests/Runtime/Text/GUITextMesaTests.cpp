// GUI text drawn for real on Mesa through the OpenGL ES device: a camera's GUI layer draws a
// pixel-correct text of a dynamic DejaVu Sans font with the shipped font shader, and the read-back
// pixels show glyphs inside the text's screen rectangle, centred on the screen, and nothing
// outside it.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/EngineAPI/UIShaderNames.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <gtest/gtest.h>

#include <algorithm>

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
} // namespace

TEST(GUITextOnMesa, ACameraDrawsTheTextsGlyphsInsideItsScreenRectangle)
{
    EnsureTextWorld();
    FastPropertyName::StaticInitialize();
    InitializeShaderLanguage(nullptr);
    InstallPropertySheetLookups();
    SurfaceScreen screen;
    PublishScreenManager(&screen);
    {
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        GfxDeviceGLES& device = scope.Device();
        GetGraphicsCaps().maxTextureSize = 4096;
        LogCapture log;

        Shader* error = MakeParsedShippedShader(BuiltinShaders(), "Hidden/InternalErrorShader");
        ASSERT_NE(error, nullptr);
        Shader::SetDefault(error);
        Shader* fontShader = MakeParsedShippedShader(BuiltinShaders(), kUIFontShaderName);
        ASSERT_NE(fontShader, nullptr);

        Font* font = CreateDynamicFont({"DejaVu Sans"}, 32);
        ASSERT_NE(font, nullptr);
        Material* material = font->m_DefaultMaterial;
        ASSERT_NE(material, nullptr);
        material->SetShader(fontShader);
        material->SetTexture(FastPropertyName::IndexOf("_MainTex"), font->m_Texture);

        GameObject& cameraObject = CreateGameObjectWithComponents("camera", "Transform", "Camera", "GUILayer", nullptr);
        auto* layer = static_cast<GUILayer*>(cameraObject.FindComponentExact(kClassID_GUILayer));
        ASSERT_NE(layer, nullptr);
        GameObject& textObject = CreateGameObjectWithComponents("text", "Transform", "GUIText", nullptr);
        static_cast<Transform*>(textObject.FindTransform())->SetLocalPosition(Vector3f(0.5f, 0.5f, 0.0f));
        auto* text = static_cast<GUIText*>(textObject.FindComponentExact(kClassID_GUIText));
        text->m_Text = "Hello";
        text->m_Font = PPtr<Font>(font);
        text->m_Anchor = 4;
        text->m_Alignment = 1;
        text->m_PixelCorrect = true;

        device.BeginFrame();
        device.ApplyViewportRect(GfxRect{0, 0, kWidth, kHeight});
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        device.ClearTarget(7, black, 1.0f, 0);
        // The first draw requests the glyphs; the second draws them from the filled atlas.
        layer->RenderGUILayer();
        device.ClearTarget(7, black, 1.0f, 0);
        layer->RenderGUILayer();
        EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        ASSERT_TRUE(device.ReadPixelsToImage(0, 0, kWidth, kHeight, pixels.data()));
        device.EndFrame();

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

        DestroyObjectImmediateChecked(&textObject, 0);
        DestroyObjectImmediateChecked(&cameraObject, 0);
        ClearGUIElements();
        FlushTextMeshCache();
        Texture* atlas = font->m_Texture;
        DestroyObjectNow(font);
        DestroyObjectNow(material);
        DestroyObjectNow(atlas);
        DestroyObjectNow(fontShader);
        Shader::ReleaseDefaultRuntimeShader();
        DestroyObjectNow(error);
    }
    PublishScreenManager(nullptr);
    CleanupShaderLanguage(nullptr);
    FastPropertyName::StaticCleanup();
}
