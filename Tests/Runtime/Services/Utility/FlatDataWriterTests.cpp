/*
 * Checks how structures and the data they point to are laid out in one growing buffer, with
 * pointers stored as offsets relative to the pointer field. Push opens a block at the aligned end,
 * bytes go in at the top context's position, and Pop closes it. WritePointer runs before the Push
 * of its target and fills a PointerSlot; ReduceCopy takes that slot once the target is complete
 * and, when sharing is on, drops a block equal to an earlier one. The tests compare raw bytes,
 * buffer sizes and slot contents.
 */
#include "Runtime/Services/Utility/FlatDataWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Copies the range into a vector, which gtest can compare and print. The range from + count must
// lie within the buffer.
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& buffer, size_t from, size_t count)
{
    return std::vector<uint8_t>(buffer.begin() + from, buffer.begin() + from + count);
}

// Copies the plain bytes of the structure on top of the stack and moves past them.
void WritePlain(FlatDataWriter& writer, const void* data, size_t size)
{
    FlatDataContext& top = writer.Top();
    // The block must already have been pushed with enough room, since nothing grows here. The
    // address is taken from the buffer on each call because a Push may have moved the storage.
    std::memcpy(writer.buffer->data() + top.offset + top.position, data, size);
    top.position += size;
}

// A pointer in the current structure to a copy of the bytes, shared when allowed.
void WritePointedBytes(FlatDataWriter& writer, const uint8_t* bytes, size_t size)
{
    PointerSlot slot;
    // The offset is worked out from the present end of the buffer, so the Push must follow
    // directly and with the same alignment of 4. ReduceCopy comes after Pop, when the bytes to
    // compare are all written.
    writer.WritePointer(true, &slot, 4);
    writer.Push(size, bytes, 4);
    WritePlain(writer, bytes, size);
    writer.Pop();
    writer.ReduceCopy(&slot, 4);
}
} // namespace

TEST(FlatDataWriter, TargetsWithWideOffsets)
{
    struct Case
    {
        int target;
        bool wide;
    };
    // Wide targets are no simple range: 20 is narrow between 19 and 24, and -1 is narrow next to
    // -2.
    const Case cases[] = {{-2, true}, {19, true}, {24, true}, {25, true}, {-1, false}, {0, false}, {9, false}, {20, false}};
    for (const Case& c : cases)
        EXPECT_EQ(FlatDataWriter::Is64BitTarget(c.target), c.wide) << "target " << c.target;
}

// A structure of 32 bytes whose pointer field lies at 8 and whose data starts at 32:
// the stored offset is 24, sized and ordered for the target.
TEST(FlatDataWriter, PointerEncodingPerTarget)
{
    struct Case
    {
        const char* name;
        int target;
        uint32_t options;
        std::vector<uint8_t> stored; // bytes 8..15 of the buffer
        // The field's position of 8 plus the room one pointer takes: 8 bytes lead to 16, 4 to 12
        // and 16 to 24.
        size_t positionAfter;
    };
    const Case cases[] = {
        {"wide offset, native order", 19, 0, {24, 0, 0, 0, 0, 0, 0, 0}, 16},
        {"wide offset, swapped", 19, kFlatDataSwapByteOrder, {0, 0, 0, 0, 0, 0, 0, 24}, 16},
        {"4-byte target", 9, 0, {24, 0, 0, 0, 0, 0, 0, 0}, 12},
        {"4-byte target, swapped", 9, kFlatDataSwapByteOrder, {0, 0, 0, 24, 0, 0, 0, 0}, 12},
        {"native target takes 16 bytes per pointer", -2, 0, {24, 0, 0, 0, 0, 0, 0, 0}, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> buffer;
        FlatDataWriter writer(buffer, c.options, c.target);
        writer.Push(32, nullptr, 8);
        // Fill the structure so that a pointer writing too many bytes shows.
        std::memset(buffer.data(), 0, buffer.size());
        writer.Top().position = 8;
        PointerSlot slot;
        writer.WritePointer(true, &slot, 16);
        EXPECT_EQ(Bytes(buffer, 8, 8), c.stored);
        EXPECT_EQ(writer.Top().position, c.positionAfter);
        EXPECT_TRUE(writer.allocate);
        EXPECT_EQ(slot.position, 8u);
        // The buffer's length of 32 is already a multiple of 16, so the target and the length
        // before it are equal; they differ once padding is needed.
        EXPECT_EQ(slot.targetOffset, 32u);
        EXPECT_EQ(slot.lengthBeforeTarget, 32u);
    }
}

TEST(FlatDataWriter, PointerTargetIsAlignedEnd)
{
    dynamic_array<uint8_t> buffer;
    FlatDataWriter writer(buffer, 0, 9);
    writer.Push(20, nullptr, 4);
    writer.Top().position = 4;
    PointerSlot slot;
    writer.WritePointer(true, &slot, 16);
    // The data will start at 32, the next multiple of 16 after 20.
    EXPECT_EQ(Bytes(buffer, 4, 4), (std::vector<uint8_t>{28, 0, 0, 0}));
    EXPECT_EQ(slot.targetOffset, 32u);
    EXPECT_EQ(slot.lengthBeforeTarget, 20u);
    // Uses the alignment given to WritePointer, so the block lands on the promised 32 and ends at
    // 36.
    writer.Push(4, nullptr, 16);
    EXPECT_EQ(writer.Top().offset, 32u);
    EXPECT_EQ(buffer.size(), 36u);
}

TEST(FlatDataWriter, NullPointerStoresZeroAndMarksSlot)
{
    dynamic_array<uint8_t> buffer;
    FlatDataWriter writer(buffer, 0, 19);
    writer.Push(16, nullptr, 8);
    // With nonzero bytes underneath, the zeros must really be written, and byte 8 shows that the
    // pointer stops after its 8 bytes.
    std::memset(buffer.data(), 0xAB, buffer.size());
    PointerSlot slot{1, 2, 3};
    writer.WritePointer(false, &slot, 4);
    EXPECT_EQ(Bytes(buffer, 0, 8), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(buffer[8], 0xAB);
    // Tells the caller that no target data is to follow, where a non-null pointer leaves it true.
    EXPECT_FALSE(writer.allocate);
    EXPECT_EQ(slot.position, kNullPointerSlot);
    EXPECT_EQ(slot.targetOffset, kNullPointerSlot);
    EXPECT_EQ(slot.lengthBeforeTarget, kNullPointerSlot);
}

// The end at 3 is rounded up to 8, and 5 bytes more give 13. The source is only noted in the
// context: the block stays zero although source holds 7.
TEST(FlatDataWriter, PushPadsWithZerosAndClearsAllocate)
{
    dynamic_array<uint8_t> buffer;
    buffer.push_back(0x11);
    buffer.push_back(0x22);
    buffer.push_back(0x33);
    FlatDataWriter writer(buffer, 0, -2);
    EXPECT_TRUE(writer.allocate);
    EXPECT_FALSE(writer.share);
    EXPECT_EQ(writer.reserved, 0u);
    const int source = 7;
    writer.Push(5, &source, 8);
    EXPECT_FALSE(writer.allocate);
    EXPECT_EQ(buffer.size(), 13u);
    EXPECT_EQ(writer.Top().offset, 8u);
    EXPECT_EQ(writer.Top().data, &source);
    EXPECT_EQ(writer.Top().size, 5u);
    EXPECT_EQ(Bytes(buffer, 0, 13), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A root holding two pointers to equal 12-byte arrays and one to a different array.
TEST(FlatDataWriter, SharingCollapsesRepeatedArrays)
{
    const uint8_t arrayA[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Differs from arrayA in the last byte alone, so a comparison that stopped early would merge
    // the two.
    const uint8_t arrayB[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 99};
    for (bool share : {false, true})
    {
        SCOPED_TRACE(share ? "sharing" : "not sharing");
        dynamic_array<uint8_t> buffer;
        FlatDataWriter writer(buffer, 0, 19);
        writer.share = share;
        writer.Push(24, nullptr, 8);
        const uint8_t* arrays[3] = {arrayA, arrayA, arrayB};
        for (const uint8_t* array : arrays)
            WritePointedBytes(writer, array, 12);
        // Offsets relative to the pointer fields at 0, 8 and 16.
        if (share)
        {
            // The second copy of A is dropped and B takes its place at 36, ending at 48. The
            // offsets are 24 - 0, 24 - 8 = 16 and 36 - 16 = 20.
            EXPECT_EQ(buffer.size(), 48u);
            EXPECT_EQ(Bytes(buffer, 0, 8), (std::vector<uint8_t>{24, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(Bytes(buffer, 8, 8), (std::vector<uint8_t>{16, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(Bytes(buffer, 16, 8), (std::vector<uint8_t>{20, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(Bytes(buffer, 36, 12), std::vector<uint8_t>(arrayB, arrayB + 12));
        }
        else
        {
            // The arrays lie at 24, 36 and 48 and end at 60, so the offsets are 24 - 0, 36 - 8 =
            // 28 and 48 - 16 = 32.
            EXPECT_EQ(buffer.size(), 60u);
            EXPECT_EQ(Bytes(buffer, 8, 8), (std::vector<uint8_t>{28, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(Bytes(buffer, 16, 8), (std::vector<uint8_t>{32, 0, 0, 0, 0, 0, 0, 0}));
        }
        EXPECT_EQ(Bytes(buffer, 24, 12), std::vector<uint8_t>(arrayA, arrayA + 12));
    }
}

TEST(FlatDataWriter, SharingTargetsAnEarlierBlockBehindThePointer)
{
    // The earlier copy lies before the pointer, so the stored offset is negative.
    const uint8_t array[4] = {9, 8, 7, 6};
    dynamic_array<uint8_t> buffer;
    FlatDataWriter writer(buffer, 0, 9);
    writer.share = true;
    // No pointer leads to this block; it was pushed on its own and can still serve as the shared
    // copy.
    writer.Push(4, nullptr, 4);
    WritePlain(writer, array, 4);
    writer.Pop();
    writer.Push(4, nullptr, 4);
    WritePointedBytes(writer, array, 4);
    // Two blocks of 4 remain. The copy pushed at 8 has been removed, and the pointer at 4 leads
    // back to 0.
    EXPECT_EQ(buffer.size(), 8u);
    // 0 - 4 = -4 in 32-bit two's complement.
    EXPECT_EQ(Bytes(buffer, 4, 4), (std::vector<uint8_t>{0xFC, 0xFF, 0xFF, 0xFF}));
}

TEST(FlatDataWriter, ReduceCopyIgnoresNullSlots)
{
    dynamic_array<uint8_t> buffer;
    FlatDataWriter writer(buffer, 0, 9);
    // With sharing on, it is the slot and not the setting that makes ReduceCopy do nothing.
    writer.share = true;
    writer.Push(8, nullptr, 4);
    PointerSlot slot;
    writer.WritePointer(false, &slot, 4);
    writer.ReduceCopy(&slot, 4);
    // A slot of zeros is passed over like a null one, and the buffer keeps the 8 bytes of the
    // structure.
    const PointerSlot atZero{0, 0, 0};
    writer.ReduceCopy(&atZero, 4);
    EXPECT_EQ(buffer.size(), 8u);
}
