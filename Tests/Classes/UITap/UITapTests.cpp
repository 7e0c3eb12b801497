// A finger on the headless client's window reaching a button of the toolkit: the shell's touch
// injector delivers to the engine view, the shell's touch list feeds the scripted Input, and the
// real player loop runs the UI camera that ray-casts the button's fitted collider and calls the
// game's click handler through the event listener.
#include "Classes/Input/InputInternalCalls.h"
#include "Classes/Input/MouseEmulation.h"
#include "Classes/Input/TouchInput.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Screen/ScreenManager.h"
#include "Game/UIToolkit/UIAtlasSprite.h"
#include "Game/UIToolkit/UICamera.h"
#include "Game/UIToolkit/UIInputHook.h"
#include "Game/UIToolkit/UILabel.h"
#include "Game/UIToolkit/UIPanel.h"
#include "Game/UIToolkit/UITools.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/View.h"
#include "Tests/Classes/EngineTouchView.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Rendering/UIShaderNames.h"
#include "Runtime/Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/GUIEventManager.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"
#include "Tests/Game/UIToolkit/TextPrinterTestSupport.h"
#include "Tests/Runtime/Services/LogCapture.h"

#include <memory>
#include <optional>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

const bool s_PhysicsPublished = (PublishPhysicsClasses(), true);

constexpr int kScreen = 64;
int s_Clicks = 0;

class UITap : public DrawingWorld
{
protected:
    void SetUp() override
    {
        DrawingWorld::SetUp();
        // The grid font is static: its labels log that sizes are ignored.
        m_Log = std::make_unique<LogCapture>();
        PrepareTextEngine();
        RegisterPhysicsInternalCalls();
        RegisterTouchInternalCalls();
        if (GetGameManagerAt(9) == nullptr)
            SetGameManagerAt(9, CreateObjectOfClass(kClassID_PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        if (GUIEventManagerInstance() == nullptr)
            RunStartupHooks();
        m_Input.emplace(0, kCreateObjectDefault);
        SetGameManagerAt(1, &*m_Input);
        // The shell's screen: one pixel per window point.
        Screen().width = Screen().height = kScreen;
        ResetScreenState();
        CreateScreenManager();
        AppShellUpdateSurfaceSize(kScreen, kScreen, 1);
        InitTouchInput();
        ResetMouseEmulation();
        m_Controller.SetView(&m_EngineView);
        m_Window.SetRootViewController(&m_Controller);
        SetTouchEngineView(&m_EngineView);
        m_SavedServices = GetPlayerLoopServices();
        InstallEngineFrameServices();
        UICamera::ResetState();

        // An orthographic camera of one unit per pixel, the world origin in the screen's middle.
        GO eye = MakeObject("eye");
        eye->get_transform()->set_position(Vector3(0, 0, -10));
        rt::Ref<OlvexEngine::Camera> camera = eye->AddComponent<OlvexEngine::Camera>();
        camera->set_orthographic(true);
        camera->set_orthographicSize(kScreen / 2);
        camera->set_nearClipPlane(0.3f);
        camera->set_farClipPlane(100.0f);
        AddScript<UICamera>(eye);
        m_Root = MakeObject("root");
        AddScript<UIPanel>(m_Root);
        m_Holder = MakeChild("holder", m_Root);
        m_Clip = AddScript<UIPanel>(m_Holder);
        m_Clip->SetClippingMode(UIPanel::SoftEdge);

        // The button: a 16 x 16 sprite of an atlas, centred at (2, 2), with a caption.
        rt::Ref<UISpriteAtlas> atlas = AddScript<UISpriteAtlas>(MakeObject("atlas"));
        rt::Ref<UISpriteInfo> face = UISpriteInfo::Make(S("face"));
        face->SetRect(0, 0, 2, 2);
        atlas->spriteList->Add(face);
        atlas->SetSpriteMaterial(MaterialFor(kUIDefaultShaderName));
        rt::Ref<UIAtlasSprite> sprite = AddScript<UIAtlasSprite>(MakeChild("button", m_Holder));
        sprite->SetAtlas(atlas);
        sprite->SetSpriteName(S("face"));
        sprite->SetDepth(1);
        sprite->SetSize(16, 16);
        sprite->get_transform()->set_localPosition(Vector3(2, 2, 0));
        m_Button = sprite->get_gameObject();
        rt::Ref<UILabel> caption = AddScript<UILabel>(MakeChild("caption", m_Button));
        caption->SetEngineFont(GridFont());
        caption->SetDepth(2);
        caption->SetText(S("OK"));
        UITools::EnsureWidgetCollider(m_Button);
        UIInputHook::GetOrAdd(m_Button)->clickHandler =
            rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>([](rt::Ref<OlvexEngine::GameObject>) { ++s_Clicks; });
        s_Clicks = 0;
        Loop(2);
    }
    void TearDown() override
    {
        EXPECT_EQ(m_Log->All().find("Exception"), std::string::npos) << m_Log->All();
        m_Log.reset();
        UICamera::ResetState();
        GetPlayerLoopServices() = m_SavedServices;
        SetTouchEngineView(nullptr);
        ShutdownTouchInput();
        DestroyScreenManager();
        SetGameManagerAt(1, nullptr);
        GUIEventManagerInstance()->Clear();
        DrawingWorld::TearDown();
    }
    // One frame as the client runs it: the shell's frame start, then the player loop on the
    // test's clock.
    void Loop(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            s_Now += kStep;
            m_Clock.time = s_Now;
            ++m_Clock.frame;
            AppShellBeginFrame();
            PlayerLoop();
        }
    }
    // A finger down and up again at a window point, a frame apart.
    void Tap(float x, float y)
    {
        const int id = m_Fingers.Begin(Point{x, y}, s_Now);
        Loop();
        m_Fingers.End(id, s_Now);
        Loop(3);
    }

    std::unique_ptr<LogCapture> m_Log;
    std::optional<InputManager> m_Input;
    PlayerLoopServices m_SavedServices{};
    Window m_Window{Rect{Point{}, Size{float(kScreen), float(kScreen)}}};
    ViewController m_Controller;
    EngineTouchView m_EngineView{Rect{Point{}, Size{float(kScreen), float(kScreen)}}};
    TouchInjector m_Fingers{m_Window};
    GO m_Root, m_Holder, m_Button;
    rt::Ref<UIPanel> m_Clip;
};

TEST_F(UITap, AFingerOnTheButtonClicksItOnceUnlessItsPanelClipsItAway)
{
    struct Case
    {
        const char* what;
        Vector4 region;
        int clicks;
    };
    // The button's centre (2, 2) is window point (34, 30): y grows downwards on the window.
    const Case cases[] = {
        {"inside its panel", Vector4(0, 0, 40, 40), 1},
        {"clipped away", Vector4(28, 0, 10, 10), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Clip->set_baseClipRegion(c.region);
        s_Clicks = 0;
        Tap(34, 30);
        EXPECT_EQ(s_Clicks, c.clicks);
        Loop(40); // past the double-click window
    }
}

TEST_F(UITap, AFingerBesideTheButtonClicksNothing)
{
    m_Clip->set_baseClipRegion(Vector4(0, 0, 64, 64));
    Tap(60, 60);
    EXPECT_EQ(s_Clicks, 0);
    Tap(34, 30);
    EXPECT_EQ(s_Clicks, 1);
}
} // namespace
} // namespace toolkit_test
