// The renderer registry's steps of the player loop, as the renderer class's start-up installs
// them: the frame's visibility pass, the changed renderers joining, the removals a locked
// registry deferred.

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
void RecordFrameEvent(void* userData, Object*, int kind) { static_cast<std::vector<int>*>(userData)->push_back(kind); }

void CallStep(void (*step)())
{
    if (step != nullptr)
        step();
}

// The renderer steps of one frame in the player loop's order, around the cameras' culling.
template <typename Cameras>
void RunRendererFrame(Cameras cameras)
{
    const PlayerLoopServices& frame = GetPlayerLoopServices();
    CallStep(frame.updateSceneRenderers);
    CallStep(frame.updateChangedRenderers);
    cameras();
    CallStep(frame.trimSceneRenderers);
}

// Renderers on active game objects of their own, in a registry of the test's.
struct RendererFrameSteps : ::testing::Test
{
    RendererFrameSteps() { Renderer::SetRegistry(&registry); }
    ~RendererFrameSteps() override
    {
        while (!renderers.empty())
            Destroy(renderers.back());
        Renderer::SetRegistry(nullptr);
    }

    BoxRenderer* Add()
    {
        GameObject& go = CreateGameObjectWithComponents("renderer", "Transform", nullptr);
        BoxRenderer* renderer = BoxRenderer::Make();
        go.AddComponentInternal(renderer);
        renderers.push_back(renderer);
        return renderer;
    }

    void Destroy(BoxRenderer* renderer)
    {
        renderers.erase(std::find(renderers.begin(), renderers.end(), renderer));
        DestroyObjectImmediateChecked(renderer->GetGameObjectPtr(), 0);
    }

    // A camera culling that saw the given renderers.
    void Sees(std::vector<BoxRenderer*> seen)
    {
        std::vector<int32_t> handles;
        for (BoxRenderer* renderer : seen)
            handles.push_back(renderer->GetSceneHandle());
        std::sort(handles.begin(), handles.end());
        ReportSceneCulled(registry, handles);
    }

    RendererRegistry registry;
    std::vector<BoxRenderer*> renderers;
};
} // namespace

TEST_F(RendererFrameSteps, StartUpInstallsTheRegistrysFrameSteps)
{
    const PlayerLoopServices& frame = GetPlayerLoopServices();
    EXPECT_NE(frame.updateSceneRenderers, nullptr);
    EXPECT_NE(frame.updateChangedRenderers, nullptr);
    EXPECT_NE(frame.trimSceneRenderers, nullptr);
}

TEST_F(RendererFrameSteps, RenderersAddedInAFrameJoinTheSceneInTheNextOne)
{
    BoxRenderer* renderer = Add();
    EXPECT_EQ(renderer->GetSceneHandle(), -1) << "registration waits for the frame";
    RunRendererFrame([] {});
    EXPECT_EQ(renderer->GetSceneHandle(), 0);
    EXPECT_EQ(registry.GetCount(), 1u);
}

TEST_F(RendererFrameSteps, BecameInvisibleComesOnceTheRendererLeavesEveryCamerasView)
{
    BoxRenderer* renderer = Add();
    Renderer::ProcessPendingRenderers(false); // as each camera's culling does
    std::vector<int> events;
    Object::AddEventListener(renderer, &RecordFrameEvent, &events);
    RunRendererFrame([&] { Sees({renderer}); });
    EXPECT_EQ(events, std::vector<int>({0})) << "became visible";
    RunRendererFrame([&] {
        Sees({});         // one camera does not see it,
        Sees({renderer}); // the next one does
    });
    EXPECT_EQ(events, std::vector<int>({0})) << "still seen by a camera";
    RunRendererFrame([&] { Sees({}); });
    RunRendererFrame([] {});
    EXPECT_EQ(events, std::vector<int>({0, 1})) << "became invisible once no camera saw it";
    Object::RemoveEventListener(renderer, &RecordFrameEvent, &events);
}

TEST_F(RendererFrameSteps, RendererDestroyedWhileTheRegistryIsLockedLeavesItInTheSameFrame)
{
    for (int i = 0; i < 3; ++i)
        Add();
    Renderer::ProcessPendingRenderers(false); // as each camera's culling does
    ASSERT_EQ(registry.GetCount(), 3u);
    BoxRenderer* first = static_cast<BoxRenderer*>(registry.GetEntry(0).renderer);
    BoxRenderer* second = static_cast<BoxRenderer*>(registry.GetEntry(1).renderer);
    BoxRenderer* last = static_cast<BoxRenderer*>(registry.GetEntry(2).renderer);
    RunRendererFrame([&] {
        // A script handler run during culling destroys the last renderer: its removal waits.
        registry.Lock();
        Destroy(last);
        registry.Unlock();
    });
    EXPECT_EQ(registry.GetPendingRemovalCount(), 0u);
    EXPECT_EQ(registry.GetCount(), 2u);
    // Removing an earlier renderer moves the last entry into its slot: that entry must not be the
    // destroyed one.
    Destroy(first);
    ASSERT_EQ(registry.GetCount(), 1u);
    EXPECT_EQ(registry.GetEntry(0).renderer, second);
    EXPECT_EQ(second->GetSceneHandle(), 0);
}
