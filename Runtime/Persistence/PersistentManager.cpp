// The persistent manager's files, paths and identifiers; object loading is in
// PersistentManagerLoading.cpp.

#include "Runtime/Persistence/PersistentManager.h"

#include "Runtime/Persistence/AsyncOperation.h"

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/StringUtility.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace
{
// Maps paths to file indices, opens serialized files on demand under those indices, and translates
// between InstanceIDs, global file indices and the file-local ids stored in files. A path enters
// through InsertPathName, which gives it a slot in parallel tables; GetStream later opens the file
// and fills its reference maps, which the identifier lookups then use. The table lock guards this
// state and must be taken before the loading lock. The data file checks reuse the same streams and
// also compare files with an optional manifest. CreatePersistentManager must run before
// GetPersistentManager is used.
PersistentManager* s_PersistentManager = nullptr;
// Per-thread hold counts, not per manager. They let Lock check the lock order and let
// HoldsTableLock answer without touching the mutex, so each successful acquire must be paired with
// one release on the same thread.
thread_local int t_TableDepth = 0;
thread_local int t_LoadingDepth = 0;

bool IsBuiltinResourcePath(const std::string& path)
{
    // The comparison ignores case because the path table does too: whichever spelling was
    // registered first must still be recognised.
    return CompareIgnoreCase(path, "library/olvex default resources") == 0 ||
           CompareIgnoreCase(path, "library/olvex editor resources") == 0;
}

// The global managers of a data file for the manager table: every object with its class id
// and the id this manager gives it.
void ListObjectsOfFile(const char* path, dynamic_array<FileManagerEntry>& out)
{
    // The callback can be reached with no manager installed; the output is then left as it was.
    if (s_PersistentManager == nullptr)
        return;
    PersistentManager& pm = *s_PersistentManager;
    // One hold covers both the listing and the id lookups, so no other thread can close the stream
    // or change the tables between them. The inner calls take the same recursive lock again.
    pm.Lock();
    std::vector<int64_t> ids;
    std::vector<int> classIDs;
    pm.GetAllFileIDsAndClassIDs(path, ids, classIDs);
    for (size_t i = 0; i < ids.size(); ++i)
        out.push_back(FileManagerEntry{classIDs[i], pm.GetInstanceIDFromPathAndFileID(path, ids[i])});
    pm.Unlock();
}
} // namespace

void LoadProgress::Step()
{
    // Clamping to total keeps the reported value from passing scale when more objects are handled
    // than were counted. With total 4 and scale 0.5, the third step stores 3 * 0.5 / 4 = 0.375. A
    // total of zero stores 1 instead of dividing by zero.
    done = std::min(done + 1.0f, total);
    if (output != nullptr)
        output->store(total == 0.0f ? 1.0f : done * scale / total, std::memory_order_relaxed);
}

// --- Locks -------------------------------------------------------------------------------------

void PersistentManager::Lock()
{
    // Taking the table lock again while already holding it is allowed even under the loading lock,
    // since a recursive acquire cannot block. Only a first acquire under the loading lock breaks
    // the order and could deadlock with a thread that holds the table lock and waits for the
    // loading lock.
    OLVEX_ASSERT_MSG(t_TableDepth > 0 || t_LoadingDepth == 0,
                     "The persistent manager's table lock was taken under its loading lock; the order is "
                     "table lock, then loading lock.");
    m_TableMutex.Lock();
    // Counted once the mutex is held and uncounted before it is released, so a nonzero depth means
    // this thread really owns the lock.
    ++t_TableDepth;
}

bool PersistentManager::HoldsTableLock()
{
    return t_TableDepth > 0;
}

void PersistentManager::Unlock()
{
    --t_TableDepth;
    m_TableMutex.Unlock();
}

void PersistentManager::LockLoading()
{
    // The uncontended case takes the lock without touching the waiter count, so LoadingLockWanted
    // reports a waiter only when a thread had to block.
    if (!m_LoadingMutex.TryLock())
    {
        // Counted while blocked, so a whole-file load lets the lock go around its reads again.
        m_LoadingWaiters.fetch_add(1, std::memory_order_relaxed);
        m_LoadingMutex.Lock();
        m_LoadingWaiters.fetch_sub(1, std::memory_order_relaxed);
    }
    ++t_LoadingDepth;
}

bool PersistentManager::TryLockLoading()
{
    if (!m_LoadingMutex.TryLock())
    {
        // A refused caller does not wait, so it would not show up in the waiter count. This flag
        // stays set after the call and tells the lock's holder, through LoadingLockWanted, that
        // someone wanted it. Relaxed order is enough because the flag is a hint; the mutex orders
        // the data.
        m_LoadingRefused.store(true, std::memory_order_relaxed);
        return false;
    }
    ++t_LoadingDepth;
    return true;
}

void PersistentManager::UnlockLoading()
{
    // Pairs with LockLoading and with a TryLockLoading that returned true. After a refused try it
    // must not be called, as the depth was never raised.
    --t_LoadingDepth;
    m_LoadingMutex.Unlock();
}

// --- Creation ----------------------------------------------------------------------------------

PersistentManager::PersistentManager()
{
    RegisterPrimitiveConverters();
}

PersistentManager::~PersistentManager()
{
    // Taken before the loading lock, as the lock order demands. Both guards are locals of the
    // destructor body, so they let go before the mutex members are destroyed.
    TableLock lock(*this);
    {
        // Objects read but never integrated belong to nobody else.
        LoadingLock loading(*this);
        for (auto it = m_Loading.begin(); it != m_Loading.end(); ++it)
            if (it->second.object != nullptr)
                DeleteObjectMemory(it->second.object);
        m_Loading.clear();
    }
    // Passing true also frees the lists of destroyed objects, which the stream records hold by raw
    // pointer and would otherwise leak.
    for (size_t i = 0; i < m_Streams.size(); ++i)
        CloseStream(static_cast<int>(i), true);
    ClearPrimitiveConverters();
}

void CreatePersistentManager()
{
    // A second call keeps the existing manager, so indices and ids already handed out stay valid.
    if (s_PersistentManager != nullptr)
        return;
    s_PersistentManager = OLVEX_NEW(PathNamePersistentManager, kMemManager)();
    SetPersistentManagerBridge(s_PersistentManager);
    SetFileManagerListSource(&ListObjectsOfFile);
}

void DestroyPersistentManager()
{
    if (s_PersistentManager == nullptr)
        return;
    // The callbacks are unhooked first so that nothing reaches the manager through them while it
    // is being deleted. The bridge is cleared only if it is still this manager, which leaves a
    // bridge installed by someone else in place. The async read manager goes last, after the
    // destructor has closed the streams.
    SetFileManagerListSource(nullptr);
    if (GetPersistentManagerBridge() == s_PersistentManager)
        SetPersistentManagerBridge(nullptr);
    OLVEX_DELETE(s_PersistentManager, kMemManager);
    s_PersistentManager = nullptr;
    DestroyAsyncReadManager();
}

// Dereferences the pointer unchecked, so it may be called only between creation and destruction.
// The pointer form below returns null outside that span.
PersistentManager& GetPersistentManager() { return *s_PersistentManager; }
PersistentManager* GetPersistentManagerPtr() { return s_PersistentManager; }

// --- Paths -------------------------------------------------------------------------------------

void PersistentManager::AddStream()
{
    // The three arrays grow together, once per new path, so one file index addresses the path, its
    // stream and both maps. Growth can move the elements: a reference into these arrays must not
    // be kept across a call that may insert a path.
    m_Streams.emplace_back();
    m_LocalToGlobal.emplace_back();
    m_GlobalToLocal.emplace_back();
}

int PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    // A null pointer is treated as the empty path. That path can be registered like another, but
    // GetStream never opens a file for it.
    return InsertPathName(std::string(path != nullptr ? path : ""), create);
}

int PathNamePersistentManager::InsertPathName(const std::string& path, bool create)
{
    TableLock lock(*this);
    // The lower-cased copy is only the key; m_Paths keeps the first spelling. If "Level0" was
    // inserted as index 0, "LEVEL0" also finds 0, and PathIDToPathName(0) still answers "Level0".
    std::string key = AsciiToLowerCopy(path);
    auto found = m_LowerCaseToIndex.find(key);
    if (found != m_LowerCaseToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // Indices are handed out in order and never reused or removed, so an index stays valid for the
    // manager's lifetime even when its stream is closed.
    const int index = static_cast<int>(m_Paths.size());
    m_Paths.push_back(path);
    m_LowerCaseToIndex.emplace(std::move(key), index);
    AddStream();
    return index;
}

std::string PathNamePersistentManager::PathIDToPathName(int fileIndex)
{
    TableLock lock(*this);
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Paths.size())
        return std::string();
    return m_Paths[fileIndex];
}

void PersistentManager::SetPathRemap(const std::string& path, const std::string& filePath)
{
    // The remap is consulted when a file is opened or checked on disk. A stream that is already
    // open keeps its file until it is closed and opened again.
    TableLock lock(*this);
    if (filePath.empty())
        m_Remaps.Erase(path);
    else
        m_Remaps.Insert(path, filePath);
}

// --- Streams -----------------------------------------------------------------------------------

SerializedAssetFile* PersistentManager::GetStream(int fileIndex)
{
    TableLock lock(*this);
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return nullptr;
    // An open file is returned without looking at the disk, so changes to the path's remap or to
    // the file itself go unnoticed here.
    if (m_Streams[fileIndex].file != nullptr)
        return m_Streams[fileIndex].file;
    const std::string path = PathIDToPathName(fileIndex);
    if (path.empty())
        return nullptr;
    // A missing file returns null without changing loadResult. Neither this nor a failed open is
    // remembered as final: the next call finds no open file and tries again.
    const std::string filePath = FilePathOf(path);
    if (!PathIsExistingFile(filePath))
        return nullptr;
    // Tested on the registered path, not on filePath, so a built-in resource file keeps its option
    // when it is remapped elsewhere.
    const uint32_t options = IsBuiltinResourcePath(path) ? uint32_t(kSerializedBuiltinResourceFile) : 0u;

    // Resource images beside the file; the first two are read now, ".resS" streams by name.
    static const char* const kImageSuffixes[kResourceImageKindCount] = {".resG", ".res", ".resS"};
    ResourceImageGroup images;
    for (int kind = 0; kind < kResourceImageKindCount; ++kind)
    {
        const std::string imagePath = filePath + kImageSuffixes[kind];
        if (PathIsExistingFile(imagePath))
            images.images[kind] = new ResourceImage(imagePath.c_str(), kind == kResourceImageStreamed);
    }
    SerializedAssetFile* file = new SerializedAssetFile();
    const int result = file->Init(filePath, images, kPersistentCacheBlockSize, options);
    StreamRecord& stream = m_Streams[fileIndex];
    // Stored before the result is tested, because GetLoadErrorMessage and FindUnreadableFile read
    // it after a null return to explain the failure.
    stream.loadResult = result;
    if (result != 0)
    {
        file->Release();
        return nullptr;
    }
    // Must be set before BuildReferenceMaps, which reads the file through the stream record.
    stream.file = file;
    BuildReferenceMaps(fileIndex);
    return file;
}

std::string PersistentManager::FilePathOf(const std::string& path)
{
    // A remap replaces the path outright and does not go through ResolveVirtualPath.
    const std::string* remapped = m_Remaps.Find(path);
    return remapped != nullptr ? *remapped : ResolveVirtualPath(path);
}

std::string PersistentManager::MissingFileMessage(const std::string& path)
{
    return FormatToString("Failed to load '%s' because the file does not exist.", path.c_str());
}

void PersistentManager::BuildReferenceMaps(int fileIndex)
{
    // The file itself is on the heap, so this reference survives the insertions below. The stream
    // and map arrays may be reallocated by them, which is why those are indexed afresh at each
    // use.
    SerializedAssetFile& file = *m_Streams[fileIndex].file;
    // Keeps the larger value, so reopening a file whose highest id has dropped does not lower the
    // mark.
    m_Streams[fileIndex].highestLocalIdentifier =
        std::max(m_Streams[fileIndex].highestLocalIdentifier, file.GetHighestID());
    // Local file ids count external references from 1, as 0 means the file itself. If the
    // externals are A and B, A gets local id 1 and B gets 2. Should both name the same path, local
    // ids 1 and 2 both lead to its index, while the reverse map keeps 2.
    for (size_t n = 1; n <= file.ExternalCount(); ++n)
    {
        const std::string path = file.External(n - 1).path;
        const int global = InsertPathName(path, true);
        m_GlobalToLocal[fileIndex].FindOrInsert(global) = static_cast<int32_t>(n);
        m_LocalToGlobal[fileIndex].FindOrInsert(static_cast<int32_t>(n)) = global;
    }
    // Written after the externals, so the file's own index maps to 0 even if the file lists itself
    // as an external reference.
    m_GlobalToLocal[fileIndex].FindOrInsert(fileIndex) = 0;
    m_LocalToGlobal[fileIndex].FindOrInsert(0) = fileIndex;
}

void PersistentManager::CloseStream(int fileIndex, bool dropDestroyedList)
{
    // Only the open file and its maps go. The path, index and highest local id stay, so ids given
    // to its objects remain meaningful and GetStream can reopen the file and rebuild the maps.
    StreamRecord& stream = m_Streams[fileIndex];
    if (stream.file != nullptr)
    {
        stream.file->Release();
        stream.file = nullptr;
    }
    stream.keep = false;
    // When the caller passes false, the list outlives the close, and objects destroyed earlier
    // stay hidden once the file is opened again.
    if (dropDestroyedList && stream.destroyed != nullptr)
    {
        OLVEX_DELETE(stream.destroyed, kMemSerialization);
        stream.destroyed = nullptr;
    }
    m_LocalToGlobal[fileIndex].clear();
    m_GlobalToLocal[fileIndex].clear();
}

bool PersistentManager::LoadExternalStream(const std::string& pathName, const std::string& filePath, uint32_t options,
                                           uint64_t offset, int64_t size)
{
    TableLock lock(*this);
    const int index = InsertPathName(pathName, true);
    // Replacing an open file here would leave the caller's offset, size and options at odds with
    // the maps already built, so the call is refused and the existing stream stays untouched.
    if (m_Streams[index].file != nullptr)
    {
        OLVEX_ERROR("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!PathIsExistingFile(filePath))
        return false;
    SerializedAssetFile* file = new SerializedAssetFile();
    const int result = file->Init(filePath, kPersistentCacheBlockSize, options, offset, size);
    m_Streams[index].loadResult = result;
    if (result != 0)
    {
        file->Release();
        return false;
    }
    m_Streams[index].file = file;
    // Marks the stream so that UnloadUnusedStreams passes over it. GetStream would reopen the path
    // without this offset and size, so an automatic close would lose them. UnloadStream still
    // closes it.
    m_Streams[index].keep = true;
    BuildReferenceMaps(index);
    ScopedMutexLock streams(m_StreamSetMutex);
    m_ExternalStreams.insert(pathName);
    return true;
}

void PersistentManager::UnloadStream(const std::string& path, bool dropDestroyedList)
{
    TableLock lock(*this);
    // Looks the path up without creating it: unloading an unknown path does nothing and adds no
    // index.
    const int index = InsertPathName(path, false);
    if (index == -1 || m_Streams[index].file == nullptr)
        return;
    CloseStream(index, dropDestroyedList);
    ScopedMutexLock streams(m_StreamSetMutex);
    m_ExternalStreams.erase(path);
}

void PersistentManager::UnloadUnusedStreams()
{
    int unloaded = 0;
    int loaded = 0;
    {
        // The scope ends before the message is printed, so logging does not hold up threads
        // waiting for the table lock.
        TableLock lock(*this);
        for (size_t i = 0; i < m_Streams.size(); ++i)
        {
            StreamRecord& stream = m_Streams[i];
            if (stream.file == nullptr)
                continue;
            // A stream with destroyed objects stays open so they are not read back.
            if (stream.keep || (stream.destroyed != nullptr && !stream.destroyed->empty()))
            {
                ++loaded;
                continue;
            }
            // Any destroyed list that gets this far is empty, so dropping it forgets nothing.
            CloseStream(static_cast<int>(i), true);
            ++unloaded;
        }
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, loaded);
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    TableLock lock(*this);
    const int index = InsertPathName(path, false);
    return index != -1 && m_Streams[index].file != nullptr;
}

bool PersistentManager::IsExternalStream(const std::string& path)
{
    // Uses just the stream-set lock, so the question can be answered while another thread holds
    // the table lock for a long loading batch.
    ScopedMutexLock lock(m_StreamSetMutex);
    return m_ExternalStreams.count(path) != 0;
}

std::string PersistentManager::GetLoadErrorMessage(const std::string& path)
{
    TableLock lock(*this);
    // Opened here if nothing opened it yet: a scene load asks before it lists the scene's
    // objects, and a file that fails to open must not pass as an empty scene.
    const int index = InsertPathName(path, true);
    GetStream(index);
    return LoadResultMessage(path, m_Streams[index].loadResult);
}

std::string PersistentManager::LoadResultMessage(const std::string& path, int32_t loadResult)
{
    switch (loadResult)
    {
    case 1:
        return FormatToString(
            "Failed to load '%s' because its serialized file version is higher than what this version of Olvex "
            "supports.",
            path.c_str());
    case -1:
        return FormatToString("Unknown error occurred while loading '%s'.", path.c_str());
    default:
        return std::string();
    }
}

std::string UnreadableDataFile::PlayerText() const
{
    // The wording depends on kind and path alone; the more detailed reason, such as the differing
    // lengths, is in message.
    switch (kind)
    {
    case kMissing: return FormatToString("The data file '%s' is missing.", path.c_str());
    case kDamaged: return FormatToString("The data file '%s' is damaged.", path.c_str());
    case kNewerVersion:
        return FormatToString("The data file '%s' is of a newer version than this player reads.", path.c_str());
    default: return std::string();
    }
}

UnreadableDataFile PersistentManager::FindUnreadableFile(const std::vector<std::string>& paths,
                                                         const std::vector<std::string>& ifPresent, bool namedFiles)
{
    TableLock lock(*this);
    // A work list in the order met: the files named are checked after the ones naming them, each
    // once, however the files name each other.
    std::vector<int> pending;
    // Indexed by file index and grown on demand, since listing a path may register a new one. It
    // also ends cycles: if A names B and B names A, the work list is A, B and nothing more.
    std::vector<bool> listed;
    const auto list = [&](const std::string& path) {
        const int index = InsertPathName(path, true);
        if (static_cast<size_t>(index) >= listed.size())
            listed.resize(static_cast<size_t>(index) + 1, false);
        if (!listed[index])
        {
            listed[index] = true;
            pending.push_back(index);
        }
    };
    for (const std::string& path : paths)
        list(path);
    // Absent optional files are left out instead of being reported as missing. An already open
    // stream counts as present even if its file is no longer on disk.
    for (const std::string& path : ifPresent)
        if (!path.empty() && (IsStreamLoaded(path) || PathIsExistingFile(FilePathOf(path))))
            list(path);
    // Walks by index because list appends to pending during the loop, which would invalidate
    // iterators.
    for (size_t next = 0; next < pending.size(); ++next)
    {
        const int index = pending[next];
        // Compared before opening, so a file that differs from the manifest is reported with that
        // reason rather than with a generic load error. A missing file yields no difference here
        // and is caught below.
        if (UnreadableDataFile differing = CompareWithDataFileList(PathIDToPathName(index)))
            return differing;
        // Noted before GetStream, which may open the file. Streams that were open already are in
        // use by others and must stay open.
        const bool wasOpen = m_Streams[index].file != nullptr;
        SerializedAssetFile* file = GetStream(index);
        if (file == nullptr)
        {
            UnreadableDataFile unreadable;
            unreadable.path = PathIDToPathName(index);
            if (unreadable.path.empty() || !PathIsExistingFile(FilePathOf(unreadable.path)))
            {
                unreadable.kind = UnreadableDataFile::kMissing;
                unreadable.message = MissingFileMessage(unreadable.path);
                return unreadable;
            }
            // The file is there and did not open: its load result says why.
            const bool newer = m_Streams[index].loadResult == 1;
            unreadable.kind = newer ? UnreadableDataFile::kNewerVersion : UnreadableDataFile::kDamaged;
            unreadable.message = LoadResultMessage(unreadable.path, newer ? 1 : -1);
            return unreadable;
        }
        if (namedFiles)
            for (size_t n = 0; n < file->ExternalCount(); ++n)
                list(file->External(n).path);
        // Done after the external names were read, since closing releases the check's hold on the
        // file. The destroyed list is kept: a check must not bring destroyed objects back.
        if (!wasOpen)
            CloseStream(index, false);
    }
    return UnreadableDataFile{};
}

void PersistentManager::SetDataFileManifest(const std::string& folder, const DataFileManifest& manifest)
{
    TableLock lock(*this);
    std::error_code ignored;
    // Made absolute and normal so it can be compared as a plain string prefix. If the path cannot
    // be made absolute the result is empty, which turns CompareWithDataFileList off.
    m_ListFolder = std::filesystem::absolute(folder, ignored).lexically_normal().string();
    // The prefix test adds its own separator, so "/game/data/" is stored as "/game/data". The size
    // check keeps a bare "/" from becoming empty.
    while (m_ListFolder.size() > 1 && m_ListFolder.back() == '/')
        m_ListFolder.pop_back();
    m_List = manifest;
    // Both arrays run parallel to the entries and start over here, so results for a previous list
    // are not applied to the new one.
    m_ListChecked.assign(m_List.entries.size(), UnreadableDataFile{});
    m_ListCompared.assign(m_List.entries.size(), false);
}

UnreadableDataFile PersistentManager::CompareListedFile(size_t index, const std::string& path)
{
    // A separate flag is needed because a kind of none is stored both for an entry that matched
    // and for one not yet compared. After the first comparison the answer is fixed, even if the
    // file changes later.
    if (m_ListCompared[index])
        return m_ListChecked[index];
    const DataFileManifestEntry& entry = m_List.entries[index];
    UnreadableDataFile result;
    uint64_t length = 0, sum = 0;
    const std::string filePath = m_ListFolder + "/" + entry.name;
    if (!SumDataFile(filePath, &length, &sum))
    {
        // Reading failed, so existence decides the kind: a file that is there but unreadable
        // counts as damaged, not missing.
        result.kind = PathIsExistingFile(filePath) ? UnreadableDataFile::kDamaged : UnreadableDataFile::kMissing;
        result.message = result.kind == UnreadableDataFile::kMissing
                             ? MissingFileMessage(path)
                             : FormatToString("The data file '%s' cannot be read.", path.c_str());
    }
    else if (length != entry.length)
    {
        result.kind = UnreadableDataFile::kDamaged;
        result.message = FormatToString("The data file '%s' is %llu bytes long where the build lists %llu.",
                                        path.c_str(), static_cast<unsigned long long>(length),
                                        static_cast<unsigned long long>(entry.length));
    }
    else if (sum != entry.sum)
    {
        result.kind = UnreadableDataFile::kDamaged;
        result.message = FormatToString("The data file '%s' does not have the sum the build lists.", path.c_str());
    }
    if (result)
        result.path = path;
    // Failures are stored as well as matches, together with the path of the first caller, so a
    // later query through another spelling gets the first path back.
    m_ListCompared[index] = true;
    m_ListChecked[index] = result;
    return result;
}

UnreadableDataFile PersistentManager::CompareWithDataFileList(const std::string& path)
{
    if (m_ListFolder.empty() || path.empty())
        return UnreadableDataFile{};
    const std::string filePath = std::filesystem::path(FilePathOf(path)).lexically_normal().string();
    // Checks that the file lies inside the folder, not merely that the names begin alike. With
    // folder "/game/data", "/game/data/level0" passes and gives the name "level0", while
    // "/game/data2/level0" fails on the separator. The size test comes first so that the character
    // read is in range.
    if (filePath.size() <= m_ListFolder.size() + 1 || filePath.compare(0, m_ListFolder.size(), m_ListFolder) != 0 ||
        filePath[m_ListFolder.size()] != '/' || !PathIsExistingFile(filePath))
        return UnreadableDataFile{};
    const std::string name = filePath.substr(m_ListFolder.size() + 1);
    // The file, then the resource images GetStream reads beside it.
    static const char* const kSuffixes[] = {"", ".resG", ".res", ".resS"};
    for (const char* suffix : kSuffixes)
    {
        // A resource image that is absent is passed over here, as a file need not have one. If the
        // manifest lists it, FindUnreadableListedFile reports it as missing.
        if (suffix[0] != '\0' && !PathIsExistingFile(filePath + suffix))
            continue;
        const std::string listed = name + suffix;
        size_t index = 0;
        // Ends with index equal to the entry count when no name matches, which the test below
        // takes as not listed. Names are compared with case.
        while (index < m_List.entries.size() && m_List.entries[index].name != listed)
            ++index;
        UnreadableDataFile result;
        if (index < m_List.entries.size())
            result = CompareListedFile(index, path + suffix);
        else
        {
            result.kind = UnreadableDataFile::kDamaged;
            result.path = path + suffix;
            result.message = FormatToString("The data file '%s' is not in the build's list of data files.",
                                            result.path.c_str());
        }
        if (result)
            return result;
    }
    return UnreadableDataFile{};
}

UnreadableDataFile PersistentManager::FindUnreadableListedFile()
{
    TableLock lock(*this);
    // Entries compared earlier answer from their stored result, so after a FindUnreadableFile pass
    // only the remaining files are read in full. A difference found earlier is returned again.
    for (size_t i = 0; i < m_List.entries.size(); ++i)
        if (UnreadableDataFile differing = CompareListedFile(i, m_List.entries[i].name))
            return differing;
    return UnreadableDataFile{};
}

// --- Identifiers -------------------------------------------------------------------------------

bool PersistentManager::IsListedDestroyed(const std::vector<int64_t>& destroyed, int64_t localIdentifier)
{
    return std::find(destroyed.begin(), destroyed.end(), localIdentifier) != destroyed.end();
}

SerializedAssetFile* PersistentManager::FileOfObject(const SerializedObjectIdentifier& identifier)
{
    // May open the file. A non-null result also proves that the file index is in range, which
    // IsDestroyed relies on when it indexes the stream array, so the order of these tests matters.
    SerializedAssetFile* file = GetStream(identifier.fileIndex);
    if (file == nullptr || !file->HasObject(identifier.localIdentifier) ||
        IsDestroyed(identifier.fileIndex, identifier.localIdentifier))
        return nullptr;
    return file;
}

InstanceID PersistentManager::GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifier)
{
    TableLock lock(*this);
    // Registers the path if it is new but does not open the file, so an id can be given for an
    // object that turns out not to exist.
    const int index = InsertPathName(path, true);
    return m_Remapper.IdentifierToInstanceID(SerializedObjectIdentifier{index, localIdentifier});
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(InstanceID id, SerializedObjectIdentifier& out)
{
    TableLock lock(*this);
    return m_Remapper.InstanceIDToIdentifier(id, out);
}

InstanceID PersistentManager::LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local)
{
    // Most references read during a whole-file load name an object of the file being read, in
    // its open block, on the thread that holds the table lock around the read: that answer needs
    // neither the lock nor a call, and the rest is out of line, so this path saves no registers.
    // (A block holds no negative local id, so one test of the sign spares the block's own.)
    InstanceID id;
    if (local.m_FileID == 0 && local.m_PathID > 0 && HoldsTableLock() &&
        m_Remapper.BlockInstanceID(m_ActiveReadFile, local.m_PathID, id)) [[likely]]
        return id;
    return LocalIdentifierToInstanceIDOutsideBlock(local);
}

bool PersistentManager::LocalIdentifierWindowOfReads(LocalIdentifierWindow& out)
{
    // The ids LocalIdentifierToInstanceID answers inline from the block: the active read file's
    // own, from 1 to the block's highest, while this thread holds the table lock.
    return HoldsTableLock() && m_ActiveReadFile != -1 && m_Remapper.BlockWindow(m_ActiveReadFile, out);
}

InstanceID PersistentManager::LocalIdentifierToInstanceIDOutsideBlock(const LocalSerializedObjectIdentifier& local)
{
    // A zero path id is the null reference and is answered before any lock is taken.
    if (local.m_PathID == 0)
        return 0;
    TableLockUnlessHeld lock(*this);
    if (m_ActiveReadFile == -1)
        return 0;
    int fileIndex = m_ActiveReadFile;
    if (local.m_FileID != 0)
    {
        // The file id is local to the file being read: 2 means that file's second external
        // reference, and the map gives its global index. An id the file does not declare becomes a
        // null reference.
        const FileIDTable::Pair* global = m_LocalToGlobal[m_ActiveReadFile].Find(local.m_FileID);
        if (global == nullptr)
            return 0;
        fileIndex = global->second;
    }
    return m_Remapper.IdentifierToInstanceID(SerializedObjectIdentifier{fileIndex, local.m_PathID});
}

void PersistentManager::SetActiveWriteFileIndex(int fileIndex)
{
    TableLock lock(*this);
    m_ActiveWriteFile = fileIndex;
}

LocalSerializedObjectIdentifier PersistentManager::InstanceIDToLocalIdentifier(InstanceID id)
{
    LocalSerializedObjectIdentifier local{0, 0};
    if (id == 0)
        return local;
    TableLock lock(*this);
    SerializedObjectIdentifier identifier;
    if (m_ActiveWriteFile == -1 || !m_Remapper.InstanceIDToIdentifier(id, identifier))
        return local;
    // This map and m_LocalToGlobal must gain the same pair together; otherwise a reference written
    // now could not be mapped back.
    FileIDTable& toLocal = m_GlobalToLocal[m_ActiveWriteFile];
    const FileIDTable::Pair* known = toLocal.Find(identifier.fileIndex);
    int32_t fileID;
    if (identifier.fileIndex == m_ActiveWriteFile)
        fileID = 0;
    else if (known != nullptr)
        fileID = known->second;
    else
    {
        // A file new to the written one becomes its next external reference.
        SerializedAssetFile* written = m_Streams[m_ActiveWriteFile].file;
        const std::string path = PathIDToPathName(identifier.fileIndex);
        if (written != nullptr)
        {
            ExternalFileReference reference;
            reference.path = path;
            written->AddExternalRef(reference);
            // The count after the addition is the new reference's 1-based id: adding to a file
            // with two externals gives 3, the numbering BuildReferenceMaps uses.
            fileID = static_cast<int32_t>(written->ExternalCount());
        }
        else
            fileID = static_cast<int32_t>(m_LocalToGlobal[m_ActiveWriteFile].size()) + 1;
        toLocal.FindOrInsert(identifier.fileIndex) = fileID;
        m_LocalToGlobal[m_ActiveWriteFile].FindOrInsert(fileID) = identifier.fileIndex;
    }
    local.m_FileID = fileID;
    local.m_PathID = identifier.localIdentifier;
    return local;
}

int PersistentManager::GetSerializedClassID(InstanceID id)
{
    TableLock lock(*this);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(id, identifier))
        return -1;
    // Asking for a class can open the file. The answer is -1 for an unknown id, an unopenable
    // file, and an absent or destroyed object alike.
    SerializedAssetFile* file = FileOfObject(identifier);
    return file != nullptr ? file->GetClassID(identifier.localIdentifier) : -1;
}

bool PersistentManager::IsObjectAvailable(InstanceID id)
{
    TableLock lock(*this);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(id, identifier))
        return false;
    SerializedAssetFile* file = FileOfObject(identifier);
    if (file == nullptr)
        return false;
    // Nothing is read or created. An object whose class is unregistered or abstract could not be
    // instantiated, so it counts as unavailable although the file holds it.
    const ClassRegistration* registration = FindClassRegistration(file->GetClassID(identifier.localIdentifier));
    return registration != nullptr && !registration->isAbstract;
}

void PersistentManager::GetAllFileIDs(const std::string& path, std::vector<int64_t>& out)
{
    TableLock lock(*this);
    const int index = InsertPathName(path, true);
    SerializedAssetFile* file = GetStream(index);
    if (file == nullptr)
        return;
    // Callers may pass a list that already has ids from other files. Only the part appended here
    // is filtered, since local ids of different files can coincide.
    const size_t first = out.size();
    file->GetAllFileIDs(out);
    if (m_Streams[index].destroyed == nullptr)
        return;
    out.erase(std::remove_if(out.begin() + static_cast<ptrdiff_t>(first), out.end(),
                             [&](int64_t local) { return IsDestroyed(index, local); }),
              out.end());
}

void PersistentManager::GetAllFileIDsAndClassIDs(const std::string& path, std::vector<int64_t>& outIDs,
                                                 std::vector<int>& outClassIDs)
{
    TableLock lock(*this);
    const size_t first = outIDs.size();
    GetAllFileIDs(path, outIDs);
    // The file may be null, but then GetAllFileIDs appended nothing and the loop does not run.
    // Otherwise the lock held since the start guarantees the same open file.
    SerializedAssetFile* file = GetStream(InsertPathName(path, true));
    for (size_t i = first; i < outIDs.size(); ++i)
        outClassIDs.push_back(file->GetClassID(outIDs[i]));
}

void PersistentManager::ReserveLowInstanceIDs()
{
    {
        // The lock covers just the remapper change and is released before the runtime ids are
        // reserved.
        TableLock lock(*this);
        m_Remapper.SetHighestInstanceIDAtLeast(10000);
    }
    ReserveRuntimeInstanceIDs();
}

InstanceID PersistentManager::GetHighestInstanceID()
{
    TableLock lock(*this);
    return m_Remapper.GetHighestInstanceID();
}

void PersistentManager::ForgetObject(InstanceID id, PersistentForgetMode mode)
{
    Object* loaded = FindLoadedObject(id);
    // A loaded object that is not persistent has no file entry to forget, so its id is left alone.
    if (loaded != nullptr && !loaded->IsPersistent())
        return;
    TableLock lock(*this);
    SerializedObjectIdentifier identifier;
    // The file identifier has to be looked up before RemoveInstanceID below drops the mapping. The
    // entry added to the destroyed list hides the object from later lookups and keeps
    // UnloadUnusedStreams from closing the file.
    if (mode == kForgetWithStreamEntry && m_Remapper.InstanceIDToIdentifier(id, identifier))
    {
        StreamRecord& stream = m_Streams[identifier.fileIndex];
        if (stream.destroyed == nullptr)
            stream.destroyed = OLVEX_NEW(std::vector<int64_t>, kMemSerialization)();
        stream.destroyed->push_back(identifier.localIdentifier);
    }
    m_Remapper.RemoveInstanceID(id);
    if (loaded != nullptr)
        loaded->SetIsPersistent(false);
}

// --- Load ordering -----------------------------------------------------------------------------

void SortInstanceIDsForLoading(dynamic_array<InstanceID>& ids, bool scriptsOnly)
{
    struct Entry
    {
        InstanceID id;
        SerializedObjectIdentifier identifier;
        int scriptMark;
    };
    PersistentManager& pm = GetPersistentManager();
    std::vector<Entry> entries;
    entries.reserve(ids.size());
    for (InstanceID id : ids)
    {
        // This may open the file that holds the object. An id that no file can supply gets -1; it
        // is dropped with scriptsOnly and otherwise stays in the list for the load to deal with.
        const int classID = pm.GetSerializedClassID(id);
        if (scriptsOnly && classID != kClassID_ScriptAsset)
            continue;
        Entry entry{id, {}, classID == kClassID_ScriptAsset ? -1 : 0};
        pm.InstanceIDToSerializedObjectIdentifier(id, entry.identifier);
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b)
              {
                  // The mark outranks the file position: a script in file 5 is placed before
                  // another object in file 1. Within the same mark, the identifier order decides.
                  if (a.scriptMark != b.scriptMark)
                      return a.scriptMark < b.scriptMark;
                  return a.identifier < b.identifier;
              });
    ids.clear();
    for (const Entry& entry : entries)
        ids.push_back(entry.id);
}

void SortInstanceIDsForLoading(const std::vector<std::string>& bundleNames, bool scriptsOnly,
                               dynamic_array<InstanceID>& ids)
{
    if (!bundleNames.empty())
    {
        // Each id is visited once, with the bundle names it is looked up in; a range's ids are
        // looked up in the dependencies of the bundle that gave the range. The walk keeps its own
        // stack: bundles decide how deep their dependencies go.
        struct Pending
        {
            InstanceID id;
            const std::vector<std::string>* names;
        };
        const AssetBundleManager& bundles = GetAssetBundleManager();
        std::set<InstanceID> visited;
        std::vector<Pending> pending;
        // Pushed in reverse so the stack pops the ids in their given order. The order matters
        // despite the final sort, because the first visit to an id decides which bundle names it
        // is looked up in.
        for (size_t i = ids.size(); i-- > 0;)
            pending.push_back({ids[i], &bundleNames});
        ids.clear();
        while (!pending.empty())
        {
            // Copied, not referenced, because the pushes below may reallocate the stack. Its names
            // pointer refers to bundleNames or to a bundle record's dependencies, so those records
            // must stay in place during the walk.
            const Pending next = pending.back();
            pending.pop_back();
            // An id reached again is dropped even if it arrives with different names. This ends
            // the walk when preload lists refer to each other.
            if (!visited.insert(next.id).second)
                continue;
            ids.push_back(next.id);
            for (const std::string& name : *next.names)
            {
                const AssetBundleManager::Entry* entry = bundles.FindBundle(name.c_str());
                const AssetBundleRecord* bundle = entry != nullptr ? entry->bundle : nullptr;
                if (bundle == nullptr)
                    continue;
                auto held = std::find_if(bundle->container.begin(), bundle->container.end(),
                                         [&](const AssetBundleRecord::ContainerEntry& c) { return c.asset == next.id; });
                if (held == bundle->container.end())
                    continue;
                // A range outside the preload list is cut to what the list holds.
                const size_t begin = std::min<size_t>(size_t(std::max(held->preloadIndex, 0)), bundle->preloadTable.size());
                // With preloadIndex 3, preloadSize 5 and a table of 6, the range is 3 up to but
                // not including 6. Negative values count as 0, and an index past the table gives
                // an empty range.
                const size_t end =
                    std::min<size_t>(begin + size_t(std::max(held->preloadSize, 0)), bundle->preloadTable.size());
                for (size_t k = end; k-- > begin;)
                    pending.push_back({bundle->preloadTable[k], &bundle->dependencies});
                // The first named bundle whose container holds the id supplies the range; later
                // names are not searched for it.
                break;
            }
        }
    }
    // With no bundle names the ids arrive here unexpanded, and duplicates among them are kept.
    SortInstanceIDsForLoading(ids, scriptsOnly);
}
