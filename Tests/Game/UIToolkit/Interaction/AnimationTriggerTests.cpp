// The toolkit's animation runner and trigger over a legacy Animation that slides its object from
// x 0 to x 10 in one second: directions and toggling, the finish report and the disable rule,
// frames without time, the trigger's event selection, an Animator's state played through the
// runner by the trigger and the toggle, the toggle's animation,
// and the pause of the screen-fitting components while an animation plays.
#include "Game/UIToolkit/Interaction/Tweens/UIAnimationRunner.h"
#include "Game/UIToolkit/Interaction/Buttons/UIPlayTriggers.h"
#include "Game/UIToolkit/Interaction/Buttons/UIToggleSwitch.h"
#include "Game/UIToolkit/Panels/UIScreenFit.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Tools/DataWriter/AnimationBlobs.h"
#include "Runtime/Objects/BaseObject.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"
#include "Tests/Game/UIToolkit/Interaction/TriggerTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector3;

// The animation classes join the engine this program starts, so before it starts.
const bool s_AnimationClassesPublished = (PublishAnimationClasses(), true);

// Counted in a global because the callback is a plain function without access to the fixture.
int s_ClipFinishes = 0;

class AnimationRunning : public InteractionWorld
{
protected:
    void SetUp() override
    {
        (void)s_AnimationClassesPublished;
        InteractionWorld::SetUp();
        RegisterAnimationInternalCalls();
        // Both are statics that outlive a test, so a runner or trigger left there by an earlier
        // one is dropped first.
        UIAnimationRunner::current = nullptr;
        UIAnimationTrigger::current = nullptr;
        s_ClipFinishes = 0;
    }
    void TearDown() override
    {
        // The world goes first, so the components that use the clips are gone before the clips.
        // The assets then go in reverse order, which removes a controller before its own clips.
        // Looking them up by id skips those already destroyed.
        InteractionWorld::TearDown();
        for (auto it = m_Clips.rbegin(); it != m_Clips.rend(); ++it)
            if (Object* clip = FindLoadedObject(*it))
                DestroyObjectNow(clip);
    }

    // A legacy Animation on the object with one clip, "slide", that is also its default clip.
    rt::Ref<OlvexEngine::Animation> Slide(const GO& go)
    {
        auto* clip = static_cast<AnimationClip*>(
            CreateObjectOfClass(kClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        m_Clips.push_back(clip->GetInstanceID());
        clip->SetObjectName("slide");
        Vector3Curve curve;
        for (float t : {0.0f, 1.0f})
        {
            Vector3Curve::Keyframe key(t, Vector3f(10.0f * t, 0, 0));
            // Slopes of 10 on both keys match the straight line between them, so the movement is
            // linear and positions follow directly from time: 0.5 s gives x 5. Other slopes would
            // ease in or out and break the exact values the tests expect.
            key.inSlope = key.outSlope = Vector3f(10, 0, 0);
            curve.AddKey(key);
        }
        clip->AddPositionCurve("", curve);
        rt::Ref<OlvexEngine::Animation> anim = go->AddComponent<OlvexEngine::Animation>();
        auto* native = static_cast<::Animation*>(FindLoadedObject(anim->GetInstanceID()));
        // The clip has to be added as well as set as the default: the first makes it playable by
        // name, the second serves launches that name no clip.
        native->AddClip(clip);
        native->SetClip(PPtr<AnimationClip>(clip));
        return anim;
    }
    // An Animator on the object whose controller rests in "Rest" (x 0) and plays "Pulse" (x from
    // 0 to 10 in one second, once), the trigger "Go" leading there.
    rt::Ref<OlvexEngine::Animator> Pulser(const GO& go)
    {
        // Builds a one-second clip from x 0 to the given x. An end of 0 gives a flat curve, which
        // is the resting pose.
        auto clip = [this](const char* name, float to) {
            auto* made = static_cast<AnimationClip*>(
                CreateObjectOfClass(kClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
            m_Clips.push_back(made->GetInstanceID());
            made->SetObjectName(name);
            Vector3Curve curve;
            for (float t : {0.0f, 1.0f})
            {
                Vector3Curve::Keyframe key(t, Vector3f(to * t, 0, 0));
                key.inSlope = key.outSlope = Vector3f(to, 0, 0);
                curve.AddKey(key);
            }
            made->AddPositionCurve("", curve);
            BuildClipRuntimeData(*made);
            return made;
        };
        // C++ leaves open which of the two clips is built first, but both are recorded in m_Clips
        // before the controller, and the order of removal in TearDown relies on that.
        RuntimeAnimatorController* controller = MakeTriggeredController("pulser", clip("Rest", 0.0f), clip("Pulse", 10.0f), "Go", false);
        m_Clips.push_back(controller->GetInstanceID());
        rt::Ref<OlvexEngine::Animator> animator = go->AddComponent<OlvexEngine::Animator>();
        auto* native = static_cast<::Animator*>(FindLoadedObject(animator->GetInstanceID()));
        native->SetController(controller);
        // Called by hand after the controller is set, so that the native Animator sets itself up
        // with it.
        native->AwakeAfterLoad(0);
        return animator;
    }
    static float X(const GO& go) { return go->get_transform()->get_localPosition().x; }
    // Slide adds one clip only, so index 0 is the state of "slide".
    static rt::Ref<OlvexEngine::AnimationState> State(const rt::Ref<OlvexEngine::Animation>& anim)
    {
        return anim->GetStateAtIndex(0);
    }
    // A frame whose clock does not move.
    void StillFrame()
    {
        // Time is updated without the clock being advanced, so scripts run with a delta of 0.
        m_Time->Update();
        GetBehaviourManager().Update();
    }
    static void CountClipFinish() { ++s_ClipFinishes; }

    // Holds the ids of controllers as well as clips, in the order they were made.
    std::vector<InstanceID> m_Clips;
};

TEST_F(AnimationRunning, AForwardPlayRunsToTheEndOnceAndAToggleThenPlaysItBack)
{
    GO go = MakeObject("sliding");
    rt::Ref<OlvexEngine::Animation> anim = Slide(go);
    // Direction 0 asks for a toggle, which is decided by the runner's last direction.
    rt::Ref<UIAnimationRunner> runner = UIAnimationRunner::Launch(anim, S("slide"), 0);
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->lastDirection, 1) << "a toggle with no play before goes forward";
    EXPECT_FALSE(anim->get_enabled()) << "the runner steps the states itself";
    // Added after the launch, since launching clears the listeners.
    EventDelegate::Add(runner->onFinished.get(), rt::MakeDelegate<void()>(&CountClipFinish));

    // 16 frames of 1/32 s are half of the one-second clip, so x is 5. The 20 that follow bring the
    // total to 1.125 s, past the end.
    Frames(16);
    EXPECT_FLOAT_EQ(X(go), 5.0f);
    EXPECT_TRUE(runner->IsPlaying());
    Frames(20);
    EXPECT_FLOAT_EQ(X(go), 10.0f) << "clamped at the end";
    EXPECT_FALSE(runner->get_enabled());
    EXPECT_EQ(s_ClipFinishes, 1) << "reported once, not on every later frame";

    UIAnimationRunner::Launch(anim, S("slide"), 0);
    EXPECT_EQ(runner->lastDirection, -1) << "toggle after a forward play";
    EXPECT_LT(State(anim)->get_speed(), 0.0f);
    // 0.25 s back from the end leaves the clip at 0.75 s, so x is 7.5.
    Frames(8);
    EXPECT_FLOAT_EQ(X(go), 7.5f);
    Frames(30);
    EXPECT_FLOAT_EQ(X(go), 0.0f);
    EXPECT_EQ(s_ClipFinishes, 1) << "a new launch clears the listeners: the play back reports to nobody";
}

TEST_F(AnimationRunning, PlayingInReverseFromTheStartBeginsAtTheEnd)
{
    GO go = MakeObject("sliding");
    rt::Ref<OlvexEngine::Animation> anim = Slide(go);
    // This form names no clip and so plays the default one. Time 0 would already be the end of a
    // reverse play, so the state is moved to 1 s first.
    UIAnimationRunner::Launch(anim, -1);
    EXPECT_FLOAT_EQ(State(anim)->get_time(), 1.0f);
    EXPECT_FLOAT_EQ(X(go), 10.0f) << "sampled at once";
    Frames(8);
    EXPECT_FLOAT_EQ(X(go), 7.5f);
}

TEST_F(AnimationRunning, TheDisableConditionDeactivatesOnlyAfterItsDirection)
{
    struct Case
    {
        int32_t condition;
        bool activeAfter;
    };
    // All three launches play forward. Condition 1 matches that direction and deactivates the
    // object, -1 waits for a reverse play, and 0 leaves the object active.
    for (const Case& c : {Case{1, false}, Case{-1, true}, Case{0, true}})
    {
        SCOPED_TRACE(c.condition);
        GO go = MakeObject("sliding");
        rt::Ref<OlvexEngine::Animation> anim = Slide(go);
        rt::Ref<UIAnimationRunner> runner = UIAnimationRunner::Launch(anim, S("slide"), 1, 0, c.condition);
        Frames(40);
        EXPECT_FALSE(runner->get_enabled());
        EXPECT_EQ(go->get_activeSelf(), c.activeAfter);
    }
}

TEST_F(AnimationRunning, AFrameWithoutUnscaledTimeChangesNothing)
{
    GO go = MakeObject("sliding");
    rt::Ref<OlvexEngine::Animation> anim = Slide(go);
    // Condition 1 is set so that the finish has a second visible effect: the object is deactivated
    // along with the report.
    rt::Ref<UIAnimationRunner> runner = UIAnimationRunner::Launch(anim, S("slide"), 1, 0, 1);
    EventDelegate::Add(runner->onFinished.get(), rt::MakeDelegate<void()>(&CountClipFinish));
    Frames(4);
    const float time = State(anim)->get_time();
    const float x = X(go);
    StillFrame();
    ASSERT_EQ(OlvexEngine::Time::get_unscaledDeltaTime(), 0.0f);
    EXPECT_EQ(State(anim)->get_time(), time);
    EXPECT_EQ(X(go), x);

    // Even states already at their end wait for a frame with time before the finish is taken.
    runner->FinishNow();
    // The jump shows at once, but the report and the deactivation belong to the runner's own
    // update, and that does nothing while the delta is 0.
    EXPECT_FLOAT_EQ(X(go), 10.0f);
    StillFrame();
    EXPECT_TRUE(runner->get_enabled());
    EXPECT_EQ(s_ClipFinishes, 0);
    EXPECT_TRUE(go->get_activeSelf());
    Frame();
    EXPECT_EQ(s_ClipFinishes, 1);
    EXPECT_FALSE(go->get_activeSelf());
}

TEST_F(AnimationRunning, AnInactiveObjectPlaysOnlyWhenTheLaunchMayActivateIt)
{
    GO go = MakeObject("hidden");
    rt::Ref<OlvexEngine::Animation> anim = Slide(go);
    go->SetActive(false);
    // Without permission to activate, the launch gives back no runner and leaves the object as it
    // was.
    EXPECT_FALSE(UIAnimationRunner::Launch(anim, S("slide"), 1));
    EXPECT_FALSE(go->get_activeSelf());
    EXPECT_TRUE(UIAnimationRunner::Launch(anim, S("slide"), 1, UIAnimationRunner::EnableThenPlay, 0));
    EXPECT_TRUE(go->get_activeSelf());
}

class AnimationTriggers : public AnimationRunning
{
protected:
    void SetUp() override
    {
        AnimationRunning::SetUp();
        // The trigger reads these statics to judge a click. Starting from the left mouse button
        // means that clicks pass unless a test changes them.
        UICamera::inputScheme = UICamera::Mouse;
        UICamera::pointerId = -1;
    }
    // Makes a new object on each call, so no runner from an earlier case is found. m_Anim refers
    // to the latest one.
    rt::Ref<UIAnimationTrigger> Trigger(int32_t trigger)
    {
        GO go = MakeObject("button");
        m_Anim = Slide(go);
        rt::Ref<UIAnimationTrigger> t = AddScript<UIAnimationTrigger>(go);
        t->trigger = trigger;
        Frame(); // Start finds the Animation and turns it off
        return t;
    }
    // Empty until the trigger has launched something, so the tests also use it to tell whether a
    // play happened.
    rt::Ref<UIAnimationRunner> Runner(const rt::Ref<UIAnimationTrigger>& t)
    {
        return t->get_gameObject()->GetComponent<UIAnimationRunner>();
    }
    rt::Ref<OlvexEngine::Animation> m_Anim;
};

TEST_F(AnimationTriggers, HoverInTwicePlaysOnceAndHoverOutPlaysBack)
{
    rt::Ref<UIAnimationTrigger> t = Trigger(PlayTrigger::Hover);
    EXPECT_EQ(t->animationTarget.get(), m_Anim.get());
    EXPECT_FALSE(m_Anim->get_enabled());
    t->OnHover(true);
    rt::Ref<UIAnimationRunner> runner = Runner(t);
    ASSERT_TRUE(runner);
    Frames(40);
    ASSERT_FALSE(runner->get_enabled());
    t->OnHover(true);
    EXPECT_FALSE(runner->get_enabled()) << "the same direction again plays nothing";
    EXPECT_FLOAT_EQ(X(t->get_gameObject()), 10.0f);
    // Leaving is a new direction, so the stopped runner is enabled again and plays back.
    t->OnHover(false);
    EXPECT_TRUE(runner->get_enabled());
    EXPECT_EQ(runner->lastDirection, -1);
}

TEST_F(AnimationTriggers, OnlyTheLeftButtonOrAControllerClicks)
{
    struct Case
    {
        const char* what;
        int32_t pointer;
        int32_t scheme;
        bool plays;
    };
    // The last case keeps the id of the right button but clicks, because with the controller
    // scheme the pointer id is not considered.
    const Case cases[] = {
        {"right button", -2, UICamera::Mouse, false},
        {"middle button", -3, UICamera::Mouse, false},
        {"left button", -1, UICamera::Mouse, true},
        {"controller", -2, UICamera::Controller, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<UIAnimationTrigger> t = Trigger(PlayTrigger::Click);
        UICamera::pointerId = c.pointer;
        UICamera::inputScheme = c.scheme;
        t->OnClick();
        EXPECT_EQ(bool(Runner(t)), c.plays);
    }
}

// The press normally plays forward and the release backward; a reverse direction swaps the two.
// Four frames after the press the clip stands at 0.875 s, so x is 8.75.
TEST_F(AnimationTriggers, AReverseDirectionPlaysBackwardsOnPressAndForwardsOnRelease)
{
    rt::Ref<UIAnimationTrigger> t = Trigger(PlayTrigger::Press);
    t->playDirection = PlayDirection::Reverse;
    t->OnPress(true);
    rt::Ref<UIAnimationRunner> runner = Runner(t);
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->lastDirection, -1);
    EXPECT_FLOAT_EQ(X(t->get_gameObject()), 10.0f) << "a reverse play from the start begins at the end";
    Frames(4);
    EXPECT_FLOAT_EQ(X(t->get_gameObject()), 8.75f);
    t->OnPress(false);
    EXPECT_EQ(runner->lastDirection, 1);
}

TEST_F(AnimationTriggers, TheFinishedCallbacksRunOnceWhenTheClipEnds)
{
    rt::Ref<UIAnimationTrigger> t = Trigger(PlayTrigger::Click);
    EventDelegate::Add(t->onFinished.get(), rt::MakeDelegate<void()>(&CountClipFinish));
    t->OnClick();
    t->OnClick(); // a click trigger plays on every click; the subscription stays one
    // The second click comes before any time has passed, so both belong to one play, which ends
    // within these 1.25 s and reports once.
    Frames(40);
    EXPECT_EQ(s_ClipFinishes, 1);
    EXPECT_EQ(UIAnimationTrigger::current.get(), nullptr);
}

TEST_F(AnimationTriggers, AnAnimatorTargetPlaysItsStateThroughTheRunner)
{
    GO go = MakeObject("animator");
    rt::Ref<OlvexEngine::Animator> animator = Pulser(go);
    rt::Ref<UIAnimationTrigger> t = AddScript<UIAnimationTrigger>(go);
    t->trigger = PlayTrigger::Click;
    t->clipName = S("Pulse");
    EventDelegate::Add(t->onFinished.get(), rt::MakeDelegate<void()>(&CountClipFinish));
    Frame();
    EXPECT_EQ(t->animatorTarget.get(), animator.get()) << "found on the object";
    EXPECT_FALSE(animator->get_enabled()) << "the runner drives it alone";
    t->OnClick();
    rt::Ref<UIAnimationRunner> runner = Runner(t);
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->animator.get(), animator.get());
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).MatchesName(S("Pulse")));
    Frames(16);
    EXPECT_NEAR(X(go), 5.0f, 1e-3f) << "half a second of the state on the unscaled clock";
    // The tolerance is a tenth of that for x because x is ten times the progress.
    EXPECT_NEAR(runner->AnimatorProgress(), 0.5f, 1e-4f);
    EXPECT_TRUE(runner->IsPlaying());
    Frames(20);
    EXPECT_NEAR(X(go), 10.0f, 1e-3f);
    EXPECT_FALSE(runner->get_enabled());
    EXPECT_EQ(s_ClipFinishes, 1);
    EXPECT_EQ(Logged("Animator"), 0) << "nothing is reported";
}

TEST_F(AnimationRunning, AnAnimatorStatePlaysBackwardsFromItsEnd)
{
    GO go = MakeObject("animator");
    rt::Ref<OlvexEngine::Animator> animator = Pulser(go);
    // Turned off so that the Animator does not advance by itself in addition to the runner's
    // steps.
    animator->set_enabled(false);
    rt::Ref<UIAnimationRunner> runner = UIAnimationRunner::Launch(animator, S("Pulse"), -1, 0, 0);
    ASSERT_TRUE(runner);
    EXPECT_NEAR(X(go), 10.0f, 1e-3f) << "at its end at once";
    Frames(8);
    EXPECT_NEAR(X(go), 7.5f, 1e-3f);
    // The same state again while it plays only turns it round.
    UIAnimationRunner::Launch(animator, S("Pulse"), 1, 0, 0);
    EXPECT_EQ(runner->lastDirection, 1);
    // The play goes on from 0.75: 0.125 s forward gives 0.875 and x 8.75. Starting again from the
    // beginning would give 1.25.
    Frames(4);
    EXPECT_NEAR(X(go), 8.75f, 1e-3f);
    // An inactive object is played only under the rule that ignores it.
    go->SetActive(false);
    EXPECT_FALSE(UIAnimationRunner::Launch(animator, S("Pulse"), 1, 0, 0));
    EXPECT_TRUE(UIAnimationRunner::Launch(animator, S("Pulse"), 1, UIAnimationRunner::IgnoreDisabledState, 0));
}

// The toggle plays its animation forward as it switches on and back as it switches off; its start
// state, an instant toggle and an inactive toggle jump to the end at once.
TEST_F(AnimationTriggers, AToggleSwitchPlaysItsAnimationByItsState)
{
    GO go = MakeObject("switch");
    rt::Ref<OlvexEngine::Animation> anim = Slide(go);
    rt::Ref<UIToggleSwitch> toggle = AddScript<UIToggleSwitch>(go);
    toggle->activeAnimation = anim;
    // Set before the first frame, because the start state is applied then.
    toggle->startsActive = true;
    Frame();
    EXPECT_FLOAT_EQ(X(go), 10.0f) << "the start state: at the end of the forward play at once";

    toggle->OnClick();
    EXPECT_FALSE(toggle->get_value());
    Frames(8);
    EXPECT_FLOAT_EQ(X(go), 7.5f) << "switching off plays it back";
    Frames(30);
    EXPECT_FLOAT_EQ(X(go), 0.0f);

    toggle->instantTween = true;
    toggle->OnClick();
    EXPECT_FLOAT_EQ(X(go), 10.0f) << "an instant toggle jumps to the end";

    toggle->instantTween = false;
    // The instant flag is off again, so the jump below is due to the toggle being disabled and
    // nothing else.
    toggle->set_enabled(false);
    toggle->Set(false);
    EXPECT_FLOAT_EQ(X(go), 0.0f) << "a toggle that is not enabled shows the end at once";

    // These statics keep referring to the toggle after its world is gone, so they are emptied by
    // hand.
    UIToggleSwitch::liveToggles = nullptr;
    UIToggleSwitch::current = nullptr;
}

TEST_F(AnimationTriggers, AToggleSwitchPlaysItsAnimatorInsteadOfItsAnimation)
{
    GO go = MakeObject("switch");
    rt::Ref<OlvexEngine::Animation> anim = Slide(go);
    rt::Ref<UIToggleSwitch> toggle = AddScript<UIToggleSwitch>(go);
    toggle->activeAnimation = anim;
    // The Animator sits on an object of its own, so the position of each object shows which of the
    // two was played.
    GO shown = MakeObject("shown");
    toggle->animator = Pulser(shown);
    Frame();
    toggle->OnClick();
    Frames(8);
    EXPECT_FLOAT_EQ(X(go), 0.0f) << "the animator stands in front of the animation";
    rt::Ref<UIAnimationRunner> runner = shown->GetComponent<UIAnimationRunner>();
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->animator.get(), toggle->animator.get());
    // Written against the toggle's value, so the check holds whichever state the click led to.
    EXPECT_EQ(runner->lastDirection, toggle->get_value() ? 1 : -1);
    UIToggleSwitch::liveToggles = nullptr;
    UIToggleSwitch::current = nullptr;
}

TEST_F(AnimationRunning, ScreenFittingWaitsWhileAnAnimationPlaysOnItsObject)
{
    GO screen = MakeObject("screen");
    AddScript<UIPanel>(screen);
    GO go = MakeObject("anchored");
    rt::Ref<OlvexEngine::Animation> anim = Slide(go);
    // Played directly, without a runner, so the Animation component itself is enabled and playing.
    anim->Play();
    rt::Ref<UIScreenAnchor> anchor = AddScript<UIScreenAnchor>(go);
    anchor->referenceObject = screen;
    anchor->spot = UIScreenAnchor::UpperRight;
    rt::Ref<UIStretchFit> stretch = AddScript<UIStretchFit>(go);
    stretch->referenceObject = screen;
    stretch->mode = UIStretchFit::WidthAndHeight;
    Frame();
    // 512 is the right edge of a centred screen 1024 wide, where the anchor would put the object
    // if it did not wait.
    EXPECT_NE(go->get_transform()->get_position().x, 512.0f) << "the anchor waits";
    EXPECT_EQ(go->get_transform()->get_localScale().x, 1.0f) << "the stretch fit waits";
    EXPECT_TRUE(anchor->get_enabled());
    EXPECT_TRUE(stretch->get_enabled());

    // The anchor goes on once the Animation is disabled; the stretch fit only once nothing plays.
    anim->set_enabled(false);
    Frame();
    EXPECT_EQ(go->get_transform()->get_position().x, 512.0f);
    EXPECT_EQ(go->get_transform()->get_localScale().x, 1.0f);
    auto* native = static_cast<::Animation*>(FindLoadedObject(anim->GetInstanceID()));
    // Disabling the component left its state playing, and the stretch fit looks at that. Once the
    // state is stopped, the scale takes the full width of 1024.
    native->GetStateAtIndex(0)->Stop();
    Frame();
    EXPECT_EQ(go->get_transform()->get_localScale().x, 1024.0f);
}
} // namespace
} // namespace toolkit_test
