#include "Runtime/Serialize/FileCacherRead.h"

#include "Runtime/Services/Files/FileSystem.h"
#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstring>

FileCacherRead::FileCacherRead(const char* path, size_t blockSize)
    : m_BlockSize(blockSize), m_FileSize(static_cast<size_t>(::GetFileLength(path))), m_Path(path)
{
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(OLVEX_MALLOC_ALIGNED(kMemFile, blockSize, 16));
}

FileCacherRead::~FileCacherRead()
{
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

void FileCacherRead::Queue(Slot& slot, int block)
{
    slot.block = block;
    slot.request.path = m_Path;
    slot.request.kind = kAsyncReadBytes;
    slot.request.offset = static_cast<uint64_t>(block) * m_BlockSize;
    slot.request.size = std::min<uint64_t>(m_BlockSize, m_FileSize - slot.request.offset);
    slot.request.destination = slot.buffer;
    QueueAsyncRead(&slot.request);
}

void FileCacherRead::LockCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    const size_t offset = static_cast<size_t>(block) * m_BlockSize;
    Slot* chosen = nullptr;
    for (Slot& slot : m_Slots)
        if (slot.block == block)
            chosen = &slot;
    if (chosen == nullptr)
    {
        for (Slot& slot : m_Slots)
            if (!InProgress(slot) && !slot.locked)
                chosen = &slot;
        if (chosen == nullptr)
        {
            WaitForAsyncRead(&m_Slots[0].request);
            chosen = &m_Slots[0];
        }
        if (offset < m_FileSize)
            Queue(*chosen, block);
        else
        {
            chosen->block = block;
            chosen->request.status = kAsyncReadFailed; // nothing to read: hand out an empty block
            chosen->request.size = 0;
        }
    }
    Slot& other = chosen == &m_Slots[0] ? m_Slots[1] : m_Slots[0];
    const size_t nextOffset = offset + m_BlockSize;
    if (!InProgress(other) && !other.locked && other.block != block + 1 && nextOffset < m_FileSize)
        Queue(other, block + 1);

    if (InProgress(*chosen))
        WaitForAsyncRead(&chosen->request);
    chosen->locked = true;
    const size_t size = chosen->request.status == kAsyncReadDone ? static_cast<size_t>(chosen->request.size) : 0;
    if (size == 0)
        chosen->block = -1; // a failed read is retried on the next lock
    *begin = chosen->buffer;
    *end = chosen->buffer + size;
}

void FileCacherRead::UnlockCacheBlock(int block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block || (slot.locked && slot.block == -1))
            slot.locked = false;
}

void FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    size_t readable = size;
    if (position > m_FileSize || m_FileSize - position < size)
    {
        ReportLogEntry("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogModeOutOfMemory, 0, 0);
        readable = position < m_FileSize ? m_FileSize - position : 0;
        std::memset(static_cast<uint8_t*>(destination) + readable, 0, size - readable);
    }
    m_Direct.path = m_Path;
    m_Direct.kind = kAsyncReadBytes;
    m_Direct.offset = position;
    m_Direct.size = readable;
    m_Direct.destination = destination;
    QueueAsyncRead(&m_Direct);
    WaitForAsyncRead(&m_Direct);
    if (readable > 0 && m_Direct.status != kAsyncReadDone)
    {
        // As for a failed block: the caller gets zeros, never what the destination held before.
        std::memset(destination, 0, readable);
        OLVEX_ERROR("Reading %zu bytes at %zu from '%s' failed.", readable, position, m_Path.c_str());
    }
}
