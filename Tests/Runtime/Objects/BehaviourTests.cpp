/*
 * Checks the order in which the phase managers run behaviours, and what a pass does when a hook
 * changes the queues under it. A test behaviour puts one node into each of the update, fixed and
 * late managers and appends its name and phase to a log, which the tests compare with an expected
 * sequence. The fixture empties that log and makes an active holder object for the behaviours. Log
 * and managers are reached through global accessors, so what one test registers has to be
 * destroyed before the next begins.
 */
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/Managers/UpdateManager.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

Lines& Calls()
{
    static Lines calls;
    return calls;
}

// A behaviour registering itself with the three phase managers under its execution order, as
// script components do.
class PhaseBehaviour : public Behaviour
{
public:
    // Borrows an id of the class table, so that CreateObjectOfClass with this id yields a
    // PhaseBehaviour once the callbacks below are published.
    static constexpr int kClassID = kClassID_FlareLayer;
    PhaseBehaviour(int label, ObjectCreationMode mode) : Behaviour(label, mode)
    {
        // A manager holds nodes, not behaviours; owner is the way back from a node, so it is set
        // before a node can be linked.
        for (BehaviourListNode& node : m_Nodes)
            node.owner = this;
    }
    // The nodes are this registrant's: a destroyed behaviour must not stay in a manager.
    ~PhaseBehaviour() override
    {
        for (BehaviourListNode& node : m_Nodes)
            node.Unlink();
    }
    int ClassIDOfInstance() const override { return kClassID; }

    void Update() override { Run("update"); }
    void FixedUpdate() override { Run("fixed"); }
    void LateUpdate() override { Run("late"); }
    void AddToManager() override
    {
        ++adds;
        GetBehaviourManager().AddBehaviour(m_Nodes[0], order);
        GetFixedBehaviourManager().AddBehaviour(m_Nodes[1], order);
        GetLateBehaviourManager().AddBehaviour(m_Nodes[2], order);
    }
    void RemoveFromManager() override
    {
        // The destructor unlinks the same nodes again, so Unlink must accept a node that is in no
        // queue.
        ++removes;
        for (BehaviourListNode& node : m_Nodes)
            node.Unlink();
    }
    BehaviourListNode& UpdateNode() { return m_Nodes[0]; }

    std::string name;
    int order = 0;
    int adds = 0;
    int removes = 0;
    std::function<void(PhaseBehaviour*)> onUpdate;

private:
    void Run(const char* phase)
    {
        // Logged before the hook runs, so this entry stands ahead of whatever the hook causes.
        Calls().push_back(name + ":" + phase);
        if (onUpdate && std::string(phase) == "update")
            onUpdate(this);
    }

    BehaviourListNode m_Nodes[3];
};

// The initializer runs during static initialization, so the class can be created by the time a
// test asks for it; the bool only gives the lambda something to initialize.
const bool s_Published = [] {
    PublishClassCallbacks(PhaseBehaviour::kClassID, &ProduceObject<PhaseBehaviour>, sizeof(PhaseBehaviour), nullptr,
                          nullptr, nullptr);
    return true;
}();

class BehaviourPasses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        Calls().clear();
        m_Object = NewGameObject("holder");
        m_Object->Activate();
    }
    // Destroying the holder also takes its behaviours' nodes out of the managers. Behaviours on
    // another object are not covered: the test that made the object destroys it.
    void TearDown() override { DestroyGameObjectAndComponents(m_Object); }

    PhaseBehaviour* Add(const char* name, int order, GameObject* go = nullptr)
    {
        PhaseBehaviour* b = static_cast<PhaseBehaviour*>(
            CreateObjectOfClass(PhaseBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Name and order come before attaching and awakening, because AddToManager passes on the
        // order it finds at that moment. With order set later, the nodes would be queued under 0.
        b->name = name;
        b->order = order;
        (go != nullptr ? go : m_Object)->AppendComponentNoNotify(b);
        b->AwakeAfterLoad(0);
        return b;
    }

    GameObject* m_Object = nullptr;
};

TEST_F(BehaviourPasses, QueuesRunInAscendingOrderAndAdditionOrderWithin)
{
    Add("a", 100);
    Add("b", -50);
    Add("c", 0);
    Add("d", -50);
    // Orders 100, -50, 0, -50 give b and d (both -50, b added first), then c at 0, then a at 100.
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"b:update", "d:update", "c:update", "a:update"}));
    Calls().clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"b:fixed", "d:fixed", "c:fixed", "a:fixed", "b:late", "d:late", "c:late", "a:late"}));
}

TEST_F(BehaviourPasses, DisablingTheNextDuringAHookSkipsItThisPassOnly)
{
    PhaseBehaviour* first = Add("first", 0);
    PhaseBehaviour* second = Add("second", 0);
    Add("third", 0);
    // The second behaviour leaves the queue while the first is still running, so the pass must go
    // on to the third and not to a neighbour it noted earlier.
    first->onUpdate = [second](PhaseBehaviour*) { second->ApplyEnabled(false); };
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"first:update", "third:update"}));
    first->onUpdate = nullptr;
    // Enabling links the node anew at the tail of queue 0, so it now comes after the third instead
    // of regaining its old place.
    second->ApplyEnabled(true);
    Calls().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"first:update", "third:update", "second:update"}));
}

// The pass reads ahead into the owners of the next nodes: owners a hook destroyed (their nodes
// unlinked) are neither run nor read.
TEST_F(BehaviourPasses, DestroyingTheNextFewDuringAHookSkipsThem)
{
    GameObject* other = NewGameObject("other");
    other->Activate();
    PhaseBehaviour* first = Add("first", 0);
    // Three neighbours on one object, so a single destroy removes several consecutive nodes
    // between the first and the last.
    for (const char* name : {"x", "y", "z"})
        Add(name, 0, other);
    Add("last", 0);
    first->onUpdate = [other](PhaseBehaviour*) { DestroyGameObjectAndComponents(other); };
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"first:update", "last:update"}));
    // The captured object is gone by now; a hook left in place would destroy it a second time in
    // the next pass.
    first->onUpdate = nullptr;
    Calls().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"first:update", "last:update"}));
}

TEST_F(BehaviourPasses, ReEnablingItselfRunsOnceNowAndAtTheTailNextPass)
{
    PhaseBehaviour* self = Add("self", 0);
    Add("other", 0);
    self->onUpdate = [](PhaseBehaviour* b) {
        b->onUpdate = nullptr;
        b->ApplyEnabled(false);
        b->ApplyEnabled(true);
    };
    // The node is unlinked and linked behind "other" while its own hook runs. The pass must
    // neither lose "other" nor run "self" again when it reaches the new tail.
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"self:update", "other:update"}));
    Calls().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"other:update", "self:update"}));
}

TEST_F(BehaviourPasses, AddedDuringAPassFirstRunsInTheNext)
{
    PhaseBehaviour* creator = Add("creator", 5);
    creator->onUpdate = [this](PhaseBehaviour* b) {
        b->onUpdate = nullptr;
        Add("early", -10); // a queue that already ran
        Add("late", 7);    // a queue created during the pass
        Add("same", 5);
    };
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"creator:update"}));
    Calls().clear();
    // Now the additions take their regular places: -10, then 5 with the creator ahead of the later
    // "same", then 7.
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"early:update", "creator:update", "same:update", "late:update"}));
}

TEST_F(BehaviourPasses, ANodeAddedTwiceLivesOnlyInTheLatestQueue)
{
    PhaseBehaviour* moved = Add("moved", 3);
    Add("stay", 1);
    // Only the update node moves, from queue 3 to queue -4. Had it stayed in both, the log would
    // show it before and after "stay", which sits at 1.
    GetBehaviourManager().AddBehaviour(moved->UpdateNode(), -4);
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"moved:update", "stay:update"}));
}

TEST_F(BehaviourPasses, RegistrationFollowsEnabledAndActivity)
{
    GameObject* inactive = NewGameObject("inactive");
    PhaseBehaviour* b = Add("b", 0, inactive);
    EXPECT_FALSE(b->IsAddedToManager());
    // While the object is inactive these calls change the enabled state alone; neither
    // AddToManager nor RemoveFromManager may be reached, which the two counters prove.
    b->ApplyEnabled(true); // already enabled: nothing
    b->ApplyEnabled(false);
    b->ApplyEnabled(true);
    EXPECT_EQ(b->adds, 0);
    EXPECT_EQ(b->removes, 0);
    GetBehaviourManager().Update();
    EXPECT_TRUE(Calls().empty());

    inactive->Activate();
    EXPECT_TRUE(b->IsAddedToManager());
    EXPECT_EQ(b->adds, 1);
    // Enabling what is enabled and registered must not register again, so the count stays at 1.
    b->ApplyEnabled(true);
    EXPECT_EQ(b->adds, 1);
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Lines{"b:update"}));

    inactive->Deactivate(0);
    EXPECT_FALSE(b->IsAddedToManager());
    EXPECT_EQ(b->removes, 1);
    Calls().clear();
    GetBehaviourManager().Update();
    EXPECT_TRUE(Calls().empty());
    DestroyGameObjectAndComponents(inactive);
}
} // namespace
