// The web list against the loopback server's web side: the request and its rows, the kept answer,
// refusals, failures and unreadable answers, a tapped row's detail lines and a tapped link.
#include "Tests/Game/Screens/Web/WebWorld.h"

namespace web_test
{
namespace
{
using L = WebListScreen;

class WebList : public WebWorld
{
protected:
    GO OpenList(GO* grid)
    {
        GO owner;
        *grid = GridUnder("ListScreen", &owner);
        AddScript<WebListScreen>(owner)->listParent = *grid;
        Frame();
        return owner;
    }
    std::vector<std::string> Rows(const GO& grid)
    {
        std::vector<std::string> rows;
        for (const rt::Ref<WebListItem>& item : ItemsUnder<WebListItem>(grid))
            rows.push_back(TextOf(item->firstLabel) + "|" + TextOf(item->secondLabel) + "|" +
                           TextOf(item->thirdLabel));
        return rows;
    }
    void CloseBox()
    {
        if (GO box = Find(C::InstanceName(C::kMessageBoxName)))
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(box.get()));
    }
    static std::vector<std::string> Lines(const rt::Ref<DetailTextPanel>& panel)
    {
        std::vector<std::string> lines;
        rt::Ref<UIScrollingTextList> list = panel->textListObject->GetComponent<UIScrollingTextList>();
        for (int32_t i = 0; i < list->paragraphs->count; ++i)
            lines.push_back(U((*list->paragraphs->buffer)[i]->text));
        return lines;
    }
};

const std::vector<std::string> kRows = {"Weekend match|Saturday|20:00", "New tables|Monday|"};

TEST_F(WebList, TheFirstVisitAsksInOrderAndLaterOnesBuildFromTheKeptAnswer)
{
    data->SelfUser->UserId = 1000;
    GO grid;
    GO first = OpenList(&grid);
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(LastTarget(), std::string(L::kPath) + "?uid=1000&kind=notice&webkey=key-1");
    EXPECT_EQ(Rows(grid), kRows);
    EXPECT_EQ(Logged(L::kBuiltLine), 1);

    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(first.get()));
    GO again;
    OpenList(&again);
    EXPECT_EQ(Rows(again), kRows);
    EXPECT_TRUE(Answered(1)) << "no second request";
}

TEST_F(WebList, AnswersThatBuildNoRows)
{
    struct Case
    {
        const char* name;
        gs::WebAnswer answer;
        std::string box;
        const char* logged;
        bool kept;
    };
    const Case cases[] = {
        {"status 0, count 0", {200, R"({"status":0,"message":"ok","count":0,"list":[]})"}, "", L::kBuiltLine, true},
        {"status 3", {200, R"({"status":3,"message":"Not for you"})"}, "Not for you", nullptr, false},
        {"HTTP 500", {500, "{}"}, L::kFailedText, nullptr, false},
        {"not JSON", {200, "busy"}, "", L::kUnreadableLine, false},
        {"an entry of another type",
         {200, R"({"status":0,"message":"ok","count":1,"list":[{"key":1,"first":"a","second":"b","third":"c","detail":"d"}]})"},
         "", L::kUnreadableLine, false},
    };
    size_t requests = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameGlobals::WebListAnswer = nullptr;
        m_Log.reset();
        m_Log = std::make_unique<LogCapture>();
        web.SetFailure(L::kPath, c.answer);
        GO grid;
        GO owner = OpenList(&grid);
        ASSERT_TRUE(Answered(++requests));
        EXPECT_TRUE(Rows(grid).empty());
        EXPECT_EQ(BoxText(C::kMessageBoxName), c.box);
        if (c.logged != nullptr)
            EXPECT_EQ(Logged(c.logged), 1);
        EXPECT_EQ(static_cast<bool>(GameGlobals::WebListAnswer), c.kept);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(owner.get()));
        CloseBox();
    }
    // After a refusal the next visit asks again.
    GameGlobals::WebListAnswer = nullptr;
    web.SetFailure(L::kPath, {200, R"({"status":3,"message":"Not for you"})"});
    GO grid;
    OpenList(&grid);
    ASSERT_TRUE(Answered(++requests));
    CloseBox();
    web.ClearFailures();
    OpenList(&grid);
    ASSERT_TRUE(Answered(++requests));
    EXPECT_EQ(Rows(grid), kRows);
}

TEST_F(WebList, ATappedRowOpensItsDetailLinesAndALinkOpensInTheBrowser)
{
    GO grid;
    OpenList(&grid);
    ASSERT_TRUE(Answered(1));
    std::vector<rt::Ref<WebListItem>> rows = ItemsUnder<WebListItem>(grid);
    ASSERT_EQ(rows.size(), 2u);
    Frame();
    Click(rows[0]->tapTarget);
    rt::Ref<DetailTextPanel> panel = DetailTextPanel::get_Instance();
    ASSERT_TRUE(panel);
    EXPECT_EQ(Lines(panel), (std::vector<std::string>{"Sign up in the lobby", "Prizes for the first three", "",
                                                      "[url=https://127.0.0.1/olvex/match]Rules[/url]"}));

    // The detail text "a#b##c" and a row that keeps its initial detail.
    panel->textListObject->GetComponent<UIScrollingTextList>()->Clear();
    panel->ShowText(S("a#b##c"));
    EXPECT_EQ(Lines(panel), (std::vector<std::string>{"a", "b", "", "c"}));

    // A tap on the lines: a link under the last hit opens, a point without one opens nothing.
    Frame();
    panel->label->SetText(S("[url=https://127.0.0.1/olvex/match]Rules[/url]"));
    UICamera::lastHitPoint = panel->label->get_transform()->get_position();
    Click(panel->textListObject);
    panel->label->SetText(S("no link here"));
    Click(panel->textListObject);
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"https://127.0.0.1/olvex/match"});
    EXPECT_EQ(Logged(std::string(DetailTextPanel::kLinkLine) + "https://127.0.0.1/olvex/match"), 1);

    // The close button closes the panel.
    Click(panel->closeButton);
    Frame();
    EXPECT_FALSE(DetailTextPanel::get_Instance());
}
} // namespace
} // namespace web_test
