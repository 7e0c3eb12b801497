/*
 * Exercises the tables that a persistent manager keeps while loading: pairs of file index and
 * local id mapped to instance ids, small sorted id tables, case-blind path replacements, and
 * objects waiting between creation and use. Instance ids advance in steps of two from 2, so both
 * the remapper's block and the loading table's dense range map ids to positions by arithmetic, and
 * ids they don't cover fall back to ordinary entries. Most tests drive a table through a sequence
 * of changes and compare a quick path with a plain one, such as a batch with single calls or a
 * walk with the iterator. State carries over from step to step within a test, so expected ids,
 * sizes and counts depend on the order of the calls above them.
 */
#include "Runtime/Persistence/PersistentManagerTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

TEST(InstanceIDRemapper, IdentifiersIterateByFileIndexThenSignedLocalID)
{
    InstanceIDRemapper remapper;
    // The pairs go in unsorted and get their ids in this order, so the sorted result below can't
    // come from insertion order or from the ids.
    for (SerializedObjectIdentifier identifier : {SerializedObjectIdentifier{1, 5}, SerializedObjectIdentifier{1, -3},
                                                  SerializedObjectIdentifier{0, 100}})
        remapper.IdentifierToInstanceID(identifier);
    std::vector<SerializedObjectIdentifier> order;
    for (const auto& entry : remapper.Identifiers())
        order.push_back(entry.first);
    // The file index decides first, which puts 100 of file 0 ahead of both ids of file 1. Local
    // ids compare as signed numbers; compared as unsigned, -3 would be huge and come after 5.
    EXPECT_EQ(order, (std::vector<SerializedObjectIdentifier>{{0, 100}, {1, -3}, {1, 5}}));
}

// Ids come from a counter that moves up by two and isn't wound back: the first pair gets 2, the
// next 4, a repeated pair its old id. After 2 is removed the counter still stands at 4, so the
// same pair returns as 6 and an old reference to 2 can't reach it.
TEST(InstanceIDRemapper, PairsGetIDsOnceAndRemovingForgetsBothWays)
{
    InstanceIDRemapper remapper;
    EXPECT_EQ(remapper.IdentifierToInstanceID({-1, 9}), 0) << "no file";
    EXPECT_EQ(remapper.IdentifierToInstanceID({0, 9}), 2);
    EXPECT_EQ(remapper.IdentifierToInstanceID({3, 9}), 4);
    EXPECT_EQ(remapper.IdentifierToInstanceID({0, 9}), 2);
    // The request with file index -1 answered 0 and left no entry behind, so just the two real
    // pairs are counted.
    EXPECT_EQ(remapper.size(), 2u);

    remapper.RemoveInstanceID(2);
    // Starting from {7, 7} shows that a failed lookup overwrites the output with {-1, 0} rather
    // than leaving the caller's old value in it.
    SerializedObjectIdentifier out{7, 7};
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(2, out));
    EXPECT_EQ(out, (SerializedObjectIdentifier{-1, 0}));
    EXPECT_EQ(remapper.FindInstanceID({0, 9}), 0);
    EXPECT_EQ(remapper.IdentifierToInstanceID({0, 9}), 6) << "a forgotten pair gets a new id";
    EXPECT_TRUE(remapper.InstanceIDToIdentifier(4, out));
    EXPECT_EQ(out, (SerializedObjectIdentifier{3, 9}));
}

// While a block is open, an id of its file is computed as base + 2 * local and nothing is stored
// per object. With the counter at 100 the base is 102, so local 5 gives 102 + 10 = 112 and the
// highest local id, 9, gives 120, which becomes the new counter value.
TEST(InstanceIDRemapper, ABlockGivesAWholeFileIDsWithoutEntries)
{
    InstanceIDRemapper remapper;
    remapper.SetHighestInstanceIDAtLeast(100);
    const InstanceID base = remapper.OpenBlock(5, 9);
    EXPECT_EQ(base, 102);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 120);
    const struct
    {
        int64_t local;
        InstanceID id;
    } cases[] = {{1, 104}, {5, 112}, {9, 120}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(remapper.IdentifierToInstanceID({5, c.local}), c.id);
        // The way back is arithmetic too: (112 - 102) / 2 = 5, with the file index taken from the
        // block.
        SerializedObjectIdentifier out;
        ASSERT_TRUE(remapper.InstanceIDToIdentifier(c.id, out));
        EXPECT_EQ(out, (SerializedObjectIdentifier{5, c.local}));
    }
    EXPECT_EQ(remapper.size(), 0u) << "the block makes no entries";
    EXPECT_EQ(remapper.IdentifierToInstanceID({6, 1}), 122) << "other files continue above the block";

    // Closing drops the arithmetic mapping and with it the ids of the whole file, while 122 was
    // stored as an ordinary entry and still resolves.
    remapper.CloseBlock();
    SerializedObjectIdentifier out;
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(104, out)) << "closed: block ids map to nothing";
    EXPECT_TRUE(remapper.InstanceIDToIdentifier(122, out));
}

// The block formula holds just for local ids that the block was sized for. Unchecked, -4 would
// give 102 - 8 = 94, an id from before the block, and 10 would give 122, the next id due to be
// handed out. Such pairs must take fresh ids with stored entries instead.
TEST(InstanceIDRemapper, LocalIDsOutsideTheBlockNeverAliasOtherIDs)
{
    InstanceIDRemapper remapper;
    remapper.SetHighestInstanceIDAtLeast(100);
    const InstanceID base = remapper.OpenBlock(5, 9);
    ASSERT_EQ(base, 102);
    // A negative local id would land on ids handed out before the block, and one past the
    // file's highest on ids handed out after it.
    const InstanceID negative = remapper.IdentifierToInstanceID({5, -4});
    EXPECT_GT(negative, 120);
    const InstanceID past = remapper.IdentifierToInstanceID({5, 10});
    EXPECT_GT(past, 120);
    EXPECT_NE(past, negative);
    // The lookup that doesn't create pairs has to apply the same range check, or it would compute
    // an id for 10 instead of finding the stored one.
    EXPECT_EQ(remapper.FindInstanceID({5, 10}), past);
    EXPECT_EQ(remapper.IdentifierToInstanceID({6, 1}), past + 2) << "other files still get fresh ids";
    for (const SerializedObjectIdentifier expected : {SerializedObjectIdentifier{5, -4}, SerializedObjectIdentifier{5, 10}})
    {
        SerializedObjectIdentifier out;
        ASSERT_TRUE(remapper.InstanceIDToIdentifier(remapper.FindInstanceID(expected), out));
        EXPECT_EQ(out, expected);
    }
}

// The batch answers as one call per id would, in and out of an open block, and makes the same
// pairs for ids outside it (negative, past the highest, another file, no file).
TEST(InstanceIDRemapper, ABatchOfLocalIDsAnswersAsOneCallEach)
{
    // Mixes both ends of the block, ids outside it and a repeat: 10 occurs twice, so the second
    // occurrence must find the pair that the first one made within the same batch.
    const std::vector<int64_t> locals = {1, 9, -4, 0, 10, 5, 10, 2};
    struct Case { const char* name; bool block; int32_t fileIndex; };
    const Case cases[] = {{"block file", true, 5}, {"other file", true, 6}, {"no block", false, 5}, {"no file", true, -1}};
    for (const Case& c : cases)
    {
        InstanceIDRemapper batch;
        InstanceIDRemapper single;
        // Both remappers get the same starting state, because ids depend on the counter and can be
        // compared only if the counters start level.
        for (InstanceIDRemapper* remapper : {&batch, &single})
        {
            remapper->SetHighestInstanceIDAtLeast(100);
            if (c.block)
                remapper->OpenBlock(5, 9);
        }
        // The -7 filler is not an id that the remapper hands out here, so an element the batch
        // skipped shows up as a mismatch.
        std::vector<InstanceID> ids(locals.size(), -7);
        batch.IdentifiersToInstanceIDs(c.fileIndex, locals.data(), locals.size(), ids.data());
        for (size_t i = 0; i < locals.size(); ++i)
            EXPECT_EQ(ids[i], single.IdentifierToInstanceID({c.fileIndex, locals[i]})) << c.name << " " << locals[i];
        // Equal answers alone would not reveal surplus entries or ids used up along the way, so
        // the number of entries and the counter are compared as well.
        EXPECT_EQ(batch.size(), single.size()) << c.name;
        EXPECT_EQ(batch.GetHighestInstanceID(), single.GetHighestInstanceID()) << c.name;
    }
}

TEST(InstanceIDRemapper, ABlockThatDoesNotFitIsRefusedAndChangesNothing)
{
    InstanceIDRemapper remapper;
    remapper.SetHighestInstanceIDAtLeast(100);
    // Each size fails in its own way if the check is done in too narrow a type: the low 32 bits of
    // 1 << 40 are zero, doubling 0x7FFFFFFF leaves the 32-bit range, and doubling INT64_MAX
    // overflows even 64 bits.
    for (const int64_t highest : {int64_t(1) << 40, int64_t(0x7FFFFFFF), INT64_MAX})
    {
        EXPECT_EQ(remapper.OpenBlock(5, highest), 0) << highest;
        EXPECT_FALSE(remapper.IsBlockOpen());
        EXPECT_EQ(remapper.GetHighestInstanceID(), 100);
    }
    // The base is 102 again only because the refusals left the counter at 100. The highest local
    // id is (2147483647 - 102) / 2 = 1073741772, whose instance id is 102 + 2147483544 =
    // 2147483646, the largest even 32-bit value.
    EXPECT_EQ(remapper.OpenBlock(5, (0x7FFFFFFF - 102) / 2), 102) << "the largest block that fits";
}

// The keys arrive as 7, 2, 5 and must end up ascending, since bisection relies on that order. A
// missing key is inserted with the value 0 and handed back by reference, so the caller assigns
// through the result.
TEST(FileIDTable, FindsByBisectionAndInsertsZeroValuedPairsInOrder)
{
    FileIDTable table;
    EXPECT_EQ(table.Find(3), nullptr);
    table.FindOrInsert(7) = 70;
    table.FindOrInsert(2) = 20;
    EXPECT_EQ(table.FindOrInsert(5), 0);
    table.FindOrInsert(5) = 50;
    EXPECT_EQ(table.Pairs(), (std::vector<FileIDTable::Pair>{{2, 20}, {5, 50}, {7, 70}}));
    ASSERT_NE(table.Find(7), nullptr);
    EXPECT_EQ(table.Find(7)->second, 70);
    // 6 falls in the gap between two keys and 8 lies past the last one, where a bisection ends on
    // a neighbour or on the end position and must still answer null.
    EXPECT_EQ(table.Find(6), nullptr);
    EXPECT_EQ(table.Find(8), nullptr);
}

TEST(PathRemapTable, LooksUpIgnoringCaseAndKeepsTheFirstReplacement)
{
    PathRemapTable table;
    EXPECT_TRUE(table.Insert("Library/Default", "/data/a"));
    EXPECT_TRUE(table.Insert("b", "/data/b"));
    ASSERT_NE(table.Find("library/DEFAULT"), nullptr);
    EXPECT_EQ(*table.Find("library/DEFAULT"), "/data/a");
    // A path that differs only in case counts as the same key, so the insert reports false and the
    // first replacement stays in force.
    EXPECT_FALSE(table.Insert("LIBRARY/default", "/data/other"));
    EXPECT_EQ(*table.Find("Library/Default"), "/data/a");
    EXPECT_EQ(table.Find("Library/Defaults"), nullptr);
    EXPECT_TRUE(table.Erase("LIBRARY/DEFAULT"));
    EXPECT_EQ(table.Find("Library/Default"), nullptr);
    EXPECT_FALSE(table.Erase("Library/Default"));
    // The entry for "b" remains, so erasing took out one key and the failed second erase took
    // nothing.
    EXPECT_EQ(table.size(), 1u);
}

// 32 buckets hold 16 entries and the next insert doubles them. At the same half-full limit, the
// 33rd entry leads to 128 buckets and the 65th to 256, where the hundred entries stay.
TEST(LoadingObjectTable, GrowsOnTheSeventeenthInsertAndShrinksAfterErasing)
{
    LoadingObjectTable table;
    EXPECT_EQ(table.bucket_count(), 32u);
    for (InstanceID id = 2; id <= 32; id += 2)
        table.insert(id, LoadingObjectEntry{});
    EXPECT_EQ(table.size(), 16u);
    EXPECT_EQ(table.bucket_count(), 32u);
    table.insert(34, LoadingObjectEntry{});
    EXPECT_EQ(table.bucket_count(), 64u);

    for (InstanceID id = 36; table.size() < 100; id += 2)
        table.insert(id, LoadingObjectEntry{});
    EXPECT_EQ(table.bucket_count(), 256u);
    // Erases the ids from 2 to 180, leaving the ten from 182 to 200. The bucket count changes only
    // at the next insert, so a run of erases costs no rebuilds.
    for (InstanceID id = 2; table.size() > 10; id += 2)
        table.erase(id);
    EXPECT_EQ(table.bucket_count(), 256u) << "erasing alone never rebuilds";
    LoadingObjectEntry entry;
    entry.requested = 1;
    table.insert(100000, entry);
    // 256 -> 128 -> 64 -> 32: ten live entries stay below a fifth of 128 and of 64.
    EXPECT_EQ(table.bucket_count(), 32u);
    EXPECT_EQ(table.size(), 11u);
    auto found = table.Find(100000);
    ASSERT_NE(found, table.end());
    EXPECT_EQ(found->second.requested, 1);
}

namespace
{
// Builds an entry whose object pointer is just a number to recognise it by. The tests compare such
// pointers and never dereference them, so no real objects are needed.
LoadingObjectEntry EntryOf(uintptr_t tag, int32_t reportedClassID = -1)
{
    LoadingObjectEntry entry;
    entry.object = reinterpret_cast<Object*>(tag);
    entry.reportedClassID = reportedClassID;
    return entry;
}

// Returns keys exactly as the iterator yields them. The dense range comes first in ascending
// order, but the order within the map is not something to rely on, so callers sort the part that
// comes from the map.
std::vector<InstanceID> KeysInOrder(const LoadingObjectTable& table)
{
    std::vector<InstanceID> keys;
    for (auto it = table.begin(); it != table.end(); ++it)
        keys.push_back(it->first);
    return keys;
}
} // namespace

TEST(LoadingObjectTable, IdsOfTheDenseRangeAndOthersAreFoundInsertedAndErasedAlike)
{
    LoadingObjectTable table;
    ASSERT_TRUE(table.OpenDenseRange(100, 5)); // 100, 102, ..., 108
    // In the range, between its ids, just outside it at either end, and far away.
    const InstanceID ids[] = {100, 104, 108, 101, 103, 98, 110, 7, 5000};
    for (InstanceID id : ids)
    {
        auto inserted = table.insert(id, EntryOf(static_cast<uintptr_t>(id) * 16));
        EXPECT_TRUE(inserted.second) << id;
        EXPECT_EQ(inserted.first->first, id);
        EXPECT_FALSE(table.insert(id, EntryOf(1)).second) << id << " inserted twice";
    }
    EXPECT_EQ(table.size(), 9u);
    for (InstanceID id : ids)
    {
        auto found = table.Find(id);
        ASSERT_NE(found, table.end()) << id;
        EXPECT_EQ(found->second.object, reinterpret_cast<Object*>(static_cast<uintptr_t>(id) * 16)) << id;
    }
    // Covers empty slots (102, 106), an odd id just below the range, one past its end, and zero
    // and negative ids, whose distance from the base is negative.
    for (InstanceID absent : {102, 106, 99, 112, 0, -1, -2})
        EXPECT_EQ(table.Find(absent), table.end()) << absent;

    EXPECT_EQ(table.erase(104), 1u);
    EXPECT_EQ(table.erase(103), 1u);
    EXPECT_EQ(table.erase(104), 0u);
    // Erasing through an iterator must work for a range entry as it does by id. With 104, 103 and
    // 100 gone, six of the nine entries remain: 108 in the range and five in the map.
    table.erase(table.Find(100));
    EXPECT_EQ(table.Find(104), table.end());
    EXPECT_EQ(table.Find(100), table.end());
    EXPECT_EQ(table.size(), 6u);
    // Range first in ascending order, then the map.
    std::vector<InstanceID> keys = KeysInOrder(table);
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[0], 108);
    std::sort(keys.begin() + 1, keys.end());
    EXPECT_EQ(keys, (std::vector<InstanceID>{108, 7, 98, 101, 110, 5000}));

    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.begin(), table.end());
    EXPECT_EQ(table.Find(108), table.end());
    EXPECT_TRUE(table.insert(106, EntryOf(32)).second) << "the range serves again after clearing";
    EXPECT_EQ(KeysInOrder(table), (std::vector<InstanceID>{106}));
}

// Opening a range while entries wait moves them both ways: 12 and 16 leave the old range for the
// map, and 22 leaves the map for its slot in the new range. Losing one would lose a loaded object
// that nobody has collected yet.
TEST(LoadingObjectTable, ANewRangeKeepsEveryWaitingEntry)
{
    LoadingObjectTable table;
    ASSERT_TRUE(table.OpenDenseRange(10, 4)); // 10 .. 16
    table.insert(12, EntryOf(12 * 16));
    table.insert(16, EntryOf(16 * 16));
    table.insert(22, EntryOf(22 * 16)); // in the map now, inside the next range
    table.insert(40, EntryOf(40 * 16));

    // The next load's range overlaps none of the old one's ids but takes 22 from the map.
    ASSERT_TRUE(table.OpenDenseRange(18, 4)); // 18 .. 24
    EXPECT_EQ(table.DenseRangeSize(), 4u);
    // Each entry has to move rather than be copied: a second 22 left behind in the map would raise
    // the size to 5 and reappear once the range's 22 is erased.
    EXPECT_EQ(table.size(), 4u);
    for (InstanceID id : {12, 16, 22, 40})
    {
        auto found = table.Find(id);
        ASSERT_NE(found, table.end()) << id;
        EXPECT_EQ(found->second.object, reinterpret_cast<Object*>(static_cast<uintptr_t>(id) * 16)) << id;
    }
    table.insert(18, EntryOf(18 * 16));
    std::vector<InstanceID> keys = KeysInOrder(table);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0], 18);
    EXPECT_EQ(keys[1], 22);
    std::sort(keys.begin() + 2, keys.end());
    EXPECT_EQ(keys, (std::vector<InstanceID>{18, 22, 12, 16, 40}));
    EXPECT_EQ(table.erase(22), 1u);
    EXPECT_EQ(table.Find(22), table.end());
    EXPECT_EQ(table.size(), 4u);
}

// The range's array of objects answers references without the slots: after every change it
// must give what a find gives for ids of the range, and nothing for any other id; with the
// object, the class its entry was made with (-1 when not asked or too large to keep).
// The entry lookup without an iterator answers like Find too, in the range and in the map.
TEST(LoadingObjectTable, TheRangesObjectsAnswerLikeAFindAfterEveryChange)
{
    LoadingObjectTable table;
    // Compares the quick lookups with Find for each id from -2 to 40, which takes in both ranges,
    // their odd ids and ids that are in the map. An id held in the map must get null from
    // DenseObject although Find finds it.
    auto expectAgrees = [&table](const char* step)
    {
        for (InstanceID id = -2; id <= 40; ++id)
        {
            auto found = table.Find(id);
            const bool dense = id >= 18 && id <= 24 && id % 2 == 0 && table.DenseRangeSize() == 4;
            Object* expected = dense && found != table.end() ? found->second.object : nullptr;
            EXPECT_EQ(table.DenseObject(id), expected) << step << " id " << id;
            EXPECT_EQ(table.FindEntry(id), found != table.end() ? &found->second : nullptr) << step << " id " << id;
            // The class output must stay untouched when there is no object, so it starts from a
            // value that no entry here reports.
            constexpr int kUnset = -7;
            int classID = kUnset;
            EXPECT_EQ(table.DenseObject(id, classID), expected) << step << " id " << id;
            const int32_t reported = expected != nullptr ? found->second.reportedClassID : kUnset;
            // The class kept beside the object has to fit 16 bits. 40000 is above 32767 and
            // therefore reads back as -1, while the entry itself keeps the full number.
            EXPECT_EQ(classID, reported > INT16_MAX ? -1 : reported) << step << " id " << id;
        }
    };
    ASSERT_TRUE(table.OpenDenseRange(10, 4)); // 10 .. 16
    table.insert(12, EntryOf(12 * 16, kClassID_GameObject));
    table.insert(20, EntryOf(20 * 16, kClassID_Transform)); // in the map, inside the next range
    table.insert(22, EntryOf(22 * 16));
    ASSERT_TRUE(table.OpenDenseRange(18, 4)); // 18 .. 24: 20 and 22 move into it
    EXPECT_EQ(table.DenseObject(20), reinterpret_cast<Object*>(20 * 16));
    expectAgrees("moved in");

    // True requires a slot that has had no entry since the range was opened. 20 was filled by the
    // move from the map, and ids without a slot, such as 19 and 26, answer false, so false alone
    // doesn't mean that an entry exists.
    EXPECT_TRUE(table.DenseSlotNeverUsed(18));
    EXPECT_FALSE(table.DenseSlotNeverUsed(20));
    EXPECT_FALSE(table.DenseSlotNeverUsed(19)) << "between the range's ids";
    EXPECT_FALSE(table.DenseSlotNeverUsed(26)) << "past the range";
    table.insert(18, EntryOf(18 * 16, 40000));
    table.insert(24, EntryOf(24 * 16, kClassID_MeshFilter));
    expectAgrees("inserted");
    // Taking the object leaves the entry in place with a null object. The range's separate array
    // of objects must be cleared in the same step, or DenseObject would still hand out the old
    // pointer.
    table.ClearObject(table.Find(22));
    EXPECT_NE(table.Find(22), table.end()) << "a taken entry stays until erased";
    EXPECT_EQ(table.DenseObject(22), nullptr);
    expectAgrees("object taken");
    table.erase(table.Find(24));
    EXPECT_EQ(table.DenseObject(24), nullptr);
    expectAgrees("erased");
    EXPECT_FALSE(table.DenseSlotNeverUsed(24)) << "an erased entry's object may live on elsewhere";
    table.clear();
    EXPECT_EQ(table.DenseObject(18), nullptr);
    expectAgrees("cleared");
    // Clearing removes the entries but not the record that these slots were once used, because
    // objects made under those ids may outlive their entries.
    for (InstanceID used : {18, 20, 22, 24})
        EXPECT_FALSE(table.DenseSlotNeverUsed(used)) << used;
    table.insert(20, EntryOf(7 * 16, kClassID_MeshFilter));
    EXPECT_EQ(table.DenseObject(20), reinterpret_cast<Object*>(7 * 16));
    expectAgrees("after clearing");
    table.erase(20);
    table.insert(20, reinterpret_cast<Object*>(9 * 16), false, kClassID_GameObject);
    expectAgrees("a shell inserted by its fields");
    // Opening a range starts the record afresh even over the same ids: 22 was used before and
    // counts as never used again, while 20 counts as used because its waiting entry is carried
    // over.
    ASSERT_TRUE(table.OpenDenseRange(18, 4));
    EXPECT_FALSE(table.DenseSlotNeverUsed(20)) << "its waiting entry moved into the new range";
    EXPECT_TRUE(table.DenseSlotNeverUsed(22));
    expectAgrees("the same range opened again");
}

// A new range's memory may still hold the slots of an earlier table, keys of the very same ids
// among them: a slot that had no entry since the range opened is no entry, whatever it holds.
TEST(LoadingObjectTable, ASlotNeverUsedIsNoEntryWhateverItsMemoryHolds)
{
    LoadingObjectTable table;
    ASSERT_TRUE(table.OpenDenseRange(10, 4)); // 10 .. 16
    for (InstanceID id : {12, 16})
    {
        // Writes keys and entries straight into the slots without inserting them, which imitates
        // leftovers in reused memory. Lookups and walks must go by the record of used slots and
        // not by a matching key.
        LoadingObjectTable::value_type* slot = table.NeverUsedDenseSlot(id);
        ASSERT_NE(slot, nullptr) << id;
        slot->first = id;
        slot->second = EntryOf(static_cast<uintptr_t>(id) * 16);
    }
    table.insert(14, EntryOf(14 * 16));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(KeysInOrder(table), (std::vector<InstanceID>{14}));
    std::vector<InstanceID> walked;
    table.ForEach([&walked](InstanceID id, const LoadingObjectEntry&) { walked.push_back(id); });
    EXPECT_EQ(walked, (std::vector<InstanceID>{14}));
    for (InstanceID id : {12, 16})
    {
        EXPECT_EQ(table.Find(id), table.end()) << id;
        EXPECT_EQ(table.FindEntry(id), nullptr) << id;
        EXPECT_EQ(table.DenseObject(id), nullptr) << id;
        EXPECT_TRUE(table.DenseSlotNeverUsed(id)) << id;
    }
    // The tag 12 * 32 differs from the planted 12 * 16, so the check that follows can tell a
    // proper insert from leftover contents that merely became visible.
    EXPECT_TRUE(table.InsertShell(12, reinterpret_cast<Object*>(12 * 32), true)) << "its id is free to insert";
    EXPECT_EQ(table.DenseObject(12), reinterpret_cast<Object*>(12 * 32));
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(table.DenseSlotNeverUsed(16)) << "a part-filled range's clear leaves unused slots alone";
    // Opened again over the same memory, the range takes back the entry it held and nothing else.
    table.insert(16, EntryOf(16 * 48));
    ASSERT_TRUE(table.OpenDenseRange(10, 4));
    EXPECT_EQ(KeysInOrder(table), (std::vector<InstanceID>{16}));
    EXPECT_EQ(table.Find(12), table.end());
    EXPECT_EQ(table.DenseObject(16), reinterpret_cast<Object*>(16 * 48));
}

// Clearing empties the range whether a load filled all of it, nearly all or a part: nothing is
// found afterwards, and every id of the range can be entered again and is found as entered.
TEST(LoadingObjectTable, AClearedRangeIsEmptyAndServesAgainHoweverFullItWas)
{
    struct Case
    {
        const char* name;
        std::vector<InstanceID> filled;
    };
    const Case cases[] = {
        {"full", {100, 102, 104, 106, 108, 110, 112, 114, 116}},
        {"all but one", {100, 102, 104, 106, 110, 112, 114, 116}},
        {"half", {100, 104, 108, 112}},
    };
    for (const Case& c : cases)
    {
        LoadingObjectTable table;
        ASSERT_TRUE(table.OpenDenseRange(100, 9)); // 100 .. 116
        for (InstanceID id : c.filled)
            ASSERT_TRUE(table.insert(id, EntryOf(static_cast<uintptr_t>(id) * 16)).second) << c.name << " " << id;
        table.insert(7, EntryOf(7 * 16)); // and one in the map
        table.clear();
        EXPECT_TRUE(table.empty()) << c.name;
        EXPECT_EQ(table.begin(), table.end()) << c.name;
        // Runs from one slot below the range to one past it, odd ids included, so a clear that
        // misses the first or last slot shows up.
        for (InstanceID id = 98; id <= 118; ++id)
        {
            EXPECT_EQ(table.Find(id), table.end()) << c.name << " " << id;
            EXPECT_EQ(table.DenseObject(id), nullptr) << c.name << " " << id;
        }
        // The refill uses tags of id * 32 instead of id * 16, so an object left over from before
        // the clear can't pass for the new one.
        for (InstanceID id = 100; id <= 116; id += 2)
            ASSERT_TRUE(table.insert(id, EntryOf(static_cast<uintptr_t>(id) * 32)).second) << c.name << " " << id;
        std::vector<InstanceID> keys = KeysInOrder(table);
        // No sorting is needed: all nine ids sit in the range, and a leftover 7 from the map would
        // appear as a tenth key.
        EXPECT_EQ(keys, (std::vector<InstanceID>{100, 102, 104, 106, 108, 110, 112, 114, 116})) << c.name;
        for (InstanceID id = 100; id <= 116; id += 2)
        {
            Object* expected = reinterpret_cast<Object*>(static_cast<uintptr_t>(id) * 32);
            EXPECT_EQ(table.DenseObject(id), expected) << c.name << " " << id;
            EXPECT_EQ(table.FindEntry(id)->object, expected) << c.name << " " << id;
        }
    }
}

// The walk without an iterator visits the entries the iterator visits, the same entry objects in
// the same order: the range's used slots by id, then the map, with taken and erased entries.
TEST(LoadingObjectTable, AWalkVisitsWhatTheIteratorVisitsInItsOrder)
{
    struct Case
    {
        const char* name;
        bool withRange;
        std::vector<InstanceID> ids;
        std::vector<InstanceID> erased;
    };
    const Case cases[] = {
        {"empty", true, {}, {}},
        {"map only", false, {30, 4, 18, 1000}, {18}},
        {"range only", true, {24, 18, 22}, {}},
        {"range with holes and the map", true, {40, 24, 18, 6, 22, 100}, {22, 6}},
        {"range emptied, map left", true, {18, 20, 50}, {18, 20}},
    };
    for (const Case& c : cases)
    {
        LoadingObjectTable table;
        if (c.withRange)
            ASSERT_TRUE(table.OpenDenseRange(18, 4)) << c.name; // 18 .. 24
        for (InstanceID id : c.ids)
            table.insert(id, EntryOf(static_cast<uintptr_t>(id) * 16));
        for (InstanceID id : c.erased)
            EXPECT_EQ(table.erase(id), 1u) << c.name << " id " << id;
        // Where 24 is present its object is taken first, because an entry with a null object still
        // counts as an entry and both walks must visit it.
        if (table.Find(24) != table.end())
            table.ClearObject(table.Find(24));

        std::vector<std::pair<InstanceID, const LoadingObjectEntry*>> iterated;
        for (auto it = table.begin(); it != table.end(); ++it)
            iterated.emplace_back(it->first, &it->second);
        std::vector<std::pair<InstanceID, const LoadingObjectEntry*>> walked;
        table.ForEach([&walked](InstanceID id, const LoadingObjectEntry& entry) { walked.emplace_back(id, &entry); });
        // Comparing addresses as well as ids proves that the walk hands out the stored entries and
        // not copies. Neither list is sorted, so the map part must come in the same order too.
        EXPECT_EQ(walked, iterated) << c.name;
        EXPECT_EQ(walked.size(), table.size()) << c.name;
    }
}

// A shell's entry made from its two fields, with or without an iterator back, is the entry made
// from a whole one, in the range and in the map, and a second insert of an id changes nothing.
TEST(LoadingObjectTable, AShellInsertedByItsFieldsEqualsAWholeEntry)
{
    struct Case { InstanceID id; bool requested; };
    // 10 and 12 have slots in the range, while 21 and 40 go to the map, and each place gets one
    // shell that was asked for and one that was not.
    const Case cases[] = {{10, false}, {12, true}, {21, false}, {40, true}};
    LoadingObjectTable byFields;
    LoadingObjectTable asShell;
    LoadingObjectTable inSlot; // through the never-used slot where the id has one
    LoadingObjectTable whole;
    for (LoadingObjectTable* table : {&byFields, &asShell, &inSlot, &whole})
        ASSERT_TRUE(table->OpenDenseRange(10, 4)); // 10 .. 16
    for (const Case& c : cases)
    {
        Object* shell = reinterpret_cast<Object*>(static_cast<uintptr_t>(c.id) * 16);
        LoadingObjectEntry entry = EntryOf(static_cast<uintptr_t>(c.id) * 16);
        entry.requested = c.requested ? 1 : 0;
        EXPECT_TRUE(byFields.insert(c.id, shell, c.requested).second) << c.id;
        EXPECT_TRUE(asShell.InsertShell(c.id, shell, c.requested)) << c.id;
        const bool inRange = c.id >= 10 && c.id <= 16 && c.id % 2 == 0;
        // A slot is offered only for an id of the range that has had no entry yet.
        // InsertShellInSlot gets that slot directly, so the caller must fall back to InsertShell
        // when the answer is null.
        LoadingObjectTable::value_type* slot = inSlot.NeverUsedDenseSlot(c.id);
        EXPECT_EQ(slot != nullptr, inRange) << c.id;
        if (slot != nullptr)
            inSlot.InsertShellInSlot(slot, c.id, shell, c.requested, -1);
        else
            inSlot.InsertShell(c.id, shell, c.requested);
        EXPECT_EQ(inSlot.NeverUsedDenseSlot(c.id), nullptr) << c.id;
        whole.insert(c.id, entry);
        // The repeat brings a null object and the opposite flag, so a refused insert that still
        // wrote either field would show in the comparison below.
        EXPECT_FALSE(byFields.insert(c.id, nullptr, !c.requested).second) << c.id;
        EXPECT_FALSE(asShell.InsertShell(c.id, nullptr, !c.requested)) << c.id;
        const LoadingObjectEntry& expected = whole.Find(c.id)->second;
        for (LoadingObjectTable* table : {&byFields, &asShell, &inSlot})
        {
            const auto found = table->Find(c.id);
            ASSERT_TRUE(found != table->end()) << c.id;
            EXPECT_EQ(found->second.object, expected.object) << c.id;
            EXPECT_EQ(found->second.storedType, expected.storedType) << c.id;
            EXPECT_EQ(found->second.converted, expected.converted) << c.id;
            EXPECT_EQ(found->second.readComplete, expected.readComplete) << c.id;
            EXPECT_EQ(found->second.requested, expected.requested) << c.id;
            EXPECT_EQ(table->DenseObject(c.id), whole.DenseObject(c.id)) << c.id;
        }
    }
    for (LoadingObjectTable* table : {&byFields, &asShell, &inSlot})
    {
        EXPECT_EQ(table->size(), whole.size());
        // Two shells, 10 and 21, were not asked for. The refused repeats carried flipped flags and
        // must not have shifted this count.
        EXPECT_EQ(table->UnrequestedCount(), whole.UnrequestedCount());
    }
}

// A load walks the table for shells nobody asked for only while the count says there are some:
// the count must match a walk after every change, in the range and in the map alike.
TEST(LoadingObjectTable, TheCountOfShellsNotAskedForMatchesAWalkAfterEveryChange)
{
    LoadingObjectTable table;
    // Recounts by walking the table and holds both the walk and the kept counter to a fixed
    // number, so the two can't agree on a wrong value.
    auto expectMatches = [&table](const char* step, size_t expected)
    {
        size_t walked = 0;
        for (auto it = table.begin(); it != table.end(); ++it)
            walked += it->second.requested ? 0 : 1;
        EXPECT_EQ(walked, expected) << step;
        EXPECT_EQ(table.UnrequestedCount(), expected) << step;
    };
    auto shell = [](uintptr_t tag, bool requested)
    {
        LoadingObjectEntry entry = EntryOf(tag);
        entry.requested = requested ? 1 : 0;
        return entry;
    };
    ASSERT_TRUE(table.OpenDenseRange(10, 4)); // 10 .. 16
    // Shells and asked-for entries, in the range (10, 12, 14) and in the map (21, 40).
    table.insert(10, shell(10, false));
    table.insert(12, shell(12, true));
    table.insert(14, shell(14, false));
    table.insert(21, shell(21, false));
    table.insert(40, shell(40, true));
    // A refused duplicate must not be counted: the three are 10, 14 and 21.
    EXPECT_FALSE(table.insert(14, shell(99, false)).second);
    expectMatches("inserted", 3);

    // Only the first call for 14 changes its flag and lowers the count. The second call, and the
    // one for 40, which was inserted as asked for, must leave it alone, or the count would fall
    // below what the table holds.
    table.MarkRequested(table.Find(14));
    table.MarkRequested(table.Find(14));
    table.MarkRequested(table.Find(40));
    expectMatches("asked for, twice, and an entry asked for already", 2);
    // The shell of 10 loses its object but not its entry, so it is still counted until it is
    // erased.
    table.ClearObject(table.Find(10));
    expectMatches("object taken", 2);
    table.erase(table.Find(10));
    table.erase(40);
    expectMatches("a shell and an asked-for entry erased", 1);

    ASSERT_TRUE(table.OpenDenseRange(18, 4)); // 12 and 14 move into the map
    // 21 stays in the map although it lies between 18 and 24, since it is odd. It and the new 20
    // make two; the entries moved out of the old range were both asked for already.
    table.insert(20, shell(20, false));
    expectMatches("a new range", 2);
    table.erase(21);
    table.MarkRequested(table.Find(20));
    expectMatches("the last shells gone or asked for", 0);
    table.insert(50, shell(50, false));
    table.insert(22, shell(22, false));
    table.clear();
    expectMatches("cleared", 0);
    table.insert(24, shell(24, false));
    expectMatches("after clearing", 1);
}

TEST(LoadingObjectTable, RangesThatCannotBeHeldAreRefusedAndChangeNothing)
{
    struct Case
    {
        InstanceID base;
        size_t count;
    };
    // For the third case the last id would be base + 2 * 3, one more than the largest InstanceID,
    // so the end has to be checked in a wider type or by subtraction.
    const Case refused[] = {
        {0, 4},                                                         // id 0 is no object
        {-8, 4},                                                        // nor are negative ids
        {std::numeric_limits<InstanceID>::max() - 5, 4},                // the last id would overflow
        {2, static_cast<size_t>(std::numeric_limits<InstanceID>::max())}, // far past the largest id
    };
    for (const Case& c : refused)
    {
        // Each case starts with an entry in the range (4) and one in the map (9), so a refusal
        // that had already begun moving entries would be noticed.
        LoadingObjectTable table;
        ASSERT_TRUE(table.OpenDenseRange(2, 3));
        table.insert(4, EntryOf(64));
        table.insert(9, EntryOf(144));
        EXPECT_FALSE(table.OpenDenseRange(c.base, c.count)) << c.base << " " << c.count;
        EXPECT_EQ(table.DenseRangeSize(), 3u);
        EXPECT_EQ(KeysInOrder(table).front(), 4);
        EXPECT_EQ(table.size(), 2u);
        EXPECT_NE(table.Find(9), table.end());
    }
    LoadingObjectTable last;
    // The largest even id. The three slots are top - 4, top - 2 and top, and the id after them
    // would not fit an InstanceID, so a bound computed as one past the end would overflow here.
    const InstanceID top = std::numeric_limits<InstanceID>::max() - 1;
    ASSERT_TRUE(last.OpenDenseRange(top - 4, 3)) << "a range may end on the largest even id";
    EXPECT_TRUE(last.insert(top, EntryOf(16)).second);
    EXPECT_EQ(KeysInOrder(last), (std::vector<InstanceID>{top}));
}
