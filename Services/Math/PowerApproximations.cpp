/*
 * Both approximations split a number into an integer exponent and a fraction, and run a low-order
 * polynomial over the fraction.
 */
#include "Services/Math/PowerApproximations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

float Pow2Approx(float x)
{
    x = std::max(x, -127.0f);
    const float i = std::floor(x);
    const float f = x - i;
    return std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, (int)i);
}

float Log2Approx(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof(bits));
    const int exponent = (int)((bits >> 23) & 0xFF) - 127;
    // An exponent field of 127 puts m in [1, 2): 8 gives exponent 3 and m = 1.
    const uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F800000u;
    float m = 0.0f;
    std::memcpy(&m, &mantissaBits, sizeof(m));
    m -= 1.0f;
    return (float)exponent + m * 1.4379071f + m * m * (0.19438113f * m - 0.6322882f);
}
