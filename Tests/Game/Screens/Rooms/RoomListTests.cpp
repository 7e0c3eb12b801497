// The room list (the selected games' entries in selected order, then file order, without the
// second flag, each entering through the table list) and the server list (the match game's
// servers of the category the room mode picks).
#include "Game/App/RoomEntryButton.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Tests/Game/Screens/Rooms/RoomsTestSupport.h"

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

TEST_F(RoomList, AGameListThatIsNotJsonListsNothing)
{
    GameGlobals::SelectedGameIds = rt::NewArray<int32_t>(1);
    (*GameGlobals::SelectedGameIds)[0] = 10;
    rt::Ref<RoomListPanel> list = Open<RoomListPanel>("RoomList");
    for (const char* text : {"not json", "{\"gameId\":10}", ""})
    {
        SCOPED_TRACE(text);
        list->Build(S(text));
        EXPECT_TRUE(Entries(list->grid).empty());
    }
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
} // namespace
} // namespace screens_test
