// Clip events: the order and wrapping of the firing in loop and ping-pong modes, callbacks that
// re-time or stop their state, the parameters a method may take, and invalid wrap modes.

#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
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
    // std::to_string prints a float with six decimals, which is why the expected entries read like
    // "Mark 0.900000".
    void Mark(float value) { Calls().push_back("Mark " + std::to_string(value)); }
    // Moves the state back to 0.1 while the step that fired the event is still running. The entry
    // is recorded first, so the call shows up whatever the time change does to that step.
    void Jump()
    {
        Calls().push_back("Jump");
        if (s_State != nullptr)
            s_State->SetTime(0.1f);
    }
    // Sets the speed to 0 from inside the step, which has to stop there and not run on to its
    // planned end.
    void Halt()
    {
        Calls().push_back("Halt");
        if (s_State != nullptr)
            s_State->SetSpeed(0.0f);
    }
    void TakeInt(int32_t value) { Calls().push_back("TakeInt " + std::to_string(value)); }
    // A double is not among the accepted parameter types, so an entry from this method would mean
    // that an unsupported signature was called. The same goes for the two-parameter method below.
    void TakeDouble(double) { Calls().push_back("TakeDouble"); }
    void TakeTwo(int32_t, int32_t) { Calls().push_back("TakeTwo"); }
    void TakeText(rt::Ref<rt::String> text) { Calls().push_back("TakeText " + rt::StringToUtf8(text.get())); }
    // Writes out the fields of the delivered event object, including whether the sending state is
    // set, so that one string comparison checks them all.
    void TakeEvent(rt::Ref<OlvexEngine::AnimationEvent> event)
    {
        Calls().push_back("TakeEvent " + rt::StringToUtf8(event->m_FunctionName.get()) + " source " +
                          std::to_string(event->m_Source) + " int " + std::to_string(event->m_IntParameter) +
                          (event->m_StateSender.get() != nullptr ? " with state" : " without state"));
    }

    // One list is shared by all recorders and by the destroyer, so the entries show the firing
    // order across objects. It lives as long as the process and has to be cleared before each use.
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    // Not owned. The Playing helper sets it, and SetUp and TearDown reset it. The methods test it
    // for null because the tests that destroy objects do not set it.
    static inline ::AnimationState* s_State = nullptr;
};

// Event methods that destroy objects while the step that fired them runs; the victim is set per
// test, and each call is recorded before it acts.
class EventDestroyer : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(EventDestroyer, OlvexEngine::ScriptBehaviour)
public:
    // Records before destroying, because the victim can be the very object this script sits on.
    // After the destroy call the method touches no member.
    void DestroyNow()
    {
        EventRecorder::Calls().push_back("DestroyNow");
        OlvexEngine::Object::DestroyImmediate(Victim());
    }
    void DestroyLater()
    {
        EventRecorder::Calls().push_back("DestroyLater");
        OlvexEngine::Object::Destroy(Victim());
    }
    // Looks the victim up by its ID at the moment of the call, so no pointer to the native object
    // is held between setting up the test and firing the event.
    static rt::Ref<OlvexEngine::Object> Victim()
    {
        return rt::Ref<OlvexEngine::Object>(rt::CastObject<OlvexEngine::Object>(ManagedWrapperOfInstanceID(s_Victim)));
    }
    // Can only be set after the objects are built, as the ID comes from them. It is reset to 0
    // before each test.
    static inline InstanceID s_Victim = 0;
};
} // namespace EventFixtures

using namespace EventFixtures;
OLX_REGISTER(EventRecorder, "", "Assembly - Game.dll")
{
    c.method("Mark", &EventRecorder::Mark);
    c.method("Jump", &EventRecorder::Jump);
    c.method("Halt", &EventRecorder::Halt);
    c.method("TakeInt", &EventRecorder::TakeInt);
    // This method and the next are registered although events cannot call them. A registered
    // method with the wrong signature gives the error message, while an unknown name is passed
    // over silently.
    c.method("TakeDouble", &EventRecorder::TakeDouble);
    c.method("TakeTwo", &EventRecorder::TakeTwo);
    c.method("TakeText", &EventRecorder::TakeText);
    c.method("TakeEvent", &EventRecorder::TakeEvent);
}
OLX_REGISTER(EventDestroyer, "", "Assembly - Game.dll")
{
    c.method("DestroyNow", &EventDestroyer::DestroyNow);
    c.method("DestroyLater", &EventDestroyer::DestroyLater);
}

namespace
{
// Fields not listed here, such as the text in `data`, keep their defaults, and a test that needs
// them sets them on the result.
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
    // The call list and the state pointer are static and would otherwise carry over from the test
    // before.
    void SetUp() override
    {
        AnimationFixture::SetUp();
        EventRecorder::Calls().clear();
        EventRecorder::s_State = nullptr;
    }
    void TearDown() override
    {
        // The pointer is dropped before the base class tears down, so it does not outlast the
        // state it points to.
        EventRecorder::s_State = nullptr;
        AnimationFixture::TearDown();
    }
    // A playing state of a clip over [0, length] with the given events and wrap mode, on an
    // object with a recorder; the time is set to `start` and the global clock is at 0.
    AnimationState* Playing(int wrapMode, std::initializer_list<AnimationEvent> events, float start,
                            float length = 1.0f)
    {
        GameObject& go = Make("events");
        // Events are delivered to scripts on the animated object, so the recorder has to be on the
        // same object as the component.
        AddScript(go, EventRecorder::StaticClass());
        AnimationClip* clip = NewClip("clip", wrapMode);
        // The curve names a property that is not meant to move anything; it is there to give the
        // clip its length, so that wrapping has an end to work with.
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
    // The step runs from 0.85 to 1.05, which wraps to 0.05. It fires from 0.85 up to the end,
    // giving the event at 0.9, and then from 0 up to 0.05, giving the event at 0.
    AnimationState* state = Playing(kWrapLoop, {EventAt(0.0f, "Mark", 0.0f), EventAt(0.9f, "Mark", 0.9f)}, 0.85f);
    animation->AdvanceAndSample(0.2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.900000", "Mark 0.000000"}));
    EXPECT_NEAR(state->GetSampleTime(), 0.05f, 1e-5f);
    EXPECT_TRUE(state->IsEnabled());

    // Several whole cycles in one step: each event at most twice.
    EventRecorder::Calls().clear();
    // The clock goes from 0.2 to 3.5, so the state moves 3.3 seconds from 0.05 to 3.35. The event
    // at 0.9 is passed three times but fires once, in the run to the end, and the event at 0 fires
    // once in the run from the start.
    animation->AdvanceAndSample(3.5);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.900000", "Mark 0.000000"}));
}

TEST_F(AnimationEvents, APingPongTurnAtTheEndFiresTheEndEventOnce)
{
    AnimationState* state = Playing(kWrapPingPong, {EventAt(0.5f, "Mark", 0.5f), EventAt(1.0f, "Mark", 1.0f)}, 0.9f);
    // The time reaches 1.1, which is mirrored to 0.9. The end is touched from both directions in
    // this step, yet its event must fire only once.
    animation->AdvanceAndSample(0.2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 1.000000"}));
    EXPECT_NEAR(state->GetSampleTime(), 0.9f, 1e-5f);
    // On the way back the event at 0.5 comes next.
    EventRecorder::Calls().clear();
    // At clock 0.6 the time is 0.9 + 0.6 = 1.5, mirrored to about 0.5. The cursor is moving
    // backward, so the event at 0.5 is the next one it meets.
    animation->AdvanceAndSample(0.6);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.500000"}));
}

TEST_F(AnimationEvents, AnEventAtTheEndOfAOnceClipFiresInTheStepThatStopsIt)
{
    AnimationState* state = Playing(kWrapOnce, {EventAt(1.0f, "Mark", 1.0f)}, 0.8f);
    // The step would end at 1.3, past the one-second clip. The event at the very end still has to
    // fire before the state is disabled, or it would be lost.
    animation->AdvanceAndSample(0.5);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 1.000000"}));
    EXPECT_FALSE(state->IsEnabled());
}

TEST_F(AnimationEvents, ACallbackThatSetsTheTimeEndsTheStepsFiring)
{
    AnimationState* state =
        Playing(kWrapDefault, {EventAt(0.3f, "Jump"), EventAt(0.6f, "Mark", 0.6f)}, 0.0f, 2.0f);
    // The step was to go from 0 to 1.0, which covers both events. The jump at 0.3 sets the time to
    // 0.1 and drops the rest of the step, so the mark at 0.6 stays silent and 1.0 is not written
    // over the new time.
    animation->AdvanceAndSample(1.0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Jump"}));
    EXPECT_NEAR(state->GetTime(), 0.1, 1e-6) << "the callback's time is kept";
    EXPECT_NEAR(state->GetSampleTime(), 0.1f, 1e-6f);
    // The next step searches from the new time.
    EventRecorder::Calls().clear();
    // The clock advances by 0.4, taking the state from 0.1 to 0.5. That crosses 0.3 again but does
    // not reach 0.6, so only the jump fires.
    animation->AdvanceAndSample(1.4);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Jump"}));
}

TEST_F(AnimationEvents, ACallbackThatStopsTheSpeedParksTheCursorUntilTheSpeedReturns)
{
    AnimationState* state = Playing(kWrapDefault,
                                    {EventAt(0.2f, "Mark", 0.2f), EventAt(0.4f, "Halt"), EventAt(0.6f, "Mark", 0.6f)},
                                    0.0f, 2.0f);
    // The halt at 0.4 cuts the step short. The state rests at the event's own time and not at 1.0,
    // and the mark at 0.6 is not reached.
    animation->AdvanceAndSample(1.0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.200000", "Halt"}));
    EXPECT_EQ(state->CursorState(), kCursorParked);
    EXPECT_NEAR(state->GetSampleTime(), 0.4f, 1e-6f);
    animation->AdvanceAndSample(2.0);
    EXPECT_EQ(Calls().size(), 2u) << "speed 0: no time passes";

    // Backward from the halt: the neighbouring event behind it fires.
    EventRecorder::Calls().clear();
    state->SetSpeed(-1.0f);
    // Giving the state a speed again releases the parked cursor at once, before the next step.
    EXPECT_EQ(state->CursorState(), 0);
    // The update at 2.0 used up the halted time, so only 0.3 seconds pass here. At speed -1 the
    // state goes from 0.4 to 0.1 and crosses 0.2, and the halt it is leaving does not fire again.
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
    // Opened only after the set-up, so it counts just what the step logs.
    EntryLog log;
    animation->AdvanceAndSample(1.0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TakeText hello", "TakeInt 7", "TakeEvent TakeEvent source 1 int 9 with state"}));
    const std::string tail = ".\nThe function must have either 0 or 1 parameters and the parameter can only be: string, "
                             "float, int, enum, Object and AnimationEvent.";
    EXPECT_EQ(log.Count("Failed to call AnimationEvent TakeDouble of class EventRecorder" + tail), 1);
    EXPECT_EQ(log.Count("Failed to call AnimationEvent TakeTwo of class EventRecorder" + tail), 1);
    // The shorter text matches both errors above, so a total of 2 shows that the event "Nobody"
    // added no third one.
    EXPECT_EQ(log.Count("Failed to call AnimationEvent"), 2) << "a method nobody has is skipped silently";
}

TEST_F(AnimationEvents, AnInactiveObjectGetsNoEventsButTheCursorMovesOn)
{
    AnimationState* state = Playing(kWrapDefault, {EventAt(0.2f, "Mark", 0.2f), EventAt(0.6f, "Mark", 0.6f)}, 0.0f, 2.0f);
    GameObject* go = animation->GetGameObjectPtr();
    // A reference to the clip's own event and not a copy, so the check on its sender below sees
    // what the delivery left behind.
    AnimationEvent& first = state->GetClip()->Events()[0];
    EXPECT_TRUE(DispatchAnimationEvent(first, *animation, state, nullptr, nullptr));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.200000"}));
    EXPECT_EQ(first.stateSender, nullptr) << "the links last only for the delivery";

    EventRecorder::Calls().clear();
    go->SetActive(false);
    // Called directly, the dispatch itself refuses an inactive object and returns false. This is
    // separate from the stopped state, which the next step covers.
    EXPECT_FALSE(DispatchAnimationEvent(first, *animation, state, nullptr, nullptr));
    // Deactivation stopped the state: a step fires nothing.
    animation->AdvanceAndSample(1.0);
    EXPECT_TRUE(Calls().empty());
    go->SetActive(true);
    animation->Play("clip", kStopSameLayer);
    // Restarting at 0.5 puts the event at 0.2 behind the cursor, so the step forward meets only
    // the one at 0.6.
    state->SetTime(0.5f);
    animation->AdvanceAndSample(1.5);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mark 0.600000"}));
}

TEST_F(AnimationEvents, AnInvalidWrapModeReportsAtEveryStepAndFiresNothing)
{
    AnimationState* state = Playing(3, {EventAt(0.2f, "Mark", 0.2f)}, 0.0f);
    EntryLog log;
    // The first step would cross the event at 0.2 in a valid mode. Here each of the two steps logs
    // its own message, and the sample time simply follows the clock to 0.5 and then 0.75.
    animation->AdvanceAndSample(0.5);
    animation->AdvanceAndSample(0.75);
    EXPECT_EQ(log.Count("Unknown wrapMode"), 2);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NEAR(state->GetSampleTime(), 0.75f, 1e-6f) << "the time runs freely";
}

// An event method that destroys its own component or game object ends the step there: the later
// events of the clip, the other states and the sampling are skipped, and the update pass goes on
// with the other components. Run under the address sanitizer, a use of the freed state fails.
class DestroyingEvents : public AnimationEvents
{
protected:
    void SetUp() override
    {
        AnimationEvents::SetUp();
        EventDestroyer::s_Victim = 0;
    }
    // An object with two looping clips playing together: "first" fires `method` at 0.2 and a
    // mark at 0.4; "second" marks 0.3.
    Animation* Destroying(const char* name, const char* method)
    {
        GameObject& go = Make(name);
        // Both scripts are needed: the destroyer has the method that the first event names, and
        // the recorder has the one for the marks.
        AddScript(go, EventDestroyer::StaticClass());
        AddScript(go, EventRecorder::StaticClass());
        AnimationClip* first = NewClip("first", kWrapLoop);
        first->AddFloatCurve("", "m_Nothing", kClassID_Transform, Line(0.0f, 0.0f, 1.0f, 1.0f));
        first->AddEvent(EventAt(0.2f, method));
        first->AddEvent(EventAt(0.4f, "Mark", 0.4f));
        AnimationClip* second = NewClip("second", kWrapLoop);
        second->AddFloatCurve("", "m_Nothing", kClassID_Transform, Line(0.0f, 0.0f, 1.0f, 1.0f));
        second->AddEvent(EventAt(0.3f, "Mark", 0.3f));
        Animation* made = AddAnimation(go, {first, second});
        made->Play("first", kStopAll);
        // Enabled directly and not with a second Play call, because both states must run at once
        // and a Play in the stopping mode would not leave the first one running.
        made->GetState("second")->SetEnabled(true);
        made->GetState("second")->SetWeight(1.0f);
        return made;
    }
    // A plain looping clip on another object that marks 0.5.
    Animation* Bystander()
    {
        GameObject& go = Make("bystander");
        AddScript(go, EventRecorder::StaticClass());
        AnimationClip* clip = NewClip("clip", kWrapLoop);
        clip->AddFloatCurve("", "m_Nothing", kClassID_Transform, Line(0.0f, 0.0f, 1.0f, 1.0f));
        clip->AddEvent(EventAt(0.5f, "Mark", 0.5f));
        Animation* made = AddAnimation(go, {clip});
        made->Play("clip", kStopAll);
        return made;
    }
};

TEST_F(DestroyingEvents, DestroyingItsOwnComponentOrObjectNowEndsTheStepAndThePassGoesOn)
{
    struct Case
    {
        const char* victim;
        bool objectGone;
    };
    for (const Case& c : {Case{"component", false}, Case{"game object", true}})
    {
        SCOPED_TRACE(c.victim);
        EventRecorder::Calls().clear();
        Animation* doomed = Destroying("doomed", "DestroyNow");
        Animation* other = Bystander();
        // The IDs are taken before the pass, because `doomed` may dangle after it. The later
        // checks go through FindLoadedObject only.
        const InstanceID doomedID = doomed->GetInstanceID();
        const InstanceID goID = doomed->GetGameObjectPtr()->GetInstanceID();
        EventDestroyer::s_Victim = c.objectGone ? goID : doomedID;
        ASSERT_EQ(GetAnimationUpdateLists()->Count(false), 2);

        // At 0.6 the doomed component had three events due, at 0.2, 0.3 and 0.4. The one at 0.2
        // destroys it, so the other two are dropped, and the pass must reach the bystander without
        // using the removed entry.
        GetAnimationUpdateLists()->UpdateList(false, 0.6);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"DestroyNow", "Mark 0.500000"}))
            << "the doomed object's later events and its other state fire nothing; the bystander still runs";
        EXPECT_EQ(FindLoadedObject(doomedID), nullptr);
        EXPECT_EQ(FindLoadedObject(goID) == nullptr, c.objectGone);
        EXPECT_EQ(GetAnimationUpdateLists()->Count(false), 1);
        EXPECT_TRUE(other->IsInUpdateList());
        // When only the component was destroyed, its game object is still loaded and has to be
        // removed here. With the bystander removed too, the next round starts with an empty list
        // and its count of 2 holds.
        if (!c.objectGone)
            DestroyObjectImmediateChecked(FindLoadedObject(goID), 0);
        DestroyObjectImmediateChecked(other->GetGameObjectPtr(), 0);
    }
}

// The killer was added first and is updated first, so the bystander is destroyed while it still
// waits for its turn. The pass has to notice that a later entry has gone and must not advance it.
TEST_F(DestroyingEvents, DestroyingAnotherListedObjectNowTakesItOutOfThePass)
{
    Animation* killer = Destroying("killer", "DestroyNow");
    Animation* victim = Bystander();
    const InstanceID victimID = victim->GetGameObjectPtr()->GetInstanceID();
    EventDestroyer::s_Victim = victimID;

    GetAnimationUpdateLists()->UpdateList(false, 0.6);
    // The mark at 0.4 comes before the one at 0.3 because states are stepped one after another:
    // the first state's events all fire before the second state's.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DestroyNow", "Mark 0.400000", "Mark 0.300000"}))
        << "the killer's step runs whole; the destroyed bystander is not advanced";
    EXPECT_EQ(FindLoadedObject(victimID), nullptr);
    EXPECT_EQ(GetAnimationUpdateLists()->Count(false), 1);
    EXPECT_TRUE(killer->IsInUpdateList());
}

// The deferred call only marks the object for later, so all three events due by 0.6 still fire and
// the object can still be found after the step.
TEST_F(DestroyingEvents, ADeferredDestroyLetsTheStepFinish)
{
    Animation* doomed = Destroying("doomed", "DestroyLater");
    EventDestroyer::s_Victim = doomed->GetGameObjectPtr()->GetInstanceID();
    doomed->AdvanceAndSample(0.6);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DestroyLater", "Mark 0.400000", "Mark 0.300000"}));
    EXPECT_NE(FindLoadedObject(EventDestroyer::s_Victim), nullptr) << "destroyed at the end of the frame";
}
} // namespace
