// The node pools of the engine's containers, between the start-up hooks (which the object
// model's test support runs) and the shutdown hooks.
#include "Services/Containers/NodePoolAllocator.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"
#include "Tests/Services/Containers/LabelCounter.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Containers' nodes come from one registered pool a node size: a second container of the same
// node size takes no new block, one of another size gets a pool of its own, and freed nodes are
// handed out again.
TEST(NodePools, OnePoolANodeSizeSharedByContainers)
{
    REQUIRE_LABEL_ACCOUNTING();
    EnsureObjectModel(); // the start-up hooks make the pool registry
    using Small = std::map<int32_t, int32_t, std::less<int32_t>, NodePoolAllocator<std::pair<const int32_t, int32_t>>>;
    struct Wide
    {
        char bytes[200];
    };
    using Large = std::map<int32_t, Wide, std::less<int32_t>, NodePoolAllocator<std::pair<const int32_t, Wide>>>;
    Small first;
    first[0] = 0; // the pool of this node size may be made here
    LabelCounter pools(kMemPoolAlloc);
    for (int32_t i = 1; i < 50; ++i)
        first[i] = i;
    Small second;
    for (int32_t i = 0; i < 50; ++i)
        second[i] = i;
    EXPECT_EQ(pools.NewBlocks(), 0) << "99 nodes in the bubble the first node opened";

    Large wide;
    wide[0] = Wide{};
    EXPECT_GT(pools.NewBlocks(), 0) << "a node of another size gets a pool of its own";
    const int withWide = pools.NewBlocks();
    second.clear();
    Small third;
    for (int32_t i = 0; i < 50; ++i)
        third[i] = i;
    EXPECT_EQ(pools.NewBlocks(), withWide) << "freed nodes are handed out again";
    EXPECT_EQ(third.size(), 50u);
    EXPECT_EQ(first[49], 49);
}
} // namespace
