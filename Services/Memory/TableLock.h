#pragma once
// Private: the lock of the heaps' own records (address tables, free lists, block records),
// taken for a few loads and stores at a time, and the calling thread's marker.

// An address that tells the calling thread apart from every other live thread, without a
// system call.
inline const void* CurrentThreadMarker()
{
    static thread_local char marker;
    return &marker;
}

// An uncontended take costs one atomic exchange; a waiter spins briefly, then yields.
// Recursive, as a report made under it may allocate.
class TableLock
{
public:
    void Lock()
    {
        const void* self = CurrentThreadMarker();
        const void* expected = nullptr;
        if (__atomic_compare_exchange_n(&m_Owner, &expected, self, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            m_Depth = 1;
        else if (expected == self)
            ++m_Depth;
        else
            Wait(self);
    }
    void Unlock()
    {
        if (--m_Depth == 0)
            __atomic_store_n(&m_Owner, nullptr, __ATOMIC_RELEASE);
    }

private:
    void Wait(const void* self);

    const void* m_Owner = nullptr;  // the owning thread's marker; accessed atomically
    int m_Depth = 0;
};

class ScopedTableLock
{
public:
    explicit ScopedTableLock(TableLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~ScopedTableLock() { m_Lock.Unlock(); }
    ScopedTableLock(const ScopedTableLock&) = delete;
    ScopedTableLock& operator=(const ScopedTableLock&) = delete;

private:
    TableLock& m_Lock;
};
