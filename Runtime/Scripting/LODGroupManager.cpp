/*
 * Holds one global manager, made and destroyed by a start-up hook, and answers each camera with
 * arrays of one mask and one fade per group record. ComputeForCamera finds or creates the camera's
 * state and recomputes it when more than a millisecond has passed. A state is freed by
 * ExpireCameras once it has gone uncomputed for longer than the period, by RemoveCamera, or with
 * the manager.
 */
#include "Runtime/Scripting/LODGroupManager.h"

#include "Services/Platform/Platform.h"
#include "Services/Utility/StartupShutdown.h"

#include <algorithm>

namespace
{
LODGroupManager* s_Instance = nullptr;
constexpr double kRecomputeInterval = 0.001;

void CreateGlobalManager(void*)
{
    if (s_Instance == nullptr)
        s_Instance = new LODGroupManager();
}

void DestroyGlobalManager(void*)
{
    delete s_Instance;
    s_Instance = nullptr;
}

const StartupShutdownHook s_LODGroupManagerHook(&CreateGlobalManager, &DestroyGlobalManager, 0);
} // namespace

HandleAllocator& LODGroupManagerIndices()
{
    // Never destroyed, so the manager's destructor can still release its index at shutdown.
    static HandleAllocator* indices = new HandleAllocator(kMemCulling);
    return *indices;
}

LODGroupManager* LODGroupManagerInstance()
{
    return s_Instance;
}

LODGroupManager::LODGroupManager()
    : m_ManagerIndex(static_cast<int>(LODGroupManagerIndices().AllocateIndex()) - 1), m_Groups(1, GroupRecord{}),
      m_Clock(&PlatformSecondsSinceStartup)
{
}

LODGroupManager::~LODGroupManager()
{
    for (CameraState* state : m_CameraStates)
        delete state;
    // Undoes the -1 of the constructor: the allocator counts its reserved entry 0, m_ManagerIndex
    // does not.
    LODGroupManagerIndices().Release(static_cast<uint32_t>(m_ManagerIndex + 1));
}

void LODGroupManager::SetClock(Clock clock)
{
    m_Clock = clock != nullptr ? clock : &PlatformSecondsSinceStartup;
}

LODGroupManager::CameraState* LODGroupManager::FindState(const void* camera)
{
    for (CameraState* state : m_CameraStates)
        if (state->camera == camera)
            return state;
    return nullptr;
}

void LODGroupManager::ManagersForCamera(const void*, std::vector<LODGroupManager*>& managers, bool)
{
    // Positions other than 0 stay null, so a caller has to expect null entries.
    managers.assign(LODGroupManagerIndices().EntryCount(), nullptr);
    if (!managers.empty())
        managers[0] = LODGroupManagerInstance();
}

LODComputeResult LODGroupManager::ComputeForCamera(LODGroupManager& manager, const LODCameraParameters&,
                                                   const void* camera, float)
{
    CameraState* state = manager.FindState(camera);
    if (state == nullptr)
    {
        const size_t groups = manager.m_Groups.size();
        state = new CameraState{camera, 0.0, std::vector<uint8_t>(groups, 0), std::vector<float>(groups, 0.0f)};
        manager.m_CameraStates.push_back(state);
    }
    const double now = manager.m_Clock();
    if (now - state->lastComputeTime > kRecomputeInterval)
    {
        state->lastComputeTime = now;
        // Groups from entry 1 on would select their levels here; this player registers none.
        for (size_t group = 1; group < state->masks.size(); ++group)
        {
            state->masks[group] = 0;
            state->fades[group] = 0.0f;
        }
        ++manager.m_ComputeCount;
    }
    // The pointers lead into the state's own vectors and die with the state, in ExpireCameras,
    // RemoveCamera or the destructor.
    return LODComputeResult{state->masks.data(), state->fades.data(), static_cast<int>(state->masks.size())};
}

void LODGroupManager::ExpireCameras(LODGroupManager& manager)
{
    const double now = manager.m_Clock();
    std::vector<CameraState*>& states = manager.m_CameraStates;
    for (size_t i = 0; i < states.size();)
    {
        if (now - states[i]->lastComputeTime <= manager.m_Period)
        {
            ++i;
            continue;
        }
        // The last state fills the gap and `i` stays where it is, so the moved state is tested
        // next. Order is not kept.
        delete states[i];
        states[i] = states.back();
        states.pop_back();
    }
}

void LODGroupManager::RemoveCamera(LODGroupManager& manager, const void* camera)
{
    std::vector<CameraState*>& states = manager.m_CameraStates;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i]->camera == camera)
        {
            delete states[i];
            states[i] = states.back();
            states.pop_back();
            return;
        }
}

float LODGroupManager::RendererFadeValue(int, uint8_t, const uint8_t*, const float*)
{
    // Every renderer is outside any group (mask 0): no cross-fade.
    return 0.0f;
}
