// Every action answered, on the landscape screen, through the real shell against the loopback
// servers: each tap below ends in a box that says what happened, read and answered by finger.
// Quick says why no game was found (the loopback world lists no room of the quick game); the Match
// and Club site buttons say that links cannot be opened on this device; a claimed task says its
// reward; a new name says it is the name now; the store's Buy says payments are not available here;
// the web payment's two ways (wallet and bank card) each show the wait with its cancel, then the
// order the web side placed (which this device cannot pay), and a web side that fails says it
// cannot be reached. The daily sign-in panel opens by itself on the day's first lobby, and not when
// the player logs out and back into the lobby.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Lobby/HomeEntry.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/Screens/Lobby/TaskPanels.h"
#include "Game/Screens/Shop/Purchase.h"
#include "Game/Screens/Shop/Recharge.h"
#include "Game/Screens/Shop/ShopSupport.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/WebSide.h"

#include <gtest/gtest.h>

#include <map>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;

const std::string kSignIn = C::InstanceName("SignIn");
const std::string kWebPay = C::InstanceName("WebPay");

struct Observed
{
    std::map<std::string, std::string> boxes; // what each action's box said
    bool signInFirst = false, signInAgain = true;
    bool waitA = false, waitB = false;        // the wait and its cancel up after each way's tap
    std::string product = "(not read)";       // the offer the shop's row stands for
    std::string offerName = "(not read)", offerCoins = "(not read)"; // what its row showed
    Capture order;
};
Observed s_Seen;

// The task row of that id renamed `name` (its rows share one name); false while none is there.
bool NameTaskRow(const char* id, const char* name)
{
    rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<TaskRow>());
    for (int32_t i = 0; all && i < all->Length(); ++i)
    {
        auto* row = rt::As<TaskRow>(all->GetReference(i));
        if (row != nullptr && row->taskId && rt::StringToUtf8(row->taskId.get()) == id)
        {
            row->get_gameObject()->set_name(rt::NewStringUtf8(name));
            return true;
        }
    }
    return false;
}

// The box an action brought, noted under `what`, then answered by its button.
void ThenBoxSays(ClientRun& run, const std::string& what)
{
    run.Then("the box of " + what, [what](ClientRun&) {
        const std::string text = BoxText(C::kMessageBoxName);
        if (text == "(no box)")
            return false;
        s_Seen.boxes[what] = text;
        return true;
    }, 5.0);
    run.ThenCheckLayout("the box of " + what);
    run.ThenTap(C::kBoxActionButton);
    run.Then("the box of " + what + " answered", [](ClientRun&) { return !NamedObject(C::InstanceName(C::kMessageBoxName)); });
}

// The web payment's way `button`: its wait with its cancel (noted in `wait`), then its answer.
void ThenPayBy(ClientRun& run, const char* button, bool* wait)
{
    run.ThenTap(button);
    run.Then(std::string("the wait of ") + button, [wait](ClientRun&) {
        *wait = bool(NamedObject(C::kPayMask)) && bool(NamedObject(C::kPayMaskCancelButton));
        return *wait;
    }, 3.0);
}

class Answers : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Run = &RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            ThenLogOnToLobby(run);
            run.ThenWaitForObject(kSignIn, 5.0);
            run.Then("the sign-in panel opened by itself", [](ClientRun&) { return s_Seen.signInFirst = true; });
            run.ThenTap(C::kSignInCloseButton);
            run.Then("the sign-in panel closes", [](ClientRun&) { return !NamedObject(kSignIn); });

            run.ThenTap(C::kLobbyButtons[1]);
            ThenBoxSays(run, "Quick");
            run.ThenTap(C::kLinkButtonA);
            ThenBoxSays(run, "Match site");
            run.ThenTap(C::kLinkButtonB);
            ThenBoxSays(run, "Club site");

            run.ThenTap(C::kLobbyButtons[7]);
            // The loopback world's task "t2" (reward 300), by a name of its own.
            run.Then("the task rows", [](ClientRun&) { return NameTaskRow("t2", "TaskT2"); }, 5.0);
            run.ThenTap("TaskT2/ClaimButton");
            ThenBoxSays(run, "a task's claim");
            run.ThenPressKey("Escape");

            run.ThenTap(C::kLobbyAvatar);
            run.ThenWaitForObject(C::kUserNicknameButton, 3.0);
            run.ThenTap(C::kUserNicknameButton);
            run.ThenWaitForObject(C::InstanceName("Nickname"), 3.0);
            run.ThenType(C::kNicknameInput, "Kim");
            run.ThenTap(C::kAccountConfirmButton);
            ThenBoxSays(run, "the rename");
            run.ThenPressKey("Escape");

            run.ThenTap(C::kLobbyButtons[4]);
            run.ThenWaitForObject(C::InstanceName(C::kShopWindowName), 3.0);
            run.ThenTap(C::kShopTabButtons[0]);
            run.ThenWaitForObject(C::InstanceName("RechargeItem"), 5.0);
            run.ThenTap(C::InstanceName("RechargeItem"));
            run.ThenWaitForObject(C::InstanceName("StorePay"), 3.0);
            run.Then("the tapped offer", [](ClientRun&) {
                s_Seen.product = RechargeItem::SelectedKey ? rt::StringToUtf8(RechargeItem::SelectedKey.get()) : "(none)";
                rt::Ref<OlvexEngine::GameObject> row = NamedObject(C::InstanceName("RechargeItem"));
                rt::Ref<RechargeItem> item = row ? row->GetComponent<RechargeItem>() : nullptr;
                if (!item)
                    return false;
                s_Seen.offerName = rt::StringToUtf8(item->nameLabel->GetText().get());
                s_Seen.offerCoins = rt::StringToUtf8(item->amountLabel->GetText().get());
                return true;
            });
            run.ThenTap(C::kStoreBuyButton);
            ThenBoxSays(run, "the store's Buy");
            run.ThenTap(C::InstanceName("StorePay") + "/" + C::kShopSwitchButton);
            run.ThenWaitForObject(kWebPay, 3.0);
            run.Then("slow web payments", [](ClientRun& r) {
                r.WebSide()->SetDelay(shop_screens::ShopWeb::kRechargePath, 1500);
                return true;
            });
            ThenPayBy(run, C::kWebPayButtons[0], &s_Seen.waitA);
            ThenBoxSays(run, "the wallet");
            ThenPayBy(run, C::kWebPayButtons[1], &s_Seen.waitB);
            run.Then("the bank card's answer", [](ClientRun&) { return BoxText(C::kMessageBoxName) != "(no box)"; }, 5.0);
            run.Then("the answer drawn", [](ClientRun& r) {
                static double from = -1;
                if (from < 0)
                    from = r.Now();
                return r.Now() - from >= 0.5;
            });
            run.ThenCheckLayout("the bank card's answer");
            // The answer over the payment panel, the wait gone.
            run.Then("read the bank card's answer", [](ClientRun& r) { return ReadCapture(r, &s_Seen.order); });
            ThenBoxSays(run, "the bank card");
            run.Then("a failing web side", [](ClientRun& r) {
                r.WebSide()->SetDelay(shop_screens::ShopWeb::kRechargePath, 0);
                r.WebSide()->SetFailure(shop_screens::ShopWeb::kRechargePath, gs::WebAnswer{503, "unavailable"});
                return true;
            });
            run.ThenTap(C::kWebPayButtons[1]);
            ThenBoxSays(run, "a failed payment");
            run.Then("the web side again", [](ClientRun& r) {
                r.WebSide()->ClearFailures();
                return true;
            });
            run.ThenPressKey("Escape");
            run.ThenPressKey("Escape");

            // Out to the login and back into the lobby the same day: no sign-in panel by itself.
            run.ThenTap(C::kLobbyButtons[8]);
            run.ThenWaitForObject(C::kLogoutButton, 3.0);
            run.ThenTap(C::kLogoutButton);
            run.Then("the login scene", [](ClientRun&) {
                return Engine().LoadedLevelName() == C::kLoginScene && NamedObject(C::kLoginButton);
            }, 5.0);
            ThenLogInToLobby(run, "player", "secret");
            run.Then("the lobby's first seconds", [](ClientRun& r) {
                static double from = -1;
                if (from < 0)
                    from = r.Now();
                if (NamedObject(kSignIn))
                    return s_Seen.signInAgain = true;
                s_Seen.signInAgain = false;
                return r.Now() - from >= 3.0;
            }, 5.0);
        }, 150.0);
    }
    void SetUp() override { ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error << "\n" << s_Run->log; }
    static const RunResult* s_Run;
};
const RunResult* Answers::s_Run = nullptr;

TEST_F(Answers, EveryStepFinished)
{
    for (const std::string& failure : s_Run->failures)
        ADD_FAILURE() << failure;
}

TEST_F(Answers, EveryTapIsAnsweredByABoxThatSaysWhatHappened)
{
    const std::map<std::string, std::string> said = {
        {"Quick", LobbyHomePanel::kNoQuickGame},
        {"Match site", ExternalLinkPanel::kNoLinksText},
        {"Club site", ExternalLinkPanel::kNoLinksText},
        // The loopback world's task t2 gives 300.
        {"a task's claim", "Reward claimed: 300 coins."},
        {"the rename", "Your name is now Kim."},
        {"the store's Buy", InAppPurchasePanel::kNotAvailableText},
        // What was ordered as its row showed it, that it is not paid, and the web side's order number
        // (which names the way and the offer) last.
        {"the wallet", "Your order of " + s_Seen.offerName + " (" + s_Seen.offerCoins +
                           " coins) is placed, but it cannot be paid on this device. Order number: order-pay_a-" +
                           s_Seen.product},
        {"the bank card", "Your order of " + s_Seen.offerName + " (" + s_Seen.offerCoins +
                              " coins) is placed, but it cannot be paid on this device. Order number: order-pay_b-" +
                              s_Seen.product},
        {"a failed payment", "The web service cannot be reached. Please try again later."},
    };
    EXPECT_EQ(s_Seen.boxes, said);
    EXPECT_TRUE(s_Seen.waitA) << "the wallet's wait with its cancel";
    EXPECT_TRUE(s_Seen.waitB) << "the bank card's wait with its cancel";
    for (const char* way : {"pay_a", "pay_b"})
        EXPECT_NE(s_Run->log.find(std::string(WebPayPanel::kPayLine) + " " + way), std::string::npos) << way << " logged";
    EXPECT_EQ(s_Run->log.find("KeyNotFoundException"), std::string::npos);
    EXPECT_EQ(s_Run->log.find("server list: "), std::string::npos) << "no exception for a kind the list lacks";
}

TEST_F(Answers, TheBankCardsAnswerMatchesItsReference)
{
    ExpectLikeReference(s_Seen.order, "answers_bank_card_order.png", "OLVEX_WRITE_ANSWERS_CAPTURE", 1136, 640);
}

TEST_F(Answers, TheDailySignInOpensByItselfOnTheDaysFirstLobbyOnly)
{
    EXPECT_TRUE(s_Seen.signInFirst);
    EXPECT_FALSE(s_Seen.signInAgain) << "back in the lobby the same day";
}
} // namespace
} // namespace playthrough
