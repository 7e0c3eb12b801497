#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/GLES/GlesBlitProgram.h"
#include "Runtime/Device/GLES/GlesTextures.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/Pvrtc.h"
#include "Runtime/Image/TextureSizes.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <vector>

using namespace GlesTest;

namespace
{
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
    {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}
} // namespace

TEST(GlesTextures, UploadFormatsAndFallbacks)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    struct Case
    {
        int format, upload;
        bool decoded;
    };
    const Case cases[] = {
        {kTexFormatARGB4444, kTexFormatRGBA4444, false}, {kTexFormatBGR24, kTexFormatRGB24, false},
        {kTexFormatARGB32, kTexFormatRGBA32, false},     {kTexFormatRGB24, kTexFormatRGB24, false},
        {kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, true}, {kTexFormatDXT5, kTexFormatDXT5, false},
        {kTexFormatETC2_RGBA8, kTexFormatETC2_RGBA8, false}, {kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGB_4x4, false},
    };
    for (const Case& c : cases)
    {
        bool decoded = false;
        EXPECT_EQ(GlesUploadFormat(c.format, &decoded), c.upload) << c.format;
        EXPECT_EQ(decoded, c.decoded) << c.format;
    }
    // Without the device formats: DXT is decoded in software, ETC and ASTC are refused.
    GraphicsCaps& caps = GetGraphicsCaps();
    for (int format : {kTexFormatDXT5, kTexFormatETC2_RGBA8, kTexFormatASTC_RGB_4x4, kTexFormatETC_RGB4})
        caps.supportsTextureFormat[format] = false;
    bool decoded = false;
    EXPECT_EQ(GlesUploadFormat(kTexFormatDXT5, &decoded), kTexFormatRGBA32);
    EXPECT_TRUE(decoded);
    EXPECT_EQ(GlesUploadFormat(kTexFormatETC2_RGBA8, &decoded), -1);
    EXPECT_EQ(GlesUploadFormat(kTexFormatASTC_RGB_4x4, &decoded), -1);
    LogCapture capture;
    const std::vector<uint8_t> etc(64, 0);
    scope.Device().UploadTexture2DLevels(40, 2, etc.data(), etc.size(), 8, 8, kTexFormatETC2_RGBA8, 1, 0, 0, 0);
    EXPECT_NE(capture.All().find("Texture format 47 is not supported"), std::string::npos) << capture.All();
}

TEST(GlesTextures, PixelsArriveAfterConversionOrDecoding)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GL_CALL(scope.Api(), glGetError)();
    {
        // PVRTC is decoded in software, with the warning, and GL holds the decoder's pixels.
        const std::vector<uint8_t> blocks = Pattern(16 * 16 / 2, 7);
        std::vector<uint8_t> expected(16 * 16 * 4);
        ASSERT_TRUE(DecodePvrtc(kTexFormatPVRTC_RGBA4, 16, 16, blocks.data(), blocks.size(), 16, expected.data()));
        LogCapture capture;
        device.UploadTexture2DLevels(41, 2, blocks.data(), blocks.size(), 16, 16, kTexFormatPVRTC_RGBA4, 1, 0, 0, 0);
        EXPECT_EQ(capture.All(), "WARNING: PVRTC texture format is not supported, decompressing texture\n");
        EXPECT_EQ(ReadTexture(device, 41, 16, 16), expected);
    }
    {
        // BGR24 arrives as RGB24: bytes B, G, R read back as R, G, B, 255.
        const uint8_t bgr[2 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
        device.UploadTexture2DLevels(42, 2, bgr, sizeof(bgr), 2, 2, kTexFormatBGR24, 1, 0, 0, 0);
        const std::vector<uint8_t> expected = {30, 20, 10, 255, 60, 50, 40, 255, 90, 80, 70, 255, 120, 110, 100, 255};
        EXPECT_EQ(ReadTexture(device, 42, 2, 2), expected);
    }
    {
        // ARGB4444 0xF842 (a=F r=8 g=4 b=2) arrives as RGBA4444.
        const uint16_t argb[4] = {0xF842, 0xF842, 0xF842, 0xF842};
        device.UploadTexture2DLevels(43, 2, reinterpret_cast<const uint8_t*>(argb), sizeof(argb), 2, 2,
                                     kTexFormatARGB4444, 1, 0, 0, 0);
        const std::vector<uint8_t> pixels = ReadTexture(device, 43, 2, 2);
        EXPECT_EQ(pixels[0], 0x88);
        EXPECT_EQ(pixels[1], 0x44);
        EXPECT_EQ(pixels[2], 0x22);
        EXPECT_EQ(pixels[3], 0xFF);
    }
    {
        // Native compressed formats go up without a warning or a GL error.
        LogCapture capture;
        const std::vector<uint8_t> blocks = Pattern(4 * 16, 3);
        device.UploadTexture2DLevels(44, 2, blocks.data(), blocks.size(), 8, 8, kTexFormatDXT5, 1, 0, 0, 0);
        device.UploadTexture2DLevels(45, 2, blocks.data(), blocks.size(), 8, 8, kTexFormatETC2_RGBA8, 1, 0, 0, 0);
        device.UploadTexture2DLevels(46, 2, blocks.data(), blocks.size(), 8, 8, kTexFormatASTC_RGB_4x4, 1, 0, 0, 0);
        EXPECT_EQ(capture.All(), "");
        EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
    }
    {
        // Four mips asked for with bytes for one: only the first level is read.
        const std::vector<uint8_t> one(4 * 4 * 4, 0x7F);
        EXPECT_EQ(UploadTextureLevelsGLES(device, 47, 2, kTexFormatRGBA32, one.data(), one.size(), one.size(), 4, 4, 1, 3,
                                          0),
                  one.size());
    }
}

TEST(GlesTextures, ReadTargetIntoImageWritesAtTheDestination)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    device.ApplyViewportRect(GfxRect{0, 0, 640, 480});
    device.ClearTarget(7, color, 1.0f, 0);
    std::vector<uint8_t> rgb(8 * 3, 0xEE);
    ImageView image(8, 1, 8 * 3, kTexFormatRGB24, rgb.data());
    ASSERT_TRUE(device.ReadTargetIntoImage(image, 0, 0, 2, 1, 5, 0));
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(rgb[i], 0xEE) << i;
    EXPECT_EQ(rgb[15], 255);
    EXPECT_NEAR(rgb[16], 128, 1);
    EXPECT_EQ(rgb[17], 0);
    EXPECT_EQ(rgb[20], 0);
    // A format it cannot read into, or a rectangle past the image, leaves it unchanged.
    std::vector<uint8_t> dxt(16, 0xEE);
    ImageView compressed(4, 4, 8, kTexFormatDXT1, dxt.data());
    EXPECT_FALSE(device.ReadTargetIntoImage(compressed, 0, 0, 4, 4, 0, 0));
    EXPECT_FALSE(device.ReadTargetIntoImage(image, 0, 0, 4, 1, 5, 0));
    EXPECT_EQ(rgb[0], 0xEE);
}

TEST(GlesBlit, CopiesTexelsExactly)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    const uint8_t texels[2 * 2 * 4] = {255, 0, 0, 10, 0, 255, 0, 20, 0, 0, 255, 30, 40, 50, 60, 40};
    device.UploadTexture2DLevels(50, 2, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    for (int variant : {0, 1})
    {
        SCOPED_TRACE(variant);
        GlesBlitProgram blit;
        ASSERT_TRUE(blit.Create(device, variant));
        const uint32_t program = blit.Program();
        EXPECT_TRUE(blit.Create(device, variant));
        EXPECT_EQ(blit.Program(), program);
        uint8_t pixels[16] = {};
        ASSERT_TRUE(BlitIntoTwoByTwo(device, blit, 50, pixels));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(pixels[i], i % 4 == 3 && variant == 0 ? 255 : texels[i]) << i;
        blit.Release(device.Api());
        EXPECT_EQ(blit.Program(), 0u);
    }
    // A region blit keeps scissoring on with the same rectangle.
    GlesBlitProgram& copy = device.CopyBlitProgram();
    device.ApplyScissorRect(GfxRect{1, 1, 5, 5});
    copy.BlitRegion(device, 2, 2, 50, 0, 0, 1, 1, GfxRect{0, 0, 1, 1});
    EXPECT_TRUE(device.IsScissorRectOn());
    EXPECT_EQ(device.ReadScissorRect(), (GfxRect{1, 1, 5, 5}));
    EXPECT_EQ(device.ReadViewportRect(), (GfxRect{0, 0, 2, 2}));
}

TEST(GlesUniformBuffers, UploadOnlyWhatChanged)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GlesApi& api = scope.Api();
    GlesUniformBufferCache cache;
    cache.Reserve(api, 3, 64);
    cache.Reserve(api, 3, 64);
    cache.Reserve(api, 3, 32);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.Find(3, 2, 32), 1);
    EXPECT_EQ(cache.Find(4, -1, 32), -1);
    cache.Commit(api);
    EXPECT_FALSE(cache.Dirty(0));
    const uint32_t value = 7;
    cache.Write(0, 4, &value, 4);
    EXPECT_TRUE(cache.Dirty(0));
    cache.Commit(api);
    cache.Write(0, 4, &value, 4);
    EXPECT_FALSE(cache.Dirty(0));
    // A write past the shadow is ignored.
    const uint8_t big[16] = {1};
    cache.Write(1, 24, big, 16);
    EXPECT_FALSE(cache.Dirty(1));
    cache.Clear(api);
    EXPECT_EQ(cache.Size(), 0u);
}

TEST(GlesTextures, FormatsStoredElsewhereSampleThroughTheirSwizzle)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    ASSERT_EQ(GetGraphicsCaps().gles.textureSwizzle, 2);
    GfxDeviceGLES& device = scope.Device();
    GlesBlitProgram blit;
    ASSERT_TRUE(blit.Create(device, 1));  // keeps the texture's alpha
    struct Case
    {
        const char* name;
        int format;
        std::vector<uint8_t> texel;  // one texel in the format's own byte order
        std::vector<uint8_t> sampled;
    };
    // BGR24 is converted to RGB24 on upload: a swizzle on top would swap red and blue back.
    const Case cases[] = {
        {"Alpha8 stored as red", kTexFormatAlpha8, {0x80}, {0, 0, 0, 0x80}},
        {"BGRA32 stored as RGBA", kTexFormatBGRA32, {10, 20, 30, 40}, {30, 20, 10, 40}},
        {"BGR24 converted", kTexFormatBGR24, {10, 20, 30}, {30, 20, 10, 255}},
        {"RGBA32 as itself", kTexFormatRGBA32, {10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    TextureID id = 150;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> texels;
        for (int i = 0; i < 4; ++i)
            texels.insert(texels.end(), c.texel.begin(), c.texel.end());
        device.UploadTexture2DLevels(id, 2, texels.data(), texels.size(), 2, 2, c.format, 1, 0, 0, 0);
        device.ApplyViewportRect(GfxRect{0, 0, 2, 2});
        const float clear[4] = {0, 0, 0, 0};
        device.ClearTarget(1, clear, 1.0f, 0);
        blit.BlitFullscreen(device, id++);
        uint8_t pixel[4] = {};
        ASSERT_TRUE(device.ReadPixelsToImage(0, 0, 1, 1, pixel));
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), c.sampled);
    }
    blit.Release(device.Api());
}

TEST(GlesTextures, VolumeAndRegionUploads)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GlesApi& api = scope.Api();
    GL_CALL(api, glGetError)();
    {
        // A 4x4x2 ARGB32 volume of two levels: every slice converted to RGBA.
        std::vector<uint8_t> argb;
        for (int level = 0; level < 2; ++level)
            for (int texel = 0; texel < (level == 0 ? 32 : 4); ++texel)
                argb.insert(argb.end(), {255, static_cast<uint8_t>(texel), static_cast<uint8_t>(level), 7});
        EXPECT_EQ(UploadTextureLevelsGLES(device, 160, 3, kTexFormatARGB32, argb.data(), argb.size(), argb.size(), 4,
                                          4, 2, 2, 0),
                  argb.size());
        EXPECT_EQ(GL_CALL(api, glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
        GLuint framebuffer = 0;
        GL_CALL(api, glGenFramebuffers)(1, &framebuffer);
        api.BindFramebuffer(0, framebuffer);
        api.BindFramebuffer(1, framebuffer);
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, device.TextureRecord(160, 3, false)->name, 0,
                                  1);  // the test reads GL directly
        uint8_t pixel[4] = {};
        GL_CALL(api, glReadPixels)(1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{17, 0, 7, 255}));  // texel 16 + 1
        api.BindFramebuffer(0, 0);
        api.BindFramebuffer(1, 0);
        api.DeleteFramebuffer(&framebuffer);
    }
    {
        // A BGR24 region converted like the whole texture was; bytes short of the region change nothing.
        const std::vector<uint8_t> black(4 * 4 * 3, 0);
        device.UploadTexture2DLevels(161, 2, black.data(), black.size(), 4, 4, kTexFormatBGR24, 1, 0, 0, 0);
        std::vector<uint8_t> base(4 * 4 * 4, 0);
        for (size_t i = 3; i < base.size(); i += 4)
            base[i] = 255;
        const std::vector<uint8_t> bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        device.UploadTexture2DRegion(161, bgr.data(), bgr.size() - 1, 0, 0, 0, 2, 2, kTexFormatBGR24, 0);
        EXPECT_EQ(ReadTexture(device, 161, 4, 4), base);
        device.UploadTexture2DRegion(161, bgr.data(), bgr.size(), 0, 1, 2, 2, 2, kTexFormatBGR24, 0);
        const std::vector<uint8_t> pixels = ReadTexture(device, 161, 4, 4);
        const auto at = [&pixels](int x, int y) {
            return std::vector<uint8_t>(pixels.begin() + (y * 4 + x) * 4, pixels.begin() + (y * 4 + x) * 4 + 4);
        };
        EXPECT_EQ(at(1, 2), (std::vector<uint8_t>{3, 2, 1, 255}));
        EXPECT_EQ(at(2, 3), (std::vector<uint8_t>{12, 11, 10, 255}));
        EXPECT_EQ(at(0, 2), (std::vector<uint8_t>{0, 0, 0, 255}));
        EXPECT_EQ(GL_CALL(api, glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST(GlesTextures, CompressedChainsStopAtTheFormatsSmallestLevel)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GlesApi& api = scope.Api();
    GL_CALL(api, glGetError)();
    struct Case
    {
        const char* name;
        int format, edge, mips, levels;
    };
    const Case cases[] = {
        {"ETC2 keeps 16, 8 and 4", kTexFormatETC2_RGBA8, 16, 5, 3},
        {"DXT5 keeps every level", kTexFormatDXT5, 16, 5, 5},
        {"ETC2 8x8 single level", kTexFormatETC2_RGBA8, 8, 1, 1},
    };
    TextureID id = 170;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t bytes = static_cast<size_t>(MipChainSize(c.edge, c.edge, c.format, c.mips));
        const std::vector<uint8_t> blocks = Pattern(bytes, 11);
        const size_t kept = static_cast<size_t>(MipChainSize(c.edge, c.edge, c.format, c.levels));
        EXPECT_EQ(UploadTextureLevelsGLES(device, id, 2, c.format, blocks.data(), blocks.size(), blocks.size(), c.edge,
                                          c.edge, 1, c.mips, 0),
                  kept);
        GLint levels = 0;
        GL_CALL(api, glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(GL_CALL(api, glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
        ++id;
    }
    // The rule itself: PVRTC 4 bpp stops at 8 texels in 2D, 16 otherwise.
    EXPECT_EQ(GlesStorageLevels(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 2, 2, 1), 1);
    EXPECT_EQ(GlesStorageLevels(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 2, 5, 1), 2);
    EXPECT_EQ(GlesStorageLevels(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 4, 5, 1), 1);
}

TEST(GlesTextures, ShadowMapsSampleAsDepthComparisons)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    for (bool shadow : {true, false})
    {
        SCOPED_TRACE(shadow);
        RenderSurfaceBase* depth =
            device.MakeDepthSurface(180, 8, 8, 1, 2, 2, shadow ? static_cast<uint32_t>(kSurfaceFlagShadowMap) : 0u);
        scope.Api().BindTextureOnUnit(0, device.TextureRecord(180, 2, false)->name, 2);
        GLint mode = -1, function = -1;
        GL_CALL(scope.Api(), glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
        GL_CALL(scope.Api(), glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, &function);
        EXPECT_EQ(mode, shadow ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
        if (shadow)
            EXPECT_EQ(function, GL_LEQUAL);
        device.DropRenderSurface(depth);
    }
}

TEST(GlesTextures, MultisampledTargetsAreReadThroughAResolvedCopy)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GL_CALL(scope.Api(), glGetError)();
    RenderSurfaceBase* msaa = device.MakeColorSurface(0, 8, 8, 4, 1, 2, kRTFormatARGB32, 0);
    RenderTargetSetup setup = {};
    setup.color[0] = msaa;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    device.SetRenderTargets(setup);
    const float green[4] = {0, 1, 0, 1};
    device.ClearTarget(1, green, 1.0f, 0);
    std::vector<uint8_t> rgba(4 * 4 * 4, 0xEE);
    ImageView image(4, 4, 16, kTexFormatRGBA32, rgba.data());
    const TextureID before = device.NextTextureId();
    ASSERT_TRUE(device.ReadTargetIntoImage(image, 2, 2, 4, 4, 0, 0));
    EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
    for (size_t i = 0; i < rgba.size(); i += 4)
        EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + i, rgba.begin() + i + 4), (std::vector<uint8_t>{0, 255, 0, 255}))
            << i;
    const TextureID copyId = before + 1;
    EXPECT_LT(copyId, device.NextTextureId());
    EXPECT_EQ(device.TextureRecord(copyId, 2, false), nullptr);  // the copy is gone again
    setup.color[0] = device.DefaultColorSurfaceHolder();
    setup.depth = device.DefaultDepthSurfaceHolder();
    device.SetRenderTargets(setup);
    device.DropRenderSurface(msaa);
}
