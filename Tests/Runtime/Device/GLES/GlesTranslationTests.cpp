#include "Runtime/Device/GLES/GlesTranslation.h"

#include <gtest/gtest.h>

TEST(GlesTranslation, DeviceDependentTables)
{
    GraphicsCaps es2;
    es2.gles.hasSeparateReadDrawFramebuffers = false;
    GlesTranslationTables level1(es2, 1);
    EXPECT_EQ(level1.FramebufferTarget(0), static_cast<uint32_t>(GL_FRAMEBUFFER));
    EXPECT_EQ(level1.FramebufferTarget(1), static_cast<uint32_t>(GL_FRAMEBUFFER));
    EXPECT_EQ(level1.VertexType(1), static_cast<uint32_t>(GL_HALF_FLOAT_OES));
    EXPECT_EQ(level1.TextureTarget(3), kGlesInvalidEnum);
    EXPECT_EQ(level1.TextureFormat(kTexFormatRGBA32).linearFormat, static_cast<uint32_t>(GL_RGBA));
    EXPECT_EQ(level1.TextureFormat(kTexFormatETC_RGB4).linearFormat, static_cast<uint32_t>(GL_ETC1_RGB8_OES));
    EXPECT_EQ(level1.TextureFormat(kTexFormatETC_RGB4).flags, 3u);
    EXPECT_EQ(level1.DepthFormat(2), static_cast<uint32_t>(GL_DEPTH_COMPONENT16));

    GraphicsCaps es3;
    es3.gles.hasSeparateReadDrawFramebuffers = true;
    es3.gles.has3DTextures = true;
    es3.gles.hasTextureStorage = true;
    es3.gles.hasPackedDepthStencil = true;
    es3.gles.textureSwizzle = 2;
    GlesTranslationTables level2(es3, 2);
    EXPECT_EQ(level2.FramebufferTarget(1), static_cast<uint32_t>(GL_READ_FRAMEBUFFER));
    EXPECT_EQ(level2.VertexType(1), static_cast<uint32_t>(GL_HALF_FLOAT));
    EXPECT_EQ(level2.TextureTarget(3), static_cast<uint32_t>(GL_TEXTURE_3D));
    EXPECT_EQ(level2.TextureFormat(kTexFormatRGBA32).srgbFormat, static_cast<uint32_t>(GL_SRGB8_ALPHA8));
    EXPECT_EQ(level2.TextureFormat(kTexFormatAlpha8).linearFormat, static_cast<uint32_t>(GL_R8));
    EXPECT_EQ(level2.TextureFormat(kTexFormatETC_RGB4).linearFormat, static_cast<uint32_t>(GL_COMPRESSED_RGB8_ETC2));
    EXPECT_EQ(level2.TextureFormat(22).sizedFormat, kGlesInvalidEnum);
    EXPECT_EQ(level2.TextureFormat(0).sizedFormat, 0u);
    EXPECT_EQ(level2.DepthFormat(2), static_cast<uint32_t>(GL_DEPTH24_STENCIL8));
    EXPECT_EQ(level2.RenderTextureFormatFromGL(GL_RGBA8), 0u);
    EXPECT_EQ(level2.RenderTextureFormatFromGL(GL_R16F), 15u);
    EXPECT_EQ(level2.RenderTextureFormatFromGL(GL_RGB8), kGlesInvalidEnum);
}

TEST(GlesTranslation, ConstantTables)
{
    EXPECT_EQ(GlesTranslationTables::CompareFunction(0), static_cast<uint32_t>(GL_ALWAYS));
    EXPECT_EQ(GlesTranslationTables::CompareFunction(8), static_cast<uint32_t>(GL_ALWAYS));
    EXPECT_EQ(GlesTranslationTables::BlendOperation(10), kGlesInvalidEnum);
    EXPECT_EQ(GlesTranslationTables::BlendOperation(35), static_cast<uint32_t>(GL_HSL_LUMINOSITY_KHR));
    EXPECT_EQ(GlesTranslationTables::Topology(2), kGlesInvalidEnum);
    EXPECT_EQ(GlesTranslationTables::ShaderStageFromGL(GL_FRAGMENT_SHADER), 4u);
    EXPECT_EQ(GlesTranslationTables::ShaderStageFromGL(GL_TEXTURE_2D), kGlesInvalidEnum);
    EXPECT_STREQ(GlesTranslationTables::ShaderStageName(4), "fragment evaluation shader");
    EXPECT_EQ(GlesTranslationTables::MinFilter(2, false), kGlesInvalidEnum);
    EXPECT_EQ(GlesTranslationTables::MinFilter(2, true), static_cast<uint32_t>(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(GlesTranslationTables::AttributeKeyBits(1, 4, 2), 1u + 12u + 48u);
    EXPECT_EQ(GlesTranslationTables::AttributeKeyBits(3, 0, 0), 3u);  // bits are ORed
    EXPECT_EQ(GlesTranslationTables::Swizzle(8)[0], static_cast<uint32_t>(GL_ALPHA));
}
