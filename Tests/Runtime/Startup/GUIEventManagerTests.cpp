/*
 * Checks the GUI event queue by filling it with records from one helper and reading them back
 * through indexed access, removal and popping. Records that own a command name are followed
 * through queueing, popping, copying and assignment, since each step has to leave an independent
 * string. Most tests build a queue on the stack; the last uses the process-wide one, which needs
 * the startup hooks run first.
 */
#include "Runtime/Startup/GUIEventManager.h"

#include "Services/Utility/StartupShutdown.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
GUIEventRecord MouseEvent(int64_t type, float x, const char* command = nullptr)
{
    GUIEventRecord record;
    record.type = type;
    record.mousePosition[0] = x;
    record.pressure = 1.0f;
    record.SetCommandName(command);
    return record;
}
} // namespace

TEST(GUIEventQueue, DropsRecordsOfTypeNoneAndSixteen)
{
    GUIEventManager queue;
    // A default record is dropped without an error, so only the count shows it.
    queue.QueueEvent(GUIEventRecord());
    queue.QueueEvent(MouseEvent(kGUIEventIgnored, 1.0f));
    EXPECT_EQ(queue.GetEventCount(), 0);
    for (int64_t type : {kGUIEventMouseDown, kGUIEventMouseUp, kGUIEventMouseMove, kGUIEventMouseDrag, kGUIEventUsed})
        queue.QueueEvent(MouseEvent(type, 0.0f));
    EXPECT_EQ(queue.GetEventCount(), 5);
}

TEST(GUIEventQueue, CommandNamesAreSeparateCopies)
{
    char name[] = "Copy";
    GUIEventManager queue;
    GUIEventRecord original = MouseEvent(kGUIEventMouseDown, 3.0f, name);
    queue.QueueEvent(original);
    // Changes the caller's buffer after queueing: a queue or record that had kept the pointer
    // would now read "Xopy".
    name[0] = 'X';
    ASSERT_EQ(queue.GetEventCount(), 1);
    const char* queued = queue.GetEventAt(0).commandName;
    ASSERT_NE(queued, nullptr);
    EXPECT_NE(queued, original.commandName);
    EXPECT_STREQ(queued, "Copy");

    // Starts with a name of its own, so the pop has to replace "Old" and not just fill an empty
    // field.
    GUIEventRecord popped = MouseEvent(kGUIEventMouseUp, 0.0f, "Old");
    ASSERT_TRUE(queue.PopEvent(popped));
    EXPECT_EQ(popped.type, kGUIEventMouseDown);
    EXPECT_EQ(popped.mousePosition[0], 3.0f);
    ASSERT_NE(popped.commandName, nullptr);
    EXPECT_NE(popped.commandName, original.commandName);
    EXPECT_STREQ(popped.commandName, "Copy");
    EXPECT_EQ(queue.GetEventCount(), 0);

    // Assignment and copy keep a null name null.
    GUIEventRecord unnamed = MouseEvent(kGUIEventMouseMove, 1.0f);
    popped = unnamed;
    EXPECT_EQ(popped.commandName, nullptr);
    GUIEventRecord copy(unnamed);
    EXPECT_EQ(copy.commandName, nullptr);
    // Self-assignment must leave the record usable.
    copy = copy;
    EXPECT_EQ(copy.type, kGUIEventMouseMove);
}

TEST(GUIEventQueue, PopFromEmptyLeavesTheRecordAlone)
{
    GUIEventManager queue;
    GUIEventRecord record = MouseEvent(kGUIEventMouseDrag, 7.0f, "Keep");
    EXPECT_FALSE(queue.PopEvent(record));
    EXPECT_EQ(record.type, kGUIEventMouseDrag);
    EXPECT_STREQ(record.commandName, "Keep");
}

TEST(GUIEventQueue, FirstInFirstOutAndRemovalKeepsOrder)
{
    GUIEventManager queue;
    for (int i = 0; i < 200; ++i) // more than one block of the queue
        queue.QueueEvent(MouseEvent(kGUIEventMouseMove, static_cast<float>(i)));
    queue.RemoveEventAt(1);
    // Indices count what is left: with 1 gone, index 150 holds the event made with 151, hence the
    // 151 skipped below.
    queue.RemoveEventAt(150);
    queue.RemoveEventAt(-1);  // outside: nothing happens
    // With 198 events left the last index is 197, so this is one past the end and removes nothing.
    queue.RemoveEventAt(198);
    ASSERT_EQ(queue.GetEventCount(), 198);
    std::vector<float> order;
    GUIEventRecord record;
    while (queue.PopEvent(record))
        order.push_back(record.mousePosition[0]);
    std::vector<float> expected;
    for (int i = 0; i < 200; ++i)
        if (i != 1 && i != 151)
            expected.push_back(static_cast<float>(i));
    EXPECT_EQ(order, expected);
}

TEST(GUIEventQueue, TheProcessQueueLivesFromStartupHooks)
{
    RunStartupHooks();
    GUIEventManager* queue = GUIEventManagerInstance();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(queue) % 16, 0u);
    queue->QueueEvent(MouseEvent(kGUIEventMouseDown, 1.0f, "Named"));
    // Also leaves the shared queue empty for whatever runs later in this process.
    queue->Clear();
    EXPECT_EQ(queue->GetEventCount(), 0);
}
