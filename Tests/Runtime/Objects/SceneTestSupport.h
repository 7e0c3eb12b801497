#pragma once
// Game objects with transforms for the hierarchy tests, and a probe component that writes the
// hierarchy messages its game object receives into a journal.

#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"

#include <string>
#include <vector>

// A component (class id of the light) answering the transform and rectangle messages.
class MessageProbe : public Component
{
public:
    static constexpr int kClassID = kClassID_Light;
    MessageProbe(int label, ObjectCreationMode mode) : Component(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
};

// "<game object name>:<message>" per message, with ":0x<mask>" for "OnTransformChanged".
std::vector<std::string>& ProbeJournal();

// Owns the game objects it makes and destroys them, newest first.
class SceneBuilder
{
public:
    ~SceneBuilder();
    // A game object with a Transform (or RectTransform) reset to defaults, optionally with a
    // probe, under father when given (without notifications).
    Transform* Make(const char* name, Transform* father = nullptr, bool probe = false, bool rect = false);
    RectTransform* MakeRect(const char* name, Transform* father = nullptr, bool probe = false)
    {
        return static_cast<RectTransform*>(Make(name, father, probe, true));
    }

private:
    std::vector<GameObject*> m_Objects;
};

bool NearlyEqual(const Vector3f& a, const Vector3f& b, float epsilon = 1e-4f);
