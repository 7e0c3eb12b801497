// Clip events: the order and wrapping of the firing in loop and ping-pong modes, callbacks that
// re-time or stop their state, the parameters a method may take, and invalid wrap modes.

#include "Runtime/EngineAPI/AnimationApi.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <string>
#include <vector>

namespace EventFixtures
{
// Records every event it receives; some methods act on the playing state.
class EventRecorder : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(EventRecorder, OlvexEngine::ScriptBehaviour)
public:
    void Mark(float value) { Calls().push_back("Mark " + std::to_string(value)); }
    void Jump()
    {
        Calls().push_back("Jump");
        if (s_State != nullptr)
            s_State->SetTime(0.1f);
    }
    void Halt()
    {
        Calls().push_back("Halt");
        if (s_State != nullptr)
            s_State->SetSpeed(0.0f);
    }
    void TakeInt(int32_t value) { Calls().push_back("TakeInt " + std::to_string(value)); }
    void TakeDouble(double) { Calls().push_back("TakeDouble"); }
    void TakeTwo(int32_t, int32_t) { Calls().push_back("TakeTwo"); }
    void TakeText(rt::Ref<rt::String> text) { Calls().push_back("TakeText " + rt::StringToUtf8(text.get())); }
    void TakeEvent(rt::Ref<OlvexEngine::AnimationEvent> event)
    {
        Calls().push_back("TakeEvent " + rt::StringToUtf8(event->m_FunctionName.get()) + " source " +
                          std::to_string(event->m_Source) + " int " + std::to_string(event->m_IntParameter) +
                          (event->m_StateSender.get() != nullptr ? " with state" : " without state"));
    }

    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static inline ::AnimationState* s_State = nullptr;
};
} // namespace EventFixtures

using namespace EventFixtures;
OLX_REGISTER(EventRecorder, "", "Assembly - Game.dll")
{
    c.method("Mark", &EventRecorder::Mark);
    c.method("Jump", &EventRecorder::Jump);
    c.method("Halt", &EventRecorder::Halt);
    c.method("TakeInt", &EventRecorder::TakeInt);
    c.method("TakeDouble", &EventRecorder::TakeDouble);
    c.method("TakeTwo", &EventRecorder::TakeTwo);
    c.method("TakeText", &EventRecorder::TakeText);
    c.method("TakeEvent", &EventRecorder::TakeEvent);
}

namespace
{
AnimationEvent EventAt(float time, const char* function, float floatParameter = 0.0f, int intParameter = 0)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    event.floatParameter = floatParameter;
    event.intParameter = intParameter;
    return event;
}

class AnimationEvents : public AnimationFixture
{
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        EventRecorder::Calls().clear();
        EventRecorder::s_State = nullptr;
    }
    void TearDown() override
    {
        EventRecorder::s_State = nullptr;
        AnimationFixture::TearDown();
    }
    // A playing state of a clip over [0, length] with the given events and wrap mode, on an
    // object with a recorder; the time is set to `start` and the global clock is at 0.
    AnimationState* Playing(int wrapMode, std::initializer_list<AnimationEvent> events, float start,
                            float length = 1.0f)
    {
        GameObject& go = Make("events");
        AddScript(go, EventRecorder::StaticClass());
        AnimationClip* clip = NewClip("clip", wrapMode);
        clip->AddFloatCurve("", "m_Nothing", kClassID_Transform, Line(0.0f, 0.0f, length, 1.0f));
        for (const AnimationEvent& event : events)
            clip->AddEvent(event);
        animation = AddAnimation(go, {clip});
        animation->Play("clip", kStopSameLayer);
        AnimationState* state = animation->GetState("clip");
        state->SetTime(start);
        EventRecorder::s_State = state;
        return state;
    }
    std::vector<std::string> Calls() const { return EventRecorder::Calls(); }
    Animation* animation = nullptr;
};

TEST_F(AnimationEvents, ALoopStepPastTheEndFiresToTheEndThenFromTheStart)
{
    AnimationState* state = Playing(kWrapLoop, {EventAt(0.0f, "Mark", 0.0f), EventAt(0.9f, "Mark", 0.9f)}, 0.85f);
    animation->AdvanceAndSample(0.2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.900000", "Mark 0.000000"}));
    EXPECT_NEAR(state->GetSampleTime(), 0.05f, 1e-5f);
    EXPECT_TRUE(state->IsEnabled());

    // Several whole cycles in one step: each event at most twice.
    EventRecorder::Calls().clear();
    animation->AdvanceAndSample(3.5);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.900000", "Mark 0.000000"}));
}

TEST_F(AnimationEvents, APingPongTurnAtTheEndFiresTheEndEventOnce)
{
    AnimationState* state = Playing(kWrapPingPong, {EventAt(0.5f, "Mark", 0.5f), EventAt(1.0f, "Mark", 1.0f)}, 0.9f);
    animation->AdvanceAndSample(0.2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 1.000000"}));
    EXPECT_NEAR(state->GetSampleTime(), 0.9f, 1e-5f);
    // On the way back the event at 0.5 comes next.
    EventRecorder::Calls().clear();
    animation->AdvanceAndSample(0.6);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.500000"}));
}

TEST_F(AnimationEvents, AnEventAtTheEndOfAOnceClipFiresInTheStepThatStopsIt)
{
    AnimationState* state = Playing(kWrapOnce, {EventAt(1.0f, "Mark", 1.0f)}, 0.8f);
    animation->AdvanceAndSample(0.5);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 1.000000"}));
    EXPECT_FALSE(state->IsEnabled());
}

TEST_F(AnimationEvents, ACallbackThatSetsTheTimeEndsTheStepsFiring)
{
    AnimationState* state =
        Playing(kWrapDefault, {EventAt(0.3f, "Jump"), EventAt(0.6f, "Mark", 0.6f)}, 0.0f, 2.0f);
    animation->AdvanceAndSample(1.0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Jump"}));
    EXPECT_NEAR(state->GetTime(), 0.1, 1e-6) << "the callback's time is kept";
    EXPECT_NEAR(state->GetSampleTime(), 0.1f, 1e-6f);
    // The next step searches from the new time.
    EventRecorder::Calls().clear();
    animation->AdvanceAndSample(1.4);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Jump"}));
}

TEST_F(AnimationEvents, ACallbackThatStopsTheSpeedParksTheCursorUntilTheSpeedReturns)
{
    AnimationState* state = Playing(kWrapDefault,
                                    {EventAt(0.2f, "Mark", 0.2f), EventAt(0.4f, "Halt"), EventAt(0.6f, "Mark", 0.6f)},
                                    0.0f, 2.0f);
    animation->AdvanceAndSample(1.0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.200000", "Halt"}));
    EXPECT_EQ(state->CursorState(), kCursorParked);
    EXPECT_NEAR(state->GetSampleTime(), 0.4f, 1e-6f);
    animation->AdvanceAndSample(2.0);
    EXPECT_EQ(Calls().size(), 2u) << "speed 0: no time passes";

    // Backward from the halt: the neighbouring event behind it fires.
    EventRecorder::Calls().clear();
    state->SetSpeed(-1.0f);
    EXPECT_EQ(state->CursorState(), 0);
    animation->AdvanceAndSample(2.3);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.200000"}));
}

TEST_F(AnimationEvents, MethodsReceiveTheParameterTheirSignatureAsksForOrTheErrorMessage)
{
    AnimationEvent text = EventAt(0.1f, "TakeText");
    text.data = "hello";
    Playing(kWrapDefault,
            {text, EventAt(0.2f, "TakeInt", 0.0f, 7), EventAt(0.3f, "TakeDouble"), EventAt(0.4f, "TakeTwo"),
             EventAt(0.5f, "TakeEvent", 0.0f, 9), EventAt(0.6f, "Nobody")},
            0.0f, 2.0f);
    EntryLog log;
    animation->AdvanceAndSample(1.0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TakeText hello", "TakeInt 7", "TakeEvent TakeEvent source 1 int 9 with state"}));
    const std::string tail = ".\nThe function must have either 0 or 1 parameters and the parameter can only be: string, "
                             "float, int, enum, Object and AnimationEvent.";
    EXPECT_EQ(log.Count("Failed to call AnimationEvent TakeDouble of class EventRecorder" + tail), 1);
    EXPECT_EQ(log.Count("Failed to call AnimationEvent TakeTwo of class EventRecorder" + tail), 1);
    EXPECT_EQ(log.Count("Failed to call AnimationEvent"), 2) << "a method nobody has is skipped silently";
}

TEST_F(AnimationEvents, AnInactiveObjectGetsNoEventsButTheCursorMovesOn)
{
    AnimationState* state = Playing(kWrapDefault, {EventAt(0.2f, "Mark", 0.2f), EventAt(0.6f, "Mark", 0.6f)}, 0.0f, 2.0f);
    GameObject* go = animation->GetGameObjectPtr();
    AnimationEvent& first = state->GetClip()->Events()[0];
    EXPECT_TRUE(DispatchAnimationEvent(first, *animation, state, nullptr, nullptr));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.200000"}));
    EXPECT_EQ(first.stateSender, nullptr) << "the links last only for the delivery";

    EventRecorder::Calls().clear();
    go->SetActive(false);
    EXPECT_FALSE(DispatchAnimationEvent(first, *animation, state, nullptr, nullptr));
    // Deactivation stopped the state: a step fires nothing.
    animation->AdvanceAndSample(1.0);
    EXPECT_TRUE(Calls().empty());
    go->SetActive(true);
    animation->Play("clip", kStopSameLayer);
    state->SetTime(0.5f);
    animation->AdvanceAndSample(1.5);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.600000"}));
}

TEST_F(AnimationEvents, AnInvalidWrapModeReportsAtEveryStepAndFiresNothing)
{
    AnimationState* state = Playing(3, {EventAt(0.2f, "Mark", 0.2f)}, 0.0f);
    EntryLog log;
    animation->AdvanceAndSample(0.5);
    animation->AdvanceAndSample(0.75);
    EXPECT_EQ(log.Count("Unknown wrapMode"), 2);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NEAR(state->GetSampleTime(), 0.75f, 1e-6f) << "the time runs freely";
}
} // namespace
