#include "Services/Containers/DynamicArray.h"

#include "Tests/Services/Containers/LabelCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// A label nothing else in the test program uses, so its counts are ours alone.
const MemoryLabel kArrayLabel = kMemWebCam;

struct Vec3
{
    float x, y, z;
};
} // namespace

TEST(DynamicArray, PushBackDoublesFromOne)
{
    dynamic_array<int> array(kArrayLabel);
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        array.push_back(i);
        capacities.push_back(array.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(array[i], i);
}

TEST(DynamicArray, ExternalMemoryIsCopiedOnFirstGrowthAndNeverFreed)
{
    REQUIRE_LABEL_ACCOUNTING();
    int external[3] = {10, 20, 30};
    LabelCounter counter(kArrayLabel);
    {
        dynamic_array<int> array(kArrayLabel);
        array.assign_external(external, external + 3);
        EXPECT_FALSE(array.owns_data());
        EXPECT_EQ(array.capacity(), 3u);
        EXPECT_EQ(array.data(), external);
        EXPECT_EQ(counter.NewBlocks(), 0);

        array.push_back(40);
        EXPECT_TRUE(array.owns_data());
        EXPECT_NE(array.data(), external);
        EXPECT_EQ(array.capacity(), 6u);
        EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{10, 20, 30, 40}));
        EXPECT_EQ(counter.NewBlocks(), 1);
        EXPECT_EQ(counter.NewBytes(), static_cast<long>(6 * sizeof(int)));
    }
    EXPECT_EQ(counter.NewBlocks(), 0);
    // The wrapped memory was only read.
    EXPECT_EQ(external[0], 10);
    EXPECT_EQ(external[2], 30);
}

TEST(DynamicArray, DestroyingAWrapperLeavesTheMemoryAlone)
{
    // Freeing the stack buffer here would be caught by the sanitizer build.
    Vec3 points[2] = {{1, 2, 3}, {4, 5, 6}};
    {
        dynamic_array<Vec3> array(kArrayLabel);
        array.assign_external(points, points + 2);
        EXPECT_EQ(array.size(), 2u);
        EXPECT_FLOAT_EQ(array[1].z, 6);
    }
    EXPECT_FLOAT_EQ(points[1].y, 5);
}

TEST(DynamicArray, AssignExternalReleasesOwnedMemory)
{
    REQUIRE_LABEL_ACCOUNTING();
    LabelCounter counter(kArrayLabel);
    dynamic_array<uint16_t> array(kArrayLabel);
    array.resize_initialized(10, 7);
    EXPECT_EQ(counter.NewBlocks(), 1);
    uint16_t external[4] = {1, 2, 3, 4};
    array.assign_external(external, external + 4);
    EXPECT_EQ(counter.NewBlocks(), 0);
    EXPECT_EQ(array[3], 4);
}

TEST(DynamicArray, ResizeInitialized)
{
    struct Case
    {
        size_t startCapacity;
        size_t newSize;
        bool doubleOnGrow;
        size_t expectedCapacity;
    };
    const Case cases[] = {
        {4, 5, true, 8},   // doubling wins
        {4, 5, false, 5},  // exact
        {4, 20, true, 20}, // the request is larger than double
        {8, 3, true, 8},   // shrinking the size keeps the capacity
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> array(kArrayLabel);
        array.reserve(c.startCapacity);
        array.resize_initialized(2, 0xAA);
        array.resize_initialized(c.newSize, 0x55, c.doubleOnGrow);
        EXPECT_EQ(array.capacity(), c.expectedCapacity) << c.newSize;
        ASSERT_EQ(array.size(), c.newSize);
        for (size_t i = 0; i < c.newSize; ++i)
            EXPECT_EQ(array[i], i < 2 ? 0xAA : 0x55) << i;
    }
}

TEST(DynamicArray, AssignCopyAndMove)
{
    const Vec3 source[3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    dynamic_array<Vec3> a(kArrayLabel);
    a.assign(source, source + 3);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_FLOAT_EQ(a[2].x, 3);

    dynamic_array<Vec3> copy(a);
    copy[0].x = 9;
    EXPECT_FLOAT_EQ(a[0].x, 1);
    EXPECT_EQ(copy.label(), kArrayLabel);

    dynamic_array<Vec3> moved(std::move(copy));
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_FLOAT_EQ(moved[0].x, 9);

    a.assign(source, source + 1);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_GE(a.capacity(), 3u);
}

TEST(DynamicArray, PushBackOfOwnElementSurvivesGrowth)
{
    dynamic_array<int> array(kArrayLabel);
    array.push_back(42);
    for (int i = 0; i < 5; ++i)
        array.push_back(array[0]);
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), std::vector<int>(6, 42));
}

TEST(DynamicArray, EraseClosesTheGap)
{
    dynamic_array<int> array(kArrayLabel);
    for (int i = 0; i < 6; ++i)
        array.push_back(i);
    array.erase(array.begin() + 1, array.begin() + 3);
    array.erase(array.end() - 1);
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{0, 3, 4}));
}
