/*
 * Runs file reads on one worker thread, which keeps recently used files open in a small cache.
 * Callers queue a request and signal the worker; it takes the whole queue as a batch, processes it
 * in order and stores a final status in each request. The mutex guards the queue and the status
 * and waiting fields. The cache needs no lock, because the worker alone touches it until the
 * destructor has joined that thread.
 */
#include "Runtime/Services/Files/AsyncReadManager.h"

#include "Runtime/Services/Files/FileAccessor.h"
#include "Runtime/Services/Files/FileAllocation.h"
#include "Runtime/Services/Logging/Logging.h"

namespace
{
AsyncReadManager* g_AsyncReadManager = nullptr;
}

AsyncReadManager::AsyncReadManager()
{
    m_Queue.reserve(16);
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Start(&ThreadMain, this);
}

AsyncReadManager::~AsyncReadManager()
{
    // The stop flag is set before the signal, so that a worker woken from its wait sees it at the
    // top of the loop. The other way round, it could go back to sleep and the join would hang.
    m_Thread.RequestStop();
    m_WakeUp.Signal();
    m_Thread.StopAndJoin(false);
    for (CachedFile& slot : m_Cache)
        CloseSlot(slot);
}

void* AsyncReadManager::ThreadMain(void* self)
{
    static_cast<AsyncReadManager*>(self)->Run();
    return nullptr;
}

// Only the pointer is queued, so the request must stay alive until it has been completed.
void AsyncReadManager::Request(AsyncReadRequest* request)
{
    {
        ScopedMutexLock lock(m_Mutex);
        request->status = kAsyncReadQueued;
        m_Queue.push_back(request);
    }
    m_WakeUp.Signal();
}

void AsyncReadManager::WaitForCompletion(AsyncReadRequest* request)
{
    {
        ScopedMutexLock lock(m_Mutex);
        // Checked under the same lock Complete takes: either the final status is already visible
        // here, or Complete will see the waiting mark and signal.
        if (request->status != kAsyncReadQueued)
            return;
        request->waiting = 1;
    }
    request->completion.WaitForSignal();
    // Taking the mutex again also holds the waiter back until Complete has let go of it, so the
    // caller may then destroy the request.
    ScopedMutexLock lock(m_Mutex);
    request->waiting = 0;
}

// Goes through the queue so that reads queued earlier finish before the file is closed. The
// request lives on this stack, hence the wait. Calling this on the worker thread would block it on
// itself.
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
    while (!m_Thread.IsQuitRequested())
    {
        m_WakeUp.WaitForSignal();
        {
            ScopedMutexLock lock(m_Mutex);
            // The queue is emptied under the lock but processed outside it, so callers can add
            // requests during slow disk reads. A wake-up that finds nothing queued just yields an
            // empty batch.
            batch.assign(m_Queue.begin(), m_Queue.end());
            m_Queue.clear();
        }
        for (AsyncReadRequest* request : batch)
            Process(request);
        batch.clear();
    }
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
        // A short read counts as failed: asking for 4096 bytes when 1000 remain does not succeed,
        // though the destination may be partly written.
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
    // Stamp 0 makes an empty slot look oldest, so it is reused before a file in use is evicted.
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
    // Least recently used goes first: with stamps 7, 3 and 9 the slot stamped 3 is closed and
    // reused. On a tie the earlier slot wins.
    CachedFile* oldest = &m_Cache[0];
    for (CachedFile& slot : m_Cache)
        if (slot.stamp < oldest->stamp)
            oldest = &slot;
    CloseSlot(*oldest);
    oldest->file = FileNew<DiskFile>(kFileLabelFile);
    if (oldest->file == nullptr || !oldest->file->Open(path.c_str(), kFileRead, 0))
    {
        OLVEX_ERROR("Could not open file %s for read", path.c_str());
        // Leaves the slot empty after a failed open, so the next request for this path tries
        // again.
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
    request->status = status;
    if (request->waiting)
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

// The manager must exist by now: this and the two functions below use the pointer without a check.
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
