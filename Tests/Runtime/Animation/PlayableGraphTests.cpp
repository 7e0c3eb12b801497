// Playables: fresh ports, pooled nodes growing by size class, the connection rules and their
// messages, disconnecting, weights, time and play state pushed down a tree, the traversal of
// the director's passes with its topology hash, and the tree stamp owners check for changes.

#include "Runtime/Animation/Playable.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Records what reaches it; `workerSafe` answers the worker question.
class Probe : public Playable
{
public:
    // The journal is borrowed, so it has to outlive the probe. Without one, Note does nothing and
    // the probe just counts worker questions.
    explicit Probe(std::vector<std::string>* journal = nullptr, const char* name = "") : m_Journal(journal), m_Name(name) {}
    bool CanPrepareOnWorker() const override
    {
        ++asked;
        return workerSafe;
    }
    void SetTime(double time) override
    {
        // Noted before the base call, because the base pushes the value on to the inputs. The
        // journal therefore lists a parent ahead of its children; the other way round it would
        // list leaves first.
        Note("time " + std::to_string(time));
        Playable::SetTime(time);
    }
    void SetPlayState(int32_t state) override
    {
        Note("state " + std::to_string(state));
        Playable::SetPlayState(state);
    }
    void Note(const std::string& what)
    {
        if (m_Journal != nullptr)
            m_Journal->push_back(m_Name + " " + what);
    }

    bool workerSafe = true;
    // Mutable because CanPrepareOnWorker is const. The count shows which nodes a traversal asked,
    // including those whose callback did not run.
    mutable int asked = 0;

private:
    std::vector<std::string>* m_Journal;
    std::string m_Name;
};

class PlayableGraph : public ::testing::Test
{
protected:
    void SetUp() override { EnsureAnimationEngine(); }
};

TEST_F(PlayableGraph, AFreshPlayableHasOneFreeOutputAndNoInputs)
{
    Playable playable;
    EXPECT_EQ(playable.InputCount(), 0);
    ASSERT_EQ(playable.OutputCount(), 1);
    EXPECT_EQ(playable.GetOutput(0), nullptr);
    EXPECT_EQ(playable.Node().outputs[0].weight, 0.0f);
    EXPECT_EQ(playable.GetPlayState(), 1);
    EXPECT_EQ(playable.GetTime(), 0.0);
    // There is no input 0 yet, and -1 reports that. It cannot be mistaken for a stored weight,
    // since SetInputWeight ignores negative values.
    EXPECT_EQ(playable.GetInputWeight(0), -1.0f);
    EXPECT_TRUE(playable.CanPrepareOnWorker());
    EXPECT_EQ(playable.Node().sizeClass, 0);
}

// Capacity is 4 << sizeClass up to class 4, and the move comes when the input count reaches the
// capacity, not when it passes it. With 3 inputs the root is in class 0 with room for 4; the 4th
// input moves it to class 1 with room for 8.
TEST_F(PlayableGraph, AppendingInputsMovesToLargerNodesKeepingThePorts)
{
    PlayableNodePool& pool = *PlayableNodePool::Instance();
    // A recycled class-4 node keeps the arrays it grew to: hold them so the root gets a new one.
    std::vector<PlayableNode*> heldLarge;
    while (!pool.FreeListEmpty(4))
        heldLarge.push_back(pool.Take(4));
    Playable root;
    std::vector<Playable*> peers;
    // The peers are made before the loop, so the class-0 count read in it changes through the
    // root's moves alone.
    for (int i = 0; i < 70; ++i)
        peers.push_back(new Playable());
    // Each row: inputs appended so far, then the size class and input capacity expected.
    struct Step
    {
        int inputs;
        int sizeClass;
        size_t capacity;
    } steps[] = {{3, 0, 4}, {4, 1, 8}, {7, 1, 8}, {8, 2, 16}, {16, 3, 32}, {32, 4, 64}, {63, 4, 64}};
    int appended = 0;
    const PlayableNode* classFour = nullptr;
    for (const Step& step : steps)
    {
        // Read afresh for each step, before the inputs are appended, so that the step with 4
        // inputs can compare against it.
        const int inUseBefore = pool.InUseCount(0);
        for (; appended < step.inputs; ++appended)
        {
            ASSERT_TRUE(root.SetInputConnection(peers[appended], -1));
            // A different weight per port, such as 0.4 for port 40, lets the final loop notice
            // ports that were lost or swapped while moving between nodes.
            root.SetInputWeight(appended, 0.01f * static_cast<float>(appended));
        }
        SCOPED_TRACE(step.inputs);
        EXPECT_EQ(root.Node().sizeClass, step.sizeClass);
        EXPECT_EQ(root.Node().inputs.capacity(), step.capacity);
        // The output array grows along with the inputs although the root uses a single output.
        EXPECT_EQ(root.Node().outputs.capacity(), step.capacity);
        if (step.inputs == 4)
        {
            // The 4th input moved the root to a class-1 node, and its old class-0 node went back
            // to the pool.
            EXPECT_EQ(pool.InUseCount(0), inUseBefore - 1);
        }
        if (step.sizeClass == 4)
            classFour = &root.Node();
    }
    // The 64th input of a class-4 node doubles both arrays of the same node.
    ASSERT_TRUE(root.SetInputConnection(peers[63], -1));
    // Class 4 does not hand over to a larger class: the node stays and its arrays go from 64 to
    // 128.
    EXPECT_EQ(&root.Node(), classFour);
    EXPECT_EQ(root.Node().inputs.capacity(), 128u);
    EXPECT_EQ(root.Node().outputs.capacity(), 128u);
    ASSERT_EQ(root.InputCount(), 64);
    ASSERT_EQ(root.OutputCount(), 1);
    for (int i = 0; i < 63; ++i)
    {
        EXPECT_EQ(root.GetInput(i), peers[static_cast<size_t>(i)]);
        EXPECT_FLOAT_EQ(root.GetInputWeight(i), 0.01f * static_cast<float>(i));
    }
    // No weight was set for this port, so it still has the 1 that a newly appended input starts
    // with.
    EXPECT_EQ(root.GetInputWeight(63), 1.0f);
    for (Playable* peer : peers)
        delete peer;
    for (PlayableNode* node : heldLarge)
        pool.Return(node);
}

TEST_F(PlayableGraph, ARefillRestocksOnlyTheClassesThatRanDry)
{
    PlayableNodePool& pool = *PlayableNodePool::Instance();
    // The pool is a shared instance and earlier tests may have made it grow. A first refill clears
    // Grew, so that the flag seen later comes from this test.
    pool.Refill();
    ASSERT_FALSE(pool.Grew());
    // Take every free class-0 node, then one more: the pool has to allocate.
    std::vector<Playable*> held;
    while (!pool.FreeListEmpty(0))
        held.push_back(new Playable());
    // Read after the free list is drained, so the growth measured from here comes from the one
    // extra playable and the refill.
    const int32_t allocated = pool.AllocatedCount(0);
    const int32_t classOne = pool.AllocatedCount(1);
    // How many class-1 nodes are free depends on what ran before. If none are, the refill may
    // restock that class too, so the check at the end is made just for the case where some were
    // free.
    const bool classOneHadFree = !pool.FreeListEmpty(1);
    held.push_back(new Playable());
    EXPECT_TRUE(pool.Grew());
    EXPECT_EQ(pool.AllocatedCount(0), allocated + 1);
    pool.Refill();
    EXPECT_FALSE(pool.Grew());
    // The refill doubles a dry class. With 10 nodes allocated, the extra playable makes 11 and the
    // refill brings the count to 22.
    EXPECT_EQ(pool.AllocatedCount(0), 2 * (allocated + 1));
    EXPECT_FALSE(pool.FreeListEmpty(0));
    if (classOneHadFree)
    {
        EXPECT_EQ(pool.AllocatedCount(1), classOne);
    }
    for (Playable* playable : held)
        delete playable;
}

TEST_F(PlayableGraph, OutputConnectionsReportMissingAndTakenPorts)
{
    Playable source, first, second;
    EntryLog log;
    // For outputs, -1 settles on the existing port 0 and adds none. That is why the same call with
    // `second` is refused with a message naming output 0, while index 1 is reported as a missing
    // port.
    EXPECT_TRUE(source.SetOutputConnection(&first, -1));
    EXPECT_EQ(source.GetOutput(0), &first);
    EXPECT_FALSE(source.SetOutputConnection(&second, -1));
    EXPECT_EQ(source.GetOutput(0), &first);
    EXPECT_FALSE(source.SetOutputConnection(&second, 1));
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].message,
              "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first");
    EXPECT_EQ(log.entries[1].message, "attempting to explicitely set an output connection to a non-existing port");
    for (const LoggedEntry& entry : log.entries)
    {
        // Masked, because the entry may carry other mode bits as well; the error bit is the one
        // that has to be there.
        EXPECT_EQ(entry.modeFlags & kLogModeError, kLogModeError);
        EXPECT_EQ(entry.file, "");
    }
    // A port bound to a director player is taken over silently.
    Playable bound;
    EXPECT_TRUE(bound.SetOutputConnection(PlayableDirectorMarker(), 0));
    EXPECT_TRUE(bound.SetOutputConnection(&first, -1));
    EXPECT_EQ(bound.GetOutput(0), &first);
    EXPECT_EQ(log.entries.size(), 2u);
}

TEST_F(PlayableGraph, InputConnectionsByIndex)
{
    Playable root, a, b;
    EntryLog log;
    EXPECT_FALSE(root.SetInputConnection(&a, 0)); // no input yet, and no message
    EXPECT_TRUE(root.SetInputConnection(&a, -1));
    EXPECT_EQ(root.GetInputWeight(0), 1.0f);
    root.SetInputWeight(0, 0.25f);
    // An occupied input is simply replaced, without a disconnect first, unlike an occupied output.
    EXPECT_TRUE(root.SetInputConnection(&b, 0));
    EXPECT_EQ(root.GetInput(0), &b);
    EXPECT_EQ(root.GetInputWeight(0), 0.25f); // the weight is kept
    // There is one input, so index 1 is past the end. Of the negative indices tried here, -1
    // appends and -2 is refused.
    EXPECT_FALSE(root.SetInputConnection(&a, 1));
    EXPECT_FALSE(root.SetInputConnection(&a, -2));
    // An input holding the director marker is never overwritten.
    EXPECT_TRUE(root.SetInputConnection(PlayableDirectorMarker(), -1));
    // Index 1 exists by now, so this refusal comes from the marker and not from the range check
    // that stopped the same call above.
    EXPECT_FALSE(root.SetInputConnection(&a, 1));
    EXPECT_EQ(root.GetInput(1), PlayableDirectorMarker());
    // Refused inputs are reported through the return value alone, whereas refused outputs also log
    // an error.
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(PlayableGraph, ConnectSetsTheInputFirstAndKeepsItWhenTheOutputRefuses)
{
    Playable source, destination, other;
    EXPECT_TRUE(Playable::Connect(&source, &destination, -1, -1));
    EXPECT_EQ(destination.GetInput(0), &source);
    EXPECT_EQ(source.GetOutput(0), &destination);

    EntryLog log;
    // The ports come as output first, then input. A false result does not mean that nothing
    // changed: `other` has already gained the input when the source's occupied output refuses.
    EXPECT_FALSE(Playable::Connect(&source, &other, -1, -1));
    EXPECT_EQ(other.GetInput(0), &source); // not undone
    EXPECT_EQ(source.GetOutput(0), &destination);
    EXPECT_EQ(log.Count("Cannot connect output 0"), 1);

    // The destination's refusal stops before the output side is touched.
    Playable fresh;
    // `other` has a single input, so input port 5 does not exist and Connect fails on its first
    // half.
    EXPECT_FALSE(Playable::Connect(&fresh, &other, -1, 5));
    EXPECT_EQ(fresh.GetOutput(0), nullptr);
    // The director marker and null destinations only set the output side.
    Playable root;
    EXPECT_TRUE(Playable::Connect(&root, PlayableDirectorMarker(), -1, -1));
    EXPECT_EQ(root.GetOutput(0), PlayableDirectorMarker());
    // A null source still appends a port: `fresh` goes from no inputs to one empty input, and
    // there is no output side to set.
    EXPECT_TRUE(Playable::Connect(nullptr, &fresh, -1, -1));
    EXPECT_EQ(fresh.InputCount(), 1);
}

TEST_F(PlayableGraph, DisconnectingClearsTheInputAndThePeersOutputThatPointsBack)
{
    Playable parent, child;
    ASSERT_TRUE(Playable::Connect(&child, &parent, -1, -1));
    ASSERT_TRUE(parent.SetInputConnection(&child, -1)); // a second input, without the output side
    parent.SetInputWeight(0, 0.5f);
    EntryLog log;
    Playable::DisconnectInput(&parent, 5);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "Attempt to disconnect invalid input (5)");
    EXPECT_EQ(log.entries[0].modeFlags & kLogModeError, kLogModeError);
    Playable::DisconnectInput(&parent, -1);
    EXPECT_EQ(log.Count("Attempt to disconnect invalid input (-1)"), 1);
    // A null parent is ignored without a message, so the log stays at two entries.
    Playable::DisconnectInput(nullptr, 0);
    EXPECT_EQ(log.entries.size(), 2u);

    Playable::DisconnectInput(&parent, 0);
    // The port is emptied, not removed. It keeps its weight, and the input after it keeps its
    // index.
    EXPECT_EQ(parent.GetInput(0), nullptr);
    EXPECT_EQ(parent.GetInputWeight(0), 0.5f);
    EXPECT_EQ(parent.InputCount(), 2);
    EXPECT_EQ(child.GetOutput(0), nullptr);
}

TEST_F(PlayableGraph, DisconnectingLeavesAnOutputThatFeedsAnotherPlayable)
{
    // The child feeds `owner`; `stray` took it as an input although the output side refused.
    Playable owner, stray, child;
    ASSERT_TRUE(Playable::Connect(&child, &owner, -1, -1));
    EntryLog log;
    ASSERT_FALSE(Playable::Connect(&child, &stray, -1, -1));
    // The child's output points to `owner`, not to `stray`, so just the input of `stray` is
    // cleared. Clearing the output regardless would cut a connection that is still in use.
    Playable::DisconnectInput(&stray, 0);
    EXPECT_EQ(stray.GetInput(0), nullptr);
    EXPECT_EQ(child.GetOutput(0), &owner);
    EXPECT_EQ(owner.GetInput(0), &child);
}

TEST_F(PlayableGraph, WeightsIgnoreNegativeValuesAndBadIndices)
{
    Playable root, a;
    ASSERT_TRUE(root.SetInputConnection(&a, -1));
    // The rows run in order on the same input, and `expected` is the weight of input 0 after the
    // row. 0.75 is stored, -0.5 is ignored and leaves 0.75, 0 is accepted, and the two bad indices
    // leave that 0 alone.
    struct Case
    {
        int index;
        float weight;
        float expected;
    } cases[] = {{0, 0.75f, 0.75f}, {0, -0.5f, 0.75f}, {0, 0.0f, 0.0f}, {1, 0.3f, 0.0f}, {-1, 0.3f, 0.0f}};
    for (const Case& c : cases)
    {
        root.SetInputWeight(c.index, c.weight);
        EXPECT_EQ(root.GetInputWeight(0), c.expected) << c.index << " " << c.weight;
    }
    EXPECT_EQ(root.GetInputWeight(1), -1.0f);
    EXPECT_EQ(root.GetInputWeight(-1), -1.0f);
}

TEST_F(PlayableGraph, TimeAndPlayStateArePushedDownInPortOrder)
{
    std::vector<std::string> journal;
    Probe root(&journal, "root"), a(&journal, "a"), b(&journal, "b"), leaf(&journal, "leaf");
    ASSERT_TRUE(Playable::Connect(&a, &root, -1, -1));
    ASSERT_TRUE(root.SetInputConnection(nullptr, -1)); // a free port is skipped
    ASSERT_TRUE(Playable::Connect(&b, &root, -1, -1));
    ASSERT_TRUE(Playable::Connect(&leaf, &a, -1, -1));
    root.SetInputWeight(0, 0.0f); // weights do not matter here
    root.SetTime(2.5);
    root.SetPlayState(0);
    // Depth first: `leaf` hears the value through `a` before `b` does. std::to_string prints a
    // double with six decimals, hence 2.500000.
    const std::vector<std::string> expected = {"root time 2.500000", "a time 2.500000",   "leaf time 2.500000",
                                               "b time 2.500000",    "root state 0",      "a state 0",
                                               "leaf state 0",       "b state 0"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(leaf.GetPlayState(), 0);
    // The base passes the time down without storing it, so GetTime still reads 0 after 2.5 was
    // pushed. The play state, by contrast, is stored on the nodes it reaches.
    EXPECT_EQ(root.GetTime(), 0.0);
}

// ------------------------------------------------------------------------------------ traversal

struct Visits
{
    std::vector<const Playable*> nodes;
};

// The traversal carries caller data as plain integers. The address given to Visit arrives in the
// first of the three, and it must be that of a Visits, because the cast back cannot check it.
void Record(const PlayableFrameData&, Playable& playable, Playable*, uintptr_t visits, uintptr_t, uintptr_t)
{
    reinterpret_cast<Visits*>(visits)->nodes.push_back(&playable);
}

// A callback depends on the product of the weights down from the root. heavyChild has 0.5 * 1 =
// 0.5 and is recorded; playingChild has 0 * 1 = 0 and is not, although its own weight is 1.
TEST_F(PlayableGraph, TraversalFollowsWeightsAndPlayingInputs)
{
    // root -> {heavy (0.5), idlePlaying (0), idlePaused (0)}; each of those has one child of weight 1.
    Probe root, heavy, idlePlaying, idlePaused, heavyChild, playingChild, pausedChild;
    for (Probe* input : {&heavy, &idlePlaying, &idlePaused})
        ASSERT_TRUE(Playable::Connect(input, &root, -1, -1));
    ASSERT_TRUE(Playable::Connect(&heavyChild, &heavy, -1, -1));
    ASSERT_TRUE(Playable::Connect(&playingChild, &idlePlaying, -1, -1));
    ASSERT_TRUE(Playable::Connect(&pausedChild, &idlePaused, -1, -1));
    root.SetInputWeight(0, 0.5f);
    root.SetInputWeight(1, 0.0f);
    root.SetInputWeight(2, 0.0f);
    // The state is pushed down, so pausedChild is paused as well.
    idlePaused.SetPlayState(0);
    pausedChild.workerSafe = false;

    PlayableFrameData frame;
    for (bool followPlaying : {true, false})
    {
        SCOPED_TRACE(followPlaying);
        Visits visits;
        // The counters live on the probes and would otherwise carry over from the first round into
        // the second.
        for (Probe* probe : {&root, &heavy, &idlePlaying, &idlePaused, &heavyChild, &playingChild, &pausedChild})
            probe->asked = 0;
        PlayableTraversal traversal;
        traversal.callback = &Record;
        traversal.followPlaying = followPlaying;
        traversal.Visit(frame, &root, reinterpret_cast<uintptr_t>(&visits));
        // Callbacks run only where the weight product is above 0.
        EXPECT_EQ(visits.nodes, (std::vector<const Playable*>{&root, &heavy, &heavyChild}));
        // The zero-weight playing input is still visited by the prepare pass.
        EXPECT_EQ(idlePlaying.asked, followPlaying ? 1 : 0);
        EXPECT_EQ(playingChild.asked, followPlaying ? 1 : 0);
        EXPECT_EQ(idlePaused.asked, 0);
        EXPECT_EQ(pausedChild.asked, 0);
        EXPECT_TRUE(traversal.allThreadSafe); // the one unsafe node was never reached
    }
}

TEST_F(PlayableGraph, TheFirstUnsafeNodeClearsTheThreadSafeFlagForGood)
{
    Probe root, unsafe, after;
    ASSERT_TRUE(Playable::Connect(&unsafe, &root, -1, -1));
    ASSERT_TRUE(Playable::Connect(&after, &root, -1, -1));
    unsafe.workerSafe = false;
    PlayableTraversal traversal;
    // Starting from false proves the reset: a cleared flag stops further questions, so the root
    // would not have been asked without it.
    traversal.allThreadSafe = false; // the root resets it
    traversal.Visit(PlayableFrameData(), &root);
    EXPECT_FALSE(traversal.allThreadSafe);
    EXPECT_EQ(root.asked, 1);
    EXPECT_EQ(unsafe.asked, 1);
    // Once one node has said no, the answer for the tree is settled and later nodes are not asked.
    EXPECT_EQ(after.asked, 0);
}

uint64_t HashOf(Playable& root)
{
    // No callback is set; the hash is gathered by the traversal itself. Starting from a nonzero
    // value shows that nothing left from an earlier run gets mixed in.
    PlayableTraversal traversal;
    traversal.topologyHash = 12345; // the root resets it
    traversal.Visit(PlayableFrameData(), &root);
    return traversal.topologyHash;
}

TEST_F(PlayableGraph, TopologyHashFollowsPeersNotWeights)
{
    Playable root, a, b, c, grandChild;
    ASSERT_TRUE(Playable::Connect(&a, &root, -1, -1));
    ASSERT_TRUE(Playable::Connect(&b, &root, -1, -1));
    ASSERT_TRUE(Playable::Connect(&grandChild, &a, -1, -1));
    // The hash is the XOR of one term per connected input. The port is counted within its own
    // parent, so grandChild uses 0, and the root has no term because it sits on no input here. XOR
    // ignores order, so it is the port in each term that tells a and b apart from b and a.
    const uint64_t expected = PlayablePortHash(&a, 0) ^ PlayablePortHash(&b, 1) ^ PlayablePortHash(&grandChild, 0);
    const uint64_t before = HashOf(root);
    EXPECT_EQ(before, expected);
    // The rotation is by the port number + 1 of the product with the fixed constant.
    const uint64_t product = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&b)) * 0x106689d45497fdb5ull;
    // Port 1 rotates left by 2, so the top two bits come back at the bottom through the shift by
    // 62. The product wraps at 64 bits.
    EXPECT_EQ(PlayablePortHash(&b, 1), (product << 2) | (product >> 62));
    // An empty port yields 0 and so leaves the XOR as it was.
    EXPECT_EQ(PlayablePortHash(nullptr, 3), 0u);

    root.SetInputWeight(1, 0.25f);
    EXPECT_EQ(HashOf(root), before);

    Playable::DisconnectInput(&root, 1);
    // `c` goes into the input just emptied, so the count and port numbers match the first tree and
    // the peer is the one difference.
    ASSERT_TRUE(Playable::Connect(&c, &root, -1, 1));
    const uint64_t replaced = HashOf(root);
    EXPECT_NE(replaced, before);
    EXPECT_EQ(replaced, PlayablePortHash(&a, 0) ^ PlayablePortHash(&c, 1) ^ PlayablePortHash(&grandChild, 0));
    // A change below the root counts too.
    Playable::DisconnectInput(&a, 0);
    EXPECT_NE(HashOf(root), replaced);
}

TEST_F(PlayableGraph, TheTreeStampRenewsUpFromEveryConnectionChange)
{
    // root <- {a <- grandChild, b}; a separate tree other <- lone; the rest free.
    Playable root, a, b, grandChild, other, lone, x, y, z, p, q;
    EntryLog log;
    ASSERT_TRUE(Playable::Connect(&a, &root, -1, -1));
    ASSERT_TRUE(Playable::Connect(&b, &root, -1, -1));
    ASSERT_TRUE(Playable::Connect(&grandChild, &a, -1, -1));
    ASSERT_TRUE(Playable::Connect(&lone, &other, -1, -1));
    Playable* const watched[] = {&root, &a, &b, &grandChild, &other, &lone, &x, &y, &p, &q};
    // The cases run in order on the same playables, each starting from what the previous one left.
    // Taking the free port, for example, relies on the disconnect before it having emptied input 1
    // of the root, so reordering them changes what they test.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        // The watched playables whose stamp must change; the others must keep theirs. Renewal
        // starts at the playable whose inputs changed and goes up, so giving `grandChild` the
        // input `x` renews grandChild, a and root, but neither x nor b.
        std::vector<Playable*> renewed;
    } cases[] = {
        {"a weight", [&] { root.SetInputWeight(0, 0.5f); }, {}},
        {"play state and time", [&] { root.SetPlayState(0); root.SetTime(2.0); root.SetPlayState(1); }, {}},
        {"an input appended at the bottom", [&] { Playable::Connect(&x, &grandChild, -1, -1); }, {&grandChild, &a, &root}},
        {"an input disconnected", [&] { Playable::DisconnectInput(&root, 1); }, {&root}},
        {"a free port taken", [&] { Playable::Connect(&y, &root, -1, 1); }, {&root}},
        {"the other tree", [&] { Playable::DisconnectInput(&other, 0); }, {&other}},
        {"a refused index", [&] { root.SetInputConnection(&z, 7); }, {}},
        // p and q feed each other: the walk up ends where it has been.
        {"a cycle", [&] { Playable::Connect(&p, &q, -1, -1); Playable::Connect(&q, &p, -1, -1); }, {&p, &q}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        std::vector<uint64_t> before;
        // Stamps are read again before each case, so renewals from earlier cases do not count.
        for (Playable* playable : watched)
            before.push_back(playable->TreeStamp());
        c.apply();
        for (size_t i = 0; i < std::size(watched); ++i)
        {
            const bool expected = std::find(c.renewed.begin(), c.renewed.end(), watched[i]) != c.renewed.end();
            // Compared as two booleans, so a stamp that changed without being listed fails just
            // like a listed one that stayed the same.
            EXPECT_EQ(watched[i]->TreeStamp() != before[i], expected) << "playable " << i;
        }
    }
    EXPECT_TRUE(log.entries.empty());
    // A playable made where a destroyed one lived does not show the old stamp.
    auto* first = new Playable();
    const uint64_t old = first->TreeStamp();
    // Deleted before `second` is built, so its pooled node is free to be handed out again. An
    // owner still holding the old stamp must see a difference even then.
    delete first;
    Playable second;
    EXPECT_NE(second.TreeStamp(), old);
    EXPECT_NE(second.TreeStamp(), root.TreeStamp());
}
} // namespace
