#pragma once
// Inline forms of the engine-object members a per-frame pass asks of many objects every frame
// (the UI panels ask them of every widget): `Behaviour.enabled`, `GameObject.activeInHierarchy`,
// `Transform.hasChanged` and `Transform.TakeHasChanged`, and a prefetch of the engine objects behind
// wrappers. Each reads the engine object through the wrapper's cached pointer, a load or two where
// the member's internal call costs a slot call and a lookup; the common answers (an enabled
// behaviour, a transform that stands still) take no call at all.
//
// Each answers what the member it names answers. A null wrapper or one whose engine object is gone
// takes the member's own call, which raises NullReferenceException as it always does (only
// `PeekHasChanged` answers true there instead, leaving the raise to the call that follows it).
// Threads: main thread only, like the members. Kept apart from EngineObjects.h so that only the
// passes that use them include the object model's headers.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"

#include <cstddef>

namespace OlvexEngine
{
namespace EngineObjectReads
{
// The engine object behind a wrapper: null for a null wrapper and for one whose object is gone.
template <class Native>
Native* NativeOf(Object* wrapper)
{
    return wrapper != nullptr ? static_cast<Native*>(static_cast<::Object*>(wrapper->m_CachedPtr)) : nullptr;
}

// `Behaviour.enabled`.
inline bool GetEnabled(Behaviour* behaviour)
{
    const ::Behaviour* native = NativeOf<::Behaviour>(behaviour);
    return native != nullptr ? native->GetEnabled() : behaviour->get_enabled();
}

// `GameObject.activeInHierarchy`.
inline bool GetActiveInHierarchy(GameObject* gameObject)
{
    ::GameObject* native = NativeOf<::GameObject>(gameObject);
    return native != nullptr ? native->IsActiveInHierarchy() : gameObject->get_activeInHierarchy();
}

// `Transform.hasChanged`, not cleared; true for a wrapper without its engine object, so that the
// caller goes on to `TakeHasChanged`, whose call raises.
inline bool PeekHasChanged(Transform* transform)
{
    const ::Transform* native = NativeOf<::Transform>(transform);
    return native == nullptr || native->GetHasChanged();
}

// `Transform.TakeHasChanged`: false without a call while the flag is clear.
inline bool TakeHasChanged(Transform* transform, Matrix4x4& localToWorldMatrix)
{
    const ::Transform* native = NativeOf<::Transform>(transform);
    if (native != nullptr && !native->GetHasChanged())
        return false;
    return transform->TakeHasChanged(localToWorldMatrix);
}

// Asks the memory system for the cache lines of `bytes` bytes at `p` (null asks nothing); reads
// nothing, so any address is harmless. On x86 an explicit instruction: the compiler drops its own
// prefetch hints from loops it unrolls and from many inlined uses.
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

// Asks for the engine objects behind these wrappers ahead of the reads above (null wrappers ask
// nothing); reads nothing of the engine objects, so a destroyed one is harmless.
inline void PrefetchEngineObjects(Behaviour* behaviour, GameObject* gameObject, Transform* transform)
{
    if (behaviour != nullptr)
        PrefetchBytes(behaviour->m_CachedPtr, sizeof(::Behaviour));
    if (gameObject != nullptr)
        PrefetchBytes(gameObject->m_CachedPtr, sizeof(::GameObject));
    if (transform != nullptr)
        PrefetchBytes(transform->m_CachedPtr, sizeof(::Transform));
}
} // namespace EngineObjectReads
} // namespace OlvexEngine
