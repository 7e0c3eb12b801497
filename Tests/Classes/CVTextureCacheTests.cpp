// CoreVideo texture caches on Mesa's OpenGL ES and on the recording Metal device.
#include "Classes/Olvex/Display/CVTextureCache.h"
#include "Tests/Classes/DisplayTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A 64 x 32 BGRA pattern whose every byte differs from its neighbours.
void FillPattern(CVPixelBuffer& buffer)
{
    for (size_t i = 0; i < buffer.bytes.size(); ++i)
        buffer.bytes[i] = uint8_t(i * 7 + i / 256);
}
} // namespace

TEST(CVTextureCache, PixelBufferBytesComeBackFromTheGlesTexture)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    scope.Main().RecreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, 0});
    CVTextureCache* cache = CreateCoreVideoTextureCache();
    ASSERT_NE(cache, nullptr);
    CVPixelBuffer* buffer = CreateCoreVideoPixelBuffer(64, 32);
    FillPattern(*buffer);
    const std::vector<uint8_t> original = buffer->bytes;
    CVTexture* texture = CreateTextureFromCoreVideoImage(cache, buffer, 64, 32);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(GetGLTextureFromCVTextureCache(texture), 0u);
    // The flush reads the texture back into the buffer: the bytes survive the round trip.
    std::fill(buffer->bytes.begin(), buffer->bytes.end(), 0);
    FlushCoreVideoTextureCache(cache);
    EXPECT_EQ(buffer->bytes, original);
    ReleaseCoreVideoTexture(texture);
    ReleaseCoreVideoTextureCache(cache);
    ReleaseCoreVideoPixelBuffer(buffer);
}

TEST(CVTextureCache, WithoutAContextTheCacheFailsWithItsMessage)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    SetMainScreenContextGLES(nullptr);
    LogCapture capture;
    EXPECT_EQ(CreateCoreVideoTextureCache(), nullptr);
    EXPECT_EQ(capture.All(), "Error at CVOpenGLESTextureCacheCreate: -6661");
    // An image larger than its buffer makes no texture either.
    Mtl::SetSystemDefaultDevice(std::make_shared<Mtl::Device>());
    AppShellSetRenderingApi(kRenderingApiMetal);
    CVTextureCache* cache = CreateCoreVideoTextureCache();
    ASSERT_NE(cache, nullptr);
    CVPixelBuffer* buffer = CreateCoreVideoPixelBuffer(8, 8);
    capture.Clear();
    EXPECT_EQ(CreateTextureFromCoreVideoImage(cache, buffer, 16, 8), nullptr);
    EXPECT_EQ(capture.All(), "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661");
    // On Metal the texture holds the buffer's bytes, and a flush brings rendered bytes back.
    FillPattern(*buffer);
    CVTexture* texture = CreateTextureFromCoreVideoImage(cache, buffer, 8, 8);
    ASSERT_NE(texture, nullptr);
    Mtl::TextureRef metal = GetMetalTextureFromCVTextureCache(texture);
    EXPECT_EQ(metal->Storage(0, 0), buffer->bytes);
    std::fill(metal->Storage(0, 0).begin(), metal->Storage(0, 0).end(), 0x5A);
    FlushCoreVideoTextureCache(cache);
    EXPECT_EQ(buffer->bytes, std::vector<uint8_t>(8 * 8 * 4, 0x5A));
    ReleaseCoreVideoTexture(texture);
    ReleaseCoreVideoTextureCache(cache);
    ReleaseCoreVideoPixelBuffer(buffer);
    AppShellSetRenderingApi(kRenderingApiOpenGLES3);
    Mtl::ResetSystemDefaultDevice();
}
