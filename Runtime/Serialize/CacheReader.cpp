/*
 * Implements the out-of-line part of the block cursors, the in-memory stores beneath them and the
 * loading of resource images. A reading cursor is bound to a byte range, locks the block where the
 * range starts and swaps it for another when a seek or read leaves it. An end call then checks the
 * final position and either unlocks the block or keeps it for the next object. Writing goes from
 * InitWrite through the writes to one CompleteWriting. A cursor that moves to another block
 * unlocks the old one first, and in the reader m_Block is -1 while no block is held.
 */
#include "Runtime/Serialize/CacheReader.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstdio>
#include <string>

uint8_t* CacheReaderBase::GetAddressOfMemory()
{
    OLVEX_ERROR("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

uint8_t* CacheWriterBase::GetAddressOfMemory()
{
    OLVEX_ERROR("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

// ---------------------------------------------------------------- resource images

ResourceImage::ResourceImage(const char* imagePath, bool streamed)
{
    const size_t length = std::strlen(imagePath);
    path = static_cast<char*>(OLVEX_MALLOC(kMemSerialization, length + 1));
    std::memcpy(path, imagePath, length + 1);
    if (streamed)
        return;
    FILE* file = std::fopen(imagePath, "rb");
    if (file == nullptr)
        return;
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        const long fileSize = std::ftell(file);
        if (fileSize > 0 && std::fseek(file, 0, SEEK_SET) == 0)
        {
            data = static_cast<uint8_t*>(OLVEX_MALLOC_ALIGNED(kMemSerialization, static_cast<size_t>(fileSize), 16));
            // size is set only after a complete read; a partial one frees the buffer. Data that is
            // not null therefore comes with its true length, which GetResourceImageData tests
            // against.
            if (data != nullptr && std::fread(data, 1, static_cast<size_t>(fileSize), file) == static_cast<size_t>(fileSize))
                size = static_cast<size_t>(fileSize);
            else if (data != nullptr)
            {
                OLVEX_FREE(kMemSerialization, data);
                data = nullptr;
            }
        }
    }
    std::fclose(file);
}

ResourceImage::~ResourceImage()
{
    if (data != nullptr)
        OLVEX_FREE(kMemSerialization, data);
    OLVEX_FREE(kMemSerialization, path);
}

// ---------------------------------------------------------------- block reader

void CacheBlockReader::Init(CacheReaderBase* source, size_t start, size_t size)
{
    // Bind resets m_Block without unlocking anything and stores the source, block size and range
    // end that LockBlock uses, so it must run first. With 256-byte blocks, start 600 and size 100,
    // block 2 is locked, the cursor stands at offset 88 and the readable part ends at offset 188.
    Bind(source, start, size, source->GetCacheSize(), source->GetFileLength());
    LockBlock(static_cast<int>(start / m_BlockSize));
    m_Current = m_Begin + (start - static_cast<size_t>(m_Block) * m_BlockSize);
}

void CacheBlockReader::InitReleasingHeld(CacheReaderBase* source, size_t start, size_t size, HeldCacheBlock& held)
{
    held.Release();
    Init(source, start, size);
}

// Does not give up a block already held, so callers release that one first. UseBlock leaves the
// cursor on the block's first byte, and the caller moves it to the wanted offset.
void CacheBlockReader::LockBlock(int block)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Source->LockCacheBlock(block, &begin, &end);
    UseBlock(block, begin, end);
}

// Once m_Block is -1, GetPosition no longer gives the true position, so the end methods read it
// before releasing. Calling this again does not unlock twice.
void CacheBlockReader::ReleaseBlock()
{
    if (m_Block >= 0)
        m_Source->UnlockCacheBlock(m_Block);
    m_Block = -1;
    ForgetBlockShortcuts();
}

// With a range of 100 to 200 in a 150-byte file, 4 bytes at 198 end at 202, past both limits, so
// the message is logged twice. Later calls return false without logging.
bool CacheBlockReader::CheckBounds(size_t position, size_t length)
{
    if (m_Failed)
        return false;
    const bool outsideFile = position + length > m_FileLength;
    const bool pastRange = position + length > m_RangeEnd;
    const bool beforeRange = position < m_RangeStart;
    const int violations = int(outsideFile) + int(pastRange) + int(beforeRange);
    if (violations == 0)
        return true;
    const std::string message = std::string("The file '") + m_Source->GetPathName() +
                                "' is corrupted! Remove it and launch olvex again!\n[Position out of bounds!]";
    for (int i = 0; i < violations; ++i)
        ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeOutOfMemory, 0, 0);
    m_Failed = true;
    // An empty readable part sends every later read, in-block ones included, to the zero fill.
    m_End = m_Begin;
    return false;
}

void CacheBlockReader::Seek(size_t position)
{
    // Length 0 lets the cursor stand exactly on the range end, which is a valid place to finish.
    if (!CheckBounds(position, 0))
        return;
    const int block = static_cast<int>(position / m_BlockSize);
    if (block != m_Block)
    {
        ReleaseBlock();
        LockBlock(block);
    }
    m_Current = m_Begin + (position - static_cast<size_t>(block) * m_BlockSize);
}

void CacheBlockReader::ReadSlow(void* destination, size_t length)
{
    const size_t position = GetPosition();
    if (!CheckBounds(position, length))
    {
        std::memset(destination, 0, length);
        return;
    }
    // After a read that used up its block, the cursor stands on the block's end, a position that
    // belongs to the next block. This seek locks that block before the copy.
    Seek(position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t first = m_Current < m_End ? std::min(length, static_cast<size_t>(m_End - m_Current)) : 0;
    std::memcpy(out, m_Current, first);
    m_Current += first;
    if (first == length)
        return;
    // Reading 8 bytes at position 252 with 256-byte blocks takes 4 from block 0, then this seek
    // locks block 1 for the other 4.
    Seek(position + first);
    const size_t rest = std::min(length - first, static_cast<size_t>(m_End - m_Current));
    std::memcpy(out + first, m_Current, rest);
    m_Current += rest;
    if (first + rest < length) // the source handed out a short block: never leave bytes undefined
        std::memset(out + first + rest, 0, length - first - rest);
}

void CacheBlockReader::ReadBulk(void* destination, size_t length)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t position = GetPosition();
    // The whole request is checked before anything is copied, so a request that runs out of range
    // yields only zeros, not a partly filled result.
    if (!CheckBounds(position, length))
    {
        std::memset(destination, 0, length);
        return;
    }
    const size_t requestEnd = position + length;
    // For 1000 bytes at position 600 with 256-byte blocks, the head takes 168 bytes up to 768,
    // DirectRead takes three whole blocks up to 1536, and the loop below reads the last 64.
    if (position % m_BlockSize != 0)
    {
        const size_t head = std::min(length, m_BlockSize - position % m_BlockSize);
        ReadSlow(out, head);
        out += head;
        position += head;
    }
    const size_t limit = std::min(m_FileLength, requestEnd);
    if (limit > position && (limit - position) >= m_BlockSize)
    {
        const size_t whole = (limit - position) / m_BlockSize * m_BlockSize;
        m_Source->DirectRead(out, position, whole);
        out += whole;
        position += whole;
        // DirectRead does not move the cursor, and ReadSlow reads from wherever the cursor stands.
        Seek(position);
    }
    while (position < requestEnd)
    {
        const size_t piece = std::min(m_BlockSize, requestEnd - position);
        ReadSlow(out, piece);
        out += piece;
        position += piece;
    }
}

void CacheBlockReader::Skip(size_t count)
{
    if (count <= Readable())
        m_Current += count;
    else
        Seek(GetPosition() + count);
}

void CacheBlockReader::Align4()
{
    // Offset 5 becomes 8, and 8 stays 8. Bounds are not checked here: the step may pass the range
    // end, which the next non-empty read or the end call then reports.
    const size_t offset = static_cast<size_t>(m_Current - m_Begin);
    m_Current = m_Begin + ((offset + 3) & ~size_t(3));
}

size_t CacheBlockReader::End()
{
    const size_t position = GetPosition();
    CheckBounds(position, 0);
    ReleaseBlock();
    return position;
}

size_t CacheBlockReader::CheckedEndPosition()
{
    const size_t position = GetPosition();
    // Inside the range and the file there is nothing to report, and a failed cursor reports no more.
    if (position < m_RangeStart || position > m_RangeEnd || position > m_FileLength)
        CheckBounds(position, 0);
    return position;
}

size_t CacheBlockReader::EndKeepingBlock(HeldCacheBlock& held)
{
    // Must come before the block is released or handed over, as both reset m_Block. A position out
    // of bounds is reported but still returned unchanged.
    const size_t position = CheckedEndPosition();
    // Only a whole block is kept: a short one may be a failed read the source retries on the
    // next lock.
    if (!HoldsWholeBlock())
    {
        ReleaseBlock();
        return position;
    }
    // A read nested inside another over the same source may have left a block already: one is
    // kept at most, so the source never runs out of unlocked slots.
    held.Release();
    // What is handed over ends at m_BlockEnd, not at m_End, which was cut at this object's range,
    // so the next object can read further into the block.
    KeepBlock(held);
    return position;
}

void CacheBlockReader::RebindElsewhere(CacheReaderBase* source, size_t start, size_t size)
{
    // Init overwrites the source and block number, so the old block has to be unlocked while both
    // are still known. A cursor never bound holds no block and skips this.
    ReleaseBlock();
    m_ActiveImage = nullptr;
    Init(source, start, size);
}

size_t CacheBlockReader::EndKeepingOwnBlockChecked()
{
    // A failed check empties the readable part but not m_BlockEnd, so a whole block is still kept;
    // the next Rebind restores the readable part and clears the error flag.
    const size_t position = CheckedEndPosition();
    // As for a held block, only a whole one is kept.
    if (!HoldsWholeBlock())
        ReleaseBlock();
    return position;
}

uint8_t* CacheBlockReader::GetResourceImageData(size_t offset, size_t size)
{
    if (m_ActiveImage != nullptr && m_ActiveImage->data != nullptr && offset + size <= m_ActiveImage->size)
        return m_ActiveImage->data + offset;
    OLVEX_ERROR("Resource image for '%s' couldn't be loaded!", m_Source != nullptr ? m_Source->GetPathName() : "");
    return nullptr;
}

// ---------------------------------------------------------------- block writer

void CacheBlockWriter::InitWrite(CacheWriterBase& sink)
{
    m_Sink = &sink;
    m_Block = 0;
    sink.LockCacheBlock(0, &m_Begin, &m_End);
    m_Current = m_Begin;
}

void CacheBlockWriter::WriteSlow(const void* source, size_t length)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    // When the bytes fill the block exactly, the cursor stays at its end, and the next block is
    // locked only once there is something to put in it.
    const size_t fits = std::min(length, static_cast<size_t>(m_End - m_Current));
    std::memcpy(m_Current, in, fits);
    m_Current += fits;
    if (fits == length)
        return;
    m_Sink->UnlockCacheBlock(m_Block);
    ++m_Block;
    // Locking may grow the sink's memory, as in MemoryCacheWriter, so the block's pointers are
    // fetched anew.
    m_Sink->LockCacheBlock(m_Block, &m_Begin, &m_End);
    m_Current = m_Begin;
    std::memcpy(m_Current, in + fits, length - fits);
    m_Current += length - fits;
}

void CacheBlockWriter::WriteBulk(const void* source, size_t length)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t blockSize = m_Sink->GetCacheSize();
    while (length != 0)
    {
        // WriteSlow crosses one block boundary at most, so no piece may exceed a block: 600 bytes
        // go out as 256, 256 and 88.
        const size_t piece = std::min(length, blockSize);
        WriteSlow(in, piece);
        in += piece;
        length -= piece;
    }
}

void CacheBlockWriter::Align4()
{
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    const size_t offset = static_cast<size_t>(m_Current - m_Begin);
    // Offset 5 gives 3 bytes of padding, offset 8 none. Zeros are written, where the reader's
    // Align4 only moves its cursor.
    const size_t pad = ((offset + 3) & ~size_t(3)) - offset;
    if (pad != 0)
        Write(kZeros, pad);
}

bool CacheBlockWriter::CompleteWriting()
{
    const size_t position = GetPosition();
    // The last block is unlocked before the sink cuts its storage, which may replace the memory
    // m_Current points into.
    m_Sink->UnlockCacheBlock(m_Block);
    return m_Sink->CompleteWriting(position);
}

// ---------------------------------------------------------------- sources and sinks

void ReadFileCache(CacheReaderBase& source, void* destination, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t blockSize = source.GetCacheSize();
    while (size != 0)
    {
        const int block = static_cast<int>(position / blockSize);
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        source.LockCacheBlock(block, &begin, &end);
        const size_t offset = position - static_cast<size_t>(block) * blockSize;
        const size_t available = static_cast<size_t>(end - begin) > offset ? static_cast<size_t>(end - begin) - offset : 0;
        const size_t piece = std::min(size, available);
        std::memcpy(out, begin + offset, piece);
        source.UnlockCacheBlock(block);
        // The source has nothing at this position; without this exit, size would stop shrinking
        // and the loop would never end.
        if (piece == 0)
        {
            std::memset(out, 0, size); // past the source's end
            return;
        }
        out += piece;
        position += piece;
        size -= piece;
    }
}

void MemoryCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    std::memcpy(destination, m_Bytes.data() + position, size);
}

void MemoryCacheReader::LockCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    // Clamping gives a 600-byte array a last block of 88 bytes, and an empty one for any block
    // after it.
    const size_t start = std::min(static_cast<size_t>(block) * kBlockSize, m_Bytes.size());
    const size_t stop = std::min(start + kBlockSize, m_Bytes.size());
    uint8_t* base = const_cast<uint8_t*>(m_Bytes.data());
    *begin = base + start;
    *end = base + stop;
    ++m_LockCount;
}

void MemoryCacheReader::UnlockCacheBlock(int)
{
    --m_LockCount;
}

void MemoryCacheWriter::LockCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    // Storage grows by whole blocks: locking block 2 needs 768 bytes, even if few of them get
    // written.
    const size_t needed = static_cast<size_t>(block) * kBlockSize + kBlockSize;
    if (m_Bytes.size() < needed)
        m_Bytes.resize_uninitialized(needed, true);
    *begin = m_Bytes.data() + static_cast<size_t>(block) * kBlockSize;
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

void MemoryCacheWriter::UnlockCacheBlock(int)
{
    --m_LockCount;
}

bool MemoryCacheWriter::CompleteWriting(size_t finalSize)
{
    m_Bytes.resize_uninitialized(finalSize, false);
    // Copies into an array reserved at the final size, so that the caller's array does not keep
    // the spare room of the block-wise growth.
    if (m_Bytes.owns_data() && m_Bytes.capacity() != finalSize)
    {
        dynamic_array<uint8_t> exact(m_Bytes.label());
        exact.reserve(finalSize);
        exact.assign(m_Bytes.begin(), m_Bytes.end());
        m_Bytes = std::move(exact);
    }
    return true;
}

void MemoryCacherReadBlocks::LockCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    const size_t start = static_cast<size_t>(block) * m_BlockSize;
    // A block past the end gets length 0, and the block list is then not indexed at all.
    const size_t length = start < m_Length ? std::min(m_BlockSize, m_Length - start) : 0;
    *begin = length != 0 ? m_Blocks[block] : nullptr;
    *end = *begin + length;
}

void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    // The blocks need not be adjacent in memory, so one copy cannot span them.
    ReadFileCache(*this, destination, position, size);
}
