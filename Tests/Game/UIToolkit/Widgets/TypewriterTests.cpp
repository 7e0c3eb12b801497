// The typewriter reveal on a label that really prints: the pause after a sentence end (not inside a
// number), markup revealed whole with the next character, the rate's lower limit, jumping to the
// end, and the rest kept invisible at full size.
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/Tweens/UITypewriterReveal.h"
#include "Tests/Game/UIToolkit/LabelTestSupport.h"

#include <cmath>
#include <vector>

namespace toolkit_test
{
namespace
{
// At namespace scope so that the callback can count without a capture. It adds up over all reveals
// of one test, so a second reveal brings it to 2, and SetUp sets it back to 0.
int s_Finished = 0;

class Typewriter : public LabelWorld
{
protected:
    void SetUp() override
    {
        LabelWorld::SetUp();
        s_Finished = 0;
        UITypewriterReveal::current = nullptr;
    }
    // Each call makes a new label and replaces m_Label, which Run and the checks read. A reveal
    // must therefore be run to its end before the next one is made.
    rt::Ref<UITypewriterReveal> Reveal(const char16_t* text, float sentenceEndDelay = 0.0f)
    {
        LabelSetup setup;
        setup.font = DejaVuFont();
        setup.text = text;
        setup.width = 1000;
        m_Label = MakeLabel(setup);
        rt::Ref<UITypewriterReveal> r = AddScript<UITypewriterReveal>(m_Label->get_gameObject());
        r->sentenceEndDelay = sentenceEndDelay;
        EventDelegate::Add(r->onFinished.get(), rt::MakeDelegate<void()>([] { ++s_Finished; }));
        return r;
    }
    struct Step
    {
        std::string text;
        float next; // when the step after it is due
    };
    // Each text the label showed, with the due time of the following step, until it finished.
    std::vector<Step> Run(const rt::Ref<UITypewriterReveal>& r, int maxFrames = 200)
    {
        std::vector<Step> steps;
        std::string last;
        for (int i = 0; i < maxFrames && r->isActive(); ++i)
        {
            Frame();
            const std::string now = U(m_Label->GetText());
            if (now != last)
                steps.push_back({now, r->nextCharTime});
            last = now;
        }
        return steps;
    }
    // Subtracts the due time set by the step before from the one set by this step, which gives the
    // delay this text added, whatever the frame length. The first step has nothing before it, so
    // asking for it gives -1, as does a text never shown.
    static float Gap(const std::vector<Step>& steps, const std::string& shown)
    {
        for (size_t i = 1; i < steps.size(); ++i)
            if (steps[i].text == shown)
                return steps[i].next - steps[i - 1].next;
        return -1.0f;
    }
    rt::Ref<UILabel> m_Label;
};

TEST_F(Typewriter, ASentenceEndBeforeASpaceWaitsLongerButNotInsideANumber)
{
    const std::vector<Step> words = Run(Reveal(u"ab. cd", 1.0f));
    ASSERT_FALSE(words.empty());
    // One character takes 0.05 s, that is 20 a second. The full stop adds the 1 s sentence delay
    // to its own 0.05 s, and the space after it is back to 0.05 s.
    EXPECT_NEAR(Gap(words, "ab"), 0.05f, 1e-4f);
    EXPECT_NEAR(Gap(words, "ab."), 1.05f, 1e-4f) << "the step revealing the full stop";
    EXPECT_NEAR(Gap(words, "ab. "), 0.05f, 1e-4f);
    EXPECT_EQ(words.back().text, "ab. cd");
    EXPECT_EQ(s_Finished, 1);

    const std::vector<Step> number = Run(Reveal(u"1.5 x", 1.0f));
    EXPECT_NEAR(Gap(number, "1."), 0.05f, 1e-4f) << "a digit follows";
    EXPECT_EQ(s_Finished, 2);
}

TEST_F(Typewriter, MarkupIsRevealedWithTheNextVisibleCharacter)
{
    const std::vector<Step> steps = Run(Reveal(u"a[ff0000]bc"));
    std::vector<std::string> texts;
    for (const Step& s : steps)
        texts.push_back(s.text);
    // The text never stops at "a[ff0000]": the markup takes no step of its own and arrives
    // together with the b.
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "a[ff0000]b", "a[ff0000]bc"}));
}

TEST_F(Typewriter, ARateBelowOneReadsBackAsOneCharacterASecond)
{
    rt::Ref<UITypewriterReveal> r = Reveal(u"xyz");
    r->charactersPerSecond = 0;
    Frame();
    EXPECT_EQ(r->charactersPerSecond, 1);
    EXPECT_EQ(U(m_Label->GetText()), "x");
    // Frames last 1/32 s, so 31 of them make about 0.97 s after the x and the y is not yet due.
    // Two more make 33/32 s, just past the one-second interval.
    Frames(31);
    EXPECT_EQ(U(m_Label->GetText()), "x") << "under a second later";
    Frames(2);
    EXPECT_EQ(U(m_Label->GetText()), "xy");
}

TEST_F(Typewriter, FinishShowsTheWholeTextAndRunsTheCallbacksOnce)
{
    rt::Ref<UITypewriterReveal> r = Reveal(u"hello there");
    Frames(3);
    // The reveal must still be under way here, or Finish would have nothing left to show and the
    // checks below would pass for the wrong reason.
    ASSERT_LT(U(m_Label->GetText()).size(), 11u);
    UITypewriterReveal* seen = nullptr;
    // The lambda captures nothing, so it reaches the local through this static pointer. That holds
    // only while this test is running, which is when Finish calls it.
    static UITypewriterReveal** s_Seen;
    s_Seen = &seen;
    EventDelegate::Add(r->onFinished.get(), rt::MakeDelegate<void()>([] { *s_Seen = UITypewriterReveal::current.get(); }));
    r->Finish();
    EXPECT_EQ(U(m_Label->GetText()), "hello there");
    EXPECT_EQ(s_Finished, 1);
    // The reveal is published as current only while its callbacks run; afterwards it must be null
    // again.
    EXPECT_EQ(seen, r.get());
    EXPECT_EQ(UITypewriterReveal::current.get(), nullptr);
    Frames(5);
    r->Finish(); // idle now: nothing
    EXPECT_EQ(s_Finished, 1);
}

TEST_F(Typewriter, KeepingTheFullSizeHoldsTheRestAfterTheHidingMarkup)
{
    rt::Ref<UITypewriterReveal> r = Reveal(u"abc");
    r->reserveFullSize = true;
    Frame();
    // The hidden rest stays in the label's text, so its layout has the full size from the first
    // character on. At the end the hiding markup is still there with nothing after it.
    EXPECT_EQ(U(m_Label->GetText()), std::string("a") + UIInteractionTexts::kTypewriterHiddenRest + "bc");
    Run(r);
    EXPECT_EQ(U(m_Label->GetText()), std::string("abc") + UIInteractionTexts::kTypewriterHiddenRest);
    EXPECT_EQ(s_Finished, 1);
}

TEST_F(Typewriter, PiecesFadeInOverTheFadeTime)
{
    rt::Ref<UITypewriterReveal> r = Reveal(u"ab");
    r->fadeInSeconds = 0.5f;
    Frame();
    EXPECT_EQ(r->fadeEntries->count, 1);
    const float first = (*r->fadeEntries->buffer)[0]->alpha;
    EXPECT_NEAR(first, 0.0625f, 1e-5f) << "one frame of 1/32 s over 0.5 s";
    EXPECT_EQ(U(m_Label->GetText()).substr(0, 1), "[") << "the fading piece carries its alpha";
    // Runs until the reveal goes inactive. By then the alpha markup must be gone from the text,
    // the list of fading pieces empty and the callback called once.
    Run(r);
    EXPECT_EQ(U(m_Label->GetText()), "ab");
    EXPECT_EQ(r->fadeEntries->count, 0);
    EXPECT_EQ(s_Finished, 1);
}
} // namespace
} // namespace toolkit_test

namespace toolkit_test
{
namespace
{
TEST_F(Typewriter, LineBreaksAndAFinalExclamationWaitLonger)
{
    rt::Ref<UITypewriterReveal> r = Reveal(u"a\nb!", 1.0f);
    r->lineBreakDelay = 0.5f;
    const std::vector<Step> steps = Run(r);
    // The line break adds 0.5 s to the usual 0.05 s. The exclamation mark adds the 1 s sentence
    // delay although no space follows it, because it is the last character.
    EXPECT_NEAR(Gap(steps, "a\n"), 0.55f, 1e-4f);
    EXPECT_NEAR(Gap(steps, "a\nb!"), 1.05f, 1e-4f) << "the last character ends a sentence";
}
} // namespace
} // namespace toolkit_test
