#pragma once
// Asynchronous reads: one background thread, "AsyncReadManager", reads byte ranges of files
// for requesters that queue a request and later wait for it, keeping up to five files open.
//
// Owns: the queue of request pointers (not the requests), the thread and its cache of open
// files. Threads: Request, WaitForCompletion and CloseCachedFile from any thread; the cache
// is touched by the manager's thread only. Failures: a request completes with status 2; an
// unopenable file is also reported as an error. Every queued request completes.
// Wake-ups: after its queue runs dry the thread watches it for a short while before it
// sleeps (while requests keep coming that close together, and once after a request that woke
// it), and a request signals the thread only when it sleeps, so a requester that reads block
// after block does not pay a system call and a thread switch per block.

#include "Services/Containers/DynamicArray.h"
#include "Services/Threads/Threads.h"

#include <atomic>
#include <cstdint>
#include <string>

enum AsyncReadStatus : int32_t
{
    kAsyncReadDone = 0,
    kAsyncReadQueued = 1,
    kAsyncReadFailed = 2,
    kAsyncReadIdle = 3,
};

enum AsyncReadKind : int32_t
{
    kAsyncReadBytes = 0,
    kAsyncCloseFile = 1,
    kAsyncCloseAllFiles = 2,
};

// Owned by the requester; it must stay alive and unchanged while queued.
struct AsyncReadRequest
{
    AsyncReadRequest() = default;
    AsyncReadRequest(const AsyncReadRequest&) = delete;
    AsyncReadRequest& operator=(const AsyncReadRequest&) = delete;

    std::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    void* destination = nullptr;
    // Written by the read thread after the bytes; a reader that sees it done sees them too,
    // and the read thread touches the request no more once it is done (unless a waiter sleeps).
    std::atomic<int32_t> status{kAsyncReadIdle};
    int32_t kind = kAsyncReadBytes;
    uint8_t waiting = 0;
    Semaphore completion;
};

class DiskFile;

class AsyncReadManager
{
public:
    static const int kCachedFileCount = 5;

    // Starts the thread.
    AsyncReadManager();
    // Lets the thread finish what is queued, joins it and closes every cached file.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    void Request(AsyncReadRequest* request);
    void WaitForCompletion(AsyncReadRequest* request);
    void CloseCachedFile(const std::string& path);

private:
    struct CachedFile
    {
        DiskFile* file = nullptr;
        std::string path;
        int32_t stamp = 0;
    };

    static void* ThreadMain(void* self);
    void Run();
    void Process(AsyncReadRequest* request);
    DiskFile* OpenCached(const std::string& path);
    void CloseSlot(CachedFile& slot);
    void Complete(AsyncReadRequest* request, int32_t status);

    // Waits until the queue holds something (true) or a stop is asked with the queue empty (false).
    bool WaitForWork();

    dynamic_array<AsyncReadRequest*> m_Queue;
    Mutex m_Mutex;
    Semaphore m_WakeUp;
    // Under m_Mutex: the thread sleeps (or is about to) on m_WakeUp, so a request must signal.
    bool m_Sleeping = false;
    // Requests queued so far; the thread watches it without the lock while it spins.
    std::atomic<uint32_t> m_Queued{0};
    // The thread's own: whether the last request came soon enough after the queue ran dry
    // that watching for the next one is worth it.
    bool m_WatchBeforeSleep = true;
    Thread m_Thread;
    CachedFile m_Cache[kCachedFileCount];
    int32_t m_UseCounter = 0;
};

void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();

void QueueAsyncRead(AsyncReadRequest* request);
void WaitForAsyncRead(AsyncReadRequest* request);
void CloseAsyncReadFile(const std::string& path);

// Where a data class's large payload lies: a byte range of a file.
struct StreamedResource
{
    std::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    bool operator==(const StreamedResource& other) const = default;
};
