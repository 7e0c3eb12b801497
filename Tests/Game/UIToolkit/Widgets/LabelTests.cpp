// Labels: the shrink loop and self-sizing, size limits, pixel snapping, effect copies, pivot
// placement, bitmap-font printing, link, word and caret queries, glyph re-requests when an
// engine font's texture is rebuilt, and how a new text reaches the label's draw call.
#include "Tests/Game/UIToolkit/LabelTestSupport.h"

#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"

#include <string>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color32;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

class Labels : public LabelWorld
{
};
} // namespace

// Checks, whenever it rejoins its panel to be rebuilt while a font is watched, that the glyphs of
// both watched labels are in that font's texture.
class ProbeLabel : public UILabel
{
    OLX_CLASS(ProbeLabel, UILabel)
public:
    static inline UILabel* labels[2] = {};
    static inline OlvexEngine::Font* watchedFont = nullptr;
    static inline int32_t marks = 0;
    static inline int32_t missing = 0;

    void InvalidateTree(bool includeChildren) override
    {
        if (watchedFont != nullptr)
        {
            ++marks;
            for (UILabel* label : labels)
            {
                rt::String* text = label->GetText().get();
                OlvexEngine::CharacterInfo info{};
                for (int32_t i = 0; i < text->Length(); ++i)
                    if (!watchedFont->GetCharacterInfo(text->Chars()[i], info, label->printedFontSize, 0))
                        ++missing;
            }
        }
        UILabel::InvalidateTree(includeChildren);
    }
};
} // namespace toolkit_test

OLX_REGISTER_NAMED(toolkit_test::ProbeLabel, "ProbeLabel", "Tests", "Assembly - Game.dll")
{
}

namespace toolkit_test
{
namespace
{

TEST_F(Labels, ShrinkContentStepsDownByTwoUntilTheTextFits)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        int32_t width;
        int32_t fontSize;
        int32_t crisp;
        int32_t printedSize;
        float scale;
    };
    // Grid glyphs are 10 wide at scale 1; a word never breaks inside a line.
    const Case cases[] = {
        {"never fits: ends at 2", u"abcdefghij", 5, 16, UILabel::NotOnMobile, 16, 2.0f / 16.0f},
        {"fits from 4 (5 is never tried)", u"abcd", 13, 16, UILabel::NotOnMobile, 16, 4.0f / 16.0f},
        {"odd start reaches 5", u"abcd", 13, 15, UILabel::NotOnMobile, 15, 5.0f / 15.0f},
        {"fits at once", u"abcd", 40, 16, UILabel::NotOnMobile, 16, 1.0f},
        {"crisp changes the printed size instead", u"abcdefghij", 5, 16, UILabel::Always, 2, 1.0f},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UILabel> label = MakeLabel({GridFont(), u"", c.width, 100, c.fontSize});
        label->crispWhenShrunk = c.crisp;
        label->SetText(T(c.text));
        EXPECT_EQ(label->printedFontSize, c.printedSize) << c.name;
        EXPECT_FLOAT_EQ(label->printScale, c.scale) << c.name;
        EXPECT_FALSE(label->needsProcessing) << c.name;
    }
}

TEST_F(Labels, FontSizeIsClampedAndZeroPrintsNothing)
{
    const struct
    {
        int32_t given;
        int32_t stored;
    } cases[] = {{300, 256}, {256, 256}, {40, 40}, {-5, 0}};
    for (const auto& c : cases)
    {
        rt::Ref<UILabel> label = MakeLabel({GridFont(), u"abc"});
        label->get_transform()->set_localScale(Vector3(3.0f, 3.0f, 1.0f));
        label->SetFontSize(c.given);
        EXPECT_EQ(label->GetFontSize(), c.stored) << c.given;
        if (c.stored == 0)
        {
            EXPECT_EQ(label->GetPrintedText()->Length(), 0);
            EXPECT_EQ(label->get_transform()->get_localScale(), Vector3(1.0f, 1.0f, 1.0f));
        }
        else
        {
            EXPECT_EQ(label->GetPrintedText()->Length(), 3) << c.given;
        }
    }
}

TEST_F(Labels, SelfSizingLabelsTakeTheMeasuredSizeMadeEven)
{
    struct Case
    {
        int32_t overflow;
        int32_t width, height;
    };
    // "abc" at 17 with half a pixel between letters measures 31 x 17.
    const Case cases[] = {
        {UILabel::ResizeToText, 32, 18},
        {UILabel::ResizeHeightToText, 100, 18},
        {UILabel::ShrinkContent, 100, 100},
        {UILabel::ClipContent, 100, 100},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UILabel> label = MakeLabel({GridFont(), u"", 100, 100, 17, UIWidgetBase::TopLeft, c.overflow});
        label->SetUseFloatSpacing(true);
        label->SetFloatSpacingX(0.5f);
        label->SetText(T(u"abc"));
        EXPECT_EQ(label->GetMeasuredSize(), Vector2(31.0f, 17.0f)) << c.overflow;
        EXPECT_EQ(label->GetWidth(), c.width) << c.overflow;
        EXPECT_EQ(label->GetHeight(), c.height) << c.overflow;
    }
}

// A crisp label prints at its root's pixel density, and lays out again at the next fill once the
// root's density changes; a label that is not crisp keeps density 1.
TEST_F(Labels, CrispLabelsPrintAtTheirRootsPixelDensity)
{
    GO rootObject = MakeObject("root");
    rt::Ref<UIRootScaler> root = AddScript<UIRootScaler>(rootObject);
    root->scaleMode = UIRootScaler::DesignSize;
    root->designWidth = 1280;
    root->designHeight = 720;
    Screen().width = 640;
    Screen().height = 360; // two UI units to a pixel
    ASSERT_FLOAT_EQ(root->GetPixelSizeAdjustment(), 2.0f);
    struct Case
    {
        int32_t crisp;
        float density, densityAfter;
    };
    const Case cases[] = {{UILabel::Always, 2.0f, 1.0f}, {UILabel::NotOnMobile, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        Screen().height = 360;
        rt::Ref<UILabel> label = MakeLabel({GridFont(), u"", 100, 100, 16, UIWidgetBase::TopLeft,
                                            UILabel::ShrinkContent, rootObject});
        label->crispWhenShrunk = c.crisp;
        label->SetText(T(c.crisp == UILabel::Always ? u"crisp" : u"plain"));
        EXPECT_FLOAT_EQ(label->pixelDensity, c.density) << c.crisp;
        Screen().height = 720;
        Buffers b;
        b.Fill(label.get());
        EXPECT_FLOAT_EQ(label->pixelDensity, c.densityAfter) << c.crisp;
        EXPECT_GT(b.Count(), 0) << c.crisp;
    }
}

// A label that sizes itself to its text keeps a fitted box over the new text: a tap on the end of
// a longer name still lands on it.
TEST_F(Labels, ANewTextRefitsTheBoxOfASelfSizingLabel)
{
    RegisterPhysicsInternalCalls(); // boxes keep their centres
    rt::Ref<UILabel> label = MakeLabel({GridFont(), u"", 100, 100, 17, UIWidgetBase::TopLeft, UILabel::ResizeToText});
    label->SetUseFloatSpacing(true);
    label->SetFloatSpacingX(0.5f);
    label->SetText(T(u"abc"));
    rt::Ref<OlvexEngine::BoxCollider> box = label->get_gameObject()->AddComponent<OlvexEngine::BoxCollider>();
    label->fitColliderToRect = true;
    label->FitBoxCollider();
    ASSERT_EQ(box->get_center(), Vector3(16, -9, 0)) << "32 x 18 from the top left";
    label->SetText(T(u"abcabc"));
    ASSERT_GT(label->GetWidth(), 32);
    EXPECT_EQ(box->get_center(), Vector3(float(label->GetWidth()) * 0.5f, -9, 0));
}

TEST_F(Labels, ASelfSizingLabelHeldByItsAnchorsShrinksInstead)
{
    struct Case
    {
        int32_t overflow;
        bool verticalOnly;
        int32_t after;
    };
    const Case cases[] = {
        {UILabel::ResizeToText, false, UILabel::ShrinkContent},
        {UILabel::ResizeHeightToText, true, UILabel::ShrinkContent},
        {UILabel::ResizeToText, true, UILabel::ResizeToText}, // still free sideways
        {UILabel::ClipContent, false, UILabel::ClipContent},
    };
    for (const Case& c : cases)
    {
        GO frame = MakeObject("frame");
        LabelSetup setup{GridFont(), u"abc", 100, 100, 16, UIWidgetBase::TopLeft, c.overflow};
        setup.parent = frame;
        rt::Ref<UILabel> label = MakeLabel(setup);
        rt::Ref<OlvexEngine::Transform> target = frame->get_transform();
        label->anchorBottom->targetTransform = target;
        label->anchorTop->targetTransform = target;
        if (!c.verticalOnly)
        {
            label->anchorLeft->targetTransform = target;
            label->anchorRight->targetTransform = target;
        }
        label->ApplyAnchors();
        EXPECT_EQ(label->overflowMethod, c.after) << c.overflow << (c.verticalOnly ? " top and bottom" : " all sides");
    }
}

TEST_F(Labels, SnappingOnlyGrowsALabelToItsFullSizeText)
{
    // Ten letters and six spaces, one pixel apart, measure 151 x 41 at size 41.
    rt::Ref<UILabel> label = MakeLabel({GridFont(), u"", 200, 30, 41});
    label->SetUseFloatSpacing(true);
    label->SetFloatSpacingX(1.0f);
    label->SetText(T(u"a b c d e f ghij"));
    label->get_transform()->set_localPosition(Vector3(10.4f, 3.6f, 0.0f));
    label->SnapToPixels();
    EXPECT_EQ(label->GetWidth(), 200);
    EXPECT_EQ(label->GetHeight(), 42);
    EXPECT_EQ(label->get_transform()->get_localPosition(), Vector3(10.0f, 4.0f, 0.0f));
    EXPECT_EQ(label->overflowMethod, UILabel::ShrinkContent);

    rt::Ref<UILabel> fitted = MakeLabel({GridFont(), u"", 200, 30, 41, UIWidgetBase::TopLeft, UILabel::ResizeToText});
    fitted->SetUseFloatSpacing(true);
    fitted->SetFloatSpacingX(1.0f);
    fitted->SetText(T(u"a b c d e f ghij"));
    fitted->SnapToPixels();
    EXPECT_EQ(fitted->GetWidth(), 152);
    EXPECT_EQ(fitted->GetHeight(), 42);
}

TEST_F(Labels, EffectsCopyTheTextAndDrawItLast)
{
    const float dx = 2.0f, dy = 3.0f;
    const Vector2 offsets[] = {{dx, -dy}, {-dx, dy}, {dx, dy}, {-dx, -dy}, {-dx, 0}, {dx, 0}, {0, dy}, {0, -dy}};
    const struct
    {
        int32_t effect;
        int32_t copies;
    } cases[] = {{UILabel::EffectNone, 0}, {UILabel::Shadow, 1}, {UILabel::Outline, 4}, {UILabel::OutlineEight, 8}};

    rt::Ref<UILabel> label = MakeLabel({GridFont(), u"abc"});
    Buffers plain;
    plain.Fill(label.get());
    const int32_t n = plain.Count();
    ASSERT_EQ(n, 12);
    label->SetEffectDistance(Vector2(dx, dy));
    label->SetEffectColor(OlvexEngine::Color(1.0f, 0.0f, 0.0f, 0.5f));
    static int32_t s_Handled;
    label->SetOnGeometryFilled(rt::Ref<UIWidgetBase::PostFillCallback>(
        rt::MakeDelegate<void(rt::Ref<UIWidgetBase>, int32_t, rt::Ref<FastList<Vector3>>, rt::Ref<FastList<Vector2>>,
                              rt::Ref<FastList<Color32>>)>(
            [](rt::Ref<UIWidgetBase>, int32_t start, rt::Ref<FastList<Vector3>>, rt::Ref<FastList<Vector2>>,
               rt::Ref<FastList<Color32>>) { s_Handled = start; })));
    for (const auto& c : cases)
    {
        label->SetEffect(c.effect);
        Buffers b;
        s_Handled = -1;
        b.Fill(label.get());
        ASSERT_EQ(b.Count(), n * (c.copies + 1)) << c.effect;
        // The callback gets the range the last pass worked on: the last copy, or the text itself.
        EXPECT_EQ(s_Handled, c.copies == 0 ? 0 : n * (c.copies - 1)) << c.effect;
        for (int32_t k = 0; k <= c.copies; ++k)
        {
            const Vector2 off = k < c.copies ? offsets[k] : Vector2(0, 0);
            const Color32 colour = k < c.copies ? Color32::op_Implicit(OlvexEngine::Color(1.0f, 0.0f, 0.0f, 0.5f))
                                                : plain.cols->GetAt(0);
            for (int32_t i = 0; i < n; ++i)
            {
                const Vector3 expected = plain.verts->GetAt(i) + Vector3(off.x, off.y, 0.0f);
                EXPECT_EQ(b.verts->GetAt(k * n + i), expected) << c.effect << " copy " << k << " vertex " << i;
                EXPECT_EQ(b.uvs->GetAt(k * n + i), plain.uvs->GetAt(i)) << c.effect << " copy " << k;
                EXPECT_TRUE(Same(b.cols->GetAt(k * n + i), colour)) << c.effect << " copy " << k;
            }
        }
    }
}

// A label whose alpha alone moved recolours the vertices of its last fill instead of printing
// again, only where every glyph took the one text colour; what it leaves is what a full fill at
// the new alpha writes, effect copies included.
TEST_F(Labels, AnAlphaThatMovesRecoloursTheLastFillAsAFullFillWould)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        int32_t effect;
        bool markup;
        bool gradient;
        float newAlpha;
        bool recolours;
    };
    const Case cases[] = {
        {"plain", u"abc", UILabel::EffectNone, true, false, 0.6f, true},
        {"shadow", u"abc", UILabel::Shadow, true, false, 0.35f, true},
        {"outline", u"ab c", UILabel::Outline, true, false, 0.8f, true},
        {"outline of eight, opaque again", u"abc", UILabel::OutlineEight, true, false, 1.0f, true},
        {"brackets printed as text", u"[ff0000]a", UILabel::Shadow, false, false, 0.6f, true},
        {"a colour tag", u"[ff0000]a[-]bc", UILabel::Shadow, true, false, 0.6f, false},
        {"a gradient", u"abc", UILabel::EffectNone, true, true, 0.6f, false},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UILabel> label = MakeLabel({GridFont(), c.text});
        label->SetEffect(c.effect);
        label->SetEffectDistance(Vector2(1.0f, 2.0f));
        label->SetEffectColor(OlvexEngine::Color(0.0f, 0.0f, 1.0f, 0.7f));
        label->SetMarkupEnabled(c.markup);
        label->SetUseGradient(c.gradient);
        label->SetColor(OlvexEngine::Color(0.5f, 1.0f, 0.25f, 0.9f));
        label->effectiveAlpha = 0.9f;
        UIMeshBuffer* g = label->geometry.get();
        g->Clear();
        label->FillGeometry(g->vertices.get(), g->uvs.get(), g->colors.get());
        ASSERT_GT(g->vertices->Count(), 0) << c.name;
        label->effectiveAlpha = c.newAlpha;
        EXPECT_EQ(label->RefillColours(), c.recolours) << c.name;
        if (!c.recolours)
            continue;
        Buffers full;
        full.Fill(label.get());
        ASSERT_EQ(g->vertices->Count(), full.Count()) << c.name;
        for (int32_t i = 0; i < full.Count(); ++i)
        {
            EXPECT_EQ(g->vertices->GetAt(i), full.verts->GetAt(i)) << c.name << " vertex " << i;
            EXPECT_EQ(g->uvs->GetAt(i), full.uvs->GetAt(i)) << c.name << " vertex " << i;
            EXPECT_TRUE(Same(g->colors->GetAt(i), full.cols->GetAt(i))) << c.name << " vertex " << i;
        }
    }

    // A new layout, a new colour or the font's texture rebuilt since the fill (also while the
    // label was switched off, when it hears of no rebuild): printed again.
    rt::Ref<UILabel> label = MakeLabel({GridFont(), u"abc"});
    UIMeshBuffer* g = label->geometry.get();
    const auto fill = [&] {
        g->Clear();
        label->FillGeometry(g->vertices.get(), g->uvs.get(), g->colors.get());
    };
    fill();
    label->SetText(T(u"abd"));
    label->GetPrintedText();
    EXPECT_FALSE(label->RefillColours()) << "a new text, laid out";
    fill();
    label->SetColor(OlvexEngine::Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(label->RefillColours()) << "a new colour";
    fill();
    EXPECT_TRUE(label->RefillColours()) << "nothing changed";
    label->get_gameObject()->SetActive(false);
    UILabel::OnFontTextureRebuilt(label->GetEngineFont());
    label->get_gameObject()->SetActive(true);
    EXPECT_FALSE(label->RefillColours()) << "the font's texture rebuilt while the label was off";
}

TEST_F(Labels, ThePrintedBlockMovesToThePivotByItsMeasuredHeight)
{
    struct Case
    {
        int32_t pivot;
        int32_t width;
        Vector2 moved;
    };
    // Measured height 40 (size 40); the widget is 60 high, which plays no part vertically.
    const Case cases[] = {
        {UIWidgetBase::TopLeft, 101, {0, 0}},
        {UIWidgetBase::BottomLeft, 101, {0, 40}},
        {UIWidgetBase::MiddleCenter, 101, {-50, 20}}, // -50.5 rounds to even
        {UIWidgetBase::MiddleCenter, 103, {-52, 20}}, // -51.5 rounds to even
        {UIWidgetBase::BottomRight, 100, {-100, 40}},
    };
    Buffers reference;
    reference.Fill(MakeLabel({GridFont(), u"ab", 101, 60, 40}).get());
    for (const Case& c : cases)
    {
        rt::Ref<UILabel> label = MakeLabel({GridFont(), u"ab", c.width, 60, 40, c.pivot});
        ASSERT_EQ(label->GetMeasuredSize().y, 40.0f);
        Buffers b;
        b.Fill(label.get());
        ASSERT_EQ(b.Count(), reference.Count());
        for (int32_t i = 0; i < b.Count(); ++i)
            EXPECT_EQ(b.verts->GetAt(i), reference.verts->GetAt(i) + Vector3(c.moved.x, c.moved.y, 0.0f))
                << c.pivot << "/" << c.width << " vertex " << i;
    }
}

TEST_F(Labels, LabelsFilledOneAfterAnotherAppendTheirOwnQuadsAfterWhatTheListsHold)
{
    struct Case
    {
        const char16_t* text;
        int32_t pivot;
        int32_t effect;
    };
    // Longest text first, so a later label that also drew an earlier one's glyphs has too many.
    const Case cases[] = {
        {u"abcde", UIWidgetBase::MiddleCenter, UILabel::EffectNone},
        {u"ab", UIWidgetBase::BottomRight, UILabel::Shadow},
        {u"abc", UIWidgetBase::TopLeft, UILabel::Outline},
        {u"a", UIWidgetBase::BottomLeft, UILabel::EffectNone},
    };
    const Vector3 kept(-7.0f, 9.0f, 1.0f);
    Buffers shared;
    shared.verts->Add(kept);
    shared.uvs->Add(Vector2(0.25f, 0.75f));
    shared.cols->Add(Color32(1, 2, 3, 4));
    for (const Case& c : cases)
    {
        rt::Ref<UILabel> label = MakeLabel({GridFont(), c.text, 101, 60, 40, c.pivot});
        label->SetEffect(c.effect);
        Buffers alone;
        alone.Fill(label.get());
        ASSERT_GT(alone.Count(), 0) << rt::StringToUtf8(T(c.text).get());
        const int32_t start = shared.Count();
        shared.Fill(label.get());
        ASSERT_EQ(shared.Count() - start, alone.Count()) << rt::StringToUtf8(T(c.text).get());
        ASSERT_EQ(shared.uvs->Count(), shared.Count());
        ASSERT_EQ(shared.cols->Count(), shared.Count());
        for (int32_t i = 0; i < alone.Count(); ++i)
        {
            EXPECT_EQ(shared.verts->GetAt(start + i), alone.verts->GetAt(i)) << c.pivot << " vertex " << i;
            EXPECT_EQ(shared.uvs->GetAt(start + i), alone.uvs->GetAt(i)) << c.pivot << " vertex " << i;
            EXPECT_TRUE(Same(shared.cols->GetAt(start + i), alone.cols->GetAt(i))) << c.pivot << " vertex " << i;
        }
    }
    EXPECT_EQ(shared.verts->GetAt(0), kept);
    EXPECT_EQ(shared.uvs->GetAt(0), Vector2(0.25f, 0.75f));
    EXPECT_TRUE(Same(shared.cols->GetAt(0), Color32(1, 2, 3, 4)));
}

TEST_F(Labels, TextColourTakesTheAlphaThroughTheParentsAndFollowsTheColourSpace)
{
    rt::Ref<UILabel> label = MakeLabel({GridFont(), u"a"});
    label->SetColor(OlvexEngine::Color(0.5f, 1.0f, 0.0f, 1.0f));
    label->effectiveAlpha = 0.5f;
    const struct
    {
        int32_t space;
        Color32 expected;
    } cases[] = {
        {0, Color32::op_Implicit(OlvexEngine::Color(0.5f, 1.0f, 0.0f, 0.5f))},
        {1, Color32::op_Implicit(OlvexEngine::Color(OlvexEngine::Mathf::GammaToLinearSpace(0.5f), 1.0f, 0.0f, 0.5f))},
    };
    for (const auto& c : cases)
    {
        SetColorSpace(c.space);
        Buffers b;
        b.Fill(label.get());
        ASSERT_EQ(b.Count(), 4);
        EXPECT_TRUE(Same(b.cols->GetAt(0), c.expected)) << c.space;
    }
    EXPECT_LT(cases[1].expected.r, 127); // the conversion darkens a middle grey
}

TEST_F(Labels, ALabelWithoutAFontDrawsAndAnswersNothing)
{
    rt::Ref<UILabel> label = MakeLabel({FontRef(), u"abc"});
    Buffers b;
    b.Fill(label.get());
    EXPECT_EQ(b.Count(), 0);
    EXPECT_FALSE(label->HasFont());
    EXPECT_EQ(label->GetDefaultFontSize(), 16);
    EXPECT_EQ(label->GetCharacterAtPosition(Vector2(5, -5), true), 0);
    EXPECT_EQ(label->CharacterAfterKey(2, UILabel::kKeyUp), 2);
    EXPECT_TRUE(label->needsProcessing); // never laid out
}

TEST_F(Labels, LinkAtCharacterFindsTheTargetUpToTheEndTag)
{
    struct Case
    {
        const char16_t* text;
        int32_t index;
        const char* expected; // null: no link
    };
    // "go [url=http://x]here[/url] now": the target at 8..15, the link text at 17..20, the end
    // tag at 21..26.
    const char16_t* linked = u"go [url=http://x]here[/url] now";
    const Case cases[] = {
        {linked, 18, "http://x"},
        {linked, 3, "http://x"},  // on the opening tag
        {linked, 21, "http://x"}, // on the end tag's first character
        {linked, 22, nullptr},    // inside the end tag
        {linked, 24, nullptr},
        {linked, 0, nullptr}, // before any link
        {linked, -1, nullptr},
        {linked, 25, nullptr}, // too close to the end to hold a link
        {u"[url=abc]open ended text", 12, "abc"},
        {u"[url=abc open ended text", 12, nullptr}, // the target never closes
    };
    for (const Case& c : cases)
    {
        rt::Ref<UILabel> label = MakeLabel({GridFont(), c.text, 1000});
        EXPECT_EQ(U(label->LinkAtCharacter(c.index)), c.expected ? c.expected : "<null>")
            << rt::StringToUtf8(T(c.text).get()) << " @" << c.index;
    }
}

TEST_F(Labels, WordAtCharacterStopsAtSpacesAndPunctuation)
{
    struct Case
    {
        const char16_t* text;
        int32_t index;
        const char* expected;
    };
    const Case cases[] = {
        {u"hello brave, new world", 1, "hello"},
        {u"hello brave, new world", 8, "brave"},
        {u"hello brave, new world", 11, "brave"}, // on the comma
        {u"hello brave, new world", 5, nullptr},  // on a space
        {u"hello brave, new world", 21, "world"},
        {u"hello brave, new world", 22, nullptr},
        {u"[b]bold[/b] x", 4, "bold"}, // markup stripped
        {u"line\nnext", 6, "next"},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UILabel> label = MakeLabel({GridFont(), c.text, 1000});
        EXPECT_EQ(U(label->WordAtCharacter(c.index)), c.expected ? c.expected : "<null>") << c.index;
    }
}

TEST_F(Labels, CaretKeysMoveBetweenLines)
{
    // Three lines of 50: "aaaa" 0..3, "bbbb" 5..8, "cccc" 10..13; letters 10 wide.
    rt::Ref<UILabel> label = MakeLabel({GridFont(), u"aaaa bbbb cccc", 50, 100});
    ASSERT_EQ(label->GetPrintedText()->Length(), 14);
    struct Case
    {
        int32_t current;
        int32_t key;
        int32_t expected;
    };
    const Case cases[] = {
        {2, UILabel::kKeyUp, 0},    // first line: to the start
        {2, UILabel::kKeyDown, 7},  // same column one line down
        {7, UILabel::kKeyUp, 2},
        {12, UILabel::kKeyDown, 14}, // last line: to the end
        {7, UILabel::kKeyHome, 5},
        {7, UILabel::kKeyEnd, 9},
        {7, 'x', 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(label->CharacterAfterKey(c.current, c.key), c.expected) << c.current << " key " << c.key;
    EXPECT_EQ(UITextLayout::engineFont.get(), nullptr); // the printer lets go of the font
}

TEST_F(Labels, CharacterAtPositionHitsGlyphBoxes)
{
    rt::Ref<UILabel> label = MakeLabel({GridFont(), u"abc"});
    const struct
    {
        Vector2 at;
        bool precise;
        int32_t expected;
    } cases[] = {{{15, -5}, true, 1}, {{25, -5}, true, 2}, {{500, -5}, true, 0}, {{29, -8}, false, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(label->GetCharacterAtPosition(c.at, c.precise), c.expected) << c.at.x;
    EXPECT_EQ(MakeLabel({GridFont(), u""})->GetCharacterAtPosition(Vector2(0, -5), true), 0);
}

// The older size and lookup accessors answer as what replaced them: the size setters go through
// the widget's own (its minimum holds), and the lookups take the nearest character, not an exact
// hit, in local or in world space.
TEST_F(Labels, DeprecatedAccessorsForwardToTheirReplacements)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    rt::Ref<UILabel> label = MakeLabel({GridFont(), u"abc"});
    label->SetLineWidth(60);
    label->SetLineHeight(30);
    EXPECT_EQ(label->GetWidth(), 60);
    EXPECT_EQ(label->GetHeight(), 30);
    EXPECT_EQ(label->GetLineWidth(), 60);
    EXPECT_EQ(label->GetLineHeight(), 30);
    label->SetLineWidth(-5);
    EXPECT_EQ(label->GetLineWidth(), label->GetMinWidth()) << "the widget's minimum holds";
    label->SetLineWidth(60);
    label->get_transform()->set_localPosition(Vector3(100, 50, 0));
    const Vector2 pastTheEnd(500, -5);
    ASSERT_NE(label->GetCharacterAtPosition(pastTheEnd, true), label->GetCharacterAtPosition(pastTheEnd, false));
    EXPECT_EQ(label->GetCharacterIndex(pastTheEnd), label->GetCharacterAtPosition(pastTheEnd, false));
    EXPECT_EQ(label->GetCharacterIndex(Vector3(600, 45, 0)), label->GetCharacterAtPosition(pastTheEnd, false))
        << "a world point";
#pragma GCC diagnostic pop
}

TEST_F(Labels, BitmapFontGlyphsAreScaledKernedAndMappedIntoTheTexture)
{
    rt::Ref<UIFont> font = AddScript<UIFont>(MakeObject("bitmap"));
    BitmapFontData* data = font->GetGlyphData();
    data->charSize = 16;
    data->textureWidth = 64;
    data->textureHeight = 32;
    BitmapGlyph* a = data->FindGlyph('a', true);
    a->x = 8, a->y = 4, a->width = 6, a->height = 10, a->offsetX = 1, a->offsetY = 2, a->advance = 7;
    BitmapGlyph* b = data->FindGlyph('b', true);
    b->x = 20, b->y = 4, b->width = 6, b->height = 10, b->advance = 8;
    b->SetKerning('a', -3);

    rt::Ref<UILabel> label = MakeLabel({FontRef(), u"ab", 200, 100, 32});
    label->SetBitmapFont(font);
    Buffers buf;
    buf.Fill(label.get());
    ASSERT_EQ(buf.Count(), 8);
    // Size 32 over the font's 16 doubles every metric; b moves left by its kerning after a.
    const Vector3 verts[] = {{2, -24, 0}, {2, -4, 0}, {14, -4, 0}, {14, -24, 0},
                             {8, -20, 0}, {8, 0, 0},  {20, 0, 0},  {20, -20, 0}};
    const Vector2 uvs[] = {{0.125f, 0.5625f}, {0.125f, 0.875f}, {0.21875f, 0.875f}, {0.21875f, 0.5625f}};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(buf.verts->GetAt(i), verts[i]) << i;
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(buf.uvs->GetAt(i), uvs[i]) << i;
    EXPECT_EQ(label->GetMeasuredSize(), Vector2(24.0f, 32.0f)); // b after a: (8 - 3) x 2
    EXPECT_EQ(UITextLayout::bitmapFont.get(), nullptr);
}

TEST_F(Labels, SymbolsPrintAsAtlasSpritesInTheTextFlow)
{
    rt::Ref<UIFont> font = AddScript<UIFont>(MakeObject("bitmap"));
    BitmapFontData* data = font->GetGlyphData();
    data->charSize = 16;
    data->textureWidth = 64;
    data->textureHeight = 64;
    BitmapGlyph* a = data->FindGlyph('a', true);
    a->width = 6, a->height = 10, a->advance = 7;
    font->SetAtlas(MakeSheetAtlas("sheet", 64, 64, {{"smile", 16, 8, 8, 8, 0, 0, 0, 0, 1, 0, 1, 2}}));
    font->AddSymbol(T(u":)").get(), T(u"smile"));

    rt::Ref<UILabel> label = MakeLabel({FontRef(), u"a:)a", 200, 100, 16});
    label->SetBitmapFont(font);
    label->SetColor(OlvexEngine::Color(1.0f, 0.0f, 0.0f, 1.0f));
    struct Case
    {
        int32_t mode;
        int32_t quads;
        float width;
        Color32 symbolColour;
    };
    // The sprite sits at its left and top padding (1, 2) and advances by padding + width + padding.
    const Case cases[] = {
        {0, 2, 14.0f, {}}, // symbols off: ':' and ')' have no glyphs
        {1, 3, 24.0f, Color32(255, 255, 255, 255)},
        {2, 3, 24.0f, Color32(255, 0, 0, 255)},
    };
    for (const Case& c : cases)
    {
        label->SetSymbolMode(c.mode);
        Buffers b;
        b.Fill(label.get());
        ASSERT_EQ(b.Count(), 4 * c.quads) << c.mode;
        EXPECT_EQ(label->GetMeasuredSize().x, c.width) << c.mode;
        if (c.quads == 2)
            continue;
        const Vector3 sprite[] = {{8, -10, 0}, {8, -2, 0}, {16, -2, 0}, {16, -10, 0}};
        const Vector2 uv[] = {{0.25f, 0.75f}, {0.25f, 0.875f}, {0.375f, 0.875f}, {0.375f, 0.75f}};
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(b.verts->GetAt(4 + i), sprite[i]) << i;
            EXPECT_EQ(b.uvs->GetAt(4 + i), uv[i]) << i;
            EXPECT_TRUE(Same(b.cols->GetAt(4 + i), c.symbolColour)) << c.mode;
        }
        EXPECT_EQ(b.verts->GetAt(8).x, 17.0f); // the second letter follows the sprite's advance
    }
}

TEST_F(Labels, ANewTextReachesTheDrawCallThroughThePassWhilePlayingAndAtOnceWhileEditing)
{
    struct Case
    {
        const char* name;
        bool playing;
        const char16_t* text;
        bool dirtiesAtOnce;
        bool patched; // written over its own vertices; otherwise the draw call is refilled
    };
    const Case cases[] = {
        {"playing, more glyphs", true, u"Banker", false, false},
        {"playing, as many glyphs", true, u"Bank", false, true},
        {"editing, more glyphs", false, u"Banker", true, false},
        {"editing, as many glyphs", false, u"Bank", true, false},
    };
    for (const Case& c : cases)
    {
        GO root = MakeObject("panel");
        rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
        LabelSetup setup{WenQuanYiFont(), u"Pass", 200, 40, 24};
        setup.parent = root;
        rt::Ref<UILabel> label = MakeLabel(setup);
        Frame();
        ASSERT_EQ(panel->drawCallList->count, 1) << c.name;
        UIDrawCall* dc = (*panel->drawCallList->buffer)[0].get();
        ASSERT_EQ(label->drawCall.get(), dc) << c.name;
        label->isPlaying = c.playing;
        dc->dirty = false;
        label->changed = false;
        const int64_t stamp = dc->fillStamp;

        label->SetText(T(c.text));
        EXPECT_TRUE(label->changed) << c.name;
        EXPECT_EQ(dc->dirty, c.dirtiesAtOnce) << c.name;
        EXPECT_EQ(label->GetPrintedText()->Length(), int32_t(std::char_traits<char16_t>::length(c.text))) << c.name;
        Frame();
        EXPECT_FALSE(label->changed) << c.name;
        EXPECT_EQ(dc->fillStamp == stamp, c.patched) << c.name;
        EXPECT_EQ(label->drawVertexCount, 4 * label->GetPrintedText()->Length()) << c.name;
        root->SetActive(false); // out of the later cases' frames
    }
}

TEST_F(Labels, EveryLabelOfARebuiltFontRequestsItsGlyphsBeforeAnyRebuilds)
{
    // A font of its own, so no other test's glyphs are in its texture.
    FontRef font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(T(u"WenQuanYi Micro Hei"), 40);
    GO root = MakeObject("panel");
    AddScript<UIPanel>(root);
    LabelSetup setup{font, u"\u4F60\u597D", 200, 100, 40};
    setup.parent = root;
    rt::Ref<ProbeLabel> first = MakeLabelOf<ProbeLabel>(setup);
    setup.text = u"\u8C22\u8C22";
    rt::Ref<ProbeLabel> second = MakeLabelOf<ProbeLabel>(setup);
    Frame(); // their glyphs were used in an earlier frame: a rebuild drops them
    ProbeLabel::labels[0] = first.get();
    ProbeLabel::labels[1] = second.get();
    ProbeLabel::watchedFont = font.get();
    ProbeLabel::marks = 0;
    ProbeLabel::missing = 0;

    std::u16string filler;
    for (int i = 0; i < 600; ++i)
        filler.push_back(char16_t(0x4E00 + 100 + i));
    font->RequestCharactersInTexture(rt::NewString(filler), 40, 0);
    ProbeLabel::watchedFont = nullptr;

    EXPECT_GE(ProbeLabel::marks, 2);
    EXPECT_EQ(ProbeLabel::missing, 0);
}

// A rebuilt font refills every live label through its panel, but builds no UI root for a label
// whose tree has no panel any more (a view taken off its root to be destroyed at the frame's end).
TEST_F(Labels, ARebuiltFontBuildsNoRootForALabelTakenOffItsPanel)
{
    UIRootScaler::rootList = nullptr;
    FontRef font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(T(u"WenQuanYi Micro Hei"), 40);
    GO screen = MakePanelObject("screen");
    GO view = MakeChild("view", screen);
    LabelSetup setup{font, u"\u4F60\u597D", 200, 100, 40};
    setup.parent = view;
    rt::Ref<UILabel> kept = MakeLabel(setup);
    rt::Ref<UILabel> leaving = MakeLabel(setup);
    Frame();
    leaving->get_transform()->set_parent(nullptr);
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(leaving->panel.get())) << "a widget keeps its panel until told its parent changed";
    UILabel::OnFontTextureRebuilt(font);
    EXPECT_EQ(UIRootScaler::GetRootList()->count, 0);
    EXPECT_EQ(leaving->get_transform()->get_parent().get(), nullptr) << "left where it was";
    EXPECT_FALSE(OlvexEngine::Object::op_Implicit(leaving->panel.get()));
    EXPECT_EQ(kept->panel.get(), screen->GetComponent<UIPanel>().get()) << "the label under a panel joins it again";
}
} // namespace
} // namespace toolkit_test
