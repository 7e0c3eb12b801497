/*
 * Reads a transform's matrix and consumes its changed flag through the engine object behind the
 * wrapper, falling back to the wrapper's own calls when there is none. TakeFoundChange is the
 * second half of the header's TakeChange, which has already returned for a live transform that did
 * not change.
 */
#include "Game/UIToolkit/Panels/UIPanelNative.h"

#include <cstring>

namespace UIPanelNative
{
OlvexEngine::Matrix4x4 LocalToWorld(OlvexEngine::Transform* transform)
{
    ::Transform* native = NativeOf<::Transform>(transform);
    if (native == nullptr)
        return transform->get_localToWorldMatrix();
    Matrix4x4f matrix;
    native->GetLocalToWorldMatrixCached(matrix);
    static_assert(sizeof(Matrix4x4f) == sizeof(OlvexEngine::Matrix4x4));
    OlvexEngine::Matrix4x4 out;
    // This copies raw bytes, so the two matrix types must agree in element order as well as in the
    // size asserted above.
    std::memcpy(static_cast<void*>(&out), matrix.GetPtr(), sizeof(Matrix4x4f));
    return out;
}

bool TakeFoundChange(OlvexEngine::Transform* transform, OlvexEngine::Matrix4x4* localToWorld)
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
