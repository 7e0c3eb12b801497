// A play-through of the real client over the writer's data showing the table-side panels in the
// start-up scene's UI root, as a table shows them: the player-info panel of a seated player (name,
// number, score, built-in face, the own prop counts), closed by a finger on its close button; the
// prop shop filled from the price list, whose buy button for one prop opens the buy dialog with
// that prop's price, where a finger raises the quantity; and the reward popup with a score reward.
// Each is read back from the presented frame and compared with the project's reference capture.
#include "Game/App/GameData.h"
#include "Platform/Ravlet/Handle.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/PropRecords.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Screens/Table/PropShop.h"
#include "Game/Screens/Table/RewardPopup.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

constexpr int kWidth = 320, kHeight = 480;

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    std::string name = "(not read)", score = "(not read)", number = "(not read)";
    std::vector<std::string> counts;
    bool faceShown = false;
    bool infoClosedByFinger = false;
    std::vector<std::string> prices;
    std::string buyQuantity = "(not read)";
    int32_t buyKind = 0, buyPrice = 0;
    std::string rewardAmount = "(not read)";
    bool rewardIconShown = false;
    Capture info, shop, reward;
};
Observed s_Seen;
rt::Handle<GamePlayer> s_Player;

rt::Ref<rt::String> TableSideText(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

bool TableSideExists(const rt::Ref<OlvexEngine::GameObject>& go)
{
    return OlvexEngine::Object::op_Implicit(go.get());
}

rt::Ref<OlvexEngine::GameObject> TableSideNamed(const std::string& name)
{
    return OlvexEngine::GameObject::Find(TableSideText(name));
}

std::string TextOf(const rt::Ref<UILabel>& label)
{
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "(none)";
}

// The game's state as a table has it: the own user with prop counts and the price list, and one
// other player seated on chair 1.
rt::Ref<GamePlayer> SeatedWorld()
{
    rt::Ref<GameData> data = GameData::Instance;
    if (!data)
    {
        data = rt::New<GameData>();
        GameData::Instance = data;
        data->Start();
    }
    data->SelfUser->UserId = 1000;
    // The web check goes to the run's web side, which offers the get-props button to this account.
    data->SelfUser->Account = TableSideText("player");
    data->SelfUser->SessionText = TableSideText("S1000-1");
    data->SelfUser->PropList = rt::New<PropListRecord>();
    data->SelfUser->PropList->Count = 3;
    const int32_t prices[3][3] = {{1001, 500, 3}, {1002, 1000, 5}, {1005, 20000, 0}};
    for (int32_t i = 0; i < 3; ++i)
    {
        rt::Ref<PropListEntry> entry = rt::New<PropListEntry>();
        (*data->SelfUser->PropList->Entries)[i] = entry;
        entry->Id = uint16_t(prices[i][0]);
        entry->ValueL2 = prices[i][1];
        entry->ValueL4 = prices[i][2];
    }
    const int32_t counts[5] = {2, 1, 0, 4, 3};
    for (int32_t i = 0; i < 5; ++i)
        GameGlobals::PropCounts[i] = counts[i];
    data->RoomUsers = rt::New<RoomUserList>();
    rt::Ref<GamePlayer> player = rt::New<GamePlayer>();
    player->UserId = 2001;
    player->ChairId = 1;
    player->Name = rt::NewArray<uint8_t>(3);
    std::memcpy(player->Name->Items(), "Kim", 3);
    player->SignedValue = 42;
    player->LastValue = 7;
    player->Score = 20000;
    player->WordValue = 3;
    player->FlagA = 1;
    data->RoomUsers->Add(player);
    return player;
}

// Waits a few frames after `name` appeared, so its widgets have started and drawn, then reads the
// presented frame into `into`.
void Settle(ClientRun& run, const std::string& name, Capture* into)
{
    run.ThenWaitForObject(name, 3.0);
    run.Then("settle on " + name, [into, start = std::make_shared<double>(-1.0)](ClientRun& r) {
        if (*start < 0)
            *start = r.Now();
        if (r.Now() < *start + 0.5)
            return false;
        return ReadCapture(r, into);
    });
}

class TableSide : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.ThenWaitForObject(C::kLoginButton, 10.0);
            run.Then("a seated player's world", [](ClientRun&) {
                s_Player = SeatedWorld();
                return true;
            });
            run.Then("open the panel", [](ClientRun&) {
                PanelManager::get_Instance()->OpenPanel(TableSideText(C::kPlayerInfoPrefab));
                return true;
            });
            run.Then("show the player", [](ClientRun&) {
                PlayerInfoPanel::get_Instance()->ShowPlayer(s_Player.get());
                return true;
            });
            const std::string info = C::InstanceName("PlayerInfo");
            Settle(run, info, &s_Seen.info);
            run.Then("read the player info", [info](ClientRun&) {
                rt::Ref<PlayerInfoPanel> panel = PlayerInfoPanel::get_Instance();
                if (!panel)
                    return false;
                s_Seen.name = TextOf(panel->nameLabel);
                s_Seen.score = TextOf(panel->scoreLabel);
                s_Seen.number = TextOf(panel->numberLabel);
                for (int32_t i = 0; i < 5; ++i)
                    s_Seen.counts.push_back(TextOf((*panel->countLabels)[i]));
                s_Seen.faceShown = static_cast<bool>(panel->avatar->GetMainTexture());
                return true;
            });
            run.ThenTap("Close");
            run.Then("the player info closes", [info](ClientRun&) {
                s_Seen.infoClosedByFinger = !TableSideExists(TableSideNamed(info));
                return s_Seen.infoClosedByFinger;
            }, 3.0);

            run.Then("open the shop", [](ClientRun&) {
                PanelManager::get_Instance()->OpenPanel(TableSideText(C::kPropShopPrefab));
                return true;
            });
            const std::string shop = C::InstanceName("PropShop");
            Settle(run, shop, &s_Seen.shop);
            run.Then("read the shop", [shop](ClientRun&) {
                rt::Ref<OlvexEngine::GameObject> go = TableSideNamed(shop);
                rt::Ref<PropShopPanel> panel = TableSideExists(go) ? go->GetComponent<PropShopPanel>() : nullptr;
                if (!panel)
                    return false;
                for (int32_t i = 0; i < PropKinds::kCount; ++i)
                    s_Seen.prices.push_back(TextOf((*panel->priceLabels)[i]));
                return true;
            });
            run.ThenTap(PropShopPanel::kButtonNames[1]);
            run.ThenWaitForObject(C::InstanceName("PropBuy"), 3.0);
            run.ThenTap("Increase");
            run.Then("read the buy dialog", [](ClientRun&) {
                rt::Ref<PropBuyDialog> dialog = PropBuyDialog::get_Instance();
                if (!dialog)
                    return false;
                s_Seen.buyKind = dialog->kind;
                s_Seen.buyPrice = dialog->unitPrice;
                s_Seen.buyQuantity = TextOf(dialog->quantityLabel);
                return s_Seen.buyQuantity == "2";
            }, 3.0);
            run.Then("close the shop", [shop](ClientRun&) {
                PanelManager::get_Instance()->ClosePanel(PropBuyDialog::get_Instance()->get_gameObject());
                PanelManager::get_Instance()->ClosePanel(TableSideNamed(shop));
                return true;
            });

            run.Then("a score reward", [](ClientRun&) {
                PanelManager::get_Instance()->OpenPanel(TableSideText(C::kRewardPopupPrefab));
                rt::Ref<RewardPopup> popup = RewardPopup::get_Instance();
                if (!popup)
                    return false;
                popup->Show(3000, 2, 0);
                s_Seen.rewardAmount = TextOf(popup->amountLabel);
                s_Seen.rewardIconShown = (*popup->icons)[5]->get_activeSelf();
                return true;
            });
            Settle(run, C::InstanceName("RewardPopup"), &s_Seen.reward);
        }, 60.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

// Each capture is compared in the rows [first, end) the panel covers (the start screen's slider
// above it rests at either end of its move, depending on when the scene's clock began, and its
// progress bar below moves). A panel drawn without its sprites or glyphs differs by far more than
// the device's rounding. The last name is the environment variable whose file the capture is
// written to first (that is how a reference is made).
TEST_F(TableSide, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(TableSide, PlayerInfoShowsThePlayerAndTheOwnPropsAndAFingerClosesIt)
{
    EXPECT_EQ(s_Seen.name, "Kim");
    EXPECT_EQ(s_Seen.number, "42");
    EXPECT_NE(s_Seen.score, "(none)");
    EXPECT_EQ(s_Seen.counts, (std::vector<std::string>{"x2", "x1", "x0", "x4", "x3"}));
    EXPECT_TRUE(s_Seen.faceShown) << "the built-in face is in the data";
    EXPECT_TRUE(s_Seen.infoClosedByFinger);
    ExpectLikeReference(s_Seen.info, "table_side_player_info.png", "OLVEX_WRITE_PLAYER_INFO_CAPTURE", kWidth, kHeight,
                        112, 368);
}

TEST_F(TableSide, ShopShowsThePricesAndItsBuyButtonOpensTheDialog)
{
    EXPECT_EQ(s_Seen.prices, (std::vector<std::string>{"500", "1000", "", "", "20000"}));
    EXPECT_EQ(s_Seen.buyKind, 1002);
    EXPECT_EQ(s_Seen.buyPrice, 1000);
    EXPECT_EQ(s_Seen.buyQuantity, "2");
    ExpectLikeReference(s_Seen.shop, "table_side_prop_shop.png", "OLVEX_WRITE_PROP_SHOP_CAPTURE", kWidth, kHeight, 122,
                        358);
}

TEST_F(TableSide, RewardPopupShowsTheScoreReward)
{
    EXPECT_EQ(s_Seen.rewardAmount, std::string(RewardPopup::kAmountPrefix) + "6000");
    EXPECT_TRUE(s_Seen.rewardIconShown);
    ExpectLikeReference(s_Seen.reward, "table_side_reward.png", "OLVEX_WRITE_REWARD_CAPTURE", kWidth, kHeight, 142,
                        338);
}
} // namespace
} // namespace playthrough
