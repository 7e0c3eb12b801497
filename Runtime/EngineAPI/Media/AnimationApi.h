#pragma once
// The managed legacy animation API: the Animation component (play, queue, sample, playing tests,
// its states by index, by name and by enumeration), AnimationState over its base
// TrackedNativeReference, the PlayMode enumeration, and the AnimationEvent record the engine fills
// when a clip event reaches a script (with the Animator's two records it carries). Members are
// extern wrappers of the internal calls (the natives live in Runtime/Animation) or overloads with
// fixed values; AnimationCurve and Keyframe are in CurveTypes.h.
//
// Threads: the main thread. Failures: a destroyed Animation raises NullReferenceException from the
// native; a state whose native state is gone raises NullReferenceException "GetRef"; an index out
// of range raises OlvexException "Animation State out of bounds!".

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstddef>
#include <cstdint>

namespace OlvexEngine::Experimental::Director
{
class Playable;
}

namespace OlvexEngine
{
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    QueueAfterOthers = 1,
    StopAll = 4,
};
OLX_DECLARE_ENUM(PlayMode);

// The four IK goals of a humanoid.
enum class AvatarIKGoal : int32_t
{
    LeftFoot = 0,
    RightFoot = 1,
    LeftHand = 2,
    RightHand = 3,
};
OLX_DECLARE_ENUM(AvatarIKGoal);

// A managed handle on an engine record that is not an engine Object.
class TrackedNativeReference : public rt::Object
{
    OLX_CLASS(TrackedNativeReference, rt::Object)
public:
    void* nativePtr;

    // Null equals a reference whose pointer is zero; two references are equal by pointer.
    static bool op_Equality(rt::Ref<TrackedNativeReference> a, rt::Ref<TrackedNativeReference> b);
    static bool op_Inequality(rt::Ref<TrackedNativeReference> a, rt::Ref<TrackedNativeReference> b)
    {
        return !op_Equality(a, b);
    }
    bool Equals(rt::Object* other) override;
    int32_t GetHashCode() override { return static_cast<int32_t>(reinterpret_cast<intptr_t>(nativePtr)); }
};

class AnimationState : public TrackedNativeReference
{
    OLX_CLASS(AnimationState, TrackedNativeReference)
public:
    float get_time();
    void set_time(float value);
    float get_speed();
    void set_speed(float value);
    float get_length();
    rt::Ref<rt::String> get_name();
};

class AnimationEnumerator;

class Animation : public Behaviour
{
    OLX_CLASS(Animation, Behaviour)
public:
    bool Play(rt::Ref<rt::String> animation, PlayMode mode);
    bool Play(rt::Ref<rt::String> animation) { return Play(animation, PlayMode::StopSameLayer); }
    bool PlayDefaultAnimation(PlayMode mode);
    bool Play() { return PlayDefaultAnimation(PlayMode::StopSameLayer); }
    bool IsPlaying(rt::Ref<rt::String> name);
    bool get_isPlaying();
    void Sample() { INTERNAL_CALL_Sample(this); }
    static void INTERNAL_CALL_Sample(rt::Ref<Animation> self);
    rt::Ref<AnimationState> GetStateAtIndex(int32_t index);
    int32_t GetStateCount();
    // The first state of that name, or null.
    rt::Ref<AnimationState> get_Item(rt::Ref<rt::String> name);
    rt::Ref<AnimationEnumerator> GetEnumerator();
};

// Animation.Enumerator: the states by index, the count read anew on every MoveNext.
class AnimationEnumerator : public rt::Object, public rt::IEnumerator
{
    OLX_CLASS(AnimationEnumerator, rt::Object)
public:
    rt::Ref<Animation> outer;
    int32_t currentIndex;

    bool MoveNext() override;
    rt::Ref<rt::Object> get_Current() override;
    void Reset() override { currentIndex = -1; }
};

// The Animator's state record, as a clip event carries it (nine 32-bit fields).
struct AnimatorStateInfo
{
    OLX_VALUE_TYPE(AnimatorStateInfo)
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;

    int32_t get_shortNameHash() { return m_Name; }
    int32_t get_nameHash() { return m_Path; } // obsolete: the path hash
    int32_t get_fullPathHash() { return m_FullPath; }
    float get_normalizedTime() { return m_NormalizedTime; }
    float get_length() { return m_Length; }
    float get_speed() { return m_Speed; }
    float get_speedMultiplier() { return m_SpeedMultiplier; }
    int32_t get_tagHash() { return m_Tag; }
    bool get_loop() { return m_Loop != 0; }
    // The name's hash against the full path, the short name and the path, in that order.
    bool MatchesName(rt::Ref<rt::String> name);
    bool MatchesTag(rt::Ref<rt::String> tag);
};
static_assert(sizeof(AnimatorStateInfo) == 36);

// The Animator's transition record.
struct AnimatorTransitionInfo
{
    OLX_VALUE_TYPE(AnimatorTransitionInfo)
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    float m_NormalizedTime;
    bool m_AnyState;
    int32_t m_TransitionType;

    int32_t get_fullPathHash() { return m_FullPath; }
    int32_t get_userNameHash() { return m_UserName; }
    int32_t get_nameHash() { return m_Name; }
    float get_normalizedTime() { return m_NormalizedTime; }
    bool get_anyState() { return m_AnyState; }
    int32_t get_transitionFlags() { return m_TransitionType; }
    bool get_flagBit1() { return (m_TransitionType & 2) != 0; }
    bool get_flagBit2() { return (m_TransitionType & 4) != 0; }
    bool MatchesName(rt::Ref<rt::String> name);
    bool MatchesUserName(rt::Ref<rt::String> name);
};

// Avatar records the engine looks up by name.
struct SkeletonBone
{
    OLX_VALUE_TYPE(SkeletonBone)
    rt::Ref<rt::String> name;
    float position[3];
    float rotation[4];
    float scale[3];
    int32_t transformModified;
};

struct HumanLimit
{
    OLX_VALUE_TYPE(HumanLimit)
    float min[3];
    float max[3];
    float center[3];
    float axisLength;
    int32_t useDefaultValues;
};

struct HumanBone
{
    OLX_VALUE_TYPE(HumanBone)
    rt::Ref<rt::String> m_BoneName;
    rt::Ref<rt::String> m_HumanName;
    HumanLimit limit;

    rt::Ref<rt::String> get_boneName() { return m_BoneName; }
    void set_boneName(rt::Ref<rt::String> value) { m_BoneName = value; }
    rt::Ref<rt::String> get_humanName() { return m_HumanName; }
    void set_humanName(rt::Ref<rt::String> value) { m_HumanName = value; }
};

// The Animator component: play by state, one-off updates, the current state's record, and the
// controller's parameters.
class Animator : public Behaviour
{
    OLX_CLASS(Animator, Behaviour)
public:
    static int32_t StringToHash(rt::Ref<rt::String> name);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    void Play(int32_t stateNameHash, int32_t layer, float normalizedTime);
    void Play(rt::Ref<rt::String> stateName, int32_t layer, float normalizedTime)
    {
        Play(StringToHash(stateName), layer, normalizedTime);
    }
    void Update(float deltaTime);
    void SetTrigger(rt::Ref<rt::String> name) { SetTriggerID(StringToHash(name)); }
    void SetTriggerID(int32_t id);
    void ResetTrigger(rt::Ref<rt::String> name) { ResetTriggerID(StringToHash(name)); }
    void ResetTriggerID(int32_t id);
    void SetBool(rt::Ref<rt::String> name, bool value) { SetBoolID(StringToHash(name), value); }
    void SetBoolID(int32_t id, bool value);
    bool GetBool(rt::Ref<rt::String> name) { return GetBoolID(StringToHash(name)); }
    bool GetBoolID(int32_t id);
    void SetFloat(rt::Ref<rt::String> name, float value) { SetFloatID(StringToHash(name), value); }
    void SetFloatID(int32_t id, float value);
    float GetFloat(rt::Ref<rt::String> name) { return GetFloatID(StringToHash(name)); }
    float GetFloatID(int32_t id);
    void SetInteger(rt::Ref<rt::String> name, int32_t value) { SetIntegerID(StringToHash(name), value); }
    void SetIntegerID(int32_t id, int32_t value);
    int32_t GetInteger(rt::Ref<rt::String> name) { return GetIntegerID(StringToHash(name)); }
    int32_t GetIntegerID(int32_t id);
    // IK goals and the look-at of a humanoid, in world space: set and read only inside
    // "OnAnimatorIK" (elsewhere a warning, nothing set, zero read).
    void SetIKPosition(AvatarIKGoal goal, Vector3 goalPosition);
    Vector3 GetIKPosition(AvatarIKGoal goal);
    void SetIKRotation(AvatarIKGoal goal, Quaternion goalRotation);
    Quaternion GetIKRotation(AvatarIKGoal goal);
    void SetIKPositionWeight(AvatarIKGoal goal, float value);
    float GetIKPositionWeight(AvatarIKGoal goal);
    void SetIKRotationWeight(AvatarIKGoal goal, float value);
    float GetIKRotationWeight(AvatarIKGoal goal);
    void SetLookAtPosition(Vector3 lookAtPosition);
    void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);
    void SetLookAtWeight(float weight) { SetLookAtWeight(weight, 0.0f, 1.0f, 0.0f, 0.5f); }
    // Plays the tree of script playables below root (its controller gives way); the director
    // prepares the tree every frame, the Animator binds nothing of it.
    void Play(rt::Ref<Experimental::Director::Playable> root);
};

// The Animator's clip record of an event: a clip instance id and a weight.
struct AnimatorClipInfo
{
    OLX_VALUE_TYPE(AnimatorClipInfo)
    int32_t m_ClipInstanceID;
    float m_Weight;
};
static_assert(sizeof(AnimatorClipInfo) == 8);

// The record of one delivered clip event; source 0 none, 1 legacy Animation, 2 Animator.
class AnimationEvent : public rt::Object
{
    OLX_CLASS(AnimationEvent, rt::Object)
public:
    float m_Time;
    rt::Ref<rt::String> m_FunctionName;
    rt::Ref<rt::String> m_StringParameter;
    rt::Ref<Object> m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source;
    rt::Ref<AnimationState> m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;

    void ctor();
    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    rt::Ref<rt::String> get_functionName() { return m_FunctionName; }
    void set_functionName(rt::Ref<rt::String> value) { m_FunctionName = value; }
    rt::Ref<rt::String> get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(rt::Ref<rt::String> value) { m_StringParameter = value; }
    rt::Ref<Object> get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(rt::Ref<Object> value) { m_ObjectReferenceParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(int32_t value) { m_MessageOptions = value; }
    bool get_isFiredByLegacy() { return m_Source == 1; }
    bool get_isFiredByAnimator() { return m_Source == 2; }
    // Each logs an error when the event came from elsewhere, then answers its record anyway.
    rt::Ref<AnimationState> get_animationState();
    AnimatorStateInfo get_animatorStateInfo();
    AnimatorClipInfo get_animatorClipInfo();
    // The hash of the function name times 33 plus the hash of the time.
    int32_t GetHashCode() override;
};
} // namespace OlvexEngine

namespace OlvexEngine::Experimental::Director
{
enum class PlayState : int32_t
{
    Paused = 0,
    Playing = 1,
};
OLX_DECLARE_ENUM(PlayState);

// The managed base of script playables: m_Ptr is the native playable behind the object, null once
// that playable is scheduled for destruction (Dispose). Scripts make them of their own classes
// (Create), connect them into trees, weigh, time and pause them, and play a tree on an Animator.
// Every call on a disposed playable raises NullReferenceException.
class Playable : public rt::Object
{
    OLX_CLASS(Playable, rt::Object)
public:
    void* m_Ptr;

    // A new playable of the class (derived from this one; else ArgumentException), its methods
    // "PrepareFrame", "ProcessFrame", "OnSetTime" and "OnSetPlayState" called by the director.
    static rt::Ref<Playable> Create(rt::Ref<rt::Type> type);
    template <class T>
    static rt::Ref<T> Create()
    {
        return rt::Ref<T>(rt::CastObject<T>(Create(rt::Ref<rt::Type>(rt::TypeObjectOf(rt::ClassOf<T>()))).get()));
    }
    // Source's output port into target's input port (-1: a new input of weight 1, or port 0 of
    // the output); false, with the error reported, when a port does not exist or is taken.
    static bool Connect(rt::Ref<Playable> source, rt::Ref<Playable> target, int32_t sourceOutputPort, int32_t targetInputPort);
    void Disconnect(int32_t inputPort);
    bool IsValid() { return m_Ptr != nullptr; }
    int32_t get_inputCount();
    int32_t get_outputCount();
    // Null for a free port, a port outside the playable's, or a peer that is no script playable.
    rt::Ref<Playable> GetInput(int32_t inputPort);
    rt::Ref<Playable> GetOutput(int32_t outputPort);
    float GetInputWeight(int32_t inputPort);
    void SetInputWeight(int32_t inputPort, float weight);
    double get_time();
    void set_time(double value);
    PlayState get_state();
    void set_state(PlayState value);
    // The native playable goes at the director's next phase run; this object no longer reaches it.
    void Dispose();
};

// The frame record a script playable's "PrepareFrame" and "ProcessFrame" receive by reference.
struct FrameData
{
    OLX_VALUE_TYPE(FrameData)
    int32_t m_FrameID;
    double m_Time;
    double m_LastTime;
    float m_TimeScale;
};
static_assert(sizeof(FrameData) == 32);
} // namespace OlvexEngine::Experimental::Director
