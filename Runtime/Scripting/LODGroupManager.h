#pragma once
// LODGroupManager: the engine's one level-of-detail manager, which camera culling asks every frame
// which level of each LOD group is visible and how far a cross-fade has gone. No component
// registers LOD groups in this player: the manager holds only its reserved entry 0 ("no group"),
// every renderer is outside any group and the answers are constant (no level, fade 0). It still
// follows the quality settings and keeps per-camera state, which culling and shadows read.
//
// Owns: its group records, and one state per camera that culled within the last period (0.5 s).
// Created by a start-up hook (order 0) and destroyed by its shutdown hook.
// Threads: main thread (culling).

#include "Services/Containers/HandleAllocator.h"

#include <cstdint>
#include <vector>

// What culling passes of the camera; the manager keeps it for the levels groups would select.
struct LODCameraParameters
{
    bool orthographic = false;
    float orthographicSize = 0.0f;
    float fieldOfView = 60.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
};

// The arrays of one camera's state: one mask byte and one fade per group record.
struct LODComputeResult
{
    const uint8_t* masks;
    const float* fades;
    int groupCount;
};

class LODGroupManager
{
public:
    struct GroupRecord
    {
        float worldReferencePoint[3];
        float worldSize;
        int32_t lodCount;
        uint32_t flags;
    };
    struct CameraState
    {
        const void* camera;
        double lastComputeTime;
        std::vector<uint8_t> masks;
        std::vector<float> fades;
    };
    using Clock = double (*)();

    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // Resizes the list to the index allocator's entries (the reserved one plus one per manager),
    // fills it with null and puts the global manager at position 0.
    static void ManagersForCamera(const void* camera, std::vector<LODGroupManager*>& managers, bool flag);
    // The camera's arrays: recomputed when more than 1 ms passed since its last computation,
    // else the last values. A camera without state gets a fresh one.
    static LODComputeResult ComputeForCamera(LODGroupManager& manager, const LODCameraParameters& parameters,
                                             const void* camera, float deltaTime);
    // Drops every camera state not computed for longer than the period.
    static void ExpireCameras(LODGroupManager& manager);
    // A camera that released its resources.
    static void RemoveCamera(LODGroupManager& manager, const void* camera);
    // 0 for a renderer outside every group (LOD level mask 0), which is every renderer here.
    static float RendererFadeValue(int groupIndex, uint8_t lodLevelMask, const uint8_t* masks, const float* fades);

    int ManagerIndex() const { return m_ManagerIndex; }
    int GroupCount() const { return static_cast<int>(m_Groups.size()); }
    int CameraCount() const { return static_cast<int>(m_CameraStates.size()); }
    float LODBias() const { return m_LODBias; }
    int MaximumLODLevel() const { return m_MaximumLODLevel; }
    float Period() const { return m_Period; }
    // How many group recomputations ran (for tests and profiling).
    int ComputeCount() const { return m_ComputeCount; }

    // From the active quality level; the maximum level never drops below the settings' limit.
    void SetLODBias(float bias) { m_LODBias = bias; }
    void SetMaximumLODLevel(int level, int lowerLimit) { m_MaximumLODLevel = level < lowerLimit ? lowerLimit : level; }
    // The seconds clock (PlatformSecondsSinceStartup by default).
    void SetClock(Clock clock);

private:
    CameraState* FindState(const void* camera);

    int m_ManagerIndex;
    std::vector<GroupRecord> m_Groups;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_Period = 0.5f;
    std::vector<CameraState*> m_CameraStates;
    Clock m_Clock;
    int m_ComputeCount = 0;
};

// The global manager, or null outside the engine's start-up and shutdown.
LODGroupManager* LODGroupManagerInstance();
// The index allocator of managers (entry 0 reserved).
HandleAllocator& LODGroupManagerIndices();
