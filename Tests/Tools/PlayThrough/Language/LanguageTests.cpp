// A play-through of one language at a time on the landscape screen: the player starts in Chinese,
// reaches the lobby and turns the game to English by the settings' language button; in the frame
// after the tap, the lobby behind the settings already shows its coins in the English number format,
// and turned back, in the Chinese one. Then, in Chinese, the member card's offer (which says it
// takes the balance), the shop's pages (recharge, cards, props), the own user's panel, the bank,
// the mail box with the world's mails and one of them, the rankings and the tasks show no text of
// the other language (the world's names aside): the names of the props, the captions the shop
// sets, the web side's and the server's texts. The prop page is compared with a reference capture.
#include "Game/Content/ContentNames.h"
#include "Game/Content/TextTable.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

struct Seen
{
    RunResult result;
    int64_t score = -1;
    // The lobby's coins: before the switch, in the frame after each tap on the language button.
    std::string coinsBefore = "(not read)", coinsEnglish = "(not read)", coinsChinese = "(not read)";
    // Each screen's language faults, by the screen's name.
    std::map<std::string, std::vector<std::string>> faults;
    Capture props;
    std::string offer = "(not read)";
};
Seen s_Seen;

std::string LobbyCoins()
{
    rt::Ref<LobbyHomePanel> lobby = LobbyHomePanel::get_Instance();
    rt::Ref<rt::String> text = lobby && lobby->scoreLabel ? lobby->scoreLabel->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "(no lobby)";
}

bool IsChinese()
{
    return rt::StringToUtf8(Localization::get_CurrentLanguage().get()) == TextTable::kLanguages[0];
}

Step Pause(double seconds)
{
    auto from = std::make_shared<double>(-1.0);
    return [from, seconds](ClientRun& run) {
        if (*from < 0)
            *from = run.Now();
        return run.Now() - *from >= seconds;
    };
}

// The screen settles, passes the layout check and is read for the other language's texts.
void ThenReadScreen(ClientRun& run, const std::string& screen)
{
    run.Then(screen + " settles", Pause(0.6), 3.0);
    run.ThenCheckLayout(screen);
    run.Then("the language of " + screen, [screen](ClientRun&) {
        // The account's name, as typed at the logon, and the web side's ranked players are names
        // too.
        std::vector<std::string> names = WorldNames(olvex::gameserver::DefaultScriptConfig());
        names.insert(names.end(), {"player", "Ace", "Bamboo", "Circle", "Dragon", "Wind"});
        s_Seen.faults[screen] = LanguageFaults(IsChinese(), names);
        return true;
    });
}

// A tap on the language button; the frame after it is read.
void ThenTurnLanguage(ClientRun& run, bool toChinese, std::string* coins)
{
    run.ThenTap(C::kLanguageButton);
    run.Then(toChinese ? "the frame in Chinese" : "the frame in English", [toChinese, coins](ClientRun&) {
        if (IsChinese() != toChinese)
            return false;
        *coins = LobbyCoins();
        return true;
    }, 1.0);
}

void Steps(ClientRun& run)
{
    run.screen = kLandscapeScreen;
    run.language = TextTable::kLanguages[0];
    // The world's mails, whose texts the mail box shows.
    run.configure = [](olvex::gameserver::ScriptConfig& config) { config.users[0].mails = olvex::gameserver::SampleMails(); };
    ThenLogOnToLobby(run);
    run.ThenTapWhenShown(C::InstanceName("SignIn"), C::kSignInCloseButton, 5.0);
    run.Then("the lobby's coins", [](ClientRun& r) {
        std::optional<olvex::gameserver::ScriptUser> account = r.Script()->AccountOf(1000);
        s_Seen.score = account ? account->score : -1;
        s_Seen.coinsBefore = LobbyCoins();
        return s_Seen.coinsBefore == CoinsText(s_Seen.score, TextTable::kLanguages[0]);
    }, 5.0);
    ThenReadScreen(run, "the lobby");
    run.ThenTap(C::kLobbyButtons[8]);
    run.ThenWaitForObject(C::kLanguageButton, 5.0);
    ThenTurnLanguage(run, false, &s_Seen.coinsEnglish);
    ThenReadScreen(run, "the settings in English");
    ThenTurnLanguage(run, true, &s_Seen.coinsChinese);
    ThenReadScreen(run, "the settings in Chinese");
    run.ThenTap(C::kBoxCloseButton);
    run.Then("the settings close", [](ClientRun&) { return !NamedObject(C::kLanguageButton); }, 3.0);

    run.ThenTap(C::kLobbyButtons[2]);
    run.ThenWaitForObject(C::InstanceName(C::kConfirmBoxName), 5.0);
    ThenReadScreen(run, "the member card's offer");
    run.Then("the offer's question", [](ClientRun&) {
        s_Seen.offer = BoxText(C::kConfirmBoxName);
        return true;
    });
    run.ThenTap(C::kBoxCancelButton);
    run.Then("the offer's box closes", [](ClientRun&) { return !NamedObject(C::InstanceName(C::kConfirmBoxName)); }, 3.0);

    run.ThenTap(C::kLobbyButtons[4]);
    run.ThenWaitForObject(C::kShopTabButtons[0], 5.0);
    ThenReadScreen(run, "the shop's recharge page");
    run.ThenTap(C::kShopTabButtons[1]);
    ThenReadScreen(run, "the shop's card page");
    run.ThenTap(C::kShopTabButtons[2]);
    ThenReadScreen(run, "the shop's prop page");
    run.Then("the prop page's capture", [](ClientRun& r) { return ReadCapture(r, &s_Seen.props); });
    run.ThenTap(C::kBoxCloseButton);
    run.Then("the shop closes", [](ClientRun&) { return !NamedObject(C::kShopTabButtons[0]); }, 3.0);

    run.ThenTap(C::kLobbyAvatar);
    run.ThenWaitForObject(C::InstanceName(C::kUserInfoName), 3.0);
    ThenReadScreen(run, "the own user's panel");
    run.ThenTap(C::kAccountCloseButton);
    run.Then("the own user's panel closes", [](ClientRun&) { return !NamedObject(C::InstanceName(C::kUserInfoName)); },
             3.0);

    run.ThenTap(C::kLobbyButtons[5]);
    run.ThenWaitForObject(C::kBankKnob, 3.0);
    ThenReadScreen(run, "the bank");
    run.ThenTap(C::kBankCloseButton);
    run.Then("the bank closes", [](ClientRun&) { return !NamedObject(C::kBankKnob); }, 3.0);

    run.ThenTap(C::kLobbyButtons[6]);
    run.ThenWaitForObject(C::kMailBackButton, 3.0);
    run.ThenWaitForObject(C::InstanceName(C::kMailRowName), 3.0);
    ThenReadScreen(run, "the mail box");
    run.ThenTap(C::InstanceName(C::kMailRowName));
    run.ThenWaitForObject(C::kMailDetailContent, 3.0);
    ThenReadScreen(run, "a mail");
    run.ThenTap(C::kMailBackButton);
    run.ThenTap(C::kMailBackButton);
    run.Then("the mail box closes", [](ClientRun&) { return !NamedObject(C::kMailBackButton); }, 3.0);

    run.ThenTap(C::kLobbyButtons[9]);
    ThenReadScreen(run, "the rankings");
    run.ThenTap(C::kBoxCloseButton);
    run.Then("the rankings settle", Pause(0.5), 3.0);

    run.ThenTap(C::kLobbyButtons[7]);
    run.Then("the tasks", Pause(1.5), 3.0);
    ThenReadScreen(run, "the tasks");
}

class OneLanguage : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_Seen.result = RunOnce(&Steps, 150.0); }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(OneLanguage, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

TEST_F(OneLanguage, TheLanguageButtonRedrawsTheLobbysCoinsAtOnce)
{
    ASSERT_GE(s_Seen.score, 10000) << "coins above the unit show the two formats apart";
    EXPECT_EQ(s_Seen.coinsBefore, CoinsText(s_Seen.score, TextTable::kLanguages[0]));
    EXPECT_EQ(s_Seen.coinsEnglish, CoinsText(s_Seen.score, TextTable::kLanguages[1]));
    EXPECT_EQ(s_Seen.coinsChinese, CoinsText(s_Seen.score, TextTable::kLanguages[0]));
}

TEST_F(OneLanguage, EveryScreenShowsOneLanguage)
{
    EXPECT_EQ(s_Seen.faults.size(), 13u) << "every screen was read";
    for (const auto& [screen, faults] : s_Seen.faults)
        for (const std::string& fault : faults)
            ADD_FAILURE() << screen << ": " << fault;
}

TEST_F(OneLanguage, TheMemberCardsOfferSaysInChineseThatItTakesTheBalance)
{
    EXPECT_NE(s_Seen.offer.find("余额"), std::string::npos) << s_Seen.offer;
}

TEST_F(OneLanguage, ThePropPageInChineseLooksAsItsReference)
{
    ExpectLikeReference(s_Seen.props, "language_props_chinese.png", "OLVEX_WRITE_LANGUAGE_PROPS_CAPTURE",
                        s_Seen.props.width > 0 ? s_Seen.props.width : 1136, 640);
}
} // namespace
} // namespace playthrough
