// The link panel through the GUI's event dispatch: its two labels and its button laid out anew on
// every event, the button opening the panel's address once per click and nothing elsewhere.
#include "Game/Tween/TweenLaunchers.h"
#include "Platform/UIKit/Application.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"
#include "Tests/Runtime/ImmediateGUI/Managed/ManagedGUITestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using namespace OlvexEngine;

class UrlButtonPanelTest : public GUIBehaviourTest
{
protected:
    void AddPanel()
    {
        ::GameObject& go = CreateGameObjectWithComponents("links", "Transform", nullptr);
        objects.push_back(&go);
        auto* behaviour = static_cast<::ScriptBehaviour*>(
            CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetClass(UrlButtonPanel::StaticClass(), nullptr);
        go.AddComponentInternal(behaviour);
    }
    // A press and a release at one point; how many times the address was asked to open.
    int ClickOpens(float x, float y)
    {
        LogCapture log;
        Dispatch(kEventMouseDown, x, y);
        Dispatch(kEventMouseUp, x, y);
        int opened = 0;
        for (const CapturedLine& line : log.Lines())
            opened += line.text.find(UrlButtonPanel::kAddress) != std::string::npos ? 1 : 0;
        return opened;
    }
    static Vector2 SizeOf(const char* text, rt::Ref<OlvexEngine::GUIStyle> style)
    {
        return style->CalcSize(OlvexEngine::GUIContent::ScratchText(Str(text)));
    }

    ApplicationDelegate appDelegate;
    Application app{appDelegate};
    ApplicationDriver driver{app}; // the application the address is handed to
};

TEST_F(UrlButtonPanelTest, TheButtonOpensTheAddressOncePerClickAndTheLabelsOpenNothing)
{
    AddPanel();
    rt::Ref<OlvexEngine::GUISkin> skin = EnsureGUIEngine().skin.ref();
    // A frame sets the skin's font as the default: give it the installed one the sizes below use.
    skin->set_font(EnsureGUIEngine().font.ref());
    // The row under the title: the prompt, then the button whose caption is the address.
    const Vector2 title = SizeOf(UrlButtonPanel::kTitle, skin->get_label());
    const Vector2 prompt = SizeOf(UrlButtonPanel::kPrompt, skin->get_label());
    const Vector2 button = SizeOf(UrlButtonPanel::kAddress, skin->get_button());
    ASSERT_GT(button.x, 20.0f);
    const float x = prompt.x + button.x / 2.0f;
    float hitY = -1.0f;
    for (float y = title.y; y < title.y + 4.0f * button.y && hitY < 0.0f; y += 2.0f)
    {
        const int opened = ClickOpens(x, y);
        ASSERT_LE(opened, 1) << "one click opens the address at most once";
        if (opened == 1)
            hitY = y;
    }
    ASSERT_GE(hitY, 0.0f) << "no click on the row under the title reached the button";
    EXPECT_EQ(ClickOpens(x, hitY), 1) << "a second click opens it again";
    EXPECT_EQ(ClickOpens(prompt.x / 2.0f, hitY), 0) << "the prompt is a label";
    EXPECT_EQ(ClickOpens(title.x / 2.0f, title.y / 2.0f), 0) << "the title is a label";
}
} // namespace
