#pragma once
// Services code for the layering check's own test (never compiled): only the services and the
// system's headers; a commented include of the engine does not count.
#include "Services/Math/Simd.h"
#include <cmath>
// #include "Runtime/Objects/GameObjects/Transform.h"
