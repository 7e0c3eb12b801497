#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/EngineEntryShellEngine.h"
#include "Classes/Olvex/Display/PresentStats.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GfxPlayerLoopDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

TEST(ShellGraphics, DeviceForTheFirstApiOfTheBuildThatGivesOne)
{
    struct Case
    {
        std::vector<int32_t> build;
        bool metalDevice;
        bool created;
        int api, kind;
    };
    const Case cases[] = {
        {{}, false, true, 2, 8},          // no preference: ES 2.0
        {{16, 11, 8}, false, true, 3, 11}, // no Metal device: OpenGL ES
        {{16}, false, false, 0, 0},
        {{16, 11, 8}, true, true, 4, 16}, // the recording Metal device
    };
    BuildSettings buildSettings(0, kCreateObjectDefault);
    SetGameManagerAt(10, &buildSettings);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.build.size());
        buildSettings.m_GraphicsAPIs = c.build;
        Mtl::SetSystemDefaultDevice(c.metalDevice ? std::make_shared<Mtl::Device>() : nullptr);
        LogCapture capture;
        EXPECT_EQ(ShellCreateGraphicsDevice(0), c.created);
        EXPECT_EQ(AppShellRenderingApi(), c.api);
        EXPECT_EQ(HasGfxDevice(), c.created);
        if (c.created)
        {
            EXPECT_EQ(CurrentGfxDevice().GetRendererKind(), c.kind);
        }
        EXPECT_EQ(capture.All().find("No graphics device"), std::string::npos);
        EXPECT_EQ(capture.All().find("nothing is shown") != std::string::npos, c.metalDevice);
        ShutdownGfxDevice();
    }
    Mtl::ResetSystemDefaultDevice();
    SetGameManagerAt(10, nullptr);
    AppShellSetRenderingApi(0);
    // The Metal device's start made the main display with a Metal surface; a later test's display
    // must get a surface of its own API.
    DisplayManager::Destroy();
}

namespace
{
int s_Presented = 0;
void CountPresent(const OlvexFrameStats*) { ++s_Presented; }
} // namespace

TEST(ShellGraphics, TheFrameDrivesTheDevice)
{
    ASSERT_TRUE(ShellCreateGraphicsDevice(0));
    InstallGfxDeviceFrameHooks(&CountPresent);
    PlayerLoopDevice* loop = GetPlayerLoopServices().device;
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->IsUsable());
    loop->BeginFrame();
    EXPECT_TRUE(CurrentGfxDevice().IsInsideFrame());
    loop->EndFrame();
    EXPECT_FALSE(loop->IsInsideFrame());
    s_Presented = 0;
    loop->PresentFrame(GetPlayerFrameStats());
    EXPECT_EQ(s_Presented, 1);

    // A scene activation makes the device forget its cached state.
    ASSERT_NE(GetSceneActivationHooks().forgetGraphicsDeviceState, nullptr);
    CurrentGfxDevice().SetCullOverride(0);
    GetSceneActivationHooks().forgetGraphicsDeviceState();
    EXPECT_EQ(CurrentGfxDevice().GetCullOverride(), -1);

    RemoveGfxDeviceFrameHooks();
    EXPECT_EQ(GetPlayerLoopServices().device, nullptr);
    EXPECT_EQ(GetSceneActivationHooks().forgetGraphicsDeviceState, nullptr);
    ShutdownGfxDevice();
}

namespace
{
std::vector<int> s_PresentedDraws;
void RecordPresentedDraws(const OlvexFrameStats* player)
{
    OlvexPresentStats record;
    FillPresentStats(*player, &record);
    s_PresentedDraws.push_back(record.drawCalls);
}
} // namespace

// The present record carries the device's draw counts of the frame: the direct device's as they
// are, the threaded device's as the render thread's device counted them, a frame late (its counts
// come back at each statistics close as the copy taken at the previous close).
TEST(ShellGraphics, ThePresentRecordCarriesTheDevicesDrawCounts)
{
    struct Case
    {
        bool threaded;
        std::vector<int> presented;
    } const cases[] = {{false, {2, 1, 0}}, {true, {0, 2, 1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.threaded ? "threaded" : "direct");
        SetGfxDeviceStartThreaded(c.threaded);
        LogCapture capture;
        ASSERT_TRUE(ShellCreateGraphicsDevice(0));
        InstallGfxDeviceFrameHooks(&RecordPresentedDraws);
        PlayerLoopDevice* loop = GetPlayerLoopServices().device;
        s_PresentedDraws.clear();
        for (int draws : {2, 1, 0})
        {
            loop->BeginFrame();
            for (int i = 0; i < draws; ++i)
                CurrentGfxDevice().AddDrawCallStats(2, 6, 1);
            loop->EndFrame();
            loop->PresentFrame(GetPlayerFrameStats());
            loop->ResetFrameStats();
            CurrentGfxDevice().WaitForGpuIdle(); // the render thread keeps up, as the frames' waits make it
        }
        EXPECT_EQ(s_PresentedDraws, c.presented);
        RemoveGfxDeviceFrameHooks();
        ShutdownGfxDevice();
    }
    SetGfxDeviceStartThreaded(false);
    AppShellSetRenderingApi(0);
}

// Starting the player starts the frame statistics of the device the shell made, on the render
// thread's device too when the device runs threaded.
TEST(ShellGraphics, StartingThePlayerStartsTheDevicesFrameStatistics)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        SetGfxDeviceStartThreaded(threaded);
        LogCapture capture;
        ASSERT_TRUE(ShellCreateGraphicsDevice(0));
        ASSERT_EQ(&CurrentGfxDevice() != &RealGfxDevice(), threaded);
        EXPECT_FALSE(CurrentGfxDevice().GetFrameStats().timerRunning);
        AppShellStartPlayer();
        EXPECT_TRUE(CurrentGfxDevice().GetFrameStats().timerRunning);
        CurrentGfxDevice().WaitForGpuIdle();
        EXPECT_TRUE(RealGfxDevice().GetFrameStats().timerRunning);
        for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
            if (Object* manager = GetGameManagerAt(slot))
            {
                SetGameManagerAt(slot, nullptr);
                DestroyObjectNow(manager);
            }
        ShutdownGfxDevice();
    }
    SetGfxDeviceStartThreaded(false);
    AppShellSetRenderingApi(0);
}

// The device the shell makes is checked against the level it was made for when the graphics stage
// starts: Mesa's driver meets it; the same device with the driver version an older driver reports
// (1.9 for the OpenGL ES 2.0 level) ends the stage.
TEST(ShellGraphics, TheGraphicsStageChecksTheDeviceAgainstItsLevel)
{
    ASSERT_TRUE(ShellCreateGraphicsDevice(0));
    InstallGfxDeviceFrameHooks(&CountPresent);
    EngineServices& engine = GetEngineServices();
    ASSERT_NE(engine.checkGraphicsRequirements, nullptr);
    EXPECT_EQ(engine.checkGraphicsRequirements(), "");
    // The shutdown waits for the device's submitted work.
    EXPECT_NE(engine.waitForGraphicsDevice, nullptr);

    GlesCaps& gles = GetGraphicsCaps().gles;
    const GlesCaps surveyed = gles;
    ASSERT_EQ(gles.apiLevel, 1);
    gles.glMajorVersion = 1;
    gles.glMinorVersion = 9;
    {
        LogCapture capture;
        EXPECT_FALSE(PlayerInitEngineGraphics());
        EXPECT_NE(capture.All().find("PlayerInitEngineGraphics: GPU not supported; OpenGL ES 2.0 is required. Your GPU (" +
                                     GetGraphicsCaps().rendererString +
                                     ") or OpenGL ES drivers only supports OpenGL 1.9"),
                  std::string::npos)
            << capture.All();
    }
    gles = surveyed;

    RemoveGfxDeviceFrameHooks();
    EXPECT_EQ(engine.checkGraphicsRequirements, nullptr);
    EXPECT_EQ(engine.waitForGraphicsDevice, nullptr);
    ShutdownGfxDevice();
}

// A project set to the linear colour space renders linear on the device the shell made when that
// device renders sRGB (Mesa's OpenGL ES 3 does); a gamma project stays gamma, and without the
// shell's device nothing is linear.
TEST(ShellGraphics, ALinearProjectIsLinearWhereTheDeviceRendersSRGB)
{
    BuildSettings buildSettings(0, kCreateObjectDefault);
    buildSettings.m_GraphicsAPIs = {11};
    SetGameManagerAt(10, &buildSettings);
    PlayerSettings linear(0, kCreateObjectDefault), gamma(0, kCreateObjectDefault);
    linear.m_ActiveColorSpace = 1;
    gamma.m_ActiveColorSpace = 0;
    EXPECT_EQ(linear.GetSupportedColorSpace(), 0) << "no device yet";

    ASSERT_TRUE(ShellCreateGraphicsDevice(0));
    InstallGfxDeviceFrameHooks(&CountPresent);
    ASSERT_TRUE(GetGraphicsCaps().gles.hasSRGBTextures);
    EXPECT_EQ(linear.GetSupportedColorSpace(), 1);
    EXPECT_EQ(gamma.GetSupportedColorSpace(), 0);

    RemoveGfxDeviceFrameHooks();
    EXPECT_EQ(linear.GetSupportedColorSpace(), 0);
    ShutdownGfxDevice();
    SetGameManagerAt(10, nullptr);
    AppShellSetRenderingApi(0);
}

namespace
{
int ConsoleToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}
} // namespace

TEST(ShellGraphicsDeathTest, NoEsContextFailsTheStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A display that does not exist: EGL gives no context.
            setenv("DISPLAY", ":987", 1);
            SetConsolePrintHook(&ConsoleToStandardError);
            EngineEntryShellEngine engine;
            AppShellInitGraphics();
            std::fputs("still running\n", stderr);
        },
        ::testing::ExitedWithCode(1), "gfx device intialization failed\n");
}

TEST(ShellGraphics, AskingForTheRecordingMetalDevicePutsMetalFirst)
{
    BuildSettings buildSettings(0, kCreateObjectDefault);
    SetGameManagerAt(10, &buildSettings); // no preference: ES 2.0 alone
    Mtl::ResetSystemDefaultDevice();
    setenv("OLVEX_METAL", "recording", 1);
    Mtl::Log().Clear();
    LogCapture capture;
    EXPECT_TRUE(ShellCreateGraphicsDevice(0));
    EXPECT_EQ(AppShellRenderingApi(), 4);
    EXPECT_EQ(CurrentGfxDevice().GetRendererKind(), 16);
    // A run keeps only the counts of the calls; the summary comes at shutdown.
    EXPECT_FALSE(Mtl::Log().KeepsCalls());
    ShutdownGfxDevice();
    EXPECT_NE(capture.All().find("Metal: 0 passes, 0 draws, 0 presents, 0 commits, 0 validation errors\n"), std::string::npos)
        << capture.All();
    unsetenv("OLVEX_METAL");
    Mtl::Log().SetKeepCalls(true);
    Mtl::Log().Clear();
    Mtl::ResetSystemDefaultDevice();
    SetGameManagerAt(10, nullptr);
    AppShellSetRenderingApi(0);
    // The Metal device's start made the main display with a Metal surface; a later test's display
    // must get a surface of its own API.
    DisplayManager::Destroy();
}
