/*
 * Divides work into pieces: even ranges over one array, or blocks of bounded item count filled
 * from several sources in turn. SplitJobRanges chains the job count and the range fill.
 * PackJobBlocks keeps its block and fill level in the packer between calls, so successive sources
 * share blocks.
 */
#include "Services/Threads/JobScheduler.h"

#include <algorithm>
#include <cassert>

int ComputeJobCount(int itemCount, int minimumItemsPerJob)
{
    JobScheduler* scheduler = JobSchedulerInstance();
    int workers = scheduler != nullptr ? scheduler->WorkerCount() : 0;
    if (workers <= 0)
        return 1;
    // With 4 workers, 100 items and a minimum of 8 this is min(10, 13, 16) = 10. The minimum must
    // not be zero.
    return std::min({2 * workers + 2, (itemCount + minimumItemsPerJob - 1) / minimumItemsPerJob, 16});
}

int FillJobRanges(JobRange* out, uint64_t itemCount, uint64_t jobCount)
{
    if (itemCount == 0 || jobCount == 0)
        return 0;
    uint64_t perJob = (itemCount + jobCount - 1) / jobCount;
    // Rounding up can leave fewer ranges than jobs: 10 items over 6 jobs take 2 each, so 5 ranges.
    uint64_t rangeCount = (itemCount + perJob - 1) / perJob;
    for (uint64_t i = 0; i < rangeCount; ++i)
    {
        uint64_t start = i * perJob;
        out[i] = JobRange{start, i + 1 == rangeCount ? itemCount - start : perJob, rangeCount};
    }
    return int(rangeCount);
}

int SplitJobRanges(JobRange* out, int itemCount, int minimumItemsPerJob)
{
    int jobs = ComputeJobCount(itemCount, minimumItemsPerJob);
    return FillJobRanges(out, uint64_t(std::max(itemCount, 0)), uint64_t(std::max(jobs, 0)));
}

JobBlockSpan PackJobBlocks(JobBlockPacker& packer, uint64_t itemCount, std::vector<JobBlockRange>& ranges,
                           std::vector<int>& sourceIndices)
{
    assert(packer.capacity > 0);
    int firstRange = int(ranges.size());
    uint64_t offset = 0;
    while (offset < itemCount)
    {
        // With capacity 4 and 3 items already in the block, a source of 6 gives ranges {0, 1}, {1,
        // 4} and {5, 1}.
        if (packer.itemsInBlock >= packer.capacity)
        {
            ++packer.blockIndex;
            packer.blocks->push_back(JobBlock{int(ranges.size()), 0});
            packer.itemsInBlock = 0;
        }
        uint64_t count = std::min(packer.capacity - packer.itemsInBlock, itemCount - offset);
        ranges.push_back(JobBlockRange{offset, count});
        sourceIndices.push_back(packer.sourcesSeen);
        JobBlock& block = (*packer.blocks)[size_t(packer.blockIndex)];
        ++block.rangeCount;
        packer.itemsInBlock += count;
        offset += count;
    }
    // Counted for an empty source too, so indices follow call order.
    ++packer.sourcesSeen;
    return JobBlockSpan{firstRange, int(ranges.size()) - firstRange};
}
