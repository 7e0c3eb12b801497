// The LOD group manager: per-camera state kept for 1 ms, dropped after the period, constant answers.

#include "Runtime/Scripting/LODGroupManager.h"

#include <gtest/gtest.h>

namespace
{
// Time in seconds, moved by hand so that the expiry checks don't depend on how fast the test runs.
double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

class LODManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variable outlives each test, so it is reset here before the manager gets the clock.
        s_Now = 10.0;
        manager.SetClock(&TestClock);
    }
    LODGroupManager manager;
    LODCameraParameters parameters;
    // Cameras are told apart by address, not by value: both members hold 0 but count as two
    // cameras.
    const int cameraA = 0;
    const int cameraB = 0;
};

TEST_F(LODManager, StartsWithOnlyTheReservedGroupAndDefaults)
{
    EXPECT_EQ(manager.GroupCount(), 1);
    EXPECT_EQ(manager.LODBias(), 1.0f);
    EXPECT_EQ(manager.MaximumLODLevel(), 0);
    EXPECT_EQ(manager.Period(), 0.5f);
    // The larger of the two arguments wins: (1, 3) gives 3 and (4, 3) gives 4.
    manager.SetMaximumLODLevel(1, 3);
    EXPECT_EQ(manager.MaximumLODLevel(), 3) << "raised to the quality settings' limit";
    manager.SetMaximumLODLevel(4, 3);
    EXPECT_EQ(manager.MaximumLODLevel(), 4);
}

TEST_F(LODManager, ComputationsUnderAMillisecondApartShareTheirArrays)
{
    const LODComputeResult first = LODGroupManager::ComputeForCamera(manager, parameters, &cameraA, 0.016f);
    EXPECT_EQ(first.groupCount, 1);
    EXPECT_EQ(first.masks[0], 0);
    EXPECT_EQ(first.fades[0], 0.0f);
    EXPECT_EQ(manager.ComputeCount(), 1);
    s_Now += 0.0009;
    const LODComputeResult again = LODGroupManager::ComputeForCamera(manager, parameters, &cameraA, 0.016f);
    // Compares the array pointers, not their contents, so a copy with equal values would fail.
    EXPECT_EQ(again.masks, first.masks);
    EXPECT_EQ(again.fades, first.fades);
    EXPECT_EQ(manager.ComputeCount(), 1) << "not recomputed";
    // Now 2.9 ms after the first computation, past the 1 ms window, so the count rises.
    s_Now += 0.002;
    LODGroupManager::ComputeForCamera(manager, parameters, &cameraA, 0.016f);
    EXPECT_EQ(manager.ComputeCount(), 2);
    LODGroupManager::ComputeForCamera(manager, parameters, &cameraB, 0.016f);
    EXPECT_EQ(manager.CameraCount(), 2) << "one state per camera";
}

TEST_F(LODManager, AnIdleCameraIsDroppedAtTheNextExpiry)
{
    LODGroupManager::ComputeForCamera(manager, parameters, &cameraA, 0.016f);
    LODGroupManager::ComputeForCamera(manager, parameters, &cameraB, 0.016f);
    s_Now += 0.4;
    // Refreshes camera B only. At the second expiry B has been idle for 0.2 s and A for 0.6 s,
    // against a period of 0.5 s.
    LODGroupManager::ComputeForCamera(manager, parameters, &cameraB, 0.016f);
    LODGroupManager::ExpireCameras(manager);
    EXPECT_EQ(manager.CameraCount(), 2) << "0.4 s idle is within the period";
    s_Now += 0.2;
    LODGroupManager::ExpireCameras(manager);
    EXPECT_EQ(manager.CameraCount(), 1) << "camera A idle 0.6 s";
    const int computed = manager.ComputeCount();
    LODGroupManager::ComputeForCamera(manager, parameters, &cameraA, 0.016f);
    EXPECT_EQ(manager.ComputeCount(), computed + 1) << "a fresh state computes at once";
    LODGroupManager::RemoveCamera(manager, &cameraA);
    // Removing a camera that is already gone changes nothing, so the count stays at 1 for camera
    // B.
    LODGroupManager::RemoveCamera(manager, &cameraA);
    EXPECT_EQ(manager.CameraCount(), 1);
}

TEST_F(LODManager, ManagerListAndFadeValues)
{
    // Starts with a bogus entry to show that the call overwrites what the list held. The pointer
    // is only compared, never dereferenced here.
    std::vector<LODGroupManager*> managers{reinterpret_cast<LODGroupManager*>(&s_Now)};
    LODGroupManager::ManagersForCamera(&cameraA, managers, false);
    ASSERT_EQ(managers.size(), LODGroupManagerIndices().EntryCount());
    EXPECT_EQ(managers[0], LODGroupManagerInstance());
    for (size_t i = 1; i < managers.size(); ++i)
        EXPECT_EQ(managers[i], nullptr);
    const LODComputeResult result = LODGroupManager::ComputeForCamera(manager, parameters, &cameraA, 0.016f);
    // No bit pattern of the mask, from none to all eight bits, changes the answer for group 0.
    for (uint8_t mask : {uint8_t{0}, uint8_t{1}, uint8_t{0xFF}})
        EXPECT_EQ(LODGroupManager::RendererFadeValue(0, mask, result.masks, result.fades), 0.0f);
}
} // namespace
