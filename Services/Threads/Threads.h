#pragma once
// Threads: named engine threads, recursive mutexes with their scoped lock, counting
// semaphores, the main-thread identity, sleeping and the tick clock.
//
// Owns: one POSIX thread per started Thread (its owner must join it before destroying
// the object), one recursive mutex per Mutex, one semaphore per Semaphore.
// Threads: every function may be called from any thread. SetMainThreadId is called
// once by the engine start-up before any other engine thread exists.
// Failures: joining fails soft (reported through the log, handle cleared); mutex,
// semaphore and sleep calls report nothing. A thread whose creation was refused is
// still safe to join and destroy.

#include <pthread.h>
#include <semaphore.h>
#include <cstdint>

enum ThreadPriority : int
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

// The scheduling priority a ThreadPriority level maps to, given the priority the thread
// had when it was created and the range of its scheduling policy. Every level other than
// BelowNormal, Normal and High maps like Low.
int ComputeSchedulingPriority(int priority, int defaultPriority, int minPriority, int maxPriority);

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 takes the system default; affinityMask -1 means none (recorded only).
    void Start(EntryFunction entry, void* userData, uint32_t stackSize = 0, int affinityMask = -1);
    void StopAndJoin(bool requestQuit = true);
    void RequestStop();
    void ChangePriority(int priority);

    // Set before Start; the thread names itself with it (not owned). Linux keeps at most
    // 15 characters of a thread name, so longer names are cut.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    bool IsRunning() const { return __atomic_load_n(&m_Running, __ATOMIC_SEQ_CST); }
    bool IsQuitRequested() const { return __atomic_load_n(&m_QuitRequested, __ATOMIC_SEQ_CST); }
    int GetPriority() const { return m_Priority; }
    bool IsCurrentThread() const;
    // What the last join returned from the entry function.
    void* GetResult() const { return m_Result; }

    // The scheduling priority the thread had right after creation, and the last one this
    // object asked the system for (the default until a priority other than Normal applies).
    int DefaultSchedulingPriority() const { return m_DefaultPriority; }
    int RequestedSchedulingPriority() const { return m_RequestedPriority; }
    int AffinityMask() const { return m_AffinityMask; }

private:
    friend void* ThreadEntry(void* thread);
    void UpdatePriority();

    pthread_t m_Handle;
    bool m_HasHandle;
    int m_DefaultPriority;
    int m_RequestedPriority;
    int m_AffinityMask;
    void* m_UserData;
    EntryFunction m_Entry;
    void* m_Result;
    bool m_Running;
    bool m_QuitRequested;
    int m_Priority;
    const char* m_Name;
};

// The start routine of every engine thread; its argument is the Thread.
void* ThreadEntry(void* thread);

// Names the calling thread with the thread's name (nothing when the name is null).
void SetThreadName(const Thread& thread);

void SetMainThreadId();
pthread_t CurrentThreadId();
bool IsMainThread();

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();

private:
    pthread_mutex_t m_Mutex;
};

class ScopedMutexLock
{
public:
    explicit ScopedMutexLock(Mutex& mutex) : m_Mutex(&mutex) { m_Mutex->Lock(); }
    ~ScopedMutexLock() { m_Mutex->Unlock(); }
    ScopedMutexLock(const ScopedMutexLock&) = delete;
    ScopedMutexLock& operator=(const ScopedMutexLock&) = delete;

private:
    Mutex* m_Mutex;
};

// A counting semaphore that starts at 0. After Destroy, waits return at once and
// signals are dropped until Create or Reset.
class Semaphore
{
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Create();
    void Destroy();
    void WaitForSignal();
    // Waits at most `seconds` (monotonic clock); true when a signal was taken.
    bool WaitForSignal(double seconds);
    void Signal();
    // Drops every banked signal; only while nobody waits.
    void Reset();

private:
    sem_t m_Semaphore;
    bool m_Valid = false;
};

// The interval SleepSeconds asks the system for: whole seconds, and the fraction with
// microsecond resolution in nanoseconds.
struct SleepInterval
{
    int64_t seconds;
    int64_t nanoseconds;
};
SleepInterval SleepIntervalForSeconds(double seconds);

// Sleeps; an interruption by a signal ends the sleep early.
void SleepSeconds(double seconds);

struct Timebase;
// Converts a difference of PlatformAbsoluteTicks to nanoseconds (product first, unsigned
// 64-bit; a denominator of 0 gives 0).
uint64_t TicksToNanoseconds(uint64_t ticks, const Timebase& timebase);
uint64_t TicksToNanoseconds(uint64_t ticks);
// Milliseconds since `startTicks` (a PlatformAbsoluteTicks value): the one clock that load
// budgets and timing messages measure with. Truncate it for whole milliseconds.
double MillisecondsSince(uint64_t startTicks);
