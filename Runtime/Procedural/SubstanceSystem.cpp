// SubstanceSystem: the singleton and its worker, the queues and the result lock, the per-frame
// update with the integration of results, generation and link requests, memory budgets.

#include "Runtime/Procedural/SubstanceSystem.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Services/Logging/Logging.h"
#include "Services/Platform/Platform.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
SubstanceSystem* g_System = nullptr;
constexpr size_t kMaterialsPerFrame = 40;
constexpr size_t kKeptQueueStorage = 32;

char* CopyMessage(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(OLVEX_MALLOC(kMemSubstance, length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void ReleaseOutputPixels(void* data) { LabelFree(data, kMemSubstance); }

ProceduralMaterial* LoadedMaterial(InstanceID id)
{
    Object* object = FindLoadedObject(id);
    return object != nullptr && object->GetClassID() == kClassID_ProceduralMaterial ? static_cast<ProceduralMaterial*>(object)
                                                                                     : nullptr;
}

ProceduralTexture* LoadedTexture(InstanceID id)
{
    Object* object = FindLoadedObject(id);
    return object != nullptr && object->GetClassID() == kClassID_ProceduralTexture ? static_cast<ProceduralTexture*>(object)
                                                                                    : nullptr;
}
} // namespace

SubstanceSystem* SubstanceSystemInstance() { return g_System; }

void CreateSubstanceSystem()
{
    if (g_System == nullptr)
        g_System = OLVEX_NEW(SubstanceSystem, kMemSubstance)();
}

void DestroySubstanceSystem()
{
    if (g_System == nullptr)
        return;
    SubstanceSystem* system = g_System;
    // The global is cleared after the delete, because the destructor lets the worker finish its
    // batch and OnOutput finds the system through g_System meanwhile.
    OLVEX_DELETE(system, kMemSubstance);
    g_System = nullptr;
}

void* SubstanceOnMalloc(size_t size, size_t alignment)
{
    void* block = LabelAllocEx(size, static_cast<int>(std::max<size_t>(alignment, 16)), kMemSubstance,
                               kAllocReturnNullOnFailure, __FILE__, __LINE__);
    if (block == nullptr)
        OLVEX_ERROR("Could not allocate memory in OnMalloc (SubstanceSystem)");
    return block;
}

// ---------------------------------------------------------------- budgets

uint64_t SubstanceBudgetForLevel(int level)
{
    // Levels 0 to 2 double from 0x4000000 to 0x10000000. The default of 1 is a value that
    // SetMemoryBudget replaces by the budget of level 0 when the handle is active.
    switch (level)
    {
    case 0: return 0x4000000ull;
    case 1: return 0x8000000ull;
    case 2: return 0x10000000ull;
    case 3: return 0;
    default: return 1;
    }
}

void FillSubstanceResources(SubstanceKit::Resources& resources, int processorCount, int mode, uint64_t budget)
{
    std::memset(&resources, 0, sizeof(resources));
    // With 8 processors the limit is 4: mode 2 gives slots 0 to 3 the value 9 and slots 4 to 31
    // the value 1. Mode 1 gives 9 to slot 0 alone, other modes to all 32. The limit never falls
    // below 1, so slot 0 gets 9 even for a count of 0.
    const int half = processorCount < 1 ? 0 : processorCount / 2;
    const int limit = std::max(1, half);
    for (int i = 0; i < 32; ++i)
        resources.processors[i] = ((mode == 1 && i > 0) || (mode == 2 && i >= limit)) ? 1 : 9;
    resources.memoryBudget = budget;
}

void SubstanceSystem::SetMemoryBudget(SubstanceLinkedHandle* handle, bool active)
{
    if (handle == nullptr || handle->kitHandle == nullptr)
        return;
    uint64_t budget = SubstanceBudgetForLevel(active ? handle->activeLevel : handle->idleLevel);
    if (active && budget == 1)
        budget = SubstanceBudgetForLevel(0);
    SubstanceKit::Resources resources;
    FillSubstanceResources(resources, PlatformProcessorCount(), m_ProcessorUsage, budget);
    if (SubstanceKit::SetResources(handle->kitHandle, 0, resources, nullptr, 0) != 0)
        OLVEX_ERROR("Failed to set substance memory budget");
    if (SubstanceKit::Compute(handle->kitHandle, 0) != 0)
        OLVEX_ERROR("Failed to update substance memory budget");
}

// Moves the active budget from one handle to another. The previous handle is lowered before the
// new one is raised, so that the two do not hold active budgets together; nothing is lowered when
// both share a kit handle. A null handle just clears the active one.
void SubstanceSystem::ActivateHandle(SubstanceLinkedHandle* handle)
{
    SubstanceLinkedHandle* previous = m_ActiveHandle.exchange(nullptr);
    if (previous != nullptr && handle != nullptr && previous->kitHandle != handle->kitHandle)
        SetMemoryBudget(previous, false);
    SetMemoryBudget(handle, true);
    m_ActiveHandle.store(handle);
}

void SubstanceSystem::ForgetHandle(SubstanceLinkedHandle* handle)
{
    // The registry belongs to the main thread; a handle released on the worker is dropped from
    // it when the main thread next forgets a material of the same data.
    if (IsMainThread())
        m_HandleRegistry.erase(handle->linkedData);
    // Cleared only if it is still this handle; another one activated meanwhile stays.
    SubstanceLinkedHandle* expected = handle;
    m_ActiveHandle.compare_exchange_strong(expected, nullptr);
}

void SubstanceSystem::ForgetMaterial(ProceduralMaterial& material)
{
    const SubstanceLinkedHandle* handle = material.GetRequest().handle;
    if (handle == nullptr)
        return;
    auto found = m_HandleRegistry.find(handle->linkedData);
    if (found == m_HandleRegistry.end())
        return;
    found->second.erase(material.GetInstanceID());
    if (found->second.empty())
        m_HandleRegistry.erase(found);
}

// ---------------------------------------------------------------- life

SubstanceSystem::SubstanceSystem()
{
    SubstanceKit::CreateContext(&m_KitContext, {&SubstanceOnMalloc, &ReleaseOutputPixels, &SubstanceSystem::OnOutput});
    // RunGeneration skips its work until m_ComputationEnabled is set. Being first in the queue,
    // this command runs ahead of any generation, and it is in place before the worker starts.
    SubstanceCommand enable;
    enable.kind = kCmdEnableComputation;
    PushFront(enable);
    m_Worker.SetName("SubstanceWorker");
    m_Worker.Start(&SubstanceSystem::WorkerMain, this);
}

SubstanceSystem::~SubstanceSystem()
{
    // A batch the worker holds is finished before it stops; it may wait for a texture read.
    m_Quit.store(1);
    while (m_WorkerBusy.load() != 0)
    {
        ServeInputTextureRead();
        SleepSeconds(0.001);
    }
    m_WorkerSemaphore.Signal();
    m_Worker.StopAndJoin(true);
    // With the worker joined no lock is needed. A command that never ran still owns its image,
    // message and request.
    for (dynamic_array<SubstanceCommand>* queue : {&m_Front, &m_Back, &m_ResultQueue})
        for (SubstanceCommand& command : *queue)
        {
            FreeSubstanceOutputImage(command.image);
            if (command.message != nullptr)
                LabelFree(command.message, kMemSubstance);
            if (command.request != nullptr)
                OLVEX_DELETE(command.request, kMemSubstance);
        }
    for (SubstanceRequest* request : m_PendingLinks)
        OLVEX_DELETE(request, kMemSubstance);
    for (auto& entry : m_Results)
        for (auto& record : entry.second)
            FreeSubstanceOutputImage(record.second);
    for (auto& entry : m_CurrentOutputs)
        FreeSubstanceOutputImage(entry.second);
    SubstanceKit::ReleaseContext(m_KitContext);
}

// Sleeps until signalled, then runs m_Back while m_WorkerBusy is 1. Storing 0 hands the queue back
// to Update, so the worker must not touch it after that. Quit is looked at after the batch, so a
// batch already handed over is not dropped.
void* SubstanceSystem::WorkerMain(void* userData)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(userData);
    for (;;)
    {
        system.m_WorkerSemaphore.WaitForSignal();
        if (system.m_WorkerBusy.load() == 1)
        {
            system.ExecuteQueue(system.m_Back);
            system.m_WorkerBusy.store(0);
        }
        if (system.m_Quit.load() != 0)
            return nullptr;
    }
}

// ---------------------------------------------------------------- queues

void SubstanceSystem::PushFront(const SubstanceCommand& command)
{
    // The front queue has no lock: it belongs to the main thread and changes hands in Update. The
    // pending count rises here and falls in ExecuteQueue after the command has run.
    m_Front.push_back(command);
    m_PendingCommands.fetch_add(1);
}

void SubstanceSystem::LockResults()
{
    int32_t expected = 0;
    while (!m_ResultLock.compare_exchange_strong(expected, 1))
    {
        expected = 0;
        m_Waiter.store(1);
        // A release between the failed try and the flag would not signal: try once more.
        if (m_ResultLock.compare_exchange_strong(expected, 1))
            return;
        expected = 0;
        m_ReplySemaphore.WaitForSignal();
    }
}

// Opens the lock without waking anyone: the signal to a waiting thread comes from Update, which
// looks at m_Waiter after its own unlock.
void SubstanceSystem::UnlockResults() { m_ResultLock.store(0); }

// Pass lock as false only while holding the result lock, as LinkPending and RunGeneration do to
// push a group in one go. The lock is not recursive: a second LockResults by its holder would wait
// for itself.
void SubstanceSystem::PushResult(const SubstanceCommand& command, bool lock)
{
    if (lock)
        LockResults();
    m_ResultQueue.push_back(command);
    m_PendingCommands.fetch_add(1);
    if (lock)
        UnlockResults();
}

void SubstanceSystem::QueueError(const char* message, InstanceID materialID, uint32_t code)
{
    SubstanceCommand command;
    command.kind = kCmdReportError;
    command.materialID = materialID;
    command.code = code;
    command.message = CopyMessage(message);
    PushResult(command, true);
}

void SubstanceSystem::ReleaseKitHandle(SubstanceKit::Handle* kitHandle)
{
    if (kitHandle == nullptr)
        return;
    // A worker in the middle of a batch may be using this handle, so the release is queued behind
    // that batch. Off the main thread, or with an idle worker, it happens at once.
    if (IsMainThread() && m_WorkerBusy.load() != 0)
    {
        SubstanceCommand command;
        command.kind = kCmdReleaseKitHandle;
        command.pointer = kitHandle;
        PushFront(command);
        return;
    }
    SubstanceKit::ReleaseHandle(kitHandle);
}

void SubstanceSystem::ExecuteQueue(dynamic_array<SubstanceCommand>& queue)
{
    // Commands may append to the queue they run from (the update's own pushes go elsewhere).
    for (size_t i = 0; i < queue.size(); ++i)
    {
        SubstanceCommand command = queue[i];
        Execute(command);
        // Counted down after the run: follow-up commands have been counted by then, so
        // HasPendingWork does not see a false 0 in between.
        m_PendingCommands.fetch_sub(1);
    }
    // Up to 32 commands the storage is kept for reuse; 33 or more replace it by an empty queue, so
    // that one burst does not hold memory.
    if (queue.size() <= kKeptQueueStorage)
        queue.clear();
    else
        queue = dynamic_array<SubstanceCommand>(kMemSubstance);
}

// Serves both directions: front queue commands run on the worker, result commands on the main
// thread. A command that carries a request owns it, so its case must delete the request or pass it
// on.
void SubstanceSystem::Execute(SubstanceCommand& command)
{
    switch (command.kind)
    {
    case kCmdRegisterMaterialData:
        m_HandleRegistry[command.pointer].insert(command.materialID);
        break;
    case kCmdReleaseBudget:
        SetMemoryBudget(command.request->handle, false);
        OLVEX_DELETE(command.request, kMemSubstance);
        break;
    case kCmdReportError:
    {
        ProceduralMaterial* material = LoadedMaterial(command.materialID);
        OLVEX_ERROR_OBJECT(command.materialID, "%s Material(%s) Error Code (%u)", command.message,
                           material != nullptr ? material->GetObjectName() : "INVALID", command.code);
        LabelFree(command.message, kMemSubstance);
        break;
    }
    case kCmdLinkPending:
        LinkPending();
        break;
    case kCmdEnableComputation:
        m_ComputationEnabled.store(1);
        break;
    case kCmdGenerate:
        RunGeneration(command.request);
        break;
    case kCmdReleaseAfterGeneration:
        // The batch's generations have been queued by now, so the budget release lands behind them
        // in the front queue.
        if (ProceduralMaterial* material = LoadedMaterial(command.materialID))
            QueueGeneration(*material, true);
        break;
    case kCmdAddToLinkList:
        m_PendingLinks.push_back(command.request);
        break;
    case kCmdIntegrateAndGenerate:
        if (ProceduralMaterial* material = IntegrateRequest(command.request))
            QueueGeneration(*material, false);
        break;
    case kCmdReleaseKitHandle:
        SubstanceKit::ReleaseHandle(static_cast<SubstanceKit::Handle*>(command.pointer));
        break;
    case kCmdIntegrate:
        IntegrateRequest(command.request);
        break;
    case kCmdOutputReady:
        m_Results[command.materialID].emplace_back(command.textureID, command.image);
        // Raised before ExecuteQueue counts this command off, so the output stays visible to
        // HasPendingWork until IntegrateResults has dealt with it.
        m_OutstandingOutputs.fetch_add(1);
        break;
    case kCmdAwaitFence:
        if (HasGfxDevice())
            CurrentGfxDevice().AwaitCpuFence(command.code);
        m_OutstandingFences.fetch_sub(1);
        break;
    case kCmdGenerationSkipped:
        if (ProceduralMaterial* material = LoadedMaterial(command.materialID))
            if (material->GetPendingGenerations() > 0)
                material->AddPendingGenerations(-1);
        break;
    default:
        break;
    }
}

// Matches by handle when one is given, else by material. A batch already handed to the worker is
// not searched, so a new command can still be queued behind it.
bool SubstanceSystem::FrontHolds(int kind, InstanceID materialID, const void* handle) const
{
    for (const SubstanceCommand& command : m_Front)
    {
        if (command.kind != kind || command.request == nullptr)
            continue;
        if (handle != nullptr ? command.request->handle == handle : command.request->materialID == materialID)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- main thread

bool SubstanceSystem::HasPendingWork() const
{
    return m_PendingCommands.load() > 0 || m_OutstandingOutputs.load() > 0 || m_OutstandingFences.load() > 0;
}

void SubstanceSystem::WaitForPendingWork()
{
    // Keeps Update from advancing animations, which could queue new work and keep the loop from
    // ending. Off the main thread the loop just polls and relies on the main thread to run Update.
    m_Waiting = true;
    while (HasPendingWork())
    {
        if (IsMainThread())
            Update(false);
        SleepSeconds(0.001);
    }
    m_Waiting = false;
}

void SubstanceSystem::Update(bool skipAnimation)
{
    // However many links were asked for, one command is pushed. Three QueueLink calls give three
    // additions to the list followed by one link, so those materials share a batch.
    if (m_LinkRequests.exchange(0) > 0)
    {
        SubstanceCommand link;
        link.kind = kCmdLinkPending;
        PushFront(link);
    }
    int32_t unlocked = 0;
    // A single try, not a wait: if the worker holds the lock, the results stay queued for a later
    // update.
    if (m_ResultLock.compare_exchange_strong(unlocked, 1))
    {
        // Executing may queue work for the worker (the front queue), never results.
        dynamic_array<SubstanceCommand> results(std::move(m_ResultQueue));
        m_ResultQueue = dynamic_array<SubstanceCommand>(kMemSubstance);
        UnlockResults();
        int32_t waiting = 1;
        if (m_Waiter.compare_exchange_strong(waiting, 0))
            m_ReplySemaphore.Signal();
        // Run after the unlock, so the worker can push results meanwhile and a handler that takes
        // the result lock does not block itself.
        ExecuteQueue(results);
    }
    // The queues may be swapped once the exchange from 0 to 1 has claimed an idle worker; the
    // signal comes last, when m_Back is complete. While the worker is busy the front queue just
    // grows.
    int32_t idle = 0;
    if (!m_Front.empty() && m_WorkerBusy.compare_exchange_strong(idle, 1))
    {
        std::swap(m_Front, m_Back);
        m_WorkerSemaphore.Signal();
    }
    ServeInputTextureRead();
    if (!m_Waiting && !skipAnimation && IsInPlayMode())
    {
        const TimeManager* time = TimeManagerInstance();
        const float now = time != nullptr ? static_cast<float>(time->GetTime()) : 0.0f;
        for (size_t i = 0; i < m_Animated.size();)
        {
            if (ProceduralMaterial* material = LoadedMaterial(m_Animated[i]))
            {
                material->UpdateAnimation(now);
                ++i;
            }
            else
                m_Animated.erase(m_Animated.begin() + static_cast<ptrdiff_t>(i));
        }
    }
    IntegrateResults();
}

// ---------------------------------------------------------------- input textures

void SubstanceSystem::ReadInputTexture(InstanceID materialID, SubstanceInputImage& image)
{
    FreeSubstanceInputImage(image);
    ImageBuffer* target = OLVEX_NEW(ImageBuffer, kMemSubstance)();
    m_ReadMaterial = materialID;
    m_ReadTexture = image.textureID;
    m_ReadTarget = target;
    m_ReadDone.store(0);
    // Set last: the serving side acts as soon as this is 1, so the ids, the target and the cleared
    // done flag must be in place.
    m_ReadRequest.store(1);
    // On the main thread nobody else would answer, so the request is served here before the wait.
    if (IsMainThread())
        ServeInputTextureRead();
    // The reply semaphore also wakes the worker for a released result lock: a wake-up left over
    // from that is not the answer.
    while (m_ReadDone.load() == 0)
        m_ReplySemaphore.WaitForSignal();
    // The target has pixels even when the texture could not be read, because ServeInputTextureRead
    // then fills it with a plain colour. image.desc.image keeps the buffer that the pixels point
    // into.
    image.desc.width = static_cast<uint32_t>(target->GetWidth());
    image.desc.height = static_cast<uint32_t>(target->GetHeight());
    image.desc.format = static_cast<uint32_t>(target->GetFormat());
    image.desc.rowBytes = static_cast<uint32_t>(target->GetRowBytes());
    image.desc.image = target;
    image.desc.pixels = target->GetPixels();
}

void SubstanceSystem::ServeInputTextureRead()
{
    int32_t requested = 1;
    if (!m_ReadRequest.compare_exchange_strong(requested, 0))
        return;
    ImageBuffer& target = *m_ReadTarget;
    PPtr<Texture> reference;
    reference.SetInstanceID(m_ReadTexture);
    Texture* texture = reference;
    if (texture != nullptr)
    {
        target.Reformat(std::max(texture->GetDataWidth(), 1), std::max(texture->GetDataHeight(), 1), kTexFormatRGBA32,
                        true);
        if (texture->ExtractImage(target, 0))
        {
            FlipImageView(target);
            m_ReadDone.store(1);
            m_ReplySemaphore.Signal();
            return;
        }
        const ProceduralMaterial* material = LoadedMaterial(m_ReadMaterial);
        const char* name = material != nullptr ? material->GetObjectName() : "";
        const auto* plain = dynamic_cast<const Texture2D*>(texture);
        if (plain == nullptr || plain->GetImageCount() == 0)
            OLVEX_ERROR_OBJECT(texture->GetInstanceID(),
                               "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport", name);
        else
            OLVEX_ERROR_OBJECT(texture->GetInstanceID(),
                               "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you should "
                               "switch it to RAW, then reimport the material",
                               name);
    }
    else
        target.Reformat(1, 1, kTexFormatRGBA32, true);
    // Reached when the texture is missing (a 1x1 target) or cannot be extracted: every texel
    // becomes opaque red (255, 0, 0, 255), so the waiting thread still gets an image.
    for (int y = 0; y < target.GetHeight(); ++y)
        for (int x = 0; x < target.GetWidth(); ++x)
        {
            uint8_t* texel = target.GetRow(y) + x * 4;
            texel[0] = 255, texel[1] = 0, texel[2] = 0, texel[3] = 255;
        }
    m_ReadDone.store(1);
    m_ReplySemaphore.Signal();
}

// ---------------------------------------------------------------- integration

void SubstanceSystem::IntegrateResults()
{
    // The cap spreads uploads over several updates: 100 waiting materials take three calls, of 40,
    // 40 and 20.
    const size_t count = std::min(m_Results.size(), kMaterialsPerFrame);
    for (size_t n = 0; n < count; ++n)
    {
        auto first = m_Results.begin(); // the smallest material id
        const InstanceID materialID = first->first;
        std::vector<std::pair<InstanceID, SubstanceOutputImage>> records = std::move(first->second);
        m_Results.erase(first);
        ProceduralMaterial* material = LoadedMaterial(materialID);
        if (material == nullptr)
        {
            // The outputs of a material that is gone still count as outstanding; unless settled
            // here they would keep HasPendingWork true.
            m_OutstandingOutputs.fetch_sub(static_cast<int32_t>(records.size()));
            for (auto& record : records)
                FreeSubstanceOutputImage(record.second);
            continue;
        }
        std::map<InstanceID, SubstanceOutputImage> kept;
        for (auto& record : records)
        {
            ProceduralTexture* texture = LoadedTexture(record.first);
            if (texture != nullptr)
            {
                texture->UploadGenerated(record.second);
                // Two records for one texture are both uploaded in order; the earlier image is
                // then freed and the later one kept until the material is done.
                auto earlier = kept.find(record.first);
                if (earlier != kept.end())
                    FreeSubstanceOutputImage(earlier->second);
                kept[record.first] = record.second;
            }
            else
                FreeSubstanceOutputImage(record.second);
            m_OutstandingOutputs.fetch_sub(1);
        }
        SubstanceRequest& request = material->GetRequest();
        // Gives back the use that PackSubstances counted; clearing the flag stops a second return.
        if ((request.m_Flags & kSubstanceHoldsUsage) != 0)
        {
            request.m_Flags &= ~kSubstanceHoldsUsage;
            if (request.handle != nullptr)
                request.handle->usageCount.fetch_sub(1);
        }
        material->AddPendingGenerations(-1);
        for (auto& entry : kept)
            FreeSubstanceOutputImage(entry.second);
    }
    // Once the last outstanding output is dealt with, the worker is made to wait for a fence, and
    // the fence counter keeps HasPendingWork true until then. Without a device the code is 0 and
    // Execute skips the wait.
    if (count > 0 && m_OutstandingOutputs.load() == 0)
    {
        m_OutstandingFences.fetch_add(1);
        SubstanceCommand fence;
        fence.kind = kCmdAwaitFence;
        fence.code = HasGfxDevice() ? CurrentGfxDevice().PlaceCpuFence() : 0;
        PushFront(fence);
    }
}

// Picks the material's next step: a link when it has no kit handle, a budget release when
// releaseAfter is set, else a generation. For a generation the caller is expected to have raised
// the pending count, so joining one still in the front queue lowers it again: two rebuilds before
// a hand-over make 2, then 1, with one kCmdGenerate queued.
void SubstanceSystem::QueueGeneration(ProceduralMaterial& material, bool releaseAfter)
{
    SubstanceRequest& state = material.GetRequest();
    if (state.IsBroken())
        return;
    if (state.KitHandle() == nullptr)
    {
        // In play mode LinkPending leaves these two loading behaviours ungenerated unless this
        // flag is set, so it must be set before QueueLink copies the request.
        if (IsInPlayMode() && (state.m_LoadingBehavior == 0 || state.m_LoadingBehavior == 5))
            state.m_Flags |= kSubstanceGenerationAsked;
        // The link hands the material back (command 9), which queues the generation then; a
        // rebuild while that link is still queued joins the generation it brings.
        if (!releaseAfter && FrontHolds(kCmdAddToLinkList, state.materialID, nullptr))
            material.AddPendingGenerations(-1);
        else
            QueueLink(material);
        return;
    }
    if (releaseAfter)
    {
        // Compared by handle, as the budget belongs to the linked handle and materials sharing it
        // need one release.
        if (FrontHolds(kCmdReleaseBudget, 0, state.handle))
            return;
    }
    else if (FrontHolds(kCmdGenerate, state.materialID, nullptr))
    {
        material.AddPendingGenerations(-1);
        return;
    }
    SubstanceCommand command;
    command.kind = releaseAfter ? kCmdReleaseBudget : kCmdGenerate;
    command.materialID = state.materialID;
    // The worker gets its own copy, so the main thread can go on changing the material's state.
    // Execute deletes it after a budget release; after a generation it comes back to
    // IntegrateRequest.
    command.request = OLVEX_NEW(SubstanceRequest, kMemSubstance)(state);
    PushFront(command);
}

void SubstanceSystem::QueueLink(ProceduralMaterial& material)
{
    SubstanceRequest& state = material.GetRequest();
    if (state.IsBroken() || state.KitHandle() != nullptr || FrontHolds(kCmdAddToLinkList, state.materialID, nullptr))
        return;
    SubstanceCommand command;
    command.kind = kCmdAddToLinkList;
    command.materialID = state.materialID;
    command.request = OLVEX_NEW(SubstanceRequest, kMemSubstance)(state);
    PushFront(command);
    m_LinkRequests.fetch_add(1);
}

void SubstanceSystem::TrackAnimated(ProceduralMaterial& material)
{
    if ((material.GetRequest().m_Flags & kSubstanceAnimated) == 0)
        return;
    const InstanceID id = material.GetInstanceID();
    if (std::find(m_Animated.begin(), m_Animated.end(), id) == m_Animated.end())
        m_Animated.push_back(id);
}

// Takes ownership of the request: it is deleted even when the material no longer exists, in which
// case null is returned and Execute queues no generation.
ProceduralMaterial* SubstanceSystem::IntegrateRequest(SubstanceRequest* request)
{
    ProceduralMaterial* material = PPtr<ProceduralMaterial>(request->materialID);
    if (material != nullptr)
    {
        material->ApplyRequest(*request);
        if (request->handle != nullptr)
            m_HandleRegistry[request->handle->linkedData].insert(request->materialID);
    }
    OLVEX_DELETE(request, kMemSubstance);
    return material;
}

// ---------------------------------------------------------------- worker

void SubstanceSystem::LinkPending()
{
    if (!m_PendingLinks.empty())
        PackSubstances(m_PendingLinks);
    bool batchMarked = false;
    InstanceID lastMaterial = 0;
    // Held over the whole loop so that Update receives the batch's results together, with the
    // release command behind them.
    LockResults();
    for (SubstanceRequest* request : m_PendingLinks)
    {
        const bool lazy = request->m_LoadingBehavior == 0 || request->m_LoadingBehavior == 5;
        SubstanceCommand command;
        command.request = request;
        command.materialID = request->materialID;
        if (request->IsBroken() || (lazy && (request->m_Flags & kSubstanceGenerationAsked) == 0 && IsInPlayMode()))
        {
            command.kind = kCmdIntegrate;
            if (request->IsBroken())
            {
                // A broken material is never generated: the generation it waits for is settled.
                PushResult(command, false);
                // The request went with the command just pushed, so this one carries none; two
                // owners would delete it twice.
                command.kind = kCmdGenerationSkipped;
                command.request = nullptr;
            }
        }
        else
        {
            command.kind = kCmdIntegrateAndGenerate;
            batchMarked = batchMarked || !lazy;
        }
        lastMaterial = request->materialID;
        PushResult(command, false);
    }
    if (batchMarked)
    {
        // Comes after the batch's generations, so that the handle falls back to its idle budget
        // behind them.
        SubstanceCommand release;
        release.kind = kCmdReleaseAfterGeneration;
        release.materialID = lastMaterial;
        PushResult(release, false);
    }
    UnlockResults();
    // The result commands own the requests now; this forgets the pointers and deletes nothing.
    m_PendingLinks.clear();
}

// The kit calls this with a finished output, whose pixels the system then owns. m_UidMap turns the
// identifier into a texture, and a later image for that texture replaces an earlier one. With no
// system or no match the pixels are freed here.
void SubstanceSystem::OnOutput(SubstanceKit::Handle*, unsigned outputIdentifier, const SubstanceKit::OutputImage& image)
{
    SubstanceSystem* system = g_System;
    SubstanceOutputImage output;
    output.data = image.data;
    output.width = image.width;
    output.height = image.height;
    output.pixelFormat = image.pixelFormat;
    output.channelOrder = image.channelOrder;
    output.mipCount = image.mipCount;
    const auto found = system != nullptr ? system->m_UidMap.find(outputIdentifier) : decltype(system->m_UidMap.end()){};
    if (system == nullptr || found == system->m_UidMap.end())
    {
        FreeSubstanceOutputImage(output);
        return;
    }
    SubstanceOutputImage& slot = system->m_CurrentOutputs[found->second.textureID];
    FreeSubstanceOutputImage(slot);
    slot = output;
}

void SubstanceSystem::RunGeneration(SubstanceRequest* request)
{
    SubstanceCommand result;
    result.materialID = request->materialID;
    if (m_ComputationEnabled.load() == 0)
    {
        // Settled as not generated, so the material does not wait for it for ever.
        result.kind = kCmdGenerationSkipped;
        PushResult(result, true);
        OLVEX_DELETE(request, kMemSubstance);
        return;
    }
    m_CurrentRequest = request;
    m_CurrentOutputs.clear();
    // A run that delivered nothing (a failed render, a broken request) settles as not generated,
    // so the material's pending count does not wait for outputs that never come.
    const bool generated = request->Compute(m_CurrentOutputs) && !m_CurrentOutputs.empty();
    // The lock stays held until the last use of request below. Once it opens, the main thread may
    // integrate and delete the request at any time.
    LockResults();
    SubstanceCommand integrate;
    // Pushed ahead of the outputs, so the material's state is applied before its textures are
    // uploaded.
    integrate.kind = kCmdIntegrate;
    integrate.materialID = request->materialID;
    integrate.request = request;
    PushResult(integrate, false);
    if (generated)
        for (auto& entry : m_CurrentOutputs)
        {
            SubstanceCommand output;
            output.kind = kCmdOutputReady;
            output.materialID = request->materialID;
            output.textureID = entry.first;
            output.image = entry.second;
            PushResult(output, false);
        }
    else
    {
        for (auto& entry : m_CurrentOutputs)
            FreeSubstanceOutputImage(entry.second);
        result.kind = kCmdGenerationSkipped;
        PushResult(result, false);
    }
    UnlockResults();
    // The images belong to the result commands by now or have been freed, so the entries are
    // dropped without freeing pixels.
    m_CurrentOutputs.clear();
    m_CurrentRequest = nullptr;
}
