// The public entry points: each family cleans the caller's table, rewrites what it must (a goal
// transform expanded to its pose, a "from" turned into a jump and a tween back, the jolt curve),
// names its kind and method and launches.
#include "Game/Tween/HashTween.h"

#include "Game/Tween/TweenKeys.h"
#include "Game/Tween/TweenKinds.h"
#include "Game/Tween/TweenTable.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"

using namespace OlvexEngine;
using namespace TweenTable;

namespace
{
// Every launcher that names a mode ends here. Kind and mode are written last and replace entries
// the caller may have put under those keys; HashTween::PrepareTargets later matches the same texts
// against its rows.
void Launch(const HashTween::GameObjectRef& target, Hashtable* args, const char* kind, const char* mode)
{
    args->set_Item(Key(TweenKeys::kKind), Key(kind));
    args->set_Item(Key(TweenKeys::kMode), Key(mode));
    HashTween::AttachTween(target, rt::Ref<Hashtable>(args));
}

// The launchers work on the table that NormalizeArgs returns, so every key they add or replace
// goes into that one. A null table raises a null reference exception before the target is touched.
rt::Ref<Hashtable> Clean(const rt::Ref<Hashtable>& args)
{
    if (!args)
        rt::ThrowNullReference();
    return HashTween::NormalizeArgs(args);
}


// A goal given as a transform becomes that transform's pose at launch: all three goal keys, as
// vectors, whichever of them held it.
void ExpandGoalTransform(Hashtable* args, const char* key)
{
    rt::Object* value = Get(args, key);
    // A goal that is already a vector stays as it is.
    if (!IsExactly(value, rt::ClassOf<Transform>()))
        return;
    // The pose is read once, so the tween doesn't follow the goal if it moves later. Position and
    // rotation are taken in world space, scale as local scale. Goal entries under the other two
    // keys are overwritten too.
    auto* goal = static_cast<Transform*>(value);
    args->set_Item(Key(TweenKeys::kGoalPosition), rt::Ref<rt::Object>(rt::BoxValue(goal->get_position())));
    args->set_Item(Key(TweenKeys::kGoalRotation), rt::Ref<rt::Object>(rt::BoxValue(goal->get_eulerAngles())));
    args->set_Item(Key(TweenKeys::kGoalScale), rt::Ref<rt::Object>(rt::BoxValue(goal->get_localScale())));
}

// Tells the shared from-launcher which part of a transform to read, replace and bring back.
enum class Pose
{
    Position,
    Scale,
    Rotation
};

// The local flag has no effect on scale, which is read as local scale in either case.
Vector3 ReadPose(Transform* t, Pose pose, bool local)
{
    switch (pose)
    {
    case Pose::Position:
        return local ? t->get_localPosition() : t->get_position();
    case Pose::Scale:
        return t->get_localScale();
    case Pose::Rotation:
        return local ? t->get_localEulerAngles() : t->get_eulerAngles();
    }
    // Reached only for a value outside the enumeration, since each named case returns.
    return {};
}
// Mirrors ReadPose. A value must be written with the same pose and flag it was read with, or it
// lands in another space.
void WritePose(Transform* t, Pose pose, bool local, Vector3 value)
{
    switch (pose)
    {
    case Pose::Position:
        local ? t->set_localPosition(value) : t->set_position(value);
        break;
    case Pose::Scale:
        t->set_localScale(value);
        break;
    case Pose::Rotation:
        local ? t->set_localEulerAngles(value) : t->set_eulerAngles(value);
        break;
    }
}

// The object jumps to the given value now and the tween carries it back to where it was.
void LaunchFrom(const HashTween::GameObjectRef& target, const rt::Ref<Hashtable>& caller, const char* key, Pose pose,
                const char* kind)
{
    rt::Ref<Hashtable> args = Clean(caller);
    Hashtable* table = args.get();
    // Scale has a single space here, so the table's local setting is ignored for it.
    const bool local = pose != Pose::Scale && Read<bool>(table, TweenKeys::kLocalSpace, false);
    Transform* t = target->get_transform().get();
    // Has to be read before the jump below, because it becomes the tween's goal.
    const Vector3 current = ReadPose(t, pose, local);
    // Starting from the current pose means that axes the table leaves out don't jump.
    Vector3 from = current;
    if (Has(table, key))
    {
        rt::Object* value = Get(table, key);
        if (IsExactly(value, rt::ClassOf<Transform>()))
            from = ReadPose(static_cast<Transform*>(value), pose, false);
        else if (IsExactly(value, rt::ClassOf<Vector3>()))
            from = Exact<Vector3>(value);
    }
    else
    {
        constexpr const char* axes[3] = {TweenKeys::kAxisX, TweenKeys::kAxisY, TweenKeys::kAxisZ};
        float* c[3] = {&from.x, &from.y, &from.z};
        // Used only when the goal key is absent. An object at (5, 1, 0) with just x given as 0
        // jumps to (0, 1, 0) and is then carried back to (5, 1, 0).
        for (int i = 0; i < 3; ++i)
            if (Has(table, axes[i]))
                *c[i] = Exact<float>(Get(table, axes[i]));
    }
    // The jump happens during the call, before the tween is attached, so the preparer finds the
    // object at the from value and takes that as its start.
    WritePose(t, pose, local, from);
    // The key that held the from value now holds the return pose. Axis keys may remain in the
    // table, but the preparers look at the goal key first and so ignore them.
    table->set_Item(Key(key), rt::Ref<rt::Object>(rt::BoxValue(current)));
    Launch(target, table, kind, TweenKeys::kModeToTarget);
}

// A position-from along a route: the object starts on the route's first point and the route gets
// the object's position as its last point (unless it ends there already), so it runs back to where
// the object stood. A route of another type is left to the route preparer to refuse.
bool LaunchPositionFromRoute(const HashTween::GameObjectRef& target, Hashtable* table)
{
    // Returns true once the tween is launched. On false neither the table nor the object has been
    // changed, and the caller goes on with the plain from-launch.
    rt::Object* route = Get(table, TweenKeys::kRoute);
    rt::Ref<rt::Array<Vector3>> given;
    if (IsExactly(route, rt::ClassOf<rt::Array<Vector3>>()))
    {
        auto* points = static_cast<rt::Array<Vector3>*>(route);
        // The points are copied, so the caller's own array is never the one stored in the table.
        given = rt::NewArray<Vector3>(points->Length());
        for (int32_t i = 0; i < points->Length(); ++i)
            (*given)[i] = (*points)[i];
    }
    else if (IsExactly(route, rt::ClassOf<rt::Array<rt::Ref<Transform>>>()))
    {
        // Node positions are sampled here in world space, so nodes that move later don't bend the
        // route.
        auto* nodes = static_cast<rt::Array<rt::Ref<Transform>>*>(route);
        given = rt::NewArray<Vector3>(nodes->Length());
        for (int32_t i = 0; i < nodes->Length(); ++i)
            (*given)[i] = (*nodes)[i]->get_position();
    }
    else
        return false;
    const bool local = Read<bool>(table, TweenKeys::kLocalSpace, false);
    Transform* t = target->get_transform().get();
    // An empty route is allowed: it gains the object's position as its single point, so reading
    // the first point below is valid.
    const int32_t n = given->Length();
    rt::Ref<rt::Array<Vector3>> points = given;
    if (n == 0 || Vector3::op_Inequality((*given)[n - 1], t->get_position()))
    {
        // One slot longer than the given route: points A and B with the object standing at C
        // become A, B, C.
        points = rt::NewArray<Vector3>(n + 1);
        for (int32_t i = 0; i < n; ++i)
            (*points)[i] = (*given)[i];
        (*points)[n] = ReadPose(t, Pose::Position, local);
    }
    // Must come after the last point has been added, because moving the object first would lose
    // the position it has to return to.
    WritePose(t, Pose::Position, local, (*points)[0]);
    // Replaces the caller's route, and its presence makes the dispatcher choose the route preparer
    // over the plain travel one.
    table->set_Item(Key(TweenKeys::kRoute), rt::Ref<rt::Object>(points.get()));
    Launch(target, table, TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    return true;
}

// Shared by the three jolts, which differ only in the mode that selects position, rotation or
// scale.
void LaunchJolt(const HashTween::GameObjectRef& target, const rt::Ref<Hashtable>& caller, const char* mode)
{
    rt::Ref<Hashtable> args = Clean(caller);
    // Overwrites an easing given by the caller, so a jolt can't be launched with another curve.
    args->set_Item(Key(TweenKeys::kEasing), rt::Ref<rt::Object>(rt::BoxValue(EaseCurve::Jolt)));
    Launch(target, args.get(), TweenKeys::kKindJolt, mode);
}
} // namespace

// Defines the short overload taking a vector and seconds. It packs both into a table, with the
// vector under the given key, and calls the table overload of the same name, so both forms follow
// one path. Each use therefore needs that table overload declared in the class.
#define OLX_TWEEN_CONVENIENCE(Name, key)                                                                               \
    void HashTween::Name(GameObjectRef target, Vector3 value, float seconds)                                           \
    {                                                                                                                  \
        Name(target, ValueAndDuration(key, value, seconds));                                                                \
    }

void HashTween::TweenPositionTo(GameObjectRef target, rt::Ref<Hashtable> args)
{
    rt::Ref<Hashtable> clean = Clean(args);
    // After this a transform goal has become a vector, so moving that transform during the tween
    // has no effect on the destination.
    ExpandGoalTransform(clean.get(), TweenKeys::kGoalPosition);
    Launch(target, clean.get(), TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
}
OLX_TWEEN_CONVENIENCE(TweenPositionTo, TweenKeys::kGoalPosition)

void HashTween::TweenPositionFrom(GameObjectRef target, rt::Ref<Hashtable> args)
{
    rt::Ref<Hashtable> clean = Clean(args);
    // The route is tried first. If it has neither of the two array types the launch falls through
    // with the route still in the table, where the route row will pick it up.
    if (Has(clean.get(), TweenKeys::kRoute) && LaunchPositionFromRoute(target, clean.get()))
        return;
    LaunchFrom(target, clean, TweenKeys::kGoalPosition, Pose::Position, TweenKeys::kKindTravel);
}
OLX_TWEEN_CONVENIENCE(TweenPositionFrom, TweenKeys::kGoalPosition)

void HashTween::TweenPositionAdd(GameObjectRef target, rt::Ref<Hashtable> args)
{
    // For travel, the add and by modes share one preparer and applier, so this moves the object
    // just as TweenPositionBy does. Scale and rotation treat the two modes differently.
    Launch(target, Clean(args).get(), TweenKeys::kKindTravel, TweenKeys::kModeAddAmount);
}
OLX_TWEEN_CONVENIENCE(TweenPositionAdd, TweenKeys::kAmount)

void HashTween::TweenPositionBy(GameObjectRef target, rt::Ref<Hashtable> args)
{
    Launch(target, Clean(args).get(), TweenKeys::kKindTravel, TweenKeys::kModeByAmount);
}
OLX_TWEEN_CONVENIENCE(TweenPositionBy, TweenKeys::kAmount)

void HashTween::TweenScaleTo(GameObjectRef target, rt::Ref<Hashtable> args)
{
    rt::Ref<Hashtable> clean = Clean(args);
    // The scale key is the one examined, but a transform found there fills the position and
    // rotation goals as well; the resize preparer reads only the scale.
    ExpandGoalTransform(clean.get(), TweenKeys::kGoalScale);
    Launch(target, clean.get(), TweenKeys::kKindResize, TweenKeys::kModeToTarget);
}
OLX_TWEEN_CONVENIENCE(TweenScaleTo, TweenKeys::kGoalScale)

void HashTween::TweenScaleFrom(GameObjectRef target, rt::Ref<Hashtable> args)
{
    // The table is passed on as received, because LaunchFrom cleans it itself.
    LaunchFrom(target, args, TweenKeys::kGoalScale, Pose::Scale, TweenKeys::kKindResize);
}
OLX_TWEEN_CONVENIENCE(TweenScaleFrom, TweenKeys::kGoalScale)

void HashTween::TweenScaleAdd(GameObjectRef target, rt::Ref<Hashtable> args)
{
    // Adds to the scale: 0.5 on a scale of 2 ends at 2.5.
    Launch(target, Clean(args).get(), TweenKeys::kKindResize, TweenKeys::kModeAddAmount);
}
OLX_TWEEN_CONVENIENCE(TweenScaleAdd, TweenKeys::kAmount)

void HashTween::TweenScaleBy(GameObjectRef target, rt::Ref<Hashtable> args)
{
    // Multiplies the scale: 0.5 on a scale of 2 ends at 1.
    Launch(target, Clean(args).get(), TweenKeys::kKindResize, TweenKeys::kModeByAmount);
}
OLX_TWEEN_CONVENIENCE(TweenScaleBy, TweenKeys::kAmount)

void HashTween::TweenRotationTo(GameObjectRef target, rt::Ref<Hashtable> args)
{
    rt::Ref<Hashtable> clean = Clean(args);
    // Stores the goal's world angles as a vector, taken now and not when the tween is prepared.
    ExpandGoalTransform(clean.get(), TweenKeys::kGoalRotation);
    Launch(target, clean.get(), TweenKeys::kKindTurn, TweenKeys::kModeToTarget);
}
OLX_TWEEN_CONVENIENCE(TweenRotationTo, TweenKeys::kGoalRotation)

void HashTween::TweenRotationFrom(GameObjectRef target, rt::Ref<Hashtable> args)
{
    LaunchFrom(target, args, TweenKeys::kGoalRotation, Pose::Rotation, TweenKeys::kKindTurn);
}
OLX_TWEEN_CONVENIENCE(TweenRotationFrom, TweenKeys::kGoalRotation)

void HashTween::TweenRotationAdd(GameObjectRef target, rt::Ref<Hashtable> args)
{
    // The amount is in degrees and isn't shortened, so 450 turns the object once round and 90
    // degrees further.
    Launch(target, Clean(args).get(), TweenKeys::kKindTurn, TweenKeys::kModeAddAmount);
}
OLX_TWEEN_CONVENIENCE(TweenRotationAdd, TweenKeys::kAmount)

void HashTween::TweenRotationBy(GameObjectRef target, rt::Ref<Hashtable> args)
{
    // The amount is in full turns: 0.5 on an axis turns it by 180 degrees.
    Launch(target, Clean(args).get(), TweenKeys::kKindTurn, TweenKeys::kModeByAmount);
}
OLX_TWEEN_CONVENIENCE(TweenRotationBy, TweenKeys::kAmount)

void HashTween::TweenFaceTo(GameObjectRef target, rt::Ref<Hashtable> args)
{
    // The face target goes into the tween as given. The angles towards it are measured once, when
    // PrepareFace runs.
    Launch(target, Clean(args).get(), TweenKeys::kKindFace, TweenKeys::kModeToTarget);
}
OLX_TWEEN_CONVENIENCE(TweenFaceTo, TweenKeys::kFaceTarget)

// The object snaps to face the target now and turns back to where it was facing.
void HashTween::TweenFaceFrom(GameObjectRef target, rt::Ref<Hashtable> args)
{
    rt::Ref<Hashtable> clean = Clean(args);
    Hashtable* table = clean.get();
    Transform* t = target->get_transform().get();
    // Read before the look, since this is the rotation the object comes back to.
    const Vector3 prior = t->get_eulerAngles();
    LookAtFaceTarget(t, table);
    if (Has(table, TweenKeys::kFaceAxis))
    {
        // The look has already turned the object, so the limited angles are computed from the new
        // rotation with the prior one as reference, then written back.
        Vector3 turned = t->get_eulerAngles();
        KeepFaceAxis(rt::StringToUtf8(ReadText(table, TweenKeys::kFaceAxis).get()), turned, prior);
        t->set_eulerAngles(turned);
    }
    // The return is an ordinary turn to a goal and not a face tween: the turn preparer takes the
    // snapped rotation as its start and this value as its end.
    table->set_Item(Key(TweenKeys::kGoalRotation), rt::Ref<rt::Object>(rt::BoxValue(prior)));
    Launch(target, table, TweenKeys::kKindTurn, TweenKeys::kModeToTarget);
}
OLX_TWEEN_CONVENIENCE(TweenFaceFrom, TweenKeys::kFaceTarget)

void HashTween::JitterPosition(GameObjectRef target, rt::Ref<Hashtable> args)
{
    // The amount or the axis keys give the largest offset per axis, not a destination; the object
    // ends where it stood.
    Launch(target, Clean(args).get(), TweenKeys::kKindJitter, TweenKeys::kModeOnPosition);
}
OLX_TWEEN_CONVENIENCE(JitterPosition, TweenKeys::kAmount)

void HashTween::JitterScale(GameObjectRef target, rt::Ref<Hashtable> args)
{
    // The offsets are added to the local scale held when the tween is prepared.
    Launch(target, Clean(args).get(), TweenKeys::kKindJitter, TweenKeys::kModeOnScale);
}
OLX_TWEEN_CONVENIENCE(JitterScale, TweenKeys::kAmount)

void HashTween::JitterRotation(GameObjectRef target, rt::Ref<Hashtable> args)
{
    // The amplitudes are degrees, applied as a rotation in the tween's space.
    Launch(target, Clean(args).get(), TweenKeys::kKindJitter, TweenKeys::kModeOnRotation);
}
OLX_TWEEN_CONVENIENCE(JitterRotation, TweenKeys::kAmount)

void HashTween::JoltPosition(GameObjectRef target, rt::Ref<Hashtable> args)
{
    // Needs no cleaning here, as LaunchJolt does it before setting the curve.
    LaunchJolt(target, args, TweenKeys::kModeOnPosition);
}
OLX_TWEEN_CONVENIENCE(JoltPosition, TweenKeys::kAmount)

void HashTween::JoltRotation(GameObjectRef target, rt::Ref<Hashtable> args)
{
    LaunchJolt(target, args, TweenKeys::kModeOnRotation);
}
OLX_TWEEN_CONVENIENCE(JoltRotation, TweenKeys::kAmount)

void HashTween::JoltScale(GameObjectRef target, rt::Ref<Hashtable> args)
{
    LaunchJolt(target, args, TweenKeys::kModeOnScale);
}
OLX_TWEEN_CONVENIENCE(JoltScale, TweenKeys::kAmount)
#undef OLX_TWEEN_CONVENIENCE

// ---- sound, clips and plain values ----

namespace
{
// Fills in the easing only when the caller gave none, so an explicit choice wins. The sound and
// value launchers use it; the movement launchers don't set a default here.
void DefaultLinear(Hashtable* table)
{
    if (!Has(table, TweenKeys::kEasing))
        table->set_Item(Key(TweenKeys::kEasing), Boxed(EaseCurve::Linear));
}
} // namespace

void HashTween::TweenAudioTo(GameObjectRef target, rt::Ref<Hashtable> args)
{
    rt::Ref<Hashtable> clean = Clean(args);
    // Has to act on the cleaned table, as that is the one the tween receives.
    DefaultLinear(clean.get());
    Launch(target, clean.get(), TweenKeys::kKindSound, TweenKeys::kModeToTarget);
}
void HashTween::TweenAudioTo(GameObjectRef target, float volume, float pitch, float seconds)
{
    TweenAudioTo(target, SoundArgs(volume, pitch, seconds));
}

// The source takes the given volume and pitch now and the tween carries them back.
void HashTween::TweenAudioFrom(GameObjectRef target, rt::Ref<Hashtable> args)
{
    rt::Ref<Hashtable> clean = Clean(args);
    Hashtable* table = clean.get();
    // The source is found before anything is changed, so a failed launch leaves volume and pitch
    // alone.
    rt::Ref<AudioSource> source = TweenKinds::SoundSourceFor(target.get(), table);
    if (!source)
    {
        TweenKinds::LogError("Tween audio from needs an audio source; nothing is launched.");
        return;
    }
    // Both values are saved before either is replaced, because they become the goals of the tween.
    const float volume = source->get_volume(), pitch = source->get_pitch();
    // A level missing from the table isn't touched. With a volume of 0.8 and a table giving only 0
    // for it, the sound drops to 0 now and rises back to 0.8, while the pitch stays as it is.
    if (Has(table, TweenKeys::kLoudness))
        source->set_volume(Exact<float>(Get(table, TweenKeys::kLoudness)));
    if (Has(table, TweenKeys::kPlaybackRate))
        source->set_pitch(Exact<float>(Get(table, TweenKeys::kPlaybackRate)));
    // Both goals are written even if the caller gave only one, so the tween ends on the saved
    // pair.
    table->set_Item(Key(TweenKeys::kLoudness), Boxed(volume));
    table->set_Item(Key(TweenKeys::kPlaybackRate), Boxed(pitch));
    DefaultLinear(table);
    Launch(target, table, TweenKeys::kKindSound, TweenKeys::kModeToTarget);
}
void HashTween::TweenAudioFrom(GameObjectRef target, float volume, float pitch, float seconds)
{
    TweenAudioFrom(target, SoundArgs(volume, pitch, seconds));
}

// A clip plays with no method: the kind alone says what to do.
void HashTween::PlayClip(GameObjectRef target, rt::Ref<Hashtable> args)
{
    rt::Ref<Hashtable> clean = Clean(args);
    // Sets the kind alone and bypasses Launch. The matching row has no mode, so the dispatcher
    // accepts the tween without one.
    clean->set_Item(Key(TweenKeys::kKind), Key(TweenKeys::kKindPlayOnce));
    AttachTween(target, clean);
}
void HashTween::PlayClip(GameObjectRef target, rt::Ref<AudioClip> clip, float delay)
{
    // The clip and the delay travel as table entries, so both overloads take the same path.
    PlayClip(target, Pairs({{TweenKeys::kSoundClip, rt::Ref<rt::Object>(clip.get())}, {TweenKeys::kStartDelay, Boxed(delay)}}));
}

void HashTween::TweenValue(GameObjectRef target, rt::Ref<Hashtable> args)
{
    rt::Ref<Hashtable> clean = Clean(args);
    Hashtable* table = clean.get();
    // Checks presence only. A table lacking any of the three is refused before a tween is
    // attached.
    if (!Has(table, TweenKeys::kOnStep) || !Has(table, TweenKeys::kStartValue) || !Has(table, TweenKeys::kEndValue))
    {
        TweenKinds::LogError("Tween value needs onStep, startValue and endValue; nothing is launched.");
        return;
    }
    // Links the type of the start value to the mode text that selects its preparer and applier.
    // Supporting another type takes an entry here as well as a row in the dispatcher's table.
    struct Method
    {
        const rt::ClassRecord* type;
        const char* mode;
    };
    const Method methods[] = {
        {rt::ClassOf<Vector2>(), TweenKeys::kModeAsVector2}, {rt::ClassOf<Vector3>(), TweenKeys::kModeAsVector3},
        {rt::ClassOf<Rect>(), TweenKeys::kModeAsRect},       {rt::ClassOf<float>(), TweenKeys::kModeAsFloat},
        {rt::ClassOf<Color>(), TweenKeys::kModeAsColor},
    };
    // The start value alone decides the mode; the type of the end value isn't examined here.
    rt::Object* start = Get(table, TweenKeys::kStartValue);
    // The match is on the exact type with no conversion, so a boxed integer isn't taken for a
    // float and ends at the error below.
    for (const Method& method : methods)
        if (IsExactly(start, method.type))
        {
            DefaultLinear(table);
            Launch(target, table, TweenKeys::kKindNumeric, method.mode);
            return;
        }
    TweenKinds::LogError("Tween value takes a float, Vector2, Vector3, Color or Rect startValue; nothing is launched.");
}

// Launches a travel by a zero amount over zero seconds. The end equals the start, so the object
// isn't displaced, yet the call goes through the same cleaning, launching and attaching as a real
// tween.
void HashTween::WarmUp(GameObjectRef target)
{
    TweenPositionBy(target, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
}

// Covers the fraction speed times frame time of the remaining gap, so it's meant to be called
// every frame with its own last result. From 0 towards 10 at speed 5 and a frame time of 0.02, the
// fraction is 0.1: the first call gives 1, the second 1.9. The steps shrink as the goal nears.
float HashTween::StepToward(float current, float goal, float speed)
{
    return current + (goal - current) * speed * Time::get_deltaTime();
}
// Both components use the same fraction, so the point moves in a straight line to the goal.
Vector2 HashTween::StepTowardVector2(Vector2 current, Vector2 goal, float speed)
{
    return {StepToward(current.x, goal.x, speed), StepToward(current.y, goal.y, speed)};
}
Vector3 HashTween::StepTowardVector3(Vector3 current, Vector3 goal, float speed)
{
    return {StepToward(current.x, goal.x, speed), StepToward(current.y, goal.y, speed), StepToward(current.z, goal.z, speed)};
}
// Alpha is stepped along with the colour channels, so a goal with another alpha also fades.
Color HashTween::StepTowardColor(Color current, Color goal, float speed)
{
    return {StepToward(current.r, goal.r, speed), StepToward(current.g, goal.g, speed), StepToward(current.b, goal.b, speed),
            StepToward(current.a, goal.a, speed)};
}
