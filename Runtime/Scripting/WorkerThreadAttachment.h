#pragma once
// The process-wide table through which native callbacks on threads other than the main thread
// (the audio system's sound-read and filter callbacks) attach their thread to the managed runtime
// for the length of one call into scripts.
//
// Four slots, each a thread, what attaching it returned and a nesting count, under one lock:
// attach(domain) counts up the calling thread's slot, or claims the first free one and attaches
// the thread in that domain; past four threads it answers a null token. detach() counts down and
// detaches the thread when its count reaches zero; false when the thread holds no slot. A thread
// that was already attached to the runtime before it took its slot (a worker attached for its
// whole life) is left attached when the slot is freed.
// Threads: any thread; the one lock serialises both operations.

#include "Platform/Ravlet/Collector.h"

#include <pthread.h>

class WorkerAttachmentTable
{
public:
    static constexpr int kSlotCount = 4;

    // The slot's thread id, or null (0) when no slot could be used.
    using Token = pthread_t;
    static Token attach(rt::Domain* domain);
    static bool detach();
    // How many threads hold a slot now.
    static int AttachedThreadCount();
};

// What every off-main callback into scripts uses: on a thread other than the main thread it
// attaches through the table on entry and detaches on exit; on the main thread it does nothing.
class ScopedWorkerAttach
{
public:
    explicit ScopedWorkerAttach(rt::Domain* domain);
    ~ScopedWorkerAttach();
    ScopedWorkerAttach(const ScopedWorkerAttach&) = delete;
    ScopedWorkerAttach& operator=(const ScopedWorkerAttach&) = delete;

    bool Attached() const { return m_Token != 0; }
    // Whether the thread may call scripts now: it holds a slot, or it is attached anyway (the
    // main thread, a worker attached for its whole life). A fifth worker thread may not.
    bool MayCallScripts() const;

private:
    WorkerAttachmentTable::Token m_Token = 0;
};
