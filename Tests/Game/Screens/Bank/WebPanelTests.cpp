// The task list, phone binding, code redemption, the result list and detail, the web information
// panel and the web form against the loopback world and its web side.
#include "Tests/Game/Screens/Bank/BankWorld.h"

namespace bank_test
{
namespace
{
using N = ResultWebNames;

class WebPanels : public BankWorld
{
protected:
    // Counts the matching frames the server has received so far. The count does not start again
    // within a test, so callers take it before a step and compare it afterwards.
    int Sent(uint16_t main, uint16_t sub)
    {
        int n = 0;
        for (const gs::ReceivedFrame& f : m_Server->Frames())
            n += f.main == main && f.sub == sub ? 1 : 0;
        return n;
    }
    // The own score was asked for (110/140) once more than `before`.
    bool AskedScore(int before)
    {
        // The message has to travel to the server first, so this polls instead of comparing once.
        return Until([&] { return Sent(110, 140) > before; });
    }
};

// What one task row shows, gathered so that a whole list can be compared at once. The defaulted
// comparison covers all five members.
struct TaskShown
{
    std::string title, detail, current, shown;
    bool claimable;
    bool operator==(const TaskShown&) const = default;
};
// GoogleTest finds this through the namespace of TaskShown and prints readable rows when a
// comparison fails; it has to stay in that namespace.
std::ostream& operator<<(std::ostream& out, const TaskShown& t)
{
    return out << t.title << "/" << t.detail << "/" << t.current << "/" << t.shown << "/" << t.claimable;
}

// A row shows its progress (up to the target) and the server's target; Claim is offered only once
// the progress has reached the target and the task is not claimed yet.
TEST_F(WebPanels, TheTaskListShowsProgressUpToTheTargetAndAClaimAsksForTheScore)
{
    ASSERT_TRUE(LogOn());
    GO owner = MakeChild("Tasks", m_Root);
    rt::Ref<TaskListPanel> panel = AddScript<TaskListPanel>(owner);
    panel->rows = MakeChild("Rows", owner);
    AddScript<UIGridLayout>(panel->rows);
    Frame();
    ASSERT_TRUE(Answered(1));
    // Only the part before the first '&' is compared; the parameters after the account are left
    // open.
    EXPECT_EQ(LastTarget().substr(0, LastTarget().find('&')), "/api/tasks?account=player");
    std::vector<TaskShown> shown;
    std::vector<rt::Ref<TaskRow>> rows = ItemsUnder<TaskRow>(panel->rows);
    for (const rt::Ref<TaskRow>& row : rows)
        shown.push_back({U(row->titleLabel->GetText()), U(row->detailLabel->GetText()), U(row->currentLabel->GetText()),
                         U(row->shownLabel->GetText()), row->claimButton->get_activeSelf()});
    // The three rows cover the three outcomes: 3 of 5 is below the target, 5 of 5 can be claimed,
    // and 1 of 1 has reached its target but is claimed already, which the mark checked next
    // confirms.
    EXPECT_EQ(shown, (std::vector<TaskShown>{{"Winner", "Win three games", "3", "5", false},
                                             {"Player", "Play five games", "5", "5", true},
                                             {"Regular", "Sign in", "1", "1", false}}));
    EXPECT_TRUE(rows[2]->claimedMark->get_activeSelf());

    // Taken right before the click, so that a score request sent earlier cannot pass for the one
    // the claim causes.
    const int before = Sent(110, 140);
    Click(rows[1]->claimButton);
    ASSERT_TRUE(Answered(2));
    // The '&' on both sides makes the id match as a whole; "t20" would not pass.
    EXPECT_NE(LastTarget().find("&task=t2&"), std::string::npos) << LastTarget();
    EXPECT_EQ(BoxText(C::kMessageBoxName), "Reward claimed: 300 coins.") << "the task's reward in the list";
    ASSERT_TRUE(AskedScore(before)) << "a claim with status 0 asks the plaza for the score";
    EXPECT_FALSE(rows[1]->claimButton->get_activeSelf());
    EXPECT_TRUE(rows[1]->claimedMark->get_activeSelf());

    // A progress that is no number: the row keeps what it filled before and logs it.
    GO copy = MakeChild("Row", m_Root);
    rt::Ref<TaskRow> row = AddScript<TaskRow>(copy);
    row->detailLabel = LabelOn(LabelChild("Detail", copy));
    row->currentLabel = LabelOn(LabelChild("Current", copy));
    row->shownLabel = LabelOn(LabelChild("Shown", copy));
    row->titleLabel = LabelOn(LabelChild("Title", copy));
    // The "x" stands in the place of the progress. The title stays empty although "T" was passed,
    // so Setup reads the progress before it fills the title, and a failure there leaves both
    // labels untouched.
    row->Setup(0, S("T"), S("x"), S("5"), S("D"), S("t9"), S("open"));
    EXPECT_EQ(U(row->currentLabel->GetText()), "");
    EXPECT_EQ(U(row->titleLabel->GetText()), "");
    EXPECT_EQ(Logged(TaskRow::kFillFailedLine), 1);
}

TEST_F(WebPanels, APhoneIsBoundAfterItsCodeAndNotBefore)
{
    ASSERT_TRUE(LogOn());
    // Static, so the hook set below needs no capture and never refers to a variable that is gone,
    // even if it is called after the test has returned. The reset matters when the test is
    // repeated in one process.
    static int followUps;
    followUps = 0;
    PhoneBindPanel::AskUserInfoFollowUp = [] { ++followUps; };
    MakeChild(C::kPhoneBindHint, m_Root);
    GO owner = MakeChild("Phone", m_Root);
    rt::Ref<PhoneBindPanel> panel = AddScript<PhoneBindPanel>(owner);
    panel->phoneInput = InputChild("Phone", owner, "");
    // The code is filled in from the start while the phone is empty. The first click on Bind is
    // therefore refused for the missing request, not for a missing code.
    panel->codeInput = InputChild("Code", owner, gs::web::kPhoneCode);
    panel->requestButton = ButtonChild("Request", owner);
    panel->bindButton = ButtonChild("Bind", owner);
    panel->closeButton = ButtonChild("Close", owner);
    Frame();

    Click(panel->bindButton);
    EXPECT_EQ(BoxText(C::kMessageBoxName), PhoneBindPanel::kNoCodeYetText);
    CloseBoxes();
    Click(panel->requestButton);
    EXPECT_EQ(BoxText(C::kMessageBoxName), PhoneBindPanel::kNoPhoneText);
    CloseBoxes();
    // Gives a request sent by mistake time to arrive; without it the empty target list would prove
    // little.
    Settled();
    EXPECT_TRUE(web.Targets().empty()) << "neither sends anything";

    panel->phoneInput->GetComponent<UIInput>()->set_value(S("13800000000"));
    Click(panel->requestButton);
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(panel->codeState, 0);
    // The id comes with the answer to the code request and has to be kept until Bind, which sends
    // it back next to the typed code, as the target checked below shows.
    EXPECT_EQ(panel->requestId, gs::web::kPhoneRequestId);
    EXPECT_EQ(BoxText(C::kMessageBoxName), "A code is on its way");
    CloseBoxes();

    const int before = Sent(110, 140);
    Click(panel->bindButton);
    ASSERT_TRUE(Answered(2));
    EXPECT_NE(LastTarget().find("&request=4711&code=246810&"), std::string::npos) << LastTarget();
    EXPECT_EQ(BoxText(C::kMessageBoxName), "Your phone is bound");
    // The phone kept for the user is the typed one, and it is stored once the bind request has
    // been answered.
    EXPECT_EQ(U(data->SelfUser->Text305), "13800000000");
    EXPECT_FALSE(Find(C::kPhoneBindHint)) << "the lobby's hint goes";
    EXPECT_EQ(followUps, 1);
    EXPECT_TRUE(AskedScore(before));
    // No log line carries the phone or the code.
    EXPECT_EQ(Logged("13800000000"), 0);
    EXPECT_EQ(Logged(gs::web::kPhoneCode), 0);
}

TEST_F(WebPanels, ACodeIsRedeemedOnlyWhenTyped)
{
    ASSERT_TRUE(LogOn());
    GO owner = MakeChild("Redeem", m_Root);
    rt::Ref<RedeemCodePanel> panel = AddScript<RedeemCodePanel>(owner);
    panel->codeInput = InputChild("Code", owner, "");
    panel->redeemButton = ButtonChild("Redeem", owner);
    panel->closeButton = ButtonChild("Close", owner);
    Frame();
    Click(panel->redeemButton);
    EXPECT_EQ(BoxText(C::kMessageBoxName), RedeemCodePanel::kNoCodeText);
    CloseBoxes();
    Settled();
    EXPECT_TRUE(web.Targets().empty());

    struct Case
    {
        const char* code;
        const char* box;
        bool asksScore;
    };
    size_t asked = 0;
    // The refused code goes first, so the second pass also shows that a refusal does not block the
    // panel for the next code.
    for (const Case& c : {Case{"OTHER", "This code is not valid", false}, Case{gs::web::kRedeemCode, "Code redeemed", true}})
    {
        SCOPED_TRACE(c.code);
        const int before = Sent(110, 140);
        panel->codeInput->GetComponent<UIInput>()->set_value(S(c.code));
        Click(panel->redeemButton);
        ASSERT_TRUE(Answered(++asked));
        // The key is cut from the received target and put back into the expected text, so its
        // value is not tested, but everything before it has to match exactly. The 5 is the length
        // of "&key=".
        EXPECT_EQ(LastTarget(), std::string("/api/redeem?account=player&code=") + c.code + "&key=" +
                                    LastTarget().substr(LastTarget().find("&key=") + 5));
        EXPECT_EQ(BoxText(C::kMessageBoxName), c.box);
        // AskedScore would not do here: the refused code must send no score request, and an
        // absence can only be checked after everything under way has settled.
        Settled();
        EXPECT_EQ(Sent(110, 140) > before, c.asksScore);
        CloseBoxes();
    }
}

class Results : public WebPanels
{
protected:
    // Does not remove a list opened earlier, so callers read the rows from the grid of the panel
    // returned.
    rt::Ref<ResultQueryPanel> OpenList()
    {
        GO owner = MakeChild("Results", m_Root);
        rt::Ref<ResultQueryPanel> panel = AddScript<ResultQueryPanel>(owner);
        panel->grid = MakeChild("Grid", owner);
        AddScript<UIGridLayout>(panel->grid);
        Frame();
        return panel;
    }
};

TEST_F(Results, TheOwnRowOpensTheDetailWithItsValuesAndOtherwiseTheNotFoundView)
{
    // This test does not log on, so the account that marks the player's own row is set by hand.
    data->SelfUser->Account = S("player");
    rt::Ref<ResultQueryPanel> list = OpenList();
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(LastTarget(), "/api/results?action=list");
    std::vector<rt::Ref<ResultQueryItem>> items = ItemsUnder<ResultQueryItem>(list->grid);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(U(items[0]->titleLabel->GetText()), "Weekend cup");
    EXPECT_EQ(U(items[0]->valueLabel->GetText()), "1,000");
    // The rows were built when the answer came in; they get a frame of their own before one is
    // clicked.
    Frame();

    // Three rows, the second the player's: found, with that row's two values.
    Click(items[0]->button);
    ASSERT_TRUE(Answered(2));
    EXPECT_EQ(LastTarget(), "/api/results?action=entry&id=r1&value=1000") << "the separator is taken out";
    rt::Ref<ResultDetailPanel> detail = ResultDetailPanel::get_Instance();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->found, 1);
    EXPECT_EQ(U(detail->titleLabel->GetText()), "Weekend cup");
    EXPECT_EQ(U(detail->valueLabel->GetText()), "1,000");
    EXPECT_EQ(U(detail->firstLabel->GetText()), "2");
    EXPECT_EQ(U(detail->secondLabel->GetText()), "750");
    Frame();
    // The second page is opened twice with the first in between. A page that built its list at
    // each visit would show six names instead of three.
    Click(detail->secondTab);
    Click(detail->firstTab);
    Click(detail->secondTab);
    EXPECT_EQ(ChildTexts(detail->listGrid, "Name"), (std::vector<std::string>{"Rival one", "Player", "Rival two"}))
        << "the list is built once";
    EXPECT_FALSE(detail->ownGroup->get_activeSelf());
    EXPECT_TRUE(detail->listPage->get_activeSelf());
    Click(detail->closeButton);
    Frame();
    EXPECT_FALSE(ResultDetailPanel::get_Instance());

    // The placeholder value asks nothing; an entry without the player's row opens the not-found view.
    Click(items[1]->button);
    // The count must still be 2 after settling, the list and the first entry, which shows that the
    // click on the second row sent nothing.
    Settled();
    EXPECT_EQ(web.Targets().size(), 2u);
    // The arguments are title, value and id. With the number "5" in place of the placeholder the
    // same row does send its request, the third in all.
    items[1]->SetData(S("Night cup"), S("5"), S("r2"));
    Click(items[1]->button);
    ASSERT_TRUE(Answered(3));
    detail = ResultDetailPanel::get_Instance();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->found, 0);
    EXPECT_TRUE(detail->notFoundGroup->get_activeSelf());
    EXPECT_FALSE(detail->ownGroup->get_activeSelf());
    Frame();
    Click(detail->secondTab);
    EXPECT_EQ(ChildTexts(detail->listGrid, "Name").size(), 2u) << "page two still lists both rows";
}

TEST_F(Results, AnEmptyOrRefusedListShowsItsTextAndBuildsNoRows)
{
    struct Case
    {
        const char* name;
        gs::WebAnswer answer;
        const char* box;
    };
    // Count 0 comes with status 0, so it is a valid answer that still ends in a message box. The
    // refusal shows the server's own text, and the unreadable body shows the general one.
    const Case cases[] = {
        {"count 0", {200, R"({"status":0,"message":"ok","count":0,"data":[]})"}, N::kNoEntriesText},
        {"status 6", {200, R"({"status":6,"message":"Closed for today"})"}, "Closed for today"},
        {"not JSON", {200, "x"}, web_screens::kUnreadableText},
    };
    size_t asked = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Replaces the answer of the case before on the same path, and is set before OpenList,
        // whose frame can already send the request.
        web.SetFailure(N::kPath, c.answer);
        rt::Ref<ResultQueryPanel> list = OpenList();
        ASSERT_TRUE(Answered(++asked));
        EXPECT_EQ(BoxText(C::kMessageBoxName), c.box);
        EXPECT_TRUE(ItemsUnder<ResultQueryItem>(list->grid).empty());
        CloseBoxes();
    }
}

TEST_F(WebPanels, TheWebInformationPanelFillsItsLabelsFromTheFirstEntry)
{
    GO owner = MakeChild("WebInfo", m_Root);
    rt::Ref<WebInfoPanel> panel = AddScript<WebInfoPanel>(owner);
    // The array is filled completely before the frame runs, so each label exists by the time the
    // answer is written into them.
    panel->labels = rt::NewArray<rt::Ref<UILabel>>(WebInfoPanel::kLabelCount);
    for (int i = 0; i < WebInfoPanel::kLabelCount; ++i)
        (*panel->labels)[i] = LabelOn(LabelChild(("L" + std::to_string(i)).c_str(), owner));
    panel->firstPage = MakeChild("Page1", owner);
    panel->secondPage = MakeChild("Page2", owner);
    panel->firstTab = ButtonChild("Tab1", owner);
    panel->secondTab = ButtonChild("Tab2", owner);
    Frame();
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(LastTarget(), "/api/results?action=info&id=0&value=0");
    std::vector<std::string> texts;
    for (int i = 0; i < WebInfoPanel::kLabelCount; ++i)
        texts.push_back(U((*panel->labels)[i]->GetText()));
    // Eleven values fill fourteen labels: v3, v4 and v5 appear twice, at indexes 2 to 4 and again
    // at 6 to 8. Only the first label gets the suffix.
    EXPECT_EQ(texts, (std::vector<std::string>{std::string("v1") + WebInfoPanel::kNameSuffix, "v2", "v3", "v4", "v5",
                                               "v6", "v3", "v4", "v5", "v7", "v8", "v9", "v10", "v11"}));
    Click(panel->secondTab);
    EXPECT_TRUE(panel->secondPage->get_activeSelf());
    EXPECT_FALSE(panel->firstPage->get_activeSelf());
    // The button of the page on show is hidden and the other one is visible, so a click can only
    // lead to the other page.
    EXPECT_TRUE(panel->firstTab->get_activeSelf());
    EXPECT_FALSE(panel->secondTab->get_activeSelf());
}

TEST_F(WebPanels, TheWebFormSendsBothTextsAndAsksForTheScore)
{
    ASSERT_TRUE(LogOn());
    GO owner = MakeChild("Form", m_Root);
    rt::Ref<WebFormPanel> panel = AddScript<WebFormPanel>(owner);
    // These two fields hold the input component itself, unlike the phone and code fields of the
    // other panels, which hold the object that carries it.
    panel->firstInput = AddScript<UIInput>(MakeChild("First", owner));
    panel->secondInput = AddScript<UIInput>(MakeChild("Second", owner));
    panel->submitButton = ButtonChild("Submit", owner);
    panel->closeButton = ButtonChild("Close", owner);
    Frame();
    struct Case
    {
        const char* first;
        const char* second;
        const char* box;
    };
    // Each case leaves exactly one text empty, so the box shown tells which of the two checks
    // stopped the form.
    for (const Case& c : {Case{"", "b", WebFormPanel::kNoFirstText}, Case{"a", "", WebFormPanel::kNoSecondText}})
    {
        SCOPED_TRACE(c.box);
        panel->firstInput->set_value(S(c.first));
        panel->secondInput->set_value(S(c.second));
        Click(panel->submitButton);
        EXPECT_EQ(BoxText(C::kMessageBoxName), c.box);
        CloseBoxes();
    }
    Settled();
    EXPECT_TRUE(web.Targets().empty());
    const int before = Sent(110, 140);
    // Two blanks pass the check for an empty text and arrive as "%20%20", so the panel does not
    // trim what was typed.
    panel->firstInput->set_value(S("  "));
    // The '&' has to arrive as "%26"; sent as it is, it would end the address and begin another
    // parameter.
    panel->secondInput->set_value(S("Road 1 & 2"));
    Click(panel->submitButton);
    ASSERT_TRUE(Answered(1));
    // The whole target is compared, so an additional parameter or another order would fail too.
    EXPECT_EQ(LastTarget(), "/api/form?account=player&name=%20%20&address=Road%201%20%26%202") << "blanks are text";
    EXPECT_EQ(BoxText(C::kMessageBoxName), "Your form was received");
    EXPECT_TRUE(AskedScore(before));
}
} // namespace
} // namespace bank_test
