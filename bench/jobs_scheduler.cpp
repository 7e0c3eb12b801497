// Job scheduler costs: what one job adds over a plain call, and a parallel-for over 10^6
// elements against the same loop on one thread. Each benchmark times its own baseline in
// the same iteration and reports the ratio.
#include "Services/Threads/JobScheduler.h"
#include "Services/Threads/Threads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Converts to fractional seconds in a double, so that differences far below a microsecond survive
// being summed over the iterations. `from` has to be the earlier reading.
double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Ties a scheduler to one benchmark call. It is the first local of each benchmark, so it is
// destroyed last, after the handles and buffers declared below it.
struct SchedulerForBench
{
    explicit SchedulerForBench(int workers)
    {
        SetMainThreadId();
        CreateJobSchedulerWithWorkers(workers);
    }
    ~SchedulerForBench() { DestroyJobScheduler(); }
};

// Leaves one hardware thread for the benchmark's own thread, which submits and waits: 8 threads
// give 7 workers, while 200 give the cap of 128.
int DefaultWorkers()
{
    return std::min(int(std::thread::hardware_concurrency()) - 1, 128);
}

// Using the pointer keeps the compiler from treating the body as empty.
void EmptyJob(void* data)
{
    benchmark::DoNotOptimize(data);
}

void EmptyIndexedJob(void* data, unsigned index)
{
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(index);
}

// One single job per submission, waited for at once: the full round trip. Baseline: the
// same number of calls through the same function pointer.
void BM_SingleJobRoundTrip(benchmark::State& state)
{
    SchedulerForBench scheduler(int(state.range(0)));
    const int jobs = 1000;
    // A volatile pointer has to be reloaded for each call, so the compiler can neither inline
    // EmptyJob nor drop the baseline loop.
    JobFunc* volatile function = EmptyJob;
    double direct = 0, scheduled = 0;
    for (auto _ : state)
    {
        Clock::time_point t0 = Clock::now();
        for (int i = 0; i < jobs; ++i)
            function(&state);
        Clock::time_point t1 = Clock::now();
        for (int i = 0; i < jobs; ++i)
        {
            JobGroupHandle handle;
            SubmitJob(handle, function, &state);
            // Waiting before the next submission keeps this loop to one job in flight.
            WaitForJobGroup(handle);
        }
        Clock::time_point t2 = Clock::now();
        direct += Seconds(t0, t1);
        scheduled += Seconds(t1, t2);
        // With manual time only the scheduled part counts as the benchmark's time; the direct
        // calls share the iteration but show up only in the counters.
        state.SetIterationTime(Seconds(t1, t2));
    }
    // If one iteration takes 2 us direct and 202 us scheduled, the 1000 jobs cost (202 - 2) us /
    // 1000 = 200 ns each over a call.
    state.counters["ns_per_job_over_call"] = (scheduled - direct) * 1e9 / (double(jobs) * double(state.iterations()));
    state.counters["ratio_to_call"] = scheduled / std::max(direct, 1e-12);
}
BENCHMARK(BM_SingleJobRoundTrip)->Arg(0)->Arg(DefaultWorkers())->UseManualTime()->Unit(benchmark::kMicrosecond);

// Many jobs in flight: parallel jobs of 16 empty indices, 64 groups at a time.
void BM_ParallelJobDispatch(benchmark::State& state)
{
    SchedulerForBench scheduler(int(state.range(0)));
    const int groups = 64;
    const int perGroup = 16;
    JobForEachFunc* volatile function = EmptyIndexedJob;
    double direct = 0, scheduled = 0;
    std::vector<JobGroupHandle> handles(groups);
    for (auto _ : state)
    {
        Clock::time_point t0 = Clock::now();
        for (int g = 0; g < groups; ++g)
            for (int i = 0; i < perGroup; ++i)
                function(&state, unsigned(i));
        Clock::time_point t1 = Clock::now();
        // All 64 groups are submitted before the first wait, so up to 64 * 16 = 1024 indices can
        // be outstanding.
        for (JobGroupHandle& handle : handles)
            SubmitParallelJob(handle, function, &state, perGroup, nullptr);
        for (JobGroupHandle& handle : handles)
            WaitForJobGroup(handle);
        Clock::time_point t2 = Clock::now();
        direct += Seconds(t0, t1);
        scheduled += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    // Counts indices, not groups, so the overhead below is per call of the function.
    double jobs = double(groups) * perGroup * double(state.iterations());
    state.counters["ns_per_job_over_call"] = (scheduled - direct) * 1e9 / jobs;
    state.counters["ratio_to_call"] = scheduled / std::max(direct, 1e-12);
}
BENCHMARK(BM_ParallelJobDispatch)->Arg(0)->Arg(DefaultWorkers())->UseManualTime()->Unit(benchmark::kMicrosecond);

// Borrowed pointers into the benchmark's locals, which must stay alive until the job group has
// been waited for.
struct ForEachData
{
    const float* in;
    float* out;
    JobRange* ranges;
};

// Both sides of the comparison run this same loop. It writes only out[start] to out[start + count
// - 1], so disjoint ranges need no locking.
void Transform(const float* in, float* out, uint64_t start, uint64_t count)
{
    for (uint64_t i = start; i < start + count; ++i)
        out[i] = std::sqrt(in[i] * in[i] + 1.0f) * 0.5f + std::sin(in[i]);
}

void TransformRange(void* data, unsigned index)
{
    ForEachData* d = static_cast<ForEachData*>(data);
    Transform(d->in, d->out, d->ranges[index].start, d->ranges[index].count);
}

// 10^6 elements split with SplitJobRanges (at least 1024 per job), against one thread.
void BM_ParallelForMillion(benchmark::State& state)
{
    SchedulerForBench scheduler(int(state.range(0)));
    const int count = 1000000;
    std::vector<float> in(count), out(count);
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> values(-10.0f, 10.0f);
    for (float& v : in)
        v = values(random);
    // Room for 16 ranges, so SplitJobRanges must not return more than that for this count.
    JobRange ranges[16];
    ForEachData data = {in.data(), out.data(), ranges};

    double single = 0, parallel = 0;
    for (auto _ : state)
    {
        Clock::time_point t0 = Clock::now();
        Transform(in.data(), out.data(), 0, count);
        // Makes the writes to `out` count as observed before the clock is read; otherwise they
        // could be moved or dropped.
        benchmark::ClobberMemory();
        Clock::time_point t1 = Clock::now();
        // The split is inside the timed part, so its cost is charged to the parallel side.
        int jobs = SplitJobRanges(ranges, count, 1024);
        JobGroupHandle handle;
        SubmitParallelJob(handle, TransformRange, &data, jobs, nullptr);
        WaitForJobGroup(handle);
        benchmark::ClobberMemory();
        Clock::time_point t2 = Clock::now();
        single += Seconds(t0, t1);
        parallel += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    state.counters["single_thread_ms"] = single * 1e3 / double(state.iterations());
    // Above 1 the parallel side wins: 4 s single against 1 s parallel gives 4.
    state.counters["speedup"] = single / std::max(parallel, 1e-12);
}
BENCHMARK(BM_ParallelForMillion)->Arg(0)->Arg(DefaultWorkers())->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
