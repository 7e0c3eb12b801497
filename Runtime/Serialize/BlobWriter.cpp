#include "Runtime/Serialize/BlobWriter.h"

#include "Runtime/Serialize/SerializeTraits.h"

#include <cassert>
#include <cstring>

// The writer keeps its own name for the serializer's byte-order option.
static_assert(kBlobSwapByteOrder == kSwapByteOrder);

namespace
{
size_t BlobRoundUp(size_t value, size_t align)
{
    assert(align != 0 && (align & (align - 1)) == 0);
    return (value + align - 1) & ~(align - 1);
}

uint32_t BlobSwap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
} // namespace

BlobWriter::BlobWriter(dynamic_array<uint8_t>& output, uint32_t writeOptions, int targetCode)
    : options(writeOptions),
      reserved(0),
      buffer(&output),
      allocate(true),
      share((writeOptions & kBlobReduce) != 0),
      wideOffsets(Is64BitTarget(targetCode)),
      swapBytes((writeOptions & kBlobSwapByteOrder) != 0),
      m_Target(targetCode)
{
}

BlobWriter::BlobWriter(MeasureTag, uint32_t writeOptions, int targetCode)
    : options(writeOptions),
      reserved(0),
      buffer(nullptr),
      allocate(false),
      share(false),
      wideOffsets(Is64BitTarget(targetCode)),
      swapBytes((writeOptions & kBlobSwapByteOrder) != 0),
      m_Target(targetCode)
{
    m_Contexts.push_back(BlobWriterContext{0, 0, nullptr, 0});
}

bool BlobWriter::Is64BitTarget(int targetCode)
{
    return targetCode == kBlobNativeTarget || targetCode == 19 || targetCode == 24 || targetCode == 25;
}

void BlobWriter::Reserve(size_t size, const void* data, size_t align)
{
    const size_t start = BlobRoundUp(buffer->size(), align);
    m_Contexts.push_back(BlobWriterContext{start, 0, data, size});
    // Exact growth: the block is built once and never shrinks much, so doubling would
    // only waste memory.
    buffer->resize_initialized(start + size, 0, false);
    allocate = false;
}

void BlobWriter::WriteOffset(size_t position, size_t value)
{
    uint8_t bytes[8];
    const size_t width = wideOffsets ? 8 : 4;
    for (size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    assert(position + width <= buffer->size());
    uint8_t* out = buffer->data() + position;
    for (size_t i = 0; i < width; ++i)
        out[i] = swapBytes ? bytes[width - 1 - i] : bytes[i];
}

void BlobWriter::WritePointer(bool notNull, BlobPointerSlot* slot, size_t align)
{
    allocate = notNull;
    const size_t targetOffset = BlobRoundUp(buffer->size(), align);
    BlobWriterContext& top = Top();
    const size_t position = top.offset + top.position;
    WriteOffset(position, notNull ? targetOffset - position : 0);
    if (slot != nullptr)
    {
        if (notNull)
            *slot = BlobPointerSlot{position, targetOffset, buffer->size()};
        else
            *slot = BlobPointerSlot{kNullPointerSlot, kNullPointerSlot, kNullPointerSlot};
    }
    top.position += wideOffsets ? 8 : 4;
    // A native pointer field is a 16-byte union of the offset and a live pointer.
    if (IsNativeTarget())
        top.position += 8;
}

void BlobWriter::EndPointer(const BlobPointerSlot* slot, size_t align)
{
    if (!share || slot == nullptr)
        return;
    const size_t copyOffset = slot->targetOffset;
    if (copyOffset == kNullPointerSlot || copyOffset == 0 || copyOffset > buffer->size())
        return;
    const size_t length = buffer->size() - copyOffset;
    const uint8_t* bytes = buffer->data();
    // Only a run wholly before the cut is a copy that stays: one running on into the new target
    // would lose its end with it.
    const size_t kept = slot->lengthBeforeTarget;
    for (size_t s = 0; s + length <= kept; s += align)
    {
        if (std::memcmp(bytes + s, bytes + copyOffset, length) == 0)
        {
            WriteOffset(slot->position, s - slot->position);
            buffer->resize_uninitialized(slot->lengthBeforeTarget);
            return;
        }
    }
}

// --- Records ---

uint8_t* BlobWriter::FieldAddress(size_t size)
{
    BlobWriterContext& top = Top();
    uint8_t* at = IsMeasuring() ? nullptr : buffer->data() + top.offset + top.position;
    assert(IsMeasuring() || top.position + size <= top.size);
    top.position += size;
    return at;
}

void BlobWriter::Align(size_t align)
{
    BlobWriterContext& top = Top();
    top.position = BlobRoundUp(top.position, align);
}

void BlobWriter::FieldBytes(const void* data, size_t size)
{
    uint8_t* at = FieldAddress(size);
    if (at != nullptr && size != 0)
        std::memcpy(at, data, size);
}

void BlobWriter::Field32(uint32_t bits)
{
    Align(4);
    if (swapBytes)
        bits = BlobSwap32(bits);
    FieldBytes(&bits, 4);
}

void BlobWriter::FieldF32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Field32(bits);
}

void BlobWriter::FieldArray32(const void* values, size_t count)
{
    Align(4);
    const auto* bytes = static_cast<const uint8_t*>(values);
    if (!swapBytes)
    {
        FieldBytes(bytes, count * 4);
        return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, bytes + 4 * i, 4);
        Field32(bits);
    }
}

void BlobWriter::FieldFloat4(const float* values)
{
    Align(16);
    FieldArray32(values, 4);
}

bool BlobWriter::PointerField(bool present, size_t targetAlign, BlobPointerSlot* slot)
{
    Align(8);
    if (IsMeasuring())
    {
        Top().position += PointerFieldSize();
        return false;
    }
    WritePointer(present, slot, targetAlign);
    return present;
}

void BlobWriter::EndTarget(const BlobPointerSlot& slot, size_t align)
{
    Pop();
    EndPointer(&slot, align);
}

size_t BlobWriter::MeasureRecord(BlobFieldsFunc* fields, const void* record, size_t align) const
{
    BlobWriter counter(MeasureTag{}, options, m_Target);
    fields(counter, record);
    return BlobRoundUp(counter.Top().position, align);
}

void BlobWriter::WriteRecord(BlobFieldsFunc* fields, const void* record, size_t align)
{
    const size_t size = MeasureRecord(fields, record, align);
    Reserve(size, record, align);
    fields(*this, record);
    Pop();
}

void BlobWriter::RecordPointer(BlobFieldsFunc* fields, const void* record, size_t align)
{
    BlobPointerSlot slot;
    if (!PointerField(record != nullptr, align, &slot))
        return;
    WriteRecord(fields, record, align);
    EndPointer(&slot, align);
}

void BlobWriter::Array32Pointer(const void* values, size_t count, size_t align)
{
    BlobPointerSlot slot;
    if (!PointerField(count != 0, align, &slot))
        return;
    BeginTarget(count * 4, align);
    FieldArray32(values, count);
    EndTarget(slot, align);
}

void BlobWriter::ArrayBytesPointer(const void* values, size_t count, size_t align)
{
    BlobPointerSlot slot;
    if (!PointerField(count != 0, align, &slot))
        return;
    BeginTarget(count, align);
    FieldBytes(values, count);
    EndTarget(slot, align);
}
