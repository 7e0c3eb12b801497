// A play-through of the real client at table D with the table-side panels: the player logs on to
// the loopback server and enters its kind-333 room, whose server seats the player beside the
// room's other player; the game flow goes to the loading scene and on to the table scene. There a
// finger on the other player's seat avatar opens the player-info panel with that player's name,
// score and built-in face, and a finger on prop 1002 throws it (the server receives 402/1). A finger
// on the avatar again and on the panel's get-props button opens the shop; buying two of a prop
// goes out as 402/3 and the success box shows once the server's 402/4 answer arrived. Then the
// reward popup, the seat score handler's floating scores (the other player's gain, the own loss,
// each over its seat's panel) and a dealt practice hand show. An object marked to persist lives on through the scene loads, an unmarked one goes.
// The panel, the shop, the reward and the hand with the scores are read back from the presented
// frame, checked by the kit's layout check and compared with the project's reference captures. Last, the server offers relief: the
// relief panel's claim goes to the plaza, and its way back to the table logs on to the table's
// server again, which seats the player where he was.
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/NetProtocol.h"
#include "Game/App/ReliefPanel.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/TableRecordNames.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Table/HandDealer.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Screens/Table/PropShop.h"
#include "Game/Screens/Table/RewardPopup.h"
#include "Game/Screens/Table/TableEffects.h"
#include "Game/Table/TableController.h"
#include "Game/Tween/HashTween.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using GO = rt::Ref<OlvexEngine::GameObject>;

constexpr uint16_t kKind = 333;
// The room's other player: seated by the server at chair 1, seen from the own chair 0 at view
// position 2.
constexpr uint32_t kOther = 2000 + kKind;
constexpr const char* kOtherName = "\xE5\xAF\xB9\xE6\x89\x8B" "333"; // two characters, then 333
constexpr int64_t kOtherScore = 20000;
constexpr const char* kOtherAvatar = "Seat2/Panel/Avatar";
constexpr const char* kKept = "KeptAcrossLoads";
constexpr const char* kLeft = "LeftWithTheScene";

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    std::string nextScene, tableScene;
    std::string name = "(not read)", score = "(not read)";
    bool builtInFace = false;
    std::vector<uint8_t> gift;
    bool infoClosedByThrow = false;
    std::vector<std::string> prices;
    std::vector<uint8_t> purchase;
    std::string boxText = "(not read)";
    bool boxAfterAnswer = false;
    std::string rewardAmount = "(not read)";
    std::string gain = "(not read)", loss = "(not read)";
    bool fontsCarried = false; // the prefab's gain and loss fonts came through the data
    int dealt = 0;
    std::vector<std::string> scoreFaults = {"(not read)"}; // where the seats' scores stand
    bool keptAlive = false, leftGone = false;
    int roomLogonsBeforeRelief = -1, roomLogonsAfterRelief = -1, reliefClaims = -1;
    std::string reliefStatus = "(not read)";
    bool reliefClosed = false, backAtTable = false;
    int32_t seatedAgainAt = -1; // the chair of the own sit status after the way back
    Capture info, shop, reward, hand;
};
Observed s_Seen;
rt::Handle<OlvexEngine::GameObject> s_Kept, s_Left;

rt::Ref<rt::String> T(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

GO Named(const std::string& name)
{
    return OlvexEngine::GameObject::Find(T(name));
}

bool Exists(const rt::Ref<OlvexEngine::Object>& object)
{
    return OlvexEngine::Object::op_Implicit(object.get());
}

std::string TextOf(const rt::Ref<UILabel>& label)
{
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "(none)";
}

// How many frames of main/sub the server received, and the payload of the last.
int Received(ClientRun& run, uint16_t main, uint16_t sub, std::vector<uint8_t>* last = nullptr)
{
    int n = 0;
    for (const gs::ReceivedFrame& frame : run.Server()->Frames())
        if (frame.main == main && frame.sub == sub)
        {
            ++n;
            if (last != nullptr)
                last->assign(frame.payload.begin(), frame.payload.end());
        }
    return n;
}

// Waits half a second of the game's time after `name` appeared, so its widgets have started and
// drawn, then reads the presented frame into `into` and checks the layout of the screen as drawn.
void Settle(ClientRun& run, const std::string& name, Capture* into)
{
    run.ThenWaitForObject(name, 3.0);
    run.Then("settle on " + name, [into, name, start = std::make_shared<double>(-1.0)](ClientRun& r) {
        const double now = OlvexEngine::Time::get_time();
        if (*start < 0)
            *start = now;
        if (now < *start + 0.5)
            return false;
        into->frame = r.LastFrame(&into->width, &into->height);
        r.CheckLayout(name);
        return !into->frame.empty();
    });
}

// The login's state: the game data and the flow controller on the services object, the account
// logged on with its server lists; two marked objects of the start-up scene.
void AddLogon(ClientRun& run)
{
    run.ThenWaitForObject(C::kLoginButton, 10.0);
    run.Then("an object that persists and one that does not", [](ClientRun&) {
        s_Kept = OlvexEngine::GameObject::New(T(kKept));
        s_Kept->AddComponent(OlvexEngine::TypeOf<PersistentObject>());
        s_Left = OlvexEngine::GameObject::New(T(kLeft));
        return true;
    });
    AddAccountLogon(run, "secret");
    run.Then("the servers of the game", [](ClientRun&) {
        return GameFlowController::GetServerList(0, kKind)->get_Count() == 1;
    }, 10.0);
    // The login panel's loading scene carries the player on to the lobby, where rooms are entered.
    run.Then("the lobby", [](ClientRun&) { return Engine().LoadedLevelName() == C::kLobbyScene; }, 15.0);
}

// Into the room as its entry button goes in: the room's server, the room logon; the server seats
// the player (the flow asks for the seat itself) and the flow heads for the table through the
// loading scene.
void AddSeat(ClientRun& run)
{
    run.Then("enter the room", [](ClientRun&) {
        GameGlobals::ServerType = 2;
        GameGlobals::GameKind = kKind;
        GameGlobals::SubTypeOneRoom = false;
        rt::Ref<GameServerEntry> entry = GameFlowController::GetServerList(0, kKind)->get_Item(0);
        rt::Ref<NetManager> net = NetManager::get_Instance();
        // The login panel keeps the typed password (the logon's answer makes the own user anew):
        // the room logon carries its digest.
        GameData::get_Instance()->SelfUser->Password = T("secret");
        if (rt::Ref<PlayerDirectory> players = GameData::get_Instance()->Players)
            players->Clear();
        net->Disconnect();
        net->Connect(GameUtil::FormatNumberText(entry->HostNumber), entry->Port);
        // The table's server, as the room's entry button keeps it for a way back.
        GameGlobals::ReconnectHost = GameUtil::IntToIp(int32_t(entry->Address));
        GameGlobals::ReconnectPort = entry->Port;
        net->Send(201, 102, GameFlowController::BuildRoomLogon(kKind), true);
        return true;
    });
    run.Then("seated, on the way to the table", [](ClientRun& r) {
        const std::string next = GameGlobals::NextSceneName ? rt::StringToUtf8(GameGlobals::NextSceneName.get()) : "";
        bool table = false;
        for (const char* scene : {C::kTableSceneA, C::kTableSceneB, C::kTableSceneC, C::kTableSceneD})
            table = table || next == scene;
        if (!table)
        {
            r.note = "scene " + Engine().LoadedLevelName() + ", next " + next + ", seat requests " +
                     std::to_string(Received(r, 202, 101));
            return false;
        }
        s_Seen.nextScene = next;
        return true;
    }, 10.0);
    // The loading scene goes on to the table by itself.
    run.Then("the table scene", [](ClientRun&) {
        if (!TableControllerD::get_Instance())
            return false;
        s_Seen.tableScene = Engine().LoadedLevelName();
        s_Seen.keptAlive = Exists(s_Kept.ref());
        s_Seen.leftGone = !Exists(s_Left.ref());
        return true;
    }, 15.0);
    // The seat player panel fills the seat from the room's users; here the step shows the panel
    // of the other player's seat, which is all the avatar needs.
    run.Then("the other player's seat panel", [](ClientRun&) {
        rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
        rt::Ref<GamePlayer> other;
        if (!table->roomUsers || !table->roomUsers->BySeat->TryGetValue(1, other) || other->UserId != kOther)
            return false;
        rt::Ref<OlvexEngine::Transform> panel =
            table->FindSeatObject(1)->get_transform()->Find(T(TableController::kPanelChild));
        panel->get_gameObject()->SetActive(true);
        // The own prop counts as the game keeps them from the own prop box: one prop 1002 to throw.
        GameGlobals::PropCounts[1] = 1;
        // The own ready clock stops while it still shows its first second: the seconds it would
        // show next depend on the run's frame times, and the glyphs a capture's texts are drawn
        // with depend on which texts came first.
        table->StopSeatCountdown(table->roomUsers->OwnChair);
        return true;
    });
}

void AddPlayerInfo(ClientRun& run)
{
    run.ThenTap(kOtherAvatar);
    Settle(run, C::InstanceName("PlayerInfo"), &s_Seen.info);
    run.Then("read the player info", [](ClientRun&) {
        rt::Ref<PlayerInfoPanel> panel = PlayerInfoPanel::get_Instance();
        if (!panel)
            return false;
        s_Seen.name = TextOf(panel->nameLabel);
        s_Seen.score = TextOf(panel->scoreLabel);
        rt::Ref<OlvexEngine::Object> face = OlvexEngine::Resources::Load(
            T(C::FacePath(1, 3)), OlvexEngine::TypeOf<OlvexEngine::Texture2D>());
        s_Seen.builtInFace = Exists(face) && panel->avatar->GetMainTexture().get() == face.get();
        return true;
    });
    run.ThenTap(PlayerInfoPanel::kButtonNames[1]);
    run.Then("the server hears the throw", [](ClientRun& r) {
        if (Received(r, 402, 1, &s_Seen.gift) == 0)
            return false;
        s_Seen.infoClosedByThrow = !Named(C::InstanceName("PlayerInfo"));
        return true;
    });
}

void AddShop(ClientRun& run)
{
    run.ThenTap(kOtherAvatar);
    run.ThenWaitForObject(C::InstanceName("PlayerInfo"), 3.0);
    run.ThenTap("GetProps");
    const std::string shop = C::InstanceName("PropShop");
    Settle(run, shop, &s_Seen.shop);
    run.Then("read the shop", [shop](ClientRun&) {
        GO go = Named(shop);
        rt::Ref<PropShopPanel> panel = go ? go->GetComponent<PropShopPanel>() : nullptr;
        if (!panel)
            return false;
        for (int32_t i = 0; i < PropKinds::kCount; ++i)
            s_Seen.prices.push_back(TextOf((*panel->priceLabels)[i]));
        return true;
    });
    run.ThenTap(PropShopPanel::kButtonNames[0]);
    run.ThenWaitForObject(C::InstanceName("PropBuy"), 3.0);
    run.ThenTap("Increase");
    run.Then("two", [](ClientRun&) {
        rt::Ref<PropBuyDialog> dialog = PropBuyDialog::get_Instance();
        return dialog && TextOf(dialog->quantityLabel) == "2";
    }, 3.0);
    run.ThenTap("Buy");
    run.Then("the purchase and its answer", [](ClientRun& r) {
        if (Received(r, 402, 3, &s_Seen.purchase) == 0)
            return false;
        GO box = Named(C::InstanceName(C::kMessageBoxName));
        GO text = box ? Named(C::InstanceName(C::kMessageBoxName) + "/" + C::kBoxText) : nullptr;
        if (!text)
            return false;
        s_Seen.boxText = TextOf(text->GetComponent<UILabel>());
        // The box shows only from the answer: the dialog waits for its result byte.
        s_Seen.boxAfterAnswer = !PropBuyDialog::get_Instance();
        OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(box.get()));
        return true;
    }, 5.0);
}

// The reward popup, then two floating scores from the table's seat score handler, each over its
// seat's panel (the other player's gain, the own loss), and the practice hand dealt from a seeded
// deck.
void AddEffects(ClientRun& run)
{
    run.Then("a score reward", [](ClientRun&) {
        PanelManager::get_Instance()->OpenPanel(T(C::kRewardPopupPrefab));
        rt::Ref<RewardPopup> popup = RewardPopup::get_Instance();
        if (!popup)
            return false;
        popup->Show(3000, 2, 0);
        s_Seen.rewardAmount = TextOf(popup->amountLabel);
        return true;
    });
    Settle(run, C::InstanceName("RewardPopup"), &s_Seen.reward);
    run.Then("the reward closes", [](ClientRun&) { return !Named(C::InstanceName("RewardPopup")); }, 10.0);
    run.Then("floating scores and a dealt hand", [](ClientRun&) {
        rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
        // The other player's gain over his seat and the own loss over the own seat, placed by the
        // table's seat score handler as it places every seat's score (chair 2 is empty).
        const int32_t own = table->roomUsers->OwnChair;
        rt::Ref<table_b::Frame105Record> changes = rt::New<table_b::Frame105Record>();
        table_names::Set<"scoreChanges">(changes, 1500, 1);
        table_names::Set<"scoreChanges">(changes, -30, own);
        table->HandleFrame105(changes->Serialize());
        for (const int32_t chair : {1, own})
        {
            rt::Ref<OlvexEngine::Transform> shown =
                table->FindSeatObject(chair)->get_transform()->Find(T(TableController::kScorePopupName));
            rt::Ref<FloatingScore> score = shown ? shown->get_gameObject()->GetComponent<FloatingScore>() : nullptr;
            if (!score)
                return false;
            s_Seen.fontsCarried = Exists(score->positiveFont) && Exists(score->negativeFont) &&
                                  score->positiveFont.get() != score->negativeFont.get();
            (chair == 1 ? s_Seen.gain : s_Seen.loss) = TextOf(score->label);
            // Held where it shows for the capture: its rise (a world unit, half the screen, in
            // 2 s) would put it wherever the run's frame times have taken it.
            if (rt::Ref<HashTween> rise = score->get_gameObject()->GetComponent<HashTween>())
                rise->set_enabled(false);
        }
        SeedRandomState(RandomStateInstance(), 7);
        GO dealer = OlvexEngine::GameObject::New(T("PracticeHand"));
        dealer->AddComponent<HandDealer>()->cardPrefab = rt::As<OlvexEngine::GameObject>(
            OlvexEngine::Resources::Load(T(C::kDealtCardPrefab), OlvexEngine::TypeOf<OlvexEngine::GameObject>()).get());
        return true;
    });
    run.Then("settle on the hand", [start = std::make_shared<double>(-1.0)](ClientRun& r) {
        const double now = OlvexEngine::Time::get_time();
        if (*start < 0)
            *start = now;
        // The gain's flower plays its frames once and goes.
        if (now < *start + 0.5 || Named(TableController::kScoreGainName))
            return false;
        GO parent = Named(C::kDealtCardsParent);
        s_Seen.dealt = parent ? parent->get_transform()->get_childCount() : 0;
        s_Seen.hand.frame = r.LastFrame(&s_Seen.hand.width, &s_Seen.hand.height);
        r.CheckLayout("the practice hand and the seats' scores");
        s_Seen.scoreFaults = table_reading::ScorePopFaults(*TableControllerD::get_Instance());
        return !s_Seen.hand.frame.empty();
    });
}

GO ReliefObject()
{
    return Named(C::InstanceName(TableController::kReliefPanelName));
}

void AddRelief(ClientRun& run)
{
    run.Then("a relief offer at the table", [](ClientRun& r) {
        s_Seen.roomLogonsBeforeRelief = Received(r, 201, 102);
        // One second to wait: the claim opens at the end of the count.
        return r.Script()->SendReliefOffer(r.RoomConnection(), 2500, 1);
    });
    run.ThenWaitForObject(C::kReliefClaimButton, 10.0);
    run.ThenTap(C::kReliefClaimButton);
    run.Then("the relief granted", [](ClientRun& r) {
        GO go = ReliefObject();
        rt::Ref<ReliefPanel> panel = go ? go->GetComponent<ReliefPanel>() : nullptr;
        if (!panel)
            return false;
        s_Seen.reliefStatus = Widgets().GetLabelText(panel->StatusLabelObject.get());
        s_Seen.reliefClaims = Received(r, 120, 1);
        return s_Seen.reliefStatus == ReliefPanel::kSuccessText;
    });
    run.Then("hear the table's server seat the player", [](ClientRun&) {
        NetEvents::AddUserStatusB(rt::MakeDelegate<void(rt::Ref<CMD_GR_UserStatus>)>([](rt::Ref<CMD_GR_UserStatus> status) {
            if (status->UserId == GameData::get_Instance()->get_SelfUser()->UserId && status->Status == 2)
                s_Seen.seatedAgainAt = status->ChairId;
        }));
        return true;
    });
    run.ThenTap(C::kReliefBackButton);
    run.Then("back at the table", [](ClientRun& r) {
        s_Seen.reliefClosed = !ReliefObject();
        s_Seen.roomLogonsAfterRelief = Received(r, 201, 102);
        rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
        rt::Ref<GamePlayer> own;
        s_Seen.backAtTable = table && NetManager::get_Instance()->IsConnected() &&
                             table->roomUsers->BySeat->TryGetValue(0, own) &&
                             own->UserId == GameData::get_Instance()->get_SelfUser()->UserId;
        r.note = "panel " + std::string(s_Seen.reliefClosed ? "closed" : "open") + ", room logons " +
                 std::to_string(s_Seen.roomLogonsAfterRelief);
        return s_Seen.reliefClosed && s_Seen.roomLogonsAfterRelief > s_Seen.roomLogonsBeforeRelief &&
               s_Seen.seatedAgainAt == 0 && s_Seen.backAtTable;
    }, 10.0);
}

class TableSide : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            // The other player has a built-in face of the second set.
            run.configure = [](gs::ScriptConfig& config) {
                for (gs::ScriptRoom& room : config.rooms)
                    for (gs::RoomUser& other : room.others)
                        if (other.userId == kOther)
                        {
                            other.faceId = 3;
                            other.gender = 1;
                        }
            };
            AddLogon(run);
            AddSeat(run);
            AddPlayerInfo(run);
            AddShop(run);
            AddEffects(run);
            AddRelief(run);
        }, 240.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
        s_Kept = nullptr;
        s_Left = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

TEST_F(TableSide, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(TableSide, TheServerSeatsThePlayerAndTheFlowReachesTableD)
{
    EXPECT_EQ(s_Seen.nextScene, C::kTableSceneD);
    EXPECT_EQ(s_Seen.tableScene, C::kTableSceneD);
}

TEST_F(TableSide, AnObjectMarkedToPersistOutlivesTheSceneLoadsAndAnUnmarkedOneDoesNot)
{
    EXPECT_TRUE(s_Seen.keptAlive);
    EXPECT_TRUE(s_Seen.leftGone);
}

TEST_F(TableSide, AFingerOnTheSeatAvatarShowsTheSeatedPlayer)
{
    EXPECT_EQ(s_Seen.name, kOtherName);
    EXPECT_EQ(s_Seen.score, rt::StringToUtf8(GameUtil::MoneyText(kOtherScore).get()));
    EXPECT_TRUE(s_Seen.builtInFace) << "face 3 of the second set";
    table_reading::ExpectTableLikeReference(s_Seen.info, "table_side_player_info.png", "OLVEX_WRITE_PLAYER_INFO_CAPTURE");
}

TEST_F(TableSide, AFingerOnAPropThrowsItAtThatPlayer)
{
    // 1, from the own user 1000, at the other player, prop 1002, one.
    const std::vector<uint8_t> expected = {0x01, 0xE8, 0x03, 0x00, 0x00, uint8_t(kOther & 0xFF), uint8_t(kOther >> 8),
                                           0x00, 0x00, 0xEA, 0x03, 0x01, 0x00};
    EXPECT_EQ(s_Seen.gift, expected);
    EXPECT_TRUE(s_Seen.infoClosedByThrow);
}

TEST_F(TableSide, TheShopBuysTwoAndTheAnswerBringsTheSuccessBox)
{
    EXPECT_EQ(s_Seen.prices.size(), size_t(PropKinds::kCount));
    ASSERT_GE(s_Seen.purchase.size(), 3u);
    EXPECT_EQ(s_Seen.purchase[0] | (s_Seen.purchase[1] << 8), 1001);
    EXPECT_EQ(s_Seen.purchase[2], 2) << "the quantity";
    EXPECT_EQ(s_Seen.boxText, PropBuyDialog::kBought);
    EXPECT_TRUE(s_Seen.boxAfterAnswer);
    table_reading::ExpectTableLikeReference(s_Seen.shop, "table_side_prop_shop.png", "OLVEX_WRITE_PROP_SHOP_CAPTURE");
}

TEST_F(TableSide, RewardPopupShowsTheScoreReward)
{
    EXPECT_EQ(s_Seen.rewardAmount, std::string(RewardPopup::kAmountPrefix) + "6000");
    table_reading::ExpectTableLikeReference(s_Seen.reward, "table_side_reward.png", "OLVEX_WRITE_REWARD_CAPTURE");
}

TEST_F(TableSide, TheReliefPanelsClaimGoesToThePlazaAndItsWayBackSeatsThePlayerAtTheTable)
{
    EXPECT_EQ(s_Seen.reliefClaims, 1);
    EXPECT_EQ(s_Seen.reliefStatus, ReliefPanel::kSuccessText);
    EXPECT_TRUE(s_Seen.reliefClosed);
    EXPECT_EQ(s_Seen.roomLogonsAfterRelief, s_Seen.roomLogonsBeforeRelief + 1) << "one logon to the table's server";
    EXPECT_EQ(s_Seen.seatedAgainAt, 0) << "the table's server seats the player at his chair";
    EXPECT_TRUE(s_Seen.backAtTable) << "seated at the own chair again, connected";
}

TEST_F(TableSide, FloatingScoresAndADealtHandShowAtTheTable)
{
    EXPECT_EQ(s_Seen.gain, std::string(FloatingScore::kGainPrefix) + "1500");
    EXPECT_EQ(s_Seen.loss, "-30");
    EXPECT_TRUE(s_Seen.fontsCarried);
    EXPECT_EQ(s_Seen.dealt, HandDealer::kHandSize);
    for (const std::string& fault : s_Seen.scoreFaults)
        ADD_FAILURE() << fault;
    table_reading::ExpectTableLikeReference(s_Seen.hand, "table_side_hand_and_scores.png", "OLVEX_WRITE_HAND_CAPTURE");
}
} // namespace
} // namespace playthrough
