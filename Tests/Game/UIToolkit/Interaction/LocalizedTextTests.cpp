// Localized labels (placeholders of input fields, later language changes), the tooltip's fade and
// placement, and the scrolling text list's history and scrolling.
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/UILocalizedLabel.h"
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Game/UIToolkit/Interaction/UITooltip.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"
#include "Tests/Game/UIToolkit/TextPrinterTestSupport.h"

#include <string>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector3;

// The fixture loads a small table with two languages, A and B, and prepares text printing with a
// grid font, so that both the words and the measured line counts are predictable. The tests then
// drive labels, the tooltip and the text list through frames and read back what the label shows.
// Localization, the input fields and the tooltip keep static state that outlives a test, so it is
// cleared before and after each one.
class LocalizedText : public InteractionWorld
{
protected:
    void SetUp() override
    {
        // The world has to exist before the text engine and the tables are prepared; TearDown
        // undoes the steps with the world last.
        InteractionWorld::SetUp();
        PrepareTextEngine();
        ResetPrinterSettings();
        UIInput::ResetStatics();
        UITooltip::instance = nullptr;
        Localization::Unload();
        // This loader finds nothing, so the table given to LoadTable below is the one source of
        // translations.
        Localization::loader = rt::MakeDelegate<rt::Ref<Localization::Bytes>(rt::Ref<rt::String>)>(
            [](rt::Ref<rt::String>) { return rt::Ref<Localization::Bytes>(); });
        // The header row names the languages after the key column, so "Greeting" is "Hello" in A
        // and "Bonjour" in B. An assertion stops the test here, since nothing that follows makes
        // sense without the table.
        ASSERT_TRUE(Localization::LoadTable(Bytes("key,A,B\nGreeting,Hello,Bonjour\n"), false));
        Localization::set_CurrentLanguage(S("A"));
    }
    void TearDown() override
    {
        Localization::loader = nullptr;
        Localization::Unload();
        UITooltip::instance = nullptr;
        UIInput::ResetStatics();
        ResetPrinterSettings();
        InteractionWorld::TearDown();
    }
    // The size matters to the text list tests: at font size 16 a label 40 high has room for two
    // lines, and their expected texts and scroll ranges rest on that.
    rt::Ref<UILabel> PrintingLabel(const GO& go, int32_t width, int32_t height)
    {
        rt::Ref<UILabel> label = AddScript<UILabel>(go);
        label->SetEngineFont(GridFont());
        label->SetFontSize(16);
        label->SetSize(width, height);
        return label;
    }
};

TEST_F(LocalizedText, AnEmptyKeyTakesTheLabelsTextAndFollowsLanguageChanges)
{
    GO go = MakeObject("title");
    rt::Ref<UILabel> label = AddScript<UILabel>(go);
    // The script's own key stays empty, so at its start it adopts this text as the key. The label
    // then shows the translation, and without the stored key a later change of language could no
    // longer find the entry.
    label->SetText(S("Greeting"));
    rt::Ref<UILocalizedLabel> localized = AddScript<UILocalizedLabel>(go);
    Frame();
    EXPECT_EQ(U(label->GetText()), "Hello");
    EXPECT_EQ(U(localized->localizationKey), "Greeting") << "the key is kept for later changes";
    Localization::set_CurrentLanguage(S("B"));
    // The message goes out from the label's own object, where the localizing script sits too, and
    // the script answers by translating its stored key again.
    label->BroadcastMessage(S("OnLanguageChanged"), OlvexEngine::SendMessageOptions::DontRequireReceiver);
    EXPECT_EQ(U(label->GetText()), "Bonjour");
}

TEST_F(LocalizedText, LocalizingAnInputsLabelChangesItsPlaceholderNotItsValue)
{
    GO field = MakeObject("field");
    // The label sits on a child of the field, so the localizing script has to find the input above
    // it to know that it is dealing with a placeholder.
    GO caption = MakeChild("caption", field);
    rt::Ref<UILabel> label = AddScript<UILabel>(caption);
    rt::Ref<UIInput> input = AddScript<UIInput>(field);
    input->label = label;
    rt::Ref<UILocalizedLabel> localized = AddScript<UILocalizedLabel>(caption);
    localized->localizationKey = S("Greeting");
    Frame();
    EXPECT_EQ(U(input->get_defaultText()), "Hello");
    EXPECT_EQ(U(label->GetText()), "Hello") << "an empty field shows its placeholder";
    // From here the label shows a typed value. Localizing may replace the default text, but
    // writing the translation into the label would cover what the user typed.
    input->set_value(S("typed"));
    Localization::set_CurrentLanguage(S("B"));
    localized->Localize();
    EXPECT_EQ(U(input->get_value()), "typed");
    EXPECT_EQ(U(input->get_defaultText()), "Bonjour");
    EXPECT_EQ(U(label->GetText()), "typed");
}

TEST_F(LocalizedText, ATooltipHalfwayThroughItsFadeIsAQuarterOpaqueAndAQuarterLarger)
{
    GO go = MakeObject("tooltip");
    rt::Ref<UITooltip> tooltip = AddScript<UITooltip>(go);
    rt::Ref<UILabel> text = PrintingLabel(MakeChild("text", go), 100, 20);
    tooltip->textLabel = text;
    tooltip->appearSpeed = 16.0f; // one frame of 1/32 s is half the fade
    Frame();
    // The first frame hides the tooltip, so it has to be shown explicitly before it can be seen.
    EXPECT_EQ(text->GetColor().a, 0.0f) << "hidden from the start";
    // This is 4 units from the right edge and 10 from the bottom of the 1024 x 768 screen, too
    // close for the text to fit without being moved.
    UICamera::lastPointerPosition = OlvexEngine::Vector2(1020, 10);
    UITooltip::Show(S("abc"));
    EXPECT_TRUE(UITooltip::get_isVisible());
    Frame();
    // The alpha advances linearly and the colour takes its square: 0.5 * 0.5 = 0.25. The scale
    // shrinks to 1 as the fade ends, and is 1.25 at this point.
    EXPECT_EQ(tooltip->currentAlpha, 0.5f);
    EXPECT_EQ(text->GetColor().a, 0.25f);
    EXPECT_EQ(go->get_transform()->get_localScale(), Vector3(1.25f, 1.25f, 1.25f));
    Frames(20);
    // Near the right and bottom edges the window is pulled back on screen (1024 x 768, centred).
    const OlvexEngine::Vector2 size = text->GetMeasuredSize();
    // Without a measured width the position expected below would say nothing about pulling the
    // window back.
    ASSERT_GT(size.x, 0.0f);
    // The right edge is put at 1024, so the left edge is at 1024 - width, and the top is one text
    // height above the bottom. Half the screen, 512 and 384, is taken off because local positions
    // count from the centre.
    EXPECT_EQ(go->get_transform()->get_localPosition(), Vector3(1024 - size.x - 512, size.y - 384, 0));
    EXPECT_EQ(text->GetColor().a, 1.0f);
    EXPECT_EQ(go->get_transform()->get_localScale(), Vector3(1, 1, 1));

    UITooltip::Show(S(""));
    EXPECT_FALSE(UITooltip::get_isVisible()) << "an empty text hides it";
}

TEST_F(LocalizedText, TheTooltipHidesWhenThePointerMovesToAnotherObject)
{
    GO go = MakeObject("tooltip");
    rt::Ref<UITooltip> tooltip = AddScript<UITooltip>(go);
    tooltip->textLabel = PrintingLabel(MakeChild("text", go), 100, 20);
    Frame();
    UITooltip::Show(S("abc"));
    // The tooltip was shown while the pointer was over something else, so a different hit object
    // counts as the pointer having moved on.
    UICamera::rayHitObject = MakeObject("elsewhere");
    Frame();
    EXPECT_FALSE(UITooltip::get_isVisible());
    // The hit object is static and would otherwise reach into later tests.
    UICamera::rayHitObject = nullptr;
}

TEST_F(LocalizedText, ATextListKeepsTheLastParagraphsOfItsHistory)
{
    GO go = MakeObject("log");
    rt::Ref<UIScrollingTextList> list = AddScript<UIScrollingTextList>(go);
    list->textLabel = PrintingLabel(MakeChild("text", go), 200, 40);
    Frame();
    list->AddLine(S("1"));
    // Held so that its identity can be compared after the history has overflowed.
    rt::Ref<UIScrollingTextList::Paragraph> firstRecord = list->paragraphs->GetAt(0);
    // Together with "1" this adds 51 paragraphs to a history of 50, so exactly one is pushed out:
    // "1" goes, and its record comes back at the end carrying "51".
    for (int32_t i = 2; i <= 51; ++i)
        list->AddLine(rt::NewStringUtf8(std::to_string(i)));
    ASSERT_EQ(list->paragraphs->count, 50);
    EXPECT_EQ(U(list->paragraphs->GetAt(0)->text), "2");
    EXPECT_EQ(U(list->paragraphs->GetAt(49)->text), "51");
    EXPECT_EQ(list->paragraphs->GetAt(49).get(), firstRecord.get()) << "the oldest record is reused";
    EXPECT_EQ(list->totalLines, 50);
    EXPECT_EQ(U(list->textLabel->GetText()), "2\n3") << "a document shows its first lines";
    // The scroll value runs from 0 at the first lines to 1 at the last, so this shows the final
    // two of the 50.
    list->set_scrollValue(1.0f);
    EXPECT_EQ(U(list->textLabel->GetText()), "50\n51");
}

TEST_F(LocalizedText, AChatListFollowsTheNewestLinesAndAShortListIgnoresScrolling)
{
    GO go = MakeObject("chat");
    rt::Ref<UIScrollingTextList> list = AddScript<UIScrollingTextList>(go);
    list->textLabel = PrintingLabel(MakeChild("text", go), 200, 40);
    list->flow = UIScrollingTextList::Chat;
    Frame();
    // The chat flow anchors the label at its bottom, so that new lines appear there and older ones
    // move up.
    EXPECT_EQ(list->textLabel->GetPivot(), int32_t(UIWidgetBase::BottomLeft));
    list->AddLine(S("one"));
    // One line fits into a window of two, so there is nothing to scroll and the wheel step below
    // must leave the text alone.
    EXPECT_EQ(list->get_scrollRange(), 0);
    list->OnScroll(1.0f);
    EXPECT_EQ(U(list->textLabel->GetText()), "one");
    list->AddLine(S("two"));
    list->AddLine(S("three"));
    // Three lines in a window of two leave a range of one line, and the chat rests at its end.
    EXPECT_EQ(U(list->textLabel->GetText()), "two\nthree");
    // The wheel moves by lines: one notch up shows the line before.
    list->OnScroll(1.0f);
    EXPECT_EQ(U(list->textLabel->GetText()), "one\ntwo");
}

// The list and its scroll bar move together: the bar starts where the list does, is as long as the
// shown share of the lines, and either side scrolls the other.
TEST_F(LocalizedText, AScrollBarAndItsTextListScrollEachOther)
{
    struct Case
    {
        int32_t flow;
        float startValue;
        const char* startText;
    };
    const Case cases[] = {
        {UIScrollingTextList::Document, 0.0f, "1\n2"},
        {UIScrollingTextList::Chat, 1.0f, "4\n5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flow);
        GO go = MakeObject("log");
        rt::Ref<UIScrollingTextList> list = AddScript<UIScrollingTextList>(go);
        list->textLabel = PrintingLabel(MakeChild("text", go), 200, 40); // two lines shown
        rt::Ref<UIScrollIndicator> bar = AddScript<UIScrollIndicator>(MakeChild("bar", go));
        // A value that is neither flow's start, so the check after the frame can only pass if the
        // list has moved its bar.
        bar->set_value(0.5f);
        list->scrollBar = bar;
        list->flow = c.flow;
        Frame();
        EXPECT_EQ(bar->get_value(), c.startValue) << "the bar starts where the list does";
        for (const char* line : {"1", "2", "3", "4", "5"})
            list->AddLine(S(line));
        EXPECT_FLOAT_EQ(bar->GetBarFraction(), 0.4f) << "two of five lines shown";
        EXPECT_EQ(U(list->textLabel->GetText()), c.startText);
        // This goes to the opposite end: 1 for the document, 0 for the chat. Both flows thus use 0
        // for the oldest lines and 1 for the newest; they differ in where they start.
        bar->set_value(1.0f - c.startValue);
        EXPECT_EQ(list->get_scrollValue(), 1.0f - c.startValue) << "the bar scrolls the list";
        EXPECT_EQ(U(list->textLabel->GetText()), c.flow == UIScrollingTextList::Chat ? "1\n2" : "4\n5");
        // Five lines with two shown leave a range of three. Half of it is 1.5, which rounds to 2
        // lines skipped, so the window begins at "3".
        list->set_scrollValue(0.5f);
        EXPECT_EQ(bar->get_value(), 0.5f) << "the list moves its bar";
        EXPECT_EQ(U(list->textLabel->GetText()), "3\n4");
        list->OnScroll(-1.0f); // a notch moves a line's share of the range: past the end here
        EXPECT_EQ(bar->get_value(), 1.0f) << "the wheel scrolls through the bar";
        EXPECT_EQ(U(list->textLabel->GetText()), "4\n5");
        // With no lines there is no share to work out, and the bar goes to full length.
        list->Clear();
        EXPECT_EQ(bar->GetBarFraction(), 1.0f) << "an empty list fills its bar";
    }
}
} // namespace
} // namespace toolkit_test
