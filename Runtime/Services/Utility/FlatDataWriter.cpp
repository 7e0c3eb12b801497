/*
 * Lays structures out one after another in a growing byte buffer and links them by offsets. A
 * stack of contexts remembers where the next field of each open structure goes. WritePointer works
 * out where the next Push will land, so that Push must use the same alignment, with nothing
 * appended in between. ReduceCopy treats everything from the target to the end of the buffer as
 * the new data, so it has to run before anything else is added.
 */
#include "Runtime/Services/Utility/FlatDataWriter.h"

#include <cassert>
#include <cstring>

namespace
{
size_t RoundUp(size_t value, size_t align)
{
    assert(align != 0 && (align & (align - 1)) == 0);
    // Clearing the low bits rounds correctly only for powers of two: 13 with align 8 gives 20 & ~7
    // = 16.
    return (value + align - 1) & ~(align - 1);
}
} // namespace

FlatDataWriter::FlatDataWriter(dynamic_array<uint8_t>& output, uint32_t writeOptions, int targetCode)
    : options(writeOptions),
      reserved(0),
      buffer(&output),
      allocate(true),
      share(false),
      wideOffsets(Is64BitTarget(targetCode)),
      swapBytes((writeOptions & kFlatDataSwapByteOrder) != 0),
      m_Target(targetCode)
{
}

bool FlatDataWriter::Is64BitTarget(int targetCode)
{
    return targetCode == kFlatDataNativeTarget || targetCode == 19 || targetCode == 24 || targetCode == 25;
}

void FlatDataWriter::Push(size_t size, const void* data, size_t align)
{
    const size_t start = RoundUp(buffer->size(), align);
    m_Contexts.push_back(FlatDataContext{start, 0, data, size});
    // Exact growth: the block is built once and never shrinks much, so doubling would
    // only waste memory.
    buffer->resize_initialized(start + size, 0, false);
    allocate = false;
}

void FlatDataWriter::WriteOffset(size_t position, size_t value)
{
    uint8_t bytes[8];
    const size_t width = wideOffsets ? 8 : 4;
    for (size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    assert(position + width <= buffer->size());
    uint8_t* out = buffer->data() + position;
    // With a 4-byte width, 0x0102 is stored as 02 01 00 00, or as 00 00 01 02 when swapped.
    for (size_t i = 0; i < width; ++i)
        out[i] = swapBytes ? bytes[width - 1 - i] : bytes[i];
}

void FlatDataWriter::WritePointer(bool notNull, PointerSlot* slot, size_t align)
{
    allocate = notNull;
    const size_t targetOffset = RoundUp(buffer->size(), align);
    FlatDataContext& top = Top();
    const size_t position = top.offset + top.position;
    // A field at 8 with its target at 32 stores 24. A real target starts past the field, so 0 is
    // free to mean null.
    WriteOffset(position, notNull ? targetOffset - position : 0);
    if (slot != nullptr)
    {
        if (notNull)
            *slot = PointerSlot{position, targetOffset, buffer->size()};
        else
            *slot = PointerSlot{kNullPointerSlot, kNullPointerSlot, kNullPointerSlot};
    }
    top.position += wideOffsets ? 8 : 4;
    // A native pointer field is a 16-byte union of the offset and a live pointer.
    if (IsNativeTarget())
        top.position += 8;
}

void FlatDataWriter::ReduceCopy(const PointerSlot* slot, size_t align)
{
    if (!share || slot == nullptr)
        return;
    const size_t copyOffset = slot->targetOffset;
    if (copyOffset == kNullPointerSlot || copyOffset == 0 || copyOffset > buffer->size())
        return;
    const size_t length = buffer->size() - copyOffset;
    const uint8_t* bytes = buffer->data();
    for (size_t s = 0; s < copyOffset; s += align)
    {
        if (std::memcmp(bytes + s, bytes + copyOffset, length) == 0)
        {
            // An earlier block gives a negative distance, kept as wrapped unsigned bits: 16 - 40
            // is stored in 4 bytes as 0xFFFFFFE8.
            WriteOffset(slot->position, s - slot->position);
            // Cuts back to the length before alignment, so the padding goes with the copy.
            buffer->resize_uninitialized(slot->lengthBeforeTarget);
            return;
        }
    }
}
