#pragma once
// A light-probe set: baked SH at scattered points with their tetrahedral tessellation, continued
// past the convex hull by open cells on the hull's faces. An object that is not lightmapped takes
// its indirect light from the cell that contains it, its corner probes blended with barycentric
// weights; the walk to that cell starts from the cell the object found last time, so a slowly
// moving object finds it in zero or one step. The GI runtime may add real-time first-order
// values on top of the baked ones, and finds probe sets by their hash.
//
// The set's stored form is not among this build's classes: whoever makes a set fills it through
// the setters and hands it to the lightmap settings (LightmapSettings::SetLightProbeSet).
//
// Threads: main thread only (a renderer's cached cell is written during the render loop).
// Failures: none reported; missing data gives a zero SH (and hint -1), an out-of-range probe a
// zero baked part, and real-time values of the wrong length are refused.

#include "Services/Math/SphericalHarmonics.h"
#include "Services/Math/Vector.h"
#include "Services/Utility/ValueTypes.h"

#include <cstdint>
#include <vector>

class BaseRenderer;

// One cell. Index 3 negative marks an outer cell on the hull face of indices 0-2 (-1: its offset
// along the hull rays solves a cubic, any other negative value a quadratic). Neighbour k lies
// across the face opposite corner k; an outer cell's neighbour 3 is the inner cell behind its face.
// The matrix is stored by columns: for an inner cell, weight k = row k . (P - corner 3); for an
// outer cell its rows and the constants are the three linear functions of P that give the
// polynomial's coefficients.
struct LightProbeTetrahedron
{
    int32_t indices[4];
    int32_t neighbours[4];
    float matrix[9];
    float constants[3];
};
static_assert(sizeof(LightProbeTetrahedron) == 80);

struct LightProbeSetRecord
{
    Hash128 hash;
    int32_t offset;
    int32_t count;
};

// Three channels x (constant, x, y, z) of one probe's real-time first-order light.
struct RealtimeProbeValue
{
    float l1[12];
};

struct LightProbeWalk
{
    float weights[4] = {};
    float offset = 0.0f; // t of an outer cell (or s when the position is behind its face)
    int steps = 0;
};

class LightProbes
{
public:
    void SetTessellation(std::vector<LightProbeTetrahedron> tetrahedra, std::vector<Vector3f> hullRays);
    void SetProbes(std::vector<Vector3f> positions, std::vector<SphericalHarmonicsL2> baked);
    void SetProbeSetRecords(std::vector<LightProbeSetRecord> records) { m_ProbeSets = std::move(records); }
    const std::vector<LightProbeSetRecord>& GetProbeSetRecords() const { return m_ProbeSets; }

    int GetProbeCount() const { return static_cast<int>(m_Positions.size()); }
    int GetTetrahedronCount() const { return static_cast<int>(m_Tetrahedra.size()); }
    const LightProbeTetrahedron& GetTetrahedron(int index) const { return m_Tetrahedra[index]; }

    // The walk from the hint (0 when out of range) to the cell holding the position, at most one
    // move per cell and stopping on a two-cell cycle; the hint holds the last cell.
    void FindTetrahedron(const Vector3f& position, int& hint, LightProbeWalk& walk) const;
    // The blend of the found cell's probes (the real-time part times realtimeScale), converted to
    // gamma space in a gamma project. No cells or no probes: hint -1 and a zero SH.
    void GetInterpolatedProbe(const Vector3f& position, int& hint, SphericalHarmonicsL2& sh, float realtimeScale) const;
    // One probe's value, converted like the blend. Always true.
    bool GetProbeCoefficients(int probeIndex, SphericalHarmonicsL2& sh, float realtimeScale) const;

    // Kept when null with no probes, or when the count equals the probe count; false and the
    // previous values kept otherwise.
    bool SetRealtimeProbeValues(const RealtimeProbeValue* values, int count);
    const RealtimeProbeValue* GetRealtimeProbeValues() const { return m_Realtime; }

    void RebuildProbeSetIndexMap();
    // The offset of the probe set with the hash, or -1.
    int32_t FindProbeSetOffset(const Hash128& hash) const;

private:
    struct IndexEntry
    {
        uint64_t key[2];
        int32_t offset;
    };

    void CellWeights(int cell, const Vector3f& position, LightProbeWalk& walk) const;
    void AddProbe(int probeIndex, float weight, SphericalHarmonicsL2& sh, float realtimeScale) const;

    std::vector<LightProbeTetrahedron> m_Tetrahedra;
    std::vector<Vector3f> m_HullRays;
    std::vector<LightProbeSetRecord> m_ProbeSets;
    std::vector<Vector3f> m_Positions;
    std::vector<IndexEntry> m_IndexMap;
    std::vector<SphericalHarmonicsL2> m_Baked;
    const RealtimeProbeValue* m_Realtime = nullptr;
    int m_RealtimeCount = 0;
};

// The weights of P in the triangle (p0, p1, p2), computed in the coordinate plane that drops the
// normal's largest axis: (w0, w1, 1 - w0 - w1, 1 / doubled area).
Vector4f TriangleBarycentricCoordinates(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p);

// The lightmap settings' probe set, or null.
LightProbes* GetCurrentLightProbes();

// A renderer's light-probe SH: usage 2 the fixed probe of its cache slot, usage 1 the blend at its
// anchor's position (else the bounds centre) with the cache slot as the walk's hint; false for
// any other usage.
bool ComputeLightProbeCoefficients(BaseRenderer& renderer, const Vector3f& boundsCentre, SphericalHarmonicsL2& sh);
// The renderer's probe SH when useProbes and it has one, else the ambient SH.
void GetRendererSHOrAmbient(BaseRenderer& renderer, const Vector3f& boundsCentre, const SphericalHarmonicsL2& ambient,
                            bool useProbes, SphericalHarmonicsL2& sh);
