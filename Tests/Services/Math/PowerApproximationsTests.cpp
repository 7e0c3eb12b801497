// The base-2 power and logarithm polynomials, against values worked by hand from their
// coefficients (so a changed coefficient or order shows), and their clamps.

#include "Services/Math/PowerApproximations.h"

#include <gtest/gtest.h>

TEST(PowerApproximations, PowerOfTwo)
{
    const struct
    {
        float x, expected;
    } cases[] = {
        {3.0f, 8.0f},                 // a whole exponent is exact
        {0.5f, 1.42056753f},          // 1 + 0.6822701/2 + 0.31772992/4
        {-0.5f, 0.71028376f},         // floor -1, rest 0.5
        {2.25f, 4.0f * 1.19042565f},  // 1 + 0.6822701/4 + 0.31772992/16
        {-200.0f, 5.877472e-39f},     // clamped at -127
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Pow2Approx(c.x), c.expected, c.expected * 2e-7f) << c.x;
}

TEST(PowerApproximations, LogarithmOfTwo)
{
    const struct
    {
        float x, expected;
    } cases[] = {
        {8.0f, 3.0f},
        {1.5f, 0.58517914f},   // 1.4379071/2 - 0.6322882/4 + 0.19438113/8
        {0.75f, -0.41482086f}, // 1.5 · 2^-1
        {1.0f, 0.0f},
        {0.0f, -127.0f},       // no mantissa, the lowest exponent
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Log2Approx(c.x), c.expected, 1e-6f) << c.x;
}
