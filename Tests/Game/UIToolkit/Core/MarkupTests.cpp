// Inline markup of label texts: which tags are recognised, what they change, and the colour codes.
#include "Game/UIToolkit/Core/UITextLayout.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color;

// The style state a parse changes, starting from a known point.
struct Style
{
    // 0 is normal text and [sup] sets 2; a closing script tag returns it to 0.
    int32_t script = 0;
    // raw is the flag that [c] sets.
    bool bold = false, italic = false, underline = false, strike = false, raw = false;
};

// Holds the state a caller of ParseTag has to supply. The test framework builds a new fixture for
// each test, so style starts out clear, and the base colour is pushed anew in SetUp.
class Markup : public ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        // markupAlpha is static and alpha tags overwrite it, so without this reset a value such as
        // 128/255 would leak into the next test.
        UITextLayout::markupAlpha = 1.0f;
        stack = UITextLayout::ColorStack::Make();
        // The opaque white entry is the base colour that the pop tag must leave in place.
        stack->Add(Color(1, 1, 1, 1));
    }
    // index goes in as the position of the bracket and comes out behind the tag, or unchanged if
    // nothing was recognised. The style fields are passed as the parser's outputs, so effects of
    // successive calls within one test add up.
    bool Parse(const char* text, int32_t& index, bool premultiply = false)
    {
        return UITextLayout::ParseTag(S(text).get(), index, stack.get(), premultiply, style.script, style.bold,
                                      style.italic, style.underline, style.strike, style.raw);
    }
    rt::Ref<UITextLayout::ColorStack> stack;
    Style style;
};

TEST_F(Markup, TagsAreRecognisedByTheirExactTextAndStepOverThemselves)
{
    struct Case
    {
        const char* text;
        int32_t start;
        bool recognised;
        int32_t end; // where the index stands afterwards
    };
    // In the closed link, "[url=" takes 5 characters, the address 16 and the bracket 1, so the
    // index ends at 22. The unclosed one is 17 characters long and is consumed to its end.
    const Case cases[] = {
        {"[b]bold", 0, true, 3},
        {"x[/i]", 1, true, 5},
        {"[sub]2", 0, true, 5},
        {"[/sup]", 0, true, 6},
        {"[/url]", 0, true, 6},
        {"[url=https://x.test/a]go", 0, true, 22},
        {"[url=never closed", 0, true, 17}, // a link start without its bracket takes the rest
        {"[ff8000]", 0, true, 8},           // lower case digits are accepted
        {"[FF800080]", 0, true, 10},
        {"[-]", 0, true, 3},
        {"[80]", 0, true, 4},
        {"[B]", 0, false, 0},               // tags compare case-sensitively
        {"[FF80G0]", 0, false, 0},          // a non-digit fails the re-encoding test
        {"[zz]", 0, false, 0},
        {"[bold]", 0, false, 0},
        {"ab[", 2, false, 2},               // a '[' among the last two characters is never a tag
        {"ab[b", 2, false, 2},
        {"x]", 0, false, 0},
    };
    for (const Case& c : cases)
    {
        // A copy, because Parse advances it and the table is const.
        int32_t index = c.start;
        EXPECT_EQ(Parse(c.text, index), c.recognised) << c.text;
        EXPECT_EQ(index, c.end) << c.text;
    }
}

TEST_F(Markup, StyleAndScriptTagsSwitchTheCallersState)
{
    int32_t i = 0;
    for (const char* tag : {"[b]", "[i]", "[u]", "[s]", "[c]"})
    {
        // Each successful Parse leaves the index behind the tag, so it must go back to 0 before
        // the next text.
        i = 0;
        ASSERT_TRUE(Parse(tag, i)) << tag;
    }
    EXPECT_TRUE(style.bold && style.italic && style.underline && style.strike && style.raw);
    i = 0;
    Parse("[/u]", i);
    EXPECT_FALSE(style.underline);
    EXPECT_TRUE(style.bold) << "only its own flag";
    i = 0;
    Parse("[sup]", i);
    EXPECT_EQ(style.script, 2);
    i = 0;
    Parse("[/url]", i);
    EXPECT_EQ(style.script, 2) << "the closing link marker changes nothing";
    i = 0;
    // The state is still 2 from [sup], so this shows that [/sub] clears either kind of script and
    // does not look for a matching opening tag.
    Parse("[/sub]", i);
    EXPECT_EQ(style.script, 0);
}

TEST_F(Markup, ColourTagsPushAndPopAboveTheBaseColour)
{
    int32_t i = 0;
    ASSERT_TRUE(Parse("[-]", i));
    // The tag is still recognised and stepped over; just the pop is left out when one colour
    // remains.
    EXPECT_EQ(stack->Count(), 1) << "the base colour is never popped";

    // Last() gives a reference, so this changes the base entry in place and the tags below inherit
    // an alpha of 0.5.
    stack->Last() = Color(1, 1, 1, 0.5f);
    i = 0;
    // The inherited 0.5 is applied to every channel including alpha itself: red becomes 1 * 0.5 =
    // 0.5 and alpha 0.5 * 0.5 = 0.25.
    ASSERT_TRUE(Parse("[FF0000]", i, true));
    Color top = stack->Last();
    EXPECT_EQ(top.r, 0.5f);
    EXPECT_EQ(top.g, 0.0f);
    EXPECT_EQ(top.b, 0.0f);
    EXPECT_EQ(top.a, 0.25f) << "premultiplied by the alpha it inherits";
    i = 0;
    // Pops the premultiplied red. Otherwise the next tag would inherit its alpha of 0.25 instead
    // of the base's 0.5.
    ASSERT_TRUE(Parse("[-]", i));
    i = 0;
    ASSERT_TRUE(Parse("[ff0000]", i, false));
    top = stack->Last();
    EXPECT_EQ(top.r, 1.0f);
    EXPECT_EQ(top.a, 0.5f) << "without premultiply the alpha is inherited as is";

    i = 0;
    ASSERT_TRUE(Parse("[00FF0080]", i, false));
    // 0x80 is 128. The 0.5 of the colour below is not multiplied in, or the result would be about
    // 0.25.
    EXPECT_FLOAT_EQ(stack->Last().a, 128.0f / 255.0f) << "eight digits carry their own alpha";
    // The base, the second red and this green; the first red was popped.
    EXPECT_EQ(stack->Count(), 3);
}

TEST_F(Markup, AlphaTagsSetTheMarkupAlphaEvenWhenOnlySkipped)
{
    int32_t i = 0;
    // SkipTag receives no colour stack or style, but stepping over an alpha tag still writes the
    // static markupAlpha.
    ASSERT_TRUE(UITextLayout::SkipTag(S("[80]x").get(), i));
    EXPECT_EQ(i, 4);
    EXPECT_FLOAT_EQ(UITextLayout::markupAlpha, 128.0f / 255.0f);
    // The position passed is that of the bracket, and the two digits are read after it: 0x40 is
    // 64.
    EXPECT_FLOAT_EQ(UITextLayout::ReadAlphaHex(S("[40]").get(), 0), 64.0f / 255.0f);
}

TEST_F(Markup, StrippingRemovesRecognisedTagsOnly)
{
    struct Case
    {
        const char* text;
        const char* stripped;
    };
    // In "[[b]]" the first bracket starts no tag and is kept, "[b]" is removed, and the last
    // bracket remains, giving "[]". The unknown [zz] stays for the same reason.
    const Case cases[] = {
        {"[b][-][ff0000]", ""},
        {"a[b]b[zz]c[/b]", "ab[zz]c"},
        {"[url=x]link[/url] text", "link text"},
        {"[[b]]", "[]"},
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U(UITextLayout::StripSymbols(S(c.text).get())), c.stripped) << c.text;
    EXPECT_TRUE(UITextLayout::StripSymbols(nullptr).is_null_ref());
}

TEST_F(Markup, ColourCodesAreUppercaseAndRoundTrip)
{
    EXPECT_EQ(U(UITextLayout::EncodeColor(Color(1, 0.5f, 0, 1))), "FF8000");
    EXPECT_EQ(U(UITextLayout::EncodeColorRGBA(Color(1, 0.5f, 0, 0.25f))), "FF800040");
    struct Alpha
    {
        float alpha;
        const char* text;
    };
    // Values outside 0 to 1 are clamped before encoding, so the result keeps its two digits: 1.5
    // gives FF and -1 gives 00.
    for (Alpha a : {Alpha{1.5f, "FF"}, Alpha{-1.0f, "00"}, Alpha{0.5f, "80"}, Alpha{0.0f, "00"}})
        EXPECT_EQ(U(UITextLayout::EncodeAlphaHex(a.alpha)), a.text) << a.alpha;
    // Reading starts at position 1, behind the x. The digits mix both cases, while encoding writes
    // them back in upper case; six digits carry no alpha, so it is 1.
    const Color parsed = UITextLayout::ParseColorRGB(S("x1a2B3c").get(), 1);
    EXPECT_EQ(U(UITextLayout::EncodeColorRGB(parsed)), "1A2B3C");
    EXPECT_EQ(parsed.a, 1.0f);
    EXPECT_EQ(U(UITextLayout::WrapWithColor(S("hi").get(), Color(0, 0, 1, 1))), "[0000FF]hi[-]");
    // What WrapWithColor writes is read back as one push and one pop around the text.
    EXPECT_EQ(U(UITextLayout::StripSymbols(UITextLayout::WrapWithColor(S("hi").get(), Color(0.2f, 0.4f, 0.6f, 1)).get())),
              "hi");
    EXPECT_TRUE(UITextLayout::IsHexDigit(u'e'));
    EXPECT_FALSE(UITextLayout::IsHexDigit(u'G'));
}
} // namespace
} // namespace toolkit_test
