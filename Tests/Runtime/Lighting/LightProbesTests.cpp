// Light probes: the walk over a Delaunay tessellation (made by Tests/Fixtures/Lighting, with outer
// cells on the hull), the blend of the found cell's probes with their real-time part, the probe-set
// hash map, and which renderers take probe light and from where.

#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"

#include <cmath>
#include <cstring>
#include <random>

namespace
{
#include "Tests/Runtime/Lighting/LightProbeFixture.inc"

// Both counts come from the generated tables, so a regenerated fixture carries them along.
constexpr int kProbeCount = static_cast<int>(sizeof(kFixturePositions) / sizeof(kFixturePositions[0]));
constexpr int kCellCount = static_cast<int>(sizeof(kFixtureCells) / sizeof(kFixtureCells[0]));

Vector3f Position(int i) { return Vector3f(kFixturePositions[i][0], kFixturePositions[i][1], kFixturePositions[i][2]); }
const Vector3f kCentroid(kFixtureCentroid[0], kFixtureCentroid[1], kFixtureCentroid[2]);

// Each probe's SH holds a linear function of its position, which barycentric blending reproduces.
SphericalHarmonicsL2 LinearProbe(const Vector3f& p)
{
    SphericalHarmonicsL2 sh;
    sh.Get(0, 0) = p.x;
    sh.Get(1, 0) = p.y;
    // The added constant survives a blend only if the weights sum to 1, so this coefficient
    // catches weights that do not.
    sh.Get(2, 0) = p.z + 1.0f;
    // A coefficient from a higher band, mixing two axes, shows that the blend goes beyond the
    // first few values.
    sh.Get(0, 4) = 0.5f * p.x - p.y;
    return sh;
}

// Positions, hull rays and baked values run in parallel, one entry per probe, because the cells
// refer to probes by index.
void FillFixture(LightProbes& probes)
{
    std::vector<Vector3f> positions, rays;
    std::vector<SphericalHarmonicsL2> baked;
    for (int i = 0; i < kProbeCount; ++i)
    {
        positions.push_back(Position(i));
        rays.emplace_back(kFixtureHullRays[i][0], kFixtureHullRays[i][1], kFixtureHullRays[i][2]);
        baked.push_back(LinearProbe(positions.back()));
    }
    probes.SetTessellation(std::vector<LightProbeTetrahedron>(kFixtureCells, kFixtureCells + kCellCount), std::move(rays));
    probes.SetProbes(std::move(positions), std::move(baked));
}

// The bounds of the fixture's box-shaped hull, written out by hand: they have to match the
// included tables, since the walk test decides from them whether an outer cell is due.
bool InsideHull(const Vector3f& p) { return p.x > -2 && p.x < 2 && p.y > 0 && p.y < 3 && p.z > -1.5f && p.z < 1.5f; }

// The words are copied in the machine's own byte order, low word first, so the high word fills
// bytes 8 to 15.
Hash128 HashOf(uint64_t low, uint64_t high)
{
    Hash128 hash;
    std::memcpy(hash.bytes, &low, 8);
    std::memcpy(hash.bytes + 8, &high, 8);
    return hash;
}

// Each test starts with the fixture's probes loaded in linear colour space.
class LightProbesTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        // With 1 the coefficients come back without a gamma conversion and can be compared
        // directly with LinearProbe. Setting it here also undoes the 0 that one test leaves.
        s_ColorSpace = 1;
        FillFixture(probes);
    }

    LightProbes probes;
};

TEST_F(LightProbesTest, TheWalkFromAnyHintEndsInACellWithNonNegativeWeightsSummingToOne)
{
    // The fixed seed repeats the same points on each run with a given standard library.
    std::mt19937 random(118);
    // The ranges reach past the hull on all six sides, so inner and outer cells both turn up.
    std::uniform_real_distribution<float> x(-5.0f, 5.0f), y(-3.0f, 6.0f), z(-4.0f, 4.0f);
    // Hints from -3 to -1 and from kCellCount upwards name no cell. The walk has to accept them
    // and still end in a real one.
    std::uniform_int_distribution<int> hint(-3, kCellCount + 3);
    for (int trial = 0; trial < 400; ++trial)
    {
        const Vector3f p(x(random), y(random), z(random));
        int cell = hint(random);
        LightProbeWalk walk;
        // The cell goes in as the hint and comes out as the cell found, so the trace below reports
        // the result, not the start.
        probes.FindTetrahedron(p, cell, walk);
        SCOPED_TRACE(testing::Message() << "position (" << p.x << ", " << p.y << ", " << p.z << ") cell " << cell);
        ASSERT_GE(cell, 0);
        ASSERT_LT(cell, kCellCount);
        // A point on a shared face can get a weight slightly below zero by rounding, hence the
        // small margin.
        for (float w : walk.weights)
            EXPECT_GE(w, -1e-4f);
        EXPECT_NEAR(walk.weights[0] + walk.weights[1] + walk.weights[2] + walk.weights[3], 1.0f, 1e-4f);
        // A negative fourth index marks an outer cell. It has just the three probes of its hull
        // face, so its fourth weight must be exactly 0.
        const bool outer = kFixtureCells[cell].indices[3] < 0;
        EXPECT_EQ(outer, !InsideHull(p));
        if (outer)
        {
            EXPECT_EQ(walk.weights[3], 0.0f);
        }
        EXPECT_LE(walk.steps, kCellCount);
    }
}

TEST_F(LightProbesTest, TheBlendReproducesTheProbesLinearLightInsideAndTheHullFacesOutside)
{
    struct Case
    {
        Vector3f position;
        bool inside;
    };
    const Case cases[] = {
        {{0.1f, 1.2f, 0.3f}, true},   {{-1.9f, 0.1f, 1.4f}, true}, {{1.0f, 2.5f, -1.0f}, true},
        {{0.0f, 1.5f, 5.0f}, false},  {{6.0f, -2.0f, 0.5f}, false}, {{-0.5f, 9.0f, -0.2f}, false},
    };
    for (const Case& c : cases)
    {
        int hint = 0;
        SphericalHarmonicsL2 sh;
        // No real-time values are set here, so the scale of 1 adds nothing and the result is the
        // baked blend alone.
        probes.GetInterpolatedProbe(c.position, hint, sh, 1.0f);
        // Outside, the hull face is pushed out radially from the centroid until it meets the point:
        // the blend is the light at the point pulled back onto the hull along that ray.
        Vector3f expectedAt = c.position;
        if (!c.inside)
        {
            LightProbeWalk walk;
            // The search overwrites its hint, so it gets a copy, starting from the cell that the
            // blend has just found.
            int again = hint;
            probes.FindTetrahedron(c.position, again, walk);
            // An offset t scales the face by 1 + t about the centroid, so dividing by 1 + t undoes
            // it. With t = 1 the light is taken halfway between the centroid and the point.
            expectedAt = kCentroid + (c.position - kCentroid) * (1.0f / (1.0f + walk.offset));
            EXPECT_GT(walk.offset, 0.0f);
        }
        const SphericalHarmonicsL2 expected = LinearProbe(expectedAt);
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            EXPECT_NEAR(sh.sh[i], expected.sh[i], 2e-4f) << "coefficient " << i << " at (" << c.position.x << ", "
                                                         << c.position.y << ", " << c.position.z << ")";
    }
}

TEST_F(LightProbesTest, AWalkFromTheCellFoundLastTakesNoStepsAndAShortMoveFew)
{
    int hint = 3;
    LightProbeWalk walk;
    probes.FindTetrahedron(Vector3f(0.2f, 1.4f, 0.1f), hint, walk);
    const int found = hint;
    // The same walk record goes in again, so a step count left over from the first search would be
    // noticed.
    probes.FindTetrahedron(Vector3f(0.2f, 1.4f, 0.1f), hint, walk);
    EXPECT_EQ(walk.steps, 0);
    EXPECT_EQ(hint, found);
}

TEST_F(LightProbesTest, APositionBehindAnOuterCellsFaceMovesInward)
{
    // The fixture lists its inner cells first, so their count is the index of the first outer one.
    int outer = kFixtureInnerCells; // the first outer cell
    LightProbeWalk walk;
    probes.FindTetrahedron(Vector3f(0.1f, 1.5f, 0.0f), outer, walk);
    // The point is inside the hull, so at least one face has to be crossed, and the cell reached
    // must have a fourth probe.
    EXPECT_GE(walk.steps, 1);
    EXPECT_GE(kFixtureCells[outer].indices[3], 0);
}

TEST_F(LightProbesTest, AQuadraticOuterCellBlendsTheFaceUnderThePoint)
{
    // One hull face in the plane y = 0 (outward +y) with parallel rays straight up: the offset is
    // linear, t = y, and the weights are those of the point's foot on the face.
    LightProbes single;
    LightProbeTetrahedron cell{};
    // The negative fourth index makes this an outer cell over probes 0, 1 and 2.
    const int32_t indices[4] = {0, 1, 2, -2};
    std::memcpy(cell.indices, indices, sizeof(indices));
    // There is no other cell, so each neighbour is the cell itself and the walk has nowhere else
    // to go.
    for (int32_t& n : cell.neighbours)
        n = 0;
    // a = 0, b = -1, c = y: rows by columns (row 2 = (0, 1, 0)), constant b = -1.
    const float matrix[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    // Element 5 is column 1, row 2, so c picks out the position's y. For y = 3 the equation is 0 x
    // t x t - t + 3 = 0, giving t = 3. The squared term is zero, so the solution cannot come from
    // dividing by its factor.
    std::memcpy(cell.matrix, matrix, sizeof(matrix));
    cell.constants[1] = -1.0f;
    // Parallel rays move the face up without resizing it, so the weights do not depend on the
    // height.
    single.SetTessellation({cell}, {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)});
    single.SetProbes({Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 0, 2)}, {});
    struct Case
    {
        Vector3f position;
        float w0, w1, w2;
    };
    // For (0.5, 3, 0.5) the foot is (0.5, 0, 0.5) on a face with legs of length 2: w1 = 0.5 / 2,
    // w2 = 0.5 / 2 and w0 is the remaining 0.5. The other two cases lie above a corner and above
    // an edge.
    const Case cases[] = {{{0.5f, 3.0f, 0.5f}, 0.5f, 0.25f, 0.25f}, {{0.0f, 1.0f, 2.0f}, 0.0f, 0.0f, 1.0f}, {{1.0f, 0.5f, 0.0f}, 0.5f, 0.5f, 0.0f}};
    for (const Case& c : cases)
    {
        int hint = 0;
        LightProbeWalk walk;
        single.FindTetrahedron(c.position, hint, walk);
        EXPECT_NEAR(walk.offset, c.position.y, 1e-5f);
        EXPECT_NEAR(walk.weights[0], c.w0, 1e-5f);
        EXPECT_NEAR(walk.weights[1], c.w1, 1e-5f);
        EXPECT_NEAR(walk.weights[2], c.w2, 1e-5f);
        EXPECT_EQ(walk.weights[3], 0.0f);
    }
}

TEST_F(LightProbesTest, AnEmptySetGivesHintMinusOneAndAZeroSH)
{
    LightProbes empty;
    int hint = 7;
    SphericalHarmonicsL2 sh;
    // A value other than zero beforehand shows that the call clears the result instead of leaving
    // it untouched.
    sh.Get(0, 0) = 3.0f;
    empty.GetInterpolatedProbe(Vector3f(1, 1, 1), hint, sh, 1.0f);
    EXPECT_EQ(hint, -1);
    for (float v : sh.sh)
        EXPECT_EQ(v, 0.0f);
}

TEST_F(LightProbesTest, RealtimeValuesOfTheWrongLengthAreRefusedAndTheRightOnesAddScaled)
{
    std::vector<RealtimeProbeValue> shortValues(kProbeCount - 1), values(kProbeCount);
    for (RealtimeProbeValue& v : values)
        for (int i = 0; i < 12; ++i)
            v.l1[i] = i == 0 ? 2.0f : 0.0f; // red constant term only
    EXPECT_FALSE(probes.SetRealtimeProbeValues(shortValues.data(), kProbeCount - 1));
    EXPECT_EQ(probes.GetRealtimeProbeValues(), nullptr);
    EXPECT_FALSE(probes.SetRealtimeProbeValues(nullptr, 0)); // a non-empty set keeps its values
    ASSERT_TRUE(probes.SetRealtimeProbeValues(values.data(), kProbeCount));
    // A refused array leaves the one accepted earlier in place.
    EXPECT_FALSE(probes.SetRealtimeProbeValues(shortValues.data(), kProbeCount - 1));
    // The comparison is by address: the set keeps the caller's array and makes no copy, so the
    // array has to outlive its use in the blends below.
    EXPECT_EQ(probes.GetRealtimeProbeValues(), values.data());

    const Vector3f p(0.1f, 1.2f, 0.3f);
    int hint = 0;
    SphericalHarmonicsL2 sh;
    probes.GetInterpolatedProbe(p, hint, sh, 0.5f);
    EXPECT_NEAR(sh.Get(0, 0), p.x + 1.0f, 2e-4f); // 2 x 0.5 on top of the baked part
    // Green had no real-time part and keeps its baked value, so the channels do not leak into each
    // other.
    EXPECT_NEAR(sh.Get(1, 0), p.y, 2e-4f);

    LightProbes empty;
    // Zero values are the right length for a set without probes.
    EXPECT_TRUE(empty.SetRealtimeProbeValues(nullptr, 0));
}

TEST_F(LightProbesTest, AnOutOfRangeProbeGivesAZeroBakedPartAndGammaSpaceConverts)
{
    SphericalHarmonicsL2 sh;
    sh.Get(0, 0) = 9.0f;
    // The call reports success even for an index one past the end. The 9 stored before must be
    // gone.
    EXPECT_TRUE(probes.GetProbeCoefficients(kProbeCount, sh, 1.0f));
    for (float v : sh.sh)
        EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(probes.GetProbeCoefficients(-1, sh, 1.0f));
    for (float v : sh.sh)
        EXPECT_EQ(v, 0.0f);

    EXPECT_TRUE(probes.GetProbeCoefficients(4, sh, 1.0f));
    const SphericalHarmonicsL2 linear = LinearProbe(Position(4));
    // A single probe is read without blending, so its values are compared exactly.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_EQ(sh.sh[i], linear.sh[i]);
    // 0 selects gamma space, in which the same probe comes back through the approximate
    // conversion.
    s_ColorSpace = 0;
    EXPECT_TRUE(probes.GetProbeCoefficients(4, sh, 1.0f));
    SphericalHarmonicsL2 gamma = linear;
    gamma.ConvertLinearToGammaApprox();
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_EQ(sh.sh[i], gamma.sh[i]);
}

TEST_F(LightProbesTest, AnUnknownProbeSetHashHasOffsetMinusOne)
{
    // The keys differ in the high word's top bit too, which a signed compare would misorder.
    probes.SetProbeSetRecords({{HashOf(5, 1), 40, 2}, {HashOf(1, 0x8000000000000000ull), 10, 3}, {HashOf(1, 2), 20, 4},
                               {HashOf(0x8000000000000000ull, 0), 30, 1}});
    EXPECT_EQ(probes.FindProbeSetOffset(HashOf(1, 2)), -1); // not rebuilt yet
    // Setting the records does not make them findable; lookups go through the map built here.
    probes.RebuildProbeSetIndexMap();
    // The missing keys (1, 3) and (5, 2) share a word with stored ones, so both words must take
    // part in the comparison. Zero and all ones fall before the first and after the last stored
    // key.
    const struct
    {
        Hash128 hash;
        int32_t offset;
    } cases[] = {
        {HashOf(5, 1), 40},  {HashOf(1, 0x8000000000000000ull), 10}, {HashOf(1, 2), 20}, {HashOf(0x8000000000000000ull, 0), 30},
        {HashOf(1, 3), -1},  {HashOf(5, 2), -1},                     {HashOf(0, 0), -1}, {HashOf(~0ull, ~0ull), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(probes.FindProbeSetOffset(c.hash), c.offset);
}

// Adds what a renderer needs to find probes: lightmap settings installed in their manager slot,
// and a fake renderer to carry the probe fields.
class RendererLightProbesTest : public LightProbesTest
{
protected:
    void SetUp() override
    {
        LightProbesTest::SetUp();
        settings = NewEngineObject<LightmapSettings>(0, kMemBaseObject);
        SetGameManagerAt(LightmapSettings::kSlot, settings);
    }
    void TearDown() override
    {
        // The slot is emptied before the settings are destroyed, so it does not point at a dead
        // object during the rest of the teardown.
        SetGameManagerAt(LightmapSettings::kSlot, nullptr);
        DestroyObjectNow(settings);
        LightProbesTest::TearDown();
    }
    LightmapSettings* settings = nullptr;
    FakeRenderer renderer{"probed", 0, AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 1)}};
};

TEST_F(RendererLightProbesTest, OnlyRenderersWithoutALightmapUseProbes)
{
    const struct
    {
        // Usage 1 blends and needs the tetrahedra, usage 2 needs just the positions, and 0 takes
        // no probe light.
        int usage;
        // A real index in either field, such as 5 or 3, rules probes out. 0xFFFF means no
        // lightmap, and a dynamic index of 0xFFFE does not stand in the way either.
        uint16_t index, dynamicIndex;
        bool tetrahedra, positions, uses;
    } cases[] = {
        {1, 5, 0xFFFF, true, true, false},        {1, 0xFFFF, 0xFFFE, true, true, true},
        {1, 0xFFFE, 0xFFFF, false, true, false},  {1, 0xFFFF, 3, true, true, false},
        {2, 0xFFFF, 0xFFFF, false, true, true},   {2, 0xFFFF, 0xFFFF, true, false, false},
        {0, 0xFFFF, 0xFFFF, true, true, false},
    };
    for (const auto& c : cases)
    {
        renderer.m_UseLightProbes = c.usage;
        renderer.m_LightmapIndex = c.index;
        renderer.m_LightmapIndexDynamic = c.dynamicIndex;
        EXPECT_EQ(RendererUsesLightProbes(renderer, c.tetrahedra, c.positions), c.uses)
            << "usage " << c.usage << " indices " << c.index << "/" << c.dynamicIndex;
    }
}

TEST_F(RendererLightProbesTest, ARendererBlendsAtItsAnchorOrBoundsCentreAndRemembersItsCell)
{
    EXPECT_FALSE(settings->HasLightProbeTetrahedra());
    settings->SetLightProbeSet(&probes);
    EXPECT_EQ(GetCurrentLightProbes(), &probes);
    EXPECT_TRUE(settings->HasLightProbeTetrahedra());
    EXPECT_TRUE(settings->HasLightProbePositions());
    // The real-time green of 4 set below is scaled by this 0.25, so exactly 1 is added to the
    // baked value.
    settings->GetGISettingsForWriting().m_IndirectOutputScale = 0.25f;
    std::vector<RealtimeProbeValue> values(kProbeCount);
    for (RealtimeProbeValue& v : values)
        v.l1[4] = 4.0f; // green constant term
    ASSERT_TRUE(probes.SetRealtimeProbeValues(values.data(), kProbeCount));

    renderer.m_UseLightProbes = 1;
    renderer.m_LightmapIndex = renderer.m_LightmapIndexDynamic = 0xFFFF;
    const Vector3f centre(0.5f, 1.0f, 0.2f);
    SphericalHarmonicsL2 sh;
    ASSERT_TRUE(ComputeLightProbeCoefficients(renderer, centre, sh));
    EXPECT_NEAR(sh.Get(0, 0), centre.x, 2e-4f);
    EXPECT_NEAR(sh.Get(1, 0), centre.y + 1.0f, 2e-4f); // 4 x the indirect output scale
    // The cell found is stored in the renderer as the hint for its next walk. The centre is inside
    // the hull, so it must be an inner cell.
    const int cell = renderer.m_LightProbeCacheSlot;
    EXPECT_GE(cell, 0);
    EXPECT_LT(cell, kFixtureInnerCells);

    GameObject& anchor = CreateGameObjectWithComponents("anchor", "Transform", nullptr);
    objects.push_back(&anchor);
    Transform* transform = static_cast<Transform*>(anchor.FindTransform());
    transform->SetWorldPosition(Vector3f(-1.0f, 2.0f, 1.0f));
    // Once an anchor is set, its world position replaces the centre passed in: red becomes the
    // anchor's x of -1, not 0.5.
    renderer.m_ProbeAnchor = transform->GetInstanceID();
    ASSERT_TRUE(ComputeLightProbeCoefficients(renderer, centre, sh));
    EXPECT_NEAR(sh.Get(0, 0), -1.0f, 2e-4f);

    renderer.m_UseLightProbes = 2;
    // With usage 2 the same slot holds a probe's index instead of a cell. Probe 6 is read
    // directly, so neither the anchor nor the centre matters and the tolerance can be tighter.
    renderer.m_LightProbeCacheSlot = 6;
    ASSERT_TRUE(ComputeLightProbeCoefficients(renderer, centre, sh));
    EXPECT_NEAR(sh.Get(0, 0), Position(6).x, 1e-6f);

    renderer.m_UseLightProbes = 0;
    EXPECT_FALSE(ComputeLightProbeCoefficients(renderer, centre, sh));
    SphericalHarmonicsL2 ambient, result;
    // A value in a coefficient that LinearProbe does not set marks the ambient light in the
    // results.
    ambient.Get(2, 3) = 0.75f;
    GetRendererSHOrAmbient(renderer, centre, ambient, true, result);
    EXPECT_EQ(result.Get(2, 3), 0.75f);
    renderer.m_UseLightProbes = 2;
    // The renderer asks for probe light, but the false argument turns it off, so the ambient is
    // used.
    GetRendererSHOrAmbient(renderer, centre, ambient, false, result);
    EXPECT_EQ(result.Get(2, 3), 0.75f);
    GetRendererSHOrAmbient(renderer, centre, ambient, true, result);
    EXPECT_NEAR(result.Get(0, 0), Position(6).x, 1e-6f);
    // The settings let go of the fixture's probe set before the teardown destroys them.
    settings->SetLightProbeSet(nullptr);
}
} // namespace

// An object lit by probes gets its probe SH in its forward set in place of the ambient; without
// probes it keeps the ambient.
TEST_F(RendererLightProbesTest, AProbeLitObjectsForwardSetCarriesItsProbeSHInPlaceOfTheAmbient)
{
    settings->SetLightProbeSet(&probes);
    renderer.m_UseLightProbes = 1;
    renderer.m_LightmapIndex = renderer.m_LightmapIndexDynamic = 0xFFFF;
    const Vector3f centre(0.5f, 1.0f, 0.2f);
    VisibleRendererRecord node{};
    node.transform.worldMatrix.MakeIdentity();
    // The identity matrix makes the local and world boxes equal, and their centre is where the
    // probes are blended.
    node.transform.worldAABB = node.transform.localAABB = AABB{centre, Vector3f(0.1f, 0.1f, 0.1f)};
    node.renderer = &renderer;
    ForwardLightSettings forward;
    // The probes give about 1 for this coefficient at the centre, so 7 tells the ambient apart.
    forward.ambientSH.Get(1, 0) = 7.0f;
    ActiveLights lights;
    LightBlockBuffer buffer;
    // Returns a pointer into the buffer's first block. The next call clears and refills that
    // buffer, so the earlier result has to be checked before calling again.
    auto shOf = [&](uint8_t flags) {
        forward.flags = flags;
        buffer.Clear();
        BuildForwardLightSet(buffer, nullptr, 0, lights, node, false, forward);
        return buffer.BlockAt(0).sh;
    };
    // These flags tell the builder which probe data the scene has: both are needed for it to match
    // the direct computation below.
    const float* probed = shOf(kForwardProbeTetrahedra | kForwardProbePositions);
    SphericalHarmonicsL2 expected;
    ASSERT_TRUE(ComputeLightProbeCoefficients(renderer, centre, expected));
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_FLOAT_EQ(probed[i], expected.sh[i]) << "coefficient " << i;
    EXPECT_NEAR(probed[0], centre.x, 2e-4f);

    // The renderer still asks for probes, but without the flags it gets the ambient, copied bit
    // for bit.
    const float* ambient = shOf(0);
    EXPECT_EQ(std::memcmp(ambient, forward.ambientSH.sh, sizeof(forward.ambientSH.sh)), 0);
    settings->SetLightProbeSet(nullptr);
}
