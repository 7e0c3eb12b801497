// A tween's life on an engine game object: delay, steps, completion, repeats, callbacks, conflicts
// and disposal, frame by frame.
#include "Tests/Game/Tween/TweenTestSupport.h"

#include <string>
#include <vector>

namespace tween_test
{
// Receives the tweens' callback messages.
class TweenListener : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(TweenListener, OlvexEngine::ScriptBehaviour)
public:
    // Both handlers append to one shared list, so the recorded entries show the order of the
    // messages as well as their arguments.
    void Began(rt::Ref<rt::Object> value) { Heard().push_back("begin " + Text(value)); }
    void Ended(rt::Ref<rt::Object> value) { Heard().push_back("end " + Text(value)); }
    // The list is static because the engine creates the listener component and the tests have no
    // need to find it again. It outlives each test, so it must be emptied before the next one.
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
    static std::string Text(const rt::Ref<rt::Object>& value)
    {
        return value ? rt::StringToUtf8(value->ToString()) : "null";
    }
};
} // namespace tween_test

using tween_test::TweenListener;
// Callbacks are given to a tween as text, so the names registered here must match the strings
// passed under onBegin and onEnd.
OLX_REGISTER(TweenListener, "", "Assembly - Game.dll")
{
    c.method("Began", &TweenListener::Began);
    c.method("Ended", &TweenListener::Ended);
}

namespace tween_test
{
namespace
{
class LifeCycle : public TweenWorld
{
protected:
    void SetUp() override
    {
        TweenWorld::SetUp();
        // Entries left by an earlier test would otherwise be counted as messages of this one.
        TweenListener::Heard().clear();
    }
    float X(const GO& go) { return go->get_transform()->get_position().x; }
};

TEST_F(LifeCycle, AMoveStartsOnItsStartValueAndLandsExactlyOnItsEnd)
{
    GO card = MakeObject("card");
    Launch(card, Args({S("goalPosition"), B(Vector3(8, 0, 0)), S("duration"), B(1.0), S("easing"), B(EaseCurve::Linear)}),
           TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    EXPECT_EQ(HashTween::Registry()->get_Count(), 1);
    Frame(); // Start begins the run; the first step shows progress 0
    EXPECT_EQ(X(card), 0.0f);
    Frame();
    // The second frame shows progress 1/32, which is 0.25 of the 8 units. Steps of 1/32 are exact
    // in a float, so the test can ask for equality.
    EXPECT_EQ(X(card), 8.0f / 32.0f);
    Frames(31);
    EXPECT_EQ(X(card), 8.0f) << "the completion snaps to the end";
    EXPECT_EQ(HashTween::Registry()->get_Count(), 0) << "a tween without repeat disposes itself";
    // The registry entry goes with the completion itself; the component is only counted as gone
    // after one more frame.
    Frame();
    EXPECT_EQ(Count(card), 0);
}

TEST_F(LifeCycle, RestartJumpsBackWaitsItsDelayAndCallsBackOncePerRun)
{
    GO card = MakeObject("card");
    AddScript<TweenListener>(card);
    // Begin and end carry different arguments, "go" and "run", so the log shows which message
    // brought which. The delay of 0.5 s is 16 frames.
    Launch(card,
           Args({S("goalPosition"), B(Vector3(4, 0, 0)), S("duration"), B(1.0), S("startDelay"), B(0.5),
                 S("easing"), B(EaseCurve::Linear), S("repeatMode"), B(RepeatMode::Restart), S("onBegin"), S("Began"),
                 S("onBeginArgument"), S("go"), S("onEnd"), S("Ended"), S("onEndArgument"), S("run")}),
           TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    Frames(16); // the start delay
    EXPECT_EQ(TweenListener::Heard(), (std::vector<std::string>{}));
    Frames(2);
    EXPECT_EQ(TweenListener::Heard(), (std::vector<std::string>{"begin go"}));
    // This reaches frame 51, two frames past the completion, so the second run is already waiting
    // out its delay.
    Frames(33);
    ASSERT_EQ(TweenListener::Heard(), (std::vector<std::string>{"begin go", "end run"}));
    EXPECT_EQ(X(card), 0.0f) << "the restart jumps back to the start";
    // The run completed in frame 49 (16 frames of delay, then 32 steps); the next run's first
    // step (progress 0) comes 16 frames later, in frame 65.
    Frames(14);
    EXPECT_EQ(X(card), 0.0f) << "and stays there through the delay";
    // Frame 66 is the second step of the second run: 1/32 of 4 units.
    Frame();
    EXPECT_EQ(X(card), 4.0f / 32.0f);
    // The third message is the second run's begin, so each run announces itself again: two begins
    // and one end so far.
    EXPECT_EQ(TweenListener::Heard().size(), 3u);
    EXPECT_EQ(HashTween::Registry()->get_Count(), 1) << "a repeating tween never disposes itself";
}

TEST_F(LifeCycle, BackAndForthAlternatesAndNeverDisposes)
{
    GO card = MakeObject("card");
    Launch(card, Args({S("goalPosition"), B(Vector3(4, 0, 0)), S("duration"), B(0.5), S("easing"), B(EaseCurve::Linear),
                       S("repeatMode"), B(RepeatMode::BackAndForth)}),
           TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    Frames(17); // 16 steps, then the completion
    EXPECT_EQ(X(card), 4.0f);
    // With no delay the next run starts in the following frame, so each leg takes 17 frames. Start
    // and end change places every time: 0 to 4, 4 to 0, 0 to 4.
    Frames(17);
    EXPECT_EQ(X(card), 0.0f) << "the second run comes back";
    Frames(17);
    EXPECT_EQ(X(card), 4.0f);
    EXPECT_EQ(Count(card), 1);
    EXPECT_EQ(HashTween::Registry()->get_Count(), 1);
}

TEST_F(LifeCycle, ARealClockTweenAdvancesWhileTimeStands)
{
    GO scaled = MakeObject("scaled");
    GO real = MakeObject("real");
    Launch(scaled, Args({S("goalPosition"), B(Vector3(1, 0, 0)), S("easing"), B(EaseCurve::Linear)}),
           TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    Launch(real, Args({S("goalPosition"), B(Vector3(1, 0, 0)), S("easing"), B(EaseCurve::Linear), S("realClock"), B(true)}),
           TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    // Stopping the scaled clock after both launches leaves the clock choice as the only difference
    // between the two tweens.
    m_Time->SetTimeScale(0.0f);
    Frames(10);
    EXPECT_EQ(X(scaled), 0.0f);
    // Ten frames of 1/32 s, the first of them at progress 0, come to about 0.28, so 0.2 leaves
    // some slack.
    EXPECT_GT(X(real), 0.2f);
}

TEST_F(LifeCycle, ANonTextCallbackLogsAndRemovesTheComponent)
{
    GO card = MakeObject("card");
    EntryLog log;
    // A number cannot name a method to call. The mistake shows up when the run begins, not at
    // launch, which is why a frame follows.
    Launch(card, Args({S("goalPosition"), B(Vector3(1, 0, 0)), S("onBegin"), B(3)}), TweenKeys::kKindTravel,
           TweenKeys::kModeToTarget);
    Frame();
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.Count("onbegin"), 1);
    Frame();
    EXPECT_EQ(Count(card), 0);
    EXPECT_EQ(HashTween::Registry()->get_Count(), 1) << "destroyed without disposal: its record stays";
}

TEST_F(LifeCycle, ConflictingMovesLeaveOneTween)
{
    GO card = MakeObject("card");
    // The moves differ only in their end, so the end alone decides whether a new one steps aside
    // or takes over.
    auto move = [&](float x) {
        Launch(card, Args({S("goalPosition"), B(Vector3(x, 0, 0)), S("easing"), B(EaseCurve::Linear)}),
               TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    };
    move(5);
    Frames(2);
    move(5); // the same move again steps aside
    Frames(2);
    EXPECT_EQ(Count(card), 1);
    EXPECT_EQ(HashTween::Registry()->get_Count(), 1);

    move(-5); // a different end replaces the running one
    Frames(2);
    ASSERT_EQ(Count(card), 1);
    rt::Ref<HashTween> left = card->GetComponent<HashTween>();
    // A count of one cannot say which tween survived. The end at -5 proves it is the newer one.
    EXPECT_EQ(left->vectorTargets->Items()[1].x, -5.0f);
    EXPECT_EQ(HashTween::Registry()->get_Count(), 1);
}
} // namespace
} // namespace tween_test
