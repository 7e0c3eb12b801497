#pragma once
// Load operations: the operations the preload manager runs to read assets and scenes on the
// loading thread and wake them up on the main thread, the id queue through which the loading
// thread hands freshly read objects over, and the class tests that decide which objects wake up
// early.
//
// Owns: each operation owns its id list, id queue blocks, preload list and awake queue; the
// scene record belongs to the scene manager.
// Threads: Perform runs on the loading thread; everything else on the main thread, possibly
// while the same operation's Perform still runs. AwakeInstanceIDQueue has one producer (the
// loading thread: Push) and one consumer (the main thread: Pop, IntegrateWithinBudget,
// FreeBlocks); counters are atomic and nothing else is shared.
// Failures: a scene file that cannot be opened or is too new is reported and the load fails:
// nothing is activated, the scenes loaded before stay and the scene's record is discarded; an id whose object is no longer a completely read entry of the loading table is
// popped and dropped.

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/PreloadManager.h"

#include <cstdint>
#include <string>
#include <vector>

struct SceneRecord;

// What the id queue's consumer needs of the persistent manager.
class ThreadedObjectIntegrator
{
public:
    virtual ~ThreadedObjectIntegrator() = default;
    // Takes the loading lock without blocking; false while the loading thread holds it.
    virtual bool TryLockLoading() = 0;
    // Called with the loading lock held; releases it. Registers and awakens the object when it
    // was read completely, else does nothing more.
    virtual void IntegrateThreadedObject(InstanceID id) = 0;
};

// A single-producer single-consumer queue of instance ids in linked blocks; each new block is as
// large as the whole queue so far (4096, 4096, 8192, 16384, ... bytes).
class AwakeInstanceIDQueue
{
public:
    static constexpr int32_t kFirstBlockSize = 4096;

    explicit AwakeInstanceIDQueue(MemoryLabel label);
    ~AwakeInstanceIDQueue();
    AwakeInstanceIDQueue(const AwakeInstanceIDQueue&) = delete;
    AwakeInstanceIDQueue& operator=(const AwakeInstanceIDQueue&) = delete;

    // Producer.
    void Push(InstanceID id);
    // Consumer: false when nothing is readable.
    bool Pop(InstanceID& id);
    // Consumer: integrates queued ids until the budget (whole milliseconds, checked before every
    // id) runs out, nothing is readable, or the loading lock is busy. True when the queue is
    // empty afterwards.
    bool IntegrateWithinBudget(int timeBudgetMs, ThreadedObjectIntegrator& integrator);
    // Consumer, once the producer is done: frees every block; the queue then holds none and
    // takes no more ids.
    void FreeBlocks();

    int32_t Capacity() const { return __atomic_load_n(&m_Capacity, __ATOMIC_SEQ_CST); }
    int32_t ByteCount() const { return __atomic_load_n(&m_Count, __ATOMIC_SEQ_CST); }
    int BlockCount() const;

private:
    struct Block
    {
        uint8_t* data;
        bool ownsData;
        MemoryLabel label;
        uint32_t size;
        uint32_t readPosition;
        uint32_t writePosition;
        Block* next;
    };

    Block* NewBlock(uint32_t size);
    void DeleteBlock(Block* block);
    uint32_t Readable(const Block* block) const;
    // Moves past a drained read block once the producer linked the next one.
    void AdvanceDrainedReadBlock();

    int32_t m_MaximumBytes = -1;
    int32_t m_FirstBlockSize = kFirstBlockSize;
    MemoryLabel m_Label;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    Block* m_ReadBlock = nullptr;
    Block* m_WriteBlock = nullptr;
};

// Textures, meshes and class 74 wake up as soon as they are read.
bool IsEarlyIntegratedClass(int classID);
// Those, materials and sprites wake up through the id queue rather than the scene's awake queue.
bool IsIncrementallyIntegratedClass(int classID);
// Per-object callback of threaded loads: queues early-integrated objects for the main thread.
void QueueObjectForIntegration(Object* object, AwakeInstanceIDQueue* queue);

// The asset stored with a scene's shared assets that lists what the scene reads first.
class PreloadData : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_PreloadData;
    PreloadData(int memoryLabel, ObjectCreationMode mode)
        : NamedObject(memoryLabel, mode), m_Assets(kMemDynamicArray)
    {
    }
    int ClassIDOfInstance() const override { return kClassID; }
    bool IsIgnoredByUnusedAssetCollector() const override { return true; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets", 0);
        transfer.Transfer(m_Dependencies, "m_Dependencies", 0);
    }
    OLVEX_DECLARE_SERIALIZE

    dynamic_array<PPtr<Object>> m_Assets;
    // Names of asset bundles that hold further preload entries.
    std::vector<std::string> m_Dependencies;
};

// Publishes the factories of this file's classes and of the asset bundle; start-up calls it
// before the class registration list runs.
void PublishLoadingClasses();

// Reads a list of objects on the loading thread and wakes up its textures and meshes a few at a
// time while the rest is still read.
class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();
    void Perform() override;
    bool IntegrateTimeSliced(int timeBudgetMs) override;
    void IntegrateMainThread() override;

    dynamic_array<InstanceID>& GetInstanceIDList() { return m_InstanceIDs; }
    AwakeInstanceIDQueue& GetIDQueue() { return m_IDQueue; }

protected:
    // Hands every object still waiting in the persistent manager's loading table to the id queue.
    void CopyLoadingIDsToQueue();

    dynamic_array<InstanceID> m_InstanceIDs;
    AwakeInstanceIDQueue m_IDQueue;
};

// Loads one scene file with its shared assets; its main-thread part activates the scene.
class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(SceneRecord* record, const std::string& scenePath, int loadMode, bool mustCompleteNextFrame);

    void Perform() override;
    bool IntegrateTimeSliced(int timeBudgetMs) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() const override { return m_MustCompleteNextFrame; }
    bool GetAllowSceneActivation() const override { return __atomic_load_n(&m_AllowSceneActivation, __ATOMIC_SEQ_CST); }
    void SetAllowSceneActivation(bool allow) override { __atomic_store_n(&m_AllowSceneActivation, allow, __ATOMIC_SEQ_CST); }

    // Null once a failed load has discarded its record.
    SceneRecord* GetSceneRecord() const { return m_Record; }
    // The scene file could not be read: nothing was activated and the scenes loaded before stay.
    bool HasFailed() const { return m_LoadFailed; }
    int GetLoadMode() const { return m_LoadMode; }
    const dynamic_array<InstanceID>& GetPreloadList() const { return m_PreloadList; }
    AwakeAfterLoadQueue& GetAwakeQueue() { return m_AwakeQueue; }

    // Activation bodies (main thread).
    void ActivateSingle();
    void ActivateAdditive();
    void ActivateFirstScene();
    void AwakeSceneObjects();
    void InstallAndAwakeScene();

private:
    void ReadPreloadData();
    void UnloadLoadedStreams();
    void ReleaseLoadData();

    SceneRecord* m_Record;
    std::string m_ScenePath;
    dynamic_array<InstanceID> m_PreloadList;
    AwakeAfterLoadQueue m_AwakeQueue;
    int m_LoadMode;
    bool m_AllowSceneActivation = true;
    bool m_ReadySeen = false;
    bool m_MustCompleteNextFrame;
    bool m_LoadFailed = false;
};

// Closes unused serialized files on the loading thread, then collects unused assets on the main
// thread; the loading thread waits for that before the next operation.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    // Queues a new operation; the caller holds the returned reference.
    static UnloadUnusedAssetsOperation* Create(bool scanScripts);

    void Perform() override;
    void IntegrateMainThread() override;
    bool AllowsLoadingAhead() const override { return false; }

private:
    explicit UnloadUnusedAssetsOperation(bool scanScripts) : m_ScanScripts(scanScripts) {}
    bool m_ScanScripts;
};
