// Keys: moving the selection to the nearest object in a direction (the cross-axis distance counting
// twice, ties to the later one), explicit links and constraints, Tab's order with and without
// shift, and key bindings with their modifier conditions and the input field's submit key.
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Buttons/UIKeys.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"
#include "Tests/Game/UIToolkit/Interaction/TriggerTestSupport.h"

#include <set>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector3;
using Strings = std::vector<std::string>;

// Keys going down, coming up and being held are separate sets because bindings treat them
// separately. Tests fill and clear them by hand around each frame.
std::set<int32_t> s_Down, s_Up, s_Held;

class KeyNavigation : public InteractionWorld
{
protected:
    void SetUp() override
    {
        InteractionWorld::SetUp();
        // The registry is static and would still list objects of an earlier test, which the search
        // could then pick as candidates.
        UIKeyFocusNav::registry = nullptr;
        s_Down.clear();
        s_Up.clear();
        s_Held.clear();
        UICamera::keyDownQuery = rt::MakeDelegate<bool(int32_t)>([](int32_t k) { return s_Down.count(k) != 0; });
        UICamera::keyUpQuery = rt::MakeDelegate<bool(int32_t)>([](int32_t k) { return s_Up.count(k) != 0; });
        UICamera::keyHeldQuery = rt::MakeDelegate<bool(int32_t)>([](int32_t k) { return s_Held.count(k) != 0; });
        MessageProbe::Heard().clear();
    }
    void TearDown() override
    {
        UIKeyFocusNav::registry = nullptr;
        InteractionWorld::TearDown();
    }
    // A navigation object at a world point, registered in creation order.
    rt::Ref<UIKeyFocusNav> Nav(const char* name, float x, float y)
    {
        GO go = MakeObject(name);
        // The position comes first, then the component, which registers as it is added. No frame
        // is needed before a search, and creation order is what the tie rule goes by.
        go->get_transform()->set_position(Vector3(x, y, 0));
        return AddScript<UIKeyFocusNav>(go);
    }
    static std::string Selected()
    {
        rt::Ref<OlvexEngine::GameObject> s = UICamera::GetSelection();
        // "none" stands for an empty selection, so no test object may carry that name.
        return s ? U(s->get_name()) : "none";
    }
    void Select(const rt::Ref<UIKeyFocusNav>& nav) { UICamera::SetSelectedObject(nav->get_gameObject()); }
};

TEST_F(KeyNavigation, TheNearestByWeightedDistanceWinsWithinTheDirectionsCone)
{
    // Distances are squared with the sideways part doubled. "straight" scores 100. Unweighted, (4,
    // -9) would score 16 + 81 = 97 and win, so this case shows that the weight is applied.
    rt::Ref<UIKeyFocusNav> own = Nav("own", 0, 0);
    Nav("straight", 0, -10);
    Nav("nearer but aside", 4, -9); // weighted 8 x 8 + 9 x 9 = 145 against 100
    // Weighted, this is 6 x 6 + 2 x 2 = 40 and would beat everything below, but it lies further
    // aside than down and is ruled out before distances are compared.
    Nav("nearest but outside 45 degrees", 3, -2);
    Nav("up", 0, 5);
    // A button that is not enabled is never a candidate, however near.
    AddScript<UIClickButton>(Nav("disabled button", 0, -5)->get_gameObject());
    // The button at (0, -5) would score 25, so "straight" can only win if the button is skipped.
    Select(own);
    own->OnKey(UIKeyFocusNav::DownArrow);
    EXPECT_EQ(Selected(), "straight");

    // Two at the same weighted distance: the later one registered wins.
    rt::Ref<UIKeyFocusNav> from = Nav("from", 100, 0);
    // Both twins are 10 to the left and 1 aside: 10 x 10 + 2 x 2 = 104 each. The objects of the
    // first half lie about 100 away and don't interfere.
    Nav("first twin", 90, 1);
    Nav("second twin", 90, -1);
    Select(from);
    from->OnKey(UIKeyFocusNav::LeftArrow);
    EXPECT_EQ(Selected(), "second twin");
}

TEST_F(KeyNavigation, ExplicitLinksAndConstraintsDecideWhetherTheSearchRuns)
{
    struct Case
    {
        const char* what;
        int32_t constraint;
        bool linkActive;
        int32_t key;
        const char* want;
    };
    // Only a right link is ever set. In the first case "left" stands ready at (-10, 0), so staying
    // on "own" shows that Explicit stops the search itself.
    const Case cases[] = {
        {"explicit without a left link selects nothing", UIKeyFocusNav::Explicit, false, UIKeyFocusNav::LeftArrow, "own"},
        {"an active link is taken", UIKeyFocusNav::Explicit, true, UIKeyFocusNav::RightArrow, "linked"},
        {"an inactive link falls back to the search", UIKeyFocusNav::None, false, UIKeyFocusNav::RightArrow, "right"},
        {"vertical forbids the sideways search", UIKeyFocusNav::Vertical, false, UIKeyFocusNav::RightArrow, "own"},
        {"vertical still searches down", UIKeyFocusNav::Vertical, false, UIKeyFocusNav::DownArrow, "below"},
        {"horizontal forbids the downward search", UIKeyFocusNav::Horizontal, false, UIKeyFocusNav::DownArrow, "own"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each pass builds the same layout again, so the objects of the pass before must leave the
        // registry or they would tie with the new ones.
        UIKeyFocusNav::registry = nullptr;
        rt::Ref<UIKeyFocusNav> own = Nav("own", 0, 0);
        Nav("left", -10, 0);
        Nav("right", 10, 0);
        Nav("below", 0, -10);
        // A plain object without a navigation component: the search can't find it, so landing on
        // it proves that the link was followed.
        GO linked = MakeObject("linked");
        linked->SetActive(c.linkActive);
        own->rightTarget = linked;
        own->constraint = c.constraint;
        Select(own);
        own->OnKey(c.key);
        EXPECT_EQ(Selected(), c.want);
    }
}

TEST_F(KeyNavigation, TabTriesRightDownUpLeftAndWithShiftLeftUpDownRight)
{
    // All three neighbours are 10 away and there is none on the left, so the order of directions
    // alone decides. Plain Tab takes right first.
    rt::Ref<UIKeyFocusNav> own = Nav("own", 0, 0);
    Nav("up", 0, 10);
    Nav("down", 0, -10);
    Nav("right", 10, 0);
    Select(own);
    own->OnKey(UIKeyFocusNav::Tab);
    EXPECT_EQ(Selected(), "right");
    // Tab has moved the selection to "right", so it is put back before the second try.
    Select(own);
    s_Held = {UIKeyFocusNav::RightShift};
    own->OnKey(UIKeyFocusNav::Tab);
    EXPECT_EQ(Selected(), "up") << "no left candidate: up comes next";
}

class Shortcuts : public KeyNavigation
{
protected:
    rt::Ref<UIKeyShortcut> Binding(const char* name, int32_t key, int32_t modifier, int32_t action)
    {
        GO go = MakeObject(name);
        // The probe notes the messages its object receives under the object's name, which is how
        // the tests see what a binding sent.
        AddScript<MessageProbe>(go);
        rt::Ref<UIKeyShortcut> k = AddScript<UIKeyShortcut>(go);
        k->keyCode = key;
        k->modifier = modifier;
        k->action = action;
        return k;
    }
    // One frame with the key going down, one with it coming up.
    void Stroke(int32_t key)
    {
        s_Down = {key};
        Frame();
        s_Down.clear();
        s_Up = {key};
        Frame();
        s_Up.clear();
    }
};

TEST_F(Shortcuts, AModifierConditionOfNoneIsIdleWhileAnyModifierIsHeld)
{
    // The binding is registered with no modifier allowed, and the frame below starts it before any
    // key moves.
    const int32_t kF = 102;
    Binding("b", kF, UIKeyShortcut::NoModifier, UIKeyShortcut::PressAndClick);
    Frame();
    for (int32_t modifier : {303, 304, 305, 306, 307, 308})
    {
        SCOPED_TRACE(modifier);
        s_Held = {modifier};
        Stroke(kF);
        EXPECT_TRUE(MessageProbe::Heard().empty());
    }
    s_Held.clear();
    Stroke(kF);
    // The order matters to listeners: the click follows the release, as it does with a pointer.
    EXPECT_EQ(MessageProbe::Heard(), (Strings{"b OnPress(true)", "b OnPress(false)", "b OnClick"}));
    EXPECT_EQ(UICamera::activePointer.get(), UICamera::controllerPointer.get());
    EXPECT_EQ(UICamera::inputScheme, UICamera::Controller);

    // A release whose press the binding did not see does nothing.
    MessageProbe::Heard().clear();
    // The modifier is held while the key goes down and let go before the key comes up. The release
    // alone would meet the condition, but the press was refused, so there is nothing to complete.
    s_Held = {304};
    s_Down = {kF};
    Frame();
    s_Held.clear();
    s_Down.clear();
    s_Up = {kF};
    Frame();
    EXPECT_TRUE(MessageProbe::Heard().empty());
}

TEST_F(Shortcuts, TheKeyThatSubmitsAnInputDoesNotAlsoSelectItOnRelease)
{
    const int32_t kReturn = 13;
    rt::Ref<UIKeyShortcut> k = Binding("field", kReturn, UIKeyShortcut::Any, UIKeyShortcut::Select);
    // Added to the binding's own object before the first frame, because the binding looks for an
    // input field when it starts.
    rt::Ref<UIInput> input = AddScript<UIInput>(k->get_gameObject());
    Frame();
    ASSERT_TRUE(k->isInputField);
    UICamera::SetSelectedObject(GO());

    s_Down = {kReturn};
    Frame();
    s_Down.clear();
    // The binding tells its own key from others by the active key at the moment of the submit, so
    // this must be set before the submit callbacks run.
    UICamera::activeKey = kReturn;
    EventDelegate::RunAll(input->onSubmit.get()); // the field submits on that key
    s_Up = {kReturn};
    Frame();
    s_Up.clear();
    EXPECT_EQ(Selected(), "none");
    EXPECT_FALSE(k->ignoreRelease) << "only that one release";

    // The flag was used up by the release before, so a full stroke now goes through and selects
    // the object.
    Stroke(kReturn);
    EXPECT_EQ(Selected(), "field") << "a press without a submit selects it";
}
} // namespace
} // namespace toolkit_test

namespace toolkit_test
{
namespace
{
TEST_F(KeyNavigation, OlderLinksMoveIntoEmptyTargetsAndSelectOnEnableTakesAnEmptySelection)
{
    GO host = MakeObject("host");
    // Kept inactive while the links are filled in, since the move of older links and the selection
    // both happen on enabling.
    host->SetActive(false);
    rt::Ref<UILegacyKeyButton> legacy = AddScript<UILegacyKeyButton>(host);
    rt::Ref<UIKeyFocusNav> up = Nav("up", 0, 10);
    rt::Ref<UIKeyFocusNav> kept = Nav("kept", 10, 0);
    // With upTarget empty, this link moves over and is then cleared. The right one finds its
    // target taken, so both the newer target and the older link stay as they are.
    legacy->legacyUp = up;
    legacy->legacyRight = Nav("older right", 20, 0);
    legacy->rightTarget = kept->get_gameObject();
    legacy->selectOnEnable = true;
    // selectOnEnable acts on an empty selection, so it is emptied first.
    UICamera::SetSelectedObject(GO());
    // The checks follow without a frame in between: the whole change happens inside this call.
    host->SetActive(true);
    EXPECT_EQ(legacy->upTarget.get(), up->get_gameObject().get());
    EXPECT_FALSE(Alive(legacy->legacyUp.get()));
    EXPECT_EQ(legacy->rightTarget.get(), kept->get_gameObject().get()) << "a newer link is kept";
    EXPECT_TRUE(Alive(legacy->legacyRight.get()));
    EXPECT_EQ(Selected(), "host");
    EXPECT_EQ(UICamera::inputScheme, UICamera::Controller);
}
} // namespace
} // namespace toolkit_test
