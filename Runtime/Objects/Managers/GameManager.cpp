/*
 * Fills and empties the fixed table of manager slots. InitializeGameManagerClassIDs has to put the
 * class ids into the table first. After that PreloadGlobalGameManagers fills six fixed slots and
 * LoadGlobalGameManagers the global slots chosen by a mask, both from a list of the data file's
 * managers sorted by class id. RegisterLoadedGameManagers refills the whole table from the live
 * objects once a scene was read, and DestroyLevelGameManagers removes the per-scene managers the
 * table holds. A released manager clears its own slots, so the table keeps no pointer to it.
 */
#include "Runtime/Objects/Managers/GameManager.h"

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/PersistentBridge.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cstdio>

namespace
{
GameManagerTable s_Table = {};
FileManagerListSource s_FileSource = nullptr;

// The position is the slot number, and the text is what the class id is looked up by. Reordering
// the names would break the slot constants in the header and the preload order below.
const char* const kSlotNames[kGameManagerSlotCount] = {
    "PlayerSettings",   "InputManager",        "TagManager",      "AudioManager",
    "ScriptMapper",     "ScriptAssemblyManager", "GraphicsSettings", "TimeManager",
    "DelayedCallManager", "PhysicsManager",    "BuildSettings",   "QualitySettings",
    "ResourceManager",  "NetworkManager",      "MasterServerInterface", "NavMeshAreas",
    "Physics2DSettings", "OlvexAdsSettings",   "RuntimeInitializeOnLoadManager", "CloudWebServicesManager",
    "OlvexAnalyticsManager", "SceneSettings",  "RenderSettings",  "LightmapSettings",
    "NavMeshSettings",
};

void BuildFileManagerList(const char* path, dynamic_array<FileManagerEntry>& list)
{
    dynamic_array<FileManagerEntry> stored(kMemBaseObject);
    if (s_FileSource != nullptr)
        s_FileSource(path, stored);
    for (const FileManagerEntry& entry : stored)
        if (IsDerivedFromClassID(entry.classID, kClassID_GlobalGameManager))
            list.push_back(entry);
    // FindFileManager's binary search needs this order. The sort is stable, so of several entries
    // with one class id the first in the file's order is found.
    std::stable_sort(list.begin(), list.end(),
                     [](const FileManagerEntry& a, const FileManagerEntry& b) { return a.classID < b.classID; });
}

Object* FindFileManager(const dynamic_array<FileManagerEntry>& list, int classID)
{
    auto found = std::lower_bound(list.begin(), list.end(), classID,
                                  [](const FileManagerEntry& entry, int id) { return entry.classID < id; });
    // lower_bound gives the first entry not below the id, which may be another class: searching 5
    // in 3, 7 stops at 7 and yields null. Only the exact class matches, not a derived one.
    if (found == list.end() || found->classID != classID)
        return nullptr;
    return PPtr<Object>(found->instanceID);
}
// A manager the data lacks, made with its defaults and named after its class; null when the
// class cannot be made here.
Object* CreateManagerFromCode(int classID)
{
    Object* manager = CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (manager != nullptr)
    {
        // Defaults go in before AwakeAfterLoad, so the manager wakes with its fields set.
        manager->ResetToDefaults();
        manager->AwakeAfterLoad(0);
        manager->SetObjectName(GetClassNameOfID(classID));
    }
    return manager;
}

// The class id of a masked slot, or -1 when the slot is not masked or its class is not
// registered here (such a slot is emptied).
int SlotClassIDToFill(int slot, int mask)
{
    // Bit n stands for slot n, so slot 8 is chosen by 0x100. An unmasked slot keeps its manager,
    // while a masked one without a registered class is emptied below.
    if ((mask & (1 << slot)) == 0)
        return -1;
    const int classID = s_Table.classIDs[slot];
    if (classID < 0)
        s_Table.managers[slot] = nullptr;
    return classID;
}
} // namespace

void GameManager::ReleaseOnMainThread()
{
    // Runs through the whole table without stopping at a match, so a manager stored in more than
    // one slot leaves no pointer behind.
    for (Object*& slot : s_Table.managers)
        if (slot == this)
            slot = nullptr;
}

GameManagerTable& GetGameManagerTable() { return s_Table; }

Object* GetGameManagerAt(int slot)
{
    return slot >= 0 && slot < kGameManagerSlotCount ? s_Table.managers[slot] : nullptr;
}

bool HasGameManagerAt(int slot) { return GetGameManagerAt(slot) != nullptr; }

void SetGameManagerAt(int slot, Object* manager)
{
    if (slot >= 0 && slot < kGameManagerSlotCount)
        s_Table.managers[slot] = manager;
}

const char* GetGameManagerSlotName(int slot)
{
    return slot >= 0 && slot < kGameManagerSlotCount ? kSlotNames[slot] : "";
}

void InitializeGameManagerClassIDs()
{
    // Until this has run, the class ids are 0 from static initialisation, which the loaders don't
    // take as unregistered; they test for a negative id.
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
        s_Table.classIDs[slot] = GetClassIDOfName(kSlotNames[slot]);
}

void SetFileManagerListSource(FileManagerListSource source) { s_FileSource = source; }

std::string PreloadGlobalGameManagers(const char* path)
{
    // These are slot numbers in loading order; the loop bound below has to match their count.
    static const int kPreloadOrder[] = {0, 1, 10, 6, 11, 18};
    dynamic_array<FileManagerEntry> list(kMemBaseObject);
    BuildFileManagerList(path, list);
    for (int i = 0; i < 6; ++i)
    {
        const int slot = kPreloadOrder[i];
        const int classID = s_Table.classIDs[slot];
        Object* manager = classID >= 0 ? FindFileManager(list, classID) : nullptr;
        s_Table.managers[slot] = manager;
        // Unlike LoadGlobalGameManagers, nothing is created from code here. The first failure ends
        // the preload, so the slots later in the order keep what they held.
        if (manager == nullptr || !IsDerivedFromClassID(manager->GetClassID(), classID))
            return FormatToString("Could..... not preload global game manager #%i   i=%i", slot, i);
    }
    return std::string();
}

std::string LoadGlobalGameManagers(const char* path, int mask)
{
    dynamic_array<FileManagerEntry> list(kMemBaseObject);
    BuildFileManagerList(path, list);
    for (int slot = 0; slot <= kLastGlobalManagerSlot; ++slot)
    {
        const int classID = SlotClassIDToFill(slot, mask);
        if (classID < 0)
            continue;
        Object* manager = FindFileManager(list, classID);
        // Creation can fail too and leave the slot null; the check after the loop then counts no
        // live instance and reports the class as missing.
        if (manager == nullptr)
        {
            ConsolePrintf("Loading manager failed, creating from code %d\n", classID);
            manager = CreateManagerFromCode(classID);
        }
        s_Table.managers[slot] = manager;
    }
    // This check also rewrites the masked slots from the live objects, so the table after it
    // reflects what exists, not just what the file listed.
    const std::string problems = DescribeGlobalGameManagerProblems(mask);
    if (!problems.empty())
        return FormatToString("PlayerLoadGlobalManagers: %s\n", problems.c_str());
    ReserveLowInstanceIDsOfFiles();
    return std::string();
}

// Despite its name this changes the table as well as describing it: each masked slot with a
// registered class is set to the single live instance of that class, or to null.
std::string DescribeGlobalGameManagerProblems(int mask)
{
    dynamic_array<Object*> live(kMemBaseObject);
    FindObjectsOfClass(kClassID_GameManager, live, false);
    std::string text;
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
    {
        const int classID = SlotClassIDToFill(slot, mask);
        if (classID < 0)
            continue;
        Object* only = nullptr;
        int count = 0;
        // Derived classes count as instances here, while FindFileManager and
        // RegisterLoadedGameManagers match the exact class id.
        for (Object* object : live)
            if (IsDerivedFromClassID(object->GetClassID(), classID))
            {
                only = object;
                ++count;
            }
        // Two instances leave the slot empty rather than picking one.
        s_Table.managers[slot] = count == 1 ? only : nullptr;
        // The level slots 21 to 24 are updated but not complained about, since their managers come
        // with a scene.
        if (slot > kLastGlobalManagerSlot || count == 1)
            continue;
        text += count == 0 ? " Missing " : " Too many instances of ";
        text += GetClassNameOfID(classID);
    }
    return text;
}

void RegisterLoadedGameManagers(AwakeAfterLoadQueue& queue)
{
    // The managers read with the scene wake first, by ascending id.
    const dynamic_array<AwakeAfterLoadQueue::Entry>& bucket = queue.GetBucket(AwakeAfterLoadQueue::kManagerBucket);
    // The queue's bucket is read-only here, so a copy is sorted. Looping over the copy also stays
    // valid if a waking manager touches the queue.
    dynamic_array<AwakeAfterLoadQueue::Entry> loaded(kMemBaseObject);
    loaded.assign(bucket.begin(), bucket.end());
    std::sort(loaded.begin(), loaded.end(), [](const AwakeAfterLoadQueue::Entry& a, const AwakeAfterLoadQueue::Entry& b) {
        return a.instanceID < b.instanceID;
    });
    // Looked up by id at its turn, so a manager that is gone by then is skipped.
    for (const AwakeAfterLoadQueue::Entry& entry : loaded)
        if (Object* manager = FindLoadedObject(entry.instanceID))
            manager->AwakeAfterLoad(3);
    queue.ClearBucket(AwakeAfterLoadQueue::kManagerBucket);

    // Of several managers of one class the one with the lowest id is taken.
    dynamic_array<Object*> live(kMemBaseObject);
    FindObjectsOfClass(kClassID_GameManager, live, false);
    // Sorting by class, then by id, puts each class in one block with its lowest id in front,
    // which the two searches below and the choice of *first depend on.
    std::sort(live.begin(), live.end(), [](const Object* a, const Object* b) {
        return a->GetClassID() != b->GetClassID() ? a->GetClassID() < b->GetClassID()
                                                  : a->GetInstanceID() < b->GetInstanceID();
    });
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
    {
        const int classID = s_Table.classIDs[slot];
        if (classID < 0)
        {
            s_Table.managers[slot] = nullptr;
            continue;
        }
        // The two searches bracket the block of one class: for live classes 5, 5, 9 and class 5,
        // first is index 0 and last is index 2, so two are loaded and index 0 is taken.
        auto first = std::lower_bound(live.begin(), live.end(), classID,
                                      [](const Object* object, int id) { return object->GetClassID() < id; });
        auto last = std::upper_bound(live.begin(), live.end(), classID,
                                     [](int id, const Object* object) { return id < object->GetClassID(); });
        // The result may be null when the class can't be made, and the slot is then empty.
        if (first == last)
            s_Table.managers[slot] = CreateManagerFromCode(classID);
        else
        {
            if (last - first > 1)
                OLVEX_ERROR("Multiple managers are loaded of type: %s", GetClassNameOfID(classID));
            s_Table.managers[slot] = *first;
        }
    }
}

// Only managers held in a slot are collected; a duplicate that lost its place in the table is not.
void CollectLevelGameManagerIDs(dynamic_array<InstanceID>& out)
{
    for (Object* manager : s_Table.managers)
        if (manager != nullptr && IsDerivedFromClassID(manager->GetClassID(), kClassID_LevelGameManager))
            out.push_back(manager->GetInstanceID());
}

void DestroyLevelGameManagers()
{
    // Ids are gathered before anything is destroyed, because releasing a manager changes the
    // table. Looking each id up again skips a manager that an earlier destruction already took
    // along.
    dynamic_array<InstanceID> ids(kMemBaseObject);
    CollectLevelGameManagerIDs(ids);
    for (InstanceID id : ids)
        if (Object* manager = FindLoadedObject(id))
            DestroyObjectImmediateChecked(manager, kDestroyNoFlags);
}

OLVEX_IMPLEMENT_SERIALIZE(GameManager)
