// A finger on the headless client's window reaching a button of the toolkit: the shell's touch
// list feeds the scripted Input, and the real player loop runs the UI camera that ray-casts the
// button's fitted collider and calls the game's click handler through the event listener.
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Classes/ClientInput/ClientInputSupport.h"
#include "Tests/Game/UIToolkit/TextPrinterTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

int s_Clicks = 0;

class UITap : public ClientInputWorld
{
protected:
    void SetUp() override
    {
        ClientInputWorld::SetUp();
        PrepareTextEngine();
        UICamera::ResetState();
        AddScript<UICamera>(MakeScreenCamera("eye")->get_gameObject());
        GO root = MakeObject("root");
        AddScript<UIPanel>(root);
        GO holder = MakeChild("holder", root);
        m_Clip = AddScript<UIPanel>(holder);
        m_Clip->SetClippingMode(UIPanel::SoftEdge);

        // The button: a 16 x 16 sprite of an atlas, centred at (2, 2), with a caption.
        rt::Ref<UISpriteAtlas> atlas = AddScript<UISpriteAtlas>(MakeObject("atlas"));
        rt::Ref<UISpriteInfo> face = UISpriteInfo::Make(S("face"));
        face->SetRect(0, 0, 2, 2);
        atlas->spriteList->Add(face);
        atlas->SetSpriteMaterial(MaterialFor(kUIDefaultShaderName));
        rt::Ref<UIAtlasSprite> sprite = AddScript<UIAtlasSprite>(MakeChild("button", holder));
        sprite->SetAtlas(atlas);
        sprite->SetSpriteName(S("face"));
        sprite->SetDepth(1);
        sprite->SetSize(16, 16);
        sprite->get_transform()->set_localPosition(Vector3(2, 2, 0));
        GO button = sprite->get_gameObject();
        rt::Ref<UILabel> caption = AddScript<UILabel>(MakeChild("caption", button));
        caption->SetEngineFont(GridFont());
        caption->SetDepth(2);
        caption->SetText(S("OK"));
        UITools::EnsureWidgetCollider(button);
        UIInputHook::GetOrAdd(button)->clickHandler =
            rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>([](rt::Ref<OlvexEngine::GameObject>) { ++s_Clicks; });
        s_Clicks = 0;
        Loop(2);
    }
    void TearDown() override
    {
        UICamera::ResetState();
        ClientInputWorld::TearDown();
    }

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
    // The button's centre (2, 2) is window point (34, 30).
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
