// The toolkit's side of the widget bridge the game's services use: labels on the object or below
// it, click handlers on its input hook, and objects without the widget.
#include "Tests/Game/UIToolkit/LabelTestSupport.h"

#include "Game/Net/HostBridges.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/ToolkitWidgets.h"

namespace toolkit_test
{
namespace
{
// Each test runs with the toolkit's implementation behind Widgets(). It goes in after the label
// world is set up and comes out before that world is torn down, so the bridge is not left
// installed for other tests.
class ToolkitWidgetBridge : public LabelWorld
{
protected:
    void SetUp() override
    {
        LabelWorld::SetUp();
        InstallToolkitWidgets();
    }
    void TearDown() override
    {
        InstallWidgets(nullptr);
        LabelWorld::TearDown();
    }
};
} // namespace

TEST_F(ToolkitWidgetBridge, LabelsOnTheObjectOrBelowIt)
{
    GO button = MakeObject("button");
    rt::Ref<UILabel> caption = MakeLabel({.font = {}, .text = u"Claim", .parent = button});
    rt::Ref<UILabel> own = MakeLabel({.font = {}, .text = u"own"});
    GO bare = MakeObject("bare");
    // A null label means there is nothing to write to: setting the text must then do nothing, and
    // reading it must give an empty string, even when the object itself is null.
    const struct
    {
        const char* name;
        OlvexEngine::GameObject* target;
        UILabel* label;
    } cases[] = {
        {"label below", button.get(), caption.get()},
        {"label on the object", own->get_gameObject().get(), own.get()},
        {"no label", bare.get(), nullptr},
        {"no object", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        Widgets().SetLabelText(c.target, "10:05");
        EXPECT_EQ(Widgets().GetLabelText(c.target), c.label ? "10:05" : "") << c.name;
        if (c.label)
            EXPECT_EQ(rt::StringToUtf8(c.label->GetText().get()), "10:05") << c.name;
    }
}

TEST_F(ToolkitWidgetBridge, AClickHandlerGoesOnTheInputHook)
{
    GO button = MakeObject("button");
    static int clicks;
    clicks = 0;
    WidgetBridge::ClickHandler* handler = rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(
        [](rt::Ref<OlvexEngine::GameObject>) { ++clicks; });
    Widgets().SetClickHandler(button.get(), handler);
    // The test adds no hook itself, so finding one here shows that setting the handler put it on
    // the object. The pointer check below also asks for the same delegate, not a copy.
    rt::Ref<UIInputHook> hook = button->GetComponent<UIInputHook>();
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook->clickHandler.get(), handler);
    Widgets().SetClickHandler(nullptr, handler);  // nothing to hook: no error
}
} // namespace toolkit_test
