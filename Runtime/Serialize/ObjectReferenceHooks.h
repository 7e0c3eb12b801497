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

// The references of a file to its own objects with local identifiers 1 to count, whose instance
// ids are base + 2 x the local identifier. A reader given one works those out itself instead of
// asking the hooks for each; a count of 0 names none.
struct LocalIdentifierWindow
{
    uint64_t count = 0;
    InstanceID base = 0;
};

struct ObjectReferenceHooks
{
    const char* (*classNameOfID)(int classID);
    void (*instanceIDToLocalIdentifier)(InstanceID id, LocalSerializedObjectIdentifier& out);
    InstanceID (*localIdentifierToInstanceID)(const LocalSerializedObjectIdentifier& local);
    // The window in which localIdentifierToInstanceID answers by arithmetic, for the reads the
    // calling thread makes next in the state it is in now; false when there is none. A table set
    // without it has none, so no reader bypasses hooks that do not offer one.
    bool (*localIdentifierWindow)(LocalIdentifierWindow& out) = nullptr;
};

void SetObjectReferenceHooks(const ObjectReferenceHooks& hooks);

// The table as set (only SetObjectReferenceHooks writes it).
extern ObjectReferenceHooks g_ObjectReferenceHooks;

// The calls the transfer code makes; each answers as described above while no table is set.
const char* TransferClassNameOfID(int classID);
void TransferInstanceIDToLocalIdentifier(InstanceID id, LocalSerializedObjectIdentifier& out);
// Inline: every reference read from a file passes here.
inline InstanceID TransferLocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local)
{
    return g_ObjectReferenceHooks.localIdentifierToInstanceID != nullptr
               ? g_ObjectReferenceHooks.localIdentifierToInstanceID(local)
               : 0;
}
inline void TransferLocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local, InstanceID& out)
{
    out = TransferLocalIdentifierToInstanceID(local);
}
// The hooks' window for the reads this thread makes next; none (count 0) when they offer none.
inline LocalIdentifierWindow TransferLocalIdentifierWindow()
{
    LocalIdentifierWindow window;
    if (g_ObjectReferenceHooks.localIdentifierWindow == nullptr || !g_ObjectReferenceHooks.localIdentifierWindow(window))
        return LocalIdentifierWindow{};
    return window;
}
