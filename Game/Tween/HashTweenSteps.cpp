// One-call damped steps of colour, opacity, sound, rotation, scale, position and facing. Every call
// starts from rest (zero velocity) and forgets the velocity it computes, so the step is a fixed
// fraction of the remaining distance for a given frame time.
#include "Game/Tween/HashTween.h"

#include "Game/Tween/TweenColor.h"
#include "Game/Tween/TweenKeys.h"
#include "Game/Tween/TweenKinds.h"
#include "Game/Tween/TweenTable.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"

using namespace OlvexEngine;
using namespace TweenTable;

namespace
{
using Damp = float (*)(float, float, float&, float);

// Each axis is damped on its own with a fresh velocity. The caller picks the function: `Plain` for
// positions and scales, `Angle` for Euler angles, which wrap round at 360 degrees.
Vector3 DampVector(Vector3 start, Vector3 target, float smoothing, Damp damp)
{
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    return {damp(start.x, target.x, vx, smoothing), damp(start.y, target.y, vy, smoothing),
            damp(start.z, target.z, vz, smoothing)};
}
float Plain(float current, float target, float& velocity, float smoothing)
{
    return Mathf::CriticalDamp(current, target, velocity, smoothing);
}
float Angle(float current, float target, float& velocity, float smoothing)
{
    return Mathf::CriticalDampAngle(current, target, velocity, smoothing);
}

// A transform-or-vector goal by exact type; anything else leaves `goal` as it was.
template <class FromTransform>
void ReadGoal(Hashtable* args, const char* key, Vector3& goal, FromTransform fromTransform)
{
    rt::Object* value = Get(args, key);
    if (IsExactly(value, rt::ClassOf<Transform>()))
        goal = fromTransform(static_cast<Transform*>(value));
    else if (IsExactly(value, rt::ClassOf<Vector3>()))
        goal = Exact<Vector3>(value);
}
// An axis without an entry keeps what the caller put in `goal`. As callers fill it with the start
// value, a start of (1, 2, 3) with only y given as 5 aims at (1, 5, 3), and x and z stay put.
void ReadAxes(Hashtable* args, Vector3& goal)
{
    if (Has(args, TweenKeys::kAxisX))
        goal.x = Exact<float>(Get(args, TweenKeys::kAxisX));
    if (Has(args, TweenKeys::kAxisY))
        goal.y = Exact<float>(Get(args, TweenKeys::kAxisY));
    if (Has(args, TweenKeys::kAxisZ))
        goal.z = Exact<float>(Get(args, TweenKeys::kAxisZ));
}

// Throws on a null object or table before anything is changed. The table is normalized in place,
// so the caller's own table is altered, and the returned pointer is borrowed from the caller's
// reference.
Hashtable* Cleaned(const HashTween::GameObjectRef& target, const rt::Ref<Hashtable>& args)
{
    if (!target || !args)
        rt::ThrowNullReference();
    HashTween::NormalizeArgs(args);
    return args.get();
}


bool HasBody(const HashTween::GameObjectRef& go)
{
    // Uses the engine's own object test, which also counts a destroyed component as absent.
    return Object::op_Implicit(go->GetComponent<Rigidbody>().get());
}
} // namespace

// A given duration is scaled into a smoothing time, while the default is already one and is used
// unscaled.
float HashTween::StepSmoothing(Hashtable* args)
{
    if (Has(args, TweenKeys::kDuration))
        return Exact<float>(Get(args, TweenKeys::kDuration)) * HashTweenDefaults::stepTimeScale;
    return HashTweenDefaults::stepTime;
}

// The facing's own duration wins. Otherwise 0.15 of the general one is used, so the turn settles
// well before the move it goes with: a duration of 2 counts as 0.3 here and as 2 in
// `StepSmoothing`, both before scaling.
float HashTween::LookSmoothing(Hashtable* args)
{
    if (Has(args, TweenKeys::kFaceDuration))
        return Exact<float>(Get(args, TweenKeys::kFaceDuration)) * HashTweenDefaults::stepTimeScale;
    if (Has(args, TweenKeys::kDuration))
        return Exact<float>(Get(args, TweenKeys::kDuration)) * 0.15f * HashTweenDefaults::stepTimeScale;
    return HashTweenDefaults::stepTime;
}

// Every child's subtree is stepped before the object itself.
void HashTween::StepColor(GameObjectRef target, rt::Ref<Hashtable> caller)
{
    Hashtable* args = Cleaned(target, caller);
    // Recursion is on unless the table turns it off. The children get the same table, so one
    // setting holds for the whole subtree.
    if (Read<bool>(args, TweenKeys::kRecurse, true))
    {
        rt::Ref<Transform> t = target->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            StepColor(t->GetChild(i)->get_gameObject(), caller);
    }
    const float smoothing = StepSmoothing(args);
    // The source is found once and used for both reading and writing, so the damped colour goes
    // back to where the start colour came from.
    const TweenColor::Source source = TweenColor::SourceOf(target.get());
    const Color start = TweenColor::Read(target.get(), source);
    const Color goal = TweenColor::Target(args, start);
    float vr = 0.0f, vg = 0.0f, vb = 0.0f, va = 0.0f;
    const Color result{Plain(start.r, goal.r, vr, smoothing), Plain(start.g, goal.g, vg, smoothing),
                       Plain(start.b, goal.b, vb, smoothing), Plain(start.a, goal.a, va, smoothing)};
    TweenColor::Write(target.get(), source, result);
}
void HashTween::StepColor(GameObjectRef target, Color tint, float duration)
{
    StepColor(target, ValueAndDuration(TweenKeys::kTint, tint, duration));
}

// The fade is stored under the opacity key and the colour step does the rest, children included.
// The entry stays in the caller's table.
void HashTween::StepOpacity(GameObjectRef target, rt::Ref<Hashtable> caller)
{
    // The table is written before `StepColor` gets to its own null check, so it has to be tested
    // here.
    if (!caller)
        rt::ThrowNullReference();
    caller->set_Item(Key(TweenKeys::kOpacity), caller->get_Item(Key(TweenKeys::kFade)));
    StepColor(target, caller);
}
void HashTween::StepOpacity(GameObjectRef target, float fade, float duration)
{
    StepOpacity(target, ValueAndDuration(TweenKeys::kFade, fade, duration));
}

// Volume and pitch are damped as angles, as the game's sound steps always were.
void HashTween::StepAudio(GameObjectRef target, rt::Ref<Hashtable> caller)
{
    Hashtable* args = Cleaned(target, caller);
    const float smoothing = StepSmoothing(args);
    rt::Ref<AudioSource> source = TweenKinds::SoundSourceFor(target.get(), args);
    if (!source)
    {
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8("Tween audio step needs an audio source.")));
        return;
    }
    const float volume = source->get_volume(), pitch = source->get_pitch();
    float vv = 0.0f, vp = 0.0f;
    // The current value stands in for a missing goal, so a sound setting that was not given has no
    // distance to cover.
    const float newVolume = Angle(volume, Read<float>(args, TweenKeys::kLoudness, volume), vv, smoothing);
    const float newPitch = Angle(pitch, Read<float>(args, TweenKeys::kPlaybackRate, pitch), vp, smoothing);
    source->set_volume(newVolume);
    source->set_pitch(newPitch);
}
void HashTween::StepAudio(GameObjectRef target, float loudness, float playbackRate, float duration)
{
    StepAudio(target, SoundArgs(loudness, playbackRate, duration));
}

void HashTween::StepRotation(GameObjectRef target, rt::Ref<Hashtable> caller)
{
    Hashtable* args = Cleaned(target, caller);
    Transform* t = target->get_transform().get();
    // Read in world space even for a local step, because the body branch below puts the transform
    // back by its world angles.
    const Vector3 worldBefore = t->get_eulerAngles();
    const float smoothing = StepSmoothing(args);
    const bool local = Read<bool>(args, TweenKeys::kLocalSpace, HashTweenDefaults::localSpace);
    const Vector3 start = local ? t->get_localEulerAngles() : worldBefore;
    // Without a goal of a known type the turn heads for zero angles, unlike scale and position,
    // which start from their current value.
    Vector3 goal(0.0f, 0.0f, 0.0f);
    ReadGoal(args, TweenKeys::kGoalRotation, goal, [](Transform* g) { return g->get_eulerAngles(); });
    const Vector3 result = DampVector(start, goal, smoothing, &Angle);
    local ? t->set_localEulerAngles(result) : t->set_eulerAngles(result);
    if (HasBody(target))
    {
        // Physics performs the turn: the transform goes back, the body is told where to go.
        const Vector3 after = t->get_eulerAngles();
        // The world angles after the step were read first, as this line undoes it. Left in place,
        // the turn would be a jump of the transform and the body would have nothing to move
        // through.
        t->set_eulerAngles(worldBefore);
        target->GetComponent<Rigidbody>()->MoveRotation(Quaternion::FromEulerDegrees(after));
    }
}
void HashTween::StepRotation(GameObjectRef target, Vector3 goalRotation, float duration)
{
    StepRotation(target, ValueAndDuration(TweenKeys::kGoalRotation, goalRotation, duration));
}

void HashTween::StepScale(GameObjectRef target, rt::Ref<Hashtable> caller)
{
    Hashtable* args = Cleaned(target, caller);
    Transform* t = target->get_transform().get();
    const float smoothing = StepSmoothing(args);
    const Vector3 start = t->get_localScale();
    // Starting from the current scale means that a goal of another type, or no goal at all, leaves
    // the scale as it is. A whole goal takes precedence over single axes.
    Vector3 goal = start;
    if (Has(args, TweenKeys::kGoalScale))
        ReadGoal(args, TweenKeys::kGoalScale, goal, [](Transform* g) { return g->get_localScale(); });
    else
        ReadAxes(args, goal);
    t->set_localScale(DampVector(start, goal, smoothing, &Plain));
}
void HashTween::StepScale(GameObjectRef target, Vector3 goalScale, float duration)
{
    StepScale(target, ValueAndDuration(TweenKeys::kGoalScale, goalScale, duration));
}

void HashTween::StepPosition(GameObjectRef target, rt::Ref<Hashtable> caller)
{
    Hashtable* args = Cleaned(target, caller);
    Transform* t = target->get_transform().get();
    const Vector3 worldBefore = t->get_position();
    const float smoothing = StepSmoothing(args);
    const bool local = Read<bool>(args, TweenKeys::kLocalSpace, HashTweenDefaults::localSpace);
    const Vector3 start = local ? t->get_localPosition() : worldBefore;
    Vector3 goal = start;
    if (Has(args, TweenKeys::kGoalPosition))
        ReadGoal(args, TweenKeys::kGoalPosition, goal, [](Transform* g) { return g->get_position(); });
    else
        ReadAxes(args, goal);
    const Vector3 result = DampVector(start, goal, smoothing, &Plain);
    // The object faces the position it is about to take, not the final goal, so it turns along its
    // actual motion.
    if (Read<bool>(args, TweenKeys::kFaceMotion, false))
        args->set_Item(Key(TweenKeys::kFaceTarget), rt::Ref<rt::Object>(rt::BoxValue(result)));
    // Must come before the move: the direction runs from the old position to the new one, and
    // after the move it would have no length. The look step reads the same table, including the
    // face target just stored.
    if (Has(args, TweenKeys::kFaceTarget))
        StepLook(target, caller);
    local ? t->set_localPosition(result) : t->set_position(result);
    if (HasBody(target))
    {
        // `MovePosition` takes a world position, so a local result is converted by setting it and
        // reading it back. Under an unrotated, unscaled parent at x 10, a local 2 reads back as
        // 12; the transform then returns and the body makes the move.
        const Vector3 after = t->get_position();
        t->set_position(worldBefore);
        target->GetComponent<Rigidbody>()->MovePosition(after);
    }
}
void HashTween::StepPosition(GameObjectRef target, Vector3 goalPosition, float duration)
{
    StepPosition(target, ValueAndDuration(TweenKeys::kGoalPosition, goalPosition, duration));
}

// Writes the transform directly, even when the object has a body. It serves both single calls and
// running tweens, whose `LateUpdate` passes their own arguments.
void HashTween::StepLook(GameObjectRef target, rt::Ref<Hashtable> caller)
{
    Hashtable* args = Cleaned(target, caller);
    Transform* t = target->get_transform().get();
    const float smoothing = LookSmoothing(args);
    const Vector3 start = t->get_eulerAngles();
    if (!Has(args, TweenKeys::kFaceTarget))
    {
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8("Tween look step needs a face target.")));
        return;
    }
    // The wanted angles are found by really turning the transform, reading the result and
    // restoring the start. The damped step then covers part of the way between the two.
    LookAtFaceTarget(t, args);
    const Vector3 facing = t->get_eulerAngles();
    t->set_eulerAngles(start);
    t->set_eulerAngles(DampVector(start, facing, smoothing, &Angle));
    if (!Has(args, TweenKeys::kFaceAxis))
        return;
    rt::Object* axis = Get(args, TweenKeys::kFaceAxis);
    // An axis entry that is not exactly a string is ignored, and the damped turn stands on all
    // axes.
    if (axis == nullptr || axis->klass_ != rt::ClassOf<rt::String>())
        return;
    Vector3 final = t->get_eulerAngles();
    // Works on the damped angles and has the start angles at hand, so it must run after the damped
    // turn has been set and read back.
    KeepFaceAxis(rt::StringToUtf8(static_cast<rt::String*>(axis)), final, start);
    t->set_eulerAngles(final);
}
void HashTween::StepLook(GameObjectRef target, Vector3 faceTarget, float duration)
{
    StepLook(target, ValueAndDuration(TweenKeys::kFaceTarget, faceTarget, duration));
}
