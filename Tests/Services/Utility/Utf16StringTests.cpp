/*
 * Checks when a Utf16String owns its buffer: converted text and copies do, external or empty text
 * does not. A label counter follows the blocks allocated and released.
 */
#include "Services/Utility/Utf16String.h"

#include "Tests/Services/Containers/LabelCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<uint16_t> UnitsOf(const Utf16String& text)
{
    return std::vector<uint16_t>(text.Characters(), text.Characters() + text.Length());
}
} // namespace

TEST(Utf16String, ConvertsUtf8IntoOwnedUnits)
{
    const Utf16String text("a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_TRUE(text.Owns());
    EXPECT_EQ(UnitsOf(text), (std::vector<uint16_t>{'a', 0xE9, 0xD83D, 0xDE00}));
}

TEST(Utf16String, EmptyAndIllegalTextsOwnNothing)
{
    // The cast gives the list a single element type; a bare nullptr would not deduce with the
    // literals.
    for (const char* source : {"", "\xC0\x80", static_cast<const char*>(nullptr)})
    {
        const Utf16String text(source);
        EXPECT_EQ(text.Characters(), nullptr);
        EXPECT_EQ(text.Length(), 0);
        EXPECT_FALSE(text.Owns());
    }
}

TEST(Utf16String, CopyOwnsAndExternalDoesNot)
{
    REQUIRE_LABEL_ACCOUNTING();
    LabelCounter counter(kMemUTF16String);
    const uint16_t managed[] = {'x', 'y', 'z'};
    {
        Utf16String external;
        external.AssignExternal(managed, 3);
        EXPECT_FALSE(external.Owns());
        EXPECT_EQ(external.Characters(), managed);
        EXPECT_EQ(counter.NewBlocks(), 0);

        Utf16String copy(external);
        EXPECT_TRUE(copy.Owns());
        EXPECT_NE(copy.Characters(), managed);
        EXPECT_EQ(UnitsOf(copy), (std::vector<uint16_t>{'x', 'y', 'z'}));
        EXPECT_EQ(counter.NewBlocks(), 1);

        Utf16String owned("abc");
        owned.AssignExternal(nullptr, 0); // frees the owned buffer
        EXPECT_EQ(owned.Length(), 0);
        // The remaining block is the copy's; the one made for "abc" is gone.
        EXPECT_EQ(counter.NewBlocks(), 1);
    }
    // Read after the inner scope closes, so the destructors have run and the copy's block must be
    // released too.
    EXPECT_EQ(counter.NewBlocks(), 0);
}
