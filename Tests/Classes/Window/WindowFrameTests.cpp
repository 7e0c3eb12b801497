// The client's frame in a real desktop window: a private Xvfb, an SDL window the EGL context draws
// into, a camera clearing to its colour (and a view of the shell drawn over it), and a screenshot of
// the window taken by the X server; and
// the window turning with the interface (a request, or Ctrl+R). Its own program: the context must
// draw into the window from its creation on, and a process draws into one window, so each test
// needs a process (a shard) of its own. Skips when Xvfb, ImageMagick's import or xdotool is
// missing.

#include "Classes/Input/Sensors.h"
#include "Classes/Input/TouchInput.h"
#include "Classes/Keyboard/SdlKeyboardInput.h"
#include "Classes/ProcessEntry.h"
#include "Classes/Screen/ScreenManager.h"
#include "Classes/Screen/ViewHandling.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/SdlWindow.h"
#include "Runtime/EngineAPI/System/Screen.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Rendering/Cameras/CameraInternalCalls.h"
#include "Tests/Classes/DisplayFrame/DisplayFrameSupport.h"
#include "Tests/Classes/ShellTestSupport.h"
#include "Tests/Classes/VirtualGamepad.h"
#include "Tests/Platform/UIKit/Window/PrivateXServer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// The window's pixels as the X server shows them: RGBA rows, top row first.
std::vector<uint8_t> WindowScreenshot(uintptr_t window)
{
    // One file per process: the tests run side by side in shards of their own.
    const std::string path = testing::TempDir() + "window_frame_screenshot_" + std::to_string(getpid()) + ".rgba";
    const std::string command =
        "import -silent -window " + std::to_string(window) + " -depth 8 rgba:" + path + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

TEST_F(DisplayFrameTest, TheCamerasClearColourShowsInTheWindow)
{
    PrivateXServer server;
    if (!server.Start())
        GTEST_SKIP() << server.Problem();
    if (!PrivateXServer::OnPath("import"))
        GTEST_SKIP() << "ImageMagick's import is not installed (package imagemagick): window tests skipped";
    SdlWindow sdl;
    ASSERT_TRUE(sdl.Open("window frame test", 32, 24));
    ASSERT_TRUE(GlesPlatformAttachWindow(sdl.NativeWindow()));
    for (int i = 0; i < 10; ++i)
        sdl.Pump(nullptr);

    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    scope.Main().RecreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, 0});
    screen.width = 32;
    screen.height = 24;
    Camera* camera = AddCamera();
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBA{0.2f, 0.6f, 1.0f, 1.0f});
    camera->ResetAspect();
    RunFrame(scope);
    sdl.Pump(nullptr);

    const std::vector<uint8_t> shot = WindowScreenshot(sdl.NativeWindow());
    ASSERT_EQ(shot.size(), 32u * 24u * 4u) << "a screenshot of the 32x24 window";
    for (auto [x, y] : {std::pair{0, 0}, std::pair{31, 23}, std::pair{16, 12}})
    {
        const uint8_t* p = shot.data() + (static_cast<size_t>(y) * 32 + static_cast<size_t>(x)) * 4;
        EXPECT_NEAR(p[0], 51, 1) << x << "," << y;
        EXPECT_NEAR(p[1], 153, 1) << x << "," << y;
        EXPECT_EQ(p[2], 255) << x << "," << y;
    }

    // A view the shell puts over the game view shows in the window too, over the camera's colour.
    scope.window.AddSubview(&scope.view);
    View panel(Rect{Point{4, 4}, Size{8, 6}});
    panel.SetBackgroundColor(ViewColor{1, 0, 0, 1});
    scope.window.AddSubview(&panel);
    RunFrame(scope);
    sdl.Pump(nullptr);
    const std::vector<uint8_t> over = WindowScreenshot(sdl.NativeWindow());
    ASSERT_EQ(over.size(), 32u * 24u * 4u);
    struct Expected
    {
        int x, y;
        uint8_t rgb[3];
    };
    const Expected expected[] = {{5, 5, {255, 0, 0}}, {11, 9, {255, 0, 0}}, {12, 5, {51, 153, 255}}, {20, 20, {51, 153, 255}}};
    for (const Expected& e : expected)
    {
        const uint8_t* p = over.data() + (static_cast<size_t>(e.y) * 32 + static_cast<size_t>(e.x)) * 4;
        EXPECT_NEAR(p[0], e.rgb[0], 1) << e.x << "," << e.y;
        EXPECT_NEAR(p[1], e.rgb[1], 1) << e.x << "," << e.y;
        EXPECT_NEAR(p[2], e.rgb[2], 1) << e.x << "," << e.y;
    }
    panel.RemoveFromSuperview();
    scope.view.RemoveFromSuperview();
}

// The colour of the window's pixel (x, y) in a screenshot of that width.
bool PixelIs(const std::vector<uint8_t>& shot, int width, int x, int y, const uint8_t (&rgb)[3])
{
    const uint8_t* p = shot.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return std::abs(p[0] - rgb[0]) <= 1 && std::abs(p[1] - rgb[1]) <= 1 && std::abs(p[2] - rgb[2]) <= 1;
}

// A 320 x 480 point interface at scale 2 in a 640 x 960 pixel window, run frame by frame as the
// client does: the orientation request carried out, the desktop window following the controller's
// window, the surface rebuilt when the view changed, the cameras, the present.
TEST_F(DisplayFrameTest, TheWindowTurnsWithTheInterface)
{
    PrivateXServer server;
    if (!server.StartWithTools({"import", "xdotool"}, "packages imagemagick, xdotool"))
        GTEST_SKIP() << server.Problem();
    SdlWindow sdl;
    ASSERT_TRUE(sdl.Open("window turn test", 640, 960));
    // A process draws into one window (ctest runs each of these tests in a shard of its own).
    if (!GlesPlatformAttachWindow(sdl.NativeWindow()))
        GTEST_SKIP() << "this process already draws into another window: run this test alone";
    sdl.Pump(nullptr);

    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    GlesPlatformKeepLastFrame(true);
    Screen::Main().Configure(Size{320, 480}, 2.0f);
    ResetScreenState();
    ScreenManagerIPhone manager;
    PublishScreenManager(&manager);
    RegisterCameraInternalCalls();
    manager.RequestOrientation(1);
    Window& window = scope.window;
    View& game = scope.view;
    window.SetFrame(Rect{Point{}, Size{320, 480}});
    game.SetFrame(Rect{Point{}, Size{320, 480}});
    ViewHandling handling(window, game);
    handling.WillStartWithViewController();
    window.SetRootViewController(handling.RootController());
    window.MakeKeyAndVisible();
    handling.SetEngineStarted(true);
    ASSERT_TRUE(ShellRecreateMainDisplaySurface(&window, &game));

    Camera* camera = AddCamera();
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBA{0.2f, 0.6f, 1.0f, 1.0f});
    int rebuilt = 0;
    auto frame = [&] {
        handling.CheckOrientationRequest();
        sdl.FollowWindow(window, game.ContentScaleFactor(), nullptr);
        rebuilt += ShellRecreateMainDisplaySurfaceIfNeeded(&window, &game, handling.CurrentOrientation()) ? 1 : 0;
        RunFrame(scope);
        sdl.Pump(nullptr);
    };
    auto lastFrame = [] {
        uint32_t width = 0, height = 0;
        const uint8_t* pixels = nullptr;
        GlesPlatformLastFrame(&width, &height, &pixels);
        return Size{static_cast<float>(width), static_cast<float>(height)};
    };
    frame();
    EXPECT_EQ(rebuilt, 0);
    EXPECT_EQ(OlvexEngine::Screen::get_width(), 640);
    EXPECT_EQ(lastFrame(), (Size{640, 960}));

    // Landscape left: within the next frame the window is 480 x 320 points, 960 x 640 pixels.
    manager.RequestOrientation(3);
    frame();
    EXPECT_EQ(window.Bounds().size, (Size{480, 320}));
    EXPECT_EQ(game.Frame(), (Rect{Point{}, Size{480, 320}}));
    EXPECT_EQ(sdl.PixelSize(), (Size{960, 640}));
    EXPECT_EQ(OlvexEngine::Screen::get_width(), 960);
    EXPECT_EQ(OlvexEngine::Screen::get_height(), 640);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(lastFrame(), (Size{960, 640}));
    // The same request again changes nothing; the X server shows the frame across the whole window.
    const int transitions = handling.Transitions();
    manager.RequestOrientation(3);
    frame();
    EXPECT_EQ(handling.Transitions(), transitions);
    EXPECT_EQ(rebuilt, 1);
    const uint8_t blue[3] = {51, 153, 255};
    const std::vector<uint8_t> shot = WindowScreenshot(sdl.NativeWindow());
    ASSERT_EQ(shot.size(), 960u * 640u * 4u) << "a screenshot of the 960x640 window";
    for (auto [x, y] : {std::pair{0, 0}, std::pair{959, 639}, std::pair{900, 20}})
        EXPECT_TRUE(PixelIs(shot, 960, x, y, blue)) << x << "," << y;

    // Auto-rotation asked twice transitions once and keeps the landscape.
    for (int i = 0; i < 2; ++i)
    {
        manager.RequestOrientation(5);
        frame();
    }
    EXPECT_EQ(handling.Transitions(), transitions + 1);
    EXPECT_EQ(sdl.PixelSize(), (Size{960, 640}));
    EXPECT_EQ(rebuilt, 1);

    // Ctrl+R in the window turns the device back to portrait.
    const std::string press =
        "xdotool windowfocus --sync " + std::to_string(sdl.NativeWindow()) + " key ctrl+r 2>/dev/null";
    ASSERT_EQ(std::system(press.c_str()), 0);
    for (int i = 0; i < 400 && AppShellIsAutoRotation(); ++i)
    {
        sdl.Pump(nullptr, ShellHandleSdlKeyEvent);
        SDL_Delay(5);
    }
    EXPECT_EQ(AppShellRequestedOrientation(), 1);
    frame();
    EXPECT_EQ(window.Bounds().size, (Size{320, 480}));
    EXPECT_EQ(sdl.PixelSize(), (Size{640, 960}));
    EXPECT_EQ(OlvexEngine::Screen::get_width(), 640);
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(lastFrame(), (Size{640, 960}));

    window.SetRootViewController(nullptr);
    PublishScreenManager(&screen);
    ResetScreenState();
}
} // namespace

// The client in a desktop window reads gamepads from its start on: a pad connected while it runs
// is opened through the window's events and its left stick moves the input's first two axes. (The
// fake engine runs no frame start, where the engine itself reads the pads each frame: the hook
// reads them as that frame start would.)
TEST(ClientWindow, AGamepadMovesTheInputAxesFromTheStartOfAWindowedRun)
{
    PrivateXServer server;
    if (!server.Start())
        GTEST_SKIP() << server.Problem();
    InitTouchInput();
    InputManager input(0, kCreateObjectDefault);
    SetGameManagerAt(1, &input);

    FakeShellEngine engine;
    TestFrameClock clock;
    ShellRunOptions options;
    options.window = true;
    options.seconds = 5.0;
    options.clock = &clock;
    int device = -1;
    SDL_Joystick* joystick = nullptr;
    int frames = 0;
    float x = 0.0f, y = 0.0f;
    options.frameHook = [&](Window&) {
        ++frames;
        if (device < 0)
        {
            // A pad plugged in after the start: it arrives as a device-added event.
            device = AttachVirtualGamepad("Window Test Pad");
            EXPECT_GE(device, 0) << SDL_GetError();
            joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
            if (joystick == nullptr)
                return false;
            SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
            SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32767); // pushed up
            return true;
        }
        ShellUpdateJoysticks();
        x = input.GetJoystickAxisValue(1, 0);
        y = input.GetJoystickAxisValue(1, 1);
        const bool done = (x == 1.0f && y == -1.0f) || frames > 30;
        if (done)
        {
            SDL_JoystickClose(joystick);
            SDL_JoystickDetachVirtual(device);
        }
        return !done;
    };
    char program[] = "olvex_client";
    char* argv[] = {program, nullptr};
    ASSERT_EQ(0, ShellProcessMain(1, argv, engine, options));
    EXPECT_EQ(1.0f, x);
    EXPECT_EQ(-1.0f, y);
    EXPECT_LE(frames, 30);
    SetGameManagerAt(1, nullptr);
}
