#pragma once
// Keyframed cubic Hermite curves: AnimationCurve (float), Vector3Curve, QuaternionCurve.
//
// Keys are sorted by time. Evaluation goes through a one-segment cache holding the
// cubic of the last segment used, so it writes the curve: one curve must not be
// evaluated from two threads at once. Otherwise curves are plain values.
// Wrap modes before and after the keys: 0 ping-pong, 1 repeat, 2 clamp; any other
// code behaves as repeat (through the uncached path). Only the float curve wraps;
// the vector and quaternion curves clamp.

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "Services/Containers/DynamicArray.h"

#include "Services/Math/Quaternion.h"
#include "Services/Math/Vector.h"

enum CurveWrapMode
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

// The all-zero value (a default Quaternionf is the identity, not zero).
template <class T>
constexpr T CurveZeroValue()
{
    if constexpr (std::is_same_v<T, Quaternionf>)
        return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    else
        return T{};
}

template <class T>
struct KeyframeTpl
{
    float time = 0.0f;
    T value = CurveZeroValue<T>();
    T inSlope = CurveZeroValue<T>();
    T outSlope = CurveZeroValue<T>();

    KeyframeTpl() = default;
    // Both slopes zero.
    KeyframeTpl(float time_, const T& value_) : time(time_), value(value_) {}

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time", 0);
        transfer.Transfer(value, "value", 0);
        transfer.Transfer(inSlope, "inSlope", 0);
        transfer.Transfer(outSlope, "outSlope", 0);
    }
};

template <class T>
class AnimationCurveTpl;

// One cached segment: for time <= t < timeEnd the value is ((a·u + b)·u + c)·u + d, u = t − time.
template <class T>
struct CurveEvaluationCache
{
    int index = 0;
    float time = std::numeric_limits<float>::infinity();
    float timeEnd = 0.0f;
    T a = CurveZeroValue<T>(), b = CurveZeroValue<T>(), c = CurveZeroValue<T>(), d = CurveZeroValue<T>();

    // Every later evaluation misses; timeEnd is left as it was.
    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
    }
    // Resets both caches of a curve whose keys were replaced from outside.
    static void Reset(AnimationCurveTpl<T>& curve)
    {
        curve.m_Cache.Invalidate();
        curve.m_ClampCache.Invalidate();
    }
};

template <class T>
using KeyframeArray = dynamic_array<KeyframeTpl<T>>;

template <class T>
class AnimationCurveTpl
{
public:
    using Keyframe = KeyframeTpl<T>;
    using Cache = CurveEvaluationCache<T>;

    Cache m_Cache;
    Cache m_ClampCache;
    KeyframeArray<T> m_Curve;
    int m_PreInfinity = kCurveWrapClamp;
    int m_PostInfinity = kCurveWrapClamp;

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Keyframe& GetKey(int i) const { return m_Curve[i]; }

    // Cached evaluation with the wrap modes (float curve only).
    T SampleAt(float t);
    // Holds the first and last values outside the keys.
    T EvaluateClamp(float t);
    // (first key time, last key time); (+inf, -inf) without keys.
    std::pair<float, float> GetRange() const;
    // Inserts in time order and returns the index; -1 (nothing changed) when a key has that time.
    int AddKey(const Keyframe& key);
    // Erases [begin, end), pointers into m_Curve.
    void RemoveKeys(Keyframe* begin, Keyframe* end);
    // Times multiplied by s, slopes divided by s.
    void ScaleTime(float s);

    // Steps of the evaluations; WrapTime and EvaluateWithoutCache exist for the float curve only.
    float WrapTime(float t) const;
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float offset) const;
    T EvaluateWithoutCache(float t) const;

    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Curve, "m_Curve", kMathFieldMetaFlags);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kMathFieldMetaFlags);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kMathFieldMetaFlags);
        if (transfer.IsReading())
            Cache::Reset(*this);  // a stale segment index must not outlive the keys it pointed into
    }
};

using Keyframe = KeyframeTpl<float>;
using AnimationCurve = AnimationCurveTpl<float>;
using Vector3Curve = AnimationCurveTpl<Vector3f>;
using QuaternionCurve = AnimationCurveTpl<Quaternionf>;

// The wrap-mode evaluation is defined for the float curve alone.
template <>
float AnimationCurveTpl<float>::SampleAt(float t);
template <>
float AnimationCurveTpl<float>::WrapTime(float t) const;
template <>
float AnimationCurveTpl<float>::EvaluateWithoutCache(float t) const;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
