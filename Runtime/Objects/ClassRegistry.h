#pragma once
// The class registry: per class id its name, base, factory, instance size and abstract flag,
// the per-class start-up callbacks, and the derivation matrix that answers "does class D
// derive from class B" with one bit test.
//
// Owns: the registration records (label Permanent, kept to process end), the id and name
// tables and both bit sets (label BaseObject, created and destroyed by the object model's
// order-0 start-up hook), and the array of class callbacks.
// Threads: registration and the callback runners run on the main thread during start-up;
// afterwards the tables are read-only and every query may run on any thread without a lock.
// Failures: unknown ids and names answer "" (name), -1 (id), null (record), 0 (base) and
// false (derivation). A second set of callbacks for one class id is reported and wins.

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Serialize/ObjectReferenceHooks.h"
#include "Services/Containers/DynamicArray.h"

#include <cstdint>

class Object;

// How CreateObjectOfClass publishes a new object in the object map.
enum ObjectCreationMode : int
{
    kCreateObjectDefault = 0,           // enter it into the map under the lock
    kCreateObjectFromLoadingThread = 1, // a given id is not entered; the loader does it later
    kCreateObjectMapLocked = 2,         // the caller already holds the object-map lock
};

typedef Object* (*ObjectFactory)(int memoryLabel, ObjectCreationMode mode);
typedef void (*ClassCallback)();

struct ClassRegistration
{
    ClassRegistration* base; // null for Object and for a class whose base was not registered first
    ObjectFactory factory;   // null for classes that cannot be instantiated here
    int classID;
    const char* name;
    int instanceSize;
    bool isAbstract;
};

// Registration. Names must stay valid for the life of the process.
void RegisterObjectClass(int classID, int baseClassID, const char* name, int instanceSize, ObjectFactory factory,
                         bool isAbstract);
void RegisterClassCallbacks(int classID, ClassCallback registerClass, ClassCallback initialize,
                            ClassCallback postInitialize, ClassCallback cleanup);
void BuildClassDerivationTable();
void RunClassInitializeCallbacks();
void RunClassPostInitializeCallbacks();
void RunClassCleanupCallbacks();

// The classes of the engine's class table. The owning area of a class publishes its factory,
// instance size and callbacks before the registration list runs; a class nobody published is
// registered with its table entry and no factory.
void PublishClassCallbacks(int classID, ObjectFactory factory, int instanceSize, ClassCallback initialize,
                           ClassCallback postInitialize, ClassCallback cleanup);
// Registers a class of the table, its base chain first.
void RegisterClassFromTable(int classID);
// The registration list: one RegisterClassCallbacks per class of the table except Object.
void RegisterEngineClassCallbacks();

// Queries.
// The records of the class table's ids, by id, null where none is registered (and while the
// tables do not exist): every object made from a file looks its class up, without a call.
extern const ClassRegistration* g_TableClassRegistrations[kClassIDCount];
const ClassRegistration* FindClassRegistrationOutsideTable(int classID);
inline const ClassRegistration* FindClassRegistration(int classID)
{
    if (static_cast<unsigned>(classID) < static_cast<unsigned>(kClassIDCount)) [[likely]]
        return g_TableClassRegistrations[classID];
    return FindClassRegistrationOutsideTable(classID);
}
const char* GetClassNameOfID(int classID);
int GetClassIDOfName(const char* name);
int GetBaseClassID(int classID);
// The derivation matrix's words (bit derived * kClassIDCount + base), null until it is built.
extern const uint32_t* g_ClassDerivationWords;
inline bool IsDerivedFromClassID(int derivedClassID, int baseClassID)
{
    const uint32_t* words = __atomic_load_n(&g_ClassDerivationWords, __ATOMIC_ACQUIRE);
    if (words == nullptr || static_cast<unsigned>(derivedClassID) >= static_cast<unsigned>(kClassIDCount) ||
        static_cast<unsigned>(baseClassID) >= static_cast<unsigned>(kClassIDCount))
        return false;
    const size_t bit = static_cast<size_t>(derivedClassID) * kClassIDCount + static_cast<size_t>(baseClassID);
    return (words[bit >> 5] >> (bit & 31) & 1u) != 0;
}
void FindDerivedClasses(int baseClassID, dynamic_array<int>& out, bool onlyNonAbstract);
void FindObjectsOfClass(int classID, dynamic_array<Object*>& out, bool sortByInstanceID);
void FindObjectIDsOfClass(int classID, dynamic_array<InstanceID>& out, bool sort);

// Number of 32-bit words of the derivation matrix (0 before it is built).
size_t ClassDerivationMatrixWordCount();

// Lifetime of the tables; the object model's order-0 start-up hook calls them.
void CreateClassRegistryTables();
void DestroyClassRegistryTables();
