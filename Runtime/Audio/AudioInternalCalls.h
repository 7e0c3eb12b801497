#pragma once
// The natives of the managed audio API (AudioClip, AudioSource), handed to the scripting area's
// registration list by PublishAudioClasses.
//
// Booleans arrive as 32-bit integers (non-zero is true).
// Threads: main thread. Failures: a null or destroyed `this` raises NullReferenceException, except
// where a native returns first (a non-finite pitch, a missing one-shot clip); warnings name the
// source's instance id when its wrapper is bound, else 0.

#include <cstdint>

namespace rt
{
class Object;
}

void RegisterAudioInternalCalls();

// The natives, callable directly by tests.
namespace AudioNatives
{
float ClipGetLength(rt::Object* self);
float SourceGetVolume(rt::Object* self);
void SourceSetVolume(rt::Object* self, float value);
float SourceGetPitch(rt::Object* self);
void SourceSetPitch(rt::Object* self, float value);
rt::Object* SourceGetClip(rt::Object* self);
void SourceSetClip(rt::Object* self, rt::Object* clip);
void SourcePlay(rt::Object* self, uint64_t delay);
void SourceStop(rt::Object* self);
void SourcePlayOneShot(rt::Object* self, rt::Object* clip, float volumeScale);
void SourceSetPlayOnAwake(rt::Object* self, int32_t value);
void SourceSetPriority(rt::Object* self, int32_t value);
} // namespace AudioNatives
