/*
 * Edits time-sorted keyframe arrays and evaluates them as piecewise cubics. A cached evaluation
 * first tries the segment held in its cache; on a miss it finds the two keys around the time,
 * converts them to polynomial coefficients with the time range they cover, and evaluates those.
 * Wrapped and clamped evaluation keep separate caches, because one time outside the keys can give
 * different values in each. The edits here reset both caches; code that changes keys or wrap modes
 * directly has to do the same, since a cached segment is used without consulting them again.
 */
#include "Services/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Component access so one body serves float, Vector3f and Quaternionf.
constexpr int ComponentCount(float) { return 1; }
constexpr int ComponentCount(const Vector3f&) { return 3; }
constexpr int ComponentCount(const Quaternionf&) { return 4; }
inline float& Component(float& v, int) { return v; }
inline float Component(const float& v, int) { return v; }
inline float& Component(Vector3f& v, int i) { return v[i]; }
inline float Component(const Vector3f& v, int i) { return v[i]; }
inline float& Component(Quaternionf& v, int i) { return v[i]; }
inline float Component(const Quaternionf& v, int i) { return v[i]; }

template <class T>
constexpr int kComponents = ComponentCount(T{});

template <class T>
T EvaluateCubic(const CurveEvaluationCache<T>& cache, float t)
{
    const float u = t - cache.time;
    T result = CurveZeroValue<T>();
    for (int i = 0; i < kComponents<T>; ++i)
        Component(result, i) =
            ((Component(cache.a, i) * u + Component(cache.b, i)) * u + Component(cache.c, i)) * u + Component(cache.d, i);
    return result;
}

// Zero a, b and c leave the constant d over [time, timeEnd). The index is left alone, so the next
// search still starts near the last segment used.
template <class T>
void HoldValue(CurveEvaluationCache<T>& cache, float time, float timeEnd, const T& value)
{
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.a = cache.b = cache.c = CurveZeroValue<T>();
    cache.d = value;
}
}  // namespace

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve[0].time, m_Curve.back().time};
}

template <class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    // Inserting shifts the later keys, which would leave the cached indexes and cubics stale. A
    // refused duplicate resets the caches as well.
    Cache::Reset(*this);
    const Keyframe* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                             [](const Keyframe& k, float time) { return k.time < time; });
    if (found != m_Curve.end() && found->time == key.time)
        return -1;
    const Keyframe copy = key;  // key may live inside the array that is about to grow
    // Taken before the resize, which may move the array and leave found dangling.
    const size_t index = static_cast<size_t>(found - m_Curve.begin());
    const size_t count = m_Curve.size();
    m_Curve.resize_uninitialized(count + 1);
    // Source and target overlap, hence memmove. Inserting time 2 into keys at 0, 1 and 3 gives
    // index 2 and moves one key.
    std::memmove(static_cast<void*>(m_Curve.data() + index + 1), m_Curve.data() + index, (count - index) * sizeof(Keyframe));
    m_Curve[index] = copy;
    return static_cast<int>(index);
}

template <class T>
void AnimationCurveTpl<T>::RemoveKeys(Keyframe* begin, Keyframe* end)
{
    Cache::Reset(*this);
    m_Curve.erase(begin, end);
}

// Dividing the slopes keeps dx * slope, and so the shape: with s = 2, a slope of 3 across a gap of
// 1 becomes 1.5 across 2. Needs a positive s, because the searches depend on ascending times.
template <class T>
void AnimationCurveTpl<T>::ScaleTime(float s)
{
    for (Keyframe& key : m_Curve)
    {
        key.time *= s;
        for (int i = 0; i < kComponents<T>; ++i)
        {
            Component(key.inSlope, i) /= s;
            Component(key.outSlope, i) /= s;
        }
    }
    Cache::Reset(*this);
}

// Needs at least one key. lhs becomes the last key not later than t and rhs the one after it; from
// the last key's time onwards both are the last index.
template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = static_cast<int>(m_Curve.size());
    const int h = cache.index;
    // A hint outside the keys (keys replaced without a reset) is ignored rather than read past the end.
    if (h >= 0 && h < n)
    {
        if (t > m_Curve[h].time)
        {
            // Tries the hinted segment and the next two; with h = 4 they start at keys 4, 5 and 6.
            // Each failed step proves t is not before the next key, so testing the right end is
            // enough.
            for (int i = 0; i < 3; ++i)
                if (h + i + 1 < n && t < m_Curve[h + i + 1].time)
                {
                    lhs = h + i;
                    rhs = std::min(h + i + 1, n - 1);
                    return;
                }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
                if (h - i >= 0 && t >= m_Curve[h - i].time)
                {
                    lhs = h - i;
                    rhs = std::min(h - i + 1, n - 1);
                    return;
                }
        }
    }
    // A time equal to a key's belongs to the segment starting there: keys 0, 1, 3 and t = 1 give
    // idx 2, so lhs 1 and rhs 2.
    const auto upper = std::upper_bound(m_Curve.begin(), m_Curve.end(), t,
                                        [](float time, const Keyframe& k) { return time < k.time; });
    const int idx = static_cast<int>(upper - m_Curve.begin());
    // A time before the first key (rounding in the wrap, NaN) uses the first segment instead of key -1.
    lhs = std::max(idx - 1, 0);
    rhs = std::min(idx, n - 1);
}

// Rewrites the Hermite segment as powers of u. Keys (0, 0) and (2, 4) with zero slopes have dx =
// 2, dy = 4 and k = 0.25, giving a = -1, b = 3, c = d = 0: the value is 2 at u = 1 and 4 at u = 2.
template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float offset) const
{
    const Keyframe& left = m_Curve[lhs];
    const Keyframe& right = m_Curve[rhs];
    cache.time = left.time + offset;
    cache.timeEnd = right.time + offset;
    cache.index = lhs;

    // At the last key's time lhs and rhs are the same key. The floor keeps the divisions finite,
    // and u = 0 yields that key's value; the cached range is then empty, so the next evaluation
    // searches again.
    float dx = right.time - left.time;
    if (dx < 0.0001f)
        dx = 0.0001f;
    const float k = 1.0f / (dx * dx);

    // One infinite slope component holds the whole quaternion, while a vector holds just the
    // component concerned.
    bool holdAll = false;
    if constexpr (std::is_same_v<T, Quaternionf>)
        for (int i = 0; i < 4; ++i)
            holdAll = holdAll || Component(left.outSlope, i) == kInfinity || Component(right.inSlope, i) == kInfinity;

    for (int i = 0; i < kComponents<T>; ++i)
    {
        const float m1 = Component(left.outSlope, i);
        const float m2 = Component(right.inSlope, i);
        const float vL = Component(left.value, i);
        const float dy = Component(right.value, i) - vL;
        float a = k * ((dx * m1 + dx * m2) - dy - dy) / dx;
        float b = k * ((dy + dy) + dy - dx * m1 - dx * m1 - dx * m2);
        float c = m1;
        if (holdAll || m1 == kInfinity || m2 == kInfinity)
            a = b = c = 0.0f;  // stepped segment
        Component(cache.a, i) = a;
        Component(cache.b, i) = b;
        Component(cache.c, i) = c;
        Component(cache.d, i) = vL;
    }
}

// For keys from 1 to 3 and t = 3.5, repeat gives 1.5 and ping-pong 2.5. floor rounds downwards, so
// times before the first key use the same formulas: 0.5 repeats to 2.5.
template <>
float AnimationCurveTpl<float>::WrapTime(float t) const
{
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    const float length = last - first;
    auto repeat = [&] {
        const float d = t - first;
        return first + (d - length * std::floor(d / length));
    };
    auto pingPong = [&] {
        const float d = t - first;
        return first + (length - std::fabs(d - (length + length) * std::floor(d / (length + length)) - length));
    };
    auto wrap = [&](int mode, float end) {
        if (mode == kCurveWrapClamp)
            return end;
        if (mode == kCurveWrapPingPong)
            return pingPong();
        return repeat();
    };
    if (t < first)
        return wrap(m_PreInfinity, first);
    if (t > last)
        return wrap(m_PostInfinity, last);
    return t;
}

// Reads m_Cache for its index hint but does not write it, so the cached segment survives the call.
template <>
float AnimationCurveTpl<float>::EvaluateWithoutCache(float t) const
{
    const int n = static_cast<int>(m_Curve.size());
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return m_Curve[0].value;
    const float w = WrapTime(t);
    int lhs, rhs;
    FindIndexForSampling(m_Cache, w, lhs, rhs);
    const Keyframe& left = m_Curve[lhs];
    const Keyframe& right = m_Curve[rhs];
    if (left.outSlope == kInfinity || right.inSlope == kInfinity)
        return left.value;

    const float dx = right.time - left.time;
    float u = 0.0f, m1 = 0.0f, m2 = 0.0f;
    // With both indexes on the last key dx is 0; u stays 0, h00 is 1 and the left value comes out
    // unchanged.
    if (dx != 0.0f)
    {
        u = (w - left.time) / dx;
        m1 = dx * left.outSlope;
        m2 = dx * right.inSlope;
    }
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u + (u3 - 2.0f * u2);
    const float h11 = u3 - u2;
    const float h01 = 3.0f * u2 - 2.0f * u3;
    return ((m1 * h10 + left.value * h00) + m2 * h11) + right.value * h01;
}

template <>
float AnimationCurveTpl<float>::SampleAt(float t)
{
    const int n = static_cast<int>(m_Curve.size());
    if (n == 1)
        return m_Curve[0].value;
    if (m_Cache.time <= t && t < m_Cache.timeEnd)
        return EvaluateCubic(m_Cache, t);
    if (n == 0)
        return 0.0f;

    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    const float length = last - first;
    int lhs, rhs;
    // The last key's own time already counts as outside here, so under repeat it yields the first
    // key's value.
    if (t >= last)
    {
        if (m_PostInfinity == kCurveWrapRepeat)
        {
            const float d = t - first;
            float w = first + (d - length * std::floor(d / length));
            w = std::max(w, first);
            w = std::min(w, last);
            FindIndexForSampling(m_Cache, w, lhs, rhs);
            // The offset moves the segment into the cycle t lies in: keys 0 and 2 with t = 5 give
            // w = 1 and offset 4, so [0, 2) is cached as [4, 6).
            CalculateCacheData(m_Cache, lhs, rhs, t - w);
        }
        else if (m_PostInfinity == kCurveWrapClamp)
        {
            HoldValue(m_Cache, last, kInfinity, m_Curve[n - 1].value);
        }
        else
        {
            return EvaluateWithoutCache(t);
        }
    }
    else if (t >= first)
    {
        FindIndexForSampling(m_Cache, t, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
    }
    else
    {
        if (m_PreInfinity == kCurveWrapRepeat)
        {
            const float d = t - first;
            const float w = first + (d - length * std::floor(d / length));
            FindIndexForSampling(m_Cache, w, lhs, rhs);
            CalculateCacheData(m_Cache, lhs, rhs, t - w);
        }
        else if (m_PreInfinity == kCurveWrapClamp)
        {
            // Reaches 1000 units back from t so that earlier times hit too: t = -5 with a first
            // key at 0 caches [-1005, 0).
            HoldValue(m_Cache, t - 1000.0f, first, m_Curve[0].value);
        }
        else
        {
            return EvaluateWithoutCache(t);
        }
    }
    return EvaluateCubic(m_Cache, t);
}

template <class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t)
{
    const int n = static_cast<int>(m_Curve.size());
    if (n == 1)
        return m_Curve[0].value;
    if (n == 0)
        return CurveZeroValue<T>();
    if (m_ClampCache.time <= t && t < m_ClampCache.timeEnd)
        return EvaluateCubic(m_ClampCache, t);

    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    if (t > last)
    {
        HoldValue(m_ClampCache, last, kInfinity, m_Curve[n - 1].value);
    }
    else if (t < first)
    {
        HoldValue(m_ClampCache, t - 1000.0f, first, m_Curve[0].value);
    }
    else
    {
        int lhs, rhs;
        FindIndexForSampling(m_ClampCache, t, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    }
    return EvaluateCubic(m_ClampCache, t);
}

// Instantiation covers the members that have a definition, so the vector and quaternion classes
// get no wrap-mode evaluation. The float specialisations have to stand above these lines.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
