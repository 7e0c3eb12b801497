#pragma once
// Job scheduler: short pieces of engine work run on worker threads named "OlvexWorker".
//
// Contract
// - One scheduler per process: CreateJobScheduler at graphics start-up, DestroyJobScheduler
//   at shutdown. Everything else may be called from any thread while it exists.
// - Work is submitted as a job group (one or more jobs, an optional completion function, an
//   optional dependency on another group). Every submission returns a JobGroupHandle;
//   WaitForJobGroup returns once the group completed. A waiting thread never blocks on a
//   lock: it runs jobs of the group it waits for, or yields.
// - Handles stay valid forever: a completed group is recycled, and an old handle of a
//   recycled group reads as complete.
// - Submission kinds (the flags argument; the value 2 is ignored):
//     kJobKindQueued     0  the group goes to the ready queue; workers are woken;
//     kJobKindImmediate  1  its jobs go straight onto the job stack, ahead of queued groups;
//     kJobKindMainThread 4  single jobs only: run only by the main thread (RunOneMainThreadJob
//                           or its own wait); waiting for it elsewhere returns after that.
// - Jobs must not throw. Nothing is reported; allocation failure is the memory router's.
// - With no workers (one processor) every group runs on the thread that waits for it.

#include <atomic>
#include <cstdint>
#include <vector>

struct Job;
struct JobGroup;
struct JobBatch;
class Thread;
class Semaphore;
class LockFreeStack;
class LockFreeQueue;
struct LockFreeQueueNode;

typedef void JobFunc(void* userData);
typedef void JobForEachFunc(void* userData, unsigned index);

enum JobKind
{
    kJobKindQueued = 0,
    kJobKindImmediate = 1,
    kJobKindMainThread = 4,
};

struct JobGroupHandle
{
    JobGroup* group = nullptr; // null: empty
    uint64_t tag = 0;          // the tag the group carries once complete
    JobBatch* batch = nullptr; // held between JobBatch::Begin and JobBatch::Submit

    JobGroupHandle() = default;
    JobGroupHandle(JobGroup* g, uint64_t t) : group(g), tag(t) {}
    bool IsEmpty() const { return group == nullptr; }
};

class JobScheduler
{
public:
    JobScheduler(int workerCount, int affinityBase, const char* threadName);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    int WorkerCount() const { return m_WorkerCount; }

    // Building blocks of the submission functions below. AllocateGroup makes a group of
    // jobCount unlinked jobs (functions not yet set); SubmitGroup publishes it.
    JobGroup* AllocateGroup(int jobCount, JobGroup* dependency, uint64_t dependencyTag);
    JobGroupHandle SubmitGroup(JobGroup* group, int kind);
    void WaitForGroup(JobGroup* group, uint64_t tag);
    void WakeWorkers(int count);

    bool RunOneMainThreadJob();
    bool RunJobFromStack();
    bool TakeGroupFromQueue();

    // For the dispatcher: a queued chain of groups already carrying the queue's reference.
    void EnqueueReadyChain(LockFreeQueueNode* first, LockFreeQueueNode* last);

private:
    static void* WorkerLoop(void* scheduler);
    void Shutdown();
    int TakeJobs(JobGroup* group, Job* first, uint64_t tag, uint32_t decrement);
    bool RunJob(Job* job, uint64_t nextTag, uint32_t decrement);
    void WaitForDependency(JobGroup* group, uint64_t tag);
    void WaitForTaken(JobGroup* group, uint64_t tag);
    Job* StealJob(JobGroup* group, uint64_t tag);
    void DropQueueReference(JobGroup* group);
    void MoveOneQueuedGroupToStack();
    void SignalWake();
    void WaitForWake();
    // Watches the queues for a short while without writing shared memory; true when work or
    // the request to quit turned up.
    bool WatchForWork() const;

    LockFreeStack* m_JobStack = nullptr;
    LockFreeQueue* m_ReadyQueue = nullptr;
    LockFreeQueue* m_MainThreadQueue = nullptr;
    int m_WorkerCount = 0;
    Thread* m_Workers = nullptr;
    Semaphore* m_WakeSemaphore = nullptr;
    alignas(64) std::atomic<int> m_WakeCount{0}; // > 0: banked wake-ups; < 0: sleeping workers
    int m_WakeMaximum = 0;
    alignas(64) std::atomic<int> m_TakingCount{0}; // threads inside TakeGroupFromQueue
    std::atomic<int> m_Quit{0};
    bool m_ShutDown = false;
};

// Creates the free lists and the scheduler with min(processors - 1, 128) workers.
void CreateJobScheduler();
// The same with a given worker count (0 to 128), for devices that override it and tests.
void CreateJobSchedulerWithWorkers(int workerCount);
void DestroyJobScheduler();
JobScheduler* JobSchedulerInstance();
bool HasJobScheduler();

// Runs one group of the main-thread queue; the player loop calls it once per frame.
bool RunOneMainThreadJob();
// Runs one job from the job stack, or else takes one group from the ready queue.
bool HelpRunOneJob();

struct JobFuncWithData
{
    JobFunc* function;
    void* userData;
};

// Every submission first waits for and clears what the output handle still holds, then
// fills it with the new group. An empty dependency means none.
void SubmitJob(JobGroupHandle& out, JobFunc* function, void* userData, int flags = 0);
void SubmitJobAfter(JobGroupHandle& out, JobFunc* function, void* userData, const JobGroupHandle& dependency,
                    int flags = 0);
// count different jobs in one group, in array order; count 0 leaves the handle alone.
void SubmitJobBatch(JobGroupHandle& out, const JobFuncWithData* jobs, int count, const JobGroupHandle& dependency,
                    int flags = 0);
void SubmitJobBatch(JobGroupHandle& out, const JobFuncWithData* jobs, int count, int flags = 0);
// function(userData, i) for i in [0, count); then completion(userData) once, if given.
void SubmitParallelJob(JobGroupHandle& out, JobForEachFunc* function, void* userData, int count,
                       JobFunc* completion, int flags = 0);
void SubmitParallelJobAfter(JobGroupHandle& out, JobForEachFunc* function, void* userData, int count,
                            const JobGroupHandle& dependency, JobFunc* completion, int flags = 0);
// Returns once the group completed, helping meanwhile; the handle is then empty.
void WaitForJobGroup(JobGroupHandle& handle);

// A set of parallel jobs whose completion one more job waits for. The block lives under
// "TempJobAlloc" and is freed by that job.
struct JobBatch
{
    struct Entry
    {
        JobGroup* group;
        uint64_t tag;
    };
    int32_t capacity;
    int32_t count;
    Entry entries[1];

    static void Begin(JobGroupHandle& handle, int capacity);
    // The caller never adds more than the capacity.
    static void AddParallel(JobGroupHandle& handle, JobForEachFunc* function, void* userData, int count,
                            const JobGroupHandle& dependency, JobFunc* completion, int flags = 0);
    static void Submit(JobGroupHandle& handle, int flags = 0);
};

// Collects single jobs into one chain that reaches the ready queue in one step. Owned by
// one thread.
class JobBatchDispatcher
{
public:
    // maxPendingJobs: flush on reaching it; -1 only on Flush or destruction; -2 the
    // worker count (1 without workers).
    explicit JobBatchDispatcher(int flags = 0, int maxPendingJobs = -2);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJob(JobGroupHandle& out, JobFunc* function, void* userData,
                     const JobGroupHandle& dependency = JobGroupHandle());
    void Flush();

private:
    JobGroup* m_FirstGroup = nullptr;
    JobGroup* m_LastGroup = nullptr;
    int m_MaxPendingJobs;
    int m_PendingJobs = 0;
};

// --- Splitting work ---

// 1 without workers; otherwise min(2 x workers + 2, ceiling(items / minimum), 16).
int ComputeJobCount(int itemCount, int minimumItemsPerJob);

struct JobRange
{
    uint64_t start;
    uint64_t count;
    uint64_t rangeCount;
};
// out must hold jobCount records. Returns the number of ranges filled.
int FillJobRanges(JobRange* out, uint64_t itemCount, uint64_t jobCount);
int SplitJobRanges(JobRange* out, int itemCount, int minimumItemsPerJob);

// Packs items of several sources into blocks of at most `capacity` items: one parallel
// job per block, each block a list of ranges within the sources.
struct JobBlock
{
    int firstRange;
    int rangeCount;
};
struct JobBlockRange
{
    uint64_t start; // within its source
    uint64_t count;
};
struct JobBlockPacker
{
    JobBlockPacker(std::vector<JobBlock>* blockArray, uint64_t blockCapacity)
        : itemsInBlock(blockCapacity), blocks(blockArray), capacity(blockCapacity)
    {
    }
    int blockIndex = -1;
    uint64_t itemsInBlock; // starts full, so the first range opens block 0
    int sourcesSeen = 0;
    std::vector<JobBlock>* blocks;
    uint64_t capacity;
};
struct JobBlockSpan
{
    int firstRange;
    int rangeCount;
};
JobBlockSpan PackJobBlocks(JobBlockPacker& packer, uint64_t itemCount, std::vector<JobBlockRange>& ranges,
                           std::vector<int>& sourceIndices);
