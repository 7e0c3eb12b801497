// The ranking panel against the loopback web side: list 1 and then list 2 fetched once per run
// behind the waiting indicator, the medal of each place, the tabs, reopening from the kept lists,
// and answers that keep nothing.
#include "Tests/Game/Screens/Bank/BankWorld.h"

namespace bank_test
{
namespace
{
using R = RankingPanel;

// The fixture keeps the object of the panel opened last in `owner`. A test that opens the panel
// again first calls Close, since a second Open overwrites the field and Close would then reach
// only the newer panel.
class Ranking : public BankWorld
{
protected:
    rt::Ref<RankingPanel> Open()
    {
        owner = MakeChild("Ranking", m_Root);
        rt::Ref<RankingPanel> panel = Build(owner);
        // Build fills the panel's fields only after AddScript has returned, so the frame must come
        // after Build: from here on the panel may use its tabs, grid and close button.
        Frame();
        return panel;
    }
    // The panel's parts on `owner`, as its prefab has them.
    rt::Ref<RankingPanel> Build(const GO& owner)
    {
        // The parameter hides the field of the same name. The close button test passes a prefab
        // here, and the field stays as it was.
        rt::Ref<RankingPanel> panel = AddScript<RankingPanel>(owner);
        panel->firstTab = ButtonChild("FirstTab", owner);
        // The tabs start in the state that belongs to list 1. The tab test clicks the second tab
        // and expects the two sprite names to have changed places.
        AddScript<UIAtlasSprite>(panel->firstTab)->SetSpriteName(S(R::kSelectedSprite));
        panel->secondTab = ButtonChild("SecondTab", owner);
        AddScript<UIAtlasSprite>(panel->secondTab)->SetSpriteName(S(R::kUnselectedSprite));
        panel->closeButton = ButtonChild("Close", owner);
        panel->grid = MakeChild("Grid", owner);
        AddScript<UIGridLayout>(panel->grid);
        return panel;
    }
    void Close()
    {
        // The panel goes at once, without a frame in between, so an Open right after this does not
        // meet the old one.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(owner.get()));
    }
    // Turns each row into one text of rank, name, value, unit and medal, as in "1 Ace 900000 coins
    // medal_1st". A hidden medal counts as "-" whatever sprite name it still carries, so the texts
    // compare what a player would see.
    std::vector<std::string> Rows(const rt::Ref<RankingPanel>& panel)
    {
        std::vector<std::string> rows;
        for (const rt::Ref<RankingRow>& row : ItemsUnder<RankingRow>(panel->grid))
        {
            rt::Ref<UIAtlasSprite> medal = row->medal->GetComponent<UIAtlasSprite>();
            rows.push_back(U(row->rankLabel->GetText()) + " " + U(row->nameLabel->GetText()) + " " +
                           U(row->valueLabel->GetText()) + " " + U(row->unitLabel->GetText()) + " " +
                           (row->medal->get_activeSelf() ? U(medal->GetSpriteName()) : "-"));
        }
        return rows;
    }
    bool Waiting() { return static_cast<bool>(Find(C::InstanceName(C::kWaitingIndicatorName))); }
    static std::string Sprite(const GO& tab) { return U(tab->GetComponent<UIAtlasSprite>()->GetSpriteName()); }

    GO owner;
};

// List 1 counts in coins and list 2 in wins. The fourth entry here is the one that shows a place
// without a medal.
const std::vector<std::string> kWealth = {"1 Ace 900000 coins medal_1st", "2 Bamboo 650000 coins medal_2",
                                          "3 Circle 400000 coins medal_3", "4 Dragon 120000 coins -"};
const std::vector<std::string> kWins = {"1 Circle 310 wins medal_1st", "2 Ace 288 wins medal_2",
                                        "3 Wind 150 wins medal_3"};

TEST_F(Ranking, TheFirstOpeningAsksListOneThenListTwoAndLaterOpeningsAskNothing)
{
    rt::Ref<RankingPanel> panel = Open();
    // Waits for the first request only. Comparing the whole target list afterwards, not just its
    // first entry, would show a request for list 2 sent along with it.
    ASSERT_TRUE(Until([&] { return !web.Targets().empty(); }));
    ASSERT_EQ(web.Targets(), std::vector<std::string>{"/api/ranking?kind=wealth"}) << "list 2 waits for list 1";
    EXPECT_TRUE(Waiting());
    // Must stay an assertion that ends the test, because the next line reads the second target by
    // index.
    ASSERT_TRUE(Answered(2));
    EXPECT_EQ(web.Targets()[1], "/api/ranking?kind=wins");
    EXPECT_EQ(Rows(panel), kWealth);
    EXPECT_FALSE(Waiting()) << "list 2's answer hides the indicator";
    EXPECT_TRUE(GameGlobals::RankingAnswers[0] && GameGlobals::RankingAnswers[1]);

    // The tab of the list shown rebuilds nothing; the other tab shows list 2 from the kept answer.
    const std::vector<rt::Ref<RankingRow>> before = ItemsUnder<RankingRow>(panel->grid);
    Click(panel->firstTab);
    // Compares the row references, not their texts, so a rebuild with the same content would fail
    // here.
    EXPECT_EQ(ItemsUnder<RankingRow>(panel->grid), before);
    Click(panel->secondTab);
    EXPECT_EQ(Rows(panel), kWins);
    EXPECT_EQ(Sprite(panel->secondTab), R::kSelectedSprite);
    EXPECT_EQ(Sprite(panel->firstTab), R::kUnselectedSprite);
    Click(panel->firstTab);
    EXPECT_EQ(Rows(panel), kWealth);

    Close();
    panel = Open();
    // No answer is awaited before this check: the rows have to come from the answers kept in
    // GameGlobals, within the one frame that Open runs.
    EXPECT_EQ(Rows(panel), kWealth);
    EXPECT_TRUE(Answered(2)) << "reopening sends nothing";
    EXPECT_FALSE(Waiting());
}

TEST_F(Ranking, OnlyTheFirstThreePlacesHaveAMedal)
{
    GO copy = MakeChild("Row", m_Root);
    rt::Ref<RankingRow> row = AddScript<RankingRow>(copy);
    row->rankLabel = LabelOn(LabelChild("Rank", copy));
    row->nameLabel = LabelOn(LabelChild("Name", copy));
    row->unitLabel = LabelOn(LabelChild("Unit", copy));
    row->valueLabel = LabelOn(LabelChild("Value", copy));
    struct Case
    {
        const char* rank;
        const char* sprite; // null: no medal
    };
    // Rank "1" expects the sprite name put on before Setup, so Setup leaves the first place's
    // sprite alone, while "2" and "3" get a name of their own. "0" and "x" cover a number below
    // the range and a text that is no number.
    for (const Case& c : {Case{"1", "first"}, Case{"2", "medal_2"}, Case{"3", "medal_3"}, Case{"4", nullptr},
                          Case{"0", nullptr}, Case{"x", nullptr}})
    {
        SCOPED_TRACE(c.rank);
        // Each case gets a new medal, since Setup may have hidden or renamed the one before.
        row->medal = MakeChild("Medal", copy);
        AddScript<UIAtlasSprite>(row->medal)->SetSpriteName(S("first"));
        // The leading 2 is the list's number, counted from 1, so the unit expected below is entry
        // 1 of kUnitTexts.
        row->Setup(2, S(c.rank), S("n"), S("v"));
        EXPECT_EQ(row->medal->get_activeSelf(), c.sprite != nullptr);
        if (c.sprite != nullptr)
            EXPECT_EQ(U(row->medal->GetComponent<UIAtlasSprite>()->GetSpriteName()), c.sprite);
        EXPECT_EQ(U(row->unitLabel->GetText()), RankingRow::kUnitTexts[1]);
    }
}

TEST_F(Ranking, AnAnswerThatCannotBeUsedKeepsNothingAndTheNextOpeningAsksAgain)
{
    struct Case
    {
        const char* name;
        gs::WebAnswer answer;
        // Null leaves the log unchecked for that case; it does not demand an empty log.
        const char* logged;
        const char* box;
    };
    // The cut body is broken JSON, while the body with too few entries parses well and fails only
    // because its count of 2 does not match its single entry. Status 3 is a proper refusal, so its
    // own message is shown.
    const Case cases[] = {
        {"not JSON", {200, "<html>busy</html>"}, bank_screens::kUnreadableLine, web_screens::kUnreadableText},
        {"HTTP 500", {500, "{}"}, bank_screens::kFailedRequestLine, web_screens::kUnreachableText},
        {"a cut body", {200, R"({"status":0,"message":"ok","count":4,"data":[{"rank":"1","na)"},
         bank_screens::kUnreadableLine, web_screens::kUnreadableText},
        {"fewer entries than its count", {200, R"({"status":0,"message":"ok","count":2,"data":[{"rank":"1","name":"a","coins":"5"}]})"},
         bank_screens::kUnreadableLine, web_screens::kUnreadableText},
        {"status 3", {200, R"({"status":3,"message":"Rankings are resting"})"}, nullptr, "Rankings are resting"},
    };
    // Counts answers over all cases, because the web side's record is not emptied between them.
    // Each case adds one, the request for list 1.
    size_t asked = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The old capture is destroyed before the new one is made; a plain assignment would
        // construct the second while the first still exists. A new capture per case lets the count
        // below be exactly 1.
        m_Log.reset();
        m_Log = std::make_unique<LogCapture>();
        // Set before Open, whose frame can already send the request.
        web.SetFailure(R::kPath, c.answer);
        rt::Ref<RankingPanel> panel = Open();
        ASSERT_TRUE(Answered(++asked));
        if (c.logged != nullptr)
        {
            EXPECT_EQ(Logged(c.logged), 1);
        }
        EXPECT_EQ(BoxText(C::kMessageBoxName), c.box);
        EXPECT_TRUE(Rows(panel).empty());
        EXPECT_FALSE(GameGlobals::RankingAnswers[0]);
        EXPECT_FALSE(Waiting()) << "the indicator goes with the failed answer";
        EXPECT_EQ(web.Targets().back(), "/api/ranking?kind=wealth") << "list 2 is not asked";
        CloseBoxes();
        Close();
    }
    web.ClearFailures();
    rt::Ref<RankingPanel> panel = Open();
    // Five failed cases leave `asked` at 5, and this opening fetches both lists, so seven answers
    // are awaited.
    ASSERT_TRUE(Answered(asked + 2));
    EXPECT_EQ(Rows(panel), kWealth);
}

// The close button closes the panel the way the panel manager opened it: as a popup it takes the
// popup container with it, as the panel the panel container, and no container stays behind.
TEST_F(Ranking, TheCloseButtonClosesThePanelTheWayItWasOpened)
{
    // Built once as the prefab; the manager makes a new instance from it in both passes.
    Build(Prefab(C::kRankingPrefab, "Ranking"));
    for (const bool asPopup : {true, false})
    {
        SCOPED_TRACE(asPopup ? "popup" : "panel");
        if (asPopup)
            manager->OpenPopupPanel(S(C::kRankingPrefab));
        else
            manager->OpenPanel(S(C::kRankingPrefab));
        Frame();
        GO opened = Find(C::InstanceName("Ranking"));
        ASSERT_TRUE(opened);
        // The button is taken from the opened instance, because the prefab's own button belongs to
        // another object.
        Click(opened->GetComponent<RankingPanel>()->closeButton);
        Frame();
        EXPECT_FALSE(Find(C::InstanceName("Ranking")));
        EXPECT_EQ(manager->OpenPanelCount(), 0);
        EXPECT_FALSE(Find(C::InstanceName(C::kPopupContainerName)));
        EXPECT_FALSE(Find(C::InstanceName(C::kPanelContainerName)));
        CloseBoxes();
    }
}
} // namespace
} // namespace bank_test
