#pragma once
// The value records the engine looks up by name and fills itself: OlvexEngine.Resolution (a
// screen mode), WebCamDevice (a camera's name and flags) and Particle (one particle of the
// particle systems). Plain fields in the engine's order with get and set accessors; nothing
// fails. Threads: the main thread (game code).

#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstddef>
#include <cstdint>

namespace OlvexEngine
{
struct Resolution
{
    OLX_VALUE_TYPE(Resolution)
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    OLVEX_FIELD_ACCESSORS(width, m_Width)
    OLVEX_FIELD_ACCESSORS(height, m_Height)
    OLVEX_FIELD_ACCESSORS(refreshRate, m_RefreshRate)
    // "<width> x <height> @ <refresh rate>Hz"
    rt::Ref<rt::String> ToString() const;
};
static_assert(sizeof(Resolution) == 12);

struct WebCamDevice
{
    OLX_VALUE_TYPE(WebCamDevice)
    rt::Ref<rt::String> m_Name;
    int32_t m_Flags;

    rt::Ref<rt::String> get_name() const { return m_Name; }
    bool get_isFrontFacing() const { return (m_Flags & 1) != 0; }
};

struct Particle
{
    OLX_VALUE_TYPE(Particle)
    Vector3 m_Position;
    Vector3 m_Velocity;
    float m_Size;
    float m_Rotation;
    float m_AngularVelocity;
    float m_Energy;
    float m_StartEnergy;
    Color m_Color;

    OLVEX_FIELD_ACCESSORS(position, m_Position)
    OLVEX_FIELD_ACCESSORS(velocity, m_Velocity)
    OLVEX_FIELD_ACCESSORS(size, m_Size)
    OLVEX_FIELD_ACCESSORS(rotation, m_Rotation)
    OLVEX_FIELD_ACCESSORS(angularVelocity, m_AngularVelocity)
    OLVEX_FIELD_ACCESSORS(energy, m_Energy)
    OLVEX_FIELD_ACCESSORS(startEnergy, m_StartEnergy)
    OLVEX_FIELD_ACCESSORS(color, m_Color)
};
static_assert(sizeof(Particle) == 60 && offsetof(Particle, m_Size) == 24 && offsetof(Particle, m_Color) == 44);

} // namespace OlvexEngine
