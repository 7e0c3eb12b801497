/*
 * Checks the nine-coefficient spherical harmonics arithmetic against worked figures: lights added
 * into a coefficient set, sets combined with weights, the table of triple products and the gamma
 * approximation. A set holds 27 floats, nine per channel with red first, and starts at zero, so
 * the tests add to a fresh object without clearing it. The tests share no state, and the lookup
 * helper serves the table test alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <algorithm>

#include "Services/Math/SphericalHarmonics.h"
#include "Services/Math/SphericalHarmonics_local.h"

namespace
{
// Linear search for the exact ordered triple, giving 0 for one the table lacks. The indices are
// not sorted, so the symmetry checks below fail if the table leaves out a permutation of an entry.
float TripleProduct(int i, int j, int k)
{
    for (const SHTripleProduct& t : GetSHTripleProducts())
        if (t.i == i && t.j == j && t.k == k)
            return t.value;
    return 0.0f;
}
}  // namespace

TEST(SphericalHarmonics, DirectionalLightAlongZ)
{
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Vector3f(0, 0, 1), Vector3f(1, 0, 0));
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        // The light is red, so indices 9 to 26, green and blue, must stay 0. The three red figures
        // are 4/17, 8/17 and 5/34.
        float expected = 0.0f;
        if (i == 0)
            expected = 0.2352941f;
        else if (i == 2)
            expected = 0.4705882f;
        else if (i == 6)
            expected = 0.1470588f;
        EXPECT_NEAR(sh.sh[i], expected, 1e-6f) << "coefficient " << i;
    }
}

TEST(SphericalHarmonics, DirectionalLightSignsFollowTheBasis)
{
    // Along +x only coefficients 0, 3 and 8 (and 6 through the constant term) respond; along +y only 0, 1, 6, 8.
    struct Case
    {
        Vector3f direction;
        // The coefficients that must be non-zero; the other five of the nine must be exactly 0.
        int nonZero[4];
    } cases[] = {{{1, 0, 0}, {0, 3, 6, 8}}, {{0, 1, 0}, {0, 1, 6, 8}}};
    for (const Case& c : cases)
    {
        SphericalHarmonicsL2 sh;
        sh.AddDirectionalLight(c.direction, Vector3f(0, 1, 0));  // green only
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_EQ(sh.Get(0, i), 0.0f);
            EXPECT_EQ(sh.Get(2, i), 0.0f);
            const bool expectNonZero = std::find(std::begin(c.nonZero), std::end(c.nonZero), i) != std::end(c.nonZero);
            EXPECT_EQ(sh.Get(1, i) != 0.0f, expectNonZero) << "coefficient " << i;
        }
        // Y1 and Y3 carry a minus sign and so do their storage factors: the stored value is positive.
        EXPECT_GT(sh.Get(1, c.direction.x != 0 ? 3 : 1), 0.0f);
    }
}

TEST(SphericalHarmonics, ArithmeticAndL1Expansion)
{
    // Four floats per channel, in the order constant, coefficient 3, 1, 2: red {1, 2, 3, 4} must
    // come out as 1, 3, 4, 2 in slots 0 to 3.
    const float l1[12] = {1, 2, 3, 4, 10, 20, 30, 40, -1, -2, -3, -4};
    SphericalHarmonicsL2 expanded;
    // Stale values in all 27 slots show that ExpandL1 writes zeros into slots 4 to 8 rather than
    // leaving them alone.
    for (float& f : expanded.sh)
        f = 99.0f;
    SphericalHarmonicsL2::ExpandL1(&expanded, l1);
    const float expected[3][9] = {{1, 3, 4, 2, 0, 0, 0, 0, 0}, {10, 30, 40, 20, 0, 0, 0, 0, 0}, {-1, -3, -4, -2, 0, 0, 0, 0, 0}};
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(expanded.Get(ch, i), expected[ch][i]) << ch << ", " << i;

    SphericalHarmonicsL2 sum;
    // Slot 0 per channel: 1 × 0.5 + 1 = 1.5, 10 × 0.5 + 2 = 7, −1 × 0.5 + 3 = 2.5. Slot 3 of green
    // takes the second input float, 20 × 0.5 = 10, with nothing from the ambient term.
    sum.AddWeightedL1(l1, 0.5f);
    sum.AddAmbient(Vector3f(1, 2, 3));
    EXPECT_EQ(sum.Get(0, 0), 1.5f);
    EXPECT_EQ(sum.Get(1, 0), 7.0f);
    EXPECT_EQ(sum.Get(2, 0), 2.5f);
    EXPECT_EQ(sum.Get(1, 3), 10.0f);

    SphericalHarmonicsL2 twice = sum;
    // s + s − 2s cancels to exact zero, since doubling is exact in binary floats.
    twice.Add(sum);
    twice.AddWeighted(sum, -2.0f);
    for (float f : twice.sh)
        EXPECT_EQ(f, 0.0f);
    twice.Add(expanded);
    twice.Clear();
    for (float f : twice.sh)
        EXPECT_EQ(f, 0.0f);
}

TEST(SphericalHarmonics, TripleProductsHaveTheKnownValues)
{
    // Values become whole millionths without sign, so floats that differ by rounding noise fall
    // together in the set. A table entry of 0 would add a magnitude that the expected set lacks.
    std::set<long> magnitudes;
    for (const SHTripleProduct& t : GetSHTripleProducts())
    {
        magnitudes.insert(std::lround(std::fabs(t.value) * 1e6));
        // Symmetric in all three indices.
        EXPECT_EQ(TripleProduct(t.j, t.i, t.k), t.value);
        // Swapping the first two indices and swapping the outer two together generate all six
        // orders, so the table must be closed under permutation.
        EXPECT_EQ(TripleProduct(t.k, t.j, t.i), t.value);
    }
    // About 0.180224, the magnitude expected for (6, 6, 6) and, negated, for (4, 4, 6).
    const double c6 = 2.0 / 7.0 * std::sqrt(5.0 / (4.0 * 3.14159265358979));
    const std::set<long> expected = {std::lround(0.2820948 * 1e6), std::lround(0.2523133 * 1e6), std::lround(0.2185097 * 1e6),
                                     std::lround(c6 * 1e6), std::lround(0.1560784 * 1e6), std::lround(0.1261566 * 1e6),
                                     std::lround(0.0901119 * 1e6)};
    EXPECT_EQ(magnitudes, expected);

    struct Case
    {
        int i, j, k;
        float value;
    } cases[] = {
        {0, 0, 0, 0.2820948f},  {2, 2, 6, 0.2523133f},  {1, 1, 6, -0.1261566f}, {3, 3, 6, -0.1261566f},
        {3, 3, 8, 0.2185097f},  {1, 1, 8, -0.2185097f}, {5, 5, 8, -0.1560784f}, {7, 7, 8, 0.1560784f}, {1, 2, 5, 0.2185097f},  {1, 3, 4, 0.2185097f},
        {6, 6, 6, static_cast<float>(c6)}, {4, 4, 6, -static_cast<float>(c6)}, {0, 4, 5, 0.0f}, {1, 2, 3, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TripleProduct(c.i, c.j, c.k), c.value, 1e-6f) << c.i << c.j << c.k;
}

TEST(SphericalHarmonics, GammaApproximation)
{
    SphericalHarmonicsL2 zero;
    zero.ConvertLinearToGammaApprox();
    for (float f : zero.sh)
        EXPECT_EQ(f, 0.0f);

    // A constant term alone stays a constant term: c → (2.3·f − 2.05455·C·f² + 0.754545·C²·f³), C = Y0.
    SphericalHarmonicsL2 ambient;
    ambient.AddAmbient(Vector3f(0.5f, 1.0f, 2.0f));
    ambient.ConvertLinearToGammaApprox();
    // Y0 is 1 / (2√π). For an input of 1.0 the formula gives 2.3 − 0.57958 + 0.06004 ≈ 1.78047.
    const double y0 = 0.28209479177387814;
    const double inputs[3] = {0.5, 1.0, 2.0};
    for (int ch = 0; ch < 3; ++ch)
    {
        const double f = inputs[ch];
        const double expected = 2.3 * f - 2.05455 * y0 * f * f + 0.754545 * y0 * y0 * f * f * f;
        EXPECT_NEAR(ambient.Get(ch, 0), expected, 1e-5 * (1 + expected)) << ch;
        for (int i = 1; i < 9; ++i)
            EXPECT_EQ(ambient.Get(ch, i), 0.0f) << ch << ", " << i;
    }

    // A directional light keeps its symmetry: along z only the zonal coefficients 0, 2, 6 are non-zero.
    SphericalHarmonicsL2 light;
    light.AddDirectionalLight(Vector3f(0, 0, 1), Vector3f(1, 1, 1));
    light.ConvertLinearToGammaApprox();
    for (int i : {1, 3, 4, 5, 7, 8})
        EXPECT_NEAR(light.Get(0, i), 0.0f, 1e-6f) << i;
    EXPECT_NE(light.Get(0, 2), 0.0f);
    // The light is white, so red and blue go through the same arithmetic and agree bit for bit.
    EXPECT_EQ(light.Get(0, 2), light.Get(2, 2));
}
