#pragma once
// For the animation runtime's tests: an allocator over the labelled heap that counts what is
// still live (so a test sees every record freed), blocks loaded from the data writer's blobs,
// and float comparisons of four-lane values.

#include "Runtime/Animation/Movanto/BlobForms.h"
#include "Runtime/Animation/Movanto/MotionOutput.h"
#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Tools/DataWriter/AnimationBlobs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

// Counts live blocks; a test ends with Live() == 0 when everything it made was destroyed.
class CountingAllocator final : public movanto::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        ++m_Live;
        void* block = m_Heap.Allocate(size, alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << "a block of " << size << " bytes";
        return block;
    }
    void Deallocate(void* block) override
    {
        if (block == nullptr)
            return;
        --m_Live;
        m_Heap.Deallocate(block);
    }
    int Live() const { return m_Live; }

private:
    movanto::memory::MovantoAllocator m_Heap{kMemAnimation};
    int m_Live = 0;
};

// A skeleton in tree form over arrays of its own: the parent and the binding id of each node, no
// axes.
struct TreeSkeletonRecords
{
    std::vector<movanto::SkeletonNode> nodes;
    std::vector<uint32_t> ids;
    movanto::Skeleton skeleton{};

    TreeSkeletonRecords(const std::vector<int32_t>& parents, std::vector<uint32_t> nodeIds) : ids(std::move(nodeIds))
    {
        for (int32_t parent : parents)
            nodes.push_back(movanto::SkeletonNode{parent, -1});
        skeleton.m_Count = static_cast<uint32_t>(nodes.size());
        skeleton.m_Nodes.Set(nodes.data());
        skeleton.m_Ids.Set(ids.data());
    }
    TreeSkeletonRecords(const TreeSkeletonRecords&) = delete;
    TreeSkeletonRecords& operator=(const TreeSkeletonRecords&) = delete;
};

// A loaded blob, freed with the holder.
template <class T>
struct LoadedBlob
{
    T* record = nullptr;
    movanto::memory::MovantoAllocator heap{kMemAnimation};
    LoadedBlob() = default;
    LoadedBlob(const LoadedBlob&) = delete;
    LoadedBlob& operator=(const LoadedBlob&) = delete;
    ~LoadedBlob() { heap.Deallocate(record); }
    T* operator->() const { return record; }
    T& operator*() const { return *record; }
};

// Curves of all three groups: stream curves keyed by frames, sampled curves of frameCount
// frames at rate, constants.
inline ClipCurvesSource MakeClipCurves(uint32_t streamCurves, std::vector<StreamFrame> frames, uint32_t sampledCurves,
                                       int32_t frameCount, float rate, std::vector<float> samples, std::vector<float> constants)
{
    ClipCurvesSource source;
    source.streamCurveCount = streamCurves;
    source.frames = std::move(frames);
    source.sampledCurveCount = sampledCurves;
    source.frameCount = frameCount;
    source.sampleRate = rate;
    source.samples = std::move(samples);
    source.constants = std::move(constants);
    return source;
}

inline void ExpectNear4(movanto::float4 actual, movanto::float4 expected, float tolerance, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what;
}

inline movanto::float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return movanto::QuatNormalize(movanto::float4{x * s, y * s, z * s, std::cos(angle * 0.5f)});
}

// The same rotation: q or -q.
inline void ExpectSameRotation(movanto::float4 actual, movanto::float4 expected, float tolerance, const char* what = "")
{
    const float d = movanto::Dot4(actual, expected);
    ExpectNear4(d < 0.0f ? -actual : actual, expected, tolerance, what);
}

constexpr float kQuarterTurn = 1.5707964f;

// The identity moved to (x, y, z).
inline movanto::XForm Translation(float x, float y, float z)
{
    movanto::XForm t = movanto::XFormIdentity();
    t.t = movanto::float4{x, y, z, 0.0f};
    return t;
}

// A motion record as freshly allocated: identity transforms, zero velocities and weights.
inline movanto::MotionOutput FreshMotionOutput()
{
    movanto::MotionOutput out;
    movanto::CreateMotionOutputRecord(out);
    return out;
}
