#pragma once
// What the panel's per-frame pass reads of the engine objects behind a widget, read from the engine
// objects themselves. The wrappers' own calls go through an internal-call slot and look the engine
// object up again on every call; the pass asks these of every widget every frame.
// Each answer is the one the wrapper's call gives, and a wrapper whose engine object is gone takes
// the wrapper's call, which raises NullReferenceException as it always did.
// Threads: main thread only.
// The questions the pass asks of every widget are inline: as calls they were a good part of the
// instructions a widget that stands still costs.

#include "Runtime/EngineAPI/EngineObjects.h"
#include "Runtime/EngineAPI/MathTypes.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <cstddef>

namespace UIPanelNative
{
// The engine object behind a wrapper: null for a null wrapper and for one whose object is gone.
template <class T>
T* NativeOf(OlvexEngine::Object* wrapper)
{
    return wrapper != nullptr ? static_cast<T*>(static_cast<::Object*>(wrapper->m_CachedPtr)) : nullptr;
}

// `Behaviour.enabled`.
inline bool IsEnabled(OlvexEngine::Behaviour* behaviour)
{
    const ::Behaviour* native = NativeOf<::Behaviour>(behaviour);
    return native != nullptr ? native->GetEnabled() : behaviour->get_enabled();
}
// `GameObject.activeInHierarchy`.
inline bool IsActiveInHierarchy(OlvexEngine::GameObject* gameObject)
{
    ::GameObject* native = NativeOf<::GameObject>(gameObject);
    return native != nullptr ? native->IsActiveInHierarchy() : gameObject->get_activeInHierarchy();
}
// `Transform.localToWorldMatrix`.
OlvexEngine::Matrix4x4 LocalToWorld(OlvexEngine::Transform* transform);
// TakeChange for a transform that is gone or has changed.
bool TakeFoundChange(OlvexEngine::Transform* transform, OlvexEngine::Matrix4x4* localToWorld);
// `Transform.hasChanged`; when set, clears it and writes `Transform.localToWorldMatrix`.
inline bool TakeChange(OlvexEngine::Transform* transform, OlvexEngine::Matrix4x4* localToWorld)
{
    const ::Transform* native = NativeOf<::Transform>(transform);
    if (native != nullptr && !native->GetHasChanged())
        return false;
    return TakeFoundChange(transform, localToWorld);
}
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
inline bool PeekChange(OlvexEngine::Transform* transform)
{
    const ::Transform* native = NativeOf<::Transform>(transform);
    return native == nullptr || native->GetHasChanged();
}
// Asks for the engine object behind a wrapper (null asks nothing).
template <class T>
void PrefetchNative(OlvexEngine::Object* wrapper)
{
    if (wrapper != nullptr)
        PrefetchBytes(wrapper->m_CachedPtr, sizeof(T));
}
// Asks the memory system for the engine objects behind these wrappers ahead of use; reads nothing
// of the engine objects, so a destroyed one is harmless.
inline void Prefetch(OlvexEngine::Behaviour* behaviour, OlvexEngine::GameObject* gameObject,
                     OlvexEngine::Transform* transform)
{
    PrefetchNative<::Behaviour>(behaviour);
    PrefetchNative<::GameObject>(gameObject);
    PrefetchNative<::Transform>(transform);
}
} // namespace UIPanelNative
