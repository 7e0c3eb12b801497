/*
 * Wraps a pthread mutex and a POSIX semaphore, and converts between seconds, ticks and nanoseconds
 * for sleeping and timing. The semaphore's methods check m_Valid first: without a created
 * semaphore a wait returns at once and a signal does nothing.
 */
#include "Services/Threads/Threads.h"

#include "Services/Platform/Platform.h"

#include <errno.h>
#include <time.h>

Mutex::Mutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // The owning thread may lock again, and must then unlock as many times as it locked.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

void Mutex::Lock()
{
    pthread_mutex_lock(&m_Mutex);
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_Mutex);
}

bool Mutex::TryLock()
{
    return pthread_mutex_trylock(&m_Mutex) == 0;
}

void Semaphore::Create()
{
    if (m_Valid)
        sem_destroy(&m_Semaphore);
    // The count starts at 0, so creating again drops signals not yet consumed.
    m_Valid = sem_init(&m_Semaphore, 0, 0) == 0;
}

void Semaphore::Destroy()
{
    if (m_Valid)
        sem_destroy(&m_Semaphore);
    m_Valid = false;
}

void Semaphore::WaitForSignal()
{
    if (!m_Valid)
        return;
    // A signal handler can interrupt the wait; only that case retries.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool Semaphore::WaitForSignal(double seconds)
{
    if (!m_Valid)
        return false;
    timespec deadline{};
    // The deadline is absolute, so retries after an interruption do not lengthen the wait.
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // Carries into seconds: 900000000 ns plus 0.25 s becomes 1 s and 150000000 ns.
    const int64_t nanoseconds = deadline.tv_nsec + static_cast<int64_t>(seconds * 1e9);
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    for (;;)
    {
        if (sem_clockwait(&m_Semaphore, CLOCK_MONOTONIC, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void Semaphore::Signal()
{
    if (m_Valid)
        sem_post(&m_Semaphore);
}

void Semaphore::Reset()
{
    Destroy();
    Create();
}

SleepInterval SleepIntervalForSeconds(double seconds)
{
    float single = static_cast<float>(seconds);
    // Makes the truncation below round down: -0.5 gives -1 whole second and 500000000 ns.
    if (seconds < 0.0)
        single += -0.99999994f;
    int64_t whole = static_cast<int64_t>(single);
    // Cut to whole microseconds.
    int64_t nanoseconds = static_cast<int64_t>((seconds - static_cast<double>(whole)) * 1000000.0) * 1000;
    return SleepInterval{whole, nanoseconds};
}

void SleepSeconds(double seconds)
{
    SleepInterval interval = SleepIntervalForSeconds(seconds);
    if (interval.seconds < 0 || interval.nanoseconds < 0 || interval.nanoseconds >= 1000000000)
        return;  // the system refuses such an interval anyway
    timespec request;
    request.tv_sec = static_cast<time_t>(interval.seconds);
    request.tv_nsec = static_cast<long>(interval.nanoseconds);
    nanosleep(&request, nullptr);
}

uint64_t TicksToNanoseconds(uint64_t ticks, const Timebase& timebase)
{
    if (timebase.denominator == 0)
        return 0;
    // Multiplying first keeps the fraction: 10 ticks at 125/3 give 416, not 375.
    return ticks * timebase.numerator / timebase.denominator;
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    // Queried once, on the first call.
    static const Timebase timebase = PlatformTimebase();
    return TicksToNanoseconds(ticks, timebase);
}

double MillisecondsSince(uint64_t startTicks)
{
    return static_cast<double>(TicksToNanoseconds(PlatformAbsoluteTicks() - startTicks)) * 1e-6;
}
