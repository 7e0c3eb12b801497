#pragma once
// What the transfer code needs of the object model, which builds above it: the id type, the
// stored form of a reference and a hook table the object model fills when it is linked in.
// Until the table is filled, class names are unknown (a reference's type name says "Object")
// and every reference translates to "no file" (id 0, identifier {0, 0}), the answers the object
// model itself gives while no persistent manager is installed.
// Threads: the table is filled once during static initialisation and only read afterwards.

#include <cstdint>

typedef int32_t InstanceID;

// A reference as a file stores it: file index and file-local identifier.
struct LocalSerializedObjectIdentifier
{
    int32_t m_FileID;
    int64_t m_PathID;
};

// The object model's typed reference. The transfer code touches only its id accessors and its
// target's kClassID, inside templates instantiated by classes that include the full type.
template <class T>
class PPtr;

struct ObjectReferenceHooks
{
    const char* (*classNameOfID)(int classID);
    void (*instanceIDToLocalIdentifier)(InstanceID id, LocalSerializedObjectIdentifier& out);
    InstanceID (*localIdentifierToInstanceID)(const LocalSerializedObjectIdentifier& local);
};

void SetObjectReferenceHooks(const ObjectReferenceHooks& hooks);

// The table as set (only SetObjectReferenceHooks writes it).
extern ObjectReferenceHooks g_ObjectReferenceHooks;

// The calls the transfer code makes; each answers as described above while no table is set.
const char* TransferClassNameOfID(int classID);
void TransferInstanceIDToLocalIdentifier(InstanceID id, LocalSerializedObjectIdentifier& out);
// Inline: every reference read from a file passes here.
inline void TransferLocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local, InstanceID& out)
{
    out = g_ObjectReferenceHooks.localIdentifierToInstanceID != nullptr
              ? g_ObjectReferenceHooks.localIdentifierToInstanceID(local)
              : 0;
}
