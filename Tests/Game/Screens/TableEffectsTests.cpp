// The table's small effects on the test's clock: sprite-frame loops and one-shot frames (one frame
// per update, slow frames skip time), the floating score's text, font and colour and its end, the
// auto-remover, and the reward popup's amounts, icons and close.
#include "Game/Screens/Table/RewardPopup.h"
#include "Game/Screens/Table/TableEffects.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UISpriteFrameAnimator.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"

namespace screens_test
{
namespace
{
class Effects : public ScreensWorld
{
protected:
    // A sprite without a name reads as an empty string, so a blanked sprite can be compared like
    // the others.
    static std::string Name(const rt::Ref<UIAtlasSprite>& sprite)
    {
        rt::Ref<rt::String> name = sprite->GetSpriteName();
        return name ? rt::StringToUtf8(name.get()) : "";
    }
};

// The test calls Start and Advance itself, so the steps are exact and do not depend on the frame
// clock.
TEST_F(Effects, LoopShowsOneFramePerIntervalAndWraps)
{
    GO go = MakeChild("Loop", m_Root);
    rt::Ref<SpriteFrameLoop> loop = AddScript<SpriteFrameLoop>(go, false);
    loop->sprite = AddScript<UIAtlasSprite>(go);
    loop->prefix = S("spin");
    loop->startFrame = 1;
    // The end is exclusive: 1 to 5 shows spin1 to spin4, and the fifth step wraps to spin1.
    loop->endFrame = 5;
    loop->Start();
    std::vector<std::string> shown;
    for (int i = 0; i < 6; ++i)
    {
        // Slightly more than the 0.1 s interval, so rounding cannot leave a step short. The
        // surplus adds up to only 0.0006 s over six steps, too little to cause an extra frame.
        loop->Advance(0.1001f);
        shown.push_back(Name(loop->sprite));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"spin1", "spin2", "spin3", "spin4", "spin1", "spin2"}));

    // A slow frame moves one name on and drops all whole intervals, keeping the rest.
    loop->elapsed = 0.0f;
    // The loop stood at spin2. Three whole intervals fit into 0.35 s, yet the name moves on by one
    // only, to spin3, and 0.35 - 0.3 leaves 0.05 s.
    loop->Advance(0.35f);
    EXPECT_EQ(Name(loop->sprite), "spin3");
    EXPECT_NEAR(loop->elapsed, 0.05f, 1e-5f);
    // Less than one interval shows nothing new.
    loop->Advance(0.04f);
    EXPECT_EQ(Name(loop->sprite), "spin3");
}

TEST_F(Effects, OnceWaitsForItsDelayShowsEachFrameOnceAndGoes)
{
    GO go = MakeChild("Once", m_Root);
    GO spriteObject = MakeChild("Sprite", go);
    rt::Ref<UIAtlasSprite> sprite = AddScript<UIAtlasSprite>(spriteObject);
    // A name from before, to show that Start blanks the sprite instead of leaving it visible
    // through the delay.
    sprite->SetSpriteName(S("left over"));
    rt::Ref<SpriteFrameOnce> once = AddScript<SpriteFrameOnce>(go, false);
    once->spriteObject = spriteObject;
    once->prefix = S("hit");
    once->startFrame = 1;
    // Exclusive as in the loop: 1 to 4 shows hit1, hit2 and hit3.
    once->endFrame = 4;
    once->delay = 1.0f;
    once->Start();
    EXPECT_EQ(Name(sprite), "");
    // Nine steps of 0.1 s make 0.9 s, still short of the 1.0 s delay. The tenth step, the first of
    // the next loop, completes it and already shows hit1.
    for (int i = 0; i < 9; ++i)
    {
        once->Advance(0.1f);
        EXPECT_EQ(Name(sprite), "") << "still in its delay after step " << i;
    }
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i)
    {
        once->Advance(0.1f);
        shown.push_back(Name(sprite));
    }
    // The first frame after the delay used up the whole accumulated time.
    EXPECT_EQ(shown, (std::vector<std::string>{"hit1", "hit2", "hit3"}));
    EXPECT_TRUE(Alive(go));
    // The step after hit3 has no frame left to show and starts the removal; the frame that follows
    // lets it take effect.
    once->Advance(0.1f);
    Frame();
    EXPECT_FALSE(Alive(go));
}

// Zero counts as neither gain nor loss: it gets a plus sign but keeps the label's own font and
// colour. The last case is the smallest int32, whose positive counterpart does not fit the type,
// so its text has to come out right without a plain negation.
TEST_F(Effects, FloatingScoreTextFontAndColourBySign)
{
    struct Case
    {
        int32_t value;
        const char* text;
        int font; // 0 kept, 1 gain, -1 loss
    } cases[] = {
        {0, "+0", 0},
        {250, "+250", 1},
        {-30, "-30", -1},
        {-2147483647 - 1, "-2147483648", -1},
    };
    rt::Ref<UIFont> kept = AddScript<UIFont>(MakeObject("kept"));
    rt::Ref<UIFont> gain = AddScript<UIFont>(MakeObject("gain"));
    rt::Ref<UIFont> loss = AddScript<UIFont>(MakeObject("loss"));
    const OlvexEngine::Color gainColour(1, 0.8f, 0), lossColour(0.2f, 0.4f, 1), keptColour(1, 1, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        GO go = MakeChild("Score", m_Root);
        // Hidden first, so the active check below proves that Show itself turns the object on.
        go->SetActive(false);
        rt::Ref<FloatingScore> score = AddScript<FloatingScore>(go);
        score->label = AddScript<UILabel>(MakeChild("Text", go));
        score->label->SetBitmapFont(kept);
        score->label->SetColor(keptColour);
        score->positiveFont = rt::Ref<OlvexEngine::Object>(gain.get());
        score->negativeFont = rt::Ref<OlvexEngine::Object>(loss.get());
        score->gainColor = gainColour;
        score->lossColor = lossColour;
        score->Show(c.value);
        EXPECT_EQ(U(score->label->GetText()), c.text);
        EXPECT_TRUE(go->get_activeSelf());
        const UIFont* want = c.font == 0 ? kept.get() : c.font > 0 ? gain.get() : loss.get();
        EXPECT_EQ(score->label->GetBitmapFont().get(), want);
        const OlvexEngine::Color colour = score->label->GetColor();
        const OlvexEngine::Color wantColour = c.font == 0 ? keptColour : c.font > 0 ? gainColour : lossColour;
        // Red and blue together tell the three colours apart: gain is (1, 0), loss (0.2, 1) and
        // kept (1, 1). Red alone would confuse gain with kept, and blue alone loss with kept.
        EXPECT_EQ(colour.r, wantColour.r);
        EXPECT_EQ(colour.b, wantColour.b);
    }
}

TEST_F(Effects, FloatingScoreRisesThenFadesAndRemovesItself)
{
    GO go = MakeChild("Score", m_Root);
    rt::Ref<FloatingScore> score = AddScript<FloatingScore>(go);
    score->label = AddScript<UILabel>(MakeChild("Text", go));
    // Taken before Show, which starts the movement.
    const OlvexEngine::Vector3 before = go->get_transform()->get_localPosition();
    score->Show(10);
    Frames(32); // 1 s: half-way up
    EXPECT_GT(go->get_transform()->get_localPosition().y, before.y);
    EXPECT_TRUE(Alive(go));
    // Another 80 frames at 32 per second are 2.5 s, so the object must be gone 3.5 s after Show.
    Frames(32 * 2 + 16); // rise over, fade over
    EXPECT_FALSE(Alive(go));
}

TEST_F(Effects, AutoRemoverGoesWhenItsAnimationStops)
{
    GO go = MakeChild("Burst", m_Root);
    // The animation sits beside the remover's object, not under it, so the remover can know it
    // only through its field.
    rt::Ref<UISpriteFrameAnimator> animation = AddScript<UISpriteFrameAnimator>(MakeChild("Frames", m_Root));
    animation->Play();
    rt::Ref<EffectAutoRemover> remover = AddScript<EffectAutoRemover>(go);
    remover->animation = animation;
    Frames(4);
    EXPECT_TRUE(Alive(go));
    // Pausing is enough to count as stopped; the animation need not reach its last frame.
    animation->Pause();
    Frames(2);
    EXPECT_FALSE(Alive(go));
}

// Kinds 3000 and 6000 show kind times amount, so 3000 with 2 gives "x6000". Kinds 1001 and 1005
// show the bare amount and light icon kind - 1001. The product 6000 * 400000 = 2400000000 is above
// the int32 maximum of 2147483647, so it must be computed in a wider type. Kind 2000 shows nothing
// but still closes on time.
TEST_F(Effects, RewardPopupAmountsIconsAndClose)
{
    struct Case
    {
        int32_t kind;
        int32_t amount;
        const char* text; // nullptr: nothing shown
        int icon;
        const char* sprite;
    } cases[] = {
        {3000, 2, "x6000", 5, "reward_3000"},
        {6000, 3, "x18000", 6, "reward_6000"},
        {1001, 4, "x4", 0, "prop_1001"},
        {1005, 1, "x1", 4, "prop_1005"},
        {6000, 400000, "x2400000000", 6, "reward_6000"},
        {2000, 5, nullptr, -1, nullptr},
    };
    AddManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        GO go = MakeChild("Reward", m_Root);
        rt::Ref<RewardPopup> popup = AddScript<RewardPopup>(go);
        popup->amountLabel = AddScript<UILabel>(MakeChild("Amount", go));
        popup->icons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(RewardPopup::kIconCount);
        for (int i = 0; i < RewardPopup::kIconCount; ++i)
        {
            GO icon = MakeChild("Icon", go);
            AddScript<UIAtlasSprite>(icon);
            // Icons start hidden, so one found active later was lit by Show.
            icon->SetActive(false);
            (*popup->icons)[i] = icon;
        }
        // The popup of the pass before is gone by now, and the instance must be the new one.
        EXPECT_EQ(RewardPopup::get_Instance().get(), popup.get());
        popup->Show(c.kind, c.amount, 0);
        // Stays -1 when no icon is active, which is what kind 2000 expects.
        int lit = -1;
        for (int i = 0; i < RewardPopup::kIconCount; ++i)
            if ((*popup->icons)[i]->get_activeSelf())
                lit = i;
        EXPECT_EQ(lit, c.icon);
        if (c.text)
        {
            EXPECT_EQ(U(popup->amountLabel->GetText()), c.text);
            // Indexing with the case's icon is valid here because the one case with icon -1 has no
            // text and takes the other branch.
            EXPECT_EQ(Name((*popup->icons)[c.icon]->GetComponent<UIAtlasSprite>()), c.sprite);
        }
        else
        {
            EXPECT_EQ(U(popup->amountLabel->GetText()), "");
        }
        // At 32 frames per second, 60 frames are 1.875 s and the 8 after them make 2.125 s, so the
        // two checks lie on either side of the 2.0 s limit.
        Frames(60);
        EXPECT_TRUE(Alive(go)) << "shown for 2.0 s";
        Frames(8);
        EXPECT_FALSE(Alive(go)) << "closed after 2.0 s";
    }
}
} // namespace
} // namespace screens_test
