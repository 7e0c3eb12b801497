/*
 * Checks two ways of dividing work: FillJobRanges cuts one run of items into ranges, and
 * PackJobBlocks spreads the items of successive sources over blocks of limited capacity. The first
 * test walks a table of item and job counts. The second feeds one packer three times and then
 * reads the blocks, ranges and source indices that built up in the shared vectors.
 */
#include "Services/Threads/JobScheduler.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct RangeCase
{
    const char* name;
    uint64_t items;
    uint64_t jobs;
    std::vector<std::pair<uint64_t, uint64_t>> ranges; // {start, count}
};
} // namespace

TEST(JobSplitTest, FillJobRangesCoversEveryItemOnce)
{
    // The range size is items divided by jobs, rounded up. 10 items over 8 jobs give 2 per range
    // and so just 5 ranges; 10 over 4 give 3, 3, 3 and a last 1.
    const RangeCase cases[] = {
        {"more jobs than needed", 10, 8, {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}}},
        {"short last range", 10, 4, {{0, 3}, {3, 3}, {6, 3}, {9, 1}}},
        {"one job", 7, 1, {{0, 7}}},
        {"one item per job", 3, 3, {{0, 1}, {1, 1}, {2, 1}}},
        {"more jobs than items", 2, 16, {{0, 1}, {1, 1}}},
        {"no items", 0, 4, {}},
        {"no jobs", 10, 0, {}},
    };
    for (const RangeCase& c : cases)
    {
        // One element more than there are jobs, all set to 99, so the slot behind the last range
        // shows a write too far. With no jobs there is still one element to look at.
        std::vector<JobRange> out(c.jobs + 1, JobRange{99, 99, 99});
        int n = FillJobRanges(out.data(), c.items, c.jobs);
        ASSERT_EQ(int(c.ranges.size()), n) << c.name;
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(c.ranges[size_t(i)].first, out[size_t(i)].start) << c.name << " range " << i;
            EXPECT_EQ(c.ranges[size_t(i)].second, out[size_t(i)].count) << c.name << " range " << i;
            EXPECT_EQ(uint64_t(n), out[size_t(i)].rangeCount) << c.name << " range " << i;
        }
        EXPECT_EQ(99u, out[size_t(n)].start) << c.name << ": wrote past its ranges";
    }
}

TEST(JobSplitTest, PackJobBlocksFillsBlocksAcrossSources)
{
    std::vector<JobBlock> blocks;
    std::vector<JobBlockRange> ranges;
    std::vector<int> sources;
    JobBlockPacker packer(&blocks, 4);

    JobBlockSpan first = PackJobBlocks(packer, 3, ranges, sources);
    JobBlockSpan empty = PackJobBlocks(packer, 0, ranges, sources);
    JobBlockSpan second = PackJobBlocks(packer, 6, ranges, sources);

    EXPECT_EQ(0, first.firstRange);
    EXPECT_EQ(1, first.rangeCount);
    // An empty source gets a span of length 0 that points to where the next range will go.
    EXPECT_EQ(1, empty.firstRange);
    EXPECT_EQ(0, empty.rangeCount);
    EXPECT_EQ(1, second.firstRange);
    EXPECT_EQ(3, second.rangeCount);

    ASSERT_EQ(3u, blocks.size());
    // Blocks hold 4 items. The first source leaves room for 1, so the 6 items split into 1, 4 and
    // 1, and block 0 holds ranges of two sources.
    const int blockRanges[3][2] = {{0, 2}, {2, 1}, {3, 1}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(blockRanges[i][0], blocks[i].firstRange) << "block " << i;
        EXPECT_EQ(blockRanges[i][1], blocks[i].rangeCount) << "block " << i;
    }
    // The empty source still counts, so the 6-item source is source 2.
    const uint64_t expected[4][2] = {{0, 3}, {0, 1}, {1, 4}, {5, 1}};
    const int expectedSources[4] = {0, 2, 2, 2};
    ASSERT_EQ(4u, ranges.size());
    ASSERT_EQ(4u, sources.size());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], ranges[i].start) << "range " << i;
        EXPECT_EQ(expected[i][1], ranges[i].count) << "range " << i;
        EXPECT_EQ(expectedSources[i], sources[i]) << "range " << i;
    }
    EXPECT_EQ(3, packer.sourcesSeen);
}
