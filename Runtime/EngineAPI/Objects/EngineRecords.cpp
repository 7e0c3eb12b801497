/*
 * Describes three value records to the script runtime under fixed names and gives Resolution its
 * text form. Each registration block binds name strings to the struct's own members, fields first
 * and then the properties made from accessor methods. A member added to a struct stays unknown to
 * the runtime until it gets a line in its block.
 */
#include "Runtime/EngineAPI/Objects/EngineRecords.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/StringFormatter.h"

namespace OlvexEngine
{
rt::Ref<rt::String> Resolution::ToString() const
{
    // The placeholders are filled by position, so the argument order matters: width 1920, height
    // 1080 and rate 60 give "1920 x 1080 @ 60Hz".
    return FormatComponents("{0} x {1} @ {2}Hz", m_Width, m_Height, m_RefreshRate);
}
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(Resolution, "Resolution", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_Width", &Resolution::m_Width, rt::Private);
    c.field("m_Height", &Resolution::m_Height, rt::Private);
    c.field("m_RefreshRate", &Resolution::m_RefreshRate, rt::Private);
    c.property("width", &Resolution::get_width, &Resolution::set_width);
    c.property("height", &Resolution::get_height, &Resolution::set_height);
    c.property("refreshRate", &Resolution::get_refreshRate, &Resolution::set_refreshRate);
}

OLX_REGISTER_NAMED(WebCamDevice, "WebCamDevice", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_Name", &WebCamDevice::m_Name, rt::Private);
    c.field("m_Flags", &WebCamDevice::m_Flags, rt::Private);
    c.property("name", &WebCamDevice::get_name);
    // Neither property here has a setter, so scripts can only read them. This one is computed from
    // bit 0 of m_Flags: 1 and 3 give true, 0 and 2 give false.
    c.property("isFrontFacing", &WebCamDevice::get_isFrontFacing);
}

OLX_REGISTER_NAMED(Particle, "Particle", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_Position", &Particle::m_Position, rt::Private);
    c.field("m_Velocity", &Particle::m_Velocity, rt::Private);
    c.field("m_Size", &Particle::m_Size, rt::Private);
    c.field("m_Rotation", &Particle::m_Rotation, rt::Private);
    c.field("m_AngularVelocity", &Particle::m_AngularVelocity, rt::Private);
    c.field("m_Energy", &Particle::m_Energy, rt::Private);
    c.field("m_StartEnergy", &Particle::m_StartEnergy, rt::Private);
    // The colour comes last, after two vectors and five floats: 24 + 20 = 44, the offset the
    // header asserts.
    c.field("m_Color", &Particle::m_Color, rt::Private);
    c.property("position", &Particle::get_position, &Particle::set_position);
    c.property("velocity", &Particle::get_velocity, &Particle::set_velocity);
    c.property("size", &Particle::get_size, &Particle::set_size);
    c.property("rotation", &Particle::get_rotation, &Particle::set_rotation);
    c.property("angularVelocity", &Particle::get_angularVelocity, &Particle::set_angularVelocity);
    c.property("energy", &Particle::get_energy, &Particle::set_energy);
    c.property("startEnergy", &Particle::get_startEnergy, &Particle::set_startEnergy);
    c.property("color", &Particle::get_color, &Particle::set_color);
}
