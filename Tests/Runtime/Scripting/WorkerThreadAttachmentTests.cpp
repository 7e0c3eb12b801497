// The worker-thread attachment table: nesting on one thread, the four-slot limit, the main
// thread left alone, and a thread attached for its own life left attached.

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/WorkerThreadAttachment.h"
#include "Services/Threads/Threads.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Requires an empty table before and after each test, so a leaked slot is reported by the test
// that leaked it. The fatal assertion in SetUp keeps a test body from running on a table that is
// already partly used.
class WorkerAttachment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureScriptingEngine();
        ASSERT_EQ(WorkerAttachmentTable::AttachedThreadCount(), 0);
    }
    void TearDown() override { EXPECT_EQ(WorkerAttachmentTable::AttachedThreadCount(), 0) << "every slot freed"; }
};

// Threads that hold their attachment until released, so several are attached at once.
class Gate
{
public:
    // Counts the calling thread in, then blocks it until Open. Waiting releases the mutex, which
    // lets further threads arrive.
    void Arrive()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        ++m_Arrived;
        // Arriving threads and WaitFor share one condition variable, so all are notified: waking a
        // single thread could pick another holder and leave WaitFor asleep.
        m_Changed.notify_all();
        m_Changed.wait(lock, [&] { return m_Open; });
    }
    void WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate is tested before sleeping, so arrivals that came before this call are not
        // missed.
        m_Changed.wait(lock, [&] { return m_Arrived >= count; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Nothing sets this back, so a gate serves one round, and a thread arriving later passes
        // straight through.
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Arrived = 0;
    bool m_Open = false;
};

TEST_F(WorkerAttachment, NestedAttachmentsOnOneThreadDetachOnlyAtTheOutermostEnd)
{
    // Filled in by the worker and read only after join, so the two threads never access it at the
    // same time.
    struct Seen
    {
        bool attachedAfterThree, attachedAfterTwoDetaches, attachedAtTheEnd, extraDetach;
        int slotsWhileNested;
    } seen{};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(WorkerAttachmentTable::attach(nullptr), CurrentThreadId()) << "the token is the thread's id";
        seen.attachedAfterThree = ScriptApi::CurrentThread() != nullptr;
        seen.slotsWhileNested = WorkerAttachmentTable::AttachedThreadCount();
        EXPECT_TRUE(WorkerAttachmentTable::detach());
        EXPECT_TRUE(WorkerAttachmentTable::detach());
        seen.attachedAfterTwoDetaches = ScriptApi::CurrentThread() != nullptr;
        EXPECT_TRUE(WorkerAttachmentTable::detach());
        seen.attachedAtTheEnd = ScriptApi::CurrentThread() != nullptr;
        // The fourth detach against three attaches: it returns false and leaves the table as it
        // was.
        seen.extraDetach = WorkerAttachmentTable::detach();
    });
    worker.join();
    EXPECT_TRUE(seen.attachedAfterThree);
    EXPECT_EQ(seen.slotsWhileNested, 1) << "one slot for the three";
    EXPECT_TRUE(seen.attachedAfterTwoDetaches);
    EXPECT_FALSE(seen.attachedAtTheEnd) << "the third detach detached the thread";
    EXPECT_FALSE(seen.extraDetach) << "a thread without a slot";
}

TEST_F(WorkerAttachment, AFifthThreadGetsANullTokenAndItsGuardDetachesNothing)
{
    Gate gate;
    std::vector<std::thread> holders;
    for (int i = 0; i < WorkerAttachmentTable::kSlotCount; ++i)
        holders.emplace_back([&] {
            // The guard lives across Arrive, so its slot stays taken until the gate opens.
            ScopedWorkerAttach attach(nullptr);
            EXPECT_TRUE(attach.Attached());
            EXPECT_TRUE(attach.MayCallScripts());
            gate.Arrive();
        });
    // Without this wait the fifth thread could start while a slot is still free and get a real
    // token.
    gate.WaitFor(WorkerAttachmentTable::kSlotCount);
    EXPECT_EQ(WorkerAttachmentTable::AttachedThreadCount(), 4);
    // These start at the opposite of what is expected, as does the token, so a value the thread
    // never wrote fails the checks.
    bool fifthAttached = true, fifthMayCall = true, fifthRuntimeThread = true;
    WorkerAttachmentTable::Token token = 1;
    std::thread fifth([&] {
        // The null token took no slot, so no detach follows it.
        token = WorkerAttachmentTable::attach(nullptr);
        {
            ScopedWorkerAttach attach(nullptr);
            fifthAttached = attach.Attached();
            fifthMayCall = attach.MayCallScripts();
        }
        fifthRuntimeThread = ScriptApi::CurrentThread() != nullptr;
    });
    fifth.join();
    EXPECT_EQ(token, WorkerAttachmentTable::Token{0});
    EXPECT_FALSE(fifthAttached);
    EXPECT_FALSE(fifthMayCall) << "its callback must not call scripts";
    EXPECT_FALSE(fifthRuntimeThread);
    EXPECT_EQ(WorkerAttachmentTable::AttachedThreadCount(), 4) << "the four holders keep their slots";
    // Must come before the joins, as the holders are blocked in Arrive and would never finish.
    gate.Open();
    for (std::thread& t : holders)
        t.join();
}

TEST_F(WorkerAttachment, TheMainThreadNeverTouchesTheTable)
{
    ASSERT_TRUE(IsMainThread());
    {
        ScopedWorkerAttach attach(nullptr);
        // Attached tells only whether this guard took a slot. Here it is false although scripts
        // may be called, whereas for a fifth worker both are false.
        EXPECT_FALSE(attach.Attached());
        EXPECT_TRUE(attach.MayCallScripts()) << "the main thread is attached anyway";
        EXPECT_EQ(WorkerAttachmentTable::AttachedThreadCount(), 0);
    }
    EXPECT_NE(ScriptApi::CurrentThread(), nullptr);
}

TEST_F(WorkerAttachment, AWorkerAttachedForItsLifeStaysAttachedWhenItsSlotIsFreed)
{
    bool attachedAfter = false;
    std::thread worker([&] {
        // Declared outside the inner block, so it outlives the guard that takes a slot on the
        // already attached thread.
        rt::ScopedThreadAttach life;
        {
            ScopedWorkerAttach attach(nullptr);
            EXPECT_TRUE(attach.Attached());
        }
        // Read while the outer attachment is still in scope: null here would mean that freeing the
        // slot had detached the thread.
        attachedAfter = ScriptApi::CurrentThread() != nullptr;
    });
    worker.join();
    EXPECT_TRUE(attachedAfter);
}
} // namespace
