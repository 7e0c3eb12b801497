#pragma once
// The lighting tests' world: the texture tests' object model with the lighting classes, a
// recording device for the built-in values, a colour space the test sets, and lights made on
// game objects of their own (destroyed with the fixture).

#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Services/Math/Quaternion.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

class LightingTest : public ::testing::Test
{
public:
    // What CurrentColorSpace answers during a test: 0 gamma, 1 linear.
    static inline int s_ColorSpace = 0;

protected:
    void SetUp() override;
    void TearDown() override;

    // A light of the kind on an active game object at the position, looking along the rotation's +z.
    Light* NewLight(int type, const Vector3f& position = Vector3f(0, 0, 0),
                    const Quaternionf& rotation = Quaternionf::Identity());
    void DestroyLight(Light* light);
    BuiltinVector Vector(const char* name);
    static bool Keyword(const char* name);

    TextureDeviceScope device;
    std::vector<GameObject*> objects;
};

// The captured lines whose text holds the message.
int CountMessages(LogCapture& log, const char* message);

// A rotation that turns +z towards the direction.
Quaternionf LookingAlong(const Vector3f& direction);

class GraphicsSettings;
class Shader;
// Graphics settings naming the deferred shading, reflections and legacy deferred shaders, set as
// the game's; RemoveDeferredSettings takes them away and destroys them (null: nothing).
GraphicsSettings* InstallDeferredSettings(Shader* deferred, Shader* reflections, Shader* legacy);
void RemoveDeferredSettings(GraphicsSettings* settings);

// The ray's entry distance into the box and the axis of the face it enters by, or a negative
// distance when it misses (or starts inside).
inline float RayBox(const Vector3f& origin, const Vector3f& direction, const MinMaxAABB& box, int& axis)
{
    float t0 = 0.0f, t1 = 1e30f;
    axis = -1;
    for (int a = 0; a < 3; ++a)
    {
        if (std::fabs(direction[a]) < 1e-8f)
        {
            if (origin[a] < box.min[a] || origin[a] > box.max[a])
                return -1.0f;
            continue;
        }
        float n = (box.min[a] - origin[a]) / direction[a];
        float f = (box.max[a] - origin[a]) / direction[a];
        if (n > f)
            std::swap(n, f);
        if (n > t0)
        {
            t0 = n;
            axis = a;
        }
        t1 = std::min(t1, f);
        if (t0 > t1)
            return -1.0f;
    }
    return axis >= 0 ? t0 : -1.0f;
}

