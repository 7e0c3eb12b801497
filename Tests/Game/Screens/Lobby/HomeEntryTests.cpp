// The home view and the game list: review mode's link buttons, the enter button and the return
// flag opening the game list with the enter button's games, the list's order (selected games in
// their order, then file order, then the featured games again), missing or empty list texts, and
// a tapped game opening the room scene with that game selected.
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

// A tapped game of the selection opens the room scene with that game alone selected; a featured
// game's item shows the match page instead.
TEST_F(HomeEntry, ATappedGameOpensItsRooms)
{
    Select({1, 3});
    rt::Ref<GameListLoader> list = MakeList();
    list->Build(S(List()));
    Frame();
    rt::Ref<OlvexEngine::Transform> items = list->get_transform();
    ASSERT_EQ(items->get_childCount(), 4);
    Click(items->GetChild(1)->get_gameObject());
    EXPECT_EQ(loads.levels, std::vector<std::string>{ContentNames::kRoomScene});
    EXPECT_EQ(Selected(), std::vector<int32_t>{3});

    lobby.pages.clear();
    Click(items->GetChild(3)->get_gameObject());
    EXPECT_EQ(lobby.pages, std::vector<int32_t>{2});
    EXPECT_EQ(loads.levels.size(), 1u);
}
} // namespace
} // namespace lobby_test
