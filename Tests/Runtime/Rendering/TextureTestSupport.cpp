/*
 * Gives the texture tests an engine to run in and a device that records instead of drawing. The
 * startup runs once per process through a test environment, and a scope object then makes the
 * recording device current for a single test. Calls on the device append to its lists, which tests
 * read afterwards.
 */
#include "Tests/Runtime/Rendering/TextureTestSupport.h"

#include "Platform/Ravlet/Collector.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Services/Utility/StartupShutdown.h"

#include <gtest/gtest.h>

namespace
{
bool s_Ready = false;

// Registered while static objects are initialised, so it runs before the first test of a program
// that links this code. The test framework owns and deletes the environment.
struct Environment : ::testing::Environment
{
    void SetUp() override { EnsureTextureWorld(); }
};
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

void EnsureTextureWorld()
{
    if (s_Ready)
        return;
    // Set before the steps below, so a nested call returns at once instead of starting them again.
    s_Ready = true;
    rt::StartRuntime();
    RunStartupHooks();
    PublishRenderingClasses();
    RegisterEngineClassCallbacks();
    BuildClassDerivationTable();
    CreateMessageRegistry();
    RunClassInitializeCallbacks();
    RunClassPostInitializeCallbacks();
    BuildMessageHandlerTable();
}

void TextureRecordingDevice::UploadTexture2DLevels(TextureID id, int, const uint8_t* data, size_t size, int width,
                                                   int height, int format, int mipCount, uint32_t flags, int, int)
{
    calls.push_back("UploadTexture2DLevels");
    // The bytes are copied, because the pointer is only lent for the call. The last field is the
    // total size here, the bytes per face for a cube map and 0 for a 3D texture.
    uploads.push_back(RecordedUpload{"2D", id, width, height, 1, format, mipCount, flags,
                                     std::vector<uint8_t>(data, data + size), size});
    // The hook runs after recording, so it already finds this upload in the list.
    if (onUpload != nullptr)
        onUpload();
}

void TextureRecordingDevice::UploadCubemapFaces(TextureID id, const uint8_t* data, size_t size, size_t faceBytes,
                                                int edge, int format, int mipCount, uint32_t flags, int)
{
    calls.push_back("UploadCubemapFaces");
    uploads.push_back(RecordedUpload{"cube", id, edge, edge, 1, format, mipCount, flags,
                                     std::vector<uint8_t>(data, data + size), faceBytes});
}

void TextureRecordingDevice::UploadTexture3DLevels(TextureID id, const uint8_t* data, size_t size, int width,
                                                   int height, int depth, int format, int mipCount, uint32_t flags)
{
    calls.push_back("UploadTexture3DLevels");
    uploads.push_back(RecordedUpload{"3D", id, width, height, depth, format, mipCount, flags,
                                     std::vector<uint8_t>(data, data + size), 0});
}

void TextureRecordingDevice::ApplySamplerSettings(TextureID id, int dimension, int filter, int wrap, int aniso, float,
                                                  bool, int)
{
    calls.push_back("ApplySamplerSettings");
    samplers.push_back(RecordedSampler{id, dimension, filter, wrap, aniso});
}

void TextureRecordingDevice::DropTexture(TextureID id)
{
    calls.push_back("DropTexture");
    dropped.push_back(id);
}

bool TextureRecordingDevice::ReadTargetIntoImage(ImageView& image, int x, int y, int width, int height,
                                                 int destinationX, int destinationY)
{
    calls.push_back("ReadTargetIntoImage");
    // The rectangle is kept as requested. In a read at x 10, the pixel of column 3 gets 13/255 in
    // red.
    reads.push_back({x, y, width, height, destinationX, destinationY});
    // The "target" says where each pixel came from: its column in red, its row in green.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            SetPixelAt(image, destinationX + column, destinationY + row, true,
                       ColorRGBA((x + column) / 255.0f, (y + row) / 255.0f, 0, 1));
    return true;
}

TextureDeviceScope::TextureDeviceScope(int npotSupport, int maxTextureSize)
{
    // The reset comes first, as it would wipe the values set below.
    ResetGraphicsCaps();
    GetGraphicsCaps().gles.npotSupport = npotSupport;
    GetGraphicsCaps().maxTextureSize = maxTextureSize;
    GetGraphicsCaps().gles.has3DTextures = true;
    SetCurrentGfxDevice(&device);
}

TextureDeviceScope::~TextureDeviceScope()
{
    // The device is a member of this scope, so it must stop being current before it is destroyed.
    SetCurrentGfxDevice(nullptr);
    ResetGraphicsCaps();
    ResetTextureGlobals();
}

Texture2D* NewTexture2D(int width, int height, TextureFormat format, bool mipMaps)
{
    Texture2D* texture = NewEngineObject<Texture2D>(4, kMemTexture);
    texture->InitTexture(width, height, format, mipMaps ? kTextureCreateMipMaps : 0, 1, -1, nullptr);
    return texture;
}

void DestroyTexture(Object* texture) { DestroyObjectNow(texture); }
