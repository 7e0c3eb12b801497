/*
 * Checks how a ShaderErrorSet sorts, merges and removes its entries. The entries are copied in
 * iteration order into plain structs, so one vector comparison covers both order and content.
 */
#include "Runtime/Tintlore/ShaderErrorSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Seen
{
    std::string text;
    int line;
    bool isWarning;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> Contents(const ShaderErrorSet& set)
{
    std::vector<Seen> out;
    for (const ShaderErrorEntry& entry : set)
        out.push_back({entry.text, entry.line, entry.isWarning});
    return out;
}
} // namespace

TEST(ShaderErrorSet, OrdersErrorsFirstThenLineThenTextAndDropsDuplicates)
{
    ShaderErrorSet set;
    set.Add("late warning", 1, true);
    set.Add("b", 7, false);
    set.Add("same", 9, false);
    set.Add("same", 3, false);
    set.Add("same", 3, false); // equal entry: not added again
    set.Add("a", 7, false);
    set.Add("same", 3, true);  // differs only in kind: its own entry

    const std::vector<Seen> expected = {
        {"same", 3, false}, {"a", 7, false}, {"b", 7, false}, {"same", 9, false},
        {"late warning", 1, true}, {"same", 3, true},
    };
    EXPECT_EQ(Contents(set), expected);
}

TEST(ShaderErrorSet, HasErrorsOnlyWithAnErrorAndRemoveUnkeptKeepsFlagged)
{
    ShaderErrorSet set;
    EXPECT_FALSE(set.HasErrors());
    set.Add("w", 1, true);
    EXPECT_FALSE(set.HasErrors());
    set.Add("e", 2, false);
    EXPECT_TRUE(set.HasErrors());

    // The fourth argument flags the entry as kept, so RemoveUnkept drops "w" and "e" and leaves
    // this one.
    set.Add("kept", 5, false, true);
    set.RemoveUnkept();
    EXPECT_EQ(Contents(set), (std::vector<Seen>{{"kept", 5, false}}));

    ShaderErrorSet plain;
    plain.Add("x", 1, false);
    plain.Add("y", 1, true);
    plain.RemoveUnkept();
    EXPECT_TRUE(plain.empty());
}
