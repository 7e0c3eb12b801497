/*
 * Holds the slow paths behind the inline reservations, which only compare an offset with a cached
 * limit. When the limit is passed, the wait functions wrap to the buffer's start, recompute the
 * limit from the other side's published total, then spin and finally sleep. A total is base plus
 * position, so it keeps counting across laps while positions stay inside the buffer. The commit
 * functions publish a total and wake the other side if it sleeps. A growable ring takes the same
 * write path but reallocates instead of waiting.
 */
#include "Services/Threads/ThreadedRingBuffer.h"

#include "Services/Memory/MemoryRouter.h"
#include "Services/Platform/Platform.h"
#include "Services/Threads/Threads.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace
{
constexpr uint32_t kGrowthMinimum = 8192;
constexpr int32_t kSpinCount = 10000;
constexpr uint32_t kChunkMarker = 1234;

uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    // Works for any nonzero multiple, not only powers of two: 13 to a multiple of 6 is 18.
    return (value + multiple - 1) / multiple * multiple;
}

// Clamped to [0, capacity]; the difference is signed so that wrapped totals still compare.
uint32_t ClampedLimit(uint32_t capacity, uint32_t available)
{
    int32_t signedAvailable = int32_t(available);
    if (signedAvailable < 0)
        return 0;
    return std::min(capacity, uint32_t(signedAvailable));
}

double SecondsSince(uint64_t startTicks)
{
    return double(float(double(TicksToNanoseconds(PlatformAbsoluteTicks() - startTicks)) * 1e-9));
}
} // namespace

ThreadedRingBuffer::ThreadedRingBuffer()
    : m_Mode(kRingAttached), m_Buffer(nullptr), m_Capacity(0), m_GrowthMinimum(kGrowthMinimum),
      m_SpinCount(kSpinCount), m_WriterSemaphore(nullptr), m_ReaderSemaphore(nullptr), m_WriterSleeping(0),
      m_ReaderSleeping(0), m_ReaderWaitTime(0), m_WriterWaitTime(0), m_ReaderWaitCallback(nullptr),
      m_ReaderWaitData(nullptr), m_WriterWaitCallback(nullptr), m_WriterWaitData(nullptr),
      m_ReaderIdleCallback(nullptr), m_ReaderIdleData(nullptr), m_PublishedRead(0), m_PublishedWrite(0)
{
    m_Reader = SideState{0, 0, 0, 0};
    m_Writer = SideState{0, 0, 0, 0};
}

ThreadedRingBuffer::~ThreadedRingBuffer()
{
    Release();
}

void ThreadedRingBuffer::ResetPositions()
{
    m_Reader = SideState{0, 0, 0, 0};
    // The writer may fill the whole buffer at once; the reader's limit of 0 sends its first
    // request through WaitForReadData.
    m_Writer = SideState{0, m_Capacity, 0, 0};
}

void ThreadedRingBuffer::Create(int32_t mode, uint32_t capacity)
{
    m_Mode = mode;
    if (capacity != 0)
        m_Buffer = static_cast<uint8_t*>(LabelAlloc(capacity, kMemUtility, 0, 64, __FILE__, __LINE__));
    m_Capacity = capacity;
    ResetPositions();
    m_PublishedRead.store(0);
    m_PublishedWrite.store(0);
    if (mode == kRingThreaded)
    {
        m_WriterSemaphore = new Semaphore();
        m_ReaderSemaphore = new Semaphore();
    }
}

void ThreadedRingBuffer::Attach(void* buffer, uint32_t size)
{
    m_Mode = kRingAttached;
    m_Buffer = static_cast<uint8_t*>(buffer);
    m_Capacity = size;
    // The attached bytes count as already written, so reads up to size stay on the fast path.
    m_Reader = SideState{0, size, 0, size};
    m_Writer = SideState{0, 0, 0, 0};
    m_PublishedRead.store(0);
    m_PublishedWrite.store(size);
}

void ThreadedRingBuffer::Rewind()
{
    // The limit of 0 makes the next read recompute it from the published total: after 100
    // committed bytes in a growable ring, those 100 can be read again.
    m_Reader = SideState{0, 0, 0, m_Reader.seen};
    m_Writer = SideState{0, m_Capacity, 0, m_Writer.seen};
}

void ThreadedRingBuffer::Release()
{
    if (m_Buffer != nullptr)
    {
        if (m_Mode != kRingAttached)
            LabelFree(m_Buffer, kMemUtility);
        if (m_Mode == kRingThreaded)
        {
            delete m_WriterSemaphore;
            delete m_ReaderSemaphore;
        }
    }
    // A threaded ring created without a buffer still made its semaphores.
    else if (m_Mode == kRingThreaded)
    {
        delete m_WriterSemaphore;
        delete m_ReaderSemaphore;
    }
    m_WriterSemaphore = m_ReaderSemaphore = nullptr;
    // Attached without a buffer is also the constructor's state, so a second Release, such as the
    // destructor's, finds nothing to free.
    m_Mode = kRingAttached;
    m_Buffer = nullptr;
    m_Capacity = 0;
    m_GrowthMinimum = kGrowthMinimum;
    m_SpinCount = kSpinCount;
    m_WriterSleeping.store(0);
    m_ReaderSleeping.store(0);
    m_ReaderWaitTime = m_WriterWaitTime = 0;
    m_ReaderWaitCallback = m_WriterWaitCallback = nullptr;
    m_ReaderIdleCallback = nullptr;
    m_ReaderWaitData = m_WriterWaitData = m_ReaderIdleData = nullptr;
    m_PublishedRead.store(0);
    m_PublishedWrite.store(0);
    m_Reader = SideState{0, 0, 0, 0};
    m_Writer = SideState{0, 0, 0, 0};
}

uint32_t ThreadedRingBuffer::GetCurrentSize() const
{
    // A growable ring reports the bytes recorded so far, since its capacity includes spare room.
    return m_Mode == kRingGrowable ? m_Writer.position : m_Capacity;
}

// The callbacks are plain fields read by the waiting thread, so set them while neither side is
// running. Release clears them.
void ThreadedRingBuffer::SetWriterWaitCallback(WaitCallback callback, void* userData)
{
    m_WriterWaitCallback = callback;
    m_WriterWaitData = userData;
}

void ThreadedRingBuffer::SetReaderWaitCallback(WaitCallback callback, void* userData)
{
    m_ReaderWaitCallback = callback;
    m_ReaderWaitData = userData;
}

void ThreadedRingBuffer::SetReaderIdleCallback(IdleCallback callback, void* userData)
{
    m_ReaderIdleCallback = callback;
    m_ReaderIdleData = userData;
}

// --- Writer ---

void ThreadedRingBuffer::ComputeWriteLimit()
{
    // Acquire pairs with the store in CommitRead: the reader has finished with the bytes before
    // the writer reuses them.
    m_Writer.seen = m_PublishedRead.load(std::memory_order_acquire);
    // With capacity 1024, base 1024 and 900 bytes read, offsets below 900 are free. If the writer
    // then wraps to base 2048, the sum is -124, which clamps to 0, and it has to wait.
    m_Writer.limit = ClampedLimit(m_Capacity, m_Capacity + m_Writer.seen - m_Writer.base);
}

void ThreadedRingBuffer::WaitForWriteSpace(uint32_t& start, uint32_t& end)
{
    if (m_Mode == kRingGrowable)
    {
        // An aligned start may lie a few bytes past the old end; the new memory still covers it.
        uint32_t capacity = std::max(m_Capacity + std::max(end - start, m_GrowthMinimum), end);
        // The block may move, so an address from an earlier reservation is good only until the
        // next one. Growing by at least m_GrowthMinimum spares small writes a reallocation each
        // time.
        m_Buffer = static_cast<uint8_t*>(LabelRealloc(m_Buffer, capacity, 16, kMemUtility, 0, __FILE__, __LINE__));
        m_Capacity = capacity;
        m_Writer.limit = capacity;
        return;
    }
    // start and end are references, so the caller gets the moved range. At capacity 1024, 100
    // bytes asked for at 1000 move to 0..100, and base grows by the full 1024, which counts the
    // skipped tail as used.
    if (end > m_Capacity)
    {
        end -= start;
        start = 0;
        m_Writer.position = 0;
        m_Writer.base += m_Capacity;
    }
    ComputeWriteLimit();
    if (end <= m_Writer.limit)
        return;
    // Spinning first spares the cost of a sleep when the reader is about to commit.
    for (int32_t spin = 0; spin < m_SpinCount; ++spin)
    {
        ComputeWriteLimit();
        if (end <= m_Writer.limit)
            return;
    }
    assert(m_Mode == kRingThreaded && "only a threaded ring can wait for its reader");
    while (end > m_Writer.limit)
    {
        // The flag goes up before the published position is read again, while CommitRead publishes
        // before it checks the flag. With the fences at least one side sees the other's store, so
        // no wake-up is lost.
        m_WriterSleeping.fetch_add(1);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // The reader may have moved since the limit was computed: then wake ourselves
        // rather than sleep through a wake-up it already gave.
        if (m_PublishedRead.load() != m_Writer.seen)
            WakeWriter();
        // A sleeping reader gets to recheck for data before this side blocks too.
        WakeReader();
        if (m_WriterWaitCallback != nullptr)
            m_WriterWaitCallback(m_WriterWaitData, 1);
        uint64_t startTicks = PlatformAbsoluteTicks();
        m_WriterSemaphore->WaitForSignal();
        // Counts time asleep only, not time spent spinning.
        m_WriterWaitTime += SecondsSince(startTicks);
        if (m_WriterWaitCallback != nullptr)
            m_WriterWaitCallback(m_WriterWaitData, 0);
        // A wake-up is only a reason to look again: it may come from this thread itself, or the
        // reader may have freed too little.
        ComputeWriteLimit();
    }
}

void ThreadedRingBuffer::CommitWrite()
{
    // This fence keeps the written bytes ahead of the published total; the one after the store
    // keeps the total ahead of the check of the sleeping flag. One commit publishes all
    // reservations made since the last.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_PublishedWrite.store(m_Writer.base + m_Writer.position);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    WakeReader();
}

// Writes a size word, then for each chunk its padded bytes and a marker word. From position 0, 10
// bytes with alignment 4 and chunk size 8 lie at 4..12 and 16..18, with markers at 12 and 20.
// ReadStreamingData must be given the same size, alignment and chunk size. The chunk size must not
// be 0, and a padded chunk has to fit in the buffer.
void ThreadedRingBuffer::WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    WriteValue<uint32_t>(size);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t granule = std::max(alignment, 4u);
    for (uint32_t offset = 0; offset < size; offset += chunkSize)
    {
        uint32_t n = std::min(size - offset, chunkSize);
        uint32_t start = alignment > 4 ? RoundUp(m_Writer.position, alignment) : m_Writer.position;
        uint32_t end = start + RoundUp(n, granule);
        // If this wraps, start becomes 0, which suits any alignment.
        if (end > m_Writer.limit)
            WaitForWriteSpace(start, end);
        m_Writer.position = end;
        std::memcpy(m_Buffer + start, bytes + offset, n);
        WriteValue<uint32_t>(kChunkMarker);
        // Committing each chunk lets the reader free space meanwhile, so a block may be larger
        // than the ring.
        CommitWrite();
    }
    // For size 0 the loop does not run, and this publishes the size word.
    CommitWrite();
}

// --- Reader ---

void ThreadedRingBuffer::ComputeReadLimit()
{
    m_Reader.seen = m_PublishedWrite.load(std::memory_order_acquire);
    // With base 1024 and 1124 bytes published, 100 are readable. If the writer has published only
    // 1000, the difference of -24 clamps to 0.
    m_Reader.limit = ClampedLimit(m_Capacity, m_Reader.seen - m_Reader.base);
}

void ThreadedRingBuffer::WaitForReadData(uint32_t& start, uint32_t& end)
{
    // Has to mirror the wrap in WaitForWriteSpace exactly, or the two sides would disagree on
    // where the next item starts.
    if (end > m_Capacity)
    {
        end -= start;
        start = 0;
        m_Reader.position = 0;
        m_Reader.base += m_Capacity;
    }
    ComputeReadLimit();
    int32_t spins = 0;
    while (end > m_Reader.limit)
    {
        // While the callback keeps returning true the spin count restarts, so the reader does not
        // go to sleep.
        if (m_ReaderIdleCallback != nullptr && m_ReaderIdleCallback(m_ReaderIdleData))
        {
            spins = 0;
            ComputeReadLimit();
            continue;
        }
        if (spins < m_SpinCount)
        {
            ++spins;
            ComputeReadLimit();
            continue;
        }
        assert(m_Mode == kRingThreaded && "only a threaded ring can wait for its writer");
        // The same handshake as in WaitForWriteSpace, here against CommitWrite.
        m_ReaderSleeping.fetch_add(1);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (m_PublishedWrite.load() != m_Reader.seen)
            WakeReader();
        WakeWriter();
        if (m_ReaderWaitCallback != nullptr)
            m_ReaderWaitCallback(m_ReaderWaitData, 1);
        uint64_t startTicks = PlatformAbsoluteTicks();
        m_ReaderSemaphore->WaitForSignal();
        m_ReaderWaitTime += SecondsSince(startTicks);
        if (m_ReaderWaitCallback != nullptr)
            m_ReaderWaitCallback(m_ReaderWaitData, 0);
        ComputeReadLimit();
    }
}

void ThreadedRingBuffer::CommitRead()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // From here the writer may overwrite these bytes, so addresses from ReserveRead must not be
    // used after the commit.
    m_PublishedRead.store(m_Reader.base + m_Reader.position);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    WakeWriter();
}

void ThreadedRingBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    // Steps over the size word without reading it; the caller supplies the size.
    ReserveRead(sizeof(uint32_t));
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    uint32_t granule = std::max(alignment, 4u);
    for (uint32_t offset = 0; offset < size; offset += chunkSize)
    {
        uint32_t n = std::min(size - offset, chunkSize);
        uint32_t start = alignment > 4 ? RoundUp(m_Reader.position, alignment) : m_Reader.position;
        uint32_t end = start + RoundUp(n, granule);
        if (end > m_Reader.limit)
            WaitForReadData(start, end);
        m_Reader.position = end;
        if (bytes != nullptr)
            std::memcpy(bytes + offset, m_Buffer + start, n);
        ReserveRead(sizeof(uint32_t)); // the chunk marker, not checked
        // Comes after the copy, because it gives the chunk's space back to a writer that may be
        // waiting in the middle of the same block.
        CommitRead();
    }
}

// --- Waking ---

// Only the winner of the 1 -> 0 exchange signals: one signal per sleep.
void ThreadedRingBuffer::WakeWriter()
{
    int32_t sleeping = 1;
    // While the flag is 0 the exchange fails and the semaphore is not touched.
    if (m_WriterSleeping.compare_exchange_strong(sleeping, 0))
        m_WriterSemaphore->Signal();
}

void ThreadedRingBuffer::WakeReader()
{
    int32_t sleeping = 1;
    // This lets CommitWrite run on a growable ring, which has no semaphores.
    if (m_ReaderSleeping.compare_exchange_strong(sleeping, 0))
        m_ReaderSemaphore->Signal();
}
