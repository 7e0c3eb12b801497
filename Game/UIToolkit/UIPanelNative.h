#pragma once
// What the panel's per-frame pass reads of the engine objects behind a widget, read from the engine
// objects themselves. The wrappers' own calls go through an internal-call slot and look the engine
// object up again on every call; the pass asks these of every widget every frame.
// Each answer is the one the wrapper's call gives, and a wrapper whose engine object is gone takes
// the wrapper's call, which raises NullReferenceException as it always did.
// Threads: main thread only.

#include "Runtime/EngineAPI/EngineObjects.h"
#include "Runtime/EngineAPI/MathTypes.h"

#include <cstddef>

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
// Asks the memory system for the cache lines of `bytes` bytes at `p` (null asks nothing); reads
// nothing. On x86 an explicit instruction: the compiler drops its own prefetch hints from loops it
// unrolls and from many inlined uses.
inline void PrefetchBytes(const void* p, size_t bytes)
{
    if (p == nullptr)
        return;
    const char* at = static_cast<const char*>(p);
    for (size_t off = 0; off < bytes; off += 64)
    {
#if defined(__x86_64__) || defined(__i386__)
        asm volatile("prefetcht0 (%0)" : : "r"(at + off));
#else
        __builtin_prefetch(at + off);
#endif
    }
}
// Whether the pass will find the transform changed (`Transform.hasChanged`, not cleared); true for
// a wrapper without its engine object, whose own call decides.
bool PeekChange(OlvexEngine::Transform* transform);
// Asks the memory system for the engine objects behind these wrappers ahead of use; reads nothing
// of the engine objects, so a destroyed one is harmless.
void Prefetch(OlvexEngine::Behaviour* behaviour, OlvexEngine::GameObject* gameObject, OlvexEngine::Transform* transform);
} // namespace UIPanelNative
