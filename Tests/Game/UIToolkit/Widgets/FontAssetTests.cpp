// The kit's font asset: replacement rules and chains that loop back, members forwarded down the
// chain, the labels rebuilt when a related font changes, and symbol editing.
#include "Tests/Game/UIToolkit/LabelTestSupport.h"

#include <string>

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
TEST_F(FontAssets, TheFirstListedSymbolThatCanBeDrawnMatches)
{
    rt::Ref<UIFont> font = Kit("symbols");
    font->SetAtlas(MakeSheetAtlas("sheet", 64, 64, {{"two", 0, 0, 8, 8}, {"three", 8, 0, 8, 8}}));
    font->AddSymbol(T(u"ab").get(), T(u"two"));
    font->AddSymbol(T(u"abc").get(), T(u"three"));
    font->AddSymbol(T(u"x").get(), T(u"not in the atlas"));
    font->AddSymbol(T(u"xy").get(), T(u"two"));

    struct Case
    {
        const char16_t* text;
        int32_t offset;
        int32_t length; // of the text the printer still reads
        const char16_t* expected; // the matched sequence, null for none
    };
    const Case cases[] = {
        {u"abcd", 0, 4, u"ab"},   // listed first wins over the longer match
        {u"zabc", 1, 4, u"ab"},
        {u"abcd", 0, 1, nullptr}, // the sequence runs past the end
        {u"xyz", 0, 3, u"xy"},    // "x" has no sprite, so the next match is drawn
        {u"qq", 0, 2, nullptr},
    };
    for (const Case& c : cases)
    {
        BitmapSymbol* found = font->MatchSymbolAt(T(c.text).get(), c.offset, c.length);
        EXPECT_EQ(found ? std::u16string(found->sequence->Chars(), size_t(found->sequence->Length())) : u"<none>",
                  c.expected ? c.expected : u"<none>")
            << rt::StringToUtf8(T(c.text).get()) << " @" << c.offset;
    }
    // A prepared symbol carries its sprite's place in the sheet.
    BitmapSymbol* two = font->FindSymbol(T(u"ab").get(), false);
    EXPECT_EQ(two->width, 8);
    EXPECT_EQ(two->advance, 8);
    EXPECT_FLOAT_EQ(two->textureRect.width, 8.0f / 64.0f);
}

TEST_F(FontAssets, AFontInAnAtlasDrawsFromItsSprite)
{
    rt::Ref<UISpriteAtlas> atlas =
        MakeSheetAtlas("sheet", 256, 128, {{"letters", 64, 32, 60, 30, 0, 0, 0, 0, 2, 0, 2, 4}});
    rt::Ref<UIFont> font = Kit("letters");
    font->glyphData->spriteName = T(u"letters");
    font->SetAtlas(atlas);
    ASSERT_TRUE(font->GetAtlasSprite());
    EXPECT_EQ(font->GetMaterial().get(), atlas->GetSpriteMaterial().get());
    // The sprite's rectangle grown by its padding: x 62..126, y 28..62 from the top of 256 x 128.
    const OlvexEngine::Rect uv = font->GetUvRect();
    EXPECT_FLOAT_EQ(uv.x, 62.0f / 256.0f);
    EXPECT_FLOAT_EQ(uv.width, 64.0f / 256.0f);
    EXPECT_FLOAT_EQ(uv.height, 34.0f / 128.0f);
    EXPECT_FLOAT_EQ(uv.y, (128.0f - 62.0f) / 128.0f);

    // Neither the glyph table's sprite name nor the font's own name is in the atlas.
    rt::Ref<UIFont> lost = Kit("nowhere");
    lost->glyphData->spriteName = T(u"missing");
    lost->SetAtlas(atlas);
    EXPECT_FALSE(lost->GetAtlasSprite());
    EXPECT_EQ(lost->GetSpriteName().get(), nullptr);
    EXPECT_TRUE(OlvexEngine::Rect::op_Equality(lost->GetUvRect(), OlvexEngine::Rect(0, 0, 1, 1)));
}
} // namespace
} // namespace toolkit_test
