#pragma once
// FileCacherRead: the block source over one file, with two cache slots filled by the
// asynchronous read thread and the blocks after the current ones read ahead while they are
// consumed. A slot holds a run of consecutive blocks read in one request: one block at first,
// twice as many each time the reader moves on into the read-ahead (up to kMaxRunBlocks), back to
// one when it jumps elsewhere, so reading a file front to back wakes the read thread once per run
// instead of once per block. Large reads bypass the blocks with a direct read, behind which the
// block where it ends is read ahead.
//
// Threads: used by one thread at a time (the persistent manager's loading lock); its reads run
// on the asynchronous read thread, and a slot's buffer is only touched after waiting for that
// slot's request. Failures: a block that could not be read is handed out empty, so the block
// reader's bounds check and zero fill take over; a direct read past the file end logs and the
// bytes past the end are zeros; a direct read the read thread fails logs and yields zeros.

#include "Runtime/Serialize/CacheReader.h"
#include "Services/Files/AsyncReadManager.h"

#include <memory>
#include <string>

class FileCacherRead : public CacheReaderBase
{
public:
    static constexpr size_t kSerializedFileBlockSize = 7168;
    static constexpr int kMaxRunBlocks = 32;
    // Runs go on doubling up to this while a reader reads on in order (ReadOnInOrder): a
    // whole-file load then wakes the read thread a few times per file instead of once per 32
    // blocks. A slot grown past kMaxRunBlocks gives the memory back on its next shorter run.
    static constexpr int kInOrderRunBlocks = 128;

    FileCacherRead(const char* path, size_t blockSize);
    // Waits for both slots, frees them, then closes the file on the read thread.
    ~FileCacherRead() override;

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    // For a reader about to go through the rest of the file in order (a whole-file load): runs
    // are read at their longest from now on (and grow on to kInOrderRunBlocks until the reader
    // jumps), and the run after the last block held or being read starts at once, instead of
    // growing from one block while the reader waits on each.
    void ReadOnInOrder();
    // A large read whose front is used while the rest arrives (a big file's object table): the
    // range is queued in pieces the read thread fills front to back. ReachPieces(end) waits until
    // the first `end` bytes of the range are there and answers how many are (the whole range at
    // most). EndPieces waits for every piece; it comes before the destination is freed and before
    // any other use of this source. Failures are DirectRead's: zeros and a message.
    void BeginPieces(void* destination, size_t position, size_t size);
    size_t ReachPieces(size_t end);
    void EndPieces();
    void UnlockCacheBlock(int block) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    size_t GetFileLength() const override { return m_FileSize; }

    // The first block a slot holds or is reading (-1 none); read-ahead shows here.
    int HeldBlock(int slot) const { return m_Slots[slot].block; }
    // How many blocks the slot's run spans.
    int HeldBlockCount(int slot) const { return m_Slots[slot].count; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int capacity = 0; // in blocks
        int block = -1;   // first block of the run
        int count = 0;    // blocks in the run
        bool locked = false;
        bool readAhead = false; // queued ahead of the reader and not yet locked
        AsyncReadRequest request;
    };

    bool InProgress(const Slot& slot) const { return slot.request.status == kAsyncReadQueued; }
    bool Holds(const Slot& slot, int block) const
    {
        return slot.block >= 0 && block >= slot.block && block - slot.block < slot.count;
    }
    // Starts reading count blocks from block into the slot (not in progress, not locked).
    void Queue(Slot& slot, int block, int count);
    // The same for a run the reader has not asked for yet: entering it counts as reading on.
    void QueueAhead(Slot& slot, int block, int count)
    {
        Queue(slot, block, count);
        slot.readAhead = true;
    }
    // Of `size` bytes at `position`, those inside the file; the rest of the destination is zeroed
    // and the shortfall logged.
    size_t ReadableBytes(void* destination, size_t position, size_t size);
    // The caller gets zeros for a failed read, never what the destination held before.
    void ZeroFailedRead(const AsyncReadRequest& request);
    // Readers go on where a direct read ends: the block there is read behind it into a free
    // slot, so the reader's next lock finds it instead of waiting for a round trip of its own.
    void ReadAheadAfter(size_t position);

    size_t m_BlockSize;
    size_t m_FileSize;
    std::string m_Path;
    Slot m_Slots[2];
    int m_RunBlocks = 1; // length of the next run
    bool m_InOrder = false; // reading on in order, until the reader jumps
    AsyncReadRequest m_Direct;

    // Enough pieces for the first to arrive soon and the parse to follow closely behind the read,
    // few enough that the read thread's cost per request stays small beside the copy.
    static constexpr size_t kMaxPieces = 16;
    static constexpr size_t kMinPieceBytes = 128 * 1024;
    struct Pieces
    {
        std::unique_ptr<AsyncReadRequest[]> requests;
        size_t count = 0;   // pieces queued
        size_t done = 0;    // pieces waited for, front to back
        size_t size = 0;    // bytes of the whole range, the zeroed tail past the file included
        size_t pieceBytes = 0;
        size_t ready = 0;   // bytes of the range there to read
    } m_Pieces;
};
