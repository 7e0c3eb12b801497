// The camera registry: depth order with re-sorting, the two frame passes with changes queued
// while they walk, the current camera, render textures released under a camera, screen size
// changes, the renderables and the "OnRenderObject" calls.

#include "Runtime/Rendering/Environment/HaloManager.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <functional>

namespace
{
// Swaps the camera's cull and render steps for two recorders, so a frame driven through the
// registry leaves lists of camera ids instead of pictures. The recorders append to `culled` and
// `rendered` and then call the optional `onCull` and `onRender`, by which a test enables, disables
// or removes cameras in the middle of a pass. They are static functions, so they reach the running
// test through `s_Self`, which has to be set for as long as the recorders are installed.
class CameraRegistryTest : public CameraWorldTest
{
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        s_Self = this;
        // The whole table is copied, because some tests below put their own lambdas into single
        // entries of it and rely on TearDown to undo that.
        savedRegistryHooks = GetCameraRegistryHooks();
        GetCameraHooks() = CameraHooks{&RecordCull, &RecordRender};
    }
    void TearDown() override
    {
        // The recorders go out before `s_Self` is cleared: they use it without a null check. They
        // also go out before the base class destroys the cameras.
        GetCameraHooks() = CameraHooks{};
        // What start-up installed stays for the tests that follow.
        GetCameraRegistryHooks() = savedRegistryHooks;
        s_Self = nullptr;
        CameraWorldTest::TearDown();
    }
    // One frame as the player loop renders it: the off-screen pass, then the screen pass.
    std::vector<InstanceID> Frame()
    {
        // Only `rendered` starts afresh with each frame; `culled` keeps growing over all the
        // frames of one test.
        rendered.clear();
        CameraRegistry::Instance()->RenderOffscreenCameras();
        CameraRegistry::Instance()->RenderCameras();
        return rendered;
    }
    // Keeps the order in which the cameras are written, so comparing with the result checks order,
    // number and duplicates at once.
    static std::vector<InstanceID> Ids(std::initializer_list<const Camera*> cameras)
    {
        std::vector<InstanceID> ids;
        for (const Camera* camera : cameras)
            ids.push_back(camera->GetInstanceID());
        return ids;
    }

    std::vector<InstanceID> culled, rendered;
    // Both may stay empty. They run after the id is recorded, so a camera that its own callback
    // disables is still in the list of that step.
    std::function<void(Camera&)> onCull, onRender;
    CameraRegistryHooks savedRegistryHooks{};

private:
    static inline CameraRegistryTest* s_Self = nullptr;
    static void RecordCull(Camera& camera, void*)
    {
        s_Self->culled.push_back(camera.GetInstanceID());
        if (s_Self->onCull)
            s_Self->onCull(camera);
    }
    static void RecordRender(Camera& camera, void*, int renderFlags)
    {
        // Both passes have to hand over the same flags value, mark the registry as rendering and
        // make the camera current before the render step. As the checks sit here, each test that
        // calls `Frame` with an enabled camera repeats them.
        EXPECT_EQ(renderFlags, 2);
        EXPECT_TRUE(CameraRegistry::Instance()->IsInsideRendering());
        EXPECT_EQ(CameraRegistry::Instance()->GetCurrentCamera(), camera.GetInstanceID());
        s_Self->rendered.push_back(camera.GetInstanceID());
        if (s_Self->onRender)
            s_Self->onRender(camera);
    }
};

TEST_F(CameraRegistryTest, CamerasDrawInDepthOrderAndEqualDepthsInTheOrderLastAdded)
{
    Camera* first = AddCamera(1.0f);
    Camera* zero = AddCamera(0.0f);
    Camera* second = AddCamera(1.0f);
    // The depths are 1, 0 and 1: `zero` sorts to the front, and the two equals stay in the order
    // they were added.
    EXPECT_EQ(OnScreen(), Ids({zero, first, second}));
    first->SetDepth(1.0f); // the value it has: it is added again, behind its equal
    EXPECT_EQ(OnScreen(), Ids({zero, second, first}));
    // A depth of -1 is below the 0 of `zero`, so `second` goes from the middle to the front: -1,
    // 0, 1.
    second->SetDepth(-1.0f);
    EXPECT_EQ(Frame(), Ids({second, zero, first}));
    // Setting a depth adds the camera again, but it must leave its old place first: the count
    // stays at three after two such changes.
    EXPECT_EQ(CameraRegistry::Instance()->AllCamerasCount(), 3);
}

TEST_F(CameraRegistryTest, ACameraWithATargetTextureDrawsInTheFirstPass)
{
    Camera* screenCamera = AddCamera(-5.0f);
    Camera* textureCamera = AddCamera(3.0f);
    // Giving the camera a target moves it from one list to the other; the two checks that follow
    // would catch a camera left in both.
    textureCamera->SetTargetTexture(AddTexture(64, 64));
    EXPECT_EQ(OnScreen(), Ids({screenCamera}));
    EXPECT_EQ(OffScreen(), Ids({textureCamera}));
    // Depth orders cameras only within their own list. The texture camera has depth 3 against -5
    // and still draws first, because the off-screen pass runs before the screen pass.
    EXPECT_EQ(Frame(), Ids({textureCamera, screenCamera}));
    EXPECT_EQ(culled, Ids({textureCamera, screenCamera}));
}

TEST_F(CameraRegistryTest, ACameraEnabledWhileCamerasRenderDrawsFromTheNextFrame)
{
    Camera* first = AddCamera(0.0f);
    Camera* late = AddCamera(1.0f);
    // Taken out before the frame starts, so that enabling it in the callback is a real addition
    // made while the list is being walked.
    late->ApplyEnabled(false);
    onRender = [&](Camera& camera) {
        if (&camera == first)
            late->ApplyEnabled(true);
    };
    // `late` has the greater depth and would come after `first` in this very walk if the addition
    // were applied at once; it has to wait in the queue until the walk is over.
    EXPECT_EQ(Frame(), Ids({first}));
    EXPECT_EQ(OnScreen(), Ids({first, late})) << "applied when the pass ended";
    EXPECT_EQ(Frame(), Ids({first, late}));
}

// Covers two moments of leaving: a camera switched off by another one before its turn, and a
// camera switched off by its own cull. In both cases the render step must not be reached for it.
TEST_F(CameraRegistryTest, ACameraDisabledWhileItRendersFinishesThePass)
{
    Camera* first = AddCamera(0.0f);
    Camera* second = AddCamera(1.0f);
    onRender = [&](Camera& camera) {
        if (&camera == first)
            second->ApplyEnabled(false);
    };
    std::vector<InstanceID> frame = Frame();
    EXPECT_EQ(frame, Ids({first})) << "disabled before its turn: its turn skips it";
    EXPECT_EQ(OnScreen(), Ids({first}));
    // Without the render callback the second half tests the cull alone. Only `first` is still on
    // the screen list, so a single camera takes part.
    onRender = nullptr;
    onCull = [&](Camera& camera) { camera.ApplyEnabled(false); };
    EXPECT_TRUE(Frame().empty()) << "a camera disabled by its own cull is not rendered";
}

TEST_F(CameraRegistryTest, RemovingTheCurrentCameraMakesTheFirstScreenCameraCurrent)
{
    Camera* a = AddCamera(0.0f);
    Camera* b = AddCamera(1.0f);
    CameraRegistry& registry = *CameraRegistry::Instance();
    // Makes the camera with the greater depth current, so that falling back to the first screen
    // camera gives a visibly different id.
    registry.SetCurrentCamera(b->GetInstanceID());
    b->ApplyEnabled(false);
    EXPECT_EQ(registry.GetCurrentCamera(), a->GetInstanceID());
    a->ApplyEnabled(false);
    // With no screen camera left to fall back on, the current camera becomes id 0, which stands
    // for none.
    EXPECT_EQ(registry.GetCurrentCamera(), 0);
    EXPECT_EQ(registry.AllCamerasCount(), 0);
}

TEST_F(CameraRegistryTest, AReleasedTargetIsReportedOnceAndTheCameraDrawsToTheScreen)
{
    Camera* screenCamera = AddCamera(1.0f);
    Camera* textureCamera = AddCamera(0.0f);
    const InstanceID texture = AddTexture(128, 128);
    textureCamera->SetTargetTexture(texture);
    ASSERT_EQ(OffScreen(), Ids({textureCamera}));
    LogCapture log;
    // Either surface of a texture identifies it. The first call finds the camera and resets its
    // target to 0, so the second call, for the depth surface of the same texture, no longer finds
    // a camera to report.
    CameraRegistry::Instance()->ReleasingRenderSurface(&textures[texture].color);
    CameraRegistry::Instance()->ReleasingRenderSurface(&textures[texture].depth);
    int reports = 0;
    for (const CapturedLine& line : log.Lines())
        reports += line.text.find("Releasing render texture that is set as Camera.targetTexture!") != std::string::npos;
    // Each matching line adds one, so this fails both when the message is missing and when it
    // comes once per surface.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(textureCamera->GetTargetTexture(), 0);
    EXPECT_TRUE(OffScreen().empty());
    // Back on the screen list the camera is sorted by its depth again: 0 comes before the 1 of
    // `screenCamera`.
    EXPECT_EQ(OnScreen(), Ids({textureCamera, screenCamera}));
    // The pixel rectangle is now measured against the 1024 x 768 screen of the fixture and no
    // longer against the 128 x 128 texture.
    EXPECT_EQ(textureCamera->PixelRect(), (Rectf{0.0f, 0.0f, 1024.0f, 768.0f}));
}

TEST_F(CameraRegistryTest, AScreenSizeChangeReachesImplicitAspectsOnly)
{
    Camera* automatic = AddCamera(0.0f);
    Camera* fixed = AddCamera(1.0f);
    // An explicit aspect marks this camera as one that screen changes must leave alone.
    fixed->SetAspect(3.0f);
    screen.width = 300;
    screen.height = 600;
    CameraRegistry::Instance()->ScreenSizeChanged();
    EXPECT_FLOAT_EQ(automatic->GetAspect(), 0.5f);
    EXPECT_FLOAT_EQ(fixed->GetAspect(), 3.0f);
}

TEST_F(CameraRegistryTest, RenderablesKeepInsertionOrderPerQueueAndLeaveTogether)
{
    // The render call does nothing, since only the registry's bookkeeping is tested here.
    struct Draw : Renderable
    {
        void RenderRenderable(Camera&) override {}
    } first, second;
    CameraRegistry& registry = *CameraRegistry::Instance();
    Renderable* halos = HaloManagerInstance(); // registered at 3000 when the registry was made
    ASSERT_NE(halos, nullptr);
    registry.RegisterRenderable(&first, 3000);
    registry.RegisterRenderable(&second, 3000);
    // The same object may stand in several queues. It is added to 1000 last and must still be
    // listed first, as the queue number counts before the insertion order.
    registry.RegisterRenderable(&first, 1000);
    std::vector<std::pair<int, Renderable*>> order(registry.Renderables().begin(), registry.Renderables().end());
    const std::vector<std::pair<int, Renderable*>> expected = {
        {1000, &first}, {3000, halos}, {3000, &first}, {3000, &second}};
    EXPECT_EQ(order, expected);
    // One call takes the object out of both queues, 1000 and 3000, and leaves the order of the
    // others as it was.
    registry.UnregisterRenderable(&first);
    order.assign(registry.Renderables().begin(), registry.Renderables().end());
    EXPECT_EQ(order, (std::vector<std::pair<int, Renderable*>>{{3000, halos}, {3000, &second}}));
    // `second` lives on the stack while the registry outlives the test, so it must not stay
    // registered.
    registry.UnregisterRenderable(&second);
}

TEST(HaloManagerLifetime, ComesAndGoesWithTheCameraRegistry)
{
    // The registry is shared by the whole process. The test takes it down, and makes one again at
    // the end only if there was one at the start.
    const bool hadRegistry = CameraRegistry::Instance() != nullptr;
    if (hadRegistry)
        CameraRegistry::Destroy();
    EXPECT_EQ(HaloManagerInstance(), nullptr);
    CameraRegistry::Create();
    HaloManager* halos = HaloManagerInstance();
    ASSERT_NE(halos, nullptr);
    const auto& renderables = CameraRegistry::Instance()->Renderables();
    // A new registry holds exactly one renderable, the halo manager it brought with it.
    ASSERT_EQ(renderables.size(), 1u);
    EXPECT_EQ(renderables.begin()->first, 3000);
    EXPECT_EQ(renderables.begin()->second, halos);
    CameraRegistry::Create(); // a second creation keeps both
    EXPECT_EQ(HaloManagerInstance(), halos);
    CameraRegistry::Destroy();
    EXPECT_EQ(HaloManagerInstance(), nullptr);
    if (hadRegistry)
        CameraRegistry::Create();
}

// Works on a manager of its own, apart from the one that belongs to the registry. Ids start at 1
// and are not positions: id 2 is at index 1.
TEST(HaloManager, EntriesKeepTheirIdsOrderAndOnlyTheirOwnState)
{
    HaloManager halos;
    EXPECT_EQ(halos.AddHalo(), 1);
    EXPECT_EQ(halos.AddHalo(), 2);
    EXPECT_EQ(halos.AddHalo(), 3);
    const HaloEntry& fresh = halos.Entries()[1];
    EXPECT_EQ(fresh.position, Vector3f(0, 0, 0));
    EXPECT_EQ(fresh.colour, PackedColor32(0, 0, 0, 255));
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerMask, 1u);

    halos.UpdateHalo(2, PackedColor32(10, 20, 30, 40), 1u << 9, Vector3f(1, 2, 3), 4.5f);
    // The ids just below and just above the used range, and a negative one: an unknown id must
    // neither change an entry nor create one.
    for (int32_t missing : {0, 4, -1})
        halos.UpdateHalo(missing, PackedColor32(1, 1, 1, 1), 2, Vector3f(9, 9, 9), 9);
    ASSERT_EQ(halos.Entries().size(), 3u);
    const HaloEntry& refreshed = halos.Entries()[1];
    EXPECT_EQ(refreshed.id, 2);
    EXPECT_EQ(refreshed.position, Vector3f(1, 2, 3));
    EXPECT_EQ(refreshed.colour, PackedColor32(10, 20, 30, 40));
    EXPECT_EQ(refreshed.size, 4.5f);
    EXPECT_EQ(refreshed.layerMask, 1u << 9);
    // The neighbours of the updated entry must still have their starting values.
    for (size_t i : {0u, 2u})
    {
        EXPECT_EQ(halos.Entries()[i].position, Vector3f(0, 0, 0)) << i;
        EXPECT_EQ(halos.Entries()[i].layerMask, 1u) << i;
    }

    halos.RemoveHalo(2); // the others keep their order
    halos.RemoveHalo(7);
    ASSERT_EQ(halos.Entries().size(), 2u);
    EXPECT_EQ(halos.Entries()[0].id, 1);
    EXPECT_EQ(halos.Entries()[1].id, 3);
    halos.RemoveHalo(3); // the last id is handed out again
    // Only id 1 is left, so the next id is 2, although 2 and 3 were both in use before.
    EXPECT_EQ(halos.AddHalo(), 2);
    halos.RemoveHalo(1);
    halos.RemoveHalo(2);
    // An emptied list starts again at 1.
    EXPECT_EQ(halos.AddHalo(), 1);
    halos.UpdateHalo(1, PackedColor32(5, 6, 7, 8), 4, Vector3f(0, 1, 0), 2);
    EXPECT_EQ(halos.Entries()[0].colour, PackedColor32(5, 6, 7, 8));
}

TEST_F(CameraRegistryTest, OnRenderObjectCallsKeepTheOrderAndSkipWhatLeavesDuringTheWalk)
{
    // Cameras stand in for script behaviours: the list only needs behaviours of active objects.
    Camera* a = AddCamera(0.0f);
    Camera* b = AddCamera(0.0f);
    Camera* c = AddCamera(0.0f);
    CameraRegistry& registry = *CameraRegistry::Instance();
    // Static, so that the lambda in the hook can use them without capturing anything. They outlive
    // the test, hence the clearing before use.
    static std::vector<InstanceID> s_Called;
    static std::function<void(Behaviour&)> s_During;
    s_Called.clear();
    GetCameraRegistryHooks().invokeOnRenderObject = [](Behaviour& behaviour) {
        s_Called.push_back(behaviour.GetInstanceID());
        if (s_During)
            s_During(behaviour);
    };
    for (Camera* camera : {a, b, c})
        registry.AddObjectRenderBehaviour(*camera);
    registry.AddObjectRenderBehaviour(*a); // linked at most once
    s_During = [&](Behaviour& behaviour) {
        if (&behaviour == a)
        {
            registry.RemoveObjectRenderBehaviour(*b);
            registry.AddObjectRenderBehaviour(*b); // linked during the walk: waits for the next call
        }
    };
    // `a` is called first and unlinks and relinks `b`; the walk then goes on to `c` and must not
    // meet `b` again.
    registry.CallOnRenderObject();
    EXPECT_EQ(s_Called, Ids({a, c}));
    // The callback refers to locals of this test by reference, and the static would carry it
    // beyond their lifetime.
    s_During = nullptr;
    s_Called.clear();
    registry.CallOnRenderObject();
    // Each called entry is linked back at the end as it is reached: b, linked after a, stays before c.
    EXPECT_EQ(s_Called, Ids({a, b, c}));
    // The registry is shared with later tests, so the behaviours are unlinked before TearDown
    // destroys the cameras.
    for (Camera* camera : {a, b, c})
        registry.RemoveObjectRenderBehaviour(*camera);
}

TEST_F(CameraRegistryTest, PausedFramesClearEveryCamerasIntermediateRenderers)
{
    Camera* a = AddCamera(0.0f);
    Camera* b = AddCamera(1.0f);
    // Moves `b` to the off-screen list, so both lists are covered and the order between them
    // shows.
    b->SetTargetTexture(AddTexture(8, 8));
    static std::vector<std::string> s_Steps;
    s_Steps.clear();
    CameraRegistryHooks& hooks = GetCameraRegistryHooks();
    hooks.applyPendingBounds = [] { s_Steps.push_back("bounds"); };
    hooks.clearIntermediateRenderers = [](Camera& camera) { s_Steps.push_back(std::to_string(camera.GetInstanceID())); };
    CameraRegistry::Instance()->DiscardIntermediateRenderers();
    // The pending bounds are applied once, ahead of all cameras; then come the off-screen camera
    // and the screen camera, as in a rendered frame.
    const std::vector<std::string> expected = {"bounds", std::to_string(b->GetInstanceID()),
                                               std::to_string(a->GetInstanceID())};
    EXPECT_EQ(s_Steps, expected);
}
} // namespace

namespace
{
// The renderer registry's share of the camera passes, as the rendering start-up installs it: a
// renderer removed while a screen camera held the registry locked has left before the next camera.
TEST_F(CameraRegistryTest, RemovalsDeferredDuringAScreenCameraAreDoneBeforeTheNext)
{
    RendererRegistry renderers;
    // The local registry takes the place in the renderer class for the length of this test. The
    // slot has to be emptied at the end, before the local goes out of scope.
    Renderer::SetRegistry(&renderers);
    FakeRenderer kept("kept", 0, Box(0, 0, 0, 1)), gone("gone", 0, Box(0, 0, 0, 1));
    kept.handle = renderers.AddEntry(&kept, 0, Box(0, 0, 0, 1));
    gone.handle = renderers.AddEntry(&gone, 0, Box(0, 0, 0, 1));
    Camera* first = AddCamera(0.0f);
    Camera* second = AddCamera(1.0f);
    // A value the count cannot reach with two renderers, so the check also fails if the second
    // camera is never culled.
    size_t seenBySecond = 99;
    onCull = [&](Camera& camera) {
        if (&camera == first)
        {
            // A handler run during the culling takes the renderer out of the scene.
            renderers.Lock();
            // Under the lock the entry is not taken out at once but noted as a pending removal.
            // Two renderers go in, and the second camera's cull must already count one.
            renderers.RemoveRenderer(gone.handle);
            renderers.Unlock();
        }
        else if (&camera == second)
            seenBySecond = renderers.GetCount();
    };
    EXPECT_EQ(Frame(), Ids({first, second}));
    EXPECT_EQ(seenBySecond, 1u);
    EXPECT_EQ(renderers.GetPendingRemovalCount(), 0u);
    ASSERT_EQ(renderers.GetCount(), 1u);
    // The survivor has to be reachable at index 0, whichever entry left.
    EXPECT_EQ(renderers.GetEntry(0).renderer, &kept);
    Renderer::SetRegistry(nullptr);
}

// Changes the box inside the renderer without telling the registry, which gives a test a renderer
// whose registered bounds are out of date.
struct MovingRenderer : FakeRenderer
{
    MovingRenderer() : FakeRenderer("moving", 0, Box(0, 0, 0, 1)) {}
    void MoveTo(const AABB& box) { m_TransformInfo.localAABB = box; }
};

TEST_F(CameraRegistryTest, PausedFramesRefreshTheRenderersMovedBounds)
{
    RendererRegistry renderers;
    Renderer::SetRegistry(&renderers);
    MovingRenderer moved;
    moved.handle = renderers.AddEntry(&moved, 0, Box(0, 0, 0, 1));
    moved.MoveTo(Box(5, 0, 0, 1));
    // Only notes that the entry needs new bounds. The registry goes on holding the box around x =
    // 0 until the paused frame below applies the queue.
    renderers.QueueBoundsUpdate(moved.handle);
    CameraRegistry::Instance()->DiscardIntermediateRenderers();
    EXPECT_EQ(renderers.GetEntryBounds(moved.handle).m_Center, Vector3f(5, 0, 0));
    Renderer::SetRegistry(nullptr);
}
} // namespace
