#include "Services/Containers/BlockPool.h"

#include "Tests/Services/Containers/LabelCounter.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

namespace
{
const MemoryLabel kTestLabel = kMemWebCam;
}

TEST(BlockPool, SizesAreRaisedAndRounded)
{
    struct Case
    {
        int blockSize, bubbleSize;
        int expectedBlock, expectedBubble, expectedPerBubble;
    };
    const Case cases[] = {
        {4, 5000, 8, 8192, 1024},
        {16, 4096, 16, 4096, 256},
        {12, 1, 12, 4096, 341},
        {24, 32768, 24, 32768, 1365},
    };
    for (const Case& c : cases)
    {
        BlockPool pool(0, "test", c.blockSize, c.bubbleSize, kTestLabel, 16);
        EXPECT_EQ(pool.BlockSize(), c.expectedBlock);
        EXPECT_EQ(pool.BubbleSize(), c.expectedBubble);
        EXPECT_EQ(pool.BlocksPerBubble(), c.expectedPerBubble);
        EXPECT_EQ(pool.BubbleCount(), 0u);
    }
}

TEST(BlockPool, BlocksComeInAddressOrderAndFreedOnesReturnLastFirst)
{
    BlockPool pool(0, "test", 32, 4096, kTestLabel, 16);
    char* a = static_cast<char*>(pool.AllocateBlock());
    char* b = static_cast<char*>(pool.AllocateBlock());
    char* c = static_cast<char*>(pool.Allocate(20));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 32);
    EXPECT_EQ(c, a + 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);

    pool.Free(a);
    pool.Free(c);
    pool.Free(nullptr);
    EXPECT_EQ(pool.AllocateBlock(), c);
    EXPECT_EQ(pool.AllocateBlock(), a);
    EXPECT_EQ(pool.AllocateBlock(), a + 96);
}

TEST(BlockPool, TakesAnotherBubbleWhenFullAndFreesAllOnDestruction)
{
    REQUIRE_LABEL_ACCOUNTING();
    LabelCounter counter(kTestLabel);
    {
        BlockPool pool(0, "test", 1024, 4096, kTestLabel, 16);
        std::set<void*> blocks;
        for (int i = 0; i < 5; ++i)
        {
            void* block = pool.AllocateBlock();
            ASSERT_NE(block, nullptr);
            std::memset(block, 0xCD, 1024); // blocks are fully usable
            blocks.insert(block);
        }
        EXPECT_EQ(blocks.size(), 5u);
        EXPECT_EQ(pool.BubbleCount(), 2u);
        // Two bubbles and the bubble list.
        EXPECT_EQ(counter.NewBlocks(), 3);
    }
    EXPECT_EQ(counter.NewBlocks(), 0);
}

TEST(BlockPool, UnalignedBlockSizesKeepTheFreeListIntact)
{
    BlockPool pool(0, "test", 12, 4096, kTestLabel, 16);
    void* blocks[400];
    for (void*& block : blocks)
        block = pool.AllocateBlock();
    EXPECT_EQ(pool.BubbleCount(), 2u);
    for (void* block : blocks)
        pool.Free(block);
    EXPECT_EQ(pool.AllocateBlock(), blocks[399]);
}

TEST(BlockPool, OversizedRequestIsReportedAndRefused)
{
    BlockPool pool(0, "test", 16, 4096, kTestLabel, 16);
    LogCapture capture;
    EXPECT_EQ(pool.Allocate(17), nullptr);
    EXPECT_NE(capture.All().find("requested larger amount than block size! requested: 17, blocksize: 16"),
              std::string::npos)
        << capture.All();
    EXPECT_EQ(pool.BubbleCount(), 0u);
    capture.Clear();
    EXPECT_NE(pool.Allocate(16), nullptr);
    EXPECT_EQ(capture.All(), "");
}
