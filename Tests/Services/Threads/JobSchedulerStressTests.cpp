/*
 * Floods the scheduler with four independent chains of dependent job groups, one chain per
 * submitting thread. The job functions do the checking while they run: they count hits per index
 * and record a violation if the group before theirs has not completed exactly once. After the
 * final waits and the scheduler's shutdown, the test thread adds up the counters.
 */
#include "Services/Threads/JobScheduler.h"
#include "Services/Threads/Threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kJobsPerGroup = 16;

// State of one group in a chain. The first group has no dependency, and all groups share one
// violation counter.
struct StressGroup
{
    std::atomic<int> hits[kJobsPerGroup] = {};
    std::atomic<int> completions{0};
    const StressGroup* dependency = nullptr;
    std::atomic<int>* violations = nullptr;

    static void Index(void* data, unsigned i)
    {
        StressGroup* self = static_cast<StressGroup*>(data);
        if (self->dependency != nullptr && self->dependency->completions.load() != 1)
            self->violations->fetch_add(1);
        self->hits[i].fetch_add(1);
    }
    static void Complete(void* data)
    {
        StressGroup* self = static_cast<StressGroup*>(data);
        // Completion must run after the last index, so by now each slot has to stand at exactly
        // one.
        for (std::atomic<int>& hit : self->hits)
            if (hit.load() != 1)
                self->violations->fetch_add(1);
        self->completions.fetch_add(1);
    }
    // A single job has no separate completion function, so it also raises the completion count
    // that the next group checks.
    static void Single(void* data)
    {
        StressGroup* self = static_cast<StressGroup*>(data);
        if (self->dependency != nullptr && self->dependency->completions.load() != 1)
            self->violations->fetch_add(1);
        self->hits[0].fetch_add(1);
        self->completions.fetch_add(1);
    }
};
} // namespace

// Several threads submit chains of parallel, immediate and single jobs, each depending on
// the one before, and keep a window of them in flight. Nothing may be lost, run twice or
// run before its dependency completed.
TEST(JobSchedulerStressTest, MillionJobsWithDependenciesLoseAndRepeatNothing)
{
    const int processors = int(std::max(2u, std::thread::hardware_concurrency()));
    // At least one worker, and at most seven, leaving a processor for a submitter.
    const int workers = std::min(processors - 1, 7);
    const int submitters = 4;
    // Of four groups three have 16 indices and one has a single job, 49 together, so 80,000 groups
    // give 980,000 jobs before completions.
    const int groupsPerSubmitter = 20000; // about 10^6 jobs
    const int window = 8;
    SetMainThreadId();
    CreateJobSchedulerWithWorkers(workers);

    std::atomic<int> violations{0};
    std::vector<std::unique_ptr<StressGroup[]>> groups;
    for (int s = 0; s < submitters; ++s)
        groups.emplace_back(new StressGroup[groupsPerSubmitter]);

    auto submit = [&](int s) {
        StressGroup* mine = groups[size_t(s)].get();
        JobGroupHandle handles[window];
        for (int g = 0; g < groupsPerSubmitter; ++g)
        {
            StressGroup& group = mine[g];
            group.violations = &violations;
            JobGroupHandle dependency;
            if (g > 0)
            {
                group.dependency = &mine[g - 1];
                dependency = handles[(g - 1) % window];
            }
            // Group 8 goes into slot 0 and waits there for group 0, while its dependency, group 7,
            // sits in slot 7. The two slots differ as long as the window is larger than one.
            JobGroupHandle& out = handles[g % window]; // submitting waits for the old group there
            switch (g % 4)
            {
            case 0:
            case 1:
                SubmitParallelJobAfter(out, StressGroup::Index, &group, kJobsPerGroup, dependency,
                                       StressGroup::Complete, kJobKindQueued);
                break;
            case 2:
                SubmitParallelJobAfter(out, StressGroup::Index, &group, kJobsPerGroup, dependency,
                                       StressGroup::Complete, kJobKindImmediate);
                break;
            default:
                SubmitJobAfter(out, StressGroup::Single, &group, dependency);
                break;
            }
        }
        // Waits for the last eight groups; older ones were waited for when their slots were
        // reused.
        for (JobGroupHandle& handle : handles)
            WaitForJobGroup(handle);
    };
    std::vector<std::thread> threads;
    for (int s = 1; s < submitters; ++s)
        threads.emplace_back(submit, s);
    // The test thread is the fourth submitter, so only three threads are started.
    submit(0);
    for (std::thread& t : threads)
        t.join();
    DestroyJobScheduler();

    long lost = 0, repeated = 0, badCompletions = 0;
    for (int s = 0; s < submitters; ++s)
        for (int g = 0; g < groupsPerSubmitter; ++g)
        {
            StressGroup& group = groups[size_t(s)][g];
            // A single job touches only slot 0, so its other slots stay at zero and must not count
            // as lost.
            int jobs = g % 4 == 3 ? 1 : kJobsPerGroup;
            for (int i = 0; i < jobs; ++i)
            {
                lost += group.hits[i].load() == 0;
                repeated += group.hits[i].load() > 1;
            }
            badCompletions += group.completions.load() != 1;
        }
    EXPECT_EQ(0, lost);
    EXPECT_EQ(0, repeated);
    EXPECT_EQ(0, badCompletions);
    EXPECT_EQ(0, violations.load());
}
