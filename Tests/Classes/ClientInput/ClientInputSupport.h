#pragma once
// The headless client's input road in one program: a 64 x 64 window whose engine view hands
// touches to the shell, the shell's touch list and mouse emulation behind the scripted Input,
// physics for ray casts, and frames run as the client runs them (the shell's frame start, then
// the real player loop) on the test's clock. Scenes are built with the toolkit's drawing world
// (engine cameras, a device, the UI shaders) and the frame can be read back and compared with a
// reference image of the fixtures. Log output is captured; a managed exception in it fails the
// test.
#include "Classes/Input/InputInternalCalls.h"
#include "Classes/Input/MouseEmulation.h"
#include "Classes/Input/TouchInput.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Screen/ScreenManager.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/View.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Services/Threads/JobScheduler.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/GUIEventManager.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Classes/EngineTouchView.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace toolkit_test
{
// The physics classes join the engine this program starts, so before it starts.
inline const bool s_ClientPhysicsPublished = (PublishPhysicsClasses(), true);

// The client world's square screen, in pixels.
inline constexpr int kClientScreen = 64;

// The client world's screen images: the shared helpers at its size.
inline bool ReadScreenImage(const char* path, std::vector<uint8_t>& rgba)
{
    return ReadScreenImage(path, rgba, kClientScreen, kClientScreen);
}

inline int DifferenceFromReference(const std::vector<uint8_t>& frame, const char* path, const char* writeVariable)
{
    return DifferenceFromReference(frame, path, writeVariable, kClientScreen, kClientScreen);
}

class ClientInputWorld : public DrawingWorld
{
protected:
    static constexpr int kScreen = kClientScreen;

    void SetUp() override
    {
        DrawingWorld::SetUp();
        m_Log = std::make_unique<LogCapture>();
        RegisterPhysicsInternalCalls();
        RegisterTouchInternalCalls();
        if (GetGameManagerAt(9) == nullptr)
            SetGameManagerAt(9, CreateObjectOfClass(kClassID_PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        if (GUIEventManagerInstance() == nullptr)
            RunStartupHooks();
        m_Input.emplace(0, kCreateObjectDefault);
        SetGameManagerAt(1, &*m_Input);
        // The shell's screen: one pixel per window point.
        Screen().width = Screen().height = kScreen;
        ResetScreenState();
        CreateScreenManager();
        AppShellUpdateSurfaceSize(kScreen, kScreen, 1);
        InitTouchInput();
        ResetMouseEmulation();
        m_Controller.SetView(&m_EngineView);
        m_Window.SetRootViewController(&m_Controller);
        SetTouchEngineView(&m_EngineView);
        m_SavedServices = GetPlayerLoopServices();
        InstallEngineFrameServices();
    }
    void TearDown() override
    {
        EXPECT_EQ(m_Log->All().find("Exception"), std::string::npos) << m_Log->All();
        m_Log.reset();
        GetPlayerLoopServices() = m_SavedServices;
        SetTouchEngineView(nullptr);
        ShutdownTouchInput();
        DestroyScreenManager();
        SetGameManagerAt(1, nullptr);
        GUIEventManagerInstance()->Clear();
        DrawingWorld::TearDown();
    }
    // An orthographic camera of one unit per pixel, the world origin in the screen's middle.
    rt::Ref<OlvexEngine::Camera> MakeScreenCamera(const char* name)
    {
        GO eye = MakeObject(name);
        eye->get_transform()->set_position(OlvexEngine::Vector3(0, 0, -10));
        rt::Ref<OlvexEngine::Camera> camera = eye->AddComponent<OlvexEngine::Camera>();
        camera->set_orthographic(true);
        camera->set_orthographicSize(kScreen / 2);
        camera->set_nearClipPlane(0.3f);
        camera->set_farClipPlane(100.0f);
        return camera;
    }
    // One frame as the client runs it: the shell's frame start, then the player loop.
    void Loop(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            s_Now += kStep;
            m_Clock.time = s_Now;
            ++m_Clock.frame;
            AppShellBeginFrame();
            PlayerLoop();
        }
    }
    // The cameras drawn on the device and the whole screen read back, rows from the bottom.
    std::vector<uint8_t> CaptureScreen()
    {
        GfxDeviceGLES& device = m_Device->Device();
        device.BeginFrame();
        CameraRegistry::Instance()->RenderCameras();
        device.EndFrame();
        std::vector<uint8_t> rgba(kScreen * kScreen * 4);
        EXPECT_TRUE(device.ReadPixelsToImage(0, 0, kScreen, kScreen, rgba.data()));
        return rgba;
    }
    // A finger down and up again at a window point (y grows downwards), a frame apart.
    void Tap(float x, float y)
    {
        const int id = m_Fingers.Begin(Point{x, y}, s_Now);
        Loop();
        m_Fingers.End(id, s_Now);
        Loop(3);
    }

    std::unique_ptr<LogCapture> m_Log;
    std::optional<InputManager> m_Input;
    PlayerLoopServices m_SavedServices{};
    Window m_Window{Rect{Point{}, Size{float(kScreen), float(kScreen)}}};
    ViewController m_Controller;
    EngineTouchView m_EngineView{Rect{Point{}, Size{float(kScreen), float(kScreen)}}};
    TouchInjector m_Fingers{m_Window};
};

// The client world whose cameras render on the device: frames can be captured and compared with
// the reference images of the fixtures (PNG, top row first).
class RenderedClientWorld : public ClientInputWorld
{
protected:
    void SetUp() override
    {
        ClientInputWorld::SetUp();
        m_OwnScheduler = !HasJobScheduler();
        if (m_OwnScheduler)
            CreateJobSchedulerWithWorkers(2);
        InstallCameraRenderSteps();
    }
    void TearDown() override
    {
        RemoveCameraRenderSteps();
        ClientInputWorld::TearDown();
        if (m_OwnScheduler)
            DestroyJobScheduler();
    }
    // R G B A of the captured pixel at (x, y), counted from the bottom left.
    static const uint8_t* PixelOf(const std::vector<uint8_t>& rgba, int x, int y) { return &rgba[(y * kScreen + x) * 4]; }

    bool m_OwnScheduler = false;
};
} // namespace toolkit_test
