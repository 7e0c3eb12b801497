// One frame of clip evaluation in the animation runtime: a clip of 300 key-stream curves (a cubic
// segment per curve every 0.1 s) and 300 sampled curves (30 frames a second) over 2 seconds,
// loaded from the data writer's blob, sampled at the frame's time through its cursor into the
// sample buffer, copied into a value array of 600 floats and accumulated with weight 0.5 into a
// blend (accumulator, weights and the started mask cleared first). Time advances 1/60 s a frame
// and wraps at the clip's end, so the cursor restarts once a loop. The baseline is the least any
// pass must do over the same coefficients and frames: a plain loop that keeps one segment index
// per stream curve, evaluates the same cubics and interpolations and writes each weighted value
// and its weight once. Both less an empty frame (the time step alone). Target: at most 2 times
// the baseline, or within 1.5 of it as a floor.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Runtime/Animation/Movanto/BlobForms.h"
#include "Runtime/Animation/Movanto/ValueArray.h"
#include "Tools/DataWriter/AnimationBlobs.h"

#include <random>
#include <vector>

using namespace movanto;

namespace
{
constexpr uint32_t kStreamCurves = 300;
constexpr uint32_t kSampledCurves = 300;
constexpr uint32_t kCurves = kStreamCurves + kSampledCurves;
constexpr float kLength = 2.0f;
constexpr float kKeyStep = 0.1f;
constexpr float kSampleRate = 30.0f;
constexpr int32_t kSampledFrames = 61;
constexpr float kFrame = 1.0f / 60.0f;

struct Segment
{
    float time, c0, c1, c2, c3;
};

struct World
{
    ClipCurvesSource source;
    memory::MovantoAllocator heap{kMemAnimation};
    ClipCurveSet* set = nullptr;
    ClipCursor* cursor = nullptr;
    ClipSampleBuffer* buffer = nullptr;
    ValueArrayConstant* constant = nullptr;
    ValueArray* values = nullptr;
    ValueArrayMask* valuesMask = nullptr;
    ValueArray* sum = nullptr;
    ValueArrayWeights* weights = nullptr;
    ValueArrayMask* started = nullptr;

    // The baseline's own copy of the same segments, curve by curve.
    std::vector<std::vector<Segment>> segments;

    World()
    {
        std::mt19937 rng(2027);
        std::uniform_real_distribution<float> coefficient(-2.0f, 2.0f);
        source.streamCurveCount = kStreamCurves;
        segments.resize(kStreamCurves);
        for (float t = 0.0f; t < kLength; t += kKeyStep)
        {
            StreamFrame frame{t, {}};
            for (uint32_t c = 0; c < kStreamCurves; ++c)
            {
                const StreamKey key{c, coefficient(rng), coefficient(rng), coefficient(rng), coefficient(rng)};
                frame.keys.push_back(key);
                segments[c].push_back(Segment{t, key.c0, key.c1, key.c2, key.c3});
            }
            source.frames.push_back(frame);
        }
        source.sampledCurveCount = kSampledCurves;
        source.frameCount = kSampledFrames;
        source.sampleRate = kSampleRate;
        for (int32_t f = 0; f < kSampledFrames; ++f)
            for (uint32_t c = 0; c < kSampledCurves; ++c)
                source.samples.push_back(coefficient(rng));

        const dynamic_array<uint8_t> blob = WriteClipCurveSet(source);
        set = LoadClipCurveSetBlob(blob.data(), blob.size(), heap);
        cursor = CreateClipCursor(*set, kCurves, heap);
        buffer = CreateClipSampleBufferFor(*set, heap);
        constant = CreateValueArrayConstant(kFloatType, kCurves, heap);
        values = CreateValueArray(*constant, heap);
        valuesMask = CreateValueArrayMask(*constant, heap);
        FillValueArrayMask(*valuesMask, 1);
        sum = CreateValueArray(*constant, heap);
        weights = CreateValueArrayWeights(*constant, heap);
        started = CreateValueArrayMask(*constant, heap);
    }
};

World& Shared()
{
    static World world;
    return world;
}

float NextTime(float time)
{
    time += kFrame;
    return time >= kLength ? time - kLength : time;
}

void BM_Empty(benchmark::State& state)
{
    float time = 0.0f;
    for (auto _ : state)
    {
        time = NextTime(time);
        benchmark::DoNotOptimize(time);
    }
}
BENCHMARK(BM_Empty);

void BM_SampleAndAccumulate(benchmark::State& state)
{
    World& w = Shared();
    float time = 0.0f;
    for (auto _ : state)
    {
        time = NextTime(time);
        SampleClip(*w.set, &time, *w.cursor, *w.buffer);
        float* floats = w.values->m_FloatValues.Get();
        for (uint32_t i = 0; i < kCurves; ++i)
            floats[i] = w.buffer->m_Values[i];
        ClearValueArrayMask(*w.started);
        AccumulateValueArray(*w.sum, *w.weights, *w.started, *w.values, *w.valuesMask, 0.5f);
        benchmark::DoNotOptimize(w.sum->m_FloatValues.Get()[kCurves - 1]);
    }
}
BENCHMARK(BM_SampleAndAccumulate);

void BM_PlainLoop(benchmark::State& state)
{
    World& w = Shared();
    std::vector<uint32_t> segment(kStreamCurves, 0);
    std::vector<float> sum(kCurves), weight(kCurves);
    const float* samples = w.source.samples.data();
    float time = 0.0f, last = -1.0f;
    for (auto _ : state)
    {
        time = NextTime(time);
        if (time < last)
            std::fill(segment.begin(), segment.end(), 0u);
        last = time;
        for (uint32_t c = 0; c < kStreamCurves; ++c)
        {
            const std::vector<Segment>& keys = w.segments[c];
            uint32_t k = segment[c];
            while (k + 1 < keys.size() && keys[k + 1].time <= time)
                ++k;
            segment[c] = k;
            const Segment& s = keys[k];
            const float d = time - s.time;
            sum[c] = 0.5f * (((s.c0 * d + s.c1) * d + s.c2) * d + s.c3);
            weight[c] = 0.5f;
        }
        const float x = time * kSampleRate;
        const int32_t a = static_cast<int32_t>(x);
        const int32_t b = a + 1 < kSampledFrames ? a + 1 : kSampledFrames - 1;
        const float fraction = x - static_cast<float>(a);
        const float* fa = samples + static_cast<size_t>(a) * kSampledCurves;
        const float* fb = samples + static_cast<size_t>(b) * kSampledCurves;
        for (uint32_t c = 0; c < kSampledCurves; ++c)
        {
            sum[kStreamCurves + c] = 0.5f * (fa[c] + fraction * (fb[c] - fa[c]));
            weight[kStreamCurves + c] = 0.5f;
        }
        benchmark::DoNotOptimize(sum.data());
        benchmark::DoNotOptimize(weight.data());
    }
}
BENCHMARK(BM_PlainLoop);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "BM_Empty", "runtime sampling and blend / plain loop",
                                {{"300 stream and 300 sampled curves", "BM_SampleAndAccumulate", "BM_PlainLoop"}});
}
