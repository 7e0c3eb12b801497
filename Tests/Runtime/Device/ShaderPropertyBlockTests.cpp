// Property blocks: setters against the shape of existing entries, borrowed arrays, colour
// conversion in linear space, and the content hash.

#include "Runtime/Device/ShaderPropertyBlock.h"

#include "Services/Utility/Hashes.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Must match the logged text exactly, as the test searches the log for it to tell a refusal from
// an accepted write.
const char* const kShapeMessage = "The material property is different from already stored property.";
const float kVector[4] = {1, 2, 3, 4};
} // namespace

// Each case makes an entry under name 7 and then writes the same name in another way. A refused
// write must log the message and leave the words as they were. An accepted one must reuse the
// entry, so the count stays 1 in both outcomes. A texture over a float counts as accepted.
TEST(ShaderPropertyBlock, SettersRefuseEntriesOfAnotherShape)
{
    struct Case
    {
        const char* name;
        std::function<void(ShaderPropertyBlock&)> first, second;
        bool refused;
    } cases[] = {
        {"float on a vector", [](auto& b) { b.SetVector(7, kVector); }, [](auto& b) { b.SetFloat(7, 9); }, true},
        {"vector on a float", [](auto& b) { b.SetFloat(7, 5); }, [](auto& b) { b.SetVector(7, kVector); }, true},
        {"two columns on a float", [](auto& b) { b.SetFloat(7, 5); },
         [](auto& b) { b.SetVectorComponent(7, 2, 1, 9); }, true},
        {"texture on a float", [](auto& b) { b.SetFloat(7, 5); }, [](auto& b) { b.SetTexture(7, 2, 33); }, false},
        {"float twice", [](auto& b) { b.SetFloat(7, 5); }, [](auto& b) { b.SetFloat(7, 6); }, false},
        {"component of a vector", [](auto& b) { b.SetVector(7, kVector); },
         [](auto& b) { b.SetVectorComponent(7, 4, 2, 9); }, false},
    };
    for (const Case& c : cases)
    {
        ShaderPropertyBlock block;
        c.first(block);
        // A copy, because the second setter works on the same block that is compared afterwards.
        const dynamic_array<uint32_t> before = block.Words();
        LogCapture log;
        c.second(block);
        EXPECT_EQ(log.All().find(kShapeMessage) != std::string::npos, c.refused) << c.name << ": " << log.All();
        EXPECT_EQ(block.Entries().size(), 1u) << c.name;
        if (c.refused)
        {
            // Sizes are asserted first, so that memcmp cannot read past the shorter array.
            ASSERT_EQ(block.Words().size(), before.size());
            EXPECT_EQ(std::memcmp(block.Words().data(), before.data(), before.size() * 4), 0) << c.name;
        }
    }
    ShaderPropertyBlock block;
    block.SetVector(7, kVector);
    block.SetVectorComponent(7, 4, 2, 9);
    EXPECT_EQ(block.FindVector(7)[2], 9.0f);
    EXPECT_EQ(block.FindFloat(7), nullptr) << "another shape is skipped, not matched";
}

TEST(ShaderPropertyBlock, AddersKeepDuplicatesAndSettersFindTheFirst)
{
    ShaderPropertyBlock block;
    block.AddFloat(3, 1);
    block.AddFloat(3, 2);
    block.AddTexture(4, 2, 77);
    // Changes the first entry named 3, at word 0; the duplicate at word 1 stays.
    block.SetFloat(3, 5);
    ASSERT_EQ(block.Entries().size(), 3u);
    EXPECT_EQ(*block.FindFloat(3), 5.0f);
    // Offsets count words, not bytes: the floats take words 0 and 1, and the texture id takes word
    // 2.
    EXPECT_EQ(block.Entries()[1].offset, 1);
    EXPECT_EQ(block.Entries()[2].textureDimension, 2);
    EXPECT_EQ(block.Words()[2], 77u);
    // A component write appends a zeroed entry with only that component set.
    block.SetVectorComponent(5, 3, 1, 8);
    EXPECT_EQ(block.Entries().back().columns, 3);
    // Three words plus the new three-column entry make 6. Component 1 lands in word 4, so words 3
    // and 5 stay zero.
    EXPECT_EQ(block.Words().size(), 6u);
    EXPECT_EQ(block.Words()[3], 0u);
}

TEST(ShaderPropertyBlock, BorrowedArraysAreNeverWritten)
{
    ShaderPropertyDesc entries[1] = {{9, 1, 1, 0, 1, 0}};
    // The bit pattern of 1.0f, as values are stored as raw words.
    uint32_t words[1] = {0x3F800000};
    ShaderPropertyBlock view(entries, 1, words, 1);
    // A view over borrowed arrays starts with hash 0, whereas a default block starts with the hash
    // of no words, as the next test checks.
    EXPECT_EQ(view.GetHash(), 0);
    EXPECT_EQ(*view.FindFloat(9), 1.0f);
    // The lender's arrays have room for one entry, so a second one needs storage of the block's
    // own. The later write to name 9 must land there as well.
    view.AddFloat(10, 2);
    view.SetFloat(9, 3);
    EXPECT_EQ(words[0], 0x3F800000u) << "the lender's value";
    EXPECT_EQ(entries[0].name, 9);
    EXPECT_EQ(*view.FindFloat(9), 3.0f);
    EXPECT_EQ(*view.FindFloat(10), 2.0f);
}

TEST(ShaderPropertyBlock, ColoursConvertInLinearSpaceAndHashesFollowTheWords)
{
    // With the source answering 1, colours are converted from sRGB on writing: ((0.5 + 0.055) /
    // 1.055)^2.4 is about 0.214.
    SetColorSpaceSource([] { return 1; });
    ShaderPropertyBlock block;
    for (int component = 0; component < 4; ++component)
        block.SetColorComponent(2, 4, component, 0.5f);
    EXPECT_NEAR(block.FindVector(2)[0], 0.214f, 0.001f);
    EXPECT_NEAR(block.FindVector(2)[3], 0.214f, 0.001f) << "alpha converts too";
    ColorRGBA color(0, 0, 0, 0);
    ASSERT_TRUE(block.GetColor(2, color));
    // Reading converts red back to 0.5 but leaves alpha as stored, so alpha does not survive a
    // round trip.
    EXPECT_NEAR(color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(color.a, 0.214f, 0.001f) << "alpha reads back unchanged";
    EXPECT_FALSE(block.GetColor(3, color));
    // The source is global and would change the colour results of later tests.
    SetColorSpaceSource(nullptr);

    ShaderPropertyBlock empty;
    EXPECT_EQ(empty.GetHash(), static_cast<int32_t>(MurmurHash2A(nullptr, 0, 0x9747b28c)));
    block.ComputeHash();
    // The four component writes share one entry, so the hash covers 4 words, 16 bytes.
    EXPECT_EQ(block.GetHash(), static_cast<int32_t>(MurmurHash2A(block.Words().data(), 16, 0x9747b28c)));
}
