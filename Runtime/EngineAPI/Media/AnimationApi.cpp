/*
 * Forwards the managed animation classes to the engine and registers them, with their enums and
 * data structs, under their managed names. Most methods are thin: they turn references into raw
 * pointers, enums and flags into 32-bit integers and structs into addresses, then turn the result
 * back. The logic kept on this side is the lookup and enumeration of animation states, the
 * comparison of tracked native pointers, the source checks of animation events and the name tests,
 * which hash a string through Animator and compare it with stored hashes. The registration blocks
 * tie each managed name to its C++ member.
 */
#include "Runtime/EngineAPI/Media/AnimationApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Calls/AnimationCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

#include <cstring>

namespace OlvexEngine
{
namespace
{
OLVEX_ANIMATION_CALLS(OLVEX_INTERNAL_CALL_SLOT)
OLVEX_ANIMATOR_CALLS(OLVEX_INTERNAL_CALL_SLOT)
OLVEX_PLAYABLE_CALLS(OLVEX_INTERNAL_CALL_SLOT)

bool PointerOf(TrackedNativeReference* reference, void*& pointer)
{
    // Both a null reference and a wrapper around a null pointer yield a null pointer here; the
    // return value is what tells the two apart.
    pointer = reference != nullptr ? reference->nativePtr : nullptr;
    return reference != nullptr;
}
} // namespace

// Compares the wrapped pointers, not the wrapper objects: two separate wrappers of one native
// object are equal. A null reference also equals a wrapper whose nativePtr is null, so managed
// code can test such a wrapper against null and get true.
bool TrackedNativeReference::op_Equality(rt::Ref<TrackedNativeReference> a, rt::Ref<TrackedNativeReference> b)
{
    void* left = nullptr;
    void* right = nullptr;
    const bool hasLeft = PointerOf(a.get(), left);
    const bool hasRight = PointerOf(b.get(), right);
    if (!hasLeft && !hasRight)
        return true;
    return left == right;
}

bool TrackedNativeReference::Equals(rt::Object* other)
{
    // Goes through op_Equality so that both comparisons follow one rule. An argument that the cast
    // turns into null is therefore compared as a null pointer.
    return op_Equality(this, rt::Ref<TrackedNativeReference>(rt::As<TrackedNativeReference>(other)));
}

float AnimationState::get_time()
{
    return s_GetTime(this);
}

void AnimationState::set_time(float value)
{
    s_SetTime(this, value);
}

float AnimationState::get_speed()
{
    return s_GetSpeed(this);
}

void AnimationState::set_speed(float value)
{
    s_SetSpeed(this, value);
}

float AnimationState::get_length()
{
    return s_GetLength(this);
}

rt::Ref<rt::String> AnimationState::get_name()
{
    return rt::Ref<rt::String>(s_AnimationGetName(this));
}

// Starts the named animation. The engine reports the outcome as an integer, and any nonzero value
// becomes true.
bool Animation::Play(rt::Ref<rt::String> animation, PlayMode mode)
{
    // The engine call takes the address of a string pointer, so the reference is first unpacked
    // into a local that has one. A null name arrives as a valid address holding a null pointer.
    // IsPlaying and Animator::StringToHash do the same.
    rt::String* name = animation.get();
    return s_AnimationPlay(this, &name, static_cast<int32_t>(mode)) != 0;
}

bool Animation::PlayDefaultAnimation(PlayMode mode)
{
    return s_PlayDefault(this, static_cast<int32_t>(mode)) != 0;
}

bool Animation::IsPlaying(rt::Ref<rt::String> name)
{
    rt::String* text = name.get();
    return s_AnimationIsPlaying(this, &text) != 0;
}

bool Animation::get_isPlaying()
{
    return s_IsPlayingAny(this) != 0;
}

// Static form that takes the component as an argument instead of as this; it is registered as a
// managed method of its own beside Sample.
void Animation::INTERNAL_CALL_Sample(rt::Ref<Animation> self)
{
    s_Sample(self.get());
}

rt::Ref<AnimationState> Animation::GetStateAtIndex(int32_t index)
{
    // The engine call's result is converted to AnimationState by a runtime cast before it is
    // wrapped, as the declared return type needs the derived class. get_Item and the enumerator
    // both get their states through here.
    return rt::Ref<AnimationState>(
        rt::CastObject<AnimationState>(s_GetStateAtIndex(this, index)));
}

int32_t Animation::GetStateCount()
{
    return s_GetStateCount(this);
}

// Looks a state up by name with a linear walk over the indices, at the cost of engine calls for
// every state visited. When two states share a name, the one with the lower index is returned. An
// unknown name gives null and raises nothing, so callers have to test the result. Code that needs
// a state repeatedly does better to keep the reference.
rt::Ref<AnimationState> Animation::get_Item(rt::Ref<rt::String> name)
{
    const int32_t count = GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<AnimationState> state = GetStateAtIndex(i);
        if (rt::StringEquals(state->get_name().get(), name.get()))
            return state;
    }
    return nullptr;
}

rt::Ref<AnimationEnumerator> Animation::GetEnumerator()
{
    rt::Ref<AnimationEnumerator> enumerator = rt::New<AnimationEnumerator>();
    // The enumerator keeps a reference to this component and reads states from it on demand; no
    // list of states is copied.
    enumerator->outer = this;
    // Starts one before the first state, because MoveNext increments before it tests.
    enumerator->currentIndex = -1;
    return enumerator;
}

// Steps to the next state and tells whether there is one. With two states the index goes from -1
// to 0 (true), 1 (true) and 2 (false). The count is read again on each call, so states added or
// removed during the loop change where it ends.
bool AnimationEnumerator::MoveNext()
{
    const int32_t count = outer->GetStateCount();
    // The increment happens even when the result is false, so further calls after the end keep
    // moving the index upward.
    return ++currentIndex < count;
}

// Fetches the state anew on each read. The index is passed on unchecked, so the value is
// meaningful only after MoveNext has returned true: before the first call the index is -1, and
// after the last it equals the count or more.
rt::Ref<rt::Object> AnimationEnumerator::get_Current()
{
    return outer->GetStateAtIndex(currentIndex);
}

// Gives both strings an object, so a new event does not hold null in them. GetHashCode depends on
// this for the function name, which it refuses when null.
void AnimationEvent::ctor()
{
    m_FunctionName = rt::NewStringUtf8("");
    m_StringParameter = rt::NewStringUtf8("");
}

rt::Ref<AnimationState> AnimationEvent::get_animationState()
{
    // Source 1 marks an event fired by a legacy Animation. A mismatch is logged and not raised, so
    // execution goes on and the caller still receives the stored field.
    if (m_Source != 1)
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8("AnimationEvent was not fired by a legacy Animation: it has no animation state.")));
    return m_StateSender;
}

AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
{
    // Source 2 marks an event fired by an Animator. As in get_animationState, a mismatch only logs
    // an error and the stored struct is returned all the same.
    if (m_Source != 2)
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8("AnimationEvent was not fired by an Animator: its state info is empty.")));
    return m_AnimatorStateInfo;
}

AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
{
    // The same source test as for the state info, since both structs belong to events fired by an
    // Animator.
    if (m_Source != 2)
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8("AnimationEvent was not fired by an Animator: its clip info is empty.")));
    return m_AnimatorClipInfo;
}

// Combines the function name with the time; the other fields do not take part, so events that
// differ only in their parameters share a hash. At time 0 the result is the name's hash times 33,
// while time 1 adds 0x3F800000, or 1065353216.
int32_t AnimationEvent::GetHashCode()
{
    // Tested by hand because a C++ call through a null pointer is undefined behaviour; this way
    // managed code gets its usual null reference exception.
    if (m_FunctionName.get() == nullptr)
        rt::ThrowNullReference();
    // The float's hash is its bit pattern, with both zeros alike.
    int32_t timeBits = 0;
    // Copies the bits rather than converting the number, so times such as 0.25 and 0.75 stay
    // distinct where a conversion to an integer would make both 0. The copy through memcpy also
    // respects the aliasing rules.
    if (m_Time != 0.0f)
        std::memcpy(&timeBits, &m_Time, sizeof(timeBits));
    return m_FunctionName->GetHashCode() * 33 + timeBits;
}

// Turns a name into the integer used for comparisons with stored hashes. The name tests of the
// state and transition structs all go through this call, so both sides of their comparisons must
// use the engine's same hash.
int32_t Animator::StringToHash(rt::Ref<rt::String> name)
{
    rt::String* text = name.get();
    return s_StringToHash(&text);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    // Zeroed before the call, so the fields have defined values even where the engine writes
    // nothing. The engine fills the struct through its address, and the caller receives a copy
    // that does not follow later changes.
    AnimatorStateInfo info{};
    s_GetCurrentAnimatorStateInfo(this, layerIndex, &info);
    return info;
}

void Animator::Play(int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    s_AnimatorPlay(this, stateNameHash, layer, normalizedTime);
}

void Animator::Update(float deltaTime) { s_AnimatorUpdate(this, deltaTime); }
void Animator::SetTriggerID(int32_t id) { s_SetTriggerID(this, id); }
void Animator::ResetTriggerID(int32_t id) { s_ResetTriggerID(this, id); }
// Booleans cross to the engine as the integers 1 and 0, and GetBoolID turns any nonzero answer
// back into true.
void Animator::SetBoolID(int32_t id, bool value) { s_SetBoolID(this, id, value ? 1 : 0); }
bool Animator::GetBoolID(int32_t id) { return s_GetBoolID(this, id) != 0; }
void Animator::SetFloatID(int32_t id, float value) { s_SetFloatID(this, id, value); }
float Animator::GetFloatID(int32_t id) { return s_GetFloatID(this, id); }
void Animator::SetIntegerID(int32_t id, int32_t value) { s_SetIntegerID(this, id, value); }
// The address passed is that of the by-value parameter, so it is valid only while the call runs.
// The goal travels as its integer value, with no range check on this side.
void Animator::SetIKPosition(AvatarIKGoal goal, Vector3 goalPosition) { s_SetIKPosition(this, static_cast<int32_t>(goal), &goalPosition); }
Vector3 Animator::GetIKPosition(AvatarIKGoal goal)
{
    // The result comes back through a pointer, so a local is initialised first and then returned
    // by value; GetIKRotation follows the same pattern.
    Vector3 position{};
    s_GetIKPosition(this, static_cast<int32_t>(goal), &position);
    return position;
}
void Animator::SetIKRotation(AvatarIKGoal goal, Quaternion goalRotation) { s_SetIKRotation(this, static_cast<int32_t>(goal), &goalRotation); }
Quaternion Animator::GetIKRotation(AvatarIKGoal goal)
{
    Quaternion rotation{};
    s_GetIKRotation(this, static_cast<int32_t>(goal), &rotation);
    return rotation;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float value) { s_SetIKPositionWeight(this, static_cast<int32_t>(goal), value); }
float Animator::GetIKPositionWeight(AvatarIKGoal goal) { return s_GetIKPositionWeight(this, static_cast<int32_t>(goal)); }
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float value) { s_SetIKRotationWeight(this, static_cast<int32_t>(goal), value); }
float Animator::GetIKRotationWeight(AvatarIKGoal goal) { return s_GetIKRotationWeight(this, static_cast<int32_t>(goal)); }
// Plays a tree of playables instead of a state. The overload is chosen by its single Playable
// argument, and the raw object pointer goes to the engine without a null test here.
void Animator::Play(rt::Ref<Experimental::Director::Playable> root) { s_AnimatorPlayTree(this, root.get()); }
void Animator::SetLookAtPosition(Vector3 lookAtPosition) { s_SetLookAtPosition(this, &lookAtPosition); }
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight)
{
    s_SetLookAtWeight(this, weight, bodyWeight, headWeight, eyesWeight, clampWeight);
}
int32_t Animator::GetIntegerID(int32_t id) { return s_GetIntegerID(this, id); }

// Accepts any of the three identifiers stored for the state, so the caller need not know which
// form the name has. The string is hashed once and only integers are compared, which means that a
// different string with the same hash would match too.
bool AnimatorStateInfo::MatchesName(rt::Ref<rt::String> name)
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_FullPath || hash == m_Name || hash == m_Path;
}

bool AnimatorStateInfo::MatchesTag(rt::Ref<rt::String> tag)
{
    // A tag is compared with the tag hash alone, so a state's name never satisfies this test
    // unless the hashes coincide.
    return Animator::StringToHash(tag) == m_Tag;
}

// Tests two of the transition's hashes. The user name is left out on purpose of the result: a
// match on it alone gives false here and is found by MatchesUserName.
bool AnimatorTransitionInfo::MatchesName(rt::Ref<rt::String> name)
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_Name || hash == m_FullPath;
}

bool AnimatorTransitionInfo::MatchesUserName(rt::Ref<rt::String> name)
{
    // Compares with the user name hash only, the counterpart of MatchesName for the third stored
    // hash.
    return Animator::StringToHash(name) == m_UserName;
}

// The enums are registered because methods such as Play and SetIKPosition expose them in their
// managed signatures, although the engine calls receive plain integers.
OLX_REGISTER_ENUM(PlayMode, "PlayMode", "OlvexEngine", rt::kEngineImageName);
OLX_REGISTER_ENUM(AvatarIKGoal, "AvatarIKGoal", "OlvexEngine", rt::kEngineImageName);
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(TrackedNativeReference, "TrackedNativeReference", "OlvexEngine", rt::kEngineImageName)
{
    // The managed field name differs from the C++ member name. The string is what managed code
    // sees, so renaming nativePtr in C++ leaves it unchanged.
    c.field("m_Ptr", &TrackedNativeReference::nativePtr, rt::Internal);
    c.method("op_Equality", &TrackedNativeReference::op_Equality);
    c.method("op_Inequality", &TrackedNativeReference::op_Inequality);
}

OLX_REGISTER_NAMED(AnimationState, "AnimationState", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // Time and speed are registered with a getter and a setter; length and name have a getter
    // alone and are read-only to managed code.
    c.property("time", &AnimationState::get_time, &AnimationState::set_time);
    c.property("speed", &AnimationState::get_speed, &AnimationState::set_speed);
    c.property("length", &AnimationState::get_length);
    c.property("name", &AnimationState::get_name);
}

OLX_REGISTER_NAMED(Animation, "Animation", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // The address of an overloaded method is ambiguous by itself, so rt::overload names the
    // signature wanted. All three forms share one managed name and are told apart by their
    // parameters.
    c.method("Play", rt::overload<bool()>(&Animation::Play));
    c.method("Play", rt::overload<bool(rt::Ref<rt::String>)>(&Animation::Play));
    c.method("Play", rt::overload<bool(rt::Ref<rt::String>, PlayMode)>(&Animation::Play));
    c.method("PlayDefaultAnimation", &Animation::PlayDefaultAnimation);
    c.method("IsPlaying", &Animation::IsPlaying);
    c.property("isPlaying", &Animation::get_isPlaying);
    c.method("Sample", &Animation::Sample);
    c.method("INTERNAL_CALL_Sample", &Animation::INTERNAL_CALL_Sample);
    c.method("GetStateAtIndex", &Animation::GetStateAtIndex);
    c.method("GetStateCount", &Animation::GetStateCount);
    // Item is the name under which C# indexers are compiled, so managed code reaches get_Item as
    // animation[name].
    c.property("Item", &Animation::get_Item);
    c.method("GetEnumerator", &Animation::GetEnumerator);
}

OLX_REGISTER_NAMED(AnimationEnumerator, "Enumerator", "OlvexEngine", rt::kEngineImageName)
{
    // The managed name is just Enumerator, nested in Animation, while the C++ class stands on its
    // own. Implementing IEnumerator lets a managed foreach loop drive MoveNext and Current.
    c.nested_in<Animation>();
    c.implements<rt::IEnumerator>();
    c.field("outer", &AnimationEnumerator::outer, rt::Private);
    c.field("currentIndex", &AnimationEnumerator::currentIndex, rt::Private);
    c.method("MoveNext", &AnimationEnumerator::MoveNext);
    c.property("Current", &AnimationEnumerator::get_Current);
    c.method("Reset", &AnimationEnumerator::Reset);
}

OLX_REGISTER_NAMED(AnimatorStateInfo, "AnimatorStateInfo", "OlvexEngine", rt::kEngineImageName)
{
    // The fields are private to managed code, which reads them through the getters below. No
    // setters are registered, so a state info is a read-only snapshot for scripts.
    c.field("m_Name", &AnimatorStateInfo::m_Name, rt::Private);
    c.field("m_Path", &AnimatorStateInfo::m_Path, rt::Private);
    c.field("m_FullPath", &AnimatorStateInfo::m_FullPath, rt::Private);
    c.field("m_NormalizedTime", &AnimatorStateInfo::m_NormalizedTime, rt::Private);
    c.field("m_Length", &AnimatorStateInfo::m_Length, rt::Private);
    c.field("m_Speed", &AnimatorStateInfo::m_Speed, rt::Private);
    c.field("m_SpeedMultiplier", &AnimatorStateInfo::m_SpeedMultiplier, rt::Private);
    c.field("m_Tag", &AnimatorStateInfo::m_Tag, rt::Private);
    c.field("m_Loop", &AnimatorStateInfo::m_Loop, rt::Private);
    c.property("shortNameHash", &AnimatorStateInfo::get_shortNameHash);
    c.property("nameHash", &AnimatorStateInfo::get_nameHash);
    c.property("fullPathHash", &AnimatorStateInfo::get_fullPathHash);
    c.property("normalizedTime", &AnimatorStateInfo::get_normalizedTime);
    c.property("length", &AnimatorStateInfo::get_length);
    c.property("speed", &AnimatorStateInfo::get_speed);
    c.property("speedMultiplier", &AnimatorStateInfo::get_speedMultiplier);
    c.property("tagHash", &AnimatorStateInfo::get_tagHash);
    c.property("loop", &AnimatorStateInfo::get_loop);
    c.method("MatchesName", &AnimatorStateInfo::MatchesName);
    c.method("MatchesTag", &AnimatorStateInfo::MatchesTag);
}

OLX_REGISTER_NAMED(AnimatorTransitionInfo, "AnimatorTransitionInfo", "OlvexEngine", rt::kEngineImageName)
{
    // Registered like the state info: private fields, getters without setters, and name tests that
    // work on the stored hashes.
    c.field("m_FullPath", &AnimatorTransitionInfo::m_FullPath, rt::Private);
    c.field("m_UserName", &AnimatorTransitionInfo::m_UserName, rt::Private);
    c.field("m_Name", &AnimatorTransitionInfo::m_Name, rt::Private);
    c.field("m_NormalizedTime", &AnimatorTransitionInfo::m_NormalizedTime, rt::Private);
    c.field("m_AnyState", &AnimatorTransitionInfo::m_AnyState, rt::Private);
    c.field("m_TransitionType", &AnimatorTransitionInfo::m_TransitionType, rt::Private);
    c.property("fullPathHash", &AnimatorTransitionInfo::get_fullPathHash);
    c.property("userNameHash", &AnimatorTransitionInfo::get_userNameHash);
    c.property("nameHash", &AnimatorTransitionInfo::get_nameHash);
    c.property("normalizedTime", &AnimatorTransitionInfo::get_normalizedTime);
    c.property("anyState", &AnimatorTransitionInfo::get_anyState);
    c.property("transitionFlags", &AnimatorTransitionInfo::get_transitionFlags);
    c.method("MatchesName", &AnimatorTransitionInfo::MatchesName);
    c.method("MatchesUserName", &AnimatorTransitionInfo::MatchesUserName);
}

OLX_REGISTER_NAMED(SkeletonBone, "SkeletonBone", "OlvexEngine", rt::kEngineImageName)
{
    c.field("name", &SkeletonBone::name, rt::Public);
    c.field("transformModified", &SkeletonBone::transformModified, rt::Public);
}

OLX_REGISTER_NAMED(HumanLimit, "HumanLimit", "OlvexEngine", rt::kEngineImageName)
{
    // As with the tracked reference, the managed names carry a prefix that the C++ members lack,
    // so both spellings have to be kept in step by hand.
    c.field("m_AxisLength", &HumanLimit::axisLength, rt::Private);
    c.field("m_UseDefaultValues", &HumanLimit::useDefaultValues, rt::Private);
}

OLX_REGISTER_NAMED(HumanBone, "HumanBone", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_BoneName", &HumanBone::m_BoneName, rt::Private);
    c.field("m_HumanName", &HumanBone::m_HumanName, rt::Private);
    // The limit is a public field that scripts can change directly, while the two names stay
    // private and go through properties.
    c.field("limit", &HumanBone::limit, rt::Public);
    c.property("boneName", &HumanBone::get_boneName, &HumanBone::set_boneName);
    c.property("humanName", &HumanBone::get_humanName, &HumanBone::set_humanName);
}

OLX_REGISTER_NAMED(Animator, "Animator", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("StringToHash", &Animator::StringToHash);
    c.method("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo);
    // Play carries three signatures under one name: by state hash, by state name and, at the end
    // of this block, by playable. Each needs its own rt::overload line.
    c.method("Play", rt::overload<void(int32_t, int32_t, float)>(&Animator::Play));
    c.method("Play", rt::overload<void(rt::Ref<rt::String>, int32_t, float)>(&Animator::Play));
    c.method("Update", &Animator::Update);
    // Parameters come in pairs with distinct names: one method takes the parameter's name and its
    // ID counterpart takes the integer. Distinct names mean that no overload selection is needed
    // here, unlike for Play.
    c.method("SetTrigger", &Animator::SetTrigger);
    c.method("SetTriggerID", &Animator::SetTriggerID);
    c.method("ResetTrigger", &Animator::ResetTrigger);
    c.method("ResetTriggerID", &Animator::ResetTriggerID);
    c.method("SetBool", &Animator::SetBool);
    c.method("SetBoolID", &Animator::SetBoolID);
    c.method("GetBool", &Animator::GetBool);
    c.method("GetBoolID", &Animator::GetBoolID);
    c.method("SetFloat", &Animator::SetFloat);
    c.method("SetFloatID", &Animator::SetFloatID);
    c.method("GetFloat", &Animator::GetFloat);
    c.method("GetFloatID", &Animator::GetFloatID);
    c.method("SetInteger", &Animator::SetInteger);
    c.method("SetIntegerID", &Animator::SetIntegerID);
    c.method("GetInteger", &Animator::GetInteger);
    c.method("GetIntegerID", &Animator::GetIntegerID);
    c.method("SetIKPosition", &Animator::SetIKPosition);
    c.method("GetIKPosition", &Animator::GetIKPosition);
    c.method("SetIKRotation", &Animator::SetIKRotation);
    c.method("GetIKRotation", &Animator::GetIKRotation);
    c.method("SetIKPositionWeight", &Animator::SetIKPositionWeight);
    c.method("GetIKPositionWeight", &Animator::GetIKPositionWeight);
    c.method("SetIKRotationWeight", &Animator::SetIKRotationWeight);
    c.method("GetIKRotationWeight", &Animator::GetIKRotationWeight);
    c.method("SetLookAtPosition", &Animator::SetLookAtPosition);
    // The five-weight form passes straight to the engine; the one-weight form is registered beside
    // it under the same name.
    c.method("SetLookAtWeight", rt::overload<void(float, float, float, float, float)>(&Animator::SetLookAtWeight));
    c.method("SetLookAtWeight", rt::overload<void(float)>(&Animator::SetLookAtWeight));
    c.method("Play", rt::overload<void(rt::Ref<Experimental::Director::Playable>)>(&Animator::Play));
}

OLX_REGISTER_NAMED(AnimatorClipInfo, "AnimatorClipInfo", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_ClipInstanceID", &AnimatorClipInfo::m_ClipInstanceID, rt::Private);
    c.field("m_Weight", &AnimatorClipInfo::m_Weight, rt::Private);
}

OLX_REGISTER_NAMED(AnimationEvent, "AnimationEvent", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("m_Time", &AnimationEvent::m_Time, rt::Internal);
    c.field("m_FunctionName", &AnimationEvent::m_FunctionName, rt::Internal);
    c.field("m_StringParameter", &AnimationEvent::m_StringParameter, rt::Internal);
    c.field("m_ObjectReferenceParameter", &AnimationEvent::m_ObjectReferenceParameter, rt::Internal);
    c.field("m_FloatParameter", &AnimationEvent::m_FloatParameter, rt::Internal);
    c.field("m_IntParameter", &AnimationEvent::m_IntParameter, rt::Internal);
    c.field("m_MessageOptions", &AnimationEvent::m_MessageOptions, rt::Internal);
    c.field("m_Source", &AnimationEvent::m_Source, rt::Internal);
    c.field("m_StateSender", &AnimationEvent::m_StateSender, rt::Internal);
    c.field("m_AnimatorStateInfo", &AnimationEvent::m_AnimatorStateInfo, rt::Internal);
    c.field("m_AnimatorClipInfo", &AnimationEvent::m_AnimatorClipInfo, rt::Internal);
    c.ctor(&AnimationEvent::ctor);
    c.property("time", &AnimationEvent::get_time, &AnimationEvent::set_time);
    c.property("functionName", &AnimationEvent::get_functionName, &AnimationEvent::set_functionName);
    c.property("stringParameter", &AnimationEvent::get_stringParameter, &AnimationEvent::set_stringParameter);
    // A second managed name for stringParameter: both use the same accessors, so writing one
    // changes what the other reads.
    c.property("data", &AnimationEvent::get_stringParameter, &AnimationEvent::set_stringParameter);
    c.property("objectReferenceParameter", &AnimationEvent::get_objectReferenceParameter,
               &AnimationEvent::set_objectReferenceParameter);
    c.property("floatParameter", &AnimationEvent::get_floatParameter, &AnimationEvent::set_floatParameter);
    c.property("intParameter", &AnimationEvent::get_intParameter, &AnimationEvent::set_intParameter);
    c.property("messageOptions", &AnimationEvent::get_messageOptions, &AnimationEvent::set_messageOptions);
    // The three getters after these two flags log an error on the wrong source, so handlers that
    // serve both kinds of event should test the flags first.
    c.property("isFiredByLegacy", &AnimationEvent::get_isFiredByLegacy);
    c.property("isFiredByAnimator", &AnimationEvent::get_isFiredByAnimator);
    c.property("animationState", &AnimationEvent::get_animationState);
    c.property("animatorStateInfo", &AnimationEvent::get_animatorStateInfo);
    c.property("animatorClipInfo", &AnimationEvent::get_animatorClipInfo);
}

namespace OlvexEngine::Experimental::Director
{
rt::Ref<Playable> Playable::Create(rt::Ref<rt::Type> type)
{
    // A static_cast does no runtime check, unlike the cast in GetStateAtIndex: the engine has to
    // return a Playable or null, and null stays null. GetInput and GetOutput rely on the same
    // rule.
    return rt::Ref<Playable>(static_cast<Playable*>(s_PlayableCreate(type.get())));
}
// Links an output port of source to an input port of target. It is static, so neither end is this,
// and the argument order matters: both objects first, then the source's port, then the target's.
// Failure is reported as false.
bool Playable::Connect(rt::Ref<Playable> source, rt::Ref<Playable> target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    return s_PlayableConnect(source.get(), target.get(), sourceOutputPort, targetInputPort) != 0;
}
void Playable::Disconnect(int32_t inputPort) { s_PlayableDisconnect(this, inputPort); }
int32_t Playable::get_inputCount() { return s_PlayableInputCount(this); }
int32_t Playable::get_outputCount() { return s_PlayableOutputCount(this); }
rt::Ref<Playable> Playable::GetInput(int32_t inputPort) { return rt::Ref<Playable>(static_cast<Playable*>(s_PlayableGetInput(this, inputPort))); }
rt::Ref<Playable> Playable::GetOutput(int32_t outputPort)
{
    return rt::Ref<Playable>(static_cast<Playable*>(s_PlayableGetOutput(this, outputPort)));
}
float Playable::GetInputWeight(int32_t inputPort) { return s_PlayableGetInputWeight(this, inputPort); }
void Playable::SetInputWeight(int32_t inputPort, float weight) { s_PlayableSetInputWeight(this, inputPort, weight); }
// Playable time is a double, while AnimationState keeps its time as a float; narrowing it here
// would lose precision at large times.
double Playable::get_time() { return s_PlayableGetTime(this); }
void Playable::set_time(double value) { s_PlayableSetTime(this, value); }
// The engine's integer is cast without a range check, so PlayState must keep the same numbering as
// the engine.
PlayState Playable::get_state() { return static_cast<PlayState>(s_PlayableGetState(this)); }
void Playable::set_state(PlayState value) { s_PlayableSetState(this, static_cast<int32_t>(value)); }
// Only forwards to the engine; this wrapper does not touch m_Ptr itself.
void Playable::Dispose() { s_PlayableDispose(this); }
OLX_REGISTER_ENUM(PlayState, "PlayState", "OlvexEngine.Experimental.Director", rt::kEngineImageName);
} // namespace OlvexEngine::Experimental::Director

OLX_REGISTER_NAMED(OlvexEngine::Experimental::Director::Playable, "Playable", "OlvexEngine.Experimental.Director",
                   rt::kEngineImageName)
{
    using OlvexEngine::Experimental::Director::Playable;
    // The pointer field is registered as internal, so scripts outside the engine's assembly cannot
    // reach it directly.
    c.field("m_Ptr", &Playable::m_Ptr, rt::Internal);
    c.method("Create", rt::overload<rt::Ref<Playable>(rt::Ref<rt::Type>)>(&Playable::Create));
    c.method("Connect", &Playable::Connect);
    c.method("Disconnect", &Playable::Disconnect);
    c.method("IsValid", &Playable::IsValid);
    c.method("GetInput", &Playable::GetInput);
    c.method("GetOutput", &Playable::GetOutput);
    c.method("GetInputWeight", &Playable::GetInputWeight);
    c.method("SetInputWeight", &Playable::SetInputWeight);
    c.method("Dispose", &Playable::Dispose);
    c.property("inputCount", &Playable::get_inputCount);
    c.property("outputCount", &Playable::get_outputCount);
    c.property("time", &Playable::get_time, &Playable::set_time);
    c.property("state", &Playable::get_state, &Playable::set_state);
}

OLX_REGISTER_NAMED(OlvexEngine::Experimental::Director::FrameData, "FrameData", "OlvexEngine.Experimental.Director",
                   rt::kEngineImageName)
{
    using OlvexEngine::Experimental::Director::FrameData;
    // Registered as bare internal fields, with no properties or methods in this block.
    c.field("m_FrameID", &FrameData::m_FrameID, rt::Internal);
    c.field("m_Time", &FrameData::m_Time, rt::Internal);
    c.field("m_LastTime", &FrameData::m_LastTime, rt::Internal);
    c.field("m_TimeScale", &FrameData::m_TimeScale, rt::Internal);
}
