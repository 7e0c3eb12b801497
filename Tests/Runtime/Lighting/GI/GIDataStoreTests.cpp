// The GI data store: key order and set differences, loading a system's parts and probe sets,
// failures that leave nothing behind, commits, drops and the albedo and emission buffers.

#include "Runtime/Lighting/GI/GIDataStore.h"

#include "Services/Files/FileSystem.h"
#include "Tests/Runtime/Lighting/GI/GIFileFixture.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

using namespace gifixture;

namespace
{
// Checks the ordering and set differences of the GI keys, then the store that loads baked data by
// those keys. The store tests write a system's files into a test folder, load them, and follow a
// key from newly loaded to loaded through CommitLoaded, and out again by a drop or removal. A
// counting allocator serves the Geo library meanwhile, and its live blocks show whether a failed
// load, a replaced part or a destroyed store gave its memory back.
std::vector<Hash128> Items(const dynamic_array<Hash128>& list) { return std::vector<Hash128>(list.begin(), list.end()); }
// Keeps the set's own order, so a comparison checks the sorting as well as the contents.
std::vector<Hash128> Items(const SortedHashSet& set) { return std::vector<Hash128>(set.begin(), set.end()); }

// Byte 7 is the most significant byte of the first little-endian word, so 0x00 against 0x01 there
// settles that word whatever bytes 0 to 6 hold.
TEST(GIHashSetTest, KeysOrderByTheirTwoLittleEndianWords)
{
    Hash128 low = Key(0xFF);
    low.bytes[7] = 0x00;
    Hash128 high = Key(0x00);
    high.bytes[7] = 0x01;
    EXPECT_TRUE(Hash128Less(low, high));
    EXPECT_FALSE(Hash128Less(high, low));
    Hash128 second = low;
    second.bytes[15] ^= 0x80;
    // The keys differ in byte 15 alone. Exactly one of the two directions must hold, so the second
    // word takes part in the order; which direction is left open.
    EXPECT_NE(Hash128Less(low, second), Hash128Less(second, low));
    EXPECT_FALSE(Hash128Less(low, low));
}

// From {1, 2} to {2, 3}: 3 is to be added, 1 removed, and the result 2 is the number of both
// together.
TEST(GIHashSetTest, DifferenceListsWhatToAddAndWhatToRemove)
{
    const Hash128 a = Key(1), b = Key(2), c = Key(3);
    SortedHashSet self, other;
    self.Add(b);
    self.Add(a);
    other.Add(c);
    other.Add(b);
    other.Add(c);
    dynamic_array<Hash128> toAdd(kMemGI), toRemove(kMemGI);
    EXPECT_EQ(2u, self.Difference(other, toAdd, toRemove));
    EXPECT_EQ(std::vector<Hash128>{c}, Items(toAdd));
    EXPECT_EQ(std::vector<Hash128>{a}, Items(toRemove));
    EXPECT_EQ((std::vector<Hash128>{b, c}), Items(other)); // sorted, the duplicate gone

    // Equal contents in another order: no difference, and the lists untouched.
    SortedHashSet same;
    same.Add(c);
    same.Add(b);
    EXPECT_EQ(0u, other.Difference(same, toAdd, toRemove));
    EXPECT_EQ(1u, toAdd.size());
    EXPECT_EQ(1u, toRemove.size());

    // A removal changes the content hash: the sets differ again.
    same.Remove(c);
    same.Remove(Key(9)); // not there: nothing happens
    EXPECT_EQ(std::vector<Hash128>{b}, Items(same));
    EXPECT_EQ(1u, other.Difference(same, toAdd, toRemove));
    // Difference appends: the key found by the first call is still in front of the new one. A
    // caller that wants one result alone has to start with empty lists.
    EXPECT_EQ((std::vector<Hash128>{a, c}), Items(toRemove));
}

class GIDataStoreTest : public ::testing::Test
{
protected:
    // The allocator is in place before a test body creates its store, so the block counts cover
    // all that the store loads.
    GIDataStoreTest()
    {
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        Geo::SetMemoryAllocator(&allocator);
    }
    // Runs after the test body, whose local stores have by then freed their blocks through the
    // counting allocator.
    ~GIDataStoreTest() override { Geo::SetMemoryAllocator(nullptr); }

    Geo::AnsiAllocator allocator{kMemGI};
    Folder folder;
    // Made from the folder, so it has to be declared after it: members are initialised in the
    // order of declaration.
    std::string scene = folder.Scene("TableD");
};

TEST_F(GIDataStoreTest, ASystemLoadsEveryPartAndIsCommittedOnce)
{
    const Hash128 key = Key(0x0A);
    folder.WriteSystem(scene, key);
    {
        // The store lives in an inner block so that its destruction can be checked by the block
        // count at the end.
        GIDataStore store;
        ASSERT_TRUE(store.LoadSystemParts(scene, key));
        GISystemData* data = store.FindSystemData(key);
        ASSERT_NE(nullptr, data);
        EXPECT_NE(nullptr, data->inputWorkspace);
        EXPECT_NE(nullptr, data->visibilityData);
        EXPECT_NE(nullptr, data->systemCore);
        EXPECT_NE(nullptr, data->albedoWorkspace);
        EXPECT_NE(nullptr, data->normalTexture);
        EXPECT_NE(nullptr, data->chartMap);
        // Loading makes no buffers; they appear on the first request below.
        EXPECT_EQ(nullptr, data->AlbedoBuffer());
        EXPECT_EQ(std::vector<Hash128>{key}, Items(store.NewlyLoadedSystems()));
        EXPECT_EQ(0u, store.LoadedSystems().size());

        store.CommitLoaded();
        EXPECT_EQ(std::vector<Hash128>{key}, Items(store.LoadedSystems()));
        EXPECT_EQ(0u, store.NewlyLoadedSystems().size());
        // A second commit with nothing new must not list the key twice.
        store.CommitLoaded();
        EXPECT_EQ(std::vector<Hash128>{key}, Items(store.LoadedSystems()));

        // The buffers come together at the core's albedo size (4 x 2), zeroed.
        uint8_t* emission = data->GetEmissionBuffer();
        // Asking for the emission buffer makes the albedo buffer too, which gives the two tagged
        // blocks. A repeated request returns the same memory.
        ASSERT_NE(nullptr, emission);
        ASSERT_NE(nullptr, data->AlbedoBuffer());
        EXPECT_EQ(emission, data->GetEmissionBuffer());
        EXPECT_EQ(2u, allocator.LiveBlocks(GISystemData::kBufferTag));
        EXPECT_EQ(std::vector<uint8_t>(32, 0), std::vector<uint8_t>(emission, emission + 32));
        int32_t w = 0, h = 0;
        EXPECT_TRUE(data->GetAlbedoSize(w, h));
        // Checks the product, 4 * 2, so it does not tell which side is the width.
        EXPECT_EQ(8, w * h);
    }
    // Destroying the store frees what it held.
    EXPECT_EQ(0u, allocator.LiveBlocks());
}

// The load is all or nothing: one absent file fails the whole key, and the parts read before it
// are freed with the record.
TEST_F(GIDataStoreTest, AKeyMissingAPartIsRemovedWholeAndCanBeRetried)
{
    const Hash128 key = Key(0x5E);
    folder.WriteSystem(scene, key);
    folder.Remove(scene, key, "rnt");
    GIDataStore store;
    {
        LogCapture log;
        EXPECT_FALSE(store.LoadSystemParts(scene, key));
        EXPECT_NE(std::string::npos, log.All().find("Failed opening GI file: '" + GIFileRelativeName(key, "rnt")));
    }
    EXPECT_EQ(nullptr, store.FindSystemData(key));
    EXPECT_EQ(0u, store.NewlyLoadedSystems().size());
    EXPECT_EQ(0u, allocator.LiveBlocks());
    // The record itself is gone, not merely emptied.
    EXPECT_EQ(0u, store.Systems().size());

    // A damaged albedo workspace, after the core parts went in: nothing stays either.
    folder.WriteSystem(scene, key);
    // Writing the system again brought back the deleted file, so this part is now the one thing
    // that can fail.
    folder.Write(scene, key, "taw", KitObject(Enlighten::kObjectMagic, 3, FixedPart(16, key), NumberedBlocks(1, 8)));
    {
        LogCapture log;
        EXPECT_FALSE(store.LoadSystemParts(scene, key));
    }
    EXPECT_EQ(nullptr, store.FindSystemData(key));
    EXPECT_EQ(0u, store.NewlyLoadedSystems().size());
    EXPECT_EQ(0u, allocator.LiveBlocks());

    // The same store and key succeed after two failures, so a failed load leaves no mark that
    // blocks a later one.
    folder.WriteSystem(scene, key);
    EXPECT_TRUE(store.LoadSystemParts(scene, key));
    EXPECT_NE(nullptr, store.FindSystemData(key));
}

// Loading one part creates the record, but the buffer size comes from the core. Without a core the
// requests return null and must not allocate.
TEST_F(GIDataStoreTest, ARecordWithoutACoreHasNoBuffers)
{
    const Hash128 key = Key(0x61);
    folder.WriteSystem(scene, key);
    GIDataStore store;
    ASSERT_TRUE(store.LoadInputWorkspace(scene, key));
    GISystemData* data = store.FindSystemData(key);
    ASSERT_NE(nullptr, data);
    const size_t allocations = allocator.AllocationCount();
    EXPECT_EQ(nullptr, data->GetEmissionBuffer());
    EXPECT_EQ(nullptr, data->GetAlbedoBuffer());
    int32_t w = 0, h = 0;
    EXPECT_FALSE(data->GetAlbedoSize(w, h));
    EXPECT_EQ(allocations, allocator.AllocationCount());

    // A second load of a part replaces it and frees the first.
    const size_t live = allocator.LiveBlocks();
    ASSERT_TRUE(store.LoadInputWorkspace(scene, key));
    // An unchanged count means the replaced workspace was freed; a leak would raise it.
    EXPECT_EQ(live, allocator.LiveBlocks());
    store.RemoveSystem(key);
    store.RemoveSystem(Key(0x62)); // never loaded: nothing changes
    EXPECT_EQ(0u, allocator.LiveBlocks());
}

TEST_F(GIDataStoreTest, UnwantedSystemsAndProbeSetsAreDropped)
{
    const Hash128 a = Key(0x10), b = Key(0x20), c = Key(0x30);
    for (const Hash128& key : {a, b})
    {
        folder.WriteSystem(scene, key);
        folder.WriteProbeSet(scene, key);
    }
    GIDataStore store;
    for (const Hash128& key : {a, b})
    {
        ASSERT_TRUE(store.LoadSystemParts(scene, key));
        ASSERT_TRUE(store.LoadProbeSet(scene, key));
    }
    store.CommitLoaded();
    EXPECT_EQ((std::vector<Hash128>{a, b}), Items(store.LoadedProbeSets()));
    ASSERT_NE(nullptr, store.FindProbeSetCore(a));
    // Both keys were written the same way, so half the blocks belong to one key. Despite its name
    // the number includes that key's probe set.
    const size_t oneSystem = allocator.LiveBlocks() / 2;

    SortedHashSet wanted;
    // This key was never loaded. Dropping only takes away: the loaded list ends as {b}, without c.
    wanted.Add(c);
    wanted.Add(b);
    store.DropUnwantedSystems(wanted);
    EXPECT_EQ(nullptr, store.FindSystemData(a));
    EXPECT_NE(nullptr, store.FindSystemData(b));
    EXPECT_EQ(std::vector<Hash128>{b}, Items(store.LoadedSystems()));
    // Systems and probe sets are dropped by separate calls, even where they share a key, so the
    // block count is checked after both.
    store.DropUnwantedProbeSets(wanted);
    EXPECT_EQ(nullptr, store.FindProbeSetCore(a));
    EXPECT_NE(nullptr, store.FindProbeSetCore(b));
    EXPECT_EQ(oneSystem, allocator.LiveBlocks());

    // Removing by key must also take the key out of the committed lists, not just free its data.
    store.RemoveProbeSet(b);
    store.RemoveSystem(b);
    EXPECT_EQ(0u, store.LoadedProbeSets().size());
    EXPECT_EQ(0u, store.LoadedSystems().size());
    EXPECT_EQ(0u, allocator.LiveBlocks());
}
} // namespace
