#include "Runtime/EngineAPI/Maths/Mathf.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Calls/MathfCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

#include <bit>
#include <cmath>
#include <limits>

namespace OlvexEngine
{
namespace
{
OLVEX_MATHF_CALLS(OLVEX_INTERNAL_CALL_SLOT)

// The truncating conversion of the target processors: NaN and values outside the int32 range
// give INT32_MIN instead of undefined behaviour.
int32_t TruncateToInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The first element, replaced by each later one that beats it strictly; 0 when empty.
template <class Beats>
float FirstThenEachStrictly(rt::Array<float>* values, Beats beats)
{
    if (values == nullptr)
        rt::ThrowNullReference();
    const int32_t count = values->Length();
    if (count == 0)
        return 0.0f;
    float result = values->Items()[0];
    for (int32_t i = 1; i < count; ++i)
        if (beats(values->Items()[i], result))
            result = values->Items()[i];
    return result;
}

float FrameDeltaTime()
{
    return Time::get_deltaTime();
}
} // namespace

float MathfLimits::MinNormal;
float MathfLimits::MinDenormal;
bool MathfLimits::FlushesDenormals;
float Mathf::Epsilon;

void MathfLimits::cctor()
{
    MinNormal = std::bit_cast<float>(0x00800000u);
    MinDenormal = std::bit_cast<float>(0x00000001u);
    FlushesDenormals = true;
}

void Mathf::cctor()
{
    rt::EnsureStaticConstructor(rt::ClassOf<MathfLimits>());
    Epsilon = MathfLimits::FlushesDenormals ? MathfLimits::MinNormal : MathfLimits::MinDenormal;
}

float Mathf::get_Epsilon()
{
    rt::EnsureStaticConstructor(rt::ClassOf<Mathf>());
    return Epsilon;
}

float Mathf::Sin(float f)
{
    return static_cast<float>(std::sin(static_cast<double>(f)));
}

float Mathf::Cos(float f)
{
    return static_cast<float>(std::cos(static_cast<double>(f)));
}

float Mathf::Asin(float f)
{
    return static_cast<float>(std::asin(static_cast<double>(f)));
}

float Mathf::Sqrt(float f)
{
    return std::sqrt(f);
}

float Mathf::Abs(float f)
{
    return std::fabs(f);
}

int32_t Mathf::Abs(int32_t value)
{
    // Negated in unsigned arithmetic: the most negative value stays itself.
    return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

float Mathf::Min(rt::Array<float>* values)
{
    return FirstThenEachStrictly(values, [](float candidate, float best) { return candidate < best; });
}

float Mathf::Max(rt::Array<float>* values)
{
    return FirstThenEachStrictly(values, [](float candidate, float best) { return candidate > best; });
}

float Mathf::Pow(float f, float p)
{
    return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
}

float Mathf::Log(float f)
{
    return static_cast<float>(std::log(static_cast<double>(f)));
}

float Mathf::Floor(float f)
{
    return std::floor(f);
}

float Mathf::RoundHalfEven(float f)
{
    // Spelled out rather than left to the process's rounding mode.
    const double value = static_cast<double>(f);
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    return static_cast<float>(rounded);
}

int32_t Mathf::CeilToInt32(float f)
{
    return TruncateToInt32(std::ceil(static_cast<double>(f)));
}

int32_t Mathf::FloorToInt32(float f)
{
    return TruncateToInt32(std::floor(static_cast<double>(f)));
}

int32_t Mathf::RoundToInt32(float f)
{
    return TruncateToInt32(static_cast<double>(RoundHalfEven(f)));
}

bool Mathf::NearlyEqual(float a, float b)
{
    return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), get_Epsilon() * 8.0f);
}

float Mathf::Wrap(float t, float length)
{
    return t - Floor(t / length) * length;
}

float Mathf::AngleDifference(float current, float target)
{
    const float d = Wrap(target - current, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}

float Mathf::GammaToLinearSpace(float value)
{
    return s_GammaToLinearSpace(value);
}

float Mathf::CriticalDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                          float deltaTime)
{
    smoothTime = smoothTime < 1e-4f ? 1e-4f : smoothTime;
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float factor = 1.0f / (((x + 1.0f) + x * (x * 0.48f)) + x * (x * (x * 0.235f)));
    float change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    change = change < -maxChange ? -maxChange : (change > maxChange ? maxChange : change);
    const float goal = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    float output = goal + (change + temp) * factor;
    // The overshoot test compares against the caller's target, not the clamped goal.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        velocity = (output - target) / deltaTime;
    }
    else
    {
        velocity = (velocity - omega * temp) * factor;
    }
    return output;
}

float Mathf::CriticalDamp(float current, float target, float& velocity, float smoothTime)
{
    return CriticalDamp(current, target, velocity, smoothTime, std::numeric_limits<float>::infinity(),
                        FrameDeltaTime());
}

float Mathf::CriticalDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                               float deltaTime)
{
    target = current + AngleDifference(current, target);
    return CriticalDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

float Mathf::CriticalDampAngle(float current, float target, float& velocity, float smoothTime)
{
    return CriticalDampAngle(current, target, velocity, smoothTime, std::numeric_limits<float>::infinity(),
                             FrameDeltaTime());
}
} // namespace OlvexEngine

using OlvexEngine::Mathf;

OLX_REGISTER_NAMED(OlvexEngine::MathfLimits, "MathfLimits", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed().abstract_();
    c.static_field("MinNormal", &OlvexEngine::MathfLimits::MinNormal);
    c.static_field("MinDenormal", &OlvexEngine::MathfLimits::MinDenormal);
    c.static_field("FlushesDenormals", &OlvexEngine::MathfLimits::FlushesDenormals);
    c.cctor(&OlvexEngine::MathfLimits::cctor);
}

OLX_REGISTER_NAMED(OlvexEngine::Mathf, "Mathf", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed().abstract_();
    c.static_field("Epsilon", &Mathf::Epsilon);
    c.cctor(&Mathf::cctor);
    c.method("Sin", &Mathf::Sin).method("Cos", &Mathf::Cos).method("Asin", &Mathf::Asin);
    c.method("Sqrt", &Mathf::Sqrt);
    c.method("Abs", rt::overload<float(float)>(&Mathf::Abs));
    c.method("Abs", rt::overload<int32_t(int32_t)>(&Mathf::Abs));
    c.method("Min", rt::overload<float(float, float)>(&Mathf::Min));
    c.method("Max", rt::overload<float(float, float)>(&Mathf::Max));
    c.method("Min", rt::overload<int32_t(int32_t, int32_t)>(&Mathf::Min));
    c.method("Max", rt::overload<int32_t(int32_t, int32_t)>(&Mathf::Max));
    c.method("Min", rt::overload<float(rt::Array<float>*)>(&Mathf::Min));
    c.method("Max", rt::overload<float(rt::Array<float>*)>(&Mathf::Max));
    c.method("Pow", &Mathf::Pow).method("Log", &Mathf::Log).method("Floor", &Mathf::Floor);
    c.method("RoundHalfEven", &Mathf::RoundHalfEven);
    c.method("CeilToInt32", &Mathf::CeilToInt32);
    c.method("FloorToInt32", &Mathf::FloorToInt32);
    c.method("RoundToInt32", &Mathf::RoundToInt32);
    c.method("Sign", &Mathf::Sign);
    c.method("Clamp", rt::overload<float(float, float, float)>(&Mathf::Clamp));
    c.method("Clamp", rt::overload<int32_t(int32_t, int32_t, int32_t)>(&Mathf::Clamp));
    c.method("ClampUnit", &Mathf::ClampUnit);
    c.method("Lerp", &Mathf::Lerp);
    c.method("NearlyEqual", &Mathf::NearlyEqual);
    c.method("Wrap", &Mathf::Wrap);
    c.method("AngleDifference", &Mathf::AngleDifference);
    c.method("GammaToLinearSpace", &Mathf::GammaToLinearSpace);
    c.method("CriticalDamp", rt::overload<float(float, float, float&, float, float, float)>(&Mathf::CriticalDamp));
    c.method("CriticalDamp", rt::overload<float(float, float, float&, float)>(&Mathf::CriticalDamp));
    c.method("CriticalDampAngle",
             rt::overload<float(float, float, float&, float, float, float)>(&Mathf::CriticalDampAngle));
    c.method("CriticalDampAngle", rt::overload<float(float, float, float&, float)>(&Mathf::CriticalDampAngle));
}
