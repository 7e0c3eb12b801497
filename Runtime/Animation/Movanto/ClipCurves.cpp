/*
 * Samples a clip's curve set at one time, either all curves into a buffer or a single curve, and
 * creates and frees the cursor and buffer this needs. Stream curves go through AdvanceCursor,
 * which reads frames into the cursor's segment cache, and EvaluateSegment, which computes a value
 * from it; sampled curves blend two frames chosen by SampledFrames; constants are copied. A cursor
 * keeps no pointer to its set, so it must be used with the set it was created from.
 */
#include "Runtime/Animation/Movanto/ClipCurves.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace movanto
{
namespace
{
constexpr uint32_t kSegmentFloats = 5;
constexpr uint32_t kFrameHeaderBytes = 8;
constexpr uint32_t kKeyBytes = 20;

// Copies the bits out instead of casting the pointer, so the read neither depends on alignment nor
// breaks the aliasing rules.
float StreamFloat(const uint8_t* at)
{
    float value;
    std::memcpy(&value, at, 4);
    return value;
}

uint32_t StreamWord(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Reads the frames between the last sampled time and t into the segment cache.
void AdvanceCursor(const ClipStreamGroup& stream, ClipCursor& cursor, float t)
{
    if (t == cursor.m_LastTime)
        return;
    // The cache keeps just the latest segment of each curve, so the stream cannot be read
    // backwards; an earlier time restarts at the first frame and replays up to t.
    if (t < cursor.m_LastTime)
    {
        cursor.m_LastTime = -std::numeric_limits<float>::infinity();
        cursor.m_ReadPosition = 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.m_Stream.Get());
    const uint64_t end = static_cast<uint64_t>(stream.m_StreamSize) * 4;
    uint64_t position = cursor.m_ReadPosition;
    while (position + kFrameHeaderBytes <= end)
    {
        const uint8_t* frame = bytes + position;
        const float frameTime = StreamFloat(frame);
        // A frame exactly at t is still taken, so a new segment applies from its own first
        // instant. The negated test also stops on a NaN.
        if (!(frameTime <= t))
            break;
        const uint32_t keys = StreamWord(frame + 4);
        // A frame with two keys takes 8 + 2 · 20 = 48 bytes. The 64-bit sum keeps a large key
        // count from wrapping past the end test below, which leaves a cut-off frame unread.
        const uint64_t next = position + kFrameHeaderBytes + static_cast<uint64_t>(keys) * kKeyBytes;
        if (next > end)
            break;
        for (uint32_t k = 0; k < keys; ++k)
        {
            const uint8_t* key = frame + kFrameHeaderBytes + k * kKeyBytes;
            const uint32_t curve = StreamWord(key);
            // Each curve index in the stream must be below the number of segments the cache was
            // allocated for.
            float* segment = cursor.m_SegmentCache + static_cast<size_t>(curve) * kSegmentFloats;
            segment[0] = frameTime;
            std::memcpy(segment + 1, key + 4, 16);
        }
        position = next;
    }
    cursor.m_ReadPosition = static_cast<uint32_t>(position);
    cursor.m_LastTime = t;
}

float EvaluateSegment(const float* segment, float t)
{
    // The cubic runs on the time since the key: with a key at 1, coefficients 0, 0, 2, 3 and t =
    // 1.5, d is 0.5 and the value 4.
    const float d = t - segment[0];
    return ((segment[1] * d + segment[2]) * d + segment[3]) * d + segment[4];
}

// Frames a and b around t and the fraction between them. Times before the begin time give the
// first frame (the fraction would otherwise reach back from frame 0 to before it).
void SampledFrames(const ClipSampledGroup& sampled, float t, int32_t& a, int32_t& b, float& fraction)
{
    // With 31 frames at 30 per second from time 0, t = 0.75 gives x = 22.5: frames 22 and 23,
    // fraction 0.5. From t = 1 on, x reaches last and frame 30 is held.
    const int32_t last = sampled.m_FrameCount - 1;
    const float x = (t - sampled.m_BeginTime) * sampled.m_SampleRate;
    // Written as a negation so that a NaN also lands on frame 0 and never reaches the integer
    // conversion.
    if (!(x > 0.0f))
    {
        a = b = 0;
        fraction = 0.0f;
        return;
    }
    if (x >= static_cast<float>(last))
    {
        a = b = last;
        fraction = 0.0f;
        return;
    }
    const int32_t k = static_cast<int32_t>(x);
    fraction = x - static_cast<float>(k);
    a = k;
    b = k + 1 < last ? k + 1 : last;
}
} // namespace

uint32_t ClipCurveCount(const ClipCurveSet& set)
{
    return set.m_Stream.m_CurveCount + set.m_Sampled.m_CurveCount + set.m_Constant.m_CurveCount;
}

uint32_t ClipCurveCount(const ClipMotionConstant& clip)
{
    const ClipCurveSet* set = clip.curveData.Get();
    return set != nullptr ? ClipCurveCount(*set) : 0;
}

ClipCursor* CreateClipCursor(const ClipCurveSet& set, uint32_t outputCount, memory::Allocator& allocator)
{
    auto* cursor = static_cast<ClipCursor*>(allocator.Allocate(sizeof(ClipCursor), 8));
    if (cursor == nullptr)
        return nullptr;
    const uint32_t streamCurves = set.m_Stream.m_CurveCount;
    cursor->m_StreamCurveCount = streamCurves;
    cursor->m_SegmentCache = nullptr;
    if (streamCurves != 0)
    {
        const size_t bytes = sizeof(float) * kSegmentFloats * streamCurves;
        cursor->m_SegmentCache = static_cast<float*>(allocator.Allocate(bytes, 4));
        // Zeroed segments make a curve evaluate to 0 until its first key has been read.
        if (cursor->m_SegmentCache != nullptr)
            std::memset(cursor->m_SegmentCache, 0, bytes);
        else
            cursor->m_StreamCurveCount = 0;
    }
    cursor->m_LastTime = -std::numeric_limits<float>::infinity();
    cursor->m_ReadPosition = 0;
    // Never more constants than the set holds, never fewer than none.
    const uint64_t varying = static_cast<uint64_t>(streamCurves) + set.m_Sampled.m_CurveCount;
    // Outputs left over after the varying curves are constants: with 4 stream, 3 sampled and 5
    // constant curves, outputCount 10 gives 3, 20 gives 5, and 6 gives 0 where the unsigned
    // subtraction would wrap.
    const uint64_t constants = outputCount > varying ? outputCount - varying : 0;
    cursor->m_ConstantCount =
        static_cast<uint32_t>(constants < set.m_Constant.m_CurveCount ? constants : set.m_Constant.m_CurveCount);
    return cursor;
}

void DestroyClipCursor(ClipCursor* cursor, memory::Allocator& allocator)
{
    if (cursor == nullptr)
        return;
    if (cursor->m_SegmentCache != nullptr)
        allocator.Deallocate(cursor->m_SegmentCache);
    allocator.Deallocate(cursor);
}

ClipSampleBuffer* CreateClipSampleBuffer(uint32_t count, memory::Allocator& allocator)
{
    auto* buffer = static_cast<ClipSampleBuffer*>(allocator.Allocate(sizeof(ClipSampleBuffer), 8));
    if (buffer == nullptr)
        return nullptr;
    buffer->m_Values = nullptr;
    if (count != 0)
    {
        buffer->m_Values = static_cast<float*>(allocator.Allocate(sizeof(float) * count, 4));
        if (buffer->m_Values != nullptr)
            std::memset(buffer->m_Values, 0, sizeof(float) * count);
    }
    return buffer;
}

ClipSampleBuffer* CreateClipSampleBufferFor(const ClipCurveSet& set, memory::Allocator& allocator)
{
    return CreateClipSampleBuffer(ClipCurveCount(set), allocator);
}

void DestroyClipSampleBuffer(ClipSampleBuffer* buffer, memory::Allocator& allocator)
{
    if (buffer == nullptr)
        return;
    if (buffer->m_Values != nullptr)
        allocator.Deallocate(buffer->m_Values);
    allocator.Deallocate(buffer);
}

// Writes the groups one after another in curve numbering order, moving out past each; the buffer
// needs room for the stream and sampled curves plus the cursor's m_ConstantCount.
void SampleClip(const ClipCurveSet& set, const float* time, ClipCursor& cursor, ClipSampleBuffer& buffer)
{
    const float t = *time;
    float* out = buffer.m_Values;
    const uint32_t streamCurves = cursor.m_StreamCurveCount;
    if (streamCurves != 0)
    {
        AdvanceCursor(set.m_Stream, cursor, t);
        const float* segments = cursor.m_SegmentCache;
        // Four curves a pass: the per-curve result is the same, the compiler keeps four lanes busy.
        uint32_t i = 0;
        for (; i + 4 <= streamCurves; i += 4)
        {
            const float* s = segments + static_cast<size_t>(i) * kSegmentFloats;
            out[i] = EvaluateSegment(s, t);
            out[i + 1] = EvaluateSegment(s + kSegmentFloats, t);
            out[i + 2] = EvaluateSegment(s + 2 * kSegmentFloats, t);
            out[i + 3] = EvaluateSegment(s + 3 * kSegmentFloats, t);
        }
        for (; i < streamCurves; ++i)
            out[i] = EvaluateSegment(segments + static_cast<size_t>(i) * kSegmentFloats, t);
        out += streamCurves;
    }
    const ClipSampledGroup& sampled = set.m_Sampled;
    const uint32_t n = sampled.m_CurveCount;
    if (n != 0)
    {
        int32_t a, b;
        float fraction;
        SampledFrames(sampled, t, a, b, fraction);
        const float* fa = sampled.m_Samples.Get() + static_cast<size_t>(a) * n;
        const float* fb = sampled.m_Samples.Get() + static_cast<size_t>(b) * n;
        for (uint32_t i = 0; i < n; ++i)
            out[i] = fa[i] + fraction * (fb[i] - fa[i]);
        out += n;
    }
    if (cursor.m_ConstantCount != 0)
        std::memcpy(out, set.m_Constant.m_Values.Get(), sizeof(float) * cursor.m_ConstantCount);
}

float SampleClipCurve(const ClipCurveSet& set, const float* time, ClipCursor& cursor, uint32_t curve)
{
    const float t = *time;
    if (curve < cursor.m_StreamCurveCount)
    {
        AdvanceCursor(set.m_Stream, cursor, t);
        return EvaluateSegment(cursor.m_SegmentCache + static_cast<size_t>(curve) * kSegmentFloats, t);
    }
    // Renumbers curve from the start of the sampled group, and the last line again from the start
    // of the constants: with 4 stream and 3 sampled curves, curve 8 becomes 4, then constant 1.
    // The cursor's m_ConstantCount plays no part, so curve must be below ClipCurveCount.
    curve -= set.m_Stream.m_CurveCount;
    const ClipSampledGroup& sampled = set.m_Sampled;
    if (curve < sampled.m_CurveCount)
    {
        int32_t a, b;
        float fraction;
        SampledFrames(sampled, t, a, b, fraction);
        const float* samples = sampled.m_Samples.Get();
        const float va = samples[static_cast<size_t>(a) * sampled.m_CurveCount + curve];
        const float vb = samples[static_cast<size_t>(b) * sampled.m_CurveCount + curve];
        return va + fraction * (vb - va);
    }
    return set.m_Constant.m_Values[curve - sampled.m_CurveCount];
}

XForm XFormFromComponents(const int32_t* index, const float* components, XForm x)
{
    float c[kXFormCurveCount];
    // index only decides whether a component counts; the value is read at position i, not at
    // index[i]. With all seven at -1 the result is zero translation and the identity rotation.
    for (int i = 0; i < kXFormCurveCount; ++i)
        c[i] = index[i] == -1 ? (i == 6 ? 1.0f : 0.0f) : components[i];
    x.t = float4{c[0], c[1], c[2], 0.0f};
    x.q = QuatNormalize(float4{c[3], c[4], c[5], c[6]});
    return x;
}
} // namespace movanto
