#include "Runtime/Serialize/BlobWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<uint8_t> BufferBytes(const dynamic_array<uint8_t>& buffer, size_t from, size_t count)
{
    return std::vector<uint8_t>(buffer.begin() + from, buffer.begin() + from + count);
}

// Copies the plain bytes of the structure on top of the stack and moves past them.
void WritePlain(BlobWriter& writer, const void* data, size_t size)
{
    BlobWriterContext& top = writer.Top();
    std::memcpy(writer.buffer->data() + top.offset + top.position, data, size);
    top.position += size;
}

// A pointer in the current structure to a copy of the bytes, shared when allowed.
void WritePointedBytes(BlobWriter& writer, const uint8_t* bytes, size_t size)
{
    BlobPointerSlot slot;
    writer.WritePointer(true, &slot, 4);
    writer.Reserve(size, bytes, 4);
    WritePlain(writer, bytes, size);
    writer.Pop();
    writer.EndPointer(&slot, 4);
}
} // namespace

TEST(BlobWriter, TargetsWithWideOffsets)
{
    struct Case
    {
        int target;
        bool wide;
    };
    const Case cases[] = {{-2, true}, {19, true}, {24, true}, {25, true}, {-1, false}, {0, false}, {9, false}, {20, false}};
    for (const Case& c : cases)
        EXPECT_EQ(BlobWriter::Is64BitTarget(c.target), c.wide) << "target " << c.target;
}

// A structure of 32 bytes whose pointer field lies at 8 and whose data starts at 32:
// the stored offset is 24, sized and ordered for the target.
TEST(BlobWriter, PointerEncodingPerTarget)
{
    struct Case
    {
        const char* name;
        int target;
        uint32_t options;
        std::vector<uint8_t> stored; // bytes 8..15 of the buffer
        size_t positionAfter;
    };
    const Case cases[] = {
        {"wide offset, native order", 19, 0, {24, 0, 0, 0, 0, 0, 0, 0}, 16},
        {"wide offset, swapped", 19, kBlobSwapByteOrder, {0, 0, 0, 0, 0, 0, 0, 24}, 16},
        {"4-byte target", 9, 0, {24, 0, 0, 0, 0, 0, 0, 0}, 12},
        {"4-byte target, swapped", 9, kBlobSwapByteOrder, {0, 0, 0, 24, 0, 0, 0, 0}, 12},
        {"native target takes 16 bytes per pointer", -2, 0, {24, 0, 0, 0, 0, 0, 0, 0}, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> buffer;
        BlobWriter writer(buffer, c.options, c.target);
        writer.Reserve(32, nullptr, 8);
        // Fill the structure so that a pointer writing too many bytes shows.
        std::memset(buffer.data(), 0, buffer.size());
        writer.Top().position = 8;
        BlobPointerSlot slot;
        writer.WritePointer(true, &slot, 16);
        EXPECT_EQ(BufferBytes(buffer, 8, 8), c.stored);
        EXPECT_EQ(writer.Top().position, c.positionAfter);
        EXPECT_TRUE(writer.allocate);
        EXPECT_EQ(slot.position, 8u);
        EXPECT_EQ(slot.targetOffset, 32u);
        EXPECT_EQ(slot.lengthBeforeTarget, 32u);
    }
}

TEST(BlobWriter, PointerTargetIsAlignedEnd)
{
    dynamic_array<uint8_t> buffer;
    BlobWriter writer(buffer, 0, 9);
    writer.Reserve(20, nullptr, 4);
    writer.Top().position = 4;
    BlobPointerSlot slot;
    writer.WritePointer(true, &slot, 16);
    // The data will start at 32, the next multiple of 16 after 20.
    EXPECT_EQ(BufferBytes(buffer, 4, 4), (std::vector<uint8_t>{28, 0, 0, 0}));
    EXPECT_EQ(slot.targetOffset, 32u);
    EXPECT_EQ(slot.lengthBeforeTarget, 20u);
    writer.Reserve(4, nullptr, 16);
    EXPECT_EQ(writer.Top().offset, 32u);
    EXPECT_EQ(buffer.size(), 36u);
}

TEST(BlobWriter, NullPointerStoresZeroAndMarksSlot)
{
    dynamic_array<uint8_t> buffer;
    BlobWriter writer(buffer, 0, 19);
    writer.Reserve(16, nullptr, 8);
    std::memset(buffer.data(), 0xAB, buffer.size());
    BlobPointerSlot slot{1, 2, 3};
    writer.WritePointer(false, &slot, 4);
    EXPECT_EQ(BufferBytes(buffer, 0, 8), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(buffer[8], 0xAB);
    EXPECT_FALSE(writer.allocate);
    EXPECT_EQ(slot.position, kNullPointerSlot);
    EXPECT_EQ(slot.targetOffset, kNullPointerSlot);
    EXPECT_EQ(slot.lengthBeforeTarget, kNullPointerSlot);
}

TEST(BlobWriter, ReservePadsWithZerosAndClearsAllocate)
{
    dynamic_array<uint8_t> buffer;
    buffer.push_back(0x11);
    buffer.push_back(0x22);
    buffer.push_back(0x33);
    BlobWriter writer(buffer, 0, -2);
    EXPECT_TRUE(writer.allocate);
    EXPECT_FALSE(writer.share);
    EXPECT_EQ(writer.reserved, 0u);
    const int source = 7;
    writer.Reserve(5, &source, 8);
    EXPECT_FALSE(writer.allocate);
    EXPECT_EQ(buffer.size(), 13u);
    EXPECT_EQ(writer.Top().offset, 8u);
    EXPECT_EQ(writer.Top().data, &source);
    EXPECT_EQ(writer.Top().size, 5u);
    EXPECT_EQ(BufferBytes(buffer, 0, 13), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A root holding two pointers to equal 12-byte arrays and one to a different array.
TEST(BlobWriter, SharingCollapsesRepeatedArrays)
{
    const uint8_t arrayA[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const uint8_t arrayB[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 99};
    for (bool share : {false, true})
    {
        SCOPED_TRACE(share ? "sharing" : "not sharing");
        dynamic_array<uint8_t> buffer;
        BlobWriter writer(buffer, 0, 19);
        writer.share = share;
        writer.Reserve(24, nullptr, 8);
        const uint8_t* arrays[3] = {arrayA, arrayA, arrayB};
        for (const uint8_t* array : arrays)
            WritePointedBytes(writer, array, 12);
        // Offsets relative to the pointer fields at 0, 8 and 16.
        if (share)
        {
            EXPECT_EQ(buffer.size(), 48u);
            EXPECT_EQ(BufferBytes(buffer, 0, 8), (std::vector<uint8_t>{24, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(BufferBytes(buffer, 8, 8), (std::vector<uint8_t>{16, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(BufferBytes(buffer, 16, 8), (std::vector<uint8_t>{20, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(BufferBytes(buffer, 36, 12), std::vector<uint8_t>(arrayB, arrayB + 12));
        }
        else
        {
            EXPECT_EQ(buffer.size(), 60u);
            EXPECT_EQ(BufferBytes(buffer, 8, 8), (std::vector<uint8_t>{28, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(BufferBytes(buffer, 16, 8), (std::vector<uint8_t>{32, 0, 0, 0, 0, 0, 0, 0}));
        }
        EXPECT_EQ(BufferBytes(buffer, 24, 12), std::vector<uint8_t>(arrayA, arrayA + 12));
    }
}

TEST(BlobWriter, SharingTargetsAnEarlierBlockBehindThePointer)
{
    // The earlier copy lies before the pointer, so the stored offset is negative.
    const uint8_t array[4] = {9, 8, 7, 6};
    dynamic_array<uint8_t> buffer;
    BlobWriter writer(buffer, 0, 9);
    writer.share = true;
    writer.Reserve(4, nullptr, 4);
    WritePlain(writer, array, 4);
    writer.Pop();
    writer.Reserve(4, nullptr, 4);
    WritePointedBytes(writer, array, 4);
    EXPECT_EQ(buffer.size(), 8u);
    // 0 - 4 = -4 in 32-bit two's complement.
    EXPECT_EQ(BufferBytes(buffer, 4, 4), (std::vector<uint8_t>{0xFC, 0xFF, 0xFF, 0xFF}));
}

TEST(BlobWriter, EndPointerIgnoresNullSlots)
{
    dynamic_array<uint8_t> buffer;
    BlobWriter writer(buffer, 0, 9);
    writer.share = true;
    writer.Reserve(8, nullptr, 4);
    BlobPointerSlot slot;
    writer.WritePointer(false, &slot, 4);
    writer.EndPointer(&slot, 4);
    const BlobPointerSlot atZero{0, 0, 0};
    writer.EndPointer(&atZero, 4);
    EXPECT_EQ(buffer.size(), 8u);
}

// An earlier run that matches only by running on into the new target is no copy to share: the
// new target is cut off, so the pointer would aim at bytes past the end of the buffer.
TEST(BlobWriter, SharingNeverAimsAtARunOverlappingTheCutTarget)
{
    const uint8_t sevens[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    dynamic_array<uint8_t> buffer;
    BlobWriter writer(buffer, kBlobReduce, 9);
    writer.Reserve(8, nullptr, 4);
    BlobPointerSlot slot;
    writer.WritePointer(true, &slot, 4);
    WritePlain(writer, sevens, 4);
    writer.Reserve(8, sevens, 4);
    WritePlain(writer, sevens, 8);
    writer.Pop();
    writer.EndPointer(&slot, 4);
    // Bytes 4..12 equal the target 8..16 only because they include the target's first half.
    EXPECT_EQ(buffer.size(), 16u);
    EXPECT_EQ(BufferBytes(buffer, 0, 4), (std::vector<uint8_t>{8, 0, 0, 0}));
}

namespace
{
// count, a pointer to count 32-bit values, one byte, a float4.
struct SampleRecord
{
    uint32_t count;
    const uint32_t* values;
    uint8_t flag;
    float vector[4];
};

void SampleRecordFields(BlobWriter& writer, const void* record)
{
    const auto& r = *static_cast<const SampleRecord*>(record);
    writer.FieldU32(r.count);
    writer.Array32Pointer(r.values, r.count, 4);
    writer.FieldU8(r.flag);
    writer.FieldFloat4(r.vector);
}
} // namespace

// The same record for each kind of target: field places, pointer widths, cache slots, order.
TEST(BlobWriter, RecordLayoutPerTarget)
{
    const uint32_t values[2] = {0x11223344u, 0x55667788u};
    const SampleRecord record{2, values, 0xAB, {1.0f, 0.0f, 0.0f, -2.0f}};
    struct Case
    {
        const char* name;
        int target;
        uint32_t options;
        size_t recordSize;   // the record alone, aligned to 16
        size_t flagAt;       // where the byte lies
        size_t arrayAt;      // where the two values start
        std::vector<uint8_t> offsetBytes;
    };
    const Case cases[] = {
        // count 0-4, pointer 8-24 (offset + cache slot), flag 24, float4 32-48.
        {"running platform", -2, 0, 48, 24, 48, {40, 0, 0, 0, 0, 0, 0, 0}},
        // count 0-4, pointer 8-16, flag 16, float4 32-48.
        {"64-bit target", 19, 0, 48, 16, 48, {40, 0, 0, 0, 0, 0, 0, 0}},
        // count 0-4, pointer 8-12, flag 12, float4 16-32.
        {"32-bit target", 9, 0, 32, 12, 32, {24, 0, 0, 0}},
        {"32-bit target, swapped", 9, kBlobSwapByteOrder, 32, 12, 32, {0, 0, 0, 24}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> buffer;
        BlobWriter writer(buffer, c.options, c.target);
        EXPECT_EQ(writer.MeasureRecord(&SampleRecordFields, &record, 16), c.recordSize);
        writer.WriteRecord(&SampleRecordFields, &record, 16);
        ASSERT_EQ(buffer.size(), c.arrayAt + 8);
        EXPECT_EQ(writer.Depth(), 0u);
        const bool swapped = (c.options & kBlobSwapByteOrder) != 0;
        EXPECT_EQ(BufferBytes(buffer, 0, 4), swapped ? (std::vector<uint8_t>{0, 0, 0, 2}) : (std::vector<uint8_t>{2, 0, 0, 0}));
        EXPECT_EQ(BufferBytes(buffer, 8, c.offsetBytes.size()), c.offsetBytes);
        if (writer.HasCachedAddresses())
        {
            EXPECT_EQ(BufferBytes(buffer, 16, 8), std::vector<uint8_t>(8, 0));
        }
        EXPECT_EQ(buffer[c.flagAt], 0xAB);
        const size_t floatAt = c.recordSize - 16;
        EXPECT_EQ(BufferBytes(buffer, floatAt, 4),
                  swapped ? (std::vector<uint8_t>{0x3F, 0x80, 0, 0}) : (std::vector<uint8_t>{0, 0, 0x80, 0x3F}));
        EXPECT_EQ(BufferBytes(buffer, c.arrayAt, 4), swapped ? (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44})
                                                       : (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
    }
}

// A null pointer field still takes its width; no target is written.
TEST(BlobWriter, EmptyArrayWritesANullPointer)
{
    const SampleRecord record{0, nullptr, 1, {0, 0, 0, 0}};
    dynamic_array<uint8_t> buffer;
    BlobWriter writer(buffer, 0, -2);
    writer.WriteRecord(&SampleRecordFields, &record, 16);
    EXPECT_EQ(buffer.size(), 48u);
    EXPECT_EQ(BufferBytes(buffer, 8, 16), std::vector<uint8_t>(16, 0));
}
