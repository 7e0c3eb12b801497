// The OpenGL ES device's texture records on Mesa: cube records, dropping bound textures, outside
// textures, and recovery after an injected context loss.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/GfxDeviceCallbacks.h"
#include "Runtime/Device/GpuResources.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace GlesTest;

namespace
{
const std::vector<uint8_t> kPixels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
GfxDeviceGLES* s_Device = nullptr;
int s_Reloads = 0;
// A 2x2 RGBA texture of the given bytes.
void Upload2x2(GfxDeviceGLES& device, TextureID id, const std::vector<uint8_t>& pixels)
{
    device.UploadTexture2DLevels(id, 2, pixels.data(), pixels.size(), 2, 2, kTexFormatRGBA32, 1, 3, 0, 0);
}
void ReuploadTexture60()
{
    ++s_Reloads;
    s_Device->DropTexture(60);
    Upload2x2(*s_Device, 60, kPixels);
}
// A texture reload as the engine runs it, texture by texture in id order: drop, upload again.
const std::vector<uint8_t> kOtherPixels = {200, 190, 180, 170, 160, 150, 140, 130, 120, 110, 100, 90, 80, 70, 60, 50};
void ReuploadTextures60And61()
{
    for (TextureID id : {60, 61})
    {
        s_Device->DropTexture(id);
        Upload2x2(*s_Device, id, id == 60 ? kPixels : kOtherPixels);
    }
}
// What the device's event lists heard, in order: 'L' objects lost (with the reloads done so far),
// 'R' reset.
std::string s_Heard;
void HeardObjectsLost() { s_Heard += "L" + std::to_string(s_Reloads); }
void HeardDeviceReset() { s_Heard += "R"; }
} // namespace

TEST(GlesTextureRecords, CubeRecordsAndOutsideTextures)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    const std::vector<uint8_t> faces(4 * 4 * 4 * 6, 0x40);
    device.UploadCubemapFaces(70, faces.data(), faces.size(), 64, 4, kTexFormatRGBA32, 1, 3, 0);
    const GlesTextureRecord* cube = device.TextureRecord(70, 4, false);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->dimension, 4);
    const uint32_t name = cube->name;
    EXPECT_NE(name, 0u);
    device.UploadCubemapFaces(70, faces.data(), faces.size(), 64, 4, kTexFormatRGBA32, 1, 1, 0);
    EXPECT_EQ(device.TextureRecord(70, 4, false)->name, name);

    // Adopting replaces the name and dimension and leaves the old GL texture alone.
    device.AdoptOutsideTexture(70, reinterpret_cast<void*>(uintptr_t{12345}), 3);
    EXPECT_EQ(device.QueryNativeTexture(70), reinterpret_cast<void*>(uintptr_t{12345}));
    EXPECT_EQ(device.TextureRecord(70, 4, false)->dimension, 3);
    EXPECT_TRUE(glIsTexture(name)); // straight from the library: the device never asks this
    device.ReleaseOutsideTexture(70);
    EXPECT_EQ(device.QueryNativeTexture(70), nullptr);
    EXPECT_EQ(NativeTextureFind(70), nullptr);
    device.ReleaseOutsideTexture(70); // no record: nothing happens
    GLuint old = name;
    GL_CALL(device.Api(), glDeleteTextures)(1, &old);
}

TEST(GlesTextureRecords, DroppingABoundTextureResetsEveryUnitNamingIt)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    device.UploadTexture2DLevels(61, 2, kPixels.data(), kPixels.size(), 2, 2, kTexFormatRGBA32, 1, 3, 0, 0);
    device.UploadTexture2DLevels(62, 2, kPixels.data(), kPixels.size(), 2, 2, kTexFormatRGBA32, 1, 3, 0, 0);
    const uint32_t name = device.TextureRecord(61, 2, false)->name;
    const TextureBindingRecord bindings[] = {{0, 0, 61}, {3, 0, 61}, {1, 0, 62}};
    device.BindTextureUnit(0, 3, bindings);
    ASSERT_EQ(device.State().textureUnits[3].texture, name);
    device.DropTexture(61);
    for (int unit : {0, 3})
    {
        EXPECT_EQ(device.State().textureUnits[unit].texture, static_cast<uint32_t>(-1)) << unit;
        EXPECT_EQ(device.State().textureUnits[unit].samplerMode, 4);
        EXPECT_EQ(device.State().textureUnits[unit].dimension, 0);
    }
    EXPECT_NE(device.State().textureUnits[1].texture, static_cast<uint32_t>(-1));
    EXPECT_EQ(device.TextureRecord(61, 2, false), nullptr);
    device.DropTexture(61); // no record: nothing happens
    device.DropTexture(62);
}

TEST(GlesTextureRecords, LostContextRecreatesTextures)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    s_Device = &device;
    s_Reloads = 0;
    SetGpuResourceReload(kGpuResourceTextures, &ReuploadTexture60);
    Upload2x2(device, 60, kPixels);

    s_Heard.clear();
    GfxDeviceCallbacks::Instance().afterObjectsLost.Register(&HeardObjectsLost);
    GfxDeviceCallbacks::Instance().afterDeviceReset.Register(&HeardDeviceReset);

    EXPECT_TRUE(device.TryRecoverDevice()); // not lost: nothing recreated, nobody told
    EXPECT_EQ(s_Reloads, 0);
    EXPECT_EQ(s_Heard, "");
    SetPlatformContextLost(true);
    EXPECT_TRUE(device.TryRecoverDevice());
    EXPECT_EQ(s_Reloads, 1);
    EXPECT_EQ(s_Heard, "L1R") << "the lists hear of the loss after the device's own reloads";
    GfxDeviceCallbacks::Instance().afterObjectsLost.Unregister(&HeardObjectsLost);
    GfxDeviceCallbacks::Instance().afterDeviceReset.Unregister(&HeardDeviceReset);
    bool lost = true;
    PlatformCheckContextLost(&lost);
    EXPECT_FALSE(lost);
    EXPECT_EQ(ReadTexture(device, 60, 2, 2), kPixels);
    SetGpuResourceReload(kGpuResourceTextures, nullptr);
    device.DropTexture(60);
    s_Device = nullptr;
}

// After a real loss the new context hands the old numbers out again. Texture 61 took the lower
// name before the loss; the reload gives 60 the first new name, which is 61's old one, so 61's
// drop must not delete by its old name.
TEST(GlesTextureRecords, AReloadAfterARealLossKeepsEveryTextureItUploaded)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    s_Device = &device;
    // A fresh context numbers its textures from the start again.
    ASSERT_TRUE(GlesPlatformLoseContext());
    ASSERT_TRUE(device.TryRecoverDevice());
    Upload2x2(device, 61, kOtherPixels);
    Upload2x2(device, 60, kPixels);
    ASSERT_LT(device.TextureRecord(61, 2, false)->name, device.TextureRecord(60, 2, false)->name);

    SetGpuResourceReload(kGpuResourceTextures, &ReuploadTextures60And61);
    ASSERT_TRUE(GlesPlatformLoseContext());
    ASSERT_TRUE(device.TryRecoverDevice());
    SetGpuResourceReload(kGpuResourceTextures, nullptr);
    EXPECT_EQ(ReadTexture(device, 60, 2, 2), kPixels);
    EXPECT_EQ(ReadTexture(device, 61, 2, 2), kOtherPixels);
    EXPECT_NE(device.TextureRecord(60, 2, false)->name, device.TextureRecord(61, 2, false)->name);
    device.DropTexture(60);
    device.DropTexture(61);
    s_Device = nullptr;
}

// An upload over a texture the GPU wrote (as a random-write target) owes the texture-update
// barrier, whatever the texture's dimension; one the GPU never wrote owes none.
TEST(GlesTextureRecords, UploadsOverGpuWrittenTexturesOweTheTextureUpdateBarrier)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    const std::vector<uint8_t> bytes(4 * 4 * 4 * 6, 0x40);
    struct Case
    {
        const char* kind;
        TextureID id;
        int dimension;
        void (*upload)(GfxDeviceGLES&, TextureID, const std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"2D", 80, 2,
         [](GfxDeviceGLES& d, TextureID id, const std::vector<uint8_t>& b) {
             d.UploadTexture2DLevels(id, 2, b.data(), 64, 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
         }},
        {"cube", 81, 4,
         [](GfxDeviceGLES& d, TextureID id, const std::vector<uint8_t>& b) {
             d.UploadCubemapFaces(id, b.data(), b.size(), 64, 4, kTexFormatRGBA32, 1, 0, 0);
         }},
        {"3D", 82, 3,
         [](GfxDeviceGLES& d, TextureID id, const std::vector<uint8_t>& b) {
             d.UploadTexture3DLevels(id, b.data(), 4 * 4 * 4 * 4, 4, 4, 4, kTexFormatRGBA32, 1, 0);
         }},
    };
    const uint32_t barrier = GlesTranslationTables::BarrierBits(7);
    ASSERT_NE(barrier, 0u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        for (bool written : {false, true})
        {
            device.State().pendingBarriers = 0;
            GlesTextureRecord* record = device.TextureRecord(c.id, c.dimension, true);
            // What a random write leaves on the texture: a serial newer than the last barrier.
            record->randomWriteSerial = written ? device.State().barrierSerial + 1 : 0;
            c.upload(device, c.id, bytes);
            EXPECT_EQ(device.State().pendingBarriers & barrier, written ? barrier : 0u) << "written " << written;
        }
        device.DropTexture(c.id);
    }
    device.State().pendingBarriers = 0;
}
