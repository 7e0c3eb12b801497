// The kit's font asset: replacement rules and chains that loop back, members forwarded down the
// chain, the labels rebuilt when a related font changes, and symbol editing.
#include "Tests/Game/UIToolkit/LabelTestSupport.h"

namespace toolkit_test
{
namespace
{
class FontAssets : public LabelWorld
{
protected:
    rt::Ref<UIFont> Kit(const char* name) { return AddScript<UIFont>(MakeObject(name)); }
};

TEST_F(FontAssets, ReplacementNeverPointsAtItselfOrFormsATwoFontCycle)
{
    rt::Ref<UIFont> a = Kit("a");
    rt::Ref<UIFont> b = Kit("b");
    ASSERT_NE(a->glyphData.get(), nullptr);

    a->SetReplacement(b);
    a->SetReplacement(a); // counts as none
    EXPECT_EQ(a->GetReplacement().get(), nullptr);

    b->SetReplacement(a);
    a->SetReplacement(b); // b's link back to a goes first
    EXPECT_EQ(a->GetReplacement().get(), b.get());
    EXPECT_EQ(b->GetReplacement().get(), nullptr);
    // A font that forwards drops its own data.
    EXPECT_EQ(a->glyphData.get(), nullptr);
}

TEST_F(FontAssets, AChainThatLoopsBackEndsBeforeTheRepeat)
{
    rt::Ref<UIFont> a = Kit("a");
    rt::Ref<UIFont> b = Kit("b");
    rt::Ref<UIFont> c = Kit("c");
    a->SetReplacement(b);
    b->SetReplacement(c);
    c->SetReplacement(a); // a's own link is to b, so nothing is cleared: a three-font loop
    ASSERT_EQ(c->GetReplacement().get(), a.get());

    const struct
    {
        UIFont* start;
        UIFont* end;
    } cases[] = {{a.get(), c.get()}, {b.get(), a.get()}, {c.get(), b.get()}};
    for (const auto& k : cases)
    {
        EXPECT_EQ(k.start->ChainEnd(), k.end) << rt::StringToUtf8(k.start->get_name().get());
        EXPECT_TRUE(k.start->References(a.get()));
        EXPECT_TRUE(k.start->References(c.get()));
    }
    // Every forwarded member and the rebuild walk come back.
    a->SetDynamicFontStyle(2);
    EXPECT_EQ(c->dynamicFontStyleValue, 2);
    a->MarkAsChanged();
    EXPECT_EQ(a->GetDefaultSize(), 16);
    EXPECT_TRUE(UIFont::AreRelated(a.get(), c.get()));
    EXPECT_FALSE(a->References(nullptr));
}

TEST_F(FontAssets, AForwardingFontReportsAndChangesItsReplacement)
{
    rt::Ref<UIFont> target = DynamicFont(DejaVuFont());
    target->SetDefaultSize(24);
    target->AddSymbol(T(u":)").get(), T(u"smile"));
    rt::Ref<UIFont> forwarder = Kit("forwarder");
    forwarder->SetReplacement(target);

    EXPECT_EQ(forwarder->GetDefaultSize(), 24);
    EXPECT_EQ(forwarder->GetMaterial().get(), DejaVuFont()->get_material().get());
    EXPECT_EQ(forwarder->GetSymbols(), target->GetSymbols());
    EXPECT_TRUE(forwarder->HasSymbols());
    EXPECT_TRUE(forwarder->IsDynamic());
    EXPECT_FALSE(forwarder->IsUsable()); // not forwarded: it cannot print by itself
    EXPECT_TRUE(target->IsUsable());

    forwarder->SetDynamicFontStyle(1);
    EXPECT_EQ(target->dynamicFontStyleValue, 1);
    EXPECT_EQ(forwarder->dynamicFontStyleValue, 0);
}

TEST_F(FontAssets, ChangingAFontRebuildsTheLabelsOfRelatedFonts)
{
    // Two kit fonts over separate engine fonts of the same face count as related.
    rt::Ref<UIFont> dejaVu = DynamicFont(DejaVuFont());
    rt::Ref<UIFont> otherDejaVu = DynamicFont(OlvexEngine::Font::CreateDynamicFontFromSystemFont(T(u"DejaVu Sans"), 16));
    rt::Ref<UIFont> chinese = DynamicFont(WenQuanYiFont());
    rt::Ref<UIFont> forwarder = Kit("forwarder");
    forwarder->SetReplacement(dejaVu);

    struct Case
    {
        const char* name;
        UIFont* used;
        UIFont* changed;
        bool active;
        bool rebuilt;
    };
    const Case cases[] = {
        {"same font", dejaVu.get(), dejaVu.get(), true, true},
        {"same face", dejaVu.get(), otherDejaVu.get(), true, true},
        {"other face", dejaVu.get(), chinese.get(), true, false},
        {"label of a forwarding font", forwarder.get(), dejaVu.get(), true, true},
        {"inactive label", dejaVu.get(), dejaVu.get(), false, false},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UILabel> label = MakeLabel({FontRef(), u"abc"});
        label->SetBitmapFont(rt::Ref<UIFont>(c.used));
        label->GetPrintedText();
        label->get_gameObject()->SetActive(c.active);
        label->needsProcessing = false;
        c.changed->MarkAsChanged();
        EXPECT_EQ(label->needsProcessing, c.rebuilt) << c.name;
    }
}

TEST_F(FontAssets, SymbolsAreEditedBySequence)
{
    rt::Ref<UIFont> font = Kit("symbols");
    font->SetSpriteName(T(u"glyphs"));
    font->AddSymbol(T(u"ab").get(), T(u"first"));
    font->AddSymbol(T(u"abc").get(), T(u"second"));
    font->AddSymbol(T(u"ab").get(), T(u"renamed sprite")); // an existing sequence keeps its place
    ASSERT_EQ(font->GetSymbols()->Count(), 2);
    EXPECT_EQ(U(font->GetSymbols()->GetAt(0)->spriteName), "renamed sprite");
    EXPECT_EQ(font->FindSymbol(T(u"x").get(), false), nullptr);

    font->RenameSymbol(T(u"abc").get(), T(u"xyz"));
    EXPECT_NE(font->FindSymbol(T(u"xyz").get(), false), nullptr);
    EXPECT_EQ(font->FindSymbol(T(u"xyz").get(), false)->SequenceLength(), 3);
    font->RemoveSymbol(T(u"ab").get());
    EXPECT_EQ(font->GetSymbols()->Count(), 1);

    const struct
    {
        const char16_t* name;
        bool used;
    } cases[] = {{u"glyphs", true}, {u"second", true}, {u"first", false}, {u"renamed sprite", false}, {u"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(font->UsesSprite(T(c.name).get()), c.used) << rt::StringToUtf8(T(c.name).get());
    EXPECT_FALSE(font->UsesSprite(nullptr));
}
} // namespace
} // namespace toolkit_test
