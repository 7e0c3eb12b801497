/*
 * Exercises the queue that carries messages from the shell to script objects by name. Queueing
 * only stores a message; AppShellDeliverScriptMessages then looks up each target, converts the
 * argument and calls the method, and the scripted objects note what they received in a journal the
 * tests compare. Messages that cannot be delivered are logged and dropped. The queue and the
 * journal outlive a single test, so the fixture empties both.
 */
#include "Classes/Olvex/ScriptMessageQueue.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Tests/Classes/ShellTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class ScriptMessageQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearScriptJournal();
        AppShellDeliverScriptMessages(); // nothing left over from another test
    }
    void TearDown() override { ClearScriptJournal(); }
};

ScriptMessageValue Text(const char* text)
{
    ScriptMessageValue value;
    value.type = kScriptMessageText;
    value.textValue = text;
    return value;
}

// An array holding `depth - 1` further arrays, the innermost holding the integer 7.
ScriptMessageValue NestedArrays(int depth)
{
    ScriptMessageValue value;
    value.type = kScriptMessageInteger;
    value.intValue = 7;
    // Wraps from the inside out: each round puts the value so far into a new array. Depth 0 gives
    // the bare 7 and depth 2 gives [[7]].
    for (int level = 0; level < depth; ++level)
    {
        ScriptMessageValue array;
        array.type = kScriptMessageArray;
        array.arrayValue.push_back(value);
        value = array;
    }
    return value;
}
} // namespace

TEST_F(ScriptMessageQueueTest, MessagesArriveInOrderInTheNextDeliveryAndTheQueueEmpties)
{
    ScriptedObject bridge("Bridge");
    ScriptedObject other("Other");
    AppShellQueueScriptMessage("Bridge", "Callback", "first");
    AppShellQueueScriptMessage("Other", "Callback", "");
    AppShellQueueScriptMessage("Bridge", "Callback", "third");
    // Nothing runs at queueing time; the journal stays empty until the delivery.
    EXPECT_TRUE(ScriptJournal().empty());
    EXPECT_EQ(3u, QueuedScriptMessageCount());
    AppShellDeliverScriptMessages();
    EXPECT_EQ((std::vector<std::string>{"Bridge.Callback(\"first\")", "Other.Callback(\"\")",
                                        "Bridge.Callback(\"third\")"}),
              ScriptJournal());
    EXPECT_EQ(0u, QueuedScriptMessageCount());
    // A second delivery finds nothing, so the journal stays at three entries and no message is
    // repeated.
    AppShellDeliverScriptMessages();
    EXPECT_EQ(3u, ScriptJournal().size());
}

TEST_F(ScriptMessageQueueTest, AMessageQueuedByAScriptDuringDeliveryArrivesInTheSamePass)
{
    ScriptedObject bridge("Bridge");
    AppShellQueueScriptMessage("Bridge", "Echo", "again");
    AppShellQueueScriptMessage("Bridge", "Ping", "");
    AppShellDeliverScriptMessages();
    // Echo queues its Callback while the pass is running. The new message goes behind Ping, which
    // was already waiting, and the pass goes on until the queue is empty.
    EXPECT_EQ((std::vector<std::string>{"Bridge.Echo(\"again\")", "Bridge.Ping()", "Bridge.Callback(\"again\")"}),
              ScriptJournal());
    EXPECT_EQ(0u, QueuedScriptMessageCount());
}

TEST_F(ScriptMessageQueueTest, UnknownObjectsAndMissingReceiversAreReportedAndDropped)
{
    // This object exists but has no receiver, so the report differs from the one for a name that
    // is not found.
    ScriptedObject silent("Silent", false);
    ScriptedObject bridge("Bridge");
    LogCapture capture;
    AppShellQueueScriptMessage("Nobody", "Callback", "x");
    AppShellQueueScriptMessage("Silent", "Callback", "x");
    AppShellQueueScriptMessage("Bridge", "NoSuchMethod", "x");
    // A null object name is treated as an empty one, hence the two spaces in the last expected
    // line.
    AppShellQueueScriptMessage(nullptr, "Callback", "x");
    AppShellDeliverScriptMessages();
    EXPECT_EQ("SendMessage: object Nobody not found!\n"
              "SendMessage: object Silent does not have receiver for function Callback!\n"
              "SendMessage: object Bridge does not have receiver for function NoSuchMethod!\n"
              "SendMessage: object  not found!\n",
              capture.All());
    EXPECT_TRUE(ScriptJournal().empty());
    EXPECT_EQ(0u, QueuedScriptMessageCount());
}

TEST_F(ScriptMessageQueueTest, ObjectsAreFoundByPathAndInactiveOnesAreNot)
{
    ScriptedObject root("Root");
    ScriptedObject child("Child");
    static_cast<Transform*>(child.Get()->FindTransform())
        ->SetParent(static_cast<Transform*>(root.Get()->FindTransform()), 0);
    ScriptedObject hidden("Hidden");
    hidden.Get()->Deactivate(0);
    LogCapture capture;
    AppShellQueueScriptMessage("Root/Child", "Ping", "");
    // A leading slash asks for an object at the top level. Child now sits under Root, so this path
    // fails while Root/Child succeeds.
    AppShellQueueScriptMessage("/Child", "Ping", "");
    AppShellQueueScriptMessage("Hidden", "Ping", "");
    AppShellDeliverScriptMessages();
    EXPECT_EQ((std::vector<std::string>{"Child.Ping()"}), ScriptJournal());
    EXPECT_EQ("SendMessage: object /Child not found!\nSendMessage: object Hidden not found!\n", capture.All());
}

TEST_F(ScriptMessageQueueTest, ArgumentsBecomeManagedValuesAndDeepNestingEndsInNull)
{
    ScriptedObject bridge("Bridge");
    struct Case
    {
        const char* name;
        ScriptMessageValue value;
        const char* expected;
    };
    ScriptMessageValue integer;
    integer.type = kScriptMessageInteger;
    integer.intValue = -12;
    ScriptMessageValue real;
    real.type = kScriptMessageFloat;
    real.floatValue = 1.5f;
    ScriptMessageValue none;
    // Stands for a type the conversion does not know. Inside an array it keeps its place as null,
    // so the elements around it do not shift.
    none.type = 9;
    ScriptMessageValue mixed;
    mixed.type = kScriptMessageArray;
    mixed.arrayValue = {integer, Text("h\xc3\xa9"), none};
    // Conversion stops after ten levels. Nine arrays leave the 7 at level ten, where it survives;
    // with ten arrays it falls to level eleven and becomes null. With eleven arrays the innermost
    // array is itself at level eleven, so the result is the same ten brackets around null.
    const Case cases[] = {
        {"integer", integer, "-12"},
        {"float", real, "1.5"},
        {"mixed array", mixed, "[-12, \"h\xc3\xa9\", null]"},
        {"value at level ten", NestedArrays(9), "[[[[[[[[[7]]]]]]]]]"},
        {"value at level eleven", NestedArrays(10), "[[[[[[[[[[null]]]]]]]]]]"},
        {"eleven arrays", NestedArrays(11), "[[[[[[[[[[null]]]]]]]]]]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearScriptJournal();
        // Queued as a whole message, since the AppShell function takes only text and could not
        // carry these types.
        QueueScriptMessage(ScriptMessage{"Bridge", "Receive", c.value});
        AppShellDeliverScriptMessages();
        EXPECT_EQ((std::vector<std::string>{std::string("Bridge.Receive(") + c.expected + ")"}), ScriptJournal());
    }

    // A value of no known type arrives as no argument, which a one-parameter receiver refuses.
    ClearScriptJournal();
    LogCapture capture;
    QueueScriptMessage(ScriptMessage{"Bridge", "Receive", none});
    AppShellDeliverScriptMessages();
    EXPECT_TRUE(ScriptJournal().empty());
    EXPECT_NE(capture.All().find("Failed to call function Receive of class ShellProbe\n"
                                 "Calling function Receive with no parameters but the function requires 1."),
              std::string::npos)
        << capture.All();
}

TEST_F(ScriptMessageQueueTest, MessagesQueuedFromOtherThreadsAreAllDelivered)
{
    ScriptedObject bridge("Bridge");
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                AppShellQueueScriptMessage("Bridge", "Callback", (std::to_string(t) + ":" + std::to_string(i)).c_str());
        });
    // Joining first guarantees that all 4 x 25 messages are queued before the single delivery, so
    // exactly 100 entries are expected.
    for (std::thread& producer : producers)
        producer.join();
    AppShellDeliverScriptMessages();
    ASSERT_EQ(100u, ScriptJournal().size());
    // Each producer's messages keep their order.
    for (int t = 0; t < 4; ++t)
    {
        // Entries of different producers may be interleaved in any way, so each producer is
        // checked alone: lines starting with its number must count up from 0 without a gap.
        int next = 0;
        for (const std::string& line : ScriptJournal())
            if (line.rfind("Bridge.Callback(\"" + std::to_string(t) + ":", 0) == 0)
                EXPECT_EQ("Bridge.Callback(\"" + std::to_string(t) + ":" + std::to_string(next++) + "\")", line);
        // Catches messages missing from the end, which the comparison in the loop would not
        // notice.
        EXPECT_EQ(25, next);
    }
}
