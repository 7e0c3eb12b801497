#pragma once
// A ray of the engine's geometry and physics queries. Physics queries give a unit direction;
// the geometry tests accept any length.

#include "Services/Math/Vector.h"

struct Ray
{
    Vector3f origin;
    Vector3f direction;
};
