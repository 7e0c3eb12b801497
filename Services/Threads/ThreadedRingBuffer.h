#pragma once
// ThreadedRingBuffer: a byte ring between exactly one writer thread and one reader thread.
//
// Contract
// - The writer reserves a contiguous range, fills it and publishes it with CommitWrite; the
//   reader asks for the same sizes in the same order, consumes them and publishes its
//   progress with CommitRead. Neither side takes a lock: each owns its own positions and
//   reads the other side's one published position. A side that cannot go on spins, then
//   sleeps on its own semaphore until the other side publishes.
// - Modes: kRingThreaded (fixed capacity, both sides may wait), kRingAttached (a read-only
//   view over memory the caller owns, one thread), kRingGrowable (one thread records; the
//   buffer grows instead of wrapping).
// - A reservation that does not fit before the buffer's end moves to its start; the reader
//   skips the same tail because it asks for the same sizes. Whole reservations stay at or
//   below GetMaxReservation; larger blocks go through WriteStreamingData.
// - Positions are 32-bit totals that wrap; comparisons use signed differences, so a ring
//   may carry more than 4 GiB over its life.
// - Nothing is reported; allocation failure is the memory router's.

#include <atomic>
#include <cstdint>

class Semaphore;

enum RingBufferMode : int32_t
{
    kRingThreaded = 0,
    kRingAttached = 1,
    kRingGrowable = 2,
};

class ThreadedRingBuffer
{
public:
    // Called with 1 right before a side sleeps and with 0 right after it woke.
    typedef void (*WaitCallback)(void* userData, int sleeping);
    // Called on every turn of the reader's wait; true restarts its spinning.
    typedef bool (*IdleCallback)(void* userData);

    ThreadedRingBuffer();
    ~ThreadedRingBuffer();
    ThreadedRingBuffer(const ThreadedRingBuffer&) = delete;
    ThreadedRingBuffer& operator=(const ThreadedRingBuffer&) = delete;

    void Create(int32_t mode, uint32_t capacity);
    void Attach(void* buffer, uint32_t size);
    // Both sides back to the start; the published positions stay.
    void Rewind();
    void Release();

    uint32_t GetCurrentSize() const;
    void* GetBuffer() const { return m_Buffer; }
    uint32_t GetMaxReservation() const { return m_Capacity / 2; }

    // Writer side. The fast path: the item goes at the returned address.
    void* ReserveWrite(uint32_t size)
    {
        uint32_t start = m_Writer.position;
        uint32_t end = start + size;
        if (end > m_Writer.limit)
            WaitForWriteSpace(start, end);
        m_Writer.position = end;
        return m_Buffer + start;
    }
    // The same with the start rounded up to alignment (a power of two); the skipped bytes are
    // unused, and a reader asking with the same alignment skips them too.
    void* ReserveWriteAligned(uint32_t size, uint32_t alignment)
    {
        uint32_t start = (m_Writer.position + alignment - 1) & ~(alignment - 1);
        uint32_t end = start + size;
        if (end > m_Writer.limit)
            WaitForWriteSpace(start, end);
        m_Writer.position = end;
        return m_Buffer + start;
    }
    template <class T>
    void WriteValue(const T& value)
    {
        *static_cast<T*>(ReserveWrite(sizeof(T))) = value;
    }
    void WaitForWriteSpace(uint32_t& start, uint32_t& end);
    void CommitWrite();
    void WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize);

    // Reader side, mirrored.
    const void* ReserveRead(uint32_t size)
    {
        uint32_t start = m_Reader.position;
        uint32_t end = start + size;
        if (end > m_Reader.limit)
            WaitForReadData(start, end);
        m_Reader.position = end;
        return m_Buffer + start;
    }
    const void* ReserveReadAligned(uint32_t size, uint32_t alignment)
    {
        uint32_t start = (m_Reader.position + alignment - 1) & ~(alignment - 1);
        uint32_t end = start + size;
        if (end > m_Reader.limit)
            WaitForReadData(start, end);
        m_Reader.position = end;
        return m_Buffer + start;
    }
    template <class T>
    T ReadValue()
    {
        return *static_cast<const T*>(ReserveRead(sizeof(T)));
    }
    void WaitForReadData(uint32_t& start, uint32_t& end);
    void CommitRead();
    // destination may be null to skip the block.
    void ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize);

    void WakeWriter();
    void WakeReader();

    void SetWriterWaitCallback(WaitCallback callback, void* userData);
    void SetReaderWaitCallback(WaitCallback callback, void* userData);
    void SetReaderIdleCallback(IdleCallback callback, void* userData);
    double ReaderWaitTime() const { return m_ReaderWaitTime; }
    double WriterWaitTime() const { return m_WriterWaitTime; }

private:
    struct SideState
    {
        uint32_t position; // within the buffer
        uint32_t limit;    // bytes usable from the buffer start without waiting
        uint32_t base;     // capacity times completed laps
        uint32_t seen;     // the other side's published position the limit was computed from
    };

    void ComputeWriteLimit();
    void ComputeReadLimit();
    void ResetPositions();

    int32_t m_Mode;
    uint8_t* m_Buffer;
    uint32_t m_Capacity;
    uint32_t m_GrowthMinimum;
    int32_t m_SpinCount;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    std::atomic<int32_t> m_WriterSleeping;
    std::atomic<int32_t> m_ReaderSleeping;
    double m_ReaderWaitTime;
    double m_WriterWaitTime;
    WaitCallback m_ReaderWaitCallback;
    void* m_ReaderWaitData;
    WaitCallback m_WriterWaitCallback;
    void* m_WriterWaitData;
    IdleCallback m_ReaderIdleCallback;
    void* m_ReaderIdleData;

    // The two threads never write to the same cache line.
    alignas(64) std::atomic<uint32_t> m_PublishedRead;
    alignas(64) std::atomic<uint32_t> m_PublishedWrite;
    alignas(64) SideState m_Reader;
    alignas(64) SideState m_Writer;
};
