// The intermediate-renderer list: it owns and deletes its renderers, clears from an index on, and
// keeps its storage, so the next renderer reuses the first freed slot. The three kinds' block
// pools exist once the start-up hooks have run.

#include "Runtime/Rendering/Cameras/IntermediateRenderers.h"
#include "Services/Containers/BlockPool.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Counts destructor runs for the whole process; a test sets it to 0 before it makes its list.
int s_IntermediateDeletes = 0;

// A renderer whose deletion can be observed, which is how the tests see that the list really
// deletes and does not just forget its pointers.
class CountedRenderer : public FakeRenderer
{
public:
    explicit CountedRenderer(const char* name) : FakeRenderer(name, 0, AABB{}) {}
    ~CountedRenderer() override { ++s_IntermediateDeletes; }
};

// Entries and bounds are kept as two parallel arrays, so each renderer needs one append to both or
// the indices no longer match. The list takes over the new renderer. The x of the centre serves as
// a label to find the bounds again.
void AppendCounted(IntermediateRendererList& list, const char* name, float x)
{
    RendererEntry& entry = list.AppendEntry();
    entry.renderer = new CountedRenderer(name);
    list.AppendBounds(AABB{Vector3f(x, 0, 0), Vector3f(1, 1, 1)});
}
} // namespace

// Of five renderers, Clear(3) deletes those at 3 and 4, making two deletes; Clear(0) deletes the
// other three, making five in total.
TEST(IntermediateRendererListTest, ClearDeletesFromTheIndexOnAndNeverShrinks)
{
    s_IntermediateDeletes = 0;
    IntermediateRendererList list;
    list.Clear(0); // empty: nothing to delete
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(s_IntermediateDeletes, 0);

    for (int i = 0; i < 5; ++i)
        AppendCounted(list, "r", float(i));
    ASSERT_EQ(list.Count(), 5u);
    EXPECT_EQ(list.Entries()[0].occlusionIndex, -1);
    const RendererList asList = list.AsRendererList();
    EXPECT_EQ(asList.count, 5u);
    EXPECT_EQ(asList.bounds[3].m_Center.x, 3.0f);
    // Both capacities and the address of slot 0 are noted before clearing: equal values afterwards
    // show that the storage was neither freed nor moved.
    const size_t entryCapacity = list.EntryCapacity();
    const size_t boundsCapacity = list.BoundsCapacity();
    const RendererEntry* firstSlot = list.Entries();

    list.Clear(3);
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(s_IntermediateDeletes, 2);
    EXPECT_EQ(list.AsRendererList().count, 3u);

    list.Clear(0);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(s_IntermediateDeletes, 5);
    EXPECT_EQ(list.EntryCapacity(), entryCapacity);
    EXPECT_EQ(list.BoundsCapacity(), boundsCapacity);

    AppendCounted(list, "again", 7.0f);
    EXPECT_EQ(list.Entries(), firstSlot) << "the first slot is reused";
    EXPECT_EQ(list.Bounds()[0].m_Center.x, 7.0f);

    {
        LogCapture capture;
        list.Clear(4); // past the end: refused, nothing deleted
        EXPECT_NE(capture.All().find("Assertion"), std::string::npos) << capture.All();
    }
    EXPECT_EQ(list.Count(), 1u);
    // Still five: the refused call left the newly added renderer alone.
    EXPECT_EQ(s_IntermediateDeletes, 5);
}

TEST(IntermediateRendererListTest, TheListDeletesWhatItHoldsWhenItGoes)
{
    s_IntermediateDeletes = 0;
    {
        IntermediateRendererList list;
        AppendCounted(list, "a", 0.0f);
        AppendCounted(list, "b", 1.0f);
    }
    EXPECT_EQ(s_IntermediateDeletes, 2);
}

// Each kind has its own pool with its own block size, while the bubble size is the same for all
// three.
TEST(IntermediateRendererPools, EachKindHasItsBlockPoolOnceTheEngineStarted)
{
    EnsureTextureWorld(); // runs the start-up hooks
    const struct
    {
        IntermediateRendererKind kind;
        int blockSize;
    } cases[] = {
        {kIntermediateMeshRenderer, 328},
        {kIntermediateCanvasBatchRenderer, 376},
        {kIntermediateSpriteRenderer, 336},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.blockSize);
        BlockPool* pool = IntermediateRendererPool(c.kind);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->BlockSize(), c.blockSize);
        EXPECT_EQ(pool->BubbleSize(), 65536);
        void* block = pool->AllocateBlock();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        pool->Free(block);
        EXPECT_EQ(pool->AllocateBlock(), block) << "a freed block is handed out again";
        // The block is handed back a second time, so the test leaves nothing allocated in a pool
        // that outlives it.
        pool->Free(block);
    }
    // The count is one past the last kind and has no pool, so the lookup answers null.
    EXPECT_EQ(IntermediateRendererPool(kIntermediateRendererKindCount), nullptr);
}
