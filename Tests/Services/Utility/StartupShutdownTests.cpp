/*
 * Tests startup and shutdown hooks, objects created and destroyed through them, and the queue of
 * work for the main thread. Most hook tests fill a table of their own, run startup and then
 * shutdown, and compare the recorded calls. One test instead goes through the process-wide table,
 * which a static object fills before main. Results collect in globals, because hooks are plain
 * functions that receive just a user data pointer.
 */
#include "Services/Utility/StartupShutdown.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> g_Trace;

// Reads the user data as a null-terminated string, so a hook using this needs non-null text that
// is still alive when the hook runs.
void TraceInit(void* userData)
{
    g_Trace.push_back("init " + std::string(static_cast<const char*>(userData)));
}

void TraceCleanup(void* userData)
{
    g_Trace.push_back("cleanup " + std::string(static_cast<const char*>(userData)));
}

class HookTableTest : public ::testing::Test
{
protected:
    void SetUp() override { g_Trace.clear(); }
    // Created anew for each test, so no hooks carry over.
    std::unique_ptr<StartupShutdownHookTable> table = std::make_unique<StartupShutdownHookTable>();
};

// Hands the table to InitThatAddsAHook, whose user data is already taken by the trace text. It
// must be set before RunStartup.
StartupShutdownHookTable* g_TableForNested = nullptr;

void InitThatAddsAHook(void* userData)
{
    TraceInit(userData);
    // Static because the added hook reads this text after the function has returned.
    static char nested[] = "nested";
    g_TableForNested->Add(TraceInit, TraceCleanup, -100, nested);
}
} // namespace

TEST_F(HookTableTest, InitialiseByOrderAndCleanUpInReverse)
{
    // Arrays rather than literals, since a string literal is const and does not convert to the
    // void* user data.
    char five[] = "5", minusOne[] = "-1", zero[] = "0";
    table->Add(TraceInit, TraceCleanup, 5, five);
    table->Add(TraceInit, TraceCleanup, -1, minusOne);
    table->Add(TraceInit, TraceCleanup, 0, zero);

    table->RunStartup();
    table->RunShutdown();
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"init -1", "init 0", "init 5", "cleanup 5", "cleanup 0",
                                                 "cleanup -1"}));
}

TEST_F(HookTableTest, CleanupRunsWithoutInitialiseFunction)
{
    char a[] = "a", b[] = "b";
    table->Add(nullptr, TraceCleanup, 0, a);
    table->Add(TraceInit, nullptr, 1, b);
    table->RunStartup();
    table->RunShutdown();
    // "a" is cleaned up although it had no function to run at startup, and the missing cleanup of
    // "b" is skipped.
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"init b", "cleanup a"}));
}

TEST_F(HookTableTest, SecondRunOnlyInitialisesHooksAddedSince)
{
    char first[] = "first", late[] = "late";
    table->Add(TraceInit, nullptr, 0, first);
    table->RunStartup();
    // An order of -5 would place this before "first", but that hook has already run and is not
    // repeated.
    table->Add(TraceInit, nullptr, -5, late);
    table->RunStartup();
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"init first", "init late"}));
}

TEST_F(HookTableTest, HookAddedByARunningHookRunsInTheSameWalk)
{
    char outer[] = "outer", after[] = "after";
    g_TableForNested = table.get();
    table->Add(InitThatAddsAHook, nullptr, 0, outer);
    table->Add(TraceInit, nullptr, 1, after);
    table->RunStartup();
    // Appended, not sorted in: it runs last despite its order of -100.
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"init outer", "init after", "init nested"}));
    EXPECT_EQ(table->Count(), 3);
}

TEST_F(HookTableTest, TableOverflowTraps)
{
    // Filling the table to exactly kCapacity is allowed; one more entry ends the process. The null
    // functions do no harm here because the hooks are never run.
    for (int i = 0; i < StartupShutdownHookTable::kCapacity; ++i)
        table->Add(nullptr, nullptr, i, nullptr);
    EXPECT_EQ(table->Count(), StartupShutdownHookTable::kCapacity);
    // The death test runs the call in a child process, so this one carries on.
    EXPECT_DEATH(table->Add(nullptr, nullptr, 0, nullptr), "");
}

namespace
{
int g_StaticHookRuns = 0;
void CountStaticInit(void*)
{
    ++g_StaticHookRuns;
}
// Adding 100 lets one number show both kinds of call: 101 means one startup and one cleanup.
void CountStaticCleanup(void*)
{
    g_StaticHookRuns += 100;
}
// Registered by static initialisation, as engine modules do.
StartupShutdownHook g_StaticRegistration(CountStaticInit, CountStaticCleanup, 0);
} // namespace

TEST(StartupShutdownHooks, StaticRegistrationRunsThroughTheProcessTable)
{
    // Registration alone must not run the hook. This also expects that no earlier test in the
    // process has run the startup hooks.
    EXPECT_EQ(g_StaticHookRuns, 0);
    RunStartupHooks();
    EXPECT_EQ(g_StaticHookRuns, 1);
    RunStartupHooks();
    EXPECT_EQ(g_StaticHookRuns, 1);
    RunShutdownHooks();
    EXPECT_EQ(g_StaticHookRuns, 101);
}

namespace
{
std::vector<int> g_WorkRun;
int g_WorkDeleted = 0;

// Records its id when run and counts its own deletion. Items are made with new and handed over, so
// the queue must delete them. An item may queue a follow-up with ten times its id, which queues
// nothing further.
class RecordingWork : public MainThreadWorkItem
{
public:
    RecordingWork(int id, bool queueAnother) : m_Id(id), m_QueueAnother(queueAnother) {}
    ~RecordingWork() override { ++g_WorkDeleted; }
    void Run() override
    {
        g_WorkRun.push_back(m_Id);
        if (m_QueueAnother)
            QueueMainThreadWork(new RecordingWork(m_Id * 10, false));
    }

private:
    int m_Id;
    bool m_QueueAnother;
};
} // namespace

TEST(MainThreadWorkQueue, RunsInOrderDeletesAndDefersNewWork)
{
    g_WorkRun.clear();
    g_WorkDeleted = 0;
    QueueMainThreadWork(new RecordingWork(1, false));
    // Joining before the third item is queued fixes the order at 1, 2, 3 despite the second
    // thread.
    std::thread other([] { QueueMainThreadWork(new RecordingWork(2, true)); });
    other.join();
    QueueMainThreadWork(new RecordingWork(3, false));

    RunMainThreadWorkQueue();
    // Item 2 queued item 20 while the queue was being run, so 20 has to wait for the next run.
    EXPECT_EQ(g_WorkRun, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g_WorkDeleted, 3);

    RunMainThreadWorkQueue();
    EXPECT_EQ(g_WorkRun, (std::vector<int>{1, 2, 3, 20}));
    EXPECT_EQ(g_WorkDeleted, 4);

    RunMainThreadWorkQueue();
    EXPECT_EQ(g_WorkDeleted, 4);
}

namespace
{
int g_Constructed = 0;
int g_Destructed = 0;

// Counts constructions and destructions, so a second creation or destruction would show.
struct Registry
{
    Registry() { ++g_Constructed; }
    ~Registry() { ++g_Destructed; }
    int values[8] = {};
};
} // namespace

TEST_F(HookTableTest, StaticObjectOfKindOneLivesBetweenStartupAndShutdown)
{
    g_Constructed = g_Destructed = 0;
    // The second argument is the alignment, checked below by taking the address modulo 16.
    static StaticObject<Registry> record(kMemUtility, 16);
    // With kCreateAtStartup the record gets its names now, but Get() stays null until RunStartup.
    table->AddStaticObject(&record, "LogMessages", "Logging", kCreateAtStartup, 0);
    EXPECT_STREQ(record.name, "LogMessages");
    EXPECT_STREQ(record.areaName, "Logging");
    EXPECT_EQ(record.Get(), nullptr);

    table->RunStartup();
    ASSERT_NE(record.Get(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record.Get()) % 16, 0u);
    EXPECT_EQ(g_Constructed, 1);
    record.Get()->values[7] = 3;

    table->RunShutdown();
    EXPECT_EQ(record.Get(), nullptr);
    EXPECT_EQ(g_Destructed, 1);
    table->RunShutdown(); // a second destroy finds nothing
    EXPECT_EQ(g_Destructed, 1);
}

TEST_F(HookTableTest, StaticObjectOfKindZeroExistsFromRegistration)
{
    g_Constructed = g_Destructed = 0;
    static StaticObject<Registry> record(kMemUtility);
    // The object exists as soon as this returns. A null name is stored as empty text, and the area
    // name is cut to its first 31 characters.
    table->AddStaticObject(&record, nullptr, "a very long area name that does not fit in 31", kCreateAtRegistration, 3);
    ASSERT_NE(record.Get(), nullptr);
    EXPECT_STREQ(record.name, "");
    EXPECT_EQ(std::string(record.areaName), std::string("a very long area name that does not fit in 31").substr(0, 31));
    table->RunStartup();
    EXPECT_EQ(g_Constructed, 1); // not created a second time
    table->RunShutdown();
    EXPECT_EQ(record.Get(), nullptr);
    EXPECT_EQ(g_Destructed, 1);
}
