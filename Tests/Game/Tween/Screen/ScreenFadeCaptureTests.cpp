// The screen fade through the headless client's frames: a camera with a GUI layer over a white
// clear and a red square of the toolkit, the fade overlay added and faded from black to clear over
// 0.5 s on the test's clock, the frames read back from the device at 0, 0.25 and 0.5 s (the middle
// one compared with a reference image of the project).
#include "Game/Tween/HashTween.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternalCalls.h"
#include "Tests/Classes/ClientInput/ClientInputSupport.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color;

// GUI layers and textures join the engine this programme starts, so before it starts.
const bool s_FadeTextPublished = (PublishTextClasses(), true);

constexpr char kGUITextureShaderFile[] = "Internal-GUITexture.shader";

class FadeCapture : public RenderedClientWorld
{
protected:
    void SetUp() override
    {
        (void)s_FadeTextPublished;
        RenderedClientWorld::SetUp();
        RegisterTextInternalCalls();
        ProvideGUITextureShader();
        HashTween::Registry()->Clear();
        HashTween::screenFade = nullptr;
        rt::Ref<OlvexEngine::Camera> eye = MakeScreenCamera("eye");
        eye->set_backgroundColor(Color(1, 1, 1, 1));
        eye->get_gameObject()->AddComponent<OlvexEngine::GUILayer>();
        // A red 24 x 24 square in the middle, under the overlay.
        GO root = MakeObject("root");
        AddScript<UIPanel>(root);
        rt::Ref<QuadWidget> square = Quad(root, 1, MaterialFor(kUIDefaultShaderName));
        square->tint = OlvexEngine::Color32(255, 0, 0, 255);
        square->SetSize(24, 24);
        Loop(2);
    }
    void TearDown() override
    {
        HashTween::Registry()->Clear();
        if (HashTween::screenFade)
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(HashTween::screenFade.get()), false);
        HashTween::screenFade = nullptr;
        RenderedClientWorld::TearDown();
        if (m_OwnManager)
        {
            CleanupBuiltinResources();
            DestroyPersistentManager();
        }
    }
    // GUI textures draw with the engine's built-in GUI texture shader, which the client reads from
    // its default resource file: here the shipped text is parsed into the object of that file's
    // identity, so the resource table finds it loaded.
    void ProvideGUITextureShader()
    {
        if (GetPersistentManagerPtr() == nullptr)
        {
            CreatePersistentManager();
            m_OwnManager = true;
        }
        if (!AreBuiltinResourcesInitialized())
            InitializeBuiltinResources();
        const InstanceID id = GetPersistentManager().GetInstanceIDFromPathAndFileID(kDefaultResourcesPath, 9002);
        if (FindLoadedObject(id) != nullptr)
            return;
        for (const ShippedShader& shipped : BuiltinShaders())
        {
            if (shipped.fileName != kGUITextureShaderFile)
                continue;
            ASSERT_EQ(shipped.localIdentifier, 9002);
            auto* shader = static_cast<::Shader*>(CreateObjectOfClass(kClassID_Shader, id, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(shader, nullptr);
            shader->ResetToDefaults();
            shader->SetObjectName(shipped.declaredName.c_str());
            ASSERT_TRUE(shader->SetSourceAndParse(shipped.text));
        }
        ASSERT_NE(GetBuiltinResources()->GetResource(kClassID_Shader, kGUITextureShaderFile), nullptr);
    }
    // The largest difference of a colour channel of the pixel (from the bottom left) from rgb.
    static int Off(const std::vector<uint8_t>& frame, int x, int y, int r, int g, int b)
    {
        const uint8_t* p = PixelOf(frame, x, y);
        return std::max({std::abs(p[0] - r), std::abs(p[1] - g), std::abs(p[2] - b)});
    }
    // The corner (the clear) and the middle (the square), each against its expected colour.
    static void ExpectShown(const std::vector<uint8_t>& frame, int clear, int red, const char* when)
    {
        EXPECT_LE(Off(frame, 2, 2, clear, clear, clear), 2) << when << ": the clear";
        EXPECT_LE(Off(frame, 32, 32, red, 0, 0), 2) << when << ": the square";
    }

    bool m_OwnManager = false;
};

TEST_F(FadeCapture, TheScreenFadeGoesFromBlackToClearInHalfASecond)
{
    ExpectShown(CaptureScreen(), 255, 255, "before any fade");
    ASSERT_TRUE(HashTween::AddScreenFade());
    ExpectShown(CaptureScreen(), 255, 255, "a new overlay is invisible");

    // The overlay's grey 0.5 and alpha 0.5 draw its texture as it is: 0.5 is fully black.
    HashTween::ScreenFadeFrom(0.5f, 0.5f);
    Loop(); // the fade's first frame shows its start
    ExpectShown(CaptureScreen(), 0, 0, "0 s: all black");

    Loop(8);
    const std::vector<uint8_t> half = CaptureScreen();
    ExpectShown(half, 128, 128, "0.25 s: half black");
    const int difference =
        DifferenceFromReference(half, OLVEX_TEST_FIXTURES "/Tween/screen_fade_half.png", "OLVEX_WRITE_FADE_CAPTURE");
    EXPECT_GE(difference, 0) << "the reference image is missing";
    EXPECT_LE(difference, 2) << "the frame differs from the reference image";

    Loop(8);
    ExpectShown(CaptureScreen(), 255, 255, "0.5 s: no black left");
    EXPECT_EQ(HashTween::CountTweens(), 0) << "the fade has ended";
}
} // namespace
} // namespace toolkit_test
