// The director: playing binds a tree to a new graph, time advances by mode, released graphs are
// freed at the next phase run, prepare passes notice topology changes, and batch callbacks get
// every binding of their phase in one call (one that prepares its own bindings is handed them
// when they are all the phase prepares); script playables forward their operations to their
// script methods and live from the created queue to the destroy queue.

#include "Runtime/Animation/Director.h"
#include "Runtime/Animation/Movanto/AnimationPlayables.h"
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Services/Threads/JobScheduler.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace ScriptPlayableFixtures
{
using OlvexEngine::Experimental::Director::FrameData;

// The list is a function-local static, so it outlives a test, and the fixture's SetUp does not
// clear it. A test that reads it has to clear it first.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Defines all four methods; writes down what it gets, prefixed by its tag.
class Timed : public OlvexEngine::Experimental::Director::Playable
{
    OLX_CLASS(Timed, OlvexEngine::Experimental::Director::Playable)
public:
    int32_t tag;
    void PrepareFrame(FrameData& frame)
    {
        // std::to_string writes floating point values with six decimals, so a time of 1.5 ends up
        // as "1.500000". The expected strings in the forwarding test are spelled that way.
        Calls().push_back(std::to_string(tag) + " prepare " + std::to_string(frame.m_FrameID) + " " +
                          std::to_string(frame.m_Time) + " " + std::to_string(frame.m_LastTime) + " " +
                          std::to_string(frame.m_TimeScale));
    }
    void ProcessFrame(FrameData& frame, rt::Ref<rt::Object> userData)
    {
        // User data shows up as a suffix, so a process call that lost its object gives a different
        // string from one that got it.
        Calls().push_back(std::to_string(tag) + " process " + std::to_string(frame.m_FrameID) + (userData ? " with data" : ""));
    }
    void OnSetTime(float time) { Calls().push_back(std::to_string(tag) + " time " + std::to_string(time)); }
    void OnSetPlayState(bool playing) { Calls().push_back(std::to_string(tag) + (playing ? " playing" : " paused")); }
};
// Inherits the four methods.
class TimedChild : public Timed
{
    // Its registration below adds no methods, so a "2 time" entry in the forwarding test can come
    // about only if the lookup goes up to the base class.
    OLX_CLASS(TimedChild, Timed)
};
// Only the process method: time and play state stop here.
class ProcessOnly : public OlvexEngine::Experimental::Director::Playable
{
    // Having one method is enough to get a script-method record. That makes it a gate in the
    // forwarding test: a time or play state set above it is not passed to its inputs.
    OLX_CLASS(ProcessOnly, OlvexEngine::Experimental::Director::Playable)
public:
    void ProcessFrame(FrameData&, rt::Ref<rt::Object>) { Calls().push_back("process only"); }
};
// None of the four.
class Silent : public OlvexEngine::Experimental::Director::Playable
{
    // With none of the methods it gets no record (index -1), and unlike the process-only class it
    // hands time and play state on to its inputs.
    OLX_CLASS(Silent, OlvexEngine::Experimental::Director::Playable)
};
} // namespace ScriptPlayableFixtures

using namespace ScriptPlayableFixtures;
OLX_REGISTER(Timed, "Director", "Assembly - Game.dll")
{
    c.field("tag", &Timed::tag, rt::Public);
    c.method("PrepareFrame", &Timed::PrepareFrame);
    c.method("ProcessFrame", &Timed::ProcessFrame);
    c.method("OnSetTime", &Timed::OnSetTime);
    c.method("OnSetPlayState", &Timed::OnSetPlayState);
}
OLX_REGISTER(TimedChild, "Director", "Assembly - Game.dll") {}
OLX_REGISTER(ProcessOnly, "Director", "Assembly - Game.dll")
{
    c.method("ProcessFrame", &ProcessOnly::ProcessFrame);
}
OLX_REGISTER(Silent, "Director", "Assembly - Game.dll") {}

namespace
{
// Holds one size per call, so {2} means a single call with two bindings, while two calls with one
// binding each would read {1, 1}.
std::vector<size_t>& BatchCalls()
{
    static std::vector<size_t> calls;
    return calls;
}

void CountBatch(dynamic_array<DirectorBinding>& bindings)
{
    BatchCalls().push_back(bindings.size());
}

// A player whose time mode, prepare phase and callbacks are plain fields read by the overrides.
// The tests set these fields before Play.
class TestPlayer : public DirectorPlayer
{
public:
    TestPlayer(int label, ObjectCreationMode mode) : DirectorPlayer(label, mode) {}
    int32_t GetTimeUpdateMode() const override { return timeMode; }
    void OnGraphTopologyChanged(PlayableFrameData& frame, Playable* root, int32_t outputIndex) override
    {
        // Counts calls, not changes: two connection edits in one frame are expected to add 1 here.
        ++topologyChanges;
        changedRoot = root;
    }
    void RegisterPhaseCallbacks(dynamic_array<DirectorPhaseCallback>& callbacks) override;
    int32_t timeMode = kDirectorScaledTime;
    bool batchAtPostAnimation = false;
    // Instead of the processing pass: a batch at the late update phase that can prepare its
    // bindings.
    bool preparingBatch = false;
    int32_t preparePhase = kDirectorUpdate;
    // Hands the chosen phase to the current graph. The null check is needed because there is no
    // graph before the first Play or after Stop.
    void ApplyPreparePhase() override
    {
        if (Graph() != nullptr)
            Graph()->SetPreparePhase(preparePhase);
    }
    // An increment from a worker thread is not lost, as the counter is atomic. changedRoot is a
    // plain pointer, and the tests read it after RunPhase has returned.
    std::atomic<int> topologyChanges{0};
    Playable* changedRoot = nullptr;
};

// Records the frame ids it is prepared and processed with.
class Recorder : public Playable
{
public:
    // The override does not touch the inputs. An input's own record, such as b.prepared in the
    // topology test, therefore shows that the walk over the tree is done by the caller.
    void PrepareFrame(const PlayableFrameData& frame) override { prepared.push_back(frame.frameID); }
    void ProcessFrame(int32_t outputIndex, const PlayableFrameData& frame, DirectorPlayer* player) override
    {
        processed.push_back(frame.frameID);
        processOutput = outputIndex;
        processPlayer = player;
    }
    std::vector<int32_t> prepared, processed;
    // Differs from the index 0 the phase test expects, so a process pass that did not happen
    // cannot look like a good result.
    int32_t processOutput = -5;
    DirectorPlayer* processPlayer = nullptr;
};

std::vector<std::string>& BatchLog()
{
    static std::vector<std::string> log;
    return log;
}

void PlainBatch(dynamic_array<DirectorBinding>& bindings)
{
    BatchLog().push_back("plain " + std::to_string(bindings.size()));
}

// Writes down how often each root was prepared before it prepares the binding itself.
void PreparingBatch(dynamic_array<DirectorBinding>& bindings)
{
    // Writes 1 + n entries for n bindings: the size, then one count for each root. The roots are
    // cast to Recorder without a check, so a player using this batch must be given a Recorder as
    // its root.
    BatchLog().push_back("preparing " + std::to_string(bindings.size()));
    for (DirectorBinding& binding : bindings)
    {
        // The count has to be read before PrepareBinding, which raises it. For a root prepared
        // only at bind time the entry is "1"; read afterwards it would be "2".
        BatchLog().push_back(std::to_string(static_cast<Recorder*>(binding.root)->prepared.size()));
        DirectorManager::PrepareBinding(binding);
    }
}

// The preparing batch carries two functions for the same phase. The log tells which was called:
// "plain" when the director prepared the bindings beforehand, "preparing" when the batch has to do
// it.
void TestPlayer::RegisterPhaseCallbacks(dynamic_array<DirectorPhaseCallback>& callbacks)
{
    if (preparingBatch)
        callbacks.push_back(DirectorPhaseCallback{&PlainBatch, kDirectorLateUpdate, &PreparingBatch});
    else
        DirectorPlayer::RegisterPhaseCallbacks(callbacks);
    // Added on top of whatever was registered above, and without a preparing function, so such a
    // batch is just handed its bindings.
    if (batchAtPostAnimation)
        callbacks.push_back(DirectorPhaseCallback{&CountBatch, kDirectorPostAnimation});
}

class Director : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before Instance(), whose result the rest of the fixture uses without another null
        // check.
        EnsureAnimationEngine();
        manager = DirectorManager::Instance();
        ASSERT_NE(manager, nullptr);
        // The sizes are kept in a static, so entries of an earlier test would otherwise be
        // compared too.
        BatchCalls().clear();
    }
    void TearDown() override
    {
        // The order matters: first release all players, then one phase run to free their graphs,
        // and delete the players last, so that they still exist while the graphs that refer to
        // them go away. The closing check makes sure no scheduled graph reaches the next test.
        for (TestPlayer* player : players)
            player->ReleaseOnMainThread();
        manager->RunPhase(kDirectorUpdate); // frees the released graphs
        for (TestPlayer* player : players)
            DeleteObjectMemory(player);
        EXPECT_TRUE(manager->FrameGraphs().empty());
    }
    TestPlayer* NewPlayer()
    {
        auto* player = static_cast<TestPlayer*>(ProduceObject<TestPlayer>(kMemBaseObject, kCreateObjectDefault));
        // Being in this list is what gets the player released and deleted in TearDown, so tests do
        // not delete players themselves.
        players.push_back(player);
        return player;
    }
    // Advances time and frame ids only; preparing and processing wait for RunPhase. The unscaled
    // delta is 0 by default, so a graph on unscaled time stands still unless a test passes one.
    void NextFrame(float delta, float unscaled = 0.0f, float timeScale = 1.0f)
    {
        manager->AdvanceFrameGraphsBy(delta, unscaled, timeScale);
    }

    DirectorManager* manager = nullptr;
    std::vector<TestPlayer*> players;
};

TEST_F(Director, TheDirectorFillsItsNinePlayerLoopSlots)
{
    const PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    EXPECT_NE(hooks.hooks[kDirectorFrameStartHookSlot], nullptr);
    EXPECT_NE(hooks.hooks[kDirectorFixedStepHookSlot], nullptr);
    // The slot number goes into the message, because a bare null pointer would not tell which
    // phase was left without a hook.
    for (int slot : kDirectorPhaseHookSlots)
        EXPECT_NE(hooks.hooks[slot], nullptr) << slot;
}

TEST_F(Director, TimeSetBeforeAFrameIsReadBackAndTheFrameAddsItsDelta)
{
    Recorder root;
    TestPlayer* player = NewPlayer();
    // Without a graph the time reads as 0, which is also what Stop brings back further down.
    EXPECT_EQ(player->GetTime(), 0.0);
    player->Play(&root, nullptr);
    // Binding occupies the root's output 0 with a marker. The binding failure test shows what
    // happens when that output is already taken.
    EXPECT_EQ(root.GetOutput(0), PlayableDirectorMarker());
    EXPECT_EQ(root.prepared, std::vector<int32_t>{0}) << "prepared once at bind time";
    // Frame 1 keeps the set time as previousTime and adds its delta: 5.0 + 0.25 = 5.25. These
    // values are exact in binary, so they can be compared with EXPECT_EQ.
    player->SetTime(5.0);
    EXPECT_EQ(player->GetTime(), 5.0);
    NextFrame(0.25f);
    EXPECT_EQ(player->GetTime(), 5.25);
    EXPECT_EQ(player->Graph()->frameData.previousTime, 5.0);
    EXPECT_EQ(player->Graph()->frameData.frameID, 1);
    player->Stop();
    EXPECT_EQ(player->GetTime(), 0.0);
    EXPECT_EQ(player->Graph(), nullptr);
}

TEST_F(Director, TimeAdvancesByTheGraphsMode)
{
    Recorder a, b, c;
    TestPlayer* scaled = NewPlayer();
    TestPlayer* unscaled = NewPlayer();
    TestPlayer* manual = NewPlayer();
    unscaled->timeMode = kDirectorUnscaledTime;
    manual->timeMode = kDirectorManualTime;
    scaled->Play(&a, nullptr);
    unscaled->Play(&b, nullptr);
    manual->Play(&c, nullptr);
    EXPECT_EQ(manager->FrameGraphs().size(), 2u) << "a manual graph is never scheduled";
    // Time scale 0: the scaled delta is 0, the real one is not.
    NextFrame(0.0f, 0.5f, 0.0f);
    // The advance passes a scaled delta of 0, an unscaled delta of 0.5 and a time scale of 0, so
    // only the unscaled graph moves, from 0 to 0.5.
    EXPECT_EQ(scaled->GetTime(), 0.0);
    EXPECT_EQ(unscaled->GetTime(), 0.5);
    EXPECT_EQ(manual->GetTime(), 0.0);
    // The time scale reaches the frame data of an unscaled graph too, although it does not affect
    // that graph's time.
    EXPECT_EQ(unscaled->Graph()->frameData.timeScale, 0.0f);
    // The manual graph is not in FrameGraphs, so the check in TearDown says nothing about it. It
    // is stopped and freed here explicitly.
    manual->Stop();
    manager->RunPhase(kDirectorUpdate); // the manual graph is freed the same way
}

TEST_F(Director, APlayedAgainGraphStaysRegisteredUntilTheNextPhaseRun)
{
    Recorder root;
    TestPlayer* player = NewPlayer();
    player->Play(&root, nullptr);
    DirectorGraph* first = player->Graph();
    player->Play(&root, nullptr);
    DirectorGraph* second = player->Graph();
    // Both graphs are alive at this point, so different addresses really mean different graphs and
    // not reused memory.
    ASSERT_NE(first, second);
    EXPECT_EQ(manager->FrameGraphs().size(), 2u);
    // The player's graph is prepared in the update phase, yet a late update run frees the old one:
    // clean-up is not tied to the graph's own phase.
    manager->RunPhase(kDirectorLateUpdate);
    ASSERT_EQ(manager->FrameGraphs().size(), 1u);
    EXPECT_EQ(manager->FrameGraphs()[0], second);
    // The list held an entry for each graph's root; the entry of the replaced graph has to be gone
    // as well.
    EXPECT_EQ(manager->PrepareList(kDirectorUpdate, true).size(), 1u);
}

TEST_F(Director, ATopologyChangeFlagsTheFrameAndCallsThePlayerOnce)
{
    Recorder root, a, b;
    ASSERT_TRUE(Playable::Connect(&a, &root, -1, -1));
    TestPlayer* player = NewPlayer();
    player->Play(&root, nullptr);
    ASSERT_EQ(manager->PrepareList(kDirectorUpdate, true).size(), 1u) << "every node can be prepared on a worker";
    NextFrame(0.1f);
    manager->RunPhase(kDirectorUpdate);
    EXPECT_EQ(player->topologyChanges.load(), 0);
    // Connecting a before Play is part of the tree as it was bound, so the first frame reports no
    // change.
    EXPECT_EQ(player->Graph()->frameData.flags, 0u);

    NextFrame(0.1f);
    // Two edits to the same input between two phase runs: a leaves and b takes its place. They are
    // noticed together, which gives one call to the player.
    Playable::DisconnectInput(&root, 0);
    ASSERT_TRUE(Playable::Connect(&b, &root, -1, 0));
    root.SetInputWeight(0, 0.5f); // weights do not count
    manager->RunPhase(kDirectorUpdate);
    EXPECT_EQ(player->topologyChanges.load(), 1);
    EXPECT_EQ(player->changedRoot, &root);
    EXPECT_EQ(player->Graph()->frameData.flags & PlayableFrameData::kTopologyChanged, PlayableFrameData::kTopologyChanged);
    // b was not there at bind time or in frame 1, so its record starts with frame 2.
    EXPECT_EQ(b.prepared, std::vector<int32_t>{2});

    NextFrame(0.1f);
    // The flag lasts for one frame: the phase run sets it and the next advance clears it, so the
    // following run does not call the player again.
    EXPECT_EQ(player->Graph()->frameData.flags, 0u);
    manager->RunPhase(kDirectorUpdate);
    EXPECT_EQ(player->topologyChanges.load(), 1);
}

// Below the root only kinds whose prepare does nothing (a mixer, a paused clip): a change of a
// play state or of a connection there is still prepared and noticed at the next phase run.
TEST_F(Director, ATreeThatOnlyItsRootPreparesIsWalkedAgainAfterAChangeBelowTheRoot)
{
    Recorder root;
    AnimationMixerPlayable mixer;
    AnimationClipPlayable clip;
    AnimationClipPlayable added;
    // A paused clip has nothing to prepare, so at first the root is the only node with work. The
    // risk tested here is that such a shortened walk stays in use after the tree has changed.
    clip.SetPlayState(0);
    added.SetPlayState(0);
    ASSERT_TRUE(Playable::Connect(&mixer, &root, 0, -1));
    ASSERT_TRUE(Playable::Connect(&clip, &mixer, 0, -1));
    TestPlayer* player = NewPlayer();
    player->Play(&root, nullptr);
    const auto frame = [&](float delta) {
        NextFrame(delta);
        manager->RunPhase(kDirectorUpdate);
    };
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(root.prepared, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(clip.GetTime(), 0.0) << "a paused clip keeps its time";

    // The play state changes two levels below the root. If the shortened walk were kept, the clip
    // would stay at 0 instead of reaching 0.25.
    clip.SetPlayState(1);
    frame(0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(clip.GetTime()), 0.25f) << "the clip playing again is prepared";
    // Paused again, the clip keeps 0.25 over two frames of 0.1 each.
    clip.SetPlayState(0);
    frame(0.1f);
    frame(0.1f);
    EXPECT_FLOAT_EQ(static_cast<float>(clip.GetTime()), 0.25f);
    // Play state changes alter which nodes are prepared but do not count as topology changes.
    EXPECT_EQ(player->topologyChanges.load(), 0);

    // The new clip joins the mixer, not the root, and is paused. It has no work of its own, so the
    // notice must come from the connection itself.
    ASSERT_TRUE(Playable::Connect(&added, &mixer, 0, -1));
    frame(0.1f);
    EXPECT_EQ(player->topologyChanges.load(), 1) << "a playable joining below the root";
    frame(0.1f);
    EXPECT_EQ(player->topologyChanges.load(), 1);
    // One preparation at bind time plus seven frames: two, one, two, one and one.
    EXPECT_EQ(root.prepared.size(), 8u);
}

TEST_F(Director, ThePhaseRunPreparesThenProcessesWithTheOutputIndexAndPlayer)
{
    Recorder root;
    TestPlayer* player = NewPlayer();
    player->Play(&root, nullptr);
    NextFrame(0.1f);
    manager->RunPhase(kDirectorPreAnimation);
    EXPECT_EQ(root.prepared, std::vector<int32_t>{0}) << "another phase's graphs are left alone";
    manager->RunPhase(kDirectorUpdate);
    EXPECT_EQ(root.prepared, (std::vector<int32_t>{0, 1}));
    // Binding prepares the root but does not process it, so frame 0 is missing here while it is in
    // the prepared list.
    EXPECT_EQ(root.processed, std::vector<int32_t>{1});
    EXPECT_EQ(root.processOutput, 0);
    EXPECT_EQ(root.processPlayer, player);
}

TEST_F(Director, ABatchCallbackGetsEveryBindingOfItsPhaseInOneCall)
{
    Recorder first, second;
    TestPlayer* a = NewPlayer();
    TestPlayer* b = NewPlayer();
    // The batch comes in addition to the normal callbacks, and the graphs still prepare in the
    // update phase. The post animation run therefore needs no advance before it.
    a->batchAtPostAnimation = b->batchAtPostAnimation = true;
    a->Play(&first, nullptr);
    b->Play(&second, nullptr);
    manager->RunPhase(kDirectorPostAnimation);
    EXPECT_EQ(BatchCalls(), std::vector<size_t>{2});
    // A released player leaves the lists at once.
    a->ReleaseOnMainThread();
    // No advance or other phase run comes between the release and this call, so the batch shrinks
    // from two bindings to one straight away.
    manager->RunPhase(kDirectorPostAnimation);
    EXPECT_EQ(BatchCalls(), (std::vector<size_t>{2, 1}));
}

TEST_F(Director, ABatchPreparesItsOwnBindingsOnlyWhenTheyAreAllThePhasePreparesAndNoWorkersRun)
{
    Recorder first, second, other;
    TestPlayer* a = NewPlayer();
    TestPlayer* b = NewPlayer();
    for (TestPlayer* player : {a, b})
    {
        player->preparingBatch = true;
        // The graphs must prepare in the same phase as the batch runs in; otherwise the batch
        // would have nothing to prepare.
        player->preparePhase = kDirectorLateUpdate;
    }
    a->Play(&first, nullptr);
    b->Play(&second, nullptr);
    // Runs one frame and compares the whole log, then checks that neither way of preparing skips a
    // root or does it twice. One starting count serves both roots, because they are bound once
    // each and share all later frames.
    const auto frame = [&](std::vector<std::string> expected) {
        const size_t before = first.prepared.size();
        BatchLog().clear();
        NextFrame(0.1f);
        manager->RunPhase(kDirectorLateUpdate);
        EXPECT_EQ(BatchLog(), expected);
        // Either way every root is prepared once a phase run.
        EXPECT_EQ(first.prepared.size(), before + 1);
        EXPECT_EQ(second.prepared.size(), before + 1);
    };
    // Each root was prepared once, at bind time, before the batch prepares it itself.
    frame({"preparing 2", "1", "1"});
    EXPECT_EQ(first.prepared, (std::vector<int32_t>{0, 1}));

    // The scheduler is destroyed below only if this test created it, so one that was already there
    // stays in place.
    const bool owned = !HasJobScheduler();
    if (owned)
        CreateJobSchedulerWithWorkers(2);
    // With workers running, the director prepares the bindings itself and the batch gets them
    // ready.
    frame({"plain 2"});
    if (owned)
        DestroyJobScheduler();

    // A graph of another player in the phase: the director prepares all of them first.
    TestPlayer* third = NewPlayer();
    third->preparePhase = kDirectorLateUpdate;
    // This player uses the normal callbacks, so its root is prepared in the phase but is not among
    // the batch's bindings. The batch no longer covers everything.
    third->Play(&other, nullptr);
    frame({"plain 2"});
    // Frame ids are counted per graph: this one goes from 0 to 1 while the older two are already
    // at 3.
    EXPECT_EQ(other.prepared, (std::vector<int32_t>{0, 1}));
    third->Stop();
    // With the third player stopped, the batch covers the whole phase again. The 4 is one
    // preparation at bind time plus the three frames before this one.
    frame({"preparing 2", "4", "4"});
}

TEST_F(Director, BindingFailuresAreReportedAndTheGraphStillRuns)
{
    TestPlayer* player = NewPlayer();
    {
        EntryLog log;
        // A null root is reported, but Play still makes and schedules a graph. It has no player
        // bound to it, and its time still moves from 0 to 0.5.
        player->Play(nullptr, nullptr);
        EXPECT_EQ(log.Count("The playable you are trying to bind is null."), 1);
    }
    ASSERT_NE(player->Graph(), nullptr);
    EXPECT_EQ(manager->FrameGraphs().size(), 1u);
    EXPECT_TRUE(player->Graph()->players.empty());
    NextFrame(0.5f);
    EXPECT_EQ(player->GetTime(), 0.5);
    {
        EntryLog log;
        DirectorGraph graph;
        Recorder root;
        graph.Bind(&root, nullptr, -1, nullptr);
        EXPECT_EQ(log.Count("The player you are trying to bind is null."), 1);
    }

    // A root that already feeds a playable is bound all the same.
    Recorder root, consumer;
    // Takes the root's output 0 before Play, so binding cannot put its marker there.
    ASSERT_TRUE(Playable::Connect(&root, &consumer, -1, -1));
    EntryLog log;
    player->Play(&root, nullptr);
    EXPECT_EQ(log.Count("Cannot connect output 0, it is already connected"), 1);
    // Play made a new graph, so the failed binding above leaves nothing in this list. The root is
    // bound while its output still leads to the consumer.
    ASSERT_EQ(player->Graph()->roots.size(), 1u);
    EXPECT_EQ(player->Graph()->roots[0], &root);
    EXPECT_EQ(root.GetOutput(0), &consumer);
}
} // namespace

// A script playable of the class, its managed tag set.
Playable* ScriptPlayableOf(ScriptClass klass, int32_t tag = 0)
{
    Playable* playable = Playable::CreateScriptPlayable(klass);
    // An ASSERT cannot be used in a function that returns a value, so failure is recorded here and
    // the callers stop on a null result themselves.
    EXPECT_NE(playable, nullptr);
    // The tag exists only in Timed and classes derived from it. The class check keeps the cast off
    // other script objects, for which the tag argument is ignored.
    if (playable != nullptr && ScriptApi::IsSubclassOf(klass, Timed::StaticClass()))
        static_cast<Timed*>(playable->ScriptObject())->tag = tag;
    return playable;
}

TEST_F(Director, ScriptPlayablesForwardTheirOperationsToTheirScriptMethods)
{
    Calls().clear();
    Playable* parent = ScriptPlayableOf(Timed::StaticClass(), 1);
    Playable* child = ScriptPlayableOf(TimedChild::StaticClass(), 2);
    Playable* gate = ScriptPlayableOf(ProcessOnly::StaticClass());
    Playable* silent = ScriptPlayableOf(Silent::StaticClass());
    Playable* below = ScriptPlayableOf(Timed::StaticClass(), 3);
    ASSERT_TRUE(parent && child && gate && silent && below);
    // A class with at least one of the script methods has an index of 1 or more, shared by all its
    // playables; -1 marks a class with none.
    EXPECT_GE(parent->ScriptMethodIndex(), 1);
    EXPECT_EQ(below->ScriptMethodIndex(), parent->ScriptMethodIndex()) << "one record per class";
    EXPECT_GE(gate->ScriptMethodIndex(), 1);
    EXPECT_EQ(silent->ScriptMethodIndex(), -1);
    EXPECT_FALSE(parent->CanPrepareOnWorker());
    EXPECT_TRUE(silent->CanPrepareOnWorker());
    // The link goes both ways: ScriptObject() leads to the managed object, and its m_Ptr leads
    // back to the native playable.
    EXPECT_EQ(static_cast<OlvexEngine::Experimental::Director::Playable*>(parent->ScriptObject())->m_Ptr, parent);

    // parent <- child; parent <- gate <- below; parent <- silent <- below is not allowed (one
    // output), so silent gets its own Timed input.
    Playable* underSilent = ScriptPlayableOf(Timed::StaticClass(), 4);
    ASSERT_TRUE(Playable::Connect(child, parent, 0, -1));
    ASSERT_TRUE(Playable::Connect(gate, parent, 0, -1));
    ASSERT_TRUE(Playable::Connect(below, gate, 0, -1));
    ASSERT_TRUE(Playable::Connect(silent, parent, 0, -1));
    ASSERT_TRUE(Playable::Connect(underSilent, silent, 0, -1));

    PlayableFrameData frame;
    frame.frameID = 7;
    frame.time = 1.5;
    frame.previousTime = 1.25;
    frame.timeScale = 0.5f;
    // Called directly on one node, so just the parent's script runs: the expected list has no
    // prepare entry for the child, although it is connected.
    parent->PrepareFrame(frame);
    // Time and play state go down the inputs in the order they were connected: 1, then 2, then the
    // gate, which stops them before 3, then through the silent one to 4.
    parent->SetTime(2.0);
    parent->SetPlayState(0);
    const std::vector<std::string> expected = {
        "1 prepare 7 1.500000 1.250000 0.500000",
        "1 time 2.000000", "2 time 2.000000", "4 time 2.000000", // the gate keeps the time from 3
        "1 paused", "2 paused", "4 paused",
    };
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(gate->GetPlayState(), 0) << "the gate stores its state";
    EXPECT_EQ(below->GetPlayState(), 1) << "but does not pass it on";
    EXPECT_EQ(underSilent->GetPlayState(), 0) << "a playable without script methods passes it on";

    // Played by a player: the process pass reaches the script with the graph's user data.
    Calls().clear();
    TestPlayer* player = NewPlayer();
    // Any managed object can serve as user data; this one is not linked to a playable.
    rt::Object* data = ScriptApi::NewObject(Silent::StaticClass());
    player->Play(parent, data);
    NextFrame(0.1f);
    manager->RunPhase(kDirectorUpdate);
    ASSERT_FALSE(Calls().empty());
    // Just the start is compared, since the first entry comes from the preparation at bind time
    // and its numbers do not matter here.
    EXPECT_EQ(Calls()[0].rfind("1 prepare", 0), 0u) << Calls()[0];
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "1 process " + std::to_string(player->Graph()->frameData.frameID) + " with data"),
              Calls().end());
    // Stopping and running a phase frees the graph first, while its playables still exist. Only
    // then are the playables queued, and the last run frees them.
    player->Stop();
    manager->RunPhase(kDirectorUpdate);
    for (Playable* playable : {parent, child, gate, silent, below, underSilent})
        playable->ScheduleDestroy();
    manager->RunPhase(kDirectorUpdate);
}

TEST_F(Director, ScriptPlayablesLiveFromTheirCreationToTheNextPhaseRunAfterTheirDestruction)
{
    // Compared relative to this count, so playables left alive from earlier do not matter.
    const size_t before = manager->LiveScriptPlayables().size();
    Playable* first = ScriptPlayableOf(Timed::StaticClass());
    Playable* second = ScriptPlayableOf(Silent::StaticClass());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(manager->LiveScriptPlayables().size(), before) << "created: queued until the next phase run";
    manager->RunPhase(kDirectorUpdate);
    EXPECT_EQ(manager->LiveScriptPlayables().size(), before + 2);

    // Fetched before the destruction is scheduled, because the check below needs the managed
    // object after its link has been cut.
    rt::Object* managed = first->ScriptObject();
    first->ScheduleDestroy();
    EXPECT_EQ(static_cast<OlvexEngine::Experimental::Director::Playable*>(managed)->m_Ptr, nullptr)
        << "the object no longer reaches it";
    EXPECT_EQ(manager->LiveScriptPlayables().size(), before + 2);
    manager->RunPhase(kDirectorUpdate);
    const dynamic_array<Playable*>& live = manager->LiveScriptPlayables();
    ASSERT_EQ(live.size(), before + 1);
    // The first playable has been freed by now, so its pointer is used purely as a value to search
    // for and must not be dereferenced.
    EXPECT_EQ(std::find(live.begin(), live.end(), first), live.end());
    EXPECT_NE(std::find(live.begin(), live.end(), second), live.end());

    // At scene unload every live one goes, and the script-method table is made anew.
    Playable* third = ScriptPlayableOf(Timed::StaticClass());
    // The third playable has not seen a phase run, so it is still in the created queue when the
    // clean-up comes.
    manager->DestroyScriptPlayables();
    EXPECT_TRUE(manager->LiveScriptPlayables().empty());
    // Index 1 no longer leads to a record, so a script-method index kept from before the clean-up
    // must not be used afterwards.
    EXPECT_EQ(manager->ScriptMethodsAt(1), nullptr);
    (void)third;
}

TEST_F(Director, AScriptPlayableDestroyedTwiceIsFreedOnce)
{
    // Twice before a phase run, and once before the director's own clean-up: each playable is
    // queued and freed once (the address checker aborts on a second free).
    Playable* twice = ScriptPlayableOf(Timed::StaticClass());
    Playable* beforeCleanUp = ScriptPlayableOf(Timed::StaticClass());
    ASSERT_TRUE(twice && beforeCleanUp);
    // Moves both from the created queue to the live list, so the count taken next includes them.
    manager->RunPhase(kDirectorUpdate);
    const size_t live = manager->LiveScriptPlayables().size();
    twice->ScheduleDestroy();
    twice->ScheduleDestroy();
    manager->RunPhase(kDirectorUpdate);
    // Two requests for the same playable take one entry off the list, not two.
    EXPECT_EQ(manager->LiveScriptPlayables().size(), live - 1);
    // Already queued for destruction when the clean-up runs, so it can be reached both through the
    // queue and through the live list.
    beforeCleanUp->ScheduleDestroy();
    manager->DestroyScriptPlayables();
    EXPECT_TRUE(manager->LiveScriptPlayables().empty());
}
