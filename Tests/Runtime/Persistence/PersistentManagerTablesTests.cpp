#include "Runtime/Persistence/PersistentManagerTables.h"

#include <gtest/gtest.h>

#include <vector>

TEST(InstanceIDRemapper, IdentifiersIterateByFileIndexThenSignedLocalID)
{
    InstanceIDRemapper remapper;
    for (SerializedObjectIdentifier identifier : {SerializedObjectIdentifier{1, 5}, SerializedObjectIdentifier{1, -3},
                                                  SerializedObjectIdentifier{0, 100}})
        remapper.IdentifierToInstanceID(identifier);
    std::vector<SerializedObjectIdentifier> order;
    for (const auto& entry : remapper.Identifiers())
        order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<SerializedObjectIdentifier>{{0, 100}, {1, -3}, {1, 5}}));
}

TEST(InstanceIDRemapper, PairsGetIDsOnceAndRemovingForgetsBothWays)
{
    InstanceIDRemapper remapper;
    EXPECT_EQ(remapper.IdentifierToInstanceID({-1, 9}), 0) << "no file";
    EXPECT_EQ(remapper.IdentifierToInstanceID({0, 9}), 2);
    EXPECT_EQ(remapper.IdentifierToInstanceID({3, 9}), 4);
    EXPECT_EQ(remapper.IdentifierToInstanceID({0, 9}), 2);
    EXPECT_EQ(remapper.size(), 2u);

    remapper.RemoveInstanceID(2);
    SerializedObjectIdentifier out{7, 7};
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(2, out));
    EXPECT_EQ(out, (SerializedObjectIdentifier{-1, 0}));
    EXPECT_EQ(remapper.FindInstanceID({0, 9}), 0);
    EXPECT_EQ(remapper.IdentifierToInstanceID({0, 9}), 6) << "a forgotten pair gets a new id";
    EXPECT_TRUE(remapper.InstanceIDToIdentifier(4, out));
    EXPECT_EQ(out, (SerializedObjectIdentifier{3, 9}));
}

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
        SerializedObjectIdentifier out;
        ASSERT_TRUE(remapper.InstanceIDToIdentifier(c.id, out));
        EXPECT_EQ(out, (SerializedObjectIdentifier{5, c.local}));
    }
    EXPECT_EQ(remapper.size(), 0u) << "the block makes no entries";
    EXPECT_EQ(remapper.IdentifierToInstanceID({6, 1}), 122) << "other files continue above the block";

    remapper.CloseBlock();
    SerializedObjectIdentifier out;
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(104, out)) << "closed: block ids map to nothing";
    EXPECT_TRUE(remapper.InstanceIDToIdentifier(122, out));
}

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
    EXPECT_EQ(remapper.FindInstanceID({5, 10}), past);
    EXPECT_EQ(remapper.IdentifierToInstanceID({6, 1}), past + 2) << "other files still get fresh ids";
    for (const SerializedObjectIdentifier expected : {SerializedObjectIdentifier{5, -4}, SerializedObjectIdentifier{5, 10}})
    {
        SerializedObjectIdentifier out;
        ASSERT_TRUE(remapper.InstanceIDToIdentifier(remapper.FindInstanceID(expected), out));
        EXPECT_EQ(out, expected);
    }
}

TEST(InstanceIDRemapper, ABlockThatDoesNotFitIsRefusedAndChangesNothing)
{
    InstanceIDRemapper remapper;
    remapper.SetHighestInstanceIDAtLeast(100);
    for (const int64_t highest : {int64_t(1) << 40, int64_t(0x7FFFFFFF), INT64_MAX})
    {
        EXPECT_EQ(remapper.OpenBlock(5, highest), 0) << highest;
        EXPECT_FALSE(remapper.IsBlockOpen());
        EXPECT_EQ(remapper.GetHighestInstanceID(), 100);
    }
    EXPECT_EQ(remapper.OpenBlock(5, (0x7FFFFFFF - 102) / 2), 102) << "the largest block that fits";
}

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
    EXPECT_FALSE(table.Insert("LIBRARY/default", "/data/other"));
    EXPECT_EQ(*table.Find("Library/Default"), "/data/a");
    EXPECT_EQ(table.Find("Library/Defaults"), nullptr);
    EXPECT_TRUE(table.Erase("LIBRARY/DEFAULT"));
    EXPECT_EQ(table.Find("Library/Default"), nullptr);
    EXPECT_FALSE(table.Erase("Library/Default"));
    EXPECT_EQ(table.size(), 1u);
}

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
