#pragma once
// Block sources and sinks for serialized data, and the cursors the serializers read and write
// through.
//
// A CacheReaderBase hands out fixed-size blocks of a file or of memory; a CacheBlockReader keeps
// a cursor inside the one block it holds locked, so a value inside the block costs one compare
// and one copy; values that cross a block take the slow path. Every read is confined to the byte
// range of the object being read: a read outside it logs the corruption message once per
// violated bound, sets the error flag and yields zero bytes from then on (the flag never clears
// for the life of the cursor). CacheBlockWriter is the same cursor over a CacheWriterBase.
//
// Threads: a cursor and its source belong to one thread at a time.

#include "Services/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;
    // Copies bytes straight from the source, bypassing the blocks.
    virtual void DirectRead(void* destination, size_t position, size_t size) = 0;
    virtual void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // The whole content in memory; sources that have none log and return null.
    virtual uint8_t* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;
    virtual bool CompleteWriting(size_t finalSize) = 0;
    virtual int GetPendingQuery() const { return 0; }
    virtual void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    virtual uint8_t* GetAddressOfMemory();
};

// The data of one resource file beside a serialized file. The streamed kind keeps only its path.
struct ResourceImage
{
    ResourceImage(const char* path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    uint8_t* data = nullptr;
    size_t size = 0;
    char* path = nullptr;
};

enum ResourceImageKind
{
    kResourceImageGPU = 0,     // ".resG"
    kResourceImageResident,    // ".res"
    kResourceImageStreamed,    // ".resS"
    kResourceImageKindCount
};

struct ResourceImageGroup
{
    ResourceImage* images[kResourceImageKindCount] = {nullptr, nullptr, nullptr};
};

// A whole block a cursor left locked for the next cursor over the same source, so that objects
// read one after another from one block lock it once. Whoever keeps one releases it before the
// source is used any other way.
struct HeldCacheBlock
{
    CacheReaderBase* source = nullptr;
    int32_t block = -1;
    size_t start = 0; // the block's first byte in the source
    size_t blockSize = 0;
    size_t fileLength = 0;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;

    void Release()
    {
        if (source != nullptr)
            source->UnlockCacheBlock(block);
        source = nullptr;
        block = -1;
    }
};

class CacheBlockReader
{
public:
    // Binds the range [start, start + size) of the source and seeks to its start.
    void Init(CacheReaderBase* source, size_t start, size_t size);
    // The same, taking over the held block when it is the one the range starts in; a held block
    // of another place is released first. Objects read in file order mostly start in the held
    // block: that case is inline, a handful of stores.
    void Init(CacheReaderBase* source, size_t start, size_t size, HeldCacheBlock& held)
    {
        // Compared by position: a division per object costs more than the rest of this.
        if (held.source != source || start - held.start >= held.blockSize) [[unlikely]]
        {
            InitReleasingHeld(source, start, size, held);
            return;
        }
        Bind(source, start, size, held.blockSize, held.fileLength);
        UseBlock(held.block, held.begin, held.end);
        m_Current = held.begin + (start - held.start);
        held.source = nullptr;
        held.block = -1;
    }

    void Read(void* destination, size_t length)
    {
        if (length <= Readable())
        {
            if (length != 0) // an empty source's cursor, or an empty vector's data, is null
                std::memcpy(destination, m_Current, length);
            m_Current += length;
        }
        else
            ReadBulk(destination, length);
    }
    // At most one block's worth, which may cross one block boundary.
    void ReadSlow(void* destination, size_t length);
    void Skip(size_t count);
    void Align4();
    void Seek(size_t position);
    // Checks the bounds of the final position, releases the block; the position is returned.
    size_t End();
    // The same, leaving a whole block locked in held instead. A read that ends inside its range
    // in a whole block, with nothing held yet, is inline.
    size_t End(HeldCacheBlock& held)
    {
        const size_t blockStart = static_cast<size_t>(m_Block) * m_BlockSize;
        const size_t position = static_cast<size_t>(m_Current - m_Begin) + blockStart;
        if (!HoldsWholeBlock() || held.source != nullptr || position < m_RangeStart || position > m_RangeEnd ||
            position > m_FileLength) [[unlikely]]
            return EndKeepingBlock(held);
        KeepBlock(held);
        return position;
    }
    // Logs and sets the error flag on the first violated bound; false once failed.
    bool CheckBounds(size_t position, size_t length);

    // A cursor kept to read one range after another (objects in file order) keeps its block
    // locked in between instead of handing it over. Binds [start, start + size) of the source
    // with the error flag and the active image clear: inline, a handful of stores, when the range
    // starts in the whole block still held; otherwise that block is released and the one the
    // range starts in is locked.
    void Rebind(CacheReaderBase* source, size_t start, size_t size)
    {
        if (m_Source != source) [[unlikely]]
        {
            RebindElsewhere(source, start, size);
            return;
        }
        RebindInOwnSource(source, start, size);
    }
    // The same for a cursor that never reads any other source than `source`: the source is not
    // compared (a cursor bound to none yet holds no block, so it binds elsewhere).
    void RebindInOwnSource(CacheReaderBase* source, size_t start, size_t size)
    {
        const size_t offset = start - m_WholeBlockStart;
        if (offset >= m_BlockSize) [[unlikely]]
        {
            RebindElsewhere(source, start, size);
            return;
        }
        m_RangeStart = start;
        m_RangeEnd = start + size;
        m_Failed = false;
        m_ActiveImage = nullptr;
        // The readable part stops at the range end, as when the block is locked for the range.
        const size_t endInBlock = offset + size;
        const bool endsInBlock = endInBlock < m_BlockSize;
        m_End = m_Begin + (endsInBlock ? endInBlock : m_BlockSize);
        m_RangeEndInBlock = endsInBlock ? m_End : NoRangeEnd();
        m_Current = m_Begin + offset;
    }
    // True when the cursor stands at its range end inside a whole block of the file: then
    // EndKeepingOwnBlock keeps the block, reports nothing and answers the range end. False
    // there too when the range ends on the block's last byte or after it.
    bool AtRangeEndInBlock() const { return m_Current == m_RangeEndInBlock; }
    // Checks the bounds of the final position as End does, keeping a whole block locked for the
    // next Rebind (any other is released); the position is returned.
    size_t EndKeepingOwnBlock()
    {
        if (AtRangeEndInBlock())
            return m_RangeEnd;
        const size_t position = GetPosition();
        if (position < m_RangeStart || position > m_RangeEnd || position > m_FileLength || !HoldsWholeBlock()) [[unlikely]]
            return EndKeepingOwnBlockChecked();
        return position;
    }
    // Releases the block a kept cursor holds, before its source is used any other way.
    void ReleaseOwnBlock() { ReleaseBlock(); }

    template <class T>
    void ReadValue(T& destination)
    {
        if (sizeof(T) <= Readable())
        {
            // Stored as a T, not as bytes, so the compiler knows the cursor itself is not written.
            T value;
            std::memcpy(&value, m_Current, sizeof(T));
            destination = value;
            m_Current += sizeof(T);
        }
        else
            ReadSlow(&destination, sizeof(T));
    }
    // Two values one after the other, with one bounds check, when both are in the block; false,
    // reading nothing, otherwise. Neither value's address escapes, so both may stay in registers.
    template <class A, class B>
    bool ReadValuesInBlock(A& first, B& second)
    {
        if (sizeof(A) + sizeof(B) > Readable())
            return false;
        std::memcpy(&first, m_Current, sizeof(A));
        std::memcpy(&second, m_Current + sizeof(A), sizeof(B));
        m_Current += sizeof(A) + sizeof(B);
        return true;
    }
    template <class T>
    void ReadValueAt(T& destination, size_t position)
    {
        const ptrdiff_t offset = static_cast<ptrdiff_t>(position) - static_cast<ptrdiff_t>(m_Block) * static_cast<ptrdiff_t>(m_BlockSize);
        if (m_Block >= 0 && offset >= 0 && static_cast<size_t>(offset) + sizeof(T) <= static_cast<size_t>(m_End - m_Begin))
        {
            std::memcpy(&destination, m_Begin + offset, sizeof(T));
            m_Current = m_Begin + offset + sizeof(T);
            return;
        }
        if (!m_Failed && CheckBounds(position, sizeof(T)))
            Seek(position);
        ReadSlow(&destination, sizeof(T));
    }

    size_t GetPosition() const { return static_cast<size_t>(m_Current - m_Begin) + static_cast<size_t>(m_Block) * m_BlockSize; }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    bool HasFailed() const { return m_Failed; }
    CacheReaderBase* GetSource() const { return m_Source; }

    void SetResourceImages(const ResourceImageGroup& group) { m_Images = group; }
    const ResourceImageGroup& GetResourceImages() const { return m_Images; }
    void SetActiveResourceImage(ResourceImage* image) { m_ActiveImage = image; }
    ResourceImage* GetActiveResourceImage() const { return m_ActiveImage; }
    // Pointer into the active image; logs and answers null when it has no data in memory.
    uint8_t* GetResourceImageData(size_t offset, size_t size);

private:
    // Bytes left in the readable part: none with no block (an empty source hands out null), and
    // none once the cursor stands past the end (after a failed check). Reads compare lengths:
    // a pointer moved past its block, or off null, is undefined even when only compared.
    size_t Readable() const { return m_Current < m_End ? static_cast<size_t>(m_End - m_Current) : 0; }
    void ReadBulk(void* destination, size_t length);
    void InitReleasingHeld(CacheReaderBase* source, size_t start, size_t size, HeldCacheBlock& held);
    size_t EndKeepingBlock(HeldCacheBlock& held);
    void RebindElsewhere(CacheReaderBase* source, size_t start, size_t size);
    size_t EndKeepingOwnBlockChecked();
    // The final position, its bounds checked (and reported) when it lies outside the range or file.
    size_t CheckedEndPosition();
    bool HoldsWholeBlock() const { return m_Block >= 0 && static_cast<size_t>(m_BlockEnd - m_Begin) == m_BlockSize; }
    // Hands the locked whole block over to held (empty on entry); the cursor holds none after.
    void KeepBlock(HeldCacheBlock& held)
    {
        held.source = m_Source;
        held.block = m_Block;
        held.start = static_cast<size_t>(m_Block) * m_BlockSize;
        held.blockSize = m_BlockSize;
        held.fileLength = m_FileLength;
        held.begin = m_Begin;
        held.end = m_BlockEnd;
        m_Block = -1;
        ForgetBlockShortcuts();
    }
    // Inline: the held-block Init above takes both once per object.
    void Bind(CacheReaderBase* source, size_t start, size_t size, size_t blockSize, size_t fileLength)
    {
        m_Source = source;
        m_BlockSize = blockSize;
        m_FileLength = fileLength;
        m_RangeStart = start;
        m_RangeEnd = start + size;
        m_Failed = false;
        m_Block = -1;
        m_Current = m_Begin = m_End = m_BlockEnd = nullptr;
        ForgetBlockShortcuts();
    }
    // No block is locked any more: neither the inline Rebind nor the range-end test may use one.
    void ForgetBlockShortcuts()
    {
        m_RangeEndInBlock = NoRangeEnd();
        m_WholeBlockStart = kNoWholeBlock;
    }
    void LockBlock(int block);
    void UseBlock(int block, uint8_t* begin, uint8_t* end)
    {
        m_Block = block;
        m_Begin = begin;
        m_BlockEnd = end;
        const size_t blockStart = static_cast<size_t>(block) * m_BlockSize;
        size_t readable = static_cast<size_t>(end - begin);
        // The readable part stops at the range end so the fast path never leaves the object.
        if (blockStart + readable > m_RangeEnd)
            readable = m_RangeEnd > blockStart ? m_RangeEnd - blockStart : 0;
        m_End = begin + readable;
        m_Current = begin;
        const bool whole = static_cast<size_t>(end - begin) == m_BlockSize && blockStart + m_BlockSize <= m_FileLength;
        m_WholeBlockStart = whole ? blockStart : kNoWholeBlock;
        const size_t endInBlock = m_RangeEnd - blockStart;
        m_RangeEndInBlock = whole && m_RangeEnd >= blockStart && endInBlock < m_BlockSize ? begin + endInBlock : NoRangeEnd();
    }
    void ReleaseBlock();

    uint8_t* m_Current = nullptr;
    uint8_t* m_Begin = nullptr;
    uint8_t* m_End = nullptr;
    uint8_t* m_BlockEnd = nullptr; // what the source handed out, before the range cut it
    // The range end in the locked block, when the block is whole, inside the file, and the range
    // ends before the block does; else NoRangeEnd(), an address no cursor reaches (the last byte
    // of the address space). Set with every block and range, so the cursor is there exactly when
    // its position is the range end.
    static uint8_t* NoRangeEnd() { return reinterpret_cast<uint8_t*>(~uintptr_t(0)); }
    uint8_t* m_RangeEndInBlock = NoRangeEnd();
    // The first byte of the locked block when it is whole and inside the file, where the inline
    // Rebind may start a range; else kNoWholeBlock, from which every start lies at least half the
    // address space away.
    static constexpr size_t kNoWholeBlock = size_t(1) << (sizeof(size_t) * 8 - 1);
    size_t m_WholeBlockStart = kNoWholeBlock;
    CacheReaderBase* m_Source = nullptr;
    int32_t m_Block = -1;
    size_t m_BlockSize = 0;
    size_t m_FileLength = 0; // the source's, asked once per binding
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_Failed = false;
    ResourceImage* m_ActiveImage = nullptr;
    ResourceImageGroup m_Images;
};

class CacheBlockWriter
{
public:
    void InitWrite(CacheWriterBase& sink);

    void Write(const void* source, size_t length)
    {
        if (length == 0)
            return;  // an empty std::vector hands over a null data pointer
        if (m_Current < m_End && length < static_cast<size_t>(m_End - m_Current))
        {
            std::memcpy(m_Current, source, length);
            m_Current += length;
        }
        else
            WriteBulk(source, length);
    }
    void WriteSlow(const void* source, size_t length);
    template <class T>
    void WriteValue(const T& value)
    {
        Write(&value, sizeof(T));
    }
    void Align4();
    size_t GetPosition() const { return static_cast<size_t>(m_Current - m_Begin) + static_cast<size_t>(m_Block) * m_Sink->GetCacheSize(); }
    bool CompleteWriting();

private:
    void WriteBulk(const void* source, size_t length);

    uint8_t* m_Current = nullptr;
    uint8_t* m_Begin = nullptr;
    uint8_t* m_End = nullptr;
    int32_t m_Block = -1;
    CacheWriterBase* m_Sink = nullptr;
};

// Reads any range of any source by locking, copying from and unlocking each block in turn.
void ReadFileCache(CacheReaderBase& source, void* destination, size_t position, size_t size);

// Reads a byte array it does not own, in 256-byte blocks.
class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr size_t kBlockSize = 256;
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& bytes) : m_Bytes(bytes) {}
    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int block) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Bytes.size(); }
    uint8_t* GetAddressOfMemory() override { return const_cast<uint8_t*>(m_Bytes.data()); }
    int LockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>& m_Bytes;
    int m_LockCount = 0;
};

// Fills a byte array in 256-byte blocks; CompleteWriting cuts it to the final size.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;
    explicit MemoryCacheWriter(dynamic_array<uint8_t>& bytes) : m_Bytes(bytes) {}
    bool CompleteWriting(size_t finalSize) override;
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int block) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Bytes.size(); }
    uint8_t* GetAddressOfMemory() override { return m_Bytes.data(); }
    int LockCount() const { return m_LockCount; }

private:
    dynamic_array<uint8_t>& m_Bytes;
    int m_LockCount = 0;
};

// Reads memory held as a list of equally sized blocks it does not own.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, size_t length, size_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize) {}
    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_Length; }
    uint8_t* GetAddressOfMemory() override { return m_Blocks[0]; }

private:
    uint8_t** m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};
