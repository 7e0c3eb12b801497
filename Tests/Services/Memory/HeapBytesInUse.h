#pragma once
// Heap bytes in use by the whole process, for tests that look for memory left behind.

#include <cstddef>

#include <malloc.h>

// g++ says a sanitizer is on by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OLVEX_HEAP_OF_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OLVEX_HEAP_OF_SANITIZER 1
#endif
#endif

#if defined(OLVEX_HEAP_OF_SANITIZER)
// From the sanitizer runtime (its header ships with clang only).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// The sanitizers' allocator's count, or glibc's.
inline size_t HeapBytesInUse()
{
#if defined(OLVEX_HEAP_OF_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
