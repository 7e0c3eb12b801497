#include "Game/UIToolkit/UIPanelNative.h"

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <cstring>

namespace
{
template <class T>
T* NativeOf(OlvexEngine::Object* wrapper)
{
    return wrapper != nullptr ? static_cast<T*>(static_cast<::Object*>(wrapper->m_CachedPtr)) : nullptr;
}
} // namespace

namespace UIPanelNative
{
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
    Matrix4x4f matrix;
    native->GetLocalToWorldMatrixCached(matrix);
    static_assert(sizeof(Matrix4x4f) == sizeof(OlvexEngine::Matrix4x4));
    std::memcpy(static_cast<void*>(localToWorld), matrix.GetPtr(), sizeof(Matrix4x4f));
    return true;
}
} // namespace UIPanelNative
