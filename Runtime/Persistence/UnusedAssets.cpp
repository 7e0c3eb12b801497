/*
 * Finds loaded objects that nothing in use reaches and deletes them, by a mark and sweep over the
 * instance ID map. UnloadUnusedAssets lists the loaded objects, picks the roots, maps the rest by
 * instance ID, then searches from each root and deletes what stayed unmarked. Search reports each
 * reference it finds through MarkInstanceID, which marks the target and pushes it on the
 * collector's stack until DrainStack has emptied it. Mark functions and the script scan are
 * installed beforehand in file-level statics and feed the same collector. The object count must
 * not change between listing and deleting, or the pass gives up without deleting.
 */
#include "Runtime/Persistence/UnusedAssets.h"

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Services/Logging/Logging.h"
#include "Services/Platform/Platform.h"

#include <atomic>

namespace
{
// Options of the collector's reference-remap serializer.
constexpr uint32_t kCollectorSerializerOptions = 0x2002000;

// Classes marked but never searched: what they refer to must be reached some other way.
bool IsLeafClass(int classID)
{
    switch (classID)
    {
        case kClassID_Texture:
        case kClassID_Texture2D:
        case kClassID_Mesh:
        case kClassID_TagManager:
        case kClassID_RenderTexture:
        case 89:  // Cubemap
        case kClassID_ScriptAsset:
        case 117: // Texture3D
        case kClassID_AssetBundle:
        case kClassID_ResourceManager:
        case 149: // NetworkManager
        case kClassID_PreloadData:
        case 158:
        case 171:
            return true;
        default:
            return false;
    }
}

constexpr int kClassID_TwoReferenceComponent64 = 64;

// Indexed by class ID; a null slot sends the class to the generic search. Search reads it only in
// the cases it names, so a function set for another class has no effect until that class gets a
// case there.
MarkDependenciesFunction s_MarkFunctions[kClassIDCount] = {};
// Borrowed, not copied: whoever installs the scan has to keep it alive while it is set. Null turns
// script scanning and the unload preparation off.
const UnusedAssetScriptScan* s_ScriptScan = nullptr;
} // namespace

// One entry per object of the map at the start.
struct UnusedAssetEntry
{
    // The class ID shares one word with three flags in the top bits. Class 28, persistent and
    // marked, gives 0x1C + 0x40000000 + 0x20000000 = 0x6000001C, and the mask brings back 28.
    static constexpr uint32_t kClassMask = (1u << 29) - 1;
    static constexpr uint32_t kMarked = 1u << 29;
    static constexpr uint32_t kPersistent = 1u << 30;
    static constexpr uint32_t kKeep = 1u << 31;

    // Not owned. The pointer is followed without a new lookup through listing, marking and the
    // gathering of unused IDs, so the object has to stay loaded until then.
    Object* object;
    uint32_t bits;

    int ClassID() const { return static_cast<int>(bits & kClassMask); }
    bool IsMarked() const { return (bits & kMarked) != 0; }
    bool IsPersistent() const { return (bits & kPersistent) != 0; }
    bool IsKept() const { return (bits & kKeep) != 0; }
};

// The marking state: the object list, the mapping of unmarked entries, the roots and the stack.
class UnusedAssetCollector : public GenerateIDFunctor
{
public:
    UnusedAssetCollector()
        : entries(kMemTempAlloc), roots(kMemDynamicArray), stack(kMemDynamicArray), mapping(-1, -2),
          serializer(kCollectorSerializerOptions, false)
    {
        // The serializer calls back into this collector, so the two have to live and stay
        // together.
        serializer.SetGenerateIDFunctor(this);
    }

    // Turns the reference remap into a plain walk: each reference handed over is marked, and the
    // same ID goes back so that the object's references keep their values.
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override
    {
        (void)metaFlags;
        MarkInstanceID(id, *this);
        return id;
    }

    // Marks the entry the id maps to; answers its index, or -1 when there is none to mark.
    int Mark(InstanceID id)
    {
        if (id == 0)
            return -1;
        auto found = mapping.Find(id);
        if (found == mapping.end())
            return -1;
        // Read before the erase, which invalidates the iterator.
        const int index = found->second;
        mapping.erase(found);
        entries[index].bits |= UnusedAssetEntry::kMarked;
        return IsLeafClass(entries[index].ClassID()) ? -1 : index;
    }

    void Search(int index, bool scanScripts);
    // An explicit stack replaces recursion, so a long chain of references cannot exhaust the call
    // stack. Search may push more entries while this runs; the loop ends once nothing new turns
    // up.
    void DrainStack(bool scanScripts)
    {
        while (!stack.empty())
        {
            const int index = stack.back();
            stack.pop_back();
            Search(index, scanScripts);
        }
    }

    // Roots, stack and mapping all hold indices into this list, so it must not be reordered or
    // shrunk once the listing is compacted.
    dynamic_array<UnusedAssetEntry> entries;
    dynamic_array<int> roots;
    dynamic_array<int> stack;
    OpenHashMap<InstanceID, int> mapping;
    ReferenceRemapSerializer serializer;
    int genericSearches = 0;
};

void MarkInstanceID(InstanceID id, UnusedAssetCollector& collector)
{
    const int index = collector.Mark(id);
    if (index >= 0)
        collector.stack.push_back(index);
}

// Roots are counted once, just before the root loop. An entry added here after that would be
// marked but never searched, so references found during marking go through MarkInstanceID instead.
void MarkRootInstanceID(InstanceID id, UnusedAssetCollector& collector)
{
    const int index = collector.Mark(id);
    if (index >= 0)
        collector.roots.push_back(index);
}

// A class ID outside the table is ignored without a report. Passing null puts the class back on
// the generic search.
void SetMarkDependenciesFunction(int classID, MarkDependenciesFunction function)
{
    if (classID >= 0 && classID < kClassIDCount)
        s_MarkFunctions[classID] = function;
}

void SetUnusedAssetScriptScan(const UnusedAssetScriptScan* scan)
{
    s_ScriptScan = scan;
}

void UnusedAssetCollector::Search(int index, bool scanScripts)
{
    const UnusedAssetEntry entry = entries[index];
    Object& object = *entry.object;
    const bool persistent = entry.IsPersistent();
    switch (const int classID = entry.ClassID())
    {
        case kClassID_GameObject:
        {
            // Scene game objects need no search, since their components are judged as roots on
            // their own.
            if (!persistent)
                return;
            GameObject& go = static_cast<GameObject&>(object);
            for (int i = 0; i < go.GetComponentCount(); ++i)
                if (Component* component = go.GetComponentAtIndex(i))
                    MarkInstanceID(component->GetInstanceID(), *this);
            return;
        }
        case kClassID_Transform:
        {
            Transform& transform = static_cast<Transform&>(object);
            // Together with the game object case this keeps a persistent hierarchy whole: a
            // reference to one component marks its game object, that marks the transform, and the
            // transform leads to parent and children.
            if (persistent && transform.GetGameObjectPtr() != nullptr)
                MarkInstanceID(transform.GetGameObjectPtr()->GetInstanceID(), *this);
            for (int i = 0; i < transform.GetChildrenCount(); ++i)
                if (Transform* child = transform.GetChild(i))
                    MarkInstanceID(child->GetInstanceID(), *this);
            if (Transform* father = transform.GetParent())
                MarkInstanceID(father->GetInstanceID(), *this);
            return;
        }
        case kClassID_Material:
            if (s_MarkFunctions[classID] != nullptr)
            {
                s_MarkFunctions[classID](object, *this);
                return;
            }
            break;
        case kClassID_MeshRenderer:
        case kClassID_MeshFilter:
        case kClassID_TwoReferenceComponent64:
        case kClassID_BoxCollider:
            if (s_MarkFunctions[classID] != nullptr)
            {
                Component& component = static_cast<Component&>(object);
                // Only persistent owners are worth marking: a scene game object was left out of
                // the list, so its ID would not be found in the mapping.
                if (persistent && component.GetGameObjectPtr() != nullptr)
                    MarkInstanceID(component.GetGameObjectPtr()->GetInstanceID(), *this);
                s_MarkFunctions[classID](object, *this);
                return;
            }
            break;
        case kClassID_ScriptBehaviour:
            // Without a scan the behaviour falls through to the generic search, which follows just
            // the references its serialization visits.
            if (scanScripts && s_ScriptScan != nullptr)
            {
                Component& component = static_cast<Component&>(object);
                if (persistent && component.GetGameObjectPtr() != nullptr)
                    MarkInstanceID(component.GetGameObjectPtr()->GetInstanceID(), *this);
                s_ScriptScan->scanComponent(object, *this);
                return;
            }
            break;
        default:
            break;
    }
    // Reached by classes without a case above and by those whose mark function or scan is not
    // available.
    ++genericSearches;
    object.SerializeReferenceRemap(serializer);
}

UnusedAssetReport UnloadUnusedAssets(bool scanScripts)
{
    UnusedAssetReport report;
    const bool scriptScan = scanScripts && s_ScriptScan != nullptr;
    const uint64_t start = PlatformAbsoluteTicks();
    UnusedAssetCollector collector;

    // Listing.
    InstanceIDToObjectMap& map = *GetInstanceIDToObjectMap();
    // The lock covers just the walk over the map; the filtering below works on the copied entries.
    LockInstanceIDToObjectMap();
    const size_t countAtStart = map.size();
    collector.entries.reserve(countAtStart);
    for (auto it = map.begin(); it != map.end(); ++it)
    {
        Object* object = it->second;
        uint32_t bits = static_cast<uint32_t>(object->GetClassID()) & UnusedAssetEntry::kClassMask;
        if (object->IsPersistent())
            bits |= UnusedAssetEntry::kPersistent;
        if ((object->GetHideFlags() & 32) != 0)
            bits |= UnusedAssetEntry::kKeep;
        collector.entries.push_back(UnusedAssetEntry{object, bits});
    }
    UnlockInstanceIDToObjectMap();

    size_t kept = 0;
    for (size_t i = 0; i < collector.entries.size(); ++i)
    {
        UnusedAssetEntry entry = collector.entries[i];
        const int classID = entry.ClassID();
        const bool persistent = entry.IsPersistent();
        // Dropped entries are neither searched nor deleted here, as they enter neither the roots
        // nor the mapping.
        if (((classID == kClassID_GameObject || classID == kClassID_Transform) && !persistent) ||
            classID == kClassID_AssetBundle)
            continue;
        bool root = entry.IsKept();
        // A scene component is in use by existing. A script behaviour without a game object is the
        // exception: it has to be referenced or carry the keep flag. The cast runs only for script
        // behaviours, because the class test comes first.
        if (!persistent && IsDerivedFromClassID(classID, kClassID_Component))
            root = classID != kClassID_ScriptBehaviour ||
                   static_cast<Component*>(entry.object)->GetGameObjectPtr() != nullptr || root;
        if (root)
            entry.bits |= UnusedAssetEntry::kMarked;
        // Compacts in place. The write position never passes the read position, so no unread entry
        // is overwritten, and the roots store the new position rather than the old one.
        collector.entries[kept] = entry;
        if (root && !IsLeafClass(classID))
            collector.roots.push_back(static_cast<int>(kept));
        ++kept;
    }
    collector.entries.resize_uninitialized(kept, false);
    report.findLiveObjects = static_cast<float>(MillisecondsSince(start));

    // Mapping.
    const uint64_t mappingStart = PlatformAbsoluteTicks();
    collector.mapping.ReserveFor(2 * kept, 32);
    // Roots are left out, so a reference to one is a miss and it is not searched again.
    for (size_t i = 0; i < kept; ++i)
        if (!collector.entries[i].IsMarked())
            collector.mapping.insert(collector.entries[i].object->GetInstanceID(), static_cast<int>(i));
    report.createObjectMapping = static_cast<float>(MillisecondsSince(mappingStart));

    // Marking.
    const uint64_t markStart = PlatformAbsoluteTicks();
    GameManagerTable& managers = GetGameManagerTable();
    // Needs the mapping to be filled. A manager already marked through its keep flag is not added
    // a second time.
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
        if (Object* manager = managers.managers[slot])
            MarkRootInstanceID(manager->GetInstanceID(), collector);
    if (scriptScan)
    {
        s_ScriptScan->begin(collector, collector.entries.size());
        GetMemoryRouter()->BeginObjectScan();
    }
    // Counts down to index 0: with three roots the loop searches 2, 1 and 0 and stops at -1; with
    // none, the first decrement already gives -1.
    std::atomic<int> remainingRoots(static_cast<int>(collector.roots.size()));
    for (int index = --remainingRoots; index >= 0; index = --remainingRoots)
    {
        collector.Search(collector.roots[index], scriptScan);
        collector.DrainStack(scriptScan);
    }
    // Picks up entries pushed while no root was being searched, such as by the scan's begin when
    // the root list is empty.
    collector.DrainStack(scriptScan);
    if (scriptScan)
    {
        GetMemoryRouter()->EndObjectScan();
        s_ScriptScan->end(collector);
        // The scan's last batch of live script objects is handed over as it ends; what those reach
        // is searched too. Their script objects were all seen by the scan already.
        collector.DrainStack(false);
    }
    report.markObjects = static_cast<float>(MillisecondsSince(markStart));
    report.genericSearches = collector.genericSearches;

    if (map.size() != countAtStart)
    {
        OLVEX_ERROR("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                    "crashes.");
        // What was loaded meanwhile was never searched, so the unmarked list may hold objects
        // it refers to: nothing is deleted this time.
        report.aborted = true;
        report.loadedNow = static_cast<int>(map.size());
        return report;
    }

    // Deleting.
    const uint64_t deleteStart = PlatformAbsoluteTicks();
    // IDs are collected before anything is prepared or deleted, because the entries' object
    // pointers cannot be relied on afterwards.
    dynamic_array<InstanceID> unused(kMemTempAlloc);
    dynamic_array<InstanceID> scripts(kMemTempAlloc);
    for (const UnusedAssetEntry& entry : collector.entries)
    {
        if (entry.IsMarked())
            continue;
        unused.push_back(entry.object->GetInstanceID());
        if (entry.ClassID() == kClassID_ScriptBehaviour)
            scripts.push_back(entry.object->GetInstanceID());
    }
    // Tests the installed scan, not scriptScan, so behaviours are prepared even when this pass did
    // not scan scripts. Each is looked up again by ID, which skips one that went away while
    // another was being prepared.
    if (s_ScriptScan != nullptr && s_ScriptScan->prepareForUnload != nullptr)
        for (InstanceID id : scripts)
            if (Object* object = FindLoadedObject(id))
                s_ScriptScan->prepareForUnload(*object);
    BatchDeleteInstanceIDs(unused.data(), static_cast<int>(unused.size()));
    report.deleteObjects = static_cast<float>(MillisecondsSince(deleteStart));
    report.total = static_cast<float>(MillisecondsSince(start));

    report.loadedNow = static_cast<int>(map.size());
    // A difference of map sizes, not the length of the unused list: 1000 objects at the start and
    // 940 now report 60, including objects that went along with a deleted one.
    report.unloaded = static_cast<int>(countAtStart) - report.loadedNow;
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", report.unloaded,
                  report.loadedNow);
    ConsolePrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                  "%f ms)\n\n",
                  report.total, report.findLiveObjects, report.createObjectMapping, report.markObjects,
                  report.deleteObjects);
    return report;
}
