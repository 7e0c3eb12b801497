/*
 * Runs a function on a pthread and tracks it from start to join. Start fills in the object and
 * creates the thread; ThreadEntry prepares the thread's allocator and name, runs the function and
 * clears the running flag; StopAndJoin collects the result. Stopping is cooperative: the quit flag
 * is only a request that the running function has to notice. The code also remembers one thread as
 * the main thread, for IsMainThread to compare against.
 */
#include "Services/Threads/Threads.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <dlfcn.h>
#include <sched.h>
#include <string.h>

namespace
{
pthread_t g_MainThreadId;
// A pthread_t has no portable empty value, so a flag tells whether the id was set.
bool g_HasMainThreadId = false;

// Linux refuses thread names of 16 bytes or more (terminator included).
const size_t kMaxThreadNameLength = 15;
}

int ComputeSchedulingPriority(int priority, int defaultPriority, int minPriority, int maxPriority)
{
    switch (priority)
    {
        case kHighPriority: return maxPriority;
        case kNormalPriority: return defaultPriority;
        // Halfway from minimum to default, rounded down: minimum 1 and default 50 give 25.
        case kBelowNormalPriority: return minPriority + (defaultPriority - minPriority) / 2;
        default: return minPriority;
    }
}

Thread::Thread()
    : m_Handle()
    , m_HasHandle(false)
    , m_DefaultPriority(0)
    , m_RequestedPriority(0)
    , m_AffinityMask(0)
    , m_UserData(nullptr)
    , m_Entry(nullptr)
    , m_Result(nullptr)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_Priority(kNormalPriority)
    , m_Name(nullptr)
{
}

// Neither joins nor detaches, so the owner calls StopAndJoin first.
Thread::~Thread()
{
}

void Thread::Start(EntryFunction entry, void* userData, uint32_t stackSize, int affinityMask)
{
    // Everything ThreadEntry reads is stored before pthread_create, because the new thread may
    // run, and even finish, before that call returns. Setting m_Running afterwards could overwrite
    // the false stored by a thread already done.
    __atomic_store_n(&m_QuitRequested, false, __ATOMIC_SEQ_CST);
    m_UserData = userData;
    m_Entry = entry;
    m_Result = nullptr;
    __atomic_store_n(&m_Running, true, __ATOMIC_SEQ_CST);

    m_DefaultPriority = 0;
    m_AffinityMask = affinityMask;

    pthread_attr_t attributes;
    pthread_attr_t* attributesToUse = nullptr;
    // A stack size of 0 keeps the platform's default.
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        attributesToUse = &attributes;
    }
    m_HasHandle = pthread_create(&m_Handle, attributesToUse, ThreadEntry, this) == 0;
    if (attributesToUse)
        pthread_attr_destroy(&attributes);
    if (!m_HasHandle)
        return;

    int policy;
    sched_param param;
    // The priority the thread was created with becomes its normal level, the reference for the
    // other levels.
    if (pthread_getschedparam(m_Handle, &policy, &param) == 0)
        m_DefaultPriority = param.sched_priority;
    m_RequestedPriority = m_DefaultPriority;

    // A level chosen before Start was only stored by ChangePriority; it takes effect here.
    if (m_Priority != kNormalPriority)
        UpdatePriority();
}

void Thread::UpdatePriority()
{
    if (!m_HasHandle)
        return;
    int policy;
    sched_param param;
    if (pthread_getschedparam(m_Handle, &policy, &param) != 0)
        return;
    // The valid range depends on the scheduling policy, so it is asked for the policy the thread
    // has now.
    int target = ComputeSchedulingPriority(m_Priority, m_DefaultPriority,
                                           sched_get_priority_min(policy), sched_get_priority_max(policy));
    m_RequestedPriority = target;
    if (target != param.sched_priority)
    {
        param.sched_priority = target;
        pthread_setschedparam(m_Handle, policy, &param);
    }
}

void Thread::ChangePriority(int priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    if (IsRunning())
        UpdatePriority();
}

void Thread::RequestStop()
{
    __atomic_store_n(&m_QuitRequested, true, __ATOMIC_SEQ_CST);
}

bool Thread::IsCurrentThread() const
{
    return m_HasHandle && pthread_equal(m_Handle, pthread_self());
}

void Thread::StopAndJoin(bool requestQuit)
{
    if (IsRunning() && requestQuit)
        RequestStop();

    if (m_HasHandle && pthread_equal(m_Handle, pthread_self()))
    {
        std::string message = FormatToString("***Thread '%s' tried to join itself!***", m_Name ? m_Name : "");
        ReportLogEntry(message.c_str(), 0, "", 105, kLogModeError, 0, 0, nullptr);
    }
    if (m_HasHandle)
    {
        void* result = nullptr;
        // Blocks until the entry function has returned; without a quit request that may take as
        // long as the function likes.
        int error = pthread_join(m_Handle, &result);
        if (error != 0)
        {
            std::string message = FormatToString("Error joining threads: %d", error);
            ReportLogEntry(message.c_str(), 0, "", 112, kLogModeError, 0, 0, nullptr);
        }
        else
        {
            m_Result = result;
        }
        // A joined handle must not be used again. Clearing this makes a second call skip the join.
        m_HasHandle = false;
    }
    __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
}

// Names the calling thread, whichever object is passed, so it has to run on the new thread itself,
// as ThreadEntry does.
void SetThreadName(const Thread& thread)
{
    const char* name = thread.GetName();
    if (name == nullptr)
        return;
    typedef int (*SetNameFunction)(pthread_t, const char*);
    // Looked up at run time, so a C library without this function only leaves the thread unnamed.
    SetNameFunction setName = reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
    if (setName == nullptr)
        return;
    char shortName[kMaxThreadNameLength + 1];
    // strncpy writes no terminator when the name fills the space, hence the explicit one.
    // "BackgroundWorker" is cut to "BackgroundWorke".
    strncpy(shortName, name, kMaxThreadNameLength);
    shortName[kMaxThreadNameLength] = '\0';
    setName(pthread_self(), shortName);
}

void* ThreadEntry(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    // Comes before the entry function, so that the function runs with the thread's temporary
    // allocator set up.
    GetMemoryRouter()->InitThreadTempAllocator(0);
    SetThreadName(*thread);
    void* result = thread->m_Entry(thread->m_UserData);
    __atomic_store_n(&thread->m_Running, false, __ATOMIC_SEQ_CST);
    // The owner may destroy the Thread as soon as it sees it stopped: touch only the router now.
    GetMemoryRouter()->ReleaseThreadAllocators();
    // Held in a local since before the flag was cleared, so returning it does not touch the
    // Thread. pthread_join hands it to StopAndJoin.
    return result;
}

void SetMainThreadId()
{
    // The id is stored before the flag and IsMainThread reads the flag first, so a set flag means
    // the id is there. Until then IsMainThread is false on every thread.
    __atomic_store_n(&g_MainThreadId, pthread_self(), __ATOMIC_SEQ_CST);
    __atomic_store_n(&g_HasMainThreadId, true, __ATOMIC_SEQ_CST);
}

pthread_t CurrentThreadId()
{
    return pthread_self();
}

bool IsMainThread()
{
    return __atomic_load_n(&g_HasMainThreadId, __ATOMIC_SEQ_CST) &&
           pthread_equal(__atomic_load_n(&g_MainThreadId, __ATOMIC_RELAXED), pthread_self());
}
