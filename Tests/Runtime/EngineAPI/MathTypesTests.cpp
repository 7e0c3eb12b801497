// The managed API's vectors, colours, quaternions and Mathf: tolerant against exact equality,
// hashes, the colour byte conversion, rounding and the other scalar edge cases, critical damping,
// and the wrappers over internal calls (arguments by pointer, missing natives raising).

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"
#include "Runtime/EngineAPI/Calls/MathTypesCalls.h"
#include "Runtime/EngineAPI/Calls/MathfCalls.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace
{
using namespace OlvexEngine;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class MathTypes : public ::testing::Test
{
protected:
    // Boxes, strings and arrays in these tests live in the script runtime, so it has to be up
    // before a test body runs. This runs once per test, so starting an already running runtime
    // must be harmless.
    void SetUp() override { rt::StartRuntime(); }
};

std::string Text(const rt::Ref<rt::String>& s)
{
    return rt::StringToUtf8(s.get());
}

// Stricter than ==: it tells 0.0 from -0.0 and accepts two NaNs with the same pattern. It is used
// where two code paths must give the identical float, not just a close one.
bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

TEST_F(MathTypes, TolerantEqualityUsesTheSquaredDistanceThreshold)
{
    // The constant is pinned by its bits because the 1e-5 case below sits exactly on the border: a
    // threshold one step higher would make that pair equal.
    EXPECT_EQ(std::bit_cast<uint32_t>(kEqualityThreshold), 0x2EDBE6FEu);
    EXPECT_LT(kEqualityThreshold, 1e-10f) << "one step below the single-precision 1e-10";

    // Both operators are recorded separately, since != is not the negation of == for every type
    // here.
    struct Case
    {
        const char* name;
        bool equal, unequal;
        bool actualEqual, actualUnequal;
    };
    const Vector2 origin2{0.0f, 0.0f};
    const Vector3 nan3{0.0f, kNaN, 0.0f};
    const Vector4 nan4{0.0f, 0.0f, 0.0f, kNaN};
    const Color nanColor{kNaN, 0.0f, 0.0f, 1.0f};
    // Equality asks whether the squared distance is strictly below the threshold. 9.9e-6 squared
    // is about 9.8e-11 and passes, while 1e-5 squared rounds to the threshold itself and fails.
    // With a NaN the distance is NaN and every ordered comparison is false, so for Vector3 and
    // Vector4 both operators answer false; Color derives != from == and answers true.
    const Case cases[] = {
        {"Vector2 9.9e-6 apart (9.8e-11 squared)", true, false, origin2 == Vector2{0.0f, 9.9e-6f},
         origin2 != Vector2{0.0f, 9.9e-6f}},
        {"Vector2 1e-5 apart (squared is the threshold)", false, true, origin2 == Vector2{0.0f, 1e-5f},
         origin2 != Vector2{0.0f, 1e-5f}},
        {"Vector3 with a NaN", false, false, nan3 == Vector3{0.0f, 0.0f, 0.0f}, nan3 != Vector3{0.0f, 0.0f, 0.0f}},
        {"Vector4 with a NaN", false, false, nan4 == Vector4::Zero(), nan4 != Vector4::Zero()},
        {"Color with a NaN: != negates ==", false, true, nanColor == Color::Black(), nanColor != Color::Black()},
        {"Vector3 a thousandth apart", false, true, Vector3::One() == Vector3{1.0f, 1.001f, 1.0f},
         Vector3::One() != Vector3{1.0f, 1.001f, 1.0f}},
        {"Color 1e-6 apart", true, false, Color::Gray() == Color{0.5f, 0.500001f, 0.5f},
         Color::Gray() != Color{0.5f, 0.500001f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.actualEqual, c.equal) << c.name;
        EXPECT_EQ(c.actualUnequal, c.unequal) << c.name;
    }
}

TEST_F(MathTypes, EqualsIsExactAndAcceptsOnlyABoxOfTheSameType)
{
    // Equals treats two NaNs as equal, unlike ==, so a value holding a NaN still equals its own
    // copy.
    const Vector3 withNaN{1.0f, kNaN, 3.0f};
    EXPECT_TRUE(withNaN.Equals(rt::BoxValue(Vector3{1.0f, kNaN, 3.0f}))) << "NaN in the same place";
    EXPECT_FALSE(withNaN.Equals(rt::BoxValue(Vector3{1.0f, 2.0f, 3.0f})));
    EXPECT_FALSE((Vector2{0.0f, 0.0f}).Equals(rt::BoxValue(Vector2{0.0f, 9.9e-6f}))) << "== would say equal";
    EXPECT_FALSE((Vector4{1.0f, 2.0f, 3.0f, 4.0f}).Equals(rt::BoxValue(Quaternion{1.0f, 2.0f, 3.0f, 4.0f})))
        << "same components, other type";
    EXPECT_FALSE((Quaternion{1.0f, 2.0f, 3.0f, 4.0f}).Equals(rt::BoxValue(Vector4{1.0f, 2.0f, 3.0f, 4.0f})));
    EXPECT_FALSE(Color::Red().Equals(nullptr));
    // The three-argument colour has alpha 1, otherwise it would not match Red exactly.
    EXPECT_TRUE(Color::Red().Equals(rt::BoxValue(Color{1.0f, 0.0f, 0.0f})));
    EXPECT_TRUE(Quaternion::Identity().Equals(rt::BoxValue(Quaternion{0.0f, 0.0f, 0.0f, 1.0f})));
}

TEST_F(MathTypes, HashesCombineBitPatternsWithArithmeticShifts)
{
    // 1.0f is 0x3F800000, 2.0f 0x40000000, -1.0f 0xBF800000.
    struct Case
    {
        const char* name;
        int32_t hash, expected;
    };
    // Later components are shifted before the xor: y left by 2, z right by 2, w right by 1. In (1,
    // 2) the bits of 2.0f, 0x40000000, leave the 32-bit word when shifted left by 2, so only the
    // hash of x remains. The right shifts copy the sign bit: 0xBF800000 >> 2 is 0xEFE00000, where
    // a logical shift would give 0x2FE00000.
    const Case cases[] = {
        {"Vector2 (1, 2)", (Vector2{1.0f, 2.0f}).GetHashCode(), 0x3F800000 ^ 0x00000000},
        {"Vector3 (0, 0, -1): h2 >> 2 keeps the sign", (Vector3{0.0f, 0.0f, -1.0f}).GetHashCode(),
         static_cast<int32_t>(0xEFE00000u)},
        {"Vector4 (0, 0, 0, -1): h3 >> 1", (Vector4{0.0f, 0.0f, 0.0f, -1.0f}).GetHashCode(),
         static_cast<int32_t>(0xDFC00000u)},
        {"Vector4 (0, 1, 0, 0): h1 << 2", (Vector4{0.0f, 1.0f, 0.0f, 0.0f}).GetHashCode(),
         static_cast<int32_t>(0xFE000000u)},
        {"Color hashes as its Vector4", Color::Gray().GetHashCode(),
         (Vector4{0.5f, 0.5f, 0.5f, 1.0f}).GetHashCode()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, c.expected) << c.name;
}

TEST_F(MathTypes, Color32TruncatesClampedChannels)
{
    struct Case
    {
        float channel;
        uint8_t expected;
    };
    // A channel is clamped to [0, 1], multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and
    // then 127, 0.999 gives 254.7 and then 254. NaN ends up as 0.
    const Case cases[] = {{1.0f, 255}, {0.5f, 127}, {-0.2f, 0}, {2.0f, 255}, {0.999f, 254},
                          {kNaN, 0},   {0.0f, 0},   {-0.0f, 0}, {1.0001f, 255}};
    for (const Case& c : cases)
    {
        const Color32 packed = Color32::op_Implicit(Color{c.channel, c.channel, c.channel, c.channel});
        EXPECT_EQ(packed.r, c.expected) << c.channel;
        EXPECT_EQ(packed.a, c.expected) << c.channel;
    }
    // Four different channels, so a swapped order shows; the loop above uses one value for all of
    // them and cannot detect that.
    const Color32 mixed = Color32::op_Implicit(Color{1.0f, 0.5f, -0.2f, 2.0f});
    EXPECT_EQ((std::array<int, 4>{mixed.r, mixed.g, mixed.b, mixed.a}), (std::array<int, 4>{255, 127, 0, 255}));

    // The way back divides by 255, so 255 returns exactly 1. It does not undo the cut: 0.5 packs
    // to 127, which reads back as 127 / 255, slightly below 0.5.
    const Color back = Color32::op_ImplicitToColor(Color32{255, 0, 51, 128});
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.g, 0.0f);
    EXPECT_EQ(back.b, 51.0f / 255.0f);
    EXPECT_EQ(back.a, 128.0f / 255.0f);
}

TEST_F(MathTypes, RoundingAndIntegerConversions)
{
    struct Case
    {
        float value;
        int32_t round, ceil, floor;
    };
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. NaN and
    // values beyond the int range, such as 3e9 against a maximum of 2147483647, all give the
    // smallest int whatever their sign.
    const Case cases[] = {
        {2.5f, 2, 3, 2},        {-3.5f, -4, -3, -4},      {3.5f, 4, 4, 3},   {-2.5f, -2, -2, -3},
        {0.5f, 0, 1, 0},        {-0.5f, 0, 0, -1},        {1.49f, 1, 2, 1},  {2.51f, 3, 3, 2},
        {kNaN, kMin, kMin, kMin}, {3e9f, kMin, kMin, kMin}, {-3e9f, kMin, kMin, kMin},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Mathf::RoundToInt32(c.value), c.round) << c.value;
        EXPECT_EQ(Mathf::CeilToInt32(c.value), c.ceil) << c.value;
        EXPECT_EQ(Mathf::FloorToInt32(c.value), c.floor) << c.value;
    }
    EXPECT_EQ(Mathf::RoundHalfEven(-2.5f), -2.0f);
    // This is 2^24 - 1, the largest odd integer a float holds. Adding 0.5 before a floor would
    // round up to 16777216, so the method must not work that way.
    EXPECT_EQ(Mathf::RoundHalfEven(16777215.0f), 16777215.0f);
}

TEST_F(MathTypes, ScalarEdgeCases)
{
    // The result lies in [0, 360) for negative input too; a plain remainder would keep the sign
    // and give -1.
    EXPECT_EQ(Mathf::Wrap(-1.0f, 360.0f), 359.0f);
    // 10 - 350 is -340, which wraps to 20. The reverse, 340, is above 180 and is folded to -20, so
    // the sign gives the direction of the shorter turn.
    EXPECT_EQ(Mathf::AngleDifference(350.0f, 10.0f), 20.0f);
    EXPECT_EQ(Mathf::AngleDifference(10.0f, 350.0f), -20.0f);
    EXPECT_EQ(Mathf::AngleDifference(0.0f, 180.0f), 180.0f) << "exactly 180 is not folded";

    struct Near
    {
        float a, b;
        bool expected;
    };
    // The tolerance is the larger of 1e-6 times the greater magnitude and 8 times the smallest
    // normal float. Near zero the second part decides; for the -1000 pair the gap of about 0.0009
    // stays below 0.001.
    const Near near[] = {
        {0.0f, 1e-38f, true},      // below 8 * 1.17549435e-38
        {0.0f, 1e-37f, false},     // above it
        {1.0f, 1.000001f, true},   // 9.5e-7 below 1e-6 * 1.000001
        {1.0f, 1.00001f, false},
        {-1000.0f, -1000.0009f, true},
    };
    for (const Near& c : near)
        EXPECT_EQ(Mathf::NearlyEqual(c.a, c.b), c.expected) << c.a << " ~ " << c.b;
    // The bit pattern is the smallest normal float, about 1.175e-38, and not the smallest
    // denormal.
    EXPECT_EQ(std::bit_cast<uint32_t>(Mathf::get_Epsilon()), 0x00800000u) << "denormals are flushed";

    EXPECT_EQ(Mathf::Min(kNaN, 2.0f), 2.0f) << "a NaN first argument yields the second";
    // A comparison with NaN is false and the second argument is then taken, so the result depends
    // on the argument order.
    EXPECT_TRUE(std::isnan(Mathf::Min(2.0f, kNaN)));
    EXPECT_EQ(Mathf::Max(kNaN, 2.0f), 2.0f);
    // The smallest int has no positive counterpart in 32 bits, so it comes back unchanged and
    // negative, without raising.
    EXPECT_EQ(Mathf::Abs(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Mathf::Abs(-7), 7);
    // Zero counts as positive, and -0.0 compares equal to zero, so the sign is never 0.
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-1e-30f), -1.0f);
    // The lower limit is tested first: 0 is below 5 and gives 5, while 9 is not below 5 but is
    // above 1 and gives 1.
    EXPECT_EQ(Mathf::Clamp(0.0f, 5.0f, 1.0f), 5.0f) << "min above max: small values give min";
    EXPECT_EQ(Mathf::Clamp(9.0f, 5.0f, 1.0f), 1.0f) << "and large ones max";
    // NaN is neither below 0 nor above 1, so it passes through the clamp unchanged.
    EXPECT_TRUE(std::isnan(Mathf::ClampUnit(kNaN)));
    EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, 7.0f), 4.0f);

    // Trigonometry runs in double on the float argument, then rounds once.
    EXPECT_TRUE(SameBits(Mathf::Sin(1.0f), static_cast<float>(std::sin(1.0))));
    // The expected value widens the floats 1.1f and 7.3f. The double literals 1.1 and 7.3 are
    // slightly different numbers and could round to another result.
    EXPECT_TRUE(SameBits(Mathf::Pow(1.1f, 7.3f), static_cast<float>(std::pow(static_cast<double>(1.1f), 
                                                                              static_cast<double>(7.3f)))));
}

TEST_F(MathTypes, MinAndMaxOverArrays)
{
    rt::Array<float>* values = rt::NewArray<float>(4);
    // The minimum occurs twice and is neither first nor last, so the scan has to go through the
    // whole array.
    const float items[] = {3.0f, -1.0f, 7.0f, -1.0f};
    for (int i = 0; i < 4; ++i)
        (*values)[i] = items[i];
    EXPECT_EQ(Mathf::Min(values), -1.0f);
    EXPECT_EQ(Mathf::Max(values), 7.0f);
    // An empty array yields 0 and does not raise, unlike the null array below.
    EXPECT_EQ(Mathf::Min(rt::NewArray<float>(0)), 0.0f);
    EXPECT_EQ(Mathf::Max(rt::NewArray<float>(0)), 0.0f);
    for (bool max : {false, true})
    {
        try
        {
            max ? Mathf::Max(nullptr) : Mathf::Min(nullptr);
            // FAIL leaves the test at once, so a missing exception in the Min round also skips the
            // Max round.
            FAIL() << "a null array raises";
        }
        catch (const rt::ManagedThrow& thrown)
        {
            EXPECT_NE(thrown.as<sys::NullReferenceException>(), nullptr);
        }
    }
}

TEST_F(MathTypes, CriticalDampSmoothsClampsAndStopsAtTheTarget)
{
    // One ordinary step, worked by hand: omega 2, x 0.2, factor 1 / 1.22108.
    float velocity = 0.0f;
    // The offset from the target is -10, and the intermediate term is (0 + 2 * -10) * 0.1 = -2.
    // The new value is 10 - 12 / 1.22108, about 0.17263, and the new velocity 2 * 2 / 1.22108,
    // about 3.27579. The velocity is passed by reference and carries the state from one step to
    // the next.
    const float step = Mathf::CriticalDamp(0.0f, 10.0f, velocity, 1.0f, std::numeric_limits<float>::infinity(), 0.1f);
    EXPECT_NEAR(step, 0.172636f, 1e-5f);
    EXPECT_NEAR(velocity, 3.275794f, 1e-5f);

    // smoothTime 0 behaves as 1e-4, bit for bit.
    float v0 = 1.5f, v1 = 1.5f;
    // The velocity is updated in place, so each call needs its own copy with the same start. The
    // tiny time step keeps x at 20000 * 0.00001 = 0.2, so the value does not land on the target,
    // where both calls would agree for any smoothing time.
    const float fromZero = Mathf::CriticalDamp(2.0f, 3.0f, v0, 0.0f, 100.0f, 0.00001f);
    const float fromFloor = Mathf::CriticalDamp(2.0f, 3.0f, v1, 1e-4f, 100.0f, 0.00001f);
    EXPECT_TRUE(SameBits(fromZero, fromFloor));
    EXPECT_TRUE(SameBits(v0, v1));

    // No speed allowed and at rest: stays put.
    for (float target : {10.0f, -10.0f})
    {
        // The distance covered is limited to maximum speed times smoothing time, here 0. Targets
        // on both sides make sure that the overshoot check does not snap to either of them.
        float still = 0.0f;
        EXPECT_EQ(Mathf::CriticalDamp(4.0f, target, still, 0.3f, 0.0f, 0.02f), 4.0f) << target;
    }

    // A step that would pass the target lands on it exactly with zero velocity.
    float fast = 500.0f;
    // With the value 0.1 short of the target, the intermediate term is (500 - 20 * 0.1) * 0.1 =
    // 49.8, which carries the result far past 10. Clearing the velocity as well stops the next
    // step from moving off the target again.
    EXPECT_EQ(Mathf::CriticalDamp(9.9f, 10.0f, fast, 0.1f, std::numeric_limits<float>::infinity(), 0.1f), 10.0f);
    EXPECT_EQ(fast, 0.0f);
}

// A registered native is a plain function pointer and cannot capture anything, so the test hands
// it the delta through this static.
float s_FrameDelta = 0.0f;
float FrameDelta() { return s_FrameDelta; }

TEST_F(MathTypes, ShortDampFormsUseTheFrameDeltaAndAnglesTakeTheShortWay)
{
    // The short forms fetch their time step through this internal call, so it has to be registered
    // before they run.
    RegisterInternalCall(application_calls::DeltaTime, &FrameDelta);
    s_FrameDelta = 0.05f;
    float shortVelocity = 0.0f, fullVelocity = 0.0f;
    const float viaFrame = Mathf::CriticalDamp(1.0f, 2.0f, shortVelocity, 0.25f);
    // The long form spells out what the short one fills in: no speed limit and the frame delta of
    // 0.05.
    const float explicitly =
        Mathf::CriticalDamp(1.0f, 2.0f, fullVelocity, 0.25f, std::numeric_limits<float>::infinity(), 0.05f);
    EXPECT_TRUE(SameBits(viaFrame, explicitly));
    EXPECT_TRUE(SameBits(shortVelocity, fullVelocity));

    // From 350 toward 10 the angle rises past 360 instead of falling toward 10.
    float angular = 0.0f;
    const float angle = Mathf::CriticalDampAngle(350.0f, 10.0f, angular, 0.25f);
    EXPECT_GT(angle, 350.0f);
    EXPECT_GT(angular, 0.0f);
    float direct = 0.0f;
    // The target is first moved to 350 + 20 = 370, the nearest angle equivalent to 10, and then
    // damped as an ordinary number. The result is not wrapped back below 360.
    EXPECT_TRUE(SameBits(angle, Mathf::CriticalDamp(350.0f, 370.0f, direct, 0.25f, std::numeric_limits<float>::infinity(), 0.05f)));
}

TEST_F(MathTypes, VectorOperations)
{
    struct NormalizeCase
    {
        Vector3 in, expected;
    };
    // A vector no longer than 1e-5 becomes zero, since dividing by so small a length would give a
    // meaningless direction. The last case has length 5 and yields -3/5 and 4/5.
    const NormalizeCase normalize[] = {
        {{1e-6f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},   // not above 1e-5
        {{2e-5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, -3.0f, 4.0f}, {0.0f, -0.6f, 0.8f}},
    };
    for (const NormalizeCase& c : normalize)
    {
        const Vector3 n = Vector3::Normalize(c.in);
        EXPECT_TRUE(n.Equals(rt::BoxValue(c.expected))) << c.in.x << "," << c.in.y << "," << c.in.z;
        // The in-place form must agree exactly with the static one; it works on a copy because the
        // case is const.
        Vector3 self = c.in;
        self.NormalizeSelf();
        EXPECT_TRUE(self.Equals(rt::BoxValue(n)));
    }

    const Vector3 target{1.0f, 2.0f, 3.0f};
    // The remaining distance of 0.1 is less than the step of 5, so the target itself is returned,
    // free of rounding error from adding a scaled direction.
    EXPECT_TRUE(Vector3::StepTowards(Vector3{0.9f, 2.0f, 3.0f}, target, 5.0f).Equals(rt::BoxValue(target)));
    // At distance 0 there is no direction to divide out, so this has to end before the division;
    // otherwise the result would be NaN.
    EXPECT_TRUE(Vector3::StepTowards(target, target, 0.0f).Equals(rt::BoxValue(target))) << "already there";
    const Vector3 partial = Vector3::StepTowards(Vector3::Zero(), Vector3{0.0f, 0.0f, 10.0f}, 2.5f);
    EXPECT_TRUE(partial.Equals(rt::BoxValue(Vector3{0.0f, 0.0f, 2.5f})));

    // The order matters: y cross x would point the other way.
    EXPECT_TRUE(Vector3::Cross(Vector3::UnitX(), Vector3::PlusY()).Equals(rt::BoxValue(Vector3::UnitZ())));
    // 4 - 10 + 18 = 12.
    EXPECT_EQ(Vector3::Dot(Vector3{1.0f, 2.0f, 3.0f}, Vector3{4.0f, -5.0f, 6.0f}), 12.0f);
    EXPECT_EQ(Vector3::Distance(Vector3::Zero(), Vector3{0.0f, 3.0f, 4.0f}), 5.0f);
    // A factor of -2 is clamped to 0, so the result is the start and not a point beyond it.
    EXPECT_TRUE(Vector3::Lerp(Vector3::Zero(), Vector3::One(), -2.0f).Equals(rt::BoxValue(Vector3::Zero())));
    EXPECT_TRUE(Vector2::Lerp(Vector2::Zero(), Vector2{4.0f, 8.0f}, 0.25f).Equals(rt::BoxValue(Vector2{1.0f, 2.0f})));
    // The NaN is in the first operand, so x takes the second value, 2. With the operands swapped,
    // x would be NaN.
    const Vector3 low = Vector3::Min(Vector3{kNaN, 5.0f, -1.0f}, Vector3{2.0f, 3.0f, 0.0f});
    EXPECT_TRUE(low.Equals(rt::BoxValue(Vector3{2.0f, 3.0f, -1.0f}))) << "Mathf.Min per component";
    // Widening conversions fill the added components with zero.
    EXPECT_TRUE(Vector2::op_ImplicitToVector3(Vector2{1.0f, 2.0f}).Equals(rt::BoxValue(Vector3{1.0f, 2.0f, 0.0f})));
    EXPECT_TRUE(Vector4::op_ImplicitFromVector2(Vector2{1.0f, 2.0f}).Equals(rt::BoxValue(Vector4{1.0f, 2.0f, 0.0f, 0.0f})));
    // Black and White both have alpha 1, so the halfway colour keeps alpha 1 and equals Gray.
    const Color lerped = Color::Lerp(Color::Black(), Color::White(), 0.5f);
    EXPECT_TRUE(lerped.Equals(rt::BoxValue(Color::Gray())));
    EXPECT_TRUE((Color::Gray() * 2.0f).Equals(rt::BoxValue(Color{1.0f, 1.0f, 1.0f, 2.0f}))) << "alpha scales too";
}

TEST_F(MathTypes, QuaternionProductsAndRotation)
{
    // As unit quaternions these are half turns about x, y and z. Their products fix the
    // multiplication order, since swapping the operands flips the sign.
    const Quaternion i{1.0f, 0.0f, 0.0f, 0.0f}, j{0.0f, 1.0f, 0.0f, 0.0f}, k{0.0f, 0.0f, 1.0f, 0.0f};
    EXPECT_TRUE((i * j).Equals(rt::BoxValue(k))) << "ij = k";
    EXPECT_TRUE((j * i).Equals(rt::BoxValue(Quaternion{0.0f, 0.0f, -1.0f, 0.0f}))) << "ji = -k";
    EXPECT_TRUE((Quaternion::Identity() * k).Equals(rt::BoxValue(k)));

    // Half a turn about z: exact in the matrix form.
    EXPECT_TRUE((k * Vector3{1.0f, 2.0f, 3.0f}).Equals(rt::BoxValue(Vector3{-1.0f, -2.0f, 3.0f})));
    // The square root is rounded to float, so this quarter turn is not exact. That is why the
    // result is compared with the tolerant == and not with Equals.
    const float s = std::sqrt(0.5f);
    const Vector3 quarter = Quaternion{0.0f, 0.0f, s, s} * Vector3::UnitX();
    EXPECT_TRUE(quarter == Vector3::PlusY());
}

Vector3 EulerOf(Quaternion* q) { return {q->x, q->y, q->z}; }
// The 9 in w marks the value as coming from this function; no conversion of angles would produce
// it.
Quaternion FromEuler(Vector3* e) { return {e->x, e->y, e->z, 9.0f}; }
Quaternion InverseOf(Quaternion* q) { return {-q->x, -q->y, -q->z, q->w}; }
// Takes x from the first rotation, y from the second and puts t in z, so each argument shows up in
// its own component.
Quaternion SlerpOf(Quaternion* a, Quaternion* b, float t) { return {a->x, b->y, t, 0.0f}; }
float Gamma(float v) { return v * v; }

TEST_F(MathTypes, InternalCallWrappersPassCopiesByPointer)
{
    RegisterInternalCall(math_types_calls::ToEulerRad, &EulerOf);
    RegisterInternalCall(math_types_calls::FromEulerRad, &FromEuler);
    RegisterInternalCall(math_types_calls::QuaternionInverse, &InverseOf);
    RegisterInternalCall(math_types_calls::QuaternionSlerp, &SlerpOf);
    RegisterInternalCall(mathf_calls::GammaToLinearSpace, &Gamma);

    // Radians out of the engine, times 57.29578 (bits 0x42652EE1).
    const Vector3 degrees = (Quaternion{1.0f, 2.0f, -0.5f, 0.0f}).get_ToEulerDegrees();
    // The factor is built from its bits so that the expected products use the same float as the
    // wrapper; Equals would reject a difference in the last digit.
    const float toDegrees = std::bit_cast<float>(0x42652EE1u);
    EXPECT_TRUE(degrees.Equals(rt::BoxValue(Vector3{toDegrees, 2.0f * toDegrees, -0.5f * toDegrees})));
    // Degrees times 0.017453292 (bits 0x3C8EFA35) into the engine.
    const float toRadians = std::bit_cast<float>(0x3C8EFA35u);
    const Quaternion fromDegrees = Quaternion::FromEulerDegrees(90.0f, 180.0f, -45.0f);
    EXPECT_TRUE(fromDegrees.Equals(rt::BoxValue(Quaternion{90.0f * toRadians, 180.0f * toRadians, -45.0f * toRadians, 9.0f})));

    // The natives take non-const pointers, so a const rotation can only reach them as a copy made
    // by the wrapper.
    const Quaternion q{0.1f, 0.2f, 0.3f, 0.9f};
    EXPECT_TRUE(Quaternion::Inverse(q).Equals(rt::BoxValue(Quaternion{-0.1f, -0.2f, -0.3f, 0.9f})));
    // x = 0.1 comes from q, y = 6 from the second rotation and z = 0.75 is t, passed through
    // unchanged.
    EXPECT_TRUE(Quaternion::Slerp(q, Quaternion{5.0f, 6.0f, 7.0f, 8.0f}, 0.75f).Equals(rt::BoxValue(Quaternion{0.1f, 6.0f, 0.75f, 0.0f})));
    EXPECT_EQ(Mathf::GammaToLinearSpace(0.5f), 0.25f);

}

TEST_F(MathTypes, ToStringFormatsComponentsInFieldOrder)
{
    struct Case
    {
        std::string text, expected;
    };
    // Vectors and quaternions default to one decimal, colours to three, and the byte colour prints
    // plain integers. An explicit format such as F2 replaces the default for each component.
    const Case cases[] = {
        {Text((Vector2{1.0f, -2.5f}).ToString()), "(1.0, -2.5)"},
        {Text((Vector3{1.0f, 2.5f, -3.0f}).ToString()), "(1.0, 2.5, -3.0)"},
        {Text((Vector3{1.0f, 2.5f, -3.0f}).ToString(rt::NewStringUtf8("F2"))), "(1.00, 2.50, -3.00)"},
        {Text((Vector4{0.0f, 1.0f, 2.0f, 3.0f}).ToString()), "(0.0, 1.0, 2.0, 3.0)"},
        {Text(Quaternion::Identity().ToString()), "(0.0, 0.0, 0.0, 1.0)"},
        {Text(Color::Red().ToString()), "rgba(1.000, 0.000, 0.000, 1.000)"},
        {Text((Color32{255, 127, 0, 255}).ToString()), "rgba(255, 127, 0, 255)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST_F(MathTypes, ScriptsReachFieldsAndOperatorsByName)
{
    // The asserts on each lookup stop the test early, because the later calls use what the earlier
    // ones return.
    ScriptClass vector2 = ScriptApi::ClassByAssemblyName("OlvexEngine.dll", "OlvexEngine", "Vector2");
    ASSERT_NE(vector2, nullptr);
    ScriptField y = ScriptApi::FieldByName(vector2, "y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(ScriptApi::FieldOffset(y), 16 + 4) << "boxed layout: header, then x, then y";

    // The 2 is the parameter count, which is part of the lookup along with the name.
    ScriptMethod equality = ScriptApi::FindMethod(vector2, "op_Equality", 2);
    ASSERT_FALSE(equality.IsNull());
    // The same two distances as in the threshold test, one below the border and one on it, so the
    // call by name must agree with the C++ operator.
    for (float dy : {9.9e-6f, 1e-5f})
    {
        // The argument list refers to these structs by address, so they have to live until the
        // invocation returns.
        Vector2 a{0.0f, 0.0f}, b{0.0f, dy};
        ScriptArgumentList args;
        args.AddStructReference(&a);
        args.AddStructReference(&b);
        ScriptException* exception = nullptr;
        // The operator is static, so there is no instance to pass. Its bool comes back as a boxed
        // object and must be unboxed, which makes sense only once the exception is known to be
        // null.
        rt::Object* result = ScriptApi::InvokeMethod(equality, nullptr, &args, &exception, 0);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(rt::Unbox<bool>(result), dy < 1e-5f) << dy;
    }
}
} // namespace
