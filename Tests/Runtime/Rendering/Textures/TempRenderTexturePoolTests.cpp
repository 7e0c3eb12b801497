// The temporary render-texture pool: sizes from the camera, reuse order, expiry by frame,
// refused requests and releases, settings reset on reuse, and the engine services it fills.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Tests/Runtime/Rendering/RenderTargetTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for the engine's camera query. The true return is what lets a relative request go on;
// until a test installs this hook, such a request gives null.
bool CameraTarget1280x720(int* width, int* height)
{
    *width = 1280;
    *height = 720;
    return true;
}

// Order of life matters here. The RenderTargetScope base is built before the pool member's
// initialiser runs, and the destructor body runs before the base goes, so the pool always gives
// its textures up while the test device still exists.
struct PoolScope : RenderTargetScope
{
    ~PoolScope() { DestroyTempRenderTexturePool(); }
    // The comma expression creates the global pool first and only then asks for it, so the
    // reference binds to a live object.
    TempRenderTexturePool& pool = (CreateTempRenderTexturePool(), *GetTemporaryTexturePool());
};

// Looks the texture up by its ID, because a plain pointer says nothing once the pool has destroyed
// the object. Tests therefore take the ID while the texture is still alive.
bool Exists(InstanceID id) { return static_cast<RenderTexture*>(PPtr<RenderTexture>(id)) != nullptr; }
} // namespace

TEST(TempRenderTexturePool, RelativeSidesComeFromTheCameraTarget)
{
    PoolScope scope;
    EXPECT_EQ(scope.pool.Get(-2, 0, 2, 0, 0, 0, 1), nullptr); // no camera
    GetRenderTargetHooks().currentCameraTargetSize = &CameraTarget1280x720;
    // A side of -2 asks for half the camera's side, 1280 / 2 = 640, and a side of 0 for the whole
    // of it, 720. The same request gave null above, before the hook was set.
    RenderTexture* texture = scope.pool.Get(-2, 0, 2, 0, 0, 0, 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 640);
    EXPECT_EQ(texture->GetHeight(), 720);
    EXPECT_STREQ(texture->GetObjectName(), "TempBuffer 1 640x720");
    EXPECT_EQ(texture->GetHideFlags(), 61);
    EXPECT_TRUE(texture->IsCreated());
    // A cube cannot take its size from the camera.
    EXPECT_EQ(scope.pool.Get(0, 0, 2, 0, kTempBufferCube, 0, 1), nullptr);
    scope.pool.Release(texture);
}

TEST(TempRenderTexturePool, ImpossibleRequestsGiveNullSilently)
{
    struct Case
    {
        const char* name;
        int width, height, flags, antiAliasing;
    };
    // Each row breaks one rule and keeps the others: the anti-aliasing rows use a plain square
    // size, and the cube rows use a sample count of 1, which is accepted elsewhere.
    const Case cases[] = {
        {"anti-aliasing 3", 64, 64, 0, 3},  {"anti-aliasing 0", 64, 64, 0, 0},
        {"anti-aliasing 16", 64, 64, 0, 16}, {"cube not square", 64, 32, kTempBufferCube, 1},
        {"cube not power of two", 48, 48, kTempBufferCube, 1},
    };
    PoolScope scope;
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scope.pool.Get(c.width, c.height, 2, 0, c.flags, 0, c.antiAliasing), nullptr);
    }
    // The count stays at zero, so a refused request leaves no half-made texture behind in the
    // pool.
    EXPECT_EQ(scope.pool.CreatedCount(), 0);
    EXPECT_TRUE(log.Lines().empty()) << log.All();
}

TEST(TempRenderTexturePool, FirstReleasedIsReusedFirst)
{
    PoolScope scope;
    RenderTexture* a = scope.pool.Get(64, 64, 2, 0, 0, 0, 1);
    RenderTexture* b = scope.pool.Get(64, 64, 2, 0, 0, 0, 1);
    ASSERT_NE(a, b);
    // Released in the opposite order to the requests, so that a queue (b first) can be told from a
    // stack (a first).
    scope.pool.Release(b);
    scope.pool.Release(a);
    EXPECT_EQ(scope.pool.Get(64, 64, 2, 0, 0, 0, 1), b);
    EXPECT_EQ(scope.pool.Get(64, 64, 2, 0, 0, 0, 1), a);
    EXPECT_EQ(scope.pool.CreatedCount(), 2);
    // Any differing description makes a new one.
    scope.pool.Release(a);
    // Only the third argument differs. Texture a is free at this point, so a looser match would
    // hand it back here.
    RenderTexture* other = scope.pool.Get(64, 64, 0, 0, 0, 0, 1);
    EXPECT_NE(other, a);
    // Here the flag alone differs from a, which is still free. An option has to be part of the
    // match, or a caller would get a texture without it.
    RenderTexture* optioned = scope.pool.Get(64, 64, 2, 0, kTempBufferDepthOption, 0, 1);
    EXPECT_NE(optioned, a);
    EXPECT_TRUE(optioned->GetDepthOption());
    // Two from the first requests and two that matched nothing free.
    EXPECT_EQ(scope.pool.CreatedCount(), 4);
}

TEST(TempRenderTexturePool, FreeTextureIsDestroyedAtTheSixteenthFrame)
{
    PoolScope scope;
    RenderTexture* texture = scope.pool.Get(32, 32, 2, 0, 0, 0, 1);
    // Taken before the release, since the pointer must not be used once the pool may have
    // destroyed the texture.
    const InstanceID id = texture->GetInstanceID();
    scope.pool.Release(texture);
    for (int frame = 1; frame <= 15; ++frame)
    {
        scope.pool.ExpireUnused(15);
        ASSERT_TRUE(Exists(id)) << frame;
    }
    // The limit is inclusive: with 15 as the argument the texture outlives 15 calls and goes at
    // the sixteenth.
    scope.pool.ExpireUnused(15);
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(scope.pool.FreeCount(), 0);
    // Destroying the texture object has to free its device surfaces too, or each expired texture
    // would leak memory on the device.
    EXPECT_EQ(scope.device.LiveSurfaceCount(), 0u);
}

TEST(TempRenderTexturePool, LentTexturesNeverExpire)
{
    PoolScope scope;
    RenderTexture* texture = scope.pool.Get(32, 32, 2, 0, 0, 0, 1);
    const InstanceID id = texture->GetInstanceID();
    // Zero is the tightest limit, yet 40 calls leave the texture alone, because expiry looks only
    // at free textures.
    for (int frame = 0; frame < 40; ++frame)
        scope.pool.ExpireUnused(0);
    EXPECT_TRUE(Exists(id));
    scope.pool.Release(texture);
    // The same call now destroys it, so being lent was the only thing that kept it alive.
    scope.pool.ExpireUnused(0);
    EXPECT_FALSE(Exists(id));
}

TEST(TempRenderTexturePool, ReleasingWhatWasNotLentIsReported)
{
    PoolScope scope;
    RenderTexture* texture = scope.pool.Get(32, 32, 2, 0, 0, 0, 1);
    scope.pool.Release(texture);
    // Capture starts after the valid release, so the one line counted below belongs to the second
    // release. Releasing null adds no line.
    LogCapture log;
    scope.pool.Release(texture);
    scope.pool.Release(nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.All().find("Attempting to release RenderTexture that were not gotten as a temp buffer"),
              std::string::npos);
    // The repeated release must not queue the texture again. With two entries, two later requests
    // could be lent the same texture.
    EXPECT_EQ(scope.pool.FreeCount(), 1);
}

TEST(TempRenderTexturePool, ReusedTextureComesBackWithDefaultSampling)
{
    PoolScope scope;
    RenderTexture* texture = scope.pool.Get(32, 32, 2, 0, 0, 0, 1);
    // This reference points into the texture and is read again after the reuse, which is why the
    // test first asserts that the same texture came back. Every value written differs from the
    // default expected later.
    GLTextureSettings& settings = texture->GetSettingsForWriting();
    settings.m_FilterMode = 0;
    settings.m_Aniso = 9;
    settings.m_WrapMode = 0;
    settings.m_MipBias = 2.5f;
    scope.pool.Release(texture);
    ASSERT_EQ(scope.pool.Get(32, 32, 2, 0, 0, 0, 1), texture);
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_Aniso, 0);
    EXPECT_EQ(settings.m_WrapMode, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
}

TEST(TempRenderTexturePool, DisposableRequestsDelaySurfacesAndDiscardOnReuse)
{
    PoolScope scope;
    RenderTexture* texture = scope.pool.Get(32, 32, 2, 0, kTempBufferDisposable, 0, 1);
    // An ordinary request returns a texture whose surfaces already exist. A disposable one leaves
    // that to the caller, hence the explicit Create below.
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_TRUE(texture->GetContentsDisposable());
    ASSERT_TRUE(texture->Create());
    // Disposable surfaces are marked for the device.
    EXPECT_EQ(scope.device.marked,
              (std::vector<RenderSurfaceBase*>{texture->GetColorSurface(), texture->GetDepthSurface()}));
    scope.pool.Release(texture);
    ASSERT_EQ(scope.pool.Get(32, 32, 2, 0, kTempBufferDisposable, 0, 1), texture);
    // By the time the texture has been released and lent again, both surfaces have been discarded
    // once, colour before depth, so the new user cannot count on the old contents.
    EXPECT_EQ(scope.device.discarded,
              (std::vector<RenderSurfaceBase*>{texture->GetColorSurface(), texture->GetDepthSurface()}));
}

TEST(TempRenderTexturePool, DestroyAllTakesLentAndFreeTextures)
{
    PoolScope scope;
    // This texture is never released. Only its ID is kept, as DestroyAll will leave any pointer to
    // it dangling.
    const InstanceID lent = scope.pool.Get(32, 32, 2, 0, 0, 0, 1)->GetInstanceID();
    RenderTexture* freed = scope.pool.Get(16, 16, 2, 0, 0, 0, 1);
    const InstanceID freeId = freed->GetInstanceID();
    scope.pool.Release(freed);
    scope.pool.DestroyAll();
    EXPECT_FALSE(Exists(lent));
    EXPECT_FALSE(Exists(freeId));
    EXPECT_EQ(scope.pool.LentCount(), 0);
    EXPECT_EQ(scope.pool.FreeCount(), 0);
}

TEST(TempRenderTexturePool, EngineServicesReachThePool)
{
    PoolScope scope;
    InstallTempRenderTexturePoolServices();
    RenderTexture* texture = scope.pool.Get(32, 32, 2, 0, 0, 0, 1);
    const InstanceID id = texture->GetInstanceID();
    scope.pool.Release(texture);
    // The player loop keeps a free texture for 15 frames.
    ASSERT_NE(GetPlayerLoopServices().advanceRenderTexturePool, nullptr);
    for (int frame = 0; frame < 15; ++frame)
        GetPlayerLoopServices().advanceRenderTexturePool();
    EXPECT_TRUE(Exists(id));
    // Each call through the player loop moves the pool on by exactly one frame.
    EXPECT_EQ(scope.pool.Frame(), 15);
    // A scene change expires every free texture at once.
    ASSERT_NE(GetSceneActivationHooks().garbageCollectTemporaryTextures, nullptr);
    // The texture has just survived 15 frames in the loop, so its end here is due to the scene
    // hook and not to its age.
    GetSceneActivationHooks().garbageCollectTemporaryTextures();
    EXPECT_FALSE(Exists(id));
    ASSERT_NE(GetEngineServices().destroyRenderTexturePool, nullptr);
    // The hooks are global and would outlive this test, leaving later code with calls into a pool
    // that PoolScope has destroyed.
    UninstallTempRenderTexturePoolServices();
    EXPECT_EQ(GetPlayerLoopServices().advanceRenderTexturePool, nullptr);
    EXPECT_EQ(GetSceneActivationHooks().garbageCollectTemporaryTextures, nullptr);
    EXPECT_EQ(GetEngineServices().createRenderTexturePool, nullptr);
}
