/*
 * Checks that a set of ints stays sorted and free of duplicates, and that InsertUnique returns
 * both the element's place and whether it was added.
 */
#include "Services/Containers/SortedIntVector.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SortedIntVector, InsertUniqueKeepsOrderWithoutDuplicates)
{
    SortedIntVector set;
    for (int value : {5, -3, 9, 0, 5, -3})
        set.InsertUnique(value);
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{-3, 0, 5, 9}));

    auto again = set.InsertUnique(5);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(*again.first, 5);
    // In -3, 0, 5, 9 the existing 5 sits at index 2; 7 then goes in before 9, at index 3.
    EXPECT_EQ(again.first - set.begin(), 2);
    EXPECT_EQ(set.size(), 4u);

    auto added = set.InsertUnique(7);
    EXPECT_TRUE(added.second);
    EXPECT_EQ(added.first - set.begin(), 3);
}

TEST(SortedIntVector, ContainsAndErase)
{
    SortedIntVector set;
    for (int value : {1, 2, 3})
        set.InsertUnique(value);
    EXPECT_TRUE(set.Contains(2));
    EXPECT_TRUE(set.Erase(2));
    EXPECT_FALSE(set.Erase(2));
    EXPECT_FALSE(set.Contains(2));
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{1, 3}));
}
