// The easing curves and the shared angle and jolt arithmetic, against values worked out by hand in
// single precision.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Tween/HashTween.h"

namespace
{
// The parameter t may lie outside 0 to 1, as in the two clamping cases for Linear.
struct CurveCase
{
    const char* name;
    EaseCurve code;
    float t;
    float expected; // with s = 2, e = 10 (c = 8)
};

// The start is not zero, so a curve that forgets to add it fails, and the change of 8 keeps the
// expected fractions exact in binary.
constexpr float kS = 2.0f;
constexpr float kE = 10.0f;

TEST(EasingCurves, KnownPointsOfEveryFamily)
{
    // The exponential curves never quite reach their ends: at 0 the factor is 2 to the power -10,
    // so ExpoIn starts at 2 + 8/1024. For QuadInOut at 0.25 the doubled time is 0.5, its square
    // 0.25, and half the change is 4, giving 2 + 1 = 3. CubicOut at 0.5 is 1 - 0.125 = 0.875 of
    // the change, giving 9.
    const CurveCase cases[] = {
        {"ExpoIn at 0 is s + c/1024", EaseCurve::ExpoIn, 0.0f, kS + 8.0f / 1024.0f},
        {"ExpoOut at 1 is s + 1023c/1024", EaseCurve::ExpoOut, 1.0f, kS + 8.0f * 1023.0f / 1024.0f},
        {"ExpoInOut at 0", EaseCurve::ExpoInOut, 0.0f, kS + 8.0f / 2048.0f},
        {"ExpoInOut at 1", EaseCurve::ExpoInOut, 1.0f, kS + 8.0f * 2047.0f / 2048.0f},
        {"ElasticInOut at 0.5 is the midpoint", EaseCurve::ElasticInOut, 0.5f, kS + 4.0f},
        {"ElasticIn at exactly 1 is e", EaseCurve::ElasticIn, 1.0f, kE},
        {"ElasticOut at exactly 0 is s", EaseCurve::ElasticOut, 0.0f, kS},
        {"Linear clamps above 1", EaseCurve::Linear, 1.5f, kE},
        {"Linear clamps below 0", EaseCurve::Linear, -0.5f, kS},
        {"QuadInOut at 0.25", EaseCurve::QuadInOut, 0.25f, kS + 4.0f * 0.25f},
        {"CubicOut at 0.5", EaseCurve::CubicOut, 0.5f, kS + 8.0f * 0.875f},
        {"SineInOut at 0.5", EaseCurve::SineInOut, 0.5f, kS + 4.0f},
        {"CircIn at 1", EaseCurve::CircIn, 1.0f, kE},
        {"Spring at 1 settles on e", EaseCurve::Spring, 1.0f, kE},
        {"BounceIn at 0", EaseCurve::BounceIn, 0.0f, kS},
        {"BounceInOut at 0.5", EaseCurve::BounceInOut, 0.5f, kS + 4.0f},
        {"BackInOut at 1", EaseCurve::BackInOut, 1.0f, kE},
    };
    for (const CurveCase& c : cases)
    {
        HashTween::Curve curve = HashTween::CurveOf(int32_t(c.code));
        // The curve is a plain function pointer, so the test must stop here on null before calling
        // it.
        ASSERT_NE(curve, nullptr) << c.name;
        EXPECT_FLOAT_EQ(curve(kS, kE, c.t), c.expected) << c.name;
    }
}

// These use exact equality where the table above allows a few units in the last place, so the
// elastic curves must return their end value itself.
TEST(EasingCurves, ElasticCasesAreExact)
{
    EXPECT_EQ(HashTween::EaseInOutElastic(kS, kE, 0.5f), kS + 4.0f);
    EXPECT_EQ(HashTween::EaseInElastic(kS, kE, 1.0f), kE);
    EXPECT_EQ(HashTween::EaseOutElastic(kS, kE, 1.0f), kE);
    EXPECT_EQ(HashTween::EaseInOutElastic(kS, kE, 1.0f), kE);
}

TEST(EasingCurves, BounceOutTakesEachOfItsFourBranches)
{
    // Each boundary starts the next branch; the third is compared in double precision, so the
    // float just below 2.5/2.75 still belongs to the third branch.
    const float b1 = 1.0f / 2.75f;
    const float b2 = 2.0f / 2.75f;
    const float b3 = float(2.5 / 2.75);
    // The largest float below the boundary still takes the first parabola.
    EXPECT_FLOAT_EQ(HashTween::EaseOutBounce(0.0f, 1.0f, std::nextafter(b1, 0.0f)), 7.5625f * b1 * b1);
    // Neighbouring branches meet at 1 on each boundary. Here the offset is -0.5/2.75, whose square
    // times 7.5625 is 0.25, and 0.25 + 0.75 = 1; at 2/2.75 it is 0.0625 + 0.9375.
    EXPECT_FLOAT_EQ(HashTween::EaseOutBounce(0.0f, 1.0f, b1), 7.5625f * (b1 - 1.5f / 2.75f) * (b1 - 1.5f / 2.75f) + 0.75f);
    const float u2 = b2 - 2.25f / 2.75f;
    EXPECT_FLOAT_EQ(HashTween::EaseOutBounce(0.0f, 1.0f, b2), 7.5625f * u2 * u2 + 0.9375f);
    const float below = std::nextafter(b3, 0.0f);
    const float third = below - 2.25f / 2.75f;
    EXPECT_FLOAT_EQ(HashTween::EaseOutBounce(0.0f, 1.0f, below), 7.5625f * third * third + 0.9375f);
    // float(2.5/2.75) rounds up past the double boundary: the fourth branch.
    ASSERT_GT(double(b3), 2.5 / 2.75);
    const float fourth = b3 - 2.625f / 2.75f;
    EXPECT_FLOAT_EQ(HashTween::EaseOutBounce(0.0f, 1.0f, b3), 7.5625f * fourth * fourth + 0.984375f);
    EXPECT_FLOAT_EQ(HashTween::EaseOutBounce(0.0f, 1.0f, 1.0f), 1.0f);
}

TEST(EasingCurves, EveryCurveStartsAndEndsOnItsEnds)
{
    // The loop relies on the codes running without gaps from 0 up to Jolt, so a curve added before
    // Jolt is checked here without further work.
    for (int32_t code = 0; code < int32_t(EaseCurve::Jolt); ++code)
    {
        if (code >= int32_t(EaseCurve::ExpoIn) && code <= int32_t(EaseCurve::ExpoInOut))
            continue; // the exponential ones stop short by design (checked above)
        HashTween::Curve curve = HashTween::CurveOf(code);
        EXPECT_NEAR(curve(kS, kE, 0.0f), kS, 1e-5f) << code;
        EXPECT_NEAR(curve(kS, kE, 1.0f), kE, 1e-5f) << code;
    }
}

TEST(EasingCurves, BackCurvesOvershoot)
{
    // The two times mirror each other, 0.58 = 1 - 0.42: the one curve dips below its start where
    // the other rises above its end.
    EXPECT_LT(HashTween::EaseInBack(0.0f, 1.0f, 0.42f), 0.0f);
    EXPECT_GT(HashTween::EaseOutBack(0.0f, 1.0f, 0.58f), 1.0f);
}

TEST(EasingCurves, JoltAndOutOfRangeCodesHaveNoCurve)
{
    // Codes outside the enumeration give null and no out-of-range access, so callers have to test
    // the result.
    for (int32_t code : {int32_t(EaseCurve::Jolt), -1, 33, 1000})
        EXPECT_EQ(HashTween::CurveOf(code), nullptr) << code;
}

TEST(TweenArithmetic, ShortestAngleTurnsTheShortWay)
{
    struct Case
    {
        float start, end, expected;
    };
    // The end is not wrapped into 0 to 360. From 350 to 10 the difference of -340 becomes +20, so
    // the turn ends at 370; from 10 to 350 it becomes -20 and ends at -10. An exact half turn
    // keeps its sign, so 180 to 0 ends at 0 and not at 360.
    const Case cases[] = {{350.0f, 10.0f, 370.0f}, {10.0f, 350.0f, -10.0f}, {0.0f, 90.0f, 90.0f}, {180.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(HashTween::ShortestAngleLerp(c.start, c.end, 1.0f), c.expected) << c.start << "->" << c.end;
    EXPECT_FLOAT_EQ(HashTween::ShortestAngleLerp(350.0f, 10.0f, 0.5f), 360.0f);
}

TEST(TweenArithmetic, JoltCurveSwingsAndDies)
{
    // The swing has a period of 0.3 and decays as 2 to the power -10t. At a quarter period the
    // sine is 1 and 2^-0.75 = 0.5946 remains, at half it crosses zero, and at three quarters it is
    // -2^-2.25 = -0.2102.
    EXPECT_NEAR(HashTween::JoltCurve(1.0f, 0.075f), 0.5946f, 1e-4f);
    EXPECT_NEAR(HashTween::JoltCurve(1.0f, 0.15f), 0.0f, 1e-6f);
    EXPECT_NEAR(HashTween::JoltCurve(1.0f, 0.225f), -0.2102f, 1e-4f);
    EXPECT_NEAR(HashTween::JoltCurve(-2.0f, 0.075f), -2.0f * 0.5946f, 2e-4f) << "a negative amplitude swings the other way";
    EXPECT_EQ(HashTween::JoltCurve(1.0f, 0.0f), 0.0f);
    // The bare formula would still give about 0.0008 at t = 1. The end has to be exactly zero, or
    // a jolted object would come to rest slightly off its place.
    EXPECT_EQ(HashTween::JoltCurve(1.0f, 1.0f), 0.0f);
}
} // namespace
