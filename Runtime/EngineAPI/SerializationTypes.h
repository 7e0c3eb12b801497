#pragma once
// The managed types that steer how a script's fields are serialized: the SerializeField and
// SerializePrivateVariables attributes, the ISerializationCallbackReceiver interface (LayerMask is
// DeviceClasses.h's); and the wrappers whose value lives in a native object behind their first
// field (AnimationCurve, Gradient, RectOffset, GUIStyle): made by the parameterless constructor,
// freed by the finalizer. AnimationCurve also takes keys (`Keyframe`) and evaluates; the other
// classes' members come with their own families. The field serializer
// (Runtime/Scripting/ManagedFieldSerialization.h) compares field classes with these by identity,
// through the scripting manager's built-in table.
// Threads: the main thread (game code); the records are read from any thread.

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/DeviceClasses.h"
#include "Runtime/Scripting/SerializedGUIStyle.h"
#include "Runtime/Services/Math/AnimationCurve.h"
#include "Runtime/Services/Math/Gradient.h"

#include <cstdint>

namespace OlvexEngine
{
// A private field that carries it is serialized.
class SerializeField : public sys::Attribute
{
    OLX_CLASS(SerializeField, sys::Attribute)
};

// Every private field of a class that carries it is serialized.
class SerializePrivateVariables : public sys::Attribute
{
    OLX_CLASS(SerializePrivateVariables, sys::Attribute)
};

// Called around serialization: OnBeforeSerialize before the fields are written,
// OnAfterDeserialize after they were read.
class ISerializationCallbackReceiver
{
    OLX_INTERFACE(ISerializationCallbackReceiver)
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

// A managed object that owns one native value of type N behind its first field.
#define OLVEX_NATIVE_VALUE_WRAPPER(Name, N)                                                                          \
    class Name : public rt::Object                                                                                   \
    {                                                                                                                \
        OLX_CLASS(Name, rt::Object)                                                                                  \
    public:                                                                                                          \
        void* m_Ptr;                                                                                                 \
        N* Native() const { return static_cast<N*>(m_Ptr); }                                                         \
        void ctor() { m_Ptr = new N(); }                                                                             \
        void Finalize() override                                                                                     \
        {                                                                                                            \
            delete Native();                                                                                         \
            m_Ptr = nullptr;                                                                                         \
        }                                                                                                            \
    };
OLVEX_NATIVE_VALUE_WRAPPER(Gradient, ::Gradient)
OLVEX_NATIVE_VALUE_WRAPPER(RectOffset, ::RectOffset)
OLVEX_NATIVE_VALUE_WRAPPER(GUIStyle, ::GUIStyle)
#undef OLVEX_NATIVE_VALUE_WRAPPER

// One key of a curve: time, value and the slopes on either side (the native key's layout).
struct Keyframe
{
    OLX_VALUE_TYPE(Keyframe)
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;

    Keyframe() = default;
    Keyframe(float time, float value, float inTangent, float outTangent)
        : m_Time(time), m_Value(value), m_InTangent(inTangent), m_OutTangent(outTangent)
    {
    }
};
static_assert(sizeof(Keyframe) == sizeof(::Keyframe), "keys cross to the native curve as they are");

// A float curve: made empty or from keys (in any order; a second key of one time is dropped), and
// evaluated with the native curve's cached Hermite segments and wrap modes (clamped by default).
class AnimationCurve : public rt::Object
{
    OLX_CLASS(AnimationCurve, rt::Object)
public:
    void* m_Ptr;
    ::AnimationCurve* Native() const { return static_cast<::AnimationCurve*>(m_Ptr); }
    void ctor() { m_Ptr = new ::AnimationCurve(); }
    void ctor(rt::Ref<rt::Array<Keyframe>> keys)
    {
        ctor();
        Init(keys);
    }
    void Finalize() override
    {
        delete Native();
        m_Ptr = nullptr;
    }
    // Replaces the keys (null leaves none).
    void Init(rt::Ref<rt::Array<Keyframe>> keys);
    float Evaluate(float time);
    int32_t get_length();
};
// Makes stored script fields keep a script assembly's own generic list class of one argument as
// they keep List<T>: the first `count` items of its items array. The class is named by its generic
// name ("Name`1") and image; the three fields by their index among the class's own fields in
// declaration order (-1: the list keeps no change counter). Called from the list class's
// registration, which runs before any field of that class is planned; a second call for the same
// class replaces the first. Threads: any.
void RegisterSerializedList(const char* genericName, const char* imageName, int32_t itemsField, int32_t countField,
                            int32_t versionField);
} // namespace OlvexEngine
