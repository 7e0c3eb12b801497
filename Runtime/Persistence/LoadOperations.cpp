/*
 * Loads assets and scenes through the persistent manager and hands the loaded objects over in
 * small steps. Perform does the loading and fills an AwakeInstanceIDQueue with instance ids;
 * IntegrateTimeSliced then integrates them within a time budget until it answers true, and
 * IntegrateMainThread or ReleaseLoadData frees the queue. That queue is a chain of ring blocks for
 * one producer and one consumer, shared without a mutex: each side moves its own position with
 * release and reads the other's with acquire. A further operation unloads unused streams and
 * assets in the same two steps.
 */
#include "Runtime/Persistence/LoadOperations.h"

#include "Runtime/Persistence/AssetBundle.h"

#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Runtime/Persistence/UnusedAssets.h"
#include "Services/Logging/Logging.h"
#include "Services/Platform/Platform.h"

#include <vector>

#include <algorithm>

namespace
{
// No classes with these ids are registered here; kept so the tests match the file format's classes.
constexpr int kClassID_EarlyIntegrated74 = 74;
constexpr int kClassID_ExemptLevelManager196 = 196;

uint32_t LoadAcquire(const uint32_t& value)
{
    return __atomic_load_n(&value, __ATOMIC_ACQUIRE);
}

// Largest power of two not above value (value > 0).
uint32_t FloorPowerOfTwo(uint32_t value)
{
    // Halving value instead of doubling result keeps the test from overflowing. 511 gives 256,
    // because 511 / 2 is 255 and the loop stops there.
    uint32_t result = 1;
    while (result <= value / 2)
        result *= 2;
    return result;
}
} // namespace

AwakeInstanceIDQueue::AwakeInstanceIDQueue(MemoryLabel label) : m_Label(label)
{
    m_ReadBlock = m_WriteBlock = NewBlock(static_cast<uint32_t>(m_FirstBlockSize));
    m_Capacity = m_FirstBlockSize;
}

AwakeInstanceIDQueue::~AwakeInstanceIDQueue()
{
    FreeBlocks();
}

// size must be a power of two, because positions become offsets through a mask of size - 1. The
// positions themselves run on unreduced, so their difference is the bytes held: write 260 and read
// 8 in a block of 256 mean 252 bytes, with the next id going to offset 4.
AwakeInstanceIDQueue::Block* AwakeInstanceIDQueue::NewBlock(uint32_t size)
{
    Block* block = OLVEX_NEW(Block, m_Label)();
    block->data = static_cast<uint8_t*>(LabelAlloc(size, m_Label, 0, 16, __FILE__, __LINE__));
    block->ownsData = true;
    block->label = m_Label;
    block->size = size;
    block->readPosition = 0;
    block->writePosition = 0;
    block->next = nullptr;
    return block;
}

void AwakeInstanceIDQueue::DeleteBlock(Block* block)
{
    if (block->ownsData)
        LabelFree(block->data, block->label);
    OLVEX_DELETE(block, m_Label);
}

// Neither Push nor Pop may run meanwhile, as both block pointers are changed by plain stores.
// Afterwards Push ignores ids and Pop answers false; a second call finds no block and does nothing
// more to the chain.
void AwakeInstanceIDQueue::FreeBlocks()
{
    Block* block = m_ReadBlock;
    while (block != nullptr)
    {
        Block* next = __atomic_load_n(&block->next, __ATOMIC_ACQUIRE);
        DeleteBlock(block);
        block = next;
    }
    m_ReadBlock = m_WriteBlock = nullptr;
    __atomic_store_n(&m_Capacity, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_Count, 0, __ATOMIC_SEQ_CST);
}

// Belongs on the consumer's side, which deletes drained blocks and could otherwise free one during
// this walk.
int AwakeInstanceIDQueue::BlockCount() const
{
    int count = 0;
    for (const Block* block = m_ReadBlock; block != nullptr; block = __atomic_load_n(&block->next, __ATOMIC_ACQUIRE))
        ++count;
    return count;
}

void AwakeInstanceIDQueue::Push(InstanceID id)
{
    Block* block = m_WriteBlock;
    if (block == nullptr)
        return;
    const uint32_t count = static_cast<uint32_t>(__atomic_load_n(&m_Count, __ATOMIC_SEQ_CST));
    const uint32_t n = std::min(static_cast<uint32_t>(m_MaximumBytes) - count, 4u);
    const uint32_t write = block->writePosition;
    const uint32_t read = LoadAcquire(block->readPosition);
    // An id must fit both before the block's end and into its empty bytes. With size 64, write 72
    // and read 12, 56 bytes lie before the end but 4 are empty, so one more id fits.
    const uint32_t free = std::min(block->size - (write & (block->size - 1)), block->size - (write - read));
    if (std::min(free, n) == 4)
    {
        *reinterpret_cast<InstanceID*>(block->data + (write & (block->size - 1))) = id;
        // The id is stored before the position moves, and the release makes it visible to a
        // consumer that sees the new position.
        __atomic_add_fetch(&block->writePosition, 4u, __ATOMIC_RELEASE);
        __atomic_add_fetch(&m_Count, 4, __ATOMIC_SEQ_CST);
    }
    const bool full = block->writePosition - LoadAcquire(block->readPosition) == block->size;
    if (full && __atomic_load_n(&m_Count, __ATOMIC_SEQ_CST) != m_MaximumBytes)
    {
        const uint32_t capacity = static_cast<uint32_t>(Capacity());
        // The largest power of two below twice the capacity: 256 gets another block of 256, then
        // 512 gets one of 512, so the total doubles while no block is released.
        Block* next = NewBlock(FloorPowerOfTwo(2 * capacity - 1));
        // Linking is the producer's last access to the old block: from here on the consumer may
        // find it drained and delete it. The release also publishes the fields NewBlock filled in.
        __atomic_store_n(&block->next, next, __ATOMIC_RELEASE);
        m_WriteBlock = next;
        __atomic_add_fetch(&m_Capacity, static_cast<int32_t>(next->size), __ATOMIC_SEQ_CST);
    }
}

uint32_t AwakeInstanceIDQueue::Readable(const Block* block) const
{
    const uint32_t read = block->readPosition;
    return std::min(block->size - (read & (block->size - 1)), LoadAcquire(block->writePosition) - read);
}

void AwakeInstanceIDQueue::AdvanceDrainedReadBlock()
{
    // The producer may link the next block only after the consumer took the last id of a full
    // block; without this step the reader would stay on the drained block for good.
    Block* block = m_ReadBlock;
    // next is read before the write position. Once next is set the producer writes no more to this
    // block, so equal positions mean it is drained for good; in the opposite order, ids pushed
    // between the two reads could be deleted with it.
    Block* next = __atomic_load_n(&block->next, __ATOMIC_ACQUIRE);
    if (next == nullptr || block->readPosition != LoadAcquire(block->writePosition))
        return;
    __atomic_sub_fetch(&m_Capacity, static_cast<int32_t>(block->size), __ATOMIC_SEQ_CST);
    m_ReadBlock = next;
    DeleteBlock(block);
}

bool AwakeInstanceIDQueue::Pop(InstanceID& id)
{
    if (m_ReadBlock == nullptr)
        return false;
    if (Readable(m_ReadBlock) < 4)
        AdvanceDrainedReadBlock();
    Block* block = m_ReadBlock;
    if (Readable(block) < 4)
        return false;
    id = *reinterpret_cast<const InstanceID*>(block->data + (block->readPosition & (block->size - 1)));
    // Moves only after the id is copied out, since from then on the producer may reuse those four
    // bytes.
    __atomic_add_fetch(&block->readPosition, 4u, __ATOMIC_RELEASE);
    __atomic_sub_fetch(&m_Count, 4, __ATOMIC_SEQ_CST);
    AdvanceDrainedReadBlock();
    return true;
}

bool AwakeInstanceIDQueue::IntegrateWithinBudget(int timeBudgetMs, ThreadedObjectIntegrator& integrator)
{
    if (ByteCount() == 0)
        return true;
    const uint64_t start = PlatformAbsoluteTicks();
    for (;;)
    {
        // Tested before each id, so a slice can overrun by the object in hand, and a budget of 0
        // integrates nothing.
        if (static_cast<int>(MillisecondsSince(start)) >= timeBudgetMs)
            break;
        if (m_ReadBlock == nullptr)
            break;
        if (Readable(m_ReadBlock) < 4)
            AdvanceDrainedReadBlock();
        if (Readable(m_ReadBlock) < 4)
            break;
        // Locked before the id is popped, so on a refusal the id stays queued for the next call.
        if (!integrator.TryLockLoading())
            return false;
        InstanceID id = 0;
        // The result needs no test: four bytes were just seen readable, and nobody but this
        // consumer takes them away.
        Pop(id);
        integrator.IntegrateThreadedObject(id);
    }
    return ByteCount() == 0;
}

// ---------------------------------------------------------------------------------------------

bool IsEarlyIntegratedClass(int classID)
{
    return IsDerivedFromClassID(classID, kClassID_EarlyIntegrated74) ||
           IsDerivedFromClassID(classID, kClassID_Texture) || IsDerivedFromClassID(classID, kClassID_Mesh);
}

bool IsIncrementallyIntegratedClass(int classID)
{
    // Material and Sprite count here but are not pushed by QueueObjectForIntegration, which asks
    // IsEarlyIntegratedClass. A scene load uses this wider test to keep them out of the objects
    // woken together.
    return IsDerivedFromClassID(classID, kClassID_Material) || IsDerivedFromClassID(classID, kClassID_Sprite) ||
           IsEarlyIntegratedClass(classID);
}

void QueueObjectForIntegration(Object* object, AwakeInstanceIDQueue* queue)
{
    if (IsEarlyIntegratedClass(object->GetClassID()))
        queue->Push(object->GetInstanceID());
}

// ---------------------------------------------------------------------------------------------

OLVEX_IMPLEMENT_SERIALIZE(PreloadData)

void PublishLoadingClasses()
{
    PublishClassCallbacks(kClassID_PreloadData, &ProduceObject<PreloadData>, sizeof(PreloadData), nullptr, nullptr,
                          nullptr);
    PublishAssetBundleClass();
}

namespace
{
void QueueLoadedObject(Object* object, void* queue)
{
    QueueObjectForIntegration(object, static_cast<AwakeInstanceIDQueue*>(queue));
}

void AddProceduralPendingLoad()
{
    if (LoadingServiceHooks& hooks = GetLoadingServiceHooks(); hooks.proceduralAddPendingLoad != nullptr)
        hooks.proceduralAddPendingLoad();
}
} // namespace

LoadOperation::LoadOperation() : m_InstanceIDs(kMemThread), m_IDQueue(kMemSerialization) {}

void LoadOperation::CopyLoadingIDsToQueue()
{
    GetPersistentManager().CopyLoadingIDsToQueue(m_IDQueue);
}

void LoadOperation::Perform()
{
    AddProceduralPendingLoad();
    LoadProgress progress;
    progress.output = ProgressOutput();
    progress.scale = 0.9f;
    progress.total = static_cast<float>(m_InstanceIDs.size());
    progress.callbacks.emplace_back(&QueueLoadedObject, &m_IDQueue);
    GetPersistentManager().LoadObjectsThreaded(m_InstanceIDs.data(), static_cast<int>(m_InstanceIDs.size()),
                                               &progress);
    CopyLoadingIDsToQueue();
    m_InstanceIDs = dynamic_array<InstanceID>(kMemThread);
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int timeBudgetMs)
{
    if (!m_IDQueue.IntegrateWithinBudget(timeBudgetMs, GetPersistentManagerIntegrator()))
        return false;
    // An empty queue is not enough: while the procedural system is still processing, the answer
    // stays false and the caller has to ask again.
    return !IsProceduralSystemProcessing();
}

void LoadOperation::IntegrateMainThread()
{
    ProcessPendingTextureUploads();
    m_IDQueue.FreeBlocks();
    if (LoadingServiceHooks& hooks = GetLoadingServiceHooks(); hooks.proceduralLoadIntegrated != nullptr)
        hooks.proceduralLoadIntegrated();
}

// ---------------------------------------------------------------------------------------------

LoadSceneOperation::LoadSceneOperation(SceneRecord* record, const std::string& scenePath, int loadMode,
                                       bool mustCompleteNextFrame)
    : m_Record(record), m_ScenePath(scenePath), m_PreloadList(kMemDynamicArray), m_AwakeQueue(kMemSerialization),
      m_LoadMode(loadMode), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

bool LoadSceneOperation::IntegrateTimeSliced(int timeBudgetMs)
{
    if (!LoadOperation::IntegrateTimeSliced(timeBudgetMs))
        return false;
    if (m_ReadySeen)
        return true;
    if (GetStatus() != kPerformed)
        return true;
    // Activation waits one more call after the scene was first found loaded and drained.
    m_ReadySeen = true;
    return false;
}

void LoadSceneOperation::ReadPreloadData()
{
    const std::string& sharedAssetsPath = m_Record->sharedAssetsPath;
    if (sharedAssetsPath.empty())
        return;
    PersistentManager& pm = GetPersistentManager();
    // The preload object is looked for at file id 1 of the shared assets. When it is missing or of
    // another class, the list stays empty and the scene load goes on.
    const InstanceID id = pm.GetInstanceIDFromPathAndFileID(sharedAssetsPath, 1);
    LockInstanceIDToObjectMap();
    Object* object = FindLoadedObject(id);
    UnlockInstanceIDToObjectMap();
    if (object == nullptr)
        object = pm.LoadFromDisk(id);
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), kClassID_PreloadData))
        return;
    const PreloadData& data = static_cast<const PreloadData&>(*object);
    for (const PPtr<Object>& asset : data.m_Assets)
        m_PreloadList.push_back(asset.GetInstanceID());
    SortInstanceIDsForLoading(data.m_Dependencies, false, m_PreloadList);
}

void LoadSceneOperation::Perform()
{
    AddProceduralPendingLoad();
    PersistentManager& pm = GetPersistentManager();
    ReadPreloadData();

    std::vector<int64_t> localIdentifiers;
    std::vector<int> scenePositions; // of objects woken with the scene rather than one by one
    pm.Lock();
    {
        std::vector<int64_t> fileIDs;
        std::vector<int> classIDs;
        pm.GetAllFileIDsAndClassIDs(m_ScenePath, fileIDs, classIDs);
        for (size_t i = 0; i < fileIDs.size(); ++i)
        {
            const int classID = classIDs[i];
            if (IsDerivedFromClassID(classID, kClassID_GlobalGameManager))
                continue;
            // An additive load leaves out the level managers in the scene's file, apart from the
            // two classes compared by exact id; a class derived from one of those is not exempt.
            if (m_LoadMode == kSceneLoadAdditive && IsDerivedFromClassID(classID, kClassID_LevelGameManager) &&
                classID != kClassID_LightmapSettings && classID != kClassID_ExemptLevelManager196)
                continue;
            // Records the index the object is about to take, as its instance id is known only
            // after the load. For A, a texture and B, localIdentifiers holds three entries and
            // scenePositions 0 and 2, so sceneObjects later takes instanceIDs[0] and
            // instanceIDs[2].
            if (!IsIncrementallyIntegratedClass(classID))
                scenePositions.push_back(static_cast<int>(localIdentifiers.size()));
            localIdentifiers.push_back(fileIDs[i]);
        }
    }
    pm.Unlock();
    // Known only once the listing above has tried to open the file.
    const std::string error = pm.GetLoadErrorMessage(m_ScenePath);
    if (!error.empty())
        ReportLogEntry(error.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0);
    // A scene may have no shared assets, but one whose file is there and unreadable is damaged:
    // said here, not read as nothing. The request was refused when that was known then
    // (SceneManager::LoadSceneAsync); a file that broke since leaves the scene loading without it.
    if (!m_Record->sharedAssetsPath.empty())
    {
        const std::string sharedError = pm.GetLoadErrorMessage(m_Record->sharedAssetsPath);
        if (!sharedError.empty())
            ReportLogEntry(sharedError.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0);
    }

    LoadProgress progress;
    progress.output = ProgressOutput();
    progress.scale = 0.9f;
    progress.total = static_cast<float>(localIdentifiers.size() + m_PreloadList.size());
    progress.callbacks.emplace_back(&QueueLoadedObject, &m_IDQueue);
    pm.LoadObjectsThreaded(m_PreloadList.data(), static_cast<int>(m_PreloadList.size()), &progress);
    {
        std::vector<int64_t> noIdentifiers;
        std::vector<InstanceID> noIDs;
        pm.LoadFileCompletelyThreaded(m_Record->sharedAssetsPath, noIdentifiers, noIDs, -1, 0, &progress);
    }
    CopyLoadingIDsToQueue();

    std::vector<InstanceID> instanceIDs(localIdentifiers.size(), 0);
    // One hold of the lock spans the load, the extraction and the unloading of the streams, so no
    // other thread that takes this lock can come between them.
    pm.Lock();
    // The load stands first in the condition, so it runs even when the listing already gave an
    // error. A non-zero result or that earlier error marks the load as failed.
    m_LoadFailed = pm.LoadFileCompletelyThreaded(m_ScenePath, localIdentifiers, instanceIDs,
                                                 static_cast<int>(instanceIDs.size()), 1, &progress) ||
                   !error.empty();
    dynamic_array<InstanceID> sceneObjects(kMemTempAlloc);
    for (int position : scenePositions)
        sceneObjects.push_back(instanceIDs[position]);
    pm.ExtractAwakeQueue(sceneObjects.data(), static_cast<int>(sceneObjects.size()), m_AwakeQueue);
    CopyLoadingIDsToQueue();
    UnloadLoadedStreams();
    pm.Unlock();
    // Stops short of 1, which ReleaseLoadData sets once it has dropped the load data.
    SetProgress(0.9f);
}

// Perform calls this under the manager's lock, after its last load from either file. External
// streams are left alone, and a scene without shared assets has an empty path to skip.
void LoadSceneOperation::UnloadLoadedStreams()
{
    PersistentManager& pm = GetPersistentManager();
    for (const std::string* path : {&m_ScenePath, &m_Record->sharedAssetsPath})
        if (!path->empty() && !pm.IsExternalStream(*path))
            pm.UnloadStream(*path, true);
}

// Perform must have ended, because the queue's blocks are freed here without any guard against a
// Push.
void LoadSceneOperation::ReleaseLoadData()
{
    m_PreloadList = dynamic_array<InstanceID>(kMemDynamicArray);
    m_AwakeQueue.Clear();
    m_IDQueue.FreeBlocks();
    SetProgress(1.0f);
}

// ---------------------------------------------------------------------------------------------

UnloadUnusedAssetsOperation* UnloadUnusedAssetsOperation::Create(bool scanScripts)
{
    UnloadUnusedAssetsOperation* op = new UnloadUnusedAssetsOperation(scanScripts);
    GetPreloadManager()->AddToQueue(op);
    return op;
}

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadUnusedStreams();
}

// Progress reaches 1 here rather than in Perform, which deals only with streams; the unused assets
// themselves are unloaded in this second step.
void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    UnloadUnusedAssets(m_ScanScripts);
    SetProgress(1.0f);
}
