/*
 * Checks two allocators: one that hands out blocks from a buffer the caller supplies, and one that
 * takes them from the engine's memory under a label. The first is driven by a table of request
 * sequences. The steps of a case share one allocator, so each expected offset depends on the
 * requests that succeeded before it.
 */
#include "Runtime/Animation/Movanto/MovantoAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using movanto::memory::InPlaceAllocator;
using movanto::memory::MovantoAllocator;

namespace
{
// The 16-byte alignment fixes where aligned blocks fall, since alignment applies to the address
// and not to the offset in the buffer.
struct alignas(16) Buffer
{
    uint8_t bytes[64];
};
} // namespace

// A request ends inside the buffer or gets null with nothing changed.
TEST(InPlaceAllocator, RequestsEndInsideTheBuffer)
{
    struct Step
    {
        size_t size, alignment;
        int expectedOffset; // -1: null
    };
    struct Case
    {
        const char* name;
        size_t bufferOffset; // from a 16-aligned address
        size_t bufferSize;
        std::vector<Step> steps;
    };
    // In the odd-address case the buffer covers bytes 1 to 20 of the storage. An 8-aligned block
    // starts at byte 8, which is offset 7, and two more bytes end at offset 17. A 4-aligned
    // request would then run from byte 20 to 23 and gets null, yet three unaligned bytes still fit
    // at offset 17.
    const Case cases[] = {
        {"16 bytes, one request of all of it", 0, 16, {{16, 16, 0}, {1, 1, -1}, {4, 4, -1}, {16, 16, -1}}},
        // 4 + 12 would fit, but the start moves to 16 for the alignment.
        {"fits only without its alignment gap", 0, 16, {{4, 4, 0}, {12, 16, -1}, {12, 4, 4}}},
        {"a buffer at an odd address", 1, 20, {{8, 8, 7}, {2, 1, 15}, {4, 4, -1}, {3, 1, 17}, {1, 1, -1}}},
        {"zero-size buffer", 0, 0, {{1, 1, -1}, {16, 16, -1}, {4, 1, -1}}},
        {"a size past any end", 0, 16, {{SIZE_MAX, 1, -1}, {SIZE_MAX - 8, 16, -1}, {16, 1, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Buffer storage;
        uint8_t* buffer = storage.bytes + c.bufferOffset;
        InPlaceAllocator allocator(buffer, c.bufferSize);
        for (const Step& step : c.steps)
        {
            void* block = allocator.Allocate(step.size, step.alignment);
            if (step.expectedOffset < 0)
                EXPECT_EQ(block, nullptr) << "size " << step.size << ", alignment " << step.alignment;
            else
                EXPECT_EQ(block, buffer + step.expectedOffset) << "size " << step.size << ", alignment " << step.alignment;
        }
    }
}

TEST(MovantoAllocator, AllocatesAlignedBlocksUnderItsLabel)
{
    MovantoAllocator allocator(kMemAnimation);
    const int before = GetMemoryRouter()->LabelAllocationCount(kMemAnimation);
    void* block = allocator.Allocate(100, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    if (GetMemoryRouter()->Mode() == MemoryRouterMode::Direct)
    {
        EXPECT_EQ(GetMemoryRouter()->LabelAllocationCount(kMemAnimation), before + 1);
    }
    allocator.Deallocate(block);
    // Freeing null is allowed and must not change the label's count, which is checked next.
    allocator.Deallocate(nullptr);
    if (GetMemoryRouter()->Mode() == MemoryRouterMode::Direct)
    {
        EXPECT_EQ(GetMemoryRouter()->LabelAllocationCount(kMemAnimation), before);
    }
}
