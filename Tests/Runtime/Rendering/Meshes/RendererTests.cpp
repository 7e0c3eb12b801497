/*
 * Runs a real renderer component on a game object against a registry owned by the test, and
 * follows it from attachment to removal. Attaching or enabling the renderer just makes it pending;
 * ProcessPendingRenderers then registers it, while deactivating or disabling takes it out at once.
 * Listeners record the visibility events, and transform or material changes show up as queued
 * bounds refreshes. Further tests cover sorting keys, material slots with their subset indices,
 * and the class-wide hidden object. The registry pointer, frame steps and engine hooks are global
 * state, so whatever a test replaces has to be put back.
 */
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Kind 0 stands for became visible and 1 for became invisible, so {0, 1} is a renderer that was
// seen and then left.
void RecordEvent(void* userData, Object*, int kind)
{
    static_cast<std::vector<int>*>(userData)->push_back(kind);
}

// A game object with a transform at (5, 0, 0) and a BoxRenderer, using a registry of its own.
struct RendererFixture : ::testing::Test
{
    // The test's registry is installed before any renderer exists, so nothing made here can
    // register elsewhere. The game object is already active when a test calls Attach, which is why
    // attaching alone makes the renderer pending.
    RendererFixture()
    {
        Renderer::SetRegistry(&registry);
        Renderer::ProcessPendingRenderers(true); // nothing left over from other tests
        go = static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->ResetToDefaults();
        transform = static_cast<Transform*>(CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        // The transform becomes component 0, the index the destructor removes.
        go->AppendComponentNoNotify(transform);
        transform->SetLocalPosition(Vector3f(5, 0, 0));
        go->SetActive(true);
        renderer = BoxRenderer::Make();
        Object::AddEventListener(renderer, &RecordEvent, &events);
    }
    // The renderer goes first, while its game object and the registry still exist. The global
    // registry pointer is cleared before the registry member is destroyed, or it would be left
    // dangling.
    ~RendererFixture() override
    {
        if (renderer != nullptr)
            DestroyRenderer();
        go->RemoveComponentAtIndex(0);
        DestroyObjectNow(transform);
        DestroyObjectNow(go);
        Renderer::SetRegistry(nullptr);
    }
    // The listener is removed before the teardown, so deactivation records no further events. Some
    // tests never attach the renderer; its component index is then negative and there is nothing
    // to detach. Clearing the pointer keeps the destructor from destroying it twice.
    void DestroyRenderer()
    {
        Object::RemoveEventListener(renderer, &RecordEvent, &events);
        int index = go->GetComponentIndex(renderer);
        if (index >= 0)
            go->RemoveComponentAtIndex(index);
        renderer->OnDeactivated(0);
        DestroyObjectNow(renderer);
        renderer = nullptr;
    }
    void Attach() { go->AddComponentInternal(renderer); }
    // Handles run from 0 to the count without gaps, so counting up gives a sorted list of all
    // entries.
    void CameraSeesAll()
    {
        std::vector<int32_t> all;
        for (size_t i = 0; i < registry.GetCount(); ++i)
            all.push_back(int32_t(i));
        ReportSceneCulled(registry, all);
    }

    RendererRegistry registry;
    GameObject* go = nullptr;
    Transform* transform = nullptr;
    BoxRenderer* renderer = nullptr;
    std::vector<int> events;
};

// The key holds the layer value plus 32768 in its high 16 bits and the order plus 32768 in its low
// 16. Layer -1 with order 32767 gives 0x7FFF and 0xFFFF, one below layer 0 with order -32768.
// Comparing keys as unsigned numbers therefore sorts by layer first, negative values included.
TEST(RendererSortingKey, OrdersByLayerValueThenOrder)
{
    struct Case
    {
        int16_t layerValue, order;
        uint32_t key;
    };
    const Case cases[] = {
        {0, 0, 0x80008000u},  {0, -1, 0x80007FFFu},     {1, 0, 0x80018000u},
        {-1, 0, 0x7FFF8000u}, {-1, 32767, 0x7FFFFFFFu}, {0, -32768, 0x80000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeSortingKey(c.layerValue, c.order), c.key) << c.layerValue << "/" << c.order;
    EXPECT_LT(MakeSortingKey(-1, 32767), MakeSortingKey(0, -32768));
    EXPECT_LT(MakeSortingKey(-1, 0), MakeSortingKey(0, -1));
}

TEST_F(RendererFixture, NewRendererStartsWithTheDefaultKeyAndFollowsItsOrder)
{
    Attach();
    EXPECT_EQ(renderer->GetSortingKey(), 0x80008000u);
    renderer->SetSortingOrder(-1);
    EXPECT_EQ(renderer->GetSortingKey(), 0x80007FFFu);
}

TEST_F(RendererFixture, RunTimeRendererRegistersOnlyAtTheNextPendingPass)
{
    Attach();
    EXPECT_TRUE(renderer->IsPending());
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    EXPECT_EQ(registry.GetCount(), 0u);

    Renderer::ProcessPendingRenderers(false);
    ASSERT_EQ(renderer->GetSceneHandle(), 0);
    EXPECT_FALSE(renderer->IsPending());
    // The box is centred on the transform, so the world centre is the transform's position (5, 0,
    // 0), and the extent is the renderer's own (1, 2, 3).
    const AABB& bounds = registry.GetEntryBounds(0);
    EXPECT_EQ(bounds.m_Center, Vector3f(5, 0, 0));
    EXPECT_EQ(bounds.m_Extent, Vector3f(1, 2, 3));
    EXPECT_EQ(registry.GetEntry(0).renderer, static_cast<BaseRenderer*>(renderer));
}

// Unlike joining, leaving does not wait for a frame step: the handle, the entry and the visible
// state are gone as soon as SetActive returns, and the invisible event has been sent without a
// visibility reset.
TEST_F(RendererFixture, DeactivationLeavesAtOnceAndAVisibleRendererIsToldInvisible)
{
    Attach();
    Renderer::ProcessPendingRenderers(false);
    CameraSeesAll();
    EXPECT_TRUE(renderer->IsVisibleInScene());
    EXPECT_EQ(events, (std::vector<int>{0}));

    go->SetActive(false);
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    EXPECT_EQ(registry.GetCount(), 0u);
    EXPECT_FALSE(renderer->IsVisibleInScene());
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
}

TEST_F(RendererFixture, DisablingAnInvisibleRendererSendsNoBecameInvisible)
{
    Attach();
    Renderer::ProcessPendingRenderers(false);
    renderer->SetEnabled(false);
    EXPECT_EQ(registry.GetCount(), 0u);
    EXPECT_FALSE(renderer->IsVisibleInScene());
    // The listeners hear that it left the scene, but no "became visible" was ever sent.
    EXPECT_EQ(events, (std::vector<int>{1}));
    // Enabling again takes the same path as the first attachment: pending first, then a handle
    // from the next pass. The registry is empty by then, so the handle is 0 again.
    renderer->SetEnabled(true);
    EXPECT_TRUE(renderer->IsPending());
    Renderer::ProcessPendingRenderers(false);
    EXPECT_EQ(renderer->GetSceneHandle(), 0);
}

TEST_F(RendererFixture, LocalBoundsAreTheRendererBoxInTheGameObjectsSpace)
{
    // Starts with non-zero values so the failing call can be seen to clear the bounds rather than
    // leave them alone.
    AABB bounds{Vector3f(9, 9, 9), Vector3f(9, 9, 9)};
    EXPECT_FALSE(GetRendererLocalBounds(*go, bounds)) << "no renderer yet";
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
    Attach();
    ASSERT_TRUE(GetRendererLocalBounds(*go, bounds));
    // The game object stands at (5, 0, 0), yet the centre is zero because the result is in local
    // space.
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(bounds.m_Extent, Vector3f(1, 2, 3));
}

TEST_F(RendererFixture, MovingTheTransformQueuesOneBoundsRefresh)
{
    Attach();
    Renderer::ProcessPendingRenderers(false);
    // The transform's change message reaches the renderer's handler; twice still queues once.
    transform->SetLocalPosition(Vector3f(-4, 0, 0));
    transform->SetLocalPosition(Vector3f(-2, 0, 0));
    EXPECT_TRUE(renderer->IsTransformDirty());
    EXPECT_EQ(registry.GetEntry(0).pendingBounds, 1);
    EXPECT_EQ(registry.GetEntryBounds(0).m_Center, Vector3f(5, 0, 0));
    // The refresh reads the transform as it is now, so the entry goes from 5 straight to -2 and
    // never takes the intermediate -4.
    registry.ApplyPendingBounds();
    EXPECT_EQ(registry.GetEntryBounds(0).m_Center, Vector3f(-2, 0, 0));
}

// Material slots need the shader environment of the material tests.
class RendererMaterialSlots : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        renderer = BoxRenderer::Make();
    }
    // Reverse order of SetUp: the renderer is destroyed while the base fixture's environment still
    // stands.
    void TearDown() override
    {
        DestroyObjectNow(renderer);
        MaterialTest::TearDown();
    }
    BoxRenderer* renderer = nullptr;
};

// Asking for slot 4 of a two-slot renderer grows the list to five. Slots 0 and 1 keep their
// materials, the gap at 2 and 3 is filled with ID 0, and the new instance lands in slot 4.
TEST_F(RendererMaterialSlots, InstancePastTheEndGrowsTheSlots)
{
    Material* first = MakeMaterial(nullptr);
    Material* second = MakeMaterial(nullptr);
    second->SetObjectName("Second");
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(first->GetInstanceID(), 0);
    renderer->SetMaterial(second->GetInstanceID(), 1);

    Material* instance = renderer->GetMaterialInstance(4, true);
    ASSERT_NE(instance, nullptr);
    m_Materials.push_back(instance);
    EXPECT_EQ(instance->GetInstanceOwnerID(), renderer->GetInstanceID());
    ASSERT_EQ(renderer->GetMaterialCount(), 5);
    const InstanceID expected[5] = {first->GetInstanceID(), second->GetInstanceID(), 0, 0, instance->GetInstanceID()};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(renderer->GetMaterial(i), expected[i]) << i;

    // A slot inside the list gets its own copy once; asking again returns that copy.
    Material* copy = renderer->GetMaterialInstance(1, true);
    ASSERT_NE(copy, nullptr);
    m_Materials.push_back(copy);
    EXPECT_NE(copy, second);
    // The copy takes its name from the material that was in the slot, with a suffix added.
    EXPECT_STREQ(copy->GetObjectName(), "Second (Instance)");
    EXPECT_EQ(renderer->GetMaterial(1), copy->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterialInstance(1, true), copy);
    EXPECT_EQ(renderer->GetMaterialCount(), 5);
}

// Growing gives each new slot its own index, and shrinking cuts the tail. Three indices of 7
// resized to five become {7, 7, 7, 3, 4}. A renderer without subset indices does not gain any from
// a resize.
TEST_F(RendererFixture, SubsetIndicesFollowTheMaterialCount)
{
    struct Case
    {
        const char* name;
        int indices;   // -1: none
        int materials; // count the list is resized to
        std::vector<uint32_t> after;
    };
    const Case cases[] = {
        {"no indices stay none", -1, 5, {}},
        {"three indices, five materials", 3, 5, {7, 7, 7, 3, 4}},
        {"five indices, three materials", 5, 3, {7, 7, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one renderer, so indices left by the previous case must go first.
        renderer->ClearSubsetIndices();
        // The slots have to exist before their indices are set; -1, meaning none, becomes a count
        // of 0 and skips the loop below.
        renderer->SetMaterialCount(std::max(c.indices, 0));
        for (int i = 0; i < c.indices; ++i)
            renderer->SetSubsetIndex(i, 7);
        renderer->SetMaterialCount(c.materials);
        const dynamic_array<uint32_t>& got = renderer->GetSubsetIndices();
        EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.end()), c.after);
    }
}

TEST_F(RendererFixture, SameMaterialCountMarksNothingDirtyAndBadSubsetIndexStillDoes)
{
    Attach();
    Renderer::ProcessPendingRenderers(false);
    renderer->SetMaterialCount(2);
    // Clears the dirty state left by the set-up, so that any mark seen afterwards comes from the
    // calls that follow.
    registry.ApplyPendingBounds();
    ASSERT_FALSE(renderer->IsBoundsDirty());
    renderer->SetMaterialCount(2);
    EXPECT_FALSE(renderer->IsBoundsDirty());
    EXPECT_EQ(registry.GetEntry(0).pendingBounds, 0);
    // Index 9 is past the two materials, so no slot takes the value, yet the call still queues a
    // refresh. Slot 1 goes on reading as its own index.
    renderer->SetSubsetIndex(9, 1);
    EXPECT_TRUE(renderer->IsBoundsDirty());
    EXPECT_EQ(registry.GetEntry(0).pendingBounds, 1);
    EXPECT_EQ(renderer->GetSubsetIndex(1), 1);
}

// A renderer whose registration is refused while the registry is locked stays out until queued again.
TEST_F(RendererFixture, RegistrationRefusedWhileLockedLeavesTheHandleUnset)
{
    // The pending pass does not keep a refused renderer for a retry, and unlocking does not bring
    // it back. UpdatePendingState(true) has to queue it again before another pass can register it.
    Attach();
    registry.Lock();
    Renderer::ProcessPendingRenderers(false);
    registry.Unlock();
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    EXPECT_EQ(registry.GetCount(), 0u);
    renderer->UpdatePendingState(true);
    Renderer::ProcessPendingRenderers(false);
    EXPECT_EQ(renderer->GetSceneHandle(), 0);
}
} // namespace

TEST(RendererClass, GraphicsStartMakesOneHiddenObjectAndCleanupDestroysIt)
{
    // Cleanup takes the class's frame steps out too: the tests after this one run frames with them.
    const PlayerLoopServices frameSteps = GetPlayerLoopServices();
    // Both hooks are copied before CleanupClass clears them and are written back at the end.
    const auto postLoadStep = GetSceneActivationHooks().renderManagerPostLoadStep;
    // The class's post-initialise hooks the start of graphics; a second start keeps the first object.
    EngineEventHooks::Instance().didInitializeEngineGraphics.Invoke();
    Transform* kept = Renderer::GetHiddenTransform();
    ASSERT_NE(kept, nullptr);
    // IDs are kept because the pointers cannot be used once cleanup has destroyed the objects;
    // looking up an ID can still show that its object is gone.
    const InstanceID keptID = kept->GetInstanceID();
    GameObject* go = kept->GetGameObjectPtr();
    ASSERT_NE(go, nullptr);
    const InstanceID goID = go->GetInstanceID();
    EXPECT_EQ(go->GetHideFlags(), Renderer::kHiddenRendererObjectFlags);
    EXPECT_EQ(kept->GetHideFlags(), Renderer::kHiddenRendererObjectFlags);
    Renderer::LatePostInitializeClass();
    EXPECT_EQ(Renderer::GetHiddenTransform()->GetInstanceID(), keptID);

    Renderer::CleanupClass();
    EXPECT_EQ(Renderer::GetHiddenTransform(), nullptr);
    EXPECT_EQ(FindLoadedObject(goID), nullptr);
    Renderer::CleanupClass(); // nothing left to free
    EXPECT_EQ(Renderer::GetHiddenTransform(), nullptr);
    // Cleanup also unhooked it: graphics starting again makes nothing until the class is set up.
    EngineEventHooks::Instance().didInitializeEngineGraphics.Invoke();
    EXPECT_EQ(Renderer::GetHiddenTransform(), nullptr);
    // Puts the start-up hook back along with the saved steps, as later tests in the same process
    // depend on them. The hidden object itself is not made again here; that waits for the next
    // start of graphics.
    EngineEventHooks::Instance().didInitializeEngineGraphics.Register(&Renderer::LatePostInitializeClass);
    GetPlayerLoopServices() = frameSteps;
    GetSceneActivationHooks().renderManagerPostLoadStep = postLoadStep;
}
