#include "Services/Memory/TableLock.h"

#include <sched.h>

// Held by another thread: spin a little (a table is held for a few stores), then yield.
void TableLock::Wait(const void* self)
{
    for (int spins = 0;; ++spins)
    {
        if (spins >= 64)
            sched_yield();
#if defined(__x86_64__) || defined(__i386__)
        else
            __builtin_ia32_pause();
#endif
        const void* expected = nullptr;
        if (__atomic_load_n(&m_Owner, __ATOMIC_RELAXED) == nullptr &&
            __atomic_compare_exchange_n(&m_Owner, &expected, self, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            break;
    }
    m_Depth = 1;
}
