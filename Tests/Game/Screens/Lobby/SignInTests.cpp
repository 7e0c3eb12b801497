// The daily sign-in against the loopback game server: the cells of the logon's sign-in state,
// today's cell sending the sign-in and the answer handled once (one refresh, one reward popup),
// other days' cells, a day already signed, the rewards' texts and icons, and refused or cut-short
// answers.
#include "Tests/Game/Screens/Lobby/LobbyWorld.h"

namespace lobby_test
{
namespace
{
class SignIn : public LobbyWorld
{
protected:
    // Logs on with `days` signed and today signed or not, and opens the sign-in panel.
    void OpenWith(int32_t days, bool signedToday)
    {
        config.users[0].signedDays = days;
        config.users[0].signedToday = signedToday;
        RestartGameServer();
        ASSERT_TRUE(LogOn());
        logonFrames = server->Frames().size();
        manager->OpenPanel(S(ContentNames::kSignInPanelPrefab));
        Frame();
        Frame();
        ASSERT_EQ(Cells().size(), 7u);
    }
    std::vector<rt::Ref<SignInDayItem>> Cells()
    {
        std::vector<rt::Ref<SignInDayItem>> cells;
        GO grid = Find(ContentNames::kSignInDayGrid);
        if (!grid)
            return cells;
        rt::Ref<OlvexEngine::Transform> t = grid->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            cells.push_back(t->GetChild(i)->get_gameObject()->GetComponent<SignInDayItem>());
        return cells;
    }
    int CountOf(uint16_t main, uint16_t sub)
    {
        int n = 0;
        const std::vector<gs::ReceivedFrame> frames = server->Frames();
        for (size_t i = logonFrames; i < frames.size(); ++i)
            n += frames[i].main == main && frames[i].sub == sub ? 1 : 0;
        return n;
    }
    static int LiveRewardPopups()
    {
        rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<RewardPopup>());
        return all ? all->Length() : 0;
    }
    static std::string Shown(const rt::Ref<UILabel>& label)
    {
        rt::Ref<rt::String> text = label->GetText();
        return text ? U(text) : "";
    }
    size_t logonFrames = 0;
};

// Three days signed, today not: cells 0..2 marked without a button, today's cell lit; a tap on
// cell 5 sends nothing, a tap on cell 3 sends the sign-in; the answer (day 3: five props of kind
// 1003) asks for the prop box once, closes the panel and shows one reward popup.
TEST_F(SignIn, TodaysCellSignsInAndTheAnswerIsHandledOnce)
{
    OpenWith(3, false);
    const std::vector<rt::Ref<SignInDayItem>> cells = Cells();
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i]->signedMark->get_activeSelf(), i < 3);
        EXPECT_EQ(cells[i]->dayButton->get_activeSelf(), i >= 3);
    }
    EXPECT_EQ(U(cells[3]->dayButton->GetComponent<UIAtlasSprite>()->GetSpriteName()), UIAssetNames::kSignInHighlight);

    Click(cells[5]->dayButton);
    Frames(20);
    EXPECT_EQ(CountOf(101, 126), 0);

    Click(cells[3]->dayButton);
    ASSERT_TRUE(Until([&] { return RewardPopup::get_Instance() != nullptr; }));
    Frames(20);
    EXPECT_EQ(CountOf(101, 126), 1);
    EXPECT_EQ(CountOf(130, 3), 1) << "one prop box request for the prop reward";
    EXPECT_EQ(CountOf(110, 140), 0);
    EXPECT_EQ(LiveRewardPopups(), 1);
    EXPECT_EQ(U(RewardPopup::get_Instance()->amountLabel->GetText()), std::string(RewardPopup::kAmountPrefix) + "5");
    EXPECT_FALSE(Find(ContentNames::InstanceName("SignIn")));
    EXPECT_TRUE(GameGlobals::SignedThisRun);
    EXPECT_TRUE(data->SelfUser->SignInState->Flag);
}

// Today signed already: a tap on an unsigned day says so and sends nothing.
TEST_F(SignIn, ADaySignedAlreadySaysSo)
{
    OpenWith(2, true);
    Click(Cells()[4]->dayButton);
    Frame();
    EXPECT_EQ(BoxText(ContentNames::kMessageBoxName), SignInDayItem::kAlreadySigned);
    Click(Cells()[2]->dayButton);
    Frames(10);
    EXPECT_EQ(CountOf(101, 126), 0);
}

// The day cells' rewards: a currency day shows the count times the kind and the unit with the
// kind's icon; a prop day the kind's icon and the prefix with the count.
TEST_F(SignIn, EachDayShowsItsReward)
{
    config.signIn = gs::SignInCycle{{6000, 1003, 3000, 1005, 6000, 1001, 1002},
                                    {0, 1, 0, 1, 1, 2, 1},
                                    {2, 5, 4, 1, 3, 6, 7}};
    OpenWith(0, false);
    struct Case
    {
        int day;
        std::string amount;
        int icon; // index among kinds 1001..1005, 3000, 6000; -1: none
    };
    const Case cases[] = {
        {0, "12000" + std::string(SignInDayItem::kUnitText), 6},
        {1, std::string(SignInDayItem::kAmountPrefix) + "5", 2},
        {2, "12000" + std::string(SignInDayItem::kUnitText), 5},
        {3, std::string(SignInDayItem::kAmountPrefix) + "1", 4},
        {4, "", -1}, // kind 6000 marked as a prop: nothing
        {5, "", -1}, // an unknown flag: nothing
    };
    const std::vector<rt::Ref<SignInDayItem>> cells = Cells();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.day);
        rt::Ref<SignInDayItem> cell = cells[c.day];
        EXPECT_EQ(Shown(cell->amountLabel), c.amount);
        for (int i = 0; i < 7; ++i)
        {
            GO icon = i < 5 ? (*cell->itemIcons)[i] : (*cell->currencyIcons)[i - 5];
            EXPECT_EQ(icon->get_activeSelf(), i == c.icon) << "icon " << i;
        }
        EXPECT_EQ(U(cell->indexLabel->GetText()), std::to_string(c.day));
    }
    EXPECT_EQ(U(cells[0]->dayTitleLabel->GetText()), "第一天");
}

// An answer cut short reads as a refusal: the failure box; the panel stays and today's cell still
// signs in.
TEST_F(SignIn, ACutShortAnswerShowsTheFailure)
{
    OpenWith(3, false);
    std::optional<gs::ConnectionId> plaza = server->WaitForConnection(server->PlazaPort());
    ASSERT_TRUE(plaza);
    ASSERT_TRUE(server->Send(*plaza, 101, 127, {}));
    ASSERT_TRUE(Until([&] { return BoxText(ContentNames::kMessageBoxName) == SignInPanel::kFailedText; }));
    OlvexEngine::Object::DestroyImmediate(
        rt::Ref<OlvexEngine::Object>(Find(ContentNames::InstanceName(ContentNames::kMessageBoxName)).get()));
    EXPECT_TRUE(Find(ContentNames::InstanceName("SignIn")));
    EXPECT_FALSE(GameGlobals::SignedThisRun);
    Click(Cells()[3]->dayButton);
    ASSERT_TRUE(Until([&] { return RewardPopup::get_Instance() != nullptr; }));
    EXPECT_EQ(CountOf(110, 140), 0);
}
} // namespace
} // namespace lobby_test
