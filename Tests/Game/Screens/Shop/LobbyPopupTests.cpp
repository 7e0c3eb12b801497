// The lobby's small popups: the prop box's counts in its label order, one prop kind's icon, title
// and count, the way from either into the shop's third tab, the record list against the web side
// (rows limited by its first header number, a sign per change), the tab pages and the marker.
#include "Tests/Game/Screens/Shop/ShopWorld.h"

namespace shop_test
{
namespace
{
// The helpers build each popup by hand under the UI root, with its fields wired, and read it back
// as short strings, so a whole state fits in one comparison.
class LobbyPopups : public ShopWorld
{
protected:
    void SetUp() override
    {
        ShopWorld::SetUp();
        // Five different values, so a label that shows the wrong kind's count is noticed.
        const int32_t counts[5] = {1, 2, 3, 4, 5};
        for (int32_t i = 0; i < 5; ++i)
            GameGlobals::PropCounts[i] = counts[i];
    }
    // Makes a new panel on each call. The six contents start switched off and the labels empty, so
    // whatever a test finds shown was put there by Show.
    rt::Ref<PropInfoPanel> InfoPanel()
    {
        GO owner = MakeChild("PropInfo", m_Root);
        rt::Ref<PropInfoPanel> panel = AddScript<PropInfoPanel>(owner);
        panel->icons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            (*panel->icons)[i] = MakeChild(("Icon" + std::to_string(i)).c_str(), owner);
            // A marker name that Show does not set, which tells an untouched icon from a changed
            // one.
            AddScript<UIAtlasSprite>((*panel->icons)[i])->SetSpriteName(S("none"));
        }
        panel->contents = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(6);
        for (int32_t i = 0; i < 6; ++i)
        {
            (*panel->contents)[i] = MakeChild(("Content" + std::to_string(i)).c_str(), owner);
            (*panel->contents)[i]->SetActive(false);
        }
        panel->countLabel = LabelChild("Count", owner)->GetComponent<UILabel>();
        panel->titleLabel = LabelChild("Title", owner)->GetComponent<UILabel>();
        panel->shopButton = ButtonChild(C::kShopButton, owner);
        Frame();
        return panel;
    }
    static std::string Sprite(const GO& go) { return U(go->GetComponent<UIAtlasSprite>()->GetSpriteName()); }
    // One digit per content, in index order: "000100" means that the fourth alone is active.
    std::string ActiveContents(const rt::Ref<PropInfoPanel>& panel)
    {
        std::string active;
        for (int32_t i = 0; i < 6; ++i)
            active += (*panel->contents)[i]->get_activeSelf() ? '1' : '0';
        return active;
    }
    // Each row reads as time, change and sign sprite, parted by spaces.
    std::vector<std::string> RecordRows(const GO& grid)
    {
        std::vector<std::string> rows;
        for (const rt::Ref<RecordListRow>& row : ItemsUnder<RecordListRow>(grid))
            rows.push_back(TextOf(row->firstLabel) + " " + TextOf(row->secondLabel) + " " + Sprite(row->sign));
        return rows;
    }
    // The caller gets the grid through the pointer, which must not be null. Container and header
    // labels are wired before the frame runs.
    rt::Ref<RecordListPanel> OpenRecords(GO* grid)
    {
        GO owner;
        *grid = GridUnder("Records", &owner);
        rt::Ref<RecordListPanel> panel = AddScript<RecordListPanel>(owner);
        panel->rowContainer = *grid;
        panel->headerLabels = rt::NewArray<rt::Ref<UILabel>>(3);
        for (int32_t i = 0; i < 3; ++i)
            (*panel->headerLabels)[i] = LabelChild(("Header" + std::to_string(i)).c_str(), owner)->GetComponent<UILabel>();
        Frame();
        return panel;
    }
};

// The second and third labels are crossed: label 1 shows count 2 and label 2 shows count 1, so the
// stored 1, 2, 3, 4, 5 reads as 1, 3, 2, 4, 5.
TEST_F(LobbyPopups, ThePropBoxShowsTheCountsInItsLabelOrder)
{
    GO owner = MakeChild("PropBox", m_Root);
    rt::Ref<PropBoxPanel> panel = AddScript<PropBoxPanel>(owner);
    panel->countLabels = rt::NewArray<rt::Ref<UILabel>>(5);
    for (int32_t i = 0; i < 5; ++i)
        (*panel->countLabels)[i] = LabelChild(("Count" + std::to_string(i)).c_str(), owner)->GetComponent<UILabel>();
    Frame();
    std::vector<std::string> shown;
    for (int32_t i = 0; i < 5; ++i)
        shown.push_back(TextOf((*panel->countLabels)[i]));
    EXPECT_EQ(shown, (std::vector<std::string>{"x 1", "x 3", "x 2", "x 4", "x 5"}));
    // There is no prop box in this scene; the panel logs that once and still fills its labels.
    EXPECT_EQ(Logged(PropBoxPanel::kNoBoxLine), 1) << "no prop box yet";
}

TEST_F(LobbyPopups, PropInfoShowsOneKindsIconTitleAndCount)
{
    // Kind 2000 shows this value as its count, without the "x " that the prop kinds have.
    data->SelfUser->ValueA7 = 2468;
    struct Case
    {
        int32_t kind;
        const char* contents;
        int icon; // the icon set, -1 none
        const char* sprite;
        const char* title;
        const char* count;
    };
    // Five prop kinds share four icons, so kind 4 takes icon 3 again but has a content of its own.
    // Kind 7 is unknown: no content is shown and both texts stay empty.
    const Case cases[] = {
        {0, "100000", 0, "prop_1001", PropInfoPanel::kPropTitle, "x 1"},
        {3, "000100", 3, "prop_1004", PropInfoPanel::kPropTitle, "x 4"},
        {4, "000010", 3, "prop_1004", PropInfoPanel::kPropTitle, "x 5"}, // the fourth icon again
        {2000, "000001", -1, "", PropInfoPanel::kTierTitle, "2468"},
        {7, "000000", -1, "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        rt::Ref<PropInfoPanel> panel = InfoPanel();
        panel->Show(c.kind);
        EXPECT_EQ(ActiveContents(panel), c.contents);
        // Icons other than the chosen one must keep the marker. With -1 no index matches, so all
        // four are checked for it and the case's empty sprite name is not used.
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(Sprite((*panel->icons)[i]), i == c.icon ? c.sprite : "none") << i;
        EXPECT_EQ(TextOf(panel->titleLabel), c.title);
        EXPECT_EQ(TextOf(panel->countLabel), c.count);
        // The panel goes before the next case builds another one with the same object names.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
    }
}

TEST_F(LobbyPopups, TheShopButtonReplacesThePopupWithTheShopOnItsThirdTab)
{
    // An open popup is needed so that the layer's container exists and its removal can be seen.
    manager->OpenPopupPanel(S(kTestPopupPrefab));
    GO container = Find(C::InstanceName(C::kPopupContainerName));
    ASSERT_TRUE(container);
    // This panel stands under the UI root, outside the container, so the container goes through
    // the button's action and not along with the panel.
    rt::Ref<PropInfoPanel> panel = InfoPanel();
    Click(panel->shopButton);
    Frame();
    EXPECT_FALSE(Alive(container)) << "the popup layer's container goes";
    // Asked for after the click, because the click is what opens the shop.
    rt::Ref<ShopWindow> window = ShopWindow::get_Instance();
    ASSERT_TRUE(window);
    EXPECT_TRUE((*window->pages)[2]->get_activeSelf());
    EXPECT_FALSE((*window->pages)[0]->get_activeSelf());
}

// The row count is the smaller of the first header and the number of entries: a header of 5 over
// two entries gives two rows, not five.
TEST_F(LobbyPopups, TheRecordListShowsAtMostItsFirstHeaderNumberOfRows)
{
    struct Case
    {
        const char* name;
        std::string answer; // empty: the web side's own
        std::vector<std::string> rows;
        std::vector<std::string> headers;
    };
    // The sign sprite follows the change: 120 gives sign 0, 0 gives sign 1 and -40 gives sign 2.
    // The headers are the answer's shown, won and lost numbers, in that order.
    const Case cases[] = {
        {"first header below the entries", "",
         {"12-01 20:00 120 record_sign_0", "12-02 21:30 -40 record_sign_2"}, {"2", "1", "1"}},
        {"first header above the entries",
         R"({"code":0,"message":"ok","count":2,"shown":5,"won":0,"lost":0,"data":[{"time":"a","change":"0"},)"
         R"({"time":"b","change":"-1"}]})",
         {"a 0 record_sign_1", "b -1 record_sign_2"}, {"5", "0", "0"}},
    };
    size_t requests = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty answer leaves the web side's own reply in place.
        if (!c.answer.empty())
            web.SetFailure(ShopWeb::kRecordPath, {200, c.answer});
        GO grid;
        rt::Ref<RecordListPanel> panel = OpenRecords(&grid);
        // The total grows by one per case, so every opened panel sends a request of its own.
        ASSERT_TRUE(Answered(++requests));
        EXPECT_EQ(LastTarget(), std::string(ShopWeb::kRecordPath) + "?userid=1000");
        EXPECT_EQ(RecordRows(grid), c.rows);
        std::vector<std::string> headers;
        for (int32_t i = 0; i < 3; ++i)
            headers.push_back(TextOf((*panel->headerLabels)[i]));
        EXPECT_EQ(headers, c.headers);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
    }
}

// The error code shows the server's message without a log line; the two unreadable answers show
// the general text and log once.
TEST_F(LobbyPopups, ARecordAnswerThatFailsBuildsNothing)
{
    const UnusableAnswer cases[] = {
        {"an error code", R"({"code":1,"message":"Unknown player"})", {"Unknown player"}, 0},
        {"not JSON", "oops", {web_screens::kUnreadableText}, 1},
        {"no data array", R"({"code":0,"message":"ok","count":1,"shown":1,"won":0,"lost":0})", {web_screens::kUnreadableText}, 1},
    };
    // Nothing is kept between panels, unlike the exchange list, so no stored answer has to be
    // cleared before a case.
    size_t requests = 0;
    for (const UnusableAnswer& c : cases)
    {
        SCOPED_TRACE(c.name);
        NewCase();
        web.SetFailure(ShopWeb::kRecordPath, {200, c.answer});
        GO grid;
        rt::Ref<RecordListPanel> panel = OpenRecords(&grid);
        // Waits for this case's request, so an empty grid is not just one whose answer is still on
        // its way.
        ASSERT_TRUE(Answered(++requests));
        EXPECT_TRUE(RecordRows(grid).empty());
        EXPECT_EQ(watch.Texts(), c.boxes);
        EXPECT_EQ(Logged("record list unreadable"), c.logged);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
    }
}

// The text is shown as it came, while the sign stays as the prefab has it and one line is logged.
TEST_F(LobbyPopups, ARecordChangeThatIsNotANumberKeepsTheSign)
{
    rt::Ref<RecordListRow> row = Copy(C::kRecordRowPrefab, m_Root)->GetComponent<RecordListRow>();
    row->SetData(S("today"), S("lots"));
    EXPECT_EQ(TextOf(row->firstLabel), "today");
    EXPECT_EQ(TextOf(row->secondLabel), "lots");
    EXPECT_EQ(Sprite(row->sign), "record_sign_1");
    EXPECT_EQ(Logged(RecordListRow::kNotNumberLine), 1);
    // The same row still takes a valid change afterwards: 7 is positive, so the sign becomes 0.
    row->SetData(S("today"), S("7"));
    EXPECT_EQ(Sprite(row->sign), "record_sign_0");
}

// Six tabs share four highlights: tabs 0, 3, 4 and 5 have one, while tabs 1 and 2 light nothing.
TEST_F(LobbyPopups, TabPagesShowTheClickedTabsPageAndOnlyItsHighlight)
{
    GO owner = MakeChild("TabPages", m_Root);
    rt::Ref<TabPagesPanel> panel = AddScript<TabPagesPanel>(owner);
    // Pointers to the numbered fields let one loop fill tabs and pages by index.
    rt::Ref<OlvexEngine::GameObject>* tabs[6] = {&panel->tab0, &panel->tab1, &panel->tab2,
                                                 &panel->tab3, &panel->tab4, &panel->tab5};
    rt::Ref<OlvexEngine::GameObject>* pages[6] = {&panel->page0, &panel->page1, &panel->page2,
                                                  &panel->page3, &panel->page4, &panel->page5};
    panel->pageList = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(6);
    for (int32_t i = 0; i < 6; ++i)
    {
        *tabs[i] = ButtonChild(C::kTabPageButtons[i], owner);
        *pages[i] = MakeChild(("Page" + std::to_string(i)).c_str(), owner);
        (*panel->pageList)[i] = *pages[i];
    }
    // Made after the loop because the last mark is a child of tab 5, which must exist by then. The
    // marks stand for tabs 0, 3, 4 and 5, in that order.
    GO marks[4] = {MakeChild(C::kTabHighlights[0], owner), MakeChild(C::kTabHighlights[3], owner),
                   MakeChild(C::kTabHighlights[4], owner), MakeChild(C::kTabButtonHighlight, panel->tab5)};
    panel->highlights = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        // A mark needs a sprite name to start with, since an empty name is how an unlit mark is
        // recognised.
        AddScript<UIAtlasSprite>(marks[i])->SetSpriteName(S("lit"));
        (*panel->highlights)[i] = marks[i];
    }
    Frame();
    // Four digits for the marks, a slash, then six for the pages: "0100/000100" is tab 3 with its
    // highlight and its page.
    const auto state = [&] {
        std::string lit, shown;
        for (const GO& mark : marks)
            lit += Sprite(mark).empty() ? '0' : '1';
        for (int32_t i = 0; i < 6; ++i)
            shown += (*pages[i])->get_activeSelf() ? '1' : '0';
        return lit + "/" + shown;
    };
    // No page is switched off before the first click, so all six are still active.
    EXPECT_EQ(state(), "1000/111111") << "tabs 3, 4 and 5 start unlit";
    struct Case
    {
        int tab;
        const char* state;
    };
    // Tab 0 comes after tab 1 has cleared its mark, so the click must give the sprite name back
    // and not merely leave it alone.
    const Case cases[] = {{1, "0000/010000"}, {0, "1000/100000"}, {3, "0100/000100"},
                          {4, "0010/000010"}, {5, "0001/000001"}, {2, "0000/001000"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tab);
        Click(*tabs[c.tab]);
        EXPECT_EQ(state(), c.state);
    }
    // The tab is told by the object's name, and the panel's own object matches none.
    panel->SelectTab(owner); // a name that is no tab's: everything cleared
    EXPECT_EQ(state(), "0000/000000");
}

TEST_F(LobbyPopups, TheFirstMarkerToWakeIsTheInstance)
{
    // The static outlives a test, and a marker left in it would keep the first one made here from
    // becoming the instance.
    SceneInstanceMarker::Instance = nullptr;
    rt::Ref<SceneInstanceMarker> first = AddScript<SceneInstanceMarker>(MakeChild("A", m_Root));
    AddScript<SceneInstanceMarker>(MakeChild("B", m_Root));
    // The second marker wakes later and must not replace the first.
    EXPECT_EQ(SceneInstanceMarker::get_Instance().get(), first.get());
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(first->get_gameObject().get()));
    // The second marker is still alive but does not take over once the first is destroyed.
    EXPECT_FALSE(SceneInstanceMarker::get_Instance());
    // Drops the reference to the destroyed marker, so the next test starts with none.
    SceneInstanceMarker::Instance = nullptr;
}
} // namespace
} // namespace shop_test
