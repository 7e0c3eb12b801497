// Receiving game-server frames: 4,000 frames of an 8-byte head and 0-2,048 payload bytes (seeded),
// fed in 64 KiB reads through the receive buffer, each frame cut out and its head decoded.
//   CutAndReadHeads  the buffer alone: Append each read, TakeFrameInto one reused array, read
//                    Size/Main/Sub in place
//   CutAndDispatch   the frame update's path: DispatchNextFrame to a counting router
//   CopyReads        the baseline: memcpy of the same reads into one buffer
// Prints MB/s, managed bytes allocated per frame once warm (the collector's allocation counter)
// and the ratio of each subject against the baseline, less an empty loop, all in the same run.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Game/Net/NetBuffers.h"
#include "Platform/Ravlet/Ravlet.h"

namespace
{
constexpr int kFrames = 4000;
constexpr int kMaxPayloadBytes = 2048;
constexpr int32_t kReadSize = 64 * 1024;

int64_t g_RoutedFrames = 0;
int64_t g_RoutedCommands = 0;

void CountingRouter(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    ++g_RoutedFrames;
    g_RoutedCommands += command->MainCommand + payload->Length();
}

struct Setup
{
    // The reads, held by a collector handle: managed arrays as the socket worker hands them over.
    uint32_t readsHandle = 0;
    rt::Ref<rt::Array<rt::Ref<ByteArray>>> reads;
    std::vector<int32_t> readLengths;
    size_t streamBytes = 0;

    Setup()
    {
        rt::StartRuntime();
        std::mt19937 rng(2026);
        std::vector<uint8_t> stream;
        for (int i = 0; i < kFrames; ++i)
        {
            const int32_t payload = int32_t(rng() % (kMaxPayloadBytes + 1));
            const int32_t size = 8 + payload;
            const uint16_t main = uint16_t(rng() % 1000);
            const uint16_t sub = uint16_t(rng() % 1000);
            const uint8_t head[8] = {uint8_t(size), uint8_t(size >> 8), 0, 0x41,
                                     uint8_t(main), uint8_t(main >> 8), uint8_t(sub), uint8_t(sub >> 8)};
            stream.insert(stream.end(), head, head + 8);
            for (int32_t b = 0; b < payload; ++b)
                stream.push_back(uint8_t(rng()));
        }
        streamBytes = stream.size();
        const int32_t count = int32_t((stream.size() + kReadSize - 1) / kReadSize);
        reads = rt::NewArray<rt::Ref<ByteArray>>(count);
        readsHandle = rt::NewHandle(reads.get());
        for (int32_t r = 0; r < count; ++r)
        {
            const size_t offset = size_t(r) * kReadSize;
            const int32_t n = int32_t(std::min<size_t>(kReadSize, stream.size() - offset));
            rt::Ref<ByteArray> read = rt::NewArray<uint8_t>(kReadSize); // a socket's whole read buffer
            std::memcpy(read->Items(), stream.data() + offset, size_t(n));
            (*reads)[r] = read;
            readLengths.push_back(n);
        }
        NetReceiveBuffer::Router = &CountingRouter;
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

void Report(benchmark::State& state, size_t allocatedBefore)
{
    Setup& s = Shared();
    const double frames = double(state.iterations()) * kFrames;
    state.counters["MB/s"] = benchmark::Counter(double(s.streamBytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["managed_B/frame"] = double(rt::TotalAllocatedBytes() - allocatedBefore) / frames;
}

void Empty(benchmark::State& state)
{
    Shared();
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void CopyReads(benchmark::State& state)
{
    Setup& s = Shared();
    std::vector<uint8_t> into(s.streamBytes);
    for (auto _ : state)
    {
        size_t at = 0;
        for (size_t r = 0; r < s.readLengths.size(); ++r)
        {
            std::memcpy(into.data() + at, (*s.reads)[int32_t(r)]->Items(), size_t(s.readLengths[r]));
            at += size_t(s.readLengths[r]);
        }
        benchmark::DoNotOptimize(into.data());
        benchmark::ClobberMemory();
    }
    state.counters["MB/s"] = benchmark::Counter(double(s.streamBytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// One pass over the reads; `takeOne` takes and handles one frame, false when none is complete.
template <class TakeOne>
int64_t FeedAll(Setup& s, TakeOne&& takeOne)
{
    int64_t frames = 0;
    for (size_t r = 0; r < s.readLengths.size(); ++r)
    {
        NetReceiveBuffer::Append((*s.reads)[int32_t(r)], s.readLengths[r]);
        while (takeOne())
            ++frames;
    }
    return frames;
}

void CutAndReadHeads(benchmark::State& state)
{
    Setup& s = Shared();
    NetReceiveBuffer::Clear();
    uint64_t sum = 0;
    rt::Ref<ByteArray> frame; // on the stack: the collector sees it
    auto readHead = [&] {
        if (NetReceiveBuffer::TakeFrameInto(frame) == 0)
            return false;
        const uint8_t* h = frame->Items();
        sum += uint32_t(h[0] | h[1] << 8) + uint32_t(h[4] | h[5] << 8) + uint32_t(h[6] | h[7] << 8);
        return true;
    };
    FeedAll(s, readHead); // warm: the buffer and the frame array have grown to their working sizes
    const size_t before = rt::TotalAllocatedBytes();
    for (auto _ : state)
        if (FeedAll(s, readHead) != kFrames)
            state.SkipWithError("lost frames");
    Report(state, before);
    benchmark::DoNotOptimize(sum);
}

void CutAndDispatch(benchmark::State& state)
{
    Setup& s = Shared();
    NetReceiveBuffer::Clear();
    auto dispatch = [] { return NetReceiveBuffer::DispatchNextFrame(); };
    FeedAll(s, dispatch);
    const size_t before = rt::TotalAllocatedBytes();
    g_RoutedFrames = 0;
    for (auto _ : state)
        FeedAll(s, dispatch);
    if (g_RoutedFrames != int64_t(state.iterations()) * kFrames)
        state.SkipWithError("lost frames");
    Report(state, before);
    benchmark::DoNotOptimize(g_RoutedCommands);
}
} // namespace

BENCHMARK(Empty)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CopyReads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CutAndReadHeads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CutAndDispatch)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty/real_time", "time / memcpy of the same reads",
                                {{"cut and read heads", "CutAndReadHeads/real_time", "CopyReads/real_time"},
                                 {"cut and dispatch", "CutAndDispatch/real_time", "CopyReads/real_time"}});
}
