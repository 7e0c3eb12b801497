// The persistent manager's object loading: reads on the main thread and in loading-thread
// batches, object shells for references met while reading, and integration of what was read.
// Entries of the loading table are found again by id after every read: reading may insert
// shells, which can rebuild the table.

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Services/Logging/Logging.h"

#include <algorithm>

namespace
{
// Every object read from a file is read as by a load (option 0x800000).
constexpr int kLoadModeFromFile = 1;

ScriptBehaviourShellBinder s_ShellBinder = nullptr;

// A file object's shell, not entered into the object map; a class that cannot be made is reported.
Object* CreateShellOfClass(int classID, InstanceID id, int label)
{
    Object* object = CreateObjectOfClass(classID, id, label, kCreateObjectFromLoadingThread);
    if (object == nullptr) [[unlikely]]
        OLVEX_ERROR_OBJECT(id, "Could not produce class with ID %d", classID);
    return object;
}

void CallLoadedCallbacks(LoadProgress* progress, Object* object)
{
    if (progress == nullptr || object == nullptr)
        return;
    for (const auto& callback : progress->callbacks)
        callback.first(object, callback.second);
}
} // namespace

void SetScriptBehaviourShellBinder(ScriptBehaviourShellBinder binder) { s_ShellBinder = binder; }

// --- Loading table -----------------------------------------------------------------------------

// Inline where an entry is made, which then keeps only the id and the entry's flag across making
// the object.
Object* PersistentManager::ProduceObjectShell(SerializedAssetFile& file, int fileIndex, int64_t localIdentifier,
                                              InstanceID id, const SerializedObjectEntry* stored)
{
    if (stored == nullptr)
        stored = file.Find(localIdentifier);
    if (stored == nullptr)
        return nullptr;
    if (s_ShellBinder != nullptr) [[unlikely]]
        return ProduceScriptShell(file, fileIndex, id, *stored);
    int classID = 0;
    int label = 0;
    ScriptTypeReference script;
    file.GetProduceData(*stored, &classID, &script, &label);
    return CreateShellOfClass(classID, id, label);
}

Object* PersistentManager::ProduceScriptShell(SerializedAssetFile& file, int fileIndex, InstanceID id,
                                              const SerializedObjectEntry& stored)
{
    int classID = 0;
    int label = 0;
    ScriptTypeReference script;
    file.GetProduceData(stored, &classID, &script, &label);
    Object* object = CreateShellOfClass(classID, id, label);
    if (object == nullptr)
        return nullptr;
    if (s_ShellBinder != nullptr && script.pathID != 0 && IsDerivedFromClassID(classID, kClassID_ScriptBehaviour))
    {
        // The script reference is stored relative to the behaviour's own file.
        const int reading = m_ActiveReadFile;
        m_ActiveReadFile = fileIndex;
        const InstanceID scriptID =
            LocalIdentifierToInstanceID(LocalSerializedObjectIdentifier{script.localFileIndex, script.pathID});
        m_ActiveReadFile = reading;
        Object* scriptObject = nullptr;
        auto loading = m_Loading.Find(scriptID);
        if (loading != m_Loading.end())
            scriptObject = loading->second.object;
        else
        {
            LockInstanceIDToObjectMap();
            scriptObject = FindLoadedObject(scriptID);
            UnlockInstanceIDToObjectMap();
        }
        s_ShellBinder(object, scriptID, scriptObject);
    }
    return object;
}

Object* PersistentManager::FindOrCreateLoadingEntry(SerializedAssetFile& file, int fileIndex, int64_t localIdentifier,
                                                    InstanceID id, bool requested)
{
    // Every caller holds the table lock, which a script behaviour's shell needs to translate its
    // script reference.
    LoadingLock lock(*this);
    return FindOrCreateLoadingEntryLocked(file, fileIndex, localIdentifier, id, requested);
}

Object* PersistentManager::FindOrCreateLoadingEntryLocked(SerializedAssetFile& file, int fileIndex,
                                                          int64_t localIdentifier, InstanceID id, bool requested,
                                                          const SerializedObjectEntry* stored)
{
    if (LoadingObjectEntry* found = m_Loading.FindEntry(id))
    {
        if (requested)
            m_Loading.MarkRequested(*found);
        return found->object;
    }
    return CreateLoadingEntryLocked(file, fileIndex, localIdentifier, id, requested, stored);
}

Object* PersistentManager::CreateLoadingEntryLocked(SerializedAssetFile& file, int fileIndex, int64_t localIdentifier,
                                                    InstanceID id, bool requested, const SerializedObjectEntry* stored,
                                                    LoadingObjectTable::value_type* slot)
{
    Object* shell = ProduceObjectShell(file, fileIndex, localIdentifier, id, stored);
    if (shell == nullptr)
        return nullptr;
    // Asked while the shell is still in the cache: integration then queues and maps the object
    // without reading it. Making a shell makes no entry, so a slot found before is still free.
    if (slot != nullptr)
        m_Loading.InsertShellInSlot(slot, id, shell, requested, shell->ClassIDOfInstance());
    else
        m_Loading.InsertShell(id, shell, requested, shell->ClassIDOfInstance());
    return shell;
}

void PersistentManager::FinishRead(InstanceID id, const TypeTree* storedType, bool converted)
{
    LoadingLock lock(*this);
    FinishReadLocked(id, storedType, converted);
}

void PersistentManager::FinishReadLocked(InstanceID id, const TypeTree* storedType, bool converted,
                                         LoadingObjectTable::value_type* slot)
{
    // The range's slots stay where they are until the next whole-file load opens its own, and an
    // id has only its own slot: one that still holds the id is its entry, without a find.
    LoadingObjectEntry* found = slot != nullptr && slot->first == id ? &slot->second : m_Loading.FindEntry(id);
    if (found == nullptr)
        return;
    found->object->PrepareOnLoadingThread();
    found->storedType = storedType;
    found->converted = converted ? 1 : 0;
    found->readComplete = 1;
}

void PersistentManager::ReadIntoEntry(SerializedAssetFile& file, int fileIndex, int64_t localIdentifier, InstanceID id,
                                      Object& object, bool markPersistent)
{
    const TypeTree* storedType = nullptr;
    bool converted = false;
    m_ActiveReadFile = fileIndex;
    file.ReadObject(localIdentifier, kLoadModeFromFile, markPersistent, &storedType, &converted, object);
    m_ActiveReadFile = -1;
    FinishRead(id, storedType, converted);
}

Object* PersistentManager::FindInLoadingTable(InstanceID id, bool completeOnly)
{
    LoadingLock lock(*this);
    auto found = m_Loading.Find(id);
    if (found == m_Loading.end() || (completeOnly && !found->second.readComplete))
        return nullptr;
    return found->second.object;
}

size_t PersistentManager::LoadingObjectCount()
{
    LoadingLock lock(*this);
    return m_Loading.size();
}

void PersistentManager::ClearIDsAlreadyLoading(InstanceID* ids, int count)
{
    {
        LoadingLock lock(*this);
        if (!m_Loading.empty())
        {
            std::vector<InstanceID> loading;
            loading.reserve(m_Loading.size());
            for (auto it = m_Loading.begin(); it != m_Loading.end(); ++it)
                loading.push_back(it->first);
            std::sort(loading.begin(), loading.end());
            for (int i = 0; i < count; ++i)
                if (std::binary_search(loading.begin(), loading.end(), ids[i]))
                    ids[i] = 0;
        }
    }
    LockInstanceIDToObjectMap();
    ClearLoadedInstanceIDs(ids, count);
    UnlockInstanceIDToObjectMap();
}

// --- Main thread -------------------------------------------------------------------------------

Object* PersistentManager::IntegrateThreadedObject(InstanceID id)
{
    LockLoading();
    return IntegrateThreadedObjectAndUnlockLoading(id);
}

Object* PersistentManager::IntegrateThreadedObjectAndUnlockLoading(InstanceID id)
{
    Object* object = nullptr;
    auto found = m_Loading.Find(id);
    if (found != m_Loading.end() && found->second.readComplete)
    {
        object = found->second.object;
        m_Loading.erase(found);
        AddToInstanceIDMapLocked(object);
    }
    UnlockLoading();
    if (object != nullptr)
        object->AwakeAfterLoad(kAwakeLoadedFromFile);
    return object;
}

namespace
{
class PersistentManagerIntegrator : public ThreadedObjectIntegrator
{
public:
    bool TryLockLoading() override { return GetPersistentManager().TryLockLoading(); }
    void IntegrateThreadedObject(InstanceID id) override
    {
        GetPersistentManager().IntegrateThreadedObjectAndUnlockLoading(id);
    }
};
} // namespace

ThreadedObjectIntegrator& GetPersistentManagerIntegrator()
{
    static PersistentManagerIntegrator integrator;
    return integrator;
}

Object* PersistentManager::LoadObjectByInstanceID(InstanceID id)
{
    if (Object* integrated = IntegrateThreadedObject(id))
        return integrated;
    TableLock lock(*this);
    if (m_ActiveReadFile != -1)
    {
        OLVEX_ERROR_OBJECT(id,
                           "Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                           "(Constructors of scripts may not load objects either; do such work in the script's "
                           "OnEnable.)");
        return nullptr;
    }
    Object* object = LoadFromDisk(id);
    if (object != nullptr)
        LoadRemainingAndIntegrate();
    return object;
}

Object* PersistentManager::LoadFromDisk(InstanceID id)
{
    TableLock lock(*this);
    {
        LoadingLock loading(*this);
        auto found = m_Loading.Find(id);
        if (found != m_Loading.end() && found->second.requested)
            return found->second.object;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(id, identifier))
        return nullptr;
    SerializedAssetFile* file = FileOfObject(identifier);
    if (file == nullptr)
        return nullptr;
    Object* object = FindOrCreateLoadingEntry(*file, identifier.fileIndex, identifier.localIdentifier, id, true);
    if (object == nullptr)
        return nullptr;
    ReadIntoEntry(*file, identifier.fileIndex, identifier.localIdentifier, id, *object, true);
    return object;
}

void PersistentManager::LoadPendingObjects()
{
    TableLock lock(*this);
    std::vector<InstanceID> pending;
    pending.reserve(100);
    for (;;)
    {
        pending.clear();
        {
            // Most loads read every object they made a shell for: nothing to walk the table for.
            LoadingLock loading(*this);
            if (m_Loading.UnrequestedCount() != 0)
                for (auto it = m_Loading.begin(); it != m_Loading.end(); ++it)
                    if (!it->second.requested)
                        pending.push_back(it->first);
        }
        if (pending.empty())
            return;
        for (InstanceID id : pending)
        {
            if (LoadFromDisk(id) != nullptr)
                continue;
            // The shell's file or object went away since it was made: drop it, or this loop
            // would find it again forever.
            LoadingLock loading(*this);
            auto found = m_Loading.Find(id);
            if (found != m_Loading.end() && !found->second.requested)
            {
                Object* shell = found->second.object;
                m_Loading.erase(found);
                DeleteObjectMemory(shell);
            }
        }
    }
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    {
        LoadingLock lock(*this);
        queue.Reserve(m_Loading.size());
        size_t waiting = 0;
        // Each object is queued and entered into the object map in one visit: objects made in
        // reused blocks lie scattered, and a second pass would wait on every one's first line
        // again. The map's lock is held until the entries have left the table, so no thread
        // finds an object in both.
        LockInstanceIDToObjectMap();
        {
            // The dense range's ids come in order and fill the index's pages in turn: the
            // inserter finds each page once and counts its objects when it moves on.
            InstanceIDToObjectMap::RunInserter objects(*GetInstanceIDToObjectMap());
            m_Loading.ForEach(
                [&](InstanceID id, const LoadingObjectEntry& entry) __attribute__((always_inline))
                {
                    // An entry still being read on the loading thread waits for the next integration.
                    if (!entry.readComplete)
                    {
                        ++waiting;
                        return;
                    }
                    if (entry.reportedClassID < 0) [[unlikely]]
                    {
                        queue.Add(entry.object);
                        objects.Flush(); // the map is written another way: the inserter lets go first
                        SetClassIDAndAddToInstanceIDMap(entry.object);
                        return;
                    }
                    // The shell's class bits were set from the same answer when it was made, and
                    // keep only what fits above their shift.
                    const int classBits = static_cast<int>(static_cast<uint32_t>(entry.reportedClassID)
                                                               << Object::kClassIDShift >>
                                                           Object::kClassIDShift);
                    queue.Add(entry.object, id, classBits);
                    objects.insert(id, entry.object, entry.reportedClassID);
                });
        }
        if (waiting == 0)
            m_Loading.clear();
        else
            for (auto it = m_Loading.begin(); it != m_Loading.end(); ++it)
                if (it->second.readComplete)
                    m_Loading.erase(it);
        UnlockInstanceIDToObjectMap();
    }
    queue.AwakeAllSortedByID();
}

void PersistentManager::LoadRemainingAndIntegrate()
{
    TableLock lock(*this);
    LoadingLock loading(*this);
    while (!m_Loading.empty())
    {
        const size_t before = m_Loading.size();
        LoadPendingObjects();
        IntegrateAllThreadedObjects();
        if (m_Loading.size() >= before)
            break; // only entries another thread is still reading remain
    }
}

bool PersistentManager::ReloadFromDisk(Object* object)
{
    TableLock lock(*this);
    const InstanceID id = object->GetInstanceID();
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(id, identifier))
    {
        OLVEX_ERROR_OBJECT(id, "Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedAssetFile* file = FileOfObject(identifier);
    if (file == nullptr)
    {
        OLVEX_ERROR_OBJECT(id, "Trying to reload asset but can't find object on disk");
        return false;
    }
    const TypeTree* storedType = nullptr;
    bool converted = false;
    m_ActiveReadFile = identifier.fileIndex;
    file->ReadObject(identifier.localIdentifier, kLoadModeFromFile, true, &storedType, &converted, *object);
    object->PrepareOnLoadingThread();
    m_ActiveReadFile = -1;
    object->AwakeAfterLoad(kAwakeLoadedFromFile);
    LoadRemainingAndIntegrate();
    return true;
}

// --- Loading thread ----------------------------------------------------------------------------

Object* PersistentManager::FindOrCreateForThreadedLoad(InstanceID id)
{
    int classID = -1;
    return FindOrCreateForThreadedLoadWithClass(id, classID);
}

Object* PersistentManager::FindOrCreateForThreadedLoadWithClass(InstanceID id, int& classID)
{
    classID = -1;
    // The table lock first, always; inside a read this thread holds it already.
    TableLockUnlessHeld lock(*this);
    LoadingLock loading(*this);
    // Most references point at objects of the batch being read. An id is never in the loading
    // table and the object map at once (entries leave the table before they join the map), so
    // asking the table first gives the same answer without the map's lock.
    if (Object* dense = m_Loading.DenseObject(id, classID))
        return dense;
    // The dense range is only ever opened on a new block, whose ids no object had before, and
    // objects get ids of a file only through this table: an id whose slot never had an entry is
    // in neither table nor map, and only its shell is left to make.
    if (!m_Loading.DenseSlotNeverUsed(id))
    {
        auto found = m_Loading.Find(id);
        if (found != m_Loading.end())
            return found->second.object;
        LockInstanceIDToObjectMap();
        Object* live = FindLoadedObject(id);
        UnlockInstanceIDToObjectMap();
        if (live != nullptr)
            return live;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(id, identifier))
        return nullptr;
    SerializedAssetFile* file = FileOfObject(identifier);
    if (file == nullptr)
        return nullptr;
    return CreateLoadingEntryLocked(*file, identifier.fileIndex, identifier.localIdentifier, id, false);
}

void PersistentManager::LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress* progress)
{
    if (count <= 0)
        return;
    TableLock lock(*this);
    dynamic_array<InstanceID> batch(kMemTempAlloc);
    batch.assign(ids, ids + count);
    ClearIDsAlreadyLoading(batch.data(), count);
    for (InstanceID id : batch)
    {
        if (progress != nullptr)
            progress->Step();
        if (id == 0)
            continue;
        SerializedObjectIdentifier identifier;
        if (!m_Remapper.InstanceIDToIdentifier(id, identifier))
            continue;
        SerializedAssetFile* file = FileOfObject(identifier);
        if (file == nullptr)
            continue;
        Object* object = FindOrCreateLoadingEntry(*file, identifier.fileIndex, identifier.localIdentifier, id, true);
        if (object == nullptr)
            continue;
        ReadIntoEntry(*file, identifier.fileIndex, identifier.localIdentifier, id, *object, true);
        CallLoadedCallbacks(progress, object);
    }
    LoadPendingObjects();
}

bool PersistentManager::LoadFileCompletelyThreaded(const std::string& path, std::vector<int64_t>& localIdentifiers,
                                                   std::vector<InstanceID>& outIDs, int count, int mode,
                                                   LoadProgress* progress)
{
    TableLock lock(*this);
    const int fileIndex = InsertPathName(path, true);
    SerializedAssetFile* file = GetStream(fileIndex);
    if (file == nullptr)
    {
        // A file that does not exist has no load error of its own; a load of it must still fail
        // with a message, never pass as an empty load.
        if (!path.empty() && m_Streams[fileIndex].loadResult == 0)
            OLVEX_ERROR("%s", MissingFileMessage(path).c_str());
        return true;
    }
    // The objects are read in table order, which is the file's: its reader reads on in long runs
    // while the ids are worked out below.
    file->ExpectReadingInOrder();
    // Ids listed here from the file's own table never pass its highest.
    const bool listedFromFile = count == -1;
    if (count == -1)
    {
        localIdentifiers.clear();
        GetAllFileIDs(path, localIdentifiers);
        count = static_cast<int>(localIdentifiers.size());
        if (progress != nullptr)
            progress->total += static_cast<float>(count);
        outIDs.assign(count, 0);
    }
    count = std::min(count, static_cast<int>(localIdentifiers.size()));
    if (outIDs.size() < static_cast<size_t>(count))
        outIDs.resize(count, 0);

    InstanceID blockBase = 0;
    size_t blockSlots = 0;
    if (mode == 1)
    {
        // The block spans every object of the file, listed or not: a reference to an unlisted
        // object then maps inside the block instead of onto an id handed out later.
        int64_t highest = file->GetHighestID();
        if (!listedFromFile)
            for (int i = 0; i < count; ++i)
                highest = std::max(highest, localIdentifiers[i]);
        blockBase = m_Remapper.OpenBlock(fileIndex, highest);
        if (blockBase == 0)
        {
            OLVEX_ERROR("Failed to load '%s' because its object identifiers are out of range.", path.c_str());
            return true;
        }
        // Dense slots for the block's ids, unless the file numbers its objects so sparsely
        // that the slots would outweigh the objects.
        if (highest < static_cast<int64_t>(count) * 4 + 1024)
            blockSlots = static_cast<size_t>(std::max<int64_t>(highest, 0)) + 1;
        m_Remapper.IdentifiersToInstanceIDs(fileIndex, localIdentifiers.data(), static_cast<size_t>(count), outIDs.data());
    }
    else
    {
        m_Remapper.IdentifiersToInstanceIDs(fileIndex, localIdentifiers.data(), static_cast<size_t>(count), outIDs.data());
        ClearIDsAlreadyLoading(outIDs.data(), count);
    }

    bool dense = false;
    {
        // One rebuild up front instead of one per doubling while the file is read.
        LoadingLock loading(*this);
        dense = blockSlots != 0 && m_Loading.OpenDenseRange(blockBase, blockSlots);
        if (!dense)
            m_Loading.ReserveFor(static_cast<size_t>(count), 0);
    }
    {
        // One take of the loading lock per object instead of two: the one that finishes an
        // object and runs its callbacks also makes the next object's entry. While no other
        // thread has asked for the lock during this file, it is kept through the reads too, so
        // the references they resolve take it again without a round trip; once one has, the
        // lock is let go for every read, where the main thread gets its turn to integrate.
        m_LoadingRefused.store(false, std::memory_order_relaxed);
        // The references a read finds to the file's own objects are worked out by the file's
        // reader when the hooks say they answer them from the block.
        if (mode == 1)
        {
            m_ActiveReadFile = fileIndex;
            file->SetReferenceWindow(TransferLocalIdentifierWindow());
            m_ActiveReadFile = -1;
        }
        LoadingHold hold(*this);
        if (dense)
            MakeShellsInFileOrder(*file, fileIndex, localIdentifiers, outIDs, count, hold);
        for (int i = 0; i < count; ++i)
        {
            if (progress != nullptr)
                progress->Step();
            const InstanceID id = outIDs[i];
            if (id == 0)
                continue;
            const int64_t local = localIdentifiers[i];
            // The table entry is looked up once for the shell and the read.
            const SerializedObjectEntry* stored = file->Find(local);
            if (stored == nullptr || IsDestroyed(fileIndex, local))
                continue;
            hold.Take();
            // A slot of the new block that never had an entry (its shell was not made before the
            // reads nor by a reference) has nothing to find.
            LoadingObjectTable::value_type* unused = m_Loading.NeverUsedDenseSlot(id);
            Object* object = unused != nullptr
                                 ? CreateLoadingEntryLocked(*file, fileIndex, local, id, true, stored, unused)
                                 : FindOrCreateLoadingEntryLocked(*file, fileIndex, local, id, true, stored);
            // The next object was mostly made earlier (before the reads or as the shell of a
            // reference) and has gone cold since: its first line is fetched while this one is read.
            if (i + 1 < count)
                if (Object* next = m_Loading.DenseObject(outIDs[i + 1]))
                    __builtin_prefetch(next);
            if (LoadingLockWanted())
                hold.Release();
            if (object == nullptr)
                continue;
            const TypeTree* storedType = nullptr;
            bool converted = false;
            m_ActiveReadFile = fileIndex;
            file->ReadObject(*stored, kLoadModeFromFile, mode == 0, &storedType, &converted, *object);
            m_ActiveReadFile = -1;
            hold.Take();
            FinishReadLocked(id, storedType, converted, unused);
            CallLoadedCallbacks(progress, object);
        }
        file->SetReferenceWindow(LocalIdentifierWindow{});
    }
    LoadPendingObjects();
    if (mode == 1)
        m_Remapper.CloseBlock();
    return false;
}

void PersistentManager::MakeShellsInFileOrder(SerializedAssetFile& file, int fileIndex,
                                              const std::vector<int64_t>& localIdentifiers,
                                              const std::vector<InstanceID>& ids, int count, LoadingHold& hold)
{
    // Read in file order, each object reaches its references at random ids: made there, each
    // shell would cost a miss on the file's table and on its slot. Made here, in one run, those
    // are walked in order and every reference finds its object with its class. Only what the
    // read below would make at the object's turn is made: a shell of a script's behaviour binds
    // its script when it is made, and a class that cannot be made is reported by the read.
    for (int i = 0; i < count; ++i)
    {
        const InstanceID id = ids[i];
        if (id == 0)
            continue;
        const int64_t local = localIdentifiers[i];
        const SerializedObjectEntry* stored = file.Find(local);
        if (stored == nullptr || stored->scriptTypeIndex != -1 || IsDestroyed(fileIndex, local))
            continue;
        const ClassRegistration* registration = FindClassRegistration(stored->classID);
        if (registration == nullptr || registration->factory == nullptr)
            continue;
        hold.Take();
        if (LoadingObjectTable::value_type* unused = m_Loading.NeverUsedDenseSlot(id))
        {
            int classID = 0;
            int label = 0;
            ScriptTypeReference script;
            file.GetProduceData(*stored, &classID, &script, &label);
            if (Object* shell = CreateObjectOfClass(classID, id, label, kCreateObjectFromLoadingThread))
                m_Loading.InsertShellInSlot(unused, id, shell, false, shell->ClassIDOfInstance());
        }
        if (LoadingLockWanted())
            hold.Release();
    }
}

void PersistentManager::ExtractAwakeQueue(const InstanceID* ids, int count, AwakeAfterLoadQueue& queue)
{
    LoadingLock lock(*this);
    queue.Reserve(static_cast<size_t>(std::max(count, 0)));
    size_t taken = 0;
    // Sorting an object into its bucket reads it, and objects made in reference order lie
    // scattered: fetch a few ahead.
    constexpr int kAhead = 8;
    for (int i = 0; i < count; ++i)
    {
        if (i + kAhead < count)
            if (Object* ahead = m_Loading.DenseObject(ids[i + kAhead]))
                __builtin_prefetch(ahead);
        // A taken entry keeps its key until below with no object, so a repeated id is taken
        // once, as before (the table never holds an entry without an object otherwise).
        auto found = m_Loading.Find(ids[i]);
        if (found == m_Loading.end() || found->second.object == nullptr)
            continue;
        queue.Add(found->second.object);
        m_Loading.ClearObject(found);
        ++taken;
    }
    if (taken == 0)
        return;
    // A scene usually takes every entry: one clear instead of an erase per object.
    if (taken == m_Loading.size())
    {
        m_Loading.clear();
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        auto found = m_Loading.Find(ids[i]);
        if (found != m_Loading.end() && found->second.object == nullptr)
            m_Loading.erase(found);
    }
}

void PersistentManager::CopyLoadingIDsToQueue(AwakeInstanceIDQueue& queue)
{
    LoadingLock lock(*this);
    for (auto it = m_Loading.begin(); it != m_Loading.end(); ++it)
        queue.Push(it->first);
}
