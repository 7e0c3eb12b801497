// The printer's settings, glyph records, measuring, tail fitting, line breaking and alignment.

#include "Tests/Game/UIToolkit/TextPrinterTestSupport.h"

#include "Game/UIToolkit/Widgets/UILabelInternal.h"
#include "Platform/Corlib/System/Strings.h"

#include <cmath>
#include <string>
#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

class TextLayout : public TextPrinterTest
{
};

TEST(LabelRounding, AgreesWithTheEngineOnWholeTiesAndOutOfRangeValues)
{
    using OlvexEngine::Mathf;
    const float values[] = {0.0f,  -0.0f,  1.0f,  -7.0f, 0.5f,    1.5f,     2.5f,    -0.5f,   -1.5f,
                            0.49f, 12.51f, 1e9f,  -1e9f, 3e9f,    -3e9f,    16777216.0f, 123456.5f,
                            std::nanf(""), INFINITY, -INFINITY};
    for (const float v : values)
    {
        EXPECT_EQ(UILabelInternal::RoundEven(v), Mathf::RoundToInt32(v)) << v;
        const float engine = Mathf::RoundHalfEven(v);
        const float ours = UILabelInternal::RoundedEven(v);
        if (std::isnan(engine))
            EXPECT_TRUE(std::isnan(ours)) << v;
        else
            EXPECT_EQ(std::signbit(ours), std::signbit(engine)) << v;
        if (!std::isnan(engine))
            EXPECT_EQ(ours, engine) << v;
    }
}

TEST_F(TextLayout, DerivedSettingsFollowSizeScaleAndSpacing)
{
    struct Case
    {
        int32_t fontSize;
        float pixelScale, fontScale, charSpacing, lineSpacing;
        int32_t renderSize;
        float scaledSpacing, lineHeight;
    } cases[] = {
        {16, 1.0f, 1.0f, 0.0f, 0.0f, 16, 0.0f, 16.0f},
        {13, 2.0f, 1.0f, 2.0f, 0.0f, 6, 2.0f, 13.0f},  // 6.5 rounds to the even 6
        {15, 2.0f, 1.0f, 0.0f, 0.0f, 8, 0.0f, 15.0f},  // 7.5 rounds to the even 8
        {16, 1.0f, 0.5f, 4.0f, 2.0f, 16, 2.0f, 9.0f},  // spacing and line height scale
    };
    for (const Case& c : cases)
    {
        P::fontSize = c.fontSize;
        P::pixelScale = c.pixelScale;
        P::fontScale = c.fontScale;
        P::charSpacing = c.charSpacing;
        P::lineSpacing = c.lineSpacing;
        P::ApplySettings(false);
        EXPECT_EQ(P::renderSize, c.renderSize) << c.fontSize << " / " << c.pixelScale;
        EXPECT_EQ(P::scaledCharSpacing, c.scaledSpacing);
        EXPECT_EQ(P::lineHeight, c.lineHeight);
        EXPECT_FALSE(P::symbolsActive);
    }
}

TEST_F(TextLayout, BaselineCentresTheProbeGlyphInTheLineAndFallsBackToZero)
{
    Use(DejaVu());
    const P::GlyphQuad* paren = P::FetchGlyph(u')', 0);
    ASSERT_NE(paren, nullptr);
    // ')' spans the line's full height: its box is centred on half the render size below the pen.
    EXPECT_NEAR((paren->cornerA.y + paren->cornerB.y) * 0.5f, -float(P::renderSize) * 0.5f, 1.0f);
    EXPECT_NE(P::baselineOffset, 0.0f);

    // A font with neither probe character has no baseline to centre on.
    P::baselineOffset = 7.0f;
    rt::Ref<OlvexEngine::Font> bare = rt::New<OlvexEngine::Font>(rt::NewStringUtf8("Bare"));
    Use(bare);
    EXPECT_EQ(P::baselineOffset, 0.0f);
}

TEST_F(TextLayout, GlyphRecordsOfTheGridFontAreScaledAndMissingOnesAreNone)
{
    // The grid's ')' has its top on the pen line, so the baseline comes from 'A' (top 0, bottom
    // -12): Round(0 + (renderSize - 0 - 12) / 2).
    struct Case
    {
        float fontScale, pixelScale;
        float baseline;
    } cases[] = {{1.0f, 1.0f, 2.0f}, {2.0f, 1.0f, 2.0f}, {1.5f, 2.0f, -2.0f}};
    for (const Case& c : cases)
    {
        P::fontScale = c.fontScale;
        P::pixelScale = c.pixelScale;
        Use(GridFont());
        EXPECT_EQ(P::baselineOffset, c.baseline);
        const float scale = c.fontScale * c.pixelScale;
        EXPECT_EQ(P::GlyphAdvance(u'a', 0), kGridAdvance * scale);
        EXPECT_EQ(P::GlyphAdvance(u'\u00e9', 0), 0.0f); // no record
        const P::GlyphQuad* g = P::FetchGlyph(u'a', u'b');
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g, &P::sharedGlyph);
        EXPECT_EQ(g->cornerA.x, kGridLeft * scale);
        EXPECT_EQ(g->cornerA.y, -c.baseline * scale);
        EXPECT_EQ(g->cornerB.x, kGridRight * scale);
        EXPECT_EQ(g->cornerB.y, (-kGridDepth - c.baseline) * scale);
        EXPECT_EQ(g->advance, kGridAdvance * scale);
        EXPECT_EQ(g->channel, 0);
        // Texture corners in the order (A.x, A.y), (A.x, B.y), (B.x, B.y), (B.x, A.y): top-left first.
        const float u0 = float('a') / 128.0f, u1 = u0 + 1.0f / 128.0f;
        EXPECT_EQ(g->tex0.x, u0);
        EXPECT_EQ(g->tex0.y, 0.75f);
        EXPECT_EQ(g->tex1.y, 0.25f);
        EXPECT_EQ(g->tex2.x, u1);
        EXPECT_EQ(g->tex3.y, 0.75f);
        EXPECT_EQ(P::FetchGlyph(u'\u00e9', 0), nullptr);
    }
    P::engineFont = nullptr;
    EXPECT_EQ(P::GlyphAdvance(u'a', 0), 0.0f);
    EXPECT_EQ(P::FetchGlyph(u'a', 0), nullptr);
}

TEST_F(TextLayout, MeasuringDropsTheLastSpacingWrapsAndSkipsWhatHasNoWidth)
{
    struct Case
    {
        const char16_t* text;
        float spacing;
        int32_t wrapWidth;
        bool markup;
        float width;
        int lines;
    } cases[] = {
        {u"", 2.0f, 1000000, false, 0.0f, 0},
        {u"a", 2.0f, 1000000, false, 10.0f, 1},
        {u"ab\ncd", 0.0f, 1000000, false, 20.0f, 2},
        {u"ab\nc", 2.0f, 1000000, false, 24.0f, 2},   // a line ended by '\n' keeps its spacing
        {u"a\nbc", 2.0f, 1000000, false, 22.0f, 2},   // the last line loses it
        {u"aaaa", 0.0f, 25, false, 20.0f, 2},         // wraps where the next glyph overflows
        {u"a\u00e9\tb", 0.0f, 1000000, false, 20.0f, 1}, // no glyph and control: no room
        {u"[ff0000]a[-]b", 0.0f, 1000000, true, 20.0f, 1},
        {u"[ff0000]a[-]b", 0.0f, 1000000, false, 130.0f, 1},
    };
    for (const Case& c : cases)
    {
        P::charSpacing = c.spacing;
        P::wrapWidth = c.wrapWidth;
        P::parseMarkup = c.markup;
        Use(GridFont());
        const Vector2 size = P::MeasureText(T(c.text).get());
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(size.x, c.width);
        EXPECT_EQ(size.y, c.lines == 0 ? 0.0f : float(c.lines) * P::lineHeight);
    }
    EXPECT_EQ(P::MeasureText(nullptr).x, 0.0f);
}

TEST_F(TextLayout, TailFitFindsTheCharacterWhereTheVisibleEndStarts)
{
    struct Case
    {
        const char16_t* text;
        int32_t wrapWidth;
        int32_t offset;
        const char16_t* tail;
    } cases[] = {
        {u"abcdef", 35, 3, u"def"},   // room for three and a half: the half is cut
        {u"abcdef", 30, 3, u"def"},   // exactly three
        {u"abcdef", 25, 4, u"ef"},
        {u"abc", 1000, 0, u"abc"},
        {u"abcdef", 0, 0, u"abcdef"}, // no width: nothing is dropped
        {u"", 30, 0, u""},
        // Characters without a glyph take no room but still count: the tail starts where it fits.
        {u"ab\u00e9cd", 20, 3, u"cd"},
        {u"\u00e9\u00e9ab", 20, 2, u"ab"},
        {u"a\tb", 10, 2, u"b"},
    };
    Use(GridFont());
    for (const Case& c : cases)
    {
        P::wrapWidth = c.wrapWidth;
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(P::TailFitOffset(T(c.text).get()), c.offset);
        EXPECT_EQ(Chars(P::TailThatFits(T(c.text).get())), c.tail);
        EXPECT_EQ(P::advanceList->Count(), 0);
    }
}

TEST_F(TextLayout, LineEndsTurnATrailingSpaceIntoTheBreak)
{
    struct Case
    {
        const char16_t* before;
        const char16_t* terminated;
        const char16_t* swapped;
    } cases[] = {
        {u"ab ", u"ab\n", u"ab\n"},
        {u"ab\u2009", u"ab\n", u"ab\n"},
        {u"ab\u200b", u"ab\n", u"ab\n"},
        {u"ab", u"ab\n", u"ab"},
        {u" ", u" \n", u" "}, // a lone character is never replaced
        {u"", u"\n", u""},
    };
    for (const Case& c : cases)
    {
        rt::Ref<sys::StringBuilder> a = rt::New<sys::StringBuilder>(T(c.before));
        rt::Ref<sys::StringBuilder> b = rt::New<sys::StringBuilder>(T(c.before));
        P::TerminateLine(a.get());
        P::SwapTrailingSpace(b.get());
        EXPECT_EQ(Chars(a->ToString()), c.terminated);
        EXPECT_EQ(Chars(b->ToString()), c.swapped);
    }
    for (char16_t ch : {u' ', u'\u2009', u'\u200a', u'\u200b'})
        EXPECT_TRUE(P::IsBreakSpace(ch));
    for (char16_t ch : {u'\u00a0', u'\u3000', u'\n', u'a'})
        EXPECT_FALSE(P::IsBreakSpace(ch));
}

TEST_F(TextLayout, BreakingLatinTextOnTheGridFont)
{
    // Glyphs are 10 wide and the space 6; the line height is 16.
    struct Case
    {
        const char16_t* text;
        int32_t wrapWidth, wrapHeight, lineLimit;
        bool keepLength;
        const char16_t* result;
        bool fits;
    } cases[] = {
        {u"abc def", 35, 1000000, 0, false, u"abc\ndef", true},
        {u"abc def", 35, 1000000, 1, false, u"abc", false},      // the last line drops its space
        {u"abc def ghi", 35, 1000000, 0, true, u"abc\ndef\nghi", true},
        {u"abc defg", 45, 1000000, 0, false, u"abc\ndefg", true}, // the whole word moves down
        {u"abcdefgh", 35, 1000000, 0, false, u"abc\ndef\ngh", false}, // a word wider than the line
        {u"ab\ncd", 100, 1000000, 0, false, u"ab\ncd", true},
        {u"ab\n\ncd", 100, 1000000, 0, false, u"ab\n\ncd", true},
        {u"ab ab ab ab", 25, 40, 0, false, u"ab\nab", false},    // 40 / 16 leaves two lines
        // Cut at a newline within the line limit counts as fitting.
        {u"ab\ncd\nef", 100, 1000000, 2, false, u"ab\ncd", true},
        {u"ab cd", 100, 1000000, 1, false, u"ab cd", true},
    };
    Use(GridFont());
    for (const Case& c : cases)
    {
        P::wrapWidth = c.wrapWidth;
        P::wrapHeight = c.wrapHeight;
        P::lineLimit = c.lineLimit;
        rt::Ref<rt::String> result;
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(P::BreakLines(T(c.text).get(), result, c.keepLength), c.fits);
        EXPECT_EQ(Chars(result), c.result);
        if (c.keepLength && c.fits)
            EXPECT_EQ(result->Length(), T(c.text)->Length());
    }
}

TEST_F(TextLayout, TheSizeTakenAlongByTheWrappingPassIsWhatMeasuringTheResultGives)
{
    // Where the pass gives a size it must equal MeasureText of its result, float for float; the
    // plain one-line cases must give one (the fast path is taken), the others may not.
    struct Case
    {
        const char16_t* text;
        int32_t wrapWidth;
        float charSpacing;
        bool markup;
        bool taken;
    } cases[] = {
        {u"Banker", 1000, 0.0f, true, true},
        {u"Coins 99", 1000, 1.5f, true, true},
        {u"Pass", 1000, -2.0f, false, true},
        {u"\u606D\u559C\u4F60\u8D62\u4E86\u5927\u5956", 1000, 0.0f, true, true},
        {u"[b]x[/b]", 1000, 0.0f, false, true}, // markup off: brackets are text
        {u"", 1000, 0.0f, true, true},          // the placeholder is what is printed
        {u"[b]x[/b]", 1000, 0.0f, true, false},
        {u"a\nb", 1000, 0.0f, true, false},
        {u"Winner takes all", 60, 0.0f, true, false},
        {u"\u606D\u559C\u4F60\u8D62\u4E86\u5927\u5956", 50, 0.0f, true, false},
    };
    for (const FontRef& font : {GridFont(), DejaVu(), WenQuanYi()})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)) + " wrap " + std::to_string(c.wrapWidth));
            P::wrapWidth = c.wrapWidth;
            P::charSpacing = c.charSpacing;
            P::parseMarkup = c.markup;
            Use(font);
            rt::Ref<rt::String> result;
            P::BrokenSize taken{};
            const bool fits = P::BreakLines(T(c.text).get(), result, true, taken);
            rt::Ref<rt::String> plain;
            EXPECT_EQ(P::BreakLines(T(c.text).get(), plain, true), fits);
            EXPECT_EQ(Chars(result), Chars(plain));
            if (c.taken)
                EXPECT_TRUE(taken.known);
            if (!taken.known)
                continue;
            const Vector2 measured = P::MeasureText(result.get());
            EXPECT_EQ(taken.size.x, measured.x);
            EXPECT_EQ(taken.size.y, measured.y);
        }
    }
}

TEST_F(TextLayout, ImpossibleWrapSettingsGiveFalseAndAnEmptyText)
{
    struct Case
    {
        int32_t wrapWidth, wrapHeight, fontSize, lineLimit;
    } cases[] = {{0, 100, 16, 0}, {100, 0, 16, 0}, {100, 100, 0, 0}, {100, 10, 16, 0}, {100, 100, 16, 0}};
    Use(GridFont());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        P::wrapWidth = c.wrapWidth;
        P::wrapHeight = c.wrapHeight;
        P::fontSize = c.fontSize;
        P::ApplySettings();
        rt::Ref<rt::String> result = T(u"unchanged");
        const bool fits = P::BreakLines(T(u"ab").get(), result);
        if (i + 1 < std::size(cases))
        {
            EXPECT_FALSE(fits) << i;
            EXPECT_EQ(Chars(result), u"") << i;
        }
        else
        {
            EXPECT_TRUE(fits); // the control case: the same text fits in a sound box
            EXPECT_EQ(Chars(result), u"ab");
        }
    }
}

// Lines of a broken text, each measured on its own.
std::vector<float> LineWidths(const std::u16string& text)
{
    std::vector<float> widths;
    size_t from = 0;
    while (from <= text.size())
    {
        size_t to = text.find(u'\n', from);
        if (to == std::u16string::npos)
            to = text.size();
        const std::u16string line = text.substr(from, to - from);
        widths.push_back(P::MeasureText(rt::NewString(line)).x);
        from = to + 1;
    }
    return widths;
}

std::u16string WithoutBreaks(std::u16string text)
{
    std::erase(text, u'\n');
    return text;
}

TEST_F(TextLayout, AnOverlongWordSplitsReportingFalseInLatinAndTrueInChinese)
{
    struct Case
    {
        FontRef (*font)();
        const char16_t* text;
        bool fits;
    } cases[] = {
        {&DejaVu, u"Incomprehensibilities", false},
        {&WenQuanYi, u"\u4e2d\u6587\u5b57\u7b26\u6d4b\u8bd5\u4e2d\u6587\u5b57\u7b26\u6d4b\u8bd5", true},
    };
    for (const Case& c : cases)
    {
        Use(c.font());
        const rt::Ref<rt::String> text = T(c.text);
        const float whole = P::MeasureText(text.get()).x;
        ASSERT_GT(whole, 0.0f);
        P::wrapWidth = int32_t(whole / 3.0f);
        rt::Ref<rt::String> result;
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(P::BreakLines(text.get(), result), c.fits);
        const std::u16string broken = Chars(result);
        EXPECT_GE(std::count(broken.begin(), broken.end(), u'\n'), 2);
        EXPECT_EQ(WithoutBreaks(broken), WithoutBreaks(std::u16string(c.text)));
        P::wrapWidth = 1000000;
        for (float width : LineWidths(broken))
            EXPECT_LE(width, whole / 3.0f + 0.5f);
    }
}

TEST_F(TextLayout, AlignmentShiftsLinesInsideTheBox)
{
    struct Case
    {
        int32_t alignment;
        float lineWidth;
        float shift;
    } cases[] = {
        {P::AlignCenter, 9.0f, 6.0f}, // 5.5 plus the half pixel that keeps glyphs on whole pixels
        {P::AlignCenter, 10.0f, 5.0f},
        {P::AlignCenter, 25.0f, 0.0f}, // wider than the box: left alone
        {P::AlignRight, 9.0f, 11.0f},
        {P::AlignRight, 21.0f, 0.0f},
        {P::AlignLeft, 9.0f, 0.0f},
        {7, 9.0f, 0.0f},
    };
    P::boxWidth = 20;
    for (const Case& c : cases)
    {
        P::alignment = c.alignment;
        rt::Ref<P::VertexList> verts = P::VertexList::Make();
        verts->Add(Vector3(-3.0f, 1.0f, 0.0f)); // before `first`: never moved
        verts->Add(Vector3(0.0f, 0.0f, 0.0f));
        verts->Add(Vector3(c.lineWidth, -16.0f, 0.0f));
        P::AlignLine(verts.get(), 1, c.lineWidth);
        SCOPED_TRACE(::testing::Message() << "alignment " << c.alignment << ", width " << c.lineWidth);
        EXPECT_EQ(verts->GetAt(0).x, -3.0f);
        EXPECT_EQ(verts->GetAt(1).x, c.shift);
        EXPECT_EQ(verts->GetAt(2).x, c.lineWidth + c.shift);
        EXPECT_EQ(verts->GetAt(2).y, -16.0f);
    }
}

TEST_F(TextLayout, JustificationSpreadsQuadsToTheBoxEdgesOnlyForFullLines)
{
    // Three quads of width 10 side by side: (x0, x0, x1, x1).
    const auto quads = [] {
        rt::Ref<P::VertexList> verts = P::VertexList::Make();
        for (int q = 0; q < 3; ++q)
            for (float x : {10.0f * q, 10.0f * q, 10.0f * q + 10.0f, 10.0f * q + 10.0f})
                verts->Add(Vector3(x, 0.0f, 0.0f));
        return verts;
    };
    P::alignment = P::AlignJustified;
    struct Case
    {
        int32_t boxWidth;
        float expected[3][2];
    } cases[] = {
        {40, {{0.0f, 10.0f}, {15.0f, 25.0f}, {30.0f, 40.0f}}}, // 75 % full: spread to the right edge
        {50, {{0.0f, 10.0f}, {10.0f, 20.0f}, {20.0f, 30.0f}}}, // 60 % full: untouched
        {31, {{0.0f, 10.0f}, {10.0f, 20.0f}, {20.0f, 30.0f}}}, // less than a pixel on each side
    };
    for (const Case& c : cases)
    {
        P::boxWidth = c.boxWidth;
        rt::Ref<P::VertexList> verts = quads();
        P::AlignLine(verts.get(), 0, 30.0f);
        for (int q = 0; q < 3; ++q)
        {
            SCOPED_TRACE(::testing::Message() << "box " << c.boxWidth << ", quad " << q);
            EXPECT_EQ(verts->GetAt(4 * q).x, c.expected[q][0]);
            EXPECT_EQ(verts->GetAt(4 * q + 1).x, c.expected[q][0]);
            EXPECT_EQ(verts->GetAt(4 * q + 2).x, c.expected[q][1]);
            EXPECT_EQ(verts->GetAt(4 * q + 3).x, c.expected[q][1]);
        }
    }
}
} // namespace
} // namespace toolkit_test
