/*
 * Checks the fixed-capacity callback lists and the hooks object that groups them. Numbered
 * callbacks append to one shared vector when a list is invoked, so comparing that vector with an
 * expected sequence proves both which callbacks ran and in what order. A separate test reads
 * member offsets of the singleton hooks and sends arguments through a list whose callbacks take
 * three parameters.
 */
#include "Runtime/Objects/Managers/GlobalCallbacks.h"

#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{
std::vector<int> g_Calls;

// 33 distinct callbacks: each records its own number.
template <int N>
void Record()
{
    g_Calls.push_back(N);
}

template <int... N>
std::vector<EngineEventList::Callback> MakeCallbacks(std::integer_sequence<int, N...>)
{
    // The pack expands to one instantiation per number, so kCallbacks[n] is the function that
    // records n.
    return {&Record<N>...};
}

const std::vector<EngineEventList::Callback> kCallbacks = MakeCallbacks(std::make_integer_sequence<int, 33>());

class CallbackListTest : public ::testing::Test
{
protected:
    // The vector is global and outlives each fixture, while the list is new for each test; without
    // the clear, earlier calls would show up in the next comparison.
    void SetUp() override { g_Calls.clear(); }
    EngineEventList list;
};

std::vector<int> Range(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i);
    return values;
}
} // namespace

TEST_F(CallbackListTest, ThirtyThirdRegistrationIsRefused)
{
    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE(list.Register(kCallbacks[i]));
    LogCapture capture;
    EXPECT_FALSE(list.Register(kCallbacks[32]));
    EXPECT_NE(capture.All().find("Callback registration failed. Increase kMaxCallback."), std::string::npos)
        << capture.All();
    // The refused callback must leave the list as it was: still 32 entries, with 32 missing from
    // the recorded run.
    EXPECT_EQ(list.Count(), 32u);
    list.Invoke();
    EXPECT_EQ(g_Calls, Range(32));
}

TEST_F(CallbackListTest, UnregisterKeepsTheOthersInOrder)
{
    list.Register(kCallbacks[0]);
    list.Register(kCallbacks[1]);
    list.Register(kCallbacks[2]);
    list.Unregister(kCallbacks[1]);
    EXPECT_EQ(list.Count(), 2u);
    list.Invoke();
    EXPECT_EQ(g_Calls, (std::vector<int>{0, 2}));

    list.Unregister(kCallbacks[7]); // not there: nothing happens
    EXPECT_EQ(list.Count(), 2u);
}

TEST_F(CallbackListTest, UnregisterRemovesOnlyTheFirstOccurrence)
{
    list.Register(kCallbacks[4]);
    list.Register(kCallbacks[5]);
    list.Register(kCallbacks[4]);
    list.Unregister(kCallbacks[4]);
    list.Invoke();
    // Registering 4, 5, 4 and removing one 4 leaves 5, 4; removing the last occurrence would give
    // 4, 5.
    EXPECT_EQ(g_Calls, (std::vector<int>{5, 4}));
}

namespace
{
// Callbacks in this list take no arguments, so RemoveTheNext reaches the list through this
// pointer, which must be set before Invoke.
EngineEventList* g_RunningList = nullptr;
void RemoveTheNext()
{
    g_Calls.push_back(100);
    g_RunningList->Unregister(kCallbacks[1]);
    g_RunningList->Register(kCallbacks[9]);
}
} // namespace

TEST_F(CallbackListTest, ChangesDuringARunReachTheSlotsNotYetRun)
{
    g_RunningList = &list;
    list.Register(RemoveTheNext);
    list.Register(kCallbacks[1]);
    list.Register(kCallbacks[2]);
    list.Invoke();
    // Slot 0 records 100, removes callback 1 and appends 9, so callback 2 moves into slot 1 and 9
    // lands in slot 2, both still ahead of the run.
    EXPECT_EQ(g_Calls, (std::vector<int>{100, 2, 9}));
}

namespace
{
int g_HandleSeen = 0;
int g_ModeSeen = 0;
const void* g_QueueSeen = nullptr;
void OnAwake(SceneHandle handle, AwakeAfterLoadQueue& queue, int mode)
{
    g_HandleSeen = handle;
    g_QueueSeen = &queue;
    g_ModeSeen = mode;
}
} // namespace

TEST(EngineEventHooks, ListsSitAtTheirNumbers)
{
    EngineEventHooks& hooks = EngineEventHooks::Instance();
    EXPECT_EQ(&hooks, &EngineEventHooks::Instance());
    // Offsets are counted in whole lists, so an extra list ahead of beforePlayerStop would move it
    // from 17 to 18 and fail here.
    const size_t list = sizeof(EngineEventList);
    EXPECT_EQ(offsetof(EngineEventHooks, afterSingleSceneLoad), 0 * list);
    EXPECT_EQ(offsetof(EngineEventHooks, didUnloadScene), 2 * list);
    EXPECT_EQ(offsetof(EngineEventHooks, preloadThreadWake), 4 * list);
    EXPECT_EQ(offsetof(EngineEventHooks, afterSceneAwake), 6 * list);
    EXPECT_EQ(offsetof(EngineEventHooks, didInitializeEngineNoGraphics), 9 * list);
    EXPECT_EQ(offsetof(EngineEventHooks, beforeCleanupEngine), 12 * list);
    EXPECT_EQ(offsetof(EngineEventHooks, beforePlayerStop), 17 * list);
    EXPECT_EQ(offsetof(EngineEventHooks, list20), 20 * list);
    EXPECT_EQ(offsetof(EngineEventHooks, visibleRenderersOfKind), 24 * list);
    EXPECT_EQ(offsetof(EngineEventHooks, list35), 35 * list);

    // The queue type belongs to the loading code; any storage stands in for it here.
    alignas(16) char queueStorage[16];
    AwakeAfterLoadQueue& queue = *reinterpret_cast<AwakeAfterLoadQueue*>(queueStorage);
    hooks.beforeSceneAwake.Register(OnAwake);
    hooks.beforeSceneAwake.Invoke(7, queue, 2);
    // The hooks object is shared by the whole process, so a callback left registered would still
    // be there for later users.
    hooks.beforeSceneAwake.Unregister(OnAwake);
    EXPECT_EQ(g_HandleSeen, 7);
    EXPECT_EQ(g_QueueSeen, queueStorage);
    EXPECT_EQ(g_ModeSeen, 2);
    EXPECT_EQ(hooks.beforeSceneAwake.Count(), 0u);
}
