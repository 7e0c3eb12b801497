#include "Runtime/Serialize/ObjectReferenceHooks.h"

ObjectReferenceHooks g_ObjectReferenceHooks{};

void SetObjectReferenceHooks(const ObjectReferenceHooks& hooks) { g_ObjectReferenceHooks = hooks; }

const char* TransferClassNameOfID(int classID)
{
    return g_ObjectReferenceHooks.classNameOfID != nullptr ? g_ObjectReferenceHooks.classNameOfID(classID) : nullptr;
}

void TransferInstanceIDToLocalIdentifier(InstanceID id, LocalSerializedObjectIdentifier& out)
{
    if (g_ObjectReferenceHooks.instanceIDToLocalIdentifier != nullptr)
        g_ObjectReferenceHooks.instanceIDToLocalIdentifier(id, out);
    else
        out = LocalSerializedObjectIdentifier{0, 0};
}

