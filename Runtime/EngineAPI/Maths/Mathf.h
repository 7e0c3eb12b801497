#pragma once
// OlvexEngine.Mathf and OlvexEngine.MathfLimits: the scalar mathematics of the managed API.
//
// Single-precision arithmetic in the order written (the build forbids contraction), except where
// a member says otherwise: trigonometry, powers, logarithms and RoundHalfEven compute in double
// precision on the float argument and round back. Nothing here fails on its own: divisions by
// zero give infinities or NaN; Min/Max over a null array raise NullReferenceException. The
// float-to-int conversions give INT32_MIN for NaN and out-of-range values, as the target
// processors' truncating conversion does. GammaToLinearSpace and the short CriticalDamp forms
// call the engine through internal calls. Threads: the main thread (game code).

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Object.h"

#include <cstdint>

namespace OlvexEngine
{
// The float limits the engine was built with; Mathf's Epsilon derives from them.
class MathfLimits : public rt::Object
{
    OLX_CLASS(MathfLimits, rt::Object)

    static float MinNormal;       // 1.17549435e-38 (bits 0x00800000)
    static float MinDenormal;     // 1.4e-45 (bits 0x00000001)
    static bool FlushesDenormals; // true: denormals read as zero, so Epsilon is MinNormal

    static void cctor();
};

class Mathf : public rt::Object
{
    OLX_CLASS(Mathf, rt::Object)

    // MinNormal when denormals are flushed, else MinDenormal; zero until the static constructor
    // ran, so C++ callers read it through get_Epsilon.
    static float Epsilon;
    static void cctor();
    static float get_Epsilon();

    static float Sin(float f);
    static float Cos(float f);
    static float Asin(float f);
    static float Sqrt(float f);
    static float Abs(float f);
    static int32_t Abs(int32_t value);
    // a < b ? a : b and a > b ? a : b: a NaN first argument yields the second.
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    // 0 for an empty array.
    static float Min(rt::Array<float>* values);
    static float Max(rt::Array<float>* values);
    static float Pow(float f, float p);
    static float Log(float f);
    static float Floor(float f);
    // Halves go to the even neighbour (2.5 -> 2, -2.5 -> -2).
    static float RoundHalfEven(float f);
    static int32_t CeilToInt32(float f);
    static int32_t FloorToInt32(float f);
    static int32_t RoundToInt32(float f);
    // 1 for values >= 0 (-0 included), else -1.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static float Clamp(float value, float min, float max)
    {
        return value < min ? min : (value > max ? max : value);
    }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max)
    {
        return value < min ? min : (value > max ? max : value);
    }
    // NaN stays NaN.
    static float ClampUnit(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * ClampUnit(t); }
    // Relative tolerance 1e-6 of the larger magnitude, never below 8 * Epsilon.
    static bool NearlyEqual(float a, float b);
    static float Wrap(float t, float length);
    // Signed shortest turn from current to target, in (-180, 180].
    static float AngleDifference(float current, float target);
    static float GammaToLinearSpace(float value);

    // Critically damped approach of target; velocity is read and updated.
    static float CriticalDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                              float deltaTime);
    // Unlimited speed over the frame's delta time.
    static float CriticalDamp(float current, float target, float& velocity, float smoothTime);
    static float CriticalDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                                   float deltaTime);
    static float CriticalDampAngle(float current, float target, float& velocity, float smoothTime);
};
} // namespace OlvexEngine
