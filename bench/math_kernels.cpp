// Matrix-array and vertex-stream kernels against plain scalar loops doing the same work, and the
// dynamic batch's vertex transform (which runs the kernels for its common layouts) against its
// general scalar path on the same layout, the path every batch took before.
// Prints, after the runs, each kernel's time over its scalar loop's, both less the empty loop.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Device/Geometry/BatchVertexTransform.h"
#include "Services/Math/MatrixKernels.h"

namespace
{
// Times pairs of routines on one shared set of random matrices and vertices, so that both sides of
// a ratio read the same input. Each benchmark fetches that set before its timed loop and
// overwrites an output array on every iteration, and the inputs are never modified after
// construction. The registrations below the namespace make the functions known to the benchmark
// library, and main pairs them by name for the ratios.
constexpr size_t kMatrices = 1024;
constexpr size_t kVertices = 4096;
constexpr size_t kVertexStride = 24;  // position and normal

struct Data
{
    std::vector<Matrix4x4f> a, b, out;
    std::vector<std::uint8_t> vertices, vertexOut;
    Matrix4x4f transform;

    // The vertex buffers are byte arrays of 4096 * 24 = 98304 bytes. The fixed seed gives repeated
    // runs with the same standard library identical inputs.
    Data() : a(kMatrices), b(kMatrices), out(kMatrices), vertices(kVertices * kVertexStride), vertexOut(kVertices * kVertexStride)
    {
        std::mt19937 rng(2026);
        std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
        for (size_t i = 0; i < kMatrices; ++i)
            for (int k = 0; k < 16; ++k)
            {
                a[i][k] = dist(rng);
                b[i][k] = dist(rng);
            }
        // Six floats per vertex at 4 bytes each fill the 24-byte stride exactly, so changing the
        // stride means changing this count too.
        for (size_t i = 0; i < kVertices * 6; ++i)
        {
            const float f = dist(rng);
            std::memcpy(vertices.data() + i * 4, &f, 4);
        }
        for (int k = 0; k < 16; ++k)
            transform[k] = dist(rng);
    }
};

Data& Shared()
{
    // Built on the first call, which each benchmark makes before its loop, so filling the arrays
    // is not timed.
    static Data data;
    return data;
}

void Empty(benchmark::State& state)
{
    Data& d = Shared();
    for (auto _ : state)
    {
        // The same two barriers end each iteration of the other benchmarks, so subtracting this
        // loop removes their cost. There they also keep the compiler from dropping results nobody
        // reads.
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
}

void MatrixArrayScalar(benchmark::State& state)
{
    Data& d = Shared();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrices; ++i)
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                {
                    const Matrix4x4f& a = d.a[i];
                    const Matrix4x4f& b = d.b[i];
                    // The parentheses fix the order of the float additions, which affects
                    // rounding.
                    d.out[i].Get(r, c) =
                        ((a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c)) + a.Get(r, 2) * b.Get(2, c)) + a.Get(r, 3) * b.Get(3, c);
                }
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
}

void MatrixArrayKernel(benchmark::State& state)
{
    Data& d = Shared();
    for (auto _ : state)
    {
        MultiplyMatrixArray4x4(d.a.data(), d.b.data(), d.out.data(), kMatrices);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
}

void VerticesScalar(benchmark::State& state)
{
    Data& d = Shared();
    const Matrix4x4f& m = d.transform;
    for (auto _ : state)
    {
        for (size_t v = 0; v < kVertices; ++v)
        {
            float in[6], out[6];
            std::memcpy(in, d.vertices.data() + v * kVertexStride, sizeof in);
            for (int r = 0; r < 3; ++r)
            {
                // The position takes the translation in column 3, as if its w were 1. The normal
                // below uses only the 3x3 part and is not renormalised.
                out[r] = ((m.Get(r, 3) + m.Get(r, 0) * in[0]) + m.Get(r, 1) * in[1]) + m.Get(r, 2) * in[2];
                out[3 + r] = (m.Get(r, 0) * in[3] + m.Get(r, 1) * in[4]) + m.Get(r, 2) * in[5];
            }
            std::memcpy(d.vertexOut.data() + v * kVertexStride, out, sizeof out);
        }
        benchmark::DoNotOptimize(d.vertexOut.data());
        benchmark::ClobberMemory();
    }
}

void VerticesKernel(benchmark::State& state)
{
    Data& d = Shared();
    const std::uint8_t* in = d.vertices.data();
    for (auto _ : state)
    {
        // The input ends at in + 98304, and in + 24 is the second vertex, one stride on. That
        // literal does not follow kVertexStride.
        TransformVerticesStrided[6](in, in + d.vertices.size(), in + 24, &d.transform, d.vertexOut.data(), kVertexStride,
                                    nullptr);
        benchmark::DoNotOptimize(d.vertexOut.data());
        benchmark::ClobberMemory();
    }
}

// The batch's layout here: position and normal, no copied bytes, the object's matrix.
using BatchTransformFunction = void (*)(void*, const Matrix4x4f&, int, const void*, int, int, int, const void*, int,
                                        int, uint32_t);
// Both batch paths go through this pointer with identical arguments, so only the callee differs.
void RunBatchTransform(benchmark::State& state, BatchTransformFunction transform)
{
    Data& d = Shared();
    for (auto _ : state)
    {
        // The normal starts at byte 12, after the three position floats.
        transform(d.vertexOut.data(), d.transform, int(kVertices), d.vertices.data(), 12, -1, int(kVertexStride),
                  nullptr, 0, 0, 0);
        benchmark::DoNotOptimize(d.vertexOut.data());
        benchmark::ClobberMemory();
    }
}

void BatchTransformKernel(benchmark::State& state) { RunBatchTransform(state, &TransformBatchVertices); }
void BatchTransformScalar(benchmark::State& state) { RunBatchTransform(state, &TransformBatchVerticesGeneric); }

}  // namespace

BENCHMARK(Empty);
BENCHMARK(MatrixArrayScalar);
BENCHMARK(MatrixArrayKernel);
BENCHMARK(VerticesScalar);
BENCHMARK(VerticesKernel);
BENCHMARK(BatchTransformScalar);
BENCHMARK(BatchTransformKernel);

int main(int argc, char** argv)
{
    // Each row holds a label, the kernel and its scalar loop. With times of 30 and 110 and an
    // empty loop of 10, the ratio is 20 / 100 = 0.2. The strings repeat the registered function
    // names, so a rename must change both.
    return bench::RunWithRatios(argc, argv, "Empty", "kernel / scalar loop",
                                {{"matrix array", "MatrixArrayKernel", "MatrixArrayScalar"},
                                 {"vertex stream", "VerticesKernel", "VerticesScalar"},
                                 {"batch transform", "BatchTransformKernel", "BatchTransformScalar"}});
}
