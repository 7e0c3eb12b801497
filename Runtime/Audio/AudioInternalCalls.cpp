/*
 * Carries calls from managed audio objects to the engine's clips and sources. Each native resolves
 * its wrapper to a live engine object through the instance id and forwards to a method of that
 * object, keeping no pointer between calls. A single macro table pairs the call names with the
 * natives, and RegisterAudioInternalCalls expands it into the registrations.
 */
#include "Runtime/Audio/AudioInternalCalls.h"

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/EngineAPI/Calls/AudioCalls.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Logging/Logging.h"

#include <cmath>

namespace
{
// The live engine object behind a wrapper, or null.
template <class T>
T* NativeOrNull(rt::Object* self)
{
    // Going through the id means that an object no longer loaded gives null here, not a stale
    // pointer. The class check accepts derived classes and has to precede the static_cast.
    Object* object = self != nullptr ? FindLoadedObject(ScriptApi::ManagedInstanceId(self)) : nullptr;
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), T::kClassID))
        return nullptr;
    return static_cast<T*>(object);
}

// The same, raising NullReferenceException when there is none.
template <class T>
T& NativeOrThrow(rt::Object* self)
{
    T* object = NativeOrNull<T>(self);
    // The raise is relied on not to return, since the next statement dereferences the pointer.
    if (object == nullptr)
        RaiseNullReferenceForObject(self);
    return *object;
}

// A warning's context: the source's instance id when the wrapper is bound to a live object.
int ContextOf(rt::Object* self)
{
    // Uses the lookup that does not raise, so that giving a warning cannot itself throw.
    const Object* object = NativeOrNull<AudioSource>(self);
    return object != nullptr ? object->GetInstanceID() : 0;
}
} // namespace

namespace AudioNatives
{
float ClipGetLength(rt::Object* self)
{
    return NativeOrThrow<AudioClip>(self).GetLengthSec();
}

float SourceGetVolume(rt::Object* self)
{
    return NativeOrThrow<AudioSource>(self).GetVolume();
}

void SourceSetVolume(rt::Object* self, float value)
{
    NativeOrThrow<AudioSource>(self).SetVolume(value);
}

float SourceGetPitch(rt::Object* self)
{
    return NativeOrThrow<AudioSource>(self).GetPitch();
}

void SourceSetPitch(rt::Object* self, float value)
{
    // Both tests come before the source is looked up, so a NaN pitch on a destroyed source logs a
    // warning with context 0 and raises nothing. Infinity of either sign is caught here.
    if (std::isinf(value))
    {
        OLVEX_WARNING_OBJECT(ContextOf(self), "Attempt to set pitch to infinite value from script ignored!");
        return;
    }
    if (std::isnan(value))
    {
        OLVEX_WARNING_OBJECT(ContextOf(self), "Attempt to set pitch to NaN value from script ignored!");
        return;
    }
    NativeOrThrow<AudioSource>(self).SetPitch(value);
}

rt::Object* SourceGetClip(rt::Object* self)
{
    return ManagedWrapperOf(NativeOrThrow<AudioSource>(self).GetAudioClip());
}

void SourceSetClip(rt::Object* self, rt::Object* clip)
{
    // A null or destroyed clip is passed on as a null pointer and does not raise. Only the source
    // itself has to be alive.
    NativeOrThrow<AudioSource>(self).SetAudioClip(NativeOrNull<AudioClip>(clip));
}

void SourcePlay(rt::Object* self, uint64_t delay)
{
    // The warning comes before the lookup, so a delayed Play on a destroyed source first warns and
    // then raises.
    if (delay != 0)
        OLVEX_WARNING_OBJECT(ContextOf(self),
                             "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    AudioSource& source = NativeOrThrow<AudioSource>(self);
    // Divides the delay by 44100 and negates it: 22050 becomes -0.5 and 44100 becomes -1.0.
    // Without a delay the result is -0.0, which compares equal to zero.
    source.Play((double)delay * (-1.0 / 44100.0));
}

void SourceStop(rt::Object* self)
{
    NativeOrThrow<AudioSource>(self).Stop(true);
}

void SourcePlayOneShot(rt::Object* self, rt::Object* clip, float volumeScale)
{
    // The clip is checked first: a missing clip on a destroyed source raises nothing.
    AudioClip* native = NativeOrNull<AudioClip>(clip);
    if (native == nullptr)
        return;
    NativeOrThrow<AudioSource>(self).PlayOneShot(*native, volumeScale);
}

void SourceSetPlayOnAwake(rt::Object* self, int32_t value)
{
    AudioSource& source = NativeOrThrow<AudioSource>(self);
    // The setter runs only on a real change. Any non-zero value counts as true, so 5 on a source
    // whose flag is already set does nothing.
    if (source.GetPlayOnAwake() != (value != 0))
        source.SetPlayOnAwake(value != 0);
}

void SourceSetPriority(rt::Object* self, int32_t value)
{
    NativeOrThrow<AudioSource>(self).SetPriority(value);
}
} // namespace AudioNatives

// One table of names and natives.
#define OLVEX_AUDIO_INTERNAL_CALLS(X)                    \
    X(audio_calls::ClipGetLength, ClipGetLength)         \
    X(audio_calls::GetVolume, SourceGetVolume)           \
    X(audio_calls::SetVolume, SourceSetVolume)           \
    X(audio_calls::GetPitch, SourceGetPitch)             \
    X(audio_calls::SetPitch, SourceSetPitch)             \
    X(audio_calls::GetClip, SourceGetClip)               \
    X(audio_calls::SetClip, SourceSetClip)               \
    X(audio_calls::AudioPlay, SourcePlay)                \
    X(audio_calls::Stop, SourceStop)                     \
    X(audio_calls::PlayOneShot, SourcePlayOneShot)       \
    X(audio_calls::SetPlayOnAwake, SourceSetPlayOnAwake) \
    X(audio_calls::SetPriority, SourceSetPriority)

void RegisterAudioInternalCalls()
{
// Turns each table row into one registration statement. A new native needs its function in
// AudioNatives and a row in the table, and nothing has to change here.
#define OLVEX_REGISTER_AUDIO_CALL_(name, native) RegisterInternalCall(name, &AudioNatives::native);
    OLVEX_AUDIO_INTERNAL_CALLS(OLVEX_REGISTER_AUDIO_CALL_)
#undef OLVEX_REGISTER_AUDIO_CALL_
}
