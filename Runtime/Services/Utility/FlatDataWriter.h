#pragma once
// FlatDataWriter: builds one relocatable block of constant data in which every
// pointer is stored as the byte distance from the pointer's own position to its data.
//
// Owns: its context stack. The output buffer belongs to the caller and must outlive
// the writer. Threads: one writer is used by one thread at a time. Failures: growth
// that cannot be served stops in the buffer (out of memory is reported there); the
// writer itself has no failure results.
//
// The caller walks its structures: Push reserves aligned space for a structure at the
// end of the buffer, the caller copies its plain fields and advances Top().position,
// WritePointer stores a relative offset sized and ordered for the target platform,
// and Pop ends the structure.

#include "Runtime/Services/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>
#include <deque>

// The serializer option that reverses the byte order of everything written.
constexpr uint32_t kFlatDataSwapByteOrder = 0x200;

// The target code of the running platform.
constexpr int kFlatDataNativeTarget = -2;

struct FlatDataContext
{
    size_t offset;   // byte offset of the structure's space in the buffer
    size_t position; // bytes of that space already written
    const void* data;
    size_t size;
};

// Where a pointer went, kept so that ReduceCopy can share the data written after it.
// Every field is kNullPointerSlot for a null pointer.
struct PointerSlot
{
    size_t position;
    size_t targetOffset;
    size_t lengthBeforeTarget;
};
constexpr size_t kNullPointerSlot = 0xFFFFF;

class FlatDataWriter
{
public:
    FlatDataWriter(dynamic_array<uint8_t>& buffer, uint32_t options, int target);

    static bool Is64BitTarget(int target);
    bool IsNativeTarget() const { return m_Target == kFlatDataNativeTarget; }

    void Push(size_t size, const void* data, size_t align);
    void Pop() { m_Contexts.pop_back(); }
    FlatDataContext& Top() { return m_Contexts.back(); }
    size_t Depth() const { return m_Contexts.size(); }

    void WriteOffset(size_t position, size_t value);
    void WritePointer(bool notNull, PointerSlot* slot, size_t align);
    // After the pointed-to data is written: when sharing is on and an identical block
    // already sits earlier in the buffer, point at it and drop the new copy.
    void ReduceCopy(const PointerSlot* slot, size_t align);

    // Callers step through this before writing each structure.
    FlatDataWriter& BeginStructure() { return *this; }

    uint32_t options;
    uint32_t reserved;
    dynamic_array<uint8_t>* buffer;
    int target() const { return m_Target; }
    // Whether the structure that comes next needs space of its own.
    bool allocate;
    bool share;
    bool wideOffsets;
    bool swapBytes;

private:
    int m_Target;
    std::deque<FlatDataContext> m_Contexts;
};
