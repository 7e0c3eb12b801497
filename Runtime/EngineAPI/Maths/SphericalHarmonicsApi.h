#pragma once
// OlvexEngine.Rendering.SphericalHarmonicsL2: a third-order spherical-harmonics probe of 27
// floats, channel by channel (coefficients 0-8 of red, then green, then blue), the engine's own
// layout (Services/Math/SphericalHarmonics.h). Clear and the two light additions are
// internal calls taking the probe by pointer (natives: RegisterMathInternalCalls); the indexer,
// equality, hash and arithmetic are managed.
// Failures: an index channel * 9 + coefficient outside 0-26 raises IndexOutOfRangeException.
// Threads: the main thread (game code).

#include "Platform/Ravlet/Object.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

namespace OlvexEngine::Rendering
{
#define OLVEX_SH_COEFFICIENTS(X)                                                                                   \
    X(shr0) X(shr1) X(shr2) X(shr3) X(shr4) X(shr5) X(shr6) X(shr7) X(shr8)                                        \
    X(shg0) X(shg1) X(shg2) X(shg3) X(shg4) X(shg5) X(shg6) X(shg7) X(shg8)                                        \
    X(shb0) X(shb1) X(shb2) X(shb3) X(shb4) X(shb5) X(shb6) X(shb7) X(shb8)

struct SphericalHarmonicsL2
{
    OLX_VALUE_TYPE(SphericalHarmonicsL2)
#define OLVEX_SH_FIELD(name) float name;
    OLVEX_SH_COEFFICIENTS(OLVEX_SH_FIELD)
#undef OLVEX_SH_FIELD

    static constexpr int kCount = 27;
    // The fields in index order.
    static constexpr float SphericalHarmonicsL2::*kCoefficients[kCount] = {
#define OLVEX_SH_MEMBER(name) &SphericalHarmonicsL2::name,
        OLVEX_SH_COEFFICIENTS(OLVEX_SH_MEMBER)
#undef OLVEX_SH_MEMBER
    };

    float At(int index) const { return this->*kCoefficients[index]; }
    float& At(int index) { return this->*kCoefficients[index]; }

    void Clear();
    void AddAmbientLight(Color color);
    // The colour (alpha included) is scaled by 2 * intensity first.
    void AddDirectionalLight(Vector3 direction, Color color, float intensity);
    float get_Item(int32_t channel, int32_t coefficient) const;
    void set_Item(int32_t channel, int32_t coefficient, float value);
    int32_t GetHashCode() const;
    bool Equals(rt::Object* other) const;
    static bool op_Equality(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b);
    static bool op_Inequality(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b) { return !op_Equality(a, b); }
    static SphericalHarmonicsL2 op_Multiply(SphericalHarmonicsL2 probe, float factor);
    static SphericalHarmonicsL2 op_Multiply(float factor, SphericalHarmonicsL2 probe) { return op_Multiply(probe, factor); }
    static SphericalHarmonicsL2 op_Addition(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b);
};
static_assert(sizeof(SphericalHarmonicsL2) == 27 * sizeof(float));
} // namespace OlvexEngine::Rendering
