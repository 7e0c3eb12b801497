// Grab passes for the current camera: an unnamed grab copies the camera's region into a pool
// texture each time and binds it as "_GrabTexture"; a named grab copies once per camera frame and
// binds that copy again; without a camera nothing happens; the camera's end gives every texture
// back to the pool.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Textures/RenderTargetLinks.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/ShaderGrabPass.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Runtime/Rendering/RenderTargetTestSupport.h"

#include <gtest/gtest.h>

using namespace Tintlore;

namespace
{
// Adds to the camera world what a grab needs: a recording target scope, the texture pool, and a
// property sheet in `globals` that receives the bindings. Copies are checked through
// targets->device.grabs, bindings through Bound and lending through Pool.
class GrabPassTest : public CameraWorldTest
{
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        FastPropertyName::StaticInitialize();
        targets = std::make_unique<RenderTargetScope>();
        InstallRenderTargetLinks();
        CreateTempRenderTexturePool();
        globals.sheet = OLVEX_NEW(PropertySheet, kMemShader)(kMemShader);
    }
    void TearDown() override
    {
        // Order matters: grabbed textures go back while the pool still exists, and the frame
        // records are forgotten only after the pool is destroyed.
        GrabPass::ReleaseFrameTextures();
        globals.sheet->Release(kMemShader);
        for (Pass* pass : passes)
            pass->Release();
        // Cleared before the base fixture takes the world down, so the registry does not keep
        // naming a camera of this test.
        CameraRegistry::Instance()->SetCurrentCamera(0);
        DestroyTempRenderTexturePool();
        GrabPass::ForgetFrameTextures();
        targets.reset();
        CameraWorldTest::TearDown();
    }
    // A null name gives -1, the same key under which FrameTexture(-1) finds the unnamed grab's
    // texture. The pass stays in `passes` and is released in TearDown, so callers may use the
    // reference for the whole test.
    Pass& GrabNamed(const char* name)
    {
        Pass* pass = new Pass(kPassGrab);
        pass->grabTextureName = name != nullptr ? FastPropertyName::IndexOf(name) : -1;
        passes.push_back(pass);
        return *pass;
    }
    // The camera drawing into the right half of the screen, made current.
    Camera& CurrentHalfCamera()
    {
        Camera* camera = AddCamera();
        // Off-centre on purpose: with a screen 640 wide the region starts at x 320 and is 320
        // wide, so a grab that ignored the camera's offset or width would be noticed.
        camera->SetViewportRect(Rectf{0.5f, 0.0f, 0.5f, 1.0f});
        CameraRegistry::Instance()->SetCurrentCamera(camera->GetInstanceID());
        return *camera;
    }
    TextureID Bound(int32_t name) const
    {
        // A missing record reads as 0, which lets the tests use 0 for "nothing was bound under
        // this name".
        const TextureEnv* record = globals.sheet->FindTextureRecord(name);
        return record != nullptr ? record->textureID : 0;
    }
    // Looked up on each call and dereferenced unchecked, so it may be used only between SetUp and
    // TearDown, while the pool exists.
    TempRenderTexturePool& Pool() const { return *GetTemporaryTexturePool(); }

    std::unique_ptr<RenderTargetScope> targets;
    GlobalShaderState globals;
    std::vector<Pass*> passes;
};
} // namespace

TEST_F(GrabPassTest, WithoutACurrentCameraNothingIsCopiedOrBound)
{
    Pass& grab = GrabNamed(nullptr);
    // Apply returns null here and also after a successful grab, so the return value cannot tell
    // the two apart; the recorded grabs, the pool and the binding do.
    EXPECT_EQ(grab.Apply(0, nullptr, &globals, nullptr), nullptr);
    EXPECT_TRUE(targets->device.grabs.empty());
    EXPECT_EQ(Pool().CreatedCount(), 0);
    EXPECT_EQ(Bound(GrabPass::DefaultTextureName()), 0);
}

TEST_F(GrabPassTest, AnUnnamedGrabCopiesTheCameraRegionEveryTime)
{
    CurrentHalfCamera();
    Pass& grab = GrabNamed(nullptr);
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        EXPECT_EQ(grab.Apply(0, nullptr, &globals, nullptr), nullptr);
        // One more copy per run: the second run must not reuse the first one's result, as a named
        // grab would.
        ASSERT_EQ(targets->device.grabs.size(), static_cast<size_t>(run + 1));
        const int half = screen.width / 2;
        // The camera's region, copied into a texture of its width.
        EXPECT_EQ(targets->device.grabs.back(), (std::vector<int>{half, 0, half, screen.height, half}));
        RenderTexture* texture = GrabPass::FrameTexture(-1);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), half);
        EXPECT_EQ(texture->GetHeight(), screen.height);
        EXPECT_STREQ(texture->GetObjectName(), "GrabPass Temp");
        EXPECT_EQ(Bound(GrabPass::DefaultTextureName()), texture->GetTextureId());
        // The previous grab's texture went back before the new request, so the pool reuses it.
        EXPECT_EQ(Pool().CreatedCount(), 1);
        // Still 1 after the second run, so the first texture was really given back and not merely
        // replaced in the record.
        EXPECT_EQ(Pool().LentCount(), 1);
    }
    GrabPass::ReleaseFrameTextures();
    EXPECT_EQ(GrabPass::FrameTexture(-1), nullptr);
    EXPECT_EQ(Pool().LentCount(), 0);
}

TEST_F(GrabPassTest, ANamedGrabCopiesOncePerCameraFrame)
{
    CurrentHalfCamera();
    // Two separate passes share this name, so the test shows that the copy is shared by name and
    // not by pass object.
    Pass& first = GrabNamed("_Behind");
    Pass& again = GrabNamed("_Behind");
    Pass& other = GrabNamed("_Under");
    first.Apply(0, nullptr, &globals, nullptr);
    again.Apply(0, nullptr, &globals, nullptr);
    EXPECT_EQ(targets->device.grabs.size(), 1u) << "the second grab of the name binds the first one's copy";
    RenderTexture* behind = GrabPass::FrameTexture(FastPropertyName::IndexOf("_Behind"));
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(Bound(FastPropertyName::IndexOf("_Behind")), behind->GetTextureId());
    EXPECT_EQ(Bound(GrabPass::DefaultTextureName()), 0) << "named grabs leave the unnamed texture alone";

    // A new name needs its own copy, and the first stays lent until the camera's end, hence 2
    // grabs and 2 lent textures.
    other.Apply(0, nullptr, &globals, nullptr);
    EXPECT_EQ(targets->device.grabs.size(), 2u);
    EXPECT_EQ(Pool().LentCount(), 2);

    // The next camera frame copies afresh.
    GrabPass::ReleaseFrameTextures();
    EXPECT_EQ(Pool().LentCount(), 0);
    EXPECT_EQ(GrabPass::FrameTexture(FastPropertyName::IndexOf("_Behind")), nullptr);
    // Uses the pass that only bound an existing copy before. It copies now, so what was remembered
    // belonged to the camera frame and not to the pass.
    again.Apply(0, nullptr, &globals, nullptr);
    EXPECT_EQ(targets->device.grabs.size(), 3u);
}

TEST_F(GrabPassTest, AGrabIntoARenderTextureTakesTheTargetsSize)
{
    Camera& camera = CurrentHalfCamera();
    (void)camera;
    RenderTexture* target = NewRenderTexture(200, 120);
    // Asserted because without this target the grab would read the screen and the sizes below
    // would mean nothing.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(target, 0, 0, 0));
    GrabNamed(nullptr).Apply(0, nullptr, &globals, nullptr);
    RenderTexture* texture = GrabPass::FrameTexture(-1);
    ASSERT_NE(texture, nullptr);
    // The current camera covers half the width, which would give 100 of 200. The full 200 by 120
    // shows that the size comes from the target and not from the camera's rectangle.
    EXPECT_EQ(texture->GetWidth(), 200);
    EXPECT_EQ(texture->GetHeight(), 120);
    RenderTexture::MakeCurrentTarget(nullptr, 0, 0, 0);
    GrabPass::ReleaseFrameTextures();
    // The fixture does not track this texture, so the test destroys it, after it has stopped being
    // the current target.
    DestroyObjectNow(target);
}
