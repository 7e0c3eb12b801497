/*
 * Runs SelectRenderingApis over tables of build entries and checks both the returned count and the
 * slots behind it.
 */
#include "Runtime/Startup/RenderingApiSelection.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RenderingApiSelection, BuildListsGiveTheApisToTry)
{
    struct Case
    {
        std::vector<int> build;
        int capacity;
        std::vector<int> expected;
    };
    // Entries 8, 11 and 16 become 2, 3 and 4 in their given order, and others are dropped. If
    // nothing remains, the result is the single entry 2.
    const Case cases[] = {
        {{8, 16}, 3, {2, 4}},
        {{17}, 3, {2}},
        {{}, 3, {2}},
        {{16, 11, 8}, 3, {4, 3, 2}},
        {{5, 16, 99}, 3, {4}},
        // Only the first capacity entries are looked at.
        {{1, 2, 3, 16}, 3, {2}},
        {{16, 8, 11}, 2, {4, 2}},
        {{11}, 1, {3}},
    };
    for (const Case& c : cases)
    {
        int out[3] = {-1, -1, -1};
        const int count = SelectRenderingApis(c.build.data(), static_cast<int>(c.build.size()), c.capacity, out);
        EXPECT_EQ(std::vector<int>(out, out + count), c.expected) << "case with " << c.build.size() << " entries";
        for (int i = count; i < 3; ++i)
            EXPECT_EQ(out[i], -1) << "nothing written past the result";
    }
}

// Zero capacity takes precedence over the fallback entry.
TEST(RenderingApiSelection, NoRoomWritesNothing)
{
    int out = -1;
    const int build[] = {8};
    EXPECT_EQ(SelectRenderingApis(build, 1, 0, &out), 0);
    EXPECT_EQ(out, -1);
}
