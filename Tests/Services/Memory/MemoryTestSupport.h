#pragma once
// Helpers for the memory tests: a C heap that fails large requests, and routers of our own
// so the process router is never disturbed.

#include "Services/Memory/Allocators.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/mman.h>

// Requests of at least `g_FailFrom` bytes fail; smaller ones reach the C library.
inline size_t g_FailFrom = ~size_t(0);
inline void* FailingMalloc(size_t size) { return size >= g_FailFrom ? nullptr : malloc(size); }
inline void* FailingRealloc(void* ptr, size_t size) { return size >= g_FailFrom ? nullptr : realloc(ptr, size); }
inline void* FailingCalloc(size_t count, size_t size) { return count * size >= g_FailFrom ? nullptr : calloc(count, size); }
inline void* FailingAlignedMalloc(size_t size, size_t align)
{
    return size >= g_FailFrom ? nullptr : CLibraryAllocatorHooks().alignedMalloc(size, align);
}
inline const LowLevelAllocatorHooks kFailingHooks = {&FailingMalloc, &FailingRealloc, &free, &FailingCalloc,
                                                     &FailingAlignedMalloc};

class FailLargeRequests
{
public:
    explicit FailLargeRequests(size_t from)
    {
        g_FailFrom = from;
        m_Previous = SetLowLevelAllocatorHooks(&kFailingHooks);
    }
    ~FailLargeRequests()
    {
        SetLowLevelAllocatorHooks(m_Previous);
        g_FailFrom = ~size_t(0);
    }

private:
    const LowLevelAllocatorHooks* m_Previous;
};

// A C heap that hands out one page in each of many 4 GiB address windows, so that every
// block has other upper 32 address bits, as a sanitizer's heap places them. Requests over a
// page fail; a window block is moved on every realloc. Other pointers reach the C library.
class SpreadHeap
{
public:
    static const int kWindows = 24;
    static const size_t kPage = 4096;

    SpreadHeap()
    {
        s_Current = this;
        for (int i = 0; i < kWindows; ++i)
        {
            void* want = reinterpret_cast<void*>(uintptr_t(0x300000000000) + uintptr_t(i + 1) * 0x100000000ull);
            void* got = mmap(want, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            if (got != want)
            {
                if (got != MAP_FAILED)
                    munmap(got, kPage);
                return;
            }
            m_Windows[m_Mapped++] = static_cast<char*>(got);
        }
    }
    ~SpreadHeap()
    {
        for (int i = 0; i < m_Mapped; ++i)
            munmap(m_Windows[i], kPage);
        s_Current = nullptr;
    }
    bool Mapped() const { return m_Mapped == kWindows; }
    bool Holds(const void* ptr) const { return WindowOf(ptr) >= 0; }
    int Freed() const { return m_Freed; }

    // Routes the low-level allocator here for one scope.
    class Active
    {
    public:
        Active() : m_Previous(SetLowLevelAllocatorHooks(&kHooks)) {}
        ~Active() { SetLowLevelAllocatorHooks(m_Previous); }

    private:
        const LowLevelAllocatorHooks* m_Previous;
    };

private:
    int WindowOf(const void* ptr) const
    {
        for (int i = 0; i < m_Mapped; ++i)
        {
            if (ptr >= m_Windows[i] && ptr < m_Windows[i] + kPage)
                return i;
        }
        return -1;
    }
    static void* Malloc(size_t size)
    {
        SpreadHeap* self = s_Current;
        return size <= kPage && self->m_Next < self->m_Mapped ? self->m_Windows[self->m_Next++] : nullptr;
    }
    static void* Realloc(void* ptr, size_t size)
    {
        if (s_Current->WindowOf(ptr) < 0)
            return realloc(ptr, size);
        void* fresh = Malloc(size);
        if (fresh)
        {
            memcpy(fresh, ptr, size);
            ++s_Current->m_Freed;
        }
        return fresh;
    }
    static void Free(void* ptr)
    {
        if (s_Current->WindowOf(ptr) >= 0)
            ++s_Current->m_Freed;
        else
            free(ptr);
    }
    static void* AlignedMalloc(size_t size, size_t align) { return CLibraryAllocatorHooks().alignedMalloc(size, align); }
    static inline const LowLevelAllocatorHooks kHooks = {&Malloc, &Realloc, &Free, &calloc, &AlignedMalloc};
    static inline SpreadHeap* s_Current = nullptr;

    char* m_Windows[kWindows] = {};
    int m_Mapped = 0;
    int m_Next = 0;
    int m_Freed = 0;
};

// A router of the given mode, started as the engine start-up does on this (main) thread.
inline std::unique_ptr<MemoryRouter> StartedRouter(MemoryRouterMode mode = MemoryRouterMode::Allocators)
{
    SetMainThreadId();
    std::unique_ptr<MemoryRouter> router(new MemoryRouter(mode));
    router->InitThreadTempAllocator(0);
    return router;
}

inline bool IsAligned(const void* ptr, size_t align)
{
    return (reinterpret_cast<uintptr_t>(ptr) & (align - 1)) == 0;
}
