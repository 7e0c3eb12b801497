/*
 * Checks, by counting live blocks and bytes per memory label, that a long string's heap storage is
 * charged to the string type's own label while it lives and is given back when its scope ends.
 */
#include "Services/Containers/LabelledString.h"

#include "Tests/Services/Containers/LabelCounter.h"

#include <gtest/gtest.h>

TEST(LabelledString, HeapStorageIsAccountedToTheStringLabel)
{
    REQUIRE_LABEL_ACCOUNTING();
    LabelCounter strings(kMemString);
    {
        LabelledString text(200, 'x');
        text += "tail";
        EXPECT_EQ(text.size(), 204u);
        EXPECT_GE(strings.NewBlocks(), 1);
        EXPECT_GE(strings.NewBytes(), 204);
    }
    EXPECT_EQ(strings.NewBlocks(), 0);
}

TEST(LabelledString, TempStringUsesTheTemporaryLabel)
{
    REQUIRE_LABEL_ACCOUNTING();
    LabelCounter temp(kMemTempAlloc);
    {
        TempLabelledString text(100, 'y');
        EXPECT_EQ(temp.NewBlocks(), 1);
    }
    EXPECT_EQ(temp.NewBlocks(), 0);
}
