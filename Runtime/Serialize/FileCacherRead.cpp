#include "Runtime/Serialize/FileCacherRead.h"

#include "Services/Files/FileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstring>

FileCacherRead::FileCacherRead(const char* path, size_t blockSize)
    : m_BlockSize(blockSize), m_FileSize(static_cast<size_t>(::GetFileLength(path))), m_Path(path)
{
    for (Slot& slot : m_Slots)
    {
        slot.buffer = static_cast<uint8_t*>(OLVEX_MALLOC_ALIGNED(kMemFile, blockSize, 16));
        slot.capacity = 1;
    }
}

FileCacherRead::~FileCacherRead()
{
    EndPieces();
    for (Slot& slot : m_Slots)
    {
        if (InProgress(slot))
            WaitForAsyncRead(&slot.request);
        OLVEX_FREE(kMemFile, slot.buffer);
    }
    m_Direct.path = m_Path;
    m_Direct.kind = kAsyncCloseFile;
    QueueAsyncRead(&m_Direct);
    WaitForAsyncRead(&m_Direct);
}

void FileCacherRead::Queue(Slot& slot, int block, int count)
{
    if (count > slot.capacity || (slot.capacity > kMaxRunBlocks && count <= kMaxRunBlocks))
    {
        // Grown only for a reader moving front to back; a reader that jumps keeps one block.
        // The long runs of reading in order are not kept past it.
        OLVEX_FREE(kMemFile, slot.buffer);
        slot.buffer = static_cast<uint8_t*>(OLVEX_MALLOC_ALIGNED(kMemFile, static_cast<size_t>(count) * m_BlockSize, 16));
        slot.capacity = count;
    }
    slot.block = block;
    slot.count = count;
    slot.request.path = m_Path;
    slot.request.kind = kAsyncReadBytes;
    slot.request.offset = static_cast<uint64_t>(block) * m_BlockSize;
    slot.request.size = std::min<uint64_t>(static_cast<uint64_t>(count) * m_BlockSize, m_FileSize - slot.request.offset);
    slot.request.destination = slot.buffer;
    QueueAsyncRead(&slot.request);
}

void FileCacherRead::LockCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    const size_t offset = static_cast<size_t>(block) * m_BlockSize;
    Slot* chosen = nullptr;
    for (Slot& slot : m_Slots)
        if (Holds(slot, block))
            chosen = &slot;
    if (chosen != nullptr && chosen->readAhead)
    {
        // The reader moved on into the run read ahead for it: read the next run longer.
        chosen->readAhead = false;
        m_RunBlocks = std::min(2 * m_RunBlocks, m_InOrder ? kInOrderRunBlocks : kMaxRunBlocks);
    }
    if (chosen == nullptr)
    {
        m_RunBlocks = 1;
        m_InOrder = false;
        for (Slot& slot : m_Slots)
            if (!InProgress(slot) && !slot.locked)
                chosen = &slot;
        if (chosen == nullptr)
        {
            WaitForAsyncRead(&m_Slots[0].request);
            chosen = &m_Slots[0];
        }
        chosen->readAhead = false;
        if (offset < m_FileSize)
            Queue(*chosen, block, 1);
        else
        {
            chosen->block = block;
            chosen->count = 1;
            chosen->request.status = kAsyncReadFailed; // nothing to read: hand out an empty block
            chosen->request.size = 0;
        }
    }
    Slot& other = chosen == &m_Slots[0] ? m_Slots[1] : m_Slots[0];
    const int next = chosen->block + chosen->count;
    const size_t nextOffset = static_cast<size_t>(next) * m_BlockSize;
    if (!InProgress(other) && !other.locked && !Holds(other, next) && nextOffset < m_FileSize)
    {
        QueueAhead(other, next, m_RunBlocks);
    }

    if (InProgress(*chosen))
        WaitForAsyncRead(&chosen->request);
    chosen->locked = true;
    const size_t inRun = static_cast<size_t>(block - chosen->block) * m_BlockSize;
    const size_t read = chosen->request.status == kAsyncReadDone ? static_cast<size_t>(chosen->request.size) : 0;
    const size_t size = read > inRun ? std::min(m_BlockSize, read - inRun) : 0;
    uint8_t* first = chosen->buffer + (read > inRun ? inRun : 0);
    if (read == 0)
        chosen->block = -1; // a failed read is retried on the next lock
    *begin = first;
    *end = first + size;
}

void FileCacherRead::UnlockCacheBlock(int block)
{
    for (Slot& slot : m_Slots)
        if (Holds(slot, block) || (slot.locked && slot.block == -1))
            slot.locked = false;
}

void FileCacherRead::ReadAheadAfter(size_t position)
{
    if (position >= m_FileSize)
        return;
    const int block = static_cast<int>(position / m_BlockSize);
    for (const Slot& slot : m_Slots)
        if (Holds(slot, block))
            return;
    for (Slot& slot : m_Slots)
        if (!InProgress(slot) && !slot.locked)
        {
            QueueAhead(slot, block, 1);
            return;
        }
}

void FileCacherRead::ReadOnInOrder()
{
    m_RunBlocks = kMaxRunBlocks;
    m_InOrder = true;
    Slot& first = m_Slots[0];
    Slot& second = m_Slots[1];
    Slot& last = first.block >= second.block ? first : second;
    Slot& other = &last == &first ? second : first;
    if (last.block < 0 || InProgress(other) || other.locked)
        return;
    const int next = last.block + last.count;
    if (static_cast<size_t>(next) * m_BlockSize >= m_FileSize)
        return;
    QueueAhead(other, next, m_RunBlocks);
}

size_t FileCacherRead::ReadableBytes(void* destination, size_t position, size_t size)
{
    if (position <= m_FileSize && m_FileSize - position >= size)
        return size;
    ReportLogEntry("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogModeOutOfMemory, 0, 0);
    const size_t readable = position < m_FileSize ? m_FileSize - position : 0;
    std::memset(static_cast<uint8_t*>(destination) + readable, 0, size - readable);
    return readable;
}

void FileCacherRead::ZeroFailedRead(const AsyncReadRequest& request)
{
    if (request.size == 0 || request.status == kAsyncReadDone)
        return;
    std::memset(request.destination, 0, static_cast<size_t>(request.size));
    OLVEX_ERROR("Reading %zu bytes at %zu from '%s' failed.", static_cast<size_t>(request.size),
                static_cast<size_t>(request.offset), m_Path.c_str());
}

void FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    const size_t readable = ReadableBytes(destination, position, size);
    m_Direct.path = m_Path;
    m_Direct.kind = kAsyncReadBytes;
    m_Direct.offset = position;
    m_Direct.size = readable;
    m_Direct.destination = destination;
    QueueAsyncRead(&m_Direct);
    ReadAheadAfter(position + readable);
    WaitForAsyncRead(&m_Direct);
    ZeroFailedRead(m_Direct);
}

void FileCacherRead::BeginPieces(void* destination, size_t position, size_t size)
{
    EndPieces();
    const size_t readable = ReadableBytes(destination, position, size);
    Pieces& pieces = m_Pieces;
    pieces.size = size;
    pieces.pieceBytes = std::max(kMinPieceBytes, (readable + kMaxPieces - 1) / kMaxPieces);
    pieces.count = (readable + pieces.pieceBytes - 1) / pieces.pieceBytes;
    pieces.done = 0;
    pieces.ready = 0;
    if (pieces.count == 0)
    {
        pieces.ready = size;
        return;
    }
    pieces.requests = std::make_unique<AsyncReadRequest[]>(pieces.count);
    for (size_t i = 0; i < pieces.count; ++i)
    {
        AsyncReadRequest& request = pieces.requests[i];
        const size_t offset = i * pieces.pieceBytes;
        request.path = m_Path;
        request.kind = kAsyncReadBytes;
        request.offset = position + offset;
        request.size = std::min(pieces.pieceBytes, readable - offset);
        request.destination = static_cast<uint8_t*>(destination) + offset;
        QueueAsyncRead(&request);
    }
    ReadAheadAfter(position + readable);
}

size_t FileCacherRead::ReachPieces(size_t end)
{
    Pieces& pieces = m_Pieces;
    while (pieces.ready < end && pieces.done < pieces.count)
    {
        AsyncReadRequest& request = pieces.requests[pieces.done];
        WaitForAsyncRead(&request);
        ZeroFailedRead(request);
        // The last piece brings the zeroed tail past the file's end with it.
        ++pieces.done;
        pieces.ready = pieces.done == pieces.count ? pieces.size : pieces.done * pieces.pieceBytes;
    }
    return pieces.ready;
}

void FileCacherRead::EndPieces()
{
    if (m_Pieces.requests == nullptr)
        return;
    ReachPieces(m_Pieces.size);
    m_Pieces.requests.reset();
    m_Pieces.count = 0;
}
