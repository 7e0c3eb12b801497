/*
 * Collects initialise and clean-up callbacks in one process-wide table, runs them by order at
 * start-up and backwards at shutdown, and passes queued work to the main thread. Static
 * registration objects reach the table through the free functions. A managed object's record
 * travels as the userData of its hook, and the record's object pointer tells the creating and
 * destroying callbacks whether there is anything to do. The table takes no lock, while the work
 * queue guards its deque with a mutex.
 */
#include "Services/Utility/StartupShutdown.h"

#include "Services/Threads/Threads.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace
{
StartupShutdownHookTable& GlobalHookTable()
{
    // Built on first use: static registration objects of other files may run first.
    static StartupShutdownHookTable table;
    return table;
}

struct MainThreadWorkQueue
{
    Mutex mutex;
    std::deque<MainThreadWorkItem*> items;
};

void CopyName(char (&out)[32], const char* name)
{
    // strncpy writes no terminator when the name has 31 characters or more, so the next line sets
    // it. A 40-character name keeps its first 31.
    std::strncpy(out, name != nullptr ? name : "", sizeof out - 1);
    out[sizeof out - 1] = '\0';
}

void CreateStaticObject(StaticObjectRecord* record)
{
    const int line = record->name[0] != '\0' ? 55 : 57;
    void* memory = LabelAlloc(record->size, record->label, 0, static_cast<int>(record->alignment), "", line);
    if (memory == nullptr)
        return; // reported by the router; users test the pointer
    record->construct(memory);
    // Set only after the constructor returns, so the record still reads as having no object while
    // construct runs.
    record->object = memory;
}

void CreateStaticObjectIfAbsent(void* userData)
{
    StaticObjectRecord* record = static_cast<StaticObjectRecord*>(userData);
    if (record->object == nullptr)
        CreateStaticObject(record);
}

void DestroyStaticObject(void* userData)
{
    StaticObjectRecord* record = static_cast<StaticObjectRecord*>(userData);
    // Clean-ups also run when the start-up hook never ran or the allocation failed, so a missing
    // object is a normal case. Clearing the pointer at the end makes a repeated shutdown pass do
    // nothing.
    if (record->object == nullptr)
        return;
    record->destruct(record->object);
    LabelFree(record->object, record->label);
    record->object = nullptr;
}

MainThreadWorkQueue& WorkQueue()
{
    static MainThreadWorkQueue queue;
    return queue;
}
} // namespace

StartupShutdownHook::StartupShutdownHook(StartupShutdownFunction initFn, StartupShutdownFunction cleanupFn,
                                         int order, void* userData)
    : order(order), userData(userData), initialize(initFn), cleanup(cleanupFn), done(0)
{
    // The table fills an entry of its own from these values and marks that entry as done, so this
    // object's done stays 0.
    AddStartupShutdownHook(initFn, cleanupFn, order, userData);
}

void StartupShutdownHookTable::Add(StartupShutdownFunction initFn, StartupShutdownFunction cleanupFn, int order,
                                   void* userData)
{
    if (m_Count >= kCapacity)
        __builtin_trap(); // more hooks than the table was sized for: a programming error
    StartupShutdownHook& hook = m_Hooks[m_Count++];
    hook.order = order;
    hook.userData = userData;
    hook.initialize = initFn;
    hook.cleanup = cleanupFn;
    hook.done = 0;
}

void StartupShutdownHookTable::RunStartup()
{
    std::sort(m_Hooks, m_Hooks + m_Count,
              [](const StartupShutdownHook& a, const StartupShutdownHook& b) { return a.order < b.order; });
    // m_Count is read again after every call: a hook may register further hooks.
    for (int i = 0; i < m_Count; ++i)
    {
        StartupShutdownHook& hook = m_Hooks[i];
        // The done flag lets a second RunStartup skip what has already run and pick up only hooks
        // added since.
        if (hook.initialize == nullptr || hook.done)
            continue;
        hook.initialize(hook.userData);
        m_Hooks[i].done = 1;
    }
}

void StartupShutdownHookTable::RunShutdown()
{
    // After a start-up sort, orders 1, 5, 9 are cleaned up as 9, 5, 1, so a hook can still use
    // what lower orders set up. Without a start-up run, this is the reverse of registration.
    for (int i = m_Count - 1; i >= 0; --i)
    {
        if (m_Hooks[i].cleanup != nullptr)
            m_Hooks[i].cleanup(m_Hooks[i].userData);
    }
}

void StartupShutdownHookTable::AddStaticObject(StaticObjectRecord* record, const char* name, const char* areaName,
                                               int creationKind, int order)
{
    CopyName(record->name, name);
    CopyName(record->areaName, areaName);
    if (creationKind == kCreateAtRegistration)
        CreateStaticObject(record);
    // A kind 0 hook has no initialise function because creation was already tried above, yet its
    // order still decides when the object is destroyed. The table keeps the record pointer, so the
    // record must outlive the shutdown run.
    Add(creationKind == kCreateAtStartup ? CreateStaticObjectIfAbsent : nullptr, DestroyStaticObject, order, record);
}

void RegisterStaticObject(StaticObjectRecord* record, const char* name, const char* areaName, int creationKind,
                          int order)
{
    GlobalHookTable().AddStaticObject(record, name, areaName, creationKind, order);
}

void AddStartupShutdownHook(StartupShutdownFunction initFn, StartupShutdownFunction cleanupFn, int order,
                            void* userData)
{
    GlobalHookTable().Add(initFn, cleanupFn, order, userData);
}

void RunStartupHooks()
{
    GlobalHookTable().RunStartup();
}

void RunShutdownHooks()
{
    GlobalHookTable().RunShutdown();
}

void QueueMainThreadWork(MainThreadWorkItem* item)
{
    MainThreadWorkQueue& queue = WorkQueue();
    ScopedMutexLock lock(queue.mutex);
    queue.items.push_back(item);
}

void RunMainThreadWorkQueue()
{
    MainThreadWorkQueue& queue = WorkQueue();
    std::deque<MainThreadWorkItem*> pending;
    {
        ScopedMutexLock lock(queue.mutex);
        // Taking the whole queue by swap keeps the lock short and leaves the mutex free while
        // items run, so an item's Run can queue more work without waiting on this function.
        pending.swap(queue.items);
    }
    for (MainThreadWorkItem* item : pending)
    {
        item->Run();
        delete item;
    }
}
