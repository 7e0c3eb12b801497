// A play-through of the real client from the lobby's offer to the top-up popup, on the landscape
// screen: the player logs on, and with a balance below the member card's price a finger on the
// lobby's Offer button asks the web side for the offer, confirms its price and is asked to top up;
// a finger on that box's confirm opens the recharge popup over the lobby, with the web side's
// recharge catalogue as its rows and the own balance. The popup is read (the kit's layout check)
// and compared with the project's reference image, and its Close takes it away.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/Screens/Shop/Recharge.h"
#include "Tests/Tools/PlayThrough/LobbyOffer.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

const std::string kPopup = C::InstanceName(C::kRechargePopupName);
constexpr uint32_t kBalance = 20; // below the card's price

struct Observed
{
    RunResult result;
    std::string priceQuestion = "(not read)", topUpQuestion = "(not read)";
    int rows = -1;
    std::string balance = "(not read)";
    Capture popup;
    bool closed = false;
};
Observed s_Seen;

void AddRoad(ClientRun& run)
{
    run.screen = kLandscapeScreen;
    ThenLogOnToLobby(run);
    run.ThenTapWhenShown(C::InstanceName("SignIn"), C::kSignInCloseButton, 5.0);
    // The lobby asked for the score when it started; the balance the test sets comes after it.
    ThenBalanceAfterScore(run, kBalance);
    ThenConfirmOffer(run, &s_Seen.priceQuestion);
    run.Then("the question to top up", [](ClientRun&) {
        s_Seen.topUpQuestion = BoxText(C::kConfirmBoxName);
        return s_Seen.topUpQuestion != s_Seen.priceQuestion && s_Seen.topUpQuestion != "(no box)";
    }, 5.0);
    run.ThenTap(C::kBoxOkButton);
    run.ThenWaitForObject(kPopup, 5.0);
    run.Then("the catalogue's rows", [](ClientRun& r) {
        static double from = -1;
        if (!NamedObject(C::InstanceName("RechargeItem")))
            return false;
        if (from < 0)
            from = r.Now();
        if (r.Now() - from < 1.0)
            return false;
        s_Seen.rows = CountLiveObjects(OlvexEngine::TypeOf<RechargeItem>());
        s_Seen.balance = LabelText(kPopup + "/Balance");
        return ReadCapture(r, &s_Seen.popup);
    }, 5.0);
    run.ThenCheckLayout("the recharge popup");
    run.ThenTap(kPopup + "/" + C::kBoxCloseButton);
    run.Then("the popup closes", [](ClientRun&) {
        s_Seen.closed = !NamedObject(kPopup);
        return s_Seen.closed;
    }, 3.0);
}

class LobbyTopUp : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) { AddRoad(run); }, 90.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(LobbyTopUp, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

// The offer's low-balance question leads to the recharge popup: the catalogue's rows (the web
// side's entries after the first) and the own balance; its Close takes it away.
TEST_F(LobbyTopUp, TopUpNowOpensTheRechargePopup)
{
    EXPECT_EQ(s_Seen.topUpQuestion, LobbyHomePanel::kBalanceTooLow);
    EXPECT_GT(s_Seen.rows, 0);
    EXPECT_EQ(s_Seen.balance, std::to_string(kBalance));
    EXPECT_TRUE(s_Seen.closed);
}

TEST_F(LobbyTopUp, TheRechargePopupLooksAsTheProjectMadeIt)
{
    ExpectLikeReference(s_Seen.popup, "lobby_recharge_popup.png", "OLVEX_WRITE_LOBBY_RECHARGE_CAPTURE", 1136, 640);
}
} // namespace
} // namespace playthrough
