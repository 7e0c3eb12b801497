#include "Services/Containers/HandleAllocator.h"

#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

TEST(HandleAllocator, FirstHandlesAndRecycledGeneration)
{
    HandleAllocator handles(kMemWebCam);
    const uint32_t first = handles.Allocate();
    EXPECT_EQ(first, 0x01000001u);
    EXPECT_EQ(handles.Allocate(), 0x01000002u);
    EXPECT_TRUE(handles.IsValid(first));

    handles.ReleaseHandle(first);
    EXPECT_FALSE(handles.IsValid(first));
    const uint32_t recycled = handles.Allocate();
    EXPECT_EQ(recycled, 0x02000001u);
    EXPECT_TRUE(handles.IsValid(recycled));
    EXPECT_FALSE(handles.IsValid(first));
    EXPECT_EQ(handles.EntryCount(), 3u);
}

TEST(HandleAllocator, MostRecentlyReleasedIndexComesBackFirst)
{
    HandleAllocator handles(kMemWebCam);
    for (int i = 0; i < 4; ++i)
        handles.AllocateIndex();
    handles.Release(2);
    handles.Release(4);
    EXPECT_EQ(handles.AllocateIndex(), 4u);
    EXPECT_EQ(handles.AllocateIndex(), 2u);
    EXPECT_EQ(handles.AllocateIndex(), 5u);
}

TEST(HandleAllocator, GenerationWrapsAfter256Allocations)
{
    HandleAllocator handles(kMemWebCam);
    uint32_t handle = 0;
    for (int i = 1; i <= 256; ++i)
    {
        handle = handles.Allocate();
        EXPECT_EQ(handle & 0xFFFFFFu, 1u);
        EXPECT_EQ(handle >> 24, static_cast<uint32_t>(i) & 0xFF) << i;
        handles.ReleaseHandle(handle);
    }
    EXPECT_EQ(handle, 0x00000001u);
}

TEST(HandleAllocator, ValidityOfForeignAndOutOfRangeHandles)
{
    HandleAllocator handles(kMemWebCam);
    const uint32_t h = handles.Allocate();
    EXPECT_FALSE(handles.IsValid(0));
    EXPECT_FALSE(handles.IsValid(h + (1u << 24)));
    EXPECT_FALSE(handles.IsValid(0x01000050u)); // index past the entries
    EXPECT_FALSE(handles.IsValid(0x00FFFFFFu));
}

TEST(HandleAllocator, ReleasingAnUnknownIndexIsReportedAndIgnored)
{
    HandleAllocator handles(kMemWebCam);
    handles.Allocate();
    LogCapture capture;
    handles.Release(77);
    handles.Release(0);
    EXPECT_NE(capture.All().find("releasing unknown index 77"), std::string::npos) << capture.All();
    EXPECT_EQ(handles.AllocateIndex(), 2u);
}

TEST(HandleAllocator, ReleaseAllLeavesTheHighestIndexAtTheHead)
{
    HandleAllocator handles(kMemWebCam);
    for (int i = 0; i < 5; ++i)
        handles.Allocate();
    handles.Release(3);
    handles.ReleaseAll();
    std::vector<uint32_t> order;
    for (int i = 0; i < 5; ++i)
        order.push_back(handles.AllocateIndex());
    EXPECT_EQ(order, (std::vector<uint32_t>{5, 4, 2, 1, 3}));
}

TEST(HandleAllocator, ClearFreesTheEntries)
{
    HandleAllocator handles(kMemWebCam);
    const uint32_t h = handles.Allocate();
    handles.Clear();
    EXPECT_EQ(handles.EntryCount(), 0u);
    EXPECT_FALSE(handles.IsValid(h));
}
