// State-machine behaviours, through scripts of the test assembly: the message ids and their
// methods, unknown ids, copies of behaviours not shared between animators, a behaviour that
// raises, and one that removes the controller's memory in the middle of an evaluation.

#include "Platform/Ravlet/Exception.h"
#include "Runtime/Animation/Movanto/AnimatorControllerPlayable.h"
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/StateMachineTestSupport.h"

#include <string>
#include <vector>

namespace BehaviourScripts
{
// One journal for the whole process, created on first use. Entries outlive a test, so SetUp
// empties it, and tests that send several messages clear it in between.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}
AnimatorControllerPlayable* g_Unbind = nullptr; // what Remover takes the controller from

using OlvexEngine::AnimatorStateInfo;

// Writes one line for each method called, with the arguments the tests care about. Comparing the
// journal then checks which methods ran, in which order and with what.
class Recorder : public TestEngine::StateMachineBehaviour
{
    OLX_CLASS(Recorder, TestEngine::StateMachineBehaviour)
public:
    void OnStateEnter(rt::Ref<rt::Object> animator, AnimatorStateInfo& info, int32_t layer)
    {
        Journal().push_back("enter " + std::to_string(info.m_Name) + " layer " + std::to_string(layer) +
                            (animator ? " with animator" : ""));
    }
    void OnStateExit(rt::Ref<rt::Object>, AnimatorStateInfo& info, int32_t) { Journal().push_back("exit " + std::to_string(info.m_Name)); }
    // One parameter more: the controller playable's object follows.
    void OnStateUpdate(rt::Ref<rt::Object>, AnimatorStateInfo& info, int32_t, rt::Ref<rt::Object> controller)
    {
        Journal().push_back("update " + std::to_string(info.m_Name) + (controller ? " with controller" : ""));
    }
    // For an entry selector the number is its full path, so the selector built in SetUp gives
    // "machine enter 77".
    void OnStateMachineEnter(rt::Ref<rt::Object>, int32_t machine) { Journal().push_back("machine enter " + std::to_string(machine)); }
};
// Adds no methods: the messages find those of Recorder through the base class. What differs is the
// attribute in its registration, which makes playables use the asset itself and not a copy.
class Shared : public Recorder
{
    OLX_CLASS(Shared, Recorder)
};
class Raiser : public TestEngine::StateMachineBehaviour
{
    OLX_CLASS(Raiser, TestEngine::StateMachineBehaviour)
public:
    void OnStateEnter(rt::Ref<rt::Object>, AnimatorStateInfo&, int32_t)
    {
        // Written before the exception, so the journal shows that the behaviour was reached and
        // that the next one ran after it.
        Journal().push_back("raise");
        rt::ThrowFormat(rt::ClassOf<sys::Exception>(), "the behaviour failed");
    }
};
// Listens to the state machine's entry because that message is sent while a transition is being
// evaluated, so the memory disappears under the running evaluation.
class Remover : public TestEngine::StateMachineBehaviour
{
    OLX_CLASS(Remover, TestEngine::StateMachineBehaviour)
public:
    void OnStateMachineEnter(rt::Ref<rt::Object>, int32_t)
    {
        Journal().push_back("remove");
        // There is no null check: a test listing a Remover has to set g_Unbind before the frame is
        // prepared.
        g_Unbind->SetController(nullptr);
    }
};
} // namespace BehaviourScripts

using namespace BehaviourScripts;
// The names given here are what a message looks for. OnStateMove is left out, and the kStateMove
// case of the first test relies on that.
OLX_REGISTER(Recorder, "Behaviours", "Assembly - Game.dll")
{
    c.method("OnStateEnter", &Recorder::OnStateEnter);
    c.method("OnStateExit", &Recorder::OnStateExit);
    c.method("OnStateUpdate", &Recorder::OnStateUpdate);
    c.method("OnStateMachineEnter", &Recorder::OnStateMachineEnter);
}
OLX_REGISTER(Shared, "Behaviours", "Assembly - Game.dll")
{
    c.attr<TestEngine::SharedBetweenAnimatorsAttribute>();
}
OLX_REGISTER(Raiser, "Behaviours", "Assembly - Game.dll")
{
    c.method("OnStateEnter", &Raiser::OnStateEnter);
}
OLX_REGISTER(Remover, "Behaviours", "Assembly - Game.dll")
{
    c.method("OnStateMachineEnter", &Remover::OnStateMachineEnter);
}

namespace behaviour_message_tests
{
using namespace movanto;

constexpr uint32_t kFlag = 501;

// One layer: A (10) -> entry selector (full path 77) -> B (20) on the flag, duration 0.
class BehaviourMessages : public AnimatorControllerFixture
{
protected:
    GameObject* owner = nullptr;
    // Kept apart from the controller's own list, which a test may clear, so that TearDown still
    // finds each asset that List created.
    std::vector<InstanceID> behaviours;

    void SetUp() override
    {
        AnimationFixture::SetUp();
        Journal().clear();
        ConstantArena::TransitionSpec go;
        // Destinations from kSelectorStateBase on mean selectors, so this one is selector 0 and
        // not a state. The selector's single entry has no condition and leads to state 1, which is
        // B.
        go.destination = kSelectorStateBase;
        go.conditions = {arena.Condition(kConditionIf, kFlag)};
        StateMachineConstant* machine = arena.Machine({arena.State(10, {OneClip(0)}, {arena.Transition(go)}), arena.State(20, {OneClip(1)})},
                                                      1, {}, {arena.Selector(true, 77, {{1, {}}})});
        Build({{kFlag, 0, kBoolType, 0}}, {NewLayer(0, 0, 1.0f)}, {machine}, 815);
        playable->SetController(&controller);
        owner = &Make("animator");
    }
    void TearDown() override
    {
        // First the copies held by the playable, then the assets they were made from, and last the
        // fixture that owns the playable.
        playable->DestroyStateMachineBehaviours();
        DestroyLoadedObjects(behaviours);
        AnimatorControllerFixture::TearDown();
    }
    // A behaviour asset of the class, listed by the controller; its index in the list.
    int32_t List(ScriptClass klass)
    {
        rt::Object* created = CreateScriptableObjectFromType(ScriptApi::ClassTypeObject(klass));
        auto* behaviour = static_cast<ScriptBehaviour*>(ScriptApi::GetCachedPtr(created));
        EXPECT_NE(behaviour, nullptr);
        behaviours.push_back(behaviour->GetInstanceID());
        // CreateStateMachineBehaviours builds the playable's list from this one in the same order,
        // so the returned index fits both. Call List before it, or the new behaviour will be
        // absent from the playable.
        controller.Behaviours().push_back(behaviour->GetInstanceID());
        return static_cast<int32_t>(controller.Behaviours().size()) - 1;
    }
    void Register(uint32_t id, std::vector<int32_t> indices)
    {
        // The range belongs to layer 0, and its behaviours run in the order of the indices. For a
        // state the id is the full path, 2000 plus the name in StateInfoOf; for a selector it is
        // the selector's path.
        controller.AddBehaviourRange(id, 0, indices.data(), static_cast<uint32_t>(indices.size()));
    }
    AnimationStateInfo StateInfoOf(uint32_t nameID)
    {
        // The third value is the full path by which listeners are found: name 10 gives 2010, the
        // id the tests register.
        return AnimationStateInfo{nameID, 0, 2000 + nameID, 0.5f, 1.0f, 1.0f, 1.0f, 0, 0};
    }
};

TEST_F(BehaviourMessages, MessageIdsCallTheirMethodsAndUnknownIdsWarn)
{
    const int32_t recorder = List(Recorder::StaticClass());
    Register(2010, {recorder});
    playable->CreateStateMachineBehaviours(owner);
    struct Case
    {
        int32_t message;
        const char* journal; // null: nothing runs
        bool result;
    };
    const Case cases[] = {
        {kStateEnter, "enter 10 layer 0 with animator", true},
        {kStateExit, "exit 10", true},
        {kStateUpdate, "update 10", true},
        {3, nullptr, false},
        {kStateMove, nullptr, false}, // the script has no such method
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "message " << c.message);
        Journal().clear();
        EntryLog log;
        // The result tells whether a behaviour handled the message, so it is false both for an
        // unknown id and for a method the script lacks.
        EXPECT_EQ(SendStateMessage(playable->Sender(), StateInfoOf(10), 0, c.message), c.result);
        EXPECT_EQ(Journal(), c.journal != nullptr ? std::vector<std::string>{c.journal} : std::vector<std::string>{});
        // Only the unknown id is logged. A missing method is normal and must stay silent.
        EXPECT_EQ(log.Count("Unknow Message ID: 3"), c.message == 3 ? 1 : 0);
    }
    // Another state, another layer: nobody listens.
    Journal().clear();
    // Name 11 becomes path 2011, which has no range. The next line uses a registered path, but on
    // layer 1.
    EXPECT_FALSE(SendStateMessage(playable->Sender(), StateInfoOf(11), 0, kStateEnter));
    EXPECT_FALSE(SendStateMessage(playable->Sender(), StateInfoOf(10), 1, kStateEnter));
    EXPECT_TRUE(Journal().empty());
}

TEST_F(BehaviourMessages, UnsharedBehavioursAreCopiedPerPlayable)
{
    const int32_t recorder = List(Recorder::StaticClass());
    const int32_t shared = List(Shared::StaticClass());
    playable->CreateStateMachineBehaviours(owner);
    const dynamic_array<int32_t>& listed = playable->GetStateMachineBehaviours();
    // Fatal on purpose, since the lines below index into the list.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[static_cast<size_t>(shared)], controller.Behaviours()[static_cast<size_t>(shared)]) << "shared: the asset itself";
    const InstanceID copyID = listed[static_cast<size_t>(recorder)];
    ASSERT_NE(copyID, controller.Behaviours()[static_cast<size_t>(recorder)]);
    Object* copy = FindLoadedObject(copyID);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetHideFlags(), 61);
    const std::string name = static_cast<ScriptBehaviour*>(copy)->Name();
    EXPECT_NE(name.find("(Clone)"), std::string::npos) << name;
    // Messages reach the copy, and destroying the behaviours removes only the copy.
    Register(2010, {recorder});
    EXPECT_TRUE(SendStateMessage(playable->Sender(), StateInfoOf(10), 0, kStateExit));
    playable->DestroyStateMachineBehaviours();
    EXPECT_EQ(FindLoadedObject(copyID), nullptr);
    // The shared entry in the playable's list is the controller's asset, so destroying the
    // playable's behaviours must leave it loaded for others.
    EXPECT_NE(FindLoadedObject(controller.Behaviours()[static_cast<size_t>(shared)]), nullptr);
    EXPECT_FALSE(playable->HasStateMachineBehaviours());
}

TEST_F(BehaviourMessages, ABehaviourThatRaisesIsLoggedAndTheRestRun)
{
    const int32_t raiser = List(Raiser::StaticClass());
    const int32_t recorder = List(Shared::StaticClass());
    Register(2010, {raiser, recorder});
    playable->CreateStateMachineBehaviours(owner);
    EntryLog log;
    // Still true: one behaviour raising does not make the message count as unhandled.
    EXPECT_TRUE(SendStateMessage(playable->Sender(), StateInfoOf(10), 0, kStateEnter));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"raise", "enter 10 layer 0 with animator"}));
    ASSERT_EQ(log.Count("the behaviour failed"), 1);
    for (const LoggedEntry& entry : log.entries)
        if (entry.message.find("the behaviour failed") != std::string::npos)
        {
            // Raiser is not shared, so the entry must name the playable's copy, the object that
            // actually ran, and not the asset in the controller's list.
            EXPECT_EQ(entry.instanceId, playable->GetStateMachineBehaviours()[static_cast<size_t>(raiser)]);
        }
}

TEST_F(BehaviourMessages, ABehaviourThatRemovesTheMemoryAbortsTheEvaluation)
{
    const int32_t recorder = List(Shared::StaticClass());
    const int32_t remover = List(Remover::StaticClass());
    // The remover comes first, so the recorder after it would write to the journal if the sending
    // went on.
    Register(77, {remover, recorder});
    playable->CreateStateMachineBehaviours(owner);
    g_Unbind = playable;
    ASSERT_EQ(playable->SetBool(kFlag, true), kParameterDone);
    PlayableFrameData frame;
    frame.time = 0.1;
    // The transition has no duration, so this one frame leaves A, passes the selector and sends
    // its message, and the controller is removed before B is settled.
    playable->PrepareFrame(frame);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"remove"})) << "the behaviours after it do not run";
    EXPECT_FALSE(playable->IsReady());
    StateMachineInput input{};
    // The abort is found through the playable's sender, so even a new input that has evaluated
    // nothing reports it.
    input.m_Sender = &playable->Sender();
    EXPECT_TRUE(IsEvaluationAborted(input));

    // Bound again, the same selector just sends its message.
    g_Unbind = nullptr;
    controller.Behaviours().clear();
    // Takes index 0 in the emptied list. No new range is added: the one for path 77 still names
    // indices 1 and 0, and only 0 exists now, which gives the single journal entry expected below.
    List(Shared::StaticClass());
    playable->DestroyStateMachineBehaviours();
    playable->SetController(&controller);
    playable->CreateStateMachineBehaviours(owner);
    Journal().clear();
    // The flag was lost with the old memory and has to be set again.
    ASSERT_EQ(playable->SetBool(kFlag, true), kParameterDone);
    playable->PrepareFrame(frame);
    frame.previousTime = 0.1;
    frame.time = 0.2;
    // A second frame without a second entry in the journal: the selector reports its entry once,
    // when it is passed.
    playable->PrepareFrame(frame);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"machine enter 77"}));
    AnimationStateInfo state{};
    ASSERT_TRUE(playable->GetStateInfo(0, 0, &state));
    EXPECT_EQ(state.nameID, 20u);
}
} // namespace behaviour_message_tests
