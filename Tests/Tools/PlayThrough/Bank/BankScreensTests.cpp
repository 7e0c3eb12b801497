// A play-through of the real client with the loopback world (its sample mails) and web side: the
// player logs on and reaches the lobby, where the account panels' entry buttons (the writer's prefab,
// put under the UI root as the lobby scene holds it) are tapped by finger. The bank panel shows the
// world's amounts, drawn as its reference capture; the knob is dragged past the right end and
// confirmed, the world takes a deposit of the whole hand and the success box says so. The mail box
// lists the two unread mails, drawn as its reference capture; a tapped row shows its detail and the
// world hears the read operation. The rankings show the web side's rows.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Lobby/BankPanel.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/Screens/Lobby/MailBox.h"
#include "Game/Screens/Lobby/RankingPanel.h"
#include "Game/Screens/Shop/LobbyPopups.h"
#include "Game/Screens/Shop/ShopSupport.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

struct Capture
{
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    std::string hand = "(not read)", bank = "(not read)";
    Capture bankPanel, mailBox, recordList;
    std::vector<std::string> recordRows; // time, change and sign sprite of each, sorted
    int deposits = 0;
    int operation = -1;
    int64_t amount = -1;
    std::string success = "(not read)";
    int64_t storedBank = -1;
    std::vector<std::string> mailRows;
    std::string mailDetail = "(not read)";
    std::vector<uint8_t> readOperation;
    std::vector<std::string> rankings;
    // After the deposit: the lobby's score and the own user's amounts against the loopback account.
    std::string lobbyScore = "(not read)";
    int64_t ownScore = -1, ownBank = -1, serverScore = -2, serverBank = -2;
};
Observed s_Seen;

rt::Ref<rt::String> BankText(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

std::string TextOf(const rt::Ref<UILabel>& label)
{
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "";
}

// Waits a second of the run's clock for the panel to settle, then keeps the last frame.
Step Settle(Capture* into)
{
    return [into](ClientRun& run) {
        static double from = -1;
        if (from < 0)
            from = run.Now();
        if (run.Now() - from < 1.0)
            return false;
        from = -1;
        into->pixels = run.LastFrame(&into->width, &into->height);
        return !into->pixels.empty();
    };
}

// The frames of main/sub the world received so far.
std::vector<olvex::gameserver::ReceivedFrame> Received(ClientRun& run, uint16_t main, uint16_t sub)
{
    std::vector<olvex::gameserver::ReceivedFrame> frames;
    for (const olvex::gameserver::ReceivedFrame& f : run.Server()->Frames())
        if (f.main == main && f.sub == sub)
            frames.push_back(f);
    return frames;
}

class BankScreens : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.configure = [](olvex::gameserver::ScriptConfig& config) {
                config.users[0].mails = olvex::gameserver::SampleMails();
            };
            run.screen = kLandscapeScreen;
            ThenLogOnToLobby(run);
            run.Then("the own address and the mails", [](ClientRun&) {
                rt::Ref<SelfUserInfo> self = GameData::get_Instance()->get_SelfUser();
                return GameUtil::IsDottedAddress(self->AddressText) &&
                       GameData::get_Instance()->get_Mails()->get_Items()->get_Count() == 3;
            }, 5.0);
            // The lobby opens the sign-in panel on the first visit of the day.
            run.ThenWaitForObject(C::InstanceName("SignIn"), 5.0);
            run.ThenTap(C::kSignInCloseButton);
            run.Then("the sign-in panel closes", [](ClientRun&) { return !NamedObject(C::InstanceName("SignIn")); });

            // The bank: the world's amounts, dragged all into the bank and confirmed.
            run.ThenTap(C::kLobbyButtons[5]);
            run.ThenWaitForObject(C::kBankKnob, 3.0);
            run.Then("the bank's amounts", [](ClientRun&) {
                s_Seen.hand = LabelText(C::kBankHandLabel);
                s_Seen.bank = LabelText(C::kBankAmountLabel);
                return s_Seen.hand == "100K";
            }, 3.0);
            run.ThenCheckLayout("the bank panel");
            run.Then("settle and read the bank panel", Settle(&s_Seen.bankPanel), 3.0);
            // Small steps: the finger's first move may reach the engine with its touch down.
            run.ThenDrag(C::kBankKnob, C::kBankRightEnd, Point{20, 0}, 24);
            run.ThenWaitForLabel(C::kBankAmountLabel, "105K", 3.0);
            run.ThenTap(C::kBankConfirmButton);
            run.Then("the deposit is taken", [](ClientRun& r) {
                const auto sent = Received(r, 110, 450);
                s_Seen.deposits = int(sent.size());
                if (sent.empty() || !NamedObject(C::InstanceName(C::kMessageBoxName)))
                    return false;
                const std::vector<uint8_t>& p = sent[0].payload;
                s_Seen.operation = p.size() > 0 ? p[0] : -1;
                int64_t amount = 0;
                for (int i = 7; i >= 0 && p.size() >= 9; --i)
                    amount = (amount << 8) | p[1 + i];
                s_Seen.amount = amount;
                s_Seen.success = BoxText(C::kMessageBoxName);
                s_Seen.storedBank = GameData::get_Instance()->get_SelfUser()->BankScore;
                return true;
            }, 5.0);
            run.ThenCheckLayout("the deposit's message box");
            run.ThenTap(C::kBoxActionButton);
            run.Then("the box closes", [](ClientRun&) { return !NamedObject(C::InstanceName(C::kMessageBoxName)); });
            run.ThenTap(C::kBankCloseButton);
            run.Then("the bank closes", [](ClientRun&) { return !NamedObject(C::kBankKnob); });
            run.Then("the lobby and the own user hold the server's amounts", [](ClientRun& r) {
                std::optional<olvex::gameserver::ScriptUser> account = r.Script()->AccountOf(1000);
                rt::Ref<LobbyHomePanel> lobby = LobbyHomePanel::get_Instance();
                rt::Ref<rt::String> shown = lobby && lobby->scoreLabel ? lobby->scoreLabel->GetText() : nullptr;
                if (!account || !shown)
                    return false;
                rt::Ref<SelfUserInfo> self = GameData::get_Instance()->get_SelfUser();
                s_Seen.serverScore = account->score;
                s_Seen.serverBank = account->bankScore;
                s_Seen.lobbyScore = rt::StringToUtf8(shown.get());
                s_Seen.ownScore = self->Score;
                s_Seen.ownBank = self->BankScore;
                return s_Seen.lobbyScore == CoinsText(s_Seen.serverScore) && s_Seen.ownScore == s_Seen.serverScore &&
                       s_Seen.ownBank == s_Seen.serverBank;
            }, 5.0);

            // The mail box: two unread rows; one tapped.
            run.ThenTap(C::kLobbyButtons[6]);
            run.Then("the mail rows", [](ClientRun&) {
                rt::Ref<MailBoxPanel> box = MailBoxPanel::get_Instance();
                if (!box)
                    return false;
                s_Seen.mailRows.clear();
                rt::Ref<OlvexEngine::Transform> rows = box->rows->get_transform();
                for (int32_t i = 0; i < rows->get_childCount(); ++i)
                {
                    rt::Ref<MailListItem> item = rows->GetChild(i)->get_gameObject()->GetComponent<MailListItem>();
                    s_Seen.mailRows.push_back(TextOf(item->titleLabel) + "|" + TextOf(item->secondLabel));
                }
                return s_Seen.mailRows.size() == 2;
            }, 3.0);
            run.ThenCheckLayout("the mail box");
            run.Then("settle and read the mail box", Settle(&s_Seen.mailBox), 3.0);
            run.ThenTap(C::InstanceName(C::kMailRowName));
            run.Then("the read operation", [](ClientRun& r) {
                const auto sent = Received(r, 101, 115);
                if (sent.empty())
                    return false;
                s_Seen.readOperation = sent[0].payload;
                s_Seen.mailDetail = LabelText(C::kMailDetailTitle) + "|" + LabelText(C::kMailDetailContent);
                return true;
            }, 5.0);
            run.ThenCheckLayout("a mail");
            run.ThenTap(C::kMailBackButton);
            run.ThenTap(C::kMailBackButton);
            run.Then("the mail box closes", [](ClientRun&) { return !MailBoxPanel::get_Instance(); });

            // The rankings: the web side's first list.
            run.ThenTap(C::kLobbyButtons[9]);
            run.Then("the ranking rows", [](ClientRun&) {
                rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<RankingPanel>());
                rt::Ref<RankingPanel> panel(all && all->Length() > 0 ? rt::As<RankingPanel>(all->GetReference(0)) : nullptr);
                if (!panel)
                    return false;
                s_Seen.rankings.clear();
                rt::Ref<OlvexEngine::Transform> grid = panel->grid->get_transform();
                for (int32_t i = 0; i < grid->get_childCount(); ++i)
                {
                    rt::Ref<RankingRow> row = grid->GetChild(i)->get_gameObject()->GetComponent<RankingRow>();
                    s_Seen.rankings.push_back(TextOf(row->rankLabel) + " " + TextOf(row->nameLabel));
                }
                return s_Seen.rankings.size() == 4;
            }, 5.0);
            run.ThenCheckLayout("the rankings");
            run.ThenPressKey("Escape");
            run.Then("the rankings close", [](ClientRun&) {
                return !OlvexEngine::Object::FindObjectOfType<RankingPanel>();
            }, 3.0);

            // The record list, with a record of each kind: no lobby button opens it, so the step opens
            // it as the lobby opens its panels.
            run.Then("the record list", [](ClientRun& r) {
                r.WebSide()->SetFailure(
                    shop_screens::ShopWeb::kRecordPath,
                    {200, R"({"code":0,"message":"ok","count":3,"shown":3,"won":1,"lost":1,"data":[)"
                          R"({"time":"12-01 20:00","change":"120"},{"time":"12-02 21:30","change":"0"},)"
                          R"({"time":"12-03 19:10","change":"-40"}]})"});
                PanelManager::get_Instance()->OpenPanel(rt::NewStringUtf8(C::kRecordListPrefab));
                return true;
            });
            run.Then("the record rows", [](ClientRun&) {
                rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<RecordListRow>());
                s_Seen.recordRows.clear();
                for (int32_t i = 0; all && i < all->Length(); ++i)
                {
                    rt::Ref<RecordListRow> row(rt::As<RecordListRow>(all->GetReference(i)));
                    rt::Ref<UIAtlasSprite> sign = row->sign ? row->sign->GetComponent<UIAtlasSprite>() : nullptr;
                    s_Seen.recordRows.push_back(TextOf(row->firstLabel) + " " + TextOf(row->secondLabel) + " " +
                                                (sign ? rt::StringToUtf8(sign->GetSpriteName().get()) : "(no sign)"));
                }
                std::sort(s_Seen.recordRows.begin(), s_Seen.recordRows.end());
                return s_Seen.recordRows.size() == 3;
            }, 5.0);
            run.ThenCheckLayout("the record list");
            run.Then("settle and read the record list", Settle(&s_Seen.recordList), 3.0);
            run.Then("the web side's own records again", [](ClientRun& r) {
                r.WebSide()->ClearFailures();
                return true;
            });
        }, 120.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }

    // Rows and rectangles in the capture's pixels counted from the top (frames are kept bottom row
    // first).
    struct Area
    {
        int left, top, right, bottom;
    };
    // The capture against its reference within the rows from `top` to `bottom` the panel covers,
    // the `skipped` areas left out of both.
    static void Compare(const Capture& capture, const char* reference, const char* rewriteVariable, int top,
                        int bottom, std::initializer_list<Area> skipped = {})
    {
        constexpr int width = 1136, height = 640;
        ASSERT_EQ(capture.width, width);
        ASSERT_EQ(capture.height, height);
        // Skipped areas are black in both (and so in a rewritten reference).
        const auto masked = [&](std::vector<uint8_t> image) {
            for (const Area& a : skipped)
                for (int y = a.top; y < a.bottom; ++y)
                    for (int x = a.left; x < a.right; ++x)
                        for (int c = 0; c < 4; ++c)
                            image[(size_t(height - 1 - y) * width + x) * 4 + c] = c == 3 ? 255 : 0;
            return image;
        };
        const std::vector<uint8_t> seen = masked(capture.pixels);
        if (const char* out = std::getenv(rewriteVariable))
            toolkit_test::WriteScreenImage(out, seen, width, height);
        std::vector<uint8_t> expected;
        const std::string path = std::string(OLVEX_TEST_FIXTURES "/PlayThrough/") + reference;
        ASSERT_TRUE(toolkit_test::ReadScreenImage(path.c_str(), expected, width, height)) << "no reference image";
        const auto band = [&](const std::vector<uint8_t>& image) {
            return std::vector<uint8_t>(image.begin() + size_t(height - bottom) * width * 4,
                                        image.begin() + size_t(height - top) * width * 4);
        };
        EXPECT_LE(toolkit_test::WorstDifference(band(seen), band(masked(expected))), 8);
    }
};

TEST_F(BankScreens, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(BankScreens, TheBankShowsTheWorldsAmountsAndADragIntoTheBankDepositsTheWholeHand)
{
    EXPECT_EQ(s_Seen.hand, "100K") << "coins read as at the table";
    EXPECT_EQ(s_Seen.bank, "5K");
    EXPECT_EQ(s_Seen.deposits, 1);
    EXPECT_EQ(s_Seen.operation, 1);
    EXPECT_EQ(s_Seen.amount, 100000);
    EXPECT_EQ(s_Seen.success, BankPanel::kDepositText);
    EXPECT_EQ(s_Seen.storedBank, 105000);
}

// The bank panel over the lobby: its frame, amounts, track, knob and buttons in their sprites and
// fonts. A panel drawn without them differs from the reference by far more than the rounding.
// The deposit moved the server's account; the lobby's score and the own user's amounts are its.
TEST_F(BankScreens, AfterTheDepositTheLobbyShowsTheServersAmounts)
{
    EXPECT_EQ(s_Seen.serverScore, 0) << "the whole hand went into the bank";
    EXPECT_EQ(s_Seen.serverBank, 105000);
    EXPECT_EQ(s_Seen.lobbyScore, CoinsText(s_Seen.serverScore));
    EXPECT_EQ(s_Seen.ownScore, s_Seen.serverScore);
    EXPECT_EQ(s_Seen.ownBank, s_Seen.serverBank);
}

TEST_F(BankScreens, TheBankPanelMatchesItsReferenceCapture)
{
    Compare(s_Seen.bankPanel, "bank_panel.png", "OLVEX_WRITE_BANK_CAPTURE", 40, 600);
}

TEST_F(BankScreens, TheMailBoxListsTheUnreadMailsAndATappedOneIsRead)
{
    EXPECT_EQ(s_Seen.mailRows, (std::vector<std::string>{"Welcome|From the card rooms", "Bonus|A gift for you"}));
    // The finger lands on one of the two rows: the detail and the read operation are that mail's
    // (its id, the own user, its kind, operation 1).
    ASSERT_EQ(s_Seen.readOperation.size(), 16u);
    if (s_Seen.readOperation[0] == 101)
    {
        EXPECT_EQ(s_Seen.mailDetail, "Welcome|Your first tables are waiting.");
        EXPECT_EQ(s_Seen.readOperation, (std::vector<uint8_t>{101, 0, 0, 0, 0xE8, 3, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    }
    else
    {
        EXPECT_EQ(s_Seen.mailDetail, "Bonus|5000 coins are in your bank.");
        EXPECT_EQ(s_Seen.readOperation, (std::vector<uint8_t>{103, 0, 0, 0, 0xE8, 3, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));
    }
}

// The mail box's frame, title, its two rows (each mail's title, sender line and date over its row's
// frame) and the back button.
TEST_F(BankScreens, TheMailBoxMatchesItsReferenceCapture)
{
    Compare(s_Seen.mailBox, "mail_box.png", "OLVEX_WRITE_MAIL_CAPTURE", 0, 640);
}

TEST_F(BankScreens, TheRankingsShowTheWebSidesRows)
{
    EXPECT_EQ(s_Seen.rankings, (std::vector<std::string>{"1 Ace", "2 Bamboo", "3 Circle", "4 Dragon"}));
}

// A record's sign says how it went: won, even, lost, each drawn as its own picture (an arrow up, two
// bars, an arrow down) beside its time and change, as the reference capture shows them.
TEST_F(BankScreens, TheRecordListSignsEachRecordAsWonEvenOrLost)
{
    EXPECT_EQ(s_Seen.recordRows, (std::vector<std::string>{"12-01 20:00 120 record_sign_0", "12-02 21:30 0 record_sign_1",
                                                          "12-03 19:10 -40 record_sign_2"}));
    Compare(s_Seen.recordList, "record_list.png", "OLVEX_WRITE_RECORD_LIST_CAPTURE", 0, 640);
}
} // namespace
} // namespace playthrough
