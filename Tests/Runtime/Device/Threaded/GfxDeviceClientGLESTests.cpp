#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GfxDeviceClient.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Services/Memory/MemoryRouter.h"
#include "Tests/Runtime/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Clears an 8x8 target, clears a scissored corner in another colour and reads it back.
std::vector<uint8_t> DrawAndRead(GfxDevice& device)
{
    device.BeginFrame();
    device.ApplyViewportRect(GfxRect{0, 0, 8, 8});
    device.DisableScissorRect();
    const float blue[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    device.ClearTarget(7, blue, 1.0f, 0);
    device.ApplyScissorRect(GfxRect{2, 3, 4, 2});
    const float red[4] = {1.0f, 0.0f, 0.25f, 1.0f};
    device.ClearTarget(1, red, 1.0f, 0);
    device.DisableScissorRect();
    std::vector<uint8_t> pixels(8 * 8 * 4, 0xEE);
    EXPECT_TRUE(device.ReadPixelsToImage(0, 0, 8, 8, pixels.data()));
    device.EndFrame();
    return pixels;
}

int s_ShellApi = 3;
int ShellApi() { return s_ShellApi; }
} // namespace

// The EGL context moves to the render thread and back; what it draws there is what the device
// draws on the main thread.
TEST(GfxDeviceClientGLESTest, ClearsThroughTheRenderThreadGiveTheDirectPixels)
{
    SetShellRenderingApiQuery(&ShellApi);
    RegisterGlesDeviceFactory();
    ResetGraphicsCaps();
    LogCapture capture; // the driver's description at creation
    ASSERT_TRUE(InitializeGfxDevice());
    const std::vector<uint8_t> direct = DrawAndRead(CurrentGfxDevice());
    ShutdownGfxDevice();
    ASSERT_EQ(direct[0], 51) << "the blue clear";
    ASSERT_EQ(direct[(4 * 8 + 3) * 4], 255) << "the red scissored clear";

    ResetGraphicsCaps();
    GfxDevice* client = CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(static_cast<GfxDeviceClient*>(client)->Worker()->HasThread());
    const std::vector<uint8_t> threaded = DrawAndRead(*client);
    EXPECT_EQ(threaded, direct);
    // The context can come to this thread and go back.
    client->TakeContextOnThisThread();
    EXPECT_EQ(DrawAndRead(*client), direct);
    client->DropContextFromThisThread();
    EXPECT_EQ(DrawAndRead(*client), direct);
    OLVEX_DELETE(client, kMemGfxDevice);

    SetGfxBackendFactory(nullptr);
    SetShellRenderingApiQuery(nullptr);
    SetGfxThreadingMode(0);
}
