// The home view and the game list: review mode's link buttons, the enter button and the return
// flag opening the game list with the enter button's games, the list's order (selected games in
// their order, then file order, then the featured games again), missing or empty list texts, and
// a tapped game entering one of its rooms or opening the room scene with that game selected.
#include "Tests/Game/Screens/Lobby/LobbyWorld.h"

namespace lobby_test
{
namespace
{
class HomeEntry : public LobbyWorld
{
protected:
    rt::Ref<ExternalLinkPanel> MakeHomeView(std::vector<int32_t> ids)
    {
        GO view = MakeChild("HomeView", m_Root);
        rt::Ref<ExternalLinkPanel> panel = AddScript<ExternalLinkPanel>(view);
        panel->enterButton = ButtonChild(ContentNames::kEnterGamesButton, view);
        rt::Ref<GameIdTag> tag = AddScript<GameIdTag>(panel->enterButton);
        tag->gameIds = rt::NewArray<int32_t>(int32_t(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            (*tag->gameIds)[int32_t(i)] = ids[i];
        panel->linkButtonA = ButtonChild(ContentNames::kLinkButtonA, view);
        panel->linkButtonB = ButtonChild(ContentNames::kLinkButtonB, view);
        return panel;
    }
    rt::Ref<GameListLoader> MakeList()
    {
        GO list = MakeChild(ContentNames::kGameListObject, m_Root);
        AddScript<UIGridLayout>(list);
        return AddScript<GameListLoader>(list);
    }
    static void Select(std::vector<int32_t> ids)
    {
        GameGlobals::SelectedGameIds = rt::NewArray<int32_t>(int32_t(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            (*GameGlobals::SelectedGameIds)[int32_t(i)] = ids[i];
    }
    static std::vector<int32_t> Selected()
    {
        std::vector<int32_t> ids;
        if (GameGlobals::SelectedGameIds)
            for (int32_t id : *GameGlobals::SelectedGameIds)
                ids.push_back(id);
        return ids;
    }
    // Each item as "picture mode featured second".
    static std::vector<std::string> Items(const rt::Ref<GameListLoader>& list)
    {
        std::vector<std::string> out;
        rt::Ref<OlvexEngine::Transform> t = list->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            rt::Ref<RoomEntryButton> b = t->GetChild(i)->get_gameObject()->GetComponent<RoomEntryButton>();
            out.push_back(U(b->Room->IconName) + " " + std::to_string(b->EntryMode) + " " +
                          std::to_string(b->Room->OpensPageThree) + " " + std::to_string(b->Room->OpensMatchPage));
        }
        return out;
    }
    static const char* List()
    {
        return R"([{"picture":"one","picture2":"","gameId":1,"featured":false,"second":false},
                   {"picture":"threeA","picture2":"","gameId":3,"featured":true,"second":false},
                   {"picture":"five","picture2":"","gameId":5,"featured":false,"second":true},
                   {"picture":"threeB","picture2":"","gameId":3,"featured":false,"second":false}])";
    }
};

// Review number "5": both link buttons go, the enter button stays; "9" keeps all three.
TEST_F(HomeEntry, ReviewModeRemovesTheLinkButtons)
{
    for (const char* review : {"5", "9"})
    {
        SCOPED_TRACE(review);
        GameGlobals::ReviewNumberText = S(review);
        rt::Ref<ExternalLinkPanel> panel = MakeHomeView({10});
        const GO a = panel->linkButtonA, b = panel->linkButtonB, enter = panel->enterButton;
        Frame();
        Frame();
        const bool review5 = std::string(review) == "5";
        EXPECT_EQ(screens_test::Alive(a), !review5);
        EXPECT_EQ(screens_test::Alive(b), !review5);
        EXPECT_TRUE(screens_test::Alive(enter));
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
    }
}

// The enter button opens the game list with its games; so does a return with the flag set, by
// itself, and the flag is cleared.
TEST_F(HomeEntry, TheEnterButtonAndTheReturnFlagOpenTheGameList)
{
    rt::Ref<ExternalLinkPanel> panel = MakeHomeView({333, 10});
    Frame();
    EXPECT_FALSE(Find(ContentNames::InstanceName("View1")));
    Click(panel->enterButton);
    EXPECT_TRUE(Find(ContentNames::InstanceName("View1")));
    EXPECT_EQ(GameGlobals::MainViewLevel, 1);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{333, 10}));

    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
    manager->ShowMainView(0);
    GameGlobals::SetMainViewLevel(0);
    GameGlobals::SelectedGameIds = nullptr;
    GameGlobals::ReturnToGameList = true;
    MakeHomeView({301});
    Frame();
    EXPECT_TRUE(Find(ContentNames::InstanceName("View1")));
    EXPECT_EQ(GameGlobals::MainViewLevel, 1);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{301}));
    EXPECT_FALSE(GameGlobals::ReturnToGameList);
}

// Selected [3, 1]: game 3's entries in file order, then game 1's, then the featured game again
// (first flag off, second on, the featured section's mode); an entry with the second flag set
// lists in the second mode.
TEST_F(HomeEntry, TheListFollowsTheSelectionThenTheFeaturedGames)
{
    Select({3, 1, 5});
    rt::Ref<GameListLoader> list = MakeList();
    list->Build(S(List()));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"threeA 2 1 0", "threeB 2 0 0", "one 2 0 0", "five 4 0 1",
                                                     "threeA 0 0 1"}));
}

// Each item shows its game's name: the list's name field, else the kind's name in the server's
// kind list, else the game id.
TEST_F(HomeEntry, EachItemShowsItsGamesName)
{
    rt::Ref<GameKindEntry> kind = rt::New<GameKindEntry>();
    kind->KindId = 2;
    kind->Name = GameUtil::TextToGbk(S("服务器名"));
    data->KindVersions->set_Item(2, kind);
    Select({1, 2, 3});
    rt::Ref<GameListLoader> list = MakeList();
    list->Build(S(R"([{"picture":"a","picture2":"","name":"列表名","gameId":1,"featured":false,"second":false},
                     {"picture":"b","picture2":"","name":"","gameId":2,"featured":false,"second":false},
                     {"picture":"c","picture2":"","gameId":3,"featured":false,"second":false}])"));
    std::vector<std::string> captions;
    rt::Ref<OlvexEngine::Transform> t = list->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
    {
        rt::Ref<OlvexEngine::Transform> caption = t->GetChild(i)->Find(S(ContentNames::kCaptionChild));
        captions.push_back(caption ? U(caption->get_gameObject()->GetComponent<UILabel>()->GetText()) : "(none)");
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"列表名", "服务器名", "3"}));
}

// A missing list file, an empty or unreadable text, or no selection list nothing.
TEST_F(HomeEntry, NoListOrNoSelectionListsNothing)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool selected;
    };
    for (const Case& c : {Case{"missing file", nullptr, true}, Case{"empty", "", true}, Case{"not json", "{x", true},
                          Case{"no selection", List(), false}})
    {
        SCOPED_TRACE(c.name);
        if (c.selected)
            Select({3});
        else
            GameGlobals::SelectedGameIds = nullptr;
        rt::Ref<GameListLoader> list = MakeList();
        list->Build(c.text ? S(c.text) : LocalFileStore::ReadStreamingLine(S("no-such-list.txt")));
        EXPECT_TRUE(Items(list).empty());
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(list->get_gameObject().get()));
    }
}

// A tapped game of the selection enters one of its ordinary rooms (the room logon goes out, no
// scene is loaded); a game whose rooms all seat from their table list opens the room scene with
// that game alone selected; a game without any room says so and sends nothing; a featured game's
// item shows the match page instead.
TEST_F(HomeEntry, ATappedGameEntersARoomOrOpensItsRooms)
{
    ASSERT_TRUE(LogOn());
    const auto roomLogons = [this] {
        size_t seen = 0;
        for (const gs::ReceivedFrame& f : server->Frames())
            seen += f.main == 201 && f.sub == 102 ? 1 : 0;
        return seen;
    };
    struct Case
    {
        const char* name;
        int32_t game;
        std::vector<uint8_t> subKinds; // the game's ordinary rooms, by sub-kind
        bool entersRoom, opensRooms, noRoomBox;
    };
    const Case cases[] = {
        {"an ordinary room", 1, {0}, true, false, false},
        {"table-list rooms only", 2, {1, 1}, false, true, false},
        {"no room at all", 3, {}, false, false, true},
        {"both kinds of room", 4, {1, 0}, true, false, false},
    };
    std::string list = "[";
    std::vector<int32_t> games;
    for (const Case& c : cases)
    {
        list += std::string(list.size() > 1 ? "," : "") + R"({"picture":"g","picture2":"","gameId":)" +
                std::to_string(c.game) + R"(,"featured":false,"second":false})";
        games.push_back(c.game);
        rt::Ref<GameFlowController::ServerList> servers = rt::New<GameFlowController::ServerList>();
        for (uint8_t subKind : c.subKinds)
        {
            rt::Ref<GameServerEntry> room = rt::New<GameServerEntry>();
            room->KindId = uint16_t(c.game);
            room->ServerType = 2;
            room->RoomSubType = subKind;
            room->HostNumber = 1; // 127.0.0.1
            room->Port = server->RoomPort(0);
            room->Address = 0x0100007F;
            servers->Add(room);
        }
        data->ServersByKind->set_Item(uint16_t(c.game), servers);
        // The room logon carries the game's kind version from the server's kind list.
        rt::Ref<GameKindEntry> kind = rt::New<GameKindEntry>();
        kind->KindId = uint16_t(c.game);
        kind->Version = 7;
        data->KindVersions->set_Item(uint16_t(c.game), kind);
    }
    list += R"(,{"picture":"m","picture2":"","gameId":5,"featured":true,"second":true}])";
    Select(games);
    rt::Ref<GameListLoader> loader = MakeList();
    loader->Build(S(list.c_str()));
    Frame();
    rt::Ref<OlvexEngine::Transform> items = loader->get_transform();
    ASSERT_EQ(items->get_childCount(), int32_t(std::size(cases)) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        loads.levels.clear();
        GameGlobals::SelectedGameIds = nullptr;
        const size_t logonsBefore = roomLogons();
        Click(items->GetChild(int32_t(i))->get_gameObject());
        if (c.entersRoom)
            EXPECT_TRUE(ServerGot(201, 102, logonsBefore + 1));
        else
            EXPECT_EQ(roomLogons(), logonsBefore);
        EXPECT_EQ(loads.levels, c.opensRooms ? std::vector<std::string>{ContentNames::kRoomScene}
                                             : std::vector<std::string>{});
        EXPECT_EQ(Selected(), c.opensRooms ? std::vector<int32_t>{c.game} : std::vector<int32_t>{});
        EXPECT_EQ(BoxText(ContentNames::kMessageBoxName), c.noRoomBox ? RoomEntryButton::kNoServerText : "");
        if (GO box = Find(ContentNames::InstanceName(ContentNames::kMessageBoxName)))
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(box.get()));
    }

    lobby.pages.clear();
    Click(items->GetChild(int32_t(std::size(cases)))->get_gameObject());
    EXPECT_EQ(lobby.pages, std::vector<int32_t>{2});
}
} // namespace
} // namespace lobby_test
