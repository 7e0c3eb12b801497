// A frame of the immediate-mode GUI, headless on Mesa: one behaviour's OnGUI lays out 200 labels and
// 50 buttons with automatic layout (25 rows, each 8 labels and 2 buttons in a horizontal group),
// and the GUI's repaint (its layout event, then the repaint event) measures, places and draws them
// through the clip shaders into a 1024 x 768 frame. The baseline draws the same 250 texts in the
// same font as GUIText objects through a camera's GUI layer. Both sides run inside one device frame
// (begin, clear, draw, end) that ends with glFinish, so Mesa's rasterizing counts on both; the
// empty reference is that frame with nothing drawn. Texts come from a fixed word list picked with
// a seeded generator and stay the same from frame to frame, as a screen's do; the first frames,
// which fill the glyph atlas and the text-mesh caches, are not measured. Reported: the ratio per
// frame (target 3 or less), per-frame wall and CPU times, and the pixels one frame's text lit (the
// two sides' counts are close: the same texts in the same font).

#include "bench/Ratios.h"
#include "bench/UiWorld.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/GUI/GUILayoutApi.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/EngineAPI/GUI/TextEditing.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/ImmediateGUI/GUIStyleDrawing.h"
#include "Runtime/ImmediateGUI/IMGUIInternalCalls.h"
#include "Runtime/ImmediateGUI/IMGUIModule.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Text/GUIText.h"

#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kRows = 25;
constexpr int32_t kLabelsPerRow = 8;
constexpr int32_t kButtonsPerRow = 2;
constexpr int32_t kLabels = kRows * kLabelsPerRow;   // 200
constexpr int32_t kButtons = kRows * kButtonsPerRow; // 50
constexpr int32_t kFontSize = 16;
constexpr int kWarmFrames = 3;

const char* const kWords[] = {"Banker", "Ready", "Winner", "Player", "Table", "Round", "Bonus", "Pass",
                              "Double", "Lobby", "Friends", "Coins", "Seat", "Deal", "Score", "Rank"};

using TextArray = rt::Array<rt::Ref<rt::String>>;

// The texts of the frame: labels first, then buttons; a registered static root holds them.
TextArray* s_Texts = nullptr;

class GuiFrameScreen : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(GuiFrameScreen, OlvexEngine::ScriptBehaviour)
public:
    void OnGUI()
    {
        int32_t label = 0, button = kLabels;
        for (int32_t row = 0; row < kRows; ++row)
        {
            OlvexEngine::GUILayout::BeginHorizontal(nullptr);
            for (int32_t i = 0; i < kLabelsPerRow; ++i)
                OlvexEngine::GUILayout::Label((*s_Texts)[label++], nullptr);
            for (int32_t i = 0; i < kButtonsPerRow; ++i)
                OlvexEngine::GUILayout::Button((*s_Texts)[button++], nullptr);
            OlvexEngine::GUILayout::EndHorizontal();
        }
    }
};
} // namespace

OLX_REGISTER(GuiFrameScreen, "", "Assembly - Game.dll")
{
    c.method("OnGUI", &GuiFrameScreen::OnGUI);
}

namespace
{
struct World
{
    GfxDeviceGLES* device = nullptr;
    GUILayer* layer = nullptr;
    GameObject* texts = nullptr; // the GUIText objects' parent

    World()
    {
        SetGlesPlatformScreenSize(1024, 768); // the drawing surface is the world's whole screen
        bench::UiWorld::Get(&PublishImmediateGUIClasses);
        RegisterScriptSupportInternalCalls();
        RegisterTextEditingInternalCalls();
        RegisterGUIStyleRecordInternalCalls();
        RegisterIMGUIInternalCalls();
        CreateIMGUIModule();
        device = static_cast<GfxDeviceGLES*>(&CurrentGfxDevice());

        static rt::Ref<OlvexEngine::GUISkin> skin;
        static rt::Ref<OlvexEngine::Font> font;
        static rt::Ref<OlvexEngine::GameObject> screen;
        rt::RegisterStaticRoot(&s_Texts, sizeof(s_Texts));
        rt::RegisterStaticRoot(&skin, sizeof(skin));
        rt::RegisterStaticRoot(&font, sizeof(font));
        rt::RegisterStaticRoot(&screen, sizeof(screen));
        font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(rt::NewStringUtf8("DejaVu Sans"), kFontSize);
        SetDefaultGUIFont(ScriptApi::ManagedInstanceId(font.get()));
        Font* nativeFont = PPtr<Font>(ScriptApi::ManagedInstanceId(font.get()));
        // GUIText draws with the font's own material: the font shader over the glyph atlas.
        if (Material* material = nativeFont != nullptr ? static_cast<Material*>(nativeFont->m_DefaultMaterial) : nullptr)
        {
            material->SetShader(FindShaderByName(kUIFontShaderName));
            material->SetTexture(FastPropertyName::IndexOf("_MainTex"), nativeFont->m_Texture);
        }
        skin = rt::Ref<OlvexEngine::GUISkin>(static_cast<OlvexEngine::GUISkin*>(
            CreateScriptableObjectFromType(OlvexEngine::TypeOf<OlvexEngine::GUISkin>().get())));
        skin->set_font(font); // an active skin makes its font the default
        // Light text, as the built-in skin's, so the frame's text shows on the cleared black.
        for (const rt::Ref<OlvexEngine::GUIStyle>& style : {skin->get_label(), skin->get_button()})
            style->get_normal()->set_textColor(OlvexEngine::Color(0.9f, 0.9f, 0.9f, 1.0f));
        SetDefaultGUISkin(ScriptApi::ManagedInstanceId(skin.get()));

        std::mt19937 random(1234);
        std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
        std::uniform_int_distribution<int> number(1, 999);
        s_Texts = rt::NewArray<rt::Ref<rt::String>>(kLabels + kButtons);
        for (int32_t i = 0; i < kLabels + kButtons; ++i)
            (*s_Texts)[i] = rt::NewStringUtf8(std::string(kWords[word(random)]) + " " + std::to_string(number(random)));

        // Ours: the behaviour registers with the GUI as it wakes.
        screen = OlvexEngine::GameObject::New(rt::NewStringUtf8("GuiFrameScreen"));
        screen->AddComponent<GuiFrameScreen>();

        // The baseline: the same texts as GUIText objects on a grid of the same rows and columns,
        // drawn by the camera's GUI layer.
        GameObject& eye = CreateGameObjectWithComponents("camera", "Transform", "Camera", "GUILayer", nullptr);
        layer = static_cast<GUILayer*>(eye.FindComponentExact(kClassID_GUILayer));
        constexpr int32_t columns = kLabelsPerRow + kButtonsPerRow;
        for (int32_t i = 0; i < kLabels + kButtons; ++i)
        {
            const bool isButton = i >= kLabels;
            const int32_t row = isButton ? (i - kLabels) / kButtonsPerRow : i / kLabelsPerRow;
            const int32_t column = isButton ? kLabelsPerRow + (i - kLabels) % kButtonsPerRow : i % kLabelsPerRow;
            GameObject& go = CreateGameObjectWithComponents("text", "Transform", "GUIText", nullptr);
            static_cast<Transform*>(go.FindTransform())
                ->SetLocalPosition(Vector3f((column + 0.05f) / columns, 1.0f - (row + 0.5f) / kRows, 0.0f));
            auto* text = static_cast<GUIText*>(go.FindComponentExact(kClassID_GUIText));
            text->m_Text = rt::StringToUtf8((*s_Texts)[i].get());
            text->m_Font = PPtr<Font>(nativeFont);
            text->m_Anchor = 3; // middle left
            text->m_PixelCorrect = true;
        }
    }

    // 0: nothing drawn, 1: the GUI's repaint, 2: the GUIText objects; `lit`, when given, counts the
    // frame's pixels that the text lit.
    void Frame(int which, int* lit = nullptr)
    {
        bench::UiWorld::Get().NextFrame();
        device->BeginFrame();
        device->ApplyViewportRect(GfxRect{0, 0, 1024, 768});
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        device->ClearTarget(7, black, 1.0f, 0);
        if (which == 1)
            GUIManagerIfExists()->Repaint();
        else if (which == 2)
            layer->RenderGUILayer();
        if (lit != nullptr)
        {
            std::vector<uint8_t> pixels(1024 * 768 * 4);
            device->ReadPixelsToImage(0, 0, 1024, 768, pixels.data());
            *lit = 0;
            for (size_t i = 0; i < pixels.size(); i += 4)
                *lit += pixels[i] >= 128;
        }
        device->EndFrame();
        device->AdvanceDynamicVBOFrame();
        GL_CALL(device->Api(), glFinish)();
    }
};

World& Shared()
{
    static World world;
    return world;
}

void Run(benchmark::State& state, int which)
{
    World& world = Shared();
    for (int i = 0; i < kWarmFrames; ++i)
        world.Frame(which);
    // Both sides light about as many pixels: the same texts are drawn.
    int lit = 0;
    world.Frame(which, &lit);
    bench::FrameTimes times;
    for (auto _ : state)
    {
        times.Start();
        world.Frame(which);
        times.Stop();
    }
    times.Report(state);
    state.counters["lit_pixels"] = lit;
}

void BM_EmptyFrame(benchmark::State& state) { Run(state, 0); }
void BM_ImmediateGUIFrame(benchmark::State& state) { Run(state, 1); }
void BM_GUITextFrame(benchmark::State& state) { Run(state, 2); }
} // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImmediateGUIFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GUITextFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "BM_EmptyFrame", "immediate-mode GUI / GUIText",
                                {{"250 texts (200 labels, 50 buttons)", "BM_ImmediateGUIFrame", "BM_GUITextFrame"}});
}
