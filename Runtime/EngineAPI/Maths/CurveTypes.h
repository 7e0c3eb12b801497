#pragma once
// The managed curve and gradient types: OlvexEngine.Keyframe and AnimationCurve, GradientColorKey,
// GradientAlphaKey and Gradient.
//
// AnimationCurve and Gradient own one engine value (Services/Math) behind their first
// field: the constructor's internal call Init makes it, the finalizer's Cleanup frees it, and the
// field serializer (Runtime/Scripting/ManagedFieldSerialization.h) reads and writes it in place.
// Keyframe crosses to the engine as four floats in the engine key's order.
// Natives: RegisterMathInternalCalls (EngineApiInternalCalls.h). Failures: Evaluate on a curve
// without its engine curve raises NullReferenceException "GetRef"; a missing native raises
// MissingMethodException. Threads: the main thread; finalizers where the runtime runs them.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Object.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Services/Math/AnimationCurve.h"
#include "Services/Math/Gradient.h"

#include <cstddef>
#include <cstdint>

namespace OlvexEngine
{
struct Keyframe
{
    OLX_VALUE_TYPE(Keyframe)
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;

    void ctor(float time, float value, float inTangent, float outTangent)
    {
        m_Time = time;
        m_Value = value;
        m_InTangent = inTangent;
        m_OutTangent = outTangent;
    }
    OLVEX_FIELD_ACCESSORS(time, m_Time)
    OLVEX_FIELD_ACCESSORS(value, m_Value)
    OLVEX_FIELD_ACCESSORS(inTangent, m_InTangent)
    OLVEX_FIELD_ACCESSORS(outTangent, m_OutTangent)
};
static_assert(sizeof(Keyframe) == 16 && offsetof(Keyframe, m_OutTangent) == 12);

class AnimationCurve : public rt::Object
{
    OLX_CLASS(AnimationCurve, rt::Object)
public:
    void* nativePtr;

    ::AnimationCurve* Native() const { return static_cast<::AnimationCurve*>(nativePtr); }
    // Init(null): a curve without keys.
    void ctor();
    // The keys in time order (the array is copied, then sorted).
    void ctor(rt::Ref<rt::Array<Keyframe>> keys);
    void Init(rt::Ref<rt::Array<Keyframe>> keys);
    void Cleanup();
    // 0 without keys; outside the keys the curve's wrap modes apply.
    float Evaluate(float time);
    // The number of keys.
    int32_t get_length();
    void Finalize() override;
};

struct GradientColorKey
{
    OLX_VALUE_TYPE(GradientColorKey)
    Color color;
    float time;

    void ctor(Color col, float t)
    {
        color = col;
        time = t;
    }
};
static_assert(sizeof(GradientColorKey) == 20);

struct GradientAlphaKey
{
    OLX_VALUE_TYPE(GradientAlphaKey)
    float alpha;
    float time;

    void ctor(float a, float t)
    {
        alpha = a;
        time = t;
    }
};
static_assert(sizeof(GradientAlphaKey) == 8);

class Gradient : public rt::Object
{
    OLX_CLASS(Gradient, rt::Object)
public:
    void* nativePtr;

    ::Gradient* Native() const { return static_cast<::Gradient*>(nativePtr); }
    // Init: the engine's default gradient (white, opaque, keys at both ends).
    void ctor() { Init(); }
    void Init();
    void Cleanup();
    void Finalize() override;
};
} // namespace OlvexEngine
