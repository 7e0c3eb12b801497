// The natives of the managed Animator: the four calls of its script API and the parameter access.

#include "Runtime/Animation/Animator.h"

#include "Runtime/EngineAPI/AnimationApi.h"
#include "Runtime/EngineAPI/Calls/AnimationCalls.h"
#include "Runtime/EngineAPI/EngineObjectCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"

#include <cstring>
#include <string>

// Named, not anonymous: the legacy natives beside these may share their batch.
namespace animator_natives
{
::Animator& Self(rt::Object* self)
{
    return NativeObjectOrThrow<::Animator>(self);
}

int32_t StringToHash(rt::String** name)
{
    if (name == nullptr || *name == nullptr)
        return 0;
    const std::string text = ManagedStringArg::ToUtf8(name);
    return ::Animator::StringToHash(text.c_str());
}

void GetCurrentAnimatorStateInfo(rt::Object* self, int32_t layer, OlvexEngine::AnimatorStateInfo* out)
{
    const AnimatorStateRecord record = Self(self).GetCurrentAnimatorStateInfo(layer);
    static_assert(sizeof(record) == sizeof(*out));
    std::memcpy(out, &record, sizeof(record));
}

void Play(rt::Object* self, int32_t state, int32_t layer, float normalizedTime) { Self(self).Play(state, layer, normalizedTime); }
void Update(rt::Object* self, float deltaTime) { Self(self).Update(deltaTime); }
void SetTrigger(rt::Object* self, int32_t id) { Self(self).SetTrigger(id); }
void ResetTrigger(rt::Object* self, int32_t id) { Self(self).ResetTrigger(id); }
void SetBool(rt::Object* self, int32_t id, int32_t value) { Self(self).SetBool(id, value != 0); }
int32_t GetBool(rt::Object* self, int32_t id) { return Self(self).GetBool(id) ? 1 : 0; }
void SetFloat(rt::Object* self, int32_t id, float value) { Self(self).SetFloat(id, value); }
float GetFloat(rt::Object* self, int32_t id) { return Self(self).GetFloat(id); }
void SetInteger(rt::Object* self, int32_t id, int32_t value) { Self(self).SetInteger(id, value); }
int32_t GetInteger(rt::Object* self, int32_t id) { return Self(self).GetInteger(id); }
void SetIKPosition(rt::Object* self, int32_t goal, const OlvexEngine::Vector3* p)
{
    Self(self).SetIKGoalPosition(goal, Vector3f(p->x, p->y, p->z));
}
void GetIKPosition(rt::Object* self, int32_t goal, OlvexEngine::Vector3* out)
{
    const Vector3f p = Self(self).GetIKGoalPosition(goal);
    *out = OlvexEngine::Vector3{p.x, p.y, p.z};
}
void SetIKRotation(rt::Object* self, int32_t goal, const OlvexEngine::Quaternion* q)
{
    Self(self).SetIKGoalRotation(goal, Quaternionf(q->x, q->y, q->z, q->w));
}
void GetIKRotation(rt::Object* self, int32_t goal, OlvexEngine::Quaternion* out)
{
    const Quaternionf q = Self(self).GetIKGoalRotation(goal);
    *out = OlvexEngine::Quaternion{q.x, q.y, q.z, q.w};
}
void SetIKPositionWeight(rt::Object* self, int32_t goal, float w) { Self(self).SetIKGoalWeight(goal, false, w); }
float GetIKPositionWeight(rt::Object* self, int32_t goal) { return Self(self).GetIKGoalWeight(goal, false); }
void SetIKRotationWeight(rt::Object* self, int32_t goal, float w) { Self(self).SetIKGoalWeight(goal, true, w); }
float GetIKRotationWeight(rt::Object* self, int32_t goal) { return Self(self).GetIKGoalWeight(goal, true); }
void SetLookAtPosition(rt::Object* self, const OlvexEngine::Vector3* p) { Self(self).SetLookAtPosition(Vector3f(p->x, p->y, p->z)); }
void SetLookAtWeight(rt::Object* self, float weight, float body, float head, float eyes, float clamp)
{
    Self(self).SetLookAtWeight(weight, body, head, eyes, clamp);
}
} // namespace animator_natives

#define OLVEX_ANIMATOR_INTERNAL_CALLS(X)                                     \
    X(animation_calls::StringToHash, StringToHash)                           \
    X(animation_calls::GetCurrentAnimatorStateInfo, GetCurrentAnimatorStateInfo) \
    X(animation_calls::AnimatorPlay, Play)                                   \
    X(animation_calls::AnimatorUpdate, Update)                               \
    X(animation_calls::SetTriggerID, SetTrigger)                             \
    X(animation_calls::ResetTriggerID, ResetTrigger)                         \
    X(animation_calls::SetBoolID, SetBool)                                   \
    X(animation_calls::GetBoolID, GetBool)                                   \
    X(animation_calls::SetFloatID, SetFloat)                                 \
    X(animation_calls::GetFloatID, GetFloat)                                 \
    X(animation_calls::SetIntegerID, SetInteger)                             \
    X(animation_calls::GetIntegerID, GetInteger)                             \
    X(animation_calls::SetIKPosition, SetIKPosition)                         \
    X(animation_calls::GetIKPosition, GetIKPosition)                         \
    X(animation_calls::SetIKRotation, SetIKRotation)                         \
    X(animation_calls::GetIKRotation, GetIKRotation)                         \
    X(animation_calls::SetIKPositionWeight, SetIKPositionWeight)             \
    X(animation_calls::GetIKPositionWeight, GetIKPositionWeight)             \
    X(animation_calls::SetIKRotationWeight, SetIKRotationWeight)             \
    X(animation_calls::GetIKRotationWeight, GetIKRotationWeight)             \
    X(animation_calls::SetLookAtPosition, SetLookAtPosition)                 \
    X(animation_calls::SetLookAtWeight, SetLookAtWeight)

void RegisterAnimatorInternalCalls()
{
#define OLVEX_REGISTER_ANIMATOR_CALL_(name, native) RegisterInternalCall(name, &animator_natives::native);
    OLVEX_ANIMATOR_INTERNAL_CALLS(OLVEX_REGISTER_ANIMATOR_CALL_)
#undef OLVEX_REGISTER_ANIMATOR_CALL_
}
