/*
 * Answers the panel's per-frame questions by following a wrapper's cached pointer straight to the
 * engine object, and falls back to the wrapper's own call when that pointer is null. PeekChange
 * and TakeChange work on the same changed flag, and only TakeChange clears it, so a peek can come
 * first without losing the change.
 */
#include "Game/UIToolkit/UIPanelNative.h"

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <cstring>

namespace
{
// Casts without a runtime check, so T must be the real type of the engine object behind the
// wrapper.
template <class T>
T* NativeOf(OlvexEngine::Object* wrapper)
{
    return wrapper != nullptr ? static_cast<T*>(static_cast<::Object*>(wrapper->m_CachedPtr)) : nullptr;
}
using UIPanelNative::PrefetchBytes;

template <class T>
void PrefetchNative(OlvexEngine::Object* wrapper)
{
    // The wrapper itself is read here to fetch its pointer; only the memory that pointer leads to
    // is left unread.
    if (wrapper != nullptr)
        PrefetchBytes(wrapper->m_CachedPtr, sizeof(T));
}
} // namespace

namespace UIPanelNative
{
void Prefetch(OlvexEngine::Behaviour* behaviour, OlvexEngine::GameObject* gameObject, OlvexEngine::Transform* transform)
{
    PrefetchNative<::Behaviour>(behaviour);
    PrefetchNative<::GameObject>(gameObject);
    PrefetchNative<::Transform>(transform);
}

bool IsEnabled(OlvexEngine::Behaviour* behaviour)
{
    const ::Behaviour* native = NativeOf<::Behaviour>(behaviour);
    return native != nullptr ? native->GetEnabled() : behaviour->get_enabled();
}

bool IsActiveInHierarchy(OlvexEngine::GameObject* gameObject)
{
    ::GameObject* native = NativeOf<::GameObject>(gameObject);
    return native != nullptr ? native->IsActiveInHierarchy() : gameObject->get_activeInHierarchy();
}

OlvexEngine::Matrix4x4 LocalToWorld(OlvexEngine::Transform* transform)
{
    ::Transform* native = NativeOf<::Transform>(transform);
    if (native == nullptr)
        return transform->get_localToWorldMatrix();
    Matrix4x4f matrix;
    native->GetLocalToWorldMatrixCached(matrix);
    // The bytes are copied as they stand, so both matrix types need the same element order as well
    // as the same size; the assertion covers the size only.
    static_assert(sizeof(Matrix4x4f) == sizeof(OlvexEngine::Matrix4x4));
    OlvexEngine::Matrix4x4 out;
    std::memcpy(static_cast<void*>(&out), matrix.GetPtr(), sizeof(Matrix4x4f));
    return out;
}

bool PeekChange(OlvexEngine::Transform* transform)
{
    const ::Transform* native = NativeOf<::Transform>(transform);
    return native == nullptr || native->GetHasChanged();
}

// When the answer is false, localToWorld is not written, so the caller keeps whatever matrix it
// had there.
bool TakeChange(OlvexEngine::Transform* transform, OlvexEngine::Matrix4x4* localToWorld)
{
    ::Transform* native = NativeOf<::Transform>(transform);
    if (native == nullptr)
    {
        if (!transform->get_hasChanged())
            return false;
        transform->set_hasChanged(false);
        *localToWorld = transform->get_localToWorldMatrix();
        return true;
    }
    if (!native->GetHasChanged())
        return false;
    native->SetHasChanged(false);
    *localToWorld = LocalToWorld(transform);
    return true;
}
} // namespace UIPanelNative
