// The screen manager's low-resolution blit texture: made once, hidden, a 2D texture of the size
// it is given that only names a GPU object of the device; destroying it forgets the name and
// leaves the object to the device.

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/LowerResBlitTexture.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// On Mesa's device, which keeps the map from texture ids to its GPU objects.
class LowerResBlitTextureTest : public ::testing::Test
{
protected:
    GlesTest::DeviceScope scope{3};
};

class Screen : public ScreenManager
{
public:
    int Width() const override { return 640; }
    int Height() const override { return 480; }
};

TEST_F(LowerResBlitTextureTest, MadeOnceAndForgettingItsNameLeavesTheDevicesObject)
{
    ASSERT_TRUE(scope.created);
    ASSERT_TRUE(NativeTextureMapExists());
    Screen screen;
    LowerResBlitTexture* texture = screen.LowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(screen.LowerResBlitTexture(), texture) << "kept after the first use";
    EXPECT_EQ(texture->GetHideFlags(), 61);
    EXPECT_EQ(texture->ClassIDOfInstance(), kClassID_Texture);
    EXPECT_EQ(texture->GetDimension(), 2);
    texture->SetSize(320, 240);
    EXPECT_EQ(texture->GetDataWidth(), 320);
    EXPECT_EQ(texture->GetDataHeight(), 240);
    const TextureID id = texture->GetTextureId();
    ASSERT_NE(id, 0u);

    // The device's own object, known under another id as well.
    int deviceObject = 0;
    const TextureID ownerId = scope.Device().NextTextureId();
    NativeTextureSet(ownerId, &deviceObject);
    texture->SetNativeTexture(&deviceObject);
    EXPECT_EQ(NativeTextureFind(id), &deviceObject);
    // Sampler settings are the device's too: a quality change that reapplies every texture's
    // settings (and the texture's own filter change) leaves the name on the device's object.
    SetAnisotropicFilteringMode(AnisotropicFilteringMode() == 2 ? 1 : 2, true);
    texture->ChangeFilterMode(texture->GetSettings().m_FilterMode == 0 ? 1 : 0);
    EXPECT_EQ(NativeTextureFind(id), &deviceObject);
    EXPECT_EQ(scope.Device().TextureRecord(id, 2, false), nullptr) << "no GL texture of its own";

    DestroyObjectNow(texture);
    EXPECT_EQ(NativeTextureFind(id), nullptr) << "the name is forgotten";
    EXPECT_EQ(NativeTextureFind(ownerId), &deviceObject) << "the device's object stays";
    NativeTextureErase(ownerId);
    scope.Device().ReturnTextureId(ownerId);

    LowerResBlitTexture* again = screen.LowerResBlitTexture();
    ASSERT_NE(again, nullptr) << "a destroyed one is made again";
    DestroyObjectNow(again);
}

// The blit's property name is interned before any blit asks for it.
TEST_F(LowerResBlitTextureTest, TheBlitsNameIsInternedAtStartUp)
{
    FastPropertyName::StaticInitialize();
    ASSERT_NE(FastPropertyName::IndexOf("_MainTex"), -1);
    EXPECT_EQ(LowerResBlitTexture::MainTexName().index, FastPropertyName::IndexOf("_MainTex"));
    EXPECT_STREQ(LowerResBlitTexture::MainTexName().GetName(), "_MainTex");
}
} // namespace
