/*
 * Registers the serialization attributes, the callback interface and the wrappers of native
 * values, and carries curve calls to the engine. A wrapper's constructor makes the native object
 * that m_Ptr holds, and its finalizer deletes it, so curve calls count on a constructor having
 * run. List layouts given by script assemblies are handed on to the field serializer.
 */
#include "Runtime/EngineAPI/SerializationTypes.h"

#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/Scripting/ManagedFieldSerialization.h"

namespace OlvexEngine
{
// The two attributes have no members to register: being present on a field or class is all they
// express.
OLX_REGISTER_NAMED(SerializeField, "SerializeField", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(SerializePrivateVariables, "SerializePrivateVariables", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(ISerializationCallbackReceiver, "ISerializationCallbackReceiver", "OlvexEngine",
                   rt::kEngineImageName)
{
    c.method("OnBeforeSerialize", &ISerializationCallbackReceiver::OnBeforeSerialize);
    c.method("OnAfterDeserialize", &ISerializationCallbackReceiver::OnAfterDeserialize);
}

// One registration body for wrappers that share the same shape: the pointer field, marked
// internal, and the parameterless constructor. `#Name` makes the registered name match the C++
// one.
#define OLVEX_REGISTER_NATIVE_VALUE_WRAPPER(Name)                                                                    \
    OLX_REGISTER_NAMED(Name, #Name, "OlvexEngine", rt::kEngineImageName)                                             \
    {                                                                                                                \
        c.field("m_Ptr", &Name::m_Ptr, rt::Internal);                                                                \
        c.ctor(&Name::ctor);                                                                                         \
    }
OLVEX_REGISTER_NATIVE_VALUE_WRAPPER(Gradient)
OLVEX_REGISTER_NATIVE_VALUE_WRAPPER(RectOffset)
OLVEX_REGISTER_NATIVE_VALUE_WRAPPER(GUIStyle)
#undef OLVEX_REGISTER_NATIVE_VALUE_WRAPPER

namespace
{
InternalCallSlot s_CurveInit("OlvexEngine.AnimationCurve::Init(OlvexEngine.Keyframe[])");
InternalCallSlot s_CurveEvaluate("OlvexEngine.AnimationCurve::Evaluate(System.Single)");
InternalCallSlot s_CurveLength("OlvexEngine.AnimationCurve::get_length()");
} // namespace

void AnimationCurve::Init(rt::Ref<rt::Array<Keyframe>> keys)
{
    // The constructor that takes keys makes an empty native curve first, so m_Ptr is already set
    // when this runs. The key array goes over as a raw pointer, null included.
    s_CurveInit.Get<void(AnimationCurve*, rt::Array<Keyframe>*)>()(this, keys.get());
}

float AnimationCurve::Evaluate(float time)
{
    return s_CurveEvaluate.Get<float(AnimationCurve*, float)>()(this, time);
}

int32_t AnimationCurve::get_length()
{
    return s_CurveLength.Get<int32_t(AnimationCurve*)>()(this);
}

OLX_REGISTER_NAMED(Keyframe, "Keyframe", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_Time", &Keyframe::m_Time).field("m_Value", &Keyframe::m_Value);
    c.field("m_InTangent", &Keyframe::m_InTangent).field("m_OutTangent", &Keyframe::m_OutTangent);
}

OLX_REGISTER_NAMED(AnimationCurve, "AnimationCurve", "OlvexEngine", rt::kEngineImageName)
{
    (void)rt::ClassOf<rt::Array<Keyframe>>();
    c.field("m_Ptr", &AnimationCurve::m_Ptr, rt::Internal);
    c.ctor(rt::overload<void()>(&AnimationCurve::ctor));
    // Scripts see this as a single constructor; it runs the parameterless one and then Init.
    c.ctor(rt::overload<void(rt::Ref<rt::Array<Keyframe>>)>(&AnimationCurve::ctor));
    c.method("Evaluate", &AnimationCurve::Evaluate);
    c.property("length", &AnimationCurve::get_length);
}

void RegisterSerializedList(const char* genericName, const char* imageName, int32_t itemsField, int32_t countField,
                            int32_t versionField)
{
    // The order is items, count, version. A class declaring its items array, count and change
    // counter first, in that order, passes 0, 1, 2; without a counter it passes 0, 1, -1.
    RegisterListLayout(genericName, imageName, ScriptListLayout{itemsField, countField, versionField});
}
} // namespace OlvexEngine
