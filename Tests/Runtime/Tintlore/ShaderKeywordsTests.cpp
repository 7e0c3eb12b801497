/*
 * Checks the global tables that turn shader keywords and tags into small indices, and the bit set
 * built from keyword text. The fixture starts and cleans up the shader language around each test,
 * and the tests rely on that: more than one expects the first new keyword to get index 31, right
 * after the built-in ones. Parsing text creates the keywords it does not know yet, so the order of
 * calls within a test decides the indices.
 */
#include "Runtime/Tintlore/ShaderKeywords.h"

#include "Services/Logging/Logging.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class ShaderKeywordsTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeShaderLanguage(nullptr); }
    void TearDown() override { CleanupShaderLanguage(nullptr); }
};
} // namespace

TEST_F(ShaderKeywordsTest, BuiltinsKeepTheirIndicesAndNewKeywordsFollow)
{
    EXPECT_EQ(ShaderKeywordMap::Create("SPOT"), 0);
    EXPECT_EQ(ShaderKeywordMap::Create("OLVEX_HDR_ON"), 28);
    EXPECT_EQ(ShaderKeywordMap::Create("LOD_FADE_CROSSFADE"), 30);
    EXPECT_EQ(ShaderKeywordMap::Create("MY_FIRST"), 31);
    EXPECT_STREQ(ShaderKeywordMap::NameOf(31), "MY_FIRST");
    // An index nobody has taken gives an empty string, not a null pointer.
    EXPECT_STREQ(ShaderKeywordMap::NameOf(99), "");
}

TEST_F(ShaderKeywordsTest, ParseAndToString)
{
    struct Case
    {
        const char* text;
        const char* joined;
        int count;
    };
    // The joined text is sorted by name and not by index: in "AB A" the keyword AB is created
    // first, yet A is written first. Runs of blanks give no empty keywords.
    const Case cases[] = {
        {"", "", 0},
        {"   ", "", 0},
        {" FOG_EXP  SPOT ", "FOG_EXP SPOT", 2},
        {"SPOT FOG_EXP DIRECTIONAL", "DIRECTIONAL FOG_EXP SPOT", 3},
        {"AB A", "A AB", 2},
        {"X\tY", "X\tY", 1}, // only a space separates
    };
    for (const Case& c : cases)
    {
        ShaderKeywordSet set;
        ShaderKeywordSet::Parse(c.text, set);
        std::string joined;
        ShaderKeywordSet::ToString(set, joined);
        EXPECT_EQ(joined, c.joined) << c.text;
        EXPECT_EQ(ShaderKeywordSet::Count(set), c.count) << c.text;
    }
    ShaderKeywordSet set;
    ShaderKeywordSet::Parse(" FOG_EXP  SPOT ", set);
    // SPOT has index 0 and FOG_EXP index 21; both are below 64, so they land in the first word and
    // the second stays zero.
    EXPECT_EQ(set.bits[0], (uint64_t(1) << 21) | 1u);
    EXPECT_EQ(set.bits[1], 0u);
}

TEST_F(ShaderKeywordsTest, KeywordPastTheLimitIsReportedOnceAndSetsNoBit)
{
    // Takes indices 31 to 127, which leaves no free slot for the next new name.
    for (int i = 31; i < kMaxShaderKeywords; ++i)
        ASSERT_EQ(ShaderKeywordMap::Create(("K" + std::to_string(i)).c_str()), i);

    LogCapture capture;
    // The once-only record has to exist while both parses run, since it is what lets the second
    // EXTRA pass without another message.
    CreateReportedOnceMessages();
    ShaderKeywordSet set;
    ShaderKeywordSet::Parse("EXTRA", set);
    ShaderKeywordSet::Parse("EXTRA SPOT", set);
    DestroyReportedOnceMessages();
    const std::string all = capture.All();
    const std::string head = "Maximum number (128) of shader keywords exceeded, keyword EXTRA will be ignored.\n"
                             "You will have to delete some shaders or make them use less keywords.\n"
                             "Keywords used in project now: DIRECTIONAL";
    EXPECT_NE(all.find(head), std::string::npos) << all;
    // The first and last match are at the same place only if the text occurs once.
    EXPECT_EQ(all.find(head), all.rfind(head)) << "reported more than once";
    // SPOT stands after the refused keyword in the second text, so this also shows that parsing
    // goes on past EXTRA.
    EXPECT_TRUE(set.IsEnabled(0));
    EXPECT_EQ(ShaderKeywordSet::Count(set), 1);
    // The refused keyword must not end up on the last slot, which belongs to K127.
    EXPECT_FALSE(set.IsEnabled(127));
}

TEST_F(ShaderKeywordsTest, TagsIgnoreCaseAndKeepTheFirstSpelling)
{
    EXPECT_EQ(ShaderTagMap::Intern("LightMode"), 0);
    EXPECT_EQ(ShaderTagMap::Intern("lightmode"), 0);
    EXPECT_EQ(ShaderTagMap::Intern("Deferred"), 12);
    EXPECT_EQ(ShaderTagMap::Intern("DEFERRED"), 12);
    EXPECT_STREQ(ShaderTagMap::NameOf(12), "Deferred");
    EXPECT_STREQ(ShaderTagMap::NameOf(-1), "<unknown tag>");
    // Index 12 was the last one handed out, so 13 is as unknown as -1.
    EXPECT_STREQ(ShaderTagMap::NameOf(13), "<unknown tag>");
}
