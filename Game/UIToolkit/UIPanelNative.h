#pragma once
// What the panel's per-frame pass reads of the engine objects behind a widget, read from the engine
// objects themselves. The wrappers' own calls go through an internal-call slot and look the engine
// object up again on every call; the pass asks these of every widget every frame.
// Each answer is the one the wrapper's call gives, and a wrapper whose engine object is gone takes
// the wrapper's call, which raises NullReferenceException as it always did.
// Threads: main thread only.

#include "Runtime/EngineAPI/EngineObjects.h"
#include "Runtime/EngineAPI/MathTypes.h"

namespace UIPanelNative
{
// `Behaviour.enabled`.
bool IsEnabled(OlvexEngine::Behaviour* behaviour);
// `GameObject.activeInHierarchy`.
bool IsActiveInHierarchy(OlvexEngine::GameObject* gameObject);
// `Transform.localToWorldMatrix`.
OlvexEngine::Matrix4x4 LocalToWorld(OlvexEngine::Transform* transform);
// `Transform.hasChanged`; when set, clears it and writes `Transform.localToWorldMatrix`.
bool TakeChange(OlvexEngine::Transform* transform, OlvexEngine::Matrix4x4* localToWorld);
// Asks the memory system for the engine objects behind these wrappers ahead of use; reads nothing
// of the engine objects, so a destroyed one is harmless.
void Prefetch(OlvexEngine::Behaviour* behaviour, OlvexEngine::GameObject* gameObject, OlvexEngine::Transform* transform);
} // namespace UIPanelNative
