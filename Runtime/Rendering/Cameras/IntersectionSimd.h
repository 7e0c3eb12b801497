#pragma once
// The packed-plane box test for loops over many boxes: the planes, their absolute normals and
// distances are loaded once, and a box is tested against every group without an early exit, so
// a loop can keep or drop it without a branch. Each lane runs the float operations in the order
// of AABBOutsidePlanes, so every answer equals AABBOutsidePackedPlanes'.
// Only culling's inner loops include this header; everything else calls Intersection.h.

#include "Runtime/Rendering/Cameras/Intersection.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cmath>
#endif

#if defined(__SSE2__)
// dot(n, c) + d + dot(|n|, e) for four planes, in AABBOutsidePlanes' order of operations.
inline __m128 PackedPlaneBoxSums(__m128 nx, __m128 ny, __m128 nz, __m128 ax, __m128 ay, __m128 az, __m128 d, __m128 cx,
                                 __m128 cy, __m128 cz, __m128 ex, __m128 ey, __m128 ez)
{
    const __m128 centerDistance = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz));
    const __m128 reach = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, ex), _mm_mul_ps(ay, ey)), _mm_mul_ps(az, ez));
    return _mm_add_ps(_mm_add_ps(centerDistance, d), reach);
}
#endif

class PackedBoxTester
{
public:
    // count: the rounded plane count PackPlanes returned (a multiple of four, at most twelve).
    PackedBoxTester(const PackedPlaneGroup* packed, int count) : m_Groups(count / 4)
    {
        for (int g = 0; g < m_Groups; ++g)
        {
#if defined(__SSE2__)
            const __m128 sign = _mm_set1_ps(-0.0f);
            m_X[g] = _mm_loadu_ps(packed[g].x);
            m_Y[g] = _mm_loadu_ps(packed[g].y);
            m_Z[g] = _mm_loadu_ps(packed[g].z);
            m_AbsX[g] = _mm_andnot_ps(sign, m_X[g]);
            m_AbsY[g] = _mm_andnot_ps(sign, m_Y[g]);
            m_AbsZ[g] = _mm_andnot_ps(sign, m_Z[g]);
            m_D[g] = _mm_loadu_ps(packed[g].d);
#else
            m_Packed[g] = packed[g];
#endif
        }
    }

    int Groups() const { return m_Groups; }

    // True when the box is outside none of the planes (a touching box passes). Groups is the
    // caller's compile-time copy of Groups(), so the loop over groups unrolls.
    template <int Groups>
    bool Passes(const AABB& box) const
    {
#if defined(__SSE2__)
        const __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y),
                     cz = _mm_set1_ps(box.m_Center.z);
        const __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y),
                     ez = _mm_set1_ps(box.m_Extent.z);
        __m128 outside = _mm_setzero_ps();
        for (int g = 0; g < Groups; ++g)
        {
            const __m128 sum = PackedPlaneBoxSums(m_X[g], m_Y[g], m_Z[g], m_AbsX[g], m_AbsY[g], m_AbsZ[g], m_D[g], cx, cy,
                                                  cz, ex, ey, ez);
            outside = _mm_or_ps(outside, _mm_cmplt_ps(sum, _mm_setzero_ps()));
        }
        return _mm_movemask_ps(outside) == 0;
#else
        bool passes = true;
        for (int g = 0; g < Groups; ++g)
            for (int lane = 0; lane < 4; ++lane)
            {
                const PackedPlaneGroup& p = m_Packed[g];
                float centerDistance = p.x[lane] * box.m_Center.x + p.y[lane] * box.m_Center.y + p.z[lane] * box.m_Center.z;
                float reach = std::fabs(p.x[lane]) * box.m_Extent.x + std::fabs(p.y[lane]) * box.m_Extent.y +
                              std::fabs(p.z[lane]) * box.m_Extent.z;
                passes &= !(centerDistance + p.d[lane] + reach < 0.0f);
            }
        return passes;
#endif
    }

private:
    int m_Groups;
#if defined(__SSE2__)
    __m128 m_X[kMaxPackedPlaneGroups], m_Y[kMaxPackedPlaneGroups], m_Z[kMaxPackedPlaneGroups];
    __m128 m_AbsX[kMaxPackedPlaneGroups], m_AbsY[kMaxPackedPlaneGroups], m_AbsZ[kMaxPackedPlaneGroups];
    __m128 m_D[kMaxPackedPlaneGroups];
#else
    PackedPlaneGroup m_Packed[kMaxPackedPlaneGroups];
#endif
};
