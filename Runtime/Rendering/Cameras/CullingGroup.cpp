/*
 * Sorts the bounding spheres of script-owned groups into distance bands and tests their visibility
 * for a camera, then tells the scripts which spheres changed. UpdateCullingGroups lays the spheres
 * of all registered groups end to end, splits that sequence over parallel jobs, waits for them,
 * and only then runs script handlers on the calling thread. Each sphere has one state byte holding
 * a band number and a visibility bit; the current bytes are written by the jobs and compared with
 * the previous bytes, which hold what was last reported. While handlers run, disposal is only
 * marked, and the marked groups are deleted after the last report.
 */
#include "Runtime/Rendering/Cameras/CullingGroup.h"

#include "Runtime/EngineAPI/Calls/CullingGroupCalls.h"
#include "Runtime/EngineAPI/Rendering/CullingGroupApi.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/CullingJobs.h"
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/JobScheduler.h"
#include "Services/Utility/StartupShutdown.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace
{
CullingGroupManager* s_Manager = nullptr;

void CreateManager(void*) { CullingGroupManager::Create(); }
void DestroyManager(void*) { CullingGroupManager::Destroy(); }
StartupShutdownHook g_CullingGroupManagerHooks(&CreateManager, &DestroyManager, 0);

// Bits, not alternatives: a group with thresholds that targets the updating camera has both, and a
// group with neither only gets its visibility bits cleared.
enum CullingGroupMode
{
    kModeVisibility = 1,
    kModeDistanceBands = 2,
};
} // namespace

// One group's share of an update, as the sphere jobs read it.
struct CullingGroupItem
{
    // Borrowed from the group, like the states and thresholds below; none may be reallocated until
    // the jobs have finished.
    const Sphere* spheres;
    uint8_t* states;
    int32_t mode;
    Vector3f reference;
    const CullingGroupThreshold* thresholds;
    uint64_t bandCount;
    // Stays false for a group without bands, where bandCount is 0 and the test would otherwise
    // strip visibility from every sphere.
    bool dropBeyondLastBand;
    uint64_t first; // the group's first sphere in the concatenation of all groups
    uint64_t count;
};

// The job data of one update (under "TempJobAlloc", freed by the jobs' completion).
struct CullingGroupUpdate
{
    // Not owned. The caller's input outlives the jobs because UpdateCullingGroups waits for them
    // before returning.
    const SceneCullInput* input;
    CullingGroupItem* items;
    int32_t itemCount;
    JobRange ranges[kMaxCullJobRanges];

    static void CullRange(void* payload, unsigned rangeIndex);
    static void Free(void* payload);
};

// ---------------------------------------------------------------------------------------------
// Groups

CullingGroup::CullingGroup() : m_CurrentStates(kMemCulling), m_PreviousStates(kMemCulling), m_Thresholds(kMemCulling) {}

CullingGroup::~CullingGroup()
{
    // An index of -1 means not registered, which is also what Destroy leaves on groups that
    // outlive the manager, so such a group never reaches a deleted list.
    if (m_ManagerIndex != -1 && s_Manager != nullptr)
        s_Manager->Remove(*this);
    m_ManagerIndex = -1;
    if (m_Managed != 0)
        ScriptApi::FreeHandle(m_Managed);
    if (m_SphereArray != 0)
        ScriptApi::FreeHandle(m_SphereArray);
}

// Keeps the sphere pointer without copying the spheres, and holds a handle on the array they lie
// in for as long as the group uses them. Both state arrays restart at zero, meaning band 0 and not
// visible, so a sphere that is visible at the next update for the target camera is reported as a
// change even if it was visible before this call. A negative count is treated as 0.
void CullingGroup::SetSpheres(const Sphere* spheres, int32_t count, rt::Object* holdingArray)
{
    count = std::max(count, 0);
    m_Spheres = spheres;
    m_SphereCount = count;
    m_CurrentStates.clear();
    m_CurrentStates.resize_initialized(size_t(count), uint8_t(0));
    m_PreviousStates.clear();
    m_PreviousStates.resize_initialized(size_t(count), uint8_t(0));
    if (m_SphereArray != 0)
        ScriptApi::FreeHandle(m_SphereArray);
    m_SphereArray = holdingArray != nullptr ? ScriptApi::NewHandle(holdingArray) : 0;
}

// Each threshold is stored four times over; the banding loop here reads only the first copy. A
// count of 0 leaves the list empty, which switches distance bands off for the group.
void CullingGroup::SetDistanceThresholds(const float* thresholds, int32_t count)
{
    m_Thresholds.clear();
    for (int32_t i = 0; i < count; ++i)
        m_Thresholds.push_back(CullingGroupThreshold{{thresholds[i], thresholds[i], thresholds[i], thresholds[i]}});
}

rt::Object* CullingGroup::GetManagedObject() const { return m_Managed != 0 ? ScriptApi::HandleTarget(m_Managed) : nullptr; }

// The transform is looked up by instance ID on each call, so one that is no longer loaded falls
// back to the fixed point instead of leaving a dangling pointer.
Vector3f CullingGroup::CurrentReferencePoint() const
{
    if (m_ReferenceTransform != 0)
        if (Transform* transform = DynamicObjectCast<Transform>(FindLoadedObject(m_ReferenceTransform)))
            return transform->GetWorldPosition();
    return m_ReferencePoint;
}

// ---------------------------------------------------------------------------------------------
// Manager

CullingGroupManager* CullingGroupManager::Instance() { return s_Manager; }

void CullingGroupManager::Create()
{
    if (s_Manager == nullptr)
        s_Manager = OLVEX_NEW(CullingGroupManager, kMemCulling)();
}

void CullingGroupManager::Destroy()
{
    if (s_Manager == nullptr)
        return;
    // Groups left undisposed belong to their script objects; they only lose their place.
    for (CullingGroup* group : s_Manager->m_Groups)
        group->m_ManagerIndex = -1;
    OLVEX_DELETE(s_Manager, kMemCulling);
    s_Manager = nullptr;
}

void CullingGroupManager::Add(CullingGroup& group)
{
    if (group.m_ManagerIndex != -1)
        return;
    group.m_ManagerIndex = int32_t(m_Groups.size());
    m_Groups.push_back(&group);
}

// Constant-time removal that does not keep order: with A, B, C registered, removing A moves C into
// slot 0 and leaves C, B. The index check also makes a repeated removal do nothing.
void CullingGroupManager::Remove(CullingGroup& group)
{
    const int32_t index = group.m_ManagerIndex;
    if (index < 0 || size_t(index) >= m_Groups.size() || m_Groups[size_t(index)] != &group)
        return;
    CullingGroup* last = m_Groups.back();
    m_Groups[size_t(index)] = last;
    last->m_ManagerIndex = index;
    m_Groups.pop_back();
    // Has to come after the move above: when the group is itself the last one, that step has just
    // written its old index back.
    group.m_ManagerIndex = -1;
}

// Links both ways: the group holds a handle to its script object, and the script object holds the
// raw group pointer that DisposeCullingGroup later takes back. Without a manager the group still
// exists but takes part in no update.
CullingGroup* CreateCullingGroup(rt::Object* managed)
{
    CullingGroup* group = OLVEX_NEW(CullingGroup, kMemCulling)();
    if (managed != nullptr)
    {
        group->m_Managed = ScriptApi::NewHandle(managed);
        static_cast<OlvexEngine::CullingGroup*>(managed)->nativePtr = group;
    }
    if (CullingGroupManager* manager = CullingGroupManager::Instance())
        manager->Add(*group);
    return group;
}

void DisposeCullingGroup(rt::Object* managed)
{
    if (managed == nullptr)
        return;
    auto* wrapper = static_cast<OlvexEngine::CullingGroup*>(managed);
    CullingGroup* group = static_cast<CullingGroup*>(wrapper->nativePtr);
    // Cleared before anything is freed or postponed, so a second dispose finds null and returns,
    // even while the group is still waiting for reporting to end.
    wrapper->nativePtr = nullptr;
    if (group == nullptr)
        return;
    CullingGroupManager* manager = CullingGroupManager::Instance();
    if (manager != nullptr && manager->IsReporting())
    {
        // Its event handler is still running on it: freed once reporting ends.
        group->m_DisposeWhenReported = true;
        return;
    }
    OLVEX_DELETE(group, kMemCulling);
}

// ---------------------------------------------------------------------------------------------
// The update

namespace
{
// Computes the states of spheres lo to hi (exclusive), counted within the group. It runs on
// several threads without a lock, so correctness rests on ranges that do not overlap.
void CullItemRange(const CullingGroupItem& item, uint64_t lo, uint64_t hi, const SceneCullInput& input)
{
    uint8_t* states = item.states;
    if ((item.mode & kModeDistanceBands) != 0)
    {
        for (uint64_t i = lo; i < hi; ++i)
        {
            const Sphere& s = item.spheres[i];
            // Squared distance less squared radius, compared with the thresholds as they were
            // given. At distance 5 with radius 3 this is 25 - 9 = 16, so thresholds 9 and 25 give
            // band 1. The band is a count of thresholds exceeded, hence the loop does not stop
            // early.
            const float v = SqrMagnitude(s.center - item.reference) - s.radius * s.radius;
            uint8_t band = 0;
            for (uint64_t t = 0; t < item.bandCount; ++t)
                band += v > item.thresholds[t].value[0] ? 1 : 0;
            states[i] = band; // bit 7 cleared: the visibility test below sets it again
        }
    }
    if ((item.mode & kModeVisibility) != 0)
    {
        for (uint64_t i = lo; i < hi; ++i)
        {
            const bool visible = SphereOutsidePackedPlanes(item.spheres[i], input.packedPlanes, input.packedPlaneCount);
            states[i] = uint8_t((states[i] & kCullingGroupBandMask) | (visible ? kCullingGroupVisible : 0));
        }
    }
    else
    {
        for (uint64_t i = lo; i < hi; ++i)
            states[i] &= kCullingGroupBandMask;
    }
    // With two thresholds the bands are 0, 1 and 2, and band 2 lies past both. Such a sphere loses
    // its visibility bit but keeps its band number. This must follow the visibility step, which
    // would set the bit again.
    if (item.dropBeyondLastBand)
        for (uint64_t i = lo; i < hi; ++i)
            if ((states[i] & kCullingGroupBandMask) >= item.bandCount)
                states[i] &= kCullingGroupBandMask;
}
} // namespace

// Intersects one job's range with each group's span. With groups of 100 and 50 spheres, a range
// starting at 80 with 40 spheres covers 80 to 99 of the first group and 0 to 19 of the second.
void CullingGroupUpdate::CullRange(void* payload, unsigned rangeIndex)
{
    const CullingGroupUpdate& update = *static_cast<CullingGroupUpdate*>(payload);
    const JobRange& range = update.ranges[rangeIndex];
    const uint64_t begin = range.start, end = range.start + range.count;
    for (int32_t k = 0; k < update.itemCount; ++k)
    {
        const CullingGroupItem& item = update.items[k];
        const uint64_t lo = std::max(begin, item.first), hi = std::min(end, item.first + item.count);
        if (lo < hi)
            CullItemRange(item, lo - item.first, hi - item.first, *update.input);
    }
}

// The items go first because their pointer is stored in the update. The destructor is called by
// hand since the update was built with placement new in labelled memory.
void CullingGroupUpdate::Free(void* payload)
{
    CullingGroupUpdate* update = static_cast<CullingGroupUpdate*>(payload);
    LabelFree(update->items, kMemTempJobAlloc);
    update->~CullingGroupUpdate();
    LabelFree(update, kMemTempJobAlloc);
}

// Uses the cached script method when there is one and otherwise looks it up by name; if both fail
// the events are dropped. The script side gets a raw pointer into the caller's temporary array, so
// it must not keep it after the call.
void SendCullingGroupEvents(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
{
    const BuiltinManagedTypes* builtins = BuiltinTypesOrNull();
    ScriptMethod method = builtins != nullptr ? builtins->cullingGroupSendEvents : ScriptMethod{};
    if (method.IsNull())
        method = ScriptingInvocation(OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "CullingGroup", "SendEvents").method;
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(group.GetManagedObject());
    invocation.arguments.AddIntPtr(const_cast<CullingGroupEvent*>(events));
    invocation.arguments.AddInt32(count);
    invocation.Invoke();
}

// Sends two batches: changed spheres that are visible now, then the remaining changes. Each batch
// is sent even when it is empty.
void ReportCullingGroupChanges(CullingGroup& group)
{
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    events.reserve(size_t(group.m_SphereCount));
    for (int pass = 0; pass < 2; ++pass)
    {
        events.clear();
        for (int32_t i = 0; i < group.m_SphereCount; ++i)
        {
            const uint8_t current = group.m_CurrentStates[size_t(i)];
            uint8_t& previous = group.m_PreviousStates[size_t(i)];
            // First the spheres visible now, then every other change.
            if (current == previous || (pass == 0 && (current & kCullingGroupVisible) == 0))
                continue;
            events.push_back(CullingGroupEvent{i, previous, current, {0, 0}});
            // Written after the event has copied the old value. It also marks the sphere as
            // reported, so the second pass does not send it again.
            previous = current;
        }
        SendCullingGroupEvents(group, events.data(), int32_t(events.size()));
    }
}

// Handles every registered group for any camera, but reports only those that target this one. For
// the others the current visibility bit is cleared while the previous state stays, so their next
// own update still compares with what was last reported.
void UpdateCullingGroups(CullingGroupManager& manager, const SceneCullInput& input, InstanceID camera,
                         const JobGroupHandle& dependency)
{
    const size_t groupCount = manager.m_Groups.size();
    if (groupCount == 0)
        return;

    void* memory = LabelAllocEx(sizeof(CullingGroupUpdate), alignof(CullingGroupUpdate), kMemTempJobAlloc, 0, __FILE__,
                                __LINE__);
    CullingGroupUpdate* update = new (memory) CullingGroupUpdate();
    update->input = &input;
    update->itemCount = int32_t(groupCount);
    update->items = static_cast<CullingGroupItem*>(LabelAllocEx(groupCount * sizeof(CullingGroupItem),
                                                                 alignof(CullingGroupItem), kMemTempJobAlloc, 0,
                                                                 __FILE__, __LINE__));
    uint64_t total = 0;
    for (size_t k = 0; k < groupCount; ++k)
    {
        CullingGroup& group = *manager.m_Groups[k];
        CullingGroupItem& item = update->items[k];
        item = CullingGroupItem{};
        item.spheres = group.m_Spheres;
        item.states = group.m_CurrentStates.data();
        item.mode = group.m_Thresholds.empty() ? kModeVisibility : kModeVisibility | kModeDistanceBands;
        if (group.m_TargetCamera != camera)
            item.mode &= ~kModeVisibility;
        if ((item.mode & kModeDistanceBands) != 0)
        {
            item.reference = group.CurrentReferencePoint();
            item.thresholds = group.m_Thresholds.data();
            item.bandCount = group.m_Thresholds.size();
            item.dropBeyondLastBand = !group.m_KeepBeyondLastBand;
        }
        // A running total: counts of 100, 0 and 50 give first values 0, 100 and 100, and the empty
        // group matches no range.
        item.first = total;
        item.count = uint64_t(group.m_SphereCount);
        total += item.count;
    }
    if (total == 0)
    {
        // No job will run, so nothing else would free the update.
        CullingGroupUpdate::Free(update);
        return;
    }

    const int rangeCount = SplitJobRanges(update->ranges, int(total), kMinimumSpheresPerCullingJob);
    JobGroupHandle jobs;
    // From here the jobs own the update and free it on completion; it must not be touched after
    // the wait.
    SubmitParallelJobAfter(jobs, &CullingGroupUpdate::CullRange, update, rangeCount, dependency,
                           &CullingGroupUpdate::Free);
    WaitForJobGroup(jobs);

    // Script handlers run now; a group disposed by one is freed after the last report.
    manager.m_Reporting = true;
    // The size is read again each time round because a handler may create a group, which is
    // appended to this list. Slots do not shift meanwhile, since disposal through
    // DisposeCullingGroup is postponed.
    for (size_t k = 0; k < manager.m_Groups.size(); ++k)
    {
        CullingGroup& group = *manager.m_Groups[k];
        if (group.m_TargetCamera == camera && !group.m_DisposeWhenReported)
            ReportCullingGroupChanges(group);
    }
    manager.m_Reporting = false;
    // Goes backwards because each delete moves the last group into the freed slot, and that group
    // has already been looked at. With groups 0 and 2 of three marked, 2 is deleted, 1 is kept,
    // then 0 is deleted and 1 takes slot 0.
    for (size_t k = manager.m_Groups.size(); k-- > 0;)
        if (k < manager.m_Groups.size() && manager.m_Groups[k]->m_DisposeWhenReported)
            OLVEX_DELETE(manager.m_Groups[k], kMemCulling);
}

// ---------------------------------------------------------------------------------------------
// Internal calls

namespace
{
void Dispose(rt::Object* self) { DisposeCullingGroup(self); }

void FinalizerFailure(rt::Object* self)
{
    OLVEX_ERROR("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
                "likely result in a crash.");
    DisposeCullingGroup(self);
}

// Both calls receive the script object rather than the group pointer, so null and already disposed
// objects are dealt with in DisposeCullingGroup.
const InternalCallEntry kCullingGroupCalls[] = {
    {culling_group_calls::Dispose, &Dispose},
    {culling_group_calls::FinalizerFailure, &FinalizerFailure},
};
} // namespace

void RegisterCullingGroupInternalCalls() { RegisterInternalCalls(kCullingGroupCalls, std::size(kCullingGroupCalls)); }
