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
    X(animation_calls::GetIntegerID, GetInteger)

void RegisterAnimatorInternalCalls()
{
#define OLVEX_REGISTER_ANIMATOR_CALL_(name, native) RegisterInternalCall(name, &animator_natives::native);
    OLVEX_ANIMATOR_INTERNAL_CALLS(OLVEX_REGISTER_ANIMATOR_CALL_)
#undef OLVEX_REGISTER_ANIMATOR_CALL_
}
