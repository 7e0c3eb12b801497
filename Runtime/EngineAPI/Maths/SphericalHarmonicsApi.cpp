/*
 * Gives managed code the probe's light accumulation, indexing, comparison and arithmetic, then
 * registers the type with the runtime. Clearing and adding light pass the probe's own address to
 * the engine, so the struct's layout has to match the one the engine works with. The remaining
 * operations run here and reach the floats through At, in index order. The arithmetic operators
 * take their probes by value and return the changed copy, so the caller's operands stay as they
 * were.
 */
#include "Runtime/EngineAPI/Maths/SphericalHarmonicsApi.h"

#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/SphericalHarmonicsCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine::Rendering
{
namespace
{
OLVEX_SPHERICAL_HARMONICS_CALLS(OLVEX_INTERNAL_CALL_SLOT)

// The index the pair addresses; pairs outside the probe raise, pairs that still land inside
// (channel 0, coefficient 10) address that float.
int IndexOf(int32_t channel, int32_t coefficient)
{
    // The product is formed in 64 bits so that a huge channel cannot wrap into range: channel
    // 477218589 gives 4294967301, which would become 5 in 32 bits. Only the sum is checked, so
    // channel 3 with coefficient -1 is accepted as index 26.
    const int64_t index = static_cast<int64_t>(channel) * 9 + coefficient;
    if (index < 0 || index >= SphericalHarmonicsL2::kCount)
        rt::ThrowNew<sys::IndexOutOfRangeException>("Invalid channel or coefficient index.");
    return static_cast<int>(index);
}
} // namespace

void SphericalHarmonicsL2::Clear()
{
    s_SphericalHarmonicsClear(this);
}

void SphericalHarmonicsL2::AddAmbientLight(Color color)
{
    s_AddAmbient(&color, this);
}

void SphericalHarmonicsL2::AddDirectionalLight(Vector3 direction, Color color, float intensity)
{
    const float scale = 2.0f * intensity;
    Color scaled{color.r * scale, color.g * scale, color.b * scale, color.a * scale};
    s_AddDirectional(&direction, &scaled, this);
}

float SphericalHarmonicsL2::get_Item(int32_t channel, int32_t coefficient) const
{
    return At(IndexOf(channel, coefficient));
}

void SphericalHarmonicsL2::set_Item(int32_t channel, int32_t coefficient, float value)
{
    At(IndexOf(channel, coefficient)) = value;
}

int32_t SphericalHarmonicsL2::GetHashCode() const
{
    // Unsigned arithmetic makes the overflow of the running product wrap, which signed arithmetic
    // would not guarantee. The multiplication makes the result depend on the order of the
    // coefficients.
    uint32_t h = 17;
    for (int i = 0; i < kCount; ++i)
        h = h * 23u + static_cast<uint32_t>(FloatHash(At(i)));
    return static_cast<int32_t>(h);
}

bool SphericalHarmonicsL2::Equals(rt::Object* other) const
{
    const SphericalHarmonicsL2* probe = UnboxedExactly<SphericalHarmonicsL2>(other);
    return probe != nullptr && op_Equality(*this, *probe);
}

bool SphericalHarmonicsL2::op_Equality(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b)
{
    // Floats are compared by value: 0 equals -0, and a probe holding a NaN is unequal even to
    // itself.
    for (int i = 0; i < kCount; ++i)
        if (!(a.At(i) == b.At(i)))
            return false;
    return true;
}

SphericalHarmonicsL2 SphericalHarmonicsL2::op_Multiply(SphericalHarmonicsL2 probe, float factor)
{
    for (int i = 0; i < kCount; ++i)
        probe.At(i) *= factor;
    return probe;
}

SphericalHarmonicsL2 SphericalHarmonicsL2::op_Addition(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b)
{
    for (int i = 0; i < kCount; ++i)
        a.At(i) += b.At(i);
    return a;
}
} // namespace OlvexEngine::Rendering

using OlvexEngine::Rendering::SphericalHarmonicsL2;

OLX_REGISTER_NAMED(SphericalHarmonicsL2, "SphericalHarmonicsL2", "OlvexEngine.Rendering", rt::kEngineImageName)
{
// Expands over the same list that generates the fields and kCoefficients, so a coefficient added
// there is registered as well.
#define OLVEX_SH_REGISTER(name) c.field(#name, &SphericalHarmonicsL2::name, rt::Private);
    OLVEX_SH_COEFFICIENTS(OLVEX_SH_REGISTER)
#undef OLVEX_SH_REGISTER
    c.method("Clear", &SphericalHarmonicsL2::Clear);
    c.method("AddAmbientLight", &SphericalHarmonicsL2::AddAmbientLight);
    c.method("AddDirectionalLight", &SphericalHarmonicsL2::AddDirectionalLight);
    c.property("Item", &SphericalHarmonicsL2::get_Item, &SphericalHarmonicsL2::set_Item);
    c.method("op_Equality", &SphericalHarmonicsL2::op_Equality);
    c.method("op_Inequality", &SphericalHarmonicsL2::op_Inequality);
    c.method("op_Multiply", rt::overload<SphericalHarmonicsL2(SphericalHarmonicsL2, float)>(&SphericalHarmonicsL2::op_Multiply));
    c.method("op_Multiply", rt::overload<SphericalHarmonicsL2(float, SphericalHarmonicsL2)>(&SphericalHarmonicsL2::op_Multiply));
    c.method("op_Addition", &SphericalHarmonicsL2::op_Addition);
}
