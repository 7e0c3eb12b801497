/*
 * Builds the class registry in stages and answers queries from it. RegisterEngineClassCallbacks
 * files one callback set per table class. BuildClassDerivationTable then runs the register
 * callbacks, which create the records through RegisterClassFromTable and RegisterObjectClass, and
 * turns their base links into the bit matrix. The initialize, post-initialize and cleanup runners
 * walk the same callback array, and cleanup frees it. Id and name queries read the tables, while
 * ancestry tests read only the matrix, so they answer false until it is built.
 */
#include "Runtime/Objects/ClassRegistry.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/DynamicBitset.h"
#include "Services/Containers/LabelledAllocator.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <type_traits>

namespace
{
// Orders names by their text, not by pointer, so a lookup with the caller's own buffer finds the
// entry. The map stores just the pointer it was given.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

typedef std::map<int, ClassRegistration*, std::less<int>,
                 LabelledAllocator<std::pair<const int, ClassRegistration*>, kMemBaseObject>>
    ClassByID;
typedef std::map<const char*, int, NameLess, LabelledAllocator<std::pair<const char* const, int>, kMemBaseObject>>
    ClassByName;

struct ClassRegistryTables
{
    ClassByID byID; // the ids of the class table are also in g_TableClassRegistrations
    ClassByName byName;
    // One row per derived class, one column per base. With 100 ids, class 3 deriving from class 2
    // would set bit 3 * 100 + 2 = 302, which is bit 14 of word 9.
    DynamicBitset derivation{kMemBaseObject};
    DynamicBitset registered{kMemBaseObject};
};

struct ClassCallbackSet
{
    ClassCallback registerClass;
    ClassCallback initialize;
    ClassCallback postInitialize;
    ClassCallback cleanup;
};

// What the owning areas published for the classes of the table. Plain data, zero before
// static initialisation, so publishing from a static initialiser is safe.
struct PublishedClass
{
    ObjectFactory factory;
    int instanceSize;
    ClassCallback initialize;
    ClassCallback postInitialize;
    ClassCallback cleanup;
};

ClassRegistryTables* s_Tables = nullptr;
// Indexed by class id; ids without callbacks leave slots of four null pointers, which the runners
// skip.
dynamic_array<ClassCallbackSet>* s_Callbacks = nullptr;
PublishedClass s_Published[kClassIDCount];

struct TableEntry
{
    int classID;
    const char* name;
    int baseClassID;
    bool isAbstract;
};

#define OLVEX_CLASS_ENTRY_(id, name, base, abstract) {id, #name, base, abstract},
const TableEntry kClassTable[] = {OLVEX_CLASS_TABLE(OLVEX_CLASS_ENTRY_)};
#undef OLVEX_CLASS_ENTRY_

// A linear search, because an entry's position in the table need not equal its class id.
const TableEntry* FindTableEntry(int classID)
{
    for (const TableEntry& entry : kClassTable)
        if (entry.classID == classID)
            return &entry;
    return nullptr;
}

// A ClassCallback takes no argument, so the id is baked into a separate function for each table
// class.
template <int ID>
void RegisterTableClass()
{
    RegisterClassFromTable(ID);
}

// Runs one kind of callback in ascending id order, which need not put bases before derived
// classes. The size is read again on each pass and the pointer is copied out before the call, so a
// callback that grows the array does not disturb the loop.
void RunCallbacks(ClassCallback ClassCallbackSet::*which)
{
    if (s_Callbacks == nullptr)
        return;
    for (size_t i = 0; i < s_Callbacks->size(); ++i)
        if (ClassCallback callback = (*s_Callbacks)[i].*which)
            callback();
}
} // namespace

const uint32_t* g_ClassDerivationWords = nullptr;
const ClassRegistration* g_TableClassRegistrations[kClassIDCount] = {};

void CreateClassRegistryTables()
{
    if (s_Tables == nullptr)
        s_Tables = OLVEX_NEW(ClassRegistryTables, kMemBaseObject)();
}

void DestroyClassRegistryTables()
{
    if (s_Tables == nullptr)
        return;
    // Both shortcuts into the tables are cleared before the memory behind them goes: the matrix
    // pointer here, the record array next.
    __atomic_store_n(&g_ClassDerivationWords, static_cast<const uint32_t*>(nullptr), __ATOMIC_RELEASE);
    std::fill(std::begin(g_TableClassRegistrations), std::end(g_TableClassRegistrations), nullptr);
    // The maps hold plain pointers, so deleting the tables would not free the records.
    for (auto& [id, record] : s_Tables->byID)
        OLVEX_DELETE(record, kMemPermanent);
    OLVEX_DELETE(s_Tables, kMemBaseObject);
    s_Tables = nullptr;
}

void RegisterObjectClass(int classID, int baseClassID, const char* name, int instanceSize, ObjectFactory factory,
                         bool isAbstract)
{
    CreateClassRegistryTables();
    // The first registration of an id stays; a repeat is ignored without a report.
    if (s_Tables->byID.count(classID) != 0)
        return;
    // The base is looked up once, here. If it is registered later, this record keeps a null base
    // and its ancestor chain ends at itself, so bases have to come first.
    ClassRegistration* base = nullptr;
    auto found = s_Tables->byID.find(baseClassID);
    if (found != s_Tables->byID.end())
        base = found->second;
    ClassRegistration* record = OLVEX_NEW(ClassRegistration, kMemPermanent){base, factory, classID, name,
                                                                            instanceSize, isAbstract};
    s_Tables->byID.emplace(classID, record);
    // If two ids share a name, emplace keeps the earlier one, and a lookup by name returns that
    // id.
    s_Tables->byName.emplace(name, classID);
    // The cast turns a negative id into a huge number, so one comparison checks both ends. Ids
    // outside the range are found through the map alone and have no row in the matrix.
    if (static_cast<unsigned>(classID) < static_cast<unsigned>(kClassIDCount))
        g_TableClassRegistrations[classID] = record;
}

void RegisterClassCallbacks(int classID, ClassCallback registerClass, ClassCallback initialize,
                            ClassCallback postInitialize, ClassCallback cleanup)
{
    if (classID < 0)
        return;
    if (s_Callbacks == nullptr)
        s_Callbacks = OLVEX_NEW(dynamic_array<ClassCallbackSet>, kMemBaseObject)(kMemBaseObject);
    // Grows to the highest id seen: id 5 on an empty array gives six slots, with 0 to 4 empty.
    if (static_cast<size_t>(classID) >= s_Callbacks->size())
        s_Callbacks->resize_initialized(classID + 1, ClassCallbackSet{}, false);
    ClassCallbackSet& slot = (*s_Callbacks)[classID];
    if (slot.registerClass || slot.initialize || slot.postInitialize || slot.cleanup)
        OLVEX_ERROR("ClassID: %d is already registered. ClassID's have to be unique", classID);
    slot = ClassCallbackSet{registerClass, initialize, postInitialize, cleanup};
}

void BuildClassDerivationTable()
{
    CreateClassRegistryTables();
    if (s_Callbacks != nullptr)
        for (size_t i = 0; i < s_Callbacks->size(); ++i) // callbacks may register further classes
            if (ClassCallback callback = (*s_Callbacks)[i].registerClass)
                callback();

    ClassRegistryTables& t = *s_Tables;
    // The words may move while the matrix is rebuilt: readers see no matrix until it is whole.
    __atomic_store_n(&g_ClassDerivationWords, static_cast<const uint32_t*>(nullptr), __ATOMIC_RELEASE);
    // Resizing keeps the old words, so the loops below write every bit, false as well as true, and
    // a rebuild leaves no stale ancestry.
    t.derivation.resize(static_cast<size_t>(kClassIDCount) * kClassIDCount);
    t.registered.resize(kClassIDCount);
    for (int i = 0; i < kClassIDCount; ++i)
    {
        auto derived = t.byID.find(i);
        const bool isRegistered = derived != t.byID.end();
        t.registered.set(i, isRegistered);
        for (int j = 0; j < kClassIDCount; ++j)
        {
            bool ancestor = false;
            // The walk starts at the class itself, so a registered class counts as derived from
            // itself. If class 8 has base 2 and 2 has base 0, row 8 gets bits 8, 2 and 0. An
            // unregistered id gets an empty row.
            if (isRegistered)
                for (const ClassRegistration* walk = derived->second; walk != nullptr; walk = walk->base)
                    if (walk->classID == j)
                    {
                        ancestor = true;
                        break;
                    }
            t.derivation.set(static_cast<size_t>(i) * kClassIDCount + j, ancestor);
        }
    }
    // Publishing comes last: the release store pairs with the acquire load in
    // IsDerivedFromClassID, so a reader that sees the pointer also sees the finished bits.
    __atomic_store_n(&g_ClassDerivationWords, t.derivation.words(), __ATOMIC_RELEASE);
}

void RunClassInitializeCallbacks() { RunCallbacks(&ClassCallbackSet::initialize); }
void RunClassPostInitializeCallbacks() { RunCallbacks(&ClassCallbackSet::postInitialize); }

void RunClassCleanupCallbacks()
{
    if (s_Callbacks == nullptr)
        return;
    // The array has to outlive the callbacks. Once it is gone, all the runners do nothing until
    // callbacks are registered again.
    RunCallbacks(&ClassCallbackSet::cleanup);
    OLVEX_DELETE(s_Callbacks, kMemBaseObject);
    s_Callbacks = nullptr;
}

void PublishClassCallbacks(int classID, ObjectFactory factory, int instanceSize, ClassCallback initialize,
                           ClassCallback postInitialize, ClassCallback cleanup)
{
    if (classID < 0 || classID >= kClassIDCount)
        return;
    // Replaces the whole entry. Factory and size are read when the class is registered, but the
    // callbacks are copied earlier, by RegisterEngineClassCallbacks.
    s_Published[classID] = PublishedClass{factory, instanceSize, initialize, postInitialize, cleanup};
}

void RegisterClassFromTable(int classID)
{
    const TableEntry* entry = FindTableEntry(classID);
    // An existing record ends the call, so a class already pulled in as a base of another is not
    // registered twice.
    if (entry == nullptr || FindClassRegistration(classID) != nullptr)
        return;
    // Recursion climbs until a base is registered or negative, then creates records on the way
    // back down. This frees the table from any required order.
    if (entry->baseClassID >= 0 && FindClassRegistration(entry->baseClassID) == nullptr)
        RegisterClassFromTable(entry->baseClassID);
    const PublishedClass& published = s_Published[classID];
    // An abstract class gets no factory even if one was published.
    ObjectFactory factory = entry->isAbstract ? nullptr : published.factory;
    RegisterObjectClass(classID, entry->baseClassID, entry->name, published.instanceSize, factory,
                        entry->isAbstract);
}

// Defined beside the classes of this area (ObjectModelClasses.cpp).
void PublishObjectModelClasses();

void RegisterEngineClassCallbacks()
{
    // The classes whose bodies live in this area publish themselves here; other areas
    // publish theirs before the list runs.
    PublishObjectModelClasses();

// Id 0 gets no callbacks; it is registered when a derived class climbs to it as its base.
#define OLVEX_CLASS_CALLBACKS_(id, name, base, abstract)                                                  \
    if (id != 0)                                                                                         \
        RegisterClassCallbacks(id, &RegisterTableClass<id>, s_Published[id].initialize,                  \
                               s_Published[id].postInitialize, s_Published[id].cleanup);
    OLVEX_CLASS_TABLE(OLVEX_CLASS_CALLBACKS_)
#undef OLVEX_CLASS_CALLBACKS_
}

const ClassRegistration* FindClassRegistrationOutsideTable(int classID)
{
    if (s_Tables == nullptr)
        return nullptr;
    auto found = s_Tables->byID.find(classID);
    return found == s_Tables->byID.end() ? nullptr : found->second;
}

const char* GetClassNameOfID(int classID)
{
    const ClassRegistration* record = FindClassRegistration(classID);
    return record != nullptr ? record->name : "";
}

int GetClassIDOfName(const char* name)
{
    if (s_Tables == nullptr || name == nullptr)
        return -1;
    auto found = s_Tables->byName.find(name);
    return found == s_Tables->byName.end() ? -1 : found->second;
}

// The result 0 is ambiguous: it can mean base class 0, no base record, or an unknown id.
int GetBaseClassID(int classID)
{
    const ClassRegistration* record = FindClassRegistration(classID);
    return record != nullptr && record->base != nullptr ? record->base->classID : 0;
}

void FindDerivedClasses(int baseClassID, dynamic_array<int>& out, bool onlyNonAbstract)
{
    if (s_Tables == nullptr)
        return;
    // Appends in ascending id order without clearing the output. The base itself is included
    // unless it is filtered out as abstract.
    for (auto& [id, record] : s_Tables->byID)
        if (IsDerivedFromClassID(id, baseClassID) && !(onlyNonAbstract && record->isAbstract))
            out.push_back(id);
}

template <typename T, typename Take>
static void CollectObjectsOfClass(int classID, dynamic_array<T>& out, bool sort, Take take)
{
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map == nullptr)
        return;
    // The output may already hold entries. With 4 present, sorting starts at index 4 and leaves
    // those untouched.
    const size_t first = out.size();
    for (auto it = map->begin(); it != map->end(); ++it)
    {
        Object* object = it->second;
        if (object != nullptr && IsDerivedFromClassID(object->GetClassID(), classID))
            out.push_back(take(object));
    }
    if (sort)
        std::sort(out.begin() + first, out.end(), [](const T& a, const T& b) {
            // Pointers are ordered by the instance id of their object, since their addresses would
            // give an arbitrary order.
            if constexpr (std::is_pointer_v<T>)
                return a->GetInstanceID() < b->GetInstanceID();
            else
                return a < b;
        });
}

void FindObjectsOfClass(int classID, dynamic_array<Object*>& out, bool sortByInstanceID)
{
    CollectObjectsOfClass(classID, out, sortByInstanceID, [](Object* o) { return o; });
}

void FindObjectIDsOfClass(int classID, dynamic_array<InstanceID>& out, bool sort)
{
    CollectObjectsOfClass(classID, out, sort, [](Object* o) { return o->GetInstanceID(); });
}

size_t ClassDerivationMatrixWordCount()
{
    // The bit count is rounded up to whole words: 100 ids would need 10000 bits, hence 313 words.
    return s_Tables != nullptr ? s_Tables->derivation.word_count() : 0;
}
