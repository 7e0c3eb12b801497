// A text field through the headless client's touch road: a finger selects it, the shell's
// on-screen keyboard opens in the next frame with the caret drawn (the frame against a reference
// image of the project), keystrokes arrive through the keyboard, presses and drags on the
// selected field move the caret and extend the selection, and a finger elsewhere deselects it
// without submitting.
#include "Classes/Keyboard/KeyboardDelegate.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Tests/Classes/ClientInput/ClientInputSupport.h"
#include "Tests/Game/UIToolkit/TextPrinterTestSupport.h"

#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color;
using OlvexEngine::Vector3;

int s_FieldSubmits = 0;
bool s_ShiftHeld = false;

// A font made from a system font takes the font shader and its atlas from the built-in resources,
// which the client loads at start-up and this world does not: its material gets both here, as the
// client's would have them, so the glyphs draw from the atlas.
FontRef DrawnFont()
{
    FontRef font = DejaVuFont();
    auto* native = static_cast<Font*>(font->GetCachedPtr());
    Material* material = native->m_DefaultMaterial;
    rt::Ref<OlvexEngine::Shader> shader = OlvexEngine::Shader::Find(rt::NewStringUtf8(kUIFontShaderName));
    material->SetShader(static_cast<Shader*>(shader->GetCachedPtr()));
    material->SetTexture(FastPropertyName::IndexOf("_MainTex"), native->m_Texture);
    return font;
}

class InputFocus : public RenderedClientWorld
{
protected:
    void SetUp() override
    {
        RenderedClientWorld::SetUp();
        PrepareTextEngine();
        ResetPrinterSettings();
        RegisterKeyboardInternalCalls();
        KeyboardDelegate::DestroyForTesting();
        UICamera::ResetState();
        UIInput::ResetStatics();
        s_FieldSubmits = 0;
        s_ShiftHeld = false;
        rt::Ref<OlvexEngine::Camera> eye = MakeScreenCamera("eye");
        eye->set_backgroundColor(Color(0, 0, 0, 1));
        m_Events = AddScript<UICamera>(eye->get_gameObject());
        GO root = MakeObject("root");
        AddScript<UIPanel>(root);

        // A 48 x 16 field centred on the screen (window point (32, 32)), editing in place.
        m_Label = AddScript<UILabel>(MakeChild("field", root));
        m_Label->SetEngineFont(DrawnFont());
        m_Label->SetFontSize(12);
        m_Label->SetPivot(UIWidgetBase::MiddleLeft);
        m_Label->SetSize(48, 16);
        m_Label->SetMultiline(false);
        m_Label->get_transform()->set_localPosition(Vector3(-24, 0, 0));
        GO field = m_Label->get_gameObject();
        UITools::EnsureWidgetCollider(field);
        m_Field = AddScript<UIInput>(field);
        m_Field->label = m_Label;
        m_Field->hideInput = true;
        m_Field->selectAllOnFocus = false;
        EventDelegate::Add(m_Field->onSubmit.get(), rt::MakeDelegate<void()>([] { ++s_FieldSubmits; }));
        Loop(2);
        m_Field->set_value(S("abcd"));
    }
    void TearDown() override
    {
        UICamera::ResetState();
        UIInput::ResetStatics();
        KeyboardDelegate::DestroyForTesting();
        ResetPrinterSettings();
        RenderedClientWorld::TearDown();
    }
    // The window point over a world point of the screen camera (one unit per pixel, y down).
    static Point WindowPointOf(Vector3 world) { return Point{world.x + kScreen / 2, kScreen / 2 - world.y}; }

    rt::Ref<UICamera> m_Events;
    rt::Ref<UILabel> m_Label;
    rt::Ref<UIInput> m_Field;
};

TEST_F(InputFocus, ATapSelectsTheFieldAndTheKeyboardAndCaretComeInTheNextFrame)
{
    const int finger = m_Fingers.Begin(Point{40, 32}, s_Now);
    Loop();
    EXPECT_TRUE(m_Field->get_isSelected());
    EXPECT_TRUE(UICamera::textInputFocused);
    EXPECT_FALSE(UIInput::keyboard) << "never in the frame of the selection";
    EXPECT_FALSE(ShellKeyboardIsActive());
    Loop();
    ASSERT_TRUE(UIInput::keyboard);
    EXPECT_TRUE(ShellKeyboardIsActive()) << "the platform code is a touch device's";
    ASSERT_TRUE(m_Field->get_caretWidget() != nullptr);
    EXPECT_TRUE(m_Field->get_caretWidget()->get_enabled());
    EXPECT_TRUE(m_Field->get_caretWidget()->geometry->HasVertices());
    m_Fingers.End(finger, s_Now);
    Loop();

    // The shell's repaint shows the keyboard the script opened, the system raises it, and a
    // keystroke on it reaches the field through the hidden-input marker.
    KeyboardShowIfPending();
    KeyboardDelegate::Instance().KeyboardDidShow(Rect{Point{0, 44}, Size{64, 20}});
    KeyboardDelegate::Instance().TypeText("e");
    Loop();
    EXPECT_EQ(U(m_Field->get_value()), "abcde");

    // The frame: the text in the field and the caret after its last character.
    const std::vector<uint8_t> frame = CaptureScreen();
    const int worst =
        DifferenceFromReference(frame, OLVEX_TEST_FIXTURES "/UIToolkit/focused_input.png", "OLVEX_WRITE_INPUT_CAPTURE");
    ASSERT_GE(worst, 0) << "the reference image is missing";
    EXPECT_LE(worst, 2) << "the frame differs from the reference image";
}

TEST_F(InputFocus, PressesAndDragsOnTheSelectedFieldPlaceAndExtendTheSelection)
{
    m_Field->set_isSelected(true);
    Loop(2);
    UICamera::keyHeldQuery = rt::MakeDelegate<bool(int32_t)>(
        [](int32_t key) { return s_ShiftHeld && (key == UIInput::kKeyLeftShift || key == UIInput::kKeyRightShift); });
    rt::Ref<UIAnchoredRect::Points> corners = m_Label->GetWorldCornerPoints();
    const float left = (*corners)[0].x;
    const Vector3 early(left + 8, 0, 0);
    const Vector3 late(left + 26, 0, 0);
    const int32_t earlyIndex = m_Label->GetCharacterAtPosition(early, false);
    const int32_t lateIndex = m_Label->GetCharacterAtPosition(late, false);
    ASSERT_LT(earlyIndex, lateIndex) << "two different characters under the two points";

    // A press puts the caret at the character under the finger.
    int id = m_Fingers.Begin(WindowPointOf(late), s_Now);
    Loop();
    EXPECT_EQ(m_Field->get_selectionStart(), lateIndex);
    EXPECT_EQ(m_Field->get_selectionEnd(), lateIndex);
    m_Fingers.End(id, s_Now);
    Loop();

    // With Shift held a press extends the selection from the caret.
    s_ShiftHeld = true;
    id = m_Fingers.Begin(WindowPointOf(early), s_Now);
    Loop();
    EXPECT_EQ(m_Field->get_selectionStart(), lateIndex);
    EXPECT_EQ(m_Field->get_selectionEnd(), earlyIndex);
    m_Fingers.End(id, s_Now);
    Loop();
    s_ShiftHeld = false;

    // A drag extends the selection from the press point (a drag starts past 4 pixels here).
    m_Events->touchDragDistance = 4.0f;
    id = m_Fingers.Begin(WindowPointOf(early), s_Now);
    Loop();
    m_Fingers.Move(id, WindowPointOf(late), s_Now);
    Loop();
    EXPECT_EQ(m_Field->get_selectionStart(), earlyIndex);
    EXPECT_EQ(m_Field->get_selectionEnd(), lateIndex);
    m_Fingers.End(id, s_Now);
    Loop();
    UICamera::keyHeldQuery = nullptr;
}

// A field the keyboard edits whole (not the hidden-input road): the shell's keyboard draws no text
// line, so the field's caret after the last character is all that shows where typing goes.
TEST_F(InputFocus, AFieldTheKeyboardEditsWholeShowsItsCaretAfterTheText)
{
    for (bool password : {false, true})
    {
        m_Field->hideInput = false;
        m_Field->entryKind = password ? UIInput::Password : UIInput::Plain;
        Tap(40, 32);
        ASSERT_TRUE(m_Field->get_isSelected());
        ASSERT_TRUE(UIInput::keyboard) << "password " << password;
        KeyboardShowIfPending();
        KeyboardDelegate::Instance().KeyboardDidShow(Rect{Point{0, 44}, Size{64, 20}});
        rt::Ref<UITextureWidget> caret = m_Field->get_caretWidget();
        ASSERT_TRUE(caret != nullptr) << "password " << password;
        EXPECT_TRUE(caret->get_enabled()) << "password " << password;
        ASSERT_TRUE(caret->geometry->HasVertices()) << "password " << password;
        const float before = caret->geometry->vertices->GetAt(0).x;
        KeyboardDelegate::Instance().TypeText("e");
        Loop();
        EXPECT_EQ(U(m_Field->get_value()), "abcde") << "password " << password;
        ASSERT_TRUE(caret->geometry->HasVertices()) << "password " << password;
        EXPECT_GT(caret->geometry->vertices->GetAt(0).x, before) << "the caret follows the text, password " << password;
        Tap(4, 60);
        EXPECT_FALSE(caret->get_enabled()) << "no caret once deselected, password " << password;
        m_Field->set_value(S("abcd"));
        Loop();
    }
}

TEST_F(InputFocus, AFingerElsewhereDeselectsTheFieldAndSubmitsNothing)
{
    Tap(40, 32);
    ASSERT_TRUE(m_Field->get_isSelected());
    Tap(4, 60);
    EXPECT_FALSE(m_Field->get_isSelected());
    EXPECT_FALSE(UICamera::textInputFocused);
    EXPECT_FALSE(UIInput::keyboard);
    EXPECT_EQ(s_FieldSubmits, 0);
    EXPECT_EQ(m_Field->get_caretWidget()->get_enabled(), false) << "no caret once deselected";
}
} // namespace
} // namespace toolkit_test
