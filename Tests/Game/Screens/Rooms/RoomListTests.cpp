// The room list (the selected games' entries in selected order, then file order, without the
// second flag, each entering through the table list) and the server list (the match game's
// servers of the category the room mode picks).
#include "Game/App/RoomEntryButton.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Game/UIToolkit/ToolkitWidgets.h"
#include "Tests/Game/Screens/Rooms/RoomsTestSupport.h"
#include "Tools/GameServer/ServerRecords.h"

#include <set>

namespace screens_test
{
namespace
{
class RoomList : public RoomsWorld
{
protected:
    void SetUp() override
    {
        RoomsWorld::SetUp();
        AddScript<RoomEntryButton>(Prefab(ContentNames::kRoomButtonPrefab, "RoomButton"));
        GO item = Prefab(ContentNames::kServerItemPrefab, "ServerItem");
        AddScript<ServerListItem>(item)->nameLabel = LabelChild("Name", item)->GetComponent<UILabel>();
    }
    void TearDown() override
    {
        GameGlobals::SelectedGameIds = nullptr;
        RoomsWorld::TearDown();
    }
    template <class Panel>
    rt::Ref<Panel> Open(const char* name)
    {
        GO go = MakeChild(name, m_Root);
        rt::Ref<Panel> panel = AddScript<Panel>(go);
        panel->grid = MakeChild("Grid", go);
        AddScript<UIGridLayout>(panel->grid);
        Frame();
        return panel;
    }
    // Each listed room entry as "icon mode filter game".
    static std::vector<std::string> Entries(const GO& grid)
    {
        std::vector<std::string> out;
        rt::Ref<OlvexEngine::Transform> t = grid->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            rt::Ref<RoomEntryButton> b = t->GetChild(i)->get_gameObject()->GetComponent<RoomEntryButton>();
            out.push_back(U(b->Room->IconName) + " " + std::to_string(b->EntryMode) + " " +
                          std::to_string(b->ServerFilter) + " " + std::to_string(b->get_GameId()));
        }
        return out;
    }
    static std::vector<std::string> ServerNames(const GO& grid)
    {
        std::vector<std::string> out;
        rt::Ref<OlvexEngine::Transform> t = grid->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            out.push_back(U(t->GetChild(i)->get_gameObject()->GetComponent<ServerListItem>()->nameLabel->GetText()));
        return out;
    }
    void AddServer(uint16_t kind, uint16_t type, const char* name)
    {
        rt::Ref<GameServerEntry> e = rt::New<GameServerEntry>();
        e->KindId = kind;
        e->ServerType = type;
        e->Name = toolkit_test::Bytes(name);
        rt::Ref<GameFlowController::ServerList> list;
        if (!data->ServersByKind->TryGetValue(kind, list))
        {
            list = rt::New<GameFlowController::ServerList>();
            data->ServersByKind->Add(kind, list);
        }
        list->Add(e);
    }
};

// Selected [333, 10] over a file of 10, 333, 333 and a 10 with the second flag.
TEST_F(RoomList, SelectedGamesInTheirOrderThenFileOrderWithoutTheSecondFlag)
{
    GameGlobals::SelectedGameIds = rt::NewArray<int32_t>(2);
    (*GameGlobals::SelectedGameIds)[0] = 333;
    (*GameGlobals::SelectedGameIds)[1] = 10;
    rt::Ref<RoomListPanel> list = Open<RoomListPanel>("RoomList");
    list->Build(S(R"([{"picture":"ten","picture2":"","gameId":10,"featured":false,"second":false},
                     {"picture":"first333","picture2":"b","gameId":333,"featured":false,"second":false},
                     {"picture":"second333","picture2":"b","gameId":333,"featured":false,"second":false},
                     {"picture":"late10","picture2":"","gameId":10,"featured":false,"second":true},
                     {"picture":"other","picture2":"","gameId":301,"featured":false,"second":false}])"));
    EXPECT_EQ(Entries(list->grid),
              (std::vector<std::string>{"first333 2 3 333", "second333 2 3 333", "ten 2 3 10"}));
}

// A list the panel cannot read lists nothing and says so in the log, whether it is no JSON at all
// or JSON of another shape.
TEST_F(RoomList, AGameListThatIsNotAJsonArrayListsNothingAndIsLogged)
{
    GameGlobals::SelectedGameIds = rt::NewArray<int32_t>(1);
    (*GameGlobals::SelectedGameIds)[0] = 10;
    rt::Ref<RoomListPanel> list = Open<RoomListPanel>("RoomList");
    const struct
    {
        const char* name;
        const char* text;  // null: no list at all
    } cases[] = {
        {"not JSON", "not json"},
        {"an object", "{\"gameId\":10}"},
        {"a number", "10"},
        {"empty text", ""},
        {"missing", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log->Clear();
        list->Build(c.text ? S(c.text) : nullptr);
        EXPECT_TRUE(Entries(list->grid).empty());
        EXPECT_EQ(Logged(RoomListPanel::kGameListLog), 1);
    }
    // A readable list logs nothing of the kind.
    m_Log->Clear();
    list->Build(S(R"([{"picture":"ten","picture2":"","gameId":10,"featured":false,"second":false}])"));
    EXPECT_EQ(Entries(list->grid).size(), 1u);
    EXPECT_EQ(Logged(RoomListPanel::kGameListLog), 0);
}

// A finger on a listed entry, over a loopback server with a room listener per server: the entry
// picks one of its game's category-2, sub-kind-1 servers at random (every one of three is taken
// over repeated taps; the game's sub-kind-0 server and another game's never), opens the game's
// table list, connects to the picked server and logs on to its room with the game's version.
TEST_F(RoomList, AnEntryTapEntersARandomTableListRoomOfItsGame)
{
    constexpr int32_t kGame = 10;
    constexpr uint32_t kVersion = 0x00070000u + kGame;
    // Listeners 0 to 2: the game's table-list rooms; 3: its sub-kind-0 room; 4: another game's.
    const struct
    {
        uint16_t kind;
        uint8_t subType;
    } rooms[] = {{kGame, 1}, {kGame, 1}, {kGame, 1}, {kGame, 0}, {301, 1}};
    gs::ServerOptions options;
    options.probePeriodMs = 0;
    options.rooms.clear();
    for (const auto& room : rooms)
        options.rooms.push_back(gs::ClientContext{room.kind, room.kind == kGame ? std::optional(kVersion) : std::nullopt});
    m_Server = std::make_unique<gs::LoopbackGameServer>(options);
    ASSERT_TRUE(m_Server->Start());
    for (size_t i = 0; i < std::size(rooms); ++i)
    {
        AddServer(rooms[i].kind, 2, ("room " + std::to_string(i)).c_str());
        rt::Ref<GameServerEntry> entry = data->ServersByKind->get_Item(rooms[i].kind)->get_Item(
            data->ServersByKind->get_Item(rooms[i].kind)->get_Count() - 1);
        entry->HostNumber = 1;  // 127.0.0.1
        entry->Port = m_Server->RoomPort(i);
        entry->RoomSubType = rooms[i].subType;
        entry->MinScore = 100;
    }
    rt::Ref<GameKindEntry> kind = rt::New<GameKindEntry>();
    kind->KindId = kGame;
    kind->Version = kVersion;
    data->KindVersions->set_Item(uint16_t(kGame), kind);
    data->SelfUser->Password = S("secret");  // the login keeps the typed password: the logon digests it

    // The entry hooks its taps through the toolkit's widgets, as in the client.
    InstallToolkitWidgets();
    struct Uninstall
    {
        ~Uninstall() { InstallWidgets(nullptr); }
    } uninstall;
    GameGlobals::SelectedGameIds = rt::NewArray<int32_t>(1);
    (*GameGlobals::SelectedGameIds)[0] = kGame;
    rt::Ref<RoomListPanel> list = Open<RoomListPanel>("RoomList");
    list->Build(S(R"([{"picture":"ten","picture2":"","gameId":10,"featured":false,"second":false}])"));
    Frame();
    ASSERT_EQ(list->grid->get_transform()->get_childCount(), 1);
    GO item = list->grid->get_transform()->GetChild(0)->get_gameObject();
    rt::Ref<RoomEntryButton> button = item->GetComponent<RoomEntryButton>();

    std::set<uint16_t> taken;
    size_t logons = 0;
    for (int tap = 0; tap < 30 && taken.size() < 3; ++tap)
    {
        SCOPED_TRACE(tap);
        button->Setup();  // the room scene loaded again: the entry may enter once more
        Click(item);
        rt::Ref<LobbyController> tables = LobbyController::get_Instance();
        ASSERT_TRUE(tables) << "the table list opens with the tap";
        EXPECT_EQ(tables->gameId, kGame);
        EXPECT_TRUE(GameGlobals::SubTypeOneRoom);
        std::vector<gs::ReceivedFrame> seen = ServerSaw(201, 102, ++logons);
        ASSERT_EQ(seen.size(), logons);
        const gs::ReceivedFrame& logon = seen.back();
        EXPECT_TRUE(logon.problems.empty()) << logon.problems[0];
        EXPECT_EQ(logon.payload.size(), 82u);
        EXPECT_EQ(gs::ByteReader(logon.payload).U32(4), kVersion);
        taken.insert(logon.port);
        manager->ClosePopupPanel(tables->get_gameObject());
        Frame();
    }
    EXPECT_EQ(taken, (std::set<uint16_t>{m_Server->RoomPort(0), m_Server->RoomPort(1), m_Server->RoomPort(2)}));
}

// Room mode 4 lists the match game's category-4 servers, any other mode its category-16 ones.
TEST_F(RoomList, TheRoomModePicksTheServersCategory)
{
    AddServer(3001, 4, "four");
    AddServer(3001, 16, "sixteen a");
    AddServer(3001, 16, "sixteen b");
    AddServer(10, 16, "other game");
    for (int32_t mode : {4, 2})
    {
        SCOPED_TRACE(mode);
        GameGlobals::ServerType = mode;
        rt::Ref<ServerListPanel> list = Open<ServerListPanel>("ServerList");
        const std::vector<std::string> expected =
            mode == 4 ? std::vector<std::string>{"four"} : std::vector<std::string>{"sixteen a", "sixteen b"};
        EXPECT_EQ(ServerNames(list->grid), expected);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(list->get_gameObject().get()));
    }
}
// A table-list room seats the player from its list, so its logon sends no seat request. A match
// room entered from the server list later in the same run is seated by the server: its logon must
// ask for a seat whatever room came before, or nothing answers the entry's wait.
TEST_F(RoomList, AServerListRoomAsksForASeatAfterATableListRoom)
{
    constexpr uint16_t kMatchGame = 3001;
    constexpr uint32_t kVersion = 0x00070000u + kMatchGame;
    gs::ServerOptions options;
    options.probePeriodMs = 0;
    options.rooms = {gs::ClientContext{kMatchGame, kVersion}};
    m_Server = std::make_unique<gs::LoopbackGameServer>(options);
    ASSERT_TRUE(m_Server->Start());
    const uint32_t self = data->SelfUser->UserId;
    AddServer(kMatchGame, 4, "match");
    rt::Ref<GameServerEntry> entry = data->ServersByKind->get_Item(kMatchGame)->get_Item(0);
    entry->HostNumber = 1;  // 127.0.0.1
    entry->Port = m_Server->RoomPort(0);
    entry->MinScore = 100;
    rt::Ref<GameKindEntry> kind = rt::New<GameKindEntry>();
    kind->KindId = kMatchGame;
    kind->Version = kVersion;
    data->KindVersions->set_Item(kMatchGame, kind);
    data->SelfUser->Password = S("secret");

    GameGlobals::SubTypeOneRoom = true;  // what an earlier table-list room's entry left
    GameGlobals::ServerType = 4;
    flow->EntryServerType = 4;
    rt::Ref<ServerListPanel> list = Open<ServerListPanel>("ServerList");
    ASSERT_EQ(ServerNames(list->grid), std::vector<std::string>{"match"});
    Click(list->grid->get_transform()->GetChild(0)->get_gameObject());
    ASSERT_EQ(ServerSaw(201, 102).size(), 1u) << "the room logon";
    EXPECT_FALSE(GameGlobals::SubTypeOneRoom) << "the server list's room is seated by its server";
    // The logon's end, as the router raises it: the own player without a seat.
    rt::Ref<CMD_GR_UserStatus> unseated = rt::New<CMD_GR_UserStatus>();
    unseated->UserId = self;
    unseated->TableId = kNoSeat;
    unseated->ChairId = kNoSeat;
    NetEvents::RaisePlayerInfo(rt::New<GamePlayer>(unseated));
    EXPECT_EQ(ServerSaw(202, 101).size(), 1u) << "the seat request after the logon";
    GameGlobals::ServerType = 2;
}
} // namespace
} // namespace screens_test
