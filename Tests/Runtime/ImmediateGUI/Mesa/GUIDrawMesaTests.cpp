// GUI styles drawn for real on Mesa through the OpenGL ES device with the shipped clip shaders: a box
// fills exactly its rectangle, a label's glyphs light pixels only inside its rectangle, and inside
// a clip group nothing shows past the group's edge.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/GUIStyleDrawing.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace GlesTest;

namespace
{
constexpr int kWidth = 320, kHeight = 480;

class SurfaceScreen : public ScreenManager
{
public:
    int Width() const override { return kWidth; }
    int Height() const override { return kHeight; }
};

// The shipped shaders this test parsed, found by their declared names as a script mapper would.
std::map<std::string, Shader*>& ParsedShaders()
{
    static std::map<std::string, Shader*> shaders;
    return shaders;
}

Shader* LookUpParsed(const std::string& name)
{
    auto it = ParsedShaders().find(name);
    return it != ParsedShaders().end() ? it->second : nullptr;
}

Shader* Parse(const char* name)
{
    Shader* shader = MakeParsedShippedShader(BuiltinShaders(), name);
    if (shader != nullptr)
        ParsedShaders()[name] = shader;
    return shader;
}

void Opaque(Texture2D*, uint8_t* pixel, int, int, int, int) { std::fill(pixel, pixel + 4, uint8_t(255)); }

// A read-back frame addressed in GUI coordinates (y down).
struct Frame
{
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight * 4);
    const uint8_t* At(int x, int guiY) const { return &pixels[((kHeight - 1 - guiY) * kWidth + x) * 4]; }
};

struct Lit
{
    int count = 0, outside = 0, x1 = -1;
};

// Pixels whose channel is at least half on, and how many of them lie outside `allowed`.
Lit CountLit(const Frame& frame, int channel, const Rectf& allowed)
{
    Lit lit;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (frame.At(x, y)[channel] >= 128)
            {
                ++lit.count;
                lit.x1 = std::max(lit.x1, x);
                if (x < allowed.x || x >= allowed.x + allowed.width || y < allowed.y || y >= allowed.y + allowed.height)
                    ++lit.outside;
            }
    return lit;
}
} // namespace

TEST(GUIDrawOnMesa, ABoxAndALabelShowAtTheirRectanglesAndAClipGroupCutsTheLabel)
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

        Shader* error = Parse("Hidden/InternalErrorShader");
        ASSERT_NE(error, nullptr);
        Shader::SetDefault(error);
        ASSERT_NE(Parse("Hidden/Internal-GUITextureClip"), nullptr);
        ASSERT_NE(Parse("Hidden/Internal-GUITextureClipText"), nullptr);
        SetShaderNameLookup(&LookUpParsed);

        Font* font = CreateDynamicFont({"DejaVu Sans"}, 24);
        ASSERT_NE(font, nullptr);
        SetDefaultGUIFont(font->GetInstanceID());
        Texture2D* white = CreateGeneratedTexture2D("white", 4, 4, kTexFormatRGBA32, &Opaque, 1, false);

        CreateGUIState();
        GUIState& state = GetGUIState();
        // The box: red over its white background; the label: green text and no background.
        GUIStyle box;
        box.m_States[0].m_Background = white->GetInstanceID();
        GUIStyle label;
        label.m_States[0].m_TextColor = ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
        GUIContentData empty;
        GUIContentData text;
        text.text = u"Hello GUI";
        const Rectf boxRect{20.0f, 30.0f, 100.0f, 60.0f};
        const Rectf labelRect{40.0f, 200.0f, 240.0f, 40.0f};
        // In screen space the group starts at (30, 190); the label sits at (10, 10) inside it.
        const Rectf group{30.0f, 190.0f, 70.0f, 60.0f};

        const auto draw = [&](bool clipped) {
            Frame frame;
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            // The first pass requests the glyphs; the second draws them from the filled atlas.
            for (int pass = 0; pass < 2; ++pass)
            {
                device.BeginFrame();
                device.ClearTarget(7, black, 1.0f, 0);
                GUIEventRecord& event = state.Event();
                event = GUIEventRecord();
                event.type = kEventRepaint;
                state.clip.Begin(event);
                state.backgroundColor = ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
                DrawStyle(box, state, boxRect, empty, false, false, false, false);
                state.backgroundColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
                if (clipped)
                {
                    state.clip.Push(event, group, Vector2f(), Vector2f(), false);
                    const Rectf local{labelRect.x - group.x, labelRect.y - group.y, labelRect.width, labelRect.height};
                    DoLabel(state, local, text, label);
                    state.clip.Pop(event);
                }
                else
                    DoLabel(state, labelRect, text, label);
                state.clip.End(event);
                EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
                EXPECT_TRUE(device.ReadPixelsToImage(0, 0, kWidth, kHeight, frame.pixels.data()));
                device.EndFrame();
            }
            return frame;
        };

        const Frame open = draw(false);
        // The box fills every pixel of its rectangle with red, and no other pixel is red.
        int redInside = 0, redOutside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const uint8_t* p = open.At(x, y);
                const bool red = p[0] >= 250 && p[1] < 5;
                const bool in = x >= boxRect.x && x < boxRect.x + boxRect.width && y >= boxRect.y &&
                                y < boxRect.y + boxRect.height;
                (in ? redInside : redOutside) += red;
            }
        EXPECT_EQ(redInside, int(boxRect.width * boxRect.height));
        EXPECT_EQ(redOutside, 0);
        const Lit glyphs = CountLit(open, 1, labelRect);
        EXPECT_GT(glyphs.count, 100) << "the label's glyphs light pixels";
        EXPECT_EQ(glyphs.outside, 0) << "rightmost lit column " << glyphs.x1;
        ASSERT_GT(glyphs.x1, group.x + group.width) << "the text runs past the group's right edge";

        // Inside the group only the part of the label within the group shows.
        const Frame cut = draw(true);
        const Rectf visible{group.x, labelRect.y, group.width, group.y + group.height - labelRect.y};
        const Lit inGroup = CountLit(cut, 1, visible);
        EXPECT_GT(inGroup.count, 20) << "the label's first glyphs stay";
        EXPECT_LT(inGroup.count, glyphs.count);
        EXPECT_EQ(inGroup.outside, 0) << "rightmost lit column " << inGroup.x1;
        EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();

        DestroyGUIState();
        FlushTextMeshCache();
        SetDefaultGUIFont(0);
        SetShaderNameLookup(nullptr);
        Texture* atlas = font->m_Texture;
        Material* material = font->m_DefaultMaterial;
        DestroyObjectNow(font);
        DestroyObjectNow(material);
        DestroyObjectNow(atlas);
        DestroyObjectNow(white);
        DestroyObjectNow(GUIClipTexture());
        for (auto& [name, shader] : ParsedShaders())
            if (shader != error)
                DestroyObjectNow(shader);
        ParsedShaders().clear();
        Shader::ReleaseDefaultRuntimeShader();
        DestroyObjectNow(error);
    }
    PublishScreenManager(nullptr);
    CleanupShaderLanguage(nullptr);
    FastPropertyName::StaticCleanup();
}
