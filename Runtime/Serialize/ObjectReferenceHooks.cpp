#include "Runtime/Serialize/ObjectReferenceHooks.h"

namespace
{
ObjectReferenceHooks s_Hooks{};
}

void SetObjectReferenceHooks(const ObjectReferenceHooks& hooks) { s_Hooks = hooks; }

const char* TransferClassNameOfID(int classID)
{
    return s_Hooks.classNameOfID != nullptr ? s_Hooks.classNameOfID(classID) : nullptr;
}

void TransferInstanceIDToLocalIdentifier(InstanceID id, LocalSerializedObjectIdentifier& out)
{
    if (s_Hooks.instanceIDToLocalIdentifier != nullptr)
        s_Hooks.instanceIDToLocalIdentifier(id, out);
    else
        out = LocalSerializedObjectIdentifier{0, 0};
}

void TransferLocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local, InstanceID& out)
{
    if (s_Hooks.localIdentifierToInstanceID != nullptr)
        s_Hooks.localIdentifierToInstanceID(local, out);
    else
        out = 0;
}
