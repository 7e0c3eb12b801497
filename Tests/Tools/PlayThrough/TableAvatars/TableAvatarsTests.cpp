// A play-through of the real client at table C (kind 301) with fingers on the avatar buttons of the
// two other seats: the player logs on, enters the room and gets ready; the loopback server seats
// its bot beside the room's other player and deals a round whose banker is a bot, held before its
// first play. A finger on avatar button A opens the player information of the player on view 2
// (the slot the gift panel remembers is 0), a finger on a prop there throws it at that player (the
// server receives 402/1 naming him); the same on avatar button B for the player on view 3 (slot
// 1). The panel opened from A is read once the table is at rest: it passes the layout check and
// matches its reference. Then the server stands the player of view 2 up: the button stands for
// nobody, and a finger on it opens nothing and throws nothing.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/ServerRecords.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

#include <memory>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;

constexpr uint32_t kOwnUser = 1000;
constexpr uint16_t kProp = 1002; // the prop thrown: the panel's second button
const std::string kInfoName = C::InstanceName(TC::kPlayerInfoName);

// What a finger on one avatar button brought.
struct Opened
{
    uint32_t player = 0; // who sits on the button's view when it is tapped
    int32_t shownUser = -1, slot = -1;
    std::string name = "(not read)";
    std::vector<uint8_t> gift; // the 402/1 the prop button sent
    bool closedByThrow = false;
};

struct Seen
{
    RunResult result;
    Opened a, b;
    Capture infoA;
    std::vector<std::string> tableFaults; // the table's own look at the reading
    // Avatar A once its seat emptied.
    bool emptiedCleared = false, emptiedButtonShown = false, emptiedOpened = true;
    int giftsBefore = -1, giftsAfter = -1;
};
Seen s_Seen;
rt::Handle<TableController> s_Table;

int Gifts(ClientRun& run, std::vector<uint8_t>* last = nullptr)
{
    int n = 0;
    for (const gs::ReceivedFrame& frame : run.Server()->Frames())
        if (frame.main == 402 && frame.sub == 1)
        {
            ++n;
            if (last != nullptr)
                last->assign(frame.payload.begin(), frame.payload.end());
        }
    return n;
}

// A finger on the avatar button, the panel it opens read, and a finger on its prop button; `read`
// (when set) reads the table with the panel open first.
void ThenTapAvatarAndThrow(ClientRun& run, const std::string& button, Opened* opened, Capture* read)
{
    run.ThenTap(button);
    run.ThenWaitForObject(kInfoName, 3.0);
    run.Then("read the panel of " + button, [opened](ClientRun&) {
        rt::Ref<PlayerInfoPanel> panel = PlayerInfoPanel::get_Instance();
        if (!panel || !panel->nameLabel || !panel->nameLabel->GetText())
            return false;
        opened->shownUser = panel->targetUserId;
        opened->slot = GameGlobals::PlayerInfoSlot;
        opened->name = rt::StringToUtf8(panel->nameLabel->GetText().get());
        return true;
    });
    if (read != nullptr)
        table_reading::ThenReadTable(run, "the player information of " + button, [] { return s_Table.get(); }, 0, read,
                                     &s_Seen.tableFaults);
    auto before = std::make_shared<int>(-1);
    run.Then("the gifts so far", [before](ClientRun& r) {
        *before = Gifts(r);
        return true;
    });
    run.ThenTap(PlayerInfoPanel::kButtonNames[kProp - 1001]);
    run.Then("the server hears the throw from " + button, [opened, before](ClientRun& r) {
        if (Gifts(r, &opened->gift) <= *before)
            return false;
        opened->closedByThrow = !NamedObject(kInfoName);
        return true;
    });
}

class TableAvatars : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            run.configure = [](gs::ScriptConfig& config) {
                config.round.seed = 106;
                config.round.offers = false;
                config.round.bankerChair = 1;
                // The banker's bot waits for the test's call, which never comes: the round stays in play.
                config.round.botPauseMs = 3600 * 1000;
            };
            ThenLogOnToLobby(run);
            ThenEnterRoom(run, 301);
            ThenAtTableAndReady(run, C::kTableSceneC, [] { return TableControllerC::get_Instance().get(); },
                                [](TableController* table) { s_Table = rt::Ref<TableController>(table); });
            run.Then("the round dealt, both avatars standing for their players", [](ClientRun& r) {
                std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
                if (!round || s_Table->gameStatus != 102 || round->Waiting() != gs::RoundWait::Bots ||
                    !s_Table->playerInfoA || !s_Table->playerInfoB)
                    return false;
                s_Seen.a.player = s_Table->playerInfoA->UserId;
                s_Seen.b.player = s_Table->playerInfoB->UserId;
                // The seats' clocks stop: the seconds they would show next depend on the run's frame
                // times.
                for (const auto& [seat, player] : *s_Table->roomUsers->BySeat)
                    s_Table->StopSeatCountdown(seat);
                // The own props as the prop box keeps them: two of the prop thrown.
                GameGlobals::PropCounts[kProp - 1001] = 2;
                return true;
            }, 10.0);
            ThenTapAvatarAndThrow(run, "AvatarButtonA", &s_Seen.a, &s_Seen.infoA);
            ThenTapAvatarAndThrow(run, "AvatarButtonB", &s_Seen.b, nullptr);

            run.Then("the player of avatar A stands up", [](ClientRun& r) {
                s_Seen.giftsBefore = Gifts(r);
                const uint16_t table = uint16_t(GameData::get_Instance()->get_RoomUsers()->OwnTable);
                return r.Server()->Send(r.RoomConnection(), 202, 111,
                                        gs::BuildUserStatus(s_Seen.a.player, table, gs::kNoSeat, 0));
            });
            run.Then("avatar A stands for nobody", [](ClientRun&) {
                if (s_Table->playerInfoA)
                    return false;
                s_Seen.emptiedCleared = true;
                s_Seen.emptiedButtonShown = s_Table->avatarButtonA->get_activeInHierarchy();
                return true;
            }, 10.0);
            run.ThenTapIf("AvatarButtonA", [] { return s_Seen.emptiedButtonShown; });
            run.Then("nothing opens", [start = std::make_shared<double>(-1.0)](ClientRun& r) {
                const double now = OlvexEngine::Time::get_time();
                if (*start < 0)
                    *start = now;
                if (now < *start + 0.5)
                    return false;
                s_Seen.emptiedOpened = bool(NamedObject(kInfoName));
                s_Seen.giftsAfter = Gifts(r);
                return true;
            });
            ThenLeaveTable(run, [] { s_Table = nullptr; });
        }, 150.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(TableAvatars, EveryStepFinished)
{
    EXPECT_EQ(s_Seen.result.error, "");
    EXPECT_TRUE(s_Seen.result.failures.empty()) << s_Seen.result.failures.front();
}

// Avatar A shows the player on view 2 and B the one on view 3, two players other than the own, and
// each prop thrown from the panel goes to the player it shows (1, from the own user, at him, the
// prop, one); the throw closes the panel.
TEST_F(TableAvatars, EachAvatarShowsItsPlayerAndTheGiftGoesToHim)
{
    EXPECT_NE(s_Seen.a.player, 0u);
    EXPECT_NE(s_Seen.b.player, 0u);
    EXPECT_NE(s_Seen.a.player, s_Seen.b.player);
    const struct
    {
        const char* what;
        const Opened& opened;
        int32_t slot;
    } cases[] = {{"A", s_Seen.a, 0}, {"B", s_Seen.b, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_NE(c.opened.player, kOwnUser);
        EXPECT_EQ(c.opened.shownUser, int32_t(c.opened.player));
        EXPECT_EQ(c.opened.slot, c.slot);
        EXPECT_NE(c.opened.name, "(not read)");
        EXPECT_FALSE(c.opened.name.empty());
        const uint32_t to = c.opened.player;
        const std::vector<uint8_t> expected = {0x01, uint8_t(kOwnUser & 0xFF), uint8_t(kOwnUser >> 8), 0x00, 0x00,
                                               uint8_t(to & 0xFF), uint8_t(to >> 8 & 0xFF), uint8_t(to >> 16 & 0xFF),
                                               uint8_t(to >> 24), uint8_t(kProp & 0xFF), uint8_t(kProp >> 8), 0x01, 0x00};
        EXPECT_EQ(c.opened.gift, expected);
        EXPECT_TRUE(c.opened.closedByThrow);
    }
    EXPECT_NE(s_Seen.a.name, s_Seen.b.name);
}

// Once the player of view 2 stood up, avatar A stands for nobody: a finger on it (while it shows)
// opens no panel and throws nothing.
TEST_F(TableAvatars, AnEmptySeatsAvatarDoesNothing)
{
    EXPECT_TRUE(s_Seen.emptiedCleared);
    EXPECT_TRUE(s_Seen.emptiedButtonShown) << "the button shows, and the finger tapped it";
    EXPECT_FALSE(s_Seen.emptiedOpened);
    EXPECT_EQ(s_Seen.giftsAfter, s_Seen.giftsBefore);
}

// The panel avatar A opened over the table, read at rest: the kit's layout check ran there (its
// faults among the failures), the table's own look holds, and the frame matches its reference.
TEST_F(TableAvatars, ThePanelOverTheTableReadsWholeAndMatchesItsReference)
{
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
    table_reading::ExpectTableLikeReference(s_Seen.infoA, "table_c_avatar_info.png", "OLVEX_WRITE_TABLE_AVATAR_CAPTURE");
}
} // namespace
} // namespace playthrough
