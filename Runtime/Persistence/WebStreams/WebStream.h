#pragma once
// WebStream: receives the bytes of a downloading web stream from its request, queues them
// in 128 KiB blocks and lets its own "WebStreamDecompression" thread feed them to the right
// FileStream (memory or disk cache). Once per frame UpdateWebStreams publishes how many of
// the stream's levels are complete.
//
// Threads: construction, Feed, Retain, Release, IsReady, WaitForThread and UpdateWebStreams
// on the main thread; block processing on the stream's thread. Flags shared by the two are
// atomics; the global mutex guards the active list, reference counts and the file-stream
// pointer while it is replaced.
// Failures: the error text with the error flag; a failed stream counts as ready.

#include "Runtime/Persistence/WebStreams/FileStream.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

class WebStream
{
public:
    static constexpr size_t kBlockSize = 0x20000;
    static constexpr int kMaxBlocksInFlight = 9;

    // A stream under the File memory label, its count at 0 (Retain it); the last Release frees
    // it. cacheUrl null or empty writes into memory.
    static WebStream* Create(const char* cacheUrl, const Hash128& hash, uint32_t crc);
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    void Retain();
    void Release();
    // The bytes received since the previous call; final once the download has ended.
    void Feed(const uint8_t* data, int32_t length, bool final);
    bool IsReady() const;
    // Ends the thread (finishing a completed download first) and publishes the levels.
    void WaitForThread();

    bool HasError() const { return m_Error.load(); }
    std::string GetError() const;
    bool IsHeaderParsed() const { return m_HeaderParsed.load(); }
    bool IsFinished() const { return m_Finished.load(); }
    bool IsCached() const;
    const WebStreamHeader& GetHeader() const { return m_Header; }
    int GetLevelsAvailable() const { return m_LevelsAvailable.load(); }
    // The folder holding the unpacked files ("mem:/..." or the temporary cache folder).
    std::string GetDirectory();
    void ChangeThreadPriority(int priority) { m_Thread.ChangePriority(priority); }

    void UpdateLevels();

private:
    struct Block
    {
        size_t fill;
        uint8_t* data;
    };

    WebStream(const char* cacheUrl, const Hash128& hash, uint32_t crc);
    ~WebStream();
    static void* ThreadEntry(void* self);
    void ThreadLoop();
    bool ProcessBlock(const uint8_t* data, size_t length);
    FileStream* CreateFileStream();
    bool CheckLength();
    void FinishStream();
    void Fail(const std::string& text);
    uint8_t* TakeBlock();
    void ReturnBlock(uint8_t* block);
    void Unlink();

    friend void UpdateWebStreams();
    friend void ShutdownWebStreams();

    WebStream* m_Prev = nullptr;
    WebStream* m_Next = nullptr;
    bool m_Linked = false;
    std::atomic<int> m_InFlight{0};
    std::string m_CacheUrl;
    Hash128 m_Hash;
    std::atomic<int> m_LevelsAvailable{0};
    int m_RefCount = 0;
    uint32_t m_CRC;
    std::atomic<bool> m_LevelsReady{false};
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_Abort{false};
    std::atomic<bool> m_DownloadComplete{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Error{false};
    bool m_LengthCheckedAndFinished = false;
    mutable Mutex m_ErrorMutex;
    std::string m_ErrorText;
    WebStreamHeader m_Header;
    Thread m_Thread;
    FileStream* m_FileStream = nullptr;
    Mutex m_QueueMutex;
    std::deque<Block> m_Queue;
};

// Once per frame, from the player loop.
void UpdateWebStreams();
// Engine shutdown: stops every stream's thread and empties the active list.
void ShutdownWebStreams();
// Blocks kept by the process-wide "CacheDownloadBuffer" pool (tests).
int CacheDownloadBufferPooledCount();
