/*
 * Drives an open-addressing map with int keys through growth, erasure, shrinking and reset, mostly
 * by watching bucket_count() and size(). The key values handed to the constructor mark empty and
 * erased buckets, so the tests keep their own keys away from them. Together the cases pin a load
 * of at most half the buckets and a minimum of 32. A run of mixed operations against std::map then
 * checks the contents.
 */
#include "Services/Containers/OpenHashMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace
{
const int kEmpty = 0x7FFFFFFF;
const int kDeleted = 0x7FFFFFFE;
typedef OpenHashMap<int, void*> IdMap;

void* ValueFor(int key)
{
    // Key 0 gives 8 and key 3 gives 56, so no key yields null or shares its value with another.
    // The pointers are compared, never followed.
    return reinterpret_cast<void*>(static_cast<intptr_t>(key) * 16 + 8);
}
} // namespace

TEST(OpenHashMap, KeyHashIsJenkinsIntegerHash)
{
    // Independent values of the 32-bit integer hash with these constants.
    EXPECT_EQ(OpenHashMapHash(0), 0x6B4ED927u);
    EXPECT_EQ(OpenHashMapHash(1), 0xB48681B6u);
}

TEST(OpenHashMap, ThirtyTwoBucketsHoldSixteenThenGrow)
{
    IdMap map(kEmpty, kDeleted);
    EXPECT_EQ(map.bucket_count(), 32u);
    for (int key = 1; key <= 16; ++key)
        EXPECT_TRUE(map.insert(key, ValueFor(key)).second);
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_EQ(map.size(), 16u);

    // Sixteen of 32 is exactly half full. The seventeenth element passes half, so the table
    // doubles, and each element has to be found again in the new one.
    map.insert(17, ValueFor(17));
    EXPECT_EQ(map.bucket_count(), 64u);
    for (int key = 1; key <= 17; ++key)
    {
        IdMap::iterator it = map.Find(key);
        ASSERT_NE(it, map.end()) << key;
        EXPECT_EQ(it->second, ValueFor(key));
    }
}

TEST(OpenHashMap, FindOrInsertPositionKeepsExistingValue)
{
    IdMap map(kEmpty, kDeleted);
    EXPECT_EQ(map.Find(5), map.end());
    auto first = map.FindOrInsertPosition({5, ValueFor(5)});
    EXPECT_TRUE(first.second);
    // Offers another value for the same key, so reading back ValueFor(5) shows that the stored
    // pair was not overwritten.
    auto again = map.FindOrInsertPosition({5, ValueFor(6)});
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second, ValueFor(5));
    EXPECT_EQ(map.size(), 1u);
}

TEST(OpenHashMap, ErasedBucketsAreSkippedAndReused)
{
    IdMap map(kEmpty, kDeleted);
    for (int key = 0; key < 10; ++key)
        map.insert(key, ValueFor(key));
    EXPECT_EQ(map.erase(3), 1u);
    EXPECT_EQ(map.erase(3), 0u);
    EXPECT_EQ(map.Find(3), map.end());
    EXPECT_EQ(map.size(), 9u);

    int visited = 0;
    // Iteration has to step over the erased bucket as well as the unused ones; a marker let
    // through would show up as key kDeleted or as a tenth visit.
    for (IdMap::iterator it = map.begin(); it != map.end(); ++it)
    {
        EXPECT_NE(it->first, 3);
        EXPECT_NE(it->first, kDeleted);
        ++visited;
    }
    EXPECT_EQ(visited, 9);

    // Re-inserting lands in the deleted bucket: the map does not grow for it.
    const size_t buckets = map.bucket_count();
    map.insert(3, ValueFor(3));
    EXPECT_EQ(map.size(), 10u);
    EXPECT_EQ(map.bucket_count(), buckets);
    EXPECT_EQ(map.Find(3)->second, ValueFor(3));
}

TEST(OpenHashMap, EraseThenReserveShrinksButNotBelowThirtyTwo)
{
    IdMap map(kEmpty, kDeleted);
    for (int key = 0; key < 1000; ++key)
        map.insert(key, ValueFor(key));
    // 1024 buckets hold 512 elements at half load, so 1000 elements need 2048.
    EXPECT_EQ(map.bucket_count(), 2048u);

    for (int key = 0; key < 990; ++key)
        map.erase(key);
    map.ReserveFor(0, 0);
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_EQ(map.size(), 10u);
    for (int key = 990; key < 1000; ++key)
        EXPECT_EQ(map.Find(key)->second, ValueFor(key));

    for (int key = 990; key < 1000; ++key)
        map.erase(key);
    // With no live element the 0.2 rule would go on halving past 32, so this call is the one that
    // shows the lower bound.
    map.ReserveFor(0, 0);
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.begin(), map.end());
}

TEST(OpenHashMap, ShrinkStopsWhereTheLiveElementsStillFit)
{
    IdMap map(kEmpty, kDeleted);
    for (int key = 0; key < 1000; ++key)
        map.insert(key, ValueFor(key));
    // 100 live of 2048: start at 1024 and halve while 100 < 0.2 * count (1024, 512), so 256.
    for (int key = 100; key < 1000; ++key)
        map.erase(key);
    map.ReserveFor(0, 0);
    EXPECT_EQ(map.bucket_count(), 256u);
    EXPECT_EQ(map.size(), 100u);
}

TEST(OpenHashMap, ReserveForWithMinimumBuckets)
{
    IdMap map(kEmpty, kDeleted);
    // 100 buckets are rounded up to the next power of two, 128. Room for 100 elements at half load
    // then takes 200 buckets, hence 256.
    map.ReserveFor(0, 100);
    EXPECT_EQ(map.bucket_count(), 128u);
    map.ReserveFor(100, 0);
    EXPECT_EQ(map.bucket_count(), 256u);
}

TEST(OpenHashMap, AgreesWithStdMapUnderRandomUse)
{
    IdMap map(kEmpty, kDeleted);
    std::map<int, void*> reference;
    std::mt19937 random(1234);
    for (int step = 0; step < 20000; ++step)
    {
        // Keys run from -300 to 299, so they repeat often and erase meets both present and absent
        // ones.
        const int key = static_cast<int>(random() % 600) - 300;
        if (random() % 3 == 0)
        {
            EXPECT_EQ(map.erase(key), reference.erase(key));
        }
        else
        {
            map[key] = ValueFor(step);
            reference[key] = ValueFor(step);
        }
        if (step % 1000 == 0)
            map.ReserveFor(0, 0);
    }
    ASSERT_EQ(map.size(), reference.size());
    size_t visited = 0;
    for (IdMap::iterator it = map.begin(); it != map.end(); ++it, ++visited)
        EXPECT_EQ(reference.at(it->first), it->second);
    EXPECT_EQ(visited, reference.size());
    EXPECT_LE(map.size(), map.bucket_count() / 2);
}

TEST(OpenHashMap, ResetReturnsToThirtyTwoEmptyBuckets)
{
    IdMap map(kEmpty);
    for (int key = 0; key < 100; ++key)
        map.insert(key, ValueFor(key));
    map.Reset();
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.Find(5), map.end());
}
