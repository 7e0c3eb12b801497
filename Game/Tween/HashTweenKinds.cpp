// The tween kinds: the dispatcher from kind and method texts to a preparer and an applier, and the
// transform kinds (travel, resize, turn, face), the jitter and the jolt. Preparers capture start values from the
// object and derive ends from the table; appliers ease between them every frame.
#include "Game/Tween/HashTween.h"

#include "Game/Tween/TweenKeys.h"
#include "Game/Tween/TweenKinds.h"
#include "Game/Tween/TweenTable.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"

#include <string>

using namespace OlvexEngine;
using namespace TweenTable;
using namespace TweenKinds;

namespace
{
using Method = void (HashTween::*)();
// A row matches when its kind equals the tween's kind, its mode is null or equal, and its extra
// key, if any, is in the table. The preparer and applier sit together because the applier reads
// the slots of vectorTargets that its preparer filled; a new pairing must agree on that layout and
// on the array length.
struct KindRow
{
    const char* kind;
    const char* mode; // null: any method
    Method prepare;
    Method apply;
    // A row with this key has to stand above the row with the same kind and mode but no key,
    // because the first match wins. The route row precedes the plain travel row for that reason;
    // swapped, the plain row would take route tweens too.
    const char* withKey = nullptr; // the row serves only tables holding this key (whatever its value)
};
// One table of kinds and methods, searched in order.
const KindRow kKinds[] = {
    {TweenKeys::kKindNumeric, TweenKeys::kModeAsFloat, &HashTween::PrepareNumericFloat, &HashTween::ApplyNumericFloat},
    {TweenKeys::kKindNumeric, TweenKeys::kModeAsVector2, &HashTween::PrepareNumericVector2, &HashTween::ApplyNumericVector2},
    {TweenKeys::kKindNumeric, TweenKeys::kModeAsVector3, &HashTween::PrepareNumericVector3, &HashTween::ApplyNumericVector3},
    {TweenKeys::kKindNumeric, TweenKeys::kModeAsColor, &HashTween::PrepareNumericColor, &HashTween::ApplyNumericColor},
    {TweenKeys::kKindNumeric, TweenKeys::kModeAsRect, &HashTween::PrepareNumericRect, &HashTween::ApplyNumericRect},
    {TweenKeys::kKindRecolor, TweenKeys::kModeToTarget, &HashTween::PrepareRecolor, &HashTween::ApplyRecolor},
    {TweenKeys::kKindSound, TweenKeys::kModeToTarget, &HashTween::PrepareSound, &HashTween::ApplySound},
    {TweenKeys::kKindPlayOnce, nullptr, &HashTween::PreparePlayOnce, &HashTween::ApplyPlayOnce},
    {TweenKeys::kKindTravel, TweenKeys::kModeToTarget, &HashTween::PrepareTravelRoute, &HashTween::ApplyTravelRoute,
     TweenKeys::kRoute},
    {TweenKeys::kKindTravel, TweenKeys::kModeToTarget, &HashTween::PrepareTravelTo, &HashTween::ApplyTravelTo},
    {TweenKeys::kKindTravel, TweenKeys::kModeByAmount, &HashTween::PrepareTravelBy, &HashTween::ApplyTravelBy},
    {TweenKeys::kKindTravel, TweenKeys::kModeAddAmount, &HashTween::PrepareTravelBy, &HashTween::ApplyTravelBy},
    {TweenKeys::kKindResize, TweenKeys::kModeToTarget, &HashTween::PrepareResizeTo, &HashTween::ApplyResize},
    {TweenKeys::kKindResize, TweenKeys::kModeByAmount, &HashTween::PrepareResizeBy, &HashTween::ApplyResize},
    {TweenKeys::kKindResize, TweenKeys::kModeAddAmount, &HashTween::PrepareResizeAdd, &HashTween::ApplyResize},
    {TweenKeys::kKindTurn, TweenKeys::kModeToTarget, &HashTween::PrepareTurnTo, &HashTween::ApplyTurnTo},
    {TweenKeys::kKindTurn, TweenKeys::kModeAddAmount, &HashTween::PrepareTurnAdd, &HashTween::ApplyTurnBy},
    {TweenKeys::kKindTurn, TweenKeys::kModeByAmount, &HashTween::PrepareTurnBy, &HashTween::ApplyTurnBy},
    {TweenKeys::kKindJitter, TweenKeys::kModeOnPosition, &HashTween::PrepareJitterPosition, &HashTween::ApplyJitterPosition},
    {TweenKeys::kKindJitter, TweenKeys::kModeOnScale, &HashTween::PrepareJitterScale, &HashTween::ApplyJitterScale},
    {TweenKeys::kKindJitter, TweenKeys::kModeOnRotation, &HashTween::PrepareJitterRotation, &HashTween::ApplyJitterRotation},
    {TweenKeys::kKindJolt, TweenKeys::kModeOnPosition, &HashTween::PrepareJoltPosition, &HashTween::ApplyJoltPosition},
    {TweenKeys::kKindJolt, TweenKeys::kModeOnRotation, &HashTween::PrepareJoltRotation, &HashTween::ApplyJoltRotation},
    {TweenKeys::kKindJolt, TweenKeys::kModeOnScale, &HashTween::PrepareJoltScale, &HashTween::ApplyJoltScale},
    {TweenKeys::kKindFace, TweenKeys::kModeToTarget, &HashTween::PrepareFace, &HashTween::ApplyFace},
};

// Gives a reference into v, so callers can assign or add to a component by index. 0 is x, 1 is y
// and any other index is z, so loops must stay within 0 to 2.
float& Axis(Vector3& v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}
// The order must match the indexes of Axis, since ReadAxes and PrepareRelativeTurn use one counter
// for both.
constexpr const char* kAxisKeys[3] = {TweenKeys::kAxisX, TweenKeys::kAxisY, TweenKeys::kAxisZ};

// `goalPosition` and its kin: exactly a Transform (read through it) or exactly a Vector3; any
// other type leaves `end` as it was.
template <class FromTransform>
void ReadGoal(Hashtable* table, const char* key, Vector3& end, FromTransform fromTransform)
{
    // Callers seed the end with the start value, so a goal of another type leaves a tween that
    // covers no distance.
    rt::Object* value = Get(table, key);
    if (IsExactly(value, rt::ClassOf<Transform>()))
        end = fromTransform(static_cast<Transform*>(value));
    else if (IsExactly(value, rt::ClassOf<Vector3>()))
        end = Exact<Vector3>(value);
}

// Every axis key present replaces (or combines with) that component.
template <class Combine>
void ReadAxes(Hashtable* table, Vector3& v, Combine combine)
{
    // Components without a key keep what the caller put there. With v at (1, 2, 3) and only the y
    // key present as 5, a replacing combine gives (1, 5, 3) and an adding one gives (1, 7, 3).
    for (int i = 0; i < 3; ++i)
        if (Has(table, kAxisKeys[i]))
            Axis(v, i) = combine(Axis(v, i), Exact<float>(Get(table, kAxisKeys[i])));
}
} // namespace

// Picks the first matching row of kKinds, lets its preparer capture start and end, then binds its
// applier as the step to run. When no row matches, no preparer runs and apply keeps its former
// value.
void HashTween::PrepareTargets()
{
    if (!kind)
        return;
    const std::string k = rt::StringToUtf8(kind.get());
    // A missing mode becomes an empty text here, but the loop tests the mode reference itself, so
    // a missing mode never matches a row that names one.
    const std::string m = mode ? rt::StringToUtf8(mode.get()) : std::string();
    for (const KindRow& row : kKinds)
    {
        if (k != row.kind)
            continue;
        // A row with a null mode accepts tweens with any mode or none. PlayClip depends on this,
        // as it launches without setting a mode.
        if (row.mode != nullptr && (!mode || m != row.mode))
            continue;
        if (row.withKey != nullptr && !Has(arguments.get(), row.withKey))
            continue;
        (this->*row.prepare)();
        // The applier is bound only after the preparer has run, because it reads the array and end
        // values that the preparer stores.
        const Method applier = row.apply;
        apply = rt::Bind(this, applier);
        // Stopping here keeps later rows of the same kind and mode from preparing the tween a
        // second time.
        return;
    }
}

void TweenKinds::LogError(const char* text)
{
    Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(text)));
}

// Duration from a speed: a zero or negative pace would make a tween that never ends (or runs
// backwards), so it is refused and the given duration kept.
void TweenKinds::ApplyPace(HashTween* tween, float distance)
{
    // The distance is in the unit of the kind: world or local units for travel, degrees for turns
    // and faces, scale units for resizes. A distance of 10 at a pace of 4 gives a duration of 2.5.
    // Preparers call this last, when the end value is final.
    Hashtable* table = tween->arguments.get();
    if (!Has(table, TweenKeys::kPace))
        return;
    const float pace = Exact<float>(Get(table, TweenKeys::kPace));
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(pace > 0.0f))
    {
        Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8("Tween pace must be above zero; keeping the duration.")));
        return;
    }
    // A start equal to the end gives a duration of zero.
    tween->duration = distance / pace;
}

// Runs the tween's easing delegate from a to b at the current progress. The result need not stay
// between a and b, as that depends on the curve.
float TweenKinds::Eased(HashTween* tween, float a, float b)
{
    HashTween::EasingFunction* ease = tween->ease.get();
    // A tween without an easing raises a null reference exception here instead of calling through
    // a null pointer.
    if (ease == nullptr)
        rt::ThrowNullReference();
    return ease->Invoke(a, b, tween->progress);
}

// Each axis is eased by itself at the same progress, so the delegate is invoked three times for
// one vector.
Vector3 TweenKinds::Eased(HashTween* tween, Vector3 a, Vector3 b)
{
    return {Eased(tween, a.x, b.x), Eased(tween, a.y, b.y), Eased(tween, a.z, b.z)};
}

// With physics the body, not the transform, is moved: the transform goes back to where the step
// found it and the body is asked to go where the step put it.
void TweenKinds::HandOffPosition(HashTween* tween)
{
    // Appliers must store beforeStep before they touch the transform and call this after their
    // last write, since both ends of the step are taken from those two moments.
    Transform* t = tween->cachedTransform.get();
    // Recorded even without physics, so afterStep holds the world position reached by the step in
    // both cases.
    tween->afterStep = t->get_position();
    if (!tween->usesPhysics)
        return;
    t->set_position(tween->beforeStep);
    // The body is looked up again on each step, so usesPhysics may be set only while the object
    // has a Rigidbody.
    tween->GetComponent<Rigidbody>()->MovePosition(tween->afterStep);
}

namespace
{
// The vector kinds share a slot scheme: [0] the start, [1] the end or the amplitude, [2] the
// current eased value or offset. Relative moves keep the previous value in [3], while position
// jitter keeps rotation there; [4] holds the rotation at preparation. The length decides which of
// these slots exist.
rt::Ref<rt::Array<Vector3>> NewVectorTargets(int32_t length)
{
    return TweenKinds::NewTargets<Vector3>(length);
}

// The rotation twin of HandOffPosition. It reuses beforeStep and afterStep for Euler angles, so
// what those fields mean depends on the kind that is running.
void HandOffRotation(HashTween* tween)
{
    Transform* t = tween->cachedTransform.get();
    tween->afterStep = t->get_eulerAngles();
    if (!tween->usesPhysics)
        return;
    // The body gets the new rotation as a quaternion, while the transform returns to the angles
    // the step began with.
    t->set_eulerAngles(tween->beforeStep);
    tween->GetComponent<Rigidbody>()->MoveRotation(Quaternion::FromEulerDegrees(tween->afterStep));
}
// Moves the object by what the offset [2] gained since the previous step [3]. While the object is
// kept facing a target, the move uses the axes it had when the tween was prepared ([4]).
void TranslateStep(HashTween* tween)
{
    // Needs five slots when a face target is present, because [4] is read then. Only the gain is
    // applied, so movement added by other code between steps is kept.
    Transform* t = tween->cachedTransform.get();
    Vector3* v = tween->vectorTargets->Items();
    const bool facing = Has(tween->arguments.get(), TweenKeys::kFaceTarget);
    Vector3 facingNow{};
    if (facing)
    {
        facingNow = t->get_eulerAngles();
        // A translation in the object's own space follows its current axes. Turning it back to the
        // prepared angles for the move keeps the path straight while the object turns to its
        // target.
        t->set_eulerAngles(v[4]);
    }
    // With [2] at (3, 0, 0) and [3] at (2, 0, 0) the object moves by (1, 0, 0).
    t->Translate(Vector3::op_Subtraction(v[2], v[3]), Space(tween->space));
    // Without this the whole offset so far would be added again on the next step.
    v[3] = v[2];
    // Puts back the facing found at the start, so the borrowed axes affect the translation alone.
    if (facing)
        t->set_eulerAngles(facingNow);
}
} // namespace

// ---- travel ----

void HashTween::PrepareTravelTo()
{
    Hashtable* table = arguments.get();
    Transform* t = cachedTransform.get();
    vectorTargets = NewVectorTargets(3);
    Vector3* v = vectorTargets->Items();
    // The end starts as a copy of the start, so axes the table doesn't name stay where they are.
    // The same localSpace flag chooses the setter in ApplyTravelTo.
    v[0] = v[1] = localSpace ? t->get_localPosition() : t->get_position();
    // A goal key takes precedence, and axis keys beside it are ignored. The from launchers rely on
    // this when they store the return position under the goal key.
    if (Has(table, TweenKeys::kGoalPosition))
        ReadGoal(table, TweenKeys::kGoalPosition, v[1], [](Transform* goal) { return goal->get_position(); });
    else
        ReadAxes(table, v[1], [](float, float value) { return value; });
    // Facing the motion is turned into facing a fixed point, the destination. It replaces any face
    // target already in the table, and needs v[1] to be final.
    if (Read<bool>(table, TweenKeys::kFaceMotion, false))
        table->set_Item(Key(TweenKeys::kFaceTarget), rt::Ref<rt::Object>(rt::BoxValue(v[1])));
    ApplyPace(this, Vector3::Distance(v[0], v[1]));
}

void HashTween::ApplyTravelTo()
{
    Transform* t = cachedTransform.get();
    Vector3* v = vectorTargets->Items();
    // Kept in world space even for a local tween, because HandOffPosition works in world space.
    beforeStep = t->get_position();
    v[2] = Eased(this, v[0], v[1]);
    // At progress of exactly 1 the stored end is written instead of the eased value, so rounding
    // or a curve that misses its end can't leave the object beside the goal.
    const Vector3 to = progress == 1.0f ? v[1] : v[2];
    if (localSpace)
        t->set_localPosition(to);
    else
        t->set_position(to);
    HandOffPosition(this);
}

void HashTween::PrepareTravelBy()
{
    Hashtable* table = arguments.get();
    Transform* t = cachedTransform.get();
    vectorTargets = NewVectorTargets(5);
    Vector3* v = vectorTargets->Items();
    // TranslateStep uses these angles as the axes of the move while the object faces a target.
    v[4] = t->get_eulerAngles();
    // Slot [3] is seeded with the start position because [2] will hold eased positions, not
    // offsets. From x = 10 with an amount of 4, a linear quarter gives 11, and the first step
    // moves 11 - 10 = 1; a seed of zero would move it by 11.
    v[0] = v[1] = v[3] = t->get_position();
    if (Has(table, TweenKeys::kAmount))
        v[1] = Vector3::op_Addition(v[0], Exact<Vector3>(Get(table, TweenKeys::kAmount)));
    else
        ReadAxes(table, v[1], [](float start, float value) { return start + value; });
    if (Read<bool>(table, TweenKeys::kFaceMotion, false))
        table->set_Item(Key(TweenKeys::kFaceTarget), rt::Ref<rt::Object>(rt::BoxValue(v[1])));
    ApplyPace(this, Vector3::Distance(v[0], v[1]));
}

// Moves by differences and has no separate write of the end value, unlike ApplyTravelTo.
void HashTween::ApplyTravelBy()
{
    Transform* t = cachedTransform.get();
    Vector3* v = vectorTargets->Items();
    beforeStep = t->get_position();
    v[2] = Eased(this, v[0], v[1]);
    TranslateStep(this);
    HandOffPosition(this);
}

// ---- resize ----

void HashTween::PrepareResizeTo()
{
    Hashtable* table = arguments.get();
    vectorTargets = NewVectorTargets(3);
    Vector3* v = vectorTargets->Items();
    // Unnamed axes keep their present scale, since the end begins as the start.
    v[0] = v[1] = cachedTransform->get_localScale();
    if (Has(table, TweenKeys::kGoalScale))
        ReadGoal(table, TweenKeys::kGoalScale, v[1], [](Transform* goal) { return goal->get_localScale(); });
    else
        ReadAxes(table, v[1], [](float, float value) { return value; });
    ApplyPace(this, Vector3::Distance(v[0], v[1]));
}

// The amount is a factor per component: a scale of (1, 2, 1) by (2, 2, 2) ends at (2, 4, 2). With
// axis keys, an absent axis is left unscaled.
void HashTween::PrepareResizeBy()
{
    Hashtable* table = arguments.get();
    vectorTargets = NewVectorTargets(3);
    Vector3* v = vectorTargets->Items();
    v[0] = v[1] = cachedTransform->get_localScale();
    if (Has(table, TweenKeys::kAmount))
        v[1] = Vector3::Multiply(v[1], Exact<Vector3>(Get(table, TweenKeys::kAmount)));
    else
        ReadAxes(table, v[1], [](float start, float value) { return start * value; });
    ApplyPace(this, Vector3::Distance(v[0], v[1]));
}

// The amount is added per component: a scale of (1, 2, 1) with only x given as 0.5 ends at (1.5,
// 2, 1).
void HashTween::PrepareResizeAdd()
{
    Hashtable* table = arguments.get();
    vectorTargets = NewVectorTargets(3);
    Vector3* v = vectorTargets->Items();
    v[0] = v[1] = cachedTransform->get_localScale();
    if (Has(table, TweenKeys::kAmount))
        v[1] = Vector3::op_Addition(v[1], Exact<Vector3>(Get(table, TweenKeys::kAmount)));
    else
        ReadAxes(table, v[1], [](float start, float value) { return start + value; });
    ApplyPace(this, Vector3::Distance(v[0], v[1]));
}

// Serves all three resize preparers, because each has already reduced its input to an absolute end
// scale in [1]. The final step writes that end itself. Scale isn't handed to a physics body.
void HashTween::ApplyResize()
{
    Vector3* v = vectorTargets->Items();
    v[2] = Eased(this, v[0], v[1]);
    cachedTransform->set_localScale(progress == 1.0f ? v[1] : v[2]);
}

// ---- turn ----

void HashTween::PrepareTurnTo()
{
    Hashtable* table = arguments.get();
    Transform* t = cachedTransform.get();
    vectorTargets = NewVectorTargets(3);
    Vector3* v = vectorTargets->Items();
    // The end defaults to the present angles, read in the space that ApplyTurnTo writes to.
    v[0] = v[1] = localSpace ? t->get_localEulerAngles() : t->get_eulerAngles();
    if (Has(table, TweenKeys::kGoalRotation))
        ReadGoal(table, TweenKeys::kGoalRotation, v[1], [](Transform* goal) { return goal->get_eulerAngles(); });
    else
        ReadAxes(table, v[1], [](float, float value) { return value; });
    // The fraction of 1 asks for the full end angle, not one in between. This must come before the
    // pace below, so that the duration is worked out from the angles that will be eased.
    for (int i = 0; i < 3; ++i)
        Axis(v[1], i) = ShortestAngleLerp(Axis(v[0], i), Axis(v[1], i), 1.0f);
    ApplyPace(this, Vector3::Distance(v[0], v[1]));
}

void HashTween::ApplyTurnTo()
{
    Transform* t = cachedTransform.get();
    Vector3* v = vectorTargets->Items();
    beforeStep = t->get_eulerAngles();
    v[2] = Eased(this, v[0], v[1]);
    // The angles are eased as three numbers and become a quaternion only when written.
    const Quaternion to = Quaternion::FromEulerDegrees(progress == 1.0f ? v[1] : v[2]);
    if (localSpace)
        t->set_localRotation(to);
    else
        t->set_rotation(to);
    HandOffRotation(this);
}

namespace
{
// The factor converts table values to degrees. With a start of 30 on y and a value of 0.5, a
// factor of 360 ends at 210 and a factor of 1 ends at 30.5.
void PrepareRelativeTurn(HashTween* tween, float perUnit)
{
    Hashtable* table = tween->arguments.get();
    tween->vectorTargets = NewVectorTargets(4);
    Vector3* v = tween->vectorTargets->Items();
    // The previous value starts at the start angles, so the first step turns only by what was
    // eased since then.
    v[0] = v[1] = v[3] = tween->cachedTransform->get_eulerAngles();
    // The sum isn't reduced to the shortest way, so turns beyond a full circle survive: two turns
    // add 720 degrees.
    if (Has(table, TweenKeys::kAmount))
        v[1] = Vector3::op_Addition(v[1], Vector3::op_Multiply(Exact<Vector3>(Get(table, TweenKeys::kAmount)), perUnit));
    else
        for (int i = 0; i < 3; ++i)
            if (Has(table, kAxisKeys[i]))
                Axis(v[1], i) += Exact<float>(Get(table, kAxisKeys[i])) * perUnit;
    ApplyPace(tween, Vector3::Distance(v[0], v[1]));
}
} // namespace

// Here the table's amount is in degrees.
void HashTween::PrepareTurnAdd()
{
    PrepareRelativeTurn(this, 1.0f);
}

// Here the table's amount is in whole turns, so 0.25 is a quarter turn of 90 degrees.
void HashTween::PrepareTurnBy()
{
    PrepareRelativeTurn(this, 360.0f);
}

void HashTween::ApplyTurnBy()
{
    Transform* t = cachedTransform.get();
    Vector3* v = vectorTargets->Items();
    beforeStep = t->get_eulerAngles();
    v[2] = Eased(this, v[0], v[1]);
    // Turns by the gain since the last step, in the space the tween was given, and [3] then has to
    // catch up to [2].
    t->Rotate(Vector3::op_Subtraction(v[2], v[3]), Space(space));
    v[3] = v[2];
    HandOffRotation(this);
}

// ---- face ----

void HashTween::PrepareFace()
{
    Hashtable* table = arguments.get();
    Transform* t = cachedTransform.get();
    vectorTargets = NewVectorTargets(3);
    Vector3* v = vectorTargets->Items();
    v[0] = t->get_eulerAngles();
    if (Has(table, TweenKeys::kFaceTarget))
        LookAtFaceTarget(t, table);
    else
    {
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8("Tween face needs a face target; the tween stops.")));
        Retire();
    }
    // The look is only measured, not kept.
    v[1] = t->get_eulerAngles();
    // Must follow the reading of v[1] and precede the first step, so that the object turns
    // gradually instead of jumping to the target.
    t->set_eulerAngles(v[0]);
    if (Has(table, TweenKeys::kFaceAxis))
    {
        // The axis choice works on the measured end with the start angles as reference. It runs
        // before the angle loop and the pace, as both take its result.
        KeepFaceAxis(rt::StringToUtf8(ReadText(table, TweenKeys::kFaceAxis).get()), v[1], v[0]);
    }
    for (int i = 0; i < 3; ++i)
        Axis(v[1], i) = ShortestAngleLerp(Axis(v[0], i), Axis(v[1], i), 1.0f);
    ApplyPace(this, Vector3::Distance(v[0], v[1]));
}

void HashTween::ApplyFace()
{
    Vector3* v = vectorTargets->Items();
    v[2] = Eased(this, v[0], v[1]);
    const Quaternion to = Quaternion::FromEulerDegrees(v[2]);
    if (localSpace)
        cachedTransform->set_localRotation(to);
    else
        cachedTransform->set_rotation(to);
}

// ---- jitter ----

namespace
{
// [2] = a random offset within the amplitude [1], shrinking linearly to nothing over the run.
void JitterOffset(HashTween* tween)
{
    // With an amplitude of 2 at progress 0.75, k is 0.25 and the offset falls between -0.5 and
    // 0.5. An axis with zero amplitude stays at zero. The tween's easing plays no part.
    Vector3* v = tween->vectorTargets->Items();
    const float k = 1.0f - tween->progress;
    for (int i = 0; i < 3; ++i)
        Axis(v[2], i) = Random::Range(-Axis(v[1], i) * k, Axis(v[1], i) * k);
}
// Declared early because the jitter preparers come before its definition among the jolt helpers.
// Both unnamed namespaces in one source file are the same namespace, so the two match.
void PrepareAmplitude(HashTween* tween, int32_t length);
} // namespace

void HashTween::PrepareJitterPosition()
{
    // Comes first because it allocates the array that the next lines fill.
    PrepareAmplitude(this, 4);
    Vector3* v = vectorTargets->Items();
    v[0] = cachedTransform->get_position();
    v[3] = cachedTransform->get_eulerAngles();
}

// The start is taken and written in world space whatever `localSpace` says, so the object shakes
// about the point where it stood.
void HashTween::ApplyJitterPosition()
{
    Transform* t = cachedTransform.get();
    Vector3* v = vectorTargets->Items();
    beforeStep = t->get_position();
    const bool facing = Has(arguments.get(), TweenKeys::kFaceTarget);
    Vector3 facingNow{};
    if (facing)
    {
        facingNow = t->get_eulerAngles();
        t->set_eulerAngles(v[3]);
    }
    JitterOffset(this);
    // Each step is start plus a fresh offset, never the last position plus an offset, so the
    // shaking doesn't drift. At progress 1 the offset is zero and the object is back at its start.
    t->set_position(Vector3::op_Addition(v[0], v[2]));
    if (facing)
        t->set_eulerAngles(facingNow);
    HandOffPosition(this);
}

void HashTween::PrepareJitterScale()
{
    PrepareAmplitude(this, 3);
    // The start scale is needed because every step is built from it.
    vectorTargets->Items()[0] = cachedTransform->get_localScale();
}

void HashTween::ApplyJitterScale()
{
    Vector3* v = vectorTargets->Items();
    JitterOffset(this);
    cachedTransform->set_localScale(Vector3::op_Addition(v[0], v[2]));
}

void HashTween::PrepareJitterRotation()
{
    PrepareAmplitude(this, 3);
    vectorTargets->Items()[0] = cachedTransform->get_eulerAngles();
}

void HashTween::ApplyJitterRotation()
{
    Transform* t = cachedTransform.get();
    Vector3* v = vectorTargets->Items();
    beforeStep = t->get_eulerAngles();
    // Returning to the start angles first keeps the random turns from adding up over the steps.
    // beforeStep is taken earlier, so a physics body still turns from where the step found it.
    t->set_eulerAngles(v[0]);
    JitterOffset(this);
    t->Rotate(v[2], Space(space));
    HandOffRotation(this);
}

// ---- jolt ----

namespace
{
// Fills only [1], the amplitude; the start and rotation slots are left to the calling preparer.
// With axis keys, an axis without a key keeps the value it has in the new array.
void PrepareAmplitude(HashTween* tween, int32_t length)
{
    Hashtable* table = tween->arguments.get();
    tween->vectorTargets = NewVectorTargets(length);
    Vector3* v = tween->vectorTargets->Items();
    if (Has(table, TweenKeys::kAmount))
        v[1] = Exact<Vector3>(Get(table, TweenKeys::kAmount));
    else
        ReadAxes(table, v[1], [](float, float value) { return value; });
}
// [2] = the jolt curve of each non-zero amplitude at the current progress.
void JoltOffset(HashTween* tween)
{
    // An axis with zero amplitude is skipped and its [2] is not written, so this relies on the new
    // array starting at zero. The curve takes progress directly, without the tween's easing
    // delegate.
    Vector3* v = tween->vectorTargets->Items();
    for (int i = 0; i < 3; ++i)
        if (Axis(v[1], i) != 0.0f)
            Axis(v[2], i) = HashTween::JoltCurve(Axis(v[1], i), tween->progress);
}
} // namespace

void HashTween::PrepareJoltPosition()
{
    // Five slots, because TranslateStep reads the previous offset in [3] and the prepared angles
    // in [4]. No start position is stored, as the applier only adds differences.
    PrepareAmplitude(this, 5);
    vectorTargets->Items()[4] = cachedTransform->get_eulerAngles();
}

void HashTween::ApplyJoltPosition()
{
    // The order matters: remember the position, compute the offset, move by its gain, then hand
    // the result to physics.
    beforeStep = cachedTransform->get_position();
    JoltOffset(this);
    TranslateStep(this);
    HandOffPosition(this);
}

void HashTween::PrepareJoltRotation()
{
    // The fourth slot is the offset of the previous step. It isn't set here, so the first turn
    // relies on it starting at zero.
    PrepareAmplitude(this, 4);
}

void HashTween::ApplyJoltRotation()
{
    Transform* t = cachedTransform.get();
    Vector3* v = vectorTargets->Items();
    beforeStep = t->get_eulerAngles();
    JoltOffset(this);
    // The offset is measured from the jolt's beginning, so only its change is turned; repeating
    // the whole offset would add up over the steps.
    t->Rotate(Vector3::op_Subtraction(v[2], v[3]), Space(space));
    v[3] = v[2];
    HandOffRotation(this);
}

void HashTween::PrepareJoltScale()
{
    PrepareAmplitude(this, 3);
    vectorTargets->Items()[0] = cachedTransform->get_localScale();
}

void HashTween::ApplyJoltScale()
{
    Vector3* v = vectorTargets->Items();
    JoltOffset(this);
    // Scale is rebuilt from the stored start each time, so no previous offset is needed and three
    // slots are enough.
    cachedTransform->set_localScale(Vector3::op_Addition(v[0], v[2]));
}
