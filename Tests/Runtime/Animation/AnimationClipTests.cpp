// The clip asset: its time range, its stored form, and a damaged clip refused on reading.

#include "Runtime/Persistence/ObjectCopies.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <limits>

namespace
{
// Clips are built in code and either asked for their time range directly or written to bytes and
// read into a second clip. The round trip shows what the stored form keeps, and it is also how
// damage is detected, because the checks run on reading. A refused clip is expected to behave
// afterwards like an empty one.
class AnimationClipTest : public AnimationFixture
{
protected:
    AnimationClip* ReadBack(AnimationClip& source)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToVector(source, bytes, 0);
        // The copy starts with an empty name, so the name in a refusal message must have come from
        // the stored bytes.
        AnimationClip* copy = NewClip("");
        ReadObjectFromVector(*copy, bytes, 0);
        return copy;
    }
};

TEST_F(AnimationClipTest, TheRangeSpansTheKeysAndEventsOrIsZeroToOne)
{
    AnimationClip* empty = NewClip("empty");
    EXPECT_EQ(empty->ComputeTimeRange(), (std::pair<float, float>(0.0f, 1.0f)));

    AnimationClip* clip = NewClip("range");
    clip->AddPositionCurve("", Line3(0.5f, Vector3f(), 2.0f, Vector3f()));
    clip->AddFloatCurve("", "m_Depth", kClassID_Camera, Line(0.25f, 0.0f, 1.0f, 0.0f));
    // The range is the union of both curves: the float curve starts first, at 0.25, and the
    // position curve ends last, at 2.
    EXPECT_EQ(clip->ComputeTimeRange(), (std::pair<float, float>(0.25f, 2.0f)));
    AnimationEvent late;
    late.time = 3.0f;
    clip->AddEvent(late);
    EXPECT_EQ(clip->ComputeTimeRange(), (std::pair<float, float>(0.25f, 3.0f)));
    // Length is end minus start, 3 - 0.25 = 2.75, and not the time of the last key or event.
    EXPECT_FLOAT_EQ(clip->GetLength(), 2.75f);
}

TEST_F(AnimationClipTest, TheStoredFormKeepsCurvesEventsAndSettings)
{
    AnimationClip* clip = NewClip("stored", kWrapPingPong);
    clip->SetSampleRate(30.0f);
    clip->SetLegacy(false);
    clip->AddPositionCurve("a/b", Line3(0.0f, Vector3f(1, 2, 3), 1.0f, Vector3f(4, 5, 6)));
    clip->AddFloatCurve("c", "[1]._Color.a", kClassID_Material, Line(0.0f, 0.0f, 2.0f, 1.0f));
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Ring";
    event.data = "bell";
    event.intParameter = 3;
    clip->AddEvent(event);

    AnimationClip* copy = ReadBack(*clip);
    EXPECT_EQ(copy->GetWrapMode(), kWrapPingPong);
    EXPECT_EQ(copy->GetSampleRate(), 30.0f);
    EXPECT_FALSE(copy->IsLegacy());
    ASSERT_EQ(copy->PositionCurves().size(), 1u);
    EXPECT_EQ(copy->PositionCurves()[0].path, "a/b");
    EXPECT_EQ(copy->PositionCurves()[0].curve.GetKeyCount(), 2);
    EXPECT_EQ(copy->PositionCurves()[0].curve.GetKey(1).value.z, 6.0f);
    ASSERT_EQ(copy->FloatCurves().size(), 1u);
    EXPECT_EQ(copy->FloatCurves()[0].attribute, "[1]._Color.a");
    EXPECT_EQ(copy->FloatCurves()[0].classID, kClassID_Material);
    ASSERT_EQ(copy->Events().size(), 1u);
    EXPECT_EQ(copy->Events()[0].functionName, "Ring");
    EXPECT_EQ(copy->Events()[0].data, "bell");
    EXPECT_EQ(copy->Events()[0].intParameter, 3);
    // The end at 2 comes from the float curve, as the position curve stops at 1.
    EXPECT_EQ(copy->ComputeTimeRange(), (std::pair<float, float>(0.0f, 2.0f)));
}

TEST_F(AnimationClipTest, ADamagedClipIsRefusedWithItsNameAndKeepsNothing)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*damage)(AnimationClip&);
        const char* reason;
    };
    const Case cases[] = {
        {"keys out of order",
         [](AnimationClip& clip) {
             Vector3Curve curve;
             curve.m_Curve.push_back(Vector3Curve::Keyframe(1.0f, Vector3f()));
             curve.m_Curve.push_back(Vector3Curve::Keyframe(0.0f, Vector3f()));
             clip.PositionCurves().push_back(Vector3CurveRecord(curve, "arm"));
         },
         "the keys of its position curve 'arm' are not in time order"},
        {"a key time that is not a number",
         [](AnimationClip& clip) {
             AnimationCurve curve;
             // A single key has no neighbour to be out of order with, so the check must also
             // reject a time that is not a number by itself.
             curve.m_Curve.push_back(Keyframe(std::numeric_limits<float>::quiet_NaN(), 1.0f));
             clip.FloatCurves().push_back(FloatCurveRecord(curve, "m_Depth", "", kClassID_Camera, PPtr<ScriptAsset>()));
         },
         "the keys of its curve '' m_Depth are not in time order"},
        {"events out of order",
         [](AnimationClip& clip) {
             clip.Events().resize(2);
             // Only the first event is moved, to 2, which puts it after the second one at its
             // default time.
             clip.Events()[0].time = 2.0f;
         },
         "its events are not in time order"},
        {"a sample rate of zero", [](AnimationClip& clip) { clip.SetSampleRate(0.0f); },
         "its sample rate is not a positive number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationClip* clip = NewClip("broken");
        // A sound curve is added before the damage, so the empty lists checked below show that the
        // whole clip was dropped and not just its bad part.
        clip->AddPositionCurve("", Constant3(Vector3f(1, 1, 1)));
        c.damage(*clip);
        EntryLog log;
        AnimationClip* copy = ReadBack(*clip);
        // Exactly one message is required, and this also guards the access to the first entry.
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].message, std::string("AnimationClip 'broken' is damaged and was refused: ") + c.reason + ".");
        EXPECT_TRUE(copy->PositionCurves().empty());
        EXPECT_TRUE(copy->FloatCurves().empty());
        EXPECT_TRUE(copy->Events().empty());
        // With nothing kept, the range falls back to the 0 to 1 of an empty clip.
        EXPECT_EQ(copy->ComputeTimeRange(), (std::pair<float, float>(0.0f, 1.0f)));
    }
}
} // namespace
