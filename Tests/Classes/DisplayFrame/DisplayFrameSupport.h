#pragma once
// The shell's frame with real cameras: the camera world of the rendering tests with the camera
// render steps installed, and one frame run as the controller runs it.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Services/Threads/JobScheduler.h"
#include "Tests/Classes/DisplayTestSupport.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"

// Culling runs as jobs: a scheduler for the test when the process has none.
struct SchedulerScope
{
    SchedulerScope()
    {
        if (own)
            CreateJobSchedulerWithWorkers(2);
    }
    ~SchedulerScope()
    {
        if (own)
            DestroyJobScheduler();
    }
    const bool own = !HasJobScheduler();
};

class DisplayFrameTest : public CameraWorldTest
{
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        FastPropertyName::StaticInitialize();
        saved = GetCameraHooks();
        InstallCameraRenderSteps();
    }
    void TearDown() override
    {
        RemoveCameraRenderSteps();
        GetCameraHooks() = saved;
        CameraWorldTest::TearDown();
    }

    // One frame as the controller runs it: the display's buffers bound, the cameras, present.
    static void RunFrame(DisplayScope& scope)
    {
        OlvexDisplaySurfaceGLES& surface = scope.Surface();
        scope.Device().BeginFrame();
        AppShellSetRenderTarget(surface.engineColorBuffer, surface.engineDepthBuffer);
        CameraRegistry::Instance()->RenderCameras();
        scope.Device().EndFrame();
        EndFrameOnDisplays();
        ShellPresentDisplays();
    }

    SchedulerScope scheduler;
    CameraHooks saved{};
};
