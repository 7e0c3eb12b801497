#pragma once
// What the kinds' preparers and appliers share (private to the folder): target arrays, easing of
// one value or a vector by the tween's `ease` at its `progress`, the pace rule and the physics
// hand-off of a position step.
#include "Game/Tween/HashTween.h"

namespace TweenKinds
{
template <class T>
rt::Ref<rt::Array<T>> NewTargets(int32_t length)
{
    return rt::Ref<rt::Array<T>>(rt::NewArray<T>(length));
}
// ease(a, b, progress); a tween without an easing curve (Jolt) raises NullReferenceException.
float Eased(HashTween* tween, float a, float b);
OlvexEngine::Vector3 Eased(HashTween* tween, OlvexEngine::Vector3 a, OlvexEngine::Vector3 b);
// With `pace` in the table, the duration becomes distance / pace (a pace of zero or less is
// refused with a warning: it would never arrive).
void ApplyPace(HashTween* tween, float distance);
// Records `afterStep`; with physics the transform goes back to `beforeStep` and the body moves.
void HandOffPosition(HashTween* tween);
void LogError(const char* text);
// `soundSource` (exactly an audio source), else the object's own live source, else null.
rt::Ref<OlvexEngine::AudioSource> SoundSourceFor(OlvexEngine::GameObject* go, Hashtable* table);
} // namespace TweenKinds
