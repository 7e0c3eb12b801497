// Cameras and render textures joined for real: a camera's target is a live render texture, the
// pool sizes relative requests from the current camera, and releasing the texture reaches the
// camera registry.

#include "Runtime/Rendering/Textures/RenderTargetLinks.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Runtime/Rendering/RenderTargetTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class RenderTargetLinksTest : public CameraWorldTest
{
protected:
    // The camera world is set up before the render target scope, and TearDown undoes them in the
    // opposite order.
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        targets = std::make_unique<RenderTargetScope>();
        InstallRenderTargetLinks();
    }
    // The textures go first, while the render target scope still exists. The current camera is
    // then cleared in the registry, which is shared, so that a later test does not start with this
    // one's camera.
    void TearDown() override
    {
        for (RenderTexture* texture : made)
            DestroyObjectNow(texture);
        CameraRegistry::Instance()->SetCurrentCamera(0);
        targets.reset();
        CameraWorldTest::TearDown();
    }
    // The fixture destroys what is made here. A test that destroys such a texture itself must also
    // take it out of the list, or TearDown would destroy it a second time.
    RenderTexture* MakeTexture(int width, int height)
    {
        RenderTexture* texture = NewRenderTexture(width, height);
        made.push_back(texture);
        return texture;
    }

    std::unique_ptr<RenderTargetScope> targets;
    std::vector<RenderTexture*> made;
};
} // namespace

TEST_F(RenderTargetLinksTest, CameraDrawsIntoALiveRenderTextureOfItsSize)
{
    Camera* camera = AddCamera();
    RenderTexture* texture = MakeTexture(128, 64);
    camera->SetViewportRect(Rectf{0.5f, 0.0f, 0.5f, 1.0f});
    camera->SetTargetTexture(texture->GetInstanceID());
    EXPECT_TRUE(camera->HasLiveTargetTexture());
    // The viewport is a fraction of the 128 by 64 target: x is 0.5 * 128 = 64, the width is again
    // 64, and the height is 1.0 * 64.
    const Rectf rect = camera->PixelRect();
    EXPECT_EQ(rect, (Rectf{64.0f, 0.0f, 64.0f, 64.0f}));
    EXPECT_TRUE(texture->IsCreated()) << "the camera's surfaces are made when it binds them";
    EXPECT_EQ(OffScreen(), std::vector<InstanceID>{camera->GetInstanceID()});

    // A destroyed texture is a missing target: the camera falls back to the screen's size.
    DestroyObjectNow(texture);
    made.clear();
    EXPECT_FALSE(camera->HasLiveTargetTexture());
    EXPECT_EQ(camera->PixelRect().width, screen.width * 0.5f);
}

TEST_F(RenderTargetLinksTest, PoolSizesFollowTheCurrentCameraAndReleasesReachTheRegistry)
{
    CreateTempRenderTexturePool();
    TempRenderTexturePool& pool = *GetTemporaryTexturePool();
    EXPECT_EQ(pool.Get(-2, 0, 2, 0, 0, 0, 1), nullptr) << "no current camera";

    Camera* camera = AddCamera();
    RenderTexture* texture = MakeTexture(256, 100);
    camera->SetTargetTexture(texture->GetInstanceID());
    CameraRegistry::Instance()->SetCurrentCamera(camera->GetInstanceID());
    // A width of -2 asks for half of the current camera's 256 pixels, giving 128, and a height of
    // 0 takes its full 100.
    RenderTexture* half = pool.Get(-2, 0, 2, 0, 0, 0, 1);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 128);
    EXPECT_EQ(half->GetHeight(), 100);
    pool.Release(half);
    DestroyTempRenderTexturePool();

    LogCapture log;
    texture->Release();
    int reports = 0;
    for (const CapturedLine& line : log.Lines())
        reports += line.text.find("Releasing render texture that is set as Camera.targetTexture!") != std::string::npos;
    // The warning must appear exactly once, and the camera must then be listed as drawing to the
    // screen.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(OnScreen(), std::vector<InstanceID>{camera->GetInstanceID()});
}
