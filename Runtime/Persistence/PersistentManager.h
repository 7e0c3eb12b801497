#pragma once
// PersistentManager: the one owner of everything that ties objects to serialized files. It
// knows every path by a file index (paths compared without regard to ASCII case, the first
// spelling kept), gives every object of a file a positive even InstanceID, opens files on
// demand and keeps them open, translates the file-local references met while reading, reads
// objects (on the main thread on first dereference, in batches on the loading thread), and
// integrates and awakens what the loading thread read.
//
// Owns: the path table, remap table, stream records with their open SerializedAssetFiles,
// the per-stream reference maps, the instance-id remapper, the loading-object table and the
// set of outside-file streams. The single instance is a PathNamePersistentManager made by
// CreatePersistentManager; it installs itself as the object model's PersistentManagerBridge.
// Threads: every call may come from the main or the loading thread. Locks, always in this
// order and never the other way: TableMutex (paths, streams, maps, remapper, active indices;
// held around every object read and whole loading-thread batches), then LoadingMutex (the
// loading-object table), then the object-map lock. StreamSetMutex is taken last and alone.
// All are recursive. AwakeAfterLoad runs on the main thread only.
// Failures: a missing or unopenable file leaves its stream without a file and its objects
// unloadable (null, nothing logged); a newer format or a broken file is remembered as the
// stream's load result and described by GetLoadErrorMessage (which opens the file when nothing
// has yet); FindUnreadableFile tells missing, damaged and newer files apart for a list of files and
// the files they name. Loading a whole file that does not exist answers "nothing loaded" and logs
// that the file does not exist. Taking the table lock while holding only the loading lock is reported.

#include "Runtime/Objects/PersistentBridge.h"
#include "Runtime/Persistence/DataFileManifest.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/PersistentManagerTables.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Threads/Threads.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class AwakeAfterLoadQueue;
class SerializedAssetFile;
struct SerializedObjectEntry;

// The first file a check of data files could not open, and why (kind none when every file opened).
struct UnreadableDataFile
{
    enum Kind
    {
        kNone,
        kMissing,
        kDamaged,       // there, but its header, metadata or object table do not read, or it
                        // differs from the build's list of data files in length or sum
        kNewerVersion,  // written by a newer format than this build reads
    };
    Kind kind = kNone;
    std::string path;
    // What the log says of it, the file named.
    std::string message;
    explicit operator bool() const { return kind != kNone; }
    // One sentence for the player, the file named: "The data file 'x' is damaged." and the like.
    std::string PlayerText() const;
};

// Cache block size of every stream the manager opens.
inline constexpr uint32_t kPersistentCacheBlockSize = 7168;

// Progress of a loading-thread read, shared with the load operation that asked for it.
typedef void (*LoadedObjectCallback)(Object* object, void* userData);
struct LoadProgress
{
    std::atomic<float>* output = nullptr; // may be null; read by another thread
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    std::vector<std::pair<LoadedObjectCallback, void*>> callbacks;

    // One object handled (read or skipped).
    void Step();
};

class PersistentManager : public PersistentManagerBridge
{
public:
    PersistentManager();
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // Scene loading holds the table lock around batches of calls.
    void Lock();
    void Unlock();
    // The main thread's per-frame integration gives up for the frame instead of blocking while
    // the loading thread holds the loading lock.
    bool TryLockLoading();
    void UnlockLoading();

    // --- Paths (virtual, in slot order) ---
    virtual int InsertPathName(const char* path, bool create) = 0;
    // The index of the path; an unknown path is appended when create is set, else -1.
    virtual int InsertPathName(const std::string& path, bool create) = 0;
    // The path as first given; empty for an unknown index.
    virtual std::string PathIDToPathName(int fileIndex) = 0;

    // --- Identifiers ---
    InstanceID GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifier);
    bool InstanceIDToSerializedObjectIdentifier(InstanceID id, SerializedObjectIdentifier& out);
    // Reading: {file id, path id} of the file being read -> id; 0 when there is nothing to map.
    InstanceID LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local) override;
    bool LocalIdentifierWindowOfReads(LocalIdentifierWindow& out) override;
    // Writing: id -> {file id, path id} in the active write file, adding an external reference
    // to that file when the target's file is new to it.
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID id) override;
    int GetSerializedClassID(InstanceID id);
    bool IsObjectAvailable(InstanceID id);
    void GetAllFileIDs(const std::string& path, std::vector<int64_t>& out);
    void GetAllFileIDsAndClassIDs(const std::string& path, std::vector<int64_t>& outIDs, std::vector<int>& outClassIDs);
    // Empty for a file that opened and for one that does not exist.
    std::string GetLoadErrorMessage(const std::string& path);
    // Opens each file of `paths`, and of `ifPresent` those that exist, and with `namedFiles` every
    // file they name as external files, and the files those name; answers the first that does not
    // open. A stream the check opened is closed again, so a later load reads the file as it is then.
    UnreadableDataFile FindUnreadableFile(const std::vector<std::string>& paths,
                                          const std::vector<std::string>& ifPresent, bool namedFiles);
    // The build's list of its data files in `folder` (DataFileManifest.h): from now on the check
    // above also compares every file it reaches in that folder with its listed length and sum,
    // reading it whole once, and counts a file of the folder that is not listed as damaged.
    void SetDataFileManifest(const std::string& folder, const DataFileManifest& manifest);
    // The first listed file no check has compared yet (resource images, plain files) that is
    // missing or differs from the list; kind none when all match or no list is set.
    UnreadableDataFile FindUnreadableListedFile();
    // After the global managers are loaded: file ids continue from at least 10002 and runtime
    // ids from at most -10002.
    void ReserveLowInstanceIDs() override;
    // Mode 1 also lists the object as destroyed in its open file, so it is not read again.
    void ForgetObject(InstanceID id, PersistentForgetMode mode);
    // The file references are written into (-1: none).
    void SetActiveWriteFileIndex(int fileIndex);
    InstanceID GetHighestInstanceID();

    // --- Streams ---
    bool LoadExternalStream(const std::string& pathName, const std::string& filePath, uint32_t options,
                            uint64_t offset = 0, int64_t size = -1);
    void UnloadStream(const std::string& path, bool dropDestroyedList);
    void UnloadUnusedStreams();
    bool IsStreamLoaded(const std::string& path);
    bool IsExternalStream(const std::string& path);
    // An empty file path removes the entry.
    void SetPathRemap(const std::string& path, const std::string& filePath);

    // --- Loading (main thread) ---
    // The object read from its file, integrated and awakened; null when it cannot be.
    Object* LoadObjectByInstanceID(InstanceID id);
    // Reads without integrating; the caller holds the table lock.
    Object* LoadFromDisk(InstanceID id);
    bool ReloadFromDisk(Object* object);
    Object* IntegrateThreadedObject(InstanceID id);
    // The same for a caller that took the loading lock with TryLockLoading: the lock is released
    // before the object is awakened, so awakening never holds it (and so never takes the table
    // lock after it).
    Object* IntegrateThreadedObjectAndUnlockLoading(InstanceID id);
    void IntegrateAllThreadedObjects();
    void LoadRemainingAndIntegrate();

    // --- Loading (loading thread) ---
    Object* FindOrCreateForThreadedLoad(InstanceID id) override;
    Object* FindOrCreateForThreadedLoadWithClass(InstanceID id, int& classID) override;
    Object* FindInLoadingTable(InstanceID id, bool completeOnly);
    void LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress* progress);
    // count -1 loads every object of the file (ids are then filled into outIDs). Mode 1 gives
    // the file a preallocated block of ids spanning its highest local id, and does not mark the
    // objects persistent. True when nothing could be loaded (the caller must not report the
    // load as done).
    bool LoadFileCompletelyThreaded(const std::string& path, std::vector<int64_t>& localIdentifiers,
                                    std::vector<InstanceID>& outIDs, int count, int mode, LoadProgress* progress);
    void LoadPendingObjects();
    void ExtractAwakeQueue(const InstanceID* ids, int count, AwakeAfterLoadQueue& queue);
    void CopyLoadingIDsToQueue(AwakeInstanceIDQueue& queue);
    size_t LoadingObjectCount();

    // --- Object model bridge ---
    void ForgetInstanceID(InstanceID id, PersistentForgetMode mode) override { ForgetObject(id, mode); }
    bool IsInstanceIDLoadable(InstanceID id) override { return IsObjectAvailable(id); }
    Object* LoadInstanceID(InstanceID id) override { return LoadObjectByInstanceID(id); }
    Object* ObjectBeingLoaded(InstanceID id) override { return FindInLoadingTable(id, false); }

protected:
    struct StreamRecord
    {
        SerializedAssetFile* file = nullptr;
        int64_t highestLocalIdentifier = 0;
        std::vector<int64_t>* destroyed = nullptr; // made on first use
        int32_t loadResult = 0;
        bool keep = false; // opened from an outside file: never closed as unused
    };

    // Called by the path table when it appends a path: an empty stream and empty maps.
    void AddStream();

private:
    // All below: the caller holds TableMutex.
    SerializedAssetFile* GetStream(int fileIndex);
    // Where the path's file is read from: its remap, else the path through the file systems.
    std::string FilePathOf(const std::string& path);
    static std::string MissingFileMessage(const std::string& path);
    // The path's file compared with the build's list when it lies in the list's folder; kind none
    // when it matches, lies elsewhere, is missing (the caller says so) or no list is set.
    UnreadableDataFile CompareWithDataFileList(const std::string& path);
    // Entry `index` of the list compared with its file, once (later calls answer the first result).
    UnreadableDataFile CompareListedFile(size_t index, const std::string& path);
    // GetLoadErrorMessage's text for a load result (1 newer, -1 broken; empty otherwise).
    static std::string LoadResultMessage(const std::string& path, int32_t loadResult);
    void BuildReferenceMaps(int fileIndex);
    void CloseStream(int fileIndex, bool dropDestroyedList);
    bool IsDestroyed(int fileIndex, int64_t localIdentifier) const
    {
        // Most files never had an object destroyed: no list to search.
        const std::vector<int64_t>* destroyed = m_Streams[fileIndex].destroyed;
        return destroyed != nullptr && IsListedDestroyed(*destroyed, localIdentifier);
    }
    static bool IsListedDestroyed(const std::vector<int64_t>& destroyed, int64_t localIdentifier);
    // The open file holding a live (not destroyed) object of the identifier, or null.
    SerializedAssetFile* FileOfObject(const SerializedObjectIdentifier& identifier);
    // The object of the id's entry, made as a shell (not read) when there is none.
    Object* FindOrCreateLoadingEntry(SerializedAssetFile& file, int fileIndex, int64_t localIdentifier, InstanceID id,
                                     bool requested);
    // The same with the loading lock held; the second makes the entry of an id known to have none.
    // `stored` is the object's entry in the file's table when the caller has it (null: looked up).
    Object* FindOrCreateLoadingEntryLocked(SerializedAssetFile& file, int fileIndex, int64_t localIdentifier,
                                           InstanceID id, bool requested,
                                           const SerializedObjectEntry* stored = nullptr);
    // Inline (defined beside the loading code): a whole-file load makes one entry per object.
    // `slot`: the id's never-used slot of the dense range when the caller found it (null: looked up).
    [[gnu::always_inline]] inline Object* CreateLoadingEntryLocked(SerializedAssetFile& file, int fileIndex,
                                                                   int64_t localIdentifier, InstanceID id,
                                                                   bool requested,
                                                                   const SerializedObjectEntry* stored = nullptr,
                                                                   LoadingObjectTable::value_type* slot = nullptr);
    inline Object* ProduceObjectShell(SerializedAssetFile& file, int fileIndex, int64_t localIdentifier, InstanceID id,
                                      const SerializedObjectEntry* stored);
    // The same with a script binder installed: a shell that names a script is bound to it.
    [[gnu::noinline]] Object* ProduceScriptShell(SerializedAssetFile& file, int fileIndex, InstanceID id,
                                                 const SerializedObjectEntry& stored);
    // Reads with the file as the active read file, then completes the id's entry.
    void ReadIntoEntry(SerializedAssetFile& file, int fileIndex, int64_t localIdentifier, InstanceID id,
                       Object& object, bool markPersistent);
    void FinishRead(InstanceID id, const TypeTree* storedType, bool converted);
    // Inline as the above: a whole-file load finishes one read per object.
    // `slot`: the dense slot the id's shell was made in, when the caller made it there.
    [[gnu::always_inline]] inline void FinishReadLocked(InstanceID id, const TypeTree* storedType, bool converted,
                                                        LoadingObjectTable::value_type* slot = nullptr);
    // LocalIdentifierToInstanceID for everything but an id of the open block read on the thread
    // that holds the table lock.
    [[gnu::noinline]] InstanceID LocalIdentifierToInstanceIDOutsideBlock(const LocalSerializedObjectIdentifier& local);
    // Zeroes ids already in the loading table or the object map.
    void ClearIDsAlreadyLoading(InstanceID* ids, int count);

protected:
    // The locks, counted per thread so that taking the table lock under the loading lock (the
    // reverse of the one order, which can deadlock against the loading thread) is reported.
    void LockLoading();
    template <void (PersistentManager::*kLock)(), void (PersistentManager::*kUnlock)()>
    class ScopedLock
    {
    public:
        explicit ScopedLock(PersistentManager& manager) : m_Manager(manager) { (m_Manager.*kLock)(); }
        ~ScopedLock() { (m_Manager.*kUnlock)(); }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;

    private:
        PersistentManager& m_Manager;
    };
    typedef ScopedLock<&PersistentManager::Lock, &PersistentManager::Unlock> TableLock;
    typedef ScopedLock<&PersistentManager::LockLoading, &PersistentManager::UnlockLoading> LoadingLock;

    // Whether this thread holds the table lock (of the one manager there is).
    static bool HoldsTableLock();
    // Takes the table lock only when this thread does not hold it yet: the calls a read makes
    // back into the manager skip the second round trip.
    class TableLockUnlessHeld
    {
    public:
        explicit TableLockUnlessHeld(PersistentManager& manager)
            : m_Manager(HoldsTableLock() ? nullptr : &manager)
        {
            if (m_Manager != nullptr)
                m_Manager->Lock();
        }
        ~TableLockUnlessHeld()
        {
            if (m_Manager != nullptr)
                m_Manager->Unlock();
        }
        TableLockUnlessHeld(const TableLockUnlessHeld&) = delete;
        TableLockUnlessHeld& operator=(const TableLockUnlessHeld&) = delete;

    private:
        PersistentManager* m_Manager;
    };
    // The loading lock taken and let go at points of a loop; let go at the end of the scope.
    class LoadingHold
    {
    public:
        explicit LoadingHold(PersistentManager& manager) : m_Manager(manager) {}
        ~LoadingHold() { Release(); }
        LoadingHold(const LoadingHold&) = delete;
        LoadingHold& operator=(const LoadingHold&) = delete;
        void Take()
        {
            if (!m_Held)
                m_Manager.LockLoading();
            m_Held = true;
        }
        void Release()
        {
            if (m_Held)
                m_Manager.UnlockLoading();
            m_Held = false;
        }

    private:
        PersistentManager& m_Manager;
        bool m_Held = false;
    };

    // Whether another thread waits for the loading lock or was refused it since the flag was
    // last cleared.
    bool LoadingLockWanted() const
    {
        return m_LoadingWaiters.load(std::memory_order_relaxed) != 0 ||
               m_LoadingRefused.load(std::memory_order_relaxed);
    }
    // A whole-file load's shells, made in file order into the open dense range before the reads.
    void MakeShellsInFileOrder(SerializedAssetFile& file, int fileIndex, const std::vector<int64_t>& localIdentifiers,
                               const std::vector<InstanceID>& ids, int count, LoadingHold& hold);

protected:
    Mutex m_TableMutex;
    Mutex m_LoadingMutex;
    Mutex m_StreamSetMutex;
    std::atomic<int> m_LoadingWaiters{0};
    std::atomic<bool> m_LoadingRefused{false};

private:
    std::vector<StreamRecord> m_Streams;
    std::vector<FileIDTable> m_LocalToGlobal;
    std::vector<FileIDTable> m_GlobalToLocal;
    PathRemapTable m_Remaps;
    InstanceIDRemapper m_Remapper;
    LoadingObjectTable m_Loading;
    NamedStreamSet m_ExternalStreams;
    int m_ActiveReadFile = -1;
    int m_ActiveWriteFile = -1;
    // The build's list of data files, its folder (normal, absolute; empty: no list) and each
    // entry's comparison so far (kNone before the first).
    std::string m_ListFolder;
    DataFileManifest m_List;
    std::vector<UnreadableDataFile> m_ListChecked;
    std::vector<bool> m_ListCompared;
};

// The scripting layer binds the shell of a script behaviour to its script before the shell is
// read: it stores the script's id in the behaviour and gives the behaviour the script's class.
// `script` is the script object when it is loaded or being loaded, else null. Until a binder is
// installed, shells of script behaviours are read unbound.
typedef void (*ScriptBehaviourShellBinder)(Object* behaviour, InstanceID scriptID, Object* script);
void SetScriptBehaviourShellBinder(ScriptBehaviourShellBinder binder);

// The single instance: PersistentManager plus the mapping between path names and file indices.
class PathNamePersistentManager : public PersistentManager
{
public:
    int InsertPathName(const char* path, bool create) override;
    int InsertPathName(const std::string& path, bool create) override;
    std::string PathIDToPathName(int fileIndex) override;

private:
    std::vector<std::string> m_Paths;
    std::unordered_map<std::string, int> m_LowerCaseToIndex;
};

// Made once the main data file is found; installs itself as the object model's bridge and as
// the source of the global-manager list of data files.
void CreatePersistentManager();
// Closes every file, uninstalls the bridge, then shuts the asynchronous read manager down.
void DestroyPersistentManager();
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();

// The id queue's view of the installed manager: try the loading lock, then integrate one object
// and release the lock.
ThreadedObjectIntegrator& GetPersistentManagerIntegrator();

// Orders ids for reading: objects stored as scripts first, then by file index and local id, so
// every file is read front to back. With scriptsOnly, ids of other objects are left out.
void SortInstanceIDsForLoading(dynamic_array<InstanceID>& ids, bool scriptsOnly);
// The same after expanding the ids through the named asset bundles (AssetBundleManager): an id
// that a named bundle's container holds brings in its preload range, whose ids expand through that
// bundle's dependencies; every id reached once.
void SortInstanceIDsForLoading(const std::vector<std::string>& bundleNames, bool scriptsOnly,
                               dynamic_array<InstanceID>& ids);
