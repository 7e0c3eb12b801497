#pragma once
// For the animation tests: the engine with its scripting runtime, the rendering and animation
// classes and the animation natives, started once per program; and a fixture that makes game
// objects, clips and components and destroys them afterwards.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// The attribute that lets an animator share a state-machine behaviour instead of copying it, as
// scripts see it (the managed API has none yet).
namespace TestEngine
{
class SharedBetweenAnimatorsAttribute : public sys::Attribute
{
    OLX_CLASS(SharedBetweenAnimatorsAttribute, sys::Attribute)
};
} // namespace TestEngine

// The scripting test support starts the engine in its global environment; the classes this
// program adds are published before that, from a static initializer (AnimationTestSupport.cpp).
// The first fixture then registers the natives and installs the scripting manager.
void EnsureAnimationEngine();

// zlib's crc32 of the text: the outside reference of binding ids and path hashes.
uint32_t ZlibCrc(const char* text);

// A float key of the animation data: path ("" for the root) and attribute by their CRC-32.
inline CurveBindingKey FloatCurveKey(const char* path, int classID, const char* attribute)
{
    return CurveBindingKey{path[0] == '\0' ? 0u : ZlibCrc(path), ZlibCrc(attribute), 0, static_cast<uint16_t>(classID), 0, 0};
}

// A two-key curve, straight between the keys.
inline Vector3Curve Line3(float t0, Vector3f a, float t1, Vector3f b)
{
    Vector3Curve curve;
    const Vector3f slope = (b - a) * (1.0f / (t1 - t0));
    Vector3Curve::Keyframe first(t0, a);
    first.inSlope = first.outSlope = slope;
    Vector3Curve::Keyframe second(t1, b);
    second.inSlope = second.outSlope = slope;
    curve.AddKey(first);
    curve.AddKey(second);
    return curve;
}

inline AnimationCurve Line(float t0, float a, float t1, float b)
{
    AnimationCurve curve;
    const float slope = (b - a) / (t1 - t0);
    Keyframe first(t0, a);
    first.inSlope = first.outSlope = slope;
    Keyframe second(t1, b);
    second.inSlope = second.outSlope = slope;
    curve.AddKey(first);
    curve.AddKey(second);
    return curve;
}

inline Vector3Curve Constant3(Vector3f value, float length = 1.0f)
{
    return Line3(0.0f, value, length, value);
}

class AnimationFixture : public ::testing::Test
{
protected:
    void SetUp() override { EnsureAnimationEngine(); }
    void TearDown() override
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (FindLoadedObject(it->first) == it->second)
                DestroyObjectImmediateChecked(it->second, 0);
        for (auto it = assets.rbegin(); it != assets.rend(); ++it)
            if (FindLoadedObject(it->first) == it->second)
                DestroyObjectNow(it->second);
    }

    GameObject& Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        objects.emplace_back(go.GetInstanceID(), &go);
        if (parent != nullptr)
            TransformOf(go).SetParent(&TransformOf(*parent), 0);
        return go;
    }
    static Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.FindTransform()); }

    AnimationClip* NewClip(const char* name, int wrapMode = kWrapDefault)
    {
        auto* clip = static_cast<AnimationClip*>(
            CreateObjectOfClass(kClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetObjectName(name);
        clip->SetWrapMode(wrapMode);
        assets.emplace_back(clip->GetInstanceID(), clip);
        return clip;
    }

    Animation* AddAnimation(GameObject& go, std::initializer_list<AnimationClip*> clips)
    {
        std::string error;
        auto* animation = static_cast<Animation*>(AddComponent(go, kClassID_Animation, nullptr, &error));
        EXPECT_NE(animation, nullptr) << error;
        for (AnimationClip* clip : clips)
            animation->AddClip(clip);
        return animation;
    }

    Component* Add(GameObject& go, int classID)
    {
        std::string error;
        Component* component = AddComponent(go, classID, nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return component;
    }

    ScriptBehaviour* AddScript(GameObject& go, ScriptClass klass)
    {
        auto* behaviour = static_cast<ScriptBehaviour*>(
            CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetClass(klass, nullptr);
        go.AddComponentInternal(behaviour);
        return behaviour;
    }

    std::vector<std::pair<InstanceID, Object*>> objects;
    std::vector<std::pair<InstanceID, Object*>> assets;
};
