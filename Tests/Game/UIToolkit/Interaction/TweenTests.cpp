// The tweener's timing (durations of 0 and less, backward plays, play styles, easings, groups,
// finished callbacks), the tween components' values and targets, the animated drivers, the
// position spring and the snapshot marker.
#include "Game/UIToolkit/Interaction/Tweens/UIDrivers.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/UISnapshotMarker.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Runtime/EngineAPI/Rendering/LightApi.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"

#include <cmath>
#include <vector>

namespace toolkit_test
{
namespace
{
// Records every factor the tweener hands over.
class TwProbeTween : public UITweenBase
{
    OLX_CLASS(TwProbeTween, UITweenBase)
public:
    // One call of ApplyFactor: the factor handed over and whether it was the closing sample of a
    // run.
    struct Step
    {
        float factor;
        bool finished;
    };
    // One list for every probe, so a test that counts samples has to clear it before each run.
    static inline std::vector<Step> s_Steps;
    void ApplyFactor(float factor, bool isFinished) override { s_Steps.push_back({factor, isFinished}); }
};
} // namespace
} // namespace toolkit_test

// The empty body registers the widget class under its name without binding methods or a
// constructor of its own.
OLX_REGISTER_NAMED(toolkit_test::InteractionWidget, "InteractionWidget", "Tests", "Assembly - Game.dll")
{
}
OLX_REGISTER_NAMED(toolkit_test::TwProbeTween, "TwProbeTween", "Tests", "Assembly - Game.dll")
{
    // The probe declares no constructor function, so the tweener's own is registered for it and
    // sets up the base state.
    c.ctor(&UITweenBase::ctor);
}

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color;
using OlvexEngine::Quaternion;
using OlvexEngine::Vector3;
// A power of two, so multiples of a frame are exact in float: eight frames are exactly 0.25 s, and
// several checks below compare without a tolerance.
constexpr float kFrame = 1.0f / 32.0f;

// Clears the recorded samples and the tweener's static active tween for each test. Its probes
// drive the timing alone, with no target to write to.
class Tweens : public InteractionWorld
{
protected:
    void SetUp() override
    {
        InteractionWorld::SetUp();
        TwProbeTween::s_Steps.clear();
        UITweenBase::activeTween = nullptr;
    }
    // A probe that starts disabled, so the test decides when it runs.
    rt::Ref<TwProbeTween> Probe(float duration)
    {
        rt::Ref<TwProbeTween> t = AddScript<TwProbeTween>(MakeObject("probe"), false);
        t->duration = duration;
        return t;
    }
};

TEST_F(Tweens, ShortAndBackwardRunsFinishOnTheirFirstUpdate)
{
    struct Case
    {
        const char* what;
        float duration;
        bool forward;
        // A duration of 0 or less gives 1000 per second, so a frame of 1/32 s moves the factor by
        // 31.25, far past 1: it is held at 1 and the run ends. Backward from 0 at -1 per second
        // gives -0.03125, which is held at 0 and ends the run too.
        float step;       // GetStepPerSecond after the run
        float lastFactor; // the finishing sample
        bool olderPlay = false; // through the parameterless play kept for old callers
    };
    const Case cases[] = {
        {"duration 0", 0.0f, true, 1000.0f, 1.0f},
        {"a negative duration steps as 0 does", -2.0f, true, 1000.0f, 1.0f},
        {"backward from a fresh start", 1.0f, false, -1.0f, 0.0f},
        {"the older play goes forward", 0.0f, true, 1000.0f, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TwProbeTween::s_Steps.clear();
        rt::Ref<TwProbeTween> t = Probe(c.duration);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (c.olderPlay)
            t->Play();
        else
            t->Play(c.forward); // one update at once, with the last frame's time
#pragma GCC diagnostic pop
        ASSERT_FALSE(TwProbeTween::s_Steps.empty());
        EXPECT_EQ(TwProbeTween::s_Steps.back().factor, c.lastFactor);
        EXPECT_TRUE(TwProbeTween::s_Steps.back().finished);
        // The immediate update is the single sample: it finishes the run and disables the tween,
        // so no frame has to pass.
        EXPECT_EQ(TwProbeTween::s_Steps.size(), 1u);
        EXPECT_FALSE(t->get_enabled());
        EXPECT_EQ(t->GetStepPerSecond(), c.step);
        EXPECT_EQ(t->GetFactor(), c.lastFactor);
    }
}

TEST_F(Tweens, PlayStylesWrapTheFactor)
{
    // Ping-pong mirrors at the end it passed: 1.21875 + 0.03125 = 1.25 becomes 0.75 with the step
    // reversed, and -0.25 becomes 0.25. Loop keeps the step and the fraction: 1.25 becomes 0.25,
    // and -0.25 becomes 0.75.
    struct Case
    {
        const char* what;
        int32_t style;
        float before; // the factor one frame before
        float step;
        float after;
        float stepAfter;
        bool enabled;
    };
    // One frame of 1/32 s at duration 1 moves the factor by 0.03125.
    const Case cases[] = {
        {"ping-pong past 1 turns back", UITweenBase::PingPong, 1.21875f, 1.0f, 0.75f, -1.0f, true},
        {"ping-pong below 0 turns forward", UITweenBase::PingPong, -0.21875f, -1.0f, 0.25f, 1.0f, true},
        {"loop past 1 starts over", UITweenBase::Loop, 1.21875f, 1.0f, 0.25f, 1.0f, true},
        {"loop below 0 wraps too", UITweenBase::Loop, -0.21875f, -1.0f, 0.75f, -1.0f, true},
        {"once inside the run moves on", UITweenBase::Once, 0.5f, 1.0f, 0.53125f, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<TwProbeTween> t = Probe(1.0f);
        t->set_enabled(true);
        t->playStyle = c.style;
        // The running state is written by hand, with durationSeen equal to the probe's duration of
        // 1, so one direct Update shows the wrapping without playing up to it.
        t->durationSeen = 1.0f;
        t->stepPerSecond = c.step;
        t->factorValue = c.before;
        t->Update();
        EXPECT_EQ(t->GetFactor(), c.after);
        EXPECT_EQ(t->stepPerSecond, c.stepAfter);
        EXPECT_EQ(t->get_enabled(), c.enabled);
        // Passing an end does not finish a looping or ping-pong tween, and the Once case is still
        // inside its run.
        EXPECT_FALSE(TwProbeTween::s_Steps.back().finished);
    }
}

TEST_F(Tweens, EasingsMeetTheirEnds)
{
    struct Case
    {
        const char* what;
        int32_t easing;
        float v;
        float expected;
        float tolerance;
    };
    // Bounce-out at 0 is 1 minus the last bounce segment at 1. The expected value is written with
    // that segment's constants, since 7.5625 * 0.0454546 * 0.0454546 is just about 0.015625 and
    // the result is not exactly 0. Bounce-in at 1 meets the same rounding, hence its wider
    // tolerance.
    const Case cases[] = {
        {"bounce out at 1", UITweenBase::BounceOut, 1.0f, 1.0f, 0.0f},
        {"bounce out at 0", UITweenBase::BounceOut, 0.0f, 1.0f - 0.984375f - 7.5625f * 0.0454546f * 0.0454546f, 1e-6f},
        {"bounce in at 1", UITweenBase::BounceIn, 1.0f, 1.0f, 1e-4f},
        {"ease in-out at the middle", UITweenBase::EaseInOut, 0.5f, 0.5f, 1e-6f},
        {"ease in at 1", UITweenBase::EaseIn, 1.0f, 1.0f, 1e-6f},
        {"ease out at 0", UITweenBase::EaseOut, 0.0f, 0.0f, 1e-6f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UITweenBase::Ease(c.easing, false, c.v), c.expected, c.tolerance) << c.what;
    // The first segment's own constant overshoots 1 just before its joint.
    EXPECT_GT(UITweenBase::BounceCurve(0.3636359f), 1.0f);
}

TEST_F(Tweens, TheDefaultCurveLeavesTheFactorAsItIs)
{
    rt::Ref<OlvexEngine::AnimationCurve> curve = UITweenBase::DefaultCurve();
    // Two keys fix only the ends; the samples between them show that the curve is a straight line
    // there as well.
    EXPECT_EQ(curve->get_length(), 2);
    for (float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        EXPECT_FLOAT_EQ(curve->Evaluate(v), v) << v;
}

TEST_F(Tweens, BeginTweenSkipsATweenOfAnotherGroup)
{
    GO go = Widget("w")->get_gameObject();
    rt::Ref<UIAlphaTween> grouped = AddScript<UIAlphaTween>(go);
    // TweenTo works with group 0, so this tween must be neither taken over nor regrouped, and the
    // object ends up with two alpha tweens.
    grouped->groupId = 3;
    rt::Ref<UIAlphaTween> started = UIAlphaTween::TweenTo(go, 1.0f, 0.5f);
    ASSERT_TRUE(started);
    EXPECT_NE(started.get(), grouped.get());
    EXPECT_EQ(go->GetComponents<UIAlphaTween>()->Length(), 2);
    EXPECT_EQ(grouped->groupId, 3);
    // Asked again, the group-0 tween is reused.
    EXPECT_EQ(UIAlphaTween::TweenTo(go, 1.0f, 0.2f).get(), started.get());
    EXPECT_EQ(go->GetComponents<UIAlphaTween>()->Length(), 2);
}

// Points at the tween of the test below, whose reference keeps it alive while the callback runs.
TwProbeTween* s_Restarted = nullptr;
int s_Finishes = 0;

TEST_F(Tweens, FinishedCallbacksRunOncePerFinishAndMayRestartTheTween)
{
    // 0.25 s in frames of 1/32 s: the factor lands on 1 exactly, which ends the run as well.
    rt::Ref<TwProbeTween> t = Probe(0.25f);
    s_Restarted = t.get();
    s_Finishes = 0;
    t->AddFinishedCallback(rt::MakeDelegate<void()>([] {
        ++s_Finishes;
        EXPECT_EQ(UITweenBase::activeTween.get(), s_Restarted);
        // Restarting on the first finish alone gives exactly two runs; without the condition each
        // end would begin another.
        if (s_Finishes == 1)
        {
            // The factor still stands at 1 when the callback runs. Put back to 0, it gives the
            // second play a whole run to make.
            s_Restarted->factorValue = 0.0f;
            s_Restarted->PlayForward();
        }
    }));
    ASSERT_EQ(t->finishedCallbacks->Count(), 1);
    t->set_enabled(true);
    // A frame moves the factor by 0.125, so a run takes eight; the ninth pass leaves room for a
    // late start. The loop stops at the first finish, so the checks below see the state just after
    // the callback.
    for (int i = 0; i < 9 && s_Finishes == 0; ++i)
        Frame();
    EXPECT_EQ(s_Finishes, 1);
    // The end of a run disables the tween. Done after the callbacks, that would undo the restart
    // made in the handler.
    EXPECT_TRUE(t->get_enabled()) << "the restart in the handler holds";
    EXPECT_EQ(UITweenBase::activeTween.get(), nullptr);
    for (int i = 0; i < 12; ++i)
        Frame();
    EXPECT_EQ(s_Finishes, 2);
    EXPECT_FALSE(t->get_enabled());
    EXPECT_EQ(t->GetFactor(), 1.0f);
    EXPECT_TRUE(TwProbeTween::s_Steps.back().finished);
}

TEST_F(Tweens, AStartDelayHoldsTheFactor)
{
    rt::Ref<TwProbeTween> t = Probe(1.0f);
    t->startDelay = 0.25f;
    t->set_enabled(true);
    // The delay of 0.25 s is eight frames: after seven the factor has not moved, and after ten it
    // has.
    Frames(7);
    EXPECT_EQ(t->GetFactor(), 0.0f);
    Frames(3);
    EXPECT_GT(t->GetFactor(), 0.0f);
}

TEST_F(Tweens, HeightRoundsHalvesToEven)
{
    rt::Ref<InteractionWidget> w = Widget("w");
    rt::Ref<UIHeightTween> t = AddScript<UIHeightTween>(w->get_gameObject(), false);
    t->startValue = 100;
    t->endValue = 101;
    struct Case
    {
        float f;
        int32_t height;
    };
    // The heights before rounding are 100.5, 100.75 and 100.25. The first lies halfway and goes to
    // the even 100, where rounding halves up would give 101.
    for (const Case& c : {Case{0.5f, 100}, Case{0.75f, 101}, Case{0.25f, 100}})
    {
        t->ApplyFactor(c.f, false);
        EXPECT_EQ(w->GetHeight(), c.height) << c.f;
    }
}

TEST_F(Tweens, RotationTurnsByAnglesOrTheShorterWay)
{
    struct Case
    {
        const char* what;
        bool slerp;
        float zDegrees;
    };
    // Halfway to 270 degrees by angles is 135. The spherical way treats 270 as -90, the shorter
    // turn, and is at -45 halfway.
    const Case cases[] = {
        {"angle by angle", false, 135.0f},
        {"spherical, the shorter way", true, -45.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<UIRotationTween> t = AddScript<UIRotationTween>(MakeObject("turned"), false);
        t->endValue = Vector3(0, 0, 270);
        t->slerpRotation = c.slerp;
        t->ApplyFactor(0.5f, false);
        const Quaternion got = t->get_transform()->get_localRotation();
        const Quaternion want = Quaternion::FromEulerDegrees(0, 0, c.zDegrees);
        // For unit quaternions a dot product of 1 or -1 means the same rotation, as q and -q turn
        // alike; the check therefore takes the absolute value.
        const float dot = got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    }
}

TEST_F(Tweens, AColourTweenSwitchesALightWithItsBrightness)
{
    GO go = MakeObject("lamp");
    rt::Ref<OlvexEngine::Light> light = go->AddComponent<OlvexEngine::Light>();
    ASSERT_TRUE(light);
    rt::Ref<UIColorTween> t = UIColorTween::TweenTo(go, 0.25f, Color::Black());
    EXPECT_EQ(t->startValue, Color::White()) << "read from the light";
    // Three frames of 1/32 s are under half of the 0.25 s, so the colour is still well away from
    // black. The eight that follow take the tween past its end, where black also switches the
    // light off.
    Frames(3);
    EXPECT_TRUE(light->get_enabled()) << "still bright mid-way";
    Frames(8);
    EXPECT_FALSE(t->get_enabled());
    EXPECT_EQ(light->get_color(), Color::Black());
    EXPECT_FALSE(light->get_enabled());
    // Back to white: lit again as soon as the colour is above the threshold.
    t = UIColorTween::TweenTo(go, 0.25f, Color::White());
    Frame();
    // Between black and white the three channels are equal, so three times red is their sum, the
    // brightness that is compared with the threshold of 0.01.
    EXPECT_GT(light->get_color().r * 3.0f, 0.01f);
    EXPECT_TRUE(light->get_enabled());
}

TEST_F(Tweens, AlphaTweensReachTheirValueOnPanelsAndWidgets)
{
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(MakeObject("panel"));
    rt::Ref<InteractionWidget> widget = Widget("widget");
    struct Case
    {
        const char* what;
        // The common base type lets the same loop read the alpha of a panel and of a widget.
        rt::Ref<UIAnchoredRect> rect;
    };
    const Case cases[] = {{"panel", panel}, {"widget", widget}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<UIAlphaTween> t = UIAlphaTween::TweenTo(c.rect->get_gameObject(), 0.25f, 0.3f);
        EXPECT_EQ(t->startValue, 1.0f);
        // Four frames are 0.125 s, half of the run, so the alpha lies between 1 and 0.3; six more
        // carry it past the end.
        Frames(4);
        EXPECT_GT(c.rect->GetAlpha(), 0.3f) << "on its way";
        Frames(6);
        EXPECT_FALSE(t->get_enabled());
        EXPECT_FLOAT_EQ(c.rect->GetAlpha(), 0.3f);
    }
    // A duration of 0 applies the end at once.
    rt::Ref<UIAlphaTween> now = UIAlphaTween::TweenTo(widget->get_gameObject(), 0.0f, 0.0f);
    EXPECT_EQ(widget->GetAlpha(), 0.0f);
    EXPECT_FALSE(now->get_enabled());
}

// On an engine sprite renderer the alpha and colour tweens read and write the renderer's colour
// (the alpha alone keeps red, green and blue).
TEST_F(Tweens, AlphaAndColourTweensDriveASpriteRenderersColour)
{
    const Color own(0.25f, 0.5f, 0.75f, 0.9f);
    struct Case
    {
        const char* what;
        bool alpha;
        Color end;
    };
    // The alpha case ends with the renderer's own red, green and blue and a new alpha; the colour
    // case replaces all four channels.
    const Case cases[] = {
        {"alpha", true, Color(0.25f, 0.5f, 0.75f, 0.5f)},
        {"colour", false, Color(1.0f, 0.0f, 0.5f, 0.75f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GO go = MakeObject("sprite");
        rt::Ref<OlvexEngine::SpriteRenderer> renderer = go->AddComponent<OlvexEngine::SpriteRenderer>();
        ASSERT_TRUE(renderer);
        renderer->set_color(own);
        // Held through the base type, because the check after the branches needs only the tween's
        // enabled state.
        rt::Ref<UITweenBase> t;
        if (c.alpha)
        {
            rt::Ref<UIAlphaTween> a = UIAlphaTween::TweenTo(go, 0.25f, c.end.a);
            EXPECT_EQ(a->startValue, own.a) << "read from the renderer";
            t = a;
        }
        else
        {
            rt::Ref<UIColorTween> a = UIColorTween::TweenTo(go, 0.25f, c.end);
            EXPECT_EQ(a->startValue, own) << "read from the renderer";
            t = a;
        }
        Frames(3);
        EXPECT_NE(renderer->get_color(), own) << "on its way";
        Frames(8);
        EXPECT_FALSE(t->get_enabled());
        const Color got = renderer->get_color();
        EXPECT_FLOAT_EQ(got.r, c.end.r);
        EXPECT_FLOAT_EQ(got.g, c.end.g);
        EXPECT_FLOAT_EQ(got.b, c.end.b);
        EXPECT_FLOAT_EQ(got.a, c.end.a);
    }
}

TEST_F(Tweens, ATweenWhoseTargetWasDestroyedStillRunsToItsEnd)
{
    rt::Ref<InteractionWidget> w = Widget("w");
    GO go = w->get_gameObject();
    rt::Ref<UIHeightTween> t = UIHeightTween::TweenTo(go, 0.25f, 300);
    Frames(2);
    const int32_t reached = w->GetHeight();
    // The height has left its starting value, so the widget is destroyed in the middle of the run
    // and not before it.
    EXPECT_GT(reached, 100);
    // Destroys the widget component only. The object and the tween on it live on, and the tween
    // must keep counting without a target.
    OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(w.get()));
    Frames(12);
    EXPECT_FALSE(t->get_enabled());
    EXPECT_EQ(t->GetFactor(), 1.0f);
    EXPECT_EQ(t->GetValue(), 0) << "no widget to read";
    EXPECT_EQ(m_Log->All().find("Exception"), std::string::npos) << m_Log->All();
    // The first letter is left out so that both "Error" and "error" are found.
    EXPECT_EQ(Logged("rror"), 0) << m_Log->All();
}

TEST_F(Tweens, AVolumeTweenWithoutASourceReportsOnceAndStops)
{
    rt::Ref<UIVolumeTween> t = UIVolumeTween::TweenTo(MakeObject("silent"), 0.25f, 0.0f);
    Frames(3);
    // Enabled a second time, the tween stops again but must not repeat its report: the count of 1
    // below covers both attempts.
    t->set_enabled(true);
    Frames(3);
    EXPECT_FALSE(t->get_enabled());
    EXPECT_EQ(Logged(UIInteractionTexts::kVolumeTweenWithoutSource), 1) << m_Log->All();
}

TEST_F(Tweens, ANegativeDurationEndsAOnceTweenOnItsFirstUpdate)
{
    rt::Ref<InteractionWidget> w = Widget("w");
    rt::Ref<UIAlphaTween> t = AddScript<UIAlphaTween>(w->get_gameObject(), false);
    t->startValue = 1.0f;
    t->endValue = 0.25f;
    t->duration = -1.0f;
    t->set_enabled(true);
    Frame();
    // A negative duration steps as 0 does: 1000 / 32 = 31.25 in one frame, which is held at 1, so
    // the end value is applied exactly. Here an ordinary frame drives the tween, not a direct
    // play.
    EXPECT_EQ(t->GetStepPerSecond(), 1000.0f);
    EXPECT_EQ(w->GetAlpha(), 0.25f);
    EXPECT_FALSE(t->get_enabled());
}

// ---- Drivers and the position spring ----

TEST_F(Tweens, DriversWriteTheirFieldsEveryFrame)
{
    rt::Ref<InteractionWidget> w = Widget("w");
    GO go = w->get_gameObject();
    // Panel and widget share one object, so the alpha driver has both to write, while the colour
    // driver overwrites only the widget's alpha.
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(go);
    rt::Ref<UIAlphaDriver> alpha = AddScript<UIAlphaDriver>(go);
    rt::Ref<UIColorDriver> colour = AddScript<UIColorDriver>(go);
    rt::Ref<UISizeDriver> size = AddScript<UISizeDriver>(go);
    struct Case
    {
        float alpha;
        Color colour;
        float width, height;
        int32_t widthSet, heightSet;
    };
    // The widths 120.5 and 121.5 both lie halfway and go to the even numbers 120 and 122. A height
    // of 1 is raised to the widget's minimum of 2.
    const Case cases[] = {
        {0.4f, Color(1, 0, 0, 1), 120.5f, 64.0f, 120, 64},
        {0.6f, Color(0, 1, 0, 1), 121.5f, 1.0f, 122, 2}, // halves to even; the minimum holds
    };
    for (const Case& c : cases)
    {
        alpha->drivenAlpha = c.alpha;
        colour->drivenColor = c.colour;
        size->drivenWidth = c.width;
        size->drivenHeight = c.height;
        // Whatever else wrote the widget in between is overwritten in the late update.
        w->SetWidth(10);
        Frame();
        EXPECT_EQ(panel->GetAlpha(), c.alpha);
        // The colour driver comes after the alpha driver: its alpha is the widget's last word.
        EXPECT_EQ(w->GetColor(), c.colour);
        EXPECT_EQ(w->GetWidth(), c.widthSet);
        EXPECT_EQ(w->GetHeight(), c.heightSet);
    }
}

int s_Arrivals = 0;
// Shows which spring was active during the callback; it is compared with the test's own reference
// and owns nothing.
UIPositionSpring* s_ActiveAtArrival = nullptr;

TEST_F(Tweens, ThePositionSpringArrivesWithinItsThresholdOnce)
{
    GO go = MakeObject("moved");
    rt::Ref<UIPositionSpring> spring = UIPositionSpring::SpringTo(go, Vector3(100, 0, 0), 10.0f);
    s_Arrivals = 0;
    s_ActiveAtArrival = nullptr;
    rt::Ref<UIPositionSpring::ArrivedCallback> arrived = rt::MakeDelegate<void()>([] {
        ++s_Arrivals;
        s_ActiveAtArrival = UIPositionSpring::activeSpring.get();
    });
    Frame();
    // The threshold is the squared length of the first move times 0.00001: 100 * 100 * 0.00001 =
    // 0.1.
    EXPECT_FLOAT_EQ(spring->arrivalThreshold, 0.1f);
    // Retargeting a running spring keeps the first move's threshold.
    EXPECT_EQ(UIPositionSpring::SpringTo(go, Vector3(100, 0, 0), 10.0f).get(), spring.get());
    spring->onArrived = arrived;
    EXPECT_FLOAT_EQ(spring->arrivalThreshold, 0.1f);
    // The threshold applies to the squared distance, so the spring arrives once it is within about
    // 0.316 of the target.
    const float within = std::sqrt(0.1f);
    // The bound of 200 frames keeps a spring that does not settle from hanging the test; the check
    // after the loop would then fail.
    for (int i = 0; i < 200 && spring->get_enabled(); ++i)
    {
        const float before = go->get_transform()->get_localPosition().x;
        // Works out the coming step from the position before the frame. A spring that arrives
        // jumps to its target, so the distance that decided the arrival cannot be read afterwards.
        const float next = UIMathUtil::SpringStep(before, 100.0f, 10.0f, kFrame);
        Frame();
        // The spring may still run only while the predicted distance is above the limit, and may
        // stop only at or below it. The factors 0.999 and 1.001 leave room for rounding.
        if (spring->get_enabled())
            EXPECT_GT(100.0f - next, within * 0.999f) << "still away after frame " << i;
        else
            EXPECT_LE(100.0f - next, within * 1.001f) << "arrived at frame " << i;
    }
    EXPECT_FALSE(spring->get_enabled());
    // Compared exactly: on arrival the position is set to the target itself and does not stay
    // somewhere within the threshold.
    EXPECT_EQ(go->get_transform()->get_localPosition(), Vector3(100, 0, 0));
    EXPECT_EQ(s_Arrivals, 1);
    EXPECT_EQ(s_ActiveAtArrival, spring.get());
    EXPECT_EQ(UIPositionSpring::activeSpring.get(), nullptr);
    // A stopped spring sent off again derives a new threshold from its new move.
    UIPositionSpring::SpringTo(go, Vector3(100, 1000, 0), 10.0f);
    Frame();
    // The new move is 1000 long, so the threshold becomes 1000 * 1000 * 0.00001 = 10 instead of
    // the earlier 0.1.
    EXPECT_FLOAT_EQ(spring->arrivalThreshold, 1000000.0f * 0.00001f);
}

// ---- Snapshot point ----

TEST_F(Tweens, ASnapshotMarkerTagsItsObjectOnce)
{
    struct Case
    {
        const char* what;
        const char* tagBefore;
    };
    // The second case starts with the marker's own tag, so setting it must leave the object as it
    // was.
    const Case cases[] = {{"untagged", "Untagged"}, {"already the marker's", UIInteractionTexts::kSnapshotMarkerTag}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GO go = MakeObject("marker");
        go->set_tag(S(c.tagBefore));
        rt::Ref<UISnapshotMarker> marker = AddScript<UISnapshotMarker>(go);
        EXPECT_EQ(U(go->get_tag()), c.tagBefore) << "nothing before Start";
        // The tag is set in Start, which the first frame runs; adding the component alone has left
        // the old tag in place.
        Frame();
        EXPECT_EQ(U(go->get_tag()), UIInteractionTexts::kSnapshotMarkerTag);
        EXPECT_EQ(marker->orthoSize, 30.0f);
    }
}
} // namespace
} // namespace toolkit_test
