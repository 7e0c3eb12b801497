#include "Runtime/Scripting/WorkerThreadAttachment.h"

#include "Runtime/Scripting/ScriptApi.h"
#include "Services/Threads/Threads.h"

namespace
{
struct Slot
{
    pthread_t thread;              // 0 when free
    rt::ManagedThread* runtimeThread; // null when the thread was attached before it took the slot
    int count;
};

struct Table
{
    Mutex mutex;
    Slot slots[WorkerAttachmentTable::kSlotCount] = {};
};

// Made on first use and never destroyed: a callback may still run while statics are torn down.
Table& TheTable()
{
    static Table* table = new Table();
    return *table;
}
} // namespace

WorkerAttachmentTable::Token WorkerAttachmentTable::attach(rt::Domain* domain)
{
    Table& table = TheTable();
    const pthread_t self = CurrentThreadId();
    ScopedMutexLock lock(table.mutex);
    for (Slot& slot : table.slots)
    {
        if (slot.thread != 0 && pthread_equal(slot.thread, self))
        {
            ++slot.count;
            return self;
        }
        if (slot.thread == 0)
        {
            // A free slot met before one holding this thread: the thread holds none.
            slot.thread = self;
            slot.count = 1;
            slot.runtimeThread = ScriptApi::CurrentThread() == nullptr
                                     ? ScriptApi::AttachThread(domain != nullptr ? domain : ScriptApi::CurrentDomain())
                                     : nullptr;
            return self;
        }
    }
    return 0;
}

bool WorkerAttachmentTable::detach()
{
    Table& table = TheTable();
    const pthread_t self = CurrentThreadId();
    ScopedMutexLock lock(table.mutex);
    for (Slot& slot : table.slots)
    {
        if (slot.thread == 0 || !pthread_equal(slot.thread, self))
            continue;
        if (--slot.count == 0)
        {
            if (slot.runtimeThread != nullptr)
                ScriptApi::DetachThread(slot.runtimeThread);
            slot = Slot{};
        }
        return true;
    }
    return false;
}

int WorkerAttachmentTable::AttachedThreadCount()
{
    Table& table = TheTable();
    ScopedMutexLock lock(table.mutex);
    int count = 0;
    for (const Slot& slot : table.slots)
        count += slot.thread != 0 ? 1 : 0;
    return count;
}

ScopedWorkerAttach::ScopedWorkerAttach(rt::Domain* domain)
{
    if (!IsMainThread())
        m_Token = WorkerAttachmentTable::attach(domain);
}

ScopedWorkerAttach::~ScopedWorkerAttach()
{
    if (m_Token != 0)
        WorkerAttachmentTable::detach();
}

bool ScopedWorkerAttach::MayCallScripts() const { return m_Token != 0 || ScriptApi::CurrentThread() != nullptr; }
