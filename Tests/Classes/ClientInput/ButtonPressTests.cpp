// A finger held on a toolkit button through the headless client's touch road: the button's colour
// tweens to its pressed colour on the unscaled clock, the rendered frame shows it (compared with a
// reference image of the project), and on release the click list runs once and the colour tweens
// back. The same through a UI camera that hits in 2D, whose button carries the 2D box the toolkit
// fitted.
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Classes/ClientInput/ClientInputSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

int s_PressClicks = 0;

class ButtonPress : public RenderedClientWorld
{
protected:
    explicit ButtonPress(int32_t hitMode = UICamera::Widgets3D) : m_HitMode(hitMode) {}
    void SetUp() override
    {
        RenderedClientWorld::SetUp();
        UICamera::ResetState();
        UIClickButton::current = nullptr;
        rt::Ref<OlvexEngine::Camera> eye = MakeScreenCamera("eye");
        eye->set_backgroundColor(Color(0, 0, 0, 1));
        AddScript<UICamera>(eye->get_gameObject())->hitMode = m_HitMode;
        GO root = MakeObject("root");
        AddScript<UIPanel>(root);

        // A white 24 x 24 button centred at (4, 4): window point (36, 28).
        rt::Ref<UISpriteAtlas> atlas = AddScript<UISpriteAtlas>(MakeObject("atlas"));
        rt::Ref<UISpriteInfo> face = UISpriteInfo::Make(S("face"));
        face->SetRect(0, 0, 2, 2);
        atlas->spriteList->Add(face);
        rt::Ref<OlvexEngine::Material> material = MaterialFor(kUIDefaultShaderName);
        material->set_mainTexture(WhiteTexture());
        atlas->SetSpriteMaterial(material);
        m_Sprite = AddScript<UIAtlasSprite>(MakeChild("button", root));
        m_Sprite->SetAtlas(atlas);
        m_Sprite->SetSpriteName(S("face"));
        m_Sprite->SetSize(24, 24);
        m_Sprite->get_transform()->set_localPosition(Vector3(4, 4, 0));
        GO button = m_Sprite->get_gameObject();
        UITools::EnsureWidgetCollider(button);
        m_Button = AddScript<UIClickButton>(button);
        EventDelegate::Add(m_Button->onClick.get(), rt::MakeDelegate<void()>([] { ++s_PressClicks; }));
        s_PressClicks = 0;
        Loop(2);
    }
    void TearDown() override
    {
        UICamera::ResetState();
        RenderedClientWorld::TearDown();
    }

    // Held, captured, released: the pressed colour on screen and one click.
    void PressAndRelease();

    int32_t m_HitMode;
    rt::Ref<UIAtlasSprite> m_Sprite;
    rt::Ref<UIClickButton> m_Button;
};

class ButtonPress2D : public ButtonPress
{
protected:
    ButtonPress2D() : ButtonPress(UICamera::Widgets2D) {}
};

void ButtonPress::PressAndRelease()
{
    const Color normal = m_Sprite->GetColor();
    const int finger = m_Fingers.Begin(Point{36, 28}, s_Now);
    // 0.2 s of unscaled frames of 1/32 s, and one more for the press itself.
    Loop(8);
    EXPECT_EQ(m_Button->get_state(), UIButtonTint::Pressed);
    EXPECT_EQ(m_Sprite->GetColor(), m_Button->pressedColor);
    EXPECT_EQ(s_PressClicks, 0) << "no click while held";

    const std::vector<uint8_t> frame = CaptureScreen();
    const int worst =
        DifferenceFromReference(frame, OLVEX_TEST_FIXTURES "/UIToolkit/pressed_button.png", "OLVEX_WRITE_BUTTON_CAPTURE");
    ASSERT_GE(worst, 0) << "the reference image is missing";
    EXPECT_LE(worst, 2) << "the frame differs from the reference image";
    // The button's middle is the pressed colour (on a white picture), the corner the black clear.
    const uint8_t* middle = &frame[(28 * kScreen + 36) * 4];
    EXPECT_NEAR(middle[0], int(m_Button->pressedColor.r * 255.0f), 2);
    EXPECT_NEAR(middle[2], int(m_Button->pressedColor.b * 255.0f), 2);
    EXPECT_EQ(frame[0], 0);

    m_Fingers.End(finger, s_Now);
    Loop(2);
    EXPECT_EQ(s_PressClicks, 1);
    EXPECT_NE(m_Sprite->GetColor(), normal) << "still on its way back";
    Loop(8);
    EXPECT_EQ(m_Sprite->GetColor(), normal);
    EXPECT_EQ(s_PressClicks, 1);
    EXPECT_EQ(UIClickButton::current.get(), nullptr);
}

TEST_F(ButtonPress, AHeldFingerBringsThePressedColourAndTheReleaseClicksOnce)
{
    PressAndRelease();
}

TEST_F(ButtonPress2D, A2DCameraPressesThroughTheFittedBoxCollider2D)
{
    GO button = m_Sprite->get_gameObject();
    rt::Ref<OlvexEngine::BoxCollider2D> box = button->GetComponent<OlvexEngine::BoxCollider2D>();
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(box.get()));
    EXPECT_FALSE(OlvexEngine::Object::op_Implicit(button->GetComponent<OlvexEngine::Collider>().get()));
    // The fitted box covers the button's 24 x 24 and no more.
    EXPECT_TRUE(OlvexEngine::Object::op_Implicit(OlvexEngine::Physics2D::OverlapPoint(Vector2(15.5f, 4), -1).get()));
    EXPECT_FALSE(OlvexEngine::Object::op_Implicit(OlvexEngine::Physics2D::OverlapPoint(Vector2(16.5f, 4), -1).get()));
    PressAndRelease();
}
} // namespace
} // namespace toolkit_test
