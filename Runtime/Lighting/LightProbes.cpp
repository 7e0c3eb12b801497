/*
 * Blends probe light for a position and decides which light a renderer gets. A lookup runs from
 * ComputeLightProbeCoefficients through the lightmap settings to GetInterpolatedProbe, which walks
 * the cells with FindTetrahedron, weighs the corners with CellWeights and sums them with AddProbe.
 * The hint carries the found cell from one lookup to the next and lives with the caller. Cells,
 * hull rays and probes are tied together by probe index, so the tessellation and the probes must
 * be set as a matching pair before a lookup.
 */
#include "Runtime/Lighting/LightProbes.h"

#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

namespace
{
Vector3f Row(const float m[9], int row) { return Vector3f(m[row], m[3 + row], m[6 + row]); }

// The largest real root of t^3 + a t^2 + b t + c, in double precision.
double SolveCubic(double a, double b, double c)
{
    // Substituting t = x - A removes the square term and leaves x^3 + 3B x + 2D = 0; the sign of
    // B^3 + D^2 then picks the branch.
    const double A = a / 3.0;
    const double B = b / 3.0 - A * A;
    const double C = B * B * B;
    const double D = A * A * A - A * b / 2.0 + c / 2.0;
    if (C + D * D >= 0.0)
    {
        // Cardano's formula, x = w - B / w. For t^3 - 8, A = B = 0 and D = -4, so E = 8, w = 2 and
        // the result is 2.
        const double E = std::sqrt(C + D * D) - D;
        const double w = std::cbrt(E);
        return w - A - B / w;
    }
    // Three real roots: C is negative here, so F is real and G - B / G equals 2 sqrt(-B). phi / 3
    // stays within 0 to pi / 3, which selects the largest root. For roots 1, 2 and 3 (a = -6, b =
    // 11, c = -6), A = -2, B = -1/3 and D = 0, so phi = pi / 2 and the result is 1 + 2 = 3.
    const double F = std::sqrt(-C);
    const double phi = std::acos(-D / F);
    const double G = std::pow(F, 1.0 / 3.0);
    return (G - B / G) * std::cos(phi / 3.0) - A;
}

float SolveQuadratic(float a, float b, float c)
{
    // With almost no square term the equation is solved as b t + c = 0, which keeps a near-zero a
    // out of the division below.
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float delta = b * b - 4.0f * a * c;
    return delta < 0.0f ? 0.0f : (std::sqrt(delta) - b) / (2.0f * a);
}

// The words take the machine's byte order, so their order serves only the in-memory sort and
// search of the index map.
void HashWords(const Hash128& hash, uint64_t out[2]) { std::memcpy(out, hash.bytes, 16); }

bool KeyLess(const uint64_t a[2], const uint64_t b[2]) { return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1]; }
} // namespace

Vector4f TriangleBarycentricCoordinates(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p)
{
    const Vector3f n = Cross(p1 - p0, p2 - p0);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The two kept coordinates of a point, in an order that keeps the plane's orientation.
    auto u = [&](const Vector3f& v) { return ax >= ay && ax >= az ? v.y : (ay >= az ? v.z : v.x); };
    auto w = [&](const Vector3f& v) { return ax >= ay && ax >= az ? v.z : (ay >= az ? v.x : v.y); };
    // The normal's dropped component is the doubled area with the sign that `doubled` gives it, so
    // the signs cancel whichever way the triangle faces.
    const float area = ax >= ay && ax >= az ? n.x : (ay >= az ? n.y : n.z);
    auto doubled = [&](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
        return (u(b) - u(a)) * (w(c) - w(a)) - (u(c) - u(a)) * (w(b) - w(a));
    };
    const float inverse = 1.0f / area;
    // For the triangle (0,0,0), (1,0,0), (0,1,0) and p = (0.25, 0.25, 0), z is dropped and the
    // weights come out as 0.5, 0.25 and 0.25.
    const float w0 = doubled(p, p1, p2) * inverse;
    const float w1 = doubled(p, p2, p0) * inverse;
    return Vector4f(w0, w1, 1.0f - w0 - w1, inverse);
}

void LightProbes::SetTessellation(std::vector<LightProbeTetrahedron> tetrahedra, std::vector<Vector3f> hullRays)
{
    m_Tetrahedra = std::move(tetrahedra);
    // CellWeights looks rays up by probe index, not by position along the hull, so the list must
    // reach the highest hull probe.
    m_HullRays = std::move(hullRays);
}

void LightProbes::SetProbes(std::vector<Vector3f> positions, std::vector<SphericalHarmonicsL2> baked)
{
    m_Positions = std::move(positions);
    m_Baked = std::move(baked);
    // The real-time values belong to the old probes; with a different count their indices no
    // longer match, so they are dropped until new ones are set.
    if (m_Realtime != nullptr && m_RealtimeCount != GetProbeCount())
    {
        m_Realtime = nullptr;
        m_RealtimeCount = 0;
    }
}

void LightProbes::CellWeights(int cell, const Vector3f& p, LightProbeWalk& walk) const
{
    const LightProbeTetrahedron& tet = m_Tetrahedra[cell];
    if (tet.indices[3] >= 0)
    {
        const Vector3f d = p - m_Positions[tet.indices[3]];
        walk.weights[0] = Dot(Row(tet.matrix, 0), d);
        walk.weights[1] = Dot(Row(tet.matrix, 1), d);
        walk.weights[2] = Dot(Row(tet.matrix, 2), d);
        walk.weights[3] = 1.0f - walk.weights[0] - walk.weights[1] - walk.weights[2];
        return;
    }
    const Vector3f& q0 = m_Positions[tet.indices[0]];
    const Vector3f& q1 = m_Positions[tet.indices[1]];
    const Vector3f& q2 = m_Positions[tet.indices[2]];
    // The sign of s tells the side of the hull face: negative is the inner side.
    const float s = Dot(p - q0, Cross(q2 - q0, q1 - q0));
    if (s < 0.0f)
    {
        walk.weights[0] = walk.weights[1] = walk.weights[2] = 0.0f;
        // Makes weight 3 the smallest, so the walk leaves through neighbour 3, back into the
        // tessellation.
        walk.weights[3] = -1.0f;
        walk.offset = s;
        return;
    }
    const float a = Dot(Row(tet.matrix, 0), p) + tet.constants[0];
    const float b = Dot(Row(tet.matrix, 1), p) + tet.constants[1];
    const float c = Dot(Row(tet.matrix, 2), p) + tet.constants[2];
    // t is how far the face must be pushed out along its three hull rays for its plane to pass
    // through p; the weights are then taken in that moved triangle.
    const float t = tet.indices[3] == -1 ? static_cast<float>(SolveCubic(a, b, c)) : SolveQuadratic(a, b, c);
    walk.offset = t;
    const Vector4f bary = TriangleBarycentricCoordinates(q0 + m_HullRays[tet.indices[0]] * t, q1 + m_HullRays[tet.indices[1]] * t,
                                                         q2 + m_HullRays[tet.indices[2]] * t, p);
    walk.weights[0] = bary.x;
    walk.weights[1] = bary.y;
    walk.weights[2] = bary.z;
    walk.weights[3] = 0.0f;
}

void LightProbes::FindTetrahedron(const Vector3f& position, int& hint, LightProbeWalk& walk) const
{
    const int count = GetTetrahedronCount();
    walk = LightProbeWalk();
    if (count == 0)
    {
        hint = -1;
        return;
    }
    // A stale or never-set hint is no error: the walk just starts at cell 0.
    int current = hint >= 0 && hint < count ? hint : 0;
    int previous = -1, beforePrevious = -1;
    for (int i = 0; i < count; ++i)
    {
        CellWeights(current, position, walk);
        const float* w = walk.weights;
        if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f)
            break;
        // On a shared face, rounding can make two cells each point to the other. Visiting 5, 6, 5
        // stops here at the second 5, with its weights already computed.
        if (current == beforePrevious)
            break;
        // The most negative weight names the corner whose opposite face p lies furthest beyond.
        // Weights (0.6, -0.3, 0.5, 0.2) leave through neighbour 1; a tie goes to the higher index.
        int across;
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            across = 0;
        else if (w[1] < w[2] && w[1] < w[3])
            across = 1;
        else if (w[2] < w[3])
            across = 2;
        else
            across = 3;
        const int next = m_Tetrahedra[current].neighbours[across];
        // A cell on the open side of the set has nowhere to go.
        if (next < 0 || next >= count)
            break;
        beforePrevious = previous;
        previous = current;
        current = next;
        ++walk.steps;
    }
    hint = current;
}

void LightProbes::AddProbe(int probeIndex, float weight, SphericalHarmonicsL2& sh, float realtimeScale) const
{
    if (probeIndex < 0)
        return;
    if (probeIndex < static_cast<int>(m_Baked.size()))
        sh.AddWeighted(m_Baked[probeIndex], weight);
    if (m_Realtime != nullptr && probeIndex < m_RealtimeCount)
        sh.AddWeightedL1(m_Realtime[probeIndex].l1, weight * realtimeScale);
}

void LightProbes::GetInterpolatedProbe(const Vector3f& position, int& hint, SphericalHarmonicsL2& sh, float realtimeScale) const
{
    sh.Clear();
    if (m_Tetrahedra.empty() || m_Positions.empty())
    {
        hint = -1;
        return;
    }
    LightProbeWalk walk;
    FindTetrahedron(position, hint, walk);
    const LightProbeTetrahedron& tet = m_Tetrahedra[hint];
    // In an outer cell index 3 is a marker, not a probe.
    const int corners = tet.indices[3] < 0 ? 3 : 4;
    for (int k = 0; k < corners; ++k)
        AddProbe(tet.indices[k], walk.weights[k], sh, realtimeScale);
    // Converted once, after the sum, so that baked and real-time light are blended before the
    // conversion.
    if (CurrentColorSpace() == 0)
        sh.ConvertLinearToGammaApprox();
}

bool LightProbes::GetProbeCoefficients(int probeIndex, SphericalHarmonicsL2& sh, float realtimeScale) const
{
    sh.Clear();
    AddProbe(probeIndex, 1.0f, sh, realtimeScale);
    if (CurrentColorSpace() == 0)
        sh.ConvertLinearToGammaApprox();
    return true;
}

bool LightProbes::SetRealtimeProbeValues(const RealtimeProbeValue* values, int count)
{
    const bool accepted = values == nullptr ? GetProbeCount() == 0 : count == GetProbeCount();
    if (!accepted)
        return false;
    // Only the pointer is kept: the caller's array must outlive its use here.
    m_Realtime = values;
    m_RealtimeCount = values != nullptr ? count : 0;
    return true;
}

void LightProbes::RebuildProbeSetIndexMap()
{
    // SetProbeSetRecords does not refresh this map, so this has to run after it for lookups to see
    // the new records.
    m_IndexMap.clear();
    for (const LightProbeSetRecord& record : m_ProbeSets)
    {
        IndexEntry entry{};
        HashWords(record.hash, entry.key);
        entry.offset = record.offset;
        m_IndexMap.push_back(entry);
    }
    std::sort(m_IndexMap.begin(), m_IndexMap.end(), [](const IndexEntry& a, const IndexEntry& b) { return KeyLess(a.key, b.key); });
}

int32_t LightProbes::FindProbeSetOffset(const Hash128& hash) const
{
    uint64_t key[2];
    HashWords(hash, key);
    auto it = std::lower_bound(m_IndexMap.begin(), m_IndexMap.end(), key,
                               [](const IndexEntry& entry, const uint64_t* k) { return KeyLess(entry.key, k); });
    // lower_bound gives the first key not less than the wanted one, which may be a different hash.
    if (it == m_IndexMap.end() || it->key[0] != key[0] || it->key[1] != key[1])
        return -1;
    return it->offset;
}

LightProbes* GetCurrentLightProbes()
{
    LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    return settings != nullptr ? settings->GetLightProbeSet() : nullptr;
}

bool ComputeLightProbeCoefficients(BaseRenderer& renderer, const Vector3f& boundsCentre, SphericalHarmonicsL2& sh)
{
    LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    if (renderer.m_UseLightProbes == 2)
    {
        // Here the cache slot is a probe index and is only read; under usage 1 the same field is a
        // cell hint that the walk rewrites.
        if (settings != nullptr)
            settings->GetLightProbeCoefficients(renderer.m_LightProbeCacheSlot, sh);
        else
            sh.Clear();
        return true;
    }
    if (renderer.m_UseLightProbes != 1)
        return false;
    Vector3f position = boundsCentre;
    // The class is checked before the cast, since the anchor's id may resolve to an object that is
    // not a Transform.
    if (Object* anchor = FindLoadedObject(renderer.m_ProbeAnchor); anchor != nullptr && IsDerivedFromClassID(anchor->ClassIDOfInstance(), kClassID_Transform))
        position = static_cast<Transform*>(anchor)->GetWorldPosition();
    if (settings != nullptr)
        settings->InterpolateLightProbe(position, renderer.m_LightProbeCacheSlot, sh);
    else
        sh.Clear();
    return true;
}

void GetRendererSHOrAmbient(BaseRenderer& renderer, const Vector3f& boundsCentre, const SphericalHarmonicsL2& ambient,
                            bool useProbes, SphericalHarmonicsL2& sh)
{
    // A missing probe set still counts as an answer, so such a renderer gets zero SH and not the
    // ambient.
    if (useProbes && ComputeLightProbeCoefficients(renderer, boundsCentre, sh))
        return;
    sh = ambient;
}
