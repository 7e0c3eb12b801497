/*
 * Samples animation curve sets through a cursor and compares the results with values worked out by
 * hand. SampledSet turns a ClipCurvesSource into a blob, loads that blob and then makes the cursor
 * and the buffer, so writer, loader and sampler are exercised together. The cursor carries state
 * from one sample to the next, namely its read position in the key stream and the segments last
 * read, which is why the order of the sampled times matters. Output holds the stream curves first,
 * then the sampled curves, then the constants. The refusal test stops at the loader and the
 * checker and looks for the message that names the damage.
 */
#include "Runtime/Animation/Movanto/ClipCurves.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace movanto;

namespace
{
// A curve set written by the data writer and loaded as a file's blob would be, with a cursor
// for all its curves and a buffer.
struct SampledSet
{
    LoadedBlob<ClipCurveSet> set;
    CountingAllocator heap;
    ClipCursor* cursor = nullptr;
    ClipSampleBuffer* buffer = nullptr;

    // The default count 0xFFFFFFFF stands for all curves of the set. A smaller count limits how
    // many constants the cursor outputs, while the buffer is still made for the whole set.
    explicit SampledSet(const ClipCurvesSource& source, uint32_t outputCount = 0xFFFFFFFFu)
    {
        const dynamic_array<uint8_t> blob = WriteClipCurveSet(source);
        set.record = LoadClipCurveSetBlob(blob.data(), blob.size(), set.heap);
        EXPECT_NE(set.record, nullptr);
        // A refused blob leaves cursor and buffer null, so a test has to assert the cursor before
        // it samples. The destructor then hands the null pointers to the Destroy calls, which
        // accept them.
        if (set.record == nullptr)
            return;
        cursor = CreateClipCursor(*set, outputCount == 0xFFFFFFFFu ? ClipCurveCount(*set) : outputCount, heap);
        buffer = CreateClipSampleBufferFor(*set, heap);
    }
    ~SampledSet()
    {
        DestroyClipCursor(cursor, heap);
        DestroyClipSampleBuffer(buffer, heap);
        // This heap covers the cursor and the buffer; the loaded record is allocated from the
        // separate heap inside set.
        EXPECT_EQ(heap.Live(), 0);
    }
    // Returns a pointer into the buffer, so the next Sample on the same set overwrites what it
    // points to. Copy a value that has to survive another call.
    const float* Sample(float t)
    {
        SampleClip(*set, &t, *cursor, *buffer);
        return buffer->m_Values;
    }
};

ClipCurvesSource OneStreamCurve()
{
    ClipCurvesSource source;
    source.streamCurveCount = 1;
    // A frame is a time and its keys; a key is a curve index and the cubic's coefficients from the
    // third power down to the constant. Here the value is 2 * dt + 1, with dt counted from the
    // frame's time.
    source.frames = {{0.0f, {{0, 0.0f, 0.0f, 2.0f, 1.0f}}}};
    return source;
}

// Two curves keyed at 0 and again at 0.75.
ClipCurvesSource TwoStreamCurves()
{
    ClipCurvesSource source;
    source.streamCurveCount = 2;
    // The second frame lists curve 1 before curve 0, so a key has to be matched by its curve index
    // and not by its position in the frame.
    source.frames = {{0.0f, {{0, 1.0f, -1.0f, 0.5f, 3.0f}, {1, 0.0f, 2.0f, 0.0f, -1.0f}}},
                     {0.75f, {{1, 0.0f, 0.0f, 1.0f, 7.0f}, {0, 0.0f, 0.0f, 0.0f, 4.0f}}}};
    return source;
}

ClipCurvesSource SampledCurve(int frames)
{
    ClipCurvesSource source;
    source.sampledCurveCount = 1;
    source.frameCount = frames;
    source.sampleRate = 10.0f;
    source.beginTime = 0.0f;
    source.samples = {10.0f, 20.0f, 40.0f};
    // Cuts the three values down to the frame count: 1 keeps just 10. More than 3 would append
    // zeros as further frames.
    source.samples.resize(static_cast<size_t>(frames));
    return source;
}
} // namespace

TEST(ClipSampling, StreamCurveFollowsItsCubic)
{
    SampledSet s(OneStreamCurve());
    ASSERT_NE(s.cursor, nullptr);
    EXPECT_EQ(s.Sample(0.0f)[0], 1.0f);
    EXPECT_EQ(s.Sample(0.5f)[0], 2.0f);
    // Reading stops at the first frame later than the time, here the stream's closing frame.
    EXPECT_EQ(s.Sample(1000.0f)[0], 2001.0f);
}

TEST(ClipSampling, SampledCurvesInterpolateAndClamp)
{
    struct Case
    {
        int frames;
        float time;
        float expected;
    };
    // At 10 samples a second the three frames lie at 0, 0.1 and 0.2. Time 0.15 is frame position
    // 1.5, so the value is 20 + 0.5 * (40 - 20) = 30.
    const Case cases[] = {
        {3, 0.15f, 30.0f}, // the midpoint of frames 1 and 2
        {3, -1.0f, 10.0f}, {3, 10.0f, 40.0f}, {3, 0.0f, 10.0f}, {3, 0.2f, 40.0f},
        // Before the begin time the first frame stays: no extrapolation towards frame 1.
        {3, -0.05f, 10.0f},
        {1, -3.0f, 10.0f}, {1, 0.05f, 10.0f}, {1, 7.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.time);
        SampledSet s(SampledCurve(c.frames));
        ASSERT_NE(s.cursor, nullptr);
        EXPECT_NEAR(s.Sample(c.time)[0], c.expected, 1e-5f);
        float t = c.time;
        // The single-curve path has to agree with the whole-set path, and it runs on a cursor that
        // has already sampled this time.
        EXPECT_NEAR(SampleClipCurve(*s.set, &t, *s.cursor, 0), c.expected, 1e-5f);
    }
}

TEST(ClipSampling, GoingBackRestartsTheStream)
{
    SampledSet back(TwoStreamCurves());
    SampledSet fresh(TwoStreamCurves());
    ASSERT_NE(back.cursor, nullptr);
    // Time 1.0 takes the cursor past the frame at 0.75, so 0.5 can be answered just by reading the
    // stream again from its start. The set named fresh gives the result of a cursor that never
    // went ahead.
    const float late0 = back.Sample(1.0f)[0];
    EXPECT_EQ(late0, 4.0f) << "the segment keyed at 0.75";
    const float* early = back.Sample(0.5f);
    const float* expected = fresh.Sample(0.5f);
    EXPECT_EQ(early[0], expected[0]);
    EXPECT_EQ(early[1], expected[1]);
    EXPECT_FLOAT_EQ(expected[0], ((1.0f * 0.5f - 1.0f) * 0.5f + 0.5f) * 0.5f + 3.0f);

    // Sampling the same time again reads no frame: a segment changed in the cache stays.
    const float early0 = early[0];
    // Element 4 is the constant term of curve 0, which the stream gives as 3. With 100 in its
    // place the sample becomes 100 + 0.125; reading the frame again would bring back 3.125.
    back.cursor->m_SegmentCache[4] = 100.0f;
    EXPECT_EQ(back.Sample(0.5f)[0], 100.0f + (early0 - 3.0f));
}

TEST(ClipSampling, BeforeTheFirstFrameNothingIsRead)
{
    ClipCurvesSource source = OneStreamCurve();
    // With the key moved to 0.2, dt at time 0.4 is 0.2 and the value 1.4. At 0.1 the kept segment
    // is evaluated with dt = -0.1, which gives 0.8.
    source.frames[0].time = 0.2f;
    SampledSet s(source);
    ASSERT_NE(s.cursor, nullptr);
    EXPECT_EQ(s.Sample(0.1f)[0], 0.0f) << "a new cursor's segments are zero";
    EXPECT_FLOAT_EQ(s.Sample(0.4f)[0], 2.0f * 0.2f + 1.0f);
    // Back before the first frame: the restart reads nothing, the earlier segment stays.
    EXPECT_FLOAT_EQ(s.Sample(0.1f)[0], 2.0f * -0.1f + 1.0f);
}

TEST(ClipSampling, GroupsAndConstantCounts)
{
    // Samples are stored frame by frame: 3, 4, 5 and then 13, 14, 15. At rate 1, time 0.5 lies
    // halfway between the two frames and gives 8, 9, 10.
    const ClipCurvesSource source = MakeClipCurves(2, {{0.0f, {{0, 0, 0, 0, 1.0f}, {1, 0, 0, 0, 2.0f}}}}, 3, 2, 1.0f,
                                                   {3, 4, 5, 13, 14, 15}, {6, 7, 8, 9});
    // An output count of 7 leaves room for 2 of the 4 constants.
    SampledSet s(source, 7);
    ASSERT_NE(s.cursor, nullptr);
    EXPECT_EQ(s.cursor->m_ConstantCount, 2u);
    // The marker -1 shows that slots 7 and 8, the constants beyond the output count, are not
    // written.
    std::fill(s.buffer->m_Values, s.buffer->m_Values + 9, -1.0f);
    const float* v = s.Sample(0.5f);
    const float expected[9] = {1, 2, 8, 9, 10, 6, 7, -1, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(v[i], expected[i]) << "slot " << i;
    float t = 0.5f;
    EXPECT_EQ(SampleClipCurve(*s.set, &t, *s.cursor, 5), 6.0f) << "the first constant curve";
    EXPECT_EQ(SampleClipCurve(*s.set, &t, *s.cursor, 4), 10.0f);
    EXPECT_EQ(SampleClipCurve(*s.set, &t, *s.cursor, 1), 2.0f);
    EXPECT_EQ(ClipCurveCount(*s.set), 9u);

    // A count below the stream and sampled curves outputs no constant.
    CountingAllocator heap;
    // 3 is less than the 2 + 3 stream and sampled curves, so the constant count has to stop at 0
    // instead of wrapping around as an unsigned difference would.
    ClipCursor* narrow = CreateClipCursor(*s.set, 3, heap);
    EXPECT_EQ(narrow->m_ConstantCount, 0u);
    DestroyClipCursor(narrow, heap);
    DestroyClipCursor(nullptr, heap);
    DestroyClipSampleBuffer(nullptr, heap);
}

// A stream made at run time without a closing frame: a time past its last frame keeps the last
// segments and reads nothing beyond the stream.
TEST(ClipSampling, AStreamEndStopsTheReading)
{
    std::vector<uint32_t> words = BuildKeyStream(OneStreamCurve().frames);
    words.resize(words.size() - 2); // without the closing frame
    ClipCurveSet set{};
    set.m_Stream.m_StreamSize = static_cast<uint32_t>(words.size());
    // The set just points at the words, so the vector must stay alive and unresized while the set
    // is in use.
    set.m_Stream.m_Stream.Set(words.data());
    set.m_Stream.m_CurveCount = 1;
    CountingAllocator heap;
    ClipCursor* cursor = CreateClipCursor(set, 1, heap);
    float t = 0.5f;
    EXPECT_EQ(SampleClipCurve(set, &t, *cursor, 0), 2.0f);
    // The stream size is counted in 32-bit words but the read position in bytes, hence the factor
    // 4.
    EXPECT_EQ(cursor->m_ReadPosition, words.size() * 4);
    t = 3.0f;
    EXPECT_EQ(SampleClipCurve(set, &t, *cursor, 0), 7.0f);
    DestroyClipCursor(cursor, heap);
}

TEST(ClipSampling, DamagedCurveSetsAreRefused)
{
    ClipCurvesSource sound = TwoStreamCurves();
    sound.sampledCurveCount = 2;
    sound.frameCount = 2;
    sound.sampleRate = 1.0f;
    sound.samples = {1, 2, 3, 4};
    sound.constants = {5};
    struct Case
    {
        const char* name;
        void (*damage)(ClipCurvesSource& source);
        const char* message;
    };
    // The base set has stream curves 0 and 1, so key index 2 is the first one out of range, and 2
    // frames * 2 curves need 4 samples, so removing one is enough. A not-a-number time compares
    // false with everything; a plain "earlier than" test would let it through, yet it must be
    // refused with the same message.
    const Case cases[] = {
        {"a key for a curve past the stream's curves", [](ClipCurvesSource& s) { s.frames[1].keys[0].curve = 2; },
         "ClipCurveSet key stream has a key for a curve beyond"},
        {"frames going back in time", [](ClipCurvesSource& s) { s.frames[1].time = -1.0f; },
         "ClipCurveSet key stream has a frame earlier"},
        {"a time that is no number",
         [](ClipCurvesSource& s) { s.frames[0].time = std::numeric_limits<float>::quiet_NaN(); },
         "ClipCurveSet key stream has a frame earlier"},
        {"sampled curves without frames", [](ClipCurvesSource& s) { s.frameCount = 0; },
         "ClipCurveSet.m_FrameCount gives sampled curves no frame"},
        {"fewer samples than frames and curves", [](ClipCurvesSource& s) { s.samples.pop_back(); },
         "ClipCurveSet.m_Samples holds fewer values"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Damage goes into a fresh copy, so one case does not carry over into the next.
        ClipCurvesSource source = sound;
        c.damage(source);
        const dynamic_array<uint8_t> blob = WriteClipCurveSet(source);
        LogCapture log;
        LoadedBlob<ClipCurveSet> loaded;
        loaded.record = LoadClipCurveSetBlob(blob.data(), blob.size(), loaded.heap);
        EXPECT_EQ(loaded.record, nullptr);
        EXPECT_NE(log.All().find(std::string("Refused a damaged ClipCurveSet blob: ") + c.message), std::string::npos)
            << log.All();
    }

    // Byte-level damage of a sound blob: a key count that runs past the stream, a stream pointer
    // outside the block.
    const dynamic_array<uint8_t> blob = WriteClipCurveSet(sound);
    std::string error;
    // The undamaged blob has to pass first; otherwise the failures below would not prove that the
    // edits caused them.
    ASSERT_TRUE(CheckClipCurveSetBlob(blob.data(), blob.size(), error)) << error;
    int64_t streamOffset;
    std::memcpy(&streamOffset, blob.data() + 8, 8);
    dynamic_array<uint8_t> keys = blob;
    const uint32_t tooMany = 1000;
    // The stream offset at byte 8 counts from its own position, so the stream starts at 8 +
    // streamOffset. The first word there is the first frame's time and the second, 4 bytes on, its
    // key count.
    std::memcpy(keys.data() + 8 + streamOffset + 4, &tooMany, 4);
    EXPECT_FALSE(CheckClipCurveSetBlob(keys.data(), keys.size(), error));
    EXPECT_NE(error.find("more keys than the stream holds"), std::string::npos) << error;
    dynamic_array<uint8_t> outside = blob;
    const int64_t far = 1 << 24;
    std::memcpy(outside.data() + 8, &far, 8);
    EXPECT_FALSE(CheckClipCurveSetBlob(outside.data(), outside.size(), error));
    EXPECT_NE(error.find("ClipCurveSet.m_Stream points outside"), std::string::npos) << error;
}
