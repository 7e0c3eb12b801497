// Render textures and built-in textures on Mesa: a multisampled target is resolved into its
// texture when it stops being the target, a grab copies the cut rectangle, and the 16-bit
// falloff textures follow the driver's extensions.

#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Only the description is set here; the surfaces appear when the texture is first bound. Sizes and
// sample count have to be set before that, since setters are refused once the texture is created.
// The caller destroys the result.
RenderTexture* NewTarget(int width, int height, int antiAliasing)
{
    RenderTexture* texture = NewEngineObject<RenderTexture>(4, kMemBaseObject);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetAntiAliasing(antiAliasing);
    return texture;
}

// Alpha is not compared. An empty read counts as a mismatch, so a readback that returned nothing
// cannot pass for a filled texture.
bool AllPixels(const std::vector<uint8_t>& rgba, uint8_t r, uint8_t g, uint8_t b)
{
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i] != r || rgba[i + 1] != g || rgba[i + 2] != b)
            return false;
    return !rgba.empty();
}

const float kRed[4] = {1, 0, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
} // namespace

TEST(RenderTextureMesa, LeavingAMultisampledTargetResolvesItIntoTheTexture)
{
    GlesTest::DeviceScope scope(3);
    ASSERT_TRUE(scope.created) << scope.log;
    GfxDeviceGLES& device = scope.Device();
    device.BeginFrame();
    RenderTexture* texture = NewTarget(32, 16, 4);
    // Binding also creates the surfaces, so the surface getters below have something to return
    // only after this call.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(texture, 0, -1, 0));
    ASSERT_NE(texture->GetResolveSurface(), nullptr) << "the driver gave no multisampled surface";
    EXPECT_EQ(texture->GetColorSurface()->samples, 4);
    device.ClearTarget(1, kRed, 1.0f, 0);
    // Still bound: nothing has reached the texture yet.
    EXPECT_FALSE(AllPixels(GlesTest::ReadTexture(device, texture->GetTextureId(), 32, 16), 255, 0, 0));
    // Binding the back buffer triggers the resolve; the same readback that failed above must now
    // find red everywhere.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0));
    EXPECT_TRUE(AllPixels(GlesTest::ReadTexture(device, texture->GetTextureId(), 32, 16), 255, 0, 0));
    device.EndFrame();
    DestroyObjectNow(texture);
}

TEST(RenderTextureMesa, GrabCopiesTheCutRectangleOfTheTarget)
{
    GlesTest::DeviceScope scope(3);
    ASSERT_TRUE(scope.created) << scope.log;
    GfxDeviceGLES& device = scope.Device();
    device.BeginFrame();
    RenderTexture* source = NewTarget(32, 16, 1);
    RenderTexture* copy = NewTarget(32, 16, 1);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(copy, 0, -1, 0));
    // The copy starts out blue so that pixels the grab leaves alone can be told from the red ones
    // it writes.
    device.ClearTarget(1, kBlue, 1.0f, 0);
    // The source is bound last because the grab reads whichever target is current.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(source, 0, -1, 0));
    device.ClearTarget(1, kRed, 1.0f, 0);
    // The rectangle spans x from -5 to 15. The five columns left of the target are cut away, which
    // leaves 15 columns written from x 0.
    copy->GrabCurrentTarget(-5, 0, 20, 10);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0));
    const std::vector<uint8_t> pixels = GlesTest::ReadTexture(device, copy->GetTextureId(), 32, 16);
    ASSERT_EQ(pixels.size(), 32u * 16u * 4u);
    // 15 columns from x 0 over 10 rows became red; the rest stayed blue.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // Rows are tightly packed with four bytes a pixel: x 3, y 2 starts at byte (2 * 32 +
            // 3) * 4 = 268.
            const uint8_t* p = &pixels[(y * 32 + x) * 4];
            const bool grabbed = x < 15 && y < 10;
            ASSERT_EQ(p[0], grabbed ? 255 : 0) << x << "," << y;
            ASSERT_EQ(p[2], grabbed ? 0 : 255) << x << "," << y;
        }
    device.EndFrame();
    DestroyObjectNow(source);
    DestroyObjectNow(copy);
}

TEST(RenderTextureMesa, FalloffTexturesAreSixteenBitUnlessExtensionsAreOff)
{
    for (bool extensionsOff : {false, true})
    {
        SCOPED_TRACE(extensionsOff);
        // Declared outside the if and ahead of the device, so the argument is in place when the
        // device starts and is withdrawn only after the device has gone.
        std::unique_ptr<GlesTest::CommandLineScope> arguments;
        if (extensionsOff)
            arguments = std::make_unique<GlesTest::CommandLineScope>(std::vector<std::string>{"-no-extensions"});
        GlesTest::DeviceScope scope(3);
        ASSERT_TRUE(scope.created) << scope.log;
        InitBuiltinTextures();
        const TextureFormat expected = extensionsOff ? kTexFormatAlpha8 : kTexFormatR16;
        for (const char* name : {"OlvexAttenuation", "OlvexNHxRoughness"})
        {
            Texture2D* texture = DynamicObjectCast<Texture2D>(BuiltinTexture::Find(name));
            ASSERT_NE(texture, nullptr) << name;
            EXPECT_EQ(texture->GetFormat(), expected) << name;
        }
        // The built-in textures are destroyed while their device still exists. Names that find
        // nothing are skipped.
        for (const char* name : {"OlvexNormalMap", "OlvexWhite", "OlvexBlack", "OlvexRandomRotation", "OlvexRed",
                                 "OlvexGrey", "OlvexGrayscaleRamp", "OlvexHalo", "OlvexAttenuation", "OlvexBlackCube",
                                 "OlvexDefault2D", "OlvexDefault3D", "OlvexDefaultCube", "OlvexDitherMask2D",
                                 "OlvexDitherMask3D", "OlvexNHxRoughness"})
            if (Texture* texture = BuiltinTexture::Find(name))
                DestroyObjectNow(texture);
        // Clears the table after its textures are destroyed, so the second pass does not find
        // entries left by the first.
        ResetBuiltinTextureTable();
    }
}
