/*
 * Checks a RendererRegistry by itself, with fake renderers that write each notice they get into a
 * shared log. A fixture fills the registry and can play a camera's culling through the global
 * scene-culled event. The tests then compare the log, the entry order and the visibility flags
 * with what is expected. Handles are plain indices into the dynamic list, so much of the checking
 * concerns entries that change slot on removal. Removals during a lock and bounds refreshes are
 * queued, and take effect when the matching process or apply call runs.
 */
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A registry with renderers "r0".."r<n-1>" added in order, each knowing its handle.
struct RegistryFixture
{
    // Renderer i gets layer i and a box centred at x = i, so an entry can still be recognised by
    // its layer or bounds after it has moved to another slot.
    explicit RegistryFixture(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            renderers.push_back(std::make_unique<FakeRenderer>("r" + std::to_string(i), i, Box(float(i), 0, 0, 0.5f), &log));
            renderers.back()->handle = registry.AddRenderer(renderers.back().get());
        }
        // Tests compare the whole log, so it must hold nothing from the set-up.
        log.clear();
    }

    // Every entry points at a renderer whose own handle is that entry's index.
    void ExpectConsistent() const
    {
        // Walks the entries, not the renderers, so a renderer already removed is not looked at.
        // The bounds check relies on layer and centre x being equal, as the constructor set them.
        for (size_t i = 0; i < registry.GetCount(); ++i)
        {
            const FakeRenderer* r = static_cast<const FakeRenderer*>(registry.GetEntry(SceneHandle(i)).renderer);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->handle, SceneHandle(i)) << r->name;
            EXPECT_EQ(registry.GetEntryBounds(SceneHandle(i)).m_Center.x, float(r->layer)) << r->name;
        }
    }

    // Runs the scene-culled list as a camera's culling does, with the given dynamic survivors.
    void CameraSees(std::vector<int32_t> indices)
    {
        // The static list's survivors stay zeroed, so just the dynamic indices count as seen. Both
        // renderer lists are still passed, since the event goes to all listeners and a registry
        // has to tell whether its own lists were culled.
        VisibleIndexList visible[kRendererListCount] = {};
        visible[kDynamicRenderers] = VisibleIndexList{indices.data(), indices.size(), indices.size()};
        RendererList lists[kRendererListCount] = {};
        lists[kStaticRenderers] = registry.GetStaticList();
        lists[kDynamicRenderers] = registry.GetDynamicList();
        EngineEventHooks::Instance().sceneCulled.Invoke(visible, lists);
    }

    RendererRegistry registry;
    // Indexed by order of adding: renderers[3] remains r3 even when its entry moves to slot 1.
    std::vector<std::unique_ptr<FakeRenderer>> renderers;
    std::vector<std::string> log;
};

TEST(RendererRegistry, AddedEntryCarriesRendererLayerAndRefreshedBounds)
{
    RendererRegistry registry;
    FakeRenderer renderer("a", 7, Box(1, 2, 3, 4));
    SceneHandle handle = registry.AddRenderer(&renderer);
    ASSERT_EQ(handle, 0);
    const RendererEntry& entry = registry.GetEntry(handle);
    EXPECT_EQ(entry.renderer, &renderer);
    EXPECT_EQ(entry.layer, 7);
    EXPECT_EQ(entry.occlusionIndex, -1);
    EXPECT_EQ(entry.lodMask, 0u);
    EXPECT_EQ(registry.GetEntryBounds(handle).m_Extent.x, 4.0f);
    EXPECT_EQ(renderer.boundsUpdates, 1);
    EXPECT_FALSE(renderer.IsBoundsDirty());
}

// Removal fills the hole with the last entry instead of shifting the rest. Removing 1 from layers
// {0, 1, 2, 3} gives {0, 3, 2}, and r3 alone is told its new handle. Other entries keep their
// handles.
TEST(RendererRegistry, RemovalMovesTheLastEntryIntoTheHole)
{
    struct Case
    {
        const char* name;
        int remove;
        std::vector<std::string> log;
        std::vector<int> layersAfter;
    };
    const Case cases[] = {
        {"middle", 1, {"r3:handle1"}, {0, 3, 2}},
        {"first", 0, {"r3:handle0"}, {3, 1, 2}},
        {"last only shrinks", 3, {}, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RegistryFixture f(4);
        BaseRenderer* removed = f.registry.RemoveRenderer(c.remove);
        EXPECT_EQ(removed, f.renderers[size_t(c.remove)].get());
        EXPECT_EQ(f.log, c.log);
        ASSERT_EQ(f.registry.GetCount(), c.layersAfter.size());
        for (size_t i = 0; i < c.layersAfter.size(); ++i)
            EXPECT_EQ(f.registry.GetEntry(SceneHandle(i)).layer, c.layersAfter[i]);
        // The removed renderer gets no notice about its handle, as the empty log of the last case
        // shows, so the caller clears it.
        f.renderers[size_t(c.remove)]->handle = -1;
        f.ExpectConsistent();
    }
}

TEST(RendererRegistry, OutOfRangeHandlesAreReportedAndChangeNothing)
{
    // With three entries the valid handles are 0 to 2, so 3 is the first one past the end.
    for (SceneHandle bad : {3, -1, 100})
    {
        SCOPED_TRACE(bad);
        RegistryFixture f(3);
        LogCapture capture;
        EXPECT_EQ(f.registry.RemoveRenderer(bad), nullptr);
        EXPECT_NE(capture.All().find("Invalid SceneHandle"), std::string::npos);
        EXPECT_EQ(f.registry.GetCount(), 3u);
        f.ExpectConsistent();
    }
}

// A removal under lock returns the renderer at once but just marks and queues the entry, so
// indices held by a running loop stay valid. Highest first matters: were 1 and 4 of five entries
// removed in rising order, r4 would move into slot 1 and the queued index 4 would no longer exist.
TEST(RendererRegistry, RemovalsDuringALockWaitAndRunHighestFirst)
{
    RegistryFixture f(5);
    f.registry.Lock();
    EXPECT_EQ(f.registry.RemoveRenderer(1), f.renderers[1].get());
    EXPECT_EQ(f.registry.RemoveRenderer(3), f.renderers[3].get());
    EXPECT_EQ(f.registry.AddRenderer(f.renderers[0].get()), -1) << "adding while locked is refused";
    EXPECT_EQ(f.registry.GetCount(), 5u);
    EXPECT_EQ(f.registry.GetEntry(1).pendingRemoval, 1);
    f.registry.ProcessPendingRemovals(); // still locked: nothing happens
    EXPECT_EQ(f.registry.GetCount(), 5u);
    f.registry.Unlock();
    f.registry.ProcessPendingRemovals();

    // 3 goes first (r4 moves into slot 3), then 1 (r4 again moves, now from slot 3 to 1).
    EXPECT_EQ(f.log, (std::vector<std::string>{"r4:handle3", "r4:handle1"}));
    ASSERT_EQ(f.registry.GetCount(), 3u);
    EXPECT_EQ(f.registry.GetPendingRemovalCount(), 0u);
    f.renderers[1]->handle = -1;
    f.renderers[3]->handle = -1;
    f.ExpectConsistent();
}

// A renderer is told it became invisible at the end of the first frame in which no camera saw it,
// not at the end of the last frame that did.
TEST(RendererRegistry, VisibilityNoticesFollowTheFrames)
{
    RegistryFixture f(3);
    // Frame 1: camera A sees r0 and r1, camera B only r1.
    f.CameraSees({0, 1});
    f.CameraSees({1});
    EXPECT_EQ(f.log, (std::vector<std::string>{"r0:visible", "r1:visible"}));
    // The reset turns "seen this frame" into "seen last frame"; an entry that holds just the
    // latter at the next reset gets the invisible notice.
    f.registry.ResetVisibility();
    EXPECT_EQ(f.log.size(), 2u) << "nothing became invisible in the frame it was seen";

    // Frame 2: only r1 is seen again: no new notice for it; r0 becomes invisible at frame end.
    f.log.clear();
    f.CameraSees({1});
    EXPECT_TRUE(f.log.empty());
    f.registry.ResetVisibility();
    EXPECT_EQ(f.log, (std::vector<std::string>{"r0:invisible"}));

    // Frame 3: nothing seen; r1 (seen in frame 2) becomes invisible, r0 is not told again.
    f.log.clear();
    f.registry.ResetVisibility();
    EXPECT_EQ(f.log, (std::vector<std::string>{"r1:invisible"}));
    for (SceneHandle h = 0; h < 3; ++h)
        EXPECT_EQ(f.registry.GetVisibility(h), 0);
}

// After one reset r2 holds only the last-frame flag, so the next reset would report it invisible.
// The move marks it as seen this frame, which puts that off by one reset.
TEST(RendererRegistry, MovedEntryVisibleLastFrameIsNotReportedInvisible)
{
    RegistryFixture f(3);
    f.CameraSees({2});
    f.registry.ResetVisibility();
    ASSERT_EQ(f.registry.GetVisibility(2), kVisibleLastFrame);
    f.log.clear();
    f.registry.RemoveRenderer(0); // r2 moves into slot 0 with visibility 1
    EXPECT_EQ(f.registry.GetVisibility(0), kVisibleThisFrame);
    f.registry.ResetVisibility();
    EXPECT_EQ(f.log, (std::vector<std::string>{"r2:handle0"}));
}

// Entry 0 is due an invisible notice when its removal is queued. Unlocking does not carry out the
// removal, so the reset still meets the entry and has to skip it.
TEST(RendererRegistry, EntryWaitingForRemovalIsToldNothingAtFrameEnd)
{
    RegistryFixture f(2);
    f.CameraSees({0});
    f.registry.ResetVisibility();
    f.log.clear();
    f.registry.Lock();
    f.registry.RemoveRenderer(0);
    f.registry.Unlock();
    // The renderer may already be destroyed: it must not be called.
    f.renderers[0]->log = nullptr;
    f.registry.ResetVisibility();
    EXPECT_TRUE(f.log.empty());
    f.registry.ProcessPendingRemovals();
    EXPECT_EQ(f.log, (std::vector<std::string>{"r1:handle0"}));
}

TEST(RendererRegistry, BoundsRefreshesAreQueuedOnceAndAppliedBeforeCulling)
{
    RegistryFixture f(2);
    FakeRenderer& r = *f.renderers[1];
    // The registry keeps its own copy of the bounds, so changing the renderer's box has no effect
    // there until the refresh.
    r.m_TransformInfo.localAABB = Box(9, 9, 9, 1);
    f.registry.QueueBoundsUpdate(1);
    f.registry.QueueBoundsUpdate(1);
    EXPECT_EQ(f.registry.GetEntry(1).pendingBounds, 1);
    EXPECT_TRUE(r.IsBoundsDirty());
    EXPECT_EQ(f.registry.GetEntryBounds(1).m_Center.x, 1.0f) << "nothing moves before the refresh";
    // Adding the renderer already refreshed its bounds once, so the count is compared with its
    // value here.
    int before = r.boundsUpdates;
    f.registry.ApplyPendingBounds();
    EXPECT_EQ(r.boundsUpdates, before + 1) << "one refresh for two requests";
    EXPECT_EQ(f.registry.GetEntryBounds(1).m_Center.x, 9.0f);
    EXPECT_EQ(f.registry.GetEntry(1).pendingBounds, 0);
}

// Both registries hold an index 1, so one that ignored which lists were culled would log r1 as
// visible in a too.
TEST(RendererRegistry, SceneCulledListReachesTheRegistryWhoseListsWereCulled)
{
    RegistryFixture a(2);
    RegistryFixture b(2);
    b.CameraSees({1});
    EXPECT_TRUE(a.log.empty());
    EXPECT_EQ(b.log, (std::vector<std::string>{"r1:visible"}));
    EXPECT_EQ(b.registry.GetVisibility(1), kVisibleThisFrame | kBecameVisibleSent);
}

// A became-visible handler that leaves the scene: the removal waits for the lock to lift.
class LeavingRenderer : public FakeRenderer
{
public:
    using FakeRenderer::FakeRenderer;
    RendererRegistry* registry = nullptr;
    // The base call logs the notice before the renderer asks to leave. The handle is still right
    // at that point because no entry moves while removals are deferred.
    void NotifyBecameVisible() override
    {
        FakeRenderer::NotifyBecameVisible();
        registry->RemoveRenderer(handle);
    }
};

// The registry is locked while it sends notices. If l0 left at once, l2 would move into slot 0 and
// the culled index 2 would point past the end.
TEST(RendererRegistry, RemovalFromABecameVisibleHandlerIsDeferred)
{
    RegistryFixture f(0);
    std::vector<std::unique_ptr<LeavingRenderer>> owned;
    for (int i = 0; i < 3; ++i)
    {
        owned.push_back(std::make_unique<LeavingRenderer>("l" + std::to_string(i), i, Box(float(i), 0, 0, 1), &f.log));
        owned.back()->registry = &f.registry;
        owned.back()->handle = f.registry.AddRenderer(owned.back().get());
    }
    f.CameraSees({0, 1, 2});
    EXPECT_EQ(f.log, (std::vector<std::string>{"l0:visible", "l1:visible", "l2:visible"}));
    EXPECT_EQ(f.registry.GetCount(), 3u);
    EXPECT_EQ(f.registry.GetPendingRemovalCount(), 3u);
    f.registry.ProcessPendingRemovals();
    EXPECT_EQ(f.registry.GetCount(), 0u);
}
} // namespace
