#pragma once
// Helpers for the memory tests: a C heap that fails large requests, and routers of our own
// so the process router is never disturbed.

#include "Runtime/Services/Memory/Allocators.h"
#include "Runtime/Services/Memory/MemoryRouter.h"
#include "Runtime/Services/Threads/Threads.h"

#include <cstdlib>
#include <memory>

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
