// The controllers' arena: blocks aligned and apart, a freed block serving the next request of its
// size, large and over-aligned requests from the heap, an emptied arena starting again in one
// chunk, and playables placed in it taking their nodes and records from it.

#include "Runtime/Animation/Movanto/AnimationPlayables.h"
#include "Runtime/Animation/Movanto/PlayableArena.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using movanto::memory::PlayableArena;

namespace
{
struct Request
{
    size_t size;
    size_t alignment;
    bool inChunk; // false: from the heap
};

// Sizes at and around the granules, the largest kept size (1 KiB less the header) and past it.
const Request kRequests[] = {
    {1, 1, true},      {8, 8, true},       {9, 4, true},     {16, 16, true},   {24, 8, true},  {40, 8, true},
    {144, 8, true},    {216, 16, true},    {1016, 16, true}, {1017, 16, false}, {4096, 8, false}, {100, 64, false},
};

bool Aligned(const void* block, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(block) % alignment == 0;
}
} // namespace

TEST(PlayableArena, BlocksAreAlignedApartAndReusedBySize)
{
    PlayableArena arena(kMemAnimation);
    void* first = arena.Allocate(4, 4); // the first chunk
    std::vector<void*> blocks;
    for (const Request& r : kRequests)
    {
        const size_t before = arena.ChunkBytes();
        void* block = arena.Allocate(r.size, r.alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(Aligned(block, r.alignment < 16 ? 16 : r.alignment)) << r.size;
        EXPECT_EQ(arena.ChunkBytes(), before) << r.size << " bytes: no new chunk for either kind";
        std::memset(block, static_cast<int>(blocks.size() + 1), r.size);
        blocks.push_back(block);
    }
    EXPECT_EQ(arena.LiveBlocks(), blocks.size() + 1);
    // Each block still holds its own pattern: none overlaps another (or a header).
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t b = 0; b < kRequests[i].size; ++b)
            ASSERT_EQ(static_cast<uint8_t*>(blocks[i])[b], i + 1) << kRequests[i].size << " bytes, byte " << b;

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        SCOPED_TRACE(kRequests[i].size);
        arena.Deallocate(blocks[i]);
        if (!kRequests[i].inChunk)
            continue;
        // 8 bytes share a granule with 1; 24 does not share one with 40.
        void* other = arena.Allocate(kRequests[i].size + 16, kRequests[i].alignment);
        EXPECT_NE(other, blocks[i]) << "a request a granule larger";
        EXPECT_EQ(arena.Allocate(kRequests[i].size, kRequests[i].alignment), blocks[i]) << "the freed block of its size";
        arena.Deallocate(other);
        arena.Deallocate(blocks[i]);
    }
    arena.Deallocate(nullptr);
    arena.Deallocate(first);
    EXPECT_EQ(arena.LiveBlocks(), 0u);
}

TEST(PlayableArena, AnEmptiedArenaStartsAgainInItsNewestChunk)
{
    PlayableArena arena(kMemAnimation);
    std::vector<void*> blocks;
    // Three chunks' worth (16, 32 and 64 KiB): 80 KiB of 512-byte blocks.
    for (int i = 0; i < 160; ++i)
        blocks.push_back(arena.Allocate(500, 16));
    const size_t grown = arena.ChunkBytes();
    EXPECT_EQ(grown, (16u + 32u + 64u) * 1024u);
    for (void* block : blocks)
        arena.Deallocate(block);
    EXPECT_EQ(arena.ChunkBytes(), 64u * 1024u) << "only the newest chunk is kept";
    // The free lists went with the reset: the same requests again are carved from the front of
    // the kept chunk, in order, and all fit it.
    void* previous = nullptr;
    for (int i = 0; i < 120; ++i)
    {
        void* block = arena.Allocate(500, 16);
        if (previous != nullptr)
            EXPECT_EQ(static_cast<uint8_t*>(block) - static_cast<uint8_t*>(previous), 512) << i;
        previous = block;
        blocks[static_cast<size_t>(i)] = block;
    }
    EXPECT_EQ(arena.ChunkBytes(), 64u * 1024u);
    for (int i = 0; i < 120; ++i)
        arena.Deallocate(blocks[static_cast<size_t>(i)]);
}

// Arenas take their chunks from regions they share: arenas alive together never share a byte,
// and the chunks of an arena that went serve the next arena's chunks of the same sizes.
TEST(PlayableArena, LiveArenasShareNoMemoryAndAGoneArenasChunksServeTheNext)
{
    constexpr int kBlocks = 160; // three chunks' worth, as above
    auto fill = [](PlayableArena& arena, int pattern) {
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i)
        {
            blocks.push_back(arena.Allocate(500, 16));
            std::memset(blocks.back(), pattern, 500);
        }
        return blocks;
    };
    auto holds = [](const std::vector<void*>& blocks, int pattern) {
        for (void* block : blocks)
            for (size_t b = 0; b < 500; ++b)
                if (static_cast<uint8_t*>(block)[b] != pattern)
                    return false;
        return true;
    };
    auto first = std::make_unique<PlayableArena>(kMemAnimation);
    PlayableArena second(kMemAnimation);
    const std::vector<void*> firstBlocks = fill(*first, 1);
    const std::vector<void*> secondBlocks = fill(second, 2);
    EXPECT_TRUE(holds(firstBlocks, 1)) << "the second arena wrote into the first's memory";
    EXPECT_TRUE(holds(secondBlocks, 2));

    for (void* block : firstBlocks)
        first->Deallocate(block);
    first.reset();
    PlayableArena third(kMemAnimation);
    const std::vector<void*> thirdBlocks = fill(third, 3);
    EXPECT_EQ(thirdBlocks, firstBlocks) << "the gone arena's chunks, carved the same way again";
    EXPECT_EQ(third.ChunkBytes(), (16u + 32u + 64u) * 1024u);
    EXPECT_TRUE(holds(secondBlocks, 2)) << "the third arena wrote into the second's memory";
    for (void* block : thirdBlocks)
        third.Deallocate(block);
    for (void* block : secondBlocks)
        second.Deallocate(block);
}

class PlayableArenaNodes : public AnimationFixture
{
};

// A playable placed in the arena keeps its ports there until it outgrows them (the larger node
// comes from the pool, the ports carried over) and gives every block back when destroyed.
TEST_F(PlayableArenaNodes, APlacedPlayableTakesItsNodeFromTheArenaUntilItGrows)
{
    PlayableArena arena(kMemAnimation);
    auto* mixer = AnimationPlayable::Create<AnimationMixerPlayable>(arena);
    const PlayableNodeSource* source = &arena;
    EXPECT_EQ(mixer->Node().source, source);
    EXPECT_EQ(&mixer->Allocator(), static_cast<movanto::memory::Allocator*>(&arena));
    const uint8_t* ports = reinterpret_cast<const uint8_t*>(mixer->Node().inputs.data());
    const uint8_t* node = reinterpret_cast<const uint8_t*>(&mixer->Node());
    EXPECT_EQ(ports - node, static_cast<ptrdiff_t>(sizeof(PlayableNode))) << "the ports follow the node in its block";
    // A node grows a step before its input array is full: three inputs fit the smallest.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Playable::Connect(nullptr, mixer, 0, -1));
        mixer->SetInputWeight(i, 0.25f * static_cast<float>(i + 1));
    }
    EXPECT_EQ(mixer->Node().source, source) << "three inputs fit the first node";
    ASSERT_TRUE(Playable::Connect(nullptr, mixer, 0, -1));
    EXPECT_EQ(mixer->Node().source, nullptr) << "the fourth moved the ports to a pool node";
    ASSERT_EQ(mixer->InputCount(), 4);
    EXPECT_EQ(mixer->GetInputWeight(3), 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mixer->GetInputWeight(i), 0.25f * static_cast<float>(i + 1));
    EXPECT_EQ(mixer->OutputCount(), 1);
    mixer->DestroyWith(arena);
    EXPECT_EQ(arena.LiveBlocks(), 0u);
}
