// The client's frame in a real desktop window: a private Xvfb, an SDL window the EGL context draws
// into, a camera clearing to its colour, and a screenshot of the window taken by the X server.
// Its own program: the context must draw into the window from its creation on. Skips when Xvfb
// or ImageMagick's import is missing.

#include "Platform/UIKit/SdlWindow.h"
#include "Tests/Classes/DisplayFrame/DisplayFrameSupport.h"
#include "Tests/Platform/UIKit/Window/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The window's pixels as the X server shows them: RGBA rows, top row first.
std::vector<uint8_t> WindowScreenshot(uintptr_t window)
{
    const std::string path = testing::TempDir() + "window_frame_screenshot.rgba";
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
    XvfbServer server;
    if (!server.Start())
        GTEST_SKIP() << server.Problem();
    if (!XvfbServer::OnPath("import"))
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
}
} // namespace
