// A seat's views as the table controllers drive them: the discard rows and their clearing at the
// end of a game, the meld stack, the claim announcement's three seconds, the counter label and the
// sliding room bar.
#include "Game/Content/ContentNames.h"
#include "Game/Content/TextTable.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Tween/HashTween.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Tests/Game/Screens/Table/TableWidgetSupport.h"

#include <cmath>

namespace table_widgets_test
{
namespace
{
// The tests build a view's object under m_Root, drive it through its own calls, a click or a game
// event, and read the result back mostly from the scene rather than from the view's fields. Where
// a view needs its start, the fields it uses are set before the first Frame().
class Seats : public TableWidgetWorld
{
protected:
    void TearDown() override
    {
        // The registry is reached statically and outlives a test, so a slide still held there is
        // dropped before the base class tears its world down.
        HashTween::Registry()->Clear();
        TableWidgetWorld::TearDown();
    }
    struct Shown
    {
        float x, y, z;
        int32_t code, depth;
        bool secondFace;
    };
    // Reads the direct children in child order, with positions local to the parent. Each child
    // must carry a CardView whose second face object is set, since neither is checked. The values
    // are copied, so a list stays readable after its cards are gone.
    static std::vector<Shown> Cards(const GO& parent)
    {
        std::vector<Shown> cards;
        rt::Ref<OlvexEngine::Transform> t = parent->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            rt::Ref<OlvexEngine::Transform> child = t->GetChild(i);
            rt::Ref<CardView> view = child->get_gameObject()->GetComponent<CardView>();
            const OlvexEngine::Vector3 p = child->get_localPosition();
            cards.push_back({p.x, p.y, p.z, view->GetCode(), view->GetDepth(), view->secondFaceObject->get_activeSelf()});
        }
        return cards;
    }
};

// Cards step 30 to the right from 77, so the tenth lies at 77 + 9 * 30 = 347. The eleventh returns
// to 77 and drops by 40.
TEST_F(Seats, DiscardsFillRowsOfTenAndTheEleventhStartsTheNextRow)
{
    GO pile = MakeChild("Discards", m_Root);
    rt::Ref<DiscardPileView> view = AddScript<DiscardPileView>(pile);
    Frame();
    // Codes run from 1 to 9 and start again, so index 3 holds code 4 and the tenth card holds code
    // 1.
    for (int i = 0; i < 11; ++i)
        view->AddCard(0x01 + (i % 9));
    const std::vector<Shown> cards = Cards(pile);
    ASSERT_EQ(cards.size(), 11u);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(cards[i].x, 77.0f + 30.0f * i) << i;
        EXPECT_EQ(cards[i].y, 0.0f) << i;
    }
    EXPECT_EQ(cards[10].x, 77.0f);
    EXPECT_EQ(cards[10].y, -40.0f);
    EXPECT_EQ(cards[3].code, 0x04);
    rt::Ref<OlvexEngine::Transform> first = pile->get_transform()->GetChild(0);
    EXPECT_EQ(first->get_localScale().x, 0.5f);
    EXPECT_EQ(first->get_localScale().z, 1.0f);
    EXPECT_NEAR(std::fabs(first->get_localEulerAngles().z - 90.0f), 0.0f, 0.01f) << "a quarter turn";
    // nextX is the place of the card still to come: one step past the eleventh, 77 + 30.
    EXPECT_EQ(view->nextX, 107.0f);
}

TEST_F(Seats, TheEndOfAGameDestroysTheDiscardsAndSendsXBack)
{
    GO pile = MakeChild("Discards", m_Root);
    rt::Ref<DiscardPileView> view = AddScript<DiscardPileView>(pile);
    // A height other than zero, so the check after the clearing can tell a kept rowY from one
    // reset to zero.
    view->rowY = -40.0f;
    Frame();
    for (int i = 0; i < 5; ++i)
        view->AddCard(0x02);
    // Five cards have moved nextX to 77 + 5 * 30 = 227. The children are counted a frame after the
    // event, which lets a deferred destroy take effect.
    GameEvents::RaiseFrame106(rt::NewArray<uint8_t>(0));
    Frame();
    EXPECT_EQ(pile->get_transform()->get_childCount(), 0);
    EXPECT_EQ(view->nextX, 77.0f);
    EXPECT_EQ(view->rowY, -40.0f);
    view->AddCard(0x03);
    EXPECT_EQ(Cards(pile)[0].x, 77.0f);

    // Gone with its table, it no longer listens.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(pile.get()));
    // A null delegate means no subscriber at all, so this check also depends on nothing else in
    // the test listening to the event.
    EXPECT_EQ(GameEvents::OnFrame106.get(), nullptr);
}

// A round's discards start at the pile's first row however the last round's were cleared (the
// game's end, or the table's reset destroying them): rows kept from the last round would carry the
// next round's cards below it, out of the table's region by the second round.
TEST_F(Seats, TheNextRoundsFirstDiscardLiesAtTheFirstRowWhicheverWayThePileWasCleared)
{
    for (const bool byReset : {false, true})
    {
        SCOPED_TRACE(byReset ? "the table's reset" : "the game's end");
        GO pile = MakeChild("Discards", m_Root);
        rt::Ref<DiscardPileView> view = AddScript<DiscardPileView>(pile);
        view->rowY = 12.0f; // the pile's own first row, as a prefab sets it
        Frame();
        // Twenty-five cards reach the third row: index 24 lies two steps down, at 12 - 2 * 40 =
        // -68.
        for (int i = 0; i < 25; ++i)
            view->AddCard(0x02);
        ASSERT_EQ(Cards(pile)[24].y, 12.0f - 80.0f);
        // The reset raises no event, so the view gets no call that tells it of the clearing. The
        // loop takes child 0 each time and ends only because every call lowers the child count at
        // once.
        if (byReset)
            while (pile->get_transform()->get_childCount() > 0)
                UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(pile->get_transform()->GetChild(0)->get_gameObject().get()));
        else
            GameEvents::RaiseFrame106(rt::NewArray<uint8_t>(0));
        Frame();
        // Eleven cards check both the start and the step: the first must be back at 12 and the
        // eleventh at 12 - 40 = -28.
        for (int i = 0; i < 11; ++i)
            view->AddCard(0x03);
        const std::vector<Shown> cards = Cards(pile);
        ASSERT_EQ(cards.size(), 11u);
        EXPECT_EQ(cards[0].x, 77.0f);
        EXPECT_EQ(cards[0].y, 12.0f);
        EXPECT_EQ(cards[10].x, 77.0f);
        EXPECT_EQ(cards[10].y, 12.0f - 40.0f) << "its second row where the last round's was";
        // Each pass removes its own pile, so no earlier view is left listening when the next pass
        // builds another.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(pile.get()));
    }
}

// A marked face is the card's code with 0x10 set, and the unmarked rest has that bit cleared: 0x15
// with two marked gives 0x15, 0x15, 0x05, 0x05. The card at index i has depth size + 3 - i, where
// size comes from the kind and not from the cards shown. Four marked on a kind of three thus run
// 6, 5, 4, 3, and a kind of size 0 starts at 3.
TEST_F(Seats, AMeldStacksMarkedFacesFirstWithFallingDepths)
{
    const struct
    {
        const char* what;
        int32_t kind, card, marked;
        std::vector<int32_t> codes;
        std::vector<int32_t> depths;
    } cases[] = {
        {"three, one marked", 0x01, 0x05, 1, {0x15, 0x05, 0x05}, {6, 5, 4}},
        {"four from a marked card", 0x02, 0x15, 2, {0x15, 0x15, 0x05, 0x05}, {7, 6, 5, 4}},
        {"five, none marked", 0x20, 0x07, 0, {0x07, 0x07, 0x07, 0x07, 0x07}, {8, 7, 6, 5, 4}},
        {"0x10 gives four", 0x10, 0x03, 4, {0x13, 0x13, 0x13, 0x13}, {7, 6, 5, 4}},
        {"more marked than cards", 0x01, 0x02, 4, {0x12, 0x12, 0x12, 0x12}, {6, 5, 4, 3}},
        {"kind 0x08 with one marked: only the marked face", 0x08, 0x05, 1, {0x15}, {3}},
    };
    GO row = MakeChild("Meld", m_Root);
    rt::Ref<MeldRowView> view = AddScript<MeldRowView>(row);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        view->ShowMeld(0x01, 0x09, 0); // something to replace
        view->ShowMeld(c.kind, c.card, c.marked);
        // No frame runs between the two ShowMeld calls and this read, so the replaced cards must
        // leave the row within the call itself.
        const std::vector<Shown> cards = Cards(row);
        ASSERT_EQ(cards.size(), c.codes.size());
        for (size_t i = 0; i < cards.size(); ++i)
        {
            EXPECT_EQ(cards[i].code, c.codes[i]) << i;
            EXPECT_EQ(cards[i].depth, c.depths[i]) << i;
            EXPECT_EQ(cards[i].y, 30.0f * float(i)) << i;
            EXPECT_EQ(cards[i].x, 0.0f);
            EXPECT_EQ(cards[i].z, 1.0f);
            EXPECT_FALSE(cards[i].secondFace);
        }
        // The view keeps the arguments as they were passed, so a card given as 0x15 is remembered
        // with its mark.
        EXPECT_EQ(view->kindBits, c.kind);
        EXPECT_EQ(view->cardCode, c.card);
    }
}

TEST_F(Seats, AKindWithNoSizeAndNothingMarkedShowsNoCard)
{
    GO row = MakeChild("Meld", m_Root);
    rt::Ref<MeldRowView> view = AddScript<MeldRowView>(row);
    // Kind 0x08 draws one card when one is marked, as the test above shows; with none marked, the
    // size of 0 leaves the row empty.
    view->ShowMeld(0x04, 0x05, 0);
    view->ShowMeld(0x08, 0x05, 0);
    EXPECT_TRUE(Cards(row).empty());
}

// The text table's Chinese, as the screens' text hook answers it in a Chinese run.
static rt::Ref<rt::String> InChinese(rt::Ref<rt::String> key)
{
    for (const TextTable::Row& row : TextTable::kRows)
        if (U(key) == row.key)
            return S(row.chinese);
    // A key without a row comes back unchanged, so it would appear as it is in the label.
    return key;
}

TEST_F(Seats, AnAnnouncementShowsItsKindForThreeSecondsInThePlayersWords)
{
    GO go = MakeChild("Announcement", m_Root);
    rt::Ref<ClaimAnnouncement> view = AddScript<ClaimAnnouncement>(go);
    view->sprite = AddScript<UIAtlasSprite>(MakeChild("Sprite", go));
    view->sprite->SetSpriteName(S("before"));
    view->word = AddScript<UILabel>(MakeChild(ContentNames::kActionWordChild, go));
    view->word->SetText(S("before"));
    // Hidden first, so that a Show(0) which wrongly opened the announcement would be noticed.
    go->SetActive(false);
    GameUtil::Localize = &InChinese;

    view->Show(0);
    EXPECT_FALSE(go->get_activeSelf());
    EXPECT_EQ(U(view->sprite->GetSpriteName()), "before") << "kind 0 changes nothing";
    EXPECT_EQ(U(view->word->GetText()), "before");

    // The sprite is a wordless plate; the words are the label's, in the player's language.
    const struct
    {
        int32_t kind;
        const char* sprite;
        const char* word;
    } cases[] = {{1, "action_1", "碰三张"}, {288, "action_288", "亮五张"}, {32, "action_32", "亮五张"}, {7, "action_32", "亮五张"}};
    // The order of the cases matters because they share one view: kind 7 is unknown and must find
    // the sprite and words left by kind 32.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        view->Show(c.kind);
        EXPECT_TRUE(go->get_activeSelf());
        EXPECT_EQ(U(view->sprite->GetSpriteName()), c.sprite) << "an unknown kind keeps the sprite";
        EXPECT_EQ(U(view->word->GetText()), c.word) << "an unknown kind keeps the words";
        // At 32 frames a second the hide is due at frame 96. The announcement is still up after 94
        // frames and gone after 97.
        Frames(3 * 32 - 2);
        EXPECT_TRUE(go->get_activeSelf());
        Frames(3);
        EXPECT_FALSE(go->get_activeSelf());
    }
    // The hook is static, so it is put back for later tests. The checks above are all EXPECTs,
    // which do not leave the test early.
    GameUtil::Localize = nullptr;
}

TEST_F(Seats, ACounterShowsItsNumberOnItsChildsLabel)
{
    GO go = MakeChild("Seat1", m_Root);
    rt::Ref<SeatCounterLabel> counter = AddScript<SeatCounterLabel>(go);
    // The label is not handed to the counter, which has to find it by the child's name; the child
    // is therefore in place before the first frame.
    rt::Ref<UILabel> label = AddScript<UILabel>(MakeChild(SeatCounterLabel::kLabelChild, go));
    Frame();
    for (int32_t n : {12, 0, -3})
    {
        counter->SetValue(n);
        EXPECT_EQ(U(label->GetText()), std::to_string(n));
    }
}

TEST_F(Seats, TheRoomBarSlidesOutAndBackOnItsButtonAndShowsTwoCounters)
{
    GO bar = MakeChild("RoomBar", m_Root);
    bar->get_transform()->set_localPosition(OlvexEngine::Vector3(515.0f, 0.0f, 0.0f));
    rt::Ref<RoomInfoBar> view = AddScript<RoomInfoBar>(bar);
    view->toggleButton = MakeChild("Toggle", bar);
    view->countersLabel = AddScript<UILabel>(MakeChild("Counters", bar));
    Frame();
    Click(view->toggleButton);
    // Eight frames are a quarter of a second, which catches the bar between its two ends, 515 and
    // 422. A bar that jumped would fail here.
    Frames(8);
    const float midway = bar->get_transform()->get_localPosition().x;
    EXPECT_LT(midway, 515.0f);
    EXPECT_GT(midway, 422.0f);
    Frames(16);
    EXPECT_NEAR(bar->get_transform()->get_localPosition().x, 422.0f, 1e-3f);
    Click(view->toggleButton);
    // The same button reverses the slide, and 24 frames are enough for the whole way back.
    Frames(24);
    EXPECT_NEAR(bar->get_transform()->get_localPosition().x, 515.0f, 1e-3f);

    // The match's rounds first, then the round it is at: the text names the round first.
    view->ShowCounters(8, 3);
    EXPECT_EQ(U(view->countersLabel->GetText()), "Round 3 / 8");
    view->countersLabel = nullptr;
    view->ShowCounters(4, 8); // no label: nothing to do
}
} // namespace
} // namespace table_widgets_test
