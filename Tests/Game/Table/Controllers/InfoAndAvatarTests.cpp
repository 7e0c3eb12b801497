// A's info button and C's avatar buttons, tapped through their hooks: the info button's busy
// message during a game and its match-mode text at an idle table; the avatars only during play,
// each opening the real player-info panel once for its player and marking itself as the gift
// target.
#include "Game/App/GameFlowController.h"
#include "Game/Content/ContentNames.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Tests/Game/Table/Controllers/TableControllerSupport.h"

#include <string>

namespace table_controller_test
{
namespace
{
using InfoAndAvatars = RecordedTableScene;

void Tap(const GO& button)
{
    button->GetComponent<UIInputHook>()->clickHandler->Invoke(button);
}

TEST_F(InfoAndAvatars, InfoSaysBusyDuringAGameAndShowsTheMatchTextOnlyInMatchMode)
{
    const struct
    {
        int32_t status;
        int32_t mode; // -1: no game flow
        const char* box; // null: none
    } cases[] = {
        {0, 4, TableController::kMatchModeInfoText},
        {0, 2, nullptr},
        {0, -1, nullptr},
        {101, 4, TableController::kBusyText},
        {102, 2, TableController::kBusyText},
        {102, -1, TableController::kBusyText},
    };
    const ControllerKind& kind = kControllers[0];
    for (const auto& c : cases)
    {
        SCOPED_TRACE("status " + std::to_string(c.status) + ", mode " + std::to_string(c.mode));
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        if (c.mode >= 0)
        {
            rt::Ref<GameFlowController> flow = AddScript<GameFlowController>(MakeObject("Flow"));
            GameFlowController::Instance = flow;
            flow->EntryServerType = c.mode;
        }
        screens.boxes.clear();
        Queued();
        table->gameStatus = c.status;
        Tap(table->infoButton);
        EXPECT_EQ(screens.boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_TRUE(Queued().empty());
        if (GO flow = Find("Flow"))
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(flow.get()));
        Leave(kind);
    }
}

TEST_F(InfoAndAvatars, AvatarsDuringPlayOpenThePlayerInfoOnceForTheirPlayerAndMarkTheGiftTarget)
{
    AddManager();
    PlayerInfoPrefab();
    const ControllerKind& kind = kControllers[2];
    enum Which { Own, A, B };
    const struct
    {
        const char* what;
        Which avatar;
        int32_t status;
        bool withPlayer;   // A and B: their player is set
        bool alreadyOpen;  // a panel is up before the tap
        int32_t shownUser; // 0: no panel opens
        int32_t slot;      // PlayerInfoSlot after the tap (it starts at 7)
        bool marked;       // the gift target moved to the avatar
    } cases[] = {
        {"own avatar in play", Own, 102, true, false, 1000, 7, true},
        {"avatar A in play", A, 102, true, false, 2001, 0, true},
        {"avatar B in play", B, 102, true, false, 2002, 1, true},
        {"avatar A without its player", A, 102, false, false, 0, 0, true},
        {"a panel already up", B, 102, true, true, 0, 1, true},
        {"idle table", Own, 0, true, false, 0, 7, false},
        {"opening phase", A, 101, true, false, 0, 7, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Seat(0, 1000, 2, true);
        rt::Ref<GamePlayer> left = Seat(1, 2001, 2);
        rt::Ref<GamePlayer> right = Seat(2, 2002, 2);
        rt::Ref<TableController> table = Build(kind);
        // The seat panels fill A and B from the seats on their views: chair 1 and chair 2 here.
        table->RebuildSeats();
        EXPECT_EQ(table->playerInfoA.get(), left.get());
        EXPECT_EQ(table->playerInfoB.get(), right.get());
        if (!c.withPlayer)
            table->playerInfoA = table->playerInfoB = nullptr; // as when their seats empty
        GO buttons[] = {table->ownAvatarButton, table->avatarButtonA, table->avatarButtonB};
        GO avatar = buttons[c.avatar];
        avatar->get_transform()->set_position(OlvexEngine::Vector3{0.25f, -0.5f, 2.0f});
        GameGlobals::PlayerInfoSlot = 7;
        for (float& v : GameGlobals::PropTargetPosition)
            v = 9.0f;
        if (c.alreadyOpen)
        {
            SeatAvatarButton::OpenPlayerInfo(left);
            Frame();
        }
        rt::Ref<PlayerInfoPanel> before = PlayerInfoPanel::get_Instance();
        table->gameStatus = c.status;
        Tap(avatar);
        Frame();
        rt::Ref<PlayerInfoPanel> panel = PlayerInfoPanel::get_Instance();
        if (c.shownUser != 0)
        {
            ASSERT_TRUE(panel);
            EXPECT_EQ(panel->targetUserId, c.shownUser);
            EXPECT_EQ(U(panel->nameLabel->GetText()), "P" + std::to_string(c.shownUser));
        }
        else
        {
            EXPECT_EQ(panel.get(), before.get()) << "no panel opened";
        }
        if (c.alreadyOpen)
            EXPECT_EQ(panel->targetUserId, 2001) << "the open panel keeps its player";
        EXPECT_EQ(GameGlobals::PlayerInfoSlot, c.slot);
        const float expected[3] = {c.marked ? 0.25f : 9.0f, c.marked ? -0.5f : 9.0f, c.marked ? 2.0f : 9.0f};
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(GameGlobals::PropTargetPosition[i], expected[i]) << i;
        if (panel)
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
        Frame();
        Leave(kind);
    }
}
} // namespace
} // namespace table_controller_test
