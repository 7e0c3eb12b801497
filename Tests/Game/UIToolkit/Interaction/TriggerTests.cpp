// Event relays (callback lists per event, forwarded messages, named messages), sound triggers
// through the interface sounds, and tween triggers with their finish count and disable rules.
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Interaction/Buttons/UIEventRelays.h"
#include "Game/UIToolkit/Interaction/Buttons/UIPlayTriggers.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"
#include "Tests/Game/UIToolkit/Interaction/TriggerTestSupport.h"

#include <algorithm>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using Strings = std::vector<std::string>;

// Counters and pointers stand outside the tests because the delegates capture nothing and can
// reach only static state.
int s_Runs = 0;
int s_OtherRuns = 0;
// Owns nothing: the test that sets it holds the reference for as long as the callback may run.
UIEventDelegateTrigger* s_Other = nullptr;
UIEventDelegateTrigger* s_CurrentInRun = nullptr;

class Relays : public InteractionWorld
{
protected:
    void SetUp() override
    {
        InteractionWorld::SetUp();
        UIEventDelegateTrigger::current = nullptr;
        MessageProbe::Heard().clear();
        s_Runs = s_OtherRuns = 0;
    }
    // With an empty parent the probe becomes a root object, otherwise a child; either way it notes
    // the messages it receives under its object's name.
    GO Probe(const char* name, const GO& parent = GO())
    {
        GO go = parent ? MakeChild(name, parent) : MakeObject(name);
        AddScript<MessageProbe>(go);
        return go;
    }
};

TEST_F(Relays, ACallbackThatRaisesAnotherEventDoesNotRunThatTriggersList)
{
    rt::Ref<UIEventDelegateTrigger> first = AddScript<UIEventDelegateTrigger>(MakeObject("first"));
    rt::Ref<UIEventDelegateTrigger> other = AddScript<UIEventDelegateTrigger>(MakeObject("other"));
    s_Other = other.get();
    EventDelegate::Add(other->onHoverIn.get(), rt::MakeDelegate<void()>([] { ++s_OtherRuns; }));
    // This callback raises a hover on the other trigger while the first one's list is still
    // running, and notes which trigger counts as current at that moment.
    EventDelegate::Add(first->onClick.get(), rt::MakeDelegate<void()>([] {
        ++s_Runs;
        s_CurrentInRun = UIEventDelegateTrigger::current.get();
        s_Other->OnHover(true);
    }));
    // The nested hover is dropped, not queued: the other trigger's count is still 0 after this
    // call, and it takes a new hover message below to bring it to 1.
    first->OnClick();
    EXPECT_EQ(s_Runs, 1);
    EXPECT_EQ(s_CurrentInRun, first.get());
    EXPECT_EQ(s_OtherRuns, 0) << "dropped while a list runs";
    EXPECT_EQ(UIEventDelegateTrigger::current.get(), nullptr);
    other->OnHover(true);
    EXPECT_EQ(s_OtherRuns, 1) << "afterwards it runs";
    other->OnHover(false);
    EXPECT_EQ(s_OtherRuns, 1) << "hover out has its own list";
}

TEST_F(Relays, TheForwarderResendsOnlyFlaggedMessagesAndOnlyWithATarget)
{
    GO target = Probe("target");
    rt::Ref<UILegacyEventForwarder> f = AddScript<UILegacyEventForwarder>(MakeObject("source"));
    f->forwardHover = true;
    f->OnHover(true);
    EXPECT_TRUE(MessageProbe::Heard().empty()) << "no target: nothing forwarded";
    f->target = target;
    f->forwardDrag = f->forwardConfirm = f->forwardScroll = true;
    // Four flags are set by now, so of these five messages the click alone is missing from the
    // list. The others arrive in the order sent, with their arguments unchanged.
    f->OnHover(false);
    f->OnClick(); // not flagged
    f->OnDrag(Vector2(3, -4));
    f->OnConfirm();
    f->OnScroll(2.0f);
    EXPECT_EQ(MessageProbe::Heard(),
              (Strings{"target OnHover(false)", "target OnDrag(3,-4)", "target OnConfirm", "target OnScroll(2)"}));
}

TEST_F(Relays, AMessageButtonSendsOnItsTriggerToTheTargetAndItsActiveChildren)
{
    GO root = Probe("root");
    Probe("child", root);
    // Carries a probe like the others but is inactive, so its absence from the list with
    // includeChildren on shows that inactive children are passed over.
    Probe("hidden", root)->SetActive(false);
    Probe("grandchild", GO(OlvexEngine::GameObject::Find(S("child"))));
    rt::Ref<UILegacyMessageButton> b = AddScript<UILegacyMessageButton>(MakeObject("button"));
    b->messageName = S("Ping");
    b->trigger = UILegacyMessageButton::HoverOut;
    b->target = root;

    // The button is set to HoverOut, so entering sends nothing and leaving sends Ping, with the
    // button's own object as the argument.
    b->OnHover(true);
    EXPECT_TRUE(MessageProbe::Heard().empty());
    b->OnHover(false);
    EXPECT_EQ(MessageProbe::Heard(), (Strings{"root Ping(button)"}));
    UICamera::inputScheme = UICamera::Touch;
    b->OnSelect(true); // a selection under touch is no hover
    b->OnSelect(false);
    // One message came from the hover-out above and one from the deselection; the selection in
    // between added none.
    EXPECT_EQ(MessageProbe::Heard().size(), 2u) << "deselection counts as hover-out";

    MessageProbe::Heard().clear();
    // From here the message goes down the hierarchy at any depth, a parent before its child: root,
    // child, then grandchild.
    b->includeChildren = true;
    b->OnHover(false);
    EXPECT_EQ(MessageProbe::Heard(), (Strings{"root Ping(button)", "child Ping(button)", "grandchild Ping(button)"}));

    MessageProbe::Heard().clear();
    b->set_enabled(false);
    b->OnHover(false);
    b->OnClick();
    EXPECT_TRUE(MessageProbe::Heard().empty()) << "a disabled button sends nothing";
}

// Adds a prepared sound state to the relay fixture. Each test counts the plays that single
// messages cause, so a trigger's own rules can be told apart from the kit's hold-back of a
// repeated clip.
class SoundTriggers : public Relays
{
protected:
    void SetUp() override
    {
        Relays::SetUp();
        // The base set-up comes first; the new clip's id then joins the fixture's object list,
        // which takes care of its destruction.
        m_Clip = PrepareInterfaceSounds(MakeObject("ears"), m_Objects);
    }
    rt::Ref<UISoundTrigger> Sound(const GO& go, int32_t trigger)
    {
        rt::Ref<UISoundTrigger> s = AddScript<UISoundTrigger>(go);
        s->clip = m_Clip;
        s->trigger = trigger;
        return s;
    }
    rt::Ref<OlvexEngine::AudioClip> m_Clip;
};

TEST_F(SoundTriggers, AHoverInSoundPlaysOncePerHoverIn)
{
    rt::Ref<UISoundTrigger> in = Sound(MakeObject("in"), UISoundTrigger::HoverIn);
    rt::Ref<UISoundTrigger> out = Sound(MakeObject("out"), UISoundTrigger::HoverOut);
    EXPECT_EQ(PlaysOf([&] { in->OnHover(true); }), 1);
    // PlaysOf forgets the last clip before each step, so the 0 here comes from the trigger
    // remembering that it is already hovered and not from the hold-back. The hover-out below
    // clears that memory, and the next hover-in sounds again.
    EXPECT_EQ(PlaysOf([&] { in->OnHover(true); }), 0) << "a repeated hover-in";
    EXPECT_EQ(PlaysOf([&] { in->OnHover(false); }), 0);
    EXPECT_EQ(PlaysOf([&] { in->OnHover(true); }), 1);
    EXPECT_EQ(PlaysOf([&] { out->OnHover(false); }), 1);
    EXPECT_EQ(PlaysOf([&] { out->OnHover(false); }), 1) << "hover-out plays on every message";
    EXPECT_EQ(PlaysOf([&] { out->OnClick(); }), 0);
}

TEST_F(SoundTriggers, ADisabledButtonIsSilentOnClickButStillSoundsWhenEnabled)
{
    GO go = MakeObject("button"); // no collider: the button is not enabled
    AddScript<UIClickButton>(go);
    rt::Ref<UISoundTrigger> click = Sound(go, UISoundTrigger::Click);
    rt::Ref<UISoundTrigger> enable = Sound(go, UISoundTrigger::Enable);
    // The click trigger asks the button on the same object, which counts as disabled for want of a
    // collider.
    EXPECT_EQ(PlaysOf([&] { click->OnClick(); }), 0);
    // Switching the trigger off and on gives one play, for the enabling. The button beside it is
    // still not enabled, which does not matter to this kind of trigger.
    EXPECT_EQ(PlaysOf([&] {
                  enable->set_enabled(false);
                  enable->set_enabled(true);
              }),
              1);
    go->AddComponent<OlvexEngine::BoxCollider>();
    EXPECT_EQ(PlaysOf([&] { click->OnClick(); }), 1) << "an enabled button sounds";
}

// Counts finished callbacks of the triggers made by the fixture below; SetUp puts it back to 0.
int s_Finished = 0;

// Builds resting tweens and triggers that count their finishes. The tests send a message to the
// trigger, let enough frames of 1/32 s pass, and then read the tween, the target and the count.
class TweenTriggers : public Relays
{
protected:
    void SetUp() override
    {
        Relays::SetUp();
        UITweenTrigger::current = nullptr;
        s_Finished = 0;
    }
    // A scale tween of the duration and group, at rest.
    rt::Ref<UIScaleTween> Tween(const GO& go, float duration, int32_t group = 0)
    {
        rt::Ref<UIScaleTween> t = AddScript<UIScaleTween>(go);
        t->duration = duration;
        t->groupId = group;
        t->startValue = Vector3(1, 1, 1);
        t->endValue = Vector3(2, 2, 2);
        // A new tween would start playing by itself. Switched off here, it moves only when a
        // trigger plays it.
        t->set_enabled(false);
        return t;
    }
    rt::Ref<UITweenTrigger> Trigger(const GO& go)
    {
        rt::Ref<UITweenTrigger> t = AddScript<UITweenTrigger>(go);
        EventDelegate::Add(t->onFinished.get(), rt::MakeDelegate<void()>([] {
            ++s_Finished;
        }));
        return t;
    }
};

TEST_F(TweenTriggers, OnFinishedRunsOnceAfterTheLastTweenOfTheGroup)
{
    GO go = MakeObject("tweened");
    rt::Ref<UIScaleTween> shortOne = Tween(go, 0.25f);
    rt::Ref<UIScaleTween> longOne = Tween(go, 0.5f);
    rt::Ref<UIScaleTween> otherGroup = Tween(go, 0.1f, 1);
    rt::Ref<UITweenTrigger> trigger = Trigger(go);
    Frame();
    trigger->OnClick();
    // The two tweens of group 0 are counted; the group-1 tween on the same object is not.
    EXPECT_EQ(trigger->activeCount, 2);
    EXPECT_FALSE(otherGroup->get_enabled()) << "another group is not played";
    // Ten frames are 0.3125 s: the 0.25 s tween has ended, the 0.5 s one has not. The next ten
    // bring the time to 0.625 s and end it as well.
    Frames(10);
    EXPECT_FALSE(shortOne->get_enabled());
    EXPECT_EQ(s_Finished, 0) << "one tween is still running";
    Frames(10);
    EXPECT_FALSE(longOne->get_enabled());
    EXPECT_EQ(s_Finished, 1);
    // More frames after the end must not run the callback a second time.
    Frames(4);
    EXPECT_EQ(s_Finished, 1);
}

TEST_F(TweenTriggers, DisableAfterForwardDeactivatesTheTargetAfterAForwardPlayOnly)
{
    GO host = MakeObject("host");
    GO target = MakeObject("target");
    Tween(target, 0.25f);
    rt::Ref<UITweenTrigger> trigger = Trigger(host);
    trigger->target = target;
    trigger->trigger = PlayTrigger::Press;
    trigger->finishedRule = FinishedDisableRule::DisableAfterForward;
    Frame();
    // Pressing plays forward and releasing plays backward. Twelve frames are 0.375 s, which covers
    // the 0.25 s tween in either direction.
    trigger->OnPress(true);
    Frames(12);
    EXPECT_FALSE(target->get_activeSelf()) << "deactivated after the forward play";
    // The rule has just deactivated the target, and a play skips an inactive target by default, so
    // it has to be active again before the release.
    target->SetActive(true);
    trigger->OnPress(false); // a backward play
    Frames(12);
    EXPECT_TRUE(target->get_activeSelf());
    // The backward play finishes and is counted like the forward one; the rule decides only about
    // the deactivation.
    EXPECT_EQ(s_Finished, 2);
}

TEST_F(TweenTriggers, ToggleReversesTheTweensOnEachClick)
{
    GO go = MakeObject("toggled");
    rt::Ref<UIScaleTween> tween = Tween(go, 0.25f);
    rt::Ref<UITweenTrigger> trigger = Trigger(go);
    trigger->playDirection = PlayDirection::Toggle;
    Frame();
    float directions[3];
    for (float& d : directions)
    {
        trigger->OnClick();
        // Each play runs to its end before the next click, so three clicks give three finishes and
        // the directions 1, -1, 1. The last play is forward, which leaves the scale at the end
        // value of 2.
        Frames(12);
        d = tween->GetDirection();
    }
    EXPECT_EQ(directions[0], 1.0f);
    EXPECT_EQ(directions[1], -1.0f);
    EXPECT_EQ(directions[2], 1.0f);
    EXPECT_EQ(s_Finished, 3);
    EXPECT_EQ(tween->get_transform()->get_localScale().x, 2.0f);
}

TEST_F(TweenTriggers, AnInactiveTargetIsSkippedOrEnabledByTheRule)
{
    GO host = MakeObject("host");
    GO target = MakeObject("target");
    Tween(target, 0.1f);
    rt::Ref<UITweenTrigger> trigger = Trigger(host);
    trigger->target = target;
    Frame();
    target->SetActive(false);
    // Under the default rule an inactive target is left alone: it stays inactive and no finish is
    // reported.
    trigger->OnClick();
    Frames(6);
    EXPECT_EQ(s_Finished, 0);
    EXPECT_FALSE(target->get_activeSelf());
    // With this rule the same click activates the target first and then plays. The 0.1 s tween
    // needs about 3.2 frames, so six are enough.
    trigger->inactiveRule = InactiveTargetRule::EnableThenPlay;
    trigger->OnClick();
    Frames(6);
    EXPECT_TRUE(target->get_activeSelf());
    EXPECT_EQ(s_Finished, 1);
}
} // namespace
} // namespace toolkit_test

namespace toolkit_test
{
namespace
{
TEST_F(TweenTriggers, AHoverTriggerPlaysForwardInBackwardOutAndBackOnDragOut)
{
    GO go = MakeObject("hovered");
    rt::Ref<UIScaleTween> tween = Tween(go, 0.25f);
    rt::Ref<UITweenTrigger> trigger = Trigger(go);
    trigger->trigger = PlayTrigger::Hover;
    Frame();
    // No frames are run between these messages: the direction changes as soon as the trigger
    // handles each one.
    trigger->OnHover(true);
    EXPECT_TRUE(trigger->activated);
    EXPECT_EQ(tween->GetDirection(), 1.0f);
    trigger->OnHover(false);
    EXPECT_EQ(tween->GetDirection(), -1.0f);
    trigger->OnDragOver(); // a drag over the object counts as a hover
    EXPECT_EQ(tween->GetDirection(), 1.0f);
    // Leaving by drag plays backward because the drag over the object had activated the trigger;
    // it also clears that mark.
    trigger->OnDragOut();
    EXPECT_FALSE(trigger->activated);
    EXPECT_EQ(tween->GetDirection(), -1.0f);
    trigger->OnDragOut(); // no longer activated: nothing plays
    EXPECT_EQ(tween->GetDirection(), -1.0f);
}

TEST_F(TweenTriggers, ResetIfDisabledRestartsOnlyAFinishedTween)
{
    GO go = MakeObject("restarted");
    rt::Ref<UIScaleTween> tween = Tween(go, 0.5f);
    rt::Ref<UITweenTrigger> trigger = Trigger(go);
    trigger->resetIfDisabled = true;
    Frame();
    trigger->OnClick();
    // 24 frames are 0.75 s, past the 0.5 s duration, so the tween has finished and switched itself
    // off. That is the state in which the next click resets it.
    Frames(24);
    ASSERT_FALSE(tween->get_enabled());
    trigger->OnClick();
    // Not exactly 0, because a play makes one update at once: a frame of 1/32 s at 0.5 s duration
    // moves the factor by 0.0625.
    EXPECT_LT(tween->GetFactor(), 0.1f) << "a finished tween starts from its beginning";
    Frames(4);
    const float running = tween->GetFactor();
    trigger->OnClick();
    // A reset would have thrown the factor back to about 0.0625, well under the value reached
    // after four more frames.
    EXPECT_GE(tween->GetFactor(), running) << "a running one carries on";
}
} // namespace
} // namespace toolkit_test
