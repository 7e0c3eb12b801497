#include "Services/Files/AsyncReadManager.h"

#include "Services/Files/FileAccessor.h"
#include "Services/Files/FileAllocation.h"
#include "Services/Logging/Logging.h"

#include <chrono>

namespace
{
AsyncReadManager* g_AsyncReadManager = nullptr;

// How long an idle read thread watches its queue before sleeping: longer than a loader takes
// to use up one block of small objects (about 30 microseconds), short beside a frame.
constexpr auto kIdleWatch = std::chrono::microseconds(100);
constexpr int kPausesPerClockRead = 32;
// How long a waiter watches its request before sleeping on it: a read the thread has taken
// ends within this for a run of blocks or a file's table, and being woken costs more.
constexpr auto kWaitWatch = std::chrono::microseconds(250);

inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until `done` answers true or `limit` has passed, reading the clock only now and then.
template <class Done>
void WatchUntil(Done done, std::chrono::steady_clock::time_point limit)
{
    for (int spin = 1; !done(); ++spin)
    {
        CpuPause();
        if (spin % kPausesPerClockRead == 0 && std::chrono::steady_clock::now() >= limit)
            return;
    }
}
} // namespace

AsyncReadManager::AsyncReadManager()
{
    m_Queue.reserve(16);
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Start(&ThreadMain, this);
}

AsyncReadManager::~AsyncReadManager()
{
    m_Thread.RequestStop();
    m_WakeUp.Signal(); // a spinning thread sees the stop itself; this one is banked or wakes it
    m_Thread.StopAndJoin(false);
    for (CachedFile& slot : m_Cache)
        CloseSlot(slot);
}

void* AsyncReadManager::ThreadMain(void* self)
{
    static_cast<AsyncReadManager*>(self)->Run();
    return nullptr;
}

void AsyncReadManager::Request(AsyncReadRequest* request)
{
    bool wake = false;
    {
        ScopedMutexLock lock(m_Mutex);
        request->status = kAsyncReadQueued;
        m_Queue.push_back(request);
        m_Queued.fetch_add(1, std::memory_order_release);
        wake = m_Sleeping;
        m_Sleeping = false;
    }
    if (wake)
        m_WakeUp.Signal();
}

void AsyncReadManager::WaitForCompletion(AsyncReadRequest* request)
{
    // Most waits find the read done already (requesters read ahead): no lock then.
    if (request->status.load(std::memory_order_acquire) != kAsyncReadQueued)
        return;
    WatchUntil([request] { return request->status.load(std::memory_order_acquire) != kAsyncReadQueued; },
               std::chrono::steady_clock::now() + kWaitWatch);
    if (request->status.load(std::memory_order_acquire) != kAsyncReadQueued)
        return;
    {
        ScopedMutexLock lock(m_Mutex);
        if (request->status != kAsyncReadQueued)
            return;
        request->waiting = 1;
    }
    request->completion.WaitForSignal();
    ScopedMutexLock lock(m_Mutex);
    request->waiting = 0;
}

void AsyncReadManager::CloseCachedFile(const std::string& path)
{
    AsyncReadRequest request;
    request.path = path;
    request.kind = kAsyncCloseFile;
    Request(&request);
    WaitForCompletion(&request);
}

void AsyncReadManager::Run()
{
    dynamic_array<AsyncReadRequest*> batch(kMemFile);
    batch.reserve(16);
    while (WaitForWork())
    {
        {
            ScopedMutexLock lock(m_Mutex);
            batch.assign(m_Queue.begin(), m_Queue.end());
            m_Queue.clear();
        }
        for (AsyncReadRequest* request : batch)
            Process(request);
        batch.clear();
    }
}

bool AsyncReadManager::WaitForWork()
{
    const uint32_t seen = m_Queued.load(std::memory_order_acquire);
    {
        ScopedMutexLock lock(m_Mutex);
        if (!m_Queue.empty())
            return true;
    }
    const auto start = std::chrono::steady_clock::now();
    WatchUntil([this, seen]
               { return m_Queued.load(std::memory_order_acquire) != seen || m_Thread.IsQuitRequested(); },
               start + (m_WatchBeforeSleep ? kIdleWatch : std::chrono::microseconds(0)));
    bool slept = false;
    for (;;)
    {
        {
            ScopedMutexLock lock(m_Mutex);
            // What is queued is read before a stop is obeyed, so every request completes.
            if (!m_Queue.empty())
                break;
            if (m_Thread.IsQuitRequested())
                return false;
            // Set under the lock every request takes: a request queued from now on sees the
            // flag and signals; one queued before is in the queue just read.
            m_Sleeping = true;
        }
        m_WakeUp.WaitForSignal();
        slept = true;
    }
    // Watch next time only if watching would have caught this request: requests that come
    // further apart (a load busy elsewhere, an idle game) get no spinning thread. A request that
    // woke the thread is watched after once: the first read of a file (its header) is followed
    // at once by the next (its table).
    m_WatchBeforeSleep = slept || std::chrono::steady_clock::now() - start < kIdleWatch;
    return true;
}

void AsyncReadManager::Process(AsyncReadRequest* request)
{
    switch (request->kind)
    {
    case kAsyncCloseAllFiles:
        for (CachedFile& slot : m_Cache)
            CloseSlot(slot);
        Complete(request, kAsyncReadDone);
        return;
    case kAsyncCloseFile:
        for (CachedFile& slot : m_Cache)
            if (slot.file != nullptr && slot.path == request->path)
                CloseSlot(slot);
        Complete(request, kAsyncReadDone);
        return;
    case kAsyncReadBytes:
    {
        DiskFile* file = OpenCached(request->path);
        if (file == nullptr)
        {
            Complete(request, kAsyncReadFailed);
            return;
        }
        const uint64_t bytesRead = file->ReadAt(request->offset, request->destination, request->size);
        Complete(request, bytesRead == request->size ? kAsyncReadDone : kAsyncReadFailed);
        return;
    }
    default:
        Complete(request, kAsyncReadFailed);
        return;
    }
}

void AsyncReadManager::CloseSlot(CachedFile& slot)
{
    if (slot.file != nullptr)
    {
        slot.file->Close();
        FileDelete(slot.file, kFileLabelFile);
    }
    slot.file = nullptr;
    slot.path.clear();
    slot.stamp = 0;
}

DiskFile* AsyncReadManager::OpenCached(const std::string& path)
{
    const int32_t stamp = ++m_UseCounter;
    for (CachedFile& slot : m_Cache)
    {
        if (slot.file != nullptr && slot.path == path)
        {
            slot.stamp = stamp;
            return slot.file;
        }
    }
    CachedFile* oldest = &m_Cache[0];
    for (CachedFile& slot : m_Cache)
        if (slot.stamp < oldest->stamp)
            oldest = &slot;
    CloseSlot(*oldest);
    oldest->file = FileNew<DiskFile>(kFileLabelFile);
    if (oldest->file == nullptr || !oldest->file->Open(path.c_str(), kFileRead, 0))
    {
        OLVEX_ERROR("Could not open file %s for read", path.c_str());
        CloseSlot(*oldest);
        return nullptr;
    }
    oldest->path = path;
    oldest->stamp = stamp;
    return oldest->file;
}

void AsyncReadManager::Complete(AsyncReadRequest* request, int32_t status)
{
    ScopedMutexLock lock(m_Mutex);
    // Read before the status is published: a requester that sees it done without the lock may
    // reuse or free the request at once. A sleeping waiter keeps it alive until it wakes and
    // takes the lock again.
    const bool wake = request->waiting != 0;
    request->status.store(status, std::memory_order_release);
    if (wake)
        request->completion.Signal();
}

void CreateAsyncReadManager()
{
    if (g_AsyncReadManager == nullptr)
        g_AsyncReadManager = FileNew<AsyncReadManager>(kFileLabelFile);
}

void DestroyAsyncReadManager()
{
    FileDelete(g_AsyncReadManager, kFileLabelFile);
    g_AsyncReadManager = nullptr;
}

AsyncReadManager* GetAsyncReadManager()
{
    return g_AsyncReadManager;
}

void QueueAsyncRead(AsyncReadRequest* request)
{
    g_AsyncReadManager->Request(request);
}

void WaitForAsyncRead(AsyncReadRequest* request)
{
    g_AsyncReadManager->WaitForCompletion(request);
}

void CloseAsyncReadFile(const std::string& path)
{
    g_AsyncReadManager->CloseCachedFile(path);
}
