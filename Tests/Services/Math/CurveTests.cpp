/*
 * Builds small curves whose values can be worked out by hand and holds the evaluation paths
 * against each other. SampleAt follows the wrap modes and keeps a segment in m_Cache,
 * EvaluateWithoutCache follows them too but takes just a search hint from there, and EvaluateClamp
 * holds the end values and has its own m_ClampCache. A random curve is checked against a separate
 * double-precision formula. Edits made through the curve's methods must not leave an old segment
 * in use, while tests that replace or alter keys in m_Curve directly call Reset themselves or
 * plant a stale hint on purpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Services/Math/AnimationCurve.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Two flat keys (0, 0) and (1, 1): a smooth step.
AnimationCurve SmoothStep(int pre = kCurveWrapClamp, int post = kCurveWrapClamp)
{
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 0.0f));
    curve.AddKey(Key(1.0f, 1.0f));
    curve.m_PreInfinity = pre;
    curve.m_PostInfinity = post;
    return curve;
}

// Cubic Hermite in double precision, written independently of both evaluation paths.
double ReferenceHermite(const AnimationCurve& curve, double t)
{
    // Linear search for the last segment that starts at or before t. The bound keeps i + 1 a valid
    // key, so the curve needs at least two keys; a time past the last key would be extrapolated,
    // not wrapped or clamped.
    int i = 0;
    while (i + 2 < curve.GetKeyCount() && t >= curve.GetKey(i + 1).time)
        ++i;
    const Keyframe& a = curve.GetKey(i);
    const Keyframe& b = curve.GetKey(i + 1);
    const double dx = b.time - a.time;
    const double u = (t - a.time) / dx;
    // Slopes are per unit of time while u runs from 0 to 1 over the segment, hence the factor dx
    // on both slope terms.
    return (2 * u * u * u - 3 * u * u + 1) * a.value + (u * u * u - 2 * u * u + u) * dx * a.outSlope +
           (-2 * u * u * u + 3 * u * u) * b.value + (u * u * u - u * u) * dx * b.inSlope;
}
}  // namespace

TEST(AnimationCurveSampling, SmoothStepValues)
{
    AnimationCurve curve = SmoothStep();
    EXPECT_EQ(curve.SampleAt(0.5f), 0.5f);
    // 3u² - 2u³ at u = 0.25 is 0.1875 - 0.03125 = 0.15625. The terms are exact in binary, which is
    // why an equality test works.
    EXPECT_EQ(curve.SampleAt(0.25f), 0.15625f);
    EXPECT_EQ(curve.EvaluateWithoutCache(0.25f), 0.15625f);
    EXPECT_EQ(curve.EvaluateClamp(0.25f), 0.15625f);
    EXPECT_EQ(curve.SampleAt(0.0f), 0.0f);
}

TEST(AnimationCurveSampling, WrapModesAfterAndBeforeTheKeys)
{
    // The step is symmetric, so the value at 0.75 is 1 - 0.15625. Repeat folds 3.75 to 0.75 and
    // -0.25 to 0.75; ping-pong mirrors odd cycles, so 1.25 becomes 0.75 and -0.25 becomes 0.25.
    const float at25 = 0.15625f, at75 = 0.84375f;
    struct Case
    {
        const char* name;
        int pre, post;
        float t, expected;
    } cases[] = {
        {"post repeat", kCurveWrapClamp, kCurveWrapRepeat, 1.25f, at25},
        {"post repeat, two cycles on", kCurveWrapClamp, kCurveWrapRepeat, 3.75f, at75},
        {"post ping-pong", kCurveWrapClamp, kCurveWrapPingPong, 1.25f, at75},
        {"post ping-pong, returning", kCurveWrapClamp, kCurveWrapPingPong, 2.25f, at25},
        {"post clamp at the last key", kCurveWrapClamp, kCurveWrapClamp, 1.0f, 1.0f},
        {"post clamp far", kCurveWrapClamp, kCurveWrapClamp, 100.0f, 1.0f},
        {"post unknown code repeats", kCurveWrapClamp, 7, 1.25f, at25},
        {"pre repeat", kCurveWrapRepeat, kCurveWrapClamp, -0.25f, at75},
        {"pre ping-pong", kCurveWrapPingPong, kCurveWrapClamp, -0.25f, at25},
        {"pre clamp", kCurveWrapClamp, kCurveWrapClamp, -3.0f, 0.0f},
        {"pre unknown code repeats", 7, kCurveWrapClamp, -0.25f, at75},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationCurve cold = SmoothStep(c.pre, c.post);
        EXPECT_NEAR(cold.SampleAt(c.t), c.expected, 1e-6f);
        EXPECT_NEAR(cold.EvaluateWithoutCache(c.t), c.expected, 1e-6f);
        // Again from a warm cache on another segment, then twice at the same time.
        AnimationCurve warm = SmoothStep(c.pre, c.post);
        warm.SampleAt(0.5f);
        EXPECT_NEAR(warm.SampleAt(c.t), c.expected, 1e-6f);
        EXPECT_NEAR(warm.SampleAt(c.t), c.expected, 1e-6f);
    }
}

TEST(AnimationCurveSampling, RepeatedSegmentStaysCached)
{
    AnimationCurve curve = SmoothStep(kCurveWrapClamp, kCurveWrapRepeat);
    // 2.1 wraps to 0.1 in the key segment [0, 1), two whole cycles back.
    curve.SampleAt(2.1f);
    // The segment is cached at its shifted position [2, 3).
    EXPECT_FLOAT_EQ(curve.m_Cache.time, 2.0f);
    EXPECT_FLOAT_EQ(curve.m_Cache.timeEnd, 3.0f);
    // This time lies inside the cached range, so it needs no new wrap: 2.25 - 2 = 0.25.
    EXPECT_NEAR(curve.SampleAt(2.25f), 0.15625f, 1e-6f);
}

TEST(AnimationCurveSampling, CachedPathMatchesReferenceOnRandomCurve)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    AnimationCurve curve;
    float time = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        curve.AddKey(Key(time, value(rng), value(rng), value(rng)));
        // Each gap is at least 0.25, so no two keys share a time and AddKey accepts them all.
        time += 0.25f + std::fabs(value(rng));
    }
    // Both loops stay within the keys, where wrap modes play no part and the reference formula
    // holds.
    const float last = curve.GetRange().second;
    std::uniform_real_distribution<float> jump(0.0f, last);
    // Walk forwards in small steps (hint search), then jump around (binary search).
    for (float t = 0.0f; t < last; t += 0.037f)
    {
        EXPECT_NEAR(curve.SampleAt(t), ReferenceHermite(curve, t), 2e-4) << t;
        EXPECT_NEAR(curve.EvaluateClamp(t), ReferenceHermite(curve, t), 2e-4) << t;
    }
    for (int n = 0; n < 100; ++n)
    {
        const float t = jump(rng);
        EXPECT_NEAR(curve.SampleAt(t), ReferenceHermite(curve, t), 2e-4) << t;
        EXPECT_NEAR(curve.EvaluateWithoutCache(t), ReferenceHermite(curve, t), 2e-4) << t;
    }
}

TEST(AnimationCurveSampling, SteppedSegmentHoldsItsValue)
{
    AnimationCurve curve;
    // One infinite slope at either end is enough: the in-slope of the key at 1 is 0, yet the
    // segment stays at 3 right up to 0.99.
    curve.AddKey(Key(0.0f, 3.0f, 0.0f, kInf));
    curve.AddKey(Key(1.0f, 5.0f));
    curve.AddKey(Key(2.0f, 1.0f, kInf, 0.0f));
    for (float t : {0.0f, 0.3f, 0.99f})
    {
        EXPECT_EQ(curve.SampleAt(t), 3.0f) << t;
        EXPECT_EQ(curve.EvaluateClamp(t), 3.0f) << t;
        EXPECT_EQ(curve.EvaluateWithoutCache(t), 3.0f) << t;
    }
    // The next key's infinite in-slope steps the segment before it.
    EXPECT_EQ(curve.SampleAt(1.5f), 5.0f);
    EXPECT_EQ(curve.EvaluateWithoutCache(1.5f), 5.0f);
}

TEST(AnimationCurveSampling, KeysSharingOneTime)
{
    AnimationCurve curve;
    // Loaded data may hold two keys at one time; AddKey would refuse the second.
    const Keyframe keys[] = {Key(0.0f, 0.0f), Key(1.0f, 0.0f), Key(1.0f, 5.0f), Key(2.0f, 5.0f)};
    // Assigning m_Curve directly bypasses AddKey, so the cache is reset by hand before the curve
    // is used.
    curve.m_Curve.assign(keys, keys + 4);
    CurveEvaluationCache<float>::Reset(curve);
    CurveEvaluationCache<float> cache;
    // Keys 1 and 2 both sit at time 1 with values 0 and 5, so dy = 5. Without a lower limit on dx
    // the coefficients would divide by zero.
    curve.CalculateCacheData(cache, 1, 2, 0.0f);
    EXPECT_EQ(cache.time, 1.0f);
    EXPECT_EQ(cache.timeEnd, 1.0f);
    // dx is raised to 1e-4: a = -2·dy/dx³, b = 3·dy/dx².
    EXPECT_NEAR(cache.a, -10.0f / 1e-12f, 1e-3f * 10.0f / 1e-12f);
    EXPECT_NEAR(cache.b, 15.0f / 1e-8f, 1e-3f * 15.0f / 1e-8f);
    EXPECT_EQ(cache.d, 0.0f);

    curve.m_Cache.index = 1;  // hint onto the zero-length segment
    // The time equals the segment start, so the huge coefficients are multiplied by 0 and the left
    // key's value remains. A division by the real length would give 0/0.
    EXPECT_EQ(curve.EvaluateWithoutCache(1.0f), 0.0f);
}

TEST(AnimationCurveSampling, EmptyAndSingleKeyCurves)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.SampleAt(0.5f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamp(0.5f), 0.0f);
    EXPECT_EQ(empty.EvaluateWithoutCache(0.5f), 0.0f);
    // First above second marks a range with no keys; a caller that subtracts them gets minus
    // infinity, not a length.
    EXPECT_EQ(empty.GetRange().first, kInf);
    EXPECT_EQ(empty.GetRange().second, -kInf);

    AnimationCurve single;
    single.AddKey(Key(2.0f, 7.0f));
    EXPECT_EQ(single.SampleAt(-100.0f), 7.0f);
    EXPECT_EQ(single.EvaluateClamp(100.0f), 7.0f);
    EXPECT_EQ(single.GetRange(), std::make_pair(2.0f, 2.0f));
}

TEST(AnimationCurveSampling, StaleHintAndNaNTimeStayInsideTheKeys)
{
    AnimationCurve curve = SmoothStep(kCurveWrapRepeat, kCurveWrapRepeat);
    // There are two keys, so index 40 lies far outside them and the search has to check the hint
    // before reading a key through it.
    curve.m_Cache.index = 40;  // keys replaced behind the curve's back
    curve.m_ClampCache.index = 40;
    EXPECT_NEAR(curve.SampleAt(0.25f), 0.15625f, 1e-6f);
    EXPECT_NEAR(curve.EvaluateClamp(0.5f), 0.5f, 1e-6f);
    // Each ordered comparison with NaN is false, so a search or wrap that relies on comparisons
    // alone could run off the keys. The NaN has to come out as the result.
    EXPECT_TRUE(std::isnan(curve.SampleAt(std::nanf(""))));
    EXPECT_TRUE(std::isnan(curve.EvaluateClamp(std::nanf(""))));
}

TEST(AnimationCurveEdit, AddRemoveAndScale)
{
    AnimationCurve curve;
    // The result is the index where the key landed: 0 in the empty curve, 0 again in front of the
    // key at 2, then 1 between the two. A taken time gives -1 and leaves the existing key alone,
    // as the value 10 below shows.
    EXPECT_EQ(curve.AddKey(Key(2.0f, 20.0f)), 0);
    EXPECT_EQ(curve.AddKey(Key(0.0f, 0.0f)), 0);
    EXPECT_EQ(curve.AddKey(Key(1.0f, 10.0f)), 1);
    EXPECT_EQ(curve.AddKey(Key(1.0f, 99.0f)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).time, static_cast<float>(i));
        EXPECT_EQ(curve.GetKey(i).value, 10.0f * i);
    }

    // Many keys in shuffled order end up sorted, each value still with its own time.
    AnimationCurve shuffled;
    std::vector<int> order(40);
    for (int i = 0; i < 40; ++i)
        order[i] = i;
    // The standard library may shuffle differently from one platform to another even with a fixed
    // seed; the checks hold for any order.
    std::shuffle(order.begin(), order.end(), std::mt19937(4));
    for (int i : order)
        ASSERT_GE(shuffled.AddKey(Key(static_cast<float>(i), static_cast<float>(i * i))), 0);
    ASSERT_EQ(shuffled.GetKeyCount(), 40);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(shuffled.GetKey(i).time, static_cast<float>(i));
        EXPECT_EQ(shuffled.GetKey(i).value, static_cast<float>(i * i));
    }

    EXPECT_EQ(curve.SampleAt(1.0f), 10.0f);  // caches the segment [1, 2)
    // The pointer range is half open, so this removes just the key at time 1.
    curve.RemoveKeys(curve.m_Curve.data() + 1, curve.m_Curve.data() + 2);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    EXPECT_NEAR(curve.SampleAt(1.0f), 10.0f, 1e-5f);  // now the middle of a smooth step from 0 to 20
    // This sample exposes a stale cache: the removed segment from 10 to 20 would give 15 here,
    // whereas the new one from 0 to 20 gives 16.875 at u = 0.75. At time 1 both would give 10.
    EXPECT_NEAR(curve.SampleAt(1.5f), 20.0f * 0.84375f, 1e-4f);

    AnimationCurve scaled;
    scaled.AddKey(Key(0.0f, 0.0f, 1.0f, 1.0f));
    scaled.AddKey(Key(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(scaled.SampleAt(0.5f), 0.5f);
    // Doubling the times has to halve the slopes, or the straight line would bend. The old value
    // at 0.5 is then found at 1.
    scaled.ScaleTime(2.0f);
    EXPECT_EQ(scaled.GetKey(1).time, 2.0f);
    EXPECT_EQ(scaled.GetKey(0).outSlope, 0.5f);
    EXPECT_EQ(scaled.GetKey(1).inSlope, 0.5f);
    EXPECT_EQ(scaled.SampleAt(1.0f), 0.5f);
}

TEST(AnimationCurveClamp, BoundariesDifferFromSampling)
{
    // Repeat is set on both sides to show that EvaluateClamp ignores the wrap modes.
    AnimationCurve curve = SmoothStep(kCurveWrapRepeat, kCurveWrapRepeat);
    EXPECT_EQ(curve.EvaluateClamp(-5.0f), 0.0f);
    EXPECT_EQ(curve.EvaluateClamp(5.0f), 1.0f);
    EXPECT_EQ(curve.EvaluateClamp(1.0f), 1.0f);
    EXPECT_NEAR(curve.EvaluateClamp(0.75f), 0.84375f, 1e-6f);
    // Sampling with repeat treats t = last as after the keys: the value at the start of the next cycle.
    EXPECT_NEAR(curve.SampleAt(1.0f), 0.0f, 1e-6f);
}

TEST(VectorCurves, PerComponentSteppingAndRawQuaternionCubic)
{
    Vector3Curve v;
    KeyframeTpl<Vector3f> a(0.0f, Vector3f(1, 0, 0));
    // The infinity sits in x alone, so y and z still blend and reach the middle of 0 to 1 and 0 to
    // 2.
    a.outSlope = Vector3f(kInf, 0, 0);
    v.AddKey(a);
    v.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(3, 1, 2)));
    const Vector3f mid = v.EvaluateClamp(0.5f);
    EXPECT_EQ(mid.x, 1.0f);  // held
    EXPECT_NEAR(mid.y, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.z, 1.0f, 1e-6f);
    EXPECT_EQ(v.EvaluateClamp(2.0f), Vector3f(3, 1, 2));
    EXPECT_EQ(v.EvaluateClamp(-1.0f), Vector3f(1, 0, 0));
    EXPECT_EQ(Vector3Curve().EvaluateClamp(0.0f), Vector3f(0, 0, 0));

    QuaternionCurve q;
    q.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    q.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 1, 0)));
    // Components blend separately: half of (0, 0, 0, 1) plus half of (0, 0, 1, 0) has length 0.71,
    // so a caller that needs a rotation must normalise it.
    const Quaternionf raw = q.EvaluateClamp(0.5f);
    EXPECT_NEAR(raw.z, 0.5f, 1e-6f);
    EXPECT_NEAR(raw.w, 0.5f, 1e-6f);  // not normalised
    const Quaternionf empty = QuaternionCurve().EvaluateClamp(0.0f);
    // All zeros is not the identity rotation, so a caller has to handle a curve without keys
    // itself.
    EXPECT_EQ(empty, Quaternionf(0, 0, 0, 0));

    // One infinite slope component holds all four.
    QuaternionCurve stepped = q;
    // The infinity is in y, which is 0 in both keys, yet z and w are held as well. A vector curve
    // would hold y alone.
    stepped.m_Curve[1].inSlope = Quaternionf(0, kInf, 0, 0);
    // The source curve was evaluated before the copy and the slope is changed in place, so cached
    // coefficients must go before the next evaluation.
    CurveEvaluationCache<Quaternionf>::Reset(stepped);
    EXPECT_EQ(stepped.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1));
}
