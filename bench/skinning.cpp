// CPU skinning of a 20,000-vertex mesh with position, normal and tangent at one, two and four
// bones per vertex (the skinning record's deformation), against a plain loop multiplying the same
// vertices by one matrix: the least work any pass over the stream does. Prints, after the runs,
// each form's time over the plain loop's, both less the empty loop.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Runtime/Rendering/Meshes/CpuSkinning.h"
#include "Runtime/Rendering/Meshes/Mesh.h"

#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int kVertices = 20000;
constexpr int kStride = 40; // position, normal, tangent
constexpr int kBones = 32;

struct SkinData
{
    std::vector<uint8_t> source, destination;
    std::vector<int32_t> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence> four;
    std::vector<Matrix4x4f> bones;
    Matrix4x4f single;

    SkinData() : source(size_t(kVertices) * kStride), destination(size_t(kVertices) * kStride), bones(kBones)
    {
        std::mt19937 rng(2026);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::uniform_int_distribution<int> bone(0, kBones - 1);
        for (size_t i = 0; i < size_t(kVertices) * 10; ++i)
        {
            const float f = value(rng);
            std::memcpy(source.data() + i * 4, &f, 4);
        }
        for (Matrix4x4f& m : bones)
            for (int k = 0; k < 16; ++k)
                m[k] = value(rng);
        for (int k = 0; k < 16; ++k)
            single[k] = value(rng);
        for (int v = 0; v < kVertices; ++v)
        {
            one.push_back(bone(rng));
            two.push_back(BoneInfluence2{{0.75f, 0.25f}, {bone(rng), bone(rng)}});
            four.push_back(BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {bone(rng), bone(rng), bone(rng), bone(rng)}});
        }
    }
};

SkinData& Shared()
{
    static SkinData data;
    return data;
}

void Empty(benchmark::State& state)
{
    SkinData& d = Shared();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(d.destination.data());
        benchmark::ClobberMemory();
    }
}

// Every vertex by one matrix: position as a point, normal and tangent as directions, w copied.
void OneMatrixLoop(benchmark::State& state)
{
    SkinData& d = Shared();
    // A local copy, so the stores cannot alias the matrix and it stays in registers.
    float m[16];
    std::memcpy(m, d.single.GetPtr(), sizeof(m));
    for (auto _ : state)
    {
        const float* in = reinterpret_cast<const float*>(d.source.data());
        float* out = reinterpret_cast<float*>(d.destination.data());
        for (int v = 0; v < kVertices; ++v, in += 10, out += 10)
        {
            for (int r = 0; r < 3; ++r)
                out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
            for (int r = 0; r < 3; ++r)
                out[3 + r] = m[r] * in[3] + m[4 + r] * in[4] + m[8 + r] * in[5];
            for (int r = 0; r < 3; ++r)
                out[6 + r] = m[r] * in[6] + m[4 + r] * in[7] + m[8 + r] * in[8];
            out[9] = in[9];
        }
        benchmark::DoNotOptimize(d.destination.data());
        benchmark::ClobberMemory();
    }
}

void Skin(benchmark::State& state, int bonesPerVertex)
{
    SkinData& d = Shared();
    CpuSkinningJob* job = CpuSkinningJob::Allocate(kBones, 0);
    job->freeAfterRun = false;
    job->boneCount = kBones;
    std::memcpy(job->boneMatrices, d.bones.data(), sizeof(Matrix4x4f) * kBones);
    job->bonesPerVertex = bonesPerVertex;
    job->influences = bonesPerVertex == 1 ? static_cast<const void*>(d.one.data())
                      : bonesPerVertex == 2 ? static_cast<const void*>(d.two.data())
                                            : static_cast<const void*>(d.four.data());
    job->source = d.source.data();
    job->destination = d.destination.data();
    job->sourceStride = job->destinationStride = kStride;
    job->normalOffset = 12;
    job->tangentOffset = 24;
    job->hasNormals = job->hasTangents = true;
    job->vertexCount = kVertices;
    for (auto _ : state)
    {
        job->Deform();
        benchmark::DoNotOptimize(d.destination.data());
        benchmark::ClobberMemory();
    }
    CpuSkinningJob::Free(job);
}

void SkinOneBone(benchmark::State& state) { Skin(state, 1); }
void SkinTwoBones(benchmark::State& state) { Skin(state, 2); }
void SkinFourBones(benchmark::State& state) { Skin(state, 4); }

BENCHMARK(Empty);
BENCHMARK(OneMatrixLoop);
BENCHMARK(SkinOneBone);
BENCHMARK(SkinTwoBones);
BENCHMARK(SkinFourBones);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "skinning / one-matrix loop",
                                {{"1 bone", "SkinOneBone", "OneMatrixLoop"},
                                 {"2 bones", "SkinTwoBones", "OneMatrixLoop"},
                                 {"4 bones", "SkinFourBones", "OneMatrixLoop"}});
}
