#pragma once
// BlobWriter: builds one relocatable block of data (a blob) in which every pointer is stored as
// the byte distance from the pointer's own position to its data, so the block can be copied
// with one memory copy and used in place. The engine writes its animation memories with it; the
// data writer writes constant blobs with the same class.
//
// Owns: its context stack. The output buffer belongs to the caller and must outlive the writer.
// Threads: one writer is used by one thread at a time. Failures: growth that cannot be served
// stops in the buffer (out of memory is reported there); the writer itself has no failure
// results.
//
// Two levels of use:
// - Blocks: Reserve puts aligned space for a structure at the end of the buffer and makes it the
//   current one, the caller fills it and advances Top().position, WritePointer stores a relative
//   offset sized and ordered for the target, EndPointer shares a repeated block, Pop ends the
//   structure.
// - Records: a record's fields are listed once in a BlobFieldsFunc calling the Field* and
//   *Pointer operations in field order. MeasureRecord runs the list on a writer that only counts
//   (the record's size for the target); WriteRecord reserves that size and runs it again to write
//   the fields, each pointer's target right after its field, depth first.
//
// Layout rules of a record for a target: a 32-bit value is aligned to 4; a pointer field is
// aligned to 8 and is 8 bytes wide on a 64-bit target, 4 otherwise, followed on the running
// platform by an 8-byte slot for the cached address (written 0), so that the blob has exactly
// the in-memory layout there; a float4 is aligned to 16. A record is aligned to its alignment
// before and after. With the swap option every 32-bit value and every offset is written in the
// other byte order; single bytes are written as they are.

#include "Services/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>
#include <deque>

// Writer options. The swap bit is the serializer option that reverses the byte order.
constexpr uint32_t kBlobSwapByteOrder = 0x200;
// Share identical blocks: a target equal to an earlier block of the buffer is dropped and its
// pointer aims at the earlier one.
constexpr uint32_t kBlobReduce = 0x10000;

// The target code of the running platform (64-bit offsets, cached-address slots).
constexpr int kBlobNativeTarget = -2;

struct BlobWriterContext
{
    size_t offset;   // byte offset of the structure's space in the buffer
    size_t position; // bytes of that space already written
    const void* data;
    size_t size;
};

// Where a pointer went, kept so that EndPointer can share the data written after it.
// Every field is kNullPointerSlot for a null pointer.
struct BlobPointerSlot
{
    size_t position;
    size_t targetOffset;
    size_t lengthBeforeTarget;
};
constexpr size_t kNullPointerSlot = 0xFFFFF;

class BlobWriter;
// Lists the fields of one record kind in order (see the header comment).
typedef void BlobFieldsFunc(BlobWriter& writer, const void* record);

class BlobWriter
{
public:
    BlobWriter(dynamic_array<uint8_t>& buffer, uint32_t options, int target);

    static bool Is64BitTarget(int target);
    bool IsNativeTarget() const { return m_Target == kBlobNativeTarget; }
    // Pointers carry the 8-byte cached-address slot after their offset.
    bool HasCachedAddresses() const { return IsNativeTarget(); }
    // True for the counting writer MeasureRecord runs the field list on.
    bool IsMeasuring() const { return buffer == nullptr; }

    // --- Blocks ---
    void Reserve(size_t size, const void* data, size_t align);
    void Pop() { m_Contexts.pop_back(); }
    BlobWriterContext& Top() { return m_Contexts.back(); }
    size_t Depth() const { return m_Contexts.size(); }

    void WriteOffset(size_t position, size_t value);
    // Stores the distance from the current position to the end of the buffer rounded up to
    // align (0 when absent) and moves past the field.
    void WritePointer(bool notNull, BlobPointerSlot* slot, size_t align);
    // After the pointed-to data is written: with the reduce option, when an identical block
    // already sits earlier in the buffer, point at it and drop the new copy.
    void EndPointer(const BlobPointerSlot* slot, size_t align);

    // Callers step through this before writing each structure.
    BlobWriter& BeginStructure() { return *this; }

    // --- Records ---
    void Align(size_t align);
    void FieldBytes(const void* data, size_t size);
    void FieldU8(uint8_t value) { FieldBytes(&value, 1); }
    // A 32-bit value (integer or float bits), aligned to 4, swapped with the swap option.
    void Field32(uint32_t bits);
    void FieldU32(uint32_t value) { Field32(value); }
    void FieldI32(int32_t value) { Field32(static_cast<uint32_t>(value)); }
    void FieldF32(float value);
    // count 32-bit values, aligned to 4.
    void FieldArray32(const void* values, size_t count);
    // Four floats, aligned to 16.
    void FieldFloat4(const float* values);
    // A pointer field (aligned to 8). True when the caller must now write its target (never
    // while measuring); the target then goes through BeginTarget and EndTarget.
    bool PointerField(bool present, size_t targetAlign, BlobPointerSlot* slot);
    void BeginTarget(size_t size, size_t align) { Reserve(size, nullptr, align); }
    void EndTarget(const BlobPointerSlot& slot, size_t align);
    // The byte size of a pointer field for this writer's target.
    size_t PointerFieldSize() const { return (wideOffsets ? 8 : 4) + (HasCachedAddresses() ? 8 : 0); }

    size_t MeasureRecord(BlobFieldsFunc* fields, const void* record, size_t align) const;
    // Reserves the record at align and writes its fields.
    void WriteRecord(BlobFieldsFunc* fields, const void* record, size_t align);
    // A pointer field to one record, null when record is null.
    void RecordPointer(BlobFieldsFunc* fields, const void* record, size_t align);
    // A pointer field to count 32-bit values (null when count is 0), or to count single bytes.
    void Array32Pointer(const void* values, size_t count, size_t align);
    void ArrayBytesPointer(const void* values, size_t count, size_t align);

    uint32_t options;
    uint32_t reserved;
    dynamic_array<uint8_t>* buffer; // null while measuring
    int target() const { return m_Target; }
    // Whether the structure that comes next needs space of its own.
    bool allocate;
    bool share;
    bool wideOffsets;
    bool swapBytes;

private:
    struct MeasureTag
    {
    };
    BlobWriter(MeasureTag, uint32_t options, int target);
    uint8_t* FieldAddress(size_t size);

    int m_Target;
    std::deque<BlobWriterContext> m_Contexts;
};
