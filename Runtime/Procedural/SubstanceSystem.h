#pragma once
// SubstanceSystem: the process-wide service that runs procedural-material work on one worker
// thread. The main thread queues linking and generation as commands; the worker links packages,
// renders through the kit and hands requests, output images and errors back as commands the main
// thread executes in Update, which also uploads the images into their textures (at most 40
// materials a frame), animates time-driven materials and places the fence loading waits for.
//
// Owns: the kit context, both command queues and the result queue, the pending link list, the
// outputs of the run in progress and the results waiting for integration.
// Threads: Update, the Queue* calls, TrackAnimated, IntegrateRequest and ReleaseKitHandle on the
// main thread; SetMemoryBudget, ActivateHandle, LinkPending, RunGeneration and ReadInputTexture
// (which waits for the main thread's next update to read the texture) on the worker;
// HasPendingWork and QueueError on either. The main thread never blocks on the worker: it takes
// the result lock with a single try per frame.
// Failures: kit errors of a run travel as command 2 and are logged on the main thread as
// "%s Material(%s) Error Code (%u)"; a run that produced nothing settles the material's pending
// generation (command 14).

#include "Runtime/Procedural/SubstanceTypes.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Threads/Threads.h"

#include <atomic>
#include <map>
#include <set>
#include <vector>

class ImageBuffer;
class ProceduralMaterial;

enum SubstanceCommandKind : int32_t
{
    kCmdRegisterMaterialData = 0,
    kCmdReleaseBudget = 1,
    kCmdReportError = 2,
    kCmdLinkPending = 3,
    kCmdEnableComputation = 5,
    kCmdGenerate = 6,
    kCmdReleaseAfterGeneration = 7,
    kCmdAddToLinkList = 8,
    kCmdIntegrateAndGenerate = 9,
    kCmdReleaseKitHandle = 10,
    kCmdIntegrate = 11,
    kCmdOutputReady = 12,
    kCmdAwaitFence = 13,
    kCmdGenerationSkipped = 14,
};

// One command; which fields count depends on the kind.
struct SubstanceCommand
{
    int32_t kind = 0;
    InstanceID materialID = 0;
    InstanceID textureID = 0;
    uint32_t code = 0;                     // error code (2), fence (13)
    SubstanceRequest* request = nullptr;   // 1, 6, 8, 9, 11
    void* pointer = nullptr;               // linked data (0), kit handle (10)
    char* message = nullptr;               // 2, label "Substance"
    SubstanceOutputImage image;            // 12
};

// Texture instance id -> the image a run or the cache produced for it.
typedef std::map<InstanceID, SubstanceOutputImage> SubstanceOutputMap;

// Fills the resources record: the processor bytes for processorCount and the usage mode, and the
// budget of a level (see SetMemoryBudget).
void FillSubstanceResources(SubstanceKit::Resources& resources, int processorCount, int mode, uint64_t budget);
// The budget of a level: 0 -> 64 MiB, 1 -> 128 MiB, 2 -> 256 MiB, 3 -> 0, others 1 byte.
uint64_t SubstanceBudgetForLevel(int level);

// Allocation for output pixels under "Substance": null on failure, after an error.
void* SubstanceOnMalloc(size_t size, size_t alignment);

class SubstanceSystem
{
public:
    SubstanceSystem();
    ~SubstanceSystem();

    void Update(bool skipAnimation);
    bool HasPendingWork() const;
    void WaitForPendingWork();

    void QueueGeneration(ProceduralMaterial& material, bool releaseAfter);
    void QueueLink(ProceduralMaterial& material);
    void TrackAnimated(ProceduralMaterial& material);
    // The material leaves the per-handle registry.
    void ForgetMaterial(ProceduralMaterial& material);

    // Worker.
    void SetMemoryBudget(SubstanceLinkedHandle* handle, bool active);
    void ActivateHandle(SubstanceLinkedHandle* handle);
    void ForgetHandle(SubstanceLinkedHandle* handle);
    void LinkPending();
    void RunGeneration(SubstanceRequest* request);

    // Worker: has the main thread read an input's texture into its CPU copy (RGBA32, the
    // texture's size, rows from the top; opaque red when the texture cannot be read) and waits.
    void ReadInputTexture(InstanceID materialID, SubstanceInputImage& image);

    // Either thread.
    void ReleaseKitHandle(SubstanceKit::Handle* kitHandle);
    void QueueError(const char* message, InstanceID materialID, uint32_t code);
    void PushResult(const SubstanceCommand& command, bool lock);
    ProceduralMaterial* IntegrateRequest(SubstanceRequest* request);

    SubstanceKit::Context* KitContext() const { return m_KitContext; }
    // The outputs a run renders: linked identifier -> description (worker).
    std::map<uint32_t, SubstanceOutputDesc>& UidMap() { return m_UidMap; }
    SubstanceOutputMap& CurrentOutputs() { return m_CurrentOutputs; }
    SubstanceRequest* CurrentRequest() const { return m_CurrentRequest; }

    void SetProcessorUsage(int mode) { m_ProcessorUsage = mode; }
    int ProcessorUsage() const { return m_ProcessorUsage; }
    // Materials whose results wait for integration (tests).
    size_t MaterialsWithResults() const { return m_Results.size(); }
    int OutstandingFences() const { return m_OutstandingFences.load(); }

    // Threaded loads under way: each load adds one on the loading thread and takes it back once
    // the main thread has integrated its objects.
    void AddPendingLoad() { m_PendingLoads.fetch_add(1); }
    void LoadIntegrated()
    {
        int32_t count = m_PendingLoads.load();
        while (count > 0 && !m_PendingLoads.compare_exchange_weak(count, count - 1))
        {
        }
    }
    int32_t PendingLoads() const { return m_PendingLoads.load(); }

private:
    static void* WorkerMain(void* system);
    static void OnOutput(SubstanceKit::Handle* handle, unsigned outputIdentifier, const SubstanceKit::OutputImage& image);
    void PushFront(const SubstanceCommand& command);
    void ExecuteQueue(dynamic_array<SubstanceCommand>& queue);
    void Execute(SubstanceCommand& command);
    void LockResults();
    void UnlockResults();
    void IntegrateResults();
    void ServeInputTextureRead();
    bool FrontHolds(int kind, InstanceID materialID, const void* handle) const;

    SubstanceKit::Context* m_KitContext = nullptr;
    std::map<uint32_t, SubstanceOutputDesc> m_UidMap;
    Semaphore m_WorkerSemaphore;
    Semaphore m_ReplySemaphore;
    std::atomic<int32_t> m_PendingCommands{0};
    std::atomic<int32_t> m_WorkerBusy{0};
    dynamic_array<SubstanceCommand> m_Front{kMemSubstance};
    dynamic_array<SubstanceCommand> m_Back{kMemSubstance};
    dynamic_array<SubstanceCommand> m_ResultQueue{kMemSubstance};
    std::atomic<int32_t> m_ResultLock{0};
    std::atomic<int32_t> m_Waiter{0};
    std::atomic<int32_t> m_LinkRequests{0};
    std::vector<SubstanceRequest*> m_PendingLinks;
    SubstanceRequest* m_CurrentRequest = nullptr;
    SubstanceOutputMap m_CurrentOutputs;
    std::map<InstanceID, std::vector<std::pair<InstanceID, SubstanceOutputImage>>> m_Results;
    std::atomic<int32_t> m_OutstandingOutputs{0};
    std::atomic<int32_t> m_OutstandingFences{0};
    std::atomic<int32_t> m_PendingLoads{0};
    std::atomic<int32_t> m_ComputationEnabled{0};
    std::vector<InstanceID> m_Animated;
    std::atomic<SubstanceLinkedHandle*> m_ActiveHandle{nullptr};
    int m_ProcessorUsage = 2;
    bool m_Waiting = false;
    std::map<const void*, std::set<InstanceID>> m_HandleRegistry;
    std::atomic<int32_t> m_Quit{0};
    // The input-texture read the worker waits for (set before the flag goes to 1).
    InstanceID m_ReadMaterial = 0;
    InstanceID m_ReadTexture = 0;
    ImageBuffer* m_ReadTarget = nullptr;
    std::atomic<int32_t> m_ReadRequest{0};
    std::atomic<int32_t> m_ReadDone{0};
    Thread m_Worker;
};

// The singleton, or null when procedural materials were never set up.
SubstanceSystem* SubstanceSystemInstance();
void CreateSubstanceSystem();
void DestroySubstanceSystem();

// Links the queued requests into one handle (worker; SubstanceLinking.cpp).
void PackSubstances(std::vector<SubstanceRequest*>& list);
