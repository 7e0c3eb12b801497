/*
 * Forwards managed curves and gradients to engine natives, and registers them together with their
 * key types. Construction goes through Init, which has the native set up the engine value, and the
 * finalizers call Cleanup only if nativePtr is set. Evaluation and length are asked of the engine
 * each time, so no managed copy of the keys can fall out of step.
 */
#include "Runtime/EngineAPI/Maths/CurveTypes.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/CurveTypesCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
// Expands the call table into the file-level slots, such as s_CurveInit and s_GradientCleanup,
// that the methods below call.
OLVEX_CURVE_TYPES_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

void AnimationCurve::ctor()
{
    Init(nullptr);
}

void AnimationCurve::ctor(rt::Ref<rt::Array<Keyframe>> keys)
{
    Init(keys);
}

void AnimationCurve::Init(rt::Ref<rt::Array<Keyframe>> keys)
{
    // Passes the raw array pointer, which is null for the constructor without keys. The wrapper
    // goes along so that the native can reach its nativePtr.
    s_CurveInit(this, keys.get());
}

void AnimationCurve::Cleanup()
{
    s_CurveCleanup(this);
}

float AnimationCurve::Evaluate(float time)
{
    return s_CurveEvaluate(this, time);
}

int32_t AnimationCurve::get_length()
{
    return s_CurveLength(this);
}

// A curve whose Init never ran (its native missing or raising) holds nothing to free.
void AnimationCurve::Finalize()
{
    FinalizeReleasing(
        [this] {
            if (nativePtr != nullptr)
                Cleanup();
        },
        [this] { rt::Object::Finalize(); });
}

void Gradient::Init()
{
    s_GradientInit(this);
}

void Gradient::Cleanup()
{
    s_GradientCleanup(this);
}

// Cleanup has to run before the base finalization, and FinalizeReleasing still runs the base if
// Cleanup throws. The null test skips a gradient whose Init never stored an engine value.
void Gradient::Finalize()
{
    FinalizeReleasing(
        [this] {
            if (nativePtr != nullptr)
                Cleanup();
        },
        [this] { rt::Object::Finalize(); });
}

// Registers the four floats in their memory order. The fields are private to managed code, which
// goes through the properties instead.
OLX_REGISTER_NAMED(Keyframe, "Keyframe", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_Time", &Keyframe::m_Time, rt::Private);
    c.field("m_Value", &Keyframe::m_Value, rt::Private);
    c.field("m_InTangent", &Keyframe::m_InTangent, rt::Private);
    c.field("m_OutTangent", &Keyframe::m_OutTangent, rt::Private);
    c.ctor(&Keyframe::ctor);
    c.property("time", &Keyframe::get_time, &Keyframe::set_time);
    c.property("value", &Keyframe::get_value, &Keyframe::set_value);
    c.property("inTangent", &Keyframe::get_inTangent, &Keyframe::set_inTangent);
    c.property("outTangent", &Keyframe::get_outTangent, &Keyframe::set_outTangent);
}

OLX_REGISTER_NAMED(AnimationCurve, "AnimationCurve", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // The runtime knows this field as m_Ptr while C++ calls it nativePtr, so lookups by name must
    // use the registered one.
    c.field("m_Ptr", &AnimationCurve::nativePtr, rt::Internal);
    // Both constructors share the name ctor, so the overload helper picks each by its signature.
    c.ctor(rt::overload<void()>(&AnimationCurve::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::Array<Keyframe>>)>(&AnimationCurve::ctor));
    c.method("Init", &AnimationCurve::Init);
    c.method("Cleanup", &AnimationCurve::Cleanup);
    c.method("Evaluate", &AnimationCurve::Evaluate);
    c.property("length", &AnimationCurve::get_length);
}

OLX_REGISTER_NAMED(GradientColorKey, "GradientColorKey", "OlvexEngine", rt::kEngineImageName)
{
    c.field("color", &GradientColorKey::color);
    c.field("time", &GradientColorKey::time);
    c.ctor(&GradientColorKey::ctor);
}

OLX_REGISTER_NAMED(GradientAlphaKey, "GradientAlphaKey", "OlvexEngine", rt::kEngineImageName)
{
    c.field("alpha", &GradientAlphaKey::alpha);
    c.field("time", &GradientAlphaKey::time);
    c.ctor(&GradientAlphaKey::ctor);
}

OLX_REGISTER_NAMED(Gradient, "Gradient", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("m_Ptr", &Gradient::nativePtr, rt::Internal);
    c.ctor(&Gradient::ctor);
    c.method("Init", &Gradient::Init);
    c.method("Cleanup", &Gradient::Cleanup);
}
} // namespace OlvexEngine
