#pragma once
// The common-string table: one fixed, read-only block of the type and field names that recur
// in every type tree and on many objects, and SharedConstString, the engine's immutable
// reference-counted text whose texts equal to a common one cost no memory.
//
// Block layout: 100 NUL-terminated texts back to back, 1,051 bytes; the last text is empty.
// Offsets into the block name types and fields in serialized type trees, so the order and
// spelling never change.
//
// Owns: the table's 19 hash buckets (string label), built by an order-0 start-up hook.
// Counted texts: a 32-bit header before the first character holds the count (low 16 bits)
// and the memory label of the block (high 16 bits); the block is header + text + NUL.
// Threads: the table is read-only after start-up and read from any thread. Counts change
// atomically, so handles to one text may be copied and released on different threads; a single
// handle is not shared between threads.
// Failures: a text that already has 65,535 handles is copied rather than counted again, so the
// count never reaches the label bits.

#include "Services/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

inline constexpr size_t kCommonStringBlockSize = 1051;
inline constexpr int kCommonStringBucketCount = 19;

const char* GetCommonStringBlock();
// The ELF hash of a text, each byte taken as signed.
uint32_t CommonStringHash(const char* text);

class CommonStringTable
{
public:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };

    CommonStringTable();
    // The equal text inside the block, or null; a pointer into the block comes back as it is.
    const char* Find(const char* text) const;
    static bool IsInBlock(const char* text);
    const dynamic_array<Entry>& Bucket(int index) const { return m_Buckets[index]; }

private:
    dynamic_array<Entry> m_Buckets[kCommonStringBucketCount];
};

// Null before the start-up hook has built it and after the shutdown hook.
const CommonStringTable* GetCommonStringTable();
void CreateCommonStringTable();
void DestroyCommonStringTable();

class SharedConstString
{
public:
    SharedConstString() = default;
    SharedConstString(const SharedConstString& other) { CopyFrom(other); }
    SharedConstString& operator=(const SharedConstString& other)
    {
        CopyFrom(other);
        return *this;
    }
    ~SharedConstString() { Release(); }

    // Points at the block's copy of a common text, else at a counted copy under the label.
    void Assign(const char* text, int memoryLabel);
    void SetEmpty();
    void Release();

    const char* c_str() const { return m_Text; }
    bool IsCommon() const { return CommonStringTable::IsInBlock(m_Text); }
    // The handle count of a counted text; 0 for a common or null text.
    int RefCount() const;
    int MemoryLabelOf() const;

    static constexpr uint32_t kMaxRefCount = 0xFFFF;

private:
    void CopyFrom(const SharedConstString& other);
    static const char* NewCounted(const char* text, size_t length, int memoryLabel);

    const char* m_Text = nullptr;
};
static_assert(sizeof(SharedConstString) == sizeof(void*), "a shared string is one pointer");
