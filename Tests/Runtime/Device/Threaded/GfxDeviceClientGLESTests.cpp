#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/Threaded/GfxDeviceClient.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/TextureFormat.h"
#include "Services/Memory/MemoryRouter.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <GLES3/gl3.h>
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


void TintLookup(const PropertySheetSet*, int, float* out, int* source)
{
    out[0] = 1.0f, out[1] = 0.5f, out[2] = 0.0f, out[3] = 1.0f;
    *source = 3;
}

// A tinted triangle over the clear, drawn from a program, buffers and a declaration the device
// makes itself; the pixels read back.
std::vector<uint8_t> DrawTriangle(GfxDevice& device)
{
    GpuProgramCreationRecord record;
    const std::string source = GlesTest::kGlesTriangleProgram;
    GpuProgram* program = device.MakeGpuProgram(source, record);
    EXPECT_NE(program, nullptr);
    if (program == nullptr || record.parameters == nullptr || record.channels == nullptr)
        return {};
    const GlesTest::ClipTriangle triangle = GlesTest::MakeClipTriangle(device);
    VertexBuffer* vertices = triangle.vertices;
    VertexDeclaration* declaration = triangle.declaration;
    GlesTest::BindProgram(device, program, record.parameters);
    device.BeginFrame();
    device.ApplyViewportRect(GfxRect{0, 0, 8, 8});
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device.ClearTarget(7, blue, 1.0f, 0);
    const VertexStreamSource stream = {vertices, 12, 0};
    const DrawRange range = {kTopologyTriangles, 0, 0, 0, 0, 3, 1};
    device.IssueBufferDraw(nullptr, &stream, 1, &range, 1, declaration, *record.channels);
    std::vector<uint8_t> pixels(8 * 8 * 4, 0xEE);
    EXPECT_TRUE(device.ReadPixelsToImage(0, 0, 8, 8, pixels.data()));
    device.EndFrame();
    device.DropVertexBuffer(vertices);
    // Programs are dropped at once by the real device: the context comes here for it.
    device.TakeContextOnThisThread();
    device.DropGpuProgram(program);
    device.DropContextFromThisThread();
    return pixels;
}

// Outside code (a plug-in's): a GL clear of whatever framebuffer GL has bound.
void OutsideClearsGreen(int)
{
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// How outside code gets GL: through a plug-in callback (on the thread that holds the context), or
// on the main thread around the device's preparation and recovery (a threaded device first hands
// the context over, as the shell's own GL work does).
enum class Outside
{
    kPluginCallback,
    kOnThisThread,
};

// An 8x8 texture target set (the device binds targets only at its next draw of its own), then
// outside code drawing: the target's first pixel.
uint32_t OutsideDrawIntoTheTarget(GfxDevice& device, Outside how, bool threaded)
{
    device.BeginFrame();
    RenderTargetSetup target = {};
    target.color[0] = device.MakeColorSurface(401, 8, 8, 1, 1, 2, kRTFormatARGB32, 0);
    target.depth = device.MakeDepthSurface(402, 8, 8, 1, 2, 2, 0);
    target.colorCount = 1;
    target.cubeFace = -1;
    device.SetRenderTargets(target);
    if (how == Outside::kPluginCallback)
        device.RunPluginCallback(&OutsideClearsGreen, 0);
    else
    {
        if (threaded)
            device.TakeContextOnThisThread();
        device.PrepareForOutsideRendering();
        OutsideClearsGreen(0);
        device.RecoverFromOutsideRendering();
        if (threaded)
            device.DropContextFromThisThread();
    }
    uint32_t pixel = 0;
    EXPECT_TRUE(device.ReadPixelsToImage(0, 0, 1, 1, &pixel));
    device.EndFrame();
    device.DropRenderSurface(target.color[0]);
    device.DropRenderSurface(target.depth);
    device.WaitForGpuIdle();
    return pixel;
}

} // namespace

// The EGL context moves to the render thread and back; what it draws there is what the device
// draws on the main thread.
TEST(GfxDeviceClientGLESTest, ClearsThroughTheRenderThreadGiveTheDirectPixels)
{
    GlesTest::s_ShellApi = 3;
    SetShellRenderingApiQuery(&GlesTest::ShellApi);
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

TEST(GfxDeviceClientGLESTest, ATriangleDrawnThroughTheRenderThreadGivesTheDirectPixels)
{
    FastPropertyName::StaticInitialize();
    SetPropertySheetLookups(PropertySheetLookups{nullptr, &TintLookup, nullptr, nullptr});
    GlesTest::s_ShellApi = 3;
    SetShellRenderingApiQuery(&GlesTest::ShellApi);
    RegisterGlesDeviceFactory();
    ResetGraphicsCaps();
    LogCapture capture;
    ASSERT_TRUE(InitializeGfxDevice());
    const std::vector<uint8_t> direct = DrawTriangle(CurrentGfxDevice());
    ShutdownGfxDevice();
    ASSERT_EQ(direct.size(), 8u * 8u * 4u);
    EXPECT_EQ(direct[0], 255) << "the triangle covers the lower-left corner";
    EXPECT_EQ(direct[1], 128);
    EXPECT_EQ(direct[(7 * 8 + 7) * 4 + 2], 255) << "the clear shows in the upper-right corner";

    ResetGraphicsCaps();
    GfxDevice* client = CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    SetCurrentGfxDevice(client); // as device creation makes it; programs are built for its kind
    EXPECT_EQ(DrawTriangle(*client), direct);
    SetCurrentGfxDevice(nullptr);
    OLVEX_DELETE(client, kMemGfxDevice);

    SetPropertySheetLookups(PropertySheetLookups{});
    SetGfxBackendFactory(nullptr);
    SetShellRenderingApiQuery(nullptr);
    SetGfxThreadingMode(0);
}

// Outside code draws into the target the engine set, on the threaded device as on the direct one,
// whether a plug-in callback runs it or it runs on the main thread around the device's preparation.
TEST(GfxDeviceClientGLESTest, OutsideCodeDrawsIntoTheTargetTheEngineSet)
{
    GlesTest::s_ShellApi = 3;
    SetShellRenderingApiQuery(&GlesTest::ShellApi);
    RegisterGlesDeviceFactory();
    constexpr uint32_t kGreen = 0xFF00FF00u; // RGBA bytes, little-endian
    for (Outside how : {Outside::kPluginCallback, Outside::kOnThisThread})
    {
        SCOPED_TRACE(how == Outside::kPluginCallback ? "plug-in callback" : "on the main thread");
        ResetGraphicsCaps();
        LogCapture capture;
        ASSERT_TRUE(InitializeGfxDevice());
        EXPECT_EQ(OutsideDrawIntoTheTarget(CurrentGfxDevice(), how, false), kGreen) << "direct";
        ShutdownGfxDevice();

        ResetGraphicsCaps();
        GfxDevice* client = CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded);
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(static_cast<GfxDeviceClient*>(client)->Worker()->HasThread());
        EXPECT_EQ(OutsideDrawIntoTheTarget(*client, how, true), kGreen) << "threaded";
        OLVEX_DELETE(client, kMemGfxDevice);
    }
    SetGfxBackendFactory(nullptr);
    SetShellRenderingApiQuery(nullptr);
    SetGfxThreadingMode(0);
}
