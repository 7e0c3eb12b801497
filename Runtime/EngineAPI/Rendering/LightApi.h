#pragma once
// The managed light: OlvexEngine.Light, its colour and intensity (extern wrappers of the natives in
// Runtime/Lighting); its enabled flag is Behaviour's.
//
// Threads: the main thread. Failures: a destroyed receiver raises NullReferenceException from the
// native.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

namespace OlvexEngine
{
class Light : public Behaviour
{
    OLX_CLASS(Light, Behaviour)
public:
    Color get_color()
    {
        Color value;
        INTERNAL_get_color(&value);
        return value;
    }
    void set_color(Color value) { INTERNAL_set_color(&value); }
    void INTERNAL_get_color(Color* value);
    void INTERNAL_set_color(Color* value);
    float get_intensity();
    void set_intensity(float value);
};
} // namespace OlvexEngine
