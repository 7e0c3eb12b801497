// Toggles: radio groups (the old one reports its switch-off first), validators, no nested
// callbacks, the state before Start, live-toggle lookups and the two links.
#include "Game/UIToolkit/Interaction/Buttons/UIToggleSwitch.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"

#include <string>

namespace toolkit_test
{
namespace
{
// Fixture for toggle tests. The toggle class keeps its current toggle and its live list in
// statics, which would otherwise carry over from one test to the next, so they are cleared at both
// ends of a test.
class Toggles : public InteractionWorld
{
protected:
    void SetUp() override
    {
        InteractionWorld::SetUp();
        UIToggleSwitch::current = nullptr;
        UIToggleSwitch::liveToggles = nullptr;
        s_Journal.clear();
        s_Other = nullptr;
    }
    void TearDown() override
    {
        // The static references are dropped before the base teardown, so they no longer hold a
        // toggle while the world is taken down.
        UIToggleSwitch::liveToggles = nullptr;
        UIToggleSwitch::current = nullptr;
        InteractionWorld::TearDown();
    }
    // A toggle with an alpha widget, journaling "<name>:on/off" from its change list.
    rt::Ref<UIToggleSwitch> Toggle(const char* name, int32_t group, bool startsOn)
    {
        GO go = MakeObject(name);
        rt::Ref<UIToggleSwitch> toggle = AddScript<UIToggleSwitch>(go);
        toggle->group = group;
        toggle->startsActive = startsOn;
        toggle->activeSprite = Widget("mark", go);
        // The delegate captures nothing: it finds the reporting toggle through
        // UIToggleSwitch::current, which must be set while the list runs, and the test's state
        // through the two statics below.
        EventDelegate::Add(toggle->onChange.get(), rt::MakeDelegate<void()>([] {
            UIToggleSwitch* t = UIToggleSwitch::current.get();
            s_Journal += rt::StringToUtf8(t->get_gameObject()->get_name().get()) + (t->get_value() ? ":on " : ":off ");
            // Leaves out the toggle that is reporting, which would otherwise be set again from its
            // own callback.
            if (s_Other != nullptr && s_Other != t)
                s_Other->set_value(true);
        }));
        return toggle;
    }
    static inline std::string s_Journal;
    // A plain pointer that owns nothing; the test that sets it keeps the reference alive and
    // clears it at its end.
    static inline UIToggleSwitch* s_Other = nullptr;
};

TEST_F(Toggles, ARadioGroupSwitchesTheOldOneOffFirst)
{
    rt::Ref<UIToggleSwitch> a = Toggle("A", 1, true);
    rt::Ref<UIToggleSwitch> b = Toggle("B", 1, false);
    rt::Ref<UIToggleSwitch> other = Toggle("C", 2, true);
    Frame(); // every toggle applies its start state once, with callbacks
    EXPECT_EQ(s_Journal, "A:on B:off C:on ");
    EXPECT_EQ(a->activeSprite->GetAlpha(), 1.0f);
    EXPECT_EQ(b->activeSprite->GetAlpha(), 0.0f) << "the start state shows at once";

    s_Journal.clear();
    // Order matters in the journal: A reports its switch-off before B reports its switch-on, and C
    // in group 2 adds no entry.
    b->OnClick();
    EXPECT_EQ(s_Journal, "A:off B:on ");
    EXPECT_FALSE(a->get_value());
    EXPECT_TRUE(other->get_value()) << "another group is untouched";
    EXPECT_EQ(UIToggleSwitch::GetActiveToggle(1).get(), b.get());

    // Clicking the active one of a group leaves it on, unless the group may have none on.
    s_Journal.clear();
    b->OnClick();
    EXPECT_TRUE(b->get_value());
    EXPECT_EQ(s_Journal, "");
    b->optionCanBeNone = true;
    b->OnClick();
    EXPECT_FALSE(b->get_value());
    EXPECT_EQ(UIToggleSwitch::GetActiveToggle(1).get(), nullptr);
}

TEST_F(Toggles, AValidatorRefusingTrueKeepsItOffWithoutCallbacks)
{
    rt::Ref<UIToggleSwitch> t = Toggle("T", 0, false);
    Frame();
    s_Journal.clear();
    // The validator receives the requested state and answers whether it may be taken: asked for
    // true it returns false, so the click changes nothing.
    t->validator = rt::MakeDelegate<bool(bool)>([](bool state) { return !state; });
    t->OnClick();
    EXPECT_FALSE(t->get_value());
    EXPECT_EQ(s_Journal, "");
    EXPECT_EQ(t->activeSprite->GetAlpha(), 0.0f);
}

TEST_F(Toggles, ToggleSwitchedInsideAnotherOnChangeRunsNoneOfItsCallbacks)
{
    rt::Ref<UIToggleSwitch> a = Toggle("A", 0, false);
    rt::Ref<UIToggleSwitch> b = Toggle("B", 0, false);
    // Without this the sprite would be tweened and still stand at 0 right after the switch; the
    // check below runs no further frame.
    b->instantTween = true;
    Frame();
    s_Journal.clear();
    // Set after the first frame on purpose: applying A's start state runs its callbacks too, and
    // they would already have switched B on.
    s_Other = b.get(); // A's journal entry switches B on
    a->set_value(true);
    EXPECT_EQ(s_Journal, "A:on ");
    EXPECT_TRUE(b->get_value()) << "B's state changes";
    EXPECT_EQ(b->activeSprite->GetAlpha(), 1.0f) << "and its sprite";
    EXPECT_EQ(UIToggleSwitch::current.get(), nullptr);
    s_Other = nullptr;
}

TEST_F(Toggles, AValueSetBeforeStartOnlyChangesTheStartState)
{
    rt::Ref<UIToggleSwitch> t = Toggle("T", 0, false);
    // The object has not seen a frame yet, so the value lands in startsActive and the journal
    // stays empty until the start state is applied.
    t->set_value(true);
    EXPECT_TRUE(t->startsActive);
    EXPECT_EQ(s_Journal, "");
    Frame();
    EXPECT_EQ(s_Journal, "T:on ");
    EXPECT_TRUE(t->get_value());
}

TEST_F(Toggles, AnEnabledStateTweensTheSpriteAndADisabledToggleLeavesTheGroup)
{
    rt::Ref<UIToggleSwitch> a = Toggle("A", 3, false);
    rt::Ref<UIToggleSwitch> b = Toggle("B", 3, false);
    Frame();
    a->set_value(true);
    EXPECT_EQ(a->activeSprite->GetAlpha(), 0.0f) << "tweened, not yet there";
    // Six frames of 1/32 s are 0.1875 s, enough for the tween to bring the alpha from 0 to 1.
    Frames(6);
    EXPECT_EQ(a->activeSprite->GetAlpha(), 1.0f);
    a->set_enabled(false);
    EXPECT_EQ(UIToggleSwitch::GetActiveToggle(3).get(), nullptr) << "only enabled toggles count";
    b->set_value(true);
    EXPECT_TRUE(a->get_value()) << "a disabled toggle is not switched off by its group";
}

TEST_F(Toggles, LinksFollowTheToggleAndSkipEmptyEntries)
{
    rt::Ref<UIToggleSwitch> t = Toggle("T", 0, false);
    GO go = t->get_gameObject();
    GO shown = MakeObject("shown");
    GO hidden = MakeObject("hidden");
    rt::Ref<InteractionWidget> onWhenOn = Widget("w1");
    rt::Ref<InteractionWidget> onWhenOff = Widget("w2");
    rt::Ref<UIToggleObjectLink> objects = AddScript<UIToggleObjectLink>(go);
    objects->activate->Add(shown);
    objects->activate->Add(GO());
    objects->deactivate->Add(hidden);
    rt::Ref<UIToggleComponentLink> behaviours = AddScript<UIToggleComponentLink>(go);
    behaviours->activate->Add(onWhenOn);
    behaviours->activate->Add(rt::Ref<OlvexEngine::Behaviour>());
    behaviours->deactivate->Add(onWhenOff);
    // The first frame applies the off state through both links: the activate lists are switched
    // off and the deactivate lists on. The empty entries added above must be passed over on the
    // way.
    Frame();
    EXPECT_FALSE(shown->get_activeSelf());
    EXPECT_TRUE(hidden->get_activeSelf());
    EXPECT_FALSE(onWhenOn->get_enabled());
    EXPECT_TRUE(onWhenOff->get_enabled());
    t->set_value(true);
    EXPECT_TRUE(shown->get_activeSelf());
    EXPECT_FALSE(hidden->get_activeSelf());
    EXPECT_TRUE(onWhenOn->get_enabled());
    EXPECT_FALSE(onWhenOff->get_enabled());
}

TEST_F(Toggles, ALegacyTargetJoinsTheEmptyListItBelongsTo)
{
    struct Case
    {
        bool invert;
        bool listed;
        int32_t activates, deactivates;
        bool kept;
    };
    // Without invert the target joins activate, with it deactivate. In the third case activate
    // already holds one object, so the count stays 1 instead of reaching 2 and the legacy target
    // is dropped.
    const Case cases[] = {
        {false, false, 1, 0, true},
        {true, false, 0, 1, true},
        {false, true, 1, 0, false},
    };
    for (const Case& c : cases)
    {
        GO go = MakeObject("link");
        rt::Ref<UIToggleObjectLink> link = AddScript<UIToggleObjectLink>(go);
        GO target = MakeObject("target");
        link->legacyTarget = target;
        link->invert = c.invert;
        if (c.listed)
            link->activate->Add(MakeObject("listed"));
        // Called by hand once the fields are set, because the legacy target is sorted into its
        // list here.
        link->Awake();
        EXPECT_EQ(link->activate->count, c.activates);
        EXPECT_EQ(link->deactivate->count, c.deactivates);
        EXPECT_EQ(link->legacyTarget.get() != nullptr, c.kept);
    }
}
} // namespace
} // namespace toolkit_test
