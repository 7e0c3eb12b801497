// The 33 easing codes and their curves. Single-precision arithmetic in the order written; the
// powers and trigonometry go through Mathf (double inside, rounded back), as the curves were
// measured that way.
#include "Game/Tween/HashTween.h"

#include "Runtime/EngineAPI/Maths/Mathf.h"

using OlvexEngine::Mathf;

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kBounce = 7.5625f;
constexpr float kBack = 1.70158f;
// Larger than kBack because EaseInOutBack scales each half by c / 2. The overshoot still comes to
// about a tenth of the change, as with kBack at full scale.
constexpr float kBackInOut = 2.5949094f;
constexpr float kElasticPeriod = 0.3f;
// A quarter of kElasticPeriod, so ElasticWave(0) is sin(-pi/2) = -1. That value makes the elastic
// curves meet their start, end or midpoint where the exponential factor is 1.
constexpr float kElasticPhase = 0.075f;

float ElasticWave(float u)
{
    return Mathf::Sin((u - kElasticPhase) * kTwoPi / kElasticPeriod);
}
} // namespace

// In all these curves s is the start, e the end and t the progress from 0 to 1, with c the signed
// change, so e may be below s. From 10 to 20 at t = 0.5 this gives 10 * 0.25 + 10 = 12.5. Progress
// is not clamped here, so t above 1 runs past e.
float HashTween::EaseInQuad(float s, float e, float t)
{
    const float c = e - s;
    return c * t * t + s;
}
// The mirror of EaseInQuad: from 10 to 20 at t = 0.5 it gives -10 * 0.5 * -1.5 + 10 = 17.5.
float HashTween::EaseOutQuad(float s, float e, float t)
{
    const float c = e - s;
    return -c * t * (t - 2.0f) + s;
}
// Doubling t gives each half its own unit range. From 10 to 20 at t = 0.75, u is 1.5 and w is 0.5,
// so the result is -5 * (0.5 * -1.5 - 1) + 10 = 18.75.
float HashTween::EaseInOutQuad(float s, float e, float t)
{
    const float c = e - s;
    const float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u + s;
    const float w = u - 1.0f;
    return -c / 2.0f * (w * (w - 2.0f) - 1.0f) + s;
}
float HashTween::EaseInCubic(float s, float e, float t)
{
    const float c = e - s;
    return c * t * t * t + s;
}
// u runs from -1 to 0, so its cube plus 1 rises from 0 to 1.
float HashTween::EaseOutCubic(float s, float e, float t)
{
    const float c = e - s;
    const float u = t - 1.0f;
    return c * (u * u * u + 1.0f) + s;
}
float HashTween::EaseInOutCubic(float s, float e, float t)
{
    const float c = e - s;
    const float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u + s;
    // w runs from -1 to 0 over the second half, taking the bracket from 1 to 2. Both branches
    // therefore give c / 2 at the midpoint.
    const float w = u - 2.0f;
    return c / 2.0f * (w * w * w + 2.0f) + s;
}
float HashTween::EaseInQuart(float s, float e, float t)
{
    const float c = e - s;
    return c * t * t * t * t + s;
}
// An even power loses the sign of u, so u^4 falls from 1 to 0. The negated c and the minus 1 turn
// that into a rise; the cubic and quintic curves do not need this.
float HashTween::EaseOutQuart(float s, float e, float t)
{
    const float c = e - s;
    const float u = t - 1.0f;
    return -c * (u * u * u * u - 1.0f) + s;
}
float HashTween::EaseInOutQuart(float s, float e, float t)
{
    const float c = e - s;
    const float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u + s;
    const float w = u - 2.0f;
    return -c / 2.0f * (w * w * w * w - 2.0f) + s;
}
float HashTween::EaseInQuint(float s, float e, float t)
{
    const float c = e - s;
    return c * t * t * t * t * t + s;
}
float HashTween::EaseOutQuint(float s, float e, float t)
{
    const float c = e - s;
    const float u = t - 1.0f;
    return c * (u * u * u * u * u + 1.0f) + s;
}
float HashTween::EaseInOutQuint(float s, float e, float t)
{
    const float c = e - s;
    const float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u * u + s;
    const float w = u - 2.0f;
    return c / 2.0f * (w * w * w * w * w + 2.0f) + s;
}
float HashTween::EaseInSine(float s, float e, float t)
{
    const float c = e - s;
    return -c * Mathf::Cos(t * kHalfPi) + c + s;
}
float HashTween::EaseOutSine(float s, float e, float t)
{
    const float c = e - s;
    return c * Mathf::Sin(t * kHalfPi) + s;
}
// The cosine goes from 1 to -1, so the bracket goes from 0 to -2 and the product from 0 to c.
float HashTween::EaseInOutSine(float s, float e, float t)
{
    const float c = e - s;
    return -c / 2.0f * (Mathf::Cos(kPi * t) - 1.0f) + s;
}
// The power never reaches zero: at t = 0 it is 2^-10, so a curve from 0 to 1024 starts at 1. At t
// = 1 it is exactly 1.
float HashTween::EaseInExpo(float s, float e, float t)
{
    const float c = e - s;
    return c * Mathf::Pow(2.0f, 10.0f * (t - 1.0f)) + s;
}
// Mirrors EaseInExpo, so here the end is approached but not met: from 0 to 1024 the value at t = 1
// is 1023.
float HashTween::EaseOutExpo(float s, float e, float t)
{
    const float c = e - s;
    return c * (1.0f - Mathf::Pow(2.0f, -10.0f * t)) + s;
}
float HashTween::EaseInOutExpo(float s, float e, float t)
{
    const float c = e - s;
    const float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * Mathf::Pow(2.0f, 10.0f * (u - 1.0f)) + s;
    return c / 2.0f * (2.0f - Mathf::Pow(2.0f, -10.0f * (u - 1.0f))) + s;
}
// Needs t between -1 and 1; beyond that the root is taken of a negative number and the result is
// NaN.
float HashTween::EaseInCirc(float s, float e, float t)
{
    const float c = e - s;
    return -c * (Mathf::Sqrt(1.0f - t * t) - 1.0f) + s;
}
float HashTween::EaseOutCirc(float s, float e, float t)
{
    const float c = e - s;
    const float u = t - 1.0f;
    return c * Mathf::Sqrt(1.0f - u * u) + s;
}
float HashTween::EaseInOutCirc(float s, float e, float t)
{
    const float c = e - s;
    const float u = t * 2.0f;
    if (u < 1.0f)
        return -c / 2.0f * (Mathf::Sqrt(1.0f - u * u) - 1.0f) + s;
    const float w = u - 2.0f;
    return c / 2.0f * (Mathf::Sqrt(1.0f - w * w) + 1.0f) + s;
}
float HashTween::EaseLinear(float s, float e, float t)
{
    return Mathf::Lerp(s, e, t);
}
// Starts at s and ends at e: at t1 = 0 both the sine and t1 are 0, and at t1 = 1 the power is 0
// and the last factor is 1.
float HashTween::EaseSpring(float s, float e, float t)
{
    // Clamping comes first because a t above 1 would raise a negative number to the power 2.2,
    // which is NaN.
    const float t1 = Mathf::ClampUnit(t);
    const float v = (Mathf::Sin(t1 * kPi * (0.2f + 2.5f * t1 * t1 * t1)) * Mathf::Pow(1.0f - t1, 2.2f) + t1) *
                    (1.0f + 1.2f * (1.0f - t1));
    return s + (e - s) * v;
}
// Four parabolic arcs. kBounce is 2.75 squared, so the first arc reaches exactly 1 at t = 1 /
// 2.75. The later arcs dip to 0.75, 0.9375 and 0.984375 and return to 1 at their edges, so the
// constants and boundaries only work as a set.
float HashTween::EaseOutBounce(float s, float e, float t)
{
    const float c = e - s;
    if (t < 1.0f / 2.75f)
        return c * (kBounce * t * t) + s;
    if (t < 2.0f / 2.75f)
    {
        const float u = t - 1.5f / 2.75f;
        return c * (kBounce * u * u + 0.75f) + s;
    }
    // This one boundary was compared in double: a float literal would move it by one ulp.
    if (double(t) < 2.5 / 2.75)
    {
        const float u = t - 2.25f / 2.75f;
        return c * (kBounce * u * u + 0.9375f) + s;
    }
    const float u = t - 2.625f / 2.75f;
    return c * (kBounce * u * u + 0.984375f) + s;
}
// EaseOutBounce played backwards over the range 0 to c and subtracted from c. At t = 0 the inner
// call yields c, which leaves s.
float HashTween::EaseInBounce(float s, float e, float t)
{
    const float c = e - s;
    return c - EaseOutBounce(0.0f, c, 1.0f - t) + s;
}
float HashTween::EaseInOutBounce(float s, float e, float t)
{
    const float c = e - s;
    if (t < 0.5f)
        return (c - EaseOutBounce(0.0f, c, 1.0f - t * 2.0f)) * 0.5f + s;
    return EaseOutBounce(0.0f, c, t * 2.0f - 1.0f) * 0.5f + c * 0.5f + s;
}
// The bracket is negative until t is about 0.63, so the value first moves away from e. From 0 to
// 100 it drops to about -10 near t = 0.42.
float HashTween::EaseInBack(float s, float e, float t)
{
    const float c = e - s;
    return c * t * t * ((kBack + 1.0f) * t - kBack) + s;
}
// Overshoots before settling: from 0 to 100 it peaks at about 110 near t = 0.58.
float HashTween::EaseOutBack(float s, float e, float t)
{
    const float c = e - s;
    const float u = t - 1.0f;
    return c * (u * u * ((kBack + 1.0f) * u + kBack) + 1.0f) + s;
}
float HashTween::EaseInOutBack(float s, float e, float t)
{
    const float c = e - s;
    const float u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * (u * u * ((kBackInOut + 1.0f) * u - kBackInOut)) + s;
    const float w = u - 2.0f;
    return c / 2.0f * (w * w * ((kBackInOut + 1.0f) * w + kBackInOut) + 2.0f) + s;
}
float HashTween::EaseInElastic(float s, float e, float t)
{
    // Exact comparisons pin the ends. At t = 0 the formula would still carry a factor of 2^-10 and
    // land slightly off s.
    if (t == 0.0f)
        return s;
    if (t == 1.0f)
        return e;
    const float c = e - s;
    const float u = t - 1.0f;
    return s - c * Mathf::Pow(2.0f, 10.0f * u) * ElasticWave(u);
}
float HashTween::EaseOutElastic(float s, float e, float t)
{
    if (t == 0.0f)
        return s;
    if (t == 1.0f)
        return e;
    const float c = e - s;
    return c * Mathf::Pow(2.0f, -10.0f * t) * ElasticWave(t) + c + s;
}
float HashTween::EaseInOutElastic(float s, float e, float t)
{
    if (t == 0.0f)
        return s;
    const float twice = t * 2.0f;
    if (twice == 2.0f)
        return e;
    const float c = e - s;
    // u is 0 at the midpoint, where ElasticWave is -1, so both branches give s + c / 2 there.
    const float u = twice - 1.0f;
    if (twice < 1.0f)
        return s - 0.5f * c * Mathf::Pow(2.0f, 10.0f * u) * ElasticWave(u);
    return c + 0.5f * c * Mathf::Pow(2.0f, -10.0f * u) * ElasticWave(u) + s;
}

HashTween::Curve HashTween::CurveOf(int32_t code)
{
    // Indexed by easing code, so the order must follow the EaseCurve values. The assertion below
    // compares only the count and would not notice two swapped entries.
    static constexpr Curve kCurves[] = {
        EaseInQuad,    EaseOutQuad,    EaseInOutQuad,    EaseInCubic,   EaseOutCubic,   EaseInOutCubic,
        EaseInQuart,   EaseOutQuart,   EaseInOutQuart,   EaseInQuint,   EaseOutQuint,   EaseInOutQuint,
        EaseInSine,    EaseOutSine,    EaseInOutSine,    EaseInExpo,    EaseOutExpo,    EaseInOutExpo,
        EaseInCirc,    EaseOutCirc,    EaseInOutCirc,    EaseLinear,    EaseSpring,     EaseInBounce,
        EaseOutBounce, EaseInOutBounce, EaseInBack,      EaseOutBack,   EaseInOutBack,  EaseInElastic,
        EaseOutElastic, EaseInOutElastic,
    };
    static_assert(std::size(kCurves) == size_t(EaseCurve::Jolt), "one curve per code before Jolt");
    // Jolt and any code outside the table yield null, which SelectEasing treats as "no curve".
    if (code < 0 || code >= int32_t(std::size(kCurves)))
        return nullptr;
    return kCurves[code];
}

// For a code without a curve, ease keeps the delegate it already had and that one is returned.
rt::Ref<HashTween::EasingFunction> HashTween::SelectEasing()
{
    if (const Curve curve = CurveOf(easeCode))
        ease = rt::MakeDelegate<float(float, float, float)>(curve);
    return ease;
}

// Adds or takes off one full turn when the direct way is longer than 180 degrees. From 350 to 10
// it computes 350 + 20 * t, ending at 370, the same direction as 10. The result is not wrapped
// into 0 to 360, and a difference of exactly 180 goes the direct way.
float HashTween::ShortestAngleLerp(float start, float end, float t)
{
    const float d = end - start;
    if (d < -180.0f)
        return start + ((360.0f - start) + end) * t;
    if (d > 180.0f)
        return start - ((360.0f - end) + start) * t;
    return start + d * t;
}

// A decaying sine around zero instead of a path from start to end, so it does not fit the Curve
// signature. With amplitude 10 and t = 0.075, a quarter period, it gives about 5.9. The end check
// makes the swing finish at exactly 0, which the formula would miss slightly.
float HashTween::JoltCurve(float amplitude, float t)
{
    if (t == 0.0f || t == 1.0f)
        return 0.0f;
    return amplitude * Mathf::Pow(2.0f, -10.0f * t) * Mathf::Sin(kTwoPi * t / kElasticPeriod);
}
