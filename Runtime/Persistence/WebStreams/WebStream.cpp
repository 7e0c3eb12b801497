/*
 * Queues downloaded bytes in blocks, unpacks them on one thread per stream and reports which
 * levels are usable. Feed fills blocks, ThreadLoop takes them in order, and ProcessBlock parses
 * the header from the first one and passes the payload to a FileStream. At the end CheckLength and
 * then FinishStream settle the result. UpdateWebStreams walks the list of active streams and turns
 * the processed byte count into level counts, which IsReady reads. The queue has its own mutex;
 * the global one covers the list, the reference counts and the replacement of the file stream.
 */
#include "Runtime/Persistence/WebStreams/WebStream.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/StartupShutdown.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Sleep step of both waiting sides, the feeder without a free block and the thread without a ready
// one; either may notice a change about this much late.
constexpr double kPollSeconds = 0.05;
// The limit is for the whole process, not per stream: with four blocks idle, a fifth returned one
// is freed.
constexpr size_t kPoolKeeps = 4;

// Guards the active list, the reference counts and file-stream replacement; recursive, as
// the level update unlinks while UpdateWebStreams holds it.
Mutex& GlobalMutex()
{
    static Mutex mutex;
    return mutex;
}

WebStream* gActiveHead = nullptr;
WebStream* gActiveTail = nullptr;

// "CacheDownloadBuffer": recycled 128 KiB blocks.
struct BlockPool
{
    Mutex mutex;
    std::vector<uint8_t*> blocks;
};

BlockPool& Pool()
{
    static BlockPool pool;
    return pool;
}

// Engine shutdown stops every stream's thread and frees the pooled blocks and the dictionary.
void ShutdownWebStreamsHook(void*)
{
    // Threads stop before the pool is emptied, since a running one would still put blocks back.
    ShutdownWebStreams();
    BlockPool& pool = Pool();
    ScopedMutexLock lock(pool.mutex);
    for (uint8_t* block : pool.blocks)
        OLVEX_FREE(kMemFile, block);
    pool.blocks.clear();
    FreeWebStreamDictionaryBuffer();
}
StartupShutdownHook s_WebStreamsHook(nullptr, &ShutdownWebStreamsHook, 0);
} // namespace

int CacheDownloadBufferPooledCount()
{
    BlockPool& pool = Pool();
    ScopedMutexLock lock(pool.mutex);
    return static_cast<int>(pool.blocks.size());
}

WebStream* WebStream::Create(const char* cacheUrl, const Hash128& hash, uint32_t crc)
{
    // Built by placement new in labelled memory, which is why Release calls the destructor by hand
    // and frees under the same label instead of using delete.
    return new (OLVEX_MALLOC_ALIGNED(kMemFile, sizeof(WebStream), 16)) WebStream(cacheUrl, hash, crc);
}

WebStream::WebStream(const char* cacheUrl, const Hash128& hash, uint32_t crc)
    : m_CacheUrl(cacheUrl != nullptr ? cacheUrl : ""), m_Hash(hash), m_CRC(crc)
{
    m_Thread.SetName("WebStreamDecompression");
    m_Thread.Start(&ThreadEntry, this);
    ScopedMutexLock lock(GlobalMutex());
    m_Prev = gActiveTail;
    if (gActiveTail != nullptr)
        gActiveTail->m_Next = this;
    else
        gActiveHead = this;
    gActiveTail = this;
    m_Linked = true;
}

WebStream::~WebStream()
{
    // Set before the join so that the loop leaves at its next check and does not report a short
    // download. The file stream may be deleted only after the join, as the thread works on it.
    m_Abort = true;
    m_Thread.StopAndJoin();
    OLVEX_DELETE(m_FileStream, kMemFile);
    ScopedMutexLock lock(m_QueueMutex);
    for (const Block& block : m_Queue)
        ReturnBlock(block.data);
    m_Queue.clear();
}

// The caller holds the global mutex. A second call does nothing, which is needed because
// UpdateLevels unlinks a stream whose levels are all available and Release unlinks again later.
void WebStream::Unlink()
{
    if (!m_Linked)
        return;
    (m_Prev != nullptr ? m_Prev->m_Next : gActiveHead) = m_Next;
    (m_Next != nullptr ? m_Next->m_Prev : gActiveTail) = m_Prev;
    m_Prev = m_Next = nullptr;
    m_Linked = false;
}

void WebStream::Retain()
{
    ScopedMutexLock lock(GlobalMutex());
    ++m_RefCount;
}

void WebStream::Release()
{
    {
        ScopedMutexLock lock(GlobalMutex());
        if (--m_RefCount > 0)
            return;
        // Unlinking under the same lock as the last decrement keeps UpdateWebStreams from reaching
        // a dying stream. Destruction waits until the lock is dropped, because the joined thread
        // may need that mutex to end.
        Unlink();
    }
    this->~WebStream();
    LabelFree(this, kMemFile);
}

std::string WebStream::GetError() const
{
    ScopedMutexLock lock(m_ErrorMutex);
    return m_ErrorText;
}

void WebStream::Fail(const std::string& text)
{
    {
        ScopedMutexLock lock(m_ErrorMutex);
        m_ErrorText = text;
    }
    // Raised after the text is stored, so whoever sees the flag also finds the message.
    m_Error = true;
}

bool WebStream::IsCached() const
{
    // Locked because ProcessBlock clears the URL when it falls back from the disk cache to memory.
    ScopedMutexLock lock(GlobalMutex());
    return !m_CacheUrl.empty();
}

std::string WebStream::GetDirectory()
{
    ScopedMutexLock lock(GlobalMutex());
    return m_FileStream != nullptr ? m_FileStream->GetDirectory() : std::string();
}

// --- Blocks --------------------------------------------------------------------------------

uint8_t* WebStream::TakeBlock()
{
    // At most nine blocks of one stream are in flight: the feeder waits for the thread.
    while (m_InFlight.fetch_add(1) + 1 > kMaxBlocksInFlight)
    {
        // The failed attempt takes its own count back before sleeping; otherwise the counter would
        // climb with each retry and never drop below the limit.
        m_InFlight.fetch_sub(1);
        // A failed or aborted stream may never return another block, so the feeder gives up with
        // null and Feed drops the rest of its bytes.
        if (m_Error.load() || m_Abort.load())
            return nullptr;
        SleepSeconds(kPollSeconds);
    }
    BlockPool& pool = Pool();
    ScopedMutexLock lock(pool.mutex);
    if (!pool.blocks.empty())
    {
        uint8_t* block = pool.blocks.back();
        pool.blocks.pop_back();
        return block;
    }
    return static_cast<uint8_t*>(OLVEX_MALLOC_ALIGNED(kMemFile, kBlockSize, 16));
}

void WebStream::ReturnBlock(uint8_t* block)
{
    m_InFlight.fetch_sub(1);
    BlockPool& pool = Pool();
    ScopedMutexLock lock(pool.mutex);
    if (pool.blocks.size() < kPoolKeeps)
        pool.blocks.push_back(block);
    else
        OLVEX_FREE(kMemFile, block);
}

// Copies the bytes, so the caller's buffer is free afterwards, and blocks while too many blocks
// are in flight. With 131072-byte blocks and 100000 bytes in the last one, feeding 200000 adds
// 31072 there, fills a new block and leaves 37856 in a third.
void WebStream::Feed(const uint8_t* data, int32_t length, bool final)
{
    if (length < 0)
        length = 0;
    if (final && !m_HeaderParsed.load())
    {
        // A complete stored download is handled at once on the calling thread.
        WebStreamHeader header;
        bool whole = false;
        {
            ScopedMutexLock lock(m_QueueMutex);
            // Only an empty queue qualifies, since data must then begin with the header. A parsed
            // header does not prove that the payload is complete; CheckLength below decides that.
            whole = m_Queue.empty() && WebStreamHeader::Parse(header, data, data + length) == 0 && !header.compressed;
        }
        if (whole)
        {
            // Stop the idle thread first so the two never process at once: with the abort
            // flag it ends without touching the (not yet created) file stream.
            m_Abort = true;
            m_Thread.StopAndJoin();
            m_Abort = false;
            if (!m_Abort.load() && ProcessBlock(data, static_cast<size_t>(length)))
            {
                m_DownloadComplete = true;
                if (CheckLength())
                    FinishStream();
            }
            m_DownloadComplete = true;
            return;
        }
    }
    size_t offset = 0;
    while (offset < static_cast<size_t>(length))
    {
        Block block{0, nullptr};
        {
            ScopedMutexLock lock(m_QueueMutex);
            // The partly filled last block leaves the queue while it is topped up, so the thread
            // cannot take it during the copy, which runs without the lock.
            if (!m_Queue.empty() && m_Queue.back().fill < kBlockSize)
            {
                block = m_Queue.back();
                m_Queue.pop_back();
            }
        }
        if (block.data == nullptr)
        {
            block.data = TakeBlock();
            if (block.data == nullptr)
                break;
        }
        const size_t n = std::min(kBlockSize - block.fill, static_cast<size_t>(length) - offset);
        std::memcpy(block.data + block.fill, data + offset, n);
        block.fill += n;
        offset += n;
        ScopedMutexLock lock(m_QueueMutex);
        m_Queue.push_back(block);
    }
    // Raised only after the last block is queued: the thread treats this flag with an empty queue
    // as the end of the data.
    if (final)
        m_DownloadComplete = true;
}

// --- Decompression thread ------------------------------------------------------------------

void* WebStream::ThreadEntry(void* self)
{
    static_cast<WebStream*>(self)->ThreadLoop();
    return nullptr;
}

void WebStream::ThreadLoop()
{
    while (!m_Abort.load())
    {
        // Read before the queue is examined. The other way round, a last block pushed between the
        // two reads would be missed and the stream finished without it.
        const bool complete = m_DownloadComplete.load();
        Block block{0, nullptr};
        {
            ScopedMutexLock lock(m_QueueMutex);
            // A partial block is taken only once the download is complete. The first block thus
            // holds either a full block or the entire response, which ProcessBlock relies on to
            // parse the header in one go.
            if (!m_Queue.empty() && (m_Queue.front().fill == kBlockSize || complete))
            {
                block = m_Queue.front();
                m_Queue.pop_front();
            }
        }
        if (block.data == nullptr)
        {
            bool empty;
            {
                ScopedMutexLock lock(m_QueueMutex);
                empty = m_Queue.empty();
            }
            if (complete && empty)
            {
                if (CheckLength())
                    FinishStream();
                return;
            }
            // A waiter asked the thread to end while bytes are still missing: the download
            // can never complete, so the stream fails instead of hanging the waiter.
            if (m_Thread.IsQuitRequested())
            {
                // Stopped to let the feeding thread take over a whole stored download: not a
                // failure, only the end of this thread's part.
                if (m_Abort.load())
                    break;
                // The last bytes may have arrived after this pass read the completion flag:
                // drain them before judging the download short.
                if (m_DownloadComplete.load())
                    continue;
                Fail("The download ended before the web stream was complete.");
                m_Abort = true;
                break;
            }
            SleepSeconds(kPollSeconds);
            continue;
        }
        const bool processed = ProcessBlock(block.data, block.fill);
        ReturnBlock(block.data);
        if (!processed)
            return;
    }
    // Reached through the abort flag; the other exits return earlier, after the stream was
    // finished or ProcessBlock failed.
    ScopedMutexLock lock(GlobalMutex());
    if (m_FileStream != nullptr)
        m_FileStream->Abort();
}

// The header selects packed or stored and an empty cache URL selects memory, giving the four
// classes. Null without a valid header.
FileStream* WebStream::CreateFileStream()
{
    if (!m_Header.valid)
        return nullptr;
    FileStream* stream = nullptr;
    if (m_Header.compressed)
    {
        stream = m_CacheUrl.empty()
                     ? OLVEX_NEW(CompressedFileStreamMemory, kMemFile)()
                     : static_cast<FileStream*>(OLVEX_NEW(CompressedFileStreamDiskCache, kMemFile)(m_CacheUrl, m_Hash));
    }
    else
    {
        UncompressedFileStream* raw = m_CacheUrl.empty()
                                          ? OLVEX_NEW(UncompressedFileStream, kMemFile)()
                                          : OLVEX_NEW(UncompressedFileStreamDiskCache, kMemFile)(m_CacheUrl, m_Hash);
        // The payload is the file without its header: 10000 bytes with a 60-byte header leave
        // 9940. A complete size below the header size gives 0 instead of wrapping around.
        raw->SetExpectedSize(m_Header.completeFileSize >= m_Header.headerSize
                                 ? m_Header.completeFileSize - m_Header.headerSize
                                 : 0);
        stream = raw;
    }
    stream->SetExpectedCRC(m_CRC);
    return stream;
}

bool WebStream::ProcessBlock(const uint8_t* data, size_t length)
{
    if (!m_HeaderParsed.load())
    {
        // Needing more data counts as failure here too, because no later block is joined to this
        // one.
        if (WebStreamHeader::Parse(m_Header, data, data + length) != 0)
        {
            Fail("Invalid Olvex Web File (Can't parse header).");
            m_Abort = true;
            return false;
        }
        data += m_Header.headerSize;
        length -= m_Header.headerSize;
        // Set after the header is filled in; UpdateLevels and WWW::GetExpectedSize read it from
        // other threads only once this is true.
        m_HeaderParsed = true;
    }
    bool created = false;
    {
        ScopedMutexLock lock(GlobalMutex());
        if (m_FileStream == nullptr)
        {
            m_FileStream = CreateFileStream();
            created = true;
        }
    }
    if (m_FileStream == nullptr)
    {
        Fail("Invalid Olvex Web File (Can't parse header).");
        return false;
    }
    m_FileStream->Process(data, length);
    if (!m_FileStream->HasError())
        return true;
    bool cached;
    {
        ScopedMutexLock lock(GlobalMutex());
        cached = !m_CacheUrl.empty();
    }
    // Only the call that created the file stream still holds all of the payload so far. Earlier
    // blocks have gone back to the pool, so a later failure cannot be replayed and is final.
    if (created && cached)
    {
        // The cache could not take the first block: keep the download, in memory.
        m_FileStream->Abort();
        {
            // Swapped under the lock because UpdateLevels and GetDirectory use the pointer from
            // other threads. Clearing the URL makes CreateFileStream choose a memory class.
            ScopedMutexLock lock(GlobalMutex());
            OLVEX_DELETE(m_FileStream, kMemFile);
            m_CacheUrl.clear();
            m_FileStream = CreateFileStream();
        }
        m_FileStream->Process(data, length);
        if (!m_FileStream->HasError())
            return true;
    }
    Fail(m_FileStream->GetError());
    m_FileStream->Abort();
    return false;
}

// True means that FinishStream should follow, also after an error, where it merely marks the
// stream finished. A mismatch between processed and total size fails the stream and does that
// marking here.
bool WebStream::CheckLength()
{
    if (m_Error.load())
        return true;
    if (m_FileStream != nullptr && m_FileStream->GetProcessedSize() == m_FileStream->GetTotalSize())
        return true;
    Fail("Bad file length.");
    m_Finished = true;
    m_LengthCheckedAndFinished = true;
    if (m_FileStream != nullptr)
        m_FileStream->Abort();
    return false;
}

void WebStream::FinishStream()
{
    // Finish must not run twice, nor after CheckLength has rejected the length.
    if (m_LengthCheckedAndFinished)
        return;
    m_LengthCheckedAndFinished = true;
    if (m_FileStream != nullptr && !m_Error.load())
    {
        m_FileStream->Finish();
        if (m_FileStream->HasError())
            Fail(m_FileStream->GetError());
    }
    m_Finished = true;
}

// --- Main thread ---------------------------------------------------------------------------

bool WebStream::IsReady() const
{
    // An error counts as ready, so waiters wake up and can read it.
    if (m_Error.load())
        return true;
    // With an expected CRC the levels are held back until the stream has finished, as the checksum
    // covers data that may still be arriving. Without one they count as soon as enough are
    // unpacked.
    if (m_CRC == 0 || m_Finished.load())
        return m_LevelsReady.load();
    return false;
}

void WebStream::WaitForThread()
{
    // Joined before the global mutex is taken, because the thread needs that mutex to finish its
    // work. The update afterwards lets IsReady reflect the result without waiting for the next
    // UpdateWebStreams.
    m_Thread.StopAndJoin(true);
    ScopedMutexLock lock(GlobalMutex());
    UpdateLevels();
}

// The caller holds the global mutex. With levels ending at 500000 and 900000 and one needed before
// start, 600000 processed bytes make one level available and the stream ready; at 900000 both are,
// and it leaves the list.
void WebStream::UpdateLevels()
{
    // The header belongs to the thread until it is marked parsed.
    if (m_Error.load() || !m_HeaderParsed.load() || m_FileStream == nullptr)
        return;
    const int levelCount = static_cast<int>(m_Header.levels.size());
    if (m_LevelsAvailable.load() >= levelCount)
        return;
    const uint64_t processed = m_FileStream->GetProcessedSize();
    int available = m_LevelsAvailable.load();
    while (available < levelCount && processed >= m_Header.levels[available].uncompressedEnd)
        ++available;
    if (available == m_LevelsAvailable.load())
        return;
    const int kind = m_FileStream->GetCacheKind();
    const bool disk = kind == kCompressedDiskCache || kind == kUncompressedDiskCache;
    // A cached stream's files are only in place once it is finished.
    if (disk && !m_Finished.load())
        return;
    m_LevelsAvailable = available;
    m_LevelsReady = available >= m_Header.levelsBeforeStart;
    if (available >= levelCount)
        Unlink();
}

void UpdateWebStreams()
{
    ScopedMutexLock lock(GlobalMutex());
    for (WebStream* stream = gActiveHead; stream != nullptr;)
    {
        // Fetched first, because UpdateLevels may unlink the stream and clear its m_Next.
        WebStream* next = stream->m_Next;
        stream->UpdateLevels();
        stream = next;
    }
}

void ShutdownWebStreams()
{
    ScopedMutexLock lock(GlobalMutex());
    for (WebStream* stream = gActiveHead; stream != nullptr; stream = stream->m_Next)
    {
        stream->m_Abort = true;
        stream->m_Thread.StopAndJoin();
    }
    // Each Unlink moves the head on, so the loop ends with an empty list. The streams themselves
    // live until their last Release.
    while (gActiveHead != nullptr)
        gActiveHead->Unlink();
}
